// The feature kernel's skinning of sections along guide paths: per-face
// sheets with face nodes that sew into the swept solid, several sections
// blended along a path of several edges, and refusals.

#include <gmkernel/fk_skin.h>
#include <gmkernel/gm_loft.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

struct Line {
    GM_tag_t wire = 0;
    int edge = 0;
    Line(GM_vector_t a, GM_vector_t b) {
        const GM_vector_t p[2] = {a, b};
        EXPECT_EQ(GM_TEST_make_polyline(2, p, &wire), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_ask_first_edge(wire, &edge), GM_ERR_OK);
    }
};

// A unit square sheet at z = 0 swept 5 up along the z axis; the second path
// runs beside the first (auxiliary spine), the third is the first moved up.
struct Prism {
    GM_tag_t square = 0;
    std::vector<int> edges;
    Line spine{{{0, 0, 0}}, {{0, 0, 5}}};
    Line aux{{{3, 0, 0}}, {{3, 0, 5}}};
    Line shifted{{{0, 0, 0.5}}, {{0, 0, 5.5}}};
    QX_PROFILE_CVS section{};
    QX_PROFILE_CVS paths[3]{};
    SkinOptions options{};
    Prism() {
        const GM_vector_t p[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
        EXPECT_EQ(GM_TEST_make_polyline(5, p, &square), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_fill_planar_wire(square), GM_ERR_OK);
        int n = 0;
        GM_tag_t* e = nullptr;
        EXPECT_EQ(GM_BODY_ask_edges(square, &n, &e), GM_ERR_OK);
        edges = handed(n, e);
        section = QX_PROFILE_CVS{(int)edges.size(), edges.data(), 1, 0, 0, 0};
        paths[0] = QX_PROFILE_CVS{1, &spine.edge, 1, 0, 0, 0};
        paths[1] = QX_PROFILE_CVS{1, &aux.edge, 1, 0, 0, 0};
        paths[2] = QX_PROFILE_CVS{1, &shifted.edge, 1, 0, 0, 0};
        options.pathCount = 3;
        options.paths = paths;
        options.sectionCount = 1;
        options.sections = &section;
        options.i24 = 1;
        options.i144 = 1;  // closed sections capped
        options.d112 = options.d128 = 1e-5;
    }
};

std::vector<int> sheetsOf(const QX_SKIN_OUT& out) {
    std::vector<int> s((size_t)out.sheetCount);
    int pos = 1, n = out.sheetCount, ifail = 0;
    if (n) GTTGLI(&out.sheetList, &pos, &n, s.data(), &ifail);
    EXPECT_EQ(ifail, GM_ERR_OK);
    return s;
}

// Strict (the fixed binormal from the third path runs along the path here,
// so the second path is an auxiliary spine) and relaxed skins (the path's
// own frame) give the same prism: six sheets, a node per face with the lateral
// faces referring to every section curve once, sewn into a 5-unit solid.
TEST(FeatureKernelSkin, SectionAlongPathsGivesSheetsAndFaceNodes) {
    for (int relaxed : {1, 2}) {
        SCOPED_TRACE(relaxed == 1 ? "strict" : "relaxed");
        Prism prism;
        prism.options.i24 = relaxed;
        QX_SKIN_OUT out{};
        int error = -1;
        ASSERT_EQ(FkSkinBody(&prism.options, &out, &error), FK_SKIN_ok);
        ASSERT_EQ(error, FK_SKIN_ok);
        const std::vector<int> sheets = sheetsOf(out);
        ASSERT_EQ(sheets.size(), 6u);
        std::vector<int> seen(4, 0);
        int starts = 0, ends = 0;
        for (const SkinFaceNode* n = out.faces; n; n = n->next) {
            EXPECT_TRUE(contains(sheets, n->sheet));
            EXPECT_TRUE(contains(faces(n->sheet), n->face));
            if (n->kind == 1) {
                ++starts;
                EXPECT_NEAR(centre(n->face).coord[2], 0.0, 1e-9);
            } else if (n->kind == 2) {
                ++ends;
                EXPECT_NEAR(centre(n->face).coord[2], 5.0, 1e-9);
            } else {
                ASSERT_EQ(n->count, 1);
                EXPECT_EQ(n->profileSets[0], 1);
                EXPECT_EQ(n->profileIndices[0], 0);
                ASSERT_GE(n->curveIndices[0], 0);
                ASSERT_LT(n->curveIndices[0], 4);
                ++seen[(size_t)n->curveIndices[0]];
                EXPECT_NEAR(amount(n->face), 5.0, 1e-9);
            }
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(seen, std::vector<int>(4, 1));

        GM_tag_t sewn = 0;
        int nUnsewn = 0;
        GM_tag_t* unsewn = nullptr;
        ASSERT_EQ(GM_BODY_sew_bodies((int)sheets.size(), sheets.data(), 1e-5, &sewn, &nUnsewn, &unsewn), GM_ERR_OK);
        EXPECT_EQ(nUnsewn, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sewn, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_NEAR(amount(sewn), 5.0, 1e-7);
        FkFreeSkinOut(&out);
        EXPECT_EQ(out.faces, nullptr);
        EXPECT_EQ(out.sheetList, 0);
        EXPECT_TRUE(alive(sewn));
    }
}

// Without caps asked (i144 cleared) the closed square sweeps an open tube:
// the four lateral sheets alone, no cap nodes.
TEST(FeatureKernelSkin, ClosedSectionWithoutCapsGivesAnOpenTube) {
    Prism prism;
    prism.options.i144 = 0;
    QX_SKIN_OUT out{};
    int error = -1;
    ASSERT_EQ(FkSkinBody(&prism.options, &out, &error), FK_SKIN_ok);
    EXPECT_EQ(sheetsOf(out).size(), 4u);
    int lateral = 0;
    for (const SkinFaceNode* node = out.faces; node; node = node->next) {
        EXPECT_EQ(node->kind, 0);
        ++lateral;
    }
    EXPECT_EQ(lateral, 4);
    FkFreeSkinOut(&out);
}

// Guides that fix no frame (the second and third paths are the first one)
// give the strict skin nothing to hold the section by: it answers 99, and
// the relaxed skin asked for then builds the prism in the path's own frame.
TEST(FeatureKernelSkin, StrictSkinWithoutAFrameAsksForTheRelaxedRetry) {
    Prism prism;
    prism.paths[1] = prism.paths[0];
    prism.paths[2] = prism.paths[0];
    QX_SKIN_OUT out{};
    int error = -1;
    EXPECT_EQ(FkSkinBody(&prism.options, &out, &error), FK_SKIN_retry_relaxed);
    EXPECT_EQ(error, FK_SKIN_retry_relaxed);
    EXPECT_EQ(out.sheetCount, 0);
    EXPECT_EQ(out.faces, nullptr);
    prism.options.i24 = 2;
    prism.options.d120 = 1e-5;
    ASSERT_EQ(FkSkinBody(&prism.options, &out, &error), FK_SKIN_ok);
    EXPECT_EQ(sheetsOf(out).size(), 6u);
    FkFreeSkinOut(&out);
}

// A unit square wire at the height.
GM_tag_t SquareAt(double z, std::vector<int>* edges) {
    const GM_vector_t p[5] = {{{0, 0, z}}, {{1, 0, z}}, {{1, 1, z}}, {{0, 1, z}}, {{0, 0, z}}};
    GM_tag_t w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, p, &w), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(w, &n, &e), GM_ERR_OK);
    *edges = handed(n, e);
    return w;
}

// Three equal square sections (at the start, inside the first path edge,
// at the end) along a path of two edges: the prism of volume 5, one lateral
// face per section curve and path edge, each naming the curve in every
// section and the path edge it runs along. Sections of unequal curve counts
// are refused.
TEST(FeatureKernelSkin, SeveralSectionsAlongAPathOfSeveralEdges) {
    std::vector<int> e0, e1, e2;
    SquareAt(0, &e0);
    SquareAt(1, &e1);
    SquareAt(5, &e2);
    ASSERT_EQ(e0.size(), 4u);
    ASSERT_EQ(e1.size(), 4u);
    ASSERT_EQ(e2.size(), 4u);
    const GM_vector_t p[3] = {{{0, 0, 0}}, {{0, 0, 2}}, {{0, 0, 5}}};
    GM_tag_t pathWire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, p, &pathWire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(pathWire, &n, &e), GM_ERR_OK);
    std::vector<int> pathEdges = handed(n, e);
    ASSERT_EQ(pathEdges.size(), 2u);
    QX_PROFILE_CVS sections[3] = {{4, e0.data(), 1, 0, 0, 0}, {4, e1.data(), 1, 0, 0, 0}, {4, e2.data(), 1, 0, 0, 0}};
    QX_PROFILE_CVS path{2, pathEdges.data(), 1, 0, 0, 0};
    SkinOptions options{};
    options.pathCount = 1;
    options.paths = &path;
    options.sectionCount = 3;
    options.sections = sections;
    options.i24 = 2;
    options.i144 = 1;
    options.d112 = options.d128 = 1e-5;
    QX_SKIN_OUT out{};
    int error = -1;
    ASSERT_EQ(FkSkinBody(&options, &out, &error), FK_SKIN_ok);
    const std::vector<int> sheets = sheetsOf(out);
    ASSERT_EQ(sheets.size(), 10u);
    int lateral = 0;
    for (const SkinFaceNode* node = out.faces; node; node = node->next) {
        if (node->kind == 1 || node->kind == 2) continue;
        ++lateral;
        ASSERT_EQ(node->count, 4);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(node->profileSets[r], 1);
            EXPECT_EQ(node->profileIndices[r], r);
            EXPECT_EQ(node->curveIndices[r], node->curveIndices[0]);
        }
        EXPECT_EQ(node->profileSets[3], 2);
        EXPECT_EQ(node->profileIndices[3], 0);
        // the face runs along the path edge it names (the first edge ends
        // at z = 2)
        const double z = centre(node->face).coord[2];
        const double edgeMiddle = centre(pathEdges[(size_t)node->curveIndices[3]]).coord[2];
        EXPECT_EQ(z < 2, edgeMiddle < 2) << z;
    }
    EXPECT_EQ(lateral, 8);
    GM_tag_t sewn = 0;
    int nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    ASSERT_EQ(GM_BODY_sew_bodies((int)sheets.size(), sheets.data(), 1e-5, &sewn, &nUnsewn, &unsewn), GM_ERR_OK);
    EXPECT_EQ(nUnsewn, 0);
    EXPECT_NEAR(amount(sewn), 5.0, 1e-6);
    FkFreeSkinOut(&out);

    sections[1].count = 3;
    EXPECT_EQ(FkSkinBody(&options, &out, &error), FK_SKIN_bad_input);
    EXPECT_EQ(out.faces, nullptr);
}

TEST(FeatureKernelSkin, RefusesWrongRecords) {
    struct Case {
        const char* name;
        void (*spoil)(Prism&);
    };
    const Case cases[] = {
        {"no section", [](Prism& p) { p.options.sectionCount = 0; }},
        {"no path", [](Prism& p) { p.options.pathCount = 0; }},
        {"four paths", [](Prism& p) { p.options.pathCount = 4; }},
        {"a section curve that is no edge", [](Prism& p) { p.edges[1] = p.square; }},
        {"a path that is no edge", [](Prism& p) { p.spine.edge = 0; }},
        {"an empty section", [](Prism& p) { p.section.count = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prism prism;
        c.spoil(prism);
        QX_SKIN_OUT out{};
        int error = 0;
        EXPECT_EQ(FkSkinBody(&prism.options, &out, &error), FK_SKIN_bad_input);
        EXPECT_EQ(error, FK_SKIN_bad_input);
        EXPECT_EQ(out.sheetList, 0);
        EXPECT_EQ(out.faces, nullptr);
    }
    EXPECT_EQ(FkSkinBody(nullptr, nullptr, nullptr), FK_SKIN_bad_input);
    FkFreeSkinOut(nullptr);
}

}  // namespace
