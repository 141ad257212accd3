// The platform calls of the intersection features: the line of two planes,
// curves imprinted into a growing wire, geometry detached from a part, wires
// from curves with the curve of each edge, and the part services' names of
// older intersection wires.
#pragma once

#include <featsvc/fs_intersection.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include "frame/PlatformGeometry.h"

#include <vector>

namespace pf {

// GcIntersectionCurve: the line of two planes (0, or the library's status).
int PlanesIntersectionLine(const HostPlaneRecord& a, const HostPlaneRecord& b, HostLineRecord* line);
// GM_REGION_imprint_curve: the new edges of the curve's piece.
int RegionImprintCurve(int region, int curve, const GM_interval_t& interval, std::vector<int>& newEdges);
// GM_PART_remove_geoms.
int PartRemoveGeoms(int part, const std::vector<int>& geometry);
// GM_CURVE_make_wire_body_2 of the curves over their intervals (options {1,
// tolerance, 1, 1, 1, 1, 0}): the body, its new edges and for each edge the
// index of the curve it was made from.
// allowDisjoint false: one connected wire only.
int CurvesMakeWireBodyIndexed(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                              double tolerance, int* body, std::vector<int>& edges, std::vector<int>& curveOfEdge,
                              bool allowDisjoint = true);
// FsComputeIntersectionInput.
HRESULT ComputeIntersectionInput(const std::vector<FsIntersectionEdgeInput>& edges, IUnknown* part, int featureId,
                                 IUnknown* feature);
// FuEdgeMidPoint, FuEdgeTangentAtPoint.
int EdgeMidPointOf(int edge, tagGPosition* point);
int EdgeTangentAtPoint(int edge, const tagGPosition& point, tagGUnitVector* tangent);
// EdgeTangentAtPoint's answer for a vertex (which has no tangent of its own).
inline constexpr int kTangentAtVertex = FU_TANGENT_at_vertex;
// FuAskTagAttdef: 1 with *attdef set, 0 when the definition cannot be had.
int AskTagAttdef(int* attdef);
// GM_FACE_section_by_plane: the pieces of the line where a plane face with
// straight edges meets the plane, in closed form. *answered false (and no
// curves) when the face needs the general section.
int FaceSectionByPlane(int face, const HostPlaneRecord& plane, std::vector<BoundedCurve>& curves, bool* answered);

}  // namespace pf
