// Open-profile protrusions standing on a face of the part: the profile is
// drawn on the block's top face and meets its outer edges; the protrusion
// is finished on the face it stands on (the face sweep with several faces
// around it, the trimmed tool with one). Volumes and face counts worked out
// by hand.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>
#include <coreutil/diagnostics.h>
#include <entlist/taglist.h>
#include <namingsvc/namingsvc.h>

#include <array>
#include <cmath>
#include <iterator>
#include <fstream>
#include <cstdlib>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "body_checks.h"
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
// been made taller (12, 14): the profile runs through the block's material,
// and cuts off a region of its section at z = 10 (the corner 10 x 10, the
// tab 10 x 5) between the profile and the block's sides. That region swept
// from z = 10 to 15 is added: the part grows by the region times what of the
// 5 stands above the block (3 or 1): 14400 + 300 = 14700, 16800 + 100 =
// 16900, 14400 + 150 = 14550, 16800 + 50 = 16850. Nothing hangs outside
// the block's outline; a raise that stays within the block is refused.
TEST_F(SupportFace, ProfilesOnAPlaneInsideATallerBlockRaiseTheirRegion) {
    const struct {
        const char* name;
        std::vector<tagGPosition> profile;
        int profileSide;
        double area;
    } rows[] = {
        {"corner", {{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}, 1, 100.0},
        {"tab", {{10, 0, 10}, {10, 5, 10}, {20, 5, 10}, {20, 0, 10}}, 2, 50.0},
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
            ASSERT_NEAR(OpenSupportFaceVolume(Body()), 1200.0 * height, 1e-6);
            auto boss = Feature("JMProtrusionFunction", true, OnTop(row.profile), 13, 2, 5.0, row.profileSide);
            RecomputeResult r = doc_->Recompute(boss.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(OpenSupportFaceVolume(Body()), 1200.0 * height + row.area * (15.0 - height), 1e-6);
            EXPECT_TRUE(OpenSupportFaceValid(Body()));
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(Body(), &b), 0);
            EXPECT_NEAR(b.coord[0], 0.0, 1e-6);
            EXPECT_NEAR(b.coord[1], 0.0, 1e-6);
            EXPECT_NEAR(b.coord[3], 40.0, 1e-6);
            EXPECT_NEAR(b.coord[4], 30.0, 1e-6);
            EXPECT_NEAR(b.coord[5], 15.0, 1e-6);
            // Every face of the raise is named, the walls from the profile.
            std::vector<int> faces;
            ASSERT_EQ(pf::BodyAskFaces(Body(), faces), 0);
            for (int f : faces) EXPECT_TRUE(NmIsNamed(f)) << "face " << f;
        }
    }
    // Raised 2 on the block 14 high, the corner stays within the block: it
    // adds nothing and is refused (215) with the block as it was.
    SetUp();
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    const tagGPosition pts[] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}};
    for (int i = 0; i < 4; ++i) p->Line(pts[i], pts[(i + 1) % 4]);
    auto base = Feature("JMProtrusionFunction", false, p, 13, 2, 14.0, 0);
    ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
    const int body = Body();
    std::vector<int> before;
    ASSERT_EQ(pf::BodyAskFaces(body, before), 0);
    auto inside = Feature("JMProtrusionFunction", true, OnTop(rows[0].profile), 13, 2, 2.0, 1);
    RecomputeResult r = doc_->Recompute(inside.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 215);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(OpenSupportFaceVolume(Body()), 16800.0, 1e-6);
    std::vector<int> after;
    ASSERT_EQ(pf::BodyAskFaces(Body(), after), 0);
    EXPECT_EQ(after, before);
}

// The byte form of an entity's persistent path in the part.
std::vector<std::uint8_t> OpenSupportFacePathOf(HostDocument* doc, int entity) {
    return EntityPathBytes(entity, doc->Part()->Body(), doc->Domain());
}

// The wall of the corner raise in the plane x = 10 (axis 0) or y = 10
// (axis 1), standing on z = 10.
int OpenSupportFaceCornerWall(int body, int axis) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != 0) continue;
        if (std::fabs(b.coord[axis] - 10.0) < 1e-6 && std::fabs(b.coord[axis + 3] - 10.0) < 1e-6 &&
            std::fabs(b.coord[2] - 10.0) < 1e-6 && b.coord[5] > 10.0 + 1e-6)
            return f;
    }
    return 0;
}

// Each wall of the corner raise (a face sweep at version 13, its walls named
// by the tokens of the face's unnamed edges) has a name of its own: a path
// to either finds exactly that wall, before and after the raise goes from 5
// to 8 (12500, then 12800).
TEST_F(SupportFace, EachWallOfAFaceSweepIsFoundByItsOwnPath) {
    Block();
    auto corner = Feature("JMProtrusionFunction", true, OnTop({{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}), 13, 2,
                          5.0, 1, 1, 13);
    RecomputeResult r = doc_->Recompute(corner.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NEAR(OpenSupportFaceVolume(Body()), 12500.0, 1e-6);
    std::vector<ComPtr<HostSelection>> selections;
    for (int axis : {0, 1}) {
        const int wall = OpenSupportFaceCornerWall(Body(), axis);
        ASSERT_NE(wall, 0);
        const std::vector<std::uint8_t> path = OpenSupportFacePathOf(doc_.Get(), wall);
        ASSERT_FALSE(path.empty());
        auto selection = doc_->AddSelection({});
        selection->SetPath(path);
        TAG_LIST found;
        ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1) << "wall " << axis;
        EXPECT_EQ(found[0], wall);
        selections.push_back(selection);
    }
    corner->Inputs()->ValueAt(6)->SetValue(8.0);
    r = doc_->Regenerate(corner.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(OpenSupportFaceVolume(Body()), 12800.0, 1e-6);
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis == 0 ? "the wall x = 10" : "the wall y = 10");
        TAG_LIST found;
        ASSERT_EQ(selections[axis]->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_EQ(found[0], OpenSupportFaceCornerWall(Body(), axis));
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(found[0], &b), 0);
        EXPECT_NEAR(b.coord[5], 18.0, 1e-6);
    }
}

// The face whose box is `want` (min x, y, z, max x, y, z; NaN where it may
// be anything).
int OpenSupportFaceWithBox(int body, const std::array<double, 6>& want) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != 0) continue;
        bool match = true;
        for (int i = 0; i < 6; ++i)
            if (!std::isnan(want[i]) && std::fabs(b.coord[i] - want[i]) > 1e-6) match = false;
        if (match) return f;
    }
    return 0;
}

// The tab 10 x 5 on the block's front edge, raised 5 from z = 10: on the
// block 10 high it stands on the top face (the tool trimmed by the front
// face's plane, 12250); on the block 14 high the profile runs through its
// material and the tab is the region it cuts off (16800 + 50 = 16850). The
// paths stored to the tab's walls and top and to the block's front on one
// route find the same faces, one each, after an edit of the block's height
// switches to the other; the part has 10 faces either way.
TEST_F(SupportFace, TabWallsKeepTheirNamesWhenAnEditSwitchesTheRoute) {
    const auto volume = [](double h) { return 1200.0 * h + 50.0 * (15.0 - h); };
    const struct {
        double from, to;
    } edits[] = {{10.0, 14.0}, {14.0, 10.0}};
    for (const auto& edit : edits) {
        SCOPED_TRACE("block " + std::to_string(edit.from) + " -> " + std::to_string(edit.to));
        SetUp();
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const tagGPosition pts[] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}};
        for (int i = 0; i < 4; ++i) p->Line(pts[i], pts[(i + 1) % 4]);
        auto base = Feature("JMProtrusionFunction", false, p, 13, 2, edit.from, 0);
        ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
        auto tab = Feature("JMProtrusionFunction", true, OnTop({{10, 0, 10}, {10, 5, 10}, {20, 5, 10}, {20, 0, 10}}),
                           13, 2, 5.0, 2);
        RecomputeResult r = doc_->Recompute(tab.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(OpenSupportFaceVolume(Body()), volume(edit.from), 1e-6);
        const double any = std::nan("");
        const struct {
            const char* name;
            std::array<double, 6> box;  // z min left open: it moves with the block's top
        } walls[] = {
            {"wall x = 10", {10, 0, any, 10, 5, 15}},
            {"wall x = 20", {20, 0, any, 20, 5, 15}},
            {"back wall y = 5", {10, 5, any, 20, 5, 15}},
            {"top", {10, 0, 15, 20, 5, 15}},
            {"block front", {0, 0, 0, 40, 0, 15}},
        };
        std::vector<ComPtr<HostSelection>> selections;
        for (const auto& w : walls) {
            SCOPED_TRACE(w.name);
            const int face = OpenSupportFaceWithBox(Body(), w.box);
            ASSERT_NE(face, 0);
            const std::vector<std::uint8_t> path = OpenSupportFacePathOf(doc_.Get(), face);
            ASSERT_FALSE(path.empty());
            auto selection = doc_->AddSelection({});
            selection->SetPath(path);
            TAG_LIST found;
            ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
            ASSERT_EQ(found.ValidCount(), 1);
            EXPECT_EQ(found[0], face);
            selections.push_back(selection);
        }
        base->Inputs()->ValueAt(6)->SetValue(edit.to);
        ASSERT_EQ(doc_->Regenerate(base.Get()).status, S_OK);
        r = doc_->Recompute(tab.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(OpenSupportFaceVolume(Body()), volume(edit.to), 1e-6);
        EXPECT_EQ(OpenSupportFaceFaceCount(Body()), 10);
        EXPECT_TRUE(OpenSupportFaceValid(Body()));
        for (size_t i = 0; i < selections.size(); ++i) {
            SCOPED_TRACE(walls[i].name);
            const int face = OpenSupportFaceWithBox(Body(), walls[i].box);
            ASSERT_NE(face, 0);
            TAG_LIST found;
            EXPECT_EQ(selections[i]->GetEntities(&found, nullptr, 0), S_OK);
            EXPECT_EQ(found.ValidCount(), 1);
            if (found.ValidCount() == 1) EXPECT_EQ(found[0], face);
        }
    }
}

// Under debug flag 3 the face sweep writes the inputs of its surface
// replacement: the corner raise replaces the surfaces of its two laterals on
// the block's front and left faces (to 1e-8, with the local check) and is
// built as without the flag (12500).
TEST_F(SupportFace, FaceSweepJournalsItsSurfaceReplacement) {
    Block();
    const std::string journal = JDiagnosticsDirectory() + "/replace_surfs.txt";
    std::remove(journal.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "3", 1);
    auto corner = Feature("JMProtrusionFunction", true, OnTop({{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}), 13, 2,
                          5.0, 1);
    RecomputeResult r = doc_->Recompute(corner.Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(OpenSupportFaceVolume(Body()), 12500.0, 1e-6);
    std::ifstream in(journal);
    ASSERT_TRUE(in.good()) << journal;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Number of target faces to replace surfs: 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tolerance:  1.000000e-08"), std::string::npos);
    EXPECT_NE(text.find("Local check:  GM_LOGICAL_true"), std::string::npos);
    std::remove(journal.c_str());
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
