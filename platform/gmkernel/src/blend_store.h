// Pending blends of edges: the definition an edge carries between
// GM_EDGE_set_blend_* and GM_BODY_fix_blends. It lives in the edge's record
// (Entity::blend), so rollback marks restore it and it dies with the edge.
// Private to platform/gmkernel/src.
#pragma once

#include <gp_Pnt.hxx>

#include <vector>

#include "gmkernel/gm_ops.h"

namespace gmk {

struct BlendDefinition {
    int type = GM_blend_type_none_c;   // GM_blend_type_constant_c / _variable_c
    double radius = 0.0;               // constant blends
    std::vector<double> radii;         // variable blends: radius at each point
    std::vector<gp_Pnt> points;
    GM_blend_options_t options{};
    long order = 0;                    // definition order within the session
};

}  // namespace gmk
