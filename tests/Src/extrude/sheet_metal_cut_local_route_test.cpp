// The sheet-metal cut on a plate that passed the validity check (as every
// feature's result has): its cut solid, checked as it goes into the
// subtraction, lets the kernel subtract it through the plate's faces near it
// only. With the kernel's local boolean off (the whole bodies' boolean
// always) and on, the feature comes out the same: status, feature error,
// volume to the bit (to the last bit in one case, see lastBitOfVolume),
// face, edge and vertex counts, face areas and names,
// surviving tags and validity, recomputed and regenerated, with holes far
// from the cut, crossed by it, at the plate's edge, on the mid-surface,
// open and to-next routes, and for a cut that fails (the plate left as it
// was). Only the entities made anew may come in another order and under
// other numbers.
#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_known_valid.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "holed_plate_fixture.h"
#include "partition_snapshot.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

constexpr int kRouteThroughAll = 16, kRouteToNext = 14;
constexpr int kRouteBothFaces = 1, kRouteMidSurface = 182;
constexpr int kRouteToolMissesThePlate = 204;

// A cut of the 100 x 100 x 2 plate with holes 2 x 2 through it, ten to a
// row 4 apart, the first at (55, 55): a rectangle on the top (or, open, a
// notch of three sides running out over the far edge y = 100).
struct RouteCut {
    const char* name;
    int holes;
    double x, y, w, h;
    int extent = kRouteThroughAll, option = kRouteBothFaces;
    bool open = false;
    double volume = 0.0;  // 0: the cut fails with featureError
    int featureError = 0;
    bool local = true;  // the local route takes the subtraction
    double z = 2.0;     // the profile's plane
    // The local route's volume may differ from the whole boolean's in its
    // last bit (one unit in the last place, everything else the same): the
    // plate's end face split by a side of the cut lying on it.
    bool lastBitOfVolume = false;
};

using holed_plate::CutOutcome;

class SheetMetalCutLocalRoute : public holed_plate::HoledPlate {
protected:
    void SetUp() override { GM_TEST_local_boolean(-1, &previous_, nullptr, nullptr); }
    void TearDown() override { GM_TEST_local_boolean(previous_, nullptr, nullptr, nullptr); }

    ComPtr<HostFeature> Cut(const RouteCut& c) {
        const ComPtr<HostProfile> p = c.open ? Notch(c.x, c.y, c.w, c.h) : Rectangle(c.x, c.y, c.w, c.h, c.z);
        return SheetMetalCut(p, c.extent, 1, c.option, c.open);
    }

    struct Run {
        CutOutcome recomputed, regenerated;
        int taken = 0;     // subtractions the local route made
        int fellBack = 0;  // subtractions it tried and left to the whole boolean
    };

    Run RunCut(const RouteCut& c, int local) {
        GM_TEST_local_boolean(local, nullptr, nullptr, nullptr);
        doc_ = HostDocument::Create();
        Run run;
        Plate(c.holes, true);
        const std::vector<int> before = holed_plate::PartTags(Body());
        const PartitionSnapshot snapshot = PartitionSnapshot::Of(doc_->Partition());
        auto cut = Cut(c);
        int taken0 = 0, taken1 = 0, fell0 = 0, fell1 = 0;
        GM_TEST_local_boolean(-1, nullptr, &taken0, &fell0);
        run.recomputed = holed_plate::CutOutcomeOf(doc_->Recompute(cut.Get()), Body(), before);
        if (FAILED(run.recomputed.status)) ExpectPartitionAsBefore(snapshot);
        run.regenerated = holed_plate::CutOutcomeOf(doc_->Regenerate(cut.Get()), Body(), before);
        if (FAILED(run.regenerated.status)) ExpectPartitionAsBefore(snapshot);
        GM_TEST_local_boolean(-1, nullptr, &taken1, &fell1);
        run.taken = taken1 - taken0;
        run.fellBack = fell1 - fell0;
        return run;
    }

    int previous_ = 1;
};

TEST_F(SheetMetalCutLocalRoute, TheLocalSubtractionGivesTheWholeBooleansCut) {
    const RouteCut cases[] = {
        // the plate's two sides, a third of its six faces, are too large a
        // share of it for the local route: the whole boolean makes it
        {"no holes", 0, 10, 10, 20, 10, kRouteThroughAll, kRouteBothFaces, false, 20000.0 - 400.0, 0, false},
        {"ten holes far from the cut", 10, 10, 10, 20, 10, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 400},
        {"a hundred holes far from the cut", 100, 10, 10, 20, 10, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 800 - 400},
        // x 54..64, y 50..56: across holes 0 and 1 (2 x 1 each inside the
        // cut) and over the side of hole 2 (1 x 1)
        {"a cut crossing three holes", 100, 54, 50, 10, 6, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 800 - 2 * 55},
        {"a cut holding a hole whole", 10, 54, 54, 4, 4, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 2 * 12},
        {"a cut touching a hole's side", 10, 57, 50, 1.5, 10, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 30},
        {"a cut over the plate's corner", 10, 90, -5, 20, 15, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 200},
        // from a profile 8 above the plate down to the next face
        {"to the next face, crossing three holes", 10, 54, 50, 10, 6, kRouteToNext, kRouteBothFaces, false,
         20000.0 - 80 - 110, 0, true, 10.0},
        {"mid-surface, holes far", 100, 10, 10, 20, 10, kRouteThroughAll, kRouteMidSurface, false,
         20000.0 - 800 - 400},
        {"mid-surface, crossing three holes", 10, 54, 50, 10, 6, kRouteThroughAll, kRouteMidSurface, false,
         20000.0 - 80 - 110},
        // x 52..62 from y 80 out over the edge: 2 columns of holes, rows
        // crossed by 1, 2, 2 and 2 in y
        {"an open notch over holes", 100, 52, 80, 10, 25, kRouteThroughAll, kRouteBothFaces, true,
         20000.0 - 800 - 344},
        // sides of the cut lying on faces of the plate: a hole's wall
        // (x = 57 over the hole's whole side), the plate's sides y = 0 and
        // x = 0, and its end x = 100, where the two routes' volumes differ in
        // the last bit (see lastBitOfVolume)
        {"a cut flush with a hole's wall", 10, 57, 55, 2, 2, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 8},
        {"a cut flush with the side y = 0", 10, 40, 0, 20, 5, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 200},
        {"a cut flush with the side x = 0", 10, 0, 20, 5, 10, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 100},
        {"a cut flush with the end x = 100", 10, 95, 20, 5, 10, kRouteThroughAll, kRouteBothFaces, false,
         20000.0 - 80 - 100, 0, true, 2.0, true},
        {"a cut touching the plate's end from outside", 10, 100, 20, 10, 10, kRouteThroughAll, kRouteBothFaces,
         false, 0.0, kRouteToolMissesThePlate, false},
        {"a cut missing the plate", 10, 200, 20, 20, 10, kRouteThroughAll, kRouteBothFaces, false, 0.0,
         kRouteToolMissesThePlate, false},
    };
    for (const RouteCut& c : cases) {
        SCOPED_TRACE(c.name);
        const Run whole = RunCut(c, 0);
        EXPECT_EQ(whole.taken, 0);
        for (const CutOutcome* o : {&whole.recomputed, &whole.regenerated}) {
            if (c.volume > 0) {
                ASSERT_EQ(o->status, S_OK) << "feature error " << o->featureError;
                EXPECT_NEAR(o->volume, c.volume, 1e-6);
                EXPECT_TRUE(o->valid);
            } else {
                EXPECT_EQ(o->status, JM_E_RECOMPUTE_FAILED);
                EXPECT_EQ(o->featureError, c.featureError);
                EXPECT_NEAR(o->volume, 20000.0 - 8.0 * c.holes, 1e-6);
            }
        }
        holed_plate::ExpectSameCutOutcome(whole.recomputed, whole.regenerated, "regenerated, the whole boolean");
        const Run local = RunCut(c, 1);
        holed_plate::ExpectSameCutOutcome(whole.recomputed, local.recomputed, "recomputed through the local route",
                               c.lastBitOfVolume);
        holed_plate::ExpectSameCutOutcome(whole.regenerated, local.regenerated, "regenerated through the local route",
                               c.lastBitOfVolume);
        // the recompute's subtraction and the regeneration's
        if (c.local) EXPECT_GE(local.taken, 2);
        else EXPECT_EQ(local.taken, 0);
        EXPECT_EQ(local.fellBack, 0);
    }
}

// A hold keeps a checked plate known valid however many other shapes pass
// the check meanwhile, and only a shape that passed is held.
TEST_F(SheetMetalCutLocalRoute, AHeldPlateStaysKnownValid) {
    doc_ = HostDocument::Create();
    Plate(10, true);
    int hold = 0;
    ASSERT_EQ(GM_BODY_hold_known_valid(Body(), &hold), GM_ERR_OK);
    EXPECT_GT(hold, 0);
    // twenty small blocks pass the check after it
    std::vector<GM_tag_t> blocks;
    for (int i = 0; i < 20; ++i) {
        GM_tag_t b = 0;
        ASSERT_EQ(GM_TEST_make_block(1.0 + i, 1, 1, &b), GM_ERR_OK);
        int faults = 0;
        ASSERT_EQ(GM_BODY_check(b, &faults, nullptr), GM_ERR_OK);
        blocks.push_back(b);
    }
    // a plate no check found valid is not held
    GM_tag_t unchecked = 0;
    ASSERT_EQ(GM_TEST_make_block(3, 3, 3, &unchecked), GM_ERR_OK);
    int none = -1;
    ASSERT_EQ(GM_BODY_hold_known_valid(unchecked, &none), GM_ERR_OK);
    EXPECT_EQ(none, 0);
    // still known: a second hold is given without a check
    int again = 0;
    ASSERT_EQ(GM_BODY_hold_known_valid(Body(), &again), GM_ERR_OK);
    EXPECT_GT(again, hold);
    EXPECT_EQ(GM_BODY_release_known_valid(hold), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_release_known_valid(again), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_release_known_valid(again), GM_ERR_OK);  // let go twice: nothing
    EXPECT_EQ(GM_BODY_release_known_valid(-1), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_hold_known_valid(Body(), nullptr), GM_ERR_bad_argument);
    int bad = -1;
    EXPECT_NE(GM_BODY_hold_known_valid(987654321, &bad), GM_ERR_OK);
    EXPECT_EQ(bad, 0);
    blocks.push_back(unchecked);
    GM_ENTITY_delete(static_cast<int>(blocks.size()), blocks.data());
}

}  // namespace
