// The derived curve through the relationship engine and the host stand-ins:
// the top edges of a stadium boss (lines of 20 mm, half circles of radius
// 5 mm, 10 mm high) and of a 40 x 30 mm block, joined and merged; the input
// errors; the names and direction records; and the edge sequences and merge
// on wires made directly.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_wire.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <featutil/fu_geometry.h>
#include <namingsvc/nm_testkit.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <numbers>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "curve/DerivedCurve.h"
#include "frame/TokenAttributes.h"
#include "partition_facts.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

constexpr double kDcMm = 1e-3;
constexpr int kDcInputs = 10;

double DcEdgeMm(int e) {
    int curve = 0;
    GM_interval_t t{};
    double length = 0;
    if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK)
        GM_CURVE_find_length(curve, t, &length);
    return length / kDcMm;
}

double DcWireMm(int body) {
    double sum = 0;
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) sum += DcEdgeMm(e);
    return sum;
}

// The edges of the body whose both ends lie at height z (mm).
std::vector<int> EdgesAtHeight(int body, double z) {
    std::vector<int> out;
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        bool top = true;
        for (int vertex : v) {
            if (!vertex) continue;
            int point = 0;
            GM_POINT_sf_t sf{};
            GM_VERTEX_ask_point(vertex, &point);
            GM_POINT_ask(point, &sf);
            if (std::fabs(sf.position.coord[2] - z * kDcMm) > 1e-9) top = false;
        }
        // A ring edge has no vertex: its curve's middle decides.
        int curve = 0;
        GM_interval_t t{};
        GM_vector_t mid{};
        if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK &&
            GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &mid) == GM_ERR_OK &&
            std::fabs(mid.coord[2] - z * kDcMm) > 1e-9)
            top = false;
        if (top) out.push_back(e);
    }
    return out;
}

// The curve class of the edge and, for a B-curve, its degree and rationality.
void CurveForm(int edge, int* cls, int* degree, bool* rational) {
    int curve = 0;
    GM_EDGE_ask_curve(edge, &curve);
    GM_ENTITY_ask_class(curve, cls);
    *degree = 0;
    *rational = false;
    if (*cls != GM_CLASS_bcurve) return;
    GM_BCURVE_sf_t sf{};
    GM_BCURVE_ask(curve, &sf);
    *degree = sf.degree;
    *rational = sf.is_rational != 0;
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot);
    GM_MEMORY_free(sf.knot_mult);
}

// A free wire of the curves over their intervals, pieces closer than the
// tolerance joined.
int CurvesWire(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals, double tolerance) {
    const GM_CURVE_make_wire_body_o_t options{1, tolerance, 1, 0, 1, 0, 0};
    int wire = 0, n = 0;
    int* edges = nullptr;
    int* index = nullptr;
    if (GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &options, &wire,
                                  &n, &edges, &index) != GM_ERR_OK)
        wire = 0;
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return wire;
}

int LineCurve(const GM_vector_t& at, const GM_vector_t& direction) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = at;
    sf.basis_set.axis = direction;
    int line = 0;
    GM_LINE_create(&sf, &line);
    return line;
}

int CircleCurve(double radius, const GM_vector_t& axis) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, axis, {{1, 0, 0}}};
    sf.radius = radius;
    int circle = 0;
    GM_CIRCLE_create(&sf, &circle);
    return circle;
}

// The edge's start and end as it runs.
std::array<GM_vector_t, 2> RunningEnds(int edge) {
    GM_vector_t ends[2]{};
    GM_logical_t sense = 1;
    GM_EDGE_ask_geometry(edge, 0, nullptr, nullptr, ends, nullptr, &sense);
    return sense ? std::array<GM_vector_t, 2>{ends[0], ends[1]} : std::array<GM_vector_t, 2>{ends[1], ends[0]};
}

double Gap(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

int FirstFace(int body) {
    int face = 0;
    GM_BODY_ask_first_face(body, &face);
    return face;
}

// The flags words of the direction records, in order.
std::vector<std::int32_t> Flags(const PersistentPairList& list) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < list.count; ++i) out.push_back(list.data[i].second);
    return out;
}

class DerivedCurve : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    void TearDown() override {
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // A stadium boss: straight sides of `side` mm, ends of radius 5, 10 high.
    ComPtr<HostFeature> Stadium(double side) {
        const double s = side * kDcMm, r = 5 * kDcMm;
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({0, 0, 0}, {s, 0, 0});
        p->Arc({s, 0, 0}, {s, 2 * r, 0}, {s, r, 0});
        p->Line({s, 2 * r, 0}, {0, 2 * r, 0});
        p->Arc({0, 2 * r, 0}, {0, 0, 0}, {0, r, 0});
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10 * kDcMm);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        features_.push_back(f);
        return f;
    }
    ComPtr<HostFeature> Block() {
        auto f = AddBaseBlock(doc_.Get(), 40 * kDcMm, 30 * kDcMm, 10 * kDcMm);
        features_.push_back(f);
        return f;
    }
    ArgTable::Ref Pick(HostFeature* owner, const std::vector<int>& edges) {
        auto s = doc_->AddSelection(edges);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ComPtr<HostFeature> Derived(const std::vector<ArgTable::Ref>& picked, double mode, int version = 1,
                                int count = kDcInputs, bool withFeature = true) {
        auto f = doc_->AddFeature("DerivedCurve", 1, version);
        auto args = std::make_unique<ArgTable>(count);
        if (withFeature) args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (!picked.empty()) args->List(3, picked);
        if (!std::isnan(mode) && count > 4) args->Value(4, mode);
        f->SetRecompute("QXDerivedCurveAssocFunction", std::move(args));
        features_.push_back(f);
        return f;
    }
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<IUnknown>> keep_;
};

}  // namespace

TEST_F(DerivedCurve, StadiumAndBlockTopEdgesJoinedAndMerged) {
    auto stadium = Stadium(20);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    const std::vector<int> stadiumTop = EdgesAtHeight(stadium->ResultBody(), 10);
    ASSERT_EQ(stadiumTop.size(), 4u);
    const double stadiumLength = 40 + 10 * std::numbers::pi;
    struct Case {
        const char* what;
        double mode;
        std::size_t edges;
        int cls, degree;
        bool rational;
    };
    const Case cases[] = {
        {"joined", 1, 4, 0, 0, false},
        {"merged", 2, 1, GM_CLASS_bcurve, 2, true},
        {"mode 2.9 truncated to a merge", 2.9, 1, GM_CLASS_bcurve, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Derived({Pick(stadium.Get(), stadiumTop)}, c.mode);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        ASSERT_NE(r.resultEntity, 0);
        const std::vector<int> edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        EXPECT_EQ(edges.size(), c.edges);
        EXPECT_NEAR(DcWireMm(r.resultEntity), stadiumLength, 1e-6);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        // The loop stays closed: the merged edge starts where it ends.
        const std::vector<int> ends = EdgesOrVertices(r.resultEntity, GM_CLASS_vertex);
        EXPECT_LE(ends.size(), c.edges);
        if (c.edges == 1) {
            const std::array<GM_vector_t, 2> run = RunningEnds(edges.front());
            EXPECT_LT(Gap(run[0], run[1]), 1e-9);
        }
        if (c.cls) {
            int cls = 0, degree = 0;
            bool rational = false;
            CurveForm(edges.front(), &cls, &degree, &rational);
            EXPECT_EQ(cls, c.cls);
            EXPECT_EQ(degree, c.degree);
            EXPECT_EQ(rational, c.rational);
        }
        for (int e : edges) EXPECT_TRUE(NmIsNamed(e));
        for (int v : EdgesOrVertices(r.resultEntity, GM_CLASS_vertex)) EXPECT_TRUE(NmIsNamed(v));
        // One direction record per picked edge, and the part body untouched.
        EXPECT_EQ(f->PersistentPairs().count, 4);
        EXPECT_EQ(EdgesOrVertices(stadium->ResultBody(), GM_CLASS_edge).size(), 12u);
        // No token is left on the picked edges.
        for (int e : stadiumTop) {
            int token = 0, tagged = 0;
            EXPECT_EQ(JMAttributeHasTokenAttribute(e, &token, &tagged), 1);
        }
    }
    // The block's three top edges (40, 30, 40) merge into one straight-sided
    // curve of degree 1.
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    std::vector<int> top = EdgesAtHeight(block->ResultBody(), 10);
    ASSERT_EQ(top.size(), 4u);
    std::sort(top.begin(), top.end(), [](int a, int b) { return DcEdgeMm(a) > DcEdgeMm(b); });
    // Drop one of the 30 mm edges: 40 + 30 + 40 remain, one open run.
    top.pop_back();
    auto f = Derived({Pick(block.Get(), top)}, 2);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const std::vector<int> edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(DcEdgeMm(edges.front()), 110, 1e-6);
    int cls = 0, degree = 0;
    bool rational = true;
    CurveForm(edges.front(), &cls, &degree, &rational);
    EXPECT_EQ(cls, GM_CLASS_bcurve);
    EXPECT_EQ(degree, 1);
    EXPECT_FALSE(rational);
    // The two 40 mm edges alone are two runs: two straight edges kept as
    // lines, one per run.
    const std::vector<int> apart = {top[0], top[1]};
    ASSERT_NEAR(DcEdgeMm(apart[0]) + DcEdgeMm(apart[1]), 80, 1e-9);
    auto two = Derived({Pick(block.Get(), apart)}, 2);
    const RecomputeResult t = doc_->Recompute(two.Get());
    ASSERT_EQ(t.status, S_OK);
    const std::vector<int> runs = EdgesOrVertices(t.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(runs.size(), 2u);
    for (int e : runs) {
        EXPECT_NEAR(DcEdgeMm(e), 40, 1e-6);
        CurveForm(e, &cls, &degree, &rational);
        EXPECT_EQ(cls, GM_CLASS_line);
    }
}

TEST_F(DerivedCurve, InputErrorsPostTheirCodesAndLeaveThePart) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    const std::vector<int> top = EdgesAtHeight(body, 10);
    enum class Picked { kNothing, kTopEdges, kFace, kEmptySelection };
    struct Case {
        const char* what;
        Picked pick;
        double mode;
        int count;
        int featureError;
        bool withFeature = true;
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"no picked edges", Picked::kNothing, 1, kDcInputs, 3100},
        {"no mode", Picked::kTopEdges, none, kDcInputs, 3101},
        {"mode 0.5 truncated to 0", Picked::kTopEdges, 0.5, kDcInputs, 3102},
        {"mode 3", Picked::kTopEdges, 3, kDcInputs, 3102},
        {"nine inputs", Picked::kTopEdges, 1, 9, kFeatureErrorGeneric},
        {"eleven inputs", Picked::kTopEdges, 1, 11, kFeatureErrorGeneric},
        {"a picked face", Picked::kFace, 1, kDcInputs, 3100},
        {"a selection resolving to no edge", Picked::kEmptySelection, 1, kDcInputs, 3100},
        {"no feature input", Picked::kTopEdges, 1, kDcInputs, 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ArgTable::Ref> picked;
        if (c.pick == Picked::kTopEdges) picked.push_back(Pick(block.Get(), top));
        if (c.pick == Picked::kFace) picked.push_back(Pick(block.Get(), {FirstFace(body)}));
        if (c.pick == Picked::kEmptySelection) picked.push_back(Pick(block.Get(), {}));
        auto f = Derived(picked, c.mode, 1, c.count, c.withFeature);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(EdgesOrVertices(body, GM_CLASS_edge).size(), 12u);
    }
}

TEST_F(DerivedCurve, DirectionRecordsTurnTheWireBack) {
    auto stadium = Stadium(20);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    const std::vector<int> top = EdgesAtHeight(stadium->ResultBody(), 10);
    auto f = Derived({Pick(stadium.Get(), top)}, 1);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    PersistentPairList& list = f->PersistentPairs();
    ASSERT_EQ(list.count, 4);
    std::vector<std::int32_t> first;
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.data[i].second & ~curve::kDerivedCurveAgainst, curve::kDerivedCurveDirectionBase);
        first.push_back(list.data[i].second);
    }
    // Regenerated as it is, every relation stays.
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(list.count, 4);
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.data[i].second, first[static_cast<std::size_t>(i)]);
    // One record flipped: the next regeneration turns the whole closed wire
    // and writes every record flipped.
    list.data[0].second ^= curve::kDerivedCurveAgainst;
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(list.count, 4);
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list.data[i].second, first[static_cast<std::size_t>(i)] ^ curve::kDerivedCurveAgainst);
    EXPECT_NEAR(DcWireMm(r.resultEntity), 40 + 10 * std::numbers::pi, 1e-6);
    // The chain's first picked edge without a record: the second decides.
    const std::vector<std::int32_t> turned = Flags(list);
    const std::int32_t firstToken = list.data[0].first;
    list.data[0].first = 0x7fffffff;
    list.data[1].second ^= curve::kDerivedCurveAgainst;
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.data[0].first, firstToken);
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list.data[i].second, turned[static_cast<std::size_t>(i)] ^ curve::kDerivedCurveAgainst);
}

TEST_F(DerivedCurve, VersionZeroKeepsNoDirectionRecords) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    auto f = Derived({Pick(block.Get(), EdgesAtHeight(block->ResultBody(), 10))}, 1, 0);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(EdgesOrVertices(r.resultEntity, GM_CLASS_edge).size(), 4u);
    EXPECT_NEAR(DcWireMm(r.resultEntity), 140, 1e-6);
    EXPECT_EQ(f->PersistentPairs().count, 0);
}

TEST(DerivedCurveNames, KeyBytesAndAlgorithmNames) {
    EXPECT_EQ(curve::DerivedCurveNameKey({5}), (std::vector<unsigned char>{1, 2, 5, 0, 0, 0}));
    EXPECT_EQ(curve::DerivedCurveNameKey({}), (std::vector<unsigned char>{1}));
    EXPECT_EQ(curve::DerivedCurveNameKey({0x01020304, 7}).size(), 11u);
    EXPECT_STREQ(curve::GetDerivedCurveAlgorithmName(0), "Unknown Algorithm");
    EXPECT_STREQ(curve::GetDerivedCurveAlgorithmName(8), "Unknown Algorithm");
    EXPECT_STRNE(curve::GetDerivedCurveAlgorithmName(7), "Unknown Algorithm");
    EXPECT_EQ(curve::JMCreateTokenBasedUnknownAttributeForDerivedCurve(nullptr, 0, 0, {}), S_OK);
    double t = 0;
    EXPECT_EQ(curve::GetEdgeVertexTolerance(0, 1e-6, nullptr), 9999);
    (void)t;
}

// Edge sequences on free wires made from line curves: the turned edges and
// the runs.
TEST(DerivedCurveSequences, EdgesTurnedHeadToTail) {
    auto line = [](double x0, double y0, double x1, double y1) {
        GM_LINE_sf_t sf{};
        const double len = std::hypot(x1 - x0, y1 - y0);
        sf.basis_set.location = GM_vector_t{{x0, y0, 0}};
        sf.basis_set.axis = GM_vector_t{{(x1 - x0) / len, (y1 - y0) / len, 0}};
        int l = 0;
        GM_LINE_create(&sf, &l);
        return std::pair<int, GM_interval_t>{l, GM_interval_t{0, len}};
    };
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> lines;
        std::size_t sequences;
    };
    const Case cases[] = {
        {"one edge", {{0, 0, 1, 0}}, 1},
        {"start to start", {{0, 0, 1, 0}, {0, 0, 0, 1}}, 1},
        {"third end to end", {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}}, 1},
        {"two runs", {{0, 0, 1, 0}, {5, 5, 6, 5}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        for (const auto& l : c.lines) {
            auto [curve, t] = line(l[0], l[1], l[2], l[3]);
            curves.push_back(curve);
            intervals.push_back(t);
        }
        const GM_CURVE_make_wire_body_o_t options{1, 1e-6, 1, 0, 1, 0, 0};
        int wire = 0, n = 0;
        int* edges = nullptr;
        int* index = nullptr;
        ASSERT_EQ(GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                            &options, &wire, &n, &edges, &index),
                  GM_ERR_OK);
        GM_MEMORY_free(edges);
        GM_MEMORY_free(index);
        curve::EdgeSequenceList seqs;
        ASSERT_EQ(curve::BuildEdgeSequencesForDerivedCurve(wire, 1e-6, seqs), S_OK);
        ASSERT_EQ(seqs.size(), c.sequences);
        // Every sequence runs head to tail.
        for (const auto& seq : seqs)
            for (std::size_t i = 1; i < seq.size(); ++i) {
                GM_vector_t a[2]{}, b[2]{};
                GM_logical_t sa = 1, sb = 1;
                int ca = 0, cb = 0;
                GM_interval_t ta{}, tb{};
                GM_EDGE_ask_geometry(seq[i - 1], 0, &ca, nullptr, a, &ta, &sa);
                GM_EDGE_ask_geometry(seq[i], 0, &cb, nullptr, b, &tb, &sb);
                const GM_vector_t end = sa ? a[1] : a[0];
                const GM_vector_t start = sb ? b[0] : b[1];
                EXPECT_NEAR(std::hypot(end.coord[0] - start.coord[0], end.coord[1] - start.coord[1]), 0, 1e-9);
            }
        GM_ENTITY_delete(1, &wire);
    }
}

// Paths to the merged edge and to a vertex of the joined wire; the stadium's
// sides grow from 20 to 30 upstream and everything regenerates.
TEST_F(DerivedCurve, NamesFollowAnUpstreamEdit) {
    const double r = 5 * kDcMm;
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {20 * kDcMm, 0, 0});
    const int bottom = p->LastKey();
    p->Arc({20 * kDcMm, 0, 0}, {20 * kDcMm, 2 * r, 0}, {20 * kDcMm, r, 0});
    const int right = p->LastKey();
    p->Line({20 * kDcMm, 2 * r, 0}, {0, 2 * r, 0});
    const int top = p->LastKey();
    p->Arc({0, 2 * r, 0}, {0, 0, 0}, {0, r, 0});
    auto stadium = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(stadium.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10 * kDcMm);
    stadium->SetRecompute("JMProtrusionFunction", std::move(args));
    features_.push_back(stadium);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    const int part = stadium->ResultBody();
    // One picked element per top edge, each a stored path into the part.
    std::vector<ArgTable::Ref> picked;
    for (int e : EdgesAtHeight(part, 10)) {
        auto s = doc_->AddSelection({});
        s->SetPath(EntityPathBytes(e, part, doc_->Domain()));
        s->SetOwningFeature(static_cast<IJFeature*>(stadium.Get()));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        picked.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
    }
    ASSERT_EQ(picked.size(), 4u);
    auto merged = Derived(picked, 2);
    auto joined = Derived(picked, 1);
    RecomputeResult m = doc_->Recompute(merged.Get());
    RecomputeResult j = doc_->Recompute(joined.Get());
    ASSERT_EQ(m.status, S_OK);
    ASSERT_EQ(j.status, S_OK);
    const std::vector<int> mergedEdges = EdgesOrVertices(m.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(mergedEdges.size(), 1u);
    const auto edgePath = EntityPathBytes(mergedEdges.front(), m.resultEntity, doc_->Domain());
    const int vertex = EdgesOrVertices(j.resultEntity, GM_CLASS_vertex).front();
    const auto vertexPath = EntityPathBytes(vertex, j.resultEntity, doc_->Domain());
    ASSERT_FALSE(edgePath.empty());
    ASSERT_FALSE(vertexPath.empty());
    const std::vector<std::int32_t> records = Flags(merged->PersistentPairs());

    const double s = 30 * kDcMm;
    ASSERT_TRUE(p->Reshape(bottom, {0, 0, 0}, {s, 0, 0}));
    ASSERT_TRUE(p->Reshape(right, {s, 0, 0}, {s, 2 * r, 0}, {s, r, 0}));
    ASSERT_TRUE(p->Reshape(top, {s, 2 * r, 0}, {0, 2 * r, 0}));
    ASSERT_EQ(doc_->Regenerate(stadium.Get()).status, S_OK);
    m = doc_->Recompute(merged.Get());
    j = doc_->Recompute(joined.Get());
    EXPECT_EQ(m.featureError, 0);
    ASSERT_EQ(m.status, S_OK);
    ASSERT_EQ(j.status, S_OK);
    EXPECT_NEAR(DcWireMm(m.resultEntity), 60 + 10 * std::numbers::pi, 1e-6);
    EXPECT_NEAR(DcWireMm(j.resultEntity), 60 + 10 * std::numbers::pi, 1e-6);
    const std::vector<int> e = ResolveStoredPath(edgePath, m.resultEntity);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(DcEdgeMm(e.front()), 60 + 10 * std::numbers::pi, 1e-6);
    EXPECT_EQ(ResolveStoredPath(vertexPath, j.resultEntity).size(), 1u);
    // The merged curve kept its relation to every picked edge.
    const std::vector<std::int32_t> after = Flags(merged->PersistentPairs());
    EXPECT_EQ(after, records);
}

TEST_F(DerivedCurve, TrackingWithTwoProductsIsUnexpected) {
    int products[2] = {1, 2};
    int source = 3;
    GM_TOPOL_track_t record{GM_TRACK_created, 1, &source, 0, 2, products};
    const GM_TOPOL_track_r_t tracking{1, &record};
    EXPECT_EQ(curve::ProcessTrackingInformationForDerivedCurve(&tracking, doc_->Domain(), 1, false), E_UNEXPECTED);
    EXPECT_EQ(curve::ProcessTrackingInformationForDerivedCurve(nullptr, doc_->Domain(), 1, false), E_INVALIDARG);
}

// A wire vertex is named after a picked vertex exactly the tolerance away,
// not after one a little farther.
TEST_F(DerivedCurve, VertexNamedWithinTheTolerance) {
    auto wireAt = [](double x) {
        GM_LINE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{x, 0, 0}};
        sf.basis_set.axis = GM_vector_t{{0, 1, 0}};
        int line = 0, body = 0;
        GM_LINE_create(&sf, &line);
        GM_CURVE_make_wire_body(line, GM_interval_t{0, 0.01}, &body);
        return body;
    };
    struct Case {
        const char* what;
        double offset;
        bool named;
    };
    const Case cases[] = {{"exactly the tolerance", 1e-6, true}, {"a little farther", 1.01e-6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int wire = wireAt(0);
        const int picked = wireAt(c.offset);
        std::vector<int> vertices = EdgesOrVertices(picked, GM_CLASS_vertex);
        ASSERT_EQ(vertices.size(), 2u);
        for (int v : vertices) ASSERT_EQ(JMMonikerTableSetToken(v, 5), 0);
        ASSERT_EQ(curve::ProcessVertexInformation(wire, 1e-6, vertices, doc_->Domain(), 1), S_OK);
        for (int v : EdgesOrVertices(wire, GM_CLASS_vertex)) EXPECT_EQ(NmIsNamed(v) != 0, c.named);
        GM_ENTITY_delete(1, &wire);
        GM_ENTITY_delete(1, &picked);
    }
}

// With debug flag 23 the stadium's merge writes its sequence (four edges
// meeting tangent, closed) and the merged B-curve; without it nothing.
TEST_F(DerivedCurve, DumpOnlyUnderTheDebugFlag) {
    auto stadium = Stadium(20);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    const std::vector<int> top = EdgesAtHeight(stadium->ResultBody(), 10);
    const std::string file = JDiagnosticsDirectory() + "/DerivedCurveInfo.txt";
    std::remove(file.c_str());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(doc_->Recompute(Derived({Pick(stadium.Get(), top)}, 2).Get()).status, S_OK);
    EXPECT_FALSE(std::ifstream(file).good());

    setenv("TARNBROOK_DEBUG_FLAGS", "23", 1);
    const RecomputeResult r = doc_->Recompute(Derived({Pick(stadium.Get(), top)}, 2).Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Edge Sequence: 1\n"), std::string::npos);
    EXPECT_EQ(text.find("Edge Sequence: 2\n"), std::string::npos);
    EXPECT_NE(text.find("\tEdge set is closed.\n"), std::string::npos);
    EXPECT_NE(text.find("g1 continuous"), std::string::npos);
    EXPECT_NE(text.find("BSP Curve information\n"), std::string::npos);
    EXPECT_NE(text.find("B-Curve\nDegree 2\n"), std::string::npos);
    EXPECT_NE(text.find("Rational: yes\n"), std::string::npos);
    EXPECT_NE(text.find("just verifying the end result"), std::string::npos);
    std::remove(file.c_str());
}

// Opposed tangents read 180 degrees in the dump.
TEST(DerivedCurveDump, OpposedTangentsReadHalfATurn) {
    GM_LINE_sf_t a{}, b{};
    a.basis_set.location = GM_vector_t{{0, 0, 0}};
    a.basis_set.axis = GM_vector_t{{1, 0, 0}};
    b.basis_set.location = GM_vector_t{{1, 0, 0}};
    b.basis_set.axis = GM_vector_t{{-1, 0, 0}};
    int la = 0, lb = 0, wa = 0, wb = 0;
    GM_LINE_create(&a, &la);
    GM_LINE_create(&b, &lb);
    GM_CURVE_make_wire_body(la, GM_interval_t{0, 1}, &wa);
    GM_CURVE_make_wire_body(lb, GM_interval_t{0, 0.5}, &wb);
    const int ea = EdgesOrVertices(wa, GM_CLASS_edge).front(), eb = EdgesOrVertices(wb, GM_CLASS_edge).front();
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    ASSERT_NE(f, nullptr);
    curve::DumpEdgeSequence(f, 1, {ea, eb}, 1e-6);
    std::fclose(f);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_NE(text.find("180.000000000000 degrees\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tEdge set is open.\n"), std::string::npos);
    GM_ENTITY_delete(1, &wa);
    GM_ENTITY_delete(1, &wb);
}

// A cylinder's top circle, joined and merged: one closed edge of 20 pi.
TEST_F(DerivedCurve, CylinderTopCircle) {
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Arc({10 * kDcMm, 0, 0}, {-10 * kDcMm, 0, 0}, {0, 0, 0}).Arc({-10 * kDcMm, 0, 0}, {10 * kDcMm, 0, 0}, {0, 0, 0});
    auto cylinder = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(cylinder.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 20 * kDcMm);
    cylinder->SetRecompute("JMProtrusionFunction", std::move(args));
    features_.push_back(cylinder);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const std::vector<int> top = EdgesAtHeight(cylinder->ResultBody(), 20);
    ASSERT_FALSE(top.empty());
    for (double mode : {1.0, 2.0}) {
        SCOPED_TRACE(mode);
        auto f = Derived({Pick(cylinder.Get(), top)}, mode);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(DcWireMm(r.resultEntity), 20 * std::numbers::pi, 1e-6);
        if (mode == 2) {
            EXPECT_EQ(EdgesOrVertices(r.resultEntity, GM_CLASS_edge).size(), 1u);
        }
        EXPECT_EQ(f->PersistentPairs().count, static_cast<int>(top.size()));
    }
}

// Picked edges that cross or overlap one another make no curve: the feature
// refuses them before joining, and the bodies they lie on stay as they were.
TEST_F(DerivedCurve, CrossingAndOverlappingEdgesAreRefused) {
    auto stadium = Stadium(20);
    ASSERT_EQ(doc_->Recompute(stadium.Get()).status, S_OK);
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int stadiumBody = stadium->ResultBody(), blockBody = block->ResultBody();
    ASSERT_NE(stadiumBody, blockBody);
    // Straight top edges: the stadium's on y = 0 (x 0…20) and y = 10, the
    // block's on y = 0 (x 0…40) and x = 0 (y 0…30).
    auto straightAt = [](int body, auto&& pick) {
        for (int e : EdgesAtHeight(body, 10))
            if (pick(e)) return e;
        return 0;
    };
    auto along = [](int e, int axis, double at) {
        GM_tag_t curve = 0;
        int cls = 0;
        if (GM_EDGE_ask_curve(e, &curve) != GM_ERR_OK || GM_ENTITY_ask_class(curve, &cls) != GM_ERR_OK ||
            cls != GM_CLASS_line)
            return false;
        GM_interval_t t{};
        GM_EDGE_find_interval(e, &t);
        GM_vector_t a{}, b{};
        GM_CURVE_eval(curve, t.value[0], 0, &a);
        GM_CURVE_eval(curve, t.value[1], 0, &b);
        return std::abs(a.coord[axis] - at * kDcMm) < 1e-9 && std::abs(b.coord[axis] - at * kDcMm) < 1e-9;
    };
    const int stadiumFront = straightAt(stadiumBody, [&](int e) { return along(e, 1, 0); });
    const int stadiumBack = straightAt(stadiumBody, [&](int e) { return along(e, 1, 10); });
    const int blockFront = straightAt(blockBody, [&](int e) { return along(e, 1, 0); });
    const int blockLeft = straightAt(blockBody, [&](int e) { return along(e, 0, 0); });
    ASSERT_TRUE(stadiumFront && stadiumBack && blockFront && blockLeft);
    struct Case {
        const char* what;
        std::vector<int> stadiumEdges, blockEdges;
        int featureError;
        double mode;
    };
    const Case cases[] = {
        {"a shorter edge lying along a longer", {stadiumFront}, {blockFront}, 3107, 1},
        {"an end on the middle of another edge", {stadiumBack}, {blockLeft}, 3106, 1},
        {"merged, a shorter edge lying along a longer", {stadiumFront}, {blockFront}, 3107, 2},
        {"merged, an end on the middle of another edge", {stadiumBack}, {blockLeft}, 3106, 2},
    };
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(stadiumBody, &partition), GM_ERR_OK);
    const PartitionFacts before = PartitionFacts::Of(partition);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ArgTable::Ref> picked;
        if (!c.stadiumEdges.empty()) picked.push_back(Pick(stadium.Get(), c.stadiumEdges));
        if (!c.blockEdges.empty()) picked.push_back(Pick(block.Get(), c.blockEdges));
        auto f = Derived(picked, c.mode);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.resultEntity, 0);
        // Tags, amounts, attributes (no token left) and names of both bodies.
        ExpectSamePartition(before, PartitionFacts::Of(partition));
    }
}

// A plate half a micrometre thick: its upright edges are no longer than the
// feature's tolerance (1e-6). The checked wire maker refuses such an edge as
// collapsed, picked alone or with a top edge it meets (whose middle check
// would otherwise read it as overlapping): 3105, the plate as it was.
TEST_F(DerivedCurve, EdgesShorterThanTheToleranceAreDegenerate) {
    constexpr double kThin = 0.5e-6;
    auto plate = AddBaseBlock(doc_.Get(), 40 * kDcMm, 30 * kDcMm, kThin);
    features_.push_back(plate);
    ASSERT_EQ(doc_->Recompute(plate.Get()).status, S_OK);
    const int body = plate->ResultBody();
    const std::vector<int> edgesBefore = EdgesOrVertices(body, GM_CLASS_edge);
    const std::vector<int> verticesBefore = EdgesOrVertices(body, GM_CLASS_vertex);
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    const std::vector<int> bodiesBefore = PartitionBodies(partition);
    ASSERT_EQ(edgesBefore.size(), 12u);
    int upright = 0, top = 0;
    for (int e : edgesBefore)
        if (!upright && DcEdgeMm(e) < 1e-3) upright = e;
    ASSERT_NE(upright, 0);
    EXPECT_NEAR(DcEdgeMm(upright) * kDcMm, kThin, 1e-12);
    int ends[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(upright, ends), GM_ERR_OK);
    for (int e : edgesBefore) {
        if (e == upright || DcEdgeMm(e) < 1e-3) continue;
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        if (v[0] == ends[0] || v[0] == ends[1] || v[1] == ends[0] || v[1] == ends[1]) top = e;
    }
    ASSERT_NE(top, 0);
    struct Case {
        const char* what;
        std::vector<int> edges;
    };
    const Case cases[] = {{"the short edge alone", {upright}}, {"with an edge it meets", {top, upright}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Derived({Pick(plate.Get(), c.edges)}, 1);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 3105);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(EdgesOrVertices(body, GM_CLASS_edge), edgesBefore);
        EXPECT_EQ(EdgesOrVertices(body, GM_CLASS_vertex), verticesBefore);
        EXPECT_EQ(PartitionBodies(partition), bodiesBefore);
        f->SetRecompute("", nullptr);
    }
}

// Ends farther apart than the caller's tolerance but within the precision of
// the vertex they share still meet: the first edge, met start to start, is
// turned and the sequence runs head to tail within that precision.
TEST(DerivedCurveSequences, EndsWithinAVertexPrecisionMeet) {
    constexpr double kGap = 5e-6, kPrecision = 1e-5;
    const int a = LineCurve(GM_vector_t{{0, 0, 0}}, GM_vector_t{{1, 0, 0}});
    const int b = LineCurve(GM_vector_t{{0, kGap, 0}}, GM_vector_t{{0, 1, 0}});
    const int wire = CurvesWire({a, b}, {GM_interval_t{{0, 0.01}}, GM_interval_t{{0, 0.01}}}, kPrecision);
    ASSERT_NE(wire, 0);
    for (int v : EdgesOrVertices(wire, GM_CLASS_vertex)) ASSERT_EQ(GM_VERTEX_set_precision(v, kPrecision), GM_ERR_OK);
    curve::EdgeSequenceList seqs;
    ASSERT_EQ(curve::BuildEdgeSequencesForDerivedCurve(wire, 1e-6, seqs), S_OK);
    ASSERT_EQ(seqs.size(), 1u);
    ASSERT_EQ(seqs.front().size(), 2u);
    const auto first = RunningEnds(seqs.front()[0]), second = RunningEnds(seqs.front()[1]);
    EXPECT_LE(Gap(first[1], second[0]), kPrecision);
    // The run goes from one far end to the other.
    const GM_vector_t farA{{0.01, 0, 0}}, farB{{0, 0.01 + kGap, 0}};
    EXPECT_NEAR(std::min(Gap(first[0], farA) + Gap(second[1], farB), Gap(first[0], farB) + Gap(second[1], farA)), 0,
                1e-12);
    // Merged, the run is one curve from one far end to the other, the gap
    // closed.
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    seqs.clear();
    ASSERT_EQ(curve::MergeByModification(wire, 1e-6, seqs, curves, intervals), S_OK);
    ASSERT_EQ(curves.size(), 1u);
    GM_vector_t p{}, q{};
    ASSERT_EQ(GM_CURVE_eval(curves.front(), intervals.front().value[0], 0, &p), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_eval(curves.front(), intervals.front().value[1], 0, &q), GM_ERR_OK);
    EXPECT_NEAR(std::min(Gap(p, farA) + Gap(q, farB), Gap(p, farB) + Gap(q, farA)), 0, 1e-12);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(curves.front(), intervals.front(), &length), GM_ERR_OK);
    EXPECT_NEAR(length, 0.02, 2 * kGap);
    GM_ENTITY_delete(1, &wire);
}

// A straight one-edge sequence keeps its line and interval (nothing merged);
// two quarter arcs, the second running against its circle, merge into one
// curve that stays on the circle from end to end.
TEST(DerivedCurveMerge, OneLineKeptAndArcsAgainstTheirCircleMerged) {
    {
        const int line = LineCurve(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}});
        const int wire = CurvesWire({line}, {GM_interval_t{{0, 0.02}}}, 1e-6);
        ASSERT_NE(wire, 0);
        int edgeCurve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(EdgesOrVertices(wire, GM_CLASS_edge).front(), &edgeCurve), GM_ERR_OK);
        curve::EdgeSequenceList seqs;
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        ASSERT_EQ(curve::MergeByModification(wire, 1e-6, seqs, curves, intervals), S_OK);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves.front(), edgeCurve);
        EXPECT_NEAR(intervals.front().value[1] - intervals.front().value[0], 0.02, 1e-12);
        GM_ENTITY_delete(1, &wire);
    }
    constexpr double kR = 0.01;
    const double pi = std::numbers::pi;
    // Counter-clockwise (1, 0) -> (0, 1); the second circle runs clockwise,
    // so its arc from (-1, 0) to (0, 1) is joined against it.
    const int up = CircleCurve(kR, GM_vector_t{{0, 0, 1}});
    const int down = CircleCurve(kR, GM_vector_t{{0, 0, -1}});
    const int wire = CurvesWire({up, down}, {GM_interval_t{{0, pi / 2}}, GM_interval_t{{pi, 1.5 * pi}}}, 1e-6);
    ASSERT_NE(wire, 0);
    ASSERT_EQ(EdgesOrVertices(wire, GM_CLASS_edge).size(), 2u);
    curve::EdgeSequenceList seqs;
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    ASSERT_EQ(curve::MergeByModification(wire, 1e-6, seqs, curves, intervals), S_OK);
    ASSERT_EQ(seqs.size(), 1u);
    ASSERT_EQ(curves.size(), 1u);
    int cls = 0;
    GM_ENTITY_ask_class(curves.front(), &cls);
    EXPECT_EQ(cls, GM_CLASS_bcurve);
    const GM_interval_t t = intervals.front();
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(curves.front(), t, &length), GM_ERR_OK);
    EXPECT_NEAR(length, pi * kR, 1e-9);
    // On the circle throughout, the ends at (±R, 0), the middle at (0, R).
    for (int i = 0; i <= 16; ++i) {
        GM_vector_t p{};
        ASSERT_EQ(GM_CURVE_eval(curves.front(), t.value[0] + (t.value[1] - t.value[0]) * i / 16, 0, &p), GM_ERR_OK);
        EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), kR, 1e-9) << i;
        EXPECT_GE(p.coord[1], -1e-12) << i;
    }
    GM_vector_t a{}, b{};
    GM_CURVE_eval(curves.front(), t.value[0], 0, &a);
    GM_CURVE_eval(curves.front(), t.value[1], 0, &b);
    EXPECT_NEAR(std::fabs(a.coord[0]), kR, 1e-9);
    EXPECT_NEAR(a.coord[0] + b.coord[0], 0, 1e-9);
    GM_ENTITY_delete(1, &wire);
}

// A dot product of exactly 1e-8 between the picked edge's tangent and the
// wire's turns nothing, whichever relation the record holds; a wire running
// plainly against a record that says "with" is turned.
TEST_F(DerivedCurve, DirectionAtTheLimitTurnsNothing) {
    struct Case {
        const char* what;
        GM_vector_t direction;
        std::int32_t flags;
        bool turned;
    };
    const std::int32_t with = curve::kDerivedCurveDirectionBase;
    const std::int32_t against = with | curve::kDerivedCurveAgainst;
    const Case cases[] = {
        {"dot 1e-8, recorded with", {{1e-8, 1, 0}}, with, false},
        {"dot 1e-8, recorded against", {{1e-8, 1, 0}}, against, false},
        {"running against, recorded with", {{-1, 0, 0}}, with, true},
        {"running against, recorded against", {{-1, 0, 0}}, against, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int picked = CurvesWire({LineCurve(GM_vector_t{{0, 0, 0}}, GM_vector_t{{1, 0, 0}})},
                                      {GM_interval_t{{0, 0.01}}}, 1e-6);
        // The wire crosses the picked edge's middle.
        const int wire = CurvesWire({LineCurve(GM_vector_t{{0.005, 0, 0}}, c.direction)},
                                    {GM_interval_t{{-0.002, 0.002}}}, 1e-6);
        ASSERT_TRUE(picked && wire);
        const int edge = EdgesOrVertices(wire, GM_CLASS_edge).front();
        const auto before = RunningEnds(edge);
        PersistentPairList list;
        ASSERT_TRUE(list.Append(PersistentIntPair{-1, c.flags}));
        ASSERT_EQ(curve::MatchDerivedCurveDirections(EdgesOrVertices(picked, GM_CLASS_edge), &list, wire), 1);
        const auto after = RunningEnds(edge);
        EXPECT_EQ(Gap(before[0], after[0]) > 1e-9, c.turned);
        ASSERT_EQ(list.count, 1);
        GM_ENTITY_delete(1, &wire);
        GM_ENTITY_delete(1, &picked);
    }
}

namespace {

// +1 when the wire runs with the straight picked edge at its middle, -1
// against, 0 when no wire edge passes there.
int Relation(int picked, int wire) {
    const auto p = RunningEnds(picked);
    const GM_vector_t m{{0.5 * (p[0].coord[0] + p[1].coord[0]), 0.5 * (p[0].coord[1] + p[1].coord[1]),
                         0.5 * (p[0].coord[2] + p[1].coord[2])}};
    for (int e : EdgesOrVertices(wire, GM_CLASS_edge)) {
        const auto w = RunningEnds(e);
        if (std::fabs(Gap(w[0], m) + Gap(m, w[1]) - Gap(w[0], w[1])) > 1e-9) continue;
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += (p[1].coord[k] - p[0].coord[k]) * (w[1].coord[k] - w[0].coord[k]);
        return dot > 0 ? 1 : -1;
    }
    return 0;
}

}  // namespace

// Runs of three block edges (40 x 30 x 10, edges as the kernel orients
// them): along the top loop, where every edge runs on from the one before,
// and up a side and back along the top, where the wire must run against
// some of the picked edges. Each record holds the wire's real relation to
// its edge, before and after a regeneration, whatever order the edges are
// picked in.
TEST_F(DerivedCurve, DirectionRecordsFollowEachEdgesSense) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    // The edge between two corners (mm).
    auto between = [body](std::array<double, 3> a, std::array<double, 3> b) {
        const GM_vector_t p{{a[0] * kDcMm, a[1] * kDcMm, a[2] * kDcMm}}, q{{b[0] * kDcMm, b[1] * kDcMm, b[2] * kDcMm}};
        for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
            const auto ends = RunningEnds(e);
            if (std::min(Gap(ends[0], p) + Gap(ends[1], q), Gap(ends[0], q) + Gap(ends[1], p)) < 1e-9) return e;
        }
        return 0;
    };
    const int topFront = between({0, 0, 10}, {40, 0, 10}), topRight = between({40, 0, 10}, {40, 30, 10});
    const int topBack = between({40, 30, 10}, {0, 30, 10}), upLeft = between({0, 0, 0}, {0, 0, 10});
    const int upRight = between({40, 0, 0}, {40, 0, 10}), bottomFront = between({0, 0, 0}, {40, 0, 0});
    for (int e : {topFront, topRight, topBack, upLeft, upRight, bottomFront}) ASSERT_NE(e, 0);
    struct Case {
        const char* what;
        std::vector<int> edges;
    };
    const Case cases[] = {
        {"along the top", {topFront, topRight, topBack}},
        {"along the top, picked out of order", {topBack, topFront, topRight}},
        {"up, along and down", {upLeft, topFront, upRight}},
        {"round the front face", {bottomFront, upRight, topFront}},
        {"round the front face, picked out of order", {topFront, bottomFront, upRight}},
    };
    std::vector<int> againstPerCase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Derived({Pick(block.Get(), c.edges)}, 1);
        std::vector<std::int32_t> first;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            const RecomputeResult r = pass == 0 ? doc_->Recompute(f.Get()) : doc_->Regenerate(f.Get());
            ASSERT_EQ(r.status, S_OK);
            int against = 0;
            for (int e : c.edges) {
                const int relation = Relation(e, r.resultEntity);
                ASSERT_NE(relation, 0);
                against += relation < 0;
            }
            const PersistentPairList& list = f->PersistentPairs();
            ASSERT_EQ(list.count, 3);
            int recorded = 0;
            for (int i = 0; i < list.count; ++i) recorded += (list.data[i].second & curve::kDerivedCurveAgainst) != 0;
            EXPECT_EQ(recorded, against);
            // Regenerated, the curve keeps its direction.
            if (pass == 0) {
                againstPerCase.push_back(against);
                first = Flags(list);
            } else {
                EXPECT_EQ(Flags(list), first);
            }
        }
    }
    // The top loop runs head to tail: all with the wire or all against it;
    // the runs round a corner turn the wire against one or two edges.
    ASSERT_EQ(againstPerCase.size(), 5u);
    for (std::size_t i : {0u, 1u}) EXPECT_TRUE(againstPerCase[i] == 0 || againstPerCase[i] == 3);
    for (std::size_t i : {2u, 3u, 4u}) EXPECT_TRUE(againstPerCase[i] == 1 || againstPerCase[i] == 2);
}

// Three edges meeting at a corner of the block, merged: the chain of two
// becomes one curve through the corner and the third edge its own, 80 mm in
// all; the block keeps its faces, edges, attributes and names.
TEST_F(DerivedCurve, ThreeEdgesAtACornerMergeIntoTwoCurves) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    const int side = EdgesAtHeight(body, 10).front();
    int v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(side, v), GM_ERR_OK);
    std::vector<int> picked{side};
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
        int w[2] = {0, 0};
        GM_EDGE_ask_vertices(e, w);
        if (e != side && (w[0] == v[0] || w[1] == v[0])) picked.push_back(e);
    }
    ASSERT_EQ(picked.size(), 3u);
    double pickedMm = 0;
    for (int e : picked) pickedMm += DcEdgeMm(e);
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    PartitionFacts before = PartitionFacts::Of(partition);
    auto f = Derived({Pick(block.Get(), picked)}, 2);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(EdgesOrVertices(r.resultEntity, GM_CLASS_edge).size(), 2u);
    EXPECT_NEAR(DcWireMm(r.resultEntity), pickedMm, 1e-6);
    PartitionFacts after = PartitionFacts::Of(partition);
    const auto wire = std::find(after.bodies.begin(), after.bodies.end(), r.resultEntity);
    ASSERT_NE(wire, after.bodies.end());
    after.bodies.erase(wire);
    const std::vector<int> wireEdges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
    std::erase_if(after.entities, [&](const EntityFacts& e) {
        return std::find(wireEdges.begin(), wireEdges.end(), e.tag) != wireEdges.end();
    });
    ExpectSamePartition(before, after);
}

// Every picked edge and vertex carries its token while the wire is named: an
// entity found without one (its token gone before the names are made) fails
// the names with 12 in both modes, and the worker leaves the part as it was
// (the joined wire deleted). With every token there the same picks succeed.
TEST_F(DerivedCurve, AnEntityWithoutItsTokenFailsTheNames) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    const std::vector<int> top = EdgesAtHeight(body, 10);
    ASSERT_EQ(top.size(), 4u);
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    struct Case {
        const char* what;
        int mode;
        bool edgeToken, vertexToken;
        HRESULT status;
        int featureError;
    };
    const Case cases[] = {
        {"joined, every token there", 1, true, true, S_OK, 0},
        {"joined, an edge without its token", 1, false, true, curve::kDerivedCurveNoToken, 12},
        {"joined, a vertex without its token", 1, true, false, curve::kDerivedCurveNoToken, 12},
        {"merged, every token there", 2, true, true, S_OK, 0},
        {"merged, an edge without its token", 2, false, true, curve::kDerivedCurveNoToken, 12},
        {"merged, a vertex without its token", 2, true, false, curve::kDerivedCurveNoToken, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAG_LIST edges, vertices;
        std::vector<int> tokened;
        for (std::size_t i = 0; i < top.size(); ++i) {
            edges.AddNoCheck(top[i]);
            if (i > 0 || c.edgeToken) {
                ASSERT_EQ(JMMonikerTableSetToken(top[i], 10 + static_cast<int>(i)), 0);
            }
            int v[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(top[i], v), GM_ERR_OK);
            for (int vertex : v) {
                vertices.AddNoCheck(vertex);
                if (std::find(tokened.begin(), tokened.end(), vertex) != tokened.end()) continue;
                tokened.push_back(vertex);
                if (tokened.size() > 1 || c.vertexToken) {
                    ASSERT_EQ(JMMonikerTableSetToken(vertex, 20 + static_cast<int>(tokened.size())), 0);
                }
            }
        }
        const PartitionFacts before = PartitionFacts::Of(partition);
        int wire = 0, error = 0;
        EXPECT_EQ(QXCreateDerivedCurve(doc_->Domain(), 7, &edges, &vertices, 1e-6, c.mode, &wire, &error), c.status);
        EXPECT_EQ(error, c.featureError);
        if (c.status == S_OK) {
            ASSERT_NE(wire, 0);
            EXPECT_NEAR(DcWireMm(wire), 140, 1e-6);
            for (int e : EdgesOrVertices(wire, GM_CLASS_edge)) EXPECT_TRUE(NmIsNamed(e));
            GM_ENTITY_delete(1, &wire);
        } else {
            EXPECT_EQ(wire, 0);
        }
        ExpectSamePartition(before, PartitionFacts::Of(partition));
        JMDeleteTemporaryAttributeTokens(body);
        JMDeleteVertexTokenAttributes(body);
    }
}

// The edge wire maker makes only wire edges from picked edges (kind 21502);
// a record of another kind names nothing and never sets a status that a
// later name would overwrite, wherever it stands.
TEST_F(DerivedCurve, TrackingOfAnotherKindIsPassedOver) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    int source = EdgesAtHeight(body, 10).front();
    ASSERT_EQ(JMMonikerTableSetToken(source, 41), 0);
    struct Case {
        const char* what;
        std::vector<int> kinds;
        std::size_t names;
    };
    const Case cases[] = {
        {"another kind after the named edge", {GM_TRACK_created, GM_TRACK_modified}, 1},
        {"another kind before it", {GM_TRACK_split, GM_TRACK_created}, 1},
        {"another kind alone", {GM_TRACK_merged}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int wire = 0;
        ASSERT_EQ(GM_CURVE_make_wire_body(LineCurve(GM_vector_t{{0, 0, 0}}, GM_vector_t{{1, 0, 0}}),
                                          GM_interval_t{{0, 0.01}}, &wire),
                  GM_ERR_OK);
        int product = EdgesOrVertices(wire, GM_CLASS_edge).front();
        std::vector<GM_TOPOL_track_t> records;
        for (int kind : c.kinds) records.push_back(GM_TOPOL_track_t{kind, 1, &source, 0, 1, &product});
        const GM_TOPOL_track_r_t tracking{static_cast<int>(records.size()), records.data()};
        EXPECT_EQ(curve::ProcessTrackingInformationForDerivedCurve(&tracking, doc_->Domain(), 1, false), S_OK);
        std::size_t names = 0;
        for (int i = 0;; ++i) {
            int length = 0;
            unsigned char* bytes = nullptr;
            if (NmAskBoundNameKey(product, "DrvdCrvBndFunc", i, &length, &bytes) != S_OK) break;
            EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length), curve::DerivedCurveNameKey({41}));
            NmFreeBoundNameKey(bytes);
            ++names;
        }
        EXPECT_EQ(names, c.names);
        GM_ENTITY_delete(1, &wire);
    }
    JMDeleteTemporaryAttributeTokens(body);
}

// Name checks and the moniker table through the recompute: a result-name
// check item left unresolved (the naming service's test seam) fails with 12;
// a feature object without a moniker table fails before any work with no
// feature error. Either way no wire is left and the part is as it was.
TEST_F(DerivedCurve, UnresolvedNameCheckAndNoMonikerTable) {
    auto block = Block();
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    const int body = block->ResultBody();
    const std::vector<int> top = EdgesAtHeight(body, 10);
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    const PartitionFacts before = PartitionFacts::Of(partition);
    struct Case {
        const char* what;
        double mode;
        bool unresolved;
        int featureError;
    };
    const Case cases[] = {
        {"joined, an unresolved check item", 1, true, 12},
        {"merged, an unresolved check item", 2, true, 12},
        {"no moniker table", 1, false, kFeatureErrorNaming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Derived({Pick(block.Get(), top)}, c.mode);
        if (c.unresolved) ASSERT_EQ(NmTestUnresolveNextCheck(1), S_OK);
        else f->SetMonikerTable(nullptr);
        const RecomputeResult r = doc_->Recompute(f.Get());
        NmTestUnresolveNextCheck(0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        // The record names the wire made before the check (none without a
        // table); the bracket took it back.
        GM_logical_t alive = 0;
        if (c.unresolved) {
            EXPECT_EQ(GM_ENTITY_is(r.resultEntity, &alive), GM_ERR_OK);
            EXPECT_FALSE(alive);
        } else {
            EXPECT_EQ(r.resultEntity, 0);
        }
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(f->PersistentPairs().count, 0);
        ExpectSamePartition(before, PartitionFacts::Of(partition));
    }
}

// A cylinder's rim is a ring edge (no vertices): with debug flag 23 the merge
// writes its sequence with the ring line in place of the end tangents.
TEST_F(DerivedCurve, RingEdgeLineInTheDump) {
    auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Arc({10 * kDcMm, 0, 0}, {-10 * kDcMm, 0, 0}, {0, 0, 0}).Arc({-10 * kDcMm, 0, 0}, {10 * kDcMm, 0, 0}, {0, 0, 0});
    auto cylinder = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(cylinder.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 20 * kDcMm);
    cylinder->SetRecompute("JMProtrusionFunction", std::move(args));
    features_.push_back(cylinder);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const std::vector<int> rim = EdgesAtHeight(cylinder->ResultBody(), 20);
    ASSERT_EQ(rim.size(), 1u);
    int v[2] = {-1, -1};
    ASSERT_EQ(GM_EDGE_ask_vertices(rim.front(), v), GM_ERR_OK);
    ASSERT_EQ(v[0], 0);
    ASSERT_EQ(v[1], 0);
    const std::string file = JDiagnosticsDirectory() + "/DerivedCurveInfo.txt";
    std::remove(file.c_str());
    setenv("TARNBROOK_DEBUG_FLAGS", "23", 1);
    const RecomputeResult r = doc_->Recompute(Derived({Pick(cylinder.Get(), rim)}, 2).Get());
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(DcWireMm(r.resultEntity), 20 * std::numbers::pi, 1e-6);
    std::ifstream in(file);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    EXPECT_NE(text.find("Edge Sequence: 1\n\tEdgeId: 1\nedge is a ring edge - no vertices\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("when calling GM_EDGE_find_end_tangents"), std::string::npos);
}

// The direction record's range from a picked edge's middle may meet a wire
// vertex rather than an edge: the tangent then comes from the vertex's edge
// that spans the picked edge's two ends. No wire made from picked edges puts
// a vertex there, so the records are asked of wires made here: a picked
// polyline of six unit steps that passes back through its start at its
// middle, against a wire line from its start to its end (the line spans its
// ends: recorded with it, token -1 as it has none); and a straight picked
// edge against a wire of two lines meeting at its middle (no edge there spans
// its ends: E_FAIL, nothing recorded).
TEST_F(DerivedCurve, DirectionRangeMeetingAWireVertex) {
    auto polyline = [](const std::vector<std::array<double, 2>>& at) {
        std::vector<double> poles;
        for (const auto& p : at) poles.insert(poles.end(), {p[0] * kDcMm, p[1] * kDcMm, 0});
        std::vector<double> knots;
        std::vector<int> mult;
        for (std::size_t i = 0; i < at.size(); ++i) {
            knots.push_back(static_cast<double>(i));
            mult.push_back(i == 0 || i + 1 == at.size() ? 2 : 1);
        }
        GM_BCURVE_sf_t sf{};
        sf.degree = 1;
        sf.n_vertices = static_cast<int>(at.size());
        sf.vertex_dim = 3;
        sf.vertex = poles.data();
        sf.n_knots = static_cast<int>(knots.size());
        sf.knot_mult = mult.data();
        sf.knot = knots.data();
        int curve = 0, body = 0;
        EXPECT_EQ(GM_BCURVE_create(&sf, &curve), GM_ERR_OK);
        EXPECT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{0, static_cast<double>(at.size() - 1)}}, &body),
                  GM_ERR_OK);
        return body;
    };
    auto lineWire = [](const std::vector<std::array<double, 4>>& lines) {
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        for (const auto& l : lines) {
            const double len = std::hypot(l[2] - l[0], l[3] - l[1]);
            curves.push_back(LineCurve(GM_vector_t{{l[0] * kDcMm, l[1] * kDcMm, 0}},
                                       GM_vector_t{{(l[2] - l[0]) / len, (l[3] - l[1]) / len, 0}}));
            intervals.push_back(GM_interval_t{{0, len * kDcMm}});
        }
        return CurvesWire(curves, intervals, 1e-6);
    };
    // Every tangent of the polyline at its start and middle runs with the
    // line from (0, 0) to (5, 0).
    const int loop = polyline({{0, 0}, {1, 1}, {-1, 1}, {0, 0}, {1, -1}, {3, -1}, {5, 0}});
    const int spanning = lineWire({{0, 0, 5, 0}});
    const int straight = lineWire({{0, 0, 2, 0}});
    const int split = lineWire({{0, 0, 1, 0}, {1, 0, 2, 0}});
    ASSERT_TRUE(loop && spanning && straight && split);
    tagGPosition m{};
    const int loopEdge = EdgesOrVertices(loop, GM_CLASS_edge).front();
    ASSERT_EQ(FuEdgeMidPoint(loopEdge, &m), GM_ERR_OK);
    ASSERT_LT(std::hypot(m.x, m.y, m.z), 1e-12);
    PersistentPairList list;
    EXPECT_EQ(curve::RecordDerivedCurveDirections({loopEdge}, &list, spanning), 1);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.data[0].first, -1);
    EXPECT_EQ(list.data[0].second, curve::kDerivedCurveDirectionBase);
    EXPECT_EQ(curve::RecordDerivedCurveDirections({EdgesOrVertices(straight, GM_CLASS_edge).front()}, &list, split), E_FAIL);
    EXPECT_EQ(list.count, 0);
    for (int body : {loop, spanning, straight, split}) GM_ENTITY_delete(1, &body);
}
