// Point-wise variable rounds: radii interpolated by arc length at the chain
// vertices that have none, as the round report lists them, and the
// geometry that results.

#include "round_fixture.h"

#include <coreutil/diagnostics.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using namespace roundfx;

namespace {

// A block whose bottom front edge is split at x = 10 and x = 30 into a
// smooth chain of three edges.
int SplitBlock() {
    int b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    for (double x : {10.0, 30.0}) {
        const int e = EdgeAt(b, x + 1, 0, 0);
        GM_POINT_sf_t sf{{{x, 0, 0}}};
        int point = 0, v = 0, ne = 0;
        EXPECT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_imprint_point(e, point, &v, &ne), GM_ERR_OK);
    }
    return b;
}

struct Scoped {
    Scoped() { setenv("TARNBROOK_DEBUG_FLAGS", "5", 1); }
    ~Scoped() { unsetenv("TARNBROOK_DEBUG_FLAGS"); }
};

// Radius by x of every "Position ... Radius" line of the reports written since.
std::map<long, double> ReportedRadii(const std::string& name) {
    std::ifstream in(JDiagnosticsDirectory() + "/" + name);
    std::map<long, double> out;
    std::string line;
    while (std::getline(in, line)) {
        double x, y, z, r;
        if (std::sscanf(line.c_str(), "Position : (%lf, %lf, %lf), Radius : %lf", &x, &y, &z, &r) == 4)
            out[std::lround(x)] = r;
    }
    return out;
}

HRESULT RunVariable(int body, const std::vector<int>& edges, const std::vector<tagGPosition>& points,
                    const std::vector<double>& radii, int* featureError, int* warning) {
    TAG_LIST sets[1];
    for (int e : edges) sets[0].Add(e);
    double kinds[1] = {2.0}, setRadii[1] = {0.0};
    RoundOptions o;
    InitRoundOptions(&o, 'B', 'D', 'G');
    std::vector<tagGPosition> p = points;
    std::vector<double> r = radii;
    return JMApiRound(nullptr, 1, sets, kinds, setRadii, static_cast<int>(p.size()), p.data(),
                      static_cast<int>(r.size()), r.data(), &o, body, featureError, warning, -1, 13, 10, 0, nullptr,
                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(RoundVariableTest, OpenChainInterpolatesByArcLength) {
    Scoped flags;
    const int b = SplitBlock();
    const std::vector<int> chain{EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)};
    int fe = 0, warning = 0;
    // the report of this call is the next one made: find it by its content
    ASSERT_EQ(RunVariable(b, chain, {{0, 0, 0}, {40, 0, 0}}, {1.0, 3.0}, &fe, &warning), S_OK) << fe;
    std::map<long, double> radii;
    int report = -1;
    for (int n = 0; n < 1000 && radii.size() < 4; ++n) {
        std::map<long, double> r = ReportedRadii("Rnd" + std::to_string(n) + ".Rep");
        if (r.size() == 4) radii = r, report = n;
    }
    ASSERT_EQ(radii.size(), 4u);
    // The body rounded is sent beside its report.
    EXPECT_TRUE(std::ifstream(JDiagnosticsDirectory() + "/Rnd" + std::to_string(report) + ".kxt_txt").good());
    EXPECT_DOUBLE_EQ(radii[0], 1.0);
    EXPECT_DOUBLE_EQ(radii[10], 1.5);
    EXPECT_DOUBLE_EQ(radii[30], 2.5);
    EXPECT_DOUBLE_EQ(radii[40], 3.0);
    int valid = 0;
    GM_TEST_check_body(b, &valid);
    EXPECT_TRUE(valid);
    const double v = BodyVolume(b);
    EXPECT_LT(v, 12000 - 40 * 1 * (1 - kPi / 4));
    EXPECT_GT(v, 12000 - 40 * 9 * (1 - kPi / 4));
}

TEST(RoundVariableTest, OneRadiusPointIsNotEnough) {
    const int b = SplitBlock();
    const std::vector<int> chain{EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)};
    int fe = 0, warning = 0;
    EXPECT_EQ(RunVariable(b, chain, {{0, 0, 0}}, {1.0}, &fe, &warning), E_FAIL);
    EXPECT_EQ(fe, 524);
    EXPECT_EQ(warning, 0);
    EXPECT_NEAR(BodyVolume(b), 12000, 1e-9);
}

TEST(RoundVariableTest, PointOffTheEdgesWarns) {
    const int b = SplitBlock();
    const std::vector<int> chain{EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)};
    int fe = 0, warning = 0;
    EXPECT_EQ(RunVariable(b, chain, {{0, 0, 0}, {40, 0, 0}, {20, 15, 5}}, {1.0, 2.0, 1.5}, &fe, &warning), S_OK);
    EXPECT_EQ(warning, 578);
}

TEST(RoundVariableTest, NoReportWithoutTheFlag) {
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    const int b = SplitBlock();
    int fe = 0, warning = 0;
    const std::string dir = JDiagnosticsDirectory();
    auto count = [&] {
        int n = 0;
        for (int i = 0; i < 1000; ++i) n += std::ifstream(dir + "/Rnd" + std::to_string(i) + ".Rep").good();
        return n;
    };
    const int before = count();
    EXPECT_EQ(RunVariable(b, {EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)}, {{0, 0, 0}, {40, 0, 0}},
                          {1.0, 3.0}, &fe, &warning),
              S_OK);
    EXPECT_EQ(count(), before);
}

}  // namespace

namespace {

// Radius by (x, y) of every "Position ... Radius" line of a report.
std::map<std::pair<long, long>, double> ReportedRadiiXY(const std::string& name) {
    std::ifstream in(JDiagnosticsDirectory() + "/" + name);
    std::map<std::pair<long, long>, double> out;
    std::string line;
    while (std::getline(in, line)) {
        double x, y, z, r;
        if (std::sscanf(line.c_str(), "Position : (%lf, %lf, %lf), Radius : %lf", &x, &y, &z, &r) == 4)
            out[{std::lround(x), std::lround(y)}] = r;
    }
    return out;
}

// The report of the last variable round run: the highest-numbered one.
std::string LastRoundReport() {
    std::string last;
    for (int n = 0; n < 1000; ++n)
        if (std::ifstream(JDiagnosticsDirectory() + "/Rnd" + std::to_string(n) + ".Rep").good())
            last = "Rnd" + std::to_string(n) + ".Rep";
    return last;
}

struct ChainCase {
    const char* name;
    bool split;  // the split front edge, else the four top edges of a block (a closed chain)
    std::vector<tagGPosition> points;
    std::vector<double> radii;
    std::map<std::pair<long, long>, double> expected;  // radius by (x, y) of the blend points
    double length;  // of the chain: the round takes between rmin^2 and rmax^2 (1 - pi/4) x length
};

// Radii at the chain's vertices by arc length from the points given, and
// the volume the round then takes.
TEST(RoundVariableTest, RadiiAtTheVerticesOfChains) {
    Scoped flags;
    const double a = 1 + 2.0 * 20 / 70, c = 3 - 2.0 * 20 / 70;
    const ChainCase cases[] = {
        // Points only inside the middle edge: the free ends take the nearest
        // point's radius, no extrapolation.
        {"middle points only", true, {{15, 0, 0}, {25, 0, 0}}, {2.0, 4.0},
         {{{0, 0}, 2.0}, {{10, 0}, 2.0}, {{15, 0}, 2.0}, {{25, 0}, 4.0}, {{30, 0}, 4.0}, {{40, 0}, 4.0}},
         40},
        // A closed chain with points inside two edges only: across its start
        // vertex as everywhere, linear by arc length round the loop (140).
        {"closed chain across its start vertex", false, {{20, 0, 10}, {20, 30, 10}}, {1.0, 3.0},
         {{{0, 0}, a}, {{40, 0}, a}, {{20, 0}, 1.0}, {{40, 30}, c}, {{0, 30}, c}, {{20, 30}, 3.0}},
         140},
    };
    for (const ChainCase& k : cases) {
        SCOPED_TRACE(k.name);
        int b = 0;
        std::vector<int> chain;
        if (k.split) {
            b = SplitBlock();
            chain = {EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)};
        } else {
            EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
            chain = {EdgeAt(b, 20, 0, 10), EdgeAt(b, 40, 15, 10), EdgeAt(b, 20, 30, 10), EdgeAt(b, 0, 15, 10)};
        }
        int fe = 0, warning = 0;
        const HRESULT hr = RunVariable(b, chain, k.points, k.radii, &fe, &warning);
        std::map<std::pair<long, long>, double> got = ReportedRadiiXY(LastRoundReport());
        for (const auto& [at, r] : k.expected) {
            ASSERT_TRUE(got.count(at)) << at.first << ", " << at.second;
            EXPECT_NEAR(got[at], r, 1e-9) << at.first << ", " << at.second;
        }
        ASSERT_EQ(hr, S_OK) << fe;
        const auto [rmin, rmax] = std::minmax_element(k.radii.begin(), k.radii.end());
        EXPECT_LT(BodyVolume(b), 12000 - *rmin * *rmin * (1 - kPi / 4) * k.length);
        EXPECT_GT(BodyVolume(b), 12000 - *rmax * *rmax * (1 - kPi / 4) * k.length);
        int valid = 0;
        GM_TEST_check_body(b, &valid);
        EXPECT_TRUE(valid);
    }
}

}  // namespace

namespace {

// The top circle of a cylinder (radius 10, 10 high) with radius points 1 and
// 2 at its two sides: a vertex is imprinted at the first and the blend runs
// through both. A constant round of radius r takes (1 - pi/4) r^2 round a
// circle of radius 10 - 0.2234 r: between 13.18 (r = 1) and 51.53 (r = 2).
TEST(RoundVariableTest, RingEdgeWithTwoInteriorPoints) {
    Scoped flags;
    int b = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10, 10, &b), GM_ERR_OK);
    const double v0 = BodyVolume(b);
    ASSERT_NEAR(v0, kPi * 1000, 1e-6);
    int fe = 0, warning = 0;
    ASSERT_EQ(RunVariable(b, {EdgeAt(b, -10, 0, 10)}, {{0, 10, 10}, {0, -10, 10}}, {1.0, 2.0}, &fe, &warning), S_OK)
        << fe;
    std::map<std::pair<long, long>, double> got = ReportedRadiiXY(LastRoundReport());
    EXPECT_DOUBLE_EQ((got[{0, 10}]), 1.0);
    EXPECT_DOUBLE_EQ((got[{0, -10}]), 2.0);
    EXPECT_LT(BodyVolume(b), v0 - 13.18);
    EXPECT_GT(BodyVolume(b), v0 - 51.53);
    int valid = 0;
    GM_TEST_check_body(b, &valid);
    EXPECT_TRUE(valid);
}

}  // namespace

namespace {

// Radius 0 at both ends of an edge: the edge counts as blended but gets no
// blend; with nothing made, the round fails (9999) and the block stays 12000.
TEST(RoundVariableTest, ZeroRadiusAtBothEndsMakesNoBlend) {
    int b = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    const int e = EdgeAt(b, 20, 0, 0);
    int fe = 0, warning = 0;
    EXPECT_EQ(RunVariable(b, {e}, {{0, 0, 0}, {40, 0, 0}}, {0.0, 0.0}, &fe, &warning), E_FAIL);
    EXPECT_EQ(fe, 9999);
    EXPECT_NEAR(BodyVolume(b), 12000, 1e-9);
    int type = 0;
    EXPECT_EQ(GM_EDGE_ask_blend(e, &type, nullptr), GM_ERR_OK);
    EXPECT_EQ(type, GM_blend_type_none_c);
}

}  // namespace

namespace {

// A two-radius set of the front bottom edge and the vertical edge at
// (40, 0) with their common vertex (a corner, not a smooth junction): each
// edge runs from the start radius 1 at the corner to the end radius 3 at
// its other vertex, as the report lists them (by x and z).
TEST(RoundVariableTest, TwoRadiusSetAtACorner) {
    Scoped flags;
    int b = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    int corner = 0;
    for (int v : Ask(GM_BODY_ask_vertices, b)) {
        tagGPosition p{};
        FsAskVertexPosition(v, &p);
        if (std::hypot(p.x - 40, p.y, p.z) < 1e-9) corner = v;
    }
    ASSERT_NE(corner, 0);
    TAG_LIST sets[1];
    sets[0].Add(EdgeAt(b, 20, 0, 0));
    sets[0].Add(EdgeAt(b, 40, 0, 5));
    sets[0].Add(corner);
    double kinds[1] = {2.0}, start[1] = {1.0}, end[1] = {3.0};
    RoundOptions o;
    InitRoundOptions(&o, 'B', 'D', 'G');
    int fe = 0, warning = 0;
    const HRESULT hr = JMApiRound(nullptr, 1, sets, kinds, start, 0, nullptr, 1, end, &o, b, &fe, &warning, -1, 13, 10,
                                  0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::ifstream in(JDiagnosticsDirectory() + "/" + LastRoundReport());
    std::map<std::pair<long, long>, double> radii;  // by (x, z)
    std::string line;
    while (std::getline(in, line)) {
        double x, y, z, r;
        if (std::sscanf(line.c_str(), "Position : (%lf, %lf, %lf), Radius : %lf", &x, &y, &z, &r) == 4)
            radii[{std::lround(x), std::lround(z)}] = r;
    }
    ASSERT_EQ(hr, S_OK) << fe;
    EXPECT_DOUBLE_EQ((radii[{40, 0}]), 1.0);
    EXPECT_DOUBLE_EQ((radii[{0, 0}]), 3.0);
    EXPECT_DOUBLE_EQ((radii[{40, 10}]), 3.0);
    // Between radius 1 and radius 3 along the 50 of the two edges.
    EXPECT_LT(BodyVolume(b), 12000 - 1 * (1 - kPi / 4) * 50);
    EXPECT_GT(BodyVolume(b), 12000 - 9 * (1 - kPi / 4) * 50);
    int valid = 0;
    GM_TEST_check_body(b, &valid);
    EXPECT_TRUE(valid);
}

}  // namespace

namespace {

// Two radius points at one place inside the middle edge of the split front
// edge: every vertex takes the first point's radius R1 (the earlier point on
// ties, no interpolation across a zero length). Agreeing radii make a round
// of radius 2 along the 40: 12000 - 4 (1 - pi/4) 40 = 11965.66; points at
// one place that disagree are a radius jump, refused with the block left
// at 12000.
TEST(RoundVariableTest, CoincidentRadiusPointsTakeTheFirstRadius) {
    Scoped flags;
    struct Case {
        const char* name;
        double r2;      // the second point's radius (the first is 2)
        bool built;
        double volume;  // of the block after the round
        int featureError;
    };
    const Case cases[] = {
        {"agreeing radii", 2.0, true, 12000 - 4 * (1 - kPi / 4) * 40, 0},
        {"disagreeing radii", 4.0, false, 12000, 584},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int b = SplitBlock();
        const std::vector<int> chain{EdgeAt(b, 5, 0, 0), EdgeAt(b, 20, 0, 0), EdgeAt(b, 35, 0, 0)};
        int fe = 0, warning = 0;
        const HRESULT hr = RunVariable(b, chain, {{20, 0, 0}, {20, 0, 0}}, {2.0, k.r2}, &fe, &warning);
        std::map<std::pair<long, long>, double> got = ReportedRadiiXY(LastRoundReport());
        for (long x : {0L, 10L, 30L, 40L}) {
            ASSERT_TRUE(got.count({x, 0})) << x;
            EXPECT_DOUBLE_EQ((got[{x, 0}]), 2.0) << x;
        }
        EXPECT_EQ(hr, k.built ? S_OK : E_FAIL);
        EXPECT_EQ(fe, k.featureError);
        EXPECT_NEAR(BodyVolume(b), k.volume, 1e-3);
        int valid = 0;
        GM_TEST_check_body(b, &valid);
        EXPECT_TRUE(valid);
    }
}

}  // namespace
