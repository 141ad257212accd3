/*
 * Projects and imprints curves on sheets, intersects curves, checks geometry and passes on a few
 * point and naming services. Kernel arrays are received in a KernelArray and copied into the
 * caller's vector, which ends up empty when the call fails.
 */
#include "frame/PlatformProjection.h"

#include <featsvc/fs_point_checks.h>
#include <featutil/fu_project.h>
#include <gmkernel/gm_project.h>
#include <namingsvc/namingsvc.h>

#include "frame/PlatformKernel.h"

namespace pf {
namespace {

// n and array must stay references. Callers make the kernel call inside the argument list, and the
// order in which arguments are evaluated is not fixed, so an n taken by value could be copied
// while still 0. The references are read only in the body, after the call has filled them.
int HandedTags(int err, const int& n, const KernelArray& array, std::vector<int>& out) {
    out.clear();
    if (err) return err;
    const int* tags = array.Get<int>();
    if (tags) out.assign(tags, tags + n);
    return 0;
}

}  // namespace

int CurveProject(int sheet, int curve, double tolerance, const tagGVector& direction, std::vector<int>& newEdges) {
    int n = 0;
    KernelArray a;
    const GM_vector_t d{{direction.x, direction.y, direction.z}};
    // The curve is passed as an array of one, hence the count of 1 and the address of the
    // parameter.
    return HandedTags(FuCurveProject(sheet, 1, &curve, tolerance, d, &n, a.As<int>()), n, a, newEdges);
}

int BodyImprintCurves(int sheet, int curve, double tolerance, std::vector<int>& newEdges) {
    int n = 0;
    KernelArray a;
    return HandedTags(FuBodyImprintCurves(sheet, 1, &curve, tolerance, &n, a.As<int>()), n, a, newEdges);
}

int TopolMakeGeneralBody(const std::vector<int>& edges, int* body) {
    return GM_TOPOL_make_general_body(static_cast<int>(edges.size()), edges.data(), body);
}

int GeomCheck(int geometry, int* faults) {
    *faults = 0;
    // The fault records are received only because the call hands them out; the caller gets just
    // their number.
    KernelArray a;
    return GM_GEOM_check(geometry, faults, a.As<GM_check_fault_t>());
}

int PointAskVertex(int point, int* vertex) { return GM_POINT_ask_vertex(point, vertex); }

int CurveIntersectCurveHits(int curve1, const GM_interval_t& interval1, int curve2, const GM_interval_t& interval2,
                            std::vector<GM_intersection_t>& hits) {
    hits.clear();
    GM_intersect_o_t options{1, 0};
    int n = 0;
    KernelArray a;
    const int err =
        GM_CURVE_intersect_curve(curve1, interval1, curve2, interval2, &options, &n, a.As<GM_intersection_t>());
    // hits was cleared at the start, so an error returns with no records from an earlier call.
    if (err) return err;
    const GM_intersection_t* h = a.Get<GM_intersection_t>();
    if (h) hits.assign(h, h + n);
    return GM_ERR_OK;
}

int GetIntersectionMode() { return FsGetIntersectionMode(); }
int CheckSubEntity(int entity) { return FsCheckSubEntity(entity); }
int IsPointOnEntity(int point, int other, int* flag) { return FsIsPointOnEntity(point, other, flag); }

HRESULT NameResultBodyOf(IUnknown* domain, int body, int featureId, int faces, int edges) {
    return NmNameResultBody(domain, body, featureId, faces, edges);
}

}  // namespace pf
