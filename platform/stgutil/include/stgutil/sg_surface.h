// Geometry records of kernel surfaces: the bridge between the kernel
// layer's B-surfaces and the geometry library's B-spline surface records
// (geomcore/gc_surfaces.h).
#pragma once

#include <geomcore/gc_surfaces.h>

extern "C" {

// A B-spline surface record (GcRecordBSurface) of the surface over the uv
// box (u low, v low, u high, v high): a B-surface covering exactly that box
// is taken as it is, anything else is first made a B-surface over the box
// within tolerance. Answers the kernel error (0 success), GM_ERR_bad_argument
// for null outputs, a box that is not finite or a surface whose B-spline
// form is not clamped (periodic); *record is cleared first.
int SgSurfaceRecordFromKernel(int surface, const double box[4], double tolerance, GcGeometryHandle* record);
// A new kernel B-surface of a record (GcRecordBSurface), exact. Answers the
// kernel error (0 success); GM_ERR_bad_argument for another record type or
// a record that is not a valid clamped B-spline surface.
int SgMakeKernelSurface(const GcGeometryHandle* record, int* surface);

}  // extern "C"
