// Orientation of a coordinate system from picked geometry (directions per
// kind of object, the axis pairs, degenerate picks) and physical properties
// of a block relative to a coordinate system, checked against figures
// worked out by hand.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <tarnbrook/curve_interfaces.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "curve/CoordinateSystems.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kOrientTol = 1e-9;

double DotOf(const tagGUnitVector& a, double x, double y, double z) { return a.x * x + a.y * y + a.z * z; }

// A line that the host refuses as a reference (its proxy check answers 1).
class RejectedLine final : public ComObject<RejectedLine, IJLine, IJTopoProxy> {
public:
    HRESULT GetLine(tagGPosition* point, tagGUnitVector* direction) override {
        *point = {0, 0, 0};
        *direction = {1, 0, 0};
        return S_OK;
    }
    HRESULT SetLine(const HostLineRecord*) override { return E_NOTIMPL; }
    HRESULT GetEndPoints(tagGPosition*, tagGPosition*) override { return E_FAIL; }
    HRESULT GetOwningFeature(IUnknown** feature) override {
        *feature = nullptr;
        return E_FAIL;
    }
    HRESULT GetEntities(TAG_LIST*, TAG_LIST*, int) override { return E_FAIL; }
    HRESULT Reserved13() override { return 1; }
};

// An arc object that answers only as an arc.
class ArcOnly final : public ComObject<ArcOnly, IJArc> {
public:
    explicit ArcOnly(const HostArcRecord& r) : record_(r) {}
    HRESULT GetArc(HostArcRecord* arc) override {
        *arc = record_;
        return S_OK;
    }
    HRESULT SetArc(const HostArcRecord*) override { return E_NOTIMPL; }

private:
    HostArcRecord record_;
};

class CsysOrientation : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(CsysOrientation, DirectionOfEachKindOfObject) {
    const tagGPosition at{0.01, 0.02, 0.03};
    struct Case {
        const char* what;
        ComPtr<IUnknown> object;
        bool written;
        tagGUnitVector expected;
    };
    HostArcRecord arcRecord{};
    arcRecord.center[0] = 0.01, arcRecord.center[1] = 0.02, arcRecord.center[2] = 0.03;
    arcRecord.normal[2] = 2;
    arcRecord.xDirection[0] = 1;
    arcRecord.radius = 0.005;
    ComPtr<ArcOnly> arc = ComMake<ArcOnly>(arcRecord);
    HostArcRecord offRecord = arcRecord;
    offRecord.center[0] = 0.5;
    ComPtr<ArcOnly> arcElsewhere = ComMake<ArcOnly>(offRecord);
    const std::vector<Case> cases = {
        {"plane", ComPtr<IUnknown>(doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 3, 0}, {1, 0, 0}))->GetUnknown()),
         true, {0, 1, 0}},
        {"line", ComPtr<IUnknown>(doc_->AddLine({0, 0, 0}, {0, 0, 1})->GetUnknown()), true, {0, 0, 1}},
        {"arc at its centre", ComPtr<IUnknown>(arc->GetUnknown()), true, {0, 0, 1}},
        {"arc elsewhere", ComPtr<IUnknown>(arcElsewhere->GetUnknown()), true, {0, 0, 1}},
        {"point off the position", ComPtr<IUnknown>(doc_->AddPoint({0.01, 0.02, 0.05})->GetUnknown()), true,
         {0, 0, 1}},
        {"point at the position", ComPtr<IUnknown>(doc_->AddPoint(at)->GetUnknown()), false, {}},
        {"circle", ComPtr<IUnknown>(doc_->AddCircle(MakeCircleRecord({0, 0, 0}, {-2, 0, 0}, 0.01))->GetUnknown()),
         true, {-1, 0, 0}},
        {"value (none of the kinds)", ComPtr<IUnknown>(doc_->AddValue(1.0)->GetUnknown()), false, {}},
    };
    for (const Case& c : cases) {
        tagGUnitVector d{7, 7, 7};
        ASSERT_EQ(JMGetNormalOrTangentToTheObject(c.object.Get(), at, &d), S_OK) << c.what;
        if (!c.written) {
            EXPECT_EQ(d.x, 7) << c.what;
            continue;
        }
        EXPECT_NEAR(d.x, c.expected.x, kOrientTol) << c.what;
        EXPECT_NEAR(d.y, c.expected.y, kOrientTol) << c.what;
        EXPECT_NEAR(d.z, c.expected.z, kOrientTol) << c.what;
    }
    tagGUnitVector d{};
    EXPECT_EQ(JMGetNormalOrTangentToTheObject(nullptr, at, &d), E_FAIL);
    // A degenerate plane normal gives no direction.
    ComPtr<HostRefPlane> flat = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(JMGetNormalOrTangentToTheObject(flat->GetUnknown(), at, &d), E_FAIL);
}

// Arc records give the axis at the centre and the counter-clockwise tangent
// elsewhere (none on the axis away from the centre); kernel curves give the
// tangent and kernel surfaces the normal where the position projects onto
// them: the top circle and the side of a cylinder r 0.01, 0.02 high.
TEST_F(CsysOrientation, DirectionsFromArcCurveAndSurfaceGeometry) {
    HostArcRecord record{};
    record.normal[2] = 2;
    record.xDirection[0] = 1;
    record.radius = 0.01;
    ComPtr<HostArcGeometry> arc = ComMake<HostArcGeometry>(record);
    GM_tag_t cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(0.01, 0.02, &cylinder), GM_ERR_OK);
    int side = 0, topCircle = 0;
    for (int f : AskTags(GM_BODY_ask_faces, cylinder)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (b.coord[5] - b.coord[2] > 0.01) GM_FACE_ask_surf(f, &side);
    }
    for (int e : AskTags(GM_BODY_ask_edges, cylinder)) {
        GM_box_t b{};
        GM_TOPOL_find_box(e, &b);
        if (b.coord[2] > 0.019 && b.coord[3] - b.coord[0] > 0.019) GM_EDGE_ask_curve(e, &topCircle);
    }
    ASSERT_NE(side, 0);
    ASSERT_NE(topCircle, 0);
    ComPtr<HostCurveGeometry> curve = ComMake<HostCurveGeometry>(topCircle);
    ComPtr<HostSurfaceGeometry> surface = ComMake<HostSurfaceGeometry>(side);
    struct Case {
        const char* what;
        IUnknown* object;
        tagGPosition at;
        tagGUnitVector expected;
        bool eitherSense;  // a curve's tangent runs the curve's way
    };
    const Case cases[] = {
        {"arc at its centre", arc->GetUnknown(), {0, 0, 0}, {0, 0, 1}, false},
        {"arc on its circle", arc->GetUnknown(), {0.01, 0, 0}, {0, 1, 0}, false},
        {"arc above its circle", arc->GetUnknown(), {0, 0.01, 0.005}, {-1, 0, 0}, false},
        {"curve on it", curve->GetUnknown(), {0.01, 0, 0.02}, {0, 1, 0}, true},
        {"curve, off it", curve->GetUnknown(), {0, 0.03, 0.02}, {1, 0, 0}, true},
        {"surface on it", surface->GetUnknown(), {0.01, 0, 0.01}, {1, 0, 0}, false},
        {"surface, off it", surface->GetUnknown(), {0, 0.02, 0.005}, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagGUnitVector d{7, 7, 7};
        ASSERT_EQ(JMGetNormalOrTangentToTheObject(c.object, c.at, &d), S_OK);
        const double along = DotOf(d, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_NEAR(c.eitherSense ? std::fabs(along) : along, 1.0, kOrientTol);
    }
    // On the arc's axis away from its centre there is no nearest point.
    tagGUnitVector d{7, 7, 7};
    EXPECT_EQ(JMGetNormalOrTangentToTheObject(arc->GetUnknown(), {0, 0, 0.01}, &d), E_FAIL);
    EXPECT_EQ(d.x, 7);
    // A curve the object cannot hand out fails with its status.
    ComPtr<HostCurveGeometry> none = ComMake<HostCurveGeometry>(0);
    EXPECT_EQ(JMGetNormalOrTangentToTheObject(none->GetUnknown(), {0, 0, 0}, &d), E_FAIL);
}

// Reference planes and axes answer a naming id of the document as features
// do: its own for each, and the same every time it is asked.
TEST_F(CsysOrientation, PlanesAndAxesAnswerANamingId) {
    ComPtr<HostLine> axis = doc_->AddLine({0, 0, 0}, {0, 0, 1});
    ComPtr<HostLine> segment = doc_->AddSegment({0, 0, 0}, {0.01, 0, 0});
    ComPtr<HostRefPlane> plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    std::vector<int> ids;
    for (IUnknown* object : {axis->GetUnknown(), segment->GetUnknown(), plane->GetUnknown()}) {
        ComPtr<IJFeature> feature = ComQuery<IJFeature>(object);
        ASSERT_TRUE(feature);
        int id = 0, again = 0;
        ASSERT_EQ(feature->GetNamingId(&id), S_OK);
        ASSERT_EQ(feature->GetNamingId(&again), S_OK);
        EXPECT_NE(id, 0);
        EXPECT_EQ(again, id);
        ComPtr<IUnknown> domain;
        ASSERT_EQ(feature->GetDomain(domain.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(ComIdentity(domain.Get()), ComIdentity(doc_->Domain()));
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
}

TEST_F(CsysOrientation, RotationValuesCarryTheReferenceAxesOntoThePicks) {
    struct Case {
        int first, second;
        tagGUnitVector d1, d2;  // the picked directions (unit, square)
        int sense2;
    };
    const tagGUnitVector u{0, 1, 0}, v{0, 0, 1}, w{1, 0, 0};
    // The frame the angles describe is R = Rz(c) Ry(b) Rx(a); each pair of
    // indices puts d1 on axis `first` and d2 on axis `second`.
    for (const Case& c : {Case{0, 1, u, v, 1}, Case{0, 2, u, v, 1}, Case{1, 0, u, v, 1}, Case{1, 2, u, w, 1},
                          Case{2, 0, u, w, 1}, Case{2, 1, v, u, 1}, Case{0, 2, u, v, 2}}) {
        double a = kNaN, b = kNaN, cc = kNaN;
        CsysRotationValues values{};
        values.firstAxis = c.first;
        values.firstDirection[0] = c.d1.x, values.firstDirection[1] = c.d1.y, values.firstDirection[2] = c.d1.z;
        values.firstSense = 1;
        values.secondAxis = c.second;
        values.secondDirection[0] = c.d2.x, values.secondDirection[1] = c.d2.y, values.secondDirection[2] = c.d2.z;
        values.secondSense = c.sense2;
        values.reserved = 1;
        values.rotationX = &a, values.rotationY = &b, values.rotationZ = &cc;
        ASSERT_EQ(JMGetCoordinateSystemRotationValues(values), S_OK) << c.first << c.second;
        int t = 0;
        ASSERT_EQ(curve::CreateGlobalRotationTransform(a, b, cc, 0, 0, 0, &t), 0);
        GM_TRANSF_sf_t sf{};
        GM_TRANSF_ask(t, &sf);
        GM_ENTITY_delete(1, &t);
        // Column k of the matrix is where global axis k goes.
        const double sign2 = c.sense2 == 2 ? -1.0 : 1.0;
        const int rows[2] = {c.first, c.second};
        const tagGUnitVector want[2] = {c.d1, {sign2 * c.d2.x, sign2 * c.d2.y, sign2 * c.d2.z}};
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(sf.matrix[0][rows[k]], want[k].x, kOrientTol) << c.first << c.second << k;
            EXPECT_NEAR(sf.matrix[1][rows[k]], want[k].y, kOrientTol) << c.first << c.second << k;
            EXPECT_NEAR(sf.matrix[2][rows[k]], want[k].z, kOrientTol) << c.first << c.second << k;
        }
    }
    // Degenerate picks: the same axis twice, parallel, null or NaN directions.
    double a = 0, b = 0, c = 0;
    CsysRotationValues bad{};
    bad.firstAxis = 0, bad.secondAxis = 0;
    bad.firstDirection[0] = 1, bad.secondDirection[1] = 1;
    bad.rotationX = &a, bad.rotationY = &b, bad.rotationZ = &c;
    EXPECT_EQ(JMGetCoordinateSystemRotationValues(bad), E_FAIL);
    bad.secondAxis = 1;
    bad.secondDirection[0] = 2, bad.secondDirection[1] = 0;
    EXPECT_EQ(JMGetCoordinateSystemRotationValues(bad), E_FAIL);  // parallel
    bad.secondDirection[0] = 0;
    EXPECT_EQ(JMGetCoordinateSystemRotationValues(bad), E_FAIL);  // null
    bad.secondDirection[1] = kNaN;
    EXPECT_EQ(JMGetCoordinateSystemRotationValues(bad), E_FAIL);  // not a number

    int index = 0;
    JMGetAxisNameFromDoubleValue(1.5, &index);
    EXPECT_EQ(index, 0);
    JMGetAxisNameFromDoubleValue(2.0, &index);
    EXPECT_EQ(index, 2);
    tagGVector n{};
    EXPECT_EQ(JMCreateNormalVector({1, 0, 0}, {-3, 0, 0}, &n), E_FAIL);
    ASSERT_EQ(JMCreateNormalVector({0, 1, 0}, {0, 0, 1}, &n), S_OK);
    EXPECT_NEAR(n.x, 1, kOrientTol);
}

// A coordinate system at a block's corner from a picked edge and face: X
// along the edge (0, 1, 0), Z square to the edge and the face's normal
// (1, 0, 0), reversed.
TEST_F(CsysOrientation, PickedEdgeAndFaceOrientTheSystem) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.02, 0.03, &block), GM_ERR_OK);
    doc_->Part()->SetBody(block);
    ComPtr<HostCoordinateSystem> cs = AddCoordinateSystem(doc_.Get(), u"Picked");
    ComPtr<HostPoint> corner = doc_->AddPoint({0.01, 0.02, 0.03});
    ComPtr<HostLine> edge = doc_->AddSegment({0.01, 0, 0.03}, {0.01, 0.02, 0.03});
    ComPtr<HostRefPlane> face = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    auto args = std::make_unique<ArgTable>(19);
    ArgTable* in = args.get();
    in->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
    in->Unhold(cs->GetUnknown());
    in->Value(8, 3.0).Set(9, corner->GetUnknown(), IJPoint::iid);
    in->Value(10, 0.0).Set(11, edge->GetUnknown(), IJLine::iid).Value(12, 1.0);
    in->Value(13, 2.0).Set(14, face->GetUnknown(), IJPlane::iid).Value(15, 2.0);
    cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    RecomputeResult r = doc_->Recompute(cs->Feature());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(r.featureError, 0);
    tagGUnitVector x{}, y{}, z{};
    tagGPosition o{};
    ASSERT_EQ(JMGetCoordinateSystemDataFromVornakBody(cs->Feature()->ResultBody(), &x, &y, &z, &o), S_OK);
    EXPECT_NEAR(DotOf(x, 0, 1, 0), 1, kOrientTol);
    EXPECT_NEAR(DotOf(z, 0, 0, 1), 1, kOrientTol);
    EXPECT_NEAR(DotOf(y, -1, 0, 0), 1, kOrientTol);
    EXPECT_NEAR(DotOf(x, y.x, y.y, y.z), 0, kOrientTol);
    EXPECT_NEAR(o.x, 0.01, kOrientTol);
    EXPECT_NEAR(o.y, 0.02, kOrientTol);
    EXPECT_NEAR(o.z, 0.03, kOrientTol);

    // A pick along the edge for both axes, or a rejected reference: 2391,
    // rebuilt where it was.
    ComPtr<HostLine> parallel = doc_->AddLine({0, 0, 0}, {0, -1, 0});
    in->Set(14, parallel->GetUnknown(), IJLine::iid);
    r = doc_->Regenerate(cs->Feature());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 2391);
    ComPtr<RejectedLine> rejected = ComMake<RejectedLine>();
    in->Set(14, face->GetUnknown(), IJPlane::iid).Set(11, rejected->GetUnknown(), IJLine::iid);
    r = doc_->Regenerate(cs->Feature());
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 2391);
    ASSERT_EQ(JMGetCoordinateSystemDataFromVornakBody(cs->Feature()->ResultBody(), &x, &y, &z, &o), S_OK);
    EXPECT_NEAR(DotOf(x, 0, 1, 0), 1, kOrientTol);
    EXPECT_NEAR(o.z, 0.03, kOrientTol);
    EXPECT_EQ(doc_->Part()->Body(), block);
    cs->Feature()->SetRecompute("", nullptr);
}

// A 10 x 20 x 30 block with its corner at (50, 60, 70) (units of the record;
// the system's placement is in the same units), density 1: mass 6000.
class CsysProperties : public ::testing::Test {
protected:
    static constexpr double a = 10, b = 20, c = 30, m = 6000;
    static constexpr double cx = 50, cy = 60, cz = 70;

    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        // The record about the part origin, from the central figures.
        const double gx = cx + a / 2, gy = cy + b / 2, gz = cz + c / 2;
        in_ = {};
        in_.values[34] = m;
        in_.values[5] = gx, in_.values[6] = gy, in_.values[7] = gz;
        in_.values[9] = m * (b * b + c * c) / 12 + m * (gy * gy + gz * gz);
        in_.values[13] = m * (a * a + c * c) / 12 + m * (gx * gx + gz * gz);
        in_.values[17] = m * (a * a + b * b) / 12 + m * (gx * gx + gy * gy);
        in_.values[10] = m * gx * gy, in_.values[11] = m * gx * gz, in_.values[14] = m * gy * gz;
        // Lower entries are never read.
        in_.values[12] = in_.values[15] = in_.values[16] = 12345.0;
        in_.values[35] = cx, in_.values[36] = cy, in_.values[37] = cz;
        in_.values[0] = 42.0;
    }
    // A coordinate system at the corner, turned about Z by `angle`.
    ComPtr<HostCoordinateSystem> AtCorner(double angle) {
        ComPtr<HostCoordinateSystem> cs = AddCoordinateSystem(doc_.Get(), u"Corner");
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
        args->Unhold(cs->GetUnknown());
        args->Value(2, 0).Value(3, 0).Value(4, angle).Value(5, cx).Value(6, cy).Value(7, cz).Value(8, 0.0);
        cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
        EXPECT_EQ(doc_->Recompute(cs->Feature()).status, S_OK);
        cs->Feature()->SetRecompute("", nullptr);
        return cs;
    }
    ComPtr<HostDocument> doc_;
    PhysicalPropertiesRecord in_{};
};

TEST_F(CsysProperties, BlockAboutItsCorner) {
    ComPtr<HostCoordinateSystem> cs = AtCorner(0.0);
    PhysicalPropertiesRecord out{};
    ASSERT_EQ(QXComputePhyPropsRelativeToCoordSys(cs->GetUnknown(), &in_, &out), S_OK);
    const double* v = out.values;
    EXPECT_EQ(v[0], 42.0);
    EXPECT_NEAR(v[34], 6000, 1e-9);
    EXPECT_NEAR(v[5], 5, 1e-9);
    EXPECT_NEAR(v[6], 10, 1e-9);
    EXPECT_NEAR(v[7], 15, 1e-9);
    // About the corner: m(b² + c²)/3 ..., products m·a·b/4 ...
    EXPECT_NEAR(v[9], 2.6e6, 1e-3);
    EXPECT_NEAR(v[13], 2.0e6, 1e-3);
    EXPECT_NEAR(v[17], 1.0e6, 1e-3);
    EXPECT_NEAR(v[10], 3.0e5, 1e-3);
    EXPECT_NEAR(v[11], 4.5e5, 1e-3);
    EXPECT_NEAR(v[14], 9.0e5, 1e-3);
    EXPECT_EQ(v[10], v[12]);
    EXPECT_EQ(v[11], v[15]);
    EXPECT_EQ(v[14], v[16]);
    // Principal moments about the centre of mass, ascending: m(a² + b²)/12,
    // m(a² + c²)/12, m(b² + c²)/12; axes Z, Y, X; radii sqrt(I/m).
    EXPECT_NEAR(v[18], 2.5e5, 1e-3);
    EXPECT_NEAR(v[19], 5.0e5, 1e-3);
    EXPECT_NEAR(v[20], 6.5e5, 1e-3);
    EXPECT_NEAR(std::fabs(v[23]), 1, 1e-9);  // first axis Z
    EXPECT_NEAR(std::fabs(v[25]), 1, 1e-9);  // second Y
    EXPECT_NEAR(std::fabs(v[27]), 1, 1e-9);  // third X
    EXPECT_NEAR(v[31], std::sqrt(2.5e5 / 6000), 1e-9);
    EXPECT_NEAR(v[33], std::sqrt(6.5e5 / 6000), 1e-9);
    EXPECT_NEAR(v[35], 0, 1e-9);  // the second point is the corner
}

TEST_F(CsysProperties, BlockAboutATurnedSystem) {
    // Turned 90 degrees about Z: x' = y - cy, y' = -(x - cx).
    ComPtr<HostCoordinateSystem> cs = AtCorner(kPi / 2);
    PhysicalPropertiesRecord out{};
    ASSERT_EQ(QXComputePhyPropsRelativeToCoordSys(cs->GetUnknown(), &in_, &out), S_OK);
    const double* v = out.values;
    EXPECT_NEAR(v[5], b / 2, 1e-9);
    EXPECT_NEAR(v[6], -a / 2, 1e-9);
    EXPECT_NEAR(v[7], c / 2, 1e-9);
    EXPECT_NEAR(v[9], m * (a * a + c * c) / 3, 1e-3);   // x' spans b: about x', y' and z' span a and c
    EXPECT_NEAR(v[13], m * (b * b + c * c) / 3, 1e-3);
    EXPECT_NEAR(v[17], m * (a * a + b * b) / 3, 1e-3);
    EXPECT_NEAR(v[10], -m * a * b / 4, 1e-3);  // mean of x'y' = (b/2)(-a/2)
    EXPECT_NEAR(v[11], m * b * c / 4, 1e-3);
    EXPECT_NEAR(v[14], -m * a * c / 4, 1e-3);
    EXPECT_NEAR(v[18], 2.5e5, 1e-3);  // principal moments do not turn
    EXPECT_NEAR(std::fabs(v[21 + 3 * 2 + 1]), 1, 1e-9);  // the X axis of the block is y' in the system
}

TEST_F(CsysProperties, MasslessRecordsAndBadArguments) {
    ComPtr<HostCoordinateSystem> cs = AtCorner(0.0);
    in_.values[34] = 0.0;
    PhysicalPropertiesRecord out{};
    ASSERT_EQ(QXComputePhyPropsRelativeToCoordSys(cs->GetUnknown(), &in_, &out), S_OK);
    EXPECT_EQ(out.values[31], 0.0);
    EXPECT_EQ(out.values[33], 0.0);

    PhysicalPropertiesRecord untouched{};
    untouched.values[0] = 9.0;
    EXPECT_EQ(QXComputePhyPropsRelativeToCoordSys(nullptr, &in_, &untouched), E_INVALIDARG);
    EXPECT_EQ(QXComputePhyPropsRelativeToCoordSys(cs->GetUnknown(), nullptr, &untouched), E_INVALIDARG);
    // An object that is no coordinate system, and one without a body.
    ComPtr<HostValue> value = doc_->AddValue(1.0);
    EXPECT_TRUE(FAILED(QXComputePhyPropsRelativeToCoordSys(value->GetUnknown(), &in_, &untouched)));
    ComPtr<HostCoordinateSystem> bodiless = AddCoordinateSystem(doc_.Get(), u"Empty");
    EXPECT_EQ(QXComputePhyPropsRelativeToCoordSys(bodiless->GetUnknown(), &in_, &untouched), E_FAIL);
    EXPECT_EQ(untouched.values[0], 9.0);
}

// A record holding NaN or an infinity in an entry the computation reads
// (the centre 5-7, the inertia 9-17, the mass 34, the second point 35-37)
// is refused with the output untouched.
TEST_F(CsysProperties, NonFiniteEntriesAreRefused) {
    ComPtr<HostCoordinateSystem> cs = AtCorner(0.0);
    std::vector<int> read = {5, 6, 7, 34, 35, 36, 37};
    for (int i = 9; i <= 17; ++i) read.push_back(i);
    for (int index : read)
        for (double bad : {kNaN, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(std::to_string(index) + " " + std::to_string(bad));
            PhysicalPropertiesRecord in = in_;
            in.values[index] = bad;
            PhysicalPropertiesRecord out{};
            out.values[0] = 9.0;
            out.values[index] = 4.0;
            EXPECT_EQ(QXComputePhyPropsRelativeToCoordSys(cs->GetUnknown(), &in, &out), E_INVALIDARG);
            EXPECT_EQ(out.values[0], 9.0);
            EXPECT_EQ(out.values[index], 4.0);
        }
}

}  // namespace
