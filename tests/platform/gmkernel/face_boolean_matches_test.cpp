// The face boolean under a topology match: faces declared to lie on one
// another are glued (a cap on a spline face unites), and solids declared to
// meet on the same faces, every edge matched, are joined there.
#include "ops_fixture.h"

#include <featutil/fu_heavy.h>
#include <gmkernel/lip_testkit.h>

#include <cmath>
#include <vector>

using namespace opsfx;

namespace {

constexpr double fbmMm = 1e-3;
constexpr double fbmMm3 = 1e-9;

GM_boolean_o14_t fbmLocalOptions(GM_boolean_match_topol_t* match, bool check) {
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = GM_boolean_unite;
    o.topology_match = match;
    o.flags[3] = 1;
    o.side = GM_boolean_keep_both;
    o.check_result = check ? 1 : 0;
    o.token_b = GM_boolean_token_b;
    o.tolerance = 1e-5;
    o.tokens[0] = o.tokens[1] = GM_option_token_a;
    o.tokens[2] = o.tokens[3] = GM_option_token_c;
    o.tokens[4] = GM_option_token_d;
    o.token_c = GM_option_token_e;
    return o;
}

std::vector<GM_tag_t> fbmEdgesOf(GM_tag_t face) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_FACE_ask_edges(face, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

// Face pairs declared the same entity, with every edge of each pair matched
// to the edge of the other face that has its centre.
std::vector<GM_boolean_match_t> fbmSameFaces(const std::vector<std::pair<GM_tag_t, GM_tag_t>>& pairs,
                                         size_t dropEdges = 0) {
    std::vector<GM_boolean_match_t> m;
    for (const auto& [a, b] : pairs) {
        m.push_back(GM_boolean_match_t{1, b, a, GM_boolean_match_same, 1e-4});
        for (GM_tag_t eb : fbmEdgesOf(b)) {
            const GM_vector_t cb = centre(eb);
            for (GM_tag_t ea : fbmEdgesOf(a)) {
                const GM_vector_t ca = centre(ea);
                if (std::hypot(ca.coord[0] - cb.coord[0], ca.coord[1] - cb.coord[1], ca.coord[2] - cb.coord[2]) < 1e-9)
                    m.push_back(GM_boolean_match_t{1, eb, ea, GM_boolean_match_same, 1e-4});
            }
        }
    }
    m.resize(m.size() - dropEdges);
    return m;
}

int fbmFaceBoolean(const std::vector<GM_tag_t>& targets, const std::vector<GM_tag_t>& tools,
                std::vector<GM_boolean_match_t> matches, bool check, GM_boolean_r_t* res) {
    GM_boolean_match_topol_t list{3, (int)matches.size(), matches.data(), 0, 0.0, GM_boolean_relax_off};
    GM_boolean_o14_t o = fbmLocalOptions(matches.empty() ? nullptr : &list, check);
    return FuFaceBoolean2((int)targets.size(), targets.data(), (int)tools.size(), tools.data(), &o, nullptr, res);
}

// A prism of height dz over the polygon (mm), standing on z0: swept (its
// top a located copy of its bottom) or sewn from its faces.
GM_tag_t fbmPrism(std::vector<std::pair<double, double>> xy, double z0, double dz, bool sewn = false) {
    std::vector<GM_vector_t> pts;
    for (const auto& [x, y] : xy) pts.push_back(GM_vector_t{{x * fbmMm, y * fbmMm, z0 * fbmMm}});
    if (sewn) {
        GM_tag_t body = 0;
        EXPECT_EQ(GM_TEST_make_sewn_prism((int)pts.size(), pts.data(), GM_vector_t{{0, 0, dz * fbmMm}}, &body),
                  GM_ERR_OK);
        return body;
    }
    pts.push_back(pts.front());
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &body), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, dz * fbmMm}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);
    return body;
}

TEST(FaceBooleanMatches, StripOnABlockWithOrWithoutItsCoincidentPair) {
    // The 40 x 1 x 1.5 strip on the front of the 40 x 30 x 10 block's top,
    // its bottom declared to lie on the top (or nothing declared).
    for (bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        const GM_tag_t block = box(0, 0, 0, 40 * fbmMm, 30 * fbmMm, 10 * fbmMm);
        const GM_tag_t strip = box(0, 0, 10 * fbmMm, 40 * fbmMm, 1 * fbmMm, 1.5 * fbmMm);
        const GM_tag_t top = faceAt(block, 20 * fbmMm, 15 * fbmMm, 10 * fbmMm);
        const GM_tag_t bottom = faceAt(strip, 20 * fbmMm, 0.5 * fbmMm, 10 * fbmMm);
        const GM_tag_t front = faceAt(block, 20 * fbmMm, 0, 5 * fbmMm);
        std::vector<GM_boolean_match_t> m;
        if (declared) m.push_back(GM_boolean_match_t{1, bottom, top, GM_boolean_match_coincident, 1e-4});
        GM_boolean_r_t res{};
        ASSERT_EQ(fbmFaceBoolean({top}, {bottom}, m, true, &res), GM_ERR_OK);
        EXPECT_EQ(res.status, GM_boolean_result_done);
        GM_boolean_r_f(&res);
        EXPECT_NEAR(amount(block) / fbmMm3, 12060.0, 1e-6);
        EXPECT_EQ(faces(block).size(), 11u);
        EXPECT_TRUE(checkedValid(block));
        EXPECT_FALSE(alive(strip));
        EXPECT_TRUE(contains(faces(block), front)) << "an untouched face keeps its tag";
    }
}

TEST(FaceBooleanMatches, CapOnASplineFaceUnites) {
    // A slab under a spline copy of a cylinder (radius 50 about y, 60
    // degrees of it, 40 long, 10 thick), and a cap 1.5 thick on a patch of
    // the same spline surface, its bottom declared to lie on the slab's top.
    GM_CYL_sf_t cf{{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, GM_vector_t{{1, 0, 0}}}, 50 * fbmMm};
    int cyl = 0;
    ASSERT_EQ(GM_CYL_create(&cf, &cyl), GM_ERR_OK);
    int bs = 0;
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_SURF_make_bsurf(cyl, GM_uvbox_t{{-2 * M_PI / 3, 0, -M_PI / 3, 40 * fbmMm}}, 1e-9, &bs, &exact),
              GM_ERR_OK);
    GM_uvbox_t uv{};
    ASSERT_EQ(GM_SURF_ask_uvbox(bs, &uv), GM_ERR_OK);
    auto sheetOver = [&](double a0, double a1, double b0, double b1) {
        const GM_uvbox_t sub{{uv.param[0] + a0 * (uv.param[2] - uv.param[0]), uv.param[1] + b0 * (uv.param[3] - uv.param[1]),
                              uv.param[0] + a1 * (uv.param[2] - uv.param[0]), uv.param[1] + b1 * (uv.param[3] - uv.param[1])}};
        int sheet = 0;
        EXPECT_EQ(GM_SURF_make_sheet_body(bs, sub, &sheet), GM_ERR_OK);
        return sheet;
    };
    // Which way the spline's normal points: outward (away from the axis) at
    // the top.
    GM_vector_t p[1], n;
    ASSERT_EQ(GM_SURF_eval_with_normal(bs, GM_uv_t{{0.5 * (uv.param[0] + uv.param[2]), 0.5 * (uv.param[1] + uv.param[3])}},
                                       0, 0, 0, p, &n),
              GM_ERR_OK);
    const double out = n.coord[2] > 0 ? 1.0 : -1.0;
    const GM_tag_t slab = sheetOver(0, 1, 0, 1);
    int nf = 0;
    GM_tag_t *fo = nullptr, *fa = nullptr;
    ASSERT_EQ(GM_BODY_thicken(slab, out > 0 ? 0.0 : 10 * fbmMm, out > 0 ? 10 * fbmMm : 0.0, 1e-6, nullptr, &nf, &fo, &fa),
              GM_ERR_OK);
    GM_MEMORY_free(fo);
    GM_MEMORY_free(fa);
    // the cap: 20 degrees of arc, 20 long, in the middle
    const GM_tag_t cap = sheetOver(1.0 / 3, 2.0 / 3, 0.25, 0.75);
    ASSERT_EQ(GM_BODY_thicken(cap, out > 0 ? 1.5 * fbmMm : 0.0, out > 0 ? 0.0 : 1.5 * fbmMm, 1e-6, nullptr, &nf, &fo, &fa),
              GM_ERR_OK);
    GM_MEMORY_free(fo);
    GM_MEMORY_free(fa);
    const double R = 50 * fbmMm, t = 10 * fbmMm, h = 1.5 * fbmMm;
    const double slabVolume = (M_PI / 3) / 2 * (R * R - (R - t) * (R - t)) * 40 * fbmMm;
    // the cap's arc, from its corners (the spline's parameter is not the angle)
    GM_vector_t a[1], b[1], nrm;
    const double ua = uv.param[0] + (uv.param[2] - uv.param[0]) / 3, ub = uv.param[0] + 2 * (uv.param[2] - uv.param[0]) / 3;
    ASSERT_EQ(GM_SURF_eval_with_normal(bs, GM_uv_t{{ua, uv.param[1]}}, 0, 0, 0, a, &nrm), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval_with_normal(bs, GM_uv_t{{ub, uv.param[1]}}, 0, 0, 0, b, &nrm), GM_ERR_OK);
    const double arc = std::fabs(std::atan2(a[0].coord[2], a[0].coord[0]) - std::atan2(b[0].coord[2], b[0].coord[0]));
    const double capVolume = arc / 2 * ((R + h) * (R + h) - R * R) * 20 * fbmMm;
    ASSERT_NEAR(amount(slab), slabVolume, 1e-6 * slabVolume);
    ASSERT_NEAR(amount(cap), capVolume, 1e-6 * capVolume);
    const GM_tag_t top = faceAt(slab, 0, 20 * fbmMm, R);
    const GM_tag_t bottom = faceAt(cap, 0, 20 * fbmMm, R);
    GM_boolean_r_t res{};
    ASSERT_EQ(fbmFaceBoolean({top}, {bottom}, {GM_boolean_match_t{1, bottom, top, GM_boolean_match_coincident, 1e-4}},
                          true, &res),
              GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_done);
    GM_boolean_r_f(&res);
    EXPECT_NEAR(amount(slab), slabVolume + capVolume, 1e-6 * slabVolume);
    EXPECT_EQ(faces(slab).size(), 11u);  // 6 of the slab and the cap's other 5
    EXPECT_TRUE(checkedValid(slab));
    EXPECT_FALSE(alive(cap));
}

// The four mitred pieces of a 1 wide, 1.5 high frame on the rim of a
// 40 x 30 rectangle (front, right, back, left), standing on z = 10.
std::vector<GM_tag_t> fbmFramePieces(bool sewn = false) {
    return {fbmPrism({{0, 0}, {40, 0}, {39, 1}, {1, 1}}, 10, 1.5, sewn),
            fbmPrism({{40, 0}, {40, 30}, {39, 29}, {39, 1}}, 10, 1.5, sewn),
            fbmPrism({{40, 30}, {0, 30}, {1, 29}, {39, 29}}, 10, 1.5, sewn),
            fbmPrism({{0, 30}, {0, 0}, {1, 1}, {1, 29}}, 10, 1.5, sewn)};
}

TEST(FaceBooleanMatches, PiecesJoinedOnTheirMitresCloseARing) {
    // Merged one by one as a lip's pieces are: the tool grows, the next
    // piece meets it on one mitre, the last on two. Pieces sewn from their
    // faces are joined on the mitres; swept ones (a located top) go the
    // general route: the same facts either way.
    for (bool sewn : {true, false}) {
        SCOPED_TRACE(sewn ? "sewn" : "swept");
        const std::vector<GM_tag_t> piece = fbmFramePieces(sewn);
        const GM_tag_t tool = piece[0];
        const GM_tag_t kept = faceAt(tool, 20 * fbmMm, 0, 10.75 * fbmMm);  // the front piece's front face
        const double mitre[4][2] = {{39.5, 0.5}, {39.5, 29.5}, {0.5, 29.5}, {0.5, 0.5}};
        const double volumes[4] = {58.5, 43.5, 58.5, 43.5};
        double total = volumes[0];
        for (int i = 1; i < 4; ++i) {
            SCOPED_TRACE(i);
            std::vector<std::pair<GM_tag_t, GM_tag_t>> pairs;
            const double* at = mitre[i - 1];
            pairs.emplace_back(faceAt(tool, at[0] * fbmMm, at[1] * fbmMm, 10.75 * fbmMm),
                               faceAt(piece[(size_t)i], at[0] * fbmMm, at[1] * fbmMm, 10.75 * fbmMm));
            if (i == 3)
                pairs.emplace_back(faceAt(tool, mitre[3][0] * fbmMm, mitre[3][1] * fbmMm, 10.75 * fbmMm),
                                   faceAt(piece[3], mitre[3][0] * fbmMm, mitre[3][1] * fbmMm, 10.75 * fbmMm));
            std::vector<GM_tag_t> targets, tools;
            for (const auto& [a, b] : pairs) {
                targets.push_back(a);
                tools.push_back(b);
            }
            const std::vector<GM_boolean_match_t> m = fbmSameFaces(pairs);
            ASSERT_EQ(m.size(), pairs.size() * 5);
            GM_boolean_r_t res{};
            ASSERT_EQ(fbmFaceBoolean(targets, tools, m, false, &res), GM_ERR_OK);
            EXPECT_EQ(res.status, GM_boolean_result_done);
            GM_boolean_r_f(&res);
            total += volumes[i];
            EXPECT_NEAR(amount(tool) / fbmMm3, total, 1e-6);
            EXPECT_FALSE(alive(piece[(size_t)i]));
            EXPECT_TRUE(contains(faces(tool), kept));
            for (const auto& [a, b] : pairs) EXPECT_FALSE(alive(a)) << "the mitre faces go";
            EXPECT_TRUE(checkedValid(tool));
        }
        EXPECT_NEAR(total, 1.5 * (40 * 30 - 38 * 28), 1e-9);
        // every piece's top, bottom, outer and inner faces; no mitre left
        EXPECT_EQ(faces(tool).size(), 16u);
        int n = 0;
        GM_tag_t* e = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(tool, &n, &e), GM_ERR_OK);
        EXPECT_EQ(handed(n, e).size(), 32u) << "each mitre's four edges merged into the neighbour's";
    }
}

TEST(FaceBooleanMatches, AnIncompleteDeclarationStillUnites) {
    // One edge of the mitre left unmatched, or the pieces apart from one
    // another: the boolean intersects as it would without the pairs.
    struct Case {
        const char* name;
        size_t dropEdges;
        double shift;  // mm, the right piece moved along x
        double volume;
        int faces;
    } cases[] = {{"all edges", 0, 0.0, 102.0, 10}, {"three edges", 1, 0.0, 102.0, 10},
                 {"apart", 0, 5.0, 102.0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GM_tag_t> piece = fbmFramePieces();
        const GM_tag_t right = c.shift == 0.0 ? piece[1]
                                              : fbmPrism({{40 + c.shift, 0}, {40 + c.shift, 30}, {39 + c.shift, 29},
                                                       {39 + c.shift, 1}},
                                                      10, 1.5);
        const GM_tag_t a = faceAt(piece[0], 39.5 * fbmMm, 0.5 * fbmMm, 10.75 * fbmMm);
        const GM_tag_t b = faceAt(right, (39.5 + c.shift) * fbmMm, 0.5 * fbmMm, 10.75 * fbmMm);
        std::vector<GM_boolean_match_t> m = fbmSameFaces({{a, b}}, c.dropEdges);
        GM_boolean_r_t res{};
        ASSERT_EQ(fbmFaceBoolean(faces(piece[0]), faces(right), m, true, &res), GM_ERR_OK);
        GM_boolean_r_f(&res);
        EXPECT_NEAR(amount(piece[0]) / fbmMm3, c.volume, 1e-6);
        EXPECT_EQ((int)faces(piece[0]).size(), c.faces);
        EXPECT_TRUE(checkedValid(piece[0]));
    }
}

}  // namespace
