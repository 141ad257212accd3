/*
 * Passes B-surface work to the geometry library and the kernel and hands their status back
 * unchanged. Only the crease search does more: it turns kernel-allocated arrays into vectors, so
 * its caller has nothing to free.
 */
#include "frame/PlatformBsurfExtend.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_bsurf_extend.h>
#include <stgutil/sg_surface.h>

namespace pf {

int SurfaceRecordFromKernel(int surface, const double box[4], double tolerance, GcGeometryHandle* record) {
    return SgSurfaceRecordFromKernel(surface, box, tolerance, record);
}

int MakeKernelSurface(const GcGeometryHandle& record, int* surface) { return SgMakeKernelSurface(&record, surface); }

int CopySplineSurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy) {
    return GcCopySplineSurface(surface, copy);
}

void FreeSurfaceData(GcBSurfaceRecord* surface) { GcFreeSurfaceData(surface); }

int FreeSurface(GcGeometryHandle* handle) { return GcFreeSurface(handle); }

int ExtendSurfaceRecord(const GcBSurfaceRecord& surface, double distance, bool alongMin, bool alongU, int kind,
                        GcBSurfaceRecord** extended) {
    return GcExtendSurface(surface, distance, alongMin ? 1 : 0, alongU ? 1 : 0, kind, extended);
}

int CopySurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy) { return GcCopySurface(surface, copy); }

int WriteSpline(const GcBSurfaceRecord& surface, GcBSurfaceRecord** spline) { return S2WriteSpline(surface, spline); }

// The record goes in by double pointer, which lets the library replace it; go on with *spline
// afterwards, not with a pointer saved before the call.
int InsertKnots(GcBSurfaceRecord** spline, double length, int side) { return S3InsertKnots(spline, length, side); }

int WriteSurfaceRecord(std::FILE* file, const GcBSurfaceRecord& surface) { return GcWriteSurface(file, surface); }

int SurfMakeCurveUIsoparam(int surface, double u, int* curve) {
    return GM_SURF_make_curve_u_isoparam(surface, u, curve);
}

int BsurfFindG1Discontinuity(int bsurf, std::vector<double>& u, std::vector<double>& v) {
    int nu = 0, nv = 0;
    double* us = nullptr;
    double* vs = nullptr;
    // Emptied before the call, so an error leaves both vectors empty instead of holding an earlier
    // surface's knots.
    u.clear();
    v.clear();
    const int err = GM_BSURF_find_g1_discontinuity(bsurf, &nu, &us, &nv, &vs);
    if (!err) {
        // A direction without an array stays empty. With nu = 2 and us = {0.25, 0.5}, u becomes
        // those two values, whatever v gets.
        if (us) u.assign(us, us + nu);
        if (vs) v.assign(vs, vs + nv);
    }
    // The kernel's arrays are released on the error path too, and only after their values are
    // copied.
    GM_MEMORY_free(us);
    GM_MEMORY_free(vs);
    return err;
}

int FaceSimplifyGeom(const std::vector<int>& faces, int* changed) {
    return GM_FACE_simplify_geom(static_cast<int>(faces.size()), faces.data(), changed);
}

}  // namespace pf
