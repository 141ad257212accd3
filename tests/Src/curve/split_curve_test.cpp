// The split curve through the relationship engine and the host stand-ins:
// table curves through (0,0,0), (10,5,0), (20,0,0), (30,5,0), (40,0,0) mm (a
// polyline and a spline) and a closed spline through four block corners,
// split by each kind of splitter; the stored primaries kept in step with the
// selection, the input errors, and stored paths across a regeneration.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "partition_snapshot.h"
#include "curve/SplitCurve.h"
#include "frame/PlatformHost.h"

using namespace tbhost;

namespace {

// Kernel coordinates are a thousandth of the millimetre figures used in the tests: multiply by
// this on the way in and divide on the way out, so 15 mm goes in as 0.015.
constexpr double kScMm = 1e-3;
// Sizes of the argument tables that Split and Table fill. Slots are addressed by index, so the
// size must stay above the highest one written: 7 in both, where for the split a test adds it
// after Split has returned.
constexpr int kScInputs = 11;
constexpr int kTableInputs = 13;

// Lists a body's edges, faces or vertices by tag. A class other than edge or face falls through to
// vertices. When the kernel call fails the result is empty, so a caller that takes [0] or front()
// relies on the body having such an entity.
std::vector<int> ScTopol(int body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    const int err = cls == GM_CLASS_edge   ? GM_BODY_ask_edges(body, &n, &a)
                    : cls == GM_CLASS_face ? GM_BODY_ask_faces(body, &n, &a)
                                           : GM_BODY_ask_vertices(body, &n, &a);
    // The tags are copied before the kernel's array is released, so the caller owns plain integers
    // and has nothing to free.
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Measures the curve over the edge's own interval, not over the whole underlying curve, which is
// what makes a split piece come out shorter than the curve it lies on. If either query fails the
// length stays 0.
double ScEdgeMm(int e) {
    int curve = 0;
    GM_interval_t t{};
    double length = 0;
    if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK)
        GM_CURVE_find_length(curve, t, &length);
    return length / kScMm;
}

// The kernel's edge order carries no meaning for the tests, so lengths are sorted ascending and
// can be compared index by index.
std::vector<double> ScSortedLengths(int body) {
    std::vector<double> out;
    for (int e : ScTopol(body, GM_CLASS_edge)) out.push_back(ScEdgeMm(e));
    std::sort(out.begin(), out.end());
    return out;
}

// The position comes back in kernel units, so callers compare it with products of kScMm or divide
// by kScMm.
tagGPosition ScPoint(int vertex) {
    int point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return tagGPosition{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// Returns the first vertex within tol on each axis separately, or 0 when there is none, which the
// tests use as the "not found" tag. The tolerance is in kernel units: the default 1e-9 is a
// millionth of a millimetre, too tight for positions known to three decimals only.
int ScVertexAt(int body, double x, double y, double z, double tol = 1e-9) {
    for (int v : ScTopol(body, GM_CLASS_vertex)) {
        const tagGPosition p = ScPoint(v);
        if (std::fabs(p.x - x) < tol && std::fabs(p.y - y) < tol && std::fabs(p.z - z) < tol) return v;
    }
    return 0;
}

std::vector<double> ScZigzag() {
    return {0, 0, 0, 10 * kScMm, 5 * kScMm, 0, 20 * kScMm, 0, 0, 30 * kScMm, 5 * kScMm, 0, 40 * kScMm, 0, 0};
}

// Fixture that builds table curves and split features in a fresh host document for each test. A
// curve must be recomputed before it is split, because the selections are taken from its finished
// body; Table does that, while Split leaves the recompute to the test. The split changes the
// owner's body in place, so a test that needs an unsplit curve has to make a new one.
class SplitCurve : public ::testing::Test {
protected:
    // The part gets a 100 mm block moved to z -200..-100, clear of the curves at z = 0 and z = 10.
    // Its faces and vertices later serve as selections of the wrong kind.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        int block = 0;
        ASSERT_EQ(GM_TEST_make_block(0.1, 0.1, 0.1, &block), GM_ERR_OK);
        GM_tag_t shift = 0;
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{-0.05, -0.05, -0.2}}, &shift), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(block, shift, 1e-8, nullptr, nullptr), GM_ERR_OK);
        doc_->Part()->SetBody(block);
    }
    void TearDown() override {
        // Each argument table points back at its own feature in slot 0 and at objects held by the
        // fixture. The features are given an empty function and no table here, while the document
        // and those objects still exist.
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // A table curve of the points: kind 0 polyline, 1 spline; closed with 47 and 114.
    ComPtr<HostFeature> Table(const std::vector<double>& points, double kind, bool closed = false) {
        // The points live in a separate store that the curve reads through slot 2, so the fixture
        // keeps a reference to it for the length of the test.
        auto store = AddTablePoints(doc_.Get(), points);
        stores_.push_back(store);
        auto f = doc_->AddFeature("CurveByTable", 1, 1);
        auto args = std::make_unique<ArgTable>(kTableInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(2, store->GetUnknown(), IJTablePoints::iid);
        args->Value(4, kind).Value(5, 0).Value(6, closed ? 47 : 0).Value(7, closed ? 114 : 113);
        f->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
        features_.push_back(f);
        // The curve is computed at once so that ResultBody() can be used by the caller. EXPECT is
        // used because the fatal ASSERT form cannot appear in a function that returns a value.
        EXPECT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        return f;
    }
    // One selection covering the edges the owner's body has at this moment. Call it only after the
    // owner was computed, and before the split if the unsplit edge is meant.
    ComPtr<HostSelection> EdgesOf(HostFeature* owner) {
        auto s = doc_->AddSelection(ScTopol(owner->ResultBody(), GM_CLASS_edge));
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        return s;
    }
    ComPtr<HostRefPlane> PlaneX(double x) {
        auto p = doc_->AddRefPlane(MakePlaneRecord({x * kScMm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        // Ref() hands out a bare pointer, so this reference keeps the plane alive even when the
        // test drops the returned one.
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(p.Get())));
        return p;
    }
    // What a test wants to vary about a split. Lists left empty are filled with defaults by Split,
    // which takes the struct by value, so the caller's copy stays as it was and can be reused.
    struct Setup {
        HostFeature* owner = nullptr;
        std::vector<ArgTable::Ref> primaries, starts, ends, splitters;
        bool absentStarts = false;
    };
    // The primaries are the owner's edges (one selection) unless given.
    ComPtr<HostFeature> Split(Setup s) {
        if (s.primaries.empty()) {
            auto sel = EdgesOf(s.owner);
            // The selection is local to this block while the argument list takes a plain pointer
            // to it, hence the reference kept in the fixture.
            keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
            s.primaries.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
        }
        // The start and end lists run parallel to the primaries and must have the same length,
        // otherwise the split stops with error 3001. A null entry stands for "no reference vertex"
        // and keeps the lists aligned.
        if (s.starts.empty() && !s.absentStarts)
            for (std::size_t i = 0; i < s.primaries.size(); ++i) s.starts.push_back({nullptr, IJTopoProxy::iid, 0});
        if (s.ends.empty())
            for (std::size_t i = 0; i < s.primaries.size(); ++i) s.ends.push_back({nullptr, IJTopoProxy::iid, 0});
        auto f = doc_->AddFeature("SplitCurve", 1, 1);
        auto args = std::make_unique<ArgTable>(kScInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(s.owner), IJFeature::iid);
        // Slots: 3 primaries, 4 start references, 5 end references, 6 splitters. Slot 7, the
        // current selection, is left out here and set by the one test that needs it.
        args->List(3, s.primaries).List(4, s.starts).List(5, s.ends).List(6, s.splitters);
        f->SetRecompute("JMSplitCurveAssocFunc", std::move(args));
        // These ids are tied to slots 3 to 5, the same three lists that the computation writes
        // back when the selection has changed.
        f->SetArgumentId(319, 3);
        f->SetArgumentId(320, 4);
        f->SetArgumentId(321, 5);
        features_.push_back(f);
        // Returned without being computed, so a test can still set a construction property or
        // another input before it calls Recompute.
        return f;
    }
    static ArgTable::Ref Ref(HostRefPlane* p) { return {static_cast<IJRefPlane*>(p), IJRefPlane::iid, 0}; }
    // Members are destroyed in reverse order of declaration, so the document, declared first, goes
    // after the features, stores and kept objects that came out of it.
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostFeature>> features_;
    std::vector<ComPtr<HostTablePoints>> stores_;
    std::vector<ComPtr<IUnknown>> keep_;
};

// The pieces' lengths in millimetres, whatever their order, and the split
// body still valid. Exact figures are held to 1e-6; figures measured to three
// decimals pass a looser tolerance and are checked otherwise as well.
void ExpectLengths(int body, std::vector<double> expected, double tolerance = 1e-6) {
    EXPECT_TRUE(KernelBodyValid(body));
    std::sort(expected.begin(), expected.end());
    const std::vector<double> got = ScSortedLengths(body);
    // A wrong count must stop here, since the loop below indexes both vectors. The fatal check
    // leaves only this helper; the calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance);
}

// Splitting only divides a curve, so this sum must be the same before and after. It gives an exact
// check where the single lengths are known to three decimals only.
double ScTotalMm(int body) {
    double total = 0;
    for (double l : ScSortedLengths(body)) total += l;
    return total;
}

// Three-decimal figures from a measurement elsewhere.
constexpr double kScMeasured = 5e-4;

}  // namespace

TEST_F(SplitCurve, PolylineSplineAndClosedSplineByPlanes) {
    // Four corners of a 40 by 30 mm rectangle at z = 10 mm, listed in order around it and closed
    // by Table.
    const std::vector<double> corners = {0, 0, 10 * kScMm, 40 * kScMm, 0, 10 * kScMm, 40 * kScMm, 30 * kScMm,
                                         10 * kScMm, 0, 30 * kScMm, 10 * kScMm};
    auto polyline = Table(ScZigzag(), 0);
    auto spline = Table(ScZigzag(), 1);
    auto ring = Table(corners, 1, true);
    auto x15 = PlaneX(15), x25 = PlaneX(25), x20 = PlaneX(20);
    auto y25 = doc_->AddRefPlane(MakePlaneRecord({0, 2.5 * kScMm, 0}, {0, 1, 0}, {1, 0, 0}));
    // One leg of the zigzag. Between x = 15 and x = 25 lie two half legs, so the middle piece is
    // one leg long and each outer piece one and a half, four legs in all.
    const double r125 = std::sqrt(125.0);
    // The splines' pieces, measured to three decimals, must also add up to the
    // curve before the split; the zigzag's are symmetric about x = 20.
    struct Case {
        const char* what;
        HostFeature* owner;
        std::vector<ArgTable::Ref> splitters;
        std::vector<double> lengths;
        double tolerance;
    };
    // The plane y = 2.5 meets the spline once on each rise and fall, four times in all, which
    // gives five pieces. Each case has a curve of its own because the split alters it.
    const Case cases[] = {
        {"polyline by x = 15 and x = 25", polyline.Get(), {Ref(x15.Get()), Ref(x25.Get())},
         {1.5 * r125, r125, 1.5 * r125}, 1e-6},
        {"spline by y = 2.5", spline.Get(), {Ref(y25.Get())}, {3.057, 14.252, 12.796, 14.252, 3.057}, kScMeasured},
        {"closed spline by x = 20", ring.Get(), {Ref(x20.Get())}, {81.323, 78.036}, kScMeasured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be measured before the recompute: the split works on this very body, so afterwards
        // the unsplit curve no longer exists.
        const double whole = ScTotalMm(c.owner->ResultBody());
        Setup s;
        s.owner = c.owner;
        s.splitters = c.splitters;
        auto f = Split(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        // The result is the owner's own body, not a copy.
        EXPECT_EQ(r.resultEntity, c.owner->ResultBody());
        ExpectLengths(r.resultEntity, c.lengths, c.tolerance);
        EXPECT_NEAR(ScTotalMm(r.resultEntity), whole, 1e-6);
        if (c.owner == spline.Get()) {
            const auto got = ScSortedLengths(r.resultEntity);  // a a b b c
            // In ascending order the five lengths are 3.057, 3.057, 12.796, 14.252, 14.252, so the
            // mirrored pairs sit at 0 and 1 and at 3 and 4, with the single middle piece between
            // them. The pairs are held to the tight tolerance although their values are not.
            EXPECT_NEAR(got[0], got[1], 1e-6);
            EXPECT_NEAR(got[3], got[4], 1e-6);
        }
        for (int e : ScTopol(r.resultEntity, GM_CLASS_edge)) EXPECT_TRUE(NmIsNamed(e));
    }
}

// Five kinds of splitter are placed so that each meets the zigzag at the same point, (15, 2.5, 0).
// One expected result then serves them all, and a difference can only come from how a kind is
// handled.
TEST_F(SplitCurve, EachKindOfSplitterAtX15) {
    // An edge splitter: a line from (15, -5, 0) to (15, 10, 0) of a sketch feature.
    const GM_vector_t ends[2] = {{{15 * kScMm, -5 * kScMm, 0}}, {{15 * kScMm, 10 * kScMm, 0}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &wire), GM_ERR_OK);
    auto sketch = doc_->AddFeature("Sketch", 1, 1);
    // The sketch has no recompute function; its body is simply handed over, which is enough for a
    // feature that only supplies a splitter.
    sketch->SetResultBody(wire);
    // The splitters' entities carry names of their own, as a host's do.
    const unsigned char key[2] = {7, 1};
    ASSERT_EQ(NmCreateBoundName(doc_->Domain(), ScTopol(wire, GM_CLASS_edge)[0], "ScenarioSketchEdge", GUID_NULL,
                                sketch->NamingId(), 2, key, 1, 0),
              S_OK);
    auto edge = doc_->AddSelection(ScTopol(wire, GM_CLASS_edge));
    edge->SetOwningFeature(static_cast<IJFeature*>(sketch.Get()));
    // A face splitter: the face x = 15 of a block spanning x 0..15, y -2..8, z -5..5.
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(15 * kScMm, 10 * kScMm, 10 * kScMm, &block), GM_ERR_OK);
    GM_tag_t shift = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, -2 * kScMm, -5 * kScMm}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(block, shift, 1e-8, nullptr, nullptr), GM_ERR_OK);
    int wall = 0;
    for (int f : ScTopol(block, GM_CLASS_face)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // Only the face lying wholly in x = 15 has its smallest x there; the others reach back to
        // x = 0. It spans y -2..8 and z -5..5, so the curve's point (15, 2.5, 0) is well inside
        // it.
        if (b.coord[0] > 15 * kScMm - 1e-9) wall = f;
    }
    ASSERT_NE(wall, 0);
    auto solid = doc_->AddFeature("Block", 1, 1);
    solid->SetResultBody(block);
    const unsigned char faceKey[2] = {7, 2};
    ASSERT_EQ(NmCreateBoundName(doc_->Domain(), wall, "ScenarioBlockFace", GUID_NULL, solid->NamingId(), 2, faceKey, 1, 0),
              S_OK);
    auto face = doc_->AddSelection({wall});
    face->SetOwningFeature(static_cast<IJFeature*>(solid.Get()));
    auto axis = doc_->AddRefAxis({15 * kScMm, 0, 0}, {0, 1, 0});
    auto point = doc_->AddPoint({15 * kScMm, 2.5 * kScMm, 0});
    auto plane = PlaneX(15);
    struct Case {
        const char* what;
        ArgTable::Ref splitter;
    };
    const Case cases[] = {
        {"edge", {static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid, 0}},
        {"face", {static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid, 0}},
        {"reference plane", Ref(plane.Get())},
        {"reference line", {static_cast<IJRefAxis*>(axis.Get()), IJRefAxis::iid, 0}},
        {"point", {static_cast<IJPoint*>(point.Get()), IJPoint::iid, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new curve for each kind, since the previous pass has already cut its own at this
        // point.
        auto polyline = Table(ScZigzag(), 0);
        Setup s;
        s.owner = polyline.Get();
        s.splitters = {c.splitter};
        auto f = Split(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        ExpectLengths(r.resultEntity, {1.5 * std::sqrt(125.0), 2.5 * std::sqrt(125.0)});  // 16.771, 27.951
        // The tolerance is a ten-thousandth of a millimetre, looser than the default, because the
        // point is the result of an intersection.
        EXPECT_NE(ScVertexAt(r.resultEntity, 15 * kScMm, 2.5 * kScMm, 0, 1e-7), 0);
    }
}

TEST_F(SplitCurve, SplitterMeetingNoPrimaryWarnsOrFails) {
    // The zigzag ends at x = 40, so the plane at 99 misses it while the one at 15 cuts it.
    auto x15 = PlaneX(15), x99 = PlaneX(99);
    for (int strict : {0, 1}) {
        SCOPED_TRACE(strict);
        auto polyline = Table(ScZigzag(), 0);
        const int body = polyline->ResultBody();
        const auto edgesBefore = ScTopol(body, GM_CLASS_edge);
        const auto bodiesBefore = PartitionBodies(doc_->Partition());
        Setup s;
        s.owner = polyline.Get();
        s.splitters = {Ref(x15.Get()), Ref(x99.Get())};
        auto f = Split(s);
        // Construction property 8 decides what a splitter that meets nothing does: 1 makes the
        // whole split fail with 3007, 0 lets it go on with warning 3008.
        f->SetConstructionProperty(8, strict);
        // Taken after Split and right before the recompute, so that the comparison covers the
        // computation alone and not the setting up of the feature.
        const PartitionSnapshot before = PartitionSnapshot::Of(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (strict) {
            // The positions of x = 15 were found (the primary had its token),
            // then x = 99 met nothing: the curve is as it was, tag by tag.
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 3007);
            EXPECT_EQ(ScTopol(body, GM_CLASS_edge), edgesBefore);
            EXPECT_EQ(PartitionBodies(doc_->Partition()), bodiesBefore);
            ExpectPartitionAsBefore(before);
        } else {
            // A warning leaves the status at S_OK and shows only in featureError. The plane at x =
            // 15 still does its work, turning the one edge into two.
            EXPECT_EQ(r.status, S_OK);
            EXPECT_EQ(r.featureError, 3008);
            EXPECT_EQ(ScTopol(body, GM_CLASS_edge).size(), 2u);
        }
        EXPECT_EQ(f->ConstructionProperty(8), 0);  // written back 0 after the computation
    }
}

TEST_F(SplitCurve, InputErrors) {
    auto polyline = Table(ScZigzag(), 0);
    auto x15 = PlaneX(15);
    auto faces = doc_->AddSelection(ScTopol(doc_->Part()->Body(), GM_CLASS_face));
    auto value = doc_->AddValue(1);
    struct Case {
        const char* what;
        int error;
        Setup setup;
    };
    // A selection without entities: its proxy is valid but finds nothing, whether it is used as a
    // primary or as a splitter.
    auto lost = doc_->AddSelection({});
    auto corners = doc_->AddSelection(ScTopol(doc_->Part()->Body(), GM_CLASS_vertex));
    Setup wrongStarts, facePrimary, noSplitters, foreignElement, lostPrimary, lostSplitter, vertexSplitter;
    // Each setup starts out as the same valid split by x = 15, and then one thing is changed in
    // it, so the error code can be put down to that change.
    for (Setup* s : {&wrongStarts, &facePrimary, &noSplitters, &foreignElement, &lostPrimary, &lostSplitter,
                     &vertexSplitter}) {
        s->owner = polyline.Get();
        s->splitters = {Ref(x15.Get())};
    }
    // Two start references against the single primary that Split fills in.
    wrongStarts.starts = {{nullptr, IJTopoProxy::iid, 0}, {nullptr, IJTopoProxy::iid, 0}};
    facePrimary.primaries = {{static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid, 0}};
    noSplitters.splitters.clear();
    // Added after the plane at x = 15 rather than replacing it, so a valid splitter remains and
    // the split can succeed.
    foreignElement.splitters.push_back({static_cast<IJValue*>(value.Get()), IJValue::iid, 0});
    lostPrimary.primaries = {{static_cast<IJTopoProxy*>(lost.Get()), IJTopoProxy::iid, 0}};
    lostSplitter.splitters = {{static_cast<IJTopoProxy*>(lost.Get()), IJTopoProxy::iid, 0}};
    vertexSplitter.splitters = {{static_cast<IJTopoProxy*>(corners.Get()), IJTopoProxy::iid, 0}};
    const Case cases[] = {
        {"a start-reference list of the wrong length", 3001, wrongStarts},
        {"faces as primaries", 3003, facePrimary},
        {"no splitting elements", 3004, noSplitters},
        {"a primary that finds nothing", 3002, lostPrimary},
        {"a splitter that finds nothing", 3005, lostSplitter},
        {"vertices as a splitter", 3006, vertexSplitter},
    };
    // The failing setups share one polyline. That works only because a refused split leaves the
    // curve alone, which the body list checks in each pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(Split(c.setup).Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        // The error is to be reported once.
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    }
    // An element of an unknown interface is passed over.
    const RecomputeResult r = doc_->Recompute(Split(foreignElement).Get());
    EXPECT_EQ(r.status, S_OK);
    // The plane has cut the curve into two, so the foreign element neither stopped the split nor
    // raised an error.
    EXPECT_EQ(ScTopol(polyline->ResultBody(), GM_CLASS_edge).size(), 2u);
}

TEST_F(SplitCurve, StoredPrimariesFollowTheSelection) {
    auto polyline = Table(ScZigzag(), 0);
    // A straight line at y = 10 from x = 0 to x = 40, which the plane x = 15 also crosses. Either
    // curve could therefore be split, and the edge counts at the end tell which one was.
    auto other = Table({0, 10 * kScMm, 0, 40 * kScMm, 10 * kScMm, 0}, 0);
    auto x15 = PlaneX(15);
    auto stored = EdgesOf(polyline.Get());
    auto selected = EdgesOf(other.Get());
    Setup s;
    s.owner = other.Get();
    // The stored primary deliberately belongs to the zigzag while the owner is the other curve, so
    // the stored list and the selection disagree from the start.
    s.primaries = {{static_cast<IJTopoProxy*>(stored.Get()), IJTopoProxy::iid, 0}};
    s.splitters = {Ref(x15.Get())};
    auto f = Split(s);
    // Input 7: the selection now holds the other curve's edge only.
    f->Inputs()->List(7, {{static_cast<IJTopoProxy*>(selected.Get()), IJTopoProxy::iid, 0}});
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // The stored primary was dropped and the new edge added with proxies of
    // its two vertices, written back to inputs 3 to 5.
    std::vector<JIDREF> primaries, starts, ends;
    ASSERT_TRUE(f->Inputs()->IsList(3, &primaries));
    ASSERT_TRUE(f->Inputs()->IsList(4, &starts));
    ASSERT_TRUE(f->Inputs()->IsList(5, &ends));
    ASSERT_EQ(primaries.size(), 1u);
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    TAG_LIST found;
    ComPtr<IJTopoProxy> p;
    ASSERT_EQ(primaries[0].object->QueryInterface(IJTopoProxy::iid, p.AsOut()), S_OK);
    ASSERT_EQ(p->GetEntities(&found, nullptr, 0), S_OK);
    // Asked after the split: the curve now has two edges, yet the stored proxy finds exactly one.
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0], ScTopol(other->ResultBody(), GM_CLASS_edge)[0]);
    // Split had put null references in both lists. The new entries must hold real objects, and
    // each must lead to a vertex.
    for (const JIDREF* ref : {&starts[0], &ends[0]}) {
        ComPtr<IJTopoProxy> v;
        TAG_LIST at;
        ASSERT_EQ(ref->object->QueryInterface(IJTopoProxy::iid, v.AsOut()), S_OK);
        ASSERT_EQ(v->GetEntities(&at, nullptr, 0), S_OK);
        int cls = 0;
        GM_ENTITY_ask_class(at[0], &cls);
        EXPECT_EQ(cls, GM_CLASS_vertex);
    }
    // The other curve was split, the stored one was not.
    EXPECT_EQ(ScTopol(other->ResultBody(), GM_CLASS_edge).size(), 2u);
    EXPECT_EQ(ScTopol(polyline->ResultBody(), GM_CLASS_edge).size(), 1u);
}

TEST_F(SplitCurve, StoredPathsFollowAMovedPlane) {
    auto polyline = Table(ScZigzag(), 0);
    auto x15 = PlaneX(15), x25 = PlaneX(25);
    Setup s;
    s.owner = polyline.Get();
    s.splitters = {Ref(x15.Get()), Ref(x25.Get())};
    auto f = Split(s);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int body = r.resultEntity;
    // x = 25 is halfway up the third leg, from (20, 0) to (30, 5), hence y = 2.5.
    const int second = ScVertexAt(body, 25 * kScMm, 2.5 * kScMm, 0);
    ASSERT_NE(second, 0);
    int after = 0;
    for (int e : ScTopol(body, GM_CLASS_edge)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        // Two edges meet at this vertex: one runs back to x = 15, the other on to x = 40. The test
        // looks at whichever end is not the shared vertex, so it does not depend on the edge's
        // direction, and takes the edge whose far end lies beyond x = 30.
        if ((v[0] == second || v[1] == second) && ScPoint(v[0] == second ? v[1] : v[0]).x > 30 * kScMm) after = e;
    }
    ASSERT_NE(after, 0);
    // The paths must be recorded before the plane moves. Afterwards they are resolved against the
    // regenerated body, so the entities are found again without relying on their old tags.
    const auto vertexPath = EntityPathBytes(second, body, doc_->Domain());
    const auto edgePath = EntityPathBytes(after, body, doc_->Domain());
    ASSERT_FALSE(vertexPath.empty());
    ASSERT_FALSE(edgePath.empty());
    // x = 30 is itself a corner of the zigzag, so the second crossing moves from the middle of a
    // leg to (30, 5).
    HostPlaneRecord moved = MakePlaneRecord({30 * kScMm, 0, 0}, {1, 0, 0}, {0, 1, 0});
    x25->SetPlane(&moved);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK);
    // From x = 0 to 15 is 1.5 legs, from 15 to 30 half a leg and a whole one, and from 30 to 40
    // one leg.
    ExpectLengths(r.resultEntity, {1.5 * std::sqrt(125.0), 1.5 * std::sqrt(125.0), std::sqrt(125.0)});
    const auto v = ResolveStoredPath(vertexPath, r.resultEntity);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], ScVertexAt(r.resultEntity, 30 * kScMm, 5 * kScMm, 0));
    const auto e = ResolveStoredPath(edgePath, r.resultEntity);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(ScEdgeMm(e[0]), std::sqrt(125.0), 1e-6);  // the piece after x = 30
}

TEST_F(SplitCurve, OrderFromTheReferenceEndAndSplittersAtOnePoint) {
    auto x15 = PlaneX(15), x25 = PlaneX(25), x0 = PlaneX(0);
    // Two crossings named from the reference start: with the start reference
    // on the second vertex the order turns round, so the vertex at x = 15 gets
    // another name.
    std::vector<std::vector<int>> names;
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        auto polyline = Table(ScZigzag(), 0);
        const int body = polyline->ResultBody();
        // The last vertex of the curve. It is looked up before the split, while the body still has
        // just its unsplit edge.
        auto end = doc_->AddSelection({ScVertexAt(body, 40 * kScMm, 0, 0)});
        end->SetOwningFeature(static_cast<IJFeature*>(polyline.Get()));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(end.Get())));
        Setup s;
        s.owner = polyline.Get();
        s.splitters = {Ref(x15.Get()), Ref(x25.Get())};
        // In the first pass the list stays empty and Split fills in a null reference, so the order
        // runs from the curve's own start.
        if (reversed) s.starts = {{static_cast<IJTopoProxy*>(end.Get()), IJTopoProxy::iid, 0}};
        const RecomputeResult r = doc_->Recompute(Split(s).Get());
        ASSERT_EQ(r.status, S_OK);
        int count = 0;
        int* ints = nullptr;
        ASSERT_EQ(NmAskEntityNameInts(ScVertexAt(body, 15 * kScMm, 2.5 * kScMm, 0), &count, &ints), S_OK);
        // The naming service allocates the array, so the values are copied out before it is given
        // back.
        names.emplace_back(ints, ints + count);
        NmFreeNameInts(ints);
    }
    // An empty first name would also differ from a proper second one, so the comparison below
    // means something only if there is a name.
    ASSERT_FALSE(names[0].empty());
    EXPECT_NE(names[0], names[1]);
    // A plane and a point meeting the primary at one place: one vertex there;
    // a plane through an end vertex imprints and names nothing there.
    auto polyline = Table(ScZigzag(), 0);
    auto point = doc_->AddPoint({15 * kScMm, 2.5 * kScMm, 0});
    Setup s;
    s.owner = polyline.Get();
    s.splitters = {Ref(x15.Get()), {static_cast<IJPoint*>(point.Get()), IJPoint::iid, 0}, Ref(x0.Get())};
    const RecomputeResult r = doc_->Recompute(Split(s).Get());
    ASSERT_EQ(r.status, S_OK);
    // Touching an end vertex counts as meeting the primary: the plane at x = 0 cuts nothing, yet
    // no warning 3008 is raised as it was for x = 99.
    EXPECT_EQ(r.featureError, 0);
    // The two ends and one crossing. Separate vertices for the plane and the point would have made
    // four.
    EXPECT_EQ(ScTopol(r.resultEntity, GM_CLASS_vertex).size(), 3u);
    ExpectLengths(r.resultEntity, {1.5 * std::sqrt(125.0), 2.5 * std::sqrt(125.0)});
    // The one vertex is keyed by both: the primary's token, then each
    // splitter's kind, feature id and rank, in the order they were given.
    int plane = 0, at = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJRefPlane*>(x15.Get()), &plane), S_OK);
    ASSERT_EQ(NmGetFeatureId(static_cast<IJPoint*>(point.Get()), &at), S_OK);
    ASSERT_GT(plane, 0);
    // The expected key writes each feature id as one byte followed by three zeros, which is right
    // only for ids below 256. The checks stop the test before it compares against a truncated id.
    ASSERT_LT(plane, 256);
    ASSERT_GT(at, 0);
    ASSERT_LT(at, 256);
    // Each splitter adds six bytes: its kind, its feature id in four bytes with the lowest first,
    // and its rank. Changing the order of the splitters in the setup would swap the last two
    // groups.
    const std::vector<unsigned char> key = {1, 1, 1, 0, 0, 0,                               // primary token 1
                                            3, static_cast<unsigned char>(plane), 0, 0, 0, 0,  // plane, rank 0
                                            5, static_cast<unsigned char>(at), 0, 0, 0, 0};    // point, rank 0
    EXPECT_EQ(BoundNameKey(ScVertexAt(r.resultEntity, 15 * kScMm, 2.5 * kScMm, 0, 1e-7), "SCVertexBndFunc"), key);
}

TEST_F(SplitCurve, ClosedPrimariesSplitTwiceGiveTwoEdgesBetweenTheSameVertices) {
    // The perimeter is 140 mm. The plane x = 20 halves both 40 mm sides, so each piece is 20 + 30
    // + 20 = 70 mm.
    const std::vector<double> square = {0, 0, 0, 40 * kScMm, 0, 0, 40 * kScMm, 30 * kScMm, 0, 0, 30 * kScMm, 0};
    auto x20 = PlaneX(20);
    struct Case {
        const char* what;
        double kind;
        std::vector<double> lengths;
        double tolerance;
    };
    const Case cases[] = {
        {"closed polyline", 0, {70, 70}, 1e-6},
        {"closed spline", 1, {81.323, 78.036}, kScMeasured},
    };
    const std::vector<double> corners = {0, 0, 10 * kScMm, 40 * kScMm, 0, 10 * kScMm, 40 * kScMm, 30 * kScMm,
                                         10 * kScMm, 0, 30 * kScMm, 10 * kScMm};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ring = Table(c.kind == 0 ? square : corners, c.kind, true);
        // Read before the split changes this body, as a total to check the pieces against.
        const double whole = ScTotalMm(ring->ResultBody());
        Setup s;
        s.owner = ring.Get();
        s.splitters = {Ref(x20.Get())};
        const RecomputeResult r = doc_->Recompute(Split(s).Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        ExpectLengths(r.resultEntity, c.lengths, c.tolerance);
        EXPECT_NEAR(ScTotalMm(r.resultEntity), whole, 1e-6);
        const auto edges = ScTopol(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 2u);
        // The two crossings are the only vertices. The corner where the points begin does not
        // remain as a third, or there would be three pieces.
        EXPECT_EQ(ScTopol(r.resultEntity, GM_CLASS_vertex).size(), 2u);
        // Both edges join the same two vertices; their names tell them apart.
        std::vector<std::vector<int>> names;
        for (int e : edges) {
            int count = 0;
            int* ints = nullptr;
            ASSERT_EQ(NmAskEntityNameInts(e, &count, &ints), S_OK);
            names.emplace_back(ints, ints + count);
            NmFreeNameInts(ints);
        }
        // With both ends shared, the vertices alone could not distinguish the edges, so two equal
        // names would make a stored reference ambiguous.
        ASSERT_FALSE(names[0].empty());
        EXPECT_NE(names[0], names[1]);
    }
}

// The bound keys byte by byte, little endian: the spline split by y = 2.5 at
// four places. The moniker table gives the primary token 1, its end vertices
// 2 and 3 and the four crossings 4 to 7, in the order of their positions.
// An end vertex is keyed by the primary it ends (kind 1) and its end index;
// a crossing by the primary's token, the plane (kind 3, its feature id) and
// its rank from the start; an end piece by the primary twice and its end
// index; an inner piece by the tokens of its two vertices.
TEST_F(SplitCurve, KeysByteByByte) {
    auto spline = Table(ScZigzag(), 1);
    auto y25 = doc_->AddRefPlane(MakePlaneRecord({0, 2.5 * kScMm, 0}, {0, 1, 0}, {1, 0, 0}));
    int plane = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJRefPlane*>(y25.Get()), &plane), S_OK);
    ASSERT_GT(plane, 0);
    // The id goes into the expected keys as a single byte p followed by zeros, so it must fit in
    // one.
    ASSERT_LT(plane, 256);
    const auto p = static_cast<unsigned char>(plane);
    Setup s;
    s.owner = spline.Get();
    s.splitters = {{static_cast<IJRefPlane*>(y25.Get()), IJRefPlane::iid, 0}};
    const RecomputeResult r = doc_->Recompute(Split(s).Get());
    ASSERT_EQ(r.status, S_OK);
    const int body = r.resultEntity;
    struct VertexCase {
        double x;
        std::vector<unsigned char> key;
    };
    // Positions in millimetres, symmetric about x = 20: 1.753 + 38.247 = 40 and 14.209 + 25.791 =
    // 40. The last byte counts the crossings 0 to 3 from the start, or tells the start vertex (0)
    // from the end vertex (1).
    const VertexCase vertices[] = {
        {0, {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {1.753, {1, 1, 1, 0, 0, 0, 3, p, 0, 0, 0, 0}},
        {14.209, {1, 1, 1, 0, 0, 0, 3, p, 0, 0, 0, 1}},
        {25.791, {1, 1, 1, 0, 0, 0, 3, p, 0, 0, 0, 2}},
        {38.247, {1, 1, 1, 0, 0, 0, 3, p, 0, 0, 0, 3}},
        {40, {1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1}},
    };
    ASSERT_EQ(ScTopol(body, GM_CLASS_vertex).size(), 6u);
    for (const VertexCase& c : vertices) {
        SCOPED_TRACE(c.x);
        // The comparison yields 1 for the crossings and 0 for the two ends, so y is 2.5 mm or 0.
        // The tolerance is 0.001 mm because x is rounded to three decimals and may be off by half
        // of that.
        const int v = ScVertexAt(body, c.x * kScMm, 2.5 * kScMm * (c.x > 0 && c.x < 40), 0, 1e-6);
        ASSERT_NE(v, 0);
        EXPECT_EQ(BoundNameKey(v, "SCVertexBndFunc"), c.key);
    }
    struct EdgeCase {
        double fromX;
        std::vector<unsigned char> key;
    };
    // After the first byte come two tokens of four bytes and one index byte. The piece from 14.209
    // to 25.791 joins the crossings with tokens 5 and 6, which gives 1, then 5 0 0 0, then 6 0 0
    // 0, then 0. The two end pieces both repeat token 1 and differ only in the last byte.
    const EdgeCase edges[] = {
        {0, {1, 1, 0, 0, 0, 1, 0, 0, 0, 0}},      {1.753, {1, 4, 0, 0, 0, 5, 0, 0, 0, 0}},
        {14.209, {1, 5, 0, 0, 0, 6, 0, 0, 0, 0}}, {25.791, {1, 6, 0, 0, 0, 7, 0, 0, 0, 0}},
        {38.247, {1, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    ASSERT_EQ(ScTopol(body, GM_CLASS_edge).size(), 5u);
    for (const EdgeCase& c : edges) {
        SCOPED_TRACE(c.fromX);
        int found = 0;
        for (int e : ScTopol(body, GM_CLASS_edge)) {
            int v[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            // A piece is identified by where it starts, which is unique because the five start at
            // different x. This relies on the first vertex being the one nearer the curve's start.
            if (std::fabs(ScPoint(v[0]).x / kScMm - c.fromX) < 1e-3) found = e;
        }
        ASSERT_NE(found, 0);
        EXPECT_EQ(BoundNameKey(found, "SCEdgeBindFunc"), c.key);
    }
}

// A selection of two closed edges hands out a curve object for each: a ring
// reads the one of its own curve, starting where its interval starts.
TEST_F(SplitCurve, EachRingOfASelectionReadsItsOwnCurveObject) {
    int curves[2] = {0, 0}, wires[2] = {0, 0}, edges[2] = {0, 0};
    // The rings differ in both radius and height: 10 mm at z = 0 and 20 mm at z = 10 mm. Reading
    // the wrong ring's object would therefore show in the start point as well as in the tag.
    for (int k = 0; k < 2; ++k) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{0, 0, 0.01 * k}}, {{0, 0, 1}}, {{1, 0, 0}}};
        sf.radius = 0.01 * (k + 1);
        ASSERT_EQ(GM_CIRCLE_create(&sf, &curves[k]), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_make_wire_body(curves[k], GM_interval_t{{0, 2 * M_PI}}, &wires[k]), GM_ERR_OK);
        edges[k] = ScTopol(wires[k], GM_CLASS_edge).front();
        // Overwrites the tag of the curve created above, because the lookup below goes by the
        // curve that the edge itself reports.
        ASSERT_EQ(GM_EDGE_ask_curve(edges[k], &curves[k]), GM_ERR_OK);  // the edge's own curve
    }
    auto both = doc_->AddSelection({edges[0], edges[1]});
    IUnknown* proxy = static_cast<IJTopoProxy*>(both.Get());
    HostGeometryObject object{};
    HostGeometryCurveObject c{};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(pf::AskProxyGeometryObject(proxy, curves[k], &object), S_OK);
        // The object is filled in as the general type and copied into the curve type, which avoids
        // reading it through a cast pointer. The type field is then checked to confirm that it is
        // a curve.
        std::memcpy(&c, &object, sizeof c);
        EXPECT_EQ(c.type, HostGeometryCurve);
        EXPECT_EQ(c.curve, curves[k]);
        // Parameter 0 lies one radius along the x axis from the centre, so the second ring starts
        // at (0.02, 0, 0.01).
        EXPECT_NEAR(c.start[0], 0.01 * (k + 1), 1e-12);
        EXPECT_NEAR(c.start[2], 0.01 * k, 1e-12);
    }
    // Curve 0 asks for no particular curve and gets the first of the selection.
    ASSERT_EQ(pf::AskProxyGeometryObject(proxy, 0, &object), S_OK);  // the first
    std::memcpy(&c, &object, sizeof c);
    EXPECT_EQ(c.curve, curves[0]);
    // A tag belonging to neither ring must be refused, not answered with the first curve.
    EXPECT_EQ(pf::AskProxyGeometryObject(proxy, curves[1] + 100000, &object), E_FAIL);
    // These wires were never handed to a feature, so the test deletes them itself.
    GM_ENTITY_delete(2, wires);
}
