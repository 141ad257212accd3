// Contour curves through the relationship engine and the host stand-ins: a
// spline through points on a cylinder of radius 10 and on the top of a
// 40 x 30 x 10 block, imprinted on a sheet copy of the face; end tangents
// from edges, the closed form, the names and the input errors.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "partition_snapshot.h"
#include "curve/KeypointCurve.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// Points and sizes are written in millimetres and multiplied by this for the kernel; lengths read
// back are divided by it. Bare tolerances such as 1e-9 are in kernel units, so they stand for 1e-6
// mm.
constexpr double kCtMm = 1e-3;
// Size of the argument table. Contour fills at most slots 0, 2 to 5, 7 and 8 and leaves the rest
// unset; the wrong-count check at the end of the input error test passes one fewer.
constexpr int kCtInputs = 14;

// Returns the tags of the body's edges or faces; any other class falls through to the vertices. A
// failed query gives an empty list, so a caller that needs an element has to check the size first.
std::vector<int> CtTopol(int body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    const int err = cls == GM_CLASS_edge   ? GM_BODY_ask_edges(body, &n, &a)
                    : cls == GM_CLASS_face ? GM_BODY_ask_faces(body, &n, &a)
                                           : GM_BODY_ask_vertices(body, &n, &a);
    // The tags are copied out because the kernel's array is released on the next line.
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Measures the curve over the edge's own interval, not over the curve's full range. If the curve
// or the interval can't be had, the edge counts as 0 instead of failing the test.
double CtEdgeLength(int e) {
    int curve = 0;
    GM_interval_t t{};
    double length = 0;
    if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &t) == GM_ERR_OK)
        GM_CURVE_find_length(curve, t, &length);
    return length;
}

// Sums the edge lengths and converts to millimetres, so the result compares directly with the
// lengths in the case tables.
double CtLengthMm(int body) {
    double total = 0;
    for (int e : CtTopol(body, GM_CLASS_edge)) total += CtEdgeLength(e);
    return total / kCtMm;
}

// The face of the body whose surface is of the class (the first found).
int CtFaceOfClass(int body, int cls, double zAbove = -1) {
    for (int f : CtTopol(body, GM_CLASS_face)) {
        int surf = 0, c = 0;
        GM_box_t box{};
        if (GM_FACE_ask_surf(f, &surf) != GM_ERR_OK || GM_ENTITY_ask_class(surf, &c) != GM_ERR_OK || c != cls)
            continue;
        // The box holds the three minima first, so coord[2] is the lowest z of the face. With
        // zAbove at 10 mm less 1e-9 the block's sides and bottom, which reach down to z = 0, are
        // skipped and the top remains. A negative zAbove switches the test off.
        if (zAbove >= 0 && (GM_TOPOL_find_box(f, &box) != GM_ERR_OK || box.coord[2] < zAbove)) continue;
        return f;
    }
    // Zero stands for no such face; a caller that passes the result on unchecked would select tag
    // 0.
    return 0;
}

// Gives each test a fresh document and builds contour features in it. A test sets the part's body,
// fills a Setup, gets a feature from Contour and recomputes it through the document.
class ContourCurve : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    void UseBody(int body) { doc_->Part()->SetBody(body); }
    // The inputs of one contour feature. The defaults, once points and a face are added, describe
    // a valid call with both ends free; the error cases spoil one aspect at a time.
    struct Setup {
        std::vector<tagGPosition> points;
        IUnknown* face = nullptr;
        // False leaves the face out of the list altogether, whereas a null face with this set
        // still adds an element that holds nothing. The two are different inputs to the function.
        bool withFace = true;
        // 113 is a free end, 114 a periodic one and 50 takes the tangent from an edge. They are
        // doubles because the argument table is given them as plain values.
        double startCode = 113, endCode = 113;
        IUnknown* startEdge = nullptr;
        double startMagnitude = 1, endMagnitude = 1;
        bool withStartCode = true, withStartMagnitude = true, withFeature = true;
        IUnknown* secondPoint = nullptr;  // in place of the second point's object
    };
    // Turns a Setup into a feature ready to recompute. Slot 0 is the feature, slot 2 the list of
    // points followed by the face, slots 3 and 4 the end codes, slot 5 the start edge, and slots 7
    // and 8 the magnitudes. No edge is ever given for the far end.
    ComPtr<HostFeature> Contour(const Setup& s) {
        auto f = doc_->AddFeature("JMContourCurvesAssocFunc", 1, 1);
        auto args = std::make_unique<ArgTable>(kCtInputs);
        if (s.withFeature) args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> list;
        for (const tagGPosition& p : s.points) {
            // The list gets a raw interface pointer, so points_ holds the object for the rest of
            // the test.
            points_.push_back(doc_->AddPoint(p));
            list.push_back({static_cast<IJPoint*>(points_.back().Get()), IJPoint::iid, 0});
        }
        // Runs before the face is appended, so index 1 is still a point. With fewer than two
        // points the replacement is ignored.
        if (s.secondPoint && list.size() > 1) list[1] = {s.secondPoint, IJPoint::iid, 0};
        // The face has to come after every point: with three points it is element 3 of the list.
        if (s.withFace) list.push_back({s.face, IJTopoProxy::iid, 0});
        // The list is set even when it is empty, which is what the case with no points and no face
        // relies on.
        args->List(2, list);
        if (s.withStartCode) args->Value(3, s.startCode);
        args->Value(4, s.endCode);
        if (s.startEdge) args->Set(5, s.startEdge, IJTopoProxy::iid);
        if (s.withStartMagnitude) args->Value(7, s.startMagnitude);
        args->Value(8, s.endMagnitude);
        f->SetRecompute("JMContourCurvesAssocFunc", std::move(args));
        // The feature is an input of itself here, and a counted reference from its own table would
        // form a loop that keeps it alive. The table is reached through the feature because args
        // has been moved from.
        if (s.withFeature) f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
        // Remembered so that TearDown can clear the recompute of every feature made here.
        features_.push_back(f);
        return f;
    }
    void TearDown() override {
        // Replaces each feature's recompute with an empty one while the document and the points
        // still exist; googletest calls TearDown before the fixture's members are destroyed.
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }
    // Declared first, so destroyed last: the features and points below let go of their objects
    // before the document pointer does.
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostPoint>> points_;
    std::vector<ComPtr<HostFeature>> features_;
};

// Builds a position in kernel units from millimetres, so the tests can use the sizes of the bodies
// as they are.
tagGPosition Mm(double x, double y, double z) { return tagGPosition{x * kCtMm, y * kCtMm, z * kCtMm}; }

}  // namespace

TEST_F(ContourCurve, OnACylinderAndOnAPlane) {
    int cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10 * kCtMm, 20 * kCtMm, &cylinder), GM_ERR_OK);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    // The body and its face belong together, and length is the expected length of the resulting
    // wire in millimetres.
    struct Case {
        const char* what;
        int body;
        int face;
        std::vector<tagGPosition> points;
        double length;
    };
    // About 7.071, which puts the middle point at 45 degrees on the radius 10. A helix through the
    // three points would turn 15.708 mm and rise 12 mm, so about 19.767 mm long; the expected
    // 19.783 is slightly more. On the block the two chords are 25 mm each, and the spline's 52.324
    // exceeds their 50.
    const double r = 10 / std::sqrt(2.0);
    const Case cases[] = {
        {"cylinder r 10", cylinder, CtFaceOfClass(cylinder, GM_CLASS_cyl),
         {Mm(10, 0, 4), Mm(r, r, 10), Mm(0, 10, 16)}, 19.783},
        {"block top", block, CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9),
         {Mm(5, 5, 10), Mm(20, 25, 10), Mm(35, 5, 10)}, 52.324},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.face, 0);
        UseBody(c.body);
        auto face = doc_->AddSelection({c.face});
        Setup s;
        s.points = c.points;
        s.face = face->GetUnknown();
        auto f = Contour(s);
        // Taken after the selection and the feature are set up, so any difference in the partition
        // comes from the recompute.
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult res = doc_->Recompute(f.Get());
        ASSERT_EQ(res.status, S_OK);
        EXPECT_EQ(res.featureError, 0);
        EXPECT_NEAR(CtLengthMm(res.resultEntity), c.length, 1e-3);
        const auto edges = CtTopol(res.resultEntity, GM_CLASS_edge);
        // Has to stop the test on failure, since edges[0] is read next.
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_TRUE(NmIsNamed(edges[0]));
        for (int v : CtTopol(res.resultEntity, GM_CLASS_vertex)) EXPECT_TRUE(NmIsNamed(v));
        // Only the wire is left: the sheet copy of the face is gone.
        EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), before.size() + 1);
    }
}

// Checks the tangent twice: first in the spline builder called directly, where the parameter of
// each point is known, then in the wire the feature makes from the same points and an edge.
TEST_F(ContourCurve, StartTangentFromAnEdgeAndTheSplineThroughItsPoints) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    UseBody(block);
    const int top = CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9);
    auto face = doc_->AddSelection({top});
    // The top edge along y at x = 0: the first point (0, 15, 10) lies inside it.
    int along = 0;
    for (int e : CtTopol(block, GM_CLASS_edge)) {
        GM_box_t b{};
        GM_TOPOL_find_box(e, &b);
        // Box minima are coord[0..2] and maxima coord[3..5]. Zero x extent at x = 0 with the
        // lowest z at 10 mm leaves the top edge: the upright edges start at z = 0, and the bottom
        // one lies there. The y maximum confirms that it reaches the far side.
        if (b.coord[0] < 1e-9 && b.coord[3] < 1e-9 && b.coord[2] > 10 * kCtMm - 1e-9 && b.coord[4] > 29 * kCtMm) along = e;
    }
    ASSERT_NE(along, 0);
    auto edge = doc_->AddSelection({along});
    GM_vector_t s0{}, st{}, e0{}, et{};
    // The edge is straight, so its start tangent also serves for the point at its middle.
    ASSERT_EQ(GM_EDGE_find_end_tangents(along, &s0, &st, &e0, &et), GM_ERR_OK);
    const std::vector<tagGPosition> points = {Mm(0, 15, 10), Mm(20, 25, 10), Mm(35, 5, 10)};
    const double magnitude = 1.5;
    tagGVector unit{st.coord[0], st.coord[1], st.coord[2]};
    {
        // The builder takes direction and magnitude separately, so the direction is brought to
        // length 1 and the 1.5 is applied only once.
        const double n = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
        unit = tagGVector{unit.x / n, unit.y / n, unit.z / n};
    }
    // The builder's spline, checked against its points and its start derivative.
    int bcurve = 0;
    // Code 50 at the start uses the given direction and magnitude; the far end is free (113), and
    // its zero vector and zero magnitude are accepted.
    ASSERT_EQ(QX_CONTOUR_BCURVE_create(3, points.data(), 50, 113, unit, tagGVector{0, 0, 0}, magnitude, 0, &bcurve),
              GM_ERR_OK);
    double s = 0;
    // The spline's parameter is the summed chord length, so s is where each point must be found.
    // The first chord is sqrt(20² + 10²) = 22.361 mm and the second 25 mm, giving parameters 0,
    // 0.022361 and 0.047361 in kernel units.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            s += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y, points[i].z - points[i - 1].z);
        // One derivative is asked for, so the array needs two entries: the position and then the
        // first derivative.
        GM_vector_t p[2]{};
        ASSERT_EQ(GM_CURVE_eval(bcurve, s, 1, p), GM_ERR_OK);
        EXPECT_NEAR(p[0].coord[0], points[i].x, 1e-9);
        EXPECT_NEAR(p[0].coord[1], points[i].y, 1e-9);
        EXPECT_NEAR(p[0].coord[2], points[i].z, 1e-9);
        if (i == 0) {
            // The derivative must be the unit direction times 1.5, not merely parallel to it, so
            // this also fixes the scale of the magnitude.
            EXPECT_NEAR(p[1].coord[0], magnitude * unit.x, 1e-9);
            EXPECT_NEAR(p[1].coord[1], magnitude * unit.y, 1e-9);
            EXPECT_NEAR(p[1].coord[2], magnitude * unit.z, 1e-9);
        }
    }
    // This curve was made directly by the test and belongs to no feature, so the test deletes it.
    GM_ENTITY_delete(1, &bcurve);
    // The feature: the point inside the edge takes the edge's derivative there.
    Setup set;
    set.points = points;
    set.face = face->GetUnknown();
    set.startCode = 50;
    set.startEdge = edge->GetUnknown();
    set.startMagnitude = magnitude;
    auto f = Contour(set);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const auto edges = CtTopol(r.resultEntity, GM_CLASS_edge);
    ASSERT_EQ(edges.size(), 1u);
    GM_vector_t ws{}, wst{}, we{}, wet{};
    ASSERT_EQ(GM_EDGE_find_end_tangents(edges[0], &ws, &wst, &we, &wet), GM_ERR_OK);
    // The wire may run either way, so the end is recognised by its y: the first contour point has
    // y = 15 mm and the last y = 5 mm.
    const GM_vector_t& at = std::fabs(ws.coord[1] - 15 * kCtMm) < 1e-9 ? wst : wet;
    const double n = std::sqrt(at.coord[0] * at.coord[0] + at.coord[1] * at.coord[1] + at.coord[2] * at.coord[2]);
    // The absolute value accepts both directions along y, and dividing by the length leaves the
    // magnitude out of the comparison.
    EXPECT_NEAR(std::fabs(at.coord[1] / n), 1.0, 1e-6);  // along the edge (y)
}

TEST_F(ContourCurve, ManyPoints) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    UseBody(block);
    auto face = doc_->AddSelection({CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9)});
    // 32 and 33 points along a wave across the top.
    for (int n : {32, 33}) {
        SCOPED_TRACE(n);
        Setup many;
        // Dividing by n - 1 makes x run from exactly 2 to 38 mm for either count, and y stays
        // within 10 to 20 mm, so every point lies inside the 40 x 30 top.
        for (int i = 0; i < n; ++i)
            many.points.push_back(Mm(2 + 36.0 * i / (n - 1), 15 + 5 * std::sin(i * 0.4), 10));
        many.face = face->GetUnknown();
        const RecomputeResult r = doc_->Recompute(Contour(many).Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(CtTopol(r.resultEntity, GM_CLASS_edge).size(), 1u);
    }
}

// Each case starts from a valid call and spoils it. The recompute must fail with the exact code,
// post one record and leave the partition and the block's faces as they were.
TEST_F(ContourCurve, InputErrorsAndACurveMissingTheFace) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    UseBody(block);
    const int top = CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9);
    auto face = doc_->AddSelection({top});
    // An object of the wrong kind, handed in where a face or an edge is expected.
    auto value = doc_->AddValue(1);
    int along = 0;
    for (int e : CtTopol(block, GM_CLASS_edge)) {
        GM_box_t b{};
        GM_TOPOL_find_box(e, &b);
        // The y extent needs no test here: at x = 0 only the top edge has its lowest z at 10 mm.
        if (b.coord[0] < 1e-9 && b.coord[3] < 1e-9 && b.coord[2] > 10 * kCtMm - 1e-9) along = e;
    }
    ASSERT_NE(along, 0);
    auto edge = doc_->AddSelection({along});
    struct Objects {
        IUnknown* face;
        IUnknown* value;
        IUnknown* edge;
    };
    const Objects o{face->GetUnknown(), value->GetUnknown(), edge->GetUnknown()};
    struct Case {
        const char* what;
        int error;
        // A plain function pointer accepts only lambdas that capture nothing, so the selections
        // reach them through the Objects argument.
        void (*change)(Setup&, const Objects&);
    };
    const Case cases[] = {
        {"no feature", 14, [](Setup& s, const Objects&) { s.withFeature = false; }},
        {"a point selection of an edge", 295, [](Setup& s, const Objects& x) { s.secondPoint = x.edge; }},
        {"no points and no face", 294,
         [](Setup& s, const Objects&) {
             s.points.clear();
             s.withFace = false;
         }},
        {"the face element absent", 3281, [](Setup& s, const Objects&) { s.face = nullptr; }},
        {"a value as the face", 294, [](Setup& s, const Objects& x) { s.face = x.value; }},
        {"no start code", 296, [](Setup& s, const Objects&) { s.withStartCode = false; }},
        {"start code 7", 297, [](Setup& s, const Objects&) { s.startCode = 7; }},
        {"a value as tangent edge", 298, [](Setup& s, const Objects& x) { s.startEdge = x.value; }},
        {"no start magnitude", 299, [](Setup& s, const Objects&) { s.withStartMagnitude = false; }},
        {"a face as tangent edge", 381, [](Setup& s, const Objects& x) { s.startEdge = x.face; }},
        {"magnitude 0", 382,
         [](Setup& s, const Objects& x) {
             // The default first point (5, 5, 10) is off the edge at x = 0. Moving it onto the
             // edge leaves the zero magnitude as the one wrong input.
             s.points.front() = Mm(0, 15, 10);  // on the tangent edge
             s.startCode = 50;
             s.startEdge = x.edge;
             s.startMagnitude = 0;
         }},
        {"a curve beside the face", 3280,
         [](Setup& s, const Objects&) { s.points = {Mm(50, 40, 10), Mm(60, 50, 10), Mm(70, 40, 10)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.points = {Mm(5, 5, 10), Mm(20, 25, 10), Mm(35, 5, 10)};
        s.face = o.face;
        // Applied after the valid defaults, so a case overrides only what it names.
        c.change(s, o);
        auto f = Contour(s);
        const auto before = PartitionBodies(doc_->Partition());
        const PartitionSnapshot snapshot = PartitionSnapshot::Of(doc_->Partition());
        // Counted on the block itself: an imprint on the original top face instead of on a copy
        // could split it and raise this number.
        const int faces = static_cast<int>(CtTopol(block, GM_CLASS_face).size());
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        // One failure must give one record, not one for each level the error passes through.
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
        // 3280 comes after the face's sheet copy and the curve were made.
        ExpectPartitionAsBefore(snapshot);
        EXPECT_EQ(static_cast<int>(CtTopol(block, GM_CLASS_face).size()), faces);
    }
    // A feature object without a moniker table: 158 before the bracket.
    {
        Setup s;
        s.points = {Mm(5, 5, 10), Mm(20, 25, 10), Mm(35, 5, 10)};
        s.face = o.face;
        auto g = Contour(s);
        g->SetMonikerTable(nullptr);
        const PartitionSnapshot snapshot = PartitionSnapshot::Of(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(g.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 158);
        EXPECT_EQ(r.postings, 1);
        ExpectPartitionAsBefore(snapshot);
    }
    // A wrong count posts one record and fails.
    auto f = doc_->AddFeature("JMContourCurvesAssocFunc", 1, 1);
    // Built by hand because Contour always makes a table of the full size.
    auto args = std::make_unique<ArgTable>(kCtInputs - 1);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    f->SetRecompute("JMContourCurvesAssocFunc", std::move(args));
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    // This feature never went through Contour, so it is not in features_ and TearDown would not
    // clear it.
    f->SetRecompute("", nullptr);
}

namespace {

// The length in millimetres of the kernel's spline through the points with
// the given end conditions (free or periodic).
double CtSplineMm(const std::vector<tagGPosition>& points, int startCondition, int endCondition) {
    // The options below only point at this array, so it has to stay alive and unchanged until the
    // spline is created.
    std::vector<GM_vector_t> at;
    for (const tagGPosition& p : points) at.push_back(GM_vector_t{{p.x, p.y, p.z}});
    GM_BCURVE_splinewise_o_t o{};
    o.o_t_version = 3;
    o.n_positions = static_cast<int>(at.size());
    o.positions = at.data();
    o.start_condition = startCondition;
    o.end_condition = endCondition;
    // Matches the contour builder, whose points are found at their summed chord lengths. Another
    // parameterisation would give another shape through the same points, and the lengths could not
    // be compared.
    o.parameterisation = GM_BCURVE_param_chord_length;
    int curve = 0;
    GM_interval_t t{};
    double length = 0;
    // Any failing step gives -1, returned as -1000 after the conversion, which the caller's check
    // for a positive length catches.
    if (GM_BCURVE_create_splinewise(&o, &curve) != GM_ERR_OK || GM_CURVE_ask_interval(curve, &t) != GM_ERR_OK ||
        GM_CURVE_find_length(curve, t, &length) != GM_ERR_OK)
        length = -1;
    GM_ENTITY_delete(1, &curve);
    return length / kCtMm;
}

}  // namespace

// The end codes as the kernel gets them, seen in the curve on the block top
// (a plane keeps the spline): 114 at either end closes both ends unless the
// end code is another, which frees the start; 50 without an edge is 113 and
// its magnitude is never read (0 and NaN would be refused).
TEST_F(ContourCurve, EndCodesAsTheKernelGetsThem) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    UseBody(block);
    auto face = doc_->AddSelection({CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9)});
    // Corners of a 20 x 10 mm rectangle, without repeating the first. The open path has chords of
    // 20 + 10 + 20 = 50 mm and closing it adds another 10, so the free and the periodic spline
    // differ clearly in length.
    const std::vector<tagGPosition> points = {Mm(10, 10, 10), Mm(30, 10, 10), Mm(30, 20, 10), Mm(10, 20, 10)};
    const double periodicMm = CtSplineMm(points, GM_BCURVE_end_periodic, GM_BCURVE_end_periodic);
    const double freeMm = CtSplineMm(points, GM_BCURVE_end_free, GM_BCURVE_end_free);
    ASSERT_GT(periodicMm, 0);
    ASSERT_GT(freeMm, 0);
    // The cases tell the end conditions apart by length alone, so the two references must differ
    // by far more than the 1e-6 mm tolerance used below.
    ASSERT_GT(std::fabs(periodicMm - freeMm), 1);
    struct Case {
        const char* what;
        double start, end, startMagnitude;
        double length;
        bool closed;
    };
    const Case cases[] = {
        {"113 with 114", 113, 114, 1, periodicMm, true},
        {"114 with 114", 114, 114, 1, periodicMm, true},
        {"114 with 113", 114, 113, 1, freeMm, false},
        {"50 without an edge, magnitude 0", 50, 113, 0, freeMm, false},
        {"50 without an edge, magnitude NaN", 50, 113, std::nan(""), freeMm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup s;
        s.points = points;
        s.face = face->GetUnknown();
        s.startCode = c.start;
        s.endCode = c.end;
        s.startMagnitude = c.startMagnitude;
        const RecomputeResult r = doc_->Recompute(Contour(s).Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(CtLengthMm(r.resultEntity), c.length, 1e-6);
        const auto edges = CtTopol(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_TRUE(NmIsNamed(edges[0]));
        const auto vertices = CtTopol(r.resultEntity, GM_CLASS_vertex);
        GM_vector_t a{}, at{}, b{}, bt{};
        ASSERT_EQ(GM_EDGE_find_end_tangents(edges[0], &a, &at, &b, &bt), GM_ERR_OK);
        if (c.closed) {
            // A ring: no named vertex, and no kink where the ends meet.
            EXPECT_LE(vertices.size(), 1u);
            for (int v : vertices) EXPECT_FALSE(NmIsNamed(v));
            // Both tangents follow the direction of the edge, so on a smooth ring they agree in
            // sign as well as in direction.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.coord[k], bt.coord[k], 1e-9);
        } else {
            // An open wire has two separate ends, and both must carry names.
            EXPECT_EQ(vertices.size(), 2u);
            for (int v : vertices) EXPECT_TRUE(NmIsNamed(v));
        }
    }
}

// A contour point at either end of its tangent edge takes the edge's tangent
// at that end, along the edge. Both edges run against their curves, so the
// curves' derivatives there point the other way.
TEST_F(ContourCurve, PointAtAnEdgeEndTakesThatEndsTangent) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kCtMm, 30 * kCtMm, 10 * kCtMm, &block), GM_ERR_OK);
    UseBody(block);
    auto face = doc_->AddSelection({CtFaceOfClass(block, GM_CLASS_plane, 10 * kCtMm - 1e-9)});
    const tagGPosition first = Mm(5, 5, 10);
    const double u = 1 / std::sqrt(5.0);
    // Both edges run by (10, 5) mm from start to end, which is (2, 1) / sqrt(5) or about (0.894,
    // 0.447) as a unit vector. One expected direction therefore serves both cases.
    const GM_vector_t along{{2 * u, u, 0}};  // into the face
    struct Case {
        const char* what;
        GM_vector_t from, to;  // the edge after its reversal
    };
    const Case cases[] = {
        {"the point at the edge's start", {{5 * kCtMm, 5 * kCtMm, 10 * kCtMm}}, {{15 * kCtMm, 10 * kCtMm, 10 * kCtMm}}},
        {"the point at the edge's end", {{-5 * kCtMm, 0, 10 * kCtMm}}, {{5 * kCtMm, 5 * kCtMm, 10 * kCtMm}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ends are swapped on purpose: the line is made from to to from, and reversing its
        // edge then makes the edge run from from to to while the curve still runs the other way.
        const GM_vector_t ends[2] = {c.to, c.from};
        int wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, ends, &wire), GM_ERR_OK);
        const int e = CtTopol(wire, GM_CLASS_edge).front();
        ASSERT_EQ(GM_EDGE_reverse(e), GM_ERR_OK);
        GM_tag_t curve = 0;
        GM_logical_t sense = 1;
        ASSERT_EQ(GM_EDGE_ask_oriented_curve(e, &curve, &sense), GM_ERR_OK);
        // Confirms the set-up. If edge and curve ran the same way, a tangent taken straight from
        // the curve would pass unnoticed.
        ASSERT_FALSE(sense);
        auto edge = doc_->AddSelection({e});
        Setup s;
        s.points = {first, Mm(20, 25, 10), Mm(35, 5, 10)};
        s.face = face->GetUnknown();
        s.startCode = 50;
        s.startEdge = edge->GetUnknown();
        const RecomputeResult r = doc_->Recompute(Contour(s).Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        const auto edges = CtTopol(r.resultEntity, GM_CLASS_edge);
        ASSERT_EQ(edges.size(), 1u);
        GM_vector_t a{}, at{}, b{}, bt{};
        ASSERT_EQ(GM_EDGE_find_end_tangents(edges[0], &a, &at, &b, &bt), GM_ERR_OK);
        // The contour leaves its first point along the edge, whichever way the wire runs.
        const bool fromFirst = std::fabs(a.coord[0] - first.x) < 1e-9 && std::fabs(a.coord[1] - first.y) < 1e-9;
        // If the wire ends at the first point, its end tangent points towards that point, so the
        // sign is turned to get the direction in which the contour leaves it.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(fromFirst ? at.coord[k] : -bt.coord[k], along.coord[k], 1e-9);
        // The line was made for this case alone and is removed before the next one makes its own.
        GM_ENTITY_delete(1, &wire);
    }
}

// The entry handed a solid (or a wire) instead of a sheet refuses it before
// imprinting anything: the cylinder keeps its 2 edges and no wire is made.
TEST_F(ContourCurve, ABodyThatIsNoSheetIsRefusedUntouched) {
    int cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10 * kCtMm, 20 * kCtMm, &cylinder), GM_ERR_OK);
    GM_vector_t ends[2] = {{{0, 0, 0}}, {{kCtMm, 0, 0}}};
    int line = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &line), GM_ERR_OK);
    const double r = 10 / std::sqrt(2.0);
    // These points lie on the cylinder's side, so for the solid it is the body type and not a
    // curve off the face that has to cause the refusal.
    const std::vector<tagGPosition> points = {Mm(10, 0, 4), Mm(r, r, 10), Mm(0, 10, 16)};
    for (int body : {cylinder, line}) {
        SCOPED_TRACE(body);
        const std::size_t edgesBefore = CtTopol(body, GM_CLASS_edge).size();
        // The wire tag starts at -1 so that the 0 expected afterwards shows that the entry itself
        // cleared it.
        int target = body, wire = -1;
        EXPECT_EQ(QX_CONTOUR_CURVE_create(&target, static_cast<int>(points.size()), points.data(), 113, 113,
                                          tagGVector{}, tagGVector{}, 1.0, 1.0, &wire),
                  GM_ERR_bad_body_type);
        EXPECT_EQ(wire, 0);
        EXPECT_EQ(CtTopol(body, GM_CLASS_edge).size(), edgesBefore);
    }
    // A fixed number besides the before and after comparison: the two circular rims, with no
    // imprinted edge added.
    EXPECT_EQ(CtTopol(cylinder, GM_CLASS_edge).size(), 2u);
}
