// The smart boss as a host drives it, on a shelled box 100 x 60 x 30 open at
// the top with 2 mm walls and floor (29,472 mm^3, 11 faces): the boss drawn
// as a point on the rim plane z = 30 and grown into the part (side 1).
#include <gtest/gtest.h>

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <host/host_smart_boss.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "plastic/SmartBoss.h"

using namespace tbhost;

namespace {

constexpr double kBoxVolume = 29472.0;  // 100 x 60 x 30 less 96 x 56 x 28
constexpr int kBoxFaces = 11;
constexpr double kPi = std::numbers::pi;
constexpr int kBossInputCount = 10;
constexpr int kProfileId = 41;

// Boss a: d 8 at (20, 20); boss b: d 10 at (70, 35) with its hole and six
// ribs.
struct Boss {
    double x = 20, y = 20;
    double diameter = 8;
    int hole = 0;
    double holeDiameter = 0, holeDepth = 0;
    int ribs = 0;
    int ribCount = 0;
    double ribThickness = 0, ribOffset = 0, ribShoulder = 0, ribGrade = 0, ribTaper = 0;
    double rotation = 0;
    int draft = 0;
    double draftAngle = 0;
    int round = 0;
    double roundRadius = 0;
    double side = 1;
    bool reversedV = false;  // the plane's v runs reversed
};

Boss BossA() { return Boss{}; }
Boss BossAWithRibs() {
    Boss b;
    b.ribs = 1;
    b.ribCount = 4;
    b.ribThickness = 1.2;
    b.ribOffset = 10;
    b.ribShoulder = 3;
    return b;
}
Boss BossB() {
    Boss b;
    b.x = 70;
    b.y = 35;
    b.diameter = 10;
    b.hole = 1;
    b.holeDiameter = 4;
    b.holeDepth = 25;
    b.ribs = 1;
    b.ribCount = 6;
    b.ribThickness = 1.5;
    b.ribOffset = 5;
    b.ribShoulder = 4;
    b.ribGrade = 0.2;
    b.ribTaper = 0.1;
    b.rotation = 0.5;
    return b;
}

// The plain boss a: the part and the boss from the rim to the floor.
double PlainBossVolume() { return kBoxVolume + 16 * kPi * 28; }
// Four ribs 1.2 thick reaching radius 7 from z = 20 to the floor, each the
// slab less its part inside the boss.
double RibbedBossVolume() {
    return PlainBossVolume() + 4 * 18 * (8.4 - (0.6 * std::sqrt(15.64) + 16 * std::asin(0.15)));
}

// Which inputs of the recompute are left out (their index), and the count
// given.
struct Inputs {
    std::vector<int> absent;
    int count = kBossInputCount;
    bool extras = false;  // inputs 5 to 9 given
};

class SmartBossTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 30);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        pocket_ = AddPocket(28);
        ASSERT_EQ(doc_->Recompute(pocket_.Get()).status, S_OK);
        features_ = {block, pocket_};
        ASSERT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
        ASSERT_EQ(BodyFaceCount(Body()), kBoxFaces);
    }
    int Body() const { return doc_->Part()->Body(); }
    int Partition() const {
        int p = 0;
        GM_ENTITY_ask_partition(Body(), &p);
        return p;
    }
    // The box's inside, 96 x 56, cut down from the rim.
    ComPtr<HostFeature> AddPocket(double depth) {
        auto f = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}));
        p->Line({2, 2, 30}, {98, 2, 30}).Line({98, 2, 30}, {98, 58, 30});
        p->Line({98, 58, 30}, {2, 58, 30}).Line({2, 58, 30}, {2, 2, 30});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(doc_->AddPartTarget().Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, depth);
        f->SetRecompute("JMCutoutFunction", std::move(args));
        keep_.emplace_back(static_cast<IJProfile*>(p.Get()));
        return f;
    }
    static void Fill(HostSmartBossData* d, const Boss& b) {
        d->bossDiameter = b.diameter;
        d->holeStatus = b.hole;
        d->holeDiameter = b.holeDiameter;
        d->holeDepth = b.holeDepth;
        d->ribStatus = b.ribs;
        d->ribCount = b.ribCount;
        d->ribThickness = b.ribThickness;
        d->ribOffset = b.ribOffset;
        d->ribShoulder = b.ribShoulder;
        d->ribGrade = b.ribGrade;
        d->ribTaperAngle = b.ribTaper;
        d->draftStatus = b.draft;
        d->draftAngle = b.draftAngle;
        d->roundStatus = b.round;
        d->roundRadius = b.roundRadius;
    }
    // The host's objects of one boss.
    struct BossObjects {
        ComPtr<HostFeature> feature;
        ComPtr<HostSmartBossData> data;
        ComPtr<HostSmartBoss2d> element;
        ComPtr<HostSmartBossSketch> sketch;
    };
    BossObjects MakeBoss(const Boss& b, bool viaSource = false) {
        BossObjects o;
        o.data = ComMake<HostSmartBossData>();
        Fill(o.data.Get(), b);
        o.element = ComMake<HostSmartBoss2d>();
        o.element->record.rotationAngle = b.rotation;
        HostPlaneRecord plane = MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0});
        plane.flag0 = b.reversedV ? 1 : 0;
        o.sketch = ComMake<HostSmartBossSketch>(plane, tagGPosition{b.x, b.y, 30}, kProfileId,
                                                static_cast<IJSmartBoss2d*>(o.element.Get()), viaSource);
        o.feature = doc_->AddFeature("JMSmartBossAssocFunction", 1, 1);
        return o;
    }
    void SetInputs(BossObjects& o, double side, const Inputs& in = {}) {
        auto args = std::make_unique<ArgTable>(in.count);
        auto absent = [&](int i) { return std::find(in.absent.begin(), in.absent.end(), i) != in.absent.end(); };
        if (!absent(0)) args->Set(0, o.feature->GetUnknown(), IJFeature::iid);
        if (!absent(1)) args->Set(1, static_cast<IJBodyOwner*>(doc_->AddPartTarget().Get()), IJBodyOwner::iid);
        if (!absent(2) && in.count > 2)
            args->Set(2, static_cast<IJProfile*>(o.sketch.Get()), IJProfile::iid);
        if (!absent(3) && in.count > 3) args->Value(3, side);
        if (!absent(4) && in.count > 4)
            args->Set(4, static_cast<IJSmartBossData*>(o.data.Get()), IJSmartBossData::iid);
        if (in.extras)
            for (int i = 5; i < in.count; ++i) args->Value(i, 1);
        o.feature->SetRecompute("JMSmartBossAssocFunction", std::move(args));
    }
    RecomputeResult AddBoss(const Boss& b, BossObjects* out = nullptr, const Inputs& in = {}) {
        BossObjects o = MakeBoss(b);
        SetInputs(o, b.side, in);
        features_.push_back(o.feature);
        const RecomputeResult r = doc_->Recompute(o.feature.Get());
        if (out) *out = o;
        bosses_.push_back(o);
        return r;
    }
    // The faces of the body whose bound name under the boss's bind function
    // has the key.
    std::vector<int> FacesWithKey(const SmartBossKey& key) const {
        std::vector<int> faces, out;
        pf::BodyAskFaces(Body(), faces);
        const std::vector<unsigned char> wanted(key.bytes, key.bytes + key.length);
        for (int f : faces)
            if (BoundNameKey(f, kSmartBossBindFunction) == wanted) out.push_back(f);
        return out;
    }
    static std::vector<int> LabelledOf(int body) {
        std::vector<int> attribs;
        pf::PartAskAllAttribs(body, pf::GetAttdef(pf::Attdef::Label), attribs);
        return attribs;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> pocket_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<BossObjects> bosses_;
    std::vector<ComPtr<IUnknown>> keep_;
};

// The bosses measured against the closed forms, and beside them the figures
// measured on the kernel for the shapes without one (drafts, rounds, graded
// and tapered ribs).
TEST_F(SmartBossTest, BossesOnTheShelledBox) {
    struct Case {
        const char* what;
        std::vector<Boss> bosses;
        double volume, within;
        int faces;
    };
    Boss holed = BossA();
    holed.hole = 1;
    holed.holeDiameter = 3;
    holed.holeDepth = 20;
    Boss drafted = BossA();
    drafted.draft = 1;
    drafted.draftAngle = kPi / 180;
    Boss rounded = BossA();
    rounded.round = 1;
    rounded.roundRadius = 1;
    Boss tiny = BossA();
    tiny.draft = 1;
    tiny.draftAngle = 1e-9;
    const Case cases[] = {
        {"plain boss", {BossA()}, PlainBossVolume(), 1e-6, 13},
        {"draft angle 1e-9 drafts nothing", {tiny}, PlainBossVolume(), 1e-6, 13},
        {"with a hole d 3 x 20", {holed}, PlainBossVolume() - 2.25 * kPi * 20, 1e-6, 15},
        {"with four ribs", {BossAWithRibs()}, RibbedBossVolume(), 1e-6, 29},
        {"boss b alone", {BossB()}, 32340.931, 1e-3, 39},
        {"bosses a and b", {BossAWithRibs(), BossB()}, RibbedBossVolume() + 32340.931 - kBoxVolume, 1e-3, 57},
        {"drafted 1 degree", {drafted}, 31058.405, 1e-3, 13},
        {"rounded 1 at its top and foot", {rounded}, 30880.036, 1e-3, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const Boss& b : c.bosses) {
            const RecomputeResult r = AddBoss(b);
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(r.featureError, 0);
            EXPECT_EQ(r.postings, 1);
        }
        EXPECT_NEAR(BodyVolume(Body()), c.volume, c.within);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        // No label or temporary attribute is left, and nothing beside the part.
        EXPECT_TRUE(LabelledOf(Body()).empty());
        EXPECT_EQ(PartitionBodies(Partition()), std::vector<int>{Body()});
    }
}

// The names the boss leaves: its side faces (101), the hole's wall (104) and
// end (102), and the five faces of each rib with the rib's code; the end cap
// (100) and the hole's base (103) are not in the result.
TEST_F(SmartBossTest, SurvivingNamesCarryTheirKeys) {
    Boss b = BossAWithRibs();
    b.ribCount = 5;
    b.hole = 1;
    b.holeDiameter = 3;
    b.holeDepth = 20;
    ASSERT_EQ(AddBoss(b).status, S_OK);
    EXPECT_EQ(FacesWithKey(MakeSmartBossKey(kProfileId, kBossCodeSide)).size(), 1u);
    EXPECT_EQ(FacesWithKey(MakeSmartBossKey(kProfileId, kBossCodeHoleSide)).size(), 1u);
    EXPECT_EQ(FacesWithKey(MakeSmartBossKey(kProfileId, kBossCodeHoleEnd)).size(), 1u);
    EXPECT_TRUE(FacesWithKey(MakeSmartBossKey(kProfileId, kBossCodeEndCap)).empty());
    EXPECT_TRUE(FacesWithKey(MakeSmartBossKey(kProfileId, kBossCodeHoleBase)).empty());
    for (int rib = 0; rib < 5; ++rib) {
        SCOPED_TRACE(rib);
        const int code = rib < 4 ? 105 + rib : 114;
        for (int label : {kRibLabelOuter, kRibLabelSide, kRibLabelOtherSide})
            EXPECT_EQ(FacesWithKey(MakeSmartBossKey(kProfileId, label, code)).size(), 1u) << label;
    }
    EXPECT_EQ(SmartBossRibCode(4), 114);
    EXPECT_EQ(SmartBossRibCode(5), 115);
    // The key is {1, profile id, code[, rib code]} in little-endian words.
    const SmartBossKey key = MakeSmartBossKey(kProfileId, 110, 114);
    const unsigned char expected[16] = {1, 0, 0, 0, kProfileId, 0, 0, 0, 110, 0, 0, 0, 114, 0, 0, 0};
    EXPECT_EQ(key.length, 16);
    EXPECT_TRUE(std::equal(expected, expected + 16, key.bytes));
    EXPECT_EQ(MakeSmartBossKey(-1, 101).length, 12);
}

// The ribs stand where the rotation and the count put them: the outer face
// of each faces away from the axis at its angle.
TEST_F(SmartBossTest, RibsStandAtTheirAngles) {
    struct Case {
        int count;
        double rotation;
        std::vector<double> angles;
        bool reversedV = false;
    };
    const Case cases[] = {
        {0, 0.3, {0.3}},
        {1, 0.3, {0.3}},
        {6, 0.5, {0.5, 0.5 + kPi / 3, 0.5 + 2 * kPi / 3, 0.5 + kPi, 0.5 + 4 * kPi / 3, 0.5 + 5 * kPi / 3}},
        {1, 0.3, {2 * kPi - 0.3}, true},  // a reversed v turns the other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetUp();
        Boss b = BossAWithRibs();
        b.ribCount = c.count;
        b.rotation = c.rotation;
        b.reversedV = c.reversedV;
        ASSERT_EQ(AddBoss(b).status, S_OK);
        std::vector<double> found;
        for (int rib = 0; rib < static_cast<int>(c.angles.size()); ++rib) {
            const auto faces = FacesWithKey(MakeSmartBossKey(kProfileId, kRibLabelOuter, SmartBossRibCode(rib)));
            ASSERT_EQ(faces.size(), 1u);
            double mid[3];
            ASSERT_EQ(pf::FaceMidPoint(faces[0], mid), 0);
            double a = std::atan2(mid[1] - 20, mid[0] - 20);
            if (a < 0) a += 2 * kPi;
            EXPECT_NEAR(a, std::fmod(c.angles[static_cast<size_t>(rib)], 2 * kPi), 1e-6);
            EXPECT_NEAR(std::hypot(mid[0] - 20, mid[1] - 20), 7.0, 1e-6);  // radius r + shoulder
        }
        EXPECT_TRUE(FacesWithKey(MakeSmartBossKey(kProfileId, kRibLabelOuter, SmartBossRibCode(
                                                                                   static_cast<int>(c.angles.size()))))
                        .empty());
    }
}

// The builder's labels before the join: the boss's base on the profile
// plane (1), its far cap (6), and on the first rib its bottom (109), outer
// face (110), inner face on the axis (111) and broad sides (112, 113); a rib
// with no offset and no grade has its bottom in the profile plane, and with
// no taper its outer face is drafted with the broad faces.
TEST_F(SmartBossTest, BuilderLabelsItsFaces) {
    struct Case {
        double offset;
        int draft;
        double bottomZ;
    };
    for (const Case& c : {Case{10, 0, 20}, Case{0, 0, 30}, Case{10, 1, 20}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " draft " << c.draft);
        ASSERT_EQ(GM_PARTITION_set_current(Partition()), GM_ERR_OK);
        SmartBossParameters p;
        p.bossDiameter = 8;
        p.ribStatus = 1;
        p.ribCount = 1;
        p.ribThickness = 1.2;
        p.ribOffset = c.offset;
        p.ribShoulder = 3;
        p.draftStatus = c.draft;
        p.draftAngle = kPi / 180;
        SmartBossBuilder builder;
        builder.SetParameters(nullptr, -1, MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}), 1, 0.0,
                              tagGPosition{20, 20, 30}, p, Body());
        const tagGUnitVector down{0, 0, -1};
        ASSERT_EQ(builder.CreateCentralBoss(down), 0);
        TAG_LIST ribs;
        ASSERT_EQ(builder.CreateRibs(down, &ribs), 0);
        ASSERT_EQ(ribs.Count(), 1);
        // Each label on one face, lying where it should (mid points).
        auto only = [](int body, int label, double mid[3]) {
            std::vector<int> faces;
            EXPECT_EQ(pf::AskLabelledEntities(body, label, faces), 0);
            EXPECT_EQ(faces.size(), 1u) << label;
            if (faces.size() == 1) pf::FaceMidPoint(faces[0], mid);
            return faces.size() == 1 ? faces[0] : 0;
        };
        std::vector<int> bodies = PartitionBodies(Partition());
        int boss = 0;
        for (int b : bodies) {
            std::vector<int> capFaces;
            if (b != Body() && b != ribs[0] && pf::AskLabelledEntities(b, kBossLabelEndCap, capFaces) == 0 &&
                !capFaces.empty())
                boss = b;
        }
        ASSERT_NE(boss, 0);
        double m[3];
        only(boss, kBossLabelBase, m);
        EXPECT_NEAR(m[2], 30, 1e-9);
        only(boss, kBossLabelEndCap, m);
        EXPECT_LT(m[2], 0);
        const int rib = ribs[0];
        only(rib, kRibLabelBottom, m);
        EXPECT_NEAR(m[2], c.bottomZ, 1e-6);
        EXPECT_GT(m[0], 20);
        only(rib, kRibLabelInner, m);
        EXPECT_NEAR(m[0], 20, 1e-6);
        const int outer = only(rib, kRibLabelOuter, m);
        // The broad sides 0.6 off the rib's plane, widening below the
        // profile plane by the draft.
        const double widening = c.draft ? std::tan(kPi / 180) : 0.0;
        for (int label : {kRibLabelSide, kRibLabelOtherSide}) {
            only(rib, label, m);
            EXPECT_NEAR(std::fabs(m[1] - 20), 0.6 + (30 - m[2]) * widening, 1e-6) << label;
        }
        // The outer face stands along the axis, or leans by the draft.
        bool planar = false, reversed = false;
        pf::FacePlane plane;
        ASSERT_EQ(pf::FaceAskPlane(outer, &planar, &plane, &reversed), 0);
        EXPECT_NEAR(std::fabs(plane.normal.z), c.draft ? std::sin(kPi / 180) : 0.0, 1e-9);
        builder.DeleteReferencePlane();
        pf::DeleteEntities({boss, rib});
        EXPECT_EQ(PartitionBodies(Partition()), std::vector<int>{Body()});
    }
}

// Stored paths to boss a's side face, its hole's wall and end and each rib's
// outer face resolve to exactly that face again after the floor was made 4
// thick and the part regenerated.
TEST_F(SmartBossTest, NamesSurviveARegeneration) {
    Boss b = BossAWithRibs();
    b.hole = 1;
    b.holeDiameter = 3;
    b.holeDepth = 20;
    BossObjects boss;
    ASSERT_EQ(AddBoss(b, &boss).status, S_OK);
    std::vector<SmartBossKey> keys = {MakeSmartBossKey(kProfileId, kBossCodeSide),
                                      MakeSmartBossKey(kProfileId, kBossCodeHoleSide),
                                      MakeSmartBossKey(kProfileId, kBossCodeHoleEnd)};
    for (int rib = 0; rib < 4; ++rib) keys.push_back(MakeSmartBossKey(kProfileId, kRibLabelOuter, 105 + rib));
    std::vector<std::vector<unsigned char>> paths;
    for (const SmartBossKey& k : keys) {
        const auto faces = FacesWithKey(k);
        ASSERT_EQ(faces.size(), 1u);
        paths.push_back(EntityPathBytes(faces[0], Body(), nullptr));
        ASSERT_FALSE(paths.back().empty());
    }
    pocket_->Inputs()->Value(6, 26);
    ASSERT_EQ(doc_->Regenerate(pocket_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(boss.feature.Get()).status, S_OK);
    // 40,224 for the box, the boss and its ribs 2 shorter.
    const double ribArea = 8.4 - (0.6 * std::sqrt(15.64) + 16 * std::asin(0.15));
    EXPECT_NEAR(BodyVolume(Body()), 40224 + 16 * kPi * 26 - 2.25 * kPi * 20 + 4 * 16 * ribArea, 1e-6);
    const std::vector<int> found = ExpectEachPathFindsItsOwnFace(paths, Body());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<unsigned char> key(keys[i].bytes, keys[i].bytes + keys[i].length);
        EXPECT_EQ(BoundNameKey(found[i], kSmartBossBindFunction), key);
    }
}

// The exported operation builds the same boss on a body and names nothing.
TEST_F(SmartBossTest, OperationBuildsTheSameBoss) {
    const HostPlaneRecord plane = MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0});
    const Boss b = BossAWithRibs();
    ASSERT_EQ(GM_PARTITION_set_current(Partition()), GM_ERR_OK);
    EXPECT_EQ(api_create_SmartBoss(plane, 1, 0.0, tagGPosition{20, 20, 30}, b.diameter, 0, 0, 0, 0, 0, 0, 0, 1,
                                   b.ribCount, b.ribThickness, b.ribTaper, b.ribOffset, b.ribShoulder, b.ribGrade,
                                   Body()),
              S_OK);
    EXPECT_NEAR(BodyVolume(Body()), RibbedBossVolume(), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 29);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_TRUE(FacesWithKey(MakeSmartBossKey(-1, kBossCodeSide)).empty());
    EXPECT_TRUE(LabelledOf(Body()).empty());
    // A side other than 1 or 2, and a boss that cannot be built, change
    // nothing.
    const PartitionFacts before = PartitionFacts::Of(Partition());
    for (int side : {0, 3})
        EXPECT_EQ(api_create_SmartBoss(plane, side, 0.0, tagGPosition{20, 20, 30}, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, Body()),
                  E_INVALIDARG);
    EXPECT_EQ(api_create_SmartBoss(plane, 1, 0.0, tagGPosition{300, 20, 30}, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, Body()),
              E_FAIL);
    ExpectSamePartition(before, PartitionFacts::Of(Partition()));
}

// A seeded table of bosses, in range and far out: each is refused with the
// part unchanged, or the part grows by its closed form (a boss standing in
// the cavity from the rim to the floor, less its hole) and stays valid.
TEST_F(SmartBossTest, SeededBossesAreRefusedOrExact) {
    const HostPlaneRecord plane = MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0});
    std::srand(88);
    auto uniform = [](double lo, double hi) { return lo + (hi - lo) * (std::rand() / double(RAND_MAX)); };
    const double odd[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 0.0, -1.0, 1e12, 1e-12};
    ASSERT_EQ(GM_PARTITION_set_current(Partition()), GM_ERR_OK);
    const PartitionFacts box = PartitionFacts::Of(Partition());
    int exact = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        // Every other boss in the cavity, the rest anywhere about the box.
        const bool inside = i % 2 == 0;
        double d = inside ? uniform(0.5, 16) : uniform(-4, 30);
        double x = inside ? uniform(12, 88) : uniform(-30, 130), y = inside ? uniform(12, 48) : uniform(-30, 90);
        int hole = std::rand() % 2;
        double hd = uniform(-2, 12), depth = uniform(-5, 40);
        if (i % 6 == 5) d = odd[static_cast<size_t>(i / 6) % std::size(odd)];
        if (i % 6 == 4) depth = odd[static_cast<size_t>(i / 6) % std::size(odd)];
        if (i == 0) x = 6, y = 30, d = 8, hole = 0;  // tangent to the wall x = 2
        SCOPED_TRACE(testing::Message() << i << ": d " << d << " at (" << x << ", " << y << "), hole " << hole
                                        << " d " << hd << " x " << depth);
        pf::PartitionMark mark;
        ASSERT_EQ(mark.Make(Partition()), GM_ERR_OK);
        const HRESULT hr = api_create_SmartBoss(plane, 1, 0.0, tagGPosition{x, y, 30}, d, hole, hd, depth, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0, Body());
        if (FAILED(hr)) {
            ++refused;
            ExpectSamePartition(box, PartitionFacts::Of(Partition()));
            continue;
        }
        EXPECT_TRUE(KernelBodyValid(Body()));
        const double r = d / 2;
        const bool inCavity = x - r > 2 + 1e-3 && x + r < 98 - 1e-3 && y - r > 2 + 1e-3 && y + r < 58 - 1e-3;
        const bool holeInside = !hole || (hd / 2 < r - 1e-3);
        if (inCavity && holeInside) {
            const double taken = hole ? kPi * hd * hd / 4 * std::min(depth, 30.0) : 0.0;
            EXPECT_NEAR(BodyVolume(Body()), kBoxVolume + kPi * r * r * 28 - taken, 1e-6);
            ++exact;
        } else {
            EXPECT_GT(BodyVolume(Body()), 0.0);
        }
        ASSERT_EQ(mark.Goto(), GM_ERR_OK);
    }
    EXPECT_GT(exact, 5);
    EXPECT_GT(refused, 5);
    // Straight ribs (no grade, no taper) around a boss in the cavity: each
    // adds its slab outside the boss from its offset to the floor.
    int ribbed = 0;
    for (int i = 0; i < 30; ++i) {
        const double d = uniform(4, 12), r = d / 2;
        const double t = uniform(0.2, 1.2 * r), shoulder = uniform(-1, 6), offset = uniform(-3, 32);
        const int count = std::rand() % 5;
        const double rotation = uniform(-7, 7);
        const double x = uniform(20, 80), y = uniform(20, 40);
        SCOPED_TRACE(testing::Message() << "rib " << i << ": d " << d << " t " << t << " shoulder " << shoulder
                                        << " offset " << offset << " count " << count);
        pf::PartitionMark mark;
        ASSERT_EQ(mark.Make(Partition()), GM_ERR_OK);
        const HRESULT hr = api_create_SmartBoss(plane, 1, rotation, tagGPosition{x, y, 30}, d, 0, 0, 0, 0, 0, 0, 0, 1,
                                                count, t, 0, offset, shoulder, 0, Body());
        if (FAILED(hr)) {
            ExpectSamePartition(box, PartitionFacts::Of(Partition()));
            continue;
        }
        EXPECT_TRUE(KernelBodyValid(Body()));
        const int n = std::max(count, 1);
        const double h = t / 2;
        // The slab's cross-section beyond the boss, when the ribs stay apart
        // there and reach beyond it.
        const bool apart = n == 1 || h < r * std::sin(kPi / n) - 1e-3;
        const double reach = r + shoulder;
        const double top = offset > 1e-8 ? offset : 0.0;
        if (apart && h < r && reach > std::sqrt(r * r - h * h) + 1e-3 && top < 28 - 1e-3) {
            const double inside = h * std::sqrt(r * r - h * h) + r * r * std::asin(h / r);
            const double outside = 2 * h * reach - inside;
            EXPECT_NEAR(BodyVolume(Body()), kBoxVolume + kPi * r * r * 28 + n * outside * (28 - top), 1e-6);
            ++ribbed;
        }
        ASSERT_EQ(mark.Goto(), GM_ERR_OK);
    }
    EXPECT_GT(ribbed, 5);
}

// Every refusal posts one record with its code and leaves the part as it was.
TEST_F(SmartBossTest, RefusalsLeaveThePartAsItWas) {
    struct Case {
        const char* what;
        Boss boss;
        Inputs inputs;
        HRESULT status;
        int error;
    };
    std::vector<Case> cases = {
        {"input 1 missing (before 0)", BossA(), {{0, 1}}, E_FAIL, 15},
        {"input 0 missing", BossA(), {{0, 2}}, E_FAIL, 14},
        {"profile missing", BossA(), {{2, 3, 4}}, E_FAIL, 16},
        {"side missing", BossA(), {{3, 4}}, E_FAIL, 21},
        {"data missing", BossA(), {{4}}, E_FAIL, kBossErrorData},
    };
    Boss c;
    c = BossA();
    c.side = 3;
    cases.push_back({"side 3", c, {}, E_FAIL, kBossErrorSide});
    c.side = std::nan("");
    cases.push_back({"side not a number", c, {}, E_FAIL, kBossErrorSide});
    c = BossA();
    c.x = 300;
    cases.push_back({"boss beside the part", c, {}, E_FAIL, kBossErrorJoin});
    for (double d : {0.0, -8.0, std::nan(""), HUGE_VAL}) {
        c = BossA();
        c.diameter = d;
        cases.push_back({"boss diameter", c, {}, E_FAIL, kBossErrorCentral});
    }
    c = BossA();
    c.draft = 1;
    c.draftAngle = kPi / 2;
    cases.push_back({"draft a right angle", c, {}, E_FAIL, kBossErrorCentral});
    for (double d : {0.0, -3.0, std::nan("")}) {
        c = BossA();
        c.hole = 1;
        c.holeDiameter = d;
        c.holeDepth = 20;
        cases.push_back({"hole diameter", c, {}, E_FAIL, kBossErrorHole});
    }
    c = BossA();
    c.hole = 1;
    c.holeDiameter = 3;
    c.holeDepth = 0;
    cases.push_back({"hole depth", c, {}, E_FAIL, kBossErrorHole});
    const double badRibs[][4] = {
        // thickness, grade, taper, shoulder
        {0.0, 0, 0, 3}, {-1.2, 0, 0, 3}, {1.2, kPi / 2, 0, 3}, {1.2, 0, -kPi / 2, 3}, {1.2, std::nan(""), 0, 3},
        {1.2, 0, 0, -4}, {1.2, 0, HUGE_VAL, 3}, {1.2, 1.5, 0, 3000},
    };
    for (const auto& r : badRibs) {
        c = BossAWithRibs();
        c.ribThickness = r[0];
        c.ribGrade = r[1];
        c.ribTaper = r[2];
        c.ribShoulder = r[3];
        cases.push_back({"rib", c, {}, E_FAIL, kBossErrorRibs});
    }
    c = BossAWithRibs();
    c.ribOffset = 500;  // beyond the through-all distance
    cases.push_back({"rib offset beyond the part", c, {}, E_FAIL, kBossErrorRibs});
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.what << " " << k.boss.diameter << " " << k.boss.ribThickness);
        const PartitionFacts before = PartitionFacts::Of(Partition());
        const RecomputeResult r = AddBoss(k.boss, nullptr, k.inputs);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(r.featureError, k.error);
        EXPECT_EQ(r.postings, 1);
        ExpectSamePartition(before, PartitionFacts::Of(Partition()));
        EXPECT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
    }
}

// A round the part cannot take fails the recompute with the round's own
// code; a hole subtraction the kernel refuses after the join fails it too.
// Either leaves the part as it was.
TEST_F(SmartBossTest, RoundAndForcedHoleFailures) {
    Boss rounded = BossA();
    rounded.round = 1;
    rounded.roundRadius = 30;
    {
        const PartitionFacts before = PartitionFacts::Of(Partition());
        const RecomputeResult r = AddBoss(rounded);
        EXPECT_EQ(r.status, E_FAIL);
        EXPECT_NE(r.featureError, 0);
        EXPECT_NE(r.featureError, kBossWarningRound);
        ExpectSamePartition(before, PartitionFacts::Of(Partition()));
        EXPECT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
    }

    SetUp();
    Boss holed = BossA();
    holed.hole = 1;
    holed.holeDiameter = 3;
    holed.holeDepth = 20;
    const PartitionFacts before = PartitionFacts::Of(Partition());
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_boolean", 1, GM_ERR_general), GM_ERR_OK);
    const RecomputeResult f = AddBoss(holed);
    GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
    EXPECT_EQ(f.status, E_FAIL);
    EXPECT_NE(f.featureError, 0);
    EXPECT_EQ(f.postings, 1);
    ExpectSamePartition(before, PartitionFacts::Of(Partition()));
    EXPECT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
}

// The count, the inputs the recompute does not read, the truncated side, the
// part's body count and the profile's point count.
TEST_F(SmartBossTest, InputsAsTheHostGivesThem) {
    {
        SCOPED_TRACE("wrong count");
        Inputs in;
        in.count = 9;
        const RecomputeResult r = AddBoss(BossA(), nullptr, in);
        EXPECT_EQ(r.status, E_INVALIDARG);
        EXPECT_EQ(r.postings, 0);
    }
    for (const bool extras : {false, true}) {
        SCOPED_TRACE(extras);
        SetUp();
        Inputs in;
        in.extras = extras;
        Boss b = BossA();
        b.side = 1.9;  // truncated to 1
        const RecomputeResult r = AddBoss(b, nullptr, in);
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(BodyVolume(Body()), PlainBossVolume(), 1e-6);
    }
    {
        SCOPED_TRACE("two part bodies");
        SetUp();
        BossObjects o = MakeBoss(BossA());
        SetInputs(o, 1);
        auto owner = doc_->AddBodyOwner();
        int other = 0;
        ASSERT_EQ(GM_PARTITION_set_current(Partition()), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &other), GM_ERR_OK);
        owner->SetBodies(HostBodiesTarget, {Body(), other});
        o.feature->Inputs()->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        const RecomputeResult r = doc_->Recompute(o.feature.Get());
        EXPECT_EQ(r.status, E_FAIL);
        EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
    }
    {
        SCOPED_TRACE("a profile of two points");
        SetUp();
        BossObjects o = MakeBoss(BossA());
        o.sketch->SetPointCount(2);
        SetInputs(o, 1);
        const RecomputeResult r = doc_->Recompute(o.feature.Get());
        EXPECT_EQ(r.status, E_FAIL);
        EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
        EXPECT_NEAR(BodyVolume(Body()), kBoxVolume, 1e-6);
    }
}

// The 2-D record found both ways: in the profile's element group, or handed
// out by the profile.
TEST_F(SmartBossTest, TwoDimensionalRecordBothRoutes) {
    for (const bool viaSource : {false, true}) {
        SCOPED_TRACE(viaSource);
        BossObjects o = MakeBoss(BossA(), viaSource);
        o.element->record.rotationAngle = 0.25;
        o.element->record.ribCount = 3;
        SmartBoss2dData out{};
        ASSERT_EQ(GetSmartBoss2dData(o.sketch.Get(), &out), S_OK);
        EXPECT_EQ(out.rotationAngle, 0.25);
        EXPECT_EQ(out.ribCount, 3);
    }
}

// The property relay: every present value copied when any input changed,
// the rib count truncated; an absent input leaves its value.
TEST_F(SmartBossTest, PropertyRelayCopiesThePresentValues) {
    struct Case {
        const char* what;
        int absent;            // an input left out (0: none)
        std::uint32_t flags;   // flags of input 6 (the rib offset)
        int count;
        HRESULT status;
        bool copied;
    };
    const Case cases[] = {
        {"only the rib offset modified", 0, AssocArgModified, 12, S_OK, true},
        {"rib grade absent", 7, AssocArgModified, 12, S_OK, true},
        {"nothing modified", 0, 0, 12, S_OK, false},
        {"wrong count", 0, AssocArgModified, 11, E_INVALIDARG, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = ComMake<HostSmartBossData>();
        data->ribGrade = 0.7;
        ArgTable args(c.count);
        args.Set(0, static_cast<IJSmartBossData*>(data.Get()), IJSmartBossData::iid);
        const double values[12] = {0, 10, 3, 20, 1.2, 3, 10, 0.1, 0.05, 6.9, 0.02, 0.5};
        for (int i = 1; i < c.count; ++i)
            if (i != c.absent) args.Value(i, values[i], i == 6 ? c.flags : 0);
        auto output = ComMake<HostOutput>();
        EXPECT_EQ(JMPropsToSmartBossDataUpdateFunc(c.count, args.Data(), nullptr, output.Get(), nullptr, nullptr),
                  c.status);
        if (!c.copied) {
            EXPECT_EQ(data->setterCalls, 0);
            continue;
        }
        EXPECT_EQ(data->bossDiameter, 10);
        EXPECT_EQ(data->holeDiameter, 3);
        EXPECT_EQ(data->holeDepth, 20);
        EXPECT_EQ(data->ribThickness, 1.2);
        EXPECT_EQ(data->ribShoulder, 3);
        EXPECT_EQ(data->ribOffset, 10);
        EXPECT_EQ(data->ribGrade, c.absent == 7 ? 0.7 : 0.1);
        EXPECT_EQ(data->ribTaperAngle, 0.05);
        EXPECT_EQ(data->ribCount, 6);
        EXPECT_EQ(data->draftAngle, 0.02);
        EXPECT_EQ(data->roundRadius, 0.5);
    }
    // No data object: a failure, not a success.
    ArgTable args(12);
    auto output = ComMake<HostOutput>();
    EXPECT_EQ(JMPropsToSmartBossDataUpdateFunc(12, args.Data(), nullptr, output.Get(), nullptr, nullptr), E_FAIL);
}

// The 2-D relay: the record rewritten only when a diameter moves beyond the
// distance tolerance or the rib count changes; the rotation is kept.
TEST_F(SmartBossTest, TwoDimensionalRelayRewritesOnlyChanges) {
    const double tol = McGetDistanceTolerance();
    struct Case {
        const char* what;
        int holeStatus, ribStatus;
        double bossInRecord;
        int writes;
        double hole;
        int ribs;
    };
    const Case cases[] = {
        {"hole status 0 with 5 stored", 0, 1, 8, 1, 0.0, 4},
        {"half the tolerance", 1, 1, 8 + tol / 2, 0, 5.0, 4},
        {"rib status 0", 1, 0, 8, 1, 5.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = ComMake<HostSmartBossData>();
        data->bossDiameter = 8;
        data->holeStatus = c.holeStatus;
        data->holeDiameter = 5;
        data->ribStatus = c.ribStatus;
        data->ribCount = 4;
        auto element = ComMake<HostSmartBoss2d>();
        element->record.holeDiameter = 5;
        element->record.bossDiameter = c.bossInRecord;
        element->record.ribCount = 4;
        element->record.rotationAngle = 0.3;
        ArgTable args(2);
        args.Set(0, static_cast<IJSmartBoss2d*>(element.Get()), IJSmartBoss2d::iid);
        args.Set(1, static_cast<IJSmartBossData*>(data.Get()), IJSmartBossData::iid, AssocArgModified);
        auto output = ComMake<HostOutput>();
        EXPECT_EQ(JMSmartBossDataToSmartBoss2dUpdateFunc(2, args.Data(), nullptr, output.Get(), nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(element->writes, c.writes);
        EXPECT_EQ(element->record.holeDiameter, c.hole);
        EXPECT_EQ(element->record.ribCount, c.ribs);
        EXPECT_EQ(element->record.rotationAngle, 0.3);
    }
    ArgTable wrong(2);
    auto data = ComMake<HostSmartBossData>();
    wrong.Set(0, static_cast<IJSmartBossData*>(data.Get()), IJSmartBossData::iid, AssocArgModified);
    wrong.Set(1, static_cast<IJSmartBossData*>(data.Get()), IJSmartBossData::iid, AssocArgModified);
    auto output = ComMake<HostOutput>();
    EXPECT_EQ(JMSmartBossDataToSmartBoss2dUpdateFunc(2, wrong.Data(), nullptr, output.Get(), nullptr, nullptr),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(JMSmartBossDataToSmartBoss2dUpdateFunc(3, wrong.Data(), nullptr, output.Get(), nullptr, nullptr),
              E_INVALIDARG);
}

// Under debug flag 5 the journal is written before the build, into the
// private diagnostics directory, also when the build then fails.
TEST_F(SmartBossTest, JournalUnderTheDebugFlag) {
    FuSetDebugFlag(5, 1);
    const std::filesystem::path dir = pf::DiagnosticsDirectory();
    std::vector<std::string> before;
    for (int i = 1; i <= 999; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SBOSS%03d", i);
        if (std::filesystem::exists(dir / (std::string(name) + ".in"))) before.push_back(name);
    }
    Boss failing = BossA();
    failing.x = 300;
    EXPECT_EQ(AddBoss(failing).featureError, kBossErrorJoin);
    EXPECT_EQ(AddBoss(BossB()).status, S_OK);
    FuResetDebugFlag(5);
    std::vector<std::string> made;
    for (int i = 1; i <= 999 && made.size() < 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SBOSS%03d", i);
        if (std::filesystem::exists(dir / (std::string(name) + ".in")) &&
            std::find(before.begin(), before.end(), name) == before.end())
            made.push_back(name);
    }
    ASSERT_EQ(made.size(), 2u);
    std::ifstream in(dir / (made[1] + ".in"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::vector<std::string> expected = {
        "[DATA]",
        "base_body: bodies\\" + made[1] + "B.KXT",
        "boss_plane:",
        "root_point: 0.000000 0.000000 30.000000",
        "normal: 0.000000 0.000000 1.000000",
        "uDirection: 1.000000 0.000000 0.000000",
        "reverseV: 0",
        "boss_location: 70.000000 35.000000 30.000000",
        "rot_angle: 0.500000",
        "Side: 1",
        "boss_dia: 10.000000",
        "hole_status: 1",
        "hole_dia: 4.000000",
        "hole_depth: 25.000000",
        "draft_status: 0",
        "draft_angle: 0.000000",
        "round_status: 0",
        "round_radius: 0.000000",
        "rib_status: 1",
        "rib_count: 6",
        "rib_thickness: 1.500000",
        "rib_taperangle: 0.100000",
        "rib_offset: 5.000000",
        "rib_shoulder: 4.000000",
        "rib_grade: 0.200000",
        "",
        "[COMMENTS]",
        "You can put in comments about the file here.",
        "",
        "",
        "Paste the following line into the Part.CSV file: ",
        JMFormatSmartBossCatalogueLine(made[1]),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(JMFormatSmartBossCatalogueLine("SBOSS007"),
              "[ATP#],Active,,Part,Inproc,Other,GMK-Based,SMARTBOSS,SBOSS007.in,QUENDA.DLL,AutoTestMain,Local,,"
              "\"Part\\files\\QUENDA\\input\\SBOSS007.in,Part\\files\\QUENDA\\knownres\\SBOSS007.rst,"
              "Part\\files\\QUENDA\\input\\bodies\",\"Part\\files\\QUENDA\\output\\SBOSS007.out,"
              "Part\\Tmp\\QUENDA.log\"");
    // With every number taken nothing is written, and the recompute goes on.
    std::vector<std::filesystem::path> taken;
    for (int i = 1; i <= 999; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SBOSS%03d.in", i);
        const std::filesystem::path file = dir / name;
        if (std::filesystem::exists(file)) continue;
        std::ofstream(file).put('\n');
        taken.push_back(file);
    }
    FuSetDebugFlag(5, 1);
    SetUp();
    const RecomputeResult full = AddBoss(BossA());
    FuResetDebugFlag(5);
    for (const auto& file : taken) std::filesystem::remove(file);
    EXPECT_EQ(full.status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), PlainBossVolume(), 1e-6);
    // The body file holds the part as it was before the boss: the box.
    const std::filesystem::path body = dir / (made[1] + "B.KXT");
    ASSERT_TRUE(std::filesystem::exists(body));
    EXPECT_GT(std::filesystem::file_size(body), 0u);
}

// The group function: left as it is while the engine regenerates the group's
// occurrence, else every member made an occurrence of the group in order.
TEST(SmartBossGroup, MembersBecomeOccurrences) {
    struct Case {
        const char* what;
        std::uint32_t memberFlags;
        bool regenerating;
        bool nullMember;
        HRESULT status;
        std::vector<std::string> calls;
        size_t outputs;
    };
    const Case cases[] = {
        {"unchanged, regenerating", 0, true, false, S_OK, {}, 0},
        {"unchanged, not regenerating", 0, false, false, S_OK, {}, 1},
        {"a member changed", AssocArgModified, false, false, S_OK,
         {"open", "record", "remove occurrence", "add 0 0", "add 1 0", "close"}, 1},
        {"a null member", AssocArgModified, false, true, JM_E_RECOMPUTE_FAILED, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto domain = ComMake<HostGroupDomain>();
        auto group = ComMake<HostBossGroup>();
        auto first = ComMake<HostGroupMember>(static_cast<IUnknown*>(domain.Get()));
        auto second = ComMake<HostGroupMember>(static_cast<IUnknown*>(domain.Get()));
        group->held.push_back(first->GetUnknown());  // the first is an occurrence already
        auto compute = ComMake<HostComputeContext>();
        auto reference = ComMake<HostGroupMember>(static_cast<IUnknown*>(domain.Get()));
        if (c.regenerating) compute->regenerating.emplace_back(reference->GetUnknown());
        ArgTable args(5);
        args.Set(0, static_cast<IJFeature*>(group.Get()), IJFeature::iid);
        args.List(1, {{first->GetUnknown(), IJFeature::iid, c.memberFlags},
                      {c.nullMember ? nullptr : second->GetUnknown(), IJFeature::iid, 0}});
        args.Set(2, reference->GetUnknown(), IJFeature::iid);
        auto output = ComMake<HostOutput>();
        EXPECT_EQ(JMSMartBossGroupFeatureFunction(5, args.Data(), compute->GetUnknown(), output.Get(), nullptr,
                                                  nullptr),
                  c.status);
        EXPECT_EQ(group->calls, c.calls);
        EXPECT_EQ(output->Records().size(), c.outputs);
        if (c.status == S_OK && !c.calls.empty()) {
            EXPECT_EQ(std::vector<int>(group->record, group->record + 5), (std::vector<int>{6, 2, 1, 0, 0}));
            EXPECT_EQ(group->held, (std::vector<IUnknown*>{first->GetUnknown(), second->GetUnknown()}));
            EXPECT_EQ(domain->held, std::vector<IUnknown*>{group->GetUnknown()});  // the group joined the part
        }
    }
    ArgTable empty(5);
    auto output = ComMake<HostOutput>();
    EXPECT_EQ(JMSMartBossGroupFeatureFunction(4, empty.Data(), nullptr, output.Get(), nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(JMSMartBossGroupFeatureFunction(5, empty.Data(), nullptr, output.Get(), nullptr, nullptr),
              JM_E_RECOMPUTE_FAILED);
}

}  // namespace
