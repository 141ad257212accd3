// Platform facade: measures, intersections, plane projections and chain
// analysis of the geometry library's curve records (GcGeometryHandle), their
// release, and the end points of profile elements. Statuses are the
// geometry library's (0 success).
#pragma once

#include <geomcore/gc_curves.h>
#include <geomcore/gc_objects.h>

#include <vector>

namespace pf {

// GcCurveLength: the record's arc length and the parameter it is measured from.
int CurveRecordLength(const GcGeometryHandle& curve, double* start, double* length);
// GcCurvePointAt: the record's point at parameter t.
int CurveRecordPointAt(const GcGeometryHandle& curve, double t, tagGPosition* point);
// GcIntersectCurves: every point where the two records meet within the
// tolerance, in the order along the first.
int IntersectCurveRecords(const GcGeometryHandle& a, const GcGeometryHandle& b, double tolerance,
                          std::vector<GcCurveIntersection>& hits);
// GcProjectCurveToPlane: the record projected onto the plane (release the
// result with FreeCurveHandle).
int ProjectCurveRecordToPlane(const GcGeometryHandle& curve, const tagGPosition& origin,
                              const tagGUnitVector& normal, double tolerance, GcGeometryHandle* projected);
// GcFreeObject: frees the handle's record and clears the handle (a handle
// without a record is left alone).
int FreeCurveHandle(GcGeometryHandle* handle);
// GcAnalyseCurveChain: the records taken as one chain in order: closed,
// planar, chain class and plane point within the tolerance.
int AnalyseCurveChain(const std::vector<GcGeometryHandle>& curves, double tolerance, GcCurveChainAnalysis* analysis);
// GcCurveEndPoints: the start and end points of a profile element's curve.
int ProfileElementEndPoints(const HostCurveRecord& element, tagGPosition* start, tagGPosition* end);

}  // namespace pf
