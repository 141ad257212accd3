// Faces inside an edge loop.
#include <gtest/gtest.h>

#include <cmath>

#include "loft/FacesInsideLoop.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// Halfway in parameter, not in arc length. On the straight block edges used here the two agree:
// the edge from (0, 0, 4) to (2, 0, 4) gives (1, 0, 4).
GM_vector_t midpoint(int edge) {
    GM_vector_t s, st, e, et;
    EXPECT_EQ(GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et), GM_ERR_OK);
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr);
    return Eval(curve, 0.5 * (iv.value[0] + iv.value[1]));
}

// The edges of the body whose midpoints are at the given points, in that order.
TAG_LIST edgesAt(int body, const std::vector<GM_vector_t>& mids) {
    TAG_LIST out;
    const std::vector<int> all = AskTags(GM_BODY_ask_edges, body);
    for (const GM_vector_t& m : mids)
        for (int e : all)
            if (Dist(midpoint(e), m) < 1e-9) out.AddNoCheck(e);
    // The count catches a point that matches no edge as well as one that matches two. It is an
    // EXPECT, so the caller still gets the list and its own assertions run on it.
    EXPECT_EQ(out.Count(), (int)mids.size());
    return out;
}

// The face of the body whose interior point is nearest the given point.
int faceNear(int body, const GM_vector_t& p) {
    // The point passed in need not equal the interior point the modeller picks; it only has to be
    // nearer to that one than to any other face's. A tie keeps the earlier face, and a body
    // without faces gives 0.
    int best = 0;
    double bestD = 1e30;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_vector_t q;
        GM_FACE_find_interior_point(f, &q);
        if (Dist(p, q) < bestD) {
            bestD = Dist(p, q);
            best = f;
        }
    }
    return best;
}

}  // namespace

TEST(FacesInsideLoop, BlockTopLoopGivesTheTopFace) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    // The block fills 0 to 2, 0 to 3 and 0 to 4, so these are the four rim edges of the top face
    // at z = 4.
    TAG_LIST loop = edgesAt(block, {V(1, 0, 4), V(2, 1.5, 4), V(1, 3, 4), V(0, 1.5, 4)});
    TAG_LIST faces;
    // Starts as the opposite of the expected value, so the check below also shows that the call
    // wrote it.
    bool single = true;
    ASSERT_EQ(JMGetFacesInsideEdgeList(&loop, &faces, &single, 1, 0, true), S_OK);
    EXPECT_FALSE(single);
    ASSERT_EQ(faces.ValidCount(), 1);
    EXPECT_EQ(faces[0], faceNear(block, V(1, 1.5, 4)));
}

TEST(FacesInsideLoop, ThreeAgainstThreeIsAmbiguousOrChainB) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    // Round the corner at (2, 2, 2): right, back and top against the others.
    TAG_LIST loop = edgesAt(block, {V(2, 0, 1), V(2, 1, 0), V(1, 2, 0), V(0, 2, 1), V(0, 1, 2), V(1, 0, 2)});
    TAG_LIST faces;
    // With true as the last argument the tie is reported; with false, as below, the call has to
    // settle on one side.
    EXPECT_EQ(JMGetFacesInsideEdgeLoop(&loop, &faces, true), kBothSidesEqual);
    TAG_LIST chosen, a, b;
    ASSERT_EQ(JMGetFacesInsideEdgeLoop(&loop, &chosen, false), S_OK);
    EXPECT_EQ(chosen.ValidCount(), 3);
    // Rebuilds side B by hand: the loop is split into two fin chains and the faces are flooded
    // from the second. Three chosen faces, each found in that flood, show that the tie went to
    // chain B.
    ASSERT_EQ(JMSplitLoopIntoFinChains(&loop, &a, &b), S_OK);
    TAG_LIST sideB;
    ASSERT_EQ(JMFloodFacesFromFins(&b, &a, &sideB), S_OK);
    for (int i = 0; i < chosen.Count(); ++i) EXPECT_TRUE(sideB.Contains(chosen[i]));
}

TEST(FacesInsideLoop, LoopOnASheetAndOpenChain) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    // Leaving out the bottom gives a sheet of five faces. The top rim then divides it into one
    // face and four, and the single top face is the expected answer.
    std::vector<int> walls;
    const int bottom = faceNear(block, V(1, 1, 0));
    for (int f : AskTags(GM_BODY_ask_faces, block))
        if (f != bottom) walls.push_back(f);
    int sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body((int)walls.size(), walls.data(), &sheet), GM_ERR_OK);
    TAG_LIST loop = edgesAt(sheet, {V(1, 0, 2), V(2, 1, 2), V(1, 2, 2), V(0, 1, 2)});
    TAG_LIST faces;
    ASSERT_EQ(JMGetFacesInsideEdgeLoop(&loop, &faces, false), S_OK);
    ASSERT_EQ(faces.ValidCount(), 1);
    EXPECT_EQ(faces[0], faceNear(sheet, V(1, 1, 2)));

    // These two edges meet at (2, 0, 2) but leave the other ends free, so the chain cannot close.
    // The output list must stay empty.
    TAG_LIST open = edgesAt(block, {V(1, 0, 2), V(2, 1, 2)});
    TAG_LIST none;
    EXPECT_EQ(JMGetFacesInsideEdgeList(&open, &none, nullptr, 1, 0, false), kOpenChain);
    EXPECT_TRUE(none.IsEmpty());
    TAG_LIST empty;
    // An empty list is a plain failure, kept apart from the open chain code above.
    EXPECT_EQ(JMGetFacesInsideEdgeList(&empty, &none, nullptr, 1, 0, false), E_FAIL);
}

TEST(FacesInsideLoop, SingleClosedPlanarEdgeOfSurfaceByCurveGivesThePlane) {
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1.0, 2.0, &cyl), GM_ERR_OK);
    int top = 0;
    for (int e : AskTags(GM_BODY_ask_edges, cyl)) {
        GM_vector_t s, st, x, xt;
        GM_EDGE_find_end_tangents(e, &s, &st, &x, &xt);
        GM_tag_t curve = 0;
        int cls = 0;
        GM_EDGE_ask_geometry(e, 0, &curve, &cls, nullptr, nullptr, nullptr);
        // Both rims are circles, so the height of the start point tells the upper one, at z = 2,
        // from the lower.
        if (cls == GM_CLASS_circle && std::fabs(s.coord[2] - 2.0) < 1e-9) top = e;
    }
    ASSERT_NE(top, 0);
    TAG_LIST loop;
    loop.Add(top);
    TAG_LIST faces;
    bool single = false;
    ASSERT_EQ(JMGetFacesInsideEdgeList(&loop, &faces, &single, 1, 109, false), S_OK);
    EXPECT_TRUE(single);
    ASSERT_EQ(faces.ValidCount(), 1);
    EXPECT_EQ(faces[0], faceNear(cyl, V(0, 0, 2)));
}

TEST(FacesInsideLoop, SheetFromFacesAndPlaneSheet) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // Two faces that share an edge.
    std::vector<int> f = AskTags(GM_EDGE_ask_faces, FirstEdge(block));
    ASSERT_EQ(f.size(), 2u);
    TAG_LIST two;
    two.Add(f[0]);
    two.Add(f[1]);
    int sheet = 0;
    ASSERT_EQ(JMCreateBodyFromFaceList(&two, true, &sheet), S_OK);
    ASSERT_NE(sheet, 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 2u);
    TAG_LIST empty;
    // Starts at -1 so that the 0 below proves an empty face list succeeds and still writes "no
    // body".
    int none = -1;
    EXPECT_EQ(JMCreateBodyFromFaceList(&empty, false, &none), S_OK);
    EXPECT_EQ(none, 0);
    int count = 0, single = 0;
    TAG_LIST sheetEdges;
    for (int e : AskTags(GM_BODY_ask_edges, sheet)) sheetEdges.Add(e);
    ASSERT_EQ(JMCountSingleFaceEdges(&sheetEdges, &count, &single), GM_ERR_OK);
    // Two four-sided faces that share one edge have 4 + 4 - 1 = 7 edges. The shared edge has two
    // faces, which leaves 6 with a single face.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(single, 6);
    EXPECT_EQ(JMCountSingleFaceEdges(&empty, &count, &single), kEmptyEdgeList);

    LoftPlaneRecord plane{McMakePosition(0, 0, 5), {1, 0, 0}, {0, 1, 0}};
    TAG_LIST pf;
    int ps = 0;
    ASSERT_EQ(JMMakePlaneSheet(&plane, &pf, &ps), S_OK);
    ASSERT_EQ(pf.ValidCount(), 1);
    GM_tag_t surf = 0;
    GM_FACE_ask_surf(pf[0], &surf);
    GM_PLANE_sf_t sf{};
    ASSERT_EQ(GM_PLANE_ask(surf, &sf), GM_ERR_OK);
    // The absolute value accepts a normal pointing either way along z. Every point of the plane
    // has z = 5, so the height of the location can be checked without knowing which point was
    // stored.
    EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[2]), 1.0, 1e-12);
    EXPECT_NEAR(sf.basis_set.location.coord[2], 5.0, 1e-12);
}
