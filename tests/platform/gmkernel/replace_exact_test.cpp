// Surface replacement with the boundary given: faces take new surfaces,
// edges new curves and vertices new positions in place, on solids and on
// sheets, keeping every tag.

#include <cmath>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// Exercises GM_FACE_replace_surfs with a tilted plane under the top of a block and a cylinder
// under a flat sheet. Each case builds a body, picks edges by where their end vertices lie, makes
// a curve for each picked edge, and passes both as parallel arrays, so the curve at index i
// belongs to the edge at index i. The picking has to come before the replacement, since it relies
// on the old positions. Afterwards the tags held from before are asked again and measured, which
// shows whether the body was changed in place or left alone.
GM_vector_t replaceExactAt(GM_tag_t vertex) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &point), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
    return sf.position;
}

std::vector<GM_tag_t> replaceExactEdgesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

std::vector<GM_tag_t> replaceExactVerticesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    return handed(n, v);
}

// Both vertices of the edge satisfy the test.
template <class Test>
bool bothEnds(GM_tag_t edge, Test test) {
    GM_tag_t v[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    // A zero tag gives false before any position is asked, so an edge without two vertices is
    // never picked.
    return v[0] && v[1] && test(replaceExactAt(v[0])) && test(replaceExactAt(v[1]));
}

// The direction is divided by its length to give a unit axis, so a and b must be distinct points.
GM_tag_t line(const GM_vector_t& a, const GM_vector_t& b) {
    const double d[3] = {b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    GM_LINE_sf_t sf{};
    sf.basis_set.location = a;
    sf.basis_set.axis = GM_vector_t{{d[0] / l, d[1] / l, d[2] / l}};
    GM_tag_t c = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
    return c;
}

// Fields not set here stay zero, so a case that adds no edges or vertices passes counts of 0 and
// null arrays.
GM_FACE_replace_surfs_o_t options6() {
    GM_FACE_replace_surfs_o_t o{};
    o.o_t_version = 6;
    o.check_fa_fa = 18341;
    o.check_token = GM_replace_check_token;
    o.token_a = GM_replace_token_a;
    o.token_b = GM_replace_token_b;
    o.token_c = GM_replace_token_c;
    o.token_d = GM_replace_token_d;
    return o;
}

// The top of a 10 cube onto z = 6 + 0.2 x with its four vertices moved
// there and its four edges on new lines: the side edges follow on their
// own lines, the volume is 700 and no tag changes.
TEST(OpsReplaceExact, TopOfABlockWithItsVerticesAndEdgesGiven) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const GM_tag_t top = rec.end_cap;
    const std::vector<GM_tag_t> facesBefore = faces(block), edgesBefore = replaceExactEdgesOf(block),
                                verticesBefore = replaceExactVerticesOf(block);
    // Scales (-0.2, 0, 1), the normal of z = 6 + 0.2 x, to unit length, as 0.04 + 1 = 1.04. The
    // reference direction (1, 0, 0.2) has the same length and is perpendicular to it: -0.2 + 0.2 =
    // 0.
    const double k = 1.0 / std::sqrt(1.04);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 6}};
    sf.basis_set.axis = GM_vector_t{{-0.2 * k, 0, k}};
    sf.basis_set.ref_direction = GM_vector_t{{k, 0, 0.2 * k}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);

    // Keeps x and y, so each vertex slides straight down its vertical side edge: from z = 10 to 6
    // at x = 0, and to 8 at x = 10.
    auto lifted = [](GM_vector_t p) { return GM_vector_t{{p.coord[0], p.coord[1], 6 + 0.2 * p.coord[0]}}; };
    std::vector<GM_tag_t> vertices, edges, curves;
    std::vector<GM_vector_t> positions;
    for (GM_tag_t v : verticesBefore)
        if (std::fabs(replaceExactAt(v).coord[2] - 10) < 1e-9) {
            vertices.push_back(v);
            positions.push_back(lifted(replaceExactAt(v)));
        }
    // A side edge has just one end at z = 10, so asking for both ends leaves the four edges around
    // the top.
    for (GM_tag_t e : edgesBefore)
        if (bothEnds(e, [](GM_vector_t p) { return std::fabs(p.coord[2] - 10) < 1e-9; })) {
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            edges.push_back(e);
            curves.push_back(line(lifted(replaceExactAt(v[0])), lifted(replaceExactAt(v[1]))));
        }
    ASSERT_EQ(vertices.size(), 4u);
    ASSERT_EQ(edges.size(), 4u);
    const std::vector<double> tolerances(4, 1e-5);
    GM_FACE_replace_surfs_o_t o = options6();
    // The options hold plain pointers into these vectors, which must stay alive and unresized
    // until the call returns.
    o.n_edges = 4;
    o.edges = edges.data();
    o.curves = curves.data();
    o.edge_tolerances = tolerances.data();
    o.n_vertices = 4;
    o.vertices = vertices.data();
    o.positions = positions.data();
    o.vertex_tolerances = tolerances.data();

    // The plane's axis has a positive z component and so points out of the block, as the top face
    // does.
    const char sense = 1;
    GM_track_r_t tracking{};
    GM_replace_r_t res{};
    ASSERT_EQ(GM_FACE_replace_surfs(1, &top, &plane, &sense, 1e-5, &o, &tracking, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_replace_done);
    // The height runs from 6 to 8 over the 10 x 10 base, a mean of 7, hence 700.
    EXPECT_NEAR(amount(block), 700.0, 1e-6);
    EXPECT_NEAR(amount(top), 100.0 * std::sqrt(1.04), 1e-6);
    EXPECT_EQ(nFaults(block), 0);
    // Vector equality compares order as well as tags, so a reordered list would fail too.
    EXPECT_EQ(faces(block), facesBefore);
    EXPECT_EQ(replaceExactEdgesOf(block), edgesBefore);
    EXPECT_EQ(replaceExactVerticesOf(block), verticesBefore);
    for (size_t i = 0; i < vertices.size(); ++i) EXPECT_NEAR(replaceExactAt(vertices[i]).coord[2], positions[i].coord[2], 1e-9);
    GM_track_r_f(&tracking);
    GM_sweep_r_f(&rec);
}

// A 10 x 10 planar sheet onto a cylinder through its two edges along x: the
// other two edges must be given as arcs; without them the sheet is refused
// and stays flat.
TEST(OpsReplaceExact, SheetOntoACylinderNeedsItsLaminarEdges) {
    // The axis runs along x at y = 5, z = -5, so the sheet's sides y = 0 and y = 10 at z = 0 are
    // sqrt(25 + 25) away and already lie on the cylinder. That is why no vertices or straight
    // edges are given.
    const double r = std::sqrt(50.0);
    GM_CYL_sf_t cyl{};
    cyl.basis_set.location = GM_vector_t{{0, 5, -5}};
    cyl.basis_set.axis = GM_vector_t{{1, 0, 0}};
    cyl.basis_set.ref_direction = GM_vector_t{{0, 0, -1}};  // the seam below, away from the face
    cyl.radius = r;
    const struct {
        const char* name;
        bool withEdges;
        // Seen from the axis the sheet spans 45 degrees to either side, a quarter turn, so the arc
        // is r * pi / 2, about 11.11, and the area about 111.07. A refused sheet keeps its flat
        // 100.
        double area;
    } rows[] = {{"arcsGiven", true, 10.0 * r * M_PI / 2}, {"nothingGiven", false, 100.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GM_vector_t pts[2] = {{{0, 0, 0}}, {{10, 0, 0}}};
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 10, 0}}, nullptr), GM_ERR_OK);
        const GM_tag_t face = faces(sheet).at(0);
        GM_tag_t surf = 0;
        ASSERT_EQ(GM_CYL_create(&cyl, &surf), GM_ERR_OK);
        std::vector<GM_tag_t> edges, curves;
        // The edges along x have one end at 0 and the other at 10, so they match neither value and
        // only the two cross edges are taken.
        for (GM_tag_t e : replaceExactEdgesOf(sheet))
            for (double x : {0.0, 10.0})
                if (bothEnds(e, [x](GM_vector_t p) { return std::fabs(p.coord[0] - x) < 1e-9; })) {
                    GM_CIRCLE_sf_t c{};
                    c.basis_set = cyl.basis_set;
                    // Moving the centre along the axis puts the circle in the plane of its edge, x
                    // = 0 or x = 10.
                    c.basis_set.location.coord[0] = x;
                    c.radius = r;
                    GM_tag_t arc = 0;
                    ASSERT_EQ(GM_CIRCLE_create(&c, &arc), GM_ERR_OK);
                    edges.push_back(e);
                    curves.push_back(arc);
                }
        ASSERT_EQ(edges.size(), 2u);
        GM_FACE_replace_surfs_o_t o = options6();
        if (row.withEdges) {
            o.n_edges = 2;
            o.edges = edges.data();
            o.curves = curves.data();
        }
        // the face keeps its side: along the cylinder's normal when it faces up
        GM_tag_t plane = 0;
        GM_logical_t along = 1;
        ASSERT_EQ(GM_FACE_ask_oriented_surf(face, &plane, &along), GM_ERR_OK);
        GM_PLANE_sf_t psf{};
        ASSERT_EQ(GM_PLANE_ask(plane, &psf), GM_ERR_OK);
        // The face points up when the plane's axis and the orientation flag agree: axis up with
        // along 1, or axis down with along 0, gives 1. An upward axis with along 0 gives 0.
        const char sense = (psf.basis_set.axis.coord[2] > 0) == (along != 0) ? 1 : 0;
        GM_replace_r_t res{};
        const int err = GM_FACE_replace_surfs(1, &face, &surf, &sense, 1e-5, &o, nullptr, &res);
        if (row.withEdges) {
            EXPECT_EQ(err, GM_ERR_OK);
            EXPECT_EQ(res.status, GM_replace_done);
        } else {
            EXPECT_NE(err, GM_ERR_OK);
            EXPECT_EQ(res.status, GM_replace_failed);
        }
        // In the refused row this also shows that the failed call left the face on its plane.
        EXPECT_NEAR(amount(face), row.area, 1e-6);
        EXPECT_EQ(nFaults(sheet), 0);
        EXPECT_EQ(faces(sheet), std::vector<GM_tag_t>{face});
    }
}

}  // namespace
