// The geometry library's wrap of planar curve records onto a target
// surface record (the kernel's wrap of a planar curve, gm_wrap.h): the
// analytic surface record of a face, the wrap data of a surface and a
// sketch plane, the wrap of a record and the kind and conversion of the
// wrapped record.
#pragma once

#include <gmkernel/gm_types.h>
#include <stgutil/sg_curve.h>
#include <stgutil/sg_surface.h>

extern "C" {

// The type of an analytic surface record in a GcGeometryHandle.
enum : unsigned char { GcRecordAnalyticSurface = 23 };
// Kinds of analytic surface records.
enum {
    GC_SURFACE_plane = 1,
    GC_SURFACE_cylinder = 2,
    GC_SURFACE_cone = 3,
};
// A plane, cylinder or cone: the frame of the kernel surface (origin, axis
// or normal, x direction), the radius in the plane of the origin (cylinder,
// cone), the half angle (cone), and the parameter box of the face it was
// made from (u low, v low, u high, v high). One malloc block.
typedef struct GcAnalyticSurfaceRecord_s {
    int kind;  // GC_SURFACE_*
    int reserved;
    tagGPosition origin;
    tagGUnitVector axis;
    tagGUnitVector xDirection;
    double radius;
    double halfAngle;
    double box[4];
} GcAnalyticSurfaceRecord;
static_assert(sizeof(GcAnalyticSurfaceRecord) == 128);

// The analytic record (GcRecordAnalyticSurface) of a face on a plane,
// cylinder or cone, over the face's parameter box; free it with
// SgFreeSurfaceRecord. tolerance: the distance within which the record's
// surface stands for the face (finite and positive; analytic records are
// exact). Answers the kernel error; GM_ERR_bad_argument for a face on
// another surface, a bad tolerance or a null output (*record cleared).
int SgSurfaceRecordFromPeriodicFace(int face, double tolerance, GcGeometryHandle* record);
// Frees an analytic or B-spline surface record and clears the handle
// (a handle without a record is left as it is). GC_STATUS_BAD_ARGUMENT
// for another record type.
int SgFreeSurfaceRecord(GcGeometryHandle* record);

// Statuses of the wrap operations (besides geomcore.h's).
enum {
    GC_WRAP_not_developed = 5,  // the surface cannot take the sketch plane (as GM_WRAP_status_not_developed)
    GC_WRAP_outside = 14,       // the curve lies wholly beyond the surface
    GC_WRAP_no_memory = -13,
};

// What a wrap needs of its target: a kernel surface of the target record,
// the sketch plane (origin, normal, x direction) and the fit tolerance
// (McGetFitTolerance when the data were made). Freed by GcFreeWrapData.
typedef struct GcWrapData_s {
    int surface;  // kernel surface (owned)
    int kind;     // GcRecordAnalyticSurface or GcRecordBSurface
    GM_axis2_t plane;
    double fitTolerance;
} GcWrapData;

// Wrap data of a target record (analytic or B-spline) and a sketch plane:
// a B-spline target also hands out a copy of its spline surface in *spline
// (release with GcFreeSurfaceData; null for analytic targets); a flat one
// (degree 1 both ways, its poles on one plane: a plane face's B-spline
// form) is wrapped onto as that plane, which must face the sketch. *status:
// GC_STATUS_OK; GC_WRAP_not_developed for a plane (or flat record) not parallel to the
// sketch or a cylinder whose axis is not parallel to it (cones and
// B-surfaces are tried curve by curve); GC_STATUS_BAD_ARGUMENT for null
// arguments, unknown records or a sketch plane that is not a finite frame;
// else the kernel error. *data is cleared first.
void GcWrapOp620(const GcGeometryHandle* target, const GM_axis2_t* sketchPlane, GcWrapData* data,
                 GcBSurfaceRecord** spline, int* status);
// Wraps a planar curve record (a B-curve record of the sketch plane, as
// SgProjectCurveRecord makes) onto an analytic target: *wrapped the curve
// record on the surface (release with GcFreeCurveData). *status
// GC_STATUS_OK, GC_WRAP_not_developed, GC_WRAP_outside, GC_STATUS_BAD_ARGUMENT
// (null arguments, a target of another kind) or a kernel error.
void GcWrapOp621(const GcGeometryHandle* target, const GcGeometryHandle* curve, const GcWrapData* data,
                 SgCurveData* wrapped, int* status);
// The same onto the spline surface of a B-spline target.
void GcWrapOp622(const GcBSurfaceRecord* spline, const GcGeometryHandle* curve, const GcWrapData* data,
                 SgCurveData* wrapped, int* status);
// Kinds of wrapped records (GcWrapOp92).
enum {
    GC_WRAPPED_spline = 3,    // a B-curve record still to be put in clamped form (GcWrapOp552)
    GC_WRAPPED_clamped = 27,  // a clamped B-curve record (SG_CURVE_clamped_bspline), ready for SgMakeKernelCurve
};
// The kind of a wrapped record: GC_STATUS_OK or GC_STATUS_BAD_ARGUMENT (null
// or empty records).
int GcWrapOp92(const SgCurveData* wrapped, int* kind);
// A wrapped record of kind GC_WRAPPED_spline in clamped form: *converted 1
// and *record the new record (release with GcFreeCurveData), or 0 when the
// record was clamped already. clamp: 1; tolerance: the fit tolerance
// (finite, positive). *status GC_STATUS_OK or GC_STATUS_BAD_ARGUMENT.
void GcWrapOp552(const SgCurveData* wrapped, int clamp, double tolerance, int* converted, SgCurveData* record,
                 int* status);
// Deletes the kernel surface of the wrap data and clears it.
void GcFreeWrapData(GcWrapData* data);

}  // extern "C"

extern "C" {

// The exact kernel line or circle a kernel curve is over the interval, when
// it is one: a B-curve of degree 1 whose vertices lie on one straight line
// in order becomes a line (interval [0, length]); a rational B-curve of
// degree 2 whose every span lies on one circle (each span is a conic, so
// points on the circle at more than five places of a span prove it) and
// runs one way round becomes a circle starting at the interval's start
// (interval [0, angle], 2 pi when closed). The records of the geometry
// library hold lines and arcs as such B-curves; this turns them back, so a
// curve that went through a record keeps its class. *exact is 0 (and
// *exactInterval untouched) for any other curve. tolerance: how far a point
// may lie off the line or circle (finite, positive). Answers the kernel
// error.
int SgExactCurveOfBCurve(int curve, const GM_interval_t* interval, double tolerance, int* exact,
                         GM_interval_t* exactInterval);

}  // extern "C"
