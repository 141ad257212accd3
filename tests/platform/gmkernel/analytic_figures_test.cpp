// The volume and area estimate of a solid whose faces are planes bounded by
// straight and circular edges, cylinders bounded by their circles, seams
// and axis-parallel lines, and the sphere corners of a rounded block is
// summed from closed-form face figures.
// On each part of a table it must equal OCCT's adaptive integration of the
// whole shape to a billionth; parts with other faces keep the integration.

#include <gmkernel/figures_testkit.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kClosedFormShare = 1e-9;  // relative agreement with the adaptive integration

GM_tag_t figCylinderAt(double r, double h, GM_vector_t at) {
    GM_tag_t c = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(r, h, &c), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(at, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(c, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return c;
}

// body op tools (the tools consumed)
GM_tag_t figCombined(GM_tag_t body, int function, std::vector<GM_tag_t> tools) {
    GM_boolean_o10_t o = options10(function);
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(body, int(tools.size()), tools.data(), &o, &track, &res), GM_ERR_OK);
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    return body;
}

GM_tag_t figMoved(GM_tag_t body, const GM_TRANSF_sf_t& m) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&m, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

GM_tag_t figTurned(GM_tag_t body) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{3, -2, 1}}, GM_vector_t{{1, 2, 0.5}}, 0.7, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return body;
}

GM_TRANSF_sf_t figMirrorInX(double x) {
    GM_TRANSF_sf_t m{};
    m.matrix[0][0] = -1;
    m.matrix[1][1] = m.matrix[2][2] = m.matrix[3][3] = 1;
    m.matrix[0][3] = 2 * x;
    return m;
}

// Every edge of a body rounded with radius r (the block's corners become
// spheres bounded by meridians, a parallel and a pole).
GM_tag_t figRounded(GM_tag_t body, double r) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    GM_tag_t* set = nullptr;
    int nSet = 0;
    EXPECT_EQ(GM_EDGE_set_blend_constant(n, edges, r, nullptr, &nSet, &set), GM_ERR_OK);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(set);
    int nBlends = 0, fault = 0;
    GM_tag_t *blends = nullptr, *sources = nullptr, at[2] = {0, 0};
    GM_blend_underlying_t* under = nullptr;
    EXPECT_EQ(GM_BODY_fix_blends(body, nullptr, &nBlends, &blends, &under, &sources, &fault, at), GM_ERR_OK);
    EXPECT_EQ(fault, GM_blend_fault_none_c);
    GM_blend_underlying_f(nBlends, under);
    GM_MEMORY_free(blends);
    GM_MEMORY_free(sources);
    return body;
}

// The cones of the faces that have closed-form figures, summed; known
// receives how many do. Each such face's area is its area integrated alone.
double ClosedFormConeSum(const std::vector<GM_tag_t>& all, int* known) {
    double coneSum = 0;
    *known = 0;
    for (GM_tag_t f : all) {
        int closed = 0;
        double cone = 0, faceArea = 0;
        EXPECT_EQ(GM_TEST_closed_form_face_figures(f, &closed, &cone, &faceArea), GM_ERR_OK);
        *known += closed;
        coneSum += cone;
        if (closed) {
            EXPECT_NEAR(faceArea, amount(f), kClosedFormShare * amount(f)) << "face " << f;
        }
    }
    return coneSum;
}

// The body's estimate near its integrated volume and area.
void ExpectEstimateNear(GM_tag_t body, double volume, double area, double share) {
    double v = 0, a = 0;
    ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &v, &a), GM_ERR_OK);
    EXPECT_NEAR(v, volume, share * volume);
    EXPECT_NEAR(a, area, share * area);
}

// The body turned inside out: the estimate's volume negative, its area the
// same.
void ExpectInvertedEstimateNear(GM_tag_t body, double volume, double area, double share) {
    ASSERT_EQ(GM_TEST_arm_result_fault(4, nullptr), GM_ERR_OK);
    int applied = 0;
    ASSERT_EQ(GM_TEST_apply_result_fault(body, &applied), GM_ERR_OK);
    ASSERT_EQ(applied, 1);
    double v = 0, a = 0;
    ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &v, &a), GM_ERR_OK);
    EXPECT_NEAR(v, -volume, share * volume);
    EXPECT_NEAR(a, area, share * area);
}

struct FigurePart {
    const char* name;
    std::function<GM_tag_t()> make;
    double volume;  // by hand
    bool closedForm;  // summed from closed-form figures (else integrated)
};

TEST(AnalyticFigures, EqualTheAdaptiveIntegrationOnATableOfParts) {
    const double pi = M_PI;
    const FigurePart parts[] = {
        {"cylinder", [] { return figCylinderAt(1.5, 5, GM_vector_t{{0, 0, 0}}); }, pi * 2.25 * 5, true},
        {"cylinder far off and turned", [] { return figTurned(figCylinderAt(2, 3, GM_vector_t{{40, -70, 9}})); },
         pi * 12, true},
        {"cylinder mirrored", [] { return figMoved(figCylinderAt(2, 3, GM_vector_t{{5, 1, 0}}), figMirrorInX(-4)); },
         pi * 12, true},
        {"block with a hole through",
         [] { return figCombined(box(0, 0, 0, 20, 20, 10), GM_boolean_subtract, {figCylinderAt(4, 30, {{10, 10, -10}})}); },
         4000 - pi * 160, true},
        {"block with nine blind holes",
         [] {
             std::vector<GM_tag_t> tools;
             for (int i = 0; i < 9; ++i) tools.push_back(figCylinderAt(1.5, 5, {{5.0 + 10 * (i % 3), 5.0 + 10 * (i / 3), 15}}));
             return figTurned(figCombined(box(0, 0, 0, 30, 30, 20), GM_boolean_subtract, tools));
         },
         18000 - 9 * pi * 2.25 * 5, true},
        {"block with a boss",
         [] { return figCombined(box(0, 0, 0, 20, 20, 10), GM_boolean_unite, {figCylinderAt(3, 6, {{10, 10, 10}})}); },
         4000 + pi * 54, true},
        {"half a cylinder",
         [] {
             return figTurned(
                 figCombined(figCylinderAt(2, 4, {{7, 3, 1}}), GM_boolean_subtract, {box(2, 3, 0, 10, 5, 6)}));
         },
         pi * 8, true},
        {"block with a hole at a corner",
         [] {
             // the hole's circles start off the block's axes
             const GM_tag_t hole = figCylinderAt(3, 30, {{20, 0, -10}});
             GM_tag_t spin = 0;
             EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 0, 0}}, GM_vector_t{{0, 0, 1}}, 0.4, &spin), GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(hole, spin, 1e-8, nullptr, nullptr), GM_ERR_OK);
             return figCombined(box(0, 0, 0, 20, 20, 10), GM_boolean_subtract, {hole});
         },
         4000 - pi * 22.5, true},
        {"block with a hole across an edge",
         [] { return figCombined(box(0, 0, 0, 20, 20, 10), GM_boolean_subtract, {figCylinderAt(3, 30, {{0, 10, -10}})}); },
         4000 - pi * 45, true},
        {"mirrored block with a hole",
         [] {
             return figMoved(figCombined(box(0, 0, 0, 20, 20, 10), GM_boolean_subtract, {figCylinderAt(4, 30, {{10, 10, -10}})}),
                          figMirrorInX(30));
         },
         4000 - pi * 160, true},
        {"block with every edge rounded", [] { return figRounded(box(0, 0, 0, 40, 30, 10), 2); },
         roundedBoxVolume(40, 30, 10, 2), true},
        {"rounded block far off and turned", [] { return figTurned(figRounded(box(40, -70, 9, 12, 8, 6), 1.5)); },
         roundedBoxVolume(12, 8, 6, 1.5), true},
        {"rounded block mirrored",
         [] { return figMoved(figRounded(box(3, 1, -2, 10, 9, 4), 1), figMirrorInX(-4)); },
         roundedBoxVolume(10, 9, 4, 1), true},
        {"sphere (integrated)",
         [] {
             GM_tag_t s = 0;
             EXPECT_EQ(GM_TEST_make_sphere(2, &s), GM_ERR_OK);
             return s;
         },
         32.0 / 3 * pi, false},
    };
    for (const FigurePart& p : parts) {
        SCOPED_TRACE(p.name);
        const GM_tag_t body = p.make();
        ASSERT_EQ(nFaults(body), 0);
        double rawVolume = 0, rawArea = 0;
        GM_box_t rawBox{};
        ASSERT_EQ(GM_TEST_raw_solid_figures(body, &rawVolume, &rawArea, &rawBox), GM_ERR_OK);
        EXPECT_NEAR(rawVolume, p.volume, 1e-6 * p.volume);
        // each face's closed-form figures: its area as integrated alone,
        // the cones summing to the solid's volume
        const std::vector<GM_tag_t> all = faces(body);
        int knownFaces = 0;
        const double coneSum = ClosedFormConeSum(all, &knownFaces);
        EXPECT_EQ(knownFaces, p.closedForm ? int(all.size()) : 0);
        if (p.closedForm) {
            EXPECT_NEAR(coneSum, rawVolume, kClosedFormShare * rawVolume);
        }
        const double share = p.closedForm ? kClosedFormShare : 1e-2;
        ExpectEstimateNear(body, rawVolume, rawArea, share);
        // asked again (from the remembered faces): the very same figures
        double volume = 0, area = 0, again = 0, againArea = 0;
        ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &volume, &area), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &again, &againArea), GM_ERR_OK);
        EXPECT_EQ(again, volume);
        EXPECT_EQ(againArea, area);
        ExpectInvertedEstimateNear(body, rawVolume, rawArea, share);
        GM_ENTITY_delete(1, const_cast<GM_tag_t*>(&body));
    }
}

GM_tag_t figSphereLess(double r, std::vector<std::array<double, 6>> boxes) {
    GM_tag_t s = 0;
    EXPECT_EQ(GM_TEST_make_sphere(r, &s), GM_ERR_OK);
    for (const auto& b : boxes) s = figCombined(s, GM_boolean_subtract, {box(b[0], b[1], b[2], b[3], b[4], b[5])});
    return s;
}

// Spheres cut along meridians through both poles, across the seam's
// meridian, at a parallel, and moved, turned or mirrored: every face that
// has closed-form figures has its own integrated area, and where every face
// has them their cones sum to the integrated volume; the estimate agrees,
// and turned inside out it is negative.
TEST(AnalyticFigures, CutSpheresAgreeWithTheIntegration) {
    const double pi = M_PI;
    const FigurePart parts[] = {
        {"half sphere, two meridians through both poles", [] { return figSphereLess(2, {{0, -3, -3, 3, 6, 6}}); },
         16.0 / 3 * pi, false},
        {"sphere less the quarter at the seam", [] { return figSphereLess(2, {{0, 0, -3, 3, 3, 3 * 2}}); },
         8 * pi, false},
        {"sphere less the quarter below the seam", [] { return figSphereLess(2, {{0, -3, -3, 3, 3, 6}}); },
         8 * pi, false},
        {"quarter sphere", [] { return figSphereLess(2, {{0, -3, -3, 3, 6, 6}, {-3, -3, -3, 6, 3, 6}}); },
         8.0 / 3 * pi, false},
        {"eighth of a sphere",
         [] { return figSphereLess(2, {{0, -3, -3, 3, 6, 6}, {-3, -3, -3, 6, 3, 6}, {-3, -3, -3, 6, 6, 3}}); },
         4.0 / 3 * pi, false},
        {"half sphere turned", [] { return figTurned(figSphereLess(2, {{0, -3, -3, 3, 6, 6}})); }, 16.0 / 3 * pi,
         false},
        {"quarter sphere mirrored",
         [] { return figMoved(figSphereLess(2, {{0, -3, -3, 3, 6, 6}, {-3, -3, -3, 6, 3, 6}}), figMirrorInX(5)); },
         8.0 / 3 * pi, false},
        {"half sphere off centre",
         [] {
             GM_tag_t s = figSphereLess(2, {{0, -3, -3, 3, 6, 6}});
             GM_tag_t t = 0;
             EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{30, -20, 7}}, &t), GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(s, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
             return s;
         },
         16.0 / 3 * pi, false},
    };
    for (const FigurePart& p : parts) {
        SCOPED_TRACE(p.name);
        const GM_tag_t body = p.make();
        ASSERT_EQ(nFaults(body), 0);
        double rawVolume = 0, rawArea = 0;
        GM_box_t rawBox{};
        ASSERT_EQ(GM_TEST_raw_solid_figures(body, &rawVolume, &rawArea, &rawBox), GM_ERR_OK);
        EXPECT_NEAR(rawVolume, p.volume, 1e-6 * p.volume);
        const std::vector<GM_tag_t> all = faces(body);
        int knownFaces = 0;
        const double coneSum = ClosedFormConeSum(all, &knownFaces);
        const bool closed = knownFaces == int(all.size());
        if (closed) {
            EXPECT_NEAR(coneSum, rawVolume, kClosedFormShare * rawVolume);
        }
        const double share = closed ? kClosedFormShare : 1e-2;
        ExpectEstimateNear(body, rawVolume, rawArea, share);
        ExpectInvertedEstimateNear(body, rawVolume, rawArea, share);
        GM_ENTITY_delete(1, const_cast<GM_tag_t*>(&body));
    }
}

}  // namespace
