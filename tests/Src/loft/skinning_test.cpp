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

double area(int body) {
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
        EXPECT_NEAR(area(sheet), expected, 1e-6);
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
    for (int sheet : sheets) EXPECT_NEAR(area(sheet), 2.0 * slant / 2.0, 1e-6);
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
