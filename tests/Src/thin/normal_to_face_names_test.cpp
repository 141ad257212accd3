// Names of a protrusion made normal to faces across an upstream edit: a
// 10 x 10 square sketched on the top of a 40 x 30 x 20 block, thickness 5;
// paths are stored to a side face and the top face of the boss, the block
// grows to 50 long and the part regenerates.
#include "thin/NormalToFace.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_transform.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr const char* kNtgProtrude = "JMNormalToFaceProtrusionsAssocFunction";

// The block's recompute inputs: a length x 30 rectangle on z = 0, height high.
std::unique_ptr<ArgTable> NtgBlockArgs(HostDocument* doc, HostFeature* block, double length, double height = 20.0) {
    auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {length, 0, 0}).Line({length, 0, 0}, {length, 30, 0});
    p->Line({length, 30, 0}, {0, 30, 0}).Line({0, 30, 0}, {0, 0, 0});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, height);
    return args;
}

// A stored path to a face and the face's first name id.
struct NtgStoredName {
    std::vector<unsigned char> path;
    int nameId = NmNoNameId;
};

int NtgFirstNameId(int entity) {
    int id = 0, count = 0;
    NmAskNameIds(entity, &id, 1, 1, nullptr, &count);
    return count > 0 ? id : NmNoNameId;
}

// The planar face of the body whose box is [x0, x1] x [y0, y1] x [z0, z1].
int NtgFaceWithBox(int body, double x0, double x1, double y0, double y1, double z0, double z1) {
    const double want[6] = {x0, y0, z0, x1, y1, z1};
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != GM_ERR_OK) continue;
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && std::fabs(b.coord[i] - want[i]) < 1e-6;
        if (same) return f;
    }
    return 0;
}

struct NtgRegenTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, sketch, boss;
    ComPtr<HostBodyOwner> target;
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<int> square;

    // The sketch is drawn before the block's first recompute, so that
    // regenerating the block (back to where it started) keeps it.
    void SetUp() override {
        sketch = doc->AddFeature("sketch", 1, 1);
        int sketchId = 0;
        ASSERT_EQ(NmGetFeatureId(sketch->GetUnknown(), &sketchId), S_OK);
        GM_vector_t pts[5] = {{{10, 10, 20}}, {{20, 10, 20}}, {{20, 20, 20}}, {{10, 20, 20}}, {{10, 10, 20}}};
        int wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
        square = AskTags(GM_BODY_ask_edges, wire);
        ASSERT_EQ(square.size(), 4u);
        int key = 1;
        for (int e : square) ASSERT_EQ(NmNameProfileEdge(doc->Domain(), e, key++, sketchId), S_OK);
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        block->SetRecompute("JMProtrusionFunction", NtgBlockArgs(doc.Get(), block.Get(), 40));
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        target = doc->AddPartTarget();
    }
    int Body() const { return doc->Part()->Body(); }

    std::vector<ComPtr<HostSelection>> selections;  // the boss's curves, then its side edge
    IUnknown* Curves(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(sketch->GetUnknown());
        selections.push_back(s);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    void MakeBoss() { BossArgs(square); }
    // The boss's inputs with the curves given; the boss is made on first use.
    void BossArgs(const std::vector<int>& curves) {
        auto a = std::make_unique<ArgTable>(9);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        a->List(2, {{Curves(curves), IJTopoProxy::iid, 0},
                    {Number(162), IJValue::iid, 0},
                    {Number(0), IJValue::iid, 0},
                    {Curves({curves.front()}), IJTopoProxy::iid, 0},
                    {Number(1), IJValue::iid, 0},
                    {Number(163), IJValue::iid, 0}});
        a->Set(3, Number(5), IJValue::iid);
        a->Set(4, Number(1), IJValue::iid);
        if (!boss) boss = doc->AddFeature(kNtgProtrude, 1, 1);
        a->Set(0, boss->GetUnknown(), IJFeature::iid);
        boss->SetRecompute(kNtgProtrude, std::move(a));
    }

    NtgStoredName Store(int face) const {
        NtgStoredName stored;
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(face, Body(), doc->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        stored.path.assign(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(path);
        stored.nameId = NtgFirstNameId(face);
        return stored;
    }
    // The faces of the part body a stored path names now.
    std::vector<int> Resolve(const NtgStoredName& stored) const {
        NmPath* path = nullptr;
        std::vector<int> found;
        if (NmLoadPath(static_cast<int>(stored.path.size()), stored.path.data(), doc->Domain(), &path, 0, 0) != S_OK)
            return found;
        TAG_LIST bodies, entities;
        bodies.Add(Body());
        const HRESULT hr = NmResolvePath(path, &bodies, doc->Domain(), &entities, 0, 0, 0, 0, 0, 0);
        NmFreePath(path);
        if (hr != S_OK) return found;
        for (int i = 0; i < entities.Count(); ++i)
            if (entities[i]) found.push_back(entities[i]);
        return found;
    }
};

}  // namespace

// 40 x 30 x 20 + 10 x 10 x 5 = 24,500 mm3; the block grown to 50 long:
// 30,000 + 500 = 30,500 mm3, 11 faces. The side face at x = 10 and the
// boss's top at z = 25 keep their paths and name ids.
TEST_F(NtgRegenTest, BossFacesKeepTheirNamesWhenTheBlockGrows) {
    MakeBoss();
    RecomputeResult r = doc->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 24500.0, 1e-6 * 24500.0);
    const int side = NtgFaceWithBox(Body(), 10, 10, 10, 20, 20, 25);
    const int top = NtgFaceWithBox(Body(), 10, 20, 10, 20, 25, 25);
    ASSERT_NE(side, 0);
    ASSERT_NE(top, 0);
    const NtgStoredName sideName = Store(side);
    const NtgStoredName topName = Store(top);
    ASSERT_NE(sideName.nameId, NmNoNameId);
    ASSERT_NE(topName.nameId, NmNoNameId);
    EXPECT_NE(sideName.nameId, topName.nameId);

    block->SetRecompute("JMProtrusionFunction", NtgBlockArgs(doc.Get(), block.Get(), 50));
    ASSERT_EQ(doc->Regenerate(block.Get()).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), 30000.0, 1e-6 * 30000.0);
    r = doc->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 30500.0, 1e-6 * 30500.0);
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    EXPECT_TRUE(KernelBodyValid(Body()));

    const int sideNow = NtgFaceWithBox(Body(), 10, 10, 10, 20, 20, 25);
    const int topNow = NtgFaceWithBox(Body(), 10, 20, 10, 20, 25, 25);
    ASSERT_NE(sideNow, 0);
    ASSERT_NE(topNow, 0);
    EXPECT_EQ(Resolve(sideName), std::vector<int>{sideNow});
    EXPECT_EQ(Resolve(topName), std::vector<int>{topNow});
    EXPECT_EQ(NtgFirstNameId(sideNow), sideName.nameId);
    EXPECT_EQ(NtgFirstNameId(topNow), topName.nameId);
}

// The sketch moved up onto the top of the block grown to 25 high, its edges
// keeping their keys: 40 x 30 x 25 + 10 x 10 x 5 = 30,500 mm3, 11 faces. The
// path stored to each side face resolves to the face grown from the same
// sketch element, the top's to the top.
TEST_F(NtgRegenTest, BossFacesFollowTheSketchElements) {
    MakeBoss();
    ASSERT_EQ(doc->Recompute(boss.Get()).status, S_OK);
    // The side faces in the order of the square's edges (y = 10, x = 20,
    // y = 20, x = 10), the boss's top last.
    auto bossFaces = [this](double z0) {
        const double z1 = z0 + 5;
        return std::vector<int>{NtgFaceWithBox(Body(), 10, 20, 10, 10, z0, z1),
                                NtgFaceWithBox(Body(), 20, 20, 10, 20, z0, z1),
                                NtgFaceWithBox(Body(), 10, 20, 20, 20, z0, z1),
                                NtgFaceWithBox(Body(), 10, 10, 10, 20, z0, z1),
                                NtgFaceWithBox(Body(), 10, 20, 10, 20, z1, z1)};
    };
    std::vector<NtgStoredName> stored;
    for (int f : bossFaces(20)) {
        ASSERT_NE(f, 0);
        stored.push_back(Store(f));
    }
    int wire = 0, up = 0;
    ASSERT_EQ(GM_EDGE_ask_body(square.front(), &wire), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 5}}, &up), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(wire, up, 1e-6, nullptr, nullptr), GM_ERR_OK);
    block->SetRecompute("JMProtrusionFunction", NtgBlockArgs(doc.Get(), block.Get(), 40, 25));
    ASSERT_EQ(doc->Regenerate(block.Get()).status, S_OK);
    const RecomputeResult r = doc->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 30500.0, 1e-6 * 30500.0);
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    EXPECT_TRUE(KernelBodyValid(Body()));
    const std::vector<int> now = bossFaces(25);
    for (size_t k = 0; k < now.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(now[k], 0);
        EXPECT_EQ(Resolve(stored[k]), std::vector<int>{now[k]});
    }
}

// A square drawn afresh 5 to the right (x 15..25), three of its edges under
// the old keys and the one at x = 15 under a new key, fed to the boss after
// the block regenerates: 24,500 mm3 again, 11 faces; the paths of the three
// kept elements find their faces moved with them, the redrawn element's
// path finds nothing.
TEST_F(NtgRegenTest, RedrawnSketchElementLosesItsPath) {
    MakeBoss();
    ASSERT_EQ(doc->Recompute(boss.Get()).status, S_OK);
    auto bossFaces = [this](double x0) {
        return std::vector<int>{NtgFaceWithBox(Body(), x0, x0 + 10, 10, 10, 20, 25),
                                NtgFaceWithBox(Body(), x0 + 10, x0 + 10, 10, 20, 20, 25),
                                NtgFaceWithBox(Body(), x0, x0 + 10, 20, 20, 20, 25),
                                NtgFaceWithBox(Body(), x0, x0, 10, 20, 20, 25)};
    };
    std::vector<NtgStoredName> stored;
    for (int f : bossFaces(10)) {
        ASSERT_NE(f, 0);
        stored.push_back(Store(f));
    }
    // The block regenerates first: a sketch drawn before that would go back
    // with the part to where the block began.
    ASSERT_EQ(doc->Regenerate(block.Get()).status, S_OK);
    int sketchId = 0;
    ASSERT_EQ(NmGetFeatureId(sketch->GetUnknown(), &sketchId), S_OK);
    GM_vector_t pts[5] = {{{15, 10, 20}}, {{25, 10, 20}}, {{25, 20, 20}}, {{15, 20, 20}}, {{15, 10, 20}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
    const std::vector<int> fresh = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(fresh.size(), 4u);
    const int keys[4] = {1, 2, 3, 5};
    for (size_t k = 0; k < fresh.size(); ++k)
        ASSERT_EQ(NmNameProfileEdge(doc->Domain(), fresh[k], keys[k], sketchId), S_OK);
    BossArgs(fresh);
    const RecomputeResult r = doc->Recompute(boss.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 24500.0, 1e-6 * 24500.0);
    EXPECT_EQ(BodyFaceCount(Body()), 11);
    const std::vector<int> now = bossFaces(15);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(now[k], 0);
        EXPECT_EQ(Resolve(stored[k]), std::vector<int>{now[k]});
    }
    EXPECT_TRUE(Resolve(stored[3]).empty());
}

namespace {

// A path stored to an edge of a body and what it names in a body later.
std::vector<unsigned char> NtgEdgePath(int edge, int body, IUnknown* domain) {
    std::vector<unsigned char> bytes;
    NmPath* path = nullptr;
    EXPECT_EQ(NmCreateEntityPath(edge, body, domain, &path, nullptr, 1), S_OK);
    int length = 0;
    unsigned char* raw = nullptr;
    EXPECT_EQ(NmGetPathBytes(path, &length, &raw), S_OK);
    bytes.assign(raw, raw + length);
    NmFreePathBytes(raw);
    NmFreePath(path);
    return bytes;
}
std::vector<int> NtgResolveIn(const std::vector<unsigned char>& bytes, int body, IUnknown* domain) {
    std::vector<int> found;
    NmPath* path = nullptr;
    if (NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), domain, &path, 0, 0) != S_OK) return found;
    TAG_LIST bodies, entities;
    bodies.Add(body);
    const HRESULT hr = NmResolvePath(path, &bodies, domain, &entities, 0, 0, 0, 0, 0, 0);
    NmFreePath(path);
    if (hr != S_OK) return found;
    for (int i = 0; i < entities.Count(); ++i)
        if (entities[i]) found.push_back(entities[i]);
    return found;
}

}  // namespace

// A 40 x 30 sheet trimmed by a circle r 5 at its centre (1,121.460 mm2): a
// path is stored to the trimmed sheet's boundary edge; the circle then grows
// to r 6 (its edge and key kept) and the trim is recomputed from the sheet as
// it was: 1200 - 36 pi = 1,086.903 mm2, and the path finds the new boundary
// edge, a circle of 12 pi.
TEST(NtgTrimNames, BoundaryEdgePathFollowsTheCircle) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    int sketchId = 0;
    ASSERT_EQ(NmGetFeatureId(sketch->GetUnknown(), &sketchId), S_OK);
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
    ASSERT_GE(NmNameResultBody(doc->Domain(), sheet, sketchId, 1, 1), 0);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{20, 15, 0}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = 5;
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * kPi}}, &wire), GM_ERR_OK);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 1u);
    ASSERT_EQ(NmNameProfileEdge(doc->Domain(), edges[0], 1, sketchId), S_OK);

    std::vector<ComPtr<IUnknown>> keep;
    auto select = [&](const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(sketch->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IUnknown*>(static_cast<IJTopoProxy*>(s.Get()));
    };
    auto value = [&](double v) {
        auto n = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(n.Get())));
        return ArgTable::Ref{static_cast<IJValue*>(n.Get()), IJValue::iid, 0};
    };
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> trim = doc->AddFeature("QXTrimSurfaceAssocFunction", 1, 3);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, trim->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, {ArgTable::Ref{select(edges), IJTopoProxy::iid, 0}, value(162), value(4),
                ArgTable::Ref{select(edges), IJTopoProxy::iid, 0}, value(1), value(163)});
    a->Set(4, static_cast<IJValue*>(doc->AddValue(1).Get()), IJValue::iid);
    a->Set(8, select({sheet}), IJTopoProxy::iid);
    trim->SetRecompute("QXTrimSurfaceAssocFunction", std::move(a));
    RecomputeResult r = doc->Recompute(trim.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    double area = 0.0;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200 - 25 * kPi, 1e-6 * 1200);
    // The boundary edge: the one edge of the result not on the sheet's rim.
    int boundary = 0;
    for (int e : AskTags(GM_BODY_ask_edges, r.resultEntity)) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(e, &b), GM_ERR_OK);
        if (b.coord[0] > 1 && b.coord[3] < 39) boundary = e;
    }
    ASSERT_NE(boundary, 0);
    const std::vector<unsigned char> stored = NtgEdgePath(boundary, r.resultEntity, doc->Domain());
    ASSERT_EQ(NtgResolveIn(stored, r.resultEntity, doc->Domain()), std::vector<int>{boundary});

    // Back to before the trim; the circle grows about its centre.
    ASSERT_EQ(GM_PMARK_goto(trim->StartMark()), GM_ERR_OK);
    int grow = 0;
    ASSERT_EQ(GM_TRANSF_create_equal_scale(GM_vector_t{{20, 15, 0}}, 1.2, &grow), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(wire, grow, 1e-6, nullptr, nullptr), GM_ERR_OK);
    r = doc->Recompute(trim.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 1200 - 36 * kPi, 1e-6 * 1200);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 1u);
    const std::vector<int> found = NtgResolveIn(stored, r.resultEntity, doc->Domain());
    ASSERT_EQ(found.size(), 1u);
    GM_box_t b{};
    ASSERT_EQ(GM_TOPOL_find_box(found[0], &b), GM_ERR_OK);
    EXPECT_NEAR(b.coord[3] - b.coord[0], 12, 1e-6);
}
