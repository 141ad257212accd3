/*
 * Turns pattern members into occurrences by running them through the copy engine, and rebuilds
 * existing occurrences in place. Creation and re-creation share one path: an object copier is
 * filled with mappings that steer the run, RunCopyEngine makes the copies, ValidateCopies checks
 * them, and HandCopiesToPattern files them in the pattern. The copier's map is the shared state:
 * it says what is left out or re-used before the run, where each member's copy is after it, and
 * what to discard on failure. Mappings must therefore be in place before the engine runs. The
 * caller keeps the batch handle across runs and ends it.
 */
#include "pattern/OccurrenceCreation.h"

#include <coreutil/classfactory.h>
#include <tarnbrook/host_interfaces.h>

#include <memory>

#include "frame/FrameReport.h"
#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformNaming.h"
#include "pattern/PatternContainment.h"
#include "pattern/CopyValidation.h"
#include "pattern/OccurrenceDrivers.h"
#include "pattern/OccurrenceMoves.h"
#include "pattern/PropertyObjects.h"

#include <string>

namespace {

// The engine mode a copy run of occurrences runs in.
constexpr int kOccurrenceCopyMode = 6;
// The pattern record of an occurrence group: {kind, member count, 1, 0, 0}.
constexpr int kGroupRecordKind = 4;
constexpr int kGroupRecordFlag = 1;
// The class context of in-process objects.
constexpr DWORD kInProcess = 1;
// The name key prefix a group files the copy of a member under (with the
// member's naming id).
const std::string kOccurrenceKeyPrefix = "OccFor";

// Copies become occurrences switched on or off as their members are.
HRESULT MatchOnState(IUnknown* member, IUnknown* copy) {
    ComPtr<IJPatternOccurrence> original = ComQuery<IJPatternOccurrence>(member);
    ComPtr<IJPatternOccurrence> copied = ComQuery<IJPatternOccurrence>(copy);
    // Both objects must answer IJPatternOccurrence; a member or copy that does not makes the whole
    // hand-over fail.
    if (!original || !copied) return E_FAIL;
    int memberOn = 0, copyOn = 0;
    if (FAILED(original->IsOn(&memberOn)) || FAILED(copied->IsOn(&copyOn))) return E_FAIL;
    // Any non-zero value counts as on. A switch happens only where the two states differ: member
    // on and copy off switches the copy on, while two equal states leave the copy untouched.
    if (memberOn && !copyOn) return copied->SwitchOn();
    if (!memberOn && copyOn) return copied->SwitchOff();
    return S_OK;
}

// Steps after the copy run: the copies taken out of the members' container,
// their on/off state, and the occurrence made of them.
// A re-created group stays the occurrence (keptGroup); otherwise a new group
// is made when the shape asks for one.
HRESULT HandCopiesToPattern(unsigned flags, unsigned n, IUnknown** members, IJFeature* pattern, int row, int column,
                            IJObjectCopier* copier, IUnknown* keptGroup, ComPtr<IUnknown>& occurrence) {
    // The first member's container stands for all of them: every copy is taken out of it below.
    ComPtr<IJFeatureContext> container;
    IUnknown* found = nullptr;
    if (FAILED(FindBodyOwnerContainer(members[0], &found)) || !found) return E_FAIL;
    {
        // The container lookup hands over a reference. The block releases it once the feature
        // context holds one of its own.
        ComPtr<IUnknown> held;
        held.Attach(found);
        container = ComQuery<IJFeatureContext>(found);
    }
    if (!container) return E_FAIL;

    std::vector<ComPtr<IUnknown>> copies;
    for (unsigned i = 0; i < n; ++i) {
        IUnknown* copy = nullptr;
        // A member mapped onto itself counts as not copied; otherwise the pattern would take the
        // original member as its occurrence.
        if (copier->LookupCopy(members[i], &copy) != S_OK || !copy || ComIdentity(copy) == ComIdentity(members[i])) {
            if (copy) copy->Release();
            return E_FAIL;
        }
        // The reference is taken before the copy leaves the container, so the copy stays alive
        // while nothing else may be holding it.
        ComPtr<IUnknown> held;
        held.Attach(copy);
        container->RemoveObject(copy);  // a copy is held by its occurrence, not by the part
        if (FAILED(MatchOnState(members[i], copy))) return E_FAIL;
        copies.push_back(held);
    }

    // The shape depends on the flags as well as the count. With n = 1 and flags 0 the copy itself
    // is the occurrence; with n = 1 and flags 0xF, which include kOccurrenceAlwaysGroup, it goes
    // into a group of one.
    if (n == 1 && !(flags & kOccurrenceAlwaysGroup)) {
        if (keptGroup) return E_FAIL;  // a group cannot become a single copy
        // Set before the copy is added, so that the caller can take it out of the pattern again if
        // a later step fails.
        occurrence = copies[0];
        return pattern->AddOccurrence(occurrence.Get(), row, column, nullptr) < 0 ? E_FAIL : S_OK;
    }
    // Both branches leave exactly one reference in made, an added one for a kept group or the one
    // from creation, and occurrence takes it over below.
    IUnknown* made = keptGroup;
    if (made) {
        made->AddRef();
    } else if (FAILED(JCoCreateInstance(CLSID_OccurrenceGroup, nullptr, kInProcess, IID_IUnknown,
                                        reinterpret_cast<void**>(&made))) ||
               !made) {
        return E_FAIL;
    }
    occurrence.Attach(made);
    // a new group is held in the document of its copies, under its class
    if (!keptGroup && FAILED(pf::MakePersistent(made, copies[0].Get(), CLSID_OccurrenceGroup))) return E_FAIL;
    ComPtr<IJFeature> group = ComQuery<IJFeature>(made);
    if (!group || FAILED(group->PrepareUpdate(1))) return E_FAIL;
    // With three members the record is {4, 3, 1, 0, 0}, and the copies then fill the group's cells
    // (0, 0), (1, 0) and (2, 0).
    const int record[5] = {kGroupRecordKind, static_cast<int>(n), kGroupRecordFlag, 0, 0};
    if (FAILED(group->SetPatternRecord(record))) return E_FAIL;
    // The group is in the pattern before it has its members. A failure from here on leaves it
    // filed there, and the callers undo that.
    if (pattern->AddOccurrence(made, row, column, nullptr) < 0) return E_FAIL;
    for (unsigned j = 0; j < n; ++j) {
        IUnknown* original = (flags & kOccurrenceKeepsOriginals) ? members[j] : nullptr;
        if (FAILED(group->AddOccurrence(copies[j].Get(), static_cast<int>(j), 0, original))) return E_FAIL;
        // The first copy has no predecessor inside the group, so it is not connected here.
        // ReconnectOccurrenceChain, which the driver calls later, ties it to whatever precedes the
        // occurrence.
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
    // The mode restored if reading the current one leaves this variable unwritten.
    int mode = 1;
    pf::ReadEngineMode(&mode);
    pf::SetEngineMode(kOccurrenceCopyMode);
    const HRESULT hr = pf::ApplyCopyCollection(entries, copier, batch);
    // Runs whether or not the copy succeeded; returning before it would leave the engine in the
    // occurrence copy mode.
    pf::SetEngineMode(mode);
    return hr;
}

HRESULT DisposeObject(IUnknown* object, IUnknown* collector) {
    if (!object) return E_POINTER;
    if (collector) {
        ComPtr<IJObjectCollector> collect = ComQuery<IJObjectCollector>(collector);
        // An object passed as collector that cannot collect is an error; there is no fall-back to
        // deletion.
        return collect ? collect->Collect(object) : E_NOINTERFACE;
    }
    const HRESULT hr = pf::DeleteObject(object);
    return FAILED(hr) ? hr : S_OK;
}

// Stops at the first copy that cannot be disposed of and returns E_FAIL, leaving the rest of the
// map unvisited.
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
        // The map also holds entries that are no copies: the document mapped onto itself, and
        // left-out objects mapped to null. The first two tests pass over them.
        if (copy && ComIdentity(copy) != ComIdentity(original) &&
            pf::SameOwningDocument(copy, copy, nullptr) == S_OK && FAILED(DisposeObject(copy, collector)))
            return E_FAIL;
        step = map->Next(&original, &copy, nullptr);
    }
    // Any success code other than S_OK ends the walk normally; only a failure code is an error.
    if (FAILED(step)) return E_FAIL;
    if (!collector) pf::UpdatePending();
    return S_OK;
}

HRESULT JMCreateOccurance(unsigned flags, unsigned n, IUnknown** members, IUnknown* pattern, unsigned short row,
                          unsigned short column, int* batch, IUnknown* collector, IUnknown** occurrence,
                          IUnknown** copierOut, const std::vector<IUnknown*>* excluded) {
    // *occurrence is set to null only once the arguments have passed, so after E_INVALIDARG it
    // still holds what the caller put there.
    if (n == 0 || !members || !occurrence || !pattern || !batch) return E_INVALIDARG;
    for (unsigned i = 0; i < n; ++i)
        if (!members[i]) return E_INVALIDARG;
    *occurrence = nullptr;
    ComPtr<IJFeature> patternFeature = ComQuery<IJFeature>(pattern);
    ComPtr<IJObjectCopier> copier;
    if (!patternFeature || FAILED(pf::CreateObjectCopier(copier))) return E_FAIL;

    ComPtr<IUnknown> document;
    // Only the first member is compared with the pattern, so the members are expected to share one
    // document.
    const HRESULT same = pf::SameOwningDocument(members[0], pattern, std::addressof(document));
    if (FAILED(same)) return E_FAIL;
    if (same != S_OK) return E_NOTIMPL;
    // Mapped onto itself, the document stands as its own copy, so references to it stay on the
    // same document.
    if (FAILED(copier->MapObject(document.Get(), document.Get(), ReCopyMapPlain))) return E_FAIL;
    // A null copy marks an object as left out of the run. Null entries in the list are skipped.
    if (excluded)
        for (IUnknown* object : *excluded)
            if (object && FAILED(copier->MapObject(object, nullptr, ReCopyMapPlain))) return E_FAIL;

    std::vector<IUnknown*> entries(members, members + n);
    ComPtr<IUnknown> made;
    HRESULT hr = RunCopyEngine(entries, copier.Get(), batch, 0);
    // A copy of a document-level object refuses the occurrence.
    if (SUCCEEDED(hr)) hr = ValidateCopies(copier.Get(), collector);
    if (SUCCEEDED(hr))
        hr = HandCopiesToPattern(flags, n, members, patternFeature.Get(), row, column, copier.Get(), nullptr, made);
    if (FAILED(hr)) {
        // The order matters: the occurrence leaves the pattern first, then the copies in the map
        // go. A single copy is in the map and is gone by then, so only a group, which the map does
        // not know, is disposed of separately.
        if (made) patternFeature->RemoveOccurrence(made.Get(), 0);
        DiscardCopies(copier.Get(), collector);
        if (made && IsOccurrenceHolder(made.Get())) DisposeObject(made.Get(), collector);
        return hr == E_NOTIMPL ? hr : E_FAIL;
    }
    *occurrence = made.Detach();
    // The caller takes over the reference. On failure *copierOut is not written, so it should be
    // null before the call.
    if (copierOut) *copierOut = static_cast<IJObjectCopier*>(copier.Detach());
    return S_OK;
}

namespace {

// The property stores of n features, released when the block goes.
struct PropertyBlock {
    // Must match the number of features the lists were read for, since the destructor releases by
    // it; it is set before the lists are read.
    unsigned count = 0;
    PropertyObjectList* lists = nullptr;
    PropertyBlock() = default;
    // Two blocks sharing the same lists would release them twice.
    PropertyBlock(const PropertyBlock&) = delete;
    PropertyBlock& operator=(const PropertyBlock&) = delete;
    ~PropertyBlock() { JMReleaseAndDeleteOfGetFeaturesPropertyObjects(count, &lists); }
};

// Copies that were made by the run and stand for no old copy go; the old
// copies re-used as substitutes are kept.
void DiscardNewCopies(IJObjectCopier* copier, IUnknown* collector) {
    IUnknown* original = nullptr;
    IUnknown* copy = nullptr;
    unsigned flags = 0;
    HRESULT step = copier->First(&original, &copy, &flags);
    while (step == S_OK) {
        ComPtr<IUnknown> heldOriginal, heldCopy;
        heldOriginal.Attach(original);
        heldCopy.Attach(copy);
        // JMReCreateOccurance maps members onto their old copies with the substitute flag, so
        // those entries are passed over. A failed disposal is ignored, because the caller is
        // already returning an error.
        if (copy && flags != ReCopyMapSubstitute && ComIdentity(copy) != ComIdentity(original) &&
            pf::SameOwningDocument(copy, copy, nullptr) == S_OK)
            DisposeObject(copy, collector);
        step = copier->Next(&original, &copy, &flags);
    }
}

}  // namespace

HRESULT JMReCreateOccurance(unsigned flags, unsigned n, IUnknown** members, IUnknown* pattern, IUnknown* existing,
                            unsigned short row, unsigned short column, int* batch, IUnknown* collector,
                            IUnknown** occurrence, IUnknown** copierOut, const std::vector<IUnknown*>* excluded,
                            const std::vector<IUnknown*>* extra, const PropertyObjectList* memberProperties) {
    // Unlike creation, re-creation requires a collector.
    if (n == 0 || !members || !occurrence || !pattern || !existing || !collector || !batch) return E_INVALIDARG;
    for (unsigned i = 0; i < n; ++i)
        if (!members[i]) return E_INVALIDARG;
    *occurrence = nullptr;
    ComPtr<IJFeature> patternFeature = ComQuery<IJFeature>(pattern);
    if (!patternFeature) return E_FAIL;
    // Members of another document are refused before the old copies are touched.
    ComPtr<IUnknown> document;
    const HRESULT same = pf::SameOwningDocument(members[0], pattern, std::addressof(document));
    if (FAILED(same)) return E_FAIL;
    if (same != S_OK) return E_NOTIMPL;

    const bool isGroup = IsOccurrenceHolder(existing);
    std::vector<ComPtr<IUnknown>> old;
    if (FAILED(OccurrenceMembers(existing, old))) return E_FAIL;
    // An existing single copy can stand for one member only.
    if (!isGroup && n != 1) return E_FAIL;
    // Lookup by name works only in a group. With three old copies and four members, matching by
    // position fails on the count, while matching by name lets a member without an old copy get a
    // new one.
    const bool byName = isGroup && (flags & kOccurrenceReuseByName);
    if (!byName && old.size() != n) return E_FAIL;

    // The old copy standing for each member.
    std::vector<ComPtr<IUnknown>> substitutes(n);
    if (byName) {
        ComPtr<IJFeatureContext> groupContext = ComQuery<IJFeatureContext>(existing);
        if (!groupContext) return E_FAIL;
        for (unsigned i = 0; i < n; ++i) {
            int id = 0;
            const HRESULT named = pf::GetFeatureId(members[i], &id);
            // This failure code reaches the caller unchanged, where most other failures here
            // become E_FAIL.
            if (FAILED(named)) {
                TB_REPORT(named, "a member's naming id cannot be read", "JMReCreateOccurance");
                return named;
            }
            // A member with naming id 42 is looked up under "OccFor42".
            ReObjectKey key{};
            if (FAILED(pf::NameKeyFromString(kOccurrenceKeyPrefix + std::to_string(id), &key))) return E_FAIL;
            IUnknown* found = nullptr;
            if (FAILED(groupContext->ResolveKey(&key, IID_IUnknown, reinterpret_cast<void**>(&found)))) return E_FAIL;
            // May be null when the key resolves to nothing; the member then has no substitute and
            // the engine makes a fresh copy.
            substitutes[i].Attach(found);
        }
    } else {
        // The counts were checked to be equal above, so each index exists in old.
        for (unsigned i = 0; i < n; ++i) substitutes[i] = old[i];
    }

    // The old copies' property stores, read before anything changes.
    PropertyBlock oldProperties;
    if (!old.empty()) {
        std::vector<IUnknown*> oldCopies;
        for (const auto& copy : old) oldCopies.push_back(copy.Get());
        oldProperties.count = static_cast<unsigned>(oldCopies.size());
        if (FAILED(JMGetFeaturesPropertyObjects(oldProperties.count, oldCopies.data(), &oldProperties.lists, nullptr)))
            return E_FAIL;
    }

    ComPtr<IJObjectCopier> copier;
    if (FAILED(pf::CreateObjectCopier(copier))) return E_FAIL;
    if (FAILED(copier->MapObject(document.Get(), document.Get(), ReCopyMapPlain))) return E_FAIL;
    for (const std::vector<IUnknown*>* leftOut : {excluded, extra})
        if (leftOut)
            for (IUnknown* object : *leftOut)
                if (object && FAILED(copier->MapObject(object, nullptr, ReCopyMapPlain))) return E_FAIL;
    for (unsigned i = 0; i < n; ++i)
        if (substitutes[i] && FAILED(copier->MapObject(members[i], substitutes[i].Get(), ReCopyMapSubstitute)))
            return E_FAIL;
    // A member's property store k is copied onto its old copy's store k.
    for (unsigned i = 0; i < n && memberProperties && oldProperties.lists; ++i) {
        if (!substitutes[i]) continue;
        // The property lists follow the order of the old copies, not of the members. If member 0
        // re-uses old copy 2, its stores pair with lists[2].
        std::size_t j = 0;
        while (j < old.size() && ComIdentity(old[j].Get()) != ComIdentity(substitutes[i].Get())) ++j;
        if (j == old.size()) continue;
        const PropertyObjectList& mine = memberProperties[i];
        const PropertyObjectList& theirs = oldProperties.lists[j];
        // Only places both sides have are paired: with three stores against two, the third is not
        // mapped.
        for (int k = 0; k < mine.count && k < theirs.count; ++k)
            if (FAILED(copier->MapObject(mine.objects[k], theirs.objects[k], ReCopyMapPlain))) return E_FAIL;
    }

    // The old copies leave the group; the group leaves the pattern's cell.
    ComPtr<IJFeature> group = isGroup ? ComQuery<IJFeature>(existing) : ComPtr<IJFeature>();
    // Only the group's own members are taken out here. OccurrencePass::Add has already removed the
    // existing occurrence from the pattern before calling.
    if (group) {
        pf::NotifyModify(existing);
        for (const auto& copy : old)
            if (FAILED(group->RemoveOccurrence(copy.Get(), 0))) return E_FAIL;
    }

    std::vector<IUnknown*> entries(members, members + n);
    ComPtr<IUnknown> made;
    HRESULT hr = RunCopyEngine(entries, copier.Get(), batch, 0);
    // A copy of a document-level object refuses the occurrence.
    if (SUCCEEDED(hr)) hr = ValidateCopies(copier.Get(), collector);
    if (SUCCEEDED(hr))
        hr = HandCopiesToPattern(flags, n, members, patternFeature.Get(), row, column, copier.Get(),
                                 isGroup ? existing : nullptr, made);
    if (FAILED(hr)) {
        // the new copies go; the old ones come back to the group as they were
        if (made && !isGroup) patternFeature->RemoveOccurrence(made.Get(), 0);
        if (group) {
            // The hand-over may have put some old copies back already, so each is removed first to
            // keep it from being filed twice.
            for (const auto& copy : old) group->RemoveOccurrence(copy.Get(), 0);
            // The copies return to the cells of their old order, j = 0, 1, 2 and so on, whatever
            // the member order. Matched by name, each is again filed with the member it stood for.
            for (std::size_t j = 0; j < old.size(); ++j) {
                IUnknown* original = nullptr;
                for (unsigned i = 0; i < n && byName; ++i)
                    if (substitutes[i] && ComIdentity(substitutes[i].Get()) == ComIdentity(old[j].Get()))
                        original = members[i];
                group->AddOccurrence(old[j].Get(), static_cast<int>(j), 0, original);
            }
        }
        DiscardNewCopies(copier.Get(), collector);
        return hr == E_NOTIMPL ? hr : E_FAIL;
    }

    // Old copies that no member re-used are disposed of; their failure is the result.
    if (byName)
        for (const auto& copy : old) {
            bool reused = false;
            // A null substitute matches no old copy.
            for (const auto& s : substitutes) reused = reused || (s && ComIdentity(s.Get()) == ComIdentity(copy.Get()));
            if (!reused && FAILED(DisposeOldOccurrence(copy.Get(), collector))) hr = E_FAIL;
        }
    *occurrence = made.Detach();
    if (copierOut) *copierOut = static_cast<IJObjectCopier*>(copier.Detach());
    return hr;
}

HRESULT CollectProfileNamingIds(unsigned n, IUnknown** members, IUnknown* copier, std::vector<int>& originals,
                                std::vector<int>& copies) {
    // As many profiles as a member's relation holds inline.
    constexpr int kRelatedProfileCapacity = 16;
    // Cleared before the arguments are checked, so old ids never survive a failed call. A profile
    // related to two members is listed twice.
    originals.clear();
    copies.clear();
    if (!members || !copier) return E_POINTER;
    ComPtr<IJObjectCopier> map = ComQuery<IJObjectCopier>(copier);
    if (!map) return E_INVALIDARG;
    for (unsigned i = 0; i < n; ++i) {
        std::vector<ComPtr<IUnknown>> profiles;
        pf::CollectRelatedObjects(members[i], IJProfile::iid, kRelatedProfileCapacity, profiles);
        for (const auto& profile : profiles) {
            int originalId = 0;
            // Skipped before either list grows, which keeps the positions of the two lists in
            // step.
            if (FAILED(pf::GetFeatureId(profile.Get(), &originalId))) continue;
            IUnknown* found = nullptr;
            // A profile left out of the run would fail here. CollectDependentObjects therefore
            // does not gather the parents' own profiles among the objects to exclude.
            if (map->LookupCopy(profile.Get(), &found) != S_OK || !found) {
                if (found) found->Release();
                return E_FAIL;
            }
            ComPtr<IUnknown> copy;
            copy.Attach(found);
            int copyId = 0;
            if (FAILED(pf::GetFeatureId(copy.Get(), &copyId))) return E_FAIL;
            // Both ids are known at this point, so the lists grow together and entry k of one
            // belongs to entry k of the other.
            originals.push_back(originalId);
            copies.push_back(copyId);
        }
    }
    return S_OK;
}
