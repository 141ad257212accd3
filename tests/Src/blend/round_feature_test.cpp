// The round feature on a named block, driven as a host drives it: volumes
// of the rounded block, face counts, valid bodies, names, errors and
// warnings, and a failing round that leaves the part as it was.

#include "round_fixture.h"
#include "result_faults.h"

#include <featutil/fu_heavy.h>
#include <tarnbrook/codes.h>

#include <string>
#include <utility>

using namespace roundfx;

namespace {

constexpr double kOneEdgeR2 = 12000 - 10 * (4 - kPi);

struct RoundBodyState {
    std::vector<int> faces;
    double volume;
};
RoundBodyState RoundStateOf(int body) { return {Ask(GM_BODY_ask_faces, body), BodyVolume(body)}; }

bool AllFacesNamedOnce(int body) {
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    if (FAILED(NmValidateBodyNames(&bodies, 3, nullptr, &check))) return false;
    bool ok = true;
    for (int i = 0; i < check.count; ++i) {
        NmCheckResultItem item = check.items[i];
        ok = ok && item.valid && item.entities.IsEmpty();
    }
    NmFreeCheckResult(&check);
    return ok;
}

int SurfaceClass(int face) {
    int surf = 0, cls = 0;
    GM_FACE_ask_surf(face, &surf);
    GM_ENTITY_ask_class(surf, &cls);
    return cls;
}

TEST_F(RoundScenario, OneVerticalEdgeRoundedAndNamed) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    auto round = Round({{{{e}, 1.0, 2.0}}});
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kOneEdgeR2, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    int valid = 0;
    EXPECT_EQ(GM_TEST_check_body(Body(), &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(AllFacesNamedOnce(Body()));
    int cylinders = 0;
    for (int f : Ask(GM_BODY_ask_faces, Body())) cylinders += SurfaceClass(f) == GM_CLASS_cyl;
    EXPECT_EQ(cylinders, 1);
}

TEST_F(RoundScenario, AllTwelveEdgesGiveNamedCornerPatches) {
    auto round = Round({{{Ask(GM_BODY_ask_edges, Body()), 1.0, 2.0}}});
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 11736.024, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 26);
    EXPECT_TRUE(AllFacesNamedOnce(Body()));
    int spheres = 0;
    for (int f : Ask(GM_BODY_ask_faces, Body())) spheres += SurfaceClass(f) == GM_CLASS_sphere;
    EXPECT_EQ(spheres, 8);
}

TEST_F(RoundScenario, TwoRadiusVariableRoundLiesBetweenItsRadii) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    const int v = VertexAt(Body(), 40, 0, 0);
    RoundInputs in{{{{e, v}, 2.0, 1.0}}};
    in.pointRadii = {3.0};
    auto round = Round(in);
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const double vol = BodyVolume(Body());
    EXPECT_LT(vol, 12000 - 10 * 1 * (1 - kPi / 4));
    EXPECT_GT(vol, 12000 - 10 * 9 * (1 - kPi / 4));
    int valid = 0;
    GM_TEST_check_body(Body(), &valid);
    EXPECT_TRUE(valid);
    int free = 0;
    for (int f : Ask(GM_BODY_ask_faces, Body())) free += SurfaceClass(f) == GM_CLASS_bsurf;
    EXPECT_EQ(free, 1);
}

// Three rounds of radius 2 meeting at the block's corner with setbacks 0.1
// to 9.9 (absolute, code 115) and 2, 4 and 4.95 times the radius (kind
// 119). A corner no sharper than its rounds lies inside the rolling-ball
// corner's body, so a patch ending the blends short of the corner keeps
// less than that corner's 11932.667, the least the round may keep there;
// keeping that much would take a corner sharper than the rounds. Every
// setback is refused with the setback fault (583) and the block exactly as
// it was: the same body, the same faces, 12000.
TEST_F(RoundScenario, SetbackCornersAreRefusedWithTheBlockAsItWas) {
    std::vector<std::pair<double, double>> setbacks = {{119, 2.0}, {119, 4.0}, {119, 4.95}};
    for (int tenth = 1; tenth <= 99; ++tenth) setbacks.push_back({0, tenth / 10.0});
    for (const auto& [kind, value] : setbacks) {
        SCOPED_TRACE(std::to_string(value) + (kind ? " times the radius" : ""));
        SetUp();
        const int body = Body();
        const RoundBodyState before = RoundStateOf(body);
        const std::vector<int> arms = {EdgeAt(body, 20, 0, 0), EdgeAt(body, 0, 15, 0), EdgeAt(body, 0, 0, 5)};
        RoundInputs in{{{arms, 1.0, 2.0}}};
        in.vertexLists = {{}};
        in.setbackValues = {1.0, 1.0, 0.0, 115, kind, value};
        auto round = Round(in);
        RecomputeResult r = doc_->Recompute(round.Get());
        EXPECT_NE(r.status, S_OK);
        EXPECT_EQ(r.featureError, 583);
        EXPECT_EQ(Body(), body);
        EXPECT_EQ(Ask(GM_BODY_ask_faces, Body()), before.faces);
        EXPECT_NEAR(BodyVolume(Body()), 12000, 1e-9);
    }
}

struct InputCase {
    const char* name;
    int featureError;
};

TEST_F(RoundScenario, InputErrorsPostTheirCodesAndLeaveThePart) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    // Sets that hold no edge: the top face, a vertex, an edge of a body
    // deleted since, a tag never issued.
    int top = 0;
    const std::vector<int> back = Ask(GM_EDGE_ask_faces, EdgeAt(Body(), 20, 30, 10));
    for (int f : Ask(GM_EDGE_ask_faces, EdgeAt(Body(), 20, 0, 10)))
        if (std::find(back.begin(), back.end(), f) != back.end()) top = f;
    ASSERT_NE(top, 0);
    const int vertex = VertexAt(Body(), 40, 0, 0);
    GM_tag_t gone = 0;
    ASSERT_EQ(GM_TEST_make_block(5, 5, 5, &gone), GM_ERR_OK);
    const int goneEdge = EdgeAt(gone, 5, 0, 2.5);
    ASSERT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
    constexpr int kNeverIssued = 987654;
    const RoundBodyState before = RoundStateOf(Body());
    struct Row {
        const char* name;
        RoundInputs in;
        int featureError;
    };
    std::vector<Row> rows = {
        {"noSets", RoundInputs{}, 501},
        {"kindCountDiffers", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.kindCount = 2; return i; }(), 503},
        {"unknownKind", RoundInputs{{{{e}, 3.0, 2.0}}}, 504},
        {"radiusAbsent", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.sets[0].radiusAbsent = true; return i; }(), 505},
        {"constantRadiusZero", RoundInputs{{{{e}, 1.0, 0.0}}}, 506},
        {"onlyTheTopFace", RoundInputs{{{{top}, 1.0, 2.0}}}, 502},
        {"onlyAVertex", RoundInputs{{{{vertex}, 1.0, 2.0}}}, 502},
        {"edgeOfADeletedBody", RoundInputs{{{{goneEdge}, 1.0, 2.0}}}, 502},
        {"tagNeverIssued", RoundInputs{{{{kNeverIssued}, 1.0, 2.0}}}, 502},
        {"negativePointRadius", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.pointRadii = {-1.0}; return i; }(), 508},
        {"firstLetterA", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.options = {65}; return i; }(), 508},
        {"secondLetterF", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.options = {66, 70}; return i; }(), 508},
        {"setbackHeaderCount", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.vertexLists = {{}}; i.setbackValues = {1.0, 2.0, 0.0, 115, 119, 0.5}; return i; }(), 503},
        {"setbackFourValues", [&] { RoundInputs i{{{{e}, 1.0, 2.0}}}; i.vertexLists = {{}}; i.setbackValues = {1.0, 1.0, 0.0, 115}; return i; }(), 503},
    };
    for (const Row& row : rows) {
        auto round = Round(row.in);
        RecomputeResult r = doc_->Recompute(round.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << row.name;
        EXPECT_EQ(r.featureError, row.featureError) << row.name;
        const RoundBodyState after = RoundStateOf(Body());
        EXPECT_EQ(after.faces, before.faces) << row.name;
        EXPECT_NEAR(after.volume, before.volume, 1e-9) << row.name;
    }
}

// A two-radius round from 0 at the bottom to 2 at the top of the vertical
// edge passes the input check and builds the vanishing blend: it takes
// about (1 - pi/4) x the integral of r^2 = (1 - pi/4) x 4/3 x 10 away
// (11997.139; the builder's sections are not exactly the ball's).
TEST_F(RoundScenario, VariableSetOfRadiusZeroPassesTheInputCheck) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    const int v = VertexAt(Body(), 40, 0, 0);
    RoundInputs in{{{{e, v}, 2.0, 0.0}}};
    in.pointRadii = {2.0};
    auto round = Round(in);
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), 12000 - (1 - kPi / 4) * 4.0 / 3.0 * 10, 0.25);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    int valid = 0;
    EXPECT_EQ(GM_TEST_check_body(Body(), &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
}

TEST_F(RoundScenario, OneGroupTooLargeIsRolledBackTheOtherKept) {
    const int small = EdgeAt(Body(), 40, 0, 5), large = EdgeAt(Body(), 0, 30, 5);
    auto round = Round({{{{small}, 1.0, 2.0}, {{large}, 1.0, 35.0}}});
    RecomputeResult r = doc_->Recompute(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 579);
    EXPECT_NEAR(BodyVolume(Body()), kOneEdgeR2, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
}

TEST_F(RoundScenario, EveryGroupFailingLeavesThePartExactly) {
    const RoundBodyState before = RoundStateOf(Body());
    const int large = EdgeAt(Body(), 0, 30, 5);
    auto round = Round({{{{large}, 1.0, 35.0}}});
    RecomputeResult r = doc_->Recompute(round.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 581);  // the radius does not fit the faces
    const RoundBodyState after = RoundStateOf(Body());
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_NEAR(after.volume, 12000, 1e-9);
    int type = 0;
    EXPECT_EQ(GM_EDGE_ask_blend(large, &type, nullptr), GM_ERR_OK);
    EXPECT_EQ(type, GM_blend_type_none_c);

    // Without the map-errors gate (version 5) the same round is a success.
    RoundInputs in{{{{large}, 1.0, 35.0}}};
    in.version = 5;
    auto old = Round(in);
    r = doc_->Recompute(old.Get());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 12000, 1e-9);
}

TEST_F(RoundScenario, RegeneratedWithAnotherRadiusKeepsTheBlendFaceName) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    RoundInputs in{{{{e}, 1.0, 2.0}}};
    auto round = Round(in);
    ASSERT_EQ(doc_->Recompute(round.Get()).status, S_OK);
    auto blendNameIds = [&] {
        std::vector<int> ids;
        for (int f : Ask(GM_BODY_ask_faces, Body()))
            if (SurfaceClass(f) == GM_CLASS_cyl) {
                int id[4] = {0};
                int n = 0;
                NmAskNameIds(f, id, 4, 1, nullptr, &n);
                ids.push_back(id[0]);
            }
        return ids;
    };
    const std::vector<int> first = blendNameIds();
    ASSERT_EQ(first.size(), 1u);
    values_[1]->SetValue(3.0);  // the radius
    RecomputeResult r = doc_->Regenerate(round.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000 - 10 * 9 * (1 - kPi / 4), 1e-6);
    EXPECT_EQ(blendNameIds(), first);
}

}  // namespace

namespace {

// The radius auto-dimension driven as a host drives it, on the sharp edge
// the round's input saw (faces at 90 degrees): r = 5 puts the centre 5
// from each face, 5 * sqrt(2) from the edge's middle.
TEST_F(RoundScenario, RadiusAutoDimensionThroughTheHost) {
    const int e = EdgeAt(Body(), 40, 0, 5);
    auto dim = doc_->AddArc();
    auto out = ComMake<HostOutput>();
    auto make = [&](std::vector<int> entities, std::intptr_t kind, std::uint32_t flags, int count = 5) {
        auto a = std::make_unique<ArgTable>(count);
        a->Set(0, static_cast<IJArc*>(dim.Get()), IJArc::iid, flags & AssocArgForceCompute);
        auto sel = doc_->AddSelection(entities);
        selections_.push_back(sel);
        if (count > 1) a->Set(1, static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, flags & ~AssocArgForceCompute);
        if (count > 2) a->Absent(2, IJPointProxy::iid);
        if (count > 3) a->Value(3, 5.0, flags & ~AssocArgForceCompute);
        if (count > 4) a->IntWord(4, kind);
        return a;
    };
    // Nothing modified, nothing forced: the dimension is left alone.
    EXPECT_EQ(make({e}, 11, 0)->Call("JMCreateRadiusAutoDimensionForRound", out.Get()), S_OK);
    EXPECT_FALSE(dim->HasArc());
    ASSERT_EQ(make({e}, 11, AssocArgModified)->Call("JMCreateRadiusAutoDimensionForRound", out.Get()), S_OK);
    ASSERT_TRUE(dim->HasArc());
    ASSERT_TRUE(dim->HasPlane());
    const HostArcRecord arc = dim->Arc();
    EXPECT_NEAR(arc.center[0], 35, 1e-9);
    EXPECT_NEAR(arc.center[1], 5, 1e-9);
    EXPECT_NEAR(arc.center[2], 5, 1e-9);
    EXPECT_NEAR(std::hypot(arc.xDirection[0], arc.xDirection[1], arc.xDirection[2]), 5, 1e-9);
    EXPECT_NEAR(std::abs(arc.endAngle - arc.startAngle), kPi / 2, 1e-9);
    // Kind 9 with a point on neither end of the chain; the wrong count.
    const int far = VertexAt(Body(), 0, 30, 0);
    EXPECT_EQ(make({e, far}, 9, AssocArgModified)->Call("JMCreateRadiusAutoDimensionForRound", out.Get()),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(make({e}, 11, AssocArgModified, 4)->Call("JMCreateRadiusAutoDimensionForRound", out.Get()),
              JM_E_RECOMPUTE_FAILED);
}

}  // namespace

namespace {

// A result that fails the check before posting: the vertical edge rounded,
// with a fault put into the block it would post.
class RoundResultFaults : public RoundScenario, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(RoundResultFaults, FailWithTheBlockAsItWas) {
    auto round = Round({{{{EdgeAt(Body(), 40, 0, 5)}, 1.0, 2.0}}});
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(round.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, RoundResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

// Two blends meeting at the corner (40, 0, 0), of which the completion
// captured only the vertical edge's: the face of the other has no captured
// record. Before the patch-naming rule (version 12) the completion fails
// with 9999; from version 13 that face is named as a patch from its named
// neighbour, the vertical edge's blend face.
TEST_F(RoundScenario, BlendFaceWithoutACapturedEdgeByVersion) {
    for (unsigned version : {12u, 13u}) {
        SCOPED_TRACE(version);
        SetUp();
        const int vertical = EdgeAt(Body(), 40, 0, 5), bottom = EdgeAt(Body(), 20, 0, 0);
        auto round = Round({{{{vertical}, 1.0, 2.0}}});  // the feature and its moniker table; not run
        int featureId = 0;
        ASSERT_EQ(NmGetFeatureId(round->GetUnknown(), &featureId), S_OK);
        const int both[2] = {vertical, bottom};
        int n = 0;
        int* out = nullptr;
        ASSERT_EQ(GM_EDGE_set_blend_constant(2, both, 2.0, nullptr, &n, &out), GM_ERR_OK);
        GM_MEMORY_free(out);
        TAG_LIST captured, faces;
        captured.Add(vertical);
        int warning = 0;
        const int r = JMCompleteRound(doc_->Domain(), &captured, Body(), featureId, &warning, RoundSetbacks{}, version,
                                      10, &faces, nullptr, nullptr);
        EXPECT_EQ(r, version < 13 ? 9999 : 0);
        ASSERT_EQ(faces.ValidCount(), 2);
        int named = 0;
        for (int k = 0; k < faces.Count(); ++k) named += faces[k] && NmIsNamed(faces[k]) ? 1 : 0;
        EXPECT_EQ(named, version < 13 ? 1 : 2);
    }
}

}  // namespace
