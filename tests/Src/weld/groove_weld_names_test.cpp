// Names and edge labels of the groove weld bead: the key forms of the bound
// name, and the labels on the edges of a block that lie along given edges.
#include <gtest/gtest.h>

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "weld/GrooveBead.h"
#include "weld/GrooveWeldNames.h"
#include <featutil/fu_weld.h>

using namespace tbhost;
using namespace weld;

namespace {

constexpr double kGnMm = 1e-3;

TEST(GrooveWeldKey, CountsTheIntsUpToTheLastNonzero) {
    struct Case {
        int k1, k2, a, b, c;
        std::vector<unsigned char> key;
    };
    const Case cases[] = {
        // a grouped face: {2, 11, 1, 751 + i, 751 + 10i + j}
        {11, 1, 751, 761, 0, {2, 11, 1, 0xEF, 0x02, 0, 0, 0xF9, 0x02, 0, 0}},
        // the third int given, the second 0: written as 0
        {11, 2, 5, 0, 7, {3, 11, 2, 5, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {11, 2, 5, 0, 0, {1, 11, 2, 5, 0, 0, 0}},
        // a negative int, little-endian two's complement
        {1, 1, -2, 0, 0, {1, 1, 1, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) EXPECT_EQ(GrooveWeldKey(c.k1, c.k2, c.a, c.b, c.c), c.key) << c.a << " " << c.c;
}

// A straight wire from a to b (millimetres).
int Segment(tagGPosition a, tagGPosition b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    GM_LINE_sf_t sf{};
    sf.basis_set.location = {{a.x * kGnMm, a.y * kGnMm, a.z * kGnMm}};
    sf.basis_set.axis = {{dx / l, dy / l, dz / l}};
    int line = 0, body = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, l * kGnMm}}, &body), GM_ERR_OK);
    return body;
}

// A half circle in z = zc from (x0, yc) to (x1, yc) bulging towards -y.
int HalfCircle(double x0, double x1, double yc, double zc) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = {{(x0 + x1) / 2 * kGnMm, yc * kGnMm, zc * kGnMm}};
    sf.basis_set.axis = {{0, 0, 1}};
    sf.basis_set.ref_direction = {{1, 0, 0}};
    sf.radius = (x1 - x0) / 2 * kGnMm;
    int circle = 0, body = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{M_PI, 2 * M_PI}}, &body), GM_ERR_OK);
    return body;
}

int OnlyEdge(int wire) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(wire, &n, &a), GM_ERR_OK);
    const int e = n == 1 ? a[0] : 0;
    GM_MEMORY_free(a);
    return e;
}

// The midpoints of the body's labelled edges, in millimetres.
std::vector<tagGPosition> LabelledEdges(int body) {
    int label = 0;
    FuGetLabelAttdef(&label);
    std::vector<tagGPosition> out;
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(body, &n, &edges);
    for (int i = 0; i < n; ++i) {
        GM_tag_t a = 0;
        if (GM_ENTITY_ask_first_attrib(edges[i], label, &a) != GM_ERR_OK || !a) continue;
        GM_vector_t c{};
        TopolAmount(edges[i], &c);
        out.push_back({c.coord[0] / kGnMm, c.coord[1] / kGnMm, c.coord[2] / kGnMm});
    }
    GM_MEMORY_free(edges);
    return out;
}

// On a block 40 x 30 x 10: the front top edge lies on a longer line (both
// ends within reach, no deviation: labelled); the back top edge's ends lie on
// a half circle through them, which strays from it (no label); an edge
// that lies nowhere near gets none either.
TEST(GrooveWeldLabels, LabelEdgesAlongTheGivenEdgesOnly) {
    auto doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40 * kGnMm, 30 * kGnMm, 10 * kGnMm);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    const int longer = Segment({-5, 0, 10}, {45, 0, 10});
    const int arc = HalfCircle(0, 40, 30, 10);
    const int apart = Segment({0, 100, 0}, {40, 100, 0});
    const int given[] = {OnlyEdge(longer), OnlyEdge(arc), OnlyEdge(apart)};
    ASSERT_TRUE(given[0] && given[1] && given[2]);
    ASSERT_EQ(JMLabelGrooveWeldEdges(body, 3, given), 0);
    const std::vector<tagGPosition> labelled = LabelledEdges(body);
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_NEAR(labelled[0].x, 20, 1e-6);
    EXPECT_NEAR(labelled[0].y, 0, 1e-6);
    EXPECT_NEAR(labelled[0].z, 10, 1e-6);
    EXPECT_TRUE(KernelBodyValid(body));
}

// A bead face named with a groove key carries that key under the groove
// bind function.
TEST(GrooveWeldLabels, NamedFaceCarriesItsKey) {
    auto doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40 * kGnMm, 30 * kGnMm, 10 * kGnMm);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    const int face = faces[0];
    GM_MEMORY_free(faces);
    ASSERT_EQ(NmRemoveNames(face, 1), S_OK);
    EXPECT_GE(JMNameGrooveWeldEntity(face, block->NamingId(), body, 11, 1, 752, doc->Domain(), 771, 0), 0);
    EXPECT_EQ(BoundNameKey(face, kGrooveBindFunction), GrooveWeldKey(11, 1, 752, 771, 0));
}


// A block finished as a bead: the grouped faces named by group and place,
// the others by their place among the body's faces, the edge along P
// labelled, the weld-part attribute gone.
TEST(GrooveWeldLabels, FinishedBeadNamesEveryFace) {
    auto doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 40 * kGnMm, 30 * kGnMm, 10 * kGnMm);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const int body = doc->Part()->Body();
    int n = 0;
    GM_tag_t* a = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &a), GM_ERR_OK);
    const std::vector<int> faces(a, a + n);
    GM_MEMORY_free(a);
    ASSERT_EQ(faces.size(), 6u);
    // groups 0 and 2 hold faces; the rest are named by place
    const std::vector<std::vector<int>> groups = {{faces[3]}, {}, {faces[1], faces[4]}, {}, {}, {}};
    int weldPart = 0;
    ASSERT_TRUE(FuAskWeldPartAttdef(&weldPart));
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(faces[0], weldPart, &attrib), GM_ERR_OK);
    const int edge = OnlyEdge(Segment({0, 0, 10}, {40, 0, 10}));
    int featureError = 0;
    ASSERT_EQ(JMFinishGrooveBead(body, groups, {edge}, doc->Domain(), block->NamingId(), &featureError), S_OK);
    EXPECT_EQ(featureError, 0);
    EXPECT_EQ(BoundNameKey(faces[3], kGrooveBindFunction), GrooveWeldKey(11, 1, 751, 751, 0));
    EXPECT_EQ(BoundNameKey(faces[1], kGrooveBindFunction), GrooveWeldKey(11, 1, 753, 771, 0));
    EXPECT_EQ(BoundNameKey(faces[4], kGrooveBindFunction), GrooveWeldKey(11, 1, 753, 772, 0));
    for (int k : {0, 2, 5}) EXPECT_EQ(BoundNameKey(faces[k], kGrooveBindFunction), GrooveWeldKey(11, 2, 757, 757 + k, 0));
    EXPECT_EQ(LabelledEdges(body).size(), 1u);
    int left = 0;
    GM_tag_t* attribs = nullptr;
    GM_PART_ask_all_attribs(body, weldPart, &left, &attribs);
    GM_MEMORY_free(attribs);
    EXPECT_EQ(left, 0);
}

}  // namespace
