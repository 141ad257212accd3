// Lofted and swept surface bodies and the lofted surface: section wires
// with their loft vertex attributes, chain order and edge flow, the
// "LSSurfBndFunc" keys of skinned bodies' edges, and the recompute of a
// lofted surface through the host as a modeller drives it.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "frame/MonikerTable.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftSectionVertexMarks.h"
#include "loft/LoftSkinning.h"
#include "loft/LoftSurfaceBody.h"
#include "loft/LoftSurfaceNaming.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftVertexMaps.h"
#include "loft/LoftedSurface.h"
#include "loft/SkinOut.h"
#include "loft_test_kit.h"
#include "test_numbers.h"

using namespace lofttest;
using namespace tbhost;

namespace {


// The {edge, code} pairs of a vertex's loft vertex attributes.
std::vector<std::pair<int, int>> CornerCodes(int vertex) {
    int count = 10, edges[10] = {}, codes[10] = {};
    EXPECT_EQ(loft::GetLoftVertexAttributes(vertex, &count, edges, codes), S_OK);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) out.push_back({edges[i], codes[i]});
    return out;
}

int LoftedSurfaceVertexAt(int body, tagGPosition p) {
    for (int v : AskTags(GM_BODY_ask_vertices, body)) {
        tagGPosition q{};
        pf::VertexPosition(v, &q);
        if (Dist(p, q) < 1e-9) return v;
    }
    return 0;
}

std::vector<unsigned char> KeyOf(const TokenList& tokens, const TokenList& ids) {
    return tb::frame::BuildTokenKey(&tokens, &ids);
}

std::vector<unsigned char> Le(int v) {
    return {(unsigned char)(v & 0xff), (unsigned char)((v >> 8) & 0xff), (unsigned char)((v >> 16) & 0xff),
            (unsigned char)((v >> 24) & 0xff)};
}

// Key bytes from (tag, value) elements.
std::vector<unsigned char> Key(std::vector<std::pair<int, int>> elements) {
    std::vector<unsigned char> k{1};
    for (auto [tag, value] : elements) {
        k.push_back((unsigned char)tag);
        for (unsigned char b : Le(value)) k.push_back(b);
    }
    return k;
}

}  // namespace

// ---- section wires ------------------------------------------------------------------------

// An open wire of three edges walked from either end, a closed square from
// a corner: the codes say which edge leaves (4) and arrives (5) at every
// corner; the chain order follows from the start vertex.
TEST(LoftSectionWires, CornerCodesAndChainOrder) {
    int open = 0;
    const GM_vector_t pts[] = {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(2, 1, 0)};
    ASSERT_EQ(GM_TEST_make_polyline(4, pts, &open), GM_ERR_OK);
    const std::vector<int> chain = ChainEdges(open);
    ASSERT_EQ(chain.size(), 3u);
    int s = 0, e = 0;
    ASSERT_EQ(loft::MarkSectionWireVertices(open, P(0, 0, 0), 1e-8, &s, &e), S_OK);
    EXPECT_EQ(s, LoftedSurfaceVertexAt(open, P(0, 0, 0)));
    EXPECT_EQ(e, LoftedSurfaceVertexAt(open, P(2, 1, 0)));
    EXPECT_EQ(CornerCodes(s), (std::vector<std::pair<int, int>>{{chain[0], 4}}));
    EXPECT_EQ(CornerCodes(LoftedSurfaceVertexAt(open, P(1, 0, 0))),
              (std::vector<std::pair<int, int>>{{chain[0], 5}, {chain[1], 4}}));
    EXPECT_EQ(CornerCodes(e), (std::vector<std::pair<int, int>>{{chain[2], 5}}));

    // chain order from either end; a vertex inside the wire gives a short chain
    std::vector<int> edges = {chain[2], chain[0], chain[1]};
    EXPECT_EQ(JMOrderLoftCSEdges(s, 3, edges.data()), 0);
    EXPECT_EQ(edges, chain);
    edges = {chain[1], chain[0], chain[2]};
    EXPECT_EQ(JMOrderLoftCSEdges(e, 3, edges.data()), 0);
    EXPECT_EQ(edges, (std::vector<int>{chain[2], chain[1], chain[0]}));
    EXPECT_EQ(JMOrderLoftCSEdges(LoftedSurfaceVertexAt(open, P(1, 1, 0)), 3, edges.data()), 3);

    TAG_LIST list;
    for (int x : chain) list.Add(x);
    int a = 0, b = 0;
    EXPECT_EQ(JMIsEdgeListOpen(&list, &a, &b), 1);
    EXPECT_EQ(std::min(a, b), std::min(s, e));
    EXPECT_EQ(std::max(a, b), std::max(s, e));
    tagGPosition start{};
    double tol = 0;
    ASSERT_EQ(loft::GetEdgeChainStartPoint(&list, &start, &tol), S_OK);
    EXPECT_LT(Dist(start, P(0, 0, 0)), 1e-12);
    EXPECT_GE(tol, 1e-8);

    // closed: start and end are one vertex, every corner one 4 and one 5
    const int square = SquareWire(2, 0);
    ASSERT_EQ(loft::MarkSectionWireVertices(square, P(-1, -1, 0), 1e-8, &s, &e), S_OK);
    EXPECT_EQ(s, e);
    for (int v : AskTags(GM_BODY_ask_vertices, square)) {
        std::vector<std::pair<int, int>> c = CornerCodes(v);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].second + c[1].second, 9);
    }
    TAG_LIST ring;
    for (int x : AskTags(GM_BODY_ask_edges, square)) ring.Add(x);
    EXPECT_EQ(JMIsEdgeListOpen(&ring, &a, &b), 0);
    EXPECT_EQ(a, 0);
    edges = AskTags(GM_BODY_ask_edges, square);
    EXPECT_EQ(JMOrderLoftCSEdges(s, 4, edges.data()), 0);
    int ends[2] = {0, 0};
    pf::EdgeAskVertices(edges[0], ends);
    EXPECT_TRUE(ends[0] == s || ends[1] == s);
    EXPECT_EQ(JMCleanCSUsedPartitions(0, nullptr, nullptr), 0);
}

// A record whose wire runs into its start position is turned to flow out of
// it, and its edges listed in that order.
TEST(LoftSectionWires, EdgeFlowOutOfTheStartVertex) {
    int wire = 0;
    const GM_vector_t pts[] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 1)};
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    LoftCSRecord r;
    r.wireBody = wire;
    r.startPosition = P(2, 0, 1);  // the wire's far end
    std::vector<int> all = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(pf::MemoryAlloc(sizeof(int) * 2, reinterpret_cast<void**>(&r.edges)), GM_ERR_OK);
    std::copy(all.begin(), all.end(), r.edges);
    r.edgeCount = 2;
    ASSERT_EQ(JMAlignEdgeFlowOutOfStartVertex(1, &r), 0);
    EXPECT_EQ(r.startVertex, LoftedSurfaceVertexAt(wire, P(2, 0, 1)));
    int ends[2] = {0, 0};
    pf::EdgeAskVertices(r.edges[0], ends);
    EXPECT_EQ(ends[0], r.startVertex);
    pf::EdgeAskVertices(r.edges[1], ends);
    EXPECT_EQ(ends[1], LoftedSurfaceVertexAt(wire, P(0, 0, 0)));
    r.startPosition = P(5, 5, 5);  // no vertex there
    EXPECT_EQ(JMAlignEdgeFlowOutOfStartVertex(1, &r), 3);
    r.Reset();
    EXPECT_EQ(r.wireBody, 0);
    EXPECT_EQ(r.edges, nullptr);
    EXPECT_FALSE(pf::IsEntity(wire));
}

// ---- the body of a skin and its edge names --------------------------------------------------

namespace {

// Two open sections of two edges each, skinned; the section edges carry
// tokens (first section) or name ids (second).
struct SkinnedStrip {
    std::vector<int> s0, s1;
    int body = 0;
    tagJMFaceToEdgeMap* map = nullptr;
    ~SkinnedStrip() { JMDeleteFaceToEdgeMap(&map); }
};

void GiveToken(int entity, int token) {
    int attdef = 0;
    ASSERT_NE(JMMonikerTableGetAttribDef(&attdef), 0);
    GM_tag_t a = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(entity, attdef, &a), GM_ERR_OK);
    const int values[2] = {entity, token};
    ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 2, values), GM_ERR_OK);
}

void MakeStrip(SkinnedStrip& st, bool reverseMap) {
    int w0 = 0, w1 = 0;
    const GM_vector_t a[] = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    const GM_vector_t b[] = {V(0, 0, 1), V(1, 0, 1), V(2, 0, 1)};
    ASSERT_EQ(GM_TEST_make_polyline(3, a, &w0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(3, b, &w1), GM_ERR_OK);
    st.s0 = ChainEdges(w0);
    st.s1 = ChainEdges(w1);
    int e = 0, v = 0;
    ASSERT_EQ(loft::MarkSectionWireVertices(w0, P(0, 0, 0), 1e-8, &v, &e), S_OK);
    ASSERT_EQ(loft::MarkSectionWireVertices(w1, P(0, 0, 1), 1e-8, &v, &e), S_OK);
    GiveToken(st.s0[0], 0x101);
    GiveToken(st.s0[1], 0x102);
    ASSERT_EQ(pf::NameProfileEdge(nullptr, st.s1[0], 7, 0), S_OK);
    ASSERT_EQ(pf::NameProfileEdge(nullptr, st.s1[1], 8, 0), S_OK);
    std::vector<QX_PROFILE_CVS> sections = {Section(st.s0), Section(st.s1)};
    QX_SKIN_OUT skin{};
    ASSERT_EQ(JMCreateLoftBody(2, sections.data(), 0, &skin, 0), 0);
    ASSERT_EQ(JMCreateLoftSweptSurfaceBody(&skin, 2, sections.data(), 0, nullptr, &st.map, &st.body), 0);
    JMFreeSkinOut(&skin);
    for (auto& s : sections) pf::MemoryFree(s.curves);
    ASSERT_NE(st.map, nullptr);
    if (reverseMap) {
        std::reverse(st.map->faces, st.map->faces + st.map->count);
        std::reverse(st.map->edgeCounts, st.map->edgeCounts + st.map->count);
        std::reverse(st.map->edges, st.map->edges + st.map->count);
    }
}

// The key of every body edge by its mid point (x, z rounded).
std::map<std::pair<int, int>, std::vector<unsigned char>> KeysByPlace(const SkinnedStrip& st) {
    std::map<std::pair<int, int>, std::vector<unsigned char>> out;
    for (int edge : AskTags(GM_BODY_ask_edges, st.body)) {
        TokenList tokens, ids;
        bool fallback = false;
        EXPECT_EQ(loft::LoftSweptEdgeKeyLists(edge, st.map, 0, nullptr, 0, nullptr, &tokens, &ids, &fallback), S_OK);
        if (fallback) {
            EXPECT_EQ(loft::LoftSweptFallbackKeyLists(edge, st.map, &tokens, &ids), S_OK);
        }
        double m[3] = {0, 0, 0};
        pf::EdgeMidPoint(edge, m);
        out[{(int)std::lround(m[0] * 2), (int)std::lround(m[2] * 2)}] = KeyOf(tokens, ids);
    }
    return out;
}

}  // namespace

// Section edges get 11-byte keys (a token, or a name id when the input edge
// has one), lateral edges one pair per recorded corner edge with codes
// 6/7 | 4/5 << 8; the keys do not depend on the order of the map's faces.
TEST(LoftSweptNaming, KeysByteForByteAndOrderFree) {
    SkinnedStrip a, b;
    MakeStrip(a, false);
    MakeStrip(b, true);
    EXPECT_EQ(pf::BodyFaceCount(a.body), 2);
    const auto ka = KeysByPlace(a);
    const auto kb = KeysByPlace(b);
    ASSERT_EQ(ka.size(), 7u);
    EXPECT_EQ(ka, kb);

    // bottom section edges: tokens
    EXPECT_EQ(ka.at({1, 0}), Key({{2, 1}, {2, 0x101}}));
    EXPECT_EQ(ka.at({3, 0}), Key({{2, 1}, {2, 0x102}}));
    EXPECT_EQ(ka.at({1, 0}).size(), 11u);
    // top section edges: name ids
    EXPECT_EQ(ka.at({1, 2}), Key({{1, 1}, {1, 7}}));
    EXPECT_EQ(ka.at({3, 2}), Key({{1, 1}, {1, 8}}));
    // the lateral edge in the middle: both corners' recorded edges
    const int c64 = 6 | (4 << 8), c65 = 6 | (5 << 8), c74 = 7 | (4 << 8), c75 = 7 | (5 << 8);
    EXPECT_EQ(ka.at({2, 1}), Key({{2, c65}, {2, 0x101}, {2, c64}, {2, 0x102}, {1, c75}, {1, 7}, {1, c74}, {1, 8}}));
    // the lateral edge at the start: one recorded edge per corner
    EXPECT_EQ(ka.at({0, 1}), Key({{2, c64}, {2, 0x101}, {1, c74}, {1, 7}}));
    EXPECT_EQ(ka.at({4, 1}), Key({{2, c65}, {2, 0x102}, {1, c75}, {1, 8}}));
}

// An edge whose corners match only on one section falls back to code 9 with
// the input edges of its faces; an edge whose key comes out empty stays
// unnamed, except on swept surfaces from version 10, which fall back.
TEST(LoftSweptNaming, FallbackKeys) {
    SkinnedStrip st;
    MakeStrip(st, false);
    const int middle = [&] {
        for (int edge : AskTags(GM_BODY_ask_edges, st.body)) {
            double m[3];
            pf::EdgeMidPoint(edge, m);
            if (std::fabs(m[0] - 1) < 1e-9 && std::fabs(m[2] - 0.5) < 1e-9) return edge;
        }
        return 0;
    }();
    ASSERT_NE(middle, 0);
    TAG_LIST exclude;
    for (int e : st.s1) exclude.Add(e);
    TokenList tokens, ids;
    bool fallback = false;
    ASSERT_EQ(loft::LoftSweptEdgeKeyLists(middle, st.map, 0, nullptr, 0, &exclude, &tokens, &ids, &fallback), S_OK);
    EXPECT_TRUE(fallback);  // one corner, no path
    ASSERT_EQ(loft::LoftSweptFallbackKeyLists(middle, st.map, &tokens, &ids), S_OK);
    const std::vector<unsigned char> key = KeyOf(tokens, ids);
    const auto leftFirst = Key({{2, 9}, {2, 0x101}, {2, 9}, {2, 0x102}, {1, 9}, {1, 7}, {1, 9}, {1, 8}});
    const auto rightFirst = Key({{2, 9}, {2, 0x102}, {2, 9}, {2, 0x101}, {1, 9}, {1, 8}, {1, 9}, {1, 7}});
    EXPECT_TRUE(key == leftFirst || key == rightFirst);

    // corners without codes: both corners match, nothing to put in the key
    for (const std::vector<int>* s : {&st.s0, &st.s1})
        for (int e : *s) {
            int ends[2] = {0, 0};
            pf::EdgeAskVertices(e, ends);
            for (int v : ends) pf::DeleteAttribs(v, pf::GetAttdef(pf::Attdef::LoftVertex));
        }
    ASSERT_EQ(loft::LoftSweptEdgeKeyLists(middle, st.map, 0, nullptr, 0, nullptr, &tokens, &ids, &fallback), S_OK);
    EXPECT_FALSE(fallback);
    EXPECT_TRUE(tokens.IsEmpty() && ids.IsEmpty());
    auto doc = HostDocument::Create();
    ASSERT_EQ(JMCreateMonikerAttributeForLoftSweptSurface(nullptr, doc->Domain(), 5, st.body, st.map, 0, nullptr, 0,
                                                          30, 42, nullptr),
              S_OK);
    EXPECT_FALSE(pf::IsNamed(middle));
    int kind = 0;
    for (int edge : AskTags(GM_BODY_ask_edges, st.body)) {
        double m[3];
        pf::EdgeMidPoint(edge, m);
        if (std::fabs(m[2] - 0.5) < 1e-9) continue;  // the lateral edges
        ASSERT_EQ(NmAskNameKind(edge, &kind), 0);
        EXPECT_EQ(kind, NmRoleBound);
    }
    ASSERT_EQ(JMCreateMonikerAttributeForLoftSweptSurface(nullptr, doc->Domain(), 5, st.body, st.map, 0, nullptr, 0,
                                                          10, 43, nullptr),
              S_OK);
    ASSERT_EQ(NmAskNameKind(middle, &kind), 0);
    EXPECT_EQ(kind, NmRoleBound);
    // a body whose edges cannot be listed: nothing named, success
    EXPECT_EQ(JMCreateMonikerAttributeForLoftSweptSurface(nullptr, doc->Domain(), 5, 0, st.map, 0, nullptr, 0, 1, 42,
                                                          nullptr),
              S_OK);
}

// ---- the lofted surface through the host ---------------------------------------------------

namespace {

// Two half circles of radius 10, at z = 0 and z = h, as open arc profiles,
// the start of each arc picked by one vertex map.
class LoftedSurfaceScene : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A 10 cube as the part's body, named by a "Block" feature, and its edge
    // whose midpoint is (x, y, z) (0 when there is none).
    struct NamedBlock {
        int block = 0;
        ComPtr<HostFeature> base;
        IUnknown* baseUnk = nullptr;
        int edge = 0;
    };
    NamedBlock BlockWithEdgeAt(double x, double y, double z) {
        NamedBlock b;
        GM_PARTITION_set_current(doc_->Partition());
        EXPECT_EQ(GM_TEST_make_block(10, 10, 10, &b.block), GM_ERR_OK);
        doc_->Part()->SetBody(b.block);
        b.base = doc_->AddFeature("Block", 1, 1);
        b.baseUnk = static_cast<IJFeature*>(b.base.Get());
        int baseId = 0;
        EXPECT_EQ(NmGetFeatureId(b.baseUnk, &baseId), S_OK);
        EXPECT_GE(NmNameResultBody(doc_->Domain(), b.block, baseId, 1, 1), 0);
        for (int e : AskTags(GM_BODY_ask_edges, b.block)) {
            double m[3];
            pf::EdgeMidPoint(e, m);
            if (std::fabs(m[0] - x) < 1e-9 && std::fabs(m[1] - y) < 1e-9 && std::fabs(m[2] - z) < 1e-9) b.edge = e;
        }
        return b;
    }

    ComPtr<HostProfile> Arc(double z, double r) {
        auto p = doc_->AddProfile(MakePlaneRecord(P(0, 0, z), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc(P(r, 0, z), P(-r, 0, z), P(0, 0, z));
        return p;
    }

    struct Options {
        int inputCount = 18;
        bool capValue = true;
        int version = 28;
        int startClosure = 0;
        int startCondition = 0;
        bool noMaps = false;
        bool noSections = false;
        int capCode = 0;
        int endCondition = 0;
        bool nanStartMagnitude = false;
        std::vector<ComPtr<HostProfile>> guides = {};
        std::vector<ArgTable::Ref> edgeGuides = {};
    };

    ComPtr<HostFeature> Surface(const std::vector<ComPtr<HostProfile>>& profiles, const Options& o) {
        auto f = doc_->AddFeature("JMLoftedSurfaceAssocFunc", 42, o.version);
        auto args = std::make_unique<ArgTable>(o.inputCount);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Absent(1);
        std::vector<ArgTable::Ref> sections, maps;
        std::vector<IUnknown*> sectionProxies, vertexProxies;
        for (auto& p : profiles) {
            sections.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
            IUnknown* v = nullptr;
            EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(p.Get()), 1, 29, &v), S_OK);
            vertexProxies.push_back(v);
            sectionProxies.push_back(nullptr);
        }
        IUnknown* map = nullptr;
        EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), (int)profiles.size(), sectionProxies.data(),
                                    vertexProxies.data(), &map),
                  S_OK);
        for (IUnknown* v : vertexProxies)
            if (v) v->Release();
        maps.push_back({map, IJLoftSweepData::iid, 0});
        args->List(2, o.noSections ? std::vector<ArgTable::Ref>{} : sections);
        args->List(3, o.noMaps ? std::vector<ArgTable::Ref>{} : maps);
        if (map) map->Release();
        args->Value(4, o.startClosure).Value(5, 0).Value(6, o.startCondition);
        args->List(7, {}).List(8, {}).Value(9, o.endCondition).List(10, {}).List(11, {});
        if (o.nanStartMagnitude) {
            auto magnitude = doc_->AddValue(std::nan(""));
            args->List(8, {{static_cast<IJValue*>(magnitude.Get()), IJValue::iid, 0}});
        }
        if (o.inputCount > 12) {
            if (o.capValue) {
                args->Value(12, o.capCode);
            } else {
                args->Absent(12);
            }
        }
        for (int i = 13; i < std::min(o.inputCount, 17); ++i) args->Absent(i);
        std::vector<ArgTable::Ref> guides;
        for (auto& g : o.guides) guides.push_back({static_cast<IJProfile*>(g.Get()), IJProfile::iid, 0});
        guides.insert(guides.end(), o.edgeGuides.begin(), o.edgeGuides.end());
        if (o.inputCount > 17) args->List(17, guides);
        f->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
};

}  // namespace

// A half cylinder between two open arcs: one face, area pi r h, a valid
// sheet; every edge named, the straight edges from the arcs' corners.
TEST_F(LoftedSurfaceScene, HalfCylinderBetweenTwoOpenArcs) {
    auto f = Surface({Arc(0, 10), Arc(20, 10)}, {});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    const int sheet = r.resultEntity;
    ASSERT_NE(sheet, 0);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(pf::BodyFaceCount(sheet), 1);
    int faults = -1;
    EXPECT_EQ(pf::BodyCheck(sheet, &faults), GM_ERR_OK);
    EXPECT_EQ(faults, 0);
    GM_mass_props_o_t mp{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double area = 0;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &sheet, 0.999, &mp, &area, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(area, kPi * 10 * 20, 1e-3);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, sheet);
    EXPECT_EQ(edges.size(), 4u);
    for (int e : edges) EXPECT_TRUE(pf::IsNamed(e)) << "edge " << e;
}

// End derivatives along the section vertices (20) at both ends: the
// derivatives are the sections' normals scaled by the gap between them, as
// vectors (before version 18) or as unit directions with their magnitudes.
// Either way the sheet leaves each arc at the speed of the straight rulings,
// so it is the half cylinder again: a valid sheet of area pi r h.
TEST_F(LoftedSurfaceScene, EndDerivativesAlongTheSectionNormals) {
    for (int version : {17, 28}) {
        SCOPED_TRACE("version " + std::to_string(version));
        auto f = Surface({Arc(0, 10), Arc(20, 10)}, {.version = version, .startCondition = 20, .endCondition = 20});
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        const int sheet = r.resultEntity;
        ASSERT_NE(sheet, 0);
        EXPECT_EQ(pf::BodyFaceCount(sheet), 1);
        int faults = -1;
        EXPECT_EQ(pf::BodyCheck(sheet, &faults), GM_ERR_OK);
        EXPECT_EQ(faults, 0);
        GM_mass_props_o_t mp{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
        double area = 0;
        ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &sheet, 0.999, &mp, &area, nullptr, nullptr, nullptr, nullptr),
                  GM_ERR_OK);
        EXPECT_NEAR(area, kPi * 10 * 20, 1e-3);
    }
}

// Closed sections with faces asked at the ends are lofted by the lofted
// protrusion's function, which posts once for the feature; open sections
// with the same cap value stay on the surface route (InputChecks).
TEST_F(LoftedSurfaceScene, CappedClosedSectionsTakeTheProtrusionRoute) {
    auto square = [&](double side, double corner, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(P(corner, corner, z), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(side, side);
        return p;
    };
    auto f = Surface({square(20, 0, 0), square(10, 5, 20)}, {.capCode = 170});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.postings, 1);
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_EQ(pf::BodyFaceCount(r.resultEntity), 4);
    int faults = -1;
    EXPECT_EQ(pf::BodyCheck(r.resultEntity, &faults), GM_ERR_OK);
    EXPECT_EQ(faults, 0);
    // the twelve edges of the capped frustum all carry names
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, r.resultEntity);
    EXPECT_EQ(edges.size(), 12u);
    for (int e : edges) EXPECT_TRUE(pf::IsNamed(e)) << "edge " << e;
}

// A section of part edges: the top front edge of a block (picked through a
// selection of its feature) lofted to a profile line 10 above makes a
// square of side 10; the section's corner codes name the lateral edges.
TEST_F(LoftedSurfaceScene, FromABlockEdgeToAProfileLine) {
    const NamedBlock named = BlockWithEdgeAt(5, 0, 10);
    ASSERT_NE(named.edge, 0);
    const int block = named.block;
    IUnknown* baseUnk = named.baseUnk;
    const int edge = named.edge;
    auto edgeSel = doc_->AddSelection({edge});
    edgeSel->SetOwningFeature(baseUnk);
    auto cornerSel = doc_->AddSelection({LoftedSurfaceVertexAt(block, P(0, 0, 10))});
    cornerSel->SetOwningFeature(baseUnk);
    auto line = doc_->AddProfile(MakePlaneRecord(P(0, 0, 20), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    line->Line(P(0, 0, 20), P(10, 0, 20));
    IUnknown* lineStart = nullptr;
    ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(line.Get()), 1, 29, &lineStart), S_OK);

    auto f = doc_->AddFeature("JMLoftedSurfaceAssocFunc", 42, 28);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> table;
    ASSERT_EQ(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, table.AsOut()), S_OK);
    f->SetMonikerTable(table.Get());
    std::vector<IUnknown*> sectionProxies = {nullptr, nullptr};
    std::vector<IUnknown*> starts = {static_cast<IJTopoProxy*>(cornerSel.Get()), lineStart};
    IUnknown* map = nullptr;
    ASSERT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), 2, sectionProxies.data(), starts.data(), &map), S_OK);
    lineStart->Release();
    auto args = std::make_unique<ArgTable>(18);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(edgeSel.Get()), IJTopoProxy::iid, 0},
                   {static_cast<IJProfile*>(line.Get()), IJProfile::iid, 0}});
    args->List(3, {{map, IJLoftSweepData::iid, 0}});
    map->Release();
    args->Value(4, 0).Value(5, 0).Value(6, 0).List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
    args->Value(12, 0).List(17, {});
    f->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(args));

    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    const int sheet = r.resultEntity;
    ASSERT_NE(sheet, 0);
    EXPECT_EQ(pf::BodyFaceCount(sheet), 1);
    GM_mass_props_o_t mp{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double area = 0;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &sheet, 0.999, &mp, &area, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(area, 100.0, 1e-6);
    for (int e : AskTags(GM_BODY_ask_edges, sheet)) EXPECT_TRUE(pf::IsNamed(e)) << "edge " << e;
    // the part body is untouched
    EXPECT_NEAR(BodyVolume(block), 1000.0, 1e-9);
}

// Input counts and input codes: what is posted and returned.
TEST_F(LoftedSurfaceScene, InputChecks) {
    struct Row {
        const char* name;
        Options options;
        HRESULT status;
        int featureError;
        int postings;
    } rows[] = {
        {"17 inputs are posted", {.inputCount = 17}, E_INVALIDARG, kFeatureErrorGeneric, 1},
        {"version 12 without a cap value", {.capValue = false, .version = 12}, S_OK, 0, 1},
        {"version 13 without a cap value", {.capValue = false, .version = 13}, E_FAIL, 21, 1},
        {"no sections", {.noSections = true}, E_FAIL, 178, 1},
        {"no vertex maps", {.noMaps = true}, E_FAIL, 192, 1},
        {"start closure 45", {.startClosure = 45}, E_FAIL, 161, 1},
        {"start condition 7", {.startCondition = 7}, E_FAIL, 163, 1},
        {"start condition 144 on an arc", {.startCondition = 144}, E_FAIL, 163, 1},
        {"end condition 144 on an arc", {.endCondition = 144}, E_FAIL, 164, 1},
        {"start magnitude not a number", {.startCondition = 20, .nanStartMagnitude = true}, E_FAIL, 163, 1},
        {"cap 170 on open sections", {.capCode = 170}, S_OK, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = Surface({Arc(0, 10), Arc(20, 10)}, row.options);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, row.postings);
        if (FAILED(row.status)) {
            EXPECT_EQ(r.resultEntity, 0);
        }
    }
}

// An open arc and a closed square: the sections are not all open or all
// closed (290), nothing is built.
TEST_F(LoftedSurfaceScene, OpenAndClosedSectionsMixedFail) {
    auto square = doc_->AddProfile(MakePlaneRecord(P(-10, -10, 20), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    square->Rectangle(20, 20);
    auto f = Surface({Arc(0, 10), square}, {});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, E_FAIL);
    EXPECT_EQ(r.featureError, 290);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

// Input a new user gets wrong: one section spans no surface (178 before any
// work), and two straight sections that cross each other, the line from
// (0, 0, 0) to (20, 0, 0) and the one from (20, 7.5, -15) to (0, -2.5, 5)
// through its point (5, 0, 0), give a sheet whose boundary edges cross: the
// self-intersecting loft's 176. Nothing is posted either way.
TEST_F(LoftedSurfaceScene, OneSectionAndCrossingSectionsPostNoSheet) {
    auto line = [&](tagGPosition a, tagGPosition b, tagGVector normal) {
        const tagGVector d{b.x - a.x, b.y - a.y, b.z - a.z};
        auto p = doc_->AddProfile(MakePlaneRecord(a, normal, d));
        p->Line(a, b);
        return p;
    };
    struct Row {
        const char* name;
        std::vector<ComPtr<HostProfile>> sections;
        int featureError;
    } rows[] = {
        {"one section", {Arc(0, 10)}, 178},
        {"crossing sections",
         {line(P(0, 0, 0), P(20, 0, 0), tagGVector{0, 0, 1}), line(P(20, 7.5, -15), P(0, -2.5, 5), tagGVector{1, 0, 1})},
         176},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = Surface(row.sections, {});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, E_FAIL);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
    }
}

// The section vertices of a lofted surface between an open polyline of
// three edges and one of four, each wire walked from one end: every vertex
// carries one mark per edge it has, and every edge is left (4) at one end
// and arrived by (5) at the other: 2 + 2 ends and 2 + 3 inner corners, 9
// vertices and 2 · (3 + 4) = 14 marks.
TEST(LoftSectionWires, SurfaceSectionVerticesAreMarkedAlongEachWire) {
    const std::vector<std::vector<GM_vector_t>> lines = {
        {V(0, 0, 0), V(10, 0, 0), V(20, 0, 0), V(30, 0, 0)},
        {V(0, 0, 10), V(5, 0, 10), V(15, 0, 10), V(25, 0, 10), V(30, 0, 10)}};
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init((long)lines.size()), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        int w = 0;
        ASSERT_EQ(GM_TEST_make_polyline((int)lines[i].size(), lines[i].data(), &w), GM_ERR_OK);
        ASSERT_EQ(set[(long)i]->SetCrossSection(w, 0, 30, 42), S_OK) << i;
    }
    ASSERT_EQ(loft::MarkLoftedSurfaceSectionVertices(set), S_OK);
    int vertices = 0, marks = 0;
    for (long i = 0; i < set.GetCount(); ++i) {
        const int body = set[i]->GetWorkingBody();
        std::map<int, std::vector<int>> codesOfEdge;
        for (int v : AskTags(GM_BODY_ask_vertices, body)) {
            ++vertices;
            std::vector<int> at;
            ASSERT_EQ(pf::VertexAskEdges(v, at), GM_ERR_OK);
            const std::vector<std::pair<int, int>> c = CornerCodes(v);
            EXPECT_EQ(c.size(), at.size()) << "section " << i;
            for (auto [edge, code] : c) codesOfEdge[edge].push_back(code);
            marks += (int)c.size();
        }
        EXPECT_EQ(codesOfEdge.size(), lines[(size_t)i].size() - 1);
        for (auto& [edge, codes] : codesOfEdge) {
            std::sort(codes.begin(), codes.end());
            EXPECT_EQ(codes, (std::vector<int>{4, 5})) << "section " << i << " edge " << edge;
        }
    }
    EXPECT_EQ(vertices, 9);
    EXPECT_EQ(marks, 14);
}

// ---- guides -----------------------------------------------------------------------------------

namespace {

double SurfaceSheetArea(int sheet) {
    GM_mass_props_o_t mp{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double area = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &sheet, 0.999, &mp, &area, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return area;
}

int SurfacePartitionBodyCount(int partition) {
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return n;
}

}  // namespace

// Guides steer the sheet and split the sections where they touch them:
// - two squares of side 10, 10 apart, with straight guides up all four
//   corners: the four sides of the prism, 4 x 100;
// - the same with one more guide up the middle of the front side: that side
//   is split in two, 5 faces, still 400;
// - two half circles of radius 10, 20 apart, a straight guide through their
//   starts: the half cylinder, pi r h;
// - the half circles with a guide up their middles bowing out 2 to (0, 12,
//   10): the sheet is split there, passes through the bow's top and is
//   larger than the half cylinder.
// Every sheet is valid and every edge named; the guide wires are gone.
TEST_F(LoftedSurfaceScene, GuidesSteerTheSheet) {
    auto square = [&](double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(P(0, 0, z), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(10, 10);
        return p;
    };
    auto upright = [&](double x, double y, double h) {
        auto p = doc_->AddProfile(MakePlaneRecord(P(x, y, 0), tagGVector{1, -1, 0}, tagGVector{0, 0, 1}));
        p->Line(P(x, y, 0), P(x, y, h));
        return p;
    };
    auto bow = doc_->AddProfile(MakePlaneRecord(P(0, 0, 0), tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    bow->Arc(P(0, 10, 0), P(0, 10, 20), P(0, -14, 10));  // radius 26, top at (0, 12, 10)
    const double halfCylinder = kPi * 10 * 20;
    struct Row {
        const char* name;
        std::vector<ComPtr<HostProfile>> sections, guides;
        int faces;
        double area;  // < 0: more than -area
        double at[3];
    } rows[] = {
        {"square corners", {square(0), square(10)},
         {upright(0, 0, 10), upright(10, 0, 10), upright(10, 10, 10), upright(0, 10, 10)}, 4, 400, {10, 5, 5}},
        {"corners and a middle", {square(0), square(10)},
         {upright(0, 0, 10), upright(10, 0, 10), upright(10, 10, 10), upright(0, 10, 10), upright(5, 0, 10)}, 5,
         400, {5, 0, 5}},
        {"arc starts", {Arc(0, 10), Arc(20, 10)}, {upright(10, 0, 20)}, 1, halfCylinder, {0, 10, 10}},
        {"bowed guide", {Arc(0, 10), Arc(20, 10)}, {bow}, 2, -halfCylinder, {0, 12, 10}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = Surface(row.sections, {.guides = row.guides});
        const int before = SurfacePartitionBodyCount(doc_->Partition());
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(SurfacePartitionBodyCount(doc_->Partition()), before + 1);  // the sheet, no guide wire
        const int sheet = r.resultEntity;
        ASSERT_NE(sheet, 0);
        EXPECT_EQ(pf::BodyFaceCount(sheet), row.faces);
        int faults = -1;
        EXPECT_EQ(pf::BodyCheck(sheet, &faults), GM_ERR_OK);
        EXPECT_EQ(faults, 0);
        const double area = SurfaceSheetArea(sheet);
        if (row.area > 0)
            EXPECT_NEAR(area, row.area, 1e-3);
        else
            EXPECT_GT(area, -row.area + 1);
        GM_range_o_t ro{};
        ro.o_t_version = 1;
        int found = 0;
        GM_range_t rr{};
        ASSERT_EQ(GM_TOPOL_range_vector(sheet, GM_vector_t{{row.at[0], row.at[1], row.at[2]}}, &ro, &found, &rr),
                  GM_ERR_OK);
        EXPECT_LT(rr.distance, 1e-6);
        for (int e : AskTags(GM_BODY_ask_edges, sheet)) EXPECT_TRUE(pf::IsNamed(e)) << "edge " << e;
    }
}

// Guides a new user gets wrong post no sheet and leave no body behind: one
// that stops short of the top square or lies beside both (189), and two that
// cross each other, inside the squares or on one side, which ask for corner
// matches that swap two corners (57).
TEST_F(LoftedSurfaceScene, BadGuidesPostNoSheet) {
    auto square = [&](double z) {
        auto p = doc_->AddProfile(MakePlaneRecord(P(0, 0, z), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(10, 10);
        return p;
    };
    auto line = [&](tagGPosition a, tagGPosition b) {
        auto p = doc_->AddProfile(MakePlaneRecord(a, tagGVector{1, -1, 0}, tagGVector{0, 0, 1}));
        p->Line(a, b);
        return p;
    };
    auto side = [&](tagGPosition a, tagGPosition b) {
        auto p = doc_->AddProfile(MakePlaneRecord(a, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        p->Line(a, b);
        return p;
    };
    constexpr int kBadMatches = 57;  // the loft's corner matches contradict each other
    struct Row {
        const char* name;
        std::vector<ComPtr<HostProfile>> guides;
        int featureError;
    } rows[] = {
        {"misses the top", {line(P(0, 0, 0), P(0, 0, 8))}, 189},
        {"beside both", {line(P(20, 20, 0), P(20, 20, 10))}, 189},
        {"crossing inside", {line(P(0, 0, 0), P(10, 10, 10)), line(P(10, 10, 0), P(0, 0, 10))}, kBadMatches},
        {"crossing on a side", {side(P(0, 0, 0), P(10, 0, 10)), side(P(10, 0, 0), P(0, 0, 10))}, kBadMatches},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = Surface({square(0), square(10)}, {.guides = row.guides});
        const int before = SurfacePartitionBodyCount(doc_->Partition());
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, E_FAIL);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(SurfacePartitionBodyCount(doc_->Partition()), before);  // no guide wire or section left behind
    }
}

// A guide picked on the part: the vertical edge of a 10 cube at (10, 0)
// through the starts of two half circles of radius 10 at z = 0 and 10 gives
// the half cylinder, pi r h, and leaves the cube and its edge as they were.
TEST_F(LoftedSurfaceScene, PartEdgeAsGuide) {
    const NamedBlock named = BlockWithEdgeAt(10, 0, 5);
    ASSERT_NE(named.edge, 0);
    const int block = named.block;
    IUnknown* baseUnk = named.baseUnk;
    const int edge = named.edge;
    auto edgeSel = doc_->AddSelection({edge});
    edgeSel->SetOwningFeature(baseUnk);
    auto f = Surface({Arc(0, 10), Arc(10, 10)},
                     {.edgeGuides = {{static_cast<IJTopoProxy*>(edgeSel.Get()), IJTopoProxy::iid, 0}}});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_EQ(pf::BodyFaceCount(r.resultEntity), 1);
    EXPECT_NEAR(SurfaceSheetArea(r.resultEntity), kPi * 10 * 10, 1e-3);
    EXPECT_NEAR(BodyVolume(block), 1000.0, 1e-9);
    EXPECT_EQ(pf::GetOwningBody(edge), block);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, block).size(), 12u);
}
