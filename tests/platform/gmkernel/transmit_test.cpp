// Bodies written to a text file and read back.
#include "gm_fixture.h"

#include <gmkernel/gm_ident.h>
#include <gmkernel/gm_wire_imprint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace gmtest;

TEST(GmTransmit, BodiesComeBackWithAttributesAndEdgeSenses) {
    char dir[] = "/tmp/gmk-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/part";

    const int fields[] = {GM_ATTDEF_field_int, GM_ATTDEF_field_real, GM_ATTDEF_field_string};
    GM_ATTDEF_sf_t sf{"test/transmit", GM_ATTDEF_copy_always, 0, nullptr, 3, fields};
    GM_tag_t d = 0;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    GM_tag_t cyl = 0, wire = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    GM_vector_t pts[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}};
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    auto faces = list(GM_BODY_ask_faces, cyl);
    GM_tag_t a = 0;
    GM_ATTRIB_create_empty(faces[1], d, &a);
    const int ints[] = {7, -3};
    const double reals[] = {0.1, 1e-300};
    GM_ATTRIB_set_ints(a, 0, 2, ints);
    GM_ATTRIB_set_doubles(a, 1, 2, reals);
    GM_ATTRIB_set_string(a, 2, "two words");
    GM_EDGE_reverse(list(GM_BODY_ask_edges, wire)[1]);
    // a free line added to the wire's part travels with it
    GM_tag_t line = 0;
    GM_EDGE_ask_curve(list(GM_BODY_ask_edges, wire)[0], &line);
    GM_tag_t freeLine = 0;
    ASSERT_EQ(GM_ENTITY_copy(line, &freeLine), GM_ERR_OK);
    ASSERT_EQ(GM_PART_add_geoms(wire, 1, &freeLine), GM_ERR_OK);

    GM_tag_t both[2] = {cyl, wire};
    GM_PART_transmit_o_t opts{2, GM_transmit_format_text, 0, 0, 0};
    ASSERT_EQ(GM_PART_transmit(2, both, path.c_str(), &opts), GM_ERR_OK);
    EXPECT_EQ(access((path + ".kxt_txt").c_str(), R_OK), 0);

    int n = 0;
    GM_tag_t* got = nullptr;
    ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &got), GM_ERR_OK);
    auto bodies = take(n, got);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(list(GM_BODY_ask_faces, bodies[0]).size(), 3u);
    EXPECT_EQ(list(GM_BODY_ask_edges, bodies[0]).size(), 2u);
    double vol = 0;
    GM_TEST_ask_mass(bodies[0], &vol);
    EXPECT_NEAR(vol, 2 * 3.141592653589793, 1e-6);
    auto rf = list(GM_BODY_ask_faces, bodies[0]);
    GM_tag_t ra = 0;
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(rf[1], d, &ra), GM_ERR_OK);
    ASSERT_NE(ra, 0);
    int* iv = nullptr;
    double* dv = nullptr;
    char* text = nullptr;
    GM_ATTRIB_ask_ints(ra, 0, &n, &iv);
    EXPECT_EQ(take(n, iv), (std::vector<int>{7, -3}));
    GM_ATTRIB_ask_doubles(ra, 1, &n, &dv);
    EXPECT_EQ(take(n, dv), (std::vector<double>{0.1, 1e-300}));
    GM_ATTRIB_ask_string(ra, 2, &text);
    EXPECT_STREQ(text, "two words");
    GM_MEMORY_free(text);
    GM_logical_t sense = 1;
    GM_EDGE_ask_oriented_curve(list(GM_BODY_ask_edges, bodies[1])[1], nullptr, &sense);
    EXPECT_EQ(sense, 0);

    // a damaged file is refused and leaves nothing behind
    const std::string bad = std::string(dir) + "/bad.kxt_txt";
    FILE* f = fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("GMK-TEXT 1\nBODIES 1\nBREP 5\nxxxxx\n", f);
    fclose(f);
    EXPECT_NE(GM_PART_receive(bad.c_str(), &n, &got), GM_ERR_OK);
    unlink(bad.c_str());
    unlink((path + ".kxt_txt").c_str());
    rmdir(dir);
}

namespace {

int identifierOf(GM_tag_t entity) {
    int id = 0;
    EXPECT_EQ(GM_ENTITY_ask_identifier(entity, &id), GM_ERR_OK);
    return id;
}

GM_tag_t drillThrough(GM_tag_t target, double radius, GM_vector_t at) {
    GM_tag_t tool = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(radius, 5, &tool), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(at, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(target, 1, &tool, &n, &bodies), GM_ERR_OK);
    auto result = take(n, bodies);
    return result.empty() ? 0 : result[0];
}

}  // namespace

// Face, edge and vertex identifiers are unique in their body, survive the
// changes that keep the entity, and come back with the body read from a
// part file, where each finds the same entity; the body's new topology
// after that takes identifiers of its own.
TEST(GmTransmit, IdentifiersFindTheSameEntitiesAfterSaveAndLoad) {
    char dir[] = "/tmp/gmk-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/part";
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    const GM_tag_t top = list(GM_BODY_ask_faces, block)[0];
    const int topId = identifierOf(top);
    // a hole through the block: the faces it splits or trims keep theirs
    ASSERT_EQ(drillThrough(block, 0.3, GM_vector_t{{1, 1, -1}}), block);
    ASSERT_EQ(list(GM_BODY_ask_faces, block).size(), 7u);
    EXPECT_EQ(identifierOf(top), topId);

    struct Kept {
        int cls, id;
        GM_box_t box;
    };
    std::vector<Kept> kept;
    std::vector<int> ids;
    const std::pair<AskList, int> classes[] = {
        {GM_BODY_ask_faces, GM_CLASS_face}, {GM_BODY_ask_edges, GM_CLASS_edge}, {GM_BODY_ask_vertices, GM_CLASS_vertex}};
    for (const auto& [ask, c] : classes)
        for (GM_tag_t e : list(ask, block)) {
            Kept k{c, identifierOf(e), {}};
            ASSERT_EQ(GM_TOPOL_find_box(e, &k.box), GM_ERR_OK);
            ASSERT_GT(k.id, 0);
            kept.push_back(k);
            ids.push_back(k.id);
        }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "identifiers repeat in the body";

    GM_PART_transmit_o_t opts{2, GM_transmit_format_text, 0, 0, 0};
    ASSERT_EQ(GM_PART_transmit(1, &block, path.c_str(), &opts), GM_ERR_OK);
    int n = 0;
    GM_tag_t* got = nullptr;
    ASSERT_EQ(GM_PART_receive(path.c_str(), &n, &got), GM_ERR_OK);
    auto bodies = take(n, got);
    ASSERT_EQ(bodies.size(), 1u);
    const GM_tag_t back = bodies[0];
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.id);
        GM_tag_t found = 0;
        ASSERT_EQ(GM_PART_find_entity_by_ident(back, k.cls, k.id, &found), GM_ERR_OK);
        ASSERT_NE(found, 0);
        EXPECT_EQ(cls(found), k.cls);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(found, &box), GM_ERR_OK);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], k.box.coord[i], 1e-9);
    }
    // A second hole in the body read back: its new faces take identifiers
    // no entity of the body had.
    ASSERT_EQ(drillThrough(back, 0.2, GM_vector_t{{0.5, 0.5, -1}}), back);
    std::vector<int> after;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (GM_tag_t e : list(ask, back)) after.push_back(identifierOf(e));
    EXPECT_GT(after.size(), ids.size());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end()) << "identifiers repeat after the change";
    GM_ENTITY_delete(1, &back);
    GM_ENTITY_delete(1, &block);
    unlink((path + ".kxt_txt").c_str());
    rmdir(dir);
}

// Damaged part files: each is refused as a whole, leaves no body and defines
// no attribute definition of its own. The shape text is a real block's, so
// every case reaches the layer's own data section.
TEST(GmTransmit, DamagedFilesAreRefusedWithoutTrace) {
    char dir[] = "/tmp/gmk-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/part";
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 2, 3, &block), GM_ERR_OK);
    GM_PART_transmit_o_t opts{2, GM_transmit_format_text, 0, 0, 0};
    ASSERT_EQ(GM_PART_transmit(1, &block, path.c_str(), &opts), GM_ERR_OK);
    GM_ENTITY_delete(1, &block);
    std::string whole;
    {
        FILE* f = fopen((path + ".kxt_txt").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        for (size_t got; (got = fread(buf, 1, sizeof buf, f)) > 0;) whole.append(buf, got);
        fclose(f);
    }
    const size_t from = whole.find("BREP "), to = whole.find("DATA ");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string shape = whole.substr(from, to - from);  // "BREP <n>\n<text>\n"
    const std::string head = "GMK-TEXT 1\nBODIES 1\n";
    auto body = [&](const std::string& data) { return shape + data + "GEOMS 0\n\n"; };
    // The block's own data section as written (its identifier items), and
    // that section with one line changed: `line` starting with `word`
    // replaced by `with` (empty: dropped; the item count follows).
    const std::string written = whole.substr(to, whole.find("GEOMS ", to) - to);
    auto edited = [&](const std::string& word, const std::string& with) {
        std::string out;
        int items = 0;
        bool done = false;
        size_t at = written.find('\n') + 1;
        for (size_t end; (end = written.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = written.substr(at, end - at);
            if (line == "END") break;
            if (!done && line.compare(0, word.size(), word) == 0) {
                done = true;
                line = with;
            }
            if (line.empty()) continue;
            out += line + "\n";
            ++items;
        }
        return "DATA " + std::to_string(items) + "\n" + out + "END\n";
    };
    // The faces' identifier item with the second face given the first's.
    std::string faceIdsWithSecondRepeatingFirst;
    {
        const size_t at = written.find("\nD 3 ") + 1;
        std::istringstream line(written.substr(at, written.find('\n', at) - at));
        std::string d, kind;
        size_t count = 0;
        line >> d >> kind >> count;
        std::vector<std::string> faceIds(count);
        for (std::string& id : faceIds) line >> id;
        ASSERT_GE(faceIds.size(), 2u);
        faceIds[1] = faceIds[0];
        faceIdsWithSecondRepeatingFirst = "D 3 " + std::to_string(count);
        for (const std::string& id : faceIds) faceIdsWithSecondRepeatingFirst += " " + id;
    }
    // the shape text with a stray comma in an edge's representations, where
    // OCCT's reader would otherwise read a failed stream for ever
    std::string stray = shape;
    const size_t edge = stray.find("\nEd\n", stray.find("TShapes"));
    ASSERT_NE(edge, std::string::npos);
    const size_t rep = stray.find("\n2  ", edge);
    ASSERT_NE(rep, std::string::npos);
    stray[rep + 2] = ',';
    const int existingFields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"transmit/existing", GM_ATTDEF_copy_always, 0, nullptr, 1, existingFields};
    GM_tag_t existing = 0;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &existing), GM_ERR_OK);

    // a sound file first: the same frame with a good section is accepted
    const std::string good = "DATA 1\nA 3 0 0 1 1 15 transmit/fresh\nI 1 4\nEND\n";
    static const char nulName[] = "DATA 1\nA 3 0 0 1 1 15 transmit/f\0esh\nI 1 4\nEND\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"shape length past the end", head + "BREP 2147483647\nxx\n"},
        {"negative body count", "GMK-TEXT 1\nBODIES -1\n"},
        {"more bodies than bytes", "GMK-TEXT 1\nBODIES 99999\n" + body(good)},
        {"int count past the end", head + body("DATA 1\nA 3 0 0 1 1 15 transmit/fresh\nI 16777215 1 2\nEND\n")},
        {"string length past the end", head + body("DATA 1\nA 3 0 0 1 3 15 transmit/fresh\nS 900 abc\nEND\n")},
        {"item count past the end", head + body("DATA 2147483647\nV 0\nEND\n")},
        {"reals in an int field", head + body("DATA 1\nA 3 0 0 1 1 15 transmit/fresh\nR 1 0.5\nEND\n")},
        {"unknown field type", head + body("DATA 1\nA 3 0 0 1 9 15 transmit/fresh\nI 1 4\nEND\n")},
        {"unknown copy rule", head + body("DATA 1\nA 3 0 7 1 1 15 transmit/fresh\nI 1 4\nEND\n")},
        {"NUL in the name", head + body(std::string(nulName, sizeof nulName - 1))},
        {"existing definition, other fields",
         head + body("DATA 2\nA 3 0 0 1 1 15 transmit/fresh\nI 1 4\nA 3 0 0 1 3 17 transmit/existing\nS 1 x\nEND\n")},
        {"one new name, two field lists",
         head + body("DATA 2\nA 3 0 0 1 1 15 transmit/fresh\nI 1 4\nA 3 1 0 1 2 15 transmit/fresh\nR 0\nEND\n")},
        {"face index past the block", head + body("DATA 1\nA 3 6 0 1 1 15 transmit/fresh\nI 1 4\nEND\n")},
        {"body owner with an index", head + body("DATA 1\nA 0 3 0 1 1 15 transmit/fresh\nI 1 4\nEND\n")},
        {"edge index past the block", head + body("DATA 1\nV 12\nEND\n")},
        {"second body damaged", "GMK-TEXT 1\nBODIES 2\n" + body(good) + body("DATA 1\nV -1\nEND\n")},
        {"words after the last body", head + body(good) + "BREP 0\n"},
        {"missing END", head + shape + "DATA 0\nGEOMS 0\n\n"},
        {"shape text cut short by a stray character", head + stray + "DATA 0\nEND\nGEOMS 0\n\n"},
        {"identifiers of one list only", head + body("DATA 2\nD 3 6 1 2 3 4 5 6\nN 7\nEND\n")},
        {"identifiers counted past the list", head + body(edited("D 3 ", "D 3 7 1 2 3 4 5 6 7"))},
        {"identifiers of a list left out", head + body(edited("D 7 ", ""))},
        {"identifiers without the next one", head + body(edited("N ", ""))},
        {"identifier repeated", head + body(edited("D 3 ", faceIdsWithSecondRepeatingFirst))},
        {"identifier not positive", head + body(edited("D 3 ", "D 3 6 0 1 2 3 4 5"))},
        {"next identifier not above them", head + body(edited("N ", "N 2"))},
    };
    const std::string bad = std::string(dir) + "/bad";
    auto write = [&](const std::string& text) {
        FILE* f = fopen((bad + ".kxt_txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    };
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const size_t bodiesBefore = list(GM_PARTITION_ask_bodies, partition).size();
    int n = 0;
    GM_tag_t* got = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        EXPECT_EQ(GM_PART_receive(bad.c_str(), &n, &got), GM_ERR_bad_argument);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, nullptr);
        GM_tag_t fresh = -1;
        EXPECT_EQ(GM_ATTDEF_find("transmit/fresh", &fresh), GM_ERR_OK);
        EXPECT_EQ(fresh, 0);
        EXPECT_EQ(list(GM_PARTITION_ask_bodies, partition).size(), bodiesBefore);
    }

    write(head + body(good));
    ASSERT_EQ(GM_PART_receive(bad.c_str(), &n, &got), GM_ERR_OK);
    auto bodies = take(n, got);
    ASSERT_EQ(bodies.size(), 1u);
    GM_tag_t fresh = 0, attrib = 0;
    ASSERT_EQ(GM_ATTDEF_find("transmit/fresh", &fresh), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(list(GM_BODY_ask_faces, bodies[0])[0], fresh, &attrib), GM_ERR_OK);
    int* iv = nullptr;
    ASSERT_EQ(GM_ATTRIB_ask_ints(attrib, 0, &n, &iv), GM_ERR_OK);
    EXPECT_EQ(take(n, iv), std::vector<int>{4});
    GM_ENTITY_delete(1, bodies.data());
    unlink((bad + ".kxt_txt").c_str());
    unlink((path + ".kxt_txt").c_str());
    rmdir(dir);
}

TEST(GmPartGeoms, RemovedGeometryIsFreeAgainAndOtherGeometryIsLeft) {
    GM_tag_t wire = 0, other = 0;
    GM_vector_t pts[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}};
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(2, pts, &other), GM_ERR_OK);
    GM_tag_t edgeCurve = 0;
    GM_EDGE_ask_curve(list(GM_BODY_ask_edges, wire)[0], &edgeCurve);
    GM_tag_t added = 0;
    ASSERT_EQ(GM_ENTITY_copy(edgeCurve, &added), GM_ERR_OK);
    ASSERT_EQ(GM_PART_add_geoms(wire, 1, &added), GM_ERR_OK);
    EXPECT_NE(GM_PART_add_geoms(other, 1, &added), GM_ERR_OK);  // owned by the wire's part

    // Another part's geometry, an edge's own curve and a dead tag: no error, nothing changed.
    const GM_tag_t mixed[] = {edgeCurve, added, 999999};
    EXPECT_EQ(GM_PART_remove_geoms(other, 3, mixed), GM_ERR_OK);
    EXPECT_NE(GM_PART_add_geoms(other, 1, &added), GM_ERR_OK);
    EXPECT_EQ(GM_PART_remove_geoms(wire, 3, mixed), GM_ERR_OK);
    GM_tag_t stillOwn = 0;
    GM_EDGE_ask_curve(list(GM_BODY_ask_edges, wire)[0], &stillOwn);
    EXPECT_EQ(stillOwn, edgeCurve);
    // Free again, with its tag: it can join another part.
    EXPECT_EQ(GM_PART_add_geoms(other, 1, &added), GM_ERR_OK);
    EXPECT_EQ(GM_PART_remove_geoms(wire, -1, mixed), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &wire);
    GM_ENTITY_delete(1, &other);
}
