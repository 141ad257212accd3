// Proxy services of the host objects: the object behind a selection or the
// part (IJTopoProxyResolver) and the points of a selection (IJPointProxy)
// with their geometry (IJProxyGeometry).
#include <host/host.h>

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>

#include <cstdlib>

namespace tbhost {

namespace {

// One point of a proxy; its geometry is a point object at the position.
class HostProxyPoint final : public ComObject<HostProxyPoint, IJProxyGeometry> {
public:
    explicit HostProxyPoint(const tagGPosition& at) : at_(at) {}
    HRESULT GetGeometry(int* count, HostGeometryObject** objects, int, int) override {
        if (!count || !objects) return E_POINTER;
        *count = 0;
        *objects = static_cast<HostGeometryObject*>(std::calloc(1, sizeof(HostGeometryObject)));
        if (!*objects) return E_OUTOFMEMORY;
        (*objects)->type = HostGeometryPoint;
        (*objects)->position[0] = at_.x;
        (*objects)->position[1] = at_.y;
        (*objects)->position[2] = at_.z;
        *count = 1;
        return S_OK;
    }

private:
    tagGPosition at_;
};

HRESULT handOut(IUnknown* object, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = object;
    if (!object) return E_FAIL;
    object->AddRef();
    return S_OK;
}

}  // namespace

// ---- resolvers --------------------------------------------------------------------------

HRESULT HostSelection::GetCurrentObject(int, IUnknown** object) { return handOut(owner_.Get(), object); }

HRESULT HostPart::GetCurrentObject(int, IUnknown** object) { return handOut(current_.Get(), object); }

void HostPart::SetCurrentObject(IUnknown* object) { current_ = ComPtr<IUnknown>(object); }

// ---- points of a selection ------------------------------------------------------------------

HRESULT HostSelection::Reset() {
    points_.clear();
    pointAt_ = 0;
    pointsRead_ = true;
    TAG_LIST entities;
    HRESULT hr = GetEntities(&entities, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (int i = 0; i < entities.Count(); ++i) {
        tagGPosition at{};
        // Vertices and point entities give a point; other entities none.
        if (FsAskPointOfEntity(entities[i], &at) == GM_ERR_OK) points_.push_back(at);
    }
    return S_OK;
}

HRESULT HostSelection::Next(ULONG count, IUnknown** objects, ULONG* fetched) {
    if (fetched) *fetched = 0;
    if (!objects) return E_POINTER;
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (!pointsRead_) {
        HRESULT hr = Reset();
        if (FAILED(hr)) return hr;
    }
    ULONG given = 0;
    while (given < count && pointAt_ < points_.size()) {
        ComPtr<HostProxyPoint> p = ComMake<HostProxyPoint>(points_[pointAt_]);
        if (!p) break;
        objects[given++] = p.Detach()->GetUnknown();
        ++pointAt_;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

HRESULT HostSelection::Skip(ULONG count) {
    if (!pointsRead_) {
        HRESULT hr = Reset();
        if (FAILED(hr)) return hr;
    }
    const std::size_t left = points_.size() - pointAt_;
    pointAt_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
}

}  // namespace tbhost
