// The kernel helical route ("VORNAK_HELIX"): the spring through the kernel's
// helical surfaces sewn with their caps, or swept along the kernel's helical
// curve ("VORNAK_HELIX_SWEEP"), against Pappus' theorem and the default
// route; a spiralling (tapered) helix; names that survive a pitch change.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "frame/Platform.h"
#include "helix_test_kit.h"
#include "sweep/Helix.h"

using namespace helixkit;

namespace {

constexpr double kSpringPerTurn = kPi * 2 * kPi * 10;

// The route's options for one test.
class KernelOptions {
public:
    explicit KernelOptions(bool sweep) {
        setenv("TARNBROOK_OPTION_VORNAK_HELIX", "1", 1);
        if (sweep) setenv("TARNBROOK_OPTION_VORNAK_HELIX_SWEEP", "1", 1);
    }
    ~KernelOptions() {
        unsetenv("TARNBROOK_OPTION_VORNAK_HELIX");
        unsetenv("TARNBROOK_OPTION_VORNAK_HELIX_SWEEP");
    }
};

std::vector<int> Faces(int body) {
    std::vector<int> f;
    pf::BodyAskFaces(body, f);
    return f;
}

int NameOf(int face) {
    int ids[8] = {};
    int n = 0;
    pf::AskNameIds(face, ids, 8, &n);
    return n > 0 ? ids[0] : -1;
}

HelixInputs Inputs(void (*f)(HelixInputs&)) {
    HelixInputs in;
    f(in);
    return in;
}

struct KernelCase {
    const char* name;
    bool sweep;
    HelixInputs in;
    double volume;
    double axialLength;  // of the body's box along z, less the profile's 2
    std::size_t faces;
};
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class KernelRouteTable : public HelixScene, public ::testing::WithParamInterface<KernelCase> {};

// The circle of radius 1 at radius 10: pi * 2 pi * 10 a turn, as the default
// route gives it; two side faces (one per arc) and two caps.
TEST_P(KernelRouteTable, SpringAgainstPappus) {
    const KernelCase& c = GetParam();
    const KernelOptions options(c.sweep);
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, c.in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = Body();
    ASSERT_NE(body, 0);
    EXPECT_NEAR(BodyVolume(body), c.volume, c.volume * 1e-5);
    EXPECT_EQ(Faces(body).size(), c.faces);
    EXPECT_TRUE(pf::DebugCheckBody(body, "kernel route"));
    const GM_box_t box = BodyBox(body);
    EXPECT_NEAR(box.coord[5] - box.coord[2] - 2.0, c.axialLength, 1e-3);
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(body, f->NamingId(), named), S_OK);
    EXPECT_EQ(named.size(), Faces(body).size());
}

INSTANTIATE_TEST_SUITE_P(
    KernelRoute, KernelRouteTable,
    ::testing::Values(
        KernelCase{"surfaces_right_hand", false, HelixInputs{}, 4 * kSpringPerTurn, 20, 4},
        KernelCase{"surfaces_left_hand", false, Inputs([](HelixInputs& i) { i.direction = 1; }), 4 * kSpringPerTurn,
                   20, 4},
        KernelCase{"surfaces_ten_turns", false, Inputs([](HelixInputs& i) { i.turns = 10; }), 10 * kSpringPerTurn,
                   50, 4},
        KernelCase{"sweep_right_hand", true, HelixInputs{}, 4 * kSpringPerTurn, 20, 4},
        KernelCase{"sweep_left_hand", true, Inputs([](HelixInputs& i) { i.direction = 1; }), 4 * kSpringPerTurn, 20,
                   4},
        // the kernel helix has no growth of the pitch: the default route
        // builds it (5 * 4 + 16 / 2 long; 4 faces)
        KernelCase{"pitch_increment_takes_the_default_route", false, Inputs([](HelixInputs& i) { i.endPitch = 9; }),
                   4 * kSpringPerTurn, 28, 4}));

// A spiral: the profile is carried rigidly outwards by p tan(taper) a turn,
// so its centre's radius grows linearly in the turn angle and the volume is
// the area times the mean path of the centre, pi 2 pi N (10 + N s / 2).
TEST_F(HelixScene, KernelRouteSpiralCarriesTheProfileOutwards) {
    const KernelOptions options(false);
    HelixInputs in;
    in.taperAngle = 0.05;
    in.taperSense = 5;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double spiral = 5.0 * std::tan(0.05);
    const double expected = kPi * 2 * kPi * 4 * (10 + 4 * spiral / 2);
    EXPECT_NEAR(BodyVolume(Body()), expected, expected * 1e-5);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "kernel spiral"));
    EXPECT_EQ(Faces(Body()).size(), 4u);
    // the end cap lies 4 spirals farther out: the box reaches 11 + 4 s
    EXPECT_NEAR(BodyBox(Body()).coord[3], 11 + 4 * spiral, 1e-3);
}

// A rectangle on the kernel route: six faces, each named once (the caps
// share the cap id), and the names stay when the pitch changes and the part
// regenerates.
TEST_F(HelixScene, KernelRouteNamesSurviveAPitchChange) {
    for (const bool sweep : {false, true}) {
        SCOPED_TRACE(sweep ? "sweep" : "surfaces");
        SetUp();
        const KernelOptions options(sweep);
        auto profile = Polygon({{9, 0}, {11, 0}, {11, 1}, {9, 1}});
        HelixInputs in;
        in.turns = 2;
        auto f = Helix("JMHelixProtrusionFunction", false, {profile}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_EQ(Faces(Body()).size(), 6u);
        EXPECT_NEAR(BodyVolume(Body()), 2.0 * 2 * kPi * 10 * 2, 2.0 * 2 * kPi * 10 * 2 * 2e-5);
        std::vector<int> before;
        for (int face : Faces(Body())) before.push_back(NameOf(face));
        std::sort(before.begin(), before.end());
        EXPECT_EQ(std::count(before.begin(), before.end(), -1), 0);
        EXPECT_EQ(std::count(before.begin(), before.end(), 0), 2);

        f->Inputs()->ValueAt(7)->SetValue(6.0);
        r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        std::vector<int> after;
        for (int face : Faces(Body())) after.push_back(NameOf(face));
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        EXPECT_NEAR(BodyBox(Body()).coord[5], 13.0, 1e-3);
        EXPECT_NEAR(BodyVolume(Body()), 2.0 * 2 * kPi * 10 * 2, 2.0 * 2 * kPi * 10 * 2 * 2e-5);
    }
}

// The sweep along one helical edge keeps one side face per profile edge
// only up to four turns; a longer helix splits them, which that sub-route
// refuses (999): a clean failure that leaves the part without a body.
TEST_F(HelixScene, KernelSweepOfSplitSideFacesFailsCleanly) {
    const KernelOptions options(true);
    HelixInputs in;
    in.turns = 10;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_TRUE(FAILED(r.status));
    EXPECT_NE(r.featureError, 0);
    EXPECT_EQ(Body(), 0);
}

}  // namespace
