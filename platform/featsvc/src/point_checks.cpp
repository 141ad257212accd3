// The intersection point's sub-entity checks and point coincidence.
#include <featsvc/fs_point_checks.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The attribute definition is found again by this name, so a changed name would no longer match
// vertices marked earlier.
constexpr const char* kIntersectionModeName = "TB_INTERSECTION_MODE";

// The position and precision of a point entity or a vertex.
int PointAndPrecision(int entity, GM_vector_t* at, double* precision) {
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(entity, &cls)) return err;
    int point = entity;
    *precision = GM_LINEAR_TOLERANCE;
    if (cls == GM_CLASS_vertex) {
        if (int err = GM_VERTEX_ask_point(entity, &point)) return err;
        double p = 0;
        // A vertex precision can only widen the default tolerance, never narrow it. If the query
        // fails or gives a non-finite value, the default stays.
        if (GM_VERTEX_ask_precision(entity, &p) == GM_ERR_OK && std::isfinite(p)) *precision = std::max(p, *precision);
    } else if (cls != GM_CLASS_point) {
        return GM_ERR_wrong_class;
    }
    GM_POINT_sf_t sf{};
    if (int err = GM_POINT_ask(point, &sf)) return err;
    *at = sf.position;
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

// Returns the tag of the attribute definition that marks checked vertices, creating it on first
// need; 0 means failure. Without the lock, two threads could both find it missing and both try to
// create it.
int FsGetIntersectionMode() {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(kIntersectionModeName, &tag) != GM_ERR_OK) return 0;
    if (tag) return tag;
    GM_ATTDEF_sf_t sf{};
    sf.name = kIntersectionModeName;
    sf.copy_rule = GM_ATTDEF_copy_on_copy;
    sf.n_fields = 0;
    sf.field_types = nullptr;
    if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    return tag;
}

// Kernel errors and check states share the one return value, so callers can only take GM_ERR_OK as
// a pass and anything else as a reason to stop.
int FsCheckSubEntity(int entity) {
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(entity, &cls)) return err;
    if (cls == GM_CLASS_face) {
        int n = 0;
        GM_check_fault_t* faults = nullptr;
        const int err = GM_FACE_check(entity, nullptr, &n, &faults);
        // Only the first fault is reported. Its state is read before the array is freed.
        const int state = (err == GM_ERR_OK && n > 0) ? faults[0].state : 0;
        GM_MEMORY_free(faults);
        return err ? err : state;
    }
    if (cls == GM_CLASS_edge) {
        GM_tag_t curve = 0;
        if (int err = GM_EDGE_ask_curve(entity, &curve)) return err;
        if (!curve) return GM_check_bad_edge;
        GM_interval_t iv{};
        if (int err = GM_EDGE_find_interval(entity, &iv)) return err;
        double length = 0;
        if (int err = GM_CURVE_find_length(curve, iv, &length)) return err;
        // Length is measured over the edge's own interval and not the whole curve. An edge no
        // longer than the linear tolerance counts as bad.
        if (length > GM_LINEAR_TOLERANCE) return GM_ERR_OK;
        return GM_check_bad_edge;
    }
    if (cls == GM_CLASS_vertex) {
        GM_vector_t at{};
        double precision = 0;
        if (int err = PointAndPrecision(entity, &at, &precision)) return err;
        for (double c : at.coord)
            if (!std::isfinite(c)) return GM_check_bad_vertex;
        // Checking a vertex also marks it: it gets an empty attribute of this definition unless it
        // already has one, so repeated checks do not pile up attributes.
        const int def = FsGetIntersectionMode();
        if (!def) return GM_ERR_general;
        GM_tag_t attrib = 0;
        if (GM_ENTITY_ask_first_attrib(entity, def, &attrib) == GM_ERR_OK && attrib) return GM_ERR_OK;
        return GM_ATTRIB_create_empty(entity, def, &attrib);
    }
    return GM_ERR_wrong_class;
}

// Accepts points and vertices on either side. They coincide when their distance is within the
// larger of the two precisions: with 0.001 and 0.0001, a distance of 0.0005 sets the flag and
// 0.002 does not.
int FsIsPointOnEntity(int point, int other, int* flag) {
    if (!flag) return GM_ERR_bad_argument;
    *flag = 0;
    GM_vector_t a{}, b{};
    double pa = 0, pb = 0;
    if (int err = PointAndPrecision(point, &a, &pa)) return err;
    if (int err = PointAndPrecision(other, &b, &pb)) return err;
    const double d = std::sqrt((a.coord[0] - b.coord[0]) * (a.coord[0] - b.coord[0]) +
                               (a.coord[1] - b.coord[1]) * (a.coord[1] - b.coord[1]) +
                               (a.coord[2] - b.coord[2]) * (a.coord[2] - b.coord[2]));
    *flag = d <= std::max(pa, pb) ? 1 : 0;
    return GM_ERR_OK;
}

}  // extern "C"
