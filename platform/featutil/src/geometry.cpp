// Geometry helpers, conversions, edge chains and sheet-metal faces.
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_sheet_metal.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include "kernel_lists.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace {

using fu::ask;

// Serves for positions and directions alike, and starts at zero.
struct V {
    double x = 0, y = 0, z = 0;
};
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V a) { return std::sqrt(dot(a, a)); }
V scale(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
// A zero vector comes back unchanged instead of being divided by zero, so callers that need a true
// direction must test the length themselves.
V unit(V a) {
    double l = norm(a);
    return l > 0 ? scale(a, 1.0 / l) : a;
}
V fromGM(const GM_vector_t& g) { return {g.coord[0], g.coord[1], g.coord[2]}; }
GM_vector_t toGM(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGPosition toP(V v) { return {v.x, v.y, v.z}; }
tagGUnitVector toU(V v) { return {v.x, v.y, v.z}; }

// The curve parameter of the edge point nearest to p.
int nearestOnEdge(int edge, const tagGPosition& p, V* at, double* t) {
    // Both outputs may be null, for callers that want just the point or just the parameter.
    GM_range_o_t o{};
    o.o_t_version = 1;
    int result = 0;
    GM_range_t r{};
    int err = GM_TOPOL_range_vector(edge, toGM(p), &o, &result, &r);
    if (err != GM_ERR_OK) return err;
    if (at) *at = fromGM(r.end[0].vector);
    if (t) *t = r.end[0].parameters[0];
    return GM_ERR_OK;
}

// Edge tangent (along the edge) at a curve parameter.
int tangentAt(int edge, double t, V* tangent) {
    GM_tag_t curve = 0;
    // A false sense means the curve runs against the edge, so the tangent is turned round at the
    // end to follow the edge.
    GM_logical_t sense = 1;
    int err = GM_EDGE_ask_oriented_curve(edge, &curve, &sense);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p{}, d{};
    if ((err = GM_CURVE_eval_with_tangent(curve, t, 0, &p, &d)) != GM_ERR_OK) return err;
    V u = unit(fromGM(d));
    *tangent = sense ? u : scale(u, -1.0);
    return GM_ERR_OK;
}

// Whether the position lies on the face (on its surface and inside or on
// its boundary), with its surface parameters: such a position is the face's
// point nearest to itself, found without a search over the whole face.
bool onFaceAt(int face, int surf, const tagGPosition& p, GM_uv_t* uv) {
    GM_uv_t at{};
    if (GM_SURF_parameterise_vector(surf, toGM(p), &at) != GM_ERR_OK) return false;
    GM_vector_t q{};
    if (GM_SURF_eval(surf, at, 0, 0, 0, &q) != GM_ERR_OK) return false;
    // The parameters alone don't prove that the position is on the surface. The surface is
    // evaluated there again and the result must come back to the position within the linear
    // tolerance.
    if (std::hypot(q.coord[0] - p.x, q.coord[1] - p.y, q.coord[2] - p.z) > GM_LINEAR_TOLERANCE) return false;
    GM_FACE_contains_vectors_o_t o{};
    o.o_t_version = 2;
    // The test uses the parameters already found. A topol of 0 means they fall outside the face's
    // boundary.
    o.n_uvs = 1;
    o.uvs = &at;
    int topol = 0;
    if (GM_FACE_contains_vectors(face, &o, &topol) != GM_ERR_OK || topol == 0) return false;
    *uv = at;
    return true;
}

// Shared by the face queries below. It settles on surface parameters in one of three ways: those
// of the position itself when it lies on the face, those of the nearest face point when it
// doesn't, or (0, 0) when there is no position. Point and normal are then evaluated there, and
// each output may be null.
int faceNormalAt(int face, const tagGPosition* p, V* point, V* normal, int* surfOut, int* senseOut) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err != GM_ERR_OK) return err;
    GM_uv_t uv{{0, 0}};
    if (p && onFaceAt(face, surf, *p, &uv)) {
        // the position is a point of the face: its own nearest
    } else if (p) {
        // The face point nearest to the position, then its surface parameters.
        GM_range_o_t o{};
        o.o_t_version = 1;
        int result = 0;
        GM_range_t r{};
        if ((err = GM_TOPOL_range_vector(face, toGM(*p), &o, &result, &r)) != GM_ERR_OK) return err;
        if ((err = GM_SURF_parameterise_vector(surf, r.end[0].vector, &uv)) != GM_ERR_OK) return err;
    }
    GM_vector_t at[1] = {}, n{};
    if ((err = GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, at, &n)) != GM_ERR_OK) return err;
    if (point) *point = fromGM(at[0]);
    // The surface normal is reversed for a face that lies against its surface, so the result is
    // the face's own normal.
    if (normal) *normal = sense ? unit(fromGM(n)) : scale(unit(fromGM(n)), -1.0);
    if (surfOut) *surfOut = surf;
    if (senseOut) *senseOut = sense ? 1 : 0;
    return GM_ERR_OK;
}

int sheetFaceAttdef() {
    static std::mutex lock;
    // Finding and creating happen under one lock; otherwise two threads could both miss the
    // definition and both try to create it.
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find("TB_SHEET_METAL_FACE", &tag) != GM_ERR_OK) return 0;
    if (tag) return tag;
    int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = "TB_SHEET_METAL_FACE";
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    sf.field_types = &field;
    if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    return tag;
}

// {kind, side} of a sheet-metal face; {0, 0} when unmarked.
std::pair<int, int> sheetFace(int face) {
    int def = sheetFaceAttdef();
    GM_tag_t a = 0;
    if (!def || GM_ENTITY_ask_first_attrib(face, def, &a) != GM_ERR_OK || !a) return {0, 0};
    int n = 0;
    int* v = nullptr;
    std::pair<int, int> out{0, 0};
    // At least two ints, not exactly two, since the attribute may also carry data and link ids
    // after kind and side.
    if (GM_ATTRIB_ask_ints(a, 0, &n, &v) == GM_ERR_OK && v && n >= 2) out = {v[0], v[1]};
    if (v) GM_MEMORY_free(v);
    return out;
}

}  // namespace

extern "C" {

// The first edge takes the given curve and each further edge a copy of it, so three edges use the
// original and two copies.
int FuCurvesToBCurves(int n_edges, const int* edges, int bcurve) {
    if (n_edges < 1 || !edges || !bcurve) return GM_ERR_bad_argument;
    std::vector<GM_tag_t> curves{bcurve};
    for (int i = 1; i < n_edges; ++i) {
        GM_tag_t copy = 0;
        if (int err = GM_ENTITY_copy(bcurve, &copy)) {
            // The given curve sits at index 0 and stays the caller's on failure. The copies made
            // here start at index 1 and are deleted.
            if (curves.size() > 1) GM_ENTITY_delete((int)curves.size() - 1, curves.data() + 1);
            return err;
        }
        curves.push_back(copy);
    }
    const int err = GM_EDGE_attach_curves(n_edges, edges, curves.data());
    if (err && curves.size() > 1) GM_ENTITY_delete((int)curves.size() - 1, curves.data() + 1);
    return err;
}


int FuEdgeMidPoint(int edge, tagGPosition* point) {
    if (!point) return GM_ERR_bad_argument;
    GM_interval_t iv{};
    GM_tag_t curve = 0;
    int err = GM_EDGE_find_interval(edge, &iv);
    if (err == GM_ERR_OK) err = GM_EDGE_ask_curve(edge, &curve);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p{};
    // The middle is taken in the curve's parameter, not by arc length, so on an unevenly
    // parameterised curve the point is not halfway along. It still lies on the edge, which is what
    // FuAskEdgeConvexity needs.
    if ((err = GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p)) == GM_ERR_OK) *point = toP(fromGM(p));
    return err;
}

int FuEdgeEndPositions(int edge, tagGPosition* start, tagGPosition* end) {
    GM_vector_t s{}, st{}, e{}, et{};
    // The kernel gives ends and tangents together; the tangents are dropped here.
    int err = GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et);
    if (err != GM_ERR_OK) return err;
    if (start) *start = toP(fromGM(s));
    if (end) *end = toP(fromGM(e));
    return GM_ERR_OK;
}

int FuEdgeTangentAtPoint(int edge, const tagGPosition* point, tagGUnitVector* tangent) {
    if (!point || !tangent) return GM_ERR_bad_argument;
    int cls = 0;
    // A vertex passed in place of an edge gets a result code of its own, and the tangent is left
    // untouched.
    if (GM_ENTITY_ask_class(edge, &cls) == GM_ERR_OK && cls == GM_CLASS_vertex) return FU_TANGENT_at_vertex;
    double t = 0;
    int err = nearestOnEdge(edge, *point, nullptr, &t);
    V d;
    if (err == GM_ERR_OK) err = tangentAt(edge, t, &d);
    if (err == GM_ERR_OK) *tangent = toU(d);
    return err;
}

int FuEdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent) {
    if (!tangent) return GM_ERR_bad_argument;
    GM_tag_t v[2] = {0, 0};
    int err = GM_EDGE_ask_vertices(edge, v);
    if (err != GM_ERR_OK) return err;
    GM_vector_t s{}, st{}, e{}, et{};
    if ((err = GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et)) != GM_ERR_OK) return err;
    // Both tangents are given along the edge, so the one at the end vertex points out of the edge
    // and the one at the start points into it. A closed edge with one vertex matches here first
    // and gets the start tangent.
    if (vertex == v[0]) *tangent = toU(unit(fromGM(st)));
    else if (vertex == v[1]) *tangent = toU(unit(fromGM(et)));
    else return GM_ERR_bad_argument;
    return GM_ERR_OK;
}

// The position must be given, while either output may be null. The parameter belongs to the edge's
// curve.
int FuProjectPointOnEdge(int edge, const tagGPosition* point, tagGPosition* onEdge, double* parameter) {
    if (!point) return GM_ERR_bad_argument;
    V at;
    double t = 0;
    int err = nearestOnEdge(edge, *point, &at, &t);
    if (err != GM_ERR_OK) return err;
    if (onEdge) *onEdge = toP(at);
    if (parameter) *parameter = t;
    return GM_ERR_OK;
}

int FuAskEdgeConvexity(int edge, int* convexity) {
    if (!convexity) return GM_ERR_bad_argument;
    *convexity = 0;
    std::vector<int> fins = ask(GM_EDGE_ask_fins, edge);
    // An edge with fewer than two fins has no second face to compare, so it reports 0 with
    // GM_ERR_OK.
    if (fins.size() < 2) return GM_ERR_OK;
    tagGPosition mid{};
    int err = FuEdgeMidPoint(edge, &mid);
    if (err != GM_ERR_OK) return err;
    // The first fin's face lies on the left of the fin's direction (seen
    // from its normal side); the edge is convex when the second face's
    // normal turns away from the first face.
    GM_tag_t f1 = 0, f2 = 0;
    GM_logical_t positive = 1;
    if ((err = GM_FIN_ask_face(fins[0], &f1)) != GM_ERR_OK) return err;
    if ((err = GM_FIN_ask_face(fins[1], &f2)) != GM_ERR_OK) return err;
    if ((err = GM_FIN_is_positive(fins[0], &positive)) != GM_ERR_OK) return err;
    V n1, n2, t;
    if ((err = faceNormalAt(f1, &mid, nullptr, &n1, nullptr, nullptr)) != GM_ERR_OK) return err;
    if ((err = faceNormalAt(f2, &mid, nullptr, &n2, nullptr, nullptr)) != GM_ERR_OK) return err;
    tagGUnitVector tu{};
    if ((err = FuEdgeTangentAtPoint(edge, &mid, &tu)) != GM_ERR_OK) return err;
    t = V{tu.x, tu.y, tu.z};
    // The tangent follows the edge, but the test needs the direction of the first fin, which is
    // opposite when the fin is not positive.
    if (!positive) t = scale(t, -1.0);
    // On a block, let the first face be the top with normal (0, 0, 1) and the second a side with
    // normal (1, 0, 0). The top lies on the left of a fin running along (0, 1, 0). The cross
    // product of the normals is (0, 1, 0), so s = 1 and the edge is convex. The threshold below
    // treats nearly parallel normals as smooth.
    double s = dot(cross(n1, n2), t);
    if (std::fabs(s) < 1e-9) {
        *convexity = FU_EDGE_smooth;
        return GM_ERR_OK;
    }
    // Along the fin of the first face: n1 × n2 runs with the fin at a convex edge.
    *convexity = s > 0 ? FU_EDGE_convex : FU_EDGE_concave;
    return GM_ERR_OK;
}

// A query that fails also answers 0, so 0 does not prove that the edge is curved. A straight curve
// of another class, such as a B-curve, is not linear either.
int FuIsLinearEdge(int edge) {
    GM_tag_t curve = 0;
    int cls = 0;
    return GM_EDGE_ask_curve(edge, &curve) == GM_ERR_OK && GM_ENTITY_ask_class(curve, &cls) == GM_ERR_OK &&
                   cls == GM_CLASS_line
               ? 1
               : 0;
}

int FuFaceNormalAtPoint(int face, const tagGPosition* point, tagGUnitVector* normal) {
    if (!point || !normal) return GM_ERR_bad_argument;
    V n;
    int err = faceNormalAt(face, point, nullptr, &n, nullptr, nullptr);
    if (err == GM_ERR_OK) *normal = toU(n);
    return err;
}

int FuAskNormalAtPosition(int face, const tagGPosition* position, tagGUnitVector* normal) {
    return FuFaceNormalAtPoint(face, position, normal);
}

// Parameters are fractions of the edge's length in parameter, measured along its fin on the given
// face rather than along the edge. The same edge can therefore be sampled in opposite directions
// from its two faces.
int FuSampleFacePoints(int face, int edge, int count, const double* parameters, tagGPosition* points) {
    if (count < 0 || (count > 0 && (!parameters || !points))) return GM_ERR_bad_argument;
    int nFins = 0;
    GM_tag_t* fins = nullptr;
    int err = GM_EDGE_ask_fins(edge, &nFins, &fins);
    if (err != GM_ERR_OK) return err;
    GM_tag_t finOnFace = 0;
    for (int i = 0; i < nFins && finOnFace == 0; ++i) {
        GM_tag_t owner = 0;
        if (GM_FIN_ask_face(fins[i], &owner) == GM_ERR_OK && owner == face) finOnFace = fins[i];
    }
    GM_MEMORY_free(fins);
    // The edge does not bound this face, so no fin gives a direction.
    if (finOnFace == 0) return GM_ERR_bad_argument;
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_logical_t sense = 1;
    err = GM_FIN_ask_geometry(finOnFace, 1, &curve, nullptr, nullptr, &iv, &sense);
    if (err != GM_ERR_OK) return err;
    if (curve == 0) return GM_ERR_wrong_class;
    // A false sense swaps the ends. With the interval 2 to 6 and a fraction of 0.25, a true sense
    // evaluates at 3 and a false one at 5.
    const double from = sense ? iv.value[0] : iv.value[1];
    const double to = sense ? iv.value[1] : iv.value[0];
    for (int i = 0; i < count; ++i) {
        // Fractions outside 0 to 1 are not refused, just values that aren't finite. Points before
        // a failing one have already been written.
        if (!std::isfinite(parameters[i])) return GM_ERR_bad_argument;
        GM_vector_t p{};
        if ((err = GM_CURVE_eval(curve, from + parameters[i] * (to - from), 0, &p)) != GM_ERR_OK) return err;
        points[i] = toP(fromGM(p));
    }
    return GM_ERR_OK;
}

// A null position is allowed here, unlike in FuFaceNormalAtPoint, and evaluates the surface at
// parameters (0, 0). All four outputs may be null.
int FuEvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                             tagGUnitVector* normal, int* sense) {
    V p, n;
    int err = faceNormalAt(face, position, &p, &n, surface, sense);
    if (err != GM_ERR_OK) return err;
    if (point) *point = toP(p);
    if (normal) *normal = toU(n);
    return GM_ERR_OK;
}

// Tests the class of the surface, so a flat face on a surface of another class answers 0, as does
// a failed query.
int FuIsPlanarFace(int face) {
    GM_tag_t surf = 0;
    int cls = 0;
    return GM_FACE_ask_surf(face, &surf) == GM_ERR_OK && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
                   cls == GM_CLASS_plane
               ? 1
               : 0;
}

// Gives the unit direction that lies in the face, stands square to the edge and points from the
// edge into the face. It is taken at the given vertex, or at the edge's start when vertex is 0.
int FuEdgeDirectionOnFace(int face, int edge, int vertex, tagGUnitVector* direction) {
    if (!direction) return GM_ERR_bad_argument;
    *direction = tagGUnitVector{0, 0, 0};
    int cls = 0;
    // The direction was zeroed above, so every error from here on leaves a zero vector and not an
    // old value.
    if (GM_ENTITY_ask_class(face, &cls) != GM_ERR_OK || cls != GM_CLASS_face) return GM_ERR_bad_argument;
    if (GM_ENTITY_ask_class(edge, &cls) != GM_ERR_OK || cls != GM_CLASS_edge) return GM_ERR_bad_argument;
    // The edge's fin on the face: the face lies on its left, seen from the
    // face's normal side.
    GM_tag_t fin = 0;
    for (int f : ask(GM_EDGE_ask_fins, edge)) {
        GM_tag_t owner = 0;
        if (GM_FIN_ask_face(f, &owner) == GM_ERR_OK && owner == face) {
            fin = f;
            break;
        }
    }
    if (fin == 0) return GM_ERR_bad_argument;
    GM_logical_t positive = 1;
    int err = GM_FIN_is_positive(fin, &positive);
    if (err != GM_ERR_OK) return err;
    GM_tag_t v[2] = {0, 0};
    if ((err = GM_EDGE_ask_vertices(edge, v)) != GM_ERR_OK) return err;
    if (vertex != 0 && vertex != v[0] && vertex != v[1]) return GM_ERR_bad_argument;
    GM_vector_t s{}, st{}, e{}, et{};
    if ((err = GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et)) != GM_ERR_OK) return err;
    // A closed edge has the same vertex at both ends; its start is used, as when no vertex is
    // named.
    const bool atEnd = vertex != 0 && vertex == v[1] && v[0] != v[1];
    const tagGPosition at = toP(fromGM(atEnd ? e : s));
    V t = unit(fromGM(atEnd ? et : st));
    // The tangent has to run with the fin, or the cross product below would point out of the face.
    if (!positive) t = scale(t, -1.0);
    V n;
    if ((err = faceNormalAt(face, &at, nullptr, &n, nullptr, nullptr)) != GM_ERR_OK) return err;
    // The face lies on the left of its fin, and normal × tangent points left. With normal (0, 0,
    // 1) and tangent (1, 0, 0) the result is (0, 1, 0).
    const V d = cross(n, t);
    // Written as a negated comparison so that a NaN length fails too, along with a zero tangent or
    // one parallel to the normal.
    if (!(norm(d) > 1e-12) || !std::isfinite(norm(d))) return GM_ERR_general;
    *direction = toU(unit(d));
    return GM_ERR_OK;
}

int FuVertexPosition(int vertex, tagGPosition* position) {
    if (!position) return GM_ERR_bad_argument;
    GM_tag_t point = 0;
    int err = GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_sf_t sf{};
    if (err == GM_ERR_OK) err = GM_POINT_ask(point, &sf);
    if (err == GM_ERR_OK) *position = toP(fromGM(sf.position));
    return err;
}

tagGPosition FuPositionFromVector(GM_vector_t v) { return {v.coord[0], v.coord[1], v.coord[2]}; }

tagGVector FuVectorFromKernelVector(GM_vector_t v) { return {v.coord[0], v.coord[1], v.coord[2]}; }

tagGBox FuBoxFromKernelBox(const GM_box_t* box) {
    if (!box) return tagGBox{{0, 0, 0}, {0, 0, 0}};
    // The kernel's six numbers are split into two corners, the first three coordinates and the
    // last three. A null box gives a box of zero size at the origin.
    return tagGBox{{box->coord[0], box->coord[1], box->coord[2]}, {box->coord[3], box->coord[4], box->coord[5]}};
}

// Takes one chain out of edges and appends it to chain in order, returning its length. The first
// edge is the seed, and edges that don't connect stay in the list, so repeated calls split a wire
// into its chains.
int FuExtractEdgeChain(TAG_LIST* edges, TAG_LIST* chain, int, double tolerance) {
    if (!edges || !chain) return 0;
    edges->Purge();
    if (edges->Count() == 0) return 0;
    // The ends of every remaining edge, found once: the chain grows by
    // comparing positions only, so taking every chain out of a wire of many
    // edges costs one end query per edge and chain, not one per comparison.
    struct Ends {
        int edge;
        bool known;
        tagGPosition start, end;
    };
    std::vector<Ends> rest;
    rest.reserve(static_cast<size_t>(edges->Count()));
    for (int i = 1; i < edges->Count(); ++i) {
        Ends x{(*edges)[i], false, {}, {}};
        // An edge whose ends can't be found is kept with known false. It joins no chain, but as a
        // seed it still forms a chain of one.
        x.known = FuEdgeEndPositions(x.edge, &x.start, &x.end) == GM_ERR_OK;
        rest.push_back(x);
    }
    Ends first{(*edges)[0], false, {}, {}};
    first.known = FuEdgeEndPositions(first.edge, &first.start, &first.end) == GM_ERR_OK;
    edges->Remove(first.edge);
    auto close = [tolerance](const tagGPosition& p, const tagGPosition& q) {
        return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z) <= tolerance;
    };
    // Whether b touches a's end (atEnd) or else a's start.
    auto meets = [&](const Ends& a, const Ends& b, bool* atEnd) {
        if (!a.known || !b.known) return false;
        // The end is tried before the start, so an edge that touches both reports the end. The
        // other edge may touch with either of its own ends.
        if (close(a.end, b.start) || close(a.end, b.end)) {
            *atEnd = true;
            return true;
        }
        if (close(a.start, b.start) || close(a.start, b.end)) {
            *atEnd = false;
            return true;
        }
        return false;
    };
    std::vector<Ends> ordered{first};
    bool grown = true;
    // Passes repeat until one adds nothing, because an edge skipped early may fit once the chain
    // has grown. With the seed from x = 0 to 1 and others from 2 to 3 and from 1 to 2, the first
    // pass adds the second of these and the next pass the other.
    while (grown) {
        grown = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            const Ends& e = rest[i];
            if (!e.edge) continue;
            bool atEnd = false;
            // New edges go behind the last edge when they touch its end, or ahead of the first
            // edge when they touch its start.
            if (meets(ordered.back(), e, &atEnd) && atEnd) {
                ordered.push_back(e);
            } else if (meets(ordered.front(), e, &atEnd) && !atEnd) {
                ordered.insert(ordered.begin(), e);
            } else {
                continue;
            }
            // Has to precede the next line: e refers to rest[i], so zeroing the entry first would
            // remove tag 0 and leave the edge in the list. The copy in ordered keeps its tag.
            edges->Remove(e.edge);
            rest[i].edge = 0;
            grown = true;
        }
    }
    edges->Purge();
    for (const Ends& e : ordered) chain->Add(e.edge);
    return static_cast<int>(ordered.size());
}

// Walks from an edge through the candidates, taking the first one that touches the current tip
// with either end. The starting edge itself is not added, and the return value counts the edges
// that were. A fixed distance of 1e-6 decides what touches.
int FuChainConnectedEdges(int edge, int forward, TAG_LIST* candidates, TAG_LIST* chain, int, int) {
    if (!candidates || !chain) return 0;
    int added = 0, current = edge;
    bool found = true;
    while (found) {
        found = false;
        tagGPosition s{}, e{};
        if (FuEdgeEndPositions(current, &s, &e) != GM_ERR_OK) break;
        // The tip is the end of the current edge when going forward and its start otherwise,
        // judged by that edge's own direction.
        const tagGPosition& tip = forward ? e : s;
        for (int i = 0; i < candidates->Count(); ++i) {
            int c = (*candidates)[i];
            if (!c || c == current) continue;
            tagGPosition cs{}, ce{};
            if (FuEdgeEndPositions(c, &cs, &ce) != GM_ERR_OK) continue;
            auto near = [&tip](const tagGPosition& q) { return std::hypot(q.x - tip.x, q.y - tip.y, q.z - tip.z) < 1e-6; };
            if (near(cs) || near(ce)) {
                chain->Add(c);
                candidates->Remove(c);
                current = c;
                ++added;
                found = true;
                // The candidate list has just changed, so the scan stops here and starts afresh
                // from the new edge.
                break;
            }
        }
    }
    candidates->Purge();
    return added;
}

int FuEdgeMakeWireBody(int count, const int* edges, const GM_EDGE_make_wire_body_o_t* options, int* body,
                       GM_TOPOL_track_r_t* tracking) {
    FuBeginKernelCall("_makewire");
    int err = GM_EDGE_make_wire_body(count, edges, options, body, tracking);
    // Closes the call opened above. No return stands between the two, so the pair stays matched
    // when the kernel fails.
    FuEndKernelCall();
    return err;
}

int FuFaceMakeSheetBody(int count, const int* faces, int* body) { return GM_FACE_make_sheet_body(count, faces, body); }

// Changes nothing in the body; it passes solids and sheets and refuses other types, such as wires.
int FuPrepareToolBody(int tool) {
    int type = 0;
    int err = GM_BODY_ask_type(tool, &type);
    if (err != GM_ERR_OK) return err;
    return type == GM_BODY_type_solid || type == GM_BODY_type_sheet ? GM_ERR_OK : GM_ERR_bad_argument;
}

int FuSetSheetMetalFace(int face, int kind, int side) {
    int def = sheetFaceAttdef();
    if (!def) return GM_ERR_general;
    int n = 0;
    // Old marks go first, so the face ends up with a single one. Data and link ids held in the old
    // attribute go with it and must be set again after this call. If creating the new mark fails,
    // the face stays unmarked.
    int err = GM_ENTITY_delete_attribs(face, def, &n);
    if (err != GM_ERR_OK) return err;
    GM_tag_t a = 0;
    if ((err = GM_ATTRIB_create_empty(face, def, &a)) != GM_ERR_OK) return err;
    int v[2] = {kind, side};
    return GM_ATTRIB_set_ints(a, 0, 2, v);
}

// Answers 1 or 2 for a marked face, and 0 for an unmarked one or any other side value.
int FuAskSheetSide(int face) {
    const std::pair<int, int> k = sheetFace(face);
    return k.first != 0 && (k.second == 1 || k.second == 2) ? k.second : 0;
}

int FuAskSideFaces(int side, int body, TAG_LIST* faces) {
    if (!faces) return 0;
    int added = 0;
    // Faces the list reports with a negative result from Add are not counted, so the return value
    // can be lower than the number of matching faces.
    for (int f : ask(GM_BODY_ask_faces, body))
        if (sheetFace(f).second == side && sheetFace(f).first != 0 && faces->Add(f) >= 0) ++added;
    return added;
}

// The face's sheet-metal attribute when it marks the kind, else 0.
static int sheetFaceAttribOfKind(int face, int kind) {
    // An unmarked face has kind 0, so it fails this test for any non-zero kind and the attribute
    // is not looked up.
    if (sheetFace(face).first != kind) return 0;
    GM_tag_t a = 0;
    return GM_ENTITY_ask_first_attrib(face, sheetFaceAttdef(), &a) == GM_ERR_OK ? a : 0;
}

int FuAskWallFaceAttrib(int face) { return sheetFaceAttribOfKind(face, FuSheetFaceWall); }

int FuAskBendFaceAttrib(int face) { return sheetFaceAttribOfKind(face, FuSheetFaceBend); }

// Takes an edge, and answers 1 as soon as one of its faces carries a mark with side 1 or 2. Marked
// faces with another side value don't count.
int FuIsTaggableFace(int edge) {
    for (int f : ask(GM_EDGE_ask_faces, edge)) {
        auto k = sheetFace(f);
        if (k.first != 0 && (k.second == 1 || k.second == 2)) return 1;
    }
    return 0;
}

}  // extern "C"
