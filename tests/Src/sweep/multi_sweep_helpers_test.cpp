// The named wire built edge by edge from part edges: edges join at either
// open end in either direction, must come in chain order, and the list
// comes back in the wire's order. Path edges put in chain order from the
// section, face maps resolved through token attributes, and the boolean's
// match records of a tool lying on a block's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../loft/loft_test_kit.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftFaceMaps.h"
#include "sweep/MultiSweepHelpers.h"

using namespace lofttest;

namespace {

int LineCurve(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    int l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// The one edge of a wire of one curve over the interval.
int EdgeOf(int curve, double t0, double t1) {
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, CurveWire(curve, t0, t1));
    EXPECT_EQ(edges.size(), 1u);
    return edges.empty() ? 0 : edges[0];
}

// Line 50 along x, a quarter arc of R 30 turning to +y, a line 40 up.
struct Chain {
    int first = EdgeOf(LineCurve(V(0, 0, 0), V(1, 0, 0)), 0, 50);
    int arc = EdgeOf(Circle(P(50, 30, 0), V(0, 0, 1), V(0, -1, 0), 30), 0, M_PI / 2);
    int last = EdgeOf(LineCurve(V(80, 30, 0), V(0, 1, 0)), 0, 40);
};

TAG_LIST ListOf(std::vector<int> edges) {
    TAG_LIST l;
    for (int e : edges) l.Add(e);
    return l;
}

}  // namespace

TEST(ImprintCurvesAndName, OneEdgeKeepsItsDirection) {
    const int edge = EdgeOf(LineCurve(V(0, 0, 0), V(1, 0, 0)), 0, 10);
    TAG_LIST list = ListOf({edge});
    int wire = 0;
    ASSERT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), S_OK);
    int start = 0, end = 0;
    ASSERT_EQ(sweep::FindOpenWireEnds(&start, wire, &end), GM_ERR_OK);
    EXPECT_LT(Dist(At(start), P(0, 0, 0)), 1e-9);
    EXPECT_LT(Dist(At(end), P(10, 0, 0)), 1e-9);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], edge);
}

// In chain order, or from the arc outwards (the arc turns to meet the first
// line, then each edge joins whichever end it touches): one open chain from
// end to end, the list a reordering of the same edges.
TEST(ImprintCurvesAndName, EdgesJoinEitherEndInEitherDirection) {
    const Chain c;
    for (const std::vector<int>& order : {std::vector<int>{c.first, c.arc, c.last},
                                          std::vector<int>{c.last, c.arc, c.first},
                                          std::vector<int>{c.arc, c.first, c.last}}) {
        SCOPED_TRACE(order[0] == c.first ? "in chain order" : order[0] == c.last ? "backwards" : "from the arc");
        TAG_LIST list = ListOf(order);
        int wire = 0;
        ASSERT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), S_OK);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 3u);
        int start = 0, end = 0;
        ASSERT_EQ(sweep::FindOpenWireEnds(&start, wire, &end), GM_ERR_OK);
        const double a = Dist(At(start), P(0, 0, 0)) + Dist(At(end), P(80, 70, 0));
        const double b = Dist(At(end), P(0, 0, 0)) + Dist(At(start), P(80, 70, 0));
        EXPECT_LT(std::min(a, b), 1e-6);
        std::vector<int> back;
        for (int i = 0; i < list.Count(); ++i) back.push_back(list[i]);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::sort(back.begin(), back.end());
        EXPECT_EQ(back, sorted);
    }
}

// The lines first: the first line touches neither end of the second.
TEST(ImprintCurvesAndName, EdgesOutOfChainOrderFail) {
    const Chain c;
    TAG_LIST list = ListOf({c.first, c.last, c.arc});
    int wire = 0;
    EXPECT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), E_FAIL);
    EXPECT_EQ(wire, 0);
    TAG_LIST empty;
    EXPECT_EQ(ImprintCurvesAndName(&empty, nullptr, 0, &wire), E_FAIL);
}

// A closed wire has no open ends; a single ring edge neither.
TEST(FindOpenWireEnds, ClosedWireHasNone) {
    const int square = SquareWire(10, 0);
    int start = -1, end = -1;
    EXPECT_EQ(sweep::FindOpenWireEnds(&start, square, &end), GM_ERR_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

namespace {

// The three edges of the chain as one wire, in the wire's order.
std::vector<int> ChainWireEdges(const Chain& c) {
    TAG_LIST list = ListOf({c.first, c.arc, c.last});
    int wire = 0;
    EXPECT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), S_OK);
    return AskTags(GM_BODY_ask_edges, wire);
}

// The middle of the edge's two vertices.
tagGPosition Middle(int edge) {
    GM_tag_t v[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    const tagGPosition a = At(v[0]), b = At(v[1]);
    return P((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

}  // namespace

// Listed in any order, the path's edges come out as a chain from the end at
// the section plane (the parallel list moving with them); from the other
// end the chain runs backwards. A closed path goes once round from the
// vertex nearest the plane.
TEST(OrderPathEdgesFromProfile, ChainsFromTheEndAtTheSection) {
    const Chain c;
    const std::vector<int> wireEdges = ChainWireEdges(c);
    ASSERT_EQ(wireEdges.size(), 3u);
    // by their middles: first line (25, 0), arc (65, 15), last line (80, 50)
    auto along = [](int e) { return Middle(e).x + Middle(e).y; };
    std::vector<int> byChain = wireEdges;
    std::sort(byChain.begin(), byChain.end(), [&](int a, int b) { return along(a) < along(b); });
    struct Case {
        const char* name;
        SweepProfilePlane plane;
        bool forwards;
    };
    const Case cases[] = {{"start", {P(0, 0, 0), tagGUnitVector{1, 0, 0}}, true},
                          {"end", {P(80, 70, 0), tagGUnitVector{0, 1, 0}}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int> edges{byChain[2], byChain[0], byChain[1]};
        TAG_LIST parallel = ListOf({102, 100, 101});
        ASSERT_EQ(sweep::OrderPathEdgesFromProfile(3, edges.data(), &parallel, &k.plane), GM_ERR_OK);
        std::vector<int> expected = byChain;
        std::vector<int> members{100, 101, 102};
        if (!k.forwards) {
            std::reverse(expected.begin(), expected.end());
            std::reverse(members.begin(), members.end());
        }
        EXPECT_EQ(edges, expected);
        ASSERT_EQ(parallel.Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(parallel[i], members[(size_t)i]);
    }

    const int square = SquareWire(10, 0);
    std::vector<int> ring = AskTags(GM_BODY_ask_edges, square);
    ASSERT_EQ(ring.size(), 4u);
    std::reverse(ring.begin(), ring.end());
    const SweepProfilePlane across{P(0, 0, 0), tagGUnitVector{1, 0, 0}};
    std::vector<int> ordered = ring;
    ASSERT_EQ(sweep::OrderPathEdgesFromProfile(4, ordered.data(), nullptr, &across), GM_ERR_OK);
    std::vector<int> sorted = ordered, original = ring;
    std::sort(sorted.begin(), sorted.end());
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original);
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        GM_tag_t a[2], b[2];
        ASSERT_EQ(GM_EDGE_ask_vertices(ordered[i], a), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_ask_vertices(ordered[i + 1], b), GM_ERR_OK);
        EXPECT_TRUE(a[0] == b[0] || a[0] == b[1] || a[1] == b[0] || a[1] == b[1]) << i;
    }
}

// Edges that make no chain from the section (two separate pieces) fail
// with 3.
TEST(OrderPathEdgesFromProfile, PiecesThatDoNotJoinFail) {
    const Chain c;
    std::vector<int> edges{c.first, c.last};  // two separate wires
    const SweepProfilePlane plane{P(0, 0, 0), tagGUnitVector{1, 0, 0}};
    EXPECT_EQ(sweep::OrderPathEdgesFromProfile(2, edges.data(), nullptr, &plane), 3);
}

namespace {

// Gives the entity a token attribute recording the part entity.
void RecordEntity(int entity, int recorded, int token) {
    int def = 0;
    ASSERT_EQ(JMMonikerTableGetAttribDef(&def), 1);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(entity, def, &attrib), GM_ERR_OK);
    const int values[2] = {recorded, token};
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 2, values), GM_ERR_OK);
}

// A one-face map of the face with the edges as its sources.
tagJMFaceToEdgeMap* OneFaceMap(int face, const std::vector<int>& edges) {
    auto* map = new tagJMFaceToEdgeMap();
    map->faces = new int[1]{face};
    map->edgeCounts = new int[1]{(int)edges.size()};
    map->edges = new int*[1]{new int[edges.size()]};
    std::copy(edges.begin(), edges.end(), map->edges[0]);
    map->count = 1;
    map->startCaps.Add(face);
    return map;
}

}  // namespace

// Source edges carrying a token attribute become the part entities they
// record; others stay; the caps are not copied.
TEST(CopyFaceToEdgeMapWithTokens, ResolvesEdgesThroughTheirTokens) {
    const Chain c;
    RecordEntity(c.arc, 4242, 7);
    tagJMFaceToEdgeMap* map = OneFaceMap(99, {c.first, c.arc, c.last});
    tagJMFaceToEdgeMap* copy = nullptr;
    ASSERT_EQ(sweep::CopyFaceToEdgeMapWithTokens(map, &copy), 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 1);
    EXPECT_EQ(copy->faces[0], 99);
    ASSERT_EQ(copy->edgeCounts[0], 3);
    EXPECT_EQ(copy->edges[0][0], c.first);
    EXPECT_EQ(copy->edges[0][1], 4242);
    EXPECT_EQ(copy->edges[0][2], c.last);
    EXPECT_EQ(copy->startCaps.Count(), 0);
    JMDeleteFaceToEdgeMap(&copy);
    JMDeleteFaceToEdgeMap(&map);
}

namespace {

// The face of the body whose vertices all lie at the height.
int FaceAtHeight(int body, double z) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        bool all = true;
        for (int v : AskTags(GM_FACE_ask_vertices, f)) all = all && std::fabs(At(v).z - z) < 1e-9;
        if (all) return f;
    }
    return 0;
}

}  // namespace

// A tool standing on the target's top face (a block on a block, a 24-sided
// prism on a prism), its bottom face mapped to the target's top edges: one
// face record (target top, tool bottom, 18250: the one face, every edge
// matched), then one edge record (tool edge, target edge) per coincident
// pair; more than 20 records for one face are all kept.
TEST(BuildBooleanMatchRecords, FacesAndEdgesTheToolSharesWithTheTarget) {
    struct Case {
        const char* name;
        int sides;  // 0: a block
    };
    for (const Case& c : {Case{"block", 0}, Case{"24-sided prism", 24}}) {
        SCOPED_TRACE(c.name);
        GM_tag_t target = 0, tool = 0, up = 0;
        if (c.sides) {
            ASSERT_EQ(GM_TEST_make_prism(c.sides, 5, 10, &target), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_make_prism(c.sides, 5, 4, &tool), GM_ERR_OK);
        } else {
            ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &target), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_make_block(10, 10, 4, &tool), GM_ERR_OK);
        }
        ASSERT_EQ(GM_TEST_make_translation(V(0, 0, 10), &up), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(tool, up, 1e-6, nullptr, nullptr), GM_ERR_OK);  // z 10 to 14
        const int top = FaceAtHeight(target, 10);
        const int bottom = FaceAtHeight(tool, 10);
        ASSERT_NE(top, 0);
        ASSERT_NE(bottom, 0);
        const std::vector<int> topEdges = AskTags(GM_FACE_ask_edges, top);
        const size_t edges = c.sides ? (size_t)c.sides : 4u;
        ASSERT_EQ(topEdges.size(), edges);
        tagJMFaceToEdgeMap* map = OneFaceMap(bottom, topEdges);
        GM_boolean_match_topol_t record{};
        ASSERT_EQ(sweep::BuildBooleanMatchRecords(map, target, &record), GM_ERR_OK);
        ASSERT_EQ(record.n_matches, (int)edges + 1);
        ASSERT_NE(record.matches, nullptr);
        EXPECT_EQ(record.matches[0].target, top);
        EXPECT_EQ(record.matches[0].tool, bottom);
        EXPECT_EQ(record.matches[0].match_type, GM_boolean_match_same);
        const std::vector<int> toolEdges = AskTags(GM_FACE_ask_edges, bottom);
        for (int k = 1; k <= (int)edges; ++k) {
            const GM_boolean_match_t& m = record.matches[k];
            EXPECT_EQ(m.o_t_version, 1);
            EXPECT_TRUE(std::find(toolEdges.begin(), toolEdges.end(), m.target) != toolEdges.end());
            EXPECT_TRUE(std::find(topEdges.begin(), topEdges.end(), m.tool) != topEdges.end());
            EXPECT_TRUE(m.match_type == GM_boolean_match_same || m.match_type == GM_boolean_match_same_repeated);
            EXPECT_DOUBLE_EQ(m.tolerance, 1e-5);
        }
        GM_MEMORY_free(record.matches);
        JMDeleteFaceToEdgeMap(&map);
    }
}

// A tool standing on a block whose top is split in two by a line across it
// lies on both halves: one face record of type 18252 per half (not 18250,
// as the face lies on more than one), then the edge records, each tool
// edge paired with the top edge under it.
TEST(BuildBooleanMatchRecords, FaceOnTwoPartFacesGivesTwoCoincidentRecords) {
    GM_tag_t target = 0, tool = 0, up = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &target), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10, 10, 4, &tool), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(V(0, 0, 10), &up), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, up, 1e-6, nullptr, nullptr), GM_ERR_OK);  // z 10 to 14
    const int top = FaceAtHeight(target, 10);
    const int bottom = FaceAtHeight(tool, 10);
    ASSERT_NE(top, 0);
    ASSERT_NE(bottom, 0);
    // a line across the middle of the top
    const std::vector<int> corners = AskTags(GM_FACE_ask_vertices, top);
    ASSERT_EQ(corners.size(), 4u);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (int v : corners) {
        x0 = std::min(x0, At(v).x);
        x1 = std::max(x1, At(v).x);
        y0 = std::min(y0, At(v).y);
        y1 = std::max(y1, At(v).y);
    }
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_FACE_imprint_curve(top, LineCurve(V((x0 + x1) / 2, y0, 10), V(0, 1, 0)), GM_interval_t{0, y1 - y0},
                                    &n, &made),
              GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const int split = made[0];
    GM_MEMORY_free(made);
    std::vector<int> halves;
    for (int f : AskTags(GM_BODY_ask_faces, target)) {
        bool all = true;
        for (int v : AskTags(GM_FACE_ask_vertices, f)) all = all && std::fabs(At(v).z - 10) < 1e-9;
        if (all) halves.push_back(f);
    }
    ASSERT_EQ(halves.size(), 2u);
    // the tool's bottom copies the top's boundary and the line across it
    std::vector<int> sources;
    for (int h : halves)
        for (int e : AskTags(GM_FACE_ask_edges, h))
            if (std::find(sources.begin(), sources.end(), e) == sources.end()) sources.push_back(e);
    ASSERT_EQ(sources.size(), 7u);
    ASSERT_NE(std::find(sources.begin(), sources.end(), split), sources.end());
    tagJMFaceToEdgeMap* map = OneFaceMap(bottom, sources);
    GM_boolean_match_topol_t record{};
    ASSERT_EQ(sweep::BuildBooleanMatchRecords(map, target, &record), GM_ERR_OK);
    ASSERT_NE(record.matches, nullptr);
    std::vector<int> faceTargets;
    int edgeRecords = 0;
    const std::vector<int> toolEdges = AskTags(GM_FACE_ask_edges, bottom);
    for (int k = 0; k < record.n_matches; ++k) {
        const GM_boolean_match_t& m = record.matches[k];
        if (m.tool == bottom) {
            EXPECT_EQ(m.match_type, GM_boolean_match_coincident);
            faceTargets.push_back(m.target);
            continue;
        }
        ++edgeRecords;
        EXPECT_NE(std::find(toolEdges.begin(), toolEdges.end(), m.target), toolEdges.end());
        EXPECT_NE(std::find(sources.begin(), sources.end(), m.tool), sources.end());
    }
    std::sort(faceTargets.begin(), faceTargets.end());
    std::sort(halves.begin(), halves.end());
    EXPECT_EQ(faceTargets, halves);
    // each of the six pieces of the halves' rims lies along one of the
    // bottom's four edges
    EXPECT_EQ(edgeRecords, 6);
    GM_MEMORY_free(record.matches);
    JMDeleteFaceToEdgeMap(&map);
}
