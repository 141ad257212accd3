// Bodies written to a text file and read back.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
