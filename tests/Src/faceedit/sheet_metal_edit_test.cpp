// Faces of a sheet-metal plate moved: the faces across the thickness follow
// the chosen ones so the sheet keeps its thickness, and the transforms the
// faces' data store are carried by the move.
#include <gtest/gtest.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_sheet_metal.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/face_edit.h>

#include "base_block.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// E: a plate 40 x 30 x 2 whose top is side 1 of the sheet and whose bottom
// is side 2; the four edges of the plate are thickness faces.
class SheetPlateEdits : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        plate_ = AddBaseBlock(doc_.Get(), 40, 30, 2);
        ASSERT_EQ(doc_->Recompute(plate_.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), 2400.0, 1e-9);
        top_ = PlateFaceAt(20, 15, 2);
        bottom_ = PlateFaceAt(20, 15, 0);
        edge_ = PlateFaceAt(40, 15, 1);
    }

    void MarkSheetMetal() {
        const FuSheetMetalBodyData data{1, 2.0, 1.0, 0.5};
        ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        ASSERT_EQ(FuSetSheetMetalFace(top_, FuSheetFaceWall, 1), GM_ERR_OK);
        ASSERT_EQ(FuSetSheetMetalFace(bottom_, FuSheetFaceWall, 2), GM_ERR_OK);
    }

    int Body() const { return doc_->Part()->Body(); }

    int PlateFaceAt(double x, double y, double z) const {
        int n = 0, best = 0;
        GM_tag_t* faces = nullptr;
        double bestD = 1e300;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i) {
            const GM_box_t b = BodyBox(faces[i]);
            const double d = std::hypot(0.5 * (b.coord[0] + b.coord[3]) - x, 0.5 * (b.coord[1] + b.coord[4]) - y,
                                        0.5 * (b.coord[2] + b.coord[5]) - z);
            if (d < bestD) bestD = d, best = faces[i];
        }
        GM_MEMORY_free(faces);
        return best;
    }

    // Moves the entities by distance along the direction (two-point type).
    RecomputeResult MovePlate(const std::vector<int>& entities, tagGVector along, double distance) {
        auto args = std::make_unique<ArgTable>(20);
        args->Set(1, plate_->GetUnknown(), IJFeature::iid);
        auto selection = doc_->AddSelection(entities);
        selections_.push_back(selection);
        args->Set(2, static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid);
        auto origin = doc_->AddPoint({0, 0, 0}), towards = doc_->AddPoint({along.x, along.y, along.z});
        points_.push_back(origin);
        points_.push_back(towards);
        args->Set(3, static_cast<IJPoint*>(origin.Get()), IJPoint::iid);
        args->Set(10, static_cast<IJPoint*>(origin.Get()), IJPoint::iid);
        args->Set(11, static_cast<IJPoint*>(towards.Get()), IJPoint::iid);
        args->Value(6, distance).Value(7, 186).Value(8, 1).Value(9, 5).Value(12, 7);
        auto f = doc_->AddFeature("move", 1, 1);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("QXMoveFaceAssocFunction", std::move(args));
        moves_.push_back(f);
        return doc_->Recompute(f.Get());
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> plate_;
    std::vector<ComPtr<HostSelection>> selections_;
    std::vector<ComPtr<HostPoint>> points_;
    std::vector<ComPtr<HostFeature>> moves_;
    int top_ = 0, bottom_ = 0, edge_ = 0;
};

}  // namespace

// Whichever sides are chosen, the plate moves as a sheet; the same choice
// on a part that is no sheet metal moves only the chosen face.
TEST_F(SheetPlateEdits, TheOtherSideFollowsAcrossTheThickness) {
    struct Case {
        const char* what;
        bool sheet;
        int chosen;  // 0 top and bottom, 1 top, 2 bottom, 3 the x = 40 edge face
        double volume, z0, z1, x1;
    };
    const Case cases[] = {
        {"both sides", true, 0, 2400, 3, 5, 40},
        {"side 1", true, 1, 2400, 3, 5, 40},
        {"side 2", true, 2, 2400, 3, 5, 40},
        {"a thickness face", true, 3, 2400 + 3 * 60, 0, 2, 43},
        {"no sheet metal, top", false, 1, 6000, 0, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.sheet) MarkSheetMetal();
        const std::vector<int> chosen = c.chosen == 0   ? std::vector<int>{top_, bottom_}
                                        : c.chosen == 1 ? std::vector<int>{top_}
                                        : c.chosen == 2 ? std::vector<int>{bottom_}
                                                        : std::vector<int>{edge_};
        const tagGVector along = c.chosen == 3 ? tagGVector{1, 0, 0} : tagGVector{0, 0, 1};
        const RecomputeResult r = MovePlate(chosen, along, 3.0);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 6);
        const GM_box_t box = BodyBox(Body());
        EXPECT_NEAR(box.coord[2], c.z0, 1e-6);
        EXPECT_NEAR(box.coord[5], c.z1, 1e-6);
        EXPECT_NEAR(box.coord[3], c.x1, 1e-6);
        GM_logical_t isTop = 0, isBottom = 0;
        GM_ENTITY_is(top_, &isTop);
        GM_ENTITY_is(bottom_, &isBottom);
        EXPECT_TRUE(isTop && isBottom);
        EXPECT_EQ(PlateFaceAt(20, 15, c.z1), top_);
    }
}

// The face data's second transform is carried by the move (conjugated);
// data of type 3 stays as stored.
TEST_F(SheetPlateEdits, FaceDataFollowsTheMove) {
    MarkSheetMetal();
    // a quarter turn about the x axis through the origin
    const GTransform turn = McMakeRotation(std::acos(-1.0) / 2, tagGUnitVector{1, 0, 0});
    const GTransform identity = McMakeIdentityTransform();
    int topData = 0, bottomData = 0;
    ASSERT_EQ(FuSetSheetMetalFaceData(top_, 1, &identity, &turn, &topData), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFaceData(bottom_, FuSheetDataFixed, &identity, &turn, &bottomData), GM_ERR_OK);

    const RecomputeResult r = MovePlate({top_}, {0, 0, 1}, 3.0);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    GTransform carried{}, kept{};
    ASSERT_EQ(FuAskSheetMetalMatrix2(topData, &carried), GM_ERR_OK);
    ASSERT_EQ(FuAskSheetMetalMatrix2(bottomData, &kept), GM_ERR_OK);
    // now a quarter turn about the x axis through (0, 0, 3)
    const tagGPosition onAxis = McTransformPosition(carried, tagGPosition{7, 0, 3});
    const tagGPosition off = McTransformPosition(carried, tagGPosition{0, 1, 3});
    EXPECT_NEAR(onAxis.x, 7, 1e-12);
    EXPECT_NEAR(onAxis.y, 0, 1e-12);
    EXPECT_NEAR(onAxis.z, 3, 1e-12);
    EXPECT_NEAR(off.y, 0, 1e-12);
    EXPECT_NEAR(off.z, 4, 1e-12);
    const tagGPosition same = McTransformPosition(kept, tagGPosition{0, 1, 3});
    EXPECT_NEAR(same.y, -3, 1e-12);
    EXPECT_NEAR(same.z, 1, 1e-12);

    // the whole plate moved 3 more: the turn's axis passes (0, 0, 6)
    const RecomputeResult whole = MovePlate({Body()}, {0, 0, 1}, 3.0);
    ASSERT_EQ(whole.status, S_OK) << whole.featureError;
    EXPECT_NEAR(BodyBox(Body()).coord[2], 6.0, 1e-9);
    ASSERT_EQ(FuAskSheetMetalMatrix2(topData, &carried), GM_ERR_OK);
    const tagGPosition axis = McTransformPosition(carried, tagGPosition{7, 0, 6});
    EXPECT_NEAR(axis.y, 0, 1e-12);
    EXPECT_NEAR(axis.z, 6, 1e-12);
    ASSERT_EQ(FuAskSheetMetalMatrix2(bottomData, &kept), GM_ERR_OK);
    EXPECT_NEAR(McTransformPosition(kept, tagGPosition{0, 1, 3}).y, -3, 1e-12);
}
