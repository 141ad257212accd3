// Sections of the lofted features beyond profiles and picked face loops: a
// section given as an intersection curve (the curve where a tilted plane
// cuts a cylinder, lofted through the trimmed plane sheet), and the check
// of a section wire against the start of its profile.
#include <gtest/gtest.h>

#include "body_checks.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/moniker_table.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "frame/ComServer.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftQueries.h"
#include "loft/LoftedFeature.h"
#include "loft/LoftVertexAttributes.h"
#include "loft_test_kit.h"
#include "test_numbers.h"

using namespace tbhost;
using namespace lofttest;

namespace {

// The construction cylinder: radius 8 about the vertical line through
// (20, 20), from z = 0 to z = 60; the part is a 40 x 40 x 10 block.
constexpr double kRadius = 8, kAxisX = 20, kAxisY = 20, kBlockHeight = 10;
// The cutting planes rise by 1 for every 2 along x (tan 0.5 from level).
constexpr double kSlope = 0.5;

class IntersectionCurveLoft : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(40, 40);
        block_ = doc_->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, kBlockHeight);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;

        ASSERT_EQ(GM_TEST_make_cylinder(kRadius, 60, &cylinder_), GM_ERR_OK);
        int move = 0;
        ASSERT_EQ(GM_TEST_make_translation(V(kAxisX, kAxisY, 0), &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(cylinder_, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        for (int f : AskTags(GM_BODY_ask_faces, cylinder_)) {
            int surf = 0, cls = 0;
            GM_FACE_ask_surf(f, &surf);
            GM_ENTITY_ask_class(surf, &cls);
            if (cls == GM_CLASS_cyl) lateral_ = f;
        }
        ASSERT_NE(lateral_, 0);
    }

    // The tilted plane through the cylinder's axis at height h.
    static HostPlaneRecord TiltedPlane(double h) {
        const double c = 1 / std::sqrt(1 + kSlope * kSlope), s = kSlope * c;
        return MakePlaneRecord(tagGPosition{kAxisX, kAxisY, h}, tagGVector{-s, 0, c}, tagGVector{c, 0, s});
    }

    // The curve where the plane cuts the cylinder's side, as an intersection
    // curve feature (type 36: the side face against the reference plane)
    // owning a wire of it, named for it; the selection of the curve's edge.
    ComPtr<HostSelection> CurveSection(double h, const std::vector<int>& operand1 = {},
                                       const std::vector<int>& operand2 = {}) {
        const HostPlaneRecord record = TiltedPlane(h);
        GM_PLANE_sf_t sf{};
        sf.basis_set.location = V(record.origin[0], record.origin[1], record.origin[2]);
        sf.basis_set.axis = V(record.normal[0], record.normal[1], record.normal[2]);
        sf.basis_set.ref_direction = V(record.xDirection[0], record.xDirection[1], record.xDirection[2]);
        int plane = 0, side = 0;
        EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
        EXPECT_EQ(GM_FACE_ask_surf(lateral_, &side), GM_ERR_OK);
        int n = 0;
        int* curves = nullptr;
        GM_interval_t* bounds = nullptr;
        GM_SURF_intersect_surf_o_t o{};
        o.o_t_version = 1;
        EXPECT_EQ(GM_SURF_intersect_surf(side, plane, &o, &n, &curves, &bounds), GM_ERR_OK);
        EXPECT_EQ(n, 1);
        int wire = 0;
        if (n >= 1) {
            EXPECT_EQ(GM_CURVE_make_wire_body(curves[0], bounds[0], &wire), GM_ERR_OK);
        }
        GM_MEMORY_free(curves);
        GM_MEMORY_free(bounds);
        GM_ENTITY_delete(1, &plane);

        auto feature = doc_->AddFeature("Intersection", 36, 1);
        auto first = doc_->AddSelection(operand1.empty() ? std::vector<int>{lateral_} : operand1);
        auto args = std::make_unique<ArgTable>(3);
        args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJTopoProxy*>(first.Get()), IJTopoProxy::iid);
        if (operand2.empty()) {
            auto ref = doc_->AddRefPlane(record);
            args->Set(2, static_cast<IJRefPlane*>(ref.Get()), IJRefPlane::iid);
        } else {
            auto second = doc_->AddSelection(operand2);
            args->Set(2, static_cast<IJTopoProxy*>(second.Get()), IJTopoProxy::iid);
        }
        feature->SetRecompute("JMIntersectionCurveFunction", std::move(args));
        feature->SetArgumentId(124, 1);
        feature->SetArgumentId(125, 2);
        const std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
        // the curve feature names its edges, so that a loft or sweep picking
        // them can enter them in its moniker table
        for (size_t k = 0; k < edges.size(); ++k)
            EXPECT_EQ(NmNameProfileEdge(doc_->Domain(), edges[k], int(k + 1), int(curves_.size() + 1)), S_OK);
        auto curve = doc_->AddSelection(edges);
        curve->SetOwningFeature(static_cast<IJFeature*>(feature.Get()));
        curves_.push_back(feature);
        return curve;
    }

    static ArgTable::Ref Ref(const ComPtr<HostSelection>& s) {
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }

    ComPtr<HostFeature> Loft(int version, const std::vector<ArgTable::Ref>& sections) {
        auto f = doc_->AddFeature("Loft", 19, version);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, sections).List(3, {});
        args->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
        args->List(17, {});
        f->SetRecompute("JMLoftedProtrusionFunction", std::move(args));
        return f;
    }

    // A multi-section protrusion (type 21) along the path profile through
    // the sections, its picked edges named through its moniker table.
    ComPtr<HostFeature> MultiSweep(int version, const ComPtr<HostProfile>& path,
                                   const std::vector<ArgTable::Ref>& sections) {
        auto f = doc_->AddFeature("Sweep", 21, version);
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
        ComPtr<IUnknown> table;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, table.AsOut()), S_OK);
        f->SetMonikerTable(table.Get());
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(path.Get()), IJProfile::iid, 0}});
        args->List(3, sections).List(4, {});
        args->Value(7, 127).Value(10, 44).Value(13, 44);
        f->SetRecompute("JMMultiSweepProtrusionFunction", std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
    std::vector<ComPtr<HostFeature>> curves_;
    int cylinder_ = 0, lateral_ = 0;
};

struct CurveLoftCase {
    const char* name;
    int version;
    std::vector<double> heights;  // where the planes cross the axis, bottom to top
};
void PrintTo(const CurveLoftCase& c, std::ostream* os) { *os << c.name; }

class CurveLoftCases : public IntersectionCurveLoft, public ::testing::WithParamInterface<CurveLoftCase> {};

// The lowest ellipse lies inside the block, the highest above it: the loft
// through ellipses of one cylinder is that cylinder between the planes,
// and the block grows by the cylinder between its top and the highest
// plane, pi r^2 (h - 10) (the plane is symmetric about the axis point).
// Before version 19 the end sections are made from their curves; from it
// they become wires with faces of their own, and a middle section is made
// from its curve.
TEST_P(CurveLoftCases, BlockGrowsByTheCylinderUpToTheTopPlane) {
    const CurveLoftCase& c = GetParam();
    const int before = Body();
    std::vector<int> bodies = PartitionBodies(doc_->Partition());
    std::vector<ComPtr<HostSelection>> keep;
    std::vector<ArgTable::Ref> sections;
    for (double h : c.heights) {
        keep.push_back(CurveSection(h));
        sections.push_back(Ref(keep.back()));
    }
    bodies = PartitionBodies(doc_->Partition());
    auto f = Loft(c.version, sections);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, before);
    ASSERT_EQ(Body(), before);
    EXPECT_TRUE(KernelBodyValid(before));
    const double top = c.heights.back();
    EXPECT_NEAR(BodyVolume(before), 16000 + kPi * kRadius * kRadius * (top - kBlockHeight), 1e-3);
    // the block's six faces (its top with a hole), the cylinder's side and
    // the top ellipse
    EXPECT_EQ(BodyFaceCount(before), 8);
    // every face is named, the new ones for this feature
    const auto names = SortedFaceNames(before);
    EXPECT_EQ(names.size(), 8u);
    for (const auto& n : names) EXPECT_FALSE(n.empty());
    // no section body is left behind
    EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CurveLoftCases,
    ::testing::Values(CurveLoftCase{"two_ends_from_their_curves", 18, {5, 40}},
                      CurveLoftCase{"middle_from_its_curve", 30, {5, 22.5, 40}}),
    [](const ::testing::TestParamInfo<CurveLoftCase>& i) { return std::string(i.param.name); });

// A curve whose operands give no sheet (faces of a small block far away,
// which the curve cannot be imprinted on) cannot make a middle section:
// 171, and the part is as it was.
TEST_F(IntersectionCurveLoft, CurveWithoutUsableOperands) {
    int far = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &far), GM_ERR_OK);
    int move = 0;
    ASSERT_EQ(GM_TEST_make_translation(V(200, 200, 200), &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(far, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    const std::vector<int> farFaces = AskTags(GM_BODY_ask_faces, far);
    const std::vector<int> side1{farFaces[0]}, side2{farFaces[1]};
    const int before = Body();
    const auto names = SortedFaceNames(before);
    const double volume = BodyVolume(before);

    auto low = CurveSection(5), high = CurveSection(40);
    auto middle = CurveSection(22.5, side1, side2);
    const std::vector<int> bodies = PartitionBodies(doc_->Partition());
    auto f = Loft(30, {Ref(low), Ref(middle), Ref(high)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 171);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(BodyVolume(before), volume, 1e-9);
    EXPECT_EQ(SortedFaceNames(before), names);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
}

// A multi-section sweep before version 23 makes an intersection-curve
// section from the curve's operands on its skinning route: a middle curve
// whose operands give no sheet fails with 171 and the part stays as it was.
TEST_F(IntersectionCurveLoft, MultiSweepCurveSectionWithoutUsableOperands) {
    int far = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &far), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(V(200, 200, 200), &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(far, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    const std::vector<int> farFaces = AskTags(GM_BODY_ask_faces, far);
    const int before = Body();
    const auto names = SortedFaceNames(before);
    auto low = CurveSection(5), middle = CurveSection(22.5, {farFaces[0]}, {farFaces[1]}), high = CurveSection(40);
    auto path =
        doc_->AddProfile(MakePlaneRecord(tagGPosition{kAxisX, kAxisY, 5}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    path->Line({kAxisX, kAxisY, 5}, {kAxisX, kAxisY, 40});
    const std::vector<int> bodies = PartitionBodies(doc_->Partition());

    auto f = MultiSweep(20, path, {Ref(low), Ref(middle), Ref(high)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 171);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(Body(), before);
    EXPECT_NEAR(BodyVolume(before), 16000, 1e-9);
    EXPECT_EQ(SortedFaceNames(before), names);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
}

// A multi-section sweep before version 23 through intersection-curve
// sections, skinned up the cylinder's axis: its tool is the cylinder
// between the lowest and the highest plane, and the block grows by the
// cylinder above its top, pi r^2 (40 - 10). Every face is named, and the
// names come back when the path is lengthened below the lowest section
// and the part regenerates.
struct CurveSweepCase {
    const char* name;
    std::vector<double> heights;  // planes given as curves, bottom to top
};
void PrintTo(const CurveSweepCase& c, std::ostream* os) { *os << c.name; }

class CurveSweepCases : public IntersectionCurveLoft, public ::testing::WithParamInterface<CurveSweepCase> {};

TEST_P(CurveSweepCases, BlockGrowsByTheCylinderUpToTheTopPlane) {
    const CurveSweepCase& c = GetParam();
    const int before = Body();
    std::vector<ComPtr<HostSelection>> keep;
    std::vector<ArgTable::Ref> sections;
    for (double h : c.heights) {
        keep.push_back(CurveSection(h));
        sections.push_back(Ref(keep.back()));
    }
    const double bottom = c.heights.front(), top = c.heights.back();
    auto path =
        doc_->AddProfile(MakePlaneRecord(tagGPosition{kAxisX, kAxisY, bottom}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    path->Line({kAxisX, kAxisY, bottom}, {kAxisX, kAxisY, top});
    const std::vector<int> bodies = PartitionBodies(doc_->Partition());
    auto f = MultiSweep(20, path, sections);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_EQ(Body(), before);
    EXPECT_TRUE(KernelBodyValid(before));
    const double grown = 16000 + kPi * kRadius * kRadius * (top - kBlockHeight);
    EXPECT_NEAR(BodyVolume(before), grown, 1e-3);
    // the block's six faces (its top with a hole), the cylinder's side and
    // the top ellipse, every one named
    EXPECT_EQ(BodyFaceCount(before), 8);
    const auto names = SortedFaceNames(before);
    ASSERT_EQ(names.size(), 8u);
    for (const auto& n : names) EXPECT_FALSE(n.empty());
    EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
    // the picked curve edges lent their tokens for the names only
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, before);
    for (const auto& curve : keep) {
        TAG_LIST picked;
        ASSERT_EQ(curve->GetEntities(&picked, nullptr, 0), S_OK);
        for (int k = 0; k < picked.Count(); ++k) edges.push_back(picked[k]);
    }
    for (int e : edges) {
        int token = 0;
        EXPECT_NE(JMAttributeHasTokenAttribute(e, &token, nullptr), 0) << "edge " << e;
    }

    // the path now runs 5 past the highest section, and the skin with it
    ASSERT_TRUE(path->Reshape(1, {kAxisX, kAxisY, bottom}, {kAxisX, kAxisY, top + 5}));
    RecomputeResult again = doc_->Regenerate(f.Get());
    ASSERT_EQ(again.status, S_OK) << "feature error " << again.featureError;
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_NEAR(BodyVolume(Body()), grown + kPi * kRadius * kRadius * 5, 1e-3);
    EXPECT_EQ(SortedFaceNames(Body()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CurveSweepCases,
    ::testing::Values(CurveSweepCase{"two_ends_from_their_curves", {5, 40}},
                      CurveSweepCase{"middle_from_its_curve", {5, 22.5, 40}}),
    [](const ::testing::TestParamInfo<CurveSweepCase>& i) { return std::string(i.param.name); });

// Which edge sets are made from their intersection curves, the feature
// errors of a curve section that fails, and which types and versions check
// their sections against their profiles.
TEST(IntersectionCurveSection, Decisions) {
    constexpr HRESULT kNothing = (HRESULT)0x807B0057, kEqual = (HRESULT)0x807B0058;
    struct Row {
        unsigned type;
        bool onFaces;
        HRESULT enclosed;
        bool singleClosed;
        bool fromCurve;
    };
    const Row rows[] = {
        {19, false, kNothing, false, true},  // wireframe edges
        {19, true, S_OK, false, false},      // a loop around faces
        {19, true, 1, false, false},         // an open chain on faces
        {19, true, kEqual, false, false},    {19, true, kNothing, false, true},
        {109, true, kNothing, true, false},  // one closed edge of the loft-based surface
        {109, true, kNothing, false, true},  {42, true, kNothing, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " on faces " << r.onFaces << " answer " << std::hex
                                        << r.enclosed);
        EXPECT_EQ(loft::UsesIntersectionCurve(r.type, r.onFaces, r.enclosed, r.singleClosed), r.fromCurve);
    }
    EXPECT_EQ(loft::CurveSectionError((HRESULT)0x807B0056), 168);
    EXPECT_EQ(loft::CurveSectionError(kNothing), 169);
    EXPECT_EQ(loft::CurveSectionError(kEqual), 170);
    EXPECT_EQ(loft::CurveSectionError(E_FAIL), 171);
    struct Gate {
        unsigned type, version;
        bool sweep, checked;
    };
    const Gate gates[] = {{42, 9, false, false}, {42, 10, false, true}, {19, 30, false, false},
                          {109, 30, false, false}, {21, 0, true, true}, {43, 5, true, true}};
    for (const Gate& g : gates) {
        SCOPED_TRACE(testing::Message() << "type " << g.type << " v" << g.version);
        EXPECT_EQ(loft::ChecksSectionsAgainstProfiles(g.type, g.version, g.sweep), g.checked);
    }
}

// ---- a section wire against its profile ----------------------------------------------

// An open polyline wire through the points.
int LoftedSectionsPolyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

TAG_LIST EdgesOf(int body) {
    TAG_LIST list;
    for (int e : AskTags(GM_BODY_ask_edges, body)) list.Add(e);
    return list;
}

// The wire must have a vertex where its profile starts; the types 42, 43
// and 109 are checked, others only when forced; a refusal is feature error
// 51. Edges whose chain has no start (both ends where an edge ends) refuse;
// a single ring edge passes.
TEST(SectionAgainstProfile, AcceptsAndRefuses) {
    const int square = SquareWire(10, 0);
    const int shifted = SquareWire(12, 0);
    const int ring = FirstEdge(CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 3), 0, 2 * kPi));
    GM_tag_t ringBody = 0;
    GM_EDGE_ask_body(ring, &ringBody);
    // two edges running out of their common vertex: no end starts an edge
    const int outward = LoftedSectionsPolyline({V(0, 0, 0), V(5, 0, 0), V(10, 0, 0)});
    const std::vector<int> outwardEdges = ChainEdges(outward);
    ASSERT_EQ(GM_EDGE_reverse(outwardEdges.front()), GM_ERR_OK);
    TAG_LIST noEdges;
    struct Case {
        const char* name;
        int type;
        bool force;
        int profileWire;  // gives the profile edges
        int sectionWire;
        bool accepted;
    };
    const Case cases[] = {
        {"own wire", 42, false, square, square, true},
        {"other square", 43, false, square, shifted, false},
        {"other square, type 19", 19, false, square, shifted, true},
        {"other square, forced", 19, true, square, shifted, false},
        {"no start", 109, false, outward, outward, false},
        {"ring edge", 109, false, ringBody, shifted, true},
        {"no edges", 42, false, 0, square, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAG_LIST edges = c.profileWire ? EdgesOf(c.profileWire) : noEdges;
        int error = 0;
        const HRESULT hr =
            JMCheckSectionWireAgainstProfile(c.type, nullptr, &edges, c.sectionWire, nullptr, &error, c.force);
        EXPECT_EQ(hr, c.accepted ? S_OK : E_FAIL);
        EXPECT_EQ(error, c.accepted ? 0 : 51);
    }
    // an accepted wire is marked from the start: {edge, 4} where it leaves
    int start = 0;
    for (int v : AskTags(GM_BODY_ask_vertices, square))
        if (Dist(At(v), P(-5, -5, 0)) < 1e-9) start = v;
    ASSERT_NE(start, 0);
    int count = 10, edges[10], codes[10];
    ASSERT_EQ(loft::GetLoftVertexAttributes(start, &count, edges, codes), S_OK);
    EXPECT_NE(std::find(codes, codes + count, 4), codes + count);
}

// The profile object's own start: a square profile's wire passes, the wire
// of a larger square does not.
TEST(SectionAgainstProfile, ProfileObjectGivesTheStart) {
    auto doc = HostDocument::Create();
    auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{-5, -5, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Rectangle(10, 10);
    IUnknown* profile = static_cast<IJProfile*>(p.Get());
    int error = 0;
    EXPECT_EQ(JMCheckSectionWireAgainstProfile(43, profile, nullptr, SquareWire(10, 0), nullptr, &error, false), S_OK);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(JMCheckSectionWireAgainstProfile(43, profile, nullptr, SquareWire(12, 0), nullptr, &error, false),
              E_FAIL);
    EXPECT_EQ(error, 51);
}

}  // namespace
