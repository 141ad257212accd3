// Hole data on the faces fast and body patterns copy, the seeds older fast
// patterns take, the occurrence numbers and naming data of the copies'
// keys by feature version, and the feature errors of the fast pattern from
// real inputs. The part: a block 100 x 60 x 10 with a pocket 6 x 6 x 4 at
// (10, 10) whose walls carry a hole attribute (walls as list 1, the floor
// as list 4, axis from (13, 13, 10) down).
#include "pattern/BodyPattern.h"
#include "pattern/FastPattern.h"
#include "pattern/PatternHoleAttributes.h"

#include <entlist/taglist.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "hole/HoleAttribute.h"
#include "base_block.h"
#include "partition_snapshot.h"

using namespace tbhost;

namespace {

constexpr double kHoledBlockVolume = 60000.0 - 144.0;
constexpr double kHoledPocketVolume = 144.0;

// One hole attribute of a face as the hole queries answer it.
struct HoleFacts {
    int attributes = 0;
    int version = 0;
    tagGPosition origin{};
    tagGVector direction{};
    std::set<int> walls;   // list 1
    std::vector<int> floor;  // list 4
};

HoleFacts HoleOf(int face) {
    HoleFacts h;
    HoleAttributeInfo infos[2];
    if (QXGetHoleInfoEx(face, &h.attributes, infos) != 0 || h.attributes < 1) return h;
    h.version = infos[0].version;
    h.origin = infos[0].origin;
    h.direction = infos[0].direction;
    h.walls.insert(infos[0].faces1, infos[0].faces1 + infos[0].count1);
    h.floor.assign(infos[0].faces4, infos[0].faces4 + infos[0].count4);
    return h;
}

class CopiedHoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHoleDataClass();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        parent_ = Cutout(10, 10);
        RecomputeResult r = doc_->Recompute(parent_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), kHoledBlockVolume, 1e-6);
        // The hole attribute on the pocket's walls.
        std::vector<int> walls = Walls(13, 13);
        ASSERT_EQ(walls.size(), 4u);
        int floor = FloorAt(13, 13);
        ASSERT_NE(floor, 0);
        auto data = ComMake<HostHoleData>();
        data->values.holeType = 1;
        data->values.holeDiameter = 6;
        data->values.holeDepth = 4;
        const tagGPosition origin{13, 13, 10};
        const tagGVector down{0, 0, -1};
        ASSERT_EQ(QXSetHoleInfoIntoAttribute(data->GetUnknown(), 0.0, int(walls.size()), walls.data(), 0, nullptr, 0,
                                             nullptr, 1, &floor, 1, &origin, &down, 0, 0.0, 2),
                  0);
        seed_ = HoleOf(walls[0]);
        ASSERT_EQ(seed_.attributes, 1);
        ASSERT_EQ(seed_.version, kHoleLayoutVersion);
    }

    // A square pocket 6 x 6 x 4 at (x, y) on the block's top.
    ComPtr<HostFeature> Cutout(double x, double y) {
        SquareFeature s = AddSquareFeature(doc_.Get(), "JMCutoutFunction", x, y, 6.0, 10.0, 4.0);
        profiles_.push_back(s.profile);
        owners_.push_back(s.owner);
        return s.feature;
    }

    // Which inputs a fast pattern gets.
    struct Inputs {
        bool feature = true, owner = true;
        bool nullParent = false;
        int version = 6;
    };
    ComPtr<HostFeature> FastFeature(bool mirror, IUnknown* pattern, const IID& iid, const Inputs& in) {
        auto f = doc_->AddFeature(mirror ? "FastMirror" : "FastPattern", 63, in.version);
        auto args = std::make_unique<ArgTable>(7);
        if (in.feature) args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        owners_.push_back(target);
        if (in.owner) args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        if (pattern) args->Set(2, pattern, iid);
        std::vector<ArgTable::Ref> parents;
        if (in.nullParent) parents.push_back({nullptr, IJFeature::iid, 0});
        parents.push_back({static_cast<IJFeature*>(parent_.Get()), IJFeature::iid, 0});
        args->List(mirror ? 3 : 4, parents);
        f->SetRecompute(mirror ? "JMFastMirrorFunction" : "JMFastPatternFunction", std::move(args));
        return f;
    }
    ComPtr<HostFeature> BodyFeature(IUnknown* pattern, const IID& iid, int version) {
        auto f = doc_->AddFeature("BodyPattern", 62, version);
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        owners_.push_back(target);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, pattern, iid);
        f->SetRecompute("JMBodyPatternFunction", std::move(args));
        return f;
    }
    IUnknown* Rectangular(int n1, int n2, double s1, double s2) {
        auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(n1, n2, s1, s2);
        patterns_.push_back(pattern);
        return static_cast<IJPatternParameters*>(pattern.Get());
    }

    int Body() const { return doc_->Part()->Body(); }
    bool Valid() const {
        int faults = -1;
        return pf::CheckBody(Body(), &faults) == 0 && faults == 0;
    }
    std::vector<int> Faces() const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        return faces;
    }
    // The floor of the pocket around (cx, cy) at z = 6.
    int FloorAt(double cx, double cy) const {
        for (int f : Faces()) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - 6) < 1e-6 && std::fabs(b.coord[5] - 6) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6 && std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6)
                return f;
        }
        return 0;
    }
    // The four walls of the pocket around (cx, cy), z from 6 to 10.
    std::vector<int> Walls(double cx, double cy) const {
        std::vector<int> walls;
        for (int f : Faces()) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - 6) < 1e-6 && std::fabs(b.coord[5] - 10) < 1e-6 && b.coord[0] > cx - 3 - 1e-6 &&
                b.coord[3] < cx + 3 + 1e-6 && b.coord[1] > cy - 3 - 1e-6 && b.coord[4] < cy + 3 + 1e-6)
                walls.push_back(f);
        }
        return walls;
    }
    // Every wall of the pocket around (cx, cy) answers that pocket's hole:
    // the axis from (cx, cy, 10) along `down`, its own walls and floor.
    void ExpectHoleAt(double cx, double cy, const tagGVector& down) const {
        const std::vector<int> walls = Walls(cx, cy);
        ASSERT_EQ(walls.size(), 4u) << cx << ", " << cy;
        const int floor = FloorAt(cx, cy);
        for (int wall : walls) {
            const HoleFacts h = HoleOf(wall);
            ASSERT_EQ(h.attributes, 1) << cx << ", " << cy;
            EXPECT_EQ(h.version, kHoleLayoutVersion);
            EXPECT_NEAR(h.origin.x, cx, 1e-9);
            EXPECT_NEAR(h.origin.y, cy, 1e-9);
            EXPECT_NEAR(h.origin.z, 10, 1e-9);
            EXPECT_NEAR(h.direction.x, down.x, 1e-9);
            EXPECT_NEAR(h.direction.y, down.y, 1e-9);
            EXPECT_NEAR(h.direction.z, down.z, 1e-9);
            EXPECT_EQ(h.walls, std::set<int>(walls.begin(), walls.end())) << cx << ", " << cy;
            EXPECT_EQ(h.floor, std::vector<int>{floor}) << cx << ", " << cy;
        }
    }
    // The first bound name key of a copied face: occurrence index and the b
    // values of its pairs.
    static bool CopyKey(int face, int* occurrence, std::vector<int>* b) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (NmAskBoundNameKey(face, kFastPatternBindFunction, 0, &length, &bytes) != S_OK || !bytes) return false;
        std::int32_t n = 0;
        std::memcpy(occurrence, bytes + 1, 4);
        std::memcpy(&n, bytes + 5, 4);
        b->clear();
        for (int i = 0; i < n && 9 + 8 * i + 8 <= length; ++i) {
            std::int32_t v = 0;
            std::memcpy(&v, bytes + 9 + 8 * i + 4, 4);
            b->push_back(v);
        }
        NmFreeBoundNameKey(bytes);
        return true;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> parent_;
    HoleFacts seed_;
    std::vector<ComPtr<HostProfile>> profiles_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostPattern>> patterns_;
};

const tagGVector kDown{0, 0, -1};

// Every copy of the pocket answers its own hole; the seed keeps its own.
TEST_F(CopiedHoleTest, FastPatternCopiesAnswerTheirOwnHole) {
    auto f = FastFeature(false, Rectangular(3, 2, 20, 20), IJPatternParameters::iid, {});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 6 * kHoledPocketVolume, 1e-6);
    EXPECT_TRUE(Valid());
    for (double cx : {13.0, 33.0, 53.0})
        for (double cy : {13.0, 33.0}) ExpectHoleAt(cx, cy, kDown);
    const HoleFacts seed = HoleOf(Walls(13, 13)[0]);
    EXPECT_EQ(seed.walls, seed_.walls);
    EXPECT_EQ(seed.floor, seed_.floor);
}

// The mirror in x = 50 puts the copy at (87, 13), numbered 1.
TEST_F(CopiedHoleTest, FastMirrorCopyAnswersTheMirroredHole) {
    auto plane = doc_->AddRefPlane(MakePlaneRecord({50, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto f = FastFeature(true, static_cast<IJPlane*>(plane.Get()), IJPlane::iid, {});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 2 * kHoledPocketVolume, 1e-6);
    ExpectHoleAt(87, 13, kDown);
    ExpectHoleAt(13, 13, kDown);
    int occurrence = 0;
    std::vector<int> b;
    ASSERT_TRUE(CopyKey(FloorAt(87, 13), &occurrence, &b));
    EXPECT_EQ(occurrence, kFastMirrorOccurrenceIndex);
}

// Body pattern: the block and its hole copied 120 along x. From version 1
// the copy's lists name the copy's faces; version 0 keeps no face map and
// marks every listed face missing, the axis moved all the same.
TEST_F(CopiedHoleTest, BodyPatternCopyAnswersItsOwnHole) {
    auto f = BodyFeature(Rectangular(2, 1, 120, 0), IJPatternParameters::iid, 1);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 2 * kHoledBlockVolume, 1e-6);
    ExpectHoleAt(13, 13, kDown);
    ExpectHoleAt(133, 13, kDown);
}

TEST_F(CopiedHoleTest, BodyPatternOfTheFirstVersionMarksListedFacesMissing) {
    auto f = BodyFeature(Rectangular(2, 1, 120, 0), IJPatternParameters::iid, 0);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ExpectHoleAt(13, 13, kDown);
    const std::vector<int> walls = Walls(133, 13);
    ASSERT_EQ(walls.size(), 4u);
    for (int wall : walls) {
        const HoleFacts h = HoleOf(wall);
        ASSERT_EQ(h.attributes, 1);
        EXPECT_NEAR(h.origin.x, 133, 1e-9);
        EXPECT_EQ(h.walls, std::set<int>{0});  // four entries, none resolves
        EXPECT_EQ(h.floor, std::vector<int>{0});
    }
}

// The copy's attribute ints: the identifiers of the copy's faces, -1 for
// a listed face that is no seed (here the block's top, in list 2).
TEST(CopiedHoleRepair, FaceOutsideTheSeedsIsMarkedMissing) {
    RegisterHoleDataClass();
    int body = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &body), 0);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(body, 1, 1, 10, 10, 6, 10, 4), 0);
    std::vector<int> faces, seeds;
    pf::BodyAskFaces(body, faces);
    int top = 0;
    for (int f : faces) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[2] - 6) < 1e-6 && std::fabs(b.coord[5] - 10) < 1e-6) seeds.push_back(f);
        if (std::fabs(b.coord[2] - 10) < 1e-6 && std::fabs(b.coord[3] - 40) < 1e-6) top = f;
    }
    ASSERT_EQ(seeds.size(), 4u);
    ASSERT_NE(top, 0);
    for (int f : faces) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[2] - 6) < 1e-6 && std::fabs(b.coord[5] - 6) < 1e-6) seeds.push_back(f);  // the floor
    }
    ASSERT_EQ(seeds.size(), 5u);
    auto data = ComMake<HostHoleData>();
    const tagGPosition origin{13, 13, 10};
    ASSERT_EQ(QXSetHoleInfoIntoAttribute(data->GetUnknown(), 0.0, 4, seeds.data(), 1, &top, 0, nullptr, 1, &seeds[4],
                                         1, &origin, &kDown, 0, 0.0, 2),
              0);
    const GTransform move = McMakeTranslation({20, 0, 0});
    int transform = 0;
    ASSERT_EQ(pf::TransformCreate(move, &transform), 0);
    const int options[FuPatternOptionCount] = {FuPatternOptionVersion, FuPatternTokenA1, FuPatternTokenB1,
                                               FuPatternTokenCapFirst, FuPatternTokenDCapFirst, FuPatternTokenE1};
    pf::FacePatternResult result;
    ASSERT_EQ(pf::BodyPattern(seeds, {transform}, options, result), 0);
    ASSERT_EQ(result.entries.size(), 1u);
    ASSERT_EQ(result.overall, FuPatternAllMade) << result.entries[0].status;
    const std::vector<int>& copies = result.entries[0].copies;
    ASSERT_EQ(copies.size(), 5u);
    ASSERT_EQ(RepairCopiedHoleAttributes(5, seeds.data(), 1, &transform, result), 0);
    std::vector<int> attributes;
    ASSERT_EQ(GatherHoleAttributes(copies[0], &attributes), 0);
    ASSERT_EQ(attributes.size(), 1u);
    std::vector<int> ints;
    ASSERT_EQ(pf::AttribAskInts(attributes[0], 1, ints), 0);
    // After the 14-int header: the 4 walls, the top, no list 3, the floor.
    ASSERT_EQ(ints.size(), size_t(14 + 5 + 2 + 1 + 2));
    std::vector<int> expected{4};
    for (size_t i = 0; i < 4; ++i) {
        int id = 0;
        pf::AskIdentifier(copies[i], &id);
        expected.push_back(id);
    }
    int floorId = 0;
    pf::AskIdentifier(copies[4], &floorId);
    for (int v : {1, kHoleCopyMissingFace, 0, 1, floorId}) expected.push_back(v);
    EXPECT_EQ(std::vector<int>(ints.begin() + 14, ints.end()), expected);
    // The seed's attribute still names the seed's faces, at the seed's axis.
    const HoleFacts seed = HoleOf(seeds[0]);
    EXPECT_EQ(seed.walls, std::set<int>(seeds.begin(), seeds.begin() + 4));
    EXPECT_NEAR(seed.origin.x, 13, 1e-12);
    EXPECT_NEAR(HoleOf(copies[0]).origin.x, 33, 1e-12);
    // Nothing made: nothing to repair.
    pf::FacePatternResult none;
    none.overall = FuPatternNoneMade;
    EXPECT_EQ(RepairCopiedHoleAttributes(5, seeds.data(), 1, &transform, none), kHoleRepairNothingToDo);
    GM_ENTITY_delete(1, &body);
}

// Seeds of older fast patterns: the pocket's floor also carries a name of
// another feature. Below version 5 it is not a seed (and the walls alone
// bound no copy: 826); from version 5 on the pocket is copied whole.
TEST_F(CopiedHoleTest, OlderFastPatternLeavesFacesOfOtherFeatures) {
    const int floor = FloorAt(13, 13);
    int parentId = 0;
    ASSERT_EQ(pf::GetFeatureId(static_cast<IJFeature*>(parent_.Get()), &parentId), S_OK);
    const unsigned char key[] = {7};
    ASSERT_EQ(pf::CreateBoundName(doc_->Domain(), floor, "OtherFeatureBindFunc", GUID{}, parentId + 1000, 1, key, 1,
                                  Body()),
              S_OK);
    TAG_LIST faces;
    faces.Add(floor);
    faces.Add(Walls(13, 13)[0]);
    ASSERT_EQ(KeepFacesOfParents(&parentId, 1, &faces), S_OK);
    EXPECT_EQ(pf::TagsOf(faces), std::vector<int>{Walls(13, 13)[0]});
    EXPECT_EQ(KeepFacesOfParents(&parentId, 1, nullptr), E_INVALIDARG);

    auto older = FastFeature(false, Rectangular(2, 1, 20, 0), IJPatternParameters::iid, Inputs{true, true, false, 4});
    RecomputeResult r = doc_->Recompute(older.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 826);
    auto newer = FastFeature(false, Rectangular(2, 1, 20, 0), IJPatternParameters::iid, Inputs{true, true, false, 5});
    r = doc_->Recompute(newer.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 2 * kHoledPocketVolume, 1e-6);
    int occurrence = 0;
    std::vector<int> b;
    EXPECT_TRUE(CopyKey(FloorAt(33, 13), &occurrence, &b));
}

// Version 0 numbers the copies by entry from record 0 and leaves the naming
// pairs' feature ids out (-1); later versions number each copy by the
// record it was made for. Cell (1, 0) suppressed: the one copy is cell (2, 0).
TEST_F(CopiedHoleTest, FirstVersionNumbersCopiesByEntry) {
    struct Case {
        int version, occurrence;
        bool featureIdsLeftOut;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 2, false}}) {
        auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(3, 1, 20 + c.version * 15, 0);  // the copy at x 53, then 83
        pattern->Suppress(1, 0);
        patterns_.push_back(pattern);
        auto f = FastFeature(false, static_cast<IJPatternParameters*>(pattern.Get()), IJPatternParameters::iid,
                             Inputs{true, true, false, c.version});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        int occurrence = -5;
        std::vector<int> b;
        ASSERT_TRUE(CopyKey(FloorAt(53 + c.version * 30, 13), &occurrence, &b));
        EXPECT_EQ(occurrence, c.occurrence) << "version " << c.version;
        ASSERT_FALSE(b.empty());
        for (int v : b) EXPECT_EQ(v == -1, c.featureIdsLeftOut) << "version " << c.version;
    }
}

// Feature errors from real inputs: missing inputs 0 and 1 (14, 15) fail with
// the part as it was; a null parent beside a real one (803) and an
// occurrence off the part beside one that lands (841) are posted with
// success.
TEST_F(CopiedHoleTest, FastPatternFeatureErrors) {
    const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
    for (auto [in, code] : {std::pair{Inputs{false, true}, 14}, std::pair{Inputs{true, false}, 15}}) {
        auto f = FastFeature(false, Rectangular(2, 1, 20, 0), IJPatternParameters::iid, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_NE(r.status, S_OK);
        EXPECT_EQ(r.featureError, code);
    }
    const PartitionSnapshot after = PartitionSnapshot::Of(doc_->Partition());
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_EQ(after.entities, before.entities);

    auto nullParent = FastFeature(false, Rectangular(2, 1, 20, 0), IJPatternParameters::iid,
                                  Inputs{true, true, true});
    RecomputeResult r = doc_->Recompute(nullParent.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 803);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 2 * kHoledPocketVolume, 1e-6);

    // (1, 0) lands at x 73; (0, 1) and (1, 1), 200 along y, miss the block.
    auto missing = FastFeature(false, Rectangular(2, 2, 60, 200), IJPatternParameters::iid, {});
    r = doc_->Recompute(missing.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 841);
    EXPECT_NEAR(BodyVolume(Body()), 60000.0 - 3 * kHoledPocketVolume, 1e-6);
    EXPECT_NE(FloorAt(73, 13), 0);
    EXPECT_TRUE(Valid());
}

// A shear is no rigid motion: the fast pattern fails and leaves the part
// exactly as it was, attributes (hole data, names, labels) included.
TEST_F(CopiedHoleTest, NonRigidTransformLeavesThePartAsItWas) {
    const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
    const double volume = BodyVolume(Body());
    auto spatial = doc_->AddPatternTransforms();
    std::vector<SpatialOccurrence> records(2);
    JMMakeIdentityTransform(&records[0].transform);
    records[1].index = 1;
    records[1].transform = McMakeTranslation({30, 0, 0});
    records[1].transform.matrix.m[1] = 0.5;
    spatial->SetOccurrences(records);
    auto f = FastFeature(false, static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid, {});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);  // the kernel's refusal of the transform, mapped
    const PartitionSnapshot after = PartitionSnapshot::Of(doc_->Partition());
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_EQ(after.entities, before.entities);
    EXPECT_TRUE(before.MadeSinceAndAlive().empty());
    EXPECT_NEAR(BodyVolume(Body()), volume, 1e-9);
}

}  // namespace
