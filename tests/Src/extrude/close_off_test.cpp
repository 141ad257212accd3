// Closing off open profiles through the exported QX_extend_and_close_off:
// each row an open planar wire near a small block, with the closed sheet's
// face count, the KEEP faces and the three flags checked.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <host/host.h>

#include "extrude/ExtrudeInternal.h"
#include "test_numbers.h"

namespace {


struct Pt {
    double x, y;
};

// The wire of a case: a polyline, a circular arc or an elliptical arc.
enum class Shape { Polyline, Arc, Ellipse };

struct CloseCase {
    const char* name;
    Shape shape;
    std::vector<Pt> points;     // polyline points (start first)
    double t0 = 0, t1 = 0;      // arc interval
    int extendsBeyond = 0;
    int isProtrusion = 1;
    int profileSide = 2;
    bool swapVertices = false;  // end vertices given the other way round
    // expected
    int result = 0;
    int closed = 0, reversed = 0, split = 0;
    int faces = 1;
    int keptFaces = 0;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

GM_vector_t V(double x, double y) { return GM_vector_t{{x, y, 0.0}}; }

class CloseOff : public ::testing::TestWithParam<CloseCase> {
protected:
    void SetUp() override {
        // The target: a block under the profile plane's region of interest.
        ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &target_), GM_ERR_OK);
        keep_ = pf::GetAttdef(pf::Attdef::Keep);
        mark_ = pf::GetAttdef(pf::Attdef::Mark);
        ASSERT_TRUE(keep_ && mark_);
    }
    void TearDown() override {
        pf::DeleteIfAlive(target_);
        pf::DeleteIfAlive(wire_);
    }
    // Builds the wire of the case and its frame (start point and tangent).
    void MakeWire(const CloseCase& c, ExtentProfileFrame* frame) {
        if (c.shape == Shape::Polyline) {
            std::vector<GM_vector_t> pts;
            for (const auto& p : c.points) pts.push_back(V(p.x, p.y));
            ASSERT_EQ(GM_TEST_make_polyline(int(pts.size()), pts.data(), &wire_), GM_ERR_OK);
            frame->start = {c.points[0].x, c.points[0].y, 0};
            frame->tangent = McMakeUnitVector(c.points[1].x - c.points[0].x, c.points[1].y - c.points[0].y, 0);
        } else {
            int curve = 0;
            if (c.shape == Shape::Arc) {
                GM_CIRCLE_sf_t sf{};
                sf.basis_set = {V(2, 2), GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}};
                sf.radius = 3.0;
                ASSERT_EQ(GM_CIRCLE_create(&sf, &curve), GM_ERR_OK);
            } else {
                GM_ELLIPSE_sf_t sf{};
                sf.basis_set = {V(2, 2), GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}};
                sf.R1 = 4.0;
                sf.R2 = 3.0;
                ASSERT_EQ(GM_ELLIPSE_create(&sf, &curve), GM_ERR_OK);
            }
            ASSERT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{c.t0, c.t1}}, &wire_), GM_ERR_OK);
            GM_vector_t p[2]{};
            ASSERT_EQ(GM_CURVE_eval(curve, c.t0, 1, p), GM_ERR_OK);
            frame->start = {p[0].coord[0], p[0].coord[1], p[0].coord[2]};
            frame->tangent = McMakeUnitVector(p[1].coord[0], p[1].coord[1], p[1].coord[2]);
        }
        // The caller marks the open profile's edges before the close-off.
        std::vector<int> edges;
        ASSERT_EQ(pf::BodyAskEdges(wire_, edges), 0);
        ASSERT_EQ(tbx::MarkEdges(edges, mark_), 0);
    }
    int KeptFaces(int body) {
        std::vector<int> faces;
        EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
        int n = 0;
        for (int f : faces) {
            bool h = false;
            EXPECT_EQ(pf::EntityHasAttribute(f, keep_, &h), 0);
            n += h;
        }
        return n;
    }
    GM_tag_t target_ = 0;
    int wire_ = 0;
    int keep_ = 0, mark_ = 0;
};

TEST_P(CloseOff, ClosesTheProfile) {
    const auto& c = GetParam();
    ExtentProfileFrame frame{};
    MakeWire(c, &frame);
    int isOpen = 0, a = 0, b = 0;
    ASSERT_EQ(xp::WireIsOpen(wire_, &isOpen, &a, &b), 0);
    ASSERT_TRUE(isOpen);
    // Whichever end lies at the start point, the result is the same.
    if (c.swapVertices) std::swap(a, b);
    const tagGUnitVector normal{0, 0, 1};
    int closed = -1, reversed = -1, split = -1;
    int r = QX_extend_and_close_off(target_, &wire_, a, b, &normal, &frame, c.profileSide, c.extendsBeyond,
                                    c.isProtrusion, nullptr, 0, &closed, &reversed, &split, nullptr);
    ASSERT_EQ(r, c.result);
    if (r) return;
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(reversed, c.reversed);
    EXPECT_EQ(split, c.split);
    int type = 0;
    ASSERT_EQ(pf::BodyAskType(wire_, &type), 0);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(pf::BodyFaceCount(wire_), c.faces);
    EXPECT_EQ(KeptFaces(wire_), c.keptFaces);
    EXPECT_TRUE(pf::DebugCheckBody(wire_, "closed_profile"));
}

// The block spans [0, 4] in x and y. Profile side 2: the material lies to
// the right of the start tangent (tangent x normal).
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseOff,
    ::testing::Values(
        // The rest of the circle; the chord (0 -> pi) points against +y's
        // material side? The start tangent at 0 is +y, S = y x z = +x; the
        // chord from (5,2) to (-1,2) runs along -x: reversed for a cutout.
        CloseCase{"circularArcRestOfCircle", Shape::Arc, {}, 0.0, kPi, 0, 1, 2, false, 0, 1, 0, 0, 1, 0},
        CloseCase{"circularArcCutoutReversed", Shape::Arc, {}, 0.0, kPi, 0, 0, 2, false, 0, 1, 1, 0, 1, 0},
        // An interval ending beyond 2 pi is brought back first.
        CloseCase{"ellipticalArcPastTwoPi", Shape::Ellipse, {}, 1.5 * kPi, 2.5 * kPi, 0, 1, 2, false, 0, 1, 0, 0,
                  1, 0},
        // A V whose end tangents meet ahead of both ends at (2, -5.5).
        CloseCase{"vMeetsAhead", Shape::Polyline, {{0.5, 0}, {-1, 5}, {5, 5}, {3.5, 0}}, 0, 0, 0, 1, 2, false, 0,
                  1, 0, 0, 1, 0},
        CloseCase{"vMeetsAheadGivenReversed", Shape::Polyline, {{0.5, 0}, {-1, 5}, {5, 5}, {3.5, 0}}, 0, 0, 0, 1,
                  2, true, 0, 1, 0, 0, 1, 0},
        // Through all: the chord splits off the profile region, which keeps KEEP.
        CloseCase{"vThroughAllImprintsChord", Shape::Polyline, {{0.5, 0}, {-1, 5}, {5, 5}, {3.5, 0}}, 0, 0, 1, 1,
                  2, false, 0, 1, 0, 1, 2, 1},
        // Material outside the V: the chord points against it and the part
        // services' line close-off rebuilds the region round the outside.
        CloseCase{"vMaterialOutsideLineCloseOff", Shape::Polyline, {{0.5, 0}, {-1, 5}, {5, 5}, {3.5, 0}}, 0, 0, 0,
                  1, 1, false, 0, 1, 1, 0, 1, 0},
        // Z: antiparallel straight ends bridged by one line.
        CloseCase{"zBridged", Shape::Polyline, {{0, 0}, {3, 0}, {1, 3}, {4, 3}}, 0, 0, 0, 1, 2, false, 0, 0, 0, 0,
                  1, 0},
        // U: parallel ends in the same sense, closed by the arc round the block.
        CloseCase{"uClosedByArc", Shape::Polyline, {{1, 6}, {1, 5}, {3, 5}, {3, 6}}, 0, 0, 0, 1, 1, false, 0, 0, 0,
                  0, 1, 0},
        // One straight edge: finite and through all (no chord, no split).
        CloseCase{"straightFinite", Shape::Polyline, {{-1, 5}, {5, 5}}, 0, 0, 0, 1, 2, false, 0, 0, 0, 0, 1, 0},
        CloseCase{"straightThroughAll", Shape::Polyline, {{-1, 5}, {5, 5}}, 0, 0, 1, 1, 2, false, 0, 0, 0, 0, 1,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseOff, StartPointAtNeitherEndFailsWith19AndLeavesTheWireOpen) {
    CloseCase c{"neither", Shape::Polyline, {{0.5, 0}, {-1, 5}, {5, 5}, {3.5, 0}}};
    ExtentProfileFrame frame{};
    MakeWire(c, &frame);
    frame.start = {-1, 5, 0};  // an inner vertex
    int isOpen = 0, a = 0, b = 0;
    ASSERT_EQ(xp::WireIsOpen(wire_, &isOpen, &a, &b), 0);
    const tagGUnitVector normal{0, 0, 1};
    int closed = -1, reversed = -1, split = -1;
    EXPECT_EQ(QX_extend_and_close_off(target_, &wire_, a, b, &normal, &frame, 2, 1, 1, nullptr, 0, &closed,
                                      &reversed, &split, nullptr),
              19);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(reversed, 0);
    EXPECT_EQ(split, 1);
    int type = 0;
    ASSERT_EQ(pf::BodyAskType(wire_, &type), 0);
    EXPECT_EQ(type, GM_BODY_type_wire);
}

// The end tangents of the wire (0, -5e-9) -> (0, 5) -> (6, 0) -> (4, 0) meet
// at the origin, 5e-9 behind the start. A feature whose type and version
// take the meeting tolerance closes the wire there by extension (case B);
// one that does not goes on to the arc round the target (case D), whose end
// extension runs into the wire's own first edge: it fails cleanly and leaves
// the wire open.
TEST(CloseOffMeetTolerance, MeetingJustBehindAnEndFollowsTheFeaturesGate) {
    struct Row {
        const char* name;
        int type, version;
        int result, closed, bodyType;
        size_t faces;
    };
    const Row rows[] = {{"type1v5Accepts", 1, 5, 0, 1, GM_BODY_type_sheet, 1},
                        {"type1v4Refuses", 1, 4, 3, 0, GM_BODY_type_wire, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(tbx::UseMeetTolerance(row.type, row.version), row.result == 0);
        auto doc = tbhost::HostDocument::Create();
        ASSERT_TRUE(doc);
        auto feature = doc->AddFeature("JMProtrusionFunction", row.type, row.version);
        int featureId = 0;
        ASSERT_EQ(doc->GetPersistentId(static_cast<IJFeature*>(feature.Get()), &featureId, 0), S_OK);
        GM_tag_t target = 0, wire = 0;
        ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &target), GM_ERR_OK);
        const GM_vector_t pts[] = {V(0, -5e-9), V(0, 5), V(6, 0), V(4, 0)};
        ASSERT_EQ(GM_TEST_make_polyline(4, pts, &wire), GM_ERR_OK);
        std::vector<int> edges;
        ASSERT_EQ(pf::BodyAskEdges(wire, edges), 0);
        ASSERT_EQ(tbx::MarkEdges(edges, pf::GetAttdef(pf::Attdef::Mark)), 0);
        ExtentProfileFrame frame{};
        frame.start = {0, -5e-9, 0};
        frame.tangent = McMakeUnitVector(0, 1, 0);
        int isOpen = 0, a = 0, b = 0;
        ASSERT_EQ(xp::WireIsOpen(wire, &isOpen, &a, &b), 0);
        ASSERT_TRUE(isOpen);
        const tagGUnitVector normal{0, 0, 1};
        int closed = -1, reversed = -1, split = -1;
        EXPECT_EQ(QX_extend_and_close_off(target, &wire, a, b, &normal, &frame, 2, 0, 1, doc->Domain(), featureId,
                                          &closed, &reversed, &split, nullptr),
                  row.result);
        EXPECT_EQ(closed, row.closed);
        int type = 0;
        ASSERT_EQ(pf::BodyAskType(wire, &type), 0);
        EXPECT_EQ(type, row.bodyType);
        std::vector<int> faces;
        ASSERT_EQ(pf::BodyAskFaces(wire, faces), 0);
        EXPECT_EQ(faces.size(), row.faces);
        EXPECT_TRUE(pf::DebugCheckBody(wire, "test"));
        pf::DeleteIfAlive(wire);
        pf::DeleteIfAlive(target);
    }
}

TEST(CloseOffGates, TablesByTypeAndVersion) {
    struct Row {
        int type, version;
        bool arc, meet;
    };
    const Row rows[] = {{1, 5, false, true},  {1, 6, true, true},   {1, 4, false, false}, {2, 3, true, true},
                        {3, 99, false, true}, {3, 5, false, false}, {4, 2, false, true},  {18, 2, true, true},
                        {51, 7, false, true}, {52, 8, true, true},  {55, 2, false, true}, {0, -1, false, false},
                        {7, 100, false, false}, {1, -1, true, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(tbx::UseArcProfileSideTest(r.type, r.version), r.arc) << r.type << " v" << r.version;
        EXPECT_EQ(tbx::UseMeetTolerance(r.type, r.version), r.meet) << r.type << " v" << r.version;
    }
}

TEST(CloseOffStraightness, LinesAndStraightSplinesAreStraightArcsAreNot) {
    GM_vector_t pts[3] = {V(0, 0), V(3, 0), V(3, 2)};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    std::vector<int> edges;
    ASSERT_EQ(pf::BodyAskEdges(wire, edges), 0);
    for (int e : edges) EXPECT_TRUE(tbx::IsEdgeStraight(e));
    GM_tag_t circle = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(2.0, &circle), GM_ERR_OK);
    ASSERT_EQ(pf::BodyAskEdges(circle, edges), 0);
    EXPECT_FALSE(tbx::IsEdgeStraight(edges.at(0)));
    pf::DeleteIfAlive(wire);
    pf::DeleteIfAlive(circle);

    // The spline library's straightness test: control points on the line
    // through the ends within tolerance.
    const double straight[] = {0, 0, 0, 1, 1, 1e-4, 0, 1, 3, 0, 0, 1};
    const double bent[] = {0, 0, 0, 1, 1, 0.5, 0, 1, 3, 0, 0, 1};
    int status = -1;
    EXPECT_NE(S2Op116(3, 3, straight, 0.001, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(S2Op116(3, 3, bent, 0.001, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(S2Op116(3, 3, nullptr, 0.001, &status), 0);
    EXPECT_NE(status, 0);
}

}  // namespace
