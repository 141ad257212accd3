// STEP export at the bodies' true size: the kernel works in metres, and a
// written file read back through OCCT's reader, in millimetres as a CAD
// system shows it, has the box and the volume (area, length) of the body.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace gmtest;

namespace {

constexpr double kStepMmPerMetre = 1000.0;

struct StepSizeCase {
    const char* what;
    int dimension;  // of the mass compared: 3 volume, 2 area, 1 length
    int (*make)(GM_tag_t*);
};

const StepSizeCase kStepSizeCases[] = {
    {"block 40 x 30 x 10 mm", 3, [](GM_tag_t* b) { return GM_TEST_make_block(0.04, 0.03, 0.01, b); }},
    {"cylinder r 5 x 20 mm", 3, [](GM_tag_t* b) { return GM_TEST_make_cylinder(0.005, 0.02, b); }},
    {"block 2 x 3 x 4 m", 3, [](GM_tag_t* b) { return GM_TEST_make_block(2, 3, 4, b); }},
    {"sheet 80 x 50 mm with a hole r 10", 2, [](GM_tag_t* b) { return GM_TEST_make_sheet(0.08, 0.05, 0.01, b); }},
    {"circle r 25 mm", 1, [](GM_tag_t* b) { return GM_TEST_make_circle_wire(0.025, b); }},
};

}  // namespace

TEST(GmStepSize, AFileReadBackHasTheBoxAndMassOfItsBodyInMillimetres) {
    char dir[] = "/tmp/gmk-step-size-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const StepSizeCase& c : kStepSizeCases) {
        SCOPED_TRACE(c.what);
        GM_tag_t body = 0;
        ASSERT_EQ(c.make(&body), GM_ERR_OK);
        GM_box_t box{};
        double mass = 0;
        ASSERT_EQ(GM_TOPOL_find_box(body, &box), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_ask_mass(body, &mass), GM_ERR_OK);

        const std::string path = std::string(dir) + "/body.step";
        ASSERT_EQ(GM_PART_export_step(1, &body, path.c_str()), GM_ERR_OK);
        GM_box_t back{};
        double backMass = 0;
        int dimension = 0;
        ASSERT_EQ(GM_TEST_read_step_in_mm(path.c_str(), &back, &backMass, &dimension), GM_ERR_OK);
        std::remove(path.c_str());
        EXPECT_EQ(dimension, c.dimension);
        const double scale = std::pow(kStepMmPerMetre, c.dimension);
        EXPECT_NEAR(backMass, mass * scale, 1e-6 * mass * scale);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], box.coord[i] * kStepMmPerMetre, 1e-4) << i;
        GM_ENTITY_delete(1, &body);
    }
    rmdir(dir);
}
