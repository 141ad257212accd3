// Chamfers and face-face blends of the kernel layer on a 40 x 30 x 10 block:
// chamfer definitions with ranges measured from the positive fin's face,
// their fix, face-face blends between face sets, and fin parameter boxes.

#include <cmath>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {


// Runs a kernel query that takes one entity and gives back a count and an array, so that the tests
// can loop over a vector. Both outputs start empty, so a query that fails without writing them
// gives an empty list, and the test records the failure and goes on.
std::vector<GM_tag_t> ask(int (*f)(GM_tag_t, int*, GM_tag_t**), GM_tag_t entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(f(entity, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// Evaluates the edge's curve at the middle of its parameter interval, which need not be the
// average of its end points. On a full circle that starts at (10, 0) it gives (-10, 0), opposite
// the start, and not the centre.
GM_vector_t middle(GM_tag_t edge) {
    GM_tag_t curve = 0;
    GM_interval_t t{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &t);
    GM_vector_t p{};
    GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
    return p;
}

// Picks the edge whose middle lies nearest the given point, so the point need not be exact and
// some edge is found on every body that has edges. The strict comparison keeps the first of
// equally near edges. On the block, (40, 0, 5) names the upright edge at x = 40, y = 0, because it
// runs from z = 0 to z = 10.
GM_tag_t opsChamferEdgeAt(GM_tag_t body, double x, double y, double z) {
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t e : ask(GM_BODY_ask_edges, body)) {
        const GM_vector_t p = middle(e);
        const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best;
}

// The face whose vertices all have coordinate k equal to v.
GM_tag_t faceOn(GM_tag_t body, int k, double v) {
    // The flag starts true, so a face without vertices would match any plane. Use this search only
    // on bodies whose faces all have corners, such as the block. With no match it returns 0.
    for (GM_tag_t f : faces(body)) {
        bool all = true;
        for (GM_tag_t vx : ask(GM_FACE_ask_vertices, f)) {
            GM_tag_t p = 0;
            GM_POINT_sf_t sf{};
            GM_VERTEX_ask_point(vx, &p);
            GM_POINT_ask(p, &sf);
            all = all && std::abs(sf.position.coord[k] - v) < 1e-9;
        }
        if (all) return f;
    }
    return 0;
}

// The block has one corner at the origin, on which the edge and face lookups rely. Its volume of
// 40 * 30 * 10 = 12000 is the base of the expected amounts below.
GM_tag_t opsChamferBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

// Only puts the definition on the edges; the chamfer face is made later, by opsChamferFix. The
// error code is returned instead of checked here, so the same helper serves the tests that expect
// a refusal.
int chamfer(std::vector<GM_tag_t> edges, double r1, double r2) {
    int n = 0;
    GM_tag_t* out = nullptr;
    const int err = GM_EDGE_set_blend_chamfer((int)edges.size(), edges.data(), r1, r2, nullptr, nullptr, &n, &out);
    GM_MEMORY_free(out);
    return err;
}

// What a fix reports: the new faces, the entities they came from, and the fault, which is separate
// from the call's error code.
struct Fixed {
    std::vector<GM_tag_t> faces, sources;
    int fault = 0;
};

// Expects the call itself to succeed even where a blend cannot be made, because that outcome
// arrives in the fault, which the caller must check. One count covers all three arrays. The
// underlying data are not kept and go back through their own release function.
Fixed opsChamferFix(GM_tag_t body) {
    Fixed f;
    int n = 0;
    GM_tag_t *faces = nullptr, *sources = nullptr, at[2] = {0, 0};
    GM_blend_underlying_t* under = nullptr;
    EXPECT_EQ(GM_BODY_fix_blends(body, nullptr, &n, &faces, &under, &sources, &f.fault, at), GM_ERR_OK);
    f.faces = handed(n, faces);
    f.sources = handed(n, sources);
    GM_blend_underlying_f(n, under);
    return f;
}

// The face of the positive fin of an edge.
GM_tag_t positiveFace(GM_tag_t edge) {
    // Walks the edge's fins until one is positive and returns 0 if none is, so callers check the
    // result before they compare faces with it.
    for (GM_tag_t fin : ask(GM_EDGE_ask_fins, edge)) {
        GM_logical_t positive = 0;
        GM_tag_t face = 0;
        GM_FIN_is_positive(fin, &positive);
        GM_FIN_ask_face(fin, &face);
        if (positive) return face;
    }
    return 0;
}

TEST(OpsChamfer, RangesLieOnThePositiveFinsFaceAndTheOther) {
    GM_tag_t b = opsChamferBlock();
    const GM_tag_t e = opsChamferEdgeAt(b, 40, 0, 5);
    const GM_tag_t pos = positiveFace(e);
    ASSERT_NE(pos, 0);
    const std::vector<GM_tag_t> before = faces(b);
    // The two ranges differ on purpose: with equal ones, a chamfer that had them the wrong way
    // round would pass the distance checks below.
    ASSERT_EQ(chamfer({e}, 2.0, 3.0), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(GM_EDGE_ask_blend(e, &type, nullptr), GM_ERR_OK);
    EXPECT_EQ(type, GM_blend_type_chamfer_c);
    const Fixed f = opsChamferFix(b);
    ASSERT_EQ(f.fault, GM_blend_fault_none_c);
    ASSERT_EQ(f.faces.size(), 1u);
    EXPECT_EQ(f.sources, std::vector<GM_tag_t>{e});
    // The cut is a triangular prism with legs 2 and 3 along the edge of length 10, so 30 goes and
    // 11970 stays.
    EXPECT_NEAR(amount(b), 12000 - 0.5 * 2 * 3 * 10, 1e-6);
    for (GM_tag_t w : before) {
        if (w != e) {
            EXPECT_TRUE(alive(w)) << "walls keep their tags";
        }
    }
    // The boundary on the positive fin's face lies 2 from the edge line.
    for (GM_tag_t be : ask(GM_FACE_ask_edges, f.faces.front())) {
        const std::vector<GM_tag_t> fs = ask(GM_EDGE_ask_faces, be);
        const GM_vector_t m = middle(be);
        // Distance in x and y from the removed edge line x = 40, y = 0. Taken at the middle of an
        // upright boundary edge, it is the range on that side. The two slanting end edges have
        // their middles at hypot(1, 1.5), about 1.8, which is neither range, so the test on z = 5
        // below leaves them out.
        const double d = std::hypot(m.coord[0] - 40, m.coord[1]);
        if (contains(fs, pos)) {
            EXPECT_NEAR(d, 2.0, 1e-9);
        } else if (std::abs(m.coord[2] - 5) < 1e-9) {
            EXPECT_NEAR(d, 3.0, 1e-9);
        }
    }
}

TEST(OpsChamfer, RefusedDefinitionsAndMixedBlends) {
    GM_tag_t b = opsChamferBlock();
    const GM_tag_t e = opsChamferEdgeAt(b, 40, 0, 5), f = faceOn(b, 2, 10.0);
    // A row with withFaces set hands over a face as the first face set, with ranges that would be
    // good without it.
    struct Row {
        const char* name;
        double r1, r2;
        bool withFaces;
    } rows[] = {{"both zero", 0, 0, false},
                {"not finite", std::nan(""), 1, false},
                {"too large", 1e9, 1, false},
                {"face sets", 1, 1, true},
                // A range whose foot falls outside its face (perpendicular
                // faces: the foot lies -1 along the face).
                {"second range negative", 2, -1, false},
                {"first range negative", -1, 2, false}};
    for (const Row& r : rows) {
        int n = 0;
        GM_tag_t* out = nullptr;
        EXPECT_EQ(GM_EDGE_set_blend_chamfer(1, &e, r.r1, r.r2, r.withFaces ? &f : nullptr, nullptr, &n, &out),
                  GM_ERR_bad_argument)
            << r.name;
        GM_MEMORY_free(out);
    }
    // A face given where an edge belongs is refused for its class, not as a bad argument.
    EXPECT_EQ(chamfer({f}, 1, 1), GM_ERR_wrong_class);
    // A round and a chamfer pending on one body: a fault, the body as it was.
    ASSERT_EQ(chamfer({e}, 1, 1), GM_ERR_OK);
    // This edge is 40 away from the chamfered one along the front face, so two blends of size 1
    // cannot run into each other. That leaves the mix of kinds as the cause of the fault.
    const GM_tag_t other = opsChamferEdgeAt(b, 0, 0, 5);
    int n = 0;
    GM_tag_t* out = nullptr;
    ASSERT_EQ(GM_EDGE_set_blend_constant(1, &other, 1.0, nullptr, &n, &out), GM_ERR_OK);
    GM_MEMORY_free(out);
    const Fixed fx = opsChamferFix(b);
    // Any fault will do here; what matters besides is that the volume is still the full 12000, so
    // neither blend was applied alone.
    EXPECT_NE(fx.fault, GM_blend_fault_none_c);
    EXPECT_NEAR(amount(b), 12000, 1e-9);
}

// Everything not set here stays zero, which means no tangent-hold and no cliff edges. Tests start
// from these options and change single fields.
GM_FACE_make_blend_o_t blendOptions(double radius) {
    GM_FACE_make_blend_o_t o{};
    o.o_t_version = 13;
    o.trim = GM_blend_trim_to_walls_c;
    o.walls = GM_blend_walls_attach_c;
    o.radius = radius;
    o.cross_section = GM_blend_xsection_circular_c;
    return o;
}

TEST(OpsFaceBlend, AdjacentFacesAndRefusals) {
    GM_tag_t b = opsChamferBlock();
    const GM_tag_t top = faceOn(b, 2, 10.0), front = faceOn(b, 1, 0.0), bottom = faceOn(b, 2, 0.0);
    // This top edge runs along x = 40 from y = 0 to y = 30. It therefore reaches the front face at
    // one end, where a ball held by it has no room left.
    const GM_tag_t hold = opsChamferEdgeAt(b, 40, 15, 10);
    struct Row {
        const char* name;
        GM_tag_t right;
        GM_FACE_make_blend_o_t o;
        int status;
    };
    GM_FACE_make_blend_o_t conic = blendOptions(2), held = blendOptions(0), wide = blendOptions(50);
    conic.cross_section = GM_blend_xsection_conic_c;
    held.n_tangent_edges = 1;
    // The options keep a pointer to the local tag, and copies such as heldWithRadius share it, so
    // the tag must outlive every call that uses them.
    held.tangent_edges = &hold;
    GM_FACE_make_blend_o_t heldWithRadius = held;
    heldWithRadius.radius = 2;
    // A cliff edge across the blend's way: neither route trims at it.
    const GM_tag_t cliffEdge = opsChamferEdgeAt(b, 40, 0, 5);
    GM_FACE_make_blend_o_t cliff = blendOptions(2);
    cliff.n_cliff_edges = 1;
    cliff.cliff_edges = &cliffEdge;
    const Row rows[] = {{"parallel faces two radii apart", bottom, blendOptions(2), GM_blend_status_no_route_c},
                        {"conic section", front, conic, GM_blend_status_xsection_c},
                        {"a hold edge along which the ball shrinks to nothing", front, held, GM_blend_status_failed_c},
                        {"tangent-hold edges with a radius", front, heldWithRadius, GM_blend_status_no_route_c},
                        {"radius wider than the faces", front, wide, GM_blend_status_failed_c},
                        {"no radius", front, blendOptions(0), GM_blend_status_bad_input_c},
                        {"radius below the modelling precision", front, blendOptions(1e-9), GM_blend_status_bad_input_c},
                        {"a cliff edge", front, cliff, GM_blend_status_no_route_c}};
    for (const Row& r : rows) {
        int n = 0, status = 0;
        GM_tag_t* made = nullptr;
        // A blend that cannot be made still returns no error; the reason is in the status. All
        // rows use the same block, so the volume check after each call also makes sure that the
        // next row starts from an unchanged body.
        EXPECT_EQ(GM_FACE_make_blend(1, &top, 1, &r.right, 0, 0, &r.o, &n, &made, &status), GM_ERR_OK) << r.name;
        EXPECT_EQ(status, r.status) << r.name;
        EXPECT_EQ(n, 0) << r.name;
        GM_MEMORY_free(made);
        EXPECT_NEAR(amount(b), 12000, 1e-9) << r.name;
    }
    int n = 0, status = 0;
    GM_tag_t* made = nullptr;
    const GM_FACE_make_blend_o_t o = blendOptions(2);
    ASSERT_EQ(GM_FACE_make_blend(1, &top, 1, &front, 0, 0, &o, &n, &made, &status), GM_ERR_OK);
    EXPECT_EQ(status, GM_blend_status_done_c);
    const std::vector<GM_tag_t> blendFaces = handed(n, made);
    ASSERT_EQ(blendFaces.size(), 1u);
    // Along the 40 long edge the ball of radius 2 leaves a quarter circle in a 2 x 2 corner, so
    // the section loses 4 - pi, about 0.86, and the block about 34.3.
    EXPECT_NEAR(amount(b), 12000 - 40 * (4 - kPi), 1e-6);
    EXPECT_TRUE(alive(top));
    EXPECT_TRUE(alive(front));

    // Fin boxes on the blend face: its two long edges run along constant-u
    // or constant-v sides of the face's box.
    GM_uvbox_t fb{};
    ASSERT_EQ(GM_FACE_find_uvbox(blendFaces.front(), &fb), GM_ERR_OK);
    int onSides = 0;
    for (GM_tag_t e : ask(GM_FACE_ask_edges, blendFaces.front()))
        for (GM_tag_t fin : ask(GM_EDGE_ask_fins, e)) {
            GM_tag_t face = 0;
            GM_FIN_ask_face(fin, &face);
            // An edge has fins on its neighbouring faces too, and their boxes are in the
            // parameters of those other surfaces, so only fins of the blend face count.
            if (face != blendFaces.front()) continue;
            GM_uvbox_t box{};
            ASSERT_EQ(GM_FIN_find_uvbox(fin, &box), GM_ERR_OK);
            // Entries 0 and 2 bound u, entries 1 and 3 bound v. A box with no width in one of them
            // means that the fin runs along a constant parameter.
            const bool constU = std::abs(box.param[0] - box.param[2]) < 1e-9;
            const bool constV = std::abs(box.param[1] - box.param[3]) < 1e-9;
            EXPECT_TRUE(constU || constV);
            onSides += constU || constV;
        }
    // The two end arcs count as well as the two long edges.
    EXPECT_EQ(onSides, 4);
}

// The class of a face's surface.
int surfaceClass(GM_tag_t face) {
    GM_tag_t surf = 0;
    int cls = 0;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    EXPECT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
    return cls;
}

// Area and distance of the centroid from the tangent lines of the region
// between a right-angled corner and a ball of radius r rolled into it.
double spandrelArea(double r) { return r * r * (1 - kPi / 4); }
// The moment of the r x r square less that of the quarter disc is r^3 (10 - 3 pi) / 12; divided by
// the area this gives the distance. For r = 5 it is about 1.12.
double spandrelCentroid(double r) { return r * (10 - 3 * kPi) / (12 - 3 * kPi); }

// Faces that share no edge: the chamfer between them is blended away by a
// ball rolling on both, its spine where their offsets meet.
TEST(OpsFaceBlend, BallBetweenFacesThatShareNoEdge) {
    struct Row {
        const char* name;
        bool cylinder;       // a 10 x 10 cylinder (its top rim) instead of the opsChamferBlock (its top front edge)
        double radius;
        int status;
        int surface;         // class of the blend face's surface
        double volume;
    };
    // Area times the path of its centroid gives the volume of the ring cut from the rim: about
    // 5.37 on a circle of radius 8.88, so about 299.5.
    const double R = 10, ringVolume = 2 * kPi * (R - spandrelCentroid(5)) * spandrelArea(5);
    // The chamfer takes the first 2 of each face and the side is 10 high. A ball of radius 5
    // touches at 5 from the old edge, on both faces; radius 1 touches inside the removed strip and
    // radius 12 beyond the side's far end. The volumes are those of a sharp edge rounded directly,
    // because the ball removes all of the chamfer.
    const Row rows[] = {
        {"plane and plane: a cylinder along their offsets' line", false, 5, GM_blend_status_done_c, GM_CLASS_cyl,
         12000 - 40 * spandrelArea(5)},
        {"plane and cylinder: a torus about the axis", true, 5, GM_blend_status_done_c, GM_CLASS_torus,
         kPi * R * R * 10 - ringVolume},
        {"a ball too small to reach past the chamfer", false, 1, GM_blend_status_failed_c, 0, 0},
        {"a ball whose feet leave the faces", false, 12, GM_blend_status_failed_c, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t b = 0;
        if (r.cylinder) ASSERT_EQ(GM_TEST_make_cylinder(R, 10, &b), GM_ERR_OK);
        else b = opsChamferBlock();
        GM_tag_t top = r.cylinder ? 0 : faceOn(b, 2, 10.0), side = r.cylinder ? 0 : faceOn(b, 1, 0.0);
        // The cylinder's faces are told apart by surface class, and its two flat ends by whether
        // their rim lies above half the height of 10.
        if (r.cylinder)
            for (GM_tag_t f : faces(b)) {
                if (surfaceClass(f) == GM_CLASS_cyl) side = f;
                else if (surfaceClass(f) == GM_CLASS_plane && middle(ask(GM_FACE_ask_edges, f).front()).coord[2] > 5)
                    top = f;
            }
        ASSERT_NE(top, 0);
        ASSERT_NE(side, 0);
        ASSERT_EQ(chamfer({r.cylinder ? opsChamferEdgeAt(b, -R, 0, 10) : opsChamferEdgeAt(b, 20, 0, 10)}, 2, 2), GM_ERR_OK);
        const Fixed f = opsChamferFix(b);
        ASSERT_EQ(f.faces.size(), 1u);
        const GM_tag_t chamferFace = f.faces.front();
        const double before = amount(b);
        const std::vector<GM_tag_t> facesBefore = faces(b);

        int n = 0, status = 0;
        GM_tag_t* made = nullptr;
        const GM_FACE_make_blend_o_t o = blendOptions(r.radius);
        ASSERT_EQ(GM_FACE_make_blend(1, &top, 1, &side, 0, 0, &o, &n, &made, &status), GM_ERR_OK);
        const std::vector<GM_tag_t> blendFaces = handed(n, made);
        EXPECT_EQ(status, r.status);
        if (r.status != GM_blend_status_done_c) {
            EXPECT_TRUE(blendFaces.empty());
            // A failed blend must leave the same face tags in the same order, not just the same
            // number of faces.
            EXPECT_EQ(faces(b), facesBefore);
            EXPECT_NEAR(amount(b), before, 1e-9);
            continue;
        }
        ASSERT_EQ(blendFaces.size(), 1u);
        EXPECT_EQ(surfaceClass(blendFaces.front()), r.surface);
        EXPECT_NEAR(amount(b), r.volume, 1e-6);
        EXPECT_EQ(faces(b).size(), facesBefore.size());  // the chamfer face gone, the blend face in
        EXPECT_FALSE(alive(chamferFace));
        EXPECT_TRUE(alive(top));
        EXPECT_TRUE(alive(side));
        GM_logical_t valid = 0;
        EXPECT_EQ(GM_TEST_check_body(b, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

}  // namespace
