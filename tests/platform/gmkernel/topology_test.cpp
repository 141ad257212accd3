// The model topology the kernel layer presents: counts, kernel order, ring
// edges, seams, fins and loops.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace gmtest;

namespace {

struct Counts {
    int type, regions, shells, faces, loops, fins, edges, vertices;
};

Counts countsOf(GM_tag_t body) {
    Counts c{};
    GM_BODY_ask_type(body, &c.type);
    c.regions = (int)list(GM_BODY_ask_regions, body).size();
    c.shells = (int)list(GM_BODY_ask_shells, body).size();
    c.faces = (int)list(GM_BODY_ask_faces, body).size();
    c.loops = (int)list(GM_BODY_ask_loops, body).size();
    c.fins = (int)list(GM_BODY_ask_fins, body).size();
    c.edges = (int)list(GM_BODY_ask_edges, body).size();
    c.vertices = (int)list(GM_BODY_ask_vertices, body).size();
    return c;
}

}  // namespace

TEST(GmTopology, CountsOfSimpleBodies) {
    GM_tag_t block, cyl, torus, sphere, sheet, holed, wire, ring, point;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_torus(3, 1, &torus), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sphere(2, &sphere), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sheet(4, 3, 0, &sheet), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_sheet(4, 3, 1, &holed), GM_ERR_OK);
    GM_vector_t pts[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}};
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_circle_wire(1, &ring), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_point_body(GM_vector_t{{1, 2, 3}}, &point), GM_ERR_OK);

    struct Case {
        const char* name;
        GM_tag_t body;
        Counts want;
    } cases[] = {
        {"block", block, {GM_BODY_type_solid, 2, 1, 6, 6, 24, 12, 8}},
        // seams are not edges: two ring edges, each in a loop of its own
        {"cylinder", cyl, {GM_BODY_type_solid, 2, 1, 3, 4, 4, 2, 0}},
        {"torus", torus, {GM_BODY_type_solid, 2, 1, 1, 0, 0, 0, 0}},
        {"sphere", sphere, {GM_BODY_type_solid, 2, 1, 1, 0, 0, 0, 0}},
        {"sheet", sheet, {GM_BODY_type_sheet, 1, 1, 1, 1, 4, 4, 4}},
        {"holed sheet", holed, {GM_BODY_type_sheet, 1, 1, 1, 2, 5, 5, 4}},
        {"wire", wire, {GM_BODY_type_wire, 1, 1, 0, 0, 0, 2, 3}},
        {"ring wire", ring, {GM_BODY_type_wire, 1, 1, 0, 0, 0, 1, 0}},
        {"point", point, {GM_BODY_type_minimum, 1, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counts got = countsOf(c.body);
        EXPECT_EQ(got.type, c.want.type);
        EXPECT_EQ(got.regions, c.want.regions);
        EXPECT_EQ(got.shells, c.want.shells);
        EXPECT_EQ(got.faces, c.want.faces);
        EXPECT_EQ(got.loops, c.want.loops);
        EXPECT_EQ(got.fins, c.want.fins);
        EXPECT_EQ(got.edges, c.want.edges);
        EXPECT_EQ(got.vertices, c.want.vertices);
    }
}

TEST(GmTopology, RingEdgesOfACylinder) {
    GM_tag_t cyl;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    for (GM_tag_t e : list(GM_BODY_ask_edges, cyl)) {
        GM_tag_t v[2] = {-1, -1};
        ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 0);
        GM_EDGE_type_t type{};
        ASSERT_EQ(GM_EDGE_ask_type(e, &type), GM_ERR_OK);
        EXPECT_EQ(type.vertex_type, GM_EDGE_ring);
        EXPECT_EQ(type.fins_type, GM_EDGE_fins_normal);
        GM_tag_t curve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(e, &curve), GM_ERR_OK);
        EXPECT_EQ(cls(curve), GM_CLASS_circle);
        EXPECT_EQ(list(GM_EDGE_ask_faces, e).size(), 2u);
        // the two fins of an edge run opposite ways
        auto fins = list(GM_EDGE_ask_fins, e);
        ASSERT_EQ(fins.size(), 2u);
        GM_logical_t p0 = 0, p1 = 0;
        GM_FIN_is_positive(fins[0], &p0);
        GM_FIN_is_positive(fins[1], &p1);
        EXPECT_NE(p0, p1);
    }
    // the side face has two winding loops of one fin each
    int windings = 0;
    for (GM_tag_t f : list(GM_BODY_ask_faces, cyl)) {
        GM_tag_t surf = 0;
        ASSERT_EQ(GM_FACE_ask_surf(f, &surf), GM_ERR_OK);
        if (cls(surf) != GM_CLASS_cyl) {
            EXPECT_EQ(cls(surf), GM_CLASS_plane);
            continue;
        }
        auto loops = list(GM_FACE_ask_loops, f);
        ASSERT_EQ(loops.size(), 2u);
        for (GM_tag_t l : loops) {
            int type = 0;
            GM_LOOP_ask_type(l, &type);
            windings += type == GM_LOOP_type_winding;
            EXPECT_EQ(list(GM_LOOP_ask_fins, l).size(), 1u);
        }
    }
    EXPECT_EQ(windings, 2);
}

TEST(GmTopology, BlockFinsAndVerticesAgree) {
    GM_tag_t block;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // Every edge has one positive and one negative fin; every loop runs
    // on: each fin starts where the one before it ends.
    for (GM_tag_t e : list(GM_BODY_ask_edges, block)) {
        auto fins = list(GM_EDGE_ask_fins, e);
        ASSERT_EQ(fins.size(), 2u);
        GM_logical_t p0 = 0, p1 = 0;
        GM_FIN_is_positive(fins[0], &p0);
        GM_FIN_is_positive(fins[1], &p1);
        EXPECT_NE(p0, p1);
        GM_tag_t next = 0;
        GM_FIN_ask_next_of_edge(fins[0], &next);
        EXPECT_EQ(next, fins[1]);
    }
    for (GM_tag_t l : list(GM_BODY_ask_loops, block)) {
        auto fins = list(GM_LOOP_ask_fins, l);
        ASSERT_EQ(fins.size(), 4u);
        int type = 0;
        GM_LOOP_ask_type(l, &type);
        EXPECT_EQ(type, GM_LOOP_type_outer);
        for (size_t i = 0; i < fins.size(); ++i) {
            auto ends = [](GM_tag_t fin, GM_tag_t out[2]) {
                GM_tag_t e = 0, v[2];
                GM_logical_t pos = 0;
                GM_FIN_ask_edge(fin, &e);
                GM_FIN_is_positive(fin, &pos);
                GM_EDGE_ask_vertices(e, v);
                out[0] = pos ? v[0] : v[1];
                out[1] = pos ? v[1] : v[0];
            };
            GM_tag_t a[2], b[2];
            ends(fins[i], a);
            ends(fins[(i + 1) % fins.size()], b);
            EXPECT_EQ(a[1], b[0]);
        }
    }
    // a fin runs along the curve when it agrees with an edge that does (or
    // disagrees with one that does not); edge ends come in curve order
    for (GM_tag_t fin : list(GM_BODY_ask_fins, block)) {
        GM_tag_t e = 0, curve = 0, edgeCurve = 0;
        GM_logical_t pos = 0, finSense = 0, edgeSense = 0;
        GM_FIN_ask_edge(fin, &e);
        GM_FIN_is_positive(fin, &pos);
        ASSERT_EQ(GM_FIN_ask_oriented_curve(fin, &curve, &finSense), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_ask_oriented_curve(e, &edgeCurve, &edgeSense), GM_ERR_OK);
        EXPECT_EQ(curve, edgeCurve);
        EXPECT_EQ(finSense, pos == edgeSense ? 1 : 0);
    }
    for (GM_tag_t e : list(GM_BODY_ask_edges, block)) {
        GM_vector_t ends[2];
        GM_interval_t iv{};
        GM_logical_t sense = 0;
        int curveClass = 0;
        ASSERT_EQ(GM_EDGE_ask_geometry(e, 1, nullptr, &curveClass, ends, &iv, &sense), GM_ERR_OK);
        EXPECT_EQ(curveClass, GM_CLASS_line);
        EXPECT_NEAR(iv.value[1] - iv.value[0], 1.0, 1e-12);
        double len = 0;
        for (int k = 0; k < 3; ++k) len += (ends[1].coord[k] - ends[0].coord[k]) * (ends[1].coord[k] - ends[0].coord[k]);
        EXPECT_NEAR(len, 1.0, 1e-12);
    }
    // three edges and three faces at every vertex
    for (GM_tag_t v : list(GM_BODY_ask_vertices, block)) {
        EXPECT_EQ(list(GM_VERTEX_ask_edges, v).size(), 3u);
        EXPECT_EQ(list(GM_VERTEX_ask_faces, v).size(), 3u);
    }
}

TEST(GmTopology, KernelOrderIsStableAndTagsAreDistinct) {
    GM_tag_t block;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, block);
    auto edges = list(GM_BODY_ask_edges, block);
    EXPECT_EQ(faces, list(GM_BODY_ask_faces, block));
    EXPECT_EQ(edges, list(GM_BODY_ask_edges, block));
    GM_tag_t first = 0, next = 0;
    GM_BODY_ask_first_face(block, &first);
    EXPECT_EQ(first, faces[0]);
    GM_FACE_ask_next_in_body(faces[0], &next);
    EXPECT_EQ(next, faces[1]);
    GM_FACE_ask_next_in_body(faces.back(), &next);
    EXPECT_EQ(next, 0);
    std::set<GM_tag_t> all(faces.begin(), faces.end());
    all.insert(edges.begin(), edges.end());
    EXPECT_EQ(all.size(), faces.size() + edges.size());
    for (GM_tag_t f : faces) {
        GM_tag_t body = 0, s1 = 0, s2 = 0;
        GM_FACE_ask_body(f, &body);
        EXPECT_EQ(body, block);
        GM_FACE_ask_surf(f, &s1);
        GM_FACE_ask_surf(f, &s2);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(cls(s1), GM_CLASS_plane);
        EXPECT_EQ(cls(f), GM_CLASS_face);
    }
}

TEST(GmTopology, HoledSheetHasAnInnerRingLoop) {
    GM_tag_t sheet;
    ASSERT_EQ(GM_TEST_make_sheet(4, 3, 1, &sheet), GM_ERR_OK);
    GM_tag_t face = 0;
    GM_BODY_ask_first_face(sheet, &face);
    auto loops = list(GM_FACE_ask_loops, face);
    ASSERT_EQ(loops.size(), 2u);
    std::multiset<int> types;
    for (GM_tag_t l : loops) {
        int t = 0;
        GM_LOOP_ask_type(l, &t);
        types.insert(t);
    }
    EXPECT_EQ(types, (std::multiset<int>{GM_LOOP_type_outer, GM_LOOP_type_inner}));
    // all edges are laminar: two closed chains
    int n = 0;
    GM_edge_loop_t* chains = nullptr;
    ASSERT_EQ(GM_BODY_find_laminar_edges(sheet, &n, &chains), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    std::multiset<int> sizes{chains[0].n_edges, chains[1].n_edges};
    EXPECT_EQ(sizes, (std::multiset<int>{1, 4}));
    for (int i = 0; i < n; ++i) GM_MEMORY_free(chains[i].edges);
    GM_MEMORY_free(chains);
}

namespace {

// The loops and fins of a body as positions in its own lists: per face, per
// loop its type and per fin the position of its edge and its sense; per
// edge, the faces of its fins. Two bodies with the same shape derived
// separately give the same picture whatever their tags.
struct FinPicture {
    std::vector<std::vector<std::pair<int, std::vector<std::pair<int, int>>>>> faces;
    std::vector<std::vector<int>> edgeFaces;
    bool operator==(const FinPicture&) const = default;
};

FinPicture pictureOf(GM_tag_t body) {
    const auto faces = list(GM_BODY_ask_faces, body);
    const auto edges = list(GM_BODY_ask_edges, body);
    auto at = [](const std::vector<GM_tag_t>& v, GM_tag_t t) { return int(std::find(v.begin(), v.end(), t) - v.begin()); };
    FinPicture p;
    for (GM_tag_t f : faces) {
        p.faces.emplace_back();
        for (GM_tag_t l : list(GM_FACE_ask_loops, f)) {
            int type = 0;
            GM_LOOP_ask_type(l, &type);
            std::vector<std::pair<int, int>> fins;
            for (GM_tag_t fin : list(GM_LOOP_ask_fins, l)) {
                GM_tag_t e = 0;
                GM_logical_t positive = 0;
                GM_FIN_ask_edge(fin, &e);
                GM_FIN_is_positive(fin, &positive);
                fins.emplace_back(at(edges, e), positive);
            }
            p.faces.back().emplace_back(type, fins);
        }
    }
    for (GM_tag_t e : edges) {
        p.edgeFaces.emplace_back();
        for (GM_tag_t fin : list(GM_EDGE_ask_fins, e)) {
            GM_tag_t f = 0;
            GM_FIN_ask_face(fin, &f);
            p.edgeFaces.back().push_back(at(faces, f));
        }
    }
    return p;
}

// Every loop and fin tag of a face, in order.
std::vector<GM_tag_t> loopAndFinTags(GM_tag_t face) {
    std::vector<GM_tag_t> tags;
    for (GM_tag_t l : list(GM_FACE_ask_loops, face)) {
        tags.push_back(l);
        for (GM_tag_t fin : list(GM_LOOP_ask_fins, l)) tags.push_back(fin);
    }
    return tags;
}

}  // namespace

// After each cut the body's loops and fins are those a fresh derivation of
// its shape gives (a copy's), and the faces the cut left alone keep their
// loop and fin tags.
TEST(GmTopology, LoopsAndFinsAfterCutsMatchAFreshDerivation) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(12, 12, 6, &block), GM_ERR_OK);
    struct Cut {
        const char* name;
        bool cylinder;
        GM_vector_t at;
    } cuts[] = {
        {"a pocket in the top", false, {{1, 1, 4}}},
        {"a second pocket beside it", false, {{5, 1, 4}}},
        {"a round hole through", true, {{8, 8, -1}}},
        {"a pocket breaking into the first one's side", false, {{2, 2, 3}}},
    };
    for (const Cut& c : cuts) {
        std::map<GM_tag_t, std::vector<GM_tag_t>> before;
        for (GM_tag_t f : list(GM_BODY_ask_faces, block)) before[f] = loopAndFinTags(f);
        GM_tag_t tool = 0, move = 0;
        if (c.cylinder)
            ASSERT_EQ(GM_TEST_make_cylinder(1.5, 8, &tool), GM_ERR_OK) << c.name;
        else
            ASSERT_EQ(GM_TEST_make_block(2, 2, 4, &tool), GM_ERR_OK) << c.name;
        ASSERT_EQ(GM_TEST_make_translation(c.at, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK) << c.name;
        GM_track_r_t track{};
        GM_boolean_r_t result{};
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.tolerance = 1e-5;
        ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, &track, &result), GM_ERR_OK) << c.name;
        std::set<GM_tag_t> touched;
        for (int i = 0; i < track.n_entries; ++i)
            touched.insert(track.entries[i].originals, track.entries[i].originals + track.entries[i].n_originals);
        GM_track_r_f(&track);
        GM_boolean_r_f(&result);

        GM_tag_t copy = 0;
        ASSERT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK) << c.name;
        EXPECT_TRUE(pictureOf(block) == pictureOf(copy)) << c.name;
        GM_ENTITY_delete(1, &copy);
        int kept = 0;
        for (GM_tag_t f : list(GM_BODY_ask_faces, block)) {
            auto was = before.find(f);
            if (was == before.end() || touched.count(f)) continue;
            EXPECT_EQ(loopAndFinTags(f), was->second) << c.name;
            ++kept;
        }
        EXPECT_GT(kept, 0) << c.name;
    }
}

// A body changed step by step keeps, after each change, exactly the
// topology a derivation of its whole shape gives: every list in kernel
// order and every record of a face, loop, fin, edge, vertex, shell and
// region. The steps touch seams and ring edges (a hole, a pocket breaking
// into it), join and split solids, and go back to a mark between changes.
TEST(GmTopology, AfterEachChangeTheTopologyIsTheWholeShapesDerivation) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(20, 12, 6, &body), GM_ERR_OK);
    enum Tool { Block, Cylinder };
    struct Step {
        const char* name;
        int function;
        Tool tool;
        GM_vector_t size;  // block: dx, dy, dz; cylinder: radius, height
        GM_vector_t at;
        int solids;        // regions after the step, the outer void included
    } steps[] = {
        {"a pocket in the top", GM_boolean_subtract, Block, {{2, 2, 4}}, {{1, 1, 4}}, 2},
        {"a round hole through", GM_boolean_subtract, Cylinder, {{1.5, 8}}, {{6, 6, -1}}, 2},
        {"a pocket breaking into the hole", GM_boolean_subtract, Block, {{2, 2, 2}}, {{7, 5, 5}}, 2},
        {"a block joined on the side", GM_boolean_unite, Block, {{4, 6, 3}}, {{20, 2, 0}}, 2},
        {"a boss on the top", GM_boolean_unite, Cylinder, {{1, 2}}, {{15, 8, 6}}, 2},
        {"a slot cutting the body in two", GM_boolean_subtract, Block, {{1, 14, 8}}, {{12, -1, -1}}, 3},
    };
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int round = 0; round < 2; ++round) {
        // the second round goes back to a mark before each step and does it again
        for (const Step& s : steps) {
            GM_tag_t mark = 0;
            if (round == 1) {
                ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
            }
            for (int attempt = 0; attempt < (round == 1 ? 2 : 1); ++attempt) {
                if (attempt == 1) {
                    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK) << s.name;
                    GM_logical_t same = 0;
                    ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
                    EXPECT_TRUE(same) << s.name << ": back at the mark";
                }
                GM_tag_t tool = 0, move = 0;
                const int made = s.tool == Cylinder
                                     ? GM_TEST_make_cylinder(s.size.coord[0], s.size.coord[1], &tool)
                                     : GM_TEST_make_block(s.size.coord[0], s.size.coord[1], s.size.coord[2], &tool);
                ASSERT_EQ(made, GM_ERR_OK) << s.name;
                ASSERT_EQ(GM_TEST_make_translation(s.at, &move), GM_ERR_OK);
                ASSERT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK) << s.name;
                GM_boolean_o10_t o{};
                o.o_t_version = 10;
                o.function = s.function;
                o.tolerance = 1e-5;
                GM_boolean_r_t result{};
                ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK) << s.name;
                GM_boolean_r_f(&result);
                GM_logical_t same = 0, valid = 0;
                ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
                EXPECT_TRUE(same) << s.name << " (round " << round << ")";
                ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
                EXPECT_TRUE(valid) << s.name;
                EXPECT_EQ((int)list(GM_BODY_ask_regions, body).size(), s.solids) << s.name;
            }
            if (mark) GM_PMARK_delete(mark);
        }
        if (round == 0) {
            // the second round starts from a fresh block
            GM_ENTITY_delete(1, &body);
            ASSERT_EQ(GM_TEST_make_block(20, 12, 6, &body), GM_ERR_OK);
        }
    }
}
