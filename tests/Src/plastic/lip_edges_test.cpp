// The edges and sheets of lip faces: boxes of six planar lip faces bounded
// against each other, turned into four-sided sheets and sewn into solids of
// the right volume; the direction and end rules of the shared edges; the
// knit pairs; and the checks of a lip path against its faces.
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipFace.h"
#include "plastic/LipGeometry.h"

using namespace plastic;
using namespace tb::frame;

namespace {

constexpr double kLeMm = 1e-3;

int LePlane(const tagGPosition& at, const tagGUnitVector& n) {
    int plane = 0;
    const tagGUnitVector x = std::fabs(n.x) < 0.9 ? tagGUnitVector{1, 0, 0} : tagGUnitVector{0, 1, 0};
    const tagGVector xr = CrossProduct(CrossProduct(tagGVector{n.x, n.y, n.z}, tagGVector{x.x, x.y, x.z}),
                                       tagGVector{n.x, n.y, n.z});
    EXPECT_EQ(pf::PlaneCreate(at, n, UnitVectorFromVector(xr), &plane), GM_ERR_OK);
    return plane;
}

// The six faces of a box, outward: -x, +x, -y, +y, -z, +z.
struct LeBoxFaces {
    double lo[3], hi[3];
    std::unique_ptr<JMLipFace> face[6];
};

std::unique_ptr<LeBoxFaces> LeMakeBoxFaces(const double lo[3], const double hi[3]) {
    auto b = std::make_unique<LeBoxFaces>();
    for (int k = 0; k < 3; ++k) {
        b->lo[k] = lo[k];
        b->hi[k] = hi[k];
    }
    for (int i = 0; i < 6; ++i) {
        const int k = i / 2;
        double at[3] = {lo[0], lo[1], lo[2]};
        double n[3] = {0, 0, 0};
        at[k] = i % 2 ? hi[k] : lo[k];
        n[k] = i % 2 ? 1 : -1;
        const int plane = LePlane(tagGPosition{at[0], at[1], at[2]}, tagGUnitVector{n[0], n[1], n[2]});
        b->face[i] = std::make_unique<JMLipFace>(&plane, 1, 0.0, 0.0);
        pf::Delete(plane);
    }
    return b;
}

// Bounds the box's twelve edges the way a lip piece's faces grow their
// loops, each edge joining a chain already there: the bottom ring, the
// four upright edges, the top ring. With givenEnds false the far end of each
// edge is found where the curve meets the face there; the first edge may
// stand on a model edge.
int LeBoundBox(LeBoxFaces& b, bool givenEnds, int firstModelEdge = 0) {
    // Corners of a ring in order and the faces between them: -x 0, +x 1, -y 2, +y 3.
    const double cx[4] = {b.lo[0], b.hi[0], b.hi[0], b.lo[0]}, cy[4] = {b.lo[1], b.lo[1], b.hi[1], b.hi[1]};
    const int along[4] = {2, 1, 3, 0};                       // the side face from corner i to i + 1
    const int atCorner[4][2] = {{0, 2}, {2, 1}, {1, 3}, {3, 0}};  // the side faces at corner i
    const auto edge = [&](JMLipFace* f, JMLipFace* g, JMLipFace* prev, JMLipFace* next, const tagGPosition& s,
                          const tagGPosition& e, int model) {
        return f->IntersectWith(g, prev, next, s, givenEnds ? &e : nullptr, model);
    };
    for (int ring = 0; ring < 2; ++ring) {
        const double z = ring ? b.hi[2] : b.lo[2];
        JMLipFace* cap = b.face[ring ? 5 : 4].get();
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const tagGPosition s{cx[i], cy[i], z}, e{cx[j], cy[j], z};
            JMLipFace* side = b.face[along[i]].get();
            JMLipFace* prev = b.face[atCorner[i][0] == along[i] ? atCorner[i][1] : atCorner[i][0]].get();
            JMLipFace* next = b.face[atCorner[j][0] == along[i] ? atCorner[j][1] : atCorner[j][0]].get();
            if (int err = edge(side, cap, prev, next, s, e, ring == 0 && i == 0 ? firstModelEdge : 0)) return err;
        }
        if (ring) break;
        for (int i = 0; i < 4; ++i) {
            const tagGPosition s{cx[i], cy[i], b.lo[2]}, e{cx[i], cy[i], b.hi[2]};
            if (int err = edge(b.face[atCorner[i][0]].get(), b.face[atCorner[i][1]].get(), b.face[4].get(),
                               b.face[5].get(), s, e, 0))
                return err;
        }
    }
    return 0;
}

// Every coedge of every loop ends where the next one starts.
bool LeLoopsClose(const JMLipFace& f) {
    for (JMLipLoop* l = f.Loops(); l; l = l->NextLoop())
        for (JMLipCoedge* c = l->FirstCoedge(); c;) {
            if (!c->Next() || c->EndVertex() != c->Next()->StartVertex()) return false;
            c = c->Next();
            if (c == l->FirstCoedge()) break;
        }
    return true;
}

int LeCoedgeCount(const JMLipFace& f) {
    int n = 0;
    for (JMLipLoop* l = f.Loops(); l; l = l->NextLoop()) {
        for (JMLipCoedge* c = l->FirstCoedge(); c;) {
            ++n;
            c = c->Next();
            if (c == l->FirstCoedge()) break;
        }
    }
    return n;
}

int LeLoopCount(const JMLipFace& f) {
    int n = 0;
    for (JMLipLoop* l = f.Loops(); l; l = l->NextLoop()) ++n;
    return n;
}

double LeVolume(int body) {
    double v = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &v), GM_ERR_OK);
    return v;
}

bool LeValid(int body) {
    GM_logical_t ok = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &ok), GM_ERR_OK);
    return ok != 0;
}

std::vector<int> LeListOf(int list) {
    std::vector<int> tags;
    EXPECT_EQ(pf::ListTags(list, tags), GM_ERR_OK);
    return tags;
}

}  // namespace

// Boxes of lip-piece size and larger, bounded with and without given ends,
// limited by boxes around the piece or not: every face one loop of four
// edges, the six four-sided sheets sewn into a valid solid of the box's
// volume, and the knit pairs of the four long faces each shared edge once.
TEST(LipFaceEdges, SixPlanarFacesCloseIntoTheBox) {
    struct Case {
        double lo[3], hi[3];
        bool givenEnds, boxes;
    };
    const Case cases[] = {
        {{0, 0, 0}, {40 * kLeMm, 1 * kLeMm, 1.5 * kLeMm}, true, false},
        {{0, 0, 0}, {40 * kLeMm, 1 * kLeMm, 1.5 * kLeMm}, false, false},
        {{-5 * kLeMm, 2 * kLeMm, 10 * kLeMm}, {95 * kLeMm, 4 * kLeMm, 11.5 * kLeMm}, false, true},
        {{1 * kLeMm, -3 * kLeMm, -2 * kLeMm}, {3 * kLeMm, 27 * kLeMm, 8 * kLeMm}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ends " << c.givenEnds << " boxes " << c.boxes << " x " << c.hi[0]);
        auto b = LeMakeBoxFaces(c.lo, c.hi);
        if (c.boxes) {
            const double pad = 1 * kLeMm;
            const double box[6] = {c.lo[0] - pad, c.lo[1] - pad, c.lo[2] - pad,
                                   c.hi[0] + pad, c.hi[1] + pad, c.hi[2] + pad};
            for (auto& f : b->face) f->SetBox(box);
        }
        ASSERT_EQ(LeBoundBox(*b, c.givenEnds), 0);
        for (auto& f : b->face) {
            EXPECT_EQ(LeLoopCount(*f), 1);
            EXPECT_EQ(LeCoedgeCount(*f), 4);
            EXPECT_TRUE(LeLoopsClose(*f));
        }
        // Bounding the same pair again adds nothing.
        const tagGPosition s{c.lo[0], c.lo[1], c.lo[2]};
        EXPECT_EQ(b->face[2]->IntersectWith(b->face[4].get(), b->face[0].get(), b->face[1].get(), s, nullptr, 0), 0);
        EXPECT_EQ(LeCoedgeCount(*b->face[2]), 4);

        std::vector<int> sheets;
        for (auto& f : b->face) {
            int sheet = 0;
            ASSERT_EQ(f->GetFourSidedSheetBody(&sheet), 0);
            EXPECT_NE(f->SheetFace(), 0);
            EXPECT_EQ(f->MatchesLoopVertices(f->SheetFace()), 1);
            sheets.push_back(sheet);
        }
        // Side, cap, side offset and cap offset of a piece along x.
        JMLipFace* const four[4] = {b->face[2].get(), b->face[4].get(), b->face[3].get(), b->face[5].get()};
        int listA = 0, listB = 0;
        ASSERT_EQ(JMCollectLipKnitPairs(four, &listA, &listB), 0);
        const std::vector<int> a = LeListOf(listA), bb = LeListOf(listB);
        ASSERT_EQ(a.size(), 12u);
        ASSERT_EQ(bb.size(), 12u);
        std::set<int> all(a.begin(), a.end());
        all.insert(bb.begin(), bb.end());
        EXPECT_EQ(all.size(), 24u);  // every sheet edge of a pair once
        for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(JMDoEdgesShareEndPoints(a[i], bb[i], 1e-8), 1);
        pf::TagListDelete(listA);
        pf::TagListDelete(listB);

        int solid = 0;
        ASSERT_EQ(pf::SewBodies(sheets, 1e-5, &solid), 0);
        int type = 0;
        pf::BodyAskType(solid, &type);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_TRUE(LeValid(solid));
        const double v = (c.hi[0] - c.lo[0]) * (c.hi[1] - c.lo[1]) * (c.hi[2] - c.lo[2]);
        EXPECT_NEAR(LeVolume(solid), v, v * 1e-9);
        pf::Delete(solid);
    }
}

// The lip attributes of a four-sided sheet: the face's model face on the
// sheet face, the model edge on the wire edge made for it (all edges when
// its ends agree), and the end faces' edge matching.
TEST(LipFaceEdges, SheetsCarryTheirModelFacesAndEdges) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kLeMm, 30 * kLeMm, 10 * kLeMm, &block), GM_ERR_OK);
    std::vector<int> edges, faces;
    pf::BodyAskEdges(block, edges);
    pf::BodyAskFaces(block, faces);
    // The block's front top edge: y = 0, z = 10.
    int front = 0;
    for (int e : edges) {
        tagGPosition p{}, q{};
        JMEdgeStartPosition(&p, e);
        JMEdgeEndPosition(&q, e);
        if (std::fabs(p.y) < 1e-9 && std::fabs(q.y) < 1e-9 && std::fabs(p.z - 10 * kLeMm) < 1e-9 &&
            std::fabs(q.z - 10 * kLeMm) < 1e-9)
            front = e;
    }
    ASSERT_NE(front, 0);
    const double lo[3] = {0, 0, 10 * kLeMm}, hi[3] = {40 * kLeMm, 1 * kLeMm, 11.5 * kLeMm};
    auto b = LeMakeBoxFaces(lo, hi);
    b->face[4]->SetModelFace(faces[0]);
    // The side face and the cap meet along the model edge first.
    ASSERT_EQ(LeBoundBox(*b, true, front), 0);
    int sheet = 0;
    ASSERT_EQ(b->face[4]->GetFourSidedSheetBody(&sheet), 0);
    int matched = 0, token = 0, attribute = 0;
    ASSERT_TRUE(JMReadFirstLipAttribute(b->face[4]->SheetFace(), &matched, &token, &attribute));
    EXPECT_EQ(matched, faces[0]);
    EXPECT_EQ(token, kLipMatchSome);
    const JMLipCoedge* shared = b->face[4]->FindCoedgeSharedWith(b->face[2].get());
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(JMReadFirstLipAttribute(shared->SheetEdge(), &matched, &token, &attribute));
    EXPECT_EQ(matched, front);
    EXPECT_EQ(token, kLipMatchAllEdges);
    // The other wire edges stand on nothing.
    const JMLipCoedge* other = b->face[4]->FindCoedgeSharedWith(b->face[3].get());
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(JMReadFirstLipAttribute(other->SheetEdge(), &matched, &token, &attribute));

    // The sheet against itself and against a face of another count.
    int all = -1;
    ASSERT_EQ(JMMatchFaceEdges(b->face[4]->SheetFace(), b->face[4]->SheetFace(), &all), 0);
    EXPECT_EQ(all, 1);
    int disc = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(5 * kLeMm, 1 * kLeMm, &disc), GM_ERR_OK);
    std::vector<int> discFaces;
    pf::BodyAskFaces(disc, discFaces);
    for (int f : discFaces) {
        std::vector<int> fe;
        pf::FaceAskEdges(f, fe);
        if (fe.size() == 4) continue;
        ASSERT_EQ(JMMatchFaceEdges(b->face[4]->SheetFace(), f, &all), 0);
        EXPECT_EQ(all, 0);
    }
    // The sheet face is bounded by the lip face's loop; the block's face is not.
    EXPECT_EQ(b->face[4]->MatchesLoopVertices(b->face[4]->SheetFace()), 1);
    EXPECT_EQ(b->face[4]->MatchesLoopVertices(faces[0]), 0);
    tagGPosition c0{}, c1{};
    const JMLipCoedge* first = b->face[4]->Loops()->FirstCoedge();
    ASSERT_EQ(JMGetCoedgeEndPoints(first, &c0, &c1, 1), 0);
    EXPECT_EQ(JMFaceHasEdgeBetween(b->face[4]->SheetFace(), c0, c1) + JMFaceHasEdgeBetween(b->face[4]->SheetFace(), c1, c0),
              1);
    pf::Delete(sheet);
    pf::Delete(block);
    pf::Delete(disc);
}

// Intersections that cannot give one edge, and the end rules on a closed
// curve: a cylinder and a plane through its axis meet in two lines, the
// start on one of them picks it, on neither refuses; the candidate reached
// first walking from the start wins; an end at the start closes the edge.
TEST(LipFaceEdges, TwoCurvesClosedCurvesAndRetries) {
    const double r = 5 * kLeMm;
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(r, 10 * kLeMm, &cyl), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(cyl, faces);
    int cylSurface = 0;
    for (int f : faces) {
        int s = 0, cls = 0;
        pf::FaceAskSurface(f, &s);
        pf::AskClass(s, &cls);
        if (cls == GM_CLASS_cyl) cylSurface = s;
    }
    ASSERT_NE(cylSurface, 0);
    const int axial = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 1, 0});
    const int bottom = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, -1});
    const int top = LePlane(tagGPosition{0, 0, 10 * kLeMm}, tagGUnitVector{0, 0, 1});
    JMLipFace side(&cylSurface, 1, 0, 0), cut(&axial, 1, 0, 0), low(&bottom, 1, 0, 0), high(&top, 1, 0, 0);
    // Start on neither line.
    EXPECT_EQ(side.IntersectWith(&cut, &low, &high, tagGPosition{0, 0, 0}, nullptr, 0), kLipImpossible);
    EXPECT_EQ(side.Loops(), nullptr);
    // Start on the line at x = -r: that line alone, up to the top.
    ASSERT_EQ(side.IntersectWith(&cut, &low, &high, tagGPosition{-r, 0, 0}, nullptr, 0), 0);
    const JMLipCoedge* c = side.FindCoedgeSharedWith(&cut);
    ASSERT_NE(c, nullptr);
    tagGPosition p0{}, p1{};
    ASSERT_EQ(JMGetCoedgeEndPoints(c, &p0, &p1, 1), 0);
    for (const tagGPosition& p : {p0, p1}) EXPECT_NEAR(p.x, -r, 1e-12);
    EXPECT_NEAR(std::fabs(p1.z - p0.z), 10 * kLeMm, 1e-12);

    // A circle of radius r about z: from (r, 0) the candidates at 90 and 270
    // degrees; forward reaches 90 first, backward 270.
    int circle = 0;
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, r, &circle),
              GM_ERR_OK);
    const std::vector<tagGPosition> candidates = {{0, -r, 0}, {0, r, 0}};
    tagGPosition chosen{};
    ASSERT_EQ(JMNearestPointAlongCurve(tagGPosition{r, 0, 0}, circle, tagGVector{0, 1, 0}, candidates, &chosen), 0);
    EXPECT_NEAR(chosen.y, r, 1e-12);
    ASSERT_EQ(JMNearestPointAlongCurve(tagGPosition{r, 0, 0}, circle, tagGVector{0, -1, 0}, candidates, &chosen), 0);
    EXPECT_NEAR(chosen.y, -r, 1e-12);
    // Starting just past 270 degrees forwards, 90 degrees comes before 270.
    const tagGPosition late{r * std::cos(-0.5), r * std::sin(-0.5), 0};
    const tagGVector forward{-std::sin(-0.5), std::cos(-0.5), 0};
    ASSERT_EQ(JMNearestPointAlongCurve(late, circle, forward, candidates, &chosen), 0);
    EXPECT_NEAR(chosen.y, r, 1e-12);
    EXPECT_EQ(JMNearestPointAlongCurve(late, circle, forward, {}, &chosen), kLipImpossible);

    // An end at the start on the circle: one vertex, one full period.
    JMLipFace ring(&bottom, 1, 0, 0), wall(&cylSurface, 1, 0, 0);
    const tagGVector along{0, 1, 0};
    ASSERT_EQ(ring.AddSharedEdge(&wall, circle, tagGPosition{r, 0, 0}, tagGPosition{r, 0, 0}, &along, 0), 0);
    const JMLipCoedge* rc = ring.FindCoedgeSharedWith(&wall);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->Edge()->StartVertex(), rc->Edge()->EndVertex());
    EXPECT_NEAR(rc->Edge()->Interval()[1] - rc->Edge()->Interval()[0], 2 * M_PI, 1e-12);

    // A line stopping short of the plane is tried again over its whole length.
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, &line), GM_ERR_OK);
    const double shortRange[2] = {0, 5 * kLeMm};
    std::vector<tagGPosition> hits;
    int retried = 0;
    ASSERT_EQ(high.IntersectCurve(line, shortRange, hits, &retried), 0);
    EXPECT_EQ(retried, 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].z, 10 * kLeMm, 1e-12);
    retried = 0;
    const double reaching[2] = {0, 20 * kLeMm};
    ASSERT_EQ(high.IntersectCurve(line, reaching, hits, &retried), 0);
    EXPECT_EQ(retried, 0);
    EXPECT_EQ(hits.size(), 1u);

    // Faces with disjoint boxes are intersected without a limit.
    JMLipFace f1(&axial, 1, 0, 0), f2(&bottom, 1, 0, 0);
    JMLipFace e1(&top, 1, 0, 0);
    const int endLeft = LePlane(tagGPosition{-20 * kLeMm, 0, 0}, tagGUnitVector{-1, 0, 0});
    const int endRight = LePlane(tagGPosition{20 * kLeMm, 0, 0}, tagGUnitVector{1, 0, 0});
    JMLipFace left(&endLeft, 1, 0, 0), right(&endRight, 1, 0, 0);
    const double boxA[6] = {-30 * kLeMm, -1 * kLeMm, -1 * kLeMm, -25 * kLeMm, 1 * kLeMm, 1 * kLeMm};
    const double boxB[6] = {25 * kLeMm, -1 * kLeMm, -1 * kLeMm, 30 * kLeMm, 1 * kLeMm, 1 * kLeMm};
    f1.SetBox(boxA);
    f2.SetBox(boxB);
    ASSERT_EQ(f1.IntersectWith(&f2, &left, &right, tagGPosition{-20 * kLeMm, 0, 0}, nullptr, 0), 0);
    const JMLipCoedge* fc = f1.FindCoedgeSharedWith(&f2);
    ASSERT_NE(fc, nullptr);
    ASSERT_EQ(JMGetCoedgeEndPoints(fc, &p0, &p1, 1), 0);
    EXPECT_NEAR(std::fabs(p1.x - p0.x), 40 * kLeMm, 1e-12);

    for (int t : {axial, bottom, top, circle, line, endLeft, endRight, cyl}) pf::Delete(t);
}

// The surface and curve kinds a lip path accepts, the torus test with its
// two accepted circles and a near miss, smoothness at a vertex and whether a
// part face reaches a lip face.
TEST(LipPathChecks, SurfaceAndCurveKinds) {
    const double R = 10 * kLeMm, r = 2 * kLeMm;
    const auto faceOf = [](int body, int cls) {
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        for (int f : faces) {
            int s = 0, c = 0;
            pf::FaceAskSurface(f, &s);
            pf::AskClass(s, &c);
            if (c == cls) return f;
        }
        return 0;
    };
    const auto wireEdge = [](int curve) {
        GM_interval_t whole{};
        pf::CurveAskInterval(curve, &whole);
        if (whole.value[1] - whole.value[0] > 1) whole = GM_interval_t{{0, 1 * kLeMm}};
        int wire = 0;
        std::vector<int> edges;
        EXPECT_EQ(pf::CurveMakeWireBody(curve, whole, 1e-6, &wire, edges), GM_ERR_OK);
        return edges.empty() ? 0 : edges[0];
    };
    int block = 0, cyl = 0, sphere = 0, torus = 0;
    ASSERT_EQ(GM_TEST_make_block(4 * kLeMm, 4 * kLeMm, 4 * kLeMm, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(R, 4 * kLeMm, &cyl), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sphere(R, &sphere), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_torus(R, r, &torus), GM_ERR_OK);
    const int planeFace = faceOf(block, GM_CLASS_plane), cylFace = faceOf(cyl, GM_CLASS_cyl);
    const int sphereFace = faceOf(sphere, GM_CLASS_sphere), torusFace = faceOf(torus, GM_CLASS_torus);
    ASSERT_TRUE(planeFace && cylFace && sphereFace && torusFace);
    // A B-surface face: the block face's plane as a B-surface sheet.
    int planeSurface = 0, bsurf = 0, bsheet = 0;
    pf::FaceAskSurface(planeFace, &planeSurface);
    const GM_uvbox_t uv{{0, 0, 1 * kLeMm, 1 * kLeMm}};
    ASSERT_EQ(pf::SurfMakeBsurf(planeSurface, uv, 1e-6, &bsurf), GM_ERR_OK);
    ASSERT_EQ(pf::SurfMakeSheetBody(bsurf, uv, &bsheet), GM_ERR_OK);
    const int bFace = faceOf(bsheet, GM_CLASS_bsurf);
    ASSERT_NE(bFace, 0);

    int line = 0, bcurve = 0, about = 0, tube = 0, nearMiss = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, &line), GM_ERR_OK);
    bool exact = false;
    ASSERT_EQ(JMMakeBCurve(line, GM_interval_t{{0, 1 * kLeMm}}, 1e-6, &bcurve, &exact), 0);
    // Round the torus axis (z) on its top; a tube section in the xz plane.
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, r}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, R, &about), 0);
    ASSERT_EQ(pf::CircleCreate(tagGPosition{R, 0, 0}, tagGUnitVector{0, 1, 0}, tagGUnitVector{1, 0, 0}, r, &tube), 0);
    ASSERT_EQ(pf::CircleCreate(tagGPosition{R, 0, 0}, tagGUnitVector{0, 1, 0}, tagGUnitVector{1, 0, 0}, r + 1e-6,
                               &nearMiss),
              0);
    const int lineEdge = wireEdge(line), bEdge = wireEdge(bcurve), aboutEdge = wireEdge(about);
    const int tubeEdge = wireEdge(tube), missEdge = wireEdge(nearMiss);
    struct Case {
        int face, edge, accepted;
    };
    const Case cases[] = {
        {planeFace, lineEdge, 1}, {planeFace, bEdge, 1},    {cylFace, lineEdge, 1},    {cylFace, aboutEdge, 1},
        {sphereFace, aboutEdge, 1}, {sphereFace, lineEdge, 0}, {bFace, lineEdge, 0},    {torusFace, aboutEdge, 1},
        {torusFace, tubeEdge, 1},   {torusFace, missEdge, 0},  {torusFace, lineEdge, 0}, {0, lineEdge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " edge " << c.edge);
        EXPECT_EQ(JMCheckLipFaceEdgeGeometry(c.face, c.edge), c.accepted);
    }

    // Two faces of the block meet sharply at a corner; a face with itself is smooth.
    std::vector<int> faces, vertices;
    pf::BodyAskFaces(block, faces);
    std::vector<int> fe;
    pf::FaceAskEdges(faces[0], fe);
    int ev[2] = {0, 0};
    pf::EdgeAskVertices(fe[0], ev);
    std::vector<int> efins;
    pf::EdgeAskFins(fe[0], efins);
    ASSERT_EQ(efins.size(), 2u);
    int fa = 0, fb = 0;
    pf::FinAskFace(efins[0], &fa);
    pf::FinAskFace(efins[1], &fb);
    EXPECT_EQ(JMAreFacesSmoothAtVertex(fa, fb, ev[0]), 0);
    EXPECT_EQ(JMAreFacesSmoothAtVertex(fa, fa, ev[0]), 1);

    // A block face reaches a lip face square to it, not one parallel to it.
    int fs = 0;
    pf::FaceAskSurface(fa, &fs);
    tagGPosition fp{};
    tagGUnitVector fn{};
    ASSERT_EQ(pf::PlaneAsk(fs, &fp, &fn), 0);
    const tagGUnitVector across = std::fabs(fn.x) < 0.9 ? tagGUnitVector{1, 0, 0} : tagGUnitVector{0, 1, 0};
    const int square = LePlane(fp, across);
    const int parallel = LePlane(tagGPosition{fp.x + 5 * kLeMm * fn.x, fp.y + 5 * kLeMm * fn.y, fp.z + 5 * kLeMm * fn.z}, fn);
    JMLipFace meets(&square, 1, 0, 0), misses(&parallel, 1, 0, 0);
    EXPECT_EQ(JMDoesFaceMeetLipFace(fa, &meets), 1);
    EXPECT_EQ(JMDoesFaceMeetLipFace(fa, &misses), 0);
    for (int t : {block, cyl, sphere, torus, bsheet, line, bcurve, about, tube, nearMiss, square, parallel}) pf::Delete(t);
}

// The kernel's surface offset: analytic surfaces stay of their class at the
// right place, a radius brought to zero is refused.
TEST(LipFaceEdges, SurfaceOffsetsStayAnalytic) {
    const int plane = LePlane(tagGPosition{0, 0, 1 * kLeMm}, tagGUnitVector{0, 0, 1});
    int off = 0, cls = 0;
    ASSERT_EQ(pf::SurfOffset(plane, -2 * kLeMm, &off), GM_ERR_OK);
    pf::AskClass(off, &cls);
    EXPECT_EQ(cls, GM_CLASS_plane);
    tagGPosition origin{};
    tagGUnitVector normal{};
    ASSERT_EQ(pf::PlaneAsk(off, &origin, &normal), GM_ERR_OK);
    EXPECT_NEAR(origin.z, -1 * kLeMm, 1e-15);
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(5 * kLeMm, 1 * kLeMm, &cyl), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(cyl, faces);
    for (int f : faces) {
        int s = 0;
        pf::FaceAskSurface(f, &s);
        pf::AskClass(s, &cls);
        if (cls != GM_CLASS_cyl) continue;
        int grown = 0, none = 0;
        ASSERT_EQ(pf::SurfOffset(s, 1 * kLeMm, &grown), GM_ERR_OK);
        pf::AskClass(grown, &cls);
        EXPECT_EQ(cls, GM_CLASS_cyl);
        tagGPosition on{};
        ASSERT_EQ(pf::GeomNearestPoint(grown, tagGPosition{20 * kLeMm, 0, 0.5 * kLeMm}, &on), GM_ERR_OK);
        EXPECT_NEAR(on.x, 6 * kLeMm, 1e-12);
        EXPECT_EQ(pf::SurfOffset(s, -5 * kLeMm, &none), GM_ERR_bad_argument);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(pf::SurfOffset(s, std::nan(""), &none), GM_ERR_bad_argument);
        pf::Delete(grown);
    }
    pf::Delete(off);
    pf::Delete(plane);
    pf::Delete(cyl);
}

// A quarter of a cylinder bounded by two planes through its axis and two
// planes across it: its sheet trimmed from the whole cylinder by imprinting
// its four edges, the same when asked for a four-sided sheet (the kernel
// fills no such wire), and when an imprint answers that its curve is off the
// surface once (the curve made again on the surface and imprinted anew); the
// area is a quarter of the band's. An imprint that answers so every time
// ends the sheet with that answer.
TEST(LipFaceEdges, CylindricalPatchSheetByImprinting) {
    const double r = 5 * kLeMm, h = 1.5 * kLeMm;
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(r, 10 * kLeMm, &cyl), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(cyl, faces);
    int cylSurface = 0;
    for (int f : faces) {
        int s = 0, cls = 0;
        pf::FaceAskSurface(f, &s);
        pf::AskClass(s, &cls);
        if (cls == GM_CLASS_cyl) cylSurface = s;
    }
    ASSERT_NE(cylSurface, 0);
    const int py = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, -1, 0});
    const int px = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{-1, 0, 0});
    const int pb = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, -1});
    const int pt = LePlane(tagGPosition{0, 0, h}, tagGUnitVector{0, 0, 1});
    constexpr int kOffSurface = 915;
    // 0 imprinted, 1 four-sided, 2 one imprint off the surface, 3 every one
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const bool fourSided = mode == 1;
        JMLipFace side(&cylSurface, 1, 0, 0), y0(&py, 1, 0, 0), x0(&px, 1, 0, 0), bottom(&pb, 1, 0, 0),
            top(&pt, 1, 0, 0);
        const tagGPosition a{r, 0, 0}, b{0, r, 0}, c{r, 0, h}, d{0, r, h};
        ASSERT_EQ(side.IntersectWith(&bottom, &y0, &x0, a, &b, 0), 0);
        ASSERT_EQ(side.IntersectWith(&x0, &bottom, &top, b, &d, 0), 0);
        ASSERT_EQ(side.IntersectWith(&y0, &bottom, &top, a, &c, 0), 0);
        ASSERT_EQ(side.IntersectWith(&top, &y0, &x0, c, &d, 0), 0);
        EXPECT_EQ(LeLoopCount(side), 1);
        EXPECT_EQ(LeCoedgeCount(side), 4);
        EXPECT_TRUE(LeLoopsClose(side));
        int sheet = 0;
        if (mode == 2) ASSERT_EQ(GM_TEST_fail_next("GM_FACE_imprint_curve", 1, kOffSurface), GM_ERR_OK);
        if (mode == 3) ASSERT_EQ(GM_TEST_fail_every("GM_FACE_imprint_curve", kOffSurface), GM_ERR_OK);
        const int err = fourSided ? side.GetFourSidedSheetBody(&sheet) : side.GetSheetBody(&sheet);
        GM_TEST_fail_next("GM_FACE_imprint_curve", 0, 0);
        if (mode == 3) {
            EXPECT_EQ(err, kOffSurface);
            EXPECT_EQ(sheet, 0);
            continue;
        }
        ASSERT_EQ(err, 0);
        std::vector<int> sheetFaces, edges;
        pf::BodyAskFaces(sheet, sheetFaces);
        ASSERT_EQ(sheetFaces.size(), 1u);
        EXPECT_EQ(sheetFaces[0], side.SheetFace());
        pf::FaceAskEdges(side.SheetFace(), edges);
        EXPECT_EQ(edges.size(), 4u);
        const double area = M_PI / 2 * r * h;
        EXPECT_NEAR(LeVolume(sheet), area, area * 1e-9);
        pf::Delete(sheet);
    }
    for (int t : {py, px, pb, pt, cyl}) pf::Delete(t);
}

namespace {

// The plane through `at` with normal n as a B-surface over [u0, u1] x [v0, v1]
// of the plane's own parameters.
int LeBPlane(const tagGPosition& at, const tagGUnitVector& n, double u0, double v0, double u1, double v1) {
    const int plane = LePlane(at, n);
    int bsurf = 0;
    EXPECT_EQ(pf::SurfMakeBsurf(plane, GM_uvbox_t{{u0, v0, u1, v1}}, 1e-9, &bsurf), GM_ERR_OK);
    pf::Delete(plane);
    int cls = 0;
    pf::AskClass(bsurf, &cls);
    EXPECT_EQ(cls, GM_CLASS_bsurf);
    return bsurf;
}

double LeDistanceTo(int surface, const tagGPosition& p) {
    tagGPosition on{};
    EXPECT_EQ(pf::GeomNearestPoint(surface, p, &on), GM_ERR_OK);
    return VectorLength(VectorDifference(on, p));
}

}  // namespace

// The edge along z = 0, y = 5 leaves a B-surface patch of x = 0 (y 0..10,
// z -1..1, width 1) towards its back; the next neighbour, a patch of x = -1
// far off at y 20..30, is never met. The previous patch is widened across
// by 2 on both sides (z -3..3), the next neighbour made again as its offset
// by the width, behind it, and the edge runs 1 long to x = -1. A cap offset
// made from a B-surface cap is made again at its own distance (the height
// 1.5), not at the width; a previous neighbour on a plane is refused.
TEST(LipFaceEdges, PreviousNeighbourOnABSurfaceIsWidened) {
    const double mm = kLeMm;
    const int patch = LeBPlane(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, 0, -1 * mm, 10 * mm, 1 * mm);
    const int far = LeBPlane(tagGPosition{-1 * mm, 0, 0}, tagGUnitVector{1, 0, 0}, 20 * mm, -1 * mm, 30 * mm, 1 * mm);
    const int floor = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
    const int across = LePlane(tagGPosition{0, 5 * mm, 0}, tagGUnitVector{0, 1, 0});
    JMLipFace previous(&patch, 1, 1 * mm, 1.5 * mm), next(&far, 1, 0, 0), self(&floor, 1, 0, 0),
        other(&across, 1, 0, 0);
    const tagGPosition start{0, 5 * mm, 0};
    ASSERT_EQ(self.IntersectWith(&other, &previous, &next, start, nullptr, 0), 0);
    const JMLipCoedge* c = self.FindCoedgeSharedWith(&other);
    ASSERT_NE(c, nullptr);
    tagGPosition p0{}, p1{};
    ASSERT_EQ(JMGetCoedgeEndPoints(c, &p0, &p1, 1), 0);
    const tagGPosition far0 = VectorLength(VectorDifference(p0, start)) < 1e-12 ? p1 : p0;
    EXPECT_NEAR(far0.x, -1 * mm, 1e-10);
    EXPECT_NEAR(far0.y, 5 * mm, 1e-10);
    EXPECT_NEAR(far0.z, 0, 1e-10);
    // The previous patch now reaches z = +-3 and the next lies on x = -1
    // over it, facing away from the previous one.
    int cls = 0;
    pf::AskClass(previous.Surface(), &cls);
    EXPECT_EQ(cls, GM_CLASS_bsurf);
    for (double z : {-2.9 * mm, 2.9 * mm}) {
        EXPECT_LT(LeDistanceTo(previous.Surface(), tagGPosition{0, 5 * mm, z}), 1e-9);
        EXPECT_LT(LeDistanceTo(next.Surface(), tagGPosition{-1 * mm, 5 * mm, z}), 1e-9);
    }
    EXPECT_EQ(next.Sense(), 0);

    // A cap offset lies at the height from its cap.
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(10 * mm, 10 * mm, 10 * mm, &block), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(block, faces);
    ASSERT_FALSE(faces.empty());
    JMLipCapFace cap(faces[0], 0, 1 * mm, 0, 1.5 * mm);
    ASSERT_EQ(cap.Valid(), 1);
    const int capPatch = LeBPlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, 0, 0, 10 * mm, 10 * mm);
    ASSERT_EQ(cap.SetSurface(&capPatch, 1), 0);
    JMLipCapFaceOff capOff(&cap, -1.5 * mm, 0, 0);
    ASSERT_EQ(capOff.Valid(), 1);
    ASSERT_EQ(JMRepairBSurfaceNeighbour(&cap, &capOff), 0);
    tagGPosition probe{};
    for (const double x : {2 * mm, 5 * mm}) {
        ASSERT_EQ(pf::GeomNearestPoint(capOff.Surface(), tagGPosition{x, x, 7 * mm}, &probe), GM_ERR_OK);
        EXPECT_NEAR(std::fabs(probe.z), 1.5 * mm, 1e-9);
    }
    EXPECT_EQ(capOff.Sense(), 0);

    JMLipFace flat(&floor, 1, 1 * mm, 0);
    EXPECT_EQ(JMRepairBSurfaceNeighbour(&flat, &next), kLipImpossible);
    for (int t : {patch, far, floor, across, block, capPatch}) pf::Delete(t);
}

// A face on a surface the kernel cannot span untrimmed (an offset of a
// B-surface) that shares a closed edge with its neighbour is cut from its
// model face along that edge: the wall of a cylinder r 5, h 10 cut by the
// circle at z = 5 keeps the upper band, the one bounded by the face's loop
// (the top circle, the seam down to the end face, the circle at 5): area
// 2 pi 5 x 5, one face, recorded as the sheet face. Without a model face
// the face is refused.
TEST(LipFaceEdges, ClosedEdgeSheetCutFromTheModelFace) {
    const double r = 5 * kLeMm, h = 10 * kLeMm;
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(r, h, &cyl), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(cyl, faces);
    int wall = 0;
    for (int f : faces) {
        int s = 0, cls = 0;
        pf::FaceAskSurface(f, &s);
        pf::AskClass(s, &cls);
        if (cls == GM_CLASS_cyl) wall = f;
    }
    ASSERT_NE(wall, 0);
    const int patch = LeBPlane(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, 0, 0, 1 * kLeMm, 1 * kLeMm);
    int other = 0, cls = 0;
    ASSERT_EQ(pf::SurfOffset(patch, 1 * kLeMm, &other), GM_ERR_OK);
    pf::AskClass(other, &cls);
    ASSERT_TRUE(cls < GM_CLASS_plane || cls > GM_CLASS_bsurf) << cls;
    const int top = LePlane(tagGPosition{0, 0, h}, tagGUnitVector{0, 0, 1});
    const int across = LePlane(tagGPosition{0, 0, 0}, tagGUnitVector{0, 1, 0});
    const int middle = LePlane(tagGPosition{0, 0, h / 2}, tagGUnitVector{0, 0, -1});
    int upper = 0, lower = 0, seam = 0;
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, h}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, r, &upper),
              GM_ERR_OK);
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, h / 2}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, r, &lower),
              GM_ERR_OK);
    ASSERT_EQ(pf::LineCreate(tagGPosition{r, 0, 0}, tagGUnitVector{0, 0, 1}, &seam), GM_ERR_OK);
    const tagGPosition a{r, 0, h}, b{r, 0, h / 2};
    const tagGVector round{0, 1, 0}, down{0, 0, -1}, back{0, -1, 0};
    for (const bool modelled : {true, false}) {
        SCOPED_TRACE(modelled ? "model face" : "no model face");
        JMLipFace face(&other, 1, 0, 0), cap(&top, 1, 0, 0), end(&across, 1, 0, 0), capOff(&middle, 1, 0, 0);
        if (modelled) face.SetModelFace(wall);
        ASSERT_EQ(face.AddSharedEdge(&cap, upper, a, a, &round, 0), 0);
        ASSERT_EQ(face.AddSharedEdge(&end, seam, a, b, &down, 0), 0);
        ASSERT_EQ(face.AddSharedEdge(&capOff, lower, b, b, &back, 0), 0);
        ASSERT_EQ(LeLoopCount(face), 1);
        int sheet = 0;
        const int err = face.GetSheetBody(&sheet, &capOff);
        if (!modelled) {
            EXPECT_EQ(err, kLipImpossible);
            EXPECT_EQ(sheet, 0);
            continue;
        }
        ASSERT_EQ(err, 0);
        std::vector<int> sheetFaces;
        pf::BodyAskFaces(sheet, sheetFaces);
        ASSERT_EQ(sheetFaces.size(), 1u);
        EXPECT_EQ(face.SheetFace(), sheetFaces[0]);
        const double area = 2 * M_PI * r * h / 2;
        EXPECT_NEAR(LeVolume(sheet), area, area * 1e-9);
        int matched = 0, token = 0, attribute = 0;
        ASSERT_TRUE(JMReadFirstLipAttribute(face.SheetFace(), &matched, &token, &attribute));
        EXPECT_EQ(matched, wall);
        pf::Delete(sheet);
    }
    // The model body is left as it was.
    std::vector<int> after;
    pf::BodyAskFaces(cyl, after);
    EXPECT_EQ(after, faces);
    for (int t : {cyl, patch, other, top, across, middle, upper, lower, seam}) pf::Delete(t);
}
