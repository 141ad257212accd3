#include "frame/PlatformTrace.h"

#include <gmkernel/gm.h>

namespace pf {

int SurfExtendToBox(int surface, const double box[6], int* status) {
    GM_SURF_extend_o_t o{};
    o.o_t_version = 2;
    o.extension = GM_SURF_extend_to_box_c;
    for (int i = 0; i < 6; ++i) o.box.coord[i] = box[i];
    o.all_sides = 1;
    o.shape = GM_SURF_extend_tangent_c;
    return GM_SURF_extend(surface, &o, status);
}

int ErrorAskLastKind() {
    GM_ERROR_record_t r{};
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
    for (int i = 0; !err && i < n; ++i) states.push_back(faults[i].state);
    GM_MEMORY_free(faults);
    return err;
}

int EdgeDetachCurves(const std::vector<int>& edges) {
    return GM_EDGE_detach_curves((int)edges.size(), edges.data());
}
int EdgeAttachCurves(const std::vector<int>& edges, const std::vector<int>& curves) {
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
int EdgeAskGeometryNm(int edge, int* curve, int* curveClass, GM_vector_t ends[2], GM_interval_t* interval,
                      GM_logical_t* sense) {
    return GM_EDGE_ask_geometry_nmnl(edge, 1, curve, curveClass, ends, interval, sense);
}

}  // namespace pf
