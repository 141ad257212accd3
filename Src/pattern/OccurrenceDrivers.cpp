#include "pattern/OccurrenceDrivers.h"

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_records.h>

#include <vector>

#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformCopyPattern.h"
#include "pattern/OccurrenceChain.h"
#include "pattern/OccurrenceCreation.h"
#include "pattern/OccurrenceMoves.h"
#include "pattern/OccurrenceTransforms.h"

namespace {

// Driver flags: patterns of the current versions copy into groups that keep
// their originals and re-use copies by name.
constexpr unsigned kCurrentDriverFlags = 0xF;
constexpr int kSmartCurrentVersion = 5;
constexpr int kMirrorCurrentVersion = 6;
constexpr int kMirrorFixupVersion = 8;
// Pattern records: a smart pattern {4, count 1, count 2, 0, 0}; a mirror
// copy {0, 2, 1, 0, 0}; each all but the kind zero after a failure.
constexpr int kSmartRecordKind = 4;
constexpr int kMirrorRecordKind = 0;
constexpr int kMirrorRecordCount = 2;
constexpr int kMirrorRecordFlag = 1;
// The mirror copy's occurrence cell.
constexpr unsigned short kMirrorRow = 1;
constexpr unsigned short kMirrorColumn = 0;
// The cell in an occurrence record's index word.
constexpr std::uint32_t kCellWordMask = 0xFFFFu;
constexpr int kCellWordShift = 16;

struct PlacedOccurrence {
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

// The pattern's occurrences as they are before the pass (references held).
HRESULT CurrentOccurrences(IUnknown* pattern, std::vector<ComPtr<IUnknown>>& old) {
    return OccurrenceMembers(pattern, old);
}

// One pass: make, place and chain each occurrence; on failure the new ones
// go and the old ones stay; on success the old ones go.
class OccurrencePass {
public:
    OccurrencePass(IUnknown* pattern, IUnknown* base, IUnknown* collector)
        : pattern_(pattern), base_(base), collector_(collector) {}
    ~OccurrencePass() {
        if (batch_) pf::EndOccurrenceBatch(batch_);
    }
    OccurrencePass(const OccurrencePass&) = delete;
    OccurrencePass& operator=(const OccurrencePass&) = delete;

    HRESULT Open() {
        feature_ = ComQuery<IJFeature>(pattern_);
        if (!feature_ || !ComQuery<IJFeatureContext>(pattern_) || !ComQuery<IJBodyOwner>(base_)) return E_FAIL;
        return CurrentOccurrences(pattern_, old_);
    }
    IJFeature* Feature() const { return feature_.Get(); }

    // Makes one occurrence and places it with the mover.
    template <class Place>
    HRESULT Add(unsigned flags, unsigned n, IUnknown** parts, unsigned short row, unsigned short column,
                Place place) {
        IUnknown* made = nullptr;
        const HRESULT created =
            JMCreateOccurance(flags, n, parts, pattern_, row, column, &batch_, collector_, &made, nullptr, nullptr);
        if (FAILED(created) || !made) return FAILED(created) ? created : E_FAIL;
        made_.emplace_back();
        made_.back().Attach(made);
        if (FAILED(place(made))) return E_FAIL;
        IUnknown* previous = made_.size() > 1 ? made_[made_.size() - 2].Get() : nullptr;
        if (FAILED(ReconnectOccurrenceChain(previous ? base_ : nullptr, previous, made, feature_.Get())))
            return E_FAIL;
        return S_OK;
    }

    // The pass failed: what it made goes, the old occurrences stay.
    void Undo(const int* resetRecord) {
        for (const auto& occurrence : made_) {
            feature_->RemoveOccurrence(occurrence.Get(), 0);
            DisposeOldOccurrence(occurrence.Get(), collector_);
        }
        made_.clear();
        feature_->SetPatternRecord(resetRecord);
    }

    // The pass succeeded: the old occurrences go, the pattern follows its base.
    HRESULT Commit() {
        for (const auto& occurrence : old_) {
            if (FAILED(feature_->RemoveOccurrence(occurrence.Get(), 0))) return E_FAIL;
            if (FAILED(DisposeOldOccurrence(occurrence.Get(), collector_))) return E_FAIL;
        }
        old_.clear();
        ComPtr<IJPatternOccurrence> chained = ComQuery<IJPatternOccurrence>(pattern_);
        if (!chained || FAILED(chained->ConnectAfter(base_, 0, 0))) return E_FAIL;
        return JM_S_OCCURRENCES_CHANGED;
    }

private:
    IUnknown* pattern_;
    IUnknown* base_;
    IUnknown* collector_;
    ComPtr<IJFeature> feature_;
    std::vector<ComPtr<IUnknown>> old_;
    std::vector<ComPtr<IUnknown>> made_;
    int batch_ = 0;
};

}  // namespace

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
    if (parts.size() >= 2 || IsOccurrenceHolder(old)) {
        last = DisposeObject(old, collector);
        if (FAILED(last)) return E_FAIL;
    }
    return last;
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
    HRESULT hr = ReadDefinition(definition, placed, counts);
    if (FAILED(hr)) return hr;
    const int record[5] = {kSmartRecordKind, counts[0], counts[1], 0, 0};
    if (FAILED(pass.Feature()->SetPatternRecord(record))) return E_FAIL;
    for (const PlacedOccurrence& p : placed) {
        hr = pass.Add(flags, n, parts, p.row, p.column, [&](IUnknown* occurrence) {
            return TranslateOccurrence(pattern, &p.transform, occurrence, collector);
        });
        if (FAILED(hr)) {
            pass.Undo(failedRecord);
            return E_FAIL;
        }
    }
    hr = pass.Commit();
    if (FAILED(hr)) pass.Undo(failedRecord);
    return hr;
}

HRESULT JMRegenerateMirrorOccurances(IUnknown* pattern, IUnknown* base, IUnknown* plane, unsigned n,
                                     IUnknown** parts, int version, IUnknown* collector) {
    if (!pattern || !base || !plane || n == 0 || !parts) return E_INVALIDARG;
    if (!ComQuery<IJPlane>(plane)) return E_FAIL;
    OccurrencePass pass(pattern, base, collector);
    if (FAILED(pass.Open())) return E_FAIL;
    unsigned flags = version >= kMirrorCurrentVersion ? kCurrentDriverFlags : 0u;
    if (version >= kMirrorFixupVersion) flags |= kOccurrenceMirrorFixup;
    const int record[5] = {kMirrorRecordKind, kMirrorRecordCount, kMirrorRecordFlag, 0, 0};
    const int failedRecord[5] = {0, 0, 0, 0, 0};
    if (FAILED(pass.Feature()->SetPatternRecord(record))) return E_FAIL;
    HRESULT hr = pass.Add(flags, n, parts, kMirrorRow, kMirrorColumn, [&](IUnknown* occurrence) {
        return MirrorOccurrence(pattern, plane, occurrence, collector);
    });
    if (FAILED(hr)) {
        pass.Undo(failedRecord);
        return E_FAIL;
    }
    hr = pass.Commit();
    if (FAILED(hr)) pass.Undo(failedRecord);
    return hr;
}
