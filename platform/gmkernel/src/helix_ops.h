// Helical sweeps of the kernel layer shared between its sources. Private to
// platform/gmkernel/src.
#pragma once

#include "gmkernel/gm_ops.h"

namespace gmk::ops {

// The sweep of a profile sheet along a helical path (mode
// GM_sweep_mode_helical_path, no laws): carried with the helix' axis as the
// fixed binormal (ops_helix.cpp).
int helicalPathSweptBody(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                         GM_swept_body_r_t* results);

}  // namespace gmk::ops
