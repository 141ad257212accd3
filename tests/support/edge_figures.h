// Edge figures in the unit a test draws in (unit: metres per unit, 1e-3
// for millimetres): an edge's length and the point at the middle of its
// interval, and the edge of a body whose middle lies nearest a point.
#pragma once

#include <gmkernel/gm.h>

#include <cmath>

#include "tag_lists.h"

inline double EdgeLengthIn(int edge, double unit) {
    int curve = 0;
    GM_interval_t t{};
    double length = 0;
    if (GM_EDGE_ask_curve(edge, &curve) == GM_ERR_OK && GM_EDGE_find_interval(edge, &t) == GM_ERR_OK)
        GM_CURVE_find_length(curve, t, &length);
    return length / unit;
}

inline GM_vector_t EdgeMiddleIn(int edge, double unit) {
    int curve = 0;
    GM_interval_t t{};
    GM_vector_t p{};
    if (GM_EDGE_ask_curve(edge, &curve) == GM_ERR_OK && GM_EDGE_find_interval(edge, &t) == GM_ERR_OK)
        GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
    for (double& c : p.coord) c /= unit;
    return p;
}

inline int EdgeNearestIn(int body, double x, double y, double z, double unit) {
    int best = 0;
    double bestD = INFINITY;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_vector_t p = EdgeMiddleIn(e, unit);
        const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
        if (d < bestD) bestD = d, best = e;
    }
    return best;
}
