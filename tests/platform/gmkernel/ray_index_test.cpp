// The rays of the check of a boolean against its set operation find the
// faces they meet through a box index over the faces, and share each face's
// parts (box, intersector, loop index) between the shapes that hold the
// face. On a table of bodies (pockets in a block's top, a pocket breaking
// into another's rim, a cylinder boss, a block turned off the axes, a body
// back at a mark taken before a boolean) and of rays (through vertices,
// along edges, in a face's plane, tangent to a cylinder, missing the body,
// from inside), every ray tells exactly what testing every face's box of
// the shape read whole tells, and the states of points agree too.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace ray_index_test {
namespace {

constexpr int kInside = 0, kOutside = 1, kOn = 2, kUnclear = 3, kNone = 4;

struct Ray {
    GM_vector_t from, along;
};

GM_vector_t sub(const GM_vector_t& a, const GM_vector_t& b) {
    return GM_vector_t{{a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]}};
}

std::vector<GM_vector_t> vertexPoints(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    std::vector<GM_vector_t> points;
    for (int i = 0; i < n; ++i) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        EXPECT_EQ(GM_VERTEX_ask_point(v[i], &point), GM_ERR_OK);
        EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        points.push_back(sf.position);
    }
    if (v) GM_MEMORY_free(v);
    return points;
}

// Rays at every vertex of the body (from a point off the body through the
// vertex, and from the vertex itself), along the three axes through each
// vertex (along the edges there, and in the faces' planes), and from points
// spread over the body's box grown by a quarter, in spread directions and
// along the axes.
std::vector<Ray> raysFor(GM_tag_t body, const GM_vector_t& lo, const GM_vector_t& hi) {
    std::vector<Ray> rays;
    const GM_vector_t axes[] = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{-1, 0, 0}}, {{0, -1, 0}}, {{0, 0, -1}}};
    for (const GM_vector_t& v : vertexPoints(body)) {
        const GM_vector_t off{{v.coord[0] - 3.1, v.coord[1] - 2.3, v.coord[2] + 4.7}};
        rays.push_back({off, sub(v, off)});
        rays.push_back({v, GM_vector_t{{0.4306, 0.5917, 0.6815}}});
        for (const GM_vector_t& a : axes) {
            rays.push_back({v, a});
            rays.push_back({GM_vector_t{{v.coord[0] - 50 * a.coord[0], v.coord[1] - 50 * a.coord[1],
                                         v.coord[2] - 50 * a.coord[2]}},
                            a});
        }
    }
    double g[3];
    for (int k = 0; k < 3; ++k) g[k] = (hi.coord[k] - lo.coord[k]) / 4;
    for (int i = 1; i <= 300; ++i) {
        const GM_vector_t p{{lo.coord[0] - g[0] + (hi.coord[0] - lo.coord[0] + 2 * g[0]) * radicalInverse(i, 2),
                             lo.coord[1] - g[1] + (hi.coord[1] - lo.coord[1] + 2 * g[1]) * radicalInverse(i, 3),
                             lo.coord[2] - g[2] + (hi.coord[2] - lo.coord[2] + 2 * g[2]) * radicalInverse(i, 5)}};
        rays.push_back(
            {p, GM_vector_t{{radicalInverse(i, 7) - 0.5, radicalInverse(i, 11) - 0.5, radicalInverse(i, 13) - 0.5}}});
        rays.push_back({p, axes[i % 6]});
    }
    return rays;
}

GM_tag_t moved(GM_tag_t body, const GM_vector_t& by) {
    GM_tag_t move = 0;
    EXPECT_EQ(GM_TEST_make_translation(by, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

void combine(GM_tag_t body, GM_tag_t tool, int function) {
    GM_boolean_o10_t o = options10(function);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
}

// A 40 x 40 x 20 block with a 4 x 4 grid of 4 x 4 x 5 pockets in its top.
GM_tag_t pocketedBlock() {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 40, 20, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
    return block;
}

struct Part {
    const char* name;
    std::function<GM_tag_t()> make;
    GM_vector_t lo, hi;  // about the body's box
};

// What the rays tell through the index and by testing every face; the
// rays' answers are counted by kind into seen.
void expectSameAnswers(GM_tag_t body, const std::vector<Ray>& rays, int seen[5], const std::string& when) {
    const int n = (int)rays.size();
    std::vector<GM_vector_t> from, along;
    for (const Ray& r : rays) {
        from.push_back(r.from);
        along.push_back(r.along);
    }
    std::vector<int> byIndex((size_t)n, -1), byScan((size_t)n, -1);
    int boxesDiffer = -1;
    ASSERT_EQ(GM_TEST_ray_casts(body, n, from.data(), along.data(), byIndex.data(), byScan.data(), &boxesDiffer),
              GM_ERR_OK);
    EXPECT_EQ(boxesDiffer, 0) << when;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(byIndex[(size_t)i], byScan[(size_t)i]) << when << ", ray " << i;
        if (byScan[(size_t)i] >= 0 && byScan[(size_t)i] < 5) ++seen[byScan[(size_t)i]];
    }
}

TEST(RayIndex, RaysTellWhatTestingEveryFaceTells) {
    const Part parts[] = {
        {"pockets in the top", pocketedBlock, {{0, 0, 0}}, {{40, 40, 20}}},
        {"a pocket breaking into another's rim",
         [] {
             GM_tag_t block = pocketedBlock();
             combine(block, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract);
             combine(block, box(15, 15, 18, 10, 1, 2), GM_boolean_subtract);
             return block;
         },
         {{0, 0, 0}},
         {{40, 40, 20}}},
        {"a cylinder boss",
         [] {
             GM_tag_t block = 0, boss = 0;
             EXPECT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
             EXPECT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
             combine(block, moved(boss, GM_vector_t{{30, 10, 20}}), GM_boolean_unite);
             GM_tag_t hole = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(1.5, 30, &hole), GM_ERR_OK);
             combine(block, moved(hole, GM_vector_t{{12, 15, -5}}), GM_boolean_subtract);
             return block;
         },
         {{0, 0, 0}},
         {{40, 30, 23}}},
        {"pockets in a turned block",
         [] {
             GM_tag_t block = pocketedBlock(), t = 0;
             EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 20, 10}}, GM_vector_t{{1, 2, 0.5}},
                                                 20 * M_PI / 180, &t),
                       GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(block, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
             return block;
         },
         {{-5, -5, -8}},
         {{45, 45, 28}}},
    };
    int seen[5] = {0, 0, 0, 0, 0};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        const GM_tag_t body = part.make();
        expectSameAnswers(body, raysFor(body, part.lo, part.hi), seen, part.name);
        // rays tangent to the boss's side and in the top's plane
        const std::vector<Ray> grazing = {
            {{{28, 0, 21.5}}, {{0, 1, 0}}},    {{{32, 0, 21.5}}, {{0, 1, 0}}},  {{{-5, 10, 20}}, {{1, 0, 0}}},
            {{{-5, 12, 20}}, {{1, 0.1, 0}}},   {{{-5, 5, 21}}, {{1, 0, 0}}},    {{{-5, -5, -5}}, {{-1, 0, 0}}},
            {{{20, 20, 100}}, {{0, 0, -1}}},   {{{5, 5, 100}}, {{0, 0, -1}}},   {{{3, 3, 100}}, {{0, 0, -1}}},
            {{{13.5, 15, -9}}, {{0, 0, 1}}},   {{{10.5, 15, 10}}, {{0, 1, 0}}}, {{{7, -3, 15}}, {{0, 1, 0}}},
        };
        expectSameAnswers(body, grazing, seen, std::string(part.name) + ", grazing");
        GM_ENTITY_delete(1, &body);
    }
    // the table reaches every kind of answer
    EXPECT_GT(seen[kInside], 50);
    EXPECT_GT(seen[kOutside], 50);
    EXPECT_GT(seen[kOn], 50);
    EXPECT_GT(seen[kUnclear], 20);
    EXPECT_GT(seen[kNone], 50);
}

// Back at a mark taken before a boolean, the body's faces are those it had
// (their parts shared with the ray targets made before the boolean): the
// rays tell what they told before it, and what testing every face tells.
TEST(RayIndex, BackAtAMarkRaysTellWhatTheyToldBefore) {
    const GM_tag_t block = pocketedBlock();
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
    const std::vector<Ray> rays = raysFor(block, GM_vector_t{{0, 0, 0}}, GM_vector_t{{40, 40, 20}});
    const int n = (int)rays.size();
    std::vector<GM_vector_t> from, along;
    for (const Ray& r : rays) {
        from.push_back(r.from);
        along.push_back(r.along);
    }
    std::vector<int> before((size_t)n), scan((size_t)n);
    int differ = -1;
    ASSERT_EQ(GM_TEST_ray_casts(block, n, from.data(), along.data(), before.data(), scan.data(), &differ), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    combine(block, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract);
    combine(block, box(-1, 30, 10, 50, 3, 20), GM_boolean_subtract);
    int seen[5] = {0, 0, 0, 0, 0};
    expectSameAnswers(block, rays, seen, "after the cuts");
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    std::vector<int> after((size_t)n), scanAfter((size_t)n);
    ASSERT_EQ(GM_TEST_ray_casts(block, n, from.data(), along.data(), after.data(), scanAfter.data(), &differ),
              GM_ERR_OK);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(scanAfter, before);
    EXPECT_EQ(scan, before);
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &block);
}

// With every ray compared (mode 2), booleans and point states through the
// check find no difference; the switch takes only its three modes.
TEST(RayIndex, ComparedBooleansFindNoDifference) {
    int previous = 0, mismatches = 0;
    ASSERT_EQ(GM_TEST_ray_index(2, &previous, &mismatches), GM_ERR_OK);
    GM_tag_t block = pocketedBlock();
    combine(block, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract);
    GM_tag_t boss = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
    combine(block, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
    std::vector<GM_vector_t> points;
    for (int i = 1; i <= 200; ++i)
        points.push_back(GM_vector_t{
            {-4 + 48 * radicalInverse(i, 2), -4 + 48 * radicalInverse(i, 3), -2 + 26 * radicalInverse(i, 5)}});
    std::vector<int> rays(points.size()), solid(points.size());
    ASSERT_EQ(GM_TEST_ray_point_states(block, (int)points.size(), points.data(), rays.data(), solid.data()),
              GM_ERR_OK);
    int now = 0;
    ASSERT_EQ(GM_TEST_ray_index(-1, nullptr, &now), GM_ERR_OK);
    EXPECT_EQ(now, mismatches);
    EXPECT_NEAR(amount(block), 40.0 * 40 * 20 - 16 * 80 - 12 + M_PI * 4 * 3, 1e-6);
    // (the same states with the index off)
    ASSERT_EQ(GM_TEST_ray_index(0, nullptr, nullptr), GM_ERR_OK);
    std::vector<int> whole(points.size());
    ASSERT_EQ(GM_TEST_ray_point_states(block, (int)points.size(), points.data(), whole.data(), solid.data()),
              GM_ERR_OK);
    EXPECT_EQ(whole, rays);
    EXPECT_EQ(GM_TEST_ray_index(3, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_index(-2, nullptr, nullptr), GM_ERR_bad_argument);
    ASSERT_EQ(GM_TEST_ray_index(previous, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &block);
}

TEST(RayIndex, RayCastsRefuseBadInput) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const GM_vector_t p{{0.5, 0.5, 0.5}}, up{{0, 0, 1}}, zero{{0, 0, 0}}, nan{{std::nan(""), 0, 0}};
    int a = -1, b = -1, d = -1;
    EXPECT_EQ(GM_TEST_ray_casts(block, 1, &p, &zero, &a, &b, &d), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts(block, 1, &nan, &up, &a, &b, &d), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts(block, 1, &p, &nan, &a, &b, &d), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts(block, -1, &p, &up, &a, &b, &d), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts(block, 1, &p, &up, &a, &b, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts(block + 1000, 1, &p, &up, &a, &b, &d), GM_ERR_bad_tag);
    ASSERT_EQ(GM_TEST_ray_casts(block, 1, &p, &up, &a, &b, &d), GM_ERR_OK);
    EXPECT_EQ(a, kInside);
    EXPECT_EQ(b, kInside);
    EXPECT_EQ(d, 0);
    GM_ENTITY_delete(1, &block);
}

// A result's ray target takes the index of the target before it for the
// faces it kept, and indexes only its new faces (those it lacks): after
// each step of a table of cuts and bosses, and back at a mark taken before
// a boolean, every ray compared with the scan of every face finds no
// difference, the rays tell what testing every face of the body read whole
// tells, and most targets took the index of the one before.
TEST(RayIndex, ResultsTakeTheIndexOfTheShapeBefore) {
    int previous = 0, mismatches = 0, fresh0 = 0, shared0 = 0;
    ASSERT_EQ(GM_TEST_ray_index(2, &previous, &mismatches), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_ray_targets(&fresh0, &shared0), GM_ERR_OK);
    GM_tag_t block = pocketedBlock();
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
    const std::vector<Ray> rays = raysFor(block, GM_vector_t{{0, 0, 0}}, GM_vector_t{{40, 40, 20}});
    int seen[5] = {0, 0, 0, 0, 0};
    struct Step {
        const char* name;
        std::function<void()> apply;
        double volume;
    };
    const double pockets = 40.0 * 40 * 20 - 16 * 80;
    const Step steps[] = {
        {"a pocket between the others", [&] { combine(block, box(9, 9, 17, 2, 2, 3), GM_boolean_subtract); },
         pockets - 12},
        // (a 4 x 2 x 3 box of which 2 x 2 x 3 lies in the pocket it breaks into)
        {"a pocket breaking into a pocket's rim",
         [&] { combine(block, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract); }, pockets - 24},
        // (a 3 x 2 x 3 box of which 1 x 2 x 3 lies outside the block)
        {"a pocket breaking the outer boundary",
         [&] { combine(block, box(-1, 30, 17, 3, 2, 3), GM_boolean_subtract); }, pockets - 36},
        {"a cylinder boss",
         [&] {
             GM_tag_t boss = 0;
             ASSERT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
             combine(block, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
         },
         pockets - 36 + 12 * M_PI},
    };
    double volume = amount(block);
    EXPECT_NEAR(volume, pockets, 1e-6);
    for (const Step& s : steps) {
        s.apply();
        volume = amount(block);
        expectSameAnswers(block, rays, seen, s.name);
        EXPECT_NEAR(volume, s.volume, 1e-6) << s.name;
    }
    // back at a mark taken before a boolean
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    combine(block, box(25, 5, 10, 4, 4, 11), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "a pocket from the top down to z = 10");
    // (4 x 4 x 10 of which 2 x 2 x 5 lies in a pocket)
    EXPECT_NEAR(amount(block), volume - 140, 1e-6);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    expectSameAnswers(block, rays, seen, "back at the mark");
    EXPECT_NEAR(amount(block), volume, 1e-6);
    combine(block, box(29, 25, 17, 2, 2, 3), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "another pocket after the mark");
    EXPECT_NEAR(amount(block), volume - 12, 1e-6);
    int now = 0, fresh = 0, shared = 0;
    ASSERT_EQ(GM_TEST_ray_index(-1, nullptr, &now), GM_ERR_OK);
    EXPECT_EQ(now, mismatches);
    ASSERT_EQ(GM_TEST_ray_targets(&fresh, &shared), GM_ERR_OK);
    EXPECT_GT(shared - shared0, fresh - fresh0);
    EXPECT_GT(seen[kInside], 50);
    EXPECT_GT(seen[kOutside], 50);
    EXPECT_GT(seen[kOn], 50);
    GM_PMARK_delete(mark);
    ASSERT_EQ(GM_TEST_ray_index(previous, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &block);
}

// A solid of the same faces in another order (each two neighbours swapped,
// the last face first) made right after the body's own target takes its
// index, with the faces that moved indexed apart and masked in the index
// they came from: every ray tells what testing every face tells.
TEST(RayIndex, FacesInAnotherOrderMeetTheSameFaces) {
    const struct {
        const char* name;
        std::function<GM_tag_t()> make;
    } parts[] = {
        {"pocketed block", [] { return pocketedBlock(); }},
        {"pocketed block with a boss",
         [] {
             GM_tag_t block = pocketedBlock(), boss = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
             combine(block, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
             return block;
         }},
    };
    for (const auto& part : parts) {
        GM_tag_t body = part.make();
        const std::vector<Ray> rays = raysFor(body, GM_vector_t{{0, 0, 0}}, GM_vector_t{{40, 40, 23}});
        std::vector<GM_vector_t> from, along;
        for (const Ray& r : rays) {
            from.push_back(r.from);
            along.push_back(r.along);
        }
        const int n = (int)rays.size();
        std::vector<int> byIndex((size_t)n, -1), byScan((size_t)n, -1), plain((size_t)n, -1), plainScan((size_t)n);
        int shared = -1, differ = -1;
        ASSERT_EQ(GM_TEST_ray_casts_reordered(body, n, from.data(), along.data(), byIndex.data(), byScan.data(),
                                              &shared),
                  GM_ERR_OK);
        EXPECT_EQ(shared, 1) << part.name;
        EXPECT_EQ(byIndex, byScan) << part.name;
        // (the same solid in its own order tells the same)
        ASSERT_EQ(GM_TEST_ray_casts(body, n, from.data(), along.data(), plain.data(), plainScan.data(), &differ),
                  GM_ERR_OK);
        EXPECT_EQ(byScan, plainScan) << part.name;
        int seen[5] = {0, 0, 0, 0, 0};
        for (int r : byScan)
            if (r >= 0 && r < 5) ++seen[r];
        EXPECT_GT(seen[kInside], 50) << part.name;
        EXPECT_GT(seen[kOutside], 50) << part.name;
        GM_ENTITY_delete(1, &body);
    }
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const GM_vector_t p{{0.5, 0.5, 0.5}}, up{{0, 0, 1}}, zero{{0, 0, 0}};
    int a = -1, b = -1, s = -1;
    EXPECT_EQ(GM_TEST_ray_casts_reordered(block, 1, &p, &zero, &a, &b, &s), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts_reordered(block, 1, &p, &up, &a, &b, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_casts_reordered(block + 1000, 1, &p, &up, &a, &b, &s), GM_ERR_bad_tag);
    ASSERT_EQ(GM_TEST_ray_casts_reordered(block, 1, &p, &up, &a, &b, &s), GM_ERR_OK);
    EXPECT_EQ(a, kInside);
    EXPECT_EQ(b, kInside);
    EXPECT_EQ(s, 0);  // (a block's six faces: no index taken)
    EXPECT_EQ(GM_TEST_ray_targets(nullptr, &s), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &block);
}

// A result the local boolean made takes its ray target from its target's,
// without a walk of its faces: the faces it kept share their entries and
// their places in the index before, and only its new faces are indexed
// apart. Along a table of steps (a pocket between the others, one breaking
// into a pocket's rim, one breaking the block's outer boundary, a cylinder
// boss, a deeper pocket taken back to a mark taken before it, another
// pocket after the mark), with every ray and every target compared with
// the shape read whole (mode 2): no difference; rays grazing a far
// pocket's walls and floor, and the rays of the table, tell what testing
// every face tells; the states of points equal those with the index off;
// the volumes are those worked out by hand; and every local cut's target
// was made from the one before.
TEST(RayIndex, LocalResultsTakeTheirTargetFromTheTargetBefore) {
    int previous = 0, mismatches = 0, derived0 = 0, taken0 = 0, fellBack = 0;
    ASSERT_EQ(GM_TEST_ray_index(2, &previous, &mismatches), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_ray_targets_derived(&derived0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_local_boolean(-1, nullptr, &taken0, &fellBack), GM_ERR_OK);
    GM_tag_t block = pocketedBlock();
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
    std::vector<Ray> rays = raysFor(block, GM_vector_t{{0, 0, 0}}, GM_vector_t{{40, 40, 20}});
    // (the far pocket at x, y in [33, 37], from z = 15 up: rays in its
    // walls' planes, along its floor, through its rim)
    const std::vector<Ray> grazing = {
        {{{33, -5, 17}}, {{0, 1, 0}}},  {{{37, 50, 17}}, {{0, -1, 0}}}, {{{-5, 33, 16}}, {{1, 0, 0}}},
        {{{33, 35, 30}}, {{0, 0, -1}}}, {{{35, 37, 30}}, {{0, 0, -1}}}, {{{-5, 35, 15}}, {{1, 0, 0}}},
        {{{35, -5, 15}}, {{0, 1, 0}}},  {{{33, 33, 30}}, {{0, 0, -1}}}, {{{33, 30, 17}}, {{0, 1, 0.001}}},
        {{{30, 30, 15}}, {{1, 1, 0}}},  {{{45, 35, 20}}, {{-1, 0, 0}}},  {{{36.999, 35, 30}}, {{0, 0, -1}}},
    };
    rays.insert(rays.end(), grazing.begin(), grazing.end());
    std::vector<GM_vector_t> points;
    for (int i = 1; i <= 200; ++i)
        points.push_back(GM_vector_t{
            {-4 + 48 * radicalInverse(i, 2), -4 + 48 * radicalInverse(i, 3), -2 + 26 * radicalInverse(i, 5)}});
    for (const Ray& r : grazing) points.push_back(r.from);
    points.push_back(GM_vector_t{{33, 35, 17}});  // on the far pocket's wall
    points.push_back(GM_vector_t{{35, 35, 15}});  // on its floor
    // (points nearer the far pocket's rim and floor than the check's
    // tolerance, farther than the states' own: told by rays made for the
    // tolerance asked, not the check's)
    for (double off : {-3e-5, 3e-5})
        for (const GM_vector_t& q : {GM_vector_t{{33 + off, 35, 20 - 3e-5}}, GM_vector_t{{35, 37 + off, 20 - 3e-5}},
                                     GM_vector_t{{35, 35, 15 + off}}, GM_vector_t{{33 + off, 33 + off, 17}}})
            points.push_back(q);
    int seen[5] = {0, 0, 0, 0, 0};
    auto expectSameStates = [&](const std::string& when) {
        std::vector<int> byTarget(points.size()), byWhole(points.size()), solid(points.size());
        ASSERT_EQ(GM_TEST_ray_point_states(block, (int)points.size(), points.data(), byTarget.data(), solid.data()),
                  GM_ERR_OK);
        ASSERT_EQ(GM_TEST_ray_index(0, nullptr, nullptr), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_ray_point_states(block, (int)points.size(), points.data(), byWhole.data(), solid.data()),
                  GM_ERR_OK);
        ASSERT_EQ(GM_TEST_ray_index(2, nullptr, nullptr), GM_ERR_OK);
        EXPECT_EQ(byTarget, byWhole) << when;
        int in = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            in += byTarget[i] == 1;
            // (where the rays tell, OCCT's classifier tells the same)
            if (byTarget[i] >= 0 && solid[i] >= 0) {
                EXPECT_EQ(byTarget[i], solid[i]) << when << ", point " << i;
            }
        }
        EXPECT_GT(in, 50) << when;
    };
    struct Step {
        const char* name;
        std::function<void()> apply;
        double change;
    };
    const Step steps[] = {
        {"a pocket between the others", [&] { combine(block, box(9, 9, 17, 2, 2, 3), GM_boolean_subtract); }, -12},
        // (4 x 2 x 3 of which 2 x 2 x 3 lies in the pocket it breaks into)
        {"a pocket breaking into a pocket's rim",
         [&] { combine(block, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract); }, -12},
        // (3 x 2 x 3 of which 1 x 2 x 3 lies outside the block)
        {"a pocket breaking the outer boundary",
         [&] { combine(block, box(-1, 30, 17, 3, 2, 3), GM_boolean_subtract); }, -12},
        {"a cylinder boss",
         [&] {
             GM_tag_t boss = 0;
             ASSERT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
             combine(block, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
         },
         12 * M_PI},
        // (the boss's top, alone the highest face, goes: the box shrinks)
        {"the boss's top cut off", [&] { combine(block, box(17, 17, 22, 6, 6, 2), GM_boolean_subtract); },
         -4 * M_PI},
        // (the top split in two: the faces after it move one place on)
        {"a slot across the top between two rows of pockets",
         [&] { combine(block, box(-1, 27.5, 18, 42, 1, 2), GM_boolean_subtract); }, -80},
        // (a pocket's floor and walls go with no piece in their places:
        // 6 x 6 x 8 in the block, of which the 4 x 4 x 5 pocket was empty)
        {"a deeper pocket taking a whole pocket",
         [&] { combine(block, box(32, 32, 12, 6, 6, 9), GM_boolean_subtract); }, -208},
    };
    double volume = amount(block);
    EXPECT_NEAR(volume, 40.0 * 40 * 20 - 16 * 80, 1e-6);
    for (const Step& s : steps) {
        s.apply();
        expectSameAnswers(block, rays, seen, s.name);
        expectSameStates(s.name);
        EXPECT_NEAR(amount(block), volume + s.change, 1e-6) << s.name;
        volume = amount(block);
    }
    // back at a mark taken before a boolean, and on from there
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    combine(block, box(25, 5, 10, 4, 4, 11), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "a pocket from the top down to z = 10");
    expectSameStates("a pocket from the top down to z = 10");
    // (4 x 4 x 10 of which 2 x 2 x 5 lies in a pocket)
    EXPECT_NEAR(amount(block), volume - 140, 1e-6);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    expectSameAnswers(block, rays, seen, "back at the mark");
    expectSameStates("back at the mark");
    EXPECT_NEAR(amount(block), volume, 1e-6);
    combine(block, box(29, 25, 17, 2, 2, 3), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "another pocket after the mark");
    expectSameStates("another pocket after the mark");
    EXPECT_NEAR(amount(block), volume - 12, 1e-6);
    // (its target from the one the check made at the mark's body)
    combine(block, box(19, 29, 17, 2, 2, 3), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "a second pocket after the mark");
    expectSameStates("a second pocket after the mark");
    EXPECT_NEAR(amount(block), volume - 24, 1e-6);
    // (its target from the one made at the mark's body by the check)
    combine(block, box(19, 29, 17, 2, 2, 3), GM_boolean_subtract);
    expectSameAnswers(block, rays, seen, "a second pocket after the mark");
    expectSameStates("a second pocket after the mark");
    EXPECT_NEAR(amount(block), volume - 24, 1e-6);
    int now = 0, derived = 0;
    ASSERT_EQ(GM_TEST_ray_index(-1, nullptr, &now), GM_ERR_OK);
    EXPECT_EQ(now, mismatches);
    ASSERT_EQ(GM_TEST_ray_targets_derived(&derived), GM_ERR_OK);
    // (the local cuts: all but the first, whose target the pocket grid
    // made, and the boss; each result's target made from its target's for
    // the check, but the first after the mark, whose target had one made
    // for the states asked above only)
    int taken = 0;
    ASSERT_EQ(GM_TEST_local_boolean(-1, nullptr, &taken, &fellBack), GM_ERR_OK);
    EXPECT_GE(taken - taken0, 7);
    EXPECT_GE(derived - derived0, taken - taken0 - 1);
    EXPECT_GT(seen[kInside], 50);
    EXPECT_GT(seen[kOutside], 50);
    EXPECT_GT(seen[kOn], 50);
    EXPECT_GT(seen[kUnclear], 5);
    EXPECT_EQ(GM_TEST_ray_targets_derived(nullptr), GM_ERR_bad_argument);
    GM_PMARK_delete(mark);
    ASSERT_EQ(GM_TEST_ray_index(previous, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &block);
}

}  // namespace
}  // namespace ray_index_test

namespace ray_index_test {
namespace {

// A face the local boolean changed (the block's top, of many loops) takes
// its box for the rays from the face it came from, with the loops that went
// and came counted out and in: on a table of booleans (a pocket between
// others, one breaking into a pocket's rim, one breaking the block's outer
// side, a cylinder boss, a pocket after going back to a mark taken before a
// boolean), in the default mode and comparing every such box with the
// union of every loop's, each face's box is the one BRepBndLib gives the
// face read whole, the rays tell what testing every face tells, and the
// top face's box was counted from its changes (none with the index off).
TEST(RayIndex, ChangedFacesTakeTheirBoxFromTheFaceTheyCameFrom) {
    int previous = 0;
    ASSERT_EQ(GM_TEST_ray_index(-1, &previous, nullptr), GM_ERR_OK);
    const double pockets = 40.0 * 40 * 20 - 16 * 80;
    struct Step {
        const char* name;
        std::function<void(GM_tag_t)> apply;
        double volume;  // after the step
        bool counted;   // the top face's box counted from its changes (the
                        // first boolean on the grid's block is not the local one)
    };
    const Step steps[] = {
        {"a pocket between the others",
         [](GM_tag_t b) { combine(b, box(9, 9, 17, 2, 2, 3), GM_boolean_subtract); }, pockets - 12, false},
        {"a pocket breaking into a pocket's rim",
         [](GM_tag_t b) { combine(b, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract); }, pockets - 24, true},
        {"a pocket breaking the outer boundary",
         [](GM_tag_t b) { combine(b, box(-1, 30, 17, 3, 2, 3), GM_boolean_subtract); }, pockets - 36, false},
        {"a cylinder boss",
         [](GM_tag_t b) {
             GM_tag_t boss = 0;
             ASSERT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
             combine(b, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
         },
         pockets - 36 + 12 * M_PI, false},
        {"one more pocket", [](GM_tag_t b) { combine(b, box(29, 25, 17, 2, 2, 3), GM_boolean_subtract); },
         pockets - 48 + 12 * M_PI, true},
    };
    for (int mode : {1, 2, 0}) {
        int mismatches = 0;
        ASSERT_EQ(GM_TEST_ray_index(mode, nullptr, &mismatches), GM_ERR_OK);
        const GM_tag_t block = pocketedBlock();
        GM_tag_t partition = 0, mark = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
        const std::vector<Ray> rays = raysFor(block, GM_vector_t{{0, 0, 0}}, GM_vector_t{{40, 40, 20}});
        int seen[5] = {0, 0, 0, 0, 0};
        expectSameAnswers(block, rays, seen, "the pocketed block");
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            const std::string when = std::string(s.name) + ", mode " + std::to_string(mode);
            // (the mark before the last step: that step is done again from it)
            if (i + 1 == std::size(steps)) {
                ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
            }
            for (int pass = 0; pass < (i + 1 == std::size(steps) ? 2 : 1); ++pass) {
                if (pass == 1) {
                    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
                }
                int before = 0, after = 0;
                ASSERT_EQ(GM_TEST_ray_face_boxes_derived(&before), GM_ERR_OK);
                s.apply(block);
                expectSameAnswers(block, rays, seen, when);
                ASSERT_EQ(GM_TEST_ray_face_boxes_derived(&after), GM_ERR_OK);
                EXPECT_NEAR(amount(block), s.volume, 1e-6) << when;
                if (mode == 0) {
                    EXPECT_EQ(after, before) << when;
                } else if (s.counted) {
                    EXPECT_GT(after, before) << when;
                }
            }
        }
        int now = 0;
        ASSERT_EQ(GM_TEST_ray_index(-1, nullptr, &now), GM_ERR_OK);
        EXPECT_EQ(now, mismatches) << "mode " << mode;
        if (mark) GM_PMARK_delete(mark);
        GM_ENTITY_delete(1, &block);
    }
    EXPECT_EQ(GM_TEST_ray_face_boxes_derived(nullptr), GM_ERR_bad_argument);
    ASSERT_EQ(GM_TEST_ray_index(previous, nullptr, nullptr), GM_ERR_OK);
}

// Where a ray crosses the block's top (a face of many loops), the loops
// whose boxes hold the crossing are looked for among those a grid lists in
// the crossing's cell, not among every loop. On the steps of the table
// above (and a pocket redone after going back to a mark taken before it),
// points in the layer under the top and around it have the states they
// have with every loop tested (mode 0), the compared mode finds no
// difference, and in the default mode every crossing of such a face went
// through its grid (none with the index off).
TEST(RayIndex, CrossingsOfAFaceOfManyLoopsLookOnlyAtTheLoopsNearThem) {
    int previous = 0;
    ASSERT_EQ(GM_TEST_ray_index(-1, &previous, nullptr), GM_ERR_OK);
    const std::function<void(GM_tag_t)> steps[] = {
        [](GM_tag_t b) { combine(b, box(9, 9, 17, 2, 2, 3), GM_boolean_subtract); },
        [](GM_tag_t b) { combine(b, box(5, 4, 17, 4, 2, 3), GM_boolean_subtract); },
        [](GM_tag_t b) { combine(b, box(-1, 30, 17, 3, 2, 3), GM_boolean_subtract); },
        [](GM_tag_t b) {
            GM_tag_t boss = 0;
            ASSERT_EQ(GM_TEST_make_cylinder(2, 3, &boss), GM_ERR_OK);
            combine(b, moved(boss, GM_vector_t{{20, 20, 20}}), GM_boolean_unite);
        },
        [](GM_tag_t b) { combine(b, box(29, 25, 17, 2, 2, 3), GM_boolean_subtract); },
    };
    std::vector<GM_vector_t> points;
    for (int i = 1; i <= 150; ++i)
        points.push_back(GM_vector_t{
            {-4 + 48 * radicalInverse(i, 2), -4 + 48 * radicalInverse(i, 3), 12 + 12 * radicalInverse(i, 5)}});
    // (on a pocket's wall, its floor and the top's plane between pockets)
    points.push_back(GM_vector_t{{3, 4, 17}});
    points.push_back(GM_vector_t{{4, 4, 15}});
    points.push_back(GM_vector_t{{9, 9, 20}});
    std::vector<std::vector<int>> whole;  // by step, with every loop tested
    for (int mode : {0, 1, 2}) {
        int mismatches = 0;
        ASSERT_EQ(GM_TEST_ray_index(mode, nullptr, &mismatches), GM_ERR_OK);
        const GM_tag_t block = pocketedBlock();
        GM_tag_t partition = 0, mark = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
        for (size_t i = 0; i <= std::size(steps); ++i) {
            const std::string when = "step " + std::to_string(i) + ", mode " + std::to_string(mode);
            if (i + 1 == std::size(steps)) {
                ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
            }
            if (i == std::size(steps)) {
                // back before the last pocket, and the pocket again
                ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
                steps[i - 1](block);
            } else if (i > 0) {
                steps[i - 1](block);
            }
            long gridded0 = 0, scanned0 = 0, gridded1 = 0, scanned1 = 0;
            ASSERT_EQ(GM_TEST_ray_loop_crossings(&gridded0, &scanned0), GM_ERR_OK);
            std::vector<int> states(points.size()), solid(points.size());
            ASSERT_EQ(GM_TEST_ray_point_states(block, (int)points.size(), points.data(), states.data(), solid.data()),
                      GM_ERR_OK);
            ASSERT_EQ(GM_TEST_ray_loop_crossings(&gridded1, &scanned1), GM_ERR_OK);
            if (mode == 0) {
                EXPECT_EQ(gridded1, gridded0) << when;
                EXPECT_GT(scanned1, scanned0) << when;
                // the rays agree with OCCT's classifier wherever both tell
                for (size_t k = 0; k < points.size(); ++k) {
                    if (states[k] >= 0 && solid[k] >= 0) {
                        EXPECT_EQ(states[k], solid[k]) << when << ", point " << k;
                    }
                }
                whole.push_back(states);
                continue;
            }
            EXPECT_GT(gridded1, gridded0) << when;
            if (mode == 1) {
                EXPECT_EQ(scanned1, scanned0) << when;
            }
            EXPECT_EQ(states, whole[i]) << when;
        }
        int now = 0;
        ASSERT_EQ(GM_TEST_ray_index(-1, nullptr, &now), GM_ERR_OK);
        EXPECT_EQ(now, mismatches) << "mode " << mode;
        GM_PMARK_delete(mark);
        GM_ENTITY_delete(1, &block);
    }
    EXPECT_EQ(GM_TEST_ray_loop_crossings(nullptr, nullptr), GM_ERR_bad_argument);
    ASSERT_EQ(GM_TEST_ray_index(previous, nullptr, nullptr), GM_ERR_OK);
}

}  // namespace
}  // namespace ray_index_test
