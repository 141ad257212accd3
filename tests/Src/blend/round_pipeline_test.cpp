// Round options, setbacks, the blend settings, the completion and the
// pipeline on kernel blocks without naming (no domain, naming id -1).

#include "round_fixture.h"

#include "blend/BlendNaming.h"

#include <featutil/fu_heavy.h>

using namespace roundfx;

namespace {

// A fresh 40 x 30 x 10 block for each caller, with one corner at the origin and volume 12000.
// EXPECT is used because ASSERT needs a function that returns void.
int RoundPipelineBlock() {
    int b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

TEST(RoundOptionsTest, LettersAndDefaults) {
    // Eight 4-byte options and two 8-byte reals make 48 bytes, so a change in the struct's size
    // stops the build here.
    static_assert(sizeof(RoundOptions) == 48);
    RoundOptions fresh;
    EXPECT_EQ(JMGetDefaultRoundOptions(&fresh), &fresh);
    // The order of these values must match the field order in the next array, because they are
    // compared by index only.
    const int want[8] = {18410, 18421, 18430, 1, 18442, 18452, 18460, 18471};
    const int got[8] = {fresh.propagate, fresh.vary, fresh.render_rib, fresh.draw_fix,
                        fresh.ov_smooth, fresh.ov_cliff, fresh.ov_cliff_end, fresh.ov_notch};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(fresh.tolerance, 1e-5);
    EXPECT_EQ(fresh.reserved, 0.0);
    // BEG against BDG shows the second letter changing only the cliff code, and CEG against BEG
    // the first changing only the smooth code. CEX does not get the values of CEG: with X as the
    // third letter all three codes are those of BDG, and A as the first letter gives the same.
    struct Row {
        const char* name;
        char a, b, c;
        int smooth, cliff, end;
    } rows[] = {{"BEG", 'B', 'E', 'G', 18442, 18452, 18460}, {"BDG", 'B', 'D', 'G', 18442, 18450, 18460},
                {"CEG", 'C', 'E', 'G', 18440, 18452, 18460}, {"CDF", 'C', 'D', 'F', 18441, 18450, 18461},
                {"CEX", 'C', 'E', 'X', 18442, 18450, 18460}, {"ADG", 'A', 'D', 'G', 18442, 18450, 18460}};
    for (const Row& r : rows) {
        RoundOptions o;
        // Set to something other than the default 1e-5, so that the last check of the loop can
        // tell whether the letters leave the tolerance alone.
        o.tolerance = 1e-6;
        InitRoundOptions(&o, r.a, r.b, r.c);
        EXPECT_EQ(o.ov_smooth, r.smooth) << r.name;
        EXPECT_EQ(o.ov_cliff, r.cliff) << r.name;
        EXPECT_EQ(o.ov_cliff_end, r.end) << r.name;
        EXPECT_EQ(o.tolerance, 1e-6) << r.name;
    }
}

TEST(RoundOptionsTest, FixBlendsGates) {
    // The steps lie at different versions: update and token_108 have already changed at 12, while
    // token_188, vertex_blend and the new naming change between 12 and 13.
    struct Row {
        const char* name;
        unsigned version;
        int fourth;
        int update, t108, t188, vertexBlend;
        bool newNaming;
    } rows[] = {{"v1", 1, 152, 22190, 22710, 23340, 0, false},
                {"v12", 12, 152, 22192, 22711, 23340, 0, false},
                {"v13", 13, 153, 22192, 22711, 23341, 1, true}};
    for (const Row& r : rows) {
        // Starts false, so the v13 row passes only if the call really writes true.
        bool newNaming = false;
        const GM_BODY_fix_blends_o_t o = RoundFixBlendsOptions(r.version, 10, RoundSetbacks{}, &r.fourth, &newNaming);
        EXPECT_EQ(o.update, r.update) << r.name;
        EXPECT_EQ(o.token_108, r.t108) << r.name;
        EXPECT_EQ(o.token_188, r.t188) << r.name;
        EXPECT_EQ(o.vertex_blend, r.vertexBlend) << r.name;
        EXPECT_EQ(newNaming, r.newNaming) << r.name;
        EXPECT_EQ(o.o_t_version, 17);
        EXPECT_EQ(o.transfer, GM_blend_transfer_topol_yes_c);
    }
    bool n = false;
    // Version 13 as in the last row but without the fourth argument: vertex_blend stays 0, so the
    // version alone does not switch it on.
    EXPECT_EQ(RoundFixBlendsOptions(13, 10, RoundSetbacks{}, nullptr, &n).vertex_blend, 0);
}

TEST(RoundSetbacksTest, ValidVerticesAndTheSetbackTable) {
    const int b = RoundPipelineBlock();
    const std::vector<int> all = Ask(GM_BODY_ask_edges, b);
    TAG_LIST sets[1];
    for (int e : all) sets[0].Add(e);
    const double radii[1] = {4.0};
    const int corner = VertexAt(b, 40, 0, 0);
    // A vertex is valid when the edges that meet there are all in the set; here all twelve edges
    // of the block are.
    EXPECT_TRUE(IsValidVertex(corner, &sets[0]));
    TAG_LIST partial;
    for (int e : Ask(GM_VERTEX_ask_edges, corner)) partial.Add(e);
    // Two of the three edges at the corner remain, which is enough to make the vertex invalid.
    partial.Remove(partial[0]);
    EXPECT_FALSE(IsValidVertex(corner, &partial));  // a fourth (here: third) edge is not rounded

    // Code 115, kind 119, value 0.5 on radius 4: 2 at both ends of every edge.
    TAG_LIST lists[1];
    // One entry per pair of edge and end, so an edge can appear twice with different distances.
    std::vector<SetbackEntry> table;
    int fe = 0;
    // Three header values come first: the format (1.0) and the number of records, then a third
    // value left at 0. Each record adds a code, a kind and a value, so one record needs 3 + 3 = 6
    // values and two need 9.
    const double values115[6] = {1.0, 1.0, 0.0, 115, 119, 0.5};
    ASSERT_EQ(BuildSetbackTable(1, sets, radii, 1, lists, 6, values115, nullptr, &table, &fe), S_OK);
    // Twelve edges with two ends each give 24 entries, each 0.5 x 4 = 2.
    EXPECT_EQ(table.size(), 24u);
    for (const SetbackEntry& e : table) EXPECT_DOUBLE_EQ(e.distance, 2.0);
    // Code 116 replaces the same (edge, end) pairs and adds nothing.
    lists[0].Add(corner);
    const double values[9] = {1.0, 2.0, 0.0, 115, 119, 0.5, 116, 0, 3.0};
    // List i belongs to record i: the code-115 record gets the empty first list, and the code-116
    // record gets the corner in the second.
    TAG_LIST two[2];
    two[1].Add(corner);
    ASSERT_EQ(BuildSetbackTable(1, sets, radii, 2, two, 9, values, nullptr, &table, &fe), S_OK);
    EXPECT_EQ(table.size(), 24u);
    int replaced = 0;
    for (const SetbackEntry& e : table) replaced += e.distance == 3.0;
    // Three edges meet at the corner, so three entries change. With kind 0 the 3.0 is taken as it
    // is; scaled by the radius it would be 12.
    EXPECT_EQ(replaced, 3);
    // Excluded vertices get no code-115 setbacks.
    TAG_LIST excluded;
    excluded.Add(corner);
    ASSERT_EQ(BuildSetbackTable(1, sets, radii, 1, lists, 6, values115, &excluded, &table, &fe), S_OK);
    // The three edge ends at the excluded corner drop out: 24 - 3 = 21. The corner is also in the
    // record's own list, which does not restrict code 115.
    EXPECT_EQ(table.size(), 21u);
    // Code 117: the vertex on one edge, always absolute.
    TAG_LIST one[1];
    // This record's list must hold both the edge and the vertex, since together they name the one
    // edge end to set.
    one[0].Add(EdgeAt(b, 40, 0, 5));
    one[0].Add(corner);
    const double values117[6] = {1.0, 1.0, 0.0, 117, 119, 1.5};
    ASSERT_EQ(BuildSetbackTable(1, sets, radii, 1, one, 6, values117, nullptr, &table, &fe), S_OK);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].edge, EdgeAt(b, 40, 0, 5));
    // Scaled by the radius 4, as kind 119 does under code 115, this would be 6.
    EXPECT_DOUBLE_EQ(table[0].distance, 1.5);
    // Another format: no setbacks; wrong counts: 503.
    const double other[6] = {2.0, 1.0, 0.0, 115, 119, 0.5};
    ASSERT_EQ(BuildSetbackTable(1, sets, radii, 1, lists, 6, other, nullptr, &table, &fe), S_OK);
    // The table still held the code-117 entry before this call, so an empty result also shows that
    // old entries are cleared.
    EXPECT_TRUE(table.empty());
    // Neither count has the form 3 + 3n. Both are below the array's real length of 6, so the test
    // itself never offers more values than exist.
    for (int count : {4, 5}) {
        fe = 0;
        EXPECT_EQ(BuildSetbackTable(1, sets, radii, 1, lists, count, values115, nullptr, &table, &fe), E_FAIL);
        EXPECT_EQ(fe, 503) << count;
    }
    fe = 0;
    // The header announces two records, which would need 9 values, but only 6 are passed.
    const double header[6] = {1.0, 2.0, 0.0, 115, 119, 0.5};
    EXPECT_EQ(BuildSetbackTable(1, sets, radii, 1, lists, 6, header, nullptr, &table, &fe), E_FAIL);
    EXPECT_EQ(fe, 503);
}

TEST(RoundSetbacksTest, EdgeSetQueries) {
    const int b = RoundPipelineBlock();
    // The front and right edges of the bottom, which meet at (40, 0, 0). That shared vertex must
    // not be reported as an end of the chain.
    const int e1 = EdgeAt(b, 20, 0, 0), e2 = EdgeAt(b, 40, 15, 0);
    TAG_LIST chain;
    chain.Add(e1);
    chain.Add(e2);
    int ends[2] = {0, 0};
    ASSERT_EQ(GetChainEndVertices(&chain, ends), S_OK);
    std::vector<int> want{VertexAt(b, 0, 0, 0), VertexAt(b, 40, 30, 0)};
    std::vector<int> got{ends[0], ends[1]};
    // Both pairs are sorted because the test does not depend on which end comes first.
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    TAG_LIST empty;
    EXPECT_EQ(GetChainEndVertices(&empty, ends), E_FAIL);
    TAG_LIST mixed, edges, vertices;
    mixed.Add(e1);
    mixed.Add(VertexAt(b, 0, 0, 0));
    // The result is 1 while the list holds a vertex besides the edge, and 0 once only the edge is
    // left.
    EXPECT_EQ(SplitEdgesAndVertices(&mixed, &edges, &vertices), 1);
    mixed.Remove(VertexAt(b, 0, 0, 0));
    EXPECT_EQ(SplitEdgesAndVertices(&mixed, &edges, &vertices), 0);
    TAG_LIST sets[2];
    sets[1].Add(e2);
    const double radii[2] = {1.0, 3.0};
    // The edge is in the second set, so it takes the second radius; an edge in no set gives 0.0
    // and no error.
    EXPECT_EQ(GetRadiusOfEdge(2, sets, radii, e2), 3.0);
    EXPECT_EQ(GetRadiusOfEdge(2, sets, radii, e1), 0.0);
}

TEST(RoundPointsTest, ZeroRadiusInsideAnEdgeSplitsIt) {
    const int b = RoundPipelineBlock();
    const int e = EdgeAt(b, 40, 0, 5);
    const tagGPosition at{40, 0, 4};
    // Radius 2 goes first because it leaves the edge whole. The 0.0 pass splits the edge in the
    // body, so in the other order the second pass would start on a piece.
    for (double r : {2.0, 0.0}) {
        TAG_LIST edges;
        edges.Add(e);
        VariableRadiusPoint rec;
        ASSERT_EQ(PlaceVariableRadiusPoints(&edges, 1, &at, &r, &rec, 1), 0);
        EXPECT_EQ(rec.edge, e);
        EXPECT_NEAR(rec.distance, 0.0, 1e-9);
        // On a split the new piece is added to the caller's list, which grows from one edge to
        // two, while the record still names the original edge.
        EXPECT_EQ(edges.ValidCount(), r == 0.0 ? 2 : 1) << r;
    }
    TAG_LIST none;
    // With no edge to place the point on, the result is 9999 even though the arrays are null.
    EXPECT_EQ(PlaceVariableRadiusPoints(&none, 1, nullptr, nullptr, nullptr, 0), 9999);
}

// Gathers the arguments of one JMApiRound call on an unnamed body. The vectors sets, kinds and
// radii run in parallel and the call gets only the size of sets, so they should grow through Add
// alone. Run leaves its results in featureError and warning.
struct ApiCall {
    std::vector<TAG_LIST> sets;
    std::vector<double> kinds, radii;
    std::vector<double> endRadii;  // of two-radius sets, one per set
    int body = 0;
    unsigned version = 13;
    int featureError = 0, warning = 0;
    HRESULT Run() {
        RoundOptions o;
        InitRoundOptions(&o, 'B', 'D', 'G');
        // The count of end radii is passed on its own, and an empty vector goes in as null with
        // count 0. The -1 is the naming id that leaves the result unnamed.
        return JMApiRound(nullptr, static_cast<int>(sets.size()), sets.data(), kinds.data(), radii.data(), 0, nullptr,
                          static_cast<int>(endRadii.size()), endRadii.empty() ? nullptr : endRadii.data(), &o, body,
                          &featureError, &warning, -1, version, 10, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr);
    }
    // The list may also hold a vertex: a two-radius set names its start vertex this way, next to
    // its edges.
    void Add(std::vector<int> edges, double kind, double radius) {
        TAG_LIST l;
        for (int e : edges) l.Add(e);
        sets.push_back(l);
        kinds.push_back(kind);
        radii.push_back(radius);
    }
};

TEST(RoundPipelineTest, GroupsOutcomesAndWarnings) {
    {
        const int b = RoundPipelineBlock();
        ApiCall c;
        c.body = b;
        c.Add({EdgeAt(b, 40, 0, 5)}, 1.0, 2.0);
        // Radius 35 cannot fit at this edge, because one of its two faces is only 30 wide.
        c.Add({EdgeAt(b, 0, 30, 5)}, 1.0, 35.0);
        EXPECT_EQ(c.Run(), S_OK);
        // One set succeeded and one did not, so the call returns S_OK and reports the loss only as
        // a warning.
        EXPECT_EQ(c.warning, 579);
        // A round of a right-angled edge takes r^2 (1 - pi/4) per unit of length. For radius 2
        // that is 4 - pi = 0.858, so the 10 long edge loses 8.58 and 11991.42 remains.
        EXPECT_NEAR(BodyVolume(b), 12000 - 10 * (4 - kPi), 1e-6);
    }
    {
        const int b = RoundPipelineBlock();
        ApiCall c;
        c.body = b;
        c.Add({EdgeAt(b, 0, 30, 5)}, 1.0, 35.0);
        // The same oversized set with no other set beside it: now the call fails, and the reason
        // is in featureError.
        EXPECT_EQ(c.Run(), E_FAIL);
        EXPECT_EQ(c.featureError, 581);  // the radius does not fit the faces
        EXPECT_NEAR(BodyVolume(b), 12000, 1e-9);
    }
    {
        // One empty set: nothing is handed to a blend setting, no success.
        const int b = RoundPipelineBlock();
        ApiCall c;
        c.body = b;
        c.Add({}, 1.0, 2.0);
        EXPECT_EQ(c.Run(), E_FAIL);
        EXPECT_EQ(c.featureError, 586);
        EXPECT_NEAR(BodyVolume(b), 12000, 1e-9);
    }
    {
        // A two-radius set whose start vertex is off its chain: 9999, the block as it was.
        const int b = RoundPipelineBlock();
        ApiCall c;
        c.body = b;
        // Stays 0 unless the vertex at (0, 30, 10) is found, which the ASSERT after the loop
        // checks before the tag is used.
        int far = 0;
        for (int v : Ask(GM_BODY_ask_vertices, b)) {
            tagGPosition p{};
            FsAskVertexPosition(v, &p);
            if (std::hypot(p.x, p.y - 30, p.z - 10) < 1e-9) far = v;
        }
        ASSERT_NE(far, 0);
        // Radius 1 is the start radius at the given vertex, and the end radius of 3 is passed
        // separately. The edge has its ends at (40, 0, 0) and (40, 0, 10), so the vertex is not on
        // it.
        c.Add({EdgeAt(b, 40, 0, 5), far}, 2.0, 1.0);
        c.endRadii = {3.0};
        EXPECT_EQ(c.Run(), E_FAIL);
        EXPECT_EQ(c.featureError, 9999);
        EXPECT_NEAR(BodyVolume(b), 12000, 1e-9);
    }
    {
        // A set of kind 3.0 alone: its group blends nothing.
        const int b = RoundPipelineBlock();
        ApiCall c;
        c.body = b;
        c.Add({EdgeAt(b, 40, 0, 5)}, 3.0, 2.0);
        EXPECT_EQ(c.Run(), E_FAIL);
    }
    {
        // Edges of two bodies in one set: two groups, each on its own body.
        const int a = RoundPipelineBlock(), b = RoundPipelineBlock();
        ApiCall c;
        // Only the first body is named here, yet both must change: each group takes its body from
        // its edges.
        c.body = a;
        c.Add({EdgeAt(a, 40, 0, 5), EdgeAt(b, 40, 0, 5)}, 1.0, 2.0);
        EXPECT_EQ(c.Run(), S_OK);
        EXPECT_NEAR(BodyVolume(a), 12000 - 10 * (4 - kPi), 1e-6);
        EXPECT_NEAR(BodyVolume(b), 12000 - 10 * (4 - kPi), 1e-6);
    }
}

TEST(RoundPipelineTest, StaleBlendIsRemovedAndAPartialChainIsAFault) {
    const int b = RoundPipelineBlock();
    const int stale = EdgeAt(b, 0, 0, 5);
    int n = 0;
    int* out = nullptr;
    // This only marks the edge with a blend and makes no face yet, as an interrupted earlier
    // operation would leave it.
    ASSERT_EQ(GM_EDGE_set_blend_constant(1, &stale, 1.0, nullptr, &n, &out), GM_ERR_OK);
    GM_MEMORY_free(out);
    ApiCall first;
    first.body = b;
    first.Add({EdgeAt(b, 40, 0, 5)}, 1.0, 2.0);
    ASSERT_EQ(first.Run(), S_OK);
    // Six faces plus one blend face; the stale blend would have made it 8.
    EXPECT_EQ(BodyFaceCount(b), 7);  // the stale blend was not made
    // The top edge of the front face now runs smoothly on round the corner.
    ApiCall second;
    second.body = b;
    // The round of radius 2 shortened this edge to run from x = 0 to 38, so its middle is at x =
    // 19.
    second.Add({EdgeAt(b, 19, 0, 10)}, 1.0, 1.0);
    EXPECT_EQ(second.Run(), E_FAIL);
    EXPECT_EQ(second.featureError, 582);  // a smooth chain blended only in part
    // The failed call leaves the result of the first round as it was.
    EXPECT_EQ(BodyFaceCount(b), 7);
}

TEST(RoundCompletionTest, NoBlendFaceAndUnnamedCompletion) {
    const int b = RoundPipelineBlock();
    TAG_LIST none;
    int warning = 0;
    EXPECT_EQ(JMCompleteRound(nullptr, &none, b, -1, &warning, RoundSetbacks{}, 13, 10, nullptr, nullptr, nullptr), 9999);
    const int e = EdgeAt(b, 40, 0, 5);
    int n = 0;
    int* out = nullptr;
    // The completion expects the blend to be set on the edge already, so the kernel is called
    // directly here in place of the pipeline.
    ASSERT_EQ(GM_EDGE_set_blend_constant(1, &e, 2.0, nullptr, &n, &out), GM_ERR_OK);
    GM_MEMORY_free(out);
    TAG_LIST edges, faces;
    edges.Add(e);
    EXPECT_EQ(JMCompleteRound(nullptr, &edges, b, -1, &warning, RoundSetbacks{}, 13, 10, &faces, nullptr, nullptr), 0);
    EXPECT_EQ(faces.ValidCount(), 1);
    faces.Reset();
    // With naming id -1 the blend face is made and returned but gets no name.
    EXPECT_FALSE(NmIsNamed(faces.Next()));
}

TEST(RoundCompletionTest, FinSenseKeyBytes) {
    const int b = RoundPipelineBlock();
    const int e = EdgeAt(b, 40, 0, 5);
    // The attribute has to be on the edge before the path is made, because the test looks for it
    // in the path's bytes.
    ASSERT_EQ(l_CreateTokenFinSenseAttribute(nullptr, e, 7, true, 0x01020304), S_OK);
    NmPath* path = nullptr;
    ASSERT_EQ(NmCreateEntityPath(e, b, nullptr, &path, nullptr, 0), S_OK);
    int length = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
    // The last four bytes are the argument 0x01020304 with its low byte first.
    const unsigned char key[7] = {1, 0, 1, 4, 3, 2, 1};
    // The key may stand anywhere in the path, so the test does not depend on what comes before it.
    EXPECT_NE(std::search(bytes, bytes + length, key, key + 7), bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
}

TEST(RoundDimensionTest, RadiusArcAcrossARightAngle) {
    const int b = RoundPipelineBlock();
    const int e = EdgeAt(b, 40, 0, 5);
    HostArcRecord arc{};
    HostPlaneRecord plane{};
    ASSERT_EQ(GetBlendRadiusDimensionGeometry(e, nullptr, 5.0, 11, &arc, &plane), S_OK);
    // corner P = (40, 0, 5): centre 5 from each face, 5 sqrt 2 from P
    EXPECT_NEAR(arc.center[0], 35, 1e-9);
    EXPECT_NEAR(arc.center[1], 5, 1e-9);
    EXPECT_NEAR(arc.center[2], 5, 1e-9);
    // The direction is added without scaling, so it must have the length of the radius. From the
    // centre (35, 5) it reaches (40, 5) or (35, 0), both 5 from the edge; a unit vector would end
    // elsewhere.
    const double tx = arc.center[0] + arc.xDirection[0], ty = arc.center[1] + arc.xDirection[1];
    EXPECT_NEAR(std::hypot(tx - 40, ty - 0), 5.0, 1e-9);  // a tangent point 5 from the edge
    // The radii to the two tangent points are at right angles, as the faces are. The absolute
    // value allows either sense of rotation.
    EXPECT_NEAR(std::abs(arc.endAngle - arc.startAngle), kPi / 2, 1e-9);
    // The arc lies in a plane across the vertical edge, so the normal is along z, in either
    // direction.
    EXPECT_NEAR(std::abs(plane.normal[2]), 1.0, 1e-9);
    // With radius 0 the call still succeeds, and the centre falls on the edge itself.
    ASSERT_EQ(GetBlendRadiusDimensionGeometry(e, nullptr, 0.0, 11, &arc, &plane), S_OK);
    EXPECT_NEAR(arc.center[0], 40, 1e-9);
    EXPECT_NEAR(arc.center[1], 0, 1e-9);

    TAG_LIST edges;
    edges.Add(e);
    int picked = 0;
    tagGPosition at{};
    // This point is 40 away from the only edge in the list, too far to pick it.
    const tagGPosition off{0, 0, 0};
    EXPECT_EQ(PickRoundDimensionEdge(&edges, &off, 9, &picked, &at), E_FAIL);
    // The upper end of the edge, which still counts as being on it.
    const tagGPosition top{40, 0, 10};
    EXPECT_EQ(PickRoundDimensionEdge(&edges, &top, 9, &picked, &at), S_OK);
    EXPECT_EQ(picked, e);
    // The point is the one that was just accepted and only the third argument differs. The edge
    // picked before must be cleared to 0, so a caller cannot go on with an old result.
    EXPECT_EQ(PickRoundDimensionEdge(&edges, &top, 7, &picked, &at), E_INVALIDARG);
    EXPECT_EQ(picked, 0);
}

}  // namespace
