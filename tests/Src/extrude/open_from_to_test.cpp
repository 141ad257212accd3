// Open profiles extruded from a face to a face and from a reference plane to
// a face, driven as a host drives them; volumes and face counts worked out
// by hand. Also the line probe that decides whether a tool face group lies
// between the limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "extrude/FromTo.h"

using namespace tbhost;

namespace {

HostPlaneRecord OpenFromToPlane(tagGPosition origin, tagGVector normal) {
    tagGVector x{1, 0, 0};
    if (std::fabs(normal.x) > 0.9) x = {0, 1, 0};
    return MakePlaneRecord(origin, normal, x);
}

// One limit: a planar face of the part where the coordinate `axis` (0 x,
// 1 y, 2 z) is `at`, or a reference plane through that place normal to the
// axis.
struct OpenLimit {
    bool plane = false;
    int axis = 1;
    double at = 0.0;
};
OpenLimit FaceAt(int axis, double at) { return {false, axis, at}; }
OpenLimit OpenFromToPlaneAt(int axis, double at) { return {true, axis, at}; }

class OpenFromTo : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    int Body() const { return doc_->Part()->Body(); }

    int PartFace(int axis, double at) {
        std::vector<int> faces;
        EXPECT_EQ(pf::BodyAskFaces(Body(), faces), 0);
        for (int f : faces) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            if (std::fabs(b.coord[axis] - at) < 1e-9 && std::fabs(b.coord[axis + 3] - at) < 1e-9) return f;
        }
        return 0;
    }

    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z) {
        auto p = doc_->AddProfile(OpenFromToPlane({0, 0, z}, {0, 0, 1}));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }
    // A single line in the plane y = y0 (normal +y).
    ComPtr<HostProfile> LineInY(double y0, tagGPosition a, tagGPosition b) {
        auto p = doc_->AddProfile(OpenFromToPlane({0, y0, 0}, {0, 1, 0}));
        p->Line(a, b);
        return p;
    }

    void SetLimit(HostFeature* f, bool from, const OpenLimit& l) {
        if (l.plane) {
            tagGPosition o{0, 0, 0};
            tagGVector n{0, 0, 0};
            (&o.x)[l.axis] = l.at;
            (&n.x)[l.axis] = 1.0;
            auto p = doc_->AddRefPlane(OpenFromToPlane(o, n));
            planes_.push_back(p);
            f->Inputs()->Set(from ? 9 : 10, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
            return;
        }
        const int face = PartFace(l.axis, l.at);
        ASSERT_NE(face, 0);
        auto s = doc_->AddSelection({face});
        f->Inputs()->Set(from ? 7 : 8, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
    }

    ComPtr<HostFeature> Feature(const char* function, ComPtr<HostProfile> profile, int profileSide, const OpenLimit& from,
                                const OpenLimit& to) {
        const bool boss = std::string(function) == "JMProtrusionFunction";
        auto f = doc_->AddFeature(function, boss ? 1 : 3, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 15);
        args->Value(4, 2);
        args->Value(5, profileSide);
        f->SetRecompute(function, std::move(args));
        SetLimit(f.Get(), true, from);
        SetLimit(f.Get(), false, to);
        return f;
    }

    // A w x 30 x h block from the origin.
    void Block(double h) {
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(Rectangle(0, 0, 40, 30, 0).Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, h);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), 1200.0 * h, 1e-6);
    }
    // The 40 x 30 x 20 block with a 30 x 20 pocket 10 deep: walls 5 thick
    // round a floor at z = 10 (18000, 11 faces).
    void PocketPart() {
        Block(20.0);
        auto f = doc_->AddFeature("JMCutoutFunction", 3, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(Rectangle(5, 5, 30, 20, 20).Get()), IJProfile::iid, 0}});
        args->Value(3, 15);
        args->Value(4, 2);
        f->SetRecompute("JMCutoutFunction", std::move(args));
        SetLimit(f.Get(), true, OpenFromToPlaneAt(2, 22.0));
        SetLimit(f.Get(), false, OpenFromToPlaneAt(2, 10.0));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), 18000.0, 1e-6);
        ASSERT_EQ(BodyFaceCount(Body()), 11);
    }

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostRefPlane>> planes_;
};

struct OpenCase {
    const char* name;
    bool pocket;  // the pocket part, else the 40 x 30 x 10 block
    const char* function;
    tagGPosition a, b;  // the open line, in the plane y = a.y
    int profileSide;
    OpenLimit from, to;
    int status;
    int featureError;
    double volume;
    int faces;
};

TEST_F(OpenFromTo, OpenLinesBetweenLimits) {
    const OpenCase cases[] = {
        // A rib in the pocket from the wall x = 5 down to the floor, between
        // the pocket's walls y = 5 and y = 25: 0.5 x 15 x 8 x 20 = 1200 more.
        // Only the sloped face is new: the walls keep a notch, the wall
        // x = 5 and the floor each keep one face.
        {"rib from face to face", true, "JMProtrusionFunction", {5, 15, 18}, {20, 15, 10}, 1, FaceAt(1, 5),
         FaceAt(1, 25), S_OK, 0, 19200.0, 12},
        // The same rib from the plane y = 15 to the wall y = 25: half as
        // long, and with an end face of its own at y = 15.
        {"rib from a plane to a face", true, "JMProtrusionFunction", {5, 15, 18}, {20, 15, 10}, 1, OpenFromToPlaneAt(1, 15),
         FaceAt(1, 25), S_OK, 0, 18600.0, 13},
        // A bevel of the block's top far edge from its face y = 0 to its face
        // y = 30: 0.5 x 10 x 5 x 30 = 750 goes, the sloped face is new.
        {"bevel from face to face", false, "JMCutoutFunction", {30, 0, 10}, {40, 0, 5}, 2, FaceAt(1, 0),
         FaceAt(1, 30), S_OK, 0, 11250.0, 7},
        // From the plane y = 10 to the face y = 30: 500 goes; the bevel has
        // its end face at y = 10.
        {"bevel from a plane to a face", false, "JMCutoutFunction", {30, 0, 10}, {40, 0, 5}, 2, OpenFromToPlaneAt(1, 10),
         FaceAt(1, 30), S_OK, 0, 11500.0, 8},
        // Between the planes y = 10 and y = 20: 250 goes; two end faces.
        {"bevel from a plane to a plane", false, "JMCutoutFunction", {30, 0, 10}, {40, 0, 5}, 2, OpenFromToPlaneAt(1, 10),
         OpenFromToPlaneAt(1, 20), S_OK, 0, 11750.0, 9},
        // The rib from the plane y = 10 to the plane y = 20: 600 more, with
        // its sloped face and two end faces.
        {"rib from a plane to a plane", true, "JMProtrusionFunction", {5, 15, 18}, {20, 15, 10}, 1, OpenFromToPlaneAt(1, 10),
         OpenFromToPlaneAt(1, 20), S_OK, 0, 18600.0, 14},
        // Planes beyond the block's far side: the tool between them meets
        // nothing of the part.
        {"a plane-to-plane rib whose tool misses", true, "JMProtrusionFunction", {5, 15, 18}, {20, 15, 10}, 1,
         OpenFromToPlaneAt(1, 40), OpenFromToPlaneAt(1, 50), JM_E_RECOMPUTE_FAILED, 215, 18000.0, 11},
        // The bottom face is never crossed by the tool: no group lies between
        // the limits.
        {"nothing between the limits", false, "JMCutoutFunction", {30, 0, 10}, {40, 0, 5}, 2, FaceAt(1, 0),
         FaceAt(2, 0), JM_E_RECOMPUTE_FAILED, 204, 12000.0, 6},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.pocket) PocketPart();
        else Block(10.0);
        const int body = Body();
        std::vector<int> facesBefore;
        ASSERT_EQ(pf::BodyAskFaces(body, facesBefore), 0);
        auto f = Feature(c.function, LineInY(c.a.y, c.a, c.b), c.profileSide, c.from, c.to);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.featureError, c.featureError);
        ASSERT_NE(Body(), 0);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        // The limits' START and END, the profile's MARK and the close-off's
        // KEEP do not outlive the recompute.
        for (auto which : {pf::Attdef::Start, pf::Attdef::End, pf::Attdef::Mark, pf::Attdef::Keep}) {
            std::vector<int> attribs;
            ASSERT_EQ(pf::AskAllAttribs(Body(), pf::GetAttdef(which), attribs), 0);
            EXPECT_TRUE(attribs.empty());
        }
        if (c.status != S_OK) {
            EXPECT_EQ(Body(), body);
            std::vector<int> facesAfter;
            ASSERT_EQ(pf::BodyAskFaces(Body(), facesAfter), 0);
            EXPECT_EQ(facesAfter, facesBefore);
        }
    }
}

// The probe along D: an edge met 5e-9 behind the sample counts as met at the
// sample itself; one met further behind keeps its parameter.
TEST_F(OpenFromTo, ALimitMetJustBehindTheSampleCountsAsAtIt) {
    const struct {
        const char* name;
        double behind;
        double expected;
    } rows[] = {{"5e-9 behind", 5e-9, 0.0}, {"1e-6 behind", 1e-6, -1e-6}, {"2 behind", 2.0, -2.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int probe = 0;
        double probeInterval[2] = {0, 0};
        ASSERT_EQ(pf::MakeLineCurve({0, 0, 0}, {1, 0, 0}, &probe, probeInterval), 0);
        // The limit edge's curve: a line across the probe at x = -behind.
        tbx::LimitEdgeSet set;
        int across = 0;
        double acrossInterval[2] = {0, 0};
        ASSERT_EQ(pf::MakeLineCurve({-row.behind, -1, 0}, {0, 1, 0}, &across, acrossInterval), 0);
        set.curves.push_back(across);
        set.intervals.push_back({0.0, 2.0});
        bool hit = false;
        double range[2] = {0, 0};
        ASSERT_EQ(tbx::IntersectLineWithEdgeSet(probe, probeInterval, set, &hit, range), 0);
        EXPECT_TRUE(hit);
        EXPECT_NEAR(range[0], row.expected, 1e-12);
        EXPECT_NEAR(range[1], row.expected, 1e-12);

        // A sample between that edge (behind) and one ahead is between the
        // limits; with both behind it is not.
        tbx::LimitEdgeSet ahead, behind2;
        int c2 = 0, c3 = 0;
        double i2[2], i3[2];
        ASSERT_EQ(pf::MakeLineCurve({3, -1, 0}, {0, 1, 0}, &c2, i2), 0);
        ASSERT_EQ(pf::MakeLineCurve({-3, -1, 0}, {0, 1, 0}, &c3, i3), 0);
        ahead.curves = {c2};
        ahead.intervals = {{0.0, 2.0}};
        behind2.curves = {c3};
        behind2.intervals = {{0.0, 2.0}};
        bool between = false;
        ASSERT_EQ(tbx::SamplesBetweenLimits({{0, 0, 0}}, set, ahead, {1, 0, 0}, &between), 0);
        EXPECT_EQ(between, row.behind > 1e-8);
        ASSERT_EQ(tbx::SamplesBetweenLimits({{0, 0, 0}}, set, behind2, {1, 0, 0}, &between), 0);
        EXPECT_FALSE(between);
        // Without a from limit, a to limit ahead is enough.
        ASSERT_EQ(tbx::SamplesBetweenLimits({{0, 0, 0}}, tbx::LimitEdgeSet{}, ahead, {1, 0, 0}, &between), 0);
        EXPECT_TRUE(between);
        for (int c : {probe, across, c2, c3}) pf::DeleteIfAlive(c);
    }
}

}  // namespace
