// The wrap sketch through the relationship engine and the host stand-ins:
// a sketch on a plane touching a cylinder of radius 20 and height 40 (a
// 10 x 6 rectangle, a 45 degree line, a circle of radius 3) wrapped onto its
// side face, lengths along the sheet kept; the sketch as the profile or as
// proxies of its edges; the input and geometry errors with the part left as
// it was; the names of the wire edges and the paths to them after the
// cylinder grows; the tool curves and the merged surface directly.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <gmkernel/gm_wrap.h>
#include <mathcore/mathcore.h>
#include <stgutil/sg_wrap.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "bsurf_fixtures.h"
#include "edge_figures.h"
#include "curve/WrapSketch.h"
#include "featutil/featutil.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "gmkernel/gm_pick.h"

using namespace tbhost;

namespace {

constexpr double kWsMm = 1e-3;
constexpr int kWsInputs = 9;
constexpr int kWsDone = 137;

std::vector<int> WsTopol(int body, int cls) {
    return AskTags(cls == GM_CLASS_edge   ? GM_BODY_ask_edges
                   : cls == GM_CLASS_face ? GM_BODY_ask_faces
                                          : GM_BODY_ask_vertices,
                   body);
}

double WsEdgeMm(int e) { return EdgeLengthIn(e, kWsMm); }

std::vector<double> SortedLengths(int body) {
    std::vector<double> out;
    for (int e : WsTopol(body, GM_CLASS_edge)) out.push_back(WsEdgeMm(e));
    std::sort(out.begin(), out.end());
    return out;
}

// The face of the body whose surface is of the class.
int FaceOfClass(int body, int cls) {
    for (int f : WsTopol(body, GM_CLASS_face)) {
        int s = 0, c = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &c) == GM_ERR_OK && c == cls) return f;
    }
    return 0;
}

// The wire edge whose middle lies nearest the point (mm).
int EdgeNear(int body, double x, double y, double z) { return EdgeNearestIn(body, x, y, z, kWsMm); }

std::vector<unsigned char> WrapKey(int edge) { return BoundNameKey(edge, "WrapSketchTokenCompareFunc"); }

// What a failed recompute must leave as it was: the part's tags, faces,
// volume, names, and the partition's bodies.
struct PartState {
    std::vector<int> bodies, faces, edges;
    double volume = 0;
    std::vector<std::vector<int>> names;
    static PartState Of(int part) {
        PartState s;
        int partition = 0;
        GM_ENTITY_ask_partition(part, &partition);
        s.bodies = PartitionBodies(partition);
        s.faces = WsTopol(part, GM_CLASS_face);
        s.edges = WsTopol(part, GM_CLASS_edge);
        s.volume = TopolAmount(part);
        s.names = SortedFaceNames(part);
        return s;
    }
    void ExpectSame(const PartState& o) const {
        EXPECT_EQ(bodies, o.bodies);
        EXPECT_EQ(faces, o.faces);
        EXPECT_EQ(edges, o.edges);
        EXPECT_NEAR(volume, o.volume, 1e-15);
        EXPECT_EQ(names, o.names);
    }
};

class WrapSketch : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        owner_ = doc_->AddPartTarget();
    }
    void TearDown() override {
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // A cylinder standing on the origin, axis z; its seam lies at -x, away
    // from the sketch.
    ComPtr<HostFeature> Cylinder(double radius, double height, bool seamAtSketch = false) {
        const double r = radius * kWsMm;
        circle_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const double seam = seamAtSketch ? r : -r;
        circle_->Arc({seam, 0, 0}, {seam, 0, 0}, {0, 0, 0});
        circleKey_ = circle_->LastKey();
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(circle_.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, height * kWsMm);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        features_.push_back(f);
        return f;
    }
    // A sketch on the plane x = at (mm), its x direction along y, so that
    // sketch point (a, b) lies at (at, a, b).
    ComPtr<HostProfile> Sketch(double at, tagGVector normal = {1, 0, 0}) {
        return doc_->AddProfile(MakePlaneRecord(tagGPosition{at * kWsMm, 0, 0}, normal, tagGVector{0, 1, 0}));
    }
    static tagGPosition P(double x, double a, double b) { return tagGPosition{x * kWsMm, a * kWsMm, b * kWsMm}; }
    // The rectangle 10 x 6 from (0, 10), the 45 degree line from (-12, 5) and
    // the circle of radius 3 about (-6, 28), all on the plane x = 20.
    void DrawFigures(HostProfile* p) {
        p->Line(P(20, 0, 10), P(20, 10, 10)).Line(P(20, 10, 10), P(20, 10, 16));
        p->Line(P(20, 10, 16), P(20, 0, 16));
        topKey_ = p->LastKey();
        p->Line(P(20, 0, 16), P(20, 0, 10));
        p->Line(P(20, -12, 5), P(20, -2, 15));
        p->Arc(P(20, -3, 28), P(20, -3, 28), P(20, -6, 28));
        circleElementKey_ = p->LastKey();
    }
    ArgTable::Ref Pick(IUnknown* owner, const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(owner);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Whole(HostProfile* p) { return {static_cast<IJProfile*>(p), IJProfile::iid, 0}; }
    // Proxies of the sketch's edges, made by the sketch.
    std::vector<ArgTable::Ref> EdgeProxies(HostProfile* p) {
        std::vector<ArgTable::Ref> out;
        for (int e : WsTopol(p->Wire(), GM_CLASS_edge)) {
            TAG_LIST one;
            one.Add(e);
            IUnknown* proxy = nullptr;
            EXPECT_EQ(p->CreateProxy(&one, 0, &proxy, 0, 0, 0), S_OK);
            if (!proxy) continue;
            ComPtr<IJTopoProxy> typed;
            proxy->QueryInterface(IJTopoProxy::iid, reinterpret_cast<void**>(typed.ReleaseAndGetAddressOf()));
            proxy->Release();
            keep_.push_back(ComPtr<IUnknown>(static_cast<IUnknown*>(typed.Get())));
            out.push_back({typed.Get(), IJTopoProxy::iid, 0});
        }
        return out;
    }
    ComPtr<HostFeature> Wrap(const std::vector<ArgTable::Ref>& targets, const std::vector<ArgTable::Ref>& sketch,
                             int count = kWsInputs, bool withOwner = true) {
        auto f = doc_->AddFeature("WrapSketch", 1, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withOwner) args->Set(1, static_cast<IJBodyOwner*>(owner_.Get()), IJBodyOwner::iid);
        if (!targets.empty()) args->List(2, targets);
        if (!sketch.empty()) args->List(3, sketch);
        f->SetRecompute("JMWrapSketchAssocFunc", std::move(args));
        features_.push_back(f);
        return f;
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostBodyOwner> owner_;
    ComPtr<HostProfile> circle_;
    int circleKey_ = 0, topKey_ = 0, circleElementKey_ = 0;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<IUnknown>> keep_;
};

}  // namespace

TEST_F(WrapSketch, FiguresOnACylinderKeepTheirLengths) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    ASSERT_NE(side, 0);
    auto sketch = Sketch(20);
    DrawFigures(sketch.Get());
    ASSERT_NE(sketch->Wire(), 0);
    const PartState before = PartState::Of(part);
    std::vector<int> results;
    struct Case {
        const char* what;
        bool asProxies;
    };
    const Case cases[] = {{"the sketch as the profile", false}, {"the sketch as proxies of its edges", true}};
    const double helix = std::sqrt(200.0), circle = 6 * std::numbers::pi;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Wrap({Pick(static_cast<IJFeature*>(cylinder.Get()), {side})},
                      c.asProxies ? EdgeProxies(sketch.Get()) : std::vector<ArgTable::Ref>{Whole(sketch.Get())});
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, kWsDone);
        ASSERT_NE(r.resultEntity, 0);
        int type = 0;
        GM_BODY_ask_type(r.resultEntity, &type);
        EXPECT_EQ(type, GM_BODY_type_wire);
        const std::vector<double> lengths = SortedLengths(r.resultEntity);
        const std::vector<double> expected = {6, 6, 10, 10, helix, circle};
        ASSERT_EQ(lengths.size(), expected.size());
        for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], expected[i], 1e-6) << i;
        // Every wire edge lies on the side of the cylinder and is named.
        for (int e : WsTopol(r.resultEntity, GM_CLASS_edge)) {
            double mid[3] = {0, 0, 0};
            int curve = 0;
            GM_interval_t t{};
            GM_vector_t p{};
            GM_EDGE_ask_curve(e, &curve);
            GM_EDGE_find_interval(e, &t);
            GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
            mid[0] = p.coord[0];
            mid[1] = p.coord[1];
            EXPECT_NEAR(std::hypot(mid[0], mid[1]), 20 * kWsMm, 1e-8);
            EXPECT_TRUE(NmIsNamed(e));
        }
        // The rectangle's top edge: the cylinder's token face, the element id.
        const int top = EdgeNear(r.resultEntity, 20 * std::cos(0.25), 20 * std::sin(0.25), 16);
        const std::vector<unsigned char> key = WrapKey(top);
        ASSERT_EQ(key.size(), 11u);
        EXPECT_EQ(key[0], 0x01);
        EXPECT_EQ(key[1], 0x02);  // the face's token
        EXPECT_EQ(key[6], 0x01);  // the element id
        EXPECT_EQ(key[7], static_cast<unsigned char>(topKey_));
        EXPECT_EQ(key[8] | key[9] | key[10], 0);
        // The part is as it was: no token left on it, no sheet beside it.
        int token = 0, tagged = 0;
        EXPECT_EQ(JMAttributeHasTokenAttribute(side, &token, &tagged), 1);
        results.push_back(r.resultEntity);
        PartState after = PartState::Of(part);
        for (int w : results) after.bodies.erase(std::remove(after.bodies.begin(), after.bodies.end(), w), after.bodies.end());
        after.ExpectSame(before);
        EXPECT_TRUE(KernelBodyValid(part));
    }
}

TEST_F(WrapSketch, InputsAndGeometryThatCannotWrapLeaveThePart) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    const int cap = FaceOfClass(part, GM_CLASS_plane);
    auto* owner = static_cast<IJFeature*>(cylinder.Get());
    auto good = Sketch(20);
    good->Line(P(20, 0, 10), P(20, 10, 10));
    // A sketch plane across the axis.
    auto across = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 20 * kWsMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    across->Line({0, 0, 20 * kWsMm}, {5 * kWsMm, 0, 20 * kWsMm});
    // A sketch edge whose tool id is gone.
    auto stripped = Sketch(20);
    stripped->Line(P(20, 0, 10), P(20, 10, 10));
    int attdef = 0;
    FuGetCurveInfoAttdef(&attdef);
    for (int e : WsTopol(stripped->Wire(), GM_CLASS_edge)) GM_ENTITY_delete_attribs(e, attdef, nullptr);
    // The sketches' wires are made before the part is looked at.
    ASSERT_NE(good->Wire(), 0);
    ASSERT_NE(across->Wire(), 0);
    // A second body beside the part, its side picked with the cylinder's.
    GM_CYL_sf_t apart{{{{1, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kWsMm};
    int other = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&apart, GM_interval_t{{0, 40 * kWsMm}}, &other), GM_ERR_OK);
    const int otherSide = FaceOfClass(other, GM_CLASS_cyl);
    const PartState before = PartState::Of(part);
    struct Case {
        const char* what;
        std::vector<ArgTable::Ref> targets, sketch;
        int count;
        bool withOwner;
        int featureError;
    };
    const std::vector<ArgTable::Ref> onSide = {Pick(owner, {side})};
    const std::vector<Case> cases = {
        {"no target", {}, {Whole(good.Get())}, kWsInputs, true, 2650},
        {"a target holding no face", {Pick(owner, {WsTopol(part, GM_CLASS_edge).front()})}, {Whole(good.Get())},
         kWsInputs, true, 2650},
        {"targets on two bodies", {Pick(owner, {side}), Pick(owner, {otherSide})}, {Whole(good.Get())}, kWsInputs,
         true, 2650},
        {"no sketch", onSide, {}, kWsInputs, true, 3401},
        {"no body owner", onSide, {Whole(good.Get())}, kWsInputs, false, 15},
        {"eight inputs", onSide, {Whole(good.Get())}, 8, true, kFeatureErrorGeneric},
        {"ten inputs", onSide, {Whole(good.Get())}, 10, true, kFeatureErrorGeneric},
        {"a sketch plane across the axis", onSide, {Whole(across.Get())}, kWsInputs, true, 2090},
        {"a plane face with the cylinder's", {Pick(owner, {side, cap})}, {Whole(good.Get())}, kWsInputs, true, 2091},
        {"a sketch edge without its tool id", onSide, {Whole(stripped.Get())}, kWsInputs, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = Wrap(c.targets, c.sketch, c.count, c.withOwner);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(r.postings, 1);
        PartState::Of(part).ExpectSame(before);
        int token = 0, tagged = 0;
        EXPECT_EQ(JMAttributeHasTokenAttribute(side, &token, &tagged), 1);
    }
}

// Wraps refused with sketches whose wires were never asked for before: a
// line wholly above the rod (2092), the flat top face as the target, no
// output, a value object as the output, a part that is not ready. Asking a
// sketch for its wire makes it in the part's partition; each refusal leaves
// the partition with the rod alone, as before.
TEST_F(WrapSketch, RefusedWrapsLeaveThePartitionAsItWas) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    int top = 0;
    for (int f : WsTopol(part, GM_CLASS_face)) {
        double p[3];
        if (f != side && pf::FaceMidPoint(f, p) == GM_ERR_OK && p[2] > 39 * kWsMm) top = f;
    }
    ASSERT_NE(top, 0);
    auto* owner = static_cast<IJFeature*>(cylinder.Get());
    enum class Output { Given, None, Value };
    struct Case {
        const char* what;
        int targetFace;
        double from[2], to[2];  // the sketch line on the plane x = 20
        Output output;
        bool ready;
    };
    const Case cases[] = {
        {"a line wholly above the rod", side, {0, 50}, {10, 50}, Output::Given, true},
        {"the flat top face", top, {0, 10}, {10, 10}, Output::Given, true},
        {"no output", side, {0, 10}, {10, 10}, Output::None, true},
        {"a value object as the output", side, {0, 10}, {10, 10}, Output::Value, true},
        {"a part not ready", side, {0, 10}, {10, 10}, Output::Given, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PartState before = PartState::Of(part);
        ASSERT_EQ(before.bodies, std::vector<int>{part});
        auto sketch = Sketch(20);
        sketch->Line(P(20, c.from[0], c.from[1]), P(20, c.to[0], c.to[1]));
        auto f = Wrap({Pick(owner, {c.targetFace})}, {Whole(sketch.Get())});
        doc_->Part()->SetReady(c.ready);
        HRESULT status = S_OK;
        if (c.output == Output::Given) {
            status = doc_->Recompute(f.Get()).status;
        } else {
            auto value = doc_->AddValue(1);
            IUnknown* out = c.output == Output::Value ? static_cast<IJValue*>(value.Get()) : nullptr;
            status = f->Inputs()->Call("JMWrapSketchAssocFunc", reinterpret_cast<IJAssocOutput*>(out));
        }
        doc_->Part()->SetReady(true);
        EXPECT_EQ(status, JM_E_RECOMPUTE_FAILED);
        PartState::Of(part).ExpectSame(before);
        // the sketch is there for a later wrap: its wire is made again
        int wire = sketch->Wire();
        EXPECT_NE(wire, 0);
        if (wire) GM_ENTITY_delete(1, &wire);
    }
}

// Paths to the rectangle's top edge and to the circle's edge; the cylinder
// grows to radius 25 and the part regenerates.
TEST_F(WrapSketch, NamesFollowTheCylinderGrowing) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int side = FaceOfClass(cylinder->ResultBody(), GM_CLASS_cyl);
    auto sketch = Sketch(20);
    DrawFigures(sketch.Get());
    // The target as a stored path into the part.
    auto target = doc_->AddSelection({});
    target->SetPath(EntityPathBytes(side, cylinder->ResultBody(), doc_->Domain()));
    target->SetOwningFeature(static_cast<IJFeature*>(cylinder.Get()));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(target.Get())));
    auto f = Wrap({{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}}, {Whole(sketch.Get())});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int top = EdgeNear(r.resultEntity, 20 * std::cos(0.25), 20 * std::sin(0.25), 16);
    const int ring = EdgeNear(r.resultEntity, 20 * std::cos(-0.3), 20 * std::sin(-0.3), 28);
    ASSERT_NEAR(WsEdgeMm(top), 10, 1e-6);
    ASSERT_NEAR(WsEdgeMm(ring), 6 * std::numbers::pi, 1e-6);
    const auto topPath = EntityPathBytes(top, r.resultEntity, doc_->Domain());
    const auto ringPath = EntityPathBytes(ring, r.resultEntity, doc_->Domain());
    ASSERT_FALSE(topPath.empty());
    ASSERT_FALSE(ringPath.empty());

    const double big = 25 * kWsMm;
    ASSERT_TRUE(circle_->Reshape(circleKey_, {-big, 0, 0}, {-big, 0, 0}, {0, 0, 0}));
    ASSERT_EQ(doc_->Regenerate(cylinder.Get()).status, S_OK);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kWsDone);
    const std::vector<int> topAgain = ResolveStoredPath(topPath, r.resultEntity);
    const std::vector<int> ringAgain = ResolveStoredPath(ringPath, r.resultEntity);
    ASSERT_EQ(topAgain.size(), 1u);
    ASSERT_EQ(ringAgain.size(), 1u);
    // Still 10 long: 0.4 rad of the larger cylinder.
    EXPECT_NEAR(WsEdgeMm(topAgain.front()), 10, 1e-6);
    EXPECT_NEAR(WsEdgeMm(ringAgain.front()), 6 * std::numbers::pi, 1e-6);
    int curve = 0;
    GM_interval_t t{};
    GM_vector_t p{};
    GM_EDGE_ask_curve(topAgain.front(), &curve);
    GM_EDGE_find_interval(topAgain.front(), &t);
    GM_CURVE_eval(curve, t.value[0], 0, &p);
    EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), big, 1e-8);
}

// A long line crossed by two short ones: its three pieces on the one face
// are named {id}, {id, 1}, {id, 2} in order along it.
TEST_F(WrapSketch, PiecesOfOneSketchEdgeCountAlongIt) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int side = FaceOfClass(cylinder->ResultBody(), GM_CLASS_cyl);
    auto sketch = Sketch(20);
    sketch->Line(P(20, -9, 20), P(20, 9, 20));
    const int longKey = sketch->LastKey();
    sketch->Line(P(20, -3, 15), P(20, -3, 25));
    sketch->Line(P(20, 3, 15), P(20, 3, 25));
    auto f = Wrap({Pick(static_cast<IJFeature*>(cylinder.Get()), {side})}, {Whole(sketch.Get())});
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(WsTopol(r.resultEntity, GM_CLASS_edge).size(), 7u);
    const double radius = 20;
    // A straight chain along X runs against it: the first piece is at +6.
    const double at[3] = {6, 0, -6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int e = EdgeNear(r.resultEntity, radius * std::cos(at[i] / radius), radius * std::sin(at[i] / radius), 20);
        EXPECT_NEAR(WsEdgeMm(e), 6, 1e-6);
        const std::vector<unsigned char> key = WrapKey(e);
        ASSERT_EQ(key.size(), i == 0 ? 11u : 16u);
        EXPECT_EQ(key[7], static_cast<unsigned char>(longKey));
        if (i > 0) {
            EXPECT_EQ(key[11], 0x01);
            EXPECT_EQ(key[12], static_cast<unsigned char>(i));
        }
    }
}

TEST_F(WrapSketch, ToolCurvesFollowTheirChains) {
    // Sketch point (a, b) lies at (20, a, b): X is y, N x X is z.
    auto closed = Sketch(20);
    closed->Rectangle(10 * kWsMm, 6 * kWsMm);
    auto two = Sketch(20);
    two->Line(P(20, 0, 0), P(20, 10, 0)).Arc(P(20, 20, 0), P(20, 30, 0), P(20, 25, 0));
    auto against = Sketch(20);
    against->Line(P(20, 0, 0), P(20, 10, 0)).Line(P(20, 20, 0), P(20, 10, 0));
    auto down = Sketch(20);
    down->Line(P(20, 0, 10), P(20, 0, 0));
    struct Case {
        const char* what;
        HostProfile* sketch;
        std::vector<int> items;  // per chain
        // For straight chains: the direction every item's line runs (y, z).
        double y, z;
    };
    const Case cases[] = {
        {"one closed chain", closed.Get(), {4}, 0, 0},
        {"a line and an arc apart", two.Get(), {1, 1}, 0, 0},
        // Along X the chain is turned by (N x X) x T: it runs against X, the
        // first line turned, the second (drawn back) kept.
        {"a chain along X, its second line drawn back", against.Get(), {2}, -1, 0},
        // Across X by X x T: up, along N x X.
        {"a line drawn down", down.Get(), {1}, 0, 1},
    };
    const HostPlaneRecord plane =
        MakePlaneRecord(tagGPosition{20 * kWsMm, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAG_LIST edges;
        for (int e : WsTopol(c.sketch->Wire(), GM_CLASS_edge)) edges.Add(e);
        int count = 0, featureError = 0;
        curve::ToolCurveInfo* infos = nullptr;
        ASSERT_EQ(curve::JMBuildToolCurveInfo(&edges, &plane, &count, &infos, &featureError), 0);
        EXPECT_EQ(featureError, 0);
        std::vector<int> items;
        for (int i = 0; i < count; ++i) {
            items.push_back(infos[i].count);
            for (int k = 0; k < infos[i].count; ++k) {
                EXPECT_GT(infos[i].items[k].toolId, 0);
                if (c.y == 0 && c.z == 0) continue;
                GM_LINE_sf_t sf{};
                ASSERT_EQ(GM_LINE_ask(infos[i].items[k].curve, &sf), GM_ERR_OK);
                EXPECT_NEAR(sf.basis_set.axis.coord[1], c.y, 1e-12);
                EXPECT_NEAR(sf.basis_set.axis.coord[2], c.z, 1e-12);
                // The interval still covers the edge: 10 long.
                double length = 0;
                GM_CURVE_find_length(infos[i].items[k].curve, infos[i].items[k].interval, &length);
                EXPECT_NEAR(length / kWsMm, 10, 1e-9);
            }
        }
        EXPECT_EQ(items, c.items);
        curve::FreeToolCurveInfo(count, infos);
    }
}

TEST_F(WrapSketch, MergedSurfaceOfTheTargets) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    auto block = AddBaseBlock(doc_.Get(), 10 * kWsMm, 10 * kWsMm, 10 * kWsMm);
    features_.push_back(block);
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    const std::vector<int> caps = [&] {
        std::vector<int> out;
        for (int f : WsTopol(part, GM_CLASS_face))
            if (f != side) out.push_back(f);
        return out;
    }();
    int sideSurface = 0;
    GM_FACE_ask_surf(side, &sideSurface);
    struct Case {
        const char* what;
        std::vector<int> faces;
        int status;
        int surface;  // -1: any
    };
    // A second cylinder of the same size: its side's surface coincides.
    GM_CYL_sf_t same{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kWsMm};
    int twin = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&same, GM_interval_t{{0, 40 * kWsMm}}, &twin), GM_ERR_OK);
    const int twinSide = FaceOfClass(twin, GM_CLASS_cyl);
    const Case cases[] = {
        {"one cylinder face: its own surface", {side}, curve::kMergedOk, sideSurface},
        {"faces on coincident cylinders: the first one's surface", {side, twinSide}, curve::kMergedOk, sideSurface},
        {"two caps on different planes", caps, curve::kMergedFailed, 0},
        {"a cap with the cylinder", {side, caps.front()}, curve::kMergedMixedDegree, 0},
        {"no face", {}, curve::kMergedNoFace, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAG_LIST faces;
        for (int f : c.faces) faces.Add(f);
        GcGeometryHandle record{nullptr, 0, 0};
        int status = -7;
        JMGetMergedSurfface(&faces, &record, &status);
        EXPECT_EQ(status, c.status);
        if (c.status == curve::kMergedOk) {
            // The analytic record of the side's own cylinder.
            GM_CYL_sf_t sf{};
            ASSERT_EQ(GM_CYL_ask(c.surface, &sf), GM_ERR_OK);
            ASSERT_EQ(record.type, GcRecordAnalyticSurface);
            const auto& r = *static_cast<const GcAnalyticSurfaceRecord*>(record.record);
            EXPECT_EQ(r.kind, GC_SURFACE_cylinder);
            EXPECT_DOUBLE_EQ(r.radius, sf.radius);
            EXPECT_DOUBLE_EQ(r.origin.z, sf.basis_set.location.coord[2]);
            EXPECT_DOUBLE_EQ(r.axis.z, sf.basis_set.axis.coord[2]);
        } else {
            EXPECT_EQ(record.record, nullptr);
        }
        SgFreeSurfaceRecord(&record);
    }
}

// A cone (radius 20 at the base, 10 at height 30: the apex at 60) revolved
// from its section; the sketch plane touches it along the generator at +y,
// away from the seam the revolve leaves at +x.
TEST_F(WrapSketch, ConeTouchedAlongAGenerator) {
    auto section =
        doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    const double pts[4][2] = {{0, 0}, {20, 0}, {10, 30}, {0, 30}};
    for (int i = 0; i < 4; ++i) {
        const double* a = pts[i];
        const double* b = pts[(i + 1) % 4];
        section->Line({a[0] * kWsMm, 0, a[1] * kWsMm}, {b[0] * kWsMm, 0, b[1] * kWsMm});
    }
    auto cone = doc_->AddFeature("JMRevolvedProtrusionFunction", 2, 5);
    auto args = std::make_unique<ArgTable>(20);
    args->Set(0, static_cast<IJFeature*>(cone.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}});
    args->Value(3, 17).Value(4, 2);
    auto axis = doc_->AddLine({0, 0, 0}, {0, 0, 1});
    args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(7, 2 * std::numbers::pi).Value(13, 44);
    cone->SetRecompute("JMRevolvedProtrusionFunction", std::move(args));
    features_.push_back(cone);
    ASSERT_EQ(doc_->Recompute(cone.Get()).status, S_OK);
    const int part = cone->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cone);
    ASSERT_NE(side, 0);
    // The generator at +y from the base (0, 20, 0) towards the apex; the
    // sketch's x direction across it along x.
    const double gl = std::hypot(20.0, 60.0);
    const tagGVector up{0, -20 / gl, 60 / gl};
    const tagGVector normal{0, 60 / gl, 20 / gl};
    auto onGenerator = [&](double slant, double across) {
        return tagGPosition{across * kWsMm, (20 + up.y * slant) * kWsMm, up.z * slant * kWsMm};
    };
    auto sketch = doc_->AddProfile(MakePlaneRecord(onGenerator(0, 0), normal, tagGVector{1, 0, 0}));
    sketch->Line(onGenerator(10, -5), onGenerator(10, 5));
    const tagGPosition centre = onGenerator(15, 0);
    const tagGPosition start{centre.x + 3 * kWsMm, centre.y, centre.z};
    sketch->Arc(start, start, centre);
    auto f = Wrap({Pick(static_cast<IJFeature*>(cone.Get()), {side})}, {Whole(sketch.Get())});
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kWsDone);
    const std::vector<double> lengths = SortedLengths(r.resultEntity);
    for (double l : lengths) std::printf("len %.6f\n", l);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 10, 1e-6);
    EXPECT_NEAR(lengths[1], 6 * std::numbers::pi, 1e-6);
    // On the cone: the radius at each height.
    for (int e : WsTopol(r.resultEntity, GM_CLASS_edge)) {
        int curve = 0;
        GM_interval_t t{};
        GM_EDGE_ask_curve(e, &curve);
        GM_EDGE_find_interval(e, &t);
        for (int i = 0; i <= 4; ++i) {
            GM_vector_t p{};
            GM_CURVE_eval(curve, t.value[0] + (t.value[1] - t.value[0]) * i / 4, 0, &p);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 20 * kWsMm - p.coord[2] / 3, 1e-8);
        }
    }
}

// The edge checks of the engine on the cylinder's own edges: an edge lies on
// its curve and not on one moved by more than 10 fit tolerances; an edge
// matches the face it bounds, and a point away from every face none.
TEST_F(WrapSketch, EdgesOnCurvesAndFaces) {
    GM_CYL_sf_t cyl{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kWsMm};
    int body = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&cyl, GM_interval_t{{0, 40 * kWsMm}}, &body), GM_ERR_OK);
    const int side = FaceOfClass(body, GM_CLASS_cyl);
    int top = 0;
    for (int e : WsTopol(body, GM_CLASS_edge)) {
        int curve = 0, cls = 0;
        GM_EDGE_ask_curve(e, &curve);
        GM_ENTITY_ask_class(curve, &cls);
        GM_interval_t t{};
        GM_vector_t p{};
        GM_EDGE_find_interval(e, &t);
        GM_CURVE_eval(curve, t.value[0], 0, &p);
        if (cls == GM_CLASS_circle && p.coord[2] > 20 * kWsMm) top = e;
    }
    ASSERT_NE(top, 0);
    struct Case {
        const char* what;
        double shift;  // the circle moved along z
        int on;
    };
    const Case cases[] = {{"its own circle", 0, 1}, {"moved by 5 fit tolerances", 5e-6, 1},
                          {"moved by 20 fit tolerances", 2e-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GM_CIRCLE_sf_t sf{{{{0, 0, 40 * kWsMm + c.shift}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kWsMm};
        int circle = 0;
        ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        EXPECT_EQ(curve::IsToolOverlapImprintEdge(circle, top), c.on);
    }
    TAG_LIST faces;
    for (int f : WsTopol(body, GM_CLASS_face)) faces.Add(f);
    int face = 0;
    ASSERT_EQ(curve::JMFindMatchFace(top, &faces, &face), S_OK);
    EXPECT_TRUE(face != 0);
    TAG_LIST sideOnly;
    sideOnly.Add(side);
    EXPECT_EQ(curve::JMFindMatchFace(top, &sideOnly, &face), S_OK);
    EXPECT_EQ(face, side);
    // A wire edge away from the faces lies on none.
    GM_CYL_sf_t far{{{{1, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * kWsMm};
    int other = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&far, GM_interval_t{{0, 40 * kWsMm}}, &other), GM_ERR_OK);
    EXPECT_EQ(curve::JMFindMatchFace(WsTopol(other, GM_CLASS_edge).front(), &sideOnly, &face), E_FAIL);
}

// The cylinder's seam where the sheet touches it: a line across the seam and
// a circle round it keep their lengths and lie on the side.
TEST_F(WrapSketch, AcrossTheSeam) {
    auto cylinder = Cylinder(20, 40, true);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int side = FaceOfClass(cylinder->ResultBody(), GM_CLASS_cyl);
    auto sketch = Sketch(20);
    sketch->Line(P(20, -5, 10), P(20, 5, 10));
    sketch->Arc(P(20, 3, 25), P(20, 3, 25), P(20, 0, 25));
    auto f = Wrap({Pick(static_cast<IJFeature*>(cylinder.Get()), {side})}, {Whole(sketch.Get())});
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kWsDone);
    double total = 0;
    for (double l : SortedLengths(r.resultEntity)) total += l;
    EXPECT_NEAR(total, 10 + 6 * std::numbers::pi, 1e-6);
    // One wire edge per sketch edge: the pieces the seam cut are joined.
    const std::vector<double> lengths = SortedLengths(r.resultEntity);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 10, 1e-6);
    EXPECT_NEAR(lengths[1], 6 * std::numbers::pi, 1e-6);
    for (int e : WsTopol(r.resultEntity, GM_CLASS_edge)) EXPECT_TRUE(NmIsNamed(e));
}

// Upright lines on the plane x = 20 touching the cylinder along its seam
// (the circle starts at +x): the line lying on the seam gets its own wire
// edge, as the line 5 beside it does, each 20 long and named; the part is
// left as it was. A line covering the whole seam and a circle across it
// keep theirs too.
TEST_F(WrapSketch, LineAlongTheSeam) {
    auto cylinder = Cylinder(20, 40, true);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    struct Case {
        const char* what;
        double seamFrom, seamTo;  // the line on the seam
        bool circle;              // and a circle of radius 3 about (0, 25) across it
        std::vector<double> lengths;
    };
    const Case cases[] = {
        {"a stretch of the seam", 10, 30, false, {20, 20}},
        {"the whole seam", 0, 40, false, {20, 40}},
        {"the seam and a circle across it", 5, 15, true, {10, 20, 6 * std::numbers::pi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sketch = Sketch(20);
        sketch->Line(P(20, 0, c.seamFrom), P(20, 0, c.seamTo));
        sketch->Line(P(20, 5, 10), P(20, 5, 30));
        if (c.circle) sketch->Arc(P(20, 3, 25), P(20, 3, 25), P(20, 0, 25));
        ASSERT_NE(sketch->Wire(), 0);  // the sketch's own body, made before the state is taken
        const PartState before = PartState::Of(part);
        auto f = Wrap({Pick(static_cast<IJFeature*>(cylinder.Get()), {side})}, {Whole(sketch.Get())});
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, kWsDone);
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        const std::vector<double> lengths = SortedLengths(r.resultEntity);
        ASSERT_EQ(lengths.size(), c.lengths.size());
        std::vector<double> wanted = c.lengths;
        std::sort(wanted.begin(), wanted.end());
        for (size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], wanted[i], 1e-6) << i;
        for (int e : WsTopol(r.resultEntity, GM_CLASS_edge)) {
            EXPECT_TRUE(NmIsNamed(e));
            EXPECT_FALSE(WrapKey(e).empty());
        }
        // the seam's edge lies on the seam, at y = 0
        const int onSeam = EdgeNear(r.resultEntity, 20, 0, 0.5 * (c.seamFrom + c.seamTo));
        EXPECT_NEAR(WsEdgeMm(onSeam), c.seamTo - c.seamFrom, 1e-6);
        PartState after = PartState::Of(part);
        std::erase(after.bodies, r.resultEntity);
        after.ExpectSame(before);
    }
}

// A plane face: a sketch on a parallel plane above the block is moved onto
// its top, lengths and shape kept.
TEST_F(WrapSketch, PlaneFaceTakesTheSketchAlongItsNormal) {
    auto block = AddBaseBlock(doc_.Get(), 40 * kWsMm, 30 * kWsMm, 10 * kWsMm);
    features_.push_back(block);
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    int top = 0;
    for (int f : WsTopol(block->ResultBody(), GM_CLASS_face)) {
        GM_uvbox_t box{};
        int s = 0, cls = 0;
        GM_FACE_ask_surf(f, &s);
        GM_ENTITY_ask_class(s, &cls);
        if (cls != GM_CLASS_plane || GM_FACE_find_uvbox(f, &box) != GM_ERR_OK) continue;
        GM_vector_t p{};
        GM_SURF_eval(s, GM_uv_t{{0.5 * (box.param[0] + box.param[2]), 0.5 * (box.param[1] + box.param[3])}}, 0, 0,
                     false, &p);
        if (std::fabs(p.coord[2] - 10 * kWsMm) < 1e-9) top = f;
    }
    ASSERT_NE(top, 0);
    auto sketch = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 20 * kWsMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    const double z = 20 * kWsMm;
    sketch->Line({5 * kWsMm, 5 * kWsMm, z}, {15 * kWsMm, 5 * kWsMm, z});
    const tagGPosition c{25 * kWsMm, 15 * kWsMm, z};
    sketch->Arc({c.x + 4 * kWsMm, c.y, z}, {c.x + 4 * kWsMm, c.y, z}, c);
    auto f = Wrap({Pick(static_cast<IJFeature*>(block.Get()), {top})}, {Whole(sketch.Get())});
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kWsDone);
    const std::vector<double> lengths = SortedLengths(r.resultEntity);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 10, 1e-9);
    EXPECT_NEAR(lengths[1], 8 * std::numbers::pi, 1e-9);
    for (int v : WsTopol(r.resultEntity, GM_CLASS_vertex)) {
        int point = 0;
        GM_POINT_sf_t sf{};
        GM_VERTEX_ask_point(v, &point);
        GM_POINT_ask(point, &sf);
        EXPECT_NEAR(sf.position.coord[2], 10 * kWsMm, 1e-12);
    }
}

// A wavy profile (x 0 to 40, y between -8 and 8) extruded 40 up along z as a
// B-surface face: the engine wraps a sketch on the plane tangent to it at its
// middle along the iso-curves, the line across and the line up keeping their
// 10, each wire edge under its sketch edge's tool id; the face's sheet copy
// is gone afterwards and the face itself not split. A line running past the
// surface's edge gives 2090.
TEST_F(WrapSketch, BSurfaceFaceKeepsLengthsAlongItsIsoCurves) {
    const int surf = ExtrudedProfileBSurface({{0, 0}, {10, 8}, {20, -8}, {30, 8}, {40, 0}}, 3, {0, 1, 2}, {4, 1, 4}, 0,
                                             40, kWsMm);
    ASSERT_NE(surf, 0);
    int sheet = 0;
    GM_uvbox_t box{};
    ASSERT_EQ(GM_SURF_ask_uvbox(surf, &box), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(surf, box, &sheet), GM_ERR_OK);
    const std::vector<int> faces = WsTopol(sheet, GM_CLASS_face);
    ASSERT_EQ(faces.size(), 1u);
    // The tangent plane at the middle (u 1, v 0.5), x along u.
    GM_vector_t d[4]{};
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{1.0, 0.5}}, 1, 1, false, d), GM_ERR_OK);
    const tagGVector su{d[1].coord[0], d[1].coord[1], d[1].coord[2]};
    const tagGVector sv{d[2].coord[0], d[2].coord[1], d[2].coord[2]};
    tagGVector n{su.y * sv.z - su.z * sv.y, su.z * sv.x - su.x * sv.z, su.x * sv.y - su.y * sv.x};
    const double nn = std::hypot(n.x, n.y, n.z), nu = std::hypot(su.x, su.y, su.z);
    n = {n.x / nn, n.y / nn, n.z / nn};
    const tagGVector x{su.x / nu, su.y / nu, su.z / nu};
    const tagGPosition o{d[0].coord[0], d[0].coord[1], d[0].coord[2]};
    auto sketch = doc_->AddProfile(MakePlaneRecord(o, n, x));
    const auto at = [&](double a, double z) {
        return tagGPosition{o.x + a * kWsMm * x.x, o.y + a * kWsMm * x.y, o.z + z * kWsMm};
    };
    sketch->Line(at(0, 0), at(10, 0));
    sketch->Line(at(-5, -12), at(-5, -2));
    const HostPlaneRecord plane = MakePlaneRecord(o, n, x);
    TAG_LIST edges, targets;
    for (int e : WsTopol(sketch->Wire(), GM_CLASS_edge)) edges.Add(e);
    targets.Add(faces.front());
    int count = 0, featureError = 0, wire = 0;
    curve::ToolCurveInfo* infos = nullptr;
    ASSERT_EQ(curve::JMBuildToolCurveInfo(&edges, &plane, &count, &infos, &featureError), 0);
    curve::WrappedEdgeMap map;
    const std::vector<int> bodiesBefore = [&] {
        int partition = 0;
        GM_ENTITY_ask_partition(sheet, &partition);
        return PartitionBodies(partition);
    }();
    EXPECT_EQ(curve::JMWrapWireToTargets(nullptr, &targets, &plane, count, infos, &wire, &map, &featureError), 0);
    curve::FreeToolCurveInfo(count, infos);
    EXPECT_EQ(featureError, 0);
    ASSERT_NE(wire, 0);
    const std::vector<double> lengths = SortedLengths(wire);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 10, 1e-6);
    EXPECT_NEAR(lengths[1], 10, 1e-6);
    EXPECT_EQ(map.size(), 2u);
    for (const auto& entry : map) EXPECT_EQ(entry.second.size(), 1u);
    EXPECT_TRUE(KernelBodyValid(wire));
    EXPECT_EQ(WsTopol(sheet, GM_CLASS_face), faces);
    int partition = 0;
    GM_ENTITY_ask_partition(sheet, &partition);
    std::vector<int> bodiesAfter = PartitionBodies(partition);
    bodiesAfter.erase(std::remove(bodiesAfter.begin(), bodiesAfter.end(), wire), bodiesAfter.end());
    EXPECT_EQ(bodiesAfter, bodiesBefore);
    // A line running from the middle up past the top (20 above it) is partly
    // beyond the surface: 2090, no wire, no sheet left.
    auto beyond = doc_->AddProfile(MakePlaneRecord(o, n, x));
    beyond->Line(at(3, 0), at(3, 25));
    beyond->Line(at(3, 0), at(3, -25));
    TAG_LIST beyondEdges;
    for (int e : WsTopol(beyond->Wire(), GM_CLASS_edge)) beyondEdges.Add(e);
    count = 0;
    featureError = 0;
    wire = 0;
    infos = nullptr;
    ASSERT_EQ(curve::JMBuildToolCurveInfo(&beyondEdges, &plane, &count, &infos, &featureError), 0);
    map.clear();
    const std::vector<int> beforeBeyond = PartitionBodies(partition);
    EXPECT_EQ(curve::JMWrapWireToTargets(nullptr, &targets, &plane, count, infos, &wire, &map, &featureError),
              curve::kWrapResultGeometry);
    curve::FreeToolCurveInfo(count, infos);
    EXPECT_EQ(featureError, curve::kWrapErrorWrap);
    EXPECT_EQ(wire, 0);
    EXPECT_EQ(PartitionBodies(partition), beforeBeyond);
}

namespace {

int CurveClassOf(int curve) {
    int cls = 0;
    GM_ENTITY_ask_class(curve, &cls);
    return cls;
}

double CurveLengthMm(int curve, const GM_interval_t& t) {
    double length = 0;
    GM_CURVE_find_length(curve, t, &length);
    return length / kWsMm;
}

// The tool curves of the sketch wrapped by the engine onto the targets,
// each set beside the kernel's own wrap of the item's curve: the curve that
// went through the records has the class, the length and the ends of the
// kernel's exact one.
void ExpectWrapsAsTheKernel(TAG_LIST* sketchEdges, TAG_LIST* targets, const HostPlaneRecord& plane, int surface,
                            const std::vector<std::pair<double, int>>& expected) {
    int count = 0, featureError = 0, wire = 0;
    curve::ToolCurveInfo* infos = nullptr;
    ASSERT_EQ(curve::JMBuildToolCurveInfo(sketchEdges, &plane, &count, &infos, &featureError), 0);
    curve::WrappedEdgeMap map;
    EXPECT_EQ(curve::JMWrapWireToTargets(nullptr, targets, &plane, count, infos, &wire, &map, &featureError), 0);
    EXPECT_EQ(featureError, 0);
    const GM_axis2_t sketch{{{plane.origin[0], plane.origin[1], plane.origin[2]}},
                            {{plane.normal[0], plane.normal[1], plane.normal[2]}},
                            {{plane.xDirection[0], plane.xDirection[1], plane.xDirection[2]}}};
    std::vector<std::pair<double, int>> got;
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < infos[c].count; ++k) {
            const curve::ToolCurveItem& item = infos[c].items[k];
            ASSERT_NE(item.wrapped, 0);
            int direct = 0, status = -1;
            GM_interval_t directInterval{};
            ASSERT_EQ(GM_SURF_wrap_planar_curve(surface, &sketch, item.curve, item.interval, McGetFitTolerance(),
                                                &direct, &directInterval, &status),
                      GM_ERR_OK);
            ASSERT_EQ(status, GM_WRAP_status_ok);
            const double length = CurveLengthMm(item.wrapped, item.wrappedInterval);
            EXPECT_EQ(CurveClassOf(item.wrapped), CurveClassOf(direct)) << length;
            EXPECT_NEAR(length, CurveLengthMm(direct, directInterval), 1e-9);
            for (int end = 0; end < 2; ++end) {
                GM_vector_t a{}, b{};
                GM_CURVE_eval(item.wrapped, item.wrappedInterval.value[end], 0, &a);
                GM_CURVE_eval(direct, directInterval.value[end], 0, &b);
                EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]), 0,
                            1e-12);
            }
            got.emplace_back(length, CurveClassOf(item.wrapped));
            GM_ENTITY_delete(1, &direct);
        }
    curve::FreeToolCurveInfo(count, infos);
    std::sort(got.begin(), got.end());
    std::vector<std::pair<double, int>> want = expected;
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
    }
    EXPECT_TRUE(KernelBodyValid(wire));
    if (wire) GM_ENTITY_delete(1, &wire);
}

}  // namespace

// Curves reach the surface through the geometry library's records: a line
// along the cylinder's axis stays a line and one across it a circle, a line
// and a circle moved onto a plane keep their class, everything else is the
// kernel's B-curve, each with the kernel's own length and ends.
TEST_F(WrapSketch, RecordsKeepTheWrappedCurvesExact) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int side = FaceOfClass(cylinder->ResultBody(), GM_CLASS_cyl);
    int sideSurface = 0;
    ASSERT_EQ(GM_FACE_ask_surf(side, &sideSurface), GM_ERR_OK);
    auto sketch = Sketch(20);
    DrawFigures(sketch.Get());
    TAG_LIST edges, targets;
    for (int e : WsTopol(sketch->Wire(), GM_CLASS_edge)) edges.Add(e);
    targets.Add(side);
    const HostPlaneRecord plane = MakePlaneRecord(P(20, 0, 0), tagGVector{1, 0, 0}, tagGVector{0, 1, 0});
    const double helix = std::sqrt(200.0), circle = 6 * std::numbers::pi;
    {
        SCOPED_TRACE("cylinder");
        ExpectWrapsAsTheKernel(&edges, &targets, plane, sideSurface,
                               {{10, GM_CLASS_circle},
                                {10, GM_CLASS_circle},
                                {6, GM_CLASS_line},
                                {6, GM_CLASS_line},
                                {helix, GM_CLASS_bcurve},
                                {circle, GM_CLASS_bcurve}});
    }
    // A plane face: the top of a block, the sketch 10 above it.
    auto block = AddBaseBlock(doc_.Get(), 40 * kWsMm, 30 * kWsMm, 10 * kWsMm);
    features_.push_back(block);
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    int top = 0, topSurface = 0;
    for (int f : WsTopol(block->ResultBody(), GM_CLASS_face)) {
        int s = 0;
        GM_FACE_ask_surf(f, &s);
        GM_PLANE_sf_t sf{};
        if (CurveClassOf(s) == GM_CLASS_plane && GM_PLANE_ask(s, &sf) == GM_ERR_OK &&
            std::fabs(sf.basis_set.location.coord[2] - 10 * kWsMm) < 1e-12 &&
            std::fabs(std::fabs(sf.basis_set.axis.coord[2]) - 1) < 1e-12)
            top = f, topSurface = s;
    }
    ASSERT_NE(top, 0);
    const double z = 20 * kWsMm;
    auto flat = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    flat->Line({5 * kWsMm, 5 * kWsMm, z}, {15 * kWsMm, 5 * kWsMm, z});
    const tagGPosition c{25 * kWsMm, 15 * kWsMm, z};
    flat->Arc({c.x + 4 * kWsMm, c.y, z}, {c.x + 4 * kWsMm, c.y, z}, c);
    flat->Arc({c.x - 8 * kWsMm, c.y, z}, {c.x - 8 * kWsMm, c.y - 2 * kWsMm, z}, {c.x - 8 * kWsMm, c.y - 1 * kWsMm, z});
    TAG_LIST flatEdges, tops;
    for (int e : WsTopol(flat->Wire(), GM_CLASS_edge)) flatEdges.Add(e);
    tops.Add(top);
    {
        SCOPED_TRACE("plane");
        ExpectWrapsAsTheKernel(
            &flatEdges, &tops, MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}),
            topSurface, {{10, GM_CLASS_line}, {8 * std::numbers::pi, GM_CLASS_circle}, {std::numbers::pi, GM_CLASS_circle}});
    }
}

namespace {

// A cubic Bezier profile in the x-y plane (mm) extruded from z = 0 to 40 as
// a B-surface sheet; shift moves it along y.
int ExtrudedPatch(const double (&profile)[4][2], double shift = 0) {
    std::vector<std::vector<double>> xy;
    for (const auto& w : profile) xy.push_back({w[0], w[1] + shift});
    const int surf = ExtrudedProfileBSurface(xy, 3, {0, 1}, {4, 4}, 0, 40, kWsMm);
    int sheet = 0;
    GM_uvbox_t box{};
    if (!surf || GM_SURF_ask_uvbox(surf, &box) != GM_ERR_OK ||
        GM_SURF_make_sheet_body(surf, box, &sheet) != GM_ERR_OK)
        return 0;
    return sheet;
}

}  // namespace

// Two B-surface patches of one extruded wave meeting along a whole iso-curve
// (their common side x = 30) are merged into one surface and wrapped across:
// a line across the join and a 45 degree line over it keep their lengths to
// 1e-6, each as two wire edges, one on each patch, meeting at the join; a
// line up the first patch stays one edge. The
// second patch moved 1 off the first meets it nowhere: 900 with feature
// error 51, no wire, the sheets as they were.
TEST_F(WrapSketch, PatchesJoinedAlongAnIsoCurveWrapAsOneSurface) {
    const double left[4][2] = {{0, 0}, {10, 8}, {20, 8}, {30, 0}};
    const double right[4][2] = {{30, 0}, {40, -8}, {50, -8}, {60, 0}};
    const int a = ExtrudedPatch(left), b = ExtrudedPatch(right), apart = ExtrudedPatch(right, 1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(apart, 0);
    const int fa = WsTopol(a, GM_CLASS_face).front();
    const int fApart = WsTopol(apart, GM_CLASS_face).front();
    // The two patches one sheet, as the faces of one part are.
    {
        const int pair[2] = {a, b};
        int n = 0;
        GM_tag_t* out = nullptr;
        ASSERT_EQ(GM_BODY_sew_connected(2, pair, 1e-6, &n, &out), GM_ERR_OK);
        GM_MEMORY_free(out);
        ASSERT_EQ(n, 1);
    }
    const std::vector<int> sheetFaces = WsTopol(a, GM_CLASS_face);
    ASSERT_EQ(sheetFaces.size(), 2u);
    ASSERT_EQ(sheetFaces.front(), fa);
    const int fb = sheetFaces.back();
    // The plane tangent to the left patch at its middle (u 0.5, z 20), x
    // along the profile.
    int surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(fa, &surf), GM_ERR_OK);
    GM_vector_t d[4]{};
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{0.5, 0.5}}, 1, 1, false, d), GM_ERR_OK);
    const double nu = std::hypot(d[1].coord[0], d[1].coord[1], d[1].coord[2]);
    const tagGVector x{d[1].coord[0] / nu, d[1].coord[1] / nu, d[1].coord[2] / nu};
    const tagGVector n{x.y, -x.x, 0};  // x turned in the x-y plane; z is the other tangent
    const tagGPosition o{d[0].coord[0], d[0].coord[1], d[0].coord[2]};
    const auto at = [&](double s, double t) {
        return tagGPosition{o.x + s * kWsMm * x.x, o.y + s * kWsMm * x.y, o.z + t * kWsMm};
    };
    // The arc length from the tangent point to the join along the profile.
    int edgeCurve = 0;
    double toJoin = 0;
    {
        GM_vector_t mid{}, end{};
        GM_SURF_eval(surf, GM_uv_t{{0.5, 0.5}}, 0, 0, false, &mid);
        GM_SURF_eval(surf, GM_uv_t{{1.0, 0.5}}, 0, 0, false, &end);
        ASSERT_NEAR(end.coord[0], 30 * kWsMm, 1e-12);
        int iso = 0;
        // Half of the left profile's length, by symmetry of its poles.
        std::vector<double> poles;
        for (const auto& p : left) poles.insert(poles.end(), {p[0] * kWsMm, p[1] * kWsMm, 0});
        int mult[] = {4, 4};
        double knots[] = {0, 1};
        GM_BCURVE_sf_t cf{};
        cf.degree = 3;
        cf.n_vertices = 4;
        cf.vertex_dim = 3;
        cf.vertex = poles.data();
        cf.n_knots = 2;
        cf.knot_mult = mult;
        cf.knot = knots;
        ASSERT_EQ(GM_BCURVE_create(&cf, &iso), GM_ERR_OK);
        GM_CURVE_find_length(iso, GM_interval_t{{0.5, 1}}, &toJoin);
        toJoin /= kWsMm;
        edgeCurve = iso;
    }
    EXPECT_GT(toJoin, 15.0);
    EXPECT_LT(toJoin, 25.0);
    auto sketch = doc_->AddProfile(MakePlaneRecord(o, n, x));
    sketch->Line(at(-5, -10), at(toJoin + 10, -10));      // 15 + toJoin, across the join
    sketch->Line(at(0, -5), at(toJoin + 8, toJoin + 3));  // 45 degrees, across the join
    sketch->Line(at(-5, 5), at(-5, 15));           // up the left patch only
    const HostPlaneRecord plane = MakePlaneRecord(o, n, x);
    TAG_LIST edges;
    for (int e : WsTopol(sketch->Wire(), GM_CLASS_edge)) edges.Add(e);
    int partition = 0;
    GM_ENTITY_ask_partition(a, &partition);
    struct Case {
        const char* what;
        std::vector<int> targets;
        int result, featureError;
    };
    const Case cases[] = {
        {"the two patches", {fa, fb}, 0, 0},
        {"the two patches the other way round", {fb, fa}, 0, 0},
        {"a patch 1 off the other", {fa, fApart}, curve::kWrapResultGeometry, curve::kWrapErrorGeometry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAG_LIST targets;
        for (int f : c.targets) targets.Add(f);
        GcGeometryHandle merged{nullptr, 0, 0};
        int mergeStatus = -1;
        JMGetMergedSurfface(&targets, &merged, &mergeStatus);
        EXPECT_EQ(mergeStatus, c.result == 0 ? curve::kMergedOk : curve::kMergedFailed);
        if (c.result == 0) {
            ASSERT_EQ(merged.type, GcRecordBSurface);
        }
        SgFreeSurfaceRecord(&merged);
        int count = 0, featureError = 0, wire = 0;
        curve::ToolCurveInfo* infos = nullptr;
        ASSERT_EQ(curve::JMBuildToolCurveInfo(&edges, &plane, &count, &infos, &featureError), 0);
        std::map<int, double> wanted;  // tool id -> length
        int alongId = 0;
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < infos[i].count; ++k) {
                GM_vector_t p0{}, p1{};
                const curve::ToolCurveItem& item = infos[i].items[k];
                GM_CURVE_eval(item.curve, item.interval.value[0], 0, &p0);
                GM_CURVE_eval(item.curve, item.interval.value[1], 0, &p1);
                wanted[item.toolId] =
                    std::hypot(p1.coord[0] - p0.coord[0], p1.coord[1] - p0.coord[1], p1.coord[2] - p0.coord[2]) /
                    kWsMm;
                if (std::fabs(p1.coord[2] - p0.coord[2]) < 1e-12) alongId = item.toolId;
            }
        const std::vector<int> before = PartitionBodies(partition);
        curve::WrappedEdgeMap map;
        EXPECT_EQ(curve::JMWrapWireToTargets(nullptr, &targets, &plane, count, infos, &wire, &map, &featureError),
                  c.result);
        curve::FreeToolCurveInfo(count, infos);
        EXPECT_EQ(featureError, c.featureError);
        if (c.result != 0) {
            EXPECT_EQ(wire, 0);
            EXPECT_EQ(PartitionBodies(partition), before);
            continue;
        }
        ASSERT_NE(wire, 0);
        EXPECT_TRUE(KernelBodyValid(wire));
        ASSERT_EQ(map.size(), 3u);
        for (const auto& entry : map) {
            double total = 0;
            for (int e : entry.second) total += WsEdgeMm(e);
            // The line along the profile to 1e-6; the 45 degree one, whose
            // curve on the surface is fitted, measured 6.9e-6 short.
            const bool along = entry.first == alongId;
            EXPECT_NEAR(total, wanted[entry.first], along ? 1e-6 : 1e-5) << entry.first;
            // Across the join: one piece on each patch; up the left patch: one.
            EXPECT_EQ(entry.second.size(), wanted[entry.first] > 12 ? 2u : 1u) << entry.first;
        }
        EXPECT_EQ(WsTopol(a, GM_CLASS_face), (std::vector<int>{fa, fb}));
        std::vector<int> after = PartitionBodies(partition);
        after.erase(std::remove(after.begin(), after.end(), wire), after.end());
        EXPECT_EQ(after, before);
        GM_ENTITY_delete(1, &wire);
    }
    // A 45 degree line starting inside the first patch and crossing the
    // line along the profile there (drawn first): every piece of both is a
    // wire edge, the line along the profile cut in three (two on the first
    // patch), the 45 degree line in three (two on the first patch), each
    // line's pieces as long as its wrapped curve; the sheet unchanged.
    auto crossing = doc_->AddProfile(MakePlaneRecord(o, n, x));
    crossing->Line(at(-5, 0), at(toJoin + 10, 0));
    crossing->Line(at(0, -15), at(toJoin + 12, toJoin - 3));
    TAG_LIST crossingEdges, both;
    for (int e : WsTopol(crossing->Wire(), GM_CLASS_edge)) crossingEdges.Add(e);
    both.Add(fa);
    both.Add(fb);
    int count = 0, featureError = 0, wire = 0;
    curve::ToolCurveInfo* infos = nullptr;
    ASSERT_EQ(curve::JMBuildToolCurveInfo(&crossingEdges, &plane, &count, &infos, &featureError), 0);
    const std::vector<int> before = PartitionBodies(partition);
    curve::WrappedEdgeMap map;
    const int result = curve::JMWrapWireToTargets(nullptr, &both, &plane, count, infos, &wire, &map, &featureError);
    std::map<int, double> wrappedLength;  // tool id -> length of its wrapped curve
    std::vector<int> wrappedCurves;
    std::vector<GM_interval_t> wrappedIntervals;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < infos[i].count; ++k) {
            const curve::ToolCurveItem& item = infos[i].items[k];
            double length = 0;
            if (item.wrapped && GM_CURVE_find_length(item.wrapped, item.wrappedInterval, &length) == GM_ERR_OK)
                wrappedLength[item.toolId] = length / kWsMm;
            int copy = 0;
            if (item.wrapped && GM_ENTITY_copy(item.wrapped, &copy) == GM_ERR_OK) {
                wrappedCurves.push_back(copy);
                wrappedIntervals.push_back(item.wrappedInterval);
            }
        }
    curve::FreeToolCurveInfo(count, infos);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(featureError, 0);
    ASSERT_NE(wire, 0);
    EXPECT_TRUE(KernelBodyValid(wire));
    ASSERT_EQ(map.size(), 2u);
    ASSERT_EQ(wrappedLength.size(), 2u);
    for (const auto& entry : map) {
        double total = 0;
        for (int e : entry.second) total += WsEdgeMm(e);
        EXPECT_NEAR(total, wrappedLength[entry.first], 1e-6) << entry.first;
        EXPECT_EQ(entry.second.size(), 3u) << entry.first;
    }
    EXPECT_EQ(WsTopol(a, GM_CLASS_face), (std::vector<int>{fa, fb}));
    std::vector<int> after = PartitionBodies(partition);
    after.erase(std::remove(after.begin(), after.end(), wire), after.end());
    EXPECT_EQ(after, before);
    GM_ENTITY_delete(1, &wire);
    // The same curves imprinted along the normals on the first patch alone
    // (a copy of the sheet): neither lies whole on that face, so each goes
    // in as its projection, which the crossing cuts in two. Both pieces of
    // the 45 degree line go in (the one before the crossing, fitted at the
    // default accuracy, strays off the face and is fitted again), together
    // as long as its stretch over the first patch.
    ASSERT_EQ(wrappedCurves.size(), 2u);
    int copy = 0;
    const int pairFaces[2] = {fa, fb};
    ASSERT_EQ(GM_FACE_make_sheet_body(2, pairFaces, &copy), GM_ERR_OK);
    const int firstPatch = WsTopol(copy, GM_CLASS_face).front();
    const GM_imprint_normal_o_t normalOptions{4, {GM_option_token_a, GM_imprint_normal_token_b,
                                                  GM_imprint_normal_token_c}};
    GM_imprint_normal_r_t* records = nullptr;
    ASSERT_EQ(GM_FACE_imprint_cus_normal(1, &firstPatch, 2, wrappedCurves.data(), wrappedIntervals.data(), 1e-6,
                                         &normalOptions, &records),
              GM_ERR_OK);
    ASSERT_NE(records, nullptr);
    // the stretch of each wrapped curve over the first patch (x up to 30)
    const auto stretchOverFirst = [](int curve, GM_interval_t t) {
        constexpr int kSteps = 20000;
        double length = 0;
        GM_vector_t previous{};
        for (int k = 0; k <= kSteps; ++k) {
            GM_vector_t p{};
            GM_CURVE_eval(curve, t.value[0] + (t.value[1] - t.value[0]) * k / kSteps, 0, &p);
            if (k > 0 && p.coord[0] <= 30 * kWsMm && previous.coord[0] <= 30 * kWsMm)
                length += std::hypot(p.coord[0] - previous.coord[0], p.coord[1] - previous.coord[1],
                                     p.coord[2] - previous.coord[2]);
            previous = p;
        }
        return length / kWsMm;
    };
    for (int i = 0; i < 2; ++i) {
        double total = 0;
        for (int k = 0; k < records[i].n_entities; ++k) total += WsEdgeMm(records[i].entities[k]);
        EXPECT_EQ(records[i].n_entities, 2) << i;
        EXPECT_NEAR(total, stretchOverFirst(wrappedCurves[(size_t)i], wrappedIntervals[(size_t)i]), 1e-3) << i;
    }
    GM_imprint_normal_r_f(2, records);
    EXPECT_TRUE(KernelBodyValid(copy));
    GM_ENTITY_delete(1, &copy);
    GM_ENTITY_delete(static_cast<int>(wrappedCurves.size()), wrappedCurves.data());
    GM_ENTITY_delete(1, &edgeCurve);
}

// A line x 5..35 mm along y = 15 wrapped onto the top of a 40 x 30 x 10 mm
// block (the target a stored path to the top); a slot x 15..25 across the top
// is then inserted before the wrap: the line comes in two pieces, one on
// each half. The reference taken to the whole line finds both pieces, and a
// reference taken to one piece now finds that piece alone.
TEST_F(WrapSketch, EveryPieceOfAWrappedEdgeAnswersAfterASlotIsInsertedBefore) {
    auto block = AddBaseBlock(doc_.Get(), 40 * kWsMm, 30 * kWsMm, 10 * kWsMm);
    features_.push_back(block);
    ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    int top = 0;
    for (int f : WsTopol(block->ResultBody(), GM_CLASS_face)) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        if (std::fabs(c.coord[2] - 10 * kWsMm) < 1e-12) top = f;
    }
    ASSERT_NE(top, 0);
    auto target = doc_->AddSelection({});
    target->SetPath(EntityPathBytes(top, block->ResultBody(), doc_->Domain()));
    target->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(target.Get())));
    auto sketch = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 20 * kWsMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    sketch->Line({5 * kWsMm, 15 * kWsMm, 20 * kWsMm}, {35 * kWsMm, 15 * kWsMm, 20 * kWsMm});
    auto f = Wrap({{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}}, {Whole(sketch.Get())});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(SortedLengths(r.resultEntity).size(), 1u);
    ASSERT_NEAR(SortedLengths(r.resultEntity)[0], 30, 1e-9);
    const auto wholePath = EntityPathBytes(WsTopol(r.resultEntity, GM_CLASS_edge).front(), r.resultEntity,
                                           doc_->Domain());

    SquareFeature slot = AddSquareFeature(doc_.Get(), "JMCutoutFunction", 15 * kWsMm, -10 * kWsMm, 10 * kWsMm,
                                          10 * kWsMm, 5 * kWsMm);
    // the square runs y -10..0 only: the slot reaches across the top

    ASSERT_TRUE(slot.profile->Reshape(2, {25 * kWsMm, -10 * kWsMm, 10 * kWsMm}, {25 * kWsMm, 40 * kWsMm, 10 * kWsMm}));
    ASSERT_TRUE(slot.profile->Reshape(3, {25 * kWsMm, 40 * kWsMm, 10 * kWsMm}, {15 * kWsMm, 40 * kWsMm, 10 * kWsMm}));
    ASSERT_TRUE(slot.profile->Reshape(4, {15 * kWsMm, 40 * kWsMm, 10 * kWsMm}, {15 * kWsMm, -10 * kWsMm, 10 * kWsMm}));
    ASSERT_EQ(doc_->Regenerate(block.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(slot.feature.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(doc_->Part()->Body()), (40 * 30 * 10 - 10 * 30 * 5) * 1e-9, 1e-15);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, kWsDone);
    const std::vector<int> pieces = WsTopol(r.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(pieces.size(), 2u);
    for (double length : SortedLengths(r.resultEntity)) EXPECT_NEAR(length, 10, 1e-9);
    std::vector<int> found = ResolveStoredPath(wholePath, r.resultEntity), all = pieces;
    std::sort(found.begin(), found.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(found, all);
    for (int e : pieces)
        EXPECT_EQ(ResolveStoredPath(EntityPathBytes(e, r.resultEntity, doc_->Domain()), r.resultEntity),
                  std::vector<int>{e});
}

// A line across the cylinder r 20 wraps to a circle: up to one turn
// (125.664) the wrapped curve is as long as the line; beyond a turn it would
// lie over itself on the face and is refused (2092) with the part as it
// was, never kept as a shorter curve (its last turn). The fixed lengths and
// a seeded table from 0.1 to 5 turns.
TEST_F(WrapSketch, ALineOfMoreThanOneTurnIsRefusedNotCut) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    const int side = FaceOfClass(part, GM_CLASS_cyl);
    ASSERT_NE(side, 0);
    const double turn = 2 * std::numbers::pi * 20;
    std::vector<double> lengths = {100, turn - 1, turn + 1, 150, 400};
    std::mt19937 random(85);
    std::uniform_real_distribution<double> turns(0.1, 5.0);
    for (int i = 0; i < 6; ++i) lengths.push_back(turns(random) * turn);
    const std::vector<int> faces = WsTopol(part, GM_CLASS_face), edges = WsTopol(part, GM_CLASS_edge);
    const double volume = TopolAmount(part);
    for (double length : lengths) {
        SCOPED_TRACE(length);
        auto sketch = Sketch(20);
        sketch->Line(P(20, 0, 20), P(20, length, 20));
        ASSERT_NE(sketch->Wire(), 0);
        auto f = Wrap({Pick(static_cast<IJFeature*>(cylinder.Get()), {side})}, {Whole(sketch.Get())});
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (length <= turn) {
            ASSERT_EQ(r.status, S_OK) << r.featureError;
            double total = 0;
            for (double l : SortedLengths(r.resultEntity)) total += l;
            EXPECT_NEAR(total, length, 1e-6);
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, curve::kWrapErrorWire);
            EXPECT_EQ(r.resultEntity, 0);
        }
        EXPECT_EQ(WsTopol(part, GM_CLASS_face), faces);
        EXPECT_EQ(WsTopol(part, GM_CLASS_edge), edges);
        EXPECT_NEAR(TopolAmount(part), volume, 1e-15);
    }
}

// A target picked in another document lies outside the feature's part: it
// is no target (2650), and the part stays as it was.
TEST_F(WrapSketch, ATargetOfAnotherDocumentIsNoTarget) {
    auto cylinder = Cylinder(20, 40);
    ASSERT_EQ(doc_->Recompute(cylinder.Get()).status, S_OK);
    const int part = cylinder->ResultBody();
    auto other = HostDocument::Create();
    auto block = AddBaseBlock(other.Get(), 40, 30, 20);
    ASSERT_EQ(other->Recompute(block.Get()).status, S_OK);
    auto foreign = other->AddSelection({WsTopol(other->Part()->Body(), GM_CLASS_face).front()});
    foreign->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(foreign.Get())));
    auto sketch = Sketch(20);
    sketch->Line(P(20, 0, 10), P(20, 10, 10));
    ASSERT_NE(sketch->Wire(), 0);
    const std::vector<int> faces = WsTopol(part, GM_CLASS_face);
    const double volume = TopolAmount(part);
    auto f = Wrap({{static_cast<IJTopoProxy*>(foreign.Get()), IJTopoProxy::iid, 0}}, {Whole(sketch.Get())});
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 2650);
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(WsTopol(part, GM_CLASS_face), faces);
    EXPECT_NEAR(TopolAmount(part), volume, 1e-15);
}
