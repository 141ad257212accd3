// Remembered and partial answers against the whole computation: each case
// is answered with its switch at 0 (whole), 1 and 2 (compared), and the
// answers must agree.
#include <gmkernel/imprint_testkit.h>

#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace review_remembered {

GM_vector_t at(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

GM_tag_t line(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    GM_tag_t l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// Two unit segments along x whose ends at x = 1 lie `gap` apart in z, joined
// by the wire's gap tolerance: their shared vertex sits between the two ends.
GM_tag_t wireWithGap(double gap) {
    const GM_tag_t curves[2] = {line(at(0, 0, 0), at(1, 0, 0)), line(at(1, 0, gap), at(1, 0, 0))};
    const GM_interval_t iv[2] = {{{0, 1}}, {{0, 1}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-4;
    GM_tag_t body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(2, curves, iv, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);
    return body;
}

// A point at the vertex joining two ends 2e-5 apart: the vertex is part of
// the body, so the point is on it whichever way it is measured.
TEST(ReviewRemembered, PointAtAVertexBetweenTwoEndsIsOnTheWire) {
    const struct {
        const char* name;
        double gap;
        GM_vector_t p;
        int answer;
    } rows[] = {
        {"ends meet exactly", 0, at(1, 0, 0), GM_CLASSIFY_on},
        {"at the vertex between ends 2e-5 apart", 2e-5, at(1, 0, 1e-5), GM_CLASSIFY_on},
        {"at the vertex between ends 6e-5 apart", 6e-5, at(1, 0, 3e-5), GM_CLASSIFY_on},
        {"on the first segment", 2e-5, at(0.5, 0, 0), GM_CLASSIFY_on},
        {"beside the vertex", 2e-5, at(1, 1e-5, 1e-5), GM_CLASSIFY_outside},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (const auto& row : rows) {
        const GM_tag_t wire = wireWithGap(row.gap);
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", mode " + std::to_string(mode));
            ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
            int answer = -1;
            ASSERT_EQ(GM_BODY_contains_vector(wire, row.p, &answer), GM_ERR_OK);
            EXPECT_EQ(answer, row.answer);
        }
    }
    ASSERT_EQ(GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr), GM_ERR_OK);
}

}  // namespace review_remembered
