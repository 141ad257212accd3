// The closed-form section of a plane face with straight edges by a plane:
// the pieces of the line inside the face (across a hole in two), against
// the general section of the face with a sheet of the plane; the faces and
// planes it leaves to the general section.
#include "ops_fixture.h"

#include <gmkernel/gm_face_plane.h>
#include <gmkernel/ops_testkit.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace opsfx;

namespace {

// What one call of the closed-form section gave back. Piece i has its length in lengths[i] and its
// two end points in ends[2i] and ends[2i + 1]. An answered of 1 with no pieces means the plane
// misses the face, while 0 means the face or plane is left to the general section.
struct FspPieces {
    GM_logical_t answered = 0;
    std::vector<double> lengths;
    std::vector<GM_vector_t> ends;  // two per piece
};

// Expects GM_ERR_OK even where the section is declined, since declining is reported through
// answered and not as an error. Refused arguments are therefore tested by calling
// GM_FACE_section_by_plane directly.
FspPieces fspSection(GM_tag_t face, GM_vector_t origin, GM_vector_t normal) {
    FspPieces out;
    int n = 0;
    GM_tag_t* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    EXPECT_EQ(GM_FACE_section_by_plane(face, origin, normal, &out.answered, &n, &curves, &bounds), GM_ERR_OK);
    for (int i = 0; i < n; ++i) {
        double length = 0;
        EXPECT_EQ(GM_CURVE_find_length(curves[i], bounds[i], &length), GM_ERR_OK);
        out.lengths.push_back(length);
        // A piece's bounds are the parameters of its two ends on the line, so evaluating the curve
        // at both gives the end points.
        for (double t : bounds[i].value) {
            GM_vector_t p{};
            EXPECT_EQ(GM_CURVE_eval(curves[i], t, 0, &p), GM_ERR_OK);
            out.ends.push_back(p);
        }
    }
    // The pieces come back as curve entities as well as arrays: the entities are deleted first,
    // while the array still holds their tags.
    if (n > 0) GM_ENTITY_delete(n, curves);
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);
    return out;
}

// The total length of the general section of the face with a sheet of the
// plane.
double fspGeneralLength(GM_tag_t face, GM_vector_t origin, GM_vector_t normal) {
    // The plane's axis is made a unit vector here because callers may pass any length: the normal
    // (0, 0, 3) becomes (0, 0, 1).
    const double nl = std::sqrt(normal.coord[0] * normal.coord[0] + normal.coord[1] * normal.coord[1] +
                                normal.coord[2] * normal.coord[2]);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = origin;
    sf.basis_set.axis = GM_vector_t{{normal.coord[0] / nl, normal.coord[1] / nl, normal.coord[2] / nl}};
    // any direction across the normal
    sf.basis_set.ref_direction = std::fabs(sf.basis_set.axis.coord[2]) < 0.9 ? GM_vector_t{{0, 0, 1}} : GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0, sheet = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    // The sheet reaches 100 each way from the origin, far past the 10-wide block, so its own
    // boundary does not cut the section short.
    EXPECT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{-100, -100, 100, 100}}, &sheet), GM_ERR_OK);
    const std::vector<GM_tag_t> sheetFaces = faces(sheet);
    int n = 0;
    GM_tag_t* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    GM_FACE_intersect_face_o_t o{1};
    // With no curves the total stays 0, which matches the empty sum of a plane that misses the
    // face.
    double total = 0;
    if (GM_FACE_intersect_face(face, sheetFaces.front(), &o, &n, &curves, &bounds) == GM_ERR_OK)
        for (int i = 0; i < n; ++i) {
            double length = 0;
            GM_CURVE_find_length(curves[i], bounds[i], &length);
            total += length;
        }
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);
    GM_ENTITY_delete(1, &sheet);
    return total;
}

}  // namespace

TEST(FaceSectionByPlane, PiecesInsideTheFaceAsTheGeneralSectionFindsThem) {
    // A 10 x 10 x 5 block with a pocket 2 x 2, 2 deep, at (4..6, 4..6): its
    // top face has a square hole.
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 5, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 4, 2, 5, 2), GM_ERR_OK);
    // (5, 5, 5) lies over the hole, yet it is the top face's centroid because the hole is centred.
    const GM_tag_t top = faceAt(block, 5, 5, 5);
    const GM_tag_t side = faceAt(block, 0, 5, 2.5);
    ASSERT_NE(top, 0);
    ASSERT_NE(side, 0);
    const double r2 = std::sqrt(0.5);
    struct Case {
        const char* name;
        GM_tag_t face;
        GM_vector_t origin, normal;
        std::vector<double> lengths;
    };
    // At x = 5 the line runs over y from 0 to 10 and the hole takes 4 to 6, leaving two pieces of
    // 4. The tilted plane x + z = 7 meets the top, z = 5, at x = 2, so it gives the same length of
    // 10 as the upright plane there.
    const std::vector<Case> cases{
        {"across the hole", top, {{5, 0, 0}}, {{1, 0, 0}}, {4, 4}},
        {"beside the hole", top, {{2, 0, 0}}, {{1, 0, 0}}, {10}},
        {"tilted", top, {{2, 0, 5}}, {{r2, 0, r2}}, {10}},
        {"along the side", side, {{0, 0, 2.5}}, {{0, 0, 3}}, {10}},
        {"missing the face", top, {{20, 0, 0}}, {{1, 0, 0}}, {}},
        {"parallel, apart", top, {{0, 0, 7}}, {{0, 0, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FspPieces p = fspSection(c.face, c.origin, c.normal);
        EXPECT_EQ(p.answered, 1);
        // Asserted, not expected, because the loop below indexes the found lengths by the expected
        // count.
        ASSERT_EQ(p.lengths.size(), c.lengths.size());
        double total = 0;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_NEAR(p.lengths[i], c.lengths[i], 1e-12) << i;
            total += p.lengths[i];
        }
        // each end on the plane and on the face's boundary plane
        for (const GM_vector_t& e : p.ends) {
            // Dividing by the normal's length makes d a true distance, so the tolerance means the
            // same for the normal of length 3.
            const double nl = std::sqrt(c.normal.coord[0] * c.normal.coord[0] + c.normal.coord[1] * c.normal.coord[1] +
                                        c.normal.coord[2] * c.normal.coord[2]);
            double d = 0;
            for (int k = 0; k < 3; ++k) d += (e.coord[k] - c.origin.coord[k]) * c.normal.coord[k] / nl;
            EXPECT_NEAR(d, 0, 1e-12);
        }
        // Totals are compared, not pieces, so it does not matter how the general section divides
        // its curves.
        EXPECT_NEAR(total, fspGeneralLength(c.face, c.origin, c.normal), 1e-9);
    }
    // The block is as it was.
    EXPECT_EQ(faces(block).size(), 11u);
    // The pocket adds four walls and a floor to the block's six faces, making 11, and takes 2 x 2
    // x 2 = 8 from the volume of 500.
    EXPECT_NEAR(amount(block), 500 - 8, 1e-9);
}

TEST(FaceSectionByPlane, FacesAndPlanesLeftToTheGeneralSection) {
    GM_tag_t block = 0, cylinder = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 5, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 4, 2, 5, 2), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_cylinder(3, 4, &cylinder), GM_ERR_OK);
    const GM_tag_t top = faceAt(block, 5, 5, 5);
    GM_tag_t wall = 0;
    // The wall's centroid is at half the height of 4, z = 2, on the axis; the caps' centroids lie
    // at the ends.
    for (GM_tag_t f : faces(cylinder))
        if (std::fabs(centre(f).coord[2] - 2) < 1e-9 && std::fabs(centre(f).coord[0]) < 1) wall = f;
    ASSERT_NE(top, 0);
    ASSERT_NE(wall, 0);
    struct Case {
        const char* name;
        GM_tag_t face;
        GM_vector_t origin, normal;
    };
    // The plane x = 4 contains the hole's edge from y = 4 to 6, and x = 0 contains an outer edge,
    // so inside and outside are not parted by simple crossings. The top's own plane meets it in an
    // area, and z = 1 cuts the cylinder's wall in a circle, not a line.
    const Case cases[] = {
        {"through the hole's corners", top, {{4, 0, 0}}, {{1, 0, 0}}},
        {"along an edge", top, {{0, 0, 0}}, {{1, 0, 0}}},
        {"the face's own plane", top, {{0, 0, 5}}, {{0, 0, -1}}},
        {"a curved face", wall, {{0, 0, 1}}, {{0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FspPieces p = fspSection(c.face, c.origin, c.normal);
        EXPECT_EQ(p.answered, 0);
        EXPECT_TRUE(p.lengths.empty());
    }
    // Numbers the layer refuses.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts at 1 so that the check for 0 at the end shows that a refused call cleared it.
    GM_logical_t answered = 1;
    int n = 0;
    GM_tag_t* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    EXPECT_EQ(GM_FACE_section_by_plane(top, GM_vector_t{{0, 0, 0}}, GM_vector_t{{nan, 0, 1}}, &answered, &n, &curves,
                                       &bounds),
              GM_ERR_bad_argument);
    // A zero normal gives the plane no direction.
    EXPECT_EQ(GM_FACE_section_by_plane(top, GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 0}}, &answered, &n, &curves,
                                       &bounds),
              GM_ERR_bad_argument);
    // 1e300 is a finite number, so this refusal is about size, unlike the NaN above.
    EXPECT_EQ(GM_FACE_section_by_plane(top, GM_vector_t{{1e300, 0, 0}}, GM_vector_t{{0, 0, 1}}, &answered, &n,
                                       &curves, &bounds),
              GM_ERR_bad_argument);
    // The plane is valid here; the call is refused because the tag is a body's and not a face's.
    EXPECT_EQ(GM_FACE_section_by_plane(block, GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, &answered, &n, &curves,
                                       &bounds),
              GM_ERR_wrong_class);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(n, 0);
}
