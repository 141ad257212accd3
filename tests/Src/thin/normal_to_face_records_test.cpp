// The pieces of the features made normal to faces that work without a
// recompute: the walks of the curve list, the record allocators, edge and
// face-set queries, curve grouping and the bound-name keys.
#include "thin/NormalToFace.h"
#include "thin/NtfNaming.h"
#include "thin/TagAttributes.h"

#include "frame/Platform.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

GM_vector_t NtfRecV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

int NtfRecPolyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(pts.size()), pts.data(), &w), GM_ERR_OK);
    return w;
}

struct NtfRecFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    std::vector<ComPtr<IUnknown>> keep;

    IUnknown* Sel(const std::vector<int>& entities, IUnknown* owner = nullptr) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(owner ? owner : sketch->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    JIDREF Obj(IUnknown* o) { return JIDREF{o, IJTopoProxy::iid, 0}; }
    JIDREF Val(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return JIDREF{static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    // The edges of a fresh polyline through the points.
    std::vector<int> Edges(std::vector<GM_vector_t> pts) { return AskTags(GM_BODY_ask_edges, NtfRecPolyline(pts)); }
};

std::vector<int> NtfRecIndices(const NtfIndexArray& a) { return std::vector<int>(a.data, a.data + a.count); }

}  // namespace

// curves, 162, group, 163, curves, 162, group, 163: indices 0 then 1, the
// two groups in order, two sets; the list ends in a value.
TEST_F(NtfRecFixture, TwoSetsInListOrder) {
    IUnknown* a = Sel(Edges({NtfRecV(0, 0, 0), NtfRecV(1, 0, 0)}));
    IUnknown* b = Sel(Edges({NtfRecV(0, 1, 0), NtfRecV(1, 1, 0)}));
    IUnknown* sideA = Sel(Edges({NtfRecV(0, 2, 0), NtfRecV(1, 2, 0)}));
    IUnknown* sideB = Sel(Edges({NtfRecV(0, 3, 0), NtfRecV(1, 3, 0)}));
    std::vector<JIDREF> list = {Obj(a),      Val(162), Val(0), Obj(sideA), Val(1), Val(163),
                                Obj(b),      Val(162), Val(4), Obj(sideB), Val(2), Val(163)};
    int n = 0;
    IUnknown** curves = nullptr;
    EXPECT_EQ(JMExtractInputCurvesFromAssocArgs((int)list.size(), list.data(), &n, &curves), S_OK);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(curves[0], a);
    EXPECT_EQ(curves[1], b);
    JMDeallocateCurveParents(&curves);
    EXPECT_EQ(curves, nullptr);

    NtfProxyArray proxies, parents;
    proxies.Append(a);
    proxies.Append(b);
    EXPECT_EQ(JMExtractSideInfoParentsFromAssocArgs(&proxies, (int)list.size(), list.data(), &parents), S_OK);
    ASSERT_EQ(parents.count, 6);
    EXPECT_EQ(parents.data[1], sideA);
    EXPECT_EQ(parents.data[4], sideB);
    NtfIndexArray indices;
    EXPECT_EQ(JMExtractCurveSetIndices(&proxies, (int)list.size(), list.data(), &indices), S_OK);
    EXPECT_EQ(NtfRecIndices(indices), (std::vector<int>{0, 1}));
    EXPECT_EQ(GetNumSets(&indices), 2);

    SideInfo* sides = nullptr;
    ASSERT_EQ(JMAllocateMemoryForSideInfo(2, &sides), S_OK);
    ASSERT_EQ(JMComputeSideInfo(&parents, 2, sides), S_OK);
    EXPECT_EQ(sides[0].holeFlag, 0);
    EXPECT_EQ(sides[0].side, 1);
    EXPECT_EQ(sides[1].holeFlag, 1);
    EXPECT_EQ(sides[1].side, 2);
    EXPECT_NE(sides[1].sideEdge, 0);
    // A third group has no record to go to.
    EXPECT_EQ(JMComputeSideInfo(&parents, 1, sides), E_FAIL);
    JMDeallocateMemoryForSideInfo(2, &sides);
    EXPECT_EQ(sides, nullptr);

    // A list ending with an object answers a negative status.
    std::vector<JIDREF> endsInObject = {Obj(a), Val(162), Val(0), Obj(sideA), Val(1), Val(163), Obj(b)};
    EXPECT_LT(JMExtractInputCurvesFromAssocArgs((int)endsInObject.size(), endsInObject.data(), &n, &curves), 0);
    JMDeallocateCurveParents(&curves);
}

// A failed proxy (its selection finds nothing) gets no index; as the last
// object before a 162 its side group is not collected either.
TEST_F(NtfRecFixture, FailedProxyIsLeftOut) {
    IUnknown* good = Sel(Edges({NtfRecV(0, 0, 0), NtfRecV(1, 0, 0)}));
    // A selection held by a stored path that resolves to nothing.
    auto lostSelection = doc->AddSelection({});
    lostSelection->SetOwningFeature(sketch->GetUnknown());
    lostSelection->SetPath({0x4e, 0x6f, 0x6e, 0x65});
    IUnknown* lost = static_cast<IJTopoProxy*>(lostSelection.Get());
    IUnknown* side = Sel(Edges({NtfRecV(0, 2, 0), NtfRecV(1, 2, 0)}));
    std::vector<JIDREF> list = {Obj(good), Obj(lost), Val(162), Val(0), Obj(side), Val(1), Val(163)};
    NtfProxyArray proxies, parents;
    proxies.Append(good);
    proxies.Append(lost);
    EXPECT_EQ(JMIsFailedCurveProxy(lost, &proxies), 1);
    EXPECT_EQ(JMIsFailedCurveProxy(good, &proxies), 0);
    NtfIndexArray indices;
    EXPECT_EQ(JMExtractCurveSetIndices(&proxies, (int)list.size(), list.data(), &indices), S_OK);
    EXPECT_EQ(NtfRecIndices(indices), (std::vector<int>{0}));
    EXPECT_EQ(JMExtractSideInfoParentsFromAssocArgs(&proxies, (int)list.size(), list.data(), &parents), S_OK);
    EXPECT_EQ(parents.count, 0);
    EXPECT_EQ(RemoveAllFailedCurves(&proxies), S_OK);
    ASSERT_EQ(proxies.count, 1);
    EXPECT_EQ(proxies.data[0], good);
}

// Four parents: side edge, two vertex proxies, side. Both vertex proxies
// resolving to several entities make the group unusable (side edge 0); two
// equal vertices are replaced by the side edge's other vertex.
TEST_F(NtfRecFixture, FourParentGroups) {
    const std::vector<int> edges = Edges({NtfRecV(0, 0, 0), NtfRecV(1, 0, 0), NtfRecV(1, 1, 0)});
    ASSERT_EQ(edges.size(), 2u);
    int v0[2] = {0, 0}, v1[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edges[0], v0), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_ask_vertices(edges[1], v1), GM_ERR_OK);
    const int shared = v0[0] == v1[0] || v0[0] == v1[1] ? v0[0] : v0[1];
    const int other = shared == v0[0] ? v0[1] : v0[0];
    {
        NtfProxyArray parents;
        JIDREF side = Val(2);
        for (IUnknown* p : {Sel({edges[0]}), Sel({shared, v1[0] == shared ? v1[1] : v1[0]}), Sel({shared, other}),
                            side.object})
            parents.Append(p);
        SideInfo s[1] = {};
        ASSERT_EQ(JMComputeSideInfo(&parents, 1, s), S_OK);
        EXPECT_EQ(s[0].sideEdge, 0);
        EXPECT_EQ(s[0].side, 2);
    }
    {
        // First vertex proxy of several entities (state 0), then the same
        // vertex twice: the first is replaced by the edge's other vertex.
        NtfProxyArray parents;
        JIDREF side = Val(1);
        for (IUnknown* p : {Sel({edges[0]}), Sel({shared, other}), Sel({shared}), side.object}) parents.Append(p);
        SideInfo s[1] = {};
        ASSERT_EQ(JMComputeSideInfo(&parents, 1, s), S_OK);
        EXPECT_EQ(s[0].sideEdge, edges[0]);
        EXPECT_EQ(s[0].firstVertex, other);
        EXPECT_EQ(s[0].secondVertex, shared);
    }
}

TEST(NtfRecRecords, AllocatorsRefuseNullAndStartCleared) {
    EXPECT_EQ(JMAllocateMemoryForSideInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(JMAllocateMemoryForImprintInfo(1, nullptr), E_INVALIDARG);
    ImprintInfo* info = nullptr;
    ASSERT_EQ(JMAllocateMemoryForImprintInfo(3, &info), S_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info[i].sourceCount, 0);
        EXPECT_EQ(info[i].edges, nullptr);
        EXPECT_EQ(info[i].directionFlag, 1);
    }
    void* block = nullptr;
    ASSERT_EQ(GM_MEMORY_alloc(2 * sizeof(int), &block), GM_ERR_OK);
    info[1].edges = static_cast<int*>(block);
    info[1].edgeCount = 2;
    JMDeallocateMemoryForImprintInfo(3, &info);  // frees the kernel array too
    EXPECT_EQ(info, nullptr);
    TAG_LIST none;
    int all = 0;
    EXPECT_EQ(JMAreAllCurves(&none, &all), S_OK);
    EXPECT_EQ(all, 1);
}

// Edge lengths: an arc r 5 over 90 degrees is 2.5 pi; an empty list sums to 0.
TEST(NtfRecQueries, EdgeLengths) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = NtfRecV(0, 0, 0);
    sf.basis_set.axis = NtfRecV(0, 0, 1);
    sf.basis_set.ref_direction = NtfRecV(1, 0, 0);
    sf.radius = 5;
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, kPi / 2}}, &wire), GM_ERR_OK);
    const std::vector<int> arc = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(arc.size(), 1u);
    double length = 0.0;
    EXPECT_EQ(JMComputeEdgeLength(arc[0], &length), 0);
    EXPECT_NEAR(length, 2.5 * kPi, 1e-9);
    TAG_LIST empty;
    double total = -1.0;
    EXPECT_EQ(JMComputeContiguousEdgesLength(&empty, &total), 0);
    EXPECT_EQ(total, 0.0);
    const int block = [] {
        int b = 0;
        EXPECT_EQ(GM_TEST_make_block(3, 4, 5, &b), GM_ERR_OK);
        return b;
    }();
    TAG_LIST edges;
    for (int e : AskTags(GM_BODY_ask_edges, block)) edges.Add(e);
    EXPECT_EQ(JMComputeContiguousEdgesLength(&edges, &total), 0);
    EXPECT_NEAR(total, 4 * (3 + 4 + 5), 1e-9);
}

// Direction of two edges: a line and its reverse; equal lengths take the
// second as the longer one.
TEST(NtfRecQueries, EdgesInTheSameDirection) {
    const int along = NtfRecPolyline({NtfRecV(0, 0, 0), NtfRecV(10, 0, 0)});
    const int part = NtfRecPolyline({NtfRecV(2, 0, 0), NtfRecV(5, 0, 0)});
    const int back = NtfRecPolyline({NtfRecV(5, 0, 0), NtfRecV(2, 0, 0)});
    const int off = NtfRecPolyline({NtfRecV(2, 1, 0), NtfRecV(5, 1, 0)});
    auto first = [](int w) { return AskTags(GM_BODY_ask_edges, w).front(); };
    EXPECT_EQ(JMAreEdgesInTheSameDirection(first(along), first(part)), 1);
    EXPECT_EQ(JMAreEdgesInTheSameDirection(first(part), first(along)), 1);
    EXPECT_EQ(JMAreEdgesInTheSameDirection(first(along), first(back)), 0);
    EXPECT_EQ(JMAreEdgesInTheSameDirection(first(part), first(back)), 0);
    EXPECT_EQ(JMAreEdgesInTheSameDirection(first(along), first(off)), 0);
}

// Faces of a block: two separate pairs of neighbours count as connected
// (each face has a neighbour in the set), two opposite faces do not.
TEST(NtfRecQueries, FacesConnectedPerFace) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    ASSERT_EQ(faces.size(), 6u);
    auto box = [](int f) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        return b;
    };
    int top = 0, bottom = 0, xLow = 0, xHigh = 0;
    for (int f : faces) {
        const GM_box_t b = box(f);
        if (b.coord[2] > 9.9) top = f;
        if (b.coord[5] < 0.1) bottom = f;
        if (b.coord[3] < 0.1) xLow = f;
        if (b.coord[0] > 9.9) xHigh = f;
    }
    TAG_LIST opposite, pairs;
    opposite.Add(top);
    opposite.Add(bottom);
    pairs.Add(top);
    pairs.Add(xLow);
    pairs.Add(bottom);
    pairs.Add(xHigh);
    bool connected = true;
    EXPECT_EQ(QXAreFacesConnected(&opposite, &connected), 0);
    EXPECT_FALSE(connected);
    EXPECT_EQ(QXAreFacesConnected(&pairs, &connected), 0);
    EXPECT_TRUE(connected);
}

// Three open curves of a triangle close in any order; an isolated open curve
// ends the grouping with 0x807B0079 and no sets; closed curves alone give none.
TEST_F(NtfRecFixture, GroupingOpenCurves) {
    const GM_vector_t a = NtfRecV(0, 0, 0), b = NtfRecV(10, 0, 0), c = NtfRecV(0, 10, 0);
    for (int order = 0; order < 3; ++order) {
        std::vector<IUnknown*> sides = {Sel(Edges({a, b})), Sel(Edges({b, c})), Sel(Edges({c, a}))};
        std::rotate(sides.begin(), sides.begin() + order, sides.end());
        if (order == 2) std::swap(sides[0], sides[1]);
        NtfProxyArray proxies;
        for (IUnknown* s : sides) proxies.Append(s);
        int n = 0;
        NtfProxyArray* sets = nullptr;
        ASSERT_EQ(JMGroupOpenCrvsIntoClosedConnectedSets(&proxies, &n, &sets, nullptr), S_OK);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(sets[0].count, 3);
        JMDeallocateMemoryForClosedCurveSets(n, &sets);
        EXPECT_EQ(sets, nullptr);
    }
    {
        NtfProxyArray proxies;
        proxies.Append(Sel(Edges({a, b})));
        proxies.Append(Sel(Edges({NtfRecV(50, 50, 0), NtfRecV(60, 50, 0)})));
        int n = 5;
        NtfProxyArray* sets = nullptr;
        EXPECT_EQ(JMGroupOpenCrvsIntoClosedConnectedSets(&proxies, &n, &sets, nullptr),
                  static_cast<HRESULT>(0x807B0079u));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(sets, nullptr);
    }
    {
        NtfProxyArray proxies;
        proxies.Append(Sel(Edges({a, b, c, a})));
        int n = 5;
        NtfProxyArray* sets = nullptr;
        EXPECT_EQ(JMGroupOpenCrvsIntoClosedConnectedSets(&proxies, &n, &sets, nullptr), S_OK);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(sets, nullptr);
    }
    NtfProxyArray proxies;
    EXPECT_EQ(JMGroupOpenCrvsIntoClosedConnectedSets(&proxies, nullptr, nullptr, nullptr), E_INVALIDARG);
}

// Curves of two sketches, two each, and one of a third: two group proxies,
// four grouped curves; the owning proxy of an entity.
TEST_F(NtfRecFixture, GroupProxiesPerSketch) {
    auto sketchA = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto sketchB = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto sketchC = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 9}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    IUnknown* ua = static_cast<IJProfile*>(sketchA.Get());
    IUnknown* ub = static_cast<IJProfile*>(sketchB.Get());
    IUnknown* uc = static_cast<IJProfile*>(sketchC.Get());
    const std::vector<int> e1 = Edges({NtfRecV(0, 0, 0), NtfRecV(1, 0, 0)});
    NtfProxyArray proxies, grouped, groups;
    proxies.Append(Sel(e1, ua));
    proxies.Append(Sel(Edges({NtfRecV(0, 0, 5), NtfRecV(1, 0, 5)}), ub));
    proxies.Append(Sel(Edges({NtfRecV(0, 1, 0), NtfRecV(1, 1, 0)}), ua));
    proxies.Append(Sel(Edges({NtfRecV(0, 0, 9), NtfRecV(1, 0, 9)}), uc));
    proxies.Append(Sel(Edges({NtfRecV(0, 1, 5), NtfRecV(1, 1, 5)}), ub));
    ASSERT_EQ(JMCreateGroupProxyForOpenCrvsFromSingleDomain(&proxies, &grouped, &groups), S_OK);
    EXPECT_EQ(groups.count, 2);
    EXPECT_EQ(grouped.count, 4);
    for (int i = 0; i < groups.count; ++i) {
        std::vector<int> entities;
        TAG_LIST list;
        ComPtr<IJTopoProxy> p;
        ASSERT_EQ(groups.data[i]->QueryInterface(IJTopoProxy::iid, reinterpret_cast<void**>(p.AsOut())), S_OK);
        ASSERT_TRUE(SUCCEEDED(p->GetEntities(&list, nullptr, 0)));
        EXPECT_EQ(list.Count(), 2);
        groups.data[i]->Release();
    }
    IUnknown* owner = nullptr;
    EXPECT_EQ(JMGetOwningProxy(e1[0], &proxies, &owner), S_OK);
    EXPECT_EQ(owner, proxies.data[0]);
    IUnknown* none = nullptr;
    EXPECT_EQ(JMGetOwningProxy(123456789, &proxies, &none), S_OK);
    EXPECT_EQ(none, nullptr);
}

// The bound-name keys byte for byte.
TEST(NtfRecNames, KeysLittleEndian) {
    const std::vector<std::uint8_t> side = NtfSideFaceKey(0x01020304);
    const std::vector<std::uint8_t> sideWanted = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(side, sideWanted);
    const std::vector<std::uint8_t> v1 = NtfTrimEdgeKey(1, 7, {9}, false);
    const std::vector<std::uint8_t> v1Wanted = {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(v1, v1Wanted);
    const std::vector<std::uint8_t> v2 = NtfTrimEdgeKey(2, 300, {9, 5}, true);
    const std::vector<std::uint8_t> v2Wanted = {2, 0, 0, 0, 3, 0, 0, 0, 44, 1, 0, 0,
                                                4, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(v2, v2Wanted);
    EXPECT_EQ(NtfTrimEdgeKey(2, 300, {}, false).size(), 12u);
}

namespace {
int NtfRecCircleEdge(double cx, double cy, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = NtfRecV(cx, cy, 0);
    sf.basis_set.axis = NtfRecV(0, 0, 1);
    sf.basis_set.ref_direction = NtfRecV(1, 0, 0);
    sf.radius = r;
    int c = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * kPi}}, &w), GM_ERR_OK);
    return AskTags(GM_BODY_ask_edges, w).front();
}
}  // namespace

// A sketch line on a 40 x 30 sheet lies on it, one 1 mm above does not; a
// circle inside the sheet is a valid ring edge, one across its boundary is
// not and leaves the sheet with its one face.
TEST(NtfRecImprint, CurveOnFaceAndRingEdges) {
    struct Case {
        double z;
        int on;
    };
    for (const Case& c : {Case{0.0, 1}, Case{1.0, 0}}) {
        int sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
        TAG_LIST curves, edges;
        curves.Add(AskTags(GM_BODY_ask_edges, NtfRecPolyline({NtfRecV(5, 5, c.z), NtfRecV(25, 5, c.z)})).front());
        EXPECT_EQ(JMIsTheCurveOnTheFace(&curves, sheet, &edges), c.on) << "z " << c.z;
    }
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    EXPECT_EQ(JMIsAValidRingEdgeForNormalToFaceFeature(NtfRecCircleEdge(20, 15, 5), sheet), 1);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 2u);
    int other = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &other), GM_ERR_OK);
    EXPECT_EQ(JMIsAValidRingEdgeForNormalToFaceFeature(NtfRecCircleEdge(40, 15, 5), other), 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, other).size(), 1u);
}

// Edges branch when one of them meets more than two others of the list:
// the twelve edges of a block do (three meet at each corner), the four
// round one face do not.
TEST(NtfRecImprint, BranchingEdges) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    TAG_LIST all, loop;
    for (int e : AskTags(GM_BODY_ask_edges, block)) all.Add(e);
    for (int e : AskTags(GM_FACE_ask_edges, AskTags(GM_BODY_ask_faces, block).front())) loop.Add(e);
    ASSERT_EQ(loop.Count(), 4);
    EXPECT_EQ(JMDoCurvesOverlap(&loop), 0);
    EXPECT_EQ(JMDoCurvesOverlap(&all), 1);
}

// A quadrilateral (10,10) (20,10) (25,20) (10,20) imprinted on the top of a
// 40 x 30 x 20 block: the area search finds its face (15 wide) for one side
// and the face round it (40 wide) for the other.
TEST_F(NtfRecFixture, AreaSearchSeedOnImprintedSquare) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const std::vector<int> square = Edges({NtfRecV(10, 10, 20), NtfRecV(20, 10, 20), NtfRecV(25, 20, 20),
                                           NtfRecV(10, 20, 20), NtfRecV(10, 10, 20)});
    ASSERT_EQ(square.size(), 4u);
    NtfProxyArray proxies;
    proxies.Append(Sel(square));
    NtfIndexArray indices;
    indices.Append(0);
    CurveParent* parents = nullptr;
    ASSERT_EQ(JMGetCurveParentDomainAndEntities(&proxies, &parents), S_OK);
    ImprintInfo* info = nullptr;
    int flags = 0;
    ASSERT_EQ(JMGenerateImprintInfo(nullptr, block, 1e-5, nullptr, parents, &indices, &info, &flags), S_OK);
    EXPECT_EQ(info[0].edgeCount, 4);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, block).size(), 7u);
    // The longest edge is the 15 long one at y = 20 (the slanted one is 11.18).
    int edge = 0, face = 0;
    ASSERT_EQ(JMGetTheLongestEdgeAndTheFaceOnWhichItLies(&parents[0], block, &edge, &face), S_OK);
    double length = 0.0;
    ASSERT_EQ(JMComputeEdgeLength(edge, &length), 0);
    EXPECT_NEAR(length, 15.0, 1e-9);
    std::vector<double> spans;
    for (int side : {1, 2}) {
        ASSERT_EQ(JMGetSeedEdgeAndFaceForAreaSearch(side, 1, parents, info, &edge, &face), 0);
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(face, &b), GM_ERR_OK);
        EXPECT_NEAR(b.coord[2], 20, 1e-6);
        spans.push_back(b.coord[3] - b.coord[0]);
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans[0], 15, 1e-6);
    EXPECT_NEAR(spans[1], 40, 1e-6);
    JMDeallocateMemoryForImprintInfo(1, &info);
    JMReleaseCurveSetMemory(&parents);
}

// The design body of the part, asked of its document or of the part object
// the document lists; nothing is copied into the partition.
TEST(NtfRecQueries, DesignBodyOfTheDocumentsPart) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    int body = -1;
    EXPECT_EQ(JMCopyActivePartIntoGhostPartition(static_cast<IJDocument*>(doc.Get()), &body), E_FAIL);
    EXPECT_EQ(body, 0);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    doc->Part()->SetBody(block);
    int before = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &before, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    ASSERT_EQ(JMCopyActivePartIntoGhostPartition(static_cast<IJDocument*>(doc.Get()), &body), S_OK);
    EXPECT_EQ(body, block);
    int after = 0;
    ASSERT_EQ(GM_PARTITION_ask_bodies(doc->Partition(), &after, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    EXPECT_EQ(after, before);

    IEnumUnknown* parts = nullptr;
    ASSERT_EQ(FsEnumDocumentParts(static_cast<IJDocument*>(doc.Get()), &parts), S_OK);
    IUnknown* part = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(parts->Next(1, &part, &fetched), S_OK);
    EXPECT_EQ(parts->Next(1, &part, &fetched), S_FALSE);
    parts->Release();
    ASSERT_NE(part, nullptr);
    body = 0;
    EXPECT_EQ(JMCopyActivePartIntoGhostPartition(part, &body), S_OK);
    EXPECT_EQ(body, block);
    part->Release();

    // Not a part: a value has no domain.
    ComPtr<HostValue> value = doc->AddValue(1.0);
    EXPECT_EQ(JMCopyActivePartIntoGhostPartition(static_cast<IJValue*>(value.Get()), &body), E_FAIL);
    EXPECT_EQ(JMCopyActivePartIntoGhostPartition(nullptr, &body), E_POINTER);
    EXPECT_EQ(JMCopyActivePartIntoGhostPartition(static_cast<IJDocument*>(doc.Get()), nullptr), E_POINTER);
}

namespace {

// The imprint marks of a body's entities: owner -> value.
std::map<int, int> NtfRecMarks(int body) {
    std::map<int, int> marks;
    std::vector<int> attribs;
    EXPECT_EQ(pf::PartAskAllAttribs(body, pf::GetAttdef(pf::Attdef::Imprint), attribs), 0);
    for (int a : attribs) {
        int owner = 0, value = 0;
        EXPECT_EQ(pf::AttribAskOwner(a, &owner), 0);
        EXPECT_EQ(pf::AttribAskFirstInt(a, &value), 0);
        marks[owner] = value;
    }
    return marks;
}

GM_vector_t NtfRecAt(int vertex) {
    GM_box_t b{};
    EXPECT_EQ(GM_TOPOL_find_box(vertex, &b), GM_ERR_OK);
    return NtfRecV(b.coord[0], b.coord[1], b.coord[2]);
}

}  // namespace

// The marked wire of a test case: copies of the curves, the side edge's copy
// marked 3 with its vertex at the recorded first vertex 1 and the other 2
// (whichever way the record names them); a ring side edge is marked 4 around
// a hole and 5 otherwise. Nothing else is marked, and no lone vertex is left.
TEST(NtfMarkedWire, MarksTheSideEdge) {
    const int square = NtfRecPolyline({NtfRecV(0, 0, 0), NtfRecV(10, 0, 0), NtfRecV(10, 10, 0), NtfRecV(0, 10, 0),
                                       NtfRecV(0, 0, 0)});
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, square);
    ASSERT_EQ(edges.size(), 4u);
    int v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edges[1], v), GM_ERR_OK);
    TAG_LIST curves(static_cast<int>(edges.size()), edges.data());
    for (int first : {0, 1}) {
        SCOPED_TRACE(first);
        const SideInfo side{v[first], v[1 - first], edges[1], 0, 1};
        const int wire = JMMakeMarkedWireBody(&curves, &side);
        ASSERT_NE(wire, 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 4u);
        EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 4u);
        const std::map<int, int> marks = NtfRecMarks(wire);
        ASSERT_EQ(marks.size(), 3u);
        for (const auto& [owner, value] : marks) {
            if (value == 3) {
                EXPECT_TRUE(pf::IsOfClass(owner, GM_CLASS_edge));
                continue;
            }
            const GM_vector_t at = NtfRecAt(owner), want = NtfRecAt(value == 1 ? v[first] : v[1 - first]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.coord[k], want.coord[k], 1e-9) << "mark " << value;
        }
        GM_ENTITY_delete(1, &wire);
    }
    int circle = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(5, &circle), GM_ERR_OK);
    const int ring = AskTags(GM_BODY_ask_edges, circle).front();
    TAG_LIST one(1, &ring);
    for (int hole : {1, 0}) {
        const SideInfo side{0, 0, ring, hole, 1};
        const int wire = JMMakeMarkedWireBody(&one, &side);
        ASSERT_NE(wire, 0);
        const std::map<int, int> marks = NtfRecMarks(wire);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks.begin()->second, hole ? 4 : 5);
        GM_ENTITY_delete(1, &wire);
    }
    const SideInfo none{0, 0, 0, 0, 1};
    EXPECT_EQ(JMMakeMarkedWireBody(nullptr, &none), 0);
}

// A square imprinted on the block's top with tagging, drawn anticlockwise
// and clockwise (its edges then run against the top's loop): every
// imprinted edge carries its curve edge as its tag and every imprinted
// vertex the curve vertex at its place.
TEST(NtfRecImprint, ImprintedEdgesAndVerticesCarryTheirCurvesTags) {
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
        int block = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
        std::vector<GM_vector_t> pts = {NtfRecV(10, 10, 20), NtfRecV(20, 10, 20), NtfRecV(20, 20, 20),
                                        NtfRecV(10, 20, 20), NtfRecV(10, 10, 20)};
        if (clockwise) std::reverse(pts.begin(), pts.end());
        const std::vector<int> square = AskTags(GM_BODY_ask_edges, NtfRecPolyline(pts));
        ASSERT_EQ(square.size(), 4u);
        TAG_LIST curves(static_cast<int>(square.size()), square.data());
        TAG_LIST imprinted;
        ASSERT_EQ(JMImprintCrvsNrmToFaces(&curves, nullptr, 1e-5, block, &imprinted, 0, 1, nullptr, nullptr), 0);
        ASSERT_EQ(imprinted.Count(), 4);
        for (int i = 0; i < imprinted.Count(); ++i) {
            const int edge = imprinted[i];
            int source = 0;
            ASSERT_EQ(JMAskTagValue(edge, &source), 0);
            EXPECT_NE(std::find(square.begin(), square.end(), source), square.end());
            int v[2] = {0, 0}, sv[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
            ASSERT_EQ(GM_EDGE_ask_vertices(source, sv), GM_ERR_OK);
            for (int vertex : v) {
                int from = 0;
                ASSERT_EQ(JMAskTagValue(vertex, &from), 0);
                ASSERT_TRUE(from == sv[0] || from == sv[1]);
                const GM_vector_t at = NtfRecAt(vertex), want = NtfRecAt(from);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.coord[k], want.coord[k], 1e-9);
            }
        }
    }
}
