// The face check behind GM_FACE_check and GM_FACE_check_pair.
#pragma once

#include <vector>

#include "gmkernel/gm_ops.h"

namespace gmk::ops {

// The faults of one face (geometry, edges, loops), at most `most` of them;
// none: a valid face.
int faceCheckFaults(GM_tag_t face, int most, std::vector<GM_check_fault_t>& found);

}  // namespace gmk::ops
