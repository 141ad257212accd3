// The fast pattern and fast mirror recompute functions and the naming of
// the faces they copy.
#include "pattern/FastPattern.h"

#include <coreutil/errors.h>
#include <entlist/taglist.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_records.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "frame/Platform.h"
#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformPattern.h"
#include "frame/RecomputeFrame.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/GroupMemberships.h"
#include "hole/HoleAttribute.h"
#include "pattern/PatternHoleAttributes.h"
#include "pattern/PatternNamingBracket.h"
#include "pattern/SheetMetalRelink.h"

namespace {

// Recomputes a fast pattern or fast mirror: the faces that parent features made on one body are
// copied by the kernel, once per transform, and each copied face gets a name built from its seed
// and occurrence. FastPattern plugs into RecomputeFrame through CheckInputs, PrepareWork and Work.
// PrepareWork leaves the occurrences or mirror transform, the parents' naming ids and the target
// body in members, and Work relies on all of them. Within Work the order of the seed faces is
// shared state: the seed names, the copies of each entry and the group labels are matched to it by
// position.
const char* const kFastSource = "Jmgeomfn";
constexpr int kFastInputCount = 7;
constexpr int kFastPatternParentsInput = 4;
constexpr int kFastMirrorParentsInput = 3;
// One marker byte and two 32-bit numbers make 9, and each pair adds two more 32-bit numbers: a key
// with 2 pairs has 9 + 2 x 8 = 25 bytes.
constexpr int kFastKeyHead = 9;      // byte 1, occurrence index, n
constexpr int kFastKeyPairBytes = 8;
constexpr std::uint8_t kFastKeyMarker = 1;
// The version from which the cap route is tried first, and from which E
// takes its second value.
constexpr int kFastCapFirstVersion = 3;
constexpr int kFastTokenEVersion = 6;
// Below this version the seeds are only faces no other feature named.
constexpr int kFastOwnFacesOnlyVersion = 5;

// Feature errors of the fast pattern.
enum : int {
    kFastErrorNoPattern = 825,
    // Stands for several cases: parents that made no faces, a run in which no entry was made, and
    // an overall status that has no code of its own.
    kFastErrorNoneCopied = 826,
    kFastErrorNullParent = 803,
    kFastErrorEntryFailed = 840,
};

// Asked for when the retry too has made nothing; a status not listed here falls back to the
// general code.
int FeatureErrorOfOverall(int overall) {
    switch (overall) {
    case FuPatternBadSeeds: return 827;
    case FuPatternBadTransform: return 828;
    case FuPatternBadOptions: return 829;
    case FuPatternKernelFailure: return 830;
    default: return kFastErrorNoneCopied;
    }
}

// Gives the code for one failed entry. Work goes on after it, so the code of the last failed entry
// can stay set although other entries were made.
int FeatureErrorOfEntry(int status) {
    switch (status) {
    case FuPatternEntryMissed: return 841;
    case FuPatternEntrySplitOrMerged: return 842;
    case FuPatternEntryNoVolume: return 843;
    case FuPatternEntryInvalid: return 844;
    default: return kFastErrorEntryFailed;
    }
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::int32_t v) {
    // Shifting the unsigned value keeps negative numbers well defined: 258 becomes the bytes 02 01
    // 00 00 and -1 becomes FF FF FF FF, whatever the byte order of the machine.
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(u >> shift));
}

// The faces in sets that share edges (each set one closed piece of the
// parents' faces), each set in the faces' order, the sets in the order of
// their first faces.
int ConnectedFaceSets(const std::vector<int>& faces, std::vector<std::vector<int>>* sets) {
    // A flood fill from each face that has no set yet. Only faces of the list are joined, so two
    // seeds that touch the same foreign face but not each other land in different sets. A kernel
    // error is returned at once and leaves the sets unfilled.
    sets->clear();
    std::vector<int> setOf(faces.size(), -1);
    for (size_t i = 0; i < faces.size(); ++i) {
        if (setOf[i] >= 0) continue;
        const int set = int(sets->size());
        sets->emplace_back();
        std::vector<size_t> open{i};
        setOf[i] = set;
        while (!open.empty()) {
            const size_t at = open.back();
            open.pop_back();
            std::vector<int> edges;
            if (int err = pf::FaceAskEdges(faces[at], edges)) return err;
            for (int e : edges) {
                std::vector<int> neighbours;
                if (int err = pf::EdgeAskFaces(e, neighbours)) return err;
                for (int n : neighbours)
                    for (size_t j = 0; j < faces.size(); ++j)
                        if (faces[j] == n && setOf[j] < 0) {
                            // The face is marked when it is put on the stack and not when it is
                            // taken off, so it is put there once however many edges lead to it.
                            setOf[j] = set;
                            open.push_back(j);
                        }
            }
        }
    }
    // The fill reaches faces in the order of their edges, so the sets are filled in a second pass:
    // if 10 and 12 of the faces 10, 11, 12 share an edge, the sets are 10, 12 and 11.
    for (size_t i = 0; i < faces.size(); ++i) (*sets)[size_t(setOf[i])].push_back(faces[i]);
    return 0;
}

// Both functions run with the same options except for their names, so a change here reaches the
// pattern and the mirror alike.
tb::frame::RecomputeOptions FastOptions(const char* function, const char* debugName) {
    tb::frame::RecomputeOptions o;
    o.function = function;
    o.inputCount = kFastInputCount;
    o.postOnCountMismatch = false;
    o.countMismatchStatus = E_INVALIDARG;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = 0;  // the part body, modified
    o.recordNamingId = false;
    o.debugName = debugName;
    return o;
}

// The two functions differ in where the parents and the transforms come
// from, which occurrence indices the copies take and when the first attempt
// stands.
class FastPattern : public tb::frame::RecomputeFrame {
public:
    FastPattern(bool mirror, int count, AssocArg* args, IUnknown* context, IUnknown* output,
                IUnknown** propertyCopy, void* spare)
        : RecomputeFrame(Options(mirror), count, args, context, output, propertyCopy, spare), mirror_(mirror) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT FinalStatus(HRESULT hr) override {
        // Keeps E_INVALIDARG for the wrong interface id whatever the frame would make of the
        // status.
        if (wrongOwnerIid_) return E_INVALIDARG;
        return RecomputeFrame::FinalStatus(hr);
    }

private:
    // Static because it is called to initialise the base class, before mirror_ has its value. The
    // two sets are made once and outlive every feature that refers to them.
    static const tb::frame::RecomputeOptions& Options(bool mirror) {
        static const tb::frame::RecomputeOptions pattern = FastOptions("JMFastPatternFunction", "fastpattern");
        static const tb::frame::RecomputeOptions mirrorOptions = FastOptions("JMFastMirrorFunction", "fastmirror");
        return mirror ? mirrorOptions : pattern;
    }
    const char* Function() const { return mirror_ ? "JMFastMirrorFunction" : "JMFastPatternFunction"; }
    // A refusal reported at the line and posted with its code.
    HRESULT FailWith(int featureError, const char* message, int line) {
        featureError_ = featureError;
        return HRerrEx(E_FAIL, message, kFastSource, line, Function());
    }
    int BuildTransforms(OwnedTransforms& t);
    HRESULT CopySeedSet(const std::vector<int>& set, const std::vector<int>& allSeeds,
                        const std::vector<int>& transforms, const std::string& name, GroupMembershipTracking& groups,
                        bool label, pf::FacePatternResult* result);
    void FirstOptions(int options[FuPatternOptionCount]) const;
    bool FirstAttemptStands(int err, const pf::FacePatternResult& r) const;

    const bool mirror_;
    bool wrongOwnerIid_ = false;
    // Tells which record type occurrences_ holds. BuildTransforms chooses its conversion by it and
    // Work casts the records by it, so it must be set together with the list.
    bool planar_ = false;
    OwnedOccurrences occurrences_;
    GTransform mirrorTransform_{};
    // Positive naming ids, in the order of the parents; a parent listed twice appears twice, which
    // does no harm as Work takes each face once.
    std::vector<int> parentIds_;
    // The body that supplies the seeds, receives the copies and is handed back as the result.
    int target_ = 0;
};

HRESULT FastPattern::CheckInputs() {
    // Tested on the reference's interface id and not by a query, so input 1 must have been
    // referred to as a body owner, not merely be able to act as one.
    if (Input1Ref()->iid != IJBodyOwner::iid) {
        wrongOwnerIid_ = true;
        featureError_ = kFeatureErrorInput1;
        return HRerrEx(E_INVALIDARG, "Input 1 is not referenced as a body owner.", kFastSource, __LINE__,
                       Function());
    }
    JIDREF* pattern = Input(2);
    if (!pattern || !pattern->object) {
        featureError_ = kFastErrorNoPattern;
        return E_FAIL;
    }
    return S_OK;
}

// Turns input 2 into occurrences or a mirror transform, and then finds the parents and the target.
// Nothing is changed in the body yet, so a refusal here needs no undoing.
HRESULT FastPattern::PrepareWork() {
    IUnknown* pattern = Input(2)->object;
    if (mirror_) {
        ComPtr<IJPlane> plane = ComQuery<IJPlane>(pattern);
        if (!plane) return FailWith(kFastErrorNoPattern, "Input 2 is no plane.", __LINE__);
        const HRESULT hr = JMCreateMirrorOccuranceTransform(plane.Get(), &mirrorTransform_);
        if (FAILED(hr)) return Fail(kFastErrorNoPattern);
    } else if (ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(pattern)) {
        planar_ = true;
        if (FAILED(planar->GetPlanarOccurrences(&occurrences_.list, 0)) || occurrences_.list.count < 1)
            return FailWith(kFastErrorNoPattern, "The pattern has no occurrences.", __LINE__);
    } else if (ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(pattern)) {
        if (FAILED(spatial->GetSpatialOccurrences(&occurrences_.list, 0)))
            return FailWith(kFastErrorNoPattern, "The pattern has no occurrences.", __LINE__);
        if (occurrences_.list.count < 1) {
            // The transforms' owner tells why it has none: its feature type is
            // the code; one that is no feature gives no pattern.
            int type = 0;
            const bool typed = SUCCEEDED(pf::AskFeatureType(spatial.Get(), &type)) && type;
            return FailWith(typed ? type : kFastErrorNoPattern, "The pattern has no occurrences.", __LINE__);
        }
    } else {
        return FailWith(kFastErrorNoPattern, "Input 2 is no pattern.", __LINE__);
    }

    // The parents: each element's naming id; null elements are skipped. A
    // parent of another document (whose naming ids are numbered apart from
    // this one's) or a deleted one names no faces of this part: refused.
    int elements = 0;
    JIDREF* parents = List(mirror_ ? kFastMirrorParentsInput : kFastPatternParentsInput, &elements);
    for (int i = 0; parents && i < elements; ++i) {
        if (!parents[i].object) {
            // The code is set but the loop goes on: the remaining parents are still copied and the
            // null one shows up as the feature error. With no other parent left, the test after
            // the loop refuses.
            featureError_ = kFastErrorNullParent;
            continue;
        }
        if (pf::SameOwningDocument(parents[i].object, feature_.Get(), nullptr) != S_OK || pf::IsDeletedObject(parents[i].object)) {
            featureError_ = kFastErrorNullParent;
            return HRerrEx(E_FAIL, "A parent feature is deleted or of another document.", kFastSource, __LINE__,
                           Function());
        }
        int id = 0;
        if (FAILED(pf::GetFeatureId(parents[i].object, &id)) || id <= 0)
            return FailWith(kFastErrorNullParent, "A parent feature has no naming id.", __LINE__);
        parentIds_.push_back(id);
    }
    if (parentIds_.empty()) return FailWith(kFastErrorNullParent, "The pattern has no parents.", __LINE__);

    // Exactly one body: a part with none or several gives no usable target.
    std::vector<int> bodies;
    const HRESULT asked = pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies);
    if (FAILED(asked) || bodies.size() != 1 || !bodies[0]) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    target_ = bodies[0];
    return S_OK;
}

// Fills the count, the transforms and the occurrence indices as parallel arrays, so that index k
// belongs to transform k. A pattern leaves this to the conversion for its kind of record, while a
// mirror makes arrays of one element itself. Returns a kernel error or 0.
int FastPattern::BuildTransforms(OwnedTransforms& t) {
    if (!mirror_) {
        return planar_ ? JMGetKernelTransformsForPlanarOccurrences(&occurrences_.list, Input(2)->object, &t.count,
                                                                   &t.transforms, &t.indices)
                       : JMGetKernelTransformsForSpatialOccurrences(&occurrences_.list, Input(2)->object, &t.count,
                                                                    &t.transforms, &t.indices);
    }
    int err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.transforms));
    if (!err) err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.indices));
    if (err) return err;
    // Cleared first, because the memory comes unset and a failed conversion would leave a chance
    // value in it.
    t.transforms[0] = 0;
    err = KernelTransformFromGTransform(&mirrorTransform_, &t.transforms[0]);
    if (err) return err;
    t.indices[0] = kFastMirrorOccurrenceIndex;
    // Set last, when the one transform and its index are both in place.
    t.count = 1;
    return 0;
}

// Slots 3 and 4 give the order of the routes and must always agree, and CopySeedSet swaps them as
// a pair. Version 2 gives cap last with E0, version 4 cap first with E0, and version 6 cap first
// with E1.
void FastPattern::FirstOptions(int o[FuPatternOptionCount]) const {
    o[0] = FuPatternOptionVersion;
    o[1] = FuPatternTokenA1;
    o[2] = FuPatternTokenB1;
    const bool capFirst = version_ >= kFastCapFirstVersion;
    o[3] = capFirst ? FuPatternTokenCapFirst : FuPatternTokenCapLast;
    o[4] = capFirst ? FuPatternTokenDCapFirst : FuPatternTokenDCapLast;
    o[5] = version_ >= kFastTokenEVersion ? FuPatternTokenE1 : FuPatternTokenE0;
}

// A mirror has a single copy to make, so it needs the full result. A pattern is content with a
// part of it: 1 entry made out of 5 stands and there is no retry, while 0 out of 5 leads to one,
// even if the overall status is good.
bool FastPattern::FirstAttemptStands(int err, const pf::FacePatternResult& r) const {
    if (err) return false;
    if (mirror_) return r.overall == FuPatternAllMade;
    if (r.overall != FuPatternAllMade && r.overall != FuPatternSomeMade) return false;
    if (r.entries.empty()) return true;
    return std::any_of(r.entries.begin(), r.entries.end(),
                       [](const pf::FacePatternEntry& e) { return e.status == FuPatternEntryMade; });
}

// One set of seed faces copied by the transforms: the first attempt and,
// when it does not stand, the retry with the routes in the other order.
// The first set labels the groups of all seeds before each of its attempts;
// a later set finds the labels there, behind its mark.
HRESULT FastPattern::CopySeedSet(const std::vector<int>& set, const std::vector<int>& allSeeds,
                                 const std::vector<int>& transforms, const std::string& name,
                                 GroupMembershipTracking& groups, bool label, pf::FacePatternResult* result) {
    int options[FuPatternOptionCount];
    FirstOptions(options);
    pf::PartitionMark mark;
    // Made before the labels and the copying, so that going back to it undoes both and the retry
    // starts from the body as it was.
    if (int err = mark.Make(partition_)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    if (int tracked = label ? QXSetupGroupMembershipTrackingInfo(int(allSeeds.size()), allSeeds.data(), &groups) : 0) {
        kernelStatus_ = tracked;
        return E_FAIL;
    }
    int err = pf::JournalledBodyPattern(featureId_, name.c_str(), set, transforms, options, *result);
    if (FirstAttemptStands(err, *result)) return S_OK;
    // If the body cannot be brought back, a second attempt would build on the remains of the
    // first, so the feature fails here.
    if (int back = mark.Goto()) {
        kernelStatus_ = back;
        return E_FAIL;
    }
    // The retry takes the other order of the routes.
    const bool capWasFirst = options[3] == FuPatternTokenCapFirst;
    options[3] = capWasFirst ? FuPatternTokenCapLast : FuPatternTokenCapFirst;
    options[4] = capWasFirst ? FuPatternTokenDCapLast : FuPatternTokenDCapFirst;
    // The rollback took the tracking labels too: label again.
    err = label ? QXSetupGroupMembershipTrackingInfo(int(allSeeds.size()), allSeeds.data(), &groups) : 0;
    if (!err) err = pf::JournalledBodyPattern(featureId_, name.c_str(), set, transforms, options, *result);
    if (err) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // After the retry a partial result is enough for the mirror as well; Work then looks at the
    // entries and fails if none was made.
    if (result->overall != FuPatternAllMade && result->overall != FuPatternSomeMade) {
        featureError_ = FeatureErrorOfOverall(result->overall);
        return E_FAIL;
    }
    return S_OK;
}

// Finds the seeds, reads their names, copies them set by set and then names the copies. The names
// are read before the copying starts, and the body is changed from the first CopySeedSet on.
HRESULT FastPattern::Work() {
    // Seeds: the faces of the target that carry a name of a parent.
    std::vector<int> seeds;
    for (int id : parentIds_) {
        std::vector<int> faces;
        if (FAILED(pf::AskFacesOfFeature(target_, id, faces))) return E_FAIL;
        // A face can carry the names of more than one parent; the search keeps it from being taken
        // as a seed twice.
        for (int f : faces)
            if (std::find(seeds.begin(), seeds.end(), f) == seeds.end()) seeds.push_back(f);
    }
    if (version_ < kFastOwnFacesOnlyVersion) {
        TAG_LIST own(int(seeds.size()), seeds.data());
        if (FAILED(KeepFacesOfParents(parentIds_.data(), int(parentIds_.size()), &own))) return E_FAIL;
        seeds = pf::TagsOf(own);
    }
    if (seeds.empty()) {
        featureError_ = kFastErrorNoneCopied;
        return HRerrEx(E_FAIL, "The parents made no faces.", kFastSource, __LINE__, Function());
    }

    std::vector<std::vector<int>> seedSets;
    if (int err = ConnectedFaceSets(seeds, &seedSets)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // The seeds are put in the order of the sets, because the copies are later strung together set
    // by set. With the sets 10, 12 and 11 the seeds become 10, 12, 11, so that copy i still
    // belongs to seed i.
    seeds.clear();
    for (const std::vector<int>& set : seedSets) seeds.insert(seeds.end(), set.begin(), set.end());

    std::vector<std::unique_ptr<PatternInstanceNames>> names;
    for (int f : seeds) {
        // One record per seed at the same position as in the seeds; held by pointer so that the
        // growing list does not move it.
        names.push_back(std::make_unique<PatternInstanceNames>());
        const HRESULT filled = names.back()->Fill(f, domain_.Get());
        if (FAILED(filled)) return filled;
        // In version 0 patterns the second number of each pair is written as -1, so the keys of
        // such features depend on this line.
        if (version_ == 0 && !mirror_)
            for (int i = 0; i < names.back()->n; ++i) names.back()->b[i] = -1;
    }

    OwnedTransforms t;
    if (int err = BuildTransforms(t)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // The copies lie in the boxes of the body moved by each transform.
    tb::frame::DeclareReach(target_);
    GM_box_t box{};
    if (int err = pf::BodyFindBox(target_, &box)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    for (int k = 0; k < t.count; ++k) {
        GTransform g{};
        if (!TransformFromKernelTransform(t.transforms[k], &g)) return E_FAIL;
        GM_box_t moved{};
        // The three bits of the corner number choose between the low and the high x, y and z:
        // corner 5 takes coord 3, 1 and 5, that is high x, low y and high z. All eight are needed,
        // as after a rotation any corner may lie outermost.
        for (int corner = 0; corner < 8; ++corner) {
            tagGPosition p{box.coord[(corner & 1) ? 3 : 0], box.coord[(corner & 2) ? 4 : 1],
                           box.coord[(corner & 4) ? 5 : 2]};
            p = McTransformPosition(g, p);
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                // Corner 0 starts both bounds; without that the zeros of the new box would count
                // as a point and stretch it to the origin.
                if (corner == 0 || c[a] < moved.coord[a]) moved.coord[a] = c[a];
                if (corner == 0 || c[a] > moved.coord[a + 3]) moved.coord[a + 3] = c[a];
            }
        }
        tb::frame::DeclareReachBox(moved);
    }

    const std::vector<int> transforms(t.transforms, t.transforms + t.count);
    // The feature's name labels the journals of the copying.
    std::string name;
    pf::FeatureName(feature_.Get(), &name);
    GroupMembershipTracking groups;
    // Each closed set of seed faces is one volume to copy: the kernel makes
    // the copied volume of one set, so sets apart (two pockets) are copied
    // one after the other and their entries put together in seed order.
    pf::FacePatternResult result;
    for (size_t g = 0; g < seedSets.size(); ++g) {
        pf::FacePatternResult one;
        // The labels are set for the first set alone but cover the seeds of all sets. Marks of
        // later sets lie behind them, so a rollback there keeps the labels and the copies of
        // earlier sets.
        if (HRESULT hr = CopySeedSet(seedSets[g], seeds, transforms, name, groups, g == 0, &one); FAILED(hr)) return hr;
        if (g == 0) {
            result = std::move(one);
            continue;
        }
        // Each set is copied by the same transforms, so entry k must mean the same transform in
        // all results before they can be joined.
        if (one.entries.size() != result.entries.size()) return E_FAIL;
        bool all = true;
        for (size_t k = 0; k < result.entries.size(); ++k) {
            pf::FacePatternEntry& e = result.entries[k];
            // An entry counts as made only if all sets made it, and the first failure keeps its
            // status. If set 0 makes entries 0 to 2 and set 1 misses entry 1, entries 0 and 2 hold
            // the copies of both sets, entry 1 is missed and the overall status becomes some made.
            if (e.status == FuPatternEntryMade && one.entries[k].status != FuPatternEntryMade) e.status = one.entries[k].status;
            if (e.status == FuPatternEntryMade)
                e.copies.insert(e.copies.end(), one.entries[k].copies.begin(), one.entries[k].copies.end());
            all = all && e.status == FuPatternEntryMade;
        }
        result.overall = all ? FuPatternAllMade : FuPatternSomeMade;
    }

    // Each made entry: its copies named after their seeds and occurrence.
    PatternNamingBracket bracket(domain_.Get(), featureId_);
    if (FAILED(bracket.Opened())) return bracket.Opened();
    int sheetMetal = 0;
    const bool relinkSheetMetal = !mirror_ && pf::AskSheetMetalBodyData(target_, &sheetMetal) && sheetMetal;
    bool made = false;
    // Version 0 counts its records by the entries made so far: a failed
    // entry does not use one up.
    size_t madePosition = 0;
    for (size_t k = 0; k < result.entries.size(); ++k) {
        const pf::FacePatternEntry& e = result.entries[k];
        if (e.status != FuPatternEntryMade) {
            // The failure is noted and the other occurrences still get their names; the feature
            // fails later only if no entry was made.
            featureError_ = FeatureErrorOfEntry(e.status);
            continue;
        }
        // The naming below pairs copies and seeds by position, so there must be exactly one copy
        // for each seed.
        if (e.copies.size() != seeds.size()) return E_FAIL;
        if (mirror_ && made) return E_FAIL;
        int index = t.indices[k];
        // If entry 0 fails and entries 1 and 2 are made, version 0 gives these two the indices of
        // records 0 and 1, while later versions take the indices of their own transforms. Changing
        // this would change the names of such features.
        if (!mirror_ && version_ == 0) {
            // The first features numbered the made entries from record 0 on.
            if (madePosition >= size_t(occurrences_.list.count)) return E_FAIL;
            index = planar_ ? static_cast<PlanarOccurrence*>(occurrences_.list.records)[madePosition].index
                            : static_cast<SpatialOccurrence*>(occurrences_.list.records)[madePosition].index;
            ++madePosition;
        }
        // One copy that cannot be named fails the whole feature, since a face without its name
        // could not be told apart from the others.
        for (size_t i = 0; i < seeds.size(); ++i)
            if (NameFastPatternCopy(seeds[i], e.copies[i], index, names[i].get(), featureId_, domain_.Get(),
                                    target_) != kFastCopyNamed)
                return E_FAIL;
        if (relinkSheetMetal) RelinkCopiedSheetMetalFaces(seeds.data(), int(seeds.size()), e.copies.data());
        made = true;
    }
    if (!made) {
        // Replaces the code of a single entry that may have been set in the loop.
        featureError_ = kFastErrorNoneCopied;
        return E_FAIL;
    }
    // A failure with the groups is reported but does not stop the feature: the copies and their
    // names stand.
    if (int follow = QXRefurbishGroupMemberships(int(seeds.size()), seeds.data(), result, groups))
        GMerr(follow, "The groups of the copies could not be made.", kFastSource, __LINE__, Function());
    RepairCopiedHoleAttributes(int(seeds.size()), seeds.data(), t.count, t.transforms, result);
    QXTestThreadInfoRetrieval(target_);
    if (const HRESULT closed = bracket.Close(); FAILED(closed)) return closed;
    // Set only after the naming has been closed with success, so no body is handed over from a run
    // that failed before.
    resultBody_ = target_;
    return S_OK;
}

}  // namespace

// Asks for the name pairs with the arrays at hand and learns from n how many there are. If n is
// above the capacity, say 6 against 4, arrays of 6 are made and the question is put again. The
// grown arrays belong to the object and serve later calls.
HRESULT PatternInstanceNames::Fill(int seedFace, IUnknown* domain) {
    HRESULT hr = pf::NamePatternInstance(seedFace, domain, capacity, b, a, &n);
    if (FAILED(hr)) return hr;
    if (n > capacity) {
        try {
            grownA.assign(size_t(n), 0);
            grownB.assign(size_t(n), 0);
        } catch (const std::bad_alloc&) {
            // Turned into a status, so that no exception leaves this method.
            return E_OUTOFMEMORY;
        }
        a = grownA.data();
        b = grownB.data();
        capacity = n;
        hr = pf::NamePatternInstance(seedFace, domain, capacity, b, a, &n);
    }
    return hr;
}

// Lays out the marker, the occurrence index, the number of pairs and the pairs. Index 3 with the
// one pair 7, -1 gives 01, 03 00 00 00, 01 00 00 00, 07 00 00 00, FF FF FF FF, 17 bytes. The
// layout is part of the name, so changing it changes the names of copied faces.
std::vector<std::uint8_t> FastPatternCopyKey(int occurrenceIndex, const PatternInstanceNames& names) {
    std::vector<std::uint8_t> key;
    key.reserve(size_t(kFastKeyHead + kFastKeyPairBytes * std::max(names.n, 0)));
    key.push_back(kFastKeyMarker);
    PutLittleEndian(key, occurrenceIndex);
    PutLittleEndian(key, names.n);
    for (int i = 0; i < names.n; ++i) {
        PutLittleEndian(key, names.a[i]);
        PutLittleEndian(key, names.b[i]);
    }
    return key;
}

int NameFastPatternCopy(int seedFace, int copiedFace, int occurrenceIndex, const PatternInstanceNames* names,
                        int featureId, IUnknown* domain, int targetBody) {
    if (!seedFace || !copiedFace || !names) return kFastCopyNotNamed;
    // Old names go first, so that the new one is not added beside them. A seed without name pairs
    // therefore leaves its copy with no name at all, and the caller is told so.
    if (FAILED(pf::RemoveNames(copiedFace))) return kFastCopyNotNamed;
    if (names->n <= 0) return kFastCopyNotNamed;
    std::vector<std::uint8_t> key;
    try {
        key = FastPatternCopyKey(occurrenceIndex, *names);
    } catch (const std::bad_alloc&) {
        // A code of its own for lack of memory; Work treats it like any other failure to name.
        return kFastCopyNoMemory;
    }
    const GUID none{};
    if (FAILED(pf::CreateBoundName(domain, copiedFace, kFastPatternBindFunction, none, featureId, int(key.size()),
                                   key.data(), 1, targetBody)))
        return kFastCopyNotNamed;
    return kFastCopyNamed;
}

extern "C" HRESULT JMFastPatternFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* spare) {
    // The flag is all that parts the two entry points; the feature lives for one call.
    FastPattern feature(false, count, args, context, output, propertyCopy, spare);
    return feature.Run();
}

extern "C" HRESULT JMFastMirrorFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* spare) {
    FastPattern feature(true, count, args, context, output, propertyCopy, spare);
    return feature.Run();
}
