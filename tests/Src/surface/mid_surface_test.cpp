// The mid surface of a sheet-metal plate regenerated through the host
// stand-ins: its place and area worked out by hand, and the inputs it
// refuses with the part left as it was.
#include <gtest/gtest.h>
#include <com/com.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "surface/MidSurface.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kMidMm = 1e-3;
constexpr int kMidTestInputs = 12;

std::vector<int> MidFaces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// The face of the body whose box centre has the height z (a plate's top or bottom).
int MidFaceAtHeight(int body, double z) {
    for (int f : MidFaces(body)) {
        GM_box_t box{};
        GM_TOPOL_find_box(f, &box);
        if (std::fabs(box.coord[2] - z) < 1e-9 && std::fabs(box.coord[5] - z) < 1e-9) return f;
    }
    return 0;
}

// A plate 100 x 60 x 10 made by a protrusion, marked as a sheet-metal
// part's solid (top on side 1, bottom on side 2) unless told otherwise.
class MidPlate {
public:
    explicit MidPlate(bool sheetMetal = true, double thickness = 10 * kMidMm) {
        doc = HostDocument::Create();
        block = AddBaseBlock(doc.Get(), 100 * kMidMm, 60 * kMidMm, 10 * kMidMm);
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
        if (!sheetMetal) return;
        const FuSheetMetalBodyData data{1, thickness, 1 * kMidMm, 0.5};
        EXPECT_EQ(FuSetSheetMetalBodyData(body, &data), GM_ERR_OK);
        EXPECT_EQ(FuSetSheetMetalFace(MidFaceAtHeight(body, 10 * kMidMm), FuSheetFaceWall, 1), GM_ERR_OK);
        EXPECT_EQ(FuSetSheetMetalFace(MidFaceAtHeight(body, 0), FuSheetFaceWall, 2), GM_ERR_OK);
    }
    ComPtr<HostFeature> Mid(double fraction, double side, int inputs = kMidTestInputs, int version = 2) {
        auto f = doc->AddFeature("JMMidSurfaceAssocFunc", 0, version);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->Value(2, fraction);
        if (inputs > 3) args->Value(3, side);
        f->SetRecompute("JMMidSurfaceAssocFunc", std::move(args));
        return f;
    }
    // The plate as it was made: its volume and no token left on it.
    void ExpectPlateUntouched() const {
        EXPECT_NEAR(BodyVolume(body), 60000 * kMidMm * kMidMm * kMidMm, 1e-15);
        for (int f : MidFaces(body)) {
            int token = 0;
            EXPECT_EQ(JMAttributeHasTokenAttribute(f, &token, nullptr), 1) << "token left on " << f;
        }
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int body = 0;
};

}  // namespace

TEST(MidSurface, OneSheetInsideThePlateFromEitherSide) {
    // The 100 x 60 sheet (6000 mm^2) lies fraction x 10 mm inside the chosen
    // side's face: side 1 is the top (z = 10), any other value the bottom.
    struct Row {
        double fraction, side;
        int version;
        double z;
    };
    const Row rows[] = {{0.5, 1, 2, 5}, {0.5, 2, 2, 5}, {0.2, 1, 0, 8}, {0.2, 7, 1, 2}, {0.5, 1.9, 2, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "fraction " << row.fraction << " side " << row.side << " version "
                                        << row.version);
        MidPlate plate;
        auto f = plate.Mid(row.fraction, row.side, kMidTestInputs, row.version);
        const RecomputeResult r = plate.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        const int sheet = r.resultEntity;
        ASSERT_NE(sheet, 0);
        ASSERT_NE(sheet, plate.body);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(MidFaces(sheet).size(), 1u);
        EXPECT_NEAR(BodyVolume(sheet), 6000 * kMidMm * kMidMm, 1e-12);
        const GM_box_t box = BodyBox(sheet);
        EXPECT_NEAR(box.coord[0], 0, 1e-8);
        EXPECT_NEAR(box.coord[3], 100 * kMidMm, 1e-8);
        EXPECT_NEAR(box.coord[2], row.z * kMidMm, 1e-8);
        EXPECT_NEAR(box.coord[5], row.z * kMidMm, 1e-8);
        EXPECT_TRUE(KernelBodyValid(sheet));
        // The sheet's face is named by the mid surface feature.
        int featureId = 0, count = 0;
        ASSERT_GE(NmAskFeatureIds(MidFaces(sheet).front(), &featureId, 1, 1, nullptr, &count), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(featureId, f->NamingId());
        plate.ExpectPlateUntouched();
    }
}

TEST(MidSurface, PlateWithoutAThicknessUsesATenthOfAnInch) {
    // Sheet-metal data without a thickness: the whole 2.54 mm from the top.
    MidPlate plate(true, 0.0);
    auto f = plate.Mid(1.0, 1);
    const RecomputeResult r = plate.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const GM_box_t box = BodyBox(r.resultEntity);
    EXPECT_NEAR(box.coord[2], (10 - 2.54) * kMidMm, 1e-8);
    EXPECT_NEAR(box.coord[5], (10 - 2.54) * kMidMm, 1e-8);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 6000 * kMidMm * kMidMm, 1e-12);
}

TEST(MidSurface, RefusedInputsLeaveThePartAsItWas) {
    struct Row {
        const char* name;
        bool sheetMetal;
        double fraction, side;
        int inputs;
        int featureError;
    };
    const Row rows[] = {{"fraction not a number", true, kNaN, 1, kMidTestInputs, 21},
                        {"infinite fraction", true, kInf, 1, kMidTestInputs, 21},
                        {"side not a number", true, 0.5, kNaN, kMidTestInputs, 21},
                        {"fraction 0: the faces themselves", true, 0.0, 1, kMidTestInputs, 21},
                        {"fraction -0.5: outside the plate", true, -0.5, 1, kMidTestInputs, 21},
                        {"fraction 1.5: outside the plate", true, 1.5, 2, kMidTestInputs, 21},
                        {"no faces of either side", false, 0.5, 1, kMidTestInputs, 277},
                        {"wrong number of inputs", true, 0.5, 1, kMidTestInputs - 1, kFeatureErrorGeneric}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MidPlate plate(row.sheetMetal);
        const std::vector<int> before = PartitionBodies(plate.doc->Partition());
        auto f = plate.Mid(row.fraction, row.side, row.inputs);
        const RecomputeResult r = plate.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(PartitionBodies(plate.doc->Partition()), before);
        plate.ExpectPlateUntouched();
    }
    // Sheet-metal data whose thickness is no length: refused, not taken
    // for the default.
    for (const double thickness : {kNaN, -10 * kMidMm}) {
        SCOPED_TRACE(testing::Message() << "thickness " << thickness);
        MidPlate plate(true, thickness);
        const std::vector<int> before = PartitionBodies(plate.doc->Partition());
        auto f = plate.Mid(0.5, 1);
        const RecomputeResult r = plate.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 21);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(PartitionBodies(plate.doc->Partition()), before);
    }
    // No feature in input 0: 14, nothing read.
    MidPlate plate;
    const std::vector<int> before = PartitionBodies(plate.doc->Partition());
    auto f = plate.Mid(0.5, 1);
    f->Inputs()->Absent(0, IJFeature::iid);
    const RecomputeResult r = plate.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorInput0);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(PartitionBodies(plate.doc->Partition()), before);
    plate.ExpectPlateUntouched();
}

TEST(MidSurface, SheetMetalBodyOfNoFeatureIsRefused) {
    // A sheet-metal plate in a partition of its own that no feature owns
    // (the owner has no domain for its faces' tokens): nothing is
    // made and that plate keeps its shape and faces.
    MidPlate plate(false);
    GM_tag_t other = 0, elsewhere = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(100 * kMidMm, 60 * kMidMm, 10 * kMidMm, &elsewhere), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(plate.doc->Partition()), GM_ERR_OK);
    const FuSheetMetalBodyData data{1, 10 * kMidMm, 1 * kMidMm, 0.5};
    ASSERT_EQ(FuSetSheetMetalBodyData(elsewhere, &data), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFace(MidFaceAtHeight(elsewhere, 10 * kMidMm), FuSheetFaceWall, 1), GM_ERR_OK);
    auto owner = plate.doc->AddBodyOwner();
    owner->SetBodies(1, {elsewhere});
    const std::vector<int> before = PartitionBodies(plate.doc->Partition());

    auto f = plate.doc->AddFeature("JMMidSurfaceAssocFunc", 0, 2);
    auto args = std::make_unique<ArgTable>(kMidTestInputs);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->Value(2, 0.5);
    args->Value(3, 1);
    f->SetRecompute("JMMidSurfaceAssocFunc", std::move(args));
    const RecomputeResult r = plate.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(PartitionBodies(plate.doc->Partition()), before);
    EXPECT_EQ(PartitionBodies(other), std::vector<int>{elsewhere});
    EXPECT_NEAR(BodyVolume(elsewhere), 60000 * kMidMm * kMidMm * kMidMm, 1e-15);
    EXPECT_EQ(MidFaces(elsewhere).size(), 6u);
}

namespace {

// A construction surface built on the plate after it: the top face offset
// 5 up by an offset-surface feature connected after the plate's feature.
ComPtr<HostFeature> MidSurfaceAfterPlate(MidPlate& plate, bool recompute) {
    auto surface = plate.doc->AddFeature("JMOffsetSurfaceAssocFunc", 0, 5);
    auto selection = plate.doc->AddSelection({MidFaceAtHeight(plate.body, 10 * kMidMm)});
    selection->SetOwningFeature(static_cast<IJFeature*>(plate.block.Get()));
    auto args = std::make_unique<ArgTable>(kMidTestInputs);
    args->Set(0, static_cast<IJFeature*>(surface.Get()), IJFeature::iid);
    args->Set(2, static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid);
    args->Value(3, 2);
    args->Value(4, 5 * kMidMm);
    surface->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
    EXPECT_EQ(surface->ConnectAfter(static_cast<IJFeature*>(plate.block.Get()), 0, 0), S_OK);
    if (recompute) {
        EXPECT_EQ(plate.doc->Recompute(surface.Get()).status, S_OK);
    }
    return surface;
}

}  // namespace

// A mid surface whose body owner is a construction surface built after the
// sheet-metal feature walks back to that feature and takes its plate: half
// of 10 from the top, 6000 at z = 5, the offset sheet at z = 15 untouched.
// A walk that reaches the start without a sheet-metal solid, and an owner
// that has no body at all, fail with 277 and change nothing.
TEST(MidSurface, WalksBackFromAConstructionSurfaceToTheSheetMetalFeature) {
    struct Row {
        const char* name;
        bool sheetMetal, recomputeSurface;
        int featureError;
    };
    const Row rows[] = {{"sheet-metal plate before the surface", true, true, 0},
                        {"no sheet-metal body in the chain", false, true, 277},
                        {"a surface with no body yet", true, false, 277}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MidPlate plate(row.sheetMetal);
        auto surface = MidSurfaceAfterPlate(plate, row.recomputeSurface);
        std::vector<int> sheets;
        for (int b : PartitionBodies(plate.doc->Partition()))
            if (b != plate.body) sheets.push_back(b);
        ASSERT_EQ(sheets.size(), row.recomputeSurface ? 1u : 0u);
        const std::vector<int> before = PartitionBodies(plate.doc->Partition());

        auto f = plate.doc->AddFeature("JMMidSurfaceAssocFunc", 0, 2);
        auto args = std::make_unique<ArgTable>(kMidTestInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(surface.Get()), IJBodyOwner::iid);
        args->Value(2, 0.5);
        args->Value(3, 1);
        f->SetRecompute("JMMidSurfaceAssocFunc", std::move(args));
        const RecomputeResult r = plate.doc->Recompute(f.Get());
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        plate.ExpectPlateUntouched();
        for (int sheet : sheets) {
            EXPECT_NEAR(BodyVolume(sheet), 6000 * kMidMm * kMidMm, 1e-12);
            EXPECT_NEAR(BodyBox(sheet).coord[2], 15 * kMidMm, 1e-8);
        }
        if (row.featureError) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.resultEntity, 0);
            EXPECT_EQ(PartitionBodies(plate.doc->Partition()), before);
            continue;
        }
        ASSERT_EQ(r.status, S_OK);
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_EQ(MidFaces(r.resultEntity).size(), 1u);
        EXPECT_NEAR(BodyVolume(r.resultEntity), 6000 * kMidMm * kMidMm, 1e-12);
        EXPECT_NEAR(BodyBox(r.resultEntity).coord[2], 5 * kMidMm, 1e-8);
        EXPECT_NEAR(BodyBox(r.resultEntity).coord[5], 5 * kMidMm, 1e-8);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    }
}

// The sheet-metal feature of another document: its plate lives in another
// partition, which the recompute only reads. The sheet is made in the
// feature's own partition; the other partition keeps its one body, whole
// and without a token, as the read-only bracket is discarded.
TEST(MidSurface, SheetMetalBodyOfAnotherPartitionIsOnlyRead) {
    MidPlate part(false);
    MidPlate source;
    ASSERT_NE(part.doc->Partition(), source.doc->Partition());
    const std::vector<int> before = PartitionBodies(part.doc->Partition());
    const std::vector<int> sourceBefore = PartitionBodies(source.doc->Partition());
    auto f = part.doc->AddFeature("JMMidSurfaceAssocFunc", 0, 2);
    auto args = std::make_unique<ArgTable>(kMidTestInputs);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(source.block.Get()), IJBodyOwner::iid);
    args->Value(2, 0.5);
    args->Value(3, 1);
    f->SetRecompute("JMMidSurfaceAssocFunc", std::move(args));
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 6000 * kMidMm * kMidMm, 1e-12);
    EXPECT_NEAR(BodyBox(r.resultEntity).coord[2], 5 * kMidMm, 1e-8);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    std::vector<int> expected = before;
    expected.push_back(r.resultEntity);
    std::sort(expected.begin(), expected.end());
    std::vector<int> after = PartitionBodies(part.doc->Partition());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(PartitionBodies(source.doc->Partition()), sourceBefore);
    source.ExpectPlateUntouched();
    part.ExpectPlateUntouched();
}

namespace {

// An L-bracket 2 thick with an inner bend radius 2, flanges 40 and 30 beyond
// the bend and 30 wide: the section drawn in the plane y = 0, x along the
// lower flange and z up the other, extruded 30 to y = -30. Its solid is
// 4200 + 90 pi mm^3 with 10 faces; the outer faces (the bottom, the outer
// bend, the back) are marked side 1, the inner ones side 2.
class MidBracket {
public:
    explicit MidBracket(double thickness) {
        const double m = kMidMm;
        doc = HostDocument::Create();
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Line({4 * m, 0, 0}, {44 * m, 0, 0});
        p->Line({44 * m, 0, 0}, {44 * m, 0, 2 * m});
        p->Line({44 * m, 0, 2 * m}, {4 * m, 0, 2 * m});
        p->Arc({2 * m, 0, 4 * m}, {4 * m, 0, 2 * m}, {4 * m, 0, 4 * m});  // arcs run counter-clockwise
        p->Line({2 * m, 0, 4 * m}, {2 * m, 0, 34 * m});
        p->Line({2 * m, 0, 34 * m}, {0, 0, 34 * m});
        p->Line({0, 0, 34 * m}, {0, 0, 4 * m});
        p->Arc({0, 0, 4 * m}, {4 * m, 0, 0}, {4 * m, 0, 4 * m});
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 30 * m);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
        const FuSheetMetalBodyData data{1, thickness, 2 * m, 0.5};
        EXPECT_EQ(FuSetSheetMetalBodyData(body, &data), GM_ERR_OK);
        // Each face by its box in x and z: {x0, x1, z0, z1, kind, side}.
        struct Mark {
            double x0, x1, z0, z1;
            int kind, side;
        };
        const Mark marks[] = {{4, 44, 0, 0, FuSheetFaceWall, 1}, {0, 4, 0, 4, FuSheetFaceBend, 1},
                              {0, 0, 4, 34, FuSheetFaceWall, 1}, {4, 44, 2, 2, FuSheetFaceWall, 2},
                              {2, 4, 2, 4, FuSheetFaceBend, 2},  {2, 2, 4, 34, FuSheetFaceWall, 2}};
        for (const Mark& k : marks) {
            int found = 0;
            for (int f : MidFaces(body)) {
                const GM_box_t b = BodyBox(f);
                if (std::fabs(b.coord[0] - k.x0 * m) < 1e-8 && std::fabs(b.coord[3] - k.x1 * m) < 1e-8 &&
                    std::fabs(b.coord[2] - k.z0 * m) < 1e-8 && std::fabs(b.coord[5] - k.z1 * m) < 1e-8)
                    found = f;
            }
            EXPECT_NE(found, 0) << "no face in x " << k.x0 << ".." << k.x1 << ", z " << k.z0 << ".." << k.z1;
            if (found) {
                EXPECT_EQ(FuSetSheetMetalFace(found, k.kind, k.side), GM_ERR_OK);
            }
        }
    }
    ComPtr<HostFeature> Mid(double fraction, double side) {
        auto f = doc->AddFeature("JMMidSurfaceAssocFunc", 0, 2);
        auto args = std::make_unique<ArgTable>(kMidTestInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->Value(2, fraction);
        args->Value(3, side);
        f->SetRecompute("JMMidSurfaceAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    int body = 0;
};

}  // namespace

TEST(MidSurface, BentBracketFromEitherSide) {
    // The sheet lies d = fraction x thickness inside the chosen side: two
    // flat strips 40 and 30 long and a quarter cylinder of radius 4 - d
    // (side 1) or 2 + d (side 2), all 30 wide. Half of 2 from either side:
    // 30 (70 + 1.5 pi) = 2100 + 45 pi; a quarter: 2100 + 52.5 pi from the
    // outside, 2100 + 37.5 pi from the inside; without a thickness the
    // 2.54 default: d = 1.27 from the outside, 2100 + 40.95 pi.
    struct Row {
        double thickness, fraction, side, area;
    };
    const double pi = 3.14159265358979323846;
    const Row rows[] = {{2, 0.5, 1, 2100 + 45 * pi},   {2, 0.5, 2, 2100 + 45 * pi},
                        {2, 0.25, 1, 2100 + 52.5 * pi}, {2, 0.25, 2, 2100 + 37.5 * pi},
                        {0, 0.5, 1, 2100 + 40.95 * pi}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "thickness " << row.thickness << " fraction " << row.fraction << " side "
                                        << row.side);
        MidBracket bracket(row.thickness * kMidMm);
        ASSERT_NEAR(BodyVolume(bracket.body), (4200 + 90 * pi) * kMidMm * kMidMm * kMidMm, 1e-15);
        ASSERT_EQ(MidFaces(bracket.body).size(), 10u);
        auto f = bracket.Mid(row.fraction, row.side);
        const RecomputeResult r = bracket.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        const int sheet = r.resultEntity;
        ASSERT_NE(sheet, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(MidFaces(sheet).size(), 3u);
        EXPECT_NEAR(BodyVolume(sheet), row.area * kMidMm * kMidMm, 1e-12);
        EXPECT_TRUE(KernelBodyValid(sheet));
        EXPECT_NEAR(BodyVolume(bracket.body), (4200 + 90 * pi) * kMidMm * kMidMm * kMidMm, 1e-15);
    }
}
