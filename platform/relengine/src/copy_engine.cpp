// The copy engine: an object copier that copies what it is handed, with
// what those objects refer to, as its map says; entry collections, runs,
// the engine mode and batch counters.
#include <relengine/re_copy.h>

#include <coreutil/classfactory.h>

#include <atomic>
#include <mutex>
#include <new>
#include <deque>
#include <vector>

// Slots start out null. ReSetEntry fills them, and a run fails at the first one that is still
// null.
struct ReEntries {
    std::vector<ComPtr<IUnknown>> objects;
};

namespace {

std::atomic<int> engineMode{1};
std::atomic<int> openBatches{0};
// Handles start at 1, because a 0 in the caller's batch variable asks ReApplyCollection to open a
// new batch.
std::atomic<int> nextBatch{1};
std::atomic<int> pendingFlushes{0};

// One pair of the copier's map.
struct CopierPair {
    ComPtr<IUnknown> original;  // identity
    ComPtr<IUnknown> copy;
    unsigned flags;
    bool resolved;  // a substitute took the original's state
};

// Maps the identity of each original to its copy, in order of insertion. CopyThrough hands the
// copier itself to TakeStateOf, so an object taking state can send its own references through the
// same map. An original already in the map is not copied again: shared references stay shared and
// cycles come to an end.
class ObjectCopier final : public ComObject<ObjectCopier, IJObjectCopier> {
public:
    // Pairs set before a run steer it. A null substitute makes the original copy to null, the
    // original itself as substitute shares it, and another object takes over the original's state
    // when CopyThrough first reaches it. Mapping an original again overwrites its pair in place,
    // so its position in the First/Next walk stays the same.
    HRESULT MapObject(IUnknown* original, IUnknown* substitute, unsigned flags) override {
        if (!original) return E_POINTER;
        IUnknown* id = ComIdentity(original);
        CopierPair* pair = Find(id);
        ComPtr<IUnknown> copy(substitute ? ComIdentity(substitute) : nullptr);
        if (pair) {
            pair->copy = copy;
            pair->flags = flags;
            pair->resolved = !copy || copy.Get() == id;
            return S_OK;
        }
        pairs_.push_back(CopierPair{ComPtr<IUnknown>(id), copy, flags, !copy || copy.Get() == id});
        return S_OK;
    }
    // S_OK with a null copy means the original is mapped to nothing; S_FALSE means it is not in
    // the map. A substitute is returned even when it has not taken the original's state yet.
    HRESULT LookupCopy(IUnknown* original, IUnknown** copy) override {
        if (!copy) return E_POINTER;
        *copy = nullptr;
        const CopierPair* pair = Find(ComIdentity(original));
        if (!pair) return S_FALSE;
        if (pair->copy) {
            *copy = pair->copy.Get();
            (*copy)->AddRef();
        }
        return S_OK;
    }
    HRESULT First(IUnknown** original, IUnknown** copy, unsigned* flags) override {
        cursor_ = 0;
        return Next(original, copy, flags);
    }
    // The cursor is an index into a sequence that only grows at its end, so pairs added during a
    // walk are still visited. It belongs to the copier, so two walks cannot be interleaved.
    HRESULT Next(IUnknown** original, IUnknown** copy, unsigned* flags) override {
        if (!original || !copy) return E_POINTER;
        *original = nullptr;
        *copy = nullptr;
        if (cursor_ >= pairs_.size()) return S_FALSE;
        const CopierPair& pair = pairs_[cursor_++];
        *original = pair.original.Get();
        (*original)->AddRef();
        if (pair.copy) {
            *copy = pair.copy.Get();
            (*copy)->AddRef();
        }
        if (flags) *flags = pair.flags;
        return S_OK;
    }
    // A null original copies to null. Otherwise an existing pair decides first, then an object
    // without IJCopyableObject is mapped to itself, and what remains is copied through MakeCopy.
    // The caller releases the returned reference; the map keeps its own.
    HRESULT CopyThrough(IUnknown* original, IUnknown** copy) override {
        if (!copy) return E_POINTER;
        *copy = nullptr;
        if (!original) return S_OK;
        IUnknown* id = ComIdentity(original);
        if (CopierPair* pair = Find(id)) {
            // The pair is marked before TakeStateOf runs, so a reference that leads back to this
            // original gets the substitute instead of starting the transfer again.
            if (!pair->resolved) {
                // a substitute takes the original's state once, keeping its identity
                pair->resolved = true;
                ComPtr<IJCopyableObject> target = ComQuery<IJCopyableObject>(pair->copy.Get());
                ComPtr<IJObjectCopier> self(this);
                if (!target || FAILED(target->TakeStateOf(id, self.Get()))) return E_FAIL;
            }
            if (pair->copy) {
                *copy = pair->copy.Get();
                (*copy)->AddRef();
            }
            return S_OK;
        }
        ComPtr<IJCopyableObject> source = ComQuery<IJCopyableObject>(id);
        if (!source) {
            // shared by every copy: the document, the part, body owners
            pairs_.push_back(CopierPair{ComPtr<IUnknown>(id), ComPtr<IUnknown>(id), ReCopyMapPlain, true});
            *copy = id;
            id->AddRef();
            return S_OK;
        }
        IUnknown* made = nullptr;
        if (FAILED(source->MakeCopy(&made)) || !made) return E_FAIL;
        ComPtr<IUnknown> held;
        // Attach adopts the reference that MakeCopy returned, so the early returns below release
        // it as well.
        held.Attach(made);
        ComPtr<IUnknown> madeId(ComIdentity(made));
        // entered before its state is taken: objects that refer back to it
        // (a feature is its own relation's output) find the copy
        pairs_.push_back(CopierPair{ComPtr<IUnknown>(id), madeId, ReCopyMapPlain, true});
        ComPtr<IJCopyableObject> target = ComQuery<IJCopyableObject>(made);
        ComPtr<IJObjectCopier> self(this);
        if (!target || FAILED(target->TakeStateOf(id, self.Get()))) return E_FAIL;
        *copy = madeId.Get();
        (*copy)->AddRef();
        return S_OK;
    }

private:
    // A linear search that compares raw pointers, so callers must reduce an interface pointer to
    // the object's identity first; two interfaces of one object may have different addresses.
    CopierPair* Find(IUnknown* id) {
        for (CopierPair& p : pairs_)
            if (p.original.Get() == id) return &p;
        return nullptr;
    }
    // A deque: taking a copy's state copies further objects, which adds
    // entries while an earlier one is still in use.
    std::deque<CopierPair> pairs_;
    std::size_t cursor_ = 0;
};

void noCopierLock() {}

class ObjectCopierFactory final : public JClassFactory {
public:
    ObjectCopierFactory() : JClassFactory(&noCopierLock, &noCopierLock, 0, 0, 0) {}
    HRESULT OnCreateInstance(IUnknown*, void** out) override {
        ComPtr<ObjectCopier> copier = ComMake<ObjectCopier>();
        if (!copier) return E_OUTOFMEMORY;
        *out = static_cast<IJObjectCopier*>(copier.Detach());
        return S_OK;
    }
};

}  // namespace

extern "C" {

HRESULT ReAllocateEntries(int n, int, ReEntries** entries) {
    if (!entries) return E_POINTER;
    *entries = nullptr;
    if (n < 1) return E_INVALIDARG;
    auto* made = new (std::nothrow) ReEntries;
    if (!made) return E_OUTOFMEMORY;
    made->objects.resize(static_cast<std::size_t>(n));
    *entries = made;
    return S_OK;
}

// Setting an entry again releases the object it held before.
HRESULT ReSetEntry(ReEntries* entries, int index, IUnknown* object) {
    if (!entries || !object) return E_POINTER;
    if (index < 0 || static_cast<std::size_t>(index) >= entries->objects.size()) return E_INVALIDARG;
    entries->objects[static_cast<std::size_t>(index)] = ComPtr<IUnknown>(object);
    return S_OK;
}

void ReFreeEntries(ReEntries* entries) { delete entries; }

// A batch variable of 0 receives a new handle and raises the open count; any other value continues
// that batch. Two runs on a variable that starts at 0 therefore share one handle and need one
// ReEndOccurrenceBatch. Entries are copied in order and the run stops at the first failure, with
// the pairs made so far left in the copier's map.
HRESULT ReApplyCollection(ReEntries* entries, IUnknown* copier, int* batch, int, int) {
    if (!entries || !copier || !batch) return E_POINTER;
    ComPtr<IJObjectCopier> map = ComQuery<IJObjectCopier>(copier);
    if (!map) return E_NOINTERFACE;
    if (*batch == 0) {
        *batch = nextBatch++;
        ++openBatches;
    }
    for (const auto& entry : entries->objects) {
        if (!entry) return E_FAIL;
        IUnknown* copy = nullptr;
        const HRESULT hr = map->CopyThrough(entry.Get(), &copy);
        // The copy stays alive through the copier's map, where the caller looks it up, so this
        // reference can go.
        if (copy) copy->Release();
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}

// The handle itself is not looked up: each call with a positive one lowers the count by one, so a
// batch must be ended exactly once.
HRESULT ReEndOccurrenceBatch(int batch) {
    if (batch <= 0) return E_INVALIDARG;
    --openBatches;
    return S_OK;
}

int ReOpenOccurrenceBatches() { return openBatches.load(); }

HRESULT ReSetEngineOption(int* mode) {
    if (!mode) return E_POINTER;
    *mode = engineMode.load();
    return S_OK;
}

HRESULT ReSetEngineMode(int mode) {
    engineMode = mode;
    return S_OK;
}

HRESULT ReUpdatePending() {
    ++pendingFlushes;
    return S_OK;
}

int RePendingUpdateFlushes() { return pendingFlushes.load(); }

HRESULT ReDeleteObject(IUnknown* object) {
    if (!object) return E_POINTER;
    ComPtr<IJDeletableObject> deletable = ComQuery<IJDeletableObject>(object);
    if (!deletable) return S_FALSE;
    return deletable->DeleteObject();
}

void ReRegisterCopyClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto* factory = new (std::nothrow) ObjectCopierFactory;
        if (!factory) return;
        factory->AddRef();
        JCoRegisterClassObject(CLSID_ObjectCopier, factory);
        factory->Release();
    });
}

HRESULT ReCreateObjectCopier(IJObjectCopier** copier) {
    if (!copier) return E_POINTER;
    // The class has to be registered before JCoCreateInstance can find it; on later calls the once
    // flag makes this step cheap.
    ReRegisterCopyClasses();
    return JCoCreateInstance(CLSID_ObjectCopier, nullptr, 1, IJObjectCopier::iid, reinterpret_cast<void**>(copier));
}

}  // extern "C"
