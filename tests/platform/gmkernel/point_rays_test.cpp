// Points placed against solid bodies as features ask for them
// (GM_BODY_contains_vector) by the rays of the boolean's check: on curved,
// many-sided, holed and hollow solids, at their insides, on faces, seams,
// edges and vertices, a hair off them and clear of them, the answers are
// the solid classifier's, the comparing mode finds none that differs, and
// a part cut again and again answers alike in every mode.
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/ops_testkit.h>

#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

GM_vector_t at(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// The answers to `points` against `body` in one mode of the point rays.
std::vector<int> placed(GM_tag_t body, const std::vector<GM_vector_t>& points, int mode) {
    int previous = 0;
    EXPECT_EQ(GM_TEST_point_rays(mode, &previous, nullptr, nullptr), GM_ERR_OK);
    std::vector<int> out;
    for (const GM_vector_t& p : points) {
        int c = -1;
        EXPECT_EQ(GM_BODY_contains_vector(body, p, &c), GM_ERR_OK);
        out.push_back(c);
    }
    GM_TEST_point_rays(previous, nullptr, nullptr, nullptr);
    return out;
}

long differed() {
    long d = 0;
    GM_TEST_point_rays(-1, nullptr, nullptr, &d);
    return d;
}

GM_tag_t moved(GM_tag_t body, double x, double y, double z) {
    GM_tag_t move = 0;
    EXPECT_EQ(GM_TEST_make_translation(at(x, y, z), &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

GM_tag_t subtracted(GM_tag_t target, GM_tag_t tool) {
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(target, 1, &tool, &n, &bodies), GM_ERR_OK);
    if (bodies) GM_MEMORY_free(bodies);
    return target;
}

constexpr double kHair = 5e-8;  // within the linear tolerance (1e-7)
constexpr double kOff = 1e-5;   // well beyond it

struct Row {
    const char* name;
    GM_vector_t p;
    int answer;
};

struct Case {
    const char* name;
    GM_tag_t body;
    std::vector<Row> rows;
};

}  // namespace

TEST(PointRays, SolidsOfEveryKindAnswerAsTheClassifier) {
    GM_tag_t cylinder = 0, sphere = 0, torus = 0, prism = 0, holed = 0, hollow = 0, rod = 0, ball = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(2, 5, &cylinder), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sphere(3, &sphere), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_torus(4, 1, &torus), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_prism(40, 5, 2, &prism), GM_ERR_OK);
    // a 10 x 10 x 4 block with a through hole of radius 2 at its middle
    ASSERT_EQ(GM_TEST_make_block(10, 10, 4, &holed), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(2, 8, &rod), GM_ERR_OK);
    holed = subtracted(holed, moved(rod, 5, 5, -2));
    // a 10 x 10 x 10 block with a spherical void of radius 2 at (5, 5, 5)
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &hollow), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sphere(2, &ball), GM_ERR_OK);
    hollow = subtracted(hollow, moved(ball, 5, 5, 5));
    const int in = GM_CLASSIFY_inside, on = GM_CLASSIFY_on, out = GM_CLASSIFY_outside;
    const std::vector<Case> cases = {
        {"cylinder",
         cylinder,
         {{"on its axis", at(0, 0, 2.5), in},
          {"on its side", at(2, 0, 2.5), on},
          {"on its side at the seam's far side", at(-2, 0, 2.5), on},
          {"a hair inside its side", at(2 - kHair, 0, 2.5), on},
          {"just inside its side", at(2 - kOff, 0, 2.5), in},
          {"just outside its side", at(0, 2 + kOff, 2.5), out},
          {"on its top circle", at(0, -2, 5), on},
          {"at its bottom's centre", at(0, 0, 0), on},
          {"below it", at(0, 0, -kOff), out},
          {"beyond its box", at(9, 9, 9), out}}},
        {"sphere",
         sphere,
         {{"at its centre", at(0, 0, 0), in},
          {"at a pole", at(0, 0, 3), on},
          {"on its equator", at(3, 0, 0), on},
          {"just outside at a pole", at(0, 0, 3 + kOff), out},
          {"just inside", at(0, 3 - kOff, 0), in},
          {"in its box's corner", at(2.9, 2.9, 2.9), out}}},
        {"torus",
         torus,
         {{"in its tube", at(4, 0, 0), in},
          {"in its hole", at(0, 0, 0), out},
          {"on its inner equator", at(3, 0, 0), on},
          {"on its top circle", at(0, 4, 1), on},
          {"just above the tube", at(-4, 0, 1 + kOff), out},
          {"just inside the tube", at(0, -5 + kOff, 0), in}}},
        {"forty-sided prism",
         prism,
         {{"at its middle", at(0, 0, 1), in},
          {"at a side's corner", at(5, 0, 2), on},
          {"on a side edge", at(5, 0, 1), on},
          {"just outside a corner", at(5 + kOff, 0, 1), out},
          {"between two sides' planes, outside", at(5, 0.2, 1), out}}},
        {"block with a hole",
         holed,
         {{"in the hole", at(5, 5, 2), out},
          {"on the hole's wall", at(7, 5, 2), on},
          {"on the hole's rim", at(5, 3, 4), on},
          {"just inside the wall", at(5, 7 + kOff, 2), in},
          {"in the material", at(1, 1, 2), in},
          {"at a corner", at(10, 10, 4), on},
          {"a hair off a corner", at(10 + kHair, 10, 4), on}}},
        {"block with a void",
         hollow,
         {{"in the void", at(5, 5, 5), out},
          {"on the void's wall", at(5, 5, 7), on},
          {"just in the material round the void", at(5, 5, 7 + kOff), in},
          {"in the material", at(1, 1, 1), in},
          {"on the outer face", at(0, 5, 5), on},
          {"outside", at(-1, 5, 5), out}}},
    };
    const long before = differed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GM_vector_t> points;
        for (const Row& r : c.rows) points.push_back(r.p);
        const std::vector<int> whole = placed(c.body, points, 0), byRays = placed(c.body, points, 1),
                               compared = placed(c.body, points, 2);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE(c.rows[i].name);
            EXPECT_EQ(whole[i], c.rows[i].answer);
            EXPECT_EQ(byRays[i], whole[i]);
            EXPECT_EQ(compared[i], whole[i]);
        }
    }
    EXPECT_EQ(differed(), before);
}

// A block cut by a row of pockets one after another, points asked after
// each cut (the rays' set-up of each new version made from the last one's):
// every answer the classifier's.
TEST(PointRays, PartCutAgainAndAgainAnswersAsTheClassifier) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 10, 10, &block), GM_ERR_OK);
    const long before = differed();
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE("pocket " + std::to_string(k));
        GM_tag_t pocket = 0;
        ASSERT_EQ(GM_TEST_make_block(4, 4, 5, &pocket), GM_ERR_OK);
        subtracted(block, moved(pocket, 2 + 7 * k, 3, 6));
        std::vector<GM_vector_t> points;
        for (int j = 0; j <= k; ++j) {
            const double x = 2 + 7 * j;
            points.push_back(at(x + 2, 5, 8));         // in a pocket
            points.push_back(at(x, 5, 8));             // on its wall
            points.push_back(at(x + 2, 5, 6));         // on its floor
            points.push_back(at(x + 2, 5, 6 - kOff));  // under its floor
            points.push_back(at(x + 5, 5, 10));        // on the top beside it
            points.push_back(at(x + 2, 3, 10));        // on its rim
        }
        const std::vector<int> whole = placed(block, points, 0), byRays = placed(block, points, 1),
                               compared = placed(block, points, 2);
        EXPECT_EQ(byRays, whole);
        EXPECT_EQ(compared, whole);
        for (size_t i = 0; i < points.size(); i += 6) {
            EXPECT_EQ(whole[i], GM_CLASSIFY_outside);
            EXPECT_EQ(whole[i + 1], GM_CLASSIFY_on);
            EXPECT_EQ(whole[i + 3], GM_CLASSIFY_inside);
        }
    }
    EXPECT_EQ(differed(), before);
}
