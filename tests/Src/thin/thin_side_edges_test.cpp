// Side edges of an offset sheet and the surface extension, on small sheets
// made in the kernel: the laminar boundary of a sheet without neighbours,
// a side edge from boundary to boundary split at its middle, the records
// with their cap hits cut off at the cap, a hit across a periodic curve's
// seam, ray distances, edge curves attached against their edge, and a
// B-surface face extended down to its cap.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

constexpr double kSeTwoPi = 2 * 3.14159265358979323846;

std::vector<int> SeBodyFaces(int body) {
    int n = 0;
    int* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> v(f, f + n);
    GM_MEMORY_free(f);
    return v;
}

GM_vector_t SeCentre(int topol) {
    GM_box_t b{};
    EXPECT_EQ(GM_TOPOL_find_box(topol, &b), GM_ERR_OK);
    return GM_vector_t{{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2, (b.coord[2] + b.coord[5]) / 2}};
}

int SeFaceAt(int body, double x, double y, double z) {
    for (int f : SeBodyFaces(body)) {
        const GM_vector_t c = SeCentre(f);
        if (std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z) < 1e-6) return f;
    }
    return 0;
}

// The box [x0, x0 + dx] x [y0, y0 + dy] x [0, dz].
int SeBox(double x0, double y0, double dx, double dy, double dz) {
    const GM_vector_t pts[5] = {{{x0, y0, 0}}, {{x0 + dx, y0, 0}}, {{x0 + dx, y0 + dy, 0}}, {{x0, y0 + dy, 0}},
                                {{x0, y0, 0}}};
    int body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, pts, &body), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, dz}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);
    return body;
}

// A sheet of the listed faces of a box, each a thick face with offset -2.
int SeThickSheet(const std::vector<int>& faces) {
    int sheet = 0;
    EXPECT_EQ(GM_FACE_make_sheet_body((int)faces.size(), faces.data(), &sheet), GM_ERR_OK);
    for (int f : SeBodyFaces(sheet)) {
        EXPECT_EQ(JMSetThinFaceFlag(f), 0);
        EXPECT_EQ(JMSetThinCode(f, f), 0);
        EXPECT_EQ(JMSetThinOffset(f, -2.0), 0);
    }
    return sheet;
}

// The open box's offset sheet: the sides and top of 2..38 x 2..28 x 0..20.
int SeOpenBoxSheet() {
    const int box = SeBox(2, 2, 36, 26, 20);
    std::vector<int> faces;
    for (int f : SeBodyFaces(box))
        if (SeCentre(f).coord[2] > 1e-9) faces.push_back(f);
    return SeThickSheet(faces);
}

// A plane sheet z = height over -20..60 x -20..50: a cap face.
int SeCapFace(double height) {
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, height}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int plane = 0, sheet = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{-20, -20, 60, 50}}, &sheet), GM_ERR_OK);
    return SeBodyFaces(sheet).front();
}

std::vector<int> SeTags(const TAG_LIST& l) {
    std::vector<int> v;
    for (int i = 0; i < l.Count(); ++i)
        if (l[i]) v.push_back(l[i]);
    return v;
}

double SeLength(int edge) { return TopolAmount(edge); }

}  // namespace

// A sheet without neighbour faces: its laminar edges are the boundary, the
// four walls' corner edges the side edges; each side edge's line meets the
// cap at z = 3, and the wire from the top to that hit is 17 long.
TEST(ThinSideEdges, OpenSheetSideEdgesAndCapHits) {
    const int sheet = SeOpenBoxSheet();
    TAG_LIST side, boundary, vertices;
    ASSERT_EQ(JMCollectThinSideEdges(sheet, &side, &boundary, &vertices), 0);
    EXPECT_EQ(SeTags(boundary).size(), 4u);
    for (int e : SeTags(boundary)) EXPECT_NEAR(SeCentre(e).coord[2], 0.0, 1e-9);
    ASSERT_EQ(SeTags(side).size(), 4u);
    for (int e : SeTags(side)) EXPECT_NEAR(SeLength(e), 20.0, 1e-9);
    EXPECT_EQ(SeTags(vertices).size(), 4u);
    TAG_LIST faces;
    ASSERT_EQ(JMCollectBoundaryFaces(sheet, &faces), 0);
    EXPECT_EQ(SeTags(faces).size(), 4u);
    for (int f : SeTags(faces)) EXPECT_NEAR(SeCentre(f).coord[2], 10.0, 1e-9);

    std::vector<ThinSideEdge> records(4);
    ASSERT_EQ(JMFillSideEdgeRecords(side, vertices, 4, records.data(), false), 0);
    TAG_LIST caps;
    caps.Add(SeCapFace(3));
    ASSERT_EQ(JMFindSideEdgeCapHits(4, records.data(), caps), 0);
    ASSERT_EQ(JMKeepNearestCapHit(4, records.data(), vertices), 0);
    for (const ThinSideEdge& r : records) {
        EXPECT_EQ(r.curveClass, GM_CLASS_line);
        ASSERT_NE(r.boundaryVertex, 0);
        ASSERT_EQ(r.hits.size(), 1u);
        EXPECT_NEAR(r.hits[0].position[2], 3.0, 1e-9);
        EXPECT_EQ(r.hits[0].capFace, caps[0]);
        double interval[2];
        ASSERT_EQ(JMSideEdgeHitInterval(r, interval), 0);
        double length = 0;
        ASSERT_EQ(GM_CURVE_find_length(r.curve, GM_interval_t{{interval[0], interval[1]}}, &length), GM_ERR_OK);
        EXPECT_NEAR(length, 17.0, 1e-9);
        tagGVector direction{};
        tagGPosition start{};
        double distance = 0;
        ASSERT_EQ(JMExtendBoxAlongSideEdge(r, &direction, caps, &distance, &start), 0);
        EXPECT_NEAR(distance, 17.0, 1e-9);
        EXPECT_NEAR(direction.z, -1.0, 1e-9);
        EXPECT_NEAR(start.z, 0.0, 1e-9);
    }
    // a cap behind the edges' other end keeps no hit; one past their
    // boundary end is reached by continuing the line
    std::vector<ThinSideEdge> missed(4);
    ASSERT_EQ(JMFillSideEdgeRecords(side, vertices, 4, missed.data(), false), 0);
    TAG_LIST far;
    far.Add(SeCapFace(30));
    ASSERT_EQ(JMFindSideEdgeCapHits(4, missed.data(), far), 0);
    ASSERT_EQ(JMKeepNearestCapHit(4, missed.data(), vertices), 0);
    for (const ThinSideEdge& r : missed) EXPECT_TRUE(r.hits.empty());
    std::vector<ThinSideEdge> past(4);
    ASSERT_EQ(JMFillSideEdgeRecords(side, vertices, 4, past.data(), false), 0);
    TAG_LIST below;
    below.Add(SeCapFace(-5));
    ASSERT_EQ(JMFindSideEdgeCapHits(4, past.data(), below), 0);
    ASSERT_EQ(JMKeepNearestCapHit(4, past.data(), vertices), 0);
    for (const ThinSideEdge& r : past) {
        ASSERT_EQ(r.hits.size(), 1u);
        double interval[2];
        ASSERT_EQ(JMSideEdgeHitInterval(r, interval), 0);
        double length = 0;
        ASSERT_EQ(GM_CURVE_find_length(r.curve, GM_interval_t{{interval[0], interval[1]}}, &length), GM_ERR_OK);
        EXPECT_NEAR(length, 25.0, 1e-9);
    }
}

// Two walls meeting at a corner, both open at top and bottom: the corner
// edge runs from boundary to boundary and is split at its middle.
TEST(ThinSideEdges, BoundaryToBoundaryEdgeSplitAtItsMiddle) {
    const int box = SeBox(0, 0, 40, 30, 20);
    const int sheet = SeThickSheet({SeFaceAt(box, 0, 15, 10), SeFaceAt(box, 20, 0, 10)});
    TAG_LIST side, boundary, vertices;
    ASSERT_EQ(JMCollectThinSideEdges(sheet, &side, &boundary, &vertices), 0);
    EXPECT_EQ(SeTags(boundary).size(), 6u);
    EXPECT_EQ(SeTags(vertices).size(), 2u);
    ASSERT_EQ(SeTags(side).size(), 2u);
    for (int e : SeTags(side)) EXPECT_NEAR(SeLength(e), 10.0, 1e-9);
    EXPECT_TRUE(KernelBodyValid(sheet));
}

// A side edge on a circle: the cap y = 3 meets the circle at 0.305 and
// 2.837; from the edge's start at 3.5 through its boundary end at 6.0 the
// nearest hit lies across the seam, and the interval runs on past 2 pi.
TEST(ThinSideEdges, HitAcrossAPeriodicSeam) {
    GM_CIRCLE_sf_t c{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
    int circle = 0, wire = 0;
    ASSERT_EQ(GM_CIRCLE_create(&c, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{3.5, 6.0}}, &wire), GM_ERR_OK);
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const int edge = edges[0];
    GM_MEMORY_free(edges);
    int ends[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, ends), GM_ERR_OK);
    TAG_LIST side, vertices;
    side.Add(edge);
    vertices.Add(ends[1]);
    ThinSideEdge r{};
    ASSERT_EQ(JMFillSideEdgeRecords(side, vertices, 1, &r, false), 0);
    ASSERT_EQ(r.boundaryVertex, ends[1]);
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 3, 0}}, {{0, 1, 0}}, {{1, 0, 0}}};
    int plane = 0, capSheet = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{-20, -20, 20, 20}}, &capSheet), GM_ERR_OK);
    TAG_LIST caps;
    caps.Add(SeBodyFaces(capSheet).front());
    ASSERT_EQ(JMFindSideEdgeCapHits(1, &r, caps), 0);
    ASSERT_EQ(r.hits.size(), 2u);
    ASSERT_EQ(JMKeepNearestCapHit(1, &r, vertices), 0);
    ASSERT_EQ(r.hits.size(), 1u);
    const double seam = std::asin(0.3);
    EXPECT_NEAR(r.hits[0].parameter, seam, 1e-7);
    double interval[2];
    ASSERT_EQ(JMSideEdgeHitInterval(r, interval), 0);
    EXPECT_NEAR(interval[0], 3.5, 1e-9);
    EXPECT_NEAR(interval[1], seam + kSeTwoPi, 1e-7);
}

// Rays to a cap at z = 3: along the direction only, a start on the cap
// counts as distance 0, and a ray that meets nothing gives 0.
TEST(ThinSideEdges, RayDistanceToCaps) {
    TAG_LIST caps;
    caps.Add(SeCapFace(3));
    struct Case {
        const char* what;
        tagGPosition from;
        tagGVector along;
        double distance;
    } cases[] = {
        {"up to the cap", {5, 5, 0}, {0, 0, 1}, 3.0},
        {"slanted", {5, 5, 0}, {3, 0, 4}, 3.75},
        {"away from it", {5, 5, 0}, {0, 0, -1}, 0.0},
        {"parallel", {5, 5, 0}, {1, 0, 0}, 0.0},
        {"from the cap", {5, 5, 3}, {0, 0, 1}, 0.0},
    };
    for (const Case& c : cases) {
        double d = -1;
        ASSERT_EQ(JMRayDistanceToFaces(c.from, c.along, caps, &d), 0) << c.what;
        EXPECT_NEAR(d, c.distance, 1e-9) << c.what;
    }
}

// Outward tangents at an edge's ends, and curves attached against their
// edge turned round by the check.
TEST(ThinSideEdges, OutwardTangentAndAttachAgainstTheEdge) {
    const int box = SeBox(0, 0, 10, 10, 5);
    const int sheet = SeThickSheet({SeFaceAt(box, 5, 5, 0)});
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(sheet, &n, &edges), GM_ERR_OK);
    const std::vector<int> all(edges, edges + n);
    GM_MEMORY_free(edges);
    const int edge = all.front();
    int v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    tagGVector atStart{}, atEnd{};
    ASSERT_EQ(JMOutwardTangentAtVertex(&atStart, edge, v[0]), 0);
    ASSERT_EQ(JMOutwardTangentAtVertex(&atEnd, edge, v[1]), 0);
    EXPECT_NEAR(atStart.x + atEnd.x, 0.0, 1e-12);
    EXPECT_NEAR(atStart.y + atEnd.y, 0.0, 1e-12);
    EXPECT_NEAR(std::hypot(atStart.x, atStart.y, atStart.z), 1.0, 1e-12);
    // the outward tangent at the end points from the start to the end
    GM_vector_t a{}, b{};
    int pa = 0, pb = 0;
    ASSERT_EQ(GM_VERTEX_ask_point(v[0], &pa), GM_ERR_OK);
    ASSERT_EQ(GM_VERTEX_ask_point(v[1], &pb), GM_ERR_OK);
    GM_POINT_sf_t sa{}, sb{};
    ASSERT_EQ(GM_POINT_ask(pa, &sa), GM_ERR_OK);
    ASSERT_EQ(GM_POINT_ask(pb, &sb), GM_ERR_OK);
    a = sa.position;
    b = sb.position;
    EXPECT_GT((b.coord[0] - a.coord[0]) * atEnd.x + (b.coord[1] - a.coord[1]) * atEnd.y, 0.0);

    // a line from the end to the start: attached, checked, turned round
    const double len = std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]);
    GM_LINE_sf_t lsf{GM_axis1_t{b, {{(a.coord[0] - b.coord[0]) / len, (a.coord[1] - b.coord[1]) / len, 0}}}};
    int against = 0;
    ASSERT_EQ(GM_LINE_create(&lsf, &against), GM_ERR_OK);
    ASSERT_EQ(JMDetachEdgeCurves(edge), 0);
    EXPECT_EQ(JMReverseEdgeCurve(edge), kThinStatusNoEdgeCurve);
    ASSERT_EQ(JMAttachEdgeCurves(&edge, &against, 1), 0);
    int curve = 0;
    GM_logical_t sense = 0;
    ASSERT_EQ(GM_EDGE_ask_oriented_curve(edge, &curve, &sense), GM_ERR_OK);
    ASSERT_NE(curve, 0);
    GM_vector_t p[2];
    ASSERT_EQ(GM_CURVE_eval(curve, 0.0, 1, p), GM_ERR_OK);
    EXPECT_GT((b.coord[0] - a.coord[0]) * p[1].coord[0] + (b.coord[1] - a.coord[1]) * p[1].coord[1], 0.0);
    EXPECT_TRUE(KernelBodyValid(sheet));
    EXPECT_NEAR(TopolAmount(SeBodyFaces(sheet).front()), 100.0, 1e-6);
}

// A wall on a B-surface from z = 5 up, with no side edge: its boundary
// edges' rays reach the cap at z = 0, the surface is extended past it and
// the face keeps its area; a plane wall is not extended.
TEST(ThinSideEdges, BsurfWallExtendedToItsCap) {
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    int plane = 0, bsurf = 0, sheet = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    GM_logical_t exact = 0;
    // the plane x = 0 with u along y and v along z
    ASSERT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{0, 5, 10, 20}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(bsurf, GM_uvbox_t{{0, 5, 10, 20}}, &sheet), GM_ERR_OK);
    const int face = SeBodyFaces(sheet).front();
    ASSERT_EQ(JMSetThinFaceFlag(face), 0);
    const double area = TopolAmount(face);
    TAG_LIST faces, caps;
    faces.Add(face);
    caps.Add(SeCapFace(0));
    bool extended = false;
    ASSERT_EQ(JMExtendThinFaceSurfaces(faces, 0, nullptr, caps, &extended), 0);
    EXPECT_TRUE(extended);
    EXPECT_NEAR(TopolAmount(face), area, 1e-6);
    EXPECT_TRUE(KernelBodyValid(sheet));
    int surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    GM_uvbox_t uv{};
    ASSERT_EQ(GM_SURF_ask_uvbox(surf, &uv), GM_ERR_OK);
    GM_vector_t lo{};
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uv.param[0], uv.param[1]}}, 0, 0, 0, &lo), GM_ERR_OK);
    EXPECT_LT(lo.coord[2], 0.0);

    const int box = SeBox(0, 0, 10, 10, 5);
    const int planeSheet = SeThickSheet({SeFaceAt(box, 0, 5, 2.5)});
    TAG_LIST planeFaces;
    planeFaces.Add(SeBodyFaces(planeSheet).front());
    extended = false;
    ASSERT_EQ(JMExtendThinFaceSurfaces(planeFaces, 0, nullptr, caps, &extended), 0);
    EXPECT_FALSE(extended);
    EXPECT_TRUE(JMIsFreeFormSurface(bsurf));
    EXPECT_FALSE(JMIsFreeFormSurface(plane));
}

namespace {

// The loop's vertices in loop order (the first vertex of each fin).
std::vector<GM_vector_t> SeLoopCorners(int loop) {
    int n = 0;
    int* fins = nullptr;
    EXPECT_EQ(GM_LOOP_ask_fins(loop, &n, &fins), GM_ERR_OK);
    std::vector<GM_vector_t> out;
    for (int i = 0; i < n; ++i) {
        int edge = 0, v[2] = {0, 0}, pt = 0;
        GM_logical_t positive = 1;
        EXPECT_EQ(GM_FIN_ask_edge(fins[i], &edge), GM_ERR_OK);
        EXPECT_EQ(GM_FIN_is_positive(fins[i], &positive), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
        EXPECT_EQ(GM_VERTEX_ask_point(positive ? v[0] : v[1], &pt), GM_ERR_OK);
        GM_POINT_sf_t sf{};
        EXPECT_EQ(GM_POINT_ask(pt, &sf), GM_ERR_OK);
        out.push_back(sf.position);
    }
    GM_MEMORY_free(fins);
    return out;
}

int SeOnlyLoop(int face) {
    int n = 0;
    int* loops = nullptr;
    EXPECT_EQ(GM_FACE_ask_loops(face, &n, &loops), GM_ERR_OK);
    EXPECT_EQ(n, 1);
    const int loop = n ? loops[0] : 0;
    GM_MEMORY_free(loops);
    return loop;
}

int SePolyline(std::vector<GM_vector_t> pts) {
    pts.push_back(pts.front());
    int wire = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &wire), GM_ERR_OK);
    return wire;
}

int SeEdgeCount(int body) {
    int n = 0;
    int* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    GM_MEMORY_free(e);
    return n;
}

}  // namespace

// A wall's one loop replaced by a closed wire through its corners with the
// bottom raised to z = 3: same count, more edges (split first) and fewer
// (merged first); the face keeps its tag and the sheet its validity.
TEST(ThinTracing, ReplaceLoopGeometry) {
    struct Case {
        const char* what;
        int extra;  // -1: a triangle, 0: the rectangle, 1: a point added on the bottom
        double area;
        int edges;
    } cases[] = {{"same count", 0, 26 * 17, 4}, {"more edges", 1, 26 * 17, 5}, {"fewer edges", -1, 26 * 17 / 2.0, 3}};
    for (const Case& c : cases) {
        const int box = SeBox(2, 2, 36, 26, 20);
        const int sheet = SeThickSheet({SeFaceAt(box, 2, 15, 10)});
        const int face = SeBodyFaces(sheet).front();
        const int loop = SeOnlyLoop(face);
        std::vector<GM_vector_t> corners = SeLoopCorners(loop);
        ASSERT_EQ(corners.size(), 4u) << c.what;
        std::vector<GM_vector_t> pts;
        for (size_t i = 0; i < corners.size(); ++i) {
            GM_vector_t p = corners[i];
            p.coord[2] = std::max(p.coord[2], 3.0);
            pts.push_back(p);
            const GM_vector_t& q = corners[(i + 1) % corners.size()];
            if (c.extra == 1 && p.coord[2] == 3.0 && q.coord[2] < 1e-9)
                pts.push_back(GM_vector_t{{2, (p.coord[1] + q.coord[1]) / 2, 3}});
        }
        if (c.extra == -1) {
            // drop one top corner: a triangle over the bottom
            for (size_t i = 0; i < pts.size(); ++i)
                if (pts[i].coord[2] > 10) {
                    pts.erase(pts.begin() + (long)i);
                    break;
                }
        }
        const int wire = SePolyline(pts);
        ASSERT_EQ(JMReplaceLoopGeometry(loop, wire), 0) << c.what;
        EXPECT_EQ(SeBodyFaces(sheet).front(), face) << c.what;
        EXPECT_NEAR(TopolAmount(face), c.area, 1e-6) << c.what;
        EXPECT_EQ(SeEdgeCount(sheet), c.edges) << c.what;
        EXPECT_TRUE(KernelBodyValid(sheet)) << c.what;
    }
}

// The open box by the sheet route, step by step: the offset sheet of its
// walls and top, the cap sheet 3 up; side edges cut at the cap, the cap
// wires, the walls traced and everything sewn: 36 x 26 x 17 = 15,912, the
// floor only the cap's region inside the walls.
TEST(ThinTracing, OpenBoxThinBodyTracedAndSewn) {
    const int offsetSheet = SeOpenBoxSheet();
    const int capFace = SeCapFace(3);
    ASSERT_EQ(JMSetThinCapFlag(capFace), 0);
    int capSheet = 0;
    ASSERT_EQ(GM_FACE_ask_body(capFace, &capSheet), GM_ERR_OK);
    TAG_LIST caps, capSheets;
    caps.Add(capFace);
    capSheets.Add(capSheet);
    TAG_LIST side, boundary, vertices, boundaryFaces;
    ASSERT_EQ(JMCollectThinSideEdges(offsetSheet, &side, &boundary, &vertices), 0);
    std::vector<ThinSideEdge> records(SeTags(side).size());
    ASSERT_EQ(JMFillSideEdgeRecords(side, vertices, (int)records.size(), records.data(), false), 0);
    ASSERT_EQ(JMCollectBoundaryFaces(offsetSheet, &boundaryFaces), 0);
    ASSERT_EQ(JMFindSideEdgeCapHits((int)records.size(), records.data(), caps), 0);
    ASSERT_EQ(JMKeepNearestCapHit((int)records.size(), records.data(), vertices), 0);
    std::vector<CapIntersectionWires> wires;
    ASSERT_EQ(JMMakeCapIntersectionWires(boundaryFaces, caps, &wires), 0);
    EXPECT_EQ(wires.size(), 4u);
    ASSERT_EQ(JMOrientCapSheets(offsetSheet, (int)records.size(), records.data(), boundaryFaces, vertices, &wires,
                                capSheets),
              0);
    ASSERT_EQ(JMImprintCapHitPoints((int)records.size(), records.data(), &wires), 0);
    TAG_LIST traced;
    ASSERT_EQ(JMTraceThinFaceSheets(boundaryFaces, side, vertices, (int)records.size(), records.data(), wires, &traced),
              0);
    ASSERT_EQ(SeTags(traced).size(), 4u);
    double area = 0;
    for (int s : SeTags(traced)) {
        EXPECT_TRUE(KernelBodyValid(s));
        area += TopolAmount(SeBodyFaces(s).front());
    }
    EXPECT_NEAR(area, 2 * (36 + 26) * 17.0, 1e-6);
    int thin = 0;
    ASSERT_EQ(JMSewThinBody(offsetSheet, boundaryFaces, traced, capSheets, &thin), 0);
    EXPECT_TRUE(KernelBodyValid(thin));
    EXPECT_EQ(SeBodyFaces(thin).size(), 6u);
    EXPECT_NEAR(TopolAmount(thin), 36 * 26 * 17.0, 1e-6);
    // the sewn walls cut through the 80 x 70 cap: only the region inside them joins
    int floors = 0;
    for (int f : SeBodyFaces(thin)) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(f, &b), GM_ERR_OK);
        if (std::fabs(b.coord[2] - 3) > 1e-6 || std::fabs(b.coord[5] - 3) > 1e-6) continue;
        ++floors;
        EXPECT_NEAR(TopolAmount(f), 36 * 26.0, 1e-6);
    }
    EXPECT_EQ(floors, 1);
    for (CapIntersectionWires& c : wires) GM_MEMORY_free(c.wires);
}

// A face with two boundary loops (a 40 x 30 top with a 10 x 10 hole) and one
// closed wire 2 inside the outer loop: the nearer loop, the outer one, is
// replaced, and the face is made again from the kept loop alone: 36 x 26.
TEST(ThinTracing, TwoLoopsOneWireKeepsTheNearerLoop) {
    const int block = SeBox(0, 0, 40, 30, 20);
    const int hole = SeBox(10, 10, 10, 10, 20);
    int tool = hole;
    std::vector<int> results;
    ASSERT_EQ(pf::BodySubtractBodies(block, &tool, results), GM_ERR_OK);
    const int top = SeFaceAt(block, 20, 15, 20);
    ASSERT_NE(top, 0);
    int sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
    const int face = SeBodyFaces(sheet).front();
    ASSERT_EQ(JMSetThinFaceFlag(face), 0);
    ASSERT_EQ(JMSetThinCode(face, face), 0);
    int n = 0;
    int* loops = nullptr;
    ASSERT_EQ(GM_FACE_ask_loops(face, &n, &loops), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    std::vector<GM_vector_t> outer;
    for (int i = 0; i < n; ++i) {
        const std::vector<GM_vector_t> c = SeLoopCorners(loops[i]);
        if (std::any_of(c.begin(), c.end(), [](const GM_vector_t& p) { return p.coord[0] < 1e-9; })) outer = c;
    }
    GM_MEMORY_free(loops);
    ASSERT_EQ(outer.size(), 4u);
    for (GM_vector_t& p : outer) {
        p.coord[0] = p.coord[0] < 20 ? 2 : 38;
        p.coord[1] = p.coord[1] < 15 ? 2 : 28;
    }
    TAG_LIST capWires, none;
    capWires.Add(SePolyline(outer));
    int traced = 0;
    ASSERT_EQ(JMTraceFaceBoundary(face, capWires, none, none, &traced), 0);
    ASSERT_NE(traced, 0);
    const std::vector<int> faces = SeBodyFaces(traced);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_NEAR(TopolAmount(faces.front()), 36 * 26.0, 1e-6);
    EXPECT_TRUE(KernelBodyValid(traced));
    EXPECT_TRUE(JMHasThinFaceFlag(faces.front()));
    // the face traced from keeps its loops and no mark
    EXPECT_NEAR(TopolAmount(face), 40 * 30 - 100.0, 1e-6);
}

// An edge between a plane wall and a B-surface wall whose curve is a B-curve
// reads as an intersection curve; its record keeps that curve unless the
// curves are recomputed by force, which puts the two surfaces' line on it.
TEST(ThinSideEdges, PlaneBsurfEdgeRecomputedOnlyWhenForced) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        const int box = SeBox(0, 0, 40, 30, 20);
        const int sheet = SeThickSheet({SeFaceAt(box, 40, 15, 10), SeFaceAt(box, 20, 0, 10)});
        const int side = SeFaceAt(sheet, 40, 15, 10);
        // the B-surface of the plane x = 40 with its parameters running
        // across the wall's edges at 45 degrees
        // (its normal runs into the box: the face keeps its own side)
        const double h = std::sqrt(0.5);
        GM_PLANE_sf_t psf{};
        psf.basis_set = GM_axis2_t{{{40, 0, 0}}, {{-1, 0, 0}}, {{0, h, h}}};
        int plane = 0, bsurf = 0;
        ASSERT_EQ(GM_PLANE_create(&psf, &plane), GM_ERR_OK);
        GM_logical_t exact = 0;
        ASSERT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{-60, -60, 60, 60}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
        ASSERT_EQ(GM_TOPOL_detach_geom(1, &side), GM_ERR_OK);
        ASSERT_EQ(GM_FACE_attach_surfs(1, &side, &bsurf), GM_ERR_OK);
        EXPECT_TRUE(KernelBodyValid(sheet));
        EXPECT_NEAR(TopolAmount(side), 600.0, 1e-6);
        // the corner edge at (40, 0) takes a B-curve of its line
        int corner = 0;
        for (int e : SeTags([&] {
                 TAG_LIST l;
                 int n = 0;
                 int* edges = nullptr;
                 GM_BODY_ask_edges(sheet, &n, &edges);
                 for (int i = 0; i < n; ++i) l.Add(edges[i]);
                 GM_MEMORY_free(edges);
                 return l;
             }()))
            if (std::hypot(SeCentre(e).coord[0] - 40, SeCentre(e).coord[1]) < 1e-9) corner = e;
        ASSERT_NE(corner, 0);
        int line = 0, cls = 0, bcurve = 0;
        GM_interval_t iv{};
        ASSERT_EQ(GM_EDGE_ask_geometry(corner, 1, &line, &cls, nullptr, &iv, nullptr), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_make_bcurve(line, iv, nullptr, 1e-6, &bcurve, &exact), GM_ERR_OK);
        ASSERT_EQ(JMDetachEdgeCurves(corner), 0);
        ASSERT_EQ(JMAttachEdgeCurves(&corner, &bcurve, 1), 0);
        ASSERT_EQ(GM_EDGE_ask_geometry(corner, 0, nullptr, &cls, nullptr, nullptr, nullptr), GM_ERR_OK);
        ASSERT_EQ(cls, GM_CLASS_icurve);
        int ends[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(corner, ends), GM_ERR_OK);
        TAG_LIST edges, vertices;
        edges.Add(corner);
        vertices.Add(SeCentre(ends[0]).coord[2] < 1e-9 ? ends[0] : ends[1]);
        ThinSideEdge r{};
        ASSERT_EQ(JMFillSideEdgeRecords(edges, vertices, 1, &r, force), 0);
        // forced, the curve is the two surfaces' intersection made anew
        EXPECT_EQ(r.curve == bcurve, !force);
        if (!force) {
            EXPECT_EQ(r.curveClass, GM_CLASS_icurve);
        }
        EXPECT_NEAR(SeLength(corner), 20.0, 1e-9);
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
}

// A side edge between a half cylinder r 10 and the plane through its axis,
// given a B-curve: the plane and the cylinder meet in two lines, x = 10 and
// x = -10; the one nearer the edge's boundary end replaces its curve and the
// other is dropped.
TEST(ThinSideEdges, NearestOfDisjointIntersectionsReplacesTheCurve) {
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 0, 20}}, {{0, 0, 20}}, {{0, 0, 0}}};
    int body = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &body), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_spin(body, GM_axis1_t{{{0, 0, 0}}, {{0, 0, 1}}}, 3.14159265358979323846, nullptr), GM_ERR_OK);
    int cylinder = 0, start = 0;
    for (int f : SeBodyFaces(body)) {
        int surf = 0, cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        const GM_vector_t c = SeCentre(f);
        if (cls == GM_CLASS_cyl) cylinder = f;
        if (cls == GM_CLASS_plane && std::fabs(c.coord[1]) < 1e-9 && c.coord[0] > 1) start = f;
    }
    ASSERT_NE(cylinder, 0);
    ASSERT_NE(start, 0);
    const int sheet = SeThickSheet({cylinder, start});
    int edge = 0;
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(sheet, &n, &edges), GM_ERR_OK);
    for (int i = 0; i < n; ++i) {
        int fc = 0;
        int* fs = nullptr;
        GM_EDGE_ask_faces(edges[i], &fc, &fs);
        GM_MEMORY_free(fs);
        if (fc == 2) edge = edges[i];
    }
    GM_MEMORY_free(edges);
    ASSERT_NE(edge, 0);
    EXPECT_NEAR(SeCentre(edge).coord[0], 10.0, 1e-9);
    int line = 0, cls = 0, bcurve = 0;
    GM_interval_t iv{};
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_EDGE_ask_geometry(edge, 1, &line, &cls, nullptr, &iv, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_bcurve(line, iv, nullptr, 1e-6, &bcurve, &exact), GM_ERR_OK);
    ASSERT_EQ(JMDetachEdgeCurves(edge), 0);
    ASSERT_EQ(JMAttachEdgeCurves(&edge, &bcurve, 1), 0);
    ASSERT_EQ(GM_EDGE_ask_geometry(edge, 0, nullptr, &cls, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(cls, GM_CLASS_icurve);
    int ends[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, ends), GM_ERR_OK);
    TAG_LIST list, vertices;
    list.Add(edge);
    vertices.Add(SeCentre(ends[0]).coord[2] < 1e-9 ? ends[0] : ends[1]);
    ThinSideEdge r{};
    ASSERT_EQ(JMFillSideEdgeRecords(list, vertices, 1, &r, false), 0);
    EXPECT_EQ(r.curveClass, GM_CLASS_line);
    EXPECT_NEAR(SeCentre(edge).coord[0], 10.0, 1e-9);
    EXPECT_NEAR(SeLength(edge), 20.0, 1e-9);
    EXPECT_TRUE(KernelBodyValid(sheet));
}

// A disc (r 10) whose one loop is a ring edge, replaced by a wire of one
// closed edge (a circle r 5 with a vertex) and by a square of four edges
// (the ring split until the counts agree): the face is the wire's disc or
// square, valid, the loop's edge count the wire's.
TEST(ThinTracing, RingLoopReplacedByClosedEdgeOrSquare) {
    struct Case {
        const char* what;
        bool square;
        double area;
        int edges;
    } cases[] = {{"closed edge", false, M_PI * 25, 1}, {"square", true, 100, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GM_tag_t ring = 0;
        ASSERT_EQ(GM_TEST_make_circle_wire(10, &ring), GM_ERR_OK);
        int n = 0;
        int* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(ring, &n, &edges), GM_ERR_OK);
        const int ringEdge = edges[0];
        GM_MEMORY_free(edges);
        int nf = 0;
        GM_tag_t* faces = nullptr;
        ASSERT_EQ(GM_EDGE_make_faces_from_wire(ringEdge, 1, 0, &nf, &faces), GM_ERR_OK);
        ASSERT_EQ(nf, 1);
        const int face = faces[0];
        GM_MEMORY_free(faces);
        const int loop = SeOnlyLoop(face);
        GM_EDGE_type_t type{};
        ASSERT_EQ(GM_EDGE_ask_type(ringEdge, &type), GM_ERR_OK);
        ASSERT_EQ(type.vertex_type, GM_EDGE_ring);
        int wire = 0;
        if (c.square) {
            wire = SePolyline({GM_vector_t{{-5, -5, 0}}, GM_vector_t{{5, -5, 0}}, GM_vector_t{{5, 5, 0}},
                               GM_vector_t{{-5, 5, 0}}});
        } else {
            ASSERT_EQ(GM_TEST_make_circle_wire(5, &wire), GM_ERR_OK);
            int wn = 0;
            int* we = nullptr;
            ASSERT_EQ(GM_BODY_ask_edges(wire, &wn, &we), GM_ERR_OK);
            const int circle = we[0];
            GM_MEMORY_free(we);
            GM_POINT_sf_t at{};
            at.position = GM_vector_t{{5, 0, 0}};
            int point = 0;
            GM_tag_t vertex = 0, piece = 0;
            ASSERT_EQ(GM_POINT_create(&at, &point), GM_ERR_OK);
            ASSERT_EQ(GM_EDGE_imprint_point(circle, point, &vertex, &piece), GM_ERR_OK);
            ASSERT_EQ(GM_EDGE_ask_type(circle, &type), GM_ERR_OK);
            ASSERT_EQ(type.vertex_type, GM_EDGE_closed);
        }
        ASSERT_EQ(JMReplaceLoopGeometry(loop, wire), 0);
        int sheet = 0;
        ASSERT_EQ(GM_FACE_ask_body(face, &sheet), GM_ERR_OK);
        EXPECT_NEAR(TopolAmount(face), c.area, 1e-6);
        EXPECT_EQ(SeEdgeCount(sheet), c.edges);
        EXPECT_TRUE(KernelBodyValid(sheet));
        GM_ENTITY_delete(1, &sheet);
        GM_ENTITY_delete(1, &wire);
    }
}

// A cylinder r 10 (axis z) with a cylinder r 8 (axis x, x = 0 ... 20) on it:
// their surfaces meet in two closed curves, one on each side of x = 0, and
// the kernel hands the near one out in two halves that join end to end. An
// edge of the union on one half, recomputed with forcing, gets the two halves
// combined into one curve (twice the edge's length, through both its
// vertices); the curve on the far side is dropped.
TEST(ThinSideEdges, JoinedIntersectionsCombinedDisjointDropped) {
    int a = 0, b = 0, turn = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10, 30, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{0, 0, -15}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(a, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(8, 20, &b), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, M_PI / 2, &turn), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(b, turn, 1e-6, nullptr, nullptr), GM_ERR_OK);
    std::vector<int> results;
    int tool = b;
    ASSERT_EQ(pf::BodyBoolean(a, 1, &tool,
                              pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false),
                              results),
              0);
    int edge = 0, n = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(a, &n, &edges), GM_ERR_OK);
    for (int i = 0; i < n && !edge; ++i) {
        int cls = 0;
        GM_EDGE_ask_geometry(edges[i], 0, nullptr, &cls, nullptr, nullptr, nullptr);
        if (cls == GM_CLASS_icurve) edge = edges[i];
    }
    GM_MEMORY_free(edges);
    ASSERT_NE(edge, 0);
    const double half = SeLength(edge);
    int v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    ASSERT_NE(v[0], v[1]);
    TAG_LIST list, vertices;
    list.Add(edge);
    vertices.Add(v[0]);
    ThinSideEdge r{};
    ASSERT_EQ(JMFillSideEdgeRecords(list, vertices, 1, &r, true), 0);
    GM_interval_t whole{};
    ASSERT_EQ(GM_CURVE_ask_interval(r.curve, &whole), GM_ERR_OK);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(r.curve, whole, &length), GM_ERR_OK);
    EXPECT_NEAR(length, 2 * half, 1e-3) << "both halves, one curve";
    for (int k = 0; k <= 8; ++k) {
        GM_vector_t p{};
        ASSERT_EQ(GM_CURVE_eval(r.curve, whole.value[0] + k * (whole.value[1] - whole.value[0]) / 8, 0, &p),
                  GM_ERR_OK);
        EXPECT_GT(p.coord[0], 0) << "the far curve is dropped";
    }
    EXPECT_NEAR(SeLength(edge), half, 1e-6);
    EXPECT_TRUE(KernelBodyValid(a));
    GM_ENTITY_delete(1, &a);
}
