// Booleans of near-coincident and touching operands on a 100 x 80 x 40
// block: a plug a micron larger than its pocket, tools beside channels that
// open into the top face, cylinders touching a side face along a line and
// spheres centred on the top face over a round pocket. Each must give the
// volume the set operation gives (worked out by hand below), or fail
// cleanly with the block as it was; a success with the wrong body is the
// fault these cases guard against.

#include <gmkernel/testkit.h>

#include <cmath>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

constexpr double kX = 100, kY = 80, kZ = 40;
constexpr double kBlockVolume = kX * kY * kZ;

GM_tag_t block() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(kX, kY, kZ, &b), GM_ERR_OK);
    return b;
}

void rotate(GM_tag_t body, GM_vector_t axis, double angle) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, axis, angle, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

void move(GM_tag_t body, double x, double y, double z) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

// A cylinder of radius r from (x, y, z) along +x, +y or +z (axis 0, 1, 2)
// for length l; its seam lies on the +x side for z, +x for y, -z for x.
GM_tag_t cylinder(double r, double l, int axis, double x, double y, double z) {
    GM_tag_t c = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(r, l, &c), GM_ERR_OK);
    if (axis == 0) rotate(c, GM_vector_t{{0, 1, 0}}, M_PI / 2);
    if (axis == 1) rotate(c, GM_vector_t{{1, 0, 0}}, -M_PI / 2);
    move(c, x, y, z);
    return c;
}

GM_tag_t sphere(double r, double x, double y, double z) {
    GM_tag_t s = 0;
    EXPECT_EQ(GM_TEST_make_sphere(r, &s), GM_ERR_OK);
    move(s, x, y, z);
    return s;
}

// A regular triangular prism of circumradius r about the vertical axis
// through (x, y), turned by the angle (degrees), from z0 up by h.
GM_tag_t triangle(double r, double turn, double x, double y, double z0, double h) {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_TEST_make_prism(3, r, h, &p), GM_ERR_OK);
    rotate(p, GM_vector_t{{0, 0, 1}}, turn * kDeg);
    move(p, x, y, z0);
    return p;
}

double triangleArea(double r) { return 3 * std::sqrt(3.0) / 4 * r * r; }

GM_boolean_o10_t record(int function) {
    GM_boolean_o10_t o = options10(function);
    o.separate_pieces = 1;
    return o;
}

struct Answer {
    int err = 0;
    double volume = 0;
    bool targetAlive = false;
    int faults = 0;
};

// The record's tolerance is OCCT's fuzzy value; a negative one keeps the
// record's default.
Answer boolean(GM_tag_t target, GM_tag_t tool, int function, double tolerance = -1) {
    GM_boolean_o10_t o = record(function);
    if (tolerance >= 0) o.tolerance = tolerance;
    GM_boolean_r_t r{};
    Answer a;
    a.err = GM_BODY_boolean(target, 1, &tool, &o, nullptr, &r);
    GM_boolean_r_f(&r);
    a.targetAlive = alive(target);
    if (a.targetAlive) {
        a.volume = amount(target);
        a.faults = nFaults(target);
    }
    return a;
}

void subtract(GM_tag_t target, GM_tag_t tool) {
    const Answer a = boolean(target, tool, GM_boolean_subtract);
    ASSERT_EQ(a.err, GM_ERR_OK);
    ASSERT_EQ(a.faults, 0);
}

// A success must give the expected volume change and a valid body; a
// failure must be a named boolean failure with the target as it was.
void expectRightOrRefused(const Answer& a, double before, double change, double slack, const char* what) {
    SCOPED_TRACE(what);
    if (a.err == GM_ERR_OK) {
        ASSERT_TRUE(a.targetAlive);
        EXPECT_EQ(a.faults, 0);
        EXPECT_NEAR(a.volume - before, change, slack);
    } else {
        EXPECT_TRUE(a.err == GM_ERR_bool_bad_result || a.err == GM_ERR_bool_failed) << a.err;
        ASSERT_TRUE(a.targetAlive);
        EXPECT_NEAR(a.volume, before, 1e-6 * before);
    }
}

// The volume of the part of a sphere (centre c, radius R) below z = top and
// above z = floor that lies inside the vertical cylinder of radius r through
// (px, py): the integral over the disc of the cylinder of the sphere's
// chord length between those heights, by the midpoint rule.
double sphereInCylinder(double cx, double cy, double cz, double R, double px, double py, double r, double floor,
                        double top) {
    constexpr int kSteps = 2000;
    const double h = 2 * r / kSteps;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) {
            const double x = px - r + (i + 0.5) * h, y = py - r + (j + 0.5) * h;
            if (std::hypot(x - px, y - py) > r) continue;
            const double q = R * R - (x - cx) * (x - cx) - (y - cy) * (y - cy);
            if (q <= 0) continue;
            const double lo = std::max(cz - std::sqrt(q), floor), hi = std::min(cz + std::sqrt(q), top);
            if (hi > lo) sum += (hi - lo) * h * h;
        }
    return sum;
}

// A plug 1e-6 larger than the triangular pocket it goes into, from z = 35
// to 41: the plug and its 1-high boss are added, and the pocket below the
// plug becomes a void.
TEST(OpsBooleanNear, PlugAMicronLargerThanItsPocketIsAdded) {
    constexpr double kR = 4, kTurn = 43.2867, kAx = 7.5, kAy = 71.5, kFloor = 22.5, kPlugBottom = 35, kPlugTop = 41;
    for (double grow : {0.0, 1e-6, 1e-5}) {
        SCOPED_TRACE(grow);
        const GM_tag_t b = block();
        subtract(b, triangle(kR, kTurn, kAx, kAy, kFloor, kZ + 1 - kFloor));
        const double pocketed = amount(b);
        ASSERT_NEAR(pocketed, kBlockVolume - triangleArea(kR) * (kZ - kFloor), 1e-6);
        const double r = kR + grow;
        const Answer a = boolean(b, triangle(r, kTurn, kAx, kAy, kPlugBottom, kPlugTop - kPlugBottom), GM_boolean_unite);
        // 20.785 x 6 = 124.708 (the plug's excess over the pocket is 1e-5 at most)
        ASSERT_EQ(a.err, GM_ERR_OK);
        EXPECT_EQ(a.faults, 0);
        EXPECT_NEAR(a.volume - pocketed, triangleArea(kR) * (kPlugTop - kPlugBottom), 1e-3);
        // outside: the block's 6, the boss's 3 walls and top; the void: 3
        // walls, floor and ceiling
        EXPECT_EQ(faces(b).size(), 15u);
    }
}

// The block cut by a slot, two round channels and a spherical dimple that
// all open into the top face near (11, 38.5).
GM_tag_t channelled() {
    const GM_tag_t b = block();
    GM_tag_t slot = 0;
    EXPECT_EQ(GM_TEST_make_block(2.5, 82, 12, &slot), GM_ERR_OK);
    move(slot, 11.5, -1, 29);
    subtract(b, slot);
    subtract(b, cylinder(2.5, 82, 1, 6, -1, 37.5));
    subtract(b, cylinder(4.5, 102, 0, -1, 34.5, 35.5));
    subtract(b, sphere(2, 8, 37.5, 40));
    return b;
}

// A vertical cylinder r 3 through (11, 38.5), z 37.5 to 42, beside those
// channels (about 24.8 of its 127.2 lies in material): each operation gives
// its share or fails with the block unchanged, and the three agree.
TEST(OpsBooleanNear, ToolBesideChannelsOpeningIntoTheTop) {
    // The slack: the figures' rounding, and the volume integral's error over
    // the long channel faces the boolean splits (about 1e-6 of the block's).
    constexpr double kR = 3, kBottom = 37.5, kTop = 42, kShared = 24.80, kRounding = 0.05, kIntegral = 1e-6;
    const double toolVolume = M_PI * kR * kR * (kTop - kBottom);
    struct Row {
        int function;
        double change;  // the volume change, from the shared 24.80
    } rows[] = {{GM_boolean_unite, toolVolume - kShared}, {GM_boolean_subtract, -kShared}, {GM_boolean_intersect, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        const GM_tag_t b = channelled();
        const double before = amount(b);
        const double slack = kRounding + kIntegral * before;
        const Answer a = boolean(b, cylinder(kR, kTop - kBottom, 2, 11, 38.5, kBottom), row.function);
        if (row.function == GM_boolean_intersect) {
            // the result is the shared part alone
            if (a.err == GM_ERR_OK) {
                ASSERT_TRUE(a.targetAlive);
                EXPECT_EQ(a.faults, 0);
                EXPECT_NEAR(a.volume, kShared, kRounding);
            } else {
                EXPECT_TRUE(a.err == GM_ERR_bool_bad_result || a.err == GM_ERR_bool_failed) << a.err;
                ASSERT_TRUE(a.targetAlive);
                EXPECT_NEAR(a.volume, before, 1e-6 * before);
            }
            continue;
        }
        expectRightOrRefused(a, before, row.change, slack, "beside the channels");
        EXPECT_NE(a.err, GM_ERR_bool_accepted);
    }
}

// The same tool beside the channels with a tolerance of 0: no fuzzy value
// mends OCCT's answers (unite and subtract leave the block as it was,
// intersect gives nearly the whole block), so the check against the set
// operation alone must turn them into the right body or a clean failure.
TEST(OpsBooleanNear, CheckAloneRefusesWrongBodiesBesideChannels) {
    constexpr double kR = 3, kBottom = 37.5, kTop = 42, kShared = 24.80, kRounding = 0.05, kIntegral = 1e-6;
    const double toolVolume = M_PI * kR * kR * (kTop - kBottom);
    struct Row {
        int function;
        double change;  // the volume change; for the intersection, the result's volume
    } rows[] = {{GM_boolean_unite, toolVolume - kShared}, {GM_boolean_subtract, -kShared},
                {GM_boolean_intersect, kShared}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        const GM_tag_t b = channelled();
        const double before = amount(b);
        const Answer a = boolean(b, cylinder(kR, kTop - kBottom, 2, 11, 38.5, kBottom), row.function, 0.0);
        if (row.function == GM_boolean_intersect && a.err == GM_ERR_OK) {
            ASSERT_TRUE(a.targetAlive);
            EXPECT_EQ(a.faults, 0);
            EXPECT_NEAR(a.volume, kShared, kRounding);
            continue;
        }
        expectRightOrRefused(a, before, row.change, kRounding + kIntegral * before, "tolerance 0");
    }
}

// A vertical cylinder r 4.5, z 30.5 to 41, outside the block touching one of
// its side faces along a line: every face gives what the face x = 0 (where
// the contact line is the cylinder's seam) gives, the block and the cylinder
// as two lumps meeting on that line.
TEST(OpsBooleanNear, CylinderTouchingASideFaceAlongALineIsUnited) {
    constexpr double kR = 4.5, kBottom = 30.5, kTop = 41;
    const double cylinderVolume = M_PI * kR * kR * (kTop - kBottom);
    struct Row {
        const char* face;
        double x, y;
    } rows[] = {{"x = 0", -kR, 40}, {"y = 0", 78.5, -kR}, {"x = 100", kX + kR, 40}, {"y = 80", 50, kY + kR}};
    int firstErr = -1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.face);
        const GM_tag_t b = block();
        const GM_tag_t c = cylinder(kR, kTop - kBottom, 2, row.x, row.y, kBottom);
        GM_boolean_o10_t o = options10(GM_boolean_unite);
        GM_boolean_r_t r{};
        const int err = GM_BODY_boolean(b, 1, &c, &o, nullptr, &r);
        GM_boolean_r_f(&r);
        ASSERT_TRUE(err == GM_ERR_OK || err == GM_ERR_bool_accepted) << err;
        if (firstErr < 0) firstErr = err;
        EXPECT_EQ(err, firstErr);
        EXPECT_EQ(nFaults(b), 0);
        EXPECT_NEAR(amount(b), kBlockVolume + cylinderVolume, 1e-6 * kBlockVolume);
    }
}

// A sphere centred on the top face over a round pocket, its centre in the
// plane through the pocket's axis parallel to x: the sphere's upper half is
// added (or nothing above the top), its lower half taken from the material
// around the pocket.
TEST(OpsBooleanNear, SphereCentredOnTheTopOverARoundPocket) {
    struct Row {
        const char* name;
        double px, py, pr, floor;  // the pocket
        double sx, sy, sr;         // the sphere, centred on the top face
        int function;
    } rows[] = {
        {"unite r 6 over r 4", 17.5, 43, 4, 27, 25, 43, 6, GM_boolean_unite},
        {"subtract r 6.5 over r 4.5", 84.5, 69, 4.5, 22, 94, 69, 6.5, GM_boolean_subtract},
        {"unite r 6.5 over r 4.5", 84.5, 69, 4.5, 22, 94, 69, 6.5, GM_boolean_unite},
        {"subtract, the sphere off the plane", 84.5, 69, 4.5, 22, 94, 68, 6.5, GM_boolean_subtract},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GM_tag_t b = block();
        subtract(b, cylinder(row.pr, kZ + 1 - row.floor, 2, row.px, row.py, row.floor));
        const double before = amount(b);
        const double R = row.sr;
        // the lower half inside the block: the hemisphere less the half of
        // the cap beyond x = 100 (height h) when it reaches past that face
        const double h = std::max(0.0, row.sx + R - kX);
        const double lowerInBlock = 2.0 / 3 * M_PI * R * R * R - 0.5 * M_PI * h * h * (3 * R - h) / 3;
        const double inPocket = sphereInCylinder(row.sx, row.sy, kZ, R, row.px, row.py, row.pr, row.floor, kZ);
        const double inMaterial = lowerInBlock - inPocket;
        const double sphereVolume = 4.0 / 3 * M_PI * R * R * R;
        const double change = row.function == GM_boolean_subtract ? -inMaterial : sphereVolume - inMaterial;
        const Answer a = boolean(b, sphere(R, row.sx, row.sy, kZ), row.function);
        ASSERT_EQ(a.err, GM_ERR_OK);
        EXPECT_EQ(a.faults, 0);
        EXPECT_NEAR(a.volume - before, change, 0.02);
    }
}

}  // namespace
