// The library's calls of the projections of curves and points onto sheets,
// bodies of copies of edges, checks of curve geometry, point bodies and the
// part services of intersection points. Each returns the kernel's (or the
// service's) status.
#pragma once

#include <com/com.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace pf {

// FuCurveProject: a curve projected along a direction onto a sheet, only
// ahead of it, and imprinted on the sheet's faces; the new sheet edges
// (none when it misses).
int CurveProject(int sheet, int curve, double tolerance, const tagGVector& direction, std::vector<int>& newEdges);
// FuBodyImprintCurves: a curve imprinted on a sheet as it lies on a face,
// else projected along the face normals first; the new edges.
int BodyImprintCurves(int sheet, int curve, double tolerance, std::vector<int>& newEdges);
// GM_TOPOL_make_general_body: one wire body of copies of the edges
// (branching and disjoint allowed).
int TopolMakeGeneralBody(const std::vector<int>& edges, int* body);
// GM_GEOM_check of a curve: the number of faults (0 for a good curve).
int GeomCheck(int geometry, int* faults);
int PointAskVertex(int point, int* vertex);                              // GM_POINT_ask_vertex
// GM_CURVE_intersect_curve within both intervals: the whole records.
int CurveIntersectCurveHits(int curve1, const GM_interval_t& interval1, int curve2, const GM_interval_t& interval2,
                            std::vector<GM_intersection_t>& hits);
// ---- part services of intersection points ----
int GetIntersectionMode();                                               // FsGetIntersectionMode (0: none)
int CheckSubEntity(int entity);                                          // FsCheckSubEntity
int IsPointOnEntity(int point, int other, int* flag);                    // FsIsPointOnEntity
// NmNameResultBody with the faces and edges flags given.
HRESULT NameResultBodyOf(IUnknown* domain, int body, int featureId, int faces, int edges);

}  // namespace pf
