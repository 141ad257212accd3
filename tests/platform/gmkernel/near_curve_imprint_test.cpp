// Curves imprinted on a sheet through its faces near the curve, against the
// split of the whole sheet: the top of a 100 x 60 x 10 block cut into 20
// strips 5 wide, taken as a sheet of 20 faces, then a line inside a strip,
// across a strip, across four strips (on the body and on the faces), along
// a strip's edge, a circle in a strip, a line off the sheet, and the sheet
// turned over. Each way must give the same code, the same faces, edges and
// vertices with the same tags in the same order, the same edges made, the
// same face areas, and the comparing way finds no split that differs.

#include <gmkernel/imprint_testkit.h>

#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace near_curve_imprint_cases {

using namespace opsfx;

constexpr int kStrips = 20;
constexpr double kStrip = 5, kWidth = 60, kTop = 10;

GM_tag_t line(double x, double y, double z, double dx, double dy) {
    const double len = std::hypot(dx, dy);
    GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x, y, z}}, GM_vector_t{{dx / len, dy / len, 0}}}};
    GM_tag_t t = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &t), GM_ERR_OK);
    return t;
}

// The block's top cut into strips, as a sheet of its own.
GM_tag_t stripSheet(bool turned) {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(kStrip * kStrips, kWidth, kTop, &block), GM_ERR_OK);
    for (int k = 1; k < kStrips; ++k) {
        // the piece of the top not cut yet: the one reaching farthest along x
        GM_tag_t face = 0;
        double farthest = -1;
        for (GM_tag_t f : faces(block))
            if (const GM_vector_t c = centre(f); std::fabs(c.coord[2] - kTop) < 1e-9 && c.coord[0] > farthest) {
                face = f;
                farthest = c.coord[0];
            }
        int n = 0;
        GM_tag_t* made = nullptr;
        EXPECT_EQ(GM_FACE_imprint_curve(face, line(kStrip * k, 0, kTop, 0, 1), GM_interval_t{{0, kWidth}}, &n, &made),
                  GM_ERR_OK);
        GM_MEMORY_free(made);
    }
    std::vector<GM_tag_t> strips;
    for (GM_tag_t f : faces(block))
        if (std::fabs(centre(f).coord[2] - kTop) < 1e-9) strips.push_back(f);
    EXPECT_EQ(strips.size(), (size_t)kStrips);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_FACE_make_sheet_body((int)strips.size(), strips.data(), &sheet), GM_ERR_OK);
    if (turned) EXPECT_EQ(GM_BODY_reverse_orientation(sheet), GM_ERR_OK);
    return sheet;
}

struct Case {
    const char* name;
    bool turned;
    bool onFace;  // imprinted on the face at (fx, y0) of the sheet, else on the body
    double fx;
    double x0, y0, dx, dy, length;  // the line; dx = dy = 0: a circle of radius length about (x0, y0)
    int err;
    bool near;  // the near route is taken
};

struct Outcome {
    int err = 0;
    std::vector<GM_tag_t> topology, made;
    std::vector<double> areas, lengths;
    int faults = 0;
};

Outcome imprint(const Case& c) {
    Outcome out;
    const GM_tag_t sheet = stripSheet(c.turned);
    GM_tag_t curve = 0;
    GM_interval_t iv{{0, c.length}};
    if (c.dx == 0 && c.dy == 0) {
        GM_CIRCLE_sf_t sf{{GM_vector_t{{c.x0, c.y0, kTop}}, GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}},
                          c.length};
        EXPECT_EQ(GM_CIRCLE_create(&sf, &curve), GM_ERR_OK);
        iv = GM_interval_t{{0, 2 * M_PI}};
    } else {
        curve = line(c.x0, c.y0, kTop, c.dx, c.dy);
    }
    int n = 0;
    GM_tag_t* made = nullptr;
    out.err = c.onFace ? GM_FACE_imprint_curve(faceAt(sheet, c.fx, c.y0, kTop), curve, iv, &n, &made)
                       : GM_BODY_imprint_curve(sheet, curve, iv, &n, &made);
    for (GM_tag_t e : handed(n, made)) {
        out.made.push_back(e - sheet);
        out.lengths.push_back(amount(e));
    }
    out.topology = imprint_parts::topologyOf(sheet);
    for (GM_tag_t f : faces(sheet)) out.areas.push_back(amount(f));
    out.faults = nFaults(sheet);
    return out;
}

struct Tally {
    int taken = 0, compared = 0, differed = 0;
    static Tally now() {
        Tally t;
        EXPECT_EQ(GM_TEST_near_curve_imprint(-1, nullptr, &t.taken, nullptr, &t.compared, &t.differed), GM_ERR_OK);
        return t;
    }
};

}  // namespace near_curve_imprint_cases

using namespace near_curve_imprint_cases;

TEST(NearCurveImprint, GivesTheWholeSplitsAnswer) {
    // (a curve near more than a quarter of the faces, or off them all, is
    // split the whole way)
    const Case cases[] = {
        {"inside a strip", false, true, 26, 22, 30, 1, 0, 6, GM_ERR_OK, true},
        {"across a strip", false, true, 26, 27, -1, 0, 1, kWidth + 2, GM_ERR_OK, true},
        {"across four strips, on the body", false, false, 0, 27, 30, 1, 0, 16, GM_ERR_OK, true},
        {"across four strips, on the turned sheet", true, false, 0, 27, 30, 1, 0, 16, GM_ERR_OK, true},
        {"across a strip of the turned sheet", true, true, 26, 27, -1, 0, 1, kWidth + 2, GM_ERR_OK, true},
        {"slanting across three strips", false, false, 0, 33, 5, 1, 1, 10, GM_ERR_OK, true},
        {"a circle in a strip", false, true, 56, 57.5, 30, 0, 0, 2, GM_ERR_OK, true},
        {"a circle touching a strip's edges", false, false, 0, 57.5, 30, 0, 0, 2.5, GM_ERR_OK, true},
        {"along a strip's edge", false, false, 0, 30, 10, 0, 1, 20, GM_ERR_OK, true},
        {"across eight strips", false, false, 0, 21, 30, 1, 0, 38, GM_ERR_OK, false},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_curve_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_near_curve_imprint(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprint(c);
        ASSERT_EQ(GM_TEST_near_curve_imprint(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Tally t0 = Tally::now();
        const Outcome near = imprint(c);
        const Tally t1 = Tally::now();
        ASSERT_EQ(GM_TEST_near_curve_imprint(2, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome compared = imprint(c);
        const Tally t2 = Tally::now();

        EXPECT_EQ(whole.err, c.err);
        EXPECT_EQ(t1.taken - t0.taken, c.near ? 1 : 0);
        EXPECT_EQ(t2.compared - t1.compared, c.near ? 1 : 0);
        EXPECT_EQ(t2.differed, t0.differed);
        // the whole sheet's area stays, shared out among the pieces
        double area = 0;
        for (double a : whole.areas) area += a;
        EXPECT_NEAR(area, kStrip * kStrips * kWidth, 1e-6);
        for (const Outcome* o : {&near, &compared}) {
            EXPECT_EQ(o->err, whole.err);
            EXPECT_EQ(o->topology, whole.topology);
            EXPECT_EQ(o->made, whole.made);
            EXPECT_EQ(o->lengths, whole.lengths);
            EXPECT_EQ(o->areas, whole.areas);
            EXPECT_EQ(o->faults, whole.faults);
        }
    }
    GM_TEST_near_curve_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}
