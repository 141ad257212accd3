// The host's hole-data objects.
#include <host/hole_data.h>

#include <coreutil/classfactory.h>
#include <relengine/relengine.h>

#include <com/variant.h>
#include <tarnbrook/records.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace tbhost {

namespace {
// These two values are the only unit systems ResolveThreadData passes on to the thread lookup.
constexpr int kMetricUnits = 1;
constexpr int kInchUnits = 0;
// Fills both callback slots of the class factory in RegisterHoleDataClass, where a call has
// nothing to do.
void noLock() {}
// Builds an enumerator over a snapshot of the held pointers. The raw pointers stay valid during
// the call because the ComPtr list keeps its own references, and on success Detach passes the
// enumerator's reference to the caller.
HRESULT enumerateHeld(const std::vector<ComPtr<IUnknown>>& held, IEnumUnknown** out) {
    if (!out) return E_POINTER;
    std::vector<IUnknown*> objects;
    for (const auto& p : held) objects.push_back(p.Get());
    ComPtr<HostEnum> e = ComMake<HostEnum>(objects);
    if (!e) return E_OUTOFMEMORY;
    *out = e.Detach();
    return S_OK;
}
}  // namespace

HostRelation::HostRelation(std::string function, const std::vector<IUnknown*>& arguments)
    : function_(std::move(function)), arguments_(arguments) {
    // The vector holds raw pointers, so each non-null one needs a reference of its own here,
    // matched by the Release in the destructor or in SetArguments.
    for (IUnknown* a : arguments_)
        if (a) a->AddRef();
}

HostRelation::~HostRelation() {
    for (IUnknown* a : arguments_)
        if (a) a->Release();
}

HRESULT HostRelation::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(arguments_.size());
    return S_OK;
}

HRESULT HostRelation::GetArguments(int count, AssocArg* arguments) {
    if (!arguments) return E_POINTER;
    // The count must equal the stored number exactly, so a caller asks GetCount first; with three
    // arguments held, 2 and 4 are both refused.
    if (count != static_cast<int>(arguments_.size())) return E_INVALIDARG;
    for (int i = 0; i < count; ++i) {
        // Each slot is reset without releasing what it held. A null argument stays null in its
        // place, and the caller must release each object it receives.
        arguments[i] = AssocArg{};
        arguments[i].ref.object = arguments_[static_cast<std::size_t>(i)];
        arguments[i].ref.iid = IID_IUnknown;
        if (arguments[i].ref.object) arguments[i].ref.object->AddRef();
    }
    return S_OK;
}

HRESULT HostRelation::SetArguments(int count, const AssocArg* arguments) {
    // A count of zero with a null array is accepted and clears the list.
    if (count < 0 || (count > 0 && !arguments)) return E_POINTER;
    std::vector<IUnknown*> next;
    for (int i = 0; i < count; ++i) {
        next.push_back(arguments[i].ref.object);
        // New references are taken before the old ones are released. An object in both lists whose
        // only reference is held here goes from 1 to 2 and back to 1, where the reverse order
        // would destroy it.
        if (next.back()) next.back()->AddRef();
    }
    for (IUnknown* a : arguments_)
        if (a) a->Release();
    arguments_ = std::move(next);
    return S_OK;
}

HRESULT HostRelation::GetFunctionName(char** name) {
    if (!name) return E_POINTER;
    *name = static_cast<char*>(CoTaskMemAlloc(function_.size() + 1));
    if (!*name) return E_OUTOFMEMORY;
    std::memcpy(*name, function_.c_str(), function_.size() + 1);
    return S_OK;
}

HRESULT HostContext::Enumerate(IEnumUnknown** out) { return enumerateHeld(members, out); }

HRESULT HostProfileCircle::GetCircleRecord(double out[5]) {
    if (!out) return E_POINTER;
    // The size comes from the member because an array parameter is really a pointer, whose sizeof
    // would not cover the record.
    std::memcpy(out, record, sizeof record);
    return S_OK;
}

HRESULT HostProfileCircle::SetCircleRecord(const double in[5]) {
    if (!in) return E_POINTER;
    std::memcpy(record, in, sizeof record);
    return S_OK;
}

HRESULT HostHoleData::EnumerateRelations(IEnumUnknown** out) {
    // The call is logged before any check, so calls that fail appear in the list too; the other
    // methods of this class here do the same.
    calls.emplace_back("EnumerateRelations");
    return enumerateHeld(relations, out);
}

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
    // The selector is stored before the early exits, so it changes even when no lookup takes
    // place.
    thread.valueSelector = side;
    // Without a designation, or with an unknown unit system, there is nothing to look up, and the
    // thread data counts as resolved as it stands.
    if (thread.designation.IsEmpty()) return S_OK;
    if (values.unitSystem != kInchUnits && values.unitSystem != kMetricUnits) return S_OK;
    using Lookup = int (*)(int, GUserText*, JMThreadInfo*, double*);
    auto lookup = reinterpret_cast<Lookup>(ReFindExport("JMGetThreadInfoByDesignation"));
    if (!lookup) return E_FAIL;
    // The lookup receives the thread record to write to, so the designation goes in as a separate
    // copy that those writes cannot alter.
    GUserText designation = thread.designation;
    double value = 0.0;
    int r = lookup(values.unitSystem, &designation, &thread, &value);
    // A negative result is returned as the error code, and zero or any positive result becomes
    // S_OK.
    return r < 0 ? r : S_OK;
}

}  // namespace tbhost

template <>
HRESULT ClassFactory<tbhost::HostHoleData>::OnCreateInstance(IUnknown*, void** out) {
    if (!out) return E_POINTER;
    ComPtr<tbhost::HostHoleData> data = ComMake<tbhost::HostHoleData>();
    // On success Detach gives up the local reference without releasing it, so the new object
    // outlives this scope and belongs to the caller.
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
            // This reference keeps the factory alive during registration. After the matching
            // Release, the factory lives only as long as someone else holds a reference.
            factory->AddRef();
            JCoRegisterClassObject(CLSID_JMHoleData, factory);
            factory->Release();
        }
    });
}

}  // namespace tbhost
