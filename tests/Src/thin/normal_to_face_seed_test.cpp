// The seed face of a protrusion or cutout made normal to faces: which face
// of the imprinted edge the region starts from, for every row of the side
// table (first vertex recorded or not, same direction or not, first fin
// positive or not), the hole rule of a ring and the fallback by the side.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <vector>

#include "tag_lists.h"
#include "test_numbers.h"

namespace {

GM_vector_t NtfSeedV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

std::vector<int> NtfSeedFins(int edge) {
    int n = 0;
    GM_tag_t* fins = nullptr;
    EXPECT_EQ(GM_EDGE_ask_fins(edge, &n, &fins), GM_ERR_OK);
    std::vector<int> out(fins, fins + n);
    GM_MEMORY_free(fins);
    return out;
}

int NtfSeedFaceOf(int fin) {
    int face = 0;
    EXPECT_EQ(GM_FIN_ask_face(fin, &face), GM_ERR_OK);
    return face;
}

bool NtfSeedPositive(int fin) {
    GM_logical_t positive = 0;
    EXPECT_EQ(GM_FIN_is_positive(fin, &positive), GM_ERR_OK);
    return positive != 0;
}

// One set: its side record and its imprint record of one curve and one edge.
struct NtfSeedSet {
    int source = 0, edge = 0;
    SideInfo side{};
    ImprintInfo info{};
    int Seed(int* seed) {
        info = ImprintInfo{1, &source, 1, &edge, 0, 1};
        return JMGetSeedFace(1, &side, &info, seed, 1);
    }
};

// A wire of one straight edge from a to b.
int NtfSeedLine(GM_vector_t a, GM_vector_t b) {
    GM_vector_t pts[2] = {a, b};
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(2, pts, &w), GM_ERR_OK);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, w);
    EXPECT_EQ(edges.size(), 1u);
    return edges.front();
}

}  // namespace

// The side edge named with both its vertices: the chosen fin follows the
// table, whichever way the picked edge runs and whichever fin comes first.
// Each edge of the block's top is tried with the picked edge running along
// it and against it (a line drawn on it the other way) and with its vertices
// recorded in either order, so rows with the first fin positive and rows
// with it negative are both met.
TEST(NtfSeedFace, TableOfTheRecordedVertices) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    struct Row {
        bool firstRecorded, same, firstPositive, takeFirst;
    };
    const Row rows[] = {
        {true, true, true, true},    {true, true, false, false},   {true, false, true, false},
        {true, false, false, true},  {false, true, true, false},   {false, true, false, true},
        {false, false, true, true},  {false, false, false, false},
    };
    bool met[8] = {};
    for (int edge : AskTags(GM_BODY_ask_edges, block)) {
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(edge, &box), GM_ERR_OK);
        if (box.coord[2] < 19.0) continue;  // the top's four edges
        int v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
        GM_vector_t p[2] = {};
        for (int k = 0; k < 2; ++k) {
            GM_box_t at{};
            ASSERT_EQ(GM_TOPOL_find_box(v[k], &at), GM_ERR_OK);
            p[k] = NtfSeedV(at.coord[0], at.coord[1], at.coord[2]);
        }
        const std::vector<int> fins = NtfSeedFins(edge);
        ASSERT_EQ(fins.size(), 2u);
        const bool firstPositive = NtfSeedPositive(fins[0]);
        for (bool same : {true, false}) {
            // Against the edge: a line drawn on it from its end to its start.
            const int reference = same ? edge : NtfSeedLine(p[1], p[0]);
            int rv[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(reference, rv), GM_ERR_OK);
            for (bool firstRecorded : {true, false}) {
                NtfSeedSet set;
                set.source = reference;
                set.edge = edge;
                set.side = SideInfo{firstRecorded ? rv[0] : rv[1], firstRecorded ? rv[1] : rv[0], reference, 0, 1};
                int seed = 0;
                ASSERT_EQ(set.Seed(&seed), 0);
                for (int r = 0; r < 8; ++r)
                    if (rows[r].firstRecorded == firstRecorded && rows[r].same == same &&
                        rows[r].firstPositive == firstPositive) {
                        met[r] = true;
                        EXPECT_EQ(seed, NtfSeedFaceOf(rows[r].takeFirst ? fins[0] : fins[1])) << "row " << r;
                    }
            }
        }
    }
    for (int r = 0; r < 8; ++r) EXPECT_TRUE(met[r]) << "row " << r << " not met by the block's edges";
}

// A circle r 5 imprinted on the top of a 40 x 30 x 20 block: a ring edge
// between the disc and the top around it. With the hole flag (the kind value
// 4) the region starts in the disc, without it in the face around the hole.
TEST(NtfSeedFace, RingEdgeTakesTheSideTheHoleFlagSays) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = NtfSeedV(20, 15, 20);
    sf.basis_set.axis = NtfSeedV(0, 0, 1);
    sf.basis_set.ref_direction = NtfSeedV(1, 0, 0);
    sf.radius = 5;
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * kPi}}, &wire), GM_ERR_OK);
    const int picked = AskTags(GM_BODY_ask_edges, wire).front();
    const GM_interval_t whole{{0, 2 * kPi}};
    GM_imprint_normal_r_t* made = nullptr;
    ASSERT_EQ(GM_BODY_imprint_cus_normal(block, 1, &circle, &whole, 1e-6, nullptr, &made), GM_ERR_OK);
    GM_imprint_normal_r_f(1, made);
    int ring = 0, disc = 0;
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
        if (b.coord[3] - b.coord[0] < 10.5) disc = f;
    }
    for (int e : AskTags(GM_BODY_ask_edges, block))
        for (int fin : NtfSeedFins(e))
            if (NtfSeedFaceOf(fin) == disc) ring = e;
    ASSERT_NE(disc, 0);
    ASSERT_NE(ring, 0);
    int around = 0;
    for (int fin : NtfSeedFins(ring))
        if (NtfSeedFaceOf(fin) != disc) around = NtfSeedFaceOf(fin);
    for (int hole : {1, 0}) {
        NtfSeedSet set;
        set.source = picked;
        set.edge = ring;
        set.side = SideInfo{0, 0, picked, hole, 1};
        int seed = 0;
        ASSERT_EQ(set.Seed(&seed), 0);
        EXPECT_EQ(seed, hole ? disc : around) << "hole flag " << hole;
    }
}

// No set names a side edge: the first set's first curve is the reference and
// the side value alone chooses. Side 1 takes the fin that runs with the
// curve's positive sense, side 2 the other one, anything else finds no seed.
TEST(NtfSeedFace, FallbackBySide) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const int edge = AskTags(GM_BODY_ask_edges, block).front();
    const std::vector<int> fins = NtfSeedFins(edge);
    ASSERT_EQ(fins.size(), 2u);
    const int positiveFace = NtfSeedFaceOf(NtfSeedPositive(fins[0]) ? fins[0] : fins[1]);
    const int otherFace = NtfSeedFaceOf(NtfSeedPositive(fins[0]) ? fins[1] : fins[0]);
    struct Case {
        int side, status, face;
    };
    for (const Case& c : {Case{1, 0, positiveFace}, Case{2, 0, otherFace}, Case{3, 3, 0}}) {
        NtfSeedSet set;
        set.source = edge;
        set.edge = edge;
        set.side = SideInfo{0, 0, 0, 0, c.side};
        int seed = 0;
        EXPECT_EQ(set.Seed(&seed), c.status) << "side " << c.side;
        EXPECT_EQ(seed, c.face) << "side " << c.side;
    }
}
