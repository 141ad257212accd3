// Document managers, object registration, class ids, object kinds and the
// persistent-object base.
#include <relengine/relengine.h>

#include <tarnbrook/host_interfaces.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The document is a borrowed pointer; ReUnregisterDocument nulls it while the entry and its class
// id stay.
struct ObjectEntry {
    IJDocumentManager* document = nullptr;
    CLSID classId{};
};

// One lock guards all the maps. Objects and documents are borrowed pointers, while containers are
// counted. Container references are released only after unlocking, since a last Release can run a
// destructor that calls ReUnregisterObject and needs this lock.
struct Registry {
    std::mutex lock;
    std::map<IUnknown*, ObjectEntry> objects;        // by identity
    std::map<int, IJDocumentManager*> documents;     // by document id
    std::map<int, ReObjectFactory> kinds;
    // (object identity, relation) -> container (a reference held)
    std::map<std::pair<IUnknown*, int>, IUnknown*> containers;
};

// Drops the object's containers; the caller releases them outside the lock.
void TakeContainers(Registry& r, IUnknown* object, std::vector<IUnknown*>* dropped) {
    // Takes the object's containers under every relation. Entries where the object is itself the
    // container stay, as each of them still holds a reference to it.
    for (auto it = r.containers.begin(); it != r.containers.end();) {
        if (it->first.first == object) {
            dropped->push_back(it->second);
            it = r.containers.erase(it);
        } else {
            ++it;
        }
    }
}

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

// Registering an object again replaces its document and class id. A null document is accepted: the
// class id can then be read, while ReGetOwningDocument gives E_FAIL.
extern "C" HRESULT ReRegisterObject(IUnknown* object, IJDocumentManager* document, REFCLSID classId) {
    if (!object) return E_POINTER;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.objects[ComIdentity(object)] = ObjectEntry{document, classId};
    return S_OK;
}

extern "C" void ReUnregisterObject(IUnknown* object) {
    if (!object) return;
    Registry& r = registry();
    std::vector<IUnknown*> dropped;
    {
        std::lock_guard<std::mutex> g(r.lock);
        // The object may be half destroyed: look it up by the pointer given
        // first, which objects pass as their own identity.
        IUnknown* id = object;
        // An object that has containers but was never registered also takes this branch, and its
        // identity then finds those containers.
        if (r.objects.erase(object) == 0) {
            id = ComIdentity(object);
            r.objects.erase(id);
        }
        TakeContainers(r, id, &dropped);
    }
    for (IUnknown* c : dropped) c->Release();
}

extern "C" HRESULT ReSetContainerObject(IUnknown* object, int relation, IUnknown* container) {
    if (!object) return E_POINTER;
    IUnknown* id = ComIdentity(object);
    // The new reference is taken before the previous one is released, so setting the same
    // container again cannot bring its count to 0 in between.
    if (container) container->AddRef();
    IUnknown* previous = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto key = std::make_pair(id, relation);
        auto it = r.containers.find(key);
        if (it != r.containers.end()) {
            previous = it->second;
            r.containers.erase(it);
        }
        if (container) r.containers[key] = container;
    }
    if (previous) previous->Release();
    return S_OK;
}

extern "C" HRESULT ReGetContainerObject(IUnknown* object, int relation, REFIID iid, void** container) {
    if (!container) return E_POINTER;
    *container = nullptr;
    if (!object) return E_POINTER;
    IUnknown* found = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.containers.find(std::make_pair(ComIdentity(object), relation));
        if (it == r.containers.end()) return S_FALSE;
        found = it->second;
        // This reference keeps the container alive once the lock is gone, when another thread may
        // clear the relation. QueryInterface runs the container's own code, so it is called
        // outside the lock.
        found->AddRef();
    }
    const HRESULT hr = found->QueryInterface(iid, container);
    found->Release();
    if (FAILED(hr) || !*container) {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

extern "C" HRESULT ReRegisterDocument(IJDocumentManager* document, int documentId) {
    if (!document) return E_POINTER;
    // Id 0 stands for an unset document word in object keys, so no document may be registered
    // under it.
    if (documentId == 0) return E_INVALIDARG;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.documents[documentId] = document;
    return S_OK;
}

// Removes every id the manager was registered under and detaches its objects, so that later
// lookups do not hand out a pointer to a dead manager.
extern "C" void ReUnregisterDocument(IJDocumentManager* document) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    for (auto it = r.documents.begin(); it != r.documents.end();)
        it = it->second == document ? r.documents.erase(it) : std::next(it);
    for (auto& [obj, e] : r.objects)
        if (e.document == document) e.document = nullptr;
}

// The reference is added while the lock is held, so ReUnregisterDocument on another thread cannot
// come between the lookup and the AddRef.
extern "C" HRESULT ReGetOwningDocument(IUnknown* object, IJDocumentManager** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!object) return E_POINTER;
    IUnknown* id = ComIdentity(object);
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.objects.find(id);
    if (it == r.objects.end() || !it->second.document) return E_FAIL;
    *document = it->second.document;
    (*document)->AddRef();
    return S_OK;
}

extern "C" HRESULT ReGetObjectClassId(IUnknown* object, CLSID* classId) {
    if (!classId) return E_POINTER;
    *classId = GUID_NULL;
    if (!object) return E_POINTER;
    IUnknown* id = ComIdentity(object);
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.objects.find(id);
    if (it == r.objects.end()) return E_FAIL;
    *classId = it->second.classId;
    return S_OK;
}

// The owner needs a document of its own first. Registration stores the document without a
// reference, so the one obtained here is released whether or not it succeeds.
extern "C" HRESULT HMakePersistent(IUnknown* object, IUnknown* owner, REFCLSID classId, int mode) {
    if (!object || !owner) return E_POINTER;
    if (mode != 2) return E_INVALIDARG;
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(owner, &doc);
    if (FAILED(hr)) return hr;
    hr = ReRegisterObject(object, doc, classId);
    doc->Release();
    return hr;
}

// Joins two numbers: the document id, found by searching the registered documents for the manager,
// and the object id, asked of the manager. A manager registered under 3 that answers 17 gives the
// key {3, 17}. The key stays zeroed on failure.
extern "C" HRESULT ReObjectKeyFromObject(IUnknown* object, ReObjectKey* key) {
    if (!key) return E_POINTER;
    *key = ReObjectKey{0, 0};
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(object, &doc);
    if (FAILED(hr)) return hr;
    int documentId = 0;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        // The walk goes in ascending order and does not stop at a match, so a manager registered
        // under 3 and 8 yields 8.
        for (auto& [id, d] : r.documents)
            if (d == doc) documentId = id;
    }
    int objectId = 0;
    // The manager is called without the registry lock, so it is free to call back into these
    // functions.
    hr = doc->GetPersistentId(object, &objectId, 0);
    if (SUCCEEDED(hr)) doc->ClosePersistentId(objectId, 0);
    doc->Release();
    if (FAILED(hr)) return hr;
    if (documentId == 0 || objectId == 0) return E_FAIL;
    *key = ReObjectKey{documentId, objectId};
    return S_OK;
}

// The reverse of ReObjectKeyFromObject. The manager gets a reference under the lock and is asked
// after it is dropped; its own result code is passed on. A name key carries document word -1, so
// it gives E_FAIL as long as no document is registered under that id.
extern "C" HRESULT ReObjectFromKey(const ReObjectKey* key, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!ReObjectKeyIsSet(key)) return E_INVALIDARG;
    IJDocumentManager* doc = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.documents.find(key->documentId);
        if (it == r.documents.end()) return E_FAIL;
        doc = it->second;
        doc->AddRef();
    }
    HRESULT hr = doc->ObjectFromId(key->objectId, &iid, object);
    doc->Release();
    return hr;
}

extern "C" void ReRegisterObjectKind(int kind, ReObjectFactory factory) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    if (factory)
        r.kinds[kind] = factory;
    else
        r.kinds.erase(kind);
}

// The factory is copied out and called after unlocking, so a maker can create further objects or
// register kinds itself. The flags are not read.
extern "C" HRESULT ReCreateObjectOfKind(int kind, IUnknown* outer, int, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    ReObjectFactory f = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.kinds.find(kind);
        if (it != r.kinds.end()) f = it->second;
    }
    if (!f) return E_NOTIMPL;
    return f(outer, iid, object);
}

// ---- CPersistObject ---------------------------------------------------------------

CPersistObject::CPersistObject(IUnknown* outer) : outer_(outer) { own_.self = this; }

CPersistObject::~CPersistObject() = default;

// The own unknown is counted with InternalAddRef even when the object is aggregated, because its
// Release goes to InternalRelease; counting on the outer object would leave the two counts
// unbalanced. Derived classes can fall back to this for IUnknown.
HRESULT CPersistObject::InternalQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = &own_;
        InternalAddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// The count starts at 0, so whoever creates the object must take the first reference before
// anything releases one.
ULONG CPersistObject::InternalAddRef() { return ++refs_; }

ULONG CPersistObject::InternalRelease() {
    ULONG n = --refs_;
    if (n == 0) {
        // With the count at 1, a temporary AddRef and Release in a destructor goes 1, 2, 1; from 0
        // it would reach 0 again and delete the object twice.
        refs_ = 1;  // guards against re-entry while the object dies
        delete this;
    }
    // The count was copied to a local because the member is gone after the delete.
    return n;
}

// These three go to the outer object when there is one, so an aggregated object shares its
// identity and lifetime. The outer pointer is kept without a reference, since a counted one would
// form a cycle.
HRESULT CPersistObject::ExternalQueryInterface(REFIID iid, void** object) {
    return GetControllingUnknown()->QueryInterface(iid, object);
}

ULONG CPersistObject::ExternalAddRef() { return GetControllingUnknown()->AddRef(); }

ULONG CPersistObject::ExternalRelease() { return GetControllingUnknown()->Release(); }

namespace {

// The texts of name keys, numbered from 1 in the order they were first asked.
struct NameKeyTable {
    std::mutex lock;
    std::map<std::string, std::int32_t> ids;
};

NameKeyTable& nameKeys() {
    static NameKeyTable table;
    return table;
}

}  // namespace

// The first text asked for gets {-1, 1}, the next new one {-1, 2}, and a repeated text its earlier
// number. The numbers follow the order of first requests, so they hold within one process. The key
// is zeroed before an empty text is refused.
extern "C" HRESULT ReNameKeyFromString(const char* text, ReObjectKey* key) {
    if (!text || !key) return E_POINTER;
    *key = ReObjectKey{0, 0};
    if (!*text) return E_INVALIDARG;
    NameKeyTable& table = nameKeys();
    std::lock_guard<std::mutex> g(table.lock);
    auto found = table.ids.find(text);
    // Entries are not removed from the table, so its size plus one is a number not yet given out.
    if (found == table.ids.end())
        found = table.ids.emplace(text, static_cast<std::int32_t>(table.ids.size() + 1)).first;
    *key = ReObjectKey{ReNameKeyDocument, found->second};
    return S_OK;
}
