// Curves of split-face tools: intersection curves of planes and tool faces
// with targets, their orientation, free ends of open chains, tool edges in
// chain order and ends touching other tools.
#include "surface/SplitFaceUtils.h"

#include "test_numbers.h"

#include <coreutil/errors.h>
#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace surface;

namespace {

std::vector<int> SfcFaces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

GM_vector_t SfcCentre(int face) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &face, 0.999, &o, &a, &m, &c, nullptr, nullptr), GM_ERR_OK);
    return c;
}

// The face of the body whose centre is nearest the point.
int SfcFaceAt(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int f : SfcFaces(body)) {
        const GM_vector_t c = SfcCentre(f);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = f;
    }
    return best;
}

// A block [x0, x0 + dx] x [y0, y0 + dy] x [z0, z0 + dz].
int SfcBlock(double x0, double y0, double z0, double dx, double dy, double dz) {
    GM_tag_t block = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x0, y0, z0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return block;
}

SplitSurfaceRecord SfcPlane(double ox, double oy, double oz, double nx, double ny, double nz, double xx, double xy,
                            double xz) {
    SplitSurfaceRecord r{};
    const double o[3] = {ox, oy, oz}, n[3] = {nx, ny, nz}, x[3] = {xx, xy, xz};
    std::memcpy(r.origin, o, sizeof(o));
    std::memcpy(r.normal, n, sizeof(n));
    std::memcpy(r.xDirection, x, sizeof(x));
    return r;
}

SplitToolEntry SfcEntry(int entity, int kind) {
    SplitToolEntry e{};
    e.entity = entity;
    e.kind = kind;
    return e;
}

GM_vector_t SfcCurvePoint(int curve, double t) {
    GM_vector_t p{};
    EXPECT_EQ(GM_CURVE_eval(curve, t, 0, &p), GM_ERR_OK);
    return p;
}

double SfcGap(const GM_vector_t& a, double x, double y, double z) {
    return std::hypot(a.coord[0] - x, a.coord[1] - y, a.coord[2] - z);
}

double SfcRecordLength(const GcGeometryHandle& h) {
    double start = 0, length = 0;
    EXPECT_EQ(GcCurveLength(h, &start, &length), GC_STATUS_OK);
    return length;
}

}  // namespace

// A plane through a 100 x 60 x 10 block's top gives one straight curve of
// length 60; a plane beside the block gives none; bad calls are refused and
// hand out nothing.
TEST(SplitFaceCurves, PlaneThroughTheTopGivesOneCurveAndAMissGivesNone) {
    const int block = SfcBlock(0, 0, 0, 100, 60, 10);
    TAG_LIST top;
    top.Add(SfcFaceAt(block, 50, 30, 10));
    GcGeometryHandle curves[kSplitCurveCapacity]{};
    int n = -1;
    const SplitSurfaceRecord cut = SfcPlane(40, 0, 0, 1, 0, 0, 0, 1, 0);
    ASSERT_EQ(JMGetToolTargetIntersectCurve(0, &cut, &top, kSplitCurveCapacity, &n, curves), S_OK);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(SfcRecordLength(curves[0]), 60.0, 1e-6);
    GcFreeObject(&curves[0]);

    const SplitSurfaceRecord beside = SfcPlane(200, 0, 0, 1, 0, 0, 0, 1, 0);
    EXPECT_EQ(JMGetToolTargetIntersectCurve(0, &beside, &top, kSplitCurveCapacity, &n, curves), S_OK);
    EXPECT_EQ(n, 0);

    TAG_LIST none;
    const SplitSurfaceRecord zero{};
    EXPECT_EQ(JMGetToolTargetIntersectCurve(0, &zero, &top, kSplitCurveCapacity, &n, curves), E_INVALIDARG);
    EXPECT_EQ(JMGetToolTargetIntersectCurve(0, &cut, &none, kSplitCurveCapacity, &n, curves), E_INVALIDARG);
    const SplitSurfaceRecord bad = SfcPlane(kNaN, 0, 0, 1, 0, 0, 0, 1, 0);
    EXPECT_EQ(JMGetToolTargetIntersectCurve(0, &bad, &top, kSplitCurveCapacity, &n, curves), E_FAIL);
    EXPECT_EQ(n, 0);
}

// Room for curves: a target is refused (status 7) when its curves would
// fill the room left, so a call of capacity 50 holds at most 49.
TEST(SplitFaceCurves, CapacityHoldsFortyNineCurvesAndRefusesTheFiftieth) {
    GM_tag_t prism = 0;
    ASSERT_EQ(GM_TEST_make_prism(60, 50, 10, &prism), GM_ERR_OK);
    std::vector<int> sides;
    for (int f : SfcFaces(prism))
        if (std::fabs(SfcCentre(f).coord[2] - 5) < 1e-6) sides.push_back(f);
    ASSERT_EQ(sides.size(), 60u);
    const SplitSurfaceRecord mid = SfcPlane(0, 0, 5, 0, 0, 1, 1, 0, 0);
    for (int targets : {49, 50}) {
        TAG_LIST list(targets, sides.data());
        GcGeometryHandle curves[kSplitCurveCapacity]{};
        int n = -1;
        JLogCapture log;
        const HRESULT hr = JMGetToolTargetIntersectCurve(0, &mid, &list, kSplitCurveCapacity, &n, curves);
        if (targets == 49) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(n, 49);
        } else {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(n, 0);
            const auto entries = log.Entries();
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                    [](const JLogEntry& e) { return e.code == kSplitCurveCapacityStatus; }));
        }
        for (int k = 0; k < std::max(n, 0); ++k) GcFreeObject(&curves[k]);
    }
    // one target giving two curves (a plane through the hole of a sheet)
    // needs room for three
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(40, 30, 5, &sheet), GM_ERR_OK);
    TAG_LIST face;
    face.Add(SfcFaces(sheet).front());
    const SplitSurfaceRecord across = SfcPlane(20, 15, 0, 0, 1, 0, 1, 0, 0);
    for (int capacity : {2, 3}) {
        GcGeometryHandle curves[3]{};
        int n = -1;
        const HRESULT hr = JMGetToolTargetIntersectCurve(0, &across, &face, capacity, &n, curves);
        EXPECT_EQ(hr, capacity == 2 ? E_FAIL : S_OK) << capacity;
        EXPECT_EQ(n, capacity == 2 ? 0 : 2) << capacity;
        for (int k = 0; k < std::max(n, 0); ++k) GcFreeObject(&curves[k]);
    }
}

// Face mode on a 100 x 60 x 10 block with the left face of a tool block
// (x = 40, normal -x) as tool: one curve on the top is free at both ends
// and a plane tool's is free at neither; three curves (front, top, back)
// make an open chain whose end curves are free where they reach the chain
// ends; four (round the block) close and none is free. Every curve runs so
// that tangent x target normal points along the tool normal.
TEST(SplitFaceCurves, FreeEndsOfSingleOpenAndClosedChains) {
    const int block = SfcBlock(0, 0, 0, 100, 60, 10);
    const int toolBlock = SfcBlock(40, -10, -5, 100, 80, 20);
    const int toolFace = SfcFaceAt(toolBlock, 40, 30, 5);
    const int top = SfcFaceAt(block, 50, 30, 10), front = SfcFaceAt(block, 50, 0, 5),
              back = SfcFaceAt(block, 50, 60, 5), bottom = SfcFaceAt(block, 50, 30, 0);
    enum Expect { kBothFree, kNoneFree, kChainEndsFree };
    struct Case {
        const char* what;
        std::vector<int> targets;
        int kind;
        size_t curves;
        Expect expect;
    };
    const Case cases[] = {
        {"one curve", {top}, kSplitToolFace, 1, kBothFree},
        {"plane", {top}, kSplitToolPlane, 1, kNoneFree},
        {"open chain", {front, top, back}, kSplitToolFace, 3, kChainEndsFree},
        {"closed chain", {front, top, back, bottom}, kSplitToolFace, 4, kNoneFree},
    };
    for (const Case& c : cases) {
        TAG_LIST targets((int)c.targets.size(), c.targets.data());
        SplitToolEntry entry = SfcEntry(c.kind == kSplitToolPlane ? 501 : toolFace, c.kind);
        if (c.kind == kSplitToolPlane) entry.surface = SfcPlane(40, 0, 0, 1, 0, 0, 0, 1, 0);
        ASSERT_EQ(JMSplitFaceSetXCurveInfo(&targets, 1, &entry), S_OK) << c.what;
        ASSERT_EQ((size_t)entry.curveCount, c.curves) << c.what;
        for (int k = 0; k < entry.curveCount; ++k) {
            const XCurveInfo& info = entry.curves[k];
            const GM_vector_t a = SfcCurvePoint(info.curve, info.t0), b = SfcCurvePoint(info.curve, info.t1);
            int expected = c.expect == kBothFree ? kFreeEndsBoth : kFreeEndsNone;
            if (c.expect == kChainEndsFree)
                expected = std::fabs(a.coord[2]) < 1e-6 ? kFreeEndsStart
                           : std::fabs(b.coord[2]) < 1e-6 ? kFreeEndsEnd
                                                          : kFreeEndsNone;
            EXPECT_EQ(info.freeEnds, expected) << c.what << " curve " << k;
            // orientation: tangent x outward target normal along the tool's normal (-x)
            GM_vector_t p{}, d{};
            ASSERT_EQ(GM_CURVE_eval_with_tangent(info.curve, (info.t0 + info.t1) / 2, 0, &p, &d), GM_ERR_OK);
            double outward[3] = {0, 0, 0};
            if (std::fabs(p.coord[2] - 10) < 1e-6) outward[2] = 1;
            else if (std::fabs(p.coord[2]) < 1e-6) outward[2] = -1;
            else if (std::fabs(p.coord[1]) < 1e-6) outward[1] = -1;
            else outward[1] = 1;
            const double crossX = d.coord[1] * outward[2] - d.coord[2] * outward[1];
            const double toolNormalX = c.kind == kSplitToolPlane ? 1.0 : -1.0;
            EXPECT_GT(crossX * toolNormalX, 0) << c.what << " curve " << k;
        }
        SplitFaceFreeToolEntries(1, &entry, true);
    }
}

// Edge mode: three edges of a polyline given with the vertex at the chain's
// far end run from that vertex: each edge's curve is a reversed copy over
// the matching interval; the first curve is free at its start, the last at
// its end. A single edge is free at both ends.
TEST(SplitFaceCurves, ToolEdgesRunFromTheGivenVertex) {
    const GM_vector_t pts[4] = {{{0, 0, 10}}, {{40, 0, 10}}, {{40, 60, 10}}, {{0, 60, 10}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, pts, &wire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &e), GM_ERR_OK);
    std::vector<int> edges(e, e + n);
    GM_MEMORY_free(e);
    ASSERT_EQ(edges.size(), 3u);
    // the vertex at (0, 60, 10)
    int farVertex = 0;
    for (int edge : edges) {
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
        for (GM_tag_t vertex : v) {
            GM_tag_t point = 0;
            GM_POINT_sf_t at{};
            if (!vertex || GM_VERTEX_ask_point(vertex, &point) || GM_POINT_ask(point, &at)) continue;
            if (SfcGap(at.position, 0, 60, 10) < 1e-9) farVertex = vertex;
        }
    }
    ASSERT_NE(farVertex, 0);
    std::vector<SplitToolEntry> entries;
    for (int edge : edges) entries.push_back(SfcEntry(edge, kSplitToolEdge));
    entries.push_back(SfcEntry(farVertex, kSplitToolVertex));
    ASSERT_EQ(JMSplitFaceSetXCurveInfo(nullptr, (int)entries.size(), entries.data()), S_OK);
    EXPECT_EQ(entries.back().curveCount, 0);
    // per edge of the polyline (p0-p1, p1-p2, p2-p3): run from its later
    // point to its earlier one
    const double from[3][3] = {{40, 0, 10}, {40, 60, 10}, {0, 60, 10}};
    const double to[3][3] = {{0, 0, 10}, {40, 0, 10}, {40, 60, 10}};
    int frees[3] = {0, 0, 0};
    for (size_t k = 0; k < 3; ++k) {
        // entries follow the edges, whose order in the body need not be the polyline's
        const XCurveInfo& info = entries[k].curves[0];
        ASSERT_EQ(entries[k].curveCount, 1);
        const GM_vector_t a = SfcCurvePoint(info.curve, info.t0), b = SfcCurvePoint(info.curve, info.t1);
        int which = -1;
        for (int j = 0; j < 3; ++j)
            if (SfcGap(a, from[j][0], from[j][1], from[j][2]) < 1e-7 && SfcGap(b, to[j][0], to[j][1], to[j][2]) < 1e-7)
                which = j;
        ASSERT_GE(which, 0) << "curve " << k << " does not run against its edge";
        EXPECT_LT(info.t0, info.t1);
        frees[which] = info.freeEnds;
    }
    EXPECT_EQ(frees[0], kFreeEndsEnd);
    EXPECT_EQ(frees[1], kFreeEndsNone);
    EXPECT_EQ(frees[2], kFreeEndsStart);
    SplitFaceFreeToolEntries((int)entries.size(), entries.data(), true);

    SplitToolEntry single = SfcEntry(edges[1], kSplitToolEdge);
    ASSERT_EQ(JMSplitFaceSetXCurveInfo(nullptr, 1, &single), S_OK);
    ASSERT_EQ(single.curveCount, 1);
    EXPECT_EQ(single.curves[0].freeEnds, kFreeEndsBoth);
    SplitFaceFreeToolEntries(1, &single, true);
}

// Two tool inputs on the top of a 100 x 60 x 10 block: the face x = 40
// cuts it from y = 0 to 60; the face y = 30 of a second tool block from
// x = 40 to 100. The second curve's end on the first tool is no longer
// free; its end at x = 100 stays free although a reference plane x = 100
// (a third input) passes there; the first curve keeps both ends.
TEST(SplitFaceCurves, EndsTouchingAnotherToolLoseTheirFreeMarks) {
    const int block = SfcBlock(0, 0, 0, 100, 60, 10);
    const int toolA = SfcBlock(40, -10, -5, 100, 80, 20);
    const int toolB = SfcBlock(40, 30, -5, 100, 60, 20);
    TAG_LIST top;
    top.Add(SfcFaceAt(block, 50, 30, 10));
    SplitToolEntry first = SfcEntry(SfcFaceAt(toolA, 40, 30, 5), kSplitToolFace);
    SplitToolEntry second = SfcEntry(SfcFaceAt(toolB, 90, 30, 5), kSplitToolFace);
    SplitToolEntry third = SfcEntry(502, kSplitToolPlane);
    third.surface = SfcPlane(100, 0, 0, 1, 0, 0, 0, 1, 0);
    // (the plane input's own curves play no part here)
    for (SplitToolEntry* e : {&first, &second}) ASSERT_EQ(JMSplitFaceSetXCurveInfo(&top, 1, e), S_OK);
    ASSERT_EQ(first.curveCount, 1);
    ASSERT_EQ(second.curveCount, 1);
    EXPECT_EQ(second.curves[0].freeEnds, kFreeEndsBoth);
    SplitToolEntry* all[3] = {&first, &second, &third};
    const int counts[3] = {1, 1, 1};
    ASSERT_EQ(JMSplitFaceAdjustExtendInfo(3, counts, all), GM_ERR_OK);
    EXPECT_EQ(first.curves[0].freeEnds, kFreeEndsBoth);
    const XCurveInfo& s = second.curves[0];
    const bool startsAtTool = SfcGap(SfcCurvePoint(s.curve, s.t0), 40, 30, 10) < 1e-6;
    EXPECT_EQ(s.freeEnds, startsAtTool ? kFreeEndsEnd : kFreeEndsStart);

    const double onFirstTool[3] = {40, 30, 10}, onPlaneOnly[3] = {100, 30, 10};
    int touched = -1;
    ASSERT_EQ(JMSplitFaceIsTouched(counts, 3, all, 1, onFirstTool, &touched), GM_ERR_OK);
    EXPECT_EQ(touched, 1);
    ASSERT_EQ(JMSplitFaceIsTouched(counts, 3, all, 0, onFirstTool, &touched), GM_ERR_OK);
    EXPECT_EQ(touched, 1);  // the second tool's face reaches x = 40 too
    ASSERT_EQ(JMSplitFaceIsTouched(counts, 3, all, 1, onPlaneOnly, &touched), GM_ERR_OK);
    EXPECT_EQ(touched, 0);
    for (SplitToolEntry* e : all) SplitFaceFreeToolEntries(1, e, true);
}

// Orientation: with a plane tool and no target face near the probe the
// curve is left as it is; with tool faces that are all far from the curve
// the probe runs off its end and the call fails.
TEST(SplitFaceCurves, OrientationLeavesOrFailsWithoutNearFaces) {
    const int block = SfcBlock(0, 0, 0, 100, 60, 10);
    auto* seg = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
    GcLineFromPoints(McMakePosition(40, 0, 50), McMakePosition(40, 60, 50), seg);
    GcGeometryHandle curve{seg, GcRecordSegment, GcSegmentTwoPoints};
    TAG_LIST twoFaces;
    twoFaces.Add(SfcFaceAt(block, 50, 30, 0));
    twoFaces.Add(SfcFaceAt(block, 0, 30, 5));
    TAG_LIST none;
    const SplitSurfaceRecord plane = SfcPlane(40, 0, 0, -1, 0, 0, 0, 1, 0);
    ASSERT_EQ(JMAdjustCurveDirection(&none, &plane, &twoFaces, &curve), S_OK);
    EXPECT_EQ(seg->start.y, 0.0);
    EXPECT_EQ(seg->end.y, 60.0);
    const SplitSurfaceRecord zero{};
    EXPECT_EQ(JMAdjustCurveDirection(&twoFaces, &zero, &twoFaces, &curve), E_FAIL);
    EXPECT_EQ(seg->start.y, 0.0);
    GcFreeObject(&curve);
}
