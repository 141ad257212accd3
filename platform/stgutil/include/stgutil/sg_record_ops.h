// Operations of the geometry library on its records that the wrap of a
// sketch and the merge of a derived curve use: the plane and the tangent of
// a curve record, distances to it, kernel curves as B-curve records, the
// cut and the merge of spline-library curve records with their text dump,
// and B-spline surface records of faces with the merge of several into one.
#pragma once

#include <stgutil/sg_curve.h>
#include <stgutil/sg_surface.h>

#include <cstdio>

extern "C" {

// Statuses beyond geomcore.h's.
enum {
    GC_STATUS_NO_PLANE = 14,      // a straight curve spans no plane
    GC_STATUS_NOT_MERGED = 1,     // the surfaces cannot be joined into one
};

// ---- curve records (gc_curves.h) --------------------------------------------------------
// The unit normal of the plane a curve record lies in (least-squares fit
// through points spread over its range, as GcFitPlane). *status
// GC_STATUS_OK; GC_STATUS_NO_PLANE for a straight record; GC_STATUS_DEGENERATE
// for a record that leaves its plane by more than tolerance;
// GC_STATUS_BAD_ARGUMENT for null arguments, an unknown record or a
// tolerance that is not finite and positive. Returns the status.
int GcConvertToSplineCurve(const GcGeometryHandle* curve, double tolerance, tagGUnitVector* normal, int* status);
// The point and the unit tangent of a record at parameter t (either output
// may be null). GC_STATUS_DEGENERATE where the record stands still;
// GC_STATUS_BAD_ARGUMENT for null or unknown records and a t that is not
// finite.
int GcCurveEvaluateAt(const GcGeometryHandle* curve, double t, tagGPosition* point, tagGUnitVector* tangent);
// The distance from a point to the record over its range (its nearest
// point). *status as the answer: GC_STATUS_OK, or GC_STATUS_BAD_ARGUMENT
// for null arguments, an unknown record or a point that is not finite.
int GcDistancePointToCurve(const GcGeometryHandle* curve, const tagGPosition* point, double* distance, int* status);

// A B-curve record (GcRecordBCurve) of a kernel curve over the interval:
// exact where the curve has a B-spline form, else within tolerance.
// Answers the kernel error (0 success): GM_ERR_bad_argument for null
// arguments, an interval that is not finite or empty, or a tolerance that
// is not finite and positive. *record is cleared first.
int SgProjectCurveRecord(int curve, const GM_interval_t* interval, double tolerance, GcGeometryHandle* record);

// ---- cut and merge of spline-library curve records (sg_curve.h) -------------------------
// The piece of a record between two parameters inside its interval, as a
// new clamped record (*piece; release with GcFreeCurveData). *status 0, or
// non-zero: GC_STATUS_BAD_ARGUMENT for null arguments, numbers that are not
// finite, start not below end or beyond the record's interval; a kernel
// error when the record describes no curve.
void GcMergeOp471(const SgCurveData* record, double start, double end, SgCurveData* piece, int* status);
// Modes of GcMergeOp411.
enum {
    GC_MERGE_in_order = 1,      // the pieces join in the order given, each end to the next start
    GC_MERGE_keep_corners = 1,  // joints are kept where they are (no smoothing)
};
// The merge of n records that join end to start, in order, into one
// clamped record (*merged; release with GcFreeCurveData): its shape is the
// pieces' own (joints kept), its parameter runs on from the first piece's
// interval. gap: the largest distance allowed between one piece's end and
// the next piece's start; the next piece is moved onto the end when they
// are that close. *status 0, or non-zero: GC_STATUS_BAD_ARGUMENT for null
// arguments, n below 1, other modes or a gap that is not finite and
// positive; GC_STATUS_DEGENERATE for pieces further apart than the gap; a
// kernel error when a record describes no curve.
void GcMergeOp411(int n, const SgCurveData* pieces, int order, double gap, int corners, SgCurveData* merged,
                  int* status);
// The record as text: "type T degree D poles N rational R", the interval,
// the knots with their multiplicities, one line per pole "i x y z w" (17
// significant digits). GC_STATUS_BAD_ARGUMENT for a null file or record.
int GcWriteCurve(std::FILE* file, const SgCurveData* record);

// ---- B-spline surface records (gc_surfaces.h) -------------------------------------------
// The B-spline surface record (GcRecordBSurface) of a face's surface over
// the face's parameter box, within tolerance (as SgSurfaceRecordFromKernel);
// a face all round a periodic surface (a whole cylinder) is made as two
// halves joined where they meet.
// reserved: 0; bspline: 1 (the only form made). Answers the kernel error;
// GM_ERR_bad_argument for other values or null outputs. *record is cleared
// first.
int SgSurfaceRecordFromFace(int face, int reserved, int bspline, double tolerance, GcGeometryHandle* record);
// The spline surface a record handle holds, copied (*surface; release with
// GcFreeSurfaceData). GC_STATUS_BAD_ARGUMENT for another record type, an
// invalid record or null outputs (*surface null).
int GcOp257(const GcGeometryHandle* record, GcBSurfaceRecord** surface);
// Operations of GcSurfaceOperation.
enum { GC_SURFACE_make_record = 1 };
// GC_SURFACE_make_record: a record handle (GcRecordBSurface) holding a copy
// of the spline surface; free it with GcFreeSurface. BAD_ARGUMENT for
// another operation, an invalid surface or a null output (*record cleared).
int GcSurfaceOperation(const GcBSurfaceRecord* surface, int operation, GcGeometryHandle* record);
// One spline surface of n surfaces joined along whole common iso-boundaries:
// each next surface found among those left that shares a whole side with
// the surface grown so far (same degree and knots across the side up to
// scale, poles within tolerance; either surface may run either way or with
// u and v swapped) is added at that side with a C0 joint. The result's
// parameter box starts at the first surface's. *merged is released with
// GcFreeSurfaceData. *status GC_STATUS_OK, or GC_STATUS_NOT_MERGED (*merged
// null) when some surface shares no whole side, and for null arguments, n
// below 1, invalid surfaces or a tolerance that is not finite and positive.
// Returns the status.
int S3MergeSurfaces(int n, const GcBSurfaceRecord* const* surfaces, double tolerance, GcBSurfaceRecord** merged,
                    int* status);

}  // extern "C"
