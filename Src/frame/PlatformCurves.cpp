/*
 * Measures, intersects, projects and analyses curve records through the geometry library,
 * returning its status unchanged. IntersectCurveRecords does more than forward: it asks for the
 * number of hits, then fetches them into a vector.
 */
#include "frame/PlatformCurves.h"

#include <cstddef>

namespace pf {

int CurveRecordLength(const GcGeometryHandle& curve, double* start, double* length) {
    return GcCurveLength(curve, start, length);
}

int CurveRecordPointAt(const GcGeometryHandle& curve, double t, tagGPosition* point) {
    return GcCurvePointAt(curve, t, point);
}

int IntersectCurveRecords(const GcGeometryHandle& a, const GcGeometryHandle& b, double tolerance,
                          std::vector<GcCurveIntersection>& hits) {
    hits.clear();
    int count = 0;
    // With capacity 0 and no array the call just counts the hits, which sizes the vector for the
    // second call.
    if (int st = GcIntersectCurves(a, b, tolerance, 0, nullptr, &count)) return st;
    hits.resize((std::size_t)count);
    if (count == 0) return GC_STATUS_OK;
    if (int st = GcIntersectCurves(a, b, tolerance, count, hits.data(), &count)) {
        hits.clear();
        return st;
    }
    // count was passed to the second call as well; if 3 were counted and 2 delivered, the vector
    // shrinks to 2.
    hits.resize((std::size_t)count);
    return GC_STATUS_OK;
}

int ProjectCurveRecordToPlane(const GcGeometryHandle& curve, const tagGPosition& origin,
                              const tagGUnitVector& normal, double tolerance, GcGeometryHandle* projected) {
    return GcProjectCurveToPlane(curve, origin, normal, tolerance, projected);
}

int FreeCurveHandle(GcGeometryHandle* handle) { return GcFreeObject(handle); }

int AnalyseCurveChain(const std::vector<GcGeometryHandle>& curves, double tolerance, GcCurveChainAnalysis* analysis) {
    return GcAnalyseCurveChain((int)curves.size(), curves.data(), tolerance, analysis);
}

int ProfileElementEndPoints(const HostCurveRecord& element, tagGPosition* start, tagGPosition* end) {
    return GcCurveEndPoints(element, start, end);
}

}  // namespace pf
