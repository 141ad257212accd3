// Copy labels on faces, edges and vertices: carried by sheet copies, split
// pieces and sewing, taken off a body at once; and the direction from an
// edge into a face.
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_weld_sheets.h>
#include <gmkernel/testkit.h>

#include "partition_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using Ask = int (*)(GM_tag_t, int*, GM_tag_t**);

std::vector<GM_tag_t> listOf(Ask f, GM_tag_t t) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(f(t, &n, &a), GM_ERR_OK);
    std::vector<GM_tag_t> out(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

int labelOf(GM_tag_t e) {
    int v = -1;
    EXPECT_EQ(FuAskFaceLabel(e, &v), GM_ERR_OK);
    return v;
}

int marksOn(GM_tag_t e) {
    GM_tag_t attdef = 0;
    EXPECT_EQ(GM_ATTDEF_find("TB_COPY_LABEL", &attdef), GM_ERR_OK);
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_ENTITY_ask_attribs(e, attdef, &n, &a), GM_ERR_OK);
    if (a) GM_MEMORY_free(a);
    return n;
}

GM_vector_t vertexAt(GM_tag_t v) {
    tagGPosition p{};
    EXPECT_EQ(FuVertexPosition(v, &p), GM_ERR_OK);
    return GM_vector_t{{p.x, p.y, p.z}};
}

// The face of the body whose vertices all have the coordinate at the value.
GM_tag_t faceWhere(GM_tag_t body, int axis, double value) {
    for (GM_tag_t f : listOf(GM_BODY_ask_faces, body)) {
        bool all = true;
        for (GM_tag_t v : listOf(GM_FACE_ask_vertices, f)) all = all && std::fabs(vertexAt(v).coord[axis] - value) < 1e-9;
        if (all) return f;
    }
    return 0;
}

GM_tag_t square(double x0, double x1) {
    const GM_vector_t pts[4] = {{{x0, 0, 0}}, {{x1, 0, 0}}, {{x1, 1, 0}}, {{x0, 1, 0}}};
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_BODY_create_sheet_planar(4, pts, GM_axis1_t{{{x0, 0, 0}}, {{0, 0, 1}}}, nullptr, &sheet), GM_ERR_OK);
    return sheet;
}

class CopyLabels : public PartitionTest {};

}  // namespace

// A block's top face and its edges marked: the sheet copy of the face, the
// halves a cut splits it into and the pieces of a split edge report the
// marks; taking the marks off the block leaves the copy's.
TEST_F(CopyLabels, CopiesAndSplitPiecesReportTheirSource) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.01, 0.01, &block), GM_ERR_OK);
    const GM_tag_t top = faceWhere(block, 2, 0.01);
    ASSERT_NE(top, 0);
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, block)) ASSERT_EQ(FuCopyLabel(e, e), GM_ERR_OK);
    ASSERT_EQ(FuCopyLabel(top, top), GM_ERR_OK);
    EXPECT_EQ(labelOf(top), top);
    const auto topEdges = listOf(GM_FACE_ask_edges, top);
    const std::set<int> topSet(topEdges.begin(), topEdges.end());

    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
    const auto sheetFaces = listOf(GM_BODY_ask_faces, sheet);
    ASSERT_EQ(sheetFaces.size(), 1u);
    EXPECT_NE(sheetFaces[0], top);
    EXPECT_EQ(labelOf(sheetFaces[0]), top);
    std::set<int> copied;
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, sheet)) copied.insert(labelOf(e));
    EXPECT_EQ(copied, topSet);

    // A plane across the middle of the sheet splits its face and two edges.
    const GM_vector_t cut[4] = {{{0.005, -0.01, 0}}, {{0.005, 0.02, 0}}, {{0.005, 0.02, 0.02}}, {{0.005, -0.01, 0.02}}};
    GM_tag_t tool = 0;
    ASSERT_EQ(GM_BODY_create_sheet_planar(4, cut, GM_axis1_t{{{0.005, 0, 0}}, {{1, 0, 0}}}, nullptr, &tool),
              GM_ERR_OK);
    GM_imprint_o_t io{3, 0, 0, 0, 0, {22780, 22790, 22780, 22790}};
    GM_track_r_t track{};
    ASSERT_EQ(GM_BODY_imprint_body(sheet, tool, &io, &track), GM_ERR_OK);
    GM_track_r_f(&track);
    const auto halves = listOf(GM_BODY_ask_faces, sheet);
    ASSERT_EQ(halves.size(), 2u);
    for (GM_tag_t f : halves) EXPECT_EQ(labelOf(f), top);
    int unmarked = 0;
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, sheet)) {
        const int l = labelOf(e);
        if (l == 0) ++unmarked;
        else EXPECT_TRUE(topSet.count(l)) << l;
    }
    EXPECT_EQ(unmarked, 1);   // the cut itself
    EXPECT_EQ(listOf(GM_BODY_ask_edges, sheet).size(), 7u);

    ASSERT_EQ(FuReleaseLabelData(block), GM_ERR_OK);
    EXPECT_EQ(labelOf(top), 0);
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, block)) EXPECT_EQ(labelOf(e), 0);
    EXPECT_EQ(labelOf(halves[0]), top);
}

// Two sheets sewn along their common edge: the first sheet's faces, edges
// and vertices keep their tags, the sewn edge and its vertices carry the
// marks of both sheets' (the first sheet's answered), the other sheet's face
// its own.
TEST_F(CopyLabels, SewingKeepsBothMarksOnTheSewnEdge) {
    const GM_tag_t a = square(0, 1), b = square(1, 2);
    const GM_tag_t fa = listOf(GM_BODY_ask_faces, a)[0], fb = listOf(GM_BODY_ask_faces, b)[0];
    GM_tag_t ea = 0, eb = 0;
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, a)) {
        GM_tag_t v[2];
        ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        if (vertexAt(v[0]).coord[0] == 1 && vertexAt(v[1]).coord[0] == 1) ea = e;
    }
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, b)) {
        GM_tag_t v[2];
        ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        if (vertexAt(v[0]).coord[0] == 1 && vertexAt(v[1]).coord[0] == 1) eb = e;
    }
    ASSERT_TRUE(ea && eb);
    const GM_tag_t marker = fa;   // any live entity's tag will do as a value
    ASSERT_EQ(FuCopyLabel(ea, ea), GM_ERR_OK);
    ASSERT_EQ(FuCopyLabel(eb, eb), GM_ERR_OK);
    ASSERT_EQ(FuCopyLabel(fb, fb), GM_ERR_OK);
    ASSERT_EQ(FuCopyLabel(fa, marker), GM_ERR_OK);
    std::vector<GM_tag_t> seamVertices;
    for (GM_tag_t s : {a, b})
        for (GM_tag_t v : listOf(GM_BODY_ask_vertices, s))
            if (vertexAt(v).coord[0] == 1) {
                ASSERT_EQ(FuCopyLabel(v, v), GM_ERR_OK);
                if (s == a) seamVertices.push_back(v);
            }
    ASSERT_EQ(seamVertices.size(), 2u);
    const GM_tag_t pair[2] = {a, b};
    GM_tag_t sewn = 0;
    int nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    ASSERT_EQ(GM_BODY_sew_bodies(2, pair, 1e-6, &sewn, &nUnsewn, &unsewn), GM_ERR_OK);
    if (unsewn) GM_MEMORY_free(unsewn);
    EXPECT_EQ(sewn, a);
    const auto faces = listOf(GM_BODY_ask_faces, a);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(listOf(GM_BODY_ask_edges, a).size(), 7u);
    EXPECT_EQ(labelOf(fa), fa);
    for (GM_tag_t f : faces)
        if (f != fa) EXPECT_EQ(labelOf(f), fb);
    GM_logical_t alive = 0;
    ASSERT_EQ(GM_ENTITY_is(ea, &alive), GM_ERR_OK);
    ASSERT_TRUE(alive);
    EXPECT_EQ(labelOf(ea), ea);
    EXPECT_EQ(marksOn(ea), 2);
    const auto vertices = listOf(GM_BODY_ask_vertices, a);
    EXPECT_EQ(vertices.size(), 6u);
    for (GM_tag_t v : seamVertices) {
        EXPECT_NE(std::find(vertices.begin(), vertices.end(), v), vertices.end());
        EXPECT_EQ(labelOf(v), v);
        EXPECT_EQ(marksOn(v), 2);
    }
}

// Copying from a marked entity copies its mark; a second mark replaces the
// first; dead tags, bodies and missing outputs are refused.
TEST_F(CopyLabels, CopyFromMarkedAndRefusals) {
    const GM_tag_t a = square(0, 1);
    const auto edges = listOf(GM_BODY_ask_edges, a);
    ASSERT_EQ(FuCopyLabel(edges[0], edges[0]), GM_ERR_OK);
    ASSERT_EQ(FuCopyLabel(edges[1], edges[0]), GM_ERR_OK);
    EXPECT_EQ(labelOf(edges[1]), edges[0]);
    ASSERT_EQ(FuCopyLabel(edges[1], edges[2]), GM_ERR_OK);
    EXPECT_EQ(labelOf(edges[1]), edges[2]);
    EXPECT_EQ(marksOn(edges[1]), 1);
    int v = 0;
    EXPECT_EQ(FuCopyLabel(a, edges[0]), GM_ERR_bad_argument);
    EXPECT_EQ(FuCopyLabel(edges[0], 0), GM_ERR_bad_argument);
    EXPECT_EQ(FuCopyLabel(0, edges[0]), GM_ERR_bad_argument);
    EXPECT_EQ(FuAskFaceLabel(edges[0], nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(FuAskFaceLabel(987654, &v), GM_ERR_bad_argument);
    EXPECT_EQ(FuReleaseLabelData(edges[0]), GM_ERR_bad_argument);
    EXPECT_EQ(labelOf(edges[0]), edges[0]);
}

// On every face of a block, at both vertices of every edge: a unit vector
// square to the face normal and the edge, pointing to the face's centre;
// on a cylinder's side at its top circle: straight down.
TEST_F(CopyLabels, EdgeDirectionPointsIntoTheFace) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    int checked = 0;
    for (GM_tag_t f : listOf(GM_BODY_ask_faces, block)) {
        GM_vector_t c{{0, 0, 0}};
        const auto vs = listOf(GM_FACE_ask_vertices, f);
        for (GM_tag_t v : vs)
            for (int k = 0; k < 3; ++k) c.coord[k] += vertexAt(v).coord[k] / static_cast<double>(vs.size());
        for (GM_tag_t e : listOf(GM_FACE_ask_edges, f)) {
            GM_tag_t ev[2];
            ASSERT_EQ(GM_EDGE_ask_vertices(e, ev), GM_ERR_OK);
            for (GM_tag_t v : {ev[0], ev[1], GM_tag_t{0}}) {
                tagGUnitVector d{};
                ASSERT_EQ(FuEdgeDirectionOnFace(f, e, v, &d), GM_ERR_OK);
                const GM_vector_t p = vertexAt(v ? v : ev[0]);
                const GM_vector_t q = vertexAt(ev[0] == (v ? v : ev[0]) ? ev[1] : ev[0]);
                const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                EXPECT_NEAR(len, 1.0, 1e-12);
                const double along = d.x * (q.coord[0] - p.coord[0]) + d.y * (q.coord[1] - p.coord[1]) +
                                     d.z * (q.coord[2] - p.coord[2]);
                EXPECT_NEAR(along, 0.0, 1e-12);
                const double into = d.x * (c.coord[0] - p.coord[0]) + d.y * (c.coord[1] - p.coord[1]) +
                                    d.z * (c.coord[2] - p.coord[2]);
                EXPECT_GT(into, 0.5) << "face " << f << " edge " << e;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 72);

    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    for (GM_tag_t f : listOf(GM_BODY_ask_faces, cyl)) {
        if (FuIsPlanarFace(f)) continue;
        for (GM_tag_t e : listOf(GM_FACE_ask_edges, f)) {
            tagGPosition mid{};
            ASSERT_EQ(FuEdgeMidPoint(e, &mid), GM_ERR_OK);
            if (std::fabs(mid.z - 2) > 1e-9) continue;
            tagGUnitVector d{};
            ASSERT_EQ(FuEdgeDirectionOnFace(f, e, 0, &d), GM_ERR_OK);
            EXPECT_NEAR(d.z, -1.0, 1e-9);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 73);

    // An edge not of the face, a vertex not of the edge, no output.
    const auto faces = listOf(GM_BODY_ask_faces, block);
    const GM_tag_t f0 = faces[0];
    GM_tag_t other = 0, otherVertex = 0;
    const auto own = listOf(GM_FACE_ask_edges, f0);
    const auto ownV = listOf(GM_FACE_ask_vertices, f0);
    for (GM_tag_t e : listOf(GM_BODY_ask_edges, block))
        if (std::find(own.begin(), own.end(), e) == own.end()) other = e;
    for (GM_tag_t v : listOf(GM_BODY_ask_vertices, block))
        if (std::find(ownV.begin(), ownV.end(), v) == ownV.end()) otherVertex = v;
    tagGUnitVector d{};
    EXPECT_EQ(FuEdgeDirectionOnFace(f0, other, 0, &d), GM_ERR_bad_argument);
    EXPECT_EQ(FuEdgeDirectionOnFace(f0, own[0], otherVertex, &d), GM_ERR_bad_argument);
    EXPECT_EQ(FuEdgeDirectionOnFace(f0, own[0], 0, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(FuEdgeDirectionOnFace(own[0], f0, 0, &d), GM_ERR_bad_argument);
}
