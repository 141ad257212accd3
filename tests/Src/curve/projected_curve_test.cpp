// The projected curve as a host drives it: a circle and a point projected
// onto the curved face of a half-round bar along a plane's normal and normal
// to the face, lengths and positions against their closed forms, the input
// and projection errors, failures that leave the part as it was, and the
// sense of the result edge kept between recomputes.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "curve/CurveProjection.h"
#include "curve/ProjectionFeatures.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// The bar: radius 30 mm along x, 80 mm long, flat side on z = 0; the circle
// of radius 10 mm about (40, 0, 50) mm in the plane z = 50 mm.
constexpr double kPrjBarRadius = 0.03;
// Lengths are in metres. After MakeBar turns the cylinder the bar runs from x = 0 to x = 80 mm,
// which puts the circle's centre at x = 40 mm in the middle of its length.
constexpr double kPrjBarLength = 0.08;
constexpr double kPrjCircleRadius = 0.01;
constexpr double kPrjCircleX = 0.04;
constexpr double kPrjCircleZ = 0.05;
constexpr double kPrjLengthTol = 1e-9;  // 1e-6 mm
// Size of the input table. Args fills slots between 0 and 10; WrongInputCountPostsOnce passes a
// table of another size on purpose.
constexpr int kPrjInputs = 12;
constexpr int kPrjModeAlong = 82;
constexpr int kPrjModeNormal = 83;

// The circle's projection along -z onto the cylinder y^2 + z^2 = R^2: its
// length, integrated (Simpson, 20,000 steps).
double PrjAlongLengthClosedForm(double r, double R) {
    // Simpson's rule needs an even number of steps, so n must stay even if it is changed.
    const int n = 20000;
    const auto f = [&](double t) {
        const double s = std::sin(t), c = std::cos(t);
        // A circle point has y = r sin t, so its height on the cylinder is sqrt(R^2 - r^2 sin^2
        // t). This needs r < R: at r = R the height reaches 0 and the slope below divides by it.
        const double z = std::sqrt(R * R - r * r * s * s);
        // The derivative of z by t. The horizontal speed along the circle is the constant r, so
        // the speed of the lifted curve is sqrt(r^2 + dz^2).
        const double dz = -r * r * s * c / z;
        return std::sqrt(r * r + dz * dz);
    };
    const double h = 2 * kPi / n;
    // Simpson weights: 1 for the two ends, then 4 for odd and 2 for even steps, with the factor h
    // / 3 applied at the return.
    double sum = f(0) + f(2 * kPi);
    for (int i = 1; i < n; ++i) sum += f(i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

// Copies the kernel's array into a vector and frees it here, so callers have nothing to release.
// The order is the kernel's own.
std::vector<int> PrjEdges(int body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    std::vector<int> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

std::vector<int> PrjFaces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    GM_BODY_ask_faces(body, &n, &f);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// Sums TopolAmount over the edges, which for an edge is its length. A body without edges gives 0.
double PrjWireLength(int body) {
    double total = 0;
    for (int e : PrjEdges(body)) total += TopolAmount(e);
    return total;
}

// Gives the position for a body of exactly one vertex. Any other count returns the origin, which
// cannot pass for a result here because the expected points have x = 40 mm.
GM_vector_t PrjVertexPoint(int body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    GM_BODY_ask_vertices(body, &n, &v);
    GM_vector_t p{};
    if (n == 1) {
        GM_tag_t point = 0;
        GM_VERTEX_ask_point(v[0], &point);
        GM_POINT_sf_t sf{};
        GM_POINT_ask(point, &sf);
        p = sf.position;
    }
    GM_MEMORY_free(v);
    return p;
}

// The middle is taken in the curve's parameter, not in arc length; it is a point inside the edge,
// away from its ends.
GM_vector_t PrjEdgeMid(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_vector_t p{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &iv);
    GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p);
    return p;
}

// A circle in a plane z = const drawn as two half arcs (as a sketch holds it).
int PrjCircleOfTwoArcs(double x, double y, double z, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{x, y, z}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = r;
    std::vector<int> halves;
    // Pass 0 covers the angles 0 to pi and pass 1 covers pi to 2 pi, so the arcs meet at (x + r,
    // y) and (x - r, y) and can be joined into one closed wire.
    for (int i = 0; i < 2; ++i) {
        GM_tag_t circle = 0, wire = 0;
        if (GM_CIRCLE_create(&sf, &circle) != GM_ERR_OK ||
            GM_CURVE_make_wire_body(circle, GM_interval_t{{i * kPi, (i + 1) * kPi}}, &wire) != GM_ERR_OK)
            return 0;
        halves.push_back(wire);
    }
    std::vector<int> edges{PrjEdges(halves[0]).front(), PrjEdges(halves[1]).front()};
    GM_EDGE_make_wire_body_o_t options{1, 0, 0, 0, 1e-8};
    GM_tag_t body = 0;
    if (GM_EDGE_make_wire_body(2, edges.data(), &options, &body, nullptr) != GM_ERR_OK) return 0;
    // The half wires served as the source of the edges; once the joined wire exists they are
    // removed so that one body stands for the circle.
    GM_ENTITY_delete(2, halves.data());
    return body;
}

// +1 when the edge runs counter-clockwise about the circle's axis (seen from
// above), -1 when clockwise.
int PrjEdgeTurn(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_logical_t sense = 1;
    GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, &sense);
    GM_vector_t p{}, t{};
    GM_CURVE_eval_with_tangent(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p, &t);
    // The z part of radius x tangent, taken about the circle's centre at (40, 0) mm. At (50, 0)
    // with tangent (0, 1) it is positive, so the curve turns counter-clockwise. The tangent's
    // length does not matter, as just the sign is used.
    const double cross = (p.coord[0] - kPrjCircleX) * t.coord[1] - p.coord[1] * t.coord[0];
    // The tangent belongs to the curve, and an edge with sense 0 runs against its curve. Equal
    // truth values therefore mean counter-clockwise: a positive cross with sense 1, or a negative
    // one with sense 0.
    return (cross > 0) == (sense != 0) ? 1 : -1;
}

// Holds a document whose part is the half-round bar, with a feature owning the bar and another
// owning the circle. Args reads circle_, curved_ and base_ at the time it is called, so a test
// that wants other geometry replaces these members first.
class PrjBar : public ::testing::Test {
public:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        bar_ = MakeBar(kPrjBarRadius);
        doc_->Part()->SetBody(bar_);
        base_ = doc_->AddFeature("Base", 1, 1);
        base_->SetResultBody(bar_);
        sketch_ = doc_->AddFeature("Sketch", 1, 1);
        circle_ = PrjCircleOfTwoArcs(kPrjCircleX, 0, kPrjCircleZ, kPrjCircleRadius);
        ASSERT_NE(circle_, 0);
        sketch_->SetResultBody(circle_);
        // the bar's faces and the circle's edges are named, as a host's are
        ASSERT_EQ(NmNameResultBody(doc_->Domain(), bar_, base_->NamingId(), 1, 1), S_OK);
        // The counter is raised before use, so the two arcs get the keys 1 and 2. Distinct keys
        // give them distinct names; tests that add more sketch edges pick other numbers.
        int index = 0;
        for (int e : PrjEdges(circle_)) {
            const unsigned char key[4] = {static_cast<unsigned char>(++index), 0, 0, 0};
            ASSERT_EQ(NmCreateBoundName(doc_->Domain(), e, "PrjSketchEdge", GUID_NULL, sketch_->NamingId(), 4, key, 1,
                                        0),
                      S_OK);
        }
        // Must follow the making of the bar: the tag belongs to this body, and a test that builds
        // another bar has to look the face up again.
        curved_ = CurvedFace(bar_);
        ASSERT_NE(curved_, 0);
    }

    // Moves the body in place, so its tag stays valid. The function returns void because the fatal
    // ASSERT macros of googletest can only be used in such functions; MakeBar returns a tag and
    // uses EXPECT instead.
    static void Move(int body, double x, double y, double z) {
        GM_tag_t t = 0;
        ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
        GM_ENTITY_delete(1, &t);
    }

    // A cylinder along x, cut down to its half above z = 0.
    static int MakeBar(double radius) {
        GM_tag_t bar = 0, turn = 0, block = 0;
        EXPECT_EQ(GM_TEST_make_cylinder(radius, kPrjBarLength, &bar), GM_ERR_OK);
        // A quarter turn about y carries the z axis onto the x axis, which lays the cylinder along
        // x.
        EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, kPi / 2, &turn), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(bar, turn, 1e-8, nullptr, nullptr), GM_ERR_OK);
        GM_ENTITY_delete(1, &turn);
        EXPECT_EQ(GM_TEST_make_block(0.2, 0.2, 0.1, &block), GM_ERR_OK);
        // The block starts with a corner at the origin, so after the move it spans x from -50 to
        // 150 mm, y from -100 to 100 mm and z from -100 to 0 mm. It covers the whole lower half,
        // and its top face cuts the flat side at z = 0.
        Move(block, -0.05, -0.1, -0.1);
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.check_result = 1;
        o.side = GM_boolean_keep_both;
        o.token_b = GM_boolean_token_b;
        o.tolerance = 1e-5;
        GM_boolean_r_t res{};
        EXPECT_EQ(GM_BODY_boolean(bar, 1, &block, &o, nullptr, &res), GM_ERR_OK);
        // Releases what the kernel put in the result record. The bar's own tag outlives the
        // subtraction and is what the caller gets.
        GM_boolean_r_f(&res);
        return bar;
    }

    // The face whose box reaches the top of the bar.
    static int CurvedFace(int bar) {
        for (int f : PrjFaces(bar)) {
            GM_box_t box{};
            GM_TOPOL_find_box(f, &box);
            // Box values 0 to 2 are the minimum corner and 3 to 5 the maximum. The height test
            // drops the flat side at z = 0; the x extent of more than 50 mm drops the end faces,
            // which reach the top but have no thickness along x. The curved face is 80 mm long and
            // passes both, also on the 35 mm bar.
            if (box.coord[5] > 0.5 * kPrjBarRadius && box.coord[3] - box.coord[0] > 0.05)
                return f;
        }
        return 0;
    }

    // Wraps tags as a selection that can stand in an input slot. A null owner leaves the selection
    // without a feature, which the error cases use.
    ArgTable::Ref Sel(const std::vector<int>& entities, HostFeature* owner) {
        auto s = doc_->AddSelection(entities);
        if (owner) s->SetOwningFeature(static_cast<IJFeature*>(owner));
        // The local reference ends with this function, so the fixture keeps one of its own for as
        // long as the test runs.
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }

    // What one projection is made of.
    struct PrjSpec {
        int mode = kPrjModeAlong;
        double modeValue = 0;  // when not 0, the mode input's exact value
        // With the plane's normal along +z, side 1 looks along -z, down from the circle to the
        // bar. Side 2 looks up and finds nothing, and side 6 tries both ways.
        int side = 1;
        bool pointByValues = false;
        // The default point lies on the circle at (40, 10, 50) mm, so its image can be checked
        // against the same cylinder formula.
        tagGPosition point{kPrjCircleX, kPrjCircleRadius, kPrjCircleZ};
        std::vector<int> targets;  // empty: the curved face
        int version = 3;
    };

    // Builds a complete, valid table: slot 0 the feature itself, 2 the element, 3 the target list,
    // 4 the plane, 5 the side, 6 the mode and 8 to 10 a point given by coordinates. Tests that
    // need one odd input call this first and then overwrite that slot.
    std::unique_ptr<ArgTable> Args(HostFeature* f, const PrjSpec& s) {
        auto a = std::make_unique<ArgTable>(kPrjInputs);
        a->Set(0, static_cast<IJFeature*>(f), IJFeature::iid);
        if (s.pointByValues) {
            // A point by coordinates takes the place of the selected element, so slot 2 has to be
            // absent here.
            a->Absent(2).Value(8, s.point.x).Value(9, s.point.y).Value(10, s.point.z);
        } else {
            a->Set(2, Sel(PrjEdges(circle_), sketch_.Get()).object, IJTopoProxy::iid);
        }
        // The targets are given base_ as owner. A test whose faces belong to another feature must
        // replace this slot with a selection owned by that feature.
        a->List(3, {Sel(s.targets.empty() ? std::vector<int>{curved_} : s.targets, base_.Get())});
        // The plane is stored in a member, so it outlives this call. Each call replaces it, and
        // code that reads plane_ must run after Args.
        plane_ = doc_->AddRefPlane(MakePlaneRecord({0, 0, kPrjCircleZ}, {0, 0, 1}, {1, 0, 0}));
        a->Set(4, static_cast<IJRefPlane*>(plane_.Get()), IJRefPlane::iid);
        a->Value(5, s.side).Value(6, s.modeValue != 0 ? s.modeValue : s.mode);
        return a;
    }

    // Adds a new feature for each call, recomputes it once and hands back the outcome. The feature
    // is passed out whatever the status, so a caller has to check the status before using the
    // result body.
    RecomputeResult Run(const PrjSpec& s, ComPtr<HostFeature>* out = nullptr) {
        auto f = doc_->AddFeature("ProjectedCurve", 1, s.version);
        f->SetRecompute("JMProjectCurveAssocFunc", Args(f.Get(), s));
        // Slot 0 points back at the feature that owns the table, which makes a loop of references;
        // Unhold is called for that entry.
        f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
        const RecomputeResult r = doc_->Recompute(f.Get());
        if (out) *out = f;
        features_.push_back(f);
        return r;
    }

    void TearDown() override {
        // Dropping the tables here cuts the references from features to their inputs, including
        // each feature's reference to itself, before the members are destroyed.
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }

    // Members are destroyed in reverse order of declaration, so the document goes last, after the
    // features, planes and selections made from it.
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> base_, sketch_;
    ComPtr<HostRefPlane> plane_;
    std::vector<ComPtr<IUnknown>> keep_;
    std::vector<ComPtr<HostFeature>> features_;
    int bar_ = 0, circle_ = 0, curved_ = 0;
};

// Checks the starting geometry by itself, so that a wrong bar or circle shows here and not as a
// puzzling projection length. The half cylinder has pi * 0.03^2 / 2 * 0.08, about 1.131e-4 cubic
// metres, and four faces: the curved one, the flat one and two ends.
TEST_F(PrjBar, BarAndCircleAreAsDrawn) {
    EXPECT_NEAR(BodyVolume(bar_), kPi * kPrjBarRadius * kPrjBarRadius / 2 * kPrjBarLength, 1e-12);
    EXPECT_EQ(PrjFaces(bar_).size(), 4u);
    EXPECT_NEAR(PrjWireLength(circle_), 2 * kPi * kPrjCircleRadius, 1e-12);
}

TEST_F(PrjBar, CircleAlongThePlaneNormal) {
    // 63.291731 mm, the integral of the circle lifted onto the cylinder.
    const double expected = PrjAlongLengthClosedForm(kPrjCircleRadius, kPrjBarRadius);
    // Checks the integration itself against a fixed number, since the other lengths along -z rely
    // on it. The image is longer than the flat circle's 62.83 mm because it also rises and falls
    // on the cylinder.
    EXPECT_NEAR(expected, 0.063291731, 1e-9);
    // The volume and the body count must be read before the run, as they are the state the part is
    // compared with afterwards.
    const double volume = BodyVolume(bar_);
    const size_t bodies = PartitionBodies(doc_->Partition()).size();
    ComPtr<HostFeature> f;
    // std::addressof gives the address of the smart pointer itself, even where its class overloads
    // the & operator.
    const RecomputeResult r = Run(PrjSpec{}, std::addressof(f));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int wire = f->ResultBody();
    ASSERT_NE(wire, 0);
    EXPECT_NEAR(PrjWireLength(wire), expected, kPrjLengthTol);
    // every edge lies on the cylinder, under the circle
    for (int e : PrjEdges(wire)) {
        const GM_vector_t p = PrjEdgeMid(e);
        // The two distances pin the point down: 30 mm from the x axis puts it on the cylinder, and
        // 10 mm from the circle's axis in plan puts it under the circle. The sign of z then rules
        // out the lower half.
        EXPECT_NEAR(std::hypot(p.coord[1], p.coord[2]), kPrjBarRadius, 1e-9);
        EXPECT_NEAR(std::hypot(p.coord[0] - kPrjCircleX, p.coord[1]), kPrjCircleRadius, 1e-9);
        EXPECT_GT(p.coord[2], 0);
    }
    // the part keeps its body; only the wire is new
    EXPECT_EQ(doc_->Part()->Body(), bar_);
    EXPECT_NEAR(BodyVolume(bar_), volume, 1e-15);
    // One more body than before means that the projection left no working copies or sheets behind
    // in the partition.
    EXPECT_EQ(PartitionBodies(doc_->Partition()).size(), bodies + 1);
}

// Runs valid inputs from one table through Run. The length field also chooses the check: above 0
// the result is measured as a wire, and 0 means a body of a single vertex compared with the
// expected position.
TEST_F(PrjBar, ModesSidesAndPoints) {
    struct Case {
        const char* name;
        PrjSpec spec;
        double length;     // a curve's length (0: a point)
        tagGPosition at;   // a point's position
    };
    const double along = PrjAlongLengthClosedForm(kPrjCircleRadius, kPrjBarRadius);
    // Distance of the point (y, z) = (10, 50) mm from the bar's axis, about 50.990 mm. Scaling by
    // 30 / 50.990 puts the normal image at y = 5.883 mm and z = 29.417 mm.
    const double hyp = std::hypot(kPrjCircleRadius, kPrjCircleZ);
    std::vector<Case> cases;
    {
        Case c{"mode_82_9_counts_as_82", {}, along, {}};
        // The value tells cutting off from rounding: 82.9 cut off is 82, while rounding would give
        // 83 and the shorter length of the normal projection.
        c.spec.modeValue = 82.9;
        cases.push_back(c);
    }
    {
        // both ways: the side along +z misses the bar and adds nothing
        Case c{"side_6", {}, along, {}};
        c.spec.side = 6;
        cases.push_back(c);
    }
    {
        // 50.917283 mm by the integral of the circle's normal image
        Case c{"normal_to_the_face", {}, 0.050917283, {}};
        c.spec.mode = kPrjModeNormal;
        cases.push_back(c);
    }
    {
        // (40, 10, 50) along -z: (40, 10, sqrt(30^2 - 10^2))
        Case c{"point_along", {}, 0, {kPrjCircleX, kPrjCircleRadius, std::sqrt(0.03 * 0.03 - 0.01 * 0.01)}};
        c.spec.pointByValues = true;
        cases.push_back(c);
    }
    {
        // normal to the face: 30 mm from the axis towards the point
        Case c{"point_normal", {}, 0,
               {kPrjCircleX, kPrjBarRadius * kPrjCircleRadius / hyp, kPrjBarRadius * kPrjCircleZ / hyp}};
        c.spec.pointByValues = true;
        c.spec.mode = kPrjModeNormal;
        cases.push_back(c);
    }
    {
        // below the bar: along -z misses, the second try along +z finds it
        Case c{"point_side_6_second_try", {}, 0,
               {kPrjCircleX, kPrjCircleRadius, std::sqrt(0.03 * 0.03 - 0.01 * 0.01)}};
        c.spec.pointByValues = true;
        c.spec.side = 6;
        // The point lies 50 mm below the axis. The target is the curved face alone, so the upward
        // line passes the flat side and ends at z = sqrt(900 - 100) = 28.284 mm, the same place as
        // in the case from above.
        c.spec.point = {kPrjCircleX, kPrjCircleRadius, -kPrjCircleZ};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<HostFeature> f;
        const RecomputeResult r = Run(c.spec, std::addressof(f));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int body = f->ResultBody();
        ASSERT_NE(body, 0);
        if (c.length > 0) {
            // The normal projection gets a wider limit than the projection along the plane's
            // normal, 1e-7 against 1e-9 m.
            EXPECT_NEAR(PrjWireLength(body), c.length, c.spec.mode == kPrjModeNormal ? 1e-7 : 1e-9);
        } else {
            const GM_vector_t p = PrjVertexPoint(body);
            EXPECT_NEAR(p.coord[0], c.at.x, 1e-9);
            EXPECT_NEAR(p.coord[1], c.at.y, 1e-9);
            EXPECT_NEAR(p.coord[2], c.at.z, 1e-9);
        }
    }
}

// Each case starts from a valid projection and spoils one thing, either in the spec before the
// table is built or in the finished table. The failure must give the expected number, be posted
// once, and leave bodies, faces and volume unchanged.
TEST_F(PrjBar, ErrorsLeaveThePartAsItWas) {
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.01, 0.01, &other), GM_ERR_OK);
    // The second block stands at x = 200 mm, clear of the bar's 0 to 80 mm, so the two remain
    // separate bodies and a pair of faces can span both.
    Move(other, 0.2, 0, 0);
    std::vector<int> twoBodies{curved_, PrjFaces(other).front()};
    struct Case {
        const char* name;
        // A null function means no change at that stage. The lambdas run inside the loop below,
        // where those that read plane_ find the plane Args has just made.
        std::function<void(PrjSpec&)> spec;
        std::function<void(ArgTable&)> patch;
        int error;
    };
    const std::vector<Case> cases{
        {"no_feature", nullptr, [](ArgTable& a) { a.Absent(0); }, 14},
        {"no_targets", nullptr, [](ArgTable& a) { a.List(3, {}); }, 284},
        {"no_plane_in_mode_82", nullptr, [](ArgTable& a) { a.Absent(4); }, 457},
        {"no_mode", nullptr, [](ArgTable& a) { a.Absent(6); }, 458},
        {"no_side_in_mode_82", nullptr, [](ArgTable& a) { a.Absent(5); }, 458},
        {"mode_84", [](PrjSpec& s) { s.mode = 84; }, nullptr, 460},
        {"targets_on_two_bodies", [&](PrjSpec& s) { s.targets = twoBodies; }, nullptr, 462},
        // normal to the targets, the two bodies cannot be one target sheet
        {"normal_onto_two_bodies",
         [&](PrjSpec& s) {
             s.mode = kPrjModeNormal;
             s.targets = twoBodies;
         },
         nullptr, 3},
        {"nothing_ahead", [](PrjSpec& s) { s.side = 2; }, nullptr, 463},
        {"point_misses",
         [](PrjSpec& s) {
             s.pointByValues = true;
             // At y = 100 mm the line along -z passes well outside the bar, whose half width is 30
             // mm.
             s.point = {kPrjCircleX, 0.1, kPrjCircleZ};
         },
         nullptr, 465},
        {"element_of_faces", nullptr,
         [&](ArgTable& a) { a.Set(2, Sel({curved_}, base_.Get()).object, IJTopoProxy::iid); }, 288},
        {"target_of_another_kind", nullptr,
         [&](ArgTable& a) { a.List(3, {{static_cast<IJRefPlane*>(plane_.Get()), IJPoint::iid, 0}}); }, 286},
        {"element_selects_nothing", nullptr,
         [&](ArgTable& a) { a.Set(2, Sel({}, sketch_.Get()).object, IJTopoProxy::iid); }, 285},
        {"element_of_no_feature", nullptr,
         [&](ArgTable& a) { a.Set(2, Sel(PrjEdges(circle_), nullptr).object, IJTopoProxy::iid); }, 285},
        {"target_selects_nothing", nullptr, [&](ArgTable& a) { a.List(3, {Sel({}, base_.Get())}); }, 287},
        {"target_of_no_feature", nullptr, [&](ArgTable& a) { a.List(3, {Sel({curved_}, nullptr)}); }, 287},
        {"target_of_vertices", nullptr,
         [&](ArgTable& a) {
             int n = 0;
             GM_tag_t* v = nullptr;
             GM_BODY_ask_vertices(bar_, &n, &v);
             std::vector<int> vertices(v, v + n);
             GM_MEMORY_free(v);
             a.List(3, {Sel(vertices, base_.Get())});
         },
         289},
        // a profile without elements makes no wire to project
        {"element_profile_without_elements", nullptr,
         [&](ArgTable& a) {
             auto empty = doc_->AddProfile(MakePlaneRecord({0, 0, kPrjCircleZ}, {0, 0, 1}, {1, 0, 0}));
             keep_.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(empty.Get())));
             a.Set(2, static_cast<IJProfile*>(empty.Get()), IJProfile::iid);
         },
         461},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken for each case before its inputs are made, so a body left over by one case is not
        // blamed on the next.
        const std::vector<int> before = PartitionBodies(doc_->Partition());
        const double volume = BodyVolume(bar_);
        PrjSpec spec;
        if (c.spec) c.spec(spec);
        // The steps of Run are written out here because the patch has to go in between building
        // the table and handing it to the feature.
        auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
        auto args = Args(f.Get(), spec);
        if (c.patch) c.patch(*args);
        f->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
        features_.push_back(f);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        // Compares the lists of tags, not just their number, so a body deleted and replaced by
        // another would also show.
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
        EXPECT_NEAR(BodyVolume(bar_), volume, 1e-15);
        EXPECT_EQ(PrjFaces(bar_).size(), 4u);
        // no token is left on the targets
        for (int face : PrjFaces(bar_)) {
            int token = 0;
            // A return other than 0 is the answer for a face without a token, so this passes when
            // the lookup finds none. Faces are checked one by one because tokens may sit on any
            // target.
            EXPECT_NE(JMAttributeHasTokenAttribute(face, &token, nullptr), 0) << face;
        }
    }
}

// The table has 5 slots in place of 12. The feature is still put in slot 0, and the failure is
// expected under the generic number with a single posting.
TEST_F(PrjBar, WrongInputCountPostsOnce) {
    auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
    f->SetRecompute("JMProjectCurveAssocFunc", std::make_unique<ArgTable>(5));
    f->Inputs()->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
    features_.push_back(f);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
}

// At version 3 the sense of each result edge follows the store the host
// keeps: turning the stored bit turns the edge, and a further recompute
// leaves it so.
TEST_F(PrjBar, StoredSenseKeptBetweenRecomputes) {
    ComPtr<HostFeature> f;
    ASSERT_EQ(Run(PrjSpec{}, std::addressof(f)).status, S_OK);
    // A reference to the feature's own list, not a copy: the bits turned further down are what the
    // next recompute reads.
    PersistentPairList& store = f->PersistentPairs();
    ASSERT_EQ(store.count, 2);  // one entry per half arc
    // The flag in the second number of an entry tells that its id is the id of a name; both arcs
    // are named in SetUp, so both entries must carry it.
    for (int i = 0; i < store.count; ++i) EXPECT_NE(store.data[i].second & curve::kProjectionIdIsNameId, 0);
    // Reads the result body anew on every call, since a recompute may put another body in its
    // place.
    const auto turns = [&] {
        std::vector<int> out;
        for (int e : PrjEdges(f->ResultBody())) out.push_back(PrjEdgeTurn(e));
        return out;
    };
    const std::vector<int> before = turns();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0], before[1]);  // one wire, one way round
    // Exclusive or turns just the reversed bit and leaves the rest of each entry, such as the name
    // flag, as it was.
    for (int i = 0; i < store.count; ++i) store.data[i].second ^= curve::kProjectionReversed;
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const std::vector<int> after = turns();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], -before[0]);
    // Comparing with before[0] is enough, as both edges were shown to turn the same way; it also
    // makes the check independent of the order in which the kernel lists the edges.
    EXPECT_EQ(after[1], -before[0]);
    EXPECT_NEAR(PrjWireLength(f->ResultBody()), PrjAlongLengthClosedForm(kPrjCircleRadius, kPrjBarRadius), 1e-9);
    // A second run without touching the store catches a recompute that would turn the edges each
    // time instead of following the stored bit.
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_EQ(turns(), after);
}

// On a bar of radius 35 mm the normal projection's two halves meet again:
// 53.647870 mm by the integral of the circle's normal image.
TEST_F(PrjBar, NormalProjectionOnTheWiderBar) {
    doc_->Part()->SetBody(0);
    // Everything derived from the old bar has to follow: the part's body, the result of base_, the
    // face names and curved_. Args would otherwise select a face of the bar that was replaced.
    bar_ = MakeBar(0.035);
    doc_->Part()->SetBody(bar_);
    base_->SetResultBody(bar_);
    ASSERT_EQ(NmNameResultBody(doc_->Domain(), bar_, base_->NamingId(), 1, 1), S_OK);
    curved_ = CurvedFace(bar_);
    PrjSpec s;
    s.mode = kPrjModeNormal;
    ComPtr<HostFeature> f;
    const RecomputeResult r = Run(s, std::addressof(f));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // The image is longer than the 50.917 mm on the 30 mm bar because the wider face lies nearer
    // to the circle and shrinks it less.
    EXPECT_NEAR(PrjWireLength(f->ResultBody()), 0.053647870, 1e-7);
}

// The bar made by a protrusion of a half disc; the projected edges keep
// their names when its radius goes from 30 to 35 mm (63.164894 mm along -Z),
// and each keeps its stored sense.
TEST_F(PrjBar, NamesAndSensesSurviveTheRadiusEdit) {
    // The profile lies in the plane x = 0: a line across from y = -30 to y = 30 mm and an arc back
    // over the top. The protrusion along x then gives the same half-round shape as MakeBar.
    ComPtr<HostProfile> profile = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    profile->Line({0, -kPrjBarRadius, 0}, {0, kPrjBarRadius, 0});
    profile->Arc({0, kPrjBarRadius, 0}, {0, -kPrjBarRadius, 0}, {0, 0, 0});
    doc_->Part()->SetBody(0);
    ComPtr<HostFeature> bar = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(bar.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, kPrjBarLength);
        bar->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    features_.push_back(bar);
    ASSERT_EQ(doc_->Recompute(bar.Get()).status, S_OK);
    const int curved = CurvedFace(doc_->Part()->Body());
    ASSERT_NE(curved, 0);
    // The selection holds no tags, just the stored path of the face by its names. A tag would go
    // stale when the bar is rebuilt with the new radius, while the path can be resolved again.
    auto target = doc_->AddSelection({});
    target->SetPath(EntityPathBytes(curved, doc_->Part()->Body(), doc_->Domain()));
    target->SetOwningFeature(static_cast<IJFeature*>(bar.Get()));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(target.Get())));

    auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
    auto args = Args(f.Get(), PrjSpec{});
    // Replaces the target made by Args, which is a face of the fixture's first bar and not of the
    // body made by the protrusion.
    args->List(3, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
    f->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
    features_.push_back(f);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<int> turns;
    for (int e : PrjEdges(f->ResultBody())) {
        // The paths and turns are recorded on the 30 mm result and looked up later in the 35 mm
        // one, so they have to be taken before the profile is reshaped.
        paths.push_back(EntityPathBytes(e, f->ResultBody(), doc_->Domain()));
        ASSERT_FALSE(paths.back().empty());
        turns.push_back(PrjEdgeTurn(e));
    }
    ASSERT_EQ(paths.size(), 2u);

    const double r = 0.035;
    // Elements count from 1 in the order they were drawn: 1 is the line and 2 the arc. Both ends
    // move together so that the profile stays closed.
    ASSERT_TRUE(profile->Reshape(1, {0, -r, 0}, {0, r, 0}));
    ASSERT_TRUE(profile->Reshape(2, {0, r, 0}, {0, -r, 0}, {0, 0, 0}));
    // The bar must be recomputed before the projection, which resolves its target on the part's
    // current body.
    ASSERT_EQ(doc_->Recompute(bar.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(doc_->Part()->Body()), kPi * r * r / 2 * kPrjBarLength, 1e-12);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_NEAR(PrjWireLength(f->ResultBody()), PrjAlongLengthClosedForm(kPrjCircleRadius, r), 1e-9);
    EXPECT_NEAR(PrjAlongLengthClosedForm(kPrjCircleRadius, r), 0.063164894, 1e-9);
    for (size_t i = 0; i < paths.size(); ++i) {
        // Exactly one edge must answer to each old path. None would mean a lost name, and two
        // would mean that the names no longer tell the halves apart.
        const std::vector<int> found = ResolveStoredPath(paths[i], f->ResultBody());
        ASSERT_EQ(found.size(), 1u) << i;
        EXPECT_EQ(PrjEdgeTurn(found.front()), turns[i]) << i;
    }
}

// A reference plane as the target: the circle lands on the plane z = 5 mm
// whole, 2 pi 10 mm, on the plane's own sheet.
TEST_F(PrjBar, ReferencePlaneTarget) {
    // The plane lies at 5 mm, below the circle at 50 mm, so side 1 along -z reaches it. Being
    // parallel to the circle, it leaves the length unchanged at 62.83 mm.
    auto floor = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0.005}, {0, 0, 1}, {1, 0, 0}));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(floor.Get())));
    auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
    auto args = Args(f.Get(), PrjSpec{});
    args->List(3, {{static_cast<IJRefPlane*>(floor.Get()), IJRefPlane::iid, 0}});
    f->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
    features_.push_back(f);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(PrjWireLength(f->ResultBody()), 2 * kPi * kPrjCircleRadius, 1e-8);
    for (int e : PrjEdges(f->ResultBody())) EXPECT_NEAR(PrjEdgeMid(e).coord[2], 0.005, 1e-12);
}

// A tenth of 5e-6 is 5e-7, below the limit, and is used as it is; a tenth of 0.05 is 5e-3 and is
// cut to 1e-6. Lengths of 0 and below also give 1e-6, so the tolerance does not become zero or
// negative.
TEST(PrjTolerance, TenthOfTheEdgeAtMostAMicrometre) {
    EXPECT_DOUBLE_EQ(curve::NormalProjectionTolerance(5e-6), 5e-7);
    EXPECT_DOUBLE_EQ(curve::NormalProjectionTolerance(0.05), 1e-6);
    EXPECT_DOUBLE_EQ(curve::NormalProjectionTolerance(0), 1e-6);
    EXPECT_DOUBLE_EQ(curve::NormalProjectionTolerance(-1), 1e-6);
}

// An element of two chains that do not meet projects the first chain only.
TEST_F(PrjBar, OnlyTheFirstChainIsProjected) {
    // This circle spans x from 56 to 64 mm while the first ends at 50 mm, so they do not touch. It
    // still lies above the bar and would add to the result if it were projected.
    const int apart = PrjCircleOfTwoArcs(kPrjCircleX + 0.02, 0, kPrjCircleZ, 0.004);
    ASSERT_NE(apart, 0);
    // Starts the keys at 11, clear of the 1 and 2 that SetUp gave to the first circle's arcs under
    // the same sketch.
    int index = 10;
    for (int e : PrjEdges(apart)) {
        const unsigned char key[4] = {static_cast<unsigned char>(++index), 0, 0, 0};
        ASSERT_EQ(NmCreateBoundName(doc_->Domain(), e, "PrjSketchEdge", GUID_NULL, sketch_->NamingId(), 4, key, 1, 0),
                  S_OK);
    }
    auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
    auto args = Args(f.Get(), PrjSpec{});
    // The order matters: the edges of the first circle go in front, which makes it the chain
    // expected in the result.
    std::vector<int> both = PrjEdges(circle_);
    for (int e : PrjEdges(apart)) both.push_back(e);
    args->Set(2, Sel(both, sketch_.Get()).object, IJTopoProxy::iid);
    f->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
    features_.push_back(f);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_EQ(PrjEdges(f->ResultBody()).size(), 2u);
    EXPECT_NEAR(PrjWireLength(f->ResultBody()), PrjAlongLengthClosedForm(kPrjCircleRadius, kPrjBarRadius), 1e-9);
}

// Fixes the layout of the keys: numbers are written low byte first, so 0x01020304 becomes 4, 3, 2,
// 1. The flag changes the second byte from 0 to 4, -2 is stored as fe ff ff ff, and 300, which is
// 0x12c, as 2c 01 00 00.
TEST(PrjKeys, EdgeAndPointKeysByteByByte) {
    const curve::ProjectedEdgeKey named = curve::MakeProjectedEdgeKey(false, 0x01020304, 0x0a0b0c0d);
    const curve::ProjectedEdgeKey expectedNamed{1, 0, 4, 3, 2, 1, 1, 0x0d, 0x0c, 0x0b, 0x0a};
    EXPECT_EQ(named, expectedNamed);
    const curve::ProjectedEdgeKey token = curve::MakeProjectedEdgeKey(true, 7, -2);
    const curve::ProjectedEdgeKey expectedToken{1, 4, 7, 0, 0, 0, 1, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(token, expectedToken);
    const curve::ProjectedPointKey point = curve::MakeProjectedPointKey(300);
    const curve::ProjectedPointKey expectedPoint{1, 6, 49, 0, 0, 0, 1, 0x2c, 0x01, 0, 0};
    EXPECT_EQ(point, expectedPoint);
}

}  // namespace

// A line straight above the ridge of a roof (a 20 mm cube turned 45 degrees
// about x) lands on the ridge, the boundary of two differently named faces:
// no face can name its image, the feature fails with 3 and leaves the part.
TEST_F(PrjBar, EdgeOnTheRidgeOfTwoNamedFacesFails) {
    const double a = 0.02;
    GM_tag_t roof = 0, turn = 0, line = 0;
    ASSERT_EQ(GM_TEST_make_block(a, a, a, &roof), GM_ERR_OK);
    // Turning by 45 degrees about x takes the cube's edge at y = z = 20 mm to y = 0, z = 28.28 mm,
    // which is the ridge. The move then places the roof at x from 100 to 120 mm, beyond the bar.
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{1, 0, 0}}, kPi / 4, &turn), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(roof, turn, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &turn);
    Move(roof, 0.1, 0, 0);
    auto roofFeature = doc_->AddFeature("Roof", 1, 1);
    roofFeature->SetResultBody(roof);
    ASSERT_EQ(NmNameResultBody(doc_->Domain(), roof, roofFeature->NamingId(), 1, 1), S_OK);
    // the two faces under the ridge (y = 0, z = a sqrt 2)
    std::vector<int> slopes;
    for (int f : PrjFaces(roof)) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        // The second result of TopolAmount is the face's centre. The upper slopes have theirs at z
        // = 21.2 mm, the lower ones at 7.1 mm and the two ends at 14.14 mm, exactly the limit; the
        // added 1e-9 keeps the ends out in spite of rounding.
        if (c.coord[2] > a * std::sqrt(2.0) / 2 + 1e-9) slopes.push_back(f);
    }
    ASSERT_EQ(slopes.size(), 2u);
    // The line runs from x = 105 to 115 mm at y = 0, within the ridge's length, so its whole image
    // lies on the shared edge.
    const GM_vector_t ends[2] = {{{0.105, 0, kPrjCircleZ}}, {{0.115, 0, kPrjCircleZ}}};
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &line), GM_ERR_OK);
    const unsigned char key[4] = {9, 0, 0, 0};
    ASSERT_EQ(NmCreateBoundName(doc_->Domain(), PrjEdges(line).front(), "PrjSketchEdge", GUID_NULL,
                                sketch_->NamingId(), 4, key, 1, 0),
              S_OK);
    // Args takes the element from the edges of circle_, so putting the line there makes it the
    // curve to project, owned by the sketch as before.
    circle_ = line;
    sketch_->SetResultBody(line);
    const std::vector<int> before = PartitionBodies(doc_->Partition());
    PrjSpec spec;
    spec.targets = slopes;
    auto f = doc_->AddFeature("ProjectedCurve", 1, 3);
    auto args = Args(f.Get(), spec);
    // Args gave these faces base_ as owner, but they belong to the roof's body; the selection is
    // made again with the feature that named them.
    args->List(3, {Sel(slopes, roofFeature.Get())});
    f->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
    features_.push_back(f);
    const RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 3);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    EXPECT_EQ(PrjFaces(roof).size(), 6u);
    EXPECT_NEAR(BodyVolume(roof), a * a * a, 1e-15);
}
// The circle drawn as one closed edge (a ring without vertices) projects as
// the two half arcs do, along -z and normal to the bar.
TEST_F(PrjBar, CircleOfOneClosedEdge) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{kPrjCircleX, 0, kPrjCircleZ}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = kPrjCircleRadius;
    GM_tag_t circle = 0, ring = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    // The interval covers the full turn in one piece, so the wire has a single edge, unlike the
    // two arcs of the fixture's circle.
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * kPi}}, &ring), GM_ERR_OK);
    ASSERT_EQ(PrjEdges(ring).size(), 1u);
    const unsigned char key[4] = {7, 0, 0, 0};
    ASSERT_EQ(NmCreateBoundName(doc_->Domain(), PrjEdges(ring).front(), "PrjSketchEdge", GUID_NULL,
                                sketch_->NamingId(), 4, key, 1, 0),
              S_OK);
    // From here on Args selects the ring in place of the two arcs, and the sketch feature owns it
    // as its result.
    circle_ = ring;
    sketch_->SetResultBody(ring);
    const struct {
        int mode;
        double length;
    } cases[] = {{kPrjModeAlong, PrjAlongLengthClosedForm(kPrjCircleRadius, kPrjBarRadius)},
                 {kPrjModeNormal, 0.050917283}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PrjSpec spec;
        spec.mode = c.mode;
        ComPtr<HostFeature> f;
        const RecomputeResult r = Run(spec, std::addressof(f));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        // the normal image of the one closed curve is approximated as a whole
        EXPECT_NEAR(PrjWireLength(f->ResultBody()), c.length, c.mode == kPrjModeAlong ? kPrjLengthTol : 1e-6);
        // The ring has one name to pass on, so this checks that the result's edges are named even
        // when the source is a single closed edge.
        for (int e : PrjEdges(f->ResultBody())) EXPECT_TRUE(NmIsNamed(e)) << e;
    }
}

