// Trimmed surfaces cut by a reference plane or by faces of another body in
// place of curves, driven through the relationship engine, and the
// tool-target intersection query: the curves where planes and faces cut
// the targets, chained and oriented.
#include "thin/NormalToFace.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "tag_lists.h"
#include "test_numbers.h"
#include "thin/TagAttributes.h"

using namespace tbhost;

namespace {

GM_vector_t NtfCutV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// A block dx x dy x dz with its low corner at (x, y, z).
int NtfCutBlockAt(double x, double y, double z, double dx, double dy, double dz) {
    int block = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(NtfCutV(x, y, z), &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    return block;
}

// The face of the body lying in the plane x = x0.
int NtfCutFaceAtX(int body, double x0) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        EXPECT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
        if (std::fabs(b.coord[0] - x0) < 1e-9 && std::fabs(b.coord[3] - x0) < 1e-9) return f;
    }
    return 0;
}

struct NtfCutFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    ComPtr<HostFeature> tools;
    ComPtr<HostBodyOwner> target;
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<ComPtr<HostFeature>> features;

    void SetUp() override {
        block = AddBaseBlock(doc.Get(), 40, 30, 20);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        tools = doc->AddFeature("tools", 1, 1);
        target = doc->AddPartTarget();
    }
    // A named body: every face and edge gets a name of the tools feature.
    int Named(int body) {
        int id = 0;
        EXPECT_EQ(NmGetFeatureId(tools->GetUnknown(), &id), S_OK);
        EXPECT_GE(NmNameResultBody(doc->Domain(), body, id, 1, 1), 0);
        return body;
    }
    IUnknown* Sel(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(tools->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    // The 40 x 30 sheet trimmed with the cutter (a reference plane or a
    // selection of faces) in place of curves: cutter, 162, cutter, side, 163.
    RecomputeResult Trim(IUnknown* cutter, const IID& iid, double side, int version, int* sheet) {
        EXPECT_EQ(GM_TEST_make_sheet(40, 30, 0, sheet), GM_ERR_OK);
        Named(*sheet);
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {ArgTable::Ref{cutter, iid, 0}, ArgTable::Ref{Number(162), IJValue::iid, 0},
                    ArgTable::Ref{cutter, iid, 0}, ArgTable::Ref{Number(side), IJValue::iid, 0},
                    ArgTable::Ref{Number(163), IJValue::iid, 0}});
        a->Set(4, Number(1), IJValue::iid);
        a->Set(8, Sel({*sheet}), IJTopoProxy::iid);
        auto f = doc->AddFeature("QXTrimSurfaceAssocFunction", 1, version);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("QXTrimSurfaceAssocFunction", std::move(a));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
};

// What is left of the sheet: its area and the low x of its one face.
void NtfCutExpectKept(const RecomputeResult& r, double area, double lowX) {
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 137);
    double mass = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &mass), GM_ERR_OK);
    EXPECT_NEAR(mass, area, 1e-6 * 1200);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, r.resultEntity);
    ASSERT_EQ(faces.size(), 1u);
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(faces[0], &b), GM_ERR_OK);
    EXPECT_NEAR(b.coord[0], lowX, 1e-6);
}

struct NtfCutCase {
    const char* what;
    double side;
    double area;  // kept
    double lowX;  // the kept face starts at this x
};
void PrintTo(const NtfCutCase& c, std::ostream* os) { *os << c.what; }

// The plane x = 10 (normal +x) cuts the 40 x 30 sheet into 300 (x < 10)
// and 900; the face x = 10 of a block beside the sheet (normal -x, the
// block lying at x 10..20) cuts it the same way, and so does one reaching
// only to y = 20, its curve carried to the sheet's edge. Side 1 keeps the
// part the cutter's normal points into, side 2 the other.
const NtfCutCase kNtfPlaneCases[] = {
    {"side 1 keeps the part in front of the plane", 1, 900, 10},
    {"side 2 keeps the part behind it", 2, 300, 0},
};
struct NtfCutByPlane : NtfCutFixture, ::testing::WithParamInterface<NtfCutCase> {};

const NtfCutCase kNtfFaceCases[] = {
    {"side 1", 1, 300, 0},
    {"side 2", 2, 900, 10},
};
struct NtfCutByFace : NtfCutFixture, ::testing::WithParamInterface<std::tuple<NtfCutCase, double>> {};

}  // namespace

TEST_P(NtfCutByPlane, KeepsOneSideOfThePlane) {
    const NtfCutCase& c = GetParam();
    ComPtr<HostRefPlane> plane = doc->AddRefPlane(MakePlaneRecord({10, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    int sheet = 0;
    const RecomputeResult r = Trim(plane->GetUnknown(), IJRefPlane::iid, c.side, 3, &sheet);
    NtfCutExpectKept(r, c.area, c.lowX);
    // The cut edge x = 10 is named (after the plane: it carries no token).
    int cut = 0;
    for (int e : AskTags(GM_BODY_ask_edges, r.resultEntity)) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(e, &b), GM_ERR_OK);
        if (std::fabs(b.coord[0] - 10) < 1e-6 && std::fabs(b.coord[3] - 10) < 1e-6) cut = e;
    }
    ASSERT_NE(cut, 0);
    int id = 0, count = 0;
    NmAskNameIds(cut, &id, 1, 1, nullptr, &count);
    EXPECT_GT(count, 0);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfCutByPlane, ::testing::ValuesIn(kNtfPlaneCases));

TEST_P(NtfCutByFace, KeepsOneSideOfTheFace) {
    const auto& [c, reach] = GetParam();
    const int cutter = Named(NtfCutBlockAt(10, -5, -5, 10, reach + 5, 10));
    const int face = NtfCutFaceAtX(cutter, 10);
    ASSERT_NE(face, 0);
    int sheet = 0;
    const RecomputeResult r = Trim(Sel({face}), IJTopoProxy::iid, c.side, 3, &sheet);
    NtfCutExpectKept(r, c.area, c.lowX);
    // The cutting block is left as it was.
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, cutter).size(), 6u);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfCutByFace,
                         ::testing::Combine(::testing::ValuesIn(kNtfFaceCases), ::testing::Values(35.0, 20.0)));

// Planes that cut nothing or are no planes: the trim fails, never with the
// starting code, and the sheet is as it was.
struct NtfCutRefusal {
    const char* what;
    HostPlaneRecord plane;
    int featureError;  // 0: any but 137
};
void PrintTo(const NtfCutRefusal& c, std::ostream* os) { *os << c.what; }
struct NtfCutRefused : NtfCutFixture, ::testing::WithParamInterface<NtfCutRefusal> {};
const double kNtfNaN = std::nan("");
const NtfCutRefusal kNtfCutRefusals[] = {
    {"plane beside the sheet", MakePlaneRecord({50, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0},
    {"plane of the sheet itself", MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), 0},
    {"normal not a number", MakePlaneRecord({10, 0, 0}, {kNtfNaN, 0, 0}, {0, 1, 0}), 2855},
    {"origin not a number", MakePlaneRecord({kNtfNaN, 0, 0}, {1, 0, 0}, {0, 1, 0}), 2855},
    {"zero normal", MakePlaneRecord({10, 0, 0}, {0, 0, 0}, {0, 1, 0}), 2855},
};
TEST_P(NtfCutRefused, SheetLeftAsItWas) {
    ComPtr<HostRefPlane> plane = doc->AddRefPlane(GetParam().plane);
    int sheet = 0;
    int bodiesBefore = 0;
    GM_tag_t* before = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &bodiesBefore, &before), GM_ERR_OK);
    GM_MEMORY_free(before);
    ++bodiesBefore;  // the sheet the trim makes first
    const RecomputeResult r = Trim(plane->GetUnknown(), IJRefPlane::iid, 1, 3, &sheet);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 137);
    EXPECT_NE(r.featureError, 0);
    if (GetParam().featureError) {
        EXPECT_EQ(r.featureError, GetParam().featureError);
    }
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200, 1e-9);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 1u);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, sheet).size(), 4u);
    // No tag attribute is left on the sheet, and the part holds no other body.
    int value = 0;
    for (int f : AskTags(GM_BODY_ask_faces, sheet)) EXPECT_EQ(JMAskTagValue(f, &value), kTagValueMissing);
    for (int e : AskTags(GM_BODY_ask_edges, sheet)) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
    int bodies = 0;
    GM_tag_t* all = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &bodies, &all), GM_ERR_OK);
    GM_MEMORY_free(all);
    EXPECT_EQ(bodies, bodiesBefore);
}
INSTANTIATE_TEST_SUITE_P(Ntf, NtfCutRefused, ::testing::ValuesIn(kNtfCutRefusals));

// The sheet's own face as the cutter cuts nothing either.
TEST_F(NtfCutFixture, OwnFaceAsCutterIsRefused) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    Named(sheet);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, sheet);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    IUnknown* cutter = Sel(faces);
    a->List(2, {ArgTable::Ref{cutter, IJTopoProxy::iid, 0}, ArgTable::Ref{Number(162), IJValue::iid, 0},
                ArgTable::Ref{cutter, IJTopoProxy::iid, 0}, ArgTable::Ref{Number(1), IJValue::iid, 0},
                ArgTable::Ref{Number(163), IJValue::iid, 0}});
    a->Set(4, Number(1), IJValue::iid);
    a->Set(8, Sel({sheet}), IJTopoProxy::iid);
    auto f = doc->AddFeature("QXTrimSurfaceAssocFunction", 1, 3);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    f->SetRecompute("QXTrimSurfaceAssocFunction", std::move(a));
    features.push_back(f);
    const RecomputeResult r = doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_NE(r.featureError, 137);
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200, 1e-9);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 1u);
}

// The plane z = 10 cuts the block's four sides in one closed chain of 140,
// oriented so that its tangent crossed with the side's outward normal
// points along the plane's normal; the face x = 20 of a post standing
// through the block's top (z 15..25) cuts the top in a line of 30 and the
// sides y = 0 and y = 30 in lines of 5, joined into one curve of 40; a
// plane above the block cuts nothing.
TEST(NtfToolTargetCurves, PlaneAndFaceCutTheTargets) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    TAG_LIST targets(static_cast<int>(faces.size()), faces.data());
    NtfPlaneRecord plane;
    plane.origin = tagGPosition{0, 0, 10};
    plane.normal = tagGUnitVector{0, 0, 1};
    plane.xDirection = tagGUnitVector{1, 0, 0};
    int curve = 0;
    GM_interval_t interval{};
    ASSERT_EQ(JMGetToolTargetIntersection(nullptr, &plane, &targets, &curve, &interval), S_OK);
    ASSERT_NE(curve, 0);
    double length = 0.0;
    ASSERT_EQ(GM_CURVE_find_length(curve, interval, &length), GM_ERR_OK);
    EXPECT_NEAR(length, 140, 1e-6);
    // On the side y = 0 (outward normal -y) the curve runs -x: (-x) x (-y)
    // is +z, the plane's normal.
    GM_vector_t p{}, t{};
    const int samples = 16;
    int checked = 0;
    for (int k = 0; k < samples; ++k) {
        const double u = interval.value[0] + (interval.value[1] - interval.value[0]) * (k + 0.5) / samples;
        ASSERT_EQ(GM_CURVE_eval_with_tangent(curve, u, 0, &p, &t), GM_ERR_OK);
        if (std::fabs(p.coord[1]) < 1e-9 && p.coord[0] > 1 && p.coord[0] < 39) {
            EXPECT_LT(t.coord[0], 0.0);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    GM_ENTITY_delete(1, &curve);

    const int post = NtfCutBlockAt(20, -5, 15, 5, 40, 10);
    const int wall = NtfCutFaceAtX(post, 20);
    ASSERT_NE(wall, 0);
    TAG_LIST tool;
    tool.Add(wall);
    curve = 0;
    ASSERT_EQ(JMGetToolTargetIntersection(&tool, nullptr, &targets, &curve, &interval), S_OK);
    ASSERT_EQ(GM_CURVE_find_length(curve, interval, &length), GM_ERR_OK);
    EXPECT_NEAR(length, 40, 1e-6);
    GM_ENTITY_delete(1, &curve);

    plane.origin = tagGPosition{0, 0, 50};
    curve = -1;
    EXPECT_EQ(JMGetToolTargetIntersection(nullptr, &plane, &targets, &curve, &interval), E_FAIL);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(JMGetToolTargetIntersection(nullptr, nullptr, &targets, &curve, &interval), E_INVALIDARG);
    EXPECT_EQ(JMGetToolTargetIntersection(nullptr, &plane, &targets, nullptr, &interval), E_INVALIDARG);
}

// The side of a cylinder r 5 standing through the sheet's centre cuts it in
// a circle: side 1 keeps the part the side's outward normal points into,
// the sheet with the hole (1200 - 25 pi), side 2 the disc (25 pi).
TEST_F(NtfCutFixture, CylinderSideCutsACircle) {
    std::vector<double> kept;
    for (double side : {1.0, 2.0}) {
        int cylinder = 0, move = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(5, 10, &cylinder), GM_ERR_OK);
        ASSERT_EQ(GM_TRANSF_create_translation(NtfCutV(20, 15, -5), &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(cylinder, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
        Named(cylinder);
        int wall = 0;
        for (int f : AskTags(GM_BODY_ask_faces, cylinder)) {
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
            if (b.coord[5] - b.coord[2] > 9) wall = f;
        }
        ASSERT_NE(wall, 0);
        int sheet = 0;
        const RecomputeResult r = Trim(Sel({wall}), IJTopoProxy::iid, side, 3, &sheet);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 137);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 1u);
        double area = 0.0;
        ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
        kept.push_back(area);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NEAR(kept[0], 1200 - 25 * kPi, 1e-6 * 1200);
    EXPECT_NEAR(kept[1], 25 * kPi, 1e-6 * 1200);
}

// Protrusions and cutouts take curves only: a face of another body, or a
// reference plane, in place of curves is refused and the block is left as
// it was. The face is no closed curve set (2856); a reference plane is no
// curve selection, so the list holds no curve at all (2855).
TEST_F(NtfCutFixture, ProtrusionAndCutoutTakeNoFacesOrPlaneForCurves) {
    // A post at x 10..20, y 5..25, z 15..25 whose face x = 10 crosses the
    // block's top, and the plane x = 10.
    const int post = Named(NtfCutBlockAt(10, 5, 15, 10, 20, 10));
    const int face = NtfCutFaceAtX(post, 10);
    ASSERT_NE(face, 0);
    ComPtr<HostRefPlane> plane = doc->AddRefPlane(MakePlaneRecord({10, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const int body = doc->Part()->Body();
    const std::vector<int> facesBefore = AskTags(GM_BODY_ask_faces, body);
    auto bodiesInPartition = [this] {
        int n = 0;
        GM_tag_t* all = nullptr;
        EXPECT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &n, &all), GM_ERR_OK);
        GM_MEMORY_free(all);
        return n;
    };
    const int bodiesBefore = bodiesInPartition();
    struct Case {
        const char* function;
        bool byPlane;
        int featureError;
    };
    const Case cases[] = {
        {"JMNormalToFaceProtrusionsAssocFunction", false, 2856},
        {"JMNormalToFaceCutoutsAssocFunction", false, 2856},
        {"JMNormalToFaceProtrusionsAssocFunction", true, 2855},
        {"JMNormalToFaceCutoutsAssocFunction", true, 2855},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + (c.byPlane ? " by a plane" : " by a face"));
        IUnknown* cutter = c.byPlane ? plane->GetUnknown() : Sel({face});
        const IID& iid = c.byPlane ? IJRefPlane::iid : IJTopoProxy::iid;
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {ArgTable::Ref{cutter, iid, 0}, ArgTable::Ref{Number(162), IJValue::iid, 0},
                    ArgTable::Ref{Number(0), IJValue::iid, 0}, ArgTable::Ref{cutter, iid, 0},
                    ArgTable::Ref{Number(1), IJValue::iid, 0}, ArgTable::Ref{Number(163), IJValue::iid, 0}});
        a->Set(3, Number(3), IJValue::iid);
        a->Set(4, Number(1), IJValue::iid);
        auto f = doc->AddFeature(c.function, 1, 1);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(c.function, std::move(a));
        features.push_back(f);
        const RecomputeResult r = doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(doc->Part()->Body(), body);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, body), facesBefore);
        double volume = 0.0;
        ASSERT_EQ(GM_TEST_ask_mass(body, &volume), GM_ERR_OK);
        EXPECT_NEAR(volume, 24000, 1e-6 * 24000);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, post).size(), 6u);
        int value = 0;
        for (int e : AskTags(GM_BODY_ask_edges, body)) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
        EXPECT_EQ(bodiesInPartition(), bodiesBefore);
    }
}
