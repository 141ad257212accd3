// The parting line of a draw direction imprinted on curved faces: spheres,
// a torus (one line new, one its former seam), cylinders lying across the
// direction (a seam across a half merged away, or a seam on the line kept),
// faces the direction gives no line on, and a B-spline bump whose line is
// walked. Figures in millimetres, bodies in metres.

#include <gmkernel/gm_silhouette.h>

#include <cmath>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

constexpr double kMm = 1e-3;
constexpr double kMm2 = 1e-6;
GM_tag_t Turned(GM_tag_t body, GM_vector_t axis, double angle) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, axis, angle, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

GM_tag_t Sphere() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_sphere(20 * kMm, &b), GM_ERR_OK);
    return b;
}
GM_tag_t Torus() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_torus(30 * kMm, 10 * kMm, &b), GM_ERR_OK);
    return b;
}
// A cylinder r 10 x 40 on the z axis, turned about axis by a quarter turn.
GM_tag_t LyingCylinder(GM_vector_t axis) {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(10 * kMm, 40 * kMm, &b), GM_ERR_OK);
    return Turned(b, axis, kPi / 2);
}
GM_tag_t StandingCylinder() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(10 * kMm, 40 * kMm, &b), GM_ERR_OK);
    return b;
}

struct SilhouetteCase {
    const char* name;
    GM_tag_t (*make)();
    GM_vector_t direction;
    int faces;                      // of the body after the split
    std::vector<double> edgesMm;    // the parting edges handed out, shortest first
    double curvedAreaMm2;           // each piece of the split curved face
    double edgeTolMm = 1e-3;        // a walked line is fitted: its length is measured to 2e-3
};

std::vector<double> Lengths(const std::vector<GM_tag_t>& edges) {
    std::vector<double> out;
    for (GM_tag_t e : edges) out.push_back(amount(e) / kMm);
    std::sort(out.begin(), out.end());
    return out;
}

GM_tag_t Curved(GM_tag_t body) {
    for (GM_tag_t f : faces(body)) {
        GM_tag_t s = 0;
        int cls = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &cls) == GM_ERR_OK &&
            cls != GM_CLASS_plane)
            return f;
    }
    return 0;
}

}  // namespace

TEST(Silhouette, CurvedFacesSplitAlongTheirPartingLine) {
    const double s30 = std::sin(kPi / 6), c30 = std::cos(kPi / 6);
    const SilhouetteCase cases[] = {
        {"sphere", Sphere, {{0, 0, 1}}, 2, {40 * kPi}, 800 * kPi},
        {"tilted sphere", Sphere, {{0, s30, c30}}, 2, {40 * kPi}, 800 * kPi},
        {"torus", Torus, {{0, 0, 1}}, 2, {40 * kPi, 80 * kPi}, 5921.762640653615, 2e-3},
        {"cylinder, seam across a half", [] { return LyingCylinder({{0, 1, 0}}); }, {{0, 0, 1}}, 4, {40, 40},
         400 * kPi},
        {"cylinder, seam on the line", [] { return LyingCylinder({{1, 0, 0}}); }, {{0, 0, 1}}, 4, {40, 40},
         400 * kPi},
    };
    for (const SilhouetteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t body = c.make();
        const double before = amount(body);
        const GM_tag_t curved = Curved(body);
        ASSERT_NE(curved, 0);
        int n = 0;
        GM_tag_t* e = nullptr;
        ASSERT_EQ(GM_FACE_imprint_silhouette(1, &curved, c.direction, 0.0, 1e-8, &n, &e), GM_ERR_OK);
        const std::vector<GM_tag_t> edges = handed(n, e);
        EXPECT_EQ(static_cast<int>(faces(body).size()), c.faces);
        const std::vector<double> lengths = Lengths(edges);
        ASSERT_EQ(lengths.size(), c.edgesMm.size());
        for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], c.edgesMm[i], c.edgeTolMm);
        EXPECT_TRUE(alive(curved));  // one piece keeps the face's tag
        for (GM_tag_t f : faces(body)) {
            GM_tag_t s = 0;
            int cls = 0;
            ASSERT_EQ(GM_FACE_ask_surf(f, &s), GM_ERR_OK);
            ASSERT_EQ(GM_ENTITY_ask_class(s, &cls), GM_ERR_OK);
            if (cls != GM_CLASS_plane) {
                EXPECT_NEAR(amount(f) / kMm2, c.curvedAreaMm2, 1e-3);
            }
        }
        EXPECT_NEAR(amount(body), before, before * 1e-9);
        EXPECT_EQ(nFaults(body), 0);
    }
}

// No parting line on the face: nothing changes, nothing handed out.
TEST(Silhouette, FacesWithoutAPartingLineAreLeftAlone) {
    const GM_tag_t standing = StandingCylinder();
    const GM_tag_t block = box(0, 0, 0, 40 * kMm, 30 * kMm, 20 * kMm);
    for (GM_tag_t body : {standing, block}) {
        const std::vector<GM_tag_t> all = faces(body);
        int n = -1;
        GM_tag_t* e = nullptr;
        ASSERT_EQ(GM_FACE_imprint_silhouette(static_cast<int>(all.size()), all.data(), GM_vector_t{{0, 0, 1}}, 0.0,
                                             1e-8, &n, &e),
                  GM_ERR_OK);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(faces(body), all);
    }
}

// Bad numbers and a draft angle are refused before anything changes.
TEST(Silhouette, BadArgumentsLeaveTheBody) {
    const GM_tag_t body = Sphere();
    const GM_tag_t f = faces(body).front();
    const double nan = std::nan("");
    struct Bad {
        GM_vector_t d;
        double angle, tol;
    } bad[] = {{{{0, 0, 0}}, 0, 1e-8}, {{{nan, 0, 1}}, 0, 1e-8}, {{{0, 0, INFINITY}}, 0, 1e-8},
               {{{0, 0, 1}}, 0.1, 1e-8}, {{{0, 0, 1}}, 0, -1}, {{{0, 0, 1}}, 0, nan}};
    for (const Bad& b : bad) {
        int n = 0;
        GM_tag_t* e = nullptr;
        EXPECT_EQ(GM_FACE_imprint_silhouette(1, &f, b.d, b.angle, b.tol, &n, &e), GM_ERR_bad_argument);
        EXPECT_EQ(faces(body).size(), 1u);
    }
}

// A B-spline bump 60 x 60 mm, 20 high: its parting line for (1, 0, 0.3) is
// walked; made on the surface, the two pieces keep the sheet's area.
TEST(Silhouette, WalkedLineOnABumpKeepsTheArea) {
    std::vector<double> cv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
            cv.insert(cv.end(), {i * 20 * kMm, j * 20 * kMm, inner ? 20 * kMm : 0.0});
        }
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = cv.data();
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    int surf = 0;
    ASSERT_EQ(GM_BSURF_create(&sf, &surf), GM_ERR_OK);
    int sheet = 0;
    ASSERT_EQ(GM_SURF_make_sheet_body(surf, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
    const double area = amount(sheet);
    const GM_tag_t face = faces(sheet).front();
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_FACE_imprint_silhouette(1, &face, GM_vector_t{{1, 0, 0.3}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    const std::vector<GM_tag_t> edges = handed(n, e);
    EXPECT_GE(edges.size(), 1u);
    EXPECT_EQ(faces(sheet).size(), 2u);
    EXPECT_NEAR(amount(sheet) / kMm2, area / kMm2, 1e-3);
    EXPECT_EQ(nFaults(sheet), 0);
}

// Of a sphere already split in two halves at its equator only one is
// chosen: its parting line for a direction 30 degrees off the axis is
// imprinted, the other half stays whole.
TEST(Silhouette, OnlyTheChosenFaceOfASurfaceIsSplit) {
    const GM_tag_t body = Sphere();
    GM_tag_t whole = faces(body).front();
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_FACE_imprint_silhouette(1, &whole, GM_vector_t{{0, 0, 1}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    handed(n, e);
    ASSERT_EQ(faces(body).size(), 2u);
    const GM_tag_t chosen = faceAt(body, 0, 0, 20 * kMm);
    const GM_tag_t other = faceAt(body, 0, 0, -20 * kMm);
    const double s30 = std::sin(kPi / 6), c30 = std::cos(kPi / 6);
    ASSERT_EQ(GM_FACE_imprint_silhouette(1, &chosen, GM_vector_t{{0, s30, c30}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    const std::vector<double> lengths = Lengths(handed(n, e));
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], 20 * kPi, 1e-3);  // half the tilted great circle
    EXPECT_EQ(faces(body).size(), 3u);
    EXPECT_TRUE(contains(faces(body), other));
    EXPECT_NEAR(amount(other) / kMm2, 800 * kPi, 1e-3);
    EXPECT_EQ(nFaults(body), 0);
}

// Parting lines through the poles of a sphere. Along half the seam (y):
// the splitter cannot close the line into a loop, so the call fails and the
// sphere stays whole rather than handing out an edge that splits nothing.
// Square to the seam's plane (x): the great circle splits the sphere, and
// the half holding the seam keeps it between two quarter faces (three
// faces), the parting edges still the whole circle.
TEST(Silhouette, LinesThroughThePolesSplitWholeOrFailCleanly) {
    const struct {
        GM_vector_t d;
        bool splits;
        size_t faces;
    } rows[] = {{{{0, 1, 0}}, false, 1}, {{{1, 0, 0}}, true, 3}};
    for (const auto& row : rows) {
        const GM_tag_t body = Sphere();
        GM_tag_t whole = faces(body).front();
        int n = 0;
        GM_tag_t* e = nullptr;
        const int err = GM_FACE_imprint_silhouette(1, &whole, row.d, 0.0, 1e-8, &n, &e);
        const std::vector<GM_tag_t> edges = handed(n, e);
        EXPECT_EQ(err == GM_ERR_OK, row.splits);
        EXPECT_EQ(faces(body).size(), row.faces);
        double total = 0;
        for (double l : Lengths(edges)) total += l;
        EXPECT_NEAR(total, row.splits ? 40 * kPi : 0.0, 1e-3);
        EXPECT_NEAR(amount(body), 4.0 / 3.0 * kPi * std::pow(20 * kMm, 3), 1e-12);
        EXPECT_EQ(nFaults(body), 0);
    }
}
