// The host's feature-copy pattern objects.
#include <host/host_pattern.h>

#include <tarnbrook/records.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace tbhost {

namespace {

constexpr int kPatternFeatureType = 0x4d;
constexpr int kPatternRecordWords = 5;
constexpr std::size_t kLongestObjectName = 255;

// The pointers go into a list of their own, so the enumerator is built from the objects held at
// the time of the call. An empty vector gives S_OK and an empty enumerator.
HRESULT enumeratePatternHeld(const std::vector<ComPtr<IUnknown>>& held, IEnumUnknown** out) {
    if (!out) return E_POINTER;
    std::vector<IUnknown*> objects;
    for (const auto& p : held) objects.push_back(p.Get());
    ComPtr<HostEnum> e = ComMake<HostEnum>(objects);
    if (!e) return E_OUTOFMEMORY;
    *out = e.Detach();
    return S_OK;
}

// Compares COM identities because two interface pointers to one object may differ in value. Null
// matches nothing, not even another null.
bool sameObject(IUnknown* a, IUnknown* b) { return a && b && ComIdentity(a) == ComIdentity(b); }

}  // namespace

HostCopyPatternNode::HostCopyPatternNode(std::string name, int version) : name_(std::move(name)), version_(version) {}

// An interface is refused when its id is in refused, and IJPatternFeature also while definition is
// unset, because the pattern answers below are forwarded to definition. With a null ppv the call
// simply goes on to ComObject.
HRESULT HostCopyPatternNode::QueryInterface(REFIID riid, void** ppv) {
    const bool refusedHere = std::find(refused.begin(), refused.end(), riid) != refused.end() ||
                             (riid == IJPatternFeature::iid && !definition);
    if (ppv && refusedHere) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, ppv);
}

HRESULT HostCopyPatternNode::GetFeatureType(int* type) {
    if (!type) return E_POINTER;
    *type = kPatternFeatureType;
    return S_OK;
}

// An id of 0 counts as having none: it is written out, but the result is E_NOTIMPL. AddOccurrence
// therefore turns down an original that is a node without an id.
HRESULT HostCopyPatternNode::GetNamingId(int* id) {
    if (!id) return E_POINTER;
    *id = namingId;
    return namingId ? S_OK : E_NOTIMPL;
}

HRESULT HostCopyPatternNode::GetMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    return S_FALSE;
}

// The pointer leads into name_ itself, so it holds only until the next SetName or the end of the
// node.
HRESULT HostCopyPatternNode::GetName(const char** name) {
    if (!name) return E_POINTER;
    *name = name_.c_str();
    return S_OK;
}

HRESULT HostCopyPatternNode::SetName(const char* name) {
    if (!name) return E_POINTER;
    // Checked before name_ changes, so a refused name leaves the old one in place. 255 characters
    // pass, 256 give E_INVALIDARG.
    if (std::strlen(name) > kLongestObjectName) return E_INVALIDARG;
    name_ = name;
    return S_OK;
}

HRESULT HostCopyPatternNode::PrepareUpdate(int open) {
    // Nonzero opens an update and zero closes one. After balanced calls openUpdates is back where
    // it was and finishedUpdates has grown by the number of closes.
    if (open) {
        ++openUpdates;
    } else {
        --openUpdates;
        ++finishedUpdates;
    }
    return S_OK;
}

// The end is the occurrence added most recently, whatever its row and column.
HRESULT HostCopyPatternNode::GetEndObject(IUnknown** last) {
    if (!last) return E_POINTER;
    *last = nullptr;
    IUnknown* end = occurrences.empty() ? nullptr : occurrences.back().object.Get();
    if (!end) return E_FAIL;
    end->AddRef();
    *last = end;
    return S_OK;
}

HRESULT HostCopyPatternNode::GetAnchorObject(IUnknown** out) {
    if (!out) return E_POINTER;
    *out = anchor.Get();
    // A missing anchor is S_FALSE, which SUCCEEDED accepts, so callers must test the pointer as
    // well.
    if (*out) (*out)->AddRef();
    return *out ? S_OK : S_FALSE;
}

// Files an occurrence under a key made from text. Row 2, column 3 gives "2,3"; an original with
// naming id 17 gives "OccFor17", and the cell then has no part in the key. The original's id and
// the key are worked out before the first list changes, so E_FAIL leaves the node as it was.
HRESULT HostCopyPatternNode::AddOccurrence(IUnknown* occurrence, int row, int column, IUnknown* original) {
    if (!occurrence) return E_POINTER;
    std::string text = std::to_string(row) + "," + std::to_string(column);
    if (original) {
        ComPtr<IJFeature> feature = ComQuery<IJFeature>(original);
        int id = 0;
        if (!feature || FAILED(feature->GetNamingId(&id))) return E_FAIL;
        text = "OccFor" + std::to_string(id);
    }
    ReObjectKey key{};
    if (FAILED(ReNameKeyFromString(text.c_str(), &key))) return E_FAIL;
    occurrences.push_back(Occurrence{ComPtr<IUnknown>(occurrence), row, column, ComPtr<IUnknown>(original)});
    // The object may be a member already, through AddObject. A second entry would raise GetCount
    // and outlive one RemoveObject.
    if (Contains(occurrence) != S_OK) members.emplace_back(occurrence);
    IUnknown* id = ComIdentity(occurrence);
    // An object has one key at a time: an earlier one, such as the persistent key filed by
    // AddObject, goes before the new one is added.
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [&](const FiledKey& k) { return k.member == id; }),
                keys_.end());
    keys_.push_back(FiledKey{id, key});
    return S_OK;
}

// A key that finds no member is S_FALSE with a null object. Otherwise the result is that of the
// member's own QueryInterface, so an iid it doesn't support comes back as a failure.
HRESULT HostCopyPatternNode::ResolveKey(const ReObjectKey* key, REFIID iid, void** object) {
    if (!key || !object) return E_POINTER;
    *object = nullptr;
    for (const FiledKey& k : keys_)
        if (ReObjectKeyEquals(&k.key, key) && Contains(k.member) == S_OK) return k.member->QueryInterface(iid, object);
    return S_FALSE;
}

HRESULT HostCopyPatternNode::GetKey(IUnknown* member, ReObjectKey* key) {
    if (!member || !key) return E_POINTER;
    *key = ReObjectKey{0, 0};
    IUnknown* id = ComIdentity(member);
    // Removing a member leaves its entry in keys_, so Contains decides whether the key still
    // counts. On failure the caller is left with {0, 0}.
    for (const FiledKey& k : keys_)
        if (k.member == id && Contains(member) == S_OK) {
            *key = k.key;
            return S_OK;
        }
    return E_FAIL;
}

HRESULT HostCopyPatternNode::GetOccurrenceTable(OccurrenceCellTable* table) {
    if (!table) return E_POINTER;
    *table = OccurrenceCellTable{0, 0, nullptr, 0};
    const int rows = record[1], columns = record[2];
    // The kind is given even when the record describes no cells.
    table->kind = tableKind;
    if (rows <= 0 || columns <= 0) return S_OK;
    // The trailing parentheses zero the array, so a cell without an occurrence reads {0, 0}. The
    // sizes are set only after the allocation, so on E_OUTOFMEMORY the table still says 0 by 0.
    table->cells = new (std::nothrow) ReObjectKey[static_cast<std::size_t>(rows) * columns]();
    if (!table->cells) return E_OUTOFMEMORY;
    table->rows = rows;
    table->columns = columns;
    for (const Occurrence& o : occurrences) {
        // Occurrences outside the record's grid are left out. With 3 columns, row 1, column 2
        // lands in cell 1 * 3 + 2 = 5; if two occurrences share a cell, the later one decides it.
        if (o.row < 0 || o.row >= rows || o.column < 0 || o.column >= columns) continue;
        GetKey(o.object.Get(), &table->cells[o.row * columns + o.column]);
    }
    return S_OK;
}

HRESULT HostCopyPatternNode::FreeOccurrenceTable(OccurrenceCellTable* table) {
    if (!table) return E_POINTER;
    // Pairs with the new[] in GetOccurrenceTable. Clearing the record afterwards lets the call be
    // repeated, since delete[] on null does nothing.
    delete[] table->cells;
    *table = OccurrenceCellTable{0, 0, nullptr, 0};
    return S_OK;
}

HRESULT HostCopyPatternNode::SetParentIds(const ParentIdRecord* ids) {
    // A count of 0 is valid even with a null array and clears the list; the array matters only for
    // a count above 0.
    if (!ids || ids->count < 0 || (ids->count > 0 && !ids->ids)) return E_INVALIDARG;
    parentIds.assign(ids->ids, ids->ids + ids->count);
    return S_OK;
}

HRESULT HostCopyPatternNode::GetParentIds(ParentIdRecord* ids) {
    if (!ids) return E_POINTER;
    *ids = ParentIdRecord{0, 0, nullptr};
    // No parents is S_OK with a count of 0 and no array. Otherwise the caller gets its own copy,
    // to be given back through FreeParentIds.
    if (parentIds.empty()) return S_OK;
    ids->ids = new (std::nothrow) int[parentIds.size()];
    if (!ids->ids) return E_OUTOFMEMORY;
    std::copy(parentIds.begin(), parentIds.end(), ids->ids);
    ids->count = static_cast<int>(parentIds.size());
    return S_OK;
}

HRESULT HostCopyPatternNode::FreeParentIds(ParentIdRecord* ids) {
    if (!ids) return E_POINTER;
    delete[] ids->ids;
    *ids = ParentIdRecord{0, 0, nullptr};
    return S_OK;
}

// Drops the first occurrence entry for the object and then its membership. If RemoveObject had
// already ended the membership, the entry still goes but the result is E_FAIL.
HRESULT HostCopyPatternNode::RemoveOccurrence(IUnknown* occurrence, int) {
    auto held = std::find_if(occurrences.begin(), occurrences.end(),
                             [&](const Occurrence& o) { return sameObject(o.object.Get(), occurrence); });
    if (held == occurrences.end()) return E_FAIL;
    occurrences.erase(held);
    return RemoveObject(occurrence);
}

HRESULT HostCopyPatternNode::SetPatternRecord(const int* record5) {
    // The caller must supply five ints, as the length can't be checked here. Elements 1 and 2
    // serve as the row and column counts in the table and index methods.
    if (!record5) return E_POINTER;
    std::copy(record5, record5 + kPatternRecordWords, record);
    return S_OK;
}

HRESULT HostCopyPatternNode::Enumerate(IEnumUnknown** out) { return enumeratePatternHeld(members, out); }

HRESULT HostCopyPatternNode::Contains(IUnknown* object) {
    if (!object) return E_POINTER;
    for (const auto& m : members)
        if (sameObject(m.Get(), object)) return S_OK;
    return S_FALSE;
}

HRESULT HostCopyPatternNode::AddObject(IUnknown* object, int) {
    if (!object) return E_POINTER;
    if (Contains(object) != S_OK) members.emplace_back(object);
    // A member the document keeps is filed under its persistent key (an
    // occurrence keeps the key its cell or original gave it).
    IUnknown* id = ComIdentity(object);
    ReObjectKey key{};
    const bool filed = std::any_of(keys_.begin(), keys_.end(), [&](const FiledKey& k) { return k.member == id; });
    // An object without a set persistent key still becomes a member, but GetKey fails for it.
    if (!filed && SUCCEEDED(ReObjectKeyFromObject(object, &key)) && ReObjectKeyIsSet(&key))
        keys_.push_back(FiledKey{id, key});
    return S_OK;
}

HRESULT HostCopyPatternNode::RemoveObject(IUnknown* object) {
    auto held = std::find_if(members.begin(), members.end(),
                             [&](const ComPtr<IUnknown>& m) { return sameObject(m.Get(), object); });
    if (held == members.end()) return E_FAIL;
    members.erase(held);
    return S_OK;
}

HRESULT HostCopyPatternNode::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(members.size());
    return S_OK;
}

HRESULT HostCopyPatternNode::GetVersion(int* version) {
    if (!version) return E_POINTER;
    *version = version_;
    return S_OK;
}

HRESULT HostCopyPatternNode::SetErrorStatus(int code, int) {
    // Only the latest code is kept; errorCalls tells how often one was reported.
    featureError = code;
    ++errorCalls;
    return S_OK;
}

HRESULT HostCopyPatternNode::ConnectAfter(IUnknown* previous, int, int) {
    previous_ = ComPtr<IUnknown>(previous);
    return S_OK;
}

HRESULT HostCopyPatternNode::IsOn(int* on) {
    if (!on) return E_POINTER;
    *on = on_ ? 1 : 0;
    return S_OK;
}

HRESULT HostCopyPatternNode::EnumerateRelations(IEnumUnknown** out) { return enumeratePatternHeld(relations, out); }

HRESULT HostCopyPatternNode::EnumerateOwned(IEnumUnknown** out) { return enumeratePatternHeld(owned, out); }

HRESULT HostCopyPatternNode::GetArgument(int argumentId, int* position, IUnknown** object, IID* iid) {
    if (!position || !object || !iid) return E_POINTER;
    *position = -1;
    *object = nullptr;
    *iid = GUID_NULL;
    if (argumentId < 0) return E_INVALIDARG;
    const auto at = static_cast<std::size_t>(argumentId);
    // Asking for a slot past the end creates it: with 2 inputs, argument 4 grows the list to 5. An
    // unfilled slot answers S_OK with a null object and GUID_NULL, so success doesn't mean the
    // argument was set.
    if (at >= inputs.size()) inputs.resize(at + 1, Input{ComPtr<IUnknown>(), GUID_NULL, 0, {0, 0}});
    *position = argumentId;
    *iid = inputs[at].iid;
    *object = inputs[at].object.Get();
    if (*object) (*object)->AddRef();
    return S_OK;
}

HRESULT HostCopyPatternNode::GetRelatedObjects(const IID&, int, IUnknown**, int* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HostCopyPatternNode::SetArgument(int position, const AssocArg* record) {
    if (!record) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    const auto at = static_cast<std::size_t>(position);
    // Positions may be filled in any order; those skipped stay as empty slots until their own
    // call.
    if (at >= inputs.size()) inputs.resize(at + 1, Input{ComPtr<IUnknown>(), GUID_NULL, 0, {0, 0}});
    inputs[at] = Input{ComPtr<IUnknown>(record->ref.object), record->ref.iid, record->ref.flags,
                       {record->engineWord0, record->engineWord1}};
    return S_OK;
}

HRESULT HostCopyPatternNode::LinkFollower(IJBodyFeature* next) {
    follower = ComPtr<IUnknown>(next);
    return S_OK;
}

HRESULT HostCopyPatternNode::OnObjectEvent(int, int, const char* name) {
    if (!name) return E_POINTER;
    events.emplace_back(name);
    return S_OK;
}

HRESULT HostCopyPatternNode::GetPatternKind(int* kind) {
    if (!kind) return E_POINTER;
    *kind = 0;
    // The output is reset first so that it has a defined value even when there is no definition to
    // ask.
    return definition ? definition->GetPatternKind(kind) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetParentCount(int* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return definition ? definition->GetParentCount(count) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetParents(SAFEARRAY** parents) {
    if (!parents) return E_POINTER;
    *parents = nullptr;
    return definition ? definition->GetParents(parents) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetOccurrenceCount(int* count, int* second) {
    if (!count || !second) return E_POINTER;
    *count = *second = 0;
    return definition ? definition->GetOccurrenceCount(count, second) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetOccurrenceMatrices(VARIANT* matrices) {
    if (!matrices) return E_POINTER;
    // Without a definition the VARIANT is not touched, so the caller must have initialised it
    // before clearing it.
    return definition ? definition->GetOccurrenceMatrices(matrices) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetOccurrenceIndex(IUnknown* feature, int* index) {
    if (!index) return E_POINTER;
    *index = 0;
    if (!feature) return E_INVALIDARG;
    if (!definition) return E_FAIL;
    const int columns = record[2];
    for (const Occurrence& o : occurrences) {
        bool holds = sameObject(o.object.Get(), feature);
        // The feature may also be an occurrence inside a nested pattern node that is itself an
        // occurrence here; it then takes the nested node's cell. The search goes one level down
        // and skips this node itself.
        if (!holds) {
            ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(o.object.Get());
            auto* group = asFeature ? dynamic_cast<HostCopyPatternNode*>(asFeature.Get()) : nullptr;
            holds = group && group != this &&
                    std::any_of(group->occurrences.begin(), group->occurrences.end(),
                                [&](const Occurrence& m) { return sameObject(m.object.Get(), feature); });
        }
        if (!holds) continue;
        // A match without a usable cell fails here and is not passed on to definition. With 4
        // columns, row 2, column 1 gives 2 * 4 + 1 = 9.
        if (columns <= 0 || o.row < 0 || o.column < 0 || o.column >= columns) return E_FAIL;
        *index = o.row * columns + o.column;
        return S_OK;
    }
    // not an occurrence: a parent gives 0, anything else fails
    return definition->GetOccurrenceIndex(feature, index);
}

HRESULT HostCopyPatternNode::GetPatternOption(int* option) {
    if (!option) return E_POINTER;
    *option = 0;
    return definition ? definition->GetPatternOption(option) : E_FAIL;
}

HRESULT HostCopyPatternNode::GetParameterObject(IUnknown** parameters, int* kind) {
    if (!parameters || !kind) return E_POINTER;
    *parameters = nullptr;
    *kind = 0;
    return definition ? definition->GetParameterObject(parameters, kind) : E_FAIL;
}

HRESULT HostCopyPatternNode::EnumerateProxies(IEnumUnknown** out) { return enumeratePatternHeld(propertyProxies, out); }

// The owner is recorded in holder_ as a plain identity pointer, not a ComPtr, so it must outlive
// the proxy. GetOwningFeature turns to it only when owner_ is empty.
ComPtr<HostPropertyProxy> HostPropertyProxy::HeldBy(IUnknown* owner) {
    ComPtr<HostPropertyProxy> proxy = ComMake<HostPropertyProxy>(nullptr);
    if (proxy && owner) proxy->holder_ = ComIdentity(owner);
    return proxy;
}

HRESULT HostPropertyProxy::GetOwningFeature(IUnknown** feature) {
    if (!feature) return E_POINTER;
    *feature = owner_ ? owner_.Get() : holder_;
    if (!*feature) return E_FAIL;
    (*feature)->AddRef();
    return S_OK;
}

HRESULT HostPropertyProxy::Enumerate(IEnumUnknown** out, int) { return enumeratePatternHeld(related, out); }

HRESULT HostComputeContext::IsRegeneratingOccurrence(IUnknown* object) {
    for (const auto& r : regenerating)
        if (sameObject(r.Get(), object)) return S_OK;
    return S_FALSE;
}

}  // namespace tbhost
