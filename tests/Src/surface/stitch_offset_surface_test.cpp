// The stitched and offset surfaces regenerated through the host stand-ins:
// volumes and areas worked out by hand, failures that leave the part as it
// was, and the entities a failed stitch reports.
#include <gtest/gtest.h>
#include <com/com.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_feature_ids.h>
#include <prefsvc/prefsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "surface/FaceIndexAttribute.h"
#include "surface/OffsetSurface.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

std::vector<int> StitchOffsetFaces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

std::vector<int> StitchOffsetEdges(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// The face of the body whose centre is nearest the point.
int StitchOffsetFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int f : StitchOffsetFaces(body)) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        o.m_of_i = GM_MASS_m_of_i_no;
        double a = 0, m = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &f, 0.999, &o, &a, &m, &c, nullptr, nullptr);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = f;
    }
    return best;
}

int StitchOffsetBodyType(int body) {
    int type = 0;
    GM_BODY_ask_type(body, &type);
    return type;
}

// No token or face-index attribute left on any face or edge of the body.
void ExpectNoStitchOffsetAttributes(int body) {
    std::vector<int> all = StitchOffsetFaces(body);
    const std::vector<int> edges = StitchOffsetEdges(body);
    all.insert(all.end(), edges.begin(), edges.end());
    for (int e : all) {
        int token = 0;
        EXPECT_EQ(JMAttributeHasTokenAttribute(e, &token, nullptr), 1) << "token left on " << e;
        int index = 0;
        surface::JMGetFaceIndexAttribute(e, &index);
        EXPECT_EQ(index, -1) << "face index left on " << e;
    }
}

// A document whose part is a block dx x dy x dz (metres) made by a protrusion.
class StitchOffsetPart {
public:
    StitchOffsetPart(double dx, double dy, double dz) {
        doc = HostDocument::Create();
        block = AddBaseBlock(doc.Get(), dx, dy, dz);
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
    }
    // A selection of entities owned by the block's feature.
    IUnknown* Selection(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        held.push_back(s);
        return static_cast<IJTopoProxy*>(s.Get());
    }
    // A sheet copy of the block's face nearest the point.
    int FaceSheet(double x, double y, double z) {
        const int face = StitchOffsetFaceNear(body, x, y, z);
        GM_tag_t sheet = 0;
        EXPECT_EQ(GM_FACE_make_sheet_body(1, &face, &sheet), GM_ERR_OK);
        return sheet;
    }
    IUnknown* ConstructionBody(int sheet) {
        auto owner = doc->AddBodyOwner();
        owner->SetBodies(1, {sheet});
        owners.push_back(owner);
        return static_cast<IJConstructionBody*>(owner.Get());
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
    std::vector<ComPtr<HostBodyOwner>> owners;
};

constexpr int kStitchTestVersion = 2;
constexpr double kStitchOffsetMm = 1e-3;

ComPtr<HostFeature> StitchOf(StitchOffsetPart& part, const std::vector<IUnknown*>& bodies, int inputs = 8,
                             int version = kStitchTestVersion) {
    auto f = part.doc->AddFeature("JMStitchSurfaceAssocFunc", 0, version);
    auto args = std::make_unique<ArgTable>(inputs);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    std::vector<ArgTable::Ref> refs;
    for (IUnknown* b : bodies) refs.push_back({b, IJConstructionBody::iid, 0});
    if (inputs > 2) args->List(2, refs);
    f->SetRecompute("JMStitchSurfaceAssocFunc", std::move(args));
    return f;
}

}  // namespace

TEST(StitchSurface, SixFaceSheetsOfACubeCloseIntoASolid) {
    StitchOffsetPart part(10 * kStitchOffsetMm, 10 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const double h = 5 * kStitchOffsetMm, e = 10 * kStitchOffsetMm;
    const int sheets[] = {part.FaceSheet(h, h, e), part.FaceSheet(h, h, 0), part.FaceSheet(0, h, h),
                          part.FaceSheet(e, h, h), part.FaceSheet(h, 0, h), part.FaceSheet(h, e, h)};
    std::vector<IUnknown*> inputs;
    for (int s : sheets) inputs.push_back(part.ConstructionBody(s));
    auto f = StitchOf(part, inputs);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    ASSERT_EQ(r.resultEntity, sheets[0]);
    EXPECT_EQ(part.doc->Part()->Body(), part.body) << "a construction result stays beside the part body";
    EXPECT_EQ(StitchOffsetBodyType(r.resultEntity), GM_BODY_type_solid);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 1000 * kStitchOffsetMm * kStitchOffsetMm * kStitchOffsetMm, 1e-15);
    EXPECT_EQ(StitchOffsetFaces(r.resultEntity).size(), 6u);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    // The labels and marks of the sew are gone.
    for (int face : StitchOffsetFaces(r.resultEntity)) {
        int label = 0;
        int n = 0;
        GM_tag_t* attribs = nullptr;
        FuGetLabelAttdef(&label);
        ASSERT_NE(label, 0);
        ASSERT_EQ(GM_ENTITY_ask_attribs(face, label, &n, &attribs), GM_ERR_OK);
        GM_MEMORY_free(attribs);
        EXPECT_EQ(n, 0);
    }
}

TEST(StitchSurface, TwoSheetsSharingAnEdgeMakeOneSheet) {
    StitchOffsetPart part(10 * kStitchOffsetMm, 10 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const double h = 5 * kStitchOffsetMm, e = 10 * kStitchOffsetMm;
    const int top = part.FaceSheet(h, h, e), front = part.FaceSheet(h, 0, h);
    auto f = StitchOf(part, {part.ConstructionBody(top), part.ConstructionBody(front)});
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.resultEntity, top);
    EXPECT_EQ(StitchOffsetBodyType(top), GM_BODY_type_sheet);
    EXPECT_NEAR(BodyVolume(top), 200 * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
    EXPECT_EQ(StitchOffsetFaces(top).size(), 2u);
    EXPECT_TRUE(KernelBodyValid(top));
}

TEST(StitchSurface, AFarSheetFailsAndIsReported) {
    StitchOffsetPart part(10 * kStitchOffsetMm, 10 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const double h = 5 * kStitchOffsetMm, e = 10 * kStitchOffsetMm;
    const int top = part.FaceSheet(h, h, e), front = part.FaceSheet(h, 0, h);
    GM_tag_t far = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_sheet(5 * kStitchOffsetMm, 5 * kStitchOffsetMm, 0, &far), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation({0.5, 0.5, 0.5}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(far, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    const std::vector<int> before = PartitionBodies(part.doc->Partition());

    // The record lives in the library the relationship engine loaded.
    using RecordFn = int (*)(bool);
    using GetFn = int (*)(std::vector<std::vector<int>>*, bool);
    const auto record = reinterpret_cast<RecordFn>(ReFindExport("QXRecordMultiStitchFeatureData"));
    const auto get = reinterpret_cast<GetFn>(ReFindExport("QXGetMultiStitchFeatureData"));
    ASSERT_TRUE(record && get);
    record(true);
    auto f = StitchOf(part, {part.ConstructionBody(top), part.ConstructionBody(front), part.ConstructionBody(far)});
    const RecomputeResult r = part.doc->Recompute(f.Get());
    record(false);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 2752);
    EXPECT_EQ(f->ErrorEntities(), std::vector<int>{far});
    std::vector<std::vector<int>> lists;
    ASSERT_EQ(get(&lists, false), 0);
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{top, front}, {far}}));
    ASSERT_EQ(get(&lists, true), 0);
    EXPECT_EQ(lists.size(), 2u);
    ASSERT_EQ(get(&lists, false), 0);
    EXPECT_TRUE(lists.empty());

    // The part is as it was: every sheet back with its own area.
    EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
    EXPECT_NEAR(BodyVolume(top), 100 * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
    EXPECT_NEAR(BodyVolume(far), 25 * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
    EXPECT_EQ(StitchOffsetFaces(top).size(), 1u);
}

// Six face sheets of the 10 mm cube, the top lifted 3 mm: a sew tolerance
// that would bridge the gap (5 mm, half the shortest edge) is refused with
// 2752 before anything is sewn, every sheet as it was; one a thousandth of
// the model's size (5 um) sews the closed cube (1000 mm3) and leaves the
// lifted top apart (2752 again).
TEST(StitchSurface, ATolerancePastTheInputsSizeIsRefused) {
    const double m = kStitchOffsetMm, h = 5 * m, e = 10 * m;
    struct Row {
        const char* name;
        double lift, tolerance;
        bool sews;
    };
    const Row rows[] = {{"5 mm over a 3 mm gap", 3 * m, 5 * m, false},
                        {"5 mm, no gap", 0, 5 * m, false},
                        {"5 um over a 3 mm gap", 3 * m, 5e-3 * m, false},
                        {"5 um, no gap", 0, 5e-3 * m, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StitchOffsetPart part(e, e, e);
        const int sheets[] = {part.FaceSheet(h, h, e), part.FaceSheet(h, h, 0), part.FaceSheet(0, h, h),
                              part.FaceSheet(e, h, h), part.FaceSheet(h, 0, h), part.FaceSheet(h, e, h)};
        if (row.lift > 0) {
            GM_tag_t up = 0;
            ASSERT_EQ(GM_TEST_make_translation({0, 0, row.lift}, &up), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(sheets[0], up, 1e-6, nullptr, nullptr), GM_ERR_OK);
        }
        std::vector<IUnknown*> inputs;
        for (int s : sheets) inputs.push_back(part.ConstructionBody(s));
        auto f = StitchOf(part, inputs);
        auto flag = part.doc->AddValue(0.0), tolerance = part.doc->AddValue(row.tolerance);
        f->Inputs()->List(3, {{static_cast<IJValue*>(flag.Get()), IJValue::iid, 0},
                              {static_cast<IJValue*>(tolerance.Get()), IJValue::iid, 0}});
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        if (row.sews) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            EXPECT_EQ(StitchOffsetBodyType(r.resultEntity), GM_BODY_type_solid);
            EXPECT_NEAR(BodyVolume(r.resultEntity), 1000 * m * m * m, 1e-15);
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 2752);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
        for (int s : sheets) {
            EXPECT_EQ(StitchOffsetBodyType(s), GM_BODY_type_sheet);
            EXPECT_NEAR(BodyVolume(s), 100 * m * m, 1e-12);
            EXPECT_EQ(StitchOffsetFaces(s).size(), 1u);
        }
    }
}

namespace {

// The z component of the normal of the face nearest the point, there.
double StitchTopNormalZ(int body, double x, double y, double z) {
    const int face = StitchOffsetFaceNear(body, x, y, z);
    tagGPosition at{x, y, z};
    tagGUnitVector n{};
    EXPECT_EQ(FuFaceNormalAtPoint(face, &at, &n), GM_ERR_OK);
    return n.z;
}

}  // namespace

// The sewn sheet faces the way the stored pairs say: a second sheet turned
// over upstream changes nothing, and pairs that say the first sheet was
// turned over by the last sew turn the result over, area unchanged.
TEST(StitchSurface, StoredOrientationPairsKeepTheSewnSense) {
    StitchOffsetPart part(10 * kStitchOffsetMm, 10 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const double h = 5 * kStitchOffsetMm, e = 10 * kStitchOffsetMm;
    const double area = 200 * kStitchOffsetMm * kStitchOffsetMm;
    const int top = part.FaceSheet(h, h, e), front = part.FaceSheet(h, 0, h);
    auto f = StitchOf(part, {part.ConstructionBody(top), part.ConstructionBody(front)});
    ASSERT_EQ(part.doc->Recompute(f.Get()).status, S_OK);
    EXPECT_GT(StitchTopNormalZ(top, h, h, e), 0.99);
    PersistentPairList& pairs = f->PersistentPairs();
    ASSERT_EQ(pairs.count, 2);
    for (int i = 0; i < pairs.count; ++i) EXPECT_EQ(pairs.data[i].second & ~1, 1 << 28) << i;
    EXPECT_EQ(pairs.data[0].second & 1, 0) << "the first sheet keeps its sense in the sew";

    // Upstream the second sheet is turned over before the stitch regenerates.
    ASSERT_EQ(GM_PMARK_goto(f->StartMark()), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_reverse_orientation(front), GM_ERR_OK);
    RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_GT(StitchTopNormalZ(top, h, h, e), 0.99);
    EXPECT_NEAR(BodyVolume(top), area, 1e-12);
    EXPECT_TRUE(KernelBodyValid(top));

    // Pairs saying the last sew turned the first sheet over: this one follows.
    const int firstId = pairs.data[0].first;
    pairs.data[0].second |= 1;
    r = part.doc->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_LT(StitchTopNormalZ(top, h, h, e), -0.99);
    EXPECT_NEAR(BodyVolume(top), area, 1e-12);
    EXPECT_EQ(StitchOffsetFaces(top).size(), 2u);
    EXPECT_TRUE(KernelBodyValid(top));
    ASSERT_EQ(pairs.count, 2);
    EXPECT_EQ(pairs.data[0].first, firstId);
    EXPECT_EQ(pairs.data[0].second, (1 << 28) | 1);
}

TEST(StitchSurface, InputChecks) {
    StitchOffsetPart part(10 * kStitchOffsetMm, 10 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const int sheet = part.FaceSheet(5 * kStitchOffsetMm, 5 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const double area = BodyVolume(sheet);
    struct Row {
        const char* name;
        std::vector<IUnknown*> inputs;
        int count;
        HRESULT status;
        int featureError;
        bool feature = true;
    };
    const Row rows[] = {
        {"a solid among the inputs", {part.ConstructionBody(sheet), part.ConstructionBody(part.body)}, 8,
         JM_E_RECOMPUTE_FAILED, 2751},
        {"no surfaces", {}, 8, JM_E_RECOMPUTE_FAILED, 2750},
        {"one sheet is the result with a warning", {part.ConstructionBody(sheet)}, 8, S_OK, 2789},
        {"a wrong count posts once without a body", {part.ConstructionBody(sheet)}, 7, JM_E_RECOMPUTE_FAILED,
         kFeatureErrorGeneric},
        {"no feature", {part.ConstructionBody(sheet)}, 8, JM_E_RECOMPUTE_FAILED, kFeatureErrorInput0, false},
        {"a surface that is not there", {part.ConstructionBody(sheet), nullptr}, 8, JM_E_RECOMPUTE_FAILED,
         kFeatureErrorInput1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = StitchOf(part, row.inputs, row.count);
        if (!row.feature) f->Inputs()->Absent(0, IJFeature::iid);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, row.status == S_OK ? sheet : 0);
        EXPECT_NEAR(BodyVolume(sheet), area, 1e-15);
    }
    // A tolerance that is not a number is refused.
    auto f = StitchOf(part, {part.ConstructionBody(sheet)});
    auto nan = part.doc->AddValue(kNaN);
    f->Inputs()->List(3, {{static_cast<IJValue*>(nan.Get()), IJValue::iid, 0},
                          {static_cast<IJValue*>(nan.Get()), IJValue::iid, 0}});
    EXPECT_TRUE(FAILED(part.doc->Recompute(f.Get()).status));
}

// Sheets that carry no name and no token (made outside any feature) sew,
// but the edge the sew makes of two has nothing to be named from: naming
// fails (12) in every version and both sheets are back as they were.
TEST(StitchSurface, SheetsWithoutNamesFailToBeNamed) {
    const double m = kStitchOffsetMm;
    for (const int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        StitchOffsetPart part(10 * m, 10 * m, 10 * m);
        GM_tag_t a = 0, b = 0, move = 0;
        ASSERT_EQ(GM_TEST_make_sheet(5 * m, 5 * m, 0, &a), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_sheet(5 * m, 5 * m, 0, &b), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_translation({5 * m, 0, 0}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(b, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        auto f = StitchOf(part, {part.ConstructionBody(a), part.ConstructionBody(b)}, 8, version);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, kFeatureErrorNaming);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
        for (int sheet : {a, b}) {
            EXPECT_EQ(StitchOffsetFaces(sheet).size(), 1u);
            EXPECT_NEAR(BodyVolume(sheet), 25 * m * m, 1e-12);
            EXPECT_EQ(StitchOffsetEdges(sheet).size(), 4u);
        }
    }
}

namespace {

constexpr int kOffsetTestInputs = 12;

ComPtr<HostFeature> OffsetOf(StitchOffsetPart& part, IUnknown* faces, double side, double distance, int version) {
    auto f = part.doc->AddFeature("JMOffsetSurfaceAssocFunc", 0, version);
    auto args = std::make_unique<ArgTable>(kOffsetTestInputs);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    if (faces) args->Set(2, faces, IJTopoProxy::iid);
    args->Value(3, side);
    args->Value(4, distance);
    f->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
    return f;
}

}  // namespace

TEST(OffsetSurface, TopFaceOfABlockInEveryVersion) {
    // 100 x 60 x 10: the top face offset by 5 is a 100 x 60 sheet at z = 15;
    // a distance of 0 copies it where it is.
    struct Row {
        int version;
        double distance;
        double z;
    };
    const Row rows[] = {{0, 5, 15}, {1, 5, 15}, {2, 5, 15}, {3, 5, 15}, {4, 5, 15}, {5, 5, 15}, {5, 0, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "version " << row.version << " distance " << row.distance);
        StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
        const int block = part.body;
        const int top = StitchOffsetFaceNear(block, 50 * kStitchOffsetMm, 30 * kStitchOffsetMm, 10 * kStitchOffsetMm);
        auto f = OffsetOf(part, part.Selection({top}), 2, row.distance * kStitchOffsetMm, row.version);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        const int sheet = r.resultEntity;
        ASSERT_NE(sheet, 0);
        ASSERT_NE(sheet, block);
        EXPECT_EQ(StitchOffsetBodyType(sheet), GM_BODY_type_sheet);
        EXPECT_NEAR(BodyVolume(sheet), 6000 * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
        ASSERT_EQ(StitchOffsetFaces(sheet).size(), 1u);
        const GM_box_t box = BodyBox(sheet);
        EXPECT_NEAR(box.coord[2], row.z * kStitchOffsetMm, 1e-8);
        EXPECT_NEAR(box.coord[5], row.z * kStitchOffsetMm, 1e-8);
        EXPECT_TRUE(KernelBodyValid(sheet));
        // The block is untouched and keeps no token, index or label of the offset.
        EXPECT_NEAR(BodyVolume(block), 60000 * kStitchOffsetMm * kStitchOffsetMm * kStitchOffsetMm, 1e-15);
        ExpectNoStitchOffsetAttributes(block);
        ExpectNoStitchOffsetAttributes(sheet);
    }
}

TEST(OffsetSurface, CylinderFaceOutwardAndOffsetsThatCollapseIt) {
    struct Row {
        const char* name;
        double side, distance;
        bool ok;
    };
    const Row rows[] = {{"outward 2", 2, 2, true}, {"inward to the axis", 1, 10, false}, {"past the radius", 1, 12, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
        GM_tag_t cylinder = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(10 * kStitchOffsetMm, 20 * kStitchOffsetMm, &cylinder), GM_ERR_OK);
        part.doc->Part()->SetBody(cylinder);
        // Named as the block's feature would name a body it made.
        ASSERT_EQ(NmNameResultBody(part.doc->Domain(), cylinder, part.block->NamingId(), 1, 1), S_OK);
        const int lateral = StitchOffsetFaceNear(cylinder, 0, 0, 10 * kStitchOffsetMm);
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        auto f = OffsetOf(part, part.Selection({lateral}), row.side, row.distance * kStitchOffsetMm, 3);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        if (row.ok) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(r.resultEntity), 2 * kPi * 12 * 20 * kStitchOffsetMm * kStitchOffsetMm, 1e-10);
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);  // no sheet left
            EXPECT_NEAR(BodyVolume(cylinder), kPi * 100 * 20 * kStitchOffsetMm * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
            ExpectNoStitchOffsetAttributes(cylinder);
        }
    }
}

namespace {

// What the journal holds (empty before its first entry).
std::string StitchOffsetJournalText() {
    const std::string path = FuJournalPath();
    if (path.empty()) return {};
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Under debug flag 5 every offset call of the sheet and its final error go
// to the journal: the checked offset and its option-driven retry for an
// offset past the radius (version 2), the option-driven call alone from
// version 3. Without the flag nothing is written.
TEST(OffsetSurface, OffsetCallsAreJournalledUnderFlag5) {
    struct Row {
        const char* name;
        int version;
        double side, distance;
        bool ok;
        std::vector<std::string> entries;  // in order, in the new journal text
    };
    const Row rows[] = {
        {"retry after the checked offset", 2, 1, 12, false,
         {"_offset\" sheet=", "options=none", "name=\"GM_BODY_offset_2\"", "options=v5", "offset-result",
          "error="}},
        {"option-driven", 3, 2, 2, true, {"name=\"GM_BODY_offset_2\"", "options=none", "offset-result", "error=0\n"}},
        {"flag off", 3, 2, 2, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
        GM_tag_t cylinder = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(10 * kStitchOffsetMm, 20 * kStitchOffsetMm, &cylinder), GM_ERR_OK);
        part.doc->Part()->SetBody(cylinder);
        ASSERT_EQ(NmNameResultBody(part.doc->Domain(), cylinder, part.block->NamingId(), 1, 1), S_OK);
        const int lateral = StitchOffsetFaceNear(cylinder, 0, 0, 10 * kStitchOffsetMm);
        auto f = OffsetOf(part, part.Selection({lateral}), row.side, row.distance * kStitchOffsetMm, row.version);
        const std::string before = StitchOffsetJournalText();
        if (!row.entries.empty()) setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        unsetenv("TARNBROOK_DEBUG_FLAGS");
        EXPECT_EQ(r.status, row.ok ? S_OK : JM_E_RECOMPUTE_FAILED) << "feature error " << r.featureError;
        const std::string after = StitchOffsetJournalText();
        ASSERT_GE(after.size(), before.size());
        const std::string added = after.substr(before.size());
        size_t at = 0;
        for (const std::string& entry : row.entries) {
            at = added.find(entry, at);
            ASSERT_NE(at, std::string::npos) << entry << " in\n" << added;
            at += entry.size();
        }
        if (row.entries.empty()) {
            EXPECT_EQ(added.find("offset"), std::string::npos) << added;
        }
    }
}

namespace {

// An offset feature whose side and distance may be absent, and whose input 0
// may be missing.
ComPtr<HostFeature> OffsetWith(StitchOffsetPart& part, IUnknown* faces, bool withFeature, std::optional<double> side,
                               std::optional<double> distance, int version) {
    auto f = part.doc->AddFeature("JMOffsetSurfaceAssocFunc", 0, version);
    auto args = std::make_unique<ArgTable>(kOffsetTestInputs);
    if (withFeature)
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    else
        args->Absent(0, IJFeature::iid);
    if (faces) args->Set(2, faces, IJTopoProxy::iid);
    if (side) args->Value(3, *side);
    if (distance) args->Value(4, *distance);
    f->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
    return f;
}

int StitchOffsetFirstEdge(int face) {
    int n = 0;
    GM_tag_t* a = nullptr;
    int edge = 0;
    if (GM_FACE_ask_edges(face, &n, &a) == GM_ERR_OK && a && n > 0) edge = a[0];
    GM_MEMORY_free(a);
    return edge;
}

}  // namespace

// Every refusal posts once with its code and leaves the block as it was,
// without a sheet and without a token, label or face index on the block:
// the inputs in their order, then faces that make more than one sheet (the
// top and the bottom of the block share no edge), in the oldest version and
// the newest.
TEST(OffsetSurface, RefusedInputsAndFacesThatMakeNoSingleSheet) {
    const double m = kStitchOffsetMm;
    StitchOffsetPart part(100 * m, 60 * m, 10 * m);
    const int top = StitchOffsetFaceNear(part.body, 50 * m, 30 * m, 10 * m);
    const int bottom = StitchOffsetFaceNear(part.body, 50 * m, 30 * m, 0);
    const int edge = StitchOffsetFirstEdge(top);
    ASSERT_NE(edge, 0);
    const std::vector<int> before = PartitionBodies(part.doc->Partition());
    const std::vector<int> faces = StitchOffsetFaces(part.body);
    const std::optional<double> none;
    struct Row {
        const char* name;
        std::vector<int> selected;  // empty: no faces input
        bool feature;
        std::optional<double> side, distance;
        int version;
        int featureError;
    };
    const Row rows[] = {
        {"no feature", {top}, false, 2.0, 5 * m, 5, kFeatureErrorInput0},
        {"no faces", {}, true, 2.0, 5 * m, 5, 276},
        {"an edge for a face", {edge}, true, 2.0, 5 * m, 5, 277},
        {"no side", {top}, true, none, 5 * m, 5, 21},
        {"side 3", {top}, true, 3.0, 5 * m, 5, 22},
        {"side not a number", {top}, true, kNaN, 5 * m, 5, 22},
        {"no distance", {top}, true, 2.0, none, 5, 278},
        {"distance not a number", {top}, true, 2.0, kNaN, 5, 279},
        {"infinite distance", {top}, true, 2.0, kInf, 5, 279},
        {"distance beyond the model", {top}, true, 2.0, 1e9, 5, 279},
        {"top and bottom, version 0", {top, bottom}, true, 2.0, 5 * m, 0, 999},
        {"top and bottom, version 5", {top, bottom}, true, 2.0, 5 * m, 5, 999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = OffsetWith(part, row.selected.empty() ? nullptr : part.Selection(row.selected), row.feature, row.side,
                            row.distance, row.version);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_TRUE(FAILED(r.status));
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()), before);
        EXPECT_EQ(StitchOffsetFaces(part.body), faces);
        EXPECT_NEAR(BodyVolume(part.body), 60000 * m * m * m, 1e-15);
        ExpectNoStitchOffsetAttributes(part.body);
    }
}

namespace {

std::vector<unsigned char> StitchOffsetBoundKey(int entity, const char* bindFunction) {
    int length = 0;
    unsigned char* bytes = nullptr;
    std::vector<unsigned char> key;
    if (NmAskBoundNameKey(entity, bindFunction, 0, &length, &bytes) == S_OK && bytes) key.assign(bytes, bytes + length);
    NmFreeBoundNameKey(bytes);
    return key;
}

std::vector<unsigned char> StitchOffsetTokenKey(int token) {
    TokenList tokens;
    tokens.AddTail(token);
    return tb::frame::BuildTokenKey(&tokens, nullptr);
}

}  // namespace

// What each version changes in the names of the top face's offset. Version
// 0 binds the sheet's face and its four edges by the stored paths of their
// sources ("OffSurfBndFunc": an int32 key length, the feature's key, the
// path bytes) and leaves no face index behind; from version 1 they are named
// by the sources' tokens instead.
TEST(OffsetSurface, NamesOfEachVersion) {
    const double m = kStitchOffsetMm;
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        StitchOffsetPart part(100 * m, 60 * m, 10 * m);
        const int top = StitchOffsetFaceNear(part.body, 50 * m, 30 * m, 10 * m);
        const std::vector<std::uint8_t> topPath = EntityPathBytes(top, part.body, part.doc->Domain());
        ASSERT_FALSE(topPath.empty());
        auto f = OffsetOf(part, part.Selection({top}), 2, 5 * m, version);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_EQ(StitchOffsetFaces(r.resultEntity).size(), 1u);
        const int face = StitchOffsetFaces(r.resultEntity).front();
        std::vector<int> named = {face};
        for (int e : StitchOffsetEdges(r.resultEntity)) named.push_back(e);
        ASSERT_EQ(named.size(), 5u);
        for (int e : named) {
            const std::vector<unsigned char> byPath = StitchOffsetBoundKey(e, "OffSurfBndFunc");
            const std::vector<unsigned char> byToken = StitchOffsetBoundKey(e, "OffSurfTokenBndFunc");
            if (version == 0) {
                ASSERT_GT(byPath.size(), sizeof(std::int32_t)) << e;
                std::int32_t keyLength = 0;
                std::memcpy(&keyLength, byPath.data(), sizeof(keyLength));
                ASSERT_GT(keyLength, 0);
                ASSERT_LT(sizeof(keyLength) + (size_t)keyLength, byPath.size());
                EXPECT_TRUE(byToken.empty()) << e;
                if (e == face) {
                    const std::vector<std::uint8_t> tail(byPath.begin() + (long)sizeof(keyLength) + keyLength,
                                                         byPath.end());
                    EXPECT_EQ(tail, topPath);
                }
            } else {
                EXPECT_TRUE(byPath.empty()) << e;
                EXPECT_FALSE(byToken.empty()) << e;
            }
        }
        ExpectNoStitchOffsetAttributes(r.resultEntity);
        ExpectNoStitchOffsetAttributes(part.body);
    }
}

// The naming of a sheet whose entities carry no source token, as from
// version 2 (and the mid surface from its version 2) calls it: the faces get
// the key of token -2, the edges of token -3; as version 1 calls it they keep
// the names they had and get no token name.
TEST(OffsetSurface, UntokenisedFacesAndEdgesFromVersion2) {
    const double m = kStitchOffsetMm;
    StitchOffsetPart part(100 * m, 60 * m, 10 * m);
    auto f = part.doc->AddFeature("Offset", 0, 2);
    for (const int nameUntokenised : {0, 1}) {
        SCOPED_TRACE(nameUntokenised);
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(10 * m, 10 * m, 0, &sheet), GM_ERR_OK);
        ASSERT_EQ(QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(static_cast<IJFeature*>(f.Get()),
                                                                         part.doc->Domain(), f->NamingId(), sheet,
                                                                         nameUntokenised),
                  S_OK);
        const std::vector<int> edges = StitchOffsetEdges(sheet);
        ASSERT_EQ(edges.size(), 4u);
        for (int face : StitchOffsetFaces(sheet))
            EXPECT_EQ(StitchOffsetBoundKey(face, "OffSurfTokenBndFunc"),
                      nameUntokenised ? StitchOffsetTokenKey(-2) : std::vector<unsigned char>{});
        for (int e : edges)
            EXPECT_EQ(StitchOffsetBoundKey(e, "OffSurfTokenBndFunc"),
                      nameUntokenised ? StitchOffsetTokenKey(-3) : std::vector<unsigned char>{});
        GM_ENTITY_delete(1, &sheet);
    }
}

TEST(OffsetSurface, FaceOffsetAsTheCopySurfaceCallsIt) {
    StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    const int top = StitchOffsetFaceNear(part.body, 50 * kStitchOffsetMm, 30 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    TAG_LIST faces;
    faces.Add(top);
    int sheet = 0, mark = 0;
    const GUserText label("CopySurface");
    ASSERT_EQ(QX_FACE_offset(&faces, 5 * kStitchOffsetMm, 2, 110, nullptr, part.body, &sheet, &mark, &label, 0), GM_ERR_OK);
    EXPECT_NEAR(BodyVolume(sheet), 6000 * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
    EXPECT_NEAR(BodyBox(sheet).coord[2], 15 * kStitchOffsetMm, 1e-8);
    if (mark) GM_PMARK_delete(mark);
    // Every face of the block: the body is copied whole and grows into a solid.
    TAG_LIST all;
    all.Add(part.body);
    int solid = 0;
    ASSERT_EQ(QX_FACE_offset(&all, 2 * kStitchOffsetMm, 2, 109, nullptr, part.body, &solid, &mark, &label, 0), GM_ERR_OK);
    EXPECT_EQ(StitchOffsetBodyType(solid), GM_BODY_type_solid);
    EXPECT_NEAR(BodyVolume(solid), 104 * 64 * 14 * kStitchOffsetMm * kStitchOffsetMm * kStitchOffsetMm, 1e-12);
    if (mark) GM_PMARK_delete(mark);
}

TEST(OffsetSurface, FacesOfTwoBodiesGiveOneSheetEach) {
    // The block's top face and the top of a second body 100 x 60 x 5 named by
    // another feature: two sheets, each posted in its own record with a
    // body identity.
    StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
    auto other = part.doc->AddFeature("Other", 1, 13);
    GM_tag_t second = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 5 * kStitchOffsetMm, &second), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation({0, 0, 0.1}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(second, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(NmNameResultBody(part.doc->Domain(), second, other->NamingId(), 1, 1), S_OK);
    const double m = kStitchOffsetMm;
    const int top = StitchOffsetFaceNear(part.body, 50 * m, 30 * m, 10 * m);
    const int secondTop = StitchOffsetFaceNear(second, 50 * m, 30 * m, 105 * m);
    auto f = OffsetOf(part, part.Selection({top, secondTop}), 2, 5 * m, 4);
    FsClearPostings();
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    const std::vector<FsPostedRecord>& records = postings.front().records;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].entity, records[1].entity);
    const double zs[] = {15 * m, 110 * m};
    // Each record's identity joins the offset's naming id and the feature
    // that made the source body.
    const std::string identities[] = {std::to_string(f->NamingId()) + "+" + std::to_string(part.block->NamingId()),
                                      std::to_string(f->NamingId()) + "+" + std::to_string(other->NamingId())};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].kind, kResultKindConstruction);
        EXPECT_EQ(records[i].namingMode, kNamingBodyIdentity);
        EXPECT_EQ(records[i].identityText, identities[i]);
        EXPECT_NEAR(BodyVolume(records[i].entity), 6000 * m * m, 1e-12);
        EXPECT_NEAR(BodyBox(records[i].entity).coord[2], zs[i], 1e-8);
    }
    ExpectNoStitchOffsetAttributes(part.body);
    ExpectNoStitchOffsetAttributes(second);
}

// From version 4 each sheet carries its source body's identity: the feature
// whose result the body is, also when another feature named one of its
// faces (a block with a hole, say). The top of such a second body offset by
// 5 mm is a 100 x 60 mm sheet 5 mm above it, in versions 4 and 5, and the
// second body is as it was.
TEST(OffsetSurface, ASourceBodyOfTwoFeaturesTakesItsResultsIdentity) {
    for (const int version : {4, 5}) {
        SCOPED_TRACE(version);
        StitchOffsetPart part(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 10 * kStitchOffsetMm);
        auto other = part.doc->AddFeature("Other", 1, 13);
        auto third = part.doc->AddFeature("Third", 1, 13);
        GM_tag_t second = 0, move = 0;
        ASSERT_EQ(GM_TEST_make_block(100 * kStitchOffsetMm, 60 * kStitchOffsetMm, 5 * kStitchOffsetMm, &second),
                  GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_translation({0, 0, 0.1}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(second, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
        ASSERT_EQ(NmNameResultBody(part.doc->Domain(), second, other->NamingId(), 1, 1), S_OK);
        const double m = kStitchOffsetMm;
        const int secondTop = StitchOffsetFaceNear(second, 50 * m, 30 * m, 105 * m);
        const int secondSide = StitchOffsetFaceNear(second, 0, 30 * m, 102.5 * m);
        const int thirdId = third->NamingId();
        ASSERT_EQ(NmSetFeatureIds(secondSide, &thirdId, 1), 0);
        const std::vector<int> before = PartitionBodies(part.doc->Partition());
        const double secondVolume = BodyVolume(second);
        auto f = OffsetOf(part, part.Selection({secondTop}), 2, 5 * m, version);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_EQ(StitchOffsetBodyType(r.resultEntity), GM_BODY_type_sheet);
        EXPECT_NEAR(BodyVolume(r.resultEntity), 6000 * m * m, 1e-12);
        const GM_box_t box = BodyBox(r.resultEntity);
        EXPECT_NEAR(box.coord[2], 110 * m, 1e-9);
        EXPECT_NEAR(box.coord[5], 110 * m, 1e-9);
        EXPECT_NEAR(BodyVolume(second), secondVolume, 1e-15);
        EXPECT_EQ(PartitionBodies(part.doc->Partition()).size(), before.size() + 1);
    }
}


// From version 4 the properties the host keeps on the source faces follow to
// their offsets: a custom item and a colour (a style) on the block's top
// face each gain a reference to the sheet's face, and the changed items come
// back in a property-copy record with the success code 0x00040210. With the
// copy-face colour preference off only the custom item follows; without the
// record argument nothing is handed back and the status is plain success.
TEST(OffsetSurface, PropertiesOfTheSourceFacesFollowToTheSheet) {
    struct Row {
        const char* name;
        int colours;
        bool askRecord;
        HRESULT status;
        int customRefs, styleRefs, recordItems;
    };
    const Row rows[] = {{"colours copied", 1, true, 0x00040210, 2, 2, 2},
                        {"colours not copied", 0, true, 0x00040210, 2, 1, 1},
                        {"no record asked for", 1, false, S_OK, 2, 2, 0}};
    const double m = kStitchOffsetMm;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JKelPrefsColorManager::SetCopyFaceColors(row.colours);
        StitchOffsetPart part(40 * m, 30 * m, 20 * m);
        const int top = StitchOffsetFaceNear(part.body, 20 * m, 15 * m, 20 * m);
        ComPtr<HostPropertyItem> custom = part.doc->AddPropertyItem(false);
        ComPtr<HostPropertyItem> colour = part.doc->AddPropertyItem(true);
        auto customRef = part.doc->AddSelection({top});
        auto colourRef = part.doc->AddSelection({top});
        custom->AddReference(customRef->GetUnknown());
        colour->AddReference(colourRef->GetUnknown());
        auto f = OffsetOf(part, part.Selection({top}), 2, 5 * m, 4);
        ComPtr<HostOutput> output = ComMake<HostOutput>();
        IUnknown* record = nullptr;
        const HRESULT status =
            f->Inputs()->Call("JMOffsetSurfaceAssocFunc", output.Get(), nullptr, row.askRecord ? &record : nullptr);
        ComPtr<IUnknown> held;
        held.Attach(record);
        EXPECT_EQ(status, row.status);
        const std::vector<FsPosting> postings = FsGetPostings();
        ASSERT_FALSE(postings.empty());
        ASSERT_EQ(postings.back().records.size(), 1u);
        const int sheet = postings.back().records.front().entity;
        ASSERT_NE(sheet, 0);
        ASSERT_EQ(StitchOffsetFaces(sheet).size(), 1u);
        const int copy = StitchOffsetFaces(sheet).front();
        EXPECT_NEAR(BodyVolume(sheet), 1200 * m * m, 1e-12);
        EXPECT_EQ(custom->ReferenceCount(), row.customRefs);
        EXPECT_EQ(colour->ReferenceCount(), row.styleRefs);
        // Each added reference is a proxy of the sheet's face.
        for (HostPropertyItem* item : {custom.Get(), colour.Get()}) {
            for (int i = 1; i < item->ReferenceCount(); ++i) {
                ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(item->Reference(i));
                ASSERT_TRUE(proxy);
                TAG_LIST found;
                ASSERT_EQ(proxy->GetEntities(&found, nullptr, 0), S_OK);
                ASSERT_EQ(found.Count(), 1);
                EXPECT_EQ(found[0], copy);
            }
        }
        int items = 0;
        if (record) ComQuery<IJPropertyCopyRecord>(record)->GetCount(&items);
        EXPECT_EQ(items, row.recordItems);
        EXPECT_EQ(record != nullptr, row.recordItems > 0);
        EXPECT_NEAR(BodyVolume(part.body), 24000 * m * m * m, 1e-15);
    }
    JKelPrefsColorManager::SetCopyFaceColors(1);
}

namespace {

// The entity of the list whose box is the given one (0 when none or several).
int StitchOffsetEntityWithBox(const std::vector<int>& entities, const GM_box_t& want) {
    int found = 0, n = 0;
    for (int e : entities) {
        const GM_box_t b = BodyBox(e);
        bool same = true;
        for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - want.coord[k]) < 1e-8;
        if (same) found = e, ++n;
    }
    return n == 1 ? found : 0;
}

// What the block going from 20 to 25 high does to a box: every height
// above the middle of the old block moves up 5.
GM_box_t StitchOffsetGrown(GM_box_t b) {
    for (int k : {2, 5})
        if (b.coord[k] > 10 * kStitchOffsetMm) b.coord[k] += 5 * kStitchOffsetMm;
    return b;
}

// An entity stored by path: its bytes, its box and its first name id.
struct StitchOffsetStored {
    std::vector<std::uint8_t> path;
    GM_box_t box;
    int nameId;
};

int StitchOffsetNameId(int entity) {
    int id = NmNoNameId, count = 0;
    NmAskNameIds(entity, &id, 1, 1, nullptr, &count);
    return id;
}

}  // namespace

// Offset sheets and a stitched solid follow their block when it goes from 20
// to 25 high and the part regenerates: the offset features select their faces
// by stored paths, the stitch takes the six distance-0 offsets of the faces.
// Top and front +2: 40 x 32 + 40 x 22 = 2160, then 40 x 32 + 40 x 27 = 2360;
// the open box +2: 44 x 34 + 156 x 22 = 4928, then 44 x 34 + 156 x 27 =
// 5708; the stitched solid 24000, then 30000. Paths stored to both faces of
// the top-and-front sheet find exactly their faces again, with the name ids
// they had, and so do paths to the sheet's seven edges and to two faces of
// the stitched solid.
TEST(OffsetSurface, SheetsAndStitchFollowTheBlockUpstream) {
    const double m = kStitchOffsetMm;
    StitchOffsetPart part(40 * m, 30 * m, 20 * m);
    using Point = std::array<double, 3>;
    const Point top{20, 15, 20}, bottom{20, 15, 0}, front{20, 0, 10}, back{20, 30, 10}, left{0, 15, 10},
        right{40, 15, 10};
    // The block's faces near the points, selected by one stored (compound) path.
    const auto byPath = [&](const std::vector<Point>& points) {
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (const Point& p : points) {
            NmPath* one = nullptr;
            const int face = StitchOffsetFaceNear(part.body, p[0] * m, p[1] * m, p[2] * m);
            EXPECT_EQ(NmCreateEntityPath(face, part.body, part.doc->Domain(), &one, nullptr, 1), S_OK);
            EXPECT_EQ(NmAddToCompoundPath(compound, one), S_OK);
            NmFreePath(one);
        }
        int length = 0;
        unsigned char* data = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &data), S_OK);
        auto s = part.doc->AddSelection({});
        s->SetPath(std::vector<std::uint8_t>(data, data + length));
        s->SetOwningFeature(static_cast<IJFeature*>(part.block.Get()));
        part.held.push_back(s);
        NmFreePathBytes(data);
        NmFreePath(compound);
        return static_cast<IUnknown*>(static_cast<IJTopoProxy*>(s.Get()));
    };
    auto topFront = OffsetOf(part, byPath({top, front}), 2, 2 * m, 4);
    auto openBox = OffsetOf(part, byPath({top, left, right, front, back}), 2, 2 * m, 4);
    std::vector<ComPtr<HostFeature>> copies;
    // The stitch reads each copy through the feature's own bodies.
    std::vector<IUnknown*> stitchInputs;
    for (const Point& p : {top, bottom, left, right, front, back}) {
        copies.push_back(OffsetOf(part, byPath({p}), 2, 0.0, 4));
        stitchInputs.push_back(static_cast<IJBodyOwner*>(copies.back().Get()));
    }
    auto stitch = StitchOf(part, stitchInputs);

    // Everything after the block, in order: the two sheets, then the solid.
    struct Results {
        int topFront = 0, openBox = 0, solid = 0;
    };
    const auto recomputeAll = [&] {
        Results out;
        RecomputeResult r = part.doc->Recompute(topFront.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        out.topFront = r.resultEntity;
        r = part.doc->Recompute(openBox.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        out.openBox = r.resultEntity;
        for (auto& c : copies) EXPECT_EQ(part.doc->Recompute(c.Get()).status, S_OK);
        r = part.doc->Recompute(stitch.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        out.solid = r.resultEntity;
        return out;
    };
    const auto expectFigures = [&](const Results& res, double sheet, double box, double solid) {
        ASSERT_NE(res.topFront, 0);
        ASSERT_NE(res.openBox, 0);
        ASSERT_NE(res.solid, 0);
        EXPECT_NEAR(BodyVolume(res.topFront), sheet * m * m, 1e-12);
        EXPECT_EQ(StitchOffsetFaces(res.topFront).size(), 2u);
        EXPECT_TRUE(KernelBodyValid(res.topFront));
        EXPECT_NEAR(BodyVolume(res.openBox), box * m * m, 1e-12);
        EXPECT_EQ(StitchOffsetFaces(res.openBox).size(), 5u);
        EXPECT_TRUE(KernelBodyValid(res.openBox));
        EXPECT_EQ(StitchOffsetBodyType(res.solid), GM_BODY_type_solid);
        EXPECT_NEAR(BodyVolume(res.solid), solid * m * m * m, 1e-15);
        EXPECT_EQ(StitchOffsetFaces(res.solid).size(), 6u);
        EXPECT_TRUE(KernelBodyValid(res.solid));
    };
    const Results first = recomputeAll();
    expectFigures(first, 2160, 4928, 24000);

    // Paths to both faces of the top-and-front sheet.
    const auto store = [&](int entity, int body) {
        StitchOffsetStored s{EntityPathBytes(entity, body, part.doc->Domain()), BodyBox(entity),
                             StitchOffsetNameId(entity)};
        EXPECT_FALSE(s.path.empty()) << "no path to " << entity;
        EXPECT_NE(s.nameId, NmNoNameId) << "no name on " << entity;
        return s;
    };
    std::vector<StitchOffsetStored> onSheet, onSolid;
    for (int e : StitchOffsetFaces(first.topFront)) onSheet.push_back(store(e, first.topFront));
    for (int e : StitchOffsetEdges(first.topFront)) onSheet.push_back(store(e, first.topFront));
    EXPECT_EQ(onSheet.size(), 2u + 7u);
    // ... and to the top and the front of the stitched solid.
    for (const Point& p : {top, front})
        onSolid.push_back(store(StitchOffsetFaceNear(first.solid, p[0] * m, p[1] * m, p[2] * m), first.solid));

    part.block->Inputs()->ValueAt(6)->SetValue(25 * m);
    ASSERT_EQ(part.doc->Regenerate(part.block.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(part.doc->Part()->Body()), 30000 * m * m * m, 1e-15);
    const Results second = recomputeAll();
    expectFigures(second, 2360, 5708, 30000);

    const auto expectFound = [&](const std::vector<StitchOffsetStored>& stored, int body) {
        std::vector<int> all = StitchOffsetFaces(body);
        const std::vector<int> edges = StitchOffsetEdges(body);
        all.insert(all.end(), edges.begin(), edges.end());
        for (size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "stored entity " << i);
            const int want = StitchOffsetEntityWithBox(all, StitchOffsetGrown(stored[i].box));
            ASSERT_NE(want, 0);
            EXPECT_EQ(ResolveStoredPath(stored[i].path, body), std::vector<int>{want});
            EXPECT_EQ(StitchOffsetNameId(want), stored[i].nameId);
        }
    };
    expectFound(onSheet, second.topFront);
    expectFound(onSolid, second.solid);
}

// Faces of a 40 x 30 x 20 block offset together, neighbours extended or
// trimmed to meet: top and front +2 is 40 x 32 + 40 x 22 = 2160, -2 is
// 40 x 28 + 40 x 18 = 1840; the open box (top and four sides) +2 is
// 44 x 34 + 156 x 22 = 4928, -2 is 36 x 26 + 124 x 18 = 3168.
TEST(OffsetSurface, FaceSetsOfABlockMeetAtTheirNewEdges) {
    struct Row {
        const char* name;
        bool openBox;
        double distance, area;
        size_t faces;
    };
    const Row rows[] = {{"top and front out", false, 2, 2160, 2},
                        {"top and front in", false, -2, 1840, 2},
                        {"open box out", true, 2, 4928, 5},
                        {"open box in", true, -2, 3168, 5}};
    const double m = kStitchOffsetMm;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StitchOffsetPart part(40 * m, 30 * m, 20 * m);
        std::vector<int> faces = {StitchOffsetFaceNear(part.body, 20 * m, 15 * m, 20 * m),
                                  StitchOffsetFaceNear(part.body, 20 * m, 0, 10 * m)};
        if (row.openBox) {
            faces.push_back(StitchOffsetFaceNear(part.body, 20 * m, 30 * m, 10 * m));
            faces.push_back(StitchOffsetFaceNear(part.body, 0, 15 * m, 10 * m));
            faces.push_back(StitchOffsetFaceNear(part.body, 40 * m, 15 * m, 10 * m));
        }
        auto f = OffsetOf(part, part.Selection(faces), 2, row.distance * m, 4);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_EQ(StitchOffsetBodyType(r.resultEntity), GM_BODY_type_sheet);
        EXPECT_EQ(StitchOffsetFaces(r.resultEntity).size(), row.faces);
        EXPECT_NEAR(BodyVolume(r.resultEntity), row.area * m * m, 1e-12);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_NEAR(BodyVolume(part.body), 24000 * m * m * m, 1e-15);
        ExpectNoStitchOffsetAttributes(part.body);
    }
}
