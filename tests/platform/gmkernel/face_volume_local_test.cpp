// The feature volume of faces by local defeaturing: a round on an outer
// edge, a fillet in an inner corner and a pocket, each checked against its
// volume by hand; faces that bound nothing are refused with the body as it
// was.

#include <gmkernel/gm_face_pattern.h>
#include <gmkernel/ops_testkit.h>

#include <cmath>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kRoundPi = 3.14159265358979323846;

// The edge of the body nearest the point (by its midpoint).
GM_tag_t defeatEdgeNear(GM_tag_t body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t e : handed(n, edges)) {
        const GM_vector_t c = centre(e);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best;
}

// Rounds one edge of the body with radius r; the round's face is returned.
GM_tag_t roundEdgeOf(GM_tag_t body, GM_tag_t edge, double r) {
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend.propagate = GM_blend_propagate_no_c;
    o.blend.vary = GM_blend_vary_linear_c;
    o.blend.tolerance = 1e-5;
    int n = 0;
    GM_tag_t* set = nullptr;
    EXPECT_EQ(GM_EDGE_set_blend_constant(1, &edge, r, &o, &n, &set), GM_ERR_OK);
    GM_MEMORY_free(set);
    int nBlends = 0, fault = 0;
    GM_tag_t *blends = nullptr, *sources = nullptr;
    GM_tag_t faultEntities[2] = {0, 0};
    GM_blend_underlying_t* under = nullptr;
    EXPECT_EQ(GM_BODY_fix_blends(body, nullptr, &nBlends, &blends, &under, &sources, &fault, faultEntities),
              GM_ERR_OK);
    GM_blend_underlying_f(nBlends, under);
    GM_MEMORY_free(sources);
    const std::vector<GM_tag_t> made = handed(nBlends, blends);
    return made.size() == 1 ? made.front() : 0;
}

struct DefeaturedVolume {
    int code = -1;
    GM_tag_t volume = 0;
    int sense = 0;
    GM_tag_t image = 0;
};

DefeaturedVolume defeaturedVolumeOf(GM_tag_t face) {
    DefeaturedVolume v;
    v.code = GM_FACE_make_defeatured_volume(1, &face, &v.volume, &v.sense, &v.image);
    return v;
}

TEST(FaceVolumeLocal, RoundOnAnOuterEdgeGivesTheCornerItRemoved) {
    const GM_tag_t block = box(0, 0, 0, 40, 30, 10);
    const GM_tag_t round = roundEdgeOf(block, defeatEdgeNear(block, 40, 0, 5), 2.0);
    ASSERT_NE(round, 0);
    const double before = amount(block);
    // 10 high, radius 2: the square corner less the quarter disc.
    const double corner = 10 * (4 - kRoundPi);
    ASSERT_NEAR(before, 12000 - corner, 1e-6);
    const DefeaturedVolume v = defeaturedVolumeOf(round);
    ASSERT_EQ(v.code, GM_ERR_OK);
    EXPECT_EQ(v.sense, GM_FACE_volume_removed);
    EXPECT_NEAR(amount(v.volume), corner, 1e-6);
    EXPECT_EQ(nFaults(v.volume), 0);
    // The image of the round lies where the round does, with its area.
    EXPECT_TRUE(contains(faces(v.volume), v.image));
    EXPECT_NEAR(amount(v.image), amount(round), 1e-6);
    EXPECT_NEAR(amount(block), before, 1e-9);
    EXPECT_TRUE(alive(round));
}

TEST(FaceVolumeLocal, PocketAndFilletGiveWhatTheyRemovedAndAdded) {
    // A 6 x 6 x 4 pocket: its five faces removed 144.
    const GM_tag_t block = box(0, 0, 0, 40, 30, 10);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 10, 6, 10, 4), GM_ERR_OK);
    std::vector<GM_tag_t> pocket;
    for (GM_tag_t f : faces(block)) {
        const GM_vector_t c = centre(f);
        if (c.coord[0] > 10 - 1e-9 && c.coord[0] < 16 + 1e-9 && c.coord[1] > 10 - 1e-9 && c.coord[1] < 16 + 1e-9 &&
            c.coord[2] < 10 - 1e-9)
            pocket.push_back(f);
    }
    ASSERT_EQ(pocket.size(), 5u);
    GM_tag_t volume = 0;
    int sense = 0;
    std::vector<GM_tag_t> images(pocket.size());
    ASSERT_EQ(GM_FACE_make_defeatured_volume((int)pocket.size(), pocket.data(), &volume, &sense, images.data()),
              GM_ERR_OK);
    EXPECT_EQ(sense, GM_FACE_volume_removed);
    EXPECT_NEAR(amount(volume), 144.0, 1e-6);
    for (GM_tag_t img : images) EXPECT_TRUE(contains(faces(volume), img));

    // An L block's inner corner filleted with radius 2 over its height 10:
    // the fillet added the square less the quarter disc.
    const GM_tag_t l = box(0, 0, 0, 20, 10, 10);
    const GM_tag_t leg = box(0, 10, 0, 10, 10, 10);
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_boolean_r_t united{};
    ASSERT_EQ(GM_BODY_boolean(l, 1, &leg, &o, nullptr, &united), GM_ERR_OK);
    GM_boolean_r_f(&united);
    ASSERT_NEAR(amount(l), 3000.0, 1e-6);
    const GM_tag_t fillet = roundEdgeOf(l, defeatEdgeNear(l, 10, 10, 5), 2.0);
    ASSERT_NE(fillet, 0);
    const DefeaturedVolume v = defeaturedVolumeOf(fillet);
    ASSERT_EQ(v.code, GM_ERR_OK);
    EXPECT_EQ(v.sense, GM_FACE_volume_added);
    EXPECT_NEAR(amount(v.volume), 10 * (4 - kRoundPi), 1e-6);
}

TEST(FaceVolumeLocal, FacesThatBoundNothingAreRefused) {
    const GM_tag_t block = box(0, 0, 0, 40, 30, 10);
    // The top face cannot go: nothing grows over it.
    const DefeaturedVolume top = defeaturedVolumeOf(faceAt(block, 20, 15, 10));
    EXPECT_EQ(top.code, GM_ERR_no_feature_volume);
    EXPECT_EQ(top.volume, 0);
    EXPECT_NEAR(amount(block), 12000.0, 1e-9);
    EXPECT_EQ(faces(block).size(), 6u);
    // Faces of two bodies.
    const GM_tag_t other = box(50, 0, 0, 10, 10, 10);
    const GM_tag_t two[2] = {faceAt(block, 20, 15, 10), faceAt(other, 55, 5, 10)};
    GM_tag_t volume = 0, images[2] = {0, 0};
    int sense = 0;
    EXPECT_NE(GM_FACE_make_defeatured_volume(2, two, &volume, &sense, images), GM_ERR_OK);
    EXPECT_EQ(volume, 0);
}

}  // namespace

namespace {

// One int attribute definition of each copy rule.
GM_tag_t volumeTestAttdef(const char* name, int rule) {
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) == GM_ERR_OK && tag) return tag;
    int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.copy_rule = rule;
    sf.n_fields = 1;
    sf.field_types = &field;
    EXPECT_EQ(GM_ATTDEF_create(&sf, &tag), GM_ERR_OK);
    return tag;
}

int volumeTestValue(GM_tag_t entity, GM_tag_t attdef) {
    GM_tag_t a = 0;
    if (GM_ENTITY_ask_first_attrib(entity, attdef, &a) != GM_ERR_OK || !a) return 0;
    int n = 0;
    int* v = nullptr;
    int out = 0;
    if (GM_ATTRIB_ask_ints(a, 0, &n, &v) == GM_ERR_OK && n > 0) out = v[0];
    GM_MEMORY_free(v);
    return out;
}

void volumeTestPut(GM_tag_t entity, GM_tag_t attdef, int value) {
    GM_tag_t a = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(entity, attdef, &a), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &value), GM_ERR_OK);
}

}  // namespace

// Both routes: the volume's image of the pocket floor carries the floor's
// attribute, and its edges and vertices those of the floor's edges and
// vertices where they lie; an attribute that stays with its owner is not
// carried.
TEST(FaceVolumeLocal, VolumeCarriesTheSeedsAttributes) {
    const GM_tag_t always = volumeTestAttdef("TB_TEST_VOLUME_ALWAYS", GM_ATTDEF_copy_always);
    const GM_tag_t never = volumeTestAttdef("TB_TEST_VOLUME_NEVER", GM_ATTDEF_copy_never);
    for (bool capped : {true, false}) {
        const GM_tag_t block = box(0, 0, 0, 40, 30, 10);
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 10, 6, 10, 4), GM_ERR_OK);
        std::vector<GM_tag_t> pocket;
        GM_tag_t floor = 0;
        for (GM_tag_t f : faces(block)) {
            const GM_vector_t c = centre(f);
            if (c.coord[0] > 10 - 1e-9 && c.coord[0] < 16 + 1e-9 && c.coord[1] > 10 - 1e-9 &&
                c.coord[1] < 16 + 1e-9 && c.coord[2] < 10 - 1e-9)
                pocket.push_back(f);
            if (std::fabs(c.coord[2] - 6) < 1e-9) floor = f;
        }
        ASSERT_EQ(pocket.size(), 5u);
        ASSERT_NE(floor, 0);
        volumeTestPut(floor, always, 11);
        volumeTestPut(floor, never, 12);
        int nEdges = 0, nVertices = 0;
        GM_tag_t *edges = nullptr, *vertices = nullptr;
        ASSERT_EQ(GM_FACE_ask_edges(floor, &nEdges, &edges), GM_ERR_OK);
        ASSERT_EQ(GM_FACE_ask_vertices(floor, &nVertices, &vertices), GM_ERR_OK);
        const std::vector<GM_tag_t> floorEdges = handed(nEdges, edges), floorVertices = handed(nVertices, vertices);
        ASSERT_EQ(floorEdges.size(), 4u);
        for (size_t i = 0; i < floorEdges.size(); ++i) volumeTestPut(floorEdges[i], always, 100 + int(i));
        for (size_t i = 0; i < floorVertices.size(); ++i) volumeTestPut(floorVertices[i], always, 200 + int(i));

        GM_tag_t volume = 0;
        int sense = 0;
        std::vector<GM_tag_t> images(pocket.size());
        const int made = capped ? GM_FACE_make_feature_volume(5, pocket.data(), &volume, &sense, images.data())
                                : GM_FACE_make_defeatured_volume(5, pocket.data(), &volume, &sense, images.data());
        ASSERT_EQ(made, GM_ERR_OK) << (capped ? "capped" : "defeatured");
        const GM_tag_t image = images[size_t(std::find(pocket.begin(), pocket.end(), floor) - pocket.begin())];
        EXPECT_EQ(volumeTestValue(image, always), 11);
        EXPECT_EQ(volumeTestValue(image, never), 0);
        ASSERT_EQ(GM_FACE_ask_edges(image, &nEdges, &edges), GM_ERR_OK);
        for (GM_tag_t e : handed(nEdges, edges)) {
            const int v = volumeTestValue(e, always);
            const size_t at = size_t(v - 100);
            ASSERT_LT(at, floorEdges.size()) << "edge without the floor edge's attribute";
            const GM_vector_t a = centre(e), b = centre(floorEdges[at]);
            EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]), 0, 1e-9);
        }
        ASSERT_EQ(GM_FACE_ask_vertices(image, &nVertices, &vertices), GM_ERR_OK);
        for (GM_tag_t v : handed(nVertices, vertices)) EXPECT_GE(volumeTestValue(v, always), 200);
        // The seeds keep theirs.
        EXPECT_EQ(volumeTestValue(floor, always), 11);
        EXPECT_EQ(volumeTestValue(floor, never), 12);
    }
}
