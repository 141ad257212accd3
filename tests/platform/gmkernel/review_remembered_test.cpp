// Remembered and partial answers against the whole computation: each case
// is answered with its switch at 0 (whole), 1 and 2 (compared), and the
// answers must agree.
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/imprint_testkit.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace review_remembered {

GM_vector_t at(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

GM_tag_t line(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    GM_tag_t l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// Two unit segments along x whose ends at x = 1 lie `gap` apart in z, joined
// by the wire's gap tolerance: their shared vertex sits between the two ends.
GM_tag_t wireWithGap(double gap) {
    const GM_tag_t curves[2] = {line(at(0, 0, 0), at(1, 0, 0)), line(at(1, 0, gap), at(1, 0, 0))};
    const GM_interval_t iv[2] = {{{0, 1}}, {{0, 1}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-4;
    GM_tag_t body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(2, curves, iv, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);
    return body;
}

// A point at the vertex joining two ends 2e-5 apart: the vertex is part of
// the body, so the point is on it whichever way it is measured.
TEST(ReviewRemembered, PointAtAVertexBetweenTwoEndsIsOnTheWire) {
    const struct {
        const char* name;
        double gap;
        GM_vector_t p;
        int answer;
    } rows[] = {
        {"ends meet exactly", 0, at(1, 0, 0), GM_CLASSIFY_on},
        {"at the vertex between ends 2e-5 apart", 2e-5, at(1, 0, 1e-5), GM_CLASSIFY_on},
        {"at the vertex between ends 6e-5 apart", 6e-5, at(1, 0, 3e-5), GM_CLASSIFY_on},
        {"on the first segment", 2e-5, at(0.5, 0, 0), GM_CLASSIFY_on},
        {"beside the vertex", 2e-5, at(1, 1e-5, 1e-5), GM_CLASSIFY_outside},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (const auto& row : rows) {
        const GM_tag_t wire = wireWithGap(row.gap);
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(row.name) + ", mode " + std::to_string(mode));
            ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
            int answer = -1;
            ASSERT_EQ(GM_BODY_contains_vector(wire, row.p, &answer), GM_ERR_OK);
            EXPECT_EQ(answer, row.answer);
        }
    }
    ASSERT_EQ(GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr), GM_ERR_OK);
}

}  // namespace review_remembered

namespace review_remembered {

// On a 60 x 60 x 20 block with a 5 x 5 grid of pockets in its top (a face of
// many loops), after a mark: a sequence of steps, -1 going back to the mark.
// Every body after a step or a goto is the whole derivation, and its faces,
// edges and volume agree in every rebuild mode.
struct WalkFacts {
    std::vector<GM_tag_t> faces, edges;
    double volume = 0;
    bool derived = false;
    bool operator==(const WalkFacts& o) const {
        return faces == o.faces && edges == o.edges && volume == o.volume && derived == o.derived;
    }
};

std::vector<GM_tag_t> edgesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* t = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &t), GM_ERR_OK);
    return handed(n, t);
}

std::vector<WalkFacts> walkRun(const std::vector<int>& seq, int mode, int* mismatches, int* incremental = nullptr) {
    int before = 0, m0 = 0, m1 = 0, i0 = 0, i1 = 0, localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    GM_TEST_topology_rebuild(mode, &before, &i0, nullptr, &m0);
    std::vector<WalkFacts> out;
    GM_tag_t body = 0, partition = 0, mark = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(body, 25, 5, 10, 3, 4, 20, 5), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    auto facts = [&]() {
        WalkFacts f;
        f.faces = tagsLess(body, GM_BODY_ask_faces, body);
        f.edges = edgesOf(body);
        for (GM_tag_t& e : f.edges) e -= body;
        f.volume = amount(body);
        GM_logical_t same = 0;
        EXPECT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        f.derived = same != 0;
        return f;
    };
    for (int k : seq) {
        if (k < 0) {
            EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        } else {
            doToolStep(body, kGridSteps[k], std::string(kGridSteps[k].name) + " mode " + std::to_string(mode));
        }
        out.push_back(facts());
    }
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_topology_rebuild(before, nullptr, &i1, nullptr, &m1);
    if (incremental) *incremental = i1 - i0;
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    *mismatches = m1 - m0;
    return out;
}

TEST(ReviewRemembered, WalkKeptForAReplacedVersionAfterGoingBackThenAnotherChange) {
    const std::vector<std::vector<int>> sequences = {
        {0, -1, 1, -1, 0, -1, 5},
        {0, 1, -1, 1, 0, -1, 3, 1, -1, 0},
        {2, -1, 0, -1, 2, 5, -1, 4},
        {0, -1, 0, -1, 1, -1, 1},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i));
        int mm[3] = {0, 0, 0};
        const std::vector<WalkFacts> whole = walkRun(sequences[i], 0, &mm[0]);
        int shortWays = 0;
        const std::vector<WalkFacts> kept = walkRun(sequences[i], 1, &mm[1], &shortWays);
        // steps from a version whose walk was kept go the short way
        EXPECT_GE(shortWays, 3);
        const std::vector<WalkFacts> compared = walkRun(sequences[i], 2, &mm[2]);
        ASSERT_EQ(whole.size(), kept.size());
        for (size_t k = 0; k < whole.size(); ++k) {
            SCOPED_TRACE("after item " + std::to_string(k));
            EXPECT_TRUE(whole[k].derived);
            EXPECT_TRUE(kept[k] == whole[k]);
            EXPECT_TRUE(compared[k] == whole[k]);
        }
        EXPECT_EQ(mm[2], 0);
    }
}

}  // namespace review_remembered

namespace review_remembered {

// A plate 100 x 100 x 2 with ten square holes, cut by a 20 x 10 box, then
// back to a mark, changed (moved, mirrored, turned inside out once or twice,
// moved away and back) and cut again: the remembered inside-out answers and
// facings (both switches at 1 or 2) agree with the whole computation (both
// at 0) in the code, the volume's bits, the faces, edges and validity.
enum class Change { None, Moved, Mirrored, Turned, TurnedTwice, MovedAndBack };

struct CutFacts {
    int code = 0;
    double volume = 0;
    size_t faces = 0, edges = 0;
    bool valid = false;
    bool operator==(const CutFacts& o) const {
        return code == o.code && std::memcmp(&volume, &o.volume, sizeof volume) == 0 && faces == o.faces &&
               edges == o.edges && valid == o.valid;
    }
};

GM_tag_t transf(double m00, double tx, double ty) {
    GM_TRANSF_sf_t sf{};
    sf.matrix[0][0] = m00;
    sf.matrix[1][1] = 1;
    sf.matrix[2][2] = 1;
    sf.matrix[3][3] = 1;
    sf.matrix[0][3] = tx;
    sf.matrix[1][3] = ty;
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&sf, &t), GM_ERR_OK);
    return t;
}

void change(GM_tag_t body, Change c) {
    switch (c) {
    case Change::None: break;
    case Change::Moved: EXPECT_EQ(GM_BODY_transform(body, transf(1, 0, 3), 1e-6, nullptr, nullptr), GM_ERR_OK); break;
    case Change::Mirrored:  // x -> 100 - x: the plate onto itself, the holes elsewhere
        EXPECT_EQ(GM_BODY_transform(body, transf(-1, 100, 0), 1e-6, nullptr, nullptr), GM_ERR_OK);
        break;
    case Change::Turned: EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK); break;
    case Change::TurnedTwice:
        EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK);
        break;
    case Change::MovedAndBack:
        EXPECT_EQ(GM_BODY_transform(body, transf(1, 0, 3), 1e-6, nullptr, nullptr), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(body, transf(1, 0, -3), 1e-6, nullptr, nullptr), GM_ERR_OK);
        break;
    }
}

std::vector<CutFacts> cutRun(Change c, bool checked, int mode) {
    int io = 0, bw = 0;
    GM_TEST_inside_out(mode, &io, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_boolean_walks(mode, &bw, nullptr, nullptr);
    std::vector<CutFacts> out;
    GM_tag_t plate = 0, partition = 0, mark = 0;
    EXPECT_EQ(GM_TEST_make_block(100, 100, 2, &plate), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(plate, 10, 10, 4, 50, 2, 2, 2), GM_ERR_OK);
    if (checked) {
        EXPECT_TRUE(checkedValid(plate));
    }
    EXPECT_EQ(GM_ENTITY_ask_partition(plate, &partition), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    auto cut = [&]() {
        const GM_tag_t tool = box(40, 20, 0, 20, 10, 2);
        if (checked) {
            EXPECT_TRUE(checkedValid(tool));
        }
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        GM_boolean_r_t res{};
        CutFacts f;
        f.code = GM_BODY_boolean(plate, 1, &tool, &o, nullptr, &res);
        GM_boolean_r_f(&res);
        if (alive(plate)) {
            f.volume = amount(plate);
            f.faces = faces(plate).size();
            f.edges = edgesOf(plate).size();
            f.valid = checkedValid(plate);
        }
        return f;
    };
    out.push_back(cut());
    EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    change(plate, c);
    out.push_back(cut());
    EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    out.push_back(cut());
    GM_PMARK_delete(mark);
    if (alive(plate)) GM_ENTITY_delete(1, &plate);
    GM_TEST_inside_out(io, nullptr, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_boolean_walks(bw, nullptr, nullptr, nullptr);
    return out;
}

TEST(ReviewRemembered, InsideOutAndFacingOfNearCopiesAgreeWithTheWholeTest) {
    const struct {
        const char* name;
        Change c;
    } rows[] = {
        {"unchanged", Change::None},     {"moved", Change::Moved},
        {"mirrored", Change::Mirrored},  {"turned inside out", Change::Turned},
        {"turned twice", Change::TurnedTwice}, {"moved and back", Change::MovedAndBack},
    };
    long d0 = 0, d1 = 0;
    int c0 = 0;
    long bwc = 0, bwd0 = 0, bwd1 = 0;
    (void)c0;
    (void)bwc;
    GM_TEST_inside_out(-1, nullptr, nullptr, nullptr, nullptr, &d0);
    GM_TEST_boolean_walks(-1, nullptr, nullptr, &bwd0);
    for (bool checked : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (checked ? ", checked" : ""));
            const std::vector<CutFacts> whole = cutRun(row.c, checked, 0);
            for (int mode : {1, 2}) {
                const std::vector<CutFacts> r = cutRun(row.c, checked, mode);
                for (size_t k = 0; k < whole.size(); ++k) {
                    EXPECT_TRUE(r[k] == whole[k]) << "mode " << mode << " cut " << k << ": volume " << r[k].volume
                                                  << " vs " << whole[k].volume << ", code " << r[k].code << " vs "
                                                  << whole[k].code;
                }
            }
        }
    }
    GM_TEST_inside_out(-1, nullptr, nullptr, nullptr, nullptr, &d1);
    GM_TEST_boolean_walks(-1, nullptr, nullptr, &bwd1);
    EXPECT_EQ(d1 - d0, 0);
    EXPECT_EQ(bwd1 - bwd0, 0);
}

}  // namespace review_remembered

namespace review_remembered {

// The clean-up asked edge by edge of bodies whose faces meet at small angles
// (a prism of 200 sides: planes 1.8 degrees apart) or are of different
// kinds (a rod with a ball end, a cone, a torus cut flat): the faces, edges
// and volume come out alike in every reads mode.
TEST(ReviewRemembered, CleanUpEdgeByEdgeAgreesInEveryReadsMode) {
    enum Kind { FinePrism, BallRod, Cone, FlatTorus };
    auto make = [](Kind k) {
        GM_tag_t b = 0;
        switch (k) {
        case FinePrism: EXPECT_EQ(GM_TEST_make_prism(200, 10, 5, &b), GM_ERR_OK); break;
        case BallRod: {
            GM_tag_t ball = 0;
            EXPECT_EQ(GM_TEST_make_cylinder(2, 10, &b), GM_ERR_OK);
            EXPECT_EQ(GM_TEST_make_sphere(2, &ball), GM_ERR_OK);
            GM_boolean_o10_t o = options10(GM_boolean_unite);
            GM_boolean_r_t r{};
            EXPECT_EQ(GM_BODY_boolean(b, 1, &ball, &o, nullptr, &r), GM_ERR_OK);
            GM_boolean_r_f(&r);
            break;
        }
        case Cone: {
            GM_CONE_sf_t sf{};
            sf.basis_set.location = at(0, 0, 0);
            sf.basis_set.axis = at(0, 0, 1);
            sf.basis_set.ref_direction = at(1, 0, 0);
            sf.radius = 3;
            sf.sin_half_angle = std::sin(0.3);
            sf.cos_half_angle = std::cos(0.3);
            EXPECT_EQ(GM_BODY_create_solid_cone(&sf, GM_interval_t{{0, 4}}, &b), GM_ERR_OK);
            break;
        }
        case FlatTorus: {
            EXPECT_EQ(GM_TEST_make_torus(10, 3, &b), GM_ERR_OK);
            const GM_tag_t cutter = box(-20, -20, 1, 40, 40, 10);
            GM_boolean_o10_t o = options10(GM_boolean_subtract);
            GM_boolean_r_t r{};
            EXPECT_EQ(GM_BODY_boolean(b, 1, &cutter, &o, nullptr, &r), GM_ERR_OK);
            GM_boolean_r_f(&r);
            break;
        }
        }
        return b;
    };
    struct Out {
        size_t faces = 0, edges = 0;
        double volume = 0;
        std::vector<int> codes;
        bool operator==(const Out& o) const {
            return faces == o.faces && edges == o.edges && volume == o.volume && codes == o.codes;
        }
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (Kind k : {FinePrism, BallRod, Cone, FlatTorus}) {
        SCOPED_TRACE("kind " + std::to_string(k));
        Out outs[3];
        for (int mode : {0, 1, 2}) {
            ASSERT_EQ(GM_TEST_imprint_reads(mode, nullptr, nullptr, nullptr), GM_ERR_OK);
            const GM_tag_t b = make(k);
            for (GM_tag_t e : edgesOf(b))
                if (alive(e)) outs[mode].codes.push_back(GM_TOPOL_delete_redundant(e));
            outs[mode].faces = faces(b).size();
            outs[mode].edges = edgesOf(b).size();
            outs[mode].volume = amount(b);
        }
        EXPECT_GT(outs[0].faces, 0u);
        EXPECT_TRUE(outs[1] == outs[0]);
        EXPECT_TRUE(outs[2] == outs[0]);
    }
    ASSERT_EQ(GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr), GM_ERR_OK);
}

}  // namespace review_remembered
