// Point-wise variable rounds: radii interpolated by arc length at the chain
// vertices that have none, as the round report lists them, and the
// geometry that results.

#include "round_fixture.h"

#include <coreutil/diagnostics.h>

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
