// Helical sweeps (a swept-body record with a twist law): volumes against
// Pappus' theorem for screw motions, face counts of split spines, the hand,
// a growing pitch, a taper, the tracking records and refusals.

#include <featutil/fu_heavy.h>

#include <limits>
#include <numbers>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {


// A disc of radius a centred (rc, 0, 0) in the plane z = 0; the axis is
// the y axis, from y = 0 to y = length.
struct Spring {
    GM_tag_t profile = 0;
    GM_tag_t path = 0;
    Spring(double a, double rc, double length) {
        EXPECT_EQ(GM_TEST_make_circle_wire(a, &profile), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_fill_planar_wire(profile), GM_ERR_OK);
        GM_tag_t move = 0;
        EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{rc, 0, 0}}, &move), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(profile, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        const GM_vector_t ends[2] = {{{0, 0, 0}}, {{0, length, 0}}};
        EXPECT_EQ(GM_TEST_make_polyline(2, ends, &path), GM_ERR_OK);
    }
};

struct Law {
    double controls[3];
    double angles[2];
    int orders[2] = {3, 3};
    double values[2] = {1.0, 1.0};
    GM_swept_body_o_t record{};
    // T turns, right- or left-handed; pitch p growing by a per turn over the
    // length L (the progress of a constant pitch: 0, 1/2, 1).
    Law(double turns, bool right, double p, double a, double length) {
        GM_swept_body_o_init(&record);
        const double c1 = turns * p / (2 * length), c2 = turns * (turns * a + 2 * p) / (2 * length);
        if (right) {
            controls[0] = 0, controls[1] = c1, controls[2] = c2;
            angles[0] = 0, angles[1] = 2 * kPi * turns;
        } else {
            controls[0] = c2, controls[1] = c1, controls[2] = 0;
            angles[0] = -2 * kPi * turns, angles[1] = 0;
        }
        record.twist.kind = GM_sweep_law_twist;
        record.twist.member_a = 2;
        record.twist.member_b = 3;
        record.twist.controls = controls;
        record.twist.n_angles = 2;
        record.twist.orders = orders;
        record.twist.angles = angles;
    }
    void Taper(double scale, GM_vector_t at) {
        values[1] = scale;
        record.scale.kind = GM_sweep_law_linear;
        record.scale.n_values = 2;
        record.scale.values = values;
        record.end_scale = GM_sweep_end_scale_point;
        for (int i = 0; i < 3; ++i) record.end_scale_point[i] = at.coord[i];
    }
};

struct Swept {
    int err = 0;
    GM_swept_body_r_t r{};
    ~Swept() { GM_swept_body_r_f(&r); }
};

TEST(HelicalSweep, VolumeFollowsTheScrewMotionForEveryHandAndPitch) {
    // A disc of area pi at radius 10: pi * 2 pi * 10 per turn.
    struct Case {
        const char* name;
        double turns;
        bool right;
        double pitchIncrement;
        std::size_t faces;
    };
    const Case cases[] = {
        {"right 4 turns", 4, true, 0, 3},
        {"left 4 turns", 4, false, 0, 3},
        {"growing pitch 4 turns", 4, true, 1, 3},
        {"right 10 turns split", 10, true, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double p = 5, length = p * c.turns + c.pitchIncrement * c.turns * c.turns / 2;
        Spring s(1, 10, length);
        Law law(c.turns, c.right, p, c.pitchIncrement, length);
        Swept w;
        ASSERT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_OK);
        ASSERT_EQ(w.r.status, GM_sweep_status_done);
        EXPECT_NEAR(amount(w.r.body), kPi * 2 * kPi * 10 * c.turns, 1e-6 * kPi * 2 * kPi * 10 * c.turns);
        EXPECT_EQ(faces(w.r.body).size(), c.faces);
        EXPECT_EQ(nFaults(w.r.body), 0);
        // the profile and the path are untouched
        EXPECT_NEAR(amount(faces(s.profile).front()), kPi, 1e-9);
    }
}

TEST(HelicalSweep, HandDecidesWhereTheFirstQuarterTurnGoes) {
    // The disc starts at +x in the plane z = 0 turning about +y: a
    // right-handed turn takes it to -z first, a left-handed one to +z.
    for (bool right : {true, false}) {
        SCOPED_TRACE(right);
        Spring s(1, 10, 5);
        Law law(1, right, 5, 0, 5);
        Swept w;
        ASSERT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_OK);
        ASSERT_EQ(w.r.status, GM_sweep_status_done);
        const double z = right ? -10 : 10;
        int result = 0;
        GM_range_o_t o{};
        o.o_t_version = 2;
        GM_range_t r{};
        ASSERT_EQ(GM_TOPOL_range_vector(w.r.body, GM_vector_t{{0, 1.25, z}}, &o, &result, &r), GM_ERR_OK);
        EXPECT_LT(r.distance, 1e-6);
    }
}

TEST(HelicalSweep, TaperScalesLinearlyAlongTheAxis) {
    // Pappus with area A s^2 at radius rc s, s linear in the turn angle.
    const double turns = 4, p = 5, length = 20, scale = 1.2;
    Spring s(1, 10, length);
    Law law(turns, true, p, 0, length);
    law.Taper(scale, GM_vector_t{{10, 0, 0}});
    Swept w;
    ASSERT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_OK);
    ASSERT_EQ(w.r.status, GM_sweep_status_done);
    const double expected =
        2 * kPi * turns * kPi * 10 * (std::pow(scale, 4) - 1) / (4 * (scale - 1));
    EXPECT_NEAR(amount(w.r.body), expected, 1e-5 * expected);
    EXPECT_EQ(nFaults(w.r.body), 0);
}

TEST(HelicalSweep, TracksSideFacesToProfileEdgesAndCapsToPathEnds) {
    // A square profile: four side faces per spine edge, two caps.
    const GM_vector_t sq[5] = {{{9, 0, 0}}, {{11, 0, 0}}, {{11, 1, 0}}, {{9, 1, 0}}, {{9, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, sq, &profile), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_fill_planar_wire(profile), GM_ERR_OK);
    int ne = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(profile, &ne, &e), GM_ERR_OK);
    const std::vector<GM_tag_t> profileEdges = handed(ne, e);
    const GM_vector_t ends[2] = {{{0, 0, 0}}, {{0, 10, 0}}};
    GM_tag_t path = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &path), GM_ERR_OK);
    Law law(2, true, 5, 0, 10);
    Swept w;
    ASSERT_EQ(FuBodyMakeSwept(profile, path, 0, &law.record, &w.r), GM_ERR_OK);
    ASSERT_EQ(w.r.status, GM_sweep_status_done);
    EXPECT_EQ(faces(w.r.body).size(), 6u);
    EXPECT_NEAR(amount(w.r.body), 2.0 * 2 * kPi * 10 * 2, 1e-4);
    int sides = 0, caps = 0;
    for (int i = 0; i < w.r.tracking.n_entries; ++i) {
        const GM_track_entry_t& t = w.r.tracking.entries[i];
        ASSERT_EQ(t.n_originals, 2);
        ASSERT_EQ(t.n_products, 1);
        int cls = 0;
        ASSERT_EQ(GM_ENTITY_ask_class(t.originals[0], &cls), GM_ERR_OK);
        if (cls == GM_CLASS_edge) {
            EXPECT_TRUE(contains(profileEdges, t.originals[0]));
            ++sides;
        } else {
            EXPECT_EQ(cls, GM_CLASS_face);
            ++caps;
        }
    }
    EXPECT_EQ(sides, 4);
    EXPECT_EQ(caps, 2);
}

// Turns that overlap: the disc (2 high along the axis) against itself a turn
// on. A pitch above 2 builds Pappus' volume; below, the turns would overlap
// and be counted twice, so the sweep refuses. A shrinking pitch or a growing
// taper close the turns up only towards the end, where the last whole turn
// is tested.
TEST(HelicalSweep, RefusesTurnsThatOverlap) {
    struct Case {
        const char* name;
        double pitch, increment, scale;
        bool builds;
    };
    const double turns = 4;
    const Case cases[] = {
        {"pitch 2.05 clears the turns", 2.05, 0, 1, true},
        {"pitch 1 overlaps", 1, 0, 1, false},
        {"pitch 1.99 overlaps", 1.99, 0, 1, false},
        // a turn on from the start: p + a/2 = 2.3; from the last whole turn on
        // the pitch has shrunk to p + 3.5 a = 1.8
        {"pitch 2.5 shrinking by 0.4 a turn overlaps at the end", 2.5, -0.4, 1, false},
        {"pitch 2.2 growing by 0.5 a turn clears", 2.2, 0.5, 1, true},
        // the disc grows to radius 1.2 at radius 12 with a pitch of 2.2: the
        // first turn clears (centres 2.26 apart, radii 1 and 1.05), the last
        // one does not (radii 1.15 and 1.2)
        {"pitch 2.2 with the disc growing to 1.2 overlaps at the end", 2.2, 0, 1.2, false},
        {"pitch 2.2 with the disc shrinking to 0.8 clears", 2.2, 0, 0.8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double length = c.pitch * turns + c.increment * turns * turns / 2;
        Spring s(1, 10, length);
        Law law(turns, true, c.pitch, c.increment, length);
        if (c.scale != 1) law.Taper(c.scale, GM_vector_t{{10, 0, 0}});
        Swept w;
        ASSERT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_OK);
        if (!c.builds) {
            EXPECT_EQ(w.r.status, GM_sweep_status_self_intersect);
            EXPECT_EQ(w.r.body, 0);
            continue;
        }
        ASSERT_EQ(w.r.status, GM_sweep_status_done);
        const double expected = c.scale == 1 ? kPi * 2 * kPi * 10 * turns
                                             : 2 * kPi * turns * kPi * 10 * (std::pow(c.scale, 4) - 1) /
                                                   (4 * (c.scale - 1));
        EXPECT_NEAR(amount(w.r.body), expected, 1e-5 * expected);
        EXPECT_EQ(nFaults(w.r.body), 0);
    }
}

TEST(HelicalSweep, RefusesProfilesOnTheAxisAndBadLaws) {
    {
        // every point of the profile on the axis: nothing to turn about
        Spring s(1, 0, 20);
        Law law(4, true, 5, 0, 20);
        law.Taper(1.2, GM_vector_t{{0, 0, 0}});
        Swept w;
        ASSERT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_OK);
        EXPECT_EQ(w.r.status, GM_sweep_status_bad_profile);
        EXPECT_EQ(w.r.body, 0);
    }
    {
        Spring s(1, 10, 20);
        Law law(4, true, 5, 0, 20);
        law.angles[1] = std::numeric_limits<double>::quiet_NaN();
        Swept w;
        EXPECT_EQ(FuBodyMakeSwept(s.profile, s.path, 0, &law.record, &w.r), GM_ERR_bad_argument);
    }
}

}  // namespace
