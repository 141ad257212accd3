// Rays to the part, the ribbon check and the position comparison of the rib
// and web builder, on kernel calls.
#include <featsvc/fs_ribs.h>

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How far the length of a direction may be from 1.
constexpr double kUnitTolerance = 1e-9;
// Hits closer than this along the ray are one: the ends of a run along a
// face and the edge it reaches, found a little apart.
constexpr double kRayHitTolerance = 1e-6;

double sessionPrecision() {
    double p = 0.0;
    // The negated comparison turns down a NaN as well as zero and negative values.
    if (GM_SESSION_ask_precision(&p) != GM_ERR_OK || !(p > 0.0)) p = 1e-8;
    return p;
}

// The parameters (distances along the ray) where the ray meets the body's
// faces over [0, length], sorted, those closer than the precision merged.
bool rayHits(int body, const GM_vector_t& start, const GM_vector_t& axis, double length, std::vector<double>& hits) {
    int nFaces = 0;
    int* faces = nullptr;
    if (GM_BODY_ask_faces(body, &nFaces, &faces) != GM_ERR_OK) return false;
    // Copied so that the kernel's array can be freed here, before the returns further down.
    std::vector<int> list(faces, faces + nFaces);
    GM_MEMORY_free(faces);
    // A body without faces is a failure, not a ray with no hits.
    if (list.empty()) return false;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = start;
    sf.basis_set.axis = axis;
    int line = 0;
    if (GM_LINE_create(&sf, &line) != GM_ERR_OK) return false;
    GM_intersect_o_t options{1, 0};
    bool ok = true;
    for (int face : list) {
        int n = 0;
        GM_intersection_t* x = nullptr;
        if (GM_FACE_intersect_curve(face, line, GM_interval_t{{0.0, length}}, &options, &n, &x) != GM_ERR_OK) {
            // One face that can't be intersected spoils the whole answer, as a lost hit would join
            // two stretches. The loop is left by break so that the line is still deleted below.
            ok = false;
            break;
        }
        for (int i = 0; i < n; ++i) hits.push_back(x[i].parameter[0]);
        if (x) GM_MEMORY_free(x);
    }
    GM_ENTITY_delete(1, &line);
    if (!ok) return false;
    std::sort(hits.begin(), hits.end());
    const double merge = std::max(sessionPrecision(), kRayHitTolerance);
    // Each hit is compared with the last one kept, not with its neighbour: with a merge distance
    // of 1e-6, hits at 0, 0.8e-6 and 1.6e-6 leave 0 and 1.6e-6.
    std::vector<double> merged;
    for (double t : hits)
        if (merged.empty() || t - merged.back() > merge) merged.push_back(t);
    hits.swap(merged);
    return true;
}

// Classifies the point at distance t along the ray. A point on the boundary, or a failed kernel
// call, counts as not inside.
bool inside(int body, const GM_vector_t& start, const GM_vector_t& axis, double t) {
    GM_vector_t p{{start.coord[0] + axis.coord[0] * t, start.coord[1] + axis.coord[1] * t,
                   start.coord[2] + axis.coord[2] * t}};
    int c = 0;
    return GM_BODY_contains_vector(body, p, &c) == GM_ERR_OK && c == GM_CLASSIFY_inside;
}

// Finds the vector from the point to where the ray first leaves the material. With hits at 2 and 5
// and the point outside, the midpoint 1 is outside and 3.5 is inside, so the answer is 5 times the
// direction. From a point inside, it is the first hit. Returns 1 when found, otherwise 0 with a
// zero vector.
int solve(int body, const tagGPosition* point, const tagGUnitVector* direction, double factor, tagGVector* vector) {
    if (!vector) return 0;
    *vector = tagGVector{0.0, 0.0, 0.0};
    if (!point || !direction || !(factor > 0.0) || !std::isfinite(factor)) return 0;
    const double len = std::sqrt(direction->x * direction->x + direction->y * direction->y +
                                 direction->z * direction->z);
    // The line parameters are used as distances, which holds only for a direction of length 1.
    if (!std::isfinite(len) || std::fabs(len - 1.0) > kUnitTolerance) return 0;
    if (!std::isfinite(point->x) || !std::isfinite(point->y) || !std::isfinite(point->z)) return 0;
    GM_box_t box{};
    if (GM_TOPOL_find_box(body, &box) != GM_ERR_OK) return 0;
    const double dx = box.coord[3] - box.coord[0], dy = box.coord[4] - box.coord[1], dz = box.coord[5] - box.coord[2];
    // The ray must reach the far side of the box from wherever the point lies.
    const double far = std::max({std::fabs(point->x - box.coord[0]), std::fabs(point->x - box.coord[3])}) +
                       std::max({std::fabs(point->y - box.coord[1]), std::fabs(point->y - box.coord[4])}) +
                       std::max({std::fabs(point->z - box.coord[2]), std::fabs(point->z - box.coord[5])});
    // The sum of the three axis distances is never less than the straight distance to the farthest
    // corner, so it bounds the useful length. For a 3 by 4 by 12 box seen from its low corner with
    // factor 2, the diagonal gives 26 and the bound 19 + 1, so the ray is 20 long. A small factor
    // can end the ray before it leaves the material.
    const double length = std::min(factor * std::sqrt(dx * dx + dy * dy + dz * dz), far + 1.0);
    if (!(length > 0.0) || !std::isfinite(length)) return 0;
    const GM_vector_t start{{point->x, point->y, point->z}};
    const GM_vector_t axis{{direction->x, direction->y, direction->z}};
    std::vector<double> hits;
    if (!rayHits(body, start, axis, length, hits)) return 0;
    // Walk the stretches between hits: the first inside the material ends
    // where the answer lies.
    double from = 0.0;
    const double stretch = std::max(sessionPrecision(), kRayHitTolerance);
    for (double t : hits) {
        // Nothing changes between two neighbouring hits, so the midpoint speaks for the whole
        // stretch. A hit at the start itself, as for a point lying on a face, makes no stretch and
        // is passed over.
        if (t > from + stretch && inside(body, start, axis, 0.5 * (from + t))) {
            *vector = tagGVector{axis.coord[0] * t, axis.coord[1] * t, axis.coord[2] * t};
            return 1;
        }
        // Keeps the walk from stepping back behind the start if a hit comes out slightly negative.
        from = std::max(from, t);
    }
    return 0;
}

}  // namespace

extern "C" int FsSolveCurvePoint(int body, const tagGPosition* point, const tagGUnitVector* direction, double factor,
                                 tagGVector* vector) {
    return solve(body, point, direction, factor, vector);
}

extern "C" int FsSolveCurvePointEx(int body, const tagGPosition* point, const tagGUnitVector* direction,
                                   double factor, tagGVector* vector) {
    return solve(body, point, direction, factor, vector);
}

// Returns 1 for a wire or sheet body that has edges, when each of them has a curve and is at least
// the session precision long. A failed kernel call gives 0 as well.
extern "C" int FsCheckRibSheet(int body) {
    int type = 0;
    if (GM_BODY_ask_type(body, &type) != GM_ERR_OK) return 0;
    if (type != GM_BODY_type_wire && type != GM_BODY_type_sheet) return 0;
    int n = 0;
    int* edges = nullptr;
    if (GM_BODY_ask_edges(body, &n, &edges) != GM_ERR_OK) return 0;
    std::vector<int> list(edges, edges + n);
    GM_MEMORY_free(edges);
    if (list.empty()) return 0;
    const double precision = sessionPrecision();
    for (int e : list) {
        int curve = 0;
        GM_interval_t interval{};
        if (GM_EDGE_ask_curve(e, &curve) != GM_ERR_OK || !curve) return 0;
        if (GM_EDGE_find_interval(e, &interval) != GM_ERR_OK) return 0;
        double length = 0.0;
        // Written as a negation so that a NaN length is refused too.
        if (GM_CURVE_find_length(curve, interval, &length) != GM_ERR_OK || !(length >= precision)) return 0;
    }
    return 1;
}

// Compares by distance, not by coordinate: offsets of 3e-9 and 4e-9 make 5e-9, which is equal at a
// precision of 1e-8. A null or NaN position equals nothing, not even itself.
extern "C" int FsAreVectorsEqual(const tagGPosition* a, const tagGPosition* b) {
    if (!a || !b) return 0;
    const double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= sessionPrecision() ? 1 : 0;
}
