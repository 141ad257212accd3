/*
 * Wraps the kernel, geometry-library and part-service calls that intersection work needs: the line
 * of two planes, curves imprinted into a region or joined into a wire, geometry removed from a
 * part, and the section of a face by a plane. The functions keep no state and hand the callee's
 * status back; the one error raised here is for curve and interval lists of different length.
 * Arrays the kernel allocates land in KernelArray locals and are copied into the caller's vectors,
 * which are emptied first so that a failed call leaves no entries of an earlier one.
 */
#include "frame/PlatformIntersections.h"

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <geomcore/gc_planes.h>
#include <gmkernel/gm_face_plane.h>
#include <gmkernel/gm_wire_imprint.h>

#include "frame/PlatformKernel.h"

namespace pf {

int PlanesIntersectionLine(const HostPlaneRecord& a, const HostPlaneRecord& b, HostLineRecord* line) {
    return GcIntersectionCurve(&a, &b, line, nullptr);
}

int RegionImprintCurve(int region, int curve, const GM_interval_t& interval, std::vector<int>& newEdges) {
    newEdges.clear();
    int n = 0;
    KernelArray made;
    const int err = GM_REGION_imprint_curve(region, curve, interval, &n, made.As<int>());
    if (!err) newEdges.assign(made.Get<int>(), made.Get<int>() + n);
    return err;
}

int PartRemoveGeoms(int part, const std::vector<int>& geometry) {
    return GM_PART_remove_geoms(part, static_cast<int>(geometry.size()), geometry.data());
}

int CurvesMakeWireBodyIndexed(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                              double tolerance, int* body, std::vector<int>& edges, std::vector<int>& curveOfEdge,
                              bool allowDisjoint) {
    edges.clear();
    curveOfEdge.clear();
    // Curve i is cut to interval i, and the kernel is told one count for both arrays, so lists of
    // unequal length would make it read past the shorter one.
    if (curves.size() != intervals.size()) return GM_ERR_bad_argument;
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = tolerance;
    options.allow_disjoint = allowDisjoint ? 1 : 0;
    options.allow_general = 1;
    options.check = 1;
    options.want_edges = 1;
    int n = 0;
    KernelArray made, index;
    const int err = GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                              &options, body, &n, made.As<int>(), index.As<int>());
    if (err) return err;
    edges.assign(made.Get<int>(), made.Get<int>() + n);
    // Both lists have n entries: curveOfEdge[i] belongs to edges[i], and two edges may carry the
    // same index when one curve was split.
    curveOfEdge.assign(index.Get<int>(), index.Get<int>() + n);
    return GM_ERR_OK;
}

HRESULT ComputeIntersectionInput(const std::vector<FsIntersectionEdgeInput>& edges, IUnknown* part, int featureId,
                                 IUnknown* feature) {
    return FsComputeIntersectionInput(static_cast<int>(edges.size()), edges.data(), part, featureId, feature);
}

int EdgeMidPointOf(int edge, tagGPosition* point) { return FuEdgeMidPoint(edge, point); }
int EdgeTangentAtPoint(int edge, const tagGPosition& point, tagGUnitVector* tangent) {
    return FuEdgeTangentAtPoint(edge, &point, tangent);
}
int AskTagAttdef(int* attdef) { return FuAskTagAttdef(attdef); }

int FaceSectionByPlane(int face, const HostPlaneRecord& plane, std::vector<BoundedCurve>& curves, bool* answered) {
    curves.clear();
    *answered = false;
    const GM_vector_t origin{{plane.origin[0], plane.origin[1], plane.origin[2]}};
    const GM_vector_t normal{{plane.normal[0], plane.normal[1], plane.normal[2]}};
    GM_logical_t done = 0;
    int n = 0;
    KernelArray made, bounds;
    const int err = GM_FACE_section_by_plane(face, origin, normal, &done, &n, made.As<int>(), bounds.As<GM_interval_t>());
    // On an error *answered is still false and curves still empty, so the caller must look at the
    // returned code before it turns to the general section.
    if (err) return err;
    const int* c = made.Get<int>();
    const GM_interval_t* b = bounds.Get<GM_interval_t>();
    for (int i = 0; i < n && c && b; ++i) curves.push_back(BoundedCurve{c[i], b[i]});
    *answered = done != 0;
    return GM_ERR_OK;
}

}  // namespace pf
