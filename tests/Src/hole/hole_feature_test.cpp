// The hole feature driven as a host drives it: a block made by the
// library's protrusion, a one-circle profile on its top face, the hole data
// object and the hole's inputs; the recompute function called through the
// relationship engine and the cut checked on the kernel body (removed
// volume against its closed form, faces, validity, the hole attribute).
#include <gtest/gtest.h>

#include <entlist/taglist.h>
#include <featutil/fu_hole.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleAttribute.h"
#include "hole/HoleFeature.h"
#include "test_numbers.h"
#include "thread_table_kit.h"

using namespace tbhost;

namespace {

// The block: 80 x 50 x 20 mm, drawn in metres.
constexpr double kHoleMm = 0.001;
constexpr double kHoleBlockX = 80 * kHoleMm, kHoleBlockY = 50 * kHoleMm, kHoleBlockZ = 20 * kHoleMm;
constexpr double kHoleMm3 = kHoleMm * kHoleMm * kHoleMm;
constexpr double kHoleBlockVolume = 80.0 * 50.0 * 20.0;  // mm³
constexpr double kHoleVolumeTolerance = 1e-4;            // mm³

// One hole's inputs and data, in millimetres and degrees.
struct HoleCase {
    const char* name;
    int type = 0;             // 0 simple, 1 countersink, 2 counterbore, 3 counterdrill
    double extent = 13;       // the extent and side inputs as the host's values
    double side = 1;          // 1: into the block (against the top face's normal)
    double diameter = 10.0;   // the profile circle
    double depth = 20.0;
    double bottomAngle = 0.0;
    int bottomReference = 1;
    double slot = 0.0;        // countersink or counterbore diameter
    double boreDepth = 0.0;
    double coneAngle = 0.0;
    int boreReference = 1;
    int treatment = 0;
    double taper = 0.0;       // ratio (method 0)
    double cx = 40.0, cy = 25.0;
    double z = 20.0;          // the profile plane's height
    int taperEnd = 1;         // 2: the diameter is the bottom's
    int taperMethod = 0;      // 1: the taper is an angle in degrees
};

double HoleBodyVolume(int body) { return tbhost::BodyVolume(body) / kHoleMm3; }
int HoleWallCount(int body);

class HoleFeatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), kHoleBlockX, kHoleBlockY, kHoleBlockZ);
        RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK);
        ASSERT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    }
    int Body() const { return doc_->Part()->Body(); }

    // A profile of one full-circle arc on the plane z (normal +z).
    ComPtr<HostProfile> CircleProfile(double cx, double cy, double d, double z, bool twoArcs = false) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const double r = d / 2 * kHoleMm, x = cx * kHoleMm, y = cy * kHoleMm;
        if (twoArcs) {
            p->Arc({x + r, y, z}, {x - r, y, z}, {x, y, z});
            p->Arc({x - r, y, z}, {x + r, y, z}, {x, y, z});
        } else {
            p->Arc({x + r, y, z}, {x + r, y, z}, {x, y, z});
        }
        return p;
    }

    ComPtr<HostHoleData> Data(const HoleCase& c) {
        auto data = ComMake<HostHoleData>();
        HostHoleData::Values& v = data->values;
        v.holeType = c.type;
        v.treatment = c.treatment;
        v.holeDiameter = c.diameter * kHoleMm;
        v.holeDepth = c.depth * kHoleMm;
        v.bottomAngle = c.bottomAngle;
        v.bottomDepthReference = c.bottomReference;
        v.counterboreDiameter = c.slot * kHoleMm;
        v.countersinkDiameter = c.slot * kHoleMm;
        v.counterboreDepth = c.boreDepth * kHoleMm;
        v.countersinkAngle = c.coneAngle;
        v.counterboreDepthReference = c.boreReference;
        v.taperMethod = c.taperMethod;
        v.taperValue = c.taper;
        v.taperReferenceEnd = c.taperEnd;
        return data;
    }

    // The hole feature with its 22 inputs; `omit` leaves one input out.
    ComPtr<HostFeature> Hole(const HoleCase& c, int omit = -1, bool twoArcs = false, int count = 22) {
        auto f = doc_->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(count);
        auto set = [&](int i, IUnknown* o, const IID& iid) {
            if (i != omit && i < count) args->Set(i, o, iid);
        };
        data_ = Data(c);
        profile_ = CircleProfile(c.cx, c.cy, c.diameter, c.z * kHoleMm, twoArcs);
        set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        auto target = doc_->AddPartTarget();
        set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        set(2, static_cast<IJProfile*>(profile_.Get()), IJProfile::iid);
        set(3, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
        if (omit != 7) args->Value(7, c.extent);
        if (omit != 8) args->Value(8, c.side);
        if (omit != 9) {
            auto d = doc_->AddDirectedDistance(c.depth * kHoleMm, tagGUnitVector{0, 0, -1});
            set(9, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
        }
        f->SetRecompute("JMHoleFunction", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
    ComPtr<HostHoleData> data_;
    ComPtr<HostProfile> profile_;
};

double HoleFrustumVolume(double h, double r1, double r2) { return kPi * h / 3.0 * (r1 * r1 + r1 * r2 + r2 * r2); }
double HoleCylinderVolume(double h, double r) { return kPi * r * r * h; }
double HoleVeeHeight(double r, double angle) { return r / std::tan(angle / 2.0 * kDeg); }

struct HoleVolumeRow {
    HoleCase c;
    double removed;  // mm³
    int faces;
};

// The removed volumes, each worked out by hand from the tool's closed form.
std::vector<HoleVolumeRow> HoleVolumeRows() {
    const double h5 = HoleVeeHeight(5.0, 118.0);
    const double lDrill = (11.0 - 6.6) / (2.0 * std::tan(59.0 * kDeg));
    std::vector<HoleVolumeRow> rows;
    HoleCase c{"simple flat"};
    c.depth = 15.0;
    rows.push_back({c, HoleCylinderVolume(15.0, 5.0), 8});
    c = HoleCase{"simple vee to shoulder"};
    c.depth = 15.0, c.bottomAngle = 118.0, c.bottomReference = 1;
    rows.push_back({c, HoleCylinderVolume(15.0, 5.0) + HoleCylinderVolume(h5, 5.0) / 3.0, 8});
    c = HoleCase{"simple vee to tip"};
    c.depth = 15.0, c.bottomAngle = 118.0, c.bottomReference = 2;
    rows.push_back({c, HoleCylinderVolume(15.0 - h5, 5.0) + HoleCylinderVolume(h5, 5.0) / 3.0, 8});
    c = HoleCase{"counterbore in the depth"};
    c.type = 2, c.diameter = 6.6, c.depth = 15.0, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 1;
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(8.5, 3.3), 10});
    c = HoleCase{"counterbore floor at the profile"};
    c.type = 2, c.diameter = 6.6, c.depth = 10.0, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 2;
    c.z = 13.5;  // the sketch plane is the counterbore's floor, 6.5 under the top face
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(10.0, 3.3), 10});
    c = HoleCase{"countersink 90"};
    c.type = 1, c.diameter = 6.6, c.depth = 15.0, c.slot = 13.0, c.coneAngle = 90.0;
    rows.push_back({c, HoleFrustumVolume(3.2, 6.5, 3.3) + HoleCylinderVolume(15.0 - 3.2, 3.3), 9});
    c = HoleCase{"counterdrill"};
    c.type = 3, c.diameter = 6.6, c.depth = 15.0, c.slot = 11.0, c.boreDepth = 6.5, c.coneAngle = 118.0;
    rows.push_back({c,
                    HoleCylinderVolume(6.5, 5.5) + HoleFrustumVolume(lDrill, 5.5, 3.3) +
                        HoleCylinderVolume(15.0 - 6.5 - lDrill, 3.3),
                    10});
    c = HoleCase{"tapered 0.1"};
    c.depth = 15.0, c.treatment = 2, c.taper = 0.1;
    rows.push_back({c, HoleFrustumVolume(15.0, 5.0, 5.0 - 1.5), 8});
    c = HoleCase{"through all"};
    c.extent = 16;
    rows.push_back({c, HoleCylinderVolume(20.0, 5.0), 7});
    c = HoleCase{"through all counterbore"};
    c.extent = 16, c.type = 2, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 1;
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(13.5, 3.3), 9});
    c = HoleCase{"through all countersink"};
    c.extent = 16, c.type = 1, c.diameter = 6.6, c.slot = 13.0, c.coneAngle = 90.0;
    rows.push_back({c, HoleFrustumVolume(3.2, 6.5, 3.3) + HoleCylinderVolume(20.0 - 3.2, 3.3), 8});
    return rows;
}

TEST_F(HoleFeatureTest, EachToolRemovesItsClosedFormVolume) {
    for (const HoleVolumeRow& row : HoleVolumeRows()) {
        SCOPED_TRACE(row.c.name);
        SetUp();
        auto hole = Hole(row.c);
        RecomputeResult r = doc_->Recompute(hole.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - row.removed, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        // The marks are gone; the wall carries the hole attribute.
        for (int m = 0; m < kHoleMarkCount; ++m) {
            std::vector<int> owners;
            EXPECT_EQ(tb::hole::CollectAttributeOwners(Body(), pf::HoleMarkAttdef(m), &owners), 0);
            EXPECT_TRUE(owners.empty()) << "mark " << m;
        }
        int withAttribute = 0, faces = 0;
        int* all = nullptr;
        GM_BODY_ask_faces(Body(), &faces, &all);
        for (int i = 0; i < faces; ++i)
            if (QXDoesFaceHaveHoleAttribute(all[i])) ++withAttribute;
        GM_MEMORY_free(all);
        EXPECT_GT(withAttribute, 0);
    }
}

struct HoleRefusalRow {
    HoleCase c;
    int omit;         // the input left out (-1: none)
    int featureError; // posted
    bool twoArcs = false;
};

// Inputs a host can give that the hole refuses: each posts a failure with
// its code and leaves the part exactly as it was (volume, faces, bodies of
// the partition, no profile wire or tool left behind).
TEST_F(HoleFeatureTest, RefusedHolesLeaveThePartAsItWas) {
    auto row = [](const char* name, auto edit, int omit, int error, bool twoArcs = false) {
        HoleCase c{name};
        edit(c);
        return HoleRefusalRow{c, omit, error, twoArcs};
    };
    const std::vector<HoleRefusalRow> rows = {
        row("no profile", [](HoleCase&) {}, 2, 16),
        row("no hole data", [](HoleCase&) {}, 3, 210),
        row("no extent", [](HoleCase&) {}, 7, 19),
        row("no side", [](HoleCase&) {}, 8, 21),
        row("finite without its depth object", [](HoleCase&) {}, 9, 17),
        row("by direction without its depth object", [](HoleCase& c) { c.extent = 72; }, 9, 17),
        row("unknown extent", [](HoleCase& c) { c.extent = 99; }, -1, 774503),
        row("circle drawn as two arcs", [](HoleCase&) {}, -1, 774802, true),
        row("zero depth", [](HoleCase& c) { c.depth = 0.0; }, -1, 774807),
        row("negative depth", [](HoleCase& c) { c.depth = -5.0; }, -1, 774807),
        row("NaN depth", [](HoleCase& c) { c.depth = kNaN; }, -1, 774807),
        row("infinite depth", [](HoleCase& c) { c.depth = kInf; }, -1, 774807),
        row("unknown hole type", [](HoleCase& c) { c.type = 7; }, -1, 774822),
        row("symmetric vee", [](HoleCase& c) { c.side = 3, c.bottomAngle = 118.0; }, -1, E_FAIL),
        row("vee of 180", [](HoleCase& c) { c.bottomAngle = 180.0; }, -1, E_FAIL),
        row("vee tip above the shoulder", [](HoleCase& c) { c.depth = 2.0, c.bottomAngle = 118.0, c.bottomReference = 2; },
            -1, 774807),
        row("countersink deeper than the hole", [](HoleCase& c) { c.type = 1, c.diameter = 6.6, c.depth = 3.0, c.slot = 13.0, c.coneAngle = 90.0; },
            -1, 774811),
        row("countersink not wider than the hole", [](HoleCase& c) { c.type = 1, c.slot = 10.0, c.coneAngle = 90.0; }, -1,
            774810),
        row("countersink NaN diameter", [](HoleCase& c) { c.type = 1, c.slot = kNaN, c.coneAngle = 90.0; }, -1, 774801),
        row("counterbore as deep as the hole", [](HoleCase& c) { c.type = 2, c.slot = 16.0, c.boreDepth = 20.0; }, -1,
            774823),
        row("counterbore of no depth", [](HoleCase& c) { c.type = 2, c.slot = 16.0, c.boreDepth = 0.0; }, -1, 774817),
        row("tapered counterbore", [](HoleCase& c) { c.type = 2, c.slot = 16.0, c.boreDepth = 5.0, c.treatment = 2, c.taper = 0.1; },
            -1, 774815),
        row("counterdrill deeper than the hole", [](HoleCase& c) { c.type = 3, c.diameter = 6.6, c.depth = 7.5, c.slot = 11.0, c.boreDepth = 6.5, c.coneAngle = 118.0; },
            -1, 774821),
        row("through-all tapered countersink", [](HoleCase& c) { c.extent = 16, c.type = 1, c.slot = 13.0, c.coneAngle = 90.0, c.treatment = 2, c.taper = 0.1; },
            -1, 774612),
        row("through-all symmetric counterbore", [](HoleCase& c) { c.extent = 16, c.type = 2, c.slot = 13.0, c.boreDepth = 3.0, c.side = 3; },
            -1, 774616),
        // Angles out of range, values that are no codes.
        row("taper angle 1e300", [](HoleCase& c) { c.depth = 15.0, c.treatment = 2, c.taperMethod = 1, c.taper = 1e300; },
            -1, 774801),
        row("taper angle 90", [](HoleCase& c) { c.depth = 15.0, c.treatment = 2, c.taperMethod = 1, c.taper = 90.0; },
            -1, 774801),
        row("taper angle -90", [](HoleCase& c) { c.depth = 15.0, c.treatment = 2, c.taperMethod = 1, c.taper = -90.0; },
            -1, 774801),
        row("taper angle NaN", [](HoleCase& c) { c.depth = 15.0, c.treatment = 2, c.taperMethod = 1, c.taper = kNaN; },
            -1, 774801),
        row("negative vee", [](HoleCase& c) { c.depth = 15.0, c.bottomAngle = -5.0; }, -1, 774801),
        row("extent NaN", [](HoleCase& c) { c.extent = kNaN; }, -1, 774503),
        row("extent infinite", [](HoleCase& c) { c.extent = kInf; }, -1, 774503),
        row("extent 1e300", [](HoleCase& c) { c.extent = 1e300; }, -1, 774503),
        row("extent -1e300", [](HoleCase& c) { c.extent = -1e300; }, -1, 774503),
        row("side NaN", [](HoleCase& c) { c.side = kNaN; }, -1, 21),
        row("side -infinite", [](HoleCase& c) { c.side = -kInf; }, -1, 21),
        row("side 1e300", [](HoleCase& c) { c.side = 1e300; }, -1, 21),
        row("through-all tapered shaft that closes in the part", [](HoleCase& c) { c.extent = 16, c.treatment = 2, c.taper = 1.1; },
            -1, 774807),
        row("through-all taper at the bottom that closes in the part", [](HoleCase& c) { c.extent = 16, c.treatment = 2, c.taper = -1.1, c.taperEnd = 2; },
            -1, 774807),
    };
    for (const HoleRefusalRow& r : rows) {
        SCOPED_TRACE(r.c.name);
        SetUp();
        const int body = Body();
        const std::vector<int> bodies = PartitionBodies(doc_->Partition());
        const std::vector<std::vector<int>> names = SortedFaceNames(body);
        auto hole = Hole(r.c, r.omit, r.twoArcs);
        RecomputeResult res = doc_->Recompute(hole.Get());
        EXPECT_EQ(res.status, S_OK);  // the function returns 0; the failure is posted
        EXPECT_EQ(res.featureError, r.featureError);
        EXPECT_TRUE(res.rolledBack || res.featureError != 0);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(HoleBodyVolume(body), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(body), 6);
        EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), bodies.size());
        EXPECT_EQ(SortedFaceNames(body), names);
        EXPECT_EQ(HoleWallCount(body), 0);
    }
}


// A count other than 22 posts E_INVALIDARG with no body and the generic feature error (3),
// and the function still returns 0.
TEST_F(HoleFeatureTest, WrongInputCountPostsWithoutABody) {
    for (int count : {21, 23}) {
        SCOPED_TRACE(count);
        auto hole = Hole(HoleCase{"count"}, -1, false, count);
        RecomputeResult r = doc_->Recompute(hole.Get());
        EXPECT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    }
}


// A tapped M8 hole whose data leaves the diameter 0: the wall and the vee
// cone carry one hole attribute, which gives back the designation and the
// table's tap drill of 6.8 mm; a thread the tables do not know only warns
// (240) and keeps the cut.
TEST_F(HoleFeatureTest, TappedHoleWritesItsAttributeOnTheMarkedFaces) {
    HoleCase c{"M8"};
    c.diameter = 6.8, c.depth = 16.0, c.bottomAngle = 118.0, c.treatment = 1, c.cx = 15.0, c.cy = 35.0;
    const double removed = HoleCylinderVolume(16.0, 3.4) + HoleCylinderVolume(HoleVeeHeight(3.4, 118.0), 3.4) / 3.0;
    for (const char* designation : {"M8", "M99 x 9"}) {
        SCOPED_TRACE(designation);
        SetUp();
        auto hole = Hole(c);
        data_->values.holeDiameter = 0.0;
        data_->values.unitSystem = 1;
        data_->values.thread.length = 14.0;
        data_->values.thread.thread.kind = 1;
        data_->values.thread.thread.valueSelector = 0;
        data_->values.thread.thread.designation = GUserText(designation);
        RecomputeResult r = doc_->Recompute(hole.Get());
        ASSERT_EQ(r.status, S_OK);
        const bool known = std::string(designation) == "M8";
        EXPECT_EQ(r.featureError, known ? 0 : 240);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - removed, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 8);
        if (!known) continue;
        int wall = 0, cone = 0;
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i) {
            GM_tag_t surface = 0;
            GM_FACE_ask_surf(faces[i], &surface);
            int cls = 0;
            GM_ENTITY_ask_class(surface, &cls);
            if (cls == GM_CLASS_cyl) wall = faces[i];
            if (cls == GM_CLASS_cone) cone = faces[i];
        }
        GM_MEMORY_free(faces);
        ASSERT_NE(wall, 0);
        ASSERT_NE(cone, 0);
        HoleDataValues values;
        HoleAttributeInfo infos[2];
        infos[0].values = &values;
        int count = 0;
        ASSERT_EQ(QXGetHoleInfoEx(wall, &count, infos), 0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(infos[0].count1, 1);
        EXPECT_EQ(infos[0].faces1[0], wall);
        EXPECT_EQ(infos[0].count2 + infos[0].count3, 0);
        ASSERT_EQ(infos[0].count4, 1);
        EXPECT_EQ(infos[0].faces4[0], cone);
        EXPECT_NEAR(infos[0].origin.x, 15.0 * kHoleMm, 1e-12);
        EXPECT_NEAR(infos[0].origin.z, kHoleBlockZ, 1e-12);
        EXPECT_EQ(values.thread.thread.designation.str(), "M8");
        EXPECT_NEAR(values.holeDiameter, 6.8 * kHoleMm, 1e-12);
    }
    UnloadThreadTables();
}

// Extent 72 decides the side from the depth's direction: the side input is
// rewritten to 2 when the direction is the profile's normal (the hole then
// runs up, out of the block, and cuts nothing); a symmetric side doubles
// the depth and stays.
TEST_F(HoleFeatureTest, DepthDirectionDecidesTheSideOfExtent72) {
    HoleCase c{"72"};
    c.extent = 72, c.depth = 5.0, c.side = 1;
    auto hole = Hole(c);
    auto up = doc_->AddDirectedDistance(5.0 * kHoleMm, tagGUnitVector{0, 0, 1});
    hole->Inputs()->Set(9, static_cast<IJDirectedDistance*>(up.Get()), IJDirectedDistance::iid);
    RecomputeResult r = doc_->Recompute(hole.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    double side = 0.0;
    ComPtr<IJValue> sideValue;
    ASSERT_EQ(hole->Inputs()->Data()[8].ref.object->QueryInterface(IJValue::iid, sideValue.AsOut()), S_OK);
    sideValue->GetValue(&side);
    EXPECT_EQ(side, 2.0);

    SetUp();
    c.side = 3;
    auto symmetric = Hole(c);
    r = doc_->Recompute(symmetric.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    // 10 on each side of the top face: 10 of them inside the block.
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - HoleCylinderVolume(10.0, 5.0), kHoleVolumeTolerance);
    ASSERT_EQ(symmetric->Inputs()->Data()[8].ref.object->QueryInterface(IJValue::iid, sideValue.AsOut()), S_OK);
    sideValue->GetValue(&side);
    EXPECT_EQ(side, 3.0);
}

// A hole wider than the block takes all of it: 216, and the part stays.
TEST_F(HoleFeatureTest, HoleThatRemovesTheWholeBlockFails) {
    HoleCase c{"whole"};
    c.extent = 16, c.diameter = 200.0;
    auto hole = Hole(c);
    RecomputeResult r = doc_->Recompute(hole.Get());
    EXPECT_EQ(r.featureError, 216);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
}


// Paths stored to every face of a part with a vee-bottomed simple hole, a
// counterbore and a countersink: after the block grows from 20 to 25 mm and
// the holes are cut again from their raised sketches, each path finds
// exactly its own face (the counterbore's floor and the shaft's bottom are
// told apart).
TEST_F(HoleFeatureTest, StoredPathsFindTheirFacesAfterTheBlockGrows) {
    HoleCase vee{"vee"};
    vee.depth = 15.0, vee.bottomAngle = 118.0, vee.cx = 15.0, vee.cy = 15.0, vee.diameter = 8.5;
    HoleCase bore{"counterbore"};
    bore.type = 2, bore.diameter = 6.6, bore.depth = 15.0, bore.slot = 11.0, bore.boreDepth = 6.5, bore.cx = 40.0,
    bore.cy = 15.0;
    HoleCase sink{"countersink"};
    sink.type = 1, sink.diameter = 6.6, sink.depth = 15.0, sink.slot = 13.0, sink.coneAngle = 90.0, sink.cx = 65.0,
    sink.cy = 15.0;
    std::vector<ComPtr<HostFeature>> holes;
    std::vector<ComPtr<HostProfile>> profiles;
    for (const HoleCase& c : {vee, bore, sink}) {
        holes.push_back(Hole(c));
        profiles.push_back(profile_);
        ASSERT_EQ(doc_->Recompute(holes.back().Get()).featureError, 0) << c.name;
    }
    ASSERT_EQ(tbhost::BodyFaceCount(Body()), 6 + 2 + 4 + 3);
    const auto paths = StoredFacePaths(Body());
    ExpectEachPathFindsItsOwnFace(paths, Body());

    block_->Inputs()->Value(6, 25 * kHoleMm);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).featureError, 0);
    for (size_t i = 0; i < holes.size(); ++i) {
        profiles[i]->Translate(tagGVector{0, 0, 5 * kHoleMm});
        ASSERT_EQ(doc_->Recompute(holes[i].Get()).featureError, 0) << i;
    }
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6 + 2 + 4 + 3);
    const double removed = HoleCylinderVolume(15.0, 4.25) + HoleCylinderVolume(HoleVeeHeight(4.25, 118.0), 4.25) / 3.0 +
                           HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(8.5, 3.3) +
                           HoleFrustumVolume(3.2, 6.5, 3.3) + HoleCylinderVolume(15.0 - 3.2, 3.3);
    EXPECT_NEAR(HoleBodyVolume(Body()), 80.0 * 50.0 * 25.0 - removed, kHoleVolumeTolerance);
    ExpectEachPathFindsItsOwnFace(paths, Body());
}


// A body owner that lists no body or two: nothing to cut, so the hole fails
// with 15 and the part stays as it was.
TEST_F(HoleFeatureTest, TargetOfNoneOrTwoBodiesIsRefused) {
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.01, 0.01, &other), GM_ERR_OK);
    for (const std::vector<int>& bodies : {std::vector<int>{}, std::vector<int>{Body(), other}}) {
        SCOPED_TRACE(bodies.size());
        auto hole = Hole(HoleCase{"bodies"});
        auto owner = doc_->AddBodyOwner();
        owner->SetBodies(4, bodies);
        hole->Inputs()->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        RecomputeResult r = doc_->Recompute(hole.Get());
        EXPECT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 15);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
    }
    GM_ENTITY_delete(1, &other);
}


// A through-all Ø10 taper (ratio 0.02 on the diameter: the wall leans by
// atan 0.01) runs through the block's 20 mm and no further: a cube of the
// part far off to the side changes nothing. The diameter lies at the top
// face, or (taper at the bottom) where the hole leaves the block; ratio 0.1
// narrows Ø10 to Ø8 over the 20 mm.
TEST_F(HoleFeatureTest, ThroughAllTaperIsSizedByThePartAlone) {
    const struct {
        const char* name;
        int taperEnd;
        double ratio;
        double cubeAt;  // mm: x of an extra 10 mm cube of the part (0: none)
        double removed;
    } rows[] = {
        {"top", 1, 0.02, 0.0, HoleFrustumVolume(20.0, 5.0, 4.8)},
        {"top, cube at x 300", 1, 0.02, 300.0, HoleFrustumVolume(20.0, 5.0, 4.8)},
        {"top, cube at x 1000", 1, 0.02, 1000.0, HoleFrustumVolume(20.0, 5.0, 4.8)},
        {"bottom", 2, 0.02, 0.0, HoleFrustumVolume(20.0, 5.2, 5.0)},
        {"bottom, cube at x 300", 2, 0.02, 300.0, HoleFrustumVolume(20.0, 5.2, 5.0)},
        {"bottom, cube at x 1000", 2, 0.02, 1000.0, HoleFrustumVolume(20.0, 5.2, 5.0)},
        {"top, ratio 0.1", 1, 0.1, 0.0, HoleFrustumVolume(20.0, 5.0, 4.0)},
        {"bottom, ratio 0.1", 2, 0.1, 0.0, HoleFrustumVolume(20.0, 6.0, 5.0)},
        {"top, widening", 1, -0.1, 0.0, HoleFrustumVolume(20.0, 5.0, 6.0)},
    };
    EXPECT_NEAR(HoleFrustumVolume(20.0, 5.0, 4.8), 1508.8022, 1e-4);
    EXPECT_NEAR(HoleFrustumVolume(20.0, 5.2, 5.0), 1634.4659, 1e-4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        double before = kHoleBlockVolume;
        std::vector<SquareFeature> cubes;
        if (row.cubeAt > 0.0) {
            cubes.push_back(AddSquareFeature(doc_.Get(), "JMProtrusionFunction", row.cubeAt * kHoleMm, 0.0,
                                             10 * kHoleMm, 0.0, 10 * kHoleMm));
            ASSERT_EQ(doc_->Recompute(cubes.back().feature.Get()).featureError, 0);
            before += 1000.0;
            ASSERT_NEAR(HoleBodyVolume(Body()), before, kHoleVolumeTolerance);
        }
        HoleCase c{"through-all taper"};
        c.extent = 16, c.treatment = 2, c.taper = row.ratio, c.taperEnd = row.taperEnd;
        RecomputeResult r = doc_->Recompute(Hole(c).Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), before - row.removed, kHoleVolumeTolerance);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// A hole whose target is another document's part, or a body owner of this
// document listing the other document's body, is refused with 15 before
// anything changes: both parts keep their bodies as they were.
TEST_F(HoleFeatureTest, AHoleAimedAtAnotherDocumentsBodyIsRefused) {
    auto other = HostDocument::Create();
    ASSERT_TRUE(other);
    auto otherBlock = AddBaseBlock(other.Get(), 0.06, 0.05, 0.04);
    ASSERT_EQ(other->Recompute(otherBlock.Get()).status, S_OK);
    const int otherBody = other->Part()->Body();
    const double otherVolume = HoleBodyVolume(otherBody);
    ASSERT_NEAR(otherVolume, 120000.0, kHoleVolumeTolerance);
    const int otherFaces = tbhost::BodyFaceCount(otherBody);
    ASSERT_EQ(GM_PARTITION_set_current(doc_->Partition()), GM_ERR_OK);
    const int body = Body();
    const std::vector<std::vector<int>> names = SortedFaceNames(body), otherNames = SortedFaceNames(otherBody);
    for (bool viaOwner : {false, true}) {
        SCOPED_TRACE(viaOwner ? "an owner listing the other body" : "the other document's part target");
        auto hole = Hole(HoleCase{"foreign"});
        ComPtr<HostBodyOwner> target;
        if (viaOwner) {
            target = doc_->AddBodyOwner();
            target->SetBodies(4, {otherBody});
        } else {
            target = other->AddPartTarget();
        }
        hole->Inputs()->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        RecomputeResult r = doc_->Recompute(hole.Get());
        EXPECT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 15);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(HoleBodyVolume(body), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(body), 6);
        EXPECT_EQ(other->Part()->Body(), otherBody);
        EXPECT_NEAR(HoleBodyVolume(otherBody), otherVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(otherBody), otherFaces);
        EXPECT_EQ(SortedFaceNames(body), names);
        EXPECT_EQ(SortedFaceNames(otherBody), otherNames);
    }
}

// Values that are no usable direction for extent 72: 18, the part as it was.
TEST_F(HoleFeatureTest, ADepthDirectionThatIsNoDirectionIsRefused) {
    const tagGUnitVector directions[] = {{kNaN, 0, 0}, {0, 0, kInf}, {0, 0, 0}};
    for (const tagGUnitVector& d : directions) {
        SetUp();
        HoleCase c{"72"};
        c.extent = 72, c.depth = 5.0;
        auto hole = Hole(c);
        auto depth = doc_->AddDirectedDistance(5.0 * kHoleMm, d);
        hole->Inputs()->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        RecomputeResult r = doc_->Recompute(hole.Get());
        EXPECT_EQ(r.featureError, 18);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
    }
}

// A path stored to the wall of a finite hole finds the wall again after the
// hole is switched to through next and back: one name for the wall.
TEST_F(HoleFeatureTest, TheWallKeepsItsNameAcrossExtents) {
    HoleCase c{"finite"};
    c.depth = 15.0;
    auto hole = Hole(c);
    ASSERT_EQ(doc_->Recompute(hole.Get()).featureError, 0);
    std::vector<int> walls;
    {
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i)
            if (QXDoesFaceHaveHoleAttribute(faces[i])) walls.push_back(faces[i]);
        GM_MEMORY_free(faces);
    }
    ASSERT_EQ(walls.size(), 1u);
    const std::vector<std::uint8_t> path = EntityPathBytes(walls[0], Body(), doc_->Domain());
    ASSERT_EQ(ResolveStoredPath(path, Body()), walls);

    for (double extent : {14.0, 13.0}) {
        SCOPED_TRACE(extent);
        hole->Inputs()->Value(7, extent);
        RecomputeResult r = doc_->Regenerate(hole.Get());
        ASSERT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - HoleCylinderVolume(extent == 14.0 ? 20.0 : 15.0, 5.0),
                    kHoleVolumeTolerance);
        const std::vector<int> found = ResolveStoredPath(path, Body());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(QXDoesFaceHaveHoleAttribute(found[0]));
        EXPECT_EQ(HoleWallCount(Body()), 1);
    }
}

// Seeded holes of every type, finite, through all and through next, with
// random diameters, depths, angles and places on the block: each removes its
// closed form; the ones drawn out of range (no depth, a negative vee, a
// taper angle of a right angle or more) are refused with the part as it was.
TEST_F(HoleFeatureTest, SeededHolesRemoveTheirClosedForms) {
    std::mt19937 random(8311);
    auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int row = 0; row < 132; ++row) {
        HoleCase c{"seeded"};
        const double d = uniform(2.0, 16.0), r = d / 2.0;
        c.diameter = d;
        c.cx = uniform(10.0, 70.0), c.cy = uniform(10.0, 40.0);
        double removed = 0.0;
        int error = 0;
        std::ostringstream what;
        what << row << ": d " << d;
        switch (row % 11) {
        case 0: {  // simple, flat or vee to the shoulder; some out of range
            c.depth = uniform(-2.0, 14.0);
            c.bottomAngle = row % 3 ? uniform(60.0, 150.0) : 0.0;
            if (row % 5 == 0) c.bottomAngle = -c.bottomAngle - 1.0;
            const double vee = c.bottomAngle > 0.0 ? HoleVeeHeight(r, c.bottomAngle) : 0.0;
            if (c.depth <= 0.0) error = 774807;
            else if (c.bottomAngle < 0.0) error = 774801;
            else if (c.depth + vee > 19.5) c.depth = 19.5 - vee;
            if (!error && c.depth <= 0.0) error = 774807;
            removed = HoleCylinderVolume(c.depth, r) + HoleCylinderVolume(vee, r) / 3.0;
            what << " depth " << c.depth << " vee " << c.bottomAngle;
            break;
        }
        case 1: {  // tapered finite, the taper as an angle; some at 90 or more
            c.depth = uniform(2.0, 18.0), c.treatment = 2, c.taperMethod = 1;
            c.taper = row % 3 == 0 ? uniform(90.0, 400.0) * (row % 2 ? -1.0 : 1.0) : uniform(-10.0, 10.0);
            const double slope = std::tan(c.taper * kDeg);
            if (std::fabs(c.taper) >= 90.0) error = 774801;
            else if (r - c.depth * slope <= 1e-6 * 1000) error = 774807;
            removed = HoleFrustumVolume(c.depth, r, r - c.depth * slope);
            what << " depth " << c.depth << " taper " << c.taper;
            break;
        }
        case 2:  // through all
            c.extent = 16;
            removed = HoleCylinderVolume(20.0, r);
            break;
        case 3: {  // through all, tapered by a ratio at either end
            c.extent = 16, c.treatment = 2, c.taper = uniform(-0.3, 0.3), c.taperEnd = row % 2 ? 2 : 1;
            const double fall = 20.0 * c.taper / 2.0;  // the radius lost over the block
            const double top = c.taperEnd == 2 ? r + fall : r, bottom = top - fall;
            if (top <= 1e-3 || bottom <= 1e-3) error = 774807;
            removed = HoleFrustumVolume(20.0, top, bottom);
            what << " ratio " << c.taper << " end " << c.taperEnd;
            break;
        }
        case 4: {  // counterbore in the depth
            c.type = 2, c.depth = uniform(4.0, 19.0), c.slot = d + uniform(0.5, 8.0), c.boreDepth = uniform(0.5, c.depth - 1.0);
            removed = HoleCylinderVolume(c.boreDepth, c.slot / 2.0) + HoleCylinderVolume(c.depth - c.boreDepth, r);
            what << " depth " << c.depth << " bore " << c.slot << " x " << c.boreDepth;
            break;
        }
        case 5: {  // countersink
            c.type = 1, c.depth = uniform(8.0, 19.0), c.slot = d + uniform(1.0, 8.0), c.coneAngle = uniform(60.0, 120.0);
            const double k = (c.slot - d) / (2.0 * std::tan(c.coneAngle / 2.0 * kDeg));
            if (k > c.depth) error = 774811;
            removed = HoleFrustumVolume(k, c.slot / 2.0, r) + HoleCylinderVolume(c.depth - k, r);
            what << " depth " << c.depth << " sink " << c.slot << " at " << c.coneAngle;
            break;
        }
        case 6: {  // through-all counterbore
            c.extent = 16, c.type = 2, c.slot = d + uniform(0.5, 8.0), c.boreDepth = uniform(0.5, 15.0);
            removed = HoleCylinderVolume(c.boreDepth, c.slot / 2.0) + HoleCylinderVolume(20.0 - c.boreDepth, r);
            what << " bore " << c.slot << " x " << c.boreDepth;
            break;
        }
        case 8:  // through next, down to the block's bottom, or up from the top face (meeting nothing)
            c.extent = 14, c.side = row % 3 == 0 ? 2 : 1;
            if (c.side == 2) error = 206;
            removed = HoleCylinderVolume(20.0, r);
            what << " side " << c.side;
            break;
        case 9: {  // through-next countersink
            c.extent = 14, c.type = 1, c.slot = d + uniform(1.0, 8.0), c.coneAngle = uniform(60.0, 120.0);
            const double k = (c.slot - d) / (2.0 * std::tan(c.coneAngle / 2.0 * kDeg));
            removed = HoleFrustumVolume(k, c.slot / 2.0, r) + HoleCylinderVolume(20.0 - k, r);
            what << " sink " << c.slot << " at " << c.coneAngle;
            break;
        }
        case 10:  // through-next counterbore
            c.extent = 14, c.type = 2, c.slot = d + uniform(0.5, 8.0), c.boreDepth = uniform(0.5, 15.0);
            removed = HoleCylinderVolume(c.boreDepth, c.slot / 2.0) + HoleCylinderVolume(20.0 - c.boreDepth, r);
            what << " bore " << c.slot << " x " << c.boreDepth;
            break;
        default: {  // through-all countersink
            c.extent = 16, c.type = 1, c.slot = d + uniform(1.0, 8.0), c.coneAngle = uniform(60.0, 120.0);
            const double k = (c.slot - d) / (2.0 * std::tan(c.coneAngle / 2.0 * kDeg));
            removed = HoleFrustumVolume(k, c.slot / 2.0, r) + HoleCylinderVolume(20.0 - k, r);
            what << " sink " << c.slot << " at " << c.coneAngle;
            break;
        }
        }
        SCOPED_TRACE(what.str());
        SetUp();
        RecomputeResult res = doc_->Recompute(Hole(c).Get());
        EXPECT_EQ(res.status, S_OK);
        EXPECT_EQ(res.featureError, error);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - (error ? 0.0 : removed), kHoleVolumeTolerance);
        EXPECT_TRUE(KernelBodyValid(Body()));
        if (error) EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
    }
}

// A simple hole through to the next face: down from the top face it runs to
// the block's bottom and its wall carries the attribute; up from it there is
// nothing to meet (206) and the part stays.
TEST_F(HoleFeatureTest, ThroughNextSimpleHole) {
    HoleCase c{"through next"};
    c.extent = 14;
    auto hole = Hole(c);
    RecomputeResult r = doc_->Recompute(hole.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - HoleCylinderVolume(20.0, 5.0), kHoleVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 7);
    EXPECT_TRUE(KernelBodyValid(Body()));
    int walls = 0, n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(Body(), &n, &faces);
    for (int i = 0; i < n; ++i)
        if (QXDoesFaceHaveHoleAttribute(faces[i])) ++walls;
    GM_MEMORY_free(faces);
    EXPECT_EQ(walls, 1);

    SetUp();
    c.side = 2;
    auto up = Hole(c);
    const size_t bodies = PartitionBodies(doc_->Partition()).size();
    r = doc_->Recompute(up.Get());
    EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), bodies);
    EXPECT_EQ(r.featureError, 206);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
}


// A countersink through to the next face upward from the top face meets
// nothing: its cone would only split the top face. The result check refuses
// a hole that removes no material (206) and the block stays as it was.
TEST_F(HoleFeatureTest, ThroughNextCountersinkMeetingNothingIsRefused) {
    HoleCase c{"countersink up"};
    c.extent = 14, c.type = 1, c.diameter = 6.6, c.slot = 13.0, c.coneAngle = 90.0, c.side = 2;
    const RecomputeResult r = doc_->Recompute(Hole(c).Get());
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.featureError, 206);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

// Through to the next face with parts: the countersink cone, the
// counterbore (depth in the hole) or both of a counterdrill cut beside the
// shaft, which runs to the block's bottom; each wall marked and written.
TEST_F(HoleFeatureTest, ThroughNextHolesWithParts) {
    const double lDrill = (11.0 - 6.6) / (2.0 * std::tan(59.0 * kDeg));
    std::vector<HoleVolumeRow> rows;
    HoleCase c{"countersink"};
    c.extent = 14, c.type = 1, c.diameter = 6.6, c.slot = 13.0, c.coneAngle = 90.0;
    rows.push_back({c, HoleFrustumVolume(3.2, 6.5, 3.3) + HoleCylinderVolume(20.0 - 3.2, 3.3), 8});
    c = HoleCase{"counterbore"};
    c.extent = 14, c.type = 2, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 1;
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(13.5, 3.3), 9});
    c = HoleCase{"counterdrill"};
    c.extent = 14, c.type = 3, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.coneAngle = 118.0;
    rows.push_back({c,
                    HoleCylinderVolume(6.5, 5.5) + HoleFrustumVolume(lDrill, 5.5, 3.3) +
                        HoleCylinderVolume(20.0 - 6.5 - lDrill, 3.3),
                    9});
    for (const HoleVolumeRow& row : rows) {
        SCOPED_TRACE(row.c.name);
        SetUp();
        auto hole = Hole(row.c);
        RecomputeResult r = doc_->Recompute(hole.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - row.removed, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        int n = 0, withAttribute = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i)
            if (QXDoesFaceHaveHoleAttribute(faces[i])) ++withAttribute;
        GM_MEMORY_free(faces);
        EXPECT_GE(withAttribute, 1);
    }
    // Pointing away from the block (side 2) the shaft meets nothing and the
    // parts only touch the top face: 206, the part as it was (no disc
    // imprinted, no attribute).
    for (HoleVolumeRow row : rows) {
        SCOPED_TRACE(std::string(row.c.name) + " pointing away");
        SetUp();
        row.c.side = 2;
        RecomputeResult r = doc_->Recompute(Hole(row.c).Get());
        EXPECT_EQ(r.featureError, 206);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
        EXPECT_EQ(HoleWallCount(Body()), 0);
    }
    // Tapered parts and a symmetric countersink are refused.
    SetUp();
    c = HoleCase{"tapered countersink"};
    c.extent = 14, c.type = 1, c.slot = 13.0, c.coneAngle = 90.0, c.treatment = 2, c.taper = 0.1;
    EXPECT_EQ(doc_->Recompute(Hole(c).Get()).featureError, 774809);
    c.treatment = 0, c.side = 3;
    EXPECT_EQ(doc_->Recompute(Hole(c).Get()).featureError, 774808);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
}


// Through to the next face with the profile in the counterbore's floor
// (z 13.5): the counterbore runs back up to the top face, the shaft down to
// the bottom; with nothing either way the hole cut nothing.
TEST_F(HoleFeatureTest, ThroughNextCounterboreFromItsFloor) {
    HoleCase c{"counterbore floor at the profile"};
    c.extent = 14, c.type = 2, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 2, c.z = 13.5;
    RecomputeResult r = doc_->Recompute(Hole(c).Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(HoleBodyVolume(Body()),
                kHoleBlockVolume - HoleCylinderVolume(6.5, 5.5) - HoleCylinderVolume(13.5, 3.3),
                kHoleVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 9);
    EXPECT_TRUE(KernelBodyValid(Body()));
    int n = 0, withAttribute = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(Body(), &n, &faces);
    for (int i = 0; i < n; ++i)
        if (QXDoesFaceHaveHoleAttribute(faces[i])) ++withAttribute;
    GM_MEMORY_free(faces);
    EXPECT_EQ(withAttribute, 1);  // the shaft's wall carries it

    SetUp();
    c.cx = 120.0;  // beside the block: nothing either way
    r = doc_->Recompute(Hole(c).Get());
    EXPECT_EQ(r.featureError, 206);
    EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
}


// A from-to limit: a reference plane through (0, 0, at) square to the axis
// (x 0, z 2), or the block's face at that height along the axis.
struct HoleLimitSpec {
    bool plane = true;
    int axis = 2;
    double at = 0.0;  // mm
};

class HoleFromToTest : public HoleFeatureTest {
protected:
    int BlockFaceAt(int axis, double at) {
        int n = 0, found = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n && !found; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(faces[i], &b);
            if (std::fabs(b.coord[axis] - at) < 1e-9 && std::fabs(b.coord[axis + 3] - at) < 1e-9) found = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    }
    void SetLimit(HostFeature* f, int input, const HoleLimitSpec& l) {
        tagGPosition o{0, 0, 0};
        tagGVector n{0, 0, 0};
        (&o.x)[l.axis] = l.at * kHoleMm;
        (&n.x)[l.axis] = 1.0;
        if (l.plane) {
            const tagGVector x = l.axis == 0 ? tagGVector{0, 1, 0} : tagGVector{1, 0, 0};
            auto p = doc_->AddRefPlane(MakePlaneRecord(o, n, x));
            planes_.push_back(p);
            f->Inputs()->Set(input, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
            return;
        }
        const int face = BlockFaceAt(l.axis, l.at * kHoleMm);
        ASSERT_NE(face, 0);
        auto s = doc_->AddSelection({face});
        selections_.push_back(s);
        f->Inputs()->Set(input, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
    }
    ComPtr<HostFeature> FromTo(HoleCase c, const HoleLimitSpec& from, const HoleLimitSpec& to, int omit = -1) {
        c.extent = 15;
        auto f = Hole(c, 9);
        if (omit != 10) SetLimit(f.Get(), 10, from);
        if (omit != 11) SetLimit(f.Get(), 11, to);
        return f;
    }
    std::vector<ComPtr<HostRefPlane>> planes_;
    std::vector<ComPtr<HostSelection>> selections_;
};

int HoleWallCount(int body) {
    int walls = 0, n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i)
        if (QXDoesFaceHaveHoleAttribute(faces[i])) ++walls;
    GM_MEMORY_free(faces);
    return walls;
}

// A Ø10 hole at (40, 25) between two limits of every kind pair the drivers
// take; the removed volume is the cylinder between the limits.
TEST_F(HoleFromToTest, SimpleHoleBetweenTwoLimits) {
    const HoleLimitSpec topFace{false, 2, 20.0}, bottomFace{false, 2, 0.0};
    const struct {
        const char* name;
        HoleLimitSpec from, to;
        double length;  // mm of the Ø10 cylinder removed
        int faces;
    } rows[] = {
        {"top face to plane z 5", topFace, {true, 2, 5.0}, 15.0, 8},
        {"plane z 20 to plane z 5", {true, 2, 20.0}, {true, 2, 5.0}, 15.0, 8},
        {"plane z 15 to the bottom face", {true, 2, 15.0}, bottomFace, 15.0, 8},
        {"top face to bottom face", topFace, bottomFace, 20.0, 7},
        {"plane z 12 to plane z 4, a closed void", {true, 2, 12.0}, {true, 2, 4.0}, 8.0, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto hole = FromTo(HoleCase{"from-to"}, row.from, row.to);
        RecomputeResult r = doc_->Recompute(hole.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - HoleCylinderVolume(row.length, 5.0),
                    kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(HoleWallCount(Body()), 1);
    }
}

// The parts cut from the profile plane, the shaft from where they end to
// the plane z 5: each volume against its closed form.
TEST_F(HoleFromToTest, HolesWithPartsBetweenTwoLimits) {
    const double lDrill = (11.0 - 6.6) / (2.0 * std::tan(59.0 * kDeg));
    std::vector<HoleVolumeRow> rows;
    HoleCase c{"countersink"};
    c.type = 1, c.diameter = 6.6, c.slot = 13.0, c.coneAngle = 90.0;
    rows.push_back({c, HoleFrustumVolume(3.2, 6.5, 3.3) + HoleCylinderVolume(15.0 - 3.2, 3.3), 9});
    c = HoleCase{"counterbore"};
    c.type = 2, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 1;
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(15.0 - 6.5, 3.3), 10});
    c = HoleCase{"counterdrill"};
    c.type = 3, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.coneAngle = 118.0, c.boreReference = 1;
    rows.push_back({c,
                    HoleCylinderVolume(6.5, 5.5) + HoleFrustumVolume(lDrill, 5.5, 3.3) +
                        HoleCylinderVolume(15.0 - 6.5 - lDrill, 3.3),
                    10});
    // With the profile in the counterbore's floor (z 13.5) the counterbore
    // runs from the top face down to it.
    c = HoleCase{"counterbore from the from limit to its floor"};
    c.type = 2, c.diameter = 6.6, c.slot = 11.0, c.boreDepth = 6.5, c.boreReference = 2, c.z = 13.5;
    rows.push_back({c, HoleCylinderVolume(6.5, 5.5) + HoleCylinderVolume(13.5 - 5.0, 3.3), 10});
    c.name = "counterdrill from the from limit to its floor", c.type = 3, c.coneAngle = 118.0;
    rows.push_back({c,
                    HoleCylinderVolume(6.5, 5.5) + HoleFrustumVolume(lDrill, 5.5, 3.3) +
                        HoleCylinderVolume(13.5 - 5.0 - lDrill, 3.3),
                    10});
    for (const HoleVolumeRow& row : rows) {
        SCOPED_TRACE(row.c.name);
        SetUp();
        RecomputeResult r = doc_->Recompute(FromTo(row.c, {false, 2, 20.0}, {true, 2, 5.0}).Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - row.removed, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(HoleWallCount(Body()), 1);
    }
}

// A taper pipe thread (1:16 on the diameter, 12 mm long) in a Ø10 hole
// from a plane above the block, or from its top face, to the plane z 5:
// 3 mm of Ø10 under a 12 mm frustum.
TEST_F(HoleFromToTest, TaperPipeThreadBetweenTwoPlanes) {
    const double taper = std::atan(1.0 / 32.0);
    const double top = 5.0 + 12.0 / 32.0;
    const double removed = HoleCylinderVolume(3.0, 5.0) + HoleFrustumVolume(12.0, 5.0, top);
    EXPECT_NEAR(removed, 1250.5502, 1e-4);
    const struct {
        const char* name;
        HoleLimitSpec from;
    } rows[] = {{"plane z 25", {true, 2, 25.0}}, {"the top face", {false, 2, 20.0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HoleCase c{"taper pipe"};
        c.treatment = 1;
        auto hole = FromTo(c, row.from, {true, 2, 5.0});
        HostHoleData::Values& v = data_->values;
        v.unitSystem = kThreadUnitMetric;
        v.thread.length = 12.0;
        v.thread.thread.kind = kThreadKindTaperPipe;
        v.thread.thread.valueSelector = kThreadInternal;
        v.thread.thread.designation = GUserText("1/4-18 NPT");
        v.thread.taperAngle = taper;
        RecomputeResult r = doc_->Recompute(hole.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume - removed, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 9);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// Limits that bound nothing of the part, missing limits and the hole types
// this route does not cut: a feature error and the block as it was.
TEST_F(HoleFromToTest, RefusedFromToHolesLeaveThePartAsItWas) {
    const struct {
        const char* name;
        int type;
        HoleLimitSpec from, to;
        int omit;  // a limit input left out, or -1
        int error;
    } rows[] = {
        {"both limits above the block", 0, {true, 2, 30.0}, {true, 2, 40.0}, -1, 206},
        {"coinciding limits", 0, {true, 2, 5.0}, {true, 2, 5.0}, -1, 219},
        {"a limit along the axis", 0, {true, 0, 30.0}, {true, 2, 5.0}, -1, 19},
        {"no from limit", 0, {true, 2, 20.0}, {true, 2, 5.0}, 10, 25},
        {"a from plane at NaN", 0, {true, 2, kNaN}, {true, 2, 5.0}, -1, 25},
        {"no to limit", 0, {true, 2, 20.0}, {true, 2, 5.0}, 11, 27},
        {"counterbore of an unknown depth reference", 2, {true, 2, 20.0}, {true, 2, 5.0}, -1, 774802},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        HoleCase c{"refused from-to"};
        c.type = row.type, c.slot = 13.0, c.coneAngle = 90.0, c.boreDepth = 6.5, c.boreReference = 5;
        auto hole = FromTo(c, row.from, row.to, row.omit);
        RecomputeResult r = doc_->Recompute(hole.Get());
        EXPECT_EQ(r.featureError, row.error);
        EXPECT_NEAR(HoleBodyVolume(Body()), kHoleBlockVolume, kHoleVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

}  // namespace
