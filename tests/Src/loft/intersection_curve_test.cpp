// Sections given by intersection curves: trimming an operand sheet to the
// curve, the face route through a plane operand and the wire route.
#include <gtest/gtest.h>

#include <cmath>

#include "loft/FacesInsideLoop.h"
#include "loft/IntersectionCurveSection.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// Asks for the amount alone, which for a sheet body is its area, and passes null for the results
// it does not need.
double area(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double a = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &a, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return a;
}

// A circle edge of radius r about (cx, cy) at height z.
int circleEdge(double cx, double cy, double z, double r) {
    // A full turn gives a closed wire with one edge. That edge belongs to its own wire body, not
    // to a sheet a test later uses it on.
    return FirstEdge(CurveWire(Circle(P(cx, cy, z), V(0, 0, 1), V(1, 0, 0), r), 0, 2 * M_PI));
}

}  // namespace

TEST(IntersectionCurve, OperandSheetIsTrimmedToTheCurve) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &block), GM_ERR_OK);
    TAG_LIST top;
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        GM_vector_t p;
        GM_FACE_find_interior_point(f, &p);
        // The block's top face is the one whose interior point lies at its full height, z = 2.
        if (std::fabs(p.coord[2] - 2) < 1e-9) top.Add(f);
    }
    int sheet = 0;
    ASSERT_EQ(JMCreateBodyFromFaceList(&top, false, &sheet), S_OK);
    TAG_LIST curve;
    // Radius 1 about (2, 2) stays well inside the 4 by 4 face, so the circle does not touch the
    // sheet's rim.
    curve.Add(circleEdge(2, 2, 2, 1));
    int count = 0, single = 0;
    ASSERT_EQ(JMTrimBodyToCurve(&curve, &sheet, &count, &single), S_OK);
    EXPECT_NEAR(area(sheet), M_PI, 1e-6);
    // The disc that is left has one boundary edge, and that edge has one face, so both counts are
    // 1.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(single, 1);
    // The list went in holding the wire's edge and must come back holding an edge of the trimmed
    // sheet, so callers should read it again after the call.
    ASSERT_EQ(curve.ValidCount(), 1);
    GM_tag_t owner = 0;
    GM_EDGE_ask_body(curve[0], &owner);
    EXPECT_EQ(owner, sheet);
    // Trimming works on the sheet made from the top face; the block that supplied the face must
    // survive.
    EXPECT_TRUE(Alive(block));
}

TEST(IntersectionCurve, FaceRouteThroughAPlaneOperand) {
    IntersectionCurveData data;
    data.type = 40;
    // The circle below lies in this plane, z = 3, and its radius of 2 gives the expected area of 4
    // pi.
    data.plane1 = LoftPlaneRecord{McMakePosition(0, 0, 3), {1, 0, 0}, {0, 1, 0}};
    data.plane1Valid = 1;
    TAG_LIST curve, boundary;
    curve.Add(circleEdge(0, 0, 3, 2));
    int body = 0;
    ASSERT_EQ(JMCreateBodyWithFacesFromIntersectionCurve(&data, &curve, false, &body, &boundary, false, 20, 43, true,
                                                         true),
              S_OK);
    ASSERT_NE(body, 0);
    EXPECT_NEAR(area(body), 4 * M_PI, 1e-6);
    EXPECT_EQ(boundary.ValidCount(), 1);
}

TEST(IntersectionCurve, WireRouteForOtherCurves) {
    IntersectionCurveData data;
    data.type = 37;
    const std::vector<int> edges = ChainEdges(SquareWire(2, 0));
    TAG_LIST curve((int)edges.size(), edges.data()), boundary;
    int body = 0;
    // With the last two arguments false the result is a wire of the square's four edges. The
    // second call sets both to true and gets a sheet from the same data.
    ASSERT_EQ(JMCreateBodyWithFacesFromIntersectionCurve(&data, &curve, false, &body, &boundary, false, 20, 43, false,
                                                         false),
              S_OK);
    int type = 0;
    GM_BODY_ask_type(body, &type);
    EXPECT_EQ(type, GM_BODY_type_wire);
    EXPECT_EQ(boundary.ValidCount(), 4);
    TAG_LIST boundary2;
    int sheet = 0;
    // The same curve list goes in again, so the first call must have left its edges usable.
    ASSERT_EQ(JMCreateBodyWithFacesFromIntersectionCurve(&data, &curve, false, &sheet, &boundary2, false, 20, 43, true,
                                                         true),
              S_OK);
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_NEAR(area(sheet), 4.0, 1e-9);
    EXPECT_EQ(boundary2.ValidCount(), 4);
}

// A curve edge that does not lie on the operand sheet (it hovers above it)
// is imprinted along the face normals: one new edge on the sheet, and the
// sheet trims to the disc it bounds.
TEST(IntersectionCurve, CurveOffTheSheetIsImprintedAlongTheNormals) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &block), GM_ERR_OK);
    TAG_LIST top;
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        GM_vector_t p;
        GM_FACE_find_interior_point(f, &p);
        if (std::fabs(p.coord[2] - 2) < 1e-9) top.Add(f);
    }
    int sheet = 0;
    ASSERT_EQ(JMCreateBodyFromFaceList(&top, false, &sheet), S_OK);
    // Half a unit above the sheet, so the edge has to be projected down before it can divide the
    // face.
    const int above = circleEdge(2, 2, 2.5, 1);
    int made = 0;
    ASSERT_EQ(JMImprintEdgeOnBody(&sheet, above, &made), GM_ERR_OK);
    GM_tag_t owner = 0;
    GM_EDGE_ask_body(made, &owner);
    EXPECT_EQ(owner, sheet);
    // The centre of gravity is needed as well as the length: a circle still hovering at z = 2.5
    // would have the same length, and only the centre's height shows that the new edge lies on the
    // sheet.
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 0, 0};
    double length = 0;
    GM_vector_t c{};
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &made, 0.0, &o, &length, nullptr, &c, nullptr, nullptr), GM_ERR_OK);
    // The projection is an approximation of the circle.
    EXPECT_NEAR(length, 2 * M_PI, 1e-4);
    EXPECT_NEAR(c.coord[2], 2.0, 1e-9);
    // The closed imprint divides the one face into the disc and the part around it.
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 2u);

    // A fresh sheet is needed because the first one is already divided by the imprint.
    int sheet2 = 0;
    ASSERT_EQ(JMCreateBodyFromFaceList(&top, false, &sheet2), S_OK);
    TAG_LIST curve;
    curve.Add(circleEdge(2, 2, 2.5, 1));
    int count = 0, single = 0;
    ASSERT_EQ(JMTrimBodyToCurve(&curve, &sheet2, &count, &single), S_OK);
    // The tolerance is wider than the 1e-6 used for a circle lying on the sheet, since the
    // boundary here is the approximated projection.
    EXPECT_NEAR(area(sheet2), M_PI, 1e-3);
}
