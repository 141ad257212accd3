// The geometric stages of the groove weld bead: the first member's sheet and
// its counterpart chains, the setback of the ends, the side lofts, and the
// trimming, sewing, closing and grouping of the bead.
#include "weld/GrooveBeadStages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/Platform.h"
#include "frame/PlatformExtend.h"
#include "frame/PlatformVent.h"
#include "frame/PlatformWeld.h"
#include "weld/GrooveBeadHelpers.h"

namespace weld {

namespace {

// Apart from deciding when points coincide, this is the smallest length a vector may have before
// the code divides by it, and the margin by which a curve parameter must clear the ends of its
// interval to count as inside.
constexpr double kGrooveResolution = 1e-8;     // points closer than this are one
// This is also the lower bound of the reach used in the nearness tests below: a caller's tolerance
// of 1e-7 still gives a reach of 1e-5, while 1e-3 stays 1e-3. The booleans take it as their
// tolerance.
constexpr double kGrooveSetbackFloor = 1e-5;   // a setback shorter than this moves nothing
// The bound applies to the cosine between a line and a face normal, so a line may tilt out of the
// plane by about 0.06 degrees and still count as lying along it.
constexpr double kGrooveLineSquare = 0.001;    // a line square to a plane's normal
// The bound is compared with different quantities: the cosine's distance from 1 for edges that run
// straight on (about 0.26 degrees), the cosine itself for a chord square to the sweep, and a
// height along a face normal when a curved edge is fitted to a plane.
constexpr double kGrooveAxisParallel = 1e-5;   // directions along each other
constexpr double kGrooveHeadOnExtension = 1e-4;  // how far the first member's sheet grows at a head-on edge
// A pass of JMFillBeadHoles collects and fills one loop of laminar edges, so this bounds how many
// holes are treated one by one before whatever is still open counts as a failure.
constexpr int kGrooveFillPasses = 10;
constexpr int kGrooveTwoRegions = 2;
// The hole fill that closes the hole in the body itself.
constexpr int kGrooveFillInPlace = 22741;

bool Contains(const std::vector<int>& list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

double Dot(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
tagGVector Minus(const tagGPosition& a, const tagGPosition& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const tagGVector& v) { return std::sqrt(Dot(v, v)); }

// A failed query gives an empty list, so callers that loop over the result treat it like a body
// without faces and have to notice the lack of a result themselves.
std::vector<int> Faces(int body) {
    std::vector<int> f;
    if (pf::BodyAskFaces(body, f) != 0) f.clear();
    return f;
}

std::vector<int> Edges(int body) {
    std::vector<int> e;
    if (pf::BodyAskEdges(body, e) != 0) e.clear();
    return e;
}

// An edge that no face uses has no fin; the answer is then face 0 with a return of 0. Callers
// therefore test the face as well as the error code.
int FaceOfFirstFin(int edge, int* face) {
    *face = 0;
    int fin = 0;
    if (int err = pf::EdgeAskFirstFin(edge, &fin)) return err;
    return fin ? pf::FinAskFace(fin, face) : 0;
}

// An edge whose type cannot be read answers false for whatever kind is asked, so the searches for
// laminar or normal edges pass over it.
bool FinsOfType(int edge, int fins) {
    GM_EDGE_type_t type{};
    return pf::EdgeAskType(edge, &type) == 0 && type.fins_type == fins;
}

// The distance from a point to an entity; kGrooveFar when none is found.
double PointToTopol(int topol, const tagGPosition& p) {
    // Searches for a nearest entity start their minimum at kGrooveFar and compare with a strict
    // less-than, so an entity whose distance cannot be found is not chosen over one that can be
    // measured.
    bool found = false;
    double d = kGrooveFar;
    tagGPosition nearest{};
    if (pf::TopolRangeVector(topol, p, &found, &d, &nearest) != 0 || !found) return kGrooveFar;
    return d;
}

// With the two end points this makes the three samples by which the tests below decide that one
// edge lies along another. The middle is needed because two different curves can share both ends.
int EdgeMiddle(int edge, tagGPosition* p) {
    double m[3] = {0, 0, 0};
    if (int err = pf::EdgeMidPoint(edge, m)) return err;
    *p = {m[0], m[1], m[2]};
    return 0;
}

// Product edges of a projection that run past the feet of the chain
// edge's ends (an edge of the face answered whole) are cut there; the
// pieces under the chain edge stay.
int TrimToFeet(std::vector<int>& products, int edge) {
    tagGPosition s{}, e{}, m{};
    if (int err = JMEdgeEndPoints(edge, &s, &e)) return err;
    if (int err = EdgeMiddle(edge, &m)) return err;
    // The nearest product is looked up anew for the second end, because the cut at the first end
    // may have replaced the product in the list. Both cuts then fall on the piece that is being
    // kept.
    for (const tagGPosition& p : {s, e}) {
        // the product nearest the end point
        int nearest = 0;
        double best = kGrooveFar;
        for (int x : products) {
            const double d = PointToTopol(x, p);
            if (d < best) {
                best = d;
                nearest = x;
            }
        }
        if (!nearest) continue;
        bool found = false;
        double d = 0;
        tagGPosition foot{};
        if (int err = pf::TopolRangeVector(nearest, p, &found, &d, &foot)) return err;
        tagGPosition a{}, b{};
        if (!found || JMEdgeEndPoints(nearest, &a, &b) != 0) continue;
        // A foot within 1e-5 of an end of the product means the product stops there already;
        // cutting it would leave a sliver edge in the face.
        if (JMPointDistance(foot, a) <= kGrooveSetbackFloor || JMPointDistance(foot, b) <= kGrooveSetbackFloor) continue;
        int vertex = 0, split = 0;
        const int err = pf::EdgeImprintPoint(nearest, foot, &vertex, &split);
        if (err == GM_ERR_at_vertex) continue;
        if (err) return err;
        if (!split) continue;
        // keep the piece towards the chain edge's middle (for the other end,
        // the one that still reaches past the middle's foot)
        const double dOld = PointToTopol(nearest, m), dNew = PointToTopol(split, m);
        // Which side of the cut keeps the old tag is not assumed; both pieces are measured. Take a
        // chain edge over 2 to 5 and a product over 0 to 10, with the middle at 3.5. The cut at 2
        // keeps 2 to 10, being nearer than 0 to 2, and the cut at 5 then keeps 2 to 5. On a tie
        // the old tag stays in the list.
        if (dNew < dOld) std::replace(products.begin(), products.end(), nearest, split);
    }
    return 0;
}

// A projection lying along an edge the face already has: that edge, split at
// the projected ends of the chain edge when it runs further. The edges'
// samples (its ends and middle) must lie as far from the found edge as from
// the face.
int ExistingEdgeUnder(int face, int edge, double tolerance, std::vector<int>& out) {
    // The first edge of the face that fits is taken and the search ends there. Finding none is not
    // an error: the list stays empty with a return of 0, and the caller decides what that means.
    out.clear();
    tagGPosition s{}, e{}, m{};
    if (int err = JMEdgeEndPoints(edge, &s, &e)) return err;
    if (int err = EdgeMiddle(edge, &m)) return err;
    const double reach = std::max(tolerance, kGrooveSetbackFloor);
    std::vector<int> faceEdges;
    if (int err = pf::FaceAskEdges(face, faceEdges)) return err;
    for (int f : faceEdges) {
        // each sample's nearest point on the edge is its foot along the
        // face's normal there
        bool along = true;
        for (const tagGPosition& p : {s, m, e}) {
            bool found = false;
            double d = 0;
            tagGPosition foot{};
            tagGUnitVector n{};
            if (pf::TopolRangeVector(f, p, &found, &d, &foot) != 0 || !found ||
                pf::FaceNormalAtPoint(face, foot, &n) != 0) {
                along = false;
                break;
            }
            const tagGVector off = Minus(p, foot);
            // The cross product with the unit normal leaves just the sideways part of the offset,
            // so the height of the gap plays no part. An offset of (0.00002, 0, 3) from a face
            // with normal (0, 0, 1) has length 0.00002 here, which is beyond a reach of 1e-5,
            // although 3 units of height are accepted.
            const tagGVector c{off.y * n.z - off.z * n.y, off.z * n.x - off.x * n.z, off.x * n.y - off.y * n.x};
            if (Length(c) > reach) along = false;
        }
        if (!along) continue;
        out.push_back(f);
        return TrimToFeet(out, edge);
    }
    return 0;
}

// The wire body of the edges, redundant vertices taken out.
int MakeWire(const std::vector<int>& edges, double tolerance, int* wire) {
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.allow_disjoint = 0;
    o.allow_general = 1;
    o.tolerance = tolerance;
    if (int err = pf::EdgeMakeWireBody(edges, o, wire)) return err;
    // Redundant vertices go before the wire is used, because JMLoftSideSheet compares the vertex
    // counts of its two wires and adds vertex matches when they differ. If this step fails the
    // wire already exists, and its tag is left in the output for the caller to delete.
    return pf::TopolDeleteRedundant(*wire);
}

// The wire's vertex within the resolution of the position (0: none).
int WireVertexAt(int wire, int vertex) {
    // The wire is a body of its own with its own vertices, so a vertex of a chain has to be found
    // again by position. A vertex of 0, as a ring's start has, passes through as 0.
    tagGPosition p{};
    if (!vertex || JMVertexPosition(vertex, &p) != 0) return 0;
    std::vector<int> vertices;
    if (pf::BodyAskVertices(wire, vertices) != 0) return 0;
    for (int v : vertices) {
        tagGPosition q{};
        if (JMVertexPosition(v, &q) == 0 && JMPointDistance(p, q) <= kGrooveResolution) return v;
    }
    return 0;
}

// Both profiles get the same clamp and no derivative condition, and the loft is not periodic. The
// vertex matches stay empty here; JMLoftSideSheet fills them in when its wires need them.
GM_BODY_make_lofted_body_o_t SideLoftOptions(double tolerance) {
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.clamp = o.end.clamp = GM_LOFT_clamp_default;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.guide_method = GM_LOFT_guide_method;
    o.surface_kind = GM_LOFT_surface_default;
    o.tolerance = tolerance;
    o.version_token_1 = 22523;
    o.version_token_2 = 22770;
    o.update = GM_LOFT_update_default;
    o.flag_3 = 1;
    return o;
}

}  // namespace

// ---- the first member's sheet and projected chains ---------------------------------

int JMHeadOnLaminarEdges(int sheet, const std::vector<int>& candidates, std::vector<int>& edges) {
    // An edge counts as head on when, at one of its two vertices, the direction from the edge into
    // its own face runs straight against the normal of a candidate face. One end suffices, and one
    // candidate suffices. Without candidates the answer is an empty list.
    edges.clear();
    if (candidates.empty()) return 0;
    for (int e : Edges(sheet)) {
        if (!FinsOfType(e, GM_EDGE_fins_laminar)) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        // The directions are taken at the edge's vertices, so a ring without them cannot be judged
        // and is left out.
        if (!v[0] || !v[1]) continue;
        int face = 0;
        if (int err = FaceOfFirstFin(e, &face)) return err;
        if (!face) continue;
        tagGPosition p[2]{};
        tagGUnitVector into[2]{};
        bool known = true;
        for (int i = 0; i < 2; ++i)
            if (JMVertexPosition(v[i], &p[i]) != 0 || pf::EdgeDirectionOnFace(face, e, v[i], &into[i]) != 0)
                known = false;
        if (!known) continue;
        bool headOn = false;
        for (int d : candidates) {
            int surface = 0;
            if (pf::FaceAskSurface(d, &surface) != 0 || !surface) continue;
            GM_uv_t uv{};
            tagGUnitVector n[2]{};
            // The parameters are not used afterwards. These calls screen out a candidate whose
            // surface gives no parameters for one of the vertices before its normals are asked
            // for.
            if (pf::SurfParameterOf(surface, p[0], &uv) != 0 || pf::SurfParameterOf(surface, p[1], &uv) != 0 ||
                pf::FaceNormalAtPoint(d, p[0], &n[0]) != 0 || pf::FaceNormalAtPoint(d, p[1], &n[1]) != 0)
                continue;
            for (int i = 0; i < 2 && !headOn; ++i) {
                const double dot = n[i].x * into[i].x + n[i].y * into[i].y + n[i].z * into[i].z;
                // For unit vectors the dot product is -1 when they are opposed. A normal (0, 0, 1)
                // and a direction (0, 0, -1) give 0 here and pass; two equal directions give 2 and
                // do not, so an edge whose face leads away along the normal is not head on.
                headOn = std::fabs(dot + 1) <= kGrooveResolution;
            }
            if (headOn) break;
        }
        if (headOn) edges.push_back(e);
    }
    return 0;
}

// Builds the sheet body of the first member and moves the caller's data onto it: the face list is
// replaced by the sheet's faces, and given counterpart edges by the sheet's edges in the same
// place. The sheet's tag is set as soon as the body exists, so it remains with the caller even
// when a later step returns an error.
int JMPrepareFirstMemberSheet(std::vector<int>& first, int* sheet, std::vector<int>& cp, std::vector<int>& cq,
                              const std::vector<int>& beyondP, const std::vector<int>& beyondQ) {
    *sheet = 0;
    // the faces a laminar edge of the sheet may meet head on: beyond the
    // sides whose counterparts are still to be found
    std::vector<int> candidates;
    if (cp.empty()) candidates = beyondP;
    if (cq.empty()) candidates.insert(candidates.end(), beyondQ.begin(), beyondQ.end());
    if (int err = pf::KernelFaceMakeSheetBody(first, sheet)) return err;
    if (int err = pf::BodyAskFaces(*sheet, first)) return err;
    // The sheet has edges of its own, so the given counterparts are matched by geometry rather
    // than by tag. A sheet edge replaces at most one chain edge, and a chain edge that matches
    // none keeps the tag it came with.
    for (int e : Edges(*sheet)) {
        bool done = false;
        for (std::vector<int>* chain : {&cp, &cq}) {
            for (int& c : *chain) {
                bool same = false;
                if (int err = JMEdgesCoincide(c, e, &same)) return err;
                if (same) {
                    c = e;
                    done = true;
                    break;
                }
            }
            if (done) break;
        }
    }
    // grown a little where it meets those faces head on, so that what is
    // found on them crosses the sheet rather than touching its rim
    std::vector<int> headOn;
    if (int err = JMHeadOnLaminarEdges(*sheet, candidates, headOn)) return err;
    if (headOn.empty()) return 0;
    GM_BODY_extend_o_t o{};
    o.o_t_version = 2;
    o.flag = 1;
    o.shape = GM_extend_natural;
    o.token_a = GM_extend_token_a;
    o.distance = kGrooveHeadOnExtension;
    o.token_b = GM_extend_token_b;
    int local = 0;
    std::vector<pf::ExtendRecord> records;
    const int err = pf::BodyExtend(*sheet, headOn, o, &local, records);
    // edges the kernel cannot grow together (collinear edges of neighbouring
    // faces) leave the sheet as it was, which the stages after take as well
    return err == GM_ERR_replace_failed ? 0 : err;
}

// Takes the face nearest the edge's middle and then, unless the nearest is asked for outright,
// accepts it only if the edge's shape suits it. A face of 0 with a return of 0 means no suitable
// face; JMProjectChainOnSheet fills such gaps from the neighbouring chain edges. A list of one
// face is answered without any test.
int JMPickFaceForEdge(int edge, const std::vector<int>& faces, bool nearest, int* face) {
    *face = 0;
    if (faces.size() == 1) {
        *face = faces.front();
        return 0;
    }
    tagGPosition mid{};
    if (int err = EdgeMiddle(edge, &mid)) return err;
    double best = kGrooveFar;
    int found = 0;
    for (int f : faces) {
        const double d = PointToTopol(f, mid);
        if (d < best) {
            best = d;
            found = f;
        }
    }
    if (!found || nearest) {
        *face = found;
        return 0;
    }
    // does the edge fit the face?
    const bool planar = pf::IsPlanarFace(found);
    if (pf::IsLinearEdge(edge)) {
        tagGPosition s{}, e{};
        if (int err = JMEdgeEndPoints(edge, &s, &e)) return err;
        tagGVector d = Minus(e, s);
        const double l = Length(d);
        // A line too short to have a direction cannot be tested against the normal, so no face is
        // named for it.
        if (!(l > kGrooveResolution)) return 0;
        d = {d.x / l, d.y / l, d.z / l};
        tagGUnitVector n{};
        // On a plane the line must run along the face. With normal (0, 0, 1) a unit direction
        // whose z part is 0.0005 is accepted and one with 0.002 is refused, which leaves the face
        // at 0. A line above a curved face is accepted without this test.
        if (planar && pf::FaceNormalAtPoint(found, mid, &n) == 0 &&
            std::fabs(d.x * n.x + d.y * n.y + d.z * n.z) < kGrooveLineSquare)
            *face = found;
        else if (!planar)
            *face = found;
        return 0;
    }
    // circles and other curves: a face that is not planar, or a plane whose
    // normal runs along the circle's axis (its chord plane)
    if (!planar) {
        *face = found;
        return 0;
    }
    tagGPosition a{}, b{};
    // The height of the edge's middle is compared with that of its start, measured along the
    // normal. An arc that stays 5 above the plane gives 0 and fits; one whose middle stands 0.2
    // higher than its start does not, and the face stays 0.
    if (JMEdgeEndPoints(edge, &a, &b) == 0) {
        tagGUnitVector n{};
        if (pf::FaceNormalAtPoint(found, mid, &n) == 0 &&
            std::fabs((mid.x - a.x) * n.x + (mid.y - a.y) * n.y + (mid.z - a.z) * n.z) < kGrooveAxisParallel)
            *face = found;
    }
    return 0;
}

// Projects one edge onto one face along the face's normals. The neighbours list holds, for the
// products that have one, a face on their other side, so it can be shorter than the list of edges.
// The two vertices are set only when the products have exactly two outer ends; closed or branching
// products leave both at 0.
int JMImprintEdgeOnFaceByNormal(int face, int edge, double tolerance, std::vector<int>& edges,
                                std::vector<int>& neighbours, int* firstVertex, int* lastVertex) {
    edges.clear();
    neighbours.clear();
    *firstVertex = *lastVertex = 0;
    int curve = 0;
    GM_interval_t interval{};
    if (int err = pf::EdgeAskCurve(edge, &curve)) return err;
    if (int err = pf::EdgeFindInterval(edge, &interval)) return err;
    const int imprinted = pf::FaceImprintCurveNormal(face, curve, interval, tolerance, edges);
    // An imprint that fails or yields nothing often means the projection falls on an edge the face
    // already has. That edge is tried first, and the imprint's own error code is kept to be
    // returned if this search finds nothing either.
    if (imprinted || edges.empty()) {
        if (int err = ExistingEdgeUnder(face, edge, tolerance, edges)) return err;
    } else if (int err = TrimToFeet(edges, edge)) {
        return err;
    }
    if (edges.empty()) return imprinted ? imprinted : kGrooveNoProduct;
    for (int e : edges) {
        std::vector<int> faces;
        if (int err = pf::EdgeAskFaces(e, faces)) return err;
        // When the imprint has split the face, this is the part that went to the other side of the
        // new edge. JMProjectChainOnSheet uses it to redirect the chain edges that follow.
        for (int f : faces)
            if (f != face) {
                neighbours.push_back(f);
                break;
            }
    }
    // the outer vertices: those used by one of the new edges only
    std::vector<int> ends;
    for (int e : edges) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        for (int x : v) {
            if (!x) continue;
            // An inner vertex is shared by two products, an outer one belongs to one. Edges 1-2
            // and 2-3 give vertex 2 two uses and vertices 1 and 3 one use each, so the ends are 1
            // and 3.
            int uses = 0;
            for (int o : edges)
                if (JMEdgeHasVertex(o, x)) ++uses;
            if (uses == 1 && !Contains(ends, x)) ends.push_back(x);
        }
    }
    if (ends.size() == 2) {
        *firstVertex = ends[0];
        *lastVertex = ends[1];
        // the first and last edges at the outer vertices
        auto at = [&](int v) {
            for (std::size_t i = 0; i < edges.size(); ++i)
                if (JMEdgeHasVertex(edges[i], v)) return i;
            return std::size_t{0};
        };
        // The edge at the second end is looked up after the first swap, because that swap may have
        // moved it. Callers rely on the front edge belonging to the first vertex and the back edge
        // to the last one.
        std::swap(edges[0], edges[at(ends[0])]);
        std::swap(edges.back(), edges[at(ends[1])]);
    }
    return 0;
}

// Gives a chain edge without a face the face of its neighbours when those on both sides agree; on
// an open chain a gap at either end also takes the nearest face there. An open {0, A, 0, B, 0}
// becomes {A, A, 0, B, B}: the middle gap stays, since A and B differ. A closed chain leaves gaps
// at the ends of the list unfilled.
int JMFillFaceGaps(std::vector<int>& faces, bool open) {
    const std::size_t n = faces.size();
    auto previous = [&](std::size_t i) {
        for (std::size_t k = i; k-- > 0;)
            if (faces[k]) return faces[k];
        return 0;
    };
    auto following = [&](std::size_t i) {
        for (std::size_t k = i + 1; k < n; ++k)
            if (faces[k]) return faces[k];
        return 0;
    };
    // Results go into a copy so that the searches to both sides see just the faces that were
    // picked, not ones filled in a moment ago.
    std::vector<int> filled = faces;
    for (std::size_t i = 0; i < n; ++i) {
        if (faces[i]) continue;
        const int before = previous(i), after = following(i);
        if (before && before == after)
            filled[i] = before;
        else if (open && !before)
            filled[i] = after;
        else if (open && !after)
            filled[i] = before;
    }
    faces = filled;
    return 0;
}

// Both edges must meet at the vertex, or the merge is refused before the kernel is asked.
// JMExtendEdgeOnFace treats any failure here as a sign to keep the extension as a separate edge.
int JMMergeEdgeExtension(int edge, int extension, int vertex) {
    if (!JMEdgeHasVertex(edge, vertex) || !JMEdgeHasVertex(extension, vertex)) return GM_ERR_bad_argument;
    return pf::EdgeEulerMergeVertices(extension, vertex);
}

// Moves one end of a projected piece outward along its face; edge and vertex are both input and
// output. A return of 0 does not mean that anything grew: with more than two edges at the vertex,
// no face, or a second edge that does not run straight on, both are left as they were. The caller
// has to compare the ends again.
int JMExtendEdgeOnFace(int* edge, int* vertex, double tolerance) {
    std::vector<int> at;
    if (int err = pf::VertexAskEdges(*vertex, at)) return err;
    // With three or more edges at the vertex the piece has already run into other edges of the
    // sheet, so it is not carried on beyond them.
    if (at.size() > 2) return 0;
    int face = 0;
    if (int err = FaceOfFirstFin(*edge, &face)) return err;
    if (!face) return 0;
    tagGVector into{};
    if (int err = JMEdgeTangentIntoEdge(*edge, *vertex, &into)) return err;
    const double l = Length(into);
    if (!(l > kGrooveResolution)) return kGrooveExtensionMissed;
    // The tangent points from the vertex into the edge; its reverse is the way out, along which
    // the piece is to grow.
    const tagGUnitVector d{-into.x / l, -into.y / l, -into.z / l};
    if (at.size() == 2) {
        // the face already has the extension: the rest of an edge the piece
        // was cut from, running straight on from the vertex
        const int other = at[0] == *edge ? at[1] : at[0];
        if (other == *edge || !JMFaceHasEdge(face, other)) return 0;
        tagGVector on{};
        if (int err = JMEdgeTangentIntoEdge(other, *vertex, &on)) return err;
        const double lo = Length(on);
        // The continuation must leave the vertex in the outward direction. The dot product of the
        // unit vectors has to be within 1e-5 of 1, so an edge that turns off by more than about a
        // quarter of a degree is not taken.
        if (!(lo > kGrooveResolution) ||
            std::fabs((on.x * d.x + on.y * d.y + on.z * d.z) / lo - 1) > kGrooveAxisParallel)
            return 0;
        int far = 0;
        if (int err = JMOtherVertexOfEdge(*vertex, other, &far)) return err;
        if (!far || far == *vertex) return 0;
        *edge = other;
        *vertex = far;
        return 0;
    }
    // a line from the vertex that leaves the face's box
    tagGPosition p{}, low{}, high{};
    if (int err = JMVertexPosition(*vertex, &p)) return err;
    if (int err = pf::TopolFindBox(face, &low, &high)) return err;
    // The sum exceeds the distance from the vertex to any point of the box. For a flat box of 3 by
    // 4 with the vertex at its low corner it is 5 + 0 + 5 = 10, twice the distance to the far
    // corner, so the line is sure to run out of the face.
    const double reach = JMPointDistance(low, high) + JMPointDistance(p, low) + JMPointDistance(p, high);
    int line = 0;
    if (int err = pf::LineCreate(p, d, &line)) return err;
    const GM_interval_t interval{{0, reach}};
    std::vector<int> made;
    const int imprinted = pf::FaceImprintCurveNormal(face, line, interval, tolerance, made);
    // The line was needed for the imprint alone and is deleted before the result is looked at, so
    // that an error return does not leave it behind.
    pf::DeleteIfAlive(line);
    if (imprinted) return imprinted;
    // the new edge that starts at the vertex
    int extension = 0, far = 0;
    // The imprint may produce several edges where the line crosses the face more than once. Only
    // the one that begins at the vertex continues the piece; its other end becomes the new end.
    for (int e : made) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        for (int i = 0; i < 2 && !extension; ++i)
            if (v[i] && (v[i] == *vertex || JMVertexDistance(v[i], *vertex) <= kGrooveResolution)) {
                extension = e;
                far = v[1 - i];
            }
        if (extension) break;
    }
    if (!extension || !far) return kGrooveExtensionMissed;
    // joined into one edge where the kernel can; else the extension stays an
    // edge of its own beside it
    if (JMMergeEdgeExtension(*edge, extension, *vertex) != 0) *edge = extension;
    *vertex = far;
    return 0;
}

namespace {

// Whether the edge has both vertices.
bool EdgeJoins(int edge, int a, int b) { return JMEdgeHasVertex(edge, a) && JMEdgeHasVertex(edge, b); }

// The face's edge that runs between the two vertices (0: none).
int FaceEdgeBetween(int face, int a, int b) {
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != 0) return 0;
    for (int e : edges)
        if (EdgeJoins(e, a, b)) return e;
    return 0;
}

}  // namespace

// Closes the gap between the far end of one piece and the near end of the next, in three attempts
// that stop as soon as the ends meet. The pieces are updated in place and new edges are added to
// the list without duplicates. A return of 0 does not promise a closed gap: it is also given when
// none of the attempts applies.
int JMBridgeProjectedPieces(int sheet, ProjectedPiece& previous, ProjectedPiece& current, double tolerance,
                            std::vector<int>& out) {
    // A piece without a vertex on the facing side, such as a ring, counts as having no gap.
    const auto apart = [&] {
        return previous.far && current.near && previous.far != current.near &&
               JMVertexDistance(previous.far, current.near) > kGrooveResolution;
    };
    if (!apart()) return 0;
    // 1. both pieces grown along their faces beyond the ends that face each other
    if (int err = JMExtendEdgeOnFace(&current.nearEdge, &current.near, tolerance)) return err;
    // The current piece has been grown by now, so this imprint works on a sheet that may already
    // carry new edges. Either call may have put a new edge in place of the piece's own, which is
    // why both are then checked against the list.
    if (int err = JMExtendEdgeOnFace(&previous.farEdge, &previous.far, tolerance)) return err;
    for (int e : {current.nearEdge, previous.farEdge})
        if (!Contains(out, e)) out.push_back(e);
    if (!apart()) return 0;
    // 2. an edge the two faces share that runs between the ends
    std::vector<int> e1, e2;
    if (int err = pf::FaceAskEdges(previous.face, e1)) return err;
    if (int err = pf::FaceAskEdges(current.face, e2)) return err;
    bool share = false;
    for (int e : e1) {
        if (!Contains(e2, e)) continue;
        share = true;
        if (EdgeJoins(e, previous.far, current.near)) {
            if (!Contains(out, e)) out.push_back(e);
            return 0;
        }
    }
    // Faces that share an edge are not joined by a straight line, even though the shared edge does
    // not run between the ends; the gap is left as it is.
    if (share) return 0;
    // 3. a straight line between the ends on a face beside both
    for (int f : Faces(sheet)) {
        // The face has to border both pieces' faces and hold both end vertices, since the line is
        // drawn across it from one to the other.
        if (f == previous.face || f == current.face || !JMFacesAreAdjacent(f, previous.face) ||
            !JMFacesAreAdjacent(f, current.face) || !JMFaceHasVertex(f, previous.far) ||
            !JMFaceHasVertex(f, current.near))
            continue;
        // an edge of the face may already run there
        if (int e = FaceEdgeBetween(f, previous.far, current.near)) {
            if (!Contains(out, e)) out.push_back(e);
            return 0;
        }
        int line = 0;
        GM_interval_t interval{};
        if (int err = JMLineBetweenVertices(previous.far, current.near, &line, &interval)) return err;
        std::vector<int> made;
        const int err = pf::FaceImprintCurveNormal(f, line, interval, tolerance, made);
        pf::DeleteIfAlive(line);
        if (err) return err;
        for (int e : made)
            if (!Contains(out, e)) out.push_back(e);
        // The first face that qualifies settles the matter: if the line leaves nothing on it, no
        // other face is tried.
        return made.empty() ? kGrooveNoProduct : 0;
    }
    return 0;
}

// Projects a chain onto the sheet edge by edge: a face is picked for each edge, gaps in the picks
// are filled, and the pieces are then imprinted in chain order, each bridged to the one before.
// The chain must be in order from the start vertex. When no chain edge gets a face, the result is
// an empty list with a return of 0, so callers check the list.
int JMProjectChainOnSheet(int sheet, const std::vector<int>& chain, int start, bool open, double tolerance,
                          std::vector<int>& out) {
    out.clear();
    std::vector<int> sheetFaces = Faces(sheet);
    if (sheetFaces.empty()) return kGrooveNoProduct;
    std::vector<int> faceOf(chain.size(), 0);
    for (std::size_t i = 0; i < chain.size(); ++i)
        if (int err = JMPickFaceForEdge(chain[i], sheetFaces, false, &faceOf[i])) return err;
    // A single edge has no neighbours from which a missing face could be filled in, so the nearest
    // face is taken whether or not the edge suits it.
    if (chain.size() == 1 && !faceOf[0])
        if (int err = JMPickFaceForEdge(chain[0], sheetFaces, true, &faceOf[0])) return err;
    JMFillFaceGaps(faceOf, open);
    ProjectedPiece previous, first;
    int current = start, pieces = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (!faceOf[i]) continue;
        std::vector<int> made, neighbours;
        int a = 0, b = 0;
        if (int err = JMImprintEdgeOnFaceByNormal(faceOf[i], chain[i], tolerance, made, neighbours, &a, &b))
            return err;
        // The imprint may have split the face, leaving later chain edges over the part that now
        // has another tag. Those that were assigned the same face and lie nearer to the split-off
        // part are moved to it; without this they would be projected onto the wrong half.
        if (!neighbours.empty() && neighbours.front() != faceOf[i])
            for (std::size_t k = i + 1; k < chain.size(); ++k)
                if (faceOf[k] == faceOf[i] &&
                    JMTopolDistance(neighbours.front(), chain[k]) < JMTopolDistance(faceOf[i], chain[k]))
                    faceOf[k] = neighbours.front();
        for (int e : made) out.push_back(e);
        // A closed edge with a single vertex has one outer vertex, not two, so the imprint reports
        // 0 for both ends. With one product the vertices are read from the edge itself.
        if (made.size() == 1) {
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(made[0], v)) return err;
            a = v[0];
            b = v[1];
        }
        // the near end is the one nearer the chain's current vertex (the
        // second on a tie), with the piece's edge there
        int nearEnd = a, farEnd = b, nearEdge = made.front(), farEdge = made.back();
        // When the chain's current vertex is 2 from the first end and 9 from the second, the order
        // stays; at 9 and 2, or on a tie, vertices and edges are swapped together so that each end
        // keeps its own edge.
        if (current && a && b && JMVertexDistance(current, a) >= JMVertexDistance(current, b)) {
            std::swap(nearEnd, farEnd);
            std::swap(nearEdge, farEdge);
        }
        ProjectedPiece piece{faceOf[i], nearEnd, nearEdge, farEnd, farEdge};
        if (previous.face)
            if (int err = JMBridgeProjectedPieces(sheet, previous, piece, tolerance, out)) return err;
        if (!first.face) first = piece;
        previous = piece;
        ++pieces;
        int other = 0;
        if (current && JMOtherVertexOfEdge(current, chain[i], &other) == 0) current = other;
    }
    // a closed chain: the last piece bridged to the first
    if (!open && pieces > 1)
        if (int err = JMBridgeProjectedPieces(sheet, previous, first, tolerance, out)) return err;
    return 0;
}

// Answers 0 when the counterpart spans the whole chain and kGrooveNoProduct when it falls short or
// is broken. A chain without end vertices passes at once, since a closed chain has no ends to
// reach.
int JMCounterpartReachesChainEnds(int sheet, const std::vector<int>& chain, const std::vector<int>& counterpart,
                                  double tolerance) {
    int a = 0, b = 0, c = 0, d = 0;
    if (int err = JMChainEndVertices(chain, &a, &b)) return err;
    if (int err = JMChainEndVertices(counterpart, &c, &d)) return err;
    if (!a || !b) return 0;
    if (!c || !d) return kGrooveNoProduct;
    // the sheet's points nearest the chain's ends
    tagGPosition feet[2]{};
    int i = 0;
    for (int v : {a, b}) {
        tagGPosition p{};
        bool found = false;
        double distance = 0;
        if (int err = JMVertexPosition(v, &p)) return err;
        // The chain may stand off from the sheet by the gap, so the counterpart's ends are
        // compared with the chain ends' nearest points on the sheet, not with the ends themselves.
        if (int err = pf::TopolRangeVector(sheet, p, &found, &distance, &feet[i])) return err;
        if (!found) return kGrooveNoProduct;
        ++i;
    }
    tagGPosition pc{}, pd{};
    if (int err = JMVertexPosition(c, &pc)) return err;
    if (int err = JMVertexPosition(d, &pd)) return err;
    const double reach = std::max(tolerance, kGrooveSetbackFloor);
    // The counterpart may be listed from either end, so both pairings are accepted, but both ends
    // must fit under the same pairing.
    const bool straight = JMPointDistance(feet[0], pc) <= reach && JMPointDistance(feet[1], pd) <= reach;
    const bool crossed = JMPointDistance(feet[0], pd) <= reach && JMPointDistance(feet[1], pc) <= reach;
    if (!straight && !crossed) return kGrooveNoProduct;
    // and runs from one end to the other without a break
    std::vector<int> ordered = counterpart;
    // Ordering is used here as a connectivity test: it is run on a copy, and its failure means
    // that the edges do not lead from one end to the other.
    const int broken = JMOrderEdgeChain(ordered, c, d, Minus(pd, pc));
    return broken ? kGrooveNoProduct : 0;
}

// Cuts a chain where it runs past the second member's end vertices and keeps the part on the
// groove's side. Equal vertices mean a closed bead, which has no ends to trim. The chain and both
// end edges are updated in place.
int JMTrimChainEnds(std::vector<int>& chain, int* nearEdge, int* farEdge, const std::vector<int>& second,
                    int nearVertex, int farVertex) {
    if ((!nearVertex && !farVertex) || nearVertex == farVertex) return 0;
    const auto trim = [&](int* end, int vertex) {
        if (!vertex || !*end) return 0;
        // the second member's edge at the vertex, and its way into the groove
        int along = 0;
        for (int e : second)
            if (JMEdgeHasVertex(e, vertex)) {
                along = e;
                break;
            }
        if (!along) return 0;
        tagGVector into{};
        if (int err = JMEdgeTangentIntoEdge(along, vertex, &into)) return err;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(*end, v)) return err;
        tagGPosition a{}, b{};
        if (int err = JMEdgeEndPoints(*end, &a, &b)) return err;
        // The outer end is the one lying against the direction into the groove. With that
        // direction (1, 0, 0) and an edge from x = 0 to x = 10 it is the vertex at 0. After a cut
        // at x = 3, a new piece from 3 to 10 lacks that vertex and takes the edge's place; if the
        // new piece is 0 to 3, the old tag already names the right part.
        const int outer = Dot(Minus(b, a), into) > 0 ? v[0] : v[1];
        tagGPosition pv{};
        if (int err = JMVertexPosition(vertex, &pv)) return err;
        bool found = false;
        double d = 0;
        tagGPosition foot{};
        if (int err = pf::TopolRangeVector(*end, pv, &found, &d, &foot)) return err;
        // A foot on one of the edge's own ends leaves nothing to cut off.
        if (!found || JMPointDistance(foot, a) <= kGrooveResolution || JMPointDistance(foot, b) <= kGrooveResolution)
            return 0;
        int made = 0, piece = 0;
        const int err = pf::EdgeImprintPoint(*end, foot, &made, &piece);
        if (err == GM_ERR_at_vertex) return 0;
        if (err) return err;
        // the piece that keeps to the groove replaces the edge
        if (piece && !JMEdgeHasVertex(piece, outer)) {
            const int old = *end;
            std::replace(chain.begin(), chain.end(), old, piece);
            // In a chain of one edge, the near and far end name the same edge. Both are updated,
            // so that the trim at the far end works on the piece that was kept and not on the one
            // cut away.
            if (*nearEdge == old) *nearEdge = piece;
            if (*farEdge == old) *farEdge = piece;
        }
        return 0;
    };
    if (int err = trim(nearEdge, nearVertex)) return err;
    return trim(farEdge, farVertex);
}

// ---- counterpart chains from the neighbouring faces -------------------------------------

int JMSideGapWidth(const std::vector<int>& chain, const std::vector<int>& beyond, int firstSheet, double* width) {
    *width = 0;
    // each chain edge carried on a copy of the sheet the way the face beyond
    // it turns away: the farthest reach from the edge to what it makes
    int copy = 0;
    // The imprints below change the body they run on, so they are made on a copy that the guard
    // deletes on every return. The result is twice the farthest reach found, which lets the grown
    // face pass through the sheet instead of just touching it: a reach of 3 gives 6. With nothing
    // found the width is 0.
    if (int err = pf::Copy(firstSheet, &copy)) return err;
    struct CopyGuard {
        int body;
        ~CopyGuard() { pf::DeleteIfAlive(body); }
    } guard{copy};
    for (int e : chain) {
        tagGPosition s{}, t{};
        if (int err = JMEdgeEndPoints(e, &s, &t)) return err;
        // the chain's own ends: how far they stand from the sheet
        for (const tagGPosition& p : {s, t}) {
            const double d = PointToTopol(firstSheet, p);
            // A distance of kGrooveFar stands for a failed measurement and must not become the
            // width.
            if (d < kGrooveFar) *width = std::max(*width, d);
        }
        int face = 0;
        for (int f : beyond)
            if (JMFaceHasEdge(f, e)) {
                face = f;
                break;
            }
        if (!face) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        tagGUnitVector into{};
        if (pf::EdgeDirectionOnFace(face, e, v[0], &into) != 0) continue;
        // The face beyond leads away from the groove, so the reverse of its inward direction
        // carries the edge across the gap, as a continuation of that face.
        tagGVector way{-into.x, -into.y, -into.z};
        int surface = 0, cls = 0;
        if (chain.size() == 1 && !v[0] && !v[1] && pf::FaceAskSurface(face, &surface) == 0 && surface &&
            pf::AskClass(surface, &cls) == 0 && cls == GM_CLASS_cyl) {
            // a ring on a cylinder: along the cylinder's axis
            tagGPosition on{};
            tagGUnitVector axis{};
            if (pf::CylAsk(surface, &on, &axis) == 0) {
                // The axis may point either way, so its sign is chosen to lead out of the face.
                // With an axis (0, 0, 1) and a direction into the face of (0, 0, -1) the dot
                // product is negative, the factor is 1 and the edge is carried towards +z.
                const double sense = axis.x * into.x + axis.y * into.y + axis.z * into.z < 0 ? 1.0 : -1.0;
                way = {sense * axis.x, sense * axis.y, sense * axis.z};
            }
        }
        int curve = 0;
        GM_interval_t interval{};
        if (pf::EdgeAskCurve(e, &curve) != 0 || pf::EdgeFindInterval(e, &interval) != 0) continue;
        std::vector<std::vector<int>> made;
        // A chain edge that cannot be carried onto the sheet is passed over, and the width then
        // rests on the other edges and on the distances of the end points.
        if (pf::BodyImprintCurvesAlongVector(copy, {curve}, {interval}, GM_vector_t{{way.x, way.y, way.z}},
                                             kGrooveResolution, made) != 0)
            continue;
        for (const std::vector<int>& m : made)
            for (int x : m) {
                if (!pf::IsOfClass(x, GM_CLASS_edge)) continue;
                tagGPosition a{}, b{};
                if (JMEdgeEndPoints(x, &a, &b) != 0) continue;
                const tagGPosition mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
                for (const tagGPosition& p : {mid, a, b}) {
                    const double d = PointToTopol(e, p);
                    if (d < kGrooveFar) *width = std::max(*width, d);
                }
            }
    }
    *width *= 2;
    return 0;
}

// Makes a side from the faces beyond the chain: a sheet of them is grown across the gap and
// imprinted with the first member's sheet, which yields the counterpart on that sheet and a
// matching fence on the grown one. What lies between chain and fence is kept as the side. When the
// width is below the tolerance there is no gap, and both outputs are empty with a return of 0.
int JMExtendAdjacentFaceToSheet(const std::vector<int>& chain, const std::vector<int>& beyond, int firstSheet,
                                double tolerance, std::vector<int>& cp, std::vector<int>& sheets) {
    cp.clear();
    sheets.clear();
    double width = 0;
    if (int err = JMSideGapWidth(chain, beyond, firstSheet, &width)) return err;
    if (width < tolerance) return 0;
    int neighbour = 0;
    if (int err = pf::KernelFaceMakeSheetBody(beyond, &neighbour)) return err;
    // The sheet is deleted on each return before the end; the flag is set when it is handed over
    // in the output list.
    struct Guard {
        int body;
        bool keep = false;
        ~Guard() {
            if (!keep) pf::DeleteIfAlive(body);
        }
    } guard{neighbour};
    // the neighbour's edges along the chain grow across the gap
    std::vector<int> grow;
    // The new sheet's edges have their own tags, so those along the chain are recognised by
    // geometry. If none is found there is no edge to grow from.
    for (int e : Edges(neighbour))
        for (int c : chain) {
            bool same = false;
            if (int err = JMEdgesCoincide(c, e, &same)) return err;
            if (same && !Contains(grow, e)) grow.push_back(e);
        }
    if (grow.empty()) return kGrooveNoProduct;
    GM_BODY_extend_o_t o{};
    o.o_t_version = 2;
    o.flag = 0;
    o.shape = GM_extend_natural;
    o.token_a = GM_extend_token_a;
    o.distance = width;
    o.token_b = GM_extend_token_b;
    int local = 0;
    std::vector<pf::ExtendRecord> records;
    if (int err = pf::BodyExtend(neighbour, grow, o, &local, records)) return err;
    std::vector<int> fence;
    if (int err = pf::BodyImprintBody(firstSheet, neighbour, cp, fence)) return err;
    // where the grown face meets the sheet along an edge the sheet has, that
    // edge is the counterpart; it is imprinted on the grown face
    if (cp.empty()) {
        for (int e : Edges(firstSheet)) {
            if (!FinsOfType(e, GM_EDGE_fins_laminar)) continue;
            tagGPosition s{}, t{}, m{};
            if (JMEdgeEndPoints(e, &s, &t) != 0 || EdgeMiddle(e, &m) != 0) continue;
            const double reach = std::max(tolerance, kGrooveSetbackFloor);
            if (PointToTopol(neighbour, s) <= reach && PointToTopol(neighbour, t) <= reach &&
                PointToTopol(neighbour, m) <= reach)
                cp.push_back(e);
        }
        if (cp.empty()) return kGrooveNoProduct;
    }
    // The counterpart edges are on the first member's sheet. When the imprint left none on the
    // grown one, which is so when an existing edge serves as counterpart, they are imprinted here
    // to give the strip its far limit.
    if (fence.empty())
        for (int e : cp) {
            int face = 0;
            if (int err = JMPickFaceForEdge(e, Faces(neighbour), true, &face)) return err;
            std::vector<int> made, neighbours;
            int a = 0, b = 0;
            if (int err = JMImprintEdgeOnFaceByNormal(face, e, tolerance, made, neighbours, &a, &b)) return err;
            fence.insert(fence.end(), made.begin(), made.end());
        }
    // the chain itself marks where the grown strip begins
    std::vector<int> start;
    // Without this second limit the flood would run back from the gap into the faces the sheet was
    // grown from.
    for (int c : chain) {
        int face = 0;
        if (int err = JMPickFaceForEdge(c, Faces(neighbour), true, &face)) return err;
        std::vector<int> made, neighbours;
        int a = 0, b = 0;
        if (int err = JMImprintEdgeOnFaceByNormal(face, c, tolerance, made, neighbours, &a, &b)) return err;
        start.insert(start.end(), made.begin(), made.end());
    }
    // the strip: the faces between the chain and the counterpart
    std::vector<int> bounds = fence;
    bounds.insert(bounds.end(), start.begin(), start.end());
    int seed = 0;
    // The flood needs a face that is certainly in the strip: one that has an edge of the far limit
    // as well as one of the chain's.
    for (int f : Faces(neighbour)) {
        std::vector<int> edges;
        pf::FaceAskEdges(f, edges);
        const bool atFence = std::any_of(fence.begin(), fence.end(), [&](int e) { return Contains(edges, e); });
        const bool atStart = std::any_of(start.begin(), start.end(), [&](int e) { return Contains(edges, e); });
        if (atFence && atStart) {
            seed = f;
            break;
        }
    }
    if (!seed) return kGrooveNoProduct;
    std::vector<int> strip;
    if (int err = JMFloodFacesInsideFence(seed, bounds, strip)) return err;
    // What goes are the neighbouring faces themselves on one side and, because the growth is twice
    // the gap, the surplus beyond the first member's sheet on the other. The face list was taken
    // before the loop, so deleting does not disturb it.
    for (int f : Faces(neighbour))
        if (!Contains(strip, f))
            if (int err = pf::FaceDeleteFromSheet(f)) return err;
    guard.keep = true;
    sheets.push_back(neighbour);
    return 0;
}

// Tells whether one direction serves for both sides: the faces beyond all P and Q edges must lead
// away the same way. A missing face, an empty list or one deviating direction leaves the answer
// false with a return of 0; an error code stands for a failed query. Directions (0, 0, -1)
// throughout agree, while a single (0, 1, 0) among them does not.
int JMAdjacentFaceDirectionsAgree(const std::vector<int>& second, const std::vector<int>& p,
                                  const std::vector<int>& q, bool* agree) {
    *agree = false;
    if (second.empty() || p.empty() || q.empty()) return 0;
    int face = 0;
    if (int err = JMFaceAcrossEdgeOutsideSet(p[0], second, &face)) return err;
    if (!face) return 0;
    tagGUnitVector reference{};
    if (int err = pf::EdgeDirectionOnFace(face, p[0], 0, &reference)) return err;
    std::vector<int> rest(p.begin() + 1, p.end());
    rest.insert(rest.end(), q.begin(), q.end());
    for (int e : rest) {
        int beyond = 0;
        if (int err = JMFaceAcrossEdgeOutsideSet(e, second, &beyond)) return err;
        if (!beyond) return 0;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        // A curved or twisted face can lead away differently at the two ends of an edge, so both
        // vertices are compared with the reference.
        for (int x : v) {
            tagGUnitVector d{};
            if (int err = pf::EdgeDirectionOnFace(beyond, e, x, &d)) return err;
            bool equal = false;
            if (int err = pf::VectorsEqual({{d.x, d.y, d.z}}, {{reference.x, reference.y, reference.z}}, &equal))
                return err;
            if (!equal) return 0;
        }
    }
    *agree = true;
    return 0;
}

// ---- counterpart chains carried along one direction ---------------------------------------

namespace {

constexpr int kGrooveSweepVersion = 6;
constexpr int kGrooveSweepAlignment = 21560;
constexpr int kGrooveSweepPath = 21520;
constexpr int kGrooveSweepTwist = 21830;
constexpr int kGrooveSweepNoLaw = 21570;
constexpr int kGrooveSweepKnots = 8500;
constexpr int kGrooveWireVersion = 1;

tagGVector Cross(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The laminar edges of the sheet the chain edge reaches along the direction:
// the edge's samples (ends and middle) lie on the sheet edge's nearest
// points moved along the direction. Such an edge is cut at the feet of the
// chain edge's ends when it runs further.
int SheetEdgesAlong(int sheet, int edge, const tagGVector& direction, double tolerance, std::vector<int>& out) {
    // The output is added to, not cleared, and the first laminar edge that fits ends the search.
    // When none fits the list is unchanged and the return is still 0.
    tagGPosition s{}, e{}, m{};
    if (int err = JMEdgeEndPoints(edge, &s, &e)) return err;
    if (int err = EdgeMiddle(edge, &m)) return err;
    const double reach = std::max(tolerance, kGrooveSetbackFloor);
    for (int f : Edges(sheet)) {
        if (!FinsOfType(f, GM_EDGE_fins_laminar)) continue;
        bool along = true;
        for (const tagGPosition& p : {s, m, e}) {
            bool found = false;
            double d = 0;
            tagGPosition foot{};
            if (pf::TopolRangeVector(f, p, &found, &d, &foot) != 0 || !found ||
                Length(Cross(Minus(p, foot), direction)) > reach) {
                along = false;
                break;
            }
        }
        if (!along) continue;
        std::vector<int> one = {f};
        if (int err = TrimToFeet(one, edge)) return err;
        out.insert(out.end(), one.begin(), one.end());
        return 0;
    }
    return 0;
}

// The edges of the sheet that lie on the other body (ends and middle within
// the tolerance): where a swept sheet meets the first member's sheet along
// an edge that sheet already has.
std::vector<int> SheetEdgesOnBody(int sheet, int body, double tolerance) {
    // Three samples per edge decide, and an edge whose points cannot be read is passed over. The
    // test is not limited to laminar edges, so inner edges of the sheet can be answered too.
    std::vector<int> out;
    const double reach = std::max(tolerance, kGrooveSetbackFloor);
    for (int e : Edges(sheet)) {
        tagGPosition s{}, t{}, m{};
        if (JMEdgeEndPoints(e, &s, &t) != 0 || EdgeMiddle(e, &m) != 0) continue;
        if (PointToTopol(body, s) <= reach && PointToTopol(body, t) <= reach && PointToTopol(body, m) <= reach)
            out.push_back(e);
    }
    return out;
}

// Guards the functions that divide by the vector's length or hand it to the kernel: a zero vector,
// an infinity and a NaN are all refused.
bool UsableDirection(const tagGVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && Length(v) > kGrooveResolution;
}

}  // namespace

// Carries all chain edges onto the sheet in one imprint and then goes through the products per
// chain edge, so the output follows the chain and holds no edge twice. A partial result counts as
// success: the imprint's error is returned only when neither it nor the sheet's existing edges
// gave anything.
int JMImprintChainAlongVector(int sheet, const std::vector<int>& chain, const tagGVector& vector, double tolerance,
                              std::vector<int>& out) {
    out.clear();
    if (chain.empty() || !UsableDirection(vector)) return kGrooveMissingArgument;
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    for (int e : chain) {
        int curve = 0;
        GM_interval_t interval{};
        if (int err = pf::EdgeAskCurve(e, &curve)) return err;
        if (int err = pf::EdgeFindInterval(e, &interval)) return err;
        curves.push_back(curve);
        intervals.push_back(interval);
    }
    std::vector<std::vector<int>> made;
    const int imprinted = pf::BodyImprintCurvesAlongVector(
        sheet, curves, intervals, GM_vector_t{{vector.x, vector.y, vector.z}}, tolerance, made);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        std::vector<int> edges;
        // After a failed imprint the result list may be shorter than the chain; the missing
        // entries are treated as empty and go to the fallback.
        if (i < made.size())
            for (int x : made[i])
                if (pf::IsOfClass(x, GM_CLASS_edge) && !Contains(out, x)) edges.push_back(x);
        // a chain edge carried onto an edge the sheet already has: that edge
        if (edges.empty()) {
            if (int err = SheetEdgesAlong(sheet, chain[i], vector, tolerance, edges)) return err;
        } else if (int err = TrimToFeet(edges, chain[i])) {
            return err;
        }
        for (int x : edges)
            if (!Contains(out, x)) out.push_back(x);
    }
    if (out.empty()) return imprinted ? imprinted : kGrooveNoProduct;
    return 0;
}

// Like the chain version, but for one edge and one answer: a direction can meet the body in
// several places, for instance on the near and far side of a tube, and the product closest to the
// edge is the one wanted.
int JMImprintEdgeAlongVectorNearest(int body, int edge, const tagGVector& vector, double tolerance, int* out) {
    *out = 0;
    if (!UsableDirection(vector)) return kGrooveMissingArgument;
    int curve = 0;
    GM_interval_t interval{};
    if (int err = pf::EdgeAskCurve(edge, &curve)) return err;
    if (int err = pf::EdgeFindInterval(edge, &interval)) return err;
    std::vector<std::vector<int>> made;
    const int imprinted = pf::BodyImprintCurvesAlongVector(
        body, {curve}, {interval}, GM_vector_t{{vector.x, vector.y, vector.z}}, tolerance, made);
    std::vector<int> edges;
    for (const std::vector<int>& m : made)
        for (int x : m)
            if (pf::IsOfClass(x, GM_CLASS_edge)) edges.push_back(x);
    // an edge carried onto one the body already has: that edge
    if (edges.empty())
        if (int err = SheetEdgesAlong(body, edge, vector, tolerance, edges)) return err;
    if (edges.empty()) return imprinted ? imprinted : kGrooveNoProduct;
    // the one nearest the chord's middle
    tagGPosition a{}, b{};
    if (int err = JMEdgeEndPoints(edge, &a, &b)) return err;
    const tagGPosition mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    double best = kGrooveFar;
    for (int x : edges) {
        const double d = PointToTopol(x, mid);
        // The first edge is taken whatever its distance, so that an answer is given even when none
        // of the distances can be measured.
        if (!*out || d < best) {
            best = d;
            *out = x;
        }
    }
    return 0;
}

// Finds the counterpart by sweeping the Q chain along a straight path and imprinting the swept
// sheet on the first member's sheet. The length of the direction matters as well as its bearing:
// the path is exactly that long, so a vector shorter than the gap does not reach the sheet. The
// new edges stay on the sheet; all else is temporary.
int JMSweepChainIntoSheet(int sheet, const std::vector<int>& q, int qStart, const tagGVector& direction,
                          double tolerance, std::vector<int>& out) {
    out.clear();
    if (q.empty() || !qStart || !UsableDirection(direction)) return kGrooveMissingArgument;
    tagGPosition at{};
    if (int err = JMVertexPosition(qStart, &at)) return err;
    const double length = Length(direction);
    const tagGUnitVector unit{direction.x / length, direction.y / length, direction.z / length};
    // The helpers are deleted on every return, from the swept sheet back to the line it was built
    // from. Fields still 0 belong to steps that were not reached.
    struct Made {
        int line = 0, path = 0, profile = 0, swept = 0;
        ~Made() {
            for (int b : {swept, profile, path, line}) pf::DeleteIfAlive(b);
        }
    } made;
    // the path: from the Q start vertex along the direction, as long as it
    if (int err = pf::LineCreate(at, unit, &made.line)) return err;
    if (int err = pf::CurveMakeWireBody(made.line, GM_interval_t{{0.0, length}}, &made.path)) return err;
    // the profile: a wire of the Q edges leaving its start vertex
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = kGrooveWireVersion;
    o.allow_disjoint = 0;
    o.allow_general = 1;
    o.tolerance = tolerance;
    if (int err = pf::EdgeMakeWireBody(q, o, &made.profile)) return err;
    const int start = WireVertexAt(made.profile, qStart);
    if (!start) return kGrooveNoProduct;
    int first = 0;
    for (int e : Edges(made.profile)) {
        if (!JMEdgeHasVertex(e, start)) continue;
        if (!first) first = e;
        tagGPosition a{}, b{};
        if (JMEdgeEndPoints(e, &a, &b) != 0) continue;
        const tagGVector chord = Minus(b, a);
        const double l = Length(chord);
        // Where several edges leave the start vertex, one whose chord stands square to the sweep
        // is preferred. For a sweep along (1, 0, 0) a chord (0, 5, 0) gives 0 and is chosen at
        // once; if none qualifies, the first edge found remains.
        if (l > kGrooveResolution && std::fabs(Dot(chord, {unit.x, unit.y, unit.z})) / l < kGrooveAxisParallel) {
            first = e;
            break;
        }
    }
    if (!first) return kGrooveNoProduct;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(first, v)) return err;
    // The profile has to leave its start vertex, so an edge ending there is turned round, and the
    // next call makes the rest of the wire follow it. An edge with the same vertex at both ends
    // already leaves it either way.
    if (v[1] == start && v[0] != start)
        if (int err = pf::EdgeReverse(first)) return err;
    if (int err = pf::EdgePropagateOrientation(first)) return err;
    // the sweep: the profile placed at the path's start
    const int pathStart = WireVertexAt(made.path, qStart);
    if (!pathStart) return kGrooveNoProduct;
    GM_BODY_sweep_o6_t s{};
    s.o_t_version = kGrooveSweepVersion;
    s.alignment = kGrooveSweepAlignment;
    s.path_kind = kGrooveSweepPath;
    s.twist = kGrooveSweepTwist;
    s.twist_law.kind = s.scale_law.kind = kGrooveSweepNoLaw;
    s.twist_law.knot_type = s.scale_law.knot_type = kGrooveSweepKnots;
    s.tolerance = tolerance;
    s.simplify = s.repair = 1;
    GM_BODY_make_swept_body_2_r_t result{};
    const int err = pf::BodyMakeSwept2(1, &made.profile, made.path, &pathStart, s, &result);
    // Status and body are copied out before the result record is freed. The body goes into the
    // guarded struct before the error checks, so a sheet made by a sweep that is then rejected is
    // deleted too.
    const int status = result.status;
    made.swept = result.body;
    pf::SweptBody2ResultFree(&result);
    if (err) return err;
    // The kernel can return no error and still report an unsuccessful sweep in the status, so both
    // are checked.
    if (status != GM_SWEEP2_ok || !made.swept) return kGrooveNoProduct;
    // its crossing with the first member's sheet is the counterpart
    std::vector<int> toolEdges;
    if (int e = pf::BodyImprintBody(sheet, made.swept, out, toolEdges)) return e;
    // A swept sheet that ends exactly on an edge of the first member's sheet may leave no new edge
    // there, so the existing edges lying on it are taken instead.
    if (out.empty()) out = SheetEdgesOnBody(sheet, made.swept, tolerance);
    return out.empty() ? kGrooveNoProduct : 0;
}

// Gives the way in which a side leaves the chain at a vertex. If the face's other edge there is a
// circular arc, it is the chord from the vertex to a point of that circle, with the chord's
// length; otherwise it is the unit vector out of the face. With an arc but no sheet edge on the
// face, the vector is left as it was and the return is 0.
int JMSideImprintDirection(int face, int edge, int vertex, int sheet, tagGVector* vector) {
    if (!vector) return kGrooveMissingArgument;
    // the face's other edge at the vertex
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(face, edges)) return err;
    int other = 0;
    for (int e : edges)
        if (e != edge && vertex && JMEdgeHasVertex(e, vertex)) {
            other = e;
            break;
        }
    int curve = 0, cls = 0;
    if (other && pf::EdgeAskCurve(other, &curve) == 0 && curve && pf::AskClass(curve, &cls) == 0 &&
        cls == GM_CLASS_circle) {
        // along the circle: from the vertex to the circle's point nearest the
        // sheet's edge on the face
        tagGPosition pv{};
        if (int err = JMVertexPosition(vertex, &pv)) return err;
        // The first sheet edge that lies on the face decides, and its point nearest the vertex
        // shows how far round the circle to go.
        for (int e : Edges(sheet)) {
            if (!JMEdgeLiesOnFace(face, e)) continue;
            bool found = false;
            double d = 0;
            tagGPosition near{};
            if (int err = pf::TopolRangeVector(e, pv, &found, &d, &near)) return err;
            if (!found) return 0;
            GM_CIRCLE_sf_t c{};
            if (int err = pf::CircleAsk(curve, &c)) return err;
            // the nearest point's projection on the circle
            const tagGPosition centre{c.basis_set.location.coord[0], c.basis_set.location.coord[1],
                                      c.basis_set.location.coord[2]};
            const tagGVector axis{c.basis_set.axis.coord[0], c.basis_set.axis.coord[1], c.basis_set.axis.coord[2]};
            // The point is brought into the circle's plane by removing its part along the axis and
            // then scaled to the radius. With centre (0, 0, 0), axis z and radius 5, a point (6,
            // 8, 2) becomes (6, 8, 0), of length 10, and ends at (3, 4, 0).
            tagGVector r = Minus(near, centre);
            const double h = Dot(r, axis);
            r = {r.x - h * axis.x, r.y - h * axis.y, r.z - h * axis.z};
            const double l = Length(r);
            // A point on the axis is equally far from the whole circle, so no direction follows
            // from it.
            if (!(l > kGrooveResolution)) return 0;
            const tagGPosition onCircle{centre.x + r.x * c.radius / l, centre.y + r.y * c.radius / l,
                                        centre.z + r.z * c.radius / l};
            *vector = Minus(onCircle, pv);
            return 0;
        }
        return 0;
    }
    tagGUnitVector d{};
    if (int err = pf::EdgeDirectionOnFace(face, edge, vertex, &d)) return err;
    *vector = {-d.x, -d.y, -d.z};
    return 0;
}

// ---- setback -----------------------------------------------------------------------

namespace {

// The point of a counterpart on the first member's sheet nearest the vertex:
// the given counterpart edge's, else the chain edge projected on a copy of
// the sheet. found false when the side has no way to a point.
int CounterpartPoint(int copy, int chainEdge, int vertex, int counterpartEdge, int kind, int failToken,
                     double tolerance, tagGPosition* point, bool* found) {
    *found = false;
    // With a given counterpart edge its position decides, otherwise a side made by projection is
    // projected on the copy. Other kinds answer not found with a return of 0, and JMSetBackBeadEnd
    // carries those along a direction instead.
    tagGPosition pv{};
    if (int err = JMVertexPosition(vertex, &pv)) return err;
    if (counterpartEdge) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(counterpartEdge, v)) return err;
        int nearest = v[1];
        if (v[0] && (!v[1] || JMVertexDistance(vertex, v[0]) < JMVertexDistance(vertex, v[1]))) nearest = v[0];
        // The two distances tell whether the counterpart covers the vertex. Take a chain edge from
        // x = 0 to 10 with its vertex at 0, and a counterpart 2 above it. If that runs from 3 to
        // 10, the vertex is about 3.6 away but the counterpart's near end just 2, so the point is
        // that end. If it runs from -1 to 10, the values are 2 and about 2.2, and the vertex
        // itself is the point.
        double dv = kGrooveFar, dn = kGrooveFar;
        JMVertexToTopolDistance(counterpartEdge, vertex, &dv);
        JMVertexToTopolDistance(chainEdge, nearest, &dn);
        if (dv <= dn + kGrooveResolution || !nearest)
            *point = pv;
        else if (int err = JMVertexPosition(nearest, point))
            return err;
        *found = true;
        return 0;
    }
    if (kind != kGrooveSideByProjection) return 0;
    std::vector<int> projected;
    if (JMProjectChainOnSheet(copy, {chainEdge}, vertex, true, tolerance, projected) != 0) return failToken;
    if (projected.empty()) return kGrooveNoProduct;
    int a = 0, b = 0;
    if (projected.size() == 1) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(projected[0], v)) return err;
        a = v[0];
        b = v[1];
    } else if (int err = JMChainEndVertices(projected, &a, &b)) {
        return err;
    }
    int nearest = b;
    if (a && (!b || JMVertexDistance(vertex, a) < JMVertexDistance(vertex, b))) nearest = a;
    if (!nearest) return kGrooveNoProduct;
    if (int err = JMVertexPosition(nearest, point)) return err;
    // a piece cut off by the edge of its face stops short where the sheet
    // goes on: the sheet's point nearest the chain's end is then nearer
    bool onSheet = false;
    double d = 0;
    tagGPosition foot{};
    if (int err = pf::TopolRangeVector(copy, pv, &onSheet, &d, &foot)) return err;
    if (onSheet && JMPointDistance(pv, foot) + kGrooveResolution < JMPointDistance(pv, *point)) *point = foot;
    *found = true;
    return 0;
}

// The point of a side carried along a direction: the chain edge imprinted
// on the copy along it, the new edge's vertex nearer the vertex. A failed
// imprint is failToken, or the imprint's code when failToken is 0.
int CarriedPoint(int copy, int chainEdge, int vertex, const tagGVector& way, int failToken, double tolerance,
                 tagGPosition* point, bool* found) {
    *found = false;
    int edge = 0;
    if (int err = JMImprintEdgeAlongVectorNearest(copy, chainEdge, way, tolerance, &edge))
        return failToken ? failToken : err;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    int nearest = v[1];
    if (v[0] && (!v[1] || JMVertexDistance(vertex, v[0]) < JMVertexDistance(vertex, v[1]))) nearest = v[0];
    // A product without vertices offers no end to measure from; the answer is then not found,
    // without an error.
    if (!nearest) return 0;
    if (int err = JMVertexPosition(nearest, point)) return err;
    *found = true;
    return 0;
}

// The way the chain edge is carried from the vertex: from the face beyond it.
bool SideWay(int chainEdge, int vertex, const std::vector<int>& second, int copy, tagGVector* way) {
    int face = 0;
    return JMFaceAcrossEdgeOutsideSet(chainEdge, second, &face) == 0 && face &&
           JMSideImprintDirection(face, chainEdge, vertex, copy, way) == 0 && UsableDirection(*way);
}

// The parameters are named by the bead, not by the curve: if the vertex sits at the end of an
// interval from 0 to 10, atVertex is 10 and atOther is 0. Code that uses them must allow for
// either being the larger.
struct CurveSpan {
    int curve = 0;
    GM_interval_t interval{};
    double atVertex = 0, atOther = 0;
};

int SpanOf(int edge, int vertex, CurveSpan* span) {
    if (int err = pf::EdgeAskCurve(edge, &span->curve)) return err;
    if (int err = pf::EdgeFindInterval(edge, &span->interval)) return err;
    tagGPosition s{}, e{}, pv{};
    if (int err = JMEdgeEndPoints(edge, &s, &e)) return err;
    if (int err = JMVertexPosition(vertex, &pv)) return err;
    const bool atStart = JMPointDistance(pv, s) <= JMPointDistance(pv, e);
    span->atVertex = atStart ? span->interval.value[0] : span->interval.value[1];
    span->atOther = atStart ? span->interval.value[1] : span->interval.value[0];
    return 0;
}

// The curve parameter of the point's foot on the edge.
bool ParameterOf(int edge, int curve, const tagGPosition& p, double* t) {
    // The point is first moved to its foot on the edge, because it usually lies off the curve. The
    // foot also keeps the parameter within the edge, so a point beyond an end gives that end's
    // parameter.
    bool found = false;
    double d = 0;
    tagGPosition foot{};
    if (pf::TopolRangeVector(edge, p, &found, &d, &foot) != 0 || !found) return false;
    return pf::CurveParameterOf(curve, foot, t) == 0;
}

// Imprints the curve's point at t on the edge; the vertex there (an
// existing vertex accepted) and the piece that does not hold `keep`.
int ImprintAt(int edge, int curve, double t, int keep, std::vector<int>& chain, int* vertex) {
    tagGPosition p{};
    if (int err = pf::CurveEval(curve, t, &p)) return err;
    int made = 0, piece = 0;
    const int err = pf::EdgeImprintPoint(edge, p, &made, &piece);
    // A point that falls on a vertex of the edge changes nothing: the caller's vertex keeps its
    // value, and the chain its edge.
    if (err == GM_ERR_at_vertex) return 0;
    if (err) return err;
    // The piece that holds the vertex being left behind drops out of the chain. If the new piece
    // is that one, the old tag already names the remainder and the list needs no change.
    if (piece && !JMEdgeHasVertex(piece, keep))
        std::replace(chain.begin(), chain.end(), edge, piece);
    if (made) *vertex = made;
    return 0;
}

}  // namespace

// Moves one end of the bead inward. It finds where the first member begins along the P and Q edges
// at this end, counts that stretch towards the distance, cuts both edges and then cuts the
// analysis sheet between the new vertices. The chains, the vertices, the second member's faces and
// the boundary are updated in place, so later stages must use the changed values.
int JMSetBackBeadEnd(int analysisSheet, std::vector<int>& second, std::vector<int>& p, std::vector<int>& q, int* v,
                     int* w, std::vector<int>& boundary, int firstSheet, int cpEdge, int cqEdge, int pSideKind,
                     int qSideKind, double distance, double tolerance) {
    // A negative, infinite or NaN distance is answered with the same code as a setback that is too
    // long.
    if (!std::isfinite(distance) || distance < 0) return kGrooveSetbackTooLong;
    int eP = 0, eQ = 0;
    for (int e : p)
        if (JMEdgeHasVertex(e, *v)) {
            eP = e;
            break;
        }
    for (int e : q)
        if (JMEdgeHasVertex(e, *w)) {
            eQ = e;
            break;
        }
    if (!eP || !eQ) return kGrooveMissingArgument;
    CurveSpan sp, sq;
    if (int err = SpanOf(eP, *v, &sp)) return err;
    if (int err = SpanOf(eQ, *w, &sq)) return err;
    // A Q side whose kind is left open follows a projected P side, so that both ends are measured
    // the same way. With P from the neighbouring faces it stays open and takes P's direction
    // further down.
    if (qSideKind == kGrooveSideAutomatic && pSideKind == kGrooveSideByProjection) qSideKind = kGrooveSideByProjection;

    // The projections and imprints that locate the ends leave edges on the body they run on. They
    // are made on a copy, so the first member's sheet keeps its edges for the later stages.
    int copy = 0;
    if (int err = pf::Copy(firstSheet, &copy)) return err;
    struct CopyGuard {
        int body;
        ~CopyGuard() { pf::DeleteIfAlive(body); }
    } guard{copy};
    tagGPosition pp{}, pq{};
    bool hasP = false, hasQ = false;
    if (int err = CounterpartPoint(copy, eP, *v, cpEdge, pSideKind, kGrooveStatusPProjection, tolerance, &pp, &hasP))
        return err;
    if (int err = CounterpartPoint(copy, eQ, *w, cqEdge, qSideKind, kGrooveStatusQProjection, tolerance, &pq, &hasQ))
        return err;
    // sides made from the neighbouring faces: the chain edge carried onto the
    // copy the way the face beyond it turns away (a Q side decided along one
    // direction takes the P side's way, found even when CP is given)
    const bool pCarried = !cpEdge && pSideKind == kGrooveSideByNeighbour;
    const bool qCarried = !cqEdge && (qSideKind == kGrooveSideByNeighbour || qSideKind == kGrooveSideAutomatic);
    tagGVector pWay{};
    bool pWayKnown = false;
    if (pCarried || (qCarried && qSideKind == kGrooveSideAutomatic)) pWayKnown = SideWay(eP, *v, second, copy, &pWay);
    if (pCarried) {
        if (!pWayKnown) return kGrooveStatusPNeighbour;
        if (int err = CarriedPoint(copy, eP, *v, pWay, kGrooveStatusPNeighbour, tolerance, &pp, &hasP)) return err;
    }
    if (qCarried) {
        tagGVector qWay = pWay;
        bool known = pWayKnown;
        if (qSideKind == kGrooveSideByNeighbour) {
            known = SideWay(eQ, *w, second, copy, &qWay);
            if (!known) return kGrooveStatusQNeighbour;
        }
        // a Q carried along the P side's way that misses the sheet names the
        // Q side's imprint, as the pipeline's own carrying does
        if (!known) return kGrooveStatusQProjection;
        const int failToken = qSideKind == kGrooveSideByNeighbour ? kGrooveStatusQNeighbour : kGrooveStatusQProjection;
        if (int err = CarriedPoint(copy, eQ, *w, qWay, failToken, tolerance, &pq, &hasQ)) return err;
    }

    // how far in the first member begins, along P and along Q
    double tA = sp.atVertex, tB = sq.atVertex;
    if (hasP && !ParameterOf(eP, sp.curve, pp, &tA)) tA = sp.atVertex;
    if (hasQ) {
        double onQ = 0, onP = 0;
        tagGPosition qp{};
        if (ParameterOf(eQ, sq.curve, pq, &onQ) && pf::CurveEval(sq.curve, onQ, &qp) == 0 &&
            ParameterOf(eP, sp.curve, qp, &onP)) {
            // Multiplying both sides by the run from the vertex to the other end makes the test
            // mean further inward, whichever way the curve runs. With the vertex at 10, the other
            // end at 0, tA = 8 and onP = 6, it compares 40 with 20, and P moves on to 6: the side
            // that begins further in decides.
            if ((onP - sp.atVertex) * (sp.atOther - sp.atVertex) > (tA - sp.atVertex) * (sp.atOther - sp.atVertex)) {
                tA = onP;
                pp = qp;
            }
        }
    }
    tagGPosition pAt{};
    // Q is cut opposite P's point, so its parameter is taken from there and not from Q's own
    // counterpart. If that fails, Q counts as beginning at its vertex.
    if (pf::CurveEval(sp.curve, tA, &pAt) != 0 || !ParameterOf(eQ, sq.curve, pAt, &tB)) tB = sq.atVertex;
    const auto inside = [](double t, const GM_interval_t& iv) {
        return t > iv.value[0] + kGrooveResolution && t < iv.value[1] - kGrooveResolution;
    };
    const double span = JMVertexDistance(*v, *w);
    const bool inA = inside(tA, sp.interval), inB = inside(tB, sq.interval);
    // The case says which edges the first member begins within: 2 for both, 1 for P alone, -1 for
    // Q alone, 0 for neither. It decides whether the stretch counts towards the distance and which
    // cuts are made when no further setback is left.
    int kase = inA ? (inB ? 2 : 1) : (inB ? -1 : 0);
    // When just one edge has such a start and it lies close to an end of the interval, it is
    // disregarded. For vertices 50 apart, 0.4 from the end gives 40, less than 50, and the case
    // becomes 0; 0.6 gives 60 and the case stands. This avoids cutting off a tiny piece on one
    // side.
    if (kase == -1 && std::min(std::fabs(tB - sq.interval.value[0]), std::fabs(tB - sq.interval.value[1])) * 100 < span)
        kase = 0;
    if (kase == 1 && std::min(std::fabs(tA - sp.interval.value[0]), std::fabs(tA - sp.interval.value[1])) * 100 < span)
        kase = 0;
    double d = distance;
    if (kase == 1 || kase == 2) {
        // The distance counts from the bead's end vertex. If it is 5 and the first member begins 2
        // along P, then 3 remain to be measured from that point.
        double in = 0;
        if (pf::CurveFindLength(sp.curve, std::min(sp.atVertex, tA), std::max(sp.atVertex, tA), &in) == 0 && in < d)
            d -= in;
    }
    int newV = *v, newW = *w;
    // With less than 1e-5 left to go, the end is cut where the first member begins, on the edges
    // the case names; with case 0 nothing moves.
    if (d >= kGrooveSetbackFloor) {
        double rest = 0;
        if (int err = pf::CurveFindLength(sp.curve, std::min(tA, sp.atOther), std::max(tA, sp.atOther), &rest))
            return err;
        // The cut has to leave some of the edge standing: with 8 left on the edge, a remaining
        // setback of 8 is refused and one of 7.9 is accepted.
        if (rest - kGrooveSetbackFloor < d) return kGrooveSetbackTooLong;
        // along P by arc length from tA towards the other end
        const bool forward = sp.atOther > tA;
        // The interval is written in rising order whichever way the edge runs, and the flag tells
        // from which of its ends to measure. With tA = 8 and the other end at 0 it is 0 to 8,
        // measured back from 8.
        GM_interval_t from = forward ? GM_interval_t{{tA, sp.atOther}} : GM_interval_t{{sp.atOther, tA}};
        double t = 0;
        if (int err = pf::CurveParameterAtDistance(sp.curve, from, d, forward, &t)) return err;
        tagGPosition at{};
        if (int err = pf::CurveEval(sp.curve, t, &at)) return err;
        // The Q edge is cut at the foot of P's cut point, not at an equal length along Q, so that
        // the two new vertices face each other even when the edges differ in shape or length.
        double tq = 0;
        if (!ParameterOf(eQ, sq.curve, at, &tq)) return kGrooveNoProduct;
        if (int err = ImprintAt(eP, sp.curve, t, *v, p, &newV)) return err;
        if (int err = ImprintAt(eQ, sq.curve, tq, *w, q, &newW)) return err;
    } else {
        if (kase == -1 || kase == 2)
            if (int err = ImprintAt(eQ, sq.curve, tB, *w, q, &newW)) return err;
        if (kase == 1 || kase == 2)
            if (int err = ImprintAt(eP, sp.curve, tA, *v, p, &newV)) return err;
    }
    // If neither vertex moved there is nothing to cut, and the analysis sheet stays as it is.
    if (newV == *v && newW == *w) return 0;
    *v = newV;
    *w = newW;
    return JMCutSheetBetweenVertices(analysisSheet, second, *v, *w, boundary, tolerance);
}

// ---- side sheets ----------------------------------------------------------------------

int JMImprintVertexOnRing(int wire, const tagGPosition& point, bool force, int* vertex) {
    *vertex = 0;
    // This applies to a wire of one edge; for others the vertex is 0 with a return of 0. A vertex
    // the edge already has is answered as it is unless the caller forces a new one at the given
    // point.
    const std::vector<int> edges = Edges(wire);
    if (edges.size() != 1) return 0;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edges[0], v)) return err;
    if ((v[0] || v[1]) && !force) {
        *vertex = v[0] ? v[0] : v[1];
        return 0;
    }
    bool found = false;
    double d = 0;
    tagGPosition at{};
    // If the wire gives no nearest point, the edge's own start point is used, so the ring still
    // gets a vertex.
    if (pf::TopolRangeVector(wire, point, &found, &d, &at) != 0 || !found) {
        tagGPosition e{};
        if (int err = JMEdgeEndPoints(edges[0], &at, &e)) return err;
    }
    int piece = 0;
    const int err = pf::EdgeImprintPoint(edges[0], at, vertex, &piece);
    // The place already carries a vertex, so the edge's existing one is the answer and not an
    // error.
    if (err == GM_ERR_at_vertex) {
        int w[2] = {0, 0};
        pf::EdgeAskVertices(edges[0], w);
        *vertex = w[0];
        return 0;
    }
    return err;
}

// Makes both wires run the same way from their start vertices, because a loft between profiles
// that run against each other would cross over itself. On closed wires two edges meet at the
// start, and the tangent picks the one on the second wire that sets off in the first wire's
// direction. Without a start edge on either wire nothing is changed.
int JMAlignLoftWires(int wire1, int wire2, int start1, int start2, bool byTangent) {
    // the first edge of a wire at its start, made to leave it
    const auto leaveFrom = [](int edge, int start) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, v)) return err;
        if (v[1] == start && v[0] != start)
            if (int err = pf::EdgeReverse(edge)) return err;
        return pf::EdgePropagateOrientation(edge);
    };
    const auto edgesAt = [](int wire, int vertex) {
        std::vector<int> at;
        for (int e : Edges(wire))
            if (JMEdgeHasVertex(e, vertex)) at.push_back(e);
        return at;
    };
    const std::vector<int> at1 = edgesAt(wire1, start1), at2 = edgesAt(wire2, start2);
    if (at1.empty() || at2.empty()) return 0;
    if (int err = leaveFrom(at1.front(), start1)) return err;
    tagGVector t1{};
    if (int err = JMEdgeTangentIntoEdge(at1.front(), start1, &t1)) return err;
    int chosen = at2.front();
    if (byTangent)
        for (int e : at2) {
            // If no edge sets off in the first wire's direction, the first one found at the start
            // stays chosen.
            tagGVector t{};
            if (JMEdgeTangentIntoEdge(e, start2, &t) == 0 && Dot(t, t1) > 0) {
                chosen = e;
                break;
            }
        }
    return leaveFrom(chosen, start2);
}

namespace {

// The wire's vertices in chain order from the start.
std::vector<int> ChainVertices(int wire, int start) {
    std::vector<int> order = {start};
    std::vector<int> edges = Edges(wire), used;
    int current = start;
    // The walk takes an unused edge at the current vertex and goes on to its other end. It ends
    // when the edges run out or a vertex comes up again, so a closed wire lists its start once.
    for (std::size_t step = 0; step < edges.size(); ++step) {
        int next = 0;
        for (int e : edges)
            if (!Contains(used, e) && JMEdgeHasVertex(e, current)) {
                used.push_back(e);
                if (JMOtherVertexOfEdge(current, e, &next) != 0) next = 0;
                break;
            }
        if (!next || next == start || Contains(order, next)) break;
        order.push_back(next);
        current = next;
    }
    return order;
}

}  // namespace

// Pairs the vertices of two wires for the loft, as a flat list of a wire-1 vertex followed by its
// wire-2 partner. Both wires are walked forward only, so the pairs do not cross. With a at 0 and
// 10, and b at 0, 4, 7 and 10 one unit beside it, the result is a0-b0, a0-b1, a1-b2, a1-b3: the
// skipped b vertices go to the nearer a vertex.
int JMMatchLoftVertices(int wire1, int start1, int wire2, int start2, std::vector<int>& pairs) {
    pairs.clear();
    const std::vector<int> a = ChainVertices(wire1, start1), b = ChainVertices(wire2, start2);
    if (a.empty() || b.empty()) return 0;
    pairs = {a[0], b[0]};
    std::size_t previous = 0;  // the last matched wire-2 vertex
    for (std::size_t i = 1; i < a.size(); ++i) {
        std::size_t m = previous;
        double best = kGrooveFar;
        for (std::size_t k = previous + 1; k < b.size(); ++k) {
            const double d = JMVertexDistance(a[i], b[k]);
            if (d < best) {
                best = d;
                m = k;
            }
        }
        // Wire 2 has no vertex left further on, so the remaining vertices of wire 1 stay without a
        // partner.
        if (m == previous) break;
        for (std::size_t k = previous + 1; k < m; ++k) {
            int partner = 0;
            // Where the wires touch, the skipped vertices are not hung on the point of contact: if
            // the new pair coincides they go to the vertex before it, and if the previous one
            // does, to the new vertex. Elsewhere the nearer of the two is taken, the earlier one
            // on a tie.
            if (best < kGrooveResolution)
                partner = a[i - 1];
            else if (JMVertexDistance(a[i - 1], b[k - 1]) < kGrooveResolution)
                partner = a[i];
            else
                partner = JMVertexDistance(a[i - 1], b[k]) <= JMVertexDistance(a[i], b[k]) ? a[i - 1] : a[i];
            pairs.push_back(partner);
            pairs.push_back(b[k]);
        }
        pairs.push_back(a[i]);
        pairs.push_back(b[m]);
        previous = m;
    }
    return 0;
}

// Lofts a ruled-off side between a chain and its counterpart, working on copies of both lists. If
// the two coincide throughout there is no side to make, and the result is an empty list with a
// return of 0. Problems in the loft itself are all reported as kGrooveLoftFailed, whatever the
// kernel's own code was.
int JMLoftSideSheet(const std::vector<int>& chainIn, int start, int end, const std::vector<int>& counterpartIn,
                    double tolerance, std::vector<int>& sheets) {
    sheets.clear();
    std::vector<int> chain = chainIn, counterpart = counterpartIn;
    // the counterpart's ends, the one nearer the start first
    int cStart = 0, cEnd = 0;
    bool byTangent = true;
    // An open chain pairs its start with the nearer counterpart end. A closed one with a start
    // vertex takes the nearest counterpart vertex as both ends and leaves the running direction to
    // the tangents. Rings without vertices get theirs once the wires exist.
    if (start && end && start != end) {
        byTangent = false;
        if (int err = JMChainEndVertices(counterpart, &cStart, &cEnd)) return err;
        if (cStart && cEnd && JMVertexDistance(start, cEnd) <= JMVertexDistance(start, cStart)) std::swap(cStart, cEnd);
    } else if (start) {
        double best = kGrooveFar;
        for (int e : counterpart) {
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(e, v)) return err;
            for (int x : v)
                if (x && JMVertexDistance(start, x) < best) {
                    best = JMVertexDistance(start, x);
                    cStart = cEnd = x;
                }
        }
    }
    // stretches where the members touch carry no side
    bool dropped = false;
    // The index stays put after a removal, since the next edge has moved into the freed place.
    // Both partners are removed together, because a loft over a coincident stretch would have no
    // width.
    for (std::size_t i = 0; i < chain.size();) {
        bool removed = false;
        for (std::size_t k = 0; k < counterpart.size(); ++k) {
            bool same = false;
            if (int err = JMEdgesCoincide(chain[i], counterpart[k], &same)) return err;
            if (same) {
                chain.erase(chain.begin() + static_cast<long>(i));
                counterpart.erase(counterpart.begin() + static_cast<long>(k));
                removed = dropped = true;
                break;
            }
        }
        if (!removed) ++i;
    }
    if (chain.empty() || counterpart.empty()) return 0;
    if (dropped) byTangent = false;
    // Removing edges moves the ends of what remains, so the old start and end no longer belong to
    // the chains. They are read again and paired by distance as before.
    if (dropped && start != end) {
        if (int err = JMChainEndVertices(chain, &start, &end)) return err;
        if (int err = JMChainEndVertices(counterpart, &cStart, &cEnd)) return err;
        if (cStart && cEnd && start && JMVertexDistance(start, cEnd) < JMVertexDistance(start, cStart))
            std::swap(cStart, cEnd);
    }
    int wires[2] = {0, 0};
    struct WireGuard {
        int* w;
        ~WireGuard() {
            pf::DeleteIfAlive(w[0]);
            pf::DeleteIfAlive(w[1]);
        }
    } guard{wires};
    if (int err = MakeWire(chain, tolerance, &wires[0])) return err;
    if (int err = MakeWire(counterpart, tolerance, &wires[1])) return err;
    // The loft starts at vertices of the wires, not of the chains, so the starts are looked up by
    // position; a start of 0 remains 0.
    int starts[2] = {WireVertexAt(wires[0], start), WireVertexAt(wires[1], cStart)};
    std::vector<int> r1, r2;
    pf::BodyAskVertices(wires[0], r1);
    pf::BodyAskVertices(wires[1], r2);
    if (r1.empty() && r2.empty()) {
        // rings: a vertex on each at the chain's own start point
        tagGPosition at{}, other{};
        if (int err = JMEdgeEndPoints(chain.front(), &at, &other)) return err;
        // Both vertices are placed nearest the same point, so the loft begins along a short line.
        // Starts placed independently could sit on opposite sides of the rings and twist the
        // surface. The tangents at these vertices then show whether the second ring has to be
        // reversed.
        if (int err = JMImprintVertexOnRing(wires[0], at, false, &starts[0])) return err;
        if (int err = JMImprintVertexOnRing(wires[1], at, false, &starts[1])) return err;
        tagGVector t1{}, t2{};
        const int e1 = Edges(wires[0]).front(), e2 = Edges(wires[1]).front();
        if (JMEdgeTangentIntoEdge(e1, starts[0], &t1) == 0 && JMEdgeTangentIntoEdge(e2, starts[1], &t2) == 0 &&
            Dot(t1, t2) < 0)
            if (int err = pf::EdgeReverse(e2)) return err;
    }
    if (starts[0] && starts[1])
        if (int err = JMAlignLoftWires(wires[0], wires[1], starts[0], starts[1], byTangent)) return err;
    // three or more counterpart vertices on the chain: nothing to loft between
    std::vector<int> v1, v2;
    pf::BodyAskVertices(wires[0], v1);
    pf::BodyAskVertices(wires[1], v2);
    // Two vertices may touch the first wire, as when the side tapers to nothing at both ends; a
    // third means that the counterpart meets it in between as well.
    if (!v1.empty() && v2.size() >= v1.size()) {
        int on = 0;
        for (int x : v2)
            if (JMTopolDistance(x, wires[0]) <= kGrooveResolution) ++on;
        if (on >= 3) return kGrooveLoftFailed;
    }
    GM_BODY_make_lofted_body_o_t options = SideLoftOptions(tolerance);
    // wires of unequal vertex counts are lofted between matched vertices
    std::vector<int> pairs;
    GM_BODY_vertex_match_t match{};
    std::vector<int> w1, w2;
    pf::BodyAskVertices(wires[0], w1);
    pf::BodyAskVertices(wires[1], w2);
    if (w1.size() != w2.size() && starts[0] && starts[1]) {
        if (int err = JMMatchLoftVertices(wires[0], starts[0], wires[1], starts[1], pairs)) return err;
        match.body = wires[0];
        match.n_pairs = static_cast<int>(pairs.size() / 2);
        match.pairs = pairs.data();
        // The options keep pointers to the match record and to the pair list, so both are declared
        // outside this block and stay alive until the loft has run.
        options.vertex_matches = GM_BODY_vertex_matches_t{1, &match};
    }
    GM_BODY_make_lofted_body_r_t result{};
    const int err = pf::BodyMakeLofted(2, wires, starts, options, &result);
    // The values are read before the result record is freed. A body that comes with a bad status
    // is deleted below and not passed on.
    const int status = result.status, made = result.body;
    pf::LoftedBodyResultFree(&result);
    if (err || status != GM_LOFT_ok || !made) {
        pf::DeleteIfAlive(made);
        return kGrooveLoftFailed;
    }
    pf::TopolDeleteRedundant(made);
    sheets.push_back(made);
    return 0;
}

// Makes a side as a flat face: the chain, its counterpart and, on an open bead, two joining lines
// form a wire that is filled on its plane. The wire body itself becomes the sheet. Both lists
// being used up by coincident edges is a success without a sheet; just one being used up is a
// failure.
int JMFillSideOpening(const std::vector<int>& chainIn, const std::vector<int>& counterpartIn, double tolerance,
                      std::vector<int>& sheets) {
    sheets.clear();
    std::vector<int> chain = chainIn, counterpart = counterpartIn;
    // stretches where the members touch leave no opening
    for (std::size_t i = 0; i < chain.size();) {
        bool removed = false;
        for (std::size_t k = 0; k < counterpart.size(); ++k) {
            bool same = false;
            if (int err = JMEdgesCoincide(chain[i], counterpart[k], &same)) return err;
            if (same) {
                chain.erase(chain.begin() + static_cast<long>(i));
                counterpart.erase(counterpart.begin() + static_cast<long>(k));
                removed = true;
                break;
            }
        }
        if (!removed) ++i;
    }
    if (chain.empty() && counterpart.empty()) return 0;
    if (chain.empty() || counterpart.empty()) return kGrooveNoProduct;
    // a counterpart that runs into the chain between its ends leaves no one
    // opening (as the loft, three such vertices are refused)
    {
        std::vector<int> on;
        for (int e : counterpart) {
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(e, v)) return err;
            for (int x : v) {
                if (!x || Contains(on, x)) continue;
                // One touching chain edge is enough to count the vertex, and a vertex shared by
                // two counterpart edges is counted once.
                for (int c : chain)
                    if (JMTopolDistance(x, c) <= kGrooveResolution) {
                        on.push_back(x);
                        break;
                    }
            }
        }
        if (on.size() >= 3) return kGrooveLoftFailed;
    }
    std::vector<int> edges = chain;
    edges.insert(edges.end(), counterpart.begin(), counterpart.end());
    GM_EDGE_make_wire_body_o_t o{};
    // The wire may be in separate parts: two closed chains stay two loops, and two open ones are
    // apart until the lines below join them.
    o.o_t_version = kGrooveWireVersion;
    o.allow_disjoint = 1;
    o.allow_general = 0;
    o.tolerance = tolerance;
    struct WireGuard {
        int body = 0;
        bool keep = false;
        ~WireGuard() {
            if (!keep) pf::DeleteIfAlive(body);
        }
    } wire;
    if (int err = pf::EdgeMakeWireBody(edges, o, &wire.body)) return err;
    // an open chain's ends joined to the counterpart's by lines, each end to
    // the nearer counterpart end (ends that meet need no line)
    int c1 = 0, c2 = 0, k1 = 0, k2 = 0;
    if (int err = JMChainEndVertices(chain, &c1, &c2)) return err;
    if (int err = JMChainEndVertices(counterpart, &k1, &k2)) return err;
    const bool chainOpen = c1 && c2, counterpartOpen = k1 && k2;
    // An open chain and a closed one cannot bound an opening together.
    if (chainOpen != counterpartOpen) return kGrooveNoProduct;
    if (chainOpen) {
        // The first end chooses the nearer counterpart end and the second takes the other. With c1
        // at 0, k1 at 10 and k2 at 1, the two are swapped, so the joining lines do not cross.
        if (JMVertexDistance(c1, k2) < JMVertexDistance(c1, k1)) std::swap(k1, k2);
        for (const auto& ends : {std::pair<int, int>{c1, k1}, std::pair<int, int>{c2, k2}}) {
            tagGPosition pa{}, pb{};
            if (int err = JMVertexPosition(ends.first, &pa)) return err;
            if (int err = JMVertexPosition(ends.second, &pb)) return err;
            const tagGVector d = Minus(pb, pa);
            const double l = Length(d);
            // Skipping ends that meet also keeps the division below away from a length near zero.
            if (l <= std::max(tolerance, kGrooveResolution)) continue;
            int line = 0;
            if (int err = pf::LineCreate(pa, tagGUnitVector{d.x / l, d.y / l, d.z / l}, &line)) return err;
            // The line is deleted here only if the wire did not take it up.
            if (int err = pf::BodyAddCurveToWire(wire.body, line, GM_interval_t{{0.0, l}}, tolerance)) {
                pf::DeleteIfAlive(line);
                return err;
            }
        }
    }
    // the loops filled on their plane (a loop inside another is its hole);
    // loops on no plane are refused
    if (int err = pf::BodyFillPlanarWire(wire.body)) return err;
    wire.keep = true;
    sheets.push_back(wire.body);
    return 0;
}

// ---- trimming, sewing, closing, grouping -------------------------------------------------

int JMTrimSheetBetweenChains(int sheet, const std::vector<int>& chain1, const std::vector<int>& chain2, bool* open,
                             double tolerance) {
    // Cuts the sheet down to the faces between the two chains, which together form a fence. The
    // open flag is input and output: for closed chains it becomes true when the single face kept
    // has edges that are not in the fence, that is, another boundary besides the chains.
    std::vector<int> fence = chain1;
    fence.insert(fence.end(), chain2.begin(), chain2.end());
    if (*open) {
        int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
        if (int err = JMChainEndVertices(chain1, &a1, &a2)) return err;
        if (int err = JMChainEndVertices(chain2, &b1, &b2)) return err;
        // The ends are paired by distance, so the two cuts run from chain to chain at the same end
        // of the bead.
        if (a1 && b1 && b2 && JMVertexDistance(a1, b2) < JMVertexDistance(a1, b1)) std::swap(b1, b2);
        for (const auto& ends : {std::pair<int, int>{a1, b1}, std::pair<int, int>{a2, b2}}) {
            if (!ends.first || !ends.second) continue;
            // The chains of an open bead do not enclose anything by themselves; a cut at both ends
            // closes the fence. The faces are asked for again each time because the first cut may
            // have split some.
            std::vector<int> faces = Faces(sheet), cut;
            if (int err = JMCutSheetBetweenVertices(sheet, faces, ends.first, ends.second, cut, tolerance)) return err;
            fence.insert(fence.end(), cut.begin(), cut.end());
        }
    }
    int seed = 0;
    // A side can be chosen only at an edge with a face on both sides. If the fence has no such
    // edge, the sheet does not continue beyond it in a way that could be trimmed, and it is left
    // whole.
    for (int e : fence)
        if (FinsOfType(e, GM_EDGE_fins_normal)) {
            seed = e;
            break;
        }
    if (!seed) return 0;
    int f1 = 0;
    if (int err = FaceOfFirstFin(seed, &f1)) return err;
    int f2 = 0;
    if (int err = JMOtherFaceOfEdge(f1, seed, &f2)) return err;
    std::vector<int> region;
    const auto holdsFence = [&](int face) {
        std::vector<int> edges;
        pf::FaceAskEdges(face, edges);
        return std::all_of(fence.begin(), fence.end(), [&](int e) { return Contains(edges, e); });
    };
    if (!*open) {
        // Between two closed chains the wanted band is often one face, recognised by having every
        // fence edge on its own boundary.
        if (holdsFence(f1))
            region = {f1};
        else if (f2 && holdsFence(f2))
            region = {f2};
        if (region.size() == 1) {
            std::vector<int> edges;
            pf::FaceAskEdges(region[0], edges);
            for (int e : edges)
                if (!Contains(fence, e)) *open = true;
        }
    }
    if (region.empty()) {
        const auto covers = [&](const std::vector<int>& faces) {
            for (int e : fence) {
                bool on = false;
                for (int f : faces)
                    if (JMFaceHasEdge(f, e)) on = true;
                if (!on) return false;
            }
            return true;
        };
        std::vector<int> flooded;
        // The region on one side of the seed is right if it touches every edge of the fence, as
        // the band between the chains does, while the outside of one chain misses the other. If
        // the first side fails this test or cannot be flooded, the other side is taken.
        if (JMFloodFacesAcrossInnerEdges(f1, fence, flooded) == 0 && covers(flooded)) {
            region = flooded;
        } else {
            flooded.clear();
            if (int err = JMFloodFacesAcrossInnerEdges(f2, fence, flooded)) return err;
            region = flooded;
        }
    }
    for (int f : Faces(sheet))
        if (!Contains(region, f))
            if (int err = pf::FaceDeleteFromSheet(f)) return err;
    return 0;
}

namespace {

// The boolean record of the bead's subtractions and unions.
GM_boolean_o10_t GrooveBooleanOptions(int function) {
    // The subtraction of overlaps and the joining of pieces share these settings and differ in the
    // function alone. The tolerance is the fixed 1e-5, not the one the caller passes to the
    // stages.
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = function;
    o.side = 18212;
    o.selective = 1;
    o.token_b = GM_boolean_token_b;
    o.tolerance = kGrooveSetbackFloor;
    const int tokens[6] = {GM_option_token_a, GM_option_token_a, GM_option_token_c, GM_option_token_c,
                           GM_option_token_d, GM_option_token_e};
    std::copy(tokens, tokens + 6, o.tokens);
    return o;
}

}  // namespace

// Takes away from both sheets the area they share in a plane. One coincident pair of faces is
// enough to start the subtraction, and without one both sheets stay as they are. With the first
// over 0 to 10 and the second over 8 to 20, what remains is 0 to 8 and 10 to 20. Both tags may
// change, hence the pointers.
int JMSubtractCoplanarOverlaps(int* secondSheet, int* firstSheet) {
    bool overlap = false;
    for (int a : Faces(*firstSheet)) {
        for (int b : Faces(*secondSheet)) {
            if (int err = JMPlanarFacesCoincide(a, b, &overlap)) return err;
            if (overlap) break;
        }
        if (overlap) break;
    }
    if (!overlap) return 0;
    struct Copies {
        int first = 0, second = 0;
        ~Copies() {
            pf::DeleteIfAlive(first);
            pf::DeleteIfAlive(second);
        }
    } copies;
    // Both copies are made before the first subtraction. If the second sheet were cut with the
    // already reduced first one, the overlap would be gone from the tool and would remain in the
    // second sheet.
    if (int err = pf::Copy(*firstSheet, &copies.first)) return err;
    if (int err = pf::Copy(*secondSheet, &copies.second)) return err;
    const GM_boolean_o10_t o = GrooveBooleanOptions(GM_boolean_subtract);
    for (const auto& [target, tool] : {std::pair<int*, int*>{firstSheet, &copies.second},
                                       std::pair<int*, int*>{secondSheet, &copies.first}}) {
        std::vector<int> results;
        int tools[1] = {*tool};
        if (int err = pf::BodyBoolean(*target, 1, tools, o, results)) return err;
        // A tool the boolean has used up comes back as 0; clearing the field keeps the guard from
        // deleting a tag that no longer belongs to the copy.
        if (!tools[0]) *tool = 0;  // consumed
        // The stages after this hold one tag per sheet, so a subtraction that splits a sheet or
        // leaves nothing of it counts as a failure.
        if (results.size() != 1) return kGrooveSewFailed;
        *target = results.front();
    }
    return 0;
}

// Sews the two member sheets and the side sheets into one body. The overlap is removed only for a
// bead without Q sheets. The output stays 0 unless every sheet was joined.
int JMSewGrooveBead(int secondSheet, int firstSheet, const std::vector<int>& pSheets,
                    const std::vector<int>& qSheets, double tolerance, int* body) {
    *body = 0;
    // faces of the two members that lie in one plane overlap: each sheet
    // keeps only what the other does not cover
    if (qSheets.empty())
        if (int err = JMSubtractCoplanarOverlaps(&secondSheet, &firstSheet)) return err;
    // The list is put together after the subtraction, because that may have replaced both member
    // tags.
    std::vector<int> bodies = {secondSheet, firstSheet};
    bodies.insert(bodies.end(), pSheets.begin(), pSheets.end());
    bodies.insert(bodies.end(), qSheets.begin(), qSheets.end());
    int sewn = 0, unsewn = 0;
    if (int err = pf::BodySewBodies(bodies, tolerance, &sewn, &unsewn)) return err;
    if (!sewn) return kGrooveSewFailed;
    if (unsewn) return kGrooveSewFailed;
    *body = sewn;
    return 0;
}

int JMFillBeadHoles(int body, double tolerance) {
    // The laminar edges are read again in each pass, since filling one hole changes the body's
    // edges. An edge that is already closed off by a fill no longer appears.
    for (int pass = 0; pass < kGrooveFillPasses; ++pass) {
        std::vector<int> laminar;
        for (int e : Edges(body))
            if (FinsOfType(e, GM_EDGE_fins_laminar)) laminar.push_back(e);
        if (laminar.empty()) break;
        // one hole's loop from the first laminar edge
        std::vector<int> loop = {laminar.front()};
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(laminar.front(), v)) return err;
        // The walk leaves by the second vertex and ends when it returns to the first. A ring
        // without vertices and an edge closed on one vertex end it at once and are a loop by
        // themselves. The step limit and the list of used edges keep it finite where loops touch.
        int current = v[1] ? v[1] : v[0];
        const int first = v[0];
        for (std::size_t step = 0; step <= Edges(body).size() && current && current != first; ++step) {
            int next = 0;
            for (int e : laminar)
                if (!Contains(loop, e) && JMEdgeHasVertex(e, current)) {
                    next = e;
                    break;
                }
            if (!next) break;
            loop.push_back(next);
            int other = 0;
            if (int err = JMOtherVertexOfEdge(current, next, &other)) return err;
            current = other;
        }
        GM_BODY_fill_hole_o_t o{};
        o.o_t_version = 4;
        o.fill_kind = GM_FILL_HOLE_fill_token;
        o.surface_kind = GM_FILL_HOLE_surface_token;
        o.tangency = GM_FILL_HOLE_tangency_token;
        o.repair = GM_FILL_HOLE_repair_token;
        o.report = kGrooveFillInPlace;
        int status = GM_FILL_HOLE_ok;
        // The order of the edges can decide whether the fill succeeds, so a bad result leads to
        // another try with the list turned by one place: a, b, c becomes c, a, b. After as many
        // tries as there are edges, the last status is returned.
        for (std::size_t turn = 0; turn < loop.size(); ++turn) {
            o.n_hole_edges = static_cast<int>(loop.size());
            o.edges = loop.data();
            GM_track_r_t track{};
            int made = 0;
            const int err = pf::BodyFillHole(body, loop, tolerance, o, &track, &status, &made);
            pf::FreeTrack(&track);
            // The fill is meant to change the body itself, so a separate body is not wanted and is
            // deleted.
            if (made && made != body) pf::DeleteIfAlive(made);
            if (err) return err;
            if (status != GM_FILL_HOLE_bad_result) break;
            std::rotate(loop.rbegin(), loop.rbegin() + 1, loop.rend());
        }
        if (status != GM_FILL_HOLE_ok) return status;
    }
    // a loop left open is a hole the fill could not close in the body
    for (int e : Edges(body))
        if (FinsOfType(e, GM_EDGE_fins_laminar)) return GM_FILL_HOLE_failed;
    int type = 0;
    if (int err = pf::BodyAskType(body, &type)) return err;
    std::vector<int> regions;
    if (int err = pf::BodyAskRegions(body, regions)) return err;
    // A closed sheet body divides space into an outside and an enclosed region, and the second
    // region is the one turned into solid. With another number of regions the body is left as it
    // is.
    if (type != GM_BODY_type_solid && regions.size() == kGrooveTwoRegions) return pf::RegionMakeSolid(regions[1]);
    return 0;
}

// Finds faces of the bead that lie on another of its faces, deletes both partners of a pair and
// has the openings capped. The boxes and corner points are there to rule out most pairs cheaply,
// since the exact test would otherwise run on every pair of faces.
int JMRemoveCoincidentBeadFaces(int* body, double /*tolerance*/) {
    const std::vector<int> faces = Faces(*body);
    // a face lies on no face whose box lies apart from its own
    std::vector<GrooveTopolBox> boxes;
    boxes.reserve(faces.size());
    for (int f : faces) boxes.push_back(GrooveFindTopolBox(f));
    // nor one with a vertex outside that face's box (a face lying on another
    // has every vertex on it): neighbours in one plane are not asked
    std::vector<std::vector<tagGPosition>> corners(faces.size());
    // Vertices come in once for each edge that uses them; the repeats cost a little time and
    // change no result.
    for (size_t k = 0; k < faces.size(); ++k) {
        std::vector<int> edges;
        pf::FaceAskEdges(faces[k], edges);
        for (int e : edges) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(e, v) != 0) continue;
            for (int x : v) {
                tagGPosition at{};
                if (x && JMVertexPosition(x, &at) == 0) corners[k].push_back(at);
            }
        }
    }
    const auto holds = [](const GrooveTopolBox& box, const tagGPosition& p) {
        const double m = kGrooveBoxMargin;
        // A box that could not be found is treated as holding everything, so a missing box leads
        // to the exact test and not to a pair being missed.
        return !box.known || (p.x >= box.lo.x - m && p.x <= box.hi.x + m && p.y >= box.lo.y - m &&
                              p.y <= box.hi.y + m && p.z >= box.lo.z - m && p.z <= box.hi.z + m);
    };
    std::vector<int> listed;
    for (size_t jj = 0; jj < faces.size(); ++jj)
        for (size_t ii = 0; ii < faces.size(); ++ii) {
            const int j = faces[jj], i = faces[ii];
            // A face that is already listed is not tested again as the lying one, but it can still
            // serve as the partner of another. Pairs are tried both ways because the relation has
            // a direction: a small face lies on a large one, not the reverse.
            if (i == j || Contains(listed, j)) continue;
            if (!boxes[jj].Meets(boxes[ii], kGrooveBoxMargin)) continue;
            // A face without known vertices passes this test, as a condition on an empty list
            // holds, and goes on to the exact one.
            if (!std::all_of(corners[jj].begin(), corners[jj].end(),
                             [&](const tagGPosition& p) { return holds(boxes[ii], p); }))
                continue;
            bool lies = false;
            if (JMPlanarFaceLiesOnFace(j, i, &lies) == 0 && lies) {
                listed.push_back(j);
                if (!Contains(listed, i)) listed.push_back(i);
            }
        }
    if (listed.empty()) return 0;
    std::vector<int> bodies;
    int local = 0;
    if (int err = pf::FaceDelete(listed, GM_delete_heal_cap, 1, 0, bodies, &local)) return err;
    if (bodies.empty()) return 0;
    *body = bodies.front();
    // Deleting faces can break the body into several; the first becomes the target and the others
    // are united with it.
    if (bodies.size() > 1) {
        std::vector<int> tools(bodies.begin() + 1, bodies.end());
        const GM_boolean_o10_t o = GrooveBooleanOptions(GM_boolean_unite);
        std::vector<int> results;
        if (int err = pf::BodyBoolean(*body, static_cast<int>(tools.size()), tools.data(), o, results)) return err;
    }
    return 0;
}

// Sorts the bead's faces by where they came from and reports one record per group: 0 for the
// second member, 1 for the first, 2 for the P side, 3 for the Q side, 4 for the start end and 5
// for the other end. It relies on the labels that copying left on faces and edges, so it has to
// run while these still exist.
int JMGroupGrooveBeadFaces(int body, const std::vector<int>& first, const std::vector<int>& second,
                           const std::vector<int>& p, const std::vector<int>& q, int start, int end,
                           GM_TOPOL_track_r_t* tracking) {
    std::vector<int> products[kGrooveFaceGroups], sources[kGrooveFaceGroups];
    tagGPosition ps{}, pe{};
    const bool ends = start && end && JMVertexPosition(start, &ps) == 0 && JMVertexPosition(end, &pe) == 0;
    for (int f : Faces(body)) {
        int mark = 0;
        int group = -1;
        // A label on the face itself settles its source. If that label is in neither member's list
        // the face goes into no group, and its edges are not consulted.
        if (pf::AskCopyLabel(f, &mark) == 0 && mark) {
            if (Contains(first, mark))
                group = 1;
            else if (Contains(second, mark))
                group = 0;
            if (group >= 0) {
                products[group].push_back(f);
                sources[group].push_back(mark);
            }
            continue;
        }
        std::vector<int> edges;
        pf::FaceAskEdges(f, edges);
        bool decided = false;
        // A face without a label was made by a side operation or a fill, and its edges tell which.
        // The first labelled edge decides, even when it belongs to neither side; the face is then
        // left out of the groups.
        for (int e : edges) {
            int edgeMark = 0;
            if (pf::AskCopyLabel(e, &edgeMark) != 0 || !edgeMark) continue;
            if (Contains(p, edgeMark))
                group = 2;
            else if (Contains(q, edgeMark))
                group = 3;
            if (group >= 0) {
                products[group].push_back(f);
                sources[group].push_back(edgeMark);
            }
            decided = true;
            break;
        }
        if (decided) continue;
        group = 5;
        if (ends) {
            // What remains closes an end of the bead. A face 0.5 from the start vertex and 40 from
            // the end vertex goes to group 4. On a tie, or when the two vertices are not known, as
            // on a closed bead, it goes to group 5.
            if (PointToTopol(f, pe) > PointToTopol(f, ps)) group = 4;
        }
        products[group].push_back(f);
    }
    void* block = nullptr;
    if (int err = pf::MemoryAlloc(sizeof(GM_TOPOL_track_t) * kGrooveFaceGroups, &block)) return err;
    auto* records = static_cast<GM_TOPOL_track_t*>(block);
    tracking->n_track_records = kGrooveFaceGroups;
    tracking->track_records = records;
    // A record is written for empty groups too, so the position in the array identifies the group.
    for (int i = 0; i < kGrooveFaceGroups; ++i) {
        records[i] = GM_TOPOL_track_t{};
        records[i].track = GM_TRACK_created;
        // The arrays come from the kernel's allocator like the record block, since they are handed
        // out with the tracking result. An empty list becomes a count of 0 and a null pointer,
        // without an allocation.
        const auto copy = [](const std::vector<int>& from, int* n, GM_tag_t** to) {
            *n = 0;
            *to = nullptr;
            if (from.empty()) return 0;
            void* mem = nullptr;
            if (int err = pf::MemoryAlloc(sizeof(GM_tag_t) * from.size(), &mem)) return err;
            *to = static_cast<GM_tag_t*>(mem);
            std::copy(from.begin(), from.end(), *to);
            *n = static_cast<int>(from.size());
            return 0;
        };
        if (int err = copy(products[i], &records[i].n_product_topols, &records[i].product_topols)) return err;
        // In groups 0 to 3 a source was stored with each face, so both arrays have the same length
        // and order, and a source shared by two faces appears twice. The end groups have products
        // but no sources.
        if (int err = copy(sources[i], &records[i].n_original_topols, &records[i].original_topols)) return err;
    }
    // The labels are released last, because the grouping above reads them.
    return pf::ReleaseCopyLabels(body);
}

}  // namespace weld
