// The lip geometry toolkit on blocks, cylinders, spheres and B-curves of
// millimetre size: vertex records, queries at a block corner, surface
// derivatives against closed forms, section planes, B-curve clamps and end
// weights, and the split of a ring edge.
#include "plastic/LipGeometry.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/Vectors.h"

using namespace plastic;
using namespace tb::frame;

namespace {

// Scales millimetre figures to the model unit, so 40 * kMm is 0.04. The absolute tolerances in the
// tests, such as 1e-9, are in that same unit.
constexpr double kMm = 1e-3;

tagGVector LgV(double x, double y, double z) { return tagGVector{x, y, z}; }
tagGVector Vec(const tagGUnitVector& u) { return tagGVector{u.x, u.y, u.z}; }
// The result points from b to a. The plane tests depend on this sign when they ask which way a
// normal faces.
tagGVector LgDiff(const tagGPosition& a, const tagGPosition& b) { return VectorDifference(a, b); }
double LgDist(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }
// The sine of the angle between the vectors: 0 when they are parallel or opposite, 1 when they are
// square. A zero vector makes it 0/0, a NaN, which fails an EXPECT_LT instead of passing it.
double LgParallel(const tagGVector& a, const tagGVector& b) {
    return VectorLength(CrossProduct(a, b)) / (VectorLength(a) * VectorLength(b));
}

// The tests look up corners at the origin and at 40, 30 and 10 mm along the positive axes, so
// these sizes are tied to the positions written there. EXPECT is used because ASSERT cannot return
// from a function that yields a value.
int LgBlock() {
    int body = 0;
    EXPECT_EQ(GM_TEST_make_block(40 * kMm, 30 * kMm, 10 * kMm, &body), GM_ERR_OK);
    return body;
}

// The vertex of the body at the position.
int LgVertexAt(int body, const tagGPosition& p) {
    std::vector<int> vs;
    pf::BodyAskVertices(body, vs);
    for (int v : vs) {
        tagGPosition q{};
        pf::VertexPosition(v, &q);
        if (LgDist(p, q) < 1e-9) return v;
    }
    return 0;
}

// The face of the body whose surface holds the point with the given normal.
int LgFaceWithNormal(int body, const tagGVector& n) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        tagGPosition mid{};
        double p[3] = {};
        // The normal is sampled at one point only, which stands for the whole face as long as the
        // face is flat, as on the block.
        pf::FaceMidPoint(f, p);
        mid = tagGPosition{p[0], p[1], p[2]};
        tagGUnitVector u{};
        JMGetFaceNormal(&u, f, &mid);
        // A dot product above 0.999 means the two directions agree to within about 2.6 degrees.
        // The sign counts, so the top and bottom of a block are told apart. The argument n must
        // have unit length for the threshold to mean this.
        if (DotProduct(LgV(u.x, u.y, u.z), n) > 0.999) return f;
    }
    return 0;
}

// The edge of the body between its two points.
int LgEdgeBetween(int body, const tagGPosition& a, const tagGPosition& b) {
    std::vector<int> edges;
    pf::BodyAskEdges(body, edges);
    for (int e : edges) {
        tagGPosition s{}, t{};
        JMEdgeStartPosition(&s, e);
        JMEdgeEndPosition(&t, e);
        // Which end is the start depends on how the kernel directed the edge, so both pairings are
        // accepted. Callers that need the direction must ask for it separately.
        if ((LgDist(s, a) < 1e-9 && LgDist(t, b) < 1e-9) || (LgDist(s, b) < 1e-9 && LgDist(t, a) < 1e-9)) return e;
    }
    return 0;
}

// Builds a non-rational curve from distinct knots and their multiplicities. The multiplicities
// must add up to the number of points plus degree plus 1: the tests use five points of degree 3
// with {4, 1, 4}, and 9 = 5 + 3 + 1. The knot vectors are taken by value because the form wants
// non-const pointers into them.
int LgBCurve(int degree, const std::vector<tagGPosition>& pts, std::vector<double> knots, std::vector<int> mult) {
    std::vector<double> v;
    for (const tagGPosition& p : pts) v.insert(v.end(), {p.x, p.y, p.z});
    // Zero initialisation leaves is_rational off, so three numbers per vertex are plain
    // coordinates with no weight. The form only points into v, knots and mult, which therefore
    // have to live until the create call returns.
    GM_BCURVE_sf_t sf{};
    sf.degree = degree;
    sf.n_vertices = (int)pts.size();
    sf.vertex_dim = 3;
    sf.vertex = v.data();
    sf.form = GM_BCURVE_form_unset_c;
    sf.n_knots = (int)knots.size();
    sf.knot_mult = mult.data();
    sf.knot = knots.data();
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    int c = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &c), GM_ERR_OK);
    return c;
}

tagGPosition LgEval(int curve, double t) {
    tagGPosition p{};
    pf::CurveEval(curve, t, &p);
    return p;
}

// Returns the surface of the first face whose surface has the class, or 0 if there is none, which
// the caller must check before use.
int LgSurfaceOfClass(int body, int cls) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        int s = 0;
        pf::FaceAskSurface(f, &s);
        if (pf::IsOfClass(s, cls)) return s;
    }
    return 0;
}

}  // namespace

TEST(LipRecords, VertexConversionRoundTrips) {
    struct Case {
        bool rational;
        int dim;
        double vertex[4];
        tagGPosition position;
        double weight;
    };
    // In a rational vertex the last of the dim numbers is the weight and the others are multiplied
    // by it: {2, 4, 6, 2} is the point (1, 2, 3) with weight 2. With dim 3, {3, 6, 3} has no z and
    // gives (1, 2, 0) with weight 3. Without weights the numbers are the coordinates themselves,
    // the weight reads 1 and a missing z reads 0.
    const Case cases[] = {
        {true, 4, {2, 4, 6, 2}, {1, 2, 3}, 2},  {true, 3, {3, 6, 3, 0}, {1, 2, 0}, 3},
        {false, 3, {1, 2, 3, 0}, {1, 2, 3}, 1}, {false, 2, {5, 7, 0, 0}, {5, 7, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dim);
        tagGPosition p{};
        double w = 0;
        ASSERT_EQ(JMBCurveVertexToPosition(c.vertex, c.rational, c.dim, &p, &w), GM_ERR_OK);
        EXPECT_LT(LgDist(p, c.position), 1e-15);
        EXPECT_EQ(w, c.weight);
        double back[4] = {0, 0, 0, 0};
        ASSERT_EQ(JMPositionToBCurveVertex(p, w, c.rational, c.dim, back), GM_ERR_OK);
        // Only the first dim numbers belong to the vertex; the rest of the four are padding in the
        // table.
        for (int i = 0; i < c.dim; ++i) EXPECT_DOUBLE_EQ(back[i], c.vertex[i]);
    }
    tagGPosition p{};
    double w = 0, v[5] = {};
    // The largest vertex is x, y, z and a weight, so 5 is too many for a rational curve and 4 too
    // many for a plain one. A dimension of 0 is refused in the other direction.
    EXPECT_EQ(JMBCurveVertexToPosition(v, true, 5, &p, &w), kLipImpossible);
    EXPECT_EQ(JMBCurveVertexToPosition(v, false, 4, &p, &w), kLipImpossible);
    EXPECT_EQ(JMPositionToBCurveVertex(p, 1, false, 0, v), kLipImpossible);
}

TEST(LipEdgeQueries, FacesAndEdgesAtABlockCorner) {
    const int block = LgBlock();
    const tagGPosition o{0, 0, 0}, x{40 * kMm, 0, 0}, y{0, 30 * kMm, 0}, z{0, 0, 10 * kMm};
    const int v = LgVertexAt(block, o);
    ASSERT_NE(v, 0);
    const int bottom = LgFaceWithNormal(block, LgV(0, 0, -1)), front = LgFaceWithNormal(block, LgV(0, -1, 0)),
              left = LgFaceWithNormal(block, LgV(-1, 0, 0)), top = LgFaceWithNormal(block, LgV(0, 0, 1));
    ASSERT_TRUE(bottom && front && left && top);
    const int ex = LgEdgeBetween(block, o, x), ey = LgEdgeBetween(block, o, y), ez = LgEdgeBetween(block, o, z);
    ASSERT_TRUE(ex && ey && ez);

    // The edge of two faces at the vertex, with the vertex's end of it.
    struct Pair {
        int a, b, edge;
    };
    // The first two rows name the same faces in swapped order and expect the same edge, so the
    // order of the faces must not matter.
    for (const Pair& c : {Pair{bottom, front, ex}, Pair{front, bottom, ex}, Pair{left, bottom, ey}, Pair{front, left, ez}}) {
        int edge = 0, atEnd = -1;
        ASSERT_EQ(JMGetEdgeOfFacesAtVertex(c.a, c.b, v, &edge, &atEnd), GM_ERR_OK);
        EXPECT_EQ(edge, c.edge);
        int ends[2] = {};
        pf::EdgeAskVertices(edge, ends);
        // The end comes back as an index, 0 or 1, into the edge's own vertex pair. Checking it
        // through that pair keeps the test independent of the direction the kernel gave the edge.
        EXPECT_EQ(ends[atEnd], v);
    }
    int edge = 0, atEnd = 0;
    // Three ways to have no answer: opposite faces that share no edge, a face paired with itself,
    // and a null face.
    EXPECT_EQ(JMGetEdgeOfFacesAtVertex(bottom, top, v, &edge, &atEnd), kLipImpossible);
    EXPECT_EQ(JMGetEdgeOfFacesAtVertex(bottom, bottom, v, &edge, &atEnd), kLipImpossible);
    EXPECT_EQ(JMGetEdgeOfFacesAtVertex(0, bottom, v, &edge, &atEnd), kLipImpossible);

    // The face across the corner: of the edge along x, beside the bottom,
    // the other edge at the origin with the bottom is the y edge, whose other
    // face is the left one.
    int ends[2] = {};
    pf::EdgeAskVertices(ex, ends);
    // The kernel picks the direction of the x edge, so the flag for the end at the origin has to
    // be worked out and not assumed.
    const bool originFirst = ends[0] == v;
    int adjacent = 0;
    ASSERT_EQ(JMGetAdjacentFaceAtEdgeEnd(ex, originFirst, bottom, &adjacent), GM_ERR_OK);
    EXPECT_EQ(adjacent, left);
    // Starting from the front face, the other edge at the origin is the z edge, and across it lies
    // the left face again. The top face does not border the x edge at all, so the call after this
    // one has to fail.
    ASSERT_EQ(JMGetAdjacentFaceAtEdgeEnd(ex, originFirst, front, &adjacent), GM_ERR_OK);
    EXPECT_EQ(adjacent, left);
    EXPECT_EQ(JMGetAdjacentFaceAtEdgeEnd(ex, originFirst, top, &adjacent), kLipImpossible);

    // Between face sets.
    std::vector<int> all;
    pf::BodyAskEdges(block, all);
    int fa = 0, fb = 0;
    ASSERT_EQ(JMFindEdgeBetweenFaceSets(all, {front}, {left, top}, &edge, &fa, &fb), S_OK);
    // The front face meets the left face along the z edge and the top face along the upper x edge.
    // Both are right answers, and which one is found may depend on the order of the edge list.
    EXPECT_TRUE(edge == ez || edge == LgEdgeBetween(block, z, tagGPosition{40 * kMm, 0, 10 * kMm}));
    EXPECT_EQ(fa, front);
    EXPECT_EQ(JMFindEdgeBetweenFaceSets(all, {top}, {bottom}, &edge, &fa, &fb), E_FAIL);
    // A face that stands in both sets does not count as a border between them. The x edge joins
    // the bottom face of the first set to the front face of the second, but the front face is in
    // the first set too, so the search is expected to fail.
    EXPECT_EQ(JMFindEdgeBetweenFaceSets(all, {front, bottom}, {front}, &edge, &fa, &fb), E_FAIL);
    // An edge of a single flat sheet has a face on one side only, so it can never join two sets,
    // even when the same face is offered in both.
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10 * kMm, 10 * kMm, 0, &sheet), GM_ERR_OK);
    std::vector<int> sheetEdges, sheetFaces;
    pf::BodyAskEdges(sheet, sheetEdges);
    pf::BodyAskFaces(sheet, sheetFaces);
    EXPECT_EQ(JMFindEdgeBetweenFaceSets(sheetEdges, sheetFaces, sheetFaces, &edge, &fa, &fb), E_FAIL);

    EXPECT_EQ(JMIsEdgeStraight(ex), 1);
    for (int cls : {3001, 3002, 3003, 4001, 4005}) EXPECT_EQ(JMIsAnalyticGeomClass(cls), 1) << cls;
    // The refused numbers include close neighbours of the accepted ones: 3000 and 3004 lie on
    // either side of 3001 to 3003, and 4006 follows 4005.
    for (int cls : {3000, 3004, 3005, 4006, 5001}) EXPECT_EQ(JMIsAnalyticGeomClass(cls), 0) << cls;

    // The z edge leaves the bottom along its outward normal? No: the bottom's
    // surface normal is -z or +z by the kernel's choice; the edge is square
    // to it either way, and lies in the front face's plane.
    int frontSurface = 0, bottomSurface = 0;
    pf::FaceAskSurface(front, &frontSurface);
    pf::FaceAskSurface(bottom, &bottomSurface);
    pf::EdgeAskVertices(ez, ends);
    const bool zFirst = ends[0] == v;
    EXPECT_EQ(JMIsEdgeTangentToSurface(frontSurface, ez, zFirst), 1);
    EXPECT_EQ(JMIsEdgeTangentToSurface(bottomSurface, ez, zFirst), 0);
    tagGUnitVector n{};
    ASSERT_EQ(JMSurfaceNormalAtPosition(bottomSurface, o, &n), GM_ERR_OK);
    // Leaving the origin the edge runs to +z, out of the vertex: the outward
    // tangent at the origin is -z.
    EXPECT_EQ(JMDoesEdgeLeaveAlongNormal(bottomSurface, ez, zFirst), n.z < 0 ? 1 : 0);
}

TEST(LipEdgeQueries, RingEdgeHasNoAdjacentFaceAndSplitsIntoHalves) {
    int boss = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10 * kMm, 5 * kMm, &boss), GM_ERR_OK);
    std::vector<int> edges;
    pf::BodyAskEdges(boss, edges);
    int ring = 0;
    for (int e : edges) {
        // The vertices start as non-zero so that an edge counts as a ring only if the query really
        // wrote two zeros.
        int curve = 0, cls = 0, v[2] = {1, 1};
        pf::EdgeAskGeometry(e, false, &curve, &cls);
        pf::EdgeAskVertices(e, v);
        // A ring is a full circle without vertices. The cylinder has one at each end with the same
        // radius, so it does not matter which of them is kept.
        if (cls == GM_CLASS_circle && !v[0] && !v[1]) ring = e;
    }
    ASSERT_NE(ring, 0);
    int adjacent = 0;
    // Without vertices the ring has no end to look around, so asking for the face there must fail.
    EXPECT_EQ(JMGetAdjacentFaceAtEdgeEnd(ring, true, 0, &adjacent), kLipImpossible);

    // The four arrays run in parallel, one entry per edge of the path. When an edge is split, both
    // halves must inherit its companion and its two values, or the arrays would lose step with
    // each other.
    LipPathArrays in{{ring}, {7}, {0.5}, {-1.5}}, out;
    ASSERT_EQ(JMImprintLipPathPoints(in, &out), GM_ERR_OK);
    ASSERT_EQ(out.edges.size(), 2u);
    // The split keeps the original edge as the first half, so a tag held from before the call
    // still names a valid edge, now of half the length.
    EXPECT_EQ(out.edges[0], ring);
    EXPECT_EQ(out.companions, (std::vector<int>{7, 7}));
    EXPECT_EQ(out.values1, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(out.values2, (std::vector<double>{-1.5, -1.5}));
    for (int e : out.edges) {
        int curve = 0;
        GM_interval_t range{};
        bool sense = true;
        ASSERT_EQ(pf::EdgeAskGeometry(e, &curve, &range, &sense), GM_ERR_OK);
        double length = 0;
        ASSERT_EQ(pf::CurveFindLength(curve, range.value[0], range.value[1], &length), GM_ERR_OK);
        // Half of the circumference of a 10 mm circle, about 31.4 mm. Equal halves show that the
        // new vertices sit opposite each other.
        EXPECT_NEAR(length, M_PI * 10 * kMm, 1e-9);
    }
    // A path of two edges, or of one edge with two vertices, is copied.
    const LipPathArrays two{{out.edges[0], out.edges[1]}, {1, 2}, {0, 0}, {1, 1}};
    LipPathArrays copy;
    ASSERT_EQ(JMImprintLipPathPoints(two, &copy), GM_ERR_OK);
    EXPECT_EQ(copy.edges, two.edges);
    // This is one of the halves made above, so it now has a vertex at each end and needs no
    // further split.
    const LipPathArrays one{{out.edges[0]}, {1}, {0}, {1}};
    ASSERT_EQ(JMImprintLipPathPoints(one, &copy), GM_ERR_OK);
    EXPECT_EQ(copy.edges, one.edges);
}

TEST(LipSurfaces, VectorToParametersOnAnOrthonormalPlane) {
    const int block = LgBlock();
    int top = 0;
    pf::FaceAskSurface(LgFaceWithNormal(block, LgV(0, 0, 1)), &top);
    const double uv[2] = {0.01, 0.02};
    tagGVector su{}, sv{};
    // The axes of the plane are the kernel's choice, so the expected values are projections on its
    // own derivatives and not fixed numbers. A plain dot product is enough only because those two
    // derivatives are unit vectors at right angles.
    ASSERT_EQ(pf::SurfEvalFirstDerivatives(top, uv[0], uv[1], nullptr, &su, &sv), GM_ERR_OK);
    // The part of a vector square to the plane must drop out: (0, 0, 5) has to give 0 and 0, just
    // like the zero vector.
    for (const tagGVector& v : {LgV(3, 4, 0), LgV(0.003, -0.004, 0.002), LgV(0, 0, 5), LgV(0, 0, 0)}) {
        // Starting from 9 shows that a result of zero was written by the call and was not simply
        // left over.
        double du = 9, dv = 9;
        ASSERT_EQ(JMVectorToSurfaceParameters(top, v, uv, &du, &dv), GM_ERR_OK);
        EXPECT_NEAR(du, DotProduct(v, su), 1e-12);
        EXPECT_NEAR(dv, DotProduct(v, sv), 1e-12);
    }
}

TEST(LipSurfaces, NormalDerivativeMatchesClosedForms) {
    // Along the surface the unit normal turns by 1/r per unit length; along
    // a cylinder's axis it does not turn.
    const double r = 10 * kMm;
    int sphereBody = 0, cylBody = 0;
    ASSERT_EQ(GM_TEST_make_sphere(r, &sphereBody), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(r, 20 * kMm, &cylBody), GM_ERR_OK);
    struct Case {
        const char* name;
        int surface;
        double a, b;
        bool turns;
    };
    const int sphere = LgSurfaceOfClass(sphereBody, GM_CLASS_sphere), cyl = LgSurfaceOfClass(cylBody, GM_CLASS_cyl);
    ASSERT_TRUE(sphere && cyl);
    const Case cases[] = {{"sphere u", sphere, 1, 0, true}, {"sphere v", sphere, 0, 1, true},
                          {"sphere uv", sphere, 0.6, 0.8, true}, {"cylinder around", cyl, 1, 0, true},
                          {"cylinder along", cyl, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first parameter is an angle on both surfaces. The second is an angle on the sphere
        // but a length along the cylinder's axis, hence 5 mm, a quarter of the way up its 20 mm.
        const double uv[2] = {0.7, c.surface == sphere ? 0.3 : 5 * kMm};
        tagGPosition p{};
        tagGVector d[5] = {};
        ASSERT_EQ(pf::SurfEvalSecondDerivatives(c.surface, uv[0], uv[1], &p, d), GM_ERR_OK);
        // The outward normal: away from the axis (cylinder) or the centre.
        const tagGVector outward = c.surface == sphere ? LgV(p.x, p.y, p.z) : LgV(p.x, p.y, 0);
        tagGVector dn{};
        ASSERT_EQ(JMSurfaceNormalDerivative(c.surface, uv, c.a, c.b, outward, &dn), GM_ERR_OK);
        // The step on the surface for a change of (a, b) in the parameters. Around the cylinder
        // its length is r per radian, 0.01, so dividing by r gives a normal that turns at a rate
        // of exactly 1.
        const tagGVector move = VectorSum(ScalarTimesVector(c.a, d[0]), ScalarTimesVector(c.b, d[1]));
        const tagGVector expect = c.turns ? ScalarTimesVector(1.0 / r, move) : LgV(0, 0, 0);
        // The tolerance grows with the expected rate, and the 1 keeps it above zero when the step
        // is small.
        EXPECT_LT(VectorLength(VectorDifference(dn, expect)), 1e-9 * (1 + VectorLength(move) / r));
        // The other side flips it.
        tagGVector flipped{};
        ASSERT_EQ(JMSurfaceNormalDerivative(c.surface, uv, c.a, c.b, NegateVector(outward), &flipped), GM_ERR_OK);
        EXPECT_LT(VectorLength(VectorSum(dn, flipped)), 1e-12 + 1e-9 * VectorLength(dn));
    }
}

TEST(LipSurfaces, UnitVectorDerivativeAgreesWithDifferences) {
    const tagGVector v = LgV(0.3, -1.2, 2.5), w = LgV(-0.7, 0.4, 1.1);
    const double h = 1e-6;
    const tagGVector ahead = Vec(UnitVectorFromVector(VectorSum(v, ScalarTimesVector(h, w))));
    const tagGVector behind = Vec(UnitVectorFromVector(VectorDifference(v, ScalarTimesVector(h, w))));
    // The central difference, (ahead - behind) / 2h. With h at 1e-6 the truncation error is of
    // order 1e-12 and the rounding error of order 1e-10, both well under the 1e-8 allowed. A much
    // smaller h would let rounding take over.
    const tagGVector fd = ScalarTimesVector(0.5 / h, VectorDifference(ahead, behind));
    EXPECT_LT(VectorLength(VectorDifference(JMUnitVectorDerivative(v, w), fd)), 1e-8);
    // Along v itself the unit vector does not change.
    EXPECT_LT(VectorLength(JMUnitVectorDerivative(v, ScalarTimesVector(3, v))), 1e-15);
}

TEST(LipPlanes, SquareToAnEdgeAtEitherEndPointingIntoIt) {
    const int block = LgBlock();
    const tagGPosition o{0, 0, 0}, x{40 * kMm, 0, 0};
    const int edge = LgEdgeBetween(block, o, x);
    tagGPosition s{}, e{};
    JMEdgeStartPosition(&s, edge);
    JMEdgeEndPosition(&e, edge);
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart);
        int plane = 0;
        ASSERT_EQ(JMPlaneNormalToEdgeAtEnd(edge, atStart, &plane), GM_ERR_OK);
        tagGPosition origin{};
        tagGUnitVector n{};
        ASSERT_EQ(pf::PlaneAsk(plane, &origin, &n), GM_ERR_OK);
        const tagGPosition& at = atStart ? s : e;
        const tagGPosition& other = atStart ? e : s;
        // The plane's origin may be any point of the plane, so only its offset along the normal is
        // compared with the edge end.
        EXPECT_LT(std::fabs(DotProduct(LgDiff(origin, at), Vec(n))), 1e-12);
        // The normal is a unit vector, so the product reaches the full 40 mm only if it is
        // parallel to the edge and points at the other end. A normal facing out of the edge would
        // give -40 mm.
        EXPECT_NEAR(DotProduct(Vec(n), LgDiff(other, at)), 40 * kMm, 1e-12);  // into the edge, square to it
    }
}

TEST(LipPlanes, BisectorOfTwoEdgesAtAVertex) {
    const int block = LgBlock();
    const tagGPosition c{0, 0, 10 * kMm}, a{40 * kMm, 0, 10 * kMm}, b{0, 30 * kMm, 10 * kMm};
    const int edgeA = LgEdgeBetween(block, c, a), edgeB = LgEdgeBetween(block, c, b);
    int ends[2] = {};
    pf::EdgeAskVertices(edgeA, ends);
    // The flag speaks of the first edge: it is true when the shared corner is that edge's start.
    const bool atStart = ends[0] == LgVertexAt(block, c);
    int plane = 0;
    ASSERT_EQ(JMBisectorPlaneAtVertex(edgeA, edgeB, atStart, &plane), GM_ERR_OK);
    tagGPosition origin{};
    tagGUnitVector n{};
    ASSERT_EQ(pf::PlaneAsk(plane, &origin, &n), GM_ERR_OK);
    EXPECT_LT(LgDist(origin, c), 1e-12);
    // The mitre: the plane holds the vertical and the corner's diagonal.
    EXPECT_LT(std::fabs(n.z), 1e-12);
    // The edges leave the corner along x and y, so their bisector is (1, 1, 0) and the normal must
    // be (1, -1, 0) scaled to unit length, with either sign.
    EXPECT_LT(std::fabs(DotProduct(Vec(n), LgV(1, 1, 0))), 1e-12);
    // Not a vertex of the other edge.
    const int far = LgEdgeBetween(block, tagGPosition{40 * kMm, 30 * kMm, 0}, tagGPosition{40 * kMm, 30 * kMm, 10 * kMm});
    EXPECT_EQ(JMBisectorPlaneAtVertex(edgeA, far, atStart, &plane), kLipImpossible);

    // Two collinear consecutive edges: the plane square to the chain.
    std::vector<GM_vector_t> pts = {{{0, 0, 0}}, {{3 * kMm, 4 * kMm, 0}}, {{6 * kMm, 8 * kMm, 0}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts.data(), &wire), GM_ERR_OK);
    std::vector<int> chain;
    pf::BodyAskEdges(wire, chain);
    ASSERT_EQ(chain.size(), 2u);
    const int first = LgEdgeBetween(wire, tagGPosition{0, 0, 0}, tagGPosition{3 * kMm, 4 * kMm, 0});
    // The order in which the body lists its edges is not relied on; the second edge is whichever
    // is not the first.
    const int second = chain[0] == first ? chain[1] : chain[0];
    pf::EdgeAskVertices(first, ends);
    tagGPosition p0{};
    pf::VertexPosition(ends[0], &p0);
    const bool middleIsStart = LgDist(p0, tagGPosition{3 * kMm, 4 * kMm, 0}) < 1e-12;
    ASSERT_EQ(JMBisectorPlaneAtVertex(first, second, middleIsStart, &plane), GM_ERR_OK);
    ASSERT_EQ(pf::PlaneAsk(plane, &origin, &n), GM_ERR_OK);
    // This measure ignores the sign, so the normal may point either way along the chain.
    EXPECT_LT(LgParallel(Vec(n), LgV(3, 4, 0)), 1e-12);
    EXPECT_LT(LgDist(origin, tagGPosition{3 * kMm, 4 * kMm, 0}), 1e-12);
}

TEST(LipBCurves, ClampOfAClampedCurveMovesOnlyItsEnds) {
    const std::vector<tagGPosition> pts = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}};
    // An end knot of multiplicity 4 in a cubic makes the curve start and finish exactly on its
    // first and last control points. Moving the ends therefore means replacing those two points
    // alone.
    int c = LgBCurve(3, pts, {0, 0.4, 1}, {4, 1, 4});
    const tagGPosition a{-0.5, 0, 0}, b{6, 1.5, 0.5};
    ASSERT_EQ(JMClampBCurveEnds(&c, a, b), GM_ERR_OK);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(pf::BCurveAsk(c, &sf), GM_ERR_OK);
    ASSERT_EQ(sf.n_vertices, 5);
    EXPECT_EQ(sf.n_knots, 3);
    for (int i = 0; i < 5; ++i) {
        tagGPosition p{};
        double w = 0;
        JMBCurveVertexToPosition(sf.vertex + i * sf.vertex_dim, sf.is_rational, sf.vertex_dim, &p, &w);
        // The expected points: the new ends at 0 and 4, the untouched originals at 1 to 3.
        const tagGPosition& want = i == 0 ? a : i == 4 ? b : pts[(size_t)i];
        EXPECT_LT(LgDist(p, want), 1e-12) << i;
    }
    // Must come after the last read of sf.vertex, since the call clears the pointer and the knot
    // count.
    JMClearBCurveData(&sf);
    EXPECT_EQ(sf.vertex, nullptr);
    EXPECT_EQ(sf.n_knots, 0);
    // Evaluating at 0 and 1 also shows that the parameter range has stayed the same.
    EXPECT_LT(LgDist(LgEval(c, 0), a), 1e-12);
    EXPECT_LT(LgDist(LgEval(c, 1), b), 1e-12);
}

TEST(LipBCurves, EndWeightsKeepShapeAndRange) {
    const std::vector<tagGPosition> pts = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}, {6, 1, 0}};
    struct Case {
        bool setStart, setEnd;
        double w0, w1;
    };
    // A rational curve can take new positive end weights through a common scale factor and a
    // fractional linear change of parameter, and neither moves the curve. In the one-sided cases
    // the 0 belongs to the end that is not set, and must not make the call fail.
    for (const Case& k : {Case{true, true, 2, 3}, Case{true, true, 1, 1}, Case{true, false, 2, 0}, Case{false, true, 0, 0.5}}) {
        SCOPED_TRACE(k.w0 * 10 + k.w1);
        const int original = LgBCurve(3, pts, {2, 3.2, 5}, {4, 1, 4});
        int c = 0;
        // The call may put another curve in c, so it works on a copy and the original stays
        // available for comparison.
        pf::Copy(original, &c);
        double w0 = k.w0, w1 = k.w1;
        ASSERT_EQ(JMSetBCurveEndWeights(&c, k.setStart, &w0, k.setEnd, &w1), GM_ERR_OK);
        if (k.setStart) EXPECT_NEAR(w0, k.w0, 1e-8);
        if (k.setEnd) EXPECT_NEAR(w1, k.w1, 1e-8);
        GM_interval_t range{};
        ASSERT_EQ(pf::CurveAskInterval(c, &range), GM_ERR_OK);
        EXPECT_DOUBLE_EQ(range.value[0], 2);
        EXPECT_DOUBLE_EQ(range.value[1], 5);
        // Every point of the new curve lies on the old one.
        for (int i = 0; i <= 20; ++i) {
            // Takes 21 samples from 2 to 5. They are compared with the nearest point of the old
            // curve and not with the point at the same parameter, because new weights make the
            // curve run through its points at a different pace.
            const tagGPosition p = LgEval(c, 2 + 3 * i / 20.0);
            tagGPosition q{};
            ASSERT_EQ(pf::GeomNearestPoint(original, p, &q), GM_ERR_OK);
            EXPECT_LT(LgDist(p, q), 1e-9) << i;
        }
        EXPECT_LT(LgDist(LgEval(c, 2), pts.front()), 1e-12);
        EXPECT_LT(LgDist(LgEval(c, 5), pts.back()), 1e-12);
        // Unchanged weights keep the parametrisation too.
        if (k.w0 == 1 && k.w1 == 1)
            for (double t : {2.5, 3.7, 4.9}) EXPECT_LT(LgDist(LgEval(c, t), LgEval(original, t)), 1e-12);
    }
    int c = LgBCurve(3, pts, {0, 0.4, 1}, {4, 1, 4});
    // Weights must be positive numbers: a NaN at the start is refused although the end weight is
    // good, and so is -1 when only the start is set.
    double w0 = std::nan(""), w1 = 1;
    EXPECT_EQ(JMSetBCurveEndWeights(&c, true, &w0, true, &w1), kLipImpossible);
    w0 = -1;
    EXPECT_EQ(JMSetBCurveEndWeights(&c, true, &w0, false, &w1), kLipImpossible);
}

TEST(LipSegments, ExtendedOutwardAtBothEnds) {
    tagGPosition ends[2] = {{0, 0, 0}, {3 * kMm, 4 * kMm, 0}};
    // The segment has length 5 mm and direction (0.6, 0.8, 0), so 5 mm more at each end moves it
    // by 3 mm in x and 4 mm in y, outward on both sides.
    JMExtendSegment(ends, 5 * kMm);
    EXPECT_LT(LgDist(ends[0], tagGPosition{-3 * kMm, -4 * kMm, 0}), 1e-15);
    EXPECT_LT(LgDist(ends[1], tagGPosition{6 * kMm, 8 * kMm, 0}), 1e-15);
}

namespace {

// Makes an edge that covers just the interval t0 to t1 of the curve, inside a wire body of its
// own. Returns 0 if the body has no edge, which the caller tests for.
int LgWireEdge(int curve, double t0, double t1) {
    int body = 0;
    EXPECT_EQ(pf::CurveMakeWireBody(curve, GM_interval_t{{t0, t1}}, &body), GM_ERR_OK);
    std::vector<int> edges;
    pf::BodyAskEdges(body, edges);
    return edges.empty() ? 0 : edges[0];
}

}  // namespace

TEST(LipBCurves, OrientedEdgeCurvesRunBetweenTheEdgeEnds) {
    GM_CIRCLE_sf_t circle{};
    circle.basis_set.axis = GM_vector_t{{0, 0, 1}};
    circle.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    circle.radius = 10 * kMm;
    GM_ELLIPSE_sf_t ellipse{};
    ellipse.basis_set.axis = GM_vector_t{{0, 0, 1}};
    ellipse.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    ellipse.R1 = 12 * kMm;
    ellipse.R2 = 5 * kMm;
    int line = 0, arc = 0, oval = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0.6, 0.8, 0}, &line), GM_ERR_OK);
    ASSERT_EQ(pf::CircleCreate(circle, &arc), GM_ERR_OK);
    ASSERT_EQ(pf::EllipseCreate(ellipse, &oval), GM_ERR_OK);
    const int spline = LgBCurve(3, {{0, 0, 0}, {0.001, 0.002, 0}, {0.003, 0.002, 0.001}, {0.004, 0, 0.001}, {0.006, 0.001, 0}},
                                {0, 0.4, 1}, {4, 1, 4});
    std::vector<int> edges = {LgWireEdge(line, 0.001, 0.006), LgWireEdge(arc, 0.3, 2.0), LgWireEdge(oval, 0.2, 2.5),
                              LgWireEdge(spline, 0.1, 0.9)};
    // Block edges, and the same four wire edges turned to run against their
    // curves.
    const int block = LgBlock();
    std::vector<int> blockEdges;
    pf::BodyAskEdges(block, blockEdges);
    edges.insert(edges.end(), blockEdges.begin(), blockEdges.end());
    // The first four entries are the wire edges; the block edges come after them. Appending inside
    // the loop is harmless because the entries are read by index and the bound is fixed at 4.
    for (int i = 0; i < 4; ++i) {
        int curve = 0;
        GM_interval_t range{};
        bool sense = true;
        ASSERT_EQ(pf::EdgeAskGeometry(edges[(size_t)i], &curve, &range, &sense), GM_ERR_OK);
        const int turned = LgWireEdge(curve, range.value[0], range.value[1]);
        ASSERT_EQ(GM_EDGE_reverse(turned), GM_ERR_OK);
        edges.push_back(turned);
    }
    int againstCurve = 0;
    for (int edge : edges) {
        ASSERT_NE(edge, 0);
        int own = 0;
        GM_interval_t ownRange{};
        bool sense = true;
        pf::EdgeAskGeometry(edge, &own, &ownRange, &sense);
        // Counts the edges that run against their curve. The check after the loop uses it to make
        // sure the reversed case was really exercised.
        againstCurve += !sense;
        tagGPosition first{}, second{};
        JMEdgeStartPosition(&first, edge);
        JMEdgeEndPosition(&second, edge);
        for (bool against : {false, true}) {
            SCOPED_TRACE(testing::Message() << "edge " << edge << " against " << against);
            int curve = 0;
            GM_interval_t iv{};
            ASSERT_EQ(JMGetOrientedEdgeCurve(edge, against, &curve, &iv), GM_ERR_OK);
            // The result must be a new curve that belongs to the caller. It is deleted at the end
            // of each pass, which would damage the edge if it were the edge's own.
            EXPECT_NE(curve, own);
            // The interval is increasing in both directions of travel; running against the edge is
            // expressed by the curve and not by swapped limits.
            EXPECT_LT(iv.value[0], iv.value[1]);
            EXPECT_LT(LgDist(LgEval(curve, iv.value[0]), against ? second : first), 1e-8);
            EXPECT_LT(LgDist(LgEval(curve, iv.value[1]), against ? first : second), 1e-8);
            const tagGPosition mid = LgEval(curve, 0.5 * (iv.value[0] + iv.value[1]));
            tagGPosition onEdge{};
            ASSERT_EQ(pf::GeomNearestPoint(own, mid, &onEdge), GM_ERR_OK);
            // The midpoint only has to lie near the edge's curve, with a wider tolerance than the
            // ends.
            EXPECT_LT(LgDist(mid, onEdge), 1e-6);
            pf::Delete(curve);
        }
    }
    EXPECT_GT(againstCurve, 0);
}

TEST(LipBCurves, BCurveOfAnArcKeepsItsEnds) {
    GM_CIRCLE_sf_t circle{};
    circle.basis_set.axis = GM_vector_t{{0, 0, 1}};
    circle.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    circle.radius = 10 * kMm;
    int arc = 0;
    ASSERT_EQ(pf::CircleCreate(circle, &arc), GM_ERR_OK);
    // A quarter of the circle that does not begin at parameter 0, so an interval that was ignored
    // would show up at the ends.
    const GM_interval_t iv{{0.2, 0.2 + M_PI / 2}};
    int b = 0;
    bool exact = true;
    ASSERT_EQ(JMMakeBCurve(arc, iv, 1e-7, &b, &exact), GM_ERR_OK);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(pf::BCurveAsk(b, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.is_rational, 0);  // a polynomial approximation
    JMClearBCurveData(&sf);
    GM_interval_t range{};
    ASSERT_EQ(pf::CurveAskInterval(b, &range), GM_ERR_OK);
    // The ends are held to 1e-12 while the points between them need only meet the 1e-7 asked for.
    // No polynomial curve can follow a circular arc exactly.
    EXPECT_LT(LgDist(LgEval(b, range.value[0]), LgEval(arc, iv.value[0])), 1e-12);
    EXPECT_LT(LgDist(LgEval(b, range.value[1]), LgEval(arc, iv.value[1])), 1e-12);
    for (int i = 1; i < 10; ++i) {
        const tagGPosition p = LgEval(b, range.value[0] + (range.value[1] - range.value[0]) * i / 10.0);
        // The circle is centred on the z axis, so the distance of a point from that axis should
        // equal the radius.
        EXPECT_NEAR(std::hypot(p.x, p.y), 10 * kMm, 1e-7);
    }
    // Reversed circles run the other way through the same points.
    int back = 0;
    ASSERT_EQ(JMReverseCircle(arc, &back), GM_ERR_OK);
    // Reversing changes the sign of the parameter: the new circle at -0.7 is the old one at 0.7.
    EXPECT_LT(LgDist(LgEval(back, -0.7), LgEval(arc, 0.7)), 1e-12);
    // Arc length parameters: a quarter of the circle from either end.
    double t = 0;
    // The whole circle is 20 pi mm long, so 5 pi mm is a quarter turn. With the flag at 1 it is
    // measured from the start and gives pi / 2; with 0 it is measured back from the end and gives
    // 2 pi - pi / 2 = 1.5 pi.
    ASSERT_EQ(JMCurveParameterAtDistance(arc, GM_interval_t{{0, 2 * M_PI}}, 1, M_PI * 5 * kMm, &t), GM_ERR_OK);
    EXPECT_NEAR(t, M_PI / 2, 1e-9);
    ASSERT_EQ(JMCurveParameterAtDistance(arc, GM_interval_t{{0, 2 * M_PI}}, 0, M_PI * 5 * kMm, &t), GM_ERR_OK);
    EXPECT_NEAR(t, 1.5 * M_PI, 1e-9);
    // One radian of this circle is only 10 mm long, so a distance of 1.0, a hundred times as much,
    // cannot be found inside the interval.
    EXPECT_EQ(JMCurveParameterAtDistance(arc, GM_interval_t{{0, 1}}, 1, 1.0, &t), kLipImpossible);
}
