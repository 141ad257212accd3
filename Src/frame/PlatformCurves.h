// Platform facade: measures, intersections and plane projections of the
// geometry library's curve records (GcGeometryHandle). Statuses are the
// geometry library's (0 success).
#pragma once

#include <geomcore/gc_curves.h>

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
// result with FreeGeometryRecord).
int ProjectCurveRecordToPlane(const GcGeometryHandle& curve, const tagGPosition& origin,
                              const tagGUnitVector& normal, double tolerance, GcGeometryHandle* projected);

}  // namespace pf
