// The body pattern driven as a host drives it: a 10 x 10 x 10 block made by
// a protrusion, patterned by rectangular, circular and spatial patterns and
// mirrored; results checked by volume, face count and validity, failures by
// the part left exactly as it was.
#include "pattern/BodyPattern.h"

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "base_block.h"

using namespace tbhost;

namespace {

constexpr int kFeatureErrorNoPattern = 825;

class BodyPatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto f = AddBaseBlock(doc_.Get(), 10, 10, 10.0);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), 1000.0, 1e-6);
    }

    // The body pattern feature on the pattern object (null: input 2 absent).
    ComPtr<HostFeature> Feature(IUnknown* pattern, const IID& iid, int version = 1, int count = 7,
                                const IID& ownerIid = IJBodyOwner::iid) {
        auto f = doc_->AddFeature("BodyPattern", 62, version);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), ownerIid);
        if (pattern && count > 2) args->Set(2, pattern, iid);
        f->SetRecompute("JMBodyPatternFunction", std::move(args));
        return f;
    }
    ComPtr<HostPattern> Rectangular(int n1, int n2, double s1, double s2) {
        auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        pattern->SetRectangular(n1, n2, s1, s2);
        return pattern;
    }
    static IUnknown* U(const ComPtr<HostPattern>& p) { return static_cast<IJPatternParameters*>(p.Get()); }

    int Body() const { return doc_->Part()->Body(); }
    bool Valid(int body) const {
        int faults = -1;
        return pf::CheckBody(body, &faults) == 0 && faults == 0;
    }
    // The face of the body lying in the plane x = at, facing +x or -x.
    int FaceAtX(double at) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[0] - at) < 1e-6 && std::fabs(b.coord[3] - at) < 1e-6) return f;
        }
        return 0;
    }
    // The ids of every name of the entity.
    std::vector<int> NameIds(int entity) const {
        std::vector<int> ids;
        pf::AskEntityNameInts(entity, ids);
        return ids;
    }

    ComPtr<HostDocument> doc_;
};

struct PatternCase {
    const char* name;
    int n1, n2;
    double s1, s2;
    double volume;
    int faces;
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class RectangularBodyPattern : public BodyPatternTest, public ::testing::WithParamInterface<PatternCase> {};

// Copies apart stay lumps of one body; overlapping and touching copies merge.
TEST_P(RectangularBodyPattern, UnitesEveryCopy) {
    const PatternCase& c = GetParam();
    auto pattern = Rectangular(c.n1, c.n2, c.s1, c.s2);
    auto f = Feature(U(pattern), IJPatternParameters::iid);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.postings, 1);
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), c.faces);
    EXPECT_TRUE(Valid(Body()));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RectangularBodyPattern,
    ::testing::Values(PatternCase{"threeApart", 3, 1, 15, 0, 3000, 18},
                      // The union keeps coplanar faces split where the copies meet.
                      PatternCase{"threeOverlapping", 3, 1, 5, 0, 2000, 18},
                      PatternCase{"threeTouching", 3, 1, 10, 0, 3000, 14},
                      PatternCase{"twoByTwoApart", 2, 2, 15, 20, 4000, 24},
                      PatternCase{"parentOnly", 1, 1, 15, 0, 1000, 6}),
    [](const ::testing::TestParamInfo<PatternCase>& i) { return std::string(i.param.name); });

TEST_F(BodyPatternTest, SuppressedCellsAreLeftOut) {
    auto pattern = Rectangular(3, 1, 15, 0);
    pattern->Suppress(1, 0);
    auto f = Feature(U(pattern), IJPatternParameters::iid);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 2000.0, 1e-6);
    EXPECT_NE(FaceAtX(40.0), 0);
    EXPECT_EQ(FaceAtX(25.0), 0);
}

TEST_F(BodyPatternTest, CircularPatternTurnsCopiesAboutTheCentre) {
    auto pattern = doc_->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    pattern->SetCircular(4, M_PI / 2, 20.0, 5.0);
    auto f = Feature(U(pattern), IJPatternParameters::iid);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 4000.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 24);
    const GM_box_t box = BodyBox(Body());  // the four squares around (20, 5)
    EXPECT_NEAR(box.coord[0], 0.0, 1e-6);
    EXPECT_NEAR(box.coord[1], -15.0, 1e-6);
    EXPECT_NEAR(box.coord[3], 40.0, 1e-6);
    EXPECT_NEAR(box.coord[4], 25.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(BodyPatternTest, MirrorAndSpatialPatterns) {
    // Mirror in x = 12: the copy at [14, 24].
    auto plane = doc_->AddRefPlane(MakePlaneRecord({12, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto f = Feature(static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 2000.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 12);
    EXPECT_NE(FaceAtX(24.0), 0);
    EXPECT_TRUE(Valid(Body()));

    // A user-defined pattern: the parent and a copy 20 up.
    auto spatial = doc_->AddPatternTransforms();
    std::vector<SpatialOccurrence> records(2);
    JMMakeIdentityTransform(&records[0].transform);
    records[1].index = 1;
    records[1].transform = McMakeTranslation({0, 0, 20});
    spatial->SetOccurrences(records);
    auto g = Feature(static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid);
    ASSERT_EQ(doc_->Recompute(g.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 4000.0, 1e-6);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 30.0, 1e-6);
}

TEST_F(BodyPatternTest, CopiesKeepTheirNamesWhenTheCountChanges) {
    auto pattern = Rectangular(3, 1, 15, 0);
    auto f = Feature(U(pattern), IJPatternParameters::iid);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    // Stored paths to the far faces of copies 1 and 2.
    NmPath* copy1 = nullptr;
    NmPath* copy2 = nullptr;
    ASSERT_EQ(NmCreateEntityPath(FaceAtX(25.0), Body(), nullptr, &copy1, nullptr, 1), S_OK);
    ASSERT_EQ(NmCreateEntityPath(FaceAtX(40.0), Body(), nullptr, &copy2, nullptr, 1), S_OK);
    auto resolve = [&](NmPath* path) {
        TAG_LIST bodies, found;
        bodies.Add(Body());
        NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 0);
        std::vector<int> faces;
        for (int i = 0; i < found.Count(); ++i)
            if (found[i]) faces.push_back(found[i]);
        return faces;
    };
    // Each copy's names differ from the others': one face each.
    EXPECT_EQ(resolve(copy1), std::vector<int>{FaceAtX(25.0)});
    EXPECT_EQ(resolve(copy2), std::vector<int>{FaceAtX(40.0)});

    pattern->SetRectangular(4, 1, 15, 0);
    ASSERT_EQ(doc_->Regenerate(f.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 4000.0, 1e-6);
    EXPECT_EQ(resolve(copy1), std::vector<int>{FaceAtX(25.0)});
    EXPECT_EQ(resolve(copy2), std::vector<int>{FaceAtX(40.0)});
    NmFreePath(copy1);
    NmFreePath(copy2);
}

// Failures post once and leave the part exactly as it was.
TEST_F(BodyPatternTest, FailuresLeaveThePartAsItWas) {
    const int body = Body();
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    auto expectUnchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(BodyVolume(Body()), 1000.0, 1e-9);
        std::vector<int> now;
        pf::BodyAskFaces(Body(), now);
        EXPECT_EQ(now, faces);
    };

    RecomputeResult r = doc_->Recompute(Feature(nullptr, GUID_NULL).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorNoPattern);
    EXPECT_EQ(r.postings, 1);
    expectUnchanged("no pattern");

    auto pattern = Rectangular(3, 1, 15, 0);
    r = doc_->Recompute(Feature(U(pattern), IJPatternParameters::iid, 1, 6).Get());
    EXPECT_EQ(r.status, E_INVALIDARG);
    EXPECT_EQ(r.postings, 0);
    expectUnchanged("six inputs");

    r = doc_->Recompute(Feature(U(pattern), IJPatternParameters::iid, 1, 7, IJConstructionBody::iid).Get());
    EXPECT_EQ(r.status, E_INVALIDARG);
    expectUnchanged("owner under another IID");

    pattern->FailWith(E_FAIL);
    r = doc_->Recompute(Feature(U(pattern), IJPatternParameters::iid).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    expectUnchanged("occurrences unreadable");

    // A shear is no rigid motion: the kernel refuses it.
    auto spatial = doc_->AddPatternTransforms();
    std::vector<SpatialOccurrence> records(2);
    JMMakeIdentityTransform(&records[0].transform);
    records[1].index = 1;
    records[1].transform = McMakeTranslation({0, 0, 20});
    records[1].transform.matrix.m[1] = 0.5;
    spatial->SetOccurrences(records);
    r = doc_->Recompute(Feature(static_cast<IJPatternTransforms*>(spatial.Get()), IJPatternTransforms::iid).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);
    expectUnchanged("shear");
}

}  // namespace

namespace {

// Copies of a 10-block around a 10-block at origin: one apart, one
// overlapping by half, one sharing the face x = 0.
std::vector<int> ClashingCopies() {
    std::vector<int> copies;
    for (double x : {15.0, 5.0, -10.0}) {
        int copy = 0;
        EXPECT_EQ(GM_TEST_make_block(10, 10, 10, &copy), 0);
        EXPECT_EQ(pf::BodyTranslate(copy, {x, 0, 0}), 0);
        copies.push_back(copy);
    }
    return copies;
}

TEST_F(BodyPatternTest, OptimizedUnionMatchesTheOrdinaryOne) {
    int ordinary = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &ordinary), 0);
    std::vector<int> all = ClashingCopies();
    const GM_boolean_o10_t unite = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, false, false);
    int err = pf::BodyBoolean2(ordinary, int(all.size()), all.data(), unite);
    ASSERT_TRUE(err == 0 || err == GM_ERR_bool_accepted) << err;

    const int target = Body();
    bool fallBack = true;
    EXPECT_EQ(QXOptimizedBoolean(target, ClashingCopies(), &fallBack, "bodypattern"), 0);
    EXPECT_FALSE(fallBack);
    // 1000 for the target and each copy, less the 500 the overlapping one shares.
    EXPECT_NEAR(BodyVolume(target), 3500.0, 1e-6);
    EXPECT_NEAR(BodyVolume(ordinary), 3500.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(target), BodyFaceCount(ordinary));
    int faults = 0;
    EXPECT_EQ(pf::CheckBody(target, &faults), 0);
    EXPECT_EQ(faults, 0);
    // The copy at x = 15 joined as a lump of its own: the body runs from -10 to 25.
    const GM_box_t box = BodyBox(target);
    EXPECT_NEAR(box.coord[0], -10.0, 1e-6);
    EXPECT_NEAR(box.coord[3], 25.0, 1e-6);
}

}  // namespace

namespace {

// One cube copy placed against the 10-block target at the origin.
struct OptimizedUnionCase {
    const char* name;
    double x, y, z;   // the copy's corner
    double d;         // its side
    double volume;    // of the union, by hand
};
void PrintTo(const OptimizedUnionCase& c, std::ostream* os) { *os << c.name; }

class OptimizedUnionTable : public BodyPatternTest, public ::testing::WithParamInterface<OptimizedUnionCase> {};

int CubeCopyAt(double x, double y, double z, double d) {
    int block = 0;
    EXPECT_EQ(GM_TEST_make_block(d, d, d, &block), 0);
    EXPECT_EQ(pf::BodyTranslate(block, {x, y, z}), 0);
    return block;
}

// The optimized union and the ordinary one agree on volume, face count and
// validity wherever the copy lies.
TEST_P(OptimizedUnionTable, SameBodyAsTheOrdinaryUnion) {
    const OptimizedUnionCase& c = GetParam();
    int ordinary = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &ordinary), 0);
    int tool = CubeCopyAt(c.x, c.y, c.z, c.d);
    const GM_boolean_o10_t unite = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, false, false);
    int err = pf::BodyBoolean2(ordinary, 1, &tool, unite);
    ASSERT_TRUE(err == 0 || err == GM_ERR_bool_accepted) << err;

    const int target = Body();
    bool fallBack = true;
    std::multimap<int, int> products;
    ASSERT_EQ(QXOptimizedBoolean(target, {CubeCopyAt(c.x, c.y, c.z, c.d)}, &fallBack, "bodypattern", &products), 0);
    EXPECT_FALSE(fallBack);
    EXPECT_NEAR(BodyVolume(target), c.volume, 1e-6);
    EXPECT_NEAR(BodyVolume(ordinary), c.volume, 1e-6);
    EXPECT_EQ(BodyFaceCount(target), BodyFaceCount(ordinary));
    EXPECT_EQ(Valid(target), Valid(ordinary));
    const GM_box_t a = BodyBox(target), b = BodyBox(ordinary);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a.coord[i], b.coord[i], 1e-9) << i;
    // Every face product named lives on in the target.
    for (const auto& [from, to] : products) {
        if (!pf::IsEntity(to)) continue;
        int owner = 0;
        EXPECT_EQ(pf::FaceAskBody(to, &owner), 0);
        EXPECT_EQ(owner, target) << from;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placements, OptimizedUnionTable,
    ::testing::Values(OptimizedUnionCase{"apart", 15, 0, 0, 10, 2000},
                      OptimizedUnionCase{"sharing_a_face", 10, 0, 0, 10, 2000},
                      OptimizedUnionCase{"half_overlapping", 5, 0, 0, 10, 1500},
                      OptimizedUnionCase{"sharing_part_of_a_face", 10, 5, 0, 10, 2000},
                      OptimizedUnionCase{"touching_on_an_edge", 10, 10, 0, 10, 2000},
                      OptimizedUnionCase{"overlapping_a_corner", 5, 5, 5, 10, 1875},
                      OptimizedUnionCase{"one_inside_another", 3, 3, 3, 4, 1000},
                      OptimizedUnionCase{"inside_on_a_face", 0, 3, 3, 4, 1000},
                      OptimizedUnionCase{"around_the_target", -1, -1, -1, 12, 1728}),
    [](const ::testing::TestParamInfo<OptimizedUnionCase>& info) { return std::string(info.param.name); });

// Which union the copies take: version 0 keeps no face map and never takes
// the optimized route, however many faces; later versions take it once the
// target's faces summed over the copies pass 10,000 (a 6-face block needs
// 1,667 copies, a 100-face part 101).
TEST(BodyPatternUnionRoute, VersionZeroNeverTakesTheOptimizedUnion) {
    const struct {
        int version;
        size_t copies;
        size_t targetFaces;
        bool optimized;
    } rows[] = {
        {0, 1667, 6, false}, {0, 101, 100, false}, {0, 100000, 10000, false},
        {1, 1666, 6, false}, {1, 1667, 6, true},   {1, 100, 100, false},
        {1, 101, 100, true}, {2, 1, 10000, false}, {2, 1, 10001, true},
        {14, 0, 20000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "version " << row.version << ", " << row.copies << " x "
                                        << row.targetFaces);
        EXPECT_EQ(BodyPatternMapsFaces(row.version), row.version != 0);
        EXPECT_EQ(BodyPatternTakesOptimizedUnion(BodyPatternMapsFaces(row.version), row.copies * row.targetFaces),
                  row.optimized);
    }
}

}  // namespace
