// The analysis of the second member's groove on plates made by the
// library's extrusion: an open square groove face, a closed groove round a
// block, the rejections of single faces, and the side kinds of faces that
// meet head on.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/Platform.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveBeadHelpers.h"

using namespace tbhost;
using namespace weld;

namespace {

constexpr double kGaMm = 1e-3;

std::vector<int> GaTags(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

int GaAt(int (*f)(GM_tag_t, int*, GM_tag_t**), int body, double x, double y, double z) {
    for (int t : GaTags(f, body)) {
        GM_vector_t c{};
        TopolAmount(t, &c);
        if (std::fabs(c.coord[0] - x * kGaMm) < 1e-9 && std::fabs(c.coord[1] - y * kGaMm) < 1e-9 &&
            std::fabs(c.coord[2] - z * kGaMm) < 1e-9)
            return t;
    }
    return 0;
}

int GaVertexAt(int body, double x, double y, double z) {
    for (int v : GaTags(GM_BODY_ask_vertices, body)) {
        tagGPosition p{};
        if (JMVertexPosition(v, &p) == 0 && JMPointDistance(p, {x * kGaMm, y * kGaMm, z * kGaMm}) < 1e-9) return v;
    }
    return 0;
}

bool GaVertexIsAt(int v, double x, double y, double z) {
    tagGPosition p{};
    return v && JMVertexPosition(v, &p) == 0 && JMPointDistance(p, {x * kGaMm, y * kGaMm, z * kGaMm}) < 1e-9;
}

// A plate 100 x 50 x 10 in a document of its own, moved along y.
struct GaPlate {
    ComPtr<HostDocument> doc;
    int body = 0;
    explicit GaPlate(double y = 0) {
        doc = HostDocument::Create();
        auto block = AddBaseBlock(doc.Get(), 100 * kGaMm, 50 * kGaMm, 10 * kGaMm);
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
        if (y != 0) EXPECT_EQ(pf::BodyTranslate(body, {0, y * kGaMm, 0}), 0);
    }
};

// The front face of a plate as the groove face, P its top edge and Q its
// bottom edge, started at x = 0: an open groove whose ends join P and Q by
// the plate's vertical edges.
TEST(GrooveMemberAnalysis, OpenSquareGrooveFace) {
    GaPlate plate;
    std::vector<int> second = {GaAt(GM_BODY_ask_faces, plate.body, 50, 0, 5)};
    std::vector<int> p = {GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 10)};
    std::vector<int> q = {GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 0)};
    int start = GaVertexAt(plate.body, 0, 0, 10);
    ASSERT_TRUE(second[0] && p[0] && q[0] && start);
    const int groove = second[0], top = GaAt(GM_BODY_ask_faces, plate.body, 50, 25, 10);
    GrooveBeadOptions options;
    GrooveMemberAnalysis a;
    GrooveBeadStatus status;
    ASSERT_EQ(JMAnalyseGrooveMember({}, second, p, q, &start, options, a, &status), 0);
    EXPECT_EQ(status.token, kGrooveStatusOk);
    EXPECT_TRUE(a.open);
    ASSERT_EQ(a.beyondP.size(), 1u);
    ASSERT_EQ(a.beyondQ.size(), 1u);
    // everything now lies on the analysis sheet of the three faces
    EXPECT_EQ(GaTags(GM_BODY_ask_faces, a.sheet).size(), 3u);
    const std::vector<int> sheetFaces = GaTags(GM_BODY_ask_faces, a.sheet), sheetEdges = GaTags(GM_BODY_ask_edges, a.sheet);
    for (int f : {second[0], a.beyondP[0], a.beyondQ[0]}) EXPECT_EQ(std::count(sheetFaces.begin(), sheetFaces.end(), f), 1);
    EXPECT_NE(second[0], groove);
    EXPECT_NEAR(JMTopolDistance(a.beyondP[0], top), 0, 1e-12);
    for (int e : {p[0], q[0]}) EXPECT_EQ(std::count(sheetEdges.begin(), sheetEdges.end(), e), 1);
    EXPECT_TRUE(GaVertexIsAt(start, 0, 0, 10));
    EXPECT_TRUE(JMEdgeHasVertex(p[0], start));
    EXPECT_TRUE(GaVertexIsAt(a.endVertex, 100, 0, 10));
    EXPECT_TRUE(GaVertexIsAt(a.qStart, 0, 0, 0));
    EXPECT_TRUE(GaVertexIsAt(a.qEnd, 100, 0, 0));
    ASSERT_EQ(a.startSide.size(), 1u);
    ASSERT_EQ(a.endSide.size(), 1u);
    tagGPosition mid{};
    JMEdgeChordMidPoint(a.startSide[0], &mid);
    EXPECT_NEAR(JMPointDistance(mid, {0, 0, 5 * kGaMm}), 0, 1e-12);
    JMEdgeChordMidPoint(a.endSide[0], &mid);
    EXPECT_NEAR(JMPointDistance(mid, {100 * kGaMm, 0, 5 * kGaMm}), 0, 1e-12);
    GM_ENTITY_delete(1, &a.sheet);
}

// The four sides of a plate round a closed groove: P its top edges, Q its
// bottom edges, both put in order from the start and the Q vertex below it.
TEST(GrooveMemberAnalysis, ClosedGrooveRoundAPlate) {
    GaPlate plate;
    std::vector<int> second = {GaAt(GM_BODY_ask_faces, plate.body, 50, 0, 5), GaAt(GM_BODY_ask_faces, plate.body, 100, 25, 5),
                               GaAt(GM_BODY_ask_faces, plate.body, 50, 50, 5), GaAt(GM_BODY_ask_faces, plate.body, 0, 25, 5)};
    std::vector<int> p = {GaAt(GM_BODY_ask_edges, plate.body, 50, 50, 10), GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 10),
                          GaAt(GM_BODY_ask_edges, plate.body, 0, 25, 10), GaAt(GM_BODY_ask_edges, plate.body, 100, 25, 10)};
    std::vector<int> q = {GaAt(GM_BODY_ask_edges, plate.body, 100, 25, 0), GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 0),
                          GaAt(GM_BODY_ask_edges, plate.body, 0, 25, 0), GaAt(GM_BODY_ask_edges, plate.body, 50, 50, 0)};
    int start = GaVertexAt(plate.body, 0, 0, 10);
    GrooveBeadOptions options;
    GrooveMemberAnalysis a;
    GrooveBeadStatus status;
    ASSERT_EQ(JMAnalyseGrooveMember({}, second, p, q, &start, options, a, &status), 0);
    EXPECT_FALSE(a.open);
    EXPECT_EQ(a.endVertex, start);
    EXPECT_TRUE(GaVertexIsAt(a.qStart, 0, 0, 0));
    EXPECT_EQ(a.qEnd, a.qStart);
    EXPECT_EQ(a.beyondP.size(), 1u);  // the top, across every P edge
    EXPECT_EQ(a.beyondQ.size(), 1u);
    for (const std::vector<int>* chain : {&p, &q}) {
        const std::vector<int>& c = *chain;
        for (std::size_t i = 0; i < c.size(); ++i) {
            int shared = 0;
            for (int v : GaTags(GM_BODY_ask_vertices, a.sheet))
                if (JMEdgeHasVertex(c[i], v) && JMEdgeHasVertex(c[(i + 1) % c.size()], v)) ++shared;
            EXPECT_EQ(shared, 1) << i;
        }
    }
    EXPECT_TRUE(JMEdgeHasVertex(p.front(), start));
    GM_ENTITY_delete(1, &a.sheet);
}

// A closed groove round the plate (P its four top edges) whose Q does not
// close round it (three of the bottom edges, from below the start): the Q
// ends cannot be matched to a closed P, so the groove is rejected with
// 21484 (4854) before anything is built.
TEST(GrooveMemberAnalysis, ClosedPWithAQThatDoesNotClose) {
    GaPlate plate;
    std::vector<int> second = {GaAt(GM_BODY_ask_faces, plate.body, 50, 0, 5), GaAt(GM_BODY_ask_faces, plate.body, 100, 25, 5),
                               GaAt(GM_BODY_ask_faces, plate.body, 50, 50, 5), GaAt(GM_BODY_ask_faces, plate.body, 0, 25, 5)};
    std::vector<int> p = {GaAt(GM_BODY_ask_edges, plate.body, 50, 50, 10), GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 10),
                          GaAt(GM_BODY_ask_edges, plate.body, 0, 25, 10), GaAt(GM_BODY_ask_edges, plate.body, 100, 25, 10)};
    std::vector<int> q = {GaAt(GM_BODY_ask_edges, plate.body, 100, 25, 0), GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 0),
                          GaAt(GM_BODY_ask_edges, plate.body, 50, 50, 0)};
    int start = GaVertexAt(plate.body, 0, 0, 10);
    GrooveBeadOptions options;
    GrooveMemberAnalysis a;
    GrooveBeadStatus status;
    EXPECT_EQ(JMAnalyseGrooveMember({}, second, p, q, &start, options, a, &status), kGrooveRejectedClosed);
    EXPECT_EQ(status.token, kGrooveStatusClosedSingleQ);
    EXPECT_EQ(GrooveFeatureErrorOfStatus(status.token, 0), 4854);
    EXPECT_FALSE(a.open);
    if (a.sheet) GM_ENTITY_delete(1, &a.sheet);
}

// Single planar faces square to each other with both side kinds by
// projection cannot be projected (21486); with the P side by the
// neighbouring face they pass. An edge on none of the groove faces: 120.
TEST(GrooveMemberAnalysis, RejectionsOfSingleFaces) {
    GaPlate base, web;
    const int baseTop = GaAt(GM_BODY_ask_faces, base.body, 50, 25, 10);
    struct Case {
        int pSide, qSide, result, token;
    };
    for (const Case& c : {Case{kGrooveSideByProjection, kGrooveSideByProjection, kGrooveRejected, kGrooveStatusPProjection},
                          Case{kGrooveSideByNeighbour, kGrooveSideByProjection, 0, kGrooveStatusOk}}) {
        std::vector<int> second = {GaAt(GM_BODY_ask_faces, web.body, 50, 0, 5)};
        std::vector<int> p = {GaAt(GM_BODY_ask_edges, web.body, 50, 0, 10)};
        std::vector<int> q = {GaAt(GM_BODY_ask_edges, web.body, 50, 0, 0)};
        int start = GaVertexAt(web.body, 0, 0, 10);
        GrooveBeadOptions options;
        options.pSideKind = c.pSide;
        options.qSideKind = c.qSide;
        GrooveMemberAnalysis a;
        GrooveBeadStatus status;
        EXPECT_EQ(JMAnalyseGrooveMember({baseTop}, second, p, q, &start, options, a, &status), c.result);
        EXPECT_EQ(status.token, c.token);
        GM_ENTITY_delete(1, &a.sheet);
    }
    std::vector<int> second = {GaAt(GM_BODY_ask_faces, web.body, 50, 0, 5)};
    std::vector<int> p = {GaAt(GM_BODY_ask_edges, web.body, 50, 50, 10)};
    std::vector<int> q = {GaAt(GM_BODY_ask_edges, web.body, 50, 0, 0)};
    int start = 0;
    GrooveMemberAnalysis a;
    EXPECT_EQ(JMAnalyseGrooveMember({}, second, p, q, &start, GrooveBeadOptions{}, a, nullptr), kGrooveEdgeNotOnGroove);
}

// A plate's back face against another plate's front face, head on: the
// neighbours beyond P and Q (top and bottom) stand square to it, so both
// side kinds by projection become kinds by the neighbouring face; 3 apart
// they stay.
TEST(GrooveMemberAnalysis, HeadOnFacesTakeTheirNeighbours) {
    GaPlate first;
    const int back = GaAt(GM_BODY_ask_faces, first.body, 50, 50, 5);
    for (double gap : {0.0, 3.0}) {
        GaPlate second(50 + gap);
        const int front = GaAt(GM_BODY_ask_faces, second.body, 50, 50 + gap, 5);
        const int p = GaAt(GM_BODY_ask_edges, second.body, 50, 50 + gap, 10);
        const int q = GaAt(GM_BODY_ask_edges, second.body, 50, 50 + gap, 0);
        ASSERT_TRUE(back && front && p && q);
        GrooveBeadOptions options;
        EXPECT_EQ(JMAdjustGrooveSideKinds(back, {front}, p, q, options), 0);
        const int expected = gap == 0 ? kGrooveSideByNeighbour : kGrooveSideByProjection;
        EXPECT_EQ(options.pSideKind, expected) << gap;
        EXPECT_EQ(options.qSideKind, expected) << gap;
    }
}


TEST(GrooveBeadEntry, KindCodesOptionsAndStatusErrors) {
    struct Code {
        int index;
        double value;
        int code;
    };
    const Code codes[] = {{0, 203, 203}, {1, 204, 204}, {2, 205, 202}, {3, 1, 202},  {0, 204, 202},
                          {1, 203.7, 203}, {2, 203, 203}, {1, std::nan(""), 202}, {0, -203.5, 202}, {3, 1e20, 202}};
    for (const Code& c : codes) EXPECT_EQ(GrooveKindCode(c.index, c.value), c.code) << c.index << " " << c.value;

    GrooveBeadOptions o = JMFillGrooveBeadOptions(202, 204, 202, 203, 17, 10e-3, 15e-3);
    EXPECT_EQ(o.pSideKind, kGrooveSideByProjection);
    EXPECT_EQ(o.qSideKind, kGrooveSideAutomatic);
    EXPECT_EQ(o.startKind, kGrooveSideByProjection);
    EXPECT_EQ(o.endKind, kGrooveSideByNeighbour);
    EXPECT_EQ(o.startVertex, 17);
    EXPECT_EQ(o.startSetback, 10e-3);
    EXPECT_EQ(o.endSetback, 15e-3);
    EXPECT_EQ(o.tolerance, 1e-5);
    o = JMFillGrooveBeadOptions(203, 203, 203, 202, 0, 0, 0);
    EXPECT_EQ(o.pSideKind, kGrooveSideByNeighbour);
    EXPECT_EQ(o.qSideKind, kGrooveSideByNeighbour);
    EXPECT_EQ(o.startKind, kGrooveSideByNeighbour);
    EXPECT_EQ(JMFillGrooveBeadOptions(202, 202, 202, 202, 0, 0, 0).qSideKind, kGrooveSideByProjection);

    const int tokens[] = {21481, 21282, 21483, 21484, 21485, 21486, 21487, 21488, 21489, 21490, 21492, 21493};
    const int errors[] = {4851, 4852, 4853, 4854, 4855, 4856, 4857, 4858, 4859, 4860, 4862, 4863};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(GrooveFeatureErrorOfStatus(tokens[i], 7), errors[i]) << tokens[i];
    for (int kept : {kGrooveStatusOk, kGrooveStatusQLoft, 12345}) EXPECT_EQ(GrooveFeatureErrorOfStatus(kept, 7), 7);
}

// The start vertex: a given one; one P edge's second vertex; the first end
// of an open chain; the first vertex of a closed chain's last edge.
TEST(GrooveBeadEntry, StartVertexRule) {
    GaPlate plate;
    const int front = GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 10), right = GaAt(GM_BODY_ask_edges, plate.body, 100, 25, 10);
    const int back = GaAt(GM_BODY_ask_edges, plate.body, 50, 50, 10), left = GaAt(GM_BODY_ask_edges, plate.body, 0, 25, 10);
    int v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(front, v), GM_ERR_OK);
    int start = 0;
    ASSERT_EQ(JMGrooveStartVertex({v[0]}, {front}, &start), 0);
    EXPECT_EQ(start, v[0]);
    ASSERT_EQ(JMGrooveStartVertex({}, {front}, &start), 0);
    EXPECT_EQ(start, v[1]);
    ASSERT_EQ(JMGrooveStartVertex({}, {right, front, left}, &start), 0);
    EXPECT_TRUE(GaVertexIsAt(start, 100, 50, 10));
    ASSERT_EQ(JMGrooveStartVertex({}, {front, right, back, left}, &start), 0);
    ASSERT_EQ(GM_EDGE_ask_vertices(left, v), GM_ERR_OK);
    EXPECT_EQ(start, v[0]);
}


// The open square groove's face cut across between points 10 from its start
// on P and on Q: the new edge becomes the start side's boundary and the
// face beyond it (90 x 10) the groove face.
TEST(GrooveSheetCut, CutAcrossTheGrooveFace) {
    GaPlate plate;
    std::vector<int> second = {GaAt(GM_BODY_ask_faces, plate.body, 50, 0, 5)};
    std::vector<int> p = {GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 10)};
    std::vector<int> q = {GaAt(GM_BODY_ask_edges, plate.body, 50, 0, 0)};
    int start = GaVertexAt(plate.body, 0, 0, 10);
    GrooveMemberAnalysis a;
    GrooveBeadStatus status;
    ASSERT_EQ(JMAnalyseGrooveMember({}, second, p, q, &start, GrooveBeadOptions{}, a, &status), 0);
    int v = 0, w = 0, piece = 0;
    ASSERT_EQ(pf::EdgeImprintPoint(p[0], {10 * kGaMm, 0, 10 * kGaMm}, &v, &piece), 0);
    ASSERT_EQ(pf::EdgeImprintPoint(q[0], {10 * kGaMm, 0, 0}, &w, &piece), 0);
    ASSERT_TRUE(v && w);
    std::vector<int> boundary = a.startSide;
    ASSERT_EQ(JMCutSheetBetweenVertices(a.sheet, second, v, w, boundary, 1e-5), 0);
    ASSERT_EQ(boundary.size(), 1u);
    tagGPosition mid{};
    JMEdgeChordMidPoint(boundary[0], &mid);
    EXPECT_NEAR(JMPointDistance(mid, {10 * kGaMm, 0, 5 * kGaMm}), 0, 1e-12);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(TopolAmount(second[0]), 900 * kGaMm * kGaMm, 1e-12);
    EXPECT_TRUE(JMFaceHasEdge(second[0], boundary[0]));
    EXPECT_EQ(GaTags(GM_BODY_ask_faces, a.sheet).size(), 4u);
    EXPECT_TRUE(KernelBodyValid(a.sheet));
    GM_ENTITY_delete(1, &a.sheet);
}

}  // namespace
