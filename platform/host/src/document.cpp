// The part document, the part (feature domain) and features.
#include <tarnbrook/feature_errors.h>
#include <host/host.h>
#include <host/hole_data.h>
#include <host/host_pattern.h>
#include <host/host_copy_objects.h>

#include <featsvc/featsvc.h>
#include <namingsvc/namingsvc.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/moniker_table.h>

#include <algorithm>
#include <atomic>

namespace tbhost {

namespace {

// Atomic, so documents created at the same time on different threads still get different ids.
std::atomic<int> g_nextDocumentId{1};

}  // namespace

// ---- document -----------------------------------------------------------------------

namespace {

// The local pointer drops its reference on return, which leaves the one QueryInterface gave the
// caller; if the interface is refused, the record is destroyed here.
HRESULT makePropertyCopyRecord(IUnknown* outer, REFIID iid, void** object) {
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<HostPropertyCopyRecord> r = ComMake<HostPropertyCopyRecord>();
    if (!r) return E_OUTOFMEMORY;
    return r->QueryInterface(iid, object);
}

}  // namespace

// Builds a document in dependency order: the classes are registered first, then the modelling
// partition is made, then the document gets its id and is registered, and last the part is created
// and registered inside it. An empty pointer means that the object or its partition could not be
// made.
ComPtr<HostDocument> HostDocument::Create() {
    ReRegisterObjectKind(ReKindPropertyCopyRecord, makePropertyCopyRecord);
    RegisterVertexMapClass();
    RegisterOccurrenceGroupClass();
    RegisterHoleDataClass();
    ComPtr<HostDocument> doc = ComMake<HostDocument>();
    if (!doc) return doc;
    GM_tag_t partition = 0;
    if (GM_PARTITION_create_empty(&partition) != GM_ERR_OK) return ComPtr<HostDocument>();
    GM_PARTITION_set_current(partition);
    // Ownership of the partition moves to the document here; the destructor deletes it.
    doc->partition_ = partition;
    doc->documentId_ = g_nextDocumentId++;
    ReRegisterDocument(doc.Get(), doc->documentId_);
    ReRegisterObject(static_cast<IJDocumentManager*>(doc.Get()), doc.Get(), CLSID_HostDocument);
    doc->part_.Attach(ComMake<HostPart>(doc.Get()).Detach());
    doc->Register(static_cast<IJPartBody*>(doc->part_.Get()), CLSID_HostPart);
    return doc;
}

HostDocumentCollections* HostDocument::Collections() {
    if (!collections_) {
        ComPtr<HostDocumentCollections> made = ComMake<HostDocumentCollections>();
        // Stored through the IJDocumentCollections base, so the way back below has to cast through
        // that same base to arrive at the right address.
        collections_ = ComPtr<IUnknown>(static_cast<IJDocumentCollections*>(made.Get()));
    }
    return static_cast<HostDocumentCollections*>(static_cast<IJDocumentCollections*>(collections_.Get()));
}

// Interfaces the document does not answer itself go to its collections object or, for all other
// ids, to the coordinate system collection.
HRESULT HostDocument::QueryOther(REFIID iid, void** ppv) {
    if (iid == IJDocumentCollections::iid) return Collections()->QueryInterface(iid, ppv);
    IUnknown* collection = CsysCollection();
    if (!collection) return E_NOINTERFACE;
    return collection->QueryInterface(iid, ppv);
}

// The order matters: linked objects are cut loose first, the collections and the part are released
// while the document is still registered, and the partition goes last, once the part no longer
// needs it.
HostDocument::~HostDocument() {
    // Linked objects can outlive the document. With the back pointer cleared, their destructors no
    // longer reach into a document that is gone.
    for (HostLink* l : links_) l->document_ = nullptr;
    links_.clear();
    csysCollection_.Reset();
    collections_.Reset();
    if (part_) {
        Unregister(part_->GetUnknown());
        // Someone else may still hold the part, so it has to forget the document before the
        // reference is dropped.
        part_->DetachDocument();
    }
    part_.Reset();
    ReUnregisterObject(static_cast<IJDocumentManager*>(this));
    ReUnregisterDocument(this);
    if (partition_) GM_PARTITION_delete(partition_);
}

// Gives an object its persistent id. Registering it again returns the id it already has and
// ignores the new class id; 0 means there was no object. Ids count upwards and are not reused
// after Unregister.
int HostDocument::Register(IUnknown* object, const CLSID& classId) {
    IUnknown* id = ComIdentity(object);
    if (!id) return 0;
    // Keyed by COM identity, so the same object reached through two interfaces gets one id.
    auto it = ids_.find(id);
    if (it != ids_.end()) return it->second;
    int pid = nextId_++;
    ids_[id] = pid;
    objects_[pid] = id;
    ReRegisterObject(id, this, classId);
    return pid;
}

// Expects the identity pointer itself and does not query it, because ~HostLink calls this while
// the object is being destroyed.
void HostDocument::Unregister(IUnknown* id) {
    auto it = ids_.find(id);
    if (it != ids_.end()) {
        objects_.erase(it->second);
        ids_.erase(it);
    }
    ReUnregisterObject(id);
}

// Makes a new object part of the document: Register gives it an id, and Link makes its destructor
// take that id out again. The document keeps no owning pointer here, so the returned one decides
// how long the object lives.
template <class T>
ComPtr<T> HostDocument::Adopt(T* object, const CLSID& classId) {
    ComPtr<T> p(object);
    if (p) {
        Register(p->GetUnknown(), classId);
        p->Link(this, p->GetUnknown());
    }
    return p;
}

HostLink::~HostLink() {
    // Null when the document was destroyed first or the object was never linked; then there is
    // nothing to undo.
    if (document_) {
        document_->Unregister(identity_);
        auto& l = document_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

// Moves the link from one document to another, and a null document just unlinks.
void HostLink::Link(HostDocument* document, IUnknown* identity) {
    if (document_) {
        // Leaves the old document's list first; otherwise that document's destructor would later
        // write to this object even if it were already gone.
        auto& l = document_->links_;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    document_ = document;
    identity_ = identity;
    if (document_) document_->links_.push_back(this);
}

ComPtr<HostFeature> HostDocument::AddFeature(const std::string& name, int type, int version) {
    ComPtr<HostFeature> f = Adopt(new HostFeature(name, type, version), CLSID_HostFeature);
    // The naming id is the persistent id. Adopt has just registered the object, so the lookup
    // finds an existing entry rather than inserting a 0.
    if (f) f->SetNamingId(ids_[ComIdentity(f->GetUnknown())]);
    return f;
}

ComPtr<HostValue> HostDocument::AddValue(double value) { return Adopt(new HostValue(value), CLSID_HostValue); }

// Registered under the same class id as a plain value.
ComPtr<HostDirectedDistance> HostDocument::AddDirectedDistance(double distance, tagGUnitVector direction) {
    return Adopt(new HostDirectedDistance(distance, direction), CLSID_HostValue);
}

ComPtr<HostProfile> HostDocument::AddProfile(const HostPlaneRecord& plane) {
    return Adopt(new HostProfile(plane), CLSID_HostProfile);
}

ComPtr<HostRefPlane> HostDocument::AddRefPlane(const HostPlaneRecord& plane) {
    ComPtr<HostRefPlane> p = Adopt(new HostRefPlane(plane), CLSID_HostRefPlane);
    if (p) p->SetNamingId(ids_[ComIdentity(p->GetUnknown())]);
    return p;
}

ComPtr<HostLine> HostDocument::AddLine(tagGPosition point, tagGUnitVector direction) {
    ComPtr<HostLine> l = Adopt(new HostLine(point, direction), CLSID_HostLine);
    if (l) l->SetNamingId(ids_[ComIdentity(l->GetUnknown())]);
    return l;
}

// Same class and naming as AddLine, but built from two end points instead of a point and a
// direction.
ComPtr<HostLine> HostDocument::AddSegment(tagGPosition p1, tagGPosition p2) {
    ComPtr<HostLine> l = Adopt(new HostLine(p1, p2), CLSID_HostLine);
    if (l) l->SetNamingId(ids_[ComIdentity(l->GetUnknown())]);
    return l;
}

ComPtr<HostRefAxis> HostDocument::AddRefAxis(tagGPosition point, tagGUnitVector direction) {
    ComPtr<HostRefAxis> a = Adopt(new HostRefAxis(point, direction), CLSID_HostRefAxis);
    if (a) a->SetNamingId(ids_[ComIdentity(a->GetUnknown())]);
    return a;
}

ComPtr<HostRefAxis> HostDocument::AddRefAxisSegment(tagGPosition p1, tagGPosition p2) {
    ComPtr<HostRefAxis> a = Adopt(new HostRefAxis(p1, p2), CLSID_HostRefAxis);
    if (a) a->SetNamingId(ids_[ComIdentity(a->GetUnknown())]);
    return a;
}

// Arcs, circles and patterns are registered like the rest but are given no naming id here.
ComPtr<HostArc> HostDocument::AddArc() { return Adopt(new HostArc(), CLSID_HostArc); }
ComPtr<HostCircle> HostDocument::AddCircle(const HostCircleRecord& circle) {
    return Adopt(new HostCircle(circle), CLSID_HostCircle);
}
ComPtr<HostPattern> HostDocument::AddPattern(const HostPlaneRecord& plane) {
    return Adopt(new HostPattern(plane), CLSID_HostPattern);
}
ComPtr<HostPatternTransforms> HostDocument::AddPatternTransforms() {
    return Adopt(new HostPatternTransforms(), CLSID_HostPatternTransforms);
}
ComPtr<HostPatternFeature> HostDocument::AddPatternFeature(int kind, int type) {
    ComPtr<HostPatternFeature> f = Adopt(new HostPatternFeature(kind, type), CLSID_HostPatternFeature);
    if (f) f->SetNamingId(ids_[ComIdentity(f->GetUnknown())]);
    return f;
}
ComPtr<HostPoint> HostDocument::AddPoint(tagGPosition position) {
    ComPtr<HostPoint> p = Adopt(new HostPoint(position), CLSID_HostPoint);
    if (p) p->SetNamingId(ids_[ComIdentity(p->GetUnknown())]);
    return p;
}

ComPtr<HostLineDimension> HostDocument::AddLineDimension() {
    return Adopt(new HostLineDimension(), CLSID_HostLineDimension);
}

ComPtr<HostSelection> HostDocument::AddSelection(const std::vector<int>& entities) {
    ComPtr<HostSelection> s = Adopt(new HostSelection(), CLSID_HostSelection);
    if (s) s->SetEntities(entities);
    return s;
}

// Wraps an entity list in a selection that the caller receives with its reference. An empty list
// still gives a proxy, one without entities.
HRESULT HostDocument::CreateSelectionProxy(TAG_LIST* entities, IUnknown* owner, IUnknown** proxy) {
    if (!proxy) return E_POINTER;
    *proxy = nullptr;
    if (!entities) return E_POINTER;
    std::vector<int> tags;
    // Zero tags are dropped: 12, 0, 15 becomes a selection of 12 and 15.
    for (int i = 0; i < entities->Count(); ++i)
        if ((*entities)[i]) tags.push_back((*entities)[i]);
    ComPtr<HostSelection> s = AddSelection(tags);
    if (!s) return E_OUTOFMEMORY;
    if (owner) s->SetOwningFeature(owner);
    *proxy = static_cast<IJTopoProxy*>(s.Detach());
    return S_OK;
}

// Made without a part, unlike the owner from AddPartTarget, which is tied to the document's part.
ComPtr<HostBodyOwner> HostDocument::AddBodyOwner() { return Adopt(new HostBodyOwner(nullptr), CLSID_HostBodyOwner); }

ComPtr<HostTubeData> HostDocument::AddTubeData(double diameter, double wall, bool solid) {
    return Adopt(new HostTubeData(diameter, wall, solid), CLSID_HostTubeData);
}

ComPtr<HostBodyOwner> HostDocument::AddPartTarget() {
    return Adopt(new HostBodyOwner(part_.Get()), CLSID_HostBodyOwner);
}

ComPtr<HostPropertyItem> HostDocument::AddPropertyItem(bool style, int attribute2) {
    ComPtr<HostPropertyItem> item = Adopt(new HostPropertyItem(style, attribute2), CLSID_HostPropertyItem);
    // The part lists the item from now on, and that list is what HostFeature::GetBodies searches
    // for the bodies of copied faces.
    if (item) part_->AddPropertyItem(item->GetUnknown());
    return item;
}

// Each success counts as one open id until ClosePersistentId is called for it. An unregistered
// object fails with id 0.
HRESULT HostDocument::GetPersistentId(IUnknown* object, int* id, int) {
    if (!id) return E_POINTER;
    *id = 0;
    auto it = ids_.find(ComIdentity(object));
    if (it == ids_.end()) return E_FAIL;
    *id = it->second;
    ++openIds_;
    return S_OK;
}

HRESULT HostDocument::ClosePersistentId(int id, int) {
    // Id 0, the answer of a failed GetPersistentId, is ignored, and the count never drops below
    // zero.
    if (id != 0 && openIds_ > 0) --openIds_;
    return S_OK;
}

HRESULT HostDocument::ObjectFromId(int id, const IID* iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!iid) return E_POINTER;
    auto it = objects_.find(id);
    if (it == objects_.end()) return E_FAIL;
    // The reverse of GetPersistentId; the query gives the caller a reference of its own.
    return it->second->QueryInterface(*iid, object);
}

HRESULT HostDocument::GetFileName(const char** name) {
    // The pointer returned is the document's own string, so callers must not free it or keep it
    // beyond the document.
    if (!name) return E_POINTER;
    *name = fileName_.c_str();
    return S_OK;
}

HRESULT HostDocument::GetVariable(const char* name, double* value) {
    if (!value) return E_POINTER;
    *value = 0.0;
    if (!name) return E_POINTER;
    auto it = variables_.find(name);
    // An unknown name is no failure: S_FALSE comes back with the value at 0.0.
    if (it == variables_.end()) return S_FALSE;
    *value = it->second;
    return S_OK;
}

HRESULT HostDocument::GetBooleanTargetValue(int* value) {
    if (!value) return E_POINTER;
    *value = booleanTarget_;
    return S_OK;
}

HRESULT HostDocument::CreateValue(double value, IUnknown** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Goes through AddValue, so the new value is registered and has a persistent id, unlike the
    // one FindVariable returns.
    ComPtr<HostValue> v = AddValue(value);
    if (!v) return E_OUTOFMEMORY;
    *object = static_cast<IJValue*>(v.Detach());
    return S_OK;
}

// Runs the feature's function over its inputs and learns the outcome from the postings that the
// call leaves with the feature service. The status of the call and the posted feature error are
// reported separately, so a caller has to check both.
RecomputeResult HostDocument::Recompute(HostFeature* feature, HostOutput* output) {
    RecomputeResult r;
    if (!feature || !feature->Inputs()) {
        r.status = E_INVALIDARG;
        return r;
    }
    // Without an output from the caller a temporary one is used and released on return.
    ComPtr<HostOutput> own;
    if (!output) {
        own.Attach(ComMake<HostOutput>().Detach());
        output = own.Get();
    }
    std::size_t before = FsPostingCount();
    // Several documents may exist, each with its own partition, so the current one is set again
    // before every call.
    GM_PARTITION_set_current(partition_);
    // The part answers the feature being recomputed while the call runs.
    ComPtr<IUnknown> previous(part_->CurrentObject());
    part_->SetCurrentObject(static_cast<IJFeature*>(feature));
    r.status = feature->Inputs()->Call(feature->Function().c_str(), output);
    // Restores the earlier object instead of clearing it, so a recompute running inside another
    // one hands the part back to the outer feature.
    part_->SetCurrentObject(previous.Get());
    const std::size_t after = FsPostingCount();
    // With 4 postings before and 6 after, 2 belong to this call. If the count was reset during the
    // call and stands at 1, that 1 is taken as it is.
    r.postings = static_cast<int>(after >= before ? after - before : after);
    FsPosting p;
    // Of several postings the last one decides the result.
    if (r.postings > 0 && FsLastPosting(&p)) {
        r.featureError = p.featureError;
        r.rolledBack = p.rolledBack;
        if (!p.records.empty()) r.resultEntity = p.records.front().entity;
        // The result reaches the feature and the part only if both the call and the posting
        // succeeded; otherwise their marks and bodies stay as they were, though r still carries
        // the error.
        if (SUCCEEDED(r.status) && SUCCEEDED(p.statusOut))
            TakeInResult(feature, r.resultEntity, p.records.empty() ? 0 : p.records.front().kind, p.endMarkOut);
    }
    return r;
}

// Stores what a successful run left behind: the marks around it on the feature, the result under
// its kind on the part and, for a body, the new result and part body.
void HostDocument::TakeInResult(HostFeature* feature, int entity, int kind, int endMark) {
    int start = FsAskBracketStartMark(endMark);
    // Without a start mark the feature keeps the marks it had. An end mark equal to the stored one
    // is not released, because it is stored again right below.
    if (start) {
        // The marks of the result this one replaces are no longer needed: a
        // regeneration starts from the new start mark.
        if (feature->EndMark() && feature->EndMark() != endMark) FsReleasePartitionMark(feature->EndMark());
        feature->SetStartMark(start);
        feature->SetEndMark(endMark);
    }
    if (entity) part_->NoteFeatureResult(kind, feature->NamingId());
    int cls = 0;
    // An entity that is not a body, or whose class cannot be asked, leaves both the result body
    // and the part body unchanged.
    if (entity && GM_ENTITY_ask_class(entity, &cls) == GM_ERR_OK && cls == GM_CLASS_body) {
        feature->SetResultBody(entity);
        // Coordinate systems and construction bodies stay beside the part
        // body.
        const unsigned k = static_cast<unsigned>(kind);
        // The coordinate system kind is compared as a whole value, while construction is a bit
        // that can be combined with other kinds.
        const bool beside = k == kResultKindCoordinateSystem || (k & kResultKindConstruction) != 0;
        if (!beside) part_->SetBody(entity);
    }
}

// Lets a feature post its own result without going through Recompute. The first record alone is
// taken in, and a feature error is stored without holding the result back.
HRESULT HostFeature::PostBodyResults(int count, FeatureResultBody* records, int endMark, IUnknown**,
                                     int featureError, int, int) {
    if (count < 1 || !records) return E_INVALIDARG;
    HostDocument* doc = LinkedDocument();
    if (!doc) return E_FAIL;
    ++bodyPostings_;
    errorStatus_ = featureError;
    doc->TakeInResult(this, records[0].resultEntity, records[0].resultKind, endMark);
    return S_OK;
}

HRESULT HostDocument::GetDocumentState(int* state) {
    if (!state) return E_POINTER;
    *state = documentState_;
    return S_OK;
}

// Converts the wide name to UTF-8, looks it up and returns a fresh value object. That object is a
// copy outside the document's registry: changing it does not change the variable. An unknown name
// gives S_FALSE and null.
HRESULT HostDocument::FindVariable(const OLECHAR* name, IUnknown** variable, int) {
    if (!variable) return E_POINTER;
    *variable = nullptr;
    if (!name) return E_INVALIDARG;
    // The variables are kept by their UTF-8 names.
    std::string key;
    for (const OLECHAR* c = name; *c; ++c) {
        char32_t u = *c;
        // Joins a surrogate pair into one code point: D83D DE00 gives 10000 + F400 + 200 = 1F600
        // in hex. Looking at c[1] stays inside the string, since a name ends in a zero. An
        // unpaired surrogate falls through and is encoded in three bytes.
        if (u >= 0xD800 && u <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (c[1] - 0xDC00);
            // Steps over the second half of the pair, which would otherwise be encoded once more.
            ++c;
        }
        if (u < 0x80) {
            key += static_cast<char>(u);
        } else if (u < 0x800) {
            // Two bytes, for example U+00E9 as C3 A9.
            key += static_cast<char>(0xC0 | (u >> 6));
            key += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            // Three bytes, for example U+20AC as E2 82 AC.
            key += static_cast<char>(0xE0 | (u >> 12));
            key += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Four bytes, for example U+1F600 as F0 9F 98 80.
            key += static_cast<char>(0xF0 | (u >> 18));
            key += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            key += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            key += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    auto it = variables_.find(key);
    if (it == variables_.end()) return S_FALSE;
    ComPtr<HostValue> value = ComMake<HostValue>(it->second);
    if (!value) return E_OUTOFMEMORY;
    *variable = value->GetUnknown();
    (*variable)->AddRef();
    return S_OK;
}

// Rolls the model back to the mark taken before the feature last ran, then recomputes it. A
// feature without a start mark is simply recomputed; if the rollback fails, its function is not
// run at all.
RecomputeResult HostDocument::Regenerate(HostFeature* feature, HostOutput* output) {
    if (feature && feature->StartMark()) {
        if (GM_PMARK_goto(feature->StartMark()) != GM_ERR_OK) {
            RecomputeResult r;
            r.status = E_FAIL;
            return r;
        }
        // The part body as it was before the feature.
        int body = 0;
        GM_logical_t alive = 0;
        // The rollback can remove the body the part points to. A tag that no longer names an
        // entity is reset to 0, while a body that survived is kept.
        if (part_->Body() && GM_ENTITY_is(part_->Body(), &alive) == GM_ERR_OK && !alive) part_->SetBody(body);
    }
    return Recompute(feature, output);
}

// ---- part ----------------------------------------------------------------------------

HRESULT HostPart::GetBody(int* entity) {
    if (!entity) return E_POINTER;
    *entity = body_ ? body_ : (document_ ? document_->Partition() : 0);
    // While the part has no body, the partition's tag is answered in its place and counts as
    // success; the call fails when there is neither.
    return *entity ? S_OK : E_FAIL;
}

HRESULT HostPart::GetSimplifiedBody(int index, IUnknown** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Past the end is S_FALSE and not an error, so a caller can count up from 0 until no object
    // comes back.
    if (index < 0 || static_cast<std::size_t>(index) >= simplified_.size()) return S_FALSE;
    *object = simplified_[static_cast<std::size_t>(index)].Get();
    (*object)->AddRef();
    return S_OK;
}

// Adds to whatever the list already holds. A kind without results adds nothing and still succeeds.
HRESULT HostPart::GetFeatureIdList(int kind, TAG_LIST* ids) {
    if (!ids) return E_POINTER;
    auto it = featureIds_.find(kind);
    if (it != featureIds_.end())
        for (int id : it->second) ids->Add(id);
    return S_OK;
}

// Keeps the ids in order of first appearance. Regenerating a feature does not list it twice, and
// id 0, a feature without a name, is left out.
void HostPart::NoteFeatureResult(int kind, int featureId) {
    std::vector<int>& ids = featureIds_[kind];
    if (featureId && std::find(ids.begin(), ids.end(), featureId) == ids.end()) ids.push_back(featureId);
}

// Ready means three things: the flag is set, a document is attached and its partition still
// exists.
HRESULT HostPart::CheckReady() {
    if (!ready_ || !document_) return E_FAIL;
    GM_logical_t is = 0;
    if (GM_PARTITION_is(document_->Partition(), &is) != GM_ERR_OK || !is) return E_FAIL;
    return S_OK;
}

HRESULT HostPart::GetObjectKey(IUnknown* feature, ReObjectKey* key) {
    if (!key) return E_POINTER;
    return ReObjectKeyFromObject(feature, key);
}

HRESULT HostPart::EnumProperties(IEnumUnknown** items) {
    if (!items) return E_POINTER;
    std::vector<IUnknown*> list;
    for (const auto& p : items_) list.push_back(p.Get());
    ComPtr<HostEnum> e = ComMake<HostEnum>(list);
    if (!e) return E_OUTOFMEMORY;
    *items = e.Detach();
    return S_OK;
}

HRESULT HostPart::Enumerate(IEnumUnknown** members) {
    if (!members) return E_POINTER;
    *members = nullptr;
    if (!document_) return E_FAIL;
    // The members of the part are the document's registered objects that answer IJFeature.
    ComPtr<HostEnum> e = ComMake<HostEnum>(document_->FeatureObjects());
    if (!e) return E_OUTOFMEMORY;
    *members = e.Detach();
    return S_OK;
}

std::vector<IUnknown*> HostDocument::FeatureObjects() const {
    std::vector<IUnknown*> out;
    for (const auto& [pid, id] : objects_) {
        void* p = nullptr;
        // The query serves as a test only, so its reference is released at once. The list holds
        // borrowed identity pointers.
        if (SUCCEEDED(id->QueryInterface(IJFeature::iid, &p)) && p) {
            static_cast<IUnknown*>(p)->Release();
            out.push_back(id);
        }
    }
    return out;
}

void HostPart::AddPropertyItem(IUnknown* item) {
    if (item) items_.emplace_back(item);
}

// ---- feature -------------------------------------------------------------------------

HostFeature::HostFeature(std::string name, int type, int version)
    : name_(std::move(name)), type_(type), version_(version) {}

HRESULT HostFeature::GetDomain(IUnknown** domain) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    HostDocument* doc = LinkedDocument();
    // A feature that was never linked, or whose document is gone, has no domain.
    if (!doc || !doc->Part()) return E_FAIL;
    *domain = doc->Domain();
    (*domain)->AddRef();
    return S_OK;
}

HRESULT HostFeature::GetFeatureType(int* type) {
    if (!type) return E_POINTER;
    *type = type_;
    return S_OK;
}

HRESULT HostFeature::GetNamingId(int* id) {
    if (!id) return E_POINTER;
    *id = namingId_;
    return S_OK;
}

namespace {

// A new moniker table of the feature library's class, as a host makes the
// table it keeps and saves with each feature; null when the library or its
// class is not there.
ComPtr<IUnknown> NewFeatureLibraryMonikerTable() {
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    // The library's class factory entry is looked up by its export name at run time, so the host
    // still works when it is absent.
    auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> table;
    // A failure at any step gives an empty pointer, which GetMonikerTable reports as S_FALSE.
    if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
        !factory || FAILED(factory->CreateInstance(nullptr, IID_IUnknown, table.AsOut())))
        return {};
    return table;
}

}  // namespace

HRESULT HostFeature::GetMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    // The table is made on first request and then kept. Once SetMonikerTable has been called none
    // is made, so a null table set there stays null.
    if (!table_ && !tableGiven_) table_ = NewFeatureLibraryMonikerTable();
    *table = table_.Get();
    if (!*table) return S_FALSE;
    (*table)->AddRef();
    return S_OK;
}

void HostFeature::SetMonikerTable(IUnknown* table) {
    // Attach takes over a reference without adding one, so it is added first; this also keeps the
    // table alive when the same one is set again.
    if (table) table->AddRef();
    table_.Attach(table);
    tableGiven_ = true;
}

HRESULT HostFeature::GetName(const char** name) {
    if (!name) return E_POINTER;
    *name = name_.c_str();
    return S_OK;
}

HRESULT HostFeature::GetVersion(int* version) {
    if (!version) return E_POINTER;
    *version = version_;
    return S_OK;
}

HRESULT HostFeature::SetErrorStatus(int featureError, int) {
    errorStatus_ = featureError;
    return S_OK;
}

HRESULT HostFeature::SetErrorEntities(const FeatureErrorEntities* entities) {
    // Clearing comes first, so null, a record without entities and malformed input all leave the
    // list empty.
    errorEntities_.clear();
    if (!entities || !entities->hasEntities) return S_OK;
    if (entities->tags.count < 0 || (entities->tags.count > 0 && !entities->tags.data)) return E_INVALIDARG;
    errorEntities_.assign(entities->tags.data, entities->tags.data + entities->tags.count);
    return S_OK;
}

HRESULT HostFeature::GetBodies(int kind, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    // The feature's own result answers three of the kinds; the copy kind then goes on to gather
    // more bodies below.
    if ((kind == HostBodiesOwn || kind == HostBodiesCopy || kind == HostBodiesTarget) && result_)
        bodies->Add(result_);
    // The bodies a copying feature's property items are resolved in: those
    // holding the entities the part's property items refer to (the faces the
    // feature copied live there, never in its own result).
    HostDocument* doc = LinkedDocument();
    if (kind != HostBodiesCopy || !doc || !doc->Part()) return S_OK;
    ComPtr<IEnumUnknown> items;
    if (FAILED(doc->Part()->EnumProperties(items.ReleaseAndGetAddressOf())) || !items) return S_OK;
    IUnknown* raw = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &raw, &fetched) == S_OK && fetched == 1 && raw) {
        ComPtr<IUnknown> item;
        // Next has already added a reference, and Attach takes it over so that each pass of the
        // loop releases its item.
        item.Attach(raw);
        ComPtr<IJPropertyStore> store = ComQuery<IJPropertyStore>(item.Get());
        // The references can be read only from the host's own item class, so stores of another
        // class are passed over.
        auto* property = dynamic_cast<HostPropertyItem*>(store.Get());
        if (!property) continue;
        for (int i = 0; i < property->ReferenceCount(); ++i) {
            ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(property->Reference(i));
            TAG_LIST entities;
            if (!proxy || FAILED(proxy->GetEntities(&entities, nullptr, 0))) continue;
            for (int k = 0; k < entities.Count(); ++k) {
                const int body = NmGetOwningBody(entities[k]);
                // Several faces often share a body, so a body already listed, the feature's own
                // result included, is not added again.
                if (body && !bodies->Contains(body)) bodies->Add(body);
            }
        }
    }
    return S_OK;
}

HRESULT HostFeature::KeepBodies() {
    ++kept_;
    return S_OK;
}

HRESULT HostFeature::CreateProxy(TAG_LIST* entities, int, IUnknown** proxy, int, int, int) {
    if (!proxy) return E_POINTER;
    *proxy = nullptr;
    if (!entities) return E_POINTER;
    HostDocument* doc = LinkedDocument();
    if (!doc) return E_FAIL;
    // The feature passes itself as the owner of the new selection.
    return doc->CreateSelectionProxy(entities, GetUnknown(), proxy);
}

// Makes a selection that starts without entities and carries a copy of the path bytes, so the
// caller's buffer may go away afterwards.
HRESULT HostFeature::CreateProxyFromPath(int length, const unsigned char* bytes, IUnknown** proxy) {
    if (!proxy) return E_POINTER;
    *proxy = nullptr;
    if (length <= 0 || !bytes) return E_INVALIDARG;
    HostDocument* doc = LinkedDocument();
    if (!doc) return E_FAIL;
    ComPtr<HostSelection> s = doc->AddSelection({});
    if (!s) return E_OUTOFMEMORY;
    s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    s->SetOwningFeature(GetUnknown());
    *proxy = static_cast<IJTopoProxy*>(s.Detach());
    return S_OK;
}

// Translates an argument id into a position in the input table and returns what is there. Success
// with a null object is possible, for a list or an empty input, and RecomputeCopyPattern uses the
// position from such an answer to fill the input in.
HRESULT HostFeature::GetArgument(int argumentId, int* position, IUnknown** object, IID* iid) {
    if (!position || !object || !iid) return E_POINTER;
    *position = -1;
    *object = nullptr;
    *iid = GUID_NULL;
    auto it = argumentIds_.find(argumentId);
    // The position is checked against the current table as well, because the id map is kept apart
    // from the inputs and may not fit them.
    if (it == argumentIds_.end() || !inputs_ || it->second < 0 || it->second >= inputs_->Count()) return E_INVALIDARG;
    *position = it->second;
    // A list input has no single object.
    if (inputs_->IsList(it->second)) return S_OK;
    const JIDREF& ref = inputs_->Data()[it->second].ref;
    *iid = ref.iid;
    *object = ref.object;
    // The caller receives a reference and has to release it.
    if (*object) (*object)->AddRef();
    return S_OK;
}

// Replaces the input at an existing position and never extends the table. A count of 0 with null
// elements is valid and makes the list empty.
HRESULT HostFeature::SetListArgument(int position, int count, const JIDREF* elements) {
    if (!inputs_ || position < 0 || position >= inputs_->Count() || count < 0 || (count > 0 && !elements))
        return E_INVALIDARG;
    std::vector<ArgTable::Ref> refs;
    for (int i = 0; i < count; ++i) refs.push_back({elements[i].object, elements[i].iid, elements[i].flags});
    inputs_->List(position, refs);
    return S_OK;
}

// The IJConstructionBody of a feature: its properties.
class HostFeatureConstructionBody final : public ComObject<HostFeatureConstructionBody, IJConstructionBody> {
public:
    explicit HostFeatureConstructionBody(HostFeature* feature) : feature_(feature) {}
    // Other interfaces are asked of the feature, so a caller can get back to it from here. This
    // cannot loop: the feature forwards nothing but IJConstructionBody to this object, which
    // answers that one itself.
    HRESULT QueryOther(REFIID iid, void** ppv) override { return feature_->QueryInterface(iid, ppv); }
    HRESULT GetProperty(int id, int* value) override {
        if (!value) return E_POINTER;
        *value = feature_->ConstructionProperty(id);
        return S_OK;
    }
    HRESULT SetProperty(int id, int value) override {
        feature_->SetConstructionProperty(id, value);
        return S_OK;
    }

private:
    HostFeature* feature_;  // the owner, which holds this tear-off
};

HRESULT HostFeature::QueryOther(REFIID iid, void** ppv) {
    *ppv = nullptr;
    // The interface exists only for features that have construction properties; the others refuse
    // it.
    if (iid != IJConstructionBody::iid || constructionProperties_.empty()) return E_NOINTERFACE;
    // Made once and kept, so repeated queries reach the same object.
    if (!constructionBody_) {
        auto* body = new HostFeatureConstructionBody(this);
        constructionBody_ = ComPtr<IUnknown>(static_cast<IJConstructionBody*>(body));
    }
    return constructionBody_->QueryInterface(iid, ppv);
}

// Fills the array with the input objects that answer iid, each with a reference for the caller.
// Objects without the interface take no place, and the count stops at capacity without telling
// whether more would have followed.
HRESULT HostFeature::GetRelatedObjects(const IID& iid, int capacity, IUnknown** objects, int* count) {
    if (!count || (capacity > 0 && !objects)) return E_POINTER;
    *count = 0;
    if (!inputs_) return S_OK;
    for (IUnknown* object : inputs_->Objects()) {
        if (*count >= capacity) break;
        if (object == GetUnknown()) continue;   // the feature itself is the relation's output
        void* p = nullptr;
        if (SUCCEEDED(object->QueryInterface(iid, &p)) && p) objects[(*count)++] = static_cast<IUnknown*>(p);
    }
    return S_OK;
}

// Sets what Recompute will run and takes ownership of the table; with a null table Recompute
// answers E_INVALIDARG. If the table held the feature that owns it, the two would keep each other
// alive.
void HostFeature::SetRecompute(std::string function, std::unique_ptr<ArgTable> inputs) {
    function_ = std::move(function);
    inputs_ = std::move(inputs);
    // The inputs refer to the feature itself without holding it.
    if (inputs_) inputs_->Unhold(GetUnknown());
}

}  // namespace tbhost
