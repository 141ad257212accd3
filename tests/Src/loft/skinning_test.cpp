// Skin output records and the library's own skinning.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "loft/BCurveOps.h"
#include "loft/LoftSkinning.h"
#include "loft/SkinOut.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

double skinningArea(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double a = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &a, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return a;
}

std::vector<int> sheetsOf(const QX_SKIN_OUT& out) {
    std::vector<int> s((size_t)out.sheetCount);
    if (out.sheetCount) {
        int pos = 1, n = out.sheetCount, ifail = 0;
        GTTGLI(&out.sheetList, &pos, &n, s.data(), &ifail);
        EXPECT_EQ(ifail, GM_ERR_OK);
    }
    return s;
}

int surfaceOf(int sheet) {
    GM_tag_t face = 0, surf = 0;
    EXPECT_EQ(GM_BODY_ask_first_face(sheet, &face), GM_ERR_OK);
    EXPECT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    return surf;
}

struct SurfRec {
    GM_BSURF_sf_t sf{};
    explicit SurfRec(int s) { EXPECT_EQ(GM_BSURF_ask(s, &sf), GM_ERR_OK); }
    ~SurfRec() { FreeBSurfaceRecord(&sf); }
};

// Sections over the chained edges of wires.
std::vector<QX_PROFILE_CVS> sectionsOf(const std::vector<int>& wires) {
    std::vector<QX_PROFILE_CVS> s;
    for (int w : wires) s.push_back(Section(ChainEdges(w)));
    return s;
}

// The x (axis 0) or y (axis 1) of the sheet's middle.
double mid(int sheet, int axis) {
    const int surf = surfaceOf(sheet);
    GM_BSURF_sf_t sf{};
    EXPECT_EQ(GM_BSURF_ask(surf, &sf), GM_ERR_OK);
    const double u = (sf.u_knot[0] + sf.u_knot[sf.n_u_knots - 1]) / 2;
    FreeBSurfaceRecord(&sf);
    GM_vector_t p;
    EXPECT_EQ(GM_SURF_eval(surf, GM_uv_t{{u, 0.5}}, 0, 0, 0, &p), GM_ERR_OK);
    return p.coord[axis];
}

// A square of the side at height z whose first side has a vertex in its
// middle: five edges.
int fiveEdgeSquare(double side, double z) {
    const double h = side / 2;
    return LoopWire({V(-h, -h, z), V(0, -h, z), V(h, -h, z), V(h, h, z), V(-h, h, z)});
}

// A circle of radius r round the z axis at height z with one vertex at
// angle 0, as one section.
QX_PROFILE_CVS circleSection(double r, double z) {
    const int c = Circle(P(0, 0, z), V(0, 0, 1), V(1, 0, 0), r);
    const int edge = FirstEdge(CurveWire(c, 0, 2 * M_PI));
    GM_POINT_sf_t psf{V(r, 0, z)};
    int pt = 0, nv = 0, ne = 0;
    EXPECT_EQ(GM_POINT_create(&psf, &pt), GM_ERR_OK);
    GM_EDGE_imprint_point(edge, pt, &nv, &ne);
    return Section({edge});
}

}  // namespace

TEST(SkinOut, ReleaseEmptiesTheRecordAndKeepsSheetsAndFieldSeven) {
    QX_SKIN_OUT empty{};
    empty.untouched7 = 77;
    JMFreeSkinOut(&empty);
    EXPECT_EQ(empty.untouched7, 77);
    EXPECT_EQ(empty.sheetList, 0);
    EXPECT_EQ(empty.faces, nullptr);

    QX_SKIN_OUT out{};
    out.untouched7 = 5;
    out.unused1[2] = 9;
    out.unused8[3] = 4;
    int type = GM_LIST_type_tag, ifail = 0;
    CRLIST(&type, &out.sheetList, &ifail);
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(1, 1, 0, &sheet), GM_ERR_OK);
    int zero = 0, one = 1;
    PTTGLI(&out.sheetList, &zero, &one, &sheet, &ifail);
    out.sheetCount = 1;
    const int list = out.sheetList;
    JMFreeSkinOut(&out);
    EXPECT_EQ(out.untouched7, 5);
    EXPECT_EQ(out.unused1[2], 0);
    EXPECT_EQ(out.unused8[3], 0);
    EXPECT_EQ(out.sheetCount, 0);
    EXPECT_EQ(out.sheetList, 0);
    EXPECT_FALSE(Alive(list));
    EXPECT_TRUE(Alive(sheet));
}

TEST(OwnSkinning, TwoSectionsGiveRuledTrapezoids) {
    std::vector<QX_PROFILE_CVS> s = sectionsOf({SquareWire(40, 0), SquareWire(20, 30)});
    QX_SKIN_OUT out{};
    out.untouched7 = 3;
    ASSERT_EQ(JMCreateLoftBody(2, s.data(), 0, &out, 0), GM_ERR_OK);
    EXPECT_EQ(out.untouched7, 3);
    ASSERT_EQ(out.sheetCount, 4);
    const std::vector<int> sheets = sheetsOf(out);
    const double expected = (40 + 20) / 2.0 * std::sqrt(30.0 * 30.0 + 10.0 * 10.0);
    for (int sheet : sheets) {
        EXPECT_NEAR(skinningArea(sheet), expected, 1e-6);
        SurfRec r(surfaceOf(sheet));
        EXPECT_EQ(r.sf.v_degree, 1);
        ASSERT_EQ(r.sf.n_v_knots, 2);
        EXPECT_DOUBLE_EQ(r.sf.v_knot[0], 0.0);
        EXPECT_DOUBLE_EQ(r.sf.v_knot[1], 1.0);
    }
    // One node per face, naming the curve of each section.
    int nodes = 0;
    for (SkinFaceNode* n = out.faces; n; n = n->next, ++nodes) {
        EXPECT_EQ(n->count, 2);
        EXPECT_EQ(n->kind, 0);
        EXPECT_EQ(n->profileSets[1], 1);
        EXPECT_EQ(n->profileIndices[1], 1);
        EXPECT_EQ(n->curveIndices[0], nodes);
        EXPECT_EQ(n->sheet, sheets[(size_t)nodes]);
    }
    EXPECT_EQ(nodes, 4);
    JMFreeSkinOut(&out);
    FreeSections(s);
}

TEST(OwnSkinning, ThreeSectionsInterpolateC1) {
    std::vector<int> wires = {SquareWire(4, 0), SquareWire(6, 2), SquareWire(4, 4)};
    std::vector<QX_PROFILE_CVS> s = sectionsOf(wires);
    QX_SKIN_OUT out{};
    ASSERT_EQ(JMCreateLoftBody(3, s.data(), 0, &out, 0), GM_ERR_OK);
    const std::vector<int> sheets = sheetsOf(out);
    ASSERT_EQ(sheets.size(), 4u);
    std::vector<int> surfaces;
    for (int sheet : sheets) surfaces.push_back(surfaceOf(sheet));
    for (size_t k = 0; k < surfaces.size(); ++k) {
        const int surf = surfaces[k];
        SurfRec r(surf);
        EXPECT_EQ(r.sf.v_degree, 3);
        EXPECT_EQ(r.sf.n_v_vertices, 7);
        ASSERT_EQ(r.sf.n_v_knots, 3);
        EXPECT_NEAR(r.sf.v_knot[1], 0.5, 1e-12);
        EXPECT_EQ(r.sf.v_knot_mult[0], 4);
        EXPECT_EQ(r.sf.v_knot_mult[1], 3);
        EXPECT_EQ(r.sf.v_knot_mult[2], 4);
        // Through every section's curve.
        for (size_t j = 0; j < wires.size(); ++j) {
            const int edge = ChainEdges(wires[j])[k];
            GM_tag_t c = 0;
            GM_interval_t iv{};
            GM_EDGE_ask_geometry(edge, 1, &c, nullptr, nullptr, &iv, nullptr);
            for (int i = 0; i <= 8; ++i)
                EXPECT_LT(DistanceTo(surf, Eval(c, iv.value[0] + (iv.value[1] - iv.value[0]) * i / 8.0)), 1e-7);
        }
        // C1 across the middle section: the v derivative from both sides agrees.
        for (double u : {0.1, 0.5, 0.9}) {
            GM_vector_t below[4], above[4];
            const double uu = r.sf.u_knot[0] + (r.sf.u_knot[r.sf.n_u_knots - 1] - r.sf.u_knot[0]) * u;
            ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uu, 0.5 - 1e-9}}, 0, 1, 0, below), GM_ERR_OK);
            ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uu, 0.5 + 1e-9}}, 0, 1, 0, above), GM_ERR_OK);
            EXPECT_LT(Dist(below[1], above[1]), 1e-5);
        }
        // Between the rows: with equal spacing the column cubic through half
        // sides 2, 3, 2 has Bezier points 2, 2 + 4/6, 3, 3 on [0, 0.5] and z
        // runs linearly (z = 4v), so at v = 0.25 the middle of the side lies
        // (2 + 3·8/3 + 3·3 + 3) / 8 = 2.75 from the axis at z = 1.
        GM_vector_t mid;
        const double um = (r.sf.u_knot[0] + r.sf.u_knot[r.sf.n_u_knots - 1]) / 2;
        ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{um, 0.25}}, 0, 0, 0, &mid), GM_ERR_OK);
        EXPECT_NEAR(std::hypot(mid.coord[0], mid.coord[1]), 2.75, 1e-9);
        EXPECT_NEAR(mid.coord[2], 1.0, 1e-9);
    }
    // Neighbouring columns share their boundary curves.
    for (size_t k = 0; k < surfaces.size(); ++k) {
        SurfRec a(surfaces[k]), b(surfaces[(k + 1) % surfaces.size()]);
        const double ua = a.sf.u_knot[a.sf.n_u_knots - 1], ub = b.sf.u_knot[0];
        for (double v : {0.0, 0.2, 0.5, 0.7, 1.0}) {
            GM_vector_t pa, pb;
            GM_SURF_eval(surfaces[k], GM_uv_t{{ua, v}}, 0, 0, 0, &pa);
            GM_SURF_eval(surfaces[(k + 1) % surfaces.size()], GM_uv_t{{ub, v}}, 0, 0, 0, &pb);
            EXPECT_LT(Dist(pa, pb), 1e-9) << k << " " << v;
        }
    }
    JMFreeSkinOut(&out);
    FreeSections(s);
}

// Through three sections of straight edges or whole circles the section
// curves run over [0, 1] before the loft knots go in: the squares 40, 30, 20
// at z 0, 10, 20 lie on one frustum, each side a plane trapezoid of parallel
// sides 40 and 20 and slant height √(20² + 10²): area 30·√500 = 670.820, the
// surface never turning back on itself (Su×Sv keeps its sign); circles of
// radius 10, 8, 6 at the same heights give the cone frustum's lateral area
// π(10 + 6)·√(20² + 4²) = π·16·√416.
TEST(OwnSkinning, ThreeSectionsLieOnTheFrustumTheyDescribe) {
    {
        SCOPED_TRACE("squares 40, 30, 20");
        std::vector<QX_PROFILE_CVS> s = sectionsOf({SquareWire(40, 0), SquareWire(30, 10), SquareWire(20, 20)});
        QX_SKIN_OUT out{};
        ASSERT_EQ(JMCreateLoftBody(3, s.data(), 0, &out, 0), GM_ERR_OK);
        const std::vector<int> sheets = sheetsOf(out);
        ASSERT_EQ(sheets.size(), 4u);
        for (int sheet : sheets) {
            EXPECT_NEAR(skinningArea(sheet), 30 * std::sqrt(500.0), 1e-6);
            const int surf = surfaceOf(sheet);
            SurfRec r(surf);
            const double u0 = r.sf.u_knot[0], u1 = r.sf.u_knot[r.sf.n_u_knots - 1];
            const double ox = mid(sheet, 0), oy = mid(sheet, 1);
            double first = 0;
            int turned = 0;
            for (int i = 0; i < 200; ++i)
                for (int j = 0; j < 200; ++j) {
                    const GM_uv_t uv{{u0 + (u1 - u0) * (i + 0.5) / 200, (j + 0.5) / 200}};
                    GM_vector_t du[2], dv[2];
                    ASSERT_EQ(GM_SURF_eval(surf, uv, 1, 0, 0, du), GM_ERR_OK);
                    ASSERT_EQ(GM_SURF_eval(surf, uv, 0, 1, 0, dv), GM_ERR_OK);
                    const GM_vector_t& a = du[1];
                    const GM_vector_t& b = dv[1];
                    const double n[3] = {a.coord[1] * b.coord[2] - a.coord[2] * b.coord[1],
                                         a.coord[2] * b.coord[0] - a.coord[0] * b.coord[2],
                                         a.coord[0] * b.coord[1] - a.coord[1] * b.coord[0]};
                    // the component along the outward horizontal of the side
                    const double along = n[0] * ox + n[1] * oy;
                    if (i == 0 && j == 0) first = along;
                    if (!(along * first > 0)) ++turned;
                }
            EXPECT_EQ(turned, 0);
        }
        JMFreeSkinOut(&out);
        FreeSections(s);
    }
    {
        SCOPED_TRACE("circles 10, 8, 6");
        std::vector<QX_PROFILE_CVS> s = {circleSection(10, 0), circleSection(8, 10), circleSection(6, 20)};
        QX_SKIN_OUT out{};
        ASSERT_EQ(JMCreateLoftBody(3, s.data(), 0, &out, 0), GM_ERR_OK);
        const std::vector<int> sheets = sheetsOf(out);
        ASSERT_EQ(sheets.size(), 1u);
        // to 1e-6 of itself: the corner-twist rows next to the seam bend the
        // cone by a few parts in 1e7
        EXPECT_NEAR(skinningArea(sheets[0]), M_PI * 16 * std::sqrt(416.0), 1e-6 * M_PI * 16 * std::sqrt(416.0));
        JMFreeSkinOut(&out);
        FreeSections(s);
    }
}

TEST(OwnSkinning, LoftToAPointGivesDegenerateColumns) {
    std::vector<QX_PROFILE_CVS> s = sectionsOf({SquareWire(2, 0)});
    GM_POINT_sf_t apex{V(0, 0, 3)};
    int point = 0;
    ASSERT_EQ(GM_POINT_create(&apex, &point), GM_ERR_OK);
    s.push_back(Section({point, point, point, point}));
    QX_SKIN_OUT out{};
    ASSERT_EQ(JMCreateLoftBody(2, s.data(), 0, &out, 0), GM_ERR_OK);
    const std::vector<int> sheets = sheetsOf(out);
    ASSERT_EQ(sheets.size(), 4u);
    const double slant = std::sqrt(9.0 + 1.0);
    for (int sheet : sheets) EXPECT_NEAR(skinningArea(sheet), 2.0 * slant / 2.0, 1e-6);
    JMFreeSkinOut(&out);
    FreeSections(s);
}

TEST(OwnSkinning, ClosedSingleCurveLoftGivesOneBody) {
    // Three circles round the z axis, each with a vertex, skinned closed.
    std::vector<QX_PROFILE_CVS> s;
    for (int i = 0; i < 3; ++i) {
        const double a = i * 2 * M_PI / 3;
        const tagGPosition centre = P(5 * std::cos(a), 5 * std::sin(a), 0);
        const int c = Circle(centre, V(-std::sin(a), std::cos(a), 0), V(std::cos(a), std::sin(a), 0), 1.0);
        const int w = CurveWire(c, 0, 2 * M_PI);
        const int edge = FirstEdge(w);
        GM_POINT_sf_t psf{V(centre.x + std::cos(a), centre.y + std::sin(a), 0)};
        int pt = 0, nv = 0, ne = 0;
        GM_POINT_create(&psf, &pt);
        GM_EDGE_imprint_point(edge, pt, &nv, &ne);
        s.push_back(Section({edge}));
    }
    QX_SKIN_OUT out{};
    ASSERT_EQ(JMCreateLoftBody(3, s.data(), 1, &out, 0), GM_ERR_OK);
    EXPECT_EQ(out.sheetCount, 0);
    EXPECT_EQ(out.sheetList, 0);
    ASSERT_NE(out.body, 0);
    SurfRec r(surfaceOf(out.body));
    EXPECT_EQ(r.sf.is_v_closed, 1);
    EXPECT_EQ(r.sf.n_v_vertices, 10);
    JMFreeSkinOut(&out);
    FreeSections(s);
}

TEST(OwnSkinning, FailuresReleaseTheRecordAndDeleteTheSheets) {
    struct Case {
        const char* name;
        std::function<std::vector<QX_PROFILE_CVS>()> make;
        int closed;
    };
    const Case cases[] = {
        {"closed through two sections", [] { return sectionsOf({SquareWire(4, 0), SquareWire(2, 3)}); }, 1},
        {"chain that does not meet",
         [] {
             std::vector<int> a = ChainEdges(SquareWire(4, 0)), b = ChainEdges(SquareWire(2, 3));
             std::swap(b[1], b[2]);
             return std::vector<QX_PROFILE_CVS>{Section(a), Section(b)};
         },
         0},
        {"different counts",
         [] {
             std::vector<int> b = ChainEdges(SquareWire(2, 3));
             b.pop_back();
             return std::vector<QX_PROFILE_CVS>{Section(ChainEdges(SquareWire(4, 0))), Section(b)};
         },
         0},
        // A square of four edges and one of five (a vertex in the middle of
        // its first side), in both orders: the fifth edge would stay unlofted.
        {"four edges then five", [] { return sectionsOf({SquareWire(4, 0), fiveEdgeSquare(4, 3)}); }, 0},
        {"five edges then four", [] { return sectionsOf({fiveEdgeSquare(4, 0), SquareWire(4, 3)}); }, 0},
        // Mean distance 0 between the sections: no surface between them.
        {"two coincident squares", [] { return sectionsOf({SquareWire(4, 0), SquareWire(4, 0)}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QX_PROFILE_CVS> s = c.make();
        int partition = 0, nBefore = 0, nAfter = 0;
        GM_tag_t* bodies = nullptr;
        GM_SESSION_ask_curr_partition(&partition);
        GM_PARTITION_ask_bodies(partition, &nBefore, &bodies);
        GM_MEMORY_free(bodies);
        QX_SKIN_OUT out{};
        out.untouched7 = 1;
        EXPECT_EQ(JMCreateLoftBody((int)s.size(), s.data(), c.closed, &out, 0), kOwnFailure);
        EXPECT_EQ(out.sheetCount, 0);
        EXPECT_EQ(out.sheetList, 0);
        EXPECT_EQ(out.faces, nullptr);
        EXPECT_EQ(out.untouched7, 1);
        GM_PARTITION_ask_bodies(partition, &nAfter, &bodies);
        GM_MEMORY_free(bodies);
        EXPECT_EQ(nAfter, nBefore);
        FreeSections(s);
    }
}
