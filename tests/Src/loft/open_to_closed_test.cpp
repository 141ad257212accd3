// Vertex maps of a loft whose open end section follows a closed one: each
// map without a vertex on the open section gets the open section's vertex
// on its neighbour vertex's side, the nearest one; the plane of a section's
// edges by least squares.
#include "loft_test_kit.h"

#include "loft/LoftCrossSection.h"
#include "loft/LoftSectionMaps.h"

using namespace lofttest;

namespace {

int OpenPolyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

// A square of side 10 at height z, its corners at (+-5, +-5).
int Square(double z) { return SquareWire(10, z); }

enum class Expect {
    Unchanged,    // no map gets a vertex
    SameXSide,    // the open vertex lies on the x side of the neighbour vertex
    RightBelow,   // the open vertex lies at the neighbour's x and y
};

struct OpenToClosedCase {
    const char* name;
    int (*open)();        // the open section (0: a closed square too)
    bool openLast;        // the open section is the last, not the first
    bool option;          // the set's open-to-closed option
    Expect expect;
};

int NoOpen() { return 0; }
int OneLine() { return OpenPolyline({V(-5, 0, 0), V(5, 0, 0)}); }
int ThreeEdges() { return OpenPolyline({V(-5, -5, 0), V(-5, 5, 0), V(5, 5, 0), V(5, -5, 0)}); }

}  // namespace

TEST(LoftOpenToClosedMaps, EachIncompleteMapGetsAnOpenSectionVertex) {
    const OpenToClosedCase cases[] = {
        {"both ends closed", NoOpen, false, true, Expect::Unchanged},
        {"the option off", OneLine, false, false, Expect::Unchanged},
        {"a single open edge first", OneLine, false, true, Expect::SameXSide},
        {"a single open edge last", OneLine, true, true, Expect::SameXSide},
        {"three open edges next to a square", ThreeEdges, false, true, Expect::RightBelow},
    };
    for (const OpenToClosedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int made = c.open();
        const int openWire = made ? made : Square(0);
        JMLoftCrossSections set;
        ASSERT_EQ(set.Init(2), 1);
        const int e = c.openLast ? 1 : 0, n = 1 - e;
        ASSERT_EQ(set[(long)e]->SetCrossSection(openWire, 0, 30, 19), S_OK);
        ASSERT_EQ(set[(long)n]->SetCrossSection(Square(10), 0, 30, 19), S_OK);
        EXPECT_EQ(set[(long)e]->closed, made ? 0 : 1);
        set.openToClosed = c.option ? 1 : 0;
        for (int v : AskTags(GM_BODY_ask_vertices, set[(long)n]->GetWorkingBody())) {
            LoftVertexMap map(2, 0);
            map[(size_t)n] = v;
            set.vertexMaps.push_back(map);
        }
        ASSERT_EQ(set.vertexMaps.size(), 4u);
        EXPECT_EQ(set.GenerateVertexMapsForOpenToClosed(), S_OK);
        const std::vector<int> openVertices = AskTags(GM_BODY_ask_vertices, set[(long)e]->GetWorkingBody());
        for (const LoftVertexMap& map : set.vertexMaps) {
            const int got = map[(size_t)e];
            const tagGPosition neighbour = At(map[(size_t)n]);
            if (c.expect == Expect::Unchanged) {
                EXPECT_EQ(got, 0);
                continue;
            }
            ASSERT_NE(got, 0);
            EXPECT_NE(std::find(openVertices.begin(), openVertices.end(), got), openVertices.end());
            const tagGPosition p = At(got);
            if (c.expect == Expect::SameXSide) {
                EXPECT_GT(p.x * neighbour.x, 0) << neighbour.x;
            } else {
                EXPECT_LT(std::hypot(p.x - neighbour.x, p.y - neighbour.y), 1e-9);
            }
        }
    }
}

TEST(LoftOpenToClosedMaps, AMapWithAnOpenSectionVertexKeepsIt) {
    JMLoftCrossSections set;
    ASSERT_EQ(set.Init(2), 1);
    ASSERT_EQ(set[0L]->SetCrossSection(ThreeEdges(), 0, 30, 19), S_OK);
    ASSERT_EQ(set[1L]->SetCrossSection(Square(10), 0, 30, 19), S_OK);
    set.openToClosed = 1;
    const std::vector<int> open = AskTags(GM_BODY_ask_vertices, set[0L]->GetWorkingBody());
    const std::vector<int> square = AskTags(GM_BODY_ask_vertices, set[1L]->GetWorkingBody());
    // a deliberately far vertex, set by the caller
    int far = 0;
    for (int v : open)
        if (std::hypot(At(v).x - At(square[0]).x, At(v).y - At(square[0]).y) > 5) far = v;
    ASSERT_NE(far, 0);
    set.vertexMaps = {{far, square[0]}, {0, square[1]}};
    EXPECT_EQ(set.GenerateVertexMapsForOpenToClosed(), S_OK);
    EXPECT_EQ(set.vertexMaps[0][0], far);
    ASSERT_NE(set.vertexMaps[1][0], 0);
    EXPECT_LT(std::hypot(At(set.vertexMaps[1][0]).x - At(square[1]).x, At(set.vertexMaps[1][0]).y - At(square[1]).y),
              1e-9);
}

TEST(LoftLeastSquarePlane, PlaneOfASectionsEdges) {
    // a tilted square: the plane z = x through the origin
    const int tilted = LoopWire({V(-5, -5, -5), V(5, -5, 5), V(5, 5, 5), V(-5, 5, -5)});
    JMLeastSquarePlane plane{};
    ASSERT_EQ(JMCreateLeastSquarePlane(tilted, &plane), 0);
    EXPECT_LT(Dist(plane.origin, P(0, 0, 0)), 1e-9);
    const double r = std::sqrt(0.5);
    EXPECT_NEAR(std::fabs(plane.normal.x * -r + plane.normal.z * r), 1.0, 1e-9);
    EXPECT_NEAR(plane.opposite.x, -plane.normal.x, 1e-12);
    EXPECT_NEAR(plane.opposite.y, -plane.normal.y, 1e-12);
    EXPECT_NEAR(plane.opposite.z, -plane.normal.z, 1e-12);
    // a single straight edge spans no plane
    EXPECT_EQ(JMCreateLeastSquarePlane(OneLine(), &plane), 3);
}
