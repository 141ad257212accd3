// End profiles of tube end treatments: the dimension checks as a table, and
// the half sections measured (a wall of uniform thickness has area t times
// its centreline length; the dome's revolve is a hemispherical shell), and
// the profile as a named kernel sheet whose full-turn spin has that volume.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <mathcore/mathcore.h>

#include "sweep/TubeEndProfile.h"
#include "test_numbers.h"

using namespace sweep;

namespace {


// A hollow tube D 20, t 2 (bore 16) with a 50 long straight end.
TubeEndRequest Request(int shape) {
    // Valid for each of the four treatments as it stands, so a check case can break one rule at a
    // time. For U the transition rises from the tube's wall centreline at 9 to 11, and the profile
    // is 5 + 2 + 2 tan 22.5° = 7.83 long, well inside the straight 50.
    TubeEndRequest rq;
    rq.shape = shape;
    // The neck's a is an outside diameter and must stay below D; for U and V it is a bore and may
    // not fall below the tube's own 16.
    rq.a = shape == kTreatNeck ? 14 : 20;
    rq.b = 5;
    // Angles are held in radians; the tables below give degrees or multiply by kDeg.
    rq.c = 45 * kDeg;
    rq.d = 1;
    rq.D = 20;
    rq.t = 2;
    rq.segmentCount = 1;
    rq.endIsLine = true;
    rq.straightLength = 50;
    return rq;
}

// The name is also the test's suffix in the suite below, so it has to be unique and made of
// letters and digits.
struct CheckCase {
    const char* name;
    int shape;
    // A plain function pointer: the table's lambdas capture nothing and convert to it. Null leaves
    // the request as it was.
    void (*change)(TubeEndRequest&);
    int error;
};
// Lets gtest print a failing case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.name; }

class TubeEndChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TubeEndChecks, GiveTheirFeatureError) {
    const CheckCase& c = GetParam();
    TubeEndRequest rq = Request(c.shape);
    if (c.change) c.change(rq);
    TubeEndProfile profile;
    EXPECT_EQ(LayOutTubeEndProfile(rq, &profile), c.error);
    // Pieces exist exactly when the layout succeeds: a refused request must not leave a partial
    // profile behind.
    EXPECT_EQ(profile.pieces.empty(), c.error != 0);
}

// The boundary rows pin which check answers. A V bore of 16 equals D - 2t and passes the bore
// check, but its transition then rises by 0, leaving no length for the rounding, hence
// kFeEndRounding. A neck of 20 + 1e-9 fails there for the same reason. A V radius of 20 needs 21
// tan 22.5° = 8.7 of a transition only 2.83 long. The dome's extent is D/2 = 10, so a straight
// portion of 9.9 is too short.
INSTANTIATE_TEST_SUITE_P(
    Table, TubeEndChecks,
    ::testing::Values(
        CheckCase{"UBuilt", kTreatU, nullptr, 0},
        CheckCase{"VBuilt", kTreatV, nullptr, 0},
        CheckCase{"NeckBuilt", kTreatNeck, nullptr, 0},
        CheckCase{"DomeBuilt", kTreatDome, nullptr, 0},
        CheckCase{"NoCentreline", kTreatU, [](TubeEndRequest& r) { r.segmentCount = 0; }, kFeEndNoCentreline},
        CheckCase{"EndSegmentIsArc", kTreatV, [](TubeEndRequest& r) { r.endIsLine = false; }, kFeEndNotLine},
        CheckCase{"VBoreEqualsInnerDiameterPassesBoreCheck", kTreatV, [](TubeEndRequest& r) { r.a = 16; },
                  kFeEndRounding},
        CheckCase{"VBoreBelowInnerDiameter", kTreatV, [](TubeEndRequest& r) { r.a = 16 - 1e-3; },
                  kFeEndBoreTooSmall},
        CheckCase{"UWithoutLength", kTreatU, [](TubeEndRequest& r) { r.b = 0; }, kFeEndNoLength},
        CheckCase{"NeckNegativeLength", kTreatNeck, [](TubeEndRequest& r) { r.b = -1; }, kFeEndNoLength},
        CheckCase{"AngleExactlyNinety", kTreatU,
                  [](TubeEndRequest& r) {
                      // At 90° the transition is 2 long. The default d = 1 would use up all of it,
                      // (1 + 1) tan 45° = 2; d = 0 takes 1 and keeps this row about the angle
                      // alone.
                      r.c = 1.5707963267948966;
                      r.d = 0;
                  },
                  0},
        CheckCase{"AngleAboveNinety", kTreatU, [](TubeEndRequest& r) { r.c = 90.0001 * kDeg; }, kFeEndAngle},
        CheckCase{"AngleBelowOneDegree", kTreatV, [](TubeEndRequest& r) { r.c = 0.5 * kDeg; }, kFeEndAngle},
        CheckCase{"DomeIgnoresTheAngle", kTreatDome, [](TubeEndRequest& r) { r.c = 120 * kDeg; }, 0},
        CheckCase{"NegativeRadius", kTreatU, [](TubeEndRequest& r) { r.d = -0.5; }, kFeEndNegativeRadius},
        CheckCase{"TinyNegativeRadiusIsZero", kTreatU, [](TubeEndRequest& r) { r.d = -1e-10; }, 0},
        CheckCase{"RoundingLongerThanTransition", kTreatV, [](TubeEndRequest& r) { r.d = 20; }, kFeEndRounding},
        CheckCase{"UBeyondStraightPortion", kTreatU, [](TubeEndRequest& r) { r.straightLength = 7; },
                  kFeEndTooLong},
        CheckCase{"DomeBeyondStraightPortion", kTreatDome, [](TubeEndRequest& r) { r.straightLength = 9.9; },
                  kFeEndTooLong},
        CheckCase{"NeckLargerThanTube", kTreatNeck, [](TubeEndRequest& r) { r.a = 20.5; }, kFeEndNeckTooLarge},
        CheckCase{"NeckWithinToleranceOfTube", kTreatNeck, [](TubeEndRequest& r) { r.a = 20 + 1e-9; },
                  kFeEndRounding},
        // a neck of outside a on walls t: a <= 2t leaves no bore (t = 2 here)
        CheckCase{"NeckOfTwoWallsLeavesNoBore", kTreatNeck, [](TubeEndRequest& r) { r.a = 4; }, kFeEndBoreTooSmall},
        CheckCase{"NeckThinnerThanTwoWalls", kTreatNeck, [](TubeEndRequest& r) { r.a = 3; }, kFeEndBoreTooSmall},
        CheckCase{"NeckOfNoDiameter", kTreatNeck, [](TubeEndRequest& r) { r.a = 0; }, kFeEndBoreTooSmall},
        CheckCase{"NeckOfNegativeDiameter", kTreatNeck, [](TubeEndRequest& r) { r.a = -6; }, kFeEndBoreTooSmall},
        CheckCase{"UOnSolidTube", kTreatU, [](TubeEndRequest& r) { r.solidTube = true; }, kFeEndSolidTube},
        CheckCase{"VOnSolidTubeBeforeAnyOtherCheck", kTreatV,
                  [](TubeEndRequest& r) {
                      // Two faults at once: the missing centreline would give kFeEndNoCentreline
                      // by itself, so the expected error fixes the order of the checks.
                      r.solidTube = true;
                      r.segmentCount = 0;
                  },
                  kFeEndSolidTube},
        CheckCase{"DomeOnSolidTube", kTreatDome, [](TubeEndRequest& r) { r.solidTube = true; }, 0},
        CheckCase{"UnknownShape", 7, nullptr, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Consecutive pieces meet and the loop closes.
void ExpectClosed(const TubeEndProfile& profile) {
    // Without this an empty profile would skip the loop and count as closed. A failure here
    // returns from this helper only; the calling test goes on.
    ASSERT_FALSE(profile.pieces.empty());
    for (std::size_t i = 0; i < profile.pieces.size(); ++i) {
        const ProfilePiece& a = profile.pieces[i];
        // The modulo pairs the last piece with the first, which is what tests the closing of the
        // loop.
        const ProfilePiece& b = profile.pieces[(i + 1) % profile.pieces.size()];
        EXPECT_NEAR(a.q[0], b.p[0], 1e-9) << "piece " << i;
        EXPECT_NEAR(a.q[1], b.p[1], 1e-9) << "piece " << i;
        if (a.arc) {
            EXPECT_NEAR(std::hypot(a.q[0] - a.centre[0], a.q[1] - a.centre[1]), a.radius, 1e-9);
        }
    }
}

// The hollow half section is a quarter ring: two arcs and two straight pieces. On a solid tube the
// inner arc goes and the straight pieces meet at the centre, leaving three.
TEST(TubeEndProfile, DomeIsAHemisphericalShell) {
    for (bool solid : {false, true}) {
        TubeEndRequest rq = Request(kTreatDome);
        rq.solidTube = solid;
        TubeEndProfile profile;
        ASSERT_EQ(LayOutTubeEndProfile(rq, &profile), 0);
        ExpectClosed(profile);
        EXPECT_EQ(profile.pieces.size(), solid ? 3u : 4u);
        EXPECT_DOUBLE_EQ(profile.extent, 10);
        double area = 0, moment = 0;
        MeasureProfile(profile, &area, &moment);
        // Half of 4/3 pi r³, outer radius 10 less inner radius 8: 2/3 pi (1000 - 512) = 1022.1 for
        // the hollow tube, which asks for a moment of 162.67.
        const double expected = 2.0 / 3 * kPi * (1000 - (solid ? 0 : 512));
        EXPECT_NEAR(2 * kPi * moment, expected, 1e-6 * expected);
    }
}

// The wall centreline of U, V and neck: straight part b (not V), transition
// at c, corner rounded with d + t/2; the wall around it has area t times its
// length and meets the tube's wall square at the extent.
struct WallCase {
    const char* name;
    int shape;
    // a is the bore for U and V and the outside diameter for the neck; cDeg is in degrees, and d
    // is the corner's radius before half the wall is added.
    double a, b, cDeg, d;
};
std::ostream& operator<<(std::ostream& os, const WallCase& c) { return os << c.name; }

class TubeEndWall : public ::testing::TestWithParam<WallCase> {};

TEST_P(TubeEndWall, IsAUniformWallAboutItsCentreline) {
    const WallCase& w = GetParam();
    TubeEndRequest rq = Request(w.shape);
    rq.a = w.a;
    rq.b = w.b;
    rq.c = w.cDeg * kDeg;
    rq.d = w.d;
    TubeEndProfile profile;
    ASSERT_EQ(LayOutTubeEndProfile(rq, &profile), 0);
    ExpectClosed(profile);

    // Half the wall thickness, and the radius of the tube's wall centreline: 10 - 1 = 9.
    const double h = rq.t / 2, wall = rq.D / 2 - h;
    // The centreline lies half a wall inside the neck's outside diameter but half a wall outside
    // the bore of U and V: 14 gives 6, 24 gives 13.
    const double treated = w.shape == kTreatNeck ? w.a / 2 - h : w.a / 2 + h;
    const double rise = std::fabs(treated - wall), c = rq.c, R = w.d + h;
    const double straight = w.shape == kTreatV ? 0 : w.b;
    // The rounding arc touches both legs R tan(c/2) from the corner, so it ends that far beyond it
    // along the axis. For the U of bore 24 at 45°: 5 + 4 + 2 tan 22.5° = 9.83.
    const double extent = straight + rise / std::tan(c) + R * std::tan(c / 2);
    EXPECT_NEAR(profile.extent, extent, 1e-9);
    // The transition loses the same tangent length and the arc adds R c. For that U: 5 + (5.66 -
    // 0.83) + 1.57 = 11.40, so the area is 22.80.
    const double length = straight + (rise / std::sin(c) - R * std::tan(c / 2)) + R * c;
    double area = 0, moment = 0;
    MeasureProfile(profile, &area, &moment);
    EXPECT_NEAR(area, rq.t * length, 1e-7);

    // the inner end closes square across the tube's wall
    bool closesAtWall = false;
    // Looks for a straight piece with both ends at the extent, t long, whose lower end is at the
    // bore radius D/2 - t = 8. Coordinate 0 of a piece's point runs along the axis and coordinate
    // 1 is the radius.
    for (const ProfilePiece& p : profile.pieces)
        closesAtWall |= !p.arc && std::fabs(p.p[0] - extent) < 1e-9 && std::fabs(p.q[0] - extent) < 1e-9 &&
                        std::fabs(std::fabs(p.p[1] - p.q[1]) - rq.t) < 1e-9 &&
                        std::fabs(std::fmin(p.p[1], p.q[1]) - (rq.D / 2 - rq.t)) < 1e-9;
    EXPECT_TRUE(closesAtWall);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TubeEndWall,
                         ::testing::Values(WallCase{"U", kTreatU, 24, 5, 45, 1},
                                           WallCase{"USharpCorner", kTreatU, 24, 5, 90, 0},
                                           WallCase{"V", kTreatV, 22, 0, 30, 2},
                                           WallCase{"Neck", kTreatNeck, 14, 6, 60, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The profile as a kernel sheet, spun a full turn about the end line: a
// valid solid whose volume is 2 pi times the section's moment about the axis.
struct SheetCase {
    const char* name;
    int shape;
    bool solid;
};
std::ostream& operator<<(std::ostream& os, const SheetCase& c) { return os << c.name; }

class TubeEndSheet : public ::testing::TestWithParam<SheetCase> {
protected:
    // A fresh document for each case; the fixture holds it while the test uses its domain for the
    // names.
    void SetUp() override { doc_ = tbhost::HostDocument::Create(); }
    ComPtr<tbhost::HostDocument> doc_;
};

TEST_P(TubeEndSheet, RevolvesIntoTheEndShape) {
    const SheetCase& c = GetParam();
    TubeEndRequest rq = Request(c.shape);
    rq.solidTube = c.solid;
    TubeEndProfile profile;
    ASSERT_EQ(LayOutTubeEndProfile(rq, &profile), 0);
    double area = 0, moment = 0;
    MeasureProfile(profile, &area, &moment);

    // a tube ending at (1, 2, 3) whose end line runs towards +x from there
    const tagGPosition end = McMakePosition(1, 2, 3);
    // The direction in which the profile's axial coordinate grows: the box check below expects the
    // far end at x = 1 - extent.
    const tagGUnitVector inward = McMakeUnitVector(-1, 0, 0);
    int sheet = 0, ifail = 0;
    // The body that receives the profile. It is handed over by its tag, so the same tag names the
    // imprinted sheet and later the spun solid.
    CRMINO(&sheet, &ifail);
    ASSERT_EQ(ifail, 0);
    ASSERT_EQ(ImprintTubeEndProfile(profile, end, inward, McMakeUnitVector(0, 0.6, 0.8), doc_->Domain(), 0, sheet),
              S_OK);
    int faces = 0;
    ASSERT_EQ(GM_TEST_raw_count_faces(sheet, &faces), GM_ERR_OK);
    EXPECT_EQ(faces, 1);
    int vertices = 0;
    int* vs = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(sheet, &vertices, &vs), GM_ERR_OK);
    GM_MEMORY_free(vs);
    // A closed loop has as many vertices as pieces, so a leftover starting vertex would show as
    // one too many.
    EXPECT_EQ(static_cast<std::size_t>(vertices), profile.pieces.size()) << "the acorn is gone";

    // the edges are profile elements 1 ... n, one each
    int nEdges = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(sheet, &nEdges, &edges), GM_ERR_OK);
    ASSERT_EQ(static_cast<std::size_t>(nEdges), profile.pieces.size());
    std::vector<int> ids;
    for (int i = 0; i < nEdges; ++i) {
        int count = 0;
        int* ints = nullptr;
        ASSERT_EQ(NmAskEntityNameInts(edges[i], &count, &ints), S_OK);
        ASSERT_GT(count, 0);
        ids.push_back(ints[0]);
        NmFreeNameInts(ints);
    }
    GM_MEMORY_free(edges);
    // The kernel's edge order need not follow the profile's, so the ids are sorted first; with the
    // edge count checked above, the comparison also rules out duplicates and gaps.
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < nEdges; ++i) EXPECT_EQ(ids[i], i + 1);

    // The spin axis passes through the tube's end point along the end line, the line from which
    // the profile's radii are measured; any other line would change the volume.
    GM_axis1_t axis{};
    axis.location.coord[0] = 1;
    axis.location.coord[1] = 2;
    axis.location.coord[2] = 3;
    axis.axis.coord[0] = -1;
    // Spins the sheet itself into the solid, so the face, vertex and name checks have to come
    // before it.
    ASSERT_EQ(GM_BODY_spin(sheet, axis, 2 * kPi, nullptr), GM_ERR_OK);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(sheet, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    // Pappus: a full turn sweeps 2 pi times the section's moment about the axis. This ties the
    // kernel's solid to the profile measured before the imprint.
    const double volume = 2 * kPi * moment;
    EXPECT_NEAR(tbhost::BodyVolume(sheet), volume, 1e-6 * volume);
    // the revolved end lies between the end point and the extent, within the tube's reach
    const GM_box_t box = tbhost::BodyBox(sheet);
    // Entries 0 and 3 of the box are its least and greatest x. The upper bound leaves half a wall
    // of slack past the end point, while the far end must match the extent: 1 - 10 = -9 for the
    // dome.
    EXPECT_LE(box.coord[3], 1 + rq.t / 2 + 1e-6);
    EXPECT_NEAR(box.coord[0], 1 - profile.extent, 1e-6);
    GM_ENTITY_delete(1, &sheet);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TubeEndSheet,
                         ::testing::Values(SheetCase{"U", kTreatU, false}, SheetCase{"V", kTreatV, false},
                                           SheetCase{"Neck", kTreatNeck, false},
                                           SheetCase{"Dome", kTreatDome, false},
                                           SheetCase{"DomeOnSolidTube", kTreatDome, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
