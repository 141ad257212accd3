// Host stand-ins of what a copy run brings along besides features.
#include <host/host_copy_objects.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tbhost {

namespace {

// An enumerator over copies of argument references (objects held).
class ArgumentRefEnum final : public ComObject<ArgumentRefEnum, IEnumArgumentRefs> {
public:
    // Each non-null object gets a reference here that the destructor releases again, so the
    // snapshot stays valid even if the relation it came from drops its arguments while a caller is
    // still walking.
    explicit ArgumentRefEnum(std::vector<JIDREF> refs) : refs_(std::move(refs)) {
        for (const JIDREF& r : refs_)
            if (r.object) r.object->AddRef();
    }
    ~ArgumentRefEnum() override {
        for (const JIDREF& r : refs_)
            if (r.object) r.object->Release();
    }
    // Every object handed out carries a reference of its own that the caller releases. With 3
    // references left, a request for 2 returns S_OK, while a request for 5 fills 3 and returns
    // S_FALSE.
    HRESULT Next(ULONG count, JIDREF* refs, ULONG* fetched) override {
        // A null array is accepted for a request of zero, which skips the loop and returns S_OK.
        if (!refs && count > 0) return E_POINTER;
        ULONG given = 0;
        while (given < count && at_ < refs_.size()) {
            refs[given] = refs_[at_++];
            if (refs[given].object) refs[given].object->AddRef();
            ++given;
        }
        // The count is optional for the caller, who can also tell a short read from S_FALSE.
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }

private:
    std::vector<JIDREF> refs_;
    std::size_t at_ = 0;
};

// Shared by the enumerating methods below. Detach passes the reference on to the caller instead of
// dropping it when e goes out of scope.
HRESULT enumerateHeld(const std::vector<IUnknown*>& objects, IEnumUnknown** out) {
    if (!out) return E_POINTER;
    ComPtr<HostEnum> e = ComMake<HostEnum>(objects);
    *out = e.Detach();
    return S_OK;
}

}  // namespace

// ---- collections -------------------------------------------------------------------

HRESULT HostObjectCollection::Enumerate(IEnumUnknown** members) {
    std::vector<IUnknown*> objects;
    for (const auto& h : held) objects.push_back(h.Get());
    return enumerateHeld(objects, members);
}

// AddObject stores COM identities, so comparing against the identity of the argument finds an
// object whichever of its interfaces the caller passes.
HRESULT HostObjectCollection::Contains(IUnknown* object) {
    IUnknown* id = ComIdentity(object);
    for (const auto& h : held)
        if (h.Get() == id) return S_OK;
    return S_FALSE;
}

HRESULT HostObjectCollection::AddObject(IUnknown* object, int) {
    if (!object) return E_POINTER;
    // A duplicate is answered with S_FALSE and leaves the list and its order as they were, so one
    // RemoveObject is enough to take an object out.
    if (Contains(object) == S_OK) return S_FALSE;
    held.emplace_back(ComIdentity(object));
    return S_OK;
}

HRESULT HostObjectCollection::RemoveObject(IUnknown* object) {
    IUnknown* id = ComIdentity(object);
    for (auto it = held.begin(); it != held.end(); ++it)
        if (it->Get() == id) {
            // Erasing invalidates the iterator, so the method returns at once; AddObject lets no
            // second match in.
            held.erase(it);
            return S_OK;
        }
    return E_INVALIDARG;
}

HRESULT HostObjectCollection::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(held.size());
    return S_OK;
}

// An index out of range is an error, while a valid index whose slot was never filled by Make gives
// S_FALSE and a null pointer.
HRESULT HostDocumentCollections::GetCollection(int which, IUnknown** collection) {
    if (!collection) return E_POINTER;
    *collection = nullptr;
    if (which < 0 || which >= HostCollectionCount) return E_INVALIDARG;
    // Counts the requests with a valid index, including those that then find the slot empty.
    ++fetches;
    if (!slots[which]) return S_FALSE;
    *collection = static_cast<IJFeatureContext*>(slots[which].Get());
    (*collection)->AddRef();
    return S_OK;
}

// Creates the collection on the first call for a slot and gives the same one afterwards. The
// returned pointer is borrowed: the slot holds the reference.
HostObjectCollection* HostDocumentCollections::Make(int which) {
    if (which < 0 || which >= HostCollectionCount) return nullptr;
    if (!slots[which]) slots[which] = ComMake<HostObjectCollection>();
    return slots[which].Get();
}

// ---- relations ---------------------------------------------------------------------

namespace {

// Releases the single records of an argument array (list records own nothing).
void releaseSingles(std::vector<AssocArg>& records, const std::vector<bool>& listArgument) {
    // The two vectors run in parallel: entry i of listArgument tells how record i has to be read,
    // so both must always grow together.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!listArgument[i]) ReReleaseArgumentArray(1, &records[i]);
}

}  // namespace

// The references taken by AddList are released here through the stored lists, since the list
// records merely point into them.
HostArgumentRelation::~HostArgumentRelation() {
    releaseSingles(records, listArgument);
    for (const auto& list : lists)
        for (const JIDREF& e : *list)
            if (e.object) e.object->Release();
}

void HostArgumentRelation::AddList(const std::vector<JIDREF>& elements) {
    // Each list lives in its own heap vector, so the element pointer put into the record stays
    // valid when lists itself grows and moves its entries.
    lists.push_back(std::make_unique<std::vector<JIDREF>>(elements));
    for (const JIDREF& e : *lists.back())
        if (e.object) e.object->AddRef();
    AssocArg record;
    // Clears the whole record first, so the fields not set below read as zero.
    std::memset(&record, 0, sizeof record);
    record.list.count = static_cast<std::int32_t>(elements.size());
    // An empty list is recorded as count 0 with a null pointer.
    record.list.elements = lists.back()->empty() ? nullptr : lists.back()->data();
    records.push_back(record);
    listArgument.push_back(true);
}

// The relation takes its own reference on the object. A null object is allowed and still occupies
// a position.
void HostArgumentRelation::AddArgument(IUnknown* object, const IID& iid, std::uint32_t flags, std::int32_t word0) {
    AssocArg record;
    std::memset(&record, 0, sizeof record);
    record.engineWord0 = word0;
    record.ref.object = object;
    record.ref.iid = iid;
    record.ref.flags = flags;
    if (object) object->AddRef();
    records.push_back(record);
    listArgument.push_back(false);
}

// A list counts as one argument here, however many elements it has.
HRESULT HostArgumentRelation::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(records.size());
    return S_OK;
}

// The caller must ask for exactly the number GetCount gives. Single arguments are returned with an
// added reference, but a list record still points at this relation's storage and adds none, so it
// is usable only while the relation lives.
HRESULT HostArgumentRelation::GetArguments(int count, AssocArg* arguments) {
    if (!arguments) return E_POINTER;
    if (count != static_cast<int>(records.size())) return E_INVALIDARG;
    for (int i = 0; i < count; ++i) {
        arguments[i] = records[static_cast<std::size_t>(i)];
        if (!listArgument[static_cast<std::size_t>(i)] && arguments[i].ref.object) arguments[i].ref.object->AddRef();
    }
    return S_OK;
}

// Replaces the records position by position. listArgument is not changed, so a position keeps its
// kind, single or list, whatever the caller passes in.
HRESULT HostArgumentRelation::SetArguments(int count, const AssocArg* arguments) {
    if (!arguments || count != static_cast<int>(records.size())) return E_INVALIDARG;
    std::vector<AssocArg> next(arguments, arguments + count);
    // The new objects are referenced before the old ones are released; otherwise an object present
    // in both sets and held by nobody else would be destroyed in between.
    for (std::size_t i = 0; i < next.size(); ++i)
        if (!listArgument[i] && next[i].ref.object) next[i].ref.object->AddRef();
    releaseSingles(records, listArgument);
    records = std::move(next);
    return S_OK;
}

HRESULT HostArgumentRelation::GetFunctionName(char** name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    return E_NOTIMPL;
}

// Flattens the arguments in order: a single A, a list of B and C and a single D are enumerated as
// A, B, C, D, although GetCount answers 3.
HRESULT HostArgumentRelation::EnumerateArguments(IEnumArgumentRefs** refs) {
    if (!refs) return E_POINTER;
    std::vector<JIDREF> list;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!listArgument[i]) {
            list.push_back(records[i].ref);
            continue;
        }
        const AssocArg& a = records[i];
        for (std::int32_t k = 0; k < a.list.count; ++k) list.push_back(a.list.elements[k]);
    }
    // The references gathered so far are borrowed from the records; the enumerator's constructor
    // takes its own.
    ComPtr<ArgumentRefEnum> e = ComMake<ArgumentRefEnum>(std::move(list));
    *refs = e.Detach();
    return S_OK;
}

// ---- configurable object -------------------------------------------------------------

HostCopyObject::HostCopyObject(const CLSID& id, std::vector<IID> answered)
    : classId(id), interfaces(std::move(answered)) {}

// Three interfaces are answered for every object; the others must be in the list given to the
// constructor.
bool HostCopyObject::Answers(const IID& iid) const {
    if (iid == IID_IUnknown || iid == IJPersist::iid || iid == IJDeletableObject::iid) return true;
    return std::find(interfaces.begin(), interfaces.end(), iid) != interfaces.end();
}

// Filters before the base class is asked, so an interface the class implements is still refused
// when this object was not configured to answer it.
HRESULT HostCopyObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!Answers(riid)) return E_NOINTERFACE;
    return ComObject::QueryInterface(riid, ppv);
}

HRESULT HostCopyObject::GetClassID(CLSID* id) {
    if (!id) return E_POINTER;
    *id = classId;
    return S_OK;
}

// Lets go of the objects held here, while the recorded events, transforms and region stay
// readable.
void HostCopyObject::DropReferences() {
    copies.clear();
    related.clear();
    relations.clear();
    ties.clear();
    elements.clear();
    parameter.Reset();
}

// Deletion is a mark plus the dropped references; the object itself lives on until its holders
// release it, and IsDeleted then answers 1.
HRESULT HostCopyObject::DeleteObject() {
    deleted = true;
    DropReferences();
    return S_OK;
}

HRESULT HostCopyObject::IsDeleted(int* d) {
    if (!d) return E_POINTER;
    *d = deleted ? 1 : 0;
    return S_OK;
}

HRESULT HostCopyObject::Enumerate(IEnumUnknown** out, int) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A configured status other than S_OK is returned unchanged, with the output already null.
    if (relatedStatus != S_OK) return relatedStatus;
    std::vector<IUnknown*> objects;
    for (const auto& r : related) objects.push_back(r.Get());
    return enumerateHeld(objects, out);
}

HRESULT HostCopyObject::GetState(HostEmbeddedState* s) {
    if (!s) return E_POINTER;
    *s = state;
    return S_OK;
}

HRESULT HostCopyObject::SetState(const HostEmbeddedState* s) {
    if (!s) return E_POINTER;
    state = *s;
    return S_OK;
}

HRESULT HostCopyObject::GetVisible(int* v) {
    if (!v) return E_POINTER;
    *v = visible;
    return S_OK;
}

HRESULT HostCopyObject::GetCsysOption(int* option) {
    if (!option) return E_POINTER;
    *option = csysOption;
    return S_OK;
}

HRESULT HostCopyObject::GetValue(double* v) {
    if (!v) return E_POINTER;
    *v = value;
    return S_OK;
}

HRESULT HostCopyObject::SetValueOption(int option, int v) {
    valueOption[0] = option;
    valueOption[1] = v;
    return S_OK;
}

HRESULT HostCopyObject::IsUsed(int* u) {
    if (!u) return E_POINTER;
    *u = used;
    return S_OK;
}

HRESULT HostCopyObject::EnumerateRelations(IEnumUnknown** out) {
    std::vector<IUnknown*> objects;
    for (const auto& r : relations) objects.push_back(static_cast<IJRelationArguments*>(r.Get()));
    return enumerateHeld(objects, out);
}

// Compares identities, so the relation may be passed through any of its interfaces. The event is
// logged on a successful removal only.
HRESULT HostCopyObject::RemoveRelation(IUnknown* relation) {
    IUnknown* id = ComIdentity(relation);
    for (auto it = relations.begin(); it != relations.end(); ++it)
        if (ComIdentity(static_cast<IJRelationArguments*>(it->Get())) == id) {
            relations.erase(it);
            events.push_back("unrelate");
            return S_OK;
        }
    return E_INVALIDARG;
}

HRESULT HostCopyObject::GetAttribute(int, int* v) {
    if (!v) return E_POINTER;
    *v = 0;
    return S_OK;
}

HRESULT HostCopyObject::GetFeatureType(int* type) {
    if (!type) return E_POINTER;
    *type = featureType;
    return S_OK;
}

HRESULT HostCopyObject::GetNamingId(int* id) {
    if (!id) return E_POINTER;
    *id = 0;
    return S_OK;
}

HRESULT HostCopyObject::GetMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    return S_FALSE;
}

HRESULT HostCopyObject::GetName(const char** name) {
    if (!name) return E_POINTER;
    *name = "Copy";
    return S_OK;
}

// Knows a single parameter id. A parameter without IJValue still succeeds, with the number left at
// 0.0.
HRESULT HostCopyObject::GetParameter(int id, IUnknown** valueObject, double* v) {
    if (!valueObject || !v) return E_POINTER;
    *valueObject = nullptr;
    *v = 0.0;
    if (id != parameterId || !parameter) return E_INVALIDARG;
    ComPtr<IJValue> asValue = ComQuery<IJValue>(parameter.Get());
    if (asValue) asValue->GetValue(v);
    *valueObject = parameter.Get();
    (*valueObject)->AddRef();
    return S_OK;
}

// The transform is recorded for later inspection and applied to nothing.
HRESULT HostCopyObject::Transform(const GTransform* transform) {
    if (!transform) return E_POINTER;
    transforms.push_back(*transform);
    events.push_back("move");
    return S_OK;
}

// Replaces the whole element list. A count of 0 with a null array is valid and empties it.
HRESULT HostCopyObject::SetElementOrder(IUnknown* const* order, int n) {
    if (n < 0 || (n > 0 && !order)) return E_INVALIDARG;
    elements.clear();
    for (int i = 0; i < n; ++i) elements.emplace_back(ComIdentity(order[i]));
    events.push_back("order");
    return S_OK;
}

HRESULT HostCopyObject::GetRegion(HostRegion2D* out) {
    if (!out) return E_POINTER;
    out->data = nullptr;
    out->count = static_cast<std::int32_t>(region.size());
    if (region.empty()) return S_OK;
    // The array comes from malloc and passes to the caller, who has to release it with free. An
    // empty region returned earlier with null data and count 0.
    out->data = static_cast<HostRegionLoop*>(std::malloc(sizeof(HostRegionLoop) * region.size()));
    if (!out->data) return E_OUTOFMEMORY;
    std::copy(region.begin(), region.end(), out->data);
    return S_OK;
}

HRESULT HostCopyObject::SetRegion(const HostRegion2D* in) {
    if (!in || in->count < 0 || (in->count > 0 && !in->data)) return E_INVALIDARG;
    // Copies the loops, so the caller keeps ownership of its array.
    region.assign(in->data, in->data + in->count);
    events.push_back("region");
    return S_OK;
}

HRESULT HostCopyObject::Invalidate(int code) {
    invalidations.push_back(code);
    return S_OK;
}

HRESULT HostCopyObject::GetElementCount(int* n) {
    if (!n) return E_POINTER;
    *n = static_cast<int>(elements.size());
    return S_OK;
}

// The count must equal what GetElementCount answers, and the caller releases every pointer
// received.
HRESULT HostCopyObject::GetElements(int n, IUnknown** out) {
    if (!out || n != static_cast<int>(elements.size())) return E_INVALIDARG;
    for (int i = 0; i < n; ++i) {
        out[i] = elements[static_cast<std::size_t>(i)].Get();
        out[i]->AddRef();
    }
    return S_OK;
}

HRESULT HostCopyObject::HoldRelation(IJRelation* relation) {
    if (!relation) return E_POINTER;
    ties.emplace_back(relation);
    events.push_back("tie");
    return S_OK;
}

// The copy shares the class id and the answered interfaces, but not the values, region or
// relations. It is held in copies as well as returned, so it outlives the caller's release until
// DropReferences.
HRESULT HostCopyObject::MakeCopy(IUnknown** copy) {
    if (!copy) return E_POINTER;
    ComPtr<HostCopyObject> made = MakeCopyObject(LinkedDocument(), classId, interfaces);
    if (!made) return E_OUTOFMEMORY;
    copies.emplace_back(made->GetUnknown());
    *copy = made->GetUnknown();
    (*copy)->AddRef();
    return S_OK;
}

// Without a document the object is made but neither registered nor linked. Link is what lets a
// later MakeCopy register its copy in the same document.
ComPtr<HostCopyObject> MakeCopyObject(HostDocument* document, const CLSID& classId, std::vector<IID> interfaces) {
    ComPtr<HostCopyObject> made = ComMake<HostCopyObject>(classId, std::move(interfaces));
    if (made && document) {
        document->Register(made->GetUnknown(), classId);
        made->Link(document, made->GetUnknown());
    }
    return made;
}

}  // namespace tbhost
