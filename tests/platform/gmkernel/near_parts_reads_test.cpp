// A point outside a body's solids found on the body by its distance to the
// body's parts near it, and the quick merge test of the clean-up remembered
// for the last body it found nothing to merge in: the same answers as the
// plain way (the whole body measured, the test made on every ask) in each
// mode of the imprint reads, and the comparing mode finds none that differs.
#include <featsvc/fs_extrude.h>
#include <gmkernel/imprint_testkit.h>

#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// Runs `body` in each mode (plain, near parts, compared) and hands back the
// counts of compared and differing answers made in between.
template <class Body>
void inEachReadsMode(Body&& body, int* compared, int* differed) {
    int previous = 0, compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, &compared0, &differed0), GM_ERR_OK);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
        body();
    }
    int compared1 = 0, differed1 = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(previous, nullptr, &compared1, &differed1), GM_ERR_OK);
    *compared = compared1 - compared0;
    *differed = differed1 - differed0;
}

GM_vector_t at(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

}  // namespace

// Points on, beside and clear of a sheet with a round hole, a wire of many
// segments, a point body and a block: a point within the linear tolerance
// (1e-7) of a face, edge or vertex is on the body, one 1e-5 away is outside,
// as is the hole's centre; a wire's far segments and the block's inside
// answer as before.
TEST(NearPartsReads, PointsOnSheetsWiresAndPointsAnswerAsTheWholeBody) {
    GM_tag_t sheet = 0, wire = 0, point = 0, block = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10, 6, 1, &sheet), GM_ERR_OK);  // hole about (5, 3)
    std::vector<GM_vector_t> zigzag;
    for (int k = 0; k <= 20; ++k) zigzag.push_back(at(k, k % 2, 0));
    ASSERT_EQ(GM_TEST_make_polyline((int)zigzag.size(), zigzag.data(), &wire), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_point_body(at(1, 2, 3), &point), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    GM_box_t blockBox{};
    ASSERT_EQ(GM_TOPOL_find_box(block, &blockBox), GM_ERR_OK);
    const double bx = blockBox.coord[3], by = blockBox.coord[4], bz = blockBox.coord[5];
    const struct {
        const char* name;
        GM_tag_t body;
        GM_vector_t p;
        int answer;
    } rows[] = {
        {"in the sheet", sheet, at(2, 2, 0), GM_CLASSIFY_on},
        {"a hair above the sheet", sheet, at(2, 2, 5e-8), GM_CLASSIFY_on},
        {"above the sheet", sheet, at(2, 2, 1e-5), GM_CLASSIFY_outside},
        {"on the hole's rim", sheet, at(6, 3, 0), GM_CLASSIFY_on},
        {"at the hole's centre", sheet, at(5, 3, 0), GM_CLASSIFY_outside},
        {"beside the sheet's edge", sheet, at(10 + 1e-5, 3, 0), GM_CLASSIFY_outside},
        {"at the sheet's corner", sheet, at(10, 6, 0), GM_CLASSIFY_on},
        {"far from the sheet", sheet, at(50, 50, 50), GM_CLASSIFY_outside},
        {"on the wire's first segment", wire, at(0.5, 0.5, 0), GM_CLASSIFY_on},
        {"at a wire vertex", wire, at(7, 1, 0), GM_CLASSIFY_on},
        {"on the wire's last segment", wire, at(19.5, 0.5, 0), GM_CLASSIFY_on},
        {"a hair off the wire's last segment", wire, at(19.5, 0.5, 5e-8), GM_CLASSIFY_on},
        {"beside the wire", wire, at(19.5, 0.5, 1e-5), GM_CLASSIFY_outside},
        {"between two wire segments", wire, at(10, 0.5, 0), GM_CLASSIFY_outside},
        {"at the point", point, at(1, 2, 3), GM_CLASSIFY_on},
        {"beside the point", point, at(1, 2, 3 + 1e-5), GM_CLASSIFY_outside},
        {"inside the block", block, at(bx / 2, by / 2, bz / 2), GM_CLASSIFY_inside},
        {"on the block's top", block, at(bx / 2, by / 2, bz), GM_CLASSIFY_on},
        {"above the block's top", block, at(bx / 2, by / 2, bz + 1e-5), GM_CLASSIFY_outside},
        {"beside the block's corner", block, at(bx + 1e-5, by + 1e-5, bz), GM_CLASSIFY_outside},
    };
    int compared = 0, differed = 0;
    inEachReadsMode(
        [&] {
            for (const auto& row : rows) {
                SCOPED_TRACE(row.name);
                int answer = -1;
                ASSERT_EQ(GM_BODY_contains_vector(row.body, row.p, &answer), GM_ERR_OK);
                EXPECT_EQ(answer, row.answer);
            }
        },
        &compared, &differed);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(differed, 0);
}

// The clean-up asked of a block where nothing merges, then of the same body
// once a box united on its side leaves coplanar faces: the remembered test
// holds for the block's shape only, so the second ask merges them (10 faces
// back to 6, the volume 1500 kept); asked again, nothing changes.
TEST(NearPartsReads, RememberedMergeTestFollowsTheBodysChange) {
    int compared = 0, differed = 0;
    inEachReadsMode(
        [&] {
            GM_tag_t a = box(0, 0, 0, 10, 10, 10);
            const std::vector<GM_tag_t> before = faces(a);
            ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
            ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
            EXPECT_EQ(faces(a), before);
            GM_tag_t b = box(10, 0, 0, 5, 10, 10);
            ASSERT_EQ(FsBooleanBodies(&b, &a, GM_boolean_unite, nullptr), GM_ERR_OK);
            ASSERT_EQ(faces(a).size(), 10u);
            ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
            const std::vector<GM_tag_t> merged = faces(a);
            EXPECT_EQ(merged.size(), 6u);
            ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
            EXPECT_EQ(faces(a), merged);
            EXPECT_NEAR(amount(a), 1500.0, 1e-6);
            EXPECT_EQ(nFaults(a), 0);
        },
        &compared, &differed);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(differed, 0);
}

// The clean-up asked edge by edge (every other edge and vertex kept): a
// block's edges lie between planes at right angles and a post's rim between
// a plane and a cylinder, so nothing changes and every face keeps its tag;
// the post's seam is an edge of one face and the whole test decides; on
// two boxes united the four edges across their coplanar faces each merge
// two faces (10 faces to 6, the volume 1500 kept).
TEST(NearPartsReads, CleanUpOfOneEdgeAnswersAsTheWholeBody) {
    const auto edgesOf = [](GM_tag_t body) {
        int n = 0;
        GM_tag_t* e = nullptr;
        EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
        return handed(n, e);
    };
    const auto eachEdge = [&](GM_tag_t body) {
        for (GM_tag_t e : edgesOf(body)) {
            if (alive(e)) {
                EXPECT_EQ(GM_TOPOL_delete_redundant(e), GM_ERR_OK);
            }
        }
    };
    int compared = 0, differed = 0;
    inEachReadsMode(
        [&] {
            const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
            const std::vector<GM_tag_t> blockFaces = faces(block);
            eachEdge(block);
            EXPECT_EQ(faces(block), blockFaces);

            GM_tag_t post = 0, rod = 0, move = 0;
            ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &post), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_make_cylinder(3, 10, &rod), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{20, 15, 10}}, &move), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(rod, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
            GM_boolean_o10_t o = options10(GM_boolean_unite);
            GM_boolean_r_t r{};
            ASSERT_EQ(GM_BODY_boolean(post, 1, &rod, &o, nullptr, &r), GM_ERR_OK);
            GM_boolean_r_f(&r);
            const std::vector<GM_tag_t> postFaces = faces(post);
            eachEdge(post);
            EXPECT_EQ(faces(post), postFaces);
            EXPECT_NEAR(amount(post), 40 * 30 * 10 + M_PI * 9 * 10, 1e-6);

            GM_tag_t a = box(0, 0, 0, 10, 10, 10);
            GM_tag_t b = box(10, 0, 0, 5, 10, 10);
            ASSERT_EQ(FsBooleanBodies(&b, &a, GM_boolean_unite, nullptr), GM_ERR_OK);
            ASSERT_EQ(faces(a).size(), 10u);
            eachEdge(a);
            EXPECT_EQ(faces(a).size(), 6u);
            EXPECT_NEAR(amount(a), 1500.0, 1e-6);
            EXPECT_EQ(nFaults(a), 0);
        },
        &compared, &differed);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(differed, 0);
}
