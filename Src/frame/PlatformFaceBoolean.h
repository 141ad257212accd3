// The feature utilities' face boolean (FuFaceBoolean) and the kernel
// session's checks that a caller switches for the length of an operation.
#pragma once

#include <gmkernel/gm_ops.h>

#include <vector>

namespace pf {

// FuFaceBoolean of faces of a target body with faces of a tool body under
// a version-14 option record: the faces of the result. Its answer: 0,
// GM_ERR_bool_accepted when the status is a warning, the first report code
// when it failed.
int FaceBoolean(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                const GM_boolean_o14_t& options, std::vector<int>& results);

}  // namespace pf
