// Extension of sheets across laminar edges: areas against closed forms,
// the face and edges keeping their tags, lateral edges, the surface
// continued naturally or along its tangents, refusals leaving the body
// as it was.

#include "ops_fixture.h"

#include <gmkernel/gm_extend.h>

#include <cmath>
#include <limits>

using namespace opsfx;

namespace {

constexpr double kExtPi = 3.14159265358979323846;
// The quarter cylinder r = 20, h = 30 grown 10 across a straight edge: (10 pi + 10) 30.
constexpr double kExtQuarterGrown = (10.0 * kExtPi + 10.0) * 30.0;

// Starts zeroed, so the fields not set here go in as zero. The distance is signed: above zero it
// grows the sheet across the edges, below zero it trims it. The version matters: the refusal test
// sets it to 1 and expects GM_ERR_bad_argument.
GM_BODY_extend_o_t ExtOptions(int shape, double distance) {
    GM_BODY_extend_o_t o{};
    o.o_t_version = 2;
    o.flag = 1;
    o.shape = shape;
    o.token_a = GM_extend_token_a;
    o.distance = distance;
    o.token_b = GM_extend_token_c;
    return o;
}

// Keeps the order the kernel lists the edges in. The refusal tests compare a whole list taken
// before with one taken after, so they would notice a reordering as well as a changed tag.
std::vector<GM_tag_t> ExtEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

// The edge whose centre is nearest the point.
GM_tag_t ExtEdgeAt(GM_tag_t body, double x, double y, double z) {
    // Stays 0 when the body has no edges.
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t e : ExtEdges(body)) {
        const GM_vector_t c = centre(e);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        // Strictly nearer, so of two edges equally far the first listed wins. Aim points should
        // sit clearly closest to one edge's centre.
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best;
}

// A sheet on a surface over a (u0, v0, u1, v1) box.
GM_tag_t ExtSheetOn(GM_tag_t surf, double u0, double v0, double u1, double v1) {
    GM_tag_t body = 0;
    EXPECT_EQ(GM_SURF_make_sheet_body(surf, GM_uvbox_t{{u0, v0, u1, v1}}, &body), GM_ERR_OK);
    return body;
}

// The sheet 40 x 30 in z = 0 ([0, 40] x [0, 30]).
GM_tag_t ExtPlaneSheet() {
    GM_PLANE_sf_t sf{};
    // Origin, then normal along z, then x direction: u runs along x and v along y, so the
    // parameter box can be read as x and y.
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return ExtSheetOn(plane, 0, 0, 40, 30);
}

// The quarter cylinder r = 20 about z from x = 20 (u = 0) to y = 20
// (u = pi/2), z in [0, 30]; as a B-surface when asked.
GM_tag_t ExtQuarterCylinder(bool asBsurf) {
    GM_CYL_sf_t sf{};
    // The last vector puts u = 0 on the x axis, which is why the low straight edge stands at x =
    // 20, y = 0 and the high one at x = 0, y = 20.
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = 20;
    GM_tag_t cyl = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &cyl), GM_ERR_OK);
    const GM_uvbox_t box{{0, 0, kExtPi / 2, 30}};
    if (!asBsurf) return ExtSheetOn(cyl, 0, 0, kExtPi / 2, 30);
    GM_tag_t b = 0;
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(cyl, box, 1e-8, &b, &exact), GM_ERR_OK);
    // The B-surface is cut to its own parameter box, read back from the kernel, rather than to the
    // cylinder's angles and heights.
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    GM_uvbox_t bounds{};
    if (GM_SURF_ask_uvbox(b, &bounds) == GM_ERR_OK) {
        u0 = bounds.param[0], v0 = bounds.param[1], u1 = bounds.param[2], v1 = bounds.param[3];
    }
    return ExtSheetOn(b, u0, v0, u1, v1);
}

// What one extend call gave back. originals[i] and products[i] belong to entries[i]; read the tags
// there and not through the pointers inside the entry, whose arrays are released before the run is
// returned.
struct ExtRun {
    int err = -1;
    int status = 0;
    std::vector<GM_track_entry_t> entries;  // copies, arrays freed
    std::vector<std::vector<GM_tag_t>> originals, products;
};

// Runs one extension and returns its error without asserting on it, so that the same helper serves
// the tests that expect a refusal.
ExtRun ExtExtend(GM_tag_t body, std::vector<GM_tag_t> edges, int shape, double distance) {
    const GM_BODY_extend_o_t o = ExtOptions(shape, distance);
    // Zeroed so that the loop below finds no entries if the call records none.
    GM_track_r_t tracking{};
    GM_BODY_extend_r_t results{};
    ExtRun run;
    run.err = GM_BODY_extend(body, (int)edges.size(), edges.data(), &o, &tracking, &results);
    run.status = results.status;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        run.entries.push_back(e);
        run.originals.emplace_back(e.originals, e.originals + e.n_originals);
        run.products.emplace_back(e.products, e.products + e.n_products);
    }
    // Only after the loop has copied every tag out of the arrays.
    GM_track_r_f(&tracking);
    return run;
}

// Distance of the edge's centre from the z axis. For an edge parallel to z this is the radius it
// stands at; for an arc about z it would be less than the arc's radius.
double ExtAxisDistance(GM_tag_t edge) {
    const GM_vector_t c = centre(edge);
    return std::hypot(c.coord[0], c.coord[1]);
}

int ExtSurfaceClass(GM_tag_t face) {
    GM_tag_t surf = 0;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    int cls = 0;
    EXPECT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
    return cls;
}

// Each case starts from a new 40 x 30 sheet and picks its edges by position before the extension,
// since afterwards the centres have moved. The tags are then followed through it.
TEST(ExtendSheet, PlaneGrowsAcrossItsEdgesForEveryShape) {
    struct Case {
        const char* name;
        bool top, side;
        double distance, area;
        size_t edges;
    };
    // Areas: 40 x 40, 50 x 30, 50 x 40 and 40 x 25. Growing gives 4 + 2 edges, since the unchosen
    // neighbours stay as they are and a new lateral edge continues each. With top and side
    // together there are still only two laterals, because their common corner just moves to (50,
    // 40). Trimming shortens the neighbours and adds none.
    const Case cases[] = {{"top", true, false, 10, 1600, 6},
                          {"side", false, true, 10, 1500, 6},
                          {"top and side", true, true, 10, 2000, 6},
                          {"top trimmed", true, false, -5, 1000, 4}};
    for (int shape : {GM_extend_natural, GM_extend_linear, GM_extend_soft}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " shape " << shape);
            const GM_tag_t sheet = ExtPlaneSheet();
            const GM_tag_t face = faces(sheet).front();
            const GM_tag_t top = ExtEdgeAt(sheet, 20, 30, 0), side = ExtEdgeAt(sheet, 40, 15, 0);
            const GM_tag_t left = ExtEdgeAt(sheet, 0, 15, 0), bottom = ExtEdgeAt(sheet, 20, 0, 0);
            std::vector<GM_tag_t> chosen;
            if (c.top) chosen.push_back(top);
            if (c.side) chosen.push_back(side);
            const ExtRun run = ExtExtend(sheet, chosen, shape, c.distance);
            ASSERT_EQ(run.err, GM_ERR_OK);
            EXPECT_EQ(run.status, GM_replace_done);
            EXPECT_NEAR(amount(face), c.area, 1e-6);
            EXPECT_EQ(faces(sheet), std::vector<GM_tag_t>{face});
            EXPECT_EQ(ExtEdges(sheet).size(), c.edges);
            EXPECT_EQ(nFaults(sheet), 0);
            // the extended edges and their untouched neighbours keep their tags
            for (GM_tag_t e : {top, side, left, bottom}) EXPECT_TRUE(contains(ExtEdges(sheet), e));
            const double topY = c.top ? 30 + c.distance : 30, sideX = c.side ? 40 + c.distance : 40;
            EXPECT_NEAR(centre(top).coord[1], topY, 1e-7);
            EXPECT_NEAR(centre(side).coord[0], sideX, 1e-7);
            // Growth leaves the left edge at its length of 30, centre 15, as the lateral is an
            // edge of its own. Trimming by 5 shortens it to 25, centre 12.5.
            EXPECT_NEAR(centre(left).coord[1], c.distance < 0 ? 0.5 * topY : 15, 1e-7);
            // one record per successor, one per lateral (from the side it continues), one for the face
            int successors = 0, laterals = 0;
            for (size_t i = 0; i < run.entries.size(); ++i) {
                const GM_track_entry_t& e = run.entries[i];
                if (e.cls == GM_CLASS_edge && e.track == GM_track_modified) {
                    ++successors;
                    // The same tags on both sides of the record: the edge was moved, not replaced.
                    EXPECT_EQ(run.originals[i], run.products[i]);
                }
                if (e.track == GM_track_created) {
                    ++laterals;
                    ASSERT_EQ(run.products[i].size(), 1u);
                    EXPECT_TRUE(contains(ExtEdges(sheet), run.products[i][0]));
                    // A lateral is recorded as coming from the neighbour it continues, never from
                    // one of the edges asked for.
                    EXPECT_FALSE(contains(chosen, run.originals[i][0]));
                    // Every case that creates laterals grows by 10, so their length can be a
                    // constant here.
                    EXPECT_NEAR(amount(run.products[i][0]), 10, 1e-7);
                }
            }
            EXPECT_EQ(successors, (int)chosen.size());
            EXPECT_EQ(laterals, c.distance > 0 ? 2 : 0);
        }
    }
}

// Natural growth goes on round the cylinder, 10 of arc being 0.5 radian at radius 20; the other
// shapes leave along the tangent. Both add a strip of 10 x 30, so the area expected is the same,
// 1242.48, and it is the distance from the axis that tells them apart.
TEST(ExtendSheet, QuarterCylinderAcrossItsStraightEdge) {
    struct Case {
        const char* name;
        bool bsurf;
        int shape;
        double farFromAxis, area, areaTolerance;
    };
    // The far edge stands at (-10, 20), and sqrt(100 + 400) = 22.361.
    const double tangentReach = std::hypot(20.0, 10.0);  // 22.361
    const Case cases[] = {{"natural", false, GM_extend_natural, 20, kExtQuarterGrown, 1e-6},
                          {"linear", false, GM_extend_linear, tangentReach, kExtQuarterGrown, 3},
                          {"soft", false, GM_extend_soft, tangentReach, kExtQuarterGrown, 3},
                          {"natural on the B-surface", true, GM_extend_natural, 20, kExtQuarterGrown, 1e-3},
                          {"linear on the B-surface", true, GM_extend_linear, tangentReach, kExtQuarterGrown, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t sheet = ExtQuarterCylinder(c.bsurf);
        const GM_tag_t face = faces(sheet).front();
        ASSERT_NEAR(amount(face), 10 * kExtPi * 30, 1e-5);
        const GM_tag_t straight = ExtEdgeAt(sheet, 0, 20, 15);
        const ExtRun run = ExtExtend(sheet, {straight}, c.shape, 10);
        ASSERT_EQ(run.err, GM_ERR_OK);
        EXPECT_NEAR(amount(face), c.area, c.areaTolerance);
        EXPECT_NEAR(ExtAxisDistance(straight), c.farFromAxis, 1e-5);
        // The axis distance alone would also fit a point elsewhere on that circle; the two
        // coordinates fix the direction of growth.
        if (c.shape != GM_extend_natural) {
            // along the tangent at (0, 20): the far edge runs through (-10, 20)
            EXPECT_NEAR(centre(straight).coord[0], -10, 1e-5);
            EXPECT_NEAR(centre(straight).coord[1], 20, 1e-5);
        }
        EXPECT_EQ(ExtEdges(sheet).size(), 6u);
        EXPECT_EQ(nFaults(sheet), 0);
        // The natural shape needs no new kind of surface: an analytic cylinder has to stay one.
        if (!c.bsurf && c.shape == GM_extend_natural) {
            EXPECT_EQ(ExtSurfaceClass(face), GM_CLASS_cyl);
        }
    }
}

// The growth here runs along the cylinder's straight generators, where the tangent and the surface
// itself coincide. So every shape must give a cylinder 40 high, area 10 pi 40 = 1256.64.
TEST(ExtendSheet, QuarterCylinderAcrossItsArcAlikeForEveryShape) {
    for (bool bsurf : {false, true}) {
        for (int shape : {GM_extend_natural, GM_extend_linear, GM_extend_soft}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << (bsurf ? " B-surface" : ""));
            const GM_tag_t sheet = ExtQuarterCylinder(bsurf);
            const GM_tag_t face = faces(sheet).front();
            const double c45 = 20 * std::cos(kExtPi / 4);
            // The centroid of a quarter arc lies inside it, at 2 sqrt(2) / pi = 0.9003 of the
            // radius, so the aim is at 18 from the axis and not at 20.
            const GM_tag_t arc = ExtEdgeAt(sheet, 0.9 * c45, 0.9 * c45, 30);
            ASSERT_EQ(ExtExtend(sheet, {arc}, shape, 10).err, GM_ERR_OK);
            EXPECT_NEAR(amount(face), 10 * kExtPi * 40, 1e-4);
            EXPECT_NEAR(centre(arc).coord[2], 40, 1e-6);
            EXPECT_EQ(nFaults(sheet), 0);
        }
    }
}

// A quarter of a cone opening upwards at 45 degrees, radius 10 at z = 0, the
// generator running 5 (v in [0, 5]): its bottom arc moved down the
// generators; through the apex (14.142 down) it folds and is refused.
TEST(ExtendSheet, ConeAlongItsGeneratorsStopsShortOfTheApex) {
    // The radius along a generator is 10 + v sin45, which reaches zero at v = -14.142.
    GM_CONE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = 10;
    sf.sin_half_angle = std::sqrt(0.5);
    sf.cos_half_angle = std::sqrt(0.5);
    GM_tag_t cone = 0;
    ASSERT_EQ(GM_CONE_create(&sf, &cone), GM_ERR_OK);
    // area over v in [a, b]: (pi/2) (10 (b - a) + sin45 (b^2 - a^2) / 2)
    auto coneArea = [](double a, double b) { return kExtPi / 2 * (10 * (b - a) + std::sqrt(0.5) * (b * b - a * a) / 2); };
    const GM_tag_t sheet = ExtSheetOn(cone, 0, 0, kExtPi / 2, 5);
    const GM_tag_t face = faces(sheet).front();
    ASSERT_NEAR(amount(face), coneArea(0, 5), 1e-6);
    const double c45 = 10 * std::cos(kExtPi / 4);
    const GM_tag_t bottom = ExtEdgeAt(sheet, 0.9 * c45, 0.9 * c45, 0);
    // 20 is more than the 14.142 to the apex. The same sheet is used again below, so the area
    // check in between also shows that the refusal left it fit for the next call.
    EXPECT_EQ(ExtExtend(sheet, {bottom}, GM_extend_natural, 20).err, GM_ERR_replace_failed);
    EXPECT_NEAR(amount(face), coneArea(0, 5), 1e-6);
    ASSERT_EQ(ExtExtend(sheet, {bottom}, GM_extend_natural, 5).err, GM_ERR_OK);
    // Over [-5, 5] the quadratic term cancels, leaving pi/2 times 100.
    EXPECT_NEAR(amount(face), coneArea(-5, 5), 1e-6);  // 157.080
    // Moving 5 down a 45 degree generator lowers the arc by 5 sin45 = 3.536.
    EXPECT_NEAR(centre(bottom).coord[2], -5 * std::sqrt(0.5), 1e-6);
    EXPECT_EQ(nFaults(sheet), 0);
}

// Two faces of a box (top and front) sharing an edge: the top grows along
// the shared edge's line, the front stays as it was.
TEST(ExtendSheet, FaceBesideAnInteriorEdgeGrowsAlongIt) {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t two[2] = {faceAt(b, 5, 5, 1), faceAt(b, 5, 0, 0.5)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
    // Looked up again on the sheet by position, since the tags in two were taken from the box.
    const GM_tag_t top = faceAt(sheet, 5, 5, 1), front = faceAt(sheet, 5, 0, 0.5);
    const GM_tag_t shared = ExtEdgeAt(sheet, 5, 0, 1);
    const GM_tag_t beside = ExtEdgeAt(sheet, 10, 5, 1);
    ASSERT_EQ(ExtExtend(sheet, {beside}, GM_extend_natural, 5).err, GM_ERR_OK);
    // 15 x 10 for the top. The shared edge must still measure 10: the stretch from x = 10 to 15
    // borders the top alone and cannot be part of an edge the front also uses.
    EXPECT_NEAR(amount(top), 150, 1e-7);
    EXPECT_NEAR(amount(front), 10, 1e-7);
    EXPECT_NEAR(amount(shared), 10, 1e-7);
    EXPECT_EQ(faces(sheet).size(), 2u);
    EXPECT_EQ(nFaults(sheet), 0);
    // the interior edge is still shared by both faces
    int n = 0;
    GM_tag_t* f = nullptr;
    ASSERT_EQ(GM_EDGE_ask_faces(shared, &n, &f), GM_ERR_OK);
    EXPECT_EQ(handed(n, f).size(), 2u);
}

// Both faces beside an interior edge growing past its end would each
// continue it on their own (a slit): refused, the sheet as it was.
TEST(ExtendSheet, TwoFacesGrowingPastOneInteriorEdgeAreRefused) {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t two[2] = {faceAt(b, 5, 5, 1), faceAt(b, 5, 0, 0.5)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
    const GM_tag_t top = faceAt(sheet, 5, 5, 1), front = faceAt(sheet, 5, 0, 0.5);
    const std::vector<GM_tag_t> before = ExtEdges(sheet);
    // The two chosen edges meet at (10, 0, 1), where the shared edge ends, so both faces would run
    // on along the same line from x = 10 to 15.
    const ExtRun run = ExtExtend(sheet, {ExtEdgeAt(sheet, 10, 5, 1), ExtEdgeAt(sheet, 10, 0, 0.5)}, GM_extend_natural, 5);
    EXPECT_EQ(run.err, GM_ERR_replace_failed);
    EXPECT_NEAR(amount(top), 100, 1e-7);
    EXPECT_NEAR(amount(front), 10, 1e-7);
    EXPECT_EQ(ExtEdges(sheet), before);
}

// One sheet serves all the cases in turn, so a change left behind by any refusal also shows in
// those after it.
TEST(ExtendSheet, RefusalsLeaveTheSheetAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GM_tag_t sheet = ExtPlaneSheet();
    const GM_tag_t face = faces(sheet).front();
    const GM_tag_t top = ExtEdgeAt(sheet, 20, 30, 0);
    const std::vector<GM_tag_t> before = ExtEdges(sheet);
    // A twin in the same place, so only its owner can be the reason for the refusal.
    const GM_tag_t other = ExtEdgeAt(ExtPlaneSheet(), 20, 30, 0);
    struct Case {
        const char* name;
        std::vector<GM_tag_t> edges;
        double distance;
        int err;
    };
    // Bad input is told apart from a failed operation: a trim of 30 is a valid distance, but it
    // takes the whole height of the sheet and leaves no face, so it fails as a replacement.
    const Case cases[] = {{"zero", {top}, 0.0, GM_ERR_bad_argument},
                          {"not finite", {top}, nan, GM_ERR_bad_argument},
                          {"beyond the size box", {top}, 1e9, GM_ERR_bad_argument},
                          {"an edge twice", {top, top}, 5, GM_ERR_bad_argument},
                          {"an edge of another sheet", {other}, 5, GM_ERR_bad_argument},
                          {"a face", {face}, 5, GM_ERR_wrong_class},
                          {"trim past the opposite edge", {top}, -30, GM_ERR_replace_failed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtRun run = ExtExtend(sheet, c.edges, GM_extend_natural, c.distance);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, GM_replace_failed);
        EXPECT_NEAR(amount(face), 1200, 1e-7);
        EXPECT_EQ(ExtEdges(sheet), before);
    }
    // One field is spoiled at a time, the rest being as in the calls that succeed. These calls
    // also pass null for both result structures.
    GM_BODY_extend_o_t o = ExtOptions(GM_extend_natural, 5);
    o.shape = 183;
    EXPECT_EQ(GM_BODY_extend(sheet, 1, &top, &o, nullptr, nullptr), GM_ERR_bad_argument);
    o = ExtOptions(GM_extend_natural, 5);
    o.o_t_version = 1;
    EXPECT_EQ(GM_BODY_extend(sheet, 1, &top, &o, nullptr, nullptr), GM_ERR_bad_argument);
}

// The first two are refused as arguments, because the edge is not a laminar one. The holed sheet's
// edge is accepted as an argument and the replacement itself fails.
TEST(ExtendSheet, InteriorEdgesSolidsAndHoledFacesAreRefused) {
    // an edge between the two faces of a sheet
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t two[2] = {faceAt(b, 5, 5, 1), faceAt(b, 5, 0, 0.5)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
    EXPECT_EQ(ExtExtend(sheet, {ExtEdgeAt(sheet, 5, 0, 1)}, GM_extend_natural, 5).err, GM_ERR_bad_argument);
    // a solid's edge
    const GM_tag_t solid = box(0, 0, 0, 10, 10, 1);
    EXPECT_EQ(ExtExtend(solid, {ExtEdgeAt(solid, 5, 0, 1)}, GM_extend_natural, 5).err, GM_ERR_bad_argument);
    EXPECT_NEAR(amount(solid), 100, 1e-7);
    // a sheet with a hole is no four-sided patch
    GM_tag_t holed = 0;
    ASSERT_EQ(GM_TEST_make_sheet(20, 10, 2, &holed), GM_ERR_OK);
    const GM_tag_t holedFace = faces(holed).front();
    const double area = amount(holedFace);
    GM_tag_t outer = 0;
    // Takes the longest edge as one of the outer boundary; among equal lengths the first listed is
    // kept.
    double longest = 0;
    for (GM_tag_t e : ExtEdges(holed))
        if (amount(e) > longest) longest = amount(e), outer = e;
    const ExtRun run = ExtExtend(holed, {outer}, GM_extend_natural, 5);
    EXPECT_EQ(run.err, GM_ERR_replace_failed);
    EXPECT_NEAR(amount(holedFace), area, 1e-9);
}

}  // namespace

// Across the straight edge at the low end of the cylinder's u (x = 20, u =
// 0) the natural shape continues to u = -0.5: the new edges' curves on the
// surface keep those running coordinates though their circles take the
// range 2 pi - 0.5 .. 2 pi.
TEST(ExtendSheet, QuarterCylinderAcrossItsLowStraightEdge) {
    for (int shape : {GM_extend_natural, GM_extend_linear, GM_extend_soft}) {
        SCOPED_TRACE(shape);
        const GM_tag_t sheet = ExtQuarterCylinder(false);
        const GM_tag_t face = faces(sheet).front();
        // The edge at u = 0, so growth runs towards negative u: by 10 / 20 = 0.5 radian for the
        // natural shape, or straight along the tangent to (20, -10) for the others, again 22.361
        // from the axis.
        const GM_tag_t straight = ExtEdgeAt(sheet, 20, 0, 15);
        const ExtRun run = ExtExtend(sheet, {straight}, shape, 10);
        ASSERT_EQ(run.err, GM_ERR_OK);
        EXPECT_NEAR(amount(face), kExtQuarterGrown, shape == GM_extend_natural ? 1e-6 : 3);
        EXPECT_NEAR(ExtAxisDistance(straight), shape == GM_extend_natural ? 20 : std::hypot(20.0, 10.0), 1e-5);
        EXPECT_EQ(ExtEdges(sheet).size(), 6u);
        EXPECT_EQ(nFaults(sheet), 0);
    }
}
