// Extra sections of a one-section loft: the section swept along its guide
// and the copies of it at the guide's ends.
#include "loft_test_kit.h"

#include "loft/ExtraSections.h"
#include "test_numbers.h"

using namespace lofttest;

namespace {


// Two points make a wire of one edge, so FirstEdge covers the whole guide.
int Line(double x0, double y0, double z0, double x1, double y1, double z1) {
    GM_vector_t p[] = {V(x0, y0, z0), V(x1, y1, z1)};
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(2, p, &w), GM_ERR_OK);
    return w;
}

int UnitCircle() {
    const int wire = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 1.0), 0, 2 * kPi);
    GM_POINT_sf_t sf{V(1, 0, 0)};
    GM_tag_t point = 0, vertex = 0, piece = 0;
    // The vertex is added only if the wire has none. It sits at (1, 0, 0), the point where the
    // straight guides of the next test meet the circle.
    if (AskTags(GM_BODY_ask_vertices, wire).empty()) {
        EXPECT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_imprint_point(FirstEdge(wire), point, &vertex, &piece), GM_ERR_OK);
    }
    return wire;
}

// The z of a wire's points (the copies of the section lie across z).
double WireHeight(int wire) {
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    EXPECT_EQ(GM_EDGE_ask_geometry(FirstEdge(wire), 1, &curve, nullptr, nullptr, &interval, nullptr), GM_ERR_OK);
    // One point is enough, since a copy lying across z has the same height everywhere. The start
    // of the first edge's interval is taken.
    return Eval(curve, interval.value[0]).coord[2];
}

}  // namespace

// A circle swept along a straight guide through (1, 0, 0): at the guide's
// end one extra section, at its far end; inside it two, one at each end.
TEST(ExtraSections, OneAtAGuideEndTwoInside) {
    struct Row {
        const char* name;
        double from, to;
        std::vector<double> heights;
    } rows[] = {
        {"section at the guide's start", 0, 10, {10}},
        {"section at the guide's end", -10, 0, {-10}},
        {"section inside the guide", -5, 5, {-5, 5}},
    };
    for (const Row& row : rows) {
        // Each row builds its own section and guide, so nothing an earlier call did to its wires
        // can affect a later row.
        const int section = UnitCircle();
        const int guide = Line(1, 0, row.from, 1, 0, row.to);
        // The flags start at 9, a value no row expects, so a flag that the call leaves unwritten
        // fails the comparison.
        unsigned char closed = 9, touches = 9, refused = 9;
        std::vector<ExtraSectionRecord> records;
        ASSERT_EQ(QXCreateExtraSectionsSmartlyFor1x1(section, guide, nullptr, 15, "loft", &closed, &touches, &refused,
                                                     0, nullptr, &records),
                  0)
            << row.name;
        EXPECT_EQ(closed, 0) << row.name;
        EXPECT_EQ(touches, 1) << row.name;
        EXPECT_EQ(refused, 0) << row.name;
        // The count must stop the test when it is wrong, because the heights are compared by index
        // below.
        ASSERT_EQ(records.size(), row.heights.size()) << row.name;
        std::vector<double> heights;
        for (const ExtraSectionRecord& r : records) {
            EXPECT_TRUE(Alive(r.wire)) << row.name;
            EXPECT_EQ(r.vertex, 0) << row.name;
            heights.push_back(WireHeight(r.wire));
        }
        // Sorting makes the check independent of the order of the records; the expected heights
        // are listed ascending, such as -5 and 5.
        std::sort(heights.begin(), heights.end());
        for (size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], row.heights[i], 1e-6) << row.name;
    }
}

// These refusals are not errors: the call returns 0, leaves the records empty and gives the reason
// in the flags.
TEST(ExtraSections, FlagsRefuseWithoutSections) {
    struct Row {
        const char* name;
        int guide;
        // The closed guide has a corner at (1, 0, 0) on the circle, so it touches and is still
        // turned down for being closed. The other guide runs at x = 3, 2 away from the unit
        // circle, so it does not touch.
        int closed, touches;
    } rows[] = {
        {"closed guide", LoopWire({V(1, 0, 0), V(1, 0, 5), V(2, 0, 5)}), 1, 1},
        {"guide apart", Line(3, 0, 0, 3, 0, 5), 0, 0},
    };
    for (const Row& row : rows) {
        unsigned char closed = 9, touches = 9, refused = 9;
        std::vector<ExtraSectionRecord> records;
        EXPECT_EQ(QXCreateExtraSectionsSmartlyFor1x1(UnitCircle(), row.guide, nullptr, 15, "loft", &closed, &touches,
                                                     &refused, 0, nullptr, &records),
                  0)
            << row.name;
        EXPECT_EQ(closed, row.closed) << row.name;
        EXPECT_EQ(touches, row.touches) << row.name;
        EXPECT_TRUE(records.empty()) << row.name;
    }
    // a straight section spans no plane
    unsigned char closed = 9, touches = 9, refused = 9;
    std::vector<ExtraSectionRecord> records;
    // Infinitely many planes contain a straight line, so the section does not determine one. This
    // too returns 0 and is told only by the third flag.
    EXPECT_EQ(QXCreateExtraSectionsSmartlyFor1x1(Line(0, 0, 0, 1, 0, 0), Line(1, 0, 0, 1, 0, 5), nullptr, 15, "loft",
                                                 &closed, &touches, &refused, 0, nullptr, &records),
              0);
    EXPECT_EQ(refused, 1);
    // without a map point a section that is not one periodic curve fails
    EXPECT_EQ(QXCreateExtraSectionsSmartlyFor1x1(SquareWire(2, 0), Line(1, 1, 0, 1, 1, 5), nullptr, 15, "loft", &closed,
                                                 &touches, &refused, 0, nullptr, &records),
              3);
}

TEST(ExtraSections, RecordOrder) {
    // The third value decides first: a with 1.0 precedes b with 2.0 although its wire number is
    // larger. Between a and c that value is equal, so the smaller wire number, 4 before 5,
    // decides.
    ExtraSectionRecord a{5, 0, 1.0}, b{3, 0, 2.0}, c{4, 0, 1.0};
    EXPECT_TRUE(ExtraSectionBefore(a, b));
    EXPECT_FALSE(ExtraSectionBefore(b, a));
    EXPECT_TRUE(ExtraSectionBefore(c, a));
    // A record must not come before itself, since std::sort needs a strict ordering.
    EXPECT_FALSE(ExtraSectionBefore(a, a));
}
