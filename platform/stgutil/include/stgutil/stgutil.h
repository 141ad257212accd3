// Geometry records of kernel entities: the bridge between the kernel
// layer's curves and the geometry library's records (gc_curves.h).
#pragma once

#include <geomcore/gc_curves.h>

extern "C" {

// A B-curve record (GcRecordBCurve) of the edge's curve over the edge's
// interval, exact where the curve has a B-spline form, else within
// tolerance. Answers the kernel error (0 success); *record is cleared first.
int SgCurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record);
// The same record by the conversion the straightness tests use: the edge's
// curve over the edge's interval within tolerance, as a B-curve record.
int SgCurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record);

// One B-curve record (GcRecordBCurve) of a chain of edges joined end to end
// (ends within the tolerance; each edge's curve within it too). The chain
// grows from the first edge, which keeps its own direction, at both ends;
// edges that do not join it make further pieces, counted in *pieces (when
// given) and left out of the record. Answers the kernel error (0 success);
// *record is cleared first.
int SgCurveRecordFromEdgeChain(int n_edges, const int* edges, double tolerance, GcGeometryHandle* record,
                               int* pieces);

// The record of a kernel curve over an interval: a circle or an ellipse as
// an arc record (GcRecordArc) over the same angles, anything else as a
// B-curve record (GcRecordBCurve) within tolerance. Answers the kernel
// error (0 success); *record is cleared first.
int SgCurveRecordFromCurveInterval(int curve, const double interval[2], double tolerance, GcGeometryHandle* record);
// The kernel curve of a record and the interval the record covers on it: a
// line or segment as a line, an arc as a circle or an ellipse, a B-curve as
// a B-curve. Answers the kernel error (0 success).
int SgKernelCurveFromRecord(const GcGeometryHandle* record, int* curve, double interval[2]);

// Frees a geometry record made by this library or the geometry library and
// clears the handle. 0, or a non-zero status for a record of an unknown
// type (left alone).
int SgFreeGeometryRecord(GcGeometryHandle* record);

}  // extern "C"
