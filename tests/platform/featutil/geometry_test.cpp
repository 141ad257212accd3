/*
 * Checks the geometric queries on edges and faces against simple bodies whose answers follow from
 * their dimensions: blocks, a step, a cylinder, a tube, a plate and polylines. Midpoints, tangents
 * and sampled points are compared with values worked out from the end positions of the edge. The
 * sheet-metal tests first mark faces as wall or bend on side 1 or 2 and then, where faces across
 * the thickness are wanted, give the body its thickness. Bodies live in the partition of the
 * fixture; only arrays returned by the kernel are freed by hand.
 */
#include <featutil/fu_geometry.h>

#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_sheet_metal.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>

#include "partition_fixture.h"
#include "tag_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Geometry : public PartitionTest {};

TEST_F(Geometry, BlockEdgesAreConvexAndLinear) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    for (int e : AskTags(GM_BODY_ask_edges, block)) {
        int c = 0;
        ASSERT_EQ(FuAskEdgeConvexity(e, &c), GM_ERR_OK);
        EXPECT_EQ(c, FU_EDGE_convex);
        EXPECT_TRUE(FuIsLinearEdge(e));
        tagGPosition m{}, s{}, t{};
        ASSERT_EQ(FuEdgeMidPoint(e, &m), GM_ERR_OK);
        ASSERT_EQ(FuEdgeEndPositions(e, &s, &t), GM_ERR_OK);
        EXPECT_NEAR(m.x, (s.x + t.x) / 2, 1e-9);
        EXPECT_NEAR(m.z, (s.z + t.z) / 2, 1e-9);
        tagGUnitVector tan{};
        ASSERT_EQ(FuEdgeTangentAtPoint(e, &m, &tan), GM_ERR_OK);
        // Dividing the difference of the ends by the length gives the unit direction from the
        // first end to the second, so the sign of the tangent is checked as well as its line.
        double l = std::hypot(t.x - s.x, t.y - s.y, t.z - s.z);
        EXPECT_NEAR(tan.x, (t.x - s.x) / l, 1e-9);  // along the edge
    }
    for (int f : AskTags(GM_BODY_ask_faces, block)) EXPECT_TRUE(FuIsPlanarFace(f));
}

// A vertex has no tangent of its own: the tangent query answers so by its
// own code (its caller takes one of the vertex's edges); a face is no edge
// and gets the kernel's error.
TEST_F(Geometry, TangentAtAVertexAnswersItsCode) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    const int vertex = AskTags(GM_BODY_ask_vertices, block).front();
    const int face = AskTags(GM_BODY_ask_faces, block).front();
    const tagGPosition at{0, 0, 0};
    // The sevens are no unit vector, so an output that was written to would show.
    tagGUnitVector t{7, 7, 7};
    EXPECT_EQ(FU_TANGENT_at_vertex, 10);
    EXPECT_EQ(FuEdgeTangentAtPoint(vertex, &at, &t), FU_TANGENT_at_vertex);
    EXPECT_EQ(t.x, 7);  // nothing written
    const int onFace = FuEdgeTangentAtPoint(face, &at, &t);
    EXPECT_NE(onFace, GM_ERR_OK);
    EXPECT_NE(onFace, FU_TANGENT_at_vertex);
    // The missing point is reported ahead of the vertex answer, although the first argument is a
    // vertex here too.
    EXPECT_EQ(FuEdgeTangentAtPoint(vertex, nullptr, &t), GM_ERR_bad_argument);
}

// Points along an edge, seen from either face of it, run from one end of
// the edge to the other, spaced as the parameters are. An edge of another
// face or a parameter that is not a number is refused.
TEST_F(Geometry, SampledEdgePointsFollowTheFaceSense) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    // The spacing is uneven and not symmetric, so a run with its parameters mirrored would not
    // pass: the middle point would lie at 0.4 instead of 0.6 of the way.
    const double parameters[5] = {0.0, 0.2, 0.6, 0.8, 1.0};
    for (int e : AskTags(GM_BODY_ask_edges, block)) {
        const std::vector<int> faces = AskTags(GM_EDGE_ask_faces, e);
        ASSERT_EQ(faces.size(), 2u);
        tagGPosition a[5]{}, b[5]{};
        ASSERT_EQ(FuSampleFacePoints(faces[0], e, 5, parameters, a), GM_ERR_OK);
        ASSERT_EQ(FuSampleFacePoints(faces[1], e, 5, parameters, b), GM_ERR_OK);
        tagGPosition s{}, t{};
        ASSERT_EQ(FuEdgeEndPositions(e, &s, &t), GM_ERR_OK);
        for (const tagGPosition* p : {a, b}) {
            // The run may start at either end of the edge, depending on the face it is seen from.
            // The first point, at parameter 0, tells which end that is, and the expected points
            // are measured from there. On an edge of length 3, parameter 0.2 must lie 0.6 from
            // that end.
            const bool along = std::hypot(p[0].x - s.x, p[0].y - s.y, p[0].z - s.z) < 1e-9;
            const tagGPosition& from = along ? s : t;
            const tagGPosition& to = along ? t : s;
            for (int k = 0; k < 5; ++k) {
                EXPECT_NEAR(p[k].x, from.x + parameters[k] * (to.x - from.x), 1e-9);
                EXPECT_NEAR(p[k].y, from.y + parameters[k] * (to.y - from.y), 1e-9);
                EXPECT_NEAR(p[k].z, from.z + parameters[k] * (to.z - from.z), 1e-9);
            }
        }
    }
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    int foreign = 0;
    for (int e : AskTags(GM_BODY_ask_edges, block)) {
        const std::vector<int> of = AskTags(GM_EDGE_ask_faces, e);
        // Each edge of a block lies between two faces, so an edge that has faces[0] on neither
        // side does not belong to it. Eight of the twelve edges qualify and the last one found is
        // used.
        if (of[0] != faces[0] && of[1] != faces[0]) foreign = e;
    }
    ASSERT_NE(foreign, 0);
    tagGPosition p[5]{};
    EXPECT_EQ(FuSampleFacePoints(faces[0], foreign, 5, parameters, p), GM_ERR_bad_argument);
    const double nan[1] = {std::nan("")};
    // The edge does belong to the face, so the parameter alone can be the reason for the refusal.
    const int own = AskTags(GM_FACE_ask_edges, faces[0]).front();
    EXPECT_EQ(FuSampleFacePoints(faces[0], own, 1, nan, p), GM_ERR_bad_argument);
}

TEST_F(Geometry, InnerCornerOfAStepIsConcave) {
    GM_tag_t base = 0, step = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 1, 1, &base), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &step), GM_ERR_OK);
    // Lifting the unit cube by 1 sets it on top of the base, over x from 0 to 1. Its side then
    // meets the top of the base at x = 1, z = 1, which is the one concave edge expected below.
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{0, 0, 1}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(step, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_unite_bodies(base, 1, &step, &n, &bodies), GM_ERR_OK);
    // The array comes from kernel memory and goes back through the kernel's own free. The united
    // body keeps the tag of base, which the loop below goes on using.
    GM_MEMORY_free(bodies);
    int concave = 0, convex = 0;
    for (int e : AskTags(GM_BODY_ask_edges, base)) {
        int c = 0;
        ASSERT_EQ(FuAskEdgeConvexity(e, &c), GM_ERR_OK);
        concave += c == FU_EDGE_concave;
        convex += c == FU_EDGE_convex;
        if (c == FU_EDGE_concave) {
            tagGPosition m{};
            FuEdgeMidPoint(e, &m);
            EXPECT_NEAR(m.x, 1, 1e-9);
            EXPECT_NEAR(m.z, 1, 1e-9);
        }
    }
    EXPECT_EQ(concave, 1);
    EXPECT_GT(convex, 0);
}

TEST_F(Geometry, CylinderFaceNormalsAndRims) {
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    // The side is the only face of the cylinder that is not planar; 0 stands for not found.
    int curved = 0;
    for (int f : AskTags(GM_BODY_ask_faces, cyl))
        if (!FuIsPlanarFace(f)) curved = f;
    ASSERT_NE(curved, 0);
    // The point lies off the face, 3 from the axis of a cylinder of radius 1. The evaluation drops
    // it onto the surface at x = 1 and gives the normal there.
    tagGPosition p{3, 0, 1}, at{};
    tagGUnitVector n{};
    ASSERT_EQ(FuEvaluateFaceAtPosition(curved, &p, nullptr, &at, &n, nullptr), GM_ERR_OK);
    EXPECT_NEAR(at.x, 1, 1e-9);
    EXPECT_NEAR(n.x, 1, 1e-9);  // outward

    // The rims of a cylinder are convex.
    for (int e : AskTags(GM_BODY_ask_edges, cyl)) {
        int c = 0;
        ASSERT_EQ(FuAskEdgeConvexity(e, &c), GM_ERR_OK);
        EXPECT_EQ(c, FU_EDGE_convex);
        EXPECT_FALSE(FuIsLinearEdge(e));
    }
}

TEST_F(Geometry, EdgeChainsAndSheetMetalFaces) {
    GM_vector_t pts[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};
    GM_tag_t poly = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, pts, &poly), GM_ERR_OK);
    GM_vector_t other[2] = {{{5, 5, 0}}, {{6, 5, 0}}};
    GM_tag_t apart = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, other, &apart), GM_ERR_OK);
    std::vector<int> e = AskTags(GM_BODY_ask_edges, poly);
    ASSERT_EQ(e.size(), 3u);
    TAG_LIST edges, chain;
    // The edges go in out of order, with one far away among them. The chain must come out sorted
    // end to end, and the edges it took must be gone from the input list.
    edges.Add(e[1]);
    edges.Add(AskTags(GM_BODY_ask_edges, apart)[0]);
    edges.Add(e[2]);
    edges.Add(e[0]);
    EXPECT_EQ(FuExtractEdgeChain(&edges, &chain, 1, 1e-6), 3);
    EXPECT_EQ(edges.ValidCount(), 1);  // the far edge stays
    EXPECT_EQ(chain[0], e[0]);
    EXPECT_EQ(chain[2], e[2]);

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 0.1, &block), GM_ERR_OK);
    std::vector<int> f = AskTags(GM_BODY_ask_faces, block);
    ASSERT_EQ(FuSetSheetMetalFace(f[0], FuSheetFaceWall, 1), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFace(f[1], FuSheetFaceWall, 2), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFace(f[2], FuSheetFaceBend, 1), GM_ERR_OK);
    TAG_LIST side1;
    // Side 1 holds a wall, f[0], and a bend, f[2]; f[1] is on side 2 and is not counted.
    EXPECT_EQ(FuAskSideFaces(1, block, &side1), 2);
    EXPECT_TRUE(FuAskWallFaceAttrib(f[0]));
    EXPECT_FALSE(FuAskWallFaceAttrib(f[2]));
    EXPECT_TRUE(FuAskBendFaceAttrib(f[2]));
    // The query accepts an edge as well as a face.
    EXPECT_TRUE(FuIsTaggableFace(AskTags(GM_FACE_ask_edges, f[0])[0]));
    // The kernel box lists the three low coordinates first and then the three high ones, so the
    // fourth number is the high x.
    GM_box_t kb{{1, 2, 3, 4, 5, 6}};
    tagGBox b = FuBoxFromKernelBox(&kb);
    EXPECT_EQ(b.high.x, 4);
}

// The faces across the thickness: the other wall of a tube (coaxial, radii
// the thickness apart) and the other side of a plate; none for a thickness
// face, for a body whose thickness does not match, or for a body that is no
// sheet-metal part's.
TEST_F(Geometry, RelatedFacesAcrossTheThickness) {
    GM_tag_t tube = 0, bore = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(12, 10, &tube), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &bore), GM_ERR_OK);
    // The bore is 10 taller than the tube and moved down by half of that, so it passes through
    // both ends and leaves no thin cap or coincident end faces.
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{0, 0, -5}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(bore, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.side = GM_boolean_keep_both;
    int n = 0;
    int* bodies = nullptr;
    ASSERT_EQ(FuBodyBoolean(tube, 1, &bore, &o, &n, &bodies), GM_ERR_OK);
    if (bodies) GM_MEMORY_free(bodies);
    int outer = 0, inner = 0, flat = 0;
    for (int f : AskTags(GM_BODY_ask_faces, tube)) {
        GM_tag_t surf = 0;
        int cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        GM_CYL_sf_t cyl{};
        // The walls have radii 12 and 10, so 11 tells them apart. Faces that are no cylinder are
        // the ends, and either end serves as the thickness face.
        if (cls == GM_CLASS_cyl && GM_CYL_ask(surf, &cyl) == GM_ERR_OK) (cyl.radius > 11 ? outer : inner) = f;
        else flat = f;
    }
    ASSERT_TRUE(outer && inner && flat);
    ASSERT_EQ(FuSetSheetMetalFace(outer, FuSheetFaceBend, 1), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFace(inner, FuSheetFaceBend, 2), GM_ERR_OK);
    EXPECT_EQ(FuAskSheetSide(outer), 1);
    // The end face was given no mark, and side 0 is the answer for that.
    EXPECT_EQ(FuAskSheetSide(flat), 0);

    GM_tag_t plate = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 2, &plate), GM_ERR_OK);
    int top = 0, bottom = 0;
    for (int f : AskTags(GM_BODY_ask_faces, plate)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // coord[2] is the low z of the box and coord[5] the high z. The top lies wholly at z = 2
        // and the bottom at 0, while the side faces span both heights and match neither test.
        if (b.coord[2] > 1.9) top = f;
        else if (b.coord[5] < 0.1) bottom = f;
    }
    ASSERT_EQ(FuSetSheetMetalFace(top, FuSheetFaceWall, 1), GM_ERR_OK);
    ASSERT_EQ(FuSetSheetMetalFace(bottom, FuSheetFaceWall, 2), GM_ERR_OK);

    struct Case {
        const char* what;
        int body, face;
        double thickness;  // 0: no sheet-metal part
        int expected;      // 0: none
    };
    const Case cases[] = {
        {"outer wall", tube, outer, 2, inner},   {"inner wall", tube, inner, 2, outer},
        {"an end of the tube", tube, flat, 2, 0}, {"a tube 3 thick", tube, outer, 3, 0},
        {"the top", plate, top, 2, bottom},      {"the bottom", plate, bottom, 2, top},
        {"a plate 1 thick", plate, top, 1, 0},   {"no sheet metal", plate, top, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body data is set anew for each case, so one tube is tried as 2 and as 3 thick. Its
        // radii differ by 12 - 10 = 2, so 3 finds no partner; the plate, 2 high, likewise finds
        // none at 1.
        const FuSheetMetalBodyData data{c.thickness > 0 ? 1 : 0, c.thickness, 1.0, 0.5};
        ASSERT_EQ(FuSetSheetMetalBodyData(c.body, &data), GM_ERR_OK);
        TAG_LIST related;
        // Finding no related face is not an error: the call still succeeds and leaves the list
        // empty.
        ASSERT_EQ(FuAskRelatedFaces(c.face, c.body, &related), GM_ERR_OK);
        if (c.expected) {
            ASSERT_EQ(related.ValidCount(), 1);
            EXPECT_EQ(related[0], c.expected);
        } else {
            EXPECT_EQ(related.ValidCount(), 0);
        }
    }
}

}  // namespace
