// Feature utilities that construct geometry for the features: result
// entities added to a profile wire, and the crown profile of an end
// treatment.
#pragma once

#include <mathcore/mathcore.h>

extern "C" {

// ---- result entities --------------------------------------------------------------

// Adds the curve over the interval to the profile body (a wire body) as a
// new edge joined at the profile's free end(s): an end of the piece within
// 1e-6 of a free end vertex of the wire shares that vertex. At least one end
// must meet a free end. When the new edge closes the profile into one
// closed planar loop, the body becomes a sheet body whose one face is the
// region the loop bounds (its normal is the kernel's choice; callers that
// need a side test it). The body keeps its tag; its edges and vertices keep
// their tags and attributes.
//
// *count and *edges receive the new edge(s), *faceCount and *faces the new
// face (none while the profile stays open); the arrays are kernel memory
// (GM_MEMORY_free). faceCount and faces may be null when the faces are not
// wanted. On success a free curve is consumed (deleted); a curve that
// belongs to an edge stays with its edge. On failure the kernel error is
// returned and the body and the curve are unchanged.
int FuMakeResultEntities(int profileBody, int curve, const double interval[2], int* count, int** edges,
                         int* faceCount, int** faces);

// ---- crown profile ---------------------------------------------------------------------

// A curve handed out by the feature utilities: its type (FuCurveRecordBCurve)
// and the kernel curve over its parameter interval. The curve is a free
// kernel curve that the receiver owns (it makes a wire body of it over the
// interval, or deletes it).
enum : int { FuCurveRecordBCurve = 16 };
struct FuCurveRecord {
    int type;
    int curve;
    double interval[2];
};

// The crown profile of an extruded side: a planar curve that replaces the
// straight run of the side from its profile end P to its far end R.
//
// Frame: u is the unit side direction (the caller's `direction`, from P
// towards R), v the crown normal made orthogonal to u. The span w is the
// distance from P to R along u; R must lie on the line through P along u,
// and `width` must agree with w (both within 1e-6 relative). The crown
// bulges towards +v for a positive crown value and towards -v for a
// negative one; its magnitude is read as the kinds say:
//
//   height crown (radiusKind 0, takeoffKind 0): a circular arc through P
//     and R whose height above the middle of the span is |crownValue|
//     (0 < |crownValue| < w/2);
//   radius crown (radiusKind 1): a circular arc of radius |crownValue|
//     through P and R, the shorter of the two (|crownValue| > w/2); its
//     height follows from the radius, its takeoff angle too, so takeoffKind
//     and secondValue are not used;
//   takeoff crown (takeoffKind 1, radiusKind 0): a symmetric cubic that
//     leaves P, and reaches R, at the angle secondValue (radians, between 0
//     and pi/2) to the side and rises to the height |crownValue| in the
//     middle of the span (|crownValue| <= 3/8 w tan(secondValue), so that
//     the curve never turns back on itself).
//
// Arcs are exact (rational quadratic B-curves, weight cos of half the arc
// angle); every crown is a B-curve over [0, 1] from P (parameter 0) to R
// (parameter 1), symmetric about the middle of the span (parameter 0.5 is
// its highest point). The side and second codes are accepted for the
// callers' sake; the crown normal already carries the side the caller chose.
//
// Returns 0 and fills *record, or a negative value with *record cleared:
// -1 for a missing or inconsistent argument (null pointer, crown normal
// along the side, R off the side line, zero span, width disagreeing), -2 for
// a crown that cannot be made with these values (zero crown value, height
// too large for the span, radius too small, takeoff angle out of range),
// -3 when the kernel curve cannot be made.
int FuMakeCrownSurface(const tagGPosition* start, const tagGUnitVector* crownNormal,
                       const tagGUnitVector* direction, const tagGPosition* end, double width, int sideCode,
                       int secondCode, int radiusKind, double crownValue, int takeoffKind, double secondValue,
                       FuCurveRecord* record);

}  // extern "C"
