// Protrusions and cutouts made normal to faces, driven through the
// relationship engine as a host drives them: a 40 x 30 x 20 block with a
// 10 x 10 square sketched on its top face (one closed curve set), the curve
// list laid out with its markers and side group, and the thickness.
#include "thin/NormalToFace.h"

#include <coreutil/diagnostics.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <optional>
#include <random>
#include <vector>
#include <tarnbrook/codes.h>

#include "base_block.h"
#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"
#include "thin/TagAttributes.h"

using namespace tbhost;

namespace {

constexpr double kNtfBlockVolume = 40.0 * 30.0 * 20.0;
constexpr double kNtfSquareBoss = 10.0 * 10.0 * 5.0;

GM_vector_t NtfV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// A closed polyline wire (the sketch) through the points.
int NtfLoopWire(std::vector<GM_vector_t> pts) {
    pts.push_back(pts.front());
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(pts.size()), pts.data(), &w), GM_ERR_OK);
    return w;
}

// The square [x0, x0 + s] x [y0, y0 + s] at height z.
int NtfSquare(double x0, double y0, double s, double z) {
    return NtfLoopWire({NtfV(x0, y0, z), NtfV(x0 + s, y0, z), NtfV(x0 + s, y0 + s, z), NtfV(x0, y0 + s, z)});
}

struct NtfFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    ComPtr<HostFeature> sketch;
    ComPtr<HostBodyOwner> target;
    std::vector<ComPtr<IUnknown>> keep;

    void SetUp() override {
        block = AddBaseBlock(doc.Get(), 40, 30, 20);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
        sketch = doc->AddFeature("sketch", 1, 1);
        target = doc->AddPartTarget();
    }
    int Body() const { return doc->Part()->Body(); }
    // A body drawn by the sketch feature: each edge named by its key (a
    // sheet as the sketch's result).
    int nextKey = 1;
    int Sketched(int body) {
        int id = 0;
        EXPECT_EQ(NmGetFeatureId(sketch->GetUnknown(), &id), S_OK);
        if (AskTags(GM_BODY_ask_faces, body).empty()) {
            for (int e : AskTags(GM_BODY_ask_edges, body))
                EXPECT_EQ(NmNameProfileEdge(doc->Domain(), e, nextKey++, id), S_OK);
        } else {
            EXPECT_GE(NmNameResultBody(doc->Domain(), body, id, 1, 1), 0);
        }
        return body;
    }
    int FaceCount() const { return static_cast<int>(AskTags(GM_BODY_ask_faces, Body()).size()); }

    IUnknown* Curves(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(sketch->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    ArgTable::Ref Obj(IUnknown* o) { return ArgTable::Ref{o, IJTopoProxy::iid, 0}; }
    ArgTable::Ref Val(double v) { return ArgTable::Ref{Number(v), IJValue::iid, 0}; }

    // curves, 162, kind, side edge, side, 163: one closed set.
    std::vector<ArgTable::Ref> OneSet(const std::vector<int>& edges, double side) {
        IUnknown* c = Curves(edges);
        IUnknown* sideEdge = Curves({edges.front()});
        return {Obj(c), Val(162), Val(0), Obj(sideEdge), Val(side), Val(163)};
    }

    RecomputeResult Run(const char* function, std::vector<ArgTable::Ref> list, std::optional<double> thickness,
                        std::optional<double> sideCode = 1.0, int count = 9) {
        auto a = std::make_unique<ArgTable>(count);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        if (!list.empty()) a->List(2, list);
        if (thickness) a->Set(3, Number(*thickness), IJValue::iid);
        if (sideCode) a->Set(4, Number(*sideCode), IJValue::iid);
        auto f = doc->AddFeature(function, 1, 1);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(function, std::move(a));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
    std::vector<ComPtr<HostFeature>> features;
};

constexpr const char* kNtfProtrude = "JMNormalToFaceProtrusionsAssocFunction";
constexpr const char* kNtfCut = "JMNormalToFaceCutoutsAssocFunction";
constexpr const char* kNtfTrim = "QXTrimSurfaceAssocFunction";

// The side value that puts the square's region inside it (the square runs
// anticlockwise seen from above).
constexpr double kNtfInside = 1.0;

// A wire of one circle of radius r about (cx, cy, z), axis +z.
int NtfCircleWire(double cx, double cy, double z, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = NtfV(cx, cy, z);
    sf.basis_set.axis = NtfV(0, 0, 1);
    sf.basis_set.ref_direction = NtfV(1, 0, 0);
    sf.radius = r;
    int c = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * kPi}}, &w), GM_ERR_OK);
    return w;
}

// Tags, face count, volume and the absence of attributes the feature uses
// while it works: the part as a failed recompute must leave it.
struct NtfPartState {
    std::vector<int> faces;
    double volume = 0.0;
};

struct NtfBuildCase {
    const char* what;
    const char* function;
    double volume;
};
void PrintTo(const NtfBuildCase& c, std::ostream* os) { *os << c.what; }
struct NtfBuilds : NtfFixture, ::testing::WithParamInterface<NtfBuildCase> {};

const NtfBuildCase kNtfBuildCases[] = {
    {"protrusion grows the 10 x 10 x 5 boss", kNtfProtrude, kNtfBlockVolume + kNtfSquareBoss},
    {"cutout sinks the 10 x 10 x 5 pocket", kNtfCut, kNtfBlockVolume - kNtfSquareBoss},
};

}  // namespace

// 40 x 30 x 20 block, square 10..20 x 10..20 on the top face, thickness 5:
// 24,000 +- 500 mm3, 11 faces (6 of the block, the split top and 4 sides).
TEST_P(NtfBuilds, SquareOnTheTopFace) {
    const NtfBuildCase& c = GetParam();
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    ASSERT_EQ(edges.size(), 4u);
    const RecomputeResult r = Run(c.function, OneSet(edges, kNtfInside), 5.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6 * c.volume);
    EXPECT_EQ(FaceCount(), 11);
    EXPECT_TRUE(KernelBodyValid(Body()));
    // Every face carries a name: the block's own, the sides grown from the
    // sketch edges and the cap made from the top face.
    for (int f : AskTags(GM_BODY_ask_faces, Body())) EXPECT_TRUE(NmIsNamed(f)) << f;
    // No tag or imprint attribute is left on the part.
    int value = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) EXPECT_EQ(JMAskTagValue(f, &value), kTagValueMissing);
    for (int e : AskTags(GM_BODY_ask_edges, Body())) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfBuilds, ::testing::ValuesIn(kNtfBuildCases));

// Every refusal posts its code and leaves the block exactly as it was.
TEST_F(NtfFixture, RefusalsLeaveTheBlockUnchanged) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const std::vector<int> far = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(100, 100, 10, 20)));
    const std::vector<int> open = AskTags(GM_BODY_ask_edges,
                                          [this] {
                                              int w = 0;
                                              GM_vector_t pts[4] = {NtfV(10, 10, 20), NtfV(20, 10, 20),
                                                                    NtfV(20, 20, 20), NtfV(10, 20, 20)};
                                              EXPECT_EQ(GM_TEST_make_polyline(4, pts, &w), GM_ERR_OK);
                                              return Sketched(w);
                                          }());
    const std::vector<int> before = AskTags(GM_BODY_ask_faces, Body());
    struct Case {
        const char* what;
        std::vector<ArgTable::Ref> list;
        std::optional<double> thickness, side;
        int error;
    };
    const std::vector<Case> cases = {
        {"no side group", {Obj(Curves(square)), Val(163)}, 5.0, 1.0, 2853},
        {"no curve", {}, 5.0, 1.0, 2855},
        {"kind value last: no partner after it",
         {Obj(Curves(square)), Val(162), Val(0), Obj(Curves({square[0]})), Val(1), Val(5)}, 5.0, 1.0, 2853},
        {"open curve set", OneSet(open, kNtfInside), 5.0, 1.0, 2856},
        {"thickness missing", OneSet(square, kNtfInside), std::nullopt, 1.0, 2852},
        {"thickness zero", OneSet(square, kNtfInside), 0.0, 1.0, 2852},
        {"thickness NaN", OneSet(square, kNtfInside), kNaN, 1.0, 2852},
        {"side code missing", OneSet(square, kNtfInside), 5.0, std::nullopt, 2854},
        {"curves miss the part", OneSet(far, kNtfInside), 5.0, 1.0, 2861},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecomputeResult r = Run(kNtfProtrude, c.list, c.thickness, c.side);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), before);
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
        int value = 0;
        for (int f : before) EXPECT_EQ(JMAskTagValue(f, &value), kTagValueMissing);
    }
}

// A thickening that fails inside the bracket (forced) is rolled back: 51,
// the block as it was.
TEST_F(NtfFixture, FailedThickeningRollsBack) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const std::vector<int> before = AskTags(GM_BODY_ask_faces, Body());
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_thicken_3", 1, GM_ERR_general), GM_ERR_OK);
    const RecomputeResult r = Run(kNtfCut, OneSet(square, kNtfInside), 5.0);
    GM_TEST_fail_next("GM_BODY_thicken_3", 0, 0);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 51);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), before);
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
}

// A cutout 600 deep into the block 20 high: the thickened tool passes out
// through the bottom. It is never posted as a success that removed nothing:
// it cuts the square through (24000 - 10 x 10 x 20).
TEST_F(NtfFixture, CutoutPastTheBottomCutsThrough) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const RecomputeResult r = Run(kNtfCut, OneSet(square, kNtfInside), 600.0);
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume - 2000, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

// A first boolean the kernel refuses is rolled back and run once more: the
// boss comes out as without the refusal (24,500, 11 faces, valid), with no
// tool left beside the part.
TEST_F(NtfFixture, RefusedBooleanIsRetriedOnce) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    auto bodiesInPartition = [this] {
        int partition = 0, n = 0;
        GM_tag_t* bodies = nullptr;
        EXPECT_EQ(GM_ENTITY_ask_partition(Body(), &partition), GM_ERR_OK);
        EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), GM_ERR_OK);
        GM_MEMORY_free(bodies);
        return n;
    };
    const int before = bodiesInPartition();
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_boolean", 1, GM_ERR_general), GM_ERR_OK);
    const RecomputeResult r = Run(kNtfProtrude, OneSet(square, kNtfInside), 5.0);
    GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume + kNtfSquareBoss, 1e-6 * kNtfBlockVolume);
    EXPECT_EQ(FaceCount(), 11);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_EQ(bodiesInPartition(), before);
}

// A boolean the kernel refuses twice fails the feature with the mapped
// kernel error; the block is as it was: its faces, names and volume, no tag
// attribute left and no tool or working body beside it.
TEST_F(NtfFixture, BooleanRefusedTwiceLeavesTheBlockAsItWas) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, Body());
    auto bodiesInPartition = [this] {
        int partition = 0, n = 0;
        GM_tag_t* bodies = nullptr;
        EXPECT_EQ(GM_ENTITY_ask_partition(Body(), &partition), GM_ERR_OK);
        EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), GM_ERR_OK);
        GM_MEMORY_free(bodies);
        return n;
    };
    const int before = bodiesInPartition();
    for (const char* function : {kNtfProtrude, kNtfCut}) {
        SCOPED_TRACE(function);
        ASSERT_EQ(GM_TEST_fail_every("GM_BODY_boolean", GM_ERR_general), GM_ERR_OK);
        const RecomputeResult r = Run(function, OneSet(square, kNtfInside), 5.0);
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(GM_ERR_general));
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, Body()), edges);
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
        int value = 0;
        for (int f : faces) {
            EXPECT_TRUE(NmIsNamed(f)) << f;
            EXPECT_EQ(JMAskTagValue(f, &value), kTagValueMissing);
        }
        for (int e : edges) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
        EXPECT_EQ(bodiesInPartition(), before);
    }
}

// Input 0 (the feature) or input 1 (the part's body owner) missing: 14 or
// 15, the block untouched.
TEST_F(NtfFixture, MissingFeatureOrPartIsRefused) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
    for (int missing : {0, 1}) {
        SCOPED_TRACE(missing);
        auto a = std::make_unique<ArgTable>(9);
        if (missing != 1) a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, OneSet(square, kNtfInside));
        a->Set(3, Number(5), IJValue::iid);
        a->Set(4, Number(1), IJValue::iid);
        auto f = doc->AddFeature(kNtfProtrude, 1, 1);
        if (missing != 0) a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(kNtfProtrude, std::move(a));
        features.push_back(f);
        const RecomputeResult r = doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, missing == 0 ? 14 : 15);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
    }
}

// A 40 x 30 sheet trimmed by a circle r 5 at its centre keeps the face
// outside it: 1200 - 25 pi = 1,121.460 mm2, one face, feature error 137.
TEST_F(NtfFixture, TrimmedSheetKeepsTheFaceOutsideTheCircle) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    Sketched(sheet);
    const std::vector<int> circle = AskTags(GM_BODY_ask_edges, Sketched(NtfCircleWire(20, 15, 0, 5)));
    ASSERT_EQ(circle.size(), 1u);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    IUnknown* c = Curves(circle);
    a->List(2, {Obj(c), Val(162), Val(4), Obj(Curves(circle)), Val(1), Val(163)});
    a->Set(4, Number(1), IJValue::iid);
    a->Set(8, Curves({sheet}), IJTopoProxy::iid);
    auto f = doc->AddFeature(kNtfTrim, 1, 3);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    f->SetRecompute(kNtfTrim, std::move(a));
    features.push_back(f);
    const RecomputeResult r = doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 137);
    ASSERT_NE(r.resultEntity, 0);
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200 - 25 * kPi, 1e-6 * 1200);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 1u);
}

// Two triangles of one curve set meeting at the point (20, 15) of a 40 x 30
// sheet: four imprinted edges meet there, so the set branches (2859); a
// failure never posts 137 and the sheet is as it was.
TEST_F(NtfFixture, TrimmedSheetByBranchingCurvesIsRefused) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    Sketched(sheet);
    std::vector<int> bowtie = AskTags(GM_BODY_ask_edges,
                                      Sketched(NtfLoopWire({NtfV(10, 10, 0), NtfV(20, 15, 0), NtfV(10, 20, 0)})));
    for (int e : AskTags(GM_BODY_ask_edges,
                         Sketched(NtfLoopWire({NtfV(20, 15, 0), NtfV(30, 10, 0), NtfV(30, 20, 0)}))))
        bowtie.push_back(e);
    ASSERT_EQ(bowtie.size(), 6u);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, OneSet(bowtie, kNtfInside));
    a->Set(4, Number(1), IJValue::iid);
    a->Set(8, Curves({sheet}), IJTopoProxy::iid);
    auto f = doc->AddFeature(kNtfTrim, 1, 3);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    f->SetRecompute(kNtfTrim, std::move(a));
    features.push_back(f);
    const RecomputeResult r = doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 2859);
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200, 1e-9);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 1u);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, sheet).size(), 4u);
}

// A trimmed surface picked as faces that do not touch (the top and bottom
// of the block), or as faces of two bodies (the block's top and a sheet's
// face), is refused before anything changes; a failure never posts the
// starting code 137.
TEST_F(NtfFixture, TrimmedFacesThatDoNotTouchAreRefused) {
    const std::vector<int> circle = AskTags(GM_BODY_ask_edges, Sketched(NtfCircleWire(20, 15, 20, 5)));
    std::vector<int> capFaces;
    int top = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[5] - b.coord[2]) < 1e-9) capFaces.push_back(f);
        if (std::fabs(b.coord[2] - 20) < 1e-9 && std::fabs(b.coord[5] - 20) < 1e-9) top = f;
    }
    ASSERT_EQ(capFaces.size(), 2u);
    ASSERT_NE(top, 0);
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    Sketched(sheet);
    const std::vector<int> sheetFaces = AskTags(GM_BODY_ask_faces, sheet);
    ASSERT_EQ(sheetFaces.size(), 1u);
    const std::vector<int> before = AskTags(GM_BODY_ask_faces, Body());
    for (const std::vector<int>& picked : {capFaces, std::vector<int>{top, sheetFaces[0]}}) {
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {Obj(Curves(circle)), Val(162), Val(4), Obj(Curves(circle)), Val(1), Val(163)});
        a->Set(4, Number(1), IJValue::iid);
        a->Set(8, Curves(picked), IJTopoProxy::iid);
        auto f = doc->AddFeature(kNtfTrim, 1, 3);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(kNtfTrim, std::move(a));
        features.push_back(f);
        const RecomputeResult r = doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 137);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), before);
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet), sheetFaces);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, sheet).size(), 4u);
    }
}

// A 40 x 30 sheet split in two faces at x = 20 and trimmed by a circle r 5
// at its centre: the two half discs inside the circle meet along the split.
// Side code 1 keeps the outside (1200 - 25 pi over two faces); side code 161
// makes the edges of the region faces boundaries, so the split edge lies
// inside the region: 2860, nothing changed.
TEST_F(NtfFixture, TrimmedSheetSplitAtRegionEdgesLeaks) {
    for (double sideCode : {1.0, 161.0}) {
        SCOPED_TRACE(sideCode);
        int sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
        GM_LINE_sf_t lineSf{};
        lineSf.basis_set.location = NtfV(20, 0, 0);
        lineSf.basis_set.axis = NtfV(0, 1, 0);
        int line = 0;
        ASSERT_EQ(GM_LINE_create(&lineSf, &line), GM_ERR_OK);
        const GM_interval_t along{{0, 30}};
        GM_imprint_normal_r_t* made = nullptr;
        ASSERT_EQ(GM_BODY_imprint_cus_normal(sheet, 1, &line, &along, 1e-6, nullptr, &made), GM_ERR_OK);
        GM_imprint_normal_r_f(1, made);
        ASSERT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 2u);
        Sketched(sheet);
        const std::vector<int> sheetFaces = AskTags(GM_BODY_ask_faces, sheet);
        const std::vector<int> circle = AskTags(GM_BODY_ask_edges, Sketched(NtfCircleWire(20, 15, 0, 5)));
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {Obj(Curves(circle)), Val(162), Val(4), Obj(Curves(circle)), Val(1), Val(163)});
        a->Set(4, Number(sideCode), IJValue::iid);
        a->Set(8, Curves({sheet}), IJTopoProxy::iid);
        auto f = doc->AddFeature(kNtfTrim, 1, 3);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(kNtfTrim, std::move(a));
        features.push_back(f);
        const RecomputeResult r = doc->Recompute(f.Get());
        if (sideCode == 1.0) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            double area = 0.0;
            ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
            EXPECT_NEAR(area, 1200 - 25 * kPi, 1e-6 * 1200);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 2u);
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 2860);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet), sheetFaces);
            double area = 0.0;
            ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
            EXPECT_NEAR(area, 1200, 1e-6 * 1200);
        }
    }
}

namespace {

// The part a cylinder r 20 h 40 on the z axis (one side face, its seam at
// x = 20), named as a base feature's result; a 40 x 20 rectangle sketched on
// a plane touching it, x (or y) -20..20, z 10..30, is projected along the
// face's normals into two 90-degree arcs and two lines.
constexpr double kNtfCylRadius = 20.0;
constexpr double kNtfCylHeight = 40.0;

struct NtfCylinderCase {
    const char* what;
    const char* function;
    bool acrossSeam;  // sketched on x = 20 instead of y = 20
    double volumeOverPi;
    size_t faces;
};
void PrintTo(const NtfCylinderCase& c, std::ostream* os) { *os << c.what; }
struct NtfCylinderPart : NtfFixture {
    void SetUp() override {
        NtfFixture::SetUp();
        int cylinder = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(kNtfCylRadius, kNtfCylHeight, &cylinder), GM_ERR_OK);
        auto base = doc->AddFeature("base", 1, 1);
        int id = 0;
        ASSERT_EQ(NmGetFeatureId(base->GetUnknown(), &id), S_OK);
        ASSERT_GE(NmNameResultBody(doc->Domain(), cylinder, id, 1, 1), 0);
        doc->Part()->SetBody(cylinder);
    }
    // A circle of radius r about the point at the angle a round the axis,
    // height z, in the plane touching the side face there, running
    // anticlockwise seen from outside, drawn by the sketch: its edges.
    std::vector<int> TouchingCircle(double a, double z, double r) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = NtfV(kNtfCylRadius * std::cos(a), kNtfCylRadius * std::sin(a), z);
        sf.basis_set.axis = NtfV(std::cos(a), std::sin(a), 0);
        sf.basis_set.ref_direction = NtfV(0, 0, 1);
        sf.radius = r;
        int circle = 0, wire = 0;
        EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        EXPECT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * kPi}}, &wire), GM_ERR_OK);
        return AskTags(GM_BODY_ask_edges, Sketched(wire));
    }
    // The circle's region thickened: the kind value 4 puts the region inside
    // the ring the circle makes.
    RecomputeResult RunRing(const char* function, const std::vector<int>& edges, double thickness) {
        return Run(function,
                   {Obj(Curves(edges)), Val(162), Val(kNtfHoleKind), Obj(Curves({edges.front()})), Val(1), Val(163)},
                   thickness);
    }
};
struct NtfCylinder : NtfCylinderPart, ::testing::WithParamInterface<NtfCylinderCase> {
    // The rectangle in the tangent plane, running anticlockwise seen from
    // outside (the side value 1 puts the region inside it).
    std::vector<int> Rectangle(bool acrossSeam) {
        auto at = [&](double u, double z) {
            return acrossSeam ? NtfV(kNtfCylRadius, -u, z) : NtfV(u, kNtfCylRadius, z);
        };
        return AskTags(GM_BODY_ask_edges, Sketched(NtfLoopWire({at(-20, 10), at(-20, 30), at(20, 30), at(20, 10)})));
    }
};

// The region is a quarter of the side face between z 10 and 30, 20 (pi/2) 20
// = 628.319 mm2; thickened 3 it is a quarter of the ring r 20..23 (645 pi)
// outward for the protrusion and of r 17..20 (555 pi) inward for the cutout.
const NtfCylinderCase kNtfCylinderCases[] = {
    {"protrusion on the plane y = 20", kNtfProtrude, false, 16000 + 645, 8},
    {"cutout on the plane y = 20", kNtfCut, false, 16000 - 555, 8},
    // The region straddles the side face's seam and comes as two faces of
    // 100 pi each: the flood gathers both across the seam's piece between
    // them; the tool's redundant topology is deleted before the boolean,
    // which merges the tool's faces the seam cut (12 faces without it), so
    // the part has the same faces as above.
    {"protrusion across the seam", kNtfProtrude, true, 16000 + 645, 8},
    {"cutout across the seam", kNtfCut, true, 16000 - 555, 8},
};

}  // namespace

TEST_P(NtfCylinder, RectangleProjectedOntoTheSideFace) {
    const NtfCylinderCase& c = GetParam();
    const std::vector<int> edges = Rectangle(c.acrossSeam);
    ASSERT_EQ(edges.size(), 4u);
    const RecomputeResult r = Run(c.function, OneSet(edges, kNtfInside), 3.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), c.volumeOverPi * kPi, 1e-6 * c.volumeOverPi * kPi);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()).size(), c.faces);
    EXPECT_TRUE(KernelBodyValid(Body()));
    int value = 0;
    for (int e : AskTags(GM_BODY_ask_edges, Body())) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfCylinder, ::testing::ValuesIn(kNtfCylinderCases));

// Two nested closed squares on the block's top, the outer 5..35 x 5..25 and
// the inner 15..25 x 10..20, each its own curve set, the side inside the
// outer one: the region is the ring between them, and the face inside the
// inner square stays. Protrusion 5: 24,000 + (600 - 100) 5 = 26,500 mm3,
// 16 faces (the block's 6 with the top's inside and outside, the ring's cap
// and 4 + 4 sides).
TEST_F(NtfFixture, NestedSquaresGrowTheRingBetweenThem) {
    const std::vector<int> outer = AskTags(GM_BODY_ask_edges, Sketched(NtfLoopWire({NtfV(5, 5, 20), NtfV(35, 5, 20),
                                                                                     NtfV(35, 25, 20), NtfV(5, 25, 20)})));
    const std::vector<int> inner = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(15, 10, 10, 20)));
    std::vector<ArgTable::Ref> list = OneSet(outer, kNtfInside);
    const std::vector<ArgTable::Ref> second = OneSet(inner, kNtfInside);
    list.insert(list.end(), second.begin(), second.end());
    const RecomputeResult r = Run(kNtfProtrude, list, 5.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume + 500.0 * 5.0, 1e-6 * kNtfBlockVolume);
    EXPECT_EQ(FaceCount(), 16);
    EXPECT_TRUE(KernelBodyValid(Body()));
    // The inner square's face is still at the block's top.
    int atTop = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[2] - 20) < 1e-6 && std::fabs(b.coord[5] - 20) < 1e-6 &&
            std::fabs(b.coord[0] - 15) < 1e-6 && std::fabs(b.coord[3] - 25) < 1e-6)
            ++atTop;
    }
    EXPECT_EQ(atTop, 1);
}

namespace {

std::vector<std::string> NtfCaseFiles(const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(JDiagnosticsDirectory(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".in") out.push_back(entry.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Under the test-case flag a feature writes its case into the private
// diagnostics directory: the input file with the side code, thickness and
// kind, the target body beside it and the curve set's marked wire (one body
// of 4 edges). Without the flag nothing is written. The boss grown unflagged
// (24,500) takes a flagged 6 x 6 x 5 pocket in its top (24,320); the body
// written is the part as the cutout found it.
TEST_F(NtfFixture, TestCaseOnlyUnderTheDebugFlag) {
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    const size_t protrusions = NtfCaseFiles("NTFP").size();
    ASSERT_EQ(Run(kNtfProtrude, OneSet(square, kNtfInside), 5.0).status, S_OK);
    EXPECT_EQ(NtfCaseFiles("NTFP").size(), protrusions);

    const std::vector<int> onTop = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(12, 12, 6, 25)));
    const size_t before = NtfCaseFiles("NTFC").size();
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    const RecomputeResult r = Run(kNtfCut, OneSet(onTop, kNtfInside), 5.0);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume + kNtfSquareBoss - 6 * 6 * 5, 1e-6 * kNtfBlockVolume);
    const std::vector<std::string> now = NtfCaseFiles("NTFC");
    ASSERT_EQ(now.size(), before + 1);
    std::ifstream in(now.back());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string base = (std::filesystem::path(now.back()).parent_path() /
                              std::filesystem::path(now.back()).stem()).string();
    for (const std::string& line : {"[DATA]\nbase_body: " + base + "B.KXT\n", "wire_bodies: " + base + "W.KXT\n",
                                    std::string("containment: 1\n"), std::string("thickness: 5.000000\n"),
                                    std::string("FeatureType: 92\n"), std::string("\n\n[COMMENTS]\n"),
                                    "0,GMK-Based,ZELMIR," + std::filesystem::path(base).filename().string() + ".in,"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PART_receive((base + "W.KXT").c_str(), &n, &bodies), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, bodies[0]).size(), 4u);
    GM_ENTITY_delete(n, bodies);
    GM_MEMORY_free(bodies);
    ASSERT_EQ(GM_PART_receive((base + "B.KXT").c_str(), &n, &bodies), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(BodyVolume(bodies[0]), kNtfBlockVolume + kNtfSquareBoss, 1e-6 * kNtfBlockVolume);
    GM_ENTITY_delete(n, bodies);
    GM_MEMORY_free(bodies);
}

namespace {

struct NtfOpenCase {
    const char* what;
    std::vector<GM_vector_t> points;  // the open polyline on the sheet
    double side;
    double area;                      // kept
    double keptLowX;                  // the kept face's box starts at this x
};
void PrintTo(const NtfOpenCase& c, std::ostream* os) { *os << c.what; }
struct NtfOpenCurves : NtfFixture, ::testing::WithParamInterface<NtfOpenCase> {
    // The 40 x 30 sheet trimmed by the open polyline (one set, its first
    // edge the side edge) under a feature of the version.
    RecomputeResult Trim(const std::vector<GM_vector_t>& points, double side, int version, int* sheet) {
        EXPECT_EQ(GM_TEST_make_sheet(40, 30, 0, sheet), GM_ERR_OK);
        Sketched(*sheet);
        int w = 0;
        EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), &w), GM_ERR_OK);
        const std::vector<int> edges = AskTags(GM_BODY_ask_edges, Sketched(w));
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {Obj(Curves(edges)), Val(162), Val(0), Obj(Curves({edges.front()})), Val(side), Val(163)});
        a->Set(4, Number(1), IJValue::iid);
        a->Set(8, Curves({*sheet}), IJTopoProxy::iid);
        auto f = doc->AddFeature(kNtfTrim, 1, version);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(kNtfTrim, std::move(a));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
};

// Open curves drawn short of the sheet's edges are carried along themselves
// to the edges, so they split the sheet: a line x = 20 from y 5 to 25 (both
// ends open) cuts the sheet in halves of 600; an L from (20, 5) up to
// (20, 15) and on to (35, 15) (the first edge's start and the second's end
// open) cuts off the corner 20..40 x 0..15 (300) from the rest (900). Side 1
// makes the faces left of the curve's run the region, so the trim keeps
// those on its right; side 2 the other way round.
const NtfOpenCase kNtfOpenCases[] = {
    {"line, side 1", {NtfV(20, 5, 0), NtfV(20, 25, 0)}, 1, 600, 20},
    {"line, side 2", {NtfV(20, 5, 0), NtfV(20, 25, 0)}, 2, 600, 0},
    {"L, side 1", {NtfV(20, 5, 0), NtfV(20, 15, 0), NtfV(35, 15, 0)}, 1, 300, 20},
    {"L, side 2", {NtfV(20, 5, 0), NtfV(20, 15, 0), NtfV(35, 15, 0)}, 2, 900, 0},
};

}  // namespace

TEST_P(NtfOpenCurves, CarriedToTheSheetsEdges) {
    const NtfOpenCase& c = GetParam();
    int sheet = 0;
    const RecomputeResult r = Trim(c.points, c.side, 3, &sheet);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
    EXPECT_NEAR(area, c.area, 1e-6 * 1200);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, r.resultEntity);
    ASSERT_EQ(faces.size(), 1u);
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(faces[0], &b), GM_ERR_OK);
    EXPECT_NEAR(b.coord[0], c.keptLowX, 1e-6);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfOpenCurves, ::testing::ValuesIn(kNtfOpenCases));

// Before version 2 open ends are not carried: the line ends inside the
// sheet, splits nothing, and the trim fails with the sheet as it was.
TEST_F(NtfOpenCurves, NotCarriedBeforeVersion2) {
    int sheet = 0;
    const RecomputeResult r = Trim({NtfV(20, 5, 0), NtfV(20, 25, 0)}, 1, 1, &sheet);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 137);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 1u);
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200, 1e-6 * 1200);
}

namespace {
struct NtfSplitCase {
    double sideCode, volume;
};
void PrintTo(const NtfSplitCase& c, std::ostream* os) { *os << "side code " << c.sideCode; }
struct NtfSplitSets : NtfFixture, ::testing::WithParamInterface<NtfSplitCase> {};
// 24,500 + (600 - 100) 3 with the split; 24,000 + 600 x 3 + 16 x 16 x 5
// without it.
const NtfSplitCase kNtfSplitCases[] = {{161, 26000}, {1, 27080}};
}  // namespace

// A 30 x 20 rectangle (5..35 x 5..25) sketched on the block's top around a
// 10 x 10 x 5 boss grown there first (24,500), protrusion 3. The region the
// rectangle bounds holds the top around the boss and the boss's faces. With
// side code 161 only the faces the rectangle was imprinted on are thickened:
// 26,000. Otherwise the whole region is, the boss wrapped in a skin 3 thick
// too: 27,080.
TEST_P(NtfSplitSets, OnlyTheFacesTheCurvesSplitWith161) {
    const NtfSplitCase& c = GetParam();
    const std::vector<int> boss = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(15, 10, 10, 20)));
    ASSERT_EQ(Run(kNtfProtrude, OneSet(boss, kNtfInside), 5.0).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), kNtfBlockVolume + kNtfSquareBoss, 1e-6 * kNtfBlockVolume);
    const std::vector<int> around = AskTags(
        GM_BODY_ask_edges,
        Sketched(NtfLoopWire({NtfV(5, 5, 20), NtfV(35, 5, 20), NtfV(35, 25, 20), NtfV(5, 25, 20)})));
    const RecomputeResult r = Run(kNtfProtrude, OneSet(around, kNtfInside), 3.0, c.sideCode);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6 * c.volume);
    EXPECT_TRUE(KernelBodyValid(Body()));
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfSplitSets, ::testing::ValuesIn(kNtfSplitCases));

// A cutout as deep as the cylinder's radius or deeper would pass the axis:
// refused (51) with the cylinder as it was (16,000 pi, 3 faces); 19 deep it
// is the quarter ring r 1..20: 16,000 pi - 1,995 pi.
TEST_F(NtfCylinder, CutoutDeeperThanTheRadiusIsRefused) {
    const std::vector<int> edges = Rectangle(false);
    for (double depth : {20.0, 25.0}) {
        SCOPED_TRACE(depth);
        const RecomputeResult r = Run(kNtfCut, OneSet(edges, kNtfInside), depth);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 51);
        EXPECT_NEAR(BodyVolume(Body()), 16000 * kPi, 1e-6 * 16000 * kPi);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()).size(), 3u);
    }
    const RecomputeResult r = Run(kNtfCut, OneSet(edges, kNtfInside), 19.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), (16000 - 1995) * kPi, 1e-6 * 16000 * kPi);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

namespace {
// The fixed depths and a seeded table of depths from 0.1 to 10,000.
std::vector<double> NtfCutDepths() {
    std::vector<double> depths = {5, 19.5, 20, 20.5, 25, 100, 500, 600, 1000, 5000, 10000};
    std::mt19937 random(85);
    std::uniform_real_distribution<double> exponent(-1.0, 4.0);
    for (int i = 0; i < 8; ++i) depths.push_back(std::pow(10.0, exponent(random)));
    return depths;
}
struct NtfCutDepth : NtfFixture, ::testing::WithParamInterface<double> {};
// Through cuts up to this depth must be built.
constexpr double kNtfBuiltDepth = 500;
}  // namespace

// The 10 x 10 square on the block's top cut to a depth d: 24,000 - 100 d
// down to 20, and 22,000 (the square hole) for any deeper cut. A cutout
// either removes that much or is refused with the block as it was; never
// "done" with nothing removed. Through cuts up to 500 deep are built.
TEST_P(NtfCutDepth, RemovesTheHandVolumeOrIsRefused) {
    const double depth = GetParam();
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, Sketched(NtfSquare(10, 10, 10, 20)));
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
    const RecomputeResult r = Run(kNtfCut, OneSet(square, kNtfInside), depth);
    if (r.status == S_OK) {
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume - 100.0 * std::min(depth, 20.0), 1e-6 * kNtfBlockVolume);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(FaceCount(), depth < 20 ? 11 : 10);
    } else {
        EXPECT_GT(depth, kNtfBuiltDepth) << r.featureError;
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
        EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
    }
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfCutDepth, ::testing::ValuesIn(NtfCutDepths()));

// A circle r 5 about (0, 20, 20) in the tangent plane y = 20 (or about
// (20, 0, 20) in x = 20, across the seam), running anticlockwise seen from
// outside (a ring: the kind value 4 takes the region inside it), projected
// onto the side face: the region A = integral of
// 2 sqrt(25 - x^2) / (1 + x^2 / 400) over -5..5 = 77.3495 mm2, thickened 3:
// a protrusion adds A (23^2 - 20^2) / 40 = 249.452, a cutout takes
// A (20^2 - 17^2) / 40 = 214.645.
TEST_P(NtfCylinder, CircleProjectedOntoTheSideFace) {
    const NtfCylinderCase& c = GetParam();
    constexpr double kRegion = 77.3495;
    const bool cutout = std::string(c.function) == kNtfCut;
    const std::vector<int> edges = TouchingCircle(c.acrossSeam ? 0 : kPi / 2, 20, 5);
    const double before = BodyVolume(Body());
    const RecomputeResult r = RunRing(c.function, edges, 3.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()) - before, cutout ? -kRegion * 111 / 40 : kRegion * 129 / 40, 1e-3);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

// The area the circle of radius r in a plane touching the cylinder covers
// on its side face, projected along the face's normals: the integral of
// 2 sqrt(r^2 - x^2) / (1 + x^2 / R^2) over -r..r, with x = r sin t (a
// smooth periodic integrand, summed by the midpoint rule).
double NtfRingRegion(double r) {
    constexpr int kSteps = 4000;
    double sum = 0;
    for (int k = 0; k < kSteps; ++k) {
        const double t = -kPi / 2 + kPi * (k + 0.5) / kSteps;
        const double x = r * std::sin(t), c = std::cos(t);
        sum += 2 * r * r * c * c / (1 + x * x / (kNtfCylRadius * kNtfCylRadius));
    }
    return sum * kPi / kSteps;
}

// Seeded circles round the cylinder, half of them on or near its seam, of
// radii 1 to 12 and thicknesses 0.5 to 6, protruded or cut: each adds the
// region A times ((R + t)^2 - R^2) / 2R or takes A (R^2 - (R - t)^2) / 2R,
// valid, or is refused with the cylinder as it was.
TEST_F(NtfCylinderPart, SeededCirclesRoundTheCylinder) {
    std::mt19937 random(8385);
    auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    int built = 0;
    constexpr int kCases = 8;
    for (int k = 0; k < kCases; ++k) {
        const double r = uniform(1, 12), z = uniform(r + 1, kNtfCylHeight - r - 1), t = uniform(0.5, 6);
        const double a = k == 0 ? 0 : k % 2 ? uniform(-0.6, 0.6) : uniform(-kPi, kPi);
        const bool cutout = k % 3 == 1;
        SCOPED_TRACE(std::string(cutout ? "cutout" : "protrusion") + " at " + std::to_string(a) + ", z " +
                     std::to_string(z) + ", r " + std::to_string(r) + ", t " + std::to_string(t));
        if (k > 0) {
            doc = HostDocument::Create();
            features.clear();
            keep.clear();
            nextKey = 1;
            SetUp();
        }
        const double before = BodyVolume(Body());
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
        const RecomputeResult res = RunRing(cutout ? kNtfCut : kNtfProtrude, TouchingCircle(a, z, r), t);
        if (res.status != S_OK) {
            EXPECT_NE(res.featureError, 0);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
            EXPECT_NEAR(BodyVolume(Body()), before, 1e-9 * before);
            continue;
        }
        ++built;
        const double R = kNtfCylRadius, region = NtfRingRegion(r);
        const double change = cutout ? -region * (R * R - (R - t) * (R - t)) / (2 * R)
                                     : region * ((R + t) * (R + t) - R * R) / (2 * R);
        EXPECT_NEAR(BodyVolume(Body()) - before, change, 1e-5 * std::fabs(change) + 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
    EXPECT_EQ(built, kCases);
}

namespace {
struct NtfShellCase {
    double depth, volume;
};
void PrintTo(const NtfShellCase& c, std::ostream* os) { *os << "depth " << c.depth; }
// The block shelled 2 inside with its top open: 24,000 - 36 x 26 x 18 =
// 7,152.
constexpr double kNtfShelled = kNtfBlockVolume - 36 * 26 * 18;
struct NtfShelled : NtfFixture, ::testing::WithParamInterface<NtfShellCase> {
    void SetUp() override {
        NtfFixture::SetUp();
        const int top = FaceAt(20, 15, 20);
        auto a = std::make_unique<ArgTable>(12);
        a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        a->Value(2, 4).Value(3, 2);
        auto open = doc->AddSelection({top});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(open.Get())));
        a->Set(4, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
        a->List(7, {}).List(8, {});
        shell = doc->AddFeature("thinwall", 8, 1);
        a->Set(0, shell->GetUnknown(), IJFeature::iid);
        shell->SetRecompute("JMThinwallAssocFunctionNew", std::move(a));
        ASSERT_EQ(doc->Recompute(shell.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kNtfShelled, 1e-6 * kNtfShelled);
    }
    // The face of the body whose centre lies nearest the point.
    int FaceAt(double x, double y, double z) const {
        int best = 0;
        double bestD = 1e300;
        for (int f : AskTags(GM_BODY_ask_faces, Body())) {
            GM_box_t b{};
            EXPECT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
            const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                        (b.coord[2] + b.coord[5]) / 2 - z);
            if (d < bestD) bestD = d, best = f;
        }
        return best;
    }
    ComPtr<HostFeature> shell;
};
// Through the front wall (2 thick) the 10 x 10 hole takes 200 whatever the
// depth past 2; 1.5 deep it is a pocket of 150. At 40 the tool runs on
// through the cavity and the back wall (y 28 ... 30) too: 400.
const NtfShellCase kNtfShellCases[] = {
    {1.5, kNtfShelled - 150}, {5, kNtfShelled - 200}, {20, kNtfShelled - 200}, {40, kNtfShelled - 400}};
}  // namespace

// A 10 x 10 square (x 15 ... 25, z 5 ... 15) on the front face of the shelled
// block, cut to a depth: built (a through cut is no refusal), the part valid.
TEST_P(NtfShelled, SquareCutThroughTheFrontWall) {
    const NtfShellCase& c = GetParam();
    const std::vector<int> square = AskTags(
        GM_BODY_ask_edges,
        Sketched(NtfLoopWire({NtfV(25, 0, 5), NtfV(25, 0, 15), NtfV(15, 0, 15), NtfV(15, 0, 5)})));
    const RecomputeResult r = Run(kNtfCut, OneSet(square, kNtfInside), c.depth);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6 * kNtfShelled);
    EXPECT_TRUE(KernelBodyValid(Body()));
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfShelled, ::testing::ValuesIn(kNtfShellCases));
