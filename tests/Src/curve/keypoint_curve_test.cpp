// The curve through keypoints through the relationship engine and the host
// stand-ins: top corners of a 40 x 30 x 10 block picked as vertices, free and
// closed ends, tangents from edges, circles and sketches, and the input
// errors.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "curve/KeypointCurve.h"
#include "tag_lists.h"

using namespace tbhost;

namespace {

// The kernel coordinates are in metres, so sizes given in millimetres are multiplied by this on
// the way in and lengths divided by it on the way out: 40 * kKpMm is 0.04.
constexpr double kKpMm = 1e-3;
// The number of argument slots the recompute function accepts. Curve fills slot 0 and slots 2 to 8
// at most and leaves the others empty; a table one slot shorter is refused, as
// WrongCountPostsAndFails checks.
constexpr int kKpInputs = 14;

// A vertex holds no coordinates itself: its point is asked first, then the point's standard form,
// giving a position in metres.
tagGPosition KpPoint(int vertex) {
    int point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return tagGPosition{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// Finds a vertex by place, since tags say nothing about where a vertex lies. Coordinates are in
// metres and must agree within 1e-9 on each axis. The result is 0 when no vertex matches, so a
// caller that needs one has to test for it.
int KpVertexAt(int body, double x, double y, double z) {
    for (int v : EdgesOrVertices(body, GM_CLASS_vertex)) {
        const tagGPosition p = KpPoint(v);
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9) return v;
    }
    return 0;
}

// The block edge between two corners.
int KpEdgeBetween(int body, int v1, int v2) {
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        // An edge may run either way between the two corners, so both orders of its end vertices
        // count as a match.
        if ((v[0] == v1 && v[1] == v2) || (v[0] == v2 && v[1] == v1)) return e;
    }
    return 0;
}

// Gives every test its own document with a recomputed block. A test describes a curve in a Setup,
// Curve turns that into a feature with its argument table, and the test then recomputes the
// feature through doc_ and inspects the result or the error.
class KeypointCurve : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running. The block has to be recomputed at
    // this point because Corner and the tests look up its vertices by position straight away.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 40 * kKpMm, 30 * kKpMm, 10 * kKpMm);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
    }
    // Asked from the part at each call instead of being kept, so lookups made after a recompute
    // use the body the part has then.
    int Body() const { return doc_->Part()->Body(); }
    // A selection of the block's vertex at (x, y, z) mm, held by its stored path.
    ComPtr<HostSelection> Corner(double x, double y, double z) {
        const int v = KpVertexAt(Body(), x * kKpMm, y * kKpMm, z * kKpMm);
        EXPECT_NE(v, 0);
        // The selection starts with no entity and gets just the path, so the vertex has to be
        // found again from the path at recompute. This is what lets the keypoints follow the block
        // when its height changes in StoredPathsFollowTheBlock.
        auto s = doc_->AddSelection({});
        s->SetPath(EntityPathBytes(v, Body(), doc_->Domain()));
        return s;
    }
    // The defaults describe a valid curve apart from its keypoints: both ends free (113), no
    // tangent references, magnitudes of 1, feature version 2. A test changes just what it is
    // about. The pointers are plain and own nothing, so the objects behind them must be held
    // elsewhere until the recompute is done.
    struct Setup {
        std::vector<IUnknown*> keypoints;
        double startCode = 113, endCode = 113;
        IUnknown* startReference = nullptr;
        IUnknown* endReference = nullptr;
        double startMagnitude = 1, endMagnitude = 1;
        int version = 2;
        // When false, the slot stays empty, which is a different input from a slot holding zero: a
        // missing start code gives error 296, an unsuitable one 297.
        bool withStartCode = true, withStartMagnitude = true;
    };
    // Lays the Setup out in the slots the recompute function reads: the feature itself in 0, the
    // keypoint list in 2, end codes in 3 and 4, tangent references in 5 and 6, magnitudes in 7 and
    // 8. The feature is returned without having been recomputed.
    ComPtr<HostFeature> Curve(const Setup& s) {
        auto f = doc_->AddFeature("JMCurveViaPointsAssocFunc", 1, s.version);
        auto args = std::make_unique<ArgTable>(kKpInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> points;
        for (IUnknown* k : s.keypoints) points.push_back({k, IJTopoProxy::iid, 0});
        args->List(2, points);
        if (s.withStartCode) args->Value(3, s.startCode);
        args->Value(4, s.endCode);
        // A null reference leaves its slot empty instead of storing a null object, which is the
        // normal state for a free or closed end.
        if (s.startReference) args->Set(5, s.startReference, IJTopoProxy::iid);
        if (s.endReference) args->Set(6, s.endReference, IJTopoProxy::iid);
        if (s.withStartMagnitude) args->Value(7, s.startMagnitude);
        args->Value(8, s.endMagnitude);
        f->SetRecompute("JMCurveViaPointsAssocFunc", std::move(args));
        return f;
    }
    // The keypoints run 40 mm along x, then 30 mm along y, at the top of the block. The selections
    // are kept in members so that the returned plain pointers stay valid; another call replaces
    // them, so take a fresh list for each curve.
    std::vector<IUnknown*> ThreeCorners() {
        a_ = Corner(0, 0, 10);
        b_ = Corner(40, 0, 10);
        c_ = Corner(40, 30, 10);
        return {a_->GetUnknown(), b_->GetUnknown(), c_->GetUnknown()};
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
    ComPtr<HostSelection> a_, b_, c_;
};

// The curve's edges' total length in millimetres.
double KpLengthMm(int body) {
    double total = 0;
    for (int e : EdgesOrVertices(body, GM_CLASS_edge)) {
        int curve = 0;
        GM_interval_t t{};
        double length = 0;
        // An edge counts when all three queries succeed. One that fails adds nothing, so a kernel
        // error shows up as a length that is too short.
        if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK &&
            GM_CURVE_find_length(curve, t, &length) == GM_ERR_OK)
            total += length;
    }
    return total / kKpMm;
}

}  // namespace

// Checks shape and naming together for the combinations of free (113) and closed (114) codes. The
// expected lengths fit the corners: the straight path is 40 + 30 = 70 mm against 73.430 for the
// open curve, and closing it adds the 50 mm diagonal, 120 mm against 144.551.
TEST_F(KeypointCurve, ThroughThreeTopCornersByEndCodes) {
    constexpr const char* kBind = "CurveViaPointBndFunc";
    struct Case {
        const char* what;
        double start, end;
        double length;
        bool open;
    };
    // The end code decides: 114 there closes the curve whatever the start code is, while 113 there
    // leaves it open even with 114 at the start. Hence two pairs of equal lengths.
    const Case cases[] = {
        {"free ends", 113, 113, 73.430, true},
        {"closed", 114, 114, 144.551, false},
        {"closed by the end code alone", 113, 114, 144.551, false},
        // A start code of 114 with a free end: the kernel frees the start.
        {"closed start, free end", 114, 113, 73.430, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.keypoints = ThreeCorners();
        s.startCode = c.start;
        s.endCode = c.end;
        auto f = Curve(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        ASSERT_NE(r.resultEntity, 0);
        // Half a unit of the third decimal, the precision to which the expected lengths are
        // written.
        EXPECT_NEAR(KpLengthMm(r.resultEntity), c.length, 5e-4);
        const auto edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_TRUE(NmIsNamed(edges[0]));
        // The edges by their index from the start, the ends by start and end.
        EXPECT_EQ(BoundNameKey(edges[0], kBind), (std::vector<unsigned char>{1, 1, 0}));
        const auto vertices = EdgesOrVertices(r.resultEntity, GM_CLASS_vertex);
        if (c.open) {
            ASSERT_EQ(vertices.size(), 2u);
            for (int v : vertices) EXPECT_TRUE(NmIsNamed(v));
            // The ends are identified by the keypoints they lie on, not by their order in the
            // vertex list, so a swap of the start and end names would be caught.
            const int first = KpVertexAt(r.resultEntity, 0, 0, 10 * kKpMm);
            const int last = KpVertexAt(r.resultEntity, 40 * kKpMm, 30 * kKpMm, 10 * kKpMm);
            ASSERT_NE(first, 0);
            ASSERT_NE(last, 0);
            // The second byte separates the kinds: 1 for the edge above, followed by its index 0,
            // then 2 for the start vertex and 3 for the end vertex.
            EXPECT_EQ(BoundNameKey(first, kBind), (std::vector<unsigned char>{1, 2}));
            EXPECT_EQ(BoundNameKey(last, kBind), (std::vector<unsigned char>{1, 3}));
        } else {
            // A closed curve has no start or end to name, so whatever vertices its wire carries
            // must stay unnamed.
            for (int v : vertices) EXPECT_FALSE(NmIsNamed(v));
        }
    }
}

// Compares the curve's first derivative at its start with the reference edge's own tangent times
// the magnitude, first at an end of the edge and then at a point inside it.
TEST_F(KeypointCurve, TangentFromAnEdgeScaledByItsMagnitude) {
    // The first keypoint (0, 0, 10) is the top end of the vertical edge at the
    // origin: the edge's tangent at that end.
    const int top = KpVertexAt(Body(), 0, 0, 10 * kKpMm);
    const int bottom = KpVertexAt(Body(), 0, 0, 0);
    const int vertical = KpEdgeBetween(Body(), top, bottom);
    ASSERT_NE(vertical, 0);
    auto reference = doc_->AddSelection({vertical});
    GM_vector_t s{}, st{}, e{}, et{};
    ASSERT_EQ(GM_EDGE_find_end_tangents(vertical, &s, &st, &e, &et), GM_ERR_OK);
    // The vertical edge may run up or down, so the tangent is taken from whichever end lies at z =
    // 10 mm: st if the edge starts there, et otherwise. The sign matters, because the comparison
    // below is signed.
    const GM_vector_t expected = std::fabs(s.coord[2] - 10 * kKpMm) < 1e-9 ? st : et;
    // A magnitude scales the tangent, and a negative one also reverses it: with a tangent of (0,
    // 0, 1), -2.0 gives a start derivative of (0, 0, -2).
    for (double magnitude : {1.0, 0.5, -2.0}) {
        SCOPED_TRACE(magnitude);
        Setup set;
        set.keypoints = ThreeCorners();
        set.startCode = 50;
        set.startReference = reference->GetUnknown();
        set.startMagnitude = magnitude;
        auto f = Curve(set);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        const auto edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        int curve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(edges[0], &curve), GM_ERR_OK);
        GM_interval_t t{};
        ASSERT_EQ(GM_CURVE_ask_interval(curve, &t), GM_ERR_OK);
        GM_vector_t p[2]{};
        // Asking for one derivative fills two vectors: p[0] is the position and p[1] the first
        // derivative. The low end of the interval is the curve's start, which the position check
        // confirms.
        ASSERT_EQ(GM_CURVE_eval(curve, t.value[0], 1, p), GM_ERR_OK);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[0].coord[k], (k == 2 ? 10 * kKpMm : 0), 1e-9);
            EXPECT_NEAR(p[1].coord[k], magnitude * expected.coord[k], 1e-9);
        }
    }
    // A point object inside the top edge along x takes that edge's derivative there.
    const int corner = KpVertexAt(Body(), 40 * kKpMm, 0, 10 * kKpMm);
    const int along = KpEdgeBetween(Body(), top, corner);
    ASSERT_NE(along, 0);
    auto edgeRef = doc_->AddSelection({along});
    // At x = 15 mm this lies between the edge's ends at 0 and 40 mm, so the tangent has to come
    // from evaluating the edge at that place and not from one of its end tangents.
    auto inside = doc_->AddPoint({15 * kKpMm, 0, 10 * kKpMm});
    auto far = doc_->AddPoint({15 * kKpMm, 20 * kKpMm, 10 * kKpMm});
    Setup set;
    set.keypoints = {inside->GetUnknown(), far->GetUnknown()};
    set.startCode = 50;
    set.startReference = edgeRef->GetUnknown();
    auto f = Curve(set);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const auto edges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    int curve = 0;
    ASSERT_EQ(GM_EDGE_ask_curve(edges[0], &curve), GM_ERR_OK);
    GM_interval_t t{};
    ASSERT_EQ(GM_CURVE_ask_interval(curve, &t), GM_ERR_OK);
    GM_vector_t p[2]{};
    ASSERT_EQ(GM_CURVE_eval(curve, t.value[0], 1, p), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(p[1].coord[0]), 1.0, 1e-9);  // the line's unit derivative, either sense
    EXPECT_NEAR(p[1].coord[1], 0, 1e-9);
    EXPECT_NEAR(p[1].coord[2], 0, 1e-9);
}

// Covers the two references whose direction is a normal instead of a tangent along an edge. The
// helper is called directly first, for its yes or no answer and its output, and then both cases go
// through a full recompute.
TEST_F(KeypointCurve, TangentFromACircleCentreOrASketchVertex) {
    // A circle of radius 10 mm about (5, 5, 10) mm, axis z.
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{5 * kKpMm, 5 * kKpMm, 10 * kKpMm}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = 10 * kKpMm;
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    GM_interval_t t{};
    ASSERT_EQ(GM_CURVE_ask_interval(circle, &t), GM_ERR_OK);
    // The helper and the selection need an edge, so the bare circle is wrapped in a wire body of
    // its own, outside the block.
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, t, &wire), GM_ERR_OK);
    const auto edges = EdgesOrVertices(wire, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    // 7 cannot be a component of a unit vector, so it shows whether the helper wrote its output.
    // The point 1 mm off the centre, at x = 6 mm, must return 0 and leave the 7 in place.
    tagGUnitVector d{7, 7, 7};
    EXPECT_EQ(UCheckArcCircleCenterSketchPointTangency(edges[0], nullptr, nullptr,
                                                       tagGPosition{5 * kKpMm, 5 * kKpMm, 10 * kKpMm}, &d),
              1);
    EXPECT_NEAR(d.z, 1, 1e-12);
    d = tagGUnitVector{7, 7, 7};
    EXPECT_EQ(UCheckArcCircleCenterSketchPointTangency(edges[0], nullptr, nullptr,
                                                       tagGPosition{6 * kKpMm, 5 * kKpMm, 10 * kKpMm}, &d),
              0);
    EXPECT_EQ(d.x, 7);

    // A vertex picked as its own keypoint on a sketch on the plane x = 0.
    auto sketch = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {-1, 0, 0}, {0, 1, 0}));
    auto vertex = doc_->AddSelection({KpVertexAt(Body(), 0, 0, 10 * kKpMm)});
    // The owning sketch supplies the direction: the vertex itself has none, and the expected x of
    // -1 is the normal in the plane record above.
    vertex->SetOwningFeature(static_cast<IJProfile*>(sketch.Get()));
    EXPECT_EQ(UCheckArcCircleCenterSketchPointTangency(KpVertexAt(Body(), 0, 0, 10 * kKpMm), vertex->GetUnknown(),
                                                       vertex->GetUnknown(), tagGPosition{0, 0, 10 * kKpMm}, &d),
              1);
    EXPECT_NEAR(d.x, -1, 1e-12);
    // Another object as keypoint: no answer from the vertex.
    auto other = doc_->AddSelection({KpVertexAt(Body(), 0, 0, 10 * kKpMm)});
    // Both selections hold the same vertex at the same position, so the answer of 0 shows that the
    // keypoint and the reference must be the same object, not merely the same place.
    EXPECT_EQ(UCheckArcCircleCenterSketchPointTangency(KpVertexAt(Body(), 0, 0, 10 * kKpMm), vertex->GetUnknown(),
                                                       other->GetUnknown(), tagGPosition{0, 0, 10 * kKpMm}, &d),
              0);

    // Through the recompute: a point object at the circle's centre with the
    // circle as its tangent reference leaves along the axis; the sketch vertex
    // picked as keypoint and reference leaves along the sketch normal.
    auto centre = doc_->AddPoint({5 * kKpMm, 5 * kKpMm, 10 * kKpMm});
    auto ring = doc_->AddSelection({edges[0]});
    auto far = doc_->AddPoint({40 * kKpMm, 30 * kKpMm, 10 * kKpMm});
    struct Case {
        const char* what;
        IUnknown* keypoint;
        IUnknown* reference;
        tagGPosition start;
        tagGVector direction;
    };
    const Case cases[] = {
        {"circle centre", centre->GetUnknown(), ring->GetUnknown(), {5 * kKpMm, 5 * kKpMm, 10 * kKpMm}, {0, 0, 1}},
        {"sketch vertex", vertex->GetUnknown(), vertex->GetUnknown(), {0, 0, 10 * kKpMm}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup set;
        set.keypoints = {c.keypoint, far->GetUnknown()};
        set.startCode = 50;
        set.startReference = c.reference;
        // A magnitude other than 1 shows that the normal is scaled as well: the expected start
        // derivatives are (0, 0, 0.02) for the circle and (-0.02, 0, 0) for the sketch vertex.
        set.startMagnitude = 0.02;
        // The temporary feature pointer lasts until the end of this statement, so the feature is
        // held for the whole recompute.
        const RecomputeResult r = doc_->Recompute(Curve(set).Get());
        ASSERT_EQ(r.status, S_OK);
        const auto curveEdges = EdgesOrVertices(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(curveEdges.size(), 1u);
        int curve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(curveEdges[0], &curve), GM_ERR_OK);
        GM_interval_t iv{};
        ASSERT_EQ(GM_CURVE_ask_interval(curve, &iv), GM_ERR_OK);
        GM_vector_t p[2]{};
        ASSERT_EQ(GM_CURVE_eval(curve, iv.value[0], 1, p), GM_ERR_OK);
        EXPECT_NEAR(p[0].coord[0], c.start.x, 1e-12);
        EXPECT_NEAR(p[0].coord[1], c.start.y, 1e-12);
        EXPECT_NEAR(p[0].coord[2], c.start.z, 1e-12);
        EXPECT_NEAR(p[1].coord[0], 0.02 * c.direction.x, 1e-12);
        EXPECT_NEAR(p[1].coord[1], 0.02 * c.direction.y, 1e-12);
        EXPECT_NEAR(p[1].coord[2], 0.02 * c.direction.z, 1e-12);
    }
    // The wire was made directly in the kernel, so the test deletes it. It has to outlast the
    // cases above because ring refers to its edge.
    GM_ENTITY_delete(1, &wire);
}

// Each bad input must fail the recompute with its own error code, and the table-driven cases must
// also post once and leave the partition's bodies as they were. The blocks after the table cover
// errors that need a different arrangement, and one input that is accepted by an older version.
TEST_F(KeypointCurve, InputErrorsLeaveThePartAlone) {
    int topFace = 0;
    {
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        topFace = n > 0 ? faces[0] : 0;
        // The kernel allocates the face array and the caller frees it. The tag copied out of it
        // stays usable.
        GM_MEMORY_free(faces);
    }
    struct Objects {
        IUnknown* value;
        IUnknown* face;
        IUnknown* lost;
        IUnknown* broken;
        IUnknown* edge;
    };
    auto value = doc_->AddValue(1.0);
    auto face = doc_->AddSelection({topFace});
    auto lost = doc_->AddSelection({});
    // The selection still holds a real vertex, the same corner as the second keypoint, and just
    // the broken mark makes it unacceptable. That is why the version 1 curve at the end can use it
    // and succeed.
    auto broken = doc_->AddSelection({KpVertexAt(Body(), 40 * kKpMm, 0, 10 * kKpMm)});
    broken->SetBroken(true);
    auto edge = doc_->AddSelection(
        {KpEdgeBetween(Body(), KpVertexAt(Body(), 0, 0, 10 * kKpMm), KpVertexAt(Body(), 0, 0, 0))});
    // Plain pointers to the objects just created, whose owning pointers stay in scope to the end
    // of the test.
    const Objects o{value->GetUnknown(), face->GetUnknown(), lost->GetUnknown(), broken->GetUnknown(),
                    edge->GetUnknown()};
    struct Case {
        const char* what;
        int error;
        // A plain function pointer, so the lambdas in the table cannot capture; they get the
        // objects they need through the second parameter.
        void (*change)(Setup&, const Objects&);
    };
    // Every case starts from a valid three-corner Setup and spoils it. Those about the tangent
    // reference also set start code 50, the tangent code. A missing start magnitude is an error
    // even with the default free start, where no tangent is asked for.
    const Case cases[] = {
        {"a foreign keypoint", 294, [](Setup& s, const Objects& x) { s.keypoints[1] = x.value; }},
        {"a broken keypoint", 295, [](Setup& s, const Objects& x) { s.keypoints[1] = x.broken; }},
        {"a keypoint that finds nothing", 295, [](Setup& s, const Objects& x) { s.keypoints[1] = x.lost; }},
        {"no start code", 296, [](Setup& s, const Objects&) { s.withStartCode = false; }},
        {"start code 3", 297, [](Setup& s, const Objects&) { s.startCode = 3; }},
        {"start code NaN", 297, [](Setup& s, const Objects&) { s.startCode = std::nan(""); }},
        {"a reference that is no proxy", 298,
         [](Setup& s, const Objects& x) {
             s.startCode = 50;
             s.startReference = x.value;
         }},
        {"no start magnitude", 299, [](Setup& s, const Objects&) { s.withStartMagnitude = false; }},
        {"a face as tangent reference", 381,
         [](Setup& s, const Objects& x) {
             s.startCode = 50;
             s.startReference = x.face;
         }},
        {"magnitude 0", 382,
         [](Setup& s, const Objects& x) {
             s.startCode = 50;
             s.startReference = x.edge;
             s.startMagnitude = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.keypoints = ThreeCorners();
        c.change(s, o);
        auto f = Curve(s);
        // Taken after the feature is built and right before its recompute, so any difference
        // afterwards comes from the recompute itself.
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    }
    // Two keypoints at one place: no spline goes through them.
    {
        Setup twice;
        twice.keypoints = ThreeCorners();
        // The first two keypoints become the same object at (0, 0, 10), which passes the input
        // checks and fails later, with 300, when the spline is made.
        twice.keypoints[1] = twice.keypoints[0];
        const RecomputeResult r = doc_->Recompute(Curve(twice).Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 300);
    }
    // A feature object without a moniker table: 158 before the bracket.
    {
        Setup s;
        s.keypoints = ThreeCorners();
        auto g = Curve(s);
        // The inputs are all valid here, so the missing table alone causes the failure.
        g->SetMonikerTable(nullptr);
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(g.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 158);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    }
    // Without input 0 nothing is read.
    {
        auto g = doc_->AddFeature("JMCurveViaPointsAssocFunc", 1, 2);
        auto args = std::make_unique<ArgTable>(kKpInputs);
        // The codes and magnitudes are valid, while slot 0 and the keypoint list are empty. Error
        // 14 instead of a keypoint error shows that the feature slot is checked first.
        args->Value(3, 113).Value(4, 113).Value(7, 1).Value(8, 1);
        g->SetRecompute("JMCurveViaPointsAssocFunc", std::move(args));
        EXPECT_EQ(doc_->Recompute(g.Get()).featureError, 14);
    }
    // A broken reference is accepted before version 2.
    Setup s;
    s.keypoints = ThreeCorners();
    s.keypoints[1] = o.broken;
    // The same broken keypoint gives error 295 at version 2.
    s.version = 1;
    auto f = Curve(s);
    EXPECT_EQ(doc_->Recompute(f.Get()).status, S_OK);
}

// With 13 slots instead of 14 the call is refused with the generic error and no result entity.
// Slot 0 is still filled, so the feature is there among the inputs.
TEST_F(KeypointCurve, WrongCountPostsAndFails) {
    auto f = doc_->AddFeature("JMCurveViaPointsAssocFunc", 1, 2);
    auto args = std::make_unique<ArgTable>(kKpInputs - 1);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    f->SetRecompute("JMCurveViaPointsAssocFunc", std::move(args));
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

// Checks that names survive a change of the block: paths stored for the curve's edge and last
// vertex must each find exactly one entity in the curve recomputed after the block has grown.
TEST_F(KeypointCurve, StoredPathsFollowTheBlock) {
    Setup s;
    s.keypoints = ThreeCorners();
    auto f = Curve(s);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int wire = r.resultEntity;
    const auto edges = EdgesOrVertices(wire, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    const int last = KpVertexAt(wire, 40 * kKpMm, 30 * kKpMm, 10 * kKpMm);
    ASSERT_NE(last, 0);
    // The paths are taken while the first wire is current, before the block changes; afterwards
    // just these bytes are used to find the entities.
    const auto edgePath = EntityPathBytes(edges[0], wire, doc_->Domain());
    const auto vertexPath = EntityPathBytes(last, wire, doc_->Domain());
    ASSERT_FALSE(edgePath.empty());
    ASSERT_FALSE(vertexPath.empty());

    // Raises the block from 10 to 12 mm. The block is regenerated first and the curve recomputed
    // after it, since the curve finds its keypoints on the block's new body.
    block_->Inputs()->ValueAt(6)->SetValue(12 * kKpMm);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const int moved = r.resultEntity;
    // All three keypoints rise by the same 2 mm, so the curve moves without changing shape and
    // keeps its length.
    EXPECT_NEAR(KpLengthMm(moved), 73.430, 5e-4);
    const auto e = ResolveStoredPath(edgePath, moved);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], EdgesOrVertices(moved, GM_CLASS_edge)[0]);
    const auto v = ResolveStoredPath(vertexPath, moved);
    ASSERT_EQ(v.size(), 1u);
    // The path stored for the vertex at z = 10 mm must lead to the one now at 12 mm, so it is the
    // name and not the old position that finds it.
    EXPECT_EQ(v[0], KpVertexAt(moved, 40 * kKpMm, 30 * kKpMm, 12 * kKpMm));
}
