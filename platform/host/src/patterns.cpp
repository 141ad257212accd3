// Circle objects and the pattern objects: rectangular and circular layouts
// in a profile plane, and patterns of 3-D transforms.
#include <host/host.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plane_copy.h"

namespace tbhost {

namespace {

// Scales v to length 1 in place: {0, 3, 4} has length 5 and becomes {0, 0.6, 0.8}. A zero vector
// is left as it is, which avoids a division by zero.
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
    // No records is a success with a null pointer and a count of 0, so callers go by the count.
    if (records.empty()) return S_OK;
    void* p = std::malloc(records.size() * sizeof(T));
    if (!p) return E_OUTOFMEMORY;
    // A bytewise copy, so T must be a plain record without owning members. The block comes from
    // malloc and passes to the caller.
    std::memcpy(p, records.data(), records.size() * sizeof(T));
    list->records = p;
    list->count = static_cast<std::int32_t>(records.size());
    return S_OK;
}

// Elements 0 and 3 are the diagonal of the 2 by 2 matrix; translation and flags stay zero from the
// initialiser.
GTransform2D Identity2D() {
    GTransform2D t{};
    t.matrix[0] = t.matrix[3] = 1.0;
    t.scale = 1.0;
    return t;
}

}  // namespace

// Builds a full circle whose xDirection is a unit vector square to the axis. For axis (0.6, 0,
// 0.8) the start is (1, 0, 0) and d is 0.6; subtracting leaves (0.64, 0, -0.48), which Unit turns
// into (0.8, 0, -0.6).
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
    // Starts from X unless the axis lies nearly along it, and then from Y. Otherwise the
    // subtraction below could leave almost nothing to normalise.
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
    // The caller gets its own malloc'ed record, so changing it does not reach circle_.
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

// A circular layout is stored as count rows of one column, with the angle step in spacing1_. The
// shared loops and GetCounts then need no case of their own.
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

// Lists the cells row by row: 2 by 3 gives (0,0), (0,1), (0,2), (1,0) and so on. Suppressed cells
// are listed too, only marked, so the number of records is always the product of the counts when
// both are positive.
HRESULT HostPattern::GetPlanarOccurrences(OccurrenceList* list, int) {
    if (!list) return E_POINTER;
    list->records = nullptr;
    list->count = 0;
    // A failure code set in fail_ is returned after the list has been emptied, so the caller never
    // sees stale records.
    if (FAILED(fail_)) return fail_;
    std::vector<PlanarOccurrence> records;
    for (int r = 0; r < count1_; ++r) {
        for (int c = 0; c < count2_; ++c) {
            PlanarOccurrence o{};
            o.suppressed = suppressed_.count({r, c}) ? 1 : 0;
            o.index = OccurrenceIndexOf(r, c);
            o.transform = Identity2D();
            if (circular_) {
                // Row 0 is the original position and keeps the plain identity, without the
                // rotation flag.
                if (r != 0) {
                    // The step is in radians, as std::cos takes it. A step of pi/2 gives row 1 the
                    // matrix {0, -1, 1, 0}. Only the turn is stored; the point to turn about comes
                    // from GetCentre.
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
    // A list of transforms has no second direction, so it is reported as n by 1.
    if (!count1 || !count2) return E_POINTER;
    *count1 = static_cast<int>(occurrences_.size());
    *count2 = 1;
    return S_OK;
}

}  // namespace tbhost

namespace tbhost {

// ---- layouts of the planar pattern ---------------------------------------------------------------

HRESULT HostPattern::GetLayoutKind(int* kind) {
    if (!kind) return E_POINTER;
    *kind = layoutKind_ ? layoutKind_ : circular_ ? 2 : 1;
    return S_OK;
}

HRESULT HostPattern::GetSpacings(double* spacing1, double* spacing2) {
    if (!spacing1 || !spacing2) return E_POINTER;
    // Two distances exist only for a rectangular layout. A circular one keeps its angle in
    // spacing1_, which must not be read as a distance; GetSpacing is the counterpart for it.
    if (circular_) return E_FAIL;
    *spacing1 = spacing1_;
    *spacing2 = spacing2_;
    return S_OK;
}

HRESULT HostPattern::GetSpacing(double* spacing) {
    if (!spacing) return E_POINTER;
    if (!circular_) return E_FAIL;
    *spacing = spacing1_;
    return S_OK;
}

// ---- the pattern feature ------------------------------------------------------------------------------

HRESULT HostPatternFeature::GetDomain(IUnknown** domain) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    HostDocument* doc = LinkedDocument();
    // The part is checked first because the domain pointer is used straight away for AddRef.
    if (!doc || !doc->Part()) return E_FAIL;
    *domain = doc->Domain();
    (*domain)->AddRef();
    return S_OK;
}

HRESULT HostPatternFeature::GetFeatureType(int* type) {
    if (!type) return E_POINTER;
    *type = type_;
    return S_OK;
}

HRESULT HostPatternFeature::GetNamingId(int* id) {
    if (!id) return E_POINTER;
    *id = namingId_;
    return S_OK;
}

HRESULT HostPatternFeature::GetMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    return S_FALSE;
}

HRESULT HostPatternFeature::GetName(const char** name) {
    if (!name) return E_POINTER;
    *name = "Pattern";
    return S_OK;
}

HRESULT HostPatternFeature::GetPatternKind(int* kind) {
    if (!kind) return E_POINTER;
    *kind = kind_;
    return S_OK;
}

HRESULT HostPatternFeature::GetParentCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(parents_.size());
    return S_OK;
}

HRESULT HostPatternFeature::GetParents(SAFEARRAY** parents) {
    // The array belongs to the caller. For VT_UNKNOWN, SafeArrayPutElement takes a reference on
    // each object and SafeArrayDestroy releases them, so the error path leaks none.
    if (!parents) return E_POINTER;
    *parents = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(parents_.size()));
    if (!*parents) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < parents_.size(); ++i) {
        const LONG at = static_cast<LONG>(i);
        if (FAILED(SafeArrayPutElement(*parents, &at, parents_[i].Get()))) {
            SafeArrayDestroy(*parents);
            *parents = nullptr;
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT HostPatternFeature::GetOccurrenceCount(int* count, int* second) {
    if (!count || !second) return E_POINTER;
    *count = countSet_ ? count_ : static_cast<int>(matrices_.size());
    *second = second_;
    return S_OK;
}

HRESULT HostPatternFeature::GetOccurrenceMatrices(VARIANT* matrices) {
    if (!matrices) return E_POINTER;
    VariantInit(matrices);
    // Normally a VARIANT array with one element per occurrence. With notAnArray_ it is an array of
    // doubles instead, and the loop is skipped so its elements stay zero.
    SAFEARRAY* all = SafeArrayCreateVector(notAnArray_ ? VT_R8 : VT_VARIANT, 0, static_cast<ULONG>(matrices_.size()));
    if (!all) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < matrices_.size() && !notAnArray_; ++i) {
        VARIANT element;
        VariantInit(&element);
        // A matrix without exactly 16 values leaves its element VT_EMPTY, and the other elements
        // keep their positions.
        if (matrices_[i].size() == 16) {
            SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, 16);
            if (!values) {
                SafeArrayDestroy(all);
                return E_OUTOFMEMORY;
            }
            for (LONG k = 0; k < 16; ++k) SafeArrayPutElement(values, &k, &matrices_[i][static_cast<std::size_t>(k)]);
            element.vt = static_cast<VARTYPE>(VT_ARRAY | VT_R8);
            element.parray = values;
        }
        const LONG at = static_cast<LONG>(i);
        // SafeArrayPutElement stores a copy of the VARIANT, inner array included, so the local one
        // is cleared whether or not the call worked.
        const HRESULT hr = SafeArrayPutElement(all, &at, &element);
        VariantClear(&element);
        if (FAILED(hr)) {
            SafeArrayDestroy(all);
            return hr;
        }
    }
    matrices->vt = static_cast<VARTYPE>(VT_ARRAY | (notAnArray_ ? VT_R8 : VT_VARIANT));
    matrices->parray = all;
    return S_OK;
}

HRESULT HostPatternFeature::GetOccurrenceIndex(IUnknown* feature, int* index) {
    if (!index) return E_POINTER;
    *index = 0;
    if (!feature) return E_INVALIDARG;
    IUnknown* identity = ComIdentity(feature);
    // The occurrences are searched before the parents, so a feature in both gets its occurrence
    // index. A parent gives S_OK with 0, the same answer as an occurrence filed under 0.
    for (const auto& [f, i] : occurrences_)
        if (f == identity) {
            *index = i;
            return S_OK;
        }
    for (const ComPtr<IUnknown>& p : parents_)
        if (ComIdentity(p.Get()) == identity) return S_OK;
    return E_FAIL;
}

HRESULT HostPatternFeature::GetPatternOption(int* option) {
    if (!option) return E_POINTER;
    *option = option_;
    return S_OK;
}

HRESULT HostPatternFeature::GetParameterObject(IUnknown** parameters, int* kind) {
    if (!parameters || !kind) return E_POINTER;
    *parameters = parameters_.Get();
    *kind = parameterKind_;
    // The kind has already been written here, so it is available even when there is no parameter
    // object.
    if (!*parameters) return E_FAIL;
    (*parameters)->AddRef();
    return S_OK;
}

void HostPatternFeature::AddParent(IUnknown* parent) { parents_.emplace_back(parent); }

// The list keeps only the identity pointer, without a reference. The feature is also told that
// this pattern is its owning container, the link in the other direction.
void HostPatternFeature::AddOccurrenceFeature(IUnknown* feature, int index) {
    occurrences_.emplace_back(ComIdentity(feature), index);
    ReSetContainerObject(feature, ReContainerOwningFeature, static_cast<IJFeature*>(this));
}

}  // namespace tbhost
