/*
 * Keeps a document's coordinate systems as objects that answer for a transform, a name, a
 * definition and visibility, each backed by a feature of the document. AddCoordinateSystem makes
 * the feature first, then the object around it, and files the object in the document's collection,
 * which is created on first use and read by position. QueryOther passes interface requests on to
 * the feature. The small geometry objects at the end hand out an arc record, a curve or a surface.
 */
#include <host/host_csys.h>

namespace tbhost {

namespace {
constexpr CLSID CLSID_HostCoordinateSystem = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e410");
constexpr int kCoordinateSystemFeatureType = 0;
constexpr int kCoordinateSystemFeatureVersion = 1;
}  // namespace

HostCoordinateSystem::HostCoordinateSystem(ComPtr<HostFeature> feature, std::u16string name)
    : feature_(std::move(feature)), name_(std::move(name)) {}

HRESULT HostCoordinateSystem::QueryOther(REFIID iid, void** ppv) {
    *ppv = nullptr;
    if (!feature_) return E_NOINTERFACE;
    return feature_->QueryInterface(iid, ppv);
}

// Fails until SetTransform() has run once; stored_ tells a transform that was set from the
// member's initial value.
HRESULT HostCoordinateSystem::GetTransform(GTransform* transform) {
    if (!transform) return E_POINTER;
    if (!stored_) return E_FAIL;
    *transform = transform_;
    return S_OK;
}

HRESULT HostCoordinateSystem::SetTransform(const GTransform* transform) {
    if (!transform) return E_POINTER;
    transform_ = *transform;
    stored_ = true;
    return S_OK;
}

HRESULT HostCoordinateSystem::GetName(BSTR* name) {
    if (!name) return E_POINTER;
    *name = SysAllocString(name_.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
}

// Having no key point is no error: the caller gets S_OK with null and must test the pointer. A
// pointer that is not null carries a reference the caller releases. GetReference() answers the
// same way.
HRESULT HostCoordinateSystem::GetKeyPoint(void*, void*, void*, void*, void*, void*, IUnknown** keyPoint) {
    if (!keyPoint) return E_POINTER;
    *keyPoint = keyPoint_.Get();
    if (*keyPoint) (*keyPoint)->AddRef();
    return S_OK;
}

HRESULT HostCoordinateSystem::GetCreationType(double* type) {
    if (!type) return E_POINTER;
    *type = definition_.type;
    return S_OK;
}

HRESULT HostCoordinateSystem::GetPlacementValues(double* d, double* e, double* f, double* a, double* b, double* c,
                                                 int) {
    if (!d || !e || !f || !a || !b || !c) return E_POINTER;
    *d = definition_.d;
    *e = definition_.e;
    *f = definition_.f;
    *a = definition_.a;
    *b = definition_.b;
    *c = definition_.c;
    return S_OK;
}

HRESULT HostCoordinateSystem::GetReference(IUnknown** reference) {
    if (!reference) return E_POINTER;
    *reference = reference_.Get();
    if (*reference) (*reference)->AddRef();
    return S_OK;
}

HRESULT HostCoordinateSystem::GetOrientationMode(int* mode, int) {
    if (!mode) return E_POINTER;
    if (!definition_.orientationReadable) return E_FAIL;
    *mode = definition_.orientationMode;
    return S_OK;
}

HRESULT HostCoordinateSystem::SetVisible(int visible) {
    visible_ = visible;
    return S_OK;
}

HRESULT HostCoordinateSystem::GetVisible(int* visible) {
    if (!visible) return E_POINTER;
    *visible = visible_;
    return S_OK;
}

IUnknown* HostDocument::CsysCollection() {
    // The ComPtr takes its own reference before the temporary from ComMake goes at the end of the
    // statement. Callers get a borrowed pointer, which the document keeps alive.
    if (!csysCollection_) csysCollection_ = ComPtr<IUnknown>(ComMake<HostCoordinateSystemCollection>()->GetUnknown());
    return csysCollection_.Get();
}

HRESULT HostCoordinateSystemCollection::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(items_.size());
    return S_OK;
}

HRESULT HostCoordinateSystemCollection::Item(VARIANT index, IUnknown** item) {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Positions count from 1: with three items, 3 reads items_[2], while 0 and 4 are refused. So
    // is a VARIANT of another type than VT_I4, even if it holds a fitting number.
    if (index.vt != VT_I4 || index.lVal < 1 || index.lVal > static_cast<LONG>(items_.size())) return E_INVALIDARG;
    *item = items_[static_cast<size_t>(index.lVal - 1)].Get();
    (*item)->AddRef();
    return S_OK;
}

ComPtr<HostCoordinateSystem> AddCoordinateSystem(HostDocument* document, const std::u16string& name) {
    if (!document) return {};
    ComPtr<HostFeature> feature = document->AddFeature(std::string(name.begin(), name.end()),
                                                       kCoordinateSystemFeatureType, kCoordinateSystemFeatureVersion);
    if (!feature) return {};
    ComPtr<HostCoordinateSystem> cs = ComMake<HostCoordinateSystem>(feature, name);
    if (cs) {
        document->Register(cs->GetUnknown(), CLSID_HostCoordinateSystem);
        cs->Link(document, cs->GetUnknown());
        // The casts are unchecked and rest on CsysCollection() having created an object of exactly
        // this class.
        static_cast<HostCoordinateSystemCollection*>(
            static_cast<IJCoordinateSystemCollection*>(document->CsysCollection()))
            ->Add(cs->GetUnknown());
    }
    return cs;
}

HRESULT HostArcGeometry::GetArcGeometry(HostArcRecord* arc) {
    if (!arc) return E_POINTER;
    *arc = arc_;
    return S_OK;
}
HRESULT HostCurveGeometry::GetCurve(int* curve) {
    if (!curve) return E_POINTER;
    *curve = curve_;
    // A curve of 0 counts as none: it is still written to the caller, but with E_FAIL.
    // GetSurface() does the same.
    return curve_ ? S_OK : E_FAIL;
}
HRESULT HostSurfaceGeometry::GetSurface(int* surface) {
    if (!surface) return E_POINTER;
    *surface = surface_;
    return surface_ ? S_OK : E_FAIL;
}

}  // namespace tbhost
