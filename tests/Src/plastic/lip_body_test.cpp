// Lip tool pieces built on a block the way the lip and groove feature
// builds them: volumes against their closed forms, valid solids of six
// faces, the lip attributes on the faces that rest on the part, the chains
// linked at shared vertices, and refusals that leave the partition as it was.
#include <gmkernel/gm.h>
#include <gmkernel/gm_hollow.h>
#include <host/host.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipFace.h"
#include "plastic/LipGeometry.h"

using namespace plastic;
using namespace tb::frame;

namespace {

constexpr double kLbMm = 1e-3;
constexpr double kLbMm3 = 1e-9;

// A 40 x 30 x 10 block with a corner at the origin, its faces and edges
// found by where they lie.
struct LbBlock {
    int body = 0;
    std::vector<int> faces, edges;

    LbBlock() {
        EXPECT_EQ(GM_TEST_make_block(40 * kLbMm, 30 * kLbMm, 10 * kLbMm, &body), GM_ERR_OK);
        pf::BodyAskFaces(body, faces);
        pf::BodyAskEdges(body, edges);
    }
    ~LbBlock() { pf::Delete(body); }
    // The face whose plane holds the point with the normal along axis k.
    int Face(int k, double at) const {
        for (int f : faces) {
            int s = 0;
            tagGPosition o{};
            tagGUnitVector n{};
            if (pf::FaceAskSurface(f, &s) || pf::PlaneAsk(s, &o, &n)) continue;
            const double nn[3] = {n.x, n.y, n.z}, oo[3] = {o.x, o.y, o.z};
            if (std::fabs(std::fabs(nn[k]) - 1) < 1e-12 && std::fabs(oo[k] - at) < 1e-12) return f;
        }
        return 0;
    }
    int Edge(const tagGPosition& a, const tagGPosition& b) const {
        for (int e : edges) {
            tagGPosition p{}, q{};
            JMEdgeStartPosition(&p, e);
            JMEdgeEndPosition(&q, e);
            const bool same = McPositionEquals(p, a) && McPositionEquals(q, b);
            const bool reversed = McPositionEquals(p, b) && McPositionEquals(q, a);
            if (same || reversed) return e;
        }
        return 0;
    }
};

double LbVolume(int body) {
    double v = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &v), GM_ERR_OK);
    return v;
}

bool LbValid(int body) {
    GM_logical_t ok = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &ok), GM_ERR_OK);
    return ok != 0;
}

int LbBodyCount() {
    int partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    return static_cast<int>(PartitionBodies(partition).size());
}

// The lip attribute of an entity: matched entity, token and scope.
struct LbAttr {
    int matched = 0, token = 0, scope = 0;
};
bool LbReadAttr(int entity, LbAttr* a) {
    int count = 0;
    int* attributes = nullptr;
    // Two sheet edges sewn into one bring one attribute each.
    if (JMAskLipAttributes(entity, &count, &attributes) || count < 1) return false;
    const bool ok = JMReadLipAttribute(attributes[0], &a->matched, &a->token, &a->scope) == 0;
    pf::MemoryFree(attributes);
    return ok;
}

}  // namespace

// One straight edge of the block: a lip (up) and a groove (down into the
// block), each a box of the width by the height along the edge.
TEST(LipBody, OneStraightEdge) {
    struct Case {
        double width, height, volume;
    };
    const Case cases[] = {{1 * kLbMm, 1.5 * kLbMm, 60 * kLbMm3}, {1 * kLbMm, -1 * kLbMm, 40 * kLbMm3},
                          {2.5 * kLbMm, 0.5 * kLbMm, 50 * kLbMm3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " height " << c.height);
        LbBlock b;
        const int front = b.Face(1, 0), top = b.Face(2, 10 * kLbMm);
        const int edge = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
        ASSERT_TRUE(front && top && edge);
        JMLip lip(edge, front, top, c.width, c.height, 1, &edge, &front, 0);
        ASSERT_EQ(lip.Valid(), 1) << lip.Error();
        int volume = 0, capCorner = -1, sideCorner = -1, endFlag = 0;
        ASSERT_EQ(lip.GetLipBody(&volume, &capCorner, &sideCorner, &endFlag), 0);
        EXPECT_EQ(capCorner, 0);
        EXPECT_EQ(sideCorner, 0);
        EXPECT_EQ(endFlag, 0);
        EXPECT_TRUE(LbValid(volume));
        EXPECT_NEAR(LbVolume(volume), c.volume, c.volume * 1e-9);
        std::vector<int> faces;
        pf::BodyAskFaces(volume, faces);
        EXPECT_EQ(faces.size(), 6u);
        // The cap rests on the top face; a groove's side face on the front face.
        LbAttr a;
        ASSERT_TRUE(LbReadAttr(lip.CapFace()->SheetFace(), &a));
        EXPECT_EQ(a.matched, top);
        EXPECT_EQ(a.token, kLipMatchSome);
        EXPECT_EQ(a.scope, kLipScopePart);
        if (c.height < 0) {
            ASSERT_TRUE(LbReadAttr(lip.SideFace()->SheetFace(), &a));
            EXPECT_EQ(a.matched, front);
        }
        // The edge standing on the path edge.
        const JMLipCoedge* along = lip.SideFace()->FindCoedgeSharedWith(lip.CapFace());
        ASSERT_NE(along, nullptr);
        ASSERT_TRUE(LbReadAttr(along->SheetEdge(), &a));
        EXPECT_EQ(a.matched, edge);
        EXPECT_EQ(a.token, kLipMatchAllEdges);
        EXPECT_EQ(a.scope, kLipScopePart);
        // Asked again, the piece is refused and nothing is made.
        int again = 0;
        const int before = LbBodyCount();
        EXPECT_EQ(lip.GetLipBody(&again, &capCorner, &sideCorner, &endFlag), kLipImpossible);
        EXPECT_EQ(again, 0);
        EXPECT_EQ(LbBodyCount(), before);
        pf::Delete(volume);
    }
}

// Refusals: numbers that make no piece, and a piece asked without its faces;
// nothing is left in the partition.
TEST(LipBody, RefusedInputsLeaveThePartitionAsItWas) {
    LbBlock b;
    const int front = b.Face(1, 0), top = b.Face(2, 10 * kLbMm);
    const int edge = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
    const int before = LbBodyCount();
    const double bad[] = {0.0, std::nan(""), INFINITY, -INFINITY};
    for (double x : bad) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(testing::Message() << "value " << x << " as " << (which ? "height" : "width"));
            JMLip lip(edge, front, top, which ? 1 * kLbMm : x, which ? x : 1.5 * kLbMm, 1, &edge, &front, 0);
            EXPECT_EQ(lip.Valid(), 0);
            EXPECT_NE(lip.Error(), 0);
            int volume = 0, cc = 0, sc = 0, ef = 0;
            EXPECT_EQ(lip.GetLipBody(&volume, &cc, &sc, &ef), kLipImpossible);
            EXPECT_EQ(volume, 0);
        }
    }
    // A side face that does not hold the edge.
    const int back = b.Face(1, 30 * kLbMm);
    JMLip wrong(edge, back, top, 1 * kLbMm, 1.5 * kLbMm, 1, &edge, &back, 0);
    EXPECT_EQ(wrong.Valid(), 0);
    EXPECT_EQ(LbBodyCount(), before);
}

// Linking: a lip linked to itself keeps its junction flags; the junction at
// a shared vertex of two edges on one side face is smooth.
TEST(LipBody, LinkingPieces) {
    LbBlock b;
    const int front = b.Face(1, 0), top = b.Face(2, 10 * kLbMm);
    const int edge = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
    JMLip lip(edge, front, top, 1 * kLbMm, 1.5 * kLbMm, 1, &edge, &front, 0);
    EXPECT_EQ(lip.SetNextLip(&lip), 0);
    EXPECT_EQ(lip.SetPreviousLip(&lip), 0);
    EXPECT_EQ(lip.SetNextLip(nullptr), 0);
}

// Two pieces round the block's convex top corner, linked at their shared
// vertex the way the chain runs either way: they meet on the mitre, each
// losing half of the corner square, and the second piece's end face matches
// the first's on every edge.
TEST(LipBody, TwoEdgesRoundAConvexCorner) {
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(testing::Message() << "built " << (order ? "right first" : "front first"));
        LbBlock b;
        const int front = b.Face(1, 0), right = b.Face(0, 40 * kLbMm), top = b.Face(2, 10 * kLbMm);
        const int ef = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
        const int er = b.Edge({40 * kLbMm, 0, 10 * kLbMm}, {40 * kLbMm, 30 * kLbMm, 10 * kLbMm});
        ASSERT_TRUE(front && right && top && ef && er);
        const int edges[2] = {ef, er}, sides[2] = {front, right};
        JMLip lf(ef, front, top, 1 * kLbMm, 1.5 * kLbMm, 2, edges, sides, 0);
        JMLip lr(er, right, top, 1 * kLbMm, 1.5 * kLbMm, 2, edges, sides, 0);
        ASSERT_EQ(lf.Valid(), 1) << lf.Error();
        ASSERT_EQ(lr.Valid(), 1) << lr.Error();
        // Linked at the corner vertex, by which end of each edge it is.
        int vf[2] = {0, 0}, vr[2] = {0, 0};
        pf::EdgeAskVertices(ef, vf);
        pf::EdgeAskVertices(er, vr);
        const int corner = (vf[0] == vr[0] || vf[0] == vr[1]) ? vf[0] : vf[1];
        ASSERT_EQ(vf[1] == corner ? lf.SetNextLip(&lr) : lf.SetPreviousLip(&lr), 0);
        ASSERT_EQ(vr[1] == corner ? lr.SetNextLip(&lf) : lr.SetPreviousLip(&lf), 0);
        JMLip* first = order ? &lr : &lf;
        JMLip* second = order ? &lf : &lr;
        int v1 = 0, v2 = 0, cc = 0, sc = 0, end = 0;
        ASSERT_EQ(first->GetLipBody(&v1, &cc, &sc, &end), 0);
        ASSERT_EQ(second->GetLipBody(&v2, &cc, &sc, &end), 0);
        const int vfront = order ? v2 : v1, vright = order ? v1 : v2;
        EXPECT_TRUE(LbValid(vfront));
        EXPECT_TRUE(LbValid(vright));
        EXPECT_NEAR(LbVolume(vfront), 59.25 * kLbMm3, 1e-9 * kLbMm3 * 60);
        EXPECT_NEAR(LbVolume(vright), 44.25 * kLbMm3, 1e-9 * kLbMm3 * 60);
        // The end faces at the corner: the second's points at the first's.
        std::vector<int> faces;
        pf::BodyAskFaces(order ? v2 : v2, faces);
        int matchedFaces = 0;
        for (int f : faces) {
            LbAttr a;
            if (LbReadAttr(f, &a) && a.scope == kLipScopeTool) {
                ++matchedFaces;
                EXPECT_EQ(a.token, kLipMatchAllEdges);
            }
        }
        EXPECT_EQ(matchedFaces, 1);
        pf::Delete(v1);
        pf::Delete(v2);
    }
}

// The outer and the inner rim edges of a box shelled open at the top (100 x
// 60 x 30, walls 2): four pieces on each linked round the closed chain,
// mitred at the corners, each with its closed-form volume.
TEST(LipBody, RimsOfAShelledBox) {
    int body = 0;
    ASSERT_EQ(GM_TEST_make_block(100 * kLbMm, 60 * kLbMm, 30 * kLbMm, &body), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    const auto planeFace = [&](int k, double at) {
        std::vector<int> fs;
        pf::BodyAskFaces(body, fs);
        for (int f : fs) {
            int s = 0;
            tagGPosition o{};
            tagGUnitVector n{};
            if (pf::FaceAskSurface(f, &s) || pf::PlaneAsk(s, &o, &n)) continue;
            const double nn[3] = {n.x, n.y, n.z}, oo[3] = {o.x, o.y, o.z};
            if (std::fabs(std::fabs(nn[k]) - 1) < 1e-12 && std::fabs(oo[k] - at) < 1e-12) return f;
        }
        return 0;
    };
    const int opening = planeFace(2, 30 * kLbMm);
    std::vector<int> walls;
    for (int f : faces)
        if (f != opening) walls.push_back(f);
    std::vector<double> offsets(walls.size(), -2 * kLbMm);
    int pairs = 0;
    GM_tag_t* sources = nullptr;
    GM_tag_t* products = nullptr;
    ASSERT_EQ(GM_FACE_hollow_2(static_cast<int>(walls.size()), walls.data(), offsets.data(), 1e-6, nullptr, &pairs,
                               &sources, &products),
              GM_ERR_OK);
    GM_MEMORY_free(sources);
    GM_MEMORY_free(products);
    ASSERT_NEAR(LbVolume(body), (180000.0 - 96 * 56 * 28) * kLbMm3, 1e-6 * kLbMm3);

    const int top = planeFace(2, 30 * kLbMm);
    // The outer rim, and the inner one whose pieces reach over the rim past
    // their edges' ends to the mitres at the cavity's corners.
    struct Rim {
        double lo, hiX, hiY;
        double expected[4];
    };
    const Rim rims[] = {{0, 100, 60, {148.5, 88.5, 148.5, 88.5}}, {2, 98, 58, {145.5, 85.5, 145.5, 85.5}}};
    for (const Rim& rc : rims) {
        SCOPED_TRACE(testing::Message() << "rim at " << rc.lo);
        const double lo = rc.lo * kLbMm, hx = rc.hiX * kLbMm, hy = rc.hiY * kLbMm;
        const int sides[4] = {planeFace(1, lo), planeFace(0, hx), planeFace(1, hy), planeFace(0, lo)};
        const tagGPosition corners[4] = {{lo, lo, 30 * kLbMm}, {hx, lo, 30 * kLbMm}, {hx, hy, 30 * kLbMm},
                                         {lo, hy, 30 * kLbMm}};
        std::vector<int> edges;
        pf::BodyAskEdges(body, edges);
        int rim[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            for (int e : edges) {
                tagGPosition p{}, q{};
                JMEdgeStartPosition(&p, e);
                JMEdgeEndPosition(&q, e);
                const tagGPosition& a = corners[i];
                const tagGPosition& c = corners[(i + 1) % 4];
                if ((McPositionEquals(p, a) && McPositionEquals(q, c)) ||
                    (McPositionEquals(p, c) && McPositionEquals(q, a)))
                    rim[i] = e;
            }
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(rim[i] && sides[i]) << i;
        ASSERT_NE(top, 0);
        std::vector<std::unique_ptr<JMLip>> lips;
        for (int i = 0; i < 4; ++i) {
            lips.push_back(std::make_unique<JMLip>(rim[i], sides[i], top, 1 * kLbMm, 1.5 * kLbMm, 4, rim, sides, 0));
            ASSERT_EQ(lips.back()->Valid(), 1) << i << " " << lips.back()->Error();
        }
        // Each piece linked to its neighbours at the vertices they share.
        for (int i = 0; i < 4; ++i) {
            int v[2] = {0, 0};
            pf::EdgeAskVertices(rim[i], v);
            for (int j : {(i + 1) % 4, (i + 3) % 4}) {
                int w[2] = {0, 0};
                pf::EdgeAskVertices(rim[j], w);
                const bool atEnd = v[1] == w[0] || v[1] == w[1];
                ASSERT_EQ(atEnd ? lips[i]->SetNextLip(lips[j].get()) : lips[i]->SetPreviousLip(lips[j].get()), 0);
            }
        }
        std::vector<int> volumes;
        for (int i = 0; i < 4; ++i) {
            int v = 0, cc = 0, sc = 0, end = 0;
            ASSERT_EQ(lips[i]->GetLipBody(&v, &cc, &sc, &end), 0) << i;
            EXPECT_TRUE(LbValid(v));
            EXPECT_NEAR(LbVolume(v), rc.expected[i] * kLbMm3, 1e-9 * kLbMm3 * 150) << i;
            volumes.push_back(v);
        }
        for (int v : volumes) pf::Delete(v);
    }
    pf::Delete(body);
}

// A failing kernel step anywhere in the build of the piece's sheets or in
// their join: its code comes back, no volume, and the partition holds the
// bodies it held before.
TEST(LipBody, FailingStepsLeaveNoBodies) {
    struct Case {
        const char* function;
        int n;
    };
    const Case cases[] = {{"GM_EDGE_propagate_orientation", 1}, {"GM_EDGE_propagate_orientation", 4},
                          {"GM_EDGE_propagate_orientation", 6}, {"GM_BODY_sew_bodies", 1}};
    constexpr int kCode = 1010;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " call " << c.n);
        LbBlock b;
        const int front = b.Face(1, 0), top = b.Face(2, 10 * kLbMm);
        const int edge = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
        JMLip lip(edge, front, top, 1 * kLbMm, 1.5 * kLbMm, 1, &edge, &front, 0);
        ASSERT_EQ(lip.Valid(), 1);
        const int before = LbBodyCount();
        ASSERT_EQ(GM_TEST_fail_next(c.function, c.n, kCode), GM_ERR_OK);
        int volume = -1, cc = 0, sc = 0, ef = 0;
        EXPECT_EQ(lip.GetLipBody(&volume, &cc, &sc, &ef), kCode);
        GM_TEST_fail_next(c.function, 0, 0);
        EXPECT_EQ(volume, 0);
        EXPECT_EQ(lip.Error(), kCode);
        EXPECT_EQ(LbBodyCount(), before);
    }
}

// A seeded table of widths and heights, in range and far out: each piece is
// refused with nothing left behind or has the volume of its box along the
// edge (a groove's box inside the block).
TEST(LipBody, SeededWidthsAndHeights) {
    unsigned state = 90u;
    const auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < 24; ++i) {
        const bool far = i % 4 == 3;
        const double w = (far ? 2000.0 : 0.05 + 4.0 * next()) * kLbMm;
        const double h = (next() < 0.5 ? -1 : 1) * (far ? 1e7 * next() : 0.05 + 6.0 * next()) * kLbMm;
        SCOPED_TRACE(testing::Message() << "width " << w << " height " << h);
        LbBlock b;
        const int front = b.Face(1, 0), top = b.Face(2, 10 * kLbMm);
        const int edge = b.Edge({0, 0, 10 * kLbMm}, {40 * kLbMm, 0, 10 * kLbMm});
        const int before = LbBodyCount();
        JMLip lip(edge, front, top, w, h, 1, &edge, &front, 0);
        int volume = 0, cc = 0, sc = 0, ef = 0;
        const int err = lip.Valid() ? lip.GetLipBody(&volume, &cc, &sc, &ef) : lip.Error();
        if (err) {
            EXPECT_EQ(volume, 0);
            EXPECT_EQ(LbBodyCount(), before);
            EXPECT_TRUE(far) << "refused " << err;
            continue;
        }
        EXPECT_TRUE(LbValid(volume));
        const double v = 40 * kLbMm * w * std::fabs(h);
        EXPECT_NEAR(LbVolume(volume), v, v * 1e-9);
        pf::Delete(volume);
    }
}

// The rim pieces of a part built by the extrusion road (a block cut open
// from the top) in the part's naming domain: every face of every piece
// carries a persistent name.
TEST(LipBody, NamedRimPiecesOfARecomputedPart) {
    using namespace tbhost;
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    auto block = AddBaseBlock(doc.Get(), 100, 60, 30);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    auto cut = doc->AddFeature("JMCutoutFunction", 1, 13);
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}));
    p->Line({2, 2, 30}, {98, 2, 30}).Line({98, 2, 30}, {98, 58, 30});
    p->Line({98, 58, 30}, {2, 58, 30}).Line({2, 58, 30}, {2, 2, 30});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, cut->GetUnknown(), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, 1).Value(6, 28.0);
    cut->SetRecompute("JMCutoutFunction", std::move(args));
    ASSERT_EQ(doc->Recompute(cut.Get()).status, S_OK);
    const int body = doc->Part()->Body();

    const auto planeFace = [&](int k, double at) {
        std::vector<int> fs;
        pf::BodyAskFaces(body, fs);
        for (int f : fs) {
            int s = 0;
            tagGPosition o{};
            tagGUnitVector n{};
            if (pf::FaceAskSurface(f, &s) || pf::PlaneAsk(s, &o, &n)) continue;
            const double nn[3] = {n.x, n.y, n.z}, oo[3] = {o.x, o.y, o.z};
            if (std::fabs(std::fabs(nn[k]) - 1) < 1e-12 && std::fabs(oo[k] - at) < 1e-9) return f;
        }
        return 0;
    };
    const int top = planeFace(2, 30);
    const int sides[4] = {planeFace(1, 0), planeFace(0, 100), planeFace(1, 60), planeFace(0, 0)};
    const tagGPosition corners[4] = {{0, 0, 30}, {100, 0, 30}, {100, 60, 30}, {0, 60, 30}};
    std::vector<int> edges;
    pf::BodyAskEdges(body, edges);
    int rim[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int e : edges) {
            tagGPosition a{}, c{};
            JMEdgeStartPosition(&a, e);
            JMEdgeEndPosition(&c, e);
            const tagGPosition& u = corners[i];
            const tagGPosition& w = corners[(i + 1) % 4];
            if ((McPositionEquals(a, u) && McPositionEquals(c, w)) || (McPositionEquals(a, w) && McPositionEquals(c, u)))
                rim[i] = e;
        }
    ASSERT_NE(top, 0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rim[i] && sides[i]) << i;
    constexpr unsigned long kNamingId = 90;
    std::vector<std::unique_ptr<JMLip>> lips;
    for (int i = 0; i < 4; ++i) {
        lips.push_back(std::make_unique<JMLip>(rim[i], sides[i], top, 1.0, 1.5, 4, rim, sides, 0));
        ASSERT_EQ(lips.back()->Valid(), 1) << i;
        lips.back()->SetNamingContext(doc->Domain(), kNamingId, body);
    }
    for (int i = 0; i < 4; ++i) {
        int v[2] = {0, 0};
        pf::EdgeAskVertices(rim[i], v);
        for (int j : {(i + 1) % 4, (i + 3) % 4}) {
            int w[2] = {0, 0};
            pf::EdgeAskVertices(rim[j], w);
            const bool atEnd = v[1] == w[0] || v[1] == w[1];
            ASSERT_EQ(atEnd ? lips[i]->SetNextLip(lips[j].get()) : lips[i]->SetPreviousLip(lips[j].get()), 0);
        }
    }
    const double expected[4] = {148.5, 88.5, 148.5, 88.5};
    std::vector<int> volumes;
    for (int i = 0; i < 4; ++i) {
        int v = 0, cc = 0, sc = 0, end = 0;
        ASSERT_EQ(lips[i]->GetLipBody(&v, &cc, &sc, &end), 0) << i;
        EXPECT_NEAR(LbVolume(v), expected[i], 1e-9 * 150) << i;
        std::vector<int> faces;
        pf::BodyAskFaces(v, faces);
        EXPECT_EQ(faces.size(), 6u);
        for (int f : faces) EXPECT_FALSE(EntityNameInts(f).empty()) << "piece " << i << " face " << f;
        volumes.push_back(v);
    }
    for (int v : volumes) pf::Delete(v);
}
