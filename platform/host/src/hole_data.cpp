// The host's hole-data objects.
#include <host/hole_data.h>

#include <coreutil/classfactory.h>
#include <relengine/relengine.h>

#include <mutex>
#include <new>

namespace tbhost {

namespace {
constexpr int kMetricUnits = 1;
constexpr int kInchUnits = 0;
void noLock() {}
}  // namespace

HRESULT HostHoleData::SetThreadData(const HoleThreadData* v) {
    calls.emplace_back("SetThreadData");
    if (!v) return E_POINTER;
    values.thread = *v;
    return S_OK;
}

HRESULT HostHoleData::GetThreadData(HoleThreadData* v) {
    calls.emplace_back("GetThreadData");
    if (!v) return E_POINTER;
    *v = values.thread;
    return S_OK;
}

HRESULT HostHoleData::ResolveThreadData(int side, double /*pitchDiameter*/) {
    calls.emplace_back("ResolveThreadData");
    JMThreadInfo& thread = values.thread.thread;
    thread.valueSelector = side;
    if (thread.designation.IsEmpty()) return S_OK;
    if (values.unitSystem != kInchUnits && values.unitSystem != kMetricUnits) return S_OK;
    using Lookup = int (*)(int, GUserText*, JMThreadInfo*, double*);
    auto lookup = reinterpret_cast<Lookup>(ReFindExport("JMGetThreadInfoByDesignation"));
    if (!lookup) return E_FAIL;
    GUserText designation = thread.designation;
    double value = 0.0;
    int r = lookup(values.unitSystem, &designation, &thread, &value);
    return r < 0 ? r : S_OK;
}

}  // namespace tbhost

template <>
HRESULT ClassFactory<tbhost::HostHoleData>::OnCreateInstance(IUnknown*, void** out) {
    if (!out) return E_POINTER;
    ComPtr<tbhost::HostHoleData> data = ComMake<tbhost::HostHoleData>();
    if (!data) return E_OUTOFMEMORY;
    *out = data.Detach()->GetUnknown();
    return S_OK;
}

namespace tbhost {

void RegisterHoleDataClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto* factory = new (std::nothrow) ClassFactory<HostHoleData>(&noLock, &noLock, 0, 0, 0);
        if (factory) {
            factory->AddRef();
            JCoRegisterClassObject(CLSID_JMHoleData, factory);
            factory->Release();
        }
    });
}

}  // namespace tbhost
