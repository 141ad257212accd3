/*
 * Answers questions about the vertices, edges and faces of sheets and builds the walks and floods
 * of the groove bead on them. The small queries on shared vertices, shared edges and distances
 * carry the larger routines, which order edge chains, follow boundaries and gather the faces on
 * one side of a fence of edges. Entities are kernel tags, with 0 for none, and sets are plain
 * vectors searched from the front, so their order can decide which edge or face is taken. Routines
 * that return int give 0 or an error code; those that return bool or a distance fold a kernel
 * failure into their answer.
 */
#include "weld/GrooveBeadHelpers.h"

#include <com/com.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/Platform.h"
#include "frame/Vectors.h"

namespace weld {

namespace {

// Points closer than this are one point.
constexpr double kGrooveLinearResolution = 1e-8;
// How far a coinciding edge may stray.
constexpr double kGrooveCoincidence = 1e-5;
constexpr int kGrooveDeviationSamples = 1;

bool Contains(const std::vector<int>& list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

// A failed query gives an empty list, so for callers such as JMEdgeHasVertex it looks the same as
// a vertex without edges.
std::vector<int> EdgesAt(int vertex) {
    std::vector<int> edges;
    if (pf::VertexAskOrientedEdges(vertex, edges) != 0) edges.clear();
    return edges;
}

std::vector<int> FaceEdges(int face) {
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != 0) edges.clear();
    return edges;
}

// The vertices of the face's edges, each once.
std::vector<int> FaceVertices(int face) {
    std::vector<int> vertices;
    for (int e : FaceEdges(face)) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != 0) continue;
        for (int x : v)
            if (x && !Contains(vertices, x)) vertices.push_back(x);
    }
    return vertices;
}

// A laminar edge has a face on one side only, which makes it part of a sheet's boundary. An edge
// whose type cannot be read counts as not laminar.
bool Laminar(int edge) {
    GM_EDGE_type_t type{};
    return pf::EdgeAskType(edge, &type) == 0 && type.fins_type == GM_EDGE_fins_laminar;
}

// A flood from the face in the order a depth-first recursion over the
// faces' edges takes, on an explicit stack. cross(face, edge, &next) gives
// the face across the edge (0: none) or a code that ends the flood.
template <class Cross>
int Flood(int face, const std::vector<int>& fence, std::vector<int>& visited, Cross cross) {
    // Each frame remembers how far its face's edges have been tried, so the face resumes at the
    // next edge once the faces entered from it are done.
    struct Frame {
        std::vector<int> edges;
        std::size_t next = 0;
        int face = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](int f) {
        visited.push_back(f);
        stack.push_back(Frame{FaceEdges(f), 0, f});
    };
    // The visited list is both input and output: faces already in it are not entered, and a start
    // face in it ends the flood at once. After an error it keeps the faces reached so far.
    if (!Contains(visited, face)) enter(face);
    while (!stack.empty()) {
        // This reference points into the stack's storage, and entering a face may move that
        // storage. It must not be used after enter, which is why the edge is fetched and the place
        // advanced beforehand.
        Frame& top = stack.back();
        if (top.next >= top.edges.size()) {
            stack.pop_back();
            continue;
        }
        const int e = top.edges[top.next++];
        if (Contains(fence, e)) continue;
        int across = 0;
        if (int err = cross(top.face, e, &across)) return err;
        if (across && !Contains(visited, across)) enter(across);
    }
    return 0;
}

}  // namespace

// A missing list counts as an empty one. The array is a copy in memory from pf::MemoryAlloc that
// passes to the caller. If the allocation fails the count is already set while the array is null,
// so the result has to be checked before the count is used.
int JMListToKernelArray(const TAG_LIST* list, int* count, int** array) {
    *count = list ? list->Count() : 0;
    *array = nullptr;
    if (*count == 0) return 0;
    void* block = nullptr;
    if (pf::MemoryAlloc(sizeof(int) * static_cast<std::size_t>(*count), &block) != 0 || !block) return E_OUTOFMEMORY;
    std::memcpy(block, list->Data(), sizeof(int) * static_cast<std::size_t>(*count));
    *array = static_cast<int*>(block);
    return 0;
}

// The vertex is asked for its edges, so a failed query answers false.
bool JMEdgeHasVertex(int edge, int vertex) { return Contains(EdgesAt(vertex), edge); }

bool JMFaceHasVertex(int face, int vertex) {
    for (int e : FaceEdges(face))
        if (JMEdgeHasVertex(e, vertex)) return true;
    return false;
}

// An entity that is not an edge, or whose class cannot be read, answers true. A true result means
// membership just for tags known to be edges.
bool JMFaceHasEdge(int face, int entity) {
    int cls = 0;
    if (pf::AskClass(entity, &cls) != 0 || cls != GM_CLASS_edge) return true;
    return Contains(FaceEdges(face), entity);
}

// The vertex is not checked against the edge: one that is on neither end gets the edge's first
// vertex. A ring edge with the same vertex at both ends gives that vertex back.
int JMOtherVertexOfEdge(int vertex, int edge, int* other) {
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    *other = v[0] == vertex ? v[1] : v[0];
    return 0;
}

int JMOtherFaceOfEdge(int face, int edge, int* other) {
    std::vector<int> faces;
    if (int err = pf::EdgeAskFaces(edge, faces)) return err;
    // On an edge without exactly two faces the output is left untouched and the result is still 0.
    // Callers set it to 0 beforehand and read 0 as no face across.
    if (faces.size() != 2) return 0;
    if (faces[0] == face) {
        *other = faces[1];
    } else if (faces[1] == face) {
        *other = faces[0];
    } else {
        return kGrooveFaceNotOnEdge;
    }
    return 0;
}

bool JMFacesAreAdjacent(int a, int b) {
    for (int e : FaceEdges(a)) {
        int other = 0;
        if (JMOtherFaceOfEdge(a, e, &other) == 0 && other == b) return true;
    }
    return false;
}

// The first fin's face is tested against the set. If it is inside, the face on the edge's other
// side is taken without a test of its own.
int JMFaceAcrossEdgeOutsideSet(int edge, const std::vector<int>& faces, int* face) {
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(edge, fins)) return err;
    if (fins.empty()) return GM_ERR_general;
    int first = 0;
    if (int err = pf::FinAskFace(fins.front(), &first)) return err;
    *face = first;
    if (Contains(faces, first)) return JMOtherFaceOfEdge(first, edge, face);
    return 0;
}

double JMPointDistance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A position that cannot be read gives kGrooveFar in place of an error code.
double JMVertexDistance(int a, int b) {
    tagGPosition pa{}, pb{};
    if (JMVertexPosition(a, &pa) != 0 || JMVertexPosition(b, &pb) != 0) return kGrooveFar;
    return JMPointDistance(pa, pb);
}

int JMVertexPosition(int vertex, tagGPosition* point) { return pf::VertexPosition(vertex, point); }

double JMTopolDistance(int a, int b) {
    double d = 0.0;
    return pf::TopolRange(a, b, &d) == 0 ? d : kGrooveFar;
}

int JMVertexToTopolDistance(int entity, int vertex, double* distance) {
    tagGPosition p{};
    if (int err = JMVertexPosition(vertex, &p)) return err;
    bool found = false;
    double d = 0.0;
    if (int err = pf::TopolRangeVector(entity, p, &found, &d)) return err;
    // The distance is written just when one was found, and the result is 0 either way, so the
    // caller has to give it a starting value.
    if (found) *distance = d;
    return 0;
}

int JMEdgeEndPoints(int edge, tagGPosition* start, tagGPosition* end) { return pf::EdgeEndPositions(edge, start, end); }

// The point is halfway along the chord and need not lie on the edge: a half circle from (0,0,0) to
// (2,0,0) gives its centre (1,0,0).
int JMEdgeChordMidPoint(int edge, tagGPosition* point) {
    tagGPosition a{}, b{};
    if (int err = JMEdgeEndPoints(edge, &a, &b)) return err;
    *point = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    return 0;
}

// The curve is evaluated at both ends of the edge's interval and the end nearer the vertex is
// chosen, the start on a tie. Tangents follow the curve's parameter, so the one at the far end
// points out of the edge and is reversed.
int JMEdgeTangentIntoEdge(int edge, int vertex, tagGVector* tangent) {
    int curve = 0;
    GM_interval_t interval{};
    tagGPosition at{}, p0{}, p1{};
    tagGVector t0{}, t1{};
    if (int err = pf::EdgeAskCurve(edge, &curve)) return err;
    if (int err = pf::EdgeFindInterval(edge, &interval)) return err;
    if (int err = JMVertexPosition(vertex, &at)) return err;
    if (int err = pf::CurveEvalWithTangent(curve, interval.value[0], &p0, &t0)) return err;
    if (int err = pf::CurveEvalWithTangent(curve, interval.value[1], &p1, &t1)) return err;
    *tangent = JMPointDistance(p0, at) <= JMPointDistance(p1, at) ? t0 : tagGVector{-t1.x, -t1.y, -t1.z};
    return 0;
}

int JMLineBetweenVertices(int a, int b, int* line, GM_interval_t* interval) {
    tagGPosition pa{}, pb{};
    if (int err = JMVertexPosition(a, &pa)) return err;
    if (int err = JMVertexPosition(b, &pb)) return err;
    const double l = JMPointDistance(pa, pb);
    // Points within 1e-8 give no usable direction, and the length is divided by next. The negated
    // test also turns away a length that is not a number.
    if (!(l > kGrooveLinearResolution)) return GM_ERR_bad_argument;
    const tagGUnitVector d{(pb.x - pa.x) / l, (pb.y - pa.y) / l, (pb.z - pa.z) / l};
    if (int err = pf::LineCreate(pa, d, line)) return err;
    return pf::CurveFindVectorInterval(*line, pa, pb, interval);
}

int JMEdgesCoincide(int a, int b, bool* coincide) {
    *coincide = false;
    // Ends are compared in both pairings below, so two edges running opposite ways can still
    // coincide.
    const auto same = [](const tagGPosition& p, const tagGPosition& q) {
        return JMPointDistance(p, q) <= kGrooveLinearResolution;
    };
    // Ends that do not meet answer no before the deviation is sampled (the
    // costly part, asked of every pair of a chain against a sheet's edges).
    tagGPosition a0{}, a1{}, b0{}, b1{};
    const bool ends = JMEdgeEndPoints(a, &a0, &a1) == 0 && JMEdgeEndPoints(b, &b0, &b1) == 0;
    const bool meet = ends && ((same(a0, b0) && same(a1, b1)) || (same(a0, b1) && same(a1, b0)));
    if (ends && !meet) return 0;
    // The ends alone do not settle it, since an arc and its chord share both; the deviation has to
    // stay within 1e-5 too. A deviation that cannot be found answers no, not an error.
    std::vector<double> deviation;
    if (pf::EdgeFindDeviation(b, a, kGrooveDeviationSamples, deviation) != 0 || deviation.empty() ||
        !(deviation[0] <= kGrooveCoincidence))
        return 0;
    // The first reading of the ends just noted whether it worked. Reading them again returns the
    // kernel's code if it still fails; if it now works, meet is still false and the answer is no.
    if (int err = JMEdgeEndPoints(a, &a0, &a1)) return err;
    if (int err = JMEdgeEndPoints(b, &b0, &b1)) return err;
    *coincide = meet;
    return 0;
}

// A yes means that both end points are within 1e-8 of the face's surface. The surface is not cut
// off at the face's boundary, and the points between the ends are not measured.
bool JMEdgeLiesOnFace(int face, int edge) {
    int surface = 0;
    tagGPosition ends[2]{};
    if (pf::FaceAskSurface(face, &surface) != 0 || JMEdgeEndPoints(edge, &ends[0], &ends[1]) != 0) return false;
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    for (const tagGPosition& p : ends) {
        int result = 0;
        GM_range_t range{};
        if (pf::GeomRangeVector(surface, GM_vector_t{{p.x, p.y, p.z}}, o, &result, &range) != 0 ||
            result != GM_RESULT_range_found || !(range.distance <= kGrooveLinearResolution))
            return false;
    }
    return true;
}

// The normal is taken at the start of the face's first listed edge, so on a curved face it holds
// for that point. The planar output may be null, which skips the surface query.
int JMFaceNormalAtFirstEdge(int face, tagGUnitVector* normal, bool* planar) {
    const std::vector<int> edges = FaceEdges(face);
    if (edges.empty()) return GM_ERR_general;
    tagGPosition start{}, end{};
    if (int err = JMEdgeEndPoints(edges.front(), &start, &end)) return err;
    if (int err = pf::FaceNormalAtPoint(face, start, normal)) return err;
    if (planar) {
        int surface = 0, cls = 0;
        if (int err = pf::FaceAskSurface(face, &surface)) return err;
        if (int err = pf::AskClass(surface, &cls)) return err;
        *planar = cls == GM_CLASS_plane;
    }
    return 0;
}

// This is a one-way test: every edge and vertex of a must be within 1e-8 of the face b itself. A
// small face inside a large one lies on it, but not the other way round. A face that is not planar
// gives no, with result 0.
int JMPlanarFaceLiesOnFace(int a, int b, bool* lies) {
    *lies = false;
    if (!pf::IsPlanarFace(a) || !pf::IsPlanarFace(b)) return 0;
    for (int e : FaceEdges(a))
        if (!(JMTopolDistance(e, b) <= kGrooveLinearResolution)) return 0;
    for (int v : FaceVertices(a))
        if (!(JMTopolDistance(v, b) <= kGrooveLinearResolution)) return 0;
    *lies = true;
    return 0;
}

// Both directions are tested, but JMEdgeLiesOnFace measures against the whole surface. A yes
// therefore speaks of the two planes and does not say that the outlines overlap.
int JMPlanarFacesCoincide(int a, int b, bool* coincide) {
    *coincide = false;
    if (!pf::IsPlanarFace(a) || !pf::IsPlanarFace(b)) return 0;
    for (int e : FaceEdges(a))
        if (!JMEdgeLiesOnFace(b, e)) return 0;
    for (int e : FaceEdges(b))
        if (!JMEdgeLiesOnFace(a, e)) return 0;
    *coincide = true;
    return 0;
}

// Faces are reached from the first one through edges shared within the set. The final comparison
// needs a list without duplicates, because a repeated tag is reached once but counted twice. An
// empty set is not connected.
bool JMFacesAreConnected(const std::vector<int>& faces) {
    if (faces.empty()) return false;
    std::vector<int> reached{faces.front()}, stack{faces.front()};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        for (int g : faces)
            if (!Contains(reached, g) && JMFacesAreAdjacent(f, g)) {
                reached.push_back(g);
                stack.push_back(g);
            }
    }
    return reached.size() == faces.size();
}

// Meant for a simple chain, in which at most two edges meet at a vertex. A closed chain leaves
// both outputs 0.
int JMChainEndVertices(const std::vector<int>& edges, int* first, int* second) {
    *first = *second = 0;
    const auto fill = [&](int v) {
        if (!*first)
            *first = v;
        else if (!*second)
            *second = v;
    };
    for (int e : edges) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        int atFirst = 0, atSecond = 0;
        for (int o : edges) {
            if (o == e) continue;
            if (JMEdgeHasVertex(o, v[0])) ++atFirst;
            if (JMEdgeHasVertex(o, v[1])) ++atSecond;
        }
        // The sum tells which ends are joined: 0 neither, 1 the first, 2 the second, 3 both. For
        // (1,2), (2,3) the first edge gives 2 and fills in vertex 1, the second gives 1 and fills
        // in vertex 3.
        switch (atFirst + 2 * atSecond) {
            case 0:
                *first = v[0];
                *second = v[1];
                break;
            case 1: fill(v[1]); break;
            case 2: fill(v[0]); break;
            default: break;
        }
    }
    return 0;
}

// The chain's two free ends are found first, and the one nearer the vertex in a straight line
// names the near edge; a tie takes the second end found. A single edge is both near and far. A
// closed chain has no free ends and gives an error.
int JMChainEndEdges(const std::vector<int>& edges, int vertex, int* nearEdge, int* farEdge) {
    if (edges.size() == 1) {
        *nearEdge = *farEdge = edges.front();
        return 0;
    }
    int ends[2] = {0, 0}, owners[2] = {0, 0}, found = 0;
    for (int e : edges) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        for (int x : v) {
            bool shared = false;
            for (int o : edges)
                if (o != e && JMEdgeHasVertex(o, x)) shared = true;
            if (!shared && found < 2) {
                ends[found] = x;
                owners[found++] = e;
            }
        }
    }
    if (found < 2) return GM_ERR_general;
    const bool firstNearer = JMVertexDistance(vertex, ends[0]) < JMVertexDistance(vertex, ends[1]);
    *nearEdge = firstNearer ? owners[0] : owners[1];
    *farEdge = firstNearer ? owners[1] : owners[0];
    return 0;
}

// The end vertex serves to tell an open chain from a closed one; that the chain arrives there is
// not checked. The caller's list is replaced after the whole chain is ordered, so an error leaves
// it as it was.
int JMOrderEdgeChain(std::vector<int>& edges, int start, int end, const tagGVector& direction) {
    if (edges.size() < 2 || (!start && !end)) return 0;
    int first = 0;
    if (start != end) {
        for (int e : edges)
            if (JMEdgeHasVertex(e, start)) {
                first = e;
                break;
            }
    } else {
        // On a closed chain two edges leave the start, and the one whose tangent agrees best with
        // the direction sets the way round. The dot product may be negative, so the first edge is
        // accepted whatever its value; a tie goes to the later edge.
        double best = 0.0;
        for (int e : edges) {
            if (!JMEdgeHasVertex(e, start)) continue;
            tagGVector t{};
            if (int err = JMEdgeTangentIntoEdge(e, start, &t)) return err;
            const double dot = tb::frame::DotProduct(t, direction);
            if (!first || dot >= best) {
                first = e;
                best = dot;
            }
        }
    }
    if (!first) return kGrooveChainBroken;
    std::vector<int> ordered{first};
    int at = 0;
    if (int err = JMOtherVertexOfEdge(start, first, &at)) return err;
    // Each step looks for another edge at the vertex just reached. From start 1 the edges (3,4),
    // (1,2), (2,3) become (1,2), (2,3), (3,4). A gap before all are used gives kGrooveChainBroken.
    while (ordered.size() < edges.size()) {
        int next = 0;
        for (int e : edges)
            if (e != ordered.back() && JMEdgeHasVertex(e, at)) {
                next = e;
                break;
            }
        if (!next) return kGrooveChainBroken;
        ordered.push_back(next);
        if (int err = JMOtherVertexOfEdge(at, next, &at)) return err;
    }
    edges = ordered;
    return 0;
}

// The avoid edge keeps the first step from going back the way the caller came. A stop edge is not
// walked, so the end vertex is the one just before it.
int JMWalkFaceSetBoundary(const std::vector<int>& faces, int start, int avoid, const std::vector<int>& stops,
                          std::vector<int>& walked, int* endVertex) {
    walked.clear();
    int at = start, previous = avoid;
    for (;;) {
        int next = 0;
        for (int e : EdgesAt(at)) {
            if (e == previous) continue;
            int owners = 0;
            for (int f : faces)
                if (JMFaceHasEdge(f, e)) ++owners;
            // An edge on exactly one face of the set bounds the set; one shared by two of its
            // faces is inside it.
            if (owners == 1) {
                next = e;
                break;
            }
        }
        // The test against the edges already walked ends the loop on a closed boundary without
        // stops.
        if (!next || Contains(stops, next) || Contains(walked, next)) break;
        walked.push_back(next);
        if (int err = JMOtherVertexOfEdge(at, next, &at)) return err;
        previous = next;
    }
    *endVertex = at;
    return 0;
}

// Both ways round the boundary from a are walked towards b. The shorter is the one with fewer
// edges, whatever their lengths, and with equal counts the second is taken. Equal vertices give an
// empty path and success.
int JMShorterLaminarPath(int sheet, int a, int b, std::vector<int>& edges) {
    edges.clear();
    if (a == b) return 0;
    std::vector<int> all;
    if (int err = pf::BodyAskEdges(sheet, all)) return err;
    std::vector<int> starts;
    for (int e : EdgesAt(a))
        if (Laminar(e) && starts.size() < 2) starts.push_back(e);
    if (starts.size() < 2) return kGrooveWalkFailed;
    std::vector<int> paths[2];
    bool reached[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        int at = a, edge = starts[k];
        // The count of the sheet's edges bounds the walk; without it a boundary loop that does not
        // pass b would be followed round forever.
        while (edge && paths[k].size() <= all.size()) {
            paths[k].push_back(edge);
            if (int err = JMOtherVertexOfEdge(at, edge, &at)) return err;
            if (at == b) {
                reached[k] = true;
                break;
            }
            int next = 0;
            for (int e : EdgesAt(at))
                if (e != edge && Laminar(e)) {
                    next = e;
                    break;
                }
            edge = next;
        }
    }
    if (!reached[0] && !reached[1]) return kGrooveWalkFailed;
    const int pick = !reached[0] ? 1 : !reached[1] ? 0 : paths[0].size() < paths[1].size() ? 0 : 1;
    edges = paths[pick];
    return 0;
}

// An edge that is not on the fence and does not have the normal two fins ends the flood with
// kGrooveWalkFailed, so the fence has to include any open boundary the flood can reach.
int JMFloodFacesAcrossInnerEdges(int face, const std::vector<int>& fence, std::vector<int>& visited) {
    return Flood(face, fence, visited, [](int f, int e, int* across) {
        GM_EDGE_type_t type{};
        if (int err = pf::EdgeAskType(e, &type)) return err;
        if (type.fins_type != GM_EDGE_fins_normal) return kGrooveWalkFailed;
        return JMOtherFaceOfEdge(f, e, across);
    });
}

// Here a boundary edge is no error: JMOtherFaceOfEdge leaves the face across at 0 and the flood
// passes on to the next edge.
int JMFloodFacesInsideFence(int face, const std::vector<int>& fence, std::vector<int>& visited) {
    return Flood(face, fence, visited, [](int f, int e, int* across) { return JMOtherFaceOfEdge(f, e, across); });
}

// The result is whatever the flood from the given face did not reach, in the body's own face
// order. If the fence does not close off a region, the flood goes round it and those faces are
// missing from the result.
int JMFacesBeyondFence(int sheet, int face, const std::vector<int>& fence, std::vector<int>& beyond) {
    beyond.clear();
    std::vector<int> visited;
    if (int err = JMFloodFacesInsideFence(face, fence, visited)) return err;
    int f = 0;
    if (int err = pf::BodyAskFirstFace(sheet, &f)) return err;
    while (f) {
        if (!Contains(visited, f)) beyond.push_back(f);
        int next = 0;
        if (int err = pf::FaceAskNextInBody(f, &next)) return err;
        f = next;
    }
    return 0;
}

// The boxes meet when their ranges overlap on all three axes after widening by the margin. For x
// from 0 to 1 and from 1.5 to 2, a margin of 0.5 passes and 0.4 does not. An unknown box meets
// everything, so a no can rule a pair out but a yes still needs the exact test.
bool GrooveTopolBox::Meets(const GrooveTopolBox& o, double margin) const {
    if (!known || !o.known) return true;
    return lo.x <= o.hi.x + margin && o.lo.x <= hi.x + margin && lo.y <= o.hi.y + margin &&
           o.lo.y <= hi.y + margin && lo.z <= o.hi.z + margin && o.lo.z <= hi.z + margin;
}

// A failed box query is kept as an unknown box, which Meets lets through.
GrooveTopolBox GrooveFindTopolBox(int topol) {
    GrooveTopolBox b;
    b.known = pf::TopolFindBox(topol, &b.lo, &b.hi) == 0;
    return b;
}

}  // namespace weld
