// The hollow and the thickening fix the tolerances of their results without
// touching the body they started from: back at a mark taken before, every
// edge and vertex of the body has its precision of before, and so do the
// body's faces, tags and volume. A refused hollow leaves them too.
#include <gmkernel/gm_hollow.h>
#include <gmkernel/gm_thicken.h>
#include <gmkernel/testkit.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kSharedMm = 1e-3;
constexpr double kSharedMm3 = 1e-9;
constexpr double kSharedHollowTol = 1e-5;

std::vector<GM_tag_t> sharedListOf(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(ask(body, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// Everything of a body a mark must bring back exactly.
struct SharedPrint {
    std::vector<GM_tag_t> faces, edges, vertices;
    std::vector<double> edgePrecisions, vertexPrecisions;
    double figure = 0.0;  // volume, or area of a sheet

    static SharedPrint Of(GM_tag_t body) {
        SharedPrint p;
        p.faces = sharedListOf(GM_BODY_ask_faces, body);
        p.edges = sharedListOf(GM_BODY_ask_edges, body);
        p.vertices = sharedListOf(GM_BODY_ask_vertices, body);
        for (GM_tag_t e : p.edges) {
            double t = 0.0;
            EXPECT_EQ(GM_EDGE_ask_precision(e, &t), GM_ERR_OK);
            p.edgePrecisions.push_back(t);
        }
        for (GM_tag_t v : p.vertices) {
            double t = 0.0;
            EXPECT_EQ(GM_VERTEX_ask_precision(v, &t), GM_ERR_OK);
            p.vertexPrecisions.push_back(t);
        }
        p.figure = amount(body);
        return p;
    }
};

void expectSharedSame(const SharedPrint& before, const SharedPrint& now) {
    EXPECT_EQ(now.faces, before.faces);
    EXPECT_EQ(now.edges, before.edges);
    EXPECT_EQ(now.vertices, before.vertices);
    EXPECT_EQ(now.edgePrecisions, before.edgePrecisions);
    EXPECT_EQ(now.vertexPrecisions, before.vertexPrecisions);
    EXPECT_EQ(now.figure, before.figure);
}

GM_tag_t sharedCurrentPartition() {
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    return partition;
}

// A 40 x 30 x 20 mm block hollowed with its top open, every wall `wall` mm
// (negative: inside); the hollow's status.
int hollowSharedBlock(GM_tag_t block, double wall) {
    const GM_tag_t top = faceAt(block, 20 * kSharedMm, 15 * kSharedMm, 20 * kSharedMm);
    std::vector<GM_tag_t> list;
    for (GM_tag_t f : faces(block))
        if (f != top) list.push_back(f);
    const std::vector<double> offsets(list.size(), wall * kSharedMm);
    GM_track_r_t tracking{};
    GM_FACE_hollow_r_t report{};
    EXPECT_EQ(GM_FACE_hollow_3(static_cast<int>(list.size()), list.data(), offsets.data(), kSharedHollowTol, nullptr,
                               &tracking, &report),
              GM_ERR_OK);
    GM_track_r_f(&tracking);
    const int status = report.status;
    GM_FACE_hollow_r_f(&report);
    return status;
}

struct SharedHollowCase {
    const char* what;
    double wall;    // mm
    double volume;  // mm^3
};

}  // namespace

TEST(SharedTolerances, BackAtAMarkBeforeAHollowTheBlockIsAsItWas) {
    const SharedHollowCase cases[] = {
        {"inside 2", -2, 24000 - 36 * 26 * 18},
        {"outside 2", 2, 44 * 34 * 22 - 24000},
    };
    for (const SharedHollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(40 * kSharedMm, 30 * kSharedMm, 20 * kSharedMm, &block), GM_ERR_OK);
        const SharedPrint before = SharedPrint::Of(block);
        GM_tag_t mark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(sharedCurrentPartition(), &mark), GM_ERR_OK);
        ASSERT_EQ(hollowSharedBlock(block, c.wall), GM_replace_done);
        EXPECT_NEAR(amount(block) / kSharedMm3, c.volume, 1e-3);
        EXPECT_EQ(nFaults(block), 0);
        const std::vector<GM_tag_t> hollowed = faces(block);
        EXPECT_EQ(hollowed.size(), 11u);
        // the five faces that stay keep their tags
        int kept = 0;
        for (GM_tag_t f : before.faces) kept += contains(hollowed, f) ? 1 : 0;
        EXPECT_EQ(kept, 5);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        expectSharedSame(before, SharedPrint::Of(block));
        EXPECT_EQ(nFaults(block), 0);
        // and the hollow again gives the same body
        ASSERT_EQ(hollowSharedBlock(block, c.wall), GM_replace_done);
        EXPECT_NEAR(amount(block) / kSharedMm3, c.volume, 1e-3);
        EXPECT_EQ(faces(block).size(), 11u);
        GM_PMARK_delete(mark);
        GM_ENTITY_delete(1, &block);
    }
}

TEST(SharedTolerances, ARefusedHollowLeavesTheBlock) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kSharedMm, 30 * kSharedMm, 20 * kSharedMm, &block), GM_ERR_OK);
    const SharedPrint before = SharedPrint::Of(block);
    EXPECT_NE(hollowSharedBlock(block, -16), GM_replace_done);  // walls crossing each other
    expectSharedSame(before, SharedPrint::Of(block));
    GM_ENTITY_delete(1, &block);
}

// A 10 x 10 sheet (a copy of a box's top face) thickened 1.5 backwards: the
// sheet stays where it is, its face and edges in the solid.
TEST(SharedTolerances, BackAtAMarkBeforeAThickeningTheSheetIsAsItWas) {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t top = faceAt(b, 5, 5, 1);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
    const SharedPrint before = SharedPrint::Of(sheet);
    GM_tag_t mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(sharedCurrentPartition(), &mark), GM_ERR_OK);
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    ASSERT_EQ(GM_BODY_thicken_3(sheet, 0.0, 1.5, 1e-6, nullptr, &tracking, &report), GM_ERR_OK);
    GM_track_r_f(&tracking);
    EXPECT_NEAR(amount(sheet), 150.0, 1e-6);
    EXPECT_EQ(faces(sheet).size(), 6u);
    EXPECT_EQ(nFaults(sheet), 0);
    for (GM_tag_t f : before.faces) EXPECT_TRUE(contains(faces(sheet), f));
    for (GM_tag_t e : before.edges) EXPECT_TRUE(contains(sharedListOf(GM_BODY_ask_edges, sheet), e));
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    expectSharedSame(before, SharedPrint::Of(sheet));
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &sheet);
    GM_ENTITY_delete(1, &b);
}
