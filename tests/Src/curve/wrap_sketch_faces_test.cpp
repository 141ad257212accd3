// The wrap sketch onto two faces of one cylinder, apart: a line wrapped
// across both gives pieces on each face, and the count of pieces along a
// sketch edge starts again on the second face.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "edge_figures.h"
#include "gmkernel/gm_pick.h"

using namespace tbhost;

namespace {

constexpr double kWfMm = 1e-3;
constexpr int kWfInputs = 9;
constexpr int kWfDone = 137;

std::vector<int> WfTopol(int body, int cls) {
    return AskTags(cls == GM_CLASS_edge ? GM_BODY_ask_edges : GM_BODY_ask_faces, body);
}

double WfEdgeMm(int e) { return EdgeLengthIn(e, kWfMm); }

int WfEdgeNear(int body, double x, double y, double z) { return EdgeNearestIn(body, x, y, z, kWfMm); }

std::vector<unsigned char> WfKey(int edge) { return BoundNameKey(edge, "WrapSketchTokenCompareFunc"); }

}  // namespace

// A cylinder of radius 20, 40 high, with a groove 2 deep round it from
// height 18 to 22 (a ring subtracted), made in the kernel as the part's
// body and named by its feature: its side is two faces on the one
// cylinder, both picked. On the plane x = 20 touching them (sketch x along
// y) an upright line from height 10 to 30 is crossed at 14 by a short one:
// it wraps to pieces of 4 and 4 on the lower face and 8 on the upper
// (nothing over the groove). The lower face's pieces are keyed {id} and
// {id, 1} with its token; on the upper face the count starts again: {id}
// with the upper face's token.
TEST(WrapSketchFaces, CountStartsAgainOnTheNextFace) {
    auto doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    auto owner = doc->AddPartTarget();
    GM_PARTITION_set_current(doc->Partition());
    // The seam away from the sketch, at -x.
    const GM_axis2_t axis{{{0, 0, 0}}, {{0, 0, 1}}, {{-1, 0, 0}}};
    const GM_CYL_sf_t outer{axis, 20 * kWfMm}, ring{axis, 25 * kWfMm}, inner{axis, 18 * kWfMm};
    int part = 0, band = 0, core = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&outer, GM_interval_t{{0, 40 * kWfMm}}, &part), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_create_solid_cyl(&ring, GM_interval_t{{18 * kWfMm, 22 * kWfMm}}, &band), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_create_solid_cyl(&inner, GM_interval_t{{17 * kWfMm, 23 * kWfMm}}, &core), GM_ERR_OK);
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(band, 1, &core, &n, &made), GM_ERR_OK);
    GM_MEMORY_free(made);
    made = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(part, 1, &band, &n, &made), GM_ERR_OK);
    GM_MEMORY_free(made);
    doc->Part()->SetBody(part);
    auto grooved = doc->AddFeature("Grooved", 1, 1);
    int groovedId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(grooved.Get()), &groovedId), S_OK);
    ASSERT_GE(NmNameResultBody(doc->Domain(), part, groovedId, 1, 1), 0);
    std::vector<int> sides;
    for (int f : WfTopol(part, GM_CLASS_face)) {
        int s = 0, c = 0;
        GM_CYL_sf_t sf{};
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &c) == GM_ERR_OK && c == GM_CLASS_cyl &&
            GM_CYL_ask(s, &sf) == GM_ERR_OK && std::fabs(sf.radius - 20 * kWfMm) < 1e-12)
            sides.push_back(f);
    }
    ASSERT_EQ(sides.size(), 2u);
    auto target = doc->AddSelection(sides);
    target->SetOwningFeature(static_cast<IJFeature*>(grooved.Get()));

    auto at = [](double a, double b) { return tagGPosition{20 * kWfMm, a * kWfMm, b * kWfMm}; };
    auto sketch = doc->AddProfile(MakePlaneRecord(at(0, 0), tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    sketch->Line(at(0, 10), at(0, 30));
    const int longKey = sketch->LastKey();
    sketch->Line(at(-3, 14), at(3, 14));
    auto wrap = doc->AddFeature("WrapSketch", 1, 1);
    {
        auto args = std::make_unique<ArgTable>(kWfInputs);
        args->Set(0, static_cast<IJFeature*>(wrap.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
        args->List(3, {{static_cast<IJProfile*>(sketch.Get()), IJProfile::iid, 0}});
        wrap->SetRecompute("JMWrapSketchAssocFunc", std::move(args));
    }
    const double volume = TopolAmount(part);
    const std::vector<int> faces = WfTopol(part, GM_CLASS_face);
    const RecomputeResult res = doc->Recompute(wrap.Get());
    ASSERT_EQ(res.status, S_OK) << "feature error " << res.featureError;
    EXPECT_EQ(res.featureError, kWfDone);
    EXPECT_TRUE(KernelBodyValid(res.resultEntity));
    const double pieces[3][2] = {{10, 14}, {14, 18}, {22, 30}};
    std::vector<std::vector<unsigned char>> keys;
    for (const auto& p : pieces) {
        SCOPED_TRACE(p[0]);
        const int e = WfEdgeNear(res.resultEntity, 20, 0, 0.5 * (p[0] + p[1]));
        EXPECT_NEAR(WfEdgeMm(e), p[1] - p[0], 1e-6);
        const std::vector<unsigned char> key = WfKey(e);
        ASSERT_GE(key.size(), 11u);
        EXPECT_EQ(key[7], static_cast<unsigned char>(longKey));
        keys.push_back(key);
    }
    ASSERT_EQ(keys.size(), 3u);
    // The face token is the key's first entry (kind 2, its value in bytes 2
    // to 5).
    const auto token = [](const std::vector<unsigned char>& key) {
        return std::vector<unsigned char>(key.begin() + 1, key.begin() + 6);
    };
    // The lower face: one piece {id}, the other {id, 1}, one face token.
    EXPECT_EQ(token(keys[0]), token(keys[1]));
    const std::vector<unsigned char>& counted = keys[0].size() > keys[1].size() ? keys[0] : keys[1];
    const std::vector<unsigned char>& first = keys[0].size() > keys[1].size() ? keys[1] : keys[0];
    EXPECT_EQ(first.size(), 11u);
    ASSERT_EQ(counted.size(), 16u);
    EXPECT_EQ(counted[11], 0x01);
    EXPECT_EQ(counted[12], 0x01);
    // The upper face starts again: {id}, its own face token.
    EXPECT_EQ(keys[2].size(), 11u);
    EXPECT_EQ(keys[2][1], keys[0][1]);
    EXPECT_NE(token(keys[2]), token(keys[0]));
    EXPECT_NEAR(TopolAmount(part), volume, 1e-15);
    EXPECT_EQ(WfTopol(part, GM_CLASS_face), faces);
    wrap->SetRecompute("", nullptr);
}
