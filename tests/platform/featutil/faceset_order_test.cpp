// The face-set blocks of the tool-edge imprint: the tool's sets that change
// the target, the target's sets inside the tool, the tool's other sets.
#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

GM_tag_t Block(double x, double y, double z, double dx, double dy, double dz) {
    GM_tag_t body = 0, t = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &body), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &t);
    return body;
}

int FaceCount(GM_tag_t body) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    if (faces) GM_MEMORY_free(faces);
    return n;
}

// The height range [low, high] of a group's faces.
void Heights(const GM_boolean_face_group_t& g, double* low, double* high) {
    *low = 1e300;
    *high = -1e300;
    for (int k = 0; k < g.n_faces; ++k) {
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(g.faces[k], &box), GM_ERR_OK);
        *low = std::min(*low, box.coord[2]);
        *high = std::max(*high, box.coord[5]);
    }
}

bool OwnedBy(const GM_boolean_face_group_t& g, GM_tag_t body) {
    for (int k = 0; k < g.n_faces; ++k) {
        GM_tag_t owner = 0;
        if (GM_FACE_ask_body(g.faces[k], &owner) != GM_ERR_OK || owner != body) return false;
    }
    return g.n_faces > 0;
}

// A 4 x 4 column from z = -1 to 3 through a 10 x 10 plate (z 0 to 2): the
// imprint fences the column's sides at z = 0 and 2 into three sets, the
// middle one inside the plate.
TEST(FuFaceSetOrder, BlocksFollowTheBooleanFunction) {
    struct Case {
        const char* name;
        int function;  // 0: no option block
        int changing, inside, other;
    };
    const Case cases[] = {
        {"subtract", GM_boolean_subtract, 1, 2, 2},
        {"intersect", GM_boolean_intersect, 1, 2, 2},
        {"unite", GM_boolean_unite, 2, 2, 1},
        {"no option block", 0, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t plate = Block(0, 0, 0, 10, 10, 2), column = Block(3, 3, -1, 4, 4, 4);
        GM_track_r_t track{};
        ASSERT_EQ(FuBodyImprintBody(plate, column, nullptr, &track), GM_ERR_OK);
        ASSERT_EQ(track.n_target_edges, 8);
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = c.function;
        GM_boolean_r_t r{};
        ASSERT_EQ(FuImprintToolEdges(plate, column, track.n_target_edges, track.target_edges, track.tool_edges,
                                     track.n_target_vertices, track.target_vertices, track.tool_vertices,
                                     c.function ? &o : nullptr, &r),
                  GM_ERR_OK);
        ASSERT_EQ(r.n_groups_a, c.changing);
        ASSERT_EQ(r.n_groups_b, c.inside);
        ASSERT_EQ(r.n_groups_c, c.other);
        EXPECT_EQ(r.n_entities, 16);  // the common edges on the plate, then on the column
        int toolFaces = 0;
        for (int g = 0; g < r.n_groups_a; ++g) {
            EXPECT_TRUE(OwnedBy(r.groups_a[g], column));
            toolFaces += r.groups_a[g].n_faces;
            double low = 0, high = 0;
            Heights(r.groups_a[g], &low, &high);
            const bool withinPlate = low > -1e-6 && high < 2 + 1e-6;
            if (c.function == GM_boolean_unite) {
                EXPECT_FALSE(withinPlate);
            } else if (c.function) {
                EXPECT_TRUE(withinPlate);
            }
        }
        for (int g = 0; g < r.n_groups_b; ++g) {
            EXPECT_TRUE(OwnedBy(r.groups_b[g], plate));
            double low = 0, high = 0;
            Heights(r.groups_b[g], &low, &high);  // the plate's top or bottom square
            EXPECT_NEAR(high - low, 0.0, 1e-6);
        }
        for (int g = 0; g < r.n_groups_c; ++g) {
            EXPECT_TRUE(OwnedBy(r.groups_c[g], c.function ? column : plate));
            if (c.function) toolFaces += r.groups_c[g].n_faces;
        }
        // Every face of the column is in the first or the third block.
        if (c.function) {
            EXPECT_EQ(toolFaces, FaceCount(column));
        }
        GM_boolean_r_f(&r);
        GM_track_r_f(&track);
    }
}

}  // namespace
