// Sequences of local booleans on pocketed blocks that stress what the
// remembered and partial answers lean on (several loops of the top going in
// one cut, a row of loops merged into one, a boss on a rim, two bodies cut
// in turns with marks between, a moved copy and an unmoved one, rollback
// then other cuts): with every switch at 0 (whole), 1 and 2 (compared) the
// bodies have the same volume, closed-form estimate bits, tags, validity,
// ray point states and points' places as a feature asks for them (the last
// three after each action that may change the body), the partial answers
// are taken in mode 1, and the compared run reports no difference.
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/figures_testkit.h>
#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/route_testkit.h>
#include <gmkernel/testkit.h>

#include <cstring>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

// Every switch this file compares, set to one mode; the mismatch counters
// summed.
struct Switches {
    int before[9] = {};
    explicit Switches(int mode) {
        GM_TEST_local_patch_reads(mode, &before[0], nullptr, nullptr);
        GM_TEST_marked_shapes(mode, &before[1], nullptr, nullptr, nullptr, nullptr);
        GM_TEST_topology_rebuild(mode, &before[2], nullptr, nullptr, nullptr);
        GM_TEST_local_route_walks(mode, &before[3], nullptr, nullptr);
        GM_TEST_boolean_walks(mode, &before[4], nullptr, nullptr);
        GM_TEST_ray_index(mode, &before[5], nullptr);
        GM_TEST_face_figures(mode, &before[6], nullptr, nullptr, nullptr);
        GM_TEST_point_rays(mode, &before[7], nullptr, nullptr);
        GM_TEST_split_face_check(mode, &before[8], nullptr, nullptr);
    }
    ~Switches() {
        GM_TEST_local_patch_reads(before[0], nullptr, nullptr, nullptr);
        GM_TEST_marked_shapes(before[1], nullptr, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_topology_rebuild(before[2], nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_route_walks(before[3], nullptr, nullptr, nullptr);
        GM_TEST_boolean_walks(before[4], nullptr, nullptr, nullptr);
        GM_TEST_ray_index(before[5], nullptr, nullptr);
        GM_TEST_face_figures(before[6], nullptr, nullptr, nullptr, nullptr);
        GM_TEST_point_rays(before[7], nullptr, nullptr, nullptr);
        GM_TEST_split_face_check(before[8], nullptr, nullptr, nullptr);
    }
    static long mismatches() {
        int d0 = 0, d1 = 0, d2 = 0, d3 = 0, d5 = 0, d6 = 0;
        long c4 = 0, d4 = 0, c7 = 0, d7 = 0, d8 = 0;
        GM_TEST_local_patch_reads(-1, nullptr, nullptr, &d0);
        GM_TEST_marked_shapes(-1, nullptr, nullptr, nullptr, &d1, nullptr);
        GM_TEST_topology_rebuild(-1, nullptr, nullptr, nullptr, &d2);
        GM_TEST_local_route_walks(-1, nullptr, nullptr, &d3);
        GM_TEST_boolean_walks(-1, nullptr, &c4, &d4);
        GM_TEST_ray_index(-1, nullptr, &d5);
        GM_TEST_face_figures(-1, nullptr, nullptr, &d6, nullptr);
        GM_TEST_point_rays(-1, nullptr, &c7, &d7);
        GM_TEST_split_face_check(-1, nullptr, nullptr, &d8);
        return (long)d0 + d1 + d2 + d3 + d4 + d5 + d6 + d7 + d8;
    }
};

// What must come out alike in every mode; tags relative to the first body.
// The whole-part checks (validity, the probes' ray states and places) are
// read only where the action may have changed the body (full); a body the
// action left alone (a mark made, another body cut) is read by its volumes,
// tags and faults, which show any change, and read whole again at its next
// change and at the end of the sequence.
struct Facts {
    double volume = 0, estVolume = 0, estArea = 0;
    std::vector<GM_tag_t> faces, loops, edges, vertices;
    bool full = false;
    bool valid = false;
    int faults = 0, code = 0;  // code: the boolean's before these facts
    std::vector<int> states, contains;
    bool operator==(const Facts& o) const {
        return std::memcmp(&volume, &o.volume, sizeof volume) == 0 &&
               std::memcmp(&estVolume, &o.estVolume, sizeof estVolume) == 0 &&
               std::memcmp(&estArea, &o.estArea, sizeof estArea) == 0 && faces == o.faces && loops == o.loops &&
               edges == o.edges && vertices == o.vertices && full == o.full && valid == o.valid &&
               faults == o.faults && code == o.code && states == o.states && contains == o.contains;
    }
};

std::ostream& operator<<(std::ostream& os, const Facts& f) {
    return os << "volume " << f.volume << " est " << f.estVolume << "/" << f.estArea << " faces " << f.faces.size()
              << " loops " << f.loops.size() << " edges " << f.edges.size() << " valid " << f.valid << " faults "
              << f.faults << " code " << f.code;
}

// Points around the top layer of a 60 x 60 x 20 block at (ox, 0, 0): on
// pocket rims and walls, the top's plane, and a spread inside.
std::vector<GM_vector_t> probePoints(double ox) {
    std::vector<GM_vector_t> p;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            p.push_back(GM_vector_t{{ox + 0.5 + 5.0 * i, 0.5 + 5.0 * j, 16.0 + (i + j) % 5}});
    for (double x : {3.0, 7.0, 13.0, 17.0, 25.0, 45.0})
        for (double y : {3.0, 5.0, 13.0, 44.0, 45.0}) p.push_back(GM_vector_t{{ox + x, y, 19.0}});
    return p;
}

Facts factsOf(GM_tag_t body, GM_tag_t base, double ox, int code, bool full) {
    Facts f;
    f.code = code;
    f.volume = amount(body);
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(body, &f.estVolume, &f.estArea), GM_ERR_OK);
    auto relative = [&](int (*ask)(GM_tag_t, int*, GM_tag_t**)) { return tagsLess(body, ask, base); };
    f.faces = relative(GM_BODY_ask_faces);
    f.loops = relative(GM_BODY_ask_loops);
    f.edges = relative(GM_BODY_ask_edges);
    f.vertices = relative(GM_BODY_ask_vertices);
    f.faults = nFaults(body);
    f.full = full;
    if (!full) return f;
    f.valid = checkedValid(body);
    const std::vector<GM_vector_t> pts = probePoints(ox);
    f.states.assign(pts.size(), -2);
    EXPECT_EQ(GM_TEST_ray_point_states(body, (int)pts.size(), pts.data(), f.states.data(), nullptr), GM_ERR_OK);
    // (and as a feature asks: the probes, points on the block's top, bottom,
    // sides and corners, and points just off them)
    std::vector<GM_vector_t> asked = pts;
    for (double x : {0.0, 0.5, 30.0, 60.0})
        for (double z : {0.0, 10.0, 20.0}) {
            asked.push_back(GM_vector_t{{ox + x, 0.0, z}});
            asked.push_back(GM_vector_t{{ox + x, 30.0, z}});
            asked.push_back(GM_vector_t{{ox + x, -1e-8, z}});
            asked.push_back(GM_vector_t{{ox + x, 60.0 + 1e-5, z}});
        }
    for (const GM_vector_t& p : asked) {
        int c = -1;
        EXPECT_EQ(GM_BODY_contains_vector(body, p, &c), GM_ERR_OK);
        f.contains.push_back(c);
    }
    return f;
}

// One action of a sequence: a boolean on body `on`, a mark, a return to the
// n-th mark made, or a copy of body 0 (moved by dx) becoming the next body.
enum Kind { kStep, kMark, kGoto, kCopy };
struct Action {
    Kind kind;
    int on = 0;
    ToolStep step{};
    double dx = 0;
};
Action step(int on, const ToolStep& s) { return Action{kStep, on, s, 0}; }
Action mark() { return Action{kMark, 0, {}, 0}; }
Action back(int n) { return Action{kGoto, n, {}, 0}; }
Action copy(double dx) { return Action{kCopy, 0, {}, dx}; }

ToolStep block(const char* name, int function, double x, double y, double z, double dx, double dy, double dz) {
    return ToolStep{name, function, false, {{dx, dy, dz}}, {{x, y, z}}, NAN};
}
ToolStep shifted(const ToolStep& s, double ox) {
    ToolStep t = s;
    t.at.coord[0] += ox;
    return t;
}

const ToolStep kOverFour = block("recess over four pockets", GM_boolean_subtract, 1, 1, 18, 24, 24, 3);
const ToolStep kBeside = block("pocket beside", GM_boolean_subtract, 29, 29, 17, 2, 2, 4);
const ToolStep kChannel = block("channel joining a row of pockets", GM_boolean_subtract, 5, 44, 17, 40, 2, 4);
// (its sides on the walls of the pockets beside it)
const ToolStep kLid = block("boss on a rim between pockets", GM_boolean_unite, 27, 21, 20, 6, 8, 3);
const ToolStep kSmall = block("small pocket", GM_boolean_subtract, 50, 10, 18, 2, 2, 3);
const ToolStep kAcrossRim = block("pocket across a rim", GM_boolean_subtract, 41, 31, 17, 4, 2, 4);

struct Sequence {
    const char* name;
    int bodies;  // pocketed blocks made at the start (at x = 0, 100, ...)
    std::vector<Action> actions;
};

// Thirty steps of pockets and bosses over the top, on rims and across
// pockets (places on a 0.5 grid, so that tools' sides meet pocket walls and
// rims; sizes up to 0.5 (sizes - 1) + 1, large ones taking several loops of
// the top at once), a mark every few steps and now and then a return to one
// of them.
Sequence scattered(const char* name, unsigned seed, unsigned sizes = 7) {
    static std::vector<std::string> names;  // (kept: a step holds its name)
    Sequence seq{name, 1, {}};
    unsigned x = seed;
    auto next = [&](unsigned n) {
        x = x * 1103515245u + 12345u;
        return (x >> 16) % n;
    };
    int marks = 0;
    for (int i = 0; i < 30; ++i) {
        if (i % 4 == 0) {
            seq.actions.push_back(mark());
            ++marks;
        }
        if (i % 7 == 6) seq.actions.push_back(back((int)next((unsigned)marks)));
        const bool boss = next(5) == 0;
        const double w = 1.0 + 0.5 * next(sizes), d = 1.0 + 0.5 * next(sizes);
        const double px = 0.5 * next(110) + 1, py = 0.5 * next(110) + 1;
        ToolStep s = boss ? block("boss", GM_boolean_unite, px, py, 20, w, d, 1.5)
                          : block("pocket", GM_boolean_subtract, px, py, 17 + 0.5 * next(4), w, d, 5);
        seq.actions.push_back(step(0, s));
    }
    return seq;
}

const std::vector<Sequence>& sequences() {
    static const std::vector<Sequence> s = {
        {"several loops go at once", 1,
         {step(0, kOverFour), step(0, kBeside), step(0, kChannel), step(0, kSmall), step(0, kAcrossRim)}},
        {"a boss on a rim, then cuts", 1, {step(0, kLid), step(0, kSmall), step(0, kBeside)}},
        {"rollback then other cuts", 1,
         {step(0, kSmall), mark(), step(0, kOverFour), step(0, kChannel), back(0), step(0, kAcrossRim),
          step(0, kChannel), mark(), step(0, kOverFour), back(1), step(0, kBeside), step(0, kOverFour)}},
        {"two bodies in turns with marks", 2,
         {mark(), step(0, kSmall), mark(), step(1, shifted(kSmall, 100)), step(0, kChannel), mark(),
          step(1, shifted(kOverFour, 100)), step(0, kAcrossRim), back(1), step(1, shifted(kChannel, 100)),
          step(0, kChannel), back(0), step(1, shifted(kAcrossRim, 100)), step(0, kOverFour), step(1, shifted(kBeside, 100))}},
        {"a moved copy cut in turns", 1,
         {step(0, kSmall), copy(100), step(1, shifted(kChannel, 100)), step(0, kChannel), mark(),
          step(1, shifted(kOverFour, 100)), step(0, kAcrossRim), back(0), step(1, shifted(kBeside, 100)),
          step(0, kBeside)}},
        {"an unmoved copy cut in turns", 1,
         {step(0, kSmall), copy(0), step(1, kChannel), step(0, kChannel), mark(), step(0, kOverFour),
          step(1, kAcrossRim), back(0), step(1, kBeside), step(0, kBeside)}},
        scattered("scattered pockets and bosses, marks and returns", 7),
        scattered("scattered large pockets and bosses, marks and returns", 101, 28),
    };
    return s;
}

// The facts of every body after every action of a sequence, in one mode.
std::vector<Facts> runSequence(const Sequence& seq, int mode) {
    Switches sw(mode);
    int localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    std::vector<Facts> out;
    std::vector<GM_tag_t> bodies, marks;
    std::vector<double> at;
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int b = 0; b < seq.bodies; ++b) {
        GM_tag_t body = 0, move = 0;
        EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_cut_pocket_grid(body, 36, 6, 10, 3, 4, 20, 5), GM_ERR_OK);
        if (b > 0) {
            EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{100.0 * b, 0, 0}}, &move), GM_ERR_OK);
            EXPECT_EQ(GM_BODY_transform(body, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        }
        bodies.push_back(body);
        at.push_back(100.0 * b);
    }
    for (const Action& a : seq.actions) {
        int code = GM_ERR_OK;
        switch (a.kind) {
        case kStep: {
            // (the code is a fact: a boss closing a pocket is refused alike
            // in every mode)
            GM_tag_t tool = stepTool(a.step);
            // (both known valid, as a feature's target and tool are)
            EXPECT_EQ(nFaults(bodies[(size_t)a.on]), 0) << a.step.name;
            EXPECT_EQ(nFaults(tool), 0) << a.step.name;
            GM_boolean_o10_t o = options10(a.step.function);
            GM_boolean_r_t result{};
            code = GM_BODY_boolean(bodies[(size_t)a.on], 1, &tool, &o, nullptr, &result);
            GM_boolean_r_f(&result);
            if (code != GM_ERR_OK && alive(tool)) GM_ENTITY_delete(1, &tool);
            break;
        }
        case kMark:
            marks.emplace_back();
            EXPECT_EQ(GM_PARTITION_make_pmark(partition, &marks.back()), GM_ERR_OK);
            break;
        case kGoto:
            EXPECT_EQ(GM_PMARK_goto(marks[(size_t)a.on]), GM_ERR_OK);
            break;
        case kCopy: {
            GM_tag_t move = 0, c = 0;
            EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{a.dx, 0, 0}}, &move), GM_ERR_OK);
            EXPECT_EQ(GM_BODY_copy_transformed(bodies[0], move, 1e-8, &c), GM_ERR_OK);
            bodies.push_back(c);
            at.push_back(a.dx);
            break;
        }
        }
        for (size_t b = 0; b < bodies.size(); ++b) {
            // (a step changes its own body, a return to a mark every body,
            // a copy the new one)
            const bool changed = a.kind == kGoto || (a.kind == kStep && (size_t)a.on == b) ||
                                 (a.kind == kCopy && b + 1 == bodies.size());
            if (alive(bodies[b])) out.push_back(factsOf(bodies[b], bodies[0], at[b], code, changed));
            else out.push_back(Facts{});
        }
    }
    // (and every body read whole at the end, whatever the last action was)
    for (size_t b = 0; b < bodies.size(); ++b)
        if (alive(bodies[b])) out.push_back(factsOf(bodies[b], bodies[0], at[b], GM_ERR_OK, true));
    for (GM_tag_t m : marks) GM_PMARK_delete(m);
    for (GM_tag_t b : bodies)
        if (alive(b)) GM_ENTITY_delete(1, &b);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    return out;
}

class SwitchAgreement : public ::testing::TestWithParam<size_t> {};

// How often the partial answers were taken (mode 1 must take them).
struct Taken {
    int local = 0, byPlace = 0, records = 0;
    long gridded = 0;
    static Taken now() {
        Taken t;
        long scanned = 0;
        GM_TEST_local_boolean(-1, nullptr, &t.local, nullptr);
        GM_TEST_patch_wires_by_place(&t.byPlace);
        GM_TEST_face_figure_records(&t.records);
        GM_TEST_ray_loop_crossings(&t.gridded, &scanned);
        return t;
    }
};

TEST_P(SwitchAgreement, EveryModeGivesTheWholeAnswer) {
    const Sequence& seq = sequences()[GetParam()];
    const std::vector<Facts> whole = runSequence(seq, 0);
    const Taken t0 = Taken::now();
    const std::vector<Facts> partial = runSequence(seq, 1);
    const Taken t1 = Taken::now();
    EXPECT_GT(t1.local, t0.local);
    EXPECT_GT(t1.byPlace, t0.byPlace);
    EXPECT_GT(t1.gridded, t0.gridded);
    const long before = Switches::mismatches();
    long placedBefore = 0, placedAfter = 0;
    GM_TEST_point_rays(-1, nullptr, &placedBefore, nullptr);
    const std::vector<Facts> compared = runSequence(seq, 2);
    GM_TEST_point_rays(-1, nullptr, &placedAfter, nullptr);
    const long after = Switches::mismatches();
    EXPECT_GT(placedAfter, placedBefore);
    ASSERT_EQ(partial.size(), whole.size());
    ASSERT_EQ(compared.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(std::string(seq.name) + ", fact " + std::to_string(i));
        if (whole[i].full) EXPECT_TRUE(whole[i].valid);
        EXPECT_TRUE(partial[i] == whole[i]) << "partial " << partial[i] << "\nwhole   " << whole[i];
        EXPECT_TRUE(compared[i] == whole[i]) << "compared " << compared[i] << "\nwhole    " << whole[i];
    }
    EXPECT_EQ(after, before) << seq.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, SwitchAgreement, ::testing::Range<size_t>(0, sequences().size()));

}  // namespace
