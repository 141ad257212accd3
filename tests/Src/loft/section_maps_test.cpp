// Vertex maps, section wire matching, the spine and the orientation of
// the sections of a cross-section set, with the geometry of one section
// (plane normal, vertex directions, rays) on real wires.
#include "loft_test_kit.h"

#include <cmath>

#include "loft/LoftCrossSection.h"
#include "loft/LoftCurveChain.h"
#include "loft/LoftKernelCall.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftSectionMaps.h"
#include "test_numbers.h"

using namespace lofttest;

namespace {


// A triangle about the z axis at height z, counter-clockwise seen from +z.
int TriangleWire(double r, double z) {
    // The corners sit at 0, 120 and 240 degrees on a circle of radius r, so r is the distance from
    // the axis and not a side length: r = 3 gives (3, 0), (-1.5, 2.598) and (-1.5, -2.598).
    return LoopWire({V(r, 0, z), V(r * std::cos(2 * kPi / 3), r * std::sin(2 * kPi / 3), z),
                     V(r * std::cos(4 * kPi / 3), r * std::sin(4 * kPi / 3), z)});
}

// A square about the z axis at height z, clockwise seen from +z.
int ReversedSquareWire(double side, double z) {
    const double h = side / 2;
    // The walk starts at (-h, -h) and goes up the left side first. That order makes the loop
    // clockwise; moving the corners round in the list changes the first corner but not the sense.
    return LoopWire({V(-h, -h, z), V(-h, h, z), V(h, h, z), V(h, -h, z)});
}

// A circle of one edge with its one vertex at (r, 0, z).
int CircleWire(double r, double z) {
    const int wire = CurveWire(Circle(P(0, 0, z), V(0, 0, 1), V(1, 0, 0), r), 0, 2 * kPi);
    // A whole circle can come back as an edge without a vertex. One is then imprinted at angle 0,
    // because the tests need a vertex to start from; a wire that already has one is left as it is,
    // so there is still one edge.
    if (AskTags(GM_BODY_ask_vertices, wire).empty()) {
        GM_POINT_sf_t sf{V(r, 0, z)};
        GM_tag_t point = 0, vertex = 0, piece = 0;
        EXPECT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_imprint_point(FirstEdge(wire), point, &vertex, &piece), GM_ERR_OK);
    }
    return wire;
}

int PointVertex(double x, double y, double z) {
    GM_POINT_sf_t sf{V(x, y, z)};
    int p = 0, b = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &p), GM_ERR_OK);
    // The vertex belongs to a small body of its own and to no section. A test that passes it on
    // can therefore expect only its position to be used, not the tag itself.
    EXPECT_EQ(GM_POINT_make_minimum_body(p, &b), GM_ERR_OK);
    std::vector<int> v = AskTags(GM_BODY_ask_vertices, b);
    return v.empty() ? 0 : v[0];
}

// A set of sections made from the wires (the set owns them).
void Fill(JMLoftCrossSections& set, const std::vector<int>& wires, bool closed = false) {
    set.closed = closed ? 1 : 0;
    // Init answers 1 for success while SetCrossSection answers S_OK, so the two checks compare
    // with different values. The ASSERT macros need a function returning void and leave only that
    // function, which is why the helpers that return a tag use EXPECT.
    ASSERT_EQ(set.Init((long)wires.size()), 1);
    for (size_t i = 0; i < wires.size(); ++i)
        ASSERT_EQ(set[(long)i]->SetCrossSection(wires[i], 0, 30, 19), S_OK) << i;
}

int EdgeCount(int body) { return (int)AskTags(GM_BODY_ask_edges, body).size(); }

}  // namespace

// ---- loading, adding and ordering maps ----------------------------------------------------------

TEST(LoftVertexMaps, TwoVerticesForOneSectionFailAndLeaveNoMaps) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0), SquareWire(2, 5)});
    // One map is put in beforehand, so the check for an empty list at the end shows that a failed
    // load also clears the maps that were there, not merely that it adds none.
    set.vertexMaps.push_back({set[0L]->originVertex, set[1L]->originVertex});
    std::vector<int> v0 = AskTags(GM_BODY_ask_vertices, set[0L]->workingBody);
    TAG_LIST lists[2];
    lists[0].Add(v0[0]);
    lists[0].Add(v0[1]);
    // The argument is an array of maps, and each map is an array of lists with one list for each
    // section. Here section 0 has two vertices and the list of section 1 stays empty.
    TAG_LIST* maps[1] = {lists};
    EXPECT_EQ(set.LoadVertexMaps(1, maps), E_FAIL);
    EXPECT_TRUE(set.vertexMaps.empty());
}

TEST(LoftVertexMaps, ClosedSetReadsTheExtraSlotFromTheFirstSection) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0), SquareWire(2, 5), SquareWire(4, 10)}, true);
    const int v0 = set[0L]->originVertex, v2 = set[2L]->originVertex;
    // The middle list is left empty on purpose: its slot must come out as 0, meaning no vertex on
    // that section. A closed set of three sections gives maps of four slots, the last one
    // repeating the first section's vertex.
    TAG_LIST lists[3];
    lists[0].Add(v0);
    lists[2].Add(v2);
    TAG_LIST* maps[1] = {lists};
    ASSERT_EQ(set.LoadVertexMaps(1, maps), S_OK);
    ASSERT_EQ(set.vertexMaps.size(), 1u);
    ASSERT_EQ(set.vertexMaps[0].size(), 4u);
    EXPECT_EQ(set.vertexMaps[0][0], v0);
    EXPECT_EQ(set.vertexMaps[0][1], 0);
    EXPECT_EQ(set.vertexMaps[0][2], v2);
    EXPECT_EQ(set.vertexMaps[0][3], v0);
}

TEST(LoftVertexMaps, FirstMapOnACircleImprintsTheStartAndDropsTheSeam) {
    JMLoftCrossSections set;
    Fill(set, {CircleWire(5, 0)});
    JMLoftCrossSection& s = *set[0L];
    ASSERT_EQ(s.singlePeriodicEdge, 1);
    const std::vector<int> before = AskTags(GM_BODY_ask_vertices, s.workingBody);
    // The tag of the old vertex is kept so that the test can tell a new vertex from the old one
    // moved or reused; a count of one vertex alone would not show the difference.
    const int seam = before.empty() ? 0 : before[0];
    TAG_LIST lists[1];
    // The picked point is a quarter turn away from the circle's own vertex at (5, 0, 0), so no
    // existing vertex fits and a new one has to be imprinted.
    lists[0].Add(PointVertex(0, 5, 0));
    TAG_LIST* maps[1] = {lists};
    ASSERT_EQ(set.LoadVertexMaps(1, maps), S_OK);
    std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, s.workingBody);
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_NE(vertices[0], seam);
    EXPECT_LT(Dist(At(vertices[0]), P(0, 5, 0)), 1e-9);
    EXPECT_EQ(s.originVertex, vertices[0]);
    EXPECT_EQ(set.vertexMaps.at(0).at(0), vertices[0]);
    EXPECT_EQ(s.singlePeriodicEdge, 1);  // still movable until the first map is placed
    // Loading and placing are separate steps. The flag stays 1 after the load and drops to 0 only
    // here, so code that reads it between the two calls still sees a movable section.
    EXPECT_EQ(set.PlaceFirstMapOnPeriodicSections(), S_OK);
    EXPECT_EQ(s.singlePeriodicEdge, 0);
}

TEST(LoftVertexMaps, AllPeriodicSectionsKeepOnlyTheFirstMap) {
    JMLoftCrossSections set;
    Fill(set, {CircleWire(5, 0), CircleWire(3, 5)});
    // The numbers are not tags of real vertices. What matters is which map survives: of three maps
    // over two circles only {1, 2} is left.
    set.vertexMaps = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(set.SortVertexMaps(false), S_OK);
    ASSERT_EQ(set.vertexMaps.size(), 1u);
    EXPECT_EQ(set.vertexMaps[0], (LoftVertexMap{1, 2}));
}

TEST(LoftVertexMaps, AddTakesMapsIntoAnEmptyListAndRefusesExactCopies) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0), SquareWire(2, 5)});
    std::vector<int> a = AskTags(GM_BODY_ask_vertices, set[0L]->workingBody);
    std::vector<int> b = AskTags(GM_BODY_ask_vertices, set[1L]->workingBody);
    // The third array has the same two vertices as the first and must be refused, leaving two
    // maps. The arrays are handed over: the test frees none of them and expects all three slots to
    // be null afterwards, the refused one included.
    int* maps[3] = {new int[2]{a[0], b[0]}, new int[2]{a[1], b[1]}, new int[2]{a[0], b[0]}};
    int** entries = maps;
    EXPECT_EQ(set.AddVertexMaps(3, &entries, false), S_OK);
    for (int* m : maps) EXPECT_EQ(m, nullptr);
    EXPECT_EQ(set.vertexMaps.size(), 2u);
    // A null map inside the list is an error, not an entry to be skipped.
    int* nullEntry[1] = {nullptr};
    entries = nullEntry;
    EXPECT_EQ(set.AddVertexMaps(1, &entries, false), E_FAIL);
}

TEST(LoftVertexMaps, EndMapsOfOpenSections) {
    JMLoftCrossSections set;
    int w0 = 0, w1 = 0;
    GM_vector_t a[] = {V(0, 0, 0), V(4, 0, 0), V(4, 4, 0)};
    GM_vector_t b[] = {V(0, 0, 5), V(4, 0, 5), V(4, 4, 5)};
    ASSERT_EQ(GM_TEST_make_polyline(3, a, &w0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(3, b, &w1), GM_ERR_OK);
    Fill(set, {w0, w1});
    EXPECT_EQ(set[0L]->closed, 0);
    ASSERT_EQ(set.CreateEndVertexMapForOpenWires(), S_OK);
    // Two maps are expected: the start vertices first, then the far ends at (4, 4). The corner at
    // (4, 0) gets no map, since only the ends of the wires are paired.
    ASSERT_EQ(set.vertexMaps.size(), 2u);
    EXPECT_EQ(set.vertexMaps[0][0], set[0L]->originVertex);
    EXPECT_LT(Dist(At(set.vertexMaps[1][0]), P(4, 4, 0)), 1e-9);
    EXPECT_LT(Dist(At(set.vertexMaps[1][1]), P(4, 4, 5)), 1e-9);
    // the ends already in the maps: nothing more
    ASSERT_EQ(set.CreateEndVertexMapForOpenWires(), S_OK);
    EXPECT_EQ(set.vertexMaps.size(), 2u);
    // a closed first section: nothing at all
    JMLoftCrossSections closedSet;
    Fill(closedSet, {SquareWire(4, 0), SquareWire(2, 5)});
    EXPECT_EQ(closedSet.CreateEndVertexMapForOpenWires(), S_OK);
    EXPECT_TRUE(closedSet.vertexMaps.empty());
}

// The ellipse correction by the angle between the direction and the major
// axis: none along or across the axis, (1 - r) pi / 8 at pi / 4.
TEST(LoftVertexMaps, EllipseCorrection) {
    const tagGUnitVector major = McMakeUnitVector(1, 0, 0), normal = McMakeUnitVector(0, 0, 1);
    // With r = 0.5 the expected turn at a quarter of pi is 0.5 · pi / 8, about 0.196 radians or
    // 11.25 degrees.
    const double r = 0.5, full = (1 - r) * kPi / 8;
    struct Row {
        const char* name;
        double angle;
        double turn;
    } rows[] = {{"along", 0, 0}, {"across", kPi / 2, 0}, {"against", kPi, 0}, {"quarter", kPi / 4, full}};
    for (const Row& row : rows) {
        const tagGUnitVector d = McMakeUnitVector(std::cos(row.angle), std::sin(row.angle), 0);
        const tagGUnitVector c = loft::EllipseCorrectedDirection(d, major, normal, r);
        // The angle is taken between the two directions without the normal, so the rows check how
        // far the direction turned but not to which side.
        const double turned = McAngleBetween(McUnitVectorToVector(d), McUnitVectorToVector(c));
        EXPECT_NEAR(turned, row.turn, 1e-9) << row.name;
    }
}

// ---- section wire matching -------------------------------------------------------------------

// A triangle and a square with one map: the older splitting adds the one
// missing vertex (three new maps), splitting both ways carries every vertex
// across (five).
TEST(LoftWireMatching, ThreeAndFourEdgesWithOneMap) {
    struct Row {
        const char* name;
        bool newMethod;
        // Both wires must end with the same count. Splitting one way brings the triangle from 3
        // edges to the square's 4. Splitting both ways adds the square's three other vertices to
        // the triangle, 3 + 3 = 6, and the triangle's two others to the square, 4 + 2 = 6.
        int edges;
    } rows[] = {{"older splitting", false, 4}, {"both ways", true, 6}};
    for (const Row& row : rows) {
        JMLoftCrossSections set;
        Fill(set, {TriangleWire(3, 0), SquareWire(4, 5)});
        const LoftVertexMap first{set[0L]->originVertex, set[1L]->originVertex};
        set.vertexMaps.push_back(first);
        ASSERT_EQ(set.MatchSectionWires(row.newMethod), S_OK) << row.name;
        EXPECT_EQ(EdgeCount(set[0L]->workingBody), row.edges) << row.name;
        EXPECT_EQ(EdgeCount(set[1L]->workingBody), row.edges) << row.name;
        EXPECT_EQ(set[0L]->GetOrderedEdgeCount(), row.edges) << row.name;
        // A closed wire has as many vertices as edges, and each vertex ends up in one map, so the
        // number of maps equals the number of edges.
        ASSERT_EQ(set.vertexMaps.size(), (size_t)row.edges) << row.name;
        EXPECT_EQ(set.vertexMaps[0], first) << row.name;
        // The given map must stay first and unchanged. In the new maps a 0 would mean a vertex
        // without a partner, and a vertex of the first map would mean that the start was used
        // twice.
        for (size_t m = 1; m < set.vertexMaps.size(); ++m)
            for (size_t s = 0; s < 2; ++s) {
                EXPECT_NE(set.vertexMaps[m][s], 0) << row.name << " " << m << " " << s;
                EXPECT_NE(set.vertexMaps[m][s], first[s]) << row.name;
            }
    }
}

TEST(LoftWireMatching, EmptySpanBreaksTheRun) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0), SquareWire(4, 5), TriangleWire(3, 10)});
    int start[3], end[3];
    for (long s = 0; s < 3; ++s) start[s] = set[s]->originVertex;
    // two edges along the first section, none on the second, one on the third
    end[0] = set[0L]->GetNextVertex(set[0L]->GetNextVertex(start[0], nullptr, nullptr), nullptr, nullptr);
    // An end equal to the start gives an empty span, not a full turn round the closed square.
    end[1] = start[1];
    end[2] = set[2L]->GetNextVertex(start[2], nullptr, nullptr);
    std::vector<LoftVertexMap> made;
    ASSERT_EQ(set.MatchWireSpans(start, end, false, true, &made), S_OK);
    // The first span has one inner vertex. Were it carried past the empty section, the triangle's
    // one-edge span would be split to match and the wire would have 4 edges.
    EXPECT_EQ(EdgeCount(set[2L]->workingBody), 3);  // not split like the first
    // The inner vertex of the first section still gets its map, with 0 for both other sections,
    // the empty one and the one behind it.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0][0], set[0L]->GetNextVertex(start[0], nullptr, nullptr));
    EXPECT_EQ(made[0][1], 0);
    EXPECT_EQ(made[0][2], 0);
}

TEST(LoftWireMatching, OneSectionIsLeftAloneWithTheOption) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0)});
    set.vertexMaps.push_back({set[0L]->originVertex});
    // The flag decides whether a lone section is matched at all. With 1 the single map stays
    // alone; with 0 each of the three other corners gets a map of its own, 1 + 3 = 4, and no edge
    // is split.
    set.singleSection = 1;
    EXPECT_EQ(set.MatchSectionWires(true), S_OK);
    EXPECT_EQ(set.vertexMaps.size(), 1u);
    set.singleSection = 0;
    EXPECT_EQ(set.MatchSectionWires(true), S_OK);
    EXPECT_EQ(set.vertexMaps.size(), 4u);  // the square's other corners
    EXPECT_EQ(EdgeCount(set[0L]->workingBody), 4);
}

TEST(LoftWireMatching, EdgesOnFaces) {
    TAG_LIST none;
    // An empty list counts as lying on faces. A caller that needs at least one edge has to check
    // the count itself.
    EXPECT_EQ(JMAreEdgesOnFaces(&none), 1);
    const int wire = SquareWire(4, 0);
    TAG_LIST wireEdges;
    wireEdges.Add(FirstEdge(wire));
    EXPECT_EQ(JMAreEdgesOnFaces(&wireEdges), 0);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    TAG_LIST blockEdges;
    blockEdges.Add(AskTags(GM_BODY_ask_edges, block).at(0));
    EXPECT_EQ(JMAreEdgesOnFaces(&blockEdges), 1);
}

// ---- spine and orientation -----------------------------------------------------------------

TEST(LoftSpine, CurveThroughPoints) {
    // The value 7 is there to be overwritten: a failed call must set the result to 0 and not leave
    // an old tag in it.
    int curve = 7;
    const tagGPosition one[] = {P(0, 0, 0)};
    EXPECT_FALSE(JMCreateSplineThroughPoints(1, one, nullptr, &curve));
    EXPECT_EQ(curve, 0);
    // Two points at the same place give no direction and no length, so the call fails just as it
    // does with a single point.
    const tagGPosition same[] = {P(1, 1, 1), P(1, 1, 1)};
    EXPECT_FALSE(JMCreateSplineThroughPoints(2, same, nullptr, &curve));
    const tagGPosition two[] = {P(0, 0, 0), P(0, 0, 3)};
    ASSERT_TRUE(JMCreateSplineThroughPoints(2, two, nullptr, &curve));
    int cls = 0;
    ASSERT_EQ(GM_ENTITY_ask_class(curve, &cls), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_line);
    const tagGPosition three[] = {P(0, 0, 0), P(0, 0, 1), P(0, 0, 2)};
    ASSERT_TRUE(JMCreateSplineThroughPoints(3, three, nullptr, &curve));
    Rec rec(curve);
    // Seven poles are two cubic spans sharing an end, 2 · 3 + 1. For evenly spaced points on a
    // line the poles are evenly spaced as well, a third apart: pole 3 is the middle point at z = 1
    // and pole 6 the last at z = 2.
    EXPECT_EQ(rec.sf.n_vertices, 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(rec.sf.vertex[3 * i], 0, 1e-12);
        EXPECT_NEAR(rec.sf.vertex[3 * i + 1], 0, 1e-12);
        EXPECT_NEAR(rec.sf.vertex[3 * i + 2], i / 3.0, 1e-12);
    }
    // a bend passes through every point
    const tagGPosition bend[] = {P(0, 0, 0), P(1, 0, 1), P(0, 0, 2), P(-1, 1, 3)};
    ASSERT_TRUE(JMCreateSplineThroughPoints(4, bend, nullptr, &curve));
    for (const tagGPosition& p : bend) EXPECT_LT(DistanceTo(curve, V(p.x, p.y, p.z)), 1e-9);
}

TEST(LoftSpine, TangentWithoutASpine) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0)});
    // Without a spine the call still answers 1 but leaves the vector alone, so the caller must
    // fill in a usable default first. The odd values show that nothing was written.
    tagGVector t = McMakeVector(7, 8, 9);
    EXPECT_EQ(set.GetSpineTangentAtSection(0, &t, nullptr), 1);
    EXPECT_EQ(t.x, 7);
    EXPECT_EQ(t.z, 9);
}

TEST(LoftSpine, AlignDirectionsReversesExactlyTheSectionFacingBack) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 0), ReversedSquareWire(3, 10), SquareWire(2, 20)});
    ASSERT_EQ(set.AlignDirections(false), 1);
    EXPECT_EQ(set[0L]->reversed, 0);
    EXPECT_EQ(set[1L]->reversed, 1);
    EXPECT_EQ(set[2L]->reversed, 0);
    // All three stored normals must point the same way after the call, including that of the
    // section which was turned round.
    for (long i = 0; i < 3; ++i) EXPECT_NEAR(set[i]->planeNormal.z, 1.0, 1e-9) << i;
    // the reversed section now runs counter-clockwise like the others
    tagGUnitVector n{};
    // The normal is computed afresh from the wire, with no direction given to steer it. This shows
    // that the edges themselves were turned, not just the stored normal.
    ASSERT_EQ(set[1L]->ComputePlaneNormal(&n, nullptr), 1);
    EXPECT_NEAR(n.z, 1.0, 1e-9);
}

TEST(LoftSpine, StartVertexModeReversesCrossingSections) {
    struct Row {
        const char* name;
        // Both loops are the same square and differ in the first corner and the sense: the second
        // row starts at (2, -2) and runs clockwise seen from +z.
        std::vector<GM_vector_t> second;
        int reversed;
    } rows[] = {
        {"same way", {V(-2, -2, 10), V(2, -2, 10), V(2, 2, 10), V(-2, 2, 10)}, 0},
        {"other way", {V(2, -2, 10), V(-2, -2, 10), V(-2, 2, 10), V(2, 2, 10)}, 1},
    };
    for (const Row& row : rows) {
        JMLoftCrossSections set;
        Fill(set, {SquareWire(4, 0), LoopWire(row.second)});
        // The mode works from the start vertices, so the rows mean something only if each section
        // starts at the first corner listed.
        ASSERT_LT(Dist(At(set[1L]->originVertex), P(row.second[0])), 1e-9) << row.name;
        ASSERT_EQ(set.AlignDirections(true), 1) << row.name;
        EXPECT_EQ(set[0L]->reversed, 0) << row.name;
        EXPECT_EQ(set[1L]->reversed, row.reversed) << row.name;
    }
}

// ---- geometry of one section -------------------------------------------------------------------

TEST(LoftSectionGeometry, PlaneNormalDirectionsAndRay) {
    JMLoftCrossSections set;
    Fill(set, {SquareWire(4, 3), CircleWire(5, 0)});
    JMLoftCrossSection& square = *set[0L];
    tagGUnitVector n{};
    ASSERT_EQ(square.ComputePlaneNormal(&n, nullptr), 1);
    EXPECT_NEAR(n.z, 1.0, 1e-12);
    // The normal is stored before the vertex directions are asked for, and those are expected to
    // be its opposite: z = -1 where the normal has z = +1. Of the four corners the excluded start
    // vertex drops out, which leaves three.
    square.planeNormal = n;
    int count = 0;
    tagGUnitVector* dirs = nullptr;
    int* vertices = nullptr;
    TAG_LIST excluded;
    excluded.Add(square.originVertex);
    ASSERT_EQ(square.GetVertexDirections(true, &count, &dirs, &excluded, &vertices), S_OK);
    EXPECT_EQ(count, 3);
    for (int i = 0; i < count; ++i) EXPECT_NEAR(dirs[i].z, -1.0, 1e-12);
    GM_MEMORY_free(vertices);
    // a ray from the circle's centre meets it once, on the circle
    JMLoftCrossSection& circle = *set[1L];
    tagGPosition hit{};
    ASSERT_EQ(circle.CastRayToSection(McMakeVector(1, 1, 0), &hit), 1);
    EXPECT_NEAR(hit.x, 5 / std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(hit.y, 5 / std::sqrt(2.0), 1e-7);
    EXPECT_EQ(square.CastRayToSection(McMakeVector(1, 0, 0), &hit), 0);  // not periodic
    double d = 0;
    EXPECT_EQ(JMGetDistanceBetweenEntities(square.workingBody, circle.workingBody, &d), GM_ERR_OK);
    // The square's corners are 2·√2 = 2.828 from the axis and the circle is 5 from it, with
    // heights 3 and 0, so the distance is √(2.172² + 3²), about 3.703.
    EXPECT_NEAR(d, std::sqrt(std::pow(5 - 2 * std::sqrt(2.0), 2) + 9), 1e-7);  // corner to circle
}

TEST(LoftSectionGeometry, RayMeetsAnEllipseSectionExactly) {
    // an ellipse of semi-axes 6 (along y, the kernel's second radius) and 3 at height 2
    GM_ELLIPSE_sf_t sf{};
    // The centre is away from the z axis, so a ray cast from the world origin instead of the
    // section's plane point would give a wrong hit.
    sf.basis_set.location = V(1, -2, 2);
    sf.basis_set.axis = V(0, 0, 1);
    sf.basis_set.ref_direction = V(1, 0, 0);
    sf.R1 = 3;
    sf.R2 = 6;
    int ellipse = 0;
    ASSERT_EQ(GM_ELLIPSE_create(&sf, &ellipse), GM_ERR_OK);
    JMLoftCrossSections set;
    Fill(set, {CurveWire(ellipse, 0, 2 * kPi), CircleWire(5, 0)});
    JMLoftCrossSection& s = *set[0L];
    ASSERT_EQ(s.singlePeriodicEdge, 1);
    for (const tagGVector& d : {McMakeVector(1, 1, 0), McMakeVector(-2, 0.5, 0), McMakeVector(0, -1, 0)}) {
        tagGPosition hit{};
        ASSERT_EQ(s.CastRayToSection(d, &hit), 1);
        // on the ellipse, and on the ray from the plane point
        const double x = (hit.x - 1) / 3, y = (hit.y + 2) / 6;
        // x and y are the offsets from the centre divided by the semi-axes, so their squares add
        // up to 1 on the ellipse. A hit at (1, -8, 2), for example, gives 0 and -1.
        EXPECT_NEAR(x * x + y * y, 1.0, 1e-10);
        EXPECT_NEAR(hit.z, 2.0, 1e-10);
        const tagGVector r = McMakeVector(hit.x - s.planePoint.x, hit.y - s.planePoint.y, hit.z - s.planePoint.z);
        // The cross product divided by the length of d is the distance of the hit from the line of
        // the ray, whatever the length of d. The line also meets the ellipse behind the start, and
        // the positive dot product rules that hit out.
        EXPECT_LT(McVectorLength(McCrossProduct(r, d)) / McVectorLength(d), 1e-9);
        EXPECT_GT(McDotProduct(r, d), 0);
    }
}

TEST(LoftSectionGeometry, PlaneNormalOfANonPlanarSectionFollowsTheDirection) {
    // a saddle: a square loop with two opposite corners lifted, counter-clockwise seen from +z
    JMLoftCrossSections set;
    // The two diagonals cross above (2, 2) at heights 0 and 1, so no plane holds all four corners.
    Fill(set, {LoopWire({V(0, 0, 0), V(4, 0, 1), V(4, 4, 0), V(0, 4, 1)}), SquareWire(4, 5)});
    JMLoftCrossSection& s = *set[0L];
    struct Row {
        tagGVector direction;
    } rows[] = {{McMakeVector(0, 0, 1)}, {McMakeVector(0.3, 0, 1)}, {McMakeVector(-0.2, 0.4, 2)}};
    for (const Row& row : rows) {
        tagGUnitVector n{};
        // With no plane to take a normal from, the result is the given direction scaled to length
        // 1: (-0.2, 0.4, 2) has length √4.2 = 2.049 and gives z = 0.976.
        ASSERT_EQ(s.ComputePlaneNormal(&n, &row.direction), 1);
        const double l = McVectorLength(row.direction);
        EXPECT_NEAR(n.x, row.direction.x / l, 1e-9);
        EXPECT_NEAR(n.y, row.direction.y / l, 1e-9);
        EXPECT_NEAR(n.z, row.direction.z / l, 1e-9);
    }
}

// ---- sections from picked entities ---------------------------------------------------------------

TEST(LoftSectionFromEntities, NullEmptyAndAVertex) {
    JMLoftCrossSection s;
    // A null list is accepted and the call succeeds, whereas a list without entries is an error.
    EXPECT_EQ(s.SetCrossSection(nullptr, 30, 19, 0), S_OK);
    TAG_LIST empty;
    EXPECT_EQ(s.SetCrossSection(&empty, 30, 19, 0), E_FAIL);
    TAG_LIST one;
    one.Add(PointVertex(1, 2, 3));
    ASSERT_EQ(s.SetCrossSection(&one, 30, 19, 0), S_OK);
    EXPECT_EQ(s.pointSection, 1);
    // A section that is a single point also carries the periodic flag, so code that tests this
    // flag for a closed curve has to look at pointSection first.
    EXPECT_EQ(s.singlePeriodicEdge, 1);
    EXPECT_LT(Dist(s.startPoint, P(1, 2, 3)), 1e-12);
    EXPECT_LT(Dist(s.planePoint, P(1, 2, 3)), 1e-12);
}

TEST(LoftSectionFromEntities, ClosedLoopOfFaceEdgesGivesTheEnclosedSheet) {
    // attributes live in a partition
    int partition = 0, previous = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&previous), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(partition), GM_ERR_OK);
    // A failed ASSERT leaves the test by a return. The destructor runs on that path too, so the
    // session's earlier partition is current again for the tests that follow.
    struct Restore {
        int p;
        ~Restore() { GM_PARTITION_set_current(p); }
    } restore{previous};
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &block), GM_ERR_OK);
    TAG_LIST loop = TopLoop(block);
    ASSERT_EQ(loop.Count(), 4);
    JMLoftCrossSection s;
    s.keepCopyTokens = 0;
    ASSERT_EQ(s.SetCrossSection(&loop, 30, 19, 0), S_OK);
    ASSERT_NE(s.faceSheetBody, 0);
    // The accessor and the field differ here: GetWorkingBody gives the sheet, while workingBody is
    // the separate wire with the four edges that is counted below.
    EXPECT_EQ(s.GetWorkingBody(), s.faceSheetBody);
    EXPECT_EQ(s.closed, 1);
    EXPECT_EQ(s.GetOrderedEdgeCount(), 4);
    EXPECT_EQ(s.loopFins.Count(), 4);
    EXPECT_EQ(EdgeCount(s.workingBody), 4);
    ASSERT_GE(s.tokenFaces.Count(), 1);
    // the start fin runs on a copy of an enclosed face
    GM_tag_t face = 0;
    ASSERT_EQ(GM_FIN_ask_face(s.startFin, &face), GM_ERR_OK);
    EXPECT_TRUE(s.tokenFaces.Contains(face));
    // no token or mark is left on the part
    int tokenDef = 0;
    ASSERT_TRUE(JMMonikerTableGetAttribDef(&tokenDef));
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        int token = 0, source = 0;
        EXPECT_EQ(JMAttributeHasTokenAttribute(f, &token, &source), 1);
    }
    EXPECT_NE(s.originVertex, 0);
    EXPECT_NE(s.faceBodyOriginVertex, 0);
    // The start exists twice, once on the wire and once on the sheet. They are vertices of
    // different bodies, so their positions are compared and not their tags.
    EXPECT_LT(Dist(At(s.originVertex), At(s.faceBodyOriginVertex)), 1e-9);
}

// The one-section loft copies the enclosed faces as sheets of faces and
// cleans the sheet: the same section as every other feature gets.
TEST(LoftSectionFromEntities, OneSectionLoftMakesTheSameEnclosedSheet) {
    int partition = 0, previous = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&previous), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(partition), GM_ERR_OK);
    struct Restore {
        int p;
        ~Restore() { GM_PARTITION_set_current(p); }
    } restore{previous};
    for (unsigned long type : {19ul, 109ul}) {
        int block = 0;
        ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &block), GM_ERR_OK);
        TAG_LIST loop = TopLoop(block);
        JMLoftCrossSection s;
        ASSERT_EQ(s.SetCrossSection(&loop, 30, type, 0), S_OK) << type;
        ASSERT_NE(s.faceSheetBody, 0) << type;
        double area = 0;
        ASSERT_EQ(GM_TEST_ask_mass(s.faceSheetBody, &area), GM_ERR_OK);
        // The top face measures 4 · 3 = 12, while the side faces measure 8 and 6, so the area
        // shows that the top alone was taken.
        EXPECT_NEAR(area, 12.0, 1e-9) << type;
        EXPECT_EQ((int)AskTags(GM_BODY_ask_faces, s.faceSheetBody).size(), 1) << type;
        EXPECT_EQ(s.GetOrderedEdgeCount(), 4) << type;
        EXPECT_EQ(s.tokenFaces.Count(), 1) << type;
        // The block must keep its six faces, because the sheet is made from copies and the part
        // itself is not cut.
        EXPECT_EQ((int)AskTags(GM_BODY_ask_faces, block).size(), 6) << type;
    }
}

TEST(LoftSectionFromEntities, EdgesOfTwoBodiesMakeAWire) {
    int a = 0, b = 0;
    GM_vector_t p[] = {V(0, 0, 0), V(1, 0, 0)};
    GM_vector_t q[] = {V(1, 0, 0), V(1, 1, 0)};
    ASSERT_EQ(GM_TEST_make_polyline(2, p, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(2, q, &b), GM_ERR_OK);
    TAG_LIST edges;
    edges.Add(FirstEdge(a));
    edges.Add(FirstEdge(b));
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(&edges, 30, 19, 0), S_OK);
    // The edges come from wires and have no faces, so no sheet is made. The two pieces meet only
    // at (1, 0, 0), which leaves the section open, and its working body is one wire holding both
    // edges.
    EXPECT_EQ(s.faceSheetBody, 0);
    EXPECT_EQ(s.closed, 0);
    EXPECT_EQ(EdgeCount(s.workingBody), 2);
}
