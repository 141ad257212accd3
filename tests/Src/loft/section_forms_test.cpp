// The sheet and cap forms of a section picked on a block's top loop, capping
// the ends of a set, and the edge sets offered to the section setter (chains
// on inner loops passed over, open and closed wires).
#include "loft_test_kit.h"

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"

using namespace lofttest;

namespace {

// Exercises the sheet and cap forms of loft sections, the filtering of picked edges and the
// joining of a path into a spine. TopSection gives the section tests a common start, a sheet of
// five faces, which they then trim, cap or turn into a wire and judge mainly by face count. The
// edge set tests pass picked edges straight to GetValidEdges and IsEdgeSetOpen, without a section.
// The spine test compares the joined curve with the corners of its path.
size_t SectionFormsFaceCount(int body) { return AskTags(GM_BODY_ask_faces, body).size(); }

// A section on the top loop of a 4 x 4 x 2 block, its sheet holding the
// top face and the four side faces along the loop.
void TopSection(JMLoftCrossSection& s) {
    int block = 0;
    // A failed ASSERT returns from this helper only, so the calling test carries on with a section
    // that may be half set up.
    ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &block), GM_ERR_OK);
    TAG_LIST loop = TopLoop(block);
    ASSERT_EQ(s.SetCrossSection(&loop, 30, 19, 1), S_OK);
    ASSERT_NE(s.faceSheetBody, 0);
    ASSERT_EQ(SectionFormsFaceCount(s.faceSheetBody), 5u);
}

// Gives the z part of a planar face's own normal. The surface axis may point against the face,
// which a sense of 0 reports, so an axis z of 1 with sense 0 yields -1.
double PlaneNormalZ(int face) {
    GM_tag_t surface = 0;
    GM_logical_t sense = 1;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surface), GM_ERR_OK);
    EXPECT_EQ(GM_FACE_ask_oriented_surf(face, &surface, &sense), GM_ERR_OK);
    GM_PLANE_sf_t sf{};
    EXPECT_EQ(GM_PLANE_ask(surface, &sf), GM_ERR_OK);
    return sense ? sf.basis_set.axis.coord[2] : -sf.basis_set.axis.coord[2];
}

}  // namespace

TEST(LoftSectionForms, TrimKeepsTheEnclosedFace) {
    JMLoftCrossSection s;
    TopSection(s);
    bool inside = false;
    ASSERT_EQ(s.TrimFaceBodyToInsideFaces(&inside, 30, 19), S_OK);
    ASSERT_EQ(SectionFormsFaceCount(s.faceSheetBody), 1u);
    // The block is 2 high, so each vertex of its top face lies at z = 2.
    EXPECT_LT(std::fabs(At(AskTags(GM_BODY_ask_vertices, s.faceSheetBody)[0]).z - 2), 1e-9);
    // a section without face sheet is left alone
    JMLoftCrossSection wire;
    ASSERT_EQ(wire.SetCrossSection(SquareWire(4, 0), 0, 30, 19), S_OK);
    EXPECT_EQ(wire.TrimFaceBodyToInsideFaces(&inside, 30, 19), S_OK);
}

TEST(LoftSectionForms, CapSheetOfTheEnclosedFaces) {
    // Filled by the two passes, index 0 as it is and index 1 reversed, and compared only after the
    // loop.
    double normals[2] = {0, 0};
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reversed" : "as it is");
        JMLoftCrossSection s;
        TopSection(s);
        int cap = 0;
        ASSERT_EQ(s.MakeCapSheetBody(reverse, &cap), S_OK);
        ASSERT_NE(cap, 0);
        // The cap must be a body apart from the section's sheet, because this test deletes it at
        // the end of each pass.
        EXPECT_NE(cap, s.faceSheetBody);
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, cap);
        ASSERT_EQ(faces.size(), 1u);
        // the token of the top face moves onto the cap's face
        ASSERT_GE(s.tokenFaces.Count(), 1);
        EXPECT_EQ(s.tokenFaces[0], faces[0]);
        normals[reverse ? 1 : 0] = PlaneNormalZ(faces[0]);
        pf::DeleteIfAlive(cap);
    }
    // The first normal must be fully along z before the signs are compared; otherwise two normals
    // with a z of 0 would pass as opposites.
    EXPECT_NEAR(std::fabs(normals[0]), 1.0, 1e-12);
    EXPECT_NEAR(normals[1], -normals[0], 1e-12);
    // without a face sheet: a fitted copy of the working wire
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(SquareWire(4, 0), 0, 30, 19), S_OK);
    int cap = 0;
    ASSERT_EQ(s.MakeCapSheetBody(false, &cap), S_OK);
    ASSERT_NE(cap, 0);
    EXPECT_NE(cap, s.workingBody);
    EXPECT_EQ(SectionFormsFaceCount(cap), 1u);
}

TEST(LoftSectionForms, CapEndsTurnsInnerSectionsIntoWires) {
    struct Row {
        const char* name;
        long count;
        bool all;
        std::vector<bool> wires;  // which sections end as wires
    };
    // Without the all flag only sections between the first and the last become wires, so a set of
    // two has none and a set of three has one. With the flag the end sections become wires as
    // well.
    const Row rows[] = {
        {"two sections", 2, false, {false, false}},
        {"three sections", 3, false, {false, true, false}},
        {"three sections, all", 3, true, {true, true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JMLoftCrossSections set;
        ASSERT_EQ(set.Init(row.count), 1);
        // Each section gets a block of its own, so capping one cannot change the faces of another.
        for (long i = 0; i < row.count; ++i) TopSection(*set[i]);
        ASSERT_EQ(set.CapEndsSections(row.all, 30, 19), S_OK);
        // Zero faces mark a section that became a wire; a capped one keeps just the enclosed top
        // face out of its five.
        for (long i = 0; i < row.count; ++i)
            EXPECT_EQ(SectionFormsFaceCount(set[i]->faceSheetBody), row.wires[(size_t)i] ? 0u : 1u) << i;
    }
}

TEST(LoftEdgeSets, ChainsOnInnerLoopsArePassedOver) {
    struct Row {
        const char* name;
        bool holeFirst;
    };
    // The picks are offered in both orders, since the outer loop must win wherever its edges stand
    // in the list.
    for (const Row& row : {Row{"outer loop first", false}, Row{"hole first", true}}) {
        SCOPED_TRACE(row.name);
        int sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(10, 10, 2, &sheet), GM_ERR_OK);
        std::vector<int> outer, hole;
        for (int e : AskTags(GM_BODY_ask_edges, sheet)) {
            // The type of the loop that holds an edge's first fin tells whether the edge belongs
            // to the hole or to the outer boundary.
            GM_tag_t fin = 0, loop = 0;
            int type = 0;
            ASSERT_EQ(GM_EDGE_ask_first_fin(e, &fin), GM_ERR_OK);
            ASSERT_EQ(GM_FIN_ask_loop(fin, &loop), GM_ERR_OK);
            ASSERT_EQ(GM_LOOP_ask_type(loop, &type), GM_ERR_OK);
            (type == GM_LOOP_type_inner ? hole : outer).push_back(e);
        }
        ASSERT_EQ(outer.size(), 4u);
        ASSERT_GE(hole.size(), 1u);
        TAG_LIST picked, result;
        for (int e : row.holeFirst ? hole : outer) picked.Add(e);
        for (int e : row.holeFirst ? outer : hole) picked.Add(e);
        bool changed = false;
        ASSERT_EQ(loft::GetValidEdges(&picked, &changed, &result), 0);
        // The flag does not report every dropped edge: with the outer loop first the hole's edges
        // are left out too, yet changed stays false. It turns true only when the leading chain is
        // the one passed over.
        EXPECT_EQ(changed, row.holeFirst);
        ASSERT_EQ(result.Count(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_NE(std::find(outer.begin(), outer.end(), result[i]), outer.end());
    }
}

TEST(LoftEdgeSets, OnlyAnOpenEdgeSetKeepsItsWire) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    TAG_LIST loop = TopLoop(block);
    // Starts at -1 so that the 0 expected for a closed loop must have been written by the call.
    // The return value is 0 for closed and open sets alike, so the answer has to be read from
    // slot.
    int slot = -1;
    EXPECT_EQ(loft::IsEdgeSetOpen(&loop, &slot), 0);
    EXPECT_EQ(slot, 0);
    TAG_LIST three;
    // Leaving out one of the loop's four edges opens the chain, and the wire handed back must hold
    // the remaining three.
    for (int i = 0; i < 3; ++i) three.Add(loop[i]);
    ASSERT_EQ(loft::IsEdgeSetOpen(&three, &slot), 0);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, slot).size(), 3u);
}

TEST(LoftSpine, PathEdgesJoinIntoOneCurve) {
    struct Row {
        const char* name;
        std::vector<GM_vector_t> points;  // the path's corners
        bool closed;
    };
    const Row rows[] = {
        {"one edge", {V(0, 0, 0), V(0, 0, 10)}, false},
        {"an open path of three edges", {V(0, 0, 0), V(0, 0, 10), V(5, 0, 15), V(5, 5, 20)}, false},
        {"a closed triangle", {V(0, 0, 0), V(10, 0, 0), V(0, 10, 0)}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The lambda returns an int, so it uses EXPECT_EQ; ASSERT_EQ needs a function that returns
        // void.
        const int path = row.closed ? LoopWire(row.points) : [&] {
            int w = 0;
            EXPECT_EQ(GM_TEST_make_polyline((int)row.points.size(), row.points.data(), &w), GM_ERR_OK);
            return w;
        }();
        JMLoftCrossSections set;
        ASSERT_EQ(set.SetSpineFromPath(path), 1);
        EXPECT_EQ(set.spineGiven, 1);
        ASSERT_NE(set.spine, 0);
        const GM_interval_t range = Interval(set.spine);
        const GM_vector_t start = Eval(set.spine, range.value[0]), end = Eval(set.spine, range.value[1]);
        // the curve runs through every corner, from the path's start
        for (const GM_vector_t& p : row.points) EXPECT_LT(DistanceTo(set.spine, p), 1e-6);
        // The curve may run in either direction along the path. Whichever end it starts from, the
        // far end is then held against the opposite corner.
        const bool startsAtFirst = Dist(start, row.points.front()) < 1e-6;
        const bool startsAtLast = Dist(start, row.points.back()) < 1e-6;
        EXPECT_TRUE(startsAtFirst || startsAtLast);
        // A closed path has to come back to its starting point, so here the two ends of the curve
        // are compared with each other and not with corners.
        if (row.closed)
            EXPECT_LT(Dist(start, end), 1e-6);
        else
            EXPECT_LT(Dist(end, startsAtFirst ? row.points.back() : row.points.front()), 1e-6);
        // the path keeps its edges
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, path).size(), row.points.size() - (row.closed ? 0 : 1));
    }
}
