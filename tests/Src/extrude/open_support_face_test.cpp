// Open-profile protrusions standing on a face of the part: the profile is
// drawn on the block's top face and meets its outer edges; the protrusion
// is finished on the face it stands on (the face sweep with several faces
// around it, the trimmed tool with one). Volumes and face counts worked out
// by hand.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "tarnbrook/moniker_table.h"

using namespace tbhost;

namespace {

double OpenSupportFaceVolume(int body) { return tbhost::BodyVolume(body); }
int OpenSupportFaceFaceCount(int body) { return tbhost::BodyFaceCount(body); }
bool OpenSupportFaceValid(int body) { return pf::DebugCheckBody(body, "test"); }

ComPtr<IUnknown> OpenSupportFaceNewTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, t.AsOut()), S_OK);
    return t;
}

class SupportFace : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostFeature> Feature(const char* function, bool withTarget, ComPtr<HostProfile> profile, int extent,
                                int side, double distance, int profileSide, int type = 1, int version = 13) {
        auto f = doc_->AddFeature(function, type, version);
        table_ = withTable_ ? OpenSupportFaceNewTable() : ComPtr<IUnknown>();
        f->SetMonikerTable(table_.Get());
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, extent);
        args->Value(4, side);
        if (profileSide) args->Value(5, profileSide);
        args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        return f;
    }
    // The block 40 x 30 x 10 standing on z = 0.
    void Block() {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const tagGPosition pts[] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}};
        for (int i = 0; i < 4; ++i) p->Line(pts[i], pts[(i + 1) % 4]);
        auto base = Feature("JMProtrusionFunction", false, p, 13, 2, 10.0, 0);
        ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
        ASSERT_NEAR(OpenSupportFaceVolume(Body()), 12000.0, 1e-6);
    }
    // An open chain of lines on the block's top face (z = 10).
    ComPtr<HostProfile> OnTop(const std::vector<tagGPosition>& pts) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        for (size_t i = 0; i + 1 < pts.size(); ++i) p->Line(pts[i], pts[i + 1]);
        return p;
    }
    int Body() const { return doc_->Part()->Body(); }
    ComPtr<HostDocument> doc_;
    ComPtr<IUnknown> table_;
    bool withTable_ = true;
};

struct OnFace {
    const char* name;
    std::vector<tagGPosition> profile;
    int profileSide;
    double volume;
    int faces;
};
void PrintTo(const OnFace& c, std::ostream* os) { *os << c.name; }

class SupportFaces : public SupportFace, public ::testing::WithParamInterface<OnFace> {};

TEST_P(SupportFaces, RaiseTheRegionTheProfileCutsOff) {
    const auto& c = GetParam();
    Block();
    auto boss = Feature("JMProtrusionFunction", true, OnTop(c.profile), 13, 2, 5.0, c.profileSide);
    RecomputeResult r = doc_->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(OpenSupportFaceVolume(Body()), c.volume, 1e-6);
    EXPECT_EQ(OpenSupportFaceFaceCount(Body()), c.faces);
    EXPECT_TRUE(OpenSupportFaceValid(Body()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupportFaces,
    ::testing::Values(
        // The corner 10 x 10 raised 5: two faces around it (the face sweep;
        // the laterals take the block's side planes, which grow by 50 each).
        OnFace{"cornerFaceSweep", {{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}, 1, 12500.0, 9},
        // The rest of the top, an L of 1100 raised 5: four faces around it
        // (the face sweep again; the block's four sides grow by 5 each).
        OnFace{"lShapedRestFaceSweep", {{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}, 2, 17500.0, 9},
        // A 10 x 5 tab on the front edge raised 5: one face around it (the
        // tool trimmed by the front face's plane).
        OnFace{"tabTrimmedTool", {{10, 0, 10}, {10, 5, 10}, {20, 5, 10}, {20, 0, 10}}, 2, 12250.0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The corner and the tab drawn on z = 10 and raised 5 once the block has
// been made taller (12, 14): the profile no longer lies on a face of the
// part, and the face it would be finished on is the tool's own cap, whose
// sweep runs round the closing arc (the corner reached 55.85 beyond the
// block). Such a protrusion is refused with 215 and the block (1200 a unit
// of height) stays as it was; nothing hangs outside it.
TEST_F(SupportFace, ProfilesOnAPlaneInsideATallerBlockAreRefused) {
    const struct {
        const char* name;
        std::vector<tagGPosition> profile;
        int profileSide;
    } rows[] = {
        {"corner", {{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}, 1},
        {"tab", {{10, 0, 10}, {10, 5, 10}, {20, 5, 10}, {20, 0, 10}}, 2},
    };
    for (const auto& row : rows) {
        for (double height : {12.0, 14.0}) {
            SCOPED_TRACE(std::string(row.name) + " on a block " + std::to_string(height) + " high");
            SetUp();
            auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            const tagGPosition pts[] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}};
            for (int i = 0; i < 4; ++i) p->Line(pts[i], pts[(i + 1) % 4]);
            auto base = Feature("JMProtrusionFunction", false, p, 13, 2, 10.0, 0);
            ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
            base->Inputs()->ValueAt(6)->SetValue(height);
            ASSERT_EQ(doc_->Regenerate(base.Get()).status, S_OK);
            const int body = Body();
            ASSERT_NEAR(OpenSupportFaceVolume(body), 1200.0 * height, 1e-6);
            const int faces = OpenSupportFaceFaceCount(body);
            auto boss = Feature("JMProtrusionFunction", true, OnTop(row.profile), 13, 2, 5.0, row.profileSide);
            RecomputeResult r = doc_->Recompute(boss.Get());
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 215);
            EXPECT_EQ(Body(), body);
            EXPECT_NEAR(OpenSupportFaceVolume(Body()), 1200.0 * height, 1e-6);
            EXPECT_EQ(OpenSupportFaceFaceCount(Body()), faces);
        }
    }
}

// The side faces of the sweep that come from unnamed edges of the face are
// named by moniker tokens, except for version 0 and -1 features: without a
// moniker table those still succeed, a newer one fails (948) and leaves the
// part as it was.
TEST_F(SupportFace, FaceSweepTokenNamesByVersion) {
    const struct {
        const char* name;
        int version;
        bool ok;
    } rows[] = {{"version0", 0, true}, {"versionMinus1", -1, true}, {"version13", 13, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        withTable_ = false;
        Block();
        const int body = Body();
        std::vector<int> before;
        ASSERT_EQ(pf::BodyAskFaces(body, before), 0);
        auto corner = Feature("JMProtrusionFunction", true, OnTop({{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}), 13, 2,
                              5.0, 1, 1, row.version);
        RecomputeResult r = doc_->Recompute(corner.Get());
        if (row.ok) {
            EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(OpenSupportFaceVolume(Body()), 12500.0, 1e-6);
            EXPECT_EQ(OpenSupportFaceFaceCount(Body()), 9);
            EXPECT_TRUE(OpenSupportFaceValid(Body()));
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 948);
            EXPECT_EQ(Body(), body);
            EXPECT_NEAR(OpenSupportFaceVolume(Body()), 12000.0, 1e-6);
            std::vector<int> after;
            ASSERT_EQ(pf::BodyAskFaces(Body(), after), 0);
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
