/*
 * Forwards curve-record work to the geometry library, replacing its counts, raw arrays and int
 * flags with vectors and bools where a call has them. Chains made by ChainRecords stay with the
 * caller until they go back through FreeChains. Two conversions lead from kernel curves to records
 * and back.
 */
#include "frame/PlatformCurveRecords.h"

#include <stgutil/stgutil.h>
#include <stgutil/sg_point_objects.h>

namespace pf {

int RecordPointAtFraction(const GcGeometryHandle& curve, double fraction, double* t) {
    return GcCurvePointAtFraction(curve, fraction, t);
}

int RecordEvaluate(const GcGeometryHandle& curve, double t, tagGPosition* point, tagGVector* derivative) {
    return GcCurveEvaluate(curve, t, point, derivative);
}

int RecordParamOfPoint(const GcGeometryHandle& curve, const tagGPosition& point, double* t) {
    return GcCurveParamOfPointOn(curve, point, t);
}

int RecordEndPoints(const GcGeometryHandle& curve, tagGPosition* start, tagGPosition* end) {
    return GcCurveEndPoints(curve, start, end);
}

int ReverseRecord(GcGeometryHandle* curve) { return GcReverseCurveRecord(curve); }

int ReversedRecord(const GcGeometryHandle& curve, GcGeometryHandle* reversed) {
    return GcReverseCurve(curve, reversed);
}
int CopyRecord(const GcGeometryHandle& curve, GcGeometryHandle* copy) { return GcCopyCurve(curve, copy); }

int RecordBox(const GcGeometryHandle& curve, tagGBox* box) { return GcCurveBox(curve, box); }

int RecordParameterTolerance(const GcGeometryHandle& curve, double fitTolerance, double* tolerance) {
    return GcCurveParameterTolerance(curve, fitTolerance, tolerance);
}

int ChainRecords(const std::vector<GcGeometryHandle>& curves, double tolerance, std::vector<GcChainRecord>& chains) {
    // One slot per input curve is enough, as a chain takes up at least one curve. assign
    // overwrites old handles without freeing them, so chains from an earlier call must go through
    // FreeChains first.
    chains.assign(curves.size(), GcChainRecord{GcGeometryHandle{nullptr, 0, 0}, 0});
    int n = 0;
    const int status = GcChainCurves(static_cast<int>(curves.size()), curves.data(), tolerance,
                                     static_cast<int>(chains.size()), chains.data(), &n);
    // Cuts the vector to the chains really made: 5 curves joined into 2 chains leave 2 entries,
    // and a failed call leaves none.
    chains.resize(status == GC_STATUS_OK ? static_cast<size_t>(n) : 0);
    return status;
}

int ChainEndPoints(const GcChainRecord& chain, tagGPosition* start, tagGPosition* end) {
    return GcChainEndPoints(chain, start, end);
}

void FreeChains(std::vector<GcChainRecord>& chains) {
    GcFreeChains(static_cast<int>(chains.size()), chains.data());
    // Drops the handles just freed, so a second FreeChains passes a count of 0.
    chains.clear();
}

int SurfaceRecordIsPlane(const void* record, bool* isPlane) {
    int plane = 0;
    const int status = GcSurfaceIsPlane(record, &plane);
    // A failed test also reads as not a plane; the returned status tells the two apart.
    if (isPlane) *isPlane = status == GC_STATUS_OK && plane != 0;
    return status;
}

tagGBox IntersectBoxes(const tagGBox& a, const tagGBox& b) { return McIntersectBoxes(a, b); }

int CurveRecordFromCurveInterval(int curve, const GM_interval_t& interval, double tolerance,
                                 GcGeometryHandle* record) {
    return SgCurveRecordFromCurveInterval(curve, interval.value, tolerance, record);
}

int KernelCurveFromRecord(const GcGeometryHandle& record, int* curve, GM_interval_t* interval) {
    GM_interval_t iv{};
    const int err = SgKernelCurveFromRecord(&record, curve, iv.value);
    // The caller's interval is filled from the local one after success, and may be null when it is
    // not wanted.
    if (err == 0 && interval) *interval = iv;
    return err;
}

int ObjectEndPoints(const HostGeometryObject& object, tagGPosition* start, tagGPosition* end) {
    return GcCurveEndPoints(object, start, end);
}

int PointFromObject(const HostGeometryObject& object, const tagGPosition& position, double* parameter) {
    return GcPointFromObject(object, position, parameter);
}

}  // namespace pf
