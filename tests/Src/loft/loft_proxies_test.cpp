// The proxy forms of the section and guide queries and the points of
// point and vertex inputs, on selections and profiles of a host document.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <vector>

#include "loft/LoftInputs.h"
#include "loft/LoftQueries.h"
#include "loft/LoftRecords.h"
#include "loft/LoftedFeature.h"
#include "loft/LoftVertexMaps.h"
#include "loft_test_kit.h"

using namespace lofttest;
using namespace tbhost;

namespace {

class LoftProxies : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        GM_PARTITION_set_current(doc_->Partition());
    }
    IUnknown* Select(const std::vector<int>& entities) {
        selections_.push_back(doc_->AddSelection(entities));
        return static_cast<IJTopoProxy*>(selections_.back().Get());
    }
    ComPtr<HostProfile> Profile(double z) {
        return doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    }
    int CurrentPartition() {
        int p = 0;
        EXPECT_EQ(GM_SESSION_ask_curr_partition(&p), GM_ERR_OK);
        return p;
    }
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostSelection>> selections_;
};

std::vector<int> LoftProxiesEdges(int body) { return AskTags(GM_BODY_ask_edges, body); }

// What the vertex-map relation handed its compute function: per argument,
// whether it is a list and its references.
struct RelationCall {
    std::vector<bool> lists;
    std::vector<std::vector<JIDREF>> refs;
    std::vector<double> sectionValues;  // per section entry: its value, or -1 when it is no value
    std::intptr_t passThrough = -1;
};
RelationCall g_call;
ReComputeFunction g_vertexMapCompute = nullptr;

HRESULT RecordingVertexMapCompute(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough) {
    g_call = RelationCall{};
    g_call.passThrough = reinterpret_cast<std::intptr_t>(passThrough);
    for (int i = 0; i < count; ++i) {
        const bool list = i > 0;  // the output first, then the two lists
        g_call.lists.push_back(list);
        if (list)
            g_call.refs.emplace_back(inputs[i].list.elements, inputs[i].list.elements + inputs[i].list.count);
        else
            g_call.refs.push_back({inputs[i].ref});
    }
    for (const JIDREF& r : count > 1 ? g_call.refs[1] : std::vector<JIDREF>{}) {
        double value = -1;
        if (ComPtr<IJValue> v = ComQuery<IJValue>(r.object)) v->GetValue(&value);
        g_call.sectionValues.push_back(value);
    }
    return g_vertexMapCompute(count, inputs, context, output, propertyCopy, passThrough);
}

}  // namespace

// One vertex gives its position and a tolerance of at least 1e-8; two
// points or none are refused; a missing input has no proxy.
TEST_F(LoftProxies, PointOfAProxy) {
    const int w = LoopWire({V(0, 0, 0), V(3, 0, 0), V(3, 4, 0)});
    const std::vector<int> vs = AskTags(GM_BODY_ask_vertices, w);
    ASSERT_EQ(vs.size(), 3u);
    tagGPosition at{}, expected{};
    double tolerance = 0;
    GM_vector_t v{};
    int pt = 0;
    ASSERT_EQ(GM_VERTEX_ask_point(vs[1], &pt), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    ASSERT_EQ(GM_POINT_ask(pt, &sf), GM_ERR_OK);
    v = sf.position;
    expected = P(v);
    ASSERT_EQ(JMGetPointFromProxy(Select({vs[1]}), &at, &tolerance), S_OK);
    EXPECT_LT(Dist(at, expected), 1e-12);
    EXPECT_GE(tolerance, 1e-8);
    EXPECT_EQ(JMGetPointFromProxy(Select({vs[0], vs[2]}), &at, nullptr), E_FAIL);
    EXPECT_EQ(JMGetPointFromProxy(Select({LoftProxiesEdges(w)[0]}), &at, nullptr), E_FAIL);
    EXPECT_EQ(JMGetPointFromProxy(nullptr, &at, nullptr), E_POINTER);
}

// Each selection against both queries: the valid-section query (closed and
// not) and the open-wire query.
TEST_F(LoftProxies, SectionQueriesOnSelections) {
    const int tri = LoopWire({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)});
    const GM_vector_t open[3] = {V(0, 0, 2), V(1, 0, 2), V(1, 1, 2)};
    int chain = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, open, &chain), GM_ERR_OK);
    // a T-junction: a third edge at one corner of a closed triangle
    const int t = LoopWire({V(5, 0, 0), V(6, 0, 0), V(5, 1, 0)});
    const GM_vector_t stem[2] = {V(5, 0, 0), V(4, 0, 0)};
    int stemWire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, stem, &stemWire), GM_ERR_OK);
    std::vector<int> tee = LoftProxiesEdges(t);
    tee.push_back(LoftProxiesEdges(stemWire)[0]);
    struct Row {
        const char* name;
        std::vector<int> entities;
        HRESULT validClosed, validAny, openWire;
    } rows[] = {
        {"one vertex", {AskTags(GM_BODY_ask_vertices, tri)[0]}, S_OK, S_OK, S_FALSE},
        {"closed triangle", LoftProxiesEdges(tri), S_OK, S_OK, S_FALSE},
        {"open chain", LoftProxiesEdges(chain), S_FALSE, S_OK, S_OK},
        {"T-junction", tee, S_FALSE, S_FALSE, S_FALSE},
        {"empty selection", {}, S_FALSE, S_FALSE, S_FALSE},
    };
    const int before = CurrentPartition();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        IUnknown* s = Select(r.entities);
        EXPECT_EQ(JMIsEdgeProxyValidCrossSection(1, s), r.validClosed);
        EXPECT_EQ(JMIsEdgeProxyValidCrossSection(0, s), r.validAny);
        EXPECT_EQ(JMIsEdgeProxyAnOpenWire(s), r.openWire);
        EXPECT_EQ(CurrentPartition(), before);
    }
    EXPECT_EQ(JMIsEdgeProxyValidCrossSection(0, nullptr), S_FALSE);
    EXPECT_EQ(JMIsEdgeProxyAnOpenWire(nullptr), S_FALSE);
    // the queries leave no body behind
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc_->Partition(), &n, &bodies), GM_ERR_OK);
    if (bodies) GM_MEMORY_free(bodies);
    EXPECT_EQ(n, 4);
}

// A loop split over two selections is closed; whole-body tells whether the
// selections hold every edge of the body.
TEST_F(LoftProxies, ProxyArrayClosed) {
    const int square = SquareWire(2, 0);
    const std::vector<int> e = LoftProxiesEdges(square);
    ASSERT_EQ(e.size(), 4u);
    IUnknown* parts[2] = {Select({e[0], e[1]}), Select({e[2], e[3]})};
    bool whole = false;
    EXPECT_EQ(JMIsProxyArrayClosed(JMProxyArray{parts, 2}, nullptr, &whole, 0, true), S_OK);
    EXPECT_TRUE(whole);
    IUnknown* three[2] = {Select({e[0], e[1]}), Select({e[2]})};
    EXPECT_EQ(JMIsProxyArrayClosed(JMProxyArray{three, 2}, nullptr, &whole, 0, true), S_FALSE);
    EXPECT_FALSE(whole);
    IUnknown* empty[1] = {Select({})};
    EXPECT_EQ(JMIsProxyArrayClosed(JMProxyArray{empty, 1}, nullptr, nullptr, 0, true), S_FALSE);
}

// Closure of a set of sections: a point profile goes with the closed
// sections after it; an open and a closed section disagree.
TEST_F(LoftProxies, AnyCrossSectionCurveOpen) {
    ComPtr<HostProfile> apex = Profile(5);
    apex->Point(tagGPosition{0, 0, 5});
    ComPtr<HostProfile> closed = Profile(0);
    closed->Rectangle(2, 1);
    const int loop = SquareWire(2, 3);
    const GM_vector_t open[3] = {V(0, 0, 2), V(1, 0, 2), V(1, 1, 2)};
    int chain = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, open, &chain), GM_ERR_OK);
    int isOpen = -1;
    IUnknown* pointFirst[3] = {static_cast<IJProfile*>(apex.Get()), static_cast<IJProfile*>(closed.Get()),
                               Select(LoftProxiesEdges(loop))};
    EXPECT_EQ(JMIsAnyCrossSectionCurveOpen(JMProxyArray{pointFirst, 3}, &isOpen), S_FALSE);
    EXPECT_EQ(isOpen, 0);
    IUnknown* mixed[2] = {Select(LoftProxiesEdges(chain)), static_cast<IJProfile*>(closed.Get())};
    EXPECT_EQ(JMIsAnyCrossSectionCurveOpen(JMProxyArray{mixed, 2}, &isOpen), E_FAIL);
    IUnknown* opens[2] = {Select(LoftProxiesEdges(chain)), Select(LoftProxiesEdges(chain))};
    EXPECT_EQ(JMIsAnyCrossSectionCurveOpen(JMProxyArray{opens, 2}, &isOpen), S_OK);
    EXPECT_EQ(isOpen, 1);
    IUnknown* withNull[2] = {Select(LoftProxiesEdges(chain)), nullptr};
    EXPECT_EQ(JMIsAnyCrossSectionCurveOpen(JMProxyArray{withNull, 2}, &isOpen), E_FAIL);
}

// Tangency needs a smooth section: one edge, or tangent joints.
TEST_F(LoftProxies, TangencySupported) {
    const int circle = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 2), 0, 2 * M_PI);
    const GM_vector_t straight[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    int line = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, straight, &line), GM_ERR_OK);
    EXPECT_EQ(JMIsTangencySupportedForCrossSection(Select(LoftProxiesEdges(circle))), S_OK);
    EXPECT_EQ(JMIsTangencySupportedForCrossSection(Select(LoftProxiesEdges(line))), S_OK);
    EXPECT_EQ(JMIsTangencySupportedForCrossSection(Select(LoftProxiesEdges(SquareWire(2, 0)))), S_FALSE);
    EXPECT_EQ(JMIsTangencySupportedForCrossSection(nullptr), E_FAIL);
}

// A guide selection touches a section profile or selection where it meets
// it; the partition that was current is current again.
TEST_F(LoftProxies, GuideCurveMeetsSection) {
    ComPtr<HostProfile> base = Profile(0);
    base->Rectangle(2, 2);
    const GM_vector_t through[2] = {V(0, 0, 0), V(0, 0, 5)};
    const GM_vector_t beside[2] = {V(-1, -1, 0.5), V(-1, -1, 5)};
    int g1 = 0, g2 = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, through, &g1), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(2, beside, &g2), GM_ERR_OK);
    const int square = SquareWire(2, 5);
    int other = 0;
    ASSERT_EQ(GM_PARTITION_create_empty(&other), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_set_current(other), GM_ERR_OK);
    const int partition = doc_->Partition();
    IUnknown* profile = static_cast<IJProfile*>(base.Get());
    EXPECT_EQ(JMDoesLoftGuideCurveIntersectGivenCrossSection(Select(LoftProxiesEdges(g1)), profile, partition), 1);
    EXPECT_EQ(JMDoesLoftGuideCurveIntersectGivenCrossSection(Select(LoftProxiesEdges(g2)), profile, partition), 0);
    // the second guide ends at a corner of the upper square
    EXPECT_EQ(JMDoesLoftGuideCurveIntersectGivenCrossSection(Select(LoftProxiesEdges(g2)), Select(LoftProxiesEdges(square)), partition), 1);
    const int corner = AskTags(GM_BODY_ask_vertices, square)[0];
    EXPECT_EQ(JMDoesLoftGuideCurveIntersectGivenCrossSection(Select(LoftProxiesEdges(g1)), Select({corner}), partition), 0);
    EXPECT_EQ(JMDoesLoftGuideCurveIntersectGivenCrossSection(nullptr, profile, partition), 0);
    EXPECT_EQ(CurrentPartition(), other);
}

// A vertex map over three sections, the middle one without a proxy: the
// relation runs at once and the map hands out the three vertex inputs; a
// missing vertex or owner fails and leaves no map.
TEST_F(LoftProxies, VertexMapKeepsItsVertexInputs) {
    ComPtr<HostFeature> owner = doc_->AddFeature("Loft", 21, 3);
    std::vector<IUnknown*> sections, vertices;
    for (double z : {0.0, 5.0, 10.0}) {
        const int w = SquareWire(2, z);
        sections.push_back(z == 5.0 ? nullptr : Select(LoftProxiesEdges(w)));
        vertices.push_back(Select({AskTags(GM_BODY_ask_vertices, w)[0]}));
    }
    IUnknown* map = nullptr;
    g_vertexMapCompute = ReFindComputeFunction("JMVertexMapComputeFunc");
    ASSERT_NE(g_vertexMapCompute, nullptr);
    ReRegisterComputeFunction("JMVertexMapComputeFunc", &RecordingVertexMapCompute);
    const HRESULT made = JMCreateVertexMap(owner->GetUnknown(), 3, sections.data(), vertices.data(), &map);
    ReRegisterComputeFunction("JMVertexMapComputeFunc", g_vertexMapCompute);
    ASSERT_EQ(made, S_OK);
    ASSERT_TRUE(map);
    // "%>r%#<r%#<r%n": the map as output, n sections, n vertices, 0; every
    // entry flagged 0x80000000; the section without a proxy is a 0.0 value
    ASSERT_EQ(g_call.refs.size(), 3u);
    EXPECT_EQ(g_call.refs[0][0].object, map);
    EXPECT_TRUE(g_call.refs[0][0].iid == IJLoftSweepData::iid);
    EXPECT_EQ(g_call.passThrough, 0);
    for (size_t a = 1; a < 3; ++a) {
        ASSERT_EQ(g_call.refs[a].size(), 3u);
        for (const JIDREF& r : g_call.refs[a]) EXPECT_EQ(r.flags & 0x80000000u, 0x80000000u);
    }
    EXPECT_EQ(g_call.refs[1][0].object, sections[0]);
    EXPECT_TRUE(g_call.refs[1][0].iid == IJTopoProxy::iid);
    EXPECT_TRUE(g_call.refs[1][1].iid == IJValue::iid);
    EXPECT_EQ(g_call.sectionValues, (std::vector<double>{-1, 0.0, -1}));
    for (const JIDREF& r : g_call.refs[2]) EXPECT_TRUE(r.iid == IJTopoProxy::iid);
    ComPtr<IJLoftSweepData> data = ComQuery<IJLoftSweepData>(map);
    ASSERT_TRUE(data);
    int count = 0;
    ASSERT_EQ(data->GetMapPoints(0, nullptr, &count), S_OK);
    ASSERT_EQ(count, 3);
    IUnknown* points[3] = {};
    ASSERT_EQ(data->GetMapPoints(3, points, &count), S_OK);
    for (int i = 0; i < 3; ++i) {
        tagGPosition at{};
        EXPECT_EQ(JMGetPointFromProxy(points[i], &at, nullptr), S_OK);
        EXPECT_NEAR(at.z, 5.0 * i, 1e-12);
        points[i]->Release();
    }
    // the map lives in the owner's document
    IJDocumentManager* home = nullptr;
    EXPECT_EQ(ReGetOwningDocument(map, &home), S_OK);
    if (home) home->Release();
    map->Release();

    std::vector<IUnknown*> missing = vertices;
    missing[1] = nullptr;
    EXPECT_EQ(JMCreateVertexMap(owner->GetUnknown(), 3, sections.data(), missing.data(), &map), E_FAIL);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(JMCreateVertexMap(nullptr, 3, sections.data(), vertices.data(), &map), E_FAIL);
    EXPECT_EQ(JMCreateVertexMap(owner->GetUnknown(), 3, nullptr, vertices.data(), &map), E_INVALIDARG);
}

// A proxy of the vertex at either end of a profile element, found by the
// element's key; a key no element has fails.
TEST_F(LoftProxies, ProfileVertexProxyFromElementKey) {
    ComPtr<HostProfile> p = Profile(2);
    p->Rectangle(4, 3);  // keys 1 to 4: bottom, right, top, left
    IUnknown* profile = static_cast<IJProfile*>(p.Get());
    struct {
        const char* name;
        int key, end;
        tagGPosition expected;
    } rows[] = {{"start of the bottom", 1, 29, {0, 0, 2}},
                {"end of the bottom", 1, 30, {4, 0, 2}},
                {"end of the right", 2, 30, {4, 3, 2}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        IUnknown* proxy = nullptr;
        ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(profile, r.key, r.end, &proxy), S_OK);
        tagGPosition at{};
        ASSERT_EQ(JMGetPointFromProxy(proxy, &at, nullptr), S_OK);
        EXPECT_LT(Dist(at, r.expected), 1e-9);
        proxy->Release();
    }
    IUnknown* proxy = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(profile, 99, 29, &proxy), E_FAIL);
    EXPECT_EQ(proxy, nullptr);
    EXPECT_EQ(JMIsProfileProxy(profile), 1);
    EXPECT_EQ(JMIsProfileProxy(Select({})), 0);
}

// The end points of line and arc elements by key and end selector; a key
// that names no element leaves the point alone.
TEST_F(LoftProxies, ProfileElementEndPoints) {
    ComPtr<HostProfile> p = Profile(1);
    p->Line(P(0, 0, 1), P(4, 0, 1)).Arc(P(4, 0, 1), P(2, 2, 1), P(2, 0, 1)).Line(P(2, 2, 1), P(0, 0, 1));
    struct {
        const char* name;
        int key, end;
        tagGPosition expected;
    } rows[] = {{"start of the line", 1, 29, P(0, 0, 1)},
                {"start of the arc", 2, 29, P(4, 0, 1)},
                {"end of the arc", 2, 30, P(2, 2, 1)}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        tagGPosition at{};
        ASSERT_EQ(JMGetProfileElementEndPoint(p.Get(), r.key, r.end, &at), S_OK);
        EXPECT_LT(Dist(at, r.expected), 1e-12);
    }
    tagGPosition untouched = P(7, 7, 7);
    EXPECT_EQ(JMGetProfileElementEndPoint(p.Get(), 99, 29, &untouched), E_FAIL);
    EXPECT_LT(Dist(untouched, P(7, 7, 7)), 1e-12);
}

// Edge lists analysed as one chain: a square and a lone straight edge are
// planar, a square with a corner lifted out of its plane is not.
TEST_F(LoftProxies, EdgeListPlanarity) {
    struct {
        const char* name;
        int wire;
        HRESULT expected;
    } rows[] = {{"square", SquareWire(2, 1), S_OK},
                {"lifted corner", LoopWire({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0.01), V(0, 2, 0)}), S_FALSE}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TAG_LIST edges;
        for (int e : LoftProxiesEdges(r.wire)) edges.Add(e);
        EXPECT_EQ(JMIsEdgeListNonPlanar(&edges), r.expected);
    }
    TAG_LIST one;
    one.Add(LoftProxiesEdges(SquareWire(2, 1))[0]);
    EXPECT_EQ(JMIsEdgeListNonPlanar(&one), S_OK);
    TAG_LIST none;
    EXPECT_EQ(JMIsEdgeListNonPlanar(&none), E_FAIL);
}

// Edge sets resolve to their edges, the body of the first, the feature that
// owns them and its domain; profiles are skipped; a proxy without an owning
// feature, or one that finds nothing, fails.
TEST_F(LoftProxies, EntitiesFromInputProxies) {
    const int w = SquareWire(10, 0);
    const std::vector<int> edges = LoftProxiesEdges(w);
    auto owner = doc_->AddFeature("Base", 1, 13);
    auto owned = doc_->AddSelection(edges);
    owned->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
    auto profile = Profile(5);
    JIDREF inputs[2] = {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0},
                        {static_cast<IJTopoProxy*>(owned.Get()), IJTopoProxy::iid, 0}};
    const int kinds[2] = {loft::kKindProfile, loft::kKindEdgeSet};
    TAG_LIST lists[2];
    int bodies[2] = {-1, -1};
    IUnknown* features[2] = {nullptr, nullptr};
    IUnknown* domains[2] = {nullptr, nullptr};
    IntersectionCurveData curves[2];
    ASSERT_EQ(GetEntitiesFromInputProxies(nullptr, 2, kinds, inputs, 0, lists, bodies, features, domains, curves),
              S_OK);
    EXPECT_EQ(lists[0].Count(), 0);  // the profile is left alone
    EXPECT_EQ(bodies[0], -1);
    EXPECT_EQ(features[0], nullptr);
    ASSERT_EQ(lists[1].Count(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lists[1][k], edges[size_t(k)]);
    EXPECT_EQ(bodies[1], w);
    ComPtr<IUnknown> feature, domain;
    feature.Attach(features[1]);
    domain.Attach(domains[1]);
    EXPECT_EQ(feature.Get(), static_cast<IUnknown*>(static_cast<IJFeature*>(owner.Get())));
    EXPECT_NE(domain.Get(), nullptr);

    // No owning feature; nothing selected.
    auto orphan = doc_->AddSelection(edges);
    auto empty = doc_->AddSelection({});
    empty->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
    for (HostSelection* s : {orphan.Get(), empty.Get()}) {
        JIDREF one{static_cast<IJTopoProxy*>(s), IJTopoProxy::iid, 0};
        TAG_LIST list;
        int body = 0;
        IUnknown *f = nullptr, *d = nullptr;
        EXPECT_TRUE(FAILED(GetEntitiesFromInputProxies(nullptr, 1, &kinds[1], &one, 0, &list, &body, &f, &d, nullptr)));
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(d, nullptr);
    }
}
