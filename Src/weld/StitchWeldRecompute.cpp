// The stitch weld feature: an existing continuous bead turned into
// intermittent beads along one or more skip paths.
//
// Inputs: 0 the feature; 1 the weld feature owning the bead body; 2 the skip
// paths (one topology input per path); 3 per path an optional start vertex;
// 4 per path an optional orienting element; 5 per path an optional side
// value; 6 the stitch type; 7 the label format; 8 and 9 the start and end
// offsets; 10 the bead and 11 the gap length; 12 the weld's member object;
// 13 to 16 not read.
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "thin/NormalToFace.h"
#include "weld/SkipPath.h"
#include "weld/SkipPathModel.h"
#include "weld/StitchWeld.h"

namespace weld {

namespace {

constexpr const char* kStitchFunction = "JMSkipWeldMPartFeatureAssocFunction";
constexpr int kStitchInputs = 17;
// Positions in the input array; they must match the order in which the feature's inputs are
// passed.
constexpr int kInPaths = 2, kInStarts = 3, kInOrienting = 4, kInSides = 5, kInType = 6, kInFormat = 7,
              kInStartOffset = 8, kInEndOffset = 9, kInBead = 10, kInGap = 11, kInMember = 12;
constexpr int kBodiesOfWeld = 4;

}  // namespace

// Returns 1 when the path has room for the lengths of its stitch type, else 0 with a code in
// featureError. Room means that more than kSkipTolerance is left over, so an exact fit is refused.
// A type that is not in the switch passes once its values are finite.
int JMValidateSkipPathLengths(int stitchType, const SkipPathRecord& record, double s, double e, double b, double g,
                              int* featureError) {
    const double l = record.remainingLength;
    auto reject = [&](int code) {
        if (code && featureError) *featureError = code;
        return 0;
    };
    // Tested before the switch so that it holds for each type, also for those the default case
    // lets through.
    for (double v : {l, s, e, b, g})
        if (!std::isfinite(v)) return reject(kStitchBeadGapTooLong);
    switch (stitchType) {
        case kStitchGaps:
            // With a length of 100, a bead of 60 and a gap of 50, the rest is -10. The gap alone
            // is shorter than the path, so kStitchGapFits is set. With length 40, bead 30 and gap
            // 50 the gap is too long by itself, and kStitchBeadFits is set.
            if (l - (b + g) > kSkipTolerance) return 1;
            if (g < l) return reject(kStitchGapFits);
            if (b < l) return reject(kStitchBeadFits);
            return reject(kStitchBeadGapTooLong);
        case kStitchOffsets:
            if (l - (s + e) > kSkipTolerance) return 1;
            if (e < l) return reject(kStitchEndFits);
            if (s < l) return reject(kStitchStartFits);
            return reject(kStitchOffsetsTooLong);
        case kStitchOffsetGaps:
            // The offsets and the pitch must fit separately and together. With length 100, offsets
            // of 20 and 20, bead 30 and gap 40, the first two tests leave 60 and 30 but the third
            // leaves -10, so the path is refused with kStitchGapFits.
            if (l - (s + e) > kSkipTolerance && l - (b + g) > kSkipTolerance && l - (b + g) - (s + e) > kSkipTolerance)
                return 1;
            if (g < l) return reject(kStitchGapFits);
            if (b < l) return reject(kStitchBeadFits);
            if (l - (b + g) <= kSkipTolerance) return reject(kStitchBeadGapTooLong);
            if (e < l) return reject(kStitchEndFits);
            if (s < l) return reject(kStitchStartFits);
            if (l - (s + e) <= kSkipTolerance) return reject(kStitchOffsetsTooLong);
            return 0;
        default:
            return 1;
    }
}

// One entity with weld label 1 is enough for 0. An empty list gives 1, which is why
// JMFillSkipPathRecords tests the count as well.
int JMHasNoWeldLabelledEntity(const TAG_LIST& entities) {
    for (int i = 0; i < entities.Count(); ++i)
        if (pf::AskWeldLabel(entities[i]) == 1) return 0;
    return 1;
}

// Builds one record per path in passes over parallel arrays, all of which must hold count entries.
// Entries of starts and orienting may be null. Start vertices go first because the owning feature
// and body they give take precedence; the path pass only fills in what is still unset.
HRESULT JMFillSkipPathRecords(IUnknown* /*weld*/, IUnknown* feature, int count, IUnknown* const* paths,
                              IUnknown* const* starts, IUnknown* const* orienting, const int* sides,
                              int* featureError, std::unique_ptr<SkipPathRecord[]>& records) {
    records.reset(new (std::nothrow) SkipPathRecord[static_cast<std::size_t>(count)]);
    if (!records) return E_OUTOFMEMORY;
    // start vertices
    for (int i = 0; i < count; ++i) {
        if (!starts[i]) continue;
        ComPtr<IUnknown> owner;
        if (FAILED(pf::AskOwningFeature(starts[i], owner.ReleaseAndGetAddressOf())) || !owner) return E_FAIL;
        records[i].SetOwnerFeature(owner.Get());
        std::vector<int> entities;
        // A start input must resolve to exactly one entity: none or two would leave the start of
        // the path undecided.
        if (FAILED(pf::AskSelectionEntities(starts[i], entities)) || entities.size() != 1 || !entities[0]) {
            *featureError = kStitchStartMissing;
            return E_FAIL;
        }
        records[i].startVertex = entities[0];
        records[i].beadBody = pf::GetOwningBody(entities[0]);
    }
    // paths
    bool any = false;
    for (int i = 0; i < count; ++i) {
        SkipPathRecord& r = records[i];
        if (!r.ownerFeature) {
            ComPtr<IUnknown> owner;
            if (FAILED(pf::AskOwningFeature(paths[i], owner.ReleaseAndGetAddressOf())) || !owner) return E_FAIL;
            r.SetOwnerFeature(owner.Get());
        }
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(paths[i], entities))) {
            *featureError = kStitchPathMissing;
            return E_FAIL;
        }
        TAG_LIST list;
        for (int e : entities)
            if (e) list.Add(e);
        // A path with a weld-labelled entity keeps an empty edge list and is no error by itself.
        // The call fails only if no path has usable edges; otherwise JMProcessSkipPaths counts the
        // empty one as failed.
        if (list.Count() > 0 && JMHasNoWeldLabelledEntity(list)) {
            r.pathEdges = list;
            any = true;
        }
        if (!r.beadBody && list.Count() > 0) r.beadBody = pf::GetOwningBody(list[0]);
        r.closed = JMIsSkipPathClosed(paths[i], feature);
    }
    if (!any) {
        *featureError = kStitchPathMissing;
        return E_FAIL;
    }
    for (int i = 0; i < count; ++i) {
        SkipPathRecord& r = records[i];
        if (r.pathEdges.Count() == 0) continue;
        std::vector<int> faces;
        // The first face on the path's first edge is the seed from which the connected region is
        // gathered. JMProcessSkipPaths repeats this per path, because cutting changes the faces.
        if (pf::AskTopolOfClass(r.pathEdges[0], GM_CLASS_face, faces) != 0 || faces.empty()) return E_FAIL;
        if (FAILED(JMGetAllConnectedRegionFaces(faces[0], &r.regionFaces))) return E_FAIL;
    }
    for (int i = 0; i < count; ++i) {
        if (!orienting[i]) continue;
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(orienting[i], entities)) || entities.size() != 1) {
            *featureError = kStitchPathMissing;
            return E_FAIL;
        }
        records[i].orientingEdge = entities[0];
    }
    for (int i = 0; i < count; ++i) records[i].side = sides[i];
    return S_OK;
}

// Works path by path on the shared body, with a partition mark as the point to return to. A path
// that fails in cutting, layout or face labelling is rolled back alone, while errors in the steps
// before that end the call. The result is a success only if remaining still equals count at the
// end.
HRESULT JMProcessSkipPaths(IUnknown* weld, IUnknown* feature, int count, IUnknown* const* orienting,
                           const StitchSettings& settings, IUnknown* member, SkipPathRecord* records, int version,
                           int* featureError, int beadBody) {
    if (count <= 0 || !records) return E_FAIL;
    int partition = 0, mark = 0;
    // A single partition and mark serve all paths, so the records must lie in the partition of the
    // first one's body. StitchWeldFeature::PrepareWork has already refused paths of another body.
    if (pf::AskPartition(records[0].beadBody ? records[0].beadBody : beadBody, &partition) != 0 ||
        pf::MakePmark(partition, &mark) != 0)
        return E_FAIL;
    // The marks keep snapshots: none outlives the driver.
    struct MarkGuard {
        int* mark;
        ~MarkGuard() {
            if (*mark) pf::PmarkDelete(*mark);
        }
    } guard{&mark};
    auto rollBack = [&]() { return pf::GotoPmark(mark) == 0; };

    ComPtr<IUnknown> domain, table;
    // Counts down for each path that is empty or rolled back. With three paths of which the second
    // is rolled back it ends at 2, which gives kStitchSomeFailed even though the other two were
    // cut.
    int remaining = count;
    bool anyValid = false;
    for (int i = 0; i < count; ++i) {
        SkipPathRecord& r = records[i];
        if (r.pathEdges.Count() == 0) {
            --remaining;
            continue;
        }
        // earlier paths may have cut this bead: its faces again
        std::vector<int> faces;
        // If the query fails or finds no face, the faces gathered by JMFillSkipPathRecords stay in
        // use.
        if (pf::AskTopolOfClass(r.pathEdges[0], GM_CLASS_face, faces) == 0 && !faces.empty()) {
            r.regionFaces.Destroy();
            if (FAILED(JMGetAllConnectedRegionFaces(faces[0], &r.regionFaces))) return E_FAIL;
        }
        HRESULT hr = JMPrepareSkipPathWire(orienting ? orienting[i] : nullptr, &r);
        if (FAILED(hr)) return hr;
        double length = 0.0;
        if (JMComputeContiguousEdgesLength(&r.pathEdges, &length) != 0) return E_FAIL;
        // JMValidateSkipPathLengths reads this field, so it must be set before that call.
        r.remainingLength = length;
        if (!JMValidateSkipPathLengths(settings.type, r, settings.startOffset, settings.endOffset, settings.bead,
                                       settings.gap, featureError))
            continue;
        anyValid = true;
        // JMCreateStitchWeldLabelAttribute later gathers the edges by this label.
        for (int k = 0; k < r.pathEdges.Count(); ++k)
            if (pf::SetLabel(r.pathEdges[k], kStitchedEdgeLabel) != 0) return E_FAIL;
        if (feature) {
            // The domain and the moniker table are fetched for the first path that gets here and
            // reused for the later ones.
            if (!domain && (FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) || !domain))
                return E_FAIL;
            if (!table) {
                hr = QX_GetMonikerTableForTheGivenFeature(domain.Get(), feature, table.ReleaseAndGetAddressOf());
                if (FAILED(hr)) return hr;
            }
            TAG_LIST start;
            // The token comes from the start vertex, or from the first edge when the path has
            // none. The table update runs first, and the token is then read from the same list
            // entry.
            start.Add(r.startVertex ? r.startVertex : r.pathEdges[0]);
            hr = JMMonikerTableUpdateAndAttributeEntities(table.Get(), r.ownerFeature, domain.Get(), &start);
            if (FAILED(hr)) return hr;
            int token = -1, tagged = 0;
            if (JMAttributeHasTokenAttribute(start[0], &token, &tagged) != 0) return E_FAIL;
            r.token = token;
        }
        // JMCutSkipPathOffsets fills the two positions and the two entity tags, and the layout and
        // end face steps take them over. This fixes the order of the three calls, and the first
        // failure skips the rest.
        tagGPosition s{}, e{};
        int se = 0, ee = 0;
        hr = JMCutSkipPathOffsets(settings.type, settings.startOffset, settings.endOffset, &r, &s, &se, &e, &ee);
        if (SUCCEEDED(hr))
            hr = JMLayOutSkipSegments(settings.type, settings.bead, settings.gap, settings.startOffset,
                                      settings.endOffset, &r, s, se, e, ee, version);
        if (SUCCEEDED(hr)) hr = JMLabelSkipWeldEndFaces(settings.type, weld, feature, s, se, e, ee, &r, r.beadBody);
        if (FAILED(hr)) {
            if (!rollBack()) return E_FAIL;
            --remaining;
            continue;
        }
        // The state after a stitched path becomes the new point of return. Without this, a failure
        // in a later path would also undo the paths already stitched.
        if (pf::MakePmark(partition, &mark) != 0) {
            *featureError = kFeatureErrorNamedFacesNotFound;
            return E_FAIL;
        }
    }
    // No path got past the length check, so the code set by JMValidateSkipPathLengths is left as
    // it is instead of being replaced by a general one.
    if (!anyValid) return E_FAIL;
    if (remaining == 0) {
        *featureError = kStitchNothingStitched;
        return E_FAIL;
    }
    if (remaining != count) {
        *featureError = kStitchSomeFailed;
        return E_FAIL;
    }
    // The same choice of body as for the partition above: the first record's, else the one passed
    // in.
    const int body = records[0].beadBody ? records[0].beadBody : beadBody;
    HRESULT hr = JMCreateStitchWeldLabelAttribute(body, settings, member);
    if (FAILED(hr)) return hr;
    if (pf::AskLabelledEntity(body, kStitchedEdgeLabel) != 0) return E_FAIL;
    return hr;
}

namespace {

// Keeps what one recompute gathers between its steps. CheckInputs proves the inputs present and
// the lists equally long, PrepareWork relies on that to read values and fill the records, Work
// cuts the bead, and NameResult names the body. The paths, starts, orienting elements, sides and
// records share one index.
class StitchWeldFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built once, on the first call. The function is static because the constructor hands the
        // options to the base class before any member of this class exists.
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kStitchFunction;
            o.inputCount = kStitchInputs;
            o.countMismatchError = kStitchStartingError;
            o.countMessageNameOnly = true;
            o.requireInput1 = true;
            o.resultKind = kResultKindUnset;
            o.recordNamingId = false;
            o.postFlags = 0;
            o.invalidInputError = kStitchStartingError;
            return o;
        }();
        return options;
    }
    StitchWeldFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                      void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    HRESULT PrepareWork() override;
    // Zero until PrepareWork has found the bead body.
    int PartitionEntity() const override { return bead_; }
    HRESULT Work() override;
    HRESULT NameResult() override;

private:
    HRESULT ReadValue(int index, int missing, double* value);

    // These hold the references; PrepareWork and Work pass on raw pointers taken from them, which
    // stay valid as long as the vectors are unchanged. An absent start or orienting element is
    // kept as a null entry so that the indices agree.
    std::vector<ComPtr<IUnknown>> paths_, starts_, orienting_;
    std::vector<int> sides_;
    StitchSettings settings_;
    ComPtr<IUnknown> member_;
    std::unique_ptr<SkipPathRecord[]> records_;
    int bead_ = 0;
};

// The code in missing is used only when the input itself is absent. An object that is no IJValue
// gives a plain E_FAIL, and an error of GetValue is passed on as it is.
HRESULT StitchWeldFeature::ReadValue(int index, int missing, double* value) {
    JIDREF* ref = Input(index);
    if (!ref) return Fail(missing);
    ComPtr<IJValue> v;
    if (FAILED(pf::QueryAs(ref->object, &v)) || !v) return E_FAIL;
    return v->GetValue(value);
}

HRESULT StitchWeldFeature::CheckInputs() {
    // Set first, so that a later failure without a code of its own still has one to post.
    featureError_ = kStitchStartingError;
    int nPaths = 0, nStarts = 0, nOrienting = 0, nSides = 0;
    List(kInPaths, &nPaths);
    List(kInStarts, &nStarts);
    List(kInOrienting, &nOrienting);
    List(kInSides, &nSides);
    if (nPaths <= 0) return Fail(kStitchPathMissing);
    if (nStarts <= 0) return Fail(kStitchStartMissing);
    if (nSides <= 0) return Fail(kStitchListsDiffer);
    if (!Input(kInType) || !Input(kInFormat)) return Fail(kFeatureErrorNamedFacesNotFound);
    if (!Input(kInStartOffset)) return Fail(kStitchStartOffsetMissing);
    if (!Input(kInEndOffset)) return Fail(kStitchEndOffsetMissing);
    if (!Input(kInBead)) return Fail(kStitchBeadMissing);
    if (!Input(kInGap)) return Fail(kStitchGapMissing);
    if (!Input(kInMember)) return Fail(kFeatureErrorNamedFacesNotFound);
    // PrepareWork indexes all four lists with one counter and depends on this test. An empty
    // orienting list is caught here too: the list needs an entry per path, even though the object
    // in it may be null.
    if (nStarts != nPaths || nOrienting != nPaths || nSides != nPaths) return Fail(kStitchListsDiffer);
    return S_OK;
}

HRESULT StitchWeldFeature::PrepareWork() {
    // The paths that take part in the weld's domain, with their start
    // vertices, orienting elements and sides at the same indices.
    int n = 0;
    // Each call overwrites n, which is harmless because CheckInputs has proved the four counts
    // equal.
    JIDREF* paths = List(kInPaths, &n);
    JIDREF* starts = List(kInStarts, &n);
    JIDREF* orienting = List(kInOrienting, &n);
    JIDREF* sides = List(kInSides, &n);
    for (int i = 0; i < n; ++i) {
        // Leaving out a path leaves out its whole row. If the second of five paths is outside the
        // domain, the vectors hold four entries and input 2 moves to index 1, so indices from here
        // on are not input positions.
        if (!paths[i].object || !pf::TestProxyForFeature(domain_.Get(), paths[i].object)) continue;
        ComPtr<IUnknown> p, s, o;
        if (FAILED(paths[i].object->QueryInterface(IID_IUnknown, p.AsOut())) || !p) return E_FAIL;
        if (starts[i].object &&
            (FAILED(starts[i].object->QueryInterface(IID_IUnknown, s.AsOut())) || !s))
            return E_FAIL;
        if (orienting[i].object &&
            (FAILED(orienting[i].object->QueryInterface(IID_IUnknown, o.AsOut())) || !o))
            return E_FAIL;
        int side = kSkipSideUnset;
        if (sides[i].object) {
            double v = 0.0;
            ComPtr<IJValue> value;
            if (FAILED(pf::QueryAs(sides[i].object, &value)) || !value) return E_FAIL;
            HRESULT hr = value->GetValue(&v);
            if (FAILED(hr)) return hr;
            // The bound of 1e9 lies within the range of a 32-bit int, so the conversion below is
            // defined. It cuts towards zero: 2.9 becomes 2.
            if (!std::isfinite(v) || std::fabs(v) > 1e9) return Fail(kStitchListsDiffer);
            side = static_cast<int>(v);
        }
        paths_.push_back(p);
        starts_.push_back(s);
        orienting_.push_back(o);
        sides_.push_back(side);
    }
    double type = 0, format = 0;
    HRESULT hr = ReadValue(kInType, kFeatureErrorNamedFacesNotFound, &type);
    if (SUCCEEDED(hr)) hr = ReadValue(kInFormat, kFeatureErrorNamedFacesNotFound, &format);
    if (SUCCEEDED(hr)) hr = ReadValue(kInStartOffset, kStitchStartOffsetMissing, &settings_.startOffset);
    if (SUCCEEDED(hr)) hr = ReadValue(kInEndOffset, kStitchEndOffsetMissing, &settings_.endOffset);
    if (SUCCEEDED(hr)) hr = ReadValue(kInBead, kStitchBeadMissing, &settings_.bead);
    if (SUCCEEDED(hr)) hr = ReadValue(kInGap, kStitchGapMissing, &settings_.gap);
    if (FAILED(hr)) return hr;
    // Codes out of any range and lengths that are not lengths are refused
    // before any geometry sees them.
    if (!std::isfinite(type) || !std::isfinite(format) || std::fabs(type) > 1e9 || std::fabs(format) > 1e9)
        return Fail(kFeatureErrorNamedFacesNotFound);
    settings_.type = static_cast<int>(type);
    settings_.format = static_cast<int>(format);
    const double lengths[] = {settings_.startOffset, settings_.endOffset, settings_.bead, settings_.gap};
    // A length that is no length is refused as its input would be when absent.
    const int codes[] = {kStitchStartOffsetMissing, kStitchEndOffsetMissing, kStitchBeadMissing, kStitchGapMissing};
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(lengths[k]) || lengths[k] < 0.0) return Fail(codes[k]);
    // With offsets only, bead and gap may be zero, as JMValidateSkipPathLengths does not use them
    // for that type. The other types need both above the tolerance; if both are too small, the
    // bead's code is posted.
    if (settings_.type != kStitchOffsets && (settings_.bead <= kSkipTolerance || settings_.gap <= kSkipTolerance))
        return Fail(settings_.bead <= kSkipTolerance ? kStitchBeadMissing : kStitchGapMissing);
    if (FAILED(Input(kInMember)->object->QueryInterface(IID_IUnknown, member_.AsOut())) || !member_)
        return Fail(kFeatureErrorNamedFacesNotFound);

    std::vector<int> bodies;
    hr = pf::AskOwnerBodies(input1Typed_.Get(), kBodiesOfWeld, bodies);
    if (FAILED(hr)) {
        featureError_ = kStitchPathMissing;
        return hr;
    }
    // The weld feature must own exactly one body; with none or several it would be open which bead
    // to cut.
    if (bodies.size() != 1) return Fail(kStitchPathMissing);
    bead_ = bodies[0];
    resultBody_ = bead_;
    if (paths_.empty()) return Fail(kStitchPathMissing);

    std::vector<IUnknown*> p, s, o;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        p.push_back(paths_[i].Get());
        s.push_back(starts_[i].Get());
        o.push_back(orienting_[i].Get());
    }
    hr = JMFillSkipPathRecords(input1Typed_.Get(), feature_.Get(), static_cast<int>(p.size()), p.data(), s.data(),
                               o.data(), sides_.data(), &featureError_, records_);
    if (FAILED(hr)) return hr;
    // One partition and one label attribute serve the whole feature, so a path with edges on
    // another body cannot be part of it.
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (records_[i].beadBody && records_[i].beadBody != bead_ && records_[i].pathEdges.Count() > 0)
            return Fail(kStitchPathMissing);  // a path of another body
    // Written before Work cuts anything, so the test case describes the bead as it was on input.
    JMStitchWeldGenerateATPInputs(static_cast<int>(paths_.size()), records_.get(), settings_);
    return S_OK;
}

HRESULT StitchWeldFeature::Work() {
    std::vector<IUnknown*> o;
    for (const auto& x : orienting_) o.push_back(x.Get());
    HRESULT hr = JMProcessSkipPaths(input1Typed_.Get(), feature_.Get(), static_cast<int>(paths_.size()), o.data(),
                                    settings_, member_.Get(), records_.get(), version_, &featureError_, bead_);
    // The caller sees a plain E_FAIL whatever the driver returned; the reason travels in
    // featureError_, which the driver sets through the pointer.
    if (FAILED(hr)) return E_FAIL;
    resultBody_ = bead_;
    return S_OK;
}

HRESULT StitchWeldFeature::NameResult() {
    int id = 0;
    if (FAILED(pf::GetFeatureId(feature_.Get(), &id))) return Fail(kFeatureErrorNamedFacesNotFound);
    if (FAILED(pf::NameResultBody(domain_.Get(), bead_, id))) return Fail(kStitchNothingStitched);
    return S_OK;
}

}  // namespace

}  // namespace weld

// The exported entry, with the name that kStitchFunction gives to the frame. The feature object
// lives on the stack for one call, so nothing is carried over to the next recompute.
extern "C" HRESULT JMSkipWeldMPartFeatureAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                       IJAssocOutput* output, IUnknown** copy, void* pass) {
    weld::StitchWeldFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
