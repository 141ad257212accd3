// Blends: definitions kept with edges, and the fix that makes them into
// faces on a 40 x 30 x 10 block.

#include <cmath>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {


// Takes a body or a face. The class is asked first because the two need different calls, and
// whatever is not a body is read as a face.
std::vector<GM_tag_t> edgesOf(GM_tag_t topol) {
    int n = 0;
    GM_tag_t* e = nullptr;
    int cls = 0;
    EXPECT_EQ(GM_ENTITY_ask_class(topol, &cls), GM_ERR_OK);
    if (cls == GM_CLASS_body)
        EXPECT_EQ(GM_BODY_ask_edges(topol, &n, &e), GM_ERR_OK);
    else
        EXPECT_EQ(GM_FACE_ask_edges(topol, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

// The edge whose middle is nearest the point.
GM_tag_t edgeAt(GM_tag_t body, double x, double y, double z) {
    // Stays 0 when the body has no edges, so a caller would get the null tag rather than a wrong
    // edge.
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t e : edgesOf(body)) {
        GM_tag_t curve = 0;
        GM_interval_t t{};
        EXPECT_EQ(GM_EDGE_ask_curve(e, &curve), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_find_interval(e, &t), GM_ERR_OK);
        GM_vector_t p{};
        // Halfway in the curve's parameter, which on a straight edge is the midpoint: the block's
        // vertical edge at x = 40, y = 0 is found by (40, 0, 5).
        EXPECT_EQ(GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p), GM_ERR_OK);
        const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
        // Strictly less, so of two edges equally near the first in the body's order is kept.
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best;
}

// The block before any blend is set, one corner at the origin and the opposite one at (40, 30,
// 10), with a volume of 12000.
GM_tag_t blendedBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

// The answer of one fix. Entry i of faces, sources and under belong together: the new face, the
// entity it came from and the faces it lies between. A blend that cannot be made shows in fault
// while code stays GM_ERR_OK, so a test has to look at both.
struct FixedBlends {
    int code = 0;
    std::vector<GM_tag_t> faces, sources;
    std::vector<std::vector<GM_tag_t>> under;
    int fault = 0;
    GM_tag_t faultEntities[2] = {0, 0};
};

FixedBlends fix(GM_tag_t body, const GM_BODY_fix_blends_o_t* options = nullptr) {
    FixedBlends r;
    int n = 0;
    GM_tag_t *faces = nullptr, *sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    r.code = GM_BODY_fix_blends(body, options, &n, &faces, &under, &sources, &r.fault, r.faultEntities);
    // The underlying faces are copied into vectors here, before the next call releases the
    // kernel's arrays.
    for (int i = 0; i < n; ++i) r.under.emplace_back(under[i].faces, under[i].faces + under[i].n_faces);
    GM_blend_underlying_f(n, under);
    r.faces = handed(n, faces);
    r.sources = handed(n, sources);
    return r;
}

// Only records the definition on the edges; the body keeps its shape until fix runs, so a radius
// that cannot fit is still accepted here. The edges handed back through got can outnumber those
// given when the blend propagates along a smooth chain.
int setConstant(std::vector<GM_tag_t> edges, double r, int propagate = GM_blend_propagate_no_c,
                std::vector<GM_tag_t>* got = nullptr) {
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend.propagate = propagate;
    o.blend.vary = GM_blend_vary_linear_c;
    o.blend.tolerance = 1e-5;
    int n = 0;
    GM_tag_t* out = nullptr;
    const int code = GM_EDGE_set_blend_constant((int)edges.size(), edges.data(), r, &o, &n, &out);
    std::vector<GM_tag_t> v = handed(n, out);
    if (got) *got = v;
    return code;
}

int blendType(GM_tag_t edge) {
    int type = 0;
    EXPECT_EQ(GM_EDGE_ask_blend(edge, &type, nullptr), GM_ERR_OK);
    return type;
}

TEST(OpsBlend, OneEdgeRoundedRemovesTheCornerAndWallsKeepTags) {
    const GM_tag_t b = blendedBlock();
    const std::vector<GM_tag_t> walls = faces(b);
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    // Looked up before the fix, while both walls still meet at the sharp edge, to be compared with
    // the underlying faces reported later.
    const GM_tag_t front = faceAt(b, 20, 0, 5), right = faceAt(b, 40, 15, 5);
    ASSERT_EQ(setConstant({e}, 2.0), GM_ERR_OK);
    EXPECT_EQ(blendType(e), GM_blend_type_constant_c);
    const FixedBlends r = fix(b);
    ASSERT_EQ(r.code, GM_ERR_OK);
    EXPECT_EQ(r.fault, GM_blend_fault_none_c);
    // Along the edge's length of 10 the blend removes a 2 x 2 square less a quarter disc of radius
    // 2: 4 - pi = 0.858 per unit length, so about 8.584 in all.
    EXPECT_NEAR(amount(b), 12000 - 10 * (4 - kPi), 1e-6);
    EXPECT_EQ(faces(b).size(), 7u);
    EXPECT_EQ(nFaults(b), 0);
    for (GM_tag_t w : walls) EXPECT_TRUE(alive(w));
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(r.sources[0], e);
    EXPECT_FALSE(alive(e));
    ASSERT_EQ(r.under[0].size(), 2u);
    EXPECT_TRUE(contains(r.under[0], front) && contains(r.under[0], right));
    GM_tag_t surf = 0;
    int cls = 0;
    ASSERT_EQ(GM_FACE_ask_surf(r.faces[0], &surf), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_cyl);
    // nothing pending any more
    EXPECT_TRUE(fix(b).faces.empty());
}

// With radius 2 the rounded box is a 36 x 26 x 6 core (5616), slabs on its six sides (5232),
// quarter cylinders along the edges (272 pi = 854.513) and eight ball octants (33.510), together
// 11736.024. The faces are 6 walls, 12 edge blends and 8 corner patches, 26 in all, of which the
// fix reports the 20 new ones.
TEST(OpsBlend, AllTwelveEdgesGiveCornerPatchesOnThreeFaces) {
    const GM_tag_t b = blendedBlock();
    ASSERT_EQ(setConstant(edgesOf(b), 2.0), GM_ERR_OK);
    const FixedBlends r = fix(b);
    ASSERT_EQ(r.code, GM_ERR_OK);
    ASSERT_EQ(r.fault, GM_blend_fault_none_c);
    // volume: box minus 12 edge wedges plus the 8 corners counted right
    EXPECT_NEAR(amount(b), 11736.024, 1e-3);
    EXPECT_EQ(faces(b).size(), 26u);
    EXPECT_EQ(nFaults(b), 0);
    ASSERT_EQ(r.faces.size(), 20u);
    int patches = 0;
    for (size_t i = 0; i < r.faces.size(); ++i) {
        // A corner patch is told from an edge blend by the number of faces under it: at least
        // three against two.
        if (r.under[i].size() >= 3) ++patches;
    }
    EXPECT_EQ(patches, 8);
    // edge blends first, corner patches after
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(r.under[i].size(), 2u);
}

TEST(OpsBlend, VariableRadiusLiesBetweenItsEndRadiiAndChecks) {
    const GM_tag_t b = blendedBlock();
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    const double radii[2] = {1.0, 3.0};
    // The two ends of the edge, paired by index with the radii: 1 at z = 0 and 3 at z = 10.
    const GM_vector_t pts[2] = {{{40, 0, 0}}, {{40, 0, 10}}};
    GM_EDGE_set_blend_variable_o_t o{};
    o.o_t_version = 2;
    o.token = GM_blend_variable_points_c;
    int n = 0;
    GM_tag_t* out = nullptr;
    const double zeros[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_set_blend_variable(e, 2, radii, radii, zeros, pts, &o, &n, &out), GM_ERR_OK);
    EXPECT_EQ(handed(n, out), std::vector<GM_tag_t>{e});
    EXPECT_EQ(blendType(e), GM_blend_type_variable_c);
    const FixedBlends r = fix(b);
    ASSERT_EQ(r.code, GM_ERR_OK);
    ASSERT_EQ(r.fault, GM_blend_fault_none_c);
    ASSERT_EQ(r.faces.size(), 1u);
    EXPECT_EQ(nFaults(b), 0);
    // A constant radius r would remove 10 r² (1 - pi / 4), about 2.146 for r = 1 and 19.314 for r
    // = 3. The varying blend must remove an amount strictly between these.
    const double v = amount(b);
    EXPECT_LT(v, 12000 - 10 * (1 - kPi / 4));
    EXPECT_GT(v, 12000 - 10 * 9 * (1 - kPi / 4));
    int nf = 0;
    GM_check_fault_t* faults = nullptr;
    GM_FACE_check_o_t co{1, 5, {18282, 18291, 18303, 18311, 18321, 18331}};
    ASSERT_EQ(GM_FACE_check(r.faces[0], &co, &nf, &faults), GM_ERR_OK);
    EXPECT_EQ(nf, 0);
    GM_MEMORY_free(faults);
}

TEST(OpsBlend, RadiusTooLargeIsAFaultAndLeavesTheBody) {
    const GM_tag_t b = blendedBlock();
    const std::vector<GM_tag_t> before = faces(b);
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    // On the right face the blend would have to touch at y = 35, but that face ends at y = 30.
    ASSERT_EQ(setConstant({e}, 35.0), GM_ERR_OK);
    const FixedBlends r = fix(b);
    ASSERT_EQ(r.code, GM_ERR_OK);
    EXPECT_NE(r.fault, GM_blend_fault_none_c);
    EXPECT_NE(r.faultEntities[0], 0);
    EXPECT_TRUE(r.faces.empty());
    // Compares tags and order, so a fix that failed halfway and rebuilt the faces would show even
    // with the volume unchanged.
    EXPECT_EQ(faces(b), before);
    EXPECT_NEAR(amount(b), 12000, 1e-6);
    EXPECT_TRUE(alive(e));
}

TEST(OpsBlend, BadNumbersAndEdgesAreRefused) {
    const GM_tag_t b = blendedBlock();
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    for (double r : {0.0, -1.0, double(NAN), double(INFINITY), 1e9}) EXPECT_EQ(setConstant({e}, r), GM_ERR_bad_argument) << r;
    EXPECT_EQ(setConstant({faceAt(b, 20, 0, 5)}, 1.0), GM_ERR_wrong_class);
    // Read after all the refusals, to show that none of them left a definition on the edge.
    EXPECT_EQ(blendType(e), GM_blend_type_none_c);
}

TEST(OpsBlend, DefinitionsFollowRollbackMarksAndRemoval) {
    const GM_tag_t b = blendedBlock();
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(b, &partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    ASSERT_EQ(setConstant({e}, 2.0), GM_ERR_OK);
    // Going back to the mark undoes the definition but not the edge, which was there when the mark
    // was made, so its tag can be used again below.
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(blendType(e), GM_blend_type_none_c);
    ASSERT_EQ(setConstant({e}, 2.0), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_remove_blend(e), GM_ERR_OK);
    EXPECT_EQ(blendType(e), GM_blend_type_none_c);
    EXPECT_TRUE(fix(b).faces.empty());
    GM_PMARK_delete(mark);
}

TEST(OpsBlend, PartOfASmoothChainIsAFaultUnlessPropagated) {
    const GM_tag_t b = blendedBlock();
    ASSERT_EQ(setConstant({edgeAt(b, 40, 0, 5)}, 2.0), GM_ERR_OK);
    ASSERT_EQ(fix(b).fault, GM_blend_fault_none_c);
    // the top edges of the front face, the rounded corner and the right face
    // now form one smooth chain
    const GM_tag_t topFront = edgeAt(b, 19, 0, 10);
    ASSERT_EQ(setConstant({topFront}, 1.0), GM_ERR_OK);
    const std::vector<GM_tag_t> before = faces(b);
    const FixedBlends r = fix(b);
    EXPECT_EQ(r.fault, GM_blend_fault_partial_chain_c);
    // The fault names another entity than the edge that was given a blend.
    EXPECT_NE(r.faultEntities[0], topFront);
    EXPECT_NE(r.faultEntities[0], 0);
    EXPECT_EQ(faces(b), before);
    std::vector<GM_tag_t> chain;
    // The refused fix left the body alone, so the same edge tag is still good and can be set
    // again, this time spreading to the whole chain of three edges.
    ASSERT_EQ(setConstant({topFront}, 1.0, GM_blend_propagate_yes_c, &chain), GM_ERR_OK);
    EXPECT_EQ(chain.size(), 3u);
    const FixedBlends ok = fix(b);
    EXPECT_EQ(ok.fault, GM_blend_fault_none_c);
    EXPECT_EQ(ok.faces.size(), 3u);
    EXPECT_EQ(nFaults(b), 0);
}

TEST(OpsBlend, FinCurveRunsWithTheFin) {
    const GM_tag_t b = blendedBlock();
    const GM_tag_t e = edgeAt(b, 40, 0, 5);
    int n = 0;
    GM_tag_t* fins = nullptr;
    ASSERT_EQ(GM_EDGE_ask_fins(e, &n, &fins), GM_ERR_OK);
    const std::vector<GM_tag_t> f = handed(n, fins);
    ASSERT_EQ(f.size(), 2u);
    GM_interval_t a{}, c{};
    ASSERT_EQ(GM_FIN_find_interval(f[0], &a), GM_ERR_OK);
    ASSERT_EQ(GM_FIN_find_interval(f[1], &c), GM_ERR_OK);
    // The two fins of an edge run opposite ways, so one's interval is the other's with its ends
    // swapped, while the curve below is the edge's own, under the same tag.
    EXPECT_DOUBLE_EQ(a.value[0], c.value[1]);
    EXPECT_DOUBLE_EQ(a.value[1], c.value[0]);
    GM_tag_t curve = 0, edgeCurve = 0;
    ASSERT_EQ(GM_FIN_ask_curve(f[0], &curve), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_ask_curve(e, &edgeCurve), GM_ERR_OK);
    EXPECT_EQ(curve, edgeCurve);
}

}  // namespace

namespace {

// The setback options of the three arms at the block's corner at the origin.
struct CornerSetbacks {
    GM_tag_t edges[3];
    char ends[3];
    double distances[3];
    // Points into the three arrays above once filled, so the object must outlive the fix and a
    // copy would still point at the original's arrays.
    GM_BODY_fix_blends_o_t options{};
};
// Fills its result by reference because the ASSERT macros need a function returning void. A failed
// one leaves only this function, not the calling test.
void cornerSetbacks(const GM_tag_t arms[3], double distance, CornerSetbacks& s) {
    for (int i = 0; i < 3; ++i) {
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(arms[i], v), GM_ERR_OK);
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        ASSERT_EQ(GM_VERTEX_ask_point(v[0], &point), GM_ERR_OK);
        ASSERT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        // Each arm must have one end at the origin: if its first vertex is not there, the second
        // is taken to be, without a check.
        const bool atStart = std::hypot(sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]) < 1e-9;
        s.edges[i] = arms[i];
        s.ends[i] = atStart ? 0 : 1;
        s.distances[i] = distance;
    }
    GM_BODY_fix_blends_o_init(&s.options);
    s.options.n_setbacks = 3;
    s.options.setback_edges = s.edges;
    s.options.setback_ends = s.ends;
    s.options.setback_distances = s.distances;
}

// Three blends of radius 2 meeting at a box corner, each to end the setback
// from the corner, for every setback from 0.1 to 9.9 (the shortest edge is
// 10). The corner's patch is held to the walls and to at least the volume
// the builder's rolling-ball corner keeps (11932.667); a patch no sharper
// than the blends lies inside that corner's body and keeps less, so every
// setback is refused with the setback fault and the block as it was: the
// same faces, 12000.
TEST(OpsBlend, SetbackCornersAreRefusedWithTheBlockAsItWas) {
    // Counted in whole tenths so that no rounding error builds up over the steps and the last
    // setback is 9.9.
    for (int tenth = 1; tenth <= 99; ++tenth) {
        const double distance = tenth / 10.0;
        SCOPED_TRACE(distance);
        // A new block for each setback, so no definition from the step before is still pending.
        const GM_tag_t b = blendedBlock();
        const std::vector<GM_tag_t> walls = faces(b);
        // The three edges leaving the origin along x, y and z, found by their middles.
        const GM_tag_t arms[3] = {edgeAt(b, 20, 0, 0), edgeAt(b, 0, 15, 0), edgeAt(b, 0, 0, 5)};
        ASSERT_EQ(setConstant({arms[0], arms[1], arms[2]}, 2.0), GM_ERR_OK);
        CornerSetbacks s;
        cornerSetbacks(arms, distance, s);
        const FixedBlends r = fix(b, &s.options);
        ASSERT_EQ(r.code, GM_ERR_OK);
        EXPECT_EQ(r.fault, GM_blend_fault_setback_c);
        EXPECT_EQ(faces(b), walls);
        EXPECT_NEAR(amount(b), 12000, 1e-9);
    }
}


}  // namespace
