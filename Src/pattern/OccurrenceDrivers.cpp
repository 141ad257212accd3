#include "pattern/OccurrenceDrivers.h"

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/object_events.h>
#include <tarnbrook/pattern_records.h>
#include <tarnbrook/proxy_paths.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "pattern/PatternContainment.h"
#include "pattern/OccurrenceChain.h"
#include "pattern/OccurrenceCreation.h"
#include "pattern/OccurrenceMoves.h"
#include "pattern/OccurrenceNameCleanup.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PropertyObjects.h"

namespace {

// Driver flags: patterns of the current versions copy into groups that keep
// their originals and re-use copies by name.
constexpr unsigned kCurrentDriverFlags = 0xF;
constexpr int kSmartCurrentVersion = 5;
constexpr int kMirrorCurrentVersion = 6;
constexpr int kMirrorFixupVersion = 8;
// From these versions the parent ids are compared: other parents rebuild
// the occurrences of older patterns anew.
constexpr int kParentIdVersion = 3;
constexpr int kMirrorParentIdVersion = 4;
// Pattern records: a smart pattern {4, count 1, count 2, 0, 0}; a mirror
// copy {0, 2, 1, 0, 0}; each all but the kind zero after a failure.
constexpr int kSmartRecordKind = 4;
constexpr int kMirrorRecordKind = 0;
constexpr int kMirrorRecordCount = 2;
constexpr int kMirrorRecordFlag = 1;
// The mirror copy's occurrence cell.
constexpr unsigned short kMirrorRow = 1;
constexpr unsigned short kMirrorColumn = 0;
// The index a mirror copy's occurrence is named with.
constexpr int kMirrorCopyNameIndex = 1;
// The feature error of a pattern none of whose parents is switched on.
constexpr int kCreatedNoParentOnError = 51;
// The name of the event a group hears before it is deleted.
constexpr const char* kDeleteEventName = "DELETE";
// The parts of an occurrence that makes it a group of its own.
constexpr std::size_t kGroupPartCount = 2;
// The longest name an object takes, in bytes.
constexpr std::size_t kLongestOccurrenceName = 255;
// The feature error of an occurrence whose copies are of no accepted class.
constexpr int kOccurrenceClassError = 818;
// The cell in an occurrence record's index word.
constexpr std::uint32_t kCellWordMask = 0xFFFFu;
constexpr int kCellWordShift = 16;

struct PlacedOccurrence {
    int index;  // position in the definition, skipped records counted
    unsigned short row;
    unsigned short column;
    GTransform transform;
};

// The occurrences a smart pattern's definition asks for, with their cells
// and transforms, and the definition's two counts.
HRESULT ReadDefinition(IUnknown* definition, std::vector<PlacedOccurrence>& placed, int counts[2]) {
    ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(definition);
    ComPtr<IJPatternTransforms> spatial = planar ? ComPtr<IJPatternTransforms>()
                                                 : ComQuery<IJPatternTransforms>(definition);
    if (!planar && !spatial) return E_FAIL;
    OwnedOccurrences occurrences;
    HRESULT hr = planar ? planar->GetPlanarOccurrences(&occurrences.list, 0)
                        : spatial->GetSpatialOccurrences(&occurrences.list, 0);
    if (FAILED(hr)) return hr;
    if (occurrences.list.count < 1 || !occurrences.list.records) return E_FAIL;
    hr = planar ? planar->GetCounts(&counts[0], &counts[1]) : spatial->GetCounts(&counts[0], &counts[1]);
    if (FAILED(hr)) return E_FAIL;
    for (int i = 0; i < occurrences.list.count; ++i) {
        PlacedOccurrence p{};
        p.index = i;
        std::int32_t index = 0;
        if (planar) {
            const auto& r = static_cast<const PlanarOccurrence*>(occurrences.list.records)[i];
            if (r.suppressed) continue;
            if (FAILED(PlanarOccurrenceToTransform(definition, &r, &p.transform))) return E_FAIL;
            index = r.index;
        } else {
            const auto& r = static_cast<const SpatialOccurrence*>(occurrences.list.records)[i];
            if (r.suppressed) continue;
            p.transform = r.transform;
            index = r.index;
        }
        if (McTransformIsIdentity(p.transform)) continue;  // the parent's own place
        const auto word = static_cast<std::uint32_t>(index);
        p.row = static_cast<unsigned short>(word & kCellWordMask);
        p.column = static_cast<unsigned short>((word >> kCellWordShift) & kCellWordMask);
        placed.push_back(p);
    }
    return S_OK;
}

// The pattern's occurrences by cell as its table gives them (cells without
// an occurrence hold null), with the table's rows and columns.
struct ExistingCells {
    int rows = 0;
    int columns = 0;
    std::vector<ComPtr<IUnknown>> cells;
    // The occurrence in a cell (taken out: each is re-created once), or null.
    ComPtr<IUnknown> Take(int row, int column) {
        if (row < 0 || column < 0 || row >= rows || column >= columns) return ComPtr<IUnknown>();
        ComPtr<IUnknown>& cell = cells[static_cast<std::size_t>(row) * columns + column];
        ComPtr<IUnknown> taken = cell;
        cell.Reset();
        return taken;
    }
    // The first occurrence in table order (taken out), or null.
    ComPtr<IUnknown> TakeFirst() {
        for (auto& cell : cells)
            if (cell) {
                ComPtr<IUnknown> taken = cell;
                cell.Reset();
                return taken;
            }
        return ComPtr<IUnknown>();
    }
    IUnknown* First() const {
        for (const auto& cell : cells)
            if (cell) return cell.Get();
        return nullptr;
    }
};

HRESULT ReadExistingCells(IJFeature* pattern, IUnknown* patternObject, ExistingCells& existing) {
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(patternObject);
    if (!context) return E_FAIL;
    OccurrenceCellTable table{0, 0, nullptr, 0};
    if (FAILED(pattern->GetOccurrenceTable(&table))) return E_FAIL;
    HRESULT hr = S_OK;
    existing.rows = table.rows;
    existing.columns = table.columns;
    if (table.rows > 0 && table.columns > 0 && table.cells) {
        existing.cells.resize(static_cast<std::size_t>(table.rows) * table.columns);
        for (std::size_t c = 0; c < existing.cells.size() && SUCCEEDED(hr); ++c) {
            if (!pf::ObjectKeyIsSet(table.cells[c])) continue;
            IUnknown* object = nullptr;
            hr = context->ResolveKey(&table.cells[c], IID_IUnknown, reinterpret_cast<void**>(&object));
            existing.cells[c].Attach(object);
        }
    } else {
        existing.rows = existing.columns = 0;
    }
    pattern->FreeOccurrenceTable(&table);
    return FAILED(hr) ? E_FAIL : S_OK;
}

// The number of copies an occurrence holds (1 for a single copy).
int OccurrenceCopyCount(IUnknown* occurrence) {
    std::vector<ComPtr<IUnknown>> members;
    return SUCCEEDED(OccurrenceMembers(occurrence, members)) ? static_cast<int>(members.size()) : -1;
}

// The naming ids of the parts.
HRESULT PartNamingIds(unsigned n, IUnknown** parts, std::vector<int>& ids) {
    ids.clear();
    for (unsigned i = 0; i < n; ++i) {
        int id = 0;
        if (FAILED(pf::GetFeatureId(parts[i], &id))) return E_FAIL;
        ids.push_back(id);
    }
    return S_OK;
}

// Whether the parts differ from those the occurrences were last built from
// (false when none were stored).
bool StoredParentsDiffer(IJFeature* pattern, const std::vector<int>& ids) {
    ParentIdRecord stored{0, 0, nullptr};
    if (FAILED(pattern->GetParentIds(&stored))) return false;
    bool changed = false;
    if (stored.count > 0 && stored.ids)
        changed = stored.count != static_cast<int>(ids.size()) ||
                  !std::equal(ids.begin(), ids.end(), stored.ids);
    pattern->FreeParentIds(&stored);
    return changed;
}

// An older pattern rebuilt anew because its parents changed: the names of
// its occurrences leave the moniker tables of the part holding its base (or,
// without one, of its own container) first. Without either there are no
// tables to clean.
HRESULT CleanOldOccurrenceNames(IUnknown* pattern, IUnknown* base) {
    IUnknown* found = nullptr;
    if (FAILED(FindBodyOwnerContainer(base, &found)) || !found)
        if (pf::ImmediateContainer(pattern, IID_IUnknown, reinterpret_cast<void**>(&found)) != S_OK) found = nullptr;
    ComPtr<IUnknown> part;
    part.Attach(found);
    if (!part) return S_FALSE;
    return CleanupFeatureMonikerTables(pattern, part.Get());
}

// One pass: make (or re-create in place), place and chain each occurrence;
// on failure the new ones go and the old ones stay as they were in the
// pattern; on success the old ones not re-created go.
class OccurrencePass {
public:
    OccurrencePass(IUnknown* pattern, IUnknown* base, IUnknown* collector)
        : pattern_(pattern), base_(base), collector_(collector) {}
    ~OccurrencePass() {
        if (batch_) pf::EndOccurrenceBatch(batch_);
        JMReleaseAndDeleteOfGetFeaturesPropertyObjects(partCount_, &partProperties_);
        for (int i = 0; i < partProxies_.count; ++i) partProxies_.objects[i]->Release();
        std::free(partProxies_.objects);
    }
    OccurrencePass(const OccurrencePass&) = delete;
    OccurrencePass& operator=(const OccurrencePass&) = delete;

    HRESULT Open() {
        feature_ = ComQuery<IJFeature>(pattern_);
        if (!feature_ || !ComQuery<IJFeatureContext>(pattern_) || !ComQuery<IJBodyOwner>(base_)) return E_FAIL;
        if (FAILED(OccurrenceMembers(pattern_, old_))) return E_FAIL;
        ReadOldCells();
        return S_OK;
    }
    IJFeature* Feature() const { return feature_.Get(); }
    // The object the pattern follows once the pass is over: the first body
    // owner the pattern owns (none: the pass cannot start).
    HRESULT ReadFirstOwned() { return pf::FirstOwnedObject(pattern_, firstOwned_); }

    // Makes one occurrence (or re-creates the existing one in place) and
    // places it with the mover.
    // The copied proxies are pointed at the occurrence's own topology
    // (with the fix-up transform and mirror flag the driver flags ask for
    // set around it); the occurrence's classes are checked when the fix-up
    // asks.
    template <class Place>
    HRESULT Add(unsigned flags, unsigned n, IUnknown** parts, const std::vector<int>& partIds, unsigned short row,
                unsigned short column, IUnknown* existing, int nameIndex, const GTransform* transform, Place place) {
        IUnknown* made = nullptr;
        IUnknown* copierOut = nullptr;
        HRESULT created = S_OK;
        if (existing) {
            if (!partProperties_ && FAILED(ReadPartProperties(n, parts))) return E_FAIL;
            if (FAILED(feature_->RemoveOccurrence(existing, 0))) return E_FAIL;
            reused_.emplace_back(existing);
            created = JMReCreateOccurance(flags, n, parts, pattern_, existing, row, column, &batch_, collector_, &made,
                                          &copierOut, &excluded_, &partProxyList_, partProperties_);
        } else {
            created = JMCreateOccurance(flags, n, parts, pattern_, row, column, &batch_, collector_, &made,
                                        &copierOut, &excluded_);
        }
        ComPtr<IUnknown> copier;
        copier.Attach(copierOut);
        if (FAILED(created) || !made) return FAILED(created) ? created : E_FAIL;
        made_.emplace_back();
        made_.back().Attach(made);
        if (!existing && ComQuery<IJFeature>(made) && FAILED(RenameOccurrence(made, pattern_, nameIndex)))
            return E_FAIL;
        IUnknown* previous = made_.size() > 1 ? made_[made_.size() - 2].Get() : nullptr;
        bool checkClasses = false;
        if (FAILED(FixupProxies(flags, n, parts, partIds, previous, made, copier.Get(), transform, &checkClasses)))
            return E_FAIL;
        if (FAILED(place(made))) return E_FAIL;
        if (FAILED(ReconnectOccurrenceChain(previous ? base_ : nullptr, previous, made, feature_.Get())))
            return E_FAIL;
        if (checkClasses && FAILED(CheckOccurrenceClasses(made, pattern_, n))) return E_FAIL;
        return S_OK;
    }

    // The pass failed: what it made goes, the old occurrences are the
    // pattern's again in their cells, under the record they had.
    void Undo(const int* resetRecord, const ExistingCells& before, int kind) {
        for (const auto& occurrence : made_) {
            feature_->RemoveOccurrence(occurrence.Get(), 0);
            if (!IsReused(occurrence.Get())) DisposeOldOccurrence(occurrence.Get(), collector_);
        }
        made_.clear();
        for (std::size_t i = 0; i < old_.size(); ++i) {
            if (!IsReused(old_[i].Get())) continue;
            feature_->RemoveOccurrence(old_[i].Get(), 0);
            feature_->AddOccurrence(old_[i].Get(), oldCells_[i].first, oldCells_[i].second, nullptr);
        }
        if (before.rows > 0) {
            const int record[5] = {kind, before.rows, before.columns, 0, 0};
            feature_->SetPatternRecord(record);
        } else {
            feature_->SetPatternRecord(resetRecord);
        }
    }

    // The pass succeeded: the old occurrences not re-created go, the pattern
    // follows the first object it owns.
    HRESULT Commit() {
        for (const auto& occurrence : old_) {
            if (IsReused(occurrence.Get())) continue;
            if (FAILED(feature_->RemoveOccurrence(occurrence.Get(), 0))) return E_FAIL;
            if (FAILED(DisposeOldOccurrence(occurrence.Get(), collector_))) return E_FAIL;
        }
        old_.clear();
        ComPtr<IJPatternOccurrence> chained = ComQuery<IJPatternOccurrence>(pattern_);
        if (!chained || !firstOwned_ || FAILED(chained->ConnectAfter(firstOwned_.Get(), 0, 0))) return E_FAIL;
        return JM_S_OCCURRENCES_CHANGED;
    }

    // Objects left out of every copy (never the parts being copied).
    void Exclude(const std::vector<ComPtr<IUnknown>>& objects, unsigned n, IUnknown** parts) {
        excluded_.clear();
        for (const auto& object : objects) {
            bool isPart = false;
            for (unsigned i = 0; i < n && !isPart; ++i) isPart = ComIdentity(parts[i]) == ComIdentity(object.Get());
            if (!isPart) excluded_.push_back(object.Get());
        }
    }

    // A pattern made by a command: what the pass made stays.
    void Keep() {
        made_.clear();
        old_.clear();
    }
    std::size_t MadeCount() const { return made_.size(); }

private:
    // The parts' property stores (paired with the old copies' in each
    // re-creation) and the proxies holding them (left out of the copies).
    HRESULT ReadPartProperties(unsigned n, IUnknown** parts) {
        partCount_ = n;
        if (FAILED(JMGetFeaturesPropertyObjects(n, parts, &partProperties_, &partProxies_))) return E_FAIL;
        partProxyList_.assign(partProxies_.objects, partProxies_.objects + partProxies_.count);
        return S_OK;
    }
    HRESULT FixupProxies(unsigned flags, unsigned n, IUnknown** parts, const std::vector<int>& partIds,
                         IUnknown* previous, IUnknown* occurrence, IUnknown* copier, const GTransform* transform,
                         bool* check) {
        if (!copier) return E_FAIL;
        pf::OccurrenceFixupIds ids;
        ids.partIds = partIds;
        if (FAILED(CollectProfileNamingIds(n, parts, copier, ids.profileIds, ids.profileCopyIds))) return E_FAIL;
        // the part holding the base, when the base is held in one
        IUnknown* found = nullptr;
        if (FAILED(FindBodyOwnerContainer(base_, &found))) found = nullptr;
        ComPtr<IUnknown> part;
        part.Attach(found);
        const std::vector<IUnknown*> members(parts, parts + n);
        const pf::FixupBracket bracket((flags & kOccurrenceFixupTransform) ? transform : nullptr,
                                       (flags & kOccurrenceMirrorFixup) != 0);
        const HRESULT hr = pf::FixupOccurrenceProxies(part.Get(), base_, ids, previous, members, occurrence, copier,
                                                      pattern_, check);
        return FAILED(hr) ? E_FAIL : S_OK;
    }
    bool IsReused(IUnknown* object) const {
        for (const auto& r : reused_)
            if (ComIdentity(r.Get()) == ComIdentity(object)) return true;
        return false;
    }
    // The cells the old occurrences are filed under (the table read once;
    // an occurrence outside it keeps cell (0, 0)).
    void ReadOldCells() {
        oldCells_.assign(old_.size(), std::pair<int, int>{0, 0});
        OccurrenceCellTable table{0, 0, nullptr, 0};
        ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(pattern_);
        if (context && SUCCEEDED(feature_->GetOccurrenceTable(&table)) && table.cells) {
            std::map<std::pair<std::int32_t, std::int32_t>, int> cellOfKey;
            for (int c = 0; c < table.rows * table.columns; ++c)
                if (pf::ObjectKeyIsSet(table.cells[c]))
                    cellOfKey[{table.cells[c].documentId, table.cells[c].objectId}] = c;
            for (std::size_t i = 0; i < old_.size(); ++i) {
                ReObjectKey key{};
                if (FAILED(context->GetKey(old_[i].Get(), &key))) continue;
                const auto found = cellOfKey.find({key.documentId, key.objectId});
                if (found != cellOfKey.end())
                    oldCells_[i] = {found->second / table.columns, found->second % table.columns};
            }
        }
        feature_->FreeOccurrenceTable(&table);
    }

    IUnknown* pattern_;
    IUnknown* base_;
    IUnknown* collector_;
    ComPtr<IJFeature> feature_;
    std::vector<ComPtr<IUnknown>> old_;
    std::vector<std::pair<int, int>> oldCells_;
    std::vector<ComPtr<IUnknown>> made_;
    std::vector<ComPtr<IUnknown>> reused_;
    std::vector<IUnknown*> excluded_;
    ComPtr<IUnknown> firstOwned_;
    unsigned partCount_ = 0;
    PropertyObjectList* partProperties_ = nullptr;
    PropertyObjectList partProxies_{0, 0, nullptr};
    std::vector<IUnknown*> partProxyList_;
    int batch_ = 0;
};

// Where the walk for the objects not to copy starts: the pattern's anchor,
// or, when the anchor is a pattern itself, that pattern's anchor (null when
// there is none).
ComPtr<IUnknown> DependentWalkStart(IJFeature* pattern) {
    IUnknown* found = nullptr;
    if (pattern->GetAnchorObject(&found) != S_OK) found = nullptr;
    ComPtr<IUnknown> anchor;
    anchor.Attach(found);
    ComPtr<IJFeature> anchorFeature = anchor ? ComQuery<IJFeature>(anchor.Get()) : ComPtr<IJFeature>();
    found = nullptr;
    if (anchorFeature && anchorFeature->GetAnchorObject(&found) == S_OK && found) anchor.Attach(found);
    else if (found) found->Release();
    return anchor;
}

}  // namespace

HRESULT RenameOccurrence(IUnknown* occurrence, IUnknown* pattern, int index) {
    std::string name;
    if (!occurrence || FAILED(pf::FeatureName(pattern, &name))) return E_FAIL;
    name += '_';
    name += std::to_string(index);
    if (name.size() > kLongestOccurrenceName) {
        // cut at a character boundary: never inside a UTF-8 sequence
        std::size_t cut = kLongestOccurrenceName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return FAILED(pf::SetObjectName(occurrence, name)) ? E_FAIL : S_OK;
}

HRESULT CheckOccurrenceClasses(IUnknown* occurrence, IUnknown* pattern, unsigned m) {
    if (m == 0) return S_OK;
    if (!occurrence || !pattern) return E_INVALIDARG;
    std::vector<ComPtr<IUnknown>> examined;
    if (m == 1) {
        examined.emplace_back(occurrence);
    } else {
        ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(occurrence);
        int count = 0;
        if (!context || FAILED(context->GetCount(&count)) || count != static_cast<int>(m)) return E_FAIL;
        if (FAILED(OccurrenceMembers(occurrence, examined)) || examined.size() != m) return E_FAIL;
    }
    for (const auto& object : examined) {
        CLSID cls{};
        if (SUCCEEDED(pf::ObjectClassId(object.Get(), &cls)) &&
            (cls == CLSID_PartFeature || cls == CLSID_OccurrenceGroup))
            return S_OK;
    }
    JMSetPatternErrorStatus(pattern, kOccurrenceClassError);
    return JM_E_RECOMPUTE_FAILED;
}

HRESULT FireDeleteOnGroup(IUnknown* occurrence) {
    std::vector<ComPtr<IUnknown>> parts;
    if (!occurrence || FAILED(pf::AppendMemberParts(occurrence, parts))) return E_FAIL;
    if (parts.size() < kGroupPartCount) return S_OK;
    const HRESULT hr = pf::NotifyObjectEvent(occurrence, kObjectDeleteEvent, kDeleteEventName);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DisposeOldOccurrence(IUnknown* old, IUnknown* collector) {
    if (!old) return E_INVALIDARG;
    std::vector<ComPtr<IUnknown>> parts;
    if (FAILED(pf::AppendMemberParts(old, parts))) return E_FAIL;
    HRESULT last = S_OK;
    for (const auto& part : parts) {
        if (!ComQuery<IJPatternOccurrence>(part.Get())) return E_FAIL;
        last = DisposeObject(part.Get(), collector);
        if (FAILED(last)) return E_FAIL;
    }
    if (parts.size() >= kGroupPartCount && FAILED(FireDeleteOnGroup(old))) return E_FAIL;
    if (parts.size() >= kGroupPartCount || IsOccurrenceHolder(old)) {
        last = DisposeObject(old, collector);
        if (FAILED(last)) return E_FAIL;
    }
    return last;
}

HRESULT CollectDependentObjects(IUnknown* start, std::vector<ComPtr<IUnknown>>& collected, unsigned n,
                                IUnknown** parents) {
    // As many profiles as an object's relation holds inline.
    constexpr int kRelatedProfileCapacity = 16;
    const auto held = [](const std::vector<ComPtr<IUnknown>>& list, IUnknown* object) {
        IUnknown* id = ComIdentity(object);
        return std::any_of(list.begin(), list.end(), [id](const ComPtr<IUnknown>& o) { return ComIdentity(o.Get()) == id; });
    };
    const auto add = [&](IUnknown* object) {
        if (object && !held(collected, object)) collected.emplace_back(ComIdentity(object));
    };
    std::vector<ComPtr<IUnknown>> parentProfiles;
    for (unsigned i = 0; parents && i < n; ++i) {
        if (!parents[i]) continue;
        std::vector<ComPtr<IUnknown>> profiles;
        pf::CollectRelatedObjects(parents[i], IJProfile::iid, kRelatedProfileCapacity, profiles);
        for (const auto& p : profiles)
            if (!held(parentProfiles, p.Get())) parentProfiles.push_back(p);
    }
    ComPtr<IUnknown> current(start);
    while (current) {
        add(current.Get());
        std::vector<ComPtr<IUnknown>> profiles;
        pf::CollectRelatedObjects(current.Get(), IJProfile::iid, kRelatedProfileCapacity, profiles);
        for (const auto& p : profiles)
            if (!held(parentProfiles, p.Get())) add(p.Get());
        IUnknown* found = nullptr;
        HRESULT hr = pf::AskContainerFeature(current.Get(), &found);
        if (FAILED(hr)) return hr;
        ComPtr<IUnknown> owner;
        owner.Attach(found);
        if (owner) {
            add(owner.Get());
            found = nullptr;
            hr = pf::AskContainerFeature(owner.Get(), &found);
            if (FAILED(hr)) return hr;
            ComPtr<IUnknown> ownersOwner;
            ownersOwner.Attach(found);
            add(ownersOwner.Get());
        }
        ComPtr<IUnknown> previous;
        hr = pf::PreviousBodyOwner(current.Get(), previous);
        if (FAILED(hr)) return hr;
        // an owner met again closes a loop: the chain ends there
        if (previous && held(collected, previous.Get())) break;
        current = previous;
    }
    return S_OK;
}

HRESULT JMRegenerateSmartOccurances(IUnknown* pattern, IUnknown* base, IUnknown* definition, unsigned n,
                                    IUnknown** parts, int version, IUnknown* collector) {
    if (!pattern || !base || !definition || n == 0 || !parts) return E_INVALIDARG;
    OccurrencePass pass(pattern, base, collector);
    if (FAILED(pass.Open())) return E_FAIL;
    const unsigned flags = version >= kSmartCurrentVersion ? kCurrentDriverFlags : 0u;
    std::vector<PlacedOccurrence> placed;
    int counts[2] = {0, 0};
    const int failedRecord[5] = {kSmartRecordKind, 0, 0, 0, 0};
    if (FAILED(pass.ReadFirstOwned())) return E_FAIL;
    HRESULT hr = ReadDefinition(definition, placed, counts);
    if (FAILED(hr)) return hr;
    std::vector<int> ids;
    ExistingCells existing;
    if (FAILED(PartNamingIds(n, parts, ids)) || FAILED(ReadExistingCells(pass.Feature(), pattern, existing))) return E_FAIL;
    std::vector<ComPtr<IUnknown>> dependent;
    hr = CollectDependentObjects(DependentWalkStart(pass.Feature()).Get(), dependent, n, parts);
    if (FAILED(hr)) return hr;
    pass.Exclude(dependent, n, parts);
    const ExistingCells before{existing.rows, existing.columns, {}};
    // Current patterns re-create their occurrences in place; older ones
    // rebuild anew when their parents changed or an occurrence holds another
    // number of copies.
    bool inPlace = version >= kSmartCurrentVersion;
    if (!inPlace) {
        const IUnknown* first = existing.First();
        const bool parentsChanged = version >= kParentIdVersion && StoredParentsDiffer(pass.Feature(), ids);
        if (parentsChanged) CleanOldOccurrenceNames(pattern, base);  // stale names cost no geometry
        inPlace = !parentsChanged &&
                  (!first || OccurrenceCopyCount(const_cast<IUnknown*>(first)) == static_cast<int>(n));
    }
    const int record[5] = {kSmartRecordKind, counts[0], counts[1], 0, 0};
    const ParentIdRecord parentIds{0, static_cast<int>(ids.size()), ids.data()};
    if (FAILED(pass.Feature()->SetPatternRecord(record)) || FAILED(pass.Feature()->SetParentIds(&parentIds)))
        return E_FAIL;
    for (const PlacedOccurrence& p : placed) {
        ComPtr<IUnknown> reused = inPlace ? existing.Take(p.row, p.column) : ComPtr<IUnknown>();
        hr = pass.Add(flags, n, parts, ids, p.row, p.column, reused.Get(), p.index, &p.transform,
                      [&](IUnknown* occurrence) {
            return TranslateOccurrence(pattern, &p.transform, occurrence, collector);
        });
        if (FAILED(hr)) {
            pass.Undo(failedRecord, before, kSmartRecordKind);
            return E_FAIL;
        }
    }
    hr = pass.Commit();
    if (FAILED(hr)) pass.Undo(failedRecord, before, kSmartRecordKind);
    return hr;
}

HRESULT JMRegenerateMirrorOccurances(IUnknown* pattern, IUnknown* base, IUnknown* plane, unsigned n,
                                     IUnknown** parts, int version, IUnknown* collector) {
    if (!pattern || !base || !plane || n == 0 || !parts) return E_INVALIDARG;
    if (!ComQuery<IJPlane>(plane)) return E_FAIL;
    OccurrencePass pass(pattern, base, collector);
    if (FAILED(pass.Open()) || FAILED(pass.ReadFirstOwned())) return E_FAIL;
    unsigned flags = version >= kMirrorCurrentVersion ? kCurrentDriverFlags : 0u;
    if (version >= kMirrorFixupVersion) flags |= kOccurrenceMirrorFixup;
    std::vector<int> ids;
    ExistingCells existing;
    if (FAILED(PartNamingIds(n, parts, ids)) || FAILED(ReadExistingCells(pass.Feature(), pattern, existing))) return E_FAIL;
    const ExistingCells before{existing.rows, existing.columns, {}};
    bool inPlace = version >= kMirrorCurrentVersion;
    if (!inPlace) {
        const IUnknown* first = existing.First();
        const bool parentsChanged = version >= kMirrorParentIdVersion && StoredParentsDiffer(pass.Feature(), ids);
        if (parentsChanged) CleanOldOccurrenceNames(pattern, base);  // stale names cost no geometry
        inPlace = !parentsChanged &&
                  (!first || OccurrenceCopyCount(const_cast<IUnknown*>(first)) == static_cast<int>(n));
    }
    const int record[5] = {kMirrorRecordKind, kMirrorRecordCount, kMirrorRecordFlag, 0, 0};
    const int failedRecord[5] = {0, 0, 0, 0, 0};
    const ParentIdRecord parentIds{0, static_cast<int>(ids.size()), ids.data()};
    if (FAILED(pass.Feature()->SetPatternRecord(record)) || FAILED(pass.Feature()->SetParentIds(&parentIds)))
        return E_FAIL;
    GTransform reflection{};
    if ((flags & kOccurrenceFixupTransform) != 0) {
        ComPtr<IJPlane> mirrorPlane = ComQuery<IJPlane>(plane);
        const HRESULT made = JMCreateMirrorOccuranceTransform(mirrorPlane.Get(), &reflection);
        if (FAILED(made)) {
            pass.Undo(failedRecord, before, kMirrorRecordKind);
            return made;
        }
    }
    ComPtr<IUnknown> reused = inPlace ? existing.TakeFirst() : ComPtr<IUnknown>();
    HRESULT hr = pass.Add(flags, n, parts, ids, kMirrorRow, kMirrorColumn, reused.Get(), kMirrorCopyNameIndex,
                          &reflection, [&](IUnknown* occurrence) {
        return MirrorOccurrence(pattern, plane, occurrence, collector);
    });
    if (FAILED(hr)) {
        pass.Undo(failedRecord, before, kMirrorRecordKind);
        return E_FAIL;
    }
    hr = pass.Commit();
    if (FAILED(hr)) pass.Undo(failedRecord, before, kMirrorRecordKind);
    return hr;
}

namespace {

// The member parts of the parents in order with their naming ids; E_FAIL
// when a parent gives none (E_INVALIDARG for a missing parent).
HRESULT GatherParentParts(unsigned n, IUnknown** parents, std::vector<ComPtr<IUnknown>>& parts, std::vector<int>& ids,
                          bool* noneOn) {
    for (unsigned i = 0; i < n; ++i) {
        if (!parents[i]) return E_INVALIDARG;
        if (FAILED(pf::AppendMemberParts(parents[i], parts))) return E_FAIL;
    }
    if (parts.empty()) return E_FAIL;
    std::vector<IUnknown*> raw;
    for (const auto& p : parts) raw.push_back(p.Get());
    if (pf::PrepareObjectArray(raw) < 0) return E_FAIL;
    *noneOn = true;
    for (const auto& p : parts) {
        ComPtr<IJPatternOccurrence> occurrence = ComQuery<IJPatternOccurrence>(p.Get());
        int on = 0;
        if (occurrence && SUCCEEDED(occurrence->IsOn(&on)) && on) *noneOn = false;
    }
    return PartNamingIds(static_cast<unsigned>(raw.size()), raw.data(), ids);
}

// The opening steps both creation drivers share: the pattern joins the
// part holding its base (*joined: the part's context when the pattern was
// not held there before), its update opens, its record and parent ids are set.
HRESULT OpenNewPattern(IUnknown* pattern, IUnknown* base, const int* record, const std::vector<int>& ids,
                       ComPtr<IJFeatureContext>* joined) {
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(pattern);
    if (!feature || !ComQuery<IJBodyOwner>(base)) return E_FAIL;
    IUnknown* found = nullptr;
    if (FAILED(FindBodyOwnerContainer(base, &found)) || !found) return E_FAIL;
    ComPtr<IUnknown> part;
    part.Attach(found);
    ComPtr<IJFeatureContext> partContext = ComQuery<IJFeatureContext>(part.Get());
    if (!partContext) return E_FAIL;
    const ParentIdRecord parentIds{0, static_cast<int>(ids.size()), const_cast<int*>(ids.data())};
    if (FAILED(feature->PrepareUpdate(1))) return E_FAIL;
    if (partContext->Contains(pattern) != S_OK) {
        if (FAILED(partContext->AddObject(pattern, 0))) return E_FAIL;
        *joined = partContext;
    }
    if (FAILED(feature->SetPatternRecord(record)) || FAILED(feature->SetParentIds(&parentIds))) return E_FAIL;
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMCreateTranslateAndConnectSmartOccurances(IUnknown* pattern, IUnknown* base,
                                                               IUnknown* definition, unsigned n, IUnknown** parents) {
    if (!pattern || !base || !definition || n == 0 || !parents) return E_INVALIDARG;
    int version = 0;
    if (FAILED(pf::GetFeatureVersion(pattern, &version))) return E_FAIL;
    const unsigned flags = version >= kSmartCurrentVersion ? kCurrentDriverFlags : 0u;
    std::vector<PlacedOccurrence> placed;
    int counts[2] = {0, 0};
    HRESULT hr = ReadDefinition(definition, placed, counts);
    if (FAILED(hr)) return hr;
    std::vector<ComPtr<IUnknown>> held;
    std::vector<int> ids;
    bool noneOn = true;
    hr = GatherParentParts(n, parents, held, ids, &noneOn);
    if (FAILED(hr)) return hr;
    std::vector<IUnknown*> parts;
    for (const auto& p : held) parts.push_back(p.Get());

    OccurrencePass pass(pattern, base, nullptr);
    if (FAILED(pass.Open())) return E_FAIL;
    const int record[5] = {kSmartRecordKind, counts[0], counts[1], 0, 0};
    const int failedRecord[5] = {kSmartRecordKind, 0, 0, 0, 0};
    const ExistingCells none;
    ComPtr<IJFeatureContext> joined;
    const auto undo = [&] {
        pass.Undo(failedRecord, none, kSmartRecordKind);
        if (joined) joined->RemoveObject(pattern);
        return E_FAIL;
    };
    if (FAILED(OpenNewPattern(pattern, base, record, ids, std::addressof(joined)))) return undo();
    for (const PlacedOccurrence& p : placed) {
        hr = pass.Add(flags, static_cast<unsigned>(parts.size()), parts.data(), ids, p.row, p.column, nullptr,
                      p.index, &p.transform,
                      [&](IUnknown* occurrence) {
                          return TranslateOccurrence(pattern, &p.transform, occurrence, nullptr);
                      });
        if (FAILED(hr)) return undo();
    }
    pass.Keep();
    if (noneOn) JMSetPatternErrorStatus(pattern, kCreatedNoParentOnError);
    return S_OK;
}

extern "C" HRESULT JMCreateTranslateAndConnectOccurancesForMirrorCopy(IUnknown* pattern, IUnknown* base,
                                                                       IUnknown* plane, unsigned n,
                                                                       IUnknown** parents) {
    if (!pattern || !base || !plane || n == 0 || !parents) return E_INVALIDARG;
    if (!ComQuery<IJPlane>(plane)) return E_FAIL;
    int version = 0;
    if (FAILED(pf::GetFeatureVersion(pattern, &version))) return E_FAIL;
    unsigned flags = version >= kMirrorCurrentVersion ? kCurrentDriverFlags : 0u;
    if (version >= kMirrorFixupVersion) flags |= kOccurrenceMirrorFixup;
    std::vector<ComPtr<IUnknown>> held;
    std::vector<int> ids;
    bool noneOn = true;
    HRESULT hr = GatherParentParts(n, parents, held, ids, &noneOn);
    if (FAILED(hr)) return hr;
    std::vector<IUnknown*> parts;
    for (const auto& p : held) parts.push_back(p.Get());

    OccurrencePass pass(pattern, base, nullptr);
    if (FAILED(pass.Open())) return E_FAIL;
    const int record[5] = {kMirrorRecordKind, kMirrorRecordCount, kMirrorRecordFlag, 0, 0};
    const int failedRecord[5] = {0, 0, 0, 0, 0};
    const ExistingCells none;
    ComPtr<IJFeatureContext> joined;
    const auto undo = [&] {
        pass.Undo(failedRecord, none, kMirrorRecordKind);
        if (joined) joined->RemoveObject(pattern);
        return E_FAIL;
    };
    if (FAILED(OpenNewPattern(pattern, base, record, ids, std::addressof(joined)))) return undo();
    GTransform reflection{};
    if ((flags & kOccurrenceFixupTransform) != 0) {
        ComPtr<IJPlane> mirrorPlane = ComQuery<IJPlane>(plane);
        hr = JMCreateMirrorOccuranceTransform(mirrorPlane.Get(), &reflection);
        if (FAILED(hr)) {
            undo();
            return hr;
        }
    }
    hr = pass.Add(flags, static_cast<unsigned>(parts.size()), parts.data(), ids, kMirrorRow, kMirrorColumn, nullptr,
                  kMirrorCopyNameIndex, &reflection,
                  [&](IUnknown* occurrence) { return MirrorOccurrence(pattern, plane, occurrence, nullptr); });
    if (FAILED(hr)) return undo();
    pass.Keep();
    if (noneOn) JMSetPatternErrorStatus(pattern, kCreatedNoParentOnError);
    return S_OK;
}
