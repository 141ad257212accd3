// Loft inputs: the kinds of section inputs, tangent continuity of guide
// wires (and the kernel's tangent-continuous chains under it), rubber faces,
// end wires and the tangency marks of end-section edges.
#include "loft_test_kit.h"

#include <gmkernel/gm_wire.h>
#include <host/host.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftEndConditions.h"
#include "loft/LoftInputs.h"
#include "loft/LoftedFeature.h"

using namespace lofttest;
using namespace tbhost;

namespace {

// An open polyline wire through the points.
int LoftInputsPolyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

// A wire of a line from (-10, 0, 0) to the origin followed by a quarter
// circle of radius 10 round (0, 10, 0): tangent where they meet.
int LineThenArc() {
    const int w = LoftInputsPolyline({V(-10, 0, 0), V(0, 0, 0)});
    const int circle = Circle(P(0, 10, 0), V(0, 0, 1), V(0, -1, 0), 10);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(w, circle, GM_interval_t{{0, std::acos(-1.0) / 2}}, 1e-6, 0, nullptr,
                                        nullptr, nullptr, nullptr),
              GM_ERR_OK);
    return w;
}

std::vector<int> Edges(int body) { return AskTags(GM_BODY_ask_edges, body); }

int TagAttributes(const std::vector<int>& edges) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    int n = 0;
    for (int e : edges) {
        std::vector<int> a;
        EXPECT_EQ(pf::EntityAskAttribs(e, attdef, a), GM_ERR_OK);
        n += (int)a.size();
    }
    return n;
}

// Sets a named option for the scope of one test.
struct NamedOption {
    std::string var;
    NamedOption(const char* name, const char* value) : var("TARNBROOK_OPTION_") {
        var += name;
        setenv(var.c_str(), value, 1);
    }
    ~NamedOption() { unsetenv(var.c_str()); }
};

}  // namespace

// The chain of edges tangent continuous with an edge: through smooth joints
// only, either way along the wire; bad tolerances refused.
TEST(LoftInputs, KernelTangentContinuousChain) {
    const int smooth = LineThenArc();
    const std::vector<int> edges = Edges(smooth);
    ASSERT_EQ(edges.size(), 2u);
    for (int from : edges) {
        std::vector<int> chain;
        ASSERT_EQ(pf::EdgeFindG1Edges(from, 1e-6, chain), GM_ERR_OK);
        ASSERT_EQ(chain.size(), 2u);
        EXPECT_EQ(chain[0], from);
    }
    // a square: every corner breaks the chain, unless the tolerance takes
    // in a right angle
    const int square = SquareWire(10, 0);
    const int first = Edges(square)[0];
    std::vector<int> chain;
    ASSERT_EQ(pf::EdgeFindG1Edges(first, 0.05235987756, chain), GM_ERR_OK);
    EXPECT_EQ(chain, std::vector<int>{first});
    ASSERT_EQ(pf::EdgeFindG1Edges(first, std::acos(-1.0) / 2 + 1e-9, chain), GM_ERR_OK);
    EXPECT_EQ(chain.size(), 4u);
    for (double bad : {-1.0, 4.0, std::nan("")})
        EXPECT_EQ(pf::EdgeFindG1Edges(first, bad, chain), GM_ERR_bad_argument) << bad;
    EXPECT_EQ(pf::EdgeFindG1Edges(square, 0.1, chain), GM_ERR_wrong_class);
}

// One edge is tangent continuous whatever the tolerance; a sharp corner is
// not, unless "FRAMES_TESTING" is set; a smooth line and arc is.
TEST(LoftInputs, WireTangentContinuity) {
    EXPECT_TRUE(IsWireTangentContinuous(LoftInputsPolyline({V(0, 0, 0), V(5, 0, 0)}), 1e-11));
    const int corner = LoftInputsPolyline({V(0, 0, 0), V(5, 0, 0), V(5, 5, 0)});
    EXPECT_FALSE(IsWireTangentContinuous(corner, 0.05235987756));
    {
        NamedOption testing("FRAMES_TESTING", "1");
        EXPECT_TRUE(IsWireTangentContinuous(corner, 0.05235987756));
    }
    EXPECT_TRUE(IsWireTangentContinuous(LineThenArc(), 1e-9));
    // a slight kink passes the guides' 3 degrees but not the strict 1e-11
    const int kink = LoftInputsPolyline({V(0, 0, 0), V(10, 0, 0), V(20, 0.2, 0)});
    EXPECT_TRUE(IsWireTangentContinuous(kink, loft::GuideTangencyTolerance(19, 30)));
    EXPECT_FALSE(IsWireTangentContinuous(kink, loft::GuideTangencyTolerance(109, 30)));
    EXPECT_TRUE(IsWireTangentContinuous(kink, loft::GuideTangencyTolerance(109, 21)));
    // on the sweep route the sweep path itself is held to 1e-11, the paths
    // steering it to 3 degrees; only the first three have an error of their own
    EXPECT_FALSE(IsWireTangentContinuous(kink, loft::SweepPathTangencyTolerance(0)));
    EXPECT_TRUE(IsWireTangentContinuous(kink, loft::SweepPathTangencyTolerance(1)));
    const int errors[] = {113, 114, 115, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(loft::SweepPathTangencyError(k), errors[k]) << k;
}

// A closed wire gets one face and becomes a sheet; an open wire and a point
// are left as they are.
TEST(LoftInputs, RubberFace) {
    int square = SquareWire(10, 0);
    const std::vector<int> edges = Edges(square);
    ASSERT_EQ(AttachRubberFace(&square), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(square, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, square).size(), 1u);
    EXPECT_EQ(Edges(square), edges);
    int open = LoftInputsPolyline({V(0, 0, 0), V(5, 0, 0), V(5, 5, 0)});
    ASSERT_EQ(AttachRubberFace(&open), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_ask_type(open, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    int point = 0;
    ASSERT_EQ(GM_TEST_make_point_body(V(1, 2, 3), &point), GM_ERR_OK);
    EXPECT_EQ(AttachRubberFace(&point), GM_ERR_OK);
}

// End sections of edges: the closed boundary of one face of a solid (every
// edge between two faces) is not made a wire; an open chain, a sheet's
// boundary (edges with one face) or edges of two bodies are.
TEST(LoftInputs, WhetherAnEndSectionBecomesAWire) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const int face = AskTags(GM_BODY_ask_faces, block)[0];
    TAG_LIST loop;
    for (int e : AskTags(GM_FACE_ask_edges, face)) loop.Add(e);
    bool want = true;
    int wire = -1;
    EXPECT_EQ(DoWeWantToCreateWire(&loop, &want, &wire), GM_ERR_OK);
    EXPECT_FALSE(want);
    EXPECT_EQ(wire, 0);

    TAG_LIST chain;
    chain.Add(loop[0]);
    chain.Add(loop[1]);
    ASSERT_EQ(DoWeWantToCreateWire(&chain, &want, &wire), GM_ERR_OK);
    EXPECT_TRUE(want);
    ASSERT_NE(wire, 0);
    EXPECT_EQ(Edges(wire).size(), 2u);

    int sheet = SquareWire(10, 0);
    ASSERT_EQ(AttachRubberFace(&sheet), GM_ERR_OK);
    TAG_LIST boundary;
    for (int e : Edges(sheet)) boundary.Add(e);
    ASSERT_EQ(DoWeWantToCreateWire(&boundary, &want, &wire), GM_ERR_OK);
    EXPECT_TRUE(want);
    ASSERT_NE(wire, 0);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
}

// Edges that each border one face are marked with that face; edges between
// two faces stop the marking and leave no mark behind.
TEST(LoftInputs, TangencyMarks) {
    int sheet = SquareWire(10, 0);
    ASSERT_EQ(AttachRubberFace(&sheet), GM_ERR_OK);
    const int face = AskTags(GM_BODY_ask_faces, sheet)[0];
    TAG_LIST edges, attributes;
    for (int e : Edges(sheet)) edges.Add(e);
    bool marked = false;
    ASSERT_EQ(MarkEdgeFacesForTangency(&edges, &marked, &attributes, 30), S_OK);
    EXPECT_TRUE(marked);
    EXPECT_EQ(attributes.Count(), 4);
    for (int e : Edges(sheet)) EXPECT_EQ(GetTangentFaceFromAttribute(e), face);
    RemoveEdgeTagAttributes(sheet);
    EXPECT_EQ(TagAttributes(Edges(sheet)), 0);

    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const int top = AskTags(GM_BODY_ask_faces, block)[0];
    TAG_LIST loop, made;
    for (int e : AskTags(GM_FACE_ask_edges, top)) loop.Add(e);
    ASSERT_EQ(MarkEdgeFacesForTangency(&loop, &marked, &made, 30), S_OK);
    EXPECT_FALSE(marked);
    EXPECT_EQ(made.Count(), 0);
    EXPECT_EQ(TagAttributes(Edges(block)), 0);
}

// Section inputs: a profile is kind 48, an edge selection kind 49; a null
// object or another object fails.
TEST(LoftInputs, CrossSectionKinds) {
    auto doc = HostDocument::Create();
    auto profile = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    profile->Rectangle(10, 10);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    auto selection = doc->AddSelection(AskTags(GM_FACE_ask_edges, AskTags(GM_BODY_ask_faces, block)[0]));
    JIDREF refs[2]{};
    refs[0].object = static_cast<IJProfile*>(profile.Get());
    refs[1].object = static_cast<IJTopoProxy*>(selection.Get());
    IUnknown* profiles[2] = {nullptr, nullptr};
    int kinds[2] = {0, 0};
    ASSERT_EQ(GetCrossSectionTypes(refs, 2, 1, profiles, kinds), S_OK);
    EXPECT_EQ(kinds[0], loft::kKindProfile);
    EXPECT_EQ(kinds[1], loft::kKindEdgeSet);
    ASSERT_NE(profiles[0], nullptr);
    EXPECT_EQ(profiles[1], nullptr);
    profiles[0]->Release();
    refs[1].object = nullptr;
    EXPECT_EQ(GetCrossSectionTypes(refs, 2, 1, profiles, kinds), E_POINTER);
    EXPECT_EQ(profiles[0], nullptr);  // released on the failure
    auto other = doc->AddFeature("Other", 1, 1);
    refs[1].object = static_cast<IJFeature*>(other.Get());
    EXPECT_EQ(GetCrossSectionTypes(refs, 2, 1, profiles, kinds), E_FAIL);
}

// Which end sections of picked edges are offered as wires, and which of
// those wires get a face, by type, version, route and end condition.
TEST(LoftInputs, EndSectionWireDecisions) {
    struct Row {
        unsigned type, version;
        bool sweep;
        int condition;
        bool offered;
    };
    const Row rows[] = {
        {19, 18, false, 0, false},   {19, 19, false, 0, true},    {20, 19, false, 44, true},
        {42, 18, false, 0, false},   {42, 30, false, 20, true},   {109, 0, false, 0, true},
        {109, 30, false, 144, true}, {21, 0, true, 0, true},      {22, 5, true, 0, true},
        {43, 0, false, 0, false},    {19, 30, false, 50, false},  {19, 30, false, 143, false},
        {19, 30, false, 171, false}, {109, 30, false, 50, false}, {21, 30, true, 171, false},
        {19, 30, false, 133, true},  {47, 30, false, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " v" << r.version << " condition " << r.condition);
        EXPECT_EQ(loft::OffersEndSectionAsWire(r.type, r.version, r.sweep, r.condition), r.offered);
    }
    EXPECT_FALSE(loft::AttachesFaceToEndWire(18, true));
    EXPECT_TRUE(loft::AttachesFaceToEndWire(19, true));
    EXPECT_FALSE(loft::AttachesFaceToEndWire(30, false));
    EXPECT_TRUE(loft::FaceAttachmentSwitch(false, 0));  // absent: on
    EXPECT_TRUE(loft::FaceAttachmentSwitch(true, 170));
    EXPECT_FALSE(loft::FaceAttachmentSwitch(true, 171));
    EXPECT_FALSE(loft::FaceAttachmentSwitch(true, 0));
}

// The vertices of an end section that another section touches: each once,
// only within 1e-6, none for the far end or a single section.
TEST(LoftInputs, TouchingSectionVertices) {
    const int square = SquareWire(10, 0);
    std::vector<int> corner;
    for (int v : AskTags(GM_BODY_ask_vertices, square))
        if (Dist(At(v), P(5, 5, 0)) < 1e-9) corner.push_back(v);
    ASSERT_EQ(corner.size(), 1u);
    const int touching = LoftInputsPolyline({V(5, 5, 0), V(5, 5, 10)});
    const int near = LoftInputsPolyline({V(-5, -5, 1e-3), V(-5, -5, 10)});  // 1e-3 off another corner
    const int far = SquareWire(4, 30);
    const int bodies[] = {square, near, touching, far};
    TAG_LIST out;
    ASSERT_EQ(loft::JMCollectTouchingSectionVertices(4, bodies, true, &out), GM_ERR_OK);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_EQ(out[0], corner[0]);
    ASSERT_EQ(loft::JMCollectTouchingSectionVertices(4, bodies, true, &out), GM_ERR_OK);
    EXPECT_EQ(out.Count(), 1);  // not twice
    TAG_LIST end;
    ASSERT_EQ(loft::JMCollectTouchingSectionVertices(4, bodies, false, &end), GM_ERR_OK);
    EXPECT_EQ(end.Count(), 0);
    ASSERT_EQ(loft::JMCollectTouchingSectionVertices(1, bodies, true, &end), GM_ERR_OK);
    EXPECT_EQ(end.Count(), 0);
}

// A profile's plane record goes into the section with its normal; deleting
// the spine drops a given spine and the next use fits one through the
// sections.
TEST(LoftInputs, PlaneDataAndSpineDeletion) {
    JMLoftCrossSections set;
    ASSERT_TRUE(set.Init(2));
    ASSERT_EQ(set[0]->SetCrossSection(SquareWire(10, 0), 1, 30, 19), S_OK);
    ASSERT_EQ(set[1]->SetCrossSection(SquareWire(10, 20), 1, 30, 19), S_OK);
    HostPlaneRecord plane = MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, -1}, tagGVector{1, 0, 0});
    set[1]->SetPlaneData(plane);
    EXPECT_EQ(std::memcmp(&set[1]->planeData, &plane, sizeof plane), 0);
    EXPECT_EQ(set[1]->planeNormal.z, -1.0);

    const int path = LoftInputsPolyline({V(0, 0, -10), V(0, 0, 30)});
    ASSERT_EQ(set.SetSpineFromPath(path), 1);
    const int given = set.spine;
    ASSERT_TRUE(Alive(given));
    set.DeleteSpine();
    EXPECT_FALSE(Alive(given));
    EXPECT_EQ(set.spine, 0);
    EXPECT_EQ(set.spineGiven, 0);
    tagGVector tangent{};
    ASSERT_EQ(set.GetSpineTangentAtSection(0, &tangent, nullptr), 1);  // fitted through the plane points
    EXPECT_NE(set.spine, 0);
    EXPECT_NEAR(std::fabs(tangent.z) / std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z),
                1.0, 1e-9);
    set.DeleteSpine();  // twice is harmless
    EXPECT_EQ(set.spine, 0);
}
