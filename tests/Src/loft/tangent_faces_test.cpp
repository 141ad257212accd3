// The faces a loft is made tangent to at a section: from the edges' tag
// attributes, or sheet copies of the faces along a section picked on model
// faces (closed: walked round the loop and handed out in reverse; open:
// only edges lying on the face sheet get one).
#include "loft_test_kit.h"

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"

using namespace lofttest;

namespace {

// The unit normal of a planar face's surface.
tagGUnitVector PlaneNormal(int face) {
    GM_tag_t surface = 0;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surface), GM_ERR_OK);
    GM_PLANE_sf_t sf{};
    EXPECT_EQ(GM_PLANE_ask(surface, &sf), GM_ERR_OK);
    return McMakeUnitVector(sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]);
}

// The face is the one face of a sheet body of its own.
bool OwnSheet(int face) {
    GM_tag_t body = 0;
    if (GM_FACE_ask_body(face, &body) != GM_ERR_OK || !body) return false;
    return AskTags(GM_BODY_ask_faces, body).size() == 1;
}

double Range(int a, int b) {
    double d = 1e30;
    EXPECT_EQ(pf::TopolRange(a, b, &d), GM_ERR_OK);
    return d;
}

}  // namespace

TEST(LoftTangentFaces, FromTagAttributes) {
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(SquareWire(10, 0), 0, 30, 19), S_OK);
    int count = -1, *faces = nullptr, *edges = nullptr;
    // no attributes: nothing to be tangent to
    ASSERT_EQ(s.GetTangentFaces(&count, &faces, &edges, false, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
    // one edge names a face of a block
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const int face = AskTags(GM_BODY_ask_faces, block)[0];
    const int edge = s.orderedEdges[2];
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    int attrib = 0;
    ASSERT_NE(attdef, 0);
    ASSERT_EQ(pf::MarkEntity(edge, attdef, &attrib), GM_ERR_OK);
    ASSERT_EQ(pf::AttribSetInts(attrib, 0, {face}), GM_ERR_OK);
    EXPECT_EQ(GetTangentFaceFromAttribute(edge), face);
    EXPECT_EQ(GetTangentFaceFromAttribute(s.orderedEdges[0]), 0);
    ASSERT_EQ(s.GetTangentFaces(&count, &faces, &edges, false, nullptr, nullptr), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(faces[0], face);
    EXPECT_EQ(edges[0], edge);
    EXPECT_EQ(s.ownsTangentBodies, 0);  // a model face: the section does not delete it
    s.Clear();
    EXPECT_TRUE(Alive(face));
}

TEST(LoftTangentFaces, ClosedSectionOnABlocksTopLoop) {
    struct Row {
        const char* name;
        bool neighbour;
    };
    for (const Row& row : {Row{"the enclosed face", false}, Row{"the neighbour faces", true}}) {
        SCOPED_TRACE(row.name);
        int block = 0;
        ASSERT_EQ(GM_TEST_make_block(4, 4, 2, &block), GM_ERR_OK);
        TAG_LIST loop = TopLoop(block);
        JMLoftCrossSection s;
        ASSERT_EQ(s.SetCrossSection(&loop, 30, 19, 1), S_OK);
        ASSERT_NE(s.faceSheetBody, 0);
        // a stop entity that touches no vertex: the edges are recorded
        GM_POINT_sf_t farPoint{V(100, 100, 100)};
        int point = 0, far = 0;
        ASSERT_EQ(GM_POINT_create(&farPoint, &point), GM_ERR_OK);
        ASSERT_EQ(GM_POINT_make_minimum_body(point, &far), GM_ERR_OK);
        TAG_LIST stop;
        stop.Add(far);
        int count = 0, *faces = nullptr, *edges = nullptr, inward = -1;
        ASSERT_EQ(s.GetTangentFaces(&count, &faces, &edges, row.neighbour, &inward, &stop), 0);
        ASSERT_EQ(count, 4);
        ASSERT_NE(edges, nullptr);
        if (row.neighbour) {
            EXPECT_EQ(inward, 0);  // asked only of the enclosed face
        } else {
            // The first recorded edge (handed out last) on the top face, whose
            // normal is +z: D = z × T turns its start tangent a quarter to the
            // left, and the loop's centre lies that way exactly when the edge
            // runs counter-clockwise round the top.
            GM_vector_t p{}, t{}, q{}, tq{};
            ASSERT_EQ(GM_EDGE_find_end_tangents(edges[count - 1], &p, &t, &q, &tq), GM_ERR_OK);
            double cx = 0, cy = 0;
            for (int k = 0; k < loop.Count(); ++k) {
                GM_tag_t v[2] = {0, 0};
                GM_EDGE_ask_vertices(loop[k], v);
                for (int end : v) {  // every corner twice
                    cx += At(end).x / (2 * loop.Count());
                    cy += At(end).y / (2 * loop.Count());
                }
            }
            const double dDotU = -t.coord[1] * (cx - p.coord[0]) + t.coord[0] * (cy - p.coord[1]);
            EXPECT_EQ(inward, dDotU > 0 ? 1 : 0);
        }
        std::vector<int> sheets;
        for (int i = 0; i < count; ++i) {
            ASSERT_NE(faces[i], 0);
            EXPECT_TRUE(OwnSheet(faces[i]));
            EXPECT_LT(Range(faces[i], edges[i]), 1e-9);
            const tagGUnitVector n = PlaneNormal(faces[i]);
            if (row.neighbour)
                EXPECT_NEAR(n.z, 0.0, 1e-12);  // a side face
            else
                EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);  // the top face
            GM_tag_t body = 0;
            GM_FACE_ask_body(faces[i], &body);
            EXPECT_EQ(std::find(sheets.begin(), sheets.end(), (int)body), sheets.end());
            sheets.push_back(body);
        }
        // handed out in the reverse of the walk round the loop, which runs
        // the way of the section's loop fins
        std::vector<int> walk;
        for (int i = 0; i < s.loopFins.Count(); ++i) {
            GM_tag_t e = 0;
            ASSERT_EQ(GM_FIN_ask_edge(s.loopFins[i], &e), GM_ERR_OK);
            walk.push_back(e);
        }
        std::vector<int> reversed(edges, edges + count);
        std::reverse(reversed.begin(), reversed.end());
        ASSERT_EQ(walk.size(), reversed.size());
        auto at = std::find(walk.begin(), walk.end(), reversed[0]);
        ASSERT_NE(at, walk.end());
        std::rotate(walk.begin(), at, walk.end());
        EXPECT_EQ(walk, reversed);
        // the section owns the sheets
        s.Clear();
        for (int b : sheets) EXPECT_FALSE(Alive(b));
    }
}

TEST(LoftTangentFaces, OpenSectionEdgesOffTheSheetGetNoFace) {
    // a sheet of one square face at z = 0 and a wire of two edges: one along
    // the sheet's boundary, one 1e-4 above it
    const int boundary = SquareWire(10, 0);
    std::vector<int> made;
    ASSERT_EQ(pf::EdgeMakeFacesFromWire(FirstEdge(boundary), true, false, made), GM_ERR_OK);
    ASSERT_EQ(made.size(), 1u);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_ask_body(made[0], &sheet), GM_ERR_OK);
    GM_vector_t pts[] = {V(-5, -5, 0), V(5, -5, 0), V(5, 5, 1e-4)};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    JMLoftCrossSection s;
    s.workingBody = wire;
    s.faceSheetBody = sheet;
    s.closed = 0;
    int count = -1, *faces = nullptr, *edges = nullptr;
    // without the face-body origin there is nothing to do
    ASSERT_EQ(s.GetTangentFaces(&count, &faces, &edges, false, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0);
    s.faceBodyOriginVertex = AskTags(GM_BODY_ask_vertices, wire)[0];
    ASSERT_EQ(s.GetTangentFaces(&count, &faces, &edges, false, nullptr, nullptr), 0);
    ASSERT_EQ(count, 2);
    const std::vector<int> wireEdges = AskTags(GM_BODY_ask_edges, wire);
    for (int i = 0; i < count; ++i) {
        GM_tag_t v[2];
        GM_EDGE_ask_vertices(wireEdges[(size_t)i], v);
        const bool onSheet = At(v[0]).z == 0 && At(v[1]).z == 0;
        SCOPED_TRACE(onSheet ? "on the sheet" : "above it");
        if (onSheet) {
            ASSERT_NE(faces[i], 0);
            EXPECT_TRUE(OwnSheet(faces[i]));
            EXPECT_EQ(edges[i], wireEdges[(size_t)i]);
        } else {
            EXPECT_EQ(faces[i], 0);
        }
    }
}
