/*
 * Moves geometry between kernel entities, library records and spline surfaces, and wraps planar
 * curve records onto a target. PrepareWrap comes first: it yields the wrap data, and possibly a
 * spline surface, that WrapCurveRecord takes for each curve. The wrapped record can then be asked
 * for its kind and clamped. Records, spline surfaces and wrap data each have their own free call.
 */
#include "frame/PlatformWrapRecords.h"

namespace pf {

int AnalyticSurfaceRecordOfFace(int face, double tolerance, GcGeometryHandle* record) {
    return SgSurfaceRecordFromPeriodicFace(face, tolerance, record);
}

int SurfaceRecordOfKernelSurface(int surface, const double box[4], double tolerance, GcGeometryHandle* record) {
    return SgSurfaceRecordFromKernel(surface, box, tolerance, record);
}

int BSplineSurfaceRecordOfFace(int face, double tolerance, GcGeometryHandle* record) {
    return SgSurfaceRecordFromFace(face, 0, 1, tolerance, record);
}

int SplineSurfaceOfRecord(const GcGeometryHandle& record, GcBSurfaceRecord** surface) {
    return GcOp257(&record, surface);
}

int RecordOfSplineSurface(const GcBSurfaceRecord* surface, GcGeometryHandle* record) {
    return GcSurfaceOperation(surface, GC_SURFACE_make_record, record);
}

int MergeSplineSurfaces(const std::vector<GcBSurfaceRecord*>& surfaces, double tolerance,
                        GcBSurfaceRecord** merged) {
    // The library reports through this last argument, so the function returns it rather than a
    // call result; the other wrappers with a local status do the same.
    int status = 0;
    S3MergeSurfaces(static_cast<int>(surfaces.size()), surfaces.data(), tolerance, merged, &status);
    return status;
}

// Frees a record held in a handle; a bare spline surface goes to FreeSplineSurface instead.
void FreeSurfaceRecord(GcGeometryHandle* record) { SgFreeSurfaceRecord(record); }
void FreeSplineSurface(GcBSurfaceRecord* surface) { GcFreeSurfaceData(surface); }

int PrepareWrap(const GcGeometryHandle& target, const GM_axis2_t& sketchPlane, GcWrapData* data,
                GcBSurfaceRecord** spline) {
    int status = 0;
    GcWrapOp620(&target, &sketchPlane, data, spline, &status);
    return status;
}

int WrapCurveRecord(const GcGeometryHandle& target, const GcBSurfaceRecord* spline, const GcGeometryHandle& curve,
                    const GcWrapData& data, SgCurveData* wrapped) {
    int status = 0;
    // The spline decides the route: when one is given the target record is not used, and with null
    // the target itself is wrapped onto. Pass the spline that PrepareWrap produced together with
    // the same wrap data.
    if (spline)
        GcWrapOp622(spline, &curve, &data, wrapped, &status);
    else
        GcWrapOp621(&target, &curve, &data, wrapped, &status);
    return status;
}

int WrappedRecordKind(const SgCurveData& wrapped, int* kind) { return GcWrapOp92(&wrapped, kind); }

int ClampWrappedRecord(const SgCurveData& wrapped, double tolerance, int* converted, SgCurveData* record) {
    int status = 0;
    GcWrapOp552(&wrapped, 1, tolerance, converted, record, &status);
    return status;
}

void FreeWrapData(GcWrapData* data) { GcFreeWrapData(data); }

int CurveRecordOfKernelCurve(int curve, const GM_interval_t& interval, double tolerance, GcGeometryHandle* record) {
    return SgProjectCurveRecord(curve, &interval, tolerance, record);
}

int ExactCurveOfBCurve(int curve, const GM_interval_t& interval, double tolerance, int* exact,
                       GM_interval_t* exactInterval) {
    return SgExactCurveOfBCurve(curve, &interval, tolerance, exact, exactInterval);
}

}  // namespace pf
