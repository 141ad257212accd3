#include "pattern/OccurrenceCreation.h"

#include <coreutil/classfactory.h>
#include <tarnbrook/host_interfaces.h>

#include <memory>

#include "frame/PlatformCopyEngine.h"
#include "pattern/CopyPatternFunctions.h"
#include "pattern/CopyValidation.h"

namespace {

// The engine mode a copy run of occurrences runs in.
constexpr int kOccurrenceCopyMode = 6;
// The pattern record of an occurrence group: {kind, member count, 1, 0, 0}.
constexpr int kGroupRecordKind = 4;
constexpr int kGroupRecordFlag = 1;
// The class context of in-process objects.
constexpr DWORD kInProcess = 1;

// Copies become occurrences switched on or off as their members are.
HRESULT MatchOnState(IUnknown* member, IUnknown* copy) {
    ComPtr<IJPatternOccurrence> original = ComQuery<IJPatternOccurrence>(member);
    ComPtr<IJPatternOccurrence> copied = ComQuery<IJPatternOccurrence>(copy);
    if (!original || !copied) return E_FAIL;
    int memberOn = 0, copyOn = 0;
    if (FAILED(original->IsOn(&memberOn)) || FAILED(copied->IsOn(&copyOn))) return E_FAIL;
    if (memberOn && !copyOn) return copied->SwitchOn();
    if (!memberOn && copyOn) return copied->SwitchOff();
    return S_OK;
}

// Steps after the copy run: the copies taken out of the members' container,
// their on/off state, and the occurrence made of them.
HRESULT HandCopiesToPattern(unsigned flags, unsigned n, IUnknown** members, IJFeature* pattern, int row, int column,
                            IJObjectCopier* copier, ComPtr<IUnknown>& occurrence) {
    ComPtr<IJFeatureContext> container;
    IUnknown* found = nullptr;
    if (FAILED(FindBodyOwnerContainer(members[0], &found)) || !found) return E_FAIL;
    {
        ComPtr<IUnknown> held;
        held.Attach(found);
        container = ComQuery<IJFeatureContext>(found);
    }
    if (!container) return E_FAIL;

    std::vector<ComPtr<IUnknown>> copies;
    for (unsigned i = 0; i < n; ++i) {
        IUnknown* copy = nullptr;
        if (copier->LookupCopy(members[i], &copy) != S_OK || !copy || ComIdentity(copy) == ComIdentity(members[i])) {
            if (copy) copy->Release();
            return E_FAIL;
        }
        ComPtr<IUnknown> held;
        held.Attach(copy);
        container->RemoveObject(copy);  // a copy is held by its occurrence, not by the part
        if (FAILED(MatchOnState(members[i], copy))) return E_FAIL;
        copies.push_back(held);
    }

    if (n == 1 && !(flags & kOccurrenceAlwaysGroup)) {
        occurrence = copies[0];
        return pattern->AddOccurrence(occurrence.Get(), row, column, nullptr) < 0 ? E_FAIL : S_OK;
    }
    IUnknown* made = nullptr;
    if (FAILED(JCoCreateInstance(CLSID_OccurrenceGroup, nullptr, kInProcess, IID_IUnknown,
                                 reinterpret_cast<void**>(&made))) ||
        !made)
        return E_FAIL;
    occurrence.Attach(made);
    ComPtr<IJFeature> group = ComQuery<IJFeature>(made);
    if (!group || FAILED(group->PrepareUpdate(1))) return E_FAIL;
    const int record[5] = {kGroupRecordKind, static_cast<int>(n), kGroupRecordFlag, 0, 0};
    if (FAILED(group->SetPatternRecord(record))) return E_FAIL;
    if (pattern->AddOccurrence(made, row, column, nullptr) < 0) return E_FAIL;
    for (unsigned j = 0; j < n; ++j) {
        IUnknown* original = (flags & kOccurrenceKeepsOriginals) ? members[j] : nullptr;
        if (FAILED(group->AddOccurrence(copies[j].Get(), static_cast<int>(j), 0, original))) return E_FAIL;
        if (j > 0) {
            ComPtr<IJPatternOccurrence> chained = ComQuery<IJPatternOccurrence>(copies[j].Get());
            if (!chained || FAILED(chained->ConnectAfter(copies[j - 1].Get(), 0, 0))) return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace

bool IsOccurrenceHolder(IUnknown* object) {
    return object && ComQuery<IJFeature>(object) && ComQuery<IJFeatureContext>(object);
}

HRESULT RunCopyEngine(const std::vector<IUnknown*>& entries, IUnknown* copier, int* batch, int) {
    int mode = 1;
    pf::ReadEngineMode(&mode);
    pf::SetEngineMode(kOccurrenceCopyMode);
    const HRESULT hr = pf::ApplyCopyCollection(entries, copier, batch);
    pf::SetEngineMode(mode);
    return hr;
}

HRESULT DisposeObject(IUnknown* object, IUnknown* collector) {
    if (!object) return E_POINTER;
    if (collector) {
        ComPtr<IJObjectCollector> collect = ComQuery<IJObjectCollector>(collector);
        return collect ? collect->Collect(object) : E_NOINTERFACE;
    }
    const HRESULT hr = pf::DeleteObject(object);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DiscardCopies(IUnknown* copier, IUnknown* collector) {
    ComPtr<IJObjectCopier> map = ComQuery<IJObjectCopier>(copier);
    if (!map) return E_INVALIDARG;
    IUnknown* original = nullptr;
    IUnknown* copy = nullptr;
    HRESULT step = map->First(&original, &copy, nullptr);
    while (step == S_OK) {
        ComPtr<IUnknown> heldOriginal, heldCopy;
        heldOriginal.Attach(original);
        heldCopy.Attach(copy);
        if (copy && ComIdentity(copy) != ComIdentity(original) &&
            pf::SameOwningDocument(copy, copy, nullptr) == S_OK && FAILED(DisposeObject(copy, collector)))
            return E_FAIL;
        step = map->Next(&original, &copy, nullptr);
    }
    if (FAILED(step)) return E_FAIL;
    if (!collector) pf::UpdatePending();
    return S_OK;
}

HRESULT JMCreateOccurance(unsigned flags, unsigned n, IUnknown** members, IUnknown* pattern, unsigned short row,
                          unsigned short column, int* batch, IUnknown* collector, IUnknown** occurrence,
                          IUnknown** copierOut, const std::vector<IUnknown*>* excluded) {
    if (n == 0 || !members || !occurrence || !pattern || !batch) return E_INVALIDARG;
    for (unsigned i = 0; i < n; ++i)
        if (!members[i]) return E_INVALIDARG;
    *occurrence = nullptr;
    ComPtr<IJFeature> patternFeature = ComQuery<IJFeature>(pattern);
    ComPtr<IJObjectCopier> copier;
    if (!patternFeature || FAILED(pf::CreateObjectCopier(copier))) return E_FAIL;

    ComPtr<IUnknown> document;
    const HRESULT same = pf::SameOwningDocument(members[0], pattern, std::addressof(document));
    if (FAILED(same)) return E_FAIL;
    if (same != S_OK) return E_NOTIMPL;
    if (FAILED(copier->MapObject(document.Get(), document.Get(), ReCopyMapPlain))) return E_FAIL;
    if (excluded)
        for (IUnknown* object : *excluded)
            if (object && FAILED(copier->MapObject(object, nullptr, ReCopyMapPlain))) return E_FAIL;

    std::vector<IUnknown*> entries(members, members + n);
    ComPtr<IUnknown> made;
    HRESULT hr = RunCopyEngine(entries, copier.Get(), batch, 0);
    // A copy of a document-level object refuses the occurrence.
    if (SUCCEEDED(hr)) hr = ValidateCopies(copier.Get(), collector);
    if (SUCCEEDED(hr))
        hr = HandCopiesToPattern(flags, n, members, patternFeature.Get(), row, column, copier.Get(), made);
    if (FAILED(hr)) {
        if (made) patternFeature->RemoveOccurrence(made.Get(), 0);
        DiscardCopies(copier.Get(), collector);
        if (made && IsOccurrenceHolder(made.Get())) DisposeObject(made.Get(), collector);
        return hr == E_NOTIMPL ? hr : E_FAIL;
    }
    *occurrence = made.Detach();
    if (copierOut) *copierOut = static_cast<IJObjectCopier*>(copier.Detach());
    return S_OK;
}
