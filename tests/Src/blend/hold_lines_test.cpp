// Tangent-hold lines: which face an edge lies on, and imprinting hold edges
// on the faces of their side.

#include "round_fixture.h"

#include "blend/HoldLines.h"

using namespace roundfx;

namespace {

// Builds the 40 x 30 x 10 block with x from 0 to 40, y from 0 to 30 and z from 0 to 10, so the
// coordinates in the tests can be read straight off it.
int Block() {
    int b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

// Makes a wire body from the two points and returns its single edge, so the edge belongs to that
// wire and not to the block.
int LineEdge(GM_vector_t a, GM_vector_t b) {
    const GM_vector_t pts[2] = {a, b};
    int wire = 0;
    EXPECT_EQ(GM_TEST_make_polyline(2, pts, &wire), GM_ERR_OK);
    return Ask(GM_BODY_ask_edges, wire).front();
}

TEST(HoldLinesTest, ThreeSamplesOfTwentyFiveMakeAnEdgeLieOnAFace) {
    const int b = Block();
    int face = 0;
    // The edge at (20, 0, 0) is shared by the front face (y = 0) and the bottom face. The centre
    // of gravity tells them apart: the front's has y = 0, the bottom's y = 15.
    for (int f : Ask(GM_BODY_ask_faces, b)) {
        bool lies = false;
        ASSERT_EQ(QXDoesEdgeLieOnGivenTopology(EdgeAt(b, 20, 0, 0), f, &lies), 0);
        if (lies && !face) {
            GM_vector_t c{};
            double a = 0, m = 0;
            GM_mass_props_o_t o{};
            o.o_t_version = 2;
            o.mass = GM_MASS_amount;
            o.c_of_g = GM_MASS_c_of_g_yes;
            o.m_of_i = GM_MASS_m_of_i_no;
            GM_TOPOL_eval_mass_props(1, &f, 0.999, &o, &a, &m, &c, nullptr, nullptr);
            if (std::abs(c.coord[1]) < 1e-9) face = f;
        }
    }
    ASSERT_NE(face, 0);
    // Starts true so that the first check below passes only if the call writes false.
    bool lies = true;
    // x runs -46 + 2i: samples 23 and 24 on the face
    ASSERT_EQ(QXDoesEdgeLieOnGivenTopology(LineEdge({{-46, 0, 5}}, {{2, 0, 5}}), face, &lies), 0);
    EXPECT_FALSE(lies);
    // x runs -44 + 2i: samples 22, 23 and 24 on the face
    ASSERT_EQ(QXDoesEdgeLieOnGivenTopology(LineEdge({{-44, 0, 5}}, {{4, 0, 5}}), face, &lies), 0);
    EXPECT_TRUE(lies);
}

// The two face lists with their counts, passed by address. Each count starts at 1 because entry 0
// is filled by FrontAndTop.
struct Sides {
    int left[10] = {0};
    int right[10] = {0};
    int nLeft = 1, nRight = 1;
};

// Finds each face by two of its edges, as one edge is shared by two faces: (20, 0, 0) with (20, 0,
// 10) gives the front, (20, 30, 10) with (20, 0, 10) the top. An entry stays 0 if no face matches.
Sides FrontAndTop(int b) {
    Sides s;
    for (int f : Ask(GM_BODY_ask_faces, b)) {
        bool front = false, top = false;
        QXDoesEdgeLieOnGivenTopology(EdgeAt(b, 20, 0, 0), f, &front);
        QXDoesEdgeLieOnGivenTopology(EdgeAt(b, 20, 30, 10), f, &top);
        bool frontTop = false;
        QXDoesEdgeLieOnGivenTopology(EdgeAt(b, 20, 0, 10), f, &frontTop);
        if (front && frontTop) s.left[0] = f;
        if (top && frontTop) s.right[0] = f;
    }
    return s;
}

TEST(HoldLinesTest, EdgesAreImprintedOnTheirSideOnly) {
    const int b = Block();
    Sides s = FrontAndTop(b);
    ASSERT_NE(s.left[0], 0);
    ASSERT_NE(s.right[0], 0);
    // Lies inside the front face, clear of its borders, and off the top face, so only the left
    // side can take it.
    const int onFront = LineEdge({{10, 0, 2}}, {{30, 0, 2}});
    TAG_LIST hold, made;
    hold.Add(VertexAt(b, 0, 0, 0));
    hold.Add(onFront);
    int imprinted = 0;
    // Starts at 1 so that the 0 expected below has to come from the call.
    char both = 1;
    ASSERT_EQ(JMGetTHLEntitiesEx(&s.nLeft, s.left, &s.nRight, s.right, &hold, &made, &imprinted, &both), 0);
    EXPECT_TRUE(hold.IsEmpty());  // the vertex dropped, the edge imprinted
    EXPECT_EQ(imprinted, 1);
    EXPECT_EQ(both, 0);
    ASSERT_FALSE(made.IsEmpty());
    made.Reset();
    EXPECT_EQ(NmGetOwningBody(made.Next()), b);
    for (int k = 0; k < s.nLeft; ++k) EXPECT_EQ(NmGetOwningBody(s.left[k]), b);

    // A fresh block, because the first now carries the imprinted edge. With one line on the front
    // (y = 0) and one on the top (z = 10), both sides get an edge.
    const int b2 = Block();
    Sides s2 = FrontAndTop(b2);
    TAG_LIST hold2, made2;
    hold2.Add(LineEdge({{10, 0, 2}}, {{30, 0, 2}}));
    hold2.Add(LineEdge({{10, 10, 10}}, {{30, 10, 10}}));
    ASSERT_EQ(JMGetTHLEntitiesEx(&s2.nLeft, s2.left, &s2.nRight, s2.right, &hold2, &made2, &imprinted, &both), 0);
    EXPECT_EQ(both, 1);
    EXPECT_GE(made2.ValidCount(), 2);

    // With no faces on either side the call gives 3, the same code as for too many faces.
    int n0 = 0, n1 = 0;
    TAG_LIST empty;
    EXPECT_EQ(JMGetTHLEntitiesEx(&n0, s.left, &n1, s.right, &empty, &made, &imprinted, &both), 3);

    // Eleven lines right across the front face cut it into twelve strips:
    // more than the ten faces a side holds, error 3 with the sides as they were.
    const int b3 = Block();
    Sides s3 = FrontAndTop(b3);
    const int front = s3.left[0];
    TAG_LIST many, made3;
    // Heights run from 0.8 to 8.8, all below the top at 10, and each line spans the full 40 in x,
    // so each cuts off one more strip.
    for (int k = 1; k <= 11; ++k) many.Add(LineEdge({{0, 0, 0.8 * k}}, {{40, 0, 0.8 * k}}));
    EXPECT_EQ(JMGetTHLEntitiesEx(&s3.nLeft, s3.left, &s3.nRight, s3.right, &many, &made3, &imprinted, &both), 3);
    EXPECT_EQ(s3.nLeft, 1);
    EXPECT_EQ(s3.left[0], front);
}

TEST(HoldLinesTest, OlderRouteKeepsEdgesOfTheBody) {
    const int b = Block();
    TAG_LIST hold, made;
    const int e = EdgeAt(b, 20, 0, 0);
    hold.Add(e);
    // Starts at 1 so that the 0 expected below shows the call wrote it.
    int imprinted = 1;
    ASSERT_EQ(l_ImprintHoldEdgesOnBody(b, &hold, &made, &imprinted), 0);
    EXPECT_EQ(imprinted, 0);
    ASSERT_EQ(made.ValidCount(), 1);
    EXPECT_EQ(made[0], e);
}

TEST(HoldLinesTest, OlderRouteImprintsACopyOfAnEdgeOfAnotherBody) {
    const int b = Block();
    TAG_LIST hold, made;
    hold.Add(LineEdge(GM_vector_t{{10, 0, 10}}, GM_vector_t{{10, 30, 10}}));  // across the top face
    int imprinted = 0;
    ASSERT_EQ(l_ImprintHoldEdgesOnBody(b, &hold, &made, &imprinted), 0);
    EXPECT_EQ(imprinted, 1);
    ASSERT_GE(made.ValidCount(), 1);
    // Counts the made edges whose middle has x = 10 and z = 10; the list may hold other edges too.
    int across = 0;
    for (int k = 0; k < made.Count(); ++k) {
        int owner = 0;
        EXPECT_EQ(GM_EDGE_ask_body(made[k], &owner), GM_ERR_OK);
        EXPECT_EQ(owner, b);
        const GM_vector_t m = EdgeMiddle(made[k]);
        across += std::abs(m.coord[0] - 10) < 1e-9 && std::abs(m.coord[2] - 10) < 1e-9;
    }
    EXPECT_EQ(across, 1);  // the copy, now an edge of the top face
    // The line runs the full depth from y = 0 to y = 30, so it splits the top face and six faces
    // become at least seven, while the volume stays 40 x 30 x 10 = 12000.
    EXPECT_GE(BodyFaceCount(b), 7);
    EXPECT_NEAR(BodyVolume(b), 12000, 1e-6);
}

}  // namespace
