// A coordinate system rebuilt from what its object stores, as the host's
// commands ask for it: from the definition's values or the stored placement,
// posted once through the body feature, refused for a feature in error, and
// leaving the part as it was when the body cannot be built.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <namingsvc/namingsvc.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "curve/CoordinateSystems.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kCgTol = 1e-9;
constexpr double kCgSize = 0.0508;  // no display size: two inches
constexpr int kCgInputs = 19;

std::vector<int> CgTopol(int body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    int err = GM_ERR_OK;
    if (cls == GM_CLASS_face) err = GM_BODY_ask_faces(body, &n, &a);
    else if (cls == GM_CLASS_edge) err = GM_BODY_ask_edges(body, &n, &a);
    else err = GM_BODY_ask_vertices(body, &n, &a);
    std::vector<int> out;
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

int CgPartitionBodies(int partition) {
    int n = 0;
    GM_tag_t* bodies = nullptr;
    GM_PARTITION_ask_bodies(partition, &n, &bodies);
    GM_MEMORY_free(bodies);
    return n;
}

// The body's seven vertices are the origin, the three axis ends and the
// three far corners of the squares, each where the placement puts it:
// origin o, axes x, y, z, edge s.
void ExpectCgBodyAt(int body, const tagGPosition& o, const tagGVector& x, const tagGVector& y, const tagGVector& z,
                    double s) {
    ASSERT_NE(body, 0);
    EXPECT_EQ(CgTopol(body, GM_CLASS_face).size(), 3u);
    EXPECT_EQ(CgTopol(body, GM_CLASS_edge).size(), 9u);
    const std::vector<int> vertices = CgTopol(body, GM_CLASS_vertex);
    ASSERT_EQ(vertices.size(), 7u);
    const std::array<std::array<double, 3>, 7> local = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}}};
    for (const auto& l : local) {
        const double want[3] = {o.x + s * (l[0] * x.x + l[1] * y.x + l[2] * z.x),
                                o.y + s * (l[0] * x.y + l[1] * y.y + l[2] * z.y),
                                o.z + s * (l[0] * x.z + l[1] * y.z + l[2] * z.z)};
        bool found = false;
        for (int v : vertices) {
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            GM_VERTEX_ask_point(v, &point);
            GM_POINT_ask(point, &sf);
            if (std::fabs(sf.position.coord[0] - want[0]) < kCgTol &&
                std::fabs(sf.position.coord[1] - want[1]) < kCgTol &&
                std::fabs(sf.position.coord[2] - want[2]) < kCgTol)
                found = true;
        }
        EXPECT_TRUE(found) << "no vertex at (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
    }
    tagGUnitVector bx{}, by{}, bz{};
    tagGPosition bo{};
    ASSERT_EQ(JMGetCoordinateSystemDataFromVornakBody(body, &bx, &by, &bz, &bo), S_OK);
    EXPECT_NEAR(bo.x, o.x, kCgTol);
    EXPECT_NEAR(bo.y, o.y, kCgTol);
    EXPECT_NEAR(bo.z, o.z, kCgTol);
    EXPECT_NEAR(bx.x * x.x + bx.y * x.y + bx.z * x.z, 1, kCgTol);
    EXPECT_NEAR(by.x * y.x + by.y * y.y + by.z * y.z, 1, kCgTol);
    EXPECT_NEAR(bz.x * z.x + bz.y * z.y + bz.z * z.z, 1, kCgTol);
    EXPECT_NEAR(BodyVolume(body), 3 * s * s, 1e-12);  // a sheet body's amount is its area
}

class CsysGeometryRebuild : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        ASSERT_EQ(GM_TEST_make_block(0.01, 0.02, 0.03, &part_), GM_ERR_OK);
        doc_->Part()->SetBody(part_);
    }
    void TearDown() override {
        for (auto& cs : systems_) cs->Feature()->SetRecompute("", nullptr);
    }
    // A coordinate system defined by values alone (nothing stored yet).
    ComPtr<HostCoordinateSystem> Defined(double a, double b, double c, double d, double e, double f) {
        ComPtr<HostCoordinateSystem> cs = AddCoordinateSystem(doc_.Get(), u"CS");
        HostCoordinateSystem::Definition& v = cs->Values();
        v.a = a, v.b = b, v.c = c, v.d = d, v.e = e, v.f = f;
        systems_.push_back(cs);
        return cs;
    }

    ComPtr<HostDocument> doc_;
    int part_ = 0;
    std::vector<ComPtr<HostCoordinateSystem>> systems_;
};

TEST_F(CsysGeometryRebuild, FromTheDefinitionThenFromTheStoredPlacement) {
    // At (10, 20, 30) mm turned 90 degrees about Z.
    ComPtr<HostCoordinateSystem> cs = Defined(0, 0, kPi / 2, 0.01, 0.02, 0.03);
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), S_OK);
    HostFeature* feature = cs->Feature();
    EXPECT_EQ(feature->BodyPostings(), 1);
    EXPECT_EQ(feature->RebuildsPrepared(), 1);
    EXPECT_EQ(feature->ErrorStatus(), 0);
    const int first = feature->ResultBody();
    ExpectCgBodyAt(first, {0.01, 0.02, 0.03}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, kCgSize);
    EXPECT_EQ(doc_->Part()->Body(), part_);  // beside the part body, which is unchanged
    EXPECT_NEAR(BodyVolume(part_), 6e-6, 1e-15);
    // The placement is stored, and agrees with the one on the body.
    ASSERT_TRUE(cs->HasTransform());
    const tagGPosition q = McTransformPosition(cs->StoredTransform(), {0.001, 0, 0});
    EXPECT_NEAR(q.x, 0.010, kCgTol);
    EXPECT_NEAR(q.y, 0.021, kCgTol);
    EXPECT_NEAR(q.z, 0.030, kCgTol);
    EXPECT_GT(feature->EndMark(), 0);

    // The definition's values change, but a placement is stored: the body is
    // rebuilt where it was.
    cs->Values().d = 0.5;
    cs->Values().c = 0;
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), S_OK);
    EXPECT_EQ(feature->BodyPostings(), 2);
    ExpectCgBodyAt(feature->ResultBody(), {0.01, 0.02, 0.03}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, kCgSize);

    // A display size of 25 mm gives 25 mm squares.
    doc_->SetVariable("CoordinateSystemDisplaySize", 0.025);
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), S_OK);
    ExpectCgBodyAt(feature->ResultBody(), {0.01, 0.02, 0.03}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0.025);
}

TEST_F(CsysGeometryRebuild, RelativeToAReferenceFromTheDefinition) {
    // The reference: at (0, 0, 1) mm, its X along global Y.
    ComPtr<HostCoordinateSystem> reference = Defined(0, 0, kPi / 2, 0, 0, 0.001);
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(reference->GetUnknown()), S_OK);
    // One millimetre along the reference's X, turned a quarter about it.
    ComPtr<HostCoordinateSystem> cs = Defined(kPi / 2, 0, 0, 0.001, 0, 0);
    cs->Values().type = 2;
    cs->Values().orientationMode = 1;
    cs->SetReference(reference->GetUnknown());
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), S_OK);
    // Reference axes (0, 1, 0), (-1, 0, 0), (0, 0, 1); a quarter about the
    // first keeps it and turns the second onto +Z, the third onto +X.
    ExpectCgBodyAt(cs->Feature()->ResultBody(), {0, 0.001, 0.001}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, kCgSize);
}

TEST_F(CsysGeometryRebuild, FeatureErrorsDecideWhetherItIsRebuilt) {
    EXPECT_EQ(JMCreateCoordinateSystemGeometry(nullptr), E_INVALIDARG);
    struct Case {
        const char* what;
        int error;
        int documentState;
        HRESULT expected;
        int posted;  // the error posted with the body
    };
    const Case cases[] = {
        {"in error 3", 3, 0, E_FAIL, 0},
        {"a warning", 576, 0, S_OK, 576},
        {"40 in a document of state 3", 40, 3, S_OK, 0},
        {"40 in a document of state 0", 40, 0, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc_->SetDocumentState(c.documentState);
        ComPtr<HostCoordinateSystem> cs = Defined(0, 0, 0, 0, 0, 0);
        cs->Feature()->SetErrorStatus(c.error, 0);
        const int bodies = CgPartitionBodies(doc_->Partition());
        EXPECT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(cs->Feature()->BodyPostings(), 1);
            EXPECT_EQ(cs->Feature()->ErrorStatus(), c.posted);
            ExpectCgBodyAt(cs->Feature()->ResultBody(), {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kCgSize);
        } else {
            EXPECT_EQ(cs->Feature()->BodyPostings(), 0);
            EXPECT_EQ(cs->Feature()->ResultBody(), 0);
            EXPECT_EQ(CgPartitionBodies(doc_->Partition()), bodies);
            EXPECT_FALSE(cs->HasTransform());
        }
    }
}

TEST_F(CsysGeometryRebuild, ABodyThatCannotBeBuiltLeavesThePartAsItWas) {
    const int before = CgPartitionBodies(doc_->Partition());
    struct Case {
        const char* what;
        double d;
        double size;
        double angle;
    };
    for (const Case& c : {Case{"2 km away", 2000.0, 0.0, 0.0}, Case{"3 km squares", 0.0, 3000.0, 0.0},
                          Case{"a NaN angle", 0.0, 0.0, kNaN}, Case{"an infinite origin", kInf, 0.0, 0.0}}) {
        SCOPED_TRACE(c.what);
        doc_->SetVariable("CoordinateSystemDisplaySize", c.size);
        ComPtr<HostCoordinateSystem> cs = Defined(c.angle, 0, 0, c.d, 0, 0);
        EXPECT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), E_FAIL);
        EXPECT_EQ(cs->Feature()->BodyPostings(), 0);
        EXPECT_EQ(CgPartitionBodies(doc_->Partition()), before);  // no sheet left
        EXPECT_EQ(doc_->Part()->Body(), part_);
        EXPECT_NEAR(BodyVolume(part_), 6e-6, 1e-15);
        EXPECT_FALSE(cs->HasTransform());
    }
}

// The recompute and the rebuild agree: a coordinate system recomputed from
// its inputs and rebuilt from what it stored stands in the same place.
TEST_F(CsysGeometryRebuild, RebuildAfterARecomputeKeepsItsPlace) {
    ComPtr<HostCoordinateSystem> cs = Defined(0, 0, 0, 0, 0, 0);
    auto in = std::make_unique<ArgTable>(kCgInputs);
    in->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
    in->Unhold(cs->GetUnknown());
    in->Value(2, 0).Value(3, 0).Value(4, kPi / 6).Value(5, 0.08).Value(6, 0).Value(7, 0.01).Value(8, 0.0);
    cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
    const double c30 = std::sqrt(3.0) / 2;
    ExpectCgBodyAt(cs->Feature()->ResultBody(), {0.08, 0, 0.01}, {c30, 0.5, 0}, {-0.5, c30, 0}, {0, 0, 1}, kCgSize);
    ASSERT_EQ(JMCreateCoordinateSystemGeometry(cs->GetUnknown()), S_OK);
    ExpectCgBodyAt(cs->Feature()->ResultBody(), {0.08, 0, 0.01}, {c30, 0.5, 0}, {-0.5, c30, 0}, {0, 0, 1}, kCgSize);
}

// ---- persistent names through regenerations ----------------------------------------------------

// The single entity a proxy of the coordinate system stands for.
int CgProxyEntity(HRESULT (*get)(IUnknown*, int, IUnknown**), IUnknown* cs, int label) {
    ComPtr<IUnknown> proxy;
    if (get(cs, label, &proxy) != S_OK) return 0;
    ComPtr<IJTopoProxy> topo = ComQuery<IJTopoProxy>(proxy.Get());
    TAG_LIST entities;
    if (!topo || FAILED(topo->GetEntities(&entities, nullptr, 0)) || entities.Count() != 1) return 0;
    return entities.Index(0);
}

int CgOriginVertex(IUnknown* cs) {
    ComPtr<IUnknown> proxy;
    if (JMGetCoordSysOriginProxy(cs, &proxy) != S_OK) return 0;
    TAG_LIST entities;
    ComPtr<IJTopoProxy> topo = ComQuery<IJTopoProxy>(proxy.Get());
    if (!topo || FAILED(topo->GetEntities(&entities, nullptr, 0)) || entities.Count() != 1) return 0;
    return entities.Index(0);
}

tagGPosition CgPointOf(int vertex) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// The only entity a stored path finds in the body (0 when it finds none or
// several).
int CgResolvedOne(const std::vector<std::uint8_t>& bytes, int body) {
    const std::vector<int> found = ResolveStoredPath(std::vector<unsigned char>(bytes.begin(), bytes.end()), body);
    EXPECT_EQ(found.size(), 1u);
    return found.size() == 1 ? found[0] : 0;
}

TEST_F(CsysGeometryRebuild, PathsFindTheSameEntitiesAfterARegeneration) {
    ComPtr<HostCoordinateSystem> cs = Defined(0, 0, 0, 0, 0, 0);
    auto args = std::make_unique<ArgTable>(kCgInputs);
    ArgTable* in = args.get();
    in->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
    in->Unhold(cs->GetUnknown());
    in->Value(2, 0).Value(3, 0).Value(4, kPi / 6).Value(5, 0.08).Value(6, 0).Value(7, 0.01).Value(8, 0.0);
    cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
    IUnknown* object = cs->GetUnknown();
    const int before = cs->Feature()->ResultBody();
    const int xAxis = CgProxyEntity(JMGetCoordSysAxisProxy, object, curve::kCsysAxisX);
    const int yPlane = CgProxyEntity(JMGetCoordSysPlaneProxy, object, curve::kCsysPlaneY);
    const int origin = CgOriginVertex(object);
    ASSERT_TRUE(xAxis && yPlane && origin);
    const std::vector<std::uint8_t> xPath = EntityPathBytes(xAxis, before, doc_->Domain());
    const std::vector<std::uint8_t> yPath = EntityPathBytes(yPlane, before, doc_->Domain());
    const std::vector<std::uint8_t> oPath = EntityPathBytes(origin, before, doc_->Domain());
    ASSERT_FALSE(xPath.empty() || yPath.empty() || oPath.empty());

    in->Value(4, kPi / 4);
    const RecomputeResult r = doc_->Regenerate(cs->Feature());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(r.featureError, 0);
    const int after = cs->Feature()->ResultBody();
    const double c45 = std::sqrt(0.5);
    ExpectCgBodyAt(after, {0.08, 0, 0.01}, {c45, c45, 0}, {-c45, c45, 0}, {0, 0, 1}, kCgSize);

    char label = 0;
    const int x = CgResolvedOne(xPath, after);
    ASSERT_EQ(JMIsEdgeCoordinateSystemAxis(x, &label), S_OK);
    EXPECT_EQ(label, static_cast<char>(curve::kCsysAxisX));
    EXPECT_EQ(x, CgProxyEntity(JMGetCoordSysAxisProxy, object, curve::kCsysAxisX));
    const int y = CgResolvedOne(yPath, after);
    ASSERT_EQ(JMIsFaceCoordinateSystemPlane(y, &label), S_OK);
    EXPECT_EQ(label, static_cast<char>(curve::kCsysPlaneY));
    const int o = CgResolvedOne(oPath, after);
    EXPECT_EQ(o, CgOriginVertex(object));
    const tagGPosition p = CgPointOf(o);
    EXPECT_NEAR(p.x, 0.08, kCgTol);
    EXPECT_NEAR(p.z, 0.01, kCgTol);
}

// A key point held by a stored path follows an upstream edit of the part: a
// system placed at a corner of the base, and one relative to it, move with
// the corner when the base grows from 80 to 100 mm; stored paths to their
// pieces still find exactly those pieces.
TEST(CsysUpstreamEdit, KeyPointFollowsTheGrownBase) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    doc->SetVariable("CoordinateSystemDisplaySize", 0.025);
    auto profile = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    profile->Rectangle(0.08, 0.05);  // bottom 1, right 2, top 3, left 4
    ComPtr<HostFeature> base = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(base.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 0.01);
        base->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
    const int block = doc->Part()->Body();
    ASSERT_NEAR(BodyVolume(block), 0.08 * 0.05 * 0.01, 1e-15);
    int corner = 0;
    for (int v : CgTopol(block, GM_CLASS_vertex)) {
        const tagGPosition p = CgPointOf(v);
        if (std::fabs(p.x - 0.08) < kCgTol && std::fabs(p.y - 0.05) < kCgTol && std::fabs(p.z - 0.01) < kCgTol)
            corner = v;
    }
    ASSERT_NE(corner, 0);
    ComPtr<HostSelection> key = doc->AddSelection({});
    key->SetPath(EntityPathBytes(corner, block, doc->Domain()));

    // CS2: origin at the corner, X along the edge x = 80 (index 0), Z from the
    // plane x = 10 with sense 2: (0, 1, 0) x (1, 0, 0) reversed.
    ComPtr<HostLine> edge = doc->AddSegment({0.08, 0, 0.01}, {0.08, 0.05, 0.01});
    ComPtr<HostRefPlane> wall = doc->AddRefPlane(MakePlaneRecord({0.01, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    ComPtr<HostCoordinateSystem> cs2 = AddCoordinateSystem(doc.Get(), u"CS2");
    {
        auto args = std::make_unique<ArgTable>(kCgInputs);
        args->Set(0, cs2->GetUnknown(), IJCoordinateSystem::iid);
        args->Unhold(cs2->GetUnknown());
        args->Value(8, 3.0).Set(9, key->GetUnknown(), IJPoint::iid);
        args->Value(10, 0.0).Set(11, edge->GetUnknown(), IJLine::iid).Value(12, 1.0);
        args->Value(13, 2.0).Set(14, wall->GetUnknown(), IJPlane::iid).Value(15, 2.0);
        cs2->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    }
    // CS3: relative to CS2 (moving axes), a quarter turn about its X, 10 mm
    // along its X.
    ComPtr<HostCoordinateSystem> cs3 = AddCoordinateSystem(doc.Get(), u"CS3");
    cs3->Values().orientationMode = 1;
    {
        auto args = std::make_unique<ArgTable>(kCgInputs);
        args->Set(0, cs3->GetUnknown(), IJCoordinateSystem::iid);
        args->Unhold(cs3->GetUnknown());
        args->Value(2, kPi / 2).Value(3, 0).Value(4, 0).Value(5, 0.01).Value(6, 0).Value(7, 0).Value(8, 2.0);
        args->Set(16, cs2->GetUnknown(), IJBodyOwner::iid);
        cs3->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    }
    for (HostCoordinateSystem* cs : {cs2.Get(), cs3.Get()}) {
        const RecomputeResult r = doc->Recompute(cs->Feature());
        ASSERT_EQ(r.status, S_OK);
        ASSERT_EQ(r.featureError, 0);
    }
    ExpectCgBodyAt(cs2->Feature()->ResultBody(), {0.08, 0.05, 0.01}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0.025);
    ExpectCgBodyAt(cs3->Feature()->ResultBody(), {0.08, 0.06, 0.01}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.025);
    const std::vector<std::uint8_t> zPath =
        EntityPathBytes(CgProxyEntity(JMGetCoordSysAxisProxy, cs2->GetUnknown(), curve::kCsysAxisZ),
                        cs2->Feature()->ResultBody(), doc->Domain());
    const std::vector<std::uint8_t> xPlanePath =
        EntityPathBytes(CgProxyEntity(JMGetCoordSysPlaneProxy, cs3->GetUnknown(), curve::kCsysPlaneX),
                        cs3->Feature()->ResultBody(), doc->Domain());
    ASSERT_FALSE(zPath.empty() || xPlanePath.empty());

    // The base grows to 100 mm and the part regenerates.
    ASSERT_TRUE(profile->Reshape(1, {0, 0, 0}, {0.1, 0, 0}));
    ASSERT_TRUE(profile->Reshape(2, {0.1, 0, 0}, {0.1, 0.05, 0}));
    ASSERT_TRUE(profile->Reshape(3, {0.1, 0.05, 0}, {0, 0.05, 0}));
    ASSERT_EQ(doc->Regenerate(base.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(doc->Part()->Body()), 0.1 * 0.05 * 0.01, 1e-15);
    for (HostCoordinateSystem* cs : {cs2.Get(), cs3.Get()}) {
        const RecomputeResult r = doc->Recompute(cs->Feature());
        ASSERT_EQ(r.status, S_OK);
        ASSERT_EQ(r.featureError, 0);
    }
    ExpectCgBodyAt(cs2->Feature()->ResultBody(), {0.1, 0.05, 0.01}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0.025);
    ExpectCgBodyAt(cs3->Feature()->ResultBody(), {0.1, 0.06, 0.01}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.025);

    char label = 0;
    const int z = CgResolvedOne(zPath, cs2->Feature()->ResultBody());
    ASSERT_EQ(JMIsEdgeCoordinateSystemAxis(z, &label), S_OK);
    EXPECT_EQ(label, static_cast<char>(curve::kCsysAxisZ));
    const int xPlane = CgResolvedOne(xPlanePath, cs3->Feature()->ResultBody());
    ASSERT_EQ(JMIsFaceCoordinateSystemPlane(xPlane, &label), S_OK);
    EXPECT_EQ(label, static_cast<char>(curve::kCsysPlaneX));
    cs2->Feature()->SetRecompute("", nullptr);
    cs3->Feature()->SetRecompute("", nullptr);
    base->SetRecompute("", nullptr);
}

}  // namespace
