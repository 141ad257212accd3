// The builder of recompute inputs.
#include <host/host.h>

#include <tarnbrook/records.h>

#include <cstring>

namespace tbhost {

namespace {

JIDREF makeRef(IUnknown* object, const IID& iid, std::uint32_t flags) {
    JIDREF r{};
    r.object = object;
    r.iid = iid;
    r.flags = flags;
    return r;
}

// Zeroed as raw bytes, so the reference reads as a null object under GUID_NULL and the list as one
// without elements.
AssocArg emptyArg() {
    AssocArg a;
    std::memset(&a, 0, sizeof a);
    return a;
}

}  // namespace

ArgTable::ArgTable(int count) {
    if (count > 0) args_.assign(static_cast<std::size_t>(count), emptyArg());
}

// keep_ has one entry for each reference taken, so an object given at two positions is released
// twice here.
ArgTable::~ArgTable() {
    for (IUnknown* p : keep_) p->Release();
}

// Setting position 4 of a table of two makes it five long, with 2 and 3 left empty. Growing may
// move the records, so a pointer got from Data() earlier must not be used after it.
void ArgTable::Grow(int index) {
    if (index >= Count()) args_.resize(static_cast<std::size_t>(index) + 1, emptyArg());
}

// The record carries a bare pointer; the reference that keeps the object alive is the one noted in
// keep_. Setting a position again leaves the former object held until the table goes.
ArgTable& ArgTable::Set(int index, IUnknown* object, const IID& iid, std::uint32_t flags) {
    if (index < 0) return *this;
    Grow(index);
    args_[static_cast<std::size_t>(index)].ref = makeRef(object, iid, flags);
    if (object) {
        object->AddRef();
        keep_.push_back(object);
    }
    return *this;
}

ArgTable& ArgTable::Absent(int index, const IID& iid, std::uint32_t flags) {
    return Set(index, nullptr, iid, flags);
}

ArgTable& ArgTable::Value(int index, double value, std::uint32_t flags) {
    ComPtr<HostValue> v = ComMake<HostValue>(value);
    ComPtr<IJValue> iv(static_cast<IJValue*>(v.Get()));
    values_[index] = iv;
    return Set(index, iv.Get(), IJValue::iid, flags);
}

ArgTable& ArgTable::List(int index, const std::vector<Ref>& elements) {
    if (index < 0) return *this;
    Grow(index);
    // Each list sits in a vector of its own on the heap, so lists_ can grow without moving the
    // elements the record points at. The other methods recognise a list record by that same
    // pointer, so a stored list must not be resized.
    auto list = std::make_unique<std::vector<JIDREF>>();
    for (const Ref& e : elements) {
        list->push_back(makeRef(e.object, e.iid, e.flags));
        if (e.object) {
            e.object->AddRef();
            keep_.push_back(e.object);
        }
    }
    AssocArg& a = args_[static_cast<std::size_t>(index)];
    a = emptyArg();
    a.list.count = static_cast<std::int32_t>(list->size());
    a.list.elements = list->empty() ? nullptr : list->data();
    lists_.push_back(std::move(list));
    return *this;
}

// The integer travels in the object word and must not be called or released as a pointer.
// GUID_NULL marks it as a number, which Objects() and Mapped() test for.
ArgTable& ArgTable::IntWord(int index, std::intptr_t value) {
    if (index < 0) return *this;
    Grow(index);
    args_[static_cast<std::size_t>(index)].ref = makeRef(reinterpret_cast<IUnknown*>(value), GUID_NULL, 0);
    return *this;
}

ArgTable& ArgTable::AddFlags(int index, std::uint32_t flags) {
    if (index >= 0 && index < Count()) args_[static_cast<std::size_t>(index)].ref.flags |= flags;
    return *this;
}

std::vector<IUnknown*> ArgTable::Objects() const {
    std::vector<IUnknown*> objects;
    for (const AssocArg& a : args_) {
        const std::vector<JIDREF>* list = nullptr;
        for (const auto& l : lists_)
            if (!l->empty() && a.list.elements == l->data()) list = l.get();
        if (list) {
            for (const JIDREF& e : *list)
                if (e.object) objects.push_back(e.object);
        } else if (a.ref.object && !(a.ref.iid == GUID_NULL)) {
            objects.push_back(a.ref.object);   // an integer word has no IID
        }
    }
    return objects;
}

// Replaces the flags where AddFlags() adds to them. For a list they go to each element, not to the
// record.
ArgTable& ArgTable::SetAllFlags(std::uint32_t flags) {
    for (AssocArg& a : args_) {
        bool isList = false;
        for (const auto& l : lists_)
            if (a.list.elements == l->data() && !l->empty()) {
                for (JIDREF& e : *l) e.flags = flags;
                isList = true;
            }
        if (!isList) a.ref.flags = flags;
    }
    return *this;
}

// Gives up the table's references to one object while the records still point at it, so the object
// must outlive their use. HostFeature needs this for a feature that is its own input: it owns the
// table, and a counted reference back would keep both alive for good. Objects are compared by
// their IUnknown, since two interfaces of one object can have different addresses.
void ArgTable::Unhold(IUnknown* identity) {
    std::vector<IUnknown*> still;
    for (IUnknown* p : keep_) {
        IUnknown* id = nullptr;
        if (SUCCEEDED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id))) && id) {
            id->Release();
            if (id == identity) {
                p->Release();
                continue;
            }
        }
        still.push_back(p);
    }
    keep_.swap(still);
}

AssocArg* ArgTable::Data() { return args_.empty() ? nullptr : args_.data(); }

IJValue* ArgTable::ValueAt(int index) const {
    auto it = values_.find(index);
    return it == values_.end() ? nullptr : it->second.Get();
}

HRESULT ArgTable::Call(const char* function, IJAssocOutput* output, IUnknown* context, IUnknown** propertyCopy,
                       void* passThrough) {
    return ReCallComputeFunction(function, Count(), Data(), context, output, propertyCopy, passThrough);
}

}  // namespace tbhost

namespace tbhost {

// The records are copied out without adding references, so they hold good only while the table
// keeps the objects.
bool ArgTable::IsList(int index, std::vector<JIDREF>* elements) const {
    if (index < 0 || index >= Count()) return false;
    const AssocArg& a = args_[static_cast<std::size_t>(index)];
    for (const auto& l : lists_) {
        if (l->empty() ? false : a.list.elements == l->data()) {
            if (elements) *elements = *l;
            return true;
        }
    }
    // an empty list: count 0, no elements, no IID word set
    return false;
}

// Builds a table of the same length in which each object is replaced by what map gives for it,
// position by position. A failed map or a refused interface gives null, and the half-built table
// releases what it took.
std::unique_ptr<ArgTable> ArgTable::Mapped(ObjectMap map, void* context) const {
    auto table = std::make_unique<ArgTable>(Count());
    for (int i = 0; i < Count(); ++i) {
        const AssocArg& a = args_[static_cast<std::size_t>(i)];
        std::vector<JIDREF> elements;
        if (IsList(i, &elements)) {
            std::vector<Ref> mapped;
            // Keeps the mapped references until List() has taken its own. A null element stays in
            // its place as null, so the list keeps its length.
            std::vector<ComPtr<IUnknown>> held;
            for (const JIDREF& e : elements) {
                IUnknown* copy = nullptr;
                if (e.object && FAILED(map(context, e.object, &copy))) return nullptr;
                held.emplace_back();
                held.back().Attach(copy);
                void* asked = nullptr;  // an element keeps the interface it was given under
                if (copy && (FAILED(copy->QueryInterface(e.iid, &asked)) || !asked)) return nullptr;
                held.emplace_back();
                held.back().Attach(static_cast<IUnknown*>(asked));
                mapped.push_back(Ref{static_cast<IUnknown*>(asked), e.iid, e.flags});
            }
            table->List(i, mapped);
            continue;
        }
        if (!a.ref.object || a.ref.iid == GUID_NULL) {
            table->args_[static_cast<std::size_t>(i)] = a;  // absent input or integer word
            continue;
        }
        IUnknown* copy = nullptr;
        if (FAILED(map(context, a.ref.object, &copy))) return nullptr;
        ComPtr<IUnknown> held;
        held.Attach(copy);
        if (!copy) {
            table->Absent(i, a.ref.iid, a.ref.flags);
            continue;
        }
        // the input keeps the interface it was given under
        void* asked = nullptr;
        if (FAILED(copy->QueryInterface(a.ref.iid, &asked)) || !asked) return nullptr;
        ComPtr<IUnknown> typed;
        typed.Attach(static_cast<IUnknown*>(asked));
        table->Set(i, typed.Get(), a.ref.iid, a.ref.flags);
        // Set() writes only the reference part, so the engine words are carried over separately.
        table->args_[static_cast<std::size_t>(i)].engineWord0 = a.engineWord0;
        table->args_[static_cast<std::size_t>(i)].engineWord1 = a.engineWord1;
        // An entry of values_ stays when Set() later puts something else at its position, so the
        // interface is checked before the cast.
        if (values_.count(i) && a.ref.iid == IJValue::iid)
            table->values_[i] = ComPtr<IJValue>(static_cast<IJValue*>(typed.Get()));
    }
    return table;
}

}  // namespace tbhost
