// Edge, curve and value operations of the loft code.
#include "loft/LoftEdgeOps.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <limits>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/SweepPathPoints.h"

using namespace tb::frame;

namespace loft {
namespace {

// Measures, orders and edits curves, edges and fins for the loft code through thin kernel calls.
// The functions are independent and share no state beyond two small helpers, one converting kernel
// vectors and one reading a fin's vertices in its own direction. Queries that need scratch
// geometry build it, use it and delete it before returning. Two entry points, for moving the
// vertex of a closed edge and for making a sheet body solid, change the model and check their
// input entity first. Failure comes back as an HRESULT, a kernel error code, zero or false,
// depending on the function.
tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

// The start and end vertices of a fin in its own direction.
int finVertices(int fin, int* start, int* end) {
    // An edge lists its vertices in its own direction, so a fin that is not positive swaps them:
    // edge vertices 5 and 8 give start 8 and end 5. A nonzero return means a kernel query failed
    // and neither output was written.
    int edge = 0;
    bool positive = true;
    if (pf::FinAskEdge(fin, &edge) != GM_ERR_OK || pf::FinIsPositive(fin, &positive) != GM_ERR_OK) return 1;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) != GM_ERR_OK) return 1;
    *start = positive ? v[0] : v[1];
    *end = positive ? v[1] : v[0];
    return 0;
}

}  // namespace

// Gets the length by imprinting the stretch of curve between the two points on a scratch body and
// asking the kernel for the amount of the resulting edge. The caller's curve is only copied.
HRESULT JMCurveLengthBetweenPoints(const tagGPosition* a, const tagGPosition* b, int curve, double* length) {
    if (!curve || !a || !b || !length) return E_FAIL;
    int copy = 0, point = 0, body = 0;
    if (pf::Copy(curve, &copy) != GM_ERR_OK) return E_FAIL;
    HRESULT hr = E_FAIL;
    double ta = 0, tb = 0;
    if (pf::CurveParameterOf(copy, *a, &ta) == GM_ERR_OK && pf::CurveParameterOf(copy, *b, &tb) == GM_ERR_OK &&
        pf::PointCreate(tagGPosition{0, 0, 0}, &point) == 0 && pf::PointMakeMinimumBody(point, &body) == GM_ERR_OK) {
        // The interval must ascend, so the order of the two points does not matter: parameters 0.8
        // and 0.2 become the interval 0.2 to 0.8.
        if (ta > tb) std::swap(ta, tb);
        std::vector<int> made;
        if (pf::BodyImprintCurve(body, copy, GM_interval_t{{ta, tb}}, made) == GM_ERR_OK) {
            copy = 0;  // consumed by the imprint
            int edge = 0;
            if (pf::BodyAskFirstEdge(body, &edge) == GM_ERR_OK && pf::TopolEvalAmount(edge, 0.0, length) == GM_ERR_OK)
                hr = S_OK;
        }
    }
    // Both deletions run on success and failure alike. The copy is still nonzero here only if the
    // imprint did not take it, which keeps it from being deleted twice.
    if (body) pf::Delete(body);
    if (copy) pf::Delete(copy);
    return hr;
}

// Hands on the curve derivative as three doubles without normalising it here. On an error the
// output array is left untouched.
int CurveTangentAtPosition(int curve, const tagGPosition* point, double* tangent, double tolerance) {
    tagGVector d;
    if (int err = CurveDerivativeAtPosition(curve, *point, &d, tolerance)) return err;
    tangent[0] = d.x;
    tangent[1] = d.y;
    tangent[2] = d.z;
    return GM_ERR_OK;
}

// Cuts the curve's whole interval with a temporary plane and keeps the hit closest to the plane
// point, so the choice depends on where that point lies in the plane, not just on the plane
// itself. The output position is written only on success.
int JMNearestCurvePlaneIntersection(int curve, const double* normal, const double* planePoint, tagGPosition* out,
                                    double* parameter) {
    if (parameter) *parameter = 0;
    const tagGUnitVector n = McMakeUnitVector(normal[0], normal[1], normal[2]);
    // The plane needs a reference direction square to its normal, and a cross product with a
    // nearly parallel axis would degenerate. A normal of (1, 0, 0) therefore takes the y axis and
    // gives (0, 0, 1), while (0, 0, 1) takes the x axis and gives (0, 1, 0).
    tagGVector any = std::fabs(n.x) < 0.9 ? McMakeVector(1, 0, 0) : McMakeVector(0, 1, 0);
    const tagGUnitVector ref = UnitVectorFromVector(CrossProduct(McMakeVector(n.x, n.y, n.z), any));
    int plane = 0;
    const tagGPosition origin = McMakePosition(planePoint[0], planePoint[1], planePoint[2]);
    if (int err = pf::PlaneCreate(origin, n, ref, &plane)) return err;
    GM_interval_t interval{};
    int err = pf::CurveAskInterval(curve, &interval);
    std::vector<GM_intersection_t> hits;
    GM_intersect_o_t o{1, 0};
    if (!err) err = pf::SurfIntersectCurve(plane, curve, interval, o, hits);
    const int count = static_cast<int>(hits.size());
    // A curve that misses the plane is an error, so the selection below can rely on at least one
    // hit.
    if (!err && count == 0) err = kOwnFailure;
    if (!err) {
        const tagGPosition p0 = McMakePosition(planePoint[0], planePoint[1], planePoint[2]);
        int best = 0;
        double bestD = std::numeric_limits<double>::max();
        for (int i = 0; i < count; ++i) {
            const double d = VectorLength(VectorDifference(positionOf(hits[(size_t)i].vector), p0));
            // The strict comparison keeps the first of several equally distant hits.
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        *out = positionOf(hits[(size_t)best].vector);
        if (parameter) *parameter = hits[(size_t)best].parameter[0];
    }
    // Reached with or without an error, so the temporary plane does not stay behind in the kernel.
    pf::Delete(plane);
    return err;
}

int QXGetPositionAtADistanceOnTheEdge(int vertex, int edge, double distance, tagGPosition* out) {
    // The vertex's own precision decides whether it lies at an end of the edge, so a tolerant
    // vertex is matched more loosely than an exact one.
    double tolerance = 1e-8;
    if (int err = pf::VertexAskPrecision(vertex, &tolerance))
        return TB_KERNEL_REPORT(err, "the vertex precision could not be asked", "QXGetPositionAtADistanceOnTheEdge");
    int curve = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, true, &curve, nullptr, nullptr, &interval, &sense))
        return TB_KERNEL_REPORT(err, "the edge geometry could not be asked", "QXGetPositionAtADistanceOnTheEdge");
    tagGPosition p;
    if (int err = pf::VertexPosition(vertex, &p)) return err;
    GM_vector_t s, e;
    pf::CurveEvalDerivatives(curve, interval.value[0], 0, &s);
    pf::CurveEvalDerivatives(curve, interval.value[1], 0, &e);
    // Both tests can hold on a closed edge. The start then wins and the distance runs forward from
    // it; if only the end matches, the distance runs backward from the interval's end.
    const bool atStart = VectorLength(VectorDifference(p, positionOf(s))) <= tolerance;
    const bool atEnd = VectorLength(VectorDifference(p, positionOf(e))) <= tolerance;
    if (!atStart && !atEnd)
        return TB_KERNEL_REPORT(kOwnFailure, "the vertex is not at an end of the edge",
                                "QXGetPositionAtADistanceOnTheEdge");
    // Measured from the vertex: forward from the interval's start when the
    // vertex lies there.
    const bool forward = atStart;
    double t = 0;
    if (pf::CurveParameterAtDistance(curve, interval, distance, forward, &t) != GM_ERR_OK)
        return TB_KERNEL_REPORT(kOwnFailure, "the distance does not fit on the edge",
                                "QXGetPositionAtADistanceOnTheEdge");
    GM_vector_t at;
    if (int err = pf::CurveEvalDerivatives(curve, t, 0, &at)) return err;
    *out = positionOf(at);
    return GM_ERR_OK;
}

// Works at the end of the wire that lies nearest the profile plane. Returns false, with the output
// untouched, when any query fails or the vertex found is not a free end.
bool JMGetOpenWireEndTangent(int wire, const SweepProfilePlane& plane, tagGVector* out) {
    std::vector<int> list;
    if (pf::BodyAskEdges(wire, list) != GM_ERR_OK) return false;
    int vertex = 0;
    if (JMGetPathVertexNearestProfile((int)list.size(), list.data(), plane, &vertex) != GM_ERR_OK || !vertex)
        return false;
    std::vector<int> at;
    std::vector<GM_logical_t> senses;
    if (pf::VertexAskOrientedEdges(vertex, at, senses) != GM_ERR_OK) return false;
    bool ok = false;
    // Exactly one oriented edge at the vertex marks a free end; where two edges meet there is no
    // single end tangent to give.
    if (at.size() == 1) {
        tagGUnitVector t;
        if (pf::EdgeTangentAtVertex(at[0], vertex, &t) == GM_ERR_OK) {
            *out = McMakeVector(t.x, t.y, t.z);
            if (!senses.empty() && senses[0]) *out = NegateVector(*out);
            ok = true;
        }
    }
    return ok;
}

// The list may hold the loop's fins in running order or in the opposite order. The first two fins
// tell which, and the step is then one place on or one place back, wrapping round. A null fin, or
// a loop of one fin, gives the first entry; zero means no answer.
int JMFollowingFinInLoop(int fin, TAG_LIST* loop) {
    if (!loop || loop->Count() == 0) return 0;
    if (loop->Count() == 1 || !fin) return (*loop)[0];
    int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
    if (finVertices((*loop)[0], &s0, &e0) || finVertices((*loop)[1], &s1, &e1)) return 0;
    const int at = loop->Find(fin);
    if (at < 0) return 0;
    const int n = loop->Count();
    // With four fins and the given one at index 0, running order gives index 1 and opposite order
    // gives (0 + 4 - 1) % 4 = 3. In a loop of two both tests can hold, but both steps then lead to
    // the same fin.
    if (e0 == s1) return (*loop)[(at + 1) % n];
    if (s0 == e1) return (*loop)[(at + n - 1) % n];
    return 0;
}

// Chains the fins head to tail from the first one, which stays first. For fins running 1 to 2, 3
// to 1 and 2 to 3 the result is the first, third, second. The output list is appended to, not
// cleared, and holds a partial chain on failure. Whether the chain closes is not tested.
HRESULT JMOrderFinsByVertices(TAG_LIST* fins, TAG_LIST* ordered) {
    if (!fins || !ordered || fins->Count() == 0) return E_FAIL;
    std::vector<int> rest;
    for (int i = 1; i < fins->Count(); ++i) rest.push_back((*fins)[i]);
    ordered->AddNoCheck((*fins)[0]);
    int s = 0, e = 0;
    if (finVertices((*fins)[0], &s, &e)) return E_FAIL;
    while (!rest.empty()) {
        bool found = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            int s2 = 0, e2 = 0;
            if (finVertices(rest[i], &s2, &e2)) return E_FAIL;
            // Where several remaining fins start at the current end, the earliest in the input
            // order is taken and the choice is not revisited.
            if (s2 == e) {
                ordered->AddNoCheck(rest[i]);
                e = e2;
                rest.erase(rest.begin() + (std::ptrdiff_t)i);
                found = true;
                break;
            }
        }
        // A gap in the chain is a failure, so an open chain must be given with its true first fin
        // at the front.
        if (!found) return E_FAIL;
    }
    return S_OK;
}

}  // namespace loft

using namespace loft;

extern "C" HRESULT JMShuffleEdgeOrigin(int edge, double distance, int keepOldVertex, int* newVertex, int* newEdge,
                                       int* flag) {
    if (!pf::EntryCheck("JMShuffleEdgeOrigin").Entities({edge})) return pf::kForeignInput;
    if (flag) *flag = 1;
    int curve = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    int v[2] = {0, 0};
    if (pf::EdgeAskGeometry(edge, true, &curve, nullptr, nullptr, &interval, &sense) != GM_ERR_OK ||
        pf::EdgeAskVertices(edge, v) != GM_ERR_OK)
        return E_FAIL;
    // Only an edge that starts and ends at the same existing vertex qualifies; an open edge or one
    // without a vertex is refused before anything changes.
    if (!v[0] || v[0] != v[1]) return E_INVALIDARG;
    double t = 0;
    if (pf::CurveParameterAtDistance(curve, interval, distance, sense != 0, &t) != GM_ERR_OK) return E_FAIL;
    // The target falls on the present vertex, so the edge is left alone. This counts as success,
    // but the new vertex and new edge outputs are not written.
    if (std::fabs(t - interval.value[0]) <= 1e-8 || std::fabs(t - interval.value[1]) <= 1e-8) return S_OK;
    // The position is worked out before the old vertex is removed, while the interval still starts
    // and ends at that vertex.
    tagGPosition at{};
    if (pf::CurveEval(curve, t, &at) != GM_ERR_OK) return E_FAIL;
    if (!keepOldVertex) {
        if (pf::TopolDeleteRedundant(v[0]) != GM_ERR_OK) return E_FAIL;
        int w[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, w) != GM_ERR_OK) return E_FAIL;
        if (w[0] && flag) *flag = 1;
    }
    int point = 0, vertex = 0, piece = 0;
    if (pf::PointCreate(at, &point) != GM_ERR_OK) return E_FAIL;
    if (pf::EdgeImprintPoint(edge, point, &vertex, &piece) != GM_ERR_OK) return E_FAIL;
    if (newVertex) *newVertex = vertex;
    if (newEdge) *newEdge = piece;
    return S_OK;
}

extern "C" int JMMakeToroidSheetBodySolid(int body) {
    if (!pf::EntryCheck("JMMakeToroidSheetBodySolid").Entities({body})) return GM_ERR_bad_argument;
    std::vector<int> regions;
    if (int err = pf::BodyAskRegions(body, regions)) return err;
    // Region 0 is left as it is and region 1 becomes solid. Any other number of regions returns
    // kNotTwoRegions without a change, which the loft body builder accepts and carries on with the
    // body as it stands.
    return regions.size() == 2 ? pf::RegionMakeSolid(regions[1]) : kNotTwoRegions;
}
