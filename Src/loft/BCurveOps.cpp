// B-curve copies of edges and B-curve record operations.
#include "loft/BCurveOps.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"

using namespace tb::frame;

namespace loft {
namespace {

constexpr double kKnotTolerance = 1e-11;
constexpr double kWeightTolerance = 1e-8;

// A record whose arrays are released when it goes out of scope.
struct Record {
    // The destructor releases the arrays through pf::MemoryFree, so a Record must not be copied,
    // and a record that points at local arrays, as in MakePointBCurve, is kept as a plain
    // GM_BCURVE_sf_t.
    GM_BCURVE_sf_t sf{};
    ~Record() { FreeBCurveRecord(&sf); }
};

template <class T>
int allocKernel(int n, T** out) {
    void* p = nullptr;
    *out = nullptr;
    if (n <= 0) return GM_ERR_OK;
    if (int err = pf::MemoryAlloc(sizeof(T) * (size_t)n, &p)) return err;
    *out = static_cast<T*>(p);
    return GM_ERR_OK;
}

double* vertexAt(GM_BCURVE_sf_t& r, int i) { return r.vertex + (size_t)i * (size_t)r.vertex_dim; }

// Appends weight 1 to every vertex of a non-rational record.
int makeRational(GM_BCURVE_sf_t& r) {
    if (r.is_rational) return GM_ERR_OK;
    double* v = nullptr;
    // The new array exists before the old one is freed, so a failed allocation leaves the record
    // as it was. A vertex (1, 2, 3) becomes (1, 2, 3, 1).
    if (int err = allocKernel(r.n_vertices * 4, &v)) return err;
    for (int i = 0; i < r.n_vertices; ++i) {
        std::memcpy(v + 4 * i, r.vertex + 3 * i, 3 * sizeof(double));
        v[4 * i + 3] = 1.0;
    }
    pf::MemoryFree(r.vertex);
    r.vertex = v;
    r.vertex_dim = 4;
    r.is_rational = 1;
    return GM_ERR_OK;
}

// Shifts and scales the knots so they run from 0 to 1 (the last exactly 1).
void normaliseKnots(GM_BCURVE_sf_t& r) {
    // k0 and k1 are copies because the loop overwrites the ends it computes with. Knots 2, 3, 6
    // become 0, 0.25, 1. The two ends must differ; multiplicities are held apart and do not
    // change.
    const double k0 = r.knot[0], k1 = r.knot[r.n_knots - 1];
    if (std::fabs(k0) <= kKnotTolerance && std::fabs(k1 - 1.0) <= kKnotTolerance) return;
    for (int i = 0; i < r.n_knots; ++i) r.knot[i] = (r.knot[i] - k0) / (k1 - k0);
    r.knot[r.n_knots - 1] = 1.0;
}

bool knotsRunZeroToOne(const GM_BCURVE_sf_t& r) {
    return std::fabs(r.knot[0]) <= kKnotTolerance && std::fabs(r.knot[r.n_knots - 1] - 1.0) <= kKnotTolerance;
}

// Makes a curve from the record with the library's form and tokens.
int createFrom(GM_BCURVE_sf_t& r, int* curve) {
    // The vertices or knots may have changed since the record was asked, so its old form and
    // tokens are not handed on.
    r.form = GM_BCURVE_form_arbitrary_c;
    r.knot_type = GM_KNOT_unset_c;
    r.self_intersecting = GM_SELF_INT_unset_c;
    return pf::BCurveCreate(r, curve);
}

// Replaces *curve by a curve made from the record, deleting the old one.
int replaceFrom(GM_BCURVE_sf_t& r, int* curve) {
    int made = 0;
    // The new curve is made first, so on failure *curve still names the old one.
    if (int err = createFrom(r, &made)) return err;
    pf::Delete(*curve);
    *curve = made;
    return GM_ERR_OK;
}

// Takes the first or last vertex for the curve's end, which holds only when the knots are clamped.
// A failed query gives the unset position rather than an error code.
tagGPosition endPoint(int curve, bool last) {
    Record r;
    if (pf::BCurveAsk(curve, &r.sf) != GM_ERR_OK || r.sf.n_vertices < 1) return McMakeUnsetPosition();
    tagGPosition p;
    double w = 1;
    DehomogenizeVertex(vertexAt(r.sf, last ? r.sf.n_vertices - 1 : 0), r.sf.is_rational, &p, &w);
    return p;
}

}  // namespace

void FreeBCurveRecord(GM_BCURVE_sf_t* record) {
    if (!record) return;
    pf::MemoryFree(record->vertex);
    pf::MemoryFree(record->knot_mult);
    pf::MemoryFree(record->knot);
    *record = GM_BCURVE_sf_t{};
}

void FreeBSurfaceRecord(GM_BSURF_sf_t* record) {
    if (!record) return;
    for (void* p : {(void*)record->vertex, (void*)record->u_knot_mult, (void*)record->v_knot_mult,
                    (void*)record->u_knot, (void*)record->v_knot})
        pf::MemoryFree(p);
    *record = GM_BSURF_sf_t{};
}

void DehomogenizeVertex(const double* vertex, bool rational, tagGPosition* position, double* weight) {
    // Rational vertices are stored multiplied by their weight: (2, 4, 6, 2) is the point (1, 2, 3)
    // with weight 2. The weight must not be 0.
    const double w = rational ? vertex[3] : 1.0;
    *position = rational ? McMakePosition(vertex[0] / w, vertex[1] / w, vertex[2] / w)
                         : McMakePosition(vertex[0], vertex[1], vertex[2]);
    *weight = w;
}

tagGPosition BCurveStartPoint(int curve) { return endPoint(curve, false); }
tagGPosition BCurveEndPoint(int curve) { return endPoint(curve, true); }

int ReverseBCurve(int curve, int* reversed) {
    Record r;
    if (int err = pf::BCurveAsk(curve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    // Knots must run from 0 to 1 before they can be mirrored as 1 - k.
    normaliseKnots(s);
    const int dim = s.vertex_dim;
    for (int i = 0, j = s.n_vertices - 1; i < j; ++i, --j)
        for (int c = 0; c < dim; ++c) std::swap(vertexAt(s, i)[c], vertexAt(s, j)[c]);
    std::vector<double> k(s.knot, s.knot + s.n_knots);
    std::vector<int> m(s.knot_mult, s.knot_mult + s.n_knots);
    for (int i = 0; i < s.n_knots; ++i) {
        // Knots 0, 0.25, 1 become 0, 0.75, 1, and the multiplicities change places with them. k
        // and m are copies, since the loop overwrites the arrays it mirrors.
        s.knot[i] = 1.0 - k[(size_t)(s.n_knots - 1 - i)];
        s.knot_mult[i] = m[(size_t)(s.n_knots - 1 - i)];
    }
    s.knot[0] = 0.0;
    s.knot[s.n_knots - 1] = 1.0;
    return createFrom(s, reversed);
}

int ClampBCurveKnots(int* curve) {
    Record r;
    if (int err = pf::BCurveAsk(*curve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    // An end knot repeated degree + 1 times makes the curve start or end on its outer vertex,
    // which endPoint and SnapBCurveEnds rely on.
    const int clamp = s.degree + 1;
    if (s.is_periodic && (s.knot_mult[0] < clamp || s.knot_mult[s.n_knots - 1] < clamp)) {
        // Rebuilt clamped through the spline library.
        SgCurveData* data = pf::NewCurveRecord();
        if (!data) return 901;
        int err = pf::CurveRecordFromBCurve(*curve, data);
        int made = 0;
        if (err == GM_ERR_OK) {
            // The old curve goes before the new one is made, so a failure leaves 0 in *curve. The
            // cleanup in JMMakeEdgeBCurve tests for that and does not delete twice.
            pf::Delete(*curve);
            *curve = 0;
            if (pf::MakeKernelCurve(*data, SG_CURVE_clamped_bspline, &made) != GM_ERR_OK) err = kOwnFailure;
        }
        pf::FreeCurveRecord(data);
        if (err) return err;
        *curve = made;
        return GM_ERR_OK;
    }
    std::vector<double> ends;
    for (bool last : {false, true}) {
        const int at = last ? s.n_knots - 1 : 0;
        for (int m = s.knot_mult[at]; m < clamp; ++m) ends.push_back(s.knot[at]);
    }
    return ends.empty() ? GM_ERR_OK : pf::BCurveAddKnots(*curve, ends);
}

int NormalizeBCurve(int* curve) {
    // Clamping changes the curve itself, so it precedes the query of the record. On success the
    // curve is clamped and rational, is not periodic, has knots from 0 to 1 and has both end
    // weights 1.
    if (int err = ClampBCurveKnots(curve)) return err;
    Record r;
    if (int err = pf::BCurveAsk(*curve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    normaliseKnots(s);
    if (int err = makeRational(s)) return err;
    s.is_periodic = 0;
    if (int err = replaceFrom(s, curve)) return err;
    const double w0 = vertexAt(s, 0)[3], w1 = vertexAt(s, s.n_vertices - 1)[3];
    if (std::fabs(w0 - 1.0) > kWeightTolerance || std::fabs(w1 - 1.0) > kWeightTolerance) {
        double a = 1.0, b = 1.0;
        return SetBCurveEndWeights(curve, true, &a, true, &b);
    }
    return GM_ERR_OK;
}

int MobiusReparametrize(GM_BCURVE_sf_t* record, double a) {
    // Maps u to u / (a + u(1 - a)), which keeps 0 and 1 in place and changes the speed along the
    // curve but not its shape. With a = 2 the knot 0.5 moves to 1/3. The knots must be clamped and
    // run from 0 to 1. A failure further down leaves the record with its knots already changed.
    if (!record || !(a > 0) || !std::isfinite(a)) return kOwnFailure;
    GM_BCURVE_sf_t& s = *record;
    for (int i = 0; i < s.n_knots; ++i) {
        const double u = s.knot[i];
        s.knot[i] = u / (a + u * (1.0 - a));
    }
    // The weight factors: the vertices of the Bezier (a^i) refined at the
    // mapped interior knots.
    const int deg = s.degree;
    // The factors sit in the x coordinate, with y and z 0; for degree 3 and a = 2 they are 1, 2,
    // 4, 8.
    std::vector<double> v((size_t)(deg + 1) * 3, 0.0);
    for (int i = 0; i <= deg; ++i) v[(size_t)i * 3] = std::pow(a, i);
    int mult[2] = {deg + 1, deg + 1};
    double knot[2] = {0.0, 1.0};
    GM_BCURVE_sf_t aux{};
    aux.degree = deg;
    aux.n_vertices = deg + 1;
    aux.vertex_dim = 3;
    aux.vertex = v.data();
    aux.form = GM_BCURVE_form_unset_c;
    aux.n_knots = 2;
    aux.knot_mult = mult;
    aux.knot = knot;
    aux.knot_type = GM_KNOT_unset_c;
    aux.self_intersecting = GM_SELF_INT_unset_c;
    int auxCurve = 0;
    if (int err = pf::BCurveCreate(aux, &auxCurve)) return err;
    int err = GM_ERR_OK;
    // Inserting each interior knot as often as the record has it gives the helper curve the same
    // knots, and so one factor for each vertex.
    for (int i = 1; i + 1 < s.n_knots && err == GM_ERR_OK; ++i)
        for (int m = 0; m < s.knot_mult[i] && err == GM_ERR_OK; ++m) err = pf::BCurveAddKnot(auxCurve, s.knot[i]);
    Record refined;
    if (err == GM_ERR_OK) err = pf::BCurveAsk(auxCurve, &refined.sf);
    pf::Delete(auxCurve);
    if (err) return err;
    if (refined.sf.n_vertices != s.n_vertices) return kOwnFailure;
    if (int e = makeRational(s)) return e;
    for (int i = 0; i < s.n_vertices; ++i) {
        const double f = vertexAt(refined.sf, i)[0];
        // The weight is scaled along with the coordinates, so each vertex keeps its position.
        for (int c = 0; c < 4; ++c) vertexAt(s, i)[c] *= f;
    }
    return GM_ERR_OK;
}

int MobiusReparametrizeParameter(GM_BCURVE_sf_t* record, double p, double q) {
    if (!record || record->n_knots < 2) return kOwnFailure;
    // Picks a so that the parameter p moves to q. On knots from 0 to 1 with p = 0.5 and q = 0.25,
    // a = 0.75 * 0.5 / (0.5 * 0.25) = 3, and 0.5 / (3 - 0.5 * 2) = 0.25.
    const double e = record->knot[0], d = record->knot[record->n_knots - 1];
    const double den = (d - p) * (q - e);
    if (den == 0) return kOwnFailure;
    return MobiusReparametrize(record, (d - q) * (p - e) / den);
}

int SetBCurveEndWeights(int* curve, bool fixStart, double* startWeight, bool fixEnd, double* endWeight) {
    if (!curve || !startWeight || !endWeight) return kOwnFailure;
    Record r;
    if (int err = pf::BCurveAsk(*curve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    if (!knotsRunZeroToOne(s)) return kOwnFailure;
    if (int err = makeRational(s)) return err;
    const double a = vertexAt(s, 0)[3], b = vertexAt(s, s.n_vertices - 1)[3];
    const double c = fixStart ? *startWeight : a, e = fixEnd ? *endWeight : b;
    const int n = s.n_vertices * 4;
    if (fixStart && fixEnd) {
        // The factor f sets the first weight. The reparametrisation leaves that weight alone and
        // multiplies the last by h to the power of the degree, so h is the root that gives e.
        // Degree 3 with weights 2 and 16, both to become 1: f = 0.5, h = 0.5, and 16 * 0.5 * 0.125
        // = 1.
        const double f = c / a;
        const double h = std::exp(std::log(e / (b * f)) / s.degree);
        if (int err = MobiusReparametrize(&s, h)) return err;
        for (int i = 0; i < n; ++i) s.vertex[i] *= f;
    } else if (fixStart || fixEnd) {
        // With one end fixed a common factor is enough; shape and parametrisation stay, and the
        // free end's weight changes by the same factor.
        const double f = fixStart ? c / a : e / b;
        for (int i = 0; i < n; ++i) s.vertex[i] *= f;
    }
    *startWeight = vertexAt(s, 0)[3];
    *endWeight = vertexAt(s, s.n_vertices - 1)[3];
    // Checked before the curve is replaced, so a miss leaves *curve as it was.
    if ((fixStart && std::fabs(*startWeight - c) > kWeightTolerance) ||
        (fixEnd && std::fabs(*endWeight - e) > kWeightTolerance))
        return kOwnFailure;
    return replaceFrom(s, curve);
}

int SnapBCurveEnds(GM_BCURVE_sf_t* record, const tagGPosition& start, const tagGUnitVector& startTangent,
                   const tagGPosition& end, const tagGUnitVector& endTangent) {
    if (!record) return kOwnFailure;
    GM_BCURVE_sf_t& s = *record;
    const int clamp = s.degree + 1;
    if (s.n_knots < 2 || s.knot_mult[0] != clamp || s.knot_mult[s.n_knots - 1] != clamp ||
        s.vertex_dim != (s.is_rational ? 4 : 3) || s.n_vertices < 2)
        return kOwnFailure;
    const int n = s.n_vertices;
    tagGPosition p[4];
    double w[4];
    const int idx[4] = {0, 1, n - 2, n - 1};
    for (int k = 0; k < 4; ++k) DehomogenizeVertex(vertexAt(s, idx[k]), s.is_rational, &p[k], &w[k]);
    // The distance from each end vertex to its neighbour is kept, so snapping changes the
    // direction of the end tangent but not its length.
    const double d0 = VectorLength(VectorDifference(p[1], p[0])), d1 = VectorLength(VectorDifference(p[3], p[2]));
    const tagGPosition np[4] = {
        start, McMakePosition(start.x + startTangent.x * d0, start.y + startTangent.y * d0, start.z + startTangent.z * d0),
        McMakePosition(end.x - endTangent.x * d1, end.y - endTangent.y * d1, end.z - endTangent.z * d1), end};
    // With two vertices only the ends move.
    for (int k : (n >= 4 ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 3})) {
        double* v = vertexAt(s, idx[k]);
        const double f = s.is_rational ? w[k] : 1.0;
        v[0] = np[k].x * f;
        v[1] = np[k].y * f;
        v[2] = np[k].z * f;
    }
    return GM_ERR_OK;
}

int CurveDerivativeAtPosition(int curve, const tagGPosition& position, tagGVector* derivative, double tolerance) {
    double t = 0;
    int err = pf::CurveParameterOf(curve, position, &t);
    // A position off the curve is tried again as a distance search limited to tolerance; the
    // parameter of the point found is used.
    if (err == GM_ERR_not_on_curve) {
        GM_range_o_t o{};
        o.o_t_version = 1;
        o.have_tolerance = 1;
        o.tolerance = tolerance;
        o.have_max = 1;
        o.max_distance = tolerance;
        o.bound_1 = GM_RANGE_bound_none;
        int result = 0;
        GM_range_t range{};
        err = pf::GeomRangeVector(curve, pf::KernelVector(position), o, &result, &range);
        if (err) return err;
        if (result != GM_RESULT_range_found) return GM_ERR_not_on_curve;
        t = range.end[0].parameters[0];
    } else if (err) {
        return err;
    }
    // Order 1 returns two vectors, the position in p[0] and the first derivative in p[1], which is
    // not scaled to unit length.
    GM_vector_t p[2];
    if (int e = pf::CurveEvalDerivatives(curve, t, 1, p)) return e;
    *derivative = McMakeVector(p[1].coord[0], p[1].coord[1], p[1].coord[2]);
    return GM_ERR_OK;
}

int EdgeTangentAtPosition(int edge, const tagGPosition& position, tagGVector* tangent, double tolerance) {
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, false, &curve, nullptr, nullptr, nullptr, &sense)) return err;
    if (int err = CurveDerivativeAtPosition(curve, position, tangent, tolerance)) return err;
    if (!sense) *tangent = NegateVector(*tangent);
    return GM_ERR_OK;
}

int JMMakeEdgeBCurve(int edge, bool reversed, int* curve, unsigned char* exact, bool forceNormalise) {
    if (!curve || !exact) return kOwnFailure;
    *exact = 1;
    *curve = 0;
    GM_tag_t edgeCurve = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, true, &edgeCurve, nullptr, nullptr, &interval, &sense)) return err;
    GM_tag_t vertices[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, vertices)) return err;
    tagGPosition ends[2];
    double precisions[2] = {GM_SESSION_PRECISION, GM_SESSION_PRECISION};
    for (int k = 0; k < 2; ++k) {
        // An edge may lack vertices, as a closed ring does; its ends stay unset and the steps that
        // need them are skipped through bothVertices.
        if (!vertices[k]) continue;
        if (int err = pf::VertexPosition(vertices[k], &ends[k])) return err;
        if (int err = pf::VertexAskPrecision(vertices[k], &precisions[k])) return err;
    }
    const bool bothVertices = vertices[0] && vertices[1];
    GM_CURVE_make_bcurve_o_t o{1, 0};
    GM_logical_t isExact = 0;
    int b = 0;
    if (int err = pf::CurveMakeBCurve(edgeCurve, interval, o, 1.0000000000000002e-6, &b, &isExact)) return err;
    *exact = isExact ? 1 : 0;
    auto fail = [&](int err) {
        if (b) pf::Delete(b);
        return err;
    };
    // The edge's tangents at its vertices snap the ends of an approximate
    // copy; an exact copy has them already.
    tagGUnitVector tangents[2];
    if (!isExact && bothVertices)
        for (int k = 0; k < 2; ++k) {
            tagGVector t;
            if (int err = EdgeTangentAtPosition(edge, ends[k], &t, precisions[k])) return fail(err);
            tangents[k] = UnitVectorFromVector(t);
        }
    // An exact copy keeps its own knots and weights unless forceNormalise asks otherwise. An
    // approximate one is always normalised, since SnapBCurveEnds needs clamped knots.
    if (!isExact || forceNormalise)
        if (int err = NormalizeBCurve(&b)) return fail(err);
    // Orientation of the copy against the edge.
    bool along = sense != 0;
    // A start and end that match the edge's vertices in order settle the direction; if they do
    // not, sense stays the answer.
    if (bothVertices) {
        const tagGPosition s = BCurveStartPoint(b), e = BCurveEndPoint(b);
        if (IsSamePosition(s, ends[0]) && IsSamePosition(e, ends[1])) {
            if (IsDifferentPosition(s, e)) {
                along = true;
            } else {
                // On a closed edge both ends coincide and prove nothing. The derivatives of the
                // copy and of the edge's curve are compared there instead, and opposite directions
                // turn the answer of sense round.
                tagGVector db, dc;
                if (CurveDerivativeAtPosition(b, s, &db, 1e-8) == GM_ERR_OK &&
                    CurveDerivativeAtPosition(edgeCurve, s, &dc, 1e-8) == GM_ERR_OK && DotProduct(db, dc) < 0)
                    along = !along;
            }
        }
    }
    if (!along) {
        int r = 0;
        if (int err = ReverseBCurve(b, &r)) return fail(err);
        pf::Delete(b);
        b = r;
    }
    // Comes after the orientation, since ends[0] and tangents[0] belong to the start of the edge.
    if (!isExact && bothVertices) {
        Record rec;
        if (int err = pf::BCurveAsk(b, &rec.sf)) return fail(err);
        if (int err = SnapBCurveEnds(&rec.sf, ends[0], tangents[0], ends[1], tangents[1])) return fail(err);
        if (int err = replaceFrom(rec.sf, &b)) return fail(err);
    }
    // Done last, so everything above works in the edge's own direction.
    if (reversed) {
        int r = 0;
        if (int err = ReverseBCurve(b, &r)) return fail(err);
        pf::Delete(b);
        b = r;
    }
    *curve = b;
    return GM_ERR_OK;
}

int MakePointBCurve(const tagGPosition& position, int* curve) {
    double v[6] = {position.x, position.y, position.z, position.x, position.y, position.z};
    int mult[2] = {2, 2};
    double knot[2] = {0.0, 1.0};
    GM_BCURVE_sf_t sf{};
    sf.degree = 1;
    sf.n_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = v;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knot;
    return createFrom(sf, curve);
}

int IsEdgeCurveStraight(int edge) {
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    if (pf::EdgeAskOrientedCurve(edge, &curve, &sense) != GM_ERR_OK) return 0;
    int cls = 0;
    if (pf::AskClass(curve, &cls) != GM_ERR_OK) return 0;
    if (cls == GM_CLASS_line) return 1;
    if (cls != GM_CLASS_bcurve) return 0;
    Record r;
    if (pf::BCurveAsk(curve, &r.sf) != GM_ERR_OK || r.sf.n_vertices < 2) return 0;
    tagGPosition p0, p1;
    double w = 1;
    DehomogenizeVertex(vertexAt(r.sf, 0), r.sf.is_rational, &p0, &w);
    DehomogenizeVertex(vertexAt(r.sf, 1), r.sf.is_rational, &p1, &w);
    // The first two vertices give the direction, and the vertices are measured against that line.
    // If all of them lie on it, so does the curve, whatever its degree.
    const tagGUnitVector d = UnitVectorFromVector(VectorDifference(p1, p0));
    const tagGVector dv = McMakeVector(d.x, d.y, d.z);
    for (int i = 0; i < r.sf.n_vertices; ++i) {
        tagGPosition p;
        DehomogenizeVertex(vertexAt(r.sf, i), r.sf.is_rational, &p, &w);
        const tagGVector off = VectorDifference(p, p0);
        const tagGVector perp = VectorDifference(off, ScalarTimesVector(DotProduct(off, dv), dv));
        // perp is compared squared, so 1e-10 stands for a distance of 1e-5.
        if (DotProduct(perp, perp) > 1e-10) return 0;
    }
    return 1;
}

bool IsBCurveEntity(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK && cls == GM_CLASS_bcurve;
}

bool IsOtherCurveEdge(int edge) {
    GM_tag_t curve = 0;
    int cls = 0;
    // A failed query gives false, so the caller cannot tell it from an edge of one of the kinds
    // listed below.
    if (pf::EdgeAskGeometry(edge, false, &curve, &cls, nullptr, nullptr, nullptr) != GM_ERR_OK) return false;
    return cls != GM_CLASS_line && cls != GM_CLASS_circle && cls != GM_CLASS_ellipse && cls != GM_CLASS_bcurve;
}

}  // namespace loft
