// The lofted protrusion and cutout driven as a host drives them: a block
// made by an extrusion, profiles and edge selections as sections and guides,
// vertex maps and values as inputs; results checked on the kernel bodies.
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/moniker_table.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSurfaceBody.h"
#include "loft/LoftedFeature.h"
#include "loft/UnisurfNaming.h"
#include "loft/LoftTestCase.h"
#include "body_checks.h"
#include "boolean_seam.h"
#include "result_faults.h"
#include "tag_lists.h"

using namespace tbhost;
using namespace loft;

namespace {

double LoftedFrustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

// Inputs of a lofted feature beyond its sections.
struct LoftCodes {
    double startClosure = 0, endClosure = 0, startCondition = 0, endCondition = 0;
};

class LoftedFeature : public ::testing::Test {
protected:
    // The part: a block of the given size with a corner at the origin.
    void MakeBlock(double dx, double dy, double dz) {
        doc_ = HostDocument::Create();
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(dx, dy);
        auto f = doc_->AddFeature("Block", 1, 13);
        block_ = f;
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, dz);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(Volume(), dx * dy * dz, 1e-6);
    }

    // The edges of the body with both ends at the block's top, z = 10.
    static std::vector<int> TopEdges(int body) {
        std::vector<int> top;
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            tagGPosition a{}, b{};
            pf::VertexPosition(v[0], &a);
            pf::VertexPosition(v[1], &b);
            if (std::fabs(a.z - 10) < 1e-9 && std::fabs(b.z - 10) < 1e-9) top.push_back(e);
        }
        return top;
    }

    // A square profile of the side with a corner at (x, y, z), in a plane
    // facing +z.
    ComPtr<HostProfile> Square(double side, double x, double y, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{x, y, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(side, side);
        return p;
    }

    static ArgTable::Ref Ref(const ComPtr<HostProfile>& p) { return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}; }

    // A lofted feature of the type over the sections.
    ComPtr<HostFeature> Feature(const char* function, int type, int version, const std::vector<ArgTable::Ref>& sections,
                                const LoftCodes& codes = {}, bool target = true,
                                const std::vector<ArgTable::Ref>& maps = {},
                                const std::vector<ArgTable::Ref>& guides = {}, int inputs = 21) {
        auto f = doc_->AddFeature("Loft", type, version);
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (target) {
            auto owner = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        if (inputs > 17) {
            args->List(2, sections).List(3, maps);
            args->Value(5, codes.startClosure).Value(8, codes.endClosure);
            args->Value(11, codes.startCondition).Value(14, codes.endCondition);
            args->List(17, guides);
        }
        f->SetRecompute(function, std::move(args));
        return f;
    }

    double Volume() const { return BodyVolume(doc_->Part()->Body()); }
    int Body() const { return doc_->Part()->Body(); }

    // Picked entities of the block, owned by its feature as a host's
    // selection is.
    ComPtr<HostSelection> Selection(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(block_.Get()));
        return s;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
};

// A count other than 21 reports and returns E_INVALIDARG without posting.
TEST_F(LoftedFeature, WrongInputCountPostsNothing) {
    MakeBlock(40, 40, 10);
    for (const char* function : {"JMLoftedProtrusionFunction", "JMLoftedCutoutFunction"})
        for (int n : {20, 22}) {
            SCOPED_TRACE(std::string(function) + " with " + std::to_string(n));
            auto f = Feature(function, 19, 30, {}, {}, true, {}, {}, n);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, E_INVALIDARG);
            EXPECT_EQ(r.postings, 0);
        }
}

struct CodeCase {
    const char* name;
    LoftCodes codes;
    int sections;
    int error;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class LoftedCodes : public LoftedFeature, public ::testing::WithParamInterface<CodeCase> {};

// Bad codes and counts fail before any kernel work: the part is untouched,
// the feature error posted.
TEST_P(LoftedCodes, FailWithTheirFeatureError) {
    const CodeCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int before = Body();
    auto lower = Square(40, 0, 0, 10), upper = Square(20, 10, 10, 40);
    std::vector<ArgTable::Ref> sections;
    if (c.sections > 0) sections.push_back(Ref(lower));
    if (c.sections > 1) sections.push_back(Ref(upper));
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, sections, c.codes);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.error);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LoftedCodes,
    ::testing::Values(CodeCase{"start_closure_45", {45, 0, 0, 0}, 2, 161},
                      CodeCase{"end_closure_45", {0, 45, 0, 0}, 2, 162},
                      CodeCase{"start_condition_7", {0, 0, 7, 0}, 2, 163},
                      CodeCase{"end_condition_7", {0, 0, 0, 7}, 2, 164},
                      CodeCase{"one_section", {}, 1, 178}, CodeCase{"no_sections", {}, 0, 178}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

// Two squares (40 on the block's top, 20 at 30 above): the block grows by
// the frustum; the record holds the target.
TEST_F(LoftedFeature, ProtrusionAddsTheFrustumToTheTarget) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const int facesBefore = BodyFaceCount(before);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, before);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4 + 1 - 1);  // four sides and the top replace the old top
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "loft"));
}

// The lower section picked as the edges of the block's top loop.
TEST_F(LoftedFeature, ProtrusionFromTheTopLoopEdges) {
    MakeBlock(40, 40, 10);
    const std::vector<int> top = TopEdges(Body());
    ASSERT_EQ(top.size(), 4u);
    auto loop = Selection(top);
    auto upper = Square(20, 10, 10, 40);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(upper)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "looploft"));
}

// Open-to-closed: three edges of the block's top loop (open: the edge
// along x = 0 left out) lofted onto the square 20 at 30 above. Each corner
// of the square takes the corner of the three edges below it, the open
// section is walked out and back, and the square's side along x = 10
// faces three edges of that walk, so it is split into thirds. The tool's
// section at t = (z - 10) / 30 is the polygon through (1 - t) W_k + t S_k
// of the walk W and the split square S; its area is quadratic in t (0 on
// the open section, 1100/3 half way, 400 at the square), so Simpson's rule
// gives the tool 30/6 (4 * 1100/3 + 400) = 28000/3. The tool stands on the
// block along those three edges only: the part becomes two solids that
// touch along them (two shells).
TEST_F(LoftedFeature, ThreeTopEdgesLoftOntoAClosedSquare) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    std::vector<int> three;
    for (int e : TopEdges(before)) {
        GM_tag_t v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        tagGPosition a{}, b{};
        pf::VertexPosition(v[0], &a);
        pf::VertexPosition(v[1], &b);
        if (!(std::fabs(a.x) < 1e-9 && std::fabs(b.x) < 1e-9)) three.push_back(e);
    }
    ASSERT_EQ(three.size(), 3u);
    auto picked = Selection(three);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(Volume(), 16000 + 28000.0 / 3, 1e-6 * 26000);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "opentoclosed"));
    EXPECT_EQ(AskTags(GM_BODY_ask_shells, Body()).size(), 2u);
    EXPECT_EQ(BodyFaceCount(Body()), 6 + 7);  // the block's and the tool's: six sides and the square's cap
}

// Without a target the record holds the lofted body itself.
TEST_F(LoftedFeature, ProtrusionWithoutTargetPostsTheLoftedBody) {
    MakeBlock(40, 40, 10);
    const int block = Body();
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 20)), Ref(Square(20, 10, 10, 50))},
                     {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_NE(r.resultEntity, block);
    EXPECT_NEAR(BodyVolume(r.resultEntity), LoftedFrustum(40, 20, 30), 1e-6 * 28000);
}

// A lofted cutout removes the frustum.
TEST_F(LoftedFeature, CutoutRemovesTheFrustum) {
    MakeBlock(60, 60, 40);
    auto f = Feature("JMLoftedCutoutFunction", 20, 30, {Ref(Square(40, 10, 10, 40)), Ref(Square(20, 20, 20, 10))});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 60 * 60 * 40 - LoftedFrustum(40, 20, 30), 1e-6 * 144000);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "loftcut"));
}

// A lofted cutout that misses the 40 x 40 x 10 block (16000) removes
// nothing: wholly beside it (squares over x 60...), or above it standing on
// its top (a frustum from z 10 up, touching the top face only). Either is
// refused and the block is exactly as before.
TEST_F(LoftedFeature, CutoutMissingThePartIsRefused) {
    struct Row {
        const char* name;
        double x, z;
    } rows[] = {{"beside the block", 60, 0}, {"on its top", 10, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeBlock(40, 40, 10);
        const int before = Body();
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
        auto f = Feature("JMLoftedCutoutFunction", 20, 30,
                         {Ref(Square(20, row.x, 10, row.z)), Ref(Square(10, row.x + 5, 15, row.z + 30))});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(Body(), before);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
        EXPECT_NEAR(Volume(), 16000, 1e-6);
    }
}

// A lofted cutout whose frustum lies beside the block removes nothing: the
// result check refuses it as a cutout that misses its target (206) and the
// block stays as it was.
TEST_F(LoftedFeature, CutoutMissingTheBlockIsRefused) {
    MakeBlock(60, 60, 40);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
    auto f = Feature("JMLoftedCutoutFunction", 20, 30, {Ref(Square(40, 200, 10, 40)), Ref(Square(20, 210, 20, 10))});
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorCutoutMissesTarget);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
    EXPECT_NEAR(Volume(), 60 * 60 * 40, 1e-6);
}

// A guide that misses a section fails inside the bracket: the part body is
// exactly as before.
TEST_F(LoftedFeature, GuideMissingASectionLeavesThePart) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
    auto guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{100, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    guide->Line({100, 0, 10}, {100, 10, 40});
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {}, true, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorGuideMissesSection);
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

// The lower section picked on the block's top loop, so the boolean carries
// match records for the edges the tool shares with the block. When that
// boolean fails the protrusion retries once under "_bool2" and adds the
// frustum; when the retry fails too the part is exactly as it was.
TEST_F(LoftedFeature, BooleanRetriedOnceThenTheFailureLeavesThePart) {
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        bool succeeds;
    };
    const Case cases[] = {{"first boolean fails", {"_bool1"}, true},
                          {"both booleans fail", {"_bool1", "_bool2"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBlock(40, 40, 10);
        const int before = Body();
        const std::vector<int> top = TopEdges(before);
        ASSERT_EQ(top.size(), 4u);
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
        const auto names = SortedFaceNames(before);
        const std::vector<int> bodies = PartitionBodies(doc_->Partition());
        auto loop = Selection(top);
        auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                         {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))});
        Seam().labels.clear();
        Seam().failing = c.failing;
        RecomputeResult r = doc_->Recompute(f.Get());
        Seam().failing.clear();
        const std::vector<std::string> expected = {"Loft_bool1", "Loft_bool2"};
        EXPECT_EQ(Seam().labels, expected);
        EXPECT_EQ(Body(), before);
        if (c.succeeds) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
            EXPECT_TRUE(pf::DebugCheckBody(Body(), "retriedloft"));
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
        EXPECT_EQ(SortedFaceNames(before), names);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        EXPECT_NEAR(Volume(), 16000, 1e-6);
        EXPECT_TRUE(KernelBodyValid(before));
    }
}

// Edges and faces of the bodies of the part's partition that carry a token
// attribute.
std::vector<int> EntitiesWithTokens(int partition) {
    std::vector<int> found;
    for (int body : PartitionBodies(partition))
        for (auto ask : {GM_BODY_ask_edges, GM_BODY_ask_faces})
            for (int e : AskTags(ask, body))
                if (JMAttributeHasTokenAttribute(e, nullptr, nullptr) != 1) found.push_back(e);
    return found;
}

// The entries of the feature's moniker table (-1 without a table).
int MonikerTableEntries(HostFeature* feature) {
    ComPtr<IUnknown> table;
    if (feature->GetMonikerTable(table.ReleaseAndGetAddressOf()) != S_OK) return -1;
    ComPtr<IJMLoftSweepMonikerTableImp> t = ComQuery<IJMLoftSweepMonikerTableImp>(table.Get());
    int n = -1;
    if (!t || FAILED(t->GetEntryCount(&n))) return -1;
    return n;
}

// The lower section picked as the block's top loop: its edges carry the
// tokens of the loft's moniker table while the section is copied from them
// (each is entered in the table), and no token stays on the part, nor on
// the part as the feature's bracket closed on it, whether the loft is added
// or fails (a guide missing a section inside the bracket,
// or both booleans failing); a failure leaves the part as it was. The same
// holds for the path of the sweep route picked as the block's top edge at
// y = 0 (a version-23 multi-section cutout of two circles r 3 about y = 10,
// half above the top face: half a cylinder, 180 pi, removed, the top face
// split in two), whose edge is entered in the sweep's table.
TEST_F(LoftedFeature, PickedSectionEdgesTokensLastOneRecompute) {
    struct Case {
        const char* name;
        bool path;  // a picked path on the sweep route, not a picked section
        bool guide;
        std::vector<std::string> failingBooleans;
        int error;
    };
    const Case cases[] = {{"added", false, false, {}, 0},
                          {"guide misses a section", false, true, {}, kLoftErrorGuideMissesSection},
                          {"both booleans fail", false, false, {"_bool1", "_bool2"}, -1},
                          {"swept along a picked path", true, false, {}, 0},
                          {"swept, both booleans fail", true, false, {"_bool1", "_bool2"}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeBlock(40, 40, 10);
        const int before = Body();
        const std::vector<int> top = TopEdges(before);
        int front = 0;     // the top edge at y = 0
        double fromX = 0;  // where that edge starts
        for (int e : top) {
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            tagGPosition a{}, b{};
            pf::VertexPosition(v[0], &a);
            pf::VertexPosition(v[1], &b);
            if (std::fabs(a.y) < 1e-9 && std::fabs(b.y) < 1e-9) {
                front = e;
                fromX = a.x;
            }
        }
        ASSERT_EQ(top.size(), 4u);
        ASSERT_NE(front, 0);
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
        const auto names = SortedFaceNames(before);
        const std::vector<int> bodies = PartitionBodies(doc_->Partition());
        std::vector<ArgTable::Ref> guides;
        ComPtr<HostProfile> guide;
        if (c.guide) {
            guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{100, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
            guide->Line({100, 0, 10}, {100, 10, 40});
            guides.push_back(Ref(guide));
        }
        ComPtr<HostFeature> f;
        if (c.path) {
            // circles r 3 about (x, 10, 10) at both ends, the first where
            // the path starts
            std::vector<ArgTable::Ref> circles;
            std::vector<ComPtr<HostProfile>> held;
            for (double x : {fromX, 40 - fromX}) {
                auto p = doc_->AddProfile(
                    MakePlaneRecord(tagGPosition{x, 10, 10}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
                p->Arc({x, 13, 10}, {x, 7, 10}, {x, 10, 10}).Arc({x, 7, 10}, {x, 13, 10}, {x, 10, 10});
                circles.push_back(Ref(p));
                held.push_back(p);
            }
            auto path = Selection({front});
            f = doc_->AddFeature("Sweep", 22, 23);
            auto args = std::make_unique<ArgTable>(19);
            args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
            auto owner = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
            args->List(2, {{static_cast<IJTopoProxy*>(path.Get()), IJTopoProxy::iid, 0}}).List(3, circles).List(4, {});
            args->Value(7, 127).Value(10, 44).Value(13, 44);
            f->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));
        } else {
            auto loop = Selection(top);
            f = Feature("JMLoftedProtrusionFunction", 19, 30,
                        {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))},
                        {}, true, {}, guides);
        }
        Seam().failing = c.failingBooleans;
        RecomputeResult r = doc_->Recompute(f.Get());
        Seam().failing.clear();
        EXPECT_EQ(EntitiesWithTokens(doc_->Partition()), std::vector<int>{});
        EXPECT_EQ(Body(), before);
        if (c.error == 0) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            if (c.path) {
                EXPECT_NEAR(Volume(), 16000 - 180 * M_PI, 1e-6 * 16000);
                EXPECT_EQ(BodyFaceCount(Body()), 6 + 1 + 1);
            } else {
                EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
                EXPECT_EQ(BodyFaceCount(Body()), 6 + 4 + 1 - 1);
            }
            EXPECT_TRUE(KernelBodyValid(Body()));
            for (const auto& name : SortedFaceNames(Body())) EXPECT_FALSE(name.empty()) << "a face without a name";
            EXPECT_EQ(MonikerTableEntries(f.Get()), c.path ? 1 : 4);
            // The part as the feature's bracket closed on it has none either.
            ASSERT_NE(f->EndMark(), 0);
            ASSERT_EQ(GM_PMARK_goto(f->EndMark()), GM_ERR_OK);
            EXPECT_EQ(EntitiesWithTokens(doc_->Partition()), std::vector<int>{});
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (c.error > 0)
            EXPECT_EQ(r.featureError, c.error);
        else
            EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
        EXPECT_EQ(SortedFaceNames(before), names);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        EXPECT_NEAR(Volume(), 16000, 1e-6);
    }
}

// A quarter turn of a rectangle (radii 20 to 30, height 10) lofted between
// its two end positions, steered by four arcs about the z axis through its
// corners: the arcs reach 15 degrees past both sections, so they are
// trimmed to the span between them, and the lofted body is the solid of
// revolution, of volume area x (pi / 2) x centroid radius (Pappus). With
// "LOFT_BEYOND_GUIDE" the arcs stay whole and steer the same body.
class GuidedLoft : public LoftedFeature, public ::testing::WithParamInterface<bool> {};

TEST_P(GuidedLoft, QuarterTurnHasThePappusVolume) {
    const bool beyond = GetParam();
    if (beyond) setenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE", "1", 1);
    struct Reset {
        ~Reset() { unsetenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE"); }
    } reset;
    MakeBlock(40, 40, 10);
    const double r1 = 20, r2 = 30, h = 10;
    auto start = doc_->AddProfile(MakePlaneRecord(tagGPosition{r1, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    start->Rectangle(r2 - r1, h);
    auto end = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, r1, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    end->Rectangle(r2 - r1, h);
    std::vector<ArgTable::Ref> guides;
    std::vector<ComPtr<HostProfile>> arcs;
    const double from = -15 * M_PI / 180, to = 105 * M_PI / 180;
    for (double r : {r1, r2})
        for (double z : {0.0, h}) {
            auto arc = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            arc->Arc({r * std::cos(from), r * std::sin(from), z}, {r * std::cos(to), r * std::sin(to), z}, {0, 0, z});
            guides.push_back(Ref(arc));
            arcs.push_back(arc);
        }
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(start), Ref(end)}, {}, false, {}, guides);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    const double pappus = (r2 - r1) * h * (M_PI / 2) * (r1 + r2) / 2;
    EXPECT_NEAR(BodyVolume(r.resultEntity), pappus, 1e-6 * pappus);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 6);
    EXPECT_TRUE(pf::DebugCheckBody(r.resultEntity, "guidedloft"));
    // the middle of the outer wall lies on the cylinder of radius 30
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    int result = 0;
    GM_range_t rr{};
    const double c45 = r2 / std::sqrt(2.0);
    ASSERT_EQ(GM_TOPOL_range_vector(r.resultEntity, GM_vector_t{{c45, c45, h / 2}}, &ro, &result, &rr), GM_ERR_OK);
    EXPECT_LT(rr.distance, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Trimming, GuidedLoft, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "beyond_guide" : "trimmed"; });

// A loft-based surface (type 109) between two squares along a guide of two
// straight pieces up a corner: the guide becomes one spline over both
// pieces and steers the four side sheets of the prism (area 4 x 10 x 10).
TEST_F(LoftedFeature, LoftBasedSurfaceGuideBecomesOneSpline) {
    MakeBlock(40, 40, 10);
    auto guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{100, 100, 0}, tagGVector{1, -1, 0}, tagGVector{0, 0, 1}));
    guide->Line({100, 100, 20}, {100, 100, 25}).Line({100, 100, 25}, {100, 100, 30});
    auto f = Feature("JMLoftedProtrusionFunction", 109, 30,
                     {Ref(Square(10, 100, 100, 20)), Ref(Square(10, 100, 100, 30))}, {}, false, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 4);
    EXPECT_NEAR(BodyVolume(r.resultEntity), 400, 1e-6 * 400);
}

// The loft-based surface's guides, made one spline each, must be tangent
// continuous within 1e-11: a guide bent by 1.6 degrees halfway up fails
// with 195 and leaves nothing; at version 21 the guide keeps its pieces and
// the 3 degrees of the other lofts, and the surface is built, its faces
// named apart (the names are checked) and, from version 28, its body
// validated.
TEST_F(LoftedFeature, LoftBasedSurfaceGuideTolerance) {
    struct Case {
        int version;
        HRESULT status;
        int error;
    } cases[] = {{30, JM_E_RECOMPUTE_FAILED, kLoftErrorGuideNotTangent}, {28, JM_E_RECOMPUTE_FAILED, kLoftErrorGuideNotTangent},
                 {21, S_OK, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MakeBlock(40, 40, 10);
        auto guide =
            doc_->AddProfile(MakePlaneRecord(tagGPosition{100, 100, 0}, tagGVector{1, -1, 0}, tagGVector{0, 0, 1}));
        guide->Line({100, 100, 20}, {100.05, 100.05, 25}).Line({100.05, 100.05, 25}, {100, 100, 30});
        auto f = Feature("JMLoftedProtrusionFunction", 109, c.version,
                         {Ref(Square(10, 100, 100, 20)), Ref(Square(10, 100, 100, 30))}, {}, false, {}, {Ref(guide)});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.featureError, c.error);
        if (c.status == S_OK) {
            ASSERT_NE(r.resultEntity, 0);
            EXPECT_EQ(BodyFaceCount(r.resultEntity), 4);
            EXPECT_TRUE(pf::DebugCheckBody(r.resultEntity, "surf21"));
        }
    }
}

// Clamp maps that cannot be read fail before the bracket with the end's
// condition code, the part untouched: a first entity present in the start
// map (163), entities and values not equally many in the end map (164).
// Values alone set the magnitude and the loft is built.
TEST_F(LoftedFeature, ClampMapsAreCheckedBeforeTheBracket) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    std::vector<ComPtr<IUnknown>> values;
    auto value = [&](double v) {
        IUnknown* object = nullptr;
        EXPECT_EQ(doc_->CreateValue(v, &object), S_OK);
        values.emplace_back(object);
        return ArgTable::Ref{object, IJValue::iid, 0};
    };
    std::vector<int> corner;
    for (int v : AskTags(GM_BODY_ask_vertices, before)) corner.push_back(v);
    auto selection = doc_->AddSelection({corner.front()});
    const ArgTable::Ref vertexRef{static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid, 0};
    const ArgTable::Ref none{nullptr, GUID_NULL, 0};
    struct Case {
        const char* name;
        int entityList, valueList;
        std::vector<ArgTable::Ref> entities, values;
        int error;
    };
    const Case cases[] = {
        {"first_start_entity_present", 12, 13, {vertexRef, vertexRef}, {value(2), value(3)}, kLoftErrorStartCondition},
        {"end_counts_differ", 15, 16, {none, vertexRef}, {value(2), value(3), value(4)}, kLoftErrorEndCondition},
        {"values_only", 12, 13, {}, {value(2)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = doc_->AddFeature("Loft", 19, 30);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))}).List(3, {});
        args->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
        args->List(c.entityList, c.entities).List(c.valueList, c.values);
        args->List(17, {});
        f->SetRecompute("JMLoftedProtrusionFunction", std::move(args));
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, Body());
        const double volume = Volume();
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, c.error);
        if (c.error) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, Body()), faces);
            EXPECT_NEAR(Volume(), volume, 1e-9);
        } else {
            EXPECT_EQ(r.status, S_OK);
            EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
        }
    }
}

// A guide with a sharp corner is not tangent continuous within the guides'
// 3 degrees: 195, the part as it was.
TEST_F(LoftedFeature, GuideWithACornerFails195) {
    MakeBlock(40, 40, 10);
    const int before = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
    auto guide = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{-1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}, tagGVector{0, 0, 1}));
    guide->Line({0, 0, 10}, {0, 0, 25}).Line({0, 0, 25}, {10, 10, 40});
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {}, true, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorGuideNotTangent);
    EXPECT_EQ(Body(), before);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
    EXPECT_NEAR(Volume(), 16000, 1e-6);
}

// A vertex map with fewer points than sections fails with 159.
TEST_F(LoftedFeature, VertexMapShorterThanTheSections) {
    MakeBlock(40, 40, 10);
    auto lower = Square(40, 0, 0, 10), upper = Square(20, 10, 10, 40);
    IUnknown* vertex = nullptr;
    ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(lower.Get()), 1, 29, &vertex), S_OK);
    IUnknown* sectionProxy = static_cast<IJProfile*>(lower.Get());
    IUnknown* map = nullptr;
    ASSERT_EQ(JMCreateVertexMap(static_cast<IJPartBody*>(doc_->Part()), 1, &sectionProxy, &vertex, &map), S_OK);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true,
                     {{map, IJLoftSweepData::iid, 0}});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorVertexMap);
    map->Release();
    vertex->Release();
}

// A map point that answers as a point list but is no topology proxy.
class BarePointProxy final : public ComObject<BarePointProxy, IJPointProxy> {
public:
    HRESULT Next(ULONG, IUnknown**, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        return S_FALSE;
    }
    HRESULT Skip(ULONG) override { return S_FALSE; }
    HRESULT Reset() override { return S_OK; }
};

// A map point that is no topology proxy stays unresolved: the map is
// completed there as if that point were not given, and the loft builds the
// frustum 16000 + 30/3 (40² + 20² + 40·20) = 44000.
TEST_F(LoftedFeature, VertexMapPointThatIsNoProxyIsCompleted) {
    MakeBlock(40, 40, 10);
    auto lower = Square(40, 0, 0, 10), upper = Square(20, 10, 10, 40);
    IUnknown* vertex = nullptr;
    ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(lower.Get()), 1, 29, &vertex), S_OK);
    ComPtr<BarePointProxy> bare = ComMake<BarePointProxy>();
    IUnknown* sections[2] = {static_cast<IJProfile*>(lower.Get()), static_cast<IJProfile*>(upper.Get())};
    IUnknown* points[2] = {vertex, bare->GetUnknown()};
    IUnknown* map = nullptr;
    ASSERT_EQ(JMCreateVertexMap(static_cast<IJPartBody*>(doc_->Part()), 2, sections, points, &map), S_OK);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true,
                     {{map, IJLoftSweepData::iid, 0}});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    map->Release();
    vertex->Release();
}

// A closed polygon profile at height z, one keyed line (1, 2, ...) per side
// in the order of the corners.
ComPtr<HostProfile> Polygon(HostDocument& doc, const std::vector<std::pair<double, double>>& corners, double z) {
    auto p = doc.AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    for (size_t k = 0; k < corners.size(); ++k) {
        const auto& a = corners[k];
        const auto& b = corners[(k + 1) % corners.size()];
        p->Line(tagGPosition{a.first, a.second, z}, tagGPosition{b.first, b.second, z}, int(k + 1));
    }
    return p;
}

// A vertex map through the starts of the keyed lines of two profiles.
struct TwoSectionMap {
    IUnknown* vertices[2] = {nullptr, nullptr};
    IUnknown* map = nullptr;
    ~TwoSectionMap() {
        for (IUnknown* v : vertices)
            if (v) v->Release();
        if (map) map->Release();
    }
    HRESULT Make(IJPartBody* owner, HostProfile* lower, int lowerKey, HostProfile* upper, int upperKey) {
        if (HRESULT hr = JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(lower), lowerKey, 29,
                                                                 &vertices[0]);
            FAILED(hr))
            return hr;
        if (HRESULT hr = JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(upper), upperKey, 29,
                                                                 &vertices[1]);
            FAILED(hr))
            return hr;
        IUnknown* sections[2] = {static_cast<IJProfile*>(lower), static_cast<IJProfile*>(upper)};
        return JMCreateVertexMap(owner, 2, sections, vertices, &map);
    }
};

struct OrientationCase {
    const char* name;
    std::vector<std::pair<double, double>> upper;  // corners of the upper square, in drawing order
    int upperKey;                                  // the side starting at (10, 10); 0: no map
    std::vector<std::pair<double, double>> lower = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class LoftedOrientation : public LoftedFeature, public ::testing::WithParamInterface<OrientationCase> {};

// However the upper square is drawn, the sections are turned to face along
// the loft and joined corner to corner: the same frustum every time.
TEST_P(LoftedOrientation, GivesTheSameFrustum) {
    const OrientationCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int facesBefore = BodyFaceCount(Body());
    auto lower = Polygon(*doc_, c.lower, 10);
    auto upper = Polygon(*doc_, c.upper, 40);
    TwoSectionMap map;
    std::vector<ArgTable::Ref> maps;
    if (c.upperKey) {
        ASSERT_EQ(map.Make(static_cast<IJPartBody*>(doc_->Part()), lower.Get(), 1, upper.Get(), c.upperKey), S_OK);
        maps.push_back({map.map, IJLoftSweepData::iid, 0});
    }
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true, maps);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "orientedloft"));
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, LoftedOrientation,
    ::testing::Values(OrientationCase{"same_way_same_corner", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0},
                      OrientationCase{"reversed_same_corner", {{10, 10}, {10, 30}, {30, 30}, {30, 10}}, 0},
                      OrientationCase{"same_way_other_corner", {{30, 30}, {10, 30}, {10, 10}, {30, 10}}, 3},
                      OrientationCase{"reversed_other_corner", {{30, 30}, {30, 10}, {10, 10}, {10, 30}}, 3},
                      // No map: the start corners are joined by where they
                      // lie, not by where the drawing began.
                      OrientationCase{"lower_reversed",
                                      {{10, 10}, {30, 10}, {30, 30}, {10, 30}},
                                      0,
                                      {{40, 0}, {0, 0}, {0, 40}, {40, 40}}},
                      OrientationCase{"other_corner_no_map", {{30, 30}, {10, 30}, {10, 10}, {30, 10}}, 0}),
    [](const ::testing::TestParamInfo<OrientationCase>& i) { return std::string(i.param.name); });

// A polygon against a circle drawn as one arc: the circle is split like
// the square (its vertex maps completed along it), one lateral face per
// side. The square 40 on the block's top to the circle r 10 about (20, 20)
// at 30 above: the block's top gives way to four lateral faces and the
// circle's cap, 6 - 1 + 4 + 1 = 10 faces; the circle r 10 on the block's
// top to the square 20 above: the block keeps its top (now round the
// circle), 6 + 4 + 1 = 11 faces. Every face is named.
TEST_F(LoftedFeature, PolygonAndOneArcCircle) {
    struct Row {
        const char* name;
        bool circleFirst;
        int faces;
    } rows[] = {{"square to circle", false, 10}, {"circle to square", true, 11}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeBlock(40, 40, 10);
        const double cz = row.circleFirst ? 10 : 40;
        auto circle = doc_->AddProfile(MakePlaneRecord(tagGPosition{20, 20, cz}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        circle->Arc({30, 20, cz}, {30, 20, cz}, {20, 20, cz});
        auto square = row.circleFirst ? Square(20, 10, 10, 40) : Square(40, 0, 0, 10);
        std::vector<ArgTable::Ref> sections = {Ref(square), Ref(circle)};
        if (row.circleFirst) std::swap(sections[0], sections[1]);
        auto f = Feature("JMLoftedProtrusionFunction", 19, 30, sections);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "circleloft"));
        EXPECT_EQ(BodyFaceCount(Body()), row.faces);
        for (int face : AskTags(GM_BODY_ask_faces, Body())) EXPECT_TRUE(pf::IsNamed(face)) << "face " << face;
    }
}

// The square 40 on the block's top (16000) lofted to the circle r 10 about
// (20, 20) at z 40: the corners run to the circle where they point from its
// centre, however the circle was drawn: one arc from 0, 90 or 45 degrees, or
// four quarter arcs meeting where the corners point. The ruled loft encloses
// 10 (1600 + 100 pi + 720.25) beside the block: 42344.1 in all, each drawing
// within 0.05 of it and all within 1e-3 of one another.
TEST_F(LoftedFeature, CircleStartDoesNotTwistTheLoft) {
    const double hand = 16000 + 10 * (1600 + 100 * std::numbers::pi + 720.25);
    auto at = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return tagGPosition{20 + 10 * std::cos(a), 20 + 10 * std::sin(a), 40};
    };
    struct Row {
        const char* name;
        std::vector<double> cuts;  // where the arcs start, in degrees
    } rows[] = {{"one arc from 0", {0}}, {"one arc from 90", {90}}, {"one arc from 45", {45}},
                {"four arcs from 45", {45, 135, 225, 315}}};
    std::vector<double> volumes;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeBlock(40, 40, 10);
        auto circle = doc_->AddProfile(MakePlaneRecord(tagGPosition{20, 20, 40}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        for (size_t k = 0; k < row.cuts.size(); ++k) {
            const double from = row.cuts[k], to = k + 1 < row.cuts.size() ? row.cuts[k + 1] : row.cuts[0] + 360;
            circle->Arc(at(from), at(to), {20, 20, 40});
        }
        auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(circle)});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "circleloft"));
        EXPECT_EQ(BodyFaceCount(Body()), 10);
        EXPECT_NEAR(Volume(), hand, 0.05);
        volumes.push_back(Volume());
    }
    for (double v : volumes) EXPECT_NEAR(v, volumes.front(), 1e-3);
}

struct TwistCase {
    const char* name;
    std::vector<std::pair<double, double>> upper;  // corners at z 40, counter-clockwise
    int upperKey;                                  // the upper side the lower corner (0, 0) is mapped to
    int featureError;                              // 0: the loft adds the volume
    double added;
};
void PrintTo(const TwistCase& c, std::ostream* os) { *os << c.name; }

class LoftedTwist : public LoftedFeature, public ::testing::WithParamInterface<TwistCase> {};

// A map that turns the upper section against the lower one: a quarter turn
// is a sound twisted solid, but half a turn makes the lateral faces pass
// through each other (square 40 to a 20 × 10 rectangle) or pinch to the
// axis (square 40 to square 20): that tool is refused with 176 and the part
// keeps its block. The ruled sides between corners A_k and B_k enclose
// h/3 (A + B + M) with M the mixed area of the two squares: 800 untwisted,
// 0 a quarter turn round, so the quarter turn adds 30/3 (1600 + 400) = 20000.
TEST_P(LoftedTwist, HalfATurnIsRefused) {
    const TwistCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int before = Body();
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, before);
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 10);
    auto upper = Polygon(*doc_, c.upper, 40);
    TwoSectionMap map;
    ASSERT_EQ(map.Make(static_cast<IJPartBody*>(doc_->Part()), lower.Get(), 1, upper.Get(), c.upperKey), S_OK);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true,
                     {{map.map, IJLoftSweepData::iid, 0}});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.featureError, c.featureError);
    EXPECT_EQ(Body(), before);
    if (c.featureError) {
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, before), faces);
        EXPECT_NEAR(Volume(), 16000, 1e-6);
    } else {
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(Volume(), 16000 + c.added, 1e-6 * 36000);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "twistedloft"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, LoftedTwist,
    ::testing::Values(TwistCase{"quarter_turn", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 2, 0, 20000},
                      TwistCase{"square_half_turn_pinches", {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 3, 176, 0},
                      TwistCase{"rectangle_half_turn_crosses", {{10, 15}, {30, 15}, {30, 25}, {10, 25}}, 3, 176, 0}),
    [](const ::testing::TestParamInfo<TwistCase>& i) { return std::string(i.param.name); });

// A triangle over a square with one vertex map: the sections' sides are
// split until both have as many edges, one lateral face per pair; the
// volume is the prismatoid's h/6 (A0 + 4 Am + A1) over the polygon of the
// lateral edges' midpoints.
TEST_F(LoftedFeature, TriangleOverSquareWithOneMap) {
    MakeBlock(40, 40, 10);
    const int facesBefore = BodyFaceCount(Body());
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 10);
    auto upper = Polygon(*doc_, {{10, 10}, {30, 10}, {20, 30}}, 40);
    TwoSectionMap map;
    ASSERT_EQ(map.Make(static_cast<IJPartBody*>(doc_->Part()), lower.Get(), 1, upper.Get(), 1), S_OK);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true,
                     {{map.map, IJLoftSweepData::iid, 0}});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "triangleloft"));
    // the lateral edges, by where they start on the square
    std::map<double, std::pair<tagGPosition, tagGPosition>> byAngle;
    for (int e : AskTags(GM_BODY_ask_edges, Body())) {
        std::vector<tagGPosition> ends;
        ASSERT_EQ(pf::EdgeVertexPoints(e, ends), GM_ERR_OK);
        if (ends.size() != 2 || std::fabs(ends[0].z - ends[1].z) < 1e-9) continue;
        if (ends[0].z > ends[1].z) std::swap(ends[0], ends[1]);
        if (std::fabs(ends[0].z - 10) > 1e-9 || std::fabs(ends[1].z - 40) > 1e-9) continue;
        byAngle[std::atan2(ends[0].y - 20, ends[0].x - 20)] = {ends[0], ends[1]};
    }
    ASSERT_GE(byAngle.size(), 4u);
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + int(byAngle.size()));
    std::vector<std::pair<double, double>> mid;
    for (const auto& [angle, ends] : byAngle)
        mid.push_back({(ends.first.x + ends.second.x) / 2, (ends.first.y + ends.second.y) / 2});
    double am = 0;
    for (size_t k = 0; k < mid.size(); ++k) {
        const auto& a = mid[k];
        const auto& b = mid[(k + 1) % mid.size()];
        am += a.first * b.second - b.first * a.second;
    }
    am = std::fabs(am) / 2;
    EXPECT_NEAR(Volume(), 16000 + 30.0 / 6 * (1600 + 4 * am + 200), 1e-6 * 30000);
}

// ---- end conditions and closure ----

// The unit normal, at the point, of the face of the body through it whose
// surface is not a plane (a lofted face), or a zero vector.
tagGUnitVector LoftedFaceNormal(int body, const tagGPosition& at) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        bool found = false;
        double distance = 1;
        int surface = 0, cls = 0;
        if (pf::TopolRangeVector(f, at, &found, &distance) || !found || distance > 1e-6) continue;
        if (pf::FaceAskSurface(f, &surface) || pf::AskClass(surface, &cls) || cls == GM_CLASS_plane) continue;
        tagGUnitVector n{};
        if (pf::SurfNormalAt(surface, at, &n) == GM_ERR_OK) return n;
    }
    return tagGUnitVector{0, 0, 0};
}

struct EndCase {
    const char* name;
    int start, end, version;
    bool leavesUpright, arrivesUpright;  // the lofted faces are vertical at the lower (upper) square
    double added;                        // the volume the loft adds to the block
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LoftedEndConditions : public LoftedFeature, public ::testing::WithParamInterface<EndCase> {};

// The two squares of the main road with conditions at their ends: the body
// is valid with the same faces, but no longer the frustum; where a
// derivative (20) or the plane normal (144) is imposed the lofted faces
// leave the square upright, flush with the block's walls. The columns are
// then parabolas (one end held) or cubics (both ends) that leave the held
// square at the speed of a straight column; the side s(u) of the square at
// height 10 + 30u gives the volume 30 ∫ s² z' du in closed form:
// s = 40 - 20u² (held below, 50400 - 16000 = 34400), s = 20 + 20(1 - u)²
// (held above, 22400) and s = 40 - 20(3u² - 2u³) (both, 24000 + 400 · 30 ·
// 13/35).
TEST_P(LoftedEndConditions, ShapeTheLoft) {
    const EndCase& c = GetParam();
    MakeBlock(40, 40, 10);
    const int facesBefore = BodyFaceCount(Body());
    auto f = Feature("JMLoftedProtrusionFunction", 19, c.version,
                     {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                     {0, 0, double(c.start), double(c.end)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "endloft"));
    EXPECT_EQ(BodyFaceCount(Body()), facesBefore + 4);
    EXPECT_NEAR(Volume(), 16000 + c.added, 1e-6 * 50000);
    const tagGUnitVector low = LoftedFaceNormal(Body(), tagGPosition{20, 0, 10});
    const tagGUnitVector high = LoftedFaceNormal(Body(), tagGPosition{20, 10, 40});
    ASSERT_GT(low.x * low.x + low.y * low.y + low.z * low.z, 0.5);
    ASSERT_GT(high.x * high.x + high.y * high.y + high.z * high.z, 0.5);
    if (c.leavesUpright) {
        EXPECT_LT(std::fabs(low.z), 1e-3);
    }
    if (c.arrivesUpright) {
        EXPECT_LT(std::fabs(high.z), 1e-3);
    } else {
        EXPECT_GT(std::fabs(high.z), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LoftedEndConditions,
    ::testing::Values(EndCase{"derivatives_at_start", 20, 0, 30, true, false, 34400},
                      EndCase{"derivatives_at_end", 0, 20, 30, false, true, 22400},
                      EndCase{"derivatives_both_v17", 20, 20, 17, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"derivatives_both_v30", 20, 20, 30, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"plane_normal_both", 144, 144, 30, true, true, 24000 + 12000.0 * 13 / 35},
                      EndCase{"plane_normal_at_start", 144, 0, 30, true, false, 34400}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// Condition 20 on the lower section picked as the block's top loop: the
// same parabolic columns as on the square profile (the block grows by
// 34400), leaving the loop upright, flush with the walls.
TEST_F(LoftedFeature, DerivativesOnThePickedTopLoop) {
    MakeBlock(40, 40, 10);
    const std::vector<int> top = TopEdges(Body());
    ASSERT_EQ(top.size(), 4u);
    auto loop = Selection(top);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))},
                     {0, 0, 20, 0});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "looploft"));
    EXPECT_NEAR(Volume(), 16000 + 34400, 1e-6 * 50400);
    const tagGUnitVector low = LoftedFaceNormal(Body(), tagGPosition{20, 0, 10});
    EXPECT_LT(std::fabs(low.z), 1e-3);
    EXPECT_GT(low.x * low.x + low.y * low.y, 0.5);
}

// Distance from the point to the nearest face of the body.
double FaceDistance(int body, const tagGPosition& at) {
    double best = 1e30;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        bool found = false;
        double distance = 1e30;
        if (pf::TopolRangeVector(f, at, &found, &distance) == GM_ERR_OK && found) best = std::min(best, distance);
    }
    return best;
}

// Condition 20 at the lower square, vertex by vertex. A clamp map entry of
// 2 at the corner over the block's origin makes that column leave twice as
// fast: (10u², 10u², 10 + 60u - 30u²) instead of the others' parabola
// 40 - 20u². A guide up that corner leaves its vertex free: the column
// there is the straight guide, the other three keep their parabola.
TEST_F(LoftedFeature, DerivativesPerVertexAndFreeGuideVertex) {
    std::vector<ComPtr<IUnknown>> values;
    auto value = [&](double v) {
        IUnknown* object = nullptr;
        EXPECT_EQ(doc_->CreateValue(v, &object), S_OK);
        values.emplace_back(object);
        return ArgTable::Ref{object, IJValue::iid, 0};
    };
    for (const bool guided : {false, true}) {
        SCOPED_TRACE(guided ? "guide" : "clamp_map");
        MakeBlock(40, 40, 10);
        auto f = doc_->AddFeature("Loft", 19, 30);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))}).List(3, {});
        args->Value(5, 0).Value(8, 0).Value(11, 20).Value(14, 0);
        ComPtr<HostProfile> guide;
        ComPtr<HostSelection> corner;
        if (guided) {
            guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 10},
                                                     tagGVector{-1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0},
                                                     tagGVector{0, 0, 1}));
            guide->Line({0, 0, 10}, {10, 10, 40});
            args->List(17, {Ref(guide)});
        } else {
            int origin = 0;
            for (int v : AskTags(GM_BODY_ask_vertices, Body())) {
                tagGPosition at{};
                pf::VertexPosition(v, &at);
                if (std::fabs(at.x) + std::fabs(at.y) + std::fabs(at.z - 10) < 1e-9) origin = v;
            }
            ASSERT_NE(origin, 0);
            corner = Selection({origin});
            const ArgTable::Ref none{nullptr, GUID_NULL, 0};
            args->List(12, {none, {static_cast<IJTopoProxy*>(corner.Get()), IJTopoProxy::iid, 0}});
            args->List(13, {value(1), value(2)});
            args->List(17, {});
        }
        f->SetRecompute("JMLoftedProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "freeloft"));
        for (double u : {0.25, 0.5, 0.75}) {
            // corner over the origin
            const tagGPosition straight{10 * u, 10 * u, 10 + 30 * u};
            const tagGPosition faster{10 * u * u, 10 * u * u, 10 + 60 * u - 30 * u * u};
            const tagGPosition held{10 * u * u, 10 * u * u, 10 + 30 * u};
            EXPECT_LT(FaceDistance(Body(), guided ? straight : faster), 1e-6) << u;
            if (u >= 0.5) {
                EXPECT_GT(FaceDistance(Body(), held), 0.1) << u;
            }
            // the three other corners
            const double b = 40 - 10 * u * u;
            for (const tagGPosition& at : {tagGPosition{b, 10 * u * u, 10 + 30 * u},
                                           tagGPosition{b, b, 10 + 30 * u}, tagGPosition{10 * u * u, b, 10 + 30 * u}})
                EXPECT_LT(FaceDistance(Body(), at), 1e-6) << u << " " << at.x << " " << at.y;
        }
    }
}

// Condition 50 on the lower section picked as the block's top loop: the
// loft follows the block's side faces, meeting them tangentially along the
// loop (normals within 1e-3 rad); no tangency mark stays on the part.
TEST_F(LoftedFeature, TangentToTheFacesAroundTheTopLoop) {
    MakeBlock(40, 40, 10);
    const std::vector<int> top = TopEdges(Body());
    ASSERT_EQ(top.size(), 4u);
    auto loop = Selection(top);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30,
                     {{static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))},
                     {0, 0, 50, 0});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "tangentloft"));
    EXPECT_GT(Volume(), 16000 + LoftedFrustum(40, 20, 30) + 100);
    for (const auto& [at, wall] : {std::pair{tagGPosition{20, 0, 10}, tagGVector{0, -1, 0}},
                                   std::pair{tagGPosition{40, 20, 10}, tagGVector{1, 0, 0}},
                                   std::pair{tagGPosition{13, 40, 10}, tagGVector{0, 1, 0}}}) {
        const tagGUnitVector n = LoftedFaceNormal(Body(), at);
        EXPECT_GT(n.x * wall.x + n.y * wall.y + n.z * wall.z, std::cos(1e-3)) << at.x << " " << at.y;
    }
    for (int face : AskTags(GM_BODY_ask_faces, Body())) EXPECT_TRUE(pf::IsNamed(face)) << "face " << face;
    const int tag = pf::GetAttdef(pf::Attdef::Tag);
    for (int e : AskTags(GM_BODY_ask_edges, Body())) {
        std::vector<int> a;
        ASSERT_EQ(pf::EntityAskAttribs(e, tag, a), GM_ERR_OK);
        EXPECT_TRUE(a.empty());
    }
}

// The derivatives are the gap between the squares along their normals, so
// the loft leaves each square at the speed of a straight column: the same
// body whether stored as vectors (before version 18) or as directions and
// magnitudes, and the same as the plane normal with magnitude 1.
TEST_F(LoftedFeature, DerivativeFormsAndPlaneNormalAgree) {
    std::vector<double> volumes;
    for (auto [code, version] : {std::pair{20, 17}, std::pair{20, 30}, std::pair{144, 30}}) {
        MakeBlock(40, 40, 10);
        auto f = Feature("JMLoftedProtrusionFunction", 19, version,
                         {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))},
                         {0, 0, double(code), double(code)});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        volumes.push_back(Volume());
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-6 * volumes[0]);
    EXPECT_NEAR(volumes[0], volumes[2], 1e-6 * volumes[0]);
}

// Three squares of side 10 standing round the z axis at radius 30, closure
// 47: one closed ring of four faces (no caps, no seam at the sections), a
// valid solid; an end condition on a closed loft is ignored.
TEST_F(LoftedFeature, PeriodicLoftClosesThroughThreeSections) {
    doc_ = HostDocument::Create();
    auto square = [&](double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        auto p = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{25 * c, 25 * s, 5}, tagGVector{-s, c, 0}, tagGVector{c, s, 0}));
        p->Rectangle(10, 10);
        return p;
    };
    const double third = 2 * std::acos(-1.0) / 3;
    std::vector<double> volumes;
    for (int endCondition : {0, 20}) {
        SCOPED_TRACE("end condition " + std::to_string(endCondition));
        auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(square(0)), Ref(square(third)), Ref(square(2 * third))},
                         {47, 0, 0, double(endCondition)}, false);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        const int ring = r.resultEntity;
        ASSERT_NE(ring, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(ring, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_TRUE(pf::DebugCheckBody(ring, "periodicloft"));
        EXPECT_EQ(BodyFaceCount(ring), 4);
        // about the square's area along the ring's centre line
        const double volume = BodyVolume(ring);
        EXPECT_GT(volume, 0.7 * 100 * 2 * std::acos(-1.0) * 30);
        EXPECT_LT(volume, 1.3 * 100 * 2 * std::acos(-1.0) * 30);
        volumes.push_back(volume);
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-9 * volumes[0]);
}

// With "LOFT_BEYOND_GUIDE" every face, edge and vertex of the result is
// marked and named for the feature; no mark stays on the part.
TEST_F(LoftedFeature, BeyondGuideNamesEveryEntityOfTheResult) {
    MakeBlock(40, 40, 10);
    setenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE", "1", 1);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))});
    RecomputeResult r = doc_->Recompute(f.Get());
    unsetenv("TARNBROOK_OPTION_LOFT_BEYOND_GUIDE");
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (int e : AskTags(ask, Body())) {
            EXPECT_TRUE(pf::IsNamed(e)) << "entity " << e;
            std::vector<int> a;
            ASSERT_EQ(pf::EntityAskAttribs(e, mark, a), GM_ERR_OK);
            EXPECT_TRUE(a.empty());
        }
}

// ---- the common function's own gates ----

TEST(LoftedFeatureGates, TypeAndVersionTables) {
    struct Row {
        const char* name;
        unsigned type, version;
        bool strict, compatibility;
    } rows[] = {
        {"protrusion_29", 19, 29, false, true},  {"protrusion_30", 19, 30, true, true},
        {"cutout_28", 20, 28, false, false},     {"surface_30", 42, 30, true, true},
        {"loft_surface_30", 109, 30, true, true}, {"sweep_23", 21, 23, false, false},
        {"sweep_24", 21, 24, false, true},       {"sweep_cut_25", 22, 25, true, true},
        {"tube_25", 47, 25, true, false},        {"wire_24", 106, 24, false, false},
        {"other_type", 1, 99, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(IsStrictLoftBoolean(r.type, r.version), r.strict);
        EXPECT_EQ(LoftCompatibilityFlag(r.type, r.version), r.compatibility);
    }
    EXPECT_EQ(LoftUpdateToken(109, 26), GM_LOFT_update_default);
    EXPECT_EQ(LoftUpdateToken(109, 27), GM_LOFT_update_tracked);
    EXPECT_EQ(LoftUpdateToken(19, 40), GM_LOFT_update_default);
    EXPECT_FALSE(ValidatesLoftBody(109, 27));
    EXPECT_TRUE(ValidatesLoftBody(109, 28));
    EXPECT_FALSE(ValidatesLoftBody(19, 40));
    EXPECT_EQ(LoftGuideMethod(3, 1), GM_LOFT_guide_method_old);
    EXPECT_EQ(LoftGuideMethod(3, 0), GM_LOFT_guide_method);
    EXPECT_EQ(LoftGuideMethod(4, 2), GM_LOFT_guide_method);
    EXPECT_FALSE(DeletesRedundantTopology(2));
    EXPECT_TRUE(DeletesRedundantTopology(3));
    EXPECT_DOUBLE_EQ(GuideImprintTolerance(14), 1e-8);
    EXPECT_DOUBLE_EQ(GuideImprintTolerance(15), 1e-6);
}

TEST(LoftedFeatureGates, LoftTolerance) {
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(4, 1e-3), 1e-5);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(5, 1e-3), 1e-6);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(10, 5e-5), 5e-5);
    EXPECT_DOUBLE_EQ(LoftOptionTolerance(10, 2e-4), 1e-6);
}

// A strict boolean (type 19 from version 30) retries any failure; a lenient
// one only 5059 and 5060. Success and the accepted warning never retry.
TEST(LoftedFeatureGates, BooleanRetry) {
    struct Row {
        unsigned version;
        int error;
        bool retry;
    } rows[] = {{30, 5059, true}, {30, 5060, true}, {30, 1025, true},  {30, 0, false},    {30, 5072, false},
                {29, 5059, true}, {29, 5060, true}, {29, 1025, false}, {29, 919, false}};
    for (const Row& r : rows) EXPECT_EQ(RetriesLoftBoolean(19, r.version, r.error), r.retry) << r.version << " " << r.error;
}

TEST(LoftedFeatureGates, CodesAndSweepRecord) {
    for (int c : {0, 44, 47}) EXPECT_TRUE(IsLoftClosureCode(c));
    for (int c : {1, 45, 46, -47}) EXPECT_FALSE(IsLoftClosureCode(c));
    for (int c : {0, 20, 44, 50, 113, 133, 143, 144, 171}) EXPECT_TRUE(IsLoftEndConditionCode(c));
    for (int c : {7, 21, 145, 170}) EXPECT_FALSE(IsLoftEndConditionCode(c));
    GM_BODY_sweep_o6_t o{};
    o.alignment = 21560;
    o.scale = 23150;
    o.twist = 21831;
    EXPECT_EQ(SweepRecordError(o), 0);
    o.alignment = 21564;
    EXPECT_EQ(SweepRecordError(o), 110);
    o.alignment = 21563;
    o.scale = 23152;
    EXPECT_EQ(SweepRecordError(o), 111);
    o.scale = 23151;
    o.twist = 21829;
    EXPECT_EQ(SweepRecordError(o), 112);
}

// ---- test-case names ----

class TestCaseNames : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tb_cases_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    static void Touch(const std::filesystem::path& p) { std::ofstream(p).put('x'); }
    std::filesystem::path folder_;
};

// A name taken in the diagnostics directory or in the folder is skipped; the
// chosen case's input file is created in the diagnostics directory.
TEST_F(TestCaseNames, SkipsNamesTakenInEitherPlace) {
    const std::string prefix = "box" + std::to_string(::getpid());
    const std::filesystem::path diag = pf::DiagnosticsDirectory();
    Touch(diag / (prefix + "001.in"));
    Touch(folder_ / (prefix + "002.in"));
    char name[260] = {};
    ASSERT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "003");
    EXPECT_TRUE(std::filesystem::exists(diag / (prefix + "003.in")));
    EXPECT_FALSE(std::filesystem::exists(folder_ / (prefix + "003.in")));
    // the next call takes the next number
    ASSERT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "004");
}

TEST_F(TestCaseNames, AllTakenGivesZero) {
    const std::string prefix = "full" + std::to_string(::getpid());
    for (int i = 1; i <= 999; ++i) {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%03d", i);
        Touch(folder_ / (prefix + serial + ".in"));
    }
    char name[260] = "untouched";
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), prefix.c_str(), name), 0);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(TestCaseNames, RefusesPrefixesThatSteerThePath) {
    char name[260] = "untouched";
    for (const char* bad : {"", "../up", "a/b", "..", "sp ace", "x\\y"}) {
        EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), bad, name), 0) << bad;
        EXPECT_STREQ(name, "untouched");
    }
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), std::string(65, 'a').c_str(), name), 0);
    EXPECT_EQ(QX_ATP_GetUniqueFilename(folder_.c_str(), nullptr, name), 0);
}

// A link planted under the next name is never followed: the number is skipped.
TEST_F(TestCaseNames, LinkUnderTheNextNameIsSkipped) {
    const std::string prefix = "lnk" + std::to_string(::getpid());
    const std::filesystem::path diag = pf::DiagnosticsDirectory();
    const std::filesystem::path victim = folder_ / "victim";
    std::filesystem::create_symlink(victim, diag / (prefix + "001.in"));
    char name[260] = {};
    ASSERT_EQ(QX_ATP_GetUniqueFilename(nullptr, prefix.c_str(), name), 1);
    EXPECT_EQ(std::string(name), prefix + "002");
    EXPECT_FALSE(std::filesystem::exists(victim));
}

// ---- section print ----

// A section record is printed field by field; the wire body is written to
// the diagnostics directory only under the test-case debug flag, and the
// printed path names the file written.
TEST(LoftSectionPrint, PrintsTheRecordAndDumpsTheWireUnderTheFlag) {
    const std::string prefix = "cs" + std::to_string(::getpid());
    const std::filesystem::path diag = pf::DiagnosticsDirectory();
    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "debug flag 5" : "no flag");
        if (flag)
            ::setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
        else
            ::unsetenv("TARNBROOK_DEBUG_FLAGS");
        GM_vector_t corners[] = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}, {{0, 0, 0}}};
        int wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(4, corners, &wire), GM_ERR_OK);
        std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
        LoftCSRecord record;
        record.kind = 48;
        record.originRef = 7;
        record.wireBody = wire;
        record.edges = edges.data();
        record.edgeCount = int(edges.size());
        record.sense = 1;
        record.startPosition = tagGPosition{0.5, 0.25, 0};
        record.direction = tagGUnitVector{0, 0, 1};
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        const int index = flag ? 2 : 1;
        EXPECT_EQ(PrintLoftSurfData(out, &record, index, prefix.c_str(), "/elsewhere"), 1);
        record.edges = nullptr;  // the test's array
        record.edgeCount = 0;
        std::rewind(out);
        std::string text;
        for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) text += char(c);
        std::fclose(out);
        const std::string file = prefix + "W" + std::to_string(index) + ".KXT";
        std::string expected = "cstype: 48\norigin_ref: 7\nxt_body: " + (flag ? (diag / file).string() : file) +
                               "\nnum_ordered_edges: 3\n";
        for (int e : edges) {
            int id = 0;
            ASSERT_EQ(GM_ENTITY_ask_identifier(e, &id), GM_ERR_OK);
            expected += std::to_string(id) + "\n";
        }
        expected += "forward_flag: 1\n0.50000000000000 0.25000000000000 0.00000000000000 \n"
                    "0.00000000000000 0.00000000000000 1.00000000000000 \n";
        EXPECT_EQ(text, expected);
        EXPECT_EQ(std::filesystem::exists(diag / file), flag);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/elsewhere") / file));
        // the same name again is never overwritten
        if (flag) {
            EXPECT_EQ(PrintLoftSurfData(std::tmpfile(), &record, index, prefix.c_str(), nullptr), 0);
        }
    }
    ::unsetenv("TARNBROOK_DEBUG_FLAGS");
    LoftCSRecord record;
    EXPECT_EQ(PrintLoftSurfData(std::tmpfile(), &record, 1, "../up", nullptr), 0);
    EXPECT_EQ(PrintLoftSurfData(nullptr, &record, 1, "ok", nullptr), 0);
}

// ---- names of lofted bodies ----

double SheetArea(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double area = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &area, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return area;
}

int LoftedFirstNameId(int entity) {
    int id = NmNoNameId, n = 0;
    EXPECT_GE(NmAskNameIds(entity, &id, 1, 1, nullptr, &n), 0);
    return n > 0 ? id : NmNoNameId;
}

tagGPosition LoftedMiddle(int entity) {
    double p[3] = {0, 0, 0};
    if (pf::IsOfClass(entity, GM_CLASS_face))
        EXPECT_EQ(pf::FaceMidPoint(entity, p), GM_ERR_OK);
    else
        EXPECT_EQ(pf::EdgeMidPoint(entity, p), GM_ERR_OK);
    return tagGPosition{p[0], p[1], p[2]};
}

// Which side of the loft's axis (20, 20) an entity lies on: 0 -y, 1 +x,
// 2 +y, 3 -x (the larger offset decides).
int Side(int entity) {
    const tagGPosition m = LoftedMiddle(entity);
    const double dx = m.x - 20, dy = m.y - 20;
    if (std::fabs(dy) >= std::fabs(dx)) return dy < 0 ? 0 : 2;
    return dx > 0 ? 1 : 3;
}

// Which corner of the loft a lateral edge runs along: 0 (-,-), 1 (+,-),
// 2 (+,+), 3 (-,+).
int Corner(int edge) {
    const tagGPosition m = LoftedMiddle(edge);
    const bool px = m.x > 20, py = m.y > 20;
    return py ? (px ? 2 : 3) : (px ? 1 : 0);
}

// The name id a (code, index) key of the feature gives, read from a
// scratch vertex named with it.
int UnisurfNameId(IUnknown* domain, int featureId, int code, int index) {
    int body = 0;
    EXPECT_EQ(GM_TEST_make_point_body(GM_vector_t{{0, 0, 0}}, &body), GM_ERR_OK);
    const int vertex = AskTags(GM_BODY_ask_vertices, body).front();
    EXPECT_EQ(loft::NameUnisurfEntity(domain, featureId, vertex, code, index), 0);
    const int id = LoftedFirstNameId(vertex);
    GM_ENTITY_delete(1, &body);
    return id;
}

// The key of a (code, index) name, byte for byte.
TEST(UnisurfNaming, KeyBytes) {
    const std::vector<unsigned char> key = loft::UnisurfKey(10, 3);
    const std::vector<unsigned char> expected{1, 2, 10, 0, 0, 0, 2, 3, 0, 0, 0};
    EXPECT_EQ(key, expected);
    EXPECT_EQ(loft::UnisurfKey(3, 0x01020304), (std::vector<unsigned char>{1, 2, 3, 0, 0, 0, 2, 4, 3, 2, 1}));
}

// The section records: a closed square walked from its start gives its four
// corners and the start again, one midpoint per side and a mark {1, n} on
// each corner; the second-section variant has no match record to take its
// vertices from (3, nothing recorded); closed sections whose records differ
// in length cannot be named (3).
TEST(UnisurfNaming, SectionRecordsAndRefusals) {
    GM_vector_t corners[] = {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 4, 0}}, {{0, 4, 0}}, {{0, 0, 0}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, corners, &wire), GM_ERR_OK);
    JMLoftCrossSections set;
    ASSERT_TRUE(set.Init(1));
    ASSERT_EQ(set[0]->SetCrossSection(wire, 1, 30, 109), S_OK);
    JMLoftCrossSection* section = set[0];
    loft::UnisurfSectionData data;
    ASSERT_EQ(loft::JMSetUnisurfTrackingAttributes(0, section, false, nullptr, &data), 0);
    ASSERT_EQ(data.positions.size(), 5u);
    ASSERT_EQ(data.midpoints.size(), 4u);
    ASSERT_EQ(data.precisions.size(), 5u);
    EXPECT_TRUE(McPositionEquals(data.positions.front(), data.positions.back()));
    for (size_t k = 0; k < 4; ++k) {
        const tagGPosition& a = data.positions[k];
        const tagGPosition& b = data.positions[k + 1];
        EXPECT_NEAR(std::fabs(a.x - b.x) + std::fabs(a.y - b.y), 4, 1e-9) << k;  // consecutive corners
        EXPECT_TRUE(McPositionEquals(data.midpoints[k], tagGPosition{(a.x + b.x) / 2, (a.y + b.y) / 2, 0})) << k;
    }
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    std::set<int> numbers;
    for (int v : AskTags(GM_BODY_ask_vertices, section->GetWorkingBody())) {
        std::vector<int> attribs, values;
        ASSERT_EQ(pf::EntityAskAttribs(v, attdef, attribs), GM_ERR_OK);
        ASSERT_EQ(attribs.size(), 1u);
        ASSERT_EQ(pf::AttribAskInts(attribs[0], 0, values), GM_ERR_OK);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0], loft::kUnisurfFirstSection);
        numbers.insert(values[1]);
    }
    EXPECT_EQ(numbers, (std::set<int>{1, 2, 3, 4}));

    GM_BODY_vertex_matches_t matches{};
    loft::UnisurfSectionData second;
    second.positions.push_back(tagGPosition{1, 1, 1});
    EXPECT_EQ(loft::JMSetUnisurfTrackingAttributes(-1, section, true, &matches, &second),
              loft::kUnisurfUnexpectedTopology);
    EXPECT_TRUE(second.positions.empty());

    loft::UnisurfSectionData shorter = data;
    shorter.positions.pop_back();
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &sheet), GM_ERR_OK);
    EXPECT_EQ(loft::JMCreateMonikerAttributesForUnisurf(nullptr, 1, 30, sheet, 0, nullptr, &data, wire, section,
                                                        &shorter, wire, section, false, false),
              loft::kUnisurfUnexpectedTopology);
}

// A loft-based surface between two closed squares: every section edge,
// lateral edge and lateral face gets its (code, index) name, each index once;
// face k lies between lateral edges k and k + 1 (the closing strip between 4
// and 1). After the upper square grows and the surface regenerates, every
// side keeps its names.
TEST_F(LoftedFeature, LoftBasedSurfaceNamesSurviveRegeneration) {
    doc_ = HostDocument::Create();
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0);
    auto upper = Polygon(*doc_, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 30);
    auto f = Feature("JMLoftedProtrusionFunction", 109, 30, {Ref(lower), Ref(upper)}, {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    int featureId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(f.Get()), &featureId), S_OK);
    IUnknown* domain = doc_->Domain();

    // the names each entity kind must carry
    std::map<int, std::pair<int, int>> keyOf;  // name id -> (code, index)
    for (int code : {1, 2, 3, 10})
        for (int k = 1; k <= 4; ++k) keyOf[UnisurfNameId(domain, featureId, code, k)] = {code, k};
    ASSERT_EQ(keyOf.size(), 16u);

    struct Named {
        std::map<int, int> faceBySide, edgeByCorner;  // side/corner -> name id
    };
    auto names = [&](int body, double top) {
        Named n;
        std::set<std::pair<int, int>> seen;
        std::map<int, int> lateralOfIndex;  // lateral index -> edge
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            const int id = LoftedFirstNameId(e);
            EXPECT_TRUE(keyOf.count(id)) << "edge " << e << " has no unisurf name";
            if (!keyOf.count(id)) continue;
            const auto [code, k] = keyOf[id];
            EXPECT_TRUE(seen.insert({code, k}).second);
            const double z = LoftedMiddle(e).z;
            if (code == 1) {
                EXPECT_NEAR(z, 0, 1e-9);
            }
            if (code == 2) {
                EXPECT_NEAR(z, top, 1e-9);
            }
            if (code == 3) {
                lateralOfIndex[k] = e;
                n.edgeByCorner[Corner(e)] = id;
            }
        }
        for (int face : AskTags(GM_BODY_ask_faces, body)) {
            const int id = LoftedFirstNameId(face);
            EXPECT_TRUE(keyOf.count(id) && keyOf[id].first == 10) << "face " << face;
            if (!keyOf.count(id)) continue;
            const int k = keyOf[id].second;
            EXPECT_TRUE(seen.insert({10, k}).second);
            n.faceBySide[Side(face)] = id;
            const std::vector<int> around = AskTags(GM_FACE_ask_edges, face);
            for (int v : {k, k % 4 + 1})
                EXPECT_NE(std::find(around.begin(), around.end(), lateralOfIndex[v]), around.end())
                    << "face " << k << " and lateral edge " << v;
        }
        EXPECT_EQ(seen.size(), 16u);
        return n;
    };
    ASSERT_EQ(BodyFaceCount(r.resultEntity), 4);
    EXPECT_NEAR(SheetArea(r.resultEntity), 4 * 30 * std::sqrt(1000.0), 1e-6 * 4000);
    const Named before = names(r.resultEntity, 30);
    EXPECT_EQ(before.faceBySide.size(), 4u);
    EXPECT_EQ(before.edgeByCorner.size(), 4u);

    // the upper square grows to side 30 (corners at 5 and 35)
    const std::vector<std::pair<double, double>> grown{{5, 5}, {35, 5}, {35, 35}, {5, 35}};
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(upper->Reshape(k + 1, tagGPosition{grown[k].first, grown[k].second, 30},
                                   tagGPosition{grown[(k + 1) % 4].first, grown[(k + 1) % 4].second, 30}));
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(SheetArea(r.resultEntity), 4 * 35 * std::sqrt(900.0 + 25.0), 1e-6 * 4000);
    const Named after = names(r.resultEntity, 30);
    EXPECT_EQ(after.faceBySide, before.faceBySide);
    EXPECT_EQ(after.edgeByCorner, before.edgeByCorner);
}

// A lofted protrusion's lateral faces and edges referenced by stored paths:
// after the upper profile grows and the part regenerates, the paths resolve
// to the face lofted from the same profile edge and the edge between the
// same section corners, and the faces keep their names.
TEST_F(LoftedFeature, ProtrusionNamesResolveAcrossRegeneration) {
    MakeBlock(40, 40, 10);
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 10);
    auto upper = Polygon(*doc_, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 40);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;

    auto lateralFaces = [&] {
        std::map<int, int> bySide;  // side -> face
        for (int face : AskTags(GM_BODY_ask_faces, Body())) {
            const double z = LoftedMiddle(face).z;
            if (z > 10 + 1e-6 && z < 40 - 1e-6) bySide[Side(face)] = face;
        }
        return bySide;
    };
    auto lateralEdges = [&] {
        std::map<int, int> byCorner;
        for (int e : AskTags(GM_BODY_ask_edges, Body())) {
            const double z = LoftedMiddle(e).z;
            if (z > 10 + 1e-6 && z < 40 - 1e-6) byCorner[Corner(e)] = e;
        }
        return byCorner;
    };
    auto pathTo = [&](int entity) {
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(entity, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        auto selection = doc_->AddSelection({});
        selection->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
        NmFreePathBytes(bytes);
        NmFreePath(path);
        return selection;
    };
    auto resolve = [](const ComPtr<HostSelection>& s) {
        std::vector<int> found;
        EXPECT_EQ(pf::AskSelectionEntities(static_cast<IJTopoProxy*>(s.Get()), found), S_OK);
        return found;
    };
    std::map<int, int> faces = lateralFaces(), edges = lateralEdges();
    ASSERT_EQ(faces.size(), 4u);
    ASSERT_EQ(edges.size(), 4u);
    std::map<int, int> faceNames;
    for (const auto& [side, face] : faces) faceNames[side] = LoftedFirstNameId(face);
    EXPECT_EQ(std::set<int>({faceNames[0], faceNames[1], faceNames[2], faceNames[3]}).size(), 4u);
    auto facePath = pathTo(faces.at(0));  // lofted from the lower square's first side
    auto edgePath = pathTo(edges.at(2));  // between the (+, +) corners
    ASSERT_EQ(resolve(facePath), std::vector<int>{faces.at(0)});
    ASSERT_EQ(resolve(edgePath), std::vector<int>{edges.at(2)});

    const std::vector<std::pair<double, double>> grown{{5, 5}, {35, 5}, {35, 35}, {5, 35}};
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(upper->Reshape(k + 1, tagGPosition{grown[k].first, grown[k].second, 40},
                                   tagGPosition{grown[(k + 1) % 4].first, grown[(k + 1) % 4].second, 40}));
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 30, 30), 1e-6 * 60000);
    faces = lateralFaces();
    edges = lateralEdges();
    ASSERT_EQ(faces.size(), 4u);
    for (const auto& [side, face] : faces) EXPECT_EQ(LoftedFirstNameId(face), faceNames[side]) << "side " << side;
    EXPECT_EQ(resolve(facePath), std::vector<int>{faces.at(0)});
    EXPECT_EQ(resolve(edgePath), std::vector<int>{edges.at(2)});
    const tagGPosition m = LoftedMiddle(edges.at(2));
    EXPECT_NEAR(m.x, (40 + 35) / 2.0, 1e-6);
    EXPECT_NEAR(m.y, (40 + 35) / 2.0, 1e-6);
}

// One section along one guide (the loft-based surface's own route): the
// section swept along the guide gives the missing sections at the guide's
// ends, one when the section lies at an end, two when it lies inside; the
// surface is the prism's side either way.
// Without a vertex map, redrawing the lower square the other way round
// (every side keeps its id, the sketch now runs clockwise from (40, 0))
// changes nothing: the block still grows by the frustum 30/3 (1600 + 400 +
// 800) = 28000 and the four lateral faces keep their names.
TEST_F(LoftedFeature, ReversedSketchKeepsTheLoftAndItsNames) {
    MakeBlock(40, 40, 10);
    const std::vector<std::pair<double, double>> corners{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    auto lower = Polygon(*doc_, corners, 10);
    auto upper = Polygon(*doc_, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 40);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    auto names = [&] {
        std::map<int, int> bySide;  // side -> name id
        for (int face : AskTags(GM_BODY_ask_faces, Body())) {
            const double z = LoftedMiddle(face).z;
            if (z > 10 + 1e-6 && z < 40 - 1e-6) bySide[Side(face)] = LoftedFirstNameId(face);
        }
        return bySide;
    };
    const std::map<int, int> before = names();
    ASSERT_EQ(before.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const auto& a = corners[size_t(k)];
        const auto& b = corners[size_t(k + 1) % 4];
        ASSERT_TRUE(lower->Reshape(k + 1, tagGPosition{b.first, b.second, 10}, tagGPosition{a.first, a.second, 10}));
    }
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
    EXPECT_EQ(names(), before);
}

TEST_F(LoftedFeature, OneSectionAlongAGuide) {
    struct Row {
        const char* name;
        double from, to;
    } rows[] = {{"section at the guide's start", 0, 30}, {"section inside the guide", -10, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        doc_ = HostDocument::Create();
        auto section = Polygon(*doc_, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 0);
        auto guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        guide->Line(tagGPosition{0, 0, row.from}, tagGPosition{0, 0, row.to});
        IUnknown* vertex = nullptr;
        ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(section.Get()), 1, 29, &vertex),
                  S_OK);
        IUnknown* sectionProxy = static_cast<IJProfile*>(section.Get());
        IUnknown* map = nullptr;
        ASSERT_EQ(JMCreateVertexMap(static_cast<IJPartBody*>(doc_->Part()), 1, &sectionProxy, &vertex, &map), S_OK);
        auto f = Feature("JMLoftedProtrusionFunction", 109, 30, {Ref(section)}, {}, false,
                         {{map, IJLoftSweepData::iid, 0}}, {Ref(guide)});
        RecomputeResult r = doc_->Recompute(f.Get());
        map->Release();
        vertex->Release();
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(r.resultEntity, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_NEAR(SheetArea(r.resultEntity), 4 * 20 * 30, 1e-6 * 2400);
        EXPECT_TRUE(pf::DebugCheckBody(r.resultEntity, "onesection"));
    }
}

// One section along a guide cannot be a point (186), nor go with two guides
// (a section count no loft is made of: 178).
TEST_F(LoftedFeature, OneSectionRefusals) {
    doc_ = HostDocument::Create();
    auto point = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    point->Point(tagGPosition{0, 0, 0});
    auto guide = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    guide->Line(tagGPosition{0, 0, 0}, tagGPosition{0, 0, 30});
    auto f = Feature("JMLoftedProtrusionFunction", 109, 30, {Ref(point)}, {}, false, {}, {Ref(guide)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorPointSection);
    auto two = Feature("JMLoftedProtrusionFunction", 109, 30, {Ref(point)}, {}, false, {}, {Ref(guide), Ref(guide)});
    r = doc_->Recompute(two.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLoftErrorSectionCount);
}

}  // namespace

// A picked corner of the block as the lower section: a point, which the
// end-wire route (from version 19) makes a wire of its own and the older
// route sets from the vertex itself. Either way the loft (no target) is the
// pyramid up to the square, a²h/3.
TEST_F(LoftedFeature, PointSectionFromAPickedCornerByBothRoutes) {
    for (int version : {18, 30}) {
        SCOPED_TRACE("version " + std::to_string(version));
        MakeBlock(40, 40, 10);
        int corner = 0;
        for (int v : AskTags(GM_BODY_ask_vertices, Body())) {
            tagGPosition at{};
            ASSERT_EQ(pf::VertexPosition(v, &at), GM_ERR_OK);
            if (std::fabs(at.x) + std::fabs(at.y) + std::fabs(at.z - 10) < 1e-9) corner = v;
        }
        ASSERT_NE(corner, 0);
        auto apex = Selection({corner});
        auto f = Feature("JMLoftedProtrusionFunction", 19, version,
                         {{static_cast<IJTopoProxy*>(apex.Get()), IJTopoProxy::iid, 0}, Ref(Square(20, 10, 10, 40))},
                         {}, false);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_NEAR(BodyVolume(r.resultEntity), 20.0 * 20.0 * 30.0 / 3.0, 1e-6 * 4000);
        EXPECT_EQ(BodyFaceCount(r.resultEntity), 5);
        EXPECT_TRUE(pf::DebugCheckBody(r.resultEntity, "pyramid"));
        EXPECT_TRUE(pf::IsEntity(corner));
    }
}

namespace {

// A result that fails the check before posting: the frustum lofted onto the
// block, with a fault put into the part it would post.
class LoftedResultFaults : public LoftedFeature, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(LoftedResultFaults, FailWithTheBlockAsItWas) {
    MakeBlock(40, 40, 10);
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(Square(40, 0, 0, 10)), Ref(Square(20, 10, 10, 40))});
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, LoftedResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

// ---- the back lateral face through section edits ----

// What a stored reference resolves to: the faces, their total area, their
// area-weighted centre and the unit normal of each face's surface at its
// centre, turned to point away from the loft's axis x = y = 20.
struct ResolvedFaces {
    std::vector<int> faces;
    double area = 0;
    tagGPosition centre{0, 0, 0};
    std::vector<tagGUnitVector> normals;
};

ResolvedFaces MeasureResolved(const std::vector<int>& faces) {
    ResolvedFaces out;
    out.faces = faces;
    for (int face : faces) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        double area = 0, mass = 0;
        GM_vector_t g{};
        EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &face, 0.99, &o, &area, &mass, &g, nullptr, nullptr), GM_ERR_OK);
        out.area += area;
        out.centre.x += area * g.coord[0];
        out.centre.y += area * g.coord[1];
        out.centre.z += area * g.coord[2];
        int surface = 0;
        tagGUnitVector n{0, 0, 0};
        EXPECT_EQ(pf::FaceAskSurface(face, &surface), GM_ERR_OK);
        EXPECT_EQ(pf::SurfNormalAt(surface, tagGPosition{g.coord[0], g.coord[1], g.coord[2]}, &n), GM_ERR_OK);
        if (n.x * (g.coord[0] - 20) + n.y * (g.coord[1] - 20) < 0) n = tagGUnitVector{-n.x, -n.y, -n.z};
        out.normals.push_back(n);
    }
    if (out.area > 0) {
        out.centre.x /= out.area;
        out.centre.y /= out.area;
        out.centre.z /= out.area;
    }
    return out;
}

// The back lateral face of the frustum from the square 40 at z = 10 to the
// square 20 at z = 40 lies in the plane 3y + z = 130 (normal (0, 3, 1) /
// sqrt 10); whole, it is the trapezoid of sides 40 and 20 and slant height
// sqrt 1000: area 30 sqrt 1000 = 948.683, centroid 4/9 of the way up,
// (20, 35.556, 23.333). A piece of it keeps the plane and the normal.
void ExpectInTheBackPlane(const ResolvedFaces& r) {
    ASSERT_FALSE(r.faces.empty());
    for (const tagGUnitVector& n : r.normals) {
        EXPECT_NEAR(n.x, 0, 1e-6);
        EXPECT_NEAR(n.y, 3 / std::sqrt(10.0), 1e-6);
        EXPECT_NEAR(n.z, 1 / std::sqrt(10.0), 1e-6);
    }
    EXPECT_NEAR(3 * r.centre.y + r.centre.z, 130, 1e-6);
}
void ExpectTheWholeBackFace(const ResolvedFaces& r) {
    ExpectInTheBackPlane(r);
    EXPECT_NEAR(r.area, 30 * std::sqrt(1000.0), 1e-6);
    EXPECT_NEAR(r.centre.x, 20, 1e-6);
    EXPECT_NEAR(r.centre.y, 40 - 10 * 4 / 9.0, 1e-6);
    EXPECT_NEAR(r.centre.z, 10 + 30 * 4 / 9.0, 1e-6);
}

enum class BackEdit { SplitBackLine, InsertOnBackLine, BendBackLine, RemoveFrontRightCorner };
enum class BackAnswer { WholeFace, PieceInThePlane, NeverMoved };
struct BackFaceCase {
    const char* name;
    bool vertexMap;
    BackEdit edit;
    BackAnswer answer;
    double bentTo = 34;  // y of the new vertex moved out of the back line
};
void PrintTo(const BackFaceCase& c, std::ostream* os) { *os << c.name; }

class LoftedBackFace : public LoftedFeature, public ::testing::WithParamInterface<BackFaceCase> {};

// A stored reference to the back lateral face of the frustum (lofted
// between the back sides, y = 40 below and y = 30 above) after the upper
// square gains or loses a vertex, with and without a vertex map through the
// front-left corners. A vertex on the back line (the line keeps its id, the
// piece beyond it is a new line, split off it or drawn anew) leaves the
// frustum (16000 + 28000) and the whole back face; with the front-right
// corner removed the upper section is the triangle (10, 10), (30, 30),
// (10, 30) and the reference finds the face between the back sides, still
// in the back plane. With the new vertex moved out of the line to (20, 34)
// (or 36) the back is two twisted faces: the reference may find them or
// report the face missing, but never lands on another side.
TEST_P(LoftedBackFace, StoredReferenceStaysOnTheBack) {
    const BackFaceCase& c = GetParam();
    MakeBlock(40, 40, 10);
    auto lower = Polygon(*doc_, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 10);
    auto upper = Polygon(*doc_, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 40);
    TwoSectionMap map;
    std::vector<ArgTable::Ref> maps;
    if (c.vertexMap) {
        ASSERT_EQ(map.Make(static_cast<IJPartBody*>(doc_->Part()), lower.Get(), 1, upper.Get(), 1), S_OK);
        maps.push_back({map.map, IJLoftSweepData::iid, 0});
    }
    auto f = Feature("JMLoftedProtrusionFunction", 19, 30, {Ref(lower), Ref(upper)}, {}, true, maps);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;

    int back = 0;
    for (int face : AskTags(GM_BODY_ask_faces, Body())) {
        const double z = LoftedMiddle(face).z;
        if (z > 10 + 1e-6 && z < 40 - 1e-6 && Side(face) == 2) back = face;
    }
    ASSERT_NE(back, 0);
    NmPath* path = nullptr;
    ASSERT_EQ(NmCreateEntityPath(back, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    auto stored = doc_->AddSelection({});
    stored->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(path);
    auto resolve = [&](HRESULT* hr) {
        std::vector<int> found;
        *hr = pf::AskSelectionEntities(static_cast<IJTopoProxy*>(stored.Get()), found);
        return MeasureResolved(found);
    };
    HRESULT hr = S_OK;
    ResolvedFaces before = resolve(&hr);
    ASSERT_EQ(hr, S_OK);
    ExpectTheWholeBackFace(before);

    switch (c.edit) {
        case BackEdit::SplitBackLine:
            ASSERT_NE(upper->SplitLine(3, {20, 30, 40}), 0);
            break;
        case BackEdit::InsertOnBackLine:
            ASSERT_NE(upper->InsertLineAfter(3, {20, 30, 40}, {10, 30, 40}), 0);
            ASSERT_TRUE(upper->Reshape(3, {30, 30, 40}, {20, 30, 40}));
            break;
        case BackEdit::BendBackLine: {
            const int piece = upper->SplitLine(3, {20, 30, 40});
            ASSERT_NE(piece, 0);
            ASSERT_TRUE(upper->Reshape(3, {30, 30, 40}, {20, c.bentTo, 40}));
            ASSERT_TRUE(upper->Reshape(piece, {20, c.bentTo, 40}, {10, 30, 40}));
            break;
        }
        case BackEdit::RemoveFrontRightCorner:
            ASSERT_TRUE(upper->Remove(2));
            ASSERT_TRUE(upper->Reshape(1, {10, 10, 40}, {30, 30, 40}));
            break;
    }
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "backface"));
    const ResolvedFaces after = resolve(&hr);
    switch (c.answer) {
        case BackAnswer::WholeFace:
            EXPECT_NEAR(Volume(), 16000 + LoftedFrustum(40, 20, 30), 1e-6 * 44000);
            ASSERT_EQ(hr, S_OK);
            ASSERT_EQ(after.faces.size(), 1u);
            ExpectTheWholeBackFace(after);
            break;
        case BackAnswer::PieceInThePlane:
            ASSERT_EQ(hr, S_OK);
            ASSERT_EQ(after.faces.size(), 1u);
            ExpectInTheBackPlane(after);
            // at least the triangle over the upper back side, less than
            // the whole trapezoid
            EXPECT_GT(after.area, 20 * std::sqrt(1000.0) / 2);
            EXPECT_LT(after.area, 30 * std::sqrt(1000.0));
            break;
        case BackAnswer::NeverMoved:
            if (FAILED(hr)) {
                EXPECT_TRUE(after.faces.empty());
                break;
            }
            ASSERT_FALSE(after.faces.empty());
            for (const tagGUnitVector& n : after.normals) EXPECT_GT(n.y, 0.9);
            EXPECT_GT(after.centre.y, 30);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, LoftedBackFace,
    ::testing::Values(
        BackFaceCase{"map_split_back_line", true, BackEdit::SplitBackLine, BackAnswer::WholeFace},
        BackFaceCase{"map_insert_on_back_line", true, BackEdit::InsertOnBackLine, BackAnswer::WholeFace},
        BackFaceCase{"map_remove_corner", true, BackEdit::RemoveFrontRightCorner, BackAnswer::PieceInThePlane},
        BackFaceCase{"map_bend_back_line", true, BackEdit::BendBackLine, BackAnswer::NeverMoved},
        BackFaceCase{"no_map_split_back_line", false, BackEdit::SplitBackLine, BackAnswer::WholeFace},
        BackFaceCase{"no_map_insert_on_back_line", false, BackEdit::InsertOnBackLine, BackAnswer::WholeFace},
        BackFaceCase{"no_map_remove_corner", false, BackEdit::RemoveFrontRightCorner, BackAnswer::PieceInThePlane},
        BackFaceCase{"no_map_bend_back_line", false, BackEdit::BendBackLine, BackAnswer::NeverMoved},
        BackFaceCase{"map_bend_back_line_far", true, BackEdit::BendBackLine, BackAnswer::NeverMoved, 36},
        BackFaceCase{"no_map_bend_back_line_far", false, BackEdit::BendBackLine, BackAnswer::NeverMoved, 36}),
    [](const ::testing::TestParamInfo<BackFaceCase>& i) { return std::string(i.param.name); });

}  // namespace
