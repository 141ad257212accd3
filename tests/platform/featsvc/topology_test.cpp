/*
 * Checks wire growing, profile close-offs, topology queries and host queries of featsvc on small
 * bodies whose lengths, areas and volumes can be worked out by hand. The helpers turn kernel
 * queries into plain values; polylineEdges supplies edges to copy and minimumBody a lone vertex to
 * grow a wire from. Some close-off tests put their outlines together with FsAddEdgeToWireBody, so
 * a failure in the wire tests is worth looking at first. Bodies are named by integer tags, which
 * lets a test ask after a call whether an entity survived, was replaced or was left alone. The
 * host tests build no kernel bodies: they fill a document with features, values and selections and
 * check references and result codes.
 */
#include <featsvc/featsvc.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>
#include <featsvc/fs_topology.h>

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include "tag_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// A tag the kernel rejects and a tag it reports as no entity both count as dead, so this can be
// asked about tags that a call or a rollback has removed.
bool alive(int tag) {
    GM_logical_t is = 0;
    return GM_ENTITY_is(tag, &is) == GM_ERR_OK && is;
}

// The result code is dropped; type starts at 0, so a query that writes nothing gives 0 and the
// comparison with an expected body type fails.
int typeOf(int body) {
    int type = 0;
    GM_BODY_ask_type(body, &type);
    return type;
}

// What the number measures depends on the body: length for a wire (four unit edges give 4), area
// for a sheet, volume for a solid (a 10 x 10 x 4 block gives 400).
double massOf(int body) {
    double m = 0;
    GM_TEST_ask_mass(body, &m);
    return m;
}

GM_vector_t gv(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// The edges of a polyline through the points, in order (each runs from
// point i to point i + 1).
std::vector<int> polylineEdges(std::vector<GM_vector_t> points, int* body) {
    *body = 0;
    // A failed build gives an empty list, which a caller can tell by checking the size before it
    // indexes the result.
    if (GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), body) != GM_ERR_OK) return {};
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, *body);
    // kernel order is not promised to be polyline order: sort by start point
    std::vector<std::pair<int, int>> keyed;
    for (int e : edges) {
        GM_vector_t s{}, st{}, en{}, et{};
        GM_EDGE_find_end_tangents(e, &s, &st, &en, &et);
        // The last point is left out because no edge starts there. For a closed outline that
        // repeats its first point, this also keeps the first edge from being listed twice. An edge
        // that starts at none of the points is dropped, so the list comes out too short.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (std::fabs(s.coord[0] - points[i].coord[0]) + std::fabs(s.coord[1] - points[i].coord[1]) +
                    std::fabs(s.coord[2] - points[i].coord[2]) < 1e-9)
                keyed.emplace_back(static_cast<int>(i), e);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> out;
    for (auto& k : keyed) out.push_back(k.second);
    return out;
}

// The edges of a closed unit square, each from its own body, running
// head to tail: (0,0)->(1,0)->(1,1)->(0,1)->(0,0).
std::vector<int> squareEdges() {
    // The first corner is repeated at the end so that c[i] and c[i + 1] also give the last side,
    // (0,1) to (0,0), without wrapping the index.
    const GM_vector_t c[5] = {gv(0, 0, 0), gv(1, 0, 0), gv(1, 1, 0), gv(0, 1, 0), gv(0, 0, 0)};
    std::vector<int> out;
    for (int i = 0; i < 4; ++i) {
        int body = 0;
        std::vector<int> e = polylineEdges({c[i], c[i + 1]}, &body);
        // A side that did not come out as exactly one edge is skipped, so a list shorter than four
        // tells that the setup failed.
        if (e.size() == 1) out.push_back(e[0]);
    }
    return out;
}

// The body holds one vertex and no edges. FsAddEdgeToWireBody takes it as an empty wire: the first
// edge added replaces the vertex, so its place does not matter to the result.
int minimumBody(double x = 0, double y = 0, double z = 0) {
    GM_POINT_sf_t sf{gv(x, y, z)};
    GM_tag_t point = 0, body = 0;
    GM_POINT_create(&sf, &point);
    GM_POINT_make_minimum_body(point, &body);
    return body;
}

// Vertices of a wire with the number of the wire's edges at each.
std::vector<int> edgesPerVertex(int wire) {
    std::vector<int> counts;
    for (int v : AskTags(GM_BODY_ask_vertices, wire))
        counts.push_back(static_cast<int>(AskTags(GM_VERTEX_ask_edges, v).size()));
    // Sorting makes the result independent of the kernel's vertex order. A path of two edges gives
    // {1, 1, 2}; three edges meeting at one vertex give {1, 1, 1, 3}.
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Takes the getter itself, so one helper serves the mark and the keep attribute definitions. The
// getter's result is not looked at; a stays 0 if nothing is written.
int attdef(int (*get)(int*)) {
    int a = 0;
    get(&a);
    return a;
}

// A point of the face (or 0 when the face does not contain it).
int faceHolds(int face, GM_vector_t p) {
    GM_FACE_contains_vectors_o_t o{};
    o.o_t_version = 2;
    o.n_vectors = 1;
    o.vectors = &p;
    int topol = 0;
    // A failed query gives -1 to keep it apart from 0, which means that the point is not in the
    // face.
    if (GM_FACE_contains_vectors(face, &o, &topol) != GM_ERR_OK) return -1;
    return topol;
}

// ---- wires grown edge by edge ---------------------------------------------------------------

struct AddCase {
    const char* name;
    std::vector<int> order;  // indices into the square's edges
    int joinAnyOrder;
    int closingLast;         // closing flag for the last edge only
    bool closed;
    int vertices;
};

TEST(AddEdgeToWire, GrowsAWireInPlaceFromAMinimumBody) {
    // In the scrambled case edges 0 and 2, the bottom and the top, do not touch, so the wire is in
    // two pieces until edge 3 bridges them on the left and edge 1 closes the right side. Without
    // flags the last edge, (0,1) to (0,0), joins at its start, but its end gets a vertex of its
    // own on top of the one already at (0,0): five vertices and an open wire.
    const AddCase cases[] = {
        {"in order, any-order joining", {0, 1, 2, 3}, 1, 0, true, 4},
        {"scrambled order, any-order joining", {0, 2, 3, 1}, 1, 0, true, 4},
        {"in order, closing flag on the last edge", {0, 1, 2, 3}, 0, 1, true, 4},
        {"in order, no flags: the last edge joins at its start only", {0, 1, 2, 3}, 0, 0, false, 5},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> source = squareEdges();
        ASSERT_EQ(source.size(), 4u);
        // The seed lies away from the square on purpose: if its vertex stayed in the wire, the
        // vertex count and the check that it is dead would both show it.
        const int wire = minimumBody(5, 5, 5);
        const int acorn = AskTags(GM_BODY_ask_vertices, wire).at(0);
        std::vector<int> made;
        for (size_t k = 0; k < c.order.size(); ++k) {
            const bool last = k + 1 == c.order.size();
            int edge = 0;
            // The function returns 1 when the edge was added and 0 when it was refused. The
            // closing flag goes only with the last edge, the one whose end has to meet the start
            // of the first.
            ASSERT_EQ(FsAddEdgeToWireBody(wire, source[c.order[k]], c.joinAnyOrder, last ? c.closingLast : 0, &edge), 1);
            ASSERT_NE(edge, 0);
            made.push_back(edge);
        }
        EXPECT_FALSE(alive(acorn));  // the lone vertex went with the first edge
        EXPECT_EQ(typeOf(wire), GM_BODY_type_wire);
        // every copy made on the way is still an edge of the wire (tags kept)
        std::vector<int> edges = AskTags(GM_BODY_ask_edges, wire);
        ASSERT_EQ(edges.size(), 4u);
        for (int e : made) EXPECT_NE(std::find(edges.begin(), edges.end(), e), edges.end());
        EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), static_cast<size_t>(c.vertices));
        // Starts at -1, which is neither open nor closed, so a query that writes nothing cannot
        // pass for an answer.
        int open = -1;
        ASSERT_EQ(QX_WIRE_is_open(wire, &open, nullptr, nullptr), GM_ERR_OK);
        EXPECT_EQ(open, c.closed ? 0 : 1);
        EXPECT_NEAR(massOf(wire), 4.0, 1e-9);  // four unit edges
        EXPECT_NE(FsDebugCheckBody(wire, "grown_wire"), 0);
        for (int e : source) EXPECT_TRUE(alive(e));  // sources untouched
    }
}

TEST(AddEdgeToWire, CopyRunsLikeItsSourceAndCarriesNoAttributes) {
    int body = 0;
    std::vector<int> src = polylineEdges({gv(0, 0, 0), gv(2, 0, 0)}, &body);
    ASSERT_EQ(src.size(), 1u);
    ASSERT_EQ(GM_EDGE_reverse(src[0]), GM_ERR_OK);  // now runs (2,0,0) -> (0,0,0)
    const int mark = attdef(FuGetMarkAttdef);
    GM_tag_t att = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(src[0], mark, &att), GM_ERR_OK);

    const int wire = minimumBody();
    int copy = 0;
    ASSERT_EQ(FsAddEdgeToWireBody(wire, src[0], 1, 0, &copy), 1);
    tagGPosition a{}, b{};
    // The copy starts at x = 2 and ends at x = 0, so it follows the reversed direction of the
    // source edge and not the order in which the polyline was given.
    ASSERT_EQ(FsAskEdgePoint(copy, &a, &b), GM_ERR_OK);
    EXPECT_NEAR(a.x, 2.0, 1e-12);
    EXPECT_NEAR(b.x, 0.0, 1e-12);
    GM_tag_t found = 0;
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(copy, mark, &found), GM_ERR_OK);
    // The mark put on the source must not show up on the copy.
    EXPECT_EQ(found, 0);

    // continuing from the free end (0,0,0) joins there; a null out-pointer is fine
    std::vector<int> next = polylineEdges({gv(0, 0, 0), gv(0, 3, 0)}, &body);
    ASSERT_EQ(FsAddEdgeToWireBody(wire, next[0], 0, 0, nullptr), 1);
    // The vertices are (2,0,0), (0,0,0) and (0,3,0). Only the middle one has two edges, which
    // proves that the second edge shares the vertex at the free end.
    EXPECT_EQ(edgesPerVertex(wire), (std::vector<int>{1, 1, 2}));
}

TEST(AddEdgeToWire, BranchMakesAGeneralBodyAndRefusalsLeaveTheWire) {
    int body = 0;
    std::vector<int> chain = polylineEdges({gv(0, 0, 0), gv(1, 0, 0), gv(2, 0, 0)}, &body);
    ASSERT_EQ(chain.size(), 2u);
    const int wire = minimumBody();
    for (int e : chain) ASSERT_EQ(FsAddEdgeToWireBody(wire, e, 1, 0, nullptr), 1);
    ASSERT_EQ(typeOf(wire), GM_BODY_type_wire);

    // refusals: not an edge, a body with faces, an edge of the wire itself, a dead tag
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const int face = AskTags(GM_BODY_ask_faces, block).at(0);
    const int blockEdge = AskTags(GM_BODY_ask_edges, block).at(0);
    // Set to -1 so that the 0 checked after the first refusal must have been written by the call.
    int out = -1;
    EXPECT_EQ(FsAddEdgeToWireBody(wire, face, 1, 0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(FsAddEdgeToWireBody(block, chain[0], 1, 0, &out), 0);
    EXPECT_EQ(FsAddEdgeToWireBody(wire, AskTags(GM_BODY_ask_edges, wire).at(0), 1, 0, &out), 0);
    EXPECT_EQ(FsAddEdgeToWireBody(wire, 999999, 1, 0, &out), 0);
    // Two wire edges and twelve block edges are the counts from before the refusals, so no refused
    // call left a half-added edge behind in either body.
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 2u);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, block).size(), 12u);

    // a third edge at the middle vertex branches the wire
    std::vector<int> spur = polylineEdges({gv(1, 0, 0), gv(1, 1, 0)}, &body);
    // The middle vertex at (1,0,0) already has two edges. A third cannot belong to a plain wire,
    // so the same tag changes its type to general and the edge is still accepted.
    ASSERT_EQ(FsAddEdgeToWireBody(wire, spur[0], 1, 0, nullptr), 1);
    EXPECT_EQ(typeOf(wire), GM_BODY_type_general);
    EXPECT_EQ(edgesPerVertex(wire), (std::vector<int>{1, 1, 1, 3}));
    (void)blockEdge;
}

TEST(AddEdgeToWire, EndsJoinWithinTheJoinToleranceOnly) {
    struct Case {
        const char* name;
        double gap;
        size_t vertices;
    };
    // With a shared middle vertex the two edges have three vertices, without it four. The two
    // small gaps bracket the tolerance: it lies somewhere from 5e-7 up to 1e-5.
    const Case cases[] = {
        {"touching", 0.0, 3},
        {"5e-7 apart: joined", 5e-7, 3},
        {"1e-5 apart: not joined", 1e-5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int a = 0, b = 0;
        std::vector<int> first = polylineEdges({gv(0, 0, 0), gv(1, 0, 0)}, &a);
        // The gap is put at the start of the second edge, so its length shrinks by the same amount
        // while its far end stays at x = 2.
        std::vector<int> second = polylineEdges({gv(1 + c.gap, 0, 0), gv(2, 0, 0)}, &b);
        const int wire = minimumBody();
        ASSERT_EQ(FsAddEdgeToWireBody(wire, first[0], 1, 0, nullptr), 1);
        ASSERT_EQ(FsAddEdgeToWireBody(wire, second[0], 1, 0, nullptr), 1);
        EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), c.vertices);
        EXPECT_NE(FsDebugCheckBody(wire, "joined_wire"), 0);
    }
}

TEST(AddEdgeToWire, RollbackTakesTheWireBackWhole) {
    const std::vector<int> source = squareEdges();
    const int wire = minimumBody();
    ASSERT_EQ(FsAddEdgeToWireBody(wire, source[0], 1, 0, nullptr), 1);
    const std::vector<int> before = AskTags(GM_BODY_ask_edges, wire);
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(wire, &partition), GM_ERR_OK);
    // The mark has to be made after the first edge and before the second, so that going back to it
    // undoes exactly one addition.
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    int added = 0;
    ASSERT_EQ(FsAddEdgeToWireBody(wire, source[1], 1, 0, &added), 1);
    ASSERT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 2u);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    // Compares the tags themselves and not just their number: the first edge must come back as the
    // same entity, while the tag of the second one dies.
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire), before);
    EXPECT_FALSE(alive(added));
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 2u);
}

// A full circle has no vertices, so there is no end to join. The seed vertex must still go, which
// leaves a wire with no vertices at all and a length of 2 pi times 2.
TEST(AddEdgeToWire, RingEdgeMakesAClosedWire) {
    GM_tag_t circle = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(2.0, &circle), GM_ERR_OK);
    const int wire = minimumBody();
    int ring = 0;
    ASSERT_EQ(FsAddEdgeToWireBody(wire, AskTags(GM_BODY_ask_edges, circle).at(0), 0, 1, &ring), 1);
    EXPECT_EQ(typeOf(wire), GM_BODY_type_wire);
    EXPECT_TRUE(AskTags(GM_BODY_ask_vertices, wire).empty());
    EXPECT_NEAR(massOf(wire), 4 * M_PI, 1e-7);
    int open = -1;
    ASSERT_EQ(QX_WIRE_is_open(wire, &open, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(open, 0);
}

// ---- closing off open profiles ---------------------------------------------------------------

TEST(CloseByArc, CircleOfTheCloseOffPassesRoundTargetAndProfile) {
    struct Case {
        const char* name;
        double tx, ty;  // the target block's corner
        bool withTarget;
    };
    const Case cases[] = {
        {"target about the profile", -4, -4, true},
        {"target far to one side", 30, 2, true},
        {"no target", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a U-shaped open profile: (0,0) up to (0,2), across to (2,2), down to (2,0)
        int profile = 0;
        polylineEdges({gv(0, 0, 0), gv(0, 2, 0), gv(2, 2, 0), gv(2, 0, 0)}, &profile);
        GM_tag_t target = 0;
        std::vector<GM_vector_t> corners;
        if (c.withTarget) {
            ASSERT_EQ(GM_TEST_make_block(8, 8, 3, &target), GM_ERR_OK);
            GM_tag_t move = 0;
            // The block is made with a corner at the origin, so the translation puts that corner
            // at (tx, ty). Moving it down by 1 makes its z range -1 to 2, so that the profile's
            // plane at z = 0 cuts through it.
            ASSERT_EQ(GM_TEST_make_translation(gv(c.tx, c.ty, -1), &move), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(target, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
            for (int v : AskTags(GM_BODY_ask_vertices, target)) {
                tagGPosition p{};
                FsAskVertexPosition(v, &p);
                corners.push_back(gv(p.x, p.y, p.z));
            }
        }
        // The profile's own vertices are tested as well, so the case without a target still has
        // points that the circle must pass round.
        for (int v : AskTags(GM_BODY_ask_vertices, profile)) {
            tagGPosition p{};
            FsAskVertexPosition(v, &p);
            corners.push_back(gv(p.x, p.y, p.z));
        }
        const tagGPosition p1{0, 0, 0}, m{1, 0, 0};
        const tagGUnitVector normal{0, 0, 1}, t1{0, -1, 0};  // the end tangent at P1 points away from the wire
        double R = 0;
        ASSERT_EQ(FsExtendAndCloseByArc(target, profile, &m, &normal, &R), GM_ERR_OK);
        // the closing circle as the close-off builds it: centre M, through
        // X1 = P1 + r T1 with r = |P1 - M| + R
        const double r = 1.0 + R;
        // P1 is 1 away from M, and the extension runs at right angles to that line, so the
        // circle's radius is hypot(1, r), a little more than r. With R = 5: r = 6, X1 = (0, -6),
        // and the radius is about 6.08.
        const double x1[3] = {p1.x + r * t1.x, p1.y + r * t1.y, p1.z + r * t1.z};
        const double radius = std::hypot(x1[0] - m.x, x1[1] - m.y);
        for (const GM_vector_t& q : corners)
            EXPECT_LT(std::hypot(q.coord[0] - m.x, q.coord[1] - m.y), radius) << q.coord[0] << "," << q.coord[1];
    }
    // Refusals: a dead profile tag, then no place for the result, then no centre. The target is 0
    // in all three, which is a valid way to say there is none, so it cannot be the cause.
    double R = -1;
    const tagGPosition m{0, 0, 0};
    const tagGUnitVector normal{0, 0, 1};
    EXPECT_NE(FsExtendAndCloseByArc(0, 999999, &m, &normal, &R), GM_ERR_OK);
    EXPECT_NE(FsExtendAndCloseByArc(0, minimumBody(), &m, &normal, nullptr), GM_ERR_OK);
    EXPECT_NE(FsExtendAndCloseByArc(0, minimumBody(), nullptr, &normal, &R), GM_ERR_OK);
}

// The close-off of a U-shaped profile as the extrusion builds it: both ends
// extended along their end tangents, closed by the arc of the circle whose
// reach FsExtendAndCloseByArc gives, the long way round (material outside
// the U). The closed region holds the whole target outside the U's slot.
TEST(CloseByArc, ClosedRegionPassesRoundTheTarget) {
    int wire = 0;
    polylineEdges({gv(0, 0, 0), gv(0, 2, 0), gv(2, 2, 0), gv(2, 0, 0)}, &wire);
    GM_tag_t target = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_block(8, 8, 2, &target), GM_ERR_OK);
    // The target now covers x from -3 to 5 and y from -5 to 3, so it surrounds the U, and the
    // region has to reach past its corners on every side.
    ASSERT_EQ(GM_TEST_make_translation(gv(-3, -5, -1), &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(target, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    const tagGPosition m{1, 0, 0};
    const tagGUnitVector normal{0, 0, 1};
    double R = 0;
    ASSERT_EQ(FsExtendAndCloseByArc(target, wire, &m, &normal, &R), GM_ERR_OK);
    const double r = 1.0 + R;  // |P1 - M| + R

    // Cuts the curve down to t0..t1, makes a wire body of it and copies its one edge into the
    // profile. Any-order joining is off, so a piece joins at its start: each must begin at a free
    // end that the wire already has.
    auto addPiece = [&](int curve, double t0, double t1, int closing) {
        GM_tag_t piece = 0;
        ASSERT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{t0, t1}}, &piece), GM_ERR_OK);
        ASSERT_EQ(FsAddEdgeToWireBody(wire, AskTags(GM_BODY_ask_edges, piece).at(0), 0, closing, nullptr), 1);
    };
    // extensions from P1 (0,0) and P2 (2,0) along -y to the circle
    const tagGUnitVector down{0, -1, 0};
    const tagGPosition p1{0, 0, 0}, p2{2, 0, 0};
    auto line = [](const tagGPosition& p, const tagGUnitVector& d) {
        int curve = 0;
        double span[2];
        EXPECT_EQ(FsMakeLineCurve(&p, &d, &curve, span), GM_ERR_OK);
        return curve;
    };
    // Both extensions start at an end of the profile and run outwards, which gives the start join
    // what it needs. The direction has length 1, so the parameter r is also the distance covered,
    // down to y = -r.
    addPiece(line(p1, down), 0, r, 0);
    addPiece(line(p2, down), 0, r, 0);
    // the circle about M through X1 = (0, -r), from X2 = (2, -r) back to X1 over the top
    GM_CIRCLE_sf_t c{};
    c.basis_set.location = gv(1, 0, 0);
    c.basis_set.axis = gv(0, 0, 1);
    // The reference direction points from the centre (1, 0) to X1 = (0, -r), so X1 lies at
    // parameter 0 and again at 2 pi.
    c.basis_set.ref_direction = gv(-1 / std::hypot(1, r), -r / std::hypot(1, r), 0);
    c.radius = std::hypot(1, r);
    GM_tag_t circle = 0;
    ASSERT_EQ(GM_CIRCLE_create(&c, &circle), GM_ERR_OK);
    double tc = 0;
    ASSERT_EQ(GM_CURVE_parameterise_vector(circle, gv(2, -r, 0), &tc), GM_ERR_OK);
    // Counted anticlockwise from X1, X2 comes first after the short lower arc, at 2 atan(1/r); for
    // r = 10 that is about 0.2. Running from there to 2 pi takes the long way over the top. This
    // piece needs the closing flag because its end must share the vertex at X1.
    addPiece(circle, tc, 2 * M_PI, 1);

    int open = -1;
    ASSERT_EQ(QX_WIRE_is_open(wire, &open, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(open, 0);
    // Fills the closed wire with a surface in place: the same tag is a sheet afterwards. The wire
    // must be closed, hence the check just before.
    ASSERT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_OK);
    ASSERT_EQ(typeOf(wire), GM_BODY_type_sheet);
    const int face = AskTags(GM_BODY_ask_faces, wire).at(0);
    for (int v : AskTags(GM_BODY_ask_vertices, target)) {
        tagGPosition q{};
        FsAskVertexPosition(v, &q);
        // The corners lie above and below the sheet, so their z is replaced by 0 before asking
        // whether the face contains them.
        EXPECT_NE(faceHolds(face, gv(q.x, q.y, 0)), 0) << q.x << "," << q.y;
    }
    EXPECT_EQ(faceHolds(face, gv(1, 1, 0)), 0);   // inside the U
    EXPECT_EQ(faceHolds(face, gv(1, -1, 0)), 0);  // the slot below it
    // area: the disc less the slot [0, 2] x [-r, 2] and the segment below its chord
    const double rho = std::hypot(1, r), theta = 2 * std::atan(1 / r);
    // Theta is the angle that the chord from X1 to X2 spans at the centre; half the chord is 1 and
    // its distance is r. If r were 10: disc 317.30, slot 24, segment 0.07, so the area would be
    // 293.23.
    const double area = M_PI * rho * rho - 2 * (2 + r) - rho * rho / 2 * (theta - std::sin(theta));
    EXPECT_NEAR(massOf(wire), area, 1e-6 * area);
    EXPECT_NE(FsDebugCheckBody(wire, "arc_close_off"), 0);
}

// Gives each test a 10 x 10 x 4 target block centred on the origin, so that profiles in the plane
// z = 0 cut it at half height. The mark attribute tells old profile edges from new ones: markAll
// labels the edges before the close-off, and marked counts how many labels came through on the
// rebuilt sheet.
class CloseByLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_TEST_make_block(10, 10, 4, &target_), GM_ERR_OK);
        GM_tag_t move = 0;
        ASSERT_EQ(GM_TEST_make_translation(gv(-5, -5, -2), &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(target_, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
        mark_ = attdef(FuGetMarkAttdef);
    }
    void markAll(int body) {
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            GM_tag_t a = 0;
            GM_ATTRIB_create_empty(e, mark_, &a);
        }
    }
    int marked(int body) {
        int n = 0;
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            GM_tag_t a = 0;
            GM_ENTITY_ask_first_attrib(e, mark_, &a);
            n += a ? 1 : 0;
        }
        return n;
    }
    // Checks the rebuilt profile: one planar face facing +z, square outline
    // round the target, the old region (area) taken out as a hole.
    void expectRebuilt(int sheet, double oldArea, int markedEdges, GM_vector_t inOld, GM_vector_t onMaterialSide) {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on with its
        // next statement.
        ASSERT_EQ(typeOf(sheet), GM_BODY_type_sheet);
        std::vector<int> faces = AskTags(GM_BODY_ask_faces, sheet);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(AskTags(GM_FACE_ask_loops, faces[0]).size(), 2u);
        tagGPosition p{};
        tagGUnitVector n{};
        ASSERT_EQ(FsAskFacePointAndNormal(faces[0], &p, &n), GM_ERR_OK);
        EXPECT_NEAR(n.z, 1.0, 1e-12);
        GM_box_t box{}, tb{};
        ASSERT_EQ(GM_TOPOL_find_box(sheet, &box), GM_ERR_OK);
        ASSERT_EQ(GM_TOPOL_find_box(target_, &tb), GM_ERR_OK);
        // The box holds the minimum in entries 0 to 2 and the maximum in 3 to 5. Only x and y are
        // compared, as the sheet is flat and the target is thicker than it in z.
        for (int i = 0; i < 2; ++i) {
            EXPECT_LT(box.coord[i], tb.coord[i]);
            EXPECT_GT(box.coord[i + 3], tb.coord[i + 3]);
        }
        // The outer outline is axis-parallel, so its area can be read off the box. Its size is up
        // to the function under test, which is why the tolerance scales with it.
        const double square = (box.coord[3] - box.coord[0]) * (box.coord[4] - box.coord[1]);
        EXPECT_NEAR(massOf(sheet), square - oldArea, 1e-6 * square);
        EXPECT_EQ(faceHolds(faces[0], inOld), 0);
        EXPECT_NE(faceHolds(faces[0], onMaterialSide), 0);
        EXPECT_EQ(marked(sheet), markedEdges);
        EXPECT_NE(FsDebugCheckBody(sheet, "line_close_off"), 0);
    }
    GM_tag_t target_ = 0;
    int mark_ = 0;
};

TEST_F(CloseByLine, ClosedWireRegionIsTakenOutOfTheSquare) {
    // profile (0,0) -> (2,0) -> (1,2) marked; the closing edge (1,2) -> (0,0) unmarked
    int wire = 0;
    polylineEdges({gv(0, 0, 0), gv(2, 0, 0), gv(1, 2, 0)}, &wire);
    markAll(wire);
    int closing = 0;
    std::vector<int> close = polylineEdges({gv(1, 2, 0), gv(0, 0, 0)}, &closing);
    ASSERT_EQ(FsAddEdgeToWireBody(wire, close[0], 0, 1, nullptr), 1);
    const int old = wire;
    const tagGPosition P1{0, 0, 0}, P2{1, 2, 0};
    const tagGUnitVector normal{0, 0, 1};
    // The profile goes in by pointer because the function builds a new body: on success the
    // variable holds the new tag and the old body is gone.
    ASSERT_EQ(FsExtendAndCloseByLine(target_, &wire, &P1, &P2, &normal, nullptr, 0), GM_ERR_OK);
    EXPECT_NE(wire, old);
    EXPECT_FALSE(alive(old));
    // The triangle has base 2 and height 2, so area 2. Of the hole's three edges two carry the
    // mark, as the closing edge was added after markAll. The point (1, 0.5) is inside the triangle
    // and (1, -0.5) just below it.
    expectRebuilt(wire, 2.0, 2, gv(1, 0.5, 0), gv(1, -0.5, 0));
}

TEST_F(CloseByLine, SheetRegionIsTakenOutAndNormalFollowsTheGivenNormal) {
    GM_tag_t sheet = 0;  // 3 x 1 rectangle in the xy plane, normal +z
    ASSERT_EQ(GM_TEST_make_sheet(3, 1, 0, &sheet), GM_ERR_OK);
    markAll(sheet);
    const tagGPosition P1{0, 0, 0}, P2{0, 1, 0};
    const tagGUnitVector normal{0, 0, 1};
    ASSERT_EQ(FsExtendAndCloseByLine(target_, &sheet, &P1, &P2, &normal, nullptr, 0), GM_ERR_OK);
    // All four sides of the rectangle were marked and all four come back as edges of the hole,
    // which shows that attributes survive the rebuild.
    expectRebuilt(sheet, 3.0, 4, gv(1.5, 0.5, 0), gv(-1, 0.5, 0));

    // the same region with the normal given the other way faces -z
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_sheet(3, 1, 0, &other), GM_ERR_OK);
    const tagGUnitVector down{0, 0, -1};
    ASSERT_EQ(FsExtendAndCloseByLine(target_, &other, &P1, &P2, &down, nullptr, 0), GM_ERR_OK);
    tagGPosition p{};
    tagGUnitVector n{};
    ASSERT_EQ(FsAskFacePointAndNormal(AskTags(GM_BODY_ask_faces, other).at(0), &p, &n), GM_ERR_OK);
    EXPECT_NEAR(n.z, -1.0, 1e-12);
}

TEST_F(CloseByLine, OpenProfileIsClosedByTheChordFirst) {
    // a V from P1 (0,0) down to (1,-1) and up to P2 (2,0): the material lies
    // away from P2 seen from P1, i.e. outside the triangle the chord closes
    int wire = 0;
    polylineEdges({gv(0, 0, 0), gv(1, -1, 0), gv(2, 0, 0)}, &wire);
    markAll(wire);
    const tagGPosition P1{0, 0, 0}, P2{2, 0, 0};
    const tagGUnitVector normal{0, 0, 1};
    ASSERT_EQ(FsExtendAndCloseByLine(target_, &wire, &P1, &P2, &normal, nullptr, 0), GM_ERR_OK);
    // The V and its chord enclose a triangle of base 2 and height 1, so area 1. The chord is made
    // by the function and carries no mark, which leaves two marked edges of three.
    expectRebuilt(wire, 1.0, 2, gv(1, -0.5, 0), gv(1, -2, 0));
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 4u + 3u);

    // swept up through the top half of the target and subtracted, the new
    // profile takes away all of that half but the prism over the triangle
    const tagGUnitVector up{0, 0, 1};
    int capA = 0, capB = 0, sides = 0;
    // The sweep of 3 from z = 0 goes past the target's top at z = 2, so the tool cuts right
    // through the upper half and leaves no skin on top.
    ASSERT_EQ(FsExtrudeProfile(wire, &up, 3.0, nullptr, 0, target_, &capA, &capB, &sides, nullptr, nullptr, nullptr,
                               0, 0),
              GM_ERR_OK);
    EXPECT_EQ(typeOf(wire), GM_BODY_type_solid);
    int tool = wire;
    // The call takes tags by pointer, so a copy is handed over. The volume is then read through
    // target_, which means the result must still live under the target's own tag.
    int target = target_;
    ASSERT_EQ(FsBooleanBodies(&tool, &target, 15902, nullptr), GM_ERR_OK);
    // The full block is 400. The tool takes 99 of the 100 units of cross-section over a height of
    // 2, that is 198, and leaves 202: the lower half of 200 plus the prism of 1 x 2.
    EXPECT_NEAR(massOf(target_), 10 * 10 * 4 - (100 - 1) * 2, 1e-6);
}

// Each refusal must leave the caller's variable and the body behind it alone. The cases are a
// solid in place of a profile, a normal of length zero, a null profile pointer and a sheet with
// more than one outline.
TEST_F(CloseByLine, RefusalsLeaveTheProfileAsItWas) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const tagGPosition P1{0, 0, 0}, P2{1, 0, 0};
    const tagGUnitVector normal{0, 0, 1}, none{0, 0, 0};
    int profile = block;
    EXPECT_EQ(FsExtendAndCloseByLine(target_, &profile, &P1, &P2, &normal, nullptr, 0), GM_ERR_bad_body_type);
    EXPECT_EQ(profile, block);
    EXPECT_NEAR(massOf(block), 1.0, 1e-9);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(1, 1, 0, &sheet), GM_ERR_OK);
    profile = sheet;
    EXPECT_EQ(FsExtendAndCloseByLine(target_, &profile, &P1, &P2, &none, nullptr, 0), GM_ERR_bad_argument);
    EXPECT_EQ(FsExtendAndCloseByLine(target_, nullptr, &P1, &P2, &normal, nullptr, 0), GM_ERR_bad_argument);
    EXPECT_EQ(profile, sheet);
    EXPECT_TRUE(alive(sheet));
    // a sheet with a hole has two outlines: no single region to take out
    GM_tag_t holed = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 2, 0.5, &holed), GM_ERR_OK);
    profile = holed;
    EXPECT_EQ(FsExtendAndCloseByLine(target_, &profile, &P1, &P2, &normal, nullptr, 0), GM_ERR_bad_argument);
    EXPECT_EQ(profile, holed);
}

// ---- kept faces, touching entities, edge points, attribute lists ------------------------------

TEST(ReplaceFaceBySheet, KeepsTheFaceOnce) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(1, 1, 0, &sheet), GM_ERR_OK);
    const int face = AskTags(GM_BODY_ask_faces, sheet).at(0);
    const int keep = attdef(FuGetKeepAttdef);
    ASSERT_EQ(FsReplaceFaceBySheet(face, 7, nullptr), GM_ERR_OK);
    ASSERT_EQ(FsReplaceFaceBySheet(face, 7, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* atts = nullptr;
    ASSERT_EQ(GM_ENTITY_ask_attribs(face, keep, &n, &atts), GM_ERR_OK);
    // The kernel hands the array over to the caller; only the count is needed here, so it is freed
    // at once.
    GM_MEMORY_free(atts);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, sheet).size(), 1u);
    // A live tag of the wrong kind and a dead tag give different errors, so the class is judged
    // only for entities that exist.
    EXPECT_EQ(FsReplaceFaceBySheet(AskTags(GM_BODY_ask_edges, sheet).at(0), 7, nullptr), GM_ERR_wrong_class);
    EXPECT_EQ(FsReplaceFaceBySheet(999999, 7, nullptr), GM_ERR_bad_tag);
}

// Despite its name the function asks whether any entity, given first, touches a vertex, given
// second.
TEST(AreFacesTangent, EntityTouchesVertex) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // the vertex at the origin, its edges and faces, and the opposite face
    int origin = 0;
    for (int v : AskTags(GM_BODY_ask_vertices, block)) {
        tagGPosition p{};
        FsAskVertexPosition(v, &p);
        if (std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) < 1e-12) origin = v;
    }
    ASSERT_NE(origin, 0);
    const std::vector<int> faces = AskTags(GM_VERTEX_ask_faces, origin);
    int far = 0;
    // Three of the block's faces miss the origin. The loop keeps the last one it finds, and any of
    // them would do.
    for (int f : AskTags(GM_BODY_ask_faces, block))
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) far = f;
    struct Case {
        const char* name;
        int entity;
        int touches;
    };
    // The two point bodies that are slightly off bracket the tolerance: 1e-7 still counts as
    // touching and 1e-3 does not.
    const Case cases[] = {
        {"the vertex itself", origin, 1},
        {"an edge at it", AskTags(GM_VERTEX_ask_edges, origin).at(0), 1},
        {"a face at it", faces.at(0), 1},
        {"a face away from it", far, 0},
        {"a point body at its place", minimumBody(0, 0, 0), 1},
        {"a point body 1e-7 off", minimumBody(1e-7, 0, 0), 1},
        {"a point body 1e-3 off", minimumBody(1e-3, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int touches = -1;
        ASSERT_EQ(FsAreFacesTangent(c.entity, origin, &touches), GM_ERR_OK);
        EXPECT_EQ(touches, c.touches);
    }
    int touches = -1;
    // The arguments are swapped here: the second has to be a vertex, and far is a face. The output
    // is reset to 0 even though the call fails.
    EXPECT_EQ(FsAreFacesTangent(origin, far, &touches), GM_ERR_wrong_class);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(FsAreFacesTangent(999999, origin, &touches), GM_ERR_bad_tag);
    EXPECT_EQ(FsAreFacesTangent(origin, origin, nullptr), GM_ERR_bad_argument);
}

TEST(AskEdgePoint, EndsInTheEdgesDirection) {
    int body = 0;
    std::vector<int> e = polylineEdges({gv(1, 2, 3), gv(4, 6, 3)}, &body);
    ASSERT_EQ(e.size(), 1u);
    tagGPosition a{}, b{};
    ASSERT_EQ(FsAskEdgePoint(e[0], &a, &b), GM_ERR_OK);
    EXPECT_NEAR(a.x, 1, 1e-12);
    EXPECT_NEAR(a.y, 2, 1e-12);
    EXPECT_NEAR(b.x, 4, 1e-12);
    EXPECT_NEAR(b.y, 6, 1e-12);
    ASSERT_EQ(GM_EDGE_reverse(e[0]), GM_ERR_OK);
    ASSERT_EQ(FsAskEdgePoint(e[0], &a, &b), GM_ERR_OK);
    EXPECT_NEAR(a.x, 4, 1e-12);
    EXPECT_NEAR(b.x, 1, 1e-12);

    GM_tag_t circle = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(2.0, &circle), GM_ERR_OK);
    ASSERT_EQ(FsAskEdgePoint(AskTags(GM_BODY_ask_edges, circle).at(0), &a, &b), GM_ERR_OK);
    // The ring has no vertices, yet both ends are given: one and the same point on the circle, at
    // distance 2 from its centre.
    EXPECT_NEAR(std::hypot(a.x, a.y), 2.0, 1e-9);
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 0.0, 1e-9);

    // Here circle is the tag of the wire body and not of its edge, so the entity is alive but of
    // the wrong class.
    EXPECT_EQ(FsAskEdgePoint(circle, &a, &b), GM_ERR_wrong_class);
    EXPECT_EQ(FsAskEdgePoint(e[0], &a, nullptr), GM_ERR_bad_argument);
}

TEST(EntitiesCarryAttributeEx, ListsCarriersInOrderAndAgreesWithSiblings) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, block);
    ASSERT_EQ(faces.size(), 6u);
    const int mark = attdef(FuGetMarkAttdef);
    // The marked faces are neither at the start nor next to each other throughout, so a result
    // that copied a leading run of the input would be noticed.
    for (int i : {1, 3, 4}) {
        GM_tag_t a = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(faces[i], mark, &a), GM_ERR_OK);
    }
    const int n = static_cast<int>(faces.size());
    int found = -1;
    int out[6] = {0};
    ASSERT_EQ(FsEntitiesCarryAttributeEx(n, faces.data(), mark, 6, &found, out), GM_ERR_OK);
    ASSERT_EQ(found, 3);
    EXPECT_EQ(out[0], faces[1]);
    EXPECT_EQ(out[1], faces[3]);
    EXPECT_EQ(out[2], faces[4]);

    int first = 0, any = 0, all = 0;
    ASSERT_EQ(FsEntitiesCarryAttribute(n, faces.data(), mark, &first), GM_ERR_OK);
    // This call and the next take the array before the count, the other way round from
    // FsEntitiesCarryAttribute.
    ASSERT_EQ(FsAnyEntityHasAttribute(faces.data(), n, mark, &any), GM_ERR_OK);
    ASSERT_EQ(FsAllEntitiesHaveAttribute(faces.data(), n, mark, &all), GM_ERR_OK);
    EXPECT_EQ(first, out[0]);
    EXPECT_EQ(any, 1);
    EXPECT_EQ(all, 0);

    int few[2] = {0, 0};
    // Three carriers do not fit into room for two. The call returns 948 but still reports the full
    // count of 3 and fills the two places, so a caller can learn the size it needs.
    EXPECT_EQ(FsEntitiesCarryAttributeEx(n, faces.data(), mark, 2, &found, few), 948);
    EXPECT_EQ(found, 3);
    EXPECT_EQ(few[0], faces[1]);
    EXPECT_EQ(few[1], faces[3]);

    ASSERT_EQ(FsEntitiesCarryAttributeEx(n, faces.data(), mark, 0, &found, nullptr), GM_ERR_OK);  // count only
    EXPECT_EQ(found, 3);
    // Looks at the last two faces only, indices 4 and 5, of which just 4 is marked.
    ASSERT_EQ(FsEntitiesCarryAttributeEx(2, faces.data() + 4, mark, 0, &found, nullptr), GM_ERR_OK);
    EXPECT_EQ(found, 1);
    // A null array is accepted when the count is 0; with a count of 6 it is refused further down.
    ASSERT_EQ(FsEntitiesCarryAttributeEx(0, nullptr, mark, 0, &found, nullptr), GM_ERR_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(FsEntitiesCarryAttributeEx(n, faces.data(), mark, 6, nullptr, out), GM_ERR_bad_argument);
    EXPECT_EQ(FsEntitiesCarryAttributeEx(n, nullptr, mark, 6, &found, out), GM_ERR_bad_argument);
    const int dead[1] = {999999};
    EXPECT_EQ(FsEntitiesCarryAttributeEx(1, dead, mark, 1, &found, out), GM_ERR_bad_tag);
}

// ---- host queries ----------------------------------------------------------------------------

class HostQueries : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(HostQueries, VertexMapDataIsAZeroValueOfTheOwnersDocument) {
    ComPtr<HostFeature> owner = doc_->AddFeature("Loft", 42, 1);
    IUnknown* data = nullptr;
    ASSERT_EQ(FsCreateVertexMapData(static_cast<IJFeature*>(owner.Get()), &data), S_OK);
    ASSERT_NE(data, nullptr);
    ComPtr<IJValue> value = ComQuery<IJValue>(data);
    ASSERT_TRUE(value);
    double v = -1;
    ASSERT_EQ(value->GetValue(&v), S_OK);
    EXPECT_EQ(v, 0.0);
    int id = 0;
    // Getting an id from this document is the proof that the value belongs to it. The id is opened
    // by this call and closed again once checked.
    EXPECT_EQ(doc_->GetPersistentId(data, &id, 0), S_OK);  // made in the owner's document
    EXPECT_GT(id, 0);
    doc_->ClosePersistentId(id, 0);
    // The function returned a reference that the caller owns. The pointer is stale from here on,
    // and the failing calls below must set it to null.
    data->Release();

    EXPECT_EQ(FsCreateVertexMapData(nullptr, &data), E_POINTER);
    EXPECT_EQ(data, nullptr);
    ComPtr<HostValue> loose = ComMake<HostValue>(1.0);  // belongs to no document
    EXPECT_TRUE(FAILED(FsCreateVertexMapData(static_cast<IJValue*>(loose.Get()), &data)));
    EXPECT_EQ(data, nullptr);
}

TEST_F(HostQueries, CrossSectionParentIsTheFeatureOwningTheCurve) {
    ComPtr<HostFeature> section = doc_->AddFeature("Intersection", 36, 1);
    TAG_LIST edges;
    IUnknown* proxy = nullptr;
    ASSERT_EQ(section->CreateProxy(&edges, 0, &proxy, 0, 0, 0), S_OK);
    int count = -1;
    IUnknown** parents = nullptr;
    ASSERT_EQ(FsQueryCrossSection(proxy, &count, &parents), S_OK);
    ASSERT_EQ(count, 1);
    // Interface pointers to one object can differ, so both sides are first asked for IUnknown,
    // which COM guarantees to be the same pointer for the same object.
    ComPtr<IUnknown> parentId = ComQuery<IUnknown>(parents[0]);
    ComPtr<IUnknown> sectionId = ComQuery<IUnknown>(static_cast<IJFeature*>(section.Get()));
    EXPECT_EQ(parentId.Get(), sectionId.Get());
    int type = 0;
    ASSERT_EQ(FsGetFeatureType(parents[0], &type), S_OK);
    EXPECT_EQ(type, 36);
    // The array must be freed before the next query, which overwrites both parents and count.
    FsFreeTypedArray(parents, count, 13);
    proxy->Release();

    ComPtr<HostSelection> plain = doc_->AddSelection({});
    // S_FALSE counts as success in COM, so the exact code is compared: the selection is of the
    // right kind but no feature made it. A value object is of the wrong kind and gives
    // E_NOINTERFACE.
    EXPECT_EQ(FsQueryCrossSection(static_cast<IJTopoProxy*>(plain.Get()), &count, &parents), S_FALSE);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parents, nullptr);
    ComPtr<HostValue> value = doc_->AddValue(2.0);
    EXPECT_EQ(FsQueryCrossSection(static_cast<IJValue*>(value.Get()), &count, &parents), E_NOINTERFACE);
    EXPECT_EQ(FsQueryCrossSection(nullptr, &count, &parents), E_POINTER);
}

TEST_F(HostQueries, FeatureArgumentsByIdGiveTheirInputs) {
    ComPtr<HostFeature> feature = doc_->AddFeature("Section", 36, 3);
    ComPtr<HostRefPlane> plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    ComPtr<HostSelection> faces = doc_->AddSelection({});
    // The table has six places, of which 1 and 2 stay unset. Place 5 is declared absent: it has an
    // interface type but no object.
    auto inputs = std::make_unique<ArgTable>(6);
    inputs->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    inputs->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    inputs->Set(4, static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid);
    inputs->Absent(5, IJTopoProxy::iid);
    feature->SetRecompute("JMSectionFunction", std::move(inputs));
    // Ids are looked up through this mapping and not by position: 124 leads to place 3, 125 to
    // place 4 and 144 to place 5.
    feature->SetArgumentId(124, 3);
    feature->SetArgumentId(125, 4);
    feature->SetArgumentId(144, 5);
    IUnknown* f = static_cast<IJFeature*>(feature.Get());

    struct Case {
        int id;
        int position;
        IUnknown* object;
        IID iid;
    };
    // The absent argument is still found: the call succeeds with a null object, and the interface
    // id tells what kind of object would go there.
    const Case cases[] = {
        {124, 3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid},
        {125, 4, static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid},
        {144, 5, nullptr, IJTopoProxy::iid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FsFeatureArgument a{};
        ASSERT_EQ(FsGetFeatureArgument(f, c.id, &a), S_OK);
        EXPECT_EQ(a.position, c.position);
        EXPECT_EQ(a.object, c.object);
        EXPECT_TRUE(a.iid == c.iid);
        ComPtr<IUnknown> relation = ComQuery<IUnknown>(a.relation);
        EXPECT_EQ(relation.Get(), ComQuery<IUnknown>(f).Get());
        // Freeing also clears the pointers in the record, so everything about them has to be
        // checked before this call.
        ASSERT_EQ(FsFreeFeatureArgument(&a), S_OK);
        EXPECT_EQ(a.relation, nullptr);
        EXPECT_EQ(a.object, nullptr);
    }
    FsFeatureArgument a{};
    // The feature has no place registered for id 297, and the failed call leaves no relation in
    // the record to be freed.
    EXPECT_EQ(FsGetFeatureArgument(f, 297, &a), E_INVALIDARG);
    EXPECT_EQ(a.relation, nullptr);
    EXPECT_EQ(FsGetFeatureArgument(static_cast<IJRefPlane*>(plane.Get()), 124, &a), E_NOINTERFACE);
    EXPECT_EQ(FsGetFeatureArgument(nullptr, 124, &a), E_POINTER);
    // a feature without stored inputs has no arguments
    ComPtr<HostFeature> bare = doc_->AddFeature("Bare", 40, 1);
    // The id does lead to a place here, but without SetRecompute there is no table to read from,
    // so the result is the same as for an unknown id.
    bare->SetArgumentId(144, 0);
    EXPECT_EQ(FsGetFeatureArgument(static_cast<IJFeature*>(bare.Get()), 144, &a), E_INVALIDARG);
}

}  // namespace
