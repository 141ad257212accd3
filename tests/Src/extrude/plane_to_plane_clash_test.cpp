// Plane-to-plane pockets and bosses whose tool misses, touches, crosses or
// lies inside the block: the cheap clash verdict and the whole clash test
// give the same outcome (status, feature error, volume, faces, face tags and
// names), and each outcome's volume is the hand figure.
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"

using namespace tbhost;

namespace {

struct ClashOutcome {
    HRESULT status = S_OK;
    int featureError = 0;
    double volume = 0.0;
    std::vector<int> faceTags;  // counted from the block body's tag
    std::vector<std::vector<int>> names;
    bool valid = false;
};

struct ClashRow {
    const char* name;
    bool boss;
    double x, y, w, h;  // the profile's rectangle, drawn on the from plane
    double from, to;    // the limit planes' heights
    int featureError;
    double volume;  // of the block after the feature
};

ClashOutcome PlaneToPlaneOn40x30x10(const ClashRow& row, bool quick) {
    int previous = 0;
    GM_TEST_quick_clash(quick ? 1 : 0, &previous);
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40, 30, 10);
    EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int blockBody = doc->Part()->Body();
    const double z = row.from;
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    const double x1 = row.x + row.w, y1 = row.y + row.h;
    p->Line({row.x, row.y, z}, {x1, row.y, z}).Line({x1, row.y, z}, {x1, y1, z});
    p->Line({x1, y1, z}, {row.x, y1, z}).Line({row.x, y1, z}, {row.x, row.y, z});
    const char* function = row.boss ? "JMProtrusionFunction" : "JMCutoutFunction";
    auto f = doc->AddFeature(function, row.boss ? 1 : 3, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
    args->Value(3, 15).Value(4, 2);
    auto a = doc->AddRefPlane(MakePlaneRecord({0, 0, row.from}, {0, 0, 1}, {1, 0, 0}));
    auto b = doc->AddRefPlane(MakePlaneRecord({0, 0, row.to}, {0, 0, 1}, {1, 0, 0}));
    args->Set(9, static_cast<IJRefPlane*>(a.Get()), IJRefPlane::iid);
    args->Set(10, static_cast<IJRefPlane*>(b.Get()), IJRefPlane::iid);
    f->SetRecompute(function, std::move(args));
    const RecomputeResult r = doc->Recompute(f.Get());
    ClashOutcome out;
    out.status = r.status;
    out.featureError = r.featureError;
    const int body = doc->Part()->Body();
    out.volume = BodyVolume(body);
    int n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) out.faceTags.push_back(faces[i] - blockBody);
    GM_MEMORY_free(faces);
    out.names = SortedFaceNames(body);
    out.valid = KernelBodyValid(body);
    GM_TEST_quick_clash(previous, nullptr);
    return out;
}

}  // namespace

TEST(PlaneToPlaneClash, CheapVerdictAndWholeTestGiveTheSameFeature) {
    const ClashRow rows[] = {
        {"pocket inside the top", false, 5, 5, 10, 10, 12, 4, 0, 12000 - 600},
        {"pocket over the block's edge", false, 35, 5, 10, 10, 12, 4, 0, 12000 - 300},
        {"pocket through the block", false, 5, 5, 10, 10, 12, -2, 0, 12000 - 1000},
        {"pocket above the block", false, 5, 5, 10, 10, 20, 15, 206, 12000},
        {"pocket under the block", false, 5, 5, 10, 10, -5, -10, 206, 12000},
        {"pocket down onto the top face", false, 5, 5, 10, 10, 15, 10, 206, 12000},
        {"pocket beside the block, sharing its side", false, 40, 5, 10, 10, 12, 4, 206, 12000},
        {"boss on the top face", true, 5, 5, 10, 10, 10, 15, 0, 12000 + 500},
        {"boss through the top face", true, 5, 5, 10, 10, 5, 15, 0, 12000 + 500},
        {"boss inside the block", true, 5, 5, 10, 10, 8, 2, 215, 12000},
    };
    for (const ClashRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The first document of a run makes the session's own entities once:
        // the tags compared are those of the second and third.
        PlaneToPlaneOn40x30x10(row, true);
        const ClashOutcome whole = PlaneToPlaneOn40x30x10(row, false);
        const ClashOutcome quick = PlaneToPlaneOn40x30x10(row, true);
        EXPECT_EQ(quick.featureError, row.featureError);
        EXPECT_EQ(quick.status, row.featureError ? JM_E_RECOMPUTE_FAILED : S_OK);
        EXPECT_NEAR(quick.volume, row.volume, 1e-6);
        EXPECT_TRUE(quick.valid);
        EXPECT_EQ(quick.status, whole.status);
        EXPECT_EQ(quick.featureError, whole.featureError);
        EXPECT_NEAR(quick.volume, whole.volume, 1e-9);
        EXPECT_EQ(quick.faceTags, whole.faceTags);
        EXPECT_EQ(quick.names, whole.names);
    }
}
