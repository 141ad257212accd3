// The library's calls of the geometry library's surface records and wrap of
// planar curve records: the one surface record of a set of faces (analytic,
// B-spline, or B-spline forms merged), the wrap data of a target record and
// a sketch plane, the wrap of a curve record onto it and the kernel curve of
// the wrapped record. Part of the platform facade (frame/Platform.h):
// record makers answer the kernel error, library operations their status.
#pragma once

#include <stgutil/sg_record_ops.h>
#include <stgutil/sg_wrap.h>

#include <vector>

namespace pf {

// SgSurfaceRecordFromPeriodicFace: the analytic record of a plane,
// cylinder or cone face over its parameter box.
int AnalyticSurfaceRecordOfFace(int face, double tolerance, GcGeometryHandle* record);
// SgSurfaceRecordFromKernel: a kernel surface over a parameter box.
int SurfaceRecordOfKernelSurface(int surface, const double box[4], double tolerance, GcGeometryHandle* record);
// SgSurfaceRecordFromFace (face, 0, 1, tolerance): the face's B-spline form.
int BSplineSurfaceRecordOfFace(int face, double tolerance, GcGeometryHandle* record);
// GcOp257: a copy of the spline surface a record holds.
int SplineSurfaceOfRecord(const GcGeometryHandle& record, GcBSurfaceRecord** surface);
// GcSurfaceOperation (surface, make record): a record holding a copy.
int RecordOfSplineSurface(const GcBSurfaceRecord* surface, GcGeometryHandle* record);
// S3MergeSurfaces: the surfaces joined along whole common iso-boundaries.
int MergeSplineSurfaces(const std::vector<GcBSurfaceRecord*>& surfaces, double tolerance,
                        GcBSurfaceRecord** merged);
// SgFreeSurfaceRecord / GcFreeSurfaceData.
void FreeSurfaceRecord(GcGeometryHandle* record);
void FreeSplineSurface(GcBSurfaceRecord* surface);

// GcWrapOp620: the wrap data of a target record and a sketch plane (and the
// spline surface of a B-spline target); the library's status.
int PrepareWrap(const GcGeometryHandle& target, const GM_axis2_t& sketchPlane, GcWrapData* data,
                GcBSurfaceRecord** spline);
// GcWrapOp621 (analytic target) or GcWrapOp622 (a spline surface given):
// the planar curve record wrapped; the library's status.
int WrapCurveRecord(const GcGeometryHandle& target, const GcBSurfaceRecord* spline, const GcGeometryHandle& curve,
                    const GcWrapData& data, SgCurveData* wrapped);
// GcWrapOp92: the kind of a wrapped record.
int WrappedRecordKind(const SgCurveData& wrapped, int* kind);
// GcWrapOp552 (clamp 1): a wrapped record of kind 3 in clamped form;
// *converted 0 when it was clamped already.
int ClampWrappedRecord(const SgCurveData& wrapped, double tolerance, int* converted, SgCurveData* record);
// GcFreeWrapData.
void FreeWrapData(GcWrapData* data);
// SgProjectCurveRecord: a kernel curve over an interval as a B-curve record.
int CurveRecordOfKernelCurve(int curve, const GM_interval_t& interval, double tolerance, GcGeometryHandle* record);
// SgExactCurveOfBCurve: the kernel line or circle a B-curve exactly is
// over the interval (*exact 0 for any other curve).
int ExactCurveOfBCurve(int curve, const GM_interval_t& interval, double tolerance, int* exact,
                       GM_interval_t* exactInterval);

}  // namespace pf
