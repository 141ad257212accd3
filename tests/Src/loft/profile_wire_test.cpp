// Unnamed wires of profiles, and element curves of the spline library.
#include <gtest/gtest.h>

#include <host/host.h>
#include <stgutil/sg_curve.h>

#include <cmath>

#include "loft/LoftWires.h"
#include "loft_test_kit.h"

using namespace lofttest;
using namespace tbhost;

namespace {

// Checks that JMCreateUnattributedWireBodyFromProfile gives matching bodies on both of its routes,
// chosen by fromCurves, and that SgMakeKernelCurveOfElement builds arcs and lines with the right
// parameter range. The profile tests draw on a host profile, run both routes over it and compare
// edge and vertex counts, length or point position with known values. The length comes from the
// kernel's mass properties, whose amount for a wire body is its length.
double length(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double l = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &l, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return l;
}

}  // namespace

TEST(ProfileWire, BothRoutesGiveTheProfilesWire) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // A slot: two lines and two half circles.
    p->Line({0, 0, 0}, {4, 0, 0}).Arc({4, 0, 0}, {4, 2, 0}, {4, 1, 0}).Line({4, 2, 0}, {0, 2, 0}).Arc({0, 2, 0}, {0, 0, 0}, {0, 1, 0});
    for (bool fromCurves : {true, false}) {
        SCOPED_TRACE(fromCurves ? "from curves" : "imprinted");
        bool isPoint = true;
        const int wire = JMCreateUnattributedWireBodyFromProfile(p.Get(), fromCurves, &isPoint);
        ASSERT_NE(wire, 0);
        int type = 0;
        GM_BODY_ask_type(wire, &type);
        EXPECT_EQ(type, GM_BODY_type_wire);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 4u);
        // Neighbouring elements share their end vertices, so a closed wire of four edges has four
        // vertices; a gap would leave more.
        EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 4u);
        // The two lines add 4 each and the half circles of radius 1 add pi each, about 14.283 in
        // total.
        EXPECT_NEAR(length(wire), 8.0 + 2 * M_PI, 1e-9);
    }
    EXPECT_EQ(JMCreateUnattributedWireBodyFromProfile(nullptr, true, nullptr), 0);
    ComPtr<HostProfile> empty = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    EXPECT_EQ(JMCreateUnattributedWireBodyFromProfile(empty.Get(), true, nullptr), 0);
}

TEST(ProfileWire, ElementCurves) {
    const double s[3] = {1, 0, 0}, e[3] = {0, 1, 0}, c[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    int curve = 0;
    GM_interval_t iv{};
    ASSERT_EQ(SgMakeKernelCurveOfElement(SG_ELEMENT_arc, s, e, c, n, &curve, &iv), GM_ERR_OK);
    // The range of an arc ends at its sweep angle: from (1, 0, 0) to (0, 1, 0) about +z is a
    // quarter turn.
    EXPECT_NEAR(iv.value[1], M_PI / 2, 1e-12);
    EXPECT_LT(Dist(Eval(curve, iv.value[1]), V(0, 1, 0)), 1e-12);
    // The axis decides which way the arc runs. About -z the same end points are joined the long
    // way round, three quarters of a turn.
    const double down[3] = {0, 0, -1};
    ASSERT_EQ(SgMakeKernelCurveOfElement(SG_ELEMENT_arc, s, e, c, down, &curve, &iv), GM_ERR_OK);
    EXPECT_NEAR(iv.value[1], 1.5 * M_PI, 1e-12);
    ASSERT_EQ(SgMakeKernelCurveOfElement(SG_ELEMENT_line, s, e, nullptr, nullptr, &curve, &iv), GM_ERR_OK);
    // A line's range ends at its length, here the distance between (1, 0, 0) and (0, 1, 0).
    EXPECT_NEAR(iv.value[1], std::sqrt(2.0), 1e-12);
    // Equal start and end points give a line no direction, so the call must refuse them.
    EXPECT_EQ(SgMakeKernelCurveOfElement(SG_ELEMENT_line, s, s, nullptr, nullptr, &curve, &iv), GM_ERR_bad_argument);
    // This end point lies 3 from the centre while the start lies 1 from it, so no circle about
    // that centre passes through both.
    const double off[3] = {3, 0, 0};
    EXPECT_EQ(SgMakeKernelCurveOfElement(SG_ELEMENT_arc, s, off, c, n, &curve, &iv), GM_ERR_bad_argument);
}

// A profile of one point (a loft's apex) gives a point body at the point,
// on both routes; a profile of two points gives nothing.
TEST(ProfileWire, PointProfileGivesAPointBody) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ASSERT_TRUE(doc);
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Point({1, 2, 3});
    for (bool fromCurves : {true, false}) {
        SCOPED_TRACE(fromCurves ? "from curves" : "imprinted");
        // Starts as false so that the true expected below can only come from the call.
        bool isPoint = false;
        const int body = JMCreateUnattributedWireBodyFromProfile(p.Get(), fromCurves, &isPoint);
        ASSERT_NE(body, 0);
        EXPECT_TRUE(isPoint);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, body).size(), 0u);
        const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, body);
        ASSERT_EQ(vertices.size(), 1u);
        GM_tag_t point = 0;
        ASSERT_EQ(GM_VERTEX_ask_point(vertices[0], &point), GM_ERR_OK);
        GM_POINT_sf_t sf{};
        ASSERT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        EXPECT_LT(Dist(sf.position, V(1, 2, 3)), 1e-12);
    }
    p->Point({4, 5, 6});
    EXPECT_EQ(JMCreateUnattributedWireBodyFromProfile(p.Get(), true, nullptr), 0);
}
