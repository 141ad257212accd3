// The lip engine's geometry toolkit.
#include "plastic/LipGeometry.h"

#include <cmath>
#include <cstring>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/PlatformTimers.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"

using namespace tb::frame;

namespace plastic {
namespace {

// A record whose arrays are released when it goes out of scope.
struct CurveRecord {
    // The record starts zeroed because the destructor also runs when the query meant to fill it
    // has failed. Do not copy a CurveRecord: both copies would hold the same array pointers and
    // release them twice.
    GM_BCURVE_sf_t sf{};
    ~CurveRecord() { JMClearBCurveData(&sf); }
};

tagGVector Vec(const tagGUnitVector& u) { return tagGVector{u.x, u.y, u.z}; }
tagGPosition Moved(const tagGPosition& p, const tagGVector& v) { return tagGPosition{p.x + v.x, p.y + v.y, p.z + v.z}; }

// The edge's vertex (second when atEnd); 0 for an edge without vertices.
int EdgeVertex(int edge, bool atEnd, int* vertex) {
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    *vertex = v[atEnd ? 1 : 0];
    return GM_ERR_OK;
}

// A vertex, when the edge has one, gives the position directly. A ring edge has none, so its
// position is read from the end of the curve range that matches the requested edge end.
int EdgeEndPosition(tagGPosition* position, int edge, bool atEnd) {
    if (!position) return kLipNullArgument;
    int vertex = 0;
    if (int err = EdgeVertex(edge, atEnd, &vertex)) return err;
    if (vertex) return pf::VertexPosition(vertex, position);
    int curve = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &curve, &range, &sense)) return err;
    if (!curve) return kLipImpossible;
    // For example, with sense false and atEnd false the test gives false, so range.value[1] is
    // evaluated: on a reversed curve the edge starts where the range ends.
    const bool first = (sense != atEnd);  // the curve's start is the edge's start when the senses agree
    return pf::CurveEval(curve, range.value[first ? 0 : 1], position);
}

// The unit tangent of the edge at its vertex (first when atStart), pointing
// out of the edge there, and that vertex's position.
int TangentOutOfEdge(int edge, bool atStart, tagGPosition* at, tagGUnitVector* out) {
    // The position is found first because the tangent is asked for at that point. A tangent too
    // short to normalise is refused rather than divided by its length.
    if (int err = EdgeEndPosition(at, edge, !atStart)) return err;
    double p[3] = {at->x, at->y, at->z}, t[3] = {};
    if (int err = JMEdgeTangent(edge, p, t)) return err;
    tagGVector d{t[0], t[1], t[2]};
    if (VectorLength(d) <= kLipZeroLength) return kLipImpossible;
    // The tangent follows the edge's direction, which at the start points into the edge, so it is
    // turned there to point outward. At the end it already points outward.
    if (atStart) d = NegateVector(d);
    *out = UnitVectorFromVector(d);
    return GM_ERR_OK;
}

tagGUnitVector PlaneReference(const tagGUnitVector& n) { return JMPlaneReferenceDirection(n); }

bool Contains(const std::vector<int>& list, int x) {
    for (int y : list)
        if (y == x) return true;
    return false;
}

}  // namespace

// Gives a unit vector perpendicular to n, for use as a plane's reference direction. Y cross n is
// the first choice: n = (0, 0, 1) gives (1, 0, 0).
tagGUnitVector JMPlaneReferenceDirection(const tagGUnitVector& n) {
    tagGVector r = CrossProduct(tagGVector{0, 1, 0}, Vec(n));
    // A length under 0.5 means n lies within 30 degrees of the Y axis, where the first product
    // becomes short and ill-defined. X is then at least 60 degrees from n, so the second product
    // has a length of at least 0.86. For n = (0, 1, 0) the result is (0, 0, 1).
    if (VectorLength(r) < 0.5) r = CrossProduct(tagGVector{1, 0, 0}, Vec(n));
    return UnitVectorFromVector(r);
}

// ---- records ----

int JMBCurveVertexToPosition(const double* vertex, bool rational, int dimension, tagGPosition* position,
                             double* weight) {
    if (!vertex || !position || !weight) return kLipNullArgument;
    double c[3] = {0, 0, 0};
    // In a rational vertex the last value is the weight and the others are already multiplied by
    // it, so dimension counts the weight too. The vertex (2, 4, 6, 2) of dimension 4 yields
    // position (1, 2, 3) and weight 2. Coordinates the dimension does not cover stay 0.
    if (rational) {
        if (dimension < 1 || dimension > 4) return kLipImpossible;
        const double w = vertex[dimension - 1];
        for (int i = 0; i + 1 < dimension; ++i) c[i] = vertex[i] / w;
        *weight = w;
    } else {
        if (dimension < 1 || dimension > 3) return kLipImpossible;
        for (int i = 0; i < dimension; ++i) c[i] = vertex[i];
        *weight = 1.0;
    }
    *position = tagGPosition{c[0], c[1], c[2]};
    return GM_ERR_OK;
}

int JMPositionToBCurveVertex(const tagGPosition& position, double weight, bool rational, int dimension,
                             double* vertex) {
    // The inverse of JMBCurveVertexToPosition: position (1, 2, 3) with weight 2 is stored as (2,
    // 4, 6, 2). A non-rational vertex ignores the weight, and coordinates beyond the dimension are
    // dropped.
    if (!vertex) return kLipNullArgument;
    const double c[3] = {position.x, position.y, position.z};
    if (rational) {
        if (dimension < 1 || dimension > 4) return kLipImpossible;
        for (int i = 0; i + 1 < dimension; ++i) vertex[i] = c[i] * weight;
        vertex[dimension - 1] = weight;
    } else {
        if (dimension < 1 || dimension > 3) return kLipImpossible;
        for (int i = 0; i < dimension; ++i) vertex[i] = c[i];
    }
    return GM_ERR_OK;
}

void JMClearBCurveData(GM_BCURVE_sf_t* record) { loft::FreeBCurveRecord(record); }
void JMClearBSurfData(GM_BSURF_sf_t* record) { loft::FreeBSurfaceRecord(record); }

// ---- edges and faces ----

int JMEdgeStartPosition(tagGPosition* position, int edge) { return EdgeEndPosition(position, edge, false); }
int JMEdgeEndPosition(tagGPosition* position, int edge) { return EdgeEndPosition(position, edge, true); }

// The ends come in the curve's parameter order, which is the reverse of the edge's order when edge
// and curve senses differ.
int JMCurveEndPositions(int curve, const GM_interval_t& interval, tagGPosition ends[2]) {
    if (!ends) return kLipNullArgument;
    if (int err = pf::CurveEval(curve, interval.value[0], &ends[0])) return err;
    return pf::CurveEval(curve, interval.value[1], &ends[1]);
}

// Looks through the other edges at the chosen vertex for one that borders the given face, and
// returns the face across that edge. The first match in the kernel's order wins.
int JMGetAdjacentFaceAtEdgeEnd(int edge, bool atStart, int face, int* adjacent) {
    if (!adjacent) return kLipNullArgument;
    *adjacent = 0;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    // This refuses a closed edge with a single vertex and also a ring edge, whose two vertex tags
    // are both 0; neither has two distinct ends to choose between.
    if (v[0] == v[1]) return kLipImpossible;
    std::vector<int> edges;
    std::vector<bool> senses;
    if (int err = pf::VertexAskOrientedEdges(v[atStart ? 0 : 1], edges, senses)) return err;
    for (int other : edges) {
        if (other == edge) continue;
        std::vector<int> faces;
        // An edge whose faces cannot be asked, or that does not have exactly two, is passed over,
        // so one such edge does not end the search.
        if (pf::EdgeAskFaces(other, faces) || faces.size() != 2) continue;
        if (faces[0] == face || faces[1] == face) {
            *adjacent = faces[0] == face ? faces[1] : faces[0];
            return GM_ERR_OK;
        }
    }
    return kLipImpossible;
}

// Finds the first edge at the vertex that separates the two faces, whichever order the kernel
// lists them in. The atEnd result is 0 when the vertex is the edge's first one, which is also the
// answer for a closed edge with a single vertex.
int JMGetEdgeOfFacesAtVertex(int faceA, int faceB, int vertex, int* edge, int* atEnd) {
    if (!edge || !atEnd) return kLipNullArgument;
    *edge = 0;
    if (!faceA || !faceB || faceA == faceB) return kLipImpossible;
    std::vector<int> edges;
    std::vector<bool> senses;
    if (int err = pf::VertexAskOrientedEdges(vertex, edges, senses)) return err;
    for (int e : edges) {
        std::vector<int> faces;
        if (pf::EdgeAskFaces(e, faces) || faces.size() != 2) continue;
        if (!((faces[0] == faceA && faces[1] == faceB) || (faces[0] == faceB && faces[1] == faceA))) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        *edge = e;
        *atEnd = v[0] == vertex ? 0 : 1;
        return GM_ERR_OK;
    }
    return kLipImpossible;
}

HRESULT JMFindEdgeBetweenFaceSets(const std::vector<int>& edges, const std::vector<int>& facesA,
                                  const std::vector<int>& facesB, int* edge, int* faceA, int* faceB) {
    // The three results are written together on success only, so a failing call leaves the
    // caller's values as they were.
    if (!edge || !faceA || !faceB) return E_FAIL;
    for (int e : edges) {
        std::vector<int> faces;
        // Unlike the searches around a vertex, an edge without exactly two faces ends this search
        // with a failure instead of being skipped.
        if (pf::EdgeAskFaces(e, faces) || faces.size() != 2) return E_FAIL;
        // The edge's first face in each list, tested in the edge's face order.
        int a = 0, b = 0;
        // With edge faces 7 and 9, facesA = {9} and facesB = {7, 9}, face 7 is taken for b and
        // then 9 for a. An edge with no face in one of the lists is skipped, while one face
        // filling both roles is a failure.
        for (int f : faces) {
            if (!a && Contains(facesA, f)) a = f;
            if (!b && Contains(facesB, f)) b = f;
        }
        if (!a || !b) continue;
        if (a == b) return E_FAIL;
        *edge = e;
        *faceA = a;
        *faceB = b;
        return S_OK;
    }
    return E_FAIL;
}

// Judged by the curve's class alone: a B-curve that happens to be straight yields 0, and so does
// an edge whose geometry cannot be asked.
int JMIsEdgeStraight(int edge) {
    int curve = 0, cls = 0;
    if (pf::EdgeAskGeometry(edge, false, &curve, &cls)) return 0;
    return cls == GM_CLASS_line ? 1 : 0;
}

int JMIsAnalyticGeomClass(int cls) {
    // The two range tests rely on the numeric order of the class constants, with the analytic
    // curves in one run and the analytic surfaces in another.
    return (cls >= GM_CLASS_line && cls <= GM_CLASS_ellipse) || (cls >= GM_CLASS_plane && cls <= GM_CLASS_torus)
               ? 1
               : 0;
}

namespace {
// The dot product of the edge's outward tangent at the vertex with the
// surface's normal there; false when either cannot be found.
bool TangentDotNormal(int surface, int edge, bool atStart, double* dot) {
    tagGPosition at{};
    tagGUnitVector t{}, n{};
    if (TangentOutOfEdge(edge, atStart, &at, &t)) return false;
    // The normal is taken at the foot of the vertex's projection, so the vertex need not lie
    // exactly on the surface.
    if (JMSurfaceNormalAtPosition(surface, at, &n)) return false;
    *dot = DotProduct(Vec(t), Vec(n));
    return true;
}
}  // namespace

// The answer 0 covers both an edge that does not leave on the normal's side and a tangent or
// normal that could not be found, so it does not prove the opposite direction.
int JMDoesEdgeLeaveAlongNormal(int surface, int edge, bool atStart) {
    double dot = 0;
    return TangentDotNormal(surface, edge, atStart, &dot) && dot > 0 ? 1 : 0;
}

// Both vectors are unit length, so the dot product is the sine of the angle between the edge and
// the surface, and kLipZeroLength serves here as an angular tolerance. A failed evaluation yields
// 0.
int JMIsEdgeTangentToSurface(int surface, int edge, bool atStart) {
    double dot = 1;
    return TangentDotNormal(surface, edge, atStart, &dot) && std::fabs(dot) < kLipZeroLength ? 1 : 0;
}

// ---- curves ----

void JMExtendSegment(tagGPosition ends[2], double length) {
    // Both ends move outward by length, so the segment grows by twice that: ends at x = 0 and 10
    // with length 2 become -2 and 12. The step is computed before either end moves. Coincident
    // ends have no direction and are left alone.
    const tagGVector d = VectorDifference(ends[1], ends[0]);
    if (VectorLength(d) <= kLipZeroLength) return;
    const tagGVector step = ScalarTimesVector(length, Vec(UnitVectorFromVector(d)));
    ends[0] = Moved(ends[0], NegateVector(step));
    ends[1] = Moved(ends[1], step);
}

int JMReverseBCurve(int* bcurve) {
    if (!bcurve) return kLipNullArgument;
    int reversed = 0;
    // The new curve is made before the old one is deleted, so on failure the caller's tag still
    // refers to the original curve.
    if (int err = pf::CurveMakeReversed(*bcurve, &reversed)) return err;
    pf::Delete(*bcurve);
    *bcurve = reversed;
    return GM_ERR_OK;
}

int JMClampBCurveEnds(int* bcurve, const tagGPosition& a, const tagGPosition& b) {
    if (!bcurve) return kLipNullArgument;
    // The knots are clamped first because only then do the first and last control vertices
    // coincide with the curve's ends, which is what lets the loop below pin the curve to a and b.
    if (int err = loft::ClampBCurveKnots(bcurve)) return err;
    CurveRecord r;
    if (int err = pf::BCurveAsk(*bcurve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    const int dim = s.vertex_dim;
    const bool rational = s.is_rational != 0;
    for (int end = 0; end < 2; ++end) {
        // The vertices lie in one flat array with a stride of dim, so the last one starts at
        // (n_vertices - 1) * dim.
        double* vertex = s.vertex + (size_t)(end ? s.n_vertices - 1 : 0) * (size_t)dim;
        tagGPosition old{};
        double w = 1;
        // The old vertex is read only for its weight, which is put back with the new position, so
        // pinning an end leaves the weights alone.
        if (int err = JMBCurveVertexToPosition(vertex, rational, dim, &old, &w)) return err;
        if (int err = JMPositionToBCurveVertex(end ? b : a, w, rational, dim, vertex)) return err;
    }
    int made = 0;
    if (int err = pf::BCurveCreate(s, &made)) return err;
    pf::Delete(*bcurve);
    *bcurve = made;
    return GM_ERR_OK;
}

// ---- rational B-curve surgery ----

int JMReparametriseRationalBCurve(double a, GM_BCURVE_sf_t* record) { return loft::MobiusReparametrize(record, a); }

int JMSetBCurveEndWeights(int* bcurve, bool setStart, double* w0, bool setEnd, double* w1) {
    if (!bcurve || !w0 || !w1) return kLipNullArgument;
    // Both weights must be finite even when their set flag is off; the test for a positive value
    // applies only to an end that is being set.
    if (!std::isfinite(*w0) || !std::isfinite(*w1)) return kLipImpossible;
    if ((setStart && !(*w0 > kLipZeroLength)) || (setEnd && !(*w1 > kLipZeroLength))) return kLipImpossible;
    // Worked on a copy over [0, 1]; the knots are mapped back afterwards.
    CurveRecord r;
    if (int err = pf::BCurveAsk(*bcurve, &r.sf)) return err;
    GM_BCURVE_sf_t& s = r.sf;
    const double k0 = s.knot[0], k1 = s.knot[s.n_knots - 1];
    if (!(k1 - k0 > 0)) return kLipImpossible;
    // With knots running from 2 to 6, a knot at 3 becomes 0.25 here, and the reverse step below
    // gives 2 + 0.25 * 4 = 3, so the caller's parameter range is kept.
    for (int i = 0; i < s.n_knots; ++i) s.knot[i] = (s.knot[i] - k0) / (k1 - k0);
    s.knot[s.n_knots - 1] = 1.0;
    int work = 0;
    if (int err = pf::BCurveCreate(s, &work)) return err;
    int err = loft::SetBCurveEndWeights(&work, setStart, w0, setEnd, w1);
    CurveRecord back;
    if (err == GM_ERR_OK) err = pf::BCurveAsk(work, &back.sf);
    // The working curve is deleted before the error is tested, so it is released on success and
    // failure alike. The caller's curve is replaced only once the final one exists.
    pf::Delete(work);
    if (err) return err;
    GM_BCURVE_sf_t& t = back.sf;
    for (int i = 0; i < t.n_knots; ++i) t.knot[i] = k0 + t.knot[i] * (k1 - k0);
    t.knot[t.n_knots - 1] = k1;
    int made = 0;
    if (int e = pf::BCurveCreate(t, &made)) return e;
    pf::Delete(*bcurve);
    *bcurve = made;
    return GM_ERR_OK;
}

// ---- surfaces and planes ----

int JMSurfaceNormalAtPosition(int surface, const tagGPosition& position, tagGUnitVector* normal) {
    if (!normal) return kLipNullArgument;
    tagGPosition foot{};
    return JMProjectToSurf(position, surface, &foot, normal, nullptr, nullptr, nullptr);
}

// Finds du and dv so that du * su + dv * sv comes closest to v; the part of v along the surface
// normal has no effect. With su = (2, 0, 0), sv = (0, 4, 0) and v = (6, 8, 0), the unit vector
// gives a = 0.3 and b = 0.2, and scaling by the length 10 gives du = 3 and dv = 2.
int JMVectorToSurfaceParameters(int surface, const tagGVector& v, const double uv[2], double* du, double* dv) {
    if (!uv || !du || !dv) return kLipNullArgument;
    tagGVector su{}, sv{};
    if (int err = pf::SurfEvalFirstDerivatives(surface, uv[0], uv[1], nullptr, &su, &sv)) return err;
    const double length = VectorLength(v);
    if (!std::isfinite(length)) return kLipImpossible;
    const tagGVector n = length > kLipZeroLength ? Vec(UnitVectorFromVector(v)) : v;
    const double uu = DotProduct(su, su), uvp = DotProduct(su, sv), vv = DotProduct(sv, sv);
    const double nu = DotProduct(n, su), nv = DotProduct(n, sv);
    double a = 0, b = 0;
    // Where one derivative vanishes, as at the pole of a sphere, the two-by-two system is
    // singular, so only the other parameter is solved for and the vanished one gets 0.
    if (std::sqrt(uu) < kLipZeroLength) {
        b = vv > 0 ? nv / vv : 0;
    } else if (std::sqrt(vv) < kLipZeroLength) {
        a = nu / uu;
    } else {
        const double det = uu * vv - uvp * uvp;
        // When su and sv are nearly parallel the determinant is too small to divide by; both
        // results then stay 0 and the call still reports success.
        if (std::fabs(det) >= kLipSingular) {
            a = (nu * vv - nv * uvp) / det;
            b = (nv * uu - nu * uvp) / det;
        }
    }
    *du = a * length;
    *dv = b * length;
    return GM_ERR_OK;
}

// Gives the rate of change of the unit normal when the surface point moves in the parameter
// direction (a, b). The reference vector only chooses the side: the result is negated when su
// cross sv points against it.
int JMSurfaceNormalDerivative(int surface, const double uv[2], double a, double b, const tagGVector& reference,
                              tagGVector* out) {
    if (!uv || !out) return kLipNullArgument;
    tagGVector d[5] = {};
    if (int err = pf::SurfEvalSecondDerivatives(surface, uv[0], uv[1], nullptr, d)) return err;
    const tagGVector &su = d[0], &sv = d[1], &suu = d[2], &suv = d[3], &svv = d[4];
    const tagGVector n = CrossProduct(su, sv);
    // This is the product rule on su cross sv: su changes by a * suu + b * suv, and sv by a * suv
    // + b * svv.
    const tagGVector dn = VectorSum(CrossProduct(VectorSum(ScalarTimesVector(a, suu), ScalarTimesVector(b, suv)), sv),
                                    CrossProduct(su, VectorSum(ScalarTimesVector(a, suv), ScalarTimesVector(b, svv))));
    // Where su cross sv vanishes there is no normal to normalise, and JMUnitVectorDerivative below
    // would divide by zero.
    if (VectorLength(n) <= kLipZeroLength) return kLipImpossible;
    tagGVector r = JMUnitVectorDerivative(n, dn);
    if (DotProduct(n, reference) < 0) r = NegateVector(r);
    *out = r;
    return GM_ERR_OK;
}

// The derivative of v / |v| when v changes at rate w: the change along v is removed and the rest
// is scaled by 1 / |v|. For v = (2, 0, 0) and w = (3, 4, 0) this is (1.5, 2, 0) - (1.5, 0, 0) =
// (0, 2, 0). The caller must make sure v is not zero.
tagGVector JMUnitVectorDerivative(const tagGVector& v, const tagGVector& w) {
    const double l = VectorLength(v);
    return VectorDifference(ScalarTimesVector(1.0 / l, w), ScalarTimesVector(DotProduct(v, w) / (l * l * l), v));
}

int JMPlaneNormalToEdgeAtEnd(int edge, bool atStart, int* plane) {
    if (!plane) return kLipNullArgument;
    *plane = 0;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    // A ring edge: its start position, its tangent there along the edge.
    const bool ring = !v[0] && !v[1];
    tagGPosition at{};
    tagGUnitVector t{};
    if (int err = TangentOutOfEdge(edge, ring || atStart, &at, &t)) return err;
    const tagGUnitVector n = NegateUnitVector(t);  // into the edge at either end
    return pf::PlaneCreate(at, n, PlaneReference(n), plane);
}

int JMBisectorPlaneAtVertex(int edgeA, int edgeB, bool atStart, int* plane) {
    if (!plane) return kLipNullArgument;
    *plane = 0;
    int va[2] = {0, 0}, vb[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edgeA, va)) return err;
    if (int err = pf::EdgeAskVertices(edgeB, vb)) return err;
    // atStart refers to edge A; which end of B is meant follows from the shared vertex. A missing
    // vertex, or one that B does not have, is refused.
    const int vertex = va[atStart ? 0 : 1];
    if (!vertex || (vertex != vb[0] && vertex != vb[1])) return kLipImpossible;
    // Each edge's unit tangent along the edge at the vertex, tA negated at
    // A's second vertex and tB at B's first vertex.
    tagGPosition at{}, atB{};
    tagGUnitVector ta{}, tb{};
    if (int err = TangentOutOfEdge(edgeA, atStart, &at, &ta)) return err;
    const bool bStart = vb[0] == vertex;
    if (int err = TangentOutOfEdge(edgeB, bStart, &atB, &tb)) return err;
    // Out of A: along A at its second vertex, against it at its first; so
    // tA is always the negated outward tangent and tB the outward one.
    ta = NegateUnitVector(ta);
    (void)atB;
    // The sum of the two unit tangents halves the turn. If A arrives along +X and B leaves along
    // +Y, ta is (-1, 0, 0) and tb is (0, -1, 0), so the normal is about (-0.71, -0.71, 0) and the
    // plane cuts the corner evenly.
    const tagGVector sum = VectorSum(Vec(ta), Vec(tb));
    // The sum vanishes when both edges leave the vertex in the same direction, as at a cusp; A's
    // own tangent then serves as the normal.
    const tagGUnitVector n = VectorLength(sum) < kLipZeroLength ? ta : UnitVectorFromVector(sum);
    return pf::PlaneCreate(at, n, PlaneReference(n), plane);
}

// ---- path splitting ----

int JMImprintLipPathPoints(const LipPathArrays& in, LipPathArrays* out) {
    if (!out) return kLipNullArgument;
    *out = in;
    // Only a path of a single closed edge needs splitting. Anything else returns successfully with
    // the plain copy made above.
    if (in.edges.size() != 1 || in.companions.size() != 1 || in.values1.size() != 1 || in.values2.size() != 1)
        return GM_ERR_OK;
    const int edge = in.edges[0];
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    if (v[0] != v[1]) return GM_ERR_OK;
    // A ring edge first receives a vertex at its start position; without it, the split at the
    // middle would give the edge its first vertex rather than divide it in two.
    if (!v[0]) {
        tagGPosition start{};
        if (int err = JMEdgeStartPosition(&start, edge)) return err;
        int vertex = 0, piece = 0;
        if (int err = pf::EdgeImprintPoint(edge, start, &vertex, &piece)) return err;
    }
    int curve = 0;
    GM_interval_t range{};
    bool sense = true;
    // The geometry is asked after the start vertex is in place, so the middle parameter is taken
    // from the edge as it now stands.
    if (int err = pf::EdgeAskGeometry(edge, &curve, &range, &sense)) return err;
    tagGPosition middle{};
    if (int err = pf::CurveEval(curve, 0.5 * (range.value[0] + range.value[1]), &middle)) return err;
    int vertex = 0, piece = 0;
    if (int err = pf::EdgeImprintPoint(edge, middle, &vertex, &piece)) return err;
    if (!piece) return kLipImpossible;
    // The original tag keeps one half and piece names the other, and both inherit the companion
    // and values. Values 2 and 5 on one edge become {2, 2} and {5, 5}, which keeps the four arrays
    // the same length. The edge is split in its own body, not in a copy.
    out->edges = {edge, piece};
    out->companions.assign(2, in.companions[0]);
    out->values1.assign(2, in.values1[0]);
    out->values2.assign(2, in.values2[0]);
    return GM_ERR_OK;
}

}  // namespace plastic

namespace plastic {

namespace {

int ReverseConic(bool circle, int curve, int* reversed) {
    if (!reversed) return kLipNullArgument;
    *reversed = 0;
    if (circle) {
        GM_CIRCLE_sf_t sf{};
        if (int err = pf::CircleAsk(curve, &sf)) return err;
        // Negating the axis while leaving the rest of the frame alone keeps the zero-parameter
        // point and reverses the direction of travel, so the point formerly at parameter t is now
        // at -t. The result is a new curve and the input is not altered.
        for (double& c : sf.basis_set.axis.coord) c = -c;
        return pf::CircleCreate(sf, reversed);
    }
    GM_ELLIPSE_sf_t sf{};
    if (int err = pf::EllipseAsk(curve, &sf)) return err;
    for (double& c : sf.basis_set.axis.coord) c = -c;
    return pf::EllipseCreate(sf, reversed);
}

}  // namespace

int JMReverseCircle(int circle, int* reversed) { return ReverseConic(true, circle, reversed); }
int JMReverseEllipse(int ellipse, int* reversed) { return ReverseConic(false, ellipse, reversed); }

int JMMakeBCurve(int curve, const GM_interval_t& interval, double tolerance, int* bcurve, bool* exact) {
    if (!bcurve) return kLipNullArgument;
    *bcurve = 0;
    pf::TimerSection timer("JMMakeBCurve", "JMMakeBCurve");
    int cls = 0;
    if (int err = pf::AskClass(curve, &cls)) return err;
    tagGPosition ends[2] = {};
    // The end points are taken from the original curve before conversion, so that the B-curve can
    // be pinned to them afterwards instead of ending wherever the approximation does.
    if (int err = JMCurveEndPositions(curve, interval, ends)) return err;
    const bool conic = cls == GM_CLASS_circle || cls == GM_CLASS_ellipse;
    GM_CURVE_make_bcurve_o_t options{1, 1};
    GM_logical_t isExact = 0;
    // The caller's tolerance applies only to circles and ellipses; other classes are converted to
    // kLipPointMatch.
    if (int err = pf::CurveMakeBCurve(curve, interval, options, conic ? tolerance : kLipPointMatch, bcurve, &isExact))
        return err;
    if (exact) *exact = isExact != 0;
    // If pinning fails, the converted curve is deleted and the tag cleared, so the caller never
    // receives a half-finished curve. The exact flag may already have been written by then.
    if (int err = JMClampBCurveEnds(bcurve, ends[0], ends[1])) {
        pf::Delete(*bcurve);
        *bcurve = 0;
        return err;
    }
    return GM_ERR_OK;
}

int JMCurveParameterAtDistance(int curve, const GM_interval_t& interval, int sense, double distance, double* t) {
    if (!t) return kLipNullArgument;
    // Any kernel error is reported as kLipImpossible, so callers cannot tell the causes apart.
    return pf::CurveParameterAtDistance(curve, interval, distance, sense != 0, t) ? kLipImpossible : GM_ERR_OK;
}

int JMGetOrientedEdgeCurve(int edge, bool against, int* curve, GM_interval_t* interval) {
    if (!curve || !interval) return kLipNullArgument;
    *curve = 0;
    int own = 0, cls = 0;
    GM_interval_t range{};
    bool sense = true;
    if (int err = pf::EdgeAskGeometry(edge, &own, &range, &sense)) return err;
    if (!own || pf::AskClass(own, &cls)) return kLipImpossible;
    // True when the edge's own curve already runs the requested way. That includes a curve opposed
    // to its edge (sense false) when the direction against the edge is asked for.
    const bool same = sense != against;
    tagGPosition first{}, second{};
    if (int err = JMEdgeStartPosition(&first, edge)) return err;
    if (int err = JMEdgeEndPosition(&second, edge)) return err;
    int made = 0;
    // These three classes are copied or reversed in kind and so stay exact; other classes become
    // B-curves. Either way the result is a new curve that the caller owns.
    if (cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        int err = GM_ERR_OK;
        if (same) err = pf::Copy(own, &made);
        else if (cls == GM_CLASS_line) err = pf::CurveMakeReversed(own, &made);
        else err = ReverseConic(cls == GM_CLASS_circle, own, &made);
        if (err) return err;
    } else {
        GM_CURVE_make_bcurve_o_t options{1, 0};
        GM_logical_t exact = 0;
        if (int err = pf::CurveMakeBCurve(own, range, options, kLipCurveTolerance, &made, &exact)) return err;
        tagGPosition atStart{}, q{};
        pf::CurveEval(own, range.value[0], &atStart);
        GM_interval_t qr{};
        int err = pf::CurveAskInterval(made, &qr);
        if (!err) err = pf::CurveEval(made, qr.value[0], &q);
        // The converted curve should start where the original range starts; if it does not, it is
        // turned, because the pinning below assumes the original curve's direction.
        if (!err && VectorLength(VectorDifference(q, atStart)) > kLipPointMatch) err = JMReverseBCurve(&made);
        // Pinned to the edge's ends in the curve's direction, then turned
        // the requested way.
        if (!err) err = JMClampBCurveEnds(&made, sense ? first : second, sense ? second : first);
        if (!err && !same) err = JMReverseBCurve(&made);
        // The new curve has not been handed out yet, so a failure in the steps above must delete
        // it here.
        if (err) {
            if (made) pf::Delete(made);
            return err;
        }
    }
    double t0 = 0, t1 = 0;
    const tagGPosition& from = against ? second : first;
    const tagGPosition& to = against ? first : second;
    // The position is passed as an array of three doubles starting at x, which relies on x, y and
    // z lying next to each other in tagGPosition.
    int err = JMParametrizeVector(made, &from.x, &t0);
    if (!err) err = JMParametrizeVector(made, &to.x, &t1);
    GM_interval_t whole{};
    if (!err) err = pf::CurveAskInterval(made, &whole);
    if (err) {
        pf::Delete(made);
        return err;
    }
    // On a closed curve the section can cross the seam. On a circle with a range of 360 degrees, a
    // start at 270 and an end at 90 become 270 to 450. A full ring, whose two ends coincide, gets
    // one whole turn instead of an empty interval.
    if (!(t1 > t0)) t1 += whole.value[1] - whole.value[0];
    *curve = made;
    interval->value[0] = t0;
    interval->value[1] = t1;
    return GM_ERR_OK;
}

int JMGetFinCurve(int fin, int* curve, GM_interval_t* interval) {
    int edge = 0;
    bool positive = true;
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    // A fin that is not positive runs against its edge, so the direction is flipped and the curve
    // follows the fin. As with JMGetOrientedEdgeCurve, the caller must delete the curve.
    return JMGetOrientedEdgeCurve(edge, !positive, curve, interval);
}

}  // namespace plastic
