/*
 * Turns vectors and plain values into the kernel's counted arrays and option structs for surface
 * extension, geometry enquiries, detaching and attaching of geometry, imprinting, sewing and range
 * queries. Lists the kernel allocates for a check, an imprint or a sewing are copied or counted
 * and then freed here, so callers receive no kernel memory. The attach calls pair their two lists
 * by index and refuse lists of unequal length.
 */
#include "frame/PlatformTrace.h"

#include <featutil/fu_heavy.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

namespace pf {

int SurfExtendToBox(int surface, const double box[6], int* status) {
    GM_SURF_extend_o_t o{};
    o.o_t_version = 2;
    o.extension = GM_SURF_extend_to_box_c;
    // The six values are copied in the order given, so the caller must already have them in the
    // kernel's box order.
    for (int i = 0; i < 6; ++i) o.box.coord[i] = box[i];
    o.all_sides = 1;
    o.shape = GM_SURF_extend_tangent_c;
    return GM_SURF_extend(surface, &o, status);
}

int ErrorAskLastKind() {
    GM_ERROR_record_t r{};
    // Asking for the record can itself fail; -1 then stands in for the kind.
    return GM_ERROR_ask_last(&r) == GM_ERR_OK ? r.kind : -1;
}

int SpunAskProfile(int spun, int* profile) {
    GM_SPUN_sf_t sf{};
    const int err = GM_SPUN_ask(spun, &sf);
    *profile = err ? 0 : sf.profile;
    return err;
}

int TrcurveAskBasis(int trcurve, int* basis, GM_interval_t* interval) {
    GM_TRCURVE_sf_t sf{};
    const int err = GM_TRCURVE_ask(trcurve, &sf);
    *basis = err ? 0 : sf.basis_curve;
    // The interval is optional and keeps its old value on an error, whereas the basis is set to 0.
    if (interval && !err) *interval = sf.interval;
    return err;
}

int EdgeCheck(int edge, std::vector<int>& states) {
    states.clear();
    const GM_EDGE_check_o_t o{1, 5, GM_EDGE_check_geometry_c, GM_EDGE_check_vertices_c, GM_EDGE_check_sense_c,
                              GM_EDGE_check_size_c};
    int n = 0;
    GM_check_fault_t* faults = nullptr;
    const int err = GM_EDGE_check(edge, &o, &n, &faults);
    // The loop condition tests err as well, so the fault array is read only after a successful
    // check. Only the states are kept, one per fault, with repeats.
    for (int i = 0; !err && i < n; ++i) states.push_back(faults[i].state);
    GM_MEMORY_free(faults);
    return err;
}

int EdgeDetachCurves(const std::vector<int>& edges) {
    return GM_EDGE_detach_curves((int)edges.size(), edges.data());
}
int EdgeAttachCurves(const std::vector<int>& edges, const std::vector<int>& curves) {
    // Only one count reaches the kernel, so a shorter curve list would be read past its end. The
    // vertex and face attach calls below make the same check for the same reason.
    if (edges.size() != curves.size()) return GM_ERR_bad_argument;
    return GM_EDGE_attach_curves((int)edges.size(), edges.data(), curves.data());
}
int VertexDetachPoints(const std::vector<int>& vertices) {
    return GM_VERTEX_detach_points((int)vertices.size(), vertices.data());
}
int VertexAttachPoints(const std::vector<int>& vertices, const std::vector<int>& points) {
    if (vertices.size() != points.size()) return GM_ERR_bad_argument;
    return GM_VERTEX_attach_points((int)vertices.size(), vertices.data(), points.data());
}
int FaceAttachSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces) {
    if (faces.size() != surfaces.size()) return GM_ERR_bad_argument;
    return GM_FACE_attach_surfs((int)faces.size(), faces.data(), surfaces.data());
}
int EdgeEulerSplit(int edge, int* vertex, int* piece) { return GM_EDGE_euler_split(edge, vertex, piece); }
int VertexEulerMergeEdges(int vertex, int* kept) { return GM_VERTEX_euler_merge_edges(vertex, kept); }
int EdgeEulerMergeVertices(int edge, int vertex) { return GM_EDGE_euler_merge_vertices(edge, vertex); }
int EdgeAskGeometryNm(int edge, int* curve, int* curveClass, GM_vector_t ends[2], GM_interval_t* interval,
                      GM_logical_t* sense) {
    return GM_EDGE_ask_geometry_nmnl(edge, 1, curve, curveClass, ends, interval, sense);
}

int FinAskNextInLoop(int fin, int* next) { return GM_FIN_ask_next_in_loop(fin, next); }
int FinAskPreviousInLoop(int fin, int* previous) { return GM_FIN_ask_previous_in_loop(fin, previous); }

int FinAskGeometry(int fin, int* curve, GM_interval_t* interval, bool* sense) {
    // Starting at 1 makes *sense true unless the kernel writes 0.
    GM_logical_t s = 1;
    const int err = GM_FIN_ask_geometry(fin, 1, curve, nullptr, nullptr, interval, &s);
    if (sense) *sense = s != 0;
    return err;
}

int SurfNormalAtPoint(int surface, const GM_vector_t& point, GM_uv_t* uv, GM_vector_t* normal) {
    // The uv found here is handed to the caller as well as to SurfNormalAtUv. If it cannot be
    // found, the normal is left unwritten.
    if (int err = GM_SURF_parameterise_vector(surface, point, uv)) return err;
    return SurfNormalAtUv(surface, *uv, normal);
}

int SurfNormalAtUv(int surface, const GM_uv_t& uv, GM_vector_t* normal) {
    GM_vector_t p{};
    // No derivatives are asked for. The position is a required output of the call and is dropped,
    // since only the normal is wanted.
    return GM_SURF_eval_with_normal(surface, uv, 0, 0, 0, &p, normal);
}

int BodyImprintBody(int target, int tool, std::vector<int>& targetEdges, std::vector<int>& toolEdges, bool journal) {
    targetEdges.clear();
    toolEdges.clear();
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    o.flag_a = 1;
    o.tokens[0] = 22780;
    o.tokens[1] = 22790;
    o.tokens[2] = 22780;
    o.tokens[3] = 22790;
    GM_track_r_t r{};
    // The inputs are journalled before the call, so they are on record even if the call does not
    // return, and before it can change either body.
    if (journal) FuJournalImprintInputs(target, tool, &o);
    const int err = FuBodyImprintBody(target, tool, &o, &r);
    if (journal) FuJournalImprintResult(err, target, tool);
    if (!err) {
        // Both edge lists must be copied before the record is freed below.
        targetEdges.assign(r.target_edges, r.target_edges + r.n_target_edges);
        toolEdges.assign(r.tool_edges, r.tool_edges + r.n_tool_edges);
    }
    GM_imprint_r_f(&r);
    return err;
}

int BodySewBodies(const std::vector<int>& bodies, double gap, int* sewn, int* unsewn) {
    int n = 0;
    GM_tag_t* left = nullptr;
    const int err = GM_BODY_sew_bodies((int)bodies.size(), bodies.data(), gap, sewn, &n, &left);
    // Only the number of unsewn bodies is passed on, so the kernel's list of them is freed without
    // being read.
    GM_MEMORY_free(left);
    *unsewn = n;
    return err;
}

int TopolRangeArray(const std::vector<int>& topols, int topol, bool* found, double* distance) {
    GM_range_o_t o{};
    o.o_t_version = 2;
    o.bound_1 = GM_RANGE_bound_none;
    o.bound_2 = GM_RANGE_bound_none;
    o.report = GM_RANGE_topology_all;
    int result = 0;
    GM_range_t range{};
    // A call without an error may still find nothing, so *found needs the result code as well. The
    // distance is copied in either case and means something only when *found is true.
    const int err = GM_TOPOL_range_array((int)topols.size(), topols.data(), topol, &o, &result, &range);
    *found = !err && result == GM_RESULT_range_found;
    *distance = range.distance;
    return err;
}

}  // namespace pf
