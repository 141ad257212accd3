// Wires grown edge by edge, kept profile faces, edge points, touching
// entities and attribute lists of the part services.
#include <featsvc/fs_topology.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_wire.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>

namespace {

// Ends closer than this join when an edge is added to a wire.
constexpr double kJoinTolerance = 1e-6;
// An entity nearer than this to a vertex touches it.
constexpr double kTouchTolerance = 1e-6;
// Too many entities carry the attribute for the caller's room.
constexpr int kMoreThanRoom = 948;

int classOf(int entity, int* cls) {
    *cls = 0;
    return GM_ENTITY_ask_class(entity, cls);
}

}  // namespace

extern "C" {

// Returns 1 when the edge was added and 0 otherwise, not a kernel error. On failure newEdge, which
// may be null, is set to 0.
int FsAddEdgeToWireBody(int wire, int edge, int joinAnyOrder, int closing, int* newEdge) {
    if (newEdge) *newEdge = 0;
    int cls = 0;
    if (classOf(edge, &cls) != GM_ERR_OK || cls != GM_CLASS_edge) return 0;
    int type = 0;
    if (GM_BODY_ask_type(wire, &type) != GM_ERR_OK) return 0;
    // Other body types, such as a sheet, are turned down before the kernel is asked to change
    // them.
    if (type != GM_BODY_type_wire && type != GM_BODY_type_minimum && type != GM_BODY_type_empty &&
        type != GM_BODY_type_general)
        return 0;
    GM_tag_t made = 0;
    // Either flag sets the same kernel option, so joinAnyOrder and closing have the same effect
    // here.
    const GM_logical_t both = (joinAnyOrder || closing) ? 1 : 0;
    if (GM_BODY_add_edge(wire, edge, kJoinTolerance, both, &made) != GM_ERR_OK || !made) return 0;
    if (newEdge) *newEdge = made;
    return 1;
}

// Puts the piece of the curve from t0 to t1 on the body and returns the new edge, or 0 on failure.
// A body without edges takes the curve by an imprint, while one with edges has it joined to its
// wire within kJoin.
int FsImprintCurveOnBody(int body, int curve, double t0, double t1, int fill, int /*flags*/) {
    constexpr double kJoin = 1e-5;
    const GM_interval_t interval{{t0, t1}};
    int nEdges = 0;
    GM_tag_t* edges = nullptr;
    if (GM_BODY_ask_edges(body, &nEdges, &edges) != GM_ERR_OK) return 0;
    // Only the number of edges matters: it picks the kernel call below and must be taken before
    // the body changes.
    GM_MEMORY_free(edges);
    // A closed piece (a whole circle) is a loop on its own: on a body
    // without edges it is filled at once.
    bool loop = false;
    if (fill && nEdges == 0) {
        GM_vector_t a{}, b{};
        if (GM_CURVE_eval(curve, t0, 0, &a) != GM_ERR_OK || GM_CURVE_eval(curve, t1, 0, &b) != GM_ERR_OK) return 0;
        const double dx = a.coord[0] - b.coord[0], dy = a.coord[1] - b.coord[1], dz = a.coord[2] - b.coord[2];
        // A circle run from 0 to 2 pi evaluates to the same point at both ends, so the distance is
        // within the tolerance; a half circle of radius 1 gives 2 and stays open.
        loop = std::sqrt(dx * dx + dy * dy + dz * dz) <= GM_LINEAR_TOLERANCE;
    }
    int nNew = 0;
    GM_tag_t* made = nullptr;
    const int err = nEdges == 0 ? GM_BODY_imprint_curve(body, curve, interval, &nNew, &made)
                                : GM_BODY_add_curve_to_wire(body, curve, interval, kJoin, fill ? 1 : 0, &nNew, &made,
                                                            nullptr, nullptr);
    // Only a single new edge can be returned, so a result of several edges gives 0, just as an
    // error does.
    int edge = (err == GM_ERR_OK && nNew == 1 && made) ? made[0] : 0;
    GM_MEMORY_free(made);
    // Filling comes after the edge exists, and a failed fill turns the result into 0.
    if (edge && loop && GM_BODY_fill_planar_wire(body) != GM_ERR_OK) edge = 0;
    return edge;
}

// Replaces nothing: it puts an empty KEEP attribute on the face and leaves its shape alone. The
// other two arguments are not used. Returns the kernel error.
int FsReplaceFaceBySheet(int face, int, IUnknown*) {
    int cls = 0;
    int err = classOf(face, &cls);
    if (err != GM_ERR_OK) return err;
    if (cls != GM_CLASS_face) return GM_ERR_wrong_class;
    int keep = 0;
    if (!FuGetKeepAttdef(&keep) || !keep) return GM_ERR_general;
    GM_tag_t attrib = 0;
    if ((err = GM_ENTITY_ask_first_attrib(face, keep, &attrib)) != GM_ERR_OK) return err;
    // A face already marked is a success, so repeated calls don't pile up attributes.
    if (attrib) return GM_ERR_OK;
    return GM_ATTRIB_create_empty(face, keep, &attrib);
}

// Tells whether the entity lies at the vertex, by distance alone; tangency plays no part. The
// answer is in touches, and the return value is the kernel error, so touches counts only when that
// is GM_ERR_OK.
int FsAreFacesTangent(int entity, int vertex, int* touches) {
    if (!touches) return GM_ERR_bad_argument;
    *touches = 0;
    int cls = 0;
    int err = classOf(vertex, &cls);
    if (err != GM_ERR_OK) return err;
    if (cls != GM_CLASS_vertex) return GM_ERR_wrong_class;
    if ((err = classOf(entity, &cls)) != GM_ERR_OK) return err;
    // The vertex touches itself, which needs no distance.
    if (entity == vertex) {
        *touches = 1;
        return GM_ERR_OK;
    }
    GM_tag_t point = 0;
    if ((err = GM_VERTEX_ask_point(vertex, &point)) != GM_ERR_OK) return err;
    GM_POINT_sf_t sf{};
    if ((err = GM_POINT_ask(point, &sf)) != GM_ERR_OK) return err;
    double precision = 0;
    if ((err = GM_VERTEX_ask_precision(vertex, &precision)) != GM_ERR_OK) return err;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    if ((err = GM_TOPOL_range_vector(entity, sf.position, &options, &result, &range)) != GM_ERR_OK) return err;
    // A vertex with a wider precision of its own reaches further: at 5e-6, an entity 3e-6 away
    // touches, though it is beyond kTouchTolerance. When no range is found, touches stays 0
    // without an error.
    if (result == GM_RESULT_range_found && range.distance <= std::max(kTouchTolerance, precision)) *touches = 1;
    return GM_ERR_OK;
}

int FsAskEdgePoint(int edge, tagGPosition* first, tagGPosition* second) {
    if (!first || !second) return GM_ERR_bad_argument;
    int cls = 0;
    int err = classOf(edge, &cls);
    if (err != GM_ERR_OK) return err;
    if (cls != GM_CLASS_edge) return GM_ERR_wrong_class;
    return FuEdgeEndPositions(edge, first, second);
}

// Counts the entities that carry the attribute and writes the first ones, in input order, up to
// the capacity. With 5 carriers and room for 3, found is 5, three are written and kMoreThanRoom is
// returned, so the caller can come back with enough room.
int FsEntitiesCarryAttributeEx(int count, const int* entities, int attdef, int capacity, int* found, int* carrying) {
    if (!found) return GM_ERR_bad_argument;
    *found = 0;
    if (count < 0 || capacity < 0 || (count > 0 && !entities) || (capacity > 0 && !carrying))
        return GM_ERR_bad_argument;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        GM_tag_t attrib = 0;
        int err = GM_ENTITY_ask_first_attrib(entities[i], attdef, &attrib);
        // An error part way leaves found at 0, so entries already written to carrying are not to
        // be read.
        if (err != GM_ERR_OK) return err;
        if (!attrib) continue;
        if (n < capacity) carrying[n] = entities[i];
        ++n;
    }
    *found = n;
    // A null carrying asks for the number alone, so it is never short of room.
    return carrying && n > capacity ? kMoreThanRoom : GM_ERR_OK;
}

}  // extern "C"

namespace {

// The number of faces, edges and vertices of a body.
int countTopology(int body, int* total) {
    int nf = 0, ne = 0, nv = 0;
    int *faces = nullptr, *edges = nullptr, *vertices = nullptr;
    int err = GM_BODY_ask_faces(body, &nf, &faces);
    // After the first error the later calls are skipped, and total is left as it was.
    if (!err) err = GM_BODY_ask_edges(body, &ne, &edges);
    if (!err) err = GM_BODY_ask_vertices(body, &nv, &vertices);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(vertices);
    if (!err) *total = nf + ne + nv;
    return err;
}

}  // namespace

// Only the sheets and the tolerance reach the kernel; sewFlag, mode and reserved have no effect.
extern "C" int FsSewSheets(int count, const int* sheets, int sewFlag, int mode, double tolerance, int* nBodies,
                           int** bodies, int reserved) {
    (void)sewFlag;
    (void)mode;
    (void)reserved;
    return GM_BODY_sew_connected(count, sheets, tolerance, nBodies, bodies);
}

// Removes the redundant topology of a sheet body and reports through changed, which may be null,
// whether anything went.
extern "C" int FsProcessSheetBody(int sheet, int* changed) {
    if (changed) *changed = 0;
    int type = 0;
    if (int err = GM_BODY_ask_type(sheet, &type)) return err;
    if (type != GM_BODY_type_sheet) return GM_ERR_bad_argument;
    int before = 0, after = 0;
    if (int err = countTopology(sheet, &before)) return err;
    if (int err = GM_TOPOL_delete_redundant(sheet)) return err;
    if (int err = countTopology(sheet, &after)) return err;
    // The change is seen from the sum of entities. A square sheet with an extra vertex on one side
    // has 1 + 5 + 5 = 11, and 1 + 4 + 4 = 9 once that vertex is gone.
    if (changed) *changed = after != before ? 1 : 0;
    return GM_ERR_OK;
}
