// Loft support of the kernel layer: matched B-curves of one vertex
// dimension, closed skins given with clamped knots, faces made from closed
// wires with fitted surfaces, the hole fill, the older tag lists and the
// raw OCCT loft.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_loft.h>
#include <gmkernel/ops_testkit.h>

#include <cmath>

using namespace gmtest;
using namespace opsfx;

namespace {

// Only the first result, the amount, is asked for; the other outputs are passed as null. For a
// face that is its area, so the 2 by 3 rectangle below gives 6.
double loftOpsAmount(int n, const GM_tag_t* tags) {
    GM_mass_props_o_t o = massOptions(false);
    double a = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(n, tags, 0.0, &o, &a, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return a;
}

// A cubic Bezier as a B-curve; weights given make it rational.
GM_tag_t cubic(const double (*pts)[3], const double* weights) {
    // With weights the vertices are stored as (x w, y w, z w, w), so the point (1, 1, 0) with
    // weight 2 goes in as 2, 2, 0, 2. Without weights three plain coordinates go in, and
    // vertex_dim below must agree with whichever layout was built.
    std::vector<double> v;
    for (int i = 0; i < 4; ++i) {
        double w = weights ? weights[i] : 1.0;
        for (int c = 0; c < 3; ++c) v.push_back(pts[i][c] * w);
        if (weights) v.push_back(w);
    }
    // Multiplicity 4 is the degree plus one at both ends, so the curve starts and ends on its
    // outer vertices. The knots with their multiplicities come to 8, which is 4 vertices + degree
    // 3 + 1.
    int mult[2] = {4, 4};
    double knot[2] = {0, 1};
    GM_BCURVE_sf_t sf{};
    sf.degree = 3;
    sf.n_vertices = 4;
    sf.vertex_dim = weights ? 4 : 3;
    sf.is_rational = weights ? 1 : 0;
    // The record points into the local vector and arrays, so these must stay alive and unresized
    // until the create call has returned.
    sf.vertex = v.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knot;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    GM_tag_t b = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &b), GM_ERR_OK);
    return b;
}

// For records filled by GM_BCURVE_ask. One put together as in cubic() must not come here, since
// its pointers lead to local storage. The pointers are not cleared, so the record must not be read
// afterwards.
void freeRecord(GM_BCURVE_sf_t& sf) {
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot_mult);
    GM_MEMORY_free(sf.knot);
}

// A wire body through the points, closed back to the first.
GM_tag_t loopWire(std::vector<GM_vector_t> pts) {
    // The points come by value, so the repeated first point is added to a copy and the caller's
    // list is unchanged. Four corners become five points and four edges. The list must not be
    // empty, as front() needs an element.
    pts.push_back(pts.front());
    GM_tag_t w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

}  // namespace

TEST(LoftKernel, MatchedCurvesShareRationalityAndEqualWeightsSurvive) {
    const double a[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    const double b[4][3] = {{0, 0, 1}, {1, 2, 1}, {2, 2, 1}, {3, 0, 1}};
    const double w[4] = {1, 2, 2, 1};
    // One curve without weights and one with weights 1, 2, 2, 1, so matching has to lift the first
    // to four numbers a vertex.
    GM_tag_t in[2] = {cubic(a, nullptr), cubic(b, w)}, out[2] = {0, 0};
    GM_BCURVE_make_matched_o_t mo{1};
    ASSERT_EQ(GM_BCURVE_make_matched(2, in, &mo, out), GM_ERR_OK);
    GM_BCURVE_sf_t m0{}, m1{};
    ASSERT_EQ(GM_BCURVE_ask(out[0], &m0), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_ask(out[1], &m1), GM_ERR_OK);
    EXPECT_EQ(m0.is_rational, 1);
    EXPECT_EQ(m0.vertex_dim, 4);
    EXPECT_EQ(m1.vertex_dim, 4);
    EXPECT_EQ(m0.n_vertices, m1.n_vertices);
    // Index 4 * i + 3 is the weight of vertex i. The lifted curve must carry weight 1 throughout,
    // which leaves its stored coordinates equal to the plain ones.
    for (int i = 0; i < m0.n_vertices; ++i) EXPECT_DOUBLE_EQ(m0.vertex[4 * i + 3], 1.0);

    // A rational curve whose weights are all 2 stays rational with weight 2,
    // through a copy as well.
    const double two[4] = {2, 2, 2, 2};
    GM_tag_t c = cubic(a, two), copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(c, &copy), GM_ERR_OK);
    GM_BCURVE_sf_t r{};
    ASSERT_EQ(GM_BCURVE_ask(copy, &r), GM_ERR_OK);
    EXPECT_EQ(r.is_rational, 1);
    // Had the common weight been divided out, index 3 would hold 1 here and not 2, although the
    // curve would have the same shape.
    EXPECT_DOUBLE_EQ(r.vertex[3], 2.0);
    EXPECT_DOUBLE_EQ(r.vertex[4], 2.0 * 1.0);  // x w of the second vertex
    for (GM_BCURVE_sf_t* s : {&m0, &m1, &r}) freeRecord(*s);
}

TEST(LoftKernel, ClampedSurfaceFlaggedPeriodicInVIsBuiltClosed) {
    // Four rows of a square tube (the last repeats the first), cubic in v
    // with clamped knots though flagged periodic and closed.
    const double ring[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // Vertices are laid out with v running fastest: the four ring points at z = 0, then the same
    // four at z = 1, 24 numbers in all. So u climbs along z and v goes round the tube.
    std::vector<double> v;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j) v.insert(v.end(), {ring[j][0], ring[j][1], (double)i});
    // Multiplicities are the degree plus one in each direction: 2 + 2 = 2 vertices + 1 + 1 for u,
    // and 4 + 4 = 4 vertices + 3 + 1 for v.
    int um[2] = {2, 2}, vm[2] = {4, 4};
    double uk[2] = {0, 1}, vk[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = 1;
    sf.v_degree = 3;
    sf.n_u_vertices = 2;
    sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = v.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = um;
    sf.v_knot_mult = vm;
    sf.u_knot = uk;
    sf.v_knot = vk;
    sf.u_knot_type = sf.v_knot_type = GM_KNOT_unset_c;
    // The flags alone would not join the ends: with clamped knots the surface meets itself because
    // the last ring point equals the first.
    sf.is_v_periodic = sf.is_v_closed = 1;
    sf.self_intersecting = GM_SELF_INT_false_c;
    sf.convexity = GM_CONVEXITY_unset_c;
    GM_tag_t s = 0;
    ASSERT_EQ(GM_BSURF_create(&sf, &s), GM_ERR_OK);
    GM_BSURF_sf_t back{};
    ASSERT_EQ(GM_BSURF_ask(s, &back), GM_ERR_OK);
    EXPECT_EQ(back.is_v_closed, 1);
    // The repeated row still counts as a vertex row, so the count stays 4 and does not drop to 3.
    EXPECT_EQ(back.n_v_vertices, 4);
    GM_vector_t p0, p1;
    // A clamped surface passes through its end rows, so v = 0 and v = 1 both give the ring point
    // (1, 0), at half height for u = 0.5. A gap between the two would mean the tube is open.
    ASSERT_EQ(GM_SURF_eval(s, GM_uv_t{{0.5, 0.0}}, 0, 0, 0, &p0), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval(s, GM_uv_t{{0.5, 1.0}}, 0, 0, 0, &p1), GM_ERR_OK);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p0.coord[c], p1.coord[c], 1e-12);
    for (void* p : {(void*)back.vertex, (void*)back.u_knot_mult, (void*)back.v_knot_mult, (void*)back.u_knot,
                    (void*)back.v_knot})
        GM_MEMORY_free(p);
}

TEST(LoftKernel, PlanarWireGetsPlaneFaceInPlace) {
    GM_tag_t w = loopWire({{{0, 0, 0}}, {{2, 0, 0}}, {{2, 3, 0}}, {{0, 3, 0}}});
    std::vector<GM_tag_t> edges = list(GM_BODY_ask_edges, w);
    ASSERT_EQ(edges.size(), 4u);
    int n = 0;
    GM_tag_t* f = nullptr;
    // A single edge is enough to name the wire; the one face made is bounded by the whole loop.
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(edges[0], 1, 1, &n, &f), GM_ERR_OK);
    std::vector<GM_tag_t> made = take(n, f);
    ASSERT_EQ(made.size(), 1u);
    int type = 0;
    GM_BODY_ask_type(w, &type);
    // The body is changed where it stands: w is still its tag, but it is now a sheet.
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(list(GM_BODY_ask_edges, w), edges);  // the wire's edges keep their tags
    GM_tag_t surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(made[0], &surf), GM_ERR_OK);
    EXPECT_EQ(cls(surf), GM_CLASS_plane);
    EXPECT_NEAR(loftOpsAmount(1, &made[0]), 6.0, 1e-9);
    // The face runs round its loop with the edge.
    std::vector<GM_tag_t> fins = list(GM_EDGE_ask_fins, edges[0]);
    // A boundary edge of a sheet has one face beside it and so one fin, which makes fins[0] the
    // new face's own.
    ASSERT_EQ(fins.size(), 1u);
    GM_logical_t pos = 0;
    GM_FIN_is_positive(fins[0], &pos);
    EXPECT_EQ(pos, 1);
}

TEST(LoftKernel, SaddleWireFaceHasNoSurfaceUntilOneIsFitted) {
    // No plane holds these corners: the one through the first three has z = -0.3 at (0, 1), while
    // the fourth corner is at 0.3.
    GM_tag_t w = loopWire({{{0, 0, 0}}, {{1, 0, 0.3}}, {{1, 1, 0}}, {{0, 1, 0.3}}});
    GM_tag_t e = 0;
    GM_BODY_ask_first_edge(w, &e);
    int n = 0;
    GM_tag_t* f = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(e, 1, 1, &n, &f), GM_ERR_OK);
    std::vector<GM_tag_t> made = take(n, f);
    ASSERT_EQ(made.size(), 1u);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    GM_tag_t surf = -1;
    ASSERT_EQ(GM_FACE_ask_surf(made[0], &surf), GM_ERR_OK);
    EXPECT_EQ(surf, 0);
    ASSERT_EQ(GM_FACE_attach_surf_fitting(made[0]), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_ask_surf(made[0], &surf), GM_ERR_OK);
    EXPECT_NE(surf, 0);
    GM_logical_t valid = 0;
    GM_TEST_check_body(w, &valid);
    EXPECT_TRUE(valid);
    // The fitted surface passes through the corners.
    for (GM_vector_t p : {GM_vector_t{{1, 0, 0.3}}, GM_vector_t{{0, 1, 0.3}}}) {
        // The uv found is not compared; that the call succeeds for the corner is the whole check.
        GM_uv_t uv{};
        EXPECT_EQ(GM_SURF_parameterise_vector(surf, p, &uv), GM_ERR_OK);
    }
    // A face that has its surface is left alone.
    EXPECT_EQ(GM_FACE_attach_surf_fitting(made[0]), GM_ERR_OK);
    // The second fitting call succeeds too, and the same surface tag shows that it did not replace
    // the first surface.
    GM_tag_t again = 0;
    GM_FACE_ask_surf(made[0], &again);
    EXPECT_EQ(again, surf);
}

TEST(LoftKernel, FillHoleMakesNewSheetThroughTheEdges) {
    GM_tag_t w = loopWire({{{0, 0, 0}}, {{1, 0, 0.3}}, {{1, 1, 0}}, {{0, 1, 0.3}}});
    GM_tag_t e = 0;
    GM_BODY_ask_first_edge(w, &e);
    int n = 0;
    GM_tag_t* f = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(e, 1, 1, &n, &f), GM_ERR_OK);
    // Only the change to the body is wanted here, so the list of faces is released unread.
    GM_MEMORY_free(f);
    std::vector<GM_tag_t> edges = list(GM_BODY_ask_edges, w);
    // The options point into edges as well, so that vector must not be resized while o is in use.
    // With these options the result is a body of its own; the in-place test further down puts
    // GM_FILL_HOLE_in_place_token in the last field.
    GM_BODY_fill_hole_o_t o{4, 22102, 0, 18341, 0, edges.data(), 0, 22370, 22613, 22740};
    GM_track_r_t track{};
    int status = 0;
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_BODY_fill_hole(w, (int)edges.size(), edges.data(), 1e-6, &o, &track, &status, &sheet), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_ok);
    ASSERT_NE(sheet, 0);
    EXPECT_NE(sheet, w);
    ASSERT_EQ(track.n_entries, 1);
    EXPECT_EQ(track.entries[0].track, GM_track_fill_face);
    ASSERT_EQ(track.entries[0].n_products, 1);
    // The product is looked up while the track record still holds it; GM_track_r_f comes after the
    // last read.
    GM_tag_t body = 0;
    GM_FACE_ask_body(track.entries[0].products[0], &body);
    EXPECT_EQ(body, sheet);
    GM_track_r_f(&track);
    GM_tag_t surf = 0;
    GM_FACE_ask_surf(list(GM_BODY_ask_faces, sheet)[0], &surf);
    EXPECT_NE(surf, 0);
    EXPECT_EQ(list(GM_BODY_ask_edges, sheet).size(), 4u);
    EXPECT_TRUE(alive(w));

    // Three of the four edges do not close.
    ASSERT_EQ(GM_BODY_fill_hole(w, 3, edges.data(), 1e-6, &o, nullptr, &status, &sheet), GM_ERR_OK);
    // A hole that cannot be filled is told through status, while the call itself returns
    // GM_ERR_OK. Callers therefore have to look at both, and the sheet tag comes back as 0.
    EXPECT_EQ(status, GM_FILL_HOLE_not_closed);
    EXPECT_EQ(sheet, 0);
    // An edge of another body is refused.
    GM_tag_t other = loopWire({{{5, 0, 0}}, {{6, 0, 0}}, {{6, 1, 0}}});
    GM_tag_t foreign = 0;
    GM_BODY_ask_first_edge(other, &foreign);
    ASSERT_EQ(GM_BODY_fill_hole(w, 1, &foreign, 1e-6, &o, nullptr, &status, &sheet), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_bad_edges);
    // A tolerance that is not a number is a bad argument and not a property of the hole, so here
    // the return code reports it and not the status.
    EXPECT_EQ(GM_BODY_fill_hole(w, 4, edges.data(), NAN, &o, nullptr, &status, &sheet), GM_ERR_bad_argument);
}

TEST(LoftKernel, OlderTagListsKeepOrderAndLeaveEntitiesAlone) {
    // These calls take each argument by address and report through ifail, which starts at -1 to
    // show that it gets written. The local list hides the helper list() within this test.
    int type = GM_LIST_type_tag, list = 0, ifail = -1;
    CRLIST(&type, &list, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    EXPECT_EQ(cls(list), GM_CLASS_list);
    GM_tag_t a = 0, b = 0, c = 0;
    GM_TEST_make_block(1, 1, 1, &a);
    GM_TEST_make_block(1, 1, 1, &b);
    GM_TEST_make_block(1, 1, 1, &c);
    int pos = 0, one = 1, two = 2;
    int ab[2] = {a, c};
    // Puts a and c into the empty list in one call, leaving b to be inserted between them.
    PTTGLI(&list, &pos, &two, ab, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    pos = 2;  // before c
    PTTGLI(&list, &pos, &one, &b, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    int len = 0;
    COLIST(&list, &len, &ifail);
    EXPECT_EQ(len, 3);
    int got[3] = {0, 0, 0}, three = 3;
    // Reading counts positions from 1, so three items from position 1 are the whole list.
    pos = 1;
    GTTGLI(&list, &pos, &three, got, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
    EXPECT_EQ(got[2], c);
    // Two items from position 3 would need a fourth, and the list has three.
    pos = 3;
    GTTGLI(&list, &pos, &two, got, &ifail);  // beyond the end
    EXPECT_EQ(ifail, GM_ERR_bad_argument);
    DELIST(&list, &ifail);
    EXPECT_EQ(ifail, GM_ERR_OK);
    EXPECT_FALSE(alive(list));
    EXPECT_TRUE(alive(a) && alive(b) && alive(c));
    // The variable still holds the deleted list's tag, so asking its length must fail.
    COLIST(&list, &len, &ifail);
    EXPECT_NE(ifail, GM_ERR_OK);
    int wrong = 10001;
    CRLIST(&wrong, &list, &ifail);
    EXPECT_EQ(ifail, GM_ERR_bad_argument);
}

TEST(LoftKernel, RawLoftCountsFacesWithoutTouchingTheTable) {
    // A 4 by 4 square at z = 0 and a 2 by 2 square centred above it at z = 3.
    GM_tag_t w[2] = {loopWire({{{0, 0, 0}}, {{4, 0, 0}}, {{4, 4, 0}}, {{0, 4, 0}}}),
                     loopWire({{{1, 1, 3}}, {{3, 1, 3}}, {{3, 3, 3}}, {{1, 3, 3}}})};
    int n = 0;
    ASSERT_EQ(GM_TEST_raw_loft(2, w, 1, &n), GM_ERR_OK);
    // One face for each side of the squares; end caps would have made it 6.
    EXPECT_EQ(n, 4);
    // The first profile is still a plain wire without faces.
    EXPECT_EQ(list(GM_BODY_ask_faces, w[0]).size(), 0u);
}

// OCCT's own union of a slab and a taller post standing in its corner: more
// faces than either box; the table is not touched.
TEST(LoftKernel, RawUniteCountsFacesWithoutTouchingTheTable) {
    GM_tag_t a = 0, b = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(2, 2, 4, &b), GM_ERR_OK);
    const size_t before = list(GM_BODY_ask_faces, a).size();
    int n = 0;
    ASSERT_EQ(GM_TEST_raw_unite(a, 1, &b, &n), GM_ERR_OK);
    // Six is the count of either box alone. The bound is loose, so the test does not fix how faces
    // lying in one plane are counted.
    EXPECT_GT(n, 6);
    EXPECT_EQ(list(GM_BODY_ask_faces, a).size(), before);
}

// Whole curves imprinted along face normals: a circle lying on a block's
// top face and one hovering above it both leave one circular edge on the
// top face, which splits in two; the curve itself stays.
TEST(LoftKernel, CurvesImprintedAlongFaceNormalsLandOnTheFace) {
    struct Row {
        const char* name;
        double height;
    };
    for (const Row& row : {Row{"on the face", 2.0}, Row{"above the face", 2.5}}) {
        SCOPED_TRACE(row.name);
        const GM_tag_t block = box(0, 0, 0, 4, 4, 2);
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{2, 2, row.height}};
        sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
        sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
        // Centred on the 4 by 4 top with radius 1, the circle stays 1 clear of the rim, so the
        // imprint is one closed edge that meets no other.
        sf.radius = 1;
        GM_tag_t circle = 0;
        ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        int n = 0;
        GM_tag_t* made = nullptr;
        ASSERT_EQ(GM_BODY_imprint_curves_normal(block, 1, &circle, 1e-8, &n, &made), GM_ERR_OK);
        const std::vector<GM_tag_t> edges = handed(n, made);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_NEAR(amount(edges[0]), 2 * M_PI, 1e-4);
        // Both rows expect the edge at the top's height: the circle at 2.5 has to come down by
        // 0.5, the one at 2.0 stays level.
        EXPECT_NEAR(centre(edges[0]).coord[2], 2.0, 1e-9);
        // Six faces of the block and one more, as the top becomes a disc and the rest around it.
        // The volume stays 4 * 4 * 2 = 32, since an imprint takes no material away.
        EXPECT_EQ(faces(block).size(), 7u);
        EXPECT_NEAR(amount(block), 32.0, 1e-9);
        EXPECT_EQ(nFaults(block), 0);
        EXPECT_TRUE(alive(circle));
    }
}

TEST(LoftKernel, NormalImprintRefusesWhatIsNoBodyOrNoNumber) {
    const GM_tag_t block = box(0, 0, 0, 1, 1, 1);
    GM_LINE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0.5, 0, 1}};
    sf.basis_set.axis = GM_vector_t{{0, 1, 0}};
    GM_tag_t line = 0;
    ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    int n = 0;
    GM_tag_t* made = nullptr;
    // The tags are swapped: the line stands where the body belongs. In the next call they are in
    // their places and only the tolerance is wrong, so each call has its own single reason to
    // fail.
    EXPECT_EQ(GM_BODY_imprint_curves_normal(line, 1, &block, 1e-8, &n, &made), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_imprint_curves_normal(block, 1, &line, std::nan(""), &n, &made), GM_ERR_bad_argument);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(faces(block).size(), 6u);
}

// The hole of an open box (a block less its top face) closed in place: the
// sheet keeps its tag, its five faces and the rim's four edges keep theirs,
// the new face closes it and the enclosed region made solid is the block. A
// fill whose result fails the check leaves the open box as it was.
TEST(LoftKernel, FillHoleInPlaceClosesTheSheet) {
    // ASSERT macros need a function returning void, hence the results through pointers. A failed
    // ASSERT in here leaves only the lambda; the test itself runs on.
    const auto openBox = [](GM_tag_t* sheet, std::vector<GM_tag_t>* rim) {
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(0.004, 0.003, 0.002, &block), GM_ERR_OK);
        std::vector<GM_tag_t> sides;
        // The top is told by its centre at z = 0.002; the sides have theirs at 0.001 and the
        // bottom at 0.
        for (GM_tag_t f : list(GM_BODY_ask_faces, block))
            if (std::fabs(centre(f).coord[2] - 0.002) > 1e-9) sides.push_back(f);
        ASSERT_EQ(sides.size(), 5u);
        ASSERT_EQ(GM_FACE_make_sheet_body((int)sides.size(), sides.data(), sheet), GM_ERR_OK);
        // The lambda runs twice on the same vector, and the options below keep pointing into it.
        // Clearing keeps the capacity, so the second box's four edges land in the same storage.
        rim->clear();
        for (GM_tag_t e : list(GM_BODY_ask_edges, *sheet)) {
            int n = 0;
            GM_tag_t* fins = nullptr;
            ASSERT_EQ(GM_EDGE_ask_fins(e, &n, &fins), GM_ERR_OK);
            GM_MEMORY_free(fins);
            // One fin means one face beside the edge. Of the box's 12 edges the four round the
            // missing top have one, the other eight have two.
            if (n == 1) rim->push_back(e);
        }
        ASSERT_EQ(rim->size(), 4u);
    };
    GM_tag_t sheet = 0;
    std::vector<GM_tag_t> rim;
    openBox(&sheet, &rim);
    const std::vector<GM_tag_t> facesBefore = list(GM_BODY_ask_faces, sheet);
    GM_BODY_fill_hole_o_t o{4, 22102, 0, 18341, 0, rim.data(), 0, 22370, 22613, GM_FILL_HOLE_in_place_token};
    GM_track_r_t track{};
    int status = 0;
    GM_tag_t out = 0;
    ASSERT_EQ(GM_BODY_fill_hole(sheet, 4, rim.data(), 1e-6, &o, &track, &status, &out), GM_ERR_OK);
    ASSERT_EQ(status, GM_FILL_HOLE_ok);
    // In place, the result is the sheet that was given and not a new body.
    EXPECT_EQ(out, sheet);
    ASSERT_EQ(track.n_entries, 1);
    ASSERT_EQ(track.entries[0].n_products, 1);
    // Copied out before the track record is released on the next line.
    const GM_tag_t cap = track.entries[0].products[0];
    GM_track_r_f(&track);
    const auto facesAfter = list(GM_BODY_ask_faces, sheet);
    EXPECT_EQ(facesAfter.size(), 6u);
    for (GM_tag_t f : facesBefore) EXPECT_TRUE(contains(facesAfter, f)) << f;
    EXPECT_TRUE(contains(facesAfter, cap));
    EXPECT_NEAR(amount(cap), 0.004 * 0.003, 1e-12);
    for (GM_tag_t e : rim) {
        ASSERT_TRUE(alive(e));
        int n = 0;
        GM_tag_t* fins = nullptr;
        ASSERT_EQ(GM_EDGE_ask_fins(e, &n, &fins), GM_ERR_OK);
        GM_MEMORY_free(fins);
        // Each rim edge has gained the new face's fin beside its side wall's, so no open edge is
        // left there.
        EXPECT_EQ(n, 2);
    }
    // The cap shares the rim edges; with four of its own the count would be 16.
    EXPECT_EQ(list(GM_BODY_ask_edges, sheet).size(), 12u);
    // Closing the sheet cuts the space inside off from the space outside, hence two regions. The
    // enclosed one is at index 1, and making it solid gives the block's volume.
    const auto regions = list(GM_BODY_ask_regions, sheet);
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_EQ(GM_REGION_make_solid(regions[1]), GM_ERR_OK);
    // The volume is 2.4e-8, so the tolerance has to be this small to mean anything.
    EXPECT_NEAR(amount(sheet), 0.004 * 0.003 * 0.002, 1e-15);
    EXPECT_TRUE(checkedValid(sheet));

    // A result that fails the check: 22094, the open box untouched.
    openBox(&sheet, &rim);
    const auto before = list(GM_BODY_ask_faces, sheet);
    const auto edgesBefore = list(GM_BODY_ask_edges, sheet);
    // This hole can be filled, as shown above, so the failure is forced for the next fill call to
    // reach the path that must put the sheet back.
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_fill_hole", 1, GM_FILL_HOLE_bad_result), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_fill_hole(sheet, 4, rim.data(), 1e-6, &o, nullptr, &status, &out), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_bad_result);
    EXPECT_EQ(out, 0);
    // Whole lists are compared, so the same tags in the same order are required, not just the same
    // counts.
    EXPECT_EQ(list(GM_BODY_ask_faces, sheet), before);
    EXPECT_EQ(list(GM_BODY_ask_edges, sheet), edgesBefore);
    // Three rim edges do not close; a solid's edges are no hole.
    ASSERT_EQ(GM_BODY_fill_hole(sheet, 3, rim.data(), 1e-6, &o, nullptr, &status, &out), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_not_closed);
    EXPECT_EQ(list(GM_BODY_ask_faces, sheet), before);
    EXPECT_EQ(GM_BODY_fill_hole(sheet, 4, rim.data(), INFINITY, &o, nullptr, &status, &out), GM_ERR_bad_argument);
}
