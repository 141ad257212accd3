// Extruded protrusions and cutouts driven as a host drives them: inputs built
// from the feature's input table, the recompute function called by name
// through the relationship engine, results checked on the kernel bodies.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <ostream>

#include <coreutil/diagnostics.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "extrude/ExPlatform.h"
#include "result_faults.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


double ExtrudeVolume(int body) { return tbhost::BodyVolume(body); }

int ExtrudeFaceCount(int body) { return tbhost::BodyFaceCount(body); }

bool Valid(int body) { return pf::DebugCheckBody(body, "test"); }

HostPlaneRecord ExtrudePlane(double z, double nz = 1.0) {
    return MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, nz}, tagGVector{1, 0, 0});
}

// Inputs of one extruded feature, row by row as its input table reads.
struct Extent {
    int extent = 13;
    int side = 2;
    double distance = 0.0;
    int profileSide = 0;       // 0: input absent
    int secondExtent = 0;      // 0: input absent
    int secondSide = 0;
    double secondDistance = 0.0;
};

class ExtrudeScenario : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }

    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z = 0.0, double nz = 1.0) {
        auto p = doc_->AddProfile(ExtrudePlane(z, nz));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }
    ComPtr<HostProfile> Circle(double cx, double cy, double r, double z = 0.0, double nz = 1.0) {
        auto p = doc_->AddProfile(ExtrudePlane(z, nz));
        p->Arc({cx + r, cy, z}, {cx - r, cy, z}, {cx, cy, z});
        p->Arc({cx - r, cy, z}, {cx + r, cy, z}, {cx, cy, z});
        return p;
    }

    ComPtr<HostFeature> Feature(const char* function, bool withTarget, std::vector<ComPtr<HostProfile>> profiles,
                                const Extent& e, int type = 1, int version = 13) {
        auto f = doc_->AddFeature(function, type, version);
        bool sheetMetal = std::string(function) == "JMSheetMetalCutoutFunction";
        auto args = std::make_unique<ArgTable>(sheetMetal ? 14 : 21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
        args->Value(3, e.extent);
        args->Value(4, e.side);
        if (e.profileSide) args->Value(5, e.profileSide);
        if (e.extent == 13) args->Value(6, e.distance);
        if (!sheetMetal) {
            if (e.secondExtent) args->Value(12, e.secondExtent);
            if (e.secondSide) args->Value(13, e.secondSide);
            if (e.secondExtent == 13 && e.secondDistance > 0.0) args->Value(14, e.secondDistance);
        }
        f->SetRecompute(function, std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
};

TEST_F(ExtrudeScenario, BaseBlockBossAndPocket) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NE(Body(), 0);
    EXPECT_NEAR(ExtrudeVolume(Body()), 40.0 * 30.0 * 10.0, 1e-6);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 6);
    EXPECT_TRUE(Valid(Body()));

    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(10, 10, 10, 5, 10.0)}, {13, 2, 4.0});
    r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0 + 10.0 * 5.0 * 4.0, 1e-6);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 11);
    EXPECT_TRUE(Valid(Body()));

    // A pocket from the top face down into the block.
    auto pocket = Feature("JMCutoutFunction", true, {Rectangle(25, 5, 10, 20, 10.0)}, {13, 1, 3.0});
    r = doc_->Recompute(pocket.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(ExtrudeVolume(Body()), 12200.0 - 10.0 * 20.0 * 3.0, 1e-6);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 16);
    EXPECT_TRUE(Valid(Body()));
}

// A block with a grid of pockets, a pocket into another's wall and bosses
// on the top, built and then regenerated: the kernel's local boolean cuts
// most of them once the block has enough faces, and the part comes out as
// the boolean of the whole body makes it, down to the names of its faces.
TEST_F(ExtrudeScenario, PocketsAndBossesComeOutTheSameWithTheLocalBooleanOnAndOff) {
    struct Part {
        double volume = 0;
        int faces = 0;
        bool valid = false;
        std::vector<std::vector<int>> names;
        int local = 0;
    };
    auto build = [&](bool local) {
        int previous = 0, taken0 = 0, taken1 = 0;
        GM_TEST_local_boolean(local ? 1 : 0, &previous, &taken0, nullptr);
        doc_ = HostDocument::Create();
        std::vector<ComPtr<HostFeature>> features;
        features.push_back(Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 50, 50)}, {13, 2, 20.0}));
        for (int k = 0; k < 16; ++k)
            features.push_back(Feature("JMCutoutFunction", true,
                                       {Rectangle(3 + 12 * (k % 4), 3 + 12 * (k / 4), 5, 5, 20.0)}, {13, 1, 6.0}));
        features.push_back(Feature("JMCutoutFunction", true, {Rectangle(6, 5, 6, 2, 20.0)}, {13, 1, 8.0}));
        features.push_back(Feature("JMProtrusionFunction", true, {Rectangle(10, 10, 3, 3, 20.0)}, {13, 2, 4.0}));
        features.push_back(Feature("JMProtrusionFunction", true, {Circle(22.5, 22.5, 1.5, 20.0)}, {13, 2, 3.0}));
        Part part;
        for (auto& f : features) {
            const RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        }
        EXPECT_EQ(doc_->Regenerate(features.front().Get()).status, S_OK);
        for (size_t i = 1; i < features.size(); ++i) EXPECT_EQ(doc_->Recompute(features[i].Get()).status, S_OK);
        GM_TEST_local_boolean(previous, nullptr, &taken1, nullptr);
        part.volume = ExtrudeVolume(Body());
        part.faces = ExtrudeFaceCount(Body());
        part.valid = Valid(Body());
        part.names = SortedFaceNames(Body());
        part.local = taken1 - taken0;
        return part;
    };
    const Part on = build(true), off = build(false);
    // 50 x 50 x 20, 16 pockets 5 x 5 x 6, the slot's 6 x 2 x 8 less what it
    // shares with the first pocket (2 x 2 x 6), a boss 3 x 3 x 4 and one of
    // radius 1.5 and height 3
    const double volume = 50000.0 - 16 * 150.0 - (96.0 - 24.0) + 36.0 + kPi * 2.25 * 3.0;
    EXPECT_NEAR(off.volume, volume, 1e-6);
    EXPECT_NEAR(on.volume, off.volume, 1e-7);
    EXPECT_EQ(on.faces, off.faces);
    EXPECT_TRUE(on.valid);
    EXPECT_TRUE(off.valid);
    EXPECT_EQ(on.names, off.names);
    EXPECT_GT(on.local, 20);  // of the 2 x 19 booleans, all but the first few
    EXPECT_EQ(off.local, 0);
}

TEST_F(ExtrudeScenario, AFeatureOnAPartThatIsNotReadyFailsAndLeavesThePart) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int body = Body();
    const double volume = ExtrudeVolume(body);
    doc_->Part()->SetReady(false);
    for (const char* function : {"JMProtrusionFunction", "JMCutoutFunction"}) {
        auto f = Feature(function, true, {Rectangle(10, 10, 10, 5, 10.0)}, {13, 2, 4.0});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << function;
        EXPECT_EQ(Body(), body) << function;
        EXPECT_NEAR(ExtrudeVolume(Body()), volume, 1e-6) << function;
    }
    doc_->Part()->SetReady(true);
}

TEST_F(ExtrudeScenario, SymmetricExtrusionIsCentredOnTheProfilePlane) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10, 5.0)}, {13, 3, 8.0});
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 800.0, 1e-6);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
    EXPECT_NEAR(box.coord[2], 1.0, 1e-6);
    EXPECT_NEAR(box.coord[5], 9.0, 1e-6);
}

TEST_F(ExtrudeScenario, TwoPassExtrusionAddsBothSides) {
    Extent e{13, 2, 4.0};
    e.secondExtent = 13;
    e.secondSide = 1;
    e.secondDistance = 6.0;
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, e);
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 1000.0, 1e-6);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
    EXPECT_NEAR(box.coord[2], -6.0, 1e-6);
    EXPECT_NEAR(box.coord[5], 4.0, 1e-6);
}

TEST_F(ExtrudeScenario, RectangleWithCircularHoleIsOneProfile) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 40), Circle(20, 20, 5)}, {13, 2, 10.0});
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 40.0 * 40.0 * 10.0 - kPi * 25.0 * 10.0, 1e-3);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 7);
    EXPECT_TRUE(Valid(Body()));
}

struct CutCase {
    const char* name;
    int extent;
    int side;
    double distance;
    double z;       // profile plane
    double nz;      // profile normal
    double volume;  // expected volume after the cut
    int featureError;
    bool succeeds;
};
// A failing row reads as its case.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class ExtrudeCuts : public ExtrudeScenario, public ::testing::WithParamInterface<CutCase> {};

// A 40 x 30 x 10 block; the cuts stand on its top face (z = 10).
TEST_P(ExtrudeCuts, OnABlock) {
    const CutCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    int before = Body();
    ComPtr<HostProfile> profile;
    if (std::string(c.name).find("Split") != std::string::npos)
        profile = Rectangle(15, -5, 10, 40, c.z, c.nz);
    else if (std::string(c.name).find("all") != std::string::npos)
        profile = Rectangle(-5, -5, 50, 40, c.z, c.nz);
    else
        profile = Circle(20, 15, 5, c.z, c.nz);
    auto cut = Feature("JMCutoutFunction", true, {profile}, {c.extent, c.side, c.distance});
    RecomputeResult r = doc_->Recompute(cut.Get());
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.status == S_OK, c.succeeds) << std::hex << r.status;
    if (c.succeeds) {
        EXPECT_NEAR(ExtrudeVolume(Body()), c.volume, 1e-3);
        EXPECT_TRUE(Valid(Body()));
    } else {
        EXPECT_EQ(Body(), before);
        EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0, 1e-6);
        EXPECT_EQ(ExtrudeFaceCount(Body()), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrudeCuts,
    ::testing::Values(
        CutCase{"throughAllHole", 16, 1, 0.0, 10.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"toNextHole", 14, 1, 0.0, 10.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"throughAllBothSidesHole", 16, 6, 0.0, 5.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"finiteSplit", 13, 1, 10.0, 10.0, 1.0, 12000.0 - 10.0 * 30.0 * 10.0, 0, true},
        CutCase{"finiteRemovesall216", 13, 1, 20.0, 10.0, 1.0, 0.0, 216, false},
        CutCase{"throughAllRemovesall216", 16, 1, 0.0, 10.0, 1.0, 0.0, 216, false},
        CutCase{"toNextRemovesall216", 14, 1, 0.0, 10.0, 1.0, 0.0, 216, false},
        CutCase{"throughAllBothSidesRemovesall216", 16, 6, 0.0, 5.0, 1.0, 0.0, 216, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtrudeScenario, CutThroughOnePieceOfASplitBodyWarns137) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    // A slot across the block leaves two pieces of 15 x 30 x 10.
    auto slot = Feature("JMCutoutFunction", true, {Rectangle(15, -5, 10, 40, 10.0)}, {13, 1, 10.0});
    RecomputeResult r = doc_->Recompute(slot.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 9000.0, 1e-6);
    int n = 0;
    int* regions = nullptr;
    ASSERT_EQ(GM_BODY_ask_regions(Body(), &n, &regions), 0);
    GM_MEMORY_free(regions);
    // A cut that takes the whole first piece separates it from the rest.
    auto cut = Feature("JMCutoutFunction", true, {Rectangle(-5, -5, 22, 40, 10.0)}, {13, 1, 10.0});
    r = doc_->Recompute(cut.Get());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 137);
    EXPECT_NEAR(ExtrudeVolume(Body()), 4500.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

// A U-shaped part: a plate with two walls; a boss on the inner face of the
// left wall runs across the gap and stops at the right wall, to next and
// through all alike (through all keeps nothing beyond the far face).
class ExtrudeUntilWall : public ExtrudeScenario, public ::testing::WithParamInterface<int> {};

TEST_P(ExtrudeUntilWall, StopsAtTheNextFace) {
    auto plate = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 5.0});
    ASSERT_EQ(doc_->Recompute(plate.Get()).status, S_OK);
    auto left = Feature("JMProtrusionFunction", true, {Rectangle(0, 0, 5, 30, 5.0)}, {13, 2, 20.0});
    ASSERT_EQ(doc_->Recompute(left.Get()).status, S_OK);
    auto right = Feature("JMProtrusionFunction", true, {Rectangle(35, 0, 5, 30, 5.0)}, {13, 2, 20.0});
    ASSERT_EQ(doc_->Recompute(right.Get()).status, S_OK);
    const double before = 40.0 * 30.0 * 5.0 + 2 * 5.0 * 30.0 * 20.0;
    ASSERT_NEAR(ExtrudeVolume(Body()), before, 1e-6);

    // Profile on the plane x = 5 (normal +x): y 10..20, z 8..15.
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{5, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    p->Line({5, 10, 8}, {5, 20, 8});
    p->Line({5, 20, 8}, {5, 20, 15});
    p->Line({5, 20, 15}, {5, 10, 15});
    p->Line({5, 10, 15}, {5, 10, 8});
    auto boss = Feature("JMProtrusionFunction", true, {p}, {GetParam(), 2, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(ExtrudeVolume(Body()), before + 30.0 * 10.0 * 7.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
    EXPECT_NEAR(box.coord[3], 40.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Extents, ExtrudeUntilWall, ::testing::Values(14, 16),
                         [](const auto& info) { return info.param == 14 ? "toNext" : "throughAll"; });

TEST_F(ExtrudeScenario, ToNextProtrusionComesDownToTheTopFace) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(5, 5, 10, 10, 20.0)}, {14, 1, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0 + 1000.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(ExtrudeScenario, ToNextProtrusionWithNothingAheadFailsAndChangesNothing) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    int before = Body();
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(5, 5, 10, 10, 10.0)}, {14, 2, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 6);
}

TEST_F(ExtrudeScenario, SideFaceKeepsItsNameWhenTheDistanceChanges) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    // The side face swept from the first profile edge: the face at y = 0.
    auto faceAtY0 = [&](int body) {
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        int found = 0;
        for (int i = 0; i < n && !found; ++i) {
            GM_box_t b{};
            if (GM_TOPOL_find_box(faces[i], &b) == 0 && std::fabs(b.coord[1]) < 1e-9 && std::fabs(b.coord[4]) < 1e-9)
                found = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    };
    int face = faceAtY0(Body());
    ASSERT_NE(face, 0);
    int idBefore = 0;
    ASSERT_EQ(pf::AskFirstNameId(face, &idBefore), 0);
    ASSERT_NE(idBefore, 0);

    base->Inputs()->ValueAt(6)->SetValue(25.0);
    RecomputeResult r = doc_->Regenerate(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), 40.0 * 30.0 * 25.0, 1e-6);
    int faceAfter = faceAtY0(Body());
    ASSERT_NE(faceAfter, 0);
    int idAfter = 0;
    ASSERT_EQ(pf::AskFirstNameId(faceAfter, &idAfter), 0);
    EXPECT_EQ(idAfter, idBefore);
}

TEST_F(ExtrudeScenario, JournalOfABaseExtrusionUnderDebugFlag5) {
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {13, 2, 2.5});
    RecomputeResult r = doc_->Recompute(base.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::string& dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    std::string text;
    for (int n = 999; n >= 1 && text.empty(); --n) {
        char name[32];
        std::snprintf(name, sizeof name, "/MB01%03d.in", n);
        std::ifstream in(dir + name);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
    }
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    ASSERT_GE(l.size(), 12u);
    EXPECT_EQ(l[0], "BaseFeature");
    EXPECT_EQ(l[1].rfind("bodies\\MB01", 0), 0u);
    EXPECT_EQ(l[2].rfind("ProfileNormal: ", 0), 0u);
    EXPECT_EQ(l[5], "LeftSide");
    EXPECT_EQ(l[6], "Linear");
    EXPECT_EQ(l[7], "Protrusion");
    EXPECT_EQ(l[8], "RightSweep");
    EXPECT_EQ(l[9], "Finite");
    EXPECT_NEAR(std::stod(l[10]), 2.5, 1e-12);
    EXPECT_EQ(l.back(), "ATPCategory: stdb001");
}

// Routes whose drivers this library does not have yet, and a treatment
// that cannot be made, fail cleanly: a posted failure and the part as it
// was.
TEST_F(ExtrudeScenario, UnbuiltRoutesFailWithoutChangingThePart) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int body = Body();

    // A takeoff crown on the start of a boss without its takeoff angle:
    // the crown cannot be made.
    auto crowned = Feature("JMProtrusionFunction", true, {Rectangle(5, 5, 5, 5, 10.0)}, {13, 2, 3.0});
    auto type = doc_->AddValue(174), kind = doc_->AddValue(1), code = doc_->AddValue(5), value = doc_->AddValue(0.5);
    crowned->Inputs()->List(17, {{static_cast<IJValue*>(type.Get()), IJValue::iid},
                                 {static_cast<IJValue*>(kind.Get()), IJValue::iid},
                                 {static_cast<IJValue*>(code.Get()), IJValue::iid},
                                 {static_cast<IJValue*>(value.Get()), IJValue::iid}});
    RecomputeResult r = doc_->Recompute(crowned.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 3302);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(ExtrudeFaceCount(Body()), 6);
}

TEST_F(ExtrudeScenario, KernelOption4204IsRestoredOnEveryPath) {
    int before = 0;
    ASSERT_EQ(GM_SESSION_ask_software_option(4204, &before), 0);
    // An old feature in a document that keeps planar faces unmerged.
    doc_->SetVariable("QXMergePlanarFacesOptionOff", 1.0);
    auto old = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {13, 2, 1.0}, 1, 2);
    EXPECT_EQ(doc_->Recompute(old.Get()).status, S_OK);
    int after = -1;
    ASSERT_EQ(GM_SESSION_ask_software_option(4204, &after), 0);
    EXPECT_EQ(after, before);
    auto bad = Feature("JMProtrusionFunction", true, {Rectangle(0, 0, 10, 10, 1.0)}, {13, 2, 0.0}, 1, 2);
    EXPECT_EQ(doc_->Recompute(bad.Get()).status, JM_E_RECOMPUTE_FAILED);
    ASSERT_EQ(GM_SESSION_ask_software_option(4204, &after), 0);
    EXPECT_EQ(after, before);
}

// The base drivers called directly, as other features call them: a
// rectangle in the xz plane revolved about the z axis, and a symmetric base
// extrusion of a square.
// Extent 72: the distance comes with the direction it was measured in.
struct DirectedCase {
    const char* name;
    int side;
    double dz;         // direction of the measured distance
    double volume;
    double zmin, zmax;
    int sideAfter;     // the side input after the recompute
};
// A failing row reads as its case.
void PrintTo(const DirectedCase& c, std::ostream* os) { *os << c.name; }

class DirectedDistance : public ExtrudeScenario, public ::testing::WithParamInterface<DirectedCase> {};

TEST_P(DirectedDistance, SetsTheSideOrDoublesTheDistance) {
    const DirectedCase& c = GetParam();
    auto f = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {72, c.side, 0.0});
    auto d = doc_->AddDirectedDistance(4.0, tagGUnitVector{0, 0, c.dz});
    f->Inputs()->Set(6, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), c.volume, 1e-6);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
    EXPECT_NEAR(box.coord[2], c.zmin, 1e-6);
    EXPECT_NEAR(box.coord[5], c.zmax, 1e-6);
    double side = 0.0;
    ASSERT_EQ(f->Inputs()->ValueAt(4)->GetValue(&side), S_OK);
    EXPECT_EQ(int(side), c.sideAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirectedDistance,
    ::testing::Values(DirectedCase{"alongTheNormal", 1, 1.0, 400.0, 0.0, 4.0, 2},
                      DirectedCase{"againstTheNormal", 2, -1.0, 400.0, -4.0, 0.0, 1},
                      DirectedCase{"bothSidesPerSide", 6, 1.0, 800.0, -4.0, 4.0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct BaseRevolveCase {
    const char* name;
    double angle;
    int side;
    double volume;
};
// A failing row reads as its case.
void PrintTo(const BaseRevolveCase& c, std::ostream* os) { *os << c.name; }

class BaseRevolve : public ExtrudeScenario, public ::testing::WithParamInterface<BaseRevolveCase> {};

TEST_P(BaseRevolve, MakesTheSolidOfRevolution) {
    const BaseRevolveCase& c = GetParam();
    const GM_vector_t pts[5] = {{{5, 0, 0}}, {{10, 0, 0}}, {{10, 0, 10}}, {{5, 0, 10}}, {{5, 0, 0}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), 0);
    tagGUnitVector normal{0, -1, 0};
    tagGPosition axisPoint{0, 0, 0};
    tagGUnitVector axis{0, 0, 1};
    ASSERT_EQ(QX_base_revolve_finite(wire, c.angle, &normal, &axisPoint, &axis, c.side, nullptr, doc_->Domain(), 0), 0);
    EXPECT_NEAR(ExtrudeVolume(wire), c.volume, 1e-3);
    EXPECT_TRUE(Valid(wire));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BaseRevolve,
    ::testing::Values(BaseRevolveCase{"fullTurn", 2 * kPi, 2, kPi * 75.0 * 10.0},
                      BaseRevolveCase{"quarter", kPi / 2, 2, kPi * 75.0 * 10.0 / 4},
                      BaseRevolveCase{"symmetricHalf", kPi, 3, kPi * 75.0 * 10.0 / 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct InputCase {
    const char* name;
    int extent;
    int side;
    double distance;
    int profileSide;
    int secondExtent;
    int secondSide;
    int featureError;
};
// A failing row reads as its case.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class ExtrudeInputs : public ExtrudeScenario, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ExtrudeInputs, AreValidated) {
    const InputCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {13, 2, 5.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    int before = Body();
    double volume = ExtrudeVolume(before);
    Extent e{c.extent, c.side, c.distance, c.profileSide, c.secondExtent, c.secondSide, 0.0};
    auto f = Feature("JMProtrusionFunction", true, {Rectangle(2, 2, 2, 2, 5.0)}, e);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(ExtrudeVolume(Body()), volume, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrudeInputs,
    ::testing::Values(InputCase{"extentOutOfSet", 12, 2, 1.0, 0, 0, 0, 20},
                      InputCase{"sideOutOfSet", 13, 4, 1.0, 0, 0, 0, 22},
                      InputCase{"zeroDistance", 13, 2, 0.0, 0, 0, 0, 18},
                      InputCase{"negativeDistance", 13, 2, -1.0, 0, 0, 0, 18},
                      InputCase{"profileSideOutOfSet", 13, 2, 1.0, 3, 0, 0, 209},
                      InputCase{"secondExtentOutOfSet", 13, 2, 1.0, 0, 17, 0, 20},
                      InputCase{"secondSideOutOfSet", 13, 2, 1.0, 0, 13, 3, 22},
                      InputCase{"secondDistanceMissing", 13, 2, 1.0, 0, 13, 1, 17},
                      InputCase{"fromToWithoutLimits", 15, 2, 0.0, 0, 0, 0, 48}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtrudeScenario, MissingInputsPostTheirCodes) {
    auto f = doc_->AddFeature("Missing", 1, 13);
    {
        ArgTable args(21);
        args.Value(3, 13).Value(6, 1.0);
        HostOutput out;
        EXPECT_EQ(args.Call("JMProtrusionFunction", &out), JM_E_RECOMPUTE_FAILED);
        auto postings = FsGetPostings();
        ASSERT_FALSE(postings.empty());
        EXPECT_EQ(postings.back().featureError, 14);
    }
    {
        ArgTable args(21);
        args.Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid).Value(3, 13).Value(6, 1.0);
        HostOutput out;
        EXPECT_EQ(args.Call("JMProtrusionFunction", &out), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(FsGetPostings().back().featureError, 16);
    }
    {
        // A cutout without a target body has nothing to cut: refused as a
        // missing target.
        auto cut = Feature("JMCutoutFunction", false, {Rectangle(0, 0, 1, 1)}, {13, 2, 1.0});
        RecomputeResult r = doc_->Recompute(cut.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, kFeatureErrorInput1);
    }
    {
        // A base feature needs a closed profile.
        auto open = doc_->AddProfile(ExtrudePlane(0));
        open->Line({0, 0, 0}, {5, 0, 0});
        open->Line({5, 0, 0}, {5, 5, 0});
        auto base = Feature("JMProtrusionFunction", false, {open}, {13, 2, 1.0});
        RecomputeResult r = doc_->Recompute(base.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 218);
        EXPECT_EQ(Body(), 0);
    }
}

}  // namespace

// Value inputs that cannot be read: the profile side (a single value input)
// and the elements of the offset and end-treatment lists. An element that is
// not a value stops the reading; the feature fails before anything is built.
struct UnreadableCase {
    const char* name;
    const char* function;
    int extent;
    int secondExtent;  // 0: input absent
    int input;         // the input that holds something other than a value
    int element;       // its position in a list input (-1 for a single input)
    int featureError;  // 0: the input is not read and the feature succeeds
};
// A failing row reads as its case.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableValues : public ExtrudeScenario, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableValues, PostTheirCodesAndLeaveThePart) {
    const UnreadableCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {13, 2, 5.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int before = Body();
    const double volume = ExtrudeVolume(before);
    const int faces = ExtrudeFaceCount(before);

    const bool protrusion = std::string(c.function) == "JMProtrusionFunction";
    Extent e{c.extent, protrusion ? 2 : 1, 1.0};
    e.secondExtent = c.secondExtent;
    e.secondSide = c.secondExtent ? 2 : 0;
    auto f = Feature(c.function, true, {Rectangle(2, 2, 2, 2, 5.0)}, e);
    ArgTable* in = f->Inputs();
    if (c.extent == 15 || c.secondExtent == 15) {
        auto from = doc_->AddRefPlane(ExtrudePlane(5.0));
        auto to = doc_->AddRefPlane(ExtrudePlane(protrusion ? 8.0 : 3.0));
        if (c.extent == 15) in->Set(9, static_cast<IJRefPlane*>(from.Get()), IJRefPlane::iid);
        in->Set(10, static_cast<IJRefPlane*>(to.Get()), IJRefPlane::iid);
    }

    // A line answers no value interface.
    auto line = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0});
    IUnknown* notAValue = static_cast<IJLine*>(line.Get());
    if (c.element < 0) {
        in->Set(c.input, notAValue, IJValue::iid);
    } else {
        // Offsets: offset and side code; treatments: a draft's type, angle
        // and direction code.
        std::vector<double> values = c.input >= 17 ? std::vector<double>{173, 0.1, 5} : std::vector<double>{0.5, 1};
        std::vector<ComPtr<HostValue>> held;
        std::vector<ArgTable::Ref> refs;
        for (size_t i = 0; i < values.size(); ++i) {
            if (int(i) == c.element) {
                refs.push_back({notAValue, IJValue::iid, 0});
                continue;
            }
            held.push_back(doc_->AddValue(values[i]));
            refs.push_back({static_cast<IJValue*>(held.back().Get()), IJValue::iid, 0});
        }
        in->List(c.input, refs);
    }

    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, c.featureError);
    if (c.featureError) {
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(Body(), before);
        EXPECT_NEAR(ExtrudeVolume(Body()), volume, 1e-9);
        EXPECT_EQ(ExtrudeFaceCount(Body()), faces);
    } else {
        EXPECT_EQ(r.status, S_OK);
        EXPECT_NEAR(ExtrudeVolume(Body()), volume + 4.0, 1e-6);
    }
    EXPECT_TRUE(Valid(Body()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableValues,
    ::testing::Values(
        UnreadableCase{"profileSideProtrusion", "JMProtrusionFunction", 13, 0, 5, -1, 208},
        UnreadableCase{"profileSideCutout", "JMCutoutFunction", 13, 0, 5, -1, 208},
        UnreadableCase{"profileSideSheetMetalCutout", "JMSheetMetalCutoutFunction", 13, 0, 5, -1, 208},
        UnreadableCase{"startTreatmentType", "JMProtrusionFunction", 13, 0, 17, 0, 3300},
        UnreadableCase{"endTreatmentDirectionCode", "JMCutoutFunction", 13, 0, 18, 2, 3300},
        UnreadableCase{"fromOffset", "JMCutoutFunction", 15, 0, 15, 0, 3301},
        UnreadableCase{"toOffsetSideCode", "JMProtrusionFunction", 15, 0, 16, 1, 3301},
        UnreadableCase{"toOffsetOfSecondExtent", "JMProtrusionFunction", 13, 15, 16, 0, 3301},
        UnreadableCase{"offsetsOfAFiniteExtentAreNotRead", "JMProtrusionFunction", 13, 0, 15, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });


// To-next and through-all bosses on a 40 x 30 x 10 block whose tool meets
// nothing: 215 and the part as it was. On both sides, the half that meets
// nothing adds nothing while the other half comes down to the top face.
struct MissCase {
    const char* name;
    int extent;
    int side;
    double z;  // profile plane
    int featureError;
    double volume;
};
// A failing row reads as its case.
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class ProtrusionMisses : public ExtrudeScenario, public ::testing::WithParamInterface<MissCase> {};

TEST_P(ProtrusionMisses, AddsNothingOnTheMissingSide) {
    const MissCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int before = Body();
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(5, 5, 10, 10, c.z)}, {c.extent, c.side, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.status, c.featureError ? JM_E_RECOMPUTE_FAILED : S_OK);
    EXPECT_NEAR(ExtrudeVolume(Body()), c.volume, 1e-6);
    EXPECT_TRUE(Valid(Body()));
    if (c.featureError) {
        EXPECT_EQ(Body(), before);
        EXPECT_EQ(ExtrudeFaceCount(Body()), 6);
    } else {
        EXPECT_NEAR(BodyBox(Body()).coord[5], c.z, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtrusionMisses,
    ::testing::Values(MissCase{"toNextAwayFromTheTopFace", 14, 2, 10.0, 215, 12000.0},
                      MissCase{"toNextFromAbove", 14, 2, 20.0, 215, 12000.0},
                      MissCase{"throughAllFromAbove", 16, 2, 20.0, 215, 12000.0},
                      MissCase{"toNextBothSides", 14, 6, 20.0, 0, 13000.0},
                      MissCase{"throughAllBothSides", 16, 6, 20.0, 0, 13000.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaneInputCase {
    const char* name;
    int input;         // 9 from, 10 to
    bool underPlane;   // referenced under the plane interface (the line has none)
    int featureError;
};
// A failing row reads as its case.
void PrintTo(const PlaneInputCase& c, std::ostream* os) { *os << c.name; }

class ExtrudePlaneInputs : public ExtrudeScenario, public ::testing::WithParamInterface<PlaneInputCase> {};

// A from or to reference-plane input that is a line: its own interface is
// missing, or the plane record cannot be read. Either posts once and leaves
// the part as it was.
TEST_P(ExtrudePlaneInputs, ThatAreNoPlanesPostTheirCodes) {
    const PlaneInputCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int before = Body();

    auto f = Feature("JMCutoutFunction", true, {Rectangle(5, 5, 5, 5, 10.0)}, {15, 1, 0.0});
    auto from = doc_->AddRefPlane(ExtrudePlane(10.0));
    auto to = doc_->AddRefPlane(ExtrudePlane(4.0));
    f->Inputs()->Set(9, static_cast<IJRefPlane*>(from.Get()), IJRefPlane::iid);
    f->Inputs()->Set(10, static_cast<IJRefPlane*>(to.Get()), IJRefPlane::iid);
    auto line = doc_->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0});
    f->Inputs()->Set(c.input, static_cast<IJLine*>(line.Get()), c.underPlane ? IJRefPlane::iid : IID_IUnknown);

    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(ExtrudeVolume(Body()), 12000.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtrudePlaneInputs,
                         ::testing::Values(PlaneInputCase{"fromWithoutPlaneInterface", 9, true, 29},
                                           PlaneInputCase{"fromWithoutPlaneRecord", 9, false, 30},
                                           PlaneInputCase{"toWithoutPlaneInterface", 10, true, 31},
                                           PlaneInputCase{"toWithoutPlaneRecord", 10, false, 32}),
                         [](const auto& info) { return std::string(info.param.name); });


// A bridge: a 40 x 30 x 10 block, two walls 5 high along its short ends and
// a plate 5 thick across them (z 15..20), leaving a tunnel z 10..15. Tools
// that cross the tunnel meet the part twice; to next keeps only the cell
// nearest to the profile.
class ExtrudeOverBridge : public ExtrudeScenario {
protected:
    void SetUp() override {
        ExtrudeScenario::SetUp();
        auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
        ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
        for (double x : {0.0, 35.0}) {
            auto wall = Feature("JMProtrusionFunction", true, {Rectangle(x, 0, 5, 30, 10.0)}, {13, 2, 5.0});
            ASSERT_EQ(doc_->Recompute(wall.Get()).status, S_OK);
        }
        auto plate = Feature("JMProtrusionFunction", true, {Rectangle(0, 0, 40, 30, 15.0)}, {13, 2, 5.0});
        ASSERT_EQ(doc_->Recompute(plate.Get()).status, S_OK);
        ASSERT_NEAR(ExtrudeVolume(Body()), kBridge, 1e-6);
    }
    static constexpr double kBridge = 12000.0 + 2 * 5 * 30 * 5.0 + 6000.0;
};

// A to-next hole from the top face goes through the plate only: its cell in
// the block lies 10 further from the profile plane.
TEST_F(ExtrudeOverBridge, ToNextCutStopsUnderThePlate) {
    auto cut = Feature("JMCutoutFunction", true, {Rectangle(15, 10, 10, 8, 20.0)}, {14, 1, 0.0});
    RecomputeResult r = doc_->Recompute(cut.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), kBridge - 10 * 8 * 5.0, 1e-6);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 20.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

// A to-next boss on the block's top face comes up through the tunnel to the
// underside of the plate; the tool's cell above the plate is not added.
TEST_F(ExtrudeOverBridge, ToNextBossFillsTheTunnelOnly) {
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(15, 10, 10, 8, 10.0)}, {14, 2, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(ExtrudeVolume(Body()), kBridge + 10 * 8 * 5.0, 1e-6);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 20.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

// A result that fails the check before posting: a boss and a pocket on the
// block of BaseBlockBossAndPocket, each with a fault put into the part it
// would post.
class ExtrudeResultFaults : public ExtrudeScenario, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(ExtrudeResultFaults, FailWithTheBlockAsItWas) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(10, 10, 10, 5, 10.0)}, {13, 2, 4.0});
    ExpectResultRefused(GetParam(), kFeatureErrorBodyCheck, [&] { return Body(); },
                        [&] { return doc_->Recompute(boss.Get()); });
    auto pocket = Feature("JMCutoutFunction", true, {Rectangle(25, 5, 10, 20, 10.0)}, {13, 1, 3.0});
    ExpectResultRefused(GetParam(), kFeatureErrorBodyCheck, [&] { return Body(); },
                        [&] { return doc_->Recompute(pocket.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtrudeResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);
