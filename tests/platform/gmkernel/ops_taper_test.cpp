// Tapering faces: the sense convention, references (plane, hinge edge,
// inclined hinge, curved neutral surface),
// tags and tracking, statuses, and re-sharing of curves.

#include <gmkernel/gm_taper.h>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {


// The four side faces of a block 40 x 30 x 10 at the origin.
std::vector<GM_tag_t> sides(GM_tag_t block) {
    return {faceAt(block, 0, 15, 5), faceAt(block, 40, 15, 5), faceAt(block, 20, 0, 5), faceAt(block, 20, 30, 5)};
}

// The edge of a face whose centre lies at height z.
GM_tag_t edgeAtZ(GM_tag_t face, double z) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_FACE_ask_edges(face, &n, &a), GM_ERR_OK);
    for (GM_tag_t e : handed(n, a))
        if (std::abs(centre(e).coord[2] - z) < 1e-9) return e;
    return 0;
}

GM_FACE_taper_o_t options() {
    GM_FACE_taper_o_t o{};
    o.o_t_version = 7;
    o.merge_face = 1;
    o.check_fa_fa = GM_check_fa_fa_yes_c;
    o.method = GM_taper_method_isocline_c;
    o.token_a = GM_taper_token_a;
    o.token_b = GM_taper_token_b;
    o.token_c = GM_taper_token_c;
    return o;
}

int taper(const std::vector<GM_tag_t>& faces, const std::vector<GM_tag_t>& refs, double dz, double angle,
          GM_track_r_t* tracking = nullptr, int* status = nullptr) {
    const GM_FACE_taper_o_t o = options();
    GM_TOPOL_local_r_t r{};
    const int err = GM_FACE_taper((int)faces.size(), faces.data(), refs.data(), GM_vector_t{{0, 0, dz}}, angle, 1e-6,
                                  &o, tracking, &r);
    if (status) *status = r.status;
    return err;
}

}  // namespace

// A positive angle narrows the body along the direction; a negative one,
// or the opposite direction, widens it.
TEST(OpsTaper, SenseConventionOnABlock) {
    const double k = std::tan(5 * kDeg);
    const double narrow = 12000 - 2 * k * 70 * 50 + 4 * k * k * 1000 / 3;  // 11397.785
    const double wide = 12000 + 2 * k * 70 * 50 + 4 * k * k * 1000 / 3;    // 12622.626
    struct Case {
        const char* name;
        double dz, angle, volume;
    } cases[] = {{"up_positive", 1, 5 * kDeg, narrow}, {"down_positive", -1, 5 * kDeg, wide},
                 {"up_negative", 1, -5 * kDeg, wide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
        const auto f = sides(block);
        const GM_tag_t p = levelPlane(0);
        int status = 0;
        GM_track_r_t tr{};
        ASSERT_EQ(taper(f, {p, p, p, p}, c.dz, c.angle, &tr, &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(block), c.volume, 1e-3);
        EXPECT_NEAR(narrow, 11397.785, 1e-3);
        EXPECT_EQ(nFaults(block), 0);
        const auto now = faces(block);
        EXPECT_EQ(now.size(), 6u);
        for (GM_tag_t t : f) EXPECT_TRUE(contains(now, t));  // the faces keep their tags
        // every tapered face is reported modified
        int modified = 0;
        for (int i = 0; i < tr.n_entries; ++i)
            if (tr.entries[i].track == GM_track_modified && contains(f, tr.entries[i].products[0])) ++modified;
        EXPECT_EQ(modified, 4);
        GM_track_r_f(&tr);
    }
}

// Faces split at z = 5: the halves tapered opposite ways about the plane
// z = 5 in two calls, and about their hinge edges.
TEST(OpsTaper, SplitHalvesAboutPlaneAndHingeEdges) {
    const double k = std::tan(5 * kDeg);
    for (bool byEdges : {false, true}) {
        SCOPED_TRACE(byEdges ? "edges" : "plane");
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
        // split the four sides at z = 5
        GM_tag_t cutter = levelPlane(5);
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_SURF_make_sheet_body(cutter, GM_uvbox_t{{-50, -50, 50, 50}}, &sheet), GM_ERR_OK);
        GM_track_r_t imp{};
        ASSERT_EQ(GM_BODY_imprint_body(block, sheet, nullptr, &imp), GM_ERR_OK);
        GM_imprint_r_f(&imp);
        ASSERT_EQ(faces(block).size(), 10u);
        std::vector<GM_tag_t> low, high, lowRef, highRef;
        const GM_tag_t p = levelPlane(5);
        for (GM_tag_t f : faces(block)) {
            const GM_vector_t c = centre(f);
            if (std::abs(c.coord[2] - 2.5) < 1e-6) low.push_back(f);
            if (std::abs(c.coord[2] - 7.5) < 1e-6) high.push_back(f);
        }
        ASSERT_EQ(low.size(), 4u);
        ASSERT_EQ(high.size(), 4u);
        for (GM_tag_t f : low) lowRef.push_back(byEdges ? edgeAtZ(f, 5) : p);
        for (GM_tag_t f : high) highRef.push_back(byEdges ? edgeAtZ(f, 5) : p);
        // each half narrows away from the plane
        ASSERT_EQ(taper(low, lowRef, -1, 5 * kDeg), GM_ERR_OK);
        ASSERT_EQ(taper(high, highRef, 1, 5 * kDeg), GM_ERR_OK);
        const double half = 5 * 100 - 2 * k * 20 * 12.5 + 4 * k * k * 125 / 3;
        EXPECT_NEAR(amount(block), 2 * half, 1e-3);  // 915.063
        EXPECT_NEAR(2 * half, 915.063, 1e-3);
        EXPECT_EQ(nFaults(block), 0);
        for (GM_tag_t t : low) EXPECT_TRUE(alive(t));
    }
}

// Statuses, and a failed taper leaves the body as it was.
TEST(OpsTaper, StatusesAndFailureLeavesBody) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
    const auto f = sides(block);
    const GM_tag_t p = levelPlane(0);
    const std::vector<GM_tag_t> refs{p, p, p, p};
    EXPECT_EQ(taper(f, refs, 1, std::nan("")), GM_ERR_bad_argument);
    EXPECT_EQ(taper(f, refs, 1, M_PI / 2), GM_ERR_bad_argument);
    EXPECT_EQ(taper(f, refs, 0, 5 * kDeg), GM_ERR_bad_argument);
    EXPECT_EQ(taper({}, {}, 1, 5 * kDeg), GM_ERR_bad_argument);
    // a cylinder meeting the face along a line of the draw direction
    GM_CYL_sf_t cs{};
    cs.basis_set.axis = GM_vector_t{{0, 0, 1}};
    cs.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    cs.radius = 3;
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_CYL_create(&cs, &cyl), GM_ERR_OK);
    EXPECT_EQ(taper({f[0]}, {cyl}, 1, 5 * kDeg), GM_ERR_taper_reference);
    // a vertical edge is no hinge for a vertical draw
    const GM_tag_t vertical = edgeAtZ(f[0], 5);
    ASSERT_NE(vertical, 0);
    EXPECT_EQ(taper({f[0]}, {vertical}, 1, 5 * kDeg), GM_ERR_taper_reference);
    // a thin fin whose sides would cross: refused, body unchanged
    GM_tag_t fin = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 30, 40, &fin), GM_ERR_OK);
    const std::vector<GM_tag_t> finSides{faceAt(fin, 0, 15, 20), faceAt(fin, 1, 15, 20)};
    const auto before = faces(fin);
    const double v = amount(fin);
    int status = 0;
    EXPECT_NE(taper(finSides, {levelPlane(0), levelPlane(0)}, 1, 10 * kDeg, nullptr, &status), GM_ERR_OK);
    EXPECT_EQ(status, GM_replace_failed);
    EXPECT_EQ(faces(fin), before);
    EXPECT_NEAR(amount(fin), v, 1e-9);
}

// Edges made on copies of one curve share one curve object again; the body
// stays valid and keeps its tags.
TEST(OpsTaper, ShareGeomKeepsBodyAndTags) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const auto before = faces(block);
    int shared = -1;
    ASSERT_EQ(GM_BODY_share_geom(block, 1, &shared), GM_ERR_OK);
    EXPECT_GE(shared, 0);
    EXPECT_EQ(faces(block), before);
    EXPECT_NEAR(amount(block), 1000, 1e-9);
    EXPECT_EQ(nFaults(block), 0);
}

// Neutral lines that are no plane square to the direction. The front face
// (y = 0) of a 40 x 30 x 10 block: about its bottom edge for a draw along
// (1, 0, 1) (a 3-D hinge: the face turns about the edge until it makes 5
// degrees with the direction, tilting by phi with sin(phi) = sqrt(2) sin(5));
// about a cylinder along x (axis y = -6, z = 12, radius 10) that meets the
// face at z = 4 for a draw along z.
TEST(OpsTaper, InclinedHingeAndCurvedNeutralSurface) {
    const double phi = std::asin(std::sqrt(2.0) * std::sin(5 * kDeg));
    struct Case {
        const char* name;
        bool cylinder;
        GM_vector_t direction;
        double volume;
    } cases[] = {
        {"inclinedHinge", false, GM_vector_t{{1, 0, 1}}, 12000 - 2000 * std::tan(phi)},
        {"curvedNeutralSurface", true, GM_vector_t{{0, 0, 1}}, 12000 - 400 * std::tan(5 * kDeg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
        const GM_tag_t front = sides(block)[2];
        GM_tag_t ref = edgeAtZ(front, 0);
        if (c.cylinder) {
            GM_CYL_sf_t cs{};
            cs.basis_set.location = GM_vector_t{{0, -6, 12}};
            cs.basis_set.axis = GM_vector_t{{1, 0, 0}};
            cs.basis_set.ref_direction = GM_vector_t{{0, 1, 0}};
            cs.radius = 10;
            ASSERT_EQ(GM_CYL_create(&cs, &ref), GM_ERR_OK);
        }
        ASSERT_NE(ref, 0);
        const GM_FACE_taper_o_t o = options();
        GM_TOPOL_local_r_t r{};
        ASSERT_EQ(GM_FACE_taper(1, &front, &ref, c.direction, 5 * kDeg, 1e-6, &o, nullptr, &r), GM_ERR_OK);
        EXPECT_EQ(r.status, GM_replace_done);
        EXPECT_NEAR(amount(block), c.volume, 1e-3);
        EXPECT_EQ(faces(block).size(), 6u);
        EXPECT_EQ(nFaults(block), 0);
        // the face now makes 5 degrees with the direction
        GM_tag_t surf = 0;
        GM_logical_t sense = 1;
        GM_PLANE_sf_t sf{};
        ASSERT_EQ(GM_FACE_ask_oriented_surf(front, &surf, &sense), GM_ERR_OK);
        ASSERT_EQ(GM_PLANE_ask(surf, &sf), GM_ERR_OK);
        GM_vector_t n = sf.basis_set.axis;
        if (!sense)
            for (double& k : n.coord) k = -k;
        const double len = std::sqrt(c.direction.coord[0] * c.direction.coord[0] +
                                     c.direction.coord[2] * c.direction.coord[2]);
        EXPECT_NEAR((n.coord[0] * c.direction.coord[0] + n.coord[2] * c.direction.coord[2]) / len,
                    std::sin(5 * kDeg), 1e-9);
    }
}

// Step drafts on a 40 x 30 x 10 block whose sides are split at z = 5: the
// lower halves, listed under the plane z = 0 and under their top edges,
// turn about the plane and leave the edges, which stay with the upper
// halves; the step face (one ring at z = 5, facing down) joins them.
// Listed under the plane alone, or with edges lying in the plane, a face
// turns about the plane with no step.
TEST(OpsTaper, StepFacesBetweenPartingEdgesAndTheDraftedFaces) {
    const double k = std::tan(5 * kDeg);
    struct Case {
        const char* name;
        double planeZ;   // the plane the lower halves turn about
        bool withEdges;  // the top edges listed too
        double volume;
        size_t faceCount;
    } cases[] = {
        {"stepAtTheEdges", 0, true, 12000 - 2 * k * 70 * 12.5 + 4 * k * k * 125 / 3, 11},
        {"edgesInThePlane", 5, true, 12000 + 2 * k * 70 * 12.5 + 4 * k * k * 125 / 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_SURF_make_sheet_body(levelPlane(5), GM_uvbox_t{{-50, -50, 100, 100}}, &sheet), GM_ERR_OK);
        GM_track_r_t imp{};
        ASSERT_EQ(GM_BODY_imprint_body(block, sheet, nullptr, &imp), GM_ERR_OK);
        GM_imprint_r_f(&imp);
        ASSERT_EQ(faces(block).size(), 10u);
        std::vector<GM_tag_t> low, high, list, refs, parting;
        for (GM_tag_t f : faces(block)) {
            const double z = centre(f).coord[2];
            if (std::abs(z - 2.5) < 1e-6) low.push_back(f);
            if (std::abs(z - 7.5) < 1e-6) high.push_back(f);
        }
        ASSERT_EQ(low.size(), 4u);
        const GM_tag_t p = levelPlane(c.planeZ);
        for (GM_tag_t f : low) {
            parting.push_back(edgeAtZ(f, 5));
            if (c.withEdges) {
                list.push_back(f);
                refs.push_back(parting.back());
            }
            list.push_back(f);
            refs.push_back(p);
        }
        GM_track_r_t tr{};
        int status = 0;
        ASSERT_EQ(taper(list, refs, 1, 5 * kDeg, &tr, &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(block), c.volume, 1e-3);
        EXPECT_EQ(faces(block).size(), c.faceCount);
        EXPECT_EQ(nFaults(block), 0);
        for (GM_tag_t t : low) EXPECT_TRUE(alive(t));
        for (GM_tag_t t : high) EXPECT_TRUE(alive(t));
        // the parting edges stay, as edges of the upper halves
        for (size_t i = 0; i < parting.size(); ++i) {
            EXPECT_TRUE(alive(parting[i]));
            bool ofHigh = false;
            for (GM_tag_t f : high) ofHigh = ofHigh || edgeAtZ(f, 5) == parting[i];
            EXPECT_TRUE(ofHigh);
        }
        // the step face: created, from the lower halves and their edges
        std::vector<GM_tag_t> created;
        for (int i = 0; i < tr.n_entries; ++i) {
            const GM_track_entry_t& e = tr.entries[i];
            if (e.track != GM_track_created) continue;
            created.push_back(e.products[0]);
            const std::vector<GM_tag_t> origins(e.originals, e.originals + e.n_originals);
            for (GM_tag_t edge : parting) EXPECT_TRUE(contains(origins, edge));
        }
        GM_track_r_f(&tr);
        ASSERT_EQ(created.size(), c.faceCount - 10);
        if (created.empty()) continue;
        EXPECT_NEAR(centre(created[0]).coord[2], 5, 1e-9);
        const double inner = (40 - 2 * 5 * k) * (30 - 2 * 5 * k);
        EXPECT_NEAR(amount(created[0]), 1200 - inner, 1e-6);
    }
}

// A curved neutral line not square to the direction: a cylinder along y
// (axis x = 20, z = 30, radius 29) meets the front face (y = 0) of a
// 40 x 30 x 10 block in an arc from (0, 9) through (20, 1) to (40, 9). The
// face goes onto the surface ruled from the arc along z turned 5 degrees
// inwards: at (x, z) it stands at y = tan(5) (z - zc(x)), so the body loses
// tan(5) times the integral of (z - zc) over the face.
TEST(OpsTaper, CurvedNeutralLineGivesARuledFace) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
    const auto f = sides(block);
    const GM_tag_t front = f[2];
    GM_CYL_sf_t cs{};
    cs.basis_set.location = GM_vector_t{{20, 0, 30}};
    cs.basis_set.axis = GM_vector_t{{0, 1, 0}};
    cs.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    cs.radius = 29;
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_CYL_create(&cs, &cyl), GM_ERR_OK);
    GM_track_r_t tr{};
    int status = 0;
    ASSERT_EQ(taper({front}, {cyl}, 1, 5 * kDeg, &tr, &status), GM_ERR_OK);
    EXPECT_EQ(status, GM_replace_done);
    // the integral of zc(x) = 30 - sqrt(841 - (x - 20)^2) over [0, 40]
    const double zc = 40 * 30 - (20 * 21 + 841 * std::asin(20.0 / 29.0));
    EXPECT_NEAR(amount(block), 12000 - std::tan(5 * kDeg) * (40 * 50 - 10 * zc), 1e-3);
    const auto now = faces(block);
    EXPECT_EQ(now.size(), 6u);
    for (GM_tag_t t : f) EXPECT_TRUE(contains(now, t));
    EXPECT_EQ(nFaults(block), 0);
    // the front face is modified and no longer planar
    bool modified = false;
    for (int i = 0; i < tr.n_entries; ++i)
        modified = modified || (tr.entries[i].track == GM_track_modified && tr.entries[i].products[0] == front);
    EXPECT_TRUE(modified);
    GM_track_r_f(&tr);
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    ASSERT_EQ(GM_FACE_ask_oriented_surf(front, &surf, &sense), GM_ERR_OK);
    GM_PLANE_sf_t sf{};
    EXPECT_NE(GM_PLANE_ask(surf, &sf), GM_ERR_OK);
    // the arc stays where it was: its points (20, 0, 1) and (5, 0, zc(5)) lie
    // on the face; a point of the old face above the arc does not
    const GM_vector_t pts[3] = {{{20, 0, 1}}, {{5, 0, 30 - std::sqrt(841.0 - 225.0)}}, {{20, 0, 8}}};
    GM_FACE_contains_vectors_o_t o{};
    o.o_t_version = 2;
    o.n_vectors = 3;
    o.vectors = pts;
    o.have_tolerance = 1;
    o.tolerance = 1e-5;  // the arc is the section's approximation
    int on[3] = {0, 0, 0};
    ASSERT_EQ(GM_FACE_contains_vectors(front, &o, on), GM_ERR_OK);
    EXPECT_NE(on[0], 0);
    EXPECT_NE(on[1], 0);
    EXPECT_EQ(on[2], 0);
}
