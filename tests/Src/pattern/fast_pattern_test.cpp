// The fast pattern and fast mirror driven as a host drives them: a pocket
// 6 x 6 x 4 cut at (10, 10) into a block 100 x 60 x 10 (and a boss on it)
// copied by rectangular patterns and a mirror; results checked by volume,
// face count, validity and the copies' names, failures by the part left
// exactly as it was.
#include "pattern/FastPattern.h"

#include <featutil/featutil.h>
#include <featutil/fu_copy_follow.h>
#include <featutil/fu_geometry.h>
#include <coreutil/diagnostics.h>
#include <featutil/fu_pattern.h>
#include <featutil/fu_related.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformCopyFollow.h"
#include "frame/PlatformPattern.h"
#include "base_block.h"
#include "body_checks.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kFastBlockVolume = 60000.0;
constexpr double kFastPocketVolume = 144.0;  // 6 x 6 x 4

class FastPatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        parent_ = Extrusion("JMCutoutFunction", 10, 10, 6, 4.0);
        RecomputeResult r = doc_->Recompute(parent_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), kFastBlockVolume - kFastPocketVolume, 1e-6);
    }

    // A square w x w at (x, y) on the block's top, cut down or raised up by depth.
    ComPtr<HostFeature> Extrusion(const char* function, double x, double y, double w, double depth) {
        SquareFeature s = AddSquareFeature(doc_.Get(), function, x, y, w, 10.0, depth);
        profiles_.push_back(s.profile);
        owners_.push_back(s.owner);
        return s.feature;
    }

    // The fast pattern (or mirror) of the parent on the pattern object.
    ComPtr<HostFeature> Feature(bool mirror, IUnknown* pattern, const IID& iid, HostFeature* parent,
                                int count = 7, const IID& ownerIid = IJBodyOwner::iid) {
        auto f = doc_->AddFeature(mirror ? "FastMirror" : "FastPattern", 63, 6);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        owners_.push_back(target);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), ownerIid);
        if (pattern && count > 2) args->Set(2, pattern, iid);
        const int parents = mirror ? 3 : 4;
        if (count > parents) args->List(parents, {{static_cast<IJFeature*>(parent), IJFeature::iid, 0}});
        f->SetRecompute(mirror ? "JMFastMirrorFunction" : "JMFastPatternFunction", std::move(args));
        return f;
    }
    ComPtr<HostPattern> Rectangular(int n1, int n2, double s1, double s2) {
        auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(n1, n2, s1, s2);
        patterns_.push_back(pattern);
        return pattern;
    }
    static IUnknown* U(const ComPtr<HostPattern>& p) { return static_cast<IJPatternParameters*>(p.Get()); }

    int Body() const { return doc_->Part()->Body(); }
    bool Valid() const {
        int faults = -1;
        return pf::CheckBody(Body(), &faults) == 0 && faults == 0;
    }
    // The face whose box is the flat square at height z around (cx, cy).
    int FloorAt(double cx, double cy, double z) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[2] - z) < 1e-6 && std::fabs(b.coord[5] - z) < 1e-6 &&
                std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) < 1e-6 && std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6)
                return f;
        }
        return 0;
    }
    // What a failed recompute must leave: faces, their tags and the volume.
    struct PartState {
        std::vector<int> faces;
        double volume;
    };
    PartState State() const {
        PartState s;
        pf::BodyAskFaces(Body(), s.faces);
        s.volume = BodyVolume(Body());
        return s;
    }
    void ExpectUnchanged(const PartState& before) const {
        const PartState now = State();
        EXPECT_EQ(now.faces, before.faces);
        EXPECT_NEAR(now.volume, before.volume, 1e-6);
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> parent_;
    std::vector<ComPtr<HostProfile>> profiles_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostPattern>> patterns_;
};

// A 3 x 2 grid: five copies of the pocket, each floor named as a copy.
TEST_F(FastPatternTest, GridOfPocketsRemovesEveryCopy) {
    auto f = Feature(false, U(Rectangular(3, 2, 20, 20)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 6 * kFastPocketVolume, 1e-6);  // 59,136
    EXPECT_EQ(BodyFaceCount(Body()), 36);
    EXPECT_TRUE(Valid());
    const int parentFloor = FloorAt(13, 13, 6);
    ASSERT_NE(parentFloor, 0);
    int parentKind = 0;
    NmAskNameKind(parentFloor, &parentKind);
    for (double cx : {13.0, 33.0, 53.0})
        for (double cy : {13.0, 33.0}) {
            const int floor = FloorAt(cx, cy, 6);
            ASSERT_NE(floor, 0) << cx << ", " << cy;
            EXPECT_TRUE(NmHasUsableName(floor)) << cx << ", " << cy;
            if (floor == parentFloor) continue;
            int kind = 0;
            NmAskNameKind(floor, &kind);
            EXPECT_NE(kind, parentKind) << "a copy named like its seed";
        }
}

// Occurrence (row 2, column 1) keeps its floor's name when the counts go
// 3 x 2 -> 4 x 2 and when the spacing along x goes 20 -> 25.
TEST_F(FastPatternTest, OccurrenceKeepsItsNamesWhenThePatternChanges) {
    auto pattern = Rectangular(3, 2, 20, 20);
    auto f = Feature(false, U(pattern), IJPatternParameters::iid, parent_.Get());
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    std::vector<int> ids;
    pf::AskEntityNameInts(FloorAt(53, 33, 6), ids);
    ASSERT_FALSE(ids.empty());
    std::vector<int> neighbour;  // occurrence (1, 1): a name of its own
    pf::AskEntityNameInts(FloorAt(33, 33, 6), neighbour);
    EXPECT_NE(neighbour, ids);
    struct Change {
        int n1;
        double s1, floorX, volume;
        int faces;
    };
    for (const Change& c : {Change{4, 20, 53, kFastBlockVolume - 8 * kFastPocketVolume, 46},
                            Change{4, 25, 63, kFastBlockVolume - 8 * kFastPocketVolume, 46}}) {
        pattern->SetRectangular(c.n1, 2, c.s1, 20);
        RecomputeResult r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        const int floor = FloorAt(c.floorX, 33, 6);
        ASSERT_NE(floor, 0);
        std::vector<int> again;
        pf::AskEntityNameInts(floor, again);
        EXPECT_EQ(again, ids) << "spacing " << c.s1;
    }
}

// A boss raised 5 on a 4 x 4 square at (60, 4), patterned 5 along y: four
// more bosses.
TEST_F(FastPatternTest, BossPatternAddsEveryCopy) {
    auto boss = Extrusion("JMProtrusionFunction", 60, 4, 4, 5.0);
    RecomputeResult made = doc_->Recompute(boss.Get());
    ASSERT_EQ(made.status, S_OK) << "feature error " << made.featureError;
    const double before = BodyVolume(Body());
    ASSERT_NEAR(before, kFastBlockVolume - kFastPocketVolume + 80.0, 1e-6);
    auto f = Feature(false, U(Rectangular(1, 5, 0, 12)), IJPatternParameters::iid, boss.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), before + 4 * 80.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 11 + 5 * 5);
    EXPECT_TRUE(Valid());
}

// Mirrored in y = 30: one more pocket at y 44..50, its copy named.
TEST_F(FastPatternTest, MirrorCopiesThePocketAcrossThePlane) {
    auto plane = doc_->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto f = Feature(true, static_cast<IJPlane*>(plane.Get()), IJPlane::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 2 * kFastPocketVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 16);
    EXPECT_TRUE(Valid());
    const int copy = FloorAt(13, 47, 6);
    ASSERT_NE(copy, 0);
    EXPECT_TRUE(NmHasUsableName(copy));
}

// Copies that overlap the parent or each other fail alone (842) and leave
// no trace; the others are made and the function succeeds.
TEST_F(FastPatternTest, OverlappingCopiesFailAndLeaveNoTrace) {
    // Cell (1, 0), 4 along x, overlaps the parent; (0, 1), 20 along y, stands.
    auto pattern = Rectangular(2, 2, 4, 20);
    pattern->Suppress(1, 1);
    auto f = Feature(false, U(pattern), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 842);
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 2 * kFastPocketVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 16);
    EXPECT_TRUE(Valid());
    EXPECT_NE(FloorAt(13, 33, 6), 0);
}

// A copy across the block's edge loses its outer wall: it fails alone (842)
// and the copy that lands is made.
TEST_F(FastPatternTest, CopyAcrossThePartsEdgeFailsAlone) {
    auto f = Feature(false, U(Rectangular(3, 1, 44, 0)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 842);
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 2 * kFastPocketVolume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 16);
    EXPECT_NE(FloorAt(57, 13, 6), 0);
    EXPECT_TRUE(Valid());
}

struct FastFailureCase {
    const char* name;
    int n1, n2;
    double s1, s2;
    int featureError;
};
void PrintTo(const FastFailureCase& c, std::ostream* os) { *os << c.name; }

class FastPatternFailures : public FastPatternTest, public ::testing::WithParamInterface<FastFailureCase> {};

// No copy made: the part exactly as it was.
TEST_P(FastPatternFailures, LeaveThePartUnchanged) {
    const FastFailureCase& c = GetParam();
    const PartState before = State();
    auto f = Feature(false, U(Rectangular(c.n1, c.n2, c.s1, c.s2)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, c.featureError);
    ExpectUnchanged(before);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FastPatternFailures,
    ::testing::Values(FastFailureCase{"allOffThePart", 3, 1, 200, 0, 826},
                      FastFailureCase{"onlyOverlapping", 2, 1, 3, 0, 826},
                      FastFailureCase{"parentOnly", 1, 1, 20, 0, 826}),
    [](const ::testing::TestParamInfo<FastFailureCase>& i) { return std::string(i.param.name); });

// A mirror plane through the pocket maps it onto itself: the copy would
// only take over the seed's own faces, and fails (842) with the part as it was.
TEST_F(FastPatternTest, MirrorThroughThePocketFailsCleanly) {
    const PartState before = State();
    auto plane = doc_->AddRefPlane(MakePlaneRecord({13, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto f = Feature(true, static_cast<IJPlane*>(plane.Get()), IJPlane::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 826);
    ExpectUnchanged(before);
}

TEST_F(FastPatternTest, BadInputsAreRefused) {
    auto pattern = Rectangular(3, 2, 20, 20);
    const PartState before = State();
    auto wrongCount = Feature(false, U(pattern), IJPatternParameters::iid, parent_.Get(), 6);
    EXPECT_EQ(doc_->Recompute(wrongCount.Get()).status, E_INVALIDARG);
    auto wrongOwner = Feature(false, U(pattern), IJPatternParameters::iid, parent_.Get(), 7, IJConstructionBody::iid);
    EXPECT_EQ(doc_->Recompute(wrongOwner.Get()).status, E_INVALIDARG);
    auto noPattern = Feature(false, nullptr, IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(noPattern.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 825);
    ExpectUnchanged(before);
}

// The key of a copy's name: 9 + 8n bytes, little-endian, any length.
TEST(FastPatternKey, HoldsEveryPairLittleEndian) {
    PatternInstanceNames names;
    names.grownA.resize(31);
    names.grownB.resize(31);
    names.a = names.grownA.data();
    names.b = names.grownB.data();
    names.n = names.capacity = 31;
    for (int i = 0; i < 31; ++i) names.a[i] = 0x01020304 + i, names.b[i] = -1;
    const std::vector<std::uint8_t> key = FastPatternCopyKey(0x00010002, names);
    ASSERT_EQ(key.size(), 9u + 8u * 31u);
    EXPECT_EQ(key[0], 1);
    EXPECT_EQ(std::vector<std::uint8_t>(key.begin() + 1, key.begin() + 9),
              (std::vector<std::uint8_t>{2, 0, 1, 0, 31, 0, 0, 0}));
    const size_t last = 9 + 8 * 30;
    EXPECT_EQ(std::vector<std::uint8_t>(key.begin() + long(last), key.end()),
              (std::vector<std::uint8_t>{0x22, 0x03, 0x02, 0x01, 0xff, 0xff, 0xff, 0xff}));
}

}  // namespace

namespace {

// A 40 x 30 x 10 block with its vertical edge at (40, 0) rounded, radius 2.
// The round's boundary runs over four faces, so it has no capped volume:
// the face pattern copies it through local defeaturing, mirrored onto the
// edges at (0, 0) and (40, 30), whichever route it tries first.
int RoundedBlockEdge(int* block) {
    int err = GM_TEST_make_block(40, 30, 10, block);
    if (err) return err;
    int n = 0;
    GM_tag_t* edges = nullptr;
    if ((err = GM_BODY_ask_edges(*block, &n, &edges)) != 0) return err;
    GM_tag_t edge = 0;
    for (int i = 0; i < n && !edge; ++i) {
        const GM_box_t b = BodyBox(edges[i]);
        if (std::fabs(b.coord[0] - 40) < 1e-9 && std::fabs(b.coord[3] - 40) < 1e-9 && std::fabs(b.coord[1]) < 1e-9 &&
            std::fabs(b.coord[4]) < 1e-9)
            edge = edges[i];
    }
    GM_MEMORY_free(edges);
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend.propagate = GM_blend_propagate_no_c;
    o.blend.vary = GM_blend_vary_linear_c;
    o.blend.tolerance = 1e-5;
    GM_tag_t* set = nullptr;
    if ((err = GM_EDGE_set_blend_constant(1, &edge, 2.0, &o, &n, &set)) != 0) return err;
    GM_MEMORY_free(set);
    int nBlends = 0, fault = 0;
    GM_tag_t *blends = nullptr, *sources = nullptr;
    GM_tag_t faultEntities[2] = {0, 0};
    GM_blend_underlying_t* under = nullptr;
    err = GM_BODY_fix_blends(*block, nullptr, &nBlends, &blends, &under, &sources, &fault, faultEntities);
    GM_blend_underlying_f(nBlends, under);
    GM_MEMORY_free(sources);
    const int round = err == 0 && nBlends == 1 ? blends[0] : 0;
    GM_MEMORY_free(blends);
    return round;
}

// The reflection in the plane x = at (axis 0) or y = at (axis 1).
int MirrorIn(int axis, double at) {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[axis * 5] = -1;
    m[axis * 4 + 3] = 2 * at;
    int t = 0;
    EXPECT_EQ(pf::TransformCreate(m, &t), 0);
    return t;
}

TEST(FastPatternRound, RoundIsCopiedThroughLocalDefeaturing) {
    const double corner = 10 * (4 - kPi);  // the square corner less the quarter disc
    for (bool capFirst : {true, false}) {
        SCOPED_TRACE(capFirst ? "capped volume first" : "defeatured volume first");
        int block = 0;
        const int round = RoundedBlockEdge(&block);
        ASSERT_NE(round, 0);
        ASSERT_NEAR(BodyVolume(block), 12000 - corner, 1e-6);
        const int options[6] = {FuPatternOptionVersion, FuPatternTokenA1, FuPatternTokenB1,
                                capFirst ? FuPatternTokenCapFirst : FuPatternTokenCapLast,
                                capFirst ? FuPatternTokenDCapFirst : FuPatternTokenDCapLast, FuPatternTokenE1};
        pf::FacePatternResult result;
        ASSERT_EQ(pf::BodyPattern({round}, {MirrorIn(0, 20), MirrorIn(1, 15)}, options, result), 0);
        EXPECT_EQ(result.overall, FuPatternAllMade);
        ASSERT_EQ(result.entries.size(), 2u);
        for (const auto& e : result.entries) {
            EXPECT_EQ(e.status, FuPatternEntryMade);
            ASSERT_EQ(e.copies.size(), 1u);
            // Each copy is a round of the same area on its own edge.
            EXPECT_NEAR(BodyVolume(e.copies[0]), BodyVolume(round), 1e-6);
        }
        EXPECT_NEAR(BodyVolume(block), 12000 - 3 * corner, 1e-6);
        EXPECT_EQ(BodyFaceCount(block), 9);
        int faults = -1;
        EXPECT_EQ(pf::CheckBody(block, &faults), 0);
        EXPECT_EQ(faults, 0);
        EXPECT_TRUE(pf::IsEntity(round));
    }
}

}  // namespace

namespace {

// A pocket copied to where its mouth lies inside the material would leave
// a closed void: the entry fails as a miss and the body stays as it was.
TEST(FastPatternBuried, PocketCopiedIntoTheMaterialIsRefused) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), 0);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 10, 6, 10, 4), 0);
    std::vector<int> pocket;
    std::vector<int> all;
    ASSERT_EQ(pf::BodyAskFaces(block, all), 0);
    for (int f : all) {
        const GM_box_t b = BodyBox(f);
        if (b.coord[0] > 10 - 1e-9 && b.coord[3] < 16 + 1e-9 && b.coord[1] > 10 - 1e-9 && b.coord[4] < 16 + 1e-9 &&
            b.coord[2] > 6 - 1e-9 && b.coord[5] < 10 + 1e-9)
            pocket.push_back(f);
    }
    ASSERT_EQ(pocket.size(), 5u);
    const double before = BodyVolume(block);
    ASSERT_NEAR(before, 12000 - 144, 1e-6);
    // Down by 5: the pocket would run from z = 1 to 5, closed all round;
    // beside it by 20 along x: a real copy.
    const double down[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1};
    const double along[16] = {1, 0, 0, 20, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int buried = 0, beside = 0;
    ASSERT_EQ(pf::TransformCreate(down, &buried), 0);
    ASSERT_EQ(pf::TransformCreate(along, &beside), 0);
    const int options[6] = {FuPatternOptionVersion, FuPatternTokenA1, FuPatternTokenB1, FuPatternTokenCapFirst,
                            FuPatternTokenDCapFirst, FuPatternTokenE1};
    pf::FacePatternResult result;
    ASSERT_EQ(pf::BodyPattern(pocket, {buried}, options, result), 0);
    EXPECT_EQ(result.overall, FuPatternNoneMade);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].status, FuPatternEntryMissed);
    EXPECT_NEAR(BodyVolume(block), before, 1e-9);
    EXPECT_EQ(BodyFaceCount(block), 11);

    ASSERT_EQ(pf::BodyPattern(pocket, {buried, beside}, options, result), 0);
    EXPECT_EQ(result.overall, FuPatternSomeMade);
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].status, FuPatternEntryMissed);
    EXPECT_EQ(result.entries[1].status, FuPatternEntryMade);
    EXPECT_NEAR(BodyVolume(block), before - 144, 1e-6);
    EXPECT_EQ(BodyFaceCount(block), 16);
}

}  // namespace

// ---- groups and sheet-metal faces followed to the copies ------------------------------------

namespace {

class FastPatternFollowTest : public FastPatternTest {
protected:
    // The pocket's five faces: the floor at z 6 and the four walls.
    std::vector<int> PocketFaces(double x0) const {
        std::vector<int> faces, out;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (b.coord[0] > x0 - 1e-6 && b.coord[3] < x0 + 6 + 1e-6 && b.coord[1] > 10 - 1e-6 &&
                b.coord[4] < 16 + 1e-6 && b.coord[2] > 6 - 1e-6 && b.coord[5] < 10 + 1e-6)
                out.push_back(f);
        }
        return out;
    }
    // The pocket wall in the plane x = x.
    int WallAt(double x) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[0] - x) < 1e-6 && std::fabs(b.coord[3] - x) < 1e-6 && b.coord[2] > 5)
                return f;
        }
        return 0;
    }
    static std::vector<int> Groups(int body) {
        std::vector<int> g;
        EXPECT_EQ(pf::PartAskGroups(body, g), 0);
        return g;
    }
    static std::vector<int> Members(int group) {
        std::vector<int> m;
        EXPECT_EQ(pf::GroupAskEntities(group, m), 0);
        return m;
    }
    // Every label on the body and its topology: (owner, value).
    std::vector<std::pair<int, int>> Labels() const {
        std::vector<int> attribs;
        pf::AskAllAttribs(Body(), pf::GetAttdef(pf::Attdef::Label), attribs);
        std::vector<std::pair<int, int>> out;
        for (int a : attribs) {
            int owner = 0;
            std::vector<int> v;
            pf::AttribAskOwner(a, &owner);
            pf::AttribAskInts(a, 0, v);
            out.emplace_back(owner, v.empty() ? 0 : v[0]);
        }
        return out;
    }
};

// The pocket's faces form a plain group carrying host data, and a group of
// its floor is a pattern occurrence: each made copy gets a group of its five
// faces with the host data; the occurrence group gets none; no tracking
// label stays behind, and a label that already held the group's tag stays.
TEST_F(FastPatternFollowTest, PlainGroupGetsAGroupOfEveryCopy) {
    const std::vector<int> seeds = PocketFaces(10);
    ASSERT_EQ(seeds.size(), 5u);
    int plain = 0, occurrence = 0;
    ASSERT_EQ(pf::GroupCreate(seeds, &plain), 0);
    ASSERT_EQ(pf::GroupCreate({FloorAt(13, 13, 6)}, &occurrence), 0);
    ASSERT_EQ(pf::AttribCreateInt(occurrence, pf::PatternOccurrenceAttdef(), 0), 0);
    const char hostData[] = "segment 7";
    ASSERT_EQ(pf::AttachGroupAttribute(plain, hostData, int(sizeof hostData), 0), 0);
    const int bottom = FloorAt(50, 30, 0);
    ASSERT_NE(bottom, 0);
    ASSERT_EQ(pf::SetLabel(bottom, plain), 0);

    auto f = Feature(false, U(Rectangular(3, 1, 20, 0)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 3 * kFastPocketVolume, 1e-6);
    EXPECT_TRUE(Valid());

    const std::vector<int> groups = Groups(Body());
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0], plain);
    EXPECT_EQ(groups[1], occurrence);
    EXPECT_EQ(Members(plain), seeds);
    for (size_t k = 2; k < groups.size(); ++k) {
        const double x0 = k == 2 ? 30 : 50;
        std::vector<int> members = Members(groups[k]), expected = PocketFaces(x0);
        std::sort(members.begin(), members.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(members, expected) << "copy at x " << x0;
        int cls = 0;
        EXPECT_EQ(pf::GroupAskClass(groups[k], &cls), 0);
        EXPECT_EQ(cls, GM_CLASS_face);
        std::vector<std::uint8_t> data;
        int partition = -1;
        EXPECT_EQ(pf::AskGroupAttribute(groups[k], data, &partition), 0);
        EXPECT_EQ(std::string(data.begin(), data.end()), std::string(hostData, sizeof hostData));
        int attrib = 0;
        EXPECT_EQ(pf::EntityAskFirstAttrib(groups[k], pf::PatternOccurrenceAttdef(), &attrib), 0);
        EXPECT_EQ(attrib, 0);
    }
    EXPECT_EQ(Labels(), (std::vector<std::pair<int, int>>{{bottom, plain}}));
}

// The mirror labels again for its retry and gives its one copy a group.
TEST_F(FastPatternFollowTest, MirrorCopyJoinsACopyGroup) {
    int plain = 0;
    ASSERT_EQ(pf::GroupCreate(PocketFaces(10), &plain), 0);
    auto plane = doc_->AddRefPlane(MakePlaneRecord({50, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto f = Feature(true, static_cast<IJPlane*>(plane.Get()), IJPlane::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::vector<int> groups = Groups(Body());
    ASSERT_EQ(groups.size(), 2u);
    std::vector<int> members = Members(groups[1]), expected = PocketFaces(84);
    std::sort(members.begin(), members.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(members, expected);
    EXPECT_TRUE(Labels().empty());
}

// A group of the floor and its four edges: each copy's group holds the
// copy's floor and its four edges.
TEST_F(FastPatternFollowTest, MixedGroupTakesTheCopiesEdges) {
    const int floor = FloorAt(13, 13, 6);
    std::vector<int> members{floor};
    ASSERT_EQ(pf::FaceAskEdges(floor, members), 0);
    members.insert(members.begin(), floor);
    ASSERT_EQ(members.size(), 5u);
    int mixed = 0;
    ASSERT_EQ(pf::GroupCreate(members, &mixed), 0);
    auto f = Feature(false, U(Rectangular(2, 1, 20, 0)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::vector<int> groups = Groups(Body());
    ASSERT_EQ(groups.size(), 2u);
    const int copyFloor = FloorAt(33, 13, 6);
    std::vector<int> expected{copyFloor};
    ASSERT_EQ(pf::FaceAskEdges(copyFloor, expected), 0);
    expected.insert(expected.begin(), copyFloor);
    std::vector<int> got = Members(groups[1]);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    int cls = 0;
    EXPECT_EQ(pf::GroupAskClass(groups[1], &cls), 0);
    EXPECT_EQ(cls, GM_GROUP_class_mixed);
    EXPECT_TRUE(Labels().empty());
}

// Nothing copied: groups, their members and attributes, and labels as before;
// the naming bracket was closed, so a later pattern in the document runs.
TEST_F(FastPatternFollowTest, FailureLeavesGroupsAndLabelsAsTheyWere) {
    int plain = 0;
    const std::vector<int> seeds = PocketFaces(10);
    ASSERT_EQ(pf::GroupCreate(seeds, &plain), 0);
    const char hostData[] = "segment 2";
    ASSERT_EQ(pf::AttachGroupAttribute(plain, hostData, int(sizeof hostData), 0), 0);
    const PartState before = State();
    std::vector<int> attribsBefore, groupAttribsBefore, attribs, groupAttribs;
    ASSERT_EQ(pf::AskAllAttribs(Body(), 0, attribsBefore), 0);
    ASSERT_EQ(pf::EntityAskAttribs(plain, 0, groupAttribsBefore), 0);
    auto f = Feature(false, U(Rectangular(3, 1, 200, 0)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 826);
    ExpectUnchanged(before);
    EXPECT_EQ(Groups(Body()), std::vector<int>{plain});
    EXPECT_EQ(Members(plain), seeds);
    EXPECT_TRUE(Labels().empty());
    ASSERT_EQ(pf::AskAllAttribs(Body(), 0, attribs), 0);
    ASSERT_EQ(pf::EntityAskAttribs(plain, 0, groupAttribs), 0);
    EXPECT_EQ(attribs, attribsBefore);
    EXPECT_EQ(groupAttribs, groupAttribsBefore);

    auto g = Feature(false, U(Rectangular(2, 1, 20, 0)), IJPatternParameters::iid, parent_.Get());
    r = doc_->Recompute(g.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(Groups(Body()).size(), 2u);
    EXPECT_TRUE(Labels().empty());
}

// A sheet-metal part: the pocket floor (a wall face) and its wall at x = 10
// (a bend face) are linked to each other. Each copied pair gets new ids of
// its own and is linked to each other; the seeds keep theirs.
TEST_F(FastPatternFollowTest, SheetMetalCopiesAreLinkedToEachOther) {
    const FuSheetMetalBodyData part{1, 1.0, 1.0, 0.33};
    ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &part), 0);
    const int floor = FloorAt(13, 13, 6), wall = WallAt(10);
    ASSERT_NE(floor, 0);
    ASSERT_NE(wall, 0);
    constexpr int kOwner = 7;
    ASSERT_EQ(FuSetSheetMetalFace(floor, FuSheetFaceWall, 1), 0);
    ASSERT_EQ(FuSetSheetMetalFace(wall, FuSheetFaceBend, 2), 0);
    FuSheetMetalData floorData{kOwner, 1}, wallData{kOwner, 2};
    ASSERT_EQ(FuSetSheetMetalData(pf::SheetMetalFaceAttrib(floor), &floorData, 1), 0);
    ASSERT_EQ(FuSetSheetMetalData(pf::SheetMetalFaceAttrib(wall), &wallData, 1), 0);
    ASSERT_EQ(FuCopySheetMetalData(pf::SheetMetalFaceAttrib(floor), &wallData, 1), 0);
    ASSERT_EQ(FuCopySheetMetalData(pf::SheetMetalFaceAttrib(wall), &floorData, 1), 0);

    auto f = Feature(false, U(Rectangular(3, 1, 20, 0)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 3 * kFastPocketVolume, 1e-6);

    auto dataOf = [](int face, bool link) {
        FuSheetMetalData d{};
        const int a = pf::SheetMetalFaceAttrib(face);
        EXPECT_NE(a, 0) << "face " << face;
        EXPECT_EQ(link ? FuAskSheetMetalLink(a, &d) : FuAskSheetMetalData(a, &d), 0);
        return std::make_pair(d.id1, d.id2);
    };
    EXPECT_EQ(dataOf(floor, false), std::make_pair(kOwner, 1));
    EXPECT_EQ(dataOf(floor, true), std::make_pair(kOwner, 2));
    EXPECT_EQ(dataOf(wall, false), std::make_pair(kOwner, 2));
    EXPECT_EQ(dataOf(wall, true), std::make_pair(kOwner, 1));
    std::set<std::pair<int, int>> ids{{kOwner, 1}, {kOwner, 2}};
    for (double x : {30.0, 50.0}) {
        const int copyFloor = FloorAt(x + 3, 13, 6), copyWall = WallAt(x);
        ASSERT_NE(copyFloor, 0);
        ASSERT_NE(copyWall, 0);
        EXPECT_TRUE(FuAskWallFaceAttrib(copyFloor));
        EXPECT_TRUE(FuAskBendFaceAttrib(copyWall));
        const auto fd = dataOf(copyFloor, false), wd = dataOf(copyWall, false);
        EXPECT_EQ(fd.first, kOwner);
        EXPECT_EQ(wd.first, kOwner);
        EXPECT_TRUE(ids.insert(fd).second) << "copy floor at x " << x << " reuses an id";
        EXPECT_TRUE(ids.insert(wd).second) << "copy wall at x " << x << " reuses an id";
        EXPECT_EQ(dataOf(copyFloor, true), wd);
        EXPECT_EQ(dataOf(copyWall, true), fd);
    }
}

// The sheet-metal data calls on their own: validity, new ids above the
// body's, and refusal of data without ids.
TEST_F(FastPatternFollowTest, SheetMetalDataCalls) {
    const int floor = FloorAt(13, 13, 6), wall = WallAt(10);
    ASSERT_EQ(FuSetSheetMetalFace(floor, FuSheetFaceWall, 1), 0);
    ASSERT_EQ(FuSetSheetMetalFace(wall, FuSheetFaceBend, 2), 0);
    const int a = pf::SheetMetalFaceAttrib(floor), b = pf::SheetMetalFaceAttrib(wall);
    FuSheetMetalData d{};
    ASSERT_EQ(FuAskSheetMetalData(a, &d), 0);
    EXPECT_FALSE(FuIsSheetMetalDataValid(&d));
    FuSheetMetalData none{0, 5}, negative{3, -1};
    EXPECT_NE(FuSetSheetMetalData(a, &none, 1), 0);
    EXPECT_NE(FuSetSheetMetalData(a, &negative, 1), 0);
    FuSheetMetalData high{3, 40};
    ASSERT_EQ(FuSetSheetMetalData(b, &high, 1), 0);
    FuSheetMetalData fresh{3, 0};
    ASSERT_EQ(FuSetSheetMetalData(a, &fresh, 0), 0);
    EXPECT_EQ(fresh.id1, 3);
    EXPECT_EQ(fresh.id2, 41);
    ASSERT_EQ(FuAskSheetMetalData(a, &d), 0);
    EXPECT_EQ(d.id2, 41);
    EXPECT_EQ(FuAskWallFaceAttrib(wall), 0);
    EXPECT_EQ(FuAskBendFaceAttrib(floor), 0);
}

}  // namespace

namespace {

std::string FastJournalText(const char* file) {
    std::ifstream in(JDiagnosticsDirectory() + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t FastCountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Under debug flag 5 the copying's inputs and outcome are journalled under
// the feature's name (the first attempt's option record: version 6, so cap
// first and token E 23271); under flag 17 the kernel call with tokens A to
// E and the overall status; nothing without the flags.
TEST_F(FastPatternTest, CopyingIsJournalledUnderItsFlags) {
    const std::string inputs = "pattern label=\"\" name=\"FastPattern\"";
    const std::string options = "options=[4,21311,21301,21341,21350,23271]";
    const std::string call = "FuBodyPattern";
    const size_t before = FastCountOf(FastJournalText("kernel_calls.journal"), inputs);
    const size_t callsBefore = FastCountOf(FastJournalText("kernel_calls.txt"), call);

    auto quiet = Feature(false, U(Rectangular(2, 1, 20, 0)), IJPatternParameters::iid, parent_.Get());
    ASSERT_EQ(doc_->Recompute(quiet.Get()).status, S_OK);
    EXPECT_EQ(FastCountOf(FastJournalText("kernel_calls.journal"), inputs), before);
    EXPECT_EQ(FastCountOf(FastJournalText("kernel_calls.txt"), call), callsBefore);

    setenv("TARNBROOK_DEBUG_FLAGS", "5,17", 1);
    auto f = Feature(false, U(Rectangular(1, 2, 0, 20)), IJPatternParameters::iid, parent_.Get());
    RecomputeResult r = doc_->Recompute(f.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::string journal = FastJournalText("kernel_calls.journal");
    EXPECT_EQ(FastCountOf(journal, inputs), before + 1);
    const size_t at = journal.rfind(inputs);
    ASSERT_NE(at, std::string::npos);
    const std::string line = journal.substr(at, journal.find('\n', at) - at);
    EXPECT_NE(line.find(options), std::string::npos) << line;
    EXPECT_NE(line.find(" seeds=["), std::string::npos) << line;
    EXPECT_NE(journal.find("pattern-result label=\"\" name=\"FastPattern\" error=0 overall=21360 entries=[21320:[",
                           at),
              std::string::npos)
        << journal.substr(at);
    const std::string calls = FastJournalText("kernel_calls.txt");
    EXPECT_EQ(FastCountOf(calls, call), callsBefore + 1);
    EXPECT_NE(calls.find("version=4 A=21311 B=21301 C=21341 D=21350 E=23271 overall=21360 -> 0"),
              std::string::npos)
        << calls;
    EXPECT_STREQ(FuAskKernelCallLabel(), "");
}

// The stored references a host keeps to faces of the pattern: the floor and
// the wall at the low x of occurrence (row 2, column 1) and the floor of the
// mirror's copy. Their faces are named under the bind function with the
// occurrence's index (2 | 1 << 16; the mirror's copy 1), and each path finds
// exactly its face, with the same name ids, when the counts grow, the
// spacing changes and the block and the pocket change upstream.
class FastPatternNames : public FastPatternTest {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 100, 60, 10.0);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        parent_ = Extrusion("JMCutoutFunction", 10, 10, 6, 4.0);
        RecomputeResult r = doc_->Recompute(parent_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    }
    // The face in the plane x = at whose box is centred at (cy, cz) across y and z.
    int WallAt(double at, double cy, double cz) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[0] - at) < 1e-6 && std::fabs(b.coord[3] - at) < 1e-6 &&
                std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) < 1e-6 &&
                std::fabs((b.coord[2] + b.coord[5]) / 2 - cz) < 1e-6)
                return f;
        }
        return 0;
    }
    // The block's sketch made dx long (its bottom, right and top lines).
    void BlockLength(double dx) {
        std::vector<JIDREF> elements;
        ASSERT_TRUE(block_->Inputs()->IsList(2, &elements));
        ASSERT_EQ(elements.size(), 1u);
        auto* sketch = static_cast<HostProfile*>(static_cast<IJProfile*>(elements[0].object));
        ASSERT_TRUE(sketch->Reshape(1, {0, 0, 0}, {dx, 0, 0}));
        ASSERT_TRUE(sketch->Reshape(2, {dx, 0, 0}, {dx, 60, 0}));
        ASSERT_TRUE(sketch->Reshape(3, {dx, 60, 0}, {0, 60, 0}));
    }
    // The occurrence index in a copy's key (bytes 1 to 4, little-endian), -1 without a key.
    static long long KeyIndex(const std::vector<unsigned char>& key) {
        if (key.size() < 9 || key[0] != 1) return -1;
        return std::int32_t(std::uint32_t(key[1]) | std::uint32_t(key[2]) << 8 | std::uint32_t(key[3]) << 16 |
                            std::uint32_t(key[4]) << 24);
    }
    ComPtr<HostFeature> block_;
};

TEST_F(FastPatternNames, StoredPathsKeepTheirFaces) {
    auto pattern = Rectangular(3, 2, 20, 20);
    auto f = Feature(false, U(pattern), IJPatternParameters::iid, parent_.Get());
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    auto plane = doc_->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    auto m = Feature(true, static_cast<IJPlane*>(plane.Get()), IJPlane::iid, parent_.Get());
    ASSERT_EQ(doc_->Recompute(m.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 7 * kFastPocketVolume, 1e-6);  // 58,992
    EXPECT_EQ(BodyFaceCount(Body()), 41);

    const std::vector<int> start = {FloorAt(53, 33, 6), WallAt(50, 33, 8), FloorAt(13, 47, 6)};
    const long long indices[] = {2 | 1 << 16, 2 | 1 << 16, 1};
    std::vector<std::vector<unsigned char>> paths;
    std::vector<std::vector<int>> ids;
    for (size_t i = 0; i < start.size(); ++i) {
        ASSERT_NE(start[i], 0) << "face " << i;
        const std::vector<unsigned char> key = BoundNameKey(start[i], kFastPatternBindFunction);
        EXPECT_EQ(KeyIndex(key), indices[i]) << "face " << i;
        // n pairs follow the head: 9 + 8n bytes.
        ASSERT_GE(key.size(), 17u);
        EXPECT_EQ(key.size(), 9u + 8u * key[5]) << "face " << i;
        paths.push_back(EntityPathBytes(start[i], Body(), nullptr));
        ids.push_back(EntityNameInts(start[i]));
        ASSERT_FALSE(paths.back().empty());
        ASSERT_FALSE(ids.back().empty());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);

    struct Step {
        const char* what;
        double floorX, depthZ, volume;
    };
    const Step steps[] = {{"counts 4 x 2", 53, 6, kFastBlockVolume - 9 * kFastPocketVolume},
                          {"spacing 25", 63, 6, kFastBlockVolume - 9 * kFastPocketVolume},
                          {"block 120 long, pocket 6 deep", 63, 4, 72000.0 - 9 * 216.0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.depthZ == 6) {
            pattern->SetRectangular(4, 2, s.floorX == 53 ? 20 : 25, 20);
            RecomputeResult r = doc_->Regenerate(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        } else {
            BlockLength(120);
            parent_->Inputs()->ValueAt(6)->SetValue(6.0);
            ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
            for (HostFeature* next : {parent_.Get(), f.Get()}) {
                RecomputeResult r = doc_->Recompute(next);
                ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            }
        }
        RecomputeResult r = doc_->Recompute(m.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), s.volume, 1e-6);  // 58,704; 58,704; 70,056
        EXPECT_EQ(BodyFaceCount(Body()), 51);
        EXPECT_TRUE(Valid());
        const double wallZ = (s.depthZ + 10) / 2;
        const std::vector<int> now = {FloorAt(s.floorX, 33, s.depthZ), WallAt(s.floorX - 3, 33, wallZ),
                                      FloorAt(13, 47, s.depthZ)};
        for (size_t i = 0; i < now.size(); ++i) {
            ASSERT_NE(now[i], 0) << "face " << i;
            EXPECT_EQ(ResolveStoredPath(paths[i], Body()), std::vector<int>{now[i]}) << "path " << i;
            EXPECT_EQ(EntityNameInts(now[i]), ids[i]) << "face " << i;
        }
    }
}

// The option record of the first attempt by feature version: the route
// tokens C and D put local defeaturing first below version 3 and capping
// first from version 3; token E changes from version 6. A and B never depend
// on the version. Read from the flag-17 journal of the body pattern call.
TEST_F(FastPatternTest, OptionTokensFollowTheFeatureVersion) {
    const struct {
        int version;
        const char* record;
    } rows[] = {
        {0, "version=4 A=21311 B=21301 C=21340 D=21351 E=23270 "},
        {2, "version=4 A=21311 B=21301 C=21340 D=21351 E=23270 "},
        {3, "version=4 A=21311 B=21301 C=21341 D=21350 E=23270 "},
        {5, "version=4 A=21311 B=21301 C=21341 D=21350 E=23270 "},
        {6, "version=4 A=21311 B=21301 C=21341 D=21350 E=23271 "},
        {9, "version=4 A=21311 B=21301 C=21341 D=21350 E=23271 "},
    };
    // Each row's copy of the pocket lands clear of the earlier rows' copies.
    double spacing = 15.0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        auto f = Feature(false, U(Rectangular(2, 1, spacing, 0)), IJPatternParameters::iid, parent_.Get());
        spacing += 10.0;
        f->SetVersion(row.version);
        const size_t before = FastCountOf(FastJournalText("kernel_calls.txt"), row.record);
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(FastCountOf(FastJournalText("kernel_calls.txt"), row.record), before + 1) << row.record;
    }
    EXPECT_NEAR(BodyVolume(Body()), kFastBlockVolume - 7 * kFastPocketVolume, 1e-6);
    EXPECT_TRUE(Valid());
}

// A copy that lies off the body makes nothing, so the second attempt swaps
// the route order of the first: cap first below version 3, local
// defeaturing first from version 3. Neither makes a copy (826), and the part
// stays as it was.
TEST_F(FastPatternTest, RetrySwapsTheRouteTokens) {
    const struct {
        int version;
        const char* first;
        const char* second;
    } rows[] = {
        {2, "C=21340 D=21351 E=23270 overall=21362", "C=21341 D=21350 E=23270 overall=21362"},
        {3, "C=21341 D=21350 E=23270 overall=21362", "C=21340 D=21351 E=23270 overall=21362"},
        {6, "C=21341 D=21350 E=23271 overall=21362", "C=21340 D=21351 E=23271 overall=21362"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        const PartState before = State();
        auto f = Feature(false, U(Rectangular(2, 1, 200 + row.version, 0)), IJPatternParameters::iid, parent_.Get());
        f->SetVersion(row.version);
        const std::string old = FastJournalText("kernel_calls.txt");
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        EXPECT_TRUE(FAILED(r.status));
        EXPECT_EQ(r.featureError, 826);
        const std::string added = FastJournalText("kernel_calls.txt").substr(old.size());
        const size_t first = added.find(row.first);
        ASSERT_NE(first, std::string::npos) << added;
        EXPECT_NE(added.find(row.second, first), std::string::npos) << added;
        EXPECT_EQ(FastCountOf(added, "FuBodyPattern"), 2u) << added;
        ExpectUnchanged(before);
    }
}

// A spatial pattern source that is also a feature (a user-defined pattern)
// and lists no transforms.
class EmptyTransformFeature final : public ComObject<EmptyTransformFeature, IJFeature, IJPatternTransforms> {
public:
    explicit EmptyTransformFeature(int type) : type_(type) {}
    HRESULT GetDomain(IUnknown** domain) override {
        *domain = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFeatureType(int* type) override {
        *type = type_;
        return S_OK;
    }
    HRESULT GetNamingId(int* id) override {
        *id = 0;
        return E_NOTIMPL;
    }
    HRESULT GetMonikerTable(IUnknown** table) override {
        *table = nullptr;
        return S_FALSE;
    }
    HRESULT GetName(const char** name) override {
        *name = "UserPattern";
        return S_OK;
    }
    HRESULT GetSpatialOccurrences(OccurrenceList* list, int /*flag*/) override {
        *list = OccurrenceList{};
        return S_OK;
    }
    HRESULT GetCounts(int* count1, int* count2) override {
        *count1 = 0;
        *count2 = 0;
        return S_OK;
    }

private:
    const int type_;
};

// The same list from an object that is no feature.
class EmptyTransforms final : public ComObject<EmptyTransforms, IJPatternTransforms> {
public:
    HRESULT GetSpatialOccurrences(OccurrenceList* list, int /*flag*/) override {
        *list = OccurrenceList{};
        return S_OK;
    }
    HRESULT GetCounts(int* count1, int* count2) override {
        *count1 = 0;
        *count2 = 0;
        return S_OK;
    }
};

// An empty spatial pattern fails and posts the feature type of the object
// that lists the transforms; one that is no feature posts "no pattern"
// (825). Either way the part stays as it was.
TEST_F(FastPatternTest, EmptySpatialPatternPostsTheTransformOwnersType) {
    const struct {
        int type;  // 0: a transform list that is no feature
        int featureError;
    } rows[] = {{62, 62}, {63, 63}, {0, 825}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const PartState before = State();
        ComPtr<IJPatternTransforms> source;
        if (row.type)
            source = ComPtr<IJPatternTransforms>(ComMake<EmptyTransformFeature>(row.type));
        else
            source = ComPtr<IJPatternTransforms>(ComMake<EmptyTransforms>());
        int type = -1;
        EXPECT_EQ(FuAskFeatureType(source.Get(), &type), row.type ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(type, row.type);
        auto f = Feature(false, source.Get(), IJPatternTransforms::iid, parent_.Get());
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_TRUE(FAILED(r.status));
        EXPECT_EQ(r.featureError, row.featureError);
        ExpectUnchanged(before);
        EXPECT_TRUE(Valid());
    }
    int type = -1;
    EXPECT_EQ(FuAskFeatureType(nullptr, &type), E_POINTER);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(FuAskFeatureType(static_cast<IJFeature*>(parent_.Get()), &type), S_OK);
    EXPECT_EQ(type, 1);
}

}  // namespace
