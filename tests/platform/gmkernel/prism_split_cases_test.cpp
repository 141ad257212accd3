// The direct cut of a prism by two sheets against the splitter's on outlines,
// senses, levels and tolerances beyond the square case: where the direct
// piece is not the splitter's to the bit, the splitter answers.
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ops_fixture.h"
#include "prism_split_fixture.h"

using namespace opsfx;

namespace prism_split_cases {

void agree(const std::vector<GM_vector_t>& pts, double sweepZ, double zA, bool upA, double zB, bool upB, int side,
           bool swapOrder) {
    long t0 = 0, t1 = 0, t2 = 0, m0 = 0, m1 = 0, m2 = 0;
    const PrismCut s = cutPrism(pts, sweepZ, zA, upA, zB, upB, side, 0, &t0, &m0, swapOrder);
    const PrismCut d = cutPrism(pts, sweepZ, zA, upA, zB, upB, side, 1, &t1, &m1, swapOrder);
    cutPrism(pts, sweepZ, zA, upA, zB, upB, side, 2, &t2, &m2, swapOrder);
    EXPECT_EQ(m2, 0);
    EXPECT_EQ(d.err, s.err);
    EXPECT_NEAR(d.volume, s.volume, 1e-9);
    EXPECT_EQ(d.faces, s.faces);
    EXPECT_EQ(d.kept, s.kept);
    EXPECT_EQ(d.faults, s.faults);
}

}  // namespace prism_split_cases
using namespace prism_split_cases;

TEST(PrismSplitCases, LShapeBothSensesBothOrders) {
    // an L, counter-clockwise and clockwise
    std::vector<GM_vector_t> ccw = {{{0, 0, 20}}, {{10, 0, 20}}, {{10, 4, 20}}, {{4, 4, 20}},
                                    {{4, 10, 20}}, {{0, 10, 20}}, {{0, 0, 20}}};
    std::vector<GM_vector_t> cw(ccw.rbegin(), ccw.rend());
    for (int o = 0; o < 2; ++o)
        for (double sweep : {-40.0}) {
            const auto& pts = o ? cw : ccw;
            for (bool swapOrder : {false, true})
                for (int row = 0; row < 2; ++row) {
                    SCOPED_TRACE(::testing::Message() << "cw " << o << " swap " << swapOrder << " row " << row);
                    if (row == 0) agree(pts, sweep, 4, true, 12, false, GM_boolean_keep_front, swapOrder);
                    else agree(pts, sweep, 4, false, 12, true, GM_boolean_keep_back, swapOrder);
                }
        }
}

TEST(PrismSplitCases, SweptUpwards) {
    std::vector<GM_vector_t> sq = {{{5, 5, -20}}, {{15, 5, -20}}, {{15, 15, -20}}, {{5, 15, -20}}, {{5, 5, -20}}};
    std::vector<GM_vector_t> rsq(sq.rbegin(), sq.rend());
    for (int o = 0; o < 2; ++o)
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(::testing::Message() << "rev " << o << " row " << row);
            if (row == 0) agree(o ? rsq : sq, 40, 4, true, 12, false, GM_boolean_keep_front, false);
            else agree(o ? rsq : sq, 40, 4, false, 12, true, GM_boolean_keep_back, true);
        }
}

// A many-sided outline (a comb: 18+ side faces) so that the shell is long.
TEST(PrismSplitCases, CombOutline) {
    std::vector<GM_vector_t> pts;
    pts.push_back({{0, 0, 20}});
    for (int k = 0; k < 5; ++k) {
        pts.push_back({{4.0 * k + 2, 0, 20}});
        pts.push_back({{4.0 * k + 2, 3, 20}});
        pts.push_back({{4.0 * k + 4, 3, 20}});
        pts.push_back({{4.0 * k + 4, 0, 20}});
    }
    pts.push_back({{22, 0, 20}});
    pts.push_back({{22, 8, 20}});
    pts.push_back({{0, 8, 20}});
    pts.push_back({{0, 0, 20}});
    agree(pts, -40, 4, true, 12, false, GM_boolean_keep_front, false);
    agree(pts, -40, 4, false, 12, true, GM_boolean_keep_back, false);
}

namespace prism_split_cases {

struct Seen {
    std::vector<GM_tag_t> faces, edges;  // relative to the body's tag, in the order asked
    std::vector<GM_vector_t> faceAt, edgeAt;
};

// The clockwise L swept down, cut by sheets facing the middle: what the body
// answers (its faces' and edges' tags and where each lies) in one mode.
Seen clockwiseL(int mode) {
    int previous = 0;
    GM_TEST_prism_split(mode, &previous, nullptr, nullptr);
    std::vector<GM_vector_t> pts = {{{0, 0, 20}}, {{0, 10, 20}}, {{4, 10, 20}}, {{4, 4, 20}},
                                    {{10, 4, 20}}, {{10, 0, 20}}, {{0, 0, 20}}};
    GM_tag_t prism = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &prism), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, -40}}, nullptr), GM_ERR_OK);
    GM_tag_t sheets[2] = {levelSheet(4, true), levelSheet(12, false)};
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    o.side = GM_boolean_keep_front;
    EXPECT_EQ(GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr), GM_ERR_OK);
    Seen s;
    for (GM_tag_t f : faces(prism)) {
        s.faces.push_back(f - prism);
        s.faceAt.push_back(centre(f));
    }
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(prism, &n, &e), GM_ERR_OK);
    for (GM_tag_t t : handed(n, e)) {
        s.edges.push_back(t - prism);
        s.edgeAt.push_back(centre(t));
    }
    for (GM_tag_t t : sheets)
        if (alive(t)) GM_ENTITY_delete(1, &t);
    GM_ENTITY_delete(1, &prism);
    GM_TEST_prism_split(previous, nullptr, nullptr, nullptr);
    return s;
}

bool near3(const GM_vector_t& a, const GM_vector_t& b) {
    return std::abs(a.coord[0] - b.coord[0]) + std::abs(a.coord[1] - b.coord[1]) + std::abs(a.coord[2] - b.coord[2]) < 1e-9;
}

}  // namespace prism_split_cases

// The direct piece of a prism whose outline runs clockwise (seen along the
// normal the sweep leaves it with) gives the cut's new faces and edges in
// another order than the splitter: the same tag answers another entity.
TEST(PrismSplitCases, ClockwiseOutlineTagsAnswerTheSameEntities) {
    const Seen whole = clockwiseL(0), direct = clockwiseL(1);
    ASSERT_EQ(whole.faces.size(), direct.faces.size());
    ASSERT_EQ(whole.edges.size(), direct.edges.size());
    EXPECT_EQ(whole.faces, direct.faces);
    EXPECT_EQ(whole.edges, direct.edges);
    int facesMoved = 0, edgesMoved = 0;
    // by tag: the same tag at the same place
    for (size_t i = 0; i < whole.faces.size(); ++i)
        for (size_t j = 0; j < direct.faces.size(); ++j)
            if (whole.faces[i] == direct.faces[j]) facesMoved += !near3(whole.faceAt[i], direct.faceAt[j]);
    for (size_t i = 0; i < whole.edges.size(); ++i)
        for (size_t j = 0; j < direct.edges.size(); ++j)
            if (whole.edges[i] == direct.edges[j]) {
                edgesMoved += !near3(whole.edgeAt[i], direct.edgeAt[j]);
            }
    EXPECT_EQ(facesMoved, 0);
    EXPECT_EQ(edgesMoved, 0);
}

namespace prism_split_cases {

// The square prism z = 20 .. -20 cut by sheets at zLow (facing up) and zHigh
// (facing down), keep front, with the boolean's tolerance; the mismatches
// the compare mode counts, and whole against direct.
void squareAt(double zLow, double zHigh, double tolerance) {
    const std::vector<GM_vector_t> pts = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    PrismCut outs[3];
    long mism[3] = {};
    for (int mode = 0; mode < 3; ++mode) {
        int previous = 0;
        long b0 = 0, a0 = 0, bm = 0, am = 0;
        GM_TEST_prism_split(mode, &previous, &b0, &bm);
        GM_tag_t prism = 0;
        EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &prism), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, -40}}, nullptr), GM_ERR_OK);
        GM_tag_t sheets[2] = {levelSheet(zLow, true), levelSheet(zHigh, false)};
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        o.side = GM_boolean_keep_front;
        o.tolerance = tolerance;
        outs[mode].err = GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr);
        outs[mode].volume = outs[mode].err == GM_ERR_OK ? amount(prism) : 0;
        outs[mode].faces = (int)faces(prism).size();
        outs[mode].faults = nFaults(prism);
        for (GM_tag_t s : sheets)
            if (alive(s)) GM_ENTITY_delete(1, &s);
        GM_ENTITY_delete(1, &prism);
        GM_TEST_prism_split(previous, nullptr, &a0, &am);
        mism[mode] = am - bm;
    }
    EXPECT_EQ(mism[2], 0);
    EXPECT_EQ(outs[0].err, outs[1].err);
    EXPECT_EQ(outs[0].volume, outs[1].volume);
    EXPECT_EQ(outs[0].faces, outs[1].faces);
    EXPECT_EQ(outs[0].faults, outs[1].faults);
}

}  // namespace prism_split_cases

TEST(PrismSplitCases, NearTheEndsAndWithATolerance) {
    squareAt(4, 12, 1e-4);
    squareAt(4, 12, 1e-3);
    squareAt(-20 + 2e-6, 20 - 2e-6, 0);
    squareAt(-20 + 2e-6, 20 - 2e-6, 1e-7);
    squareAt(4, 4 + 2e-6, 0);
    squareAt(-20 + 0.011, 20 - 0.011, 1e-3);
}

TEST(PrismSplitCases, UnroundLevels) {
    squareAt(3.3, 12.7, 0);
    squareAt(0.1, 7.77, 0);
    squareAt(-13.1, 17.3, 0);
}

namespace prism_split_cases {

struct VertexSeen {
    GM_tag_t tag;
    double x, y, z, precision;
};

std::vector<VertexSeen> verticesAfterCut(double zLow, double zHigh, int mode, double raiseStartVertex = 0) {
    const std::vector<GM_vector_t> pts = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    int previous = 0;
    GM_TEST_prism_split(mode, &previous, nullptr, nullptr);
    GM_tag_t prism = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &prism), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, -40}}, nullptr), GM_ERR_OK);
    if (raiseStartVertex > 0) {
        EXPECT_EQ(GM_TEST_raise_loop_precision(faceAt(prism, 10, 10, 20), 0, 1, raiseStartVertex), GM_ERR_OK);
    }
    GM_tag_t sheets[2] = {levelSheet(zLow, true), levelSheet(zHigh, false)};
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    o.side = GM_boolean_keep_front;
    EXPECT_EQ(GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr), GM_ERR_OK);
    std::vector<VertexSeen> out;
    int n = 0;
    GM_tag_t* vs = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(prism, &n, &vs), GM_ERR_OK);
    for (GM_tag_t v : handed(n, vs)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        double precision = 0;
        EXPECT_EQ(GM_VERTEX_ask_point(v, &point), GM_ERR_OK);
        EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        EXPECT_EQ(GM_VERTEX_ask_precision(v, &precision), GM_ERR_OK);
        out.push_back({v - prism, sf.position.coord[0], sf.position.coord[1], sf.position.coord[2], precision});
    }
    for (GM_tag_t s : sheets)
        if (alive(s)) GM_ENTITY_delete(1, &s);
    GM_ENTITY_delete(1, &prism);
    GM_TEST_prism_split(previous, nullptr, nullptr, nullptr);
    return out;
}

}  // namespace prism_split_cases

// At a level such as z = 3.3 the direct piece's vertices are not the
// splitter's: printed side by side (position and precision, whole | direct).
TEST(PrismSplitCases, UnroundLevelVertices) {
    const auto whole = verticesAfterCut(3.3, 12.7, 0), direct = verticesAfterCut(3.3, 12.7, 1);
    ASSERT_EQ(whole.size(), direct.size());
    int differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const VertexSeen &a = whole[i], &b = direct[i];
        const bool same = a.tag == b.tag && a.x == b.x && a.y == b.y && a.z == b.z && a.precision == b.precision;
        differ += !same;
    }
    EXPECT_EQ(differ, 0);
}

namespace prism_split_cases {

// The square prism, one of its faces' first loop edge (or its vertex) raised
// in place to `precision`, then cut by sheets at 4 (up) and 12 (down).
PrismCut raisedThenCut(int faceAtZ, int what, double precision, int mode, long* taken, long* mism) {
    const std::vector<GM_vector_t> pts = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    return cutPrism(pts, -40, 4, true, 12, false, GM_boolean_keep_front, mode, taken, mism, false, [&](GM_tag_t prism) {
        const GM_tag_t face = faceAtZ == 0 ? faceAt(prism, 10, 5, 0) : faceAt(prism, 10, 10, faceAtZ);
        EXPECT_EQ(GM_TEST_raise_loop_precision(face, 0, what, precision), GM_ERR_OK);
    });
}

}  // namespace prism_split_cases

// Precision raised in place on the prism before the cut (start face, side
// face, edge or vertex).
TEST(PrismSplitCases, PrecisionRaisedInPlaceBeforeTheCut) {
    for (int where : {20, 0})
        for (int what : {GM_TEST_raise_edge, GM_TEST_raise_vertex})
            for (double precision : {1e-4, 0.5}) {
                SCOPED_TRACE(::testing::Message() << "face " << where << " what " << what << " precision " << precision);
                long t[3] = {}, m[3] = {};
                const PrismCut whole = raisedThenCut(where, what, precision, 0, &t[0], &m[0]);
                const PrismCut direct = raisedThenCut(where, what, precision, 1, &t[1], &m[1]);
                raisedThenCut(where, what, precision, 2, &t[2], &m[2]);
                EXPECT_EQ(m[2], 0);
                EXPECT_EQ(whole.err, direct.err);
                EXPECT_EQ(whole.volume, direct.volume);
                EXPECT_EQ(whole.faces, direct.faces);
                EXPECT_EQ(whole.faults, direct.faults);
            }
}

// A start vertex whose precision an operation raised in place to 0.5: the
// splitter's cut vertices take the usual precision, the direct piece's
// moved copies keep 0.5 (printed side by side, whole | direct).
TEST(PrismSplitCases, RaisedStartVertexPrecisionCarriedToTheCuts) {
    const auto whole = verticesAfterCut(4, 12, 0, 0.5), direct = verticesAfterCut(4, 12, 1, 0.5);
    ASSERT_EQ(whole.size(), direct.size());
    int differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const VertexSeen &a = whole[i], &b = direct[i];
        const bool same = a.tag == b.tag && a.x == b.x && a.y == b.y && a.z == b.z && a.precision == b.precision;
        differ += !same;
    }
    EXPECT_EQ(differ, 0);
}

namespace prism_split_cases {

// The square prism cut back by sheets at 4 and 12, then a pocket through the
// top cap and a notch through a side and both caps: what the body answers.
std::vector<double> cutThenPocket(int mode) {
    int previous = 0;
    GM_TEST_prism_split(mode, &previous, nullptr, nullptr);
    const std::vector<GM_vector_t> pts = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    GM_tag_t prism = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &prism), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, -40}}, nullptr), GM_ERR_OK);
    GM_tag_t sheets[2] = {levelSheet(4, true), levelSheet(12, false)};
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    o.side = GM_boolean_keep_front;
    EXPECT_EQ(GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr), GM_ERR_OK);
    for (GM_tag_t s : sheets)
        if (alive(s)) GM_ENTITY_delete(1, &s);
    std::vector<double> out;
    auto look = [&]() {
        out.push_back(amount(prism));
        out.push_back((double)nFaults(prism));
        for (GM_tag_t f : faces(prism)) out.push_back((double)(f - prism));
        int n = 0;
        GM_tag_t* e = nullptr;
        EXPECT_EQ(GM_BODY_ask_edges(prism, &n, &e), GM_ERR_OK);
        for (GM_tag_t t : handed(n, e)) {
            out.push_back((double)(t - prism));
            const GM_vector_t c = centre(t);
            for (int k = 0; k < 3; ++k) out.push_back(c.coord[k]);
        }
    };
    GM_boolean_o10_t s = options10(GM_boolean_subtract);
    GM_tag_t pocket = box(8, 8, 9, 2, 2, 5);
    EXPECT_EQ(GM_BODY_boolean(prism, 1, &pocket, &s, nullptr, nullptr), GM_ERR_OK);
    if (alive(pocket)) GM_ENTITY_delete(1, &pocket);
    look();
    GM_tag_t notch = box(13, 7, 0, 5, 2, 20);
    EXPECT_EQ(GM_BODY_boolean(prism, 1, &notch, &s, nullptr, nullptr), GM_ERR_OK);
    if (alive(notch)) GM_ENTITY_delete(1, &notch);
    look();
    GM_ENTITY_delete(1, &prism);
    GM_TEST_prism_split(previous, nullptr, nullptr, nullptr);
    return out;
}

}  // namespace prism_split_cases

TEST(PrismSplitCases, OperationsAfterTheDirectPiece) {
    const auto whole = cutThenPocket(0), direct = cutThenPocket(1);
    EXPECT_EQ(whole, direct);
    size_t firstDiff = 0;
    while (firstDiff < std::min(whole.size(), direct.size()) && whole[firstDiff] == direct[firstDiff]) ++firstDiff;
}
