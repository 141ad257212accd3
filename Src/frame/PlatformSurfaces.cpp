/*
 * Wraps the kernel's sweep, spin, evaluation and fill calls and the naming service's body calls,
 * turning their C records into vectors and plain values. The sweeps and the spin follow one path:
 * clear the outputs, call the kernel with zeroed records, copy the arrays out on success only,
 * then free the records on either outcome. Callers therefore hold no kernel memory from them and
 * get empty results on failure. The naming calls answer with an HRESULT instead of a kernel error.
 */
#include "frame/PlatformSurfaces.h"

#include "frame/PlatformSimplify.h"

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_patch.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_body_feature.h>
#include <gmkernel/gm_sweep_sheet.h>

namespace pf {
namespace {

// Shared by BodySweepSurface and BodySpinSurface. The second field is the one that differs from
// BodySweepWire's {1, 0}, which also asks for no far record.
constexpr GM_sweep_o_t kSurfaceSweepOptions{1, 1};

// Entry i of sideFaces, sourceEdges and farEdges describes the same side face, so all three must
// end with n entries. The arrays are copied because the callers free both records right after
// this.
void TakeSurfaceSweepRecord(const GM_sweep_r_t& record, const GM_sweep_far_r_t& far, SurfaceSweepResult& out) {
    const int n = record.n_side_faces;
    out.sideFaces.assign(record.side_faces, record.side_faces + n);
    out.sourceEdges.assign(record.source_edges, record.source_edges + n);
    // Far edges count only when there is one per side face. With 4 side faces and 3 far edges the
    // 3 are dropped and farEdges becomes four zeros, which keeps the indices aligned.
    if (far.far_edges && far.n_far_edges == n) out.farEdges.assign(far.far_edges, far.far_edges + n);
    else out.farEdges.assign(static_cast<size_t>(n), 0);
    out.startCap = record.start_cap;
    out.endCap = record.end_cap;
}

}  // namespace

int BodySweepSurface(int body, const tagGVector& path, SurfaceSweepResult& out) {
    out = SurfaceSweepResult{};
    GM_sweep_r_t record{};
    GM_sweep_far_r_t far{};
    const int err =
        GM_BODY_sweep_2(body, GM_vector_t{{path.x, path.y, path.z}}, &kSurfaceSweepOptions, &record, &far);
    // On an error the record is not read, so out keeps the empty vectors and zero caps it was
    // reset to.
    if (err == GM_ERR_OK) TakeSurfaceSweepRecord(record, far, out);
    // Freed on success and failure alike; the zero initialisation gives the free calls defined
    // values even when the kernel filled nothing.
    GM_sweep_r_f(&record);
    GM_sweep_far_r_f(&far);
    return err;
}

int BodySweepWire(int body, const tagGVector& path, std::vector<int>& sideFaces, std::vector<int>& sourceEdges) {
    sideFaces.clear();
    sourceEdges.clear();
    constexpr GM_sweep_o_t kKeepWire{1, 0};
    GM_sweep_r_t record{};
    // The null far record means no far-end edges are reported, so this result has no counterpart
    // to farEdges or the caps.
    const int err = GM_BODY_sweep_2(body, GM_vector_t{{path.x, path.y, path.z}}, &kKeepWire, &record, nullptr);
    if (err == GM_ERR_OK) {
        sideFaces.assign(record.side_faces, record.side_faces + record.n_side_faces);
        sourceEdges.assign(record.source_edges, record.source_edges + record.n_side_faces);
    }
    GM_sweep_r_f(&record);
    return err;
}

int BodySpinSurface(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle,
                    SurfaceSweepResult& out) {
    out = SurfaceSweepResult{};
    GM_axis1_t a{};
    a.location = GM_vector_t{{point.x, point.y, point.z}};
    a.axis = GM_vector_t{{axis.x, axis.y, axis.z}};
    GM_sweep_r_t record{};
    GM_sweep_far_r_t far{};
    const int err = GM_BODY_spin_2(body, a, angle, &kSurfaceSweepOptions, &record, &far);
    if (err == GM_ERR_OK) TakeSurfaceSweepRecord(record, far, out);
    GM_sweep_r_f(&record);
    GM_sweep_far_r_f(&far);
    return err;
}

int SurfEvalFirstDerivatives(int surface, double u, double v, tagGPosition* point, tagGVector* du, tagGVector* dv) {
    // Position, d/du, d/dv and the mixed derivative, in the kernel's order.
    GM_vector_t p[4] = {};
    // One derivative in each parameter gives a 2 by 2 grid, hence four vectors. The mixed one,
    // p[3], is computed but not handed out.
    const int err = GM_SURF_eval(surface, GM_uv_t{{u, v}}, 1, 1, 0, p);
    // The outputs are left unwritten on an error, so callers must check the result before reading
    // them.
    if (err) return err;
    if (point) *point = tagGPosition{p[0].coord[0], p[0].coord[1], p[0].coord[2]};
    if (du) *du = tagGVector{p[1].coord[0], p[1].coord[1], p[1].coord[2]};
    if (dv) *dv = tagGVector{p[2].coord[0], p[2].coord[1], p[2].coord[2]};
    return 0;
}

int SurfEvalSecondDerivatives(int surface, double u, double v, tagGPosition* point, tagGVector d[5]) {
    // Rectangular order: p[j * 3 + i] holds d^(i+j)/du^i dv^j.
    GM_vector_t p[9] = {};
    const int err = GM_SURF_eval(surface, GM_uv_t{{u, v}}, 2, 2, 0, p);
    if (err) return err;
    const auto vec = [&](int k) { return tagGVector{p[k].coord[0], p[k].coord[1], p[k].coord[2]}; };
    if (point) *point = tagGPosition{p[0].coord[0], p[0].coord[1], p[0].coord[2]};
    if (d) {
        // Keeps the five derivatives of total order one or two. With p[j * 3 + i], Su is p[1], Sv
        // is p[3], Suu is p[2], Suv is p[4] and Svv is p[6]; p[5], p[7] and p[8] are of order
        // three or four.
        d[0] = vec(1);
        d[1] = vec(3);
        d[2] = vec(2);
        d[3] = vec(4);
        d[4] = vec(6);
    }
    return 0;
}

int BodyFillBoundary(const std::vector<int>& boundary, const std::vector<int>& supports, double tolerance,
                     int* status, int* patch) {
    return GM_BODY_fill_boundary(static_cast<int>(boundary.size()), boundary.data(),
                                 static_cast<int>(supports.size()), supports.data(), tolerance, status, patch,
                                 nullptr);
}

int FindEdgeNoMergeAttdef(int* attdef) {
    *attdef = 0;
    return GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", attdef);
}

int MarkEdgesNoMerge(int attdef, const std::vector<int>& edges) {
    for (int e : edges) {
        GM_tag_t attrib = 0;
        // Stops at the first failure; edges earlier in the list keep the attribute they were
        // given.
        if (int err = GM_ATTRIB_create_empty(e, attdef, &attrib)) return err;
    }
    return GM_ERR_OK;
}

HRESULT AskBodyOwnerId(IUnknown* domain, int body, int* id) { return NmAskBodyOwnerId(domain, body, id); }
HRESULT AskSourceBodyFeatureId(IUnknown* domain, int body, int* id) {
    *id = 0;
    // A successful answer with id 0 is treated as no owner and falls through to the ids carried by
    // the body's names.
    if (SUCCEEDED(NmAskBodyOwnerId(domain, body, id)) && *id) return S_OK;
    std::vector<int> ids;
    // Exactly one id is accepted: with none there is nothing to name after, and with two or more
    // the choice would be ambiguous.
    if (FAILED(AskBodyFeatureIds(body, ids)) || ids.size() != 1) return E_FAIL;
    *id = ids.front();
    return S_OK;
}

int NamedOptionOr(const char* name, int defaultValue) { return FuAskNamedOption(name, defaultValue, 0); }

int TransmitDiagnosticBodies(const std::vector<int>& bodies, const std::string& name) {
    const std::string& dir = JDiagnosticsDirectory();
    // A '/' would make the name point into another directory, so it is refused before the kernel
    // is called, as are an empty body list, directory or name.
    if (bodies.empty() || dir.empty() || name.empty() || name.find('/') != std::string::npos)
        return GM_ERR_bad_argument;
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    const std::string path = dir + "/" + name;
    return GM_PART_transmit(static_cast<int>(bodies.size()), bodies.data(), path.c_str(), &options);
}

HRESULT NameWireCopy(IUnknown* domain, int copy, int featureId, const char* qualifier, int index) {
    HRESULT hr = NmPrepareBodyNames(copy);
    if (FAILED(hr)) return hr;
    // The naming call takes the id by address, so it gets a local copy and featureId stays as
    // passed.
    int id = featureId;
    hr = NmStampNamesWithFeature(copy, featureId, 2);
    if (SUCCEEDED(hr) && qualifier) hr = NmQualifyBodyNames(copy, index, qualifier);
    if (SUCCEEDED(hr)) hr = NmNameCopiedBody(copy, 0, domain, &id, 0, 0);
    // Once the names were prepared they are finished even when a step between failed. The earlier
    // failure is the one returned; the result of finishing counts only if all steps before it
    // succeeded.
    const HRESULT finished = NmFinishBodyNames(copy);
    return FAILED(hr) ? hr : finished;
}

HRESULT LinkCopyToSource(int copy, int source, int flag) {
    // Only a negative answer is a failure; zero and positive values both become S_OK.
    return NmAddPtdAttribute(copy, source, flag) < 0 ? E_FAIL : S_OK;
}

}  // namespace pf
