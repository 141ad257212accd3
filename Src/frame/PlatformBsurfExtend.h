// Growing faces on B-surfaces: B-spline surface records of the geometry
// library and the kernel calls around them.
#pragma once

#include <geomcore/gc_surfaces.h>

#include <cstdio>
#include <vector>

namespace pf {

// SgSurfaceRecordFromKernel: the B-spline surface record of the surface
// over the box (u low, v low, u high, v high); the kernel error.
int SurfaceRecordFromKernel(int surface, const double box[4], double tolerance, GcGeometryHandle* record);
// SgMakeKernelSurface: a new kernel B-surface of the record.
int MakeKernelSurface(const GcGeometryHandle& record, int* surface);
// GcCopySplineSurface, GcFreeSurfaceData, GcFreeSurface: the library's status.
int CopySplineSurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy);
void FreeSurfaceData(GcBSurfaceRecord* surface);
int FreeSurface(GcGeometryHandle* handle);
// GcExtendSurface: the library's status.
int ExtendSurfaceRecord(const GcBSurfaceRecord& surface, double distance, bool alongMin, bool alongU, int kind,
                        GcBSurfaceRecord** extended);
// GcCopySurface (the lip tools' name of the same copy), S2WriteSpline and
// S3InsertKnots (side 0 u low, 1 u high, 2 v low, 3 v high): the library's
// status.
int CopySurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy);
int WriteSpline(const GcBSurfaceRecord& surface, GcBSurfaceRecord** spline);
int InsertKnots(GcBSurfaceRecord** spline, double length, int side);
// GcWriteSurface: the library's status.
int WriteSurfaceRecord(std::FILE* file, const GcBSurfaceRecord& surface);

int SurfMakeCurveUIsoparam(int surface, double u, int* curve);          // GM_SURF_make_curve_u_isoparam
// GM_BSURF_find_g1_discontinuity: the knots of creases in u and in v.
int BsurfFindG1Discontinuity(int bsurf, std::vector<double>& u, std::vector<double>& v);
// GM_FACE_simplify_geom: the faces onto planes where they are planar.
int FaceSimplifyGeom(const std::vector<int>& faces, int* changed);

}  // namespace pf
