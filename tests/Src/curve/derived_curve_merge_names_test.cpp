// The names of a merged derived curve made straight by the worker: a run of
// picked zigzag edges, each carrying its token (and its vertices theirs),
// merged into one edge that takes one name per picked edge in run order (a
// token met twice named once), the wire's ends named after the picked
// vertices there, and nothing made on the way left behind.
#include <gtest/gtest.h>

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "curve/DerivedCurve.h"
#include "frame/TokenAttributes.h"
#include "partition_snapshot.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

constexpr double kZzMm = 1e-3;

// A wire of n segments of 1 mm along x rising and falling 0.5 mm.
int ZigzagWire(int n) {
    std::vector<int> lines;
    std::vector<GM_interval_t> intervals;
    for (int i = 0; i < n; ++i) {
        const double y0 = (i % 2) * 0.5 * kZzMm, y1 = ((i + 1) % 2) * 0.5 * kZzMm;
        const double len = std::hypot(kZzMm, y1 - y0);
        GM_LINE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{i * kZzMm, y0, 0}};
        sf.basis_set.axis = GM_vector_t{{kZzMm / len, (y1 - y0) / len, 0}};
        int line = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        lines.push_back(line);
        intervals.push_back(GM_interval_t{{0, len}});
    }
    const GM_CURVE_make_wire_body_o_t options{1, 1e-6, 1, 0, 1, 0, 0};
    int wire = 0, count = 0;
    int* edges = nullptr;
    int* index = nullptr;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(n, lines.data(), intervals.data(), &options, &wire, &count, &edges, &index),
              GM_ERR_OK);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return wire;
}

std::vector<std::vector<unsigned char>> BoundKeys(int entity) {
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0;; ++i) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (NmAskBoundNameKey(entity, "DrvdCrvBndFunc", i, &length, &bytes) != S_OK) break;
        out.emplace_back(bytes, bytes + length);
        NmFreeBoundNameKey(bytes);
    }
    return out;
}

// The edge's end positions in x (mm), lower first.
std::pair<double, double> EndsInX(int edge) {
    int v[2] = {0, 0};
    GM_EDGE_ask_vertices(edge, v);
    double x[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        int point = 0;
        GM_POINT_sf_t sf{};
        GM_VERTEX_ask_point(v[k], &point);
        GM_POINT_ask(point, &sf);
        x[k] = sf.position.coord[0] / kZzMm;
    }
    return {std::min(x[0], x[1]), std::max(x[0], x[1])};
}

TEST(DerivedCurveMergeNames, OneNamePerPickedEdgeInRunOrder) {
    struct Case {
        const char* what;
        int edges;
        std::vector<int> tokens;  // per picked edge in run order (x)
    };
    const Case cases[] = {
        {"seven edges", 7, {11, 12, 13, 14, 15, 16, 17}},
        {"a token met twice is named once", 5, {21, 22, 21, 23, 24}},
        {"forty edges", 40, {}},
    };
    int def = 0;
    ASSERT_NE(JMMonikerTableGetAttribDef(&def), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<HostDocument> doc = HostDocument::Create();
        const int picked = ZigzagWire(c.edges);
        std::vector<int> edges = EdgesOrVertices(picked, GM_CLASS_edge);
        ASSERT_EQ(static_cast<int>(edges.size()), c.edges);
        std::sort(edges.begin(), edges.end(),
                  [](int a, int b) { return EndsInX(a).first < EndsInX(b).first; });
        std::vector<int> tokens = c.tokens;
        for (int i = static_cast<int>(tokens.size()); i < c.edges; ++i) tokens.push_back(100 + i);
        TAG_LIST edgeList, vertexList;
        for (int i = 0; i < c.edges; ++i) {
            GM_tag_t attrib = 0;
            const int value[2] = {edges[static_cast<std::size_t>(i)], tokens[static_cast<std::size_t>(i)]};
            ASSERT_EQ(GM_ATTRIB_create_empty(edges[static_cast<std::size_t>(i)], def, &attrib), GM_ERR_OK);
            ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 2, value), GM_ERR_OK);
            edgeList.AddNoCheck(edges[static_cast<std::size_t>(i)]);
            int v[2] = {0, 0};
            GM_EDGE_ask_vertices(edges[static_cast<std::size_t>(i)], v);
            vertexList.AddNoCheck(v[0]);
            vertexList.AddNoCheck(v[1]);
        }
        // The picked vertices carry tokens too, as the recompute gives them.
        for (int i = 0; i < vertexList.Count(); ++i) {
            int token = 0, tagged = 0;
            if (JMAttributeHasTokenAttribute(vertexList[i], &token, &tagged) == 1) {
                ASSERT_EQ(JMMonikerTableSetToken(vertexList[i], 500 + i), 0);
            }
        }
        GM_tag_t partition = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(picked, &partition), GM_ERR_OK);
        const PartitionSnapshot before = PartitionSnapshot::Of(partition);
        int wire = 0, error = 0;
        ASSERT_EQ(QXCreateDerivedCurve(doc->Domain(), 9, &edgeList, &vertexList, 1e-6, curve::kDerivedCurveMerge,
                                       &wire, &error),
                  S_OK);
        const std::vector<int> merged = EdgesOrVertices(wire, GM_CLASS_edge);
        ASSERT_EQ(merged.size(), 1u);
        // One name per picked edge in the run's order, each a one-token key;
        // a token met again is not named twice.
        // The run may be taken from either end.
        const auto keysOf = [](const std::vector<int>& order) {
            std::vector<std::vector<unsigned char>> keys;
            for (int t : order) {
                std::vector<unsigned char> key = curve::DerivedCurveNameKey({t});
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
            return keys;
        };
        const std::vector<std::vector<unsigned char>> got = BoundKeys(merged.front());
        EXPECT_TRUE(got == keysOf(tokens) || got == keysOf(std::vector<int>(tokens.rbegin(), tokens.rend())))
            << got.size() << " names";
        EXPECT_EQ(got.size(), keysOf(tokens).size());
        // The wire's two ends are named after the picked vertices there.
        for (int v : EdgesOrVertices(wire, GM_CLASS_vertex)) EXPECT_FALSE(BoundKeys(v).empty());
        // Nothing else made on the way (pieces, merged curves, the joined
        // wire) is left.
        GM_ENTITY_delete(1, &wire);
        // (Point entities the kernel made for vertex positions it was asked
        // are not counted.)
        for (int t : before.MadeSinceAndAlive()) {
            int cls = 0;
            GM_ENTITY_ask_class(t, &cls);
            EXPECT_EQ(cls, GM_CLASS_point) << "left: " << t;
        }
        GM_ENTITY_delete(1, &picked);
    }
}

}  // namespace
