// The surfaces that close a lip tool piece at a path vertex and the side
// surfaces carried past a path edge, on blocks, prisms, cylinders, spheres,
// tori and B-surfaces of millimetre size.
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformBsurfExtend.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"
#include "plastic/LipSurfaces.h"

using namespace plastic;
using namespace tb::frame;

namespace {

// Sizes in these tests are written in millimetres and scaled by this to model units, so a 40 mm
// side is passed as 0.04. Bare tolerances are in model units: 1e-9 is a millionth of a millimetre,
// and a bound that should read in millimetres has to be multiplied by kEsMm.
constexpr double kEsMm = 1e-3;

tagGPosition EsMm(double x, double y, double z) { return tagGPosition{x * kEsMm, y * kEsMm, z * kEsMm}; }
double EsDist(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }
// The vector is not normalised here, so s is a distance only when d has unit length. Callers pass
// unit directions for that reason.
tagGPosition EsMove(const tagGPosition& p, double s, const tagGVector& d) {
    return tagGPosition{p.x + s * d.x, p.y + s * d.y, p.z + s * d.z};
}

// The distance from the point to a curve or surface.
double EsOff(int geometry, const tagGPosition& p) {
    tagGPosition q{};
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. If
    // the query fails without writing q, the distance returned is the one to the origin, so read
    // this failure before that of the caller.
    EXPECT_EQ(pf::GeomNearestPoint(geometry, p, &q), GM_ERR_OK);
    return EsDist(p, q);
}

// Returns the tag of the first vertex within 1e-9 of the point, or 0 when there is none, so a
// caller can test the tag as a truth value before using it.
int EsVertexAt(int body, const tagGPosition& p) {
    std::vector<int> vs;
    pf::BodyAskVertices(body, vs);
    for (int v : vs) {
        tagGPosition q{};
        pf::VertexPosition(v, &q);
        if (EsDist(p, q) < 1e-9) return v;
    }
    return 0;
}

// Compares the normal at the face's mid point with n, which must be of unit length. A dot product
// above 0.999 allows about 2.5 degrees of tilt. The first face that matches is returned, or 0, so
// the direction must single out one face of the body.
int EsFaceWithNormal(int body, const tagGVector& n) {
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        double p[3] = {};
        pf::FaceMidPoint(f, p);
        const tagGPosition mid{p[0], p[1], p[2]};
        tagGUnitVector u{};
        JMGetFaceNormal(&u, f, &mid);
        if (DotProduct(tagGVector{u.x, u.y, u.z}, n) > 0.999) return f;
    }
    return 0;
}

// Matches the two end points in either order, since the direction in which the kernel runs an edge
// is not known to the caller. Gives 0 when no edge joins them.
int EsEdgeBetween(int body, const tagGPosition& a, const tagGPosition& b) {
    std::vector<int> edges;
    pf::BodyAskEdges(body, edges);
    for (int e : edges) {
        tagGPosition s{}, t{};
        JMEdgeStartPosition(&s, e);
        JMEdgeEndPosition(&t, e);
        if ((EsDist(s, a) < 1e-9 && EsDist(t, b) < 1e-9) || (EsDist(s, b) < 1e-9 && EsDist(t, a) < 1e-9)) return e;
    }
    return 0;
}

GM_interval_t EsRange(int curve) {
    GM_interval_t r{};
    EXPECT_EQ(pf::CurveAskInterval(curve, &r), GM_ERR_OK);
    return r;
}

tagGPosition EsAt(int curve, double t) {
    tagGPosition p{};
    EXPECT_EQ(pf::CurveEval(curve, t, &p), GM_ERR_OK);
    return p;
}

double EsLength(int curve, const GM_interval_t& r) {
    double l = 0;
    EXPECT_EQ(pf::CurveLength(curve, r, &l), GM_ERR_OK);
    return l;
}

// The point itself is of no interest; its tag marks a moment in the order of creation. Making one
// before and one after a call brackets the tags the call handed out, and the point is left alive
// so that its tag stays taken.
int EsMarker() {
    int p = 0;
    EXPECT_EQ(pf::PointCreate(tagGPosition{0, 0, 0}, &p), GM_ERR_OK);
    return p;
}

// Tags made between two markers that are still alive.
std::vector<int> EsAliveBetween(int low, int high) {
    std::vector<int> alive;
    // Both bounds are left out, so the two markers do not appear in the result. A tag that was
    // used and deleted again fails the entity test below, which leaves just what the bracketed
    // call left behind.
    for (int t = low + 1; t < high; ++t) {
        GM_logical_t is = 0;
        if (GM_ENTITY_is(t, &is) == GM_ERR_OK && is) alive.push_back(t);
    }
    return alive;
}

// A cylinder of R 10 mm, 5 mm high, with its top ring split into two
// halves; the halves and the side and top faces.
struct SplitBoss {
    int body = 0, side = 0, top = 0;
    std::vector<int> halves;
    // A constructor cannot use ASSERT, so a failed step leaves the members at 0 or the list empty.
    // Tests that use the boss have to check the tags they need and that there are two halves
    // before going on.
    SplitBoss() {
        EXPECT_EQ(GM_TEST_make_cylinder(10 * kEsMm, 5 * kEsMm, &body), GM_ERR_OK);
        top = EsFaceWithNormal(body, tagGVector{0, 0, 1});
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        for (int f : faces) {
            int s = 0;
            pf::FaceAskSurface(f, &s);
            if (pf::IsOfClass(s, GM_CLASS_cyl)) side = f;
        }
        std::vector<int> edges;
        // The edge list is a copy taken before the imprint, so the halves made inside the loop are
        // not visited and split again.
        pf::BodyAskEdges(body, edges);
        for (int e : edges) {
            int curve = 0, cls = 0;
            tagGPosition p{};
            pf::EdgeAskGeometry(e, false, &curve, &cls);
            JMEdgeStartPosition(&p, e);
            // Both rings are circles. The height tells them apart: the bottom one starts at z = 0
            // and the top one at 5 mm, so a limit of 4 mm picks the top ring.
            if (cls == GM_CLASS_circle && p.z > 4 * kEsMm) {
                LipPathArrays in{{e}, {0}, {0}, {0}}, out;
                EXPECT_EQ(JMImprintLipPathPoints(in, &out), GM_ERR_OK);
                halves = out.edges;
            }
        }
    }
};

}  // namespace

TEST(LipCornerCurves, EndAtTheVertexAndReachBackByTheLength) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kEsMm, 30 * kEsMm, 10 * kEsMm, &block), GM_ERR_OK);
    const int upright = EsEdgeBetween(block, EsMm(0, 0, 0), EsMm(0, 0, 10));
    SplitBoss boss;
    ASSERT_TRUE(upright && boss.halves.size() == 2);
    int ends[2] = {};
    // The split puts a vertex at either end of the half, and the cases below start from both. The
    // tags come from the edge itself, so nothing here depends on where the ring was cut.
    pf::EdgeAskVertices(boss.halves[0], ends);
    struct Case {
        const char* name;
        int edge, vertex;
        double length;
        int tooShort;
        double radius;  // of the circle the curve keeps to; 0 for a line
    };
    // The edge lengths decide the flag. The upright is 10 mm long, so 5 mm fits and 25 mm has to
    // run 15 mm past its far end. A half ring is 10 * pi = 31.4 mm, so 40 mm is too long for it,
    // yet still below the full turn of 62.8 mm.
    const Case cases[] = {
        {"line from its top", upright, EsVertexAt(block, EsMm(0, 0, 10)), 5 * kEsMm, 0, 0},
        {"line from its foot", upright, EsVertexAt(block, EsMm(0, 0, 0)), 5 * kEsMm, 0, 0},
        {"line prolonged", upright, EsVertexAt(block, EsMm(0, 0, 10)), 25 * kEsMm, 1, 0},
        {"half circle from its start", boss.halves[0], ends[0], 5 * kEsMm, 0, 10 * kEsMm},
        {"half circle from its end", boss.halves[0], ends[1], 5 * kEsMm, 0, 10 * kEsMm},
        {"half circle round its full turn", boss.halves[0], ends[1], 40 * kEsMm, 1, 10 * kEsMm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagGPosition v{};
        ASSERT_EQ(pf::VertexPosition(c.vertex, &v), GM_ERR_OK);
        GM_interval_t r{};
        // The flag starts at -1, which is neither expected value, so a call that forgot to write
        // it would fail the comparison.
        int tooShort = -1, curve = 0;
        ASSERT_EQ(JMMakeCornerEdgeBCurve(c.edge, c.vertex, c.length, &r, &tooShort, &curve), GM_ERR_OK);
        EXPECT_EQ(tooShort, c.tooShort);
        EXPECT_TRUE(pf::IsOfClass(curve, GM_CLASS_bcurve));
        // The vertex must lie at the upper end of the range whichever end of the edge it is, so
        // the curve runs towards the vertex. The cases from the foot and from the start of the
        // half circle check the reversed direction.
        EXPECT_LT(EsDist(EsAt(curve, r.value[1]), v), 1e-12);
        EXPECT_NEAR(EsLength(curve, r), c.length, 1e-7);
        for (int i = 0; i <= 8; ++i) {
            // Nine evenly spaced parameters from end to end, so the prolonged part of a curve that
            // was too short is sampled as well as the part on the edge.
            const tagGPosition p = EsAt(curve, r.value[0] + (r.value[1] - r.value[0]) * i / 8.0);
            if (c.radius > 0) {
                EXPECT_NEAR(std::hypot(p.x, p.y), c.radius, 1e-7) << i;
                EXPECT_NEAR(p.z, 5 * kEsMm, 1e-12) << i;
            } else {
                // The upright stands on the z axis, so the distance from that axis is the distance
                // from the edge's own line, even beyond its ends.
                EXPECT_NEAR(std::hypot(p.x, p.y), 0, 1e-12) << i;
            }
        }
        pf::Delete(curve);
    }
    // A vertex at neither end, or a length that is no length.
    GM_interval_t r{};
    int tooShort = 0, curve = 0;
    // (40, 0, 0) is a real vertex of the block but lies at neither end of the upright, so the
    // refusal comes from the mismatch and not from an empty tag.
    EXPECT_EQ(JMMakeCornerEdgeBCurve(upright, EsVertexAt(block, EsMm(40, 0, 0)), 5 * kEsMm, &r, &tooShort, &curve),
              kLipImpossible);
    EXPECT_EQ(JMMakeCornerEdgeBCurve(upright, EsVertexAt(block, EsMm(0, 0, 0)), NAN, &r, &tooShort, &curve),
              kLipImpossible);
    EXPECT_EQ(curve, 0);
}

TEST(LipEndSurfaces, MitreBisectorAndAdjacentFaceAtABlockCorner) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kEsMm, 30 * kEsMm, 10 * kEsMm, &block), GM_ERR_OK);
    const tagGPosition p = EsMm(0, 0, 10);
    const int path = EsEdgeBetween(block, p, EsMm(40, 0, 10));
    const int vertex = EsVertexAt(block, p);
    const int front = EsFaceWithNormal(block, tagGVector{0, -1, 0}), left = EsFaceWithNormal(block, tagGVector{-1, 0, 0}),
              back = EsFaceWithNormal(block, tagGVector{0, 1, 0});
    ASSERT_TRUE(path && vertex && front && left && back);
    int ends[2] = {};
    pf::EdgeAskVertices(path, ends);
    // The end surface is told by a flag at which end of the path the vertex lies. It is read from
    // the edge, as the direction of the path is up to the kernel.
    const bool atStart = ends[0] == vertex;
    // The length L used below is twice the sum of the two: 2 * (1 + 1.5) = 5 mm.
    const double width = 1 * kEsMm, height = 1.5 * kEsMm;  // L = 5 mm
    // The sum of the outward normals (0, -1, 0) and (-1, 0, 0), brought to unit length. It points
    // away from the block.
    const tagGVector diagonal{-1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0};

    // The mitre plane holds the corner edge and the diagonal between the faces.
    int surface = 0, tooShort = -1, adjacent = -1;
    // The fifth argument is true here and asks for the whole mitre plane; the calls after it pass
    // false and get a bounded strip where the faces share a corner edge. The four zeros stand
    // where a later test hands in offset walls.
    ASSERT_EQ(JMMakeLipEndSurface(front, left, path, atStart, true, 0, 0, 0, 0, width, height, &surface, &tooShort,
                                  &adjacent),
              GM_ERR_OK);
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_plane));
    EXPECT_EQ(adjacent, 0);
    // The corner point, a point 7 mm down the corner edge and a point 7 mm out along the diagonal
    // are not in line, so together they fix the plane.
    for (const tagGPosition& q : {p, EsMm(0, 0, 3), EsMove(p, 7 * kEsMm, diagonal)}) EXPECT_LT(EsOff(surface, q), 1e-12);
    pf::Delete(surface);

    // The bisector strip: the same plane's piece about the corner edge,
    // prolonged 5 mm past the vertex; nothing else is left behind.
    const int low = EsMarker();
    ASSERT_EQ(JMMakeLipEndSurface(front, left, path, atStart, false, 0, 0, 0, 0, width, height, &surface, &tooShort,
                                  &adjacent),
              GM_ERR_OK);
    const int high = EsMarker();
    // The strip is the one tag still alive between the markers, so the corner curve and other
    // helpers made on the way must have been deleted.
    EXPECT_EQ(EsAliveBetween(low, high), std::vector<int>{surface});
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_bsurf));
    EXPECT_EQ(tooShort, 0);
    EXPECT_EQ(adjacent, 0);
    // With L = 5 mm the strip reaches 5 mm to either side of the corner edge and up to z = 10 + 5
    // = 15 mm. Most of these points sit right on its border, so a strip that is slightly too small
    // fails.
    for (const tagGPosition& q : {p, EsMm(0, 0, 5), EsMove(p, 5 * kEsMm, diagonal), EsMove(p, -5 * kEsMm, diagonal),
                                  EsMm(0, 0, 15), EsMove(EsMm(0, 0, 7), 4 * kEsMm, diagonal)})
        EXPECT_LT(EsOff(surface, q), 1e-9);
    // One millimetre past the 5 mm border, so the distance should be about 1 mm; half of that is
    // asked for. This and the next check show that the strip is bounded, which the points on it
    // cannot show.
    EXPECT_GT(EsOff(surface, EsMove(p, 6 * kEsMm, diagonal)), 0.5 * kEsMm);
    EXPECT_GT(EsOff(surface, EsMm(0, 0, 17)), 0.5 * kEsMm);
    pf::Delete(surface);

    // Faces A and B without an edge at the vertex: the face beside A there.
    ASSERT_EQ(JMMakeLipEndSurface(front, back, path, atStart, false, 0, 0, 0, 0, width, height, &surface, &tooShort,
                                  &adjacent),
              GM_ERR_OK);
    // Front and back are opposite faces with no common edge. The face next to the front one at
    // this corner is the left one, so the result is the plane x = 0, and the far point (0, -50,
    // 50) shows that it is not trimmed to the face.
    EXPECT_EQ(adjacent, 1);
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_plane));
    for (const tagGPosition& q : {EsMm(0, 15, 5), EsMm(0, -50, 50)}) EXPECT_LT(EsOff(surface, q), 1e-12);
    pf::Delete(surface);

    // Refusals: a width that is not a number, a path edge without the faces.
    EXPECT_EQ(JMMakeLipEndSurface(front, left, path, atStart, false, 0, 0, 0, 0, NAN, height, &surface, &tooShort,
                                  &adjacent),
              kLipImpossible);
    // The variable still held the deleted plane's tag before the call, so a zero shows that a
    // refusal clears the output.
    EXPECT_EQ(surface, 0);
}

TEST(LipEndSurfaces, BisectorStripAtAHexagonalPrismCorner) {
    int prism = 0;
    ASSERT_EQ(GM_TEST_make_prism(6, 20 * kEsMm, 10 * kEsMm, &prism), GM_ERR_OK);
    // Two side faces meeting at an upright edge, and a top edge of the first.
    std::vector<int> edges;
    pf::BodyAskEdges(prism, edges);
    int corner = 0, path = 0, vertex = 0, faceA = 0, faceB = 0;
    for (int e : edges) {
        tagGPosition s{}, t{};
        JMEdgeStartPosition(&s, e);
        JMEdgeEndPosition(&t, e);
        // The ends of an upright differ by the full 10 mm in z, those of a top or bottom edge by
        // nothing, so 5 mm separates them. The first upright found is taken.
        if (std::fabs(s.z - t.z) > 5 * kEsMm && !corner) corner = e;
    }
    ASSERT_NE(corner, 0);
    std::vector<int> faces;
    pf::EdgeAskFaces(corner, faces);
    ASSERT_EQ(faces.size(), 2u);
    faceA = faces[0];
    faceB = faces[1];
    int cv[2] = {};
    pf::EdgeAskVertices(corner, cv);
    tagGPosition p{}, other{};
    pf::VertexPosition(cv[0], &p);
    pf::VertexPosition(cv[1], &other);
    // The upper end is chosen so that the strip can be probed downwards along the corner edge from
    // p.
    vertex = p.z > other.z ? cv[0] : cv[1];
    pf::VertexPosition(vertex, &p);
    for (int e : edges) {
        int ev[2] = {};
        pf::EdgeAskVertices(e, ev);
        std::vector<int> fs;
        pf::EdgeAskFaces(e, fs);
        // Three edges meet at the vertex: the corner, shared by A and B, and one top edge of each
        // side face. Asking for A without B leaves the top edge of A.
        const bool ofA = fs.size() == 2 && (fs[0] == faceA || fs[1] == faceA) && fs[0] != faceB && fs[1] != faceB;
        if (e != corner && ofA && (ev[0] == vertex || ev[1] == vertex)) path = e;
    }
    ASSERT_NE(path, 0);
    int pv[2] = {};
    pf::EdgeAskVertices(path, pv);
    tagGVector n1{}, n2{};
    double a[3] = {}, b[3] = {};
    // The address of x is passed as an array of three coordinates, which relies on x, y and z
    // lying one after another in tagGPosition.
    JMFaceNormal(faceA, &p.x, a);
    JMFaceNormal(faceB, &p.x, b);
    n1 = tagGVector{a[0], a[1], a[2]};
    n2 = tagGVector{b[0], b[1], b[2]};
    // The outward normals are 60 degrees apart, hence the cosine of 0.5; the angle inside the body
    // is the remaining 120 degrees.
    EXPECT_NEAR(DotProduct(n1, n2), 0.5, 1e-12);  // 120 degrees between the faces
    const tagGVector bis = ScalarTimesVector(1.0 / VectorLength(VectorSum(n1, n2)), VectorSum(n1, n2));
    int surface = 0, tooShort = 0, adjacent = 0;
    ASSERT_EQ(JMMakeLipEndSurface(faceA, faceB, path, pv[0] == vertex, false, 0, 0, 0, 0, 2 * kEsMm, 1 * kEsMm, &surface,
                                  &tooShort, &adjacent),
              GM_ERR_OK);
    const tagGVector down{0, 0, -1};
    // Here L = 2 * (2 + 1) = 6 mm, so the grid runs from the corner edge to the very borders of
    // the strip, on both sides of the edge and 6 mm down from the vertex.
    for (double along : {0.0, 3.0, 6.0})
        for (double out : {-6.0, 0.0, 6.0})
            EXPECT_LT(EsOff(surface, EsMove(EsMove(p, along * kEsMm, down), out * kEsMm, bis)), 1e-9) << along << " " << out;
    pf::Delete(surface);
}

TEST(LipEndSurfaces, BisectorStripAlongACircularCornerEdge) {
    SplitBoss boss;
    ASSERT_TRUE(boss.side && boss.top && boss.halves.size() == 2);
    int ends[2] = {};
    pf::EdgeAskVertices(boss.halves[0], ends);
    // The far end of the half ring, which is why the call below passes false for the flag that
    // says the vertex is at the path's start.
    const int vertex = ends[1];
    const double width = 1 * kEsMm, height = 1.5 * kEsMm, length = 5 * kEsMm;
    int surface = 0, tooShort = 0, adjacent = 0;
    ASSERT_EQ(JMMakeLipEndSurface(boss.side, boss.top, boss.halves[0], false, false, 0, 0, 0, 0, width, height, &surface,
                                  &tooShort, &adjacent),
              GM_ERR_OK);
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_bsurf));
    // The corner curve the strip follows: its knots carry P +- L b exactly.
    int corner = 0, atEnd = 0;
    // Both halves of the ring lie between these two faces and meet at the vertex. The lookup is
    // asked which one counts as the corner edge, so the test need not assume it.
    ASSERT_EQ(JMGetEdgeOfFacesAtVertex(boss.side, boss.top, vertex, &corner, &atEnd), GM_ERR_OK);
    int k = 0;
    GM_interval_t kr{};
    ASSERT_EQ(JMMakeCornerEdgeBCurve(corner, vertex, length, &kr, &tooShort, &k), GM_ERR_OK);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(pf::BCurveAsk(k, &sf), GM_ERR_OK);
    const double radius = 10 * kEsMm, top = 5 * kEsMm;
    // The strip follows the bisector exactly at the knots of the corner curve, so that is where
    // the tight tolerance applies. The bisector turns with the radial direction and has to be
    // worked out afresh at each knot.
    for (int i = 0; i < sf.n_knots; ++i) {
        const tagGPosition q = EsAt(k, sf.knot[i]);
        const tagGVector radial{q.x / radius, q.y / radius, 0};
        const tagGVector b = ScalarTimesVector(1 / std::sqrt(2.0), VectorSum(radial, tagGVector{0, 0, 1}));
        EXPECT_LT(EsOff(surface, EsMove(q, length, b)), 1e-9);
        EXPECT_LT(EsOff(surface, EsMove(q, -length, b)), 1e-9);
    }
    JMClearBCurveData(&sf);
    // Between them within 0.2 mm of the bisector cone (rho - R = z - H)
    // over the corner curve's own arc.
    const tagGPosition k0 = EsAt(k, kr.value[0]), k1 = EsAt(k, kr.value[1]);
    const double a0 = std::atan2(k0.y, k0.x), a1 = std::atan2(k1.y, k1.x);
    // The remainder brings the turn into -pi to pi, so a jump of atan2 at the negative x axis does
    // no harm: from 3.0 to -2.78 the raw difference is -5.78, which becomes +0.50. That is the 5
    // mm arc on a 10 mm radius, and the sign keeps the direction of the curve.
    const double span = std::remainder(a1 - a0, 2 * M_PI);
    GM_uvbox_t box{};
    ASSERT_EQ(pf::SurfAskUvbox(surface, &box), GM_ERR_OK);
    int inside = 0;
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 4; ++j) {
            tagGPosition x{};
            pf::SurfEval(surface, box.param[0] + (box.param[2] - box.param[0]) * i / 40.0,
                         box.param[1] + (box.param[3] - box.param[1]) * j / 4.0, &x);
            // The share of the arc covered at this sample: 0 at the start of the corner curve and
            // 1 at the vertex. Dividing by the signed span makes this hold for either direction.
            // Samples outside lie on the prolonged part, where the cone is not the measure.
            const double f = std::remainder(std::atan2(x.y, x.x) - a0, 2 * M_PI) / span;
            if (f < 0 || f > 1) continue;
            ++inside;
            // Distance from a 45 degree line in the plane of rho and z, hence the division by the
            // square root of 2. A point at rho = 12 and z = 7 mm gives 2 - 2 = 0 and lies on the
            // cone.
            const double off = std::fabs((std::hypot(x.x, x.y) - radius) - (x.z - top)) / std::sqrt(2.0);
            EXPECT_LT(off, 0.2 * kEsMm) << i << " " << j;
        }
    // Without this count the loop would pass even if each of its 205 samples had been skipped.
    EXPECT_GT(inside, 20);
    pf::Delete(k);
    pf::Delete(surface);
}

TEST(LipSideSurfaces, AnalyticSurfacesRowByRow) {
    int block = 0, boss = 0, ball = 0, ring = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kEsMm, 30 * kEsMm, 10 * kEsMm, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(10 * kEsMm, 5 * kEsMm, &boss), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sphere(10 * kEsMm, &ball), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_torus(20 * kEsMm, 5 * kEsMm, &ring), GM_ERR_OK);
    const auto surfaceOf = [](int body, int cls) {
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        for (int f : faces) {
            int s = 0;
            pf::FaceAskSurface(f, &s);
            if (pf::IsOfClass(s, cls)) return s;
        }
        return 0;
    };
    const int plane = surfaceOf(block, GM_CLASS_plane), cyl = surfaceOf(boss, GM_CLASS_cyl),
              sphere = surfaceOf(ball, GM_CLASS_sphere), torus = surfaceOf(ring, GM_CLASS_torus);
    ASSERT_TRUE(plane && cyl && sphere && torus);
    GM_SPHERE_sf_t sp{};
    GM_TORUS_sf_t to{};
    ASSERT_EQ(GM_SPHERE_ask(sphere, &sp), GM_ERR_OK);
    ASSERT_EQ(GM_TORUS_ask(torus, &to), GM_ERR_OK);
    // The centres and the torus axes are read back from the kernel, so the circles built from them
    // lie on the surfaces wherever the test bodies were placed.
    const tagGPosition ps = pf::PositionOf(sp.basis_set.location), pt = pf::PositionOf(to.basis_set.location);
    const tagGUnitVector az{to.basis_set.axis.coord[0], to.basis_set.axis.coord[1], to.basis_set.axis.coord[2]};
    const tagGUnitVector rx{to.basis_set.ref_direction.coord[0], to.basis_set.ref_direction.coord[1],
                            to.basis_set.ref_direction.coord[2]};
    const tagGVector a{az.x, az.y, az.z}, x{rx.x, rx.y, rx.z};
    const tagGVector ay = CrossProduct(a, x);
    const double R = to.major_radius, r = to.minor_radius;

    int line = 0, zline = 0;
    // The line stands 10 mm from the z axis, which makes it a ruling of the cylinder of radius 10
    // mm.
    ASSERT_EQ(pf::LineCreate(EsMm(10, 0, 0), tagGUnitVector{0, 0, 1}, &line), GM_ERR_OK);
    zline = line;
    const auto circle = [](const tagGPosition& c, const tagGVector& axis, const tagGVector& ref, double radius) {
        int t = 0;
        const tagGUnitVector au = UnitVectorFromVector(axis), ru = UnitVectorFromVector(ref);
        EXPECT_EQ(pf::CircleCreate(c, au, ru, radius, &t), GM_ERR_OK);
        return t;
    };
    // The numbers fit a sphere of 10 mm: 6 * 6 + 8 * 8 = 100, so a circle of radius 8 mm at a
    // height of 6 mm lies on it.
    const double h = 6 * kEsMm, rho = 8 * kEsMm;  // a small circle of the sphere
    const tagGVector zz{0, 0, 1}, xx{1, 0, 0};
    const double alpha = 0.5;                 // below the torus's mid-plane
    // The centre is 20 * cos(0.5) = 17.55 mm out and 20 * sin(0.5) = 9.59 mm down. A circle of the
    // tube's radius about it is no cross-section of the tube, whose centres lie in the mid-plane.
    const tagGPosition below = EsMove(EsMove(pt, R * std::cos(alpha), x), -R * std::sin(alpha), a);

    struct Case {
        const char* name;
        int side, path;
        // In the curve's own parameter: a length for a line, an angle for a circle, so M_PI is
        // half a turn.
        GM_interval_t range;
        int cls;  // of the result; 0: not a cylinder
    };
    // The expected class is that of the simple surface that suits the side along the path. A
    // ruling of the cylinder gives its tangent plane, the sphere's great circle a cylinder round
    // it, a smaller circle a cone, and the torus's top circle the flat plane resting on it.
    const Case cases[] = {
        {"plane, any curve", plane, zline, {{0, 5 * kEsMm}}, GM_CLASS_plane},
        {"cylinder, line", cyl, zline, {{0, 5 * kEsMm}}, GM_CLASS_plane},
        {"cylinder, circle", cyl, circle(EsMm(0, 0, 5), zz, xx, 10 * kEsMm), {{0, M_PI}}, GM_CLASS_cyl},
        {"sphere, great circle", sphere, circle(ps, zz, xx, 10 * kEsMm), {{0, M_PI}}, GM_CLASS_cyl},
        {"sphere, small circle", sphere, circle(EsMove(ps, h, zz), zz, xx, rho), {{0, M_PI}}, GM_CLASS_cone},
        {"torus, outer equator", torus, circle(pt, a, x, R + r), {{0, M_PI}}, GM_CLASS_cyl},
        {"torus, top circle", torus, circle(EsMove(pt, r, a), a, x, R), {{0, M_PI}}, GM_CLASS_plane},
        {"torus, tube cross-section", torus, circle(EsMove(pt, R, x), ay, x, r), {{0, M_PI}}, GM_CLASS_cyl},
        {"torus, circle below the mid-plane", torus, circle(below, ay, x, r), {{0, M_PI}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int s = 0;
        // No neighbours and a null marker leave the choice to the analytic rows; a later test
        // passes a marker to get the general strip instead.
        const int err = JMMakeLipSideSurface(c.side, c.path, c.range, 2 * kEsMm, nullptr, nullptr, nullptr, &s);
        if (!c.cls) {
            // Both a refusal and a surface of another class are accepted here; what must not come
            // back is a cylinder, which fits the true cross-section alone.
            EXPECT_FALSE(err == GM_ERR_OK && pf::IsOfClass(s, GM_CLASS_cyl));
            if (s) pf::Delete(s);
            continue;
        }
        ASSERT_EQ(err, GM_ERR_OK);
        // Even where the class is the same as the side's, as with a plane, a new surface is
        // expected. Otherwise the deletion at the end of the loop would take the side surface that
        // later rows still use.
        EXPECT_NE(s, c.side);
        EXPECT_TRUE(pf::IsOfClass(s, c.cls));
        // The result holds the path curve (the plane's row takes any curve).
        for (int i = 0; i <= 4 && c.side != plane; ++i)
            EXPECT_LT(EsOff(s, EsAt(c.path, c.range.value[0] + (c.range.value[1] - c.range.value[0]) * i / 4)), 1e-9);
        pf::Delete(s);
    }
    // The sphere's touching cone: half angle acos(rho / R), the sphere's
    // normal along the circle square to the cone.
    int cone = 0;
    const int small = circle(EsMove(ps, h, zz), zz, xx, rho);
    ASSERT_EQ(JMMakeLipSideSurface(sphere, small, GM_interval_t{{0, M_PI}}, 2 * kEsMm, nullptr, nullptr, nullptr, &cone),
              GM_ERR_OK);
    GM_CONE_sf_t cs{};
    ASSERT_EQ(GM_CONE_ask(cone, &cs), GM_ERR_OK);
    // With rho = 8 and R = 10 mm the half angle is acos(0.8), about 36.87 degrees, and its sine is
    // 0.6.
    EXPECT_NEAR(cs.sin_half_angle, std::sin(std::acos(rho / (10 * kEsMm))), 1e-12);
    EXPECT_NEAR(cs.radius, rho, 1e-12);
    // This is the centre of the circle; the point on the circle is reached by the move of rho
    // along x in the next call.
    const tagGPosition onCircle = EsMove(ps, h, zz);
    tagGUnitVector n{};
    ASSERT_EQ(JMSurfaceNormalAtPosition(cone, EsMove(onCircle, rho, xx), &n), GM_ERR_OK);
    // The sphere's unit normal at that point is its offset from the centre over the radius: (8, 0,
    // 6) / 10 = (0.8, 0, 0.6). The absolute value below lets the cone's normal point either way.
    const tagGVector sphereNormal{rho / (10 * kEsMm), 0, h / (10 * kEsMm)};
    EXPECT_NEAR(std::fabs(DotProduct(tagGVector{n.x, n.y, n.z}, sphereNormal)), 1, 1e-9);
    pf::Delete(cone);
    // Nothing to work on.
    int s = 0;
    EXPECT_EQ(JMMakeLipSideSurface(0, zline, GM_interval_t{{0, 1}}, 2 * kEsMm, nullptr, nullptr, nullptr, &s),
              kLipImpossible);
    EXPECT_EQ(JMMakeLipSideSurface(plane, 0, GM_interval_t{{0, 1}}, 2 * kEsMm, nullptr, nullptr, nullptr, &s),
              kLipImpossible);
}

TEST(LipSideSurfaces, GeneralStripOnAPlaneAndABSurface) {
    const int marker = 1;  // any non-null value forces the general strip
    // The strip's measures follow from this height: 2 mm gives 1 mm before the path, 3 mm beyond
    // it, and 4 mm of prolongation at a free end.
    const double x = 2 * kEsMm;
    int top = 0, path = 0;
    ASSERT_EQ(pf::PlaneCreate(EsMm(0, 0, 10), tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, &top), GM_ERR_OK);
    ASSERT_EQ(pf::LineCreate(EsMm(0, 0, 10), tagGUnitVector{1, 0, 0}, &path), GM_ERR_OK);
    const GM_interval_t range{{0, 40 * kEsMm}};

    // Free at both ends: from 0.5 x before the path to 1.5 x beyond it in
    // the plane, square to the path, prolonged 2|x| at either end.
    const int low = EsMarker();
    int s = 0;
    ASSERT_EQ(JMMakeLipSideSurface(top, path, range, x, nullptr, nullptr, &marker, &s), GM_ERR_OK);
    const int high = EsMarker();
    EXPECT_EQ(EsAliveBetween(low, high), std::vector<int>{s});
    EXPECT_TRUE(pf::IsOfClass(s, GM_CLASS_bsurf));
    // N = +z, T = +x: D = N x T = +y.
    for (double u : {-4.0, 0.0, 20.0, 40.0, 44.0})
        for (double y : {-1.0, 0.0, 3.0}) EXPECT_LT(EsOff(s, EsMm(u, y, 10)), 1e-9) << u << " " << y;
    // The three misses lie 1 mm outside the strip, which covers x from -4 to 44 and y from -1 to 3
    // mm: one past the end, one past the far border, one past the near border.
    EXPECT_GT(EsOff(s, EsMm(-5, 0, 10)), 0.5 * kEsMm);
    EXPECT_GT(EsOff(s, EsMm(20, 4, 10)), 0.5 * kEsMm);
    EXPECT_GT(EsOff(s, EsMm(20, -2, 10)), 0.5 * kEsMm);
    pf::Delete(s);

    // A previous path edge in line on a side plane turned by 30 degrees
    // about the path: the strip starts 2|x| back along it, in that plane.
    int prevPath = 0, prevSide = 0;
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    ASSERT_EQ(pf::LineCreate(EsMm(-20, 0, 10), tagGUnitVector{1, 0, 0}, &prevPath), GM_ERR_OK);
    ASSERT_EQ(pf::PlaneCreate(EsMm(0, 0, 10), tagGUnitVector{0, -sn, c}, tagGUnitVector{1, 0, 0}, &prevSide),
              GM_ERR_OK);
    LipSideNeighbour previous;
    previous.curve = prevPath;
    // The previous edge runs from x = -20 to 0 mm and ends where the path begins. Going 4 mm back
    // along it therefore leads to x = -4, the point named back below.
    previous.interval = GM_interval_t{{0, 20 * kEsMm}};
    previous.surface = prevSide;
    previous.sameSide = 1;
    ASSERT_EQ(JMMakeLipSideSurface(top, path, range, x, &previous, nullptr, &marker, &s), GM_ERR_OK);
    // With N = (0, -sn, c) and T = +x the product is (0, c, sn), so the strip's cross direction at
    // that end is tilted up by 30 degrees instead of lying flat.
    const tagGVector dPrev{0, c, sn};  // N x T on the turned plane
    const tagGPosition back = EsMm(-4, 0, 10);
    EXPECT_LT(EsOff(s, EsMove(back, 1.5 * x, dPrev)), 1e-9);
    EXPECT_LT(EsOff(s, EsMove(back, -0.5 * x, dPrev)), 1e-9);
    EXPECT_GT(EsOff(s, EsMm(-5, 0, 10)), 0.5 * kEsMm);  // not prolonged there
    EXPECT_LT(EsOff(s, EsMm(44, 3, 10)), 1e-9);       // the free end is
    pf::Delete(s);

    // And a next path edge whose side plane faces the other way (same-side
    // flag 0): the strip keeps to the same side of the path on it.
    int nextPath = 0, nextSide = 0;
    ASSERT_EQ(pf::LineCreate(EsMm(40, 0, 10), tagGUnitVector{1, 0, 0}, &nextPath), GM_ERR_OK);
    ASSERT_EQ(pf::PlaneCreate(EsMm(40, 0, 10), tagGUnitVector{0, sn, -c}, tagGUnitVector{1, 0, 0}, &nextSide),
              GM_ERR_OK);
    LipSideNeighbour following;
    following.curve = nextPath;
    following.interval = GM_interval_t{{0, 20 * kEsMm}};
    following.surface = nextSide;
    // The normal of this plane is turned over, so N x T gives (0, -c, -sn). The flag of 0 reverses
    // it to (0, c, sn), which is why the checks at x = 44 mm can use dPrev as well.
    following.sameSide = 0;
    ASSERT_EQ(JMMakeLipSideSurface(top, path, range, x, &previous, &following, &marker, &s), GM_ERR_OK);
    const tagGPosition on = EsMm(44, 0, 10);
    EXPECT_LT(EsOff(s, EsMove(on, 1.5 * x, dPrev)), 1e-9);
    EXPECT_LT(EsOff(s, EsMove(on, -0.5 * x, dPrev)), 1e-9);
    EXPECT_LT(EsOff(s, EsMove(back, 1.5 * x, dPrev)), 1e-9);
    EXPECT_GT(EsOff(s, EsMm(45, 0, 10)), 0.5 * kEsMm);
    // Both ends are now twisted by their neighbours, yet in the middle of the path the strip must
    // still lie in the flat top plane.
    EXPECT_LT(EsOff(s, EsMm(20, 3, 10)), 1e-9);
    pf::Delete(s);

    // A B-surface side face along one of its cross curves: at the curve's
    // knots the rulings lie in the tangent plane, square to the curve.
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            v.insert(v.end(), {4.0 * i * kEsMm, 3.0 * j * kEsMm, ((i == 1 || i == 2) && (j == 1 || j == 2) ? 2 : 0) * kEsMm});
    // A multiplicity of 4 at both ends gives 8 knots, which is what 4 control points of degree 3
    // need (4 + 3 + 1). The patch thus has no inner knots. The net is 12 by 9 mm, with its four
    // inner points raised by 2 mm.
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    // The form only points to the vertex, knot and multiplicity arrays, and both directions share
    // the last two, so these must stay alive until the surface has been created.
    sf.vertex = v.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    sf.u_knot_type = sf.v_knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_false_c;
    sf.convexity = GM_CONVEXITY_unset_c;
    int patch = 0, cross = 0;
    ASSERT_EQ(GM_BSURF_create(&sf, &patch), GM_ERR_OK);
    ASSERT_EQ(pf::SurfMakeCurveVIsoparam(patch, 0.4, &cross), GM_ERR_OK);
    const GM_interval_t cr = EsRange(cross);
    // The height is negative this time, so the strip changes sides: it reaches 3 mm against N x T
    // and 1 mm along it, as the two checks in the loop ask.
    ASSERT_EQ(JMMakeLipSideSurface(patch, cross, cr, -x, nullptr, nullptr, &marker, &s), GM_ERR_OK);
    for (double t : {cr.value[0], cr.value[1]}) {
        tagGPosition p{};
        tagGVector d{};
        pf::CurveEvalDerivative(cross, t, &p, &d);
        tagGUnitVector n{};
        ASSERT_EQ(JMSurfaceNormalAtPosition(patch, p, &n), GM_ERR_OK);
        // The derivative need not have unit length, so the product is normalised before it serves
        // as a distance along the ruling.
        const tagGVector w = CrossProduct(tagGVector{n.x, n.y, n.z}, d);
        const tagGVector dir = ScalarTimesVector(1 / VectorLength(w), w);
        EXPECT_LT(EsOff(s, EsMove(p, -1.5 * x, dir)), 1e-9);
        EXPECT_LT(EsOff(s, EsMove(p, 0.5 * x, dir)), 1e-9);
    }
    pf::Delete(s);

    // A path along the side's normal, or a height that is no height.
    int upright = 0;
    // This line runs parallel to the top plane's normal, so N x T is zero and gives no direction
    // for the rulings.
    ASSERT_EQ(pf::LineCreate(EsMm(5, 5, 10), tagGUnitVector{0, 0, 1}, &upright), GM_ERR_OK);
    const int before = EsMarker();
    EXPECT_EQ(JMMakeLipSideSurface(top, upright, GM_interval_t{{0, 5 * kEsMm}}, x, nullptr, nullptr, &marker, &s),
              kLipImpossible);
    const int after = EsMarker();
    // A refused call must also clean up: the curves or surfaces it began may not outlive it.
    EXPECT_TRUE(EsAliveBetween(before, after).empty());
    for (double bad : {0.0, (double)NAN, (double)INFINITY})
        EXPECT_EQ(JMMakeLipSideSurface(top, path, range, bad, nullptr, nullptr, &marker, &s), kLipImpossible);
    EXPECT_EQ(s, 0);
    for (int t : {top, path, prevPath, prevSide, nextPath, nextSide, patch, cross, upright}) pf::Delete(t);
}

TEST(LipEndSurfaces, RuledToTheOffsetWallsAndGrownAcross) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kEsMm, 30 * kEsMm, 10 * kEsMm, &block), GM_ERR_OK);
    const tagGPosition p = EsMm(0, 0, 10);
    const int path = EsEdgeBetween(block, p, EsMm(40, 0, 10)), vertex = EsVertexAt(block, p);
    const int front = EsFaceWithNormal(block, tagGVector{0, -1, 0}), left = EsFaceWithNormal(block, tagGVector{-1, 0, 0});
    ASSERT_TRUE(path && vertex && front && left);
    int ends[2] = {};
    pf::EdgeAskVertices(path, ends);
    const double width = 1 * kEsMm, height = 1.5 * kEsMm, grow = width + height;
    // The two faces' walls offset by the width, as bounded B-surfaces.
    const auto wall = [](const tagGPosition& at, const tagGUnitVector& n, const tagGUnitVector& ref) {
        // The wall is made as an unbounded plane and turned into a B-surface over 100 by 100 mm
        // about the given point, wide enough to cover the whole corner edge. The plane is just a
        // step on the way and is deleted.
        int plane = 0, b = 0;
        EXPECT_EQ(pf::PlaneCreate(at, n, ref, &plane), GM_ERR_OK);
        const GM_uvbox_t box{{-50 * kEsMm, -50 * kEsMm, 50 * kEsMm, 50 * kEsMm}};
        EXPECT_EQ(pf::SurfMakeBsurf(plane, box, 1e-8, &b), GM_ERR_OK);
        pf::Delete(plane);
        return b;
    };
    // The walls are the planes y = -1 and x = -1 mm. They meet in the upright line through (-1,
    // -1), where the rulings have to end.
    const int wallA = wall(EsMm(0, -1, 0), tagGUnitVector{0, -1, 0}, tagGUnitVector{1, 0, 0});
    const int wallB = wall(EsMm(-1, 0, 0), tagGUnitVector{-1, 0, 0}, tagGUnitVector{0, 1, 0});
    int surface = 0, tooShort = 0, adjacent = 0;
    ASSERT_EQ(JMMakeLipEndSurface(front, left, path, ends[0] == vertex, false, wallA, wallB, 0, 0, width, height,
                                  &surface, &tooShort, &adjacent),
              GM_ERR_OK);
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_bsurf));
    GM_uvbox_t box{};
    ASSERT_EQ(pf::SurfAskUvbox(surface, &box), GM_ERR_OK);
    // The surface must reach beyond both 0 and 1, as the ruling proper takes up that interval and
    // the rest is growth.
    EXPECT_LT(box.param[1], 0);
    EXPECT_GT(box.param[3], 1);
    // Rulings from the corner edge (v = 0) to the walls' meeting line
    // (v = 1), in the diagonal plane, grown at both ends: the middle one by
    // |width| + |height|, the others in proportion to their length.
    for (int i = 0; i <= 4; ++i) {
        const double u = box.param[0] + (box.param[2] - box.param[0]) * i / 4.0;
        tagGPosition a{}, b{};
        pf::SurfEval(surface, u, 0, &a);
        pf::SurfEval(surface, u, 1, &b);
        EXPECT_LT(std::hypot(a.x, a.y), 1e-9) << i;
        EXPECT_LT(std::hypot(b.x + width, b.y + width), 1e-9) << i;
        int cross = 0;
        ASSERT_EQ(pf::SurfMakeCurveUIsoparam(surface, u, &cross), GM_ERR_OK);
        const double ruling = EsDist(a, b), whole = EsLength(cross, GM_interval_t{{box.param[1], box.param[3]}});
        // The ruling is 1.41 mm long, from (0, 0) to (-1, -1), and 2.5 mm is added at either end,
        // so the middle cross curve measures about 6.41 mm.
        if (i == 2) EXPECT_NEAR(whole, ruling + 2 * grow, 1e-6);
        // The right side is simply the extent in v. It holds when the length grows evenly with v,
        // so the grown parts continue the ruling at the same speed; here both sides are about 6.41
        // / 1.41 = 4.54.
        EXPECT_NEAR(whole / ruling, 1 + (box.param[3] - box.param[1] - 1), 1e-9) << i;
        for (int j = 0; j <= 4; ++j) {
            tagGPosition q{};
            pf::SurfEval(surface, u, box.param[1] + (box.param[3] - box.param[1]) * j / 4.0, &q);
            // The diagonal plane is x = y, so equal coordinates show that neither the ruling nor
            // its growth leaves it.
            EXPECT_NEAR(q.x, q.y, 1e-9);
        }
        pf::Delete(cross);
    }
    for (int t : {surface, wallA, wallB}) pf::Delete(t);
}

TEST(LipEndSurfaces, PlaneOfASmoothStraightCornerEdge) {
    // A flat sheet cut in two by a straight edge: the two halves meet
    // smoothly along it.
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40 * kEsMm, 30 * kEsMm, 0, &sheet), GM_ERR_OK);
    tagGPosition low{}, high{};
    ASSERT_EQ(pf::TopolFindBox(sheet, &low, &high), GM_ERR_OK);
    // The position of the sheet is taken from its box, so the cut runs through the middle wherever
    // the test body lies.
    const double xm = 0.5 * (low.x + high.x);
    std::vector<int> faces;
    pf::BodyAskFaces(sheet, faces);
    ASSERT_EQ(faces.size(), 1u);
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{xm, low.y, low.z}, tagGUnitVector{0, 1, 0}, &line), GM_ERR_OK);
    std::vector<int> made;
    // The line starts at the lower border and its direction has unit length, so a range of high.y
    // - low.y ends it exactly on the upper border, and the cut splits the face in two.
    ASSERT_EQ(pf::FaceImprintCurve(faces[0], line, GM_interval_t{{0, high.y - low.y}}, made), GM_ERR_OK);
    ASSERT_EQ(made.size(), 1u);
    const int corner = made[0];
    std::vector<int> halves;
    ASSERT_EQ(pf::EdgeAskFaces(corner, halves), GM_ERR_OK);
    ASSERT_EQ(halves.size(), 2u);
    const tagGPosition p{xm, high.y, low.z};
    const int vertex = EsVertexAt(sheet, p);
    // The path: the edge of the first half along y = high at the vertex.
    int path = 0;
    std::vector<int> edges;
    pf::BodyAskEdges(sheet, edges);
    for (int e : edges) {
        int ev[2] = {};
        pf::EdgeAskVertices(e, ev);
        std::vector<int> fs;
        pf::EdgeAskFaces(e, fs);
        // An edge on the sheet's border has one face, unlike the cut, which has two. Of the two
        // border edges beside the cut at this vertex, the one on the first half is taken, to match
        // the faces passed below.
        if (e != corner && (ev[0] == vertex || ev[1] == vertex) && fs.size() == 1 && fs[0] == halves[0]) path = e;
    }
    ASSERT_TRUE(vertex && path);
    int ends[2] = {};
    pf::EdgeAskVertices(path, ends);
    const int before = EsMarker();
    int surface = 0, tooShort = -1, adjacent = -1;
    ASSERT_EQ(JMMakeLipEndSurface(halves[0], halves[1], path, ends[0] == vertex, false, 0, 0, 0, 0, 1 * kEsMm,
                                  1 * kEsMm, &surface, &tooShort, &adjacent),
              GM_ERR_OK);
    const int after = EsMarker();
    EXPECT_EQ(EsAliveBetween(before, after), std::vector<int>{surface});
    // A plane comes back although the strip was asked for with the false flag: the halves have the
    // same normal, so the bisector is that normal and the straight edge with it spans a plane.
    EXPECT_TRUE(pf::IsOfClass(surface, GM_CLASS_plane));
    EXPECT_EQ(tooShort, 0);
    EXPECT_EQ(adjacent, 0);
    // The plane through the corner edge square to the sheet.
    for (const tagGPosition& q : {p, tagGPosition{xm, low.y, low.z}, tagGPosition{xm, high.y, low.z + 5 * kEsMm}})
        EXPECT_LT(EsOff(surface, q), 1e-12);
    pf::Delete(surface);
}

TEST(LipSideSurfaces, SeededStripsOnAPlaneMatchTheirArea) {
    // Strips along a 40 mm path on a plane for random heights, in range and
    // far out: each is refused or covers (40 + 4|x|) x 2|x|.
    int top = 0, path = 0;
    ASSERT_EQ(pf::PlaneCreate(EsMm(0, 0, 10), tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, &top), GM_ERR_OK);
    ASSERT_EQ(pf::LineCreate(EsMm(0, 0, 10), tagGUnitVector{1, 0, 0}, &path), GM_ERR_OK);
    const GM_interval_t range{{0, 40 * kEsMm}};
    const int marker = 1;
    // A fixed seed makes each run draw the same heights, so a failure can be repeated; the trace
    // below names the height.
    unsigned seed = 89;
    const auto next = [&seed]() {
        // Unsigned arithmetic wraps round by definition, which the generator relies on. Dropping
        // the low 8 bits leaves 24, and dividing by 2 to the 24th gives a number from 0 up to but
        // not including 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / double(1u << 24);
    };
    int made = 0;
    for (int i = 0; i < 24; ++i) {
        // Every fourth draw, 6 of the 24, lies between 1e3 and 1e303, where squares and products
        // can overflow. The other 18 lie between 0.01 and 20.01 mm.
        const double magnitude = i % 4 == 3 ? std::pow(10.0, 3 + 300 * next()) : (0.01 + 20 * next()) * kEsMm;
        // The height is drawn in a statement of its own, after the magnitude, so the order in
        // which the numbers are used up is fixed.
        const double x = next() < 0.5 ? -magnitude : magnitude;
        SCOPED_TRACE(x);
        int s = 0;
        if (JMMakeLipSideSurface(top, path, range, x, nullptr, nullptr, &marker, &s) != GM_ERR_OK) {
            EXPECT_EQ(s, 0);
            continue;
        }
        ++made;
        GM_uvbox_t box{};
        int sheet = 0;
        ASSERT_EQ(pf::SurfAskUvbox(s, &box), GM_ERR_OK);
        ASSERT_EQ(pf::SurfMakeSheetBody(s, box, &sheet), GM_ERR_OK);
        double area = 0;
        ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
        const double w = std::fabs(x);
        // The length is the path with 2|x| added at both ends, the width 0.5|x| + 1.5|x|. A height
        // of 10 mm gives 80 by 20 mm. The tolerance grows with the area, as an absolute one would
        // be out of reach for a huge strip.
        EXPECT_NEAR(area, (40 * kEsMm + 4 * w) * 2 * w, 1e-9 * (1 + area));
        pf::Delete(sheet);
    }
    // As many strips as there are ordinary heights must have been made. The far-out ones may be
    // refused, but the loop cannot pass by refusing nearly everything.
    EXPECT_GE(made, 18);
    pf::Delete(top);
    pf::Delete(path);
}
