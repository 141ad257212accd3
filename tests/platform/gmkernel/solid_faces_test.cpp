// Solids from faces, the plain face hollow, edge smoothness and face
// offsets on sheets, on a 40 x 30 x 20 box and a cylinder on it.
#include "ops_fixture.h"

#include <gmkernel/gm_face_change.h>
#include <gmkernel/gm_solid_faces.h>

#include <cmath>
#include <vector>

using namespace opsfx;

namespace {

// Runs face-level kernel calls on freshly built boxes and checks the results against figures
// worked out by hand. A test picks faces by a point lying on them, passes their tags to the call
// and measures what came out: amount gives a volume for a solid and an area for a face. Each test
// makes its own bodies and takes no tags from the others. Refused calls are checked as well, by
// their error code or by what they leave unchanged.
constexpr double kPi = 3.14159265358979323846;

std::vector<GM_tag_t> Made(int n, GM_tag_t* bodies) { return handed(n, bodies); }

// The box's four sides and top.
std::vector<GM_tag_t> SidesAndTop(GM_tag_t body) {
    // The bottom at z = 0 is left out, so the set is open along its four edges. The x = 0 side
    // comes first.
    return {faceAt(body, 0, 15, 10), faceAt(body, 40, 15, 10), faceAt(body, 20, 0, 10), faceAt(body, 20, 30, 10),
            faceAt(body, 20, 15, 20)};
}

}  // namespace

TEST(SolidFromFaces, OpenSetIsClosedByAFaceOfItsOwn) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 20);
    // an attribute on the top travels with its copy
    GM_tag_t def = 0;
    const int type = GM_ATTDEF_field_int;
    GM_ATTDEF_sf_t sf{};
    sf.name = "solid_faces_test_mark";
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    sf.field_types = &type;
    ASSERT_EQ(GM_ATTDEF_create(&sf, &def), GM_ERR_OK);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(faceAt(body, 20, 15, 20), def, &attrib), GM_ERR_OK);

    const std::vector<GM_tag_t> faces = SidesAndTop(body);
    // local starts at -1 so that the 0 expected below must have been written by the call.
    int n = 0, local = -1;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_FACE_make_solid_bodies(5, faces.data(), GM_make_solid_heal_cap, 1, &n, &bodies, &local), GM_ERR_OK);
    const std::vector<GM_tag_t> made = Made(n, bodies);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(local, 0);
    EXPECT_NEAR(amount(made[0]), 24000, 1e-6);
    // The qualifier is needed: the local vector named faces hides the fixture's function.
    EXPECT_EQ(opsfx::faces(made[0]).size(), 6u);
    EXPECT_EQ(nFaults(made[0]), 0);
    int owners = 0;
    GM_tag_t* with = nullptr;
    ASSERT_EQ(GM_PART_ask_all_attribs(made[0], def, &owners, &with), GM_ERR_OK);
    GM_MEMORY_free(with);
    EXPECT_EQ(owners, 1) << "the top's copy carries the mark, the new bottom none";
    EXPECT_TRUE(alive(faces[0])) << "the source body stays";
}

TEST(SolidFromFaces, OneBodyPerConnectedSetAndRefusals) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 20);
    // two opposite sides share no edge: each set is one plane face, which
    // encloses nothing, so the call fails and makes no body at all
    const GM_tag_t pair[2] = {faceAt(body, 0, 15, 10), faceAt(body, 40, 15, 10)};
    int n = 0, local = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_NE(GM_FACE_make_solid_bodies(2, pair, GM_make_solid_heal_cap, 1, &n, &bodies, &local), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    // an unknown heal token is refused
    const std::vector<GM_tag_t> faces = SidesAndTop(body);
    EXPECT_EQ(GM_FACE_make_solid_bodies(5, faces.data(), 18080, 1, &n, &bodies, &local), GM_ERR_bad_argument);
}

TEST(FaceHollowPlain, HandsOutTheWallOfEachListedFace) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 20);
    const std::vector<GM_tag_t> faces = {faceAt(body, 0, 15, 10), faceAt(body, 40, 15, 10), faceAt(body, 20, 0, 10),
                                         faceAt(body, 20, 30, 10), faceAt(body, 20, 15, 0)};
    // Negative offsets put the walls inside the box, 2 thick. The top is not listed, so it gets no
    // wall.
    const std::vector<double> offsets(faces.size(), -2.0);
    std::vector<GM_tag_t> made(faces.size(), 0);
    ASSERT_EQ(GM_FACE_hollow(5, faces.data(), offsets.data(), 1e-5, nullptr, made.data()), GM_ERR_OK);
    // The cavity is 40 - 2 - 2 = 36 by 30 - 2 - 2 = 26, and 20 - 2 = 18 high because only the
    // bottom takes from the height. That leaves 24000 - 16848 = 7152.
    EXPECT_NEAR(amount(body), 24000 - 36 * 26 * 18, 1e-6);
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], 0);
        EXPECT_TRUE(alive(made[i]));
    }
    // Results stand in the order of the listed faces, so index 4 is the bottom.
    EXPECT_NEAR(amount(made[4]), 36 * 26, 1e-6) << "the bottom's wall";
}

TEST(EdgeSmoothness, CreaseIsNotSmoothTangentJoinIs) {
    const GM_tag_t block = box(0, 0, 0, 40, 30, 20);
    GM_tag_t* edges = nullptr;
    int n = 0;
    ASSERT_EQ(GM_BODY_ask_edges(block, &n, &edges), GM_ERR_OK);
    // Preset to the wrong answer, so a call that wrote nothing would fail the check for 0.
    GM_logical_t smooth = 1;
    EXPECT_EQ(GM_EDGE_is_smooth(edges[0], 1e-9, &smooth), GM_ERR_OK);
    EXPECT_EQ(smooth, 0);
    GM_MEMORY_free(edges);
    EXPECT_EQ(GM_EDGE_is_smooth(block, 1e-9, &smooth), GM_ERR_wrong_class);
    EXPECT_EQ(GM_EDGE_is_smooth(0, std::nan(""), &smooth), GM_ERR_bad_argument);
    // a half round on a block's end: the block's sides run into the
    // cylinder tangentially
    const GM_tag_t base = box(-10, -20, 0, 20, 20, 20);
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &cyl), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(base, 1, &cyl, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
    EXPECT_NEAR(amount(base), 20 * 20 * 20 + kPi * 100 * 20 / 2, 1e-6);
    int tangentEdges = 0;
    ASSERT_EQ(GM_BODY_ask_edges(base, &n, &edges), GM_ERR_OK);
    for (GM_tag_t e : handed(n, edges)) {
        const GM_vector_t c = centre(e);
        // Keeps the edges centred at (10, 0, 10) and (-10, 0, 10), where the cylinder's tangent
        // runs along y like the block's sides.
        if (std::fabs(std::fabs(c.coord[0]) - 10) > 1e-9 || std::fabs(c.coord[1]) > 1e-9) continue;
        if (std::fabs(c.coord[2] - 10) > 1e-9) continue;
        ASSERT_EQ(GM_EDGE_is_smooth(e, 1e-9, &smooth), GM_ERR_OK);
        EXPECT_EQ(smooth, 1);
        ++tangentEdges;
    }
    // Without this count the loop would pass even if no edge matched.
    EXPECT_EQ(tangentEdges, 2);
}

TEST(SheetFaceOffset, EveryFaceByOneDistance) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 20);
    const GM_tag_t top = faceAt(body, 20, 15, 20);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
    const GM_tag_t face = opsfx::faces(sheet).front();
    GM_FACE_change_t r{};
    r.kind = GM_FACE_change_offset_c;
    // The top's normal points up, so -3 takes the sheet from z = 20 to 17.
    r.value.distance = -3;
    int index = 0;
    GM_TOPOL_local_r_t report{};
    ASSERT_EQ(GM_FACE_change(1, &face, &index, 1, &r, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
    EXPECT_TRUE(alive(face)) << "the face keeps its tag";
    EXPECT_NEAR(centre(face).coord[2], 17, 1e-9);
    EXPECT_NEAR(amount(face), 1200, 1e-6);
    // a sheet only part of whose faces move is refused, the sheet unchanged
    const std::vector<GM_tag_t> two = {faceAt(body, 20, 15, 20), faceAt(body, 40, 15, 10)};
    GM_tag_t sheet2 = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two.data(), &sheet2), GM_ERR_OK);
    const GM_tag_t first = opsfx::faces(sheet2).front();
    EXPECT_NE(GM_FACE_change(1, &first, &index, 1, &r, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
    // The sum does not depend on which face is listed first. Had the top gone down with the side
    // trimmed to it, the side would be 30 x 17 = 510 instead of 600.
    EXPECT_NEAR(amount(first) + amount(opsfx::faces(sheet2).back()), 1200 + 600, 1e-6);
}
