// Loft cross sections and their set: option records, accessors and order
// along a section, indexing and the kernel loft's arrays, vertex matches,
// face-to-edge maps, the kernel call with its status table, the body sewn
// from a skin, and the section and guide queries.
#include "loft_test_kit.h"

#include <coreutil/diagnostics.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm_loft.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "loft/LoftCrossSection.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftKernelCall.h"
#include "loft/LoftOptions.h"
#include "loft/LoftQueries.h"
#include "loft/LoftSkinning.h"
#include "loft/LoftVertexMaps.h"
#include "loft/MultiSweep.h"
#include "loft/SkinOut.h"

using namespace lofttest;

namespace {

// Makes the body of a single point, which serves as a section without edges.
int PointBody(double x, double y, double z) {
    GM_POINT_sf_t sf{V(x, y, z)};
    int p = 0, b = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &p), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_make_minimum_body(p, &b), GM_ERR_OK);
    return b;
}

// A square made a sheet body (its face bounded by the wire).
int SquareSheet(double side, double z) {
    const int w = SquareWire(side, z);
    int n = 0;
    GM_tag_t* f = nullptr;
    // The face is built on the wire's own edges, so the body w turns into a sheet and its tag is
    // the one returned. The face array belongs to the caller and has to be freed.
    EXPECT_EQ(GM_EDGE_make_faces_from_wire(FirstEdge(w), 1, 0, &n, &f), GM_ERR_OK);
    if (f) GM_MEMORY_free(f);
    return w;
}

// The mass stands for the volume: the 2 by 3 by 4 block further down must give 24.
double Volume(int body) {
    double v = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &v), GM_ERR_OK);
    return v;
}

int FaceCount(int body) { return (int)AskTags(GM_BODY_ask_faces, body).size(); }

// Base options for a plain open loft. The zero initialisation leaves guides and vertex matches
// empty, and a test that needs them fills them in afterwards.
GM_BODY_make_lofted_body_o_t LoftRecord() {
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.clamp = o.end.clamp = GM_LOFT_clamp_default;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.guide_method = GM_LOFT_guide_method;
    o.surface_kind = GM_LOFT_surface_default;
    o.tolerance = 1e-6;
    return o;
}

// Volume between two parallel squares of sides a and b at distance h. For 40, 20 and 30 it is 10 *
// (1600 + 400 + 800) = 28000.
double Frustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

}  // namespace

// ---- option records ----------------------------------------------------------------

TEST(LoftOptionRecords, LoftOptionsByteForByte) {
    LoftOptions o;
    // The fill pattern makes a field that the initialiser skips show up as 0xAB bytes instead of
    // passing as a lucky zero.
    std::memset(&o, 0xAB, sizeof o);
    ASSERT_EQ(JMInitLoftOptions(&o), &o);
    unsigned char bytes[144];
    std::memcpy(bytes, &o, sizeof bytes);
    auto intAt = [&](int off) {
        int v;
        std::memcpy(&v, bytes + off, 4);
        return v;
    };
    auto doubleAt = [&](int off) {
        double v;
        std::memcpy(&v, bytes + off, 8);
        return v;
    };
    // Pairs of byte offset and expected int. Together with the doubles at 24 to 64 and 96 to 120
    // they cover all 144 bytes, so moving or resizing a field breaks this test.
    const int ints[][2] = {{0, 0},  {4, 0},  {8, 0},  {12, 0},  {16, 1},  {20, 0},  {72, 0},
                           {76, 0}, {80, 2}, {84, 1}, {88, 3},  {92, 0},  {128, 1}, {132, 1},
                           {136, 0}, {140, 0}};
    for (auto [off, value] : ints) EXPECT_EQ(intAt(off), value) << off;
    for (int off : {24, 32, 40, 48, 56, 64, 104}) EXPECT_EQ(doubleAt(off), 0.0) << off;
    // The doubles are compared exactly, and a literal 1e-6 need not have the same last bit as
    // 0.001 * 0.001. The volatile operand makes the product be formed at run time.
    volatile double milli = 0.001;
    const double product = milli * milli;
    EXPECT_EQ(doubleAt(96), product);
    EXPECT_EQ(doubleAt(112), product);
    EXPECT_EQ(doubleAt(120), 1e-8);
}

TEST(LoftOptionRecords, SkinOptionsKeepTheCallersFields) {
    SkinOptions o;
    std::memset(&o, 0x5A, sizeof o);
    QX_PROFILE_CVS records[2]{};
    // The path and section fields are set before the initialiser runs and must come through it
    // unchanged, so a caller may fill them first. The tail bytes must likewise keep the fill
    // pattern, while the fields in between get their defaults.
    o.pathCount = 7;
    o.paths = records;
    o.sectionCount = 9;
    o.sections = records + 1;
    JMInitSkinOptions(&o);
    EXPECT_EQ(o.pathCount, 7);
    EXPECT_EQ(o.paths, records);
    EXPECT_EQ(o.sectionCount, 9);
    EXPECT_EQ(o.sections, records + 1);
    EXPECT_EQ(o.i16, 1);
    EXPECT_EQ(o.i28, 1);
    EXPECT_EQ(o.i36, 4);
    EXPECT_EQ(o.d64, 1.0);
    EXPECT_EQ(o.d112, 1e-5);
    EXPECT_EQ(o.d136, 1e-8);
    EXPECT_EQ(o.i144, 1);
    EXPECT_EQ(o.i152, 0);
    for (unsigned char c : o.callerTail) EXPECT_EQ(c, 0x5A);
}

// ---- one section -------------------------------------------------------------------------

TEST(LoftSection, NewSectionIsEmpty) {
    JMLoftCrossSection s;
    EXPECT_EQ(s.GetWorkingBody(), 0);
    EXPECT_EQ(s.GetOrderedEdgeCount(), 0);
    // Starting from (1, 1, 1) proves that the getter writes the zero normal of a new section
    // instead of leaving its argument alone.
    tagGUnitVector n{1, 1, 1};
    s.GetPlaneNormal(&n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.z, 0);
    EXPECT_EQ(s.closed, 1);
    EXPECT_EQ(s.ownsTangentBodies, 1);
}

// GetWorkingBody returns one of two bodies: with closed at 0 it is workingBody, with closed at 1
// it is faceSheetBody. Code that needs the wire whatever the flag says must read workingBody
// itself.
TEST(LoftSection, BodyInUseFollowsTheClosedFlag) {
    JMLoftCrossSection s;
    s.workingBody = SquareWire(4, 0);
    s.faceSheetBody = SquareSheet(4, 0);
    s.closed = 0;
    EXPECT_EQ(s.GetWorkingBody(), s.workingBody);
    s.closed = 1;
    EXPECT_EQ(s.GetWorkingBody(), s.faceSheetBody);
}

TEST(LoftSection, PointSectionReversesOnlyItsNormal) {
    JMLoftCrossSection s;
    const int body = PointBody(1, 2, 3);
    ASSERT_EQ(s.SetCrossSection(body, 0, (unsigned long)-1, 42), S_OK);
    EXPECT_EQ(s.pointSection, 1);
    EXPECT_LT(Dist(s.startPoint, P(1, 2, 3)), 1e-12);
    s.planeNormal = tagGUnitVector{0, 0, 1};
    const std::vector<int> before = AskTags(GM_BODY_ask_vertices, body);
    // Two reversals bring the normal back to +z, while the flag is expected to read 1 afterwards.
    // The body's vertices must be the same list as before, since a point has no edges to turn
    // round.
    s.Reverse();
    s.Reverse();
    EXPECT_EQ(s.reversed, 1);
    EXPECT_EQ(s.planeNormal.z, 1);
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, body), before);
    // A point has no edge direction to correct, so the call simply reports success, which is 1
    // here and not S_OK.
    EXPECT_EQ(s.MakeFlowOutOfOrigin(), 1);
}

TEST(LoftSection, SetFromClosedWireOrdersItsFinsOnce) {
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(SquareWire(10, 0), 0, (unsigned long)-1, 42), S_OK);
    EXPECT_EQ(s.closed, 1);
    EXPECT_EQ(s.GetOrderedEdgeCount(), 4);
    EXPECT_LT(Dist(s.planePoint, P(0, 0, 0)), 1e-9);
    // Two calls must return separate arrays with equal contents. The caller owns each one and
    // frees it with GM_MEMORY_free, so changing one copy cannot disturb the section's order.
    int* a = s.GetOrderedFins(true);
    int* b = s.GetOrderedFins(true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof(int) * 4));
    GM_MEMORY_free(a);
    GM_MEMORY_free(b);
    // the loop's vertices in order from the origin
    int count = 0;
    int* vertices = nullptr;
    ASSERT_EQ(s.GetOrderedVertices(&count, &vertices), S_OK);
    // A closed loop of four edges lists four vertices: the origin comes first and is not repeated
    // at the end.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(vertices[0], s.originVertex);
    GM_MEMORY_free(vertices);
}

TEST(LoftSection, OpenWireEndsAndStartsAtItsEnds) {
    JMLoftCrossSection s;
    // Two edges meeting at a right angle, with three vertices and two free ends, so the section
    // must come out as not closed.
    const GM_vector_t pts[3] = {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    ASSERT_EQ(s.SetCrossSection(wire, 0, (unsigned long)-1, 42), S_OK);
    EXPECT_EQ(s.closed, 0);
    EXPECT_EQ(s.singlePeriodicEdge, 0);
    // the walk from the first vertex; the last one has no next
    std::vector<int> walk = {s.originVertex};
    // GetNextVertex returns 0 past the last vertex, which ends the walk. The limit of 4 stops a
    // walk that would otherwise run round for ever, and the size check of 3 then fails.
    while (walk.size() < 4 && s.GetNextVertex(walk.back(), nullptr, nullptr))
        walk.push_back(s.GetNextVertex(walk.back(), nullptr, nullptr));
    ASSERT_EQ(walk.size(), 3u);
    EXPECT_EQ(s.GetNextVertex(walk[2], nullptr, nullptr), 0);
    // an origin at the far end lists the vertices from the other end
    s.originVertex = walk[2];
    int count = 0;
    int* vertices = nullptr;
    ASSERT_EQ(s.GetOrderedVertices(&count, &vertices), S_OK);
    ASSERT_EQ(count, 3);
    // The origin now stands last in the list. The order still runs along the wire's own direction,
    // so an open section's origin may be found at either end, whereas in a closed one it is the
    // first entry.
    EXPECT_EQ(vertices[0], walk[0]);
    EXPECT_EQ(vertices[2], walk[2]);
    GM_MEMORY_free(vertices);
}

TEST(LoftSection, SheetBecomesItsBoundaryWire) {
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(SquareSheet(6, 0), 0, (unsigned long)-1, 42), S_OK);
    bool inside = false;
    // Replaces the sheet by a wire in workingBody. The square's face goes and its four boundary
    // edges stay, which the body type and the edge count confirm.
    ASSERT_EQ(s.MakeWireBody(&inside, 0, 42), S_OK);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(s.workingBody, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, s.workingBody).size(), 4u);
}

// ---- the set ---------------------------------------------------------------------------

TEST(LoftSectionSet, IndexingAndReadOnlyArrays) {
    JMLoftCrossSections set;
    // Init reports success as 1, while SetCrossSection returns S_OK, which is 0. The two kinds of
    // result must not be tested in the same way.
    ASSERT_EQ(set.Init(3), 1);
    for (long i = 0; i < 3; ++i) ASSERT_EQ(set[i]->SetCrossSection(SquareWire(4, (double)i), 0, -1, 42), S_OK);
    // Index -1 means the last section, here number 2 of 0 to 2.
    EXPECT_EQ(set[-1], set[2]);
    EXPECT_EQ(set.GetCount(), 3);
#ifdef NDEBUG
    // An index past the end, and -1 on an empty set, give a null pointer. This is checked with
    // NDEBUG defined only, so a build with asserts on never makes these lookups here.
    EXPECT_EQ(set[3], nullptr);
    JMLoftCrossSections empty;
    EXPECT_EQ(empty[-1], nullptr);
#endif
    int* bodies = set.GetReadOnlyCrossSections();
    ASSERT_NE(bodies, nullptr);
    // A second call returns the same pointer, so the set keeps the array and the caller must not
    // free it, unlike the arrays from GetOrderedFins.
    EXPECT_EQ(set.GetReadOnlyCrossSections(), bodies);
    EXPECT_EQ(bodies[1], set[1]->workingBody);
    int* origins = set.GetReadOnlyOrigins();
    EXPECT_EQ(origins[2], set[2]->originVertex);
    EXPECT_EQ(set.VerifyWireCrossSectionFlowOutOfOrigin(), 1);
}

TEST(LoftSectionSet, VertexMatchesOfAClosedSet) {
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init(3), 1);
    // In a closed set the last section is joined back to the first, so a vertex map over three
    // sections has four entries and the fourth repeats the first.
    set.closed = 1;
    for (long i = 0; i < 3; ++i) ASSERT_EQ(set[i]->SetCrossSection(SquareWire(4, (double)i), 0, -1, 42), S_OK);
    std::vector<std::vector<int>> v;
    for (long i = 0; i < 3; ++i) v.push_back(AskTags(GM_BODY_ask_vertices, set[i]->workingBody));
    set.vertexMaps.push_back({v[0][0], v[1][0], v[2][0], v[0][0]});
    set.vertexMaps.push_back({v[0][1], v[1][1], v[2][1], v[0][1]});
    set.vertexMaps.push_back({v[0][0], v[1][0], v[2][0], v[0][0]});  // repeats the first map
    GM_BODY_vertex_matches_t m{};
    // One match is made for each pair of neighbouring sections: 0 to 1, 1 to 2 and 2 back to 0,
    // hence three. The third map repeats the first and is dropped, so a match holds two pairs and
    // not three.
    ASSERT_EQ(set.CreateVertexMatches(&m), 1);
    ASSERT_EQ(m.n_matches, 3);
    EXPECT_EQ(m.matches[0].n_pairs, 2);
    // The closing match takes its left vertices from the last section and its right ones from the
    // first.
    EXPECT_EQ(m.matches[2].pairs[0], v[2][0]);
    EXPECT_EQ(m.matches[2].pairs[1], v[0][0]);
    EXPECT_EQ(set.AreAllVertexMapsEqual(set.vertexMaps[0].data()), 0);
    // The third map equals the first, so they share vertices and the answer is 1. The second map
    // differs from the first, so the maps as a whole are not all equal.
    EXPECT_EQ(set.SharesVertexWithFirstMap(set.vertexMaps[2].data()), 1);
    // Freeing also clears the pointer in the record, and a null record is accepted.
    JMFreeVertexMatches(&m);
    EXPECT_EQ(m.matches, nullptr);
    JMFreeVertexMatches(nullptr);
    // one map without the single-map option: nothing to match
    set.vertexMaps.resize(1);
    GM_BODY_vertex_matches_t none{};
    EXPECT_EQ(set.CreateVertexMatches(&none), 1);
    EXPECT_EQ(none.n_matches, 0);
    JMLoftCrossSections emptyMaps;
    // With no maps at all they count as equal, and the null argument does no harm.
    EXPECT_EQ(emptyMaps.AreAllVertexMapsEqual(nullptr), 1);
}

// ---- face-to-edge maps -------------------------------------------------------------------

TEST(LoftFaceMap, TrackingSkipsEdgeProductsAndRejectsTwoProducts) {
    const int body = SquareSheet(2, 0);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body), edges = AskTags(GM_BODY_ask_edges, body);
    // Two tracks: edges 0 and 1 lead to the face, and edge 2 leads to edge 3. The second kind has
    // no face to map and must be skipped.
    int s0[2] = {edges[0], edges[1]}, p0[1] = {faces[0]}, s1[1] = {edges[2]}, p1[1] = {edges[3]};
    // The edge product is put first on purpose: were its slot kept, the face would land at index 1
    // and entry 0 would be empty.
    GM_BODY_tracking_t tracks[2] = {{GM_LOFT_track_lateral, 1, s1, 1, p1}, {GM_LOFT_track_lateral, 2, s0, 1, p0}};
    GM_BODY_make_lofted_body_r_t r{};
    r.n_tracks = 2;
    r.tracks = tracks;
    LoftCSRecord rec;
    rec.wireBody = body;
    rec.edges = s0;  // borrowed: handed back before the record goes
    rec.edgeCount = 2;
    tagJMFaceToEdgeMap* map = nullptr;
    ASSERT_EQ(QX_LOFT_build_surface_dependency_list(&r, 1, &rec, &map), S_OK);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->count, 1);  // the edge product left no gap
    EXPECT_EQ(map->faces[0], faces[0]);
    EXPECT_EQ(map->edgeCounts[0], 2);
    EXPECT_EQ(map->edges[0][1], edges[1]);
    // A track with two products cannot say which face its edges belong to, so the build fails and
    // the map pointer comes back null. Deleting through that null pointer is allowed and returns
    // 0.
    int two[2] = {faces[0], faces[0]};
    tracks[1].n_products = 2;
    tracks[1].products = two;
    EXPECT_EQ(QX_LOFT_build_surface_dependency_list(&r, 1, &rec, &map), E_FAIL);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(JMDeleteFaceToEdgeMap(&map), 0);
    rec.edges = nullptr;
    rec.edgeCount = 0;
}

TEST(LoftFaceMap, SkinNodesInOrderWithFinsAsEdges) {
    std::vector<int> wires = {SquareWire(4, 0), SquareWire(2, 3)};
    std::vector<QX_PROFILE_CVS> s;
    for (int w : wires) s.push_back(Section(ChainEdges(w)));
    QX_SKIN_OUT out{};
    ASSERT_EQ(JMCreateLoftBody(2, s.data(), 0, &out, 0), GM_ERR_OK);
    int fin = 0;
    {
        int n = 0;
        GM_tag_t* fins = nullptr;
        // One curve of the first section is swapped for a fin of the same edge. The map must
        // resolve the fin and still list the edge, which is why edge0 is remembered before the
        // swap.
        ASSERT_EQ(GM_EDGE_ask_fins(s[0].curves[0], &n, &fins), GM_ERR_OK);
        fin = n ? fins[0] : 0;
        if (fins) GM_MEMORY_free(fins);
    }
    const int edge0 = s[0].curves[0];
    if (fin) s[0].curves[0] = fin;
    tagJMFaceToEdgeMap* map = nullptr;
    TAG_LIST starts, ends;
    ASSERT_EQ(JMFaceToEdgeMapFromSkinOut(2, s.data(), 0, nullptr, &out, &map, &starts, &ends), 0);
    ASSERT_EQ(map->count, 4);
    int k = 0;
    // Map entries follow the order of the skin's face list with cap faces passed over, so k
    // advances only on side faces.
    for (SkinFaceNode* n = out.faces; n; n = n->next)
        if (n->kind != kSkinFaceStartCap && n->kind != kSkinFaceEndCap) {
            EXPECT_EQ(map->faces[k++], n->face);
        }
    EXPECT_EQ(map->edges[0][0], edge0);
    JMDeleteFaceToEdgeMap(&map);
    // an index beyond the records is refused
    out.faces->profileIndices[0] = 5;
    EXPECT_EQ(JMFaceToEdgeMapFromSkinOut(2, s.data(), 0, nullptr, &out, &map, nullptr, nullptr), 3);
    EXPECT_EQ(map, nullptr);
    // The edge goes back into the record before the skin and the sections are freed, so the
    // borrowed fin tag does not stay there.
    s[0].curves[0] = edge0;
    JMFreeSkinOut(&out);
    FreeSections(s);
}

TEST(LoftSkinBody, OwnSkinningSewnWithCapsIsTheFrustum) {
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init(2), 1);
    ASSERT_EQ(set[0]->SetCrossSection(SquareSheet(40, 0), 0, -1, 43), S_OK);
    ASSERT_EQ(set[1]->SetCrossSection(SquareSheet(20, 30), 0, -1, 43), S_OK);
    std::vector<QX_PROFILE_CVS> s;
    for (long i = 0; i < 2; ++i) {
        // The edges are taken through the section's ordered fins, so both skin records run in the
        // order kept by the set. The fins have to be turned into edges first, because Section is
        // given edges.
        int* fins = set[i]->GetOrderedFins(false);
        ASSERT_NE(fins, nullptr);
        std::vector<int> edges;
        for (int k = 0; k < 4; ++k) {
            int e = 0;
            GM_FIN_ask_edge(fins[k], &e);
            edges.push_back(e);
        }
        GM_MEMORY_free(fins);
        s.push_back(Section(edges));
    }
    QX_SKIN_OUT out{};
    ASSERT_EQ(JMCreateLoftBody(2, s.data(), 0, &out, 0), GM_ERR_OK);
    tagJMFaceToEdgeMap* map = nullptr;
    TAG_LIST starts, ends;
    int body = 0;
    // With the last argument at 1 in an open set, the ends are closed by caps. Four sides and two
    // caps make six faces, and the volume is that of the solid frustum, 28000.
    ASSERT_EQ(set.CreateBodyAndAttributeSet(&out, 2, s.data(), 0, nullptr, &map, &starts, &ends, body, 1), S_OK);
    EXPECT_NEAR(Volume(body), Frustum(40, 20, 30), 1e-6 * Frustum(40, 20, 30));
    EXPECT_EQ(FaceCount(body), 6);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->count, 6);  // four sides and both caps mapped
    JMDeleteFaceToEdgeMap(&map);
    JMFreeSkinOut(&out);
    FreeSections(s);
}

// The skin of the two squares above with its caps left alone: a closed set,
// or the replace flag 0, adds no cap entry to the map.
TEST(LoftSkinBody, CapsLeftAloneAddNoMapEntry) {
    for (bool closedSet : {false, true}) {
        SCOPED_TRACE(closedSet ? "closed set" : "replace flag 0");
        JMLoftCrossSections set;
        ASSERT_EQ(set.Init(2), 1);
        ASSERT_EQ(set[0]->SetCrossSection(SquareSheet(40, 0), 0, -1, 43), S_OK);
        ASSERT_EQ(set[1]->SetCrossSection(SquareSheet(20, 30), 0, -1, 43), S_OK);
        // The two rows reach the same result in different ways: the closed set passes replace flag
        // 1 and still gets no caps, and the open set is stopped by flag 0.
        set.closed = closedSet ? 1 : 0;
        std::vector<QX_PROFILE_CVS> s;
        for (long i = 0; i < 2; ++i) s.push_back(Section(ChainEdges(set[i]->workingBody)));
        QX_SKIN_OUT out{};
        ASSERT_EQ(JMCreateLoftBody(2, s.data(), 0, &out, 0), GM_ERR_OK);
        tagJMFaceToEdgeMap* map = nullptr;
        TAG_LIST starts, ends;
        int body = 0;
        ASSERT_EQ(set.CreateBodyAndAttributeSet(&out, 2, s.data(), 0, nullptr, &map, &starts, &ends, body,
                                                closedSet ? 1 : 0),
                  S_OK);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->count, 4);  // the four sides only
        // The body also has the four side faces alone, so the map leaves out nothing that exists.
        EXPECT_EQ(FaceCount(body), 4);
        EXPECT_EQ(ends.Count(), 0);
        JMDeleteFaceToEdgeMap(&map);
        JMFreeSkinOut(&out);
        FreeSections(s);
    }
}

// Skin records made by hand: one sheet is the body as it stands, a single
// result body is taken out of the record, and an empty sheet list or sheets
// that sew into two shells fail.
TEST(LoftSkinBody, SheetListsAndSingleBodies) {
    // The list calls take their arguments by address, so the constants need names. With no tags
    // the insertion is skipped and an empty list is returned, which is what the third row needs.
    auto listOf = [](const std::vector<int>& tags) {
        const int type = GM_LIST_type_tag, at = 0, n = (int)tags.size();
        int list = 0, ifail = 0;
        CRLIST(&type, &list, &ifail);
        EXPECT_EQ(ifail, 0);
        if (n) PTTGLI(&list, &at, &n, tags.data(), &ifail);
        EXPECT_EQ(ifail, 0);
        return list;
    };
    const int sheet = SquareSheet(10, 0);
    const int far = SquareSheet(10, 50);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    struct Row {
        const char* name;
        std::vector<int> sheets;  // listed in the record
        int sheetCount;           // the record's count (0: one body)
        int single;               // the record's single body
        HRESULT hr;
        int body;                 // expected body (-1: any)
    } rows[] = {
        {"one sheet is not sewn", {sheet}, 1, 0, S_OK, sheet},
        {"a single body is taken", {}, 0, block, S_OK, block},
        {"an empty sheet list", {}, 1, 0, E_FAIL, 0},
        {"two sheets apart", {SquareSheet(4, 20), SquareSheet(4, 30)}, 2, 0, E_FAIL, -1},
    };
    // The last two rows fail for different reasons: one announces a sheet but lists none, the
    // other has squares at heights 20 and 30 that share no edge and so cannot form one shell.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JMLoftCrossSections set;
        ASSERT_EQ(set.Init(1), 1);
        ASSERT_EQ(set[0]->SetCrossSection(far, 1, -1, 43), S_OK);
        QX_SKIN_OUT out{};
        out.sheetCount = row.sheetCount;
        out.sheetList = row.sheetCount ? listOf(row.sheets) : 0;
        out.body = row.single;
        // one lateral face node without sources
        const int owner = !row.sheets.empty() ? row.sheets[0] : row.single;
        // The node names the first face of the first sheet or of the single body. The row with an
        // empty list has neither, so its tags stay 0 and the body is not queried.
        SkinFaceNode node{owner, owner ? AskTags(GM_BODY_ask_faces, owner).at(0) : 0, 0, 0, 0,
                          nullptr, nullptr, nullptr, nullptr};
        out.faces = &node;
        tagJMFaceToEdgeMap* map = nullptr;
        int body = 0;
        EXPECT_EQ(set.CreateBodyAndAttributeSet(&out, 0, nullptr, 0, nullptr, &map, nullptr, nullptr, body, 0), row.hr);
        // The row marked -1 leaves open which tag is returned after a failed sewing, so just the
        // result code is compared there.
        if (row.body >= 0) {
            EXPECT_EQ(body, row.body);
        }
        // The body is taken out of the record, so freeing the record afterwards does not delete
        // it. The checks after the loop show that the sheet and the block are both still usable.
        EXPECT_EQ(out.body, 0);
        JMDeleteFaceToEdgeMap(&map);
        out.faces = nullptr;  // the node is the test's
        JMFreeSkinOut(&out);
    }
    EXPECT_EQ(FaceCount(sheet), 1);
    EXPECT_NEAR(Volume(block), 24, 1e-9);
}

// ---- the kernel call ---------------------------------------------------------------------

TEST(LoftKernelCall, VersionTokens) {
    struct {
        unsigned long version;
        int first, second;
    } rows[] = {{6, 22520, 22770}, {12, 22521, 22770}, {13, 22521, 22771}, {17, 22523, 22771}};
    for (auto r : rows) {
        GM_BODY_make_lofted_body_o_t o{};
        loft::ApplyLoftVersionTokens(r.version, &o);
        EXPECT_EQ(o.version_token_1, r.first) << r.version;
        EXPECT_EQ(o.version_token_2, r.second) << r.version;
    }
}

// The path is entry 0 of the guide wires. With two wires both are passed, the path included; with
// three the path is skipped and entries 1 and 2 go; with one none is passed. The count handed on
// is therefore 2 or 0 here.
TEST(LoftKernelCall, SweepGuideRule) {
    int first = -1, count = -1;
    loft::SweepRouteGuides(2, &first, &count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 2);
    loft::SweepRouteGuides(3, &first, &count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 2);
    loft::SweepRouteGuides(1, &first, &count);
    EXPECT_EQ(count, 0);
}

// Three squares swept along a straight path of two edges: a prism of the
// squares' area times the path's length, lateral faces keeping only the
// source edges they touch, caps keeping all of theirs. Two guide wires
// pass the path and the other one, whose vertices on the squares steer
// the same prism; three pass two guides besides the path, which hold the
// squares' corners on both lines and give the same prism.
struct SweepRouteCase {
    const char* name;
    int guides;     // guide wires besides the path
    int status;     // of the loft result
    int error;      // feature error (-7: untouched)
};

TEST(LoftKernelCall, SweepRouteAlongAPath) {
    const SweepRouteCase cases[] = {
        {"path only", 0, GM_LOFT_ok, -7},
        {"two guide wires pass the path and a guide", 1, GM_LOFT_ok, -7},
        {"three guide wires pass two guides", 2, GM_LOFT_ok, -7},
    };
    for (const SweepRouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The squares have area 100 and stand at heights 0, 10 and 20, so the prism's volume is
        // 100 * 20 = 2000.
        int profiles[3] = {SquareWire(10, 0), SquareWire(10, 10), SquareWire(10, 20)};
        GM_vector_t line[3] = {V(0, 0, 0), V(0, 0, 10), V(0, 0, 20)};
        // the path, and guides along the squares' corners at (5, 5) and (-5, 5)
        int path = 0, other = 0, third = 0;
        ASSERT_EQ(GM_TEST_make_polyline(3, line, &path), GM_ERR_OK);
        GM_vector_t side[3] = {V(5, 5, 0), V(5, 5, 10), V(5, 5, 20)};
        ASSERT_EQ(GM_TEST_make_polyline(3, side, &other), GM_ERR_OK);
        GM_vector_t opposite[3] = {V(-5, 5, 0), V(-5, 5, 10), V(-5, 5, 20)};
        ASSERT_EQ(GM_TEST_make_polyline(3, opposite, &third), GM_ERR_OK);
        // each wire's vertices at the three heights, as the loft lists them
        auto verticesAt = [](int wire, double x, double y) {
            std::vector<int> out;
            for (double z : {0.0, 10.0, 20.0})
                for (int v : AskTags(GM_BODY_ask_vertices, wire)) {
                    GM_tag_t pt = 0;
                    GM_POINT_sf_t sf{};
                    EXPECT_EQ(GM_VERTEX_ask_point(v, &pt), GM_ERR_OK);
                    EXPECT_EQ(GM_POINT_ask(pt, &sf), GM_ERR_OK);
                    if (Dist(sf.position, V(x, y, z)) < 1e-9) out.push_back(v);
                }
            return out;
        };
        std::vector<int> pathVertices = verticesAt(path, 0, 0), onOther = verticesAt(other, 5, 5),
                         onThird = verticesAt(third, -5, 5);
        ASSERT_EQ(pathVertices.size(), 3u);
        ASSERT_EQ(onOther.size(), 3u);
        ASSERT_EQ(onThird.size(), 3u);
        // The vertex lists and the guide wires run in parallel with the path first, and inside a
        // list the entries follow the order of the profiles. All three must be reordered together.
        int* lists[3] = {pathVertices.data(), onOther.data(), onThird.data()};
        int guides[3] = {path, other, third};
        GM_BODY_make_lofted_body_o_t o = LoftRecord();
        // The count includes the path, so the rows pass 1, 2 and 3 wires, the three cases of
        // SweepRouteGuides.
        o.n_guides = 1 + c.guides;
        o.guides = guides;
        GM_BODY_sweep_o6_t so{};
        ASSERT_EQ(loft::FillMultiSweepOptions(127, nullptr, nullptr, nullptr, &so), S_OK);
        TAG_LIST onPath(3, pathVertices.data());
        const unsigned char route = 1;
        GM_BODY_make_lofted_body_r_t r{};
        // The start value -7 is not an error number in use here, so finding it afterwards proves
        // that a successful loft did not write to the variable.
        int error = -7;
        TAG_LIST errors;
        const int code = QXCreateLoftedBody(nullptr, 30, &error, 3, profiles, nullptr, &o, &r, &route, 42, lists,
                                            &onPath, &so, &errors);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(error, c.error);
        if (c.status != GM_LOFT_ok) {
            EXPECT_EQ(code, c.status);
            EXPECT_TRUE(errors.Contains(third));  // the second guide passed is the fault
            continue;
        }
        ASSERT_EQ(code, 0);
        EXPECT_EQ(errors.Count(), 0);
        EXPECT_EQ(so.n_path_vertices, 0);  // the record keeps no local arrays
        EXPECT_NEAR(Volume(r.body), 2000, 1e-6 * 2000);
        // Three profiles make two spans of four side faces each, 8 in all, and the two caps bring
        // the count to 10.
        EXPECT_EQ(FaceCount(r.body), 10);
        int laterals = 0, caps = 0;
        for (int i = 0; i < r.n_tracks; ++i) {
            const GM_BODY_tracking_t& t = r.tracks[i];
            // A side track has one source for each of the three profiles, but a side face touches
            // two of them. For a face between heights 0 and 10, the edge at height 20 is therefore
            // set to 0, while the slot itself stays.
            const int zeros = (int)std::count(t.sources, t.sources + t.n_sources, 0);
            if (t.track == GM_LOFT_track_lateral) {
                ++laterals;
                EXPECT_EQ(t.n_sources, 3);
                EXPECT_EQ(zeros, 1);  // the far profile's edge
            } else if (t.track == GM_LOFT_track_cap) {
                ++caps;
                EXPECT_EQ(zeros, 0);
            }
        }
        EXPECT_EQ(laterals, 8);
        EXPECT_EQ(caps, 2);
        GM_BODY_make_lofted_body_r_f(&r);
    }
}

TEST(LoftKernelCall, StatusTable) {
    // The columns are the loft status, the feature error it maps to and whether the matches are to
    // be shown. Several statuses share one error: 21556 and 21588 both give 176.
    const int rows[][3] = {{21550, 0, 0},   {21551, 116, 0}, {21581, 116, 0}, {21552, 191, 0}, {21553, 117, 0},
                           {21554, 118, 0}, {21586, 118, 0}, {21555, 57, 1},  {21587, 57, 1},  {21556, 176, 1},
                           {21588, 176, 1}, {21557, 174, 0}, {21589, 174, 0}, {21558, 177, 0}, {21559, 180, 1},
                           {21595, 180, 1}, {21582, 106, 0}, {21583, 107, 0}, {21584, 120, 0}, {21585, 121, 0},
                           {21590, 108, 0}, {21591, 124, 0}, {21592, 105, 0}, {21593, 122, 0}, {21594, 123, 0},
                           {22000, 181, 0}, {22001, 186, 0}, {22002, 119, 0}, {22003, 182, 0}, {22004, 194, 0}};
    for (auto& r : rows) {
        bool show = false;
        EXPECT_EQ(loft::LoftStatusFeatureError(r[0], &show), r[1]) << r[0];
        EXPECT_EQ(show, r[2] == 1) << r[0];
    }
    // A status outside the table gives -1, which differs from the 0 of 21550. The second argument
    // may be null when the caller has no use for the display flag.
    EXPECT_EQ(loft::LoftStatusFeatureError(5072, nullptr), -1);
}

TEST(LoftKernelCall, LoftOfTwoSectionsAndItsFaceMap) {
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init(2), 1);
    ASSERT_EQ(set[0]->SetCrossSection(SquareSheet(40, 0), 0, -1, 42), S_OK);
    ASSERT_EQ(set[1]->SetCrossSection(SquareSheet(20, 30), 0, -1, 42), S_OK);
    GM_BODY_make_lofted_body_o_t o = LoftRecord();
    GM_BODY_make_lofted_body_r_t r{};
    int error = -7;
    TAG_LIST errors;
    const GUserText name("loft");
    // The profiles and origins are the set's own arrays and are lent to the call, so the set has
    // to outlive it.
    ASSERT_EQ(QXCreateLoftedBody(&name, 30, &error, 2, set.GetReadOnlyCrossSections(), set.GetReadOnlyOrigins(), &o,
                                 &r, nullptr, 42, nullptr, nullptr, nullptr, &errors),
              0);
    EXPECT_EQ(error, -7);  // untouched on success
    EXPECT_EQ(errors.Count(), 0);
    tagJMFaceToEdgeMap* map = nullptr;
    int body = 0;
    // Turns the kernel's result into a body and a face map. Both caps get map entries beside the
    // four sides, six in all, and each cap is also listed in its own cap list.
    ASSERT_EQ(set.MapLoftFacesAndCheckBody(&r, &map, &body), S_OK);
    EXPECT_NEAR(Volume(body), Frustum(40, 20, 30), 1e-6 * Frustum(40, 20, 30));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->count, 6);
    EXPECT_EQ(map->startCaps.Count(), 1);
    EXPECT_EQ(map->endCaps.Count(), 1);
    JMDeleteFaceToEdgeMap(&map);
    GM_BODY_make_lofted_body_r_f(&r);
}

TEST(LoftKernelCall, MatchFailureShowsTheMatches) {
    // A square and a triangle have four and three vertices. Two pairs leave two vertices unmatched
    // on one side and one on the other, so the counts cannot agree.
    const int a = SquareWire(4, 0), b = LoopWire({V(0, 0, 3), V(1, 0, 3), V(0, 1, 3)});
    const std::vector<int> va = AskTags(GM_BODY_ask_vertices, a), vb = AskTags(GM_BODY_ask_vertices, b);
    GM_tag_t pairs[4] = {va[0], vb[0], va[1], vb[1]};
    GM_BODY_vertex_match_t m{a, 2, pairs};
    GM_BODY_make_lofted_body_o_t o = LoftRecord();
    o.vertex_matches = GM_BODY_vertex_matches_t{1, &m};
    int profiles[2] = {a, b};
    GM_BODY_make_lofted_body_r_t r{};
    int error = 0;
    TAG_LIST errors;
    EXPECT_EQ(QXCreateLoftedBody(nullptr, 30, &error, 2, profiles, nullptr, &o, &r, nullptr, 42, nullptr, nullptr,
                                 nullptr, &errors),
              GM_LOFT_match_counts);
    EXPECT_EQ(error, 176);
    int wires = 0, vertices = 0;
    for (int i = 0; i < errors.Count(); ++i) {
        int cls = 0;
        GM_ENTITY_ask_class(errors[i], &cls);
        // A listed body that is neither profile is a wire made for display. Two pairs give 2 * 2 =
        // 4 vertices and two such wires.
        wires += cls == GM_CLASS_body && errors[i] != a && errors[i] != b ? 1 : 0;
        vertices += cls == GM_CLASS_vertex ? 1 : 0;
    }
    EXPECT_EQ(vertices, 4);
    EXPECT_EQ(wires, 2);
}

// Two matches of three crossing pairs each (three squares): the display
// lists the 12 matched vertices and a wire through each pair.
TEST(LoftKernelCall, CrossingMatchesShowEveryPair) {
    int profiles[3] = {SquareWire(4, 0), SquareWire(4, 3), SquareWire(4, 6)};
    std::vector<std::vector<int>> v;
    for (int p : profiles) v.push_back(AskTags(GM_BODY_ask_vertices, p));
    GM_tag_t pairs[2][6];
    GM_BODY_vertex_match_t m[2];
    for (int i = 0; i < 2; ++i) {
        // Vertex 1 of one square goes to vertex 2 of the next and vertex 2 goes to vertex 1, so
        // the two links cross. The first pair is straight, and the loft must reject the set as bad
        // matches.
        const int order[3] = {0, 2, 1};  // the second and third pairs cross
        for (int k = 0; k < 3; ++k) {
            pairs[i][2 * k] = v[(size_t)i][(size_t)k];
            pairs[i][2 * k + 1] = v[(size_t)i + 1][(size_t)order[k]];
        }
        // Three profiles in an open row have two gaps, so there is one match for squares 0 and 1
        // and one for squares 1 and 2.
        m[i] = GM_BODY_vertex_match_t{profiles[i], 3, pairs[i]};
    }
    GM_BODY_make_lofted_body_o_t o = LoftRecord();
    o.vertex_matches = GM_BODY_vertex_matches_t{2, m};
    GM_BODY_make_lofted_body_r_t r{};
    int error = 0;
    TAG_LIST errors;
    EXPECT_EQ(QXCreateLoftedBody(nullptr, 30, &error, 3, profiles, nullptr, &o, &r, nullptr, 42, nullptr, nullptr,
                                 nullptr, &errors),
              GM_LOFT_bad_matches);
    EXPECT_EQ(error, 57);
    EXPECT_EQ(r.body, 0);
    int listed = 0, wires = 0;
    for (int i = 0; i < errors.Count(); ++i) {
        // The sum counts appearances in the pair tables. The middle square's three vertices stand
        // in both rows and count twice, so nine distinct tags, each listed once, give 3 + 6 + 3 =
        // 12. Listing a vertex twice would raise the sum.
        for (const auto& row : pairs) listed += (int)std::count(row, row + 6, errors[i]);
        int cls = 0;
        GM_ENTITY_ask_class(errors[i], &cls);
        // The profiles are bodies too, so they are excluded by tag before the display wires are
        // counted: 2 matches of 3 pairs make 6.
        wires += cls == GM_CLASS_body && !std::count(profiles, profiles + 3, errors[i]) ? 1 : 0;
    }
    // each pair's two vertices, and a wire through each pair
    EXPECT_EQ(listed, 12);
    EXPECT_EQ(wires, 6);
    GM_BODY_make_lofted_body_r_f(&r);
}

// A successful loft leaves the feature error untouched and, under debug
// flag 3, saves its body as "loftnaked"; the loft's debug record (flag 17)
// goes to the kernel-call journal. Both land in the private diagnostics
// directory only.
TEST(LoftKernelCall, DiagnosticsGoToThePrivateDirectory) {
    // The flags must be set before the record is generated and the loft runs, since both are meant
    // to write diagnostics.
    setenv("TARNBROOK_DEBUG_FLAGS", "3,5,17", 1);
    const std::string dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    auto namesIn = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    // The names are collected before the loft so that a file left in the directory by an earlier
    // run cannot satisfy the check below.
    const std::set<std::string> before = namesIn();
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init(2), 1);
    ASSERT_EQ(set[0]->SetCrossSection(SquareSheet(40, 0), 0, -1, 42), S_OK);
    ASSERT_EQ(set[1]->SetCrossSection(SquareSheet(20, 30), 0, -1, 42), S_OK);
    GM_BODY_make_lofted_body_o_t o = LoftRecord();
    const GUserText name("diagnosed");
    // Writes the debug record from the set and the options, ahead of the loft itself. The name
    // passed here is what the journal is searched for later.
    GenerateREPFileFor_QX_GM_BODY_make_lofted_body(nullptr, &set, &o, &name);
    GM_BODY_make_lofted_body_r_t r{};
    int error = -7;
    ASSERT_EQ(QXCreateLoftedBody(&name, 30, &error, 2, set.GetReadOnlyCrossSections(), set.GetReadOnlyOrigins(), &o,
                                 &r, nullptr, 42, nullptr, nullptr, nullptr, nullptr),
              0);
    // Cleared straight after the loft, so that tests run later in the same process do not write
    // diagnostics as well.
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    EXPECT_EQ(error, -7);
    bool naked = false;
    for (const std::string& n : namesIn())
        if (!before.count(n) && n.find("loftnaked") != std::string::npos) naked = true;
    EXPECT_TRUE(naked);
    std::ifstream journal(FuJournalPath());
    std::stringstream text;
    text << journal.rdbuf();
    EXPECT_NE(text.str().find("name=\"diagnosed\""), std::string::npos);
    EXPECT_EQ(std::filesystem::path(FuJournalPath()).parent_path().string(), dir);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask strips the file type bits from the mode. What remains must be 0700, so that the
    // owner alone can list or read the directory.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    GM_BODY_make_lofted_body_r_f(&r);
}

// ---- queries -------------------------------------------------------------------------------

TEST(LoftQueries, EdgeSetsAsSections) {
    const int tri = LoopWire({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
    const std::vector<int> triEdges = AskTags(GM_BODY_ask_edges, tri);
    TAG_LIST empty, one, triangle, tee;
    // A single vertex is a valid set too: it stands for a point section, while the empty list is
    // refused.
    one.Add(AskTags(GM_BODY_ask_vertices, tri)[0]);
    for (int e : triEdges) triangle.Add(e);
    // a T-junction: a third edge at one corner of an open pair
    const int t = LoopWire({V(5, 0, 0), V(6, 0, 0), V(5, 1, 0), V(5, -1, 0)});
    const std::vector<int> te = AskTags(GM_BODY_ask_edges, t);
    // The stem starts at (5, 0, 0), a corner that the wire t already has, and runs the other way
    // to (4, 0, 0). It belongs to a body of its own, so the branch has to be recognised by
    // position.
    const GM_vector_t stem[2] = {V(5, 0, 0), V(4, 0, 0)};
    int stemWire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, stem, &stemWire), GM_ERR_OK);
    for (int e : te) tee.Add(e);
    tee.Add(AskTags(GM_BODY_ask_edges, stemWire)[0]);
    // S_FALSE counts as success for the SUCCEEDED macro, so callers have to compare the answer
    // with S_OK. QXIsEdgeSetManifold below answers with 1 for yes instead.
    EXPECT_EQ(JMIsEdgeSetValidCrossSection(1, &empty, 0), S_FALSE);
    EXPECT_EQ(JMIsEdgeSetValidCrossSection(1, &one, 0), S_OK);
    EXPECT_EQ(JMIsEdgeSetValidCrossSection(1, &triangle, 0), S_OK);
    EXPECT_EQ(JMIsEdgeSetValidCrossSection(0, &tee, 0), S_FALSE);
    EXPECT_EQ(QXIsEdgeSetManifold(&triangle, 1, nullptr), 1);
    EXPECT_EQ(JMEdgeSetIsSimpleChain(&triangle), S_OK);
}

TEST(LoftQueries, PeriodicSectionAndTangentJoints) {
    // One edge over the full turn closes on itself and makes a periodic section. The square is
    // closed as well, but it consists of four edges and must give S_FALSE.
    const int circle = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 2), 0, 2 * M_PI);
    EXPECT_EQ(JMIsCrossSectionPeriodic(circle), S_OK);
    EXPECT_EQ(JMIsCrossSectionPeriodic(SquareWire(2, 0)), S_FALSE);
    // Three points on one line make two edges whose directions agree at the joint, while the
    // square turns by 90 degrees at its corners.
    const GM_vector_t straight[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    int line = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, straight, &line), GM_ERR_OK);
    TAG_LIST joints, corner;
    for (int e : AskTags(GM_BODY_ask_edges, line)) joints.Add(e);
    for (int e : AskTags(GM_BODY_ask_edges, SquareWire(2, 0))) corner.Add(e);
    EXPECT_EQ(JMIsEdgeListTangentContinuous(&joints), S_OK);
    EXPECT_EQ(JMIsEdgeListTangentContinuous(&corner), S_FALSE);
}

TEST(LoftQueries, GuideTouchesWithinTheTolerance) {
    const int section = SquareWire(2, 0);
    struct {
        const char* name;
        double gap;
        int touches;
    } rows[] = {{"0.5e-5 away", 0.5e-5, 1}, {"2e-5 away", 2e-5, 0}};
    for (auto r : rows) {
        // The square's side lies at x = 1 and the guide starts at x = 1 + gap, then leads away to
        // (3, 0, 5). The distance is therefore the gap itself, and the two rows place the
        // tolerance between 0.5e-5 and 2e-5.
        const GM_vector_t pts[2] = {V(1 + r.gap, 0, 0), V(3, 0, 5)};
        int guide = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, pts, &guide), GM_ERR_OK);
        tagGPosition at{};
        double d = 0;
        EXPECT_EQ(JMDoesLoftGuideWireIntersectGivenCrossSectionWire(guide, section, 0, &at, &d, false), r.touches)
            << r.name;
        if (!r.touches) {
            // On a miss the position is set to 1e30, so a caller must look at the result before
            // using the point.
            EXPECT_EQ(at.x, 1e30) << r.name;
        }
    }
}

TEST(LoftQueries, VerticesOnBodies) {
    const int wire = SquareWire(2, 0);
    int v = 0;
    double tol = 1e-3;
    // The point is 1e-3 above the corner (1, 1, 0), as far as the tolerance allows, so the limit
    // itself still counts as a hit.
    const tagGPosition near{1, 1 + 1e-3, 0};
    EXPECT_EQ(JMGetVertexOnBody(wire, &near, &v, &tol), 0);
    EXPECT_NE(v, 0);  // exactly at the tolerance distance
    bool found = true;
    // The point (1, 0, 0) is the middle of a side, where no vertex exists. The call splits the
    // edge there, so found comes back false and the wire goes from four vertices to five.
    EXPECT_EQ(GetOrImprintVertexOnBody(wire, P(1, 0, 0), &v, false, &found, nullptr), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 5u);
    // The point (3, 0, 0) is 2 away from the square, so nothing can be imprinted: the call returns
    // 3 and clears the vertex. A null body has its own code, 999.
    EXPECT_EQ(GetOrImprintVertexOnBody(wire, P(3, 0, 0), &v, false, &found, nullptr), 3);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(GetOrImprintVertexOnBody(0, P(3, 0, 0), &v, false, &found, nullptr), 999);
}

// Point bodies for the resolved entries of two maps over two sections: each
// flagged entry gets a body whose vertex carries its precision and replaces
// the entry's list; unflagged entries are left alone.
TEST(LoftVertexMaps, PointBodiesForResolvedEntries) {
    tagGPosition p0[2] = {P(0, 0, 0), P(1, 0, 0)}, p1[2] = {P(0, 0, 5), P(1, 0, 5)};
    int f0[2] = {1, 0}, f1[2] = {1, 1};
    double t0[2] = {1e-4, 1e-4}, t1[2] = {1e-8, 2e-5};
    TAG_LIST l0[2], l1[2];
    const int untouched = SquareWire(1, 9);
    l0[1].Add(untouched);
    // This entry is flagged but already holds a wire, so the checks show that its list is replaced
    // and not added to.
    l1[0].Add(untouched);
    // The arrays are indexed by section first and by entry second, in step with each other. Flags
    // {1, 0} and {1, 1} select three entries, hence three bodies.
    tagGPosition* positions[2] = {p0, p1};
    int* flags[2] = {f0, f1};
    double* precisions[2] = {t0, t1};
    TAG_LIST* lists[2] = {l0, l1};
    const int counts[2] = {2, 2};
    TAG_LIST bodies;
    ASSERT_EQ(JMCreateVertexMapPointBodies(2, counts, positions, flags, lists, &bodies, precisions), S_OK);
    ASSERT_EQ(bodies.Count(), 3);
    EXPECT_EQ(l0[1].Count(), 1);
    EXPECT_EQ(l0[1][0], untouched);  // not flagged
    struct {
        TAG_LIST* list;
        tagGPosition at;
        double precision;
    } rows[] = {{&l0[0], p0[0], 1e-4}, {&l1[0], p1[0], 1e-8}, {&l1[1], p1[1], 2e-5}};
    for (const auto& r : rows) {
        ASSERT_EQ(r.list->Count(), 1);
        const int v = (*r.list)[0];
        EXPECT_LT(Dist(At(v), r.at), 1e-12);
        double precision = 0;
        ASSERT_EQ(GM_VERTEX_ask_precision(v, &precision), GM_ERR_OK);
        EXPECT_GE(precision, r.precision);
        // The kernel may report a larger precision than asked for, up to about 1e-6 for very small
        // requests. The entry with 1e-8 may thus read anything up to 1.01e-6, while the one with
        // 2e-5 has to stay under 2.02e-5.
        EXPECT_LT(precision, std::max(r.precision, 1e-6) * 1.01);
    }
    // nothing flagged, nothing made; a point that is no number is refused
    TAG_LIST none;
    int off[2] = {0, 0};
    int* noFlags[2] = {off, off};
    EXPECT_EQ(JMCreateVertexMapPointBodies(2, counts, positions, noFlags, lists, &none, precisions), S_OK);
    EXPECT_EQ(none.Count(), 0);
    // One coordinate that is not a number makes the whole call fail. The output list must stay
    // empty although the other two flagged entries are valid, so a caller is not left with part of
    // the bodies.
    p0[0].x = std::nan("");
    EXPECT_EQ(JMCreateVertexMapPointBodies(2, counts, positions, flags, lists, &none, precisions), E_FAIL);
    EXPECT_EQ(none.Count(), 0);
}

TEST(LoftSpline, ThroughPointsInOrder) {
    const tagGPosition pts[4] = {P(0, 0, 0), P(1, 1, 0), P(2, 0, 0), P(3, 1, 1)};
    int curve = 0;
    ASSERT_TRUE(JMCreateSplineThroughPoints(4, pts, nullptr, &curve));
    for (const tagGPosition& p : pts) EXPECT_LT(DistanceTo(curve, V(p.x, p.y, p.z)), 1e-9);
    // A single point does not define a curve, so the call returns false and sets the tag to 0,
    // replacing the tag of the spline made above.
    EXPECT_FALSE(JMCreateSplineThroughPoints(1, pts, nullptr, &curve));
    EXPECT_EQ(curve, 0);
}
