// The kernel helical route ("VORNAK_HELIX"): the spring through the kernel's
// helical surfaces sewn with their caps, or swept along the kernel's helical
// curve ("VORNAK_HELIX_SWEEP"), against Pappus' theorem and the default
// route; a spiralling (tapered) helix; names that survive a pitch change;
// the journals and the timing line under debug flag 5.
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "helix_test_kit.h"
#include "sweep/Helix.h"

using namespace helixkit;

namespace {

constexpr double kRouteSpringPerTurn = kPi * 2 * kPi * 10;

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

std::vector<int> HelixKernelRouteFaces(int body) {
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

HelixInputs HelixKernelRouteInputs(void (*f)(HelixInputs&)) {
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
    bool wholeCircle = false;  // the circle as one closed edge, not two arcs
};
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

class KernelRouteTable : public HelixScene, public ::testing::WithParamInterface<KernelCase> {};

// The circle of radius 1 at radius 10: pi * 2 pi * 10 a turn, as the default
// route gives it; two side faces (one per arc) and two caps.
TEST_P(KernelRouteTable, SpringAgainstPappus) {
    const KernelCase& c = GetParam();
    const KernelOptions options(c.sweep);
    auto f = Helix("JMHelixProtrusionFunction", false, {c.wholeCircle ? WholeCircle(1, 10) : Circle(1, 10)}, c.in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = Body();
    ASSERT_NE(body, 0);
    EXPECT_NEAR(BodyVolume(body), c.volume, c.volume * 1e-5);
    EXPECT_EQ(HelixKernelRouteFaces(body).size(), c.faces);
    EXPECT_TRUE(pf::DebugCheckBody(body, "kernel route"));
    const GM_box_t box = BodyBox(body);
    EXPECT_NEAR(box.coord[5] - box.coord[2] - 2.0, c.axialLength, 1e-3);
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(body, f->NamingId(), named), S_OK);
    EXPECT_EQ(named.size(), HelixKernelRouteFaces(body).size());
}

INSTANTIATE_TEST_SUITE_P(
    KernelRoute, KernelRouteTable,
    ::testing::Values(
        KernelCase{"surfaces_right_hand", false, HelixInputs{}, 4 * kRouteSpringPerTurn, 20, 4},
        KernelCase{"surfaces_left_hand", false, HelixKernelRouteInputs([](HelixInputs& i) { i.direction = 1; }), 4 * kRouteSpringPerTurn,
                   20, 4},
        KernelCase{"surfaces_ten_turns", false, HelixKernelRouteInputs([](HelixInputs& i) { i.turns = 10; }), 10 * kRouteSpringPerTurn,
                   50, 4},
        KernelCase{"sweep_right_hand", true, HelixInputs{}, 4 * kRouteSpringPerTurn, 20, 4},
        KernelCase{"sweep_left_hand", true, HelixKernelRouteInputs([](HelixInputs& i) { i.direction = 1; }), 4 * kRouteSpringPerTurn, 20,
                   4},
        // the kernel helix has no growth of the pitch: the default route
        // builds it (5 * 4 + 16 / 2 long; 4 faces)
        KernelCase{"pitch_increment_takes_the_default_route", false, HelixKernelRouteInputs([](HelixInputs& i) { i.endPitch = 9; }),
                   4 * kRouteSpringPerTurn, 28, 4},
        // one closed edge: one side face (its seam inside it) and the two
        // caps, each bounded by the whole circle
        KernelCase{"surfaces_whole_circle", false, HelixInputs{}, 4 * kRouteSpringPerTurn, 20, 3, true},
        KernelCase{"surfaces_whole_circle_left_hand_ten_turns", false, HelixKernelRouteInputs([](HelixInputs& i) {
                       i.direction = 1;
                       i.turns = 10;
                   }),
                   10 * kRouteSpringPerTurn, 50, 3, true},
        KernelCase{"sweep_whole_circle", true, HelixInputs{}, 4 * kRouteSpringPerTurn, 20, 3, true}));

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
    EXPECT_EQ(HelixKernelRouteFaces(Body()).size(), 4u);
    // the end cap lies 4 spirals farther out: the box reaches 11 + 4 s
    EXPECT_NEAR(BodyBox(Body()).coord[3], 11 + 4 * spiral, 1e-3);
}

// Turns that overlap on either kernel sub-route: the disc (2 high) carried
// one turn on moves by the pitch and, with a spiral, outwards by
// p tan(taper). Closer than 2 the build is refused (21588) and the part (a
// rod the spring would join) is left as it was; the surface sub-route's
// sheets each see one edge only, so the whole profile is tested before they
// are made. A pitch of 1.95 whose spiral moves the disc 0.7 outwards a turn
// clears (2.07 apart) and builds about pi 2 pi N (10 + N s / 2) (on the
// sweep sub-route the spiral leans the disc off the meridian a little).
TEST_F(HelixScene, KernelRoutesRefuseTurnsThatOverlap) {
    struct Row {
        const char* name;
        bool sweep;
        double pitch, spiral;
        bool builds;
    };
    const Row rows[] = {{"sweep, pitch 2.05", true, 2.05, 0, true},
                        {"sweep, pitch 1", true, 1, 0, false},
                        {"sweep, pitch 1.95", true, 1.95, 0, false},
                        {"sweep, pitch 1.95, spiral 0.7", true, 1.95, 0.7, true},
                        {"sweep, pitch 1.5, spiral 0.7", true, 1.5, 0.7, false},
                        {"surfaces, pitch 2.05", false, 2.05, 0, true},
                        {"surfaces, pitch 1", false, 1, 0, false},
                        {"surfaces, pitch 1.95", false, 1.95, 0, false},
                        {"surfaces, pitch 1.95, spiral 0.7", false, 1.95, 0.7, true},
                        {"surfaces, pitch 1.5, spiral 0.7", false, 1.5, 0.7, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const KernelOptions options(row.sweep);
        HelixInputs in;
        in.pitch = row.pitch;
        in.axisEnd = {0, 0, 4 * row.pitch};
        if (row.spiral > 0) {
            in.taperAngle = std::atan(row.spiral / row.pitch);
            in.taperSense = 5;
        }
        if (!row.builds) {
            ExpectSpringOnRodRefused(in, pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect));
            continue;
        }
        auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const double expected = kPi * 2 * kPi * 4 * (10 + 4 * row.spiral / 2);
        EXPECT_NEAR(BodyVolume(Body()), expected, expected * (row.sweep ? (row.spiral > 0 ? 5e-5 : 1e-6) : 1e-5));
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "kernel spring"));
        EXPECT_EQ(HelixKernelRouteFaces(Body()).size(), 4u);
    }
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
        ASSERT_EQ(HelixKernelRouteFaces(Body()).size(), 6u);
        EXPECT_NEAR(BodyVolume(Body()), 2.0 * 2 * kPi * 10 * 2, 2.0 * 2 * kPi * 10 * 2 * 2e-5);
        std::vector<int> before;
        for (int face : HelixKernelRouteFaces(Body())) before.push_back(NameOf(face));
        std::sort(before.begin(), before.end());
        EXPECT_EQ(std::count(before.begin(), before.end(), -1), 0);
        EXPECT_EQ(std::count(before.begin(), before.end(), 0), 2);

        f->Inputs()->ValueAt(7)->SetValue(6.0);
        r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        std::vector<int> after;
        for (int face : HelixKernelRouteFaces(Body())) after.push_back(NameOf(face));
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

std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Fixed16(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16f", v);
    return buf;
}

std::string Round17(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Under debug flag 5 the kernel route journals what it hands the kernel:
// the surface sub-route the helix's inputs (hand, turns, pitch, spiral and
// the curve tolerance p / (N^3 e)), the bodies it sews (the two caps and one
// sheet per profile edge) and the sew's status; the sweep sub-route the
// swept-body record and result. The build appends its timing line with the
// document's file name and the tolerance it used, and the protrusion its
// boolean line, to "helixtimes.txt". Everything lands in the private
// diagnostics directory, and nothing is written without the flag.
TEST_F(HelixScene, KernelRouteJournalsAndTimesUnderFlag5) {
    const std::filesystem::path dir = pf::DiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    const std::filesystem::path times = dir / "helixtimes.txt";
    const std::filesystem::path journal = dir / "kernel_calls.journal";
    const int n = tb::helix::HelixPointCount(11.0, 5.0, 0.0, 20.0, -0.0, 1.0);
    const double surfaceTolerance = 5.0 / (double(n) * n * n * 2.71828);
    struct Case {
        bool sweep;
        bool wholeCircle;
        std::vector<std::string> journalLines;
        double tolerance;
        std::size_t sewnBodies;  // 0: no sew
    };
    const Case cases[] = {
        {false, false,
         {"helix label=\"", " edges=[", " axis=(0,0,0;0,0,1) hand=32761 turns=[0,4] pitch=5 spiral=0 tolerance=" +
                                             Round17(surfaceTolerance) + "\n",
          "helix-sew label=\"", "helix-sew-result label=\""},
         surfaceTolerance, 4},
        {false, true, {" hand=32761 turns=[0,4] pitch=5 spiral=0 tolerance=" + Round17(surfaceTolerance) + "\n"},
         surfaceTolerance, 3},
        {true, false, {"sweep label=\"", " edge=0 options=v8\n", "sweep-result label=\"", "status=0 result=21580 "},
         1e-4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sweep ? "sweep" : "surfaces") + (c.wholeCircle ? ", whole circle" : ""));
        SetUp();
        doc_->SetFileName("spring.tbp");
        std::filesystem::remove(times);
        std::filesystem::remove(journal);
        const KernelOptions options(c.sweep);
        // without the flag nothing is written
        auto quiet = Helix("JMHelixProtrusionFunction", false, {c.wholeCircle ? WholeCircle(1, 10) : Circle(1, 10)},
                           HelixInputs{});
        ASSERT_EQ(doc_->Recompute(quiet.Get()).status, S_OK);
        EXPECT_FALSE(std::filesystem::exists(times));
        EXPECT_FALSE(std::filesystem::exists(journal));

        SetUp();
        doc_->SetFileName("spring.tbp");
        setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
        auto f = Helix("JMHelixProtrusionFunction", false, {c.wholeCircle ? WholeCircle(1, 10) : Circle(1, 10)},
                       HelixInputs{});
        const RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 4 * kRouteSpringPerTurn, 4 * kRouteSpringPerTurn * 1e-5);

        const std::string text = ReadAll(journal.string());
        for (const std::string& line : c.journalLines) EXPECT_NE(text.find(line), std::string::npos) << line << text;
        if (c.sewnBodies) {
            // the sew's inputs: the caps, then a sheet per edge; it succeeded
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m, std::regex("helix-sew label=\"[^\"]*\" name=\"[^\"]*\" "
                                                              "bodies=\\[([0-9,]*)\\] tolerance=([^ ]+) options=none")))
                << text;
            EXPECT_EQ(std::size_t(std::count(m[1].first, m[1].second, ',')) + 1, c.sewnBodies);
            EXPECT_EQ(m[2].str(), Round17(c.tolerance));
            EXPECT_NE(text.find("status=0", text.find("helix-sew-result")), std::string::npos) << text;
        }
        const std::string timing = ReadAll(times.string());
        EXPECT_TRUE(std::regex_search(
            timing, std::regex("^FileName : spring\\.tbp, FeatureName : [^,]*, TimeTaken for HelixCurve : [0-9]+, "
                               "TimeTaken for HelixSolid : [0-9]+, TimeTaken for Helix : [0-9]+ TimeTaken for QX "
                               "BodyCheck : 0\n\t Tolerance used for GMK Helix : " +
                               std::regex_replace(Fixed16(c.tolerance), std::regex("\\."), "\\.") +
                               "\n\t BooleanTime : [0-9]+, TotalTimeForHelix : [0-9]+\n$")))
            << timing;
        std::filesystem::remove(times);
        std::filesystem::remove(journal);
    }
}

// A build that fails before any stopwatch stops still appends its timing
// line under flag 5, with four zeros and no tolerance line, on either route.
TEST_F(HelixScene, FailedBuildTimesZerosUnderFlag5) {
    const std::filesystem::path times = std::filesystem::path(pf::DiagnosticsDirectory()) / "helixtimes.txt";
    for (const bool kernel : {false, true}) {
        SCOPED_TRACE(kernel ? "kernel route" : "default route");
        std::filesystem::remove(times);
        std::optional<KernelOptions> options;
        if (kernel) options.emplace(false);
        setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
        const tagGPosition a{0, 0, 0}, b{0, 0, 20};
        int body = -1, touch = -1;
        const int status =
            tb::helix::JMCreateHelixBody(nullptr, 0, 5, 0, 0, &a, &b, 5, 0, nullptr, 1.0, 0, 1, &body, &touch, 1.0);
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        EXPECT_NE(status, 0);
        EXPECT_EQ(body, 0);
        EXPECT_TRUE(std::regex_match(ReadAll(times.string()),
                                     std::regex("FileName : , FeatureName : [^,]*, TimeTaken for HelixCurve : 0, "
                                                "TimeTaken for HelixSolid : 0, TimeTaken for Helix : 0 TimeTaken for "
                                                "QX BodyCheck : 0\n")))
            << ReadAll(times.string());
        std::filesystem::remove(times);
    }
}

}  // namespace
