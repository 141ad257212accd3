// The intersection curve: the feature through the relationship engine and
// the host stand-ins (a block with a tilted plane, two reference planes,
// face sets, the input errors and failures that leave the part as it was)
// and the builder called directly as the weld features call it.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/diagnostics.h>
#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/gm_wire_imprint.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "curve/IntersectionCurve.h"
#include "frame/TokenAttributes.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kIcvMm = 1e-3;
// The block: 80 x 50 x 20 mm with a corner at the origin.
constexpr double kIcvDx = 80 * kIcvMm, kIcvDy = 50 * kIcvMm, kIcvDz = 20 * kIcvMm;
// The plane through (40, 25, 30) mm with normal (1, 0, 1)/sqrt 2 cuts it in
// a closed wire: 50 mm on the top (x = 50), 50 mm on the bottom (x = 70)
// and the two diagonals of 20 sqrt 2 on the sides y = 0 and y = 50.
const double kIcvTiltedLength = (100 + 40 * std::sqrt(2.0)) * kIcvMm;

std::vector<int> IcvEdges(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

std::vector<int> IcvFaces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

double IcvWireLength(int body) {
    double total = 0;
    for (int e : IcvEdges(body)) total += TopolAmount(e);
    return total;
}

int IcvVertexCount(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    GM_BODY_ask_vertices(body, &n, &a);
    GM_MEMORY_free(a);
    return n;
}

// The face of the body whose centre lies at the point (within 1e-9).
int IcvFaceAt(int body, double x, double y, double z) {
    for (int f : IcvFaces(body)) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        if (std::fabs(c.coord[0] - x) < 1e-9 && std::fabs(c.coord[1] - y) < 1e-9 && std::fabs(c.coord[2] - z) < 1e-9)
            return f;
    }
    return 0;
}

int IcvTagAttribCount(int entity) {
    int attdef = 0;
    FuAskTagAttdef(&attdef);
    int n = 0;
    GM_tag_t* a = nullptr;
    GM_ENTITY_ask_attribs(entity, attdef, &n, &a);
    GM_MEMORY_free(a);
    return n;
}

class IcvFeature : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), kIcvDx, kIcvDy, kIcvDz);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        part_ = doc_->Part()->Body();
        ASSERT_NE(part_, 0);
        volume_ = BodyVolume(part_);
    }

    ComPtr<HostSelection> Select(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(block_.Get()));
        return s;
    }
    ComPtr<HostRefPlane> Plane(tagGPosition origin, tagGVector normal, tagGVector x) {
        return doc_->AddRefPlane(MakePlaneRecord(origin, normal, x));
    }
    // The feature over two operands (null: the input left empty).
    ComPtr<HostFeature> Curve(IUnknown* a, const IID& ia, IUnknown* b, const IID& ib, int version,
                              int count = 5) {
        auto f = doc_->AddFeature("JMIntersectionCurveAssocFunc", 1, version);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (a && count > 2) args->Set(2, a, ia);
        if (b && count > 3) args->Set(3, b, ib);
        f->SetRecompute("JMIntersectionCurveAssocFunc", std::move(args));
        return f;
    }
    ComPtr<HostFeature> BodyWithTiltedPlane(int version) {
        auto sel = Select({part_});
        auto plane = Plane({0.04, 0.025, 0.03}, {1, 0, 1}, {1, 0, -1});
        return Curve(static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, static_cast<IJRefPlane*>(plane.Get()),
                     IJRefPlane::iid, version);
    }
    // The part as a failed recompute must leave it.
    void ExpectPartUnchanged(const std::vector<int>& bodiesBefore) {
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodiesBefore);
        EXPECT_EQ(doc_->Part()->Body(), part_);
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
        EXPECT_TRUE(KernelBodyValid(part_));
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
    int part_ = 0;
    double volume_ = 0;
};

}  // namespace

TEST_F(IcvFeature, BodyWithTiltedPlaneGivesTheClosedSectionAtEveryVersion) {
    for (int version : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(version);
        auto f = BodyWithTiltedPlane(version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, 0);
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.postings, 1);
        const int wire = r.resultEntity;
        ASSERT_NE(wire, 0);
        const auto edges = IcvEdges(wire);
        EXPECT_EQ(edges.size(), 4u);
        EXPECT_EQ(IcvVertexCount(wire), static_cast<int>(edges.size()));  // one closed loop
        EXPECT_NEAR(IcvWireLength(wire), kIcvTiltedLength, 1e-9);
        for (int e : IcvEdges(wire)) {
            EXPECT_EQ(IcvTagAttribCount(e), 0);  // the builder's segment tags are gone
            EXPECT_TRUE(NmIsNamed(e)) << e;
        }
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
        EXPECT_TRUE(KernelBodyValid(part_));
    }
}

TEST_F(IcvFeature, TwoReferencePlanesMeetInOneMetreLineAndParallelOnesFail) {
    auto a = Plane({0.02, 0, 0}, {1, 0, 0}, {0, 1, 0});
    auto b = Plane({0, 0, 0.03}, {0, 0, 1}, {1, 0, 0});
    auto f = Curve(static_cast<IJRefPlane*>(a.Get()), IJRefPlane::iid, static_cast<IJRefPlane*>(b.Get()),
                   IJRefPlane::iid, 4);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const auto edges = IcvEdges(r.resultEntity);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(TopolAmount(edges[0]), 1.0, 1e-12);
    GM_vector_t c{};
    TopolAmount(edges[0], &c);
    EXPECT_NEAR(c.coord[0], 0.02, 1e-12);
    EXPECT_NEAR(c.coord[2], 0.03, 1e-12);

    // Parallel planes meet nowhere: no curve is no result.
    const auto before = PartitionBodies(doc_->Partition());
    auto p = Plane({0, 0, 0.05}, {0, 0, -1}, {1, 0, 0});
    auto g = Curve(static_cast<IJRefPlane*>(b.Get()), IJRefPlane::iid, static_cast<IJRefPlane*>(p.Get()),
                   IJRefPlane::iid, 4);
    r = doc_->Recompute(g.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, GM_ERR_no_intersection);
    EXPECT_EQ(r.postings, 1);
    ExpectPartUnchanged(before);
}

TEST_F(IcvFeature, PlaneMissingTheBodyFailsWith35AndLeavesThePart) {
    for (int version : {0, 3}) {
        SCOPED_TRACE(version);
        const auto before = PartitionBodies(doc_->Partition());
        auto sel = Select({part_});
        auto plane = Plane({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0});
        auto f = Curve(static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid,
                       static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, GM_ERR_no_intersection);
        EXPECT_EQ(r.postings, 1);
        ExpectPartUnchanged(before);
        for (int face : IcvFaces(part_)) {
            EXPECT_EQ(IcvTagAttribCount(face), 0);
            int token = 0;
            EXPECT_NE(JMAttributeHasTokenAttribute(face, &token, nullptr), 0) << face;  // no token left
        }
    }
}

TEST_F(IcvFeature, InputErrors) {
    const auto edges = IcvEdges(part_);
    auto edgeSel = Select({edges[0], edges[1]});
    auto bodySel = Select({part_});
    auto plane = Plane({0.04, 0.025, 0.03}, {1, 0, 1}, {1, 0, -1});
    auto value = doc_->AddValue(1.0);
    IUnknown* body = static_cast<IJTopoProxy*>(bodySel.Get());
    IUnknown* edgesOnly = static_cast<IJTopoProxy*>(edgeSel.Get());
    IUnknown* pl = static_cast<IJRefPlane*>(plane.Get());
    IUnknown* val = static_cast<IJValue*>(value.Get());
    struct Case {
        const char* what;
        IUnknown* a;
        IID ia;
        IUnknown* b;
        IID ib;
        int error;
    };
    const Case cases[] = {
        {"operand 1 absent", nullptr, IJTopoProxy::iid, pl, IJRefPlane::iid, 280},
        {"operand 1 a value", val, IJValue::iid, pl, IJRefPlane::iid, 280},
        {"operand 1 of edges", edgesOnly, IJTopoProxy::iid, pl, IJRefPlane::iid, 281},
        {"operand 2 absent", body, IJTopoProxy::iid, nullptr, IJRefPlane::iid, 282},
        {"operand 2 of edges", pl, IJRefPlane::iid, edgesOnly, IJTopoProxy::iid, 283},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = PartitionBodies(doc_->Partition());
        auto f = Curve(c.a, c.ia, c.b, c.ib, 3);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        ExpectPartUnchanged(before);
    }
    // A wrong count posts one empty record with the generic error (3).
    auto f = Curve(body, IJTopoProxy::iid, pl, IJRefPlane::iid, 3, 4);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

TEST_F(IcvFeature, FaceSetsMeetAlongTheBlockEdgesEachOnceWithTheWarning) {
    // Every face against every face: a face never meets itself, and each
    // block edge, found from both of its faces, is kept once.
    auto all = Select({part_});
    IUnknown* body = static_cast<IJTopoProxy*>(all.Get());
    auto f = Curve(body, IJTopoProxy::iid, body, IJTopoProxy::iid, 3);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.featureError, curve::kIntCurveCurveLeftOut);
    ASSERT_EQ(r.status, S_OK);
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_EQ(IcvEdges(r.resultEntity).size(), 12u);
    EXPECT_NEAR(IcvWireLength(r.resultEntity), 4 * (kIcvDx + kIcvDy + kIcvDz), 1e-9);
}

TEST_F(IcvFeature, BuilderCalledAsTheWeldTagsEachEdgeWithBothFaces) {
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    const int side = IcvFaceAt(part_, kIcvDx / 2, 0, kIcvDz / 2);
    ASSERT_NE(top, 0);
    ASSERT_NE(side, 0);
    curve::IntersectOperandPair pair;
    pair.first.kind = curve::IntersectOperandKind::Faces;
    pair.first.entities.Add(top);
    pair.first.bodies.Add(part_);
    pair.second.kind = curve::IntersectOperandKind::Faces;
    pair.second.entities.Add(side);
    pair.second.bodies.Add(part_);
    TAG_LIST excluded;
    int wire = 0, warning = 0;
    ASSERT_EQ(QX_INTCURVE_create(&pair, 0, nullptr, nullptr, &wire, &warning, &excluded, 1, 0, 0, 0, nullptr), 0);
    ASSERT_NE(wire, 0);
    const auto edges = IcvEdges(wire);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(TopolAmount(edges[0]), kIcvDx, 1e-9);
    int attdef = 0;
    FuAskTagAttdef(&attdef);
    int n = 0;
    GM_tag_t* attribs = nullptr;
    GM_ENTITY_ask_attribs(edges[0], attdef, &n, &attribs);
    std::vector<int> held;
    for (int i = 0; i < n; ++i) {
        int count = 0;
        int* ints = nullptr;
        GM_ATTRIB_ask_ints(attribs[i], 0, &count, &ints);
        if (count == 1) held.push_back(ints[0]);
        GM_MEMORY_free(ints);
    }
    GM_MEMORY_free(attribs);
    EXPECT_EQ(held, (std::vector<int>{top, side}));
    EXPECT_EQ(warning, 0);
    // The part body is untouched and keeps no stray curve.
    EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
    GM_ENTITY_delete(1, &wire);

    // A busy output body is refused.
    int busy = part_;
    EXPECT_NE(QX_INTCURVE_create(&pair, 0, nullptr, nullptr, &busy, &warning, &excluded, 1, 0, 0, 0, nullptr), 0);
}

namespace {

struct IcvEdgeSense {
    tagGPosition mid;
    tagGUnitVector tangent;
};

std::vector<IcvEdgeSense> IcvSenses(int wire) {
    std::vector<IcvEdgeSense> out;
    for (int e : IcvEdges(wire)) {
        IcvEdgeSense s{};
        FuEdgeMidPoint(e, &s.mid);
        FuEdgeTangentAtPoint(e, &s.mid, &s.tangent);
        out.push_back(s);
    }
    return out;
}

// The tangent of the wire's edge through the point, at the point.
bool IcvTangentAt(int wire, const tagGPosition& p, tagGUnitVector* t) {
    for (int e : IcvEdges(wire)) {
        tagGPosition mid{};
        FuEdgeMidPoint(e, &mid);
        if (std::fabs(mid.x - p.x) + std::fabs(mid.y - p.y) + std::fabs(mid.z - p.z) < 1e-9)
            return FuEdgeTangentAtPoint(e, &p, t) == 0;
    }
    return false;
}

}  // namespace

TEST_F(IcvFeature, StoredSenseDecidesEachChainOnLaterRecomputes) {
    auto sel = Select({part_});
    auto plane = Plane({0.04, 0.025, 0.03}, {1, 0, 1}, {1, 0, -1});
    auto f = Curve(static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, static_cast<IJRefPlane*>(plane.Get()),
                   IJRefPlane::iid, 3);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const auto first = IcvSenses(r.resultEntity);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(f->PersistentPairs().count, 8);  // two entries per edge

    // Unchanged inputs: every edge keeps its sense.
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    for (const IcvEdgeSense& s : first) {
        tagGUnitVector t{};
        ASSERT_TRUE(IcvTangentAt(r.resultEntity, s.mid, &t));
        EXPECT_GT(t.x * s.tangent.x + t.y * s.tangent.y + t.z * s.tangent.z, 0.999);
    }

    // The plane's normal turned round: each chain keeps the stored sign of
    // (N1 x N2) . T, so with N2 reversed every edge runs the other way, and a
    // second recompute leaves it so.
    const HostPlaneRecord turned = MakePlaneRecord({0.04, 0.025, 0.03}, {-1, 0, -1}, {1, 0, -1});
    plane->SetPlane(&turned);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        for (const IcvEdgeSense& s : first) {
            tagGUnitVector t{};
            ASSERT_TRUE(IcvTangentAt(r.resultEntity, s.mid, &t));
            EXPECT_LT(t.x * s.tangent.x + t.y * s.tangent.y + t.z * s.tangent.z, -0.999);
        }
    }
}

TEST_F(IcvFeature, CurveFoundTwiceIsKeptOnceWithTheWarning) {
    // The plane at 45 degrees through the block's top front edge meets the
    // top and the front face both along that edge only.
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    const int front = IcvFaceAt(part_, kIcvDx / 2, 0, kIcvDz / 2);
    ASSERT_NE(top, 0);
    ASSERT_NE(front, 0);
    for (int version : {0, 1, 3}) {
        SCOPED_TRACE(version);
        auto faces = Select({top, front});
        auto plane = Plane({0, 0, kIcvDz}, {0, -1, 1}, {1, 0, 0});
        auto f = Curve(static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid,
                       static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, curve::kIntCurveCurveLeftOut);
        ASSERT_EQ(r.status, S_OK);
        ASSERT_NE(r.resultEntity, 0);
        const auto edges = IcvEdges(r.resultEntity);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_NEAR(TopolAmount(edges[0]), kIcvDx, 1e-9);
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
    }
}

namespace {

// The little-endian element of one name id in a token key's id list.
std::vector<std::uint8_t> IcvIdElement(int id) {
    const auto u = static_cast<std::uint32_t>(id);
    return {0x01, std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

bool IcvHolds(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The wire's edge of the length (within 1e-9 m) whose middle lies at or
// above the height; 0 when there is none.
int IcvEdgeOfLength(int wire, double length, double minZ) {
    for (int e : IcvEdges(wire)) {
        GM_vector_t c{};
        if (std::fabs(TopolAmount(e, &c) - length) < 1e-9 && c.coord[2] >= minZ - 1e-9) return e;
    }
    return 0;
}

}  // namespace

// A Ø30 boss on the block's top cut by the tilted plane: paths to the chord
// on the boss top and to one elliptic arc of its side find their edges again
// after the boss radius goes from 15 to 18 mm. The names carry the segment's
// index from version 4 on (the index just ahead of the plane's naming id);
// before, the side's two arcs share one name and the path finds both.
TEST_F(IcvFeature, NamesOfChordAndEllipseSurviveTheBossRadiusEdit) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        SetUp();
        const double top = kIcvDz, cx = 40 * kIcvMm, cy = 25 * kIcvMm;
        auto profile = doc_->AddProfile(MakePlaneRecord({0, 0, top}, {0, 0, 1}, {1, 0, 0}));
        const auto drawBoss = [&](double r, bool reshape) {
            const tagGPosition a{cx + r, cy, top}, b{cx - r, cy, top}, c{cx, cy, top};
            if (reshape) return profile->Reshape(1, a, b, c) && profile->Reshape(2, b, a, c);
            profile->Arc(a, b, c).Arc(b, a, c);
            return true;
        };
        drawBoss(15 * kIcvMm, false);
        auto boss = doc_->AddFeature("Boss", 1, 13);
        auto target = doc_->AddPartTarget();
        auto bossArgs = std::make_unique<ArgTable>(21);
        bossArgs->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
        bossArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        bossArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        bossArgs->Value(3, 13).Value(4, 2).Value(6, 20 * kIcvMm);
        boss->SetRecompute("JMProtrusionFunction", std::move(bossArgs));
        ASSERT_EQ(doc_->Recompute(boss.Get()).status, S_OK);
        EXPECT_NEAR(BodyVolume(doc_->Part()->Body()), (80 * 50 * 20 + kPi * 15 * 15 * 20) * 1e-9, 1e-15);

        auto body = doc_->AddSelection({doc_->Part()->Body()});
        body->SetOwningFeature(static_cast<IJFeature*>(boss.Get()));
        auto plane = Plane({0.04, 0.025, 0.03}, {1, 0, 1}, {1, 0, -1});
        auto f = Curve(static_cast<IJTopoProxy*>(body.Get()), IJTopoProxy::iid, static_cast<IJRefPlane*>(plane.Get()),
                       IJRefPlane::iid, version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(IcvEdges(r.resultEntity).size(), 8u);
        EXPECT_NEAR(IcvWireLength(r.resultEntity), 215.925655e-3, 1e-9);
        const int chord = IcvEdgeOfLength(r.resultEntity, 22.360680e-3, 2 * top);
        const int arc = IcvEdgeOfLength(r.resultEntity, 29.678556e-3, top);
        ASSERT_NE(chord, 0);
        ASSERT_NE(arc, 0);
        const std::vector<std::vector<std::uint8_t>> paths{EntityPathBytes(chord, r.resultEntity, doc_->Domain()),
                                                           EntityPathBytes(arc, r.resultEntity, doc_->Domain())};
        // The chord is the boss top's only curve (index 1); the arc is one of
        // the side's two.
        const std::vector<std::uint8_t> planeId = IcvIdElement(plane->NamingId());
        for (size_t i = 0; i < paths.size(); ++i) {
            ASSERT_FALSE(paths[i].empty());
            EXPECT_TRUE(IcvHolds(paths[i], planeId)) << i;
            bool indexed = false;
            for (int index : {1, 2}) {
                std::vector<std::uint8_t> both = IcvIdElement(index);
                both.insert(both.end(), planeId.begin(), planeId.end());
                if (IcvHolds(paths[i], both) && (i == 1 || index == 1)) indexed = true;
            }
            EXPECT_EQ(indexed, version >= 4) << i;
        }

        ASSERT_TRUE(drawBoss(18 * kIcvMm, true));
        ASSERT_EQ(doc_->Regenerate(boss.Get()).status, S_OK);
        EXPECT_NEAR(BodyVolume(doc_->Part()->Body()), (80 * 50 * 20 + kPi * 18 * 18 * 20) * 1e-9, 1e-15);
        EXPECT_EQ(IcvFaces(doc_->Part()->Body()).size(), 8u);
        body->SetEntities({doc_->Part()->Body()});
        r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(IcvEdges(r.resultEntity).size(), 8u);
        EXPECT_NEAR(IcvWireLength(r.resultEntity), 214.887418e-3, 1e-9);
        const std::vector<int> chordNow = ResolveStoredPath(paths[0], r.resultEntity);
        const std::vector<int> arcNow = ResolveStoredPath(paths[1], r.resultEntity);
        ASSERT_EQ(chordNow.size(), 1u);
        // without the index the side's two arcs share one name
        ASSERT_EQ(arcNow.size(), version >= 4 ? 1u : 2u);
        EXPECT_NEAR(TopolAmount(chordNow[0]), 29.933259e-3, 1e-9);
        for (int e : arcNow) EXPECT_NEAR(TopolAmount(e), 29.159438e-3, 1e-9);
    }
}

namespace {

// The journal's lines that begin with the entry's word and a space.
std::vector<std::string> IcvJournalLines(const char* entry) {
    std::vector<std::string> out;
    const char* path = FuJournalPath();
    if (!path || !*path) return out;
    std::ifstream in(path);
    const std::string head = std::string(entry) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace

// Under debug flag 5 each face/face intersection is journalled with its
// inputs (named by the faces' positions in their lists) and its result;
// without the flag nothing is written.
TEST_F(IcvFeature, FaceFaceIntersectionsJournalledUnderDebugFlag5) {
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    const int front = IcvFaceAt(part_, kIcvDx / 2, 0, kIcvDz / 2);
    ASSERT_NE(top, 0);
    ASSERT_NE(front, 0);
    // the top against itself (skipped) and the front: one pair, positions 0 and 1
    auto one = Select({top});
    auto two = Select({top, front});
    const auto run = [&] {
        return doc_->Recompute(Curve(static_cast<IJTopoProxy*>(one.Get()), IJTopoProxy::iid,
                                     static_cast<IJTopoProxy*>(two.Get()), IJTopoProxy::iid, 3)
                                   .Get());
    };
    const size_t inputsBefore = IcvJournalLines("intersect").size();
    const size_t resultsBefore = IcvJournalLines("intersect-result").size();
    ASSERT_EQ(run().status, S_OK);
    EXPECT_EQ(IcvJournalLines("intersect").size(), inputsBefore);

    ASSERT_EQ(setenv("TARNBROOK_DEBUG_FLAGS", "5", 1), 0);
    const RecomputeResult r = run();
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(IcvWireLength(r.resultEntity), kIcvDx, 1e-9);
    const std::vector<std::string> inputs = IcvJournalLines("intersect");
    const std::vector<std::string> results = IcvJournalLines("intersect-result");
    ASSERT_EQ(inputs.size(), inputsBefore + 1);
    ASSERT_EQ(results.size(), resultsBefore + 1);
    const std::string pair =
        "_0_1\" face1=" + std::to_string(top) + " face2=" + std::to_string(front) + " options=v1";
    EXPECT_NE(inputs.back().find(pair), std::string::npos) << inputs.back();
    EXPECT_NE(results.back().find("_0_1\" result=0"), std::string::npos) << results.back();
}

// Under debug flag 3 both faces of each pair that met are written as sheets
// into the private diagnostics directory, named by the debug name made a
// plain file name, the pairs of face 1 dumped so far and the face's tag;
// without the flag nothing is written.
TEST_F(IcvFeature, FacesOfEachPairThatMetDumpedUnderDebugFlag3) {
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    const int front = IcvFaceAt(part_, kIcvDx / 2, 0, kIcvDz / 2);
    const int side = IcvFaceAt(part_, 0, kIcvDy / 2, kIcvDz / 2);
    ASSERT_NE(top, 0);
    ASSERT_NE(front, 0);
    ASSERT_NE(side, 0);
    auto one = Select({top});
    auto two = Select({front, side});
    // a debug name with a directory part and a space in it
    const auto run = [&](ComPtr<HostFeature>* out) {
        auto f = doc_->AddFeature("../dump me", 1, 3);
        auto args = std::make_unique<ArgTable>(5);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(one.Get()), IJTopoProxy::iid);
        args->Set(3, static_cast<IJTopoProxy*>(two.Get()), IJTopoProxy::iid);
        f->SetRecompute("JMIntersectionCurveAssocFunc", std::move(args));
        *out = f;
        return doc_->Recompute(f.Get());
    };
    const std::string dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    const auto dumpName = [&](const HostFeature& f, int role, int count, int face) {
        return dir + "/.._dump_me_" + std::to_string(f.NamingId()) + "face" + std::to_string(role) + "_" +
               std::to_string(count) + "_" + std::to_string(face) + ".kxt";
    };
    ComPtr<HostFeature> quiet;
    ASSERT_EQ(run(std::addressof(quiet)).status, S_OK);
    EXPECT_FALSE(std::ifstream(dumpName(*quiet.Get(), 1, 0, top)).good());

    ComPtr<HostFeature> f;
    ASSERT_EQ(setenv("TARNBROOK_DEBUG_FLAGS", "3", 1), 0);
    const RecomputeResult r = run(std::addressof(f));
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(IcvWireLength(r.resultEntity), kIcvDx + kIcvDy, 1e-9);
    // the top meets the front (pair 0) and the side (pair 1)
    const struct {
        int role, count, face;
        double area;
    } dumps[] = {{1, 0, top, kIcvDx * kIcvDy},
                 {2, 0, front, kIcvDx * kIcvDz},
                 {1, 1, top, kIcvDx * kIcvDy},
                 {2, 1, side, kIcvDy * kIcvDz}};
    for (const auto& d : dumps) {
        const std::string path = dumpName(*f.Get(), d.role, d.count, d.face);
        SCOPED_TRACE(path);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &bodies), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        const std::vector<int> faces = IcvFaces(bodies[0]);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_NEAR(TopolAmount(faces[0]), d.area, 1e-12);
        GM_ENTITY_delete(n, bodies);
        GM_MEMORY_free(bodies);
    }
    // nothing left beside the part and the curve, and the part as it was
    EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
    EXPECT_FALSE(std::ifstream(dir + "/../dump me_" + std::to_string(f->NamingId()) + "face1_0_" +
                               std::to_string(top) + ".kxt")
                     .good());
}

// Edges and vertices selected beside a face are no part of the operand: the
// top alone meets the tilted plane in its 50 mm line. A missing feature
// input is 14, with the part as it was.
TEST_F(IcvFeature, EdgesAndVerticesBesideFacesAreIgnored) {
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    ASSERT_NE(top, 0);
    int n = 0;
    GM_tag_t* vertices = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(part_, &n, &vertices), GM_ERR_OK);
    const int vertex = vertices[0];
    GM_MEMORY_free(vertices);
    auto mixed = Select({IcvEdges(part_).front(), top, vertex});
    auto plane = Plane({0.04, 0.025, 0.03}, {1, 0, 1}, {1, 0, -1});
    auto f = Curve(static_cast<IJTopoProxy*>(mixed.Get()), IJTopoProxy::iid, static_cast<IJRefPlane*>(plane.Get()),
                   IJRefPlane::iid, 3);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const auto edges = IcvEdges(r.resultEntity);
    ASSERT_EQ(edges.size(), 1u);
    GM_vector_t c{};
    EXPECT_NEAR(TopolAmount(edges[0], &c), kIcvDy, 1e-9);
    EXPECT_NEAR(c.coord[0], 0.05, 1e-12);
    EXPECT_NEAR(c.coord[2], kIcvDz, 1e-12);

    const auto before = PartitionBodies(doc_->Partition());
    auto g = doc_->AddFeature("JMIntersectionCurveAssocFunc", 1, 3);
    auto args = std::make_unique<ArgTable>(5);
    args->Set(2, static_cast<IJTopoProxy*>(mixed.Get()), IJTopoProxy::iid);
    args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    g->SetRecompute("JMIntersectionCurveAssocFunc", std::move(args));
    const RecomputeResult missing = doc_->Recompute(g.Get());
    EXPECT_EQ(missing.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(missing.featureError, 14);
    EXPECT_EQ(missing.postings, 1);
    ExpectPartUnchanged(before);
}

// A wedge standing on the block's top along one edge: both its slanted faces
// meet the top along that edge. Imprinted curve by curve (version 0) the
// second piece runs along the first and is refused by the kernel; collected
// into one wire (version 3) it is dropped as a duplicate: either way the top
// is excluded, the curve is the one 40 mm edge and the warning 293 is posted.
TEST_F(IcvFeature, WedgeOnTheTopGivesItsEdgeOnceWithTheWarning) {
    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    ASSERT_NE(top, 0);
    for (int version : {0, 3}) {
        SCOPED_TRACE(version);
        // the triangle (25, 20), (15, 30), (35, 30) in y, z (mm) at x = 20,
        // swept 40 along x
        const double a[3] = {0.02, 0.025, 0.02}, b[3] = {0.02, 0.015, 0.03}, c[3] = {0.02, 0.035, 0.03};
        const double* corners[3] = {a, b, c};
        std::vector<int> lines;
        std::vector<GM_interval_t> spans;
        for (int i = 0; i < 3; ++i) {
            const double* p = corners[i];
            const double* q = corners[(i + 1) % 3];
            const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            GM_LINE_sf_t sf{};
            sf.basis_set.location = GM_vector_t{{p[0], p[1], p[2]}};
            sf.basis_set.axis = GM_vector_t{{d[0] / len, d[1] / len, d[2] / len}};
            GM_tag_t line = 0;
            ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
            lines.push_back(line);
            spans.push_back(GM_interval_t{{0, len}});
        }
        GM_CURVE_make_wire_body_o_t wo{};
        wo.o_t_version = 1;
        wo.tolerance = 1e-8;
        GM_tag_t wedge = 0;
        int nEdges = 0;
        GM_tag_t* newEdges = nullptr;
        int* index = nullptr;
        ASSERT_EQ(GM_CURVE_make_wire_body_2(3, lines.data(), spans.data(), &wo, &wedge, &nEdges, &newEdges, &index),
                  GM_ERR_OK);
        GM_MEMORY_free(newEdges);
        GM_MEMORY_free(index);
        ASSERT_EQ(GM_BODY_sweep(wedge, GM_vector_t{{0.04, 0, 0}}, nullptr), GM_ERR_OK);
        ASSERT_EQ(IcvFaces(wedge).size(), 5u);
        auto owner = doc_->AddFeature("Wedge", 1, 1);
        owner->SetResultBody(wedge);
        ASSERT_EQ(NmNameResultBody(doc_->Domain(), wedge, owner->NamingId(), 1, 1), S_OK);
        // the slanted faces: centres at y 20 and 30, z 25
        const int slant1 = IcvFaceAt(wedge, 0.04, 0.02, 0.025), slant2 = IcvFaceAt(wedge, 0.04, 0.03, 0.025);
        ASSERT_NE(slant1, 0);
        ASSERT_NE(slant2, 0);
        auto slants = doc_->AddSelection({slant1, slant2});
        slants->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
        auto tops = Select({top});
        auto f = Curve(static_cast<IJTopoProxy*>(slants.Get()), IJTopoProxy::iid, static_cast<IJTopoProxy*>(tops.Get()),
                       IJTopoProxy::iid, version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, curve::kIntCurveCurveLeftOut);
        EXPECT_EQ(r.postings, 1);
        const auto edges = IcvEdges(r.resultEntity);
        ASSERT_EQ(edges.size(), 1u);
        GM_vector_t mid{};
        EXPECT_NEAR(TopolAmount(edges[0], &mid), 0.04, 1e-9);
        EXPECT_NEAR(mid.coord[1], 0.025, 1e-12);
        EXPECT_NEAR(mid.coord[2], kIcvDz, 1e-12);
        EXPECT_TRUE(NmIsNamed(edges[0]));
        EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
        EXPECT_EQ(IcvFaces(wedge).size(), 5u);
    }
}

// The plane x = 40 mm cuts the block in a rectangle whose top edge runs
// along y from 0 to 50 mm. A pocket 10 x 10 x 5 mm about (40, 25) on the top
// is then inserted before the curve: the top edge comes in two pieces, y 0
// to 20 and 30 to 50 mm. The reference taken to the whole top edge finds
// both pieces; the one to the bottom edge still finds that edge alone.
TEST_F(IcvFeature, EveryPieceOfACurveCutByAnInsertedPocketAnswers) {
    auto body = doc_->AddSelection({part_});
    body->SetOwningFeature(static_cast<IJFeature*>(block_.Get()));
    auto plane = Plane({0.04, 0, 0}, {1, 0, 0}, {0, 1, 0});
    auto f = Curve(static_cast<IJTopoProxy*>(body.Get()), IJTopoProxy::iid, static_cast<IJRefPlane*>(plane.Get()),
                   IJRefPlane::iid, 4);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NEAR(IcvWireLength(r.resultEntity), 140 * kIcvMm, 1e-9);
    const int top = IcvEdgeOfLength(r.resultEntity, 50 * kIcvMm, kIcvDz);
    const int bottom = IcvEdgeOfLength(r.resultEntity, 50 * kIcvMm, 0);
    ASSERT_NE(top, 0);
    ASSERT_NE(bottom, top);
    const std::vector<std::uint8_t> toTop = EntityPathBytes(top, r.resultEntity, doc_->Domain());
    const std::vector<std::uint8_t> toBottom = EntityPathBytes(bottom, r.resultEntity, doc_->Domain());

    SquareFeature pocket = AddSquareFeature(doc_.Get(), "JMCutoutFunction", 35 * kIcvMm, 20 * kIcvMm, 10 * kIcvMm,
                                            kIcvDz, 5 * kIcvMm);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(pocket.feature.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(doc_->Part()->Body()), (80 * 50 * 20 - 500) * 1e-9, 1e-15);
    body->SetEntities({doc_->Part()->Body()});
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // top 20 + 20, the pocket's walls 5 + 5 and floor 10, bottom 50, sides 20 + 20
    EXPECT_NEAR(IcvWireLength(r.resultEntity), 150 * kIcvMm, 1e-9);
    std::vector<std::pair<double, double>> pieces;  // (length, middle y) in mm
    for (int e : ResolveStoredPath(toTop, r.resultEntity)) {
        GM_vector_t c{};
        const double length = TopolAmount(e, &c);
        EXPECT_NEAR(c.coord[2], kIcvDz, 1e-12);
        pieces.emplace_back(std::round(length / kIcvMm * 1e6) / 1e6, std::round(c.coord[1] / kIcvMm * 1e6) / 1e6);
    }
    std::sort(pieces.begin(), pieces.end(), [](auto a, auto b) { return a.second < b.second; });
    EXPECT_EQ(pieces, (std::vector<std::pair<double, double>>{{20, 10}, {20, 40}}));
    const std::vector<int> bottomNow = ResolveStoredPath(toBottom, r.resultEntity);
    ASSERT_EQ(bottomNow.size(), 1u);
    EXPECT_NEAR(TopolAmount(bottomNow[0]), 50 * kIcvMm, 1e-12);
}

namespace {

// The length of an ellipse of semi-axes a and b (Simpson's rule, exact to
// far below the tests' tolerance).
double IcvEllipseLength(double a, double b) {
    constexpr int n = 4000;
    const double h = 2 * kPi / n;
    auto f = [&](double t) { return std::sqrt(a * a * std::sin(t) * std::sin(t) + b * b * std::cos(t) * std::cos(t)); };
    double s = f(0) + f(2 * kPi);
    for (int i = 1; i < n; ++i) s += f(i * h) * (i % 2 ? 4 : 2);
    return s * h / 3;
}

// A body made beside the part, named as the result of a feature of its own,
// so that its faces can be picked.
struct IcvOwnedBody {
    ComPtr<HostFeature> owner;
    int body = 0;
};

}  // namespace

// A sheet in the plane y + z = 20 mm through the block's top front edge,
// against the block's faces: the edge (80), the line on the bottom (80) and
// the two diagonals on the ends (20 sqrt 2 each), 216.568542 mm in 4 edges.
// The top and the front both meet the sheet along the edge; the second time
// only that piece is left out (with the warning), and the sheet still meets
// the bottom and the ends: in every face order, either operand first, at
// versions 0, 1 and 4.
TEST_F(IcvFeature, ARepeatedPieceDropsOnlyItselfNotItsFace) {
    const double r2 = std::sqrt(2.0);
    // the line from (-10, -10, 30) to (-10, 30, -10) mm swept 100 mm along x
    GM_LINE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{-0.01, -0.01, 0.03}};
    sf.basis_set.axis = GM_vector_t{{0, 1 / r2, -1 / r2}};
    GM_tag_t line = 0;
    ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, 0.04 * r2}}, &sheet), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0.1, 0, 0}}, nullptr), GM_ERR_OK);
    ASSERT_EQ(IcvFaces(sheet).size(), 1u);
    auto owner = doc_->AddFeature("Sheet", 1, 1);
    owner->SetResultBody(sheet);
    ASSERT_EQ(NmNameResultBody(doc_->Domain(), sheet, owner->NamingId(), 1, 1), S_OK);
    auto sheetFaces = doc_->AddSelection(IcvFaces(sheet));
    sheetFaces->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));

    const int top = IcvFaceAt(part_, kIcvDx / 2, kIcvDy / 2, kIcvDz);
    const int front = IcvFaceAt(part_, kIcvDx / 2, 0, kIcvDz / 2);
    ASSERT_NE(top, 0);
    ASSERT_NE(front, 0);
    std::vector<int> topFirst = {top, front}, kernelOrder = IcvFaces(part_);
    for (int f : kernelOrder)
        if (f != top && f != front) topFirst.push_back(f);
    std::vector<int> frontFirst = topFirst;
    std::swap(frontFirst[0], frontFirst[1]);
    const double hand = (160 + 40 * r2) * kIcvMm;
    struct Order {
        const char* what;
        std::vector<int> faces;
        bool sheetFirst;
    };
    const Order orders[] = {{"top and front first", topFirst, false},
                            {"front and top first", frontFirst, false},
                            {"the kernel's order", kernelOrder, false},
                            {"the sheet first", topFirst, true}};
    for (int version : {0, 1, 4}) {
        for (const Order& o : orders) {
            SCOPED_TRACE(std::string(o.what) + ", version " + std::to_string(version));
            auto blockFaces = Select(o.faces);
            IUnknown* a = static_cast<IJTopoProxy*>(blockFaces.Get());
            IUnknown* b = static_cast<IJTopoProxy*>(sheetFaces.Get());
            if (o.sheetFirst) std::swap(a, b);
            auto f = Curve(a, IJTopoProxy::iid, b, IJTopoProxy::iid, version);
            const RecomputeResult r = doc_->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_EQ(r.featureError, curve::kIntCurveCurveLeftOut);
            EXPECT_EQ(IcvEdges(r.resultEntity).size(), 4u);
            EXPECT_NEAR(IcvWireLength(r.resultEntity), hand, 1e-9);
            EXPECT_NEAR(BodyVolume(part_), volume_, 1e-15);
        }
    }
}

// Two equal cylinders r 10 mm about Z and about X meet in two ellipses of
// semi-axes 10 sqrt 2 and 10: 152.807912 mm. Imprinted curve by curve
// (version 0) each arc continuing a closed curve already in the wire is no
// overlap, so every version gives the whole of it.
TEST_F(IcvFeature, EqualCylindersGiveBothEllipsesAtEveryVersion) {
    auto cylinder = [this](GM_vector_t axis, GM_vector_t ref, const char* name) {
        GM_CYL_sf_t sf{{{{0, 0, 0}}, axis, ref}, 0.01};
        IcvOwnedBody made;
        EXPECT_EQ(GM_BODY_create_solid_cyl(&sf, GM_interval_t{{-0.03, 0.03}}, &made.body), GM_ERR_OK);
        made.owner = doc_->AddFeature(name, 1, 1);
        made.owner->SetResultBody(made.body);
        EXPECT_EQ(NmNameResultBody(doc_->Domain(), made.body, made.owner->NamingId(), 1, 1), S_OK);
        return made;
    };
    const IcvOwnedBody z = cylinder(GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}, "CylinderZ");
    const IcvOwnedBody x = cylinder(GM_vector_t{{1, 0, 0}}, GM_vector_t{{0, 1, 0}}, "CylinderX");
    auto side = [](int body) {
        for (int f : IcvFaces(body)) {
            int surf = 0, cls = 0;
            if (GM_FACE_ask_surf(f, &surf) == GM_ERR_OK && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
                cls == GM_CLASS_cyl)
                return f;
        }
        return 0;
    };
    auto zSide = doc_->AddSelection({side(z.body)});
    zSide->SetOwningFeature(static_cast<IJFeature*>(z.owner.Get()));
    auto xSide = doc_->AddSelection({side(x.body)});
    xSide->SetOwningFeature(static_cast<IJFeature*>(x.owner.Get()));
    const double hand = 2 * IcvEllipseLength(0.01 * std::sqrt(2.0), 0.01);
    ASSERT_NEAR(hand, 152.807912 * kIcvMm, 1e-9);
    for (int version : {0, 1, 4}) {
        SCOPED_TRACE(version);
        auto f = Curve(static_cast<IJTopoProxy*>(zSide.Get()), IJTopoProxy::iid, static_cast<IJTopoProxy*>(xSide.Get()),
                       IJTopoProxy::iid, version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(IcvWireLength(r.resultEntity), hand, 1e-8);
    }
}

// A reference plane through a cylinder r 10 mm (60 mm tall, about Z), tilted
// from the axis's normal by a seeded angle up to 60 degrees and shifted
// along it by a seeded height, cuts only the side: an ellipse of semi-axes
// 10 / cos t and 10. With the cylinder's faces in every order, the curve is
// that long, at versions 0 and 4.
TEST_F(IcvFeature, TiltedPlanesThroughACylinderInEveryFaceOrder) {
    GM_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.01};
    IcvOwnedBody c;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&sf, GM_interval_t{{-0.03, 0.03}}, &c.body), GM_ERR_OK);
    c.owner = doc_->AddFeature("Cylinder", 1, 1);
    c.owner->SetResultBody(c.body);
    ASSERT_EQ(NmNameResultBody(doc_->Domain(), c.body, c.owner->NamingId(), 1, 1), S_OK);
    std::vector<int> faces = IcvFaces(c.body);
    ASSERT_EQ(faces.size(), 3u);
    std::sort(faces.begin(), faces.end());
    std::mt19937 random(85);
    std::uniform_real_distribution<double> tilt(0.0, kPi / 3), turn(0.0, 2 * kPi), height(-0.005, 0.005);
    for (int k = 0; k < 3; ++k) {
        const double t = tilt(random), phi = turn(random), h = height(random);
        const tagGVector normal{std::sin(t) * std::cos(phi), std::sin(t) * std::sin(phi), std::cos(t)};
        const tagGVector xDir{std::cos(t) * std::cos(phi), std::cos(t) * std::sin(phi), -std::sin(t)};
        auto plane = Plane({0, 0, h}, normal, xDir);
        const double hand = IcvEllipseLength(0.01 / std::cos(t), 0.01);
        std::vector<int> order = faces;
        do {
            for (int version : {0, 4}) {
                SCOPED_TRACE("tilt " + std::to_string(t) + ", order " + std::to_string(order[0]) + " " +
                             std::to_string(order[1]) + " " + std::to_string(order[2]) + ", version " +
                             std::to_string(version));
                auto sel = doc_->AddSelection(order);
                sel->SetOwningFeature(static_cast<IJFeature*>(c.owner.Get()));
                auto f = Curve(static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid,
                               static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, version);
                const RecomputeResult r = doc_->Recompute(f.Get());
                ASSERT_EQ(r.status, S_OK) << r.featureError;
                EXPECT_NEAR(IcvWireLength(r.resultEntity), hand, 1e-8);
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}
