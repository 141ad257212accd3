// The draft features driven as a host drives them: a 40 x 30 x 10 block
// made by an extrusion, the draft's inputs built row by row (face sets as
// selections, angles and options as values, the draft plane as a reference
// plane), the recompute function called by name; results checked on the
// kernel body.
#include <coreutil/diagnostics.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <namingsvc/namingsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extrude/Draft.h"
#include "frame/ComServer.h"
#include "frame/TokenAttributes.h"
#include "result_faults.h"
#include <tarnbrook/moniker_table.h>
#include "test_numbers.h"

using namespace tbhost;

namespace {

const double kTan5 = std::tan(5 * kDeg);

// Volume of the block with its sides drafted outwards by k per unit height
// from z0 over the heights z in [a, b] (k < 0: inwards).
double Frustum(double k, double a, double b, double z0 = 0) {
    auto prim = [&](double z) {
        const double s = z - z0;
        return 1200 * s + 2 * k * 70 * s * s / 2 + 4 * k * k * s * s * s / 3;
    };
    return prim(b) - prim(a);
}

std::vector<int> Faces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> v(f, f + n);
    GM_MEMORY_free(f);
    return v;
}

std::vector<int> Edges(int face) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_FACE_ask_edges(face, &n, &e), GM_ERR_OK);
    std::vector<int> v(e, e + n);
    GM_MEMORY_free(e);
    return v;
}

// The normal of a planar face (oriented with the face); zero when not planar.
GM_vector_t Normal(int face) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    GM_PLANE_sf_t sf{};
    if (GM_FACE_ask_oriented_surf(face, &surf, &sense) != GM_ERR_OK || GM_PLANE_ask(surf, &sf) != GM_ERR_OK)
        return GM_vector_t{{0, 0, 0}};
    GM_vector_t n = sf.basis_set.axis;
    if (!sense)
        for (double& c : n.coord) c = -c;
    return n;
}

// A new moniker table of the library's COM class.
ComPtr<IUnknown> NewTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, t.AsOut()), S_OK);
    return t;
}

bool BodyIsValid(int body) {
    int n = 0;
    GM_check_fault_t* faults = nullptr;
    if (GM_BODY_check(body, &n, &faults) != GM_ERR_OK) return false;
    GM_MEMORY_free(faults);
    return n == 0;
}

bool DraftAlive(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}

class Draft : public ::testing::Test {
public:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        MakeBlock();
    }

    // The 40 x 30 x 10 block, extruded in the document.
    void MakeBlock() {
        profile_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        profile_->Rectangle(40, 30);
        block_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile_.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        height_ = args->ValueAt(6);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
    }

    int Body() const { return doc_->Part()->Body(); }

    // The side faces of the body (horizontal normals), in x-, x+, y-, y+ order.
    std::vector<int> Sides(int body = 0) const {
        std::vector<int> sides(4, 0);
        for (int f : Faces(body ? body : Body())) {
            const GM_vector_t n = Normal(f);
            if (std::abs(n.coord[2]) > 1e-9) continue;
            if (n.coord[0] < -0.5) sides[0] = f;
            if (n.coord[0] > 0.5) sides[1] = f;
            if (n.coord[1] < -0.5) sides[2] = f;
            if (n.coord[1] > 0.5) sides[3] = f;
        }
        return sides;
    }

    // The bottom edges of the sides.
    std::vector<int> BottomEdges() const {
        std::vector<int> out;
        for (int f : Sides())
            for (int e : Edges(f)) {
                GM_box_t box{};
                if (GM_TOPOL_find_box(e, &box) == GM_ERR_OK && std::abs(box.coord[5]) < 1e-9) out.push_back(e);
            }
        return out;
    }

    ComPtr<HostRefPlane> PlaneAt(double z, double nz = 1) {
        return doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, nz}, tagGVector{1, 0, 0}));
    }

    ArgTable::Ref Sel(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // A selection of one entity by its persistent path (resolved afresh each
    // time, as after a regeneration).
    ArgTable::Ref PathSel(int entity) {
        NmPath* path = nullptr;
        EXPECT_EQ(NmCreateEntityPath(entity, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(path, &length, &bytes), S_OK);
        std::vector<std::uint8_t> stored(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(path);
        auto sel = doc_->AddSelection({});
        sel->SetPath(stored);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return {static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Val(double v) {
        auto h = doc_->AddValue(v);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(h.Get())));
        return {static_cast<IJValue*>(h.Get()), IJValue::iid, 0};
    }

    // What a draft call is made of.
    struct Spec {
        std::vector<std::vector<int>> sets;
        std::vector<double> angles;
        std::vector<double> second;
        double side = 5.0;
        double planeZ = 0;
        double planeTilt = 0;  // the plane normal (tilt, 0, 1), unitised
        std::vector<int> parting;  // input 7 when not empty
        IUnknown* partingOwner = nullptr;  // the feature that owns the parting geometry
        std::vector<double> options{86, 44, 91};
        int inputs = 12;
        bool byPath = false;  // one face set per face, selected by path
    };

    std::unique_ptr<ArgTable> Args(HostFeature* f, const Spec& s) {
        auto a = std::make_unique<ArgTable>(s.inputs);
        a->Set(0, static_cast<IJFeature*>(f), IJFeature::iid);
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> angles, sets, second, options;
        for (double v : s.angles) angles.push_back(Val(v));
        for (const auto& set : s.sets) sets.push_back(s.byPath ? PathSel(set.front()) : Sel(set));
        for (double v : s.second) second.push_back(Val(v));
        for (double v : s.options) options.push_back(Val(v));
        a->List(2, angles).List(3, sets);
        if (s.side != 0) a->Value(4, s.side);
        auto plane = s.planeTilt == 0
                         ? PlaneAt(s.planeZ)
                         : doc_->AddRefPlane(MakePlaneRecord(
                               tagGPosition{0, 0, s.planeZ},
                               tagGVector{s.planeTilt / std::hypot(s.planeTilt, 1.0), 0, 1 / std::hypot(s.planeTilt, 1.0)},
                               tagGVector{1 / std::hypot(s.planeTilt, 1.0), 0, -s.planeTilt / std::hypot(s.planeTilt, 1.0)}));
        a->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        if (s.inputs > 6) a->List(6, second);
        if (!s.parting.empty() && s.inputs > 7) {
            const ArgTable::Ref p = Sel(s.parting);
            if (s.partingOwner)
                static_cast<HostSelection*>(static_cast<IJTopoProxy*>(p.object))->SetOwningFeature(s.partingOwner);
            a->Set(7, p.object, p.iid);
        }
        if (s.inputs > 8) a->List(8, options);
        return a;
    }

    RecomputeResult Run(const Spec& s, ComPtr<HostFeature>* out = nullptr) {
        auto f = doc_->AddFeature("Draft", 70, -1);
        f->SetRecompute("JMAddDraftAssocFuntionEx", Args(f.Get(), s));
        RecomputeResult r = doc_->Recompute(f.Get());
        if (out) *out = f;
        return r;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostFeature> block_;
    IJValue* height_ = nullptr;
    std::vector<ComPtr<IUnknown>> keep_;
};

// ---- volumes --------------------------------------------------------------------------

struct VolumeCase {
    const char* name;
    double side;
    double planeZ;
    std::vector<double> options;
    double angle, second;
    double volume;
    int faces;
};

class DraftVolumes : public Draft, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(DraftVolumes, FourSidesOfTheBlock) {
    const VolumeCase& c = GetParam();
    Spec s;
    s.sets = {Sides()};
    s.angles = {c.angle};
    s.second = {c.second};
    s.side = c.side;
    s.planeZ = c.planeZ;
    s.options = c.options;
    const std::vector<int> before = Sides();
    RecomputeResult r = Run(s);
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), c.faces);
    EXPECT_TRUE(BodyIsValid(Body()));
    for (int f : before) EXPECT_TRUE(DraftAlive(f));  // drafted faces keep their tags
}

const double kNarrow = 11397.785, kWide = 12622.626, kSplitUp = 12308.762, kSplitDown = 11696.341;

INSTANTIATE_TEST_SUITE_P(
    Table, DraftVolumes,
    ::testing::Values(
        VolumeCase{"plain_along_normal", 5.0, 0, {86, 44, 91}, 5 * kDeg, 0, kNarrow, 6},
        VolumeCase{"plain_against_normal", 4.0, 0, {86, 44, 91}, 5 * kDeg, 0, kWide, 6},
        VolumeCase{"unknown_type_is_plain", 5.0, 0, {86, 55, 91}, 5 * kDeg, 0, kNarrow, 6},
        VolumeCase{"split_along_normal", 5.0, 5, {86, 90, 91}, 5 * kDeg, 5 * kDeg, kSplitUp, 10},
        VolumeCase{"split_against_normal", 4.0, 5, {86, 90, 91}, 5 * kDeg, 5 * kDeg, kSplitDown, 10},
        // one side only: the upper halves (second group, along -D) keep their
        // angle 0; the lower halves widen away from the plane
        VolumeCase{"split_one_side", 5.0, 5, {86, 90, 91}, 5 * kDeg, 0.0,
                   (6000 + 2 * kTan5 * 70 * 12.5 + 4 * kTan5 * kTan5 * 125 / 3) + 6000, 10},
        VolumeCase{"split_swapped", 5.0, 5, {86, 90, 92}, 0.0, 5 * kDeg,
                   (6000 + 2 * kTan5 * 70 * 12.5 + 4 * kTan5 * kTan5 * 125 / 3) + 6000, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Draft, EdgesAsPartingGiveThePlaneDraft) {
    Spec s;
    s.sets = {Sides()};
    s.angles = {5 * kDeg};
    s.parting = BottomEdges();
    ASSERT_EQ(s.parting.size(), 4u);
    s.options = {88, 44, 91};
    RecomputeResult r = Run(s);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kNarrow, 1e-3);
    EXPECT_TRUE(BodyIsValid(Body()));
}

// ---- input codes ---------------------------------------------------------------------------

struct CodeCase {
    const char* name;
    std::function<void(Draft::Spec&, std::vector<int> sides, std::vector<int> edges)> change;
    std::function<void(ArgTable&, Draft&)> patch;
    int code;
};

class DraftCodes : public Draft, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(DraftCodes, FailWithTheirCodeAndLeaveThePart) {
    const CodeCase& c = GetParam();
    Spec s;
    s.sets = {Sides()};
    s.angles = {5 * kDeg};
    if (c.change) c.change(s, Sides(), BottomEdges());
    const int body = Body();
    const std::vector<int> faces = Faces(body);
    auto f = doc_->AddFeature("Draft", 70, -1);
    auto args = Args(f.Get(), s);
    if (c.patch) c.patch(*args, *this);
    f->SetRecompute("JMAddDraftAssocFuntionEx", std::move(args));
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.code);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), body);
    EXPECT_EQ(Faces(body), faces);
    EXPECT_NEAR(BodyVolume(body), 12000.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DraftCodes,
    ::testing::Values(
        CodeCase{"input0_missing", nullptr, [](ArgTable& a, Draft&) { a.Absent(0); }, 14},
        CodeCase{"input1_missing", nullptr, [](ArgTable& a, Draft&) { a.Absent(1); }, 15},
        CodeCase{"draw_side_missing", [](Draft::Spec& s, auto, auto) { s.side = 0; }, nullptr, 702},
        CodeCase{"draw_side_4_5", [](Draft::Spec& s, auto, auto) { s.side = 4.5; }, nullptr, 703},
        CodeCase{"plane_missing", nullptr, [](ArgTable& a, Draft&) { a.Absent(5); }, 704},
        CodeCase{"plane_unreadable", nullptr,
                 [](ArgTable& a, Draft& d) {
                     auto v = d.Val(3.0);
                     a.Set(5, v.object, v.iid);  // answers its own interface, but is no plane
                 },
                 705},
        CodeCase{"angle_unreadable", nullptr,
                 [](ArgTable& a, Draft& d) { a.List(2, {d.Sel({})}); }, 706},
        CodeCase{"angle_zero", [](Draft::Spec& s, auto, auto) { s.angles = {0.0}; }, nullptr, 707},
        // Angles that are no finite number taper nothing: unreadable.
        CodeCase{"angle_nan", [](Draft::Spec& s, auto, auto) { s.angles = {kNaN}; }, nullptr, 706},
        CodeCase{"angle_plus_infinity", [](Draft::Spec& s, auto, auto) { s.angles = {kInf}; }, nullptr, 706},
        CodeCase{"angle_minus_infinity", [](Draft::Spec& s, auto, auto) { s.angles = {-kInf}; }, nullptr, 706},
        CodeCase{"split_second_angle_nan",
                 [](Draft::Spec& s, auto, auto) {
                     s.second = {kNaN};
                     s.options = {86, 90, 91};
                 },
                 nullptr, 706},
        CodeCase{"split_second_angle_infinite",
                 [](Draft::Spec& s, auto, auto) {
                     s.second = {kInf};
                     s.options = {86, 90, 91};
                 },
                 nullptr, 706},
        CodeCase{"split_both_angles_zero",
                 [](Draft::Spec& s, auto, auto) {
                     s.angles = {0.0};
                     s.second = {0.0};
                     s.options = {86, 90, 91};
                 },
                 nullptr, 707},
        CodeCase{"face_set_unreadable", nullptr, [](ArgTable& a, Draft& d) { a.List(3, {d.Val(1.0)}); }, 708},
        CodeCase{"face_set_is_an_edge",
                 [](Draft::Spec& s, auto, std::vector<int> edges) { s.sets = {{edges[0]}}; }, nullptr, 709},
        CodeCase{"face_set_empty", [](Draft::Spec& s, auto, auto) { s.sets = {{}}; }, nullptr, 709},
        CodeCase{"angle_count_differs", [](Draft::Spec& s, auto, auto) { s.angles = {0.1, 0.1}; }, nullptr, 710},
        CodeCase{"no_angles", [](Draft::Spec& s, auto, auto) { s.angles = {}; }, nullptr, 710},
        CodeCase{"split_second_count_differs",
                 [](Draft::Spec& s, auto, auto) {
                     s.options = {86, 90, 91};
                     s.second = {};
                 },
                 nullptr, 710},
        CodeCase{"parting_unreadable", nullptr,
                 [](ArgTable& a, Draft& d) {
                     auto v = d.Val(1.0);
                     a.Set(7, v.object, IJTopoProxy::iid);
                 },
                 713},
        CodeCase{"parting_empty", nullptr,
                 [](ArgTable& a, Draft& d) {
                     auto p = d.Sel({});
                     a.Set(7, p.object, p.iid);
                 },
                 714},
        // Parting edges that part nothing: edges of a body deleted since,
        // and faces given as edges.
        CodeCase{"parting_edges_of_a_deleted_body",
                 [](Draft::Spec& s, auto, auto) {
                     GM_tag_t wire = 0;
                     const GM_vector_t pts[2] = {{{-5, -5, 5}}, {{45, -5, 5}}};
                     ASSERT_EQ(GM_TEST_make_polyline(2, pts, &wire), GM_ERR_OK);
                     int n = 0;
                     GM_tag_t* edges = nullptr;
                     ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
                     s.parting.assign(edges, edges + n);
                     GM_MEMORY_free(edges);
                     ASSERT_EQ(GM_ENTITY_delete(1, &wire), GM_ERR_OK);
                     s.options = {88, 44, 91};
                 },
                 nullptr, 714},
        CodeCase{"parting_edges_that_are_faces",
                 [](Draft::Spec& s, std::vector<int> sides, auto) {
                     s.parting = sides;
                     s.options = {88, 44, 91};
                 },
                 nullptr, 714},
        CodeCase{"option_unreadable", nullptr, [](ArgTable& a, Draft& d) { a.List(8, {d.Sel({})}); }, 715}),
    [](const auto& info) { return std::string(info.param.name); });

// A sheet whose face is the plane z = 5 over the block, and a wire around
// the block at z = 5 (on its sides).
int SheetAtZ5() {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{-10, -10, 5}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0, sheet = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{0, 0, 60, 50}}, &sheet), GM_ERR_OK);
    return Faces(sheet).front();
}

std::vector<int> WireEdgesAtZ5() {
    const GM_vector_t pts[5] = {{{0, 0, 5}}, {{40, 0, 5}}, {{40, 30, 5}}, {{0, 30, 5}}, {{0, 0, 5}}};
    GM_tag_t wire = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(wire, &n, &e), GM_ERR_OK);
    std::vector<int> v(e, e + n);
    GM_MEMORY_free(e);
    return v;
}

// Kind 87 (a parting surface) and kind 89 (a parting curve) split the sides
// at z = 5 and draft the halves as the split draft about the plane does.
TEST_F(Draft, PartingSurfaceAndCurveSplitTheSides) {
    for (int kind : {87, 89}) {
        SCOPED_TRACE(kind);
        SetUp();
        Spec s;
        s.sets = {Sides()};
        s.angles = {5 * kDeg};
        s.second = {5 * kDeg};
        s.planeZ = 5;
        s.options = {double(kind), 90, 91};
        s.parting = kind == 87 ? std::vector<int>{SheetAtZ5()} : WireEdgesAtZ5();
        RecomputeResult r = Run(s);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kSplitUp, 1e-3);
        EXPECT_EQ(BodyFaceCount(Body()), 10);
        EXPECT_TRUE(BodyIsValid(Body()));
    }
}

// Parting lines that are no plane square to the draw direction, on the
// front face (y = 0) alone. Kind 88 with its bottom edge and a draft plane
// whose normal is (1, 0, 1): a 3-D hinge, about which the face turns until
// it makes 5 degrees with the direction (a tilt phi with sin(phi) =
// sqrt(2) sin(5)). Kind 87 with a cylinder along x (axis y = -6, z = 12,
// radius 10) as parting surface of a one-sided draft: the face turns about
// the line z = 4 where the cylinder meets it. Kind 87 with a cylinder along
// y (axis x = 20, z = 30, radius 29): a curved neutral line, the arc zc(x)
// from (0, 9) through (20, 1) to (40, 9); the face goes onto the surface
// ruled from it, y = tan(5) (z - zc(x)).
TEST_F(Draft, ThreeDimensionalAndCurvedPartingLines) {
    const double phi = std::asin(std::sqrt(2.0) * std::sin(5 * kDeg));
    const double zc = 40 * 30 - (20 * 21 + 841 * std::asin(20.0 / 29.0));  // the integral of zc over [0, 40]
    struct Case {
        const char* name;
        int kind;
        GM_vector_t axis, location;
        double radius, volume, tolerance;
    } cases[] = {
        {"inclined_hinge", 88, {}, {}, 0, 12000 - 2000 * std::tan(phi), 1e-3},
        {"level_line_on_a_cylinder", 87, {{1, 0, 0}}, {{-10, -6, 12}}, 10, 12000 - 400 * kTan5, 1e-3},
        // the parting surface reaches the face as a B-surface copy and the
        // neutral line as the section's approximation of the arc: the ruled
        // face stands off by about 1e-5 over its 2000 square units
        {"curved_line_on_a_cylinder", 87, {{0, 1, 0}}, {{20, -10, 30}}, 29, 12000 - kTan5 * (40 * 50 - 10 * zc),
         3e-2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int front = Sides()[2];
        Spec s;
        s.sets = {{front}};
        s.angles = {5 * kDeg};
        s.options = {double(c.kind), 44, 91};
        if (c.kind == 88) {
            s.planeTilt = 1;
            for (int e : Edges(front)) {
                GM_box_t box{};
                if (GM_TOPOL_find_box(e, &box) == GM_ERR_OK && std::abs(box.coord[5]) < 1e-9) s.parting = {e};
            }
        } else {
            GM_CYL_sf_t cs{};
            cs.basis_set.location = c.location;
            cs.basis_set.axis = c.axis;
            cs.basis_set.ref_direction = c.axis.coord[0] != 0 ? GM_vector_t{{0, 1, 0}} : GM_vector_t{{1, 0, 0}};
            cs.radius = c.radius;
            GM_tag_t cyl = 0, sheet = 0;
            ASSERT_EQ(GM_CYL_create(&cs, &cyl), GM_ERR_OK);
            ASSERT_EQ(GM_SURF_make_sheet_body(cyl, GM_uvbox_t{{0, 0, 2 * M_PI, 60}}, &sheet), GM_ERR_OK);
            s.parting = {Faces(sheet).front()};
        }
        ASSERT_EQ(s.parting.size(), 1u);
        RecomputeResult r = Run(s);
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, c.tolerance);
        EXPECT_EQ(BodyFaceCount(Body()), 6);
        EXPECT_TRUE(BodyIsValid(Body()));
        EXPECT_TRUE(DraftAlive(front));
    }
}

// The parting list of one face, directly.
TEST_F(Draft, PartingListOfOneFace) {
    const int side = Sides()[0];
    GM_PLANE_sf_t sf{};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    // a plane that misses the face: the plane itself, nothing split
    sf.basis_set.location = GM_vector_t{{0, 0, 20}};
    GM_tag_t far = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &far), GM_ERR_OK);
    TAG_LIST parting, refs, used, split;
    parting.Add(far);
    int copied = 0;
    ASSERT_EQ(JMGetPartingGeomList(side, &parting, 86, 1, &refs, &used, &split, &copied), 0);
    EXPECT_EQ(refs.ValidCount(), 1);
    EXPECT_EQ(refs[0], far);
    EXPECT_TRUE(split.IsEmpty());
    EXPECT_EQ(BodyFaceCount(Body()), 6);
    // an edge that is not the face's gives no reference
    TAG_LIST other, refs2, used2, split2;
    other.Add(Edges(Sides()[1])[0]);
    ASSERT_EQ(JMGetPartingGeomList(side, &other, 88, 1, &refs2, &used2, &split2, &copied), 0);
    EXPECT_TRUE(refs2.IsEmpty());
    // a plane across the face: split in two, the imprinted edge the reference
    sf.basis_set.location = GM_vector_t{{0, 0, 4}};
    GM_tag_t across = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &across), GM_ERR_OK);
    TAG_LIST p3, refs3, used3, split3;
    p3.Add(across);
    ASSERT_EQ(JMGetPartingGeomList(side, &p3, 86, 1, &refs3, &used3, &split3, &copied), 0);
    ASSERT_EQ(refs3.ValidCount(), 1);
    EXPECT_TRUE(IsDraftReferenceOfFace(refs3[0], side));
    EXPECT_EQ(split3.ValidCount(), 1);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    // kind 89: a parting curve's token goes to every edge imprinted from it
    const int front = Sides()[2];  // y = 0
    const int curveEdge = WireEdgesAtZ5()[0];  // (0, 0, 5) to (40, 0, 5)
    int attdef = 0;
    ASSERT_NE(JMMonikerTableGetAttribDef(&attdef), 0);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(curveEdge, attdef, &attrib), GM_ERR_OK);
    const int values[2] = {curveEdge, 4711};
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 2, values), GM_ERR_OK);
    TAG_LIST p4, refs4, used4, split4;
    p4.Add(curveEdge);
    ASSERT_EQ(JMGetPartingGeomList(front, &p4, 89, 1, &refs4, &used4, &split4, &copied), 0);
    ASSERT_EQ(refs4.ValidCount(), 1);
    EXPECT_EQ(split4.ValidCount(), 1);
    int token = 0, tagged = 0;
    EXPECT_EQ(JMAttributeHasTokenAttribute(refs4[0], &token, &tagged), 0);
    EXPECT_EQ(token, 4711);
    // a missing face or an empty parting list
    TAG_LIST empty;
    EXPECT_EQ(JMGetPartingGeomList(0, &p3, 86, 1, &refs3, &used3, &split3, &copied), 9999);
    EXPECT_EQ(JMGetPartingGeomList(side, &empty, 86, 1, &refs3, &used3, &split3, &copied), 9999);
}

// A parting face that ends on the drafted face (a sheet at z = 5 reaching
// the side x = 0 from outside): the two meet along the sheet's own edge,
// whose curve the kernel will not imprint (921). The curve is copied, the
// copy imprinted, and the curve-copy flag set.
TEST_F(Draft, PartingFaceEndingOnTheFaceImprintsACopy) {
    int side = 0;
    for (int f : Sides())
        if (Normal(f).coord[0] < -0.5) side = f;
    ASSERT_NE(side, 0);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{-20, -10, 5}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0, sheet = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{0, 0, 20, 50}}, &sheet), GM_ERR_OK);
    TAG_LIST parting, refs, used, split;
    parting.Add(Faces(sheet).front());
    int copied = 0;
    ASSERT_EQ(JMGetPartingGeomList(side, &parting, 87, 1, &refs, &used, &split, &copied), 0);
    EXPECT_EQ(copied, 1);
    ASSERT_EQ(refs.ValidCount(), 1);
    EXPECT_TRUE(IsDraftReferenceOfFace(refs[0], side));
    EXPECT_EQ(split.ValidCount(), 1);
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    EXPECT_TRUE(BodyIsValid(Body()));
    EXPECT_EQ(BodyFaceCount(sheet), 1);  // the sheet keeps its edge and curve
}

// A face the parting plane crosses twice: the front face of a U (a 40 x 10
// x 20 block with a notch x 10..30, z 10..20) and the plane z = 15 across
// both arms. Both curves are imprinted, the face ends in three pieces, and
// every piece is a work face of its own (each split-off piece once).
TEST_F(Draft, PartingPlaneCrossingAFaceTwiceMakesThreePieces) {
    GM_tag_t u = 0, notch = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 10, 20, &u), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(20, 12, 10, &notch), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{10, -1, 10}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(notch, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o{};
    FsInitBooleanOptions(&o, GM_boolean_subtract);
    GM_boolean_r_t res{};
    ASSERT_EQ(GM_BODY_boolean(u, 1, &notch, &o, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
    ASSERT_EQ(BodyFaceCount(u), 10);
    int front = 0;
    for (int f : Faces(u))
        if (Normal(f).coord[1] < -0.5) front = f;
    ASSERT_NE(front, 0);

    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 15}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    TAG_LIST parting, refs, used, split;
    parting.Add(plane);
    int copied = 0;
    ASSERT_EQ(JMGetPartingGeomList(front, &parting, 86, 1, &refs, &used, &split, &copied), 0);
    EXPECT_EQ(split.ValidCount(), 2);
    EXPECT_EQ(BodyFaceCount(u), 12);
    EXPECT_TRUE(BodyIsValid(u));
    ASSERT_EQ(refs.ValidCount(), 2);
    std::vector<int> pieces{front, split[0], split[1]};
    double area = 0;
    int bounded = 0;
    for (int p : pieces) {
        // each tip is bounded by one imprinted edge, the rest by both
        int here = 0;
        for (int i = 0; i < refs.Count(); ++i) here += IsDraftReferenceOfFace(refs[i], p) ? 1 : 0;
        EXPECT_GE(here, 1) << p;
        bounded += here;
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(p, &box), GM_ERR_OK);
        area += (box.coord[3] - box.coord[0]) * (box.coord[5] - box.coord[2]);
    }
    EXPECT_EQ(bounded, 4);
    // the boxes of the two arm tips above z = 15 and of the rest below
    EXPECT_NEAR(area, 2 * 10 * 5 + 40 * 15, 1e-6);
    EXPECT_EQ(copied, 0);
}

// A drafted face selected by its path resolves to the new drafted face
// after the block is made higher and the part regenerates.
TEST_F(Draft, DraftedFaceKeepsItsNameThroughRegeneration) {
    Spec s;
    for (int f : Sides()) s.sets.push_back({f});
    s.angles = std::vector<double>(4, 5 * kDeg);
    s.byPath = true;
    ComPtr<HostFeature> draft;
    ASSERT_EQ(Run(s, std::addressof(draft)).status, S_OK);
    // the face at x = 0 after the draft, selected by its path
    int face = 0;
    for (int f : Faces(Body()))
        if (Normal(f).coord[0] < -0.5) face = f;
    ASSERT_NE(face, 0);
    const ArgTable::Ref sel = PathSel(face);

    height_->SetValue(12.0);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_EQ(doc_->Recompute(draft.Get()).status, S_OK);
    EXPECT_NEAR(BodyVolume(Body()), 14400 - 2 * kTan5 * 70 * 72 + 4 * kTan5 * kTan5 * 1728 / 3, 1e-3);
    TAG_LIST found;
    ASSERT_EQ(static_cast<IJTopoProxy*>(sel.object)->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 1);
    const GM_vector_t n = Normal(found[0]);
    EXPECT_NEAR(n.coord[0], -std::cos(5 * kDeg), 1e-9);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(found[0], &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[5], 12.0, 1e-9);  // a face of the new, higher part
}

// The four sides drafted as one set stored as a compound path, through
// edits of the block's sketch: a front line the host split for a notch keeps
// both its pieces in the set (both drafted, and a path to the drafted front
// face finds both); a back line replaced by two lines is reported lost, the
// draft warns 716 and drafts the other three sides only.
class DraftLostFaces : public Draft {
protected:
    ArgTable::Ref SidesByOnePath() {
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (int f : Sides()) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(f, Body(), doc_->Domain(), &path, nullptr, 1), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &bytes), S_OK);
        stored_.assign(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        auto sel = doc_->AddSelection({});
        sel->SetPath(stored_);
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return {static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0};
    }

    // The draft of the stored set by 5 degrees about z = 0.
    ComPtr<HostFeature> DraftSides() {
        Spec s;
        s.angles = {5 * kDeg};
        auto f = doc_->AddFeature("Draft", 70, -1);
        auto args = Args(f.Get(), s);
        args->List(3, {SidesByOnePath()});
        f->SetRecompute("JMAddDraftAssocFuntionEx", std::move(args));
        EXPECT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        return f;
    }

    static void Measure(int face, double* area, GM_vector_t* centre) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        double mass = 0;
        GM_TOPOL_eval_mass_props(1, &face, 0.99, &o, area, &mass, centre, nullptr, nullptr);
    }

    std::vector<std::uint8_t> stored_;
};

TEST_F(DraftLostFaces, SplitFrontLineIsDraftedAndFoundInBothPieces) {
    ComPtr<HostFeature> draft = DraftSides();
    int drafted = 0;  // the drafted front face
    for (int f : Faces(Body()))
        if (Normal(f).coord[1] < -0.5) drafted = f;
    ASSERT_NE(drafted, 0);
    const ArgTable::Ref front = PathSel(drafted);

    // the front line keeps (0, 0)-(10, 0), a notch 5 deep runs to x = 20,
    // and the piece (20, 0)-(40, 0) is split off the front line
    ASSERT_NE(profile_->SplitLine(1, {20, 0, 0}), 0);
    profile_->Reshape(1, {0, 0, 0}, {10, 0, 0});
    int after = 1;
    const tagGPosition notch[] = {{10, 0, 0}, {10, 5, 0}, {20, 5, 0}, {20, 0, 0}};
    for (int i = 0; i < 3; ++i) after = profile_->InsertLineAfter(after, notch[i], notch[i + 1]);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), 11500, 1e-6);
    const RecomputeResult r = doc_->Recompute(draft.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_TRUE(BodyIsValid(Body()));

    TAG_LIST found;
    ASSERT_EQ(static_cast<IJTopoProxy*>(front.object)->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 2);
    std::vector<int> pieces{found[0], found[1]};
    std::sort(pieces.begin(), pieces.end(), [](int a, int b) {
        GM_box_t ba{}, bb{};
        GM_TOPOL_find_box(a, &ba);
        GM_TOPOL_find_box(b, &bb);
        return ba.coord[0] < bb.coord[0];
    });
    // Each piece leans inwards by 5 degrees about its bottom edge on y = 0:
    // on the plane y = z tan 5 between the drafted left side (x = z tan 5)
    // and x = 10, and between x = 20 and the drafted right side
    // (x = 40 - z tan 5). Areas and centres from their projections on y = 0.
    const double t = kTan5, c = std::cos(5 * kDeg);
    const double projected[2] = {100 - 50 * t, 200 - 50 * t};
    const double xMoment[2] = {500 - 500 * t * t / 3, 6000 - 2000 * t + 500 * t * t / 3};
    const double zMoment[2] = {500 - 1000 * t / 3, 1000 - 1000 * t / 3};
    for (int i = 0; i < 2; ++i) {
        const GM_vector_t n = Normal(pieces[static_cast<size_t>(i)]);
        EXPECT_NEAR(n.coord[0], 0, 1e-9);
        EXPECT_NEAR(n.coord[1], -c, 1e-9);
        EXPECT_NEAR(n.coord[2], std::sin(5 * kDeg), 1e-9);
        double area = 0;
        GM_vector_t centre{};
        Measure(pieces[static_cast<size_t>(i)], &area, &centre);
        EXPECT_NEAR(area, projected[i] / c, 1e-6) << "piece " << i;
        const double z = zMoment[i] / projected[i];
        EXPECT_NEAR(centre.coord[0], xMoment[i] / projected[i], 1e-6) << "piece " << i;
        EXPECT_NEAR(centre.coord[1], z * t, 1e-6) << "piece " << i;
        EXPECT_NEAR(centre.coord[2], z, 1e-6) << "piece " << i;
    }
}

TEST_F(DraftLostFaces, ReplacedBackLineIsReportedAndTheOtherSidesDrafted) {
    ComPtr<HostFeature> draft = DraftSides();
    ASSERT_TRUE(profile_->Remove(3));
    const int a = profile_->InsertLineAfter(2, {40, 30, 0}, {20, 40, 0});
    ASSERT_NE(profile_->InsertLineAfter(a, {20, 40, 0}, {0, 30, 0}), 0);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), 14000, 1e-6);

    // the stored set finds the three sides left and says it lost one
    auto check = doc_->AddSelection({});
    check->SetPath(stored_);
    TAG_LIST found;
    EXPECT_EQ(check->GetEntities(&found, nullptr, 0), S_PARTLY_FOUND);
    ASSERT_EQ(found.ValidCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Normal(found[i]).coord[2], 0, 1e-9);

    const RecomputeResult r = doc_->Recompute(draft.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_EQ(r.featureError, kDraftWarningFacesLost);
    EXPECT_TRUE(BodyIsValid(Body()));
    EXPECT_EQ(BodyFaceCount(Body()), 7);
    // the three sides found lean 5 degrees inwards; the two new back faces
    // stay vertical
    int drafted = 0, vertical = 0;
    for (int f : Faces(Body())) {
        const GM_vector_t n = Normal(f);
        if (std::abs(n.coord[2] - std::sin(5 * kDeg)) < 1e-9) ++drafted;
        if (std::abs(n.coord[2]) < 1e-9) {
            ++vertical;
            EXPECT_GT(n.coord[1], 0.4) << "a back face";
        }
    }
    EXPECT_EQ(drafted, 3);
    EXPECT_EQ(vertical, 2);
}

// A step draft of the side x = 0 (selected by its path) about the plane
// z = 0 with a parting curve at z = 5, a wire named by a feature of its
// own: the curve splits the side, the lower piece narrows upwards and
// leaves a step face at z = 5, bound-named from the token the curve's edge
// got. The step face, selected by its path, resolves to the step face of
// the regenerated part after the block is made higher.
TEST_F(Draft, StepFaceKeepsItsNameThroughRegeneration) {
    // the named wire comes before the block, so that regenerating the block
    // keeps it
    doc_ = HostDocument::Create();
    const std::vector<int> wire = WireEdgesAtZ5();
    ComPtr<HostFeature> curve = doc_->AddFeature("Curve", 1, -1);
    int curveId = 0;
    ASSERT_EQ(NmGetFeatureId(static_cast<IJFeature*>(curve.Get()), &curveId), S_OK);
    for (size_t i = 0; i < wire.size(); ++i)
        ASSERT_EQ(NmNameProfileEdge(doc_->Domain(), wire[i], int(i + 1), curveId), S_OK);
    MakeBlock();
    Spec s;
    s.sets = {{Sides()[0]}};
    s.angles = {5 * kDeg};
    s.byPath = true;
    s.parting = wire;
    s.partingOwner = static_cast<IJFeature*>(curve.Get());
    s.options = {89, 108, 91};
    auto table = NewTable();
    ComPtr<HostFeature> draft = doc_->AddFeature("Draft", 70, -1);
    draft->SetMonikerTable(table.Get());
    draft->SetRecompute("JMAddDraftAssocFuntionEx", Args(draft.Get(), s));
    const RecomputeResult r = doc_->Recompute(draft.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double wedge = 30 * kTan5 * 25 / 2;  // what the lower piece gives up
    EXPECT_NEAR(BodyVolume(Body()), 12000 - wedge, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 8);  // the side's two pieces and the step
    EXPECT_TRUE(BodyIsValid(Body()));
    // the step face at x = 0: horizontal at z = 5, 5 tan(5) wide
    auto stepAtX0 = [](int body) {
        for (int f : Faces(body)) {
            GM_box_t box{};
            if (GM_TOPOL_find_box(f, &box) != GM_ERR_OK) continue;
            if (std::abs(box.coord[2] - 5) < 1e-9 && std::abs(box.coord[5] - 5) < 1e-9 &&
                std::abs(box.coord[0]) < 1e-9 && box.coord[3] < 1)
                return f;
        }
        return 0;
    };
    const int step = stepAtX0(Body());
    ASSERT_NE(step, 0);
    int kind = 0;
    ASSERT_EQ(NmAskNameKind(step, &kind), 0);
    EXPECT_EQ(kind, NmRoleBound);
    const ArgTable::Ref sel = PathSel(step);

    height_->SetValue(12.0);
    ASSERT_EQ(doc_->Regenerate(block_.Get()).status, S_OK);
    const RecomputeResult again = doc_->Recompute(draft.Get());
    ASSERT_EQ(again.status, S_OK) << "feature error " << again.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 14400 - wedge, 1e-3);
    EXPECT_EQ(BodyFaceCount(Body()), 8);
    EXPECT_TRUE(BodyIsValid(Body()));
    TAG_LIST found;
    ASSERT_EQ(static_cast<IJTopoProxy*>(sel.object)->GetEntities(&found, nullptr, 0), S_OK);
    ASSERT_EQ(found.ValidCount(), 1);
    EXPECT_EQ(found[0], stepAtX0(Body()));
    EXPECT_NEAR(BodyVolume(found[0]), 30 * 5 * kTan5, 1e-6);  // its area
}

// Under debug flag 5 the report, the body dumps and the "FAILED" file go to
// the private diagnostics directory.
TEST_F(Draft, ReportUnderDebugFlag5) {
    ASSERT_EQ(setenv("TARNBROOK_DEBUG_FLAGS", "5", 1), 0);
    Spec s;
    s.sets = {Sides()};
    s.angles = {70 * kDeg};  // refused: the report ends in FAILED
    RecomputeResult r = Run(s);
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    const std::string& dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    bool report = false, failed = false, dump = false;
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("taper", 0) != 0) continue;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".Rep") {
            report = true;
            std::ifstream in(e.path());
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        failed = failed || name.find(".RepFAILED") != std::string::npos;
        dump = dump || name.find(".kxt_txt") != std::string::npos;
    }
    EXPECT_TRUE(report);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(dump);
    EXPECT_NE(text.find("FUNCTION NAME : GM_FACE_taper"), std::string::npos);
    EXPECT_NE(text.find("Draft/Taper FAILED with ERROR code"), std::string::npos);
    EXPECT_NE(text.find("\tmethod : GM_taper_method_isocline_c"), std::string::npos);
}

// More than 1024 faces in one group: a comb of 513 fins.
TEST_F(Draft, CombOfMoreThan1024FacesIsDrafted) {
    std::vector<GM_vector_t> pts;
    const int fins = 513;
    const double width = 2.0 * fins + 1.0;
    // centred on the origin so the comb stays inside the model box
    const double o = -width / 2;
    pts.push_back({{o, 0, 0}});
    pts.push_back({{o + width, 0, 0}});
    pts.push_back({{o + width, 0, 1}});
    for (int i = fins - 1; i >= 0; --i) {
        const double x = o + 2.0 * i + 1.0;
        pts.push_back({{x + 1, 0, 1}});
        pts.push_back({{x + 1, 0, 6}});
        pts.push_back({{x, 0, 6}});
        pts.push_back({{x, 0, 1}});
    }
    pts.push_back({{o, 0, 1}});
    pts.push_back({{o, 0, 0}});
    GM_tag_t comb = 0;
    ASSERT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &comb), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(comb, GM_vector_t{{0, 2, 0}}, nullptr), GM_ERR_OK);
    TAG_LIST sides;
    for (int f : Faces(comb)) {
        const GM_vector_t n = Normal(f);
        GM_box_t box{};
        GM_TOPOL_find_box(f, &box);
        if (std::abs(std::abs(n.coord[0]) - 1) < 1e-9 && box.coord[2] > 1 - 1e-9) sides.Add(f);
    }
    ASSERT_EQ(sides.ValidCount(), 2 * fins);
    DraftFaceSet set[1];
    set[0].angle = 1 * kDeg;
    set[0].faces = sides;
    ExtentProfilePlane plane{};
    plane.origin = tagGPosition{0, 0, 1};
    plane.normal = tagGUnitVector{0, 0, 1};
    plane.xDirection = tagGUnitVector{1, 0, 0};
    const double before = BodyVolume(comb);
    TAG_LIST modified;
    ASSERT_EQ(JMApplyDraftToFaces(doc_->Domain(), comb, 1, set, &plane, 1, nullptr, 86, 44, 44, 0, 0, 1, &modified), 0);
    // each fin narrows by tan(1 deg) * 5 at its top on both sides
    EXPECT_NEAR(BodyVolume(comb), before - fins * 2 * (std::tan(1 * kDeg) * 25 / 2) * 2, 1e-3);
    EXPECT_TRUE(BodyIsValid(comb));
    EXPECT_GE(modified.ValidCount(), 2 * fins);
}

// A face made at a reference edge that carries a persistent-name token is
// bound-named "DraftBndFunc" with the key {1, 2, token little-endian}; an
// edge without a token leaves the face alone.
TEST_F(Draft, BoundNameOfAFaceAtATokenEdge) {
    unsigned char key[6];
    DraftBoundNameKey(0x0a0b0c0d, key);
    const unsigned char expected[6] = {1, 2, 0x0d, 0x0c, 0x0b, 0x0a};
    EXPECT_TRUE(std::equal(key, key + 6, expected));

    const int face = Sides()[0];
    const int edge = Edges(face)[0];
    EXPECT_EQ(JMAttributeDraftFace(doc_->Domain(), block_->NamingId(), face, edge), 1);  // no token
    int attdef = 0;
    ASSERT_NE(JMMonikerTableGetAttribDef(&attdef), 0);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(edge, attdef, &attrib), GM_ERR_OK);
    const int values[2] = {edge, 0x0a0b0c0d};
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 2, values), GM_ERR_OK);
    NmRemoveNames(face, 1);
    ASSERT_EQ(JMAttributeDraftFace(doc_->Domain(), 7, face, edge), S_OK);
    int kind = 0;
    ASSERT_EQ(NmAskNameKind(face, &kind), 0);
    EXPECT_EQ(kind, NmRoleBound);
}

// Step drafts about the edges where the sides were split at z = 5, with the
// draft plane at z = 0. The pieces behind the parting edges (below them)
// are drafted along the draw direction by the set's angle; the others keep
// their second angle, 0 here. Type 156 makes the edges normal edges: each
// lower piece turns about its edge and widens downwards. Type 108 turns the
// lower pieces about the plane: they narrow upwards, leave the edges (which
// stay with the upper pieces) and a step face, a ring at z = 5 facing down,
// joins them.
TEST_F(Draft, StepDraftAboutPartingEdges) {
    struct Case {
        int type;
        double volume;
        int faces;
    } cases[] = {{156, 6000 + 6000 + 2 * kTan5 * 70 * 12.5 + 4 * kTan5 * kTan5 * 125 / 3, 10},
                 {108, 6000 + 6000 - 2 * kTan5 * 70 * 12.5 + 4 * kTan5 * kTan5 * 125 / 3, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SetUp();
        GM_track_r_t imp{};
        int sheet = 0;
        ASSERT_EQ(GM_FACE_ask_body(SheetAtZ5(), &sheet), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_imprint_body(Body(), sheet, nullptr, &imp), GM_ERR_OK);
        GM_imprint_r_f(&imp);
        ASSERT_EQ(BodyFaceCount(Body()), 10);
        std::vector<int> pieces, parting;
        for (int f : Faces(Body())) {
            if (std::abs(Normal(f).coord[2]) > 0.5) continue;
            pieces.push_back(f);
            for (int e : Edges(f)) {
                GM_box_t box{};
                GM_TOPOL_find_box(e, &box);
                if (std::abs(box.coord[2] - 5) < 1e-9 && std::abs(box.coord[5] - 5) < 1e-9 &&
                    std::find(parting.begin(), parting.end(), e) == parting.end())
                    parting.push_back(e);
            }
        }
        ASSERT_EQ(pieces.size(), 8u);
        ASSERT_EQ(parting.size(), 4u);
        auto table = NewTable();
        Spec s;
        s.sets = {pieces};
        s.angles = {5 * kDeg};
        s.parting = parting;
        s.options = {88, double(c.type), 91};
        ComPtr<HostFeature> f = doc_->AddFeature("Draft", 70, -1);
        f->SetMonikerTable(table.Get());
        f->SetRecompute("JMAddDraftAssocFuntionEx", Args(f.Get(), s));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-3);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(BodyIsValid(Body()));
        for (int e : parting) EXPECT_TRUE(DraftAlive(e));
    }
}

// The worker as holes and threads call it: one set, a split draft about
// the plane, draft level 1 (the vertex form of the side test, tolerance
// 1e-5), the modified faces handed back.
TEST_F(Draft, WorkerAtLevelOneHandsBackTheModifiedFaces) {
    for (int reverse : {0, 1}) {
        SCOPED_TRACE(reverse);
        SetUp();
        DraftFaceSet set[1];
        set[0].angle = set[0].secondAngle = 5 * kDeg;
        for (int f : Sides()) set[0].faces.Add(f);
        ExtentProfilePlane plane{};
        plane.origin = tagGPosition{0, 0, 5};
        plane.normal = tagGUnitVector{0, 0, 1};
        plane.xDirection = tagGUnitVector{1, 0, 0};
        TAG_LIST modified;
        ASSERT_EQ(JMApplyDraftToFaces(doc_->Domain(), Body(), 1, set, &plane, 1, nullptr, 86, 90, 44,
                                      block_->NamingId(), reverse, 1, &modified),
                  0);
        EXPECT_NEAR(BodyVolume(Body()), reverse ? kSplitDown : kSplitUp, 1e-3);
        EXPECT_EQ(BodyFaceCount(Body()), 10);
        EXPECT_EQ(modified.ValidCount(), 8);  // the eight halves; neighbours only at level 0
        EXPECT_TRUE(BodyIsValid(Body()));
    }
    DraftFaceSet none[1];
    EXPECT_EQ(JMApplyDraftToFaces(doc_->Domain(), Body(), 0, none, nullptr, 1, nullptr, 86, 44, 44, 0, 0, 1, nullptr),
              9999);
}

TEST_F(Draft, ElevenInputsPostOnceWithoutRecords) {
    Spec s;
    s.sets = {Sides()};
    s.angles = {5 * kDeg};
    s.inputs = 11;
    const std::size_t before = FsGetPostings().size();
    RecomputeResult r = Run(s);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    ASSERT_EQ(FsGetPostings().size(), before + 1);
    EXPECT_TRUE(FsGetPostings().back().records.empty());
    EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
}

// A taper the kernel refuses: the sides would cross inside the block. It
// posts 45, which the feature's error status is told as well.
TEST_F(Draft, RefusedTaperLeavesThePartAsItWas) {
    Spec s;
    s.sets = {Sides()};
    s.angles = {70 * kDeg};
    const int body = Body();
    const std::vector<int> faces = Faces(body);
    ComPtr<HostFeature> draft;
    RecomputeResult r = Run(s, std::addressof(draft));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 45);
    EXPECT_EQ(draft->ErrorStatus(), 45);
    EXPECT_EQ(Body(), body);
    EXPECT_EQ(Faces(body), faces);
    EXPECT_NEAR(BodyVolume(body), 12000.0, 1e-6);
}

TEST_F(Draft, TwoSetsOnTwoBodiesPostTwoRecords) {
    int other = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &other), GM_ERR_OK);
    GM_tag_t t = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{100, 0, 0}}, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(other, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    Spec s;
    s.sets = {Sides(), Sides(other)};
    s.angles = {5 * kDeg, 5 * kDeg};
    RecomputeResult r = Run(s);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    ASSERT_EQ(FsGetPostings().back().records.size(), 2u);
    EXPECT_NEAR(BodyVolume(Body()), kNarrow, 1e-3);
    EXPECT_NEAR(BodyVolume(other), kNarrow, 1e-3);
}

// ---- the legacy draft ---------------------------------------------------------------------------

TEST_F(Draft, LegacyDraftDecidesTheSenseFromTheFaces) {
    const std::vector<int> sides = Sides();
    // the side faces lie above a plane at z = -5: reversed; below one at 15: not
    for (auto [z, reversed] : {std::pair<double, int>{-5, 1}, {15, 0}}) {
        ExtentProfilePlane p{};
        p.origin = tagGPosition{0, 0, z};
        p.normal = tagGUnitVector{0, 0, 1};
        p.xDirection = tagGUnitVector{1, 0, 0};
        TAG_LIST faces;
        for (int f : sides) faces.Add(f);
        EXPECT_EQ(IsDraftPlaneReversedForFaces(&p, &faces), reversed) << z;
        // a face parallel to the plane decides nothing
        TAG_LIST top;
        for (int f : Faces(Body()))
            if (Normal(f).coord[2] > 0.5) top.Add(f);
        EXPECT_EQ(IsDraftPlaneReversedForFaces(&p, &top), 0);
    }
    EXPECT_EQ(Faces(Body()).size(), 6u);  // nothing left behind

    auto f = doc_->AddFeature("Draft", 70, -1);
    auto a = std::make_unique<ArgTable>(7);
    a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
    a->List(2, {Val(5 * kDeg)}).List(3, {Sel(sides)}).Value(4, 5.0);
    auto plane = PlaneAt(-5);
    a->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    f->SetRecompute("JMAddDraftAssocFuntion", std::move(a));
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // reversed: drawn against the normal, so the sides widen upwards about z = -5
    EXPECT_NEAR(BodyVolume(Body()), Frustum(kTan5, 0, 10, -5), 1e-3);

    auto g = doc_->AddFeature("Draft", 70, -1);
    auto six = std::make_unique<ArgTable>(6);
    six->Set(0, static_cast<IJFeature*>(g.Get()), IJFeature::iid);
    g->SetRecompute("JMAddDraftAssocFuntion", std::move(six));
    r = doc_->Recompute(g.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
}

// The legacy draft refuses an angle that is no finite number as unreadable
// (706) and leaves the 12000 block as it was.
TEST_F(Draft, LegacyDraftRefusesAnglesThatAreNoNumber) {
    const std::vector<int> sides = Sides();
    const int body = Body();
    const std::vector<int> faces = Faces(body);
    for (double angle : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(angle);
        auto f = doc_->AddFeature("Draft", 70, -1);
        auto a = std::make_unique<ArgTable>(7);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        a->Set(1, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        a->List(2, {Val(angle)}).List(3, {Sel(sides)}).Value(4, 5.0);
        auto plane = PlaneAt(0);
        a->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        f->SetRecompute("JMAddDraftAssocFuntion", std::move(a));
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 706);
        EXPECT_EQ(Body(), body);
        EXPECT_EQ(Faces(body), faces);
        EXPECT_NEAR(BodyVolume(body), 12000.0, 1e-6);
    }
}

// ---- pivot curve and auto-dimension ----------------------------------------------------------------

TEST_F(Draft, PivotCurveLeavesThePartAndGivesLineAndLeg) {
    const int body = Body();
    const std::vector<int> faces = Faces(body);
    const int x0 = Sides()[0];  // normal -x
    auto plane = PlaneAt(-5);  // below the face: the face lies against -N
    for (int type : {44, 90, 108, 156}) {
        SCOPED_TRACE(type);
        auto sel = doc_->AddSelection({x0});
        GcLineRecord pivot{}, leg{};
        GcGeometryHandle curve{};
        int side = -1;
        ASSERT_EQ(JMGetDraftPivotCurve(static_cast<IJRefPlane*>(plane.Get()), nullptr,
                                       static_cast<IJTopoProxy*>(sel.Get()), 86, type, &pivot, &leg, &curve, &side),
                  S_OK);
        // (-N) x n with N = +z and n = -x: +y
        EXPECT_NEAR(pivot.direction.y, 1.0, 1e-9);
        EXPECT_NEAR(pivot.point.z, -5.0, 1e-9);
        EXPECT_NEAR(leg.direction.z, -1.0, 1e-12);
        const double l = leg.end;
        EXPECT_GE(l, 15.0 - 1e-9);
        EXPECT_NEAR(leg.start, (type == 90 || type == 108) ? 0.0 : -l, 1e-12);
        EXPECT_EQ(curve.type, GcRecordLine);
        EXPECT_EQ(side, 0);
        EXPECT_EQ(JMFreeDraftPivotCurve(curve), S_OK);
    }
    // kind 88: the face's straight parting edge is the pivot, G its middle
    int bottom = 0;
    for (int e : BottomEdges())
        for (int g : Edges(x0))
            if (e == g) bottom = e;
    ASSERT_NE(bottom, 0);
    auto sel = doc_->AddSelection({x0});
    auto edges = doc_->AddSelection({bottom});
    GcLineRecord pivot{}, leg{};
    GcGeometryHandle curve{};
    ASSERT_EQ(JMGetDraftPivotCurve(static_cast<IJRefPlane*>(plane.Get()), static_cast<IJTopoProxy*>(edges.Get()),
                                   static_cast<IJTopoProxy*>(sel.Get()), 88, 108, &pivot, &leg, &curve, nullptr),
              S_OK);
    EXPECT_NEAR(pivot.point.x, 0.0, 1e-9);
    EXPECT_NEAR(pivot.point.y, 15.0, 1e-6);
    EXPECT_NEAR(pivot.point.z, 0.0, 1e-9);
    EXPECT_NEAR(leg.end, 15.0, 1e-6);
    EXPECT_NEAR(leg.start, 0.0, 1e-12);
    EXPECT_EQ(JMFreeDraftPivotCurve(curve), S_OK);
    EXPECT_EQ(Faces(body), faces);
    EXPECT_NEAR(BodyVolume(body), 12000, 1e-9);
    EXPECT_EQ(JMGetDraftPivotCurve(nullptr, nullptr, nullptr, 86, 44, nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
}

TEST_F(Draft, AutoDimensionWritesArcAndPlane) {
    auto dim = doc_->AddArc();
    auto plane = PlaneAt(0);
    const int x0 = Sides()[0];
    auto make = [&](double angle, std::uint32_t flags) {
        auto a = std::make_unique<ArgTable>(9);
        a->Set(0, static_cast<IJArc*>(dim.Get()), IJArc::iid);
        const ArgTable::Ref set = Sel({x0});
        a->Set(1, set.object, set.iid, flags);
        a->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, flags);
        a->Value(3, 5.0, flags).Value(4, angle, flags);
        a->List(6, {Val(86), Val(44), Val(91)});
        a->IntWord(8, 0);
        return a;
    };
    auto out = ComMake<HostOutput>();
    // nothing modified: nothing is called
    EXPECT_EQ(make(5 * kDeg, 0)->Call("JMCreateAngularAutoDimensionForDraft", out.Get()), S_OK);
    EXPECT_FALSE(dim->HasArc());
    EXPECT_EQ(make(5 * kDeg, AssocArgModified)->Call("JMCreateAngularAutoDimensionForDraft", out.Get()), S_OK);
    ASSERT_TRUE(dim->HasArc());
    ASSERT_TRUE(dim->HasPlane());
    double sweep = std::abs(dim->Arc().endAngle - dim->Arc().startAngle);
    sweep = std::min(sweep, 2 * M_PI - sweep);
    EXPECT_NEAR(sweep, 5 * kDeg, 1e-9);
    EXPECT_GT(dim->Arc().radius, 0.0);
    // an angle below 1e-11: both ends at A
    EXPECT_EQ(make(0.0, AssocArgModified)->Call("JMCreateAngularAutoDimensionForDraft", out.Get()), S_OK);
    EXPECT_NEAR(dim->Arc().startAngle, dim->Arc().endAngle, 1e-12);
    // a parent that failed
    EXPECT_EQ(make(5 * kDeg, AssocArgModified | AssocArgParentFailed)
                  ->Call("JMCreateAngularAutoDimensionForDraft", out.Get()),
              JM_E_RECOMPUTE_FAILED);
    // kinds 20 and 21: the profile gives the lines; the leg along its normal
    auto profiled = std::make_unique<ArgTable>(9);
    profiled->Set(0, static_cast<IJArc*>(dim.Get()), IJArc::iid, AssocArgForceCompute);
    profiled->Set(2, static_cast<IJProfile*>(profile_.Get()), IJProfile::iid);
    profiled->Value(4, 5 * kDeg);
    profiled->Value(5, 1.0);  // direction flag 1: the normal reversed
    profiled->IntWord(8, 20);
    EXPECT_EQ(profiled->Call("JMCreateAngularAutoDimensionForDraft", out.Get()), S_OK);
    EXPECT_NEAR(dim->Plane().origin[0], 0.0, 1e-12);  // the profile's start
    EXPECT_NEAR(dim->Arc().radius, 40.0 / 3, 1e-9);   // a third of the profile's extent
    // a dimension kind that does not fit an int is refused
    profiled->IntWord(8, std::intptr_t(1) << 40);
    EXPECT_EQ(profiled->Call("JMCreateAngularAutoDimensionForDraft", out.Get()), E_INVALIDARG);
    ArgTable eight(8);
    EXPECT_EQ(eight.Call("JMCreateAngularAutoDimensionForDraft", out.Get()), E_INVALIDARG);
}

}  // namespace


namespace {

// A result that fails the check before posting: the four sides of the block
// drafted 5 degrees wider, with a fault put into the body it would post.
class DraftResultFaults : public Draft, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(DraftResultFaults, FailWithTheBlockAsItWas) {
    Spec s;
    s.sets = {Sides()};
    s.angles = {5 * kDeg};
    s.side = 4.0;
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return Body(); }, [&] { return Run(s); });
}

INSTANTIATE_TEST_SUITE_P(Faults, DraftResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
