// The coordinate-system recompute as a host drives it: placements from
// values and from picked geometry, input errors that rebuild at the stored
// placement, failures that leave the part as it was, and properties of a
// block relative to a coordinate system.
#include <gtest/gtest.h>

#include <com/com.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>

#include <cmath>
#include <memory>
#include <vector>

#include "curve/CoordinateSystems.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kRecomputeTol = 1e-9;
constexpr int kCsysInputs = 19;

int PartitionBodyCount(int partition) {
    int n = 0;
    GM_tag_t* bodies = nullptr;
    GM_PARTITION_ask_bodies(partition, &n, &bodies);
    GM_MEMORY_free(bodies);
    return n;
}

// A point through a kernel transform.
tagGPosition Through(int transform, double x, double y, double z) {
    GM_TRANSF_sf_t sf{};
    GM_TRANSF_ask(transform, &sf);
    const double p[3] = {x, y, z};
    double out[3];
    for (int r = 0; r < 3; ++r) out[r] = sf.matrix[r][0] * p[0] + sf.matrix[r][1] * p[1] + sf.matrix[r][2] * p[2] + sf.matrix[r][3];
    return {out[0], out[1], out[2]};
}

struct CsysFrameRead {
    tagGUnitVector x{}, y{}, z{};
    tagGPosition origin{};
};

class CsysRecompute : public ::testing::Test {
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

    // A coordinate system whose inputs the caller fills in; input 0 is set.
    ComPtr<HostCoordinateSystem> NewSystem(ArgTable** inputs, int count = kCsysInputs) {
        ComPtr<HostCoordinateSystem> cs = AddCoordinateSystem(doc_.Get(), u"CS");
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
        args->Unhold(cs->GetUnknown());
        *inputs = args.get();
        cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
        systems_.push_back(cs);
        return cs;
    }
    // Type 0 from values: angles a, b, c and origin d, e, f.
    ComPtr<HostCoordinateSystem> ByValues(double a, double b, double c, double d, double e, double f,
                                          ArgTable** out = nullptr) {
        ArgTable* in = nullptr;
        ComPtr<HostCoordinateSystem> cs = NewSystem(&in);
        in->Value(2, a).Value(3, b).Value(4, c).Value(5, d).Value(6, e).Value(7, f).Value(8, 0.0);
        if (out) *out = in;
        return cs;
    }
    static CsysFrameRead Frame(int body) {
        CsysFrameRead r;
        EXPECT_EQ(JMGetCoordinateSystemDataFromVornakBody(body, &r.x, &r.y, &r.z, &r.origin), S_OK);
        return r;
    }

    ComPtr<HostDocument> doc_;
    int part_ = 0;
    std::vector<ComPtr<HostCoordinateSystem>> systems_;
};

TEST_F(CsysRecompute, ValuesPlaceTheBodyAndStoreItsTransform) {
    // At (10, 20, 30) mm turned 90 degrees about Z.
    ComPtr<HostCoordinateSystem> cs = ByValues(0, 0, kPi / 2, 0.01, 0.02, 0.03);
    const RecomputeResult r = doc_->Recompute(cs->Feature());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    const int body = cs->Feature()->ResultBody();
    ASSERT_NE(body, 0);
    EXPECT_EQ(doc_->Part()->Body(), part_);  // beside the part body, which is unchanged
    EXPECT_NEAR(BodyVolume(part_), 6e-6, 1e-15);
    EXPECT_NEAR(BodyVolume(body), 3 * 0.0508 * 0.0508, 1e-12);

    const CsysFrameRead f = Frame(body);
    EXPECT_NEAR(f.x.y, 1, kRecomputeTol);   // X along +Y
    EXPECT_NEAR(f.y.x, -1, kRecomputeTol);  // Y along -X
    EXPECT_NEAR(f.z.z, 1, kRecomputeTol);
    EXPECT_NEAR(f.origin.x, 0.01, kRecomputeTol);
    EXPECT_NEAR(f.origin.y, 0.02, kRecomputeTol);
    EXPECT_NEAR(f.origin.z, 0.03, kRecomputeTol);

    // The stored transform maps (1, 0, 0) mm to (10, 21, 30) mm; the object
    // keeps the same placement.
    int t = 0;
    ASSERT_EQ(JMGetCoordinateSystemTransform(cs->GetUnknown(), &t), S_OK);
    const tagGPosition p = Through(t, 0.001, 0, 0);
    EXPECT_NEAR(p.x, 0.010, kRecomputeTol);
    EXPECT_NEAR(p.y, 0.021, kRecomputeTol);
    EXPECT_NEAR(p.z, 0.030, kRecomputeTol);
    GM_ENTITY_delete(1, &t);
    ASSERT_TRUE(cs->HasTransform());
    const tagGPosition q = McTransformPosition(cs->StoredTransform(), {0.001, 0, 0});
    EXPECT_NEAR(q.y, 0.021, kRecomputeTol);
}

TEST_F(CsysRecompute, GlobalAndRelativeSequences) {
    // Global: a = pi/2 about X turns Y onto +Z.
    int t = 0;
    ASSERT_EQ(curve::CreateGlobalRotationTransform(kPi / 2, 0, 0, 0, 0, 0, &t), 0);
    tagGPosition p = Through(t, 0, 1, 0);
    EXPECT_NEAR(p.z, 1, kRecomputeTol);
    GM_ENTITY_delete(1, &t);
    // Global order: about X by a, then about Y by b (fixed axes): X -> X,
    // then about Y by pi/2 -> -Z.
    ASSERT_EQ(curve::CreateGlobalRotationTransform(kPi / 2, kPi / 2, 0, 0, 0, 0, &t), 0);
    p = Through(t, 1, 0, 0);
    EXPECT_NEAR(p.z, -1, kRecomputeTol);
    GM_ENTITY_delete(1, &t);

    // Relative: a reference turned pi/2 about Z (its X is global Y); a = pi/2
    // turns about the reference X, i.e. global Y: global X goes to -Z... the
    // reference's Y (global -X) goes to +Z.
    const tagGUnitVector rx{0, 1, 0}, ry{-1, 0, 0}, rz{0, 0, 1};
    ASSERT_EQ(JMCreateCoordinateSystemTransform(kPi / 2, 0, 0, 0, 0, 0, rx, ry, rz, {0, 0, 0}, &t, 0), 0);
    p = Through(t, 0, 1, 0);  // global Y -> reference Y (-X) -> rotated about global Y by pi/2 -> +Z
    EXPECT_NEAR(p.z, 1, kRecomputeTol);
    p = Through(t, 1, 0, 0);  // global X -> reference X (+Y), on the axis: stays
    EXPECT_NEAR(p.y, 1, kRecomputeTol);
    GM_ENTITY_delete(1, &t);

    // Relative origin (1, 0, 0) in a reference at (0, 0, 1) whose X is global Y.
    ASSERT_EQ(JMCreateCoordinateSystemTransform(0, 0, 0, 1, 0, 0, rx, ry, rz, {0, 0, 1}, &t, 0), 0);
    p = Through(t, 0, 0, 0);
    EXPECT_NEAR(p.x, 0, kRecomputeTol);
    EXPECT_NEAR(p.y, 1, kRecomputeTol);
    EXPECT_NEAR(p.z, 1, kRecomputeTol);
    GM_ENTITY_delete(1, &t);
}

TEST_F(CsysRecompute, RelativeToAReferenceSystem) {
    ComPtr<HostCoordinateSystem> reference = ByValues(0, 0, kPi / 2, 0, 0, 0.001);
    ASSERT_EQ(doc_->Recompute(reference->Feature()).status, S_OK);
    ArgTable* in = nullptr;
    ComPtr<HostCoordinateSystem> cs = NewSystem(&in);
    reference->Values().orientationMode = 1;
    cs->Values().orientationMode = 1;
    in->Value(2, 0).Value(3, 0).Value(4, 0).Value(5, 0.001).Value(6, 0).Value(7, 0).Value(8, 2.0);
    in->Set(16, reference->GetUnknown(), IJBodyOwner::iid);
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
    const CsysFrameRead f = Frame(cs->Feature()->ResultBody());
    // One millimetre along the reference's X (global Y) from its origin.
    EXPECT_NEAR(f.origin.x, 0, kRecomputeTol);
    EXPECT_NEAR(f.origin.y, 0.001, kRecomputeTol);
    EXPECT_NEAR(f.origin.z, 0.001, kRecomputeTol);
    EXPECT_NEAR(f.x.y, 1, kRecomputeTol);
}

TEST_F(CsysRecompute, InputErrorsRebuildAtTheStoredPlacement) {
    ArgTable* in = nullptr;
    ComPtr<HostCoordinateSystem> cs = ByValues(0, 0, 0, 0.005, 0, 0, &in);
    // Nothing stored yet: an input error has nothing to rebuild from.
    in->Absent(5);
    RecomputeResult r = doc_->Recompute(cs->Feature());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 2390);
    EXPECT_EQ(PartitionBodyCount(doc_->Partition()), 1);

    in->Value(5, 0.005);
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);

    struct Case {
        const char* what;
        int index;
        double value;  // NaN: absent input
        int error;
    };
    for (const Case& c : {Case{"no origin d", 5, kNaN, 2390}, Case{"NaN angle", 3, kNaN, 2390},
                          Case{"infinite origin", 6, kInf, 2390}, Case{"relative without a reference", 8, 2.0, 2390},
                          Case{"key point type without one", 8, 4.0, 2390},
                          Case{"picked type without picks", 8, 1.0, 2390}}) {
        if (std::isnan(c.value) && c.index == 5) in->Absent(5);
        else in->Value(c.index, c.value);
        r = doc_->Regenerate(cs->Feature());
        EXPECT_EQ(r.status, S_OK) << c.what;
        EXPECT_EQ(r.featureError, c.error) << c.what;
        const int body = cs->Feature()->ResultBody();
        const CsysFrameRead f = Frame(body);
        EXPECT_NEAR(f.origin.x, 0.005, kRecomputeTol) << c.what;  // at the stored placement
        EXPECT_EQ(doc_->Part()->Body(), part_);
        // Restore the good inputs.
        in->Value(2, 0).Value(3, 0).Value(4, 0).Value(5, 0.005).Value(6, 0).Value(7, 0).Value(8, 0.0);
    }
    EXPECT_EQ(doc_->Regenerate(cs->Feature()).featureError, 0);
}

TEST_F(CsysRecompute, WrongCountAndMissingFeature) {
    ArgTable* in = nullptr;
    ComPtr<HostCoordinateSystem> cs = NewSystem(&in, kCsysInputs - 1);
    FsClearPostings();
    RecomputeResult r = doc_->Recompute(cs->Feature());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);

    ArgTable* in2 = nullptr;
    ComPtr<HostCoordinateSystem> cs2 = NewSystem(&in2);
    in2->Absent(0);
    r = doc_->Recompute(cs2->Feature());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 14);
}

TEST_F(CsysRecompute, PlacementBeyondTheModelLeavesThePartAsItWas) {
    const int before = PartitionBodyCount(doc_->Partition());
    struct Case {
        const char* what;
        double d;
        double size;  // display size (0: default)
    };
    for (const Case& c : {Case{"2 km away", 2000.0, 0.0}, Case{"3 km squares", 0.0, 3000.0}}) {
        if (c.size > 0) doc_->SetVariable("CoordinateSystemDisplaySize", c.size);
        ComPtr<HostCoordinateSystem> cs = ByValues(0, 0, 0, c.d, 0, 0);
        const RecomputeResult r = doc_->Recompute(cs->Feature());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED) << c.what;
        EXPECT_NE(r.featureError, 0) << c.what;
        EXPECT_EQ(PartitionBodyCount(doc_->Partition()), before) << c.what;  // no sheet left
        EXPECT_EQ(doc_->Part()->Body(), part_);
        EXPECT_NEAR(BodyVolume(part_), 6e-6, 1e-15);
        EXPECT_FALSE(cs->HasTransform()) << c.what;
        doc_->SetVariable("CoordinateSystemDisplaySize", 0.0);
    }
}

TEST_F(CsysRecompute, ProxiesOfAxesPlanesAndOriginAndTheirFrame) {
    ComPtr<HostCoordinateSystem> cs = ByValues(0, 0, kPi / 2, 0.01, 0.02, 0.03);
    ASSERT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
    const int body = cs->Feature()->ResultBody();
    IUnknown* object = cs->GetUnknown();
    // Each proxy resolves to exactly the labelled entity.
    for (int label : {88, 89, 90}) {
        ComPtr<IUnknown> proxy;
        ASSERT_EQ(JMGetCoordSysAxisProxy(object, label, &proxy), S_OK) << label;
        ComPtr<IJTopoProxy> topo = ComQuery<IJTopoProxy>(proxy.Get());
        ASSERT_TRUE(topo);
        TAG_LIST entities;
        ASSERT_EQ(topo->GetEntities(&entities, nullptr, 0), S_OK);
        ASSERT_EQ(entities.Count(), 1);
        char axis = 0;
        EXPECT_EQ(JMIsEdgeCoordinateSystemAxis(entities.Index(0), &axis), S_OK);
        EXPECT_EQ(axis, static_cast<char>(label));
        EXPECT_EQ(JMIsProxyCoordinateSystemAxis(proxy.Get()), S_OK);
    }
    for (int label : {120, 121, 122}) {
        ComPtr<IUnknown> proxy;
        ASSERT_EQ(JMGetCoordSysPlaneProxy(object, label, &proxy), S_OK) << label;
        TAG_LIST entities;
        ComQuery<IJTopoProxy>(proxy.Get())->GetEntities(&entities, nullptr, 0);
        ASSERT_EQ(entities.Count(), 1);
        char plane = 0;
        EXPECT_EQ(JMIsFaceCoordinateSystemPlane(entities.Index(0), &plane), S_OK);
        EXPECT_EQ(plane, static_cast<char>(label));
        EXPECT_EQ(JMIsProxyCoordinateSystemAxis(proxy.Get()), S_FALSE);  // a face is no axis
    }
    ComPtr<IUnknown> originProxy;
    ASSERT_EQ(JMGetCoordSysOriginProxy(object, &originProxy), S_OK);
    TAG_LIST originEntities;
    ComQuery<IJTopoProxy>(originProxy.Get())->GetEntities(&originEntities, nullptr, 0);
    ASSERT_EQ(originEntities.Count(), 1);
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(originEntities.Index(0), &point);
    GM_POINT_ask(point, &sf);
    EXPECT_NEAR(sf.position.coord[0], 0.01, kRecomputeTol);
    EXPECT_NEAR(sf.position.coord[2], 0.03, kRecomputeTol);
    EXPECT_EQ(JMIsProxyCoordinateSystemAxis(doc_->AddValue(1.0)->GetUnknown()), S_FALSE);
    EXPECT_EQ(JMGetCoordSysAxisProxy(object, 87, &originProxy), E_INVALIDARG);

    // The frame an axis proxy stands for: X of the system (global +Y), then
    // Y and Z; a Y proxy gives -Y (global +X), then X and Z.
    struct Case {
        int label;
        tagGUnitVector axis, second, third;
    };
    for (const Case& c : {Case{88, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, Case{89, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                          Case{90, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}) {
        ComPtr<IUnknown> proxy;
        ASSERT_EQ(JMGetCoordSysAxisProxy(object, c.label, &proxy), S_OK);
        FuCsysContext kept{};
        tagGPosition o{};
        tagGUnitVector axis{}, second{}, third{};
        ASSERT_EQ(JMGetRPNTCParametersFromProxy(proxy.Get(), &o, &axis, &second, &third, &kept), S_OK) << c.label;
        EXPECT_NEAR(o.x, 0.01, kRecomputeTol);
        EXPECT_NEAR(o.y, 0.02, kRecomputeTol);
        const tagGUnitVector* got[3] = {&axis, &second, &third};
        const tagGUnitVector want[3] = {c.axis, c.second, c.third};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k]->x, want[k].x, kRecomputeTol) << c.label << k;
            EXPECT_NEAR(got[k]->y, want[k].y, kRecomputeTol) << c.label << k;
            EXPECT_NEAR(got[k]->z, want[k].z, kRecomputeTol) << c.label << k;
        }
        EXPECT_EQ(kept.set, 1);
        EXPECT_NEAR(kept.matrix[3], 0.01, kRecomputeTol);  // row 0, column 3: the origin's x
        EXPECT_NEAR(kept.matrix[1], -1, kRecomputeTol);    // row 0, column 1: Y's x
    }
    // A damaged body (a second placement) gives E_FAIL.
    GM_tag_t extra = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(body, FuAskCsysAttdef(), &extra), GM_ERR_OK);
    ComPtr<IUnknown> proxy;
    ASSERT_EQ(JMGetCoordSysAxisProxy(object, 88, &proxy), S_OK);
    FuCsysContext kept{};
    tagGPosition o{};
    tagGUnitVector u{}, v{}, w{};
    EXPECT_EQ(JMGetRPNTCParametersFromProxy(proxy.Get(), &o, &u, &v, &w, &kept), E_FAIL);
    EXPECT_EQ(JMGetRPNTCParametersFromProxy(proxy.Get(), nullptr, &u, &v, &w, &kept), E_INVALIDARG);
}

}  // namespace
