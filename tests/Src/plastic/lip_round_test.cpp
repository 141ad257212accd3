// Lip pieces on a curved rim, built the way the lip and groove feature
// builds them and united with the part by the whole-body boolean: the eight
// outer rim edges of a shelled box with rounded corners (four straight
// pieces and four on the corner cylinders). Volumes against their closed
// forms, face counts, valid bodies.
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"

using namespace plastic;
using namespace tb::frame;
using namespace tbhost;

namespace {

constexpr double kLrPi = std::numbers::pi;

double LrVolume(int body) {
    double v = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &v), GM_ERR_OK);
    return v;
}

bool LrValid(int body) {
    GM_logical_t ok = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &ok), GM_ERR_OK);
    return ok != 0;
}

tagGPosition LrCentre(int topol) {
    const GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 0, 0};
    double amount = 0, mass = 0;
    GM_vector_t c{};
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &amount, &mass, &c, nullptr, nullptr), GM_ERR_OK);
    return tagGPosition{c.coord[0], c.coord[1], c.coord[2]};
}

// The face whose centre lies at height z and on the axis through (x, y).
int LrFaceAt(int body, double x, double y, double z) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        const tagGPosition c = LrCentre(f);
        if (std::fabs(c.z - z) < 1e-9 && std::hypot(c.x - x, c.y - y) < 1.0) return f;
    }
    return 0;
}

// A profile feature on the plane z = at: a protrusion up or a cutout down.
struct LrDrawn {
    ComPtr<HostFeature> feature;
    ComPtr<HostProfile> profile;
    ComPtr<HostBodyOwner> owner;
};
LrDrawn LrExtrude(HostDocument* doc, double at, bool cut, bool first, double depth,
              const std::function<void(HostProfile&)>& draw) {
    LrDrawn d;
    d.profile = doc->AddProfile(MakePlaneRecord({0, 0, at}, {0, 0, 1}, {1, 0, 0}));
    draw(*d.profile);
    const char* function = cut ? "JMCutoutFunction" : "JMProtrusionFunction";
    d.feature = doc->AddFeature(function, 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, d.feature->GetUnknown(), IJFeature::iid);
    if (first) {
        args->List(2, {{static_cast<IJProfile*>(d.profile.Get()), IJProfile::iid, 0}});
    } else {
        d.owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(d.owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(d.profile.Get()), IJProfileObject::iid, 0}});
    }
    args->Value(3, 13).Value(4, cut ? 1 : 2).Value(6, depth);
    d.feature->SetRecompute(function, std::move(args));
    return d;
}

// A rectangle [x0, x1] x [y0, y1] on z with corners rounded r.
void LrRoundedRectangle(HostProfile& p, double x0, double y0, double x1, double y1, double r, double z) {
    p.Line({x0 + r, y0, z}, {x1 - r, y0, z}).Arc({x1 - r, y0, z}, {x1, y0 + r, z}, {x1 - r, y0 + r, z});
    p.Line({x1, y0 + r, z}, {x1, y1 - r, z}).Arc({x1, y1 - r, z}, {x1 - r, y1, z}, {x1 - r, y1 - r, z});
    p.Line({x1 - r, y1, z}, {x0 + r, y1, z}).Arc({x0 + r, y1, z}, {x0, y1 - r, z}, {x0 + r, y1 - r, z});
    p.Line({x0, y1 - r, z}, {x0, y0 + r, z}).Arc({x0, y0 + r, z}, {x0 + r, y0, z}, {x0 + r, y0 + r, z});
}

// The other face of an edge of `face`.
int LrAcross(int edge, int face) {
    std::vector<int> faces;
    pf::EdgeAskFaces(edge, faces);
    for (int f : faces)
        if (f != face) return f;
    return 0;
}

// Lips on the path edges (side face the face across each from the top),
// linked at the vertices they share, each piece built and its volume
// checked, then every piece united with the part.
void LrBuildAndUnite(int part, int top, const std::vector<int>& path, const std::vector<double>& expected) {
    std::vector<int> sides;
    for (int e : path) sides.push_back(LrAcross(e, top));
    const int n = static_cast<int>(path.size());
    std::vector<std::unique_ptr<JMLip>> lips;
    for (int i = 0; i < n; ++i) {
        lips.push_back(std::make_unique<JMLip>(path[(size_t)i], sides[(size_t)i], top, 1.0, 1.5, n, path.data(),
                                               sides.data(), 0));
        ASSERT_EQ(lips.back()->Valid(), 1) << i << " " << lips.back()->Error();
    }
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        pf::EdgeAskVertices(path[(size_t)i], v);
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            int w[2] = {0, 0};
            pf::EdgeAskVertices(path[(size_t)j], w);
            if (v[1] == w[0] || v[1] == w[1]) lips[(size_t)i]->SetNextLip(lips[(size_t)j].get());
            if (v[0] == w[0] || v[0] == w[1]) lips[(size_t)i]->SetPreviousLip(lips[(size_t)j].get());
        }
    }
    std::vector<int> volumes;
    for (int i = 0; i < n; ++i) {
        int v = 0, cc = 0, sc = 0, end = 0;
        ASSERT_EQ(lips[(size_t)i]->GetLipBody(&v, &cc, &sc, &end), 0) << i << " " << lips[(size_t)i]->Error();
        EXPECT_TRUE(LrValid(v)) << i;
        EXPECT_NEAR(LrVolume(v), expected[(size_t)i], 1e-3) << i;
        volumes.push_back(v);
    }
    for (int v : volumes) {
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_unite;
        o.check_result = 1;
        o.side = GM_boolean_keep_both;
        o.token_b = GM_boolean_token_b;
        o.tolerance = 1e-5;
        int nb = 0;
        int* bodies = nullptr;
        const int err = FuBodyBoolean(part, 1, &v, &o, &nb, &bodies);
        EXPECT_TRUE(err == GM_ERR_OK || err == GM_ERR_bool_accepted) << err;
        pf::MemoryFree(bodies);
    }
}

TEST(LipRound, OuterRimOfARoundedShelledBox) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    LrDrawn box = LrExtrude(doc.Get(), 0, false, true, 30,
                        [](HostProfile& p) { LrRoundedRectangle(p, 0, 0, 100, 60, 5, 0); });
    ASSERT_EQ(doc->Recompute(box.feature.Get()).status, S_OK);
    LrDrawn cut = LrExtrude(doc.Get(), 30, true, false, 28,
                        [](HostProfile& p) { LrRoundedRectangle(p, 2, 2, 98, 58, 3, 30); });
    ASSERT_EQ(doc->Recompute(cut.feature.Get()).status, S_OK);
    const int part = doc->Part()->Body();
    ASSERT_NEAR(LrVolume(part), 29044.513, 1e-3);
    std::vector<int> faces;
    pf::BodyAskFaces(part, faces);
    ASSERT_EQ(faces.size(), 19u);
    // the rim: the face at z = 30; its outer edges in the order of its loop
    const int top = LrFaceAt(part, 50, 30, 30);
    ASSERT_NE(top, 0);
    std::vector<int> edges, path;
    pf::FaceAskEdges(top, edges);
    for (int e : edges) {
        tagGPosition a{}, b{};
        JMEdgeStartPosition(&a, e);
        JMEdgeEndPosition(&b, e);
        const auto outside = [](const tagGPosition& p) {
            return std::min({p.x, 100 - p.x, p.y, 60 - p.y}) < 1e-9;
        };
        if (outside(a) && outside(b)) path.push_back(e);
    }
    ASSERT_EQ(path.size(), 8u);
    std::vector<double> expected;
    for (int e : path) {
        tagGPosition a{}, b{};
        JMEdgeStartPosition(&a, e);
        JMEdgeEndPosition(&b, e);
        const bool straight = std::fabs(a.x - b.x) < 1e-9 || std::fabs(a.y - b.y) < 1e-9;
        const double length = std::hypot(a.x - b.x, a.y - b.y);
        expected.push_back(straight ? length * 1.5 : 9 * kLrPi / 4 * 1.5);
    }
    LrBuildAndUnite(part, top, path, expected);
    EXPECT_NEAR(LrVolume(part), 29044.513 + 1.5 * ((6000 - (4 - kLrPi) * 25) - (5684 - (4 - kLrPi) * 16)), 1e-3);
    EXPECT_NEAR(LrVolume(part), 29506.925, 1e-3);
    faces.clear();
    pf::BodyAskFaces(part, faces);
    EXPECT_EQ(faces.size(), 43u);
    EXPECT_TRUE(LrValid(part));
}

}  // namespace

namespace {

// A 60 x 40 x 5 plate with a boss of diameter 20 and height 10 on it, centred
// at (30, 20): 12,000 + 1,000 pi.
struct LrBossPlate {
    ComPtr<HostDocument> doc = HostDocument::Create();
    LrDrawn plate, boss;
    int part = 0, side = 0, top = 0, circle = 0;
    LrBossPlate() {
        plate = LrExtrude(doc.Get(), 0, false, true, 5, [](HostProfile& p) { p.Rectangle(60, 40); });
        EXPECT_EQ(doc->Recompute(plate.feature.Get()).status, S_OK);
        boss = LrExtrude(doc.Get(), 5, false, false, 10,
                         [](HostProfile& p) { p.Arc({40, 20, 5}, {40, 20, 5}, {30, 20, 5}); });
        EXPECT_EQ(doc->Recompute(boss.feature.Get()).status, S_OK);
        part = doc->Part()->Body();
        top = LrFaceAt(part, 30, 20, 15);
        std::vector<int> faces;
        pf::BodyAskFaces(part, faces);
        for (int f : faces) {
            int s = 0;
            if (pf::FaceAskSurface(f, &s) == 0 && pf::IsOfClass(s, GM_CLASS_cyl)) side = f;
        }
        std::vector<int> edges;
        pf::FaceAskEdges(top, edges);
        if (edges.size() == 1) circle = edges[0];
    }
};

}  // namespace

// The top circle of a boss split into two halves, a lip piece on each: two
// half rings of 1 x 1.5 (28.5 pi / 2 each) meeting on the radial plane
// through the split, united with the part.
TEST(LipRound, HalvesOfABossRing) {
    LrBossPlate b;
    ASSERT_NEAR(LrVolume(b.part), 12000 + 1000 * kLrPi, 1e-3);
    ASSERT_TRUE(b.side && b.top && b.circle);
    LipPathArrays in{{b.circle}, {b.side}, {1.0}, {1.5}}, out;
    ASSERT_EQ(JMImprintLipPathPoints(in, &out), GM_ERR_OK);
    ASSERT_EQ(out.edges.size(), 2u);
    LrBuildAndUnite(b.part, b.top, out.edges, {28.5 * kLrPi / 2, 28.5 * kLrPi / 2});
    EXPECT_NEAR(LrVolume(b.part), 12000 + 1000 * kLrPi + 28.5 * kLrPi, 1e-3);
    std::vector<int> faces;
    pf::BodyAskFaces(b.part, faces);
    EXPECT_EQ(faces.size(), 14u);
    EXPECT_TRUE(LrValid(b.part));
}

// The whole top circle of the boss as one closed path edge: one plane across
// the ring closes both ends, the four faces are trimmed from their surfaces
// and sewn into a ring of h pi (10^2 - (10 - w)^2), four faces, valid; a
// groove the same below the top. The part is left as it was.
TEST(LipRound, ClosedPathEdgeGivesTheWholeRing) {
    LrBossPlate b;
    ASSERT_TRUE(b.side && b.top && b.circle);
    int v[2] = {-1, -1};
    ASSERT_EQ(pf::EdgeAskVertices(b.circle, v), 0);
    EXPECT_EQ(v[0], v[1]);
    std::vector<int> partFaces;
    pf::BodyAskFaces(b.part, partFaces);
    const struct {
        double w, h;
    } cases[] = {{1.0, 1.5}, {1.0, -1.5}, {2.63, 1.5}, {6.47, 4.0}, {0.2, 0.3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " h " << c.h);
        int path[1] = {b.circle}, sides[1] = {b.side};
        JMLip lip(b.circle, b.side, b.top, c.w, c.h, 1, path, sides, 0);
        ASSERT_EQ(lip.Valid(), 1) << lip.Error();
        int volume = 0, cc = 0, sc = 0, end = 0;
        ASSERT_EQ(lip.GetLipBody(&volume, &cc, &sc, &end), 0) << lip.Error();
        EXPECT_TRUE(LrValid(volume));
        EXPECT_NEAR(LrVolume(volume), std::fabs(c.h) * kLrPi * (100 - (10 - c.w) * (10 - c.w)), 1e-6);
        std::vector<int> faces;
        pf::BodyAskFaces(volume, faces);
        EXPECT_EQ(faces.size(), 4u);
        // Every face of the ring is one of the four lip faces' sheets.
        for (JMLipFace* f : {static_cast<JMLipFace*>(lip.SideFace()), static_cast<JMLipFace*>(lip.CapFace())})
            EXPECT_NE(std::find(faces.begin(), faces.end(), f->SheetFace()), faces.end());
        pf::Delete(volume);
    }
    // A ring reaching the axis, and a ring linked to another piece, are
    // refused.
    {
        int path[1] = {b.circle}, sides[1] = {b.side};
        JMLip wide(b.circle, b.side, b.top, 10.5, 1.5, 1, path, sides, 0);
        int volume = 0, cc = 0, sc = 0, end = 0;
        if (wide.Valid()) {
            EXPECT_NE(wide.GetLipBody(&volume, &cc, &sc, &end), 0);
            EXPECT_EQ(volume, 0);
        }
        JMLip ring(b.circle, b.side, b.top, 1.0, 1.5, 1, path, sides, 0), other(b.circle, b.side, b.top, 1.0, 1.5, 1,
                                                                                   path, sides, 0);
        ASSERT_EQ(ring.Valid(), 1);
        ring.SetPreviousLip(&other);
        EXPECT_EQ(ring.GetLipBody(&volume, &cc, &sc, &end), kLipImpossible);
        EXPECT_EQ(volume, 0);
    }
    EXPECT_NEAR(LrVolume(b.part), 12000 + 1000 * kLrPi, 1e-6);
    std::vector<int> after;
    pf::BodyAskFaces(b.part, after);
    EXPECT_EQ(after, partFaces);
}
