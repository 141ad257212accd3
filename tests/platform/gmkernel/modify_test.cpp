// Identity through change and the light modifiers of the kernel layer.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace gmtest;

namespace {

// Looks the name up before creating, so tests that ask for the same name share one definition. The
// rule counts only when the definition is made: a second call with a known name and another rule
// returns the first definition unchanged.
GM_tag_t attdef(const char* name, int rule) {
    GM_tag_t d = 0;
    GM_ATTDEF_find(name, &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{name, rule, 0, nullptr, 1, fields};
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. On failure the caller gets whatever d holds, and its own checks go on with
    // that.
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

// Gets a point by building a body around a single vertex and asking that vertex for its point.
// Each call makes a new body, which is left in the session.
GM_tag_t modifyPointAt(double x, double y, double z) {
    GM_tag_t body = 0, pt = 0;
    GM_TEST_make_point_body(GM_vector_t{{x, y, z}}, &body);
    GM_VERTEX_ask_point(list(GM_BODY_ask_vertices, body)[0], &pt);
    return pt;
}

// Tests membership by a linear search. The tests use it where a tag must survive but its place in
// the list is not part of the claim; where the order must hold too, they compare whole vectors.
bool modifyContains(const std::vector<GM_tag_t>& v, GM_tag_t t) { return std::find(v.begin(), v.end(), t) != v.end(); }

}  // namespace

// Splits one block edge at its middle, then checks the counts, the surviving tags, the attributes,
// the end vertices and the solid itself. The tag lists and end vertices are taken before the
// imprint, since afterwards the edge covers only part of its old length.
TEST(GmModify, ImprintPointSplitsAnEdgeAndKeepsItsTag) {
    // The two definitions differ only in their rule. Both are put on the same edge, so what the
    // new piece carries after the split shows how each rule treats a split.
    GM_tag_t keep = attdef("test/split-keep", GM_ATTDEF_copy_always);
    GM_tag_t once = attdef("test/split-once", GM_ATTDEF_copy_on_copy);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, block);
    auto edges = list(GM_BODY_ask_edges, block);
    auto verts = list(GM_BODY_ask_vertices, block);
    const GM_tag_t edge = edges[0];
    GM_tag_t a = 0, b = 0;
    GM_ATTRIB_create_empty(edge, keep, &a);
    GM_ATTRIB_create_empty(edge, once, &b);
    GM_vector_t ends[2];
    ASSERT_EQ(GM_EDGE_ask_geometry(edge, 1, nullptr, nullptr, ends, nullptr, nullptr), GM_ERR_OK);

    // not on the edge; at a vertex
    GM_tag_t ends0[2];
    GM_EDGE_ask_vertices(edge, ends0);
    GM_tag_t nv = 0, ne = 0;
    // The two refused calls come before the good one, so the edge list compared after them shows
    // that a failed imprint leaves the body as it was.
    EXPECT_EQ(GM_EDGE_imprint_point(edge, modifyPointAt(5, 5, 5), &nv, &ne), GM_ERR_not_on_curve);
    EXPECT_EQ(GM_EDGE_imprint_point(edge, modifyPointAt(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]), &nv, &ne),
              GM_ERR_at_vertex);
    EXPECT_EQ(list(GM_BODY_ask_edges, block), edges);

    // Averaging the end coordinates gives a point on the edge only because a block's edges are
    // straight. Ends at (0, 0, 0) and (0, 0, 2), for instance, would give (0, 0, 1).
    const GM_vector_t mid{{(ends[0].coord[0] + ends[1].coord[0]) / 2, (ends[0].coord[1] + ends[1].coord[1]) / 2,
                           (ends[0].coord[2] + ends[1].coord[2]) / 2}};
    ASSERT_EQ(GM_EDGE_imprint_point(edge, modifyPointAt(mid.coord[0], mid.coord[1], mid.coord[2]), &nv, &ne), GM_ERR_OK);
    ASSERT_NE(nv, 0);
    ASSERT_NE(ne, 0);
    auto after = list(GM_BODY_ask_edges, block);
    // A block has 12 edges and 8 vertices. One split adds one of each, giving 13 and 9, and leaves
    // the 6 faces alone.
    EXPECT_EQ(after.size(), 13u);
    EXPECT_EQ(list(GM_BODY_ask_vertices, block).size(), 9u);
    // every old tag lives on: faces, edges, vertices
    auto faceAfter = list(GM_BODY_ask_faces, block);
    EXPECT_EQ(faceAfter, faces);
    for (GM_tag_t e : edges) EXPECT_TRUE(modifyContains(after, e));
    for (GM_tag_t v : verts) EXPECT_TRUE(modifyContains(list(GM_BODY_ask_vertices, block), v));
    EXPECT_TRUE(modifyContains(after, ne));
    // the edge kept its attributes; the new piece got the copy-always one
    GM_tag_t first = 0;
    GM_ENTITY_ask_first_attrib(edge, keep, &first);
    EXPECT_EQ(first, a);
    GM_ENTITY_ask_first_attrib(edge, once, &first);
    EXPECT_EQ(first, b);
    GM_ENTITY_ask_first_attrib(ne, keep, &first);
    // Nonzero and unlike a: the new edge has an attribute of its own, not a share in the old
    // edge's.
    EXPECT_NE(first, 0);
    EXPECT_NE(first, a);
    // first still holds the copy's tag from the query before, so the check passes only if the
    // query writes 0 when the entity has no such attribute.
    GM_ENTITY_ask_first_attrib(ne, once, &first);
    EXPECT_EQ(first, 0);
    // the two pieces meet at the new vertex; the body is still a valid solid
    GM_tag_t v1[2], v2[2];
    GM_EDGE_ask_vertices(edge, v1);
    GM_EDGE_ask_vertices(ne, v2);
    EXPECT_EQ(v1[0], ends0[0]);  // the piece from the start keeps the tag
    EXPECT_EQ(v1[1], nv);
    EXPECT_EQ(v2[0], nv);
    EXPECT_EQ(v2[1], ends0[1]);
    GM_logical_t valid = 0;
    GM_TEST_check_body(block, &valid);
    EXPECT_EQ(valid, 1);
    double vol = 0;
    GM_TEST_ask_mass(block, &vol);
    EXPECT_NEAR(vol, 8.0, 1e-9);
    // In a closed solid an edge lies between two faces, so the new piece must be joined to both
    // neighbours of the old edge.
    EXPECT_EQ(list(GM_EDGE_ask_faces, ne).size(), 2u);
}

// Repeats the split on edges whose direction was turned against their curve. The piece that keeps
// the tag must be the one at the edge's own start vertex, so the checks go by vertices and not by
// curve direction.
TEST(GmModify, ImprintOnAReversedEdgeKeepsTheTagFromItsStart) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    for (int which : {0, 5}) {
        // The list is read again on each pass because both passes work on one block: by the
        // second, the first split has raised it from 12 edges to 13.
        GM_tag_t edge = list(GM_BODY_ask_edges, block)[(size_t)which];
        ASSERT_EQ(GM_EDGE_reverse(edge), GM_ERR_OK);
        GM_tag_t ends0[2];
        GM_EDGE_ask_vertices(edge, ends0);
        GM_vector_t ends[2];
        GM_EDGE_ask_geometry(edge, 1, nullptr, nullptr, ends, nullptr, nullptr);
        // a quarter of the way along the curve: nearer the edge's end
        GM_tag_t nv = 0, ne = 0;
        // The weights 0.75 and 0.25 put the point nearer ends[0], so the pieces differ in length:
        // 0.5 and 1.5 on an edge of length 2. Which of them keeps the tag must not depend on which
        // is longer.
        ASSERT_EQ(GM_EDGE_imprint_point(edge,
                                        modifyPointAt(0.75 * ends[0].coord[0] + 0.25 * ends[1].coord[0],
                                                0.75 * ends[0].coord[1] + 0.25 * ends[1].coord[1],
                                                0.75 * ends[0].coord[2] + 0.25 * ends[1].coord[2]),
                                        &nv, &ne),
                  GM_ERR_OK);
        GM_tag_t v1[2];
        GM_EDGE_ask_vertices(edge, v1);
        EXPECT_EQ(v1[0], ends0[0]);
        EXPECT_EQ(v1[1], nv);
        GM_tag_t v2[2];
        GM_EDGE_ask_vertices(ne, v2);
        EXPECT_EQ(v2[0], nv);  // the new piece runs on in the same direction
        EXPECT_EQ(v2[1], ends0[1]);
    }
}

// A ring edge has no vertex to begin with. Imprinting at the circle's start only adds one, so no
// second edge comes back and ne is 0.
TEST(GmModify, ImprintOnARingEdgeGivesItAVertex) {
    GM_tag_t ring = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(1, &ring), GM_ERR_OK);
    GM_tag_t edge = list(GM_BODY_ask_edges, ring)[0];
    GM_tag_t nv = 0, ne = 0;
    // the circle starts at (1, 0, 0)
    ASSERT_EQ(GM_EDGE_imprint_point(edge, modifyPointAt(1, 0, 0), &nv, &ne), GM_ERR_OK);
    EXPECT_NE(nv, 0);
    EXPECT_EQ(ne, 0);
    GM_tag_t v[2];
    GM_EDGE_ask_vertices(edge, v);
    // Both ends are the same vertex: the edge still runs the whole way round, now from nv back to
    // nv. Its type must therefore be neither open nor ring.
    EXPECT_EQ(v[0], nv);
    EXPECT_EQ(v[1], nv);
    GM_EDGE_type_t type{};
    GM_EDGE_ask_type(edge, &type);
    EXPECT_NE(type.vertex_type, GM_EDGE_open);
    EXPECT_NE(type.vertex_type, GM_EDGE_ring);
    // elsewhere on a ring: the ring is split
    GM_tag_t ring2 = 0;
    GM_TEST_make_circle_wire(1, &ring2);
    GM_tag_t e2 = list(GM_BODY_ask_edges, ring2)[0];
    ASSERT_EQ(GM_EDGE_imprint_point(e2, modifyPointAt(-1, 0, 0), &nv, &ne), GM_ERR_OK);
    EXPECT_NE(nv, 0);
    EXPECT_TRUE(modifyContains(list(GM_BODY_ask_edges, ring2), e2));
}

// Moves a cylinder and compares its topology and surface tags with lists taken beforehand, in the
// same order. A second part then edits a moved block, to show that later operations work at the
// new place.
TEST(GmModify, TransformKeepsEveryTag) {
    GM_tag_t d = attdef("test/moved", GM_ATTDEF_copy_always);
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, cyl);
    auto edges = list(GM_BODY_ask_edges, cyl);
    auto loops = list(GM_BODY_ask_loops, cyl);
    auto fins = list(GM_BODY_ask_fins, cyl);
    auto regions = list(GM_BODY_ask_regions, cyl);
    auto shells = list(GM_BODY_ask_shells, cyl);
    // Kept in the order of faces, so surfs[i] belongs to faces[i] when the surfaces are asked for
    // again after the move.
    std::vector<GM_tag_t> surfs;
    for (GM_tag_t f : faces) {
        GM_tag_t s = 0;
        GM_FACE_ask_surf(f, &s);
        surfs.push_back(s);
    }
    GM_tag_t attr = 0;
    GM_ATTRIB_create_empty(faces[1], d, &attr);
    GM_tag_t move = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 5}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(cyl, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, cyl), faces);
    EXPECT_EQ(list(GM_BODY_ask_edges, cyl), edges);
    EXPECT_EQ(list(GM_BODY_ask_loops, cyl), loops);
    EXPECT_EQ(list(GM_BODY_ask_fins, cyl), fins);
    EXPECT_EQ(list(GM_BODY_ask_regions, cyl), regions);
    EXPECT_EQ(list(GM_BODY_ask_shells, cyl), shells);
    for (size_t i = 0; i < faces.size(); ++i) {
        GM_tag_t s = 0;
        GM_FACE_ask_surf(faces[i], &s);
        EXPECT_EQ(s, surfs[i]);
    }
    GM_tag_t first = 0;
    GM_ENTITY_ask_first_attrib(faces[1], d, &first);
    EXPECT_EQ(first, attr);
    // the geometry moved with it
    GM_vector_t ends[2];
    // The cylinder has height 2 and is lifted by 5, so each edge must start at z = 5 or z = 7. An
    // edge left behind would start at 0 or 2.
    for (GM_tag_t e : edges) {
        GM_EDGE_ask_geometry(e, 1, nullptr, nullptr, ends, nullptr, nullptr);
        EXPECT_TRUE(std::abs(ends[0].coord[2] - 5) < 1e-9 || std::abs(ends[0].coord[2] - 7) < 1e-9);
    }
    double vol = 0;
    GM_TEST_ask_mass(cyl, &vol);
    // Radius 1 and height 2 give pi * 1 * 2. A translation must not change it.
    EXPECT_NEAR(vol, 2 * M_PI, 1e-6);

    // a moved body takes further changes where it is now
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(block, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_tag_t edge = list(GM_BODY_ask_edges, block)[0], curve = 0;
    GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, ends, nullptr, nullptr);
    GM_tag_t nv = 0, ne = 0;
    // The point is worked out from the ends as read after the move, so the imprint succeeds only
    // if the kernel tests it against the moved edge and not the place where the block was built.
    ASSERT_EQ(GM_EDGE_imprint_point(edge,
                                    modifyPointAt((ends[0].coord[0] + ends[1].coord[0]) / 2,
                                            (ends[0].coord[1] + ends[1].coord[1]) / 2,
                                            (ends[0].coord[2] + ends[1].coord[2]) / 2),
                                    &nv, &ne),
              GM_ERR_OK);
    GM_tag_t e2 = list(GM_BODY_ask_edges, block)[3];
    GM_tag_t c2 = 0, copy = 0;
    // The curve has to be read while it is still attached, since a detached edge answers 0. The
    // order is read, copy, detach, attach the copy; the copy must carry the moved position for the
    // body check below to pass.
    GM_EDGE_ask_curve(e2, &c2);
    ASSERT_EQ(GM_ENTITY_copy(c2, &copy), GM_ERR_OK);
    ASSERT_EQ(GM_TOPOL_detach_geom(1, &e2), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_attach_curves(1, &e2, &copy), GM_ERR_OK);
    GM_logical_t valid = 0;
    GM_TEST_check_body(block, &valid);
    EXPECT_EQ(valid, 1);
    GM_TEST_ask_mass(block, &vol);
    EXPECT_NEAR(vol, 1.0, 1e-9);
    for (GM_tag_t e : list(GM_BODY_ask_edges, block)) {
        GM_EDGE_ask_geometry(e, 1, nullptr, nullptr, ends, nullptr, nullptr);
        // Edges of the unit block lie between z = 5 and z = 6 after the move. A curve put back at
        // the old place would start at 1 or lower.
        EXPECT_GE(ends[0].coord[2], 5 - 1e-9);
    }
}

// Turns a sheet over. The face keeps its tag and its surface; what changes is the sense between
// the two, and with it the direction of each fin.
TEST(GmModify, ReverseOrientationFlipsFacesAndFinsButKeepsTags) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 1, 0, &sheet), GM_ERR_OK);
    GM_tag_t face = 0, surf = 0, surfAfter = 0;
    GM_BODY_ask_first_face(sheet, &face);
    GM_logical_t sense = 0, senseAfter = 0;
    GM_FACE_ask_oriented_surf(face, &surf, &sense);
    auto fins = list(GM_BODY_ask_fins, sheet);
    std::vector<GM_logical_t> pos;
    for (GM_tag_t f : fins) {
        GM_logical_t p = 0;
        GM_FIN_is_positive(f, &p);
        pos.push_back(p);
    }
    ASSERT_EQ(GM_BODY_reverse_orientation(sheet), GM_ERR_OK);
    GM_FACE_ask_oriented_surf(face, &surfAfter, &senseAfter);
    EXPECT_EQ(surfAfter, surf);
    EXPECT_NE(senseAfter, sense);
    auto finsAfter = list(GM_BODY_ask_fins, sheet);
    EXPECT_EQ(std::vector<GM_tag_t>(finsAfter.begin(), finsAfter.end()).size(), fins.size());
    for (size_t i = 0; i < fins.size(); ++i) {
        // Fins are matched by tag, not by index, so the test makes no claim about their order
        // after the reversal. The assertion stops the test before it asks about a fin that is
        // gone.
        ASSERT_TRUE(modifyContains(finsAfter, fins[i]));
        GM_logical_t p = 0;
        GM_FIN_is_positive(fins[i], &p);
        EXPECT_NE(p, pos[i]);
    }
}

// Makes sheets from copies of block faces: joined faces give one sheet, separate faces are refused
// by the call for a single body, and the call for several bodies accepts them.
TEST(GmModify, SheetBodiesFromFaces) {
    GM_tag_t d = attdef("test/sheet", GM_ATTDEF_copy_always);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, block);
    GM_tag_t attr = 0;
    GM_ATTRIB_create_empty(faces[0], d, &attr);
    // two faces sharing an edge: one sheet of two faces
    GM_tag_t a = faces[0], b = 0;
    for (GM_tag_t f : faces) {
        int n = 0;
        // Only the count is asked for. A block face shares one edge with each of its four
        // neighbours and none with the opposite face. The last neighbour found becomes b, and the
        // later loop picks the face with a count of 0.
        GM_FACE_find_edges_common(a, f, &n, nullptr);
        if (f != a && n == 1) b = f;
    }
    ASSERT_NE(b, 0);
    GM_tag_t pair[2] = {a, b}, sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, pair, &sheet), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    auto sf = list(GM_BODY_ask_faces, sheet);
    ASSERT_EQ(sf.size(), 2u);
    GM_tag_t first = 0;
    GM_ENTITY_ask_first_attrib(sf[0], d, &first);
    EXPECT_NE(first, 0);
    // Two four-sided faces have 8 edge uses between them. The shared edge counts once in the
    // sheet, so 7 edges remain.
    EXPECT_EQ(list(GM_BODY_ask_edges, sheet).size(), 7u);
    // the original is untouched
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
    // opposite faces are not connected
    GM_tag_t opposite = 0;
    for (GM_tag_t f : faces) {
        int n = 0;
        GM_FACE_find_edges_common(a, f, &n, nullptr);
        if (f != a && n == 0) opposite = f;
    }
    GM_tag_t apart[2] = {a, opposite};
    EXPECT_EQ(GM_FACE_make_sheet_body(2, apart, &sheet), GM_ERR_not_connected);
    int nb = 0;
    GM_tag_t* bodies = nullptr;
    GM_TOPOL_track_r_t track{};
    // The same two faces that were refused above now give one body per connected group, hence two.
    // The tracking has one record per input face, each linking the original to its copy.
    ASSERT_EQ(GM_FACE_make_sheet_bodies(2, apart, nullptr, &nb, &bodies, &track), GM_ERR_OK);
    EXPECT_EQ(nb, 2);
    ASSERT_EQ(track.n_track_records, 2);
    EXPECT_EQ(track.track_records[0].track, GM_TRACK_created);
    EXPECT_EQ(track.track_records[0].original_topols[0], a);
    EXPECT_EQ(cls(track.track_records[0].product_topols[0]), GM_CLASS_face);
    // The tracking record and the array of body tags are released separately, after the last read
    // of either.
    GM_TOPOL_track_r_f(&track);
    GM_MEMORY_free(bodies);
}

// Goes through three removals: one face of a closed sheet, the last face of a sheet, and an inner
// loop. What is left must keep its tags each time.
TEST(GmModify, DeletingFacesAndLoopsOfSheets) {
    GM_tag_t block = 0, sheet = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(GM_FACE_make_sheet_body(6, faces.data(), &sheet), GM_ERR_OK);
    // a closed sheet: the outer void and an enclosed void
    EXPECT_EQ(list(GM_BODY_ask_regions, sheet).size(), 2u);
    auto sf = list(GM_BODY_ask_faces, sheet);
    auto se = list(GM_BODY_ask_edges, sheet);
    ASSERT_EQ(GM_FACE_delete_from_sheet_body(1, &sf[0]), GM_ERR_OK);
    auto left = list(GM_BODY_ask_faces, sheet);
    EXPECT_EQ(left, std::vector<GM_tag_t>(sf.begin() + 1, sf.end()));
    // Taking a face away opens the box, so the enclosed void joins the outer one and two regions
    // become one.
    EXPECT_EQ(list(GM_BODY_ask_regions, sheet).size(), 1u);
    int n = 0;
    GM_edge_loop_t* loops = nullptr;
    ASSERT_EQ(GM_BODY_find_laminar_edges(sheet, &n, &loops), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    // The hole left by the face is bounded by its 4 edges, which now have a face on one side only
    // and form a single loop.
    EXPECT_EQ(loops[0].n_edges, 4);
    // The edge array hangs off the loop record, so it is freed first; once loops is released its
    // pointer can no longer be read.
    GM_MEMORY_free(loops[0].edges);
    GM_MEMORY_free(loops);
    // every face gone: the boundary stays as a wire with its edge tags
    GM_tag_t one = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 1, 0, &one), GM_ERR_OK);
    auto oneEdges = list(GM_BODY_ask_edges, one);
    auto oneFaces = list(GM_BODY_ask_faces, one);
    ASSERT_EQ(GM_FACE_delete_from_sheet_body(1, oneFaces.data()), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(one, &type);
    EXPECT_EQ(type, GM_BODY_type_wire);
    EXPECT_EQ(list(GM_BODY_ask_edges, one), oneEdges);

    // an inner loop deleted fills the hole; the face keeps its tag
    GM_tag_t holed = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 4, 1, &holed), GM_ERR_OK);
    GM_tag_t move = 0;  // a moved sheet: its faces sit at a location
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{1, 2, 3}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(holed, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_tag_t face = 0;
    GM_BODY_ask_first_face(holed, &face);
    double area0 = 0, area1 = 0;
    GM_TEST_ask_mass(holed, &area0);
    GM_tag_t inner = 0, outer = 0;
    // Sorts the face's two loops by type: the inner one goes to inner, and any other type counts
    // as outer.
    for (GM_tag_t l : list(GM_FACE_ask_loops, face)) {
        int t = 0;
        GM_LOOP_ask_type(l, &t);
        (t == GM_LOOP_type_inner ? inner : outer) = l;
    }
    ASSERT_NE(inner, 0);
    // Deleting the outer loop must fail, whatever the error code. It is tried before the inner
    // loop goes, and the later checks show that the face and outer loop came through it.
    EXPECT_NE(GM_LOOP_delete_from_sheet_body(1, &outer), GM_ERR_OK);
    ASSERT_EQ(GM_LOOP_delete_from_sheet_body(1, &inner), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, holed), std::vector<GM_tag_t>{face});
    EXPECT_EQ(list(GM_FACE_ask_loops, face), std::vector<GM_tag_t>{outer});
    // For a dead tag cls gives the negated error code instead of a class, so this shows that the
    // inner loop is really gone.
    EXPECT_EQ(cls(inner), -GM_ERR_bad_tag);
    GM_TEST_ask_mass(holed, &area1);
    // A 4 x 4 sheet with a round hole of radius 1 has area 16 - pi, about 12.858. With the hole
    // filled it is the full 16.
    EXPECT_NEAR(area0, 16 - M_PI, 1e-6);
    EXPECT_NEAR(area1, 16, 1e-9);
    GM_vector_t ends[2];
    GM_EDGE_ask_geometry(list(GM_BODY_ask_edges, holed)[0], 1, nullptr, nullptr, ends, nullptr, nullptr);
    EXPECT_NEAR(ends[0].coord[2], 3.0, 1e-12);  // still where the move put it
    GM_logical_t valid = 0;
    GM_TEST_check_body(holed, &valid);
    EXPECT_EQ(valid, 1);
}

// Switches regions between void and solid and watches the body type follow: with its inner region
// void a closed body counts as a sheet, and made solid again it is a solid with the same regions.
TEST(GmModify, RegionsVoidAndSolidKeepTags) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    auto regions = list(GM_BODY_ask_regions, block);
    auto faces = list(GM_BODY_ask_faces, block);
    ASSERT_EQ(regions.size(), 2u);
    // Starts at 1 because the first answer expected is 0, so a query that wrote nothing would fail
    // the check.
    GM_logical_t solid = 1;
    GM_REGION_is_solid(regions[0], &solid);
    EXPECT_EQ(solid, 0);
    GM_REGION_is_solid(regions[1], &solid);
    EXPECT_EQ(solid, 1);
    ASSERT_EQ(GM_REGION_make_void(regions[1]), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(block, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
    EXPECT_EQ(list(GM_BODY_ask_regions, block), regions);
    GM_REGION_is_solid(regions[1], &solid);
    EXPECT_EQ(solid, 0);
    ASSERT_EQ(GM_REGION_make_solid(regions[1]), GM_ERR_OK);
    GM_BODY_ask_type(block, &type);
    EXPECT_EQ(type, GM_BODY_type_solid);
    EXPECT_EQ(list(GM_BODY_ask_regions, block), regions);
    double vol = 0;
    GM_TEST_ask_mass(block, &vol);
    EXPECT_NEAR(vol, 6.0, 1e-9);

    // a toroidal sheet: its second region made solid gives the solid torus
    GM_tag_t torus = 0;
    ASSERT_EQ(GM_TEST_make_torus(3, 1, &torus), GM_ERR_OK);
    auto tr = list(GM_BODY_ask_regions, torus);
    ASSERT_EQ(GM_REGION_make_void(tr[1]), GM_ERR_OK);
    GM_BODY_ask_type(torus, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    ASSERT_EQ(list(GM_BODY_ask_regions, torus).size(), 2u);
    // The call reports success but changes nothing that shows: the body is still a sheet. Only the
    // enclosed region, at index 1, turns it into a solid.
    EXPECT_EQ(GM_REGION_make_solid(tr[0]), GM_ERR_OK);  // the outer void stays void
    GM_BODY_ask_type(torus, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    ASSERT_EQ(GM_REGION_make_solid(list(GM_BODY_ask_regions, torus)[1]), GM_ERR_OK);
    GM_BODY_ask_type(torus, &type);
    EXPECT_EQ(type, GM_BODY_type_solid);
    GM_TEST_ask_mass(torus, &vol);
    // The volume of a torus is 2 * pi^2 * R * r^2; with R = 3 and r = 1 that is about 59.22.
    EXPECT_NEAR(vol, 2 * M_PI * M_PI * 3, 1e-6);
}

// Call the points P0 to P3. Reversing the middle edge makes it run P2 to P1. Propagation then
// turns edge 0 to P1-P0 and edge 2 to P3-P2, so the whole wire runs from P3 to P0.
TEST(GmModify, EdgeDirectionReversalAndPropagation) {
    GM_vector_t pts[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 1}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, pts, &wire), GM_ERR_OK);
    auto edges = list(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 3u);
    GM_tag_t mid[2];
    GM_EDGE_ask_vertices(edges[1], mid);
    ASSERT_EQ(GM_EDGE_reverse(edges[1]), GM_ERR_OK);
    GM_tag_t rev[2];
    GM_EDGE_ask_vertices(edges[1], rev);
    EXPECT_EQ(rev[0], mid[1]);
    EXPECT_EQ(rev[1], mid[0]);
    GM_logical_t sense = 1;
    GM_EDGE_ask_oriented_curve(edges[1], nullptr, &sense);
    // Reversal turns the edge and leaves its curve alone, so the two now disagree and the sense
    // reads 0.
    EXPECT_EQ(sense, 0);
    // propagating from the reversed edge turns the others to follow it
    ASSERT_EQ(GM_EDGE_propagate_orientation(edges[1]), GM_ERR_OK);
    GM_tag_t v0[2], v2[2];
    GM_EDGE_ask_vertices(edges[0], v0);
    GM_EDGE_ask_vertices(edges[2], v2);
    EXPECT_EQ(v0[0], rev[1]);  // edge 0 now starts where edge 1 ends
    EXPECT_EQ(v2[1], rev[0]);  // edge 2 now ends where edge 1 starts
    // oriented edges at a middle vertex: one leaves, one arrives
    int n = 0;
    GM_tag_t* at = nullptr;
    GM_logical_t* senses = nullptr;
    ASSERT_EQ(GM_VERTEX_ask_oriented_edges(rev[0], &n, &at, &senses), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    // At P2, edge 2 arrives and edge 1 leaves, so the two senses must differ. Which comes first is
    // left open.
    EXPECT_NE(senses[0], senses[1]);
    GM_MEMORY_free(at);
    GM_MEMORY_free(senses);
}

// Copies the four edges of one block face into a wire body and follows each through its tracking
// record, then tries two edges that do not touch.
TEST(GmModify, WireBodyFromEdgesWithTracking) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_tag_t face = 0;
    GM_BODY_ask_first_face(block, &face);
    auto edges = list(GM_FACE_ask_edges, face);
    GM_EDGE_make_wire_body_o_t opts{1, 0, 0, 1, 1e-5};
    GM_tag_t wire = 0;
    GM_TOPOL_track_r_t track{};
    ASSERT_EQ(GM_EDGE_make_wire_body((int)edges.size(), edges.data(), &opts, &wire, &track), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(wire, &type);
    EXPECT_EQ(type, GM_BODY_type_wire);
    auto we = list(GM_BODY_ask_edges, wire);
    EXPECT_EQ(we.size(), 4u);
    EXPECT_EQ(list(GM_BODY_ask_vertices, wire).size(), 4u);
    ASSERT_EQ(track.n_track_records, 4);
    for (int i = 0; i < 4; ++i) {
        const GM_TOPOL_track_t& r = track.track_records[i];
        EXPECT_EQ(r.track, GM_TRACK_created);
        ASSERT_EQ(r.n_product_topols, 1);
        // The records must come in the order the edges were passed in, since record i is compared
        // with edges[i].
        EXPECT_EQ(r.original_topols[0], edges[(size_t)i]);
        EXPECT_TRUE(modifyContains(we, r.product_topols[0]));
    }
    GM_TOPOL_track_r_f(&track);
    // two disjoint edges need allow_disjoint
    auto all = list(GM_BODY_ask_edges, block);
    GM_tag_t apart[2] = {0, 0};
    apart[0] = edges[0];
    for (GM_tag_t e : all) {
        GM_tag_t v[2], w[2];
        GM_EDGE_ask_vertices(e, v);
        GM_EDGE_ask_vertices(edges[0], w);
        // Accepts an edge only if it shares no vertex with edges[0], which also rules out edges[0]
        // itself. On a block 4 edges touch it and 7 do not; the last of those 7 is taken.
        if (v[0] != w[0] && v[0] != w[1] && v[1] != w[0] && v[1] != w[1]) apart[1] = e;
    }
    EXPECT_EQ(GM_EDGE_make_wire_body(2, apart, &opts, &wire, nullptr), GM_ERR_not_connected);
    opts.allow_disjoint = 1;
    EXPECT_EQ(GM_EDGE_make_wire_body(2, apart, &opts, &wire, nullptr), GM_ERR_OK);
}

// Follows one curve from attached to free and back. The link is checked from both sides, edge to
// curve and curve to edge, so neither can go stale unnoticed.
TEST(GmModify, DetachAndAttachCurves) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_tag_t edge = list(GM_BODY_ask_edges, block)[0];
    GM_tag_t curve = 0;
    GM_EDGE_ask_curve(edge, &curve);
    ASSERT_NE(curve, 0);
    EXPECT_EQ(list(GM_CURVE_ask_edges, curve), std::vector<GM_tag_t>{edge});
    ASSERT_EQ(GM_TOPOL_detach_geom(1, &edge), GM_ERR_OK);
    EXPECT_EQ(cls(curve), GM_CLASS_line);  // lives on as free geometry
    EXPECT_TRUE(list(GM_CURVE_ask_edges, curve).empty());
    // Starts at -1 so that the 0 expected below has to be written by the query.
    GM_tag_t none = -1;
    GM_EDGE_ask_curve(edge, &none);
    EXPECT_EQ(none, 0);
    // the free line goes back on the edge
    ASSERT_EQ(GM_EDGE_attach_curves(1, &edge, &curve), GM_ERR_OK);
    GM_tag_t back = 0;
    GM_EDGE_ask_curve(edge, &back);
    EXPECT_EQ(back, curve);
    EXPECT_EQ(list(GM_CURVE_ask_edges, curve), std::vector<GM_tag_t>{edge});
    GM_logical_t valid = 0;
    GM_TEST_check_body(block, &valid);
    EXPECT_EQ(valid, 1);
    // A curve in use by an edge cannot be deleted on its own. The refusal also confirms that
    // attaching took it out of the free state it had after the detach.
    EXPECT_EQ(GM_ENTITY_delete(1, &curve), GM_ERR_wrong_class);  // attached again
}

// No precision is set on this block, so its edge and vertex answer with the session value,
// compared exactly. A reset still reports that it reset, and leaves the edge's tag in place.
TEST(GmModify, PrecisionsReadAtTheSessionPrecision) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_tag_t edge = list(GM_BODY_ask_edges, block)[0];
    double p = 0;
    ASSERT_EQ(GM_EDGE_ask_precision(edge, &p), GM_ERR_OK);
    EXPECT_EQ(p, GM_SESSION_PRECISION);
    GM_tag_t v[2];
    GM_EDGE_ask_vertices(edge, v);
    ASSERT_EQ(GM_VERTEX_ask_precision(v[0], &p), GM_ERR_OK);
    EXPECT_EQ(p, GM_SESSION_PRECISION);
    int result = 0;
    ASSERT_EQ(GM_EDGE_reset_precision(edge, &result), GM_ERR_OK);
    EXPECT_EQ(result, GM_RESULT_precision_reset);
    EXPECT_EQ(list(GM_BODY_ask_edges, block)[0], edge);
}

// Deleting edges of a wire body: the kept edges and their vertices keep
// their tags and attributes and the body stays one wire; edges on both
// ends of a middle piece leave one piece; all edges, or edges of a body
// that is no wire, are refused and change nothing.
TEST(GmModify, DeleteWireframeKeepsTheOtherEdges) {
    const GM_vector_t p[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}, {{4, 0, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, p, &wire), GM_ERR_OK);
    const std::vector<GM_tag_t> edges = list(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 4u);
    // the two outer edges by position
    std::vector<GM_tag_t> outer, inner;
    // The four unit edges have midpoints at x = 0.5, 1.5, 2.5 and 3.5, so the limits 1 and 3 put
    // the first and last in outer. Going by position avoids relying on the order in which the body
    // lists its edges.
    for (GM_tag_t e : edges) {
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        GM_tag_t pa = 0, pb = 0;
        GM_VERTEX_ask_point(v[0], &pa);
        GM_VERTEX_ask_point(v[1], &pb);
        GM_POINT_sf_t a{}, b{};
        GM_POINT_ask(pa, &a);
        GM_POINT_ask(pb, &b);
        const double mid = (a.position.coord[0] + b.position.coord[0]) / 2;
        (mid < 1 || mid > 3 ? outer : inner).push_back(e);
    }
    ASSERT_EQ(outer.size(), 2u);
    const GM_tag_t def = attdef("tb_test_wireframe_int", 0);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(inner[0], def, &attrib), GM_ERR_OK);
    const std::vector<GM_tag_t> all = edges;
    // Passing every edge would leave the wire empty and is refused as a whole; the count after it
    // shows that not even some of them were deleted.
    EXPECT_EQ(GM_EDGE_delete_wireframe((int)all.size(), all.data()), GM_ERR_bad_argument);
    EXPECT_EQ(list(GM_BODY_ask_edges, wire).size(), 4u);
    ASSERT_EQ(GM_EDGE_delete_wireframe(2, outer.data()), GM_ERR_OK);
    const std::vector<GM_tag_t> kept = list(GM_BODY_ask_edges, wire);
    ASSERT_EQ(kept.size(), 2u);
    for (GM_tag_t e : inner) EXPECT_TRUE(modifyContains(kept, e));
    // What is left runs from x = 1 to x = 3: two edges that share the vertex at 2. The vertices at
    // 0 and 4 went with their edges.
    EXPECT_EQ(list(GM_BODY_ask_vertices, wire).size(), 3u);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    int n = 0;
    GM_tag_t* attribs = nullptr;
    ASSERT_EQ(GM_ENTITY_ask_attribs(inner[0], def, &n, &attribs), GM_ERR_OK);
    EXPECT_EQ(n, 1);
    GM_MEMORY_free(attribs);
    // an edge of a sheet is not wireframe
    const GM_vector_t q[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    GM_tag_t loop = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, q, &loop), GM_ERR_OK);
    int nf = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(list(GM_BODY_ask_edges, loop).at(0), 1, 0, &nf, &faces), GM_ERR_OK);
    GM_MEMORY_free(faces);
    // The edge is read again from the same body tag once the face exists. The body is now a sheet,
    // so its edge is refused by class, unlike the edges of the wire above.
    const GM_tag_t sheetEdge = list(GM_BODY_ask_edges, loop).at(0);
    EXPECT_EQ(GM_EDGE_delete_wireframe(1, &sheetEdge), GM_ERR_wrong_class);
}
