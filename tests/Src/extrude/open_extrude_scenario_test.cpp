// Open-profile extrusions driven as a host drives them: a rib on an L part
// and open cuts through a block, through JMProtrusionFunction and
// JMCutoutFunction on the host stand-ins; volumes and face counts worked out
// by hand.
#include <host/body_facts.h>
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/face_boolean_testkit.h>
#include <gmkernel/imprint_testkit.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <functional>
#include <array>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "partition_facts.h"

using namespace tbhost;

namespace {

double OpenExtrudeVolume(int body) { return tbhost::BodyVolume(body); }
int OpenExtrudeFaceCount(int body) { return tbhost::BodyFaceCount(body); }
bool OpenExtrudeValid(int body) { return pf::DebugCheckBody(body, "test"); }

std::vector<int> OpenExtrudeFaces(int body) {
    std::vector<int> f;
    EXPECT_EQ(pf::BodyAskFaces(body, f), 0);
    return f;
}

struct Extent {
    int extent = 13;
    int side = 2;
    double distance = 0.0;
    int profileSide = 0;
};

class OpenExtrude : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }
    // A single line in the plane y = y0 (normal +y).
    ComPtr<HostProfile> LineInY(double y0, tagGPosition a, tagGPosition b) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, y0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        p->Line(a, b);
        return p;
    }
    ComPtr<HostFeature> Feature(const char* function, bool withTarget, std::vector<ComPtr<HostProfile>> profiles,
                                const Extent& e, int type = 1, int version = 13) {
        auto f = doc_->AddFeature(function, type, version);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
        args->Value(3, e.extent);
        args->Value(4, e.side);
        if (e.profileSide) args->Value(5, e.profileSide);
        if (e.extent == 13) args->Value(6, e.distance);
        f->SetRecompute(function, std::move(args));
        return f;
    }
    void Block() {
        auto base = Feature("JMProtrusionFunction", false, {Rectangle(0, 0, 40, 30, 0)}, {13, 2, 10.0});
        ASSERT_EQ(doc_->Recompute(base.Get()).status, S_OK);
        ASSERT_NEAR(OpenExtrudeVolume(Body()), 12000.0, 1e-6);
    }
    // The L part: the base 40 x 30 x 10 and a wall 10 x 30 raised 20 on its
    // x = 0 end, one L-shaped profile in the plane y = 0 swept 30 along +y.
    void LPart(double wallTop = 30.0, double depth = 30.0) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        const tagGPosition pts[] = {{0, 0, 0}, {0, 0, wallTop}, {10, 0, wallTop}, {10, 0, 10}, {40, 0, 10}, {40, 0, 0}};
        for (int i = 0; i < 6; ++i) p->Line(pts[i], pts[(i + 1) % 6]);
        lpart_ = Feature("JMProtrusionFunction", false, {p}, {13, 2, depth});
        lprofile_ = p;
        RecomputeResult r = doc_->Recompute(lpart_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(std::fabs(OpenExtrudeVolume(Body())), (400.0 + 10.0 * (wallTop - 10.0)) * depth, 1e-6);
        ASSERT_EQ(OpenExtrudeFaceCount(Body()), 8);
    }
    // A rib on the L part from the wall's top to the base's end, in the
    // plane y, and one whose line passes outside the part (215).
    ComPtr<HostFeature> RibAcrossL(double y, double thickness) {
        return Feature("JMProtrusionFunction", true, {LineInY(y, {10, y, 30}, {40, y, 10})}, {13, 3, thickness, 1});
    }
    ComPtr<HostFeature> RibLineOutside() {
        return Feature("JMProtrusionFunction", true, {LineInY(12, {10, 12, 35}, {45, 12, 0})}, {13, 3, 4.0, 1});
    }
    // The rib table the near routes are compared on. On the L part: the rib
    // 4 thick at y = 15, regenerated 6 thick; one more beside it (near), one
    // far from it, one flush against the far one, a lower rib crossing the
    // first, a line outside. On a fresh L part with 10 ribs 1 thick, 2.5
    // apart: one more beyond them, one between two of them, one through one
    // of them, a line outside. `started` is called on each fresh part,
    // `note` with each result (the ten ribs' too when noteTheTen; else they
    // must only succeed).
    void RunRibTable(const std::function<void()>& started, const std::function<void(const RecomputeResult&)>& note,
                     bool noteTheTen) {
        SetUp();
        LPart();
        started();
        auto first = RibAcrossL(15, 4.0);
        note(doc_->Recompute(first.Get()));
        first->Inputs()->ValueAt(6)->SetValue(6.0);
        note(doc_->Regenerate(first.Get()));
        note(doc_->Recompute(RibAcrossL(20, 2.0).Get()));
        note(doc_->Recompute(RibAcrossL(2, 1.0).Get()));
        note(doc_->Recompute(RibAcrossL(3.5, 2.0).Get()));
        note(doc_->Recompute(Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 20}, {25, 15, 10})},
                                     {13, 3, 10.0, 1})
                                 .Get()));
        note(doc_->Recompute(RibLineOutside().Get()));
        SetUp();
        LPart();
        started();
        for (int k = 0; k < 10; ++k) {
            const RecomputeResult r = doc_->Recompute(RibAcrossL(1.25 + 2.5 * k, 1.0).Get());
            if (noteTheTen) note(r);
            else EXPECT_EQ(r.status, S_OK);
        }
        note(doc_->Recompute(RibAcrossL(27.5, 4.0).Get()));
        note(doc_->Recompute(RibAcrossL(2.5, 0.5).Get()));
        note(doc_->Recompute(RibAcrossL(13.75, 2.0).Get()));
        note(doc_->Recompute(RibLineOutside().Get()));
    }
    ComPtr<HostFeature> lpart_;
    ComPtr<HostProfile> lprofile_;
    int Body() const { return doc_->Part()->Body(); }
    ComPtr<HostDocument> doc_;
};

TEST_F(OpenExtrude, RibBetweenWallAndBase) {
    LPart();
    // From the wall's top inner edge down to the base's far top edge; the
    // material lies towards the corner (profile side 1), 4 thick about y = 15.
    auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 30}, {40, 15, 10})}, {13, 3, 4.0, 1});
    RecomputeResult r = doc_->Recompute(rib.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(OpenExtrudeVolume(Body()), 18000.0 + 0.5 * 30.0 * 20.0 * 4.0, 1e-6);
    // Three rib faces; the wall's inner face and the base's top face split.
    EXPECT_EQ(OpenExtrudeFaceCount(Body()), 8 + 5);
    EXPECT_TRUE(OpenExtrudeValid(Body()));
}

// The rib's sloped face, named from its profile line, keeps its name when the
// rib regenerates thicker.
TEST_F(OpenExtrude, RibSlopedFaceKeepsItsName) {
    LPart();
    auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 30}, {40, 15, 10})}, {13, 3, 4.0, 1});
    ASSERT_EQ(doc_->Recompute(rib.Get()).status, S_OK);
    auto sloped = [&]() {
        for (int f : OpenExtrudeFaces(Body())) {
            bool planar = false, reversed = false;
            pf::FacePlane plane;
            if (pf::FaceAskPlane(f, &planar, &plane, &reversed) == 0 && planar &&
                std::fabs(plane.normal.x) > 0.1 && std::fabs(plane.normal.z) > 0.1)
                return f;
        }
        return 0;
    };
    const int before = sloped();
    ASSERT_NE(before, 0);
    int idBefore = 0;
    ASSERT_EQ(pf::AskFirstNameId(before, &idBefore), 0);
    ASSERT_GE(idBefore, 0);

    rib->Inputs()->ValueAt(6)->SetValue(6.0);
    RecomputeResult r = doc_->Regenerate(rib.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(OpenExtrudeVolume(Body()), 18000.0 + 300.0 * 6.0, 1e-6);
    const int after = sloped();
    ASSERT_NE(after, 0);
    int idAfter = 0;
    ASSERT_EQ(pf::AskFirstNameId(after, &idAfter), 0);
    EXPECT_EQ(idAfter, idBefore);
}

// The rib's sloped face keeps its name when the L part's wall is made taller
// (30 to 35) and the part and then the rib regenerate: the rib's line
// still runs from the wall at z = 30 down to the base, so it adds the same
// 300 a unit of thickness to the taller part (18000 + 1200, then 19500 +
// 1200).
TEST_F(OpenExtrude, RibNamesKeepWhenTheWallHeightChanges) {
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    const tagGPosition pts[] = {{0, 0, 0}, {0, 0, 30}, {10, 0, 30}, {10, 0, 10}, {40, 0, 10}, {40, 0, 0}};
    int keys[6] = {};
    for (int i = 0; i < 6; ++i) {
        p->Line(pts[i], pts[(i + 1) % 6]);
        keys[i] = p->LastKey();
    }
    auto part = Feature("JMProtrusionFunction", false, {p}, {13, 2, 30.0});
    ASSERT_EQ(doc_->Recompute(part.Get()).status, S_OK);
    ASSERT_NEAR(OpenExtrudeVolume(Body()), 18000.0, 1e-6);
    auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 30}, {40, 15, 10})}, {13, 3, 4.0, 1});
    ASSERT_EQ(doc_->Recompute(rib.Get()).status, S_OK);
    ASSERT_NEAR(OpenExtrudeVolume(Body()), 19200.0, 1e-6);
    // The rib's three faces: the sloped one and its two sides at y = 13, 17.
    auto ribFaces = [&]() {
        std::vector<int> found(3, 0);
        for (int f : OpenExtrudeFaces(Body())) {
            GM_box_t b{};
            if (GM_TOPOL_find_box(f, &b) != 0) continue;
            const bool withinRib = b.coord[0] > 10.0 - 1e-6 && b.coord[3] < 40.0 + 1e-6 && b.coord[2] > 10.0 - 1e-6;
            if (!withinRib) continue;
            if (std::fabs(b.coord[1] - 13.0) < 1e-6 && std::fabs(b.coord[4] - 13.0) < 1e-6) found[1] = f;
            else if (std::fabs(b.coord[1] - 17.0) < 1e-6 && std::fabs(b.coord[4] - 17.0) < 1e-6) found[2] = f;
            else if (std::fabs(b.coord[1] - 13.0) < 1e-6 && std::fabs(b.coord[4] - 17.0) < 1e-6 &&
                     b.coord[5] > 29.0 && b.coord[3] > 39.0)
                found[0] = f;
        }
        return found;
    };
    const std::vector<int> before = ribFaces();
    for (int f : before) ASSERT_NE(f, 0);
    int ids[1] = {0};
    ASSERT_EQ(pf::AskFirstNameId(before[0], &ids[0]), 0);
    ASSERT_GE(ids[0], 0);

    ASSERT_TRUE(p->Reshape(keys[0], {0, 0, 0}, {0, 0, 35}));
    ASSERT_TRUE(p->Reshape(keys[1], {0, 0, 35}, {10, 0, 35}));
    ASSERT_TRUE(p->Reshape(keys[2], {10, 0, 35}, {10, 0, 10}));
    RecomputeResult r = doc_->Regenerate(part.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NEAR(OpenExtrudeVolume(Body()), 19500.0, 1e-6);
    r = doc_->Recompute(rib.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(OpenExtrudeVolume(Body()), 20700.0, 1e-6);
    EXPECT_TRUE(OpenExtrudeValid(Body()));
    const std::vector<int> after = ribFaces();
    for (int f : after) ASSERT_NE(f, 0);
    int id = 0;
    ASSERT_EQ(pf::AskFirstNameId(after[0], &id), 0);
    EXPECT_EQ(id, ids[0]);
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(after[0], &b), 0);
    EXPECT_NEAR(b.coord[5], 30.0, 1e-6);  // the sloped face still starts at z = 30
}

// No temporary attribute of the open-profile builders survives the recompute.
TEST_F(OpenExtrude, RibLeavesNoTemporaryAttributes) {
    LPart();
    auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 30}, {40, 15, 10})}, {13, 3, 4.0, 1});
    ASSERT_EQ(doc_->Recompute(rib.Get()).status, S_OK);
    for (auto which : {pf::Attdef::Mark, pf::Attdef::Keep, pf::Attdef::TempFace}) {
        std::vector<int> attribs;
        ASSERT_EQ(pf::AskAllAttribs(Body(), pf::GetAttdef(which), attribs), 0);
        EXPECT_TRUE(attribs.empty());
    }
}

// A V profile whose elements are given out of chain order starts at an
// inner vertex: the close-off finds no end at the start point (19) and the
// part stays as it was.
TEST_F(OpenExtrude, ProfileStartingAtNeitherEndFailsAndLeavesThePart) {
    Block();
    const int body = Body();
    const std::vector<int> before = OpenExtrudeFaces(body);
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    p->Line({20, 0, 4}, {25, 0, 12});
    p->Line({15, 0, 12}, {20, 0, 4});
    auto cut = Feature("JMCutoutFunction", true, {p}, {16, 2, 0.0, 1});
    RecomputeResult r = doc_->Recompute(cut.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 19);
    EXPECT_EQ(Body(), body);
    EXPECT_NEAR(OpenExtrudeVolume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(OpenExtrudeFaces(Body()), before);
}

// A V through the block's whole height, material inside it: the cut
// leaves two pieces, which is a success with warning 137. The V's wedge is
// 10 * (z + 2) / 14 wide at height z: 50 * 30 = 1500 goes; each piece keeps
// six faces.
TEST_F(OpenExtrude, OpenCutSplittingTheBodyWarns137) {
    Block();
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    p->Line({15, 0, 12}, {20, 0, -2});
    p->Line({20, 0, -2}, {25, 0, 12});
    auto cut = Feature("JMCutoutFunction", true, {p}, {16, 2, 0.0, 2});
    RecomputeResult r = doc_->Recompute(cut.Get());
    EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 137);
    ASSERT_NE(Body(), 0);
    EXPECT_NEAR(OpenExtrudeVolume(Body()), 12000.0 - 1500.0, 1e-6);
    EXPECT_EQ(OpenExtrudeFaceCount(Body()), 12);
    EXPECT_TRUE(OpenExtrudeValid(Body()));
}

// A finite rib keeps only the region its line cuts off against the L part
// (the triangle between wall and base, 0.5 x 30 x 20 = 300 a unit of
// thickness); where that region is not bounded by the part the rib fails
// with 215 and the 18000 part is left as it was: never the closing region
// round the part.
TEST_F(OpenExtrude, RibRegionsNotBoundedByThePartFail) {
    const struct {
        const char* name;
        tagGPosition a, b;
        double thickness;
        int profileSide;
    } rows[] = {
        {"thicker than the part is deep (30.1)", {10, 15, 30}, {40, 15, 10}, 30.1, 1},
        {"thickness 40", {10, 15, 30}, {40, 15, 10}, 40.0, 1},
        {"thickness 100", {10, 15, 30}, {40, 15, 10}, 100.0, 1},
        {"a line touching nothing", {60, 15, 40}, {70, 15, 30}, 4.0, 1},
        {"a line passing outside the part", {10, 15, 35}, {45, 15, 0}, 4.0, 1},
        {"the open side of the line", {10, 15, 30}, {40, 15, 10}, 4.0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        LPart();
        const int body = Body();
        const std::vector<int> faces = OpenExtrudeFaces(body);
        auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, row.a, row.b)},
                           {13, 3, row.thickness, row.profileSide});
        RecomputeResult r = doc_->Recompute(rib.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 215);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(OpenExtrudeVolume(Body()), 18000.0, 1e-6);
        EXPECT_EQ(OpenExtrudeFaces(Body()), faces);
    }
}

struct OpenCut {
    const char* name;
    int extent, side, profileSide;
    tagGPosition a, b;
    int status;        // S_OK or JM_E_RECOMPUTE_FAILED
    int featureError;
    double volume;
    int faces;
};
void PrintTo(const OpenCut& c, std::ostream* os) { *os << c.name; }

class OpenCuts : public OpenExtrude, public ::testing::WithParamInterface<OpenCut> {};

TEST_P(OpenCuts, OnABlock) {
    const auto& c = GetParam();
    Block();
    const int body = Body();
    const std::vector<int> facesBefore = OpenExtrudeFaces(body);
    auto cut = Feature("JMCutoutFunction", true, {LineInY(0, c.a, c.b)}, {c.extent, c.side, 0.0, c.profileSide});
    RecomputeResult r = doc_->Recompute(cut.Get());
    EXPECT_EQ(r.status, c.status) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, c.featureError);
    ASSERT_NE(Body(), 0);
    EXPECT_NEAR(OpenExtrudeVolume(Body()), c.volume, 1e-6);
    EXPECT_EQ(OpenExtrudeFaceCount(Body()), c.faces);
    EXPECT_TRUE(OpenExtrudeValid(Body()));
    if (c.status != S_OK) {
        // A failed recompute leaves the part as it was.
        EXPECT_EQ(Body(), body);
        EXPECT_EQ(OpenExtrudeFaces(Body()), facesBefore);
    }
}

// The line from (30, 0, 10) to (40, 0, 5) in the plane y = 0 bevels the
// block's top far edge: 0.5 * 10 * 5 * 30 = 750 goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCuts,
    ::testing::Values(
        OpenCut{"bevelThroughAll", 16, 2, 2, {30, 0, 10}, {40, 0, 5}, S_OK, 0, 11250.0, 7},
        OpenCut{"bevelBothSides", 16, 6, 2, {30, 0, 10}, {40, 0, 5}, S_OK, 0, 11250.0, 7},
        OpenCut{"missesTheBlock", 16, 2, 2, {50, 0, 10}, {60, 0, 5}, JM_E_RECOMPUTE_FAILED, 206, 12000.0, 6},
        // A line above the block with the material side down takes it all.
        OpenCut{"takesTheWholeBlock", 16, 2, 1, {-5, 0, 12}, {45, 0, 12}, JM_E_RECOMPUTE_FAILED, 216, 12000.0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// One recompute in a run of the imprint reads' modes: its codes, the part's
// volume and the partition's facts, tags taken relative to the run's first
// body (each run hands out the same sequence in its own document).
struct ReadsStep {
    HRESULT status = S_OK;
    int featureError = 0;
    double volume = 0;
    PartitionFacts facts;
};

ReadsStep ReadsStepOf(const RecomputeResult& r, int body, int base) {
    ReadsStep s;
    s.status = r.status;
    s.featureError = r.featureError;
    s.volume = OpenExtrudeVolume(body);
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    s.facts = PartitionFacts::Of(partition);
    for (int& b : s.facts.bodies) b -= base;
    for (EntityFacts& e : s.facts.entities) {
        e.tag -= base;
        for (int& v : e.vertices) v = v ? v - base : 0;
    }
    return s;
}

// The same codes, volumes to the bit, and the same bodies, faces and edges
// with the same tags, amounts, attributes, names and edge senses.
void ExpectSameSteps(const std::vector<ReadsStep>& plain, const std::vector<ReadsStep>& other) {
    ASSERT_EQ(plain.size(), other.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const ReadsStep& a = plain[i];
        const ReadsStep& b = other[i];
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.featureError, b.featureError);
        EXPECT_EQ(a.volume, b.volume);
        EXPECT_EQ(a.facts.bodies, b.facts.bodies);
        ASSERT_EQ(a.facts.entities.size(), b.facts.entities.size());
        for (size_t k = 0; k < a.facts.entities.size(); ++k) {
            const EntityFacts& x = a.facts.entities[k];
            const EntityFacts& y = b.facts.entities[k];
            EXPECT_EQ(x.tag, y.tag);
            EXPECT_EQ(x.amount, y.amount) << "entity " << x.tag;
            EXPECT_EQ(x.attributes, y.attributes) << "entity " << x.tag;
            EXPECT_EQ(x.names, y.names) << "entity " << x.tag;
            EXPECT_EQ(x.vertices[0], y.vertices[0]);
            EXPECT_EQ(x.vertices[1], y.vertices[1]);
        }
    }
}

// A compare switch's default way (0 the whole way, 2 both compared).
constexpr int kSwitchDefault = 1;

// The near imprint's counts at one moment.
struct NearImprintTally {
    int taken = 0, declined = 0, compared = 0, differed = 0;
    static NearImprintTally Now() {
        NearImprintTally t;
        EXPECT_EQ(GM_TEST_near_imprint(-1, nullptr, &t.taken, &t.declined, &t.compared, &t.differed), GM_ERR_OK);
        return t;
    }
};

}  // namespace

// What the imprint of the rib's tool leaves for the face boolean after it (the
// new plane faces' curves stored) and how that boolean tells which body each
// cell lies in (the General Fuse's images of their solids), against the plain
// way (a point inside each cell classified against each body): the rib, the
// rib regenerated thicker, a rib whose region the part does not bound (215,
// the part taken back to the mark before its boolean) and a rib on the same
// part after it, and an open cut bevelling a block give the same codes,
// bodies, faces, edges and their tags, amounts, attributes, names and edge
// senses in each mode; the comparing mode finds no cell's bodies and no inside
// point that differ.
TEST_F(OpenExtrude, ImprintReadsGiveThePlainAnswers) {
    auto run = [&](int mode) {
        EXPECT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
        std::vector<ReadsStep> steps;
        int base = 0;
        auto note = [&](const RecomputeResult& r) { steps.push_back(ReadsStepOf(r, Body(), base)); };
        SetUp();
        LPart();
        base = Body();
        auto rib = Feature("JMProtrusionFunction", true, {LineInY(15, {10, 15, 30}, {40, 15, 10})}, {13, 3, 4.0, 1});
        note(doc_->Recompute(rib.Get()));
        rib->Inputs()->ValueAt(6)->SetValue(6.0);
        note(doc_->Regenerate(rib.Get()));
        auto open = Feature("JMProtrusionFunction", true, {LineInY(5, {10, 5, 35}, {45, 5, 0})}, {13, 3, 4.0, 1});
        note(doc_->Recompute(open.Get()));
        auto second = Feature("JMProtrusionFunction", true, {LineInY(25, {10, 25, 25}, {30, 25, 10})}, {13, 3, 2.0, 1});
        note(doc_->Recompute(second.Get()));
        SetUp();
        Block();
        base = Body();
        auto cut = Feature("JMCutoutFunction", true, {LineInY(0, {30, 0, 10}, {40, 0, 5})}, {16, 2, 0.0, 2});
        note(doc_->Recompute(cut.Get()));
        return steps;
    };
    int previous = 0, compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, &compared0, &differed0), GM_ERR_OK);
    // A first run in each way makes what a session makes once (attribute
    // definitions, which the plain way may first ask for later than the
    // other), which shifts its tags.
    run(0);
    run(1);
    const std::vector<ReadsStep> plain = run(0), stored = run(1), compared = run(2);
    int compared1 = 0, differed1 = 0;
    GM_TEST_imprint_reads(previous, nullptr, &compared1, &differed1);

    // The figures worked out by hand: the rib's triangle 300 a unit of
    // thickness, 4 then 6 thick; the failing rib leaves the part; the second
    // rib's triangle 0.5 * 20 * 15 = 150, 2 thick; the bevel takes 750.
    const double volumes[] = {18000.0 + 1200.0, 18000.0 + 1800.0, 18000.0 + 1800.0, 18000.0 + 1800.0 + 300.0,
                              11250.0};
    ASSERT_EQ(plain.size(), std::size(volumes));
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_NEAR(plain[i].volume, volumes[i], 1e-6);
    }
    ExpectSameSteps(plain, stored);
    ExpectSameSteps(plain, compared);
    EXPECT_EQ(plain[2].status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(plain[2].featureError, 215);
    EXPECT_EQ(plain[3].status, S_OK);
    EXPECT_GT(compared1, compared0);
    EXPECT_EQ(differed1, differed0);
}

// The rib on parts that already carry ribs, in each mode of the imprint
// reads: one more rib on a part with 1 rib and on a part with 10 ribs (near
// and far from it), a rib whose tool passes through an existing rib, a rib
// regenerated 6 thick, and a rib whose line passes outside the part (215,
// the part as it was before it). The same codes, volumes to the bit, and
// the same faces, edges, tags, attributes and names in each mode; the
// comparing mode finds no answer that differs.
TEST_F(OpenExtrude, RibsOnRibbedPartsGiveThePlainAnswers) {
    const auto rib = [&](double y, tagGPosition a, tagGPosition b, double thickness) {
        return Feature("JMProtrusionFunction", true, {LineInY(y, a, b)}, {13, 3, thickness, 1});
    };
    const tagGPosition top{10, 0, 30}, foot{40, 0, 10};
    const auto at = [](tagGPosition p, double y) { return tagGPosition{p.x, y, p.z}; };
    auto run = [&](int mode) {
        EXPECT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
        std::vector<ReadsStep> steps;
        int base = 0;
        auto note = [&](const RecomputeResult& r) { steps.push_back(ReadsStepOf(r, Body(), base)); };
        // A part with 1 rib (2 thick about y = 5), one more about y = 20.
        SetUp();
        LPart();
        base = Body();
        EXPECT_EQ(doc_->Recompute(rib(5, at(top, 5), at(foot, 5), 2.0).Get()).status, S_OK);
        auto second = rib(20, at(top, 20), at(foot, 20), 4.0);
        note(doc_->Recompute(second.Get()));
        // Regenerated 6 thick.
        second->Inputs()->ValueAt(6)->SetValue(6.0);
        note(doc_->Regenerate(second.Get()));
        // A lower rib about y = 5, 6 thick, through the first rib.
        note(doc_->Recompute(rib(5, {10, 5, 20}, {25, 5, 10}, 6.0).Get()));
        // A line passing outside the part.
        note(doc_->Recompute(rib(12, {10, 12, 35}, {45, 12, 0}, 4.0).Get()));
        // A part with 10 ribs 1 thick, 2.5 apart, one more 4 thick beyond
        // them, then one whose line passes outside the part.
        SetUp();
        LPart();
        base = Body();
        for (int k = 0; k < 10; ++k) {
            const double y = 1.25 + 2.5 * k;
            EXPECT_EQ(doc_->Recompute(rib(y, at(top, y), at(foot, y), 1.0).Get()).status, S_OK);
        }
        note(doc_->Recompute(rib(27.5, at(top, 27.5), at(foot, 27.5), 4.0).Get()));
        note(doc_->Recompute(rib(12, {10, 12, 35}, {45, 12, 0}, 4.0).Get()));
        return steps;
    };
    int previous = 0, compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, &compared0, &differed0), GM_ERR_OK);
    run(1);
    const std::vector<ReadsStep> plain = run(0), stored = run(1), compared = run(2);
    int compared1 = 0, differed1 = 0;
    GM_TEST_imprint_reads(previous, nullptr, &compared1, &differed1);

    // By hand: a rib's triangle is 300 a unit of thickness; the part with 1
    // rib holds 18000 + 600, the second rib 1200 then 1800; the lower rib's
    // triangle 0.5 * 15 * 10 = 75 lies in the first rib's, so only its 4
    // beyond the first rib's 2 add (300); the part with 10 ribs holds 18000 +
    // 3000, the rib beyond them 1200; a failing rib leaves the part.
    const double volumes[] = {18000.0 + 600.0 + 1200.0, 18000.0 + 600.0 + 1800.0, 18000.0 + 600.0 + 1800.0 + 300.0,
                              18000.0 + 600.0 + 1800.0 + 300.0, 18000.0 + 3000.0 + 1200.0,
                              18000.0 + 3000.0 + 1200.0};
    ASSERT_EQ(plain.size(), std::size(volumes));
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_NEAR(plain[i].volume, volumes[i], 1e-6);
        const bool outside = i == 3 || i == 5;
        EXPECT_EQ(plain[i].status, outside ? JM_E_RECOMPUTE_FAILED : S_OK);
        EXPECT_EQ(plain[i].featureError, outside ? 215 : 0);
    }
    // A failing rib leaves the part's faces and edges as they were.
    ExpectSamePartition(plain[2].facts, plain[3].facts);
    ExpectSamePartition(plain[4].facts, plain[5].facts);
    ExpectSameSteps(plain, stored);
    ExpectSameSteps(plain, compared);
    EXPECT_GT(compared1, compared0);
    EXPECT_EQ(differed1, differed0);
}

// The merge of the imprinted faces after the rib's boolean is made on the
// faces near the rib, not on the whole part: one more rib on a part with 1
// rib and on a part with 10 ribs each merge near the change and none the
// whole way, with the volumes worked by hand and the faces and edges of
// the whole way's answer; a rib whose line passes outside the part fails
// (215) with the part's faces and edges as they were.
TEST_F(OpenExtrude, RibMergesNearTheChange) {
    const tagGPosition top{10, 0, 30}, foot{40, 0, 10};
    const auto rib = [&](double y, double thickness) {
        return Feature("JMProtrusionFunction", true, {LineInY(y, {top.x, y, top.z}, {foot.x, y, foot.z})},
                       {13, 3, thickness, 1});
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    // A first rib makes what a session makes once (attribute definitions),
    // which would shift the tags of the first run below.
    LPart();
    ASSERT_EQ(doc_->Recompute(rib(5, 2.0).Get()).status, S_OK);
    struct Case {
        int ribs;
        double volume;  // 18000 for the L part, 300 a unit of rib thickness
    };
    for (const Case c : {Case{1, 18000.0 + 300.0 + 1200.0}, Case{10, 18000.0 + 3000.0 + 1200.0}}) {
        SCOPED_TRACE(std::to_string(c.ribs) + " ribs");
        std::vector<ReadsStep> answers;
        for (int mode : {0, 1}) {
            ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
            SetUp();
            LPart();
            const int base = Body();
            for (int k = 0; k < c.ribs; ++k)
                ASSERT_EQ(doc_->Recompute(rib(1.25 + 2.5 * k, 1.0).Get()).status, S_OK);
            int near0 = 0, whole0 = 0, near1 = 0, whole1 = 0;
            ASSERT_EQ(GM_TEST_imprint_merges(&near0, &whole0), GM_ERR_OK);
            answers.push_back(ReadsStepOf(doc_->Recompute(rib(27.5, 4.0).Get()), Body(), base));
            ASSERT_EQ(GM_TEST_imprint_merges(&near1, &whole1), GM_ERR_OK);
            EXPECT_EQ(near1 - near0, mode == 1 ? 1 : 0);
            EXPECT_EQ(whole1 - whole0, mode == 1 ? 0 : 1);
            EXPECT_EQ(answers.back().status, S_OK);
            EXPECT_NEAR(answers.back().volume, c.volume, 1e-6);
            // a line passing outside the part: 215, the part as it was
            const ReadsStep failed =
                ReadsStepOf(doc_->Recompute(Feature("JMProtrusionFunction", true,
                                                    {LineInY(12, {10, 12, 35}, {45, 12, 0})}, {13, 3, 4.0, 1})
                                                .Get()),
                            Body(), base);
            EXPECT_EQ(failed.featureError, 215);
            ExpectSamePartition(answers.back().facts, failed.facts);
        }
        ExpectSameSteps({answers[0]}, {answers[1]});
    }
    // A rib flush against an existing one (2 thick about y = 5, the new one
    // 2 thick about y = 7): the two become one rib 4 thick, their slopes and
    // ends merged across the edges the imprint left, as the whole way does.
    // The entities the new rib makes may be numbered otherwise (the two ways
    // number the passing entities before them differently); every entity of
    // the part before it keeps its tag.
    std::vector<ReadsStep> flush;
    int lastBefore = 0;
    for (int mode : {0, 1}) {
        ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
        SetUp();
        LPart();
        const int base = Body();
        ASSERT_EQ(doc_->Recompute(rib(5, 2.0).Get()).status, S_OK);
        GM_tag_t partition = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(Body(), &partition), GM_ERR_OK);
        for (const EntityFacts& e : PartitionFacts::Of(partition).entities) lastBefore = std::max(lastBefore, e.tag - base);
        flush.push_back(ReadsStepOf(doc_->Recompute(rib(7, 2.0).Get()), Body(), base));
        EXPECT_EQ(flush.back().status, S_OK);
        EXPECT_NEAR(flush.back().volume, 18000.0 + 1200.0, 1e-6);
    }
    EXPECT_EQ(flush[0].volume, flush[1].volume);
    EXPECT_EQ(flush[0].facts.bodies, flush[1].facts.bodies);
    ASSERT_EQ(flush[0].facts.entities.size(), flush[1].facts.entities.size());
    for (size_t k = 0; k < flush[0].facts.entities.size(); ++k) {
        const EntityFacts& x = flush[0].facts.entities[k];
        const EntityFacts& y = flush[1].facts.entities[k];
        if (x.tag <= lastBefore || y.tag <= lastBefore) {
            EXPECT_EQ(x.tag, y.tag);
        }
        EXPECT_EQ(x.amount, y.amount) << "entity " << x.tag;
        EXPECT_EQ(x.attributes, y.attributes) << "entity " << x.tag;
        EXPECT_EQ(x.names, y.names) << "entity " << x.tag;
    }
    GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr);
}

// The rib's imprint of its tool on the part sectioned and split through the
// part's faces near the tool, against the whole part: the rib on the L part;
// one more rib on parts with 1 and 10 ribs, near and far from the earlier
// ones; a rib crossing an earlier rib; a rib flush against another; a rib
// whose line passes outside the part (215, the part as it was); and a rib
// regenerated 6 thick. The same codes, volumes to the bit, and the same
// faces, edges, tags (those of new entities included), attributes and names
// in each mode; the comparing mode finds no imprint that differs, and the
// near route is taken on the ribbed parts. The same table gives the same
// answers with the merge of imprinted faces made the whole way.
TEST_F(OpenExtrude, RibImprintsNearTheTool) {
    // (reads: the merge of imprinted faces near the change or the whole way)
    auto run = [&](int mode, int reads = kSwitchDefault) {
        EXPECT_EQ(GM_TEST_near_imprint(mode, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_imprint_reads(reads, nullptr, nullptr, nullptr), GM_ERR_OK);
        std::vector<ReadsStep> steps;
        int base = 0;
        auto note = [&](const RecomputeResult& r) { steps.push_back(ReadsStepOf(r, Body(), base)); };
        RunRibTable([&] { base = Body(); }, note, false);
        return steps;
    };
    int previous = 0;
    NearImprintTally before, after;
    ASSERT_EQ(GM_TEST_near_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    run(1);
    const std::vector<ReadsStep> whole = run(0);
    before = NearImprintTally::Now();
    const std::vector<ReadsStep> near = run(1);
    after = NearImprintTally::Now();
    const std::vector<ReadsStep> compared = run(2);
    const NearImprintTally last = NearImprintTally::Now();
    GM_TEST_near_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);

    // By hand: a rib's triangle is 300 a unit of thickness (18000 the L
    // part); the lower rib's triangle 0.5 * 15 * 10 = 75 a unit, 10 thick
    // (y 10 to 20), of which only 10 to 12 and 18 to 19 lie outside the
    // first rib (12 to 18) and the rib beside it (19 to 21); the flush rib 2
    // thick beside the 1 thick one at y = 2 (1.5 to 2.5 beside 2.5 to 4.5);
    // among the 10 ribs (1.25 + 2.5 k, 1 thick) one 0.5 thick between two
    // of them, and one 2 thick about one of them adding 1.
    const double l = 18000.0, one = 300.0;
    const double volumes[] = {l + 4 * one,
                              l + 6 * one,
                              l + 8 * one,
                              l + 9 * one,
                              l + 11 * one,
                              l + 11 * one + 3 * 75.0,
                              l + 11 * one + 3 * 75.0,
                              l + 10 * one + 4 * one,
                              l + 14 * one + 0.5 * one,
                              l + 14.5 * one + 1 * one,
                              l + 15.5 * one};
    ASSERT_EQ(whole.size(), std::size(volumes));
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_NEAR(whole[i].volume, volumes[i], 1e-6);
        const bool fails = i == 6 || i == 10;
        EXPECT_EQ(whole[i].status, fails ? JM_E_RECOMPUTE_FAILED : S_OK);
        EXPECT_EQ(whole[i].featureError, fails ? 215 : 0);
    }
    ExpectSamePartition(whole[5].facts, whole[6].facts);
    ExpectSamePartition(whole[9].facts, whole[10].facts);
    ExpectSameSteps(whole, near);
    ExpectSameSteps(whole, compared);
    EXPECT_GT(after.taken - before.taken, 0);
    EXPECT_GT(last.compared - after.compared, 0);
    EXPECT_EQ(last.differed, before.differed);

    // The merge of the imprinted faces after each rib's boolean, near the
    // change against the whole way and compared, on the same table.
    int readsBefore = 0, compared0 = 0, differed0 = 0, near0 = 0, compared1 = 0, differed1 = 0, near1 = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &readsBefore, &compared0, &differed0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_imprint_merges(&near0, nullptr), GM_ERR_OK);
    const std::vector<ReadsStep> mergedWhole = run(kSwitchDefault, 0);
    const std::vector<ReadsStep> mergedCompared = run(kSwitchDefault, 2);
    ASSERT_EQ(GM_TEST_imprint_reads(readsBefore, nullptr, &compared1, &differed1), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_imprint_merges(&near1, nullptr), GM_ERR_OK);
    ExpectSameSteps(whole, mergedWhole);
    ExpectSameSteps(whole, mergedCompared);
    EXPECT_GT(near1 - near0, 0);
    EXPECT_GT(compared1 - compared0, 0);
    EXPECT_EQ(differed1, differed0);
}

namespace {

// The face boolean's near cells' counts at one moment.
struct NearFaceBooleanTally {
    int taken = 0, declined = 0, compared = 0, differed = 0;
    static NearFaceBooleanTally Now() {
        NearFaceBooleanTally t;
        EXPECT_EQ(GM_TEST_near_face_boolean(-1, nullptr, &t.taken, &t.declined, &t.compared, &t.differed),
                  GM_ERR_OK);
        return t;
    }
};

// The topology rebuilds of a local or near result so far: derived from the
// change, derived whole, and compared ones that differed.
struct RebuildTally {
    int incremental = 0, whole = 0, mismatches = 0;
    static RebuildTally Now() {
        RebuildTally t;
        EXPECT_EQ(GM_TEST_topology_rebuild(-1, nullptr, &t.incremental, &t.whole, &t.mismatches), GM_ERR_OK);
        return t;
    }
};

// A recompute as ReadsStep reads it, with where each vertex of its edges
// lies (vertex tags relative to the run's first body, as the facts').
struct SetStep {
    ReadsStep step;
    std::map<int, std::array<double, 3>> at;
};

SetStep SetStepOf(const RecomputeResult& r, int body, int base) {
    SetStep s{ReadsStepOf(r, body, base), {}};
    for (const EntityFacts& e : s.step.facts.entities)
        for (int v : e.vertices) {
            if (!v || s.at.count(v)) continue;
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            EXPECT_EQ(GM_VERTEX_ask_point(v + base, &point), GM_ERR_OK);
            EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
            s.at[v] = {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
        }
    return s;
}

// The same steps as sets: the same codes and volumes (to 1e-9 of the part's:
// the body's volume is summed face by face, and the near route lists the
// part's faces in their places and the new ones after them, so the sum runs
// in another order), and the same faces and edges with the same amounts,
// attributes and names, matched through their tags: an entity both runs had
// before a step keeps in each the tag it had there; the entities a step
// makes (numbered in each run's own order) pair off one to one, edges by
// where their ends lie. An edge's two vertices are compared as a pair: the
// body reads an edge's sense from the first face that holds it in its order
// of faces, which the near route keeps and the whole route's solid builder
// does not. A step in `fresh` is a part made anew, the same in both runs:
// its tags stand for themselves. `retagged` counts the entities one run kept
// under a tag the other gave up (of two entities merged into one, which
// keeps its tag also follows the order).
void ExpectSameStepsAsSets(const std::vector<SetStep>& plain, const std::vector<SetStep>& other,
                           const std::set<size_t>& fresh, int* retagged) {
    ASSERT_EQ(plain.size(), other.size());
    std::map<int, int> tagIn;  // plain's tag -> other's, of every entity and vertex met
    auto sameFacts = [&](const EntityFacts& x, const EntityFacts& y) {
        return std::fabs(x.amount - y.amount) <= 1e-9 * std::max(1.0, std::fabs(x.amount)) &&
               x.attributes == y.attributes && x.names == y.names;
    };
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const ReadsStep& a = plain[i].step;
        const ReadsStep& b = other[i].step;
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.featureError, b.featureError);
        EXPECT_NEAR(a.volume, b.volume, 1e-9 * std::fabs(a.volume));
        EXPECT_EQ(a.facts.bodies, b.facts.bodies);
        ASSERT_EQ(a.facts.entities.size(), b.facts.entities.size());
        if (fresh.count(i)) {
            tagIn.clear();
            ExpectSamePartition(a.facts, b.facts);
            for (const EntityFacts& x : a.facts.entities) {
                tagIn[x.tag] = x.tag;
                for (int v : x.vertices)
                    if (v) tagIn[v] = v;
            }
            continue;
        }
        const auto place = [](const SetStep& s, int v) {
            return v ? s.at.at(v) : std::array<double, 3>{0, 0, 0};
        };
        const auto samePlace = [](const std::array<double, 3>& p, const std::array<double, 3>& q) {
            return std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) < 1e-9;
        };
        // the ends of x (of plain) and y (of other) lie at the same places,
        // either way round; a vertex met before maps as it did
        const auto sameEnds = [&](const EntityFacts& x, const EntityFacts& y, bool note) {
            for (int turn = 0; turn < 2; ++turn) {
                bool same = true;
                for (int k = 0; k < 2; ++k) {
                    const int vx = x.vertices[k], vy = y.vertices[turn ? 1 - k : k];
                    if (!vx || !vy) {
                        same = same && vx == vy;
                        continue;
                    }
                    const auto known = tagIn.find(vx);
                    same = same && samePlace(place(plain[i], vx), place(other[i], vy)) &&
                           (known == tagIn.end() || known->second == vy);
                }
                if (!same) continue;
                if (note)
                    for (int k = 0; k < 2; ++k)
                        if (x.vertices[k]) tagIn[x.vertices[k]] = y.vertices[turn ? 1 - k : k];
                return true;
            }
            return false;
        };
        std::map<int, const EntityFacts*> byTag;
        for (const EntityFacts& y : b.facts.entities) byTag[y.tag] = &y;
        std::set<int> taken;
        std::vector<const EntityFacts*> made;
        for (const EntityFacts& x : a.facts.entities) {
            auto known = tagIn.find(x.tag);
            if (known == tagIn.end()) {
                made.push_back(&x);
                continue;
            }
            auto y = byTag.find(known->second);
            if (y == byTag.end()) {
                ++*retagged;
                made.push_back(&x);
                continue;
            }
            EXPECT_TRUE(sameFacts(x, *y->second)) << "entity " << x.tag;
            EXPECT_TRUE(sameEnds(x, *y->second, true)) << "entity " << x.tag;
            taken.insert(y->first);
        }
        for (const EntityFacts* x : made) {
            const EntityFacts* match = nullptr;
            for (const EntityFacts& y : b.facts.entities)
                if (!taken.count(y.tag) && sameFacts(*x, y) && sameEnds(*x, y, false)) {
                    match = &y;
                    break;
                }
            ASSERT_NE(match, nullptr) << "entity " << x->tag << " made by one run only";
            taken.insert(match->tag);
            tagIn[x->tag] = match->tag;
            sameEnds(*x, *match, true);
        }
    }
}

}  // namespace

// The rib's face boolean with its cells made near the tool, against the
// whole target's cells and compared: the rib on the L part and regenerated 6
// thick, one more rib near it and far from it, flush against another, a lower
// rib crossing the first, a line outside the part (215, the part as it was),
// and on a part with 10 ribs one more beyond them, between two, through one
// and a line outside give the same codes, volumes (by hand, as in the table
// above), faces, edges, tags, attributes and names in each mode; the near
// route is taken and the comparing mode finds no difference. After every
// step the body's topology is the whole derivation, and the near results'
// topologies are derived from the change.
TEST_F(OpenExtrude, RibFaceBooleanNearTheTool) {
    auto run = [&](int mode) {
        EXPECT_EQ(GM_TEST_near_face_boolean(mode, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        std::vector<SetStep> steps;
        int base = 0;
        auto note = [&](const RecomputeResult& r) {
            steps.push_back(SetStepOf(r, Body(), base));
            GM_logical_t derived = 0;
            EXPECT_EQ(GM_TEST_topology_is_derived(Body(), &derived), GM_ERR_OK);
            EXPECT_TRUE(derived) << "step " << steps.size() - 1 << " in mode " << mode;
        };
        RunRibTable(
            [&] {
                base = Body();
                note(RecomputeResult{});
            },
            note, true);
        return steps;
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_face_boolean(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    run(1);  // (the first run defines the attributes the others find)
    const std::vector<SetStep> whole = run(0);
    const NearFaceBooleanTally before = NearFaceBooleanTally::Now();
    const RebuildTally rebuiltBefore = RebuildTally::Now();
    const NearImprintTally imprintedBefore = NearImprintTally::Now();
    const std::vector<SetStep> near = run(1);
    const NearImprintTally imprintedAfter = NearImprintTally::Now();
    const RebuildTally rebuiltAfter = RebuildTally::Now();
    const NearFaceBooleanTally after = NearFaceBooleanTally::Now();
    const std::vector<SetStep> compared = run(2);
    const NearFaceBooleanTally last = NearFaceBooleanTally::Now();
    GM_TEST_near_face_boolean(previous, nullptr, nullptr, nullptr, nullptr, nullptr);

    // By hand, as in the table above: the L part 18000, a rib's triangle 300
    // a unit of thickness, the lower rib's 75 a unit outside the others.
    const double l = 18000.0, one = 300.0;
    std::vector<double> volumes = {l,           l + 4 * one,  l + 6 * one,  l + 8 * one,
                                   l + 9 * one, l + 11 * one, l + 11 * one + 3 * 75.0,
                                   l + 11 * one + 3 * 75.0, l};
    for (int k = 1; k <= 10; ++k) volumes.push_back(l + k * one);
    for (double v : {l + 14 * one, l + 14.5 * one, l + 15.5 * one, l + 15.5 * one}) volumes.push_back(v);
    const std::set<size_t> fresh = {0, 8}, fails = {7, 22};
    ASSERT_EQ(whole.size(), volumes.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_NEAR(whole[i].step.volume, volumes[i], 1e-6);
        EXPECT_NEAR(near[i].step.volume, volumes[i], 1e-6);
        EXPECT_EQ(near[i].step.status, fails.count(i) ? JM_E_RECOMPUTE_FAILED : S_OK);
        EXPECT_EQ(near[i].step.featureError, fails.count(i) ? 215 : 0);
    }
    ExpectSamePartition(near[6].step.facts, near[7].step.facts);
    ExpectSamePartition(near[21].step.facts, near[22].step.facts);
    int retagged = 0;
    ExpectSameStepsAsSets(whole, near, fresh, &retagged);
    // (two on this table: the crossing rib and the rib through one of ten
    // each merge two edges of one line, and the runs keep different ones)
    EXPECT_LE(retagged, 2);
    std::vector<ReadsStep> wholeSteps, comparedSteps;
    for (const SetStep& s : whole) wholeSteps.push_back(s.step);
    for (const SetStep& s : compared) comparedSteps.push_back(s.step);
    ExpectSameSteps(wholeSteps, comparedSteps);
    // every rib's face boolean goes near the tool (20 of them, the 10 ribs
    // that make the second part included)
    EXPECT_EQ(after.taken - before.taken, 20);
    EXPECT_EQ(after.declined, before.declined);
    EXPECT_GT(last.compared - after.compared, 0);
    EXPECT_EQ(last.differed, before.differed);
    // Each rib's near result has its topology derived from the change (the
    // rib replaces the part's first face, its piece keeping the face's tag),
    // but for the crossing rib and the rib through one of ten, whose merged
    // edges leave a kept face out of its place: those are derived whole. So
    // has each imprint that went near the tool (on the part with ten ribs;
    // the L part's faces near the tool are too many of its faces).
    // (Unless the environment asks for the whole derivation every time, or
    // for the whole imprint's answer.)
    int rebuildMode = 0, imprintMode = 0;
    ASSERT_EQ(GM_TEST_topology_rebuild(-1, &rebuildMode, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_near_imprint(-1, &imprintMode, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    const int imprintedNear = imprintMode == kSwitchDefault ? imprintedAfter.taken - imprintedBefore.taken : 0;
    if (rebuildMode != 0) {
        EXPECT_EQ(rebuiltAfter.incremental - rebuiltBefore.incremental, 18 + imprintedNear);
        EXPECT_EQ(rebuiltAfter.whole - rebuiltBefore.whole, 2);
    }
    EXPECT_EQ(RebuildTally::Now().mismatches, rebuiltBefore.mismatches);
}

// The faces a rib meets only at points of their rim (the wall's top along
// its inner edge, the base's end along its top edge) come back with those
// edges split and nothing else changed; the check of the result takes their
// pieces and the vertices the splits made, not the whole faces. The rib
// table gives the same codes, volumes to the bit, faces, edges, tags,
// attributes and names with such faces checked whole, by their pieces and
// both compared; faces are checked by their pieces, and the comparing mode
// finds no answer that differs from the whole face's.
TEST_F(OpenExtrude, RibFacesSplitAtTheirRimCheckedByThePieces) {
    auto run = [&](int mode, long* taken = nullptr) {
        long before = 0, after = 0;
        EXPECT_EQ(GM_TEST_split_face_check(mode, nullptr, &before, nullptr), GM_ERR_OK);
        std::vector<ReadsStep> steps;
        int base = 0;
        auto note = [&](const RecomputeResult& r) {
            steps.push_back(ReadsStepOf(r, Body(), base));
            EXPECT_TRUE(OpenExtrudeValid(Body())) << "step " << steps.size() - 1 << " in mode " << mode;
        };
        RunRibTable([&] { base = Body(); }, note, true);
        EXPECT_EQ(GM_TEST_split_face_check(-1, nullptr, &after, nullptr), GM_ERR_OK);
        if (taken) *taken = after - before;
        return steps;
    };
    int previous = 0;
    long differedBefore = 0, differedAfter = 0;
    ASSERT_EQ(GM_TEST_split_face_check(-1, &previous, nullptr, &differedBefore), GM_ERR_OK);
    run(1);  // (the first run defines the attributes the others find)
    const std::vector<ReadsStep> whole = run(0);
    long taken = 0;
    const std::vector<ReadsStep> pieces = run(1, &taken);
    const std::vector<ReadsStep> compared = run(2);
    ASSERT_EQ(GM_TEST_split_face_check(previous, nullptr, nullptr, &differedAfter), GM_ERR_OK);
    ExpectSameSteps(whole, pieces);
    ExpectSameSteps(whole, compared);
    EXPECT_GT(taken, 0);
    EXPECT_EQ(differedAfter, differedBefore);
}
