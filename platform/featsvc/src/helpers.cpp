// Extrusion helpers, conversions, attribute presence tests and boolean
// records of the part services.
#include <featsvc/fs_helpers.h>

#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include "vec3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

using namespace fs;

namespace {

std::vector<int> ask(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = f(entity, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// The plane record's origin, normal and x direction.
void planeOf(const void* plane, V* origin, V* normal, V* x) {
    const auto* r = static_cast<const HostPlaneRecord*>(plane);
    *origin = fromD(r->origin);
    *normal = unit(fromD(r->normal));
    *x = unit(fromD(r->xDirection));
}

// Start tangent of a profile element (arcs run counter-clockwise about the
// plane normal).
V startTangent(const HostCurveRecord& c, V normal) {
    if (c.type == HostCurveArc) return unit(cross(normal, fromD(c.start) - fromD(c.center)));
    return unit(fromD(c.end) - fromD(c.start));
}

// Points of a profile body: its vertices and points spread along each edge.
int profileSamples(int body, std::vector<V>& out) {
    constexpr int kPerEdge = 8;
    int err = GM_ERR_OK;
    for (int e : ask(GM_BODY_ask_edges, body, &err)) {
        GM_tag_t curve = 0;
        GM_interval_t iv{};
        if ((err = GM_EDGE_ask_curve(e, &curve)) != GM_ERR_OK) return err;
        if ((err = GM_EDGE_find_interval(e, &iv)) != GM_ERR_OK) return err;
        for (int k = 0; k <= kPerEdge; ++k) {
            const double t = iv.value[0] + (iv.value[1] - iv.value[0]) * k / kPerEdge;
            GM_vector_t p{};
            if ((err = GM_CURVE_eval(curve, t, 0, &p)) != GM_ERR_OK) return err;
            out.push_back(fromGM(p));
        }
    }
    if (err != GM_ERR_OK) return err;
    for (int v : ask(GM_BODY_ask_vertices, body, &err)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &sf) == GM_ERR_OK)
            out.push_back(fromGM(sf.position));
    }
    return err;
}

// The kernel line through p along dir.
int makeLine(V p, V dir, GM_tag_t* line) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = toGM(p);
    sf.basis_set.axis = toGM(dir);
    return GM_LINE_create(&sf, line);
}

// Whether the line through p along dir meets the body (crossing or touching
// its faces within tol).
int lineMeetsBody(V p, V dir, int body, double tol, bool* meets) {
    *meets = false;
    GM_tag_t line = 0;
    int err = makeLine(p, dir, &line);
    if (err != GM_ERR_OK) return err;
    GM_range_o_t o{};
    o.o_t_version = 1;
    int result = 0;
    GM_range_t range{};
    err = GM_TOPOL_range(line, body, &o, &result, &range);
    GM_ENTITY_delete(1, &line);
    if (err != GM_ERR_OK) return err;
    *meets = result == GM_RESULT_range_found && range.distance <= tol;
    return GM_ERR_OK;
}

// The face a line through a profile met last. Lines through one profile,
// and through the profiles of the features that follow (a row of pockets
// over one floor), mostly meet one face: that face, while it is still a
// face of the body measured, is tried first, before the faces are boxed.
// Only the order of the trials depends on it, never the answer.
thread_local int lastFaceMet = 0;

// The faces of a body, with their boxes grown by the body's tolerance
// (found once the face met last misses a line), for finding the faces a
// line may cross without measuring it against the whole body.
struct FaceBoxes {
    int body = 0;
    double tol = -1.0;  // 1e-6 * (1 + the body's diagonal), once asked
    std::vector<int> faces;
    std::vector<GM_box_t> boxes;  // empty until asked
    std::vector<int> edges;       // edges of each face, -1 until asked
    int first = 0;                // the face to try first, or 0
};

int facesOf(int body, FaceBoxes* out) {
    int err = GM_ERR_OK;
    out->body = body;
    out->tol = -1.0;
    out->faces = ask(GM_BODY_ask_faces, body, &err);
    if (err != GM_ERR_OK) return err;
    out->boxes.clear();
    out->edges.assign(out->faces.size(), -1);
    out->first = std::find(out->faces.begin(), out->faces.end(), lastFaceMet) != out->faces.end() ? lastFaceMet : 0;
    return GM_ERR_OK;
}

// How near a line must come to the body to meet it: in proportion to the
// body's size (its box is found only when a line meets none of the faces).
int toleranceOf(FaceBoxes* fb, double* tol) {
    if (fb->tol < 0) {
        GM_box_t tb{};
        if (int err = GM_TOPOL_find_box(fb->body, &tb); err != GM_ERR_OK) return err;
        fb->tol = 1e-6 * (1.0 + diagonal(tb));
    }
    *tol = fb->tol;
    return GM_ERR_OK;
}

int boxFaces(FaceBoxes* fb) {
    if (fb->boxes.size() == fb->faces.size() && !fb->faces.empty()) return GM_ERR_OK;
    double tol = 0;
    if (int err = toleranceOf(fb, &tol); err != GM_ERR_OK) return err;
    fb->boxes.resize(fb->faces.size());
    for (size_t i = 0; i < fb->faces.size(); ++i) {
        if (int err = GM_TOPOL_find_box(fb->faces[i], &fb->boxes[i]); err != GM_ERR_OK) {
            fb->boxes.clear();
            return err;
        }
        for (int k = 0; k < 3; ++k) {
            fb->boxes[i].coord[k] -= tol;
            fb->boxes[i].coord[k + 3] += tol;
        }
    }
    return GM_ERR_OK;
}

// Whether the infinite line through p along the unit direction dir passes
// through the box (slab test).
bool lineCrossesBox(V p, V dir, const GM_box_t& b) {
    const double o[3] = {p.x, p.y, p.z}, d[3] = {dir.x, dir.y, dir.z};
    double lo = -INFINITY, hi = INFINITY;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-300) {
            if (o[k] < b.coord[k] || o[k] > b.coord[k + 3]) return false;
            continue;
        }
        double t0 = (b.coord[k] - o[k]) / d[k], t1 = (b.coord[k + 3] - o[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

// Whether a line crosses or touches a face.
int lineMeetsFace(GM_tag_t line, int face, bool* meets) {
    GM_intersect_o_t o{};
    o.o_t_version = 1;
    o.unbounded = 1;
    int n = 0;
    GM_intersection_t* xs = nullptr;
    const int err = GM_FACE_intersect_curve(face, line, GM_interval_t{{0, 0}}, &o, &n, &xs);
    if (xs) GM_MEMORY_free(xs);
    *meets = err == GM_ERR_OK && n > 0;
    return err;
}

// Whether the line through p along dir crosses or touches one of the faces
// (the face met last, else those whose boxes it passes; false says
// nothing: the line may still come within tol of the body).
int lineHitsAFace(V p, V dir, FaceBoxes& fb, bool* hits) {
    *hits = false;
    GM_tag_t line = 0;
    int err = makeLine(p, dir, &line);
    if (err != GM_ERR_OK) return err;
    // (a failed trial of the face met last is left to the trials of the
    // faces the line passes, which meet that face in their own turn)
    const bool firstTried = fb.first && lineMeetsFace(line, fb.first, hits) == GM_ERR_OK;
    if (!firstTried) *hits = false;
    if (!*hits) err = boxFaces(&fb);
    std::vector<size_t> nearIndex;
    if (err == GM_ERR_OK && !*hits)
        for (size_t i = 0; i < fb.faces.size(); ++i)
            if (!(firstTried && fb.faces[i] == fb.first) && lineCrossesBox(p, dir, fb.boxes[i]))
                nearIndex.push_back(i);
    // Faces with fewer edges first: telling whether a point lies in a face
    // costs in proportion to its edges, and one face met is enough.
    for (size_t i : nearIndex)
        if (fb.edges[i] < 0 && GM_FACE_ask_edges(fb.faces[i], &fb.edges[i], nullptr) != GM_ERR_OK) fb.edges[i] = 0;
    std::stable_sort(nearIndex.begin(), nearIndex.end(), [&](size_t a, size_t b) { return fb.edges[a] < fb.edges[b]; });
    for (size_t i : nearIndex) {
        if ((err = lineMeetsFace(line, fb.faces[i], hits)) != GM_ERR_OK) break;
        if (*hits) {
            fb.first = lastFaceMet = fb.faces[i];
            break;
        }
    }
    GM_ENTITY_delete(1, &line);
    return err;
}

int hasAttribute(int entity, int attdef, bool* has) {
    GM_tag_t a = 0;
    int err = GM_ENTITY_ask_first_attrib(entity, attdef, &a);
    *has = err == GM_ERR_OK && a != 0;
    return err;
}

}  // namespace

extern "C" {

HRESULT FsAskProfilePlaneEx(const void* geometry, void* frame, void* xDirection, int) {
    if (!geometry || !frame) return E_POINTER;
    const auto* g = static_cast<const HostProfileGeometry*>(geometry);
    if (g->count <= 0) return E_INVALIDARG;
    V normal = unit(fromD(g->plane.normal));
    const HostCurveRecord& first = g->elements[0];
    FsProfileFrame f{};
    f.start = toP(fromD(first.start));
    f.tangent = toU(startTangent(first, normal));
    f.ints[0] = g->count;
    f.ints[1] = g->closed;
    f.ints[2] = first.key;
    f.ints[3] = 0;
    std::memcpy(frame, &f, sizeof f);
    if (xDirection) *static_cast<tagGUnitVector*>(xDirection) = toU(unit(fromD(g->plane.xDirection)));
    return S_OK;
}

HRESULT FsAskProfilePlane(IUnknown* profile, void* frame, void* xDirection, int flags) {
    if (!profile || !frame) return E_POINTER;
    ComPtr<IJProfileObject> p = ComQuery<IJProfileObject>(profile);
    if (!p) return E_NOINTERFACE;
    HostProfileGeometry* g = nullptr;
    HRESULT hr = p->GetGeometry(&g);
    if (FAILED(hr)) return hr;
    if (!g) return E_FAIL;
    hr = FsAskProfilePlaneEx(g, frame, xDirection, flags);
    std::free(g);
    return hr;
}

int QX_WIRE_is_open(int body, int* isOpen, int* vertexA, int* vertexB) {
    if (isOpen) *isOpen = 0;
    if (vertexA) *vertexA = 0;
    if (vertexB) *vertexB = 0;
    int type = 0;
    int err = GM_BODY_ask_type(body, &type);
    if (err != GM_ERR_OK) return err;
    if (type != GM_BODY_type_wire) return GM_ERR_OK;
    std::vector<int> edges = ask(GM_BODY_ask_edges, body, &err);
    if (err != GM_ERR_OK) return err;
    std::map<int, int> uses;
    std::vector<int> order;
    for (int e : edges) {
        GM_tag_t v[2] = {0, 0};
        if ((err = GM_EDGE_ask_vertices(e, v)) != GM_ERR_OK) return err;
        for (int t : v)
            if (t) {
                if (uses[t]++ == 0) order.push_back(t);
            }
    }
    std::vector<int> free;
    for (int t : order)
        if (uses[t] == 1) free.push_back(t);
    if (isOpen) *isOpen = free.empty() ? 0 : 1;
    if (vertexA && free.size() >= 1) *vertexA = free[0];
    if (vertexB && free.size() >= 2) *vertexB = free[1];
    return GM_ERR_OK;
}

int QX_SHEET_fit_geometry(int body) {
    int type = 0;
    int err = GM_BODY_ask_type(body, &type);
    if (err != GM_ERR_OK) return err;
    if (type == GM_BODY_type_sheet) return GM_BODY_simplify_geom(body);
    if (type != GM_BODY_type_wire) return GM_ERR_bad_argument;
    int open = 0;
    if ((err = QX_WIRE_is_open(body, &open, nullptr, nullptr)) != GM_ERR_OK) return err;
    if (open) return GM_ERR_bad_argument;
    return GM_BODY_fill_planar_wire(body);
}

int FsAskThroughAllDistance(int profile, int target, double* length, GM_box_t* box) {
    if (!length) return GM_ERR_bad_argument;
    *length = 0;
    GM_box_t a{}, b{};
    int err = GM_TOPOL_find_box(profile, &a);
    if (err != GM_ERR_OK) return err;
    if (target) {
        if ((err = GM_TOPOL_find_box(target, &b)) != GM_ERR_OK) return err;
        for (int i = 0; i < 3; ++i) {
            a.coord[i] = std::min(a.coord[i], b.coord[i]);
            a.coord[i + 3] = std::max(a.coord[i + 3], b.coord[i + 3]);
        }
    }
    *length = 2.0 * diagonal(a);
    if (*length < 1e-6) *length = 1e-6;
    if (box) *box = a;
    return GM_ERR_OK;
}

int FsComputeExtentToTarget(int target, int* profile, int, void*, const tagGUnitVector* normal,
                            const tagGUnitVector* direction, IUnknown*, int, int* sideFacesFlag) {
    if (!profile || !sideFacesFlag) return GM_ERR_bad_argument;
    *sideFacesFlag = 0;
    const tagGUnitVector* d = direction ? direction : normal;
    if (!d) return GM_ERR_bad_argument;
    V dir = fromU(*d);
    if (!std::isfinite(dir.x) || !std::isfinite(dir.y) || !std::isfinite(dir.z) || norm(dir) < 1e-12)
        return GM_ERR_bad_argument;
    dir = unit(dir);
    // Each sample is carried along the direction: the line through it must
    // meet the target's faces, else the profile reaches beyond the target.
    // A line that crosses one of the faces meets the body; only a line that
    // crosses none is measured against the whole body (it may touch it).
    // (A target that is no body, or has no faces, is boxed first: its box
    // tells what is wrong with it before the profile is read.)
    FaceBoxes fb;
    const int facesErr = facesOf(target, &fb);
    int err = GM_ERR_OK;
    double tol = 0;
    if ((facesErr != GM_ERR_OK || fb.faces.empty()) && (err = toleranceOf(&fb, &tol)) != GM_ERR_OK) return err;
    std::vector<V> samples;
    if ((err = profileSamples(*profile, samples)) != GM_ERR_OK) return err;
    if (facesErr != GM_ERR_OK) return facesErr;
    std::vector<V> asked;
    for (V p : samples) {
        // a point met twice (a vertex, as the end of its edges) answers alike
        if (std::any_of(asked.begin(), asked.end(), [&](V q) { return q.x == p.x && q.y == p.y && q.z == p.z; }))
            continue;
        asked.push_back(p);
        bool meets = false;
        if ((err = lineHitsAFace(p, dir, fb, &meets)) != GM_ERR_OK) return err;
        if (!meets) {
            if ((err = toleranceOf(&fb, &tol)) != GM_ERR_OK) return err;
            if ((err = lineMeetsBody(p, dir, target, tol, &meets)) != GM_ERR_OK) return err;
        }
        if (!meets) {
            *sideFacesFlag = 1;
            break;
        }
    }
    return GM_ERR_OK;
}

int FsCheckProfileAgainstAxis(const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, int profile,
                              tagGUnitVector* v) {
    if (!axisPoint || !axisDirection || !v) return GM_ERR_bad_argument;
    GM_box_t box{};
    int err = GM_TOPOL_find_box(profile, &box);
    if (err != GM_ERR_OK) return err;
    std::vector<V> points;
    for (int vx : ask(GM_BODY_ask_vertices, profile, &err)) {
        tagGPosition p{};
        if (FuVertexPosition(vx, &p) == GM_ERR_OK) points.push_back(fromP(p));
    }
    V c = centre(box);
    points.push_back(c);
    V p0 = fromP(*axisPoint), a = unit(fromU(*axisDirection));
    auto radial = [&](V q) {
        V w = q - p0;
        return w - a * dot(w, a);
    };
    V rc = radial(c);
    double size = diagonal(box);
    double tol = 1e-6 * (1.0 + size);
    if (norm(rc) < tol) return GM_ERR_bad_argument;  // the axis runs through the profile's middle
    V rdir = unit(rc);
    V n = unit(cross(a, rdir));
    for (V q : points) {
        if (dot(radial(q), rdir) < -tol) return GM_ERR_bad_argument;  // profile on both sides of the axis
        if (std::fabs(dot(q - p0, n)) > tol) return GM_ERR_bad_argument;  // axis not in the profile plane
    }
    *v = toU(n);
    return GM_ERR_OK;
}

int FsMakeSheetCoveringBox(const void* plane, const void* box, double factor, int* sheet) {
    if (!plane || !box || !sheet) return GM_ERR_bad_argument;
    *sheet = 0;
    V o, n, x;
    planeOf(plane, &o, &n, &x);
    if (norm(n) < 0.5 || norm(x) < 0.5) return GM_ERR_bad_argument;
    x = unit(x - n * dot(x, n));
    V y = cross(n, x);
    GM_box_t b{};
    std::memcpy(b.coord, box, sizeof b.coord);
    V c = centre(b);
    double side = factor * diagonal(b);
    if (side < 1e-6) side = 1e-6;
    double uc = dot(c - o, x), vc = dot(c - o, y);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = toGM(o);
    sf.basis_set.axis = toGM(n);
    sf.basis_set.ref_direction = toGM(x);
    GM_tag_t surf = 0;
    int err = GM_PLANE_create(&sf, &surf);
    if (err != GM_ERR_OK) return err;
    GM_uvbox_t uv{{uc - side / 2, vc - side / 2, uc + side / 2, vc + side / 2}};
    return GM_SURF_make_sheet_body(surf, uv, sheet);
}

int FsMakeFromToTool(int, int toFace, const void* fromPlane, const tagGUnitVector* normal, tagGUnitVector* direction,
                     double* length) {
    if (!fromPlane || !direction || !length) return GM_ERR_bad_argument;
    V o, n, x;
    planeOf(fromPlane, &o, &n, &x);
    if (normal) n = unit(fromU(*normal));
    GM_box_t fb{};
    int err = GM_TOPOL_find_box(toFace, &fb);
    if (err != GM_ERR_OK) return err;
    V d = dot(centre(fb) - o, n) >= 0 ? n : n * -1.0;
    double far = 0;
    for (V c : corners(fb)) far = std::max(far, dot(c - o, d));
    *direction = toU(d);
    *length = far;
    return GM_ERR_OK;
}

int FsAttachExtentFaceData(int fromFace, int toFace, const tagGUnitVector* normal, tagGUnitVector* direction) {
    if (!normal || !direction) return GM_ERR_bad_argument;
    GM_box_t a{}, b{};
    int err = GM_TOPOL_find_box(fromFace, &a);
    if (err != GM_ERR_OK) return err;
    if ((err = GM_TOPOL_find_box(toFace, &b)) != GM_ERR_OK) return err;
    V n = unit(fromU(*normal));
    *direction = toU(dot(centre(b) - centre(a), n) >= 0 ? n : n * -1.0);
    return GM_ERR_OK;
}

int FsMakeLineCurve(const tagGPosition* point, const tagGUnitVector* direction, int* curve, double interval[2]) {
    if (curve) *curve = 0;
    if (!point || !direction || !curve || !interval) return GM_ERR_bad_argument;
    V d = unit(fromU(*direction));
    if (norm(d) < 0.5) return GM_ERR_bad_argument;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = toGM(fromP(*point));
    sf.basis_set.axis = toGM(d);
    GM_tag_t line = 0;
    int err = GM_LINE_create(&sf, &line);
    if (err != GM_ERR_OK) return err;
    *curve = line;
    interval[0] = -GM_SIZE_DIAGONAL;
    interval[1] = GM_SIZE_DIAGONAL;
    return GM_ERR_OK;
}

int FsAskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal) {
    if (!point || !normal) return GM_ERR_bad_argument;
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err != GM_ERR_OK) return err;
    int cls = 0;
    if ((err = GM_ENTITY_ask_class(surf, &cls)) != GM_ERR_OK) return err;
    if (cls != GM_CLASS_plane) return GM_ERR_wrong_class;
    GM_PLANE_sf_t sf{};
    if ((err = GM_PLANE_ask(surf, &sf)) != GM_ERR_OK) return err;
    V n = fromGM(sf.basis_set.axis);
    *point = toP(fromGM(sf.basis_set.location));
    *normal = toU(sense ? n : n * -1.0);
    return GM_ERR_OK;
}

int FsAskVertexPosition(int vertex, tagGPosition* position) { return FuVertexPosition(vertex, position); }

int FsAskPointOfEntity(int entity, tagGPosition* position) {
    if (!position) return GM_ERR_bad_argument;
    int cls = 0;
    int err = GM_ENTITY_ask_class(entity, &cls);
    if (err != GM_ERR_OK) return err;
    if (cls == GM_CLASS_vertex) return FsAskVertexPosition(entity, position);
    if (cls != GM_CLASS_point) return GM_ERR_wrong_class;
    GM_POINT_sf_t sf{};
    if ((err = GM_POINT_ask(entity, &sf)) == GM_ERR_OK) *position = toP(fromGM(sf.position));
    return err;
}

GM_vector_t FsBuildGMPosition(const tagGPosition* position) {
    return position ? GM_vector_t{{position->x, position->y, position->z}} : GM_vector_t{{0, 0, 0}};
}

GM_vector_t FsBuildGMUnitVector(const tagGUnitVector* vector) {
    return vector ? toGM(unit(fromU(*vector))) : GM_vector_t{{0, 0, 0}};
}

int FsAreVectorsParallel(const tagGUnitVector* a, const tagGUnitVector* b) {
    if (!a || !b) return 0;
    V ua = unit(fromU(*a)), ub = unit(fromU(*b));
    return norm(cross(ua, ub)) < 1e-9 && dot(ua, ub) > 0 ? 1 : 0;
}

int FsEntitiesCarryAttribute(int count, const int* entities, int attdef, int* entity) {
    if (!entity) return GM_ERR_bad_argument;
    *entity = 0;
    if (count > 0 && !entities) return GM_ERR_bad_argument;
    for (int i = 0; i < count; ++i) {
        bool has = false;
        int err = hasAttribute(entities[i], attdef, &has);
        if (err != GM_ERR_OK) return err;
        if (has) {
            *entity = entities[i];
            break;
        }
    }
    return GM_ERR_OK;
}

int FsAnyEntityHasAttribute(const int* entities, int count, int attdef, int* found) {
    if (!found) return GM_ERR_bad_argument;
    int first = 0;
    int err = FsEntitiesCarryAttribute(count, entities, attdef, &first);
    *found = first != 0 ? 1 : 0;
    return err;
}

int FsAllEntitiesHaveAttribute(const int* entities, int count, int attdef, int* all) {
    if (!all) return GM_ERR_bad_argument;
    *all = 1;
    if (count > 0 && !entities) return GM_ERR_bad_argument;
    for (int i = 0; i < count; ++i) {
        bool has = false;
        int err = hasAttribute(entities[i], attdef, &has);
        if (err != GM_ERR_OK) return err;
        if (!has) {
            *all = 0;
            break;
        }
    }
    return GM_ERR_OK;
}

void FsInitBooleanOptions(GM_boolean_o10_t* o, int function) {
    if (!o) return;
    std::memset(o, 0, sizeof *o);
    o->o_t_version = 10;
    o->function = function;
    o->side = GM_boolean_keep_both;
    o->token_b = 21801;
    o->tolerance = 1e-5;
    const int tokens[6] = {22780, 22780, 22832, 22832, 22922, 23160};
    std::copy(tokens, tokens + 6, o->tokens);
}

void FsInitBooleanResults(GM_boolean_r_t* results) {
    if (results) std::memset(results, 0, sizeof *results);
}

int FsFreeBooleanResults(GM_boolean_r_t* results) { return results ? GM_boolean_r_f(results) : GM_ERR_OK; }

void FsInitTrackRecord(GM_track_r_t* tracking) {
    if (tracking) std::memset(tracking, 0, sizeof *tracking);
}

int FsFreeTrackRecord(GM_track_r_t* tracking) { return tracking ? GM_track_r_f(tracking) : GM_ERR_OK; }

}  // extern "C"
