// Resize bend radius on a sheet-metal L driven through the host: the bend's
// faces take the new radii in place, the legs keep their outer sharp, the
// bend data follow; refusals leave the part as it was.
#include <gtest/gtest.h>

#include <featsvc/fs_simplify.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_sheet_metal.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <prefsvc/prefsvc.h>
#include <tarnbrook/simplify.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kBndPi = 3.14159265358979323846;
constexpr double kBndNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kBndInf = std::numeric_limits<double>::infinity();

// L: legs 20 to the outer sharp, thickness 1, width 10, inner radius 2:
// straight legs 2 x 17 x 1 x 10 and a quarter ring (pi/4)(9 - 4) x 10.
const double kBendLVolume = 340.0 + kBndPi / 4 * 5 * 10;

std::vector<int> BndFaces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

int BndFaults(int body) {
    int n = 0;
    GM_check_fault_t* f = nullptr;
    if (GM_BODY_check(body, &n, &f) != GM_ERR_OK) return -1;
    GM_MEMORY_free(f);
    return n;
}

// The face on a cylinder of the radius, 0 when none.
int BndCylinderFace(int body, double radius) {
    for (int f : BndFaces(body)) {
        double r = 0;
        if (JMGetBendFaceRadius(f, &r) == 0 && std::fabs(r - radius) < 1e-9) return f;
    }
    return 0;
}

// The plane face whose box middle is nearest (x, z).
int BndPlaneFaceAt(int body, double x, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int f : BndFaces(body)) {
        double r = 0;
        if (JMGetBendFaceRadius(f, &r) == 0) continue;
        const GM_box_t b = BodyBox(f);
        const double d = std::hypot(0.5 * (b.coord[0] + b.coord[3]) - x, 0.5 * (b.coord[2] + b.coord[5]) - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

double BndData(int face, int (*ask)(int, double*)) {
    int attrib = 0;
    double v = kBndNaN;
    if (FuAskBendAttrib(face, &attrib)) ask(attrib, &v);
    return v;
}

class BendResize : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        // the profile in the plane y = 0, x and z its axes
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
        auto at = [](double x, double z) { return tagGPosition{x, 0, z}; };
        p->Line(at(20, 0), at(20, 1)).Line(at(20, 1), at(3, 1));
        p->Arc(at(1, 3), at(3, 1), at(3, 3));  // counter-clockwise about the normal
        p->Line(at(1, 3), at(1, 20)).Line(at(1, 20), at(0, 20)).Line(at(0, 20), at(0, 3));
        p->Arc(at(0, 3), at(3, 0), at(3, 3)).Line(at(3, 0), at(20, 0));
        profile_ = p;
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        bent_ = f;
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kBendLVolume, 1e-6);
        ASSERT_EQ(BndFaces(Body()).size(), 10u);

        const FuSheetMetalBodyData data{1, 1.0, 2.0, 0.33};
        ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        innerBend_ = BndCylinderFace(Body(), 2);
        outerBend_ = BndCylinderFace(Body(), 3);
        ASSERT_TRUE(innerBend_ && outerBend_);
        for (auto [x, z, side] : {std::tuple<double, double, int>{11.5, 1, 1}, {1, 11.5, 1}, {11.5, 0, 2}, {0, 11.5, 2}})
            ASSERT_EQ(FuSetSheetMetalFace(BndPlaneFaceAt(Body(), x, z), FuSheetFaceWall, side), GM_ERR_OK);
        ASSERT_EQ(FuSetSheetMetalFace(innerBend_, FuSheetFaceBend, 1), GM_ERR_OK);
        ASSERT_EQ(FuSetSheetMetalFace(outerBend_, FuSheetFaceBend, 2), GM_ERR_OK);
        ASSERT_EQ(FuSetBendAttrib(innerBend_, 2, kBndPi / 2, 0.5, nullptr), GM_ERR_OK);
        ASSERT_EQ(FuSetBendAttrib(outerBend_, 3, kBndPi / 2, 0.5, nullptr), GM_ERR_OK);
    }
    void TearDown() override {
        FsClearMaterialBendFactors();
        JKelPrefsPartProperties::SetMaterialType("");
    }

    RecomputeResult Resize(const std::vector<int>& faces, double radius) {
        auto args = std::make_unique<ArgTable>(9);
        auto owner = doc_->AddPartTarget();
        owners_.push_back(owner);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        auto s = doc_->AddSelection(faces);
        selections_.push_back(s);
        args->List(2, {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0}});
        args->Value(3, radius);
        auto f = doc_->AddFeature("resize bend", 1, 1);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("JMResizeBendRadiusAssocCFunction", std::move(args));
        features_.push_back(f);
        return doc_->Recompute(f.Get());
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostFeature> bent_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<HostBodyOwner>> owners_;
    std::vector<ComPtr<HostSelection>> selections_;
    int innerBend_ = 0, outerBend_ = 0;
};

}  // namespace

// The inner face to 4: inner 4, outer 5, the legs' straight parts 15 each
// (the outer sharp stays): 300 + (pi/4)(25 - 16) x 10. The bend faces keep
// their tags and their data take the new radii; the neutral factors stay.
TEST_F(BendResize, InnerRadiusChangedInPlace) {
    const RecomputeResult r = Resize({innerBend_}, 4.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 137);
    EXPECT_NEAR(BodyVolume(Body()), 300.0 + kBndPi / 4 * 9 * 10, 1e-6);
    EXPECT_EQ(BndFaces(Body()).size(), 10u);
    EXPECT_EQ(BndFaults(Body()), 0);
    EXPECT_EQ(BndCylinderFace(Body(), 4), innerBend_);
    EXPECT_EQ(BndCylinderFace(Body(), 5), outerBend_);
    EXPECT_DOUBLE_EQ(BndData(innerBend_, FuAskBendRadius), 4.0);
    EXPECT_DOUBLE_EQ(BndData(outerBend_, FuAskBendRadius), 5.0);
    EXPECT_DOUBLE_EQ(BndData(innerBend_, FuAskBendNeutralFactor), 0.5);
}

// Picking the outer face only: no bend is listed, the engine runs with no
// face and the part stays as it was (success with 137). Radii that cannot
// be made or are no radius fail and leave the part as it was.
TEST_F(BendResize, NothingToChangeAndRefusals) {
    const std::vector<int> before = BndFaces(Body());
    const RecomputeResult outer = Resize({outerBend_}, 4.0);
    ASSERT_EQ(outer.status, S_OK) << outer.featureError;
    EXPECT_EQ(outer.featureError, 137);
    EXPECT_NEAR(BodyVolume(Body()), kBendLVolume, 1e-9);
    for (double radius : {30.0, 0.0, -1.0, kBndNaN, kBndInf}) {
        SCOPED_TRACE(radius);
        const RecomputeResult r = Resize({innerBend_}, radius);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        // a refusal posts an error, never the success's warning
        EXPECT_NE(r.featureError, 0);
        EXPECT_NE(r.featureError, 137);
        if (!(radius > 0) || !std::isfinite(radius)) EXPECT_EQ(r.featureError, 51);
        EXPECT_NEAR(BodyVolume(Body()), kBendLVolume, 1e-9);
        EXPECT_EQ(BndFaces(Body()), before);
        EXPECT_EQ(BndCylinderFace(Body(), 2), innerBend_);
        EXPECT_DOUBLE_EQ(BndData(innerBend_, FuAskBendRadius), 2.0);
    }
}

// Where the part's bends read the material's bend table (variable 6 = 58),
// both bend faces take the material's factor; a stored angle of 0 is
// measured on the face (a quarter turn: pi - pi/2) and stored.
TEST_F(BendResize, NeutralFactorsFromTheBendTable) {
    const char* name = nullptr;
    ASSERT_EQ(FsGetBuiltinVariableName(6, &name), S_OK);
    doc_->SetVariable(name, 58);
    ASSERT_EQ(FsDefineMaterialBendFactor("Steel", 0.4), S_OK);
    JKelPrefsPartProperties::SetMaterialType("Steel");
    int attrib = 0;
    ASSERT_TRUE(FuAskBendAttrib(innerBend_, &attrib));
    ASSERT_EQ(FuSetBendAngle(attrib, 0.0, 1), GM_ERR_OK);
    const RecomputeResult r = Resize({innerBend_}, 4.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 300.0 + kBndPi / 4 * 9 * 10, 1e-6);
    EXPECT_NEAR(BndData(innerBend_, FuAskBendAngle), kBndPi / 2, 1e-9);
    EXPECT_NEAR(BndData(innerBend_, FuAskBendNeutralFactor), 0.4, 1e-12);
    EXPECT_NEAR(BndData(outerBend_, FuAskBendNeutralFactor), 0.4, 1e-12);
}

// The neutral factor falls back to 0.33 without a table, for a bend of
// angle pi and for a sheet of no thickness; edges on one line.
TEST_F(BendResize, NeutralFactorFallbacksAndEdgeLines) {
    double k = 0;
    EXPECT_EQ(JMGetBendNeutralFactor(doc_->Domain(), 1.0, 2.0, kBndPi / 2, &k), S_FALSE);
    EXPECT_DOUBLE_EQ(k, 0.33);
    ASSERT_EQ(FsDefineMaterialBendFactor("Steel", 0.4), S_OK);
    JKelPrefsPartProperties::SetMaterialType("Steel");
    EXPECT_EQ(JMGetBendNeutralFactor(doc_->Domain(), 1.0, 2.0, kBndPi / 3, &k), S_OK);
    EXPECT_NEAR(k, 0.4, 1e-12);
    for (auto [t, angle] : {std::pair<double, double>{1.0, kBndPi}, {0.0, kBndPi / 2}}) {
        EXPECT_EQ(JMGetBendNeutralFactor(doc_->Domain(), t, 2.0, angle, &k), S_OK);
        EXPECT_DOUBLE_EQ(k, 0.33);
    }
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_FACE_ask_edges(BndPlaneFaceAt(Body(), 11.5, 1), &n, &edges), GM_ERR_OK);
    int lines = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(JMAreEdgesOnOneLine(edges[i], edges[i]), FuIsLinearEdge(edges[i]) ? 1 : 0);
        for (int j = i + 1; j < n; ++j) lines += JMAreEdgesOnOneLine(edges[i], edges[j]);
    }
    EXPECT_EQ(lines, 0);
    GM_MEMORY_free(edges);
}
// Radii that grow and shrink the bend: the inner face takes r, the outer
// r + 1, the legs' straight parts 20 - (r + 1) each; the volume is
// 2 (19 - r) x 10 + (pi/4)((r + 1)^2 - r^2) x 10.
TEST_F(BendResize, GrowingAndShrinkingBends) {
    for (double r : {0.5, 1.0, 3.0, 10.0}) {
        SCOPED_TRACE(r);
        SetUp();
        const RecomputeResult res = Resize({innerBend_}, r);
        ASSERT_EQ(res.status, S_OK) << res.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 20 * (19 - r) + kBndPi / 4 * (2 * r + 1) * 10, 1e-6);
        EXPECT_EQ(BndFaces(Body()).size(), 10u);
        EXPECT_EQ(BndFaults(Body()), 0);
        EXPECT_EQ(BndCylinderFace(Body(), r), innerBend_);
        EXPECT_EQ(BndCylinderFace(Body(), r + 1), outerBend_);
    }
}
