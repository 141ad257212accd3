// Circle objects and the pattern objects: rectangular and circular layouts
// in a profile plane, and patterns of 3-D transforms.
#include <host/host.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plane_copy.h"

namespace tbhost {

namespace {

void Unit(double v[3]) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0)
        for (int i = 0; i < 3; ++i) v[i] /= l;
}

// A new malloc'ed copy of the records.
template <class T>
HRESULT CopyRecords(const std::vector<T>& records, OccurrenceList* list) {
    list->records = nullptr;
    list->count = 0;
    if (records.empty()) return S_OK;
    void* p = std::malloc(records.size() * sizeof(T));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, records.data(), records.size() * sizeof(T));
    list->records = p;
    list->count = static_cast<std::int32_t>(records.size());
    return S_OK;
}

GTransform2D Identity2D() {
    GTransform2D t{};
    t.matrix[0] = t.matrix[3] = 1.0;
    t.scale = 1.0;
    return t;
}

}  // namespace

HostCircleRecord MakeCircleRecord(tagGPosition centre, tagGVector axis, double radius) {
    HostCircleRecord r{};
    r.centre[0] = centre.x;
    r.centre[1] = centre.y;
    r.centre[2] = centre.z;
    r.axis[0] = axis.x;
    r.axis[1] = axis.y;
    r.axis[2] = axis.z;
    Unit(r.axis);
    // Any direction across the axis.
    const double ax = std::fabs(r.axis[0]);
    double x[3] = {ax < 0.9 ? 1.0 : 0.0, ax < 0.9 ? 0.0 : 1.0, 0.0};
    const double d = x[0] * r.axis[0] + x[1] * r.axis[1] + x[2] * r.axis[2];
    for (int i = 0; i < 3; ++i) x[i] -= d * r.axis[i];
    Unit(x);
    std::memcpy(r.xDirection, x, sizeof x);
    r.radius = radius;
    r.type = HostCircleFull;
    return r;
}

HRESULT HostCircle::GetCircleFlag(int* flag) {
    if (!flag) return E_POINTER;
    *flag = flag_;
    return S_OK;
}

HRESULT HostCircle::GetGeometry(HostCircleRecord** circle) {
    if (!circle) return E_POINTER;
    *circle = static_cast<HostCircleRecord*>(std::malloc(sizeof(HostCircleRecord)));
    if (!*circle) return E_OUTOFMEMORY;
    **circle = circle_;
    return S_OK;
}

void HostPattern::SetRectangular(int count1, int count2, double spacing1, double spacing2) {
    circular_ = false;
    count1_ = count1;
    count2_ = count2;
    spacing1_ = spacing1;
    spacing2_ = spacing2;
}

void HostPattern::SetCircular(int count, double angleStep, double centreX, double centreY) {
    circular_ = true;
    count1_ = count;
    count2_ = 1;
    spacing1_ = angleStep;
    spacing2_ = 0.0;
    centre_[0] = centreX;
    centre_[1] = centreY;
}

void HostPattern::Suppress(int row, int column, bool suppressed) {
    if (suppressed) suppressed_.insert({row, column});
    else suppressed_.erase({row, column});
}

HRESULT HostPattern::GetPlanarOccurrences(OccurrenceList* list, int) {
    if (!list) return E_POINTER;
    list->records = nullptr;
    list->count = 0;
    if (FAILED(fail_)) return fail_;
    std::vector<PlanarOccurrence> records;
    for (int r = 0; r < count1_; ++r) {
        for (int c = 0; c < count2_; ++c) {
            PlanarOccurrence o{};
            o.suppressed = suppressed_.count({r, c}) ? 1 : 0;
            o.index = OccurrenceIndexOf(r, c);
            o.transform = Identity2D();
            if (circular_) {
                if (r != 0) {
                    const double a = r * spacing1_;
                    o.transform.matrix[0] = std::cos(a);
                    o.transform.matrix[1] = -std::sin(a);
                    o.transform.matrix[2] = std::sin(a);
                    o.transform.matrix[3] = std::cos(a);
                    o.transform.flags[kOccurrenceRotationFlag] = 1;
                }
            } else {
                o.transform.translation[0] = r * spacing1_;
                o.transform.translation[1] = c * spacing2_;
            }
            records.push_back(o);
        }
    }
    return CopyRecords(records, list);
}

HRESULT HostPattern::GetCounts(int* count1, int* count2) {
    if (!count1 || !count2) return E_POINTER;
    *count1 = count1_;
    *count2 = count2_;
    return S_OK;
}

HRESULT HostPattern::GetCentre(double* x, double* y) {
    if (!x || !y) return E_POINTER;
    *x = centre_[0];
    *y = centre_[1];
    return S_OK;
}

HRESULT HostPattern::GetPlane(HostPlaneRecord** plane) {
    if (!plane) return E_POINTER;
    return CopyPlaneOut(plane_, plane);
}

HRESULT HostPattern::SetPlane(const HostPlaneRecord* plane) {
    if (!plane) return E_POINTER;
    plane_ = *plane;
    return S_OK;
}

HRESULT HostPatternTransforms::GetSpatialOccurrences(OccurrenceList* list, int) {
    if (!list) return E_POINTER;
    return CopyRecords(occurrences_, list);
}

HRESULT HostPatternTransforms::GetCounts(int* count1, int* count2) {
    if (!count1 || !count2) return E_POINTER;
    *count1 = static_cast<int>(occurrences_.size());
    *count2 = 1;
    return S_OK;
}

}  // namespace tbhost
