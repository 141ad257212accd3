// The sweep of one profile along a path: real solids along line-arc-line
// paths and rings, the face map of caps and sides, the kernel statuses that
// come back as they are, and the option settings by version and type.
#include <gtest/gtest.h>

#include <featsvc/fs_helpers.h>

#include <cmath>
#include <string>

#include "../loft/loft_test_kit.h"
#include "loft/LoftFaceMaps.h"
#include "sweep/SweepAlongWire.h"
#include "sweep/SweepStart.h"

using namespace lofttest;
using namespace sweep;

namespace {

int line(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    int l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// One wire of curves over their intervals.
int wireOf(std::vector<int> curves, std::vector<GM_interval_t> intervals) {
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_general = 1;
    int body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2((int)curves.size(), curves.data(), intervals.data(), &o, &body, nullptr,
                                        nullptr, nullptr),
              GM_ERR_OK);
    return body;
}

// Line 50 along x, a quarter arc of radius R turning to +y, a line 40.
int lineArcLine(double first = 50, double radius = 30, double last = 40) {
    return wireOf({line(V(0, 0, 0), V(1, 0, 0)), Circle(P(first, radius, 0), V(0, 0, 1), V(0, -1, 0), radius),
                   line(V(first + radius, radius, 0), V(0, 1, 0))},
                  {{{0, first}}, {{0, M_PI / 2}}, {{0, last}}});
}

// A planar sheet bounded by a circle of radius r about the centre.
int disc(tagGPosition centre, GM_vector_t axis, GM_vector_t ref, double r) {
    const int w = CurveWire(Circle(centre, axis, ref, r), 0, 2 * M_PI);
    EXPECT_EQ(QX_SHEET_fit_geometry(w), GM_ERR_OK);
    return w;
}

double mass(int body) {
    double m = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &m), GM_ERR_OK);
    return m;
}

bool valid(int body) {
    GM_logical_t ok = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &ok), GM_ERR_OK);
    return ok != 0;
}

int sweepIt(int* profile, const SweepProfilePlane* plane, int path, unsigned version, int type, int* body,
            tagJMFaceToEdgeMap** map) {
    return JMSweepAlongWire(nullptr, 0, 0, profile, plane, path, 0, 0, nullptr, 0, GM_sweep_align_normal, body, map,
                            version, type, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(SweepAlongWire, CircleAlongLineArcLine) {
    const SweepProfilePlane plane{P(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    struct Case {
        const char* name;
        unsigned version;
        bool givePlane;
    };
    const Case cases[] = {{"tube of version 16, nearest-vertex route", 16, true},
                          {"tube of version 17, plane route", 17, true},
                          {"tube of version 17 without a plane", 17, false},
                          {"tube of version 19, common-point route", 19, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int path = lineArcLine();
        int profile = disc(P(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2);
        int body = 0;
        tagJMFaceToEdgeMap* map = nullptr;
        ASSERT_EQ(sweepIt(&profile, c.givePlane ? &plane : nullptr, path, c.version, 47, &body, &map), GM_ERR_OK);
        ASSERT_NE(body, 0);
        EXPECT_TRUE(valid(body));
        EXPECT_NEAR(mass(body), M_PI * 4 * (90 + 15 * M_PI), 1e-3);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, body).size(), 5u);
        ASSERT_NE(map, nullptr);
        // three side faces, all swept from the one profile edge
        const std::vector<int> profileEdges = AskTags(GM_BODY_ask_edges, profile);
        EXPECT_EQ(map->count, 3);
        for (int i = 0; i < map->count; ++i) {
            ASSERT_EQ(map->edgeCounts[i], 1);
            EXPECT_EQ(map->edges[i][0], profileEdges[0]);
        }
        EXPECT_EQ(map->endCaps.Count() + map->startCaps.Count(), 2);
        ASSERT_EQ(map->startCaps.Count(), 1);
        ASSERT_EQ(map->endCaps.Count(), 1);
        // the start cap lies on the profile, the end cap at the far end
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(map->startCaps[0], &box), GM_ERR_OK);
        EXPECT_NEAR(box.coord[0], 0, 1e-6);
        ASSERT_EQ(GM_TOPOL_find_box(map->endCaps[0], &box), GM_ERR_OK);
        EXPECT_NEAR(box.coord[4], 70, 1e-6);
        JMDeleteFaceToEdgeMap(&map);
    }
}

TEST(SweepAlongWire, RingPathGetsItsVertex) {
    // A ring of radius 20 about z; the profile a circle of radius 2 on it.
    const int path = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 20), 0, 2 * M_PI);
    int profile = disc(P(0, -20, 0), V(1, 0, 0), V(0, 1, 0), 2);
    const SweepProfilePlane plane{P(0, -20, 0), McMakeUnitVector(1, 0, 0)};
    int body = 0;
    ASSERT_EQ(sweepIt(&profile, &plane, path, 17, 47, &body, nullptr), GM_ERR_OK);
    EXPECT_TRUE(valid(body));
    EXPECT_NEAR(mass(body), M_PI * 4 * 2 * M_PI * 20, 1e-2);
    // the path now has its vertex where the plane cuts it
    const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, path);
    ASSERT_FALSE(vertices.empty());
}

// End scale and twist change nothing on either route while the
// scale-and-twist switch is off; the tracked route takes the direction and
// the token overrides.
TEST(SweepAlongWire, LawsAreInertWithoutTheScaleAndTwistSwitch) {
    const SweepProfilePlane plane{P(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    const double scale = 2.0, twist = 90.0;
    const int token3 = 21830, token4 = 23151;
    for (unsigned version : {17u, 19u}) {
        SCOPED_TRACE(version);
        const int path = lineArcLine();
        int profile = disc(P(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2);
        int body = 0;
        ASSERT_EQ(JMSweepAlongWire(nullptr, 0, 0, &profile, &plane, path, 0, 0, nullptr, 0, GM_sweep_align_normal,
                                   &body, nullptr, version, 47, 0, 0, 1, nullptr, &scale, &twist, &token3, &token4),
                  GM_ERR_OK);
        EXPECT_TRUE(valid(body));
        EXPECT_NEAR(mass(body), M_PI * 4 * (90 + 15 * M_PI), 1e-3);
    }
}

TEST(SweepAlongWire, FailuresComeBackAsTheyAre) {
    const SweepProfilePlane plane{P(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    // the plain (version 17) and the tracked (19, 20) sweep alike
    for (unsigned version : {17u, 19u, 20u}) {
        SCOPED_TRACE("circle of radius 5 along an arc of radius 3 crosses itself, version " +
                     std::to_string(version));
        const int path = wireOf({Circle(P(0, 3, 0), V(0, 0, 1), V(0, -1, 0), 3)}, {{{0, M_PI / 2}}});
        int profile = disc(P(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 5);
        int body = 0;
        EXPECT_EQ(sweepIt(&profile, &plane, path, version, 47, &body, nullptr), GM_sweep_status_self_intersect);
        EXPECT_EQ(body, 0);
    }
    {
        SCOPED_TRACE("three path edges at the start vertex");
        const int path = wireOf({line(V(0, 0, 0), V(1, 0, 0)), line(V(0, 0, 0), V(0, 1, 0)),
                                 line(V(0, 0, 0), V(0, 0, 1))},
                                {{{0, 10}}, {{0, 10}}, {{0, 10}}});
        int profile = disc(P(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 1);
        int body = 0;
        EXPECT_EQ(sweepIt(&profile, &plane, path, 16, 47, &body, nullptr), 3);
        EXPECT_EQ(body, 0);
    }
}

// Inputs that give no sound solid are refused on the plain (version 17)
// and the tracked (19, 20) sweep, and no body is left behind: a path
// crossing itself (the last leg runs through the first at (20, 0)), a disc
// lying in a plane that holds the straight path (it would sweep into no
// volume), and a profile plane that is no plane.
TEST(SweepAlongWire, DegenerateAndSelfCrossingSweepsAreRefused) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        SweepProfilePlane plane;
        GM_vector_t discNormal;
        bool crossingPath;
        int status;
    };
    const Case cases[] = {
        {"r 3 along a path crossing itself", {P(0, 0, 0), McMakeUnitVector(1, 0, 0)}, V(1, 0, 0), true,
         GM_sweep_status_self_intersect},
        {"disc in a plane holding the path", {P(0, 0, 0), McMakeUnitVector(0, 0, 1)}, V(0, 0, 1), false,
         GM_sweep_status_bad_profile},
        {"plane with a NaN normal", {P(0, 0, 0), tagGUnitVector{nan, 0, 0}}, V(1, 0, 0), false, 3},
        {"plane with a zero normal", {P(0, 0, 0), tagGUnitVector{0, 0, 0}}, V(1, 0, 0), false, 3},
        {"plane with a NaN origin", {P(nan, 0, 0), McMakeUnitVector(1, 0, 0)}, V(1, 0, 0), false, 3},
    };
    for (const Case& c : cases)
        for (unsigned version : {17u, 19u, 20u}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            const int path =
                c.crossingPath
                    ? wireOf({line(V(0, 0, 0), V(1, 0, 0)), line(V(50, 0, 0), V(0, 1, 0)),
                              line(V(50, 30, 0), V(-1, 0, 0)), line(V(20, 30, 0), V(0, -1, 0))},
                             {{{0, 50}}, {{0, 30}}, {{0, 30}}, {{0, 50}}})
                    : wireOf({line(V(0, 0, 0), V(1, 0, 0))}, {{{0, 50}}});
            const GM_vector_t ref = c.discNormal.coord[0] != 0 ? V(0, 1, 0) : V(1, 0, 0);
            int profile = disc(P(0, 0, 0), c.discNormal, ref, 3);
            int body = 0;
            EXPECT_EQ(sweepIt(&profile, &c.plane, path, version, 47, &body, nullptr), c.status);
            EXPECT_EQ(body, 0);
        }
}

TEST(SweepAlongWire, OptionSettingsByVersionAndType) {
    struct Case {
        const char* name;
        unsigned version;
        int type;
        int mode;
        bool tracked;
        bool refit;
    };
    const Case cases[] = {
        {"multi-section sweep v2", 2, 21, 22210, false, false},
        {"multi-section sweep v5", 5, 21, 22211, false, false},
        {"multi-section sweep v6", 6, 21, 22212, false, false},
        {"multi-section sweep v7", 7, 21, 22213, false, false},
        {"multi-section sweep v13 refits", 13, 22, 22213, false, true},
        {"swept surface v11 refits", 11, 43, 22213, false, true},
        {"loft-based surface", 0, 109, 22211, false, false},
        {"tube v16", 16, 47, 22210, false, false},
        {"tube v17", 17, 47, 22213, false, true},
        {"wire v18 plain route", 18, 106, 22213, false, true},
        {"wire v19 tracked route", 19, 106, 22213, true, true},
        {"weld bead v3 plain", 3, 88, 22210, false, false},
        {"weld bead v4 tracked", 4, 88, 22210, true, false},
        {"other type", 40, 5, 22210, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepSettings s = SweepSettingsFor(c.version, c.type);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.tracked, c.tracked);
        EXPECT_EQ(s.refit, c.refit);
        EXPECT_DOUBLE_EQ(s.tolerance, c.mode == 22210 ? 1e-5 : 1e-6);
    }
    EXPECT_DOUBLE_EQ(SweepSettingsFor(23, 21).refitTolerance, 1e-5);
    EXPECT_DOUBLE_EQ(SweepSettingsFor(22, 21).refitTolerance, 1e-8);
}
