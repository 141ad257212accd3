// Sweeps and spins of wires that stay sheets: a closed wire gives the tube of
// its laterals, and the edges and vertices at the far end carry the
// copy-always attributes (the names) of the profile edges they come from.
#include <gtest/gtest.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_sweep_sheet.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/testkit.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"

namespace {

// A definition per copy rule; made once per session.
GM_tag_t sheetSweepMarkDef(int copyRule) {
    const char* name = copyRule == GM_ATTDEF_copy_always ? "sheet sweep mark, always" : "sheet sweep mark, on copy";
    GM_tag_t def = 0;
    if (GM_ATTDEF_find(name, &def) == GM_ERR_OK && def) return def;
    const int field = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.copy_rule = copyRule;
    sf.n_fields = 1;
    sf.field_types = &field;
    EXPECT_EQ(GM_ATTDEF_create(&sf, &def), GM_ERR_OK);
    return def;
}

void markSheetSweepEntity(GM_tag_t entity, GM_tag_t def, int value) {
    GM_tag_t att = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(entity, def, &att), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_set_ints(att, 0, 1, &value), GM_ERR_OK);
}

// The entity's mark of that definition, -1 when it has none.
int sheetSweepMarkOf(GM_tag_t entity, GM_tag_t def) {
    GM_tag_t att = 0;
    if (GM_ENTITY_ask_first_attrib(entity, def, &att) != GM_ERR_OK || !att) return -1;
    int n = 0;
    int* v = nullptr;
    if (GM_ATTRIB_ask_ints(att, 0, &n, &v) != GM_ERR_OK || n != 1) return -1;
    const int value = v[0];
    GM_MEMORY_free(v);
    return value;
}

std::vector<GM_tag_t> sheetSweepEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return opsfx::handed(n, e);
}

double sheetSweepArea(GM_tag_t body) {
    double sum = 0;
    for (GM_tag_t f : opsfx::faces(body)) sum += opsfx::amount(f);
    return sum;
}

int sheetSweepOpenEdges(GM_tag_t body) {
    int open = 0;
    for (GM_tag_t e : sheetSweepEdges(body)) {
        int n = 0;
        GM_tag_t* f = nullptr;
        EXPECT_EQ(GM_EDGE_ask_faces(e, &n, &f), GM_ERR_OK);
        if (f) GM_MEMORY_free(f);
        open += n == 1 ? 1 : 0;
    }
    return open;
}

// The middle of an edge's two vertices.
GM_vector_t sheetSweepEdgeMiddle(GM_tag_t edge) {
    GM_tag_t ends[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, ends), GM_ERR_OK);
    GM_vector_t mid{};
    for (GM_tag_t v : ends) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        EXPECT_EQ(GM_VERTEX_ask_point(v, &point), GM_ERR_OK);
        EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        for (int k = 0; k < 3; ++k) mid.coord[k] += sf.position.coord[k] / 2;
    }
    return mid;
}

int sheetSweepBodyType(GM_tag_t body) {
    int type = 0;
    EXPECT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
    return type;
}

constexpr GM_sweep_o_t kKeepWireAndNames{1, 1};

}  // namespace

// A 40 x 30 rectangle swept 10 under the options: the open tube of its four
// laterals (1400, 12 edges, 8 of them open), where the plain sweep gives the
// solid. Each far-end edge is handed out beside its side face and carries a
// copy of its profile edge's copy-always mark, never the copy-on-copy one;
// the far-end vertices carry their profile vertices' marks.
TEST(SheetSweep, ClosedWireSweepsIntoATubeWhoseFarEdgesCarryTheProfileMarks) {
    const GM_vector_t rect[5] = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 30, 0}}, {{0, 30, 0}}, {{0, 0, 0}}};
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, rect, &body), GM_ERR_OK);
    const GM_tag_t always = sheetSweepMarkDef(GM_ATTDEF_copy_always);
    const GM_tag_t onCopy = sheetSweepMarkDef(GM_ATTDEF_copy_on_copy);
    const std::vector<GM_tag_t> profileEdges = sheetSweepEdges(body);
    ASSERT_EQ(profileEdges.size(), 4u);
    for (size_t i = 0; i < profileEdges.size(); ++i) {
        markSheetSweepEntity(profileEdges[i], always, 100 + static_cast<int>(i));
        markSheetSweepEntity(profileEdges[i], onCopy, 200 + static_cast<int>(i));
        GM_tag_t ends[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(profileEdges[i], ends), GM_ERR_OK);
        if (sheetSweepMarkOf(ends[0], always) < 0) markSheetSweepEntity(ends[0], always, 300 + static_cast<int>(i));
    }
    GM_sweep_r_t rec{};
    GM_sweep_far_r_t far{};
    ASSERT_EQ(GM_BODY_sweep_2(body, GM_vector_t{{0, 0, 10}}, &kKeepWireAndNames, &rec, &far), GM_ERR_OK);
    EXPECT_EQ(sheetSweepBodyType(body), GM_BODY_type_sheet);
    EXPECT_EQ(opsfx::faces(body).size(), 4u);
    EXPECT_NEAR(sheetSweepArea(body), 1400.0, 1e-9);
    EXPECT_EQ(sheetSweepEdges(body).size(), 12u);
    EXPECT_EQ(sheetSweepOpenEdges(body), 8);
    EXPECT_EQ(opsfx::nFaults(body), 0);
    EXPECT_EQ(rec.start_cap, 0);
    EXPECT_EQ(rec.end_cap, 0);
    ASSERT_EQ(rec.n_side_faces, 4);
    ASSERT_EQ(far.n_far_edges, 4);
    int farVerticesMarked = 0;
    for (int i = 0; i < rec.n_side_faces; ++i) {
        const GM_tag_t source = rec.source_edges[i];
        const GM_tag_t farEdge = far.far_edges[i];
        ASSERT_TRUE(opsfx::contains(profileEdges, source));
        ASSERT_GT(farEdge, 0);
        EXPECT_NE(farEdge, source);
        EXPECT_EQ(sheetSweepMarkOf(farEdge, always), sheetSweepMarkOf(source, always));
        EXPECT_EQ(sheetSweepMarkOf(farEdge, onCopy), -1);
        EXPECT_GE(sheetSweepMarkOf(source, onCopy), 200);  // the base keeps its own
        // the far edge lies at z = 10
        EXPECT_NEAR(sheetSweepEdgeMiddle(farEdge).coord[2], 10.0, 1e-9);
        GM_tag_t ends[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(farEdge, ends), GM_ERR_OK);
        for (GM_tag_t v : ends) farVerticesMarked += sheetSweepMarkOf(v, always) >= 300 ? 1 : 0;
    }
    EXPECT_EQ(farVerticesMarked, 8);  // each of the four far corners, seen from its two edges
    GM_sweep_r_f(&rec);
    GM_sweep_far_r_f(&far);
    GM_ENTITY_delete(1, &body);
}

// Spins under the options: the segment (10,0,0)-(10,0,20) spun 90 degrees
// about z is a quarter cylinder of 314.159 whose far edge carries the
// segment's mark; a full turn is the whole cylinder, 1256.637, with no far
// edge and the segment kept as its seam; a closed square spun half a turn stays the sheet of its four
// laterals, 1000 pi.
TEST(SheetSweep, SpunWiresStaySheets) {
    const GM_tag_t always = sheetSweepMarkDef(GM_ATTDEF_copy_always);
    const GM_axis1_t zAxis{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}};
    const GM_vector_t segment[2] = {{{10, 0, 0}}, {{10, 0, 20}}};
    const struct {
        const char* name;
        double angle;
        double area;
        bool farEdge;
    } rows[] = {
        {"quarter turn", kPi / 2, 2 * kPi * 10 * 20 / 4, true},
        {"full turn", 2 * kPi, 2 * kPi * 10 * 20, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, segment, &body), GM_ERR_OK);
        const GM_tag_t edge = sheetSweepEdges(body).front();
        markSheetSweepEntity(edge, always, 7);
        GM_sweep_r_t rec{};
        GM_sweep_far_r_t far{};
        ASSERT_EQ(GM_BODY_spin_2(body, zAxis, r.angle, &kKeepWireAndNames, &rec, &far), GM_ERR_OK);
        EXPECT_EQ(sheetSweepBodyType(body), GM_BODY_type_sheet);
        EXPECT_EQ(opsfx::faces(body).size(), 1u);
        EXPECT_NEAR(sheetSweepArea(body), r.area, 1e-6);
        EXPECT_EQ(opsfx::nFaults(body), 0);
        ASSERT_EQ(rec.n_side_faces, 1);
        if (r.farEdge) {
            ASSERT_EQ(far.n_far_edges, 1);
            EXPECT_EQ(sheetSweepMarkOf(far.far_edges[0], always), 7);
            EXPECT_NEAR(sheetSweepEdgeMiddle(far.far_edges[0]).coord[1], 10.0, 1e-9);  // at (0, 10, z)
        } else {
            EXPECT_EQ(far.n_far_edges, 0);
            // the profile edge stays: the cylinder's seam, its tag and mark
            // kept, between the two circles (3 edges); the one face uses it
            // twice, and a copy of the body keeps it too
            const std::vector<GM_tag_t> edges = sheetSweepEdges(body);
            EXPECT_EQ(edges.size(), 3u);
            EXPECT_TRUE(opsfx::contains(edges, edge));
            EXPECT_EQ(rec.source_edges[0], edge);
            EXPECT_EQ(sheetSweepMarkOf(edge, always), 7);
            int nFins = 0;
            GM_tag_t* fins = nullptr;
            ASSERT_EQ(GM_EDGE_ask_fins(edge, &nFins, &fins), GM_ERR_OK);
            EXPECT_EQ(opsfx::handed(nFins, fins).size(), 2u);
            GM_tag_t copy = 0;
            ASSERT_EQ(GM_ENTITY_copy(body, &copy), GM_ERR_OK);
            int marked = 0;
            for (GM_tag_t e : sheetSweepEdges(copy)) marked += sheetSweepMarkOf(e, always) == 7 ? 1 : 0;
            EXPECT_EQ(sheetSweepEdges(copy).size(), 3u);
            EXPECT_EQ(marked, 1);
            EXPECT_EQ(opsfx::nFaults(copy), 0);
            GM_ENTITY_delete(1, &copy);
        }
        GM_sweep_r_f(&rec);
        GM_sweep_far_r_f(&far);
        GM_ENTITY_delete(1, &body);
    }
    const GM_vector_t square[5] = {{{20, 0, 0}}, {{30, 0, 0}}, {{30, 0, 10}}, {{20, 0, 10}}, {{20, 0, 0}}};
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, square, &body), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_spin_2(body, zAxis, kPi, &kKeepWireAndNames, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(sheetSweepBodyType(body), GM_BODY_type_sheet);
    EXPECT_EQ(opsfx::faces(body).size(), 4u);
    EXPECT_NEAR(sheetSweepArea(body), 1000 * kPi, 1e-6);
    EXPECT_EQ(opsfx::nFaults(body), 0);
    GM_ENTITY_delete(1, &body);
}

namespace {

// A polyline on z = 0 swept 10 along z into a sheet.
GM_tag_t sheetSweepTube(const std::vector<GM_vector_t>& points) {
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), &body), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep_2(body, GM_vector_t{{0, 0, 10}}, &kKeepWireAndNames, nullptr, nullptr), GM_ERR_OK);
    return body;
}

}  // namespace

// Sheets taper as solids do, each face turning about the profile plane z = 0:
// a face's far edge moves in or out by 10 tan a, its slant height is
// 10 / cos a. An open end stays square to its face: the single line gives
// the rectangle 40 x 10 / cos 10 either way, the corner (0,0)-(40,0)-(40,30)
// the trapezoids (140 -+ 2 t) / 2 x 10 / cos 10, the closed rectangle
// (280 -+ 8 t) / 2 x 10 / cos 5 (t the far edge's move; a positive angle
// widens). The faces keep their tags and the sheet stays valid; far edges
// that would cross are refused, the sheet unchanged.
TEST(SheetSweep, SheetsTaperAboutTheProfilePlane) {
    const std::vector<GM_vector_t> line = {{{0, 0, 0}}, {{40, 0, 0}}};
    const std::vector<GM_vector_t> corner = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 30, 0}}};
    const std::vector<GM_vector_t> rect = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 30, 0}}, {{0, 30, 0}}, {{0, 0, 0}}};
    const double t10 = 10 * std::tan(10 * kDeg), t5 = 10 * std::tan(5 * kDeg);
    const double s10 = 10 / std::cos(10 * kDeg), s5 = 10 / std::cos(5 * kDeg);
    const struct {
        const char* name;
        const std::vector<GM_vector_t>& points;
        double angle;
        double area;
    } rows[] = {
        {"line", line, 10 * kDeg, 400 / std::cos(10 * kDeg)},
        {"line the other way", line, -10 * kDeg, 400 / std::cos(10 * kDeg)},
        {"corner narrowing", corner, -10 * kDeg, (140 - 2 * t10) / 2 * s10},
        {"corner widening", corner, 10 * kDeg, (140 + 2 * t10) / 2 * s10},
        {"rectangle narrowing", rect, -5 * kDeg, (280 - 8 * t5) / 2 * s5},
        {"rectangle widening", rect, 5 * kDeg, (280 + 8 * t5) / 2 * s5},
        // far edges that would cross (10 tan 60 > 15, > 30 at 75): refused
        {"rectangle closing", rect, -60 * kDeg, -1},
        {"corner closing", corner, -75 * kDeg, -1},
    };
    GM_PLANE_sf_t plane{};
    plane.basis_set.location = GM_vector_t{{0, 0, 0}};
    plane.basis_set.axis = GM_vector_t{{0, 0, 1}};
    plane.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t neutral = 0;
    ASSERT_EQ(GM_PLANE_create(&plane, &neutral), GM_ERR_OK);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const GM_tag_t body = sheetSweepTube(r.points);
        const std::vector<GM_tag_t> before = opsfx::faces(body);
        const std::vector<GM_tag_t> refs(before.size(), neutral);
        GM_FACE_taper_o_t o{};
        o.o_t_version = 7;
        o.merge_face = 1;
        GM_TOPOL_local_r_t result{};
        const double area = sheetSweepArea(body);
        const int err = GM_FACE_taper(static_cast<int>(before.size()), before.data(), refs.data(),
                                      GM_vector_t{{0, 0, 1}}, r.angle, 1e-6, &o, nullptr, &result);
        if (r.area < 0) {
            EXPECT_NE(err, GM_ERR_OK);
            EXPECT_NEAR(sheetSweepArea(body), area, 1e-9);
            GM_ENTITY_delete(1, &body);
            continue;
        }
        ASSERT_EQ(err, GM_ERR_OK);
        EXPECT_EQ(result.status, GM_replace_done);
        EXPECT_EQ(sheetSweepBodyType(body), GM_BODY_type_sheet);
        EXPECT_EQ(opsfx::faces(body), before);
        EXPECT_NEAR(sheetSweepArea(body), r.area, 1e-6);
        EXPECT_EQ(opsfx::nFaults(body), 0);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(body, &box), GM_ERR_OK);
        EXPECT_NEAR(box.coord[5], 10, 1e-6);
        GM_ENTITY_delete(1, &body);
    }
    GM_ENTITY_delete(1, &neutral);
}

// Full turns under the options keep every profile element as an edge of the
// sheet, marked as it was. A segment square to the axis spins into a plane
// disc (from the axis: 100 pi, the circle and the segment as a slit from it
// to the centre) or an annulus (the profile (10,0,0)-(20,0,0)-(20,0,30):
// 300 pi + 1200 pi, 5 edges: three circles, the slit and the cylinder's
// seam). A V with its vertex on the axis spins into two cones 10 wide and
// 10 high that touch at the apex (2 x pi 10 sqrt 200; a general body, 4
// edges). Each body passes the check and keeps its elements after a save
// and a load.
TEST(SheetSweep, FullTurnsKeepElementsSquareToTheAxis) {
    const GM_tag_t always = sheetSweepMarkDef(GM_ATTDEF_copy_always);
    const GM_axis1_t zAxis{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}};
    const struct {
        const char* name;
        std::vector<GM_vector_t> points;
        double area;
        size_t faces;
        size_t edges;
        int type;
    } rows[] = {
        {"disc from the axis", {{{0, 0, 0}}, {{10, 0, 0}}}, 100 * kPi, 1, 2, GM_BODY_type_sheet},
        {"disc towards the axis", {{{10, 0, 0}}, {{0, 0, 0}}}, 100 * kPi, 1, 2, GM_BODY_type_sheet},
        {"annulus and cylinder", {{{10, 0, 0}}, {{20, 0, 0}}, {{20, 0, 30}}}, 1500 * kPi, 2, 5, GM_BODY_type_sheet},
        {"cylinder and annulus", {{{20, 0, 30}}, {{20, 0, 0}}, {{10, 0, 0}}}, 1500 * kPi, 2, 5, GM_BODY_type_sheet},
        {"cone from the axis", {{{0, 0, 0}}, {{10, 0, 10}}}, kPi * 10 * std::sqrt(200.0), 1, 2, GM_BODY_type_sheet},
        {"V on the axis", {{{10, 0, 10}}, {{0, 0, 0}}, {{10, 0, -10}}}, 2 * kPi * 10 * std::sqrt(200.0), 2, 4,
         GM_BODY_type_general},
    };
    char dir[] = "/tmp/gmk-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/spun";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(static_cast<int>(r.points.size()), r.points.data(), &body), GM_ERR_OK);
        const std::vector<GM_tag_t> elements = sheetSweepEdges(body);
        for (size_t i = 0; i < elements.size(); ++i) markSheetSweepEntity(elements[i], always, 10 + static_cast<int>(i));
        GM_sweep_r_t rec{};
        GM_sweep_far_r_t far{};
        ASSERT_EQ(GM_BODY_spin_2(body, zAxis, 2 * kPi, &kKeepWireAndNames, &rec, &far), GM_ERR_OK);
        EXPECT_EQ(sheetSweepBodyType(body), r.type);
        EXPECT_EQ(opsfx::faces(body).size(), r.faces);
        EXPECT_NEAR(sheetSweepArea(body), r.area, 1e-6 * r.area);
        EXPECT_EQ(opsfx::nFaults(body), 0);
        EXPECT_EQ(far.n_far_edges, 0);
        ASSERT_EQ(rec.n_side_faces, static_cast<int>(elements.size()));
        const std::vector<GM_tag_t> edges = sheetSweepEdges(body);
        EXPECT_EQ(edges.size(), r.edges);
        for (size_t i = 0; i < elements.size(); ++i) {
            // each element stays, marked, used twice by the face it swept
            EXPECT_TRUE(opsfx::contains(edges, elements[i]));
            EXPECT_EQ(sheetSweepMarkOf(elements[i], always), 10 + static_cast<int>(i));
            int nFaces = 0;
            GM_tag_t* faces = nullptr;
            ASSERT_EQ(GM_EDGE_ask_faces(elements[i], &nFaces, &faces), GM_ERR_OK);
            EXPECT_EQ(opsfx::handed(nFaces, faces), std::vector<GM_tag_t>{rec.side_faces[i]});
            int nFins = 0;
            GM_tag_t* fins = nullptr;
            ASSERT_EQ(GM_EDGE_ask_fins(elements[i], &nFins, &fins), GM_ERR_OK);
            EXPECT_EQ(opsfx::handed(nFins, fins).size(), 2u);
        }
        GM_PART_transmit_o_t opts{2, GM_transmit_format_text, 0, 0, 0};
        ASSERT_EQ(GM_PART_transmit(1, &body, path.c_str(), &opts), GM_ERR_OK);
        int n = 0;
        GM_tag_t* got = nullptr;
        ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &got), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        const GM_tag_t loaded = got[0];
        GM_MEMORY_free(got);
        const std::vector<GM_tag_t> loadedEdges = sheetSweepEdges(loaded);
        EXPECT_EQ(loadedEdges.size(), r.edges);
        std::vector<int> marks;
        for (GM_tag_t e : loadedEdges)
            if (const int mark = sheetSweepMarkOf(e, always); mark >= 0) marks.push_back(mark);
        std::sort(marks.begin(), marks.end());
        std::vector<int> want;
        for (size_t i = 0; i < elements.size(); ++i) want.push_back(10 + static_cast<int>(i));
        EXPECT_EQ(marks, want);
        EXPECT_NEAR(sheetSweepArea(loaded), r.area, 1e-6 * r.area);
        // A kept seam out of range, or given after the items that address
        // the topology, is refused whole.
        std::string text;
        {
            std::ifstream in(path + ".kxt_txt", std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t k = text.find("\nK ");
        ASSERT_NE(k, std::string::npos);
        const size_t kEnd = text.find('\n', k + 1);
        const size_t end = text.find("\nEND\n", kEnd);
        ASSERT_NE(end, std::string::npos);
        std::string outOfRange = text;
        outOfRange.replace(k, kEnd - k, "\nK 99999");
        const std::string late = text.substr(0, k) + text.substr(kEnd, end - kEnd) + text.substr(k, kEnd - k) +
                                 text.substr(end);
        for (const std::string& damaged : {outOfRange, late}) {
            std::ofstream(path + ".kxt_txt", std::ios::binary | std::ios::trunc) << damaged;
            n = 0;
            EXPECT_NE(GM_PART_receive(path.c_str(), &n, &got), GM_ERR_OK);
            EXPECT_EQ(n, 0);
        }
        GM_sweep_r_f(&rec);
        GM_sweep_far_r_f(&far);
        GM_tag_t both[2] = {body, loaded};
        GM_ENTITY_delete(2, both);
    }
    unlink((path + ".kxt_txt").c_str());
    rmdir(dir);
}

// Redundant topology on sheets: a wall swept up 10 from the bent line
// (0,0)-(10,5)-(20,0) has nothing to merge (2 faces, 7 edges, both faces
// keep their tags); from the straight line through (10,0) its two faces
// merge into one of 4 edges; a filled rectangle 20 x 10 with a vertex
// halfway along its first side merges that side into one edge (4 edges).
TEST(SheetSweep, RedundantTopologyOfSheetsMergesOnlyWhatLiesOnOneSurface) {
    const struct {
        const char* name;
        std::vector<GM_vector_t> points;
        bool sweep;
        size_t faces, edgesBefore, edgesAfter;
        double area;
    } rows[] = {
        {"bent wall", {{{0, 0, 0}}, {{10, 5, 0}}, {{20, 0, 0}}}, true, 2, 7, 7, 2 * std::sqrt(125.0) * 10},
        {"straight wall", {{{0, 0, 0}}, {{10, 0, 0}}, {{20, 0, 0}}}, true, 1, 7, 4, 200},
        {"filled rectangle", {{{0, 0, 0}}, {{10, 0, 0}}, {{20, 0, 0}}, {{20, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}}, false,
         1, 5, 4, 200},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(static_cast<int>(r.points.size()), r.points.data(), &body), GM_ERR_OK);
        if (r.sweep) {
            GM_sweep_r_t rec{};
            ASSERT_EQ(GM_BODY_sweep_2(body, GM_vector_t{{0, 0, 10}}, &kKeepWireAndNames, &rec, nullptr), GM_ERR_OK);
            GM_sweep_r_f(&rec);
        } else {
            ASSERT_EQ(GM_BODY_fill_planar_wire(body), GM_ERR_OK);
        }
        EXPECT_EQ(sheetSweepEdges(body).size(), r.edgesBefore);
        const std::vector<GM_tag_t> before = opsfx::faces(body);
        ASSERT_EQ(GM_TOPOL_delete_redundant(body), GM_ERR_OK);
        EXPECT_EQ(opsfx::faces(body).size(), r.faces);
        EXPECT_EQ(sheetSweepEdges(body).size(), r.edgesAfter);
        EXPECT_NEAR(sheetSweepArea(body), r.area, 1e-9 * r.area);
        EXPECT_EQ(opsfx::nFaults(body), 0);
        if (r.faces == before.size()) {
            EXPECT_EQ(opsfx::faces(body), before);
        }
        GM_ENTITY_delete(1, &body);
    }
}
