// The wrap sketch onto a B-surface face a host feature made: the lofted
// surface through half circles of radii 10, 14, 10 (a barrel, curved both
// ways; between equal half circles the loft simplifies its sheet to a
// cylinder), driven through the relationship engine and the host stand-ins
// as a modeller does. The curves along the two iso-curves through the
// touching point keep their lengths; the others change by the surface's
// departure from a developable one, by the measured amount. The sheet is
// left as it was; the paths to the wrapped edges resolve after the loft is
// edited and recomputed; a curve running past the sheet fails with the
// partition untouched, one wholly beyond it is skipped.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "body_checks.h"
#include "edge_figures.h"
#include "loft/LoftVertexMaps.h"
#include "partition_snapshot.h"

using namespace tbhost;

namespace {

constexpr double kLwMm = 1e-3;
constexpr int kLwWrapInputs = 9;
constexpr int kLwLoftInputs = 18;
constexpr int kLwLoftVersion = 28;
constexpr int kLwWrapDone = 137;
constexpr int kLwWrapBeyond = 2090;
constexpr double kLwWaist = 14;

std::vector<int> LwTopol(int body, int cls) {
    return AskTags(cls == GM_CLASS_edge   ? GM_BODY_ask_edges
                   : cls == GM_CLASS_face ? GM_BODY_ask_faces
                                          : GM_BODY_ask_vertices,
                   body);
}

GM_vector_t LwMiddleMm(int e) { return EdgeMiddleIn(e, kLwMm); }

double LwEdgeMm(int e) { return EdgeLengthIn(e, kLwMm); }

int LwEdgeNear(int body, double x, double y, double z) { return EdgeNearestIn(body, x, y, z, kLwMm); }

class WrapOnLoft : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        owner_ = doc_->AddPartTarget();
    }
    void TearDown() override {
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // A half circle of radius r (mm) at height z about the z axis, through
    // (0, r, z): an open section.
    ComPtr<HostProfile> HalfCircle(double r, double z) {
        const double zm = z * kLwMm;
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, zm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        ReshapeHalfCircle(p.Get(), 0, r, z);
        return p;
    }
    // A new radius for the half circle (key 0: drawn anew).
    static void ReshapeHalfCircle(HostProfile* p, int key, double r, double z) {
        const double zm = z * kLwMm, rm = r * kLwMm;
        if (key)
            EXPECT_TRUE(p->Reshape(key, {rm, 0, zm}, {-rm, 0, zm}, {0, 0, zm}));
        else
            p->Arc({rm, 0, zm}, {-rm, 0, zm}, {0, 0, zm});
    }
    // The barrel: half circles of radii 10, 14, 10 at 0, 20, 40, its waist
    // touching the plane y = 14 along x = 0 with an upright tangent.
    ComPtr<HostFeature> Barrel() {
        const double end = 10;
        sections_ = {HalfCircle(end, 0), HalfCircle(kLwWaist, 20), HalfCircle(end, 40)};
        return Loft(sections_);
    }
    // The lofted surface through the sections, each started at its arc's
    // first end by one vertex map.
    ComPtr<HostFeature> Loft(const std::vector<ComPtr<HostProfile>>& sections) {
        auto f = doc_->AddFeature("JMLoftedSurfaceAssocFunc", 42, kLwLoftVersion);
        auto args = std::make_unique<ArgTable>(kLwLoftInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Absent(1);
        std::vector<ArgTable::Ref> refs;
        for (auto& p : sections) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
        SetStartMap(f.Get(), sections, *args);
        args->Value(4, 0).Value(5, 0).Value(6, 0);
        args->List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {}).Value(12, 0);
        for (int i = 13; i < 17; ++i) args->Absent(i);
        args->List(17, {});
        f->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(args));
        features_.push_back(f);
        return f;
    }
    // One vertex map starting each section at its arc's first end (made
    // anew after the sections are edited, as a host does).
    static void SetStartMap(HostFeature* f, const std::vector<ComPtr<HostProfile>>& sections, ArgTable& args) {
        std::vector<IUnknown*> sectionProxies, vertexProxies;
        for (auto& p : sections) {
            IUnknown* v = nullptr;
            EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(p.Get()), 1, 29, &v), S_OK);
            vertexProxies.push_back(v);
            sectionProxies.push_back(nullptr);
        }
        IUnknown* map = nullptr;
        EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f), static_cast<int>(sections.size()),
                                    sectionProxies.data(), vertexProxies.data(), &map),
                  S_OK);
        for (IUnknown* v : vertexProxies)
            if (v) v->Release();
        args.List(3, {{map, IJLoftSweepData::iid, 0}});
        if (map) map->Release();
    }
    // A sketch on the plane y = at (mm), normal +y, x along -x: sketch
    // point (a, b) lies at (-a, at, z0 + b).
    ComPtr<HostProfile> Sketch(double at, double z0) {
        return doc_->AddProfile(
            MakePlaneRecord(tagGPosition{0, at * kLwMm, z0 * kLwMm}, tagGVector{0, 1, 0}, tagGVector{-1, 0, 0}));
    }
    static tagGPosition S(double at, double z0, double a, double b) {
        return tagGPosition{-a * kLwMm, at * kLwMm, (z0 + b) * kLwMm};
    }
    // The sheet's one face as a selection owned by the loft: by its tag, or
    // by the stored path a host keeps.
    ArgTable::Ref Face(HostFeature* loft, bool byPath) {
        const int sheet = loft->ResultBody();
        const std::vector<int> faces = LwTopol(sheet, GM_CLASS_face);
        EXPECT_EQ(faces.size(), 1u);
        auto s = doc_->AddSelection(byPath ? std::vector<int>{} : faces);
        if (byPath) {
            // A construction sheet is not the part body: the host searches
            // the loft's result for the path.
            s->SetPath(EntityPathBytes(faces.front(), sheet, doc_->Domain()));
            s->SetSearchBodies({sheet});
            byPath_ = s;
        }
        s->SetOwningFeature(static_cast<IJFeature*>(loft));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ComPtr<HostFeature> Wrap(const ArgTable::Ref& target, HostProfile* sketch) {
        auto f = doc_->AddFeature("WrapSketch", 1, 1);
        auto args = std::make_unique<ArgTable>(kLwWrapInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(owner_.Get()), IJBodyOwner::iid);
        args->List(2, {target});
        args->List(3, {{static_cast<IJProfile*>(sketch), IJProfile::iid, 0}});
        f->SetRecompute("JMWrapSketchAssocFunc", std::move(args));
        features_.push_back(f);
        return f;
    }
    // On the plane touching the waist, the sketch origin at the touching
    // point: a line along the waist from (1, 0) to (11, 0), a line up the
    // meridian from (0, -6) to (0, 6), a 45 degree line from (3, -12) to
    // (13, -2) and a circle of radius 3 about (-6, 9).
    ComPtr<HostProfile> Figures() {
        auto p = Sketch(kLwWaist, 20);
        const auto at = [](double a, double b) { return S(kLwWaist, 20, a, b); };
        p->Line(at(1, 0), at(11, 0));
        p->Line(at(0, -6), at(0, 6));
        p->Line(at(3, -12), at(13, -2));
        p->Arc(at(-3, 9), at(-3, 9), at(-6, 9));
        return p;
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostBodyOwner> owner_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<IUnknown>> keep_;
    std::vector<ComPtr<HostProfile>> sections_;
    ComPtr<HostSelection> byPath_;
};

// What the wrap must leave as it was: the sheet's tags, its area and the
// names of its faces, and the partition's bodies but for the new wire.
struct SheetState {
    std::vector<int> bodies, faces, edges, vertices;
    double area = 0;
    std::vector<std::vector<int>> names;
    static SheetState Of(int sheet) {
        SheetState s;
        int partition = 0;
        GM_ENTITY_ask_partition(sheet, &partition);
        s.bodies = PartitionBodies(partition);
        s.faces = LwTopol(sheet, GM_CLASS_face);
        s.edges = LwTopol(sheet, GM_CLASS_edge);
        s.vertices = LwTopol(sheet, GM_CLASS_vertex);
        s.area = TopolAmount(sheet);
        s.names = SortedFaceNames(sheet);
        return s;
    }
};

}  // namespace

namespace {

// The four wrapped edges of the figures, by where their middles lie.
struct BarrelEdges {
    int waist = 0, meridian = 0, diagonal = 0, circle = 0;
    static BarrelEdges Of(int wire) {
        BarrelEdges b;
        const double a = 6 / kLwWaist;
        b.waist = LwEdgeNear(wire, -kLwWaist * std::sin(a), kLwWaist * std::cos(a), 20);
        b.meridian = LwEdgeNear(wire, 0, kLwWaist, 20);
        for (int e : LwTopol(wire, GM_CLASS_edge)) {
            if (e == b.waist || e == b.meridian) continue;
            (LwMiddleMm(e).coord[2] < 20 ? b.diagonal : b.circle) = e;
        }
        return b;
    }
};

}  // namespace

// The barrel's one face is a B-surface. The line along the waist keeps its
// 10 and the line up the meridian its 12, each within 1e-6; the 45 degree
// line (14.142) comes out 13.860 (-1.99 %) and the circle (6 pi, 18.850)
// 18.273 (-3.06 %): the map runs along the waist, then up the meridians,
// which spread apart away from the waist. Every edge is named, the wire is
// valid and posted as a construction body with 137; the sheet keeps its tags, area and names and no copy
// of it is left. The target is held by its stored path; paths to the waist
// line and the circle resolve after the end half circles grow from 10 to 12
// and the loft is recomputed with its map made anew, the waist line
// still 10 long and in its place, the circle 18.557 (-1.55 %).
TEST_F(WrapOnLoft, BarrelKeepsItsIsoCurvesThroughAnEdit) {
    auto loft = Barrel();
    const RecomputeResult lr = doc_->Recompute(loft.Get());
    ASSERT_EQ(lr.status, S_OK) << "feature error " << lr.featureError;
    const int sheet = lr.resultEntity;
    const std::vector<int> faces = LwTopol(sheet, GM_CLASS_face);
    ASSERT_EQ(faces.size(), 1u);
    int surf = 0, cls = 0;
    ASSERT_EQ(GM_FACE_ask_surf(faces.front(), &surf), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
    ASSERT_EQ(cls, GM_CLASS_bsurf);

    auto sketch = Figures();
    ASSERT_NE(sketch->Wire(), 0);
    const SheetState before = SheetState::Of(sheet);
    auto f = Wrap(Face(loft.Get(), true), sketch.Get());
    FsClearPostings();
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, kLwWrapDone);
    ASSERT_NE(r.resultEntity, 0);
    // One construction record: the wire, under the feature's naming id.
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.front().records.size(), 1u);
    EXPECT_EQ(postings.front().records.front().entity, r.resultEntity);
    EXPECT_EQ(postings.front().records.front().kind, kResultKindConstruction);
    int wrapId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(f.Get()), &wrapId), S_OK);
    EXPECT_EQ(postings.front().records.front().namingValue, wrapId);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(r.resultEntity, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    ASSERT_EQ(LwTopol(r.resultEntity, GM_CLASS_edge).size(), 4u);
    const BarrelEdges e = BarrelEdges::Of(r.resultEntity);
    EXPECT_NEAR(LwEdgeMm(e.waist), 10, 1e-6);
    EXPECT_NEAR(LwEdgeMm(e.meridian), 12, 1e-6);
    EXPECT_NEAR(LwEdgeMm(e.diagonal), 13.860, 1e-3);
    EXPECT_NEAR(LwEdgeMm(e.circle), 18.273, 1e-3);
    for (int edge : LwTopol(r.resultEntity, GM_CLASS_edge)) EXPECT_TRUE(NmIsNamed(edge));
    const SheetState after = SheetState::Of(sheet);
    std::vector<int> bodies = after.bodies;
    bodies.erase(std::remove(bodies.begin(), bodies.end(), r.resultEntity), bodies.end());
    EXPECT_EQ(bodies, before.bodies);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges, before.edges);
    EXPECT_EQ(after.vertices, before.vertices);
    EXPECT_NEAR(after.area, before.area, 1e-15);
    EXPECT_EQ(after.names, before.names);
    EXPECT_TRUE(KernelBodyValid(sheet));

    const auto waistPath = EntityPathBytes(e.waist, r.resultEntity, doc_->Domain());
    const auto circlePath = EntityPathBytes(e.circle, r.resultEntity, doc_->Domain());
    ASSERT_FALSE(waistPath.empty());
    ASSERT_FALSE(circlePath.empty());
    ReshapeHalfCircle(sections_[0].Get(), sections_[0]->LastKey(), 12, 0);
    ReshapeHalfCircle(sections_[2].Get(), sections_[2]->LastKey(), 12, 40);
    SetStartMap(loft.Get(), sections_, *loft->Inputs());
    const RecomputeResult again = doc_->Recompute(loft.Get());
    ASSERT_EQ(again.status, S_OK) << "feature error " << again.featureError;
    EXPECT_GT(TopolAmount(loft->ResultBody()), before.area);
    byPath_->SetSearchBodies({loft->ResultBody()});
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kLwWrapDone);
    const std::vector<int> waistAgain = ResolveStoredPath(waistPath, r.resultEntity);
    const std::vector<int> circleAgain = ResolveStoredPath(circlePath, r.resultEntity);
    ASSERT_EQ(waistAgain.size(), 1u);
    ASSERT_EQ(circleAgain.size(), 1u);
    EXPECT_NEAR(LwEdgeMm(waistAgain.front()), 10, 1e-6);
    const GM_vector_t m = LwMiddleMm(waistAgain.front());
    EXPECT_NEAR(m.coord[0], -kLwWaist * std::sin(6 / kLwWaist), 1e-5);
    EXPECT_NEAR(m.coord[2], 20, 1e-5);
    // The flatter barrel departs less from a developable surface: the
    // circle comes out 18.557 (-1.55 %).
    EXPECT_NEAR(LwEdgeMm(circleAgain.front()), 18.557, 1e-3);
}

// A line from the touching point 30 down the barrel runs 10 past its foot:
// 2090, no wire, the partition exactly as it was (every entity, attribute
// and name, nothing made left behind).
TEST_F(WrapOnLoft, LinePastTheBarrelLeavesThePartition) {
    auto loft = Barrel();
    ASSERT_EQ(doc_->Recompute(loft.Get()).status, S_OK);
    auto beyond = Sketch(kLwWaist, 20);
    beyond->Line(S(kLwWaist, 20, 2, 0), S(kLwWaist, 20, 2, -30));
    ASSERT_NE(beyond->Wire(), 0);
    auto f = Wrap(Face(loft.Get(), false), beyond.Get());
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(loft->ResultBody(), &partition), GM_ERR_OK);
    const PartitionSnapshot snapshot = PartitionSnapshot::Of(partition);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kLwWrapBeyond);
    EXPECT_EQ(r.resultEntity, 0);
    ExpectPartitionAsBefore(snapshot);
}

// A sketch line wholly above the barrel (from 25 to 35 over the touching
// point, the barrel ending 20 above it) is skipped; the line along the
// waist beside it still wraps to its 10: one wire edge.
TEST_F(WrapOnLoft, LineWhollyBeyondTheBarrelIsSkipped) {
    auto loft = Barrel();
    ASSERT_EQ(doc_->Recompute(loft.Get()).status, S_OK);
    auto sketch = Sketch(kLwWaist, 20);
    sketch->Line(S(kLwWaist, 20, 1, 0), S(kLwWaist, 20, 11, 0));
    sketch->Line(S(kLwWaist, 20, 0, 25), S(kLwWaist, 20, 0, 35));
    auto f = Wrap(Face(loft.Get(), false), sketch.Get());
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, kLwWrapDone);
    const std::vector<int> edges = LwTopol(r.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_NEAR(LwEdgeMm(edges.front()), 10, 1e-6);
}

// Without input 0 (the feature) nothing is read: 14, one record posted
// without a body, the partition as it was.
TEST_F(WrapOnLoft, NoFeatureInputPosts14) {
    auto loft = Barrel();
    ASSERT_EQ(doc_->Recompute(loft.Get()).status, S_OK);
    auto sketch = Figures();
    ASSERT_NE(sketch->Wire(), 0);
    const ArgTable::Ref target = Face(loft.Get(), false);
    auto f = doc_->AddFeature("WrapSketch", 1, 1);
    auto args = std::make_unique<ArgTable>(kLwWrapInputs);
    args->Set(1, static_cast<IJBodyOwner*>(owner_.Get()), IJBodyOwner::iid);
    args->List(2, {target});
    args->List(3, {{static_cast<IJProfile*>(sketch.Get()), IJProfile::iid, 0}});
    f->SetRecompute("JMWrapSketchAssocFunc", std::move(args));
    features_.push_back(f);
    int partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(loft->ResultBody(), &partition), GM_ERR_OK);
    const PartitionSnapshot snapshot = PartitionSnapshot::Of(partition);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 14);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(r.postings, 1);
    ExpectPartitionAsBefore(snapshot);
}

// The nearest point of the barrel's B-surface face (and of its sheet) to
// points on it, off it along its normal and beside it: the distance the
// kernel finds matches a dense sampling of the face, and a point on the face
// is found at distance 0 where it lies.
TEST_F(WrapOnLoft, RangeToTheBarrelFindsTheNearestPointOfItsFace) {
    auto loft = Barrel();
    ASSERT_EQ(doc_->Recompute(loft.Get()).status, S_OK);
    const int sheet = loft->ResultBody();
    const std::vector<int> faces = LwTopol(sheet, GM_CLASS_face);
    ASSERT_EQ(faces.size(), 1u);
    int surface = 0;
    ASSERT_EQ(GM_FACE_ask_surf(faces[0], &surface), GM_ERR_OK);
    GM_uvbox_t box{};
    ASSERT_EQ(GM_FACE_find_uvbox(faces[0], &box), GM_ERR_OK);
    // A dense sampling of the face (it fills its surface's box).
    constexpr int kSamples = 400;
    std::vector<GM_vector_t> dense;
    for (int i = 0; i <= kSamples; ++i)
        for (int j = 0; j <= kSamples; ++j) {
            GM_uv_t uv{{box.param[0] + (box.param[2] - box.param[0]) * i / kSamples,
                        box.param[1] + (box.param[3] - box.param[1]) * j / kSamples}};
            GM_vector_t p{};
            ASSERT_EQ(GM_SURF_eval(surface, uv, 0, 0, false, &p), GM_ERR_OK);
            dense.push_back(p);
        }
    const auto sampled = [&](const GM_vector_t& q) {
        double best = 1e300;
        for (const GM_vector_t& p : dense)
            best = std::min(best, std::hypot(p.coord[0] - q.coord[0], p.coord[1] - q.coord[1], p.coord[2] - q.coord[2]));
        return best / kLwMm;
    };
    const auto mm = [](double x, double y, double z) { return GM_vector_t{{x * kLwMm, y * kLwMm, z * kLwMm}}; };
    const struct {
        const char* what;
        GM_vector_t at;
        double distance;  // mm, < 0: by the sampling
    } cases[] = {
        {"the waist's touching point", mm(0, kLwWaist, 20), 0},
        {"in front of the face low down", mm(0, 13, 10), -1},
        {"outside the waist", mm(0, kLwWaist + 3, 20), 3},
        {"inside the waist", mm(0, kLwWaist - 4, 20), 4},
        {"beside the face, past its open side", mm(20, -5, 20), -1},
        {"above the top", mm(0, 10, 45), 5},
        {"on the axis", mm(0, 0, 20), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int entity : {faces[0], sheet}) {
            GM_range_o_t o{};
            int result = 0;
            GM_range_t r{};
            ASSERT_EQ(GM_TOPOL_range_vector(entity, c.at, &o, &result, &r), GM_ERR_OK);
            ASSERT_EQ(result, GM_RESULT_range_found);
            const double d = r.distance / kLwMm;
            const double expected = c.distance >= 0 ? c.distance : sampled(c.at);
            // the sampling's spacing bounds how far above the truth it lies
            EXPECT_NEAR(d, expected, c.distance >= 0 ? 1e-3 : 0.05) << entity;
            EXPECT_LE(d, sampled(c.at) + 1e-6);
            const GM_vector_t& p = r.end[0].vector;
            EXPECT_NEAR(std::hypot(p.coord[0] - c.at.coord[0], p.coord[1] - c.at.coord[1], p.coord[2] - c.at.coord[2]),
                        r.distance, 1e-9);
        }
    }
    // Points of the face itself, over its box: found where they are.
    for (double a : {0.1, 0.37, 0.5, 0.83})
        for (double b : {0.05, 0.5, 0.71, 0.95}) {
            GM_uv_t uv{{box.param[0] + (box.param[2] - box.param[0]) * a,
                        box.param[1] + (box.param[3] - box.param[1]) * b}};
            GM_vector_t on{};
            ASSERT_EQ(GM_SURF_eval(surface, uv, 0, 0, false, &on), GM_ERR_OK);
            for (int entity : {faces[0], sheet}) {
                GM_range_o_t o{};
                int result = 0;
                GM_range_t r{};
                ASSERT_EQ(GM_TOPOL_range_vector(entity, on, &o, &result, &r), GM_ERR_OK);
                ASSERT_EQ(result, GM_RESULT_range_found);
                EXPECT_LT(r.distance / kLwMm, 1e-6) << a << " " << b << " " << entity;
            }
        }
}
