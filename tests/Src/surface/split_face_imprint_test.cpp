// Imprinting split-face tool curves on targets: faces split where the curves
// lie, new edges mapped to their tool entities, curves clipped to faces, and
// the queries of tools against targets and of edges against faces.
#include "surface/SplitFaceUtils.h"

#include "body_checks.h"
#include "test_numbers.h"

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace surface;

namespace {

std::vector<int> SfiFaces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

std::vector<int> SfiEdges(int body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    std::vector<int> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

// Amount (face area, edge length) and centre of a topological entity.
double SfiAmount(int topol, GM_vector_t* centre = nullptr) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, &c, nullptr, nullptr), GM_ERR_OK);
    if (centre) *centre = c;
    return a;
}

int SfiFaceAt(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int f : SfiFaces(body)) {
        GM_vector_t c{};
        SfiAmount(f, &c);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = f;
    }
    return best;
}

double SfiVolume(int body) {
    double v = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &v), GM_ERR_OK);
    return v;
}

int SfiBlock(double x0, double y0, double z0, double dx, double dy, double dz) {
    GM_tag_t block = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x0, y0, z0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return block;
}

SplitSurfaceRecord SfiPlane(double ox, double oy, double oz, double nx, double ny, double nz, double xx, double xy,
                            double xz) {
    SplitSurfaceRecord r{};
    const double o[3] = {ox, oy, oz}, n[3] = {nx, ny, nz}, x[3] = {xx, xy, xz};
    std::memcpy(r.origin, o, sizeof(o));
    std::memcpy(r.normal, n, sizeof(n));
    std::memcpy(r.xDirection, x, sizeof(x));
    return r;
}

int SfiTagAttributes(int entity) {
    GM_tag_t def = 0;
    FuAskTagAttdef(&def);
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_ENTITY_ask_attribs(entity, def, &n, &a), GM_ERR_OK);
    GM_MEMORY_free(a);
    return n;
}

int SfiLine(double x0, double y0, double z0, double dx, double dy, double dz) {
    GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x0, y0, z0}}, GM_vector_t{{dx, dy, dz}}}};
    GM_tag_t line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

}  // namespace

// The cylinder r = 10 about (20, 15) as tool on the top of a 40 x 30 x 10
// block: the top splits into the disc (100 pi) and the rest (1200 - 100 pi);
// the circle is the one edge mapped under the tool face and keeps no tag.
TEST(SplitFaceImprint, CylinderToolSplitsTheTopAlongItsCircle) {
    const int block = SfiBlock(0, 0, 0, 40, 30, 10);
    GM_tag_t cylinder = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &cylinder), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{20, 15, -5}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(cylinder, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    const int wall = SfiFaceAt(cylinder, 20, 15, 5);
    TAG_LIST targets;
    targets.Add(SfiFaceAt(block, 20, 15, 10));
    SplitToolEntry entry{};
    entry.entity = wall;
    entry.kind = kSplitToolFace;
    ASSERT_EQ(JMSplitFaceSetXCurveInfo(&targets, 1, &entry), S_OK);
    ASSERT_EQ(entry.curveCount, 1);
    SplitToolEntry* all[1] = {&entry};
    const int counts[1] = {1};
    SplitToolEdgeMap map;
    ASSERT_EQ(SplitFaceImprintCurves(&targets, 1, counts, all, map), GM_ERR_OK);
    EXPECT_EQ(SfiFaces(block).size(), 7u);
    ASSERT_EQ(map.size(), 1u);
    ASSERT_EQ(map[wall].size(), 1u);
    const int circle = *map[wall].begin();
    EXPECT_NEAR(SfiAmount(circle), 20 * kPi, 1e-6);
    EXPECT_EQ(SfiTagAttributes(circle), 0);
    // The disc and the rest of the top are both centred on the circle's
    // centre (20, 15, 10).
    std::vector<double> centred;
    for (int f : SfiFaces(block)) {
        GM_vector_t c{};
        const double a = SfiAmount(f, &c);
        if (std::hypot(c.coord[0] - 20, c.coord[1] - 15, c.coord[2] - 10) < 1e-9) centred.push_back(a);
    }
    std::sort(centred.begin(), centred.end());
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_NEAR(centred[0], 100 * kPi, 1e-6);
    EXPECT_NEAR(centred[1], 1200 - 100 * kPi, 1e-6);
    double rest = 0;
    for (int f : SfiFaces(block)) {
        GM_vector_t c{};
        const double a = SfiAmount(f, &c);
        if (std::fabs(c.coord[2] - 10) < 1e-9 && std::fabs(a - 100 * kPi) > 1e-6) rest = a;
    }
    EXPECT_NEAR(rest, 1200 - 100 * kPi, 1e-6);
    EXPECT_NEAR(SfiVolume(block), 12000.0, 1e-6);
    EXPECT_TRUE(KernelBodyValid(block));
    SplitFaceFreeToolEntries(1, &entry, true);
}

// The plane x = 40 on every face of a 100 x 60 x 10 block: four curves
// (60, 60, 10, 10) make 10 faces and 20 edges, nothing spurious on the ends
// x = 0 and 100; the top splits into 40 x 60 and 60 x 60; the four new edges
// are mapped under the plane; an attribute placed by hand with a value of
// no tool stays.
TEST(SplitFaceImprint, PlaneOnEveryFaceSplitsTheBlockRound) {
    const int block = SfiBlock(0, 0, 0, 100, 60, 10);
    const std::vector<int> faces = SfiFaces(block);
    TAG_LIST targets((int)faces.size(), faces.data());
    const int endFace = SfiFaceAt(block, 0, 30, 5);
    int oldEdge = 0;
    {
        GM_tag_t* e = nullptr;
        int n = 0;
        ASSERT_EQ(GM_FACE_ask_edges(endFace, &n, &e), GM_ERR_OK);
        oldEdge = e[0];
        GM_MEMORY_free(e);
    }
    ASSERT_EQ(PlaceTrackingAttribute(oldEdge, 999), GM_ERR_OK);
    SplitToolEntry plane{};
    plane.entity = 601;
    plane.kind = kSplitToolPlane;
    plane.surface = SfiPlane(40, 0, 0, 1, 0, 0, 0, 1, 0);
    ASSERT_EQ(JMSplitFaceSetXCurveInfo(&targets, 1, &plane), S_OK);
    ASSERT_EQ(plane.curveCount, 4);
    std::vector<double> lengths;
    for (int k = 0; k < 4; ++k) {
        double length = 0;
        ASSERT_EQ(GM_CURVE_find_length(plane.curves[k].curve, GM_interval_t{{plane.curves[k].t0, plane.curves[k].t1}}, &length),
                  GM_ERR_OK);
        lengths.push_back(length);
        EXPECT_EQ(plane.curves[k].freeEnds, kFreeEndsNone);
    }
    std::sort(lengths.begin(), lengths.end());
    EXPECT_NEAR(lengths[0], 10, 1e-6);
    EXPECT_NEAR(lengths[1], 10, 1e-6);
    EXPECT_NEAR(lengths[2], 60, 1e-6);
    EXPECT_NEAR(lengths[3], 60, 1e-6);

    SplitToolEntry* all[1] = {&plane};
    const int counts[1] = {1};
    SplitToolEdgeMap map;
    ASSERT_EQ(SplitFaceImprintCurves(&targets, 1, counts, all, map), GM_ERR_OK);
    EXPECT_EQ(SfiFaces(block).size(), 10u);
    EXPECT_EQ(SfiEdges(block).size(), 20u);
    GM_tag_t* e = nullptr;
    int n = 0;
    ASSERT_EQ(GM_FACE_ask_edges(endFace, &n, &e), GM_ERR_OK);
    GM_MEMORY_free(e);
    EXPECT_EQ(n, 4);  // the end faces keep their four edges
    EXPECT_NEAR(SfiAmount(SfiFaceAt(block, 20, 30, 10)), 2400.0, 1e-6);
    EXPECT_NEAR(SfiAmount(SfiFaceAt(block, 70, 30, 10)), 3600.0, 1e-6);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[601].size(), 4u);
    for (int edge : map[601]) EXPECT_EQ(SfiTagAttributes(edge), 0);
    EXPECT_EQ(SfiTagAttributes(oldEdge), 1);
    EXPECT_NEAR(SfiVolume(block), 60000.0, 1e-6);
    EXPECT_TRUE(KernelBodyValid(block));
    SplitFaceFreeToolEntries(1, &plane, true);
}

// Clipping lines on the plane of the top of a 40 x 30 x 10 block.
TEST(SplitFaceImprint, ClipKeepsTheStretchBetweenTheOutermostCrossings) {
    const int block = SfiBlock(0, 0, 0, 40, 30, 10);
    const int top = SfiFaceAt(block, 20, 15, 10);
    struct Case {
        const char* what;
        double x0, y0, z0;
        double interval[2];
        bool meets;
        double clipped[2];
    };
    const Case cases[] = {
        {"inside the face", 5, 15, 10, {0, 30}, true, {0, 30}},
        {"across both sides", -10, 15, 10, {0, 60}, true, {10, 50}},
        {"out of one side", 20, 15, 10, {0, 40}, true, {0, 20}},
        {"above the face", 5, 15, 30, {0, 30}, false, {0, 30}},
        {"beside the face, in its plane", 5, 45, 10, {0, 30}, false, {0, 30}},
    };
    for (const Case& c : cases) {
        const int line = SfiLine(c.x0, c.y0, c.z0, 1, 0, 0);
        double clipped[2] = {kNaN, kNaN};
        const bool meets = SplitFaceClipCurveToFace(line, c.interval, top, clipped);
        EXPECT_EQ(meets, c.meets) << c.what;
        EXPECT_NEAR(clipped[0], c.clipped[0], 1e-5) << c.what;
        EXPECT_NEAR(clipped[1], c.clipped[1], 1e-5) << c.what;
        // widened, never narrowed past a crossing
        EXPECT_LE(clipped[0], c.clipped[0]) << c.what;
        EXPECT_GE(clipped[1], c.clipped[1]) << c.what;
        GM_ENTITY_delete(1, &line);
    }
}

// Tools against targets: a plane through the top cuts it; one beside it,
// and a face that meets the top only at a corner point, do not; no tool at
// all is refused.
TEST(SplitFaceImprint, TargetToolIntersectQuery) {
    const int block = SfiBlock(0, 0, 0, 10, 10, 10);
    const int corner = SfiBlock(10, 10, 10, 10, 10, 10);
    TAG_LIST top;
    top.Add(SfiFaceAt(block, 5, 5, 10));
    TAG_LIST cornerFace;
    cornerFace.Add(SfiFaceAt(corner, 10, 15, 15));  // the face x = 10 reaching (10, 10, 10)
    TAG_LIST noFaces;
    const SplitSurfaceRecord through = SfiPlane(5, 0, 0, 1, 0, 0, 0, 1, 0);
    const SplitSurfaceRecord beside = SfiPlane(50, 0, 0, 1, 0, 0, 0, 1, 0);
    int intersects = -1;
    EXPECT_EQ(JMIsTargetToolIntersect(&top, &noFaces, &through, &intersects), S_OK);
    EXPECT_EQ(intersects, 1);
    EXPECT_EQ(JMIsTargetToolIntersect(&top, &noFaces, &beside, &intersects), S_OK);
    EXPECT_EQ(intersects, 0);
    EXPECT_EQ(JMIsTargetToolIntersect(&top, &cornerFace, nullptr, &intersects), S_OK);
    EXPECT_EQ(intersects, 0);
    EXPECT_EQ(JMIsTargetToolIntersect(&top, &noFaces, nullptr, &intersects), E_FAIL);
    EXPECT_EQ(JMIsTargetToolIntersect(&noFaces, &cornerFace, nullptr, &intersects), E_FAIL);
    const SplitSurfaceRecord bad = SfiPlane(kInf, 0, 0, 1, 0, 0, 0, 1, 0);
    EXPECT_EQ(JMIsTargetToolIntersect(&top, &cornerFace, &bad, &intersects), E_FAIL);
    EXPECT_EQ(intersects, 0);
}

// Edges against faces: the top's own edges lie on it, an edge of the bottom
// does not, vertices alone answer no; the sheets made for the query are gone.
TEST(SplitFaceImprint, CurvesOnFacesQuery) {
    const int block = SfiBlock(0, 0, 0, 40, 30, 10);
    const int top = SfiFaceAt(block, 20, 15, 10), bottom = SfiFaceAt(block, 20, 15, 0);
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
    const size_t bodiesBefore = PartitionBodies(partition).size();
    const auto edgesOf = [](int face) {
        GM_tag_t* e = nullptr;
        int n = 0;
        EXPECT_EQ(GM_FACE_ask_edges(face, &n, &e), GM_ERR_OK);
        std::vector<int> out(e, e + n);
        GM_MEMORY_free(e);
        return out;
    };
    const std::vector<int> topEdges = edgesOf(top), bottomEdges = edgesOf(bottom);
    TAG_LIST faces;
    faces.Add(top);
    TAG_LIST onTop((int)topEdges.size(), topEdges.data());
    EXPECT_TRUE(JMIsCurvesOnFaces(&faces, &onTop));
    TAG_LIST mixed = onTop;
    mixed.Add(bottomEdges[0]);
    EXPECT_FALSE(JMIsCurvesOnFaces(&faces, &mixed));
    GM_tag_t v[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(topEdges[0], v), GM_ERR_OK);
    TAG_LIST vertices(2, v);
    EXPECT_FALSE(JMIsCurvesOnFaces(&faces, &vertices));
    EXPECT_EQ(PartitionBodies(partition).size(), bodiesBefore);
    EXPECT_EQ(SfiFaces(block).size(), 6u);
}
