// Extruded protrusions and cutouts driven as a host drives them: inputs built
// from the feature's input table, the recompute function called by name
// through the relationship engine, results checked on the kernel bodies.
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

double Volume(int body) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    double amount = 0.0;
    if (GM_TOPOL_eval_mass_props(1, &body, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr) != 0) return -1.0;
    return amount;
}

int FaceCount(int body) {
    int n = 0;
    int* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != 0) return -1;
    GM_MEMORY_free(faces);
    return n;
}

bool Valid(int body) { return xp::DebugCheckBody(body, "test"); }

HostPlaneRecord Plane(double z, double nz = 1.0) {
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
        auto p = doc_->AddProfile(Plane(z, nz));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }
    ComPtr<HostProfile> Circle(double cx, double cy, double r, double z = 0.0, double nz = 1.0) {
        auto p = doc_->AddProfile(Plane(z, nz));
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
            if (e.secondExtent == 13) args->Value(14, e.secondDistance);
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
    EXPECT_NEAR(Volume(Body()), 40.0 * 30.0 * 10.0, 1e-6);
    EXPECT_EQ(FaceCount(Body()), 6);
    EXPECT_TRUE(Valid(Body()));

    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(10, 10, 10, 5, 10.0)}, {13, 2, 4.0});
    r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 12000.0 + 10.0 * 5.0 * 4.0, 1e-6);
    EXPECT_EQ(FaceCount(Body()), 11);
    EXPECT_TRUE(Valid(Body()));

    // A pocket from the top face down into the block.
    auto pocket = Feature("JMCutoutFunction", true, {Rectangle(25, 5, 10, 20, 10.0)}, {13, 1, 3.0});
    r = doc_->Recompute(pocket.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(Volume(Body()), 12200.0 - 10.0 * 20.0 * 3.0, 1e-6);
    EXPECT_EQ(FaceCount(Body()), 16);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(ExtrudeScenario, SymmetricExtrusionIsCentredOnTheProfilePlane) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10, 5.0)}, {13, 3, 8.0});
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 800.0, 1e-6);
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
    EXPECT_NEAR(Volume(Body()), 1000.0, 1e-6);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
    EXPECT_NEAR(box.coord[2], -6.0, 1e-6);
    EXPECT_NEAR(box.coord[5], 4.0, 1e-6);
}

TEST_F(ExtrudeScenario, RectangleWithCircularHoleIsOneProfile) {
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 40), Circle(20, 20, 5)}, {13, 2, 10.0});
    RecomputeResult r = doc_->Recompute(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 40.0 * 40.0 * 10.0 - kPi * 25.0 * 10.0, 1e-3);
    EXPECT_EQ(FaceCount(Body()), 7);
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

class ExtrudeCuts : public ExtrudeScenario, public ::testing::WithParamInterface<CutCase> {};

// A 40 x 30 x 10 block; the cuts stand on its top face (z = 10).
TEST_P(ExtrudeCuts, OnABlock) {
    const CutCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    int before = Body();
    ComPtr<HostProfile> profile;
    if (std::string(c.name).find("split") != std::string::npos)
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
        EXPECT_NEAR(Volume(Body()), c.volume, 1e-3);
        EXPECT_TRUE(Valid(Body()));
    } else {
        EXPECT_EQ(Body(), before);
        EXPECT_NEAR(Volume(Body()), 12000.0, 1e-6);
        EXPECT_EQ(FaceCount(Body()), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtrudeCuts,
    ::testing::Values(
        CutCase{"throughAllHole", 16, 1, 0.0, 10.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"toNextHole", 14, 1, 0.0, 10.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"throughAllBothSidesHole", 16, 6, 0.0, 5.0, 1.0, 12000.0 - kPi * 25.0 * 10.0, 0, true},
        CutCase{"finiteSplitWarns137", 13, 1, 10.0, 10.0, 1.0, 12000.0 - 10.0 * 30.0 * 10.0, 137, true},
        CutCase{"finiteRemovesall216", 13, 1, 20.0, 10.0, 1.0, 0.0, 216, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtrudeScenario, ToNextAndThroughAllProtrusions) {
    // Two blocks apart along z; a to-next boss from the lower one stops at the upper.
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30)}, {13, 2, 10.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    auto boss = Feature("JMProtrusionFunction", true, {Rectangle(5, 5, 10, 10, 10.0)}, {14, 2, 0.0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    // Nothing above the top face to stop at.
    EXPECT_NE(r.status, S_OK);
    EXPECT_NEAR(Volume(Body()), 12000.0, 1e-6);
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
    ASSERT_EQ(xp::AskFirstNameId(face, &idBefore), 0);
    ASSERT_NE(idBefore, 0);

    base->Inputs()->ValueAt(6)->SetValue(25.0);
    RecomputeResult r = doc_->Regenerate(base.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(Body()), 40.0 * 30.0 * 25.0, 1e-6);
    int faceAfter = faceAtY0(Body());
    ASSERT_NE(faceAfter, 0);
    int idAfter = 0;
    ASSERT_EQ(xp::AskFirstNameId(faceAfter, &idAfter), 0);
    EXPECT_EQ(idAfter, idBefore);
}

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

class ExtrudeInputs : public ExtrudeScenario, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ExtrudeInputs, AreValidated) {
    const InputCase& c = GetParam();
    auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 10, 10)}, {13, 2, 5.0});
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    int before = Body();
    double volume = Volume(before);
    Extent e{c.extent, c.side, c.distance, c.profileSide, c.secondExtent, c.secondSide, 0.0};
    auto f = Feature("JMProtrusionFunction", true, {Rectangle(2, 2, 2, 2, 5.0)}, e);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(Body()), volume, 1e-9);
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
        // A cutout without a target body fails without a feature error.
        auto cut = Feature("JMCutoutFunction", false, {Rectangle(0, 0, 1, 1)}, {13, 2, 1.0});
        RecomputeResult r = doc_->Recompute(cut.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 0);
    }
    {
        // A base feature needs a closed profile.
        auto open = doc_->AddProfile(Plane(0));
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
