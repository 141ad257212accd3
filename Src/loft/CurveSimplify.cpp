// Curve simplification of edges and body boundaries.
#include "loft/CurveSimplify.h"

#include <gmkernel/gm.h>

#include <cmath>

#include "frame/KernelHelpers.h"
#include "frame/Vectors.h"

using namespace tb::frame;

namespace {

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }
GM_vector_t gmOf(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t gmOf(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGVector asVector(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

// Whether no edge uses the curve any more.
bool unused(int curve) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_CURVE_ask_edges(curve, &n, &edges) != GM_ERR_OK) return false;
    if (edges) GM_MEMORY_free(edges);
    return n == 0;
}

// The circle through the first three samples, or 0.
int circleThrough(const tagGPosition* p) {
    const tagGUnitVector a = UnitVectorFromVector(VectorDifference(p[1], p[0]));
    const tagGUnitVector b = UnitVectorFromVector(VectorDifference(p[2], p[1]));
    if (VectorLength(VectorDifference(asVector(a), asVector(b))) < 1e-8) return 0;  // collinear
    const tagGUnitVector n = UnitVectorFromVector(CrossProduct(asVector(a), asVector(b)));
    const tagGVector pa = asVector(UnitVectorFromVector(CrossProduct(asVector(n), asVector(a))));
    const tagGVector pb = asVector(UnitVectorFromVector(CrossProduct(asVector(n), asVector(b))));
    const tagGPosition m1 = McMakePosition((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, (p[0].z + p[1].z) / 2);
    const tagGPosition m2 = McMakePosition((p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2, (p[1].z + p[2].z) / 2);
    const double den = VectorLength(CrossProduct(pa, pb));
    if (den < 1e-11) return 0;
    const double s = VectorLength(CrossProduct(VectorDifference(m1, m2), pb)) / den;
    const tagGPosition c = McMakePosition(m1.x + s * pa.x, m1.y + s * pa.y, m1.z + s * pa.z);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = gmOf(c);
    sf.basis_set.axis = gmOf(n);
    sf.basis_set.ref_direction = gmOf(UnitVectorFromVector(VectorDifference(p[0], c)));
    sf.radius = VectorLength(VectorDifference(c, p[0]));
    int circle = 0;
    return GM_CIRCLE_create(&sf, &circle) == GM_ERR_OK ? circle : 0;
}

}  // namespace

extern "C" int JMSimplifyCurve(int curve, const double* interval, int* simpler) {
    if (!simpler) return 0;
    *simpler = 0;
    if (!interval) return 0;
    tagGPosition p[7];
    for (int i = 0; i < 7; ++i) {
        GM_vector_t v;
        if (GM_CURVE_eval(curve, interval[0] + i * (interval[1] - interval[0]) / 6.0, 0, &v) != GM_ERR_OK) return 0;
        p[i] = positionOf(v);
    }
    // A line, when the ends differ and the samples lie on the chord.
    if (IsDifferentPosition(p[0], p[6])) {
        const tagGVector d = asVector(UnitVectorFromVector(VectorDifference(p[6], p[0])));
        bool straight = true;
        for (int i = 1; i <= 5 && straight; ++i) {
            const tagGVector off = VectorDifference(p[i], p[0]);
            straight = VectorLength(VectorDifference(off, ScalarTimesVector(DotProduct(off, d), d))) <= 1e-8;
        }
        if (straight) {
            GM_LINE_sf_t sf{};
            sf.basis_set.location = gmOf(p[0]);
            sf.basis_set.axis = GM_vector_t{{d.x, d.y, d.z}};
            int line = 0;
            if (GM_LINE_create(&sf, &line) != GM_ERR_OK) return 0;
            *simpler = line;
            return 1;
        }
    }
    const int circle = circleThrough(p);
    if (!circle) return 0;
    for (int i = 1; i <= 6; ++i) {
        double t = 0;
        GM_vector_t v;
        if (GM_CURVE_parameterise_vector(circle, gmOf(p[i]), &t) != GM_ERR_OK ||
            GM_CURVE_eval(circle, t, 0, &v) != GM_ERR_OK || IsDifferentPosition(positionOf(v), p[i])) {
            int dead = circle;
            GM_ENTITY_delete(1, &dead);
            return 0;
        }
    }
    *simpler = circle;
    return 1;
}

namespace loft {

int SimplifyEdgeCurve(int edge) {
    GM_tag_t curve = 0;
    int cls = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (GM_EDGE_ask_geometry(edge, 1, &curve, &cls, nullptr, &interval, &sense) != GM_ERR_OK) return 0;
    if (cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        JMResetEdgePrecision(edge);
        return 0;
    }
    int simple = 0;
    if (!JMSimplifyCurve(curve, interval.value, &simple)) return 0;
    int replaced = 0;
    if (JMResetEdgePrecision(edge) &&
        GM_EDGE_ask_geometry(edge, 1, &curve, &cls, nullptr, &interval, &sense) == GM_ERR_OK &&
        GM_TOPOL_detach_geom(1, &edge) == GM_ERR_OK) {
        // Against its curve, the edge takes the reversed line; the kernel
        // keeps an attached curve in the direction of the edge's own
        // geometry, so when it refuses the reversed line the line itself
        // goes on (the edge keeps its direction either way).
        bool attached = false;
        if (!sense) {
            int reversed = 0;
            if (GM_CURVE_make_curve_reversed(simple, &reversed) == GM_ERR_OK) {
                attached = GM_EDGE_attach_curves(1, &edge, &reversed) == GM_ERR_OK;
                if (attached) {
                    GM_ENTITY_delete(1, &simple);
                    simple = reversed;
                } else {
                    GM_ENTITY_delete(1, &reversed);
                }
            }
        }
        if (!attached) attached = GM_EDGE_attach_curves(1, &edge, &simple) == GM_ERR_OK;
        if (attached) {
            replaced = 1;
            simple = 0;
            if (unused(curve)) GM_ENTITY_delete(1, &curve);
        } else {
            // The old curve goes back, in the direction the kernel keeps it.
            if (GM_EDGE_attach_curves(1, &edge, &curve) != GM_ERR_OK && !sense) {
                int reversed = 0;
                if (GM_CURVE_make_curve_reversed(curve, &reversed) == GM_ERR_OK &&
                    GM_EDGE_attach_curves(1, &edge, &reversed) == GM_ERR_OK && unused(curve))
                    GM_ENTITY_delete(1, &curve);
            }
        }
    }
    if (simple) GM_ENTITY_delete(1, &simple);
    return replaced;
}

}  // namespace loft

extern "C" int JMSimplifyBodyBoundaries(int body) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    int err = GM_BODY_ask_edges(body, &n, &edges);
    if (err == GM_ERR_OK)
        for (int i = 0; i < n; ++i) loft::SimplifyEdgeCurve(edges[i]);
    if (edges) GM_MEMORY_free(edges);
    const int redundant = GM_TOPOL_delete_redundant(body);
    if (err == GM_ERR_OK) err = redundant;
    const int simplified = GM_BODY_simplify_geom(body);
    if (err == GM_ERR_OK) err = simplified;
    return err;
}

extern "C" int JMLoftAndSweepCreateFunc() { return 0; }
