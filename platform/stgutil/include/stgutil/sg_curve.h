// The spline library's curve records and the conversions between them and
// kernel curves, with arc-length measures on kernel curves.
#pragma once

#include <geomcore/gc_curves.h>
#include <gmkernel/gm_geom.h>

#include <cstddef>

extern "C" {

// Record types.
enum {
    SG_CURVE_bspline = 16,           // a B-curve (built clamped)
    SG_CURVE_clamped_bspline = 27,   // a clamped B-curve
};

// A curve record of the spline library: pure data. Arrays belong to the
// record (GcFreeCurveData releases them).
typedef struct SgCurveData_s {
    int type;              // SG_CURVE_*
    int degree;
    int n_poles;
    int rational;          // 1: weights holds one weight per pole
    double* poles;         // n_poles * 3 (x, y, z; not multiplied by the weight)
    double* weights;       // n_poles, or null when not rational
    int n_knots;           // distinct knot values
    double* knots;
    int* mults;
    double interval[2];    // the parameter interval the record stands for
} SgCurveData;

// Buffers of the spline library (null when out of memory) and their release.
void* GfAlloc(size_t bytes);
void GfFree(void* block);
// Releases the arrays of a record and zeroes it (a null record is ignored).
void GcFreeCurveData(SgCurveData* record);

// A curve record (SG_CURVE_bspline, allocated with GfAlloc, released with
// GcFreeRecord) of a geometry-library B-curve record held by the handle: the
// knot vector folded into distinct knots and multiplicities. GC_STATUS_OK, or
// GC_STATUS_BAD_ARGUMENT for a handle that holds no B-curve or a null output
// (*record is then null).
int GcCurveRecordFromHandle(const GcGeometryHandle* handle, SgCurveData** record);
// Converts the record to the given type: SG_CURVE_clamped_bspline needs the
// end knots at full multiplicity (degree + 1); SG_CURVE_bspline is always
// taken. GC_STATUS_BAD_ARGUMENT for another type, a record that is not
// clamped, or null.
int GcCurveRecordConvert(SgCurveData* record, int type);
// The start position of the curve a record describes (the point at the
// start of its interval). GC_STATUS_BAD_ARGUMENT for null or an empty record.
int GcCurveFromData(const SgCurveData* record, tagGPosition* start);
// Releases a record of GcCurveRecordFromHandle: its arrays and the record
// (null is ignored).
void GcFreeRecord(SgCurveData* record);

// The record of a kernel B-curve, clamped: a periodic curve is opened at its
// first knot by knot insertion. Returns a kernel error (0 success).
int SgCurveRecordFromBCurve(int bcurve, SgCurveData* record);
// A kernel curve from the record (type SG_CURVE_clamped_bspline or
// SG_CURVE_bspline), with its interval. Returns a kernel error; a record that
// does not describe a clamped B-curve gives GM_ERR_bad_argument.
int SgMakeKernelCurve(const SgCurveData* record, int type, int* curve, GM_interval_t* interval);

// The length of the curve over the interval.
int SgAskCurveLength(int curve, const GM_interval_t* interval, double* length);
// The parameter at arc length `distance` along the curve within the
// interval: measured from the interval's start running with the curve when
// forward is 1, from the interval's end running against it when forward is
// 0. A distance beyond the interval's length gives GM_ERR_bad_argument.
int SgCurveParameterAtDistance(int curve, const GM_interval_t* interval, double distance, int forward, double* t);

// Elements of a planar profile: a line, or a circular arc from start to end
// about the centre, counter-clockwise about the plane's normal (equal ends
// give a full circle).
enum {
    SG_ELEMENT_line = 1,
    SG_ELEMENT_arc = 2,
};
// A kernel line or circle of the element with its interval (a line's runs
// over [0, length], an arc's over [0, angle] from the start). Returns a
// kernel error; a degenerate element gives GM_ERR_bad_argument.
int SgMakeKernelCurveOfElement(int type, const double* start, const double* end, const double* centre,
                               const double* normal, int* curve, GM_interval_t* interval);

}  // extern "C"
