// The lip and groove feature driven as a host drives it: a shelled box made
// by the extrusion road (a 100 x 60 x 30 block, a 96 x 56 cavity cut from
// 2 mm above its floor up through its top), the rim edges and faces
// selected by their stored paths, the recompute and the dimension functions
// called through the relationship engine. Volumes against closed forms,
// face counts, valid bodies, the part unchanged after every failure.
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <featutil/featutil.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_testkit.h>
#include <gtest/gtest.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/Platform.h"
#include "partition_snapshot.h"
#include "result_faults.h"
#include "plastic/LipFace.h"
#include "plastic/LipFeature.h"
#include "plastic/LipGeometry.h"

using namespace tbhost;
using namespace plastic;

namespace {

constexpr double kLfMm = 1e-3;
constexpr double kLfMm3 = 1e-9;
constexpr double kLfTolerance = 1e-6;  // mm^3
constexpr double kLfLip = 84.0;
constexpr double kLfGroove = 0.0;

// The shelled box's figures.
constexpr double kLfShelled = 29472.0;
constexpr int kLfShelledFaces = 11;

double LfMm3(int body) { return BodyVolume(body) / kLfMm3; }

class LipFeature : public testing::Test {
protected:
    void SetUp() override {
        // A fresh part (a test may start over): the old one's objects go first.
        keep_.clear();
        cutOwner_ = ComPtr<HostBodyOwner>();
        profile_ = ComPtr<HostProfile>();
        cut_ = ComPtr<HostFeature>();
        block_ = ComPtr<HostFeature>();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 100 * kLfMm, 60 * kLfMm, 30 * kLfMm);
        height_ = block_->Inputs()->ValueAt(6);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        // The cavity: 96 x 56 drawn 2 mm above the floor, cut up through all.
        cut_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 2 * kLfMm}, {0, 0, 1}, {1, 0, 0}));
        const double lo = 2 * kLfMm, hx = 98 * kLfMm, hy = 58 * kLfMm, z = 2 * kLfMm;
        p->Line({lo, lo, z}, {hx, lo, z}).Line({hx, lo, z}, {hx, hy, z});
        p->Line({hx, hy, z}, {lo, hy, z}).Line({lo, hy, z}, {lo, lo, z});
        profile_ = p;
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, cut_->GetUnknown(), IJFeature::iid);
        cutOwner_ = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(cutOwner_.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, kExtentThroughAll).Value(4, kSideRight);
        cut_->SetRecompute("JMCutoutFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(cut_.Get()).status, S_OK);
        ASSERT_NEAR(LfMm3(Body()), kLfShelled, kLfTolerance);
        ASSERT_EQ(BodyFaceCount(Body()), kLfShelledFaces);
    }
    void TearDown() override {
        FuResetDebugFlag(kLipDebugReport);
        FuResetDebugFlag(kLipDebugJournal);
    }

    int Body() const { return doc_->Part()->Body(); }
    double Top() const {
        double h = 0;
        height_->GetValue(&h);
        return h;
    }

    // The plane face whose normal lies along axis k, at the coordinate.
    int PlaneFace(int k, double at) const {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            int s = 0;
            tagGPosition o{};
            tagGUnitVector n{};
            if (pf::FaceAskSurface(f, &s) || pf::PlaneAsk(s, &o, &n)) continue;
            const double nn[3] = {n.x, n.y, n.z}, oo[3] = {o.x, o.y, o.z};
            if (std::fabs(std::fabs(nn[k]) - 1) < 1e-12 && std::fabs(oo[k] - at) < 1e-9) return f;
        }
        return 0;
    }
    int Edge(const tagGPosition& a, const tagGPosition& b) const {
        std::vector<int> edges;
        pf::BodyAskEdges(Body(), edges);
        for (int e : edges) {
            tagGPosition p{}, q{};
            JMEdgeStartPosition(&p, e);
            JMEdgeEndPosition(&q, e);
            if ((McPositionEquals(p, a) && McPositionEquals(q, b)) || (McPositionEquals(p, b) && McPositionEquals(q, a)))
                return e;
        }
        return 0;
    }
    // The rim at lo (outer 0, inner 2): its edges front, right, back, left and
    // the walls below them.
    struct Rim {
        std::vector<int> edges, walls;
    };
    Rim RimAt(double lo) const {
        const double hx = (100 - lo) * kLfMm, hy = (60 - lo) * kLfMm, l = lo * kLfMm, z = Top();
        const tagGPosition c[4] = {{l, l, z}, {hx, l, z}, {hx, hy, z}, {l, hy, z}};
        Rim r;
        for (int i = 0; i < 4; ++i) r.edges.push_back(Edge(c[i], c[(i + 1) % 4]));
        r.walls = {PlaneFace(1, l), PlaneFace(0, hx), PlaneFace(1, hy), PlaneFace(0, l)};
        return r;
    }
    // The rim face: the plane face at the top.
    int RimFace() const { return PlaneFace(2, Top()); }

    // A selection of the entities by their stored paths (one compound path).
    ArgTable::Ref PathSel(const std::vector<int>& entities) {
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (int e : entities) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(e, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &bytes), S_OK);
        std::vector<std::uint8_t> stored(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        auto sel = doc_->AddSelection({});
        sel->SetPath(stored);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return {static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0};
    }

    struct Spec {
        std::vector<int> edges, sides, adjacent;
        double kind = kLfLip;
        double width = 1 * kLfMm, height = 1.5 * kLfMm;
        int inputs = 11;
    };
    std::unique_ptr<ArgTable> Args(HostFeature* f, const Spec& s) {
        auto args = std::make_unique<ArgTable>(s.inputs);
        args->Set(0, static_cast<IJFeature*>(f), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        std::vector<ArgTable::Ref> edges;
        for (int e : s.edges) edges.push_back(PathSel({e}));
        args->List(2, edges);
        args->Set(3, PathSel(s.sides).object, IJTopoProxy::iid);
        args->Set(4, PathSel(s.adjacent).object, IJTopoProxy::iid);
        args->Value(5, s.kind).Value(6, s.width).Value(7, s.height);
        return args;
    }
    ComPtr<HostFeature> AddLip(const Spec& s) {
        auto f = doc_->AddFeature("Lip", 1, 1);
        f->SetRecompute("JMLOGAscFunc", Args(f.Get(), s));
        return f;
    }
    Spec OuterLip() {
        const Rim r = RimAt(0);
        Spec s;
        s.edges = r.edges;
        s.sides = r.walls;
        s.adjacent = {RimFace()};
        return s;
    }
    Spec InnerGroove() {
        const Rim r = RimAt(2);
        Spec s;
        s.edges = r.edges;
        s.sides = r.walls;
        s.adjacent = {RimFace()};
        s.kind = kLfGroove;
        s.width = 0.6 * kLfMm;
        s.height = 1 * kLfMm;
        return s;
    }

    // The part as a failed recompute must leave it.
    void ExpectPartAsBefore(const PartitionSnapshot& before, double volume, int faces) {
        ExpectPartitionAsBefore(before);
        EXPECT_NEAR(LfMm3(Body()), volume, kLfTolerance);
        EXPECT_EQ(BodyFaceCount(Body()), faces);
    }
    // A successful result: valid, no lip attribute left, no other body.
    void ExpectClean() {
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(JMCountPartLipAttributes(Body()), 0);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{Body()});
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, cut_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostBodyOwner> cutOwner_;
    IJValue* height_ = nullptr;
    std::vector<ComPtr<IUnknown>> keep_;
};

// ---- the shelled box's lip and groove ----

TEST_F(LipFeature, LipOnTheOuterRimThenGrooveOnTheInnerRim) {
    auto lip = AddLip(OuterLip());
    RecomputeResult r = doc_->Recompute(lip.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, Body());
    // Each rim edge adds its mitred 1 x 1.5 piece: 1.5 x (6000 - 98 x 58).
    EXPECT_NEAR(LfMm3(Body()), kLfShelled + 1.5 * (6000 - 98 * 58), kLfTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 23);
    ExpectClean();

    auto groove = AddLip(InnerGroove());
    r = doc_->Recompute(groove.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    // The groove takes 1 x (97.2 x 57.2 - 96 x 56) off the rim.
    EXPECT_NEAR(LfMm3(Body()), 29946.0 - (97.2 * 57.2 - 96 * 56), kLfTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 31);
    ExpectClean();
}

// The kind read from the value truncated toward zero: 84 builds a lip, any
// other value a groove (on the outer rim: 1 x 1.5 off the outer band); an
// open chain of two edges ends square on the walls beyond it.
TEST_F(LipFeature, KindsAndChains) {
    const double band = 6000 - 98 * 58;
    struct Case {
        double kind;
        bool openChain;
        double volume;
        int faces;
    };
    const Case cases[] = {
        {84.0, false, kLfShelled + 1.5 * band, 23},
        {84.9, false, kLfShelled + 1.5 * band, 23},
        {83.9, false, kLfShelled - 1.5 * band, -1},
        {85.0, false, kLfShelled - 1.5 * band, -1},
        {0.0, false, kLfShelled - 1.5 * band, -1},
        // front and right: 1.5 x (99 + 59) x 1 less the corner counted twice
        {84.0, true, kLfShelled + 1.5 * (100 + 60 - 1), 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.openChain ? " open" : ""));
        SetUp();
        Spec s = OuterLip();
        s.kind = c.kind;
        if (c.openChain) {
            s.edges.resize(2);
            s.sides.resize(2);
        }
        auto f = AddLip(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(LfMm3(Body()), c.volume, kLfTolerance);
        if (c.faces > 0) EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        ExpectClean();
    }
}

TEST_F(LipFeature, GrooveAlone) {
    auto groove = AddLip(InnerGroove());
    const RecomputeResult r = doc_->Recompute(groove.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(LfMm3(Body()), kLfShelled - (97.2 * 57.2 - 96 * 56), kLfTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 19);
    ExpectClean();
}

// Random widths and heights, in range and far out: each either builds the
// closed form (the band of the width round the rim, times the height) or is
// refused with the part as it was.
TEST_F(LipFeature, SeededWidthsAndHeights) {
    std::mt19937 rng(9101);
    std::uniform_real_distribution<double> width(0.05, 1.95), height(0.05, 20.0);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double w, h;
        bool lip;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 4; ++i) cases.push_back({width(rng), height(rng), i % 2 == 0});
    for (double bad : {0.0, nan, inf, -inf, 1e9})
        for (bool lip : {true, false}) {
            cases.push_back({bad, 1.0, lip});
            cases.push_back({1.0, bad, lip});
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " h " << c.h << (c.lip ? " lip" : " groove"));
        Spec s = OuterLip();
        s.kind = c.lip ? kLfLip : kLfGroove;
        s.width = c.w * kLfMm;
        s.height = c.h * kLfMm;
        auto f = AddLip(s);
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        const bool inRange = std::isfinite(c.w) && std::isfinite(c.h) && c.w > 0 && c.w < 2 && c.h > 0 && c.h < 28;
        if (!inRange || FAILED(r.status)) {
            EXPECT_FALSE(inRange) << "refused in range: " << r.featureError;
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
            continue;
        }
        const double band = 6000 - (100 - 2 * c.w) * (60 - 2 * c.w);
        EXPECT_NEAR(LfMm3(Body()), kLfShelled + (c.lip ? 1 : -1) * c.h * band, kLfTolerance);
        ExpectClean();
        SetUp();
    }
}

// The rounded shelled box (vertical corners R 5 outside, R 3 inside): the
// lip along its eight outer rim edges, four of them on the corner cylinders.
TEST_F(LipFeature, RoundedShelledBox) {
    keep_.clear();
    cutOwner_ = ComPtr<HostBodyOwner>();
    profile_ = ComPtr<HostProfile>();
    cut_ = ComPtr<HostFeature>();
    block_ = ComPtr<HostFeature>();
    doc_ = HostDocument::Create();
    const auto rounded = [](HostProfile& p, double x0, double y0, double x1, double y1, double r, double z) {
        const auto at = [&](double x, double y) { return tagGPosition{x * kLfMm, y * kLfMm, z * kLfMm}; };
        p.Line(at(x0 + r, y0), at(x1 - r, y0)).Arc(at(x1 - r, y0), at(x1, y0 + r), at(x1 - r, y0 + r));
        p.Line(at(x1, y0 + r), at(x1, y1 - r)).Arc(at(x1, y1 - r), at(x1 - r, y1), at(x1 - r, y1 - r));
        p.Line(at(x1 - r, y1), at(x0 + r, y1)).Arc(at(x0 + r, y1), at(x0, y1 - r), at(x0 + r, y1 - r));
        p.Line(at(x0, y1 - r), at(x0, y0 + r)).Arc(at(x0, y0 + r), at(x0 + r, y0), at(x0 + r, y0 + r));
    };
    auto outline = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    rounded(*outline.Get(), 0, 0, 100, 60, 5, 0);
    block_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(outline.Get()), IJProfile::iid, 0}});
    a->Value(3, kExtentFinite).Value(4, kSideRight).Value(6, 30 * kLfMm);
    block_->SetRecompute("JMProtrusionFunction", std::move(a));
    ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
    profile_ = doc_->AddProfile(MakePlaneRecord({0, 0, 2 * kLfMm}, {0, 0, 1}, {1, 0, 0}));
    rounded(*profile_.Get(), 2, 2, 98, 58, 3, 2);
    cut_ = doc_->AddFeature("JMCutoutFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, cut_->GetUnknown(), IJFeature::iid);
    cutOwner_ = doc_->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(cutOwner_.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(profile_.Get()), IJProfileObject::iid, 0}});
    b->Value(3, kExtentThroughAll).Value(4, kSideRight);
    cut_->SetRecompute("JMCutoutFunction", std::move(b));
    ASSERT_EQ(doc_->Recompute(cut_.Get()).status, S_OK);
    const double pi = std::acos(-1.0);
    ASSERT_NEAR(LfMm3(Body()), 29044.513, 1e-3);
    ASSERT_EQ(BodyFaceCount(Body()), 19);
    // The rim's outer edges and the faces across them.
    const int top = PlaneFace(2, 30 * kLfMm);
    ASSERT_NE(top, 0);
    std::vector<int> edges, rim, sides;
    pf::FaceAskEdges(top, edges);
    for (int e : edges) {
        tagGPosition p{}, q{};
        JMEdgeStartPosition(&p, e);
        JMEdgeEndPosition(&q, e);
        const auto outside = [](const tagGPosition& v) {
            return std::min({v.x, 100 * kLfMm - v.x, v.y, 60 * kLfMm - v.y}) < 1e-9;
        };
        if (!outside(p) || !outside(q)) continue;
        rim.push_back(e);
        std::vector<int> faces;
        pf::EdgeAskFaces(e, faces);
        for (int f : faces)
            if (f != top) sides.push_back(f);
    }
    ASSERT_EQ(rim.size(), 8u);
    Spec s;
    s.edges = rim;
    s.sides = sides;
    s.adjacent = {top};
    auto lip = AddLip(s);
    const RecomputeResult r = doc_->Recompute(lip.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(LfMm3(Body()), 29044.513 + 1.5 * ((6000 - (4 - pi) * 25) - (5684 - (4 - pi) * 16)), 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 43);
    ExpectClean();
}

// A Ø20 x 10 boss on a 60 x 40 x 5 plate (12,000 + 1,000 pi), the boss
// made second (cut_ holds it); the lip on its top circle, the side face the
// boss's wall.
class LipRing : public LipFeature {
protected:
    Spec BossPlate() {
        keep_.clear();
        cutOwner_ = ComPtr<HostBodyOwner>();
        profile_ = ComPtr<HostProfile>();
        cut_ = ComPtr<HostFeature>();
        block_ = ComPtr<HostFeature>();
        doc_ = HostDocument::Create();
        block_ = AddBaseBlock(doc_.Get(), 60 * kLfMm, 40 * kLfMm, 5 * kLfMm);
        EXPECT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        const double z = 5 * kLfMm, cx = 30 * kLfMm, cy = 20 * kLfMm, r = 10 * kLfMm;
        profile_ = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        profile_->Arc({cx + r, cy, z}, {cx + r, cy, z}, {cx, cy, z});
        cut_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, cut_->GetUnknown(), IJFeature::iid);
        cutOwner_ = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(cutOwner_.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(profile_.Get()), IJProfileObject::iid, 0}});
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(6, 10 * kLfMm);
        cut_->SetRecompute("JMProtrusionFunction", std::move(args));
        EXPECT_EQ(doc_->Recompute(cut_.Get()).status, S_OK);
        EXPECT_NEAR(LfMm3(Body()), 12000 + 1000 * kPi, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 8);
        Spec s;
        const int top = PlaneFace(2, 15 * kLfMm);
        std::vector<int> edges, faces;
        pf::FaceAskEdges(top, edges);
        if (edges.size() != 1) return s;
        pf::EdgeAskFaces(edges[0], faces);
        if (faces.size() != 2) return s;
        s.edges = edges;
        s.sides = {faces[0] == top ? faces[1] : faces[0]};
        s.adjacent = {top};
        return s;
    }
    const double kPi = std::acos(-1.0);
};

// The ring is split into two halves that meet on the radial plane through
// the split, each a half ring of 1 x 1.5: 1.5 x pi (10^2 - 9^2) on the part;
// the same when the boss is made taller.
TEST_F(LipRing, LipOnTheTopCircleOfABoss) {
    const Spec s = BossPlate();
    ASSERT_EQ(s.edges.size(), 1u);
    auto lip = AddLip(s);
    RecomputeResult result = doc_->Recompute(lip.Get());
    ASSERT_EQ(result.status, S_OK) << result.featureError;
    EXPECT_EQ(result.featureError, 0);
    EXPECT_NEAR(LfMm3(Body()), 12000 + 1000 * kPi + 28.5 * kPi, 1e-6);
    EXPECT_NEAR(LfMm3(Body()), 15231.128, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 14);
    ExpectClean();

    std::vector<int> all;
    pf::BodyAskFaces(Body(), all);
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<std::vector<int>> names;
    for (int f : all) {
        paths.push_back(EntityPathBytes(f, Body(), doc_->Domain()));
        names.push_back(EntityNameInts(f));
        ASSERT_FALSE(names.back().empty());
    }
    ExpectEachPathFindsItsOwnFace(paths, Body());

    IJValue* bossHeight = cut_->Inputs()->ValueAt(6);
    ASSERT_NE(bossHeight, nullptr);
    bossHeight->SetValue(12 * kLfMm);
    ASSERT_EQ(doc_->Regenerate(cut_.Get()).status, S_OK);
    result = doc_->Recompute(lip.Get());
    ASSERT_EQ(result.status, S_OK) << result.featureError;
    EXPECT_NEAR(LfMm3(Body()), 12000 + 1200 * kPi + 28.5 * kPi, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 14);
    ExpectClean();
    // The faces keep their names through the edit: every stored path still
    // finds its own face.
    ExpectEachPathFindsItsOwnFace(paths, Body());
}

// A groove of the same size round the ring takes the annulus out of the
// boss's top: 12,000 + 1,000 pi - 28.5 pi.
TEST_F(LipRing, GrooveRoundTheTopCircleOfABoss) {
    Spec s = BossPlate();
    ASSERT_EQ(s.edges.size(), 1u);
    s.kind = kLfGroove;
    auto groove = AddLip(s);
    const RecomputeResult result = doc_->Recompute(groove.Get());
    ASSERT_EQ(result.status, S_OK) << result.featureError;
    EXPECT_NEAR(LfMm3(Body()), 12000 + 1000 * kPi - 28.5 * kPi, 1e-6);
    ExpectClean();
}

// Random widths and heights round the ring, in range and beyond it: each
// lip either builds h x pi (10^2 - (10 - w)^2) on the part or is refused
// with the part as it was; a width reaching the axis is always refused.
TEST_F(LipRing, SeededWidthsAndHeights) {
    std::mt19937 rng(9102);
    std::uniform_real_distribution<double> width(0.05, 12.0), height(0.05, 20.0);
    for (int i = 0; i < 12; ++i) {
        const double w = width(rng), h = height(rng);
        SCOPED_TRACE(testing::Message() << "w " << w << " h " << h);
        Spec s = BossPlate();
        ASSERT_EQ(s.edges.size(), 1u);
        s.width = w * kLfMm;
        s.height = h * kLfMm;
        auto lip = AddLip(s);
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(lip.Get());
        const double part = 12000 + 1000 * kPi;
        if (FAILED(r.status)) {
            EXPECT_NE(r.featureError, 0);
            ExpectPartAsBefore(before, part, 8);
            continue;
        }
        EXPECT_LT(w, 10.0);
        EXPECT_NEAR(LfMm3(Body()), part + h * kPi * (100 - (10 - w) * (10 - w)), 1e-6);
        ExpectClean();
    }
}

// Widths short of the axis always build: the two that a half-turn side
// offset sheet once spoilt (its edges widened by a millimetre, the next
// half's wire then closing on itself, or the halves failing to unite), and
// a denser seeded table of narrow to wide rings, low to high, each
// h pi (10^2 - (10 - w)^2) on the part with the ring's 14 faces.
TEST_F(LipRing, EveryWidthShortOfTheAxisBuilds) {
    std::vector<std::pair<double, double>> cases = {{2.627297, 1.061620}, {6.470787, 1.129904}};
    std::mt19937 rng(9103);
    std::uniform_real_distribution<double> width(0.05, 9.9), height(0.2, 4.0);
    for (int i = 0; i < 14; ++i) {
        const double w = width(rng);
        cases.emplace_back(w, height(rng));
    }
    for (const auto& [w, h] : cases) {
        SCOPED_TRACE(testing::Message() << "w " << w << " h " << h);
        Spec s = BossPlate();
        ASSERT_EQ(s.edges.size(), 1u);
        s.width = w * kLfMm;
        s.height = h * kLfMm;
        auto lip = AddLip(s);
        const RecomputeResult r = doc_->Recompute(lip.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(LfMm3(Body()), 12000 + 1000 * kPi + h * kPi * (100 - (10 - w) * (10 - w)), 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 14);
        ExpectClean();
    }
}

// A result that fails the check before posting: refused, the part as it was.
class LipResultFaults : public LipFeature, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(LipResultFaults, FailWithThePartAsItWas) {
    auto lip = AddLip(OuterLip());
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(lip.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, LipResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

// ---- failures ----

// Every failure a host can cause: the recompute fails, posts a feature
// error, and leaves the part exactly as it was.
TEST_F(LipFeature, FailuresLeaveThePartAsItWas) {
    const Rim outer = RimAt(0);
    // The vertical edge at the front right corner meets two selected rim
    // edges at their common vertex: the chain branches.
    const int corner = Edge({100 * kLfMm, 0, 0}, {100 * kLfMm, 0, 30 * kLfMm});
    ASSERT_NE(corner, 0);
    struct Case {
        const char* what;
        std::function<void(Spec&)> edit;
        std::function<void(ArgTable&)> args;
        int featureError;  // 0: any
    };
    const Case cases[] = {
        {"ten inputs", [](Spec& s) { s.inputs = 10; }, nullptr, kFeatureErrorGeneric},
        {"twelve inputs", [](Spec& s) { s.inputs = 12; }, nullptr, kFeatureErrorGeneric},
        {"no side faces", nullptr, [](ArgTable& a) { a.Absent(3); }, kFeatureErrorGeneric},
        {"no height", nullptr, [](ArgTable& a) { a.Absent(7); }, kFeatureErrorGeneric},
        {"empty edge list", nullptr, [](ArgTable& a) { a.List(2, {}); }, kFeatureErrorGeneric},
        {"a width that is no value", nullptr,
         [this](ArgTable& a) {
             auto line = doc_->AddLineDimension();
             keep_.push_back(ComPtr<IUnknown>(static_cast<IJLine*>(line.Get())));
             a.Set(6, static_cast<IJLine*>(line.Get()), IJLine::iid);
         },
         kFeatureErrorGeneric},
        {"a part without a body", nullptr,
         [this](ArgTable& a) {
             auto owner = doc_->AddBodyOwner();
             owner->SetBodies(HostBodiesTarget, {});
             keep_.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
             a.Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
         },
         kFeatureErrorInput1},
        {"a part of two bodies", nullptr,
         [this](ArgTable& a) {
             int other = 0;
             GM_TEST_make_block(10 * kLfMm, 10 * kLfMm, 10 * kLfMm, &other);
             auto owner = doc_->AddBodyOwner();
             owner->SetBodies(HostBodiesTarget, {Body(), other});
             keep_.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
             a.Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
         },
         kFeatureErrorInput1},
        {"branching edges", [&](Spec& s) { s.edges.push_back(corner); }, nullptr, kFeatureErrorGeneric},
        {"disconnected edges",
         [](Spec& s) {
             s.edges = {s.edges[0], s.edges[2]};
         },
         nullptr, kFeatureErrorGeneric},
        {"no edge between the face sets", [&](Spec& s) { s.adjacent = {outer.walls[3]}; }, nullptr,
         kFeatureErrorGeneric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Spec s = OuterLip();
        if (c.edit) c.edit(s);
        auto f = doc_->AddFeature("Lip", 1, 1);
        auto args = Args(f.Get(), s);
        if (c.args) c.args(*args);
        f->SetRecompute("JMLOGAscFunc", std::move(args));
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.postings, 1);
        if (c.featureError) EXPECT_EQ(r.featureError, c.featureError);
        else EXPECT_NE(r.featureError, 0);
        ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
    }
}

// Failures inside the bracket: refused, after the body was changed, by the
// kernel; and a recompute without an output interface.
TEST_F(LipFeature, FailuresInsideTheBracketRollBack) {
    struct Case {
        const char* what;
        std::function<void()> arm, disarm;
        int featureError;
    };
    const Case cases[] = {
        {"bracket refused", [] { GM_TEST_fail_next("GM_PARTITION_make_pmark", 1, GM_ERR_bad_argument); },
         [] { GM_TEST_fail_next("GM_PARTITION_make_pmark", 0, 0); }, kFeatureErrorBracket},
        {"naming refused after the union", [] { NmTestFailNextResultNaming(1); },
         [] { NmTestFailNextResultNaming(0); }, kFeatureErrorNaming},
        {"sheets not sewn", [] { GM_TEST_fail_every("GM_BODY_sew_bodies", GM_ERR_sew_failed); },
         [] { GM_TEST_fail_next("GM_BODY_sew_bodies", 0, 0); }, pf::FeatureErrorFromKernelError(GM_ERR_sew_failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = AddLip(OuterLip());
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        const std::vector<std::vector<int>> names = SortedFaceNames(Body());
        c.arm();
        const RecomputeResult r = doc_->Recompute(f.Get());
        c.disarm();
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
        EXPECT_EQ(SortedFaceNames(Body()), names);
    }
    // No output interface.
    auto f = doc_->AddFeature("Lip", 1, 1);
    auto args = Args(f.Get(), OuterLip());
    const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());  // made after the paths
    EXPECT_EQ(args->Call("JMLOGAscFunc", nullptr), JM_E_RECOMPUTE_FAILED);
    ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
}

// ---- the chain of path edges ----

TEST_F(LipFeature, EdgeChains) {
    const Rim r = RimAt(0);
    const int top = RimFace();
    const auto vertices = [](int e) {
        int v[2] = {0, 0};
        pf::EdgeAskVertices(e, v);
        return std::vector<int>{v[0], v[1]};
    };
    const auto meets = [&](int a, int b) {
        const auto va = vertices(a), vb = vertices(b);
        return std::any_of(va.begin(), va.end(), [&](int v) { return std::count(vb.begin(), vb.end(), v) > 0; });
    };
    std::vector<int> edges, sides;
    // One edge: one entry, no walk.
    ASSERT_EQ(JMBuildLipEdgeChain({r.edges[0]}, r.walls, {top}, &edges, &sides), S_OK);
    EXPECT_EQ(edges, std::vector<int>{r.edges[0]});
    EXPECT_EQ(sides, std::vector<int>{r.walls[0]});
    // A closed chain of four: four entries, each with its own wall, each
    // meeting the one before, the first not repeated.
    ASSERT_EQ(JMBuildLipEdgeChain(r.edges, r.walls, {top}, &edges, &sides), S_OK);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[0], r.edges[0]);
    for (int i = 0; i < 4; ++i) {
        const auto at = std::find(r.edges.begin(), r.edges.end(), edges[static_cast<size_t>(i)]);
        ASSERT_NE(at, r.edges.end());
        EXPECT_EQ(sides[static_cast<size_t>(i)], r.walls[static_cast<size_t>(at - r.edges.begin())]) << i;
        if (i) EXPECT_TRUE(meets(edges[static_cast<size_t>(i - 1)], edges[static_cast<size_t>(i)])) << i;
    }
    // An open chain found first in its middle (the right edge): that edge,
    // the edge at its end vertex, then the edge at its start vertex.
    const std::vector<int> open = {r.edges[1], r.edges[0], r.edges[2]};
    ASSERT_EQ(JMBuildLipEdgeChain(open, r.walls, {top}, &edges, &sides), S_OK);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[0], r.edges[1]);
    const auto v = vertices(r.edges[1]), v1 = vertices(edges[1]), v2 = vertices(edges[2]);
    EXPECT_TRUE(v1[0] == v[1] || v1[1] == v[1]);
    EXPECT_TRUE(v2[0] == v[0] || v2[1] == v[0]);
    // Failures: branching, disconnected, no first edge, nothing selected.
    const int corner = Edge({100 * kLfMm, 0, 0}, {100 * kLfMm, 0, 30 * kLfMm});
    EXPECT_EQ(JMBuildLipEdgeChain({r.edges[0], r.edges[1], corner}, r.walls, {top}, &edges, &sides), E_FAIL);
    EXPECT_EQ(JMBuildLipEdgeChain({r.edges[0], r.edges[2]}, r.walls, {top}, &edges, &sides), E_FAIL);
    EXPECT_EQ(JMBuildLipEdgeChain(r.edges, r.walls, {r.walls[0]}, &edges, &sides), E_FAIL);
    EXPECT_EQ(JMBuildLipEdgeChain({}, r.walls, {top}, &edges, &sides), E_FAIL);
}

// The side face recorded changes where the chain turns onto another wall,
// also when only one wall is selected: the rule carries it across the corner.
TEST_F(LipFeature, SideFaceFollowsTheChainRoundCorners) {
    const Rim r = RimAt(0);
    std::vector<int> edges, sides;
    ASSERT_EQ(JMBuildLipEdgeChain({r.edges[0], r.edges[1]}, {r.walls[0]}, {RimFace()}, &edges, &sides), S_OK);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(sides[0], r.walls[0]);
    EXPECT_EQ(sides[1], r.walls[1]);
}

TEST_F(LipFeature, OrderPathEdges) {
    const Rim r = RimAt(0);
    // Open: front, right, back given as right, back, front: ordered from a
    // free end, each edge with its own side face, the order mapped back.
    int edges[3] = {r.edges[1], r.edges[2], r.edges[0]};
    int sides[3] = {r.walls[1], r.walls[2], r.walls[0]};
    int closed = -1;
    std::vector<int> order;
    ASSERT_EQ(JMOrderLipPathEdges(3, edges, sides, &closed, &order), 0);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(edges[1], r.edges[1]);
    EXPECT_TRUE((edges[0] == r.edges[0] && edges[2] == r.edges[2]) ||
                (edges[0] == r.edges[2] && edges[2] == r.edges[0]));
    const int input[3] = {r.edges[1], r.edges[2], r.edges[0]};
    for (int i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(std::find(r.edges.begin(), r.edges.end(), edges[i]) - r.edges.begin());
        EXPECT_EQ(sides[i], r.walls[k]);
        EXPECT_EQ(input[order[static_cast<size_t>(i)]], edges[i]);
    }
    // Closed: from the first edge's start vertex, closed 1.
    int ring[4] = {r.edges[2], r.edges[0], r.edges[3], r.edges[1]};
    int ringSides[4] = {r.walls[2], r.walls[0], r.walls[3], r.walls[1]};
    int start[2] = {0, 0};
    pf::EdgeAskVertices(ring[0], start);
    ASSERT_EQ(JMOrderLipPathEdges(4, ring, ringSides, &closed, nullptr), 0);
    EXPECT_EQ(closed, 1);
    int first[2] = {0, 0};
    pf::EdgeAskVertices(ring[0], first);
    EXPECT_TRUE(first[0] == start[0] || first[1] == start[0]);
    // A missing vertex.
    int bad[2] = {r.edges[0], 0};
    int badSides[2] = {r.walls[0], r.walls[1]};
    EXPECT_EQ(JMOrderLipPathEdges(2, bad, badSides, &closed, nullptr), kLipImpossible);
}

// ---- matches, merges, tags ----

TEST_F(LipFeature, CollectMatchesByScope) {
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(GM_TEST_make_block(10 * kLfMm, 10 * kLfMm, 10 * kLfMm, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10 * kLfMm, 10 * kLfMm, 10 * kLfMm, &b), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10 * kLfMm, 10 * kLfMm, 10 * kLfMm, &c), GM_ERR_OK);
    std::vector<int> fa, fb, fc;
    pf::BodyAskFaces(a, fa);
    pf::BodyAskFaces(b, fb);
    pf::BodyAskFaces(c, fc);
    ASSERT_EQ(JMSetLipAttribute(fa[0], fb[0], GM_boolean_match_same, kLipScopeTool), 0);
    ASSERT_EQ(JMSetLipAttribute(fa[1], fc[0], GM_boolean_match_same, kLipScopeTool), 0);
    ASSERT_EQ(JMSetLipAttribute(fa[2], Body(), GM_boolean_match_coincident, kLipScopePart), 0);
    std::vector<LipMatch> m;
    // Scope 2 over a and b: only the match into b is taken (and deleted).
    ASSERT_EQ(JMCollectLipMatches({a, b}, kLipScopeTool, &m), 0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].entity, fa[0]);
    EXPECT_EQ(m[0].matched, fb[0]);
    EXPECT_EQ(m[0].type, GM_boolean_match_same);
    EXPECT_EQ(JMCountPartLipAttributes(a), 2);
    // Scope 4: taken as it is, whatever the matched entity.
    ASSERT_EQ(JMCollectLipMatches({a}, kLipScopePart, &m), 0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].entity, fa[2]);
    EXPECT_EQ(JMCountPartLipAttributes(a), 1);
    // Two bodies without face pairs do not merge.
    EXPECT_EQ(JMMergeToolBodies(b, c), kLipImpossible);
    for (int body : {a, b, c}) pf::Delete(body);

    std::vector<int> tags = {5, 3, 5, 7, 3, 9};
    JMRemoveDuplicateTags(&tags);
    EXPECT_EQ(tags, (std::vector<int>{5, 3, 7, 9}));
}

// ---- the exported body creation ----

// Through the exported operation, an open chain given as right, front with
// the right edge 1.5 high and the front 1 high: the heights follow their
// edges when the chain is put in order (front 1 x 99.5, right 1.5 x 59.5 on
// their mitred footprints). As it comes, and with the local boolean refused
// and the first whole-body boolean failing: back to the mark, retried once
// without the matches. Every boolean refused: the body as it was.
TEST_F(LipFeature, CreateLipRoutesAndPerEdgeValues) {
    const double widths[2] = {1 * kLfMm, 1 * kLfMm}, heights[2] = {1.5 * kLfMm, 1 * kLfMm};
    struct Case {
        const char* what;
        std::function<void()> arm;
        bool fails;
        bool groove = false;
        bool unchanged = false;  // a boolean that answered 5072 and changed nothing
    };
    const Case cases[] = {
        {"as it comes", [] {}, false},
        // 5072 counts as success for a lip; a groove that cut nothing fails
        {"whole body accepted with a warning",
         [] {
             GM_TEST_fail_next("GM_FACE_boolean", 2, GM_ERR_bad_argument);
             GM_TEST_fail_next("GM_BODY_boolean", 1, GM_ERR_bool_accepted);
         },
         false, false, true},
        {"a groove that cut nothing",
         [] {
             GM_TEST_fail_next("GM_FACE_boolean", 2, GM_ERR_bad_argument);
             GM_TEST_fail_every("GM_BODY_boolean", GM_ERR_bool_accepted);
         },
         true, true},
        // the first face boolean merges the pieces, the second is the local one
        {"whole body retried",
         [] {
             GM_TEST_fail_next("GM_FACE_boolean", 2, GM_ERR_bad_argument);
             GM_TEST_fail_next("GM_BODY_boolean", 1, 5059);
         },
         false},
        {"every boolean refused",
         [] {
             GM_TEST_fail_next("GM_FACE_boolean", 2, GM_ERR_bad_argument);
             GM_TEST_fail_every("GM_BODY_boolean", 5059);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const Rim r = RimAt(0);
        const int edges[2] = {r.edges[1], r.edges[0]};
        const int sides[2] = {r.walls[1], r.walls[0]};
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        c.arm();
        const int result = (c.groove ? JMCreateGroove : JMCreateLip)(doc_->Domain(), 0, 2, edges, sides, widths,
                                                                    heights, Body(), nullptr);
        GM_TEST_fail_next("GM_FACE_boolean", 0, 0);
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        if (c.fails) {
            EXPECT_NE(result, 0);
            ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_NEAR(LfMm3(Body()), kLfShelled + (c.unchanged ? 0.0 : 1 * 99.5 + 1.5 * 59.5), kLfTolerance);
        ExpectClean();
    }
}

// A groove 0.5 deep on the inner rim of a tray only 3 high (floor 2): the
// inner corner edges (1 long) are shorter than a corner of the groove
// needs, so the pieces flag their corners and the tool goes straight to the
// whole-body boolean; a local boolean that would be refused is never tried,
// and the groove takes 0.5 x (97.2 x 57.2 - 96 x 56). On the 30 high box
// the same groove tries the local boolean first and fails with it, and on
// the low tray a refused whole-body boolean fails it: the part as it was.
TEST_F(LipFeature, ShortCornersGoStraightToTheWholeBody) {
    constexpr double kTray = 100 * 60 * 3 - 96 * 56 * 1;
    // the three merges of the four pieces are the first face booleans
    constexpr int kLocalBoolean = 4;
    struct Case {
        const char* what;
        bool low;
        bool refuseWhole;
        bool fails;
        double volume;
        int faces;
    };
    const Case cases[] = {
        {"low tray", true, false, false, kTray - 0.5 * (97.2 * 57.2 - 96 * 56), 19},
        {"30 high", false, false, true, kLfShelled, kLfShelledFaces},
        {"low tray, whole body refused", true, true, true, kTray, kLfShelledFaces},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.low) {
            height_->SetValue(3 * kLfMm);
            ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
            ASSERT_EQ(doc_->Recompute(cut_.Get()).status, S_OK);
            ASSERT_NEAR(LfMm3(Body()), kTray, kLfTolerance);
        }
        Spec s = InnerGroove();
        s.height = 0.5 * kLfMm;
        auto f = AddLip(s);
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        GM_TEST_fail_next("GM_FACE_boolean", kLocalBoolean, GM_ERR_bad_argument);
        if (c.refuseWhole) GM_TEST_fail_every("GM_BODY_boolean", 5059);
        const RecomputeResult r = doc_->Recompute(f.Get());
        GM_TEST_fail_next("GM_FACE_boolean", 0, 0);
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        if (c.fails) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            ExpectPartAsBefore(before, c.volume, c.faces);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(LfMm3(Body()), c.volume, kLfTolerance);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        ExpectClean();
    }
}

// No attribute can be made, so the one piece (the front outer rim edge, its
// ends square on the side walls) records no match on the part: the tool is
// united on the whole bodies without a match list, 1 x 1.5 x 100 added; the
// whole-body boolean refused leaves the part as it was.
TEST_F(LipFeature, ToolWithoutPartMatchesUnitesWithoutAList) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "united");
        SetUp();
        const Rim r = RimAt(0);
        const double width = 1 * kLfMm, height = 1.5 * kLfMm;
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        GM_TEST_fail_every("GM_ATTRIB_create_empty", GM_ERR_bad_argument);
        if (refused) GM_TEST_fail_every("GM_BODY_boolean", 5059);
        const int result =
            JMCreateLip(doc_->Domain(), 0, 1, &r.edges[0], &r.walls[0], &width, &height, Body(), nullptr);
        GM_TEST_fail_next("GM_ATTRIB_create_empty", 0, 0);
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        if (refused) {
            EXPECT_NE(result, 0);
            ExpectPartAsBefore(before, kLfShelled, kLfShelledFaces);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_NEAR(LfMm3(Body()), kLfShelled + 1 * 1.5 * 100, kLfTolerance);
        // the piece's outer side, inner side, top and its two square ends
        EXPECT_EQ(BodyFaceCount(Body()), kLfShelledFaces + 5);
        ExpectClean();
    }
}

// The kernel session's checks are as they were after every exit, on or
// off, built or refused.
TEST_F(LipFeature, SessionChecksAsTheyWere) {
    for (const bool on : {true, false})
        for (const double width : {1 * kLfMm, 0.0}) {
            SCOPED_TRACE(testing::Message() << (on ? "on" : "off") << " width " << width);
            SetUp();
            const Rim r = RimAt(0);
            const int edges[2] = {r.edges[0], r.edges[1]};
            const int sides[2] = {r.walls[0], r.walls[1]};
            const double widths[2] = {width, width}, heights[2] = {1.5 * kLfMm, 1.5 * kLfMm};
            ASSERT_EQ(pf::SessionSetCheckContinuity(on), 0);
            ASSERT_EQ(pf::SessionSetCheckSelfInt(on), 0);
            const int result = JMCreateLip(doc_->Domain(), 0, 2, edges, sides, widths, heights, Body(), nullptr);
            EXPECT_EQ(result == 0, width > 0);
            bool continuity = !on, selfInt = !on;
            ASSERT_EQ(pf::SessionAskCheckContinuity(&continuity), 0);
            ASSERT_EQ(pf::SessionAskCheckSelfInt(&selfInt), 0);
            EXPECT_EQ(continuity, on);
            EXPECT_EQ(selfInt, on);
        }
    pf::SessionSetCheckContinuity(false);
    pf::SessionSetCheckSelfInt(false);
}

// ---- journals and the report ----

TEST_F(LipFeature, JournalsAndReport) {
    namespace fs = std::filesystem;
    const fs::path dir = pf::DiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    // The journals in the directory: the inputs of each feature kind.
    const auto journals = [&](const std::string& stem) {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(stem, 0) == 0 && name.size() > stem.size() + 3 &&
                name.compare(name.size() - 3, 3, ".in") == 0 &&
                name.find_first_not_of("0123456789", stem.size()) == name.size() - 3)
                found.push_back(e.path());
        }
        return found;
    };
    fs::remove(dir / "Lip.Rep");
    // Nothing written with the flags off.
    const size_t lips = journals("lip").size(), grooves = journals("groove").size();
    auto plain = AddLip(OuterLip());
    ASSERT_EQ(doc_->Recompute(plain.Get()).status, S_OK);
    EXPECT_EQ(journals("lip").size(), lips);
    EXPECT_FALSE(fs::exists(dir / "Lip.Rep"));

    SetUp();
    FuSetDebugFlag(kLipDebugJournal, 1);
    FuSetDebugFlag(kLipDebugReport, 1);
    const std::vector<fs::path> before = journals("lip");
    auto lip = AddLip(OuterLip());
    ASSERT_EQ(doc_->Recompute(lip.Get()).status, S_OK);
    const std::vector<fs::path> after = journals("lip");
    ASSERT_EQ(after.size(), before.size() + 1);
    fs::path made;
    for (const fs::path& p : after)
        if (std::find(before.begin(), before.end(), p) == before.end()) made = p;
    const std::string number = made.stem().string().substr(3);
    std::ifstream in(made);
    std::stringstream text;
    text << in.rdbuf();
    const std::string journal = text.str();
    EXPECT_EQ(journal.rfind("Lip\nBaseBody BODIES\\LIP" + number + ".kxt\nnEdges 4\nLipnGrvEdge ", 0), 0u) << journal;
    EXPECT_NE(journal.find("Width 0.0010000000000000\n"), std::string::npos);
    EXPECT_NE(journal.find("Height 0.0015000000000000\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / ("lip" + number)));  // the body beside it
    std::ifstream report(dir / "Lip.Rep");
    ASSERT_TRUE(report.good());
    std::stringstream rep;
    rep << report.rdbuf();
    EXPECT_EQ(rep.str().rfind("nBlankFaces : ", 0), 0u);
    EXPECT_NE(rep.str().find("Number of Matching Regions : "), std::string::npos);
    EXPECT_NE(rep.str().find("Boolean Returned with Code : "), std::string::npos);

    // A groove journals under its own name and never writes the report.
    SetUp();
    fs::remove(dir / "Lip.Rep");
    auto groove = AddLip(InnerGroove());
    ASSERT_EQ(doc_->Recompute(groove.Get()).status, S_OK);
    EXPECT_EQ(journals("groove").size(), grooves + 1);
    EXPECT_FALSE(fs::exists(dir / "Lip.Rep"));
}

// ---- dimensions ----

TEST_F(LipFeature, WidthAndHeightDimensions) {
    const Rim r = RimAt(0);
    const int front = r.edges[0];
    tagGPosition start{};
    ASSERT_EQ(JMEdgeStartPosition(&start, front), 0);
    auto dim = doc_->AddLineDimension();
    auto out = ComMake<HostOutput>();
    const auto make = [&](double kind, double value, std::uint32_t flags, int count = 6) {
        auto a = std::make_unique<ArgTable>(count);
        a->Set(0, static_cast<IJLine*>(dim.Get()), IJLine::iid, flags & AssocArgForceCompute);
        a->Value(1, kind, flags & ~AssocArgForceCompute).Value(2, value, flags & ~AssocArgForceCompute);
        if (count > 3) a->Set(3, PathSel({front}).object, IJTopoProxy::iid);
        if (count > 4) a->Set(4, PathSel(r.walls).object, IJTopoProxy::iid);
        if (count > 5) a->Set(5, PathSel({RimFace()}).object, IJTopoProxy::iid);
        return a;
    };
    // Nothing modified, nothing forced: the dimension untouched.
    EXPECT_EQ(make(kLfLip, 1 * kLfMm, 0)->Call("JMLOGWADimFunc", out.Get()), S_OK);
    EXPECT_FALSE(dim->HasLine());
    EXPECT_FALSE(dim->HasPlane());
    // The width: from the edge's first vertex into the rim (against the
    // front wall's normal -y), 0 to the width; the plane's normal +x.
    ASSERT_EQ(make(kLfLip, 1 * kLfMm, AssocArgModified)->Call("JMLOGWADimFunc", out.Get()), S_OK);
    ASSERT_TRUE(dim->HasLine() && dim->HasPlane());
    const HostLineRecord& line = dim->Line();
    EXPECT_NEAR(line.origin[0], start.x, 1e-12);
    EXPECT_NEAR(line.origin[1], start.y, 1e-12);
    EXPECT_NEAR(line.origin[2], start.z, 1e-12);
    EXPECT_NEAR(line.direction[1], 1.0, 1e-12);
    EXPECT_EQ(line.start, 0.0);
    EXPECT_NEAR(line.end, 1 * kLfMm, 1e-15);
    EXPECT_NEAR(dim->Plane().normal[0], 1.0, 1e-12);
    EXPECT_NEAR(dim->Plane().xDirection[1], 1.0, 1e-12);
    EXPECT_EQ(dim->Plane().flag0, 0);
    // The height: +z for a lip, -z for a groove; the plane's normal +x.
    ASSERT_EQ(make(kLfLip, 1.5 * kLfMm, AssocArgForceCompute)->Call("JMLOGHADimFunc", out.Get()), S_OK);
    EXPECT_NEAR(dim->Line().direction[2], 1.0, 1e-12);
    EXPECT_NEAR(dim->Line().end, 1.5 * kLfMm, 1e-15);
    EXPECT_NEAR(dim->Plane().normal[0], 1.0, 1e-12);
    ASSERT_EQ(make(kLfGroove, 1.5 * kLfMm, AssocArgForceCompute)->Call("JMLOGHADimFunc", out.Get()), S_OK);
    EXPECT_NEAR(dim->Line().direction[2], -1.0, 1e-12);
    EXPECT_NEAR(dim->Plane().normal[0], -1.0, 1e-12);
    // Failures, nothing posted: a parent that failed, five inputs, a value
    // that is no number.
    EXPECT_EQ(make(kLfLip, 1 * kLfMm, AssocArgModified | AssocArgParentFailed)->Call("JMLOGWADimFunc", out.Get()),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(make(kLfLip, 1 * kLfMm, AssocArgModified, 5)->Call("JMLOGHADimFunc", out.Get()),
              JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(make(kLfLip, std::numeric_limits<double>::quiet_NaN(), AssocArgModified)
                  ->Call("JMLOGWADimFunc", out.Get()),
              JM_E_RECOMPUTE_FAILED);
}

// ---- names through an upstream edit ----

// Paths stored to the lip's top face along the front edge, its outer side
// face along the right edge and the groove's floor along the back edge;
// the box grows 30 -> 40 high and the part regenerates: each path finds
// exactly its own face, on the new rim, with the same name.
TEST_F(LipFeature, NamesSurviveTheHeightEdit) {
    auto lip = AddLip(OuterLip());
    ASSERT_EQ(doc_->Recompute(lip.Get()).status, S_OK);
    auto groove = AddLip(InnerGroove());
    ASSERT_EQ(doc_->Recompute(groove.Get()).status, S_OK);
    ASSERT_NEAR(LfMm3(Body()), 29762.16, kLfTolerance);

    // The faces by where they lie: the lip's top along the front (z = 31.5,
    // its centre at y = 0.5), its outer side along the right (x = 100, above
    // the rim) and the groove's floor along the back (z = 29, y near 58.3).
    const auto faceNear = [&](double x, double y, double z) {
        std::vector<int> faces;
        pf::BodyAskFaces(Body(), faces);
        for (int f : faces) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (std::fabs(c.coord[0] - x) < 0.05 * kLfMm && std::fabs(c.coord[1] - y) < 0.05 * kLfMm &&
                std::fabs(c.coord[2] - z) < 0.05 * kLfMm)
                return f;
        }
        return 0;
    };
    const double h = 30 * kLfMm;
    const int faces[3] = {faceNear(50 * kLfMm, 0.5 * kLfMm, h + 1.5 * kLfMm), faceNear(100 * kLfMm, 30 * kLfMm, h + 0.75 * kLfMm),
                          faceNear(50 * kLfMm, 58.3 * kLfMm, h - 1 * kLfMm)};
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<std::vector<int>> names;
    for (int f : faces) {
        ASSERT_NE(f, 0);
        paths.push_back(EntityPathBytes(f, Body(), doc_->Domain()));
        names.push_back(EntityNameInts(f));
        ASSERT_FALSE(names.back().empty());
    }

    height_->SetValue(40 * kLfMm);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(cut_.Get()).status, S_OK);
    RecomputeResult r = doc_->Recompute(lip.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(LfMm3(Body()), 36186.0, kLfTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 23);
    r = doc_->Recompute(groove.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(LfMm3(Body()), 36002.16, kLfTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 31);
    ExpectClean();
    const double z[3] = {41.5 * kLfMm, 41.5 * kLfMm, 39 * kLfMm};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<int> found = ResolveStoredPath(paths[static_cast<size_t>(i)], Body());
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(EntityNameInts(found[0]), names[static_cast<size_t>(i)]);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(found[0], &box), GM_ERR_OK);
        EXPECT_NEAR(box.coord[5], z[i], 1e-6);  // the box holds the tolerance
    }
}

}  // namespace
