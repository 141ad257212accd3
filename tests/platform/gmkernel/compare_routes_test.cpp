// The developer setting TARNBROOK_COMPARE_ROUTES=1: every faster route's
// switch not set on its own compares its answers with the plain way's (2);
// a switch set explicitly keeps its value. ctest runs this program once more
// with the setting on and TARNBROOK_RAY_INDEX=1 (gmkernel.CompareRoutesSetting);
// in the ordinary run it is skipped.
#include "gm_fixture.h"

#include <gmkernel/boolean_testkit.h>
#include <gmkernel/imprint_testkit.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/route_testkit.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

struct CompareRouteCase {
    const char* name;
    int expected;                // the switch's setting when the program starts
    int (*ask)(int* previous);  // the switch's hook with -1: changes nothing
};

const CompareRouteCase kCompareRouteCases[] = {
    {"TARNBROOK_RAY_INDEX (set to 1)", 1, [](int* p) { int m = 0; return GM_TEST_ray_index(-1, p, &m); }},
    {"TARNBROOK_PRISM_SPLIT", 2, [](int* p) { long t = 0, m = 0; return GM_TEST_prism_split(-1, p, &t, &m); }},
    {"TARNBROOK_LOCAL_ROUTE_WALKS", 2,
     [](int* p) { int c = 0, d = 0; return GM_TEST_local_route_walks(-1, p, &c, &d); }},
    {"TARNBROOK_SHEET_NEAR_LOOPS", 2, [](int* p) { return GM_TEST_sheet_near_loops(-1, p); }},
    {"TARNBROOK_SWEPT_FACE_CHECK", 2,
     [](int* p) { long t = 0, d = 0; return GM_TEST_swept_face_check(-1, p, &t, &d); }},
    {"TARNBROOK_SPLIT_FACE_CHECK", 2,
     [](int* p) { long t = 0, d = 0; return GM_TEST_split_face_check(-1, p, &t, &d); }},
    {"TARNBROOK_POINT_RAYS", 2, [](int* p) { long c = 0, d = 0; return GM_TEST_point_rays(-1, p, &c, &d); }},
    {"TARNBROOK_BOOLEAN_WALKS", 2, [](int* p) { long c = 0, d = 0; return GM_TEST_boolean_walks(-1, p, &c, &d); }},
    {"TARNBROOK_IMPRINT_READS", 2, [](int* p) { int c = 0, d = 0; return GM_TEST_imprint_reads(-1, p, &c, &d); }},
    {"TARNBROOK_NEAR_CURVE_IMPRINT", 2,
     [](int* p) { return GM_TEST_near_curve_imprint(-1, p, nullptr, nullptr, nullptr, nullptr); }},
    {"TARNBROOK_INSIDE_OUT", 2,
     [](int* p) { long r = 0, t = 0, i = 0, d = 0; return GM_TEST_inside_out(-1, p, &r, &t, &i, &d); }},
};

}  // namespace

TEST(CompareRoutesSetting, EverySwitchNotSetOnItsOwnCompares) {
    const char* setting = std::getenv("TARNBROOK_COMPARE_ROUTES");
    if (!setting || std::strcmp(setting, "1") != 0) GTEST_SKIP() << "runs with TARNBROOK_COMPARE_ROUTES=1";
    for (const CompareRouteCase& c : kCompareRouteCases) {
        SCOPED_TRACE(c.name);
        int previous = -1;
        ASSERT_EQ(c.ask(&previous), GM_ERR_OK);
        EXPECT_EQ(previous, c.expected);
    }
}
