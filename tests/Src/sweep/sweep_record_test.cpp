// The option record the sweep hands the feature utilities' wrapper, read
// where the wrapper receives it: this program's FuBodyMakeSwept and
// FuBodyMakeSwept2 stand in front of the wrappers (the link exports them),
// keep a copy of what they were given and pass the call on.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <featsvc/fs_helpers.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_loft.h>

#include <cmath>
#include <string>
#include <vector>

#include "../loft/loft_test_kit.h"
#include "sweep/SweepAlongWire.h"

using namespace lofttest;

namespace {

// What the last wrapper call was given.
struct SeenRecord {
    int calls = 0;
    bool tracked = false;
    GM_swept_body_o_t plain{};
    GM_BODY_sweep_o6_t record{};
    std::vector<int> pathVertices;  // the record's path-vertex member
    void Reset() { *this = SeenRecord{}; }
};

SeenRecord& Seen() {
    static SeenRecord seen;
    return seen;
}

}  // namespace

extern "C" int FuBodyMakeSwept(int profile, int path, int startVertex, const void* options,
                               GM_swept_body_r_t* results) {
    using Sweep = int (*)(int, int, int, const void*, GM_swept_body_r_t*);
    static const Sweep real = reinterpret_cast<Sweep>(dlsym(RTLD_NEXT, "FuBodyMakeSwept"));
    SeenRecord& s = Seen();
    ++s.calls;
    s.tracked = false;
    s.pathVertices.clear();
    if (options) {
        s.plain = *static_cast<const GM_swept_body_o_t*>(options);
        if (s.plain.path_vertices)
            s.pathVertices.assign(s.plain.path_vertices, s.plain.path_vertices + s.plain.n_path_vertices);
    }
    return real ? real(profile, path, startVertex, options, results) : GM_ERR_bad_argument;
}

extern "C" int FuBodyMakeSwept2(int n, const int* profiles, int path, const int* pathVertices,
                                const GM_BODY_sweep_o6_t* options, GM_BODY_make_swept_body_2_r_t* results) {
    using Sweep = int (*)(int, const int*, int, const int*, const GM_BODY_sweep_o6_t*,
                          GM_BODY_make_swept_body_2_r_t*);
    static const Sweep real = reinterpret_cast<Sweep>(dlsym(RTLD_NEXT, "FuBodyMakeSwept2"));
    SeenRecord& s = Seen();
    ++s.calls;
    s.tracked = true;
    s.pathVertices.clear();
    if (options) {
        s.record = *options;
        if (options->path_vertices)
            s.pathVertices.assign(options->path_vertices, options->path_vertices + options->n_path_vertices);
    }
    return real ? real(n, profiles, path, pathVertices, options, results) : GM_ERR_bad_argument;
}

namespace {

int recordLine(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    int l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// Line 50 along x, a quarter arc of radius 30 turning to +y, a line 40.
int recordLineArcLine() {
    const int curves[] = {recordLine(V(0, 0, 0), V(1, 0, 0)), Circle(P(50, 30, 0), V(0, 0, 1), V(0, -1, 0), 30),
                          recordLine(V(80, 30, 0), V(0, 1, 0))};
    const GM_interval_t intervals[] = {{{0, 50}}, {{0, M_PI / 2}}, {{0, 40}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_general = 1;
    int body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(3, curves, intervals, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);
    return body;
}

int recordDisc(tagGPosition centre, double r) {
    const int w = CurveWire(Circle(centre, V(1, 0, 0), V(0, 1, 0), r), 0, 2 * M_PI);
    EXPECT_EQ(QX_SHEET_fit_geometry(w), GM_ERR_OK);
    return w;
}

struct Call {
    const tagGUnitVector* direction = nullptr;
    const int* token3 = nullptr;
    const int* token4 = nullptr;
};

// A disc of radius 2 at x along the line-arc-line path, its plane facing
// along x; the body (when one was made) is deleted.
void SweepOnce(unsigned version, int type, double x = 0, const Call& call = Call()) {
    const SweepProfilePlane plane{P(x, 0, 0), McMakeUnitVector(1, 0, 0)};
    const int path = recordLineArcLine();
    int profile = recordDisc(P(x, 0, 0), 2);
    int body = 0;
    Seen().Reset();
    JMSweepAlongWire(nullptr, 0, 0, &profile, &plane, path, 0, 0, nullptr, 0, GM_sweep_align_normal, &body, nullptr,
                     version, type, 0, 0, 1, call.direction, nullptr, nullptr, call.token3, call.token4);
    std::vector<int> gone{path, profile};
    if (body) gone.push_back(body);
    GM_ENTITY_delete(static_cast<int>(gone.size()), gone.data());
}

}  // namespace

// Each feature's version and type reach the wrapper as the route it calls
// and the mode, tolerance and two flags of its record: multi-section sweeps
// (21, 22), swept surfaces (43), tubes (47), wires (106), weld beads (88),
// loft-based surfaces (109) and any other type.
TEST(SweepRecord, SettingsReachTheWrapperByVersionAndType) {
    struct Row {
        const char* name;
        unsigned version;
        int type;
        bool tracked;
        int mode;  // the plain record's; the tracked record has none
        double tolerance;
        bool flag1, flag2;
    };
    const Row rows[] = {
        {"multi-section v2", 2, 21, false, 22210, 1e-5, false, false},
        {"multi-section v3", 3, 21, false, 22211, 1e-6, true, false},
        {"multi-section v5", 5, 22, false, 22211, 1e-6, true, false},
        {"multi-section v6", 6, 21, false, 22212, 1e-6, true, true},
        {"multi-section v7", 7, 21, false, 22213, 1e-6, true, true},
        {"multi-section v18", 18, 22, false, 22213, 1e-6, true, true},
        {"multi-section v19", 19, 21, true, 0, 1e-6, true, true},
        {"swept surface v2", 2, 43, false, 22210, 1e-5, false, false},
        {"swept surface v19", 19, 43, true, 0, 1e-6, true, true},
        {"tube v16", 16, 47, false, 22210, 1e-5, false, false},
        {"tube v17", 17, 47, false, 22213, 1e-6, true, true},
        {"tube v18", 18, 47, false, 22213, 1e-6, true, true},
        {"tube v19", 19, 47, true, 0, 1e-6, true, true},
        {"wire v16", 16, 106, false, 22210, 1e-5, false, false},
        {"wire v20", 20, 106, true, 0, 1e-6, true, true},
        {"weld bead v3", 3, 88, false, 22210, 1e-5, false, false},
        {"weld bead v4", 4, 88, true, 0, 1e-5, false, false},
        {"loft-based surface v0", 0, 109, false, 22211, 1e-6, true, false},
        {"loft-based surface v30", 30, 109, false, 22211, 1e-6, true, false},
        {"other type", 40, 5, false, 22210, 1e-5, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SweepOnce(row.version, row.type);
        ASSERT_EQ(Seen().calls, 1);
        ASSERT_EQ(Seen().tracked, row.tracked);
        if (row.tracked) {
            const GM_BODY_sweep_o6_t& t = Seen().record;
            EXPECT_EQ(t.o_t_version, 6);
            EXPECT_EQ(t.alignment, GM_sweep_align_normal);
            EXPECT_EQ(t.tolerance, row.tolerance);
            EXPECT_EQ(t.simplify != 0, row.flag1);
            EXPECT_EQ(t.repair != 0, row.flag2);
            EXPECT_EQ(t.twist, 21832);
            EXPECT_EQ(t.scale, 23150);
            EXPECT_EQ(t.update, 23250);
            EXPECT_EQ(t.profile_law, 23290);
            EXPECT_EQ(t.output_kind, 22542);
            EXPECT_EQ(t.twist_law.kind, 21570);
            EXPECT_EQ(t.scale_law.kind, 21570);
            EXPECT_EQ(t.have_direction, 0);
        } else {
            const GM_swept_body_o_t& o = Seen().plain;
            EXPECT_EQ(o.o_t_version, 8);
            EXPECT_EQ(o.alignment, GM_sweep_align_normal);
            EXPECT_EQ(o.mode, row.mode);
            EXPECT_EQ(o.tolerance, row.tolerance);
            EXPECT_EQ(o.flag_a != 0, row.flag1);
            EXPECT_EQ(o.flag_b != 0, row.flag2);
            EXPECT_EQ(o.twist_token, 21832);
            EXPECT_EQ(o.twist.kind, 21570);
            EXPECT_EQ(o.scale.kind, 21570);
        }
        // the disc sits on the path's first vertex: no path vertex member
        EXPECT_TRUE(Seen().pathVertices.empty());
    }
}

// The tracked record takes the caller's direction (not a null one) and its
// two token overrides; a start vertex imprinted on the path (the disc at x
// = 10, in the first line) goes into the path-vertex member from version 18
// on both routes.
TEST(SweepRecord, DirectionTokensAndImprintedStartReachTheRecord) {
    const tagGUnitVector up{0, 0, 1}, none{0, 0, 0};
    const int token3 = 21830, token4 = 23151;
    {
        SCOPED_TRACE("direction and both tokens");
        SweepOnce(19, 47, 0, Call{&up, &token3, &token4});
        ASSERT_TRUE(Seen().tracked);
        EXPECT_EQ(Seen().record.have_direction, 1);
        EXPECT_EQ(Seen().record.direction.coord[2], 1.0);
        EXPECT_EQ(Seen().record.twist, 21830);
        EXPECT_EQ(Seen().record.scale, 23151);
    }
    {
        SCOPED_TRACE("null direction");
        Call call;
        call.direction = &none;
        SweepOnce(19, 47, 0, call);
        ASSERT_TRUE(Seen().tracked);
        EXPECT_EQ(Seen().record.have_direction, 0);
    }
    struct Row {
        unsigned version;
        int type;
        bool tracked;
        size_t members;
    };
    for (const Row& row : {Row{17, 47, false, 0}, Row{18, 47, false, 1}, Row{19, 47, true, 1},
                           Row{18, 21, false, 1}, Row{20, 106, true, 1}}) {
        SCOPED_TRACE("start imprinted at x = 10, type " + std::to_string(row.type) + " v" +
                     std::to_string(row.version));
        SweepOnce(row.version, row.type, 10);
        ASSERT_EQ(Seen().calls, 1);
        EXPECT_EQ(Seen().tracked, row.tracked);
        EXPECT_EQ(Seen().pathVertices.size(), row.members);
        if (row.members == 1) {
            EXPECT_NE(Seen().pathVertices[0], 0);
        }
    }
}
