// Guide curves and clamp maps of the lofted features: orientation and
// trimming of guide wires between the first and the last section, clamp
// maps read from entity and value inputs, the guide through an end's
// vertices, and one spline per guide.
#include <gtest/gtest.h>

#include <host/host.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "loft/LoftGuides.h"
#include "loft/LoftInputs.h"
#include "loft_test_kit.h"

using namespace lofttest;
using namespace tbhost;

namespace {

// An open polyline wire through the points.
int Polyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

// The wire's vertex at the point.
int VertexAt(int wire, const tagGPosition& p) {
    for (int v : AskTags(GM_BODY_ask_vertices, wire))
        if (Dist(At(v), p) < 1e-9) return v;
    return 0;
}

// The start and end positions of an edge, along the edge.
std::pair<tagGPosition, tagGPosition> Ends(int edge) {
    GM_tag_t v[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    return {At(v[0]), At(v[1])};
}

// Two squares (side 10) at z = 0 and z = 10 as the sections of a set.
class GuideTrimming : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(set_.Init(2));
        ASSERT_EQ(set_[0]->SetCrossSection(SquareWire(10, 0), 1, 30, 19), S_OK);
        ASSERT_EQ(set_[1]->SetCrossSection(SquareWire(10, 10), 1, 30, 19), S_OK);
    }
    // Orients and trims one guide whose vertices on the sections are at
    // the two corners (5, 5, 0) and (5, 5, 10).
    int Trim(int guide, bool trim = true) {
        int vertices[3] = {VertexAt(guide, P(5, 5, 0)), VertexAt(guide, P(5, 5, 10)), 0};
        EXPECT_NE(vertices[0], 0);
        EXPECT_NE(vertices[1], 0);
        int* arrays[1] = {vertices};
        return OrientAndTrimGuideCurves(&set_, 1, &guide, arrays, trim);
    }
    JMLoftCrossSections set_;
};

struct TrimCase {
    const char* name;
    std::vector<double> heights;  // the guide's points along the corner line, in wire order
    bool trim;
    size_t edgesKept;
};
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class GuideTrimCases : public GuideTrimming, public ::testing::WithParamInterface<TrimCase> {};

// The guide keeps the edges between the sections (with their tags), and
// runs from the first section to the last whichever way it was drawn.
TEST_P(GuideTrimCases, KeepsTheSpanBetweenTheSections) {
    const TrimCase& c = GetParam();
    std::vector<GM_vector_t> pts;
    for (double z : c.heights) pts.push_back(V(5, 5, z));
    const int guide = Polyline(pts);
    std::vector<int> inside;
    for (int e : AskTags(GM_BODY_ask_edges, guide)) {
        auto [a, b] = Ends(e);
        if (std::min(a.z, b.z) >= -1e-9 && std::max(a.z, b.z) <= 10 + 1e-9) inside.push_back(e);
    }
    ASSERT_EQ(Trim(guide, c.trim), 0);
    const std::vector<int> kept = AskTags(GM_BODY_ask_edges, guide);
    EXPECT_EQ(kept.size(), c.edgesKept);
    for (int e : inside) EXPECT_NE(std::find(kept.begin(), kept.end(), e), kept.end());
    // every edge runs upwards now
    for (int e : kept) {
        auto [a, b] = Ends(e);
        EXPECT_LT(a.z, b.z);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Guides, GuideTrimCases,
    ::testing::Values(TrimCase{"beyond_both_sections", {-5, 0, 10, 15}, true, 1},
                      TrimCase{"drawn_downwards", {15, 10, 5, 0, -5}, true, 2},
                      TrimCase{"exactly_the_span", {0, 5, 10}, true, 2},
                      TrimCase{"beyond_and_kept_whole", {-5, 0, 10, 15}, false, 3}),
    [](const ::testing::TestParamInfo<TrimCase>& i) { return std::string(i.param.name); });

// A guide of one edge is never trimmed; drawn from the last section to the
// first it is turned round, keeping its tag.
TEST_F(GuideTrimming, SingleEdgeGuideIsTurnedNotTrimmed) {
    const int guide = Polyline({V(5, 5, 10), V(5, 5, 0)});
    const int edge = FirstEdge(guide);
    ASSERT_EQ(Trim(guide), 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, guide), std::vector<int>{edge});
    auto [a, b] = Ends(edge);
    EXPECT_NEAR(a.z, 0, 1e-12);
    EXPECT_NEAR(b.z, 10, 1e-12);
}

// A sweep of one section along several paths: paths drawn either way come
// out flowing the same way from the section (a closed section: along its
// reversed normal; an open one: out of the section).
TEST(OneSectionGuides, FlowTheSameWayWhicheverWayDrawn) {
    struct Case {
        const char* name;
        bool openSection, secondBackwards;
    };
    const Case cases[] = {{"closed section, drawn alike", false, false},
                          {"closed section, drawn opposite", false, true},
                          {"open section, drawn opposite", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JMLoftCrossSections set;
        ASSERT_TRUE(set.Init(1));
        const int section = c.openSection ? Polyline({V(5, 5, 0), V(-5, 5, 0), V(-5, -5, 0)}) : SquareWire(10, 0);
        ASSERT_EQ(set[0]->SetCrossSection(section, 1, 30, 21), S_OK);
        int guides[2] = {Polyline({V(5, 5, 0), V(5, 5, 10)}),
                         c.secondBackwards ? Polyline({V(-5, -5, 10), V(-5, -5, 0)})
                                           : Polyline({V(-5, -5, 0), V(-5, -5, 10)})};
        ASSERT_EQ(OrientGuidesFor1SectionCase(21, 30, &set, 2, guides), S_OK);
        const double first = Ends(FirstEdge(guides[0])).second.z - Ends(FirstEdge(guides[0])).first.z;
        const double second = Ends(FirstEdge(guides[1])).second.z - Ends(FirstEdge(guides[1])).first.z;
        EXPECT_NEAR(std::fabs(first), 10, 1e-12);
        EXPECT_NEAR(second, first, 1e-12);
        if (c.openSection) {
            EXPECT_GT(first, 0);  // leaving the section
        }
    }
}

// The breadth-first search finds the edge that joins the two listed
// vertices and whether it runs against them.
TEST(GuideFlow, EdgeBetweenTheFirstTwoVertices) {
    const int guide = Polyline({V(0, 0, 0), V(0, 0, 1), V(0, 0, 2), V(0, 0, 3)});
    const int v1 = VertexAt(guide, P(0, 0, 1)), v2 = VertexAt(guide, P(0, 0, 2));
    for (bool forward : {true, false}) {
        int list[2] = {forward ? v1 : v2, forward ? v2 : v1};
        bool reverse = false;
        int edge = 0;
        ASSERT_EQ(IsWireFlowingAlongVertexList(guide, 0, 0, 2, list, &reverse, &edge), 0);
        ASSERT_NE(edge, 0);
        auto [a, b] = Ends(edge);
        EXPECT_NEAR(a.z, 1, 1e-12);
        EXPECT_NEAR(b.z, 2, 1e-12);
        EXPECT_EQ(reverse, !forward);
    }
    // two vertices apart: the search runs over the edge between them
    int list[2] = {VertexAt(guide, P(0, 0, 0)), VertexAt(guide, P(0, 0, 3))};
    bool reverse = true;
    int edge = 0;
    ASSERT_EQ(IsWireFlowingAlongVertexList(guide, 0, 0, 2, list, &reverse, &edge), 0);
    auto [a, b] = Ends(edge);
    EXPECT_NEAR(b.z, 3, 1e-12);
    EXPECT_FALSE(reverse);
}

// The guide through every vertex of a list: the first guide passes the
// first vertex only, the second all of them.
TEST(GuideThroughVertices, ChoosesTheGuideThroughAll) {
    const int a = Polyline({V(0, 0, 0), V(0, 0, 10)});
    const int b = Polyline({V(0, 0, 0), V(5, 0, 10)});
    const int vertexSource = Polyline({V(0, 0, 0), V(5, 0, 10)});
    TAG_LIST vertices;
    vertices.Add(VertexAt(vertexSource, P(0, 0, 0)));
    vertices.Add(VertexAt(vertexSource, P(5, 0, 10)));
    const int guides[2] = {a, b};
    int index = 7;
    ASSERT_EQ(FindGuideThroughVertices(2, guides, &vertices, &index), 0);
    EXPECT_EQ(index, 1);
    const int onlyFirst[1] = {a};
    ASSERT_EQ(FindGuideThroughVertices(1, onlyFirst, &vertices, &index), 0);
    EXPECT_EQ(index, -1);
    TAG_LIST none;
    ASSERT_EQ(FindGuideThroughVertices(2, guides, &none, &index), 0);
    EXPECT_EQ(index, 0);
}

// ---- clamp maps ----

class ClampMaps : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }
    JIDREF Value(double v) {
        IUnknown* object = nullptr;
        EXPECT_EQ(doc_->CreateValue(v, &object), S_OK);
        owned_.emplace_back(object);
        return JIDREF{object, IJValue::iid, 0};
    }
    JIDREF Vertices(const std::vector<int>& vertices) {
        auto s = doc_->AddSelection(vertices);
        IUnknown* proxy = static_cast<IJTopoProxy*>(s.Get());
        selections_.push_back(s);
        return JIDREF{proxy, IJTopoProxy::iid, 0};
    }
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<IUnknown>> owned_;
    std::vector<ComPtr<HostSelection>> selections_;
};

TEST_F(ClampMaps, CountsAndTheFirstEntityDecide) {
    const int wire = Polyline({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)});
    const int v0 = VertexAt(wire, P(0, 0, 0)), v1 = VertexAt(wire, P(1, 0, 0));
    // values only: the magnitude, no entries
    {
        JIDREF values[2] = {Value(2.5), Value(7)};
        double magnitude = 1.0;
        LoftClampMap map;
        EXPECT_EQ(GenerateClampConditionMap(2, 0, nullptr, values, &magnitude, &map), S_OK);
        EXPECT_DOUBLE_EQ(magnitude, 2.5);
        EXPECT_TRUE(map.empty());
    }
    // two entities and three values
    {
        JIDREF entities[2] = {JIDREF{nullptr, {}, 0}, Vertices({v0})};
        JIDREF values[3] = {Value(2), Value(3), Value(4)};
        double magnitude = 1.0;
        LoftClampMap map;
        EXPECT_EQ(GenerateClampConditionMap(3, 2, entities, values, &magnitude, &map), E_FAIL);
    }
    // the first entity present
    {
        JIDREF entities[2] = {Vertices({v0}), Vertices({v1})};
        JIDREF values[2] = {Value(2), Value(3)};
        double magnitude = 1.0;
        LoftClampMap map;
        EXPECT_EQ(GenerateClampConditionMap(2, 2, entities, values, &magnitude, &map), E_INVALIDARG);
        EXPECT_TRUE(map.empty());
    }
    // nothing at all leaves the magnitude
    {
        double magnitude = 1.5;
        LoftClampMap map;
        EXPECT_EQ(GenerateClampConditionMap(0, 0, nullptr, nullptr, &magnitude, &map), S_OK);
        EXPECT_DOUBLE_EQ(magnitude, 1.5);
    }
}

// Entries per vertex with the value at their index; the map answers the
// value at a vertex and its last value.
TEST_F(ClampMaps, EntriesGiveTheValueAtTheirVertices) {
    const int wire = Polyline({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)});
    const int v0 = VertexAt(wire, P(0, 0, 0)), v1 = VertexAt(wire, P(1, 0, 0)), v2 = VertexAt(wire, P(2, 0, 0));
    JIDREF entities[3] = {JIDREF{nullptr, {}, 0}, Vertices({v0, v1}), Vertices({v2})};
    JIDREF values[3] = {Value(0.5), Value(2), Value(3)};
    double magnitude = 1.0;
    LoftClampMap map;
    ASSERT_EQ(GenerateClampConditionMap(3, 3, entities, values, &magnitude, &map), S_OK);
    EXPECT_DOUBLE_EQ(magnitude, 0.5);
    ASSERT_EQ(map.size(), 3u);
    double at = -1;
    LoftClampMapValueAtVertex(v1, &at, &map);
    EXPECT_DOUBLE_EQ(at, 2);
    LoftClampMapValueAtVertex(v2, &at, &map);
    EXPECT_DOUBLE_EQ(at, 3);
    const int elsewhere = Polyline({V(9, 9, 9), V(9, 9, 10)});
    at = -1;
    LoftClampMapValueAtVertex(VertexAt(elsewhere, P(9, 9, 9)), &at, &map);
    EXPECT_DOUBLE_EQ(at, -1);
    double last = -1;
    LoftClampMapLastValue(&last, &map);
    EXPECT_DOUBLE_EQ(last, 3);
    LoftClampMap empty;
    LoftClampMapLastValue(&last, &empty);
    EXPECT_DOUBLE_EQ(last, 3);
}

// ---- one spline per guide ----

// A guide arc split into three edges becomes one spline shared by the
// three edges: they keep their tags, lie on the arc and share one curve
// shape (each edge a piece of the same B-curve).
TEST(GuideSplines, ChainBecomesOneCurve) {
    const int circle = Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 10);
    const int guide = CurveWire(circle, 0, M_PI);
    for (double a : {M_PI / 3, 2 * M_PI / 3}) {
        GM_POINT_sf_t sf{{{10 * std::cos(a), 10 * std::sin(a), 0}}};
        GM_tag_t point = 0, v = 0, e = 0;
        ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
        int target = 0;
        for (int edge : AskTags(GM_BODY_ask_edges, guide)) {
            auto [p, q] = Ends(edge);
            const double ap = std::atan2(p.y, p.x), aq = std::atan2(q.y, q.x);
            if (std::min(ap, aq) < a && a < std::max(ap, aq)) target = edge;
        }
        ASSERT_NE(target, 0);
        ASSERT_EQ(GM_EDGE_imprint_point(target, point, &v, &e), GM_ERR_OK);
    }
    const std::vector<int> before = AskTags(GM_BODY_ask_edges, guide);
    ASSERT_EQ(before.size(), 3u);
    int guides[1] = {guide};
    ASSERT_EQ(ConvertGuideWireGeometriesToSplines(1, guides, GUserText("Loft")), 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, guide), before);
    for (int e : before) {
        GM_tag_t curve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(e, &curve), GM_ERR_OK);
        int cls = 0;
        ASSERT_EQ(GM_ENTITY_ask_class(curve, &cls), GM_ERR_OK);
        EXPECT_EQ(cls, GM_CLASS_bcurve);
        GM_interval_t iv{};
        ASSERT_EQ(GM_EDGE_find_interval(e, &iv), GM_ERR_OK);
        for (int k = 0; k <= 4; ++k) {
            const GM_vector_t p = Eval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * k / 4);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 10, 1e-6);
        }
    }
    EXPECT_TRUE(pf::DebugCheckBody(guide, "guidespline"));
}

// A guide with a corner stays one: once its two edges share one spline,
// each edge's tangent at the corner is its own side of the spline's knot
// there, and the guide is not tangent continuous within 3 degrees.
TEST(GuideSplines, CornerSurvivesTheSharedSpline) {
    const int guide = Polyline({V(0, 0, 0), V(10, 0, 0), V(10, 10, 0)});
    int guides[1] = {guide};
    ASSERT_EQ(ConvertGuideWireGeometriesToSplines(1, guides, GUserText("Loft")), 0);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, guide);
    ASSERT_EQ(edges.size(), 2u);
    for (int e : edges) {
        GM_tag_t curve = 0;
        int cls = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(e, &curve), GM_ERR_OK);
        ASSERT_EQ(GM_ENTITY_ask_class(curve, &cls), GM_ERR_OK);
        EXPECT_EQ(cls, GM_CLASS_bcurve);
        GM_vector_t s{}, st{}, t{}, et{};
        ASSERT_EQ(GM_EDGE_find_end_tangents(e, &s, &st, &t, &et), GM_ERR_OK);
        // each edge is straight: the same tangent at both ends
        EXPECT_NEAR(st.coord[0] * et.coord[0] + st.coord[1] * et.coord[1] + st.coord[2] * et.coord[2], 1, 1e-9) << e;
    }
    EXPECT_FALSE(IsWireTangentContinuous(guide, 0.05235987756));
}

// The chain record counts the pieces: an edge apart from the others makes
// a second piece and is left out.
TEST(GuideSplines, ChainRecordCountsPieces) {
    const int a = Polyline({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    const int far = Polyline({V(5, 5, 5), V(6, 5, 5)});
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, a);
    GcGeometryHandle record{nullptr, 0, 0};
    int pieces = 0;
    ASSERT_EQ(pf::CurveRecordFromEdgeChain(edges, 1e-6, &record, &pieces), 0);
    EXPECT_EQ(pieces, 1);
    SgCurveData* data = nullptr;
    ASSERT_EQ(pf::CurveRecordFromHandle(record, SG_CURVE_clamped_bspline, &data), 0);
    tagGPosition start{};
    EXPECT_EQ(GcCurveFromData(data, &start), 0);
    EXPECT_LT(std::min(Dist(start, P(0, 0, 0)), Dist(start, P(1, 1, 0))), 1e-9);  // at an end of the chain
    pf::FreeCurveData(data);
    pf::FreeGeometryRecord(&record);
    edges.push_back(FirstEdge(far));
    ASSERT_EQ(pf::CurveRecordFromEdgeChain(edges, 1e-6, &record, &pieces), 0);
    EXPECT_EQ(pieces, 2);
    pf::FreeGeometryRecord(&record);
}

}  // namespace

namespace {

// An edge guide along the boundary of a square sheet, running through the
// start's vertex map under condition 50, gives one clamp record: the sheet's
// face, the guide's wire edge and the start magnitude; every guide edge
// carries its own tag, and a clamp edge lost later is found again by it.
TEST(GuideClamps, EdgeGuideThroughTheStartMapIsClamped) {
    const int sheet = LoopWire({V(0, 0, 0), V(10, 0, 0), V(10, 10, 0), V(0, 10, 0)});
    int nf = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(FirstEdge(sheet), 1, 0, &nf, &made), GM_ERR_OK);
    ASSERT_EQ(nf, 1);
    const int face = made[0];
    GM_MEMORY_free(made);
    int boundary = 0;
    for (int e : AskTags(GM_BODY_ask_edges, sheet)) {
        auto [a, b] = Ends(e);
        if (std::fabs(a.y) < 1e-9 && std::fabs(b.y) < 1e-9) boundary = e;
    }
    ASSERT_NE(boundary, 0);
    LoftGuideInput guides[1];
    guides[0].kind = 49;
    guides[0].edges.Add(boundary);
    TAG_LIST start, end;
    start.Add(VertexAt(sheet, P(0, 0, 0)));
    int wires[1] = {0};
    LoftGuideClamps clamps;
    ASSERT_EQ(GenerateGuideClampInformation(true, 1, wires, guides, &start, &end, 50, 0, 2.0, 1.0, nullptr, 0, &clamps),
              0);
    ASSERT_NE(wires[0], 0);
    ASSERT_EQ(clamps.records.size(), 1u);
    EXPECT_EQ(clamps.records[0].clamp, GM_LOFT_clamp_default);
    EXPECT_EQ(clamps.records[0].derivative, GM_LOFT_derivative_faces);
    EXPECT_EQ(clamps.guideIndex, std::vector<int>{0});
    EXPECT_EQ(clamps.faces[0], std::vector<int>{face});
    EXPECT_EQ(clamps.magnitudes[0], std::vector<double>{2.0});
    const std::vector<int> wireEdges = AskTags(GM_BODY_ask_edges, wires[0]);
    ASSERT_EQ(clamps.edges[0], wireEdges);
    GM_BODY_make_lofted_body_o_t options{};
    clamps.Store(&options);
    EXPECT_EQ(options.n_clamps, 1);
    EXPECT_EQ(options.clamps[0].n_entries, 1);
    EXPECT_EQ(options.clamps[0].faces[0], face);
    // the guide edge, split, keeps its tag on one piece; a lost tag would be
    // looked up through the attribute
    clamps.edges[0][0] = -5;  // stands for an edge that no longer exists
    ReplaceLostClampEdges(&clamps, wires);
    EXPECT_EQ(clamps.edges[0][0], -5);  // no edge remembers it
    // condition 171 asks for the alternative clamp token; no map: no record
    LoftGuideClamps other;
    int wires2[1] = {0};
    ASSERT_EQ(GenerateGuideClampInformation(true, 1, wires2, guides, &start, &end, 171, 0, 1.0, 1.0, nullptr, 0, &other),
              0);
    ASSERT_EQ(other.records.size(), 1u);
    EXPECT_EQ(other.records[0].clamp, GM_LOFT_clamp_alternative);
    LoftGuideClamps none;
    int wires3[1] = {0};
    ASSERT_EQ(GenerateGuideClampInformation(false, 1, wires3, guides, &start, &end, 50, 0, 1.0, 1.0, nullptr, 0, &none),
              0);
    EXPECT_TRUE(none.records.empty());
}

}  // namespace

namespace {

// The guide vertices of a sweep over two squares (z = 0 and z = 10): a path
// up the axis misses the squares and gets vertices where their planes cross
// it (imprinted, listed); a guide up a corner touches them and gets
// vertices there (imprinted on it, not listed: it is not the path).
TEST_F(GuideTrimming, SweepPathVerticesOnEverySection) {
    const int path = Polyline({V(0, 0, -5), V(0, 0, 15)});
    const int guide = Polyline({V(5, 5, -5), V(5, 5, 15)});
    int wires[2] = {path, guide};
    int pathVertices[2] = {0, 0}, guideVertices[2] = {0, 0};
    int* arrays[2] = {pathVertices, guideVertices};
    TAG_LIST imprinted;
    bool ranged = false;
    ASSERT_EQ(JMGetSweepPathVertices(1e-6, 2, wires, &set_, arrays, &imprinted, &ranged), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(pathVertices[i], 0);
        ASSERT_NE(guideVertices[i], 0);
        EXPECT_LT(Dist(At(pathVertices[i]), P(0, 0, 10.0 * i)), 1e-9) << i;
        EXPECT_LT(Dist(At(guideVertices[i]), P(5, 5, 10.0 * i)), 1e-9) << i;
    }
    EXPECT_EQ(imprinted.Count(), 2);
    EXPECT_FALSE(ranged);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, path).size(), 3u);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, guide).size(), 3u);
}

}  // namespace

namespace {

// A closed guide through the corner (5, 5) of both squares: drawn leaving
// the first section downwards, against the spine, it is turned round;
// drawn leaving it upwards, it stays. Trimmed, it keeps the edge up the
// corner between the sections.
TEST_F(GuideTrimming, ClosedGuideRunsWithTheSpine) {
    for (bool against : {true, false}) {
        SCOPED_TRACE(against ? "drawn against the spine" : "drawn with it");
        const int guide = against ? LoopWire({V(5, 5, 0), V(9, 9, -5), V(5, 5, 10)})
                                  : LoopWire({V(5, 5, 0), V(5, 5, 10), V(9, 9, -5)});
        const std::vector<int> before = AskTags(GM_BODY_ask_edges, guide);
        int corner = 0;  // the edge up the corner
        for (int e : before) {
            auto [a, b] = Ends(e);
            if (std::fabs(a.x - 5) < 1e-9 && std::fabs(b.x - 5) < 1e-9) corner = e;
        }
        ASSERT_NE(corner, 0);
        ASSERT_EQ(Trim(guide, false), 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, guide), before);
        auto [a, b] = Ends(corner);
        EXPECT_NEAR(a.z, 0, 1e-9);
        EXPECT_NEAR(b.z, 10, 1e-9);
        ASSERT_EQ(Trim(guide, true), 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, guide), std::vector<int>{corner});
    }
}

}  // namespace
