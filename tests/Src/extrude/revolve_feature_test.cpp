// Revolved protrusions and cutouts driven as a host drives them: inputs
// built row by row, the recompute function called by name through the
// relationship engine, results checked on the kernel bodies.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <ostream>

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "result_faults.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


double RevolveVolume(int body) { return tbhost::BodyVolume(body); }

GM_box_t Box(int body) { return tbhost::BodyBox(body); }

// Inputs of one revolved feature.
struct Revolve {
    int extent = 17;
    int side = 2;            // 0: input absent
    double angle = 2 * kPi;  // < 0: input absent
    int secondExtent = 0;    // 0: input absent
    int secondSide = 0;
    double secondAngle = 0.0;  // < 0: input absent
};

class RevolveScenario : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }

    // A rectangle in the plane y = y0 (normal -y, x along +x): x from x0 to
    // x1, z from z0 to z1.
    ComPtr<HostProfile> Section(double x0, double x1, double z0, double z1, double y0 = 0.0) {
        auto p = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{0, y0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Line({x0, y0, z0}, {x1, y0, z0});
        p->Line({x1, y0, z0}, {x1, y0, z1});
        p->Line({x1, y0, z1}, {x0, y0, z1});
        p->Line({x0, y0, z1}, {x0, y0, z0});
        return p;
    }

    ComPtr<HostFeature> Feature(const char* function, bool withTarget, std::vector<ComPtr<HostProfile>> profiles,
                                const Revolve& r, tagGPosition axisPoint = {0, 0, 0}, int version = 5) {
        auto f = doc_->AddFeature(function, 2, version);
        auto args = std::make_unique<ArgTable>(20);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
        args->Value(3, r.extent);
        if (r.side) args->Value(4, r.side);
        auto axis = doc_->AddLine(axisPoint, tagGUnitVector{0, 0, 1});
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        if (r.angle >= 0.0) args->Value(7, r.angle);
        if (r.secondExtent) args->Value(13, r.secondExtent);
        if (r.secondSide) args->Value(14, r.secondSide);
        if ((r.secondExtent == 13 || r.secondExtent == 72) && r.secondAngle >= 0.0) args->Value(15, r.secondAngle);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    // A block from an extrusion, 10 high: by default 40 x 40 with a corner
    // at the origin.
    void Block(double x0 = 0, double y0 = 0, double dx = 40, double dy = 40) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({x0, y0, 0}, {x0 + dx, y0, 0});
        p->Line({x0 + dx, y0, 0}, {x0 + dx, y0 + dy, 0});
        p->Line({x0 + dx, y0 + dy, 0}, {x0, y0 + dy, 0});
        p->Line({x0, y0 + dy, 0}, {x0, y0, 0});
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(RevolveVolume(Body()), dx * dy * 10.0, 1e-6);
    }

    int Body() const { return doc_->Part()->Body(); }
    bool Valid(int body) const { return pf::DebugCheckBody(body, "test"); }

    ComPtr<HostDocument> doc_;
};

TEST_F(RevolveScenario, FullTurnMakesATube) {
    // Rectangle r = 6 .. R = 10, h = 5 about the z axis.
    auto f = Feature("JMRevolvedProtrusionFunction", false, {Section(6, 10, 0, 5)}, {17, 2, 1.0});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NE(Body(), 0);
    EXPECT_NEAR(RevolveVolume(Body()), kPi * (100.0 - 36.0) * 5.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
    auto postings = FsGetPostings();
    ASSERT_FALSE(postings.empty());
    ASSERT_EQ(postings.back().records.size(), 1u);
    EXPECT_EQ(postings.back().records[0].kind, 0x10000);
    EXPECT_EQ(postings.back().records[0].namingMode, 1);
}

struct AngleCase {
    const char* name;
    Revolve revolve;
    double fraction;  // of the full turn's volume
};
// A failing row reads as its case.
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.name; }

class RevolveAngles : public RevolveScenario, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(RevolveAngles, GiveTheirShareOfTheTurn) {
    const AngleCase& c = GetParam();
    auto f = Feature("JMRevolvedProtrusionFunction", false, {Section(6, 10, 0, 5)}, c.revolve);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(RevolveVolume(Body()), c.fraction * kPi * 64.0 * 5.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
    GM_box_t box = Box(Body());
    if (std::string(c.name).find("symmetric") != std::string::npos) {
        // Centred on the profile plane y = 0.
        EXPECT_NEAR(box.coord[1], -box.coord[4], 1e-6);
        EXPECT_GT(box.coord[4], 1.0);
    } else if (std::string(c.name) == "quarter") {
        // Side 2 turns towards the profile normal (-y).
        EXPECT_NEAR(box.coord[4], 0.0, 1e-6);
        EXPECT_NEAR(box.coord[1], -10.0, 1e-6);
    } else if (std::string(c.name) == "quarterLeft") {
        EXPECT_NEAR(box.coord[1], 0.0, 1e-6);
        EXPECT_NEAR(box.coord[4], 10.0, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RevolveAngles,
    ::testing::Values(AngleCase{"quarter", {13, 2, kPi / 2}, 0.25},
                      AngleCase{"quarterLeft", {13, 1, kPi / 2}, 0.25},
                      AngleCase{"symmetricQuarter", {13, 3, kPi / 2}, 0.25},
                      // A directed angle is doubled for a symmetric revolve.
                      AngleCase{"symmetricDirected", {72, 3, kPi / 4}, 0.25},
                      // The full turn ignores the angle's value.
                      AngleCase{"fullTurnAnyAngle", {17, 2, 0.5}, 1.0},
                      // A second pass revolves a copy the other way.
                      AngleCase{"twoPasses", {13, 2, kPi / 2, 13, 1, kPi / 4}, 0.375}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RevolveScenario, GrooveCutIntoABlock) {
    Block();
    int before = Body();
    // A ring groove about the vertical axis through (20, 20): radii 5 to 10,
    // from z = 7 up through the top face.
    auto groove = Feature("JMRevolvedCutoutFunction", true, {Section(25, 30, 7, 12, 20)}, {17, 2, 1.0},
                          tagGPosition{20, 20, 0});
    RecomputeResult r = doc_->Recompute(groove.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0 - kPi * (100.0 - 25.0) * 3.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(RevolveScenario, RegeneratesWithANewAngle) {
    Block();
    auto boss = Feature("JMRevolvedProtrusionFunction", true, {Section(20, 25, 10, 14, 20)}, {13, 2, kPi / 2},
                        tagGPosition{20, 20, 0});
    ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0 + 0.25 * kPi * 25.0 * 4.0, 1e-3);
    boss->Inputs()->ValueAt(7)->SetValue(kPi);
    RecomputeResult r = doc_->Regenerate(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0 + 0.5 * kPi * 25.0 * 4.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(RevolveScenario, BossRevolvedOntoABlock) {
    Block();
    // A half-turn boss on the top face about the vertical axis through (20, 20).
    auto boss = Feature("JMRevolvedProtrusionFunction", true, {Section(20, 25, 10, 14, 20)}, {13, 2, kPi},
                        tagGPosition{20, 20, 0});
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0 + 0.5 * kPi * 25.0 * 4.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

namespace {

// Where a face of a turned hub lies: "cylinder r" or "plane z", else "other".
std::string Where(int face) {
    GM_tag_t surf = 0;
    int cls = 0;
    if (GM_FACE_ask_surf(face, &surf) != GM_ERR_OK || GM_ENTITY_ask_class(surf, &cls) != GM_ERR_OK) return "none";
    char text[64] = "other";
    if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t sf{};
        if (GM_CYL_ask(surf, &sf) == GM_ERR_OK) std::snprintf(text, sizeof text, "cylinder %g", sf.radius);
    } else if (cls == GM_CLASS_plane) {
        GM_PLANE_sf_t sf{};
        if (GM_PLANE_ask(surf, &sf) == GM_ERR_OK) std::snprintf(text, sizeof text, "plane %g", sf.basis_set.location.coord[2]);
    }
    return text;
}

std::vector<std::uint8_t> StoredPath(int face) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(face, NmGetOwningBody(face), nullptr, &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

std::vector<int> Resolve(const std::vector<std::uint8_t>& bytes, int body) {
    NmPath* path = nullptr;
    EXPECT_EQ(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), nullptr, &path, 0, 0), S_OK);
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    return std::vector<int>(found.Data(), found.Data() + found.Count());
}

}  // namespace

// The faces of a turned hub are named from its section's elements: when the
// section gains a chamfer, references stored on the hub's faces find the same
// faces again.
TEST_F(RevolveScenario, HubReferencesHoldWhenTheSectionGainsAChamfer) {
    // Ring section x 6 .. 10, z 0 .. 5 in the plane y = 0: elements 1 bottom,
    // 2 outside, 3 top, 4 inside.
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    p->Line({6, 0, 0}, {10, 0, 0}, 1).Line({10, 0, 0}, {10, 0, 5}, 2);
    p->Line({10, 0, 5}, {6, 0, 5}, 3).Line({6, 0, 5}, {6, 0, 0}, 4);
    auto hub = Feature("JMRevolvedProtrusionFunction", false, {p}, {17, 2, 1.0});
    ASSERT_EQ(doc_->Recompute(hub.Get()).status, S_OK);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> stored;
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(Body(), &n, &faces), GM_ERR_OK);
    for (int i = 0; i < n; ++i) {
        int kind = 0;
        EXPECT_EQ(NmAskNameKind(faces[i], &kind), 0);
        EXPECT_EQ(kind, NmRoleSideFace);  // named after its element
        stored.push_back({Where(faces[i]), StoredPath(faces[i])});
    }
    GM_MEMORY_free(faces);
    ASSERT_EQ(stored.size(), 4u);

    // A 1 x 1 chamfer on the outer top corner, element 5 between 2 and 3.
    p->Clear();
    p->Line({6, 0, 0}, {10, 0, 0}, 1).Line({10, 0, 0}, {10, 0, 4}, 2).Line({10, 0, 4}, {9, 0, 5}, 5);
    p->Line({9, 0, 5}, {6, 0, 5}, 3).Line({6, 0, 5}, {6, 0, 0}, 4);
    RecomputeResult r = doc_->Regenerate(hub.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 5);
    for (const auto& [where, bytes] : stored) {
        SCOPED_TRACE(where);
        std::vector<int> found = Resolve(bytes, Body());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(Where(found[0]), where);
    }
}

// Two profiles on either side of the axis turn the same way about it: the
// second one's side is swapped, so it sweeps away from the profile normal.
// Stored version 0 makes no such check and both sweep along the normal.
TEST_F(RevolveScenario, ProfilesOnEitherSideOfTheAxisTurnTogether) {
    const double quarterRing = 0.25 * kPi * (100.0 - 25.0) * 6.0;
    for (int version : {5, 0}) {
        SCOPED_TRACE(version);
        SetUp();
        // The block lies behind the plane y = 0, the profiles' plane, whose
        // normal (-y) points into it.
        Block(-20, -20, 40, 20);
        auto cut = Feature("JMRevolvedCutoutFunction", true, {Section(5, 10, 2, 8), Section(-10, -5, 2, 8)},
                           {13, 2, kPi / 2}, tagGPosition{0, 0, 0}, version);
        RecomputeResult r = doc_->Recompute(cut.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        double removed = 8000.0 - RevolveVolume(Body());
        EXPECT_NEAR(removed, version == 0 ? 2.0 * quarterRing : quarterRing, 1e-3);
        EXPECT_TRUE(Valid(Body()));
    }
}

struct FailureCase {
    const char* name;
    const char* function;
    bool withTarget;
    Revolve revolve;
    int featureError;
};
// A failing row reads as its case.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RevolveFailures : public RevolveScenario, public ::testing::WithParamInterface<FailureCase> {};

// Every failure posts once and leaves the part exactly as it was.
TEST_P(RevolveFailures, LeaveThePartAsItWas) {
    const FailureCase& c = GetParam();
    Block();
    int before = Body();
    std::string name = c.name;
    // The axis crosses the profile for the axis-check case.
    tagGPosition axis = name == "axisCrossesProfile" ? tagGPosition{27, 20, 0} : tagGPosition{20, 20, 0};
    auto f = Feature(c.function, c.withTarget, {Section(25, 30, 7, 12, 20)}, c.revolve, axis);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0, 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RevolveFailures,
    ::testing::Values(
        // A cutout without a target does not make material.
        FailureCase{"cutoutWithoutTarget", "JMRevolvedCutoutFunction", false, {17, 2, 1.0}, 15},
        FailureCase{"angleBelowBound", "JMRevolvedCutoutFunction", true, {13, 2, 9e-12}, 36},
        FailureCase{"angleMissing", "JMRevolvedCutoutFunction", true, {13, 2, -1.0}, 35},
        FailureCase{"throughAllRejected", "JMRevolvedCutoutFunction", true, {16, 2, 1.0}, 20},
        FailureCase{"sideOutOfSet", "JMRevolvedCutoutFunction", true, {13, 4, 1.0}, 22},
        FailureCase{"secondExtentOutOfSet", "JMRevolvedCutoutFunction", true, {13, 2, 1.0, 17, 1, 1.0}, 20},
        FailureCase{"secondSideOutOfSet", "JMRevolvedCutoutFunction", true, {13, 2, 1.0, 13, 3, 1.0}, 22},
        FailureCase{"secondAngleMissing", "JMRevolvedCutoutFunction", true, {13, 2, 1.0, 72, 1, -1.0}, 35},
        // To-next and from-to pass the checks but are not built: an extent
        // the feature cannot make (20).
        FailureCase{"toNextNotBuilt", "JMRevolvedCutoutFunction", true, {14, 2, 1.0}, 20},
        FailureCase{"fromToNotBuilt", "JMRevolvedProtrusionFunction", true, {15, 2, 1.0}, 20},
        // The axis check's kernel error is posted as the feature error it maps to.
        FailureCase{"axisCrossesProfile", "JMRevolvedCutoutFunction", true, {17, 2, 1.0}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A target whose owner has no body: a protrusion becomes a base feature, a
// cutout has nothing to cut and fails as a missing target (15).
TEST_F(RevolveScenario, TargetWithoutBody) {
    for (const char* function : {"JMRevolvedCutoutFunction", "JMRevolvedProtrusionFunction"}) {
        SCOPED_TRACE(function);
        auto f = Feature(function, false, {Section(6, 10, 0, 5)}, {17, 2, 1.0});
        auto empty = doc_->AddBodyOwner();
        f->Inputs()->Set(1, static_cast<IJBodyOwner*>(empty.Get()), IJBodyOwner::iid);
        RecomputeResult r = doc_->Recompute(f.Get());
        const bool cutout = std::string(function) == "JMRevolvedCutoutFunction";
        EXPECT_EQ(r.featureError, cutout ? kFeatureErrorInput1 : 0);
        EXPECT_EQ(r.postings, 1);
        if (cutout) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(Body(), 0);
        } else {
            ASSERT_EQ(r.status, S_OK);
            EXPECT_NEAR(RevolveVolume(Body()), kPi * 64.0 * 5.0, 1e-3);
        }
    }
}

TEST_F(RevolveScenario, MissingInputsAndWrongCount) {
    {
        ArgTable args(19);
        auto out = ComMake<HostOutput>();
        JLogCapture log;
        EXPECT_EQ(args.Call("JMRevolvedProtrusionFunction", out.Get()), E_INVALIDARG);
        bool reported = false;
        for (const auto& e : log.Entries())
            if (e.message == "Wrong number of inputs to JMRevolvedProtrusionFunction!") reported = true;
        EXPECT_TRUE(reported);
    }
    {
        // No feature: 14.
        ArgTable args(20);
        args.Value(3, 17).Value(7, 1.0);
        auto out = ComMake<HostOutput>();
        EXPECT_EQ(args.Call("JMRevolvedCutoutFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(FsGetPostings().back().featureError, 14);
    }
    {
        // No axis: 33.
        auto f = doc_->AddFeature("NoAxis", 2, 5);
        auto p = Section(6, 10, 0, 5);
        ArgTable args(20);
        args.Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args.List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args.Value(3, 17).Value(7, 1.0);
        auto out = ComMake<HostOutput>();
        EXPECT_EQ(args.Call("JMRevolvedProtrusionFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(FsGetPostings().back().featureError, 33);
        EXPECT_EQ(Body(), 0);
    }
}

}  // namespace

namespace {

// An open profile standing on the top face: up from (25, 20, 10) and in to
// the axis at (20, 20, 14), turned half a turn about the vertical axis
// through (20, 20): the same boss as the closed section's.
TEST_F(RevolveScenario, OpenProfileBossOnTheTopFace) {
    Block();
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 20, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    p->Line({25, 20, 10}, {25, 20, 14});
    p->Line({25, 20, 14}, {20, 20, 14});
    auto boss = Feature("JMRevolvedProtrusionFunction", true, {p}, {13, 2, kPi}, tagGPosition{20, 20, 0});
    boss->Inputs()->Value(5, 1);
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(RevolveVolume(Body()), 16000.0 + 0.5 * kPi * 25.0 * 4.0, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

}  // namespace

namespace {

// A result that fails the check before posting: the boss of
// BossRevolvedOntoABlock with a fault put into the part it would post.
class RevolveResultFaults : public RevolveScenario, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(RevolveResultFaults, FailWithTheBlockAsItWas) {
    Block();
    auto boss = Feature("JMRevolvedProtrusionFunction", true, {Section(20, 25, 10, 14, 20)}, {13, 2, kPi},
                        tagGPosition{20, 20, 0});
    ExpectResultRefused(GetParam(), kFeatureErrorBodyCheck, [&] { return Body(); },
                        [&] { return doc_->Recompute(boss.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, RevolveResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
