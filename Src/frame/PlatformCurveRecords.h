// The library's calls of the geometry library's curve records: parameters,
// derivatives, reversal, boxes and chains of records, the plane test of a
// surface record, and the conversions between kernel curves and records.
// Part of the platform facade (frame/Platform.h): geometry-library calls
// return its status (0 success), conversions the kernel error.
#pragma once

#include <geomcore/gc_chains.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>

#include <vector>

struct HostGeometryObject;

namespace pf {

// ---- records ---------------------------------------------------------------------------
int RecordPointAtFraction(const GcGeometryHandle& curve, double fraction, double* t);  // GcCurvePointAtFraction
// GcCurveEvaluate: the point and the first derivative at t.
int RecordEvaluate(const GcGeometryHandle& curve, double t, tagGPosition* point, tagGVector* derivative);
int RecordParamOfPoint(const GcGeometryHandle& curve, const tagGPosition& point, double* t);  // GcCurveParamOfPointOn
int RecordEndPoints(const GcGeometryHandle& curve, tagGPosition* start, tagGPosition* end);   // GcCurveEndPoints
int ReverseRecord(GcGeometryHandle* curve);                                 // GcReverseCurveRecord (in place)
int ReversedRecord(const GcGeometryHandle& curve, GcGeometryHandle* reversed);  // GcReverseCurve (a copy)
int CopyRecord(const GcGeometryHandle& curve, GcGeometryHandle* copy);      // GcCopyCurve
int RecordBox(const GcGeometryHandle& curve, tagGBox* box);                 // GcCurveBox
// GcCurveParameterTolerance: the parameter step that moves the point by
// the fit tolerance.
int RecordParameterTolerance(const GcGeometryHandle& curve, double fitTolerance, double* tolerance);
// GcChainCurves: the records joined end to end into chains (one record per
// chain, closure byte 0 open or 2 closed); free them with FreeChains.
int ChainRecords(const std::vector<GcGeometryHandle>& curves, double tolerance, std::vector<GcChainRecord>& chains);
int ChainEndPoints(const GcChainRecord& chain, tagGPosition* start, tagGPosition* end);  // GcChainEndPoints
void FreeChains(std::vector<GcChainRecord>& chains);                        // GcFreeChains
// GcSurfaceIsPlane: whether a 120-byte surface record holds a plane.
int SurfaceRecordIsPlane(const void* record, bool* isPlane);
tagGBox IntersectBoxes(const tagGBox& a, const tagGBox& b);                 // McIntersectBoxes

// ---- kernel curves and records ---------------------------------------------------------
// SgCurveRecordFromCurveInterval: the record of a kernel curve over an
// interval (arcs for circles and ellipses, else B-curves within tolerance).
int CurveRecordFromCurveInterval(int curve, const GM_interval_t& interval, double tolerance,
                                 GcGeometryHandle* record);
// SgKernelCurveFromRecord: a new kernel curve of a record and the interval
// the record covers on it.
int KernelCurveFromRecord(const GcGeometryHandle& record, int* curve, GM_interval_t* interval);

// ---- geometry objects of proxies -------------------------------------------------------
// GcCurveEndPoints of a proxy's curve object (a ring: both ends where its
// curve's interval starts).
int ObjectEndPoints(const HostGeometryObject& object, tagGPosition* start, tagGPosition* end);
// GcPointFromObject: the parameter of a position on a curve object's curve.
int PointFromObject(const HostGeometryObject& object, const tagGPosition& position, double* parameter);

}  // namespace pf
