// Geometry library: the line in which two planes meet. Statuses as in
// geomcore.h.
#pragma once

#include <geomcore/geomcore.h>

// ---- the line where two planes meet ---------------------------------------------------
// The stand-in's bound of that line: half its length either side of its point.
inline constexpr double kGcPlaneLineHalfLength = 0.5;
// The parameters written for a line that cannot be bounded.
inline constexpr double kGcUnboundedStart = -1e30;
inline constexpr double kGcUnboundedEnd = 1e30;

struct HostPlaneRecord;
struct HostLineRecord;
// The line in which two planes (origin and normal of each record) meet: its
// direction the unit n1 x n2, its point the point of the line nearest the
// midpoint of the two origins, its interval [-kGcPlaneLineHalfLength,
// +kGcPlaneLineHalfLength]. Parallel planes (within the angular tolerance),
// null or non-finite normals or origins: GC_STATUS_DEGENERATE, the line's
// interval set to [kGcUnboundedStart, kGcUnboundedEnd] and the rest zero;
// null records: GC_STATUS_BAD_ARGUMENT. Returns the status (also written to
// *status when given).
int GcIntersectionCurve(const HostPlaneRecord* plane1, const HostPlaneRecord* plane2, HostLineRecord* line,
                        int* status);
