// The sheet-metal cutout regenerated on plates with holes, with the kernel
// boolean's inside-out test of its solids left to the boolean
// (TARNBROOK_INSIDE_OUT at 0) and run before it with the plate's answer
// remembered (1, the default; the regeneration finds the plate's answer from
// the recompute): the results agree bit for bit (status, feature error,
// volume, box, faces and their names, validity), and a cut that fails leaves
// the plate as it was in both.
#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/host.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"

using namespace tbhost;

namespace sheet_metal_inside_out {

struct Case {
    const char* name;
    int holes;  // 2 x 2 through the plate, 25 to a row from (2, 2) at a pitch of 4
    double x0, y0, w, h;  // the cut's rectangle on the plate's top
    double volume;        // expected after the cut (0: a failing cut)
    int featureError;     // of a failing cut
};

struct Outcome {
    HRESULT status = S_OK;
    int featureError = 0;
    double volume = 0;
    GM_box_t box{};
    int faces = 0;
    std::vector<std::vector<int>> names;
    bool valid = false;
    bool operator==(const Outcome& o) const {
        return status == o.status && featureError == o.featureError &&
               std::memcmp(&volume, &o.volume, sizeof volume) == 0 && std::memcmp(&box, &o.box, sizeof box) == 0 &&
               faces == o.faces && names == o.names && valid == o.valid;
    }
};

struct CutRun {
    Outcome plate, recomputed, regenerated;
    long remembered = 0;  // the inside-out answers taken from a remembered solid
    long tested = 0;      // the solids tested for being inside out
};

Outcome outcomeOf(int body, const RecomputeResult& r) {
    Outcome o;
    o.status = r.status;
    o.featureError = r.featureError;
    o.volume = BodyVolume(body);
    EXPECT_EQ(GM_TOPOL_find_box(body, &o.box), GM_ERR_OK);
    o.faces = BodyFaceCount(body);
    o.names = SortedFaceNames(body);
    o.valid = KernelBodyValid(body);
    return o;
}

// The 100 x 50 x 2 plate of a sheet-metal part with its holes, cut by the
// through-all cutout on both faces; recomputed, then regenerated.
CutRun cutPlate(const Case& c, int mode) {
    int before = 0;
    long remembered0 = 0, remembered1 = 0, tested0 = 0, tested1 = 0;
    GM_TEST_inside_out(mode, &before, &remembered0, &tested0, nullptr, nullptr);
    CutRun run;
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto rectangle = [&](double x0, double y0, double w, double h, double z) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x0, y0, z}, {x0 + w, y0, z}).Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z}).Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    };
    auto plate = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(plate.Get()), IJFeature::iid);
    auto base = rectangle(0, 0, 100, 50, 0.0);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 2.0);
    plate->SetRecompute("JMProtrusionFunction", std::move(args));
    EXPECT_EQ(doc->Recompute(plate.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    if (c.holes > 0) {
        EXPECT_EQ(GM_TEST_cut_pocket_grid(body, c.holes, 25, 4, 2, 2, 2, 2), GM_ERR_OK);
    }
    FuSheetMetalBodyData data{1, 2.0, 1.0, 0.44};
    EXPECT_EQ(FuSetSheetMetalBodyData(body, &data), GM_ERR_OK);
    int n = 0;
    int* faces = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    for (int i = 0; i < n; ++i) {
        GM_box_t b{};
        EXPECT_EQ(GM_TOPOL_find_box(faces[i], &b), GM_ERR_OK);
        if (b.coord[2] > 2.0 - 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 1);
        if (b.coord[5] < 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 2);
    }
    GM_MEMORY_free(faces);
    run.plate = outcomeOf(body, RecomputeResult{});

    auto cut = doc->AddFeature("JMSheetMetalCutoutFunction", 3, 13);
    auto cargs = std::make_unique<ArgTable>(14);
    cargs->Set(0, static_cast<IJFeature*>(cut.Get()), IJFeature::iid);
    auto target = doc->AddPartTarget();
    cargs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    auto profile = rectangle(c.x0, c.y0, c.w, c.h, 2.0);
    cargs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    cargs->Value(3, 16).Value(4, 1).Value(12, 1);
    cut->SetRecompute("JMSheetMetalCutoutFunction", std::move(cargs));
    run.recomputed = outcomeOf(doc->Part()->Body(), doc->Recompute(cut.Get()));
    run.regenerated = outcomeOf(doc->Part()->Body(), doc->Regenerate(cut.Get()));
    GM_TEST_inside_out(before, nullptr, &remembered1, &tested1, nullptr, nullptr);
    run.remembered = remembered1 - remembered0;
    run.tested = tested1 - tested0;
    return run;
}

const Case kCases[] = {
    {"Plate", 0, 40, 20, 20, 10, 9600, 0},
    {"PlateWith10Holes", 10, 40, 20, 20, 10, 9520, 0},
    {"PlateWith100Holes", 100, 40, 20, 20, 10, 8800, 0},
    // over the hole at (38..40, 2..4) whole and three others in part: 36 of
    // the top less 4, 2, 2 and 1
    {"CutThroughAHole", 100, 37, 1, 6, 6, 9146, 0},
    // over the plate's edge: 10 x 10 of the plate taken
    {"CutAtThePlatesEdge", 10, 90, 20, 20, 10, 9720, 0},
    {"CutThatTakesTheWholePlate", 10, 0, 0, 100, 50, 0, 216},
    {"CutThatMissesThePlate", 10, 200, 20, 20, 10, 0, 204},
};

class SheetMetalCutInsideOut : public ::testing::TestWithParam<Case> {};

TEST_P(SheetMetalCutInsideOut, RegeneratesAlikeWithTheAnswerRemembered) {
    const Case& c = GetParam();
    const CutRun whole = cutPlate(c, 0);
    const CutRun remembered = cutPlate(c, 1);
    EXPECT_TRUE(remembered.plate == whole.plate);
    EXPECT_TRUE(remembered.recomputed == whole.recomputed);
    EXPECT_TRUE(remembered.regenerated == whole.regenerated);
    EXPECT_EQ(whole.remembered, 0);
    if (c.featureError == 0) {
        EXPECT_EQ(whole.recomputed.status, S_OK) << whole.recomputed.featureError;
        EXPECT_NEAR(whole.recomputed.volume, c.volume, 1e-6);
        EXPECT_TRUE(whole.recomputed.valid);
        EXPECT_TRUE(whole.regenerated == whole.recomputed);
        if (c.holes == 0) {
            // the plate a feature made passed the check after it, and the
            // cut's solid is checked on such a part: both known valid and
            // facing out, no solid needs the test
            EXPECT_EQ(remembered.tested, 0);
        } else {
            // the regeneration found the plate's answer from the recompute
            EXPECT_GE(remembered.remembered, 1);
        }
    } else {
        // refused with its code, the plate left as it was
        for (const Outcome* o : {&whole.recomputed, &whole.regenerated}) {
            EXPECT_EQ(o->status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(o->featureError, c.featureError);
            Outcome unchanged = whole.plate;
            unchanged.status = o->status;
            unchanged.featureError = o->featureError;
            EXPECT_TRUE(*o == unchanged);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetMetalCutInsideOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace sheet_metal_inside_out
