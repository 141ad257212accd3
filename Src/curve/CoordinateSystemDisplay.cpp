// The document's coordinate systems as a whole: showing and hiding all of
// them, whether a name is taken, and the name suffixes of their variables.
#include <tarnbrook/curve_interfaces.h>

#include <string>

#include "curve/CoordinateSystems.h"
#include "frame/FrameReport.h"
#include "frame/PlatformCsys.h"

namespace curve {

namespace {

// Works on a document's coordinate systems through their collection: the visibility setter, the
// visibility getter and the name check each fetch the collection with its count, then walk the
// 1-based items from last to first. The two entry points ending in Collection only resolve an
// object's owning document and hand over to the setter or getter. The variable-name check leaves
// the collection alone; it joins a base name with each locale suffix and asks the variable table.
// Both name checks answer S_OK for taken and S_FALSE for free, which SUCCEEDED cannot tell apart.
constexpr const char* kSetAllVisibility = "JMSetVisibilityStatusOfAllCoordinateSystems";
constexpr const char* kGetAllVisibility = "JMGetVisibilityStatusOfAllCoordinateSystems";
constexpr const char* kNameInUse = "JMIsCoordSystemNameInUse";
constexpr unsigned kFirstSuffixString = 10006;
// Distinct from a loaded suffix (1) and from a missing string table (0).
constexpr int kSuffixNotLoaded = -1;
constexpr const char* kVarNamesInUse = "JMAreCoordSystemVarNamesInUse";
constexpr int kVariableLookupFlags = 1;

// Equal UTF-16 strings, compared code unit by code unit (case-sensitive).
bool SameCsysName(const OLECHAR* a, const OLECHAR* b) {
    // Stops at the first difference or at the end of a, so the final comparison is true only when
    // both strings end together: "AB" against "ABC" stops at a's terminator facing 'C' and gives
    // false. Neither pointer may be null.
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The display flag of one item of the collection.
HRESULT ItemDisplay(IUnknown* collection, int index, ComPtr<IJCoordinateSystems>& item, int* visible) {
    // Hands the queried item back along with its flag, so that the setter can write to the same
    // interface without fetching it again.
    ComPtr<IUnknown> object;
    HRESULT hr = pf::CsysCollectionItem(collection, index, object);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(IJCoordinateSystems::iid, item.AsOut());
    if (FAILED(hr)) return hr;
    if (!item) return E_POINTER;
    return item->GetVisible(visible);
}

}  // namespace

}  // namespace curve

using namespace curve;

// Switches only the items whose flag differs from the request. changed is set to 1 after a switch
// and is not reset to 0 here, so the caller has to zero it first. A failure ends the walk at once,
// and items already switched stay switched.
extern "C" HRESULT JMSetVisibilityStatusOfAllCoordinateSystems(IUnknown* document, int visible, int* changed) {
    if (!document || !changed) return TB_REPORT(E_INVALIDARG, "no document or out-value", kSetAllVisibility);
    ComPtr<IUnknown> collection;
    int count = 0;
    HRESULT hr = pf::CsysCollectionCount(document, collection, &count);
    if (FAILED(hr)) return TB_REPORT(hr, "no coordinate-system collection", kSetAllVisibility);
    for (int i = count; i >= 1; --i) {
        ComPtr<IJCoordinateSystems> item;
        int current = 0;
        hr = ItemDisplay(collection.Get(), i, item, &current);
        if (FAILED(hr)) return TB_REPORT(hr, "an item's display flag cannot be read", kSetAllVisibility);
        // Both flags are reduced to true or false before comparing, since any nonzero value means
        // shown: a current 1 and a requested 5 count as equal and the item is skipped.
        if ((current != 0) == (visible != 0)) continue;
        hr = item->SetVisible(visible);
        // The change is announced only after the flag was written; the one failure test below
        // covers both steps.
        if (SUCCEEDED(hr)) hr = pf::NotifyChanged(item.Get(), IJCoordinateSystems::iid);
        if (FAILED(hr)) return TB_REPORT(hr, "an item's display flag cannot be set", kSetAllVisibility);
        *changed = 1;
    }
    return S_OK;
}

// Reports 0 when no item is shown, 1 when all are shown and -1 for a mixture. The state is zeroed
// before the remaining checks, so a later failure still leaves a defined value.
extern "C" HRESULT JMGetVisibilityStatusOfAllCoordinateSystems(IUnknown* document, int* state) {
    if (!state) return TB_REPORT(E_INVALIDARG, "no out-value", kGetAllVisibility);
    *state = 0;
    if (!document) return TB_REPORT(E_INVALIDARG, "no document", kGetAllVisibility);
    ComPtr<IUnknown> collection;
    int count = 0;
    HRESULT hr = pf::CsysCollectionCount(document, collection, &count);
    if (FAILED(hr)) return TB_REPORT(hr, "no coordinate-system collection", kGetAllVisibility);
    int hidden = 0;
    int shown = 0;
    for (int i = count; i >= 1; --i) {
        ComPtr<IJCoordinateSystems> item;
        int current = 0;
        hr = ItemDisplay(collection.Get(), i, item, &current);
        if (FAILED(hr)) return TB_REPORT(hr, "an item's display flag cannot be read", kGetAllVisibility);
        ++(current ? shown : hidden);
    }
    // An empty collection also lands here and reads as hidden. With three shown and one hidden,
    // the other branch gives -1.
    if (shown == 0)
        *state = 0;
    else
        *state = hidden == 0 ? 1 : -1;
    return S_OK;
}

// Takes an object belonging to the document instead of the document itself. If the owner cannot be
// resolved, the error is returned as it is and changed is not touched.
extern "C" HRESULT JMSetDisplayOfCoordinateSystemsCollection(IUnknown* object, int visible, int* changed) {
    ComPtr<IUnknown> document;
    const HRESULT hr = pf::OwningDocumentUnknown(object, document);
    if (FAILED(hr)) return hr;
    return JMSetVisibilityStatusOfAllCoordinateSystems(document.Get(), visible, changed);
}

// Unlike a failure inside the getter, a failed owner lookup returns before state has been written.
extern "C" HRESULT JMGetDisplayOfCoordinateSystemsCollection(IUnknown* object, int* state) {
    ComPtr<IUnknown> document;
    const HRESULT hr = pf::OwningDocumentUnknown(object, document);
    if (FAILED(hr)) return hr;
    return JMGetVisibilityStatusOfAllCoordinateSystems(document.Get(), state);
}

// The name is taken when an item other than excluded bears it, with case mattering. Passing the
// item being renamed as excluded keeps its own present name from counting as a clash.
extern "C" HRESULT JMIsCoordSystemNameInUse(IUnknown* document, const OLECHAR* name, IUnknown* excluded) {
    if (!document || !name) return TB_REPORT(E_INVALIDARG, "no document or name", kNameInUse);
    ComPtr<IUnknown> collection;
    int count = 0;
    HRESULT hr = pf::CsysCollectionCount(document, collection, &count);
    if (FAILED(hr)) return TB_REPORT(hr, "no coordinate-system collection", kNameInUse);
    for (int i = count; i >= 1; --i) {
        ComPtr<IUnknown> item;
        hr = pf::CsysCollectionItem(collection.Get(), i, item);
        if (FAILED(hr)) return TB_REPORT(hr, "an item cannot be fetched", kNameInUse);
        // Compares raw IUnknown pointers, so excluded has to be the same pointer the collection
        // hands out for that item.
        if (item.Get() == excluded) continue;
        ComPtr<IJCoordinateSystemDefinition> definition;
        hr = item->QueryInterface(IJCoordinateSystemDefinition::iid, definition.AsOut());
        if (FAILED(hr)) return TB_REPORT(hr, "an item has no definition", kNameInUse);
        BSTR itemName = nullptr;
        hr = definition->GetName(&itemName);
        if (FAILED(hr)) return TB_REPORT(hr, "an item's name cannot be read", kNameInUse);
        // The result is worked out before the string is freed, as the comparison reads its buffer.
        // An item with a null name matches nothing.
        const bool same = itemName && SameCsysName(itemName, name);
        SysFreeString(itemName);
        if (same) return S_OK;
    }
    return S_FALSE;
}

// Only a return of 1 means that text holds a suffix; a null text gives 0 and a type out of range
// gives -1.
extern "C" int JMGetCoordSysVarNameSuffix(unsigned type, GUserText* text) {
    if (!text) return 0;
    if (type < kCsysVariableFirst || type > kCsysVariableLast) return kSuffixNotLoaded;
    // The string ids follow the order of the variable types: kCsysVariableFirst loads 10006 and
    // the next type 10007, so types and strings must be kept in step.
    return pf::LoadLocaleString(kFirstSuffixString + (type - kCsysVariableFirst), text);
}

// One existing variable among the suffixed names is enough for S_OK; S_FALSE needs every type in
// the range to have been looked up without a hit.
extern "C" HRESULT JMAreCoordSystemVarNamesInUse(IUnknown* expressionObject, const OLECHAR* baseName) {
    if (!baseName) return TB_REPORT(E_INVALIDARG, "no base name", curve::kVarNamesInUse);
    ComPtr<IJVariableTable> table;
    if (!expressionObject || FAILED(pf::GetVariableTable(expressionObject, table)) || !table)
        return TB_REPORT(E_FAIL, "the variable table cannot be reached", curve::kVarNamesInUse);
    for (unsigned type = curve::kCsysVariableFirst; type <= curve::kCsysVariableLast; ++type) {
        GUserText suffix;
        if (JMGetCoordSysVarNameSuffix(type, &suffix) != 1)
            return TB_REPORT(E_FAIL, "a variable suffix cannot be loaded", curve::kVarNamesInUse);
        // The suffixes are plain ASCII.
        std::u16string name(baseName);
        // Going through unsigned char prevents sign extension: where char is signed, a byte 0xE9
        // would otherwise widen to 0xFFE9.
        for (char ch : suffix.str()) name += static_cast<char16_t>(static_cast<unsigned char>(ch));
        ComPtr<IUnknown> variable;
        const HRESULT hr = table->FindVariable(name.c_str(), variable.ReleaseAndGetAddressOf(), curve::kVariableLookupFlags);
        if (FAILED(hr)) return TB_REPORT(hr, "a variable cannot be looked up", curve::kVarNamesInUse);
        // A hit needs both S_OK and an object; another success code or a null variable counts as
        // not found, and the search moves on to the next suffix.
        if (hr == S_OK && variable) return S_OK;
    }
    return S_FALSE;
}
