// Curves through tables of points as the geometry library makes them: a
// point list and its polyline record, and the fit or periodic interpolation
// of the points. Every record comes back as a curve record of the spline
// library (sg_curve.h), turned into a kernel curve by SgMakeKernelCurve.
#pragma once

#include <stgutil/sg_curve.h>

extern "C" {

// A list of points of the geometry library: n points of three doubles.
typedef struct SgPointList_s {
    int n_points;
    double* points;  // n_points * 3 (x, y, z)
} SgPointList;

// A point list of n points (n >= 1), their coordinates zero, to be filled
// by the caller; released with GcFreeCurveByTable. *status GC_STATUS_OK, or
// GC_STATUS_BAD_ARGUMENT (n below 1, a null output) with *list null.
void GcOp69(int n, SgPointList** list, int* status);
// The polyline record of a point list: a degree-1 clamped B-curve through
// the points, its knots at the cumulative chord lengths from 0 (released
// with GcFreeRecord). *status GC_STATUS_OK; GC_STATUS_BAD_ARGUMENT for fewer
// than two points, a coordinate that is not finite or a null output;
// GC_STATUS_DEGENERATE for consecutive points closer than the session
// precision. *record is null on failure.
void GcOp356(const SgPointList* list, SgCurveData** record, int* status);
// Releases a point list of GcOp69 (null is ignored).
void GcFreeCurveByTable(SgPointList* list);

// Modes of GcCurveThroughPoints.
enum {
    GC_THROUGH_POINTS_fit = 2,       // a C2 fit of degree 3 to 8 within the fit value
    GC_THROUGH_POINTS_periodic = 3,  // a closed periodic interpolation
};
// A curve record through the n points (3 doubles each): mode 2 fits within
// the fit value, and interpolates (chord-length parameters, free ends) when
// the fit value is at or below the session precision; mode 3 interpolates
// a periodic curve (a last point equal to the first is dropped first). The
// record (clamped, released with GcFreeRecord) or null; *status
// GC_STATUS_OK, GC_STATUS_BAD_ARGUMENT (another mode, too few points,
// numbers the kernel refuses) or GC_STATUS_DEGENERATE (no curve found).
void GcCurveThroughPoints(int n, const double* points, double fitValue, int mode, SgCurveData** record,
                          int* status);

}  // extern "C"
