// Relations: a compute function (by name) with its arguments, computed on
// demand; and the modified marks of objects.
#include <relengine/relengine.h>
#include <relengine/re_notify.h>

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// A marked object is held until its mark is consumed, so that a freed
// object's mark can never pass to a new object made at the same address.
// The store itself is never destroyed: marks left at exit are not released
// after the objects' own libraries may be gone.
struct Modified {
    std::mutex lock;
    std::map<IUnknown*, ComPtr<IUnknown>> objects;
};

// The static pointer is set once on first use, and C++ makes that thread-safe, so every caller
// shares one store and one lock.
Modified& modified() {
    static Modified* m = new Modified;
    return *m;
}

// Only tests for the mark and leaves it in place, so an object passed in two arguments is flagged
// in both. The lookup goes by COM identity, because different interface pointers of one object
// must find the same mark. Takes the store's lock, so it must not be called with that lock held.
bool takeModified(IUnknown* object) {
    if (!object) return false;
    Modified& m = modified();
    std::lock_guard<std::mutex> g(m.lock);
    return m.objects.count(ComIdentity(object)) != 0;
}

// Records outputs for a relation.
class Recorder final : public ComObject<Recorder, IJAssocOutput> {
public:
    HRESULT RecordOutput(IUnknown* object, const IID*) override {
        if (!object) return E_POINTER;
        outputs.push_back(ComIdentity(object));
        return S_OK;
    }
    // Plain identities without a reference of their own; whoever reads them must know the objects
    // are still alive.
    std::vector<IUnknown*> outputs;
};

struct Arg {
    bool isList = false;
    bool isOutput = false;
    std::vector<JIDREF> refs;  // one element for a single reference
};

class Relation final : public ComObject<Relation, IJRelation> {
public:
    ~Relation() override {
        // Balances Hold: one Release per entry, so an object held through two arguments is
        // released twice.
        for (IUnknown* p : held_) p->Release();
    }
    HRESULT GetRecordedOutputs(std::vector<IUnknown*>* outputs) override {
        if (!outputs) return E_POINTER;
        *outputs = recorded_;
        return S_OK;
    }
    HRESULT GetStatus(HRESULT* lastResult) override {
        if (!lastResult) return E_POINTER;
        *lastResult = last_;
        return S_OK;
    }

    void Hold(IUnknown* p) {
        if (p) {
            p->AddRef();
            held_.push_back(p);
        }
    }

    // Builds the argument array from args_, flags inputs that carry a modified mark, runs the
    // function by name and then removes those marks. Marks are removed whatever the function
    // returned, so a failed run consumes them too. The store's lock is not held during the call,
    // so the function may itself use ReNotifyModify or ReIsModified.
    HRESULT Compute() {
        std::vector<AssocArg> args(args_.size());
        // Sized up front and kept until after the call, because list arguments point straight into
        // these vectors.
        std::vector<std::vector<JIDREF>> lists(args_.size());
        std::set<IUnknown*> consumed;
        for (std::size_t i = 0; i < args_.size(); ++i) {
            std::memset(&args[i], 0, sizeof(AssocArg));
            // A copy, so the modified flag set below lasts for this run only and args_ keeps the
            // flags given at creation.
            lists[i] = args_[i].refs;
            for (JIDREF& r : lists[i])
                if (!args_[i].isOutput && takeModified(r.object)) {
                    r.flags |= AssocArgModified;
                    consumed.insert(ComIdentity(r.object));
                }
            if (args_[i].isList) {
                args[i].list.count = static_cast<std::int32_t>(lists[i].size());
                args[i].list.elements = lists[i].empty() ? nullptr : lists[i].data();
            } else if (!lists[i].empty()) {
                args[i].ref = lists[i].front();
            }
        }
        ComPtr<Recorder> rec = ComMake<Recorder>();
        last_ = ReCallComputeFunction(function_.c_str(), static_cast<int>(args.size()), args.empty() ? nullptr : args.data(),
                                      nullptr, rec.Get(), nullptr, reinterpret_cast<void*>(passThrough_));
        recorded_ = rec->outputs;
        // Dropping the last reference can run an object's destructor, which may call back into
        // this store. The mutex is not recursive, so the references are moved here and go only
        // after the inner block has unlocked it.
        std::vector<ComPtr<IUnknown>> released;  // let go after the lock
        {
            Modified& m = modified();
            std::lock_guard<std::mutex> g(m.lock);
            for (IUnknown* p : consumed) {
                auto it = m.objects.find(p);
                // Another thread computing with the same object may have removed the mark
                // meanwhile.
                if (it == m.objects.end()) continue;
                released.push_back(std::move(it->second));
                m.objects.erase(it);
            }
        }
        return last_;
    }

    std::string function_;
    CLSID class_{};
    std::vector<Arg> args_;
    std::intptr_t passThrough_ = 0;

private:
    std::vector<IUnknown*> held_;
    std::vector<IUnknown*> recorded_;
    HRESULT last_ = S_OK;
};

}  // namespace

// Reads the variable arguments as the signature directs. "%<r" is an input and "%>r" an output,
// each taking an object and an IID pointer; a '#' after the '%' takes an int count and a
// ReRelationRef array instead; "%n" takes an int. For example "%<r%#>r%n" reads object, IID,
// count, array, int, and gives two entries in args_ plus passThrough_. The types must match
// exactly, as va_arg cannot check them.
extern "C" HRESULT ReCreateRelation(IUnknown* store, REFCLSID relationClass, const char* computeFunction,
                                    const char* signature, IJRelation** relation, ...) {
    if (!relation) return E_POINTER;
    *relation = nullptr;
    if (!store || !computeFunction || !*computeFunction || !signature) return E_INVALIDARG;
    ComPtr<Relation> r = ComMake<Relation>();
    if (!r) return E_OUTOFMEMORY;
    r->function_ = computeFunction;
    r->class_ = relationClass;
    std::va_list ap;
    va_start(ap, relation);
    HRESULT hr = S_OK;
    for (const char* p = signature; *p && SUCCEEDED(hr);) {
        if (*p != '%') {
            hr = E_INVALIDARG;
            break;
        }
        ++p;
        bool list = false;
        if (*p == '#') {
            list = true;
            ++p;
        }
        // Sets the pass-through value and adds no argument; with several, the last one wins.
        if (*p == 'n') {
            r->passThrough_ = va_arg(ap, int);
            ++p;
            continue;
        }
        // At the end of the string the first test already fails the signature, so p[1] is never
        // read past the terminator.
        if ((*p != '<' && *p != '>') || p[1] != 'r') {
            hr = E_INVALIDARG;
            break;
        }
        Arg a;
        a.isOutput = *p == '>';
        a.isList = list;
        p += 2;
        if (list) {
            int n = va_arg(ap, int);
            const ReRelationRef* e = va_arg(ap, const ReRelationRef*);
            // An empty list may come with a null array; it still takes its place among the
            // arguments.
            if (n < 0 || (n > 0 && !e)) {
                hr = E_INVALIDARG;
                break;
            }
            for (int i = 0; i < n; ++i) {
                JIDREF j{};
                j.object = e[i].object;
                j.iid = e[i].iid ? *e[i].iid : GUID_NULL;
                j.flags = e[i].flags;
                a.refs.push_back(j);
                r->Hold(e[i].object);
            }
        } else {
            IUnknown* obj = va_arg(ap, IUnknown*);
            const IID* iid = va_arg(ap, const IID*);
            JIDREF j{};
            j.object = obj;
            j.iid = iid ? *iid : GUID_NULL;
            a.refs.push_back(j);
            r->Hold(obj);
        }
        r->args_.push_back(std::move(a));
    }
    va_end(ap);
    // Releasing r here also releases the objects held so far, and *relation stays null.
    if (FAILED(hr)) return hr;
    // A store without this interface is accepted: the relation is then kept alive only by the
    // reference handed to the caller.
    if (ComPtr<IJRelationHolder> holder = ComQuery<IJRelationHolder>(store)) {
        hr = holder->HoldRelation(r.Get());
        if (FAILED(hr)) return hr;
    }
    *relation = r.Detach();
    return S_OK;
}

extern "C" HRESULT ReComputeRelation(IJRelation* relation) {
    if (!relation) return E_POINTER;
    // The cast is unchecked, so the relation must come from ReCreateRelation.
    return static_cast<Relation*>(relation)->Compute();
}

extern "C" HRESULT ReNotifyChanged(IUnknown* object, REFIID) { return ReNotifyModify(object); }

extern "C" HRESULT ReNotifyModify(IUnknown* object) {
    if (!object) return E_POINTER;
    Modified& m = modified();
    std::lock_guard<std::mutex> g(m.lock);
    IUnknown* identity = ComIdentity(object);
    // Marking an already marked object changes nothing, since emplace keeps the existing entry;
    // two notifications leave one mark.
    m.objects.emplace(identity, ComPtr<IUnknown>(identity));
    return S_OK;
}

extern "C" int ReIsModified(IUnknown* object) { return takeModified(object) ? 1 : 0; }

namespace {

std::mutex& suspensionLock() {
    static std::mutex m;
    return m;
}
int& propertyNotifySuspensions() {
    static int n = 0;
    return n;
}
int& undoSuspensions() {
    static int n = 0;
    return n;
}

// Suspensions nest: after two opens the count is 2, and it takes two closes to reach 0.
HRESULT openSuspension(int& count) {
    std::lock_guard<std::mutex> g(suspensionLock());
    ++count;
    return S_OK;
}

HRESULT closeSuspension(int& count) {
    std::lock_guard<std::mutex> g(suspensionLock());
    // An unmatched close is refused and the count stays at 0, so it cannot cancel a later open.
    if (count <= 0) return E_UNEXPECTED;
    --count;
    return S_OK;
}

}  // namespace

extern "C" HRESULT ReSuspendPropertyNotify() { return openSuspension(propertyNotifySuspensions()); }
extern "C" HRESULT ReResumePropertyNotify() { return closeSuspension(propertyNotifySuspensions()); }
extern "C" HRESULT ReBeginUndoSuspend(int /*flags*/) { return openSuspension(undoSuspensions()); }
extern "C" HRESULT ReEndUndoSuspend(int /*flags*/) { return closeSuspension(undoSuspensions()); }

extern "C" int ReAskPropertyNotifySuspensions() {
    // The count is copied out while the lock is held; it may have changed by the time the caller
    // looks.
    std::lock_guard<std::mutex> g(suspensionLock());
    return propertyNotifySuspensions();
}

extern "C" int ReAskUndoSuspensions() {
    std::lock_guard<std::mutex> g(suspensionLock());
    return undoSuspensions();
}
