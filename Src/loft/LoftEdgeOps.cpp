// Edge, curve and value operations of the loft code.
#include "frame/PlatformGeometry.h"
#include "loft/LoftEdgeOps.h"

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <stgutil/sg_curve.h>

#include <cmath>
#include <limits>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/SweepPathPoints.h"

using namespace tb::frame;

namespace loft {
namespace {

GM_vector_t gmOf(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

// The start and end vertices of a fin in its own direction.
int finVertices(int fin, int* start, int* end) {
    GM_tag_t edge = 0;
    GM_logical_t positive = 1;
    if (GM_FIN_ask_edge(fin, &edge) != GM_ERR_OK || GM_FIN_is_positive(fin, &positive) != GM_ERR_OK) return 1;
    GM_tag_t v[2] = {0, 0};
    if (GM_EDGE_ask_vertices(edge, v) != GM_ERR_OK) return 1;
    *start = positive ? v[0] : v[1];
    *end = positive ? v[1] : v[0];
    return 0;
}

}  // namespace

HRESULT JMCurveLengthBetweenPoints(const tagGPosition* a, const tagGPosition* b, int curve, double* length) {
    if (!curve || !a || !b || !length) return E_FAIL;
    int copy = 0, point = 0, body = 0;
    if (GM_ENTITY_copy(curve, &copy) != GM_ERR_OK) return E_FAIL;
    HRESULT hr = E_FAIL;
    double ta = 0, tb = 0;
    GM_POINT_sf_t origin{};
    if (GM_CURVE_parameterise_vector(copy, gmOf(*a), &ta) == GM_ERR_OK &&
        GM_CURVE_parameterise_vector(copy, gmOf(*b), &tb) == GM_ERR_OK && GM_POINT_create(&origin, &point) == 0 &&
        GM_POINT_make_minimum_body(point, &body) == GM_ERR_OK) {
        if (ta > tb) std::swap(ta, tb);
        int n = 0;
        GM_tag_t* made = nullptr;
        if (GM_BODY_imprint_curve(body, copy, GM_interval_t{{ta, tb}}, &n, &made) == GM_ERR_OK) {
            copy = 0;  // consumed by the imprint
            GM_tag_t edge = 0;
            GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 0, 0};
            if (GM_BODY_ask_first_edge(body, &edge) == GM_ERR_OK &&
                GM_TOPOL_eval_mass_props(1, &edge, 0.0, &o, length, nullptr, nullptr, nullptr, nullptr) == GM_ERR_OK)
                hr = S_OK;
        }
        if (made) GM_MEMORY_free(made);
    }
    if (body) GM_ENTITY_delete(1, &body);
    if (copy) GM_ENTITY_delete(1, &copy);
    return hr;
}

int CurveTangentAtPosition(int curve, const tagGPosition* point, double* tangent, double tolerance) {
    tagGVector d;
    if (int err = CurveDerivativeAtPosition(curve, *point, &d, tolerance)) return err;
    tangent[0] = d.x;
    tangent[1] = d.y;
    tangent[2] = d.z;
    return GM_ERR_OK;
}

int JMNearestCurvePlaneIntersection(int curve, const double* normal, const double* planePoint, tagGPosition* out,
                                    double* parameter) {
    if (parameter) *parameter = 0;
    const tagGUnitVector n = McMakeUnitVector(normal[0], normal[1], normal[2]);
    tagGVector any = std::fabs(n.x) < 0.9 ? McMakeVector(1, 0, 0) : McMakeVector(0, 1, 0);
    const tagGUnitVector ref = UnitVectorFromVector(CrossProduct(McMakeVector(n.x, n.y, n.z), any));
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{planePoint[0], planePoint[1], planePoint[2]}};
    sf.basis_set.axis = GM_vector_t{{n.x, n.y, n.z}};
    sf.basis_set.ref_direction = GM_vector_t{{ref.x, ref.y, ref.z}};
    int plane = 0;
    if (int err = GM_PLANE_create(&sf, &plane)) return err;
    GM_interval_t interval{};
    int err = GM_CURVE_ask_interval(curve, &interval);
    int count = 0;
    GM_intersection_t* hits = nullptr;
    GM_intersect_o_t o{1, 0};
    if (!err) err = GM_SURF_intersect_curve(plane, curve, interval, &o, &count, &hits);
    if (!err && count == 0) err = kOwnFailure;
    if (!err) {
        const tagGPosition p0 = McMakePosition(planePoint[0], planePoint[1], planePoint[2]);
        int best = 0;
        double bestD = std::numeric_limits<double>::max();
        for (int i = 0; i < count; ++i) {
            const double d = VectorLength(VectorDifference(positionOf(hits[i].vector), p0));
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        *out = positionOf(hits[best].vector);
        if (parameter) *parameter = hits[best].parameter[0];
    }
    if (hits) GM_MEMORY_free(hits);
    GM_ENTITY_delete(1, &plane);
    return err;
}

int QXGetPositionAtADistanceOnTheEdge(int vertex, int edge, double distance, tagGPosition* out) {
    double tolerance = 1e-8;
    if (int err = GM_VERTEX_ask_precision(vertex, &tolerance))
        return TB_KERNEL_REPORT(err, "the vertex precision could not be asked", "QXGetPositionAtADistanceOnTheEdge");
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &interval, &sense))
        return TB_KERNEL_REPORT(err, "the edge geometry could not be asked", "QXGetPositionAtADistanceOnTheEdge");
    tagGPosition p;
    if (int err = pf::VertexPosition(vertex, &p)) return err;
    GM_vector_t s, e;
    GM_CURVE_eval(curve, interval.value[0], 0, &s);
    GM_CURVE_eval(curve, interval.value[1], 0, &e);
    const bool atStart = VectorLength(VectorDifference(p, positionOf(s))) <= tolerance;
    const bool atEnd = VectorLength(VectorDifference(p, positionOf(e))) <= tolerance;
    if (!atStart && !atEnd)
        return TB_KERNEL_REPORT(kOwnFailure, "the vertex is not at an end of the edge",
                                "QXGetPositionAtADistanceOnTheEdge");
    // Measured from the vertex: forward from the interval's start when the
    // vertex lies there.
    const int forward = atStart ? 1 : 0;
    double t = 0;
    if (SgCurveParameterAtDistance(curve, &interval, distance, forward, &t) != GM_ERR_OK)
        return TB_KERNEL_REPORT(kOwnFailure, "the distance does not fit on the edge",
                                "QXGetPositionAtADistanceOnTheEdge");
    GM_vector_t at;
    if (int err = GM_CURVE_eval(curve, t, 0, &at)) return err;
    *out = positionOf(at);
    return GM_ERR_OK;
}

bool JMGetOpenWireEndTangent(int wire, const SweepProfilePlane& plane, tagGVector* out) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_BODY_ask_edges(wire, &n, &edges) != GM_ERR_OK) return false;
    std::vector<int> list(edges, edges + (edges ? n : 0));
    if (edges) GM_MEMORY_free(edges);
    int vertex = 0;
    if (JMGetPathVertexNearestProfile((int)list.size(), list.data(), plane, &vertex) != GM_ERR_OK || !vertex)
        return false;
    int m = 0;
    GM_tag_t* at = nullptr;
    GM_logical_t* senses = nullptr;
    if (GM_VERTEX_ask_oriented_edges(vertex, &m, &at, &senses) != GM_ERR_OK) return false;
    bool ok = false;
    if (m == 1) {
        tagGUnitVector t;
        if (FuEdgeTangentAtVertex(at[0], vertex, &t) == GM_ERR_OK) {
            *out = McMakeVector(t.x, t.y, t.z);
            if (senses && senses[0]) *out = NegateVector(*out);
            ok = true;
        }
    }
    if (at) GM_MEMORY_free(at);
    if (senses) GM_MEMORY_free(senses);
    return ok;
}

int JMFollowingFinInLoop(int fin, TAG_LIST* loop) {
    if (!loop || loop->Count() == 0) return 0;
    if (loop->Count() == 1 || !fin) return (*loop)[0];
    int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
    if (finVertices((*loop)[0], &s0, &e0) || finVertices((*loop)[1], &s1, &e1)) return 0;
    const int at = loop->Find(fin);
    if (at < 0) return 0;
    const int n = loop->Count();
    if (e0 == s1) return (*loop)[(at + 1) % n];
    if (s0 == e1) return (*loop)[(at + n - 1) % n];
    return 0;
}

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
            if (s2 == e) {
                ordered->AddNoCheck(rest[i]);
                e = e2;
                rest.erase(rest.begin() + (std::ptrdiff_t)i);
                found = true;
                break;
            }
        }
        if (!found) return E_FAIL;
    }
    return S_OK;
}

}  // namespace loft

using namespace loft;

extern "C" HRESULT JMShuffleEdgeOrigin(int edge, double distance, int keepOldVertex, int* newVertex, int* newEdge,
                                       int* flag) {
    if (flag) *flag = 1;
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    GM_tag_t v[2] = {0, 0};
    if (GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &interval, &sense) != GM_ERR_OK ||
        GM_EDGE_ask_vertices(edge, v) != GM_ERR_OK)
        return E_FAIL;
    if (!v[0] || v[0] != v[1]) return E_INVALIDARG;
    double t = 0;
    if (SgCurveParameterAtDistance(curve, &interval, distance, sense ? 1 : 0, &t) != GM_ERR_OK) return E_FAIL;
    if (std::fabs(t - interval.value[0]) <= 1e-8 || std::fabs(t - interval.value[1]) <= 1e-8) return S_OK;
    GM_POINT_sf_t psf{};
    if (GM_CURVE_eval(curve, t, 0, &psf.position) != GM_ERR_OK) return E_FAIL;
    if (!keepOldVertex) {
        if (GM_TOPOL_delete_redundant(v[0]) != GM_ERR_OK) return E_FAIL;
        GM_tag_t w[2] = {0, 0};
        if (GM_EDGE_ask_vertices(edge, w) != GM_ERR_OK) return E_FAIL;
        if (w[0] && flag) *flag = 1;
    }
    int point = 0, vertex = 0, piece = 0;
    if (GM_POINT_create(&psf, &point) != GM_ERR_OK) return E_FAIL;
    if (GM_EDGE_imprint_point(edge, point, &vertex, &piece) != GM_ERR_OK) return E_FAIL;
    if (newVertex) *newVertex = vertex;
    if (newEdge) *newEdge = piece;
    return S_OK;
}

extern "C" int JMMakeToroidSheetBodySolid(int body) {
    int n = 0;
    GM_tag_t* regions = nullptr;
    if (int err = GM_BODY_ask_regions(body, &n, &regions)) return err;
    int result = kNotTwoRegions;
    if (n == 2) result = GM_REGION_make_solid(regions[1]);
    if (regions) GM_MEMORY_free(regions);
    return result;
}
