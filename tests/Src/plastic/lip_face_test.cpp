// Lip faces: normals with either sense, their own surface copies, untrimmed
// sheets, the lip attribute and how it travels with its owner, and the
// reference-counted topology the faces collect their boundaries in.
#include "plastic/LipFace.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"

using namespace plastic;
using namespace tb::frame;

namespace {

// Scales millimetre figures to model units, so 5 * kFcMm is 0.005. The tests of edges without a
// curve use plain numbers instead, such as kB at x = 1.
constexpr double kFcMm = 1e-3;

// The reference direction is a helper axis projected into the plane by the double cross product.
// The helper is x unless n leans within 0.9 of it, then y, so the product cannot vanish for a unit
// normal. For n = (0,0,1): n × x = (0,1,0), and that × n gives (1,0,0).
int FcPlane(const tagGPosition& at, const tagGUnitVector& n) {
    int plane = 0;
    const tagGUnitVector x = std::fabs(n.x) < 0.9 ? tagGUnitVector{1, 0, 0} : tagGUnitVector{0, 1, 0};
    const tagGVector xr = CrossProduct(CrossProduct(tagGVector{n.x, n.y, n.z}, tagGVector{x.x, x.y, x.z}),
                                       tagGVector{n.x, n.y, n.z});
    EXPECT_EQ(pf::PlaneCreate(at, n, UnitVectorFromVector(xr), &plane), GM_ERR_OK);
    return plane;
}

// Borrows the surface from the first face of a new sphere body. The body is left in place and its
// face still uses the surface, so callers pass the tag on but do not delete it.
int FcSphereSurface(double r) {
    int body = 0;
    EXPECT_EQ(GM_TEST_make_sphere(r, &body), GM_ERR_OK);
    std::vector<int> faces;
    pf::BodyAskFaces(body, faces);
    int s = 0;
    pf::FaceAskSurface(faces.at(0), &s);
    return s;
}

// The loop's coedges in cycle order.
std::vector<JMLipCoedge*> FcCycle(const JMLipLoop* loop) {
    std::vector<JMLipCoedge*> out;
    // An open chain ends here, when Next() gives null; an empty loop returns an empty list.
    for (JMLipCoedge* c = loop->FirstCoedge(); c;) {
        out.push_back(c);
        c = c->Next();
        // A closed loop ends on coming back to the first coedge. The size limit stops the walk
        // after 17 entries, so wrongly linked coedges give a failed size check instead of an
        // endless loop.
        if (c == loop->FirstCoedge() || out.size() > 16) break;
    }
    return out;
}

// Relies on the loop list ending in null; unlike FcCycle it has no limit on the number of steps.
int FcLoopCount(const JMLipFace& f) {
    int n = 0;
    for (JMLipLoop* l = f.Loops(); l; l = l->NextLoop()) ++n;
    return n;
}

// An edge without a curve between two vertices of the face (found or made).
JMLipEdge* FcEdge(const JMLipFace& face, const tagGPosition& a, const tagGPosition& b) {
    // A vertex is found only if an edge already added to the face holds it. To share a corner, the
    // earlier edge must therefore go through AddEdge before the next FcEdge call names the same
    // point.
    JMLipVertex *va = nullptr, *vb = nullptr;
    face.FindOrMakeVertex(a, &va);
    face.FindOrMakeVertex(b, &vb);
    const double range[2] = {0, 1};
    // The edge starts without an owner. AddEdge makes the face's coedge hold it, so a caller that
    // does not add it to a face must take a reference itself.
    return new JMLipEdge(0, range, 1, va, vb);
}

// Corners of a unit square in order round it. They lie at least 1 apart, far beyond the vertex
// tolerance of 1e-5, so two of them never merge.
constexpr tagGPosition kA{0, 0, 0}, kB{1, 0, 0}, kC{1, 1, 0}, kD{0, 1, 0};

}  // namespace

// The plane's own normal is +z, so sense 1 must report +1 and sense 0 must report -1, through both
// NormalAt and GetNormalAt.
TEST(LipFaceBase, NormalFollowsTheSense) {
    const int plane = FcPlane(tagGPosition{0, 0, 2 * kFcMm}, tagGUnitVector{0, 0, 1});
    for (int sense : {1, 0}) {
        JMLipFace face(&plane, sense, 2 * kFcMm, 3 * kFcMm);
        EXPECT_EQ(face.Valid(), 1);
        EXPECT_EQ(face.Width(), 2 * kFcMm);
        EXPECT_EQ(face.Height(), 3 * kFcMm);
        // A different tag shows that the face holds a copy, not the plane passed in.
        EXPECT_NE(face.Surface(), plane);
        tagGUnitVector n{}, m{};
        // Neither query point lies on the plane at z = 2 mm. A plane has the same normal
        // everywhere, so both calls must still succeed and agree.
        ASSERT_EQ(face.NormalAt(tagGPosition{5 * kFcMm, -1 * kFcMm, 7 * kFcMm}, &n), GM_ERR_OK);
        ASSERT_EQ(face.GetNormalAt(tagGPosition{0, 0, 0}, &m), GM_ERR_OK);
        EXPECT_NEAR(n.z, sense ? 1.0 : -1.0, 1e-15);
        EXPECT_NEAR(m.z, n.z, 1e-15);
    }
}

TEST(LipFaceBase, KeepsItsOwnSurfaceCopy) {
    int plane = FcPlane(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0});
    const int sphere = FcSphereSurface(10 * kFcMm);
    JMLipFace face;
    EXPECT_EQ(face.Surface(), 0);
    EXPECT_EQ(face.Sense(), 1);
    // The plane faces +x and the sense is 0, so the normal read below is -1 in x.
    ASSERT_EQ(face.SetSurface(&plane, 0), GM_ERR_OK);
    const int held = face.Surface();
    EXPECT_NE(held, plane);
    // The source goes before the face is used again, so the next normal can only come from the
    // face's own copy.
    pf::Delete(plane);
    tagGUnitVector n{};
    ASSERT_EQ(face.NormalAt(tagGPosition{1, 2, 3}, &n), GM_ERR_OK);
    EXPECT_NEAR(n.x, -1.0, 1e-15);
    // A second surface replaces the first copy, which is deleted.
    ASSERT_EQ(face.SetSurface(&sphere, 1), GM_ERR_OK);
    EXPECT_FALSE(pf::IsEntity(held));
    // The point is 20 mm out on z while the radius is 10 mm, so the query has to work off the
    // surface too. The check accepts either direction along z.
    ASSERT_EQ(face.NormalAt(tagGPosition{0, 0, 20 * kFcMm}, &n), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);

    // The box and the error.
    const double box[6] = {-1, -2, -3, 1, 2, 3};
    face.SetBox(box);
    double out[6] = {};
    face.GetBox(out);
    EXPECT_EQ(face.HasBox(), 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], box[i]);
    // The face still has a surface here; a stored error alone is enough to make Valid() return 0.
    face.SetError(17);
    EXPECT_EQ(face.Valid(), 0);
    EXPECT_EQ(face.Error(), 17);
}

// A whole sphere of radius 0.01 has area 4π · 0.0001, about 0.0012566. A sheet trimmed to part of
// the surface would fall short of it.
TEST(LipFaceBase, UntrimmedSheetOverTheWholeSurface) {
    const double r = 10 * kFcMm;
    const int sphere = FcSphereSurface(r);
    JMLipFace face(&sphere, 1, 0, 0);
    int sheet = 0;
    ASSERT_EQ(face.GetUntrimmedSheetBody(&sheet), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(pf::BodyAskType(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    std::vector<int> faces;
    pf::BodyAskFaces(sheet, faces);
    ASSERT_EQ(faces.size(), 1u);
    int s = 0;
    pf::FaceAskSurface(faces[0], &s);
    EXPECT_NE(s, face.Surface());  // the sheet has a copy of its own
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 4 * M_PI * r * r, 1e-9);
    // Without a surface nothing is made and the error is kept.
    JMLipFace empty;
    // The variable still holds the first sheet's tag, so the zero checked next shows that a failed
    // call clears its output.
    EXPECT_NE(empty.GetUntrimmedSheetBody(&sheet), GM_ERR_OK);
    EXPECT_EQ(sheet, 0);
    EXPECT_NE(empty.Error(), 0);
}

TEST(LipAttributes, WrittenAndReadBack) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(40 * kFcMm, 30 * kFcMm, 10 * kFcMm, &block), GM_ERR_OK);
    std::vector<int> faces, edges;
    pf::BodyAskFaces(block, faces);
    pf::BodyAskEdges(block, edges);
    EXPECT_EQ(JMCountPartLipAttributes(block), 0);
    struct Case {
        int owner, matched, token, scope, readScope;
    };
    // The matched value is stored as a plain number: 77 is not taken from the block. Scope 7 in
    // the last row is not one of the scopes used above it and must read back as kLipScopePart.
    const Case cases[] = {{faces[0], faces[1], kLipMatchSome, kLipScopePart, kLipScopePart},
                          {edges[0], edges[1], kLipMatchAllEdges, kLipScopeTool, kLipScopeTool},
                          {edges[2], 77, kLipMatchAllEdges, 7, kLipScopePart}};
    for (const Case& c : cases) {
        ASSERT_EQ(JMSetLipAttribute(c.owner, c.matched, c.token, c.scope), GM_ERR_OK);
        int n = 0;
        int* attribs = nullptr;
        ASSERT_EQ(JMAskLipAttributes(c.owner, &n, &attribs), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        int matched = 0, token = 0, scope = 0;
        ASSERT_EQ(JMReadLipAttribute(attribs[0], &matched, &token, &scope), GM_ERR_OK);
        EXPECT_EQ(matched, c.matched);
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(scope, c.readScope);
        int first = 0;
        ASSERT_TRUE(JMReadFirstLipAttribute(c.owner, &matched, &token, &first));
        EXPECT_EQ(first, attribs[0]);
        // The array from JMAskLipAttributes belongs to the caller, so each round frees it before
        // the pointer is declared anew.
        GM_MEMORY_free(attribs);
    }
    // Each of the three owners carries one record, and the count for the part takes in faces and
    // edges alike.
    EXPECT_EQ(JMCountPartLipAttributes(block), 3);
    // A field of two values cannot be read.
    int n = 0;
    int* attribs = nullptr;
    ASSERT_EQ(JMAskLipAttributes(edges[2], &n, &attribs), GM_ERR_OK);
    // Overwrites field 1 with two values where the reader expects one. The attribute still exists,
    // yet JMReadLipAttribute and JMReadFirstLipAttribute both have to refuse it.
    ASSERT_EQ(pf::AttribSetInts(attribs[0], 1, {kLipMatchAllEdges, kLipMatchSome}), GM_ERR_OK);
    int matched = 0, token = 0, scope = 0;
    EXPECT_EQ(JMReadLipAttribute(attribs[0], &matched, &token, &scope), kLipImpossible);
    int first = 0;
    EXPECT_FALSE(JMReadFirstLipAttribute(edges[2], &matched, &token, &first));
    GM_MEMORY_free(attribs);
    // An entity without one.
    ASSERT_EQ(JMAskLipAttributes(faces[5], &n, &attribs), GM_ERR_OK);
    // Both variables still hold the results of the earlier query on edges[2], so the zero and the
    // null must have been written by this call.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(attribs, nullptr);
}

TEST(LipAttributes, CarriedIntoSewnAndBooleanResults) {
    // Two sheets side by side, each marked on its face and on an edge away
    // from the seam, sewn into one body.
    int left = 0, right = 0, turn = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10 * kFcMm, 10 * kFcMm, 0, &left), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sheet(10 * kFcMm, 10 * kFcMm, 0, &right), GM_ERR_OK);
    // The shift equals the sheet width, which brings one edge of the right sheet onto one of the
    // left. That common edge runs along y.
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{10 * kFcMm, 0, 0}}, &turn), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(right, turn, 1e-6, nullptr, nullptr), GM_ERR_OK);
    for (int sheet : {left, right}) {
        std::vector<int> faces, edges;
        pf::BodyAskFaces(sheet, faces);
        pf::BodyAskEdges(sheet, edges);
        ASSERT_EQ(JMSetLipAttribute(faces[0], 1001, kLipMatchSome, kLipScopePart), GM_ERR_OK);
        // The edge along x at the lowest y: away from the seam.
        int low = 0;
        // Starts above any real coordinate, so the first edge that qualifies is taken.
        double lowY = 1e300;
        for (int e : edges) {
            tagGPosition a{}, b{};
            JMEdgeStartPosition(&a, e);
            JMEdgeEndPosition(&b, e);
            // Equal y at both ends means the edge runs along x. The seam runs along y and fails
            // this test, so the marked edge is never one that sewing merges.
            if (std::fabs(a.y - b.y) < 1e-12 && a.y < lowY) {
                low = e;
                lowY = a.y;
            }
        }
        ASSERT_EQ(JMSetLipAttribute(low, 1002, kLipMatchAllEdges, kLipScopeTool), GM_ERR_OK);
    }
    EXPECT_EQ(JMCountPartLipAttributes(left), 2);
    const int bodies[2] = {left, right};
    int sewn = 0, nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    ASSERT_EQ(GM_BODY_sew_bodies(2, bodies, 1e-5, &sewn, &nUnsewn, &unsewn), GM_ERR_OK);
    if (unsewn) GM_MEMORY_free(unsewn);
    // Two records from each sheet, one on the face and one on the edge, must all survive: 2 + 2 =
    // 4.
    EXPECT_EQ(JMCountPartLipAttributes(sewn), 4);
    std::vector<int> faces;
    pf::BodyAskFaces(sewn, faces);
    ASSERT_EQ(faces.size(), 2u);
    for (int f : faces) {
        int matched = 0, token = 0, attrib = 0;
        ASSERT_TRUE(JMReadFirstLipAttribute(f, &matched, &token, &attrib));
        EXPECT_EQ(matched, 1001);
    }

    // A block whose top carries the record, united into another: the tool
    // body is consumed and its face pieces keep the record.
    int target = 0, tool = 0, up = 0;
    ASSERT_EQ(GM_TEST_make_block(20 * kFcMm, 20 * kFcMm, 5 * kFcMm, &target), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(10 * kFcMm, 10 * kFcMm, 10 * kFcMm, &tool), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{5 * kFcMm, 5 * kFcMm, 2 * kFcMm}}, &up), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(tool, up, 1e-6, nullptr, nullptr), GM_ERR_OK);
    std::vector<int> toolFaces;
    pf::BodyAskFaces(tool, toolFaces);
    // Every face of the tool is marked, so the count at the end depends only on which faces
    // survive the union.
    for (int f : toolFaces) ASSERT_EQ(JMSetLipAttribute(f, 2001, kLipMatchSome, kLipScopeTool), GM_ERR_OK);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_unite;
    o.tolerance = 1e-5;
    GM_boolean_r_t r{};
    ASSERT_EQ(GM_BODY_boolean(target, 1, &tool, &o, nullptr, &r), GM_ERR_OK);
    GM_boolean_r_f(&r);
    // The tool's top and four sides above the target, and nothing else
    // than what the target had.
    std::vector<int> result;
    // The faces are asked anew from the target, since the union may have split, replaced or
    // removed those listed before it.
    pf::BodyAskFaces(target, result);
    int marked = 0;
    for (int f : result) {
        int matched = 0, token = 0, attrib = 0;
        // The matched value is compared only after a successful read; a face of the target without
        // a record is skipped.
        if (JMReadFirstLipAttribute(f, &matched, &token, &attrib) && matched == 2001) ++marked;
    }
    // The tool had six marked faces. Its bottom ends up inside the target and disappears, which
    // leaves five.
    EXPECT_EQ(marked, 5);
}

TEST(LipTopology, AddEdgeBuildsLoops) {
    {  // The first edge: one loop of one coedge along it.
        JMLipFace face;
        JMLipEdge* e = FcEdge(face, kA, kB);
        face.AddEdge(e);
        ASSERT_EQ(FcLoopCount(face), 1);
        const auto cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 1u);
        EXPECT_EQ(cycle[0]->Sense(), 1);
        // A null Next() marks the end of an open chain, even when the chain is a single coedge.
        EXPECT_EQ(cycle[0]->Next(), nullptr);
        EXPECT_EQ(cycle[0]->Face(), &face);
        // The coedge holds the only reference to the edge, and the edge the only one to its start
        // vertex.
        EXPECT_EQ(e->Count(), 1);
        EXPECT_EQ(e->StartVertex()->Count(), 1);
    }
    {  // A chain extended, then closed into a triangle.
        JMLipFace face;
        face.AddEdge(FcEdge(face, kA, kB));
        face.AddEdge(FcEdge(face, kB, kC));
        ASSERT_EQ(FcLoopCount(face), 1);
        auto cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 2u);
        EXPECT_EQ(cycle[1]->StartVertex(), cycle[0]->EndVertex());
        // Both ends already exist in the chain, so this edge joins its tail to its head and adds
        // no loop.
        face.AddEdge(FcEdge(face, kC, kA));
        ASSERT_EQ(FcLoopCount(face), 1);
        cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 3u);
        EXPECT_EQ(cycle[2]->Next(), cycle[0]);  // closed
        for (JMLipCoedge* c : cycle) {
            EXPECT_EQ(c->Next()->StartVertex(), c->EndVertex());
            EXPECT_EQ(c->Next()->Previous(), c);
            EXPECT_EQ(c->Loop(), face.Loops());
        }
        EXPECT_EQ(cycle[0]->StartVertex()->Count(), 2);  // two edges hold it
    }
    {  // Two chains joined: the loop list shrinks by one, the coedges stay.
        JMLipFace face;
        face.AddEdge(FcEdge(face, kA, kB));
        face.AddEdge(FcEdge(face, kC, kD));
        // A-B and C-D have no corner in common, so each starts its own loop until B-C links them.
        ASSERT_EQ(FcLoopCount(face), 2);
        face.AddEdge(FcEdge(face, kB, kC));
        ASSERT_EQ(FcLoopCount(face), 1);
        const auto cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 3u);
        for (JMLipCoedge* c : cycle) {
            // The coedges of the absorbed loop must now point to the surviving one, and their
            // count of 1 shows that moving them left no extra reference behind.
            EXPECT_EQ(c->Loop(), face.Loops());
            EXPECT_EQ(c->Count(), 1);
        }
        face.AddEdge(FcEdge(face, kD, kA));
        ASSERT_EQ(FcLoopCount(face), 1);
        EXPECT_EQ(FcCycle(face.Loops()).size(), 4u);
    }
}

TEST(LipTopology, SharedAndClosedEdges) {
    {  // One edge in two faces: coedges of opposite sense, partners.
        // Held by pointer so that the first face can be destroyed while the second is still in
        // use.
        auto f1 = std::make_unique<JMLipFace>();
        auto f2 = std::make_unique<JMLipFace>();
        JMLipEdge* e = FcEdge(*f1, kA, kB);
        f1->AddEdge(e);
        f2->AddEdge(e);
        JMLipCoedge* c1 = f1->FindCoedgeSharedWith(f2.get());
        JMLipCoedge* c2 = f2->FindCoedgeSharedWith(f1.get());
        ASSERT_TRUE(c1 && c2);
        EXPECT_EQ(c1->Sense(), 1);
        // The face that receives the edge second runs along it backwards, as neighbouring faces do
        // on a common edge.
        EXPECT_EQ(c2->Sense(), 0);
        EXPECT_EQ(c1->Partner(), c2);
        EXPECT_EQ(c2->Partner(), c1);
        EXPECT_EQ(f1->SharesEdgeWith(f2.get()), 1);
        JMLipFace lone;
        EXPECT_EQ(f1->SharesEdgeWith(&lone), 0);
        // The first face gone, the edge and its vertices stand with one
        // count less; the other face no longer sees a partner.
        EXPECT_EQ(e->Count(), 2);
        f1.reset();
        // Each face's coedge held one reference. Destroying f1 drops its share, while c2 and the
        // edge stay valid through f2.
        EXPECT_EQ(e->Count(), 1);
        EXPECT_EQ(e->StartVertex()->Count(), 1);
        EXPECT_EQ(c2->Partner(), nullptr);
        EXPECT_EQ(f2->SharesEdgeWith(&lone), 0);
    }
    {  // Two closed edges at one vertex: one loop of four coedges.
        JMLipFace face;
        JMLipVertex* v = nullptr;
        face.FindOrMakeVertex(kA, &v);
        const double range[2] = {0, 1};
        // Start and end are the same vertex, so a single coedge already makes a full ring.
        JMLipEdge* ring1 = new JMLipEdge(0, range, 1, v, v);
        face.AddEdge(ring1);
        ASSERT_EQ(FcCycle(face.Loops()).size(), 1u);
        JMLipEdge* ring2 = new JMLipEdge(0, range, 1, v, v);
        face.AddEdge(ring2);
        ASSERT_EQ(FcLoopCount(face), 1);
        const auto cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 4u);
        int onFirst = 0, senses = 0;
        for (JMLipCoedge* c : cycle) {
            onFirst += c->Edge() == ring1;
            senses += c->Sense();
        }
        // The first ring went in with one coedge and now has two. The sense sum of 2 over four
        // coedges means half run forward and half backward.
        EXPECT_EQ(onFirst, 2);
        EXPECT_EQ(senses, 2);
    }
    {  // Two closed edges joined by a seam: one loop of four coedges.
        JMLipFace face;
        JMLipVertex *v = nullptr, *w = nullptr;
        face.FindOrMakeVertex(kA, &v);
        const double range[2] = {0, 1};
        face.AddEdge(new JMLipEdge(0, range, 1, v, v));
        face.FindOrMakeVertex(kD, &w);
        face.AddEdge(new JMLipEdge(0, range, 1, w, w));
        ASSERT_EQ(FcLoopCount(face), 2);
        JMLipEdge* seam = new JMLipEdge(0, range, 1, v, w);
        face.AddEdge(seam);
        ASSERT_EQ(FcLoopCount(face), 1);
        const auto cycle = FcCycle(face.Loops());
        ASSERT_EQ(cycle.size(), 4u);
        EXPECT_EQ(cycle.back()->Next(), cycle.front());
        int onSeam = 0;
        for (JMLipCoedge* c : cycle) onSeam += c->Edge() == seam;
        // The loop crosses the seam once each way, which leaves the other two of the four coedges
        // for the rings. Each crossing holds its own reference, hence the seam count of 2.
        EXPECT_EQ(onSeam, 2);
        EXPECT_EQ(seam->Count(), 2);
    }
}

TEST(LipTopology, VerticesReusedWithinTheToleranceAndHoldThreeEdges) {
    JMLipFace face;
    face.AddEdge(FcEdge(face, kA, kB));
    JMLipVertex* v = nullptr;
    // The limit is strict: a point 0.99e-5 away finds the existing vertex, while one at exactly
    // 1e-5 gets a new one.
    face.FindOrMakeVertex(tagGPosition{0.99e-5, 0, 0}, &v);
    EXPECT_EQ(v, face.Loops()->FirstCoedge()->StartVertex());
    face.FindOrMakeVertex(tagGPosition{1e-5, 0, 0}, &v);
    EXPECT_NE(v, face.Loops()->FirstCoedge()->StartVertex());
    EXPECT_EQ(v->Count(), 0);
    // The new vertex has a count of 0 because no edge took it. Raising it to 1 lets Release bring
    // it back to 0 and delete it; Release returns the remaining count.
    JMLipTopolEntity::AddRef(v);
    EXPECT_EQ(JMLipTopolEntity::Release(v), 0);  // an unused vertex goes
    EXPECT_EQ(JMLipTopolEntity::Release(nullptr), 0);

    JMLipVertex* hub = new JMLipVertex(kC);
    // The test's own reference keeps the hub alive after its edges have gone.
    JMLipTopolEntity::AddRef(hub);
    const double range[2] = {0, 1};
    std::vector<JMLipEdge*> spokes;
    for (const tagGPosition& p : {kA, kB, kD, tagGPosition{2, 2, 0}}) {
        JMLipVertex* end = new JMLipVertex(p);
        spokes.push_back(new JMLipEdge(0, range, 1, hub, end));
        JMLipTopolEntity::AddRef(spokes.back());
    }
    // The vertex lists at most three edges. The fourth spoke is left out of the list but still
    // holds a reference, so the count is 5 and not 4.
    EXPECT_EQ(hub->EdgeCount(), 3);
    EXPECT_EQ(hub->Edge(2), spokes[2]);
    EXPECT_EQ(hub->Edge(3), nullptr);
    EXPECT_EQ(hub->Count(), 5);  // four edges and this test
    // Deleting each spoke gives back one reference to the hub, 5 down to 1, so the last Release
    // returns 0.
    for (JMLipEdge* e : spokes) JMLipTopolEntity::Release(e);
    EXPECT_EQ(JMLipTopolEntity::Release(hub), 0);
}

TEST(LipTopology, CoedgeCurvesAndEndPoints) {
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, &line), GM_ERR_OK);
    JMLipFace face;
    JMLipVertex *a = nullptr, *b = nullptr;
    face.FindOrMakeVertex(tagGPosition{5 * kFcMm, 0, 0}, &a);
    face.FindOrMakeVertex(tagGPosition{2 * kFcMm, 0, 0}, &b);
    // The line starts at the origin with a unit direction, so its parameter equals x. The range
    // stays low to high although the edge starts at 5 mm; sense 0 expresses the reversal.
    const double range[2] = {2 * kFcMm, 5 * kFcMm};
    JMLipEdge* e = new JMLipEdge(line, range, 0, a, b);  // against the line
    EXPECT_NE(e->Curve(), line);
    face.AddEdge(e);
    JMLipCoedge* c = face.Loops()->FirstCoedge();
    int copy = 0;
    double iv[2] = {};
    // The caller receives a further copy of the curve and must delete it. The interval keeps the
    // curve's own order, starting at 2 mm, whatever the edge's sense.
    ASSERT_EQ(JMGetCoedgeCurve(c, &copy, iv, 1), GM_ERR_OK);
    EXPECT_NE(copy, e->Curve());
    EXPECT_EQ(iv[0], range[0]);
    pf::Delete(copy);
    tagGPosition s{}, t{};
    ASSERT_EQ(JMGetCoedgeEndPoints(c, &s, &t, 1), GM_ERR_OK);
    // Coedge sense 1 on an edge of sense 0: from the high parameter.
    EXPECT_NEAR(s.x, 5 * kFcMm, 1e-15);
    EXPECT_NEAR(t.x, 2 * kFcMm, 1e-15);
    const int held = e->Curve();
    // Removing the source line must leave the edge's own copy alive.
    pf::Delete(line);
    EXPECT_TRUE(pf::IsEntity(held));
}

TEST(LipTopology, NearerSegmentEndToAFaceSurface) {
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, &line), GM_ERR_OK);
    JMLipFace path;
    JMLipVertex *a = nullptr, *b = nullptr;
    path.FindOrMakeVertex(tagGPosition{5 * kFcMm, 0, 0}, &a);
    path.FindOrMakeVertex(tagGPosition{2 * kFcMm, 0, 0}, &b);
    const double range[2] = {2 * kFcMm, 5 * kFcMm};
    path.AddEdge(new JMLipEdge(line, range, 0, a, b));  // runs from 5 mm to 2 mm
    const JMLipCoedge* c = path.Loops()->FirstCoedge();
    // Planes square to the segment beyond either end, and half way (a tie:
    // the first end).
    struct Case {
        double planeAt, want;
    };
    // With the ends at 5 and 2, a plane at 9 is 4 and 7 away, so 5 wins. At -1 the distances are 6
    // and 3, so 2 wins. At 3.5 both are 1.5 and the first end, 5, is kept.
    for (const Case& k : {Case{9, 5}, Case{-1, 2}, Case{3.5, 5}}) {
        SCOPED_TRACE(k.planeAt);
        const int plane = FcPlane(tagGPosition{k.planeAt * kFcMm, 0, 0}, tagGUnitVector{1, 0, 0});
        JMLipFace holder(&plane, 1, 0, 0);
        tagGPosition p{};
        ASSERT_EQ(JMNearerSegmentEnd(c, &holder, &p), GM_ERR_OK);
        EXPECT_NEAR(p.x, k.want * kFcMm, 1e-15);
        // The holder works on its own copy, so the plane can go while the holder still exists.
        pf::Delete(plane);
    }
    JMLipFace empty;
    tagGPosition p{};
    EXPECT_EQ(JMNearerSegmentEnd(nullptr, &path, &p), kLipNullArgument);
    // A face without a surface is reported with the same code as a null coedge.
    EXPECT_EQ(JMNearerSegmentEnd(c, &empty, &p), kLipNullArgument);
    pf::Delete(line);
}
