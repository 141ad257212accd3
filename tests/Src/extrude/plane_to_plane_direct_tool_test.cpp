// The plane-to-plane tool cut back to its two limit planes: built directly
// from the swept prism (the default) or split by the limit sheets in OCCT,
// the feature comes out the same (status, feature error, volume, face and
// edge tags, face names, loosest precision), and each volume is the hand
// figure.
#include <gmkernel/gm.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"

using namespace tbhost;

namespace {

constexpr double kDirectToolPi = 3.14159265358979323846;

struct ToolOutcome {
    HRESULT status = S_OK;
    int featureError = 0;
    double volume = 0.0;
    double precision = 0.0;
    std::vector<int> faceTags, edgeTags;  // counted from the block body's tag
    std::vector<std::vector<int>> names;
    bool valid = false;
};

// A profile on the plane z = from: a rectangle, a circle (r > 0) about
// (x, y) drawn as two half arcs, or a square turned by 45 degrees (r < 0)
// with its corners -r from (x, y).
struct Outline {
    double x, y, w, h;
    double r;
};

struct ToolRow {
    const char* name;
    bool boss;
    Outline first;   // the feature checked
    double from, to;
    const Outline* before;  // a pocket from 12 to 4 cut first, or none
    bool direct;            // the tool is cut back directly (lines along the axes, levels landing exactly)
    int featureError;
    double volume;  // of the block after the feature(s)
};

ComPtr<HostFeature> AddPlaneToPlane(HostDocument* doc, bool boss, const Outline& o, double from, double to) {
    const double z = from;
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    if (o.r > 0) {
        p->Arc({o.x + o.r, o.y, z}, {o.x - o.r, o.y, z}, {o.x, o.y, z});
        p->Arc({o.x - o.r, o.y, z}, {o.x + o.r, o.y, z}, {o.x, o.y, z});
    } else if (o.r < 0) {
        const double d = -o.r;
        p->Line({o.x + d, o.y, z}, {o.x, o.y + d, z}).Line({o.x, o.y + d, z}, {o.x - d, o.y, z});
        p->Line({o.x - d, o.y, z}, {o.x, o.y - d, z}).Line({o.x, o.y - d, z}, {o.x + d, o.y, z});
    } else {
        const double x1 = o.x + o.w, y1 = o.y + o.h;
        p->Line({o.x, o.y, z}, {x1, o.y, z}).Line({x1, o.y, z}, {x1, y1, z});
        p->Line({x1, y1, z}, {o.x, y1, z}).Line({o.x, y1, z}, {o.x, o.y, z});
    }
    const char* function = boss ? "JMProtrusionFunction" : "JMCutoutFunction";
    auto f = doc->AddFeature(function, boss ? 1 : 3, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
    args->Value(3, 15).Value(4, 2);
    auto a = doc->AddRefPlane(MakePlaneRecord({0, 0, from}, {0, 0, 1}, {1, 0, 0}));
    auto b = doc->AddRefPlane(MakePlaneRecord({0, 0, to}, {0, 0, 1}, {1, 0, 0}));
    args->Set(9, static_cast<IJRefPlane*>(a.Get()), IJRefPlane::iid);
    args->Set(10, static_cast<IJRefPlane*>(b.Get()), IJRefPlane::iid);
    f->SetRecompute(function, std::move(args));
    return f;
}

std::vector<int> TagsFrom(int n, int* tags, int base) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(tags[i] - base);
    GM_MEMORY_free(tags);
    return out;
}

ToolOutcome FeatureOn40x30x10(const ToolRow& row, int mode, long* taken) {
    int previous = 0;
    long before = 0;
    GM_TEST_prism_split(mode, &previous, &before, nullptr);
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40, 30, 10);
    EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int blockBody = doc->Part()->Body();
    if (row.before) {
        auto first = AddPlaneToPlane(doc.Get(), false, *row.before, 12, 4);
        EXPECT_EQ(doc->Recompute(first.Get()).status, S_OK);
    }
    auto f = AddPlaneToPlane(doc.Get(), row.boss, row.first, row.from, row.to);
    const RecomputeResult r = doc->Recompute(f.Get());
    ToolOutcome out;
    out.status = r.status;
    out.featureError = r.featureError;
    const int body = doc->Part()->Body();
    out.volume = BodyVolume(body);
    GM_BODY_ask_loosest_precision(body, &out.precision);
    int n = 0;
    int* tags = nullptr;
    GM_BODY_ask_faces(body, &n, &tags);
    out.faceTags = TagsFrom(n, tags, blockBody);
    GM_BODY_ask_edges(body, &n, &tags);
    out.edgeTags = TagsFrom(n, tags, blockBody);
    out.names = SortedFaceNames(body);
    out.valid = KernelBodyValid(body);
    long after = 0;
    GM_TEST_prism_split(previous, nullptr, &after, nullptr);
    *taken = after - before;
    return out;
}

}  // namespace

TEST(PlaneToPlaneDirectTool, DirectCutToolAndSheetSplitGiveTheSameFeature) {
    const Outline square{5, 5, 10, 10, 0};
    const double disc = kDirectToolPi * 16.0;  // a circle of radius 4
    const ToolRow rows[] = {
        {"pocket inside the top", false, square, 12, 4, nullptr, true, 0, 12000 - 600},
        {"pocket with its planes the other way round", false, square, 4, 12, nullptr, true, 0, 12000 - 600},
        {"pocket over the block's edge", false, {35, 5, 10, 10, 0}, 12, 4, nullptr, true, 0, 12000 - 300},
        {"pocket through the block", false, square, 12, -2, nullptr, false, 0, 12000 - 1000},
        {"round pocket", false, {20, 15, 0, 0, 4}, 12, 4, nullptr, false, 0, 12000 - 6 * disc},
        {"pocket breaking into another's rim", false, {10, 10, 10, 10, 0}, 12, 6, &square, true, 0,
         12000 - 600 - 300},
        {"pocket of a turned square", false, {20, 15, 0, 0, -5}, 12, 4, nullptr, false, 0, 12000 - 6 * 50},
        {"pocket above the block", false, square, 20, 15, nullptr, true, 206, 12000},
        {"boss on the top face", true, square, 10, 15, nullptr, true, 0, 12000 + 500},
        {"round boss through the top face", true, {20, 15, 0, 0, 4}, 5, 15, nullptr, false, 0, 12000 + 5 * disc},
    };
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.name);
        long takenWarm = 0, takenSheets = 0, takenDirect = 0;
        // The first document of a run makes the session's own entities once:
        // the tags compared are those of the second and third.
        FeatureOn40x30x10(row, 1, &takenWarm);
        const ToolOutcome sheets = FeatureOn40x30x10(row, 0, &takenSheets);
        const ToolOutcome direct = FeatureOn40x30x10(row, 1, &takenDirect);
        EXPECT_EQ(takenSheets, 0);
        // (taken only where the start face's corners moved onto each sheet
        // land on its plane exactly)
        if (row.direct) {
            EXPECT_GE(takenDirect, 1);
        }
        EXPECT_EQ(direct.featureError, row.featureError);
        EXPECT_EQ(direct.status, row.featureError ? JM_E_RECOMPUTE_FAILED : S_OK);
        EXPECT_NEAR(direct.volume, row.volume, 1e-6);
        EXPECT_TRUE(direct.valid);
        EXPECT_EQ(direct.status, sheets.status);
        EXPECT_EQ(direct.featureError, sheets.featureError);
        EXPECT_NEAR(direct.volume, sheets.volume, 1e-9);
        // The direct tool's cut edges are the start edges moved exactly; a
        // later boolean may measure them a few 1e-11 apart from the split's.
        // The direct tool's cut edges are the start edges moved (lines from
        // the moved start points); the split's are the planes' intersection
        // lines, parametrised from another origin. At the same places and
        // tolerances, a later boolean on the result may measure them some
        // 1e-11 apart (the rim row: 5.1e-6 and 5.1e-6 + 6e-11).
        EXPECT_NEAR(direct.precision, sheets.precision, 1e-9);
        EXPECT_EQ(direct.faceTags, sheets.faceTags);
        EXPECT_EQ(direct.edgeTags, sheets.edgeTags);
        EXPECT_EQ(direct.names, sheets.names);
    }
}

// In the compare mode every direct tool agrees with the sheets' split: its
// faces, edges and vertices in the same order, at the same places, with the
// same tolerances and orientations; the same volume and area; the same
// images of the prism's faces and edges and of the sheets' faces.
TEST(PlaneToPlaneDirectTool, CompareModeFindsNoDifference) {
    long before = 0, mismatchesBefore = 0, after = 0, mismatchesAfter = 0;
    int previous = 0;
    GM_TEST_prism_split(-1, nullptr, &before, &mismatchesBefore);
    const Outline square{5, 5, 10, 10, 0};
    const ToolRow rows[] = {
        {"pocket", false, square, 12, 4, nullptr, true, 0, 0},
        {"pocket with its planes the other way round", false, square, 4, 12, nullptr, true, 0, 0},
        {"pocket breaking into another's rim", false, {10, 10, 10, 10, 0}, 12, 6, &square, true, 0, 0},
        {"boss", true, square, 5, 15, nullptr, true, 0, 0},
    };
    for (const ToolRow& row : rows) {
        SCOPED_TRACE(row.name);
        long taken = 0;
        const ToolOutcome out = FeatureOn40x30x10(row, 2, &taken);
        EXPECT_EQ(out.status, S_OK);
        EXPECT_GE(taken, 1);
    }
    GM_TEST_prism_split(-1, &previous, &after, &mismatchesAfter);
    EXPECT_EQ(mismatchesAfter, mismatchesBefore);
    EXPECT_GT(after, before);
}
