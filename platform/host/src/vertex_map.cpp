// The host's vertex-map objects: made through the class registry, they keep
// the vertex inputs of their relation as its compute function hands them
// over, and give them out as the map's points.
#include <host/host.h>

#include <coreutil/classfactory.h>
#include <relengine/relengine.h>
#include <tarnbrook/records.h>

#include <mutex>
#include <new>
#include <vector>

namespace tbhost {

namespace {

class HostVertexMap final : public ComObject<HostVertexMap, IJLoftSweepData> {
public:
    ~HostVertexMap() override { ReUnregisterObject(GetUnknown()); }
    HRESULT GetMapPoints(int capacity, IUnknown** points, int* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<int>(points_.size());
        if (!points) return S_OK;
        if (capacity < *count) return E_INVALIDARG;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            points[i] = points_[i].Get();
            points[i]->AddRef();
        }
        return S_OK;
    }
    void SetPoints(std::vector<ComPtr<IUnknown>> points) { points_ = std::move(points); }

private:
    std::vector<ComPtr<IUnknown>> points_;
};

void noLock() {}

// Inputs: the map (output, IJLoftSweepData), the section list, the vertex
// list. Every vertex input must answer IJPointProxy.
HRESULT VertexMapCompute(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void*) {
    if (count < 3 || !inputs || !inputs[0].ref.object) return E_INVALIDARG;
    ComPtr<IJLoftSweepData> data = ComQuery<IJLoftSweepData>(inputs[0].ref.object);
    if (!data) return E_NOINTERFACE;
    auto* map = static_cast<HostVertexMap*>(data.Get());
    std::vector<ComPtr<IUnknown>> points;
    for (int i = 0; i < inputs[2].list.count; ++i) {
        IUnknown* v = inputs[2].list.elements[i].object;
        if (!v || !ComQuery<IJPointProxy>(v)) return E_FAIL;
        points.emplace_back(v);
    }
    map->SetPoints(std::move(points));
    if (output) output->RecordOutput(inputs[0].ref.object, &IJLoftSweepData::iid);
    return S_OK;
}

}  // namespace

}  // namespace tbhost

template <>
HRESULT ClassFactory<tbhost::HostVertexMap>::OnCreateInstance(IUnknown*, void** out) {
    if (!out) return E_POINTER;
    ComPtr<tbhost::HostVertexMap> map = ComMake<tbhost::HostVertexMap>();
    if (!map) return E_OUTOFMEMORY;
    *out = map.Detach()->GetUnknown();
    return S_OK;
}

namespace tbhost {

void RegisterVertexMapClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto* factory = new (std::nothrow) ClassFactory<HostVertexMap>(&noLock, &noLock, 0, 0, 0);
        if (factory) {
            factory->AddRef();
            JCoRegisterClassObject(CLSID_JMVertexMap, factory);
            factory->Release();
        }
        ReRegisterComputeFunction("JMVertexMapComputeFunc", VertexMapCompute);
    });
}

}  // namespace tbhost
