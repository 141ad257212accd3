// Face sets of imprinted bodies and the face boolean that keeps chosen
// cells: a cut and a protrusion that stop at the next face.

#include <featutil/fu_heavy.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// Two plates, z in [0, 2] and [6, 8], as the regions of one body.
GM_tag_t twoPlates() {
    const GM_tag_t a = box(0, 0, 0, 10, 10, 2);
    const GM_tag_t b = box(0, 0, 6, 10, 10, 2);
    int n = 0;
    GM_tag_t* regions = nullptr;
    EXPECT_EQ(GM_BODY_ask_regions(a, &n, &regions), GM_ERR_OK);
    GM_tag_t solid = 0;
    for (GM_tag_t r : handed(n, regions)) {
        GM_logical_t is = 0;
        if (GM_REGION_is_solid(r, &is) == GM_ERR_OK && is) solid = r;
    }
    EXPECT_EQ(GM_REGION_combine_bodies(solid, 1, &b), GM_ERR_OK);
    return a;
}

struct Imprinted {
    GM_tag_t target, tool;
    GM_track_r_t track{};
    GM_boolean_r_t sets{};
};

// The faces of the tool's face set whose centre lies at height z.
GM_tag_t setAt(const GM_boolean_r_t& sets, double z) {
    for (int g = 0; g < sets.n_groups_a; ++g)
        for (int k = 0; k < sets.groups_a[g].n_faces; ++k) {
            const GM_vector_t c = centre(sets.groups_a[g].faces[k]);
            if (std::abs(c.coord[2] - z) < 1e-6) return sets.groups_a[g].faces[0];
        }
    return 0;
}

int runFaceBoolean(Imprinted& im, int function, GM_tag_t chosen, GM_boolean_r_t* res) {
    GM_boolean_match_region_t region{};
    region.o_t_version = 3;
    region.selection = GM_boolean_select_include;
    region.n_faces = 1;
    region.faces = &chosen;
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = function;
    o.matched_region = &region;
    o.side = GM_boolean_keep_both;
    o.check_result = 1;
    o.token_b = 21801;
    o.tolerance = 1e-5;
    int nt = 0, ns = 0;
    GM_tag_t *tf = nullptr, *sf = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(im.target, &nt, &tf), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_ask_faces(im.tool, &ns, &sf), GM_ERR_OK);
    const int err = FuFaceBoolean2(nt, tf, ns, sf, &o, nullptr, res);
    GM_MEMORY_free(tf);
    GM_MEMORY_free(sf);
    return err;
}

void imprint(Imprinted& im) {
    ASSERT_EQ(FuBodyImprintBody(im.target, im.tool, nullptr, &im.track), GM_ERR_OK);
    ASSERT_EQ(FuImprintToolEdges(im.target, im.tool, im.track.n_target_edges, im.track.target_edges,
                                 im.track.tool_edges, im.track.n_target_vertices, im.track.target_vertices,
                                 im.track.tool_vertices, nullptr, &im.sets),
              GM_ERR_OK);
}

TEST(OpsFaceSets, CutStopsAtTheFirstPlate) {
    Imprinted im{twoPlates(), box(3, 3, -1, 4, 4, 13)};
    imprint(im);
    // the tool's sides are fenced at z = 0, 2, 6 and 8: five sets
    EXPECT_EQ(im.track.n_target_edges, 16);
    EXPECT_EQ(im.sets.n_groups_a, 5);
    EXPECT_EQ(im.sets.n_entities, 32);  // the common edges of the plates, then of the tool
    // the plates' faces inside the tool: the two squares of each plate
    EXPECT_EQ(im.sets.n_groups_b, 4);
    const GM_tag_t chosen = setAt(im.sets, 1.0);  // the sides through the first plate
    ASSERT_NE(chosen, 0);
    GM_boolean_r_t res{};
    ASSERT_EQ(runFaceBoolean(im, GM_boolean_subtract, chosen, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_done);
    EXPECT_FALSE(alive(im.tool));
    EXPECT_NEAR(amount(im.target), 2 * 200.0 - 4 * 4 * 2, 1e-6);  // only the first plate is cut
    // the hole's four walls; no trace of the imprint is left on the second plate
    EXPECT_EQ(faces(im.target).size(), 6u + 4u + 6u);
    EXPECT_EQ(nFaults(im.target), 0);
    GM_boolean_r_f(&res);
    GM_boolean_r_f(&im.sets);
    GM_track_r_f(&im.track);
}

TEST(OpsFaceSets, ProtrusionReachesTheNextPlateOnly) {
    Imprinted im{twoPlates(), box(3, 3, 2, 4, 4, 10)};  // from the first plate's top upwards
    imprint(im);
    const GM_tag_t chosen = setAt(im.sets, 4.0);  // the sides between the plates
    ASSERT_NE(chosen, 0);
    GM_boolean_r_t res{};
    ASSERT_EQ(runFaceBoolean(im, GM_boolean_unite, chosen, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_done);
    EXPECT_NEAR(amount(im.target), 2 * 200.0 + 4 * 4 * 4, 1e-6);
    EXPECT_EQ(faces(im.target).size(), 6u + 6u + 4u);  // the plates and the column's walls
    EXPECT_EQ(nFaults(im.target), 0);
    GM_boolean_r_f(&res);
    GM_boolean_r_f(&im.sets);
    GM_track_r_f(&im.track);
}

TEST(OpsFaceSets, FacesOfTwoBodiesOnOneSideFail) {
    const GM_tag_t a = box(0, 0, 0, 1, 1, 1), b = box(5, 0, 0, 1, 1, 1), c = box(0, 0, 0, 2, 2, 2);
    const GM_tag_t fa = faces(a)[0], fb = faces(b)[0];
    const GM_tag_t targets[2] = {fa, fb};
    const GM_tag_t tool = faces(c)[0];
    GM_boolean_r_t res{};
    EXPECT_EQ(FuFaceBoolean2(2, targets, 1, &tool, nullptr, nullptr, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_failed);
    ASSERT_EQ(res.n_reports, 1);
    EXPECT_EQ(res.reports[0].code, GM_boolean_report_bad_input);
    GM_boolean_r_f(&res);
    EXPECT_TRUE(alive(c));
}

}  // namespace

namespace {

TEST(OpsFaceSets, FaceBooleanWithoutSelectionIsAPlainBoolean) {
    struct Case {
        int function;
        double volume;
        int status;
    };
    for (const Case& c : {Case{GM_boolean_unite, 1500.0, GM_ERR_OK}, Case{GM_boolean_subtract, 500.0, GM_ERR_OK},
                          Case{GM_boolean_intersect, 500.0, GM_ERR_OK}}) {
        const GM_tag_t a = box(0, 0, 0, 10, 10, 10), b = box(5, 0, 0, 10, 10, 10);
        const std::vector<GM_tag_t> fa = faces(a), fb = faces(b);
        GM_boolean_o10_t o = options10(c.function);
        int n = 0;
        int* result = nullptr;
        EXPECT_EQ(FuFaceBoolean((int)fa.size(), fa.data(), (int)fb.size(), fb.data(), &o, &n, &result), c.status);
        EXPECT_EQ(handed(n, result).size(), faces(a).size());
        EXPECT_NEAR(amount(a), c.volume, 1e-6);
        EXPECT_FALSE(alive(b));
        EXPECT_EQ(nFaults(a), 0);
    }
    // a tool apart from the target: nothing chosen changes it
    const GM_tag_t a = box(0, 0, 0, 1, 1, 1), b = box(5, 5, 5, 1, 1, 1);
    const std::vector<GM_tag_t> fa = faces(a), fb = faces(b);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    EXPECT_EQ(FuFaceBoolean((int)fa.size(), fa.data(), (int)fb.size(), fb.data(), &o, nullptr, nullptr),
              GM_ERR_bool_accepted);
    EXPECT_NEAR(amount(a), 1.0, 1e-9);
}

// A face set of the target lying on a face of the tool is inside the tool
// when the tool's material lies behind it (a tool starting on the plate's
// top and running down), and outside when the tool stands on it.
struct OnFaceCase {
    const char* name;
    double toolZ, toolHeight;
    bool topInside;
};

TEST(OpsFaceSets, SetOnAToolFaceGoesWithTheToolBehindIt) {
    const OnFaceCase cases[] = {{"toolBelowTheTop", -5.0, 7.0, true}, {"toolStandingOnTheTop", 2.0, 5.0, false}};
    for (const OnFaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Imprinted im{box(0, 0, 0, 10, 10, 2), box(3, 3, c.toolZ, 4, 4, c.toolHeight)};
        imprint(im);
        bool topInside = false;
        for (int g = 0; g < im.sets.n_groups_b; ++g)
            for (int k = 0; k < im.sets.groups_b[g].n_faces; ++k) {
                const GM_vector_t m = centre(im.sets.groups_b[g].faces[k]);
                if (std::abs(m.coord[2] - 2.0) < 1e-6 && std::abs(m.coord[0] - 5.0) < 1e-6 &&
                    std::abs(m.coord[1] - 5.0) < 1e-6)
                    topInside = true;
            }
        EXPECT_EQ(topInside, c.topInside);
        GM_track_r_f(&im.track);
        GM_boolean_r_f(&im.sets);
    }
}

}  // namespace

namespace {

// The kept cells of a face boolean become one solid (the faces two kept
// cells share go; a face boolean without an imprint keeps the split faces).
TEST(OpsFaceSets, KeptCellsJoin) {
    struct Case {
        const char* name;
        double b[6];
        double volume;
        int faces;
        int status;  // a tool inside the target adds nothing
    };
    const Case cases[] = {{"postThroughTheTop", {3, 3, 5, 4, 4, 10}, 1080.0, 11, GM_ERR_OK},
                          {"boxesSideBySide", {10, 0, 0, 10, 10, 10}, 2000.0, 10, GM_ERR_OK},
                          // boxes that share only an edge or a corner keep all their faces
                          {"boxesAlongAnEdge", {10, 10, 0, 10, 10, 10}, 2000.0, 12, GM_ERR_OK},
                          {"boxesAlongAnEdgeOffset", {10, 5, 10, 10, 10, 10}, 2000.0, 12, GM_ERR_OK},
                          {"boxesAtACorner", {10, 10, 10, 10, 10, 10}, 2000.0, 12, GM_ERR_OK},
                          {"toolInsideTheTarget", {2, 2, 2, 6, 6, 6}, 1000.0, 6, GM_ERR_bool_accepted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t a = box(0, 0, 0, 10, 10, 10), b = box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        const std::vector<GM_tag_t> fa = faces(a), fb = faces(b);
        GM_boolean_o10_t o = options10(GM_boolean_unite);
        EXPECT_EQ(FuFaceBoolean((int)fa.size(), fa.data(), (int)fb.size(), fb.data(), &o, nullptr, nullptr),
                  c.status);
        EXPECT_NEAR(amount(a), c.volume, 1e-6);
        EXPECT_EQ((int)faces(a).size(), c.faces);
        EXPECT_EQ(nFaults(a), 0);
    }
}

// Points are classified against the body as it is now, also when the same
// body was asked about before it changed, and again after a rollback.
TEST(OpsFaceSets, ContainmentFollowsTheBody) {
    const GM_tag_t a = box(0, 0, 0, 10, 10, 10);
    auto answer = [&](double x, double y, double z) {
        int r = -1;
        EXPECT_EQ(GM_BODY_contains_vector(a, GM_vector_t{{x, y, z}}, &r), GM_ERR_OK);
        return r;
    };
    EXPECT_EQ(answer(5, 5, 5), GM_CLASSIFY_inside);
    EXPECT_EQ(answer(5, 5, 10), GM_CLASSIFY_on);
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(a, &partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    // a void in the middle
    const GM_tag_t b = box(2, 2, 2, 6, 6, 6);
    const std::vector<GM_tag_t> fa = faces(a), fb = faces(b);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    ASSERT_EQ(FuFaceBoolean((int)fa.size(), fa.data(), (int)fb.size(), fb.data(), &o, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(amount(a), 1000.0 - 216.0, 1e-6);
    EXPECT_EQ(answer(5, 5, 5), GM_CLASSIFY_outside);
    EXPECT_EQ(answer(2, 5, 5), GM_CLASSIFY_on);
    EXPECT_EQ(answer(1, 5, 5), GM_CLASSIFY_inside);
    EXPECT_EQ(answer(5, 5, 10.001), GM_CLASSIFY_outside);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(answer(5, 5, 5), GM_CLASSIFY_inside);
    EXPECT_EQ(answer(2, 5, 5), GM_CLASSIFY_inside);
    EXPECT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);
}

}  // namespace
