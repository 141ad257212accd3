/*
 * Answers questions about kernel surfaces, curves, edges and faces at a point: projections,
 * normals, tangents and curvature, and whether edges or faces meet. The upper functions turn a
 * point into parameters, evaluate there and correct the direction by the sense of the face, edge
 * or fin. The later ones build on them to compare edges, classify an edge and test two faces for
 * tangency. Many results are kernel codes, but some functions add 3 or 999 for missing geometry
 * and others answer 0 on failure, so check which kind is being called. Nothing is kept between
 * calls.
 */
#include "frame/GeometryQueries.h"

#include "frame/FrameReport.h"
#include "frame/PlatformKernel.h"
#include "frame/KernelHelpers.h"
#include "frame/RawVector.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using pf::KernelArray;

GM_vector_t Vec(const double* v) { return GM_vector_t{{v[0], v[1], v[2]}}; }
void Put(double* out, const GM_vector_t& v) {
    out[0] = v.coord[0];
    out[1] = v.coord[1];
    out[2] = v.coord[2];
}

// Range options: version 1, an optional tolerance, the whole entity.
GM_range_o_t RangeOptions(double tolerance = 0.0) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    if (tolerance > 0) {
        o.have_tolerance = 1;
        o.tolerance = tolerance;
    }
    o.bound_1 = GM_RANGE_bound_none;
    return o;
}

// The nearest point of a topological entity to a position within `limit`.
bool NearTopol(int topol, const GM_vector_t& p, double limit, GM_range_t* range, int* status) {
    // status tells a failed query from a point that is merely too far away, as both return false.
    // A distance exactly equal to limit counts as too far.
    GM_range_o_t o = RangeOptions(limit);
    int result = 0;
    *status = GM_TOPOL_range_vector(topol, p, &o, &result, range);
    return *status == GM_ERR_OK && result == GM_RESULT_range_found && range->distance < limit;
}

double Distance(const GM_vector_t& a, const GM_vector_t& b) {
    double d[3];
    tb::frame::SubtractVectors(d, a.coord, b.coord);
    return tb::frame::VectorLength(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Projections, normals and tangents.

int JMProjectToSurf(const double* point, int surface, double* foot, double* normal, double* uv, double* du,
                    double* dv) {
    GM_uv_t param{};
    int err = GM_SURF_parameterise_vector(surface, Vec(point), &param);
    // When the direct way fails, a local range query supplies the parameters of a near point. Its
    // first answer is used, and no answer gives 3.
    if (err != GM_ERR_OK) {
        GM_range_local_o_t o{};
        o.o_t_version = 1;
        o.have_tolerance = 1;
        o.tolerance = 0.001 * 0.001;
        int n = 0;
        KernelArray ranges;
        err = GM_GEOM_range_local_vector(surface, Vec(point), &o, &n, ranges.As<GM_range_t>());
        if (err != GM_ERR_OK) return err;
        if (n <= 0) return 3;
        const GM_range_t& r = ranges.Get<GM_range_t>()[0];
        param.param[0] = r.end[0].parameters[0];
        param.param[1] = r.end[0].parameters[1];
    }
    const bool derivs = du || dv;
    GM_vector_t p[3];
    GM_vector_t n{};
    // p must have room for three vectors: the point, the u derivative and the v derivative, in
    // that order. Without du and dv only p[0] is used.
    err = GM_SURF_eval_with_normal(surface, param, derivs ? 1 : 0, derivs ? 1 : 0, 1, p, &n);
    if (err != GM_ERR_OK) return err;
    if (foot) Put(foot, p[0]);
    if (normal) Put(normal, n);
    if (uv) {
        uv[0] = param.param[0];
        uv[1] = param.param[1];
    }
    if (du) Put(du, p[1]);
    if (dv) Put(dv, p[2]);
    return GM_ERR_OK;
}

int JMProjectToSurf(const tagGPosition& point, int surface, tagGPosition* foot, tagGUnitVector* normal, double* uv,
                    double* du, double* dv) {
    const double p[3] = {point.x, point.y, point.z};
    double f[3], n[3];
    int err = JMProjectToSurf(p, surface, f, n, uv, du, dv);
    if (err != GM_ERR_OK) return err;
    if (foot) *foot = McMakePosition(f[0], f[1], f[2]);
    if (normal) *normal = McMakeUnitVector(n[0], n[1], n[2]);
    return GM_ERR_OK;
}

// Unlike JMGetFaceNormal, this goes through JMProjectToSurf and so has the range query to fall
// back on. normal keeps its old value on failure.
extern "C" int JMFaceNormal(int face, const double* point, double* normal) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err != GM_ERR_OK) return err;
    double n[3];
    err = JMProjectToSurf(point, surf, nullptr, n, nullptr, nullptr, nullptr);
    if (err != GM_ERR_OK) return err;
    if (!sense) tb::frame::NegateVector(n, n);
    normal[0] = n[0];
    normal[1] = n[1];
    normal[2] = n[2];
    return GM_ERR_OK;
}

// There is no error code to return: a failure is reported and out becomes the null vector, which
// callers have to test for before using it as a direction.
tagGUnitVector* JMGetFaceNormal(tagGUnitVector* out, int face, const double* point) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    GM_uv_t uv{};
    GM_vector_t p{}, n{};
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err == GM_ERR_OK) err = GM_SURF_parameterise_vector(surf, Vec(point), &uv);
    if (err == GM_ERR_OK) err = GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &n);
    if (err != GM_ERR_OK) {
        TB_KERNEL_REPORT(err, nullptr, "JMGetFaceNormal");
        *out = tagGUnitVector{0, 0, 0};
        return out;
    }
    const double k = sense ? 1.0 : -1.0;
    *out = McMakeUnitVector(k * n.coord[0], k * n.coord[1], k * n.coord[2]);
    return out;
}

tagGUnitVector* JMGetFaceNormal(tagGUnitVector* out, int face, const tagGPosition* point) {
    const double p[3] = {point->x, point->y, point->z};
    return JMGetFaceNormal(out, face, p);
}

int JMParametrizeVector(int curve, const double* point, double* parameter) {
    if (GM_CURVE_parameterise_vector(curve, Vec(point), parameter) == GM_ERR_OK) return GM_ERR_OK;
    GM_range_o_t o = RangeOptions();
    int result = 0;
    GM_range_t r{};
    int err = GM_GEOM_range_vector(curve, Vec(point), &o, &result, &r);
    if (err != GM_ERR_OK) return err;
    if (result != GM_RESULT_range_found) return 3;
    *parameter = r.end[0].parameters[0];
    return GM_ERR_OK;
}

// The derivative is not scaled to unit length, so its size depends on how the curve is
// parameterised. Callers that need a pure direction normalise it, as JMClassifyEdgeConvexity does.
int JMCurveDerivativeAtPoint(int curve, const double* point, double* derivative, double* parameter) {
    double t = 0;
    int err = JMParametrizeVector(curve, point, &t);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p[2];
    err = GM_CURVE_eval(curve, t, 1, p);
    if (err != GM_ERR_OK) return err;
    Put(derivative, p[1]);
    if (parameter) *parameter = t;
    return GM_ERR_OK;
}

// Gives the curve derivative at the point, turned to run with the edge instead of the curve. 999
// means the edge has no curve of its own; EdgeTangentAtVertex can use a fin's curve in that case.
extern "C" int JMEdgeTangent(int edge, const double* point, double* tangent) {
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    int err = GM_EDGE_ask_geometry(edge, 0, &curve, nullptr, nullptr, nullptr, &sense);
    if (err != GM_ERR_OK) return err;
    if (!curve) return 999;
    err = JMCurveDerivativeAtPoint(curve, point, tangent, nullptr);
    if (err != GM_ERR_OK) return err;
    if (!sense) tb::frame::NegateVector(tangent, tangent);
    return GM_ERR_OK;
}

tagGPosition* JMCurvePointAtParameter(tagGPosition* out, int curve, double parameter) {
    GM_vector_t p{};
    GM_CURVE_eval(curve, parameter, 0, &p);
    *out = McMakePosition(p.coord[0], p.coord[1], p.coord[2]);
    return out;
}

tagGUnitVector* JMCurveDerivativeAtParameter(tagGUnitVector* out, int curve, double parameter) {
    GM_vector_t p[2] = {};
    GM_CURVE_eval(curve, parameter, 1, p);
    *out = McMakeUnitVector(p[1].coord[0], p[1].coord[1], p[1].coord[2]);
    return out;
}

int JMGetFinTangentAtPoint(int fin, const tagGPosition& position, tagGUnitVector* tangent) {
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    int err = GM_FIN_ask_geometry(fin, 0, &curve, nullptr, nullptr, nullptr, &sense);
    if (err != GM_ERR_OK) return err;
    double t = 0;
    err = GM_CURVE_parameterise_vector(curve, GM_vector_t{{position.x, position.y, position.z}}, &t);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p{}, tan{};
    err = GM_CURVE_eval_with_tangent(curve, t, 0, &p, &tan);
    if (err != GM_ERR_OK) return err;
    tagGUnitVector u = McMakeUnitVector(tan.coord[0], tan.coord[1], tan.coord[2]);
    const double k = sense == 1 ? 1.0 : -1.0;
    *tangent = McMakeUnitVector(k * u.x, k * u.y, k * u.z);
    return GM_ERR_OK;
}

extern "C" int QX_EDGE_ask_curve(int edge, int* curve, int* curveClass) {
    GM_tag_t c = 0;
    int cls = 0;
    int err = GM_EDGE_ask_geometry(edge, 0, &c, &cls, nullptr, nullptr, nullptr);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, "QX_EDGE_ask_curve");
    if (!c) return 999;
    *curve = c;
    // A class of 0 from the kernel is passed on as 500, so a caller never sees 0 together with a
    // valid curve.
    if (curveClass) *curveClass = cls ? cls : 500;
    return GM_ERR_OK;
}

// position is the middle of the edge by parameter, and first is a unit vector perpendicular to
// both the edge and the face normal there. For a positive fin, tangent (1, 0, 0) and normal (0, 0,
// 1), first is (0, -1, 0); a negative fin turns it to (0, 1, 0). position is written early, so it
// can be set although a later step fails.
extern "C" int QXGetOffsetVector(int face, int edge, tagGPosition* position, double* first, double* second) {
    static const char* const kFn = "QXGetOffsetVector";
    // A point inside the edge: its curve at the middle of its interval.
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    if (!curve) return 999;
    GM_vector_t mid{};
    err = GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &mid);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    *position = McMakePosition(mid.coord[0], mid.coord[1], mid.coord[2]);
    double t[3];
    err = JMEdgeTangent(edge, mid.coord, t);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);

    // The fin of the edge on the face (else the first fin).
    int n = 0;
    KernelArray fins;
    err = GM_EDGE_ask_fins(edge, &n, fins.As<GM_tag_t>());
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_tag_t fin = n > 0 ? fins.Get<GM_tag_t>()[0] : 0;
    for (int i = 0; i < n; ++i) {
        GM_tag_t f = 0;
        if (GM_FIN_ask_face(fins.Get<GM_tag_t>()[i], &f) == GM_ERR_OK && f == face) {
            fin = fins.Get<GM_tag_t>()[i];
            break;
        }
    }
    double tp[3] = {t[0], t[1], t[2]};
    if (fin) {
        GM_logical_t positive = 1;
        err = GM_FIN_is_positive(fin, &positive);
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        if (!positive) tb::frame::NegateVector(tp, tp);
    }
    double normal[3];
    if (JMFaceNormal(face, mid.coord, normal) != GM_ERR_OK) return 999;
    double u[3], w[3];
    tb::frame::UnitizeVector(tb::frame::CrossProduct(u, tp, normal));
    tb::frame::UnitizeVector(tb::frame::CrossProduct(w, u, t));
    for (int i = 0; i < 3; ++i) {
        first[i] = u[i];
        second[i] = w[i];
    }
    return GM_ERR_OK;
}

// A vertex used by exactly one edge is a free end. Result 3 means a third free end or an unknown
// sense, so no single start and end exist. On a kernel failure the result is 0 and all three
// outputs stay 0, just as for a closed wire.
extern "C" int JMOpenWire(int wire, int* open, int* startVertex, int* endVertex) {
    *open = 0;
    *startVertex = 0;
    *endVertex = 0;
    int n = 0;
    KernelArray vertices;
    if (GM_BODY_ask_vertices(wire, &n, vertices.As<GM_tag_t>()) != GM_ERR_OK) return 0;
    int start = 0, end = 0, isOpen = 0;
    for (int i = 0; i < n; ++i) {
        int v = vertices.Get<GM_tag_t>()[i];
        int m = 0;
        KernelArray edges, senses;
        if (GM_VERTEX_ask_oriented_edges(v, &m, edges.As<GM_tag_t>(), senses.As<GM_logical_t>()) != GM_ERR_OK)
            return 0;
        if (m != 1) continue;
        isOpen = 1;
        GM_logical_t leaves = senses.Get<GM_logical_t>()[0];  // 1: the edge starts at the vertex
        if (start && end) return 3;
        // Two free ends of the same kind occur when edges run against each other, and the second
        // then takes the other slot. If vertices 5 and 9 both begin their edge, 5 becomes the
        // start and 9 the end.
        if (leaves == 1) {
            (start ? end : start) = v;
        } else if (leaves == 0) {
            (end ? start : end) = v;
        } else {
            return 3;
        }
    }
    *open = isOpen;
    *startVertex = start;
    *endVertex = end;
    return 0;
}

// ---------------------------------------------------------------------------
// Edge overlap, matching and convexity.

int QXDoEdgeAAndEdgeBOverlap(int edgeA, int edgeB, bool* overlap) {
    static const char* const kFn = "QXDoEdgeAAndEdgeBOverlap";
    *overlap = false;
    // The curve and the parameters belong to edge B, whichever edge supplies the two points, so
    // that the midpoint can be evaluated on it. The answer is true only when both ends of one edge
    // lie on the other and the midpoint fits too: on one line, A from 0 to 10 overlaps B from 2 to
    // 6, but not B from 5 to 15.
    GM_tag_t curve = 0;
    GM_vector_t ends[2];
    GM_interval_t iv{};
    int err = GM_EDGE_ask_geometry_nmnl(edgeB, 1, &curve, nullptr, ends, &iv, nullptr);
    if (err == GM_ERR_OK && !curve) err = GM_EDGE_ask_geometry(edgeB, 1, &curve, nullptr, ends, &iv, nullptr);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    if (!curve) return GM_ERR_OK;

    double params[2];
    GM_vector_t kept[2];
    int found = 0;
    GM_range_t r{};
    for (int i = 0; i < 2; ++i) {
        int status = GM_ERR_OK;
        if (NearTopol(edgeA, ends[i], 2e-5, &r, &status)) {
            params[found] = iv.value[i];
            kept[found] = ends[i];
            ++found;
        } else if (status != GM_ERR_OK) {
            return TB_KERNEL_REPORT(status, nullptr, kFn);
        }
    }
    // At most one end of B lies on A, so B may instead contain A. The earlier hit is dropped,
    // since a mix of ends from both edges is not accepted.
    if (found < 2) {
        // Start again from A's vertices.
        found = 0;
        if (JMIsRingEdge(edgeA)) return GM_ERR_OK;
        GM_tag_t vertices[2] = {0, 0};
        err = GM_EDGE_ask_vertices(edgeA, vertices);
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        for (int i = 0; i < 2 && found < 2; ++i) {
            if (!vertices[i]) continue;
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            err = GM_VERTEX_ask_point(vertices[i], &point);
            if (err == GM_ERR_OK) err = GM_POINT_ask(point, &sf);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
            int status = GM_ERR_OK;
            if (!NearTopol(edgeB, sf.position, 2e-5, &r, &status)) {
                if (status != GM_ERR_OK) return TB_KERNEL_REPORT(status, nullptr, kFn);
                continue;
            }
            // Two vertices closer than 2e-5 would leave an interval of almost no length, whose
            // midpoint proves nothing.
            if (found == 1 && Distance(sf.position, kept[0]) <= 2e-5) continue;
            params[found] = r.end[0].parameters[0];
            kept[found] = sf.position;
            ++found;
        }
        if (found < 2) return GM_ERR_OK;
    }
    // An arc and its chord share both ends, so the midpoint has to lie on A as well. Its limit of
    // 4e-5 is twice that for the ends.
    GM_vector_t mid{};
    err = GM_CURVE_eval(curve, 0.5 * (params[0] + params[1]), 0, &mid);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    int status = GM_ERR_OK;
    if (NearTopol(edgeA, mid, 4e-5, &r, &status)) *overlap = true;
    else if (status != GM_ERR_OK) return TB_KERNEL_REPORT(status, nullptr, kFn);
    return GM_ERR_OK;
}

extern "C" int JMGetMatchingEdge(int edge, int count, const int* candidates, int* match) {
    *match = 0;
    // match is set before each test, so after an error it names the candidate that failed; after a
    // search without success it is 0. The first overlapping candidate wins, so their order
    // matters.
    for (int i = 0; i < count; ++i) {
        *match = candidates[i];
        bool overlap = false;
        int err = QXDoEdgeAAndEdgeBOverlap(edge, candidates[i], &overlap);
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, "JMGetMatchingEdge");
        if (overlap) return GM_ERR_OK;
    }
    *match = 0;
    return GM_ERR_OK;
}

// d has to be a unit vector, or the curvature comes out scaled by its squared length. normal and
// curvature both refer to the face, not to its surface, and are written only on success.
int FaceNormalAndCurvatureAlong(int face, const double* point, const tagGUnitVector& d, double* normal,
                                double* curvature) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err != GM_ERR_OK) return err;
    double n[3], uv[2];
    err = JMProjectToSurf(point, surf, nullptr, n, uv, nullptr, nullptr);
    if (err != GM_ERR_OK) return err;
    GM_vector_t cn{}, p1{}, p2{};
    double k1 = 0, k2 = 0;
    err = GM_SURF_eval_curvature(surf, GM_uv_t{{uv[0], uv[1]}}, &cn, &p1, &p2, &k1, &k2);
    if (err != GM_ERR_OK) return err;
    // Euler: the normal curvature along d is k1 (d.P1)^2 + k2 (d.P2)^2, k1
    // being the curvature along P1.
    const double dv[3] = {d.x, d.y, d.z};
    const double a = tb::frame::DotProduct(dv, p1.coord);
    const double b = tb::frame::DotProduct(dv, p2.coord);
    const double big = 1e11;
    double k;
    if (k1 > big) {
        k = (k2 <= big && std::fabs(b) < 1e-11) ? k2 * b * b : big;
    } else if (k2 > big) {
        k = std::fabs(a) < 1e-11 ? k1 * a * a : big;
    } else {
        // With k1 = 0.1, k2 = 0 and d halfway between the two directions, a and b squared are 0.5
        // and k is 0.05. The squares also make d and its opposite give the same curvature.
        k = k1 * a * a + k2 * b * b;
    }
    if (!sense) {
        k = -k;
        tb::frame::NegateVector(n, n);
    }
    for (int i = 0; i < 3; ++i) normal[i] = n[i];
    *curvature = k;
    return GM_ERR_OK;
}

// Answers 1 or 2 by the turn from one face normal to the other about the edge. 3 stays on an
// error, and also, with GM_ERR_OK, when the edge does not have exactly two fins. faceA is the face
// of the positive fin, whatever order the fins come in. With normals (0, 0, 1) and (1, 0, 0) and
// tangent (0, 1, 0), the cross product is (0, 1, 0), o is 1 and the answer is 1; swapped faces
// would give 2.
int JMClassifyEdgeConvexity(int edge, int* convexity) {
    *convexity = 3;
    int n = 0;
    KernelArray fins;
    int err = GM_EDGE_ask_fins(edge, &n, fins.As<GM_tag_t>());
    if (err != GM_ERR_OK) return err;
    if (n != 2) return GM_ERR_OK;
    GM_tag_t f0 = fins.Get<GM_tag_t>()[0], f1 = fins.Get<GM_tag_t>()[1];
    GM_logical_t pos0 = 0;
    err = GM_FIN_is_positive(f0, &pos0);
    if (err != GM_ERR_OK) return err;
    GM_tag_t faceA = 0, faceB = 0;
    err = GM_FIN_ask_face(pos0 ? f0 : f1, &faceA);
    if (err == GM_ERR_OK) err = GM_FIN_ask_face(pos0 ? f1 : f0, &faceB);
    if (err != GM_ERR_OK) return err;

    GM_tag_t curve = 0;
    GM_interval_t iv{};
    err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr);
    if (err != GM_ERR_OK) return err;
    GM_vector_t m{};
    err = GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &m);
    if (err != GM_ERR_OK) return err;
    double tangent[3];
    err = JMEdgeTangent(edge, m.coord, tangent);
    if (err != GM_ERR_OK) return err;
    // JMEdgeTangent returns a raw derivative, whose length would scale both the curvatures and o,
    // and o is compared with a fixed limit below.
    tb::frame::UnitizeVector(tangent);
    const tagGUnitVector t{tangent[0], tangent[1], tangent[2]};
    const tagGUnitVector tn{-tangent[0], -tangent[1], -tangent[2]};
    double na[3], nb[3], ka = 0, kb = 0;
    err = FaceNormalAndCurvatureAlong(faceA, m.coord, t, na, &ka);
    if (err == GM_ERR_OK) err = FaceNormalAndCurvatureAlong(faceB, m.coord, tn, nb, &kb);
    if (err != GM_ERR_OK) return err;
    double c[3];
    const double o = tb::frame::DotProduct(tb::frame::CrossProduct(c, na, nb), tangent);
    // The limit widens with curvature: ka = kb = 0.01 gives sqrt(0.02 * 5e-9) = 1e-5, while two
    // flat faces give 0 and use the floor of 1e-11. Between -e and e the edge counts as smooth and
    // the curvatures decide.
    double e = std::sqrt((std::fabs(kb) + std::fabs(ka)) * 5e-9);
    if (e < 1e-11) e = 1e-11;
    // For a smooth edge with agreeing normals, 2 needs one curvature below -0.001 and the other
    // below 0.001: -0.01 and 0 give 2, -0.01 and 0.01 give 1. With opposed normals the mean
    // decides the other way round, and a mean below -0.001 gives 1.
    if (o < -e) {
        *convexity = 2;
    } else if (o > e) {
        *convexity = 1;
    } else if (tb::frame::DotProduct(na, nb) > 0) {
        *convexity = ((kb < -0.001 && ka < 0.001) || (ka < -0.001 && kb < 0.001)) ? 2 : 1;
    } else {
        *convexity = (ka + kb) / 2 < -0.001 ? 1 : 2;
    }
    return GM_ERR_OK;
}

// ---------------------------------------------------------------------------
// Face-vertex tangency and edge coincidence.

namespace {

int VertexPosition(int vertex, GM_vector_t* p) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    int err = GM_VERTEX_ask_point(vertex, &point);
    if (err == GM_ERR_OK) err = GM_POINT_ask(point, &sf);
    if (err == GM_ERR_OK) *p = sf.position;
    return err;
}

// The fin of an edge whose loop lies on the face: the first fin, or the
// next one round the edge.
int FinOnFace(int edge, int face) {
    GM_tag_t fin = 0;
    if (GM_EDGE_ask_first_fin(edge, &fin) != GM_ERR_OK || !fin) return 0;
    if (IsFinOnFace(fin, face)) return fin;
    GM_tag_t next = 0;
    if (GM_FIN_ask_next_of_edge(fin, &next) != GM_ERR_OK || !next || next == fin) return 0;
    return IsFinOnFace(next, face) ? next : 0;
}

}  // namespace

int ProjectPointToSurface(const double* point, int surface, double* position, double* normal) {
    return JMProjectToSurf(point, surface, position, normal, nullptr, nullptr, nullptr);
}

// The same two steps as in JMProjectToSurf, for a curve. The tangent follows the curve, and
// EdgeTangentAtVertex turns it to the edge. Both outputs are written only on success.
int ProjectPointToCurve(const double* point, int curve, double* position, tagGUnitVector* tangent) {
    double t = 0;
    if (GM_CURVE_parameterise_vector(curve, Vec(point), &t) != GM_ERR_OK) {
        GM_range_local_o_t o{};
        o.o_t_version = 1;
        int n = 0;
        KernelArray ranges;
        int err = GM_GEOM_range_local_vector(curve, Vec(point), &o, &n, ranges.As<GM_range_t>());
        if (err != GM_ERR_OK) return err;
        if (n <= 0) return 3;
        t = ranges.Get<GM_range_t>()[0].end[0].parameters[0];
    }
    GM_vector_t p{}, tan{};
    int err = GM_CURVE_eval_with_tangent(curve, t, 0, &p, &tan);
    if (err != GM_ERR_OK) return err;
    Put(position, p);
    *tangent = McMakeUnitVector(tan.coord[0], tan.coord[1], tan.coord[2]);
    return GM_ERR_OK;
}

int FaceNormalAtVertex(int face, int vertex, double* normal) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p{};
    err = VertexPosition(vertex, &p);
    if (err != GM_ERR_OK) return err;
    double foot[3];
    err = ProjectPointToSurface(p.coord, surf, foot, normal);
    if (err != GM_ERR_OK) return err;
    if (!sense) tb::frame::NegateVector(normal, normal);
    return GM_ERR_OK;
}

// Gives the tangent in the direction of the edge, whichever curve it comes from. fin may be 0; it
// is needed only when the edge has no curve, and 3 means that neither supplied one.
int EdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent, int fin) {
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    int err = GM_EDGE_ask_oriented_curve(edge, &curve, &sense);
    if (err != GM_ERR_OK) return err;
    if (!curve) {
        if (!fin) return 3;
        err = GM_FIN_ask_oriented_curve(fin, &curve, &sense);
        if (err != GM_ERR_OK) return err;
        GM_logical_t positive = 1;
        err = GM_FIN_is_positive(fin, &positive);
        if (err != GM_ERR_OK) return err;
        // The sense just read relates the curve to the fin. A negative fin runs against its edge,
        // so one more reversal relates the curve to the edge: sense 1 on a negative fin becomes 0.
        if (!positive) sense = !sense;
        if (!curve) return 3;
    }
    GM_vector_t p{};
    err = VertexPosition(vertex, &p);
    if (err != GM_ERR_OK) return err;
    double pos[3];
    err = ProjectPointToCurve(p.coord, curve, pos, tangent);
    if (err != GM_ERR_OK) return err;
    if (!sense) *tangent = tagGUnitVector{-tangent->x, -tangent->y, -tangent->z};
    return GM_ERR_OK;
}

int IsFinOnFace(int fin, int face) {
    GM_tag_t loop = 0, f = 0;
    if (GM_FIN_ask_loop(fin, &loop) != GM_ERR_OK || !loop) return 0;
    if (GM_LOOP_ask_face(loop, &f) != GM_ERR_OK) return 0;
    return f == face ? 1 : 0;
}

// Tests that both ends and the middle of A lie within 1e-5 of B. This is one-sided: a short edge
// on a longer one passes, the longer against the shorter does not, which is why
// CheckFaceVertexTangency tries both orders. endsAgree accepts the ends in either order and is
// written only when the answer is 1.
int AreEdgesCoincident(int edgeA, int edgeB, int* endsAgree) {
    GM_tag_t ca = 0, cb = 0;
    GM_vector_t ea[2], eb[2];
    GM_interval_t ia{}, ib{};
    if (GM_EDGE_ask_geometry(edgeA, 1, &ca, nullptr, ea, &ia, nullptr) != GM_ERR_OK || !ca) return 0;
    if (GM_EDGE_ask_geometry(edgeB, 1, &cb, nullptr, eb, &ib, nullptr) != GM_ERR_OK || !cb) return 0;
    GM_vector_t mid{};
    if (GM_CURVE_eval(ca, 0.5 * (ia.value[0] + ia.value[1]), 0, &mid) != GM_ERR_OK) return 0;
    GM_range_o_t o = RangeOptions(1e-5);
    for (const GM_vector_t& p : {ea[0], ea[1], mid}) {
        int result = 0;
        GM_range_t r{};
        if (GM_TOPOL_range_vector(edgeB, p, &o, &result, &r) != GM_ERR_OK || result != GM_RESULT_range_found ||
            r.distance > 1e-5)
            return 0;
    }
    const bool same = Distance(ea[0], eb[0]) < 1e-5 && Distance(ea[1], eb[1]) < 1e-5;
    const bool swapped = Distance(ea[0], eb[1]) < 1e-5 && Distance(ea[1], eb[0]) < 1e-5;
    if (endsAgree) *endsAgree = (same || swapped) ? 1 : 0;
    return 1;
}

// Works in three stages: find the vertices of faceA that touch faceB with parallel normals, find a
// pair of coincident edges at the first contact on an edge or vertex of faceB, then compare how
// the fins of the two faces run along them. When there are contacts but none on such an edge or
// vertex, the answer is 1 straight away. 0 also covers failed queries.
int CheckFaceVertexTangency(int faceA, int faceB) {
    int nv = 0;
    KernelArray vertices;
    if (GM_FACE_ask_vertices(faceA, &nv, vertices.As<GM_tag_t>()) != GM_ERR_OK) return 0;
    std::unique_ptr<int[]> contact(new (std::nothrow) int[static_cast<std::size_t>(nv > 0 ? nv : 1)]);
    if (!contact) return 0;
    int flag = 0;
    GM_range_o_t o{};
    o.o_t_version = 2;
    o.bound_1 = GM_RANGE_bound_none;
    o.bound_2 = GM_RANGE_bound_none;
    o.report = GM_RANGE_topology_all;
    for (int i = 0; i < nv; ++i) {
        const int v = vertices.Get<GM_tag_t>()[i];
        contact[i] = 0;
        int result = 0;
        GM_range_t r{};
        if (GM_TOPOL_range(faceB, v, &o, &result, &r) != GM_ERR_OK || result != GM_RESULT_range_found ||
            r.distance > 1e-5)
            continue;
        double na[3], nb[3];
        if (FaceNormalAtVertex(faceA, v, na) != GM_ERR_OK || FaceNormalAtVertex(faceB, v, nb) != GM_ERR_OK) continue;
        // The absolute value accepts opposed normals as well. The margin of 1e-5 allows about
        // 0.0045 radians, a quarter of a degree.
        if (1.0 - std::fabs(tb::frame::DotProduct(na, nb)) > 1e-5) continue;
        flag = 1;
        // The end of the range that belongs to faceB is looked up by its entity instead of relying
        // on the order of the arguments.
        const int onB = r.end[0].entity == faceB ? r.end[0].topology : r.end[1].topology;
        if (onB && (tb::frame::IsEntityOfClass(onB, GM_CLASS_vertex) || tb::frame::IsEntityOfClass(onB, GM_CLASS_edge)))
            contact[i] = onB;
    }
    int e = 0, x = 0;
    // Only the first contact is followed: e is the vertex of faceA, x the edge or vertex it meets
    // on faceB.
    for (int i = 0; i < nv && !x; ++i)
        if (contact[i]) {
            e = vertices.Get<GM_tag_t>()[i];
            x = contact[i];
        }
    if (!flag || !x) return flag;

    int ne = 0;
    KernelArray edgesAtE, sensesAtE;
    if (GM_VERTEX_ask_oriented_edges(e, &ne, edgesAtE.As<GM_tag_t>(), sensesAtE.As<GM_logical_t>()) != GM_ERR_OK)
        return 0;
    int finC = 0, finD = 0;
    GM_logical_t senseH = 1, senseX = 1;
    if (tb::frame::IsEntityOfClass(x, GM_CLASS_edge)) {
        int h = 0;
        for (int i = 0; i < ne && !h; ++i) {
            int cand = edgesAtE.Get<GM_tag_t>()[i];
            if (AreEdgesCoincident(cand, x, nullptr) || AreEdgesCoincident(x, cand, nullptr)) {
                h = cand;
                senseH = sensesAtE.Get<GM_logical_t>()[i];
            }
        }
        if (!h) return 0;
        finC = FinOnFace(h, faceA);
        finD = FinOnFace(x, faceB);
        tagGUnitVector ta{}, tb{};
        if (EdgeTangentAtVertex(h, e, &ta, finC) != GM_ERR_OK || EdgeTangentAtVertex(x, e, &tb, finD) != GM_ERR_OK)
            return 0;
        // x need not end at e, so its direction is taken from h: the same sense when the tangents
        // agree, the reverse when they oppose.
        senseX = senseH;
        if (ta.x * tb.x + ta.y * tb.y + ta.z * tb.z < 0) senseX = !senseX;
    } else {
        int nk = 0;
        KernelArray edgesAtX, sensesAtX;
        if (GM_VERTEX_ask_oriented_edges(x, &nk, edgesAtX.As<GM_tag_t>(), sensesAtX.As<GM_logical_t>()) != GM_ERR_OK)
            return 0;
        for (int i = 0; i < ne && !(finC && finD); ++i) {
            int h = edgesAtE.Get<GM_tag_t>()[i];
            for (int k = 0; k < nk; ++k) {
                int kk = edgesAtX.Get<GM_tag_t>()[k];
                if (!AreEdgesCoincident(h, kk, nullptr) && !AreEdgesCoincident(kk, h, nullptr)) continue;
                int c = FinOnFace(h, faceA), d = FinOnFace(kk, faceB);
                if (!c || !d) continue;
                finC = c;
                finD = d;
                senseH = sensesAtE.Get<GM_logical_t>()[i];
                senseX = sensesAtX.Get<GM_logical_t>()[k];
                break;
            }
        }
    }
    if (!finC || !finD) return 0;
    GM_logical_t pc = 1, pd = 1;
    if (GM_FIN_is_positive(finC, &pc) != GM_ERR_OK || GM_FIN_is_positive(finD, &pd) != GM_ERR_OK) return 0;
    // sA and sB tell whether each fin leads away from the contact: a positive fin on an edge that
    // starts there does, and each reversal turns that round. Opposed face normals count as one
    // more reversal. With pc = 1, senseH = 1, pd = 0, senseX = 1 and agreeing normals, sA is true
    // and sB false, so the answer is 0.
    bool sA = pc != 0, sB = pd != 0;
    if (!senseH) sA = !sA;
    if (!senseX) sB = !sB;
    double na[3], nb[3];
    if (FaceNormalAtVertex(faceA, e, na) != GM_ERR_OK || FaceNormalAtVertex(faceB, e, nb) != GM_ERR_OK) return 0;
    if (tb::frame::DotProduct(na, nb) < 0) sA = !sA;
    return sA == sB ? 1 : 0;
}
