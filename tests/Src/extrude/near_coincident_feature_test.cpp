// Bosses and pockets on near-coincident geometry, recomputed as a host
// recomputes them, on a 100 x 80 x 40 block: a triangular plug a micron
// wider than the pocket it goes into, and a round boss or pocket beside
// channels that open into the top face (extruded, and revolved as the
// kernel's own cylinder is made). Each recompute posts the volume the
// set operation gives (worked out by hand below), or fails cleanly with a
// feature error and the part exactly as it was; a success with the wrong
// body is the fault these cases guard against.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kNearX = 100, kNearY = 80, kNearZ = 40;
constexpr double kNearBlock = kNearX * kNearY * kNearZ;
// Extrusion sides: against the profile plane's normal, along it.
constexpr double kAgainstNormal = 1, kAlongNormal = 2;
// The revolve's extent token for a full turn.
constexpr int kFullTurn = 17;

bool NearValid(int body) {
    GM_logical_t valid = 0;
    return body && GM_TEST_check_body(body, &valid) == GM_ERR_OK && valid;
}

class NearCoincidentFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto f = AddBaseBlock(doc_.Get(), kNearX, kNearY, kNearZ);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), kNearBlock, 1e-6);
    }

    int Body() const { return doc_->Part()->Body(); }

    // A regular triangle of circumradius r about the vertical axis through
    // (x, y) in the plane at height z, its first corner turned by the angle
    // (degrees) from +x.
    ComPtr<HostProfile> Triangle(double r, double turn, double x, double y, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        std::vector<tagGPosition> corners;
        for (int i = 0; i < 3; ++i) {
            const double a = (turn + 120.0 * i) * kDeg;
            corners.push_back(tagGPosition{x + r * std::cos(a), y + r * std::sin(a), z});
        }
        for (int i = 0; i < 3; ++i) p->Line(corners[(size_t)i], corners[(size_t)(i + 1) % 3]);
        return p;
    }

    // A circle of radius r about the vertical axis through (x, y) at height z.
    ComPtr<HostProfile> Circle(double r, double x, double y, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc({x + r, y, z}, {x - r, y, z}, {x, y, z}).Arc({x - r, y, z}, {x + r, y, z}, {x, y, z});
        return p;
    }

    // A protrusion or cutout of the profile on the part, one side, finite.
    RecomputeResult Extrude(const char* function, const ComPtr<HostProfile>& profile, double side, double distance) {
        auto f = doc_->AddFeature(function, 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, side).Value(6, distance);
        f->SetRecompute(function, std::move(args));
        return doc_->Recompute(f.Get());
    }

    // A full turn of the rectangle x..x + r, z..z + height in the plane
    // through (x, y) square to y about the vertical axis through (x, y): a
    // cylinder whose one round face has its seam at +x, as the kernel's own
    // cylinder has.
    RecomputeResult Revolve(const char* function, double r, double x, double y, double z, double height) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Line({x, y, z}, {x + r, y, z}).Line({x + r, y, z}, {x + r, y, z + height});
        p->Line({x + r, y, z + height}, {x, y, z + height}).Line({x, y, z + height}, {x, y, z});
        auto f = doc_->AddFeature(function, 2, 5);
        auto args = std::make_unique<ArgTable>(20);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        auto axis = doc_->AddLine(tagGPosition{x, y, 0}, tagGUnitVector{0, 0, 1});
        args->Value(3, kFullTurn).Value(4, kAlongNormal);
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        args->Value(7, 2 * kPi);
        f->SetRecompute(function, std::move(args));
        return doc_->Recompute(f.Get());
    }

    // A success must post a valid body of the expected volume; a failure
    // must post a feature error and leave the part's body, volume and faces
    // as they were.
    void ExpectRightOrRefused(const RecomputeResult& r, double before, int facesBefore, double expected,
                              double slack) const {
        if (r.status == S_OK) {
            EXPECT_EQ(r.featureError, 0);
            EXPECT_TRUE(NearValid(Body()));
            EXPECT_NEAR(BodyVolume(Body()), expected, slack);
            return;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), before, 1e-9 * before);
        EXPECT_EQ(BodyFaceCount(Body()), facesBefore);
        EXPECT_TRUE(NearValid(Body()));
    }

    ComPtr<HostDocument> doc_;
};

double TriangleArea(double r) { return 3 * std::sqrt(3.0) / 4 * r * r; }

// A triangular pocket (circumradius 4 about (7.5, 71.5), turned 43.2867
// degrees, floor z = 22.5), then a boss of the same triangle, as wide or a
// micron wider, from z = 35 to 41: it adds the plug in the pocket's top and
// a boss 1 high over the top face, 20.785 x 6 = 124.708, and leaves the
// pocket below z = 35 a void. The micron wider plug once added nothing and
// posted success.
TEST_F(NearCoincidentFeatures, PlugAMicronWiderThanItsPocket) {
    constexpr double kR = 4, kTurn = 43.2867, kAx = 7.5, kAy = 71.5, kFloor = 22.5, kPlugBottom = 35, kPlugTop = 41;
    for (double grow : {0.0, 1e-6}) {
        SCOPED_TRACE(grow);
        SetUp();
        RecomputeResult r = Extrude("JMCutoutFunction", Triangle(kR, kTurn, kAx, kAy, kNearZ), kAgainstNormal,
                                    kNearZ - kFloor);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        const double pocketed = BodyVolume(Body());
        ASSERT_NEAR(pocketed, kNearBlock - TriangleArea(kR) * (kNearZ - kFloor), 1e-6);
        const int faces = BodyFaceCount(Body());
        r = Extrude("JMProtrusionFunction", Triangle(kR + grow, kTurn, kAx, kAy, kPlugBottom), kAlongNormal,
                    kPlugTop - kPlugBottom);
        // the plug's excess over the pocket (1.4e-4 at most) is within the slack
        ExpectRightOrRefused(r, pocketed, faces, pocketed + TriangleArea(kR) * (kPlugTop - kPlugBottom), 1e-3);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        // outside: the block's 6, the boss's 3 walls and top; the void: 3
        // walls, floor and ceiling
        EXPECT_EQ(BodyFaceCount(Body()), 15);
    }
}

// Moves a kernel body by (x, y, z).
void NearMove(int body, double x, double y, double z) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

// Turns a kernel body about an axis through the origin.
void NearTurn(int body, GM_vector_t axis, double angle) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, axis, angle, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

void NearCut(int body, int tool) {
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.side = GM_boolean_keep_both;
    o.check_result = 1;
    o.tolerance = 1e-5;
    GM_boolean_r_t r{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &r), GM_ERR_OK);
    GM_boolean_r_f(&r);
}

// The block's channels opening into the top face near (11, 38.5), cut into
// the part's body by the kernel: a slot x 11.5..14, z 29..41 across y; a
// round channel r 2.5 along y at (x 6, z 37.5); one r 4.5 along x at
// (y 34.5, z 35.5); a spherical dimple r 2 at (8, 37.5, 40).
void CutChannels(int body) {
    int slot = 0;
    ASSERT_EQ(GM_TEST_make_block(2.5, 82, 12, &slot), GM_ERR_OK);
    NearMove(slot, 11.5, -1, 29);
    NearCut(body, slot);
    int alongY = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(2.5, 82, &alongY), GM_ERR_OK);
    NearTurn(alongY, GM_vector_t{{1, 0, 0}}, -kPi / 2);
    NearMove(alongY, 6, -1, 37.5);
    NearCut(body, alongY);
    int alongX = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(4.5, 102, &alongX), GM_ERR_OK);
    NearTurn(alongX, GM_vector_t{{0, 1, 0}}, kPi / 2);
    NearMove(alongX, -1, 34.5, 35.5);
    NearCut(body, alongX);
    int dimple = 0;
    ASSERT_EQ(GM_TEST_make_sphere(2, &dimple), GM_ERR_OK);
    NearMove(dimple, 8, 37.5, 40);
    NearCut(body, dimple);
}

// A round boss or pocket r 3 about (11, 38.5) from z = 37.5 up 4.5 beside
// those channels: 24.80 of its 127.23 lies in material, so the boss adds
// 102.44 and the pocket takes 24.80. Both once posted success with the part
// unchanged.
TEST_F(NearCoincidentFeatures, RoundBossOrPocketBesideChannelsOpeningIntoTheTop) {
    constexpr double kR = 3, kX = 11, kY = 38.5, kBottom = 37.5, kHeight = 4.5, kShared = 24.80;
    // the figures' rounding, and the volume integral's error over the long
    // channel faces (about 1e-6 of the block's)
    constexpr double kRounding = 0.05, kIntegral = 1e-6;
    const double toolVolume = kPi * kR * kR * kHeight;
    struct Row {
        const char* function;
        bool revolved;  // a full turn of a rectangle: the round face's seam at +x, on the slot's wall x = 14
        double change;
    } rows[] = {{"JMProtrusionFunction", false, toolVolume - kShared},
                {"JMCutoutFunction", false, -kShared},
                {"JMRevolvedProtrusionFunction", true, toolVolume - kShared},
                {"JMRevolvedCutoutFunction", true, -kShared}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        SetUp();
        CutChannels(Body());
        ASSERT_TRUE(NearValid(Body()));
        const double before = BodyVolume(Body());
        const int faces = BodyFaceCount(Body());
        const RecomputeResult r = row.revolved ? Revolve(row.function, kR, kX, kY, kBottom, kHeight)
                                               : Extrude(row.function, Circle(kR, kX, kY, kBottom), kAlongNormal,
                                                         kHeight);
        ExpectRightOrRefused(r, before, faces, before + row.change, kRounding + kIntegral * before);
    }
}

}  // namespace
