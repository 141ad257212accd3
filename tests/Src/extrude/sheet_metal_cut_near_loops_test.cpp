// The sheet-metal cut on plates with holes, with its side sheets made of
// every loop of the plate's faces (switch 0) and without the loops clear of
// the tool (1, and 2 which also sets the pieces of both beside each other):
// the feature comes out the same in every setting, with the holes far from
// the tool, crossed by it, inside it or touching it, over the plate's edge,
// on the mid-surface and open routes, and when the tool misses the plate.
#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_sheet_near.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "holed_plate_fixture.h"
#include "partition_snapshot.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

constexpr int kNearThroughAll = 16, kNearFinite = 13, kNearToNext = 14;
constexpr int kNearBothFaces = 1, kNearMidSurface = 182;
constexpr int kNearToolMissesThePlate = 204;

// A cut of the 100 x 100 x 2 plate with holes 2 x 2 through it, ten to a
// row 4 apart, the first at (55, 55): a rectangle on the top (or, open, a
// notch of three sides running out over the far edge y = 100).
struct NearLoopCut {
    const char* name;
    int holes;
    double x, y, w, h;
    int extent = kNearThroughAll, option = kNearBothFaces;
    bool open = false;
    double volume = 0.0;  // 0: the cut fails with featureError
    int featureError = 0;
    double volumeTolerance = 1e-6;  // a gap to a hole under the kernel's tolerance closes
    double z = 2.0;                 // the profile's plane
    int side = 1;
    bool line = false;  // open: one line (x, y) to (x + w, y + h) instead of the notch
    double slant = 0;   // closed: a slot of this width from (x, y) to (x + w, y + h) instead of the rectangle
};

// The cut's outcome and how many "differ" reports it wrote on stderr.
struct NearLoopOutcome : holed_plate::CutOutcome {
    int differ = 0;
};

class SheetMetalCutNearLoops : public holed_plate::HoledPlate {
protected:
    void SetUp() override { GM_TEST_sheet_near_loops(-1, &previous_); }
    void TearDown() override { GM_TEST_sheet_near_loops(previous_, nullptr); }

    ComPtr<HostFeature> Cut(const NearLoopCut& c) {
        ComPtr<HostProfile> p;
        if (c.open && c.line) {
            p = doc_->AddProfile(MakePlaneRecord({0, 0, 2}, {0, 0, 1}, {1, 0, 0}));
            p->Line({c.x, c.y, 2}, {c.x + c.w, c.y + c.h, 2});
        } else if (c.open) {
            p = Notch(c.x, c.y, c.w, c.h);
        } else if (c.slant > 0) {
            p = doc_->AddProfile(MakePlaneRecord({0, 0, c.z}, {0, 0, 1}, {1, 0, 0}));
            const double len = std::hypot(c.w, c.h), nx = -c.h / len * c.slant / 2, ny = c.w / len * c.slant / 2;
            const tagGPosition k[4] = {{c.x + nx, c.y + ny, c.z}, {c.x - nx, c.y - ny, c.z},
                                       {c.x + c.w - nx, c.y + c.h - ny, c.z}, {c.x + c.w + nx, c.y + c.h + ny, c.z}};
            for (int i = 0; i < 4; ++i) p->Line(k[i], k[(i + 1) % 4]);
        } else {
            p = Rectangle(c.x, c.y, c.w, c.h, c.z);
        }
        return SheetMetalCut(p, c.extent, c.side, c.option, c.open, c.extent == kNearFinite ? 10.0 : 0.0);
    }

    NearLoopOutcome Run(const NearLoopCut& c, int mode) {
        GM_TEST_sheet_near_loops(mode, nullptr);
        doc_ = HostDocument::Create();
        Plate(c.holes);
        const std::vector<int> before = holed_plate::PartTags(Body());
        const PartitionSnapshot snapshot = PartitionSnapshot::Of(doc_->Partition());
        auto cut = Cut(c);
        testing::internal::CaptureStderr();
        const RecomputeResult r = doc_->Recompute(cut.Get());
        const std::string err = testing::internal::GetCapturedStderr();
        NearLoopOutcome out;
        static_cast<holed_plate::CutOutcome&>(out) = holed_plate::CutOutcomeOf(r, Body(), before);
        for (size_t at = err.find("differ"); at != std::string::npos; at = err.find("differ", at + 1)) ++out.differ;
        if (FAILED(r.status)) ExpectPartitionAsBefore(snapshot);
        return out;
    }

    // The cut with the near sheets, and compared with the whole sheets, as
    // it came out with every loop; the comparing setting reports nothing.
    void ExpectOtherSettingsAlike(const NearLoopCut& c, const NearLoopOutcome& whole) {
        holed_plate::ExpectSameCutOutcome(whole, Run(c, 1), "the loops near the tool only");
        const NearLoopOutcome compared = Run(c, 2);
        holed_plate::ExpectSameCutOutcome(whole, compared, "compared with the whole sheets");
        EXPECT_EQ(compared.differ, 0);
    }

    int previous_ = 1;
};

// Every case in the three settings: the same feature, its volume as worked
// out by hand, and no difference reported by the compare setting.
TEST_F(SheetMetalCutNearLoops, EverySettingGivesTheSameCut) {
    const NearLoopCut cases[] = {
        {"no holes", 0, 10, 10, 20, 10, kNearThroughAll, kNearBothFaces, false, 20000.0 - 400.0},
        {"ten holes far from the tool", 10, 10, 10, 20, 10, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 400},
        {"a hundred holes far from the tool", 100, 10, 10, 20, 10, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 800 - 400},
        // x 54..64, y 50..56: across holes 0 and 1 (2 x 1 each inside the
        // tool) and over the side of hole 2 (1 x 1)
        {"a tool crossing three holes", 10, 54, 50, 10, 6, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 2 * 55},
        {"a tool holding a hole whole", 10, 54, 54, 4, 4, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 2 * 12},
        {"a tool touching a hole's side", 10, 57, 50, 1.5, 10, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 30},
        // just clear of hole 0's side x = 57: within and beyond the margin
        // the sheet keeps a hole by
        {"a tool 5e-6 clear of a hole", 10, 57.000005, 50, 1.499995, 10, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 2 * 1.499995 * 10, 0, 1e-4},
        {"a tool 2e-5 clear of a hole", 10, 57.00002, 50, 1.49998, 10, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 2 * 1.49998 * 10, 0, 1e-4},
        {"a tool over the plate's corner", 10, 90, -5, 20, 15, kNearThroughAll, kNearBothFaces, false,
         20000.0 - 80 - 200},
        {"a finite tool crossing three holes", 10, 54, 50, 10, 6, kNearFinite, kNearBothFaces, false,
         20000.0 - 80 - 110},
        // from a profile 8 above the plate down to the next face
        {"to the next face, crossing three holes", 10, 54, 50, 10, 6, kNearToNext, kNearBothFaces, false,
         20000.0 - 80 - 110, 0, 1e-6, 10.0, 1},
        {"mid-surface, holes far", 100, 10, 10, 20, 10, kNearThroughAll, kNearMidSurface, false,
         20000.0 - 800 - 400},
        {"mid-surface, crossing three holes", 10, 54, 50, 10, 6, kNearThroughAll, kNearMidSurface, false,
         20000.0 - 80 - 110},
        // x 52..62 from y 80 out over the edge: 2 columns of holes, rows
        // crossed by 1, 2, 2 and 2 in y
        {"an open notch over holes", 100, 52, 80, 10, 25, kNearThroughAll, kNearBothFaces, true,
         20000.0 - 800 - 344},
        {"a tool missing the plate", 10, 200, 20, 20, 10, kNearThroughAll, kNearBothFaces, false, 0.0,
         kNearToolMissesThePlate},
    };
    for (const NearLoopCut& c : cases) {
        SCOPED_TRACE(c.name);
        const NearLoopOutcome whole = Run(c, 0);
        if (c.volume > 0) {
            ASSERT_EQ(whole.status, S_OK) << "feature error " << whole.featureError;
            EXPECT_NEAR(whole.volume, c.volume, c.volumeTolerance);
            EXPECT_TRUE(whole.valid);
        } else {
            EXPECT_EQ(whole.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(whole.featureError, c.featureError);
            EXPECT_NEAR(whole.volume, 20000.0 - 8.0 * c.holes, 1e-6);
        }
        ExpectOtherSettingsAlike(c, whole);
    }
}

// An open profile of one line across the plate: the side cut off runs to
// the plate's edge, far beyond the box of the tool (a wall as thin as the
// line), and holds holes clear of that box. Three rows of holes (y 55 to
// 65): the slanted line's box (y 40 to 60) holds the first two, and the
// line crosses the corner of the first row's last hole.
TEST_F(SheetMetalCutNearLoops, OpenLineAcrossThePlateCutsTheSameInEverySetting) {
    NearLoopCut base{"", 30, -10, 50, 120, 0, kNearThroughAll, kNearBothFaces, true};
    base.line = true;
    NearLoopCut slanted = base, mid = base;
    slanted.y = 40;
    slanted.h = 20;
    mid.option = kNearMidSurface;
    const std::pair<const char*, NearLoopCut> cases[] = {
        {"side 1", base}, {"slanted", slanted}, {"mid-surface", mid}};
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        const NearLoopOutcome whole = Run(c, 0);
        ASSERT_EQ(whole.status, S_OK) << "feature error " << whole.featureError;
        EXPECT_TRUE(whole.valid);
        ExpectOtherSettingsAlike(c, whole);
    }
}

// Slanted slots across the field of holes: the tool's box holds many holes
// its thin region never reaches, and the slot crosses some of them (five
// rows of holes, y 55 to 73, under the slot's lower half).
TEST_F(SheetMetalCutNearLoops, SlantedSlotsCutTheSameInEverySetting) {
    NearLoopCut slot{"", 50, 52, 52, 42, 42, kNearThroughAll, kNearBothFaces, false};
    slot.slant = 1.0;
    NearLoopCut between = slot, finite = slot, mid = slot;
    between.x = 53.5;
    between.y = 50.5;
    finite.extent = kNearFinite;
    mid.option = kNearMidSurface;
    const std::pair<const char*, NearLoopCut> cases[] = {
        {"slot across holes", slot}, {"slot beside holes", between}, {"finite slot", finite}, {"mid-surface slot", mid}};
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        const NearLoopOutcome whole = Run(c, 0);
        ASSERT_EQ(whole.status, S_OK) << "feature error " << whole.featureError;
        EXPECT_TRUE(whole.valid);
        ExpectOtherSettingsAlike(c, whole);
    }
}

}  // namespace
