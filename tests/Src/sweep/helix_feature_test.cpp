// Helical protrusions and cutouts driven as a host drives them: volumes by
// Pappus' theorem for screw motions, face counts, names of caps and side
// faces, the self-intersection warning, from-to limits, the thread cut on a
// rod with its coincident faces, and a failing cutout leaving the part as
// it was.
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "body_checks.h"
#include "boolean_seam.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "helix_test_kit.h"
#include "result_faults.h"
#include "sweep/Helix.h"

using namespace helixkit;

namespace {

// A disc of radius 1 whose centre runs at radius 10: pi * 2 pi * 10 per turn.
// The host's circle is two arcs: two side faces per spine edge (of at most
// four turns) and two caps.
constexpr double kSpringPerTurn = kPi * 2 * kPi * 10;

bool Valid(int body) { return pf::DebugCheckBody(body, "helix test"); }

double FaceArea(int face) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    double area = -1.0;
    GM_TOPOL_eval_mass_props(1, &face, 0.99, &o, &area, nullptr, nullptr, nullptr, nullptr);
    return area;
}

std::vector<int> Faces(int body) {
    std::vector<int> f;
    pf::BodyAskFaces(body, f);
    return f;
}

struct SpringCase {
    const char* name;
    HelixInputs in;
    double volume;
    double axialLength;  // of the body's box along z, less the profile's 2
    std::size_t faces;
};
void PrintTo(const SpringCase& c, std::ostream* os) { *os << c.name; }

HelixInputs Inputs(void (*f)(HelixInputs&)) {
    HelixInputs in;
    f(in);
    return in;
}

class SpringTable : public HelixScene, public ::testing::WithParamInterface<SpringCase> {};

TEST_P(SpringTable, VolumeFacesAndLength) {
    const SpringCase& c = GetParam();
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, c.in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int body = Body();
    ASSERT_NE(body, 0);
    EXPECT_NEAR(BodyVolume(body), c.volume, c.volume * 1e-6);
    EXPECT_EQ(Faces(body).size(), c.faces);
    EXPECT_TRUE(Valid(body));
    const GM_box_t box = BodyBox(body);
    EXPECT_NEAR(box.coord[5] - box.coord[2] - 2.0, c.axialLength, 1e-3);
    // a first feature posts its own body with its naming id
    auto postings = FsGetPostings();
    ASSERT_FALSE(postings.empty());
    EXPECT_EQ(postings.back().records[0].kind, 0x10000);
}

INSTANTIATE_TEST_SUITE_P(
    Springs, SpringTable,
    ::testing::Values(
        SpringCase{"right_hand_4_turns", HelixInputs{}, 4 * kSpringPerTurn, 20, 4},
        SpringCase{"left_hand_4_turns", Inputs([](HelixInputs& i) { i.direction = 1; }), 4 * kSpringPerTurn, 20, 4},
        // end pitch 9 over 4 turns: the pitch grows by 1 a turn, 5*4 + 16/2 long
        SpringCase{"pitch_increment_1", Inputs([](HelixInputs& i) { i.endPitch = 9; }), 4 * kSpringPerTurn, 28, 4},
        SpringCase{"forty_turns", Inputs([](HelixInputs& i) { i.turns = 40; }), 40 * kSpringPerTurn, 200, 22}));

// 40 turns: the spine is split into edges of at most four turns, and the
// centre helix of the disc (right-handed: anticlockwise seen from +z while
// it rises) stays inside the body all the way. Each spine edge is checked
// just after its start, at a quarter and at three quarters of a turn past
// its first and second turns, and just before its end: both sides of every
// joint between edges, the body's two ends, and the middle of every edge at
// angles a quarter turn apart.
TEST_F(HelixScene, FortyTurnsKeepTheCentreHelixInside) {
    constexpr int kTurns = 40;
    constexpr int kTurnsPerEdge = 4;
    constexpr double kNearJoint = 0.05;  // radians from a joint or an end
    HelixInputs in;
    in.turns = kTurns;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const int body = Body();
    const double perEdge = 2 * kPi * kTurnsPerEdge;
    std::vector<double> thetas;
    for (int e = 0; e < kTurns / kTurnsPerEdge; ++e) {
        const double start = perEdge * e;
        for (double t : {kNearJoint, 2 * kPi * 1.25, 2 * kPi * 2.75, perEdge - kNearJoint}) thetas.push_back(start + t);
    }
    for (double theta : thetas) {
        const double at[3] = {10 * std::cos(theta), 10 * std::sin(theta), 5 * theta / (2 * kPi)};
        int where = 0;
        ASSERT_EQ(pf::BodyContainsPoint(body, at, &where), GM_ERR_OK);
        EXPECT_EQ(where, GM_CLASSIFY_inside) << "at angle " << theta;
    }
}

TEST_F(HelixScene, TaperScalesTheProfileAlongTheAxis) {
    HelixInputs in;
    in.taperAngle = 0.05;
    in.taperSense = 5;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double s = (10 + 20 * std::tan(0.05)) / 10;
    const double expected = 2 * kPi * 4 * kPi * 10 * (std::pow(s, 4) - 1) / (4 * (s - 1));
    EXPECT_NEAR(BodyVolume(Body()), expected, expected * 2e-5);
    EXPECT_TRUE(Valid(Body()));
}

TEST_F(HelixScene, RectangleNamesCapsAndSideFacesThatSurviveAPitchChange) {
    auto profile = Polygon({{9, 0}, {11, 0}, {11, 1}, {9, 1}});
    HelixInputs in;
    in.turns = 2;
    auto f = Helix("JMHelixProtrusionFunction", false, {profile}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(Faces(Body()).size(), 6u);
    EXPECT_NEAR(BodyVolume(Body()), 2.0 * 2 * kPi * 10 * 2, 1e-3);
    // every face is named for the feature
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(Body(), f->NamingId(), named), S_OK);
    EXPECT_EQ(named.size(), 6u);
    // the face at the profile's place, on the plane y = 0 at x 9..11 z 0..1,
    // and the face swept from the bottom edge keep their names
    auto nameOf = [](int face) {
        int ids[8] = {};
        int n = 0;
        pf::AskNameIds(face, ids, 8, &n);
        return n > 0 ? ids[0] : -1;
    };
    std::vector<int> before;
    for (int face : Faces(Body())) before.push_back(nameOf(face));
    std::sort(before.begin(), before.end());
    f->Inputs()->ValueAt(7)->SetValue(6.0);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    std::vector<int> after;
    for (int face : Faces(Body())) after.push_back(nameOf(face));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_NEAR(BodyBox(Body()).coord[5], 13.0, 1e-3);
}

// A profile 6 high with a pitch of 5 overlaps itself a turn on: the sweep
// of such turns is refused. From one whole turn on, before version 3, the
// turns are found touching first and the refusal says so (141); from
// version 3, and short of a whole turn (where the last turn's end still
// overlaps the first's start by 1), the sweep's own status is posted
// (21588). No row posts a body with the warning 2301.
TEST_F(HelixScene, TurnsThatTouchWarnOnlyBeforeVersionThree) {
    struct Row {
        const char* name;
        int version;
        double turns;
        HRESULT status;
        int featureError;
    };
    const Row rows[] = {
        {"version 2, 1.5 turns", 2, 1.5, JM_E_RECOMPUTE_FAILED, pf::FeatureErrorFromKernelError(141)},
        {"version 3, 1.5 turns", 3, 1.5, JM_E_RECOMPUTE_FAILED,
         pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect)},
        {"version 2, one turn", 2, 1.0, JM_E_RECOMPUTE_FAILED, pf::FeatureErrorFromKernelError(141)},
        {"version 2, just below one turn", 2, 0.99999999999 - 1e-12, JM_E_RECOMPUTE_FAILED,
         pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HelixInputs in;
        in.turns = row.turns;
        in.axisEnd = {0, 0, 5 * row.turns};
        in.pitch = 0;
        auto f = Helix("JMHelixProtrusionFunction", false, {Polygon({{9, 0}, {10, 0}, {10, 6}, {9, 6}})}, in,
                       row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.featureError, row.featureError);
    }
}

TEST_F(HelixScene, FromToBetweenPlanesTrimsAndNamesTheCuts) {
    // The spring between z 2.5 and 17.5 inside its full turns: 4 pi^2 a unit.
    auto from = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 2.5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto to = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 17.5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    HelixInputs in;
    in.BetweenPlanes(from.Get(), to.Get());
    in.axisStart = {0, 0, -5};
    in.axisEnd = {0, 0, 25};
    in.pitch = 0;
    in.turns = 6;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 60 * kPi * kPi, 60 * kPi * kPi * 1e-4);
    EXPECT_TRUE(Valid(Body()));
    // the cut faces are planar, at the limits, and named as the caps
    std::vector<double> capHeights;
    for (int face : Faces(Body())) {
        bool planar = false, reversed = false;
        pf::FacePlane plane{};
        if (pf::FaceAskPlane(face, &planar, &plane, &reversed) == GM_ERR_OK && planar) {
            tagGPosition lo{}, hi{};
            ASSERT_EQ(pf::TopolFindBox(face, &lo, &hi), GM_ERR_OK);
            EXPECT_NEAR(hi.z - lo.z, 0.0, 1e-6);
            // a section of the screw-swept disc: the volume of one turn over the pitch
            EXPECT_NEAR(FaceArea(face), 4 * kPi * kPi, 4 * kPi * kPi * 1e-4);
            capHeights.push_back(lo.z);
            EXPECT_TRUE(pf::IsNamed(face));
        }
    }
    std::sort(capHeights.begin(), capHeights.end());
    ASSERT_EQ(capHeights.size(), 2u);
    EXPECT_NEAR(capHeights[0], 2.5, 1e-6);
    EXPECT_NEAR(capHeights[1], 17.5, 1e-6);
}

// Limits that the helix never crosses trim nothing: a from plane parallel to
// the axis leaves the to plane alone to cut the spring (centre from z 0 to
// 30) at z 17.5, keeping the side towards the profile, 4 pi^2 a unit of
// height; with both planes parallel the spring stays whole.
TEST_F(HelixScene, FromToPlanesParallelToTheAxisDoNotTrim) {
    struct Row {
        const char* name;
        bool toParallel;
        double volume;
        std::size_t planarFaces;
    };
    const Row rows[] = {
        {"from plane parallel to the axis", false, 70 * kPi * kPi, 2},
        {"both planes parallel to the axis", true, 120 * kPi * kPi, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto from = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{50, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        auto to = row.toParallel
                      ? doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 50, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}))
                      : doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 17.5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        HelixInputs in;
        in.BetweenPlanes(from.Get(), to.Get());
        in.axisStart = {0, 0, -5};
        in.axisEnd = {0, 0, 25};
        in.pitch = 0;
        in.turns = 6;
        auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), row.volume, row.volume * 1e-4);
        EXPECT_TRUE(Valid(Body()));
        std::size_t planar = 0;
        for (int face : Faces(Body())) {
            bool isPlane = false, reversed = false;
            pf::FacePlane plane{};
            if (pf::FaceAskPlane(face, &isPlane, &plane, &reversed) == GM_ERR_OK && isPlane) ++planar;
        }
        EXPECT_EQ(planar, row.planarFaces);
    }
}

TEST_F(HelixScene, ThreadCutRemovesItsSweptTriangle) {
    Rod(10, 40);
    const double before = BodyVolume(Body());
    // A triangle with its 2-long base on the cylinder and 1 deep: area 1,
    // centre at radius 29/3.
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(before - BodyVolume(Body()), 2 * kPi * (29.0 / 3.0) * 4, 1e-3);
    EXPECT_TRUE(Valid(Body()));
    // the cut faces carry the feature's names
    std::vector<int> named;
    ASSERT_EQ(pf::AskFacesOfFeature(Body(), f->NamingId(), named), S_OK);
    EXPECT_FALSE(named.empty());
}

// The thread's faces on the rod keep their names when the pitch changes
// and the part regenerates; the cut still removes A 2 pi r_c N.
TEST_F(HelixScene, ThreadFacesKeepTheirNamesWhenThePitchChanges) {
    Rod(10, 40);
    const double before = BodyVolume(Body());
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    auto names = [&] {
        std::vector<int> faces, ids;
        EXPECT_EQ(pf::AskFacesOfFeature(Body(), f->NamingId(), faces), S_OK);
        for (int face : faces) {
            int id[8] = {};
            int n = 0;
            pf::AskNameIds(face, id, 8, &n);
            ids.push_back(n > 0 ? id[0] : -1);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<int> first = names();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::count(first.begin(), first.end(), -1), 0);

    f->Inputs()->ValueAt(7)->SetValue(6.0);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(names(), first);
    EXPECT_NEAR(before - BodyVolume(Body()), 2 * kPi * (29.0 / 3.0) * 4, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

// Three profiles: their three threads (triangles 1 high and 0.5 deep, a
// third of a pitch apart) leave the rod in one boolean.
TEST_F(HelixScene, ThreeProfilesCutThreeThreadsAtOnce) {
    Rod(10, 40);
    const double before = BodyVolume(Body());
    std::vector<ComPtr<HostProfile>> profiles;
    for (int k = 0; k < 3; ++k) {
        const double z = 5 + 5.0 * k / 3;
        profiles.push_back(Polygon({{10, z}, {10, z + 1}, {9.5, z + 0.5}}));
    }
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, profiles, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const double each = 0.25 * 2 * kPi * (29.5 / 3) * 4;
    EXPECT_NEAR(before - BodyVolume(Body()), 3 * each, 1e-3);
    EXPECT_TRUE(Valid(Body()));
}

// Two springs wound round a rod of radius 9.5: the two helices are united
// first, then with the rod. Each disc (radius 1 at radius 10) sinks 0.5 into
// the rod, a circular segment of area pi/3 - sqrt(3)/4 whose centroid lies
// 4 sin^3(pi/3) / (3 (2pi/3 - sin(2pi/3))) inside the disc's centre.
TEST_F(HelixScene, TwoProfilesUniteBeforeJoiningTheTarget) {
    Rod(9.5, 40);
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixProtrusionFunction", true, {Circle(1, 10, 5), Circle(1, 10, 7.5)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double alpha = kPi / 3;
    const double segment = alpha - std::sin(2 * alpha) / 2;
    const double inside = 10 - 4 * std::pow(std::sin(alpha), 3) / (3 * (2 * alpha - std::sin(2 * alpha)));
    const double spring = 4 * kSpringPerTurn - segment * 2 * kPi * inside * 4;
    const double expected = kPi * 9.5 * 9.5 * 40 + 2 * spring;
    EXPECT_NEAR(BodyVolume(Body()), expected, expected * 1e-6);
    EXPECT_TRUE(Valid(Body()));
}

// The cutting profile of a thread on a rod of radius 10: its edge on the
// cylinder moves out to radius 10.1 (a tenth of the depth of 1) and its
// flanks run on to meet it, (10.1, 4.9) and (10.1, 7.1), each new edge named
// as the edge it replaces. A collar of radius 10.05 over z 20..25 (material
// the outset would cut) or a taper leaves the profile as drawn.
TEST_F(HelixScene, ThreadProfileIsOutsetOnlyWhereNothingLiesJustOutsideTheRod) {
    struct Row {
        const char* name;
        bool collar;
        double taper;
        bool outset;
    };
    const Row rows[] = {{"plain rod", false, 0.0, true}, {"collar of 10.05", true, 0.0, false},
                        {"taper 0.1", false, 0.1, false}};
    const auto wireEdges = [](int body) {
        std::vector<int> edges;
        EXPECT_EQ(pf::BodyAskEdges(body, edges), GM_ERR_OK);
        return edges;
    };
    const auto edgeNames = [&wireEdges](int body) {
        std::vector<int> ids;
        for (int e : wireEdges(body)) {
            int id[8] = {};
            int n = 0;
            pf::AskNameIds(e, id, 8, &n);
            ids.push_back(n > 0 ? id[0] : -1);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GM_CYL_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{0, 0, 0}};
        sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
        sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
        sf.radius = 10;
        int rod = 0;
        ASSERT_EQ(pf::CreateSolidCylinder(sf, 0, 40, &rod), GM_ERR_OK);
        if (row.collar) {
            sf.radius = 10.05;
            int collar = 0;
            ASSERT_EQ(pf::CreateSolidCylinder(sf, 20, 25, &collar), GM_ERR_OK);
            const GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
            ASSERT_EQ(pf::BodyBoolean2(rod, 1, &collar, o), GM_ERR_OK);
        }
        auto profile = Polygon({{10, 5}, {10, 7}, {9, 6}});
        int wire = 0;
        ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, profile->GetUnknown(), nullptr, &wire), S_OK);
        const std::vector<int> names = edgeNames(wire);
        const int drawn = wire;
        ASSERT_EQ(tb::helix::OutsetThreadProfile(rod, {0, 0, 0}, {0, 0, 40}, row.taper, &wire), 0);
        EXPECT_EQ(wire != drawn, row.outset);
        EXPECT_EQ(wireEdges(wire).size(), 3u);
        EXPECT_EQ(edgeNames(wire), names);
        const GM_box_t box = BodyBox(wire);
        EXPECT_NEAR(box.coord[3], row.outset ? 10.1 : 10.0, 1e-9);
        EXPECT_NEAR(box.coord[2], row.outset ? 4.9 : 5.0, 1e-9);
        EXPECT_NEAR(box.coord[5], row.outset ? 7.1 : 7.0, 1e-9);
        pf::DeleteIfAlive(wire);
        pf::DeleteIfAlive(rod);
    }
}

TEST_F(HelixScene, CoincidentFacesOfAThreadAreFoundOnCoaxialCylindersOnly) {
    Rod(10, 40);
    // the tool: a thread triangle swept 4 turns in the rod's partition
    auto profile = Polygon({{10, 5}, {10, 7}, {9, 6}});
    int wire = 0;
    ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, profile->GetUnknown(), nullptr, &wire), S_OK);
    ASSERT_EQ(pf::BodyFillPlanarWire(wire), GM_ERR_OK);
    const tagGPosition a{0, 0, 0}, b{0, 0, 20};
    int helix = 0, touch = 0;
    ASSERT_EQ(tb::helix::JMCreateHelixBody(nullptr, 0, 5, 0, wire, &a, &b, 5, 0, nullptr, 1.0, 0, 1, &helix, &touch, 1.0),
              0);
    struct Row {
        const char* name;
        tagGPosition p1, p2;
        double taper;
        int pairs;
    };
    const Row rows[] = {
        {"on the axis", a, b, 0.0, 1},
        {"tapered helix", a, b, 0.01, 0},
        {"offset axis", {1e-6, 0, 0}, {1e-6, 0, 20}, 0.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int count = -1;
        GM_boolean_match_t* records = nullptr;
        EXPECT_EQ(tb::helix::JMGetHelixCoincidentFacePairs(Body(), helix, &row.p1, &row.p2, row.taper, &count, &records),
                  0);
        EXPECT_EQ(count, row.pairs);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(records[i].match_type, GM_boolean_match_coincident);
            EXPECT_GT(records[i].tolerance, 0.0);
            EXPECT_LE(records[i].tolerance, 2e-5);
        }
        pf::MemoryFree(records);
    }
    EXPECT_EQ(tb::helix::JMGetHelixCoincidentFacePairs(0, helix, &a, &b, 0, nullptr, nullptr), 3);
    pf::DeleteIfAlive(helix);
    pf::DeleteIfAlive(wire);
}

// A rod of radius 10 with a collar of radius 12 at its top, both on the z
// axis: a thread face on the rod's cylinder pairs with the rod's cylinder
// face (its surface holds all the face's edges), never with the collar's;
// lifted 1e-5 off the cylinder it pairs with that tolerance, lifted 3e-5
// with nothing.
TEST_F(HelixScene, CoincidentFacesPairWithEveryCylinderHoldingTheirEdges) {
    Rod(10, 40);
    auto disc = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 40}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    disc->Arc({12, 0, 40}, {-12, 0, 40}, {0, 0, 40});
    disc->Arc({-12, 0, 40}, {12, 0, 40}, {0, 0, 40});
    auto collar = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(collar.Get()), IJFeature::iid);
    auto owner = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(disc.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 5.0);
    collar->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc_->Recompute(collar.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int target = Body();
    const tagGPosition a{0, 0, 0}, b{0, 0, 20};
    std::vector<int> rodFaces, collarFaces;
    for (int face : Faces(target)) {
        if (!tb::helix::IsFaceCoaxialCylinder(face, &a, &b)) continue;
        tagGPosition lo{}, hi{};
        ASSERT_EQ(pf::TopolFindBox(face, &lo, &hi), GM_ERR_OK);
        (hi.x < 11 ? rodFaces : collarFaces).push_back(face);
    }
    ASSERT_EQ(rodFaces.size(), 1u);
    ASSERT_EQ(collarFaces.size(), 1u);

    struct Row {
        const char* name;
        double lift;  // of the triangle's base off the cylinder
        bool pairs;
    };
    const Row rows[] = {{"on the cylinder", 0.0, true}, {"1e-5 off", 1e-5, true}, {"3e-5 off", 3e-5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double x = 10 + row.lift;
        auto profile = Polygon({{x, 5}, {x, 7}, {x - 1, 6}});
        int wire = 0;
        ASSERT_EQ(pf::CreateNamedProfileWire(nullptr, profile->GetUnknown(), nullptr, &wire), S_OK);
        ASSERT_EQ(pf::BodyFillPlanarWire(wire), GM_ERR_OK);
        int helix = 0, touch = 0;
        ASSERT_EQ(
            tb::helix::JMCreateHelixBody(nullptr, 0, 5, 0, wire, &a, &b, 5, 0, nullptr, 1.0, 0, 1, &helix, &touch, 1.0),
            0);
        int count = -1;
        GM_boolean_match_t* records = nullptr;
        ASSERT_EQ(tb::helix::JMGetHelixCoincidentFacePairs(target, helix, &a, &b, 0.0, &count, &records), 0);
        if (!row.pairs) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(records, nullptr);
        } else {
            // one helix face (the swept base) on the rod's cylinder
            ASSERT_EQ(count, 1);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(records[i].tool, rodFaces[0]);
                EXPECT_EQ(records[i].match_type, GM_boolean_match_coincident);
                if (row.lift == 0.0) {
                    EXPECT_LE(records[i].tolerance, 1e-5);
                } else {
                    EXPECT_NEAR(records[i].tolerance, row.lift, 2e-6);
                }
            }
        }
        pf::MemoryFree(records);
        pf::DeleteIfAlive(helix);
        pf::DeleteIfAlive(wire);
    }
}

TEST_F(HelixScene, FailingCutoutLeavesThePartAsItWas) {
    Rod(10, 40);
    const int body = Body();
    const double volume = BodyVolume(body);
    const std::vector<int> faces = Faces(body);
    int partition = 0;
    ASSERT_EQ(pf::AskPartition(body, &partition), GM_ERR_OK);
    auto bodiesOf = [](int part) {
        int n = 0;
        GM_tag_t* bodies = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(part, &n, &bodies), GM_ERR_OK);
        std::vector<int> v(bodies, bodies + n);
        pf::MemoryFree(bodies);
        return v;
    };
    const std::vector<int> bodiesBefore = bodiesOf(partition);
    // A to plane leaning across the coil splits it into pieces: the trim
    // fails after the helix was built.
    auto from = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 6}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto to = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{5, 0, 20}, tagGVector{1, 0, 0.02}, tagGVector{0, 1, 0}));
    HelixInputs in;
    in.BetweenPlanes(from.Get(), to.Get());
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 0);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(BodyVolume(body), volume, 1e-9);
    EXPECT_EQ(Faces(body), faces);
    // nothing of the helix is left in the partition
    EXPECT_EQ(bodiesOf(partition), bodiesBefore);
}

// A thread cut from a face limit or a sheet-body limit to a plane: the
// tool (its centre from z 6 upwards, 8 turns of pitch 5) is trimmed to the
// limits and removes A 2 pi r_c / p per unit of height between them. The
// rod's top face (z 40) as the from limit with the plane z 17.5 as the to
// limit removes 22.5 units; a construction sheet at z 10 (a body of its own,
// crossing the axis) with the plane z 30 removes 20.
TEST_F(HelixScene, ThreadBetweenAFaceOrSheetLimitAndAPlane) {
    struct Row {
        const char* name;
        bool sheet;
        double toZ;
        double height;
    };
    const double perUnit = 2 * kPi * (29.0 / 3.0) / 5;
    for (const Row& row : {Row{"rod's top face to z 17.5", false, 17.5, 22.5}, Row{"sheet at z 10 to z 30", true, 30, 20}}) {
        SCOPED_TRACE(row.name);
        SetUp();
        Rod(10, 40);
        const double before = BodyVolume(Body());
        HelixInputs in;
        in.extent = 15;
        in.axisEnd = {0, 0, 40};
        in.pitch = 0;
        in.turns = 8;
        ComPtr<HostSelection> face;
        ComPtr<HostBodyOwner> owner;
        if (row.sheet) {
            int sheet = 0;
            ASSERT_EQ(GM_TEST_make_sheet(40, 40, 0.0, &sheet), 0);
            ASSERT_EQ(pf::BodyTranslate(sheet, {-20, -20, 10}), 0);
            owner = doc_->AddBodyOwner();
            owner->SetBodies(HostBodiesOwn, {sheet});
            in.from = ComPtr<IUnknown>(static_cast<IJConstructionBody*>(owner.Get()));
            in.fromIid = IJConstructionBody::iid;
        } else {
            int top = 0;
            for (int f : Faces(Body())) {
                tagGPosition lo{}, hi{};
                ASSERT_EQ(pf::TopolFindBox(f, &lo, &hi), GM_ERR_OK);
                if (std::fabs(lo.z - 40) < 1e-9 && std::fabs(hi.z - 40) < 1e-9) top = f;
            }
            ASSERT_NE(top, 0);
            face = doc_->AddSelection({top});
            in.from = ComPtr<IUnknown>(static_cast<IJTopoProxy*>(face.Get()));
            in.fromIid = IJTopoProxy::iid;
        }
        auto plane =
            doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, row.toZ}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        in.to = ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get()));
        in.toIid = IJRefPlane::iid;
        auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(before - BodyVolume(Body()), perUnit * row.height, perUnit * row.height * 1e-4);
        EXPECT_TRUE(Valid(Body()));
    }
}

// A from-to limit that is neither a reference plane, nor a face, nor a body
// of one face (a line; a construction block of six faces) fails with 25 as
// the from limit and 27 as the to limit, and builds nothing.
TEST_F(HelixScene, FromToLimitOfAnotherKindIsReported) {
    struct Row {
        const char* name;
        bool block;
        bool asFrom;
        int featureError;
    };
    const Row rows[] = {{"line as from limit", false, true, 25},
                        {"line as to limit", false, false, 27},
                        {"block as from limit", true, true, 25},
                        {"block as to limit", true, false, 27}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto plane = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 15}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const ComPtr<IUnknown> planeRef(static_cast<IJRefPlane*>(plane.Get()));
        ComPtr<IUnknown> other;
        IID otherIid{};
        if (row.block) {
            int block = 0;
            ASSERT_EQ(GM_TEST_make_block(40, 40, 2, &block), 0);
            ASSERT_EQ(pf::BodyTranslate(block, {-20, -20, 8}), 0);
            auto owner = doc_->AddBodyOwner();
            owner->SetBodies(HostBodiesOwn, {block});
            other = ComPtr<IUnknown>(static_cast<IJConstructionBody*>(owner.Get()));
            otherIid = IJConstructionBody::iid;
        } else {
            auto line = doc_->AddSegment({20, 0, 0}, {20, 0, 10});
            other = ComPtr<IUnknown>(static_cast<IJLine*>(line.Get()));
            otherIid = IJLine::iid;
        }
        HelixInputs in;
        in.extent = 15;
        in.from = row.asFrom ? other : planeRef;
        in.fromIid = row.asFrom ? otherIid : IJRefPlane::iid;
        in.to = row.asFrom ? planeRef : other;
        in.toIid = row.asFrom ? IJRefPlane::iid : otherIid;
        auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(Body(), 0);
    }
}

// A thread drawn outside the rod removes nothing: the cutout succeeds
// without a warning (no face carries its names, and the rod's face count
// did not change), and the rod stays as it was.
// Under debug flag 5 the thread cut journals its boolean as "HelixCut" (the
// target and tools going in, then the final status) in the kernel-call
// journal (flag 17); without flag 5 it journals no boolean, and a spring
// with no target makes no boolean to journal.
TEST_F(HelixScene, BooleanJournalledUnderFlag5) {
    const std::filesystem::path journal = std::filesystem::path(pf::DiagnosticsDirectory()) / "kernel_calls.journal";
    struct Case {
        const char* what;
        bool cutout;
        const char* flags;
        bool journalled;
    };
    const Case cases[] = {{"thread cut, flag 5", true, "5,17", true},
                          {"thread cut, journal only", true, "17", false},
                          {"spring without target", false, "5,17", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::filesystem::remove(journal);
        HelixInputs in;
        if (c.cutout) {
            Rod(10, 40);
            in.axisEnd = {0, 0, 40};
        }
        setenv("TARNBROOK_DEBUG_FLAGS", c.flags, 1);
        auto f = c.cutout ? Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in)
                          : Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
        const RecomputeResult r = doc_->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        std::ifstream file(journal);
        std::stringstream read;
        read << file.rdbuf();
        const std::string text = read.str();
        if (!c.journalled) {
            EXPECT_EQ(text.find("boolean"), std::string::npos) << text;
            continue;
        }
        const auto inputs = text.find("boolean label=\"");
        ASSERT_NE(inputs, std::string::npos) << text;
        EXPECT_NE(text.find("name=\"HelixCut\" target=" + std::to_string(Body()), inputs), std::string::npos) << text;
        const auto result = text.find("boolean-result label=\"", inputs);
        ASSERT_NE(result, std::string::npos) << text;
        EXPECT_NE(text.find("name=\"HelixCut\" status=", result), std::string::npos) << text;
        std::filesystem::remove(journal);
    }
}

TEST_F(HelixScene, CutoutMissingTheTargetLeavesItWhole) {
    Rod(10, 40);
    const int body = Body();
    const double volume = BodyVolume(body);
    const std::size_t faces = Faces(body).size();
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{13, 5}, {13, 7}, {12, 6}})}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), volume, 1e-6);
    EXPECT_EQ(Faces(Body()).size(), faces);
}

TEST_F(HelixScene, WrongInputCountPostsAndFails) {
    for (int count : {21, 23}) {
        auto f = doc_->AddFeature("JMHelixProtrusionFunction", 60, 5);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        f->SetRecompute("JMHelixProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.postings, 1);
    }
}

// An owner that holds two target bodies (the rod and a block beside it)
// names no single target: the cutout fails as a missing target (15), and
// both bodies and the partition stay as they were.
TEST_F(HelixScene, CutoutOnTwoTargetBodiesFailsAsAMissingTarget) {
    Rod(10, 40);
    const int rod = Body();
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), 0);
    ASSERT_EQ(pf::BodyTranslate(block, {30, 0, 0}), 0);
    const double rodVolume = BodyVolume(rod), blockVolume = BodyVolume(block);
    const std::vector<int> rodFaces = Faces(rod), blockFaces = Faces(block);
    int partition = 0;
    ASSERT_EQ(pf::AskPartition(rod, &partition), GM_ERR_OK);
    auto bodiesOf = [](int part) {
        int n = 0;
        GM_tag_t* bodies = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(part, &n, &bodies), GM_ERR_OK);
        std::vector<int> v(bodies, bodies + n);
        pf::MemoryFree(bodies);
        return v;
    };
    const std::vector<int> before = bodiesOf(partition);
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    in.target = doc_->AddBodyOwner();
    in.target->SetBodies(HostBodiesTarget, {rod, block});
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorInput1);
    EXPECT_EQ(r.postings, 1);
    EXPECT_NEAR(BodyVolume(rod), rodVolume, 1e-9);
    EXPECT_NEAR(BodyVolume(block), blockVolume, 1e-9);
    EXPECT_EQ(Faces(rod), rodFaces);
    EXPECT_EQ(Faces(block), blockFaces);
    EXPECT_EQ(bodiesOf(partition), before);
}

// "HELIX_VERSION_OVERRIDE" replaces the stored version of every helix the
// process builds, read from the environment once: with 2, a version-5
// feature whose 1.5 turns of a profile 6 high overlap at pitch 5 raises the
// self-intersection warning (version 5 never tests), and clearing the
// variable afterwards changes nothing. The variable is read once per
// process, so the test runs in a process of its own.
TEST_F(HelixScene, VersionOverrideIsReadOnceFromTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto warns = [this] {
        SetUp();
        HelixInputs in;
        in.turns = 1.5;
        in.axisEnd = {0, 0, 7.5};
        in.pitch = 0;
        auto f = Helix("JMHelixProtrusionFunction", false, {Polygon({{9, 0}, {10, 0}, {10, 6}, {9, 6}})}, in, 5);
        RecomputeResult r = doc_->Recompute(f.Get());
        // built and posted with the warning, or the sweep of the overlapping
        // profile failed and says why
        return (r.status == S_OK && r.featureError == 2301) ||
               r.featureError == pf::FeatureErrorFromKernelError(141);
    };
    EXPECT_EXIT(
        {
            setenv("TARNBROOK_HELIX_VERSION_OVERRIDE", "2", 1);
            const bool first = warns();
            unsetenv("TARNBROOK_HELIX_VERSION_OVERRIDE");
            const bool second = warns();
            std::exit(first && second ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            unsetenv("TARNBROOK_HELIX_VERSION_OVERRIDE");
            std::exit(warns() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A profile that reaches the axis turns over itself there: the sweep
// answers 21588 (a self-intersecting result) and nothing is posted. Without
// the check these built "valid" bodies whose volume was A 2 pi r_c N of the
// profile's centroid, negative for the last row.
TEST_F(HelixScene, ProfileReachingTheAxisIsASelfIntersectingSweep) {
    struct Row {
        const char* name;
        double pitch;
        std::vector<std::pair<double, double>> polygon;  // else a circle r 3 or 4 about x = 1
        double circle;
    };
    const Row rows[] = {{"circle r 3 about x = 1", 5, {}, 3},
                        {"circle r 4 about x = 1, pitch 0.5", 0.5, {}, 4},
                        {"rectangle across the axis", 5, {{-4, 0}, {1, 0}, {1, 2}, {-4, 2}}, 0},
                        {"rectangle with an edge on the axis", 5, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HelixInputs in;
        in.pitch = row.pitch;
        auto profile = row.polygon.empty() ? Circle(row.circle, 1) : Polygon(row.polygon);
        auto f = Helix("JMHelixProtrusionFunction", false, {profile}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect));
        EXPECT_EQ(Body(), 0);
    }
}

// A version-5 spring whose turns overlap (the disc is 2 high) is refused by
// the sweep as self-intersecting: it used to build a "valid" body that
// counted the overlap twice. The refusal leaves the rod it was to join as it
// was. A pitch just above the disc's height builds Pappus' volume; a taper
// that grows the disc closes up the last turns only.
TEST_F(HelixScene, OverlappingTurnsAreRefusedAndLeaveThePartAsItWas) {
    struct Row {
        const char* name;
        double pitch;
        std::optional<double> taper;
        bool builds;
    };
    const Row rows[] = {
        {"pitch 2.05", 2.05, std::nullopt, true},
        {"pitch 1", 1, std::nullopt, false},
        {"pitch 1.95", 1.95, std::nullopt, false},
        // radius 10 grows to 10 + 8.8 tan 0.3: the disc to 1.27, the first
        // turn clears, the last one overlaps
        {"pitch 2.2, taper 0.3", 2.2, 0.3, false},
        {"pitch 2.2, taper 0.05", 2.2, 0.05, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HelixInputs in;
        in.pitch = row.pitch;
        in.axisEnd = {0, 0, row.pitch * 4};
        if (row.taper) {
            in.taperAngle = *row.taper;
            in.taperSense = 5;
        }
        if (row.builds) {
            auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
            RecomputeResult r = doc_->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(r.featureError, 0);
            const double s = row.taper ? (10 + row.pitch * 4 * std::tan(*row.taper)) / 10 : 1.0;
            const double expected =
                row.taper ? 2 * kPi * 4 * kPi * 10 * (std::pow(s, 4) - 1) / (4 * (s - 1)) : 4 * kSpringPerTurn;
            EXPECT_NEAR(BodyVolume(Body()), expected, expected * 2e-5);
            EXPECT_TRUE(Valid(Body()));
            continue;
        }
        ExpectSpringOnRodRefused(in, pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect));
    }
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The boolean with the target is retried once without its match records,
// after a rollback, when it fails: from version 5 on whatever the status,
// before only for 5059 and 5060. The thread cut's first boolean ("_bool1",
// carrying an empty match record: the cutting tool keeps off the rod's
// cylinder) is made to fail; the retry
// ("_bool1_bool2") then cuts the thread. Without a retry, or when the retry
// fails too, the rod stays exactly as it was.
TEST_F(HelixScene, CutoutRetriesItsBooleanWithoutMatchRecords) {
    struct Row {
        const char* name;
        int version;
        int failCode;
        std::vector<std::string> failing;
        bool retried, builds;
    };
    const Row rows[] = {
        {"version 5, 5059", 5, GM_ERR_bool_failed, {"_bool1"}, true, true},
        {"version 5, any status", 5, GM_ERR_sew_failed, {"_bool1"}, true, true},
        {"version 4, 5059", 4, GM_ERR_bool_failed, {"_bool1"}, true, true},
        {"version 4, 5060", 4, GM_ERR_bool_bad_result, {"_bool1"}, true, true},
        {"version 4, another status", 4, GM_ERR_sew_failed, {"_bool1"}, false, false},
        {"version 5, the retry fails too", 5, GM_ERR_bool_failed, {"_bool1", "_bool2"}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Rod(10, 40);
        const PartState was = State();
        HelixInputs in;
        in.axisEnd = {0, 0, 40};
        auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in, row.version);
        Seam().Reset();
        Seam().failing = row.failing;
        Seam().failCode = row.failCode;
        RecomputeResult r = doc_->Recompute(f.Get());
        const BooleanSeam seam = Seam();
        Seam().Reset();
        ASSERT_EQ(seam.labels.size(), row.retried ? 2u : 1u);
        EXPECT_TRUE(EndsWith(seam.labels[0], "_bool1")) << seam.labels[0];
        EXPECT_EQ(seam.matchCounts[0], 0);  // the cutting tool keeps off the rod's cylinder
        if (row.retried) {
            EXPECT_TRUE(EndsWith(seam.labels[1], "_bool1_bool2")) << seam.labels[1];
            EXPECT_EQ(seam.matchCounts[1], -1);
        }
        if (row.builds) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(r.featureError, 0);
            EXPECT_NEAR(was.volume - BodyVolume(Body()), 2 * kPi * (29.0 / 3.0) * 4, 1e-3);
            EXPECT_TRUE(Valid(Body()));
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(row.failCode));
        ExpectUnchanged(was);
    }
}

// The protrusion's boolean with the target carries no label of its own: a
// failure of both tries of a spring sunk half into the rod shows the retry
// and leaves the rod as it was; at version 4 a status other than 5059 and
// 5060 is not retried.
TEST_F(HelixScene, ProtrusionRetriesItsBooleanOnceAndFailsCleanly) {
    struct Row {
        const char* name;
        int version;
        int failCode;
        std::size_t booleans;
    };
    const Row rows[] = {{"version 5, 5059", 5, GM_ERR_bool_failed, 2},
                        {"version 4, 5060", 4, GM_ERR_bool_bad_result, 2},
                        {"version 4, another status", 4, GM_ERR_sew_failed, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Rod(10, 40);
        const PartState was = State();
        auto f = Helix("JMHelixProtrusionFunction", true, {Circle(1, 10, 10)}, HelixInputs{}, row.version);
        Seam().Reset();
        Seam().failing = {""};
        Seam().failCode = row.failCode;
        RecomputeResult r = doc_->Recompute(f.Get());
        const BooleanSeam seam = Seam();
        Seam().Reset();
        EXPECT_EQ(seam.labels.size(), row.booleans);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(row.failCode));
        ExpectUnchanged(was);
    }
}

// A channel inside the rod (a disc of radius 0.5 at radius 7) meets none of
// the rod's faces: the cutout still hands its boolean a match sub-record,
// with no pairs, while the protrusion hands none. The channel removes
// pi 0.25 2 pi 7 4 = 14 pi^2; the protrusion leaves the rod as it is.
TEST_F(HelixScene, MatchSubRecordWithoutPairsGoesToTheCutoutOnly) {
    for (const bool cutout : {true, false}) {
        SCOPED_TRACE(cutout ? "cutout" : "protrusion");
        SetUp();
        Rod(10, 40);
        const double volume = BodyVolume(Body());
        auto f = Helix(cutout ? "JMHelixCutoutFunction" : "JMHelixProtrusionFunction", true, {Circle(0.5, 7, 10)},
                       HelixInputs{});
        Seam().Reset();
        RecomputeResult r = doc_->Recompute(f.Get());
        const BooleanSeam seam = Seam();
        Seam().Reset();
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_EQ(seam.matchCounts.size(), 1u);
        EXPECT_EQ(seam.matchCounts[0], cutout ? 0 : -1);
        EXPECT_NEAR(volume - BodyVolume(Body()), cutout ? 14 * kPi * kPi : 0.0, 1e-3);
        EXPECT_TRUE(Valid(Body()));
    }
}

// A part of two pieces: a disc of radius 5 about the axis and a puck of
// radius 0.3 at (-10, 0), both 0.5 high. The thread passes the puck half a
// turn on and swallows it whole: the cut succeeds, no face of the result
// comes from the thread, and the face count fell: warning 137. The same cut
// with the puck out of its way (a turn later) changes nothing: no warning.
TEST_F(HelixScene, CutoutTakingAWholePieceWarns137) {
    struct Row {
        const char* name;
        double axisStartZ;
        int featureError;
        double removed;
    };
    const Row rows[] = {{"the coil swallows the puck", -2.25, 137, kPi * 0.09 * 0.5},
                        {"the coil passes above the puck", 2.0, 0, 0.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto disc = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        disc->Arc({5, 0, 0}, {-5, 0, 0}, {0, 0, 0});
        disc->Arc({-5, 0, 0}, {5, 0, 0}, {0, 0, 0});
        auto puck = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        puck->Arc({-9.7, 0, 0}, {-10.3, 0, 0}, {-10, 0, 0});
        puck->Arc({-10.3, 0, 0}, {-9.7, 0, 0}, {-10, 0, 0});
        auto base = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(base.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(disc.Get()), IJProfile::iid, 0},
                       {static_cast<IJProfile*>(puck.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 0.5);
        base->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(base.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int body = Body();
        const double volume = BodyVolume(body);
        ASSERT_NEAR(volume, kPi * 25 * 0.5 + kPi * 0.09 * 0.5, 1e-6);
        const std::size_t faces = Faces(body).size();
        HelixInputs in;
        in.axisStart = {0, 0, row.axisStartZ};
        in.axisEnd = {0, 0, row.axisStartZ + 20};
        auto f = Helix("JMHelixCutoutFunction", true, {Circle(1, 10, row.axisStartZ)}, in);
        r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(volume - BodyVolume(body), row.removed, 1e-6);
        EXPECT_EQ(Faces(body).size(), row.removed > 0 ? faces - 3 : faces);
        EXPECT_TRUE(Valid(body));
    }
}

// Where the warning ends and the refusal begins: a rectangle 1 wide and as
// high as the pitch of 5 touches itself a turn on: before version 3 it
// builds with warning 2301, from version 3 plainly, 5 2 pi 9.5 a turn. A
// rectangle 6 high overlaps: the sweep refuses it, reported as the
// self-intersection (141) while the warning is set, else as 21588.
TEST_F(HelixScene, TouchingTurnsBuildAndOverlappingTurnsFail) {
    struct Row {
        const char* name;
        int version;
        double height;
        int featureError;
        bool builds;
    };
    const Row rows[] = {
        {"version 2, touching", 2, 5, 2301, true},
        {"version 5, touching", 5, 5, 0, true},
        {"version 2, overlapping", 2, 6, pf::FeatureErrorFromKernelError(141), false},
        {"version 5, overlapping", 5, 6, pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HelixInputs in;
        in.turns = 1.5;
        in.axisEnd = {0, 0, 7.5};
        in.pitch = 0;
        auto f = Helix("JMHelixProtrusionFunction", false,
                       {Polygon({{9, 0}, {10, 0}, {10, row.height}, {9, row.height}})}, in, row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, row.featureError);
        if (!row.builds) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(Body(), 0);
            continue;
        }
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(BodyVolume(Body()), 5 * 2 * kPi * 9.5 * 1.5, 1e-4);
        EXPECT_TRUE(Valid(Body()));
    }
}

TEST_F(HelixScene, CutoutNeedsItsTarget) {
    auto f = Helix("JMHelixCutoutFunction", false, {Circle(1, 10)}, HelixInputs{});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 15);
}

}  // namespace

namespace {

// A result that fails the check before posting: the thread cut into the rod,
// with a fault put into the part it would post.
class HelixResultFaults : public HelixScene, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(HelixResultFaults, FailWithTheRodAsItWas) {
    Rod(10, 40);
    HelixInputs in;
    in.axisEnd = {0, 0, 40};
    auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, HelixResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace

// Helix numbers that describe no spring are refused and the rod stays as it
// was: a NaN pitch, turns, end pitch, pitch ratio, start or end radius,
// taper or accuracy, or an endless (+inf) pitch or turns (feature error 20); an accuracy factor above 100, which
// would only multiply the work of the build (20, whichever route the
// version takes); a taper of +-1.5707 rad, whose end radius lies some 2e5
// out (the model box is +-1000) or through the axis (the build fails, 3).
TEST_F(HelixScene, HelixNumbersThatDescribeNoSpringAreRefused) {
    const double nan = std::nan("");
    const int notBuilt = pf::FeatureErrorFromKernelError(tb::helix::kHelixGeneric);
    struct Row {
        const char* name;
        void (*set)(HelixInputs&, double);
        int version;
        int featureError;
    };
    const Row rows[] = {
        {"NaN pitch", [](HelixInputs& in, double n) { in.pitch = n; }, 5, tb::helix::kFeHelixInputValue},
        {"NaN turns", [](HelixInputs& in, double n) { in.turns = n; }, 5, tb::helix::kFeHelixInputValue},
        {"endless pitch", [](HelixInputs& in, double) { in.pitch = std::numeric_limits<double>::infinity(); }, 5,
         tb::helix::kFeHelixInputValue},
        {"endless turns", [](HelixInputs& in, double) { in.turns = std::numeric_limits<double>::infinity(); }, 5,
         tb::helix::kFeHelixInputValue},
        {"NaN end pitch", [](HelixInputs& in, double n) { in.endPitch = n; }, 5, tb::helix::kFeHelixInputValue},
        {"NaN pitch ratio", [](HelixInputs& in, double n) { in.ratio = n; }, 5, tb::helix::kFeHelixInputValue},
        {"NaN start radius", [](HelixInputs& in, double n) { in.startRadius = n; }, 5,
         tb::helix::kFeHelixInputValue},
        {"NaN end radius", [](HelixInputs& in, double n) { in.endRadius = n; }, 5, tb::helix::kFeHelixInputValue},
        {"NaN taper", [](HelixInputs& in, double n) { in.taperAngle = n; }, 5, tb::helix::kFeHelixInputValue},
        {"NaN accuracy", [](HelixInputs& in, double n) { in.accuracy = n; }, 5, tb::helix::kFeHelixInputValue},
        {"accuracy 10000, version 1", [](HelixInputs& in, double) { in.accuracy = 10000; }, 1,
         tb::helix::kFeHelixInputValue},
        {"accuracy 10000, version 5", [](HelixInputs& in, double) { in.accuracy = 10000; }, 5,
         tb::helix::kFeHelixInputValue},
        {"taper 1.5707 outward",
         [](HelixInputs& in, double) {
             in.taperAngle = 1.5707;
             in.taperSense = 5;
         },
         5, notBuilt},
        {"taper 1.5707 inward",
         [](HelixInputs& in, double) {
             in.taperAngle = 1.5707;
             in.taperSense = 4;
         },
         5, notBuilt},
        {"taper 1.5707 outward, version 1",
         [](HelixInputs& in, double) {
             in.taperAngle = 1.5707;
             in.taperSense = 5;
         },
         1, notBuilt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Rod(10, 40);
        const PartState was = State();
        HelixInputs in;
        row.set(in, nan);
        auto f = Helix("JMHelixProtrusionFunction", true, {Circle(1, 10)}, in, row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        ExpectUnchanged(was);
    }
}

// From and to limits on one plane (z = 5) bound no length of the helix:
// the protrusion and the cutout fail (3) and the rod stays as it was.
TEST_F(HelixScene, FromToLimitsOnOnePlaneBoundNothing) {
    for (const char* function : {"JMHelixProtrusionFunction", "JMHelixCutoutFunction"}) {
        SCOPED_TRACE(function);
        SetUp();
        Rod(10, 40);
        const PartState was = State();
        auto from = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        auto to = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        HelixInputs in;
        in.BetweenPlanes(from.Get(), to.Get());
        in.axisEnd = {0, 0, 40};
        in.pitch = 10;
        in.turns = 4;
        auto f = Helix(function, true, {Circle(1, 10, 2)}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(tb::helix::kHelixGeneric));
        ExpectUnchanged(was);
    }
}

// A thread that runs out at the top of the rod (radius 10, height 40) is cut
// where it meets the rod. The triangle (10, 5), (10, 7), (9, 6) (area 1; its
// integrals of r and r z are 29/3 and 58) turned by a screw of pitch p sweeps
// r dA per radian, so the part of the tool below z = 40 is
// 2 pi / p (40 x 29/3 - 58): 206.50 for pitch 10 over 4 turns, 103.25 for
// pitch 20 over 2 turns, 413.0 for pitch 5 over 7 turns (the last turn ends
// at the top). A pitch or turns left open (0, negative or -inf) are taken
// from the axis of length 40: pitch 10 over 4 turns. Threads that stay
// inside (pitch 5, 2 to 6 turns) remove 2 pi 29/3 a turn. The cut faces
// carry the feature's names, none of them at or beyond the rod's radius (the
// cutting tool reaches a little outside the rod).
TEST_F(HelixScene, ThreadRunningOutAtTheTopIsCutWhereItMeetsTheRod) {
    const double inf = std::numeric_limits<double>::infinity();
    const double moment = 40 * 29.0 / 3.0 - 58;
    struct Row {
        double pitch, turns, removed;
    };
    const double perTurn = 2 * kPi * 29.0 / 3.0;
    const Row rows[] = {{10, 4, 2 * kPi / 10 * moment}, {20, 2, 2 * kPi / 20 * moment},
                        {5, 7, 2 * kPi / 5 * moment},   {0, 4, 2 * kPi / 10 * moment},
                        {-5, 4, 2 * kPi / 10 * moment}, {-inf, 4, 2 * kPi / 10 * moment},
                        {10, 0, 2 * kPi / 10 * moment}, {10, -1, 2 * kPi / 10 * moment},
                        {10, -inf, 2 * kPi / 10 * moment}, {5, 2, 2 * perTurn},
                        {5, 6, 6 * perTurn}};
    for (const Row& row : rows) {
        SCOPED_TRACE("pitch " + std::to_string(row.pitch) + ", turns " + std::to_string(row.turns));
        SetUp();
        Rod(10, 40);
        const PartState was = State();
        HelixInputs in;
        in.axisEnd = {0, 0, 40};
        in.pitch = row.pitch;
        in.turns = row.turns;
        auto f = Helix("JMHelixCutoutFunction", true, {Polygon({{10, 5}, {10, 7}, {9, 6}})}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(was.volume - BodyVolume(Body()), row.removed, 1e-2);
        EXPECT_TRUE(Valid(Body()));
        std::vector<int> named;
        ASSERT_EQ(pf::AskFacesOfFeature(Body(), f->NamingId(), named), S_OK);
        EXPECT_GE(named.size(), 3u);  // the two flanks and the wall at the start
        for (int face : named) {
            tagGPosition lo{}, hi{};
            ASSERT_EQ(pf::TopolFindBox(face, &lo, &hi), GM_ERR_OK);
            EXPECT_LE(std::max({-lo.x, -lo.y, hi.x, hi.y}), 10.05);  // the tool reaches 10.1
            EXPECT_TRUE(pf::IsNamed(face));
        }
    }
}
