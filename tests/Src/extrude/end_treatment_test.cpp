// End treatments of extruded bosses and pockets, driven as the host drives
// them: the treatment lists of the feature's inputs, the recompute function
// called through the relationship engine, results checked on the part body.
#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <entlist/taglist.h>
#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "extrude/EndTreatments.h"
#include "body_checks.h"
#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeRecords.h"
#include "result_faults.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


HostPlaneRecord Plane(double z, double nz = 1.0) {
    return MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, nz}, tagGVector{1, 0, 0});
}

// One side's treatment as the host's list holds it.
struct Treatment {
    int type = 0;  // 0: no list
    double angle = 0.0;  // a draft's angle
    int code = 5;        // a draft's direction code, a crown's side code
    int kind = 0;        // a crown's kind flags
    double value = 0.0;  // a crown's value
};

class EndTreatments : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z = 0.0, double nz = 1.0,
                                  bool clockwise = false) {
        auto p = doc_->AddProfile(Plane(z, nz));
        if (clockwise) {
            p->Line({x0, y0, z}, {x0, y0 + h, z});
            p->Line({x0, y0 + h, z}, {x0 + w, y0 + h, z});
            p->Line({x0 + w, y0 + h, z}, {x0 + w, y0, z});
            p->Line({x0 + w, y0, z}, {x0, y0, z});
            return p;
        }
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }

    ComPtr<HostFeature> Feature(const char* function, bool withTarget, ComPtr<HostProfile> profile, int side,
                                double distance, const Treatment& start = {}, const Treatment& end = {},
                                int type = 1, int version = 13) {
        auto f = doc_->AddFeature(function, type, version);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, side);
        args->Value(6, distance);
        SetTreatment(args.get(), 17, start);
        SetTreatment(args.get(), 18, end);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    void SetTreatment(ArgTable* args, int index, const Treatment& t) {
        if (!t.type) return;
        if (t.type == 174) {
            auto type = doc_->AddValue(t.type), kind = doc_->AddValue(t.kind), side = doc_->AddValue(t.code),
                 value = doc_->AddValue(t.value), second = doc_->AddValue(0.0);
            args->List(index, {{static_cast<IJValue*>(type.Get()), IJValue::iid},
                               {static_cast<IJValue*>(kind.Get()), IJValue::iid},
                               {static_cast<IJValue*>(side.Get()), IJValue::iid},
                               {static_cast<IJValue*>(value.Get()), IJValue::iid},
                               {static_cast<IJValue*>(second.Get()), IJValue::iid}});
            return;
        }
        auto type = doc_->AddValue(t.type), angle = doc_->AddValue(t.angle), code = doc_->AddValue(t.code);
        args->List(index, {{static_cast<IJValue*>(type.Get()), IJValue::iid},
                           {static_cast<IJValue*>(angle.Get()), IJValue::iid},
                           {static_cast<IJValue*>(code.Get()), IJValue::iid}});
    }

    void Block() {
        auto base = Feature("JMProtrusionFunction", false, Rectangle(0, 0, 40, 30), 2, 10.0);
        ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    }

    int Body() const { return doc_->Part()->Body(); }

    std::vector<int> PartitionBodies() const {
        int n = 0;
        GM_tag_t* b = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(doc_->Partition(), &n, &b), GM_ERR_OK);
        std::vector<int> out(b, b + n);
        GM_MEMORY_free(b);
        return out;
    }

    ComPtr<HostDocument> doc_;
};

// Volume of a square frustum of base a, height h, sides leaning by angle
// (positive: narrowing).
double EndTreatmentFrustum(double a, double h, double angle) {
    const double b = a - 2.0 * h * std::tan(angle);
    return h / 3.0 * (a * a + b * b + a * b);
}

struct DraftCase {
    const char* name;
    int side;
    double nz;  // profile plane normal
    Treatment start, end;
    double volume;  // of the part after the boss
    double leanZ;   // |z| of a side face's normal: 0 for a prism
    bool clockwise;  // the rectangle drawn clockwise about its plane's normal
};
void PrintTo(const DraftCase& c, std::ostream* os) { *os << c.name; }

class DraftedBoss : public EndTreatments, public ::testing::WithParamInterface<DraftCase> {};

std::vector<int> BodyFaces(int body) {
    int n = 0;
    int* faces = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &faces) == 0) out.assign(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

// The boss side face at y = 10 (the first profile edge) and its normal.
tagGUnitVector SideNormal(int body) {
    tagGUnitVector n{0, 0, 0};
    for (int f : BodyFaces(body)) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != 0 || b.coord[2] < 10.0 - 1e-6 || b.coord[5] < 19.0) continue;
        if (b.coord[1] < 8.0 || b.coord[4] > 12.0 || b.coord[3] - b.coord[0] < 5.0) continue;
        const tagGPosition mid{15.0, 10.0, 15.0};
        pf::EvaluateFaceAtPosition(f, &mid, nullptr, nullptr, &n);
    }
    return n;
}

// A 10 x 10 boss of height 10 on the top of a 40 x 30 x 10 block.
TEST_P(DraftedBoss, OnTheBlock) {
    const DraftCase& c = GetParam();
    Block();
    auto boss =
        Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0, c.nz, c.clockwise), c.side, 10.0,
                c.start, c.end);
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    const double lean = std::fabs(SideNormal(Body()).z);
    if (c.leanZ == 0.0) {
        EXPECT_LT(lean, 1e-12);
    } else {
        EXPECT_NEAR(lean, c.leanZ, c.leanZ * 1e-3);
    }
}

// With the landed profile winding the draw direction code 4 narrows the
// boss and 5 widens it.
const Treatment kNarrowTreatment{173, 5 * kDeg, 4};
const Treatment kWiden{173, 5 * kDeg, 5};
const Treatment kCrown{174, 0.0, 5};
const double kNarrowed = 12835.228, kWidened = 13185.183;

INSTANTIATE_TEST_SUITE_P(
    Cases, DraftedBoss,
    ::testing::Values(
        DraftCase{"narrowing", 2, 1.0, kNarrowTreatment, {}, kNarrowed, std::sin(5 * kDeg), false},
        DraftCase{"wideningByTheOtherCode", 2, 1.0, kWiden, {}, kWidened, std::sin(5 * kDeg), false},
        DraftCase{"tinyAngleLeavesAPrism", 2, 1.0, {173, 1e-9, 5}, {}, 13000.0, 0.0, false},
        // Side code 2 leads with the start record on the normal side; side
        // code 1 leads with the end record there, so the boss drawn against
        // the normal takes the start record on the far side. The codes are
        // read about the plane's normal: on the plane facing down the start
        // record's code 4 turns the faces along -z, widening the boss that
        // rises along +z.
        DraftCase{"sideTwoStartOnTheNormalSide", 2, 1.0, kNarrowTreatment, kWiden, kNarrowed, std::sin(5 * kDeg), false},
        DraftCase{"sideOneStartOnTheFarSide", 1, -1.0, kNarrowTreatment, kWiden, kWidened, std::sin(5 * kDeg), false},
        DraftCase{"sideOneStartOnTheFarSideDrawnTheOtherWay", 1, -1.0, kNarrowTreatment, kWiden, kWidened,
                  std::sin(5 * kDeg), true},
        // The same rectangle drawn clockwise tapers the same way.
        DraftCase{"narrowingDrawnClockwise", 2, 1.0, kNarrowTreatment, {}, kNarrowed, std::sin(5 * kDeg), true},
        DraftCase{"wideningDrawnClockwise", 2, 1.0, kWiden, {}, kWidened, std::sin(5 * kDeg), true},
        // A draft on the start and a crown on the end: only the draft.
        DraftCase{"draftExcludesTheCrown", 2, 1.0, kNarrowTreatment, kCrown, kNarrowed, std::sin(5 * kDeg), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte form of an entity's persistent path in the part.
std::vector<std::uint8_t> PathOf(HostDocument* doc, int entity) {
    return EntityPathBytes(entity, doc->Part()->Body(), doc->Domain());
}

int SideFaceAtY10(int body) {
    for (int f : BodyFaces(body)) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != 0 || b.coord[2] < 10.0 - 1e-6 || b.coord[5] < 19.0) continue;
        if (b.coord[1] < 8.0 || b.coord[4] > 12.0 || b.coord[3] - b.coord[0] < 5.0) continue;
        return f;
    }
    return 0;
}

// A drafted side face selected by its path is found again after the boss
// is made higher and regenerates: drafted, and reaching the new top.
TEST_F(EndTreatments, DraftedFaceSelectedByPathSurvivesAHeightChange) {
    Block();
    auto boss = Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0), 2, 10.0, kNarrowTreatment);
    ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
    const int face = SideFaceAtY10(Body());
    ASSERT_NE(face, 0);
    const std::vector<std::uint8_t> path = PathOf(doc_.Get(), face);
    ASSERT_FALSE(path.empty());
    auto selection = doc_->AddSelection({});
    selection->SetPath(path);

    boss->Inputs()->ValueAt(6)->SetValue(12.0);
    RecomputeResult r = doc_->Regenerate(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000.0 + EndTreatmentFrustum(10, 12, 5 * kDeg), 1e-3);
    TAG_LIST found;
    ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 1);
    const int again = found[0];
    EXPECT_EQ(again, SideFaceAtY10(Body()));
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(again, &b), 0);
    EXPECT_NEAR(b.coord[5], 22.0, 1e-6);
    EXPECT_NEAR(std::fabs(SideNormal(Body()).z), std::sin(5 * kDeg), 1e-6);
}

// A pocket with a draft: its walls lean by the angle. Code 4 read about the
// profile plane's normal turns the walls along +z, so the pocket 4 deep
// widens downwards from its 10 x 10 mouth (12000 - 428.650 = 11571.350),
// whichever way the rectangle is drawn.
TEST_F(EndTreatments, DraftedPocket) {
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "drawn clockwise" : "drawn counter-clockwise");
        SetUp();
        Block();
        auto pocket = Feature("JMCutoutFunction", true, Rectangle(10, 10, 10, 10, 10.0, 1.0, clockwise), 1, 4.0,
                              kNarrowTreatment);
        RecomputeResult r = doc_->Recompute(pocket.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(BodyFaceCount(Body()), 11);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        EXPECT_NEAR(BodyVolume(Body()), 12000.0 - EndTreatmentFrustum(10, 4, -5 * kDeg), 1e-3);
    }
}


// A side is tapered only for an angle above 1e-8 in size: the taper calls
// in the kernel-call journal tell.
TEST_F(EndTreatments, AngleThresholdOfTheTaper) {
    const struct {
        double angle;
        int calls;
    } rows[] = {{1e-9, 0}, {-1e-9, 0}, {2e-8, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.angle);
        SetUp();
        Block();
        setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
        const std::string journal = JDiagnosticsDirectory() + "/kernel_calls.txt";
        std::remove(journal.c_str());
        auto boss =
            Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0), 2, 10.0, {173, row.angle, 5});
        RecomputeResult r = doc_->Recompute(boss.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK);
        std::ifstream in(journal);
        int calls = 0;
        for (std::string line; std::getline(in, line);) calls += line.rfind("FuFaceTaper", 0) == 0;
        EXPECT_EQ(calls, row.calls);
    }
}

// The last token of the taper record follows the current feature: 23171
// from version 7 of feature type 33.
TEST(TreatmentTaperOptions, LastTokenFollowsTheFeatureVersion) {
    const struct {
        int type, version, token;
    } rows[] = {{33, 6, 23170}, {33, 7, 23171}, {33, -1, 23171}, {1, 13, 23170}};
    for (const auto& row : rows) {
        FuSetCurrentFeature(row.type, row.version);
        EXPECT_EQ(tbx::TreatmentTaperOptions().token_c, row.token) << row.type << " v" << row.version;
    }
    FuClearCurrentFeature();
    EXPECT_EQ(tbx::TreatmentTaperOptions().token_c, 23170);
}

// A square prism of side a and height h whose four sides bulge out (c > 0)
// or in (c < 0) by a circular crown of height |c| across the height, the
// crowns meeting in mitres at the corners: each side adds or takes its
// segment's area times the length of its centroid's path (a +- 2 d, d the
// centroid's height over the chord).
double CrownedPrism(double a, double h, double c) {
    const double s = c > 0 ? 1.0 : -1.0, m = std::fabs(c);
    const double r = (h * h / 4 + m * m) / (2 * m), half = std::asin(h / (2 * r));
    const double k = 2 * half - std::sin(2 * half);
    const double area = r * r * k / 2;
    const double d = 4 * r * std::pow(std::sin(half), 3) / (3 * k) - r * std::cos(half);
    return a * a * h + s * 4 * area * (a + s * 2 * d);
}

int PlanarFaces(int body) {
    int n = 0;
    for (int f : BodyFaces(body)) n += FuIsPlanarFace(f);
    return n;
}

struct CrownCase {
    const char* name;
    Treatment start, end;
    double volume;  // of the part
    int planar;     // planar faces of the part
    bool clockwise;  // the rectangle drawn clockwise about its plane's normal
};
void PrintTo(const CrownCase& c, std::ostream* os) { *os << c.name; }

class CrownedBoss : public EndTreatments, public ::testing::WithParamInterface<CrownCase> {};

// A 10 x 10 boss of height 10 on the block, crowned by height 1 across its
// sides: the side faces bulge and are no planes; side code 2 leads with
// the start record, so a crown value of 0 there leaves the prism.
TEST_P(CrownedBoss, OnTheBlock) {
    const CrownCase& c = GetParam();
    Block();
    auto boss = Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0, 1.0, c.clockwise), 2, 10.0,
                        c.start, c.end);
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-3 * c.volume / 13000.0 + 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    EXPECT_EQ(PlanarFaces(Body()), c.planar);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    EXPECT_EQ(PartitionBodies(), std::vector<int>{Body()});  // no crown sheet or wire left behind
}

// With the landed profile winding side code 4 crowns the sides outwards
// and 5 inwards.
const Treatment kHeightCrown{174, 0.0, 4, 0, 1.0};
const Treatment kInwardCrown{174, 0.0, 5, 0, 1.0};
const Treatment kNoCrown{174, 0.0, 4, 0, 0.0};

INSTANTIATE_TEST_SUITE_P(
    Cases, CrownedBoss,
    ::testing::Values(CrownCase{"heightCrownOnTheStart", kHeightCrown, {}, 12000.0 + CrownedPrism(10, 10, 1), 7,
                                false},
                      CrownCase{"otherSideCodeCrownsInwards", kInwardCrown, {}, 12000.0 + CrownedPrism(10, 10, -1), 7,
                                false},
                      CrownCase{"zeroOnTheStartLeavesThePrism", kNoCrown, kHeightCrown, 13000.0, 11, false},
                      CrownCase{"heightCrownDrawnClockwise", kHeightCrown, {}, 12000.0 + CrownedPrism(10, 10, 1), 7,
                                true},
                      CrownCase{"startCrownedEndZero", kHeightCrown, kNoCrown, 12000.0 + CrownedPrism(10, 10, 1), 7,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// A crowned side face selected by its path is found again after the boss
// is made higher and regenerates: still crowned, one face from the block to
// the new top, and the part keeps its 11 faces (the crowns meet in mitres,
// each side one face).
TEST_F(EndTreatments, CrownedFaceSelectedByPathSurvivesAHeightChange) {
    Block();
    auto boss = Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0), 2, 10.0, kHeightCrown);
    ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
    const int face = SideFaceAtY10(Body());
    ASSERT_NE(face, 0);
    EXPECT_FALSE(FuIsPlanarFace(face));
    const std::vector<std::uint8_t> path = PathOf(doc_.Get(), face);
    ASSERT_FALSE(path.empty());
    auto selection = doc_->AddSelection({});
    selection->SetPath(path);

    boss->Inputs()->ValueAt(6)->SetValue(12.0);
    RecomputeResult r = doc_->Regenerate(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    TAG_LIST found;
    ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 1);
    const int again = found[0];
    EXPECT_EQ(again, SideFaceAtY10(Body()));
    EXPECT_FALSE(FuIsPlanarFace(again));
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(again, &b), 0);
    EXPECT_NEAR(b.coord[2], 10.0, 1e-6);
    EXPECT_NEAR(b.coord[5], 22.0, 1e-6);
    EXPECT_LT(b.coord[1], 10.0 - 0.5);  // bulging out of the old side
}

// A boss taller than the crown line reaches meets its line once: the crown
// fails with 3302 and the part stays as it was.
TEST_F(EndTreatments, CrownLineMeetingTheSideOnceLeavesThePart) {
    Block();
    const int body = Body();
    const std::vector<int> faces = BodyFaces(body);
    auto boss = Feature("JMProtrusionFunction", true, Rectangle(10, 10, 10, 10, 10.0), 2, 600.0, kHeightCrown);
    RecomputeResult r = doc_->Recompute(boss.Get());
    EXPECT_NE(r.status, S_OK);
    EXPECT_EQ(r.featureError, 3302);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(BodyFaces(Body()), faces);
}

// A crown on a sheet tool: an open line extruded by the exported base
// driver is one sheet face; the crown skips the merge step and replaces it
// once, with the sheet's free edges put onto the crown sheet's edges. The
// face bulges across its height by the crown (arc of chord 10, height 1)
// and stays one face; nothing is left behind in the partition.
TEST(SheetToolCrown, OpenLineCrownedAcrossItsHeight) {
    const GM_vector_t points[2] = {{{0, 0, 0}}, {{10, 0, 0}}};
    int tool = 0, wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, points, &tool), GM_ERR_OK);
    ASSERT_EQ(pf::Copy(tool, &wire), 0);
    int partition = 0;
    ASSERT_EQ(pf::AskPartition(tool, &partition), 0);
    const auto bodies = [partition] {
        int n = 0;
        GM_tag_t* b = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &b), GM_ERR_OK);
        std::vector<int> out(b, b + n);
        GM_MEMORY_free(b);
        return out;
    };
    const std::vector<int> before = bodies();

    ExtentProfilePlane plane{};
    plane.normal = {0, 0, 1};
    plane.xDirection = {1, 0, 0};
    ExtentProfileFrame frame{};
    frame.tangent = {1, 0, 0};
    TreatmentValues start, end;
    start.type = tbx::kTreatmentCrown;
    start.crown.sideCode = 4;
    start.crown.value = 1.0;
    start.crown.wireBody = wire;
    ASSERT_EQ(QX_base_extrude_finite(tool, 10.0, &plane, kSideRight, nullptr, nullptr, 0, &frame, &start, &end), 0);
    pf::DeleteIfAlive(wire);

    int type = 0;
    ASSERT_EQ(pf::BodyAskType(tool, &type), 0);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(tool, faces), 0);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_FALSE(FuIsPlanarFace(faces[0]));
    const double r = 13.0;  // (5^2 + 1^2) / (2 x 1)
    EXPECT_NEAR(BodyVolume(tool), 10.0 * 2.0 * r * std::asin(5.0 / r), 1e-3);
    const GM_box_t box = BodyBox(tool);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 10.0, 1e-6);
    EXPECT_NEAR(box.coord[4] - box.coord[1], 1.0, 1e-4);  // the bulge
    EXPECT_TRUE(pf::DebugCheckBody(tool, "test"));
    EXPECT_EQ(bodies().size(), before.size() - 1);  // the crown wire copy only is gone
    pf::DeleteIfAlive(tool);
}

}  // namespace

namespace {

// A result that fails the check before posting: the drafted pocket, with a
// fault put into the part it would post.
class TreatmentResultFaults : public EndTreatments, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(TreatmentResultFaults, FailWithTheBlockAsItWas) {
    Block();
    auto pocket = Feature("JMCutoutFunction", true, Rectangle(10, 10, 10, 10, 10.0), 1, 4.0, kNarrowTreatment);
    ExpectResultRefused(GetParam(), kFeatureErrorBodyCheck, [&] { return Body(); },
                        [&] { return doc_->Recompute(pocket.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, TreatmentResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
