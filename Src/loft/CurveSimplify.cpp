// Curve simplification of edges and body boundaries.
#include "loft/CurveSimplify.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"

using namespace tb::frame;

namespace {

// Recognises lines and circles among curves from seven sample points and swaps them onto the edges
// that used those curves. JMSimplifyCurve leaves its input alone and hands back a new curve, which
// the caller then owns. SimplifyEdgeCurve runs it on the curve of one edge, detaches the old
// geometry and attaches the new curve, putting the old one back if that is refused.
// JMSimplifyBodyBoundaries does this over the edges of a body before two clean-up calls of the
// kernel.
tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }
GM_vector_t gmOf(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t gmOf(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGVector asVector(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

// Whether no edge uses the curve any more.
bool unused(int curve) {
    // A failed query counts as still in use, so the curve is then kept.
    std::vector<int> edges;
    return pf::CurveAskEdges(curve, edges) == GM_ERR_OK && edges.empty();
}

// The circle through the first three samples, or 0.
int circleThrough(const tagGPosition* p) {
    const tagGUnitVector a = UnitVectorFromVector(VectorDifference(p[1], p[0]));
    const tagGUnitVector b = UnitVectorFromVector(VectorDifference(p[2], p[1]));
    // The difference of two unit vectors is about the angle between them in radians, so this
    // rejects turns below roughly 1e-8.
    if (VectorLength(VectorDifference(asVector(a), asVector(b))) < 1e-8) return 0;  // collinear
    const tagGUnitVector n = UnitVectorFromVector(CrossProduct(asVector(a), asVector(b)));
    // pa and pb lie in the plane of the samples, square to the chords, and point to the side the
    // samples turn to; the centre is where the lines from the chord midpoints along them meet.
    const tagGVector pa = asVector(UnitVectorFromVector(CrossProduct(asVector(n), asVector(a))));
    const tagGVector pb = asVector(UnitVectorFromVector(CrossProduct(asVector(n), asVector(b))));
    const tagGPosition m1 = McMakePosition((p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2, (p[0].z + p[1].z) / 2);
    const tagGPosition m2 = McMakePosition((p[1].x + p[2].x) / 2, (p[1].y + p[2].y) / 2, (p[1].z + p[2].z) / 2);
    const double den = VectorLength(CrossProduct(pa, pb));
    if (den < 1e-11) return 0;
    // For samples (1,0,0), (0,1,0), (-1,0,0): m1 - m2 is (1,0,0), den is 1 and s is 0.7071, which
    // takes m1 = (0.5,0.5,0) back to the centre (0,0,0).
    const double s = VectorLength(CrossProduct(VectorDifference(m1, m2), pb)) / den;
    const tagGPosition c = McMakePosition(m1.x + s * pa.x, m1.y + s * pa.y, m1.z + s * pa.z);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = gmOf(c);
    // The samples turn right-handed about n, so the circle runs the same way as the sampled curve.
    sf.basis_set.axis = gmOf(n);
    sf.basis_set.ref_direction = gmOf(UnitVectorFromVector(VectorDifference(p[0], c)));
    sf.radius = VectorLength(VectorDifference(c, p[0]));
    int circle = 0;
    return pf::CircleCreate(sf, &circle) == GM_ERR_OK ? circle : 0;
}

}  // namespace

extern "C" int JMSimplifyCurve(int curve, const double* interval, int* simpler) {
    if (!pf::EntryCheck("JMSimplifyCurve").Entities({curve})) return 0;
    if (!simpler) return 0;
    *simpler = 0;
    if (!interval) return 0;
    tagGPosition p[7];
    // Both ends are sampled: the interval [0, 3] gives 0, 0.5, 1 and so on up to 3.
    for (int i = 0; i < 7; ++i) {
        GM_vector_t v;
        if (pf::CurveEvalDerivatives(curve, interval[0] + i * (interval[1] - interval[0]) / 6.0, 0, &v) != GM_ERR_OK)
            return 0;
        p[i] = positionOf(v);
    }
    // A line, when the ends differ and the samples lie on the chord.
    if (IsDifferentPosition(p[0], p[6])) {
        const tagGVector d = asVector(UnitVectorFromVector(VectorDifference(p[6], p[0])));
        bool straight = true;
        for (int i = 1; i <= 5 && straight; ++i) {
            const tagGVector off = VectorDifference(p[i], p[0]);
            // Taking away the part of off along the chord leaves its distance from the chord: with
            // d = (1,0,0), an offset (2,0.001,0) leaves 0.001 and is not straight.
            straight = VectorLength(VectorDifference(off, ScalarTimesVector(DotProduct(off, d), d))) <= 1e-8;
        }
        if (straight) {
            int line = 0;
            // The line points from the first sample to the last, so it keeps the direction of the
            // curve.
            if (pf::LineCreate(p[0], tagGUnitVector{d.x, d.y, d.z}, &line) != GM_ERR_OK) return 0;
            *simpler = line;
            return 1;
        }
    }
    const int circle = circleThrough(p);
    if (!circle) return 0;
    // Sample 0 needs no test because the radius was measured to it; the others must project onto
    // the circle without moving.
    for (int i = 1; i <= 6; ++i) {
        double t = 0;
        GM_vector_t v;
        if (pf::CurveParameterOf(circle, p[i], &t) != GM_ERR_OK ||
            pf::CurveEvalDerivatives(circle, t, 0, &v) != GM_ERR_OK || IsDifferentPosition(positionOf(v), p[i])) {
            pf::Delete(circle);
            return 0;
        }
    }
    *simpler = circle;
    return 1;
}

namespace loft {

int SimplifyEdgeCurve(int edge) {
    int curve = 0;
    int cls = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (pf::EdgeAskGeometry(edge, true, &curve, &cls, nullptr, &interval, &sense) != GM_ERR_OK) return 0;
    // These curves are simple already, so just the edge precision is reset, and 0 says that
    // nothing was replaced.
    if (cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        JMResetEdgePrecision(edge);
        return 0;
    }
    int simple = 0;
    if (!JMSimplifyCurve(curve, interval.value, &simple)) return 0;
    int replaced = 0;
    // The geometry is asked for again after the reset, so that curve and sense are those the edge
    // has when it is detached. Detaching comes last, so a failure before it leaves the edge with
    // its geometry.
    if (JMResetEdgePrecision(edge) &&
        pf::EdgeAskGeometry(edge, true, &curve, &cls, nullptr, &interval, &sense) == GM_ERR_OK &&
        pf::TopolDetachGeom(edge) == GM_ERR_OK) {
        // Against its curve, the edge takes the reversed line; the kernel
        // keeps an attached curve in the direction of the edge's own
        // geometry, so when it refuses the reversed line the line itself
        // goes on (the edge keeps its direction either way).
        bool attached = false;
        if (!sense) {
            int reversed = 0;
            if (pf::CurveMakeReversed(simple, &reversed) == GM_ERR_OK) {
                attached = pf::EdgeAttachCurve(edge, reversed) == GM_ERR_OK;
                if (attached) {
                    pf::Delete(simple);
                    simple = reversed;
                } else {
                    pf::Delete(reversed);
                }
            }
        }
        if (!attached) attached = pf::EdgeAttachCurve(edge, simple) == GM_ERR_OK;
        if (attached) {
            replaced = 1;
            // The edge holds the new curve now; zeroing the variable keeps the delete at the end
            // from touching it.
            simple = 0;
            // Other edges may share the old curve, so it goes only once no edge refers to it.
            if (unused(curve)) pf::Delete(curve);
        } else {
            // The old curve goes back, in the direction the kernel keeps it.
            if (pf::EdgeAttachCurve(edge, curve) != GM_ERR_OK && !sense) {
                int reversed = 0;
                if (pf::CurveMakeReversed(curve, &reversed) == GM_ERR_OK &&
                    pf::EdgeAttachCurve(edge, reversed) == GM_ERR_OK && unused(curve))
                    pf::Delete(curve);
            }
        }
    }
    if (simple) pf::Delete(simple);
    return replaced;
}

}  // namespace loft

extern "C" int JMSimplifyBodyBoundaries(int body) {
    if (!pf::EntryCheck("JMSimplifyBodyBoundaries").Entities({body})) return GM_ERR_bad_argument;
    std::vector<int> edges;
    int err = pf::BodyAskEdges(body, edges);
    // A curve that is not simplified is no error, so the results of the edges are not collected.
    if (err == GM_ERR_OK)
        for (int e : edges) loft::SimplifyEdgeCurve(e);
    // Both clean-up calls run even after an earlier error, and err keeps the first one: if asking
    // for the edges failed, that code is returned whatever follows.
    const int redundant = pf::TopolDeleteRedundant(body);
    if (err == GM_ERR_OK) err = redundant;
    const int simplified = pf::BodySimplifyGeom(body);
    if (err == GM_ERR_OK) err = simplified;
    return err;
}

extern "C" int JMLoftAndSweepCreateFunc() { return 0; }
