// The groove bead's query and walk helpers on a block 40 x 30 x 10 made by
// the library's extrusion: incidence, distances, coincidence, chains of its
// top edges and walks over its faces and a sheet of its top face.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "weld/GrooveBeadHelpers.h"

using namespace tbhost;
using namespace weld;

namespace {

// The fixture builds the block, finds its faces, edges and vertices by position and keeps their
// tags; the GhBlock tests hand these tags to the helpers and compare what comes back. Positions
// are written in millimetres and scaled by this factor, both when looking up and when checking.
// One test also makes a separate sheet body, whose entities have to be looked up afresh. The last
// test uses no block and checks only how a tag list becomes a kernel array.
constexpr double kGhMm = 1e-3;

// Copies the array the kernel returns into a vector and frees it, so callers own nothing. A failed
// query gives an empty vector, which the lookups below treat as nothing found.
std::vector<int> GhTags(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

class GhBlock : public ::testing::Test {
protected:
    // The order matters: the body is read only after the recompute has succeeded, and the lookups
    // search body_. A failed assertion here keeps the test itself from running.
    void SetUp() override {
        doc_ = HostDocument::Create();
        auto block = AddBaseBlock(doc_.Get(), 40 * kGhMm, 30 * kGhMm, 10 * kGhMm);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        body_ = doc_->Part()->Body();
        top_ = FaceAt(20, 15, 10);
        bottom_ = FaceAt(20, 15, 0);
        front_ = FaceAt(20, 0, 5);
        back_ = FaceAt(20, 30, 5);
        frontTop_ = EdgeAt(20, 0, 10);
        backTop_ = EdgeAt(20, 30, 10);
        leftTop_ = EdgeAt(0, 15, 10);
        rightTop_ = EdgeAt(40, 15, 10);
        // A lookup that finds nothing gives 0, so this stops a test from running on a missing tag.
        ASSERT_TRUE(top_ && bottom_ && front_ && back_ && frontTop_ && backTop_ && leftTop_ && rightTop_);
        v00_ = VertexAt(0, 0, 10);
        v40_ = VertexAt(40, 0, 10);
        v4030_ = VertexAt(40, 30, 10);
        v030_ = VertexAt(0, 30, 10);
        ASSERT_TRUE(v00_ && v40_ && v4030_ && v030_);
    }
    int FaceAt(double x, double y, double z) { return At(GM_BODY_ask_faces, x, y, z); }
    int EdgeAt(double x, double y, double z) { return At(GM_BODY_ask_edges, x, y, z); }
    // Compares the point TopolAmount writes with the wanted one, coordinate by coordinate. The
    // block's face centres all differ, and so do its edge middles, so at most one entity matches:
    // (20, 15, 10) can only be the top face.
    int At(int (*f)(GM_tag_t, int*, GM_tag_t**), double x, double y, double z) {
        for (int t : GhTags(f, body_)) {
            GM_vector_t c{};
            TopolAmount(t, &c);
            if (std::fabs(c.coord[0] - x * kGhMm) < 1e-9 && std::fabs(c.coord[1] - y * kGhMm) < 1e-9 &&
                std::fabs(c.coord[2] - z * kGhMm) < 1e-9)
                return t;
        }
        return 0;
    }
    int VertexAt(double x, double y, double z) {
        for (int v : GhTags(GM_BODY_ask_vertices, body_)) {
            tagGPosition p{};
            if (JMVertexPosition(v, &p) == 0 && JMPointDistance(p, {x * kGhMm, y * kGhMm, z * kGhMm}) < 1e-9)
                return v;
        }
        return 0;
    }

    ComPtr<HostDocument> doc_;
    int body_ = 0, top_ = 0, bottom_ = 0, front_ = 0, back_ = 0;
    int frontTop_ = 0, backTop_ = 0, leftTop_ = 0, rightTop_ = 0;
    int v00_ = 0, v40_ = 0, v4030_ = 0, v030_ = 0;
};

TEST_F(GhBlock, IncidenceAndFacesAcrossEdges) {
    EXPECT_TRUE(JMEdgeHasVertex(frontTop_, v00_));
    EXPECT_FALSE(JMEdgeHasVertex(frontTop_, v4030_));
    EXPECT_TRUE(JMFaceHasVertex(front_, v40_));
    EXPECT_FALSE(JMFaceHasVertex(back_, v40_));
    EXPECT_TRUE(JMFaceHasEdge(top_, frontTop_));
    EXPECT_FALSE(JMFaceHasEdge(back_, frontTop_));
    // v00_ lies at y = 0 and back_ at y = 30, so this true does not mean contact. A caller must
    // know the tag is an edge before relying on the answer.
    EXPECT_TRUE(JMFaceHasEdge(back_, v00_));  // not an edge
    int other = 0;
    EXPECT_EQ(JMOtherVertexOfEdge(v00_, frontTop_, &other), 0);
    EXPECT_EQ(other, v40_);
    EXPECT_EQ(JMOtherVertexOfEdge(v40_, frontTop_, &other), 0);
    EXPECT_EQ(other, v00_);
    EXPECT_EQ(JMOtherFaceOfEdge(top_, frontTop_, &other), 0);
    EXPECT_EQ(other, front_);
    // back_ does not bound this edge, so there is no other face to give and the helper returns its
    // own code.
    EXPECT_EQ(JMOtherFaceOfEdge(back_, frontTop_, &other), kGrooveFaceNotOnEdge);
    EXPECT_TRUE(JMFacesAreAdjacent(top_, front_));
    EXPECT_FALSE(JMFacesAreAdjacent(top_, bottom_));
    int across = 0;
    EXPECT_EQ(JMFaceAcrossEdgeOutsideSet(frontTop_, {top_}, &across), 0);
    EXPECT_EQ(across, front_);
    EXPECT_EQ(JMFaceAcrossEdgeOutsideSet(frontTop_, {front_}, &across), 0);
    EXPECT_EQ(across, top_);
    // back_ and front_ do not touch; they are connected only through top_, whatever the order of
    // the list. An empty set counts as not connected.
    EXPECT_TRUE(JMFacesAreConnected({top_, back_, front_}));
    EXPECT_FALSE(JMFacesAreConnected({top_, bottom_}));
    EXPECT_FALSE(JMFacesAreConnected({}));
}

TEST_F(GhBlock, DistancesPointsAndCoincidence) {
    EXPECT_NEAR(JMTopolDistance(top_, bottom_), 10 * kGhMm, 1e-12);
    EXPECT_EQ(JMTopolDistance(top_, 0), kGrooveFar);  // nothing to range: far
    // The corners are 40 and 30 apart along x and y, so the diagonal is sqrt(1600 + 900) = 50.
    EXPECT_NEAR(JMVertexDistance(v00_, v4030_), 50 * kGhMm, 1e-12);
    double d = -1;
    EXPECT_EQ(JMVertexToTopolDistance(bottom_, v00_, &d), 0);
    EXPECT_NEAR(d, 10 * kGhMm, 1e-12);
    tagGPosition mid{};
    EXPECT_EQ(JMEdgeChordMidPoint(frontTop_, &mid), 0);
    EXPECT_NEAR(JMPointDistance(mid, {20 * kGhMm, 0, 10 * kGhMm}), 0, 1e-12);
    // the tangent points from the vertex into the edge, from either end
    for (int v : {v00_, v40_}) {
        tagGVector t{};
        ASSERT_EQ(JMEdgeTangentIntoEdge(frontTop_, v, &t), 0);
        tagGPosition p{};
        JMVertexPosition(v, &p);
        // The edge's middle is at x = 20. From x = 0 the difference is +20, so t.x must be
        // positive; from x = 40 it is -20, so t.x must be negative.
        EXPECT_GT(t.x * (20 * kGhMm - p.x), 0) << v;
    }
    int line = 0;
    GM_interval_t interval{};
    ASSERT_EQ(JMLineBetweenVertices(v00_, v4030_, &line, &interval), 0);
    // The interval is as long as the distance between the vertices, so the line's parameter
    // measures length.
    EXPECT_NEAR(interval.value[1] - interval.value[0], 50 * kGhMm, 1e-12);
    // One vertex given twice fixes no direction, so the helper must fail.
    EXPECT_NE(JMLineBetweenVertices(v00_, v00_, &line, &interval), 0);
    bool same = false;
    EXPECT_EQ(JMEdgesCoincide(frontTop_, frontTop_, &same), 0);
    EXPECT_TRUE(same);
    // same is still true from the call before, so the false below also proves that the helper
    // writes its output when the edges differ.
    EXPECT_EQ(JMEdgesCoincide(frontTop_, backTop_, &same), 0);
    EXPECT_FALSE(same);
    EXPECT_TRUE(JMEdgeLiesOnFace(top_, frontTop_));
    EXPECT_FALSE(JMEdgeLiesOnFace(back_, frontTop_));
    tagGUnitVector n{};
    bool planar = false;
    ASSERT_EQ(JMFaceNormalAtFirstEdge(top_, &n, &planar), 0);
    EXPECT_TRUE(planar);
    EXPECT_NEAR(n.z, 1, 1e-12);
    bool lies = false;
    EXPECT_EQ(JMPlanarFaceLiesOnFace(top_, top_, &lies), 0);
    EXPECT_TRUE(lies);
    EXPECT_EQ(JMPlanarFaceLiesOnFace(top_, bottom_, &lies), 0);
    EXPECT_FALSE(lies);
    EXPECT_EQ(JMPlanarFacesCoincide(top_, top_, &lies), 0);
    EXPECT_TRUE(lies);
    EXPECT_EQ(JMPlanarFacesCoincide(top_, front_, &lies), 0);
    EXPECT_FALSE(lies);
}

// Face boxes pass over pairs that cannot touch: the top's box holds the top
// (40 x 30 at z = 10), meets the faces it shares an edge with and itself,
// and lies 10 apart from the bottom's; an unknown box meets everything.
TEST_F(GhBlock, FaceBoxesTellFacesApart) {
    const GrooveTopolBox top = GrooveFindTopolBox(top_), bottom = GrooveFindTopolBox(bottom_),
                         front = GrooveFindTopolBox(front_);
    ASSERT_TRUE(top.known && bottom.known && front.known);
    // The x and y checks are one-sided because a box may be larger than its face, but must not cut
    // into it.
    EXPECT_LE(top.lo.x, 1e-7);
    EXPECT_GE(top.hi.x, 40 * kGhMm - 1e-7);
    EXPECT_GE(top.hi.y, 30 * kGhMm - 1e-7);
    EXPECT_NEAR(top.lo.z, 10 * kGhMm, 1e-6);
    EXPECT_TRUE(top.Meets(top, kGrooveBoxMargin));
    EXPECT_TRUE(top.Meets(front, kGrooveBoxMargin));
    EXPECT_FALSE(top.Meets(bottom, kGrooveBoxMargin));
    EXPECT_FALSE(bottom.Meets(top, kGrooveBoxMargin));
    EXPECT_TRUE(GrooveTopolBox{}.Meets(bottom, kGrooveBoxMargin));
    // The gap between the two boxes is 10, so a margin of 10 closes it where kGrooveBoxMargin did
    // not.
    EXPECT_TRUE(top.Meets(bottom, 10 * kGhMm));
}

// Chains of the top edges: three of them open from (0, 30) round to (40, 30),
// all four closed.
TEST_F(GhBlock, ChainsEndsAndOrder) {
    // Deliberately out of order: the right and left edges do not touch, and the front edge joins
    // them.
    const std::vector<int> open = {rightTop_, leftTop_, frontTop_};
    int a = 0, b = 0;
    ASSERT_EQ(JMChainEndVertices(open, &a, &b), 0);
    // Compared as a smaller and a larger tag, so the test does not depend on which end comes
    // first.
    EXPECT_EQ(std::min(a, b), std::min(v030_, v4030_));
    EXPECT_EQ(std::max(a, b), std::max(v030_, v4030_));
    const std::vector<int> closed = {rightTop_, leftTop_, frontTop_, backTop_};
    // A closed chain has no ends: the call still succeeds and overwrites both earlier tags with 0.
    ASSERT_EQ(JMChainEndVertices(closed, &a, &b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    int nearEdge = 0, farEdge = 0;
    ASSERT_EQ(JMChainEndEdges(open, v4030_, &nearEdge, &farEdge), 0);
    EXPECT_EQ(nearEdge, rightTop_);
    EXPECT_EQ(farEdge, leftTop_);
    // With a single edge both results are that edge, even though v4030_ is not on it.
    ASSERT_EQ(JMChainEndEdges({frontTop_}, v4030_, &nearEdge, &farEdge), 0);
    EXPECT_EQ(nearEdge, frontTop_);
    EXPECT_EQ(farEdge, frontTop_);

    std::vector<int> chain = open;
    // Only one edge leaves the start of an open chain, so a zero direction is enough. The order
    // runs (0, 30), (0, 0), (40, 0), (40, 30).
    ASSERT_EQ(JMOrderEdgeChain(chain, v030_, v4030_, {0, 0, 0}), 0);
    EXPECT_EQ(chain, (std::vector<int>{leftTop_, frontTop_, rightTop_}));
    // closed from (0, 0): along +x the front edge comes first, along +y the left
    chain = closed;
    ASSERT_EQ(JMOrderEdgeChain(chain, v00_, v00_, {1, 0, 0}), 0);
    EXPECT_EQ(chain, (std::vector<int>{frontTop_, rightTop_, backTop_, leftTop_}));
    chain = closed;
    ASSERT_EQ(JMOrderEdgeChain(chain, v00_, v00_, {0, 1, 0}), 0);
    EXPECT_EQ(chain, (std::vector<int>{leftTop_, backTop_, rightTop_, frontTop_}));
    // a tie takes the second of the start's edges in the given order
    chain = closed;
    // The z direction is square to both edges at (0, 0), so neither wins. closed lists the left
    // edge before the front one, hence front; the next list has them the other way round, hence
    // left.
    ASSERT_EQ(JMOrderEdgeChain(chain, v00_, v00_, {0, 0, 1}), 0);
    EXPECT_EQ(chain.front(), frontTop_);
    chain = {frontTop_, rightTop_, backTop_, leftTop_};
    ASSERT_EQ(JMOrderEdgeChain(chain, v00_, v00_, {0, 0, 1}), 0);
    EXPECT_EQ(chain.front(), leftTop_);
    // two opposite edges do not chain: refused, the edges as given
    chain = {frontTop_, backTop_};
    EXPECT_EQ(JMOrderEdgeChain(chain, v00_, v4030_, {0, 0, 0}), kGrooveChainBroken);
    EXPECT_EQ(chain, (std::vector<int>{frontTop_, backTop_}));
}

TEST_F(GhBlock, WalksAndFloods) {
    // round the top face from (0, 0) away from the left edge, up to the back edge
    std::vector<int> walked;
    int end = 0;
    // leftTop_ is the edge the walk comes from and backTop_ the one it stops at; neither is in the
    // result. The path is (0, 0), (40, 0), (40, 30), and end is the corner where the back edge
    // begins.
    ASSERT_EQ(JMWalkFaceSetBoundary({top_}, v00_, leftTop_, {backTop_}, walked, &end), 0);
    EXPECT_EQ(walked, (std::vector<int>{frontTop_, rightTop_}));
    EXPECT_EQ(end, v4030_);
    // the top and front together: the edge between them is inside the set
    ASSERT_EQ(JMWalkFaceSetBoundary({top_, front_}, v030_, backTop_, {}, walked, &end), 0);
    EXPECT_EQ(walked.front(), leftTop_);
    EXPECT_EQ(std::count(walked.begin(), walked.end(), frontTop_), 0);

    std::vector<int> visited;
    ASSERT_EQ(JMFloodFacesAcrossInnerEdges(top_, {}, visited), 0);
    EXPECT_EQ(visited.size(), 6u);
    visited.clear();
    // The fence is the whole rim of the top face, so the flood cannot leave its seed.
    ASSERT_EQ(JMFloodFacesInsideFence(top_, {frontTop_, backTop_, leftTop_, rightTop_}, visited), 0);
    EXPECT_EQ(visited, std::vector<int>{top_});
    std::vector<int> beyond;
    ASSERT_EQ(JMFacesBeyondFence(body_, top_, {frontTop_, backTop_, leftTop_, rightTop_}, beyond), 0);
    EXPECT_EQ(beyond.size(), 5u);
    EXPECT_EQ(std::count(beyond.begin(), beyond.end(), top_), 0);

    // on a sheet of the top face every edge is laminar: the flood across
    // inner edges refuses one; the shorter walk between neighbouring
    // corners is one edge, between opposite corners (a tie) two
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top_, &sheet), GM_ERR_OK);
    const int sheetFace = GhTags(GM_BODY_ask_faces, sheet).front();
    visited.clear();
    EXPECT_EQ(JMFloodFacesAcrossInnerEdges(sheetFace, {}, visited), kGrooveWalkFailed);
    std::vector<int> sv = GhTags(GM_BODY_ask_vertices, sheet);
    ASSERT_EQ(sv.size(), 4u);
    // VertexAt searches body_, so the sheet's corners need their own lookup.
    const auto cornerOf = [&](double x, double y) {
        for (int v : sv) {
            tagGPosition p{};
            JMVertexPosition(v, &p);
            if (JMPointDistance(p, {x * kGhMm, y * kGhMm, 10 * kGhMm}) < 1e-9) return v;
        }
        return 0;
    };
    std::vector<int> path;
    // One way round is 40 long, the other 30 + 40 + 30 = 100.
    ASSERT_EQ(JMShorterLaminarPath(sheet, cornerOf(0, 0), cornerOf(40, 0), path), 0);
    EXPECT_EQ(path.size(), 1u);
    // Both ways are 70 long with two edges, so only the count is checked, not which edges were
    // taken.
    ASSERT_EQ(JMShorterLaminarPath(sheet, cornerOf(0, 0), cornerOf(40, 30), path), 0);
    EXPECT_EQ(path.size(), 2u);
    ASSERT_EQ(JMShorterLaminarPath(sheet, cornerOf(0, 0), cornerOf(0, 0), path), 0);
    EXPECT_TRUE(path.empty());
    // In the solid block every edge lies between two faces, so there is no laminar edge to follow.
    EXPECT_EQ(JMShorterLaminarPath(body_, v00_, v4030_, path), kGrooveWalkFailed);
    GM_ENTITY_delete(1, &sheet);
}

TEST(GhKernelArray, ListInOrderOrNull) {
    TAG_LIST list;
    int n = -1;
    // A pointer that is not null, and n = -1 above, make sure that the empty list's 0 and nullptr
    // were written by the helper.
    int* a = reinterpret_cast<int*>(1);
    EXPECT_EQ(JMListToKernelArray(&list, &n, &a), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
    for (int t : {7, 3, 9}) list.Add(t);
    ASSERT_EQ(JMListToKernelArray(&list, &n, &a), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(a, a + n), (std::vector<int>{7, 3, 9}));
    // The array passes to the caller, who releases it with the kernel's own free.
    GM_MEMORY_free(a);
}

}  // namespace
