// Helices of version 0 and 1: the profile skinned along three guide helices
// and sewn, named like the default route's body and within the guides'
// accuracy of its volume.
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "frame/Platform.h"
#include "helix_test_kit.h"
#include "loft/LoftOptions.h"
#include "sweep/Helix.h"

using namespace helixkit;

namespace {

constexpr double kSkinSpringPerTurn = kPi * 2 * kPi * 10;

std::vector<int> HelixSkinFaces(int body) {
    std::vector<int> f;
    pf::BodyAskFaces(body, f);
    return f;
}

int HelixSkinNameOf(int face) {
    int ids[8] = {};
    int n = 0;
    pf::AskNameIds(face, ids, 8, &n);
    return n > 0 ? ids[0] : -1;
}

struct OwnCase {
    const char* name;
    int version;
    HelixInputs in;
    double volume;
    double axialLength;  // of the body's box along z, less the profile's 2
};
void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

HelixInputs HelixSkinInputs(void (*f)(HelixInputs&)) {
    HelixInputs in;
    f(in);
    return in;
}

class OwnRouteTable : public HelixScene, public ::testing::WithParamInterface<OwnCase> {};

// The own route builds the spring the default route builds, within the
// accuracy of the guide curves (cubic spans of at most a ninth of a turn).
TEST_P(OwnRouteTable, SpringWithinTheGuidesAccuracy) {
    const OwnCase& c = GetParam();
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, c.in, c.version);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = Body();
    ASSERT_NE(body, 0);
    EXPECT_NEAR(BodyVolume(body), c.volume, c.volume * 1e-3);
    EXPECT_TRUE(pf::DebugCheckBody(body, "own route"));
    const GM_box_t box = BodyBox(body);
    EXPECT_NEAR(box.coord[5] - box.coord[2] - 2.0, c.axialLength, 0.05);
    // every face carries a name of the feature
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(body, f->NamingId(), named), S_OK);
    EXPECT_EQ(named.size(), HelixSkinFaces(body).size());
}

INSTANTIATE_TEST_SUITE_P(
    OwnRoute, OwnRouteTable,
    ::testing::Values(OwnCase{"version_0_right_hand", 0, HelixInputs{}, 4 * kSkinSpringPerTurn, 20},
                      OwnCase{"version_1_left_hand", 1, HelixSkinInputs([](HelixInputs& i) { i.direction = 1; }),
                              4 * kSkinSpringPerTurn, 20},
                      OwnCase{"version_0_pitch_increment_1", 0, HelixSkinInputs([](HelixInputs& i) { i.endPitch = 9; }),
                              4 * kSkinSpringPerTurn, 28},
                      OwnCase{"version_0_ten_turns", 0, HelixSkinInputs([](HelixInputs& i) { i.turns = 10; }),
                              10 * kSkinSpringPerTurn, 50}));

// The own route's spring falls short of Pappus by the sag of its guides:
// 36 points over 4 turns make cubic spans of 41 degrees whose Hermite
// arms (a third of the span) run up to 0.0076 inside the circle of radius
// 11, 0.0040 on average, so the profile's centre runs at 9.996: 4.0e-4 of
// the volume. Twice the points (accuracy 2) cut the sag sixteenfold.
TEST_F(HelixScene, OwnRouteSpringFallsShortByTheSagOfItsGuides) {
    for (const double accuracy : {1.0, 2.0}) {
        SCOPED_TRACE(accuracy);
        SetUp();
        HelixInputs in;
        in.accuracy = accuracy;
        auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in, 0);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const double shortfall = 1.0 - BodyVolume(Body()) / (4 * kSkinSpringPerTurn);
        if (accuracy == 1.0) {
            EXPECT_NEAR(shortfall, 4.0e-4, 0.3e-4);
        } else {
            EXPECT_NEAR(shortfall, 4.0e-4 / 16, 0.3e-4);
        }
    }
}

// A taper outwards on the skinning route: the three guide helices run on
// cones (radius R + z tan(taper)), 0.1 R apart radially and a tenth of the
// pitch apart axially, so the profile is carried unscaled, its centre's
// radius growing with the height: A 2 pi N (10 + L tan(taper) / 2), within
// the guides' accuracy; the end cap lies L tan(taper) farther out.
TEST_F(HelixScene, OwnRouteTaperCarriesTheProfileAlongConicalGuides) {
    HelixInputs in;
    in.taperAngle = 0.05;
    in.taperSense = 5;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in, 0);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double grown = 20 * std::tan(0.05);
    const double expected = kPi * 2 * kPi * 4 * (10 + grown / 2);
    EXPECT_NEAR(BodyVolume(Body()), expected, expected * 1e-3);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "own route taper"));
    EXPECT_NEAR(BodyBox(Body()).coord[3], 11 + grown, 0.02);
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(Body(), f->NamingId(), named), S_OK);
    EXPECT_EQ(named.size(), HelixSkinFaces(Body()).size());
}

// A rectangle: two caps and four side faces, each named once, and the names
// stay when the pitch changes and the part regenerates.
TEST_F(HelixScene, OwnRouteNamesCapsAndSideFacesThatSurviveAPitchChange) {
    auto profile = Polygon({{9, 0}, {11, 0}, {11, 1}, {9, 1}});
    HelixInputs in;
    in.turns = 2;
    auto f = Helix("JMHelixProtrusionFunction", false, {profile}, in, 0);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_EQ(HelixSkinFaces(Body()).size(), 6u);
    EXPECT_NEAR(BodyVolume(Body()), 2.0 * 2 * kPi * 10 * 2, 2.0 * 2 * kPi * 10 * 2 * 1e-3);
    std::vector<int> before;
    for (int face : HelixSkinFaces(Body())) before.push_back(HelixSkinNameOf(face));
    std::sort(before.begin(), before.end());
    // the caps share the cap id; each side face has its edge's
    EXPECT_EQ(std::count(before.begin(), before.end(), -1), 0);
    EXPECT_EQ(std::count(before.begin(), before.end(), 0), 2);

    f->Inputs()->ValueAt(7)->SetValue(6.0);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    std::vector<int> after;
    for (int face : HelixSkinFaces(Body())) after.push_back(HelixSkinNameOf(face));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 13.0, 0.05);
}

// Guide 2 is guide 1 at 1.1 times the radius, guide 3 guide 1 moved a tenth
// of the pitch along the axis; every guide ends where the helix ends.
TEST(HelixGuideWires, SecondAndThirdGuideDifferOnlyByRadiusAndShift) {
    const tagGPosition s{0, 0, 0};
    const tagGUnitVector d{0, 0, 1}, u{1, 0, 0};
    int w[3] = {0, 0, 0};
    ASSERT_EQ(tb::helix::MakeHelixGuideWires(20.0, &s, &d, 5.0, 0.0, &u, 10.0, 0.0, 1.0, &w[0], &w[1], &w[2], 1.0),
              0);
    auto ends = [](int wire) {
        std::vector<int> edges;
        EXPECT_EQ(pf::BodyAskEdges(wire, edges), GM_ERR_OK);
        std::vector<tagGPosition> p;
        EXPECT_EQ(pf::EdgeVertexPoints(edges.at(0), p), GM_ERR_OK);
        return p;
    };
    const tagGPosition expected[3][2] = {{{10, 0, 0}, {10, 0, 20}}, {{11, 0, 0}, {11, 0, 20}},
                                         {{10, 0, 0.5}, {10, 0, 20.5}}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::vector<tagGPosition> p = ends(w[k]);
        ASSERT_EQ(p.size(), 2u);
        for (int e = 0; e < 2; ++e) {
            EXPECT_NEAR(p[(size_t)e].x, expected[k][e].x, 1e-9);
            EXPECT_NEAR(p[(size_t)e].y, expected[k][e].y, 1e-9);
            EXPECT_NEAR(p[(size_t)e].z, expected[k][e].z, 1e-9);
        }
        pf::DeleteIfAlive(w[k]);
    }
    // only the first wire when the others are not asked for
    int one = 0;
    ASSERT_EQ(tb::helix::MakeHelixGuideWires(20.0, &s, &d, 5.0, 0.0, &u, 10.0, 0.0, -1.0, &one, nullptr, nullptr, 1.0),
              0);
    EXPECT_NE(one, 0);
    pf::DeleteIfAlive(one);
}

// The skinning answers 99 to ask for the relaxed retry: the route asks once
// more with the third integer option 2 and the tolerance after the first
// 1e-5 set to 1e-5, and only once; other answers stand.
struct ScriptedSkin {
    static inline std::vector<int> answers;
    static inline std::vector<std::pair<int, double>> seen;  // (i24, d120) of each call
    static int Skin(SkinOptions* o, QX_SKIN_OUT*) {
        seen.emplace_back(o->i24, o->d120);
        const int a = answers.at(seen.size() - 1);
        return a;
    }
};

TEST(HelixSkinRetry, RelaxedRetryOnceAfter99) {
    struct Case {
        std::vector<int> answers;
        int status;
        std::vector<std::pair<int, double>> calls;
    };
    const Case cases[] = {
        {{0}, 0, {{1, 0.0}}},
        {{7}, 7, {{1, 0.0}}},
        {{99, 0}, 0, {{1, 0.0}, {2, 1e-5}}},
        {{99, 99}, 99, {{1, 0.0}, {2, 1e-5}}},
        {{99, 5}, 5, {{1, 0.0}, {2, 1e-5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.answers));
        ScriptedSkin::answers = c.answers;
        ScriptedSkin::seen.clear();
        SkinOptions options{};
        JMInitSkinOptions(&options);
        options.i152 = 1;
        QX_SKIN_OUT skin{};
        EXPECT_EQ(tb::helix::SkinHelixWithRetry(&options, &skin, &ScriptedSkin::Skin), c.status);
        EXPECT_EQ(ScriptedSkin::seen, c.calls);
    }
}

// An empty sheet list sews nothing and writes no body.
TEST(HelixSkinSheets, EmptyListSewsNothing) {
    int list = 0;
    ASSERT_EQ(pf::TagListCreate(&list), 0);
    int body = -7;
    EXPECT_EQ(tb::helix::SewHelixSkinSheets(list, &body), S_OK);
    EXPECT_EQ(body, -7);
    EXPECT_EQ(tb::helix::SewHelixSkinSheets(0, &body), E_FAIL);
    pf::TagListDelete(list);
    EXPECT_EQ(tb::helix::NameHelixSkinFaces(nullptr, nullptr, 0, 0, QX_PROFILE_CVS{}), 3);
}

// Under debug flag 5 the default route journals the sweep's inputs and
// result in the private diagnostics directory; without it nothing.
TEST_F(HelixScene, DefaultRouteJournalsItsSweepUnderFlag5) {
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    HelixInputs in;
    in.turns = 1;
    in.axisEnd = {0, 0, 5};
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::string path = FuJournalPath();
    ASSERT_FALSE(path.empty());
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(" options=v8\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("sweep-result label="), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("status=0 result=21580"), std::string::npos) << text.str();
    std::filesystem::remove(path);
}

}  // namespace
