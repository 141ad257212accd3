// The merge of a derived curve's edge runs into one curve each: two arcs of
// one circle, the second edge running against its own circle, merge into
// one half circle, and the diagnostics dump lists every cut piece and the
// merged record.
#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "curve/DerivedCurve.h"

namespace {

// A circle of radius 5 about the z axis, running counter-clockwise
// (up = 1) or clockwise about it.
int DmCircle(bool up) {
    GM_CIRCLE_sf_t sf{{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, up ? 1.0 : -1.0}}, GM_vector_t{{1, 0, 0}}}, 5.0};
    int c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

}  // namespace

TEST(DerivedCurveMerge, ArcsAgainstTheirCirclesMergeIntoOneCurve) {
    int partition = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(partition), GM_ERR_OK);
    // The first quarter from (5, 0) to (0, 5); the second from (-5, 0) back
    // to (0, 5) on a clockwise circle: its edge runs against the wire.
    const int curves[2] = {DmCircle(true), DmCircle(false)};
    const GM_interval_t intervals[2] = {{{0, std::numbers::pi / 2}}, {{std::numbers::pi, 3 * std::numbers::pi / 2}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    int wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(2, curves, intervals, &o, &wire, nullptr, nullptr, nullptr), GM_ERR_OK);

    const std::string file = JDiagnosticsDirectory() + "/DerivedCurveInfo.txt";
    std::remove(file.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "23", 1);
    curve::EdgeSequenceList sequences;
    std::vector<int> merged;
    std::vector<GM_interval_t> ranges;
    const HRESULT hr = curve::MergeByModification(wire, 1e-6, sequences, merged, ranges);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(sequences.size(), 1u);
    ASSERT_EQ(merged.size(), 1u);
    int cls = 0;
    ASSERT_EQ(GM_ENTITY_ask_class(merged[0], &cls), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_bcurve);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(merged[0], ranges[0], &length), GM_ERR_OK);
    EXPECT_NEAR(length, 5 * std::numbers::pi, 1e-6);
    // A half circle from one end of the run to the other, through (0, 5).
    GM_vector_t p[1]{};
    double ends[2][3];
    for (int e = 0; e < 2; ++e) {
        ASSERT_EQ(GM_CURVE_eval(merged[0], ranges[0].value[e], 0, p), GM_ERR_OK);
        for (int c = 0; c < 3; ++c) ends[e][c] = p[0].coord[c];
        EXPECT_NEAR(std::fabs(ends[e][0]), 5, 1e-9);
        EXPECT_NEAR(ends[e][1], 0, 1e-9);
    }
    EXPECT_NEAR(ends[0][0], -ends[1][0], 1e-9);
    ASSERT_EQ(GM_CURVE_eval(merged[0], 0.5 * (ranges[0].value[0] + ranges[0].value[1]), 0, p), GM_ERR_OK);
    EXPECT_NEAR(std::hypot(p[0].coord[0], p[0].coord[1]), 5, 1e-9);
    EXPECT_GT(p[0].coord[1], 0);

    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("BSP Curve information\n"), std::string::npos);
    EXPECT_NE(text.find("\nCurve set 0 curve 0\ntype 27 degree 2"), std::string::npos);
    EXPECT_NE(text.find("\nCurve set 0 curve 1\ntype 27 degree 2"), std::string::npos);
    EXPECT_NE(text.find("\n\nCurve set 0 merged curve\ntype 27 degree 2"), std::string::npos);
    std::remove(file.c_str());
}
