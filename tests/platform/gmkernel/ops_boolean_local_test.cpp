// The local route of a boolean (a small tool against the faces of a large
// solid near it) against the boolean of the whole body: each case is made
// twice on the same pocketed block, once with the route on and once off,
// and the two results must agree in volume, validity, face, edge and vertex
// counts, which of the block's faces, edges and vertices keep their tags,
// the areas of the surviving faces, and the tracking record. The table says
// whether the route must be taken or must leave the case to the whole body.

#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// A block 40 x 40 x 20 with 16 pockets 4 x 4 x 5 in its top face (corners at
// 3 + 10 i, 3 + 10 j): 86 faces.
constexpr double kSide = 40, kHeight = 20, kPitch = 10, kOffset = 3, kPocket = 4, kDepth = 5;
constexpr int kPockets = 16, kColumns = 4;

GM_tag_t pocketedBlock() {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(kSide, kSide, kHeight, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, kPockets, kColumns, kPitch, kOffset, kPocket, kHeight, kDepth), GM_ERR_OK);
    return block;
}

// The same block with its 16 pockets cut into its bottom face instead (a
// face the solid uses turned over).
GM_tag_t pocketedFromBelow() {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(kSide, kSide, kHeight, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, kPockets, kColumns, kPitch, kOffset, kPocket, kDepth, kDepth), GM_ERR_OK);
    return block;
}

// A cylinder of radius r along z through (x, y) from z0 to z1, spun from its
// half-section.
GM_tag_t cylinder(double x, double y, double r, double z0, double z1) {
    const GM_vector_t pts[5] = {{{x, y, z0}}, {{x + r, y, z0}}, {{x + r, y, z1}}, {{x, y, z1}}, {{x, y, z0}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, pts, &body), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_spin(body, GM_axis1_t{{{x, y, 0}}, {{0, 0, 1}}}, 2 * M_PI, nullptr), GM_ERR_OK);
    return body;
}

// Turns a body by 20 degrees about an oblique axis through the block's
// centre: its faces are placed (located) rather than rebuilt, and the
// block's planes lie slanted.
void turn(GM_tag_t body) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 20, 10}}, GM_vector_t{{1, 2, 0.5}}, 20 * M_PI / 180, &t),
              GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

std::vector<GM_tag_t> opsBooleanLocalEdgesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

std::vector<GM_tag_t> loopsOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* l = nullptr;
    EXPECT_EQ(GM_BODY_ask_loops(body, &n, &l), GM_ERR_OK);
    return handed(n, l);
}

std::vector<GM_tag_t> finsOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_fins(body, &n, &f), GM_ERR_OK);
    return handed(n, f);
}

std::vector<GM_tag_t> verticesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    return handed(n, v);
}

enum class Route { Taken, FallsBack, NotTried };
constexpr Route kTaken = Route::Taken, kFallsBack = Route::FallsBack, kNotTried = Route::NotTried;

struct Case {
    const char* name;
    int function;
    bool round;                  // a cylinder (x, y, r = dx, z0 = z, z1 = z + dz) instead of a box
    double x, y, z, dx, dy, dz;  // the tool
    Route route;                 // what the local route must do
    double volumeChange;         // expected change of the block's volume (NaN: not checked)
    bool fromBelow = false;      // on the block with its pockets in the bottom face
    bool turned = false;         // block and tool turned together (see turn)
    double slack = 1e-6;         // of the volume change
};

// Everything the two routes must agree on, with the block's own entities by
// their position before the boolean (tags differ between the two builds).
struct Outcome {
    int err = 0;
    double volume = 0;
    int faults = 0;
    size_t faces = 0, edges = 0, vertices = 0;
    std::vector<int> facesKept, edgesKept, verticesKept;  // 1: the tag survives
    size_t loops = 0, fins = 0;
    std::vector<int> loopsKept, finsKept;
    bool derived = false;  // the topology is what a derivation of the whole shape gives
    std::vector<double> keptAreas;                        // area of each surviving face
    // (track, class, originals as "b<i>" for the block's entities or "t<i>"
    // for the tool's faces, number of products), sorted
    std::vector<std::tuple<int, int, std::string, int>> track;
    int taken = 0, fellBack = 0;  // change of the route's counts
};

std::vector<int> survivors(const std::vector<GM_tag_t>& before, const std::vector<GM_tag_t>& after) {
    std::vector<int> kept;
    for (GM_tag_t t : before) kept.push_back(contains(after, t) ? 1 : 0);
    return kept;
}

Outcome run(const Case& c, bool local) {
    Outcome out;
    int previous = 0, taken0 = 0, fell0 = 0;
    GM_TEST_local_boolean(local ? 1 : 0, &previous, &taken0, &fell0);
    const GM_tag_t block = c.fromBelow ? pocketedFromBelow() : pocketedBlock();
    const GM_tag_t tool = c.round ? cylinder(c.x, c.y, c.dx, c.z, c.z + c.dz) : box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
    if (c.turned) {
        turn(block);
        turn(tool);
    }
    // both known valid, as a feature's target and tool are
    EXPECT_EQ(nFaults(block), 0);
    EXPECT_EQ(nFaults(tool), 0);
    const std::vector<GM_tag_t> faces0 = faces(block), edges0 = opsBooleanLocalEdgesOf(block), vertices0 = verticesOf(block);
    const std::vector<GM_tag_t> loops0 = loopsOf(block), fins0 = finsOf(block);
    const std::vector<GM_tag_t> toolFaces = faces(tool);
    const double volume0 = amount(block);

    GM_boolean_o10_t o = options10(c.function);
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    out.err = GM_BODY_boolean(block, 1, &tool, &o, &track, &res);
    GM_TEST_local_boolean(previous, nullptr, &out.taken, &out.fellBack);
    out.taken -= taken0;
    out.fellBack -= fell0;
    if (out.err != GM_ERR_OK) {
        GM_track_r_f(&track);
        GM_boolean_r_f(&res);
        return out;
    }
    out.volume = amount(block) - volume0;
    out.faults = nFaults(block);
    const std::vector<GM_tag_t> faces1 = faces(block), edges1 = opsBooleanLocalEdgesOf(block), vertices1 = verticesOf(block);
    out.faces = faces1.size();
    out.edges = edges1.size();
    out.vertices = vertices1.size();
    out.facesKept = survivors(faces0, faces1);
    out.edgesKept = survivors(edges0, edges1);
    out.verticesKept = survivors(vertices0, vertices1);
    const std::vector<GM_tag_t> loops1 = loopsOf(block), fins1 = finsOf(block);
    out.loops = loops1.size();
    out.fins = fins1.size();
    out.loopsKept = survivors(loops0, loops1);
    out.finsKept = survivors(fins0, fins1);
    GM_logical_t derived = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
    out.derived = derived != 0;
    for (GM_tag_t f : faces0)
        if (contains(faces1, f)) out.keptAreas.push_back(amount(f));
    auto name = [&](GM_tag_t t) {
        for (size_t i = 0; i < faces0.size(); ++i)
            if (faces0[i] == t) return std::string("b").append(std::to_string(i));
        for (size_t i = 0; i < toolFaces.size(); ++i)
            if (toolFaces[i] == t) return std::string("t").append(std::to_string(i));
        return std::string("?");
    };
    for (int i = 0; i < track.n_entries; ++i) {
        const GM_track_entry_t& e = track.entries[i];
        std::string originals;
        for (int k = 0; k < e.n_originals; ++k) originals += name(e.originals[k]) + " ";
        out.track.emplace_back(e.track, e.cls, originals, e.n_products);
    }
    std::sort(out.track.begin(), out.track.end());
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    return out;
}

const Case kCases[] = {
    // pockets and bosses the local route takes
    {"PocketFlushWithTop", GM_boolean_subtract, false, 8.5, 8.5, 15, 3, 3, 5, kTaken, -45},
    {"PocketFromAbove", GM_boolean_subtract, false, 8.5, 8.5, 15, 3, 3, 8, kTaken, -45},
    {"SlotAcrossTheTopSplitsIt", GM_boolean_subtract, false, -1, 8.5, 17, 42, 3, 5, kTaken, -360},
    {"PocketIntoAnotherPocketsWall", GM_boolean_subtract, false, 5, 4, 14, 4, 2, 6, kTaken, NAN},
    {"StepInAPocketsFloor", GM_boolean_subtract, false, 4, 4, 12, 2, 2, 3.5, kTaken, -12},
    {"NotchAtTheBlocksEdge", GM_boolean_subtract, false, -1, 8.5, 16, 3, 3, 5, kTaken, -24},
    {"RoundPocket", GM_boolean_subtract, true, 10, 10, 14, 1.2, 0, 7, kTaken, -M_PI * 1.44 * 6},
    {"StepUpToTheTopInAPocket", GM_boolean_subtract, false, 4, 4, 13, 2, 2, 7, kTaken, -8},
    {"PocketSwallowingAnother", GM_boolean_subtract, false, 2, 2, 13, 6, 6, 7, kTaken, -172},
    {"BossFillingAPocket", GM_boolean_unite, false, 3, 3, 15, 4, 4, 5, kTaken, 80},
    {"NotchFlushWithTheSide", GM_boolean_subtract, false, 0, 8.5, 16, 3, 3, 4, kTaken, -36},
    {"BossOverhangingTheSide", GM_boolean_unite, false, -2, 8.5, 20, 4, 3, 2, kTaken, 24},
    {"BossOnTop", GM_boolean_unite, false, 8.5, 8.5, 20, 3, 3, 4, kTaken, 36},
    {"BossSunkIntoTheTop", GM_boolean_unite, false, 8.5, 8.5, 18, 3, 3, 6, kTaken, 36},
    {"RoundBossOnTop", GM_boolean_unite, true, 10, 10, 20, 1.5, 0, 3, kTaken, M_PI * 2.25 * 3},
    // the same from below, among the pockets of the bottom face
    {"PocketFromBelowAmongOthers", GM_boolean_subtract, false, 8.5, 8.5, -1, 3, 3, 6, kTaken, -45, true},
    {"BossUnderTheBottom", GM_boolean_unite, false, 8.5, 8.5, -3, 3, 3, 4, kTaken, 27, true},
    // and on the block turned (slanted planes, placed faces)
    {"PocketInATurnedBlock", GM_boolean_subtract, false, 8.5, 8.5, 15, 3, 3, 8, kTaken, -45, false, true},
    {"BossOnATurnedBlock", GM_boolean_unite, false, 8.5, 8.5, 18, 3, 3, 6, kTaken, 36, false, true},
    // cases left to the whole body
    // a cut into two lumps (40 x 3 x 20 between the rows of pockets)
    {"CutThroughTheWholeBody", GM_boolean_subtract, false, -1, 8.5, -1, 42, 3, 22, kFallsBack, -2400},
    // unions closing a pocket 4 x 4 x 5 into a void 2 deep: the plug 4 high
    // lies in the pocket's empty part and above the top (+64); one a micron
    // wider on each side is the same within the tolerance (its excess is
    // 6.4e-5, of which 4.8e-5 lies in the pocket's walls)
    {"PlugClosingAPocketIntoAVoid", GM_boolean_unite, false, 3, 3, 17, 4, 4, 4, kFallsBack, 64},
    {"PlugAMicronWiderClosingAPocket", GM_boolean_unite, false, 3 - 1e-6, 3 - 1e-6, 17, 4 + 2e-6, 4 + 2e-6, 4,
     kFallsBack, 64, false, false, 1e-4},
    // tools that only touch: standing on the top (nothing to cut), lying
    // inside under the top (nothing to add)
    {"ToolRestingOnTheTop", GM_boolean_subtract, false, 8.5, 8.5, 20, 3, 3, 2, kFallsBack, 0},
    {"RoundToolRestingOnTheTop", GM_boolean_subtract, true, 10, 10, 20, 1.5, 0, 2, kFallsBack, 0},
    {"ToolInsideUnderTheTop", GM_boolean_unite, false, 8.5, 8.5, 17, 3, 3, 3, kFallsBack, 0},
    {"ToolRestingOnATurnedTop", GM_boolean_subtract, false, 8.5, 8.5, 20, 3, 3, 2, kFallsBack, 0, false, true},
    {"ToolTouchingFarFaces", GM_boolean_subtract, false, 1, 1, 16, 38, 38, 5, kNotTried, NAN},
    {"PocketInsideWithoutOpening", GM_boolean_subtract, false, 9, 9, 5, 2, 2, 2, kNotTried, -8},
    {"ToolThatMisses", GM_boolean_subtract, false, 8.5, 8.5, 21, 3, 3, 2, kNotTried, 0},
    // missing by more than the tolerance, within the grown box: left to the
    // whole body before any General Fuse
    {"ToolAHairAboveTheTop", GM_boolean_subtract, false, 8.5, 8.5, 20 + 5e-5, 3, 3, 2, kFallsBack, 0},
    {"ToolAHairBesideTheSide", GM_boolean_unite, false, 40 + 5e-5, 8.5, 16, 3, 3, 2, kFallsBack, 18},
    {"RoundToolAHairAboveAPocketsFloor", GM_boolean_unite, true, 5, 5, 15 + 5e-5, 1, 0, 2, kFallsBack,
     M_PI * 2},
};

class LocalBoolean : public ::testing::TestWithParam<Case> {};

void opsBooleanLocalExpectSame(const Outcome& a, const Outcome& b) {
    EXPECT_NEAR(a.volume, b.volume, 1e-7);
    EXPECT_EQ(a.faults, b.faults);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.facesKept, b.facesKept);
    EXPECT_EQ(a.edgesKept, b.edgesKept);
    EXPECT_EQ(a.verticesKept, b.verticesKept);
    EXPECT_EQ(a.loops, b.loops);
    EXPECT_EQ(a.fins, b.fins);
    EXPECT_EQ(a.loopsKept, b.loopsKept);
    EXPECT_EQ(a.finsKept, b.finsKept);
    EXPECT_TRUE(a.derived);
    EXPECT_TRUE(b.derived);
    ASSERT_EQ(a.keptAreas.size(), b.keptAreas.size());
    for (size_t i = 0; i < a.keptAreas.size(); ++i) EXPECT_NEAR(a.keptAreas[i], b.keptAreas[i], 1e-7);
    EXPECT_EQ(a.track, b.track);
}

TEST_P(LocalBoolean, AgreesWithTheWholeBodyBoolean) {
    const Case& c = GetParam();
    const Outcome local = run(c, true);
    const Outcome whole = run(c, false);
    EXPECT_EQ(whole.taken + whole.fellBack, 0);
    EXPECT_EQ(local.taken, c.route == kTaken ? 1 : 0);
    EXPECT_EQ(local.fellBack, c.route == kFallsBack ? 1 : 0);
    ASSERT_EQ(local.err, whole.err);
    if (local.err != GM_ERR_OK) return;
    if (!std::isnan(c.volumeChange)) {
        EXPECT_NEAR(whole.volume, c.volumeChange, c.slack);
    }
    EXPECT_EQ(whole.faults, 0);
    opsBooleanLocalExpectSame(local, whole);
    // and the same again on the same part
    if (c.route == kTaken) {
        SCOPED_TRACE("again");
        opsBooleanLocalExpectSame(run(c, true), local);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LocalBoolean, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The route's result is checked as a patch (the faces put in, the shell
// where the change touched it) wherever that check can judge it: each of
// its answers must be OCCT's check of the whole result, and the square
// pockets and bosses must be judged by it.
class LocalBooleanPatchCheck : public ::testing::TestWithParam<Case> {};

TEST_P(LocalBooleanPatchCheck, AnswersAsTheWholeCheck) {
    const Case& c = GetParam();
    int previous = 0;
    int passed0 = 0, failed0 = 0, notApplicable0 = 0, disagreed0 = 0;
    ASSERT_EQ(GM_TEST_patch_check_counts(1, &previous, &passed0, &failed0, &notApplicable0, &disagreed0), GM_ERR_OK);
    const Outcome local = run(c, true);
    int passed = 0, failed = 0, notApplicable = 0, disagreed = 0;
    ASSERT_EQ(GM_TEST_patch_check_counts(previous, nullptr, &passed, &failed, &notApplicable, &disagreed), GM_ERR_OK);
    EXPECT_EQ(disagreed, disagreed0);
    if (c.route == kTaken) {
        EXPECT_EQ(failed, failed0);
        EXPECT_EQ(passed - passed0 + notApplicable - notApplicable0, 1);
        if (!c.round) {
            EXPECT_EQ(passed - passed0, 1);
        }
        EXPECT_EQ(local.faults, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LocalBooleanPatchCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The route's own shortcuts for plane faces bounded by straight edges,
// against OCCT's general answers on whole parts: the face integrals it
// weighs its volumes with (a closed form; the others by quadrature) and the
// boxes it finds the faces near the tool with (from the edges' ends).
struct PartCase {
    const char* name;
    GM_tag_t (*make)();
    int curvedFaces;  // faces that are no planes bounded by straight edges
};

// A slot across the top of the pocketed block cut by the local route: the
// route's own pieces, the top split in two with the pockets' loops shared.
GM_tag_t slottedBlock() {
    int previous = 0;
    GM_TEST_local_boolean(1, &previous, nullptr, nullptr);
    const GM_tag_t block = pocketedBlock();
    const GM_tag_t tool = box(-1, 8.5, 17, 42, 3, 5);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
    GM_TEST_local_boolean(previous, nullptr, nullptr, nullptr);
    return block;
}

// A round pocket in the top of the pocketed block: its wall is a cylinder,
// its floor and the top (now holding a circle) are planes with a curved edge.
GM_tag_t roundPocketed() {
    const GM_tag_t block = pocketedBlock();
    const GM_tag_t tool = cylinder(10, 10, 1.2, 14, 21);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
    return block;
}

GM_tag_t roundBar() { return cylinder(1, 2, 3, -1, 4); }

GM_tag_t turnedBlock() {
    const GM_tag_t block = pocketedBlock();
    turn(block);
    return block;
}

const PartCase kParts[] = {
    {"BlockWithPocketsInItsTop", pocketedBlock, 0},
    {"BlockWithPocketsInItsBottom", pocketedFromBelow, 0},
    {"SlotCutByTheLocalRoute", slottedBlock, 0},
    {"RoundPocketAmongSquareOnes", roundPocketed, 3},
    {"RoundBar", roundBar, 3},
    {"TurnedBlockWithPockets", turnedBlock, 0},
};

class LocalBooleanShortcuts : public ::testing::TestWithParam<PartCase> {};

// The closed form agrees with the quadrature face by face (each face also
// turned over) to rounding, and the sum over all faces, mixed as the route
// takes it, is the part's volume.
TEST_P(LocalBooleanShortcuts, ClosedFormAgreesWithTheQuadrature) {
    const PartCase& c = GetParam();
    const GM_tag_t body = c.make();
    ASSERT_EQ(nFaults(body), 0);
    const int nFaces = (int)faces(body).size();
    // a point off every plane of the parts, so that no face's integral vanishes
    for (const GM_vector_t about : {GM_vector_t{{-7.3, 11.9, 27.1}}, GM_vector_t{{20.2, 19.7, 9.4}}}) {
        int closed = -1;
        double difference = -1, volume = 0;
        ASSERT_EQ(GM_TEST_face_integrals(body, about, &closed, &difference, &volume), GM_ERR_OK);
        EXPECT_EQ(closed, nFaces - c.curvedFaces);
        EXPECT_LE(difference, 1e-12);
        EXPECT_NEAR(volume, amount(body), 1e-9 * amount(body));
    }
}

// The boxes made from the edges' ends are OCCT's own to the last bit, gap
// included, and so is the whole part's box made from its faces' boxes, so
// the route finds the same faces near a tool.
TEST_P(LocalBooleanShortcuts, FaceBoxesAreOcctsOwn) {
    const PartCase& c = GetParam();
    const GM_tag_t body = c.make();
    int plane = -1, differ = -1, wholeDiffers = -1;
    ASSERT_EQ(GM_TEST_face_boxes(body, &plane, &differ, &wholeDiffers), GM_ERR_OK);
    EXPECT_EQ(plane, (int)faces(body).size() - c.curvedFaces);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(wholeDiffers, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, LocalBooleanShortcuts, ::testing::ValuesIn(kParts),
                         [](const ::testing::TestParamInfo<PartCase>& i) { return std::string(i.param.name); });

}  // namespace
