// Operations whose booleans, sections and splitters run on a live body's own
// shape leave that shape as it was: back at a mark taken before, every edge
// and vertex of the body has its precision of before and its faces their
// tags, even where the operation had to loosen a tolerance (a tool face
// 1.5e-7 from an edge or corner of the body). The raw OCCT subtract leaves
// the bodies it reads alone.
#include <gmkernel/gm_helix.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

constexpr double kNearGap = 1.5e-7;  // above the kernel's precision, below OCCT's default tolerance

std::vector<GM_tag_t> keptListOf(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(ask(body, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// What a mark must bring back exactly: face tags, edge and vertex precisions.
struct KeptPrint {
    std::vector<GM_tag_t> faces;
    std::vector<double> edgePrecisions, vertexPrecisions;

    static KeptPrint Of(GM_tag_t body) {
        KeptPrint p;
        p.faces = keptListOf(GM_BODY_ask_faces, body);
        for (GM_tag_t e : keptListOf(GM_BODY_ask_edges, body)) {
            double t = 0.0;
            EXPECT_EQ(GM_EDGE_ask_precision(e, &t), GM_ERR_OK);
            p.edgePrecisions.push_back(t);
        }
        for (GM_tag_t v : keptListOf(GM_BODY_ask_vertices, body)) {
            double t = 0.0;
            EXPECT_EQ(GM_VERTEX_ask_precision(v, &t), GM_ERR_OK);
            p.vertexPrecisions.push_back(t);
        }
        return p;
    }
};

void expectKept(const KeptPrint& before, const KeptPrint& now) {
    EXPECT_EQ(now.faces, before.faces);
    EXPECT_EQ(now.edgePrecisions, before.edgePrecisions);
    EXPECT_EQ(now.vertexPrecisions, before.vertexPrecisions);
}

GM_tag_t keptCurrentPartition() {
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    return partition;
}

GM_FACE_make_blend_o_t keptBlendOptions(double radius) {
    GM_FACE_make_blend_o_t o{};
    o.o_t_version = 13;
    o.trim = GM_blend_trim_to_walls_c;
    o.walls = GM_blend_walls_attach_c;
    o.radius = radius;
    o.cross_section = GM_blend_xsection_circular_c;
    return o;
}

struct KeptCase {
    const char* what;
    std::function<GM_tag_t()> make;     // the body the operation starts from
    std::function<void(GM_tag_t)> run;  // the operation, on that body
};

}  // namespace

TEST(KeptTolerances, BackAtAMarkTheBodyHasItsPrecisionsOfBefore) {
    const KeptCase cases[] = {
        {"ball blend of top and front, a step's edge 1.5e-7 beside the blend's edge on the top",
         [] {
             // The radius 2 blend meets the top along y = 2; the step down
             // over x 10..20 starts kNearGap behind it.
             const GM_tag_t b = box(0, 0, 0, 40, 30, 10);
             const GM_tag_t step = box(10, 2 + kNearGap, 9, 10, 30, 2);
             int n = 0;
             GM_tag_t* bodies = nullptr;
             EXPECT_EQ(GM_BODY_subtract_bodies(b, 1, &step, &n, &bodies), GM_ERR_OK);
             GM_MEMORY_free(bodies);
             return b;
         },
         [](GM_tag_t b) {
             const GM_tag_t top = faceAt(b, 30, 15, 10);
             const GM_tag_t front = faceAt(b, 20, 0, 5);
             const GM_FACE_make_blend_o_t o = keptBlendOptions(2);
             int n = 0, status = 0;
             GM_tag_t* made = nullptr;
             EXPECT_EQ(GM_FACE_make_blend(1, &top, 1, &front, 0, 0, &o, &n, &made, &status), GM_ERR_OK);
             EXPECT_EQ(status, GM_blend_status_done_c);
             GM_MEMORY_free(made);
         }},
        {"helical turns of a disc touching a copy of itself",
         [] {
             GM_tag_t disc = 0, move = 0;
             EXPECT_EQ(GM_TEST_make_circle_wire(1.0, &disc), GM_ERR_OK);
             EXPECT_EQ(GM_BODY_fill_planar_wire(disc), GM_ERR_OK);
             EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 0, 0}}, &move), GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(disc, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
             return disc;
         },
         [](GM_tag_t disc) {
             const GM_axis1_t yAxis{{{0, 0, 0}}, {{0, 1, 0}}};
             const GM_interval_t turns{{0.0, 4.0}};
             int overlap = -1;
             EXPECT_EQ(GM_BODY_ask_helical_turns_overlap(disc, &yAxis, &turns, 2.0 - kNearGap, 0.0, 1e-6, &overlap),
                       GM_ERR_OK);
         }},
        {"step taper of a block's lower side faces about a plane 1.5e-7 above its bottom",
         [] {
             // The side faces split at z = 5; the lower halves turn about the
             // plane while their top edges stay: the body is cut at z = 5 and
             // the drafted pieces fused again.
             GM_tag_t b = 0, sheet = 0;
             EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
             EXPECT_EQ(GM_SURF_make_sheet_body(levelPlane(5), GM_uvbox_t{{-50, -50, 100, 100}}, &sheet), GM_ERR_OK);
             GM_track_r_t imp{};
             EXPECT_EQ(GM_BODY_imprint_body(b, sheet, nullptr, &imp), GM_ERR_OK);
             GM_imprint_r_f(&imp);
             return b;
         },
         [](GM_tag_t b) {
             std::vector<GM_tag_t> list, refs;
             const GM_tag_t p = levelPlane(kNearGap);
             for (GM_tag_t f : faces(b))
                 if (std::abs(centre(f).coord[2] - 2.5) < 1e-6)
                     for (GM_tag_t e : keptListOf(GM_FACE_ask_edges, f))
                         if (std::abs(centre(e).coord[2] - 5) < 1e-9) {
                             list.insert(list.end(), {f, f});
                             refs.insert(refs.end(), {e, p});
                         }
             EXPECT_EQ(list.size(), 8u);
             GM_FACE_taper_o_t o{};
             o.o_t_version = 7;
             o.merge_face = 1;
             o.check_fa_fa = GM_check_fa_fa_yes_c;
             o.method = GM_taper_method_isocline_c;
             o.token_a = GM_taper_token_a;
             o.token_b = GM_taper_token_b;
             o.token_c = GM_taper_token_c;
             GM_TOPOL_local_r_t r{};
             EXPECT_EQ(GM_FACE_taper(static_cast<int>(list.size()), list.data(), refs.data(), GM_vector_t{{0, 0, 1}},
                                     5 * kDeg, 1e-6, &o, nullptr, &r),
                       GM_ERR_OK);
             EXPECT_EQ(r.status, GM_replace_done);
             EXPECT_EQ(faces(b).size(), 11u);
         }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const GM_tag_t body = c.make();
        const KeptPrint before = KeptPrint::Of(body);
        GM_tag_t mark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(keptCurrentPartition(), &mark), GM_ERR_OK);
        c.run(body);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        expectKept(before, KeptPrint::Of(body));
        EXPECT_EQ(nFaults(body), 0);
        GM_PMARK_delete(mark);
        GM_ENTITY_delete(1, &body);
    }

    // The raw OCCT subtract of a block by tools in turn, the first one's face
    // kNearGap beside the block's corner edges, leaves the block and the tools alone.
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tools[] = {box(10 + kNearGap, 5, 5, 10, 10, 10), box(4, 4, 8, 2, 2, 5)};
    const KeptPrint blockBefore = KeptPrint::Of(block), toolBefore = KeptPrint::Of(tools[0]);
    int n = 0;
    ASSERT_EQ(GM_TEST_raw_subtract_in_turn(block, 2, tools, &n), GM_ERR_OK);
    EXPECT_GE(n, 11);  // the block's six faces and the pocket's five
    expectKept(blockBefore, KeptPrint::Of(block));
    expectKept(toolBefore, KeptPrint::Of(tools[0]));
    EXPECT_NEAR(amount(block), 1000.0, 1e-9);
}
