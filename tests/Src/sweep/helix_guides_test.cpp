// Guide helices of the skinning route: the helix point and its derivative
// against the closed form and finite differences, the guide wire through
// its points, the largest profile radius, and the point counts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "frame/Platform.h"
#include "helix_test_kit.h"
#include "sweep/Helix.h"

using namespace helixkit;

namespace {

TEST(HelixGuides, PointAndDerivativeFollowTheClosedForm) {
    const tagGPosition s{1, 2, 3};
    const tagGUnitVector d{0, 0, 1}, u{1, 0, 0};
    struct Row {
        const char* name;
        double pitch, increment, taper, hand;
    };
    const Row rows[] = {{"constant right", 5, 0, 0, 1}, {"constant left", 5, 0, 0, -1},
                        {"growing pitch", 5, 1, 0, 1}, {"taper", 5, 0, 0.1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (double theta : {0.0, 1.0, 2 * kPi, 7.5}) {
            tagGPosition p{};
            tagGVector dp{};
            tb::helix::EvaluateHelixPoint(&s, &d, r.pitch, r.increment, &u, 10, r.taper, r.hand, theta, &p, &dp);
            const double z = r.pitch * theta / (2 * kPi) + r.increment * theta * theta / (8 * kPi * kPi);
            const double rho = 10 - std::tan(r.taper) * z;
            EXPECT_NEAR(p.x, 1 + rho * std::cos(theta), 1e-12);
            EXPECT_NEAR(p.y, 2 + r.hand * rho * std::sin(theta), 1e-12);
            EXPECT_NEAR(p.z, 3 + z, 1e-12);
            // the derivative by finite differences
            const double h = 1e-6;
            tagGPosition a{}, b{};
            tagGVector unused{};
            tb::helix::EvaluateHelixPoint(&s, &d, r.pitch, r.increment, &u, 10, r.taper, r.hand, theta - h, &a, &unused);
            tb::helix::EvaluateHelixPoint(&s, &d, r.pitch, r.increment, &u, 10, r.taper, r.hand, theta + h, &b, &unused);
            EXPECT_NEAR(dp.x, (b.x - a.x) / (2 * h), 1e-6);
            EXPECT_NEAR(dp.y, (b.y - a.y) / (2 * h), 1e-6);
            EXPECT_NEAR(dp.z, (b.z - a.z) / (2 * h), 1e-6);
        }
    }
}

TEST(HelixGuides, GuideWirePassesThroughItsPoints) {
    const tagGPosition s{0, 0, 0};
    const tagGUnitVector d{0, 0, 1}, u{1, 0, 0};
    const int n = tb::helix::HelixGuidePointCount(10, 0, 20, 8 * kPi, 1.0);
    EXPECT_GE(n, 4);
    std::vector<tagGPosition> points(n);
    std::vector<tagGVector> derivatives(n);
    std::vector<double> parameters(n);
    for (int k = 0; k < n; ++k) {
        parameters[k] = 8 * kPi * k / (n - 1);
        tb::helix::EvaluateHelixPoint(&s, &d, 5, 0, &u, 10, 0, 1, parameters[k], &points[k], &derivatives[k]);
    }
    // the last point lies the axis length along the axis
    EXPECT_NEAR(points.back().z, 20, 1e-12);
    int wire = 0;
    ASSERT_EQ(tb::helix::MakeHelixGuideWire(points, derivatives, parameters, &wire), 0);
    ASSERT_NE(wire, 0);
    for (int k = 0; k < n; k += std::max(1, n / 7)) {
        bool found = false;
        double distance = 1;
        ASSERT_EQ(pf::TopolRangeVector(wire, points[k], &found, &distance), GM_ERR_OK);
        EXPECT_LT(distance, 1e-9) << "point " << k;
    }
    // a fraction of a turn or an accuracy near 0 still gives 4 points
    EXPECT_EQ(tb::helix::HelixGuidePointCount(10, 0, 0.1, 0.1, 1.0), 4);
    EXPECT_EQ(tb::helix::HelixGuidePointCount(10, 0, 20, 8 * kPi, 1e-9), 4);
    EXPECT_EQ(tb::helix::HelixPointCount(10, 5, 0, 20, 0, 1.0), n);
    pf::DeleteIfAlive(wire);
}

TEST_F(HelixScene, LargestProfileRadiusAndProfilesOnTheAxis) {
    // one vertex on the axis, the others off it: the largest distance
    auto off = Polygon({{0, 0}, {4, 0}, {3, 2}});
    int wire = 0;
    ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, off->GetUnknown(), nullptr, &wire), S_OK);
    const tagGPosition s{0, 0, 0};
    const tagGUnitVector d{0, 0, 1};
    double r = 0;
    EXPECT_EQ(tb::helix::HelixProfileMaxRadius(wire, &r, &s, &d), 0);
    EXPECT_NEAR(r, 4, 1e-12);
    pf::DeleteIfAlive(wire);
    // a profile on the axis line itself: no radius, status 3
    auto on = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    on->Line({0, 0, 0}, {0, 0, 5});
    ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, on->GetUnknown(), nullptr, &wire), S_OK);
    EXPECT_EQ(tb::helix::HelixProfileMaxRadius(wire, &r, &s, &d), 3);
    pf::DeleteIfAlive(wire);
    // a whole circle is one ring edge without vertices: measured at the
    // start of its curve
    ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, WholeCircle(1, 10)->GetUnknown(), nullptr, &wire), S_OK);
    EXPECT_EQ(tb::helix::HelixProfileMaxRadius(wire, &r, &s, &d), 0);
    EXPECT_NEAR(r, 11, 1e-9);
    pf::DeleteIfAlive(wire);
}

// A disc centred on the axis whose two arcs end on it: its centre and every
// edge end lie on the axis, so no radius is found and a taper cannot scale
// the profile: the default route fails with 3 and builds nothing.
TEST_F(HelixScene, TaperedProfileWithEveryEndOnTheAxisFails) {
    auto disc = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    disc->Arc({0, 0, 0}, {0, 0, 2}, {0, 0, 1});
    disc->Arc({0, 0, 2}, {0, 0, 0}, {0, 0, 1});
    int wire = 0;
    ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, disc->GetUnknown(), nullptr, &wire), S_OK);
    ASSERT_EQ(pf::BodyFillPlanarWire(wire), GM_ERR_OK);
    const tagGPosition a{0, 0, 0}, b{0, 0, 20};
    int body = -1, touch = -1;
    EXPECT_EQ(tb::helix::JMCreateHelixBody(nullptr, 0, 5, 0, wire, &a, &b, 5, 0, nullptr, 1.0, 0.05, 1, &body, &touch,
                                           1.0),
              3);
    EXPECT_EQ(body, 0);
    pf::DeleteIfAlive(wire);
}

}  // namespace
