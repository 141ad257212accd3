// The clean-up after a copy run of occurrences and the disconnection of
// copied objects from the relations that computed them.
#include "pattern/CopyValidation.h"

#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/moniker_table.h>
#include <tarnbrook/records.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "frame/PlatformCopyValidation.h"
#include "frame/PlatformHost.h"
#include "pattern/OccurrenceCreation.h"

namespace {

// Goes over the pairs of an object copier after a copy run, tidies or removes the copies, and cuts
// copied objects loose from their relations. ValidateCopies leads the first job: it takes each
// distinct copy out of the document collections, has its class checked, and removes it when it is
// neither exempt nor tied to something else that was copied. DisconnectCopiedObject and
// DisconnectCopiedProfile lead the second and share DisconnectRelations, to which each passes its
// own rule for the fate of an argument. S_FALSE is an answer here, not a failure, so it must be
// told apart from S_OK.
constexpr const char* kValidationTitle = "PatternCopyValidationCheck";
constexpr int kValidationMessageCode = 49;
// The value option set on copied values.
constexpr int kCopiedValueOption = 4;
// Bit of an argument record's first word: the record keeps only that word
// when its object is cut loose.
constexpr std::int32_t kArgumentKeepsWordOnly = 0x10;

// One row of the table PatternCopyValidationCheck searches: a copy of this class makes it report
// the message and answer E_FAIL, but the copy itself is not disposed of there.
struct RefusedClass {
    const CLSID* classId;
    const char* message;
};
// Copies of document-level objects, in the order they are tested.
const RefusedClass kRefusedClasses[] = {
    {&CLSID_HostLineStyle, "Line Style getting copied, Pattern Failure.\n"},
    {&CLSID_Host3DStyle, "3D Style getting copied, Pattern Failure.\n"},
    {&CLSID_HostStyleManager, "Style Manager copied, Pattern Failure.\n"},
    {&CLSID_HostPartGraphicSupport, "Part Graphic Support copied, Pattern Failure.\n"},
    {&CLSID_HostRefPlaneOwner, "Reference Plane Owner copied, Pattern Failure.\n"},
    {&CLSID_HostLocalRefPlaneOwner, "Local Reference Plane Owner copied, Pattern Failure.\n"},
    {&CLSID_HostGlobalRefPlaneOwner, "Global Reference Plane Owner copied, Pattern Failure.\n"},
    {&CLSID_HostRefAxisOwner, "Reference Axis Owner copied, Pattern Failure.\n"},
    {&CLSID_HostLocalRefAxisOwner, "Local Reference Axis Owner copied, Pattern Failure.\n"},
    {&CLSID_HostGlobalRefAxisOwner, "Global Reference Axis Owner copied, Pattern Failure.\n"},
    {&CLSID_HostPartDimensionsOwner, "Part Dimensions Owner copied, Pattern Failure.\n"},
    {&CLSID_HostPartExpressionsOwner, "Part Expressions Owner copied, Pattern Failure.\n"},
    {&CLSID_HostSheetsOwner, "Sheets Owner copied, Pattern Failure.\n"},
    {&CLSID_HostNameServer, "Name Server copied, Pattern Failure.\n"},
    {&CLSID_HostNavigatorView, "Navigator view copied, Pattern Failure.\n"},
    {&CLSID_HostNavigatorManager, "Navigator Manager copied, Pattern Failure.\n"},
    {&CLSID_HostPropertyTableOwner, "Property Table Owner copied, Pattern Failure.\n"},
    {&CLSID_HostPropertyOwner, "Property Owner copied, Pattern Failure.\n"},
};
// ExemptFromRemoval answers S_OK for these, so ValidateCopies does not ask IsDanglingCopy about
// them and they stay even when nothing related to them was copied.
const CLSID* const kNeverDanglingClasses[] = {&CLSID_HostDimension, &CLSID_HostAnnotation, &CLSID_HostVariable};

// Asks for the interface and releases it at once, so the caller gets no reference. A null object,
// or a query that succeeds with a null pointer, counts as no.
bool Answers(IUnknown* object, REFIID iid) {
    if (!object) return false;
    void* found = nullptr;
    if (FAILED(object->QueryInterface(iid, &found)) || !found) return false;
    static_cast<IUnknown*>(found)->Release();
    return true;
}

// The copy's class: its persistence interface's, else the class the engine
// registered it with. An object that has neither (a plain data object the
// host never registered) is of no class the clean-up knows: GUID_NULL.
HRESULT CopyClassId(IUnknown* copy, CLSID* classId) {
    *classId = GUID_NULL;
    ComPtr<IJPersist> persist = ComQuery<IJPersist>(copy);
    // A failure of GetClassID goes back to the caller, which turns it into E_FAIL; a failure to
    // find a registered class does not, it ends as GUID_NULL with S_OK.
    if (persist) return persist->GetClassID(classId);
    if (FAILED(pf::RegisteredClassId(copy, classId))) *classId = GUID_NULL;
    return S_OK;
}

// The objects an enumerator gives, in order (references held).
std::vector<ComPtr<IUnknown>> Drain(IEnumUnknown* listed) {
    std::vector<ComPtr<IUnknown>> objects;
    if (!listed) return objects;
    // The position is set back first, so the list is whole even if the enumerator was used before.
    // Callers work on this list and not on the enumerator, so they may remove relations or objects
    // while they walk it.
    listed->Reset();
    for (;;) {
        IUnknown* object = nullptr;
        ULONG fetched = 0;
        if (listed->Next(1, &object, &fetched) != S_OK || fetched != 1 || !object) break;
        objects.emplace_back();
        // Attach takes over the reference that Next handed out; an assignment would add a second
        // one and leak the object.
        objects.back().Attach(object);
    }
    return objects;
}

// The related objects of an object: S_OK with the list, E_NOINTERFACE
// without the interface, or the enumeration's failure (E_NOTIMPL: none).
HRESULT RelatedObjects(IUnknown* object, std::vector<ComPtr<IUnknown>>& related, bool* enumerated) {
    // The flag tells an object that gave no enumerator from one whose enumerator was empty, both
    // of which are S_OK. HasCopiedNeighbour fails on the first, while IsDanglingCopy takes it as
    // the sign of a dangling copy.
    related.clear();
    *enumerated = false;
    ComPtr<IJRelatedObjects> relatedObjects = ComQuery<IJRelatedObjects>(object);
    if (!relatedObjects) return E_NOINTERFACE;
    IEnumUnknown* listed = nullptr;
    const HRESULT hr = relatedObjects->Enumerate(&listed, 0);
    if (hr == E_NOTIMPL) return S_OK;
    if (FAILED(hr)) return hr;
    if (!listed) return S_OK;
    *enumerated = true;
    ComPtr<IEnumUnknown> held;
    held.Attach(listed);
    related = Drain(listed);
    return S_OK;
}

// LookupCopy: S_OK with the copy (held; may be null or the object itself),
// S_FALSE when the object is not in the map.
HRESULT LookupHeld(IJObjectCopier* copier, IUnknown* object, ComPtr<IUnknown>& copy) {
    copy.Reset();
    IUnknown* found = nullptr;
    const HRESULT hr = copier->LookupCopy(object, &found);
    // Whatever the status, a pointer that came back is owned from here on, so it is released also
    // when the caller looks at the status alone.
    if (found) copy.Attach(found);
    return hr;
}

// The six document-level collections, each fetched once per pass.
class CopyCollections {
public:
    IJFeatureContext* Csys(int index, IUnknown* copy) {
        return Fetch(static_cast<std::size_t>(index), copy, [index](IUnknown* object) {
            return pf::CsysCollection(index, object);
        });
    }
    IJFeatureContext* Document(bool second, IUnknown* copy) {
        // The coordinate system collections take slots 0 to kCsysCollectionCount - 1 and the two
        // document collections the next two: with a count of 4, false gives slot 4 and true slot
        // 5.
        const std::size_t slot = pf::kCsysCollectionCount + (second ? 1u : 0u);
        return Fetch(slot, copy, [second](IUnknown* object) { return pf::DocumentCollection(second, object); });
    }

private:
    // Gives a borrowed pointer that lives as long as this object. The copy matters on the first
    // call for a slot alone: the collection found through it then serves all later copies of the
    // pass.
    template <class Getter>
    IJFeatureContext* Fetch(std::size_t slot, IUnknown* copy, Getter get) {
        if (!fetched_[slot]) {
            // Set before the getter runs and whatever it gives, so a collection that does not
            // exist is remembered as null and not asked for again.
            fetched_[slot] = true;
            collections_[slot] = get(copy);
        }
        return collections_[slot].Get();
    }
    std::array<bool, pf::kCsysCollectionCount + 2> fetched_{};
    std::array<ComPtr<IJFeatureContext>, pf::kCsysCollectionCount + 2> collections_;
};

// Takes the copy out of a collection that holds it.
bool LeaveCollection(IJFeatureContext* collection, IUnknown* copy) {
    // Compared with S_OK because S_FALSE also counts as success in COM and would let a copy that
    // is not in the collection through.
    if (!collection || collection->Contains(copy) != S_OK) return false;
    collection->RemoveObject(copy);
    return true;
}

// Hides a copied coordinate system, marks an embedded copy and takes the
// copy out of the document-level collection it joined.
void TidyDocumentCollections(IUnknown* copy, CopyCollections& collections) {
    // Each copy takes one of three ways, and the first interface that answers decides: one that is
    // both a coordinate system and an embedded object is treated as a coordinate system.
    if (ComPtr<IJCoordinateSystems> csys = ComQuery<IJCoordinateSystems>(copy)) {
        csys->SetVisible(0);
        // The search ends at the first collection that held the copy, so collections further on
        // are not even fetched.
        for (int i = 0; i < pf::kCsysCollectionCount; ++i)
            if (LeaveCollection(collections.Csys(i, copy), copy)) break;
        return;
    }
    if (ComPtr<IJEmbeddedObject> embedded = ComQuery<IJEmbeddedObject>(copy)) {
        HostEmbeddedState state{};
        if (SUCCEEDED(embedded->GetState(&state))) {
            // The bit is added to the state just read, so the other words and bits go back as they
            // were; if the state cannot be read, nothing is written.
            state.words[kEmbeddedCopyWord] |= kEmbeddedCopyBit;
            embedded->SetState(&state);
        }
        LeaveCollection(collections.Document(false, copy), copy);
        return;
    }
    LeaveCollection(collections.Document(true, copy), copy);
}

// The owners of reference planes whose planes are cut loose with a copy.
const std::vector<CLSID>& PlaneOwnerClasses() {
    // Built on the first call and shared by later ones. A plane owned by one of these classes can
    // be disposed of with a disconnected copy, while a plane with another owner is left, so adding
    // a class here widens what gets removed.
    static const std::vector<CLSID> owners = {CLSID_HostLocalRefPlaneOwner, CLSID_HostNameServer,
                                              CLSID_HostSketchOwner, CLSID_HostCsysOwner, CLSID_HostLayoutOwner};
    return owners;
}

bool InKeepList(const std::vector<IUnknown*>* keep, IUnknown* object) {
    if (!keep) return false;
    // Two interface pointers to one object may differ, so both sides are brought to their identity
    // before they are compared.
    IUnknown* id = ComIdentity(object);
    return std::any_of(keep->begin(), keep->end(), [id](IUnknown* k) { return ComIdentity(k) == id; });
}

}  // namespace

HRESULT ListRelationArguments(IUnknown* relation, std::vector<RelationArgument>& arguments) {
    arguments.clear();
    ComPtr<IJRelationReferences> references = ComQuery<IJRelationReferences>(relation);
    if (!references) return E_NOINTERFACE;
    IEnumArgumentRefs* listed = nullptr;
    if (FAILED(references->EnumerateArguments(&listed)) || !listed) return E_FAIL;
    ComPtr<IEnumArgumentRefs> held;
    held.Attach(listed);
    listed->Reset();
    for (;;) {
        JIDREF ref{};
        ULONG fetched = 0;
        if (listed->Next(1, &ref, &fetched) != S_OK || fetched != 1) break;
        ComPtr<IUnknown> object;
        // The reference is taken over before the null test. Arguments without an object are left
        // out, so a position in the list is not an argument number: arguments A, null, C give A at
        // 0 and C at 1.
        object.Attach(ref.object);
        if (object) arguments.push_back(RelationArgument{object, ref.iid, ref.flags});
    }
    return S_OK;
}

namespace {

// The argument references of a relation that have an object, in order
// (objects held), the placeholder references of tie relations left out.
HRESULT ReferencedObjects(IUnknown* relation, std::vector<ComPtr<IUnknown>>& objects) {
    objects.clear();
    std::vector<RelationArgument> arguments;
    // Every failure becomes E_FAIL here, also the E_NOINTERFACE of a relation that keeps no
    // references.
    if (FAILED(ListRelationArguments(relation, arguments))) return E_FAIL;
    for (const RelationArgument& a : arguments)
        if (a.iid != IID_TieRelationPlaceholder) objects.push_back(a.object);
    return S_OK;
}

// Argument records marked to keep only their first word lose their object;
// the others stay as they are.
HRESULT StripMarkedArguments(IJRelationArguments* arguments) {
    int n = 0;
    if (FAILED(arguments->GetCount(&n)) || n <= 0) return S_OK;
    std::vector<AssocArg> records(static_cast<std::size_t>(n));
    std::memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(AssocArg));
    if (FAILED(arguments->GetArguments(n, records.data()))) return E_FAIL;
    // The changes are made in a second array because the first must keep the object pointers: they
    // hold the references that GetArguments handed out, and ReleaseArgumentArray needs them to
    // release the objects cleared in the copy.
    std::vector<AssocArg> updated = records;
    bool changed = false;
    for (AssocArg& record : updated) {
        // A first word of 0x13 has the bit 0x10, so the record is zeroed and gets 0x13 back; a
        // record with 0x03 is passed over unchanged.
        if (!(record.engineWord0 & kArgumentKeepsWordOnly)) continue;
        const std::int32_t word = record.engineWord0;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.engineWord0 = word;
        changed = true;
    }
    // The records are written back before the release, as the unmarked ones in the updated array
    // borrow their objects from the first array. With no marked record nothing is written.
    const HRESULT hr = changed ? arguments->SetArguments(n, updated.data()) : S_OK;
    pf::ReleaseArgumentArray(n, records.data());
    return FAILED(hr) ? E_FAIL : S_OK;
}

// What becomes of one argument object when a copy is cut loose.
enum class ArgumentFate { Leave, Proxy, Remove };

// The rule for ordinary objects. The order counts: the tests that leave an argument come before
// the proxy test, so a proxy on the keep list is left and not handed to the caller, and whatever
// passes all tests is removed.
ArgumentFate ObjectArgumentFate(IUnknown* object, IUnknown* argument, const std::vector<IUnknown*>* keep) {
    if (ComIdentity(argument) == ComIdentity(object)) return ArgumentFate::Leave;
    if (Answers(argument, IJHoleData::iid) || Answers(argument, IJBodyFeature::iid) ||
        Answers(argument, IJSmartBossData::iid))
        return ArgumentFate::Leave;
    if (InKeepList(keep, argument)) return ArgumentFate::Leave;
    // An owned plane is not removed by this line; it goes on to the tests below.
    if (Answers(argument, IJRefPlane::iid) && !IsOwnedReferencePlane(argument)) return ArgumentFate::Leave;
    if (Answers(argument, IJTopoProxy::iid)) return ArgumentFate::Proxy;
    return ArgumentFate::Remove;
}

// The rule for profiles. Topology proxies are left here, so Proxy is not among its answers and the
// caller needs no list for them.
ArgumentFate ProfileArgumentFate(IUnknown* object, IUnknown* argument, const std::vector<IUnknown*>* keep) {
    if (ComIdentity(argument) == ComIdentity(object)) return ArgumentFate::Leave;
    if (Answers(argument, IJBodyFeature::iid) || Answers(argument, IJProfile::iid) ||
        Answers(argument, IJTopoProxy::iid) || Answers(argument, IJKeepOnDisconnect::iid))
        return ArgumentFate::Leave;
    if (InKeepList(keep, argument)) return ArgumentFate::Leave;
    if (Answers(argument, IJRefPlane::iid) && !IsOwnedReferencePlane(argument)) return ArgumentFate::Leave;
    return ArgumentFate::Remove;
}

using ArgumentFateRule = ArgumentFate (*)(IUnknown*, IUnknown*, const std::vector<IUnknown*>*);

// Works in two steps: first all relations are listed, then each has its arguments judged by the
// rule, its marked records stripped and, if asked, is itself removed. The first failure ends the
// walk with E_FAIL, and what was done to earlier relations stays done.
HRESULT DisconnectRelations(IUnknown* object, IUnknown* collector, int removeRelations,
                            const std::vector<IUnknown*>* keep, std::vector<ComPtr<IUnknown>>* proxies,
                            ArgumentFateRule fate) {
    ComPtr<IJRelationStore> store = ComQuery<IJRelationStore>(object);
    IEnumUnknown* listed = nullptr;
    if (!store || FAILED(store->EnumerateRelations(&listed)) || !listed) return E_FAIL;
    std::vector<ComPtr<IUnknown>> relations;
    {
        // The block lets go of the enumerator before any relation is changed.
        ComPtr<IEnumUnknown> held;
        held.Attach(listed);
        relations = Drain(listed);
    }
    for (const auto& relation : relations) {
        ComPtr<IJRelationArguments> arguments = ComQuery<IJRelationArguments>(relation.Get());
        // A relation without this interface is passed over whole: its arguments are not judged and
        // it is not removed either.
        if (!arguments) continue;
        std::vector<ComPtr<IUnknown>> referenced;
        if (FAILED(ReferencedObjects(relation.Get(), referenced))) return E_FAIL;
        for (const auto& argument : referenced) {
            switch (fate(object, argument.Get(), keep)) {
                case ArgumentFate::Leave:
                    break;
                case ArgumentFate::Proxy:
                    // The proxy itself is not touched; it is handed on when the caller gave a list
                    // and the object still validates.
                    if (proxies && SUCCEEDED(pf::ValidateObject(argument.Get()))) proxies->push_back(argument);
                    break;
                case ArgumentFate::Remove:
                    if (FAILED(DisposeObject(argument.Get(), collector))) return E_FAIL;
                    break;
            }
        }
        if (FAILED(StripMarkedArguments(arguments.Get()))) return E_FAIL;
        if (removeRelations) {
            // The removal comes last, because the steps before it read and rewrite the arguments
            // of the relation.
            ComPtr<IJRelationRemoval> removal = ComQuery<IJRelationRemoval>(object);
            if (!removal || FAILED(removal->RemoveRelation(relation.Get()))) return E_FAIL;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT PatternCopyValidationCheck(IUnknown* copy, IUnknown* collector) {
    if (!copy) return E_INVALIDARG;
    CLSID classId{};
    if (FAILED(CopyClassId(copy, &classId))) return E_FAIL;
    if (classId == CLSID_HostStyle) {
        int used = 0;
        const HRESULT hr = pf::IsStyleBeingUsed(copy, &used);
        // The style branch gives back the status of the use query. When that is S_OK,
        // ValidateCopies asks no more about the style, whether it was kept or disposed of here.
        if (FAILED(hr)) return E_FAIL;
        if (!used) DisposeObject(copy, collector);
        return hr;
    }
    for (const RefusedClass& refused : kRefusedClasses)
        if (classId == *refused.classId) {
            pf::ReportFeatureMessage(refused.message, kValidationTitle, kValidationMessageCode);
            return E_FAIL;
        }
    return S_FALSE;  // 1: an ordinary copy
}

// Judges by the class of the copy; the original and the copier are tested for null and not used
// further.
HRESULT ExemptFromRemoval(IUnknown* copy, IUnknown* original, IJObjectCopier* copier) {
    if (!copy || !original || !copier) return E_INVALIDARG;
    CLSID classId{};
    if (FAILED(CopyClassId(copy, &classId))) return E_FAIL;
    for (const CLSID* kept : kNeverDanglingClasses)
        if (classId == *kept) return S_OK;
    return S_FALSE;
}

// Looks up each related object in the copier's map and stops at the first with a copy of its own.
// One that the map gives back as itself was shared and not copied, so it does not count.
HRESULT HasCopiedNeighbour(IUnknown* object, IUnknown* excluded, IJObjectCopier* copier) {
    if (!object || !copier) return E_INVALIDARG;
    std::vector<ComPtr<IUnknown>> related;
    bool enumerated = false;
    const HRESULT listed = RelatedObjects(object, related, &enumerated);
    if (FAILED(listed) || !enumerated) return E_FAIL;
    HRESULT last = S_OK;
    IUnknown* self = ComIdentity(object);
    IUnknown* other = ComIdentity(excluded);
    for (const auto& r : related) {
        IUnknown* id = ComIdentity(r.Get());
        if (id == self || id == other) continue;
        ComPtr<IUnknown> copy;
        last = LookupHeld(copier, r.Get(), copy);
        if (last == S_OK && copy && ComIdentity(copy.Get()) != id) return S_FALSE;  // 1
    }
    return FAILED(last) ? last : S_OK;
}

// Judges the copy by the relations of its original: the first related object that has a distinct
// copy settles the answer, and later ones are not looked at. Without such an object the copy is
// dangling.
HRESULT IsDanglingCopy(IUnknown* original, IUnknown* copy, IJObjectCopier* copier) {
    if (!original || !copy || !copier) return E_INVALIDARG;
    if (Answers(original, IJBodyFeature::iid) || Answers(original, IJPropertyStore::iid)) return S_OK;  // keep
    std::vector<ComPtr<IUnknown>> related;
    bool enumerated = false;
    const HRESULT listed = RelatedObjects(original, related, &enumerated);
    if (listed == E_NOINTERFACE) return E_FAIL;
    if (FAILED(listed)) return listed;
    if (!enumerated) return S_FALSE;  // 1: dangling
    HRESULT last = S_OK;
    IUnknown* self = ComIdentity(original);
    for (const auto& o : related) {
        IUnknown* id = ComIdentity(o.Get());
        if (id == self) continue;
        ComPtr<IUnknown> c;
        last = LookupHeld(copier, o.Get(), c);
        if (last != S_OK || !c) continue;
        // The related object was shared, not copied, so it does not hold the copy in place, unless
        // it is a property store.
        if (ComIdentity(c.Get()) == id) {
            if (Answers(o.Get(), IJPropertyStore::iid)) return S_OK;  // keep
            continue;
        }
        // A paired object and an embedded object that were copied together do not keep each other.
        // In both branches it is the embedded one whose neighbours are asked about, with the
        // paired one excluded. If embedded E relates to paired P alone, the copy is dangling; if E
        // also relates to X and X has a copy, it is kept.
        HRESULT neighbour = S_OK;
        if (Answers(copy, IJPairedObject::iid) && Answers(c.Get(), IJEmbeddedObject::iid))
            neighbour = HasCopiedNeighbour(o.Get(), original, copier);
        else if (Answers(copy, IJEmbeddedObject::iid) && Answers(c.Get(), IJPairedObject::iid))
            neighbour = HasCopiedNeighbour(original, o.Get(), copier);
        else
            return S_OK;  // keep
        if (FAILED(neighbour)) return neighbour;
        // The two answers run in opposite senses: S_OK from HasCopiedNeighbour means no neighbour
        // was copied, which here is S_FALSE, dangling.
        return neighbour == S_OK ? S_FALSE : S_OK;
    }
    return FAILED(last) ? last : S_FALSE;
}

HRESULT RemoveClone(IUnknown* copy, IUnknown* collector) {
    pf::ValidateObject(copy);
    // A copy that holds style data stays, even when it was found dangling.
    if (!copy || Answers(copy, IJStyleData::iid)) return S_OK;
    DisposeObject(copy, collector);
    return S_OK;
}

HRESULT ValidateCopies(IJObjectCopier* copier, IUnknown* collector) {
    if (!copier) return E_INVALIDARG;
    bool allOk = true;
    CopyCollections collections;
    IUnknown* original = nullptr;
    IUnknown* copy = nullptr;
    unsigned flags = 0;
    HRESULT step = copier->First(&original, &copy, &flags);
    // A failure of the first step goes back unchanged, while a failure of a later step ends the
    // walk as E_FAIL.
    if (FAILED(step)) return step;
    while (step == S_OK) {
        // The references of the pair are taken over even if the pair is then skipped. They last
        // until Next has moved on, so the pointers stay valid although the copy may have been
        // disposed of.
        ComPtr<IUnknown> heldOriginal, heldCopy;
        heldOriginal.Attach(original);
        heldCopy.Attach(copy);
        // A pair whose copy is the original stands for a shared object, which must not be hidden,
        // taken out of collections or removed.
        if (copy && ComIdentity(copy) != ComIdentity(original)) {
            if (Answers(copy, IJValue::iid))
                if (ComPtr<IJValueOption> option = ComQuery<IJValueOption>(copy))
                    option->SetValueOption(kCopiedValueOption, 0);
            // This has to come before the checks, since they may dispose of the copy and it would
            // then still be listed in its collection.
            TidyDocumentCollections(copy, collections);
            const HRESULT check = PatternCopyValidationCheck(copy, collector);
            if (FAILED(check)) allOk = false;
            // S_OK means a style already dealt with and a failure is noted for the end; an
            // ordinary copy goes on to the two tests for removal.
            if (check == S_FALSE) {
                const HRESULT exempt = ExemptFromRemoval(copy, original, copier);
                if (FAILED(exempt)) allOk = false;
                // Nothing but a clear S_FALSE removes the copy; a failed test leaves it in place.
                if (exempt == S_FALSE && IsDanglingCopy(original, copy, copier) == S_FALSE)
                    RemoveClone(copy, collector);
            }
        }
        step = copier->Next(&original, &copy, &flags);
    }
    if (FAILED(step)) return E_FAIL;
    return allOk ? S_OK : E_FAIL;
}

HRESULT DisconnectCopiedObject(IUnknown* object, IUnknown* collector, int removeRelations,
                               const std::vector<IUnknown*>* keep, std::vector<ComPtr<IUnknown>>* proxies) {
    if (!object) return E_INVALIDARG;
    pf::NotifyModify(object);
    if (ComPtr<IJResultReset> result = ComQuery<IJResultReset>(object)) result->ResetResult();
    // The relations come after the notice and the reset of the result, and proxies may be null, in
    // which case they are left without being listed.
    return DisconnectRelations(object, collector, removeRelations, keep, proxies, ObjectArgumentFate);
}

HRESULT DisconnectCopiedProfile(IUnknown* object, IUnknown* collector, int removeRelations,
                                const std::vector<IUnknown*>* keep) {
    if (!object) return E_INVALIDARG;
    pf::NotifyModify(object);
    if (Answers(object, IJCoordinateSystems::iid)) {
        ComPtr<IJCsysOption> option = ComQuery<IJCsysOption>(object);
        int value = 0;
        // The option is read before any relation is touched, so a coordinate system that cannot
        // give it is refused with its relations intact.
        if (!option || FAILED(option->GetCsysOption(&value))) return E_FAIL;
        if (value) option->SetCsysOption(0);
    }
    return DisconnectRelations(object, collector, removeRelations, keep, nullptr, ProfileArgumentFate);
}

int IsOwnedReferencePlane(IUnknown* plane) { return pf::PlaneOwnedByClass(plane, PlaneOwnerClasses()); }
