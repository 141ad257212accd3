// Occurrences re-created in place: a smart pattern of a pocket 6 x 6 x 4 at
// (10, 10) on a block 100 x 60 x 10, regenerated after its counts, its
// spacing and the features upstream changed. The copy at (row 2, column 1)
// keeps its identity and naming id, and paths stored to its faces resolve
// to the faces the copy makes now. Older patterns whose parents changed
// rebuild every occurrence anew.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <namingsvc/namingsvc.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "pattern/OccurrenceCreation.h"
#include "pattern/OccurrenceDrivers.h"
#include "pattern/OccurrenceNameCleanup.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PatternAttributes.h"

using namespace tbhost;

namespace {

constexpr double kRcPocketSide = 6.0;
constexpr double kRcPocketCorner = 10.0;

// A face by its box: the pocket floor (flat, 6 x 6) or the pocket wall
// facing -x (x constant, 6 long in y).
enum class RcFace { kFloor, kWall };

class RcRecreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        SetBlockLength(100.0);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        pocket_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        target_ = doc_->AddPartTarget();
        SetPocketDepth(4.0);
        pocket_->SetArgumentId(1, 1);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        ASSERT_EQ(ReSetContainerObject(pocket_->GetUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
        part_->AddObject(pocket_->GetUnknown(), 0);
        doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        pattern_->anchor = ComPtr<IUnknown>(block_->GetUnknown());
        grid_ = doc_->AddPattern(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
    }
    void TearDown() override {
        doc_->Unregister(PatternUnknown());
        ReSetContainerObject(pocket_->GetUnknown(), 0, nullptr);
    }

    void SetBlockLength(double length) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {length, 0, 0}).Line({length, 0, 0}, {length, 60, 0});
        p->Line({length, 60, 0}, {0, 60, 0}).Line({0, 60, 0}, {0, 0, 0});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    void SetPocketDepth(double depth) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 10.0}, {0, 0, 1}, {1, 0, 0}));
        const double a = kRcPocketCorner, b = kRcPocketCorner + kRcPocketSide;
        p->Line({a, a, 10}, {b, a, 10}).Line({b, a, 10}, {b, b, 10});
        p->Line({b, b, 10}, {a, b, 10}).Line({a, b, 10}, {a, a, 10});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(pocket_.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, depth);
        args->Unhold(ComIdentity(pocket_->GetUnknown()));
        pocket_->SetRecompute("JMCutoutFunction", std::move(args));
    }

    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern_.Get()); }
    IUnknown* Collector() const { return static_cast<IJObjectCollector*>(output_.Get()); }
    int Body() const { return doc_->Part()->Body(); }
    bool Valid() const {
        int faults = -1;
        return pf::CheckBody(Body(), &faults) == 0 && faults == 0;
    }

    // The host takes the part back to the pocket's result and runs the
    // pattern (the parent list: the pocket).
    CopyPatternPass Smart(int count1, int count2, double spacing1, double spacing2) {
        if (pattern_->occurrences.size() > 0) {
            EXPECT_EQ(GM_PMARK_goto(pocket_->EndMark()), GM_ERR_OK);
            doc_->Part()->SetBody(pocket_->ResultBody());
        }
        grid_->SetRectangular(count1, count2, spacing1, spacing2);
        inputs_ = std::make_unique<ArgTable>(7);
        inputs_->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        inputs_->Set(2, static_cast<IJPatternParameters*>(grid_.Get()), IJPatternParameters::iid);
        inputs_->List(4, {{pocket_->GetUnknown(), IJFeature::iid, 0}});
        inputs_->Set(5, pocket_->GetUnknown(), IJFeature::iid);
        output_->Clear();
        return RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMSmartPatternFunction", *inputs_, output_.Get());
    }

    // The occurrence in a cell and the copied pocket it holds (a group's
    // only member, or the occurrence itself).
    IUnknown* OccurrenceAt(int row, int column) const {
        for (const auto& o : pattern_->occurrences)
            if (o.row == row && o.column == column) return o.object.Get();
        return nullptr;
    }
    HostFeature* CopyAt(int row, int column) const {
        IUnknown* occurrence = OccurrenceAt(row, column);
        if (!occurrence) return nullptr;
        ComPtr<IJFeature> feature = ComQuery<IJFeature>(occurrence);
        if (auto* copy = dynamic_cast<HostFeature*>(feature.Get())) return copy;
        auto* group = dynamic_cast<HostCopyPatternNode*>(feature.Get());
        if (!group || group->occurrences.size() != 1) return nullptr;
        ComPtr<IJFeature> member = ComQuery<IJFeature>(group->occurrences[0].object.Get());
        return dynamic_cast<HostFeature*>(member.Get());
    }

    // The face of the part body whose box is the pocket floor centred at
    // (cx, cy) at depth z, or the wall at x = cx - 3 beside it (0: none).
    int FaceAt(RcFace kind, double cx, double cy, double z) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        const double h = kRcPocketSide / 2;
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            const bool centred = std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6 &&
                                 std::fabs(b.coord[4] - b.coord[1] - kRcPocketSide) < 1e-6;
            if (!centred) continue;
            if (kind == RcFace::kFloor && std::fabs(b.coord[2] - z) < 1e-6 && std::fabs(b.coord[5] - z) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6)
                return f;
            if (kind == RcFace::kWall && std::fabs(b.coord[0] - (cx - h)) < 1e-6 &&
                std::fabs(b.coord[3] - (cx - h)) < 1e-6 && std::fabs(b.coord[2] - z) < 1e-6)
                return f;
        }
        return 0;
    }

    // A stored path to a face and the face's first name id.
    struct RcStoredName {
        std::vector<unsigned char> path;
        int nameId = NmNoNameId;
    };
    RcStoredName Store(int face) const {
        RcStoredName stored;
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(face, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        stored.path.assign(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(path);
        stored.nameId = FirstNameId(face);
        return stored;
    }
    static int FirstNameId(int entity) {
        int id = 0, count = 0;
        NmAskNameIds(entity, &id, 1, 1, nullptr, &count);
        return count > 0 ? id : NmNoNameId;
    }
    // The faces of the part body a stored path names now.
    std::vector<int> Resolve(const RcStoredName& stored) const {
        NmPath* path = nullptr;
        std::vector<int> found;
        if (NmLoadPath(static_cast<int>(stored.path.size()), stored.path.data(), doc_->Domain(), &path, 0, 0) !=
            S_OK)
            return found;
        TAG_LIST bodies, entities;
        bodies.Add(Body());
        const HRESULT hr = NmResolvePath(path, &bodies, doc_->Domain(), &entities, 0, 0, 0, 0, 0, 0);
        NmFreePath(path);
        if (hr != S_OK) return found;
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i]) found.push_back(entities[i]);
        return found;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, pocket_;
    ComPtr<HostBodyOwner> target_;
    ComPtr<HostCopyPatternNode> part_ = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern_ = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostPattern> grid_;
    std::unique_ptr<ArgTable> inputs_;
    ComPtr<HostOutput> output_ = ComMake<HostOutput>();
};

// Version 5: counts 3 x 2 -> 4 x 2, spacing x 20 -> 25, then block length
// 100 -> 120 and pocket depth 4 -> 6 upstream. The occurrence at (2, 1)
// stays the same object with the same copy and naming id throughout, and
// the paths stored to its floor and wall resolve to exactly the faces at
// its new place with the same name ids.
TEST_F(RcRecreationTest, OccurrenceKeepsItsNamesThroughCountsSpacingAndUpstreamEdits) {
    CopyPatternPass pass = Smart(3, 2, 20, 20);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.recomputed, 5);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);  // 59136
    EXPECT_EQ(BodyFaceCount(Body()), 6 + 6 * 5);                 // 36
    EXPECT_TRUE(Valid());
    IUnknown* occurrence = OccurrenceAt(2, 1);
    HostFeature* copy = CopyAt(2, 1);
    ASSERT_TRUE(occurrence && copy);
    const int namingId = copy->NamingId();
    EXPECT_NE(namingId, pocket_->NamingId());
    // (2, 1): x 50..56, y 30..36, floor at z = 6
    const int floor = FaceAt(RcFace::kFloor, 53, 33, 6);
    const int wall = FaceAt(RcFace::kWall, 53, 33, 6);
    ASSERT_NE(floor, 0);
    ASSERT_NE(wall, 0);
    const RcStoredName floorName = Store(floor);
    const RcStoredName wallName = Store(wall);
    ASSERT_NE(floorName.nameId, NmNoNameId);
    ASSERT_NE(wallName.nameId, NmNoNameId);

    struct Step {
        const char* what;
        int count1;
        double spacing1;
        double blockLength, depth;
        double volume;  // by hand
        double cx;      // centre of (2, 1) in x
    };
    const Step steps[] = {
        {"counts 4 x 2", 4, 20, 100, 4, 60000.0 - 8 * 144.0, 53},           // 58848
        {"spacing 25", 4, 25, 100, 4, 60000.0 - 8 * 144.0, 63},             // 58848
        {"upstream", 4, 25, 120, 6, 120 * 60 * 10.0 - 8 * 216.0, 63},       // 70272
    };
    for (const Step& s : steps) {
        if (s.blockLength != 100) {
            SetBlockLength(s.blockLength);
            SetPocketDepth(s.depth);
            ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK) << s.what;
            ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK) << s.what;
        }
        pass = Smart(s.count1, 2, s.spacing1, 20);
        ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED) << s.what;
        EXPECT_EQ(pass.failedOccurrence, -1) << s.what;
        EXPECT_EQ(pass.recomputed, 7) << s.what;
        EXPECT_NEAR(BodyVolume(Body()), s.volume, 1e-6) << s.what;
        EXPECT_EQ(BodyFaceCount(Body()), 6 + 8 * 5) << s.what;  // 46
        EXPECT_TRUE(Valid()) << s.what;
        EXPECT_EQ(OccurrenceAt(2, 1), occurrence) << s.what;
        ASSERT_EQ(CopyAt(2, 1), copy) << s.what;
        EXPECT_EQ(copy->NamingId(), namingId) << s.what;
        EXPECT_TRUE(OccurrenceAt(3, 0) && OccurrenceAt(3, 1)) << s.what;
        const double z = 10.0 - s.depth;
        const int floorNow = FaceAt(RcFace::kFloor, s.cx, 33, z);
        const int wallNow = FaceAt(RcFace::kWall, s.cx, 33, z);
        ASSERT_NE(floorNow, 0) << s.what;
        ASSERT_NE(wallNow, 0) << s.what;
        EXPECT_EQ(Resolve(floorName), std::vector<int>{floorNow}) << s.what;
        EXPECT_EQ(Resolve(wallName), std::vector<int>{wallNow}) << s.what;
        EXPECT_EQ(FirstNameId(floorNow), floorName.nameId) << s.what;
        EXPECT_EQ(FirstNameId(wallNow), wallName.nameId) << s.what;
    }
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
}

// Version 4 holds the copies themselves. With the same parents the copies
// are re-created in place; once the stored parent list differs every
// occurrence is made anew, and the names stored to the old copy's faces
// resolve to nothing.
TEST_F(RcRecreationTest, OlderPatternRebuildsAnewWhenItsParentsChanged) {
    pattern_->SetVersion(4);
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    const ComPtr<HostFeature> copy(CopyAt(2, 1));
    ASSERT_TRUE(copy);
    EXPECT_EQ(ComIdentity(OccurrenceAt(2, 1)), copy->GetUnknown());
    const RcStoredName floorName = Store(FaceAt(RcFace::kFloor, 53, 33, 6));
    EXPECT_EQ(pattern_->parentIds, std::vector<int>{pocket_->NamingId()});

    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(CopyAt(2, 1), copy.Get());
    EXPECT_EQ(Resolve(floorName), std::vector<int>{FaceAt(RcFace::kFloor, 53, 33, 6)});

    std::vector<IUnknown*> before;
    for (const auto& o : pattern_->occurrences) before.push_back(o.object.Get());
    pattern_->parentIds = {pocket_->NamingId() + 1000};  // built from another parent
    const CopyPatternPass pass = Smart(3, 2, 20, 20);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.recomputed, 5);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_TRUE(Valid());
    ASSERT_EQ(pattern_->occurrences.size(), 5u);
    for (const auto& o : pattern_->occurrences)
        for (IUnknown* old : before) EXPECT_NE(o.object.Get(), old);
    EXPECT_TRUE(copy->Deleted());
    EXPECT_TRUE(Resolve(floorName).empty());
    EXPECT_EQ(pattern_->parentIds, std::vector<int>{pocket_->NamingId()});
}

// Version 4 rebuilt anew after its parents changed: before the rebuild the
// entries of the part's moniker tables that name the old copies are removed
// (here the pocket's table holds the floor of the copy at (2, 1), the wall
// of the copy at (1, 0) and the pocket's own floor); the pocket's entry
// stays with its token. With the same parents nothing is removed.
TEST_F(RcRecreationTest, RebuildAnewRemovesTheOldOccurrencesNamesFromTheMonikerTables) {
    pattern_->SetVersion(4);
    ASSERT_EQ(ReSetContainerObject(PatternUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
    part_->AddObject(PatternUnknown(), 0);
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    IUnknown* found = nullptr;
    ASSERT_EQ(pocket_->GetMonikerTable(&found), S_OK);
    ComPtr<IUnknown> held;
    held.Attach(found);
    const ComPtr<IJMLoftSweepMonikerTableImp> table = ComQuery<IJMLoftSweepMonikerTableImp>(held.Get());
    ASSERT_TRUE(table);
    const int faces[] = {FaceAt(RcFace::kFloor, 53, 33, 6), FaceAt(RcFace::kWall, 33, 13, 6),
                         FaceAt(RcFace::kFloor, 13, 13, 6)};
    for (int face : faces) {
        ASSERT_NE(face, 0);
        const RcStoredName stored = Store(face);
        TAG_LIST bodies, entities;
        bodies.Add(Body());
        ASSERT_EQ(table->AddEntry(static_cast<int>(stored.path.size()), stored.path.data(), doc_->Domain(), &bodies,
                                  &entities),
                  S_OK);
    }
    const auto tokens = [&table] {
        int count = 0;
        std::vector<int> found;
        table->GetEntryCount(&count);
        for (int i = 0; i < count; ++i) {
            unsigned char* key = nullptr;
            int token = 0;
            if (SUCCEEDED(table->GetEntry(i, &key, &token))) found.push_back(token);
            delete[] key;
        }
        return found;
    };
    const std::vector<int> before = tokens();
    ASSERT_EQ(before.size(), 3u);
    // the pattern is filed in the part under one key; the part is its own target
    IUnknown* part = static_cast<IJFeature*>(part_.Get());
    std::vector<ReObjectKey> path;
    EXPECT_EQ(BuildKeyPath(PatternUnknown(), part, &path), S_OK);
    EXPECT_EQ(path.size(), 1u);
    EXPECT_EQ(BuildKeyPath(part, part, &path), S_OK);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(BuildKeyPath(nullptr, part, &path), E_INVALIDARG);

    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);  // same parents: in place
    EXPECT_EQ(tokens(), before);
    pattern_->parentIds = {pocket_->NamingId() + 1000};  // built from another parent
    const CopyPatternPass pass = Smart(3, 2, 20, 20);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_TRUE(Valid());
    EXPECT_EQ(tokens(), std::vector<int>{before[2]});
    part_->RemoveObject(PatternUnknown());
    ReSetContainerObject(PatternUnknown(), 0, nullptr);
}

// The objects a regeneration must not copy, walked back from the pocket
// connected after the block: each owner, its profiles and its owning
// feature, once each. A parent's profiles are left out; an owner met again
// ends the walk; no start object collects nothing.
TEST_F(RcRecreationTest, DependentObjectsFollowTheChainOfBodyOwners) {
    const auto profileOf = [](HostFeature* feature) {
        IUnknown* found[4] = {};
        int count = 0;
        EXPECT_EQ(feature->GetRelatedObjects(IJProfile::iid, 4, found, &count), S_OK);
        ComPtr<IUnknown> profile(count > 0 ? ComIdentity(found[0]) : nullptr);
        for (int i = 0; i < count; ++i) found[i]->Release();
        return profile;
    };
    const ComPtr<IUnknown> blockProfile = profileOf(block_.Get()), pocketProfile = profileOf(pocket_.Get());
    ASSERT_TRUE(blockProfile && pocketProfile);
    IUnknown* part = ComIdentity(static_cast<IJFeature*>(part_.Get()));
    ASSERT_EQ(ReSetContainerObject(block_->GetUnknown(), 2, static_cast<IJFeature*>(part_.Get())), S_OK);
    ASSERT_EQ(pocket_->ConnectAfter(block_->GetUnknown(), 0, 0), S_OK);
    IUnknown* pocket = pocket_->GetUnknown();
    IUnknown* block = block_->GetUnknown();
    struct Case {
        const char* what;
        IUnknown* start;
        IUnknown* parent;
        std::vector<IUnknown*> expected;
    };
    const Case cases[] = {
        {"from the pocket", pocket, nullptr, {pocket, pocketProfile.Get(), block, blockProfile.Get(), part}},
        {"the pocket a parent", pocket, pocket, {pocket, block, blockProfile.Get(), part}},
        {"from the block", block, nullptr, {block, blockProfile.Get(), part}},
        {"no start", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        std::vector<ComPtr<IUnknown>> collected;
        IUnknown* parents[1] = {c.parent};
        EXPECT_EQ(CollectDependentObjects(c.start, collected, c.parent ? 1 : 0, parents), S_OK) << c.what;
        std::vector<IUnknown*> got;
        for (const auto& o : collected) got.push_back(ComIdentity(o.Get()));
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // a loop in the chain ends the walk
    ASSERT_EQ(block_->ConnectAfter(pocket, 0, 0), S_OK);
    std::vector<ComPtr<IUnknown>> collected;
    EXPECT_EQ(CollectDependentObjects(pocket, collected, 0, nullptr), S_OK);
    EXPECT_EQ(collected.size(), 5u);
    block_->ConnectAfter(nullptr, 0, 0);
    pocket_->ConnectAfter(nullptr, 0, 0);
    ReSetContainerObject(block_->GetUnknown(), 2, nullptr);
}

// The copies a group holds, in order.
std::vector<IUnknown*> RcGroupCopies(IUnknown* occurrence) {
    std::vector<IUnknown*> copies;
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(occurrence);
    auto* group = dynamic_cast<HostCopyPatternNode*>(feature.Get());
    if (group)
        for (const auto& o : group->occurrences) copies.push_back(ComIdentity(o.object.Get()));
    return copies;
}

// A mirror copy (version 8) regenerated after the pocket deepened: the same
// occurrence and copy, the reflected pocket following the parent.
TEST_F(RcRecreationTest, MirrorCopyIsRecreatedInPlace) {
    pattern_->SetVersion(8);
    auto plane = doc_->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto mirror = [&] {
        inputs_ = std::make_unique<ArgTable>(7);
        inputs_->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
        inputs_->Set(2, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
        inputs_->List(3, {{pocket_->GetUnknown(), IJFeature::iid, 0}});
        inputs_->Set(4, pocket_->GetUnknown(), IJFeature::iid);
        output_->Clear();
        return RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMMirrorCopyFunction", *inputs_, output_.Get());
    };
    ASSERT_EQ(mirror().status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 2 * 144.0, 1e-6);
    IUnknown* occurrence = OccurrenceAt(1, 0);
    const ComPtr<HostFeature> copy(CopyAt(1, 0));
    ASSERT_TRUE(occurrence && copy);
    const int wallName = FirstNameId(FaceAt(RcFace::kWall, 13, 47, 6));  // y 10..16 reflected: 44..50
    ASSERT_NE(wallName, NmNoNameId);

    SetPocketDepth(6.0);
    ASSERT_EQ(doc_->Regenerate(pocket_.Get()).status, S_OK);
    ASSERT_EQ(mirror().status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 2 * 216.0, 1e-6);  // 59568
    EXPECT_EQ(BodyFaceCount(Body()), 6 + 2 * 5);
    EXPECT_TRUE(Valid());
    EXPECT_EQ(OccurrenceAt(1, 0), occurrence);
    EXPECT_EQ(CopyAt(1, 0), copy.Get());
    EXPECT_EQ(FirstNameId(FaceAt(RcFace::kWall, 13, 47, 4)), wallName);
    EXPECT_EQ(pattern_->record[1], 2);
    // It follows the first object it owns; owning none, it is not
    // regenerated and keeps its occurrence and record.
    EXPECT_EQ(ComIdentity(pattern_->previous()), ComIdentity(static_cast<IJBodyOwner*>(target_.Get())));
    pattern_->owned.clear();
    IUnknown* parts[1] = {pocket_->GetUnknown()};
    EXPECT_EQ(JMRegenerateMirrorOccurances(PatternUnknown(), static_cast<IJBodyOwner*>(target_.Get()),
                                           static_cast<IJPlane*>(plane.Get()), 1, parts, 8, Collector()),
              E_FAIL);
    EXPECT_EQ(OccurrenceAt(1, 0), occurrence);
    EXPECT_EQ(pattern_->record[1], 2);
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
}

// Re-creating a group of two copies: with re-use by name each member's old
// copy (filed under "OccFor<member's naming id>") stands as its copy again
// and a third copy the group held goes to the collector; without it three
// old copies for two members are refused and the group is left alone. A
// member switched off gives a copy switched off.
TEST_F(RcRecreationTest, GroupReusesCopiesByNameAndDisposesTheRest) {
    ComPtr<HostFeature> second = doc_->AddFeature("JMCutoutFunction", 1, 13);
    ComPtr<HostFeature> stray = doc_->AddFeature("JMCutoutFunction", 1, 13);
    IUnknown* members[2] = {pocket_->GetUnknown(), second->GetUnknown()};
    int batch = 0;
    IUnknown* made = nullptr;
    ASSERT_EQ(JMCreateOccurance(0xF, 2, members, PatternUnknown(), 1, 0, &batch, nullptr, &made, nullptr, nullptr),
              S_OK);
    ComPtr<IUnknown> occurrence;
    occurrence.Attach(made);
    const std::vector<IUnknown*> copies = RcGroupCopies(made);
    ASSERT_EQ(copies.size(), 2u);
    ComPtr<IJFeature> group = ComQuery<IJFeature>(made);
    ASSERT_EQ(group->AddOccurrence(stray->GetUnknown(), 2, 0, nullptr), S_OK);
    ASSERT_EQ(pattern_->RemoveOccurrence(made, 0), S_OK);

    IUnknown* again = nullptr;
    EXPECT_EQ(JMReCreateOccurance(0x3, 2, members, PatternUnknown(), made, 1, 0, &batch, Collector(), &again,
                                  nullptr, nullptr, nullptr),
              E_FAIL);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(RcGroupCopies(made).size(), 3u);
    EXPECT_EQ(JMReCreateOccurance(0xF, 2, members, PatternUnknown(), made, 1, 0, &batch, nullptr, &again, nullptr,
                                  nullptr, nullptr),
              E_INVALIDARG);  // no collector

    second->SwitchOff();
    ASSERT_EQ(JMReCreateOccurance(0xF, 2, members, PatternUnknown(), made, 1, 0, &batch, Collector(), &again,
                                  nullptr, nullptr, nullptr),
              S_OK);
    ComPtr<IUnknown> heldAgain;
    heldAgain.Attach(again);
    EXPECT_EQ(again, made);
    EXPECT_EQ(RcGroupCopies(made), copies);
    ASSERT_EQ(output_->Collected().size(), 1u);
    EXPECT_EQ(output_->Collected()[0].Get(), stray->GetUnknown());
    // the second copy is filed under its member's naming id and switched off
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(made);
    ReObjectKey key{};
    ASSERT_EQ(ReNameKeyFromString(("OccFor" + std::to_string(second->NamingId())).c_str(), &key), S_OK);
    IUnknown* filed = nullptr;
    ASSERT_EQ(context->ResolveKey(&key, IID_IUnknown, reinterpret_cast<void**>(&filed)), S_OK);
    EXPECT_EQ(ComIdentity(filed), copies[1]);
    ComPtr<IJPatternOccurrence> secondCopy = ComQuery<IJPatternOccurrence>(filed);
    filed->Release();
    int on = 1;
    ASSERT_TRUE(secondCopy && SUCCEEDED(secondCopy->IsOn(&on)));
    EXPECT_EQ(on, 0);
    ASSERT_EQ(pattern_->occurrences.size(), 1u);
    EXPECT_EQ(pattern_->occurrences[0].object.Get(), made);
    pattern_->RemoveOccurrence(made, 0);
    EXPECT_EQ(ReEndOccurrenceBatch(batch), S_OK);
}

// Occurrence names are "<pattern>_<index>", at most 255 bytes, cut between
// characters when the pattern's name is long (two-byte characters here).
TEST(RcOccurrenceName, LongNamesAreCutBetweenCharacters) {
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\xC3\xA9";  // 400 bytes
    struct Case {
        std::string pattern;
        int index;
        std::string expected;
    };
    const Case cases[] = {
        {"Pattern", 7, "Pattern_7"},
        {"Pattern", 12, "Pattern_12"},
        {longName, 3, longName.substr(0, 254)},  // 255 would split a character
    };
    for (const Case& c : cases) {
        ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>(c.pattern);
        ComPtr<HostCopyPatternNode> occurrence = ComMake<HostCopyPatternNode>("Group");
        ASSERT_EQ(RenameOccurrence(static_cast<IJFeature*>(occurrence.Get()), static_cast<IJFeature*>(pattern.Get()),
                                   c.index),
                  S_OK);
        const char* name = nullptr;
        ASSERT_EQ(occurrence->GetName(&name), S_OK);
        EXPECT_EQ(std::string(name), c.expected);
    }
    EXPECT_EQ(RenameOccurrence(nullptr, nullptr, 1), E_FAIL);
}

// New patterns made by a command: every record of the definition that is
// neither suppressed nor the parent's place gets an occurrence named
// "<pattern>_<index>" (suppressed records counted) with its copy placed;
// a parent of another document leaves the pattern and the part as they
// were.
TEST_F(RcRecreationTest, CreationDriverNamesOccurrencesByDefinitionIndex) {
    grid_->SetRectangular(4, 1, 20, 0);
    grid_->Suppress(1, 0);
    IUnknown* parents[1] = {pocket_->GetUnknown()};
    IUnknown* base = static_cast<IJBodyOwner*>(target_.Get());
    ASSERT_EQ(ReSetContainerObject(base, 0, static_cast<IJFeature*>(part_.Get())), S_OK);  // the part's body
    IUnknown* definition = static_cast<IJPatternParameters*>(grid_.Get());
    EXPECT_EQ(JMCreateTranslateAndConnectSmartOccurances(nullptr, base, definition, 1, parents), E_INVALIDARG);
    EXPECT_EQ(JMCreateTranslateAndConnectSmartOccurances(PatternUnknown(), base, definition, 0, parents),
              E_INVALIDARG);
    ASSERT_EQ(JMCreateTranslateAndConnectSmartOccurances(PatternUnknown(), base, definition, 1, parents), S_OK);
    ASSERT_EQ(pattern_->occurrences.size(), 2u);
    const char* names[2] = {"Pattern_2", "Pattern_3"};
    for (int i = 0; i < 2; ++i) {
        ComPtr<IJFeature> occurrence = ComQuery<IJFeature>(pattern_->occurrences[i].object.Get());
        const char* name = nullptr;
        ASSERT_TRUE(occurrence && SUCCEEDED(occurrence->GetName(&name)));
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(pattern_->occurrences[i].row, i + 2);
    }
    EXPECT_EQ(part_->Contains(PatternUnknown()), S_OK);
    EXPECT_EQ(pattern_->record[1], 4);
    EXPECT_EQ(pattern_->parentIds, std::vector<int>{pocket_->NamingId()});
    // the host recomputes the copies in chain order, 40 and 60 along x; the
    // first of the chain has no body input and works on the part body
    for (int row : {2, 3}) {
        HostFeature* copy = CopyAt(row, 0);
        ASSERT_TRUE(copy);
        int position = -1;
        IUnknown* previous = nullptr;
        IID iid{};
        ASSERT_EQ(copy->GetArgument(1, &position, &previous, &iid), S_OK);
        EXPECT_EQ(previous == nullptr, row == 2);
        if (previous) {
            previous->Release();
        } else {
            AssocArg body{};
            body.ref.object = static_cast<IJBodyOwner*>(target_.Get());
            body.ref.iid = IJBodyOwner::iid;
            ASSERT_EQ(copy->SetArgument(position, &body), S_OK);
        }
        ASSERT_EQ(doc_->Recompute(copy).status, S_OK) << row;
    }
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 3 * 144.0, 1e-6);
    EXPECT_NE(FaceAt(RcFace::kFloor, 53, 13, 6), 0);
    EXPECT_NE(FaceAt(RcFace::kFloor, 73, 13, 6), 0);
    EXPECT_TRUE(Valid());

    // a parent of another document: nothing is made and the pattern leaves the part again
    ComPtr<HostCopyPatternNode> other = ComMake<HostCopyPatternNode>("Other", 5);
    IUnknown* otherUnknown = static_cast<IJFeature*>(other.Get());
    ComPtr<HostDocument> otherDoc = HostDocument::Create();
    otherDoc->Register(otherUnknown, CLSID_OccurrenceGroup);
    EXPECT_EQ(JMCreateTranslateAndConnectSmartOccurances(otherUnknown, base, definition, 1, parents), E_FAIL);
    EXPECT_TRUE(other->occurrences.empty());
    EXPECT_EQ(part_->Contains(otherUnknown), S_FALSE);
    EXPECT_EQ(other->record[1], 0);
    otherDoc->Unregister(otherUnknown);
    part_->RemoveObject(PatternUnknown());
    ReSetContainerObject(base, 0, nullptr);
}

// The floors of a body's pockets (flat faces at z = 6, 6 x 6), as centres
// rounded to a hundredth, in order.
std::vector<std::pair<long, long>> RcFloorCentres(int body) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    std::vector<std::pair<long, long>> centres;
    for (int f : faces) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[2] - 6.0) > 1e-6 || std::fabs(b.coord[5] - 6.0) > 1e-6) continue;
        if (std::fabs(b.coord[3] - b.coord[0] - kRcPocketSide) > 1e-6) continue;
        centres.emplace_back(std::lround(50.0 * (b.coord[0] + b.coord[3])), std::lround(50.0 * (b.coord[1] + b.coord[4])));
    }
    std::sort(centres.begin(), centres.end());
    return centres;
}

// The smart pattern 3 x 2 of the pocket and the fast pattern of the same
// pocket on the part as the pocket left it give the same body: 59,136
// (60,000 - 6 x 144), 36 faces, valid, the six floors at the same places.
TEST_F(RcRecreationTest, SmartPatternGivesTheBodyTheFastPatternGives) {
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    const double smartVolume = BodyVolume(Body());
    const int smartFaces = BodyFaceCount(Body());
    const auto smartFloors = RcFloorCentres(Body());
    EXPECT_NEAR(smartVolume, 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_EQ(smartFaces, 36);
    EXPECT_TRUE(Valid());
    ASSERT_EQ(smartFloors.size(), 6u);
    EXPECT_EQ(smartFloors.front(), (std::pair<long, long>{1300, 1300}));
    EXPECT_EQ(smartFloors.back(), (std::pair<long, long>{5300, 3300}));

    ASSERT_EQ(GM_PMARK_goto(pocket_->EndMark()), GM_ERR_OK);
    doc_->Part()->SetBody(pocket_->ResultBody());
    auto layout = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    layout->SetRectangular(3, 2, 20, 20);
    auto fast = doc_->AddFeature("FastPattern", 63, 6);
    auto target = doc_->AddPartTarget();
    auto args = std::make_unique<ArgTable>(7);
    args->Set(0, static_cast<IJFeature*>(fast.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    args->Set(2, static_cast<IJPatternParameters*>(layout.Get()), IJPatternParameters::iid);
    args->List(4, {{static_cast<IJFeature*>(pocket_.Get()), IJFeature::iid, 0}});
    fast->SetRecompute("JMFastPatternFunction", std::move(args));
    const RecomputeResult r = doc_->Recompute(fast.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), smartVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), smartFaces);
    EXPECT_TRUE(Valid());
    EXPECT_EQ(RcFloorCentres(Body()), smartFloors);
}

// The pocket's property store is copied with each occurrence. Re-created
// in place, a copy keeps its own store (the same object), which takes the
// pocket's store's state again; only new occurrences add stores.
TEST_F(RcRecreationTest, RecreatedCopiesKeepTheirPropertyStores) {
    auto store = doc_->AddPropertyItem(false, 7);
    auto proxy = HostPropertyProxy::HeldBy(pocket_->GetUnknown());
    proxy->related.emplace_back(static_cast<IJPropertyStore*>(store.Get()));
    pocket_->AddPropertyProxy(static_cast<IJTopoProxy*>(proxy.Get()));
    const auto storeOf = [](HostFeature* feature) {
        ComPtr<IUnknown> found;
        if (!feature || feature->PropertyProxies().size() != 1) return found;
        ComPtr<IJTopoProxy> p = ComQuery<IJTopoProxy>(feature->PropertyProxies()[0].Get());
        auto* held = p ? dynamic_cast<HostPropertyProxy*>(p.Get()) : nullptr;
        IUnknown* owner = nullptr;
        if (!held || held->GetOwningFeature(&owner) != S_OK) return found;
        ComPtr<IUnknown> heldOwner;
        heldOwner.Attach(owner);
        if (ComIdentity(owner) != feature->GetUnknown() || held->related.size() != 1) return found;
        found = ComPtr<IUnknown>(ComIdentity(held->related[0].Get()));
        return found;
    };
    const auto attribute2 = [](IUnknown* item) {
        ComPtr<IJPropertyStore> s = ComQuery<IJPropertyStore>(item);
        int value = -1;
        if (s) s->GetAttribute(2, &value);
        return value;
    };
    const auto itemCount = [this]() {
        IEnumUnknown* found = nullptr;
        if (FAILED(doc_->Part()->EnumProperties(&found)) || !found) return -1;
        ComPtr<IEnumUnknown> items;
        items.Attach(found);
        int count = 0;
        IUnknown* next = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &next, &fetched) == S_OK && fetched == 1) {
            next->Release();
            ++count;
        }
        return count;
    };

    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(itemCount(), 1 + 5);
    HostFeature* copy = CopyAt(2, 1);
    ASSERT_TRUE(copy);
    const ComPtr<IUnknown> copied = storeOf(copy);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.Get(), ComIdentity(static_cast<IJPropertyStore*>(store.Get())));
    EXPECT_EQ(attribute2(copied.Get()), 7);

    store->SetAttribute2(9);
    ASSERT_EQ(Smart(4, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 8 * 144.0, 1e-6);
    ASSERT_EQ(CopyAt(2, 1), copy);
    EXPECT_EQ(storeOf(copy).Get(), copied.Get());
    EXPECT_EQ(attribute2(copied.Get()), 9);
    EXPECT_EQ(itemCount(), 1 + 5 + 2);
    EXPECT_TRUE(storeOf(CopyAt(3, 0)));
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
}

// The regeneration starts only for a pattern that owns something, and
// leaves the pattern following the first object it owns: the host files
// the object the pattern is built on first.
TEST_F(RcRecreationTest, PatternFollowsTheFirstObjectItOwns) {
    grid_->SetRectangular(3, 2, 20, 20);
    IUnknown* parts[1] = {pocket_->GetUnknown()};
    const double before = BodyVolume(Body());
    EXPECT_EQ(JMRegenerateSmartOccurances(PatternUnknown(), static_cast<IJBodyOwner*>(target_.Get()),
                                          static_cast<IJPatternParameters*>(grid_.Get()), 1, parts, 5, Collector()),
              E_FAIL);
    EXPECT_TRUE(pattern_->occurrences.empty());
    EXPECT_EQ(pattern_->record[1], 0);
    EXPECT_EQ(pattern_->previous(), nullptr);
    EXPECT_EQ(ReOpenOccurrenceBatches(), 0);
    EXPECT_NEAR(BodyVolume(Body()), before, 1e-6);

    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    IUnknown* base = ComIdentity(static_cast<IJBodyOwner*>(target_.Get()));
    ASSERT_EQ(pattern_->owned.size(), 1u);
    EXPECT_EQ(pattern_->owned[0].Get(), base);
    EXPECT_EQ(ComIdentity(pattern_->previous()), base);

    pattern_->owned = {ComPtr<IUnknown>(block_->GetUnknown()), ComPtr<IUnknown>(base)};
    ASSERT_EQ(Smart(3, 2, 20, 20).status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(ComIdentity(pattern_->previous()), block_->GetUnknown());
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
}

// The host records the pattern attributes of the smart pattern 3 x 2 on the
// part: read back from each pocket's floor, the occurrence gives the five
// faces of its own pocket and no other's (the parent's is occurrence 0), the
// pattern gives all 30, and the stored data names the layout and each
// occurrence's move.
TEST_F(RcRecreationTest, PatternAttributesGiveEachOccurrenceItsOwnFaces) {
    constexpr int kColumns = 2, kOccurrences = 6;
    constexpr double kSpacing = 20.0;
    auto definition = doc_->AddPatternFeature(kPatternKindRectangular, 0);
    definition->AddParent(pocket_->GetUnknown());
    definition->SetParameterObject(static_cast<IJPatternParameters*>(grid_.Get()), 0);
    std::vector<std::vector<double>> matrices;
    for (int i = 0; i < kOccurrences; ++i)
        matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, kSpacing * (i / kColumns),
                            kSpacing * (i % kColumns), 0, 1});
    definition->SetMatrices(matrices);
    pattern_->definition = definition;
    pattern_->namingId = doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
    ASSERT_GT(pattern_->namingId, 0);

    const CopyPatternPass pass = Smart(3, 2, kSpacing, kSpacing);
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.attributes, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 36);
    EXPECT_TRUE(Valid());

    const auto facesOf = [](const TAG_LIST& entities) {
        std::vector<int> faces;
        for (int i = 0; i < entities.Count(); ++i) {
            int cls = 0;
            if (pf::AskClass(entities[i], &cls) == GM_ERR_OK && cls == GM_CLASS_face) faces.push_back(entities[i]);
        }
        return faces;
    };
    std::vector<int> seen(kOccurrences, 0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const double cx = kRcPocketCorner + 3 + kSpacing * row, cy = kRcPocketCorner + 3 + kSpacing * column;
            const int floor = FaceAt(RcFace::kFloor, cx, cy, 6);
            ASSERT_NE(floor, 0) << row << "," << column;
            std::vector<PatternOccurrenceRecord> records;
            ASSERT_EQ(QXGetPatternOccurrenceFromEntity(floor, &records), S_OK);
            ASSERT_EQ(records.size(), 1u) << row << "," << column;
            EXPECT_EQ(records[0].key, std::vector<int>{pattern_->namingId});
            EXPECT_EQ(records[0].index, row * kColumns + column);
            if (records[0].index >= 0 && records[0].index < kOccurrences) ++seen[static_cast<std::size_t>(records[0].index)];

            TAG_LIST entities;
            ASSERT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(floor, &records[0], &entities), S_OK);
            const std::vector<int> faces = facesOf(entities);
            EXPECT_EQ(faces.size(), 5u) << row << "," << column;
            EXPECT_NE(std::find(faces.begin(), faces.end(), floor), faces.end());
            for (int f : faces) {
                const GM_box_t b = BodyBox(f);
                EXPECT_TRUE(b.coord[0] > cx - 3 - 1e-6 && b.coord[3] < cx + 3 + 1e-6 && b.coord[1] > cy - 3 - 1e-6 &&
                            b.coord[4] < cy + 3 + 1e-6 && b.coord[2] > 6 - 1e-6)
                    << "a face of another pocket in occurrence " << records[0].index;
            }

            TAG_LIST all;
            ASSERT_EQ(QXGetPatternEntitiesFromEntity(floor, &records[0], &all), S_OK);
            EXPECT_EQ(facesOf(all).size(), 30u);

            std::vector<PatternDataRecord> data;
            ASSERT_EQ(QXGetPatternDataFromEntity(floor, &data), S_OK);
            ASSERT_EQ(data.size(), 1u);
            EXPECT_EQ(data[0].values[0], kPatternKindRectangular);
            EXPECT_EQ(data[0].values[4], kOccurrences);
            ASSERT_EQ(data[0].transforms.size(), static_cast<std::size_t>(kOccurrences));
            const tagGPosition moved = McTransformPosition(data[0].transforms[static_cast<std::size_t>(records[0].index)],
                                                           tagGPosition{0, 0, 0});
            EXPECT_NEAR(moved.x, kSpacing * row, 1e-12);
            EXPECT_NEAR(moved.y, kSpacing * column, 1e-12);
        }
    EXPECT_EQ(seen, std::vector<int>(kOccurrences, 1));
    // the copies are owned by the pattern only while they are recorded
    void* owner = nullptr;
    ASSERT_TRUE(CopyAt(2, 1));
    EXPECT_EQ(ReGetContainerObject(CopyAt(2, 1)->GetUnknown(), ReContainerOwningFeature, IID_IUnknown, &owner),
              S_FALSE);
}

// A definition the writer cannot record (a kind no pattern has) leaves the
// pass standing: the body is the pattern's, the failure is the pass's
// attribute status and no data attribute is left on the part.
TEST_F(RcRecreationTest, UnrecordablePatternKeepsItsBody) {
    constexpr int kNoPatternKind = 99;
    auto definition = doc_->AddPatternFeature(kNoPatternKind, 0);
    definition->AddParent(pocket_->GetUnknown());
    pattern_->definition = definition;
    pattern_->namingId = doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);
    const CopyPatternPass pass = Smart(3, 2, 20, 20);
    EXPECT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.attributes, E_FAIL);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_TRUE(Valid());
    std::vector<PatternDataRecord> data;
    EXPECT_EQ(QXGetPatternDataFromEntity(FaceAt(RcFace::kFloor, 53, 33, 6), &data), S_OK);
    for (const PatternDataRecord& d : data) EXPECT_TRUE(d.transforms.empty());
}

// Two parents: each occurrence is a group of two copies, and each copy's
// faces are recorded under the group's occurrence.
TEST_F(RcRecreationTest, GroupedCopiesAreRecordedUnderTheirOccurrence) {
    auto second = doc_->AddFeature("JMCutoutFunction", 1, 13);
    auto profile = doc_->AddProfile(MakePlaneRecord({0, 0, 10.0}, {0, 0, 1}, {1, 0, 0}));
    profile->Line({10, 40, 10}, {16, 40, 10}).Line({16, 40, 10}, {16, 46, 10});
    profile->Line({16, 46, 10}, {10, 46, 10}).Line({10, 46, 10}, {10, 40, 10});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(second.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, 1).Value(6, 4.0);
    args->Unhold(ComIdentity(second->GetUnknown()));
    second->SetRecompute("JMCutoutFunction", std::move(args));
    second->SetArgumentId(1, 1);
    ASSERT_EQ(doc_->Recompute(second.Get()).status, S_OK);
    ASSERT_EQ(ReSetContainerObject(second->GetUnknown(), 0, static_cast<IJFeature*>(part_.Get())), S_OK);
    part_->AddObject(second->GetUnknown(), 0);

    auto definition = doc_->AddPatternFeature(kPatternKindRectangular, 0);
    definition->AddParent(pocket_->GetUnknown());
    definition->AddParent(second->GetUnknown());
    definition->SetParameterObject(static_cast<IJPatternParameters*>(grid_.Get()), 0);
    definition->SetMatrices({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1},
                             {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 0, 0, 1}});
    pattern_->definition = definition;
    pattern_->namingId = doc_->Register(PatternUnknown(), CLSID_OccurrenceGroup);

    grid_->SetRectangular(3, 1, 20, 0);
    inputs_ = std::make_unique<ArgTable>(7);
    inputs_->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
    inputs_->Set(1, static_cast<IJBodyOwner*>(target_.Get()), IJBodyOwner::iid);
    inputs_->Set(2, static_cast<IJPatternParameters*>(grid_.Get()), IJPatternParameters::iid);
    inputs_->List(4, {{pocket_->GetUnknown(), IJFeature::iid, 0}, {second->GetUnknown(), IJFeature::iid, 0}});
    inputs_->Set(5, pocket_->GetUnknown(), IJFeature::iid);
    output_->Clear();
    const CopyPatternPass pass =
        RecomputeCopyPattern(doc_.Get(), pattern_.Get(), "JMSmartPatternFunction", *inputs_, output_.Get());
    ASSERT_EQ(pass.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(pass.attributes, S_OK);
    EXPECT_EQ(pass.recomputed, 4);
    ComPtr<IJFeature> first = ComQuery<IJFeature>(OccurrenceAt(1, 0));
    auto* group = first ? dynamic_cast<HostCopyPatternNode*>(first.Get()) : nullptr;
    ASSERT_TRUE(group);
    EXPECT_EQ(group->occurrences.size(), 2u);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * 144.0, 1e-6);
    EXPECT_TRUE(Valid());
    for (int k = 0; k < 3; ++k)
        for (double cy : {13.0, 43.0}) {
            const int floor = FaceAt(RcFace::kFloor, 13 + 20 * k, cy, 6);
            ASSERT_NE(floor, 0) << k << " " << cy;
            std::vector<PatternOccurrenceRecord> records;
            ASSERT_EQ(QXGetPatternOccurrenceFromEntity(floor, &records), S_OK);
            ASSERT_EQ(records.size(), 1u) << k << " " << cy;
            EXPECT_EQ(records[0].index, k);
            TAG_LIST entities;
            ASSERT_EQ(QXGetPatternOccurrenceEntitiesFromEntity(floor, &records[0], &entities), S_OK);
            int faces = 0;
            for (int i = 0; i < entities.Count(); ++i) {
                int cls = 0;
                if (pf::AskClass(entities[i], &cls) != GM_ERR_OK || cls != GM_CLASS_face) continue;
                ++faces;
                const GM_box_t b = BodyBox(entities[i]);
                EXPECT_TRUE(b.coord[0] > 10 + 20 * k - 1e-6 && b.coord[3] < 16 + 20 * k + 1e-6);
            }
            EXPECT_EQ(faces, 10) << k << " " << cy;
        }
    part_->RemoveObject(second->GetUnknown());
    ReSetContainerObject(second->GetUnknown(), 0, nullptr);
}

}  // namespace
