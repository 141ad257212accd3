// The facade's boolean with face tracking (feature utilities, FuBodyBoolean2):
// for features that carry data of the faces they copy onto the faces of the
// united result.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <map>

namespace pf {

// pf::BodyBoolean2 that also gives, for every face the boolean replaced (of
// the target or of a tool), the faces of the result it became.
int BodyBoolean2Tracked(int target, int toolCount, int* tools, const GM_boolean_o10_t& options,
                        std::multimap<int, int>& faceProducts);

}  // namespace pf
