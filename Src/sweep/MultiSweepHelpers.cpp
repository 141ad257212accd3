// A named wire body built edge by edge from part edges (ImprintCurvesAndName),
// the open ends of a wire, path edges in chain order from the section, and
// the boolean match records of a swept tool.
#include "sweep/MultiSweepHelpers.h"

#include <mathcore/mathcore.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/BCurveOps.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftWires.h"
#include "loft/SweepPathPoints.h"

namespace sweep {
namespace {

// Returned when a check made here fails, through the same int as the kernel's own error codes, so
// callers only need to test for nonzero.
constexpr int kFailure = 3;

// These are the classes whose curve can be copied or reversed directly, and they include lines and
// B-curves besides the true conics. An edge on another class of curve is turned into a B-curve
// first.
bool isConic(int cls) {
    return cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse || cls == GM_CLASS_bcurve;
}

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

// The positions of an edge's start and end vertices; false when one is missing.
bool endsOf(int edge, tagGPosition* start, tagGPosition* end) {
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) || !v[0] || !v[1]) return false;
    return pf::VertexPosition(v[0], start) == GM_ERR_OK && pf::VertexPosition(v[1], end) == GM_ERR_OK;
}

// Whether the edge is turned to run on from the wire: false keeps it, true
// reverses it; 3 when it does not join.
int orientation(int secondEdge, int wire, int edge, bool* reverse) {
    // An empty wire means this is the first edge, which has nothing to join yet. Its direction is
    // then settled by the second edge instead.
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(wire, wireEdges)) return err;
    tagGPosition s{}, e{};
    if (!endsOf(edge, &s, &e)) {
        // a closed edge without vertices (a ring) is a wire of its own
        int v[2] = {0, 0};
        if (wireEdges.empty() && !secondEdge && pf::EdgeAskVertices(edge, v) == GM_ERR_OK && !v[0] && !v[1]) {
            *reverse = false;
            return GM_ERR_OK;
        }
        return kFailure;
    }
    if (wireEdges.empty()) {
        *reverse = false;
        // A lone edge keeps its own direction, as there is nothing for it to run on to.
        if (!secondEdge) return GM_ERR_OK;
        tagGPosition a{}, b{};
        if (!endsOf(secondEdge, &a, &b)) return kFailure;
        // The first edge must end where the second one touches it, whichever way the second runs.
        // With a first edge from (0,0,0) to (1,0,0) and a second that has an end at (0,0,0) only,
        // the start matches and the first edge is reversed.
        if (McPositionEquals(e, a) || McPositionEquals(e, b)) return GM_ERR_OK;
        if (McPositionEquals(s, a) || McPositionEquals(s, b)) {
            *reverse = true;
            return GM_ERR_OK;
        }
        return kFailure;
    }
    int ws = 0, we = 0;
    if (int err = FindOpenWireEnds(&ws, wire, &we)) return err;
    // A wire that is already closed has no open ends, so nothing more can be joined to it.
    if (!ws || !we) return kFailure;
    tagGPosition wireStart{}, wireEnd{};
    if (pf::VertexPosition(ws, &wireStart) || pf::VertexPosition(we, &wireEnd)) return kFailure;
    // An edge can extend the wire at either end. It keeps its direction when it leaves from the
    // wire's end or arrives at the wire's start, and an edge that does both closes the wire.
    if (McPositionEquals(s, wireEnd) || McPositionEquals(e, wireStart)) {
        *reverse = false;
        return GM_ERR_OK;
    }
    // Here end meets end or start meets start, so the edge has to be turned for the chain to keep
    // running one way.
    if (McPositionEquals(e, wireEnd) || McPositionEquals(s, wireStart)) {
        *reverse = true;
        return GM_ERR_OK;
    }
    return kFailure;
}

}  // namespace

// Finds the open ends by looking for vertices used by exactly one edge. A closed wire has none: it
// returns success with both results 0, so callers must test the vertices as well as the return
// code. A single open end, or more than two, is a failure.
int FindOpenWireEnds(int* start, int wire, int* end) {
    *start = *end = 0;
    std::vector<int> vertices;
    if (int err = pf::AskTopolOfClass(wire, GM_CLASS_vertex, vertices)) return err;
    int ends = 0;
    for (int v : vertices) {
        std::vector<int> edges;
        if (int err = pf::VertexAskEdges(v, edges)) return err;
        if (edges.size() != 1) continue;
        // A third open end means that the wire branches or is in several pieces, so it has no
        // single start and end.
        if (++ends > 2) return kFailure;
        int ev[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[0], ev)) return err;
        // the chain begins where its end edge starts
        int* slot = ev[0] == v ? start : end;
        // When both end edges point inwards or both outwards, the two vertices ask for the same
        // slot. The second one found takes the free slot, so neither is lost.
        if (*slot) slot = slot == start ? end : start;
        *slot = v;
    }
    return ends == 1 ? kFailure : GM_ERR_OK;
}

// Adds a copy of the edge's curve to the wire body and returns the one new edge made. The
// direction is settled first, because the curve copy, its interval and the resulting edge all
// follow it. The source edge is only read.
int AddCurveToWire(int secondEdge, int* wire, int edge, int* newEdge) {
    *newEdge = 0;
    bool reverse = false;
    if (int err = orientation(secondEdge, *wire, edge, &reverse)) return err;
    int curve = 0, cls = 0;
    GM_vector_t ends[2];
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, false, &curve, &cls, ends, nullptr, &sense)) return err;
    GM_vector_t from = ends[0], to = ends[1];
    if (reverse) std::swap(from, to);
    const bool closed = McPositionEquals(positionOf(ends[0]), positionOf(ends[1]));

    int copy = 0;
    GM_interval_t interval{{0.0, 1.0}};
    // A closed edge has its two ends at one point, from which no interval on the curve can be
    // told. It therefore takes the B-curve route, where the range is fixed at [0, 1].
    if (!isConic(cls) || closed) {
        // a B-curve copy running from the wire's side over [0, 1]
        unsigned char exact = 0;
        if (int err = loft::JMMakeEdgeBCurve(edge, reverse, &copy, &exact, true)) return err;
    } else {
        // the curve turned to run from the wire's side when the edge runs
        // against it or must be reversed (both together cancel)
        const bool turn = (sense == 0) != reverse;
        const int err = turn ? pf::CurveMakeReversed(curve, &copy) : pf::Copy(curve, &copy);
        if (err) return err;
        // The interval is searched on the copy, after turning, so that it runs upwards from the
        // wire's side to the far end.
        if (int e = pf::CurveFindVectorInterval(copy, from, to, &interval)) {
            pf::Delete(copy);
            return e;
        }
    }
    std::vector<int> made;
    if (int err = pf::BodyImprintCurve(*wire, copy, interval, made)) {
        pf::Delete(copy);
        return err;
    }
    int s = 0, e = 0;
    // The wire must still be a single chain or closed, and the imprint must have made exactly one
    // edge. Names are copied from one source to one edge, so a curve split into several could not
    // be named.
    if (FindOpenWireEnds(&s, *wire, &e) || made.size() != 1) return kFailure;
    *newEdge = made.front();
    return GM_ERR_OK;
}

}  // namespace sweep

// Builds the wire by adding the edges in list order, so each edge must touch the wire made by
// those before it. On success the caller owns the wire and the list is rewritten in the wire's
// edge order. On failure after the argument checks, the wire is 0 and the list is unchanged.
extern "C" HRESULT ImprintCurvesAndName(TAG_LIST* edges, IUnknown* domain, int featureId, int* wire) {
    if (!pf::EntryCheck("ImprintCurvesAndName").List(edges)) return pf::kForeignInput;
    static const char kFunction[] = "ImprintCurvesAndName";
    if (!edges || !wire || edges->Count() == 0) return E_FAIL;
    *wire = 0;
    std::vector<int> sources;
    for (int i = 0; i < edges->Count(); ++i) sources.push_back((*edges)[i]);
    // Passed along on each call, but used only while the wire is still empty, to turn the first
    // edge towards its neighbour.
    const int secondEdge = sources.size() > 1 ? sources[1] : 0;
    int body = 0;
    if (pf::MinimumBodyCreate(&body) || !body) return TB_REPORT(E_FAIL, "no minimum body", kFunction);
    // Holds the body so that the early returns below do not leave it behind. Release at the end
    // hands it to the caller.
    pf::TempEntity held(body);
    std::vector<int> made;
    for (int source : sources) {
        int edge = 0;
        if (int err = sweep::AddCurveToWire(secondEdge, &body, source, &edge)) {
            TB_KERNEL_REPORT(err, "an edge does not join the wire", kFunction);
            return E_FAIL;
        }
        // Entry i of made belongs to entry i of sources. The reordering below relies on this.
        made.push_back(edge);
        // every new edge must carry its source's names
        if (FAILED(loft::JMCopyEntityMoniker(source, edge, domain, featureId)))
            return TB_REPORT(E_FAIL, "an edge's names could not be copied", kFunction);
    }
    // The body may report its edges in another order than they were added. If it lists the second
    // made edge, then the first, then the third, sources a, b, c become b, a, c, so that list
    // entry i is the source of wire edge i.
    std::vector<int> wireEdges;
    if (pf::BodyAskEdges(body, wireEdges)) return E_FAIL;
    std::vector<int> ordered;
    for (int e : wireEdges) {
        const auto it = std::find(made.begin(), made.end(), e);
        if (it == made.end()) return E_FAIL;
        ordered.push_back(sources[static_cast<size_t>(it - made.begin())]);
    }
    edges->Clear();
    for (int e : ordered) edges->Add(e);
    *wire = held.Release();
    return S_OK;
}

namespace sweep {
namespace {

constexpr int kOwnFailure = 3;
// Written into the face records and the edge records alike.
constexpr double kMatchTolerance = 1e-5;
constexpr int kDebugJournals = 5;

// The other vertex of the edge, or 0 when it does not touch the vertex.
int otherVertex(int edge, int vertex) {
    // For an edge closed on one vertex the answer is that same vertex, so a walk along the path
    // stays where it is.
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v)) return 0;
    if (v[0] == vertex) return v[1];
    if (v[1] == vertex) return v[0];
    return 0;
}

bool startsAt(int edge, int vertex) {
    int v[2] = {0, 0};
    return pf::EdgeAskVertices(edge, v) == GM_ERR_OK && v[0] == vertex;
}

// The direction the edge runs in at the point (its curve's tangent turned
// by the edge's sense); false when it cannot be found.
bool directionAt(int edge, const tagGPosition& at, tagGVector* direction) {
    int curve = 0, cls = 0;
    GM_logical_t sense = 1;
    if (pf::EdgeAskGeometry(edge, false, &curve, &cls, nullptr, nullptr, &sense) || !curve) return false;
    double t = 0;
    tagGPosition p{};
    if (pf::CurveParameterOf(curve, at, &t) || pf::CurveEvalWithTangent(curve, t, &p, direction)) return false;
    if (!sense) *direction = McMakeVector(-direction->x, -direction->y, -direction->z);
    return true;
}

// Whether two coincident edges run the same way (their directions at the
// middle of the first agree).
bool sameSense(int a, int b) {
    // The dot product must be above zero, so directions at right angles, or a direction that
    // cannot be found, count as not the same.
    double m[3];
    if (pf::EdgeMidPoint(a, m)) return false;
    const tagGPosition mid{m[0], m[1], m[2]};
    tagGVector da{}, db{};
    return directionAt(a, mid, &da) && directionAt(b, mid, &db) && McDotProduct(da, db) > 0;
}

}  // namespace

// Walks the path from the vertex nearest the profile and rewrites the edges in the order met,
// moving the parallel list in step. With e0 from P1 to P2, e1 from P0 to P1 and the profile at P0,
// the walk takes e1 and then e0, and members m0, m1 become m1, m0. Both lists are written only
// after the whole walk has succeeded, so a failure leaves them as they were.
int OrderPathEdgesFromProfile(int count, int* edges, TAG_LIST* parallel, const SweepProfilePlane* plane) {
    if (count < 1 || !edges || !plane) return kOwnFailure;
    // The untouched input order is needed to find each edge's index, and with it the matching
    // member of the parallel list.
    const std::vector<int> original(edges, edges + count);
    std::vector<int> members;
    if (parallel)
        for (int i = 0; i < parallel->Count(); ++i) members.push_back((*parallel)[i]);
    int vertex = 0;
    if (int err = JMGetPathVertexNearestProfile(count, edges, *plane, &vertex)) return err;
    std::vector<int> ordered, orderedMembers;
    int previous = 0;
    while (static_cast<int>(ordered.size()) < count && vertex) {
        std::vector<int> atVertex;
        if (int err = pf::VertexAskEdges(vertex, atVertex)) return err;
        // only the path's own edges count
        std::erase_if(atVertex,
                      [&](int e) { return std::find(original.begin(), original.end(), e) == original.end(); });
        int next = 0;
        // An edge that starts at the vertex is preferred, as it runs away from the profile.
        for (int e : atVertex)
            if (e != previous && startsAt(e, vertex)) {
                next = e;
                break;
            }
        if (!next) {
            // No edge starts here, so one that runs against the walk is accepted if the choice is
            // clear: the only edge at the vertex, or the one of two that was not just walked.
            if (atVertex.size() == 1) next = atVertex.front();
            else if (atVertex.size() == 2 && (atVertex[0] == previous || atVertex[1] == previous))
                next = atVertex[0] == previous ? atVertex[1] : atVertex[0];
        }
        // The walk has reached an open end or a vertex where the choice is not clear. The count
        // check after the loop decides whether that is a failure.
        if (!next || next == previous) break;
        if (!ordered.empty() && next == ordered.front()) break;  // round a closed path
        const auto at = std::find(original.begin(), original.end(), next);
        if (at == original.end()) return kOwnFailure;
        if (parallel) {
            const size_t index = static_cast<size_t>(at - original.begin());
            if (index >= members.size()) return kOwnFailure;
            orderedMembers.push_back(members[index]);
        }
        ordered.push_back(next);
        vertex = otherVertex(next, vertex);
        previous = next;
    }
    // A short walk means that the edges do not form one chain from the start vertex. A single edge
    // has no order to find, so it is kept even when the walk took nothing.
    if (count > 1 && static_cast<int>(ordered.size()) < count) return kOwnFailure;
    if (count == 1 && ordered.empty()) ordered = original;
    std::copy(ordered.begin(), ordered.end(), edges);
    if (parallel && !orderedMembers.empty()) {
        parallel->Clear();
        for (int m : orderedMembers) parallel->Add(m);
    }
    return GM_ERR_OK;
}

// Makes a deep copy in which an edge that has a token recorded in its attribute is replaced by
// that token, while the others keep their own tag. The caller owns the copy. A negative count in
// the source is treated as zero.
int CopyFaceToEdgeMapWithTokens(const tagJMFaceToEdgeMap* map, tagJMFaceToEdgeMap** copy) {
    *copy = nullptr;
    if (!map) return E_POINTER;
    auto* out = new (std::nothrow) tagJMFaceToEdgeMap();
    if (!out) return E_OUTOFMEMORY;
    const size_t n = static_cast<size_t>(std::max(map->count, 0));
    // One spare, zeroed element keeps the arrays valid for an empty map too.
    out->faces = new (std::nothrow) int[n + 1]();
    out->edgeCounts = new (std::nothrow) int[n + 1]();
    out->edges = new (std::nothrow) int*[n + 1]();
    if (!out->faces || !out->edgeCounts || !out->edges) {
        JMDeleteFaceToEdgeMap(&out);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        const int m = std::max(map->edgeCounts[i], 0);
        out->edges[i] = new (std::nothrow) int[static_cast<size_t>(m) + 1]();
        if (!out->edges[i]) {
            JMDeleteFaceToEdgeMap(&out);
            return E_OUTOFMEMORY;
        }
        out->faces[i] = map->faces[i];
        out->edgeCounts[i] = m;
        // The count grows only once a row is allocated, so a copy abandoned halfway counts only
        // rows that exist.
        out->count = static_cast<int>(i) + 1;
        for (int k = 0; k < m; ++k) {
            const int edge = map->edges[i][k];
            int recorded = 0;
            out->edges[i][k] = JMAttributeHasTokenAttribute(edge, nullptr, &recorded) == 0 && recorded ? recorded : edge;
        }
    }
    *copy = out;
    return 0;
}

// The two vectors are read as pairs by index, and a pair matches in either order.
bool IsEdgePairListed(int a, int b, const std::vector<int>& first, const std::vector<int>& second) {
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        if ((first[i] == a && second[i] == b) || (first[i] == b && second[i] == a)) return true;
    return false;
}

// Appends the coincident pairs to the three vectors, which stay the same length. Returns true when
// each edge of a has a partner in b, so an empty a also gives true, while edges of b without a
// partner do not matter.
bool MatchCoincidentEdges(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>* aEdges,
                          std::vector<int>* bEdges, std::vector<int>* types) {
    bool all = true;
    for (int ea : a) {
        bool found = false;
        for (int eb : b) {
            // Coincidence is asked both ways round, since the test may hold from one edge only,
            // such as when one is shorter than the other.
            if (!AreEdgesCoincident(ea, eb, nullptr) && !AreEdgesCoincident(eb, ea, nullptr)) continue;
            // Set before the duplicate check, so a pair listed earlier through another face still
            // counts as a match for this edge.
            found = true;
            if (IsEdgePairListed(ea, eb, *aEdges, *bEdges)) continue;
            aEdges->push_back(ea);
            bEdges->push_back(eb);
            types->push_back(sameSense(ea, eb) ? GM_boolean_match_same : GM_boolean_match_same_repeated);
        }
        if (!found) all = false;
    }
    return all;
}

bool MatchFaceEdges(int a, int b, std::vector<int>* aEdges, std::vector<int>* bEdges, std::vector<int>* types) {
    std::vector<int> ea, eb;
    if (pf::FaceAskEdges(a, ea) || pf::FaceAskEdges(b, eb)) return false;
    return MatchCoincidentEdges(ea, eb, aEdges, bEdges, types);
}

// Looks at the target's faces around the given edges and collects those that touch the tool face,
// adding their coincident edges to pairs. Single becomes true only when exactly one face was found
// and its edge matching was complete. Pairs is added to and not cleared, as the caller gathers it
// over several tool faces.
int CollectTouchingFaces(int toolFace, int target, const int* edges, int edgeCount, std::vector<int>* faces,
                         bool* single, MatchedEdges* pairs) {
    faces->clear();
    *single = false;
    if (pf::DebugFlag(kDebugJournals)) pf::JournalWireInputs({toolFace}, "thisface");
    bool allMatched = true;
    for (int k = 0; k < edgeCount; ++k) {
        int body = 0;
        // The edge must belong to the target body, because only its faces can be matched with the
        // tool. Zero tags and edges of other bodies are passed over.
        if (!edges[k] || pf::EdgeAskBody(edges[k], &body) || body != target) continue;
        std::vector<int> around;
        if (int err = pf::EdgeAskFaces(edges[k], around)) return err;
        for (int g : around) {
            // Neighbouring edges share faces, so the same face can turn up again. Taking it twice
            // would make single false.
            if (std::find(faces->begin(), faces->end(), g) != faces->end()) continue;
            // The test is tried from both faces. The one it succeeds from comes first in the
            // matching, so it is that face's edges that must all find a partner.
            if (CheckFaceVertexTangency(toolFace, g)) {
                faces->push_back(g);
                // The matching call stands before the && so that it still runs, and still records
                // its pairs, after an earlier face has failed to match fully.
                allMatched = MatchFaceEdges(toolFace, g, &pairs->tool, &pairs->part, &pairs->types) && allMatched;
            } else if (CheckFaceVertexTangency(g, toolFace)) {
                faces->push_back(g);
                allMatched = MatchFaceEdges(g, toolFace, &pairs->part, &pairs->tool, &pairs->types) && allMatched;
            }
        }
    }
    *single = faces->size() == 1 && allMatched;
    return GM_ERR_OK;
}

// Turns the touching faces and their coincident edges into one array of match records for the
// boolean. If nothing matches, it succeeds and leaves the record untouched, so the caller should
// set it up beforehand.
int BuildBooleanMatchRecords(const tagJMFaceToEdgeMap* copy, int target, GM_boolean_match_topol_t* record) {
    if (!copy || !record) return GM_ERR_OK;
    std::vector<GM_boolean_match_t> records;
    // Shared by the whole loop, so an edge pair met through two neighbouring tool faces is listed
    // once.
    MatchedEdges pairs;
    for (int i = 0; i < copy->count; ++i) {
        std::vector<int> faces;
        bool single = false;
        if (int err = CollectTouchingFaces(copy->faces[i], target, copy->edges[i], copy->edgeCounts[i], &faces,
                                           &single, &pairs))
            return err;
        for (int g : faces)
            records.push_back(GM_boolean_match_t{1, g, copy->faces[i],
                                                 single ? GM_boolean_match_same : GM_boolean_match_coincident,
                                                 kMatchTolerance});
    }
    // Edge records follow the face records: two touching faces and three edge pairs give five
    // records in all.
    for (size_t k = 0; k < pairs.tool.size(); ++k)
        records.push_back(GM_boolean_match_t{1, pairs.tool[k], pairs.part[k], pairs.types[k], kMatchTolerance});
    if (records.empty()) return GM_ERR_OK;
    void* block = nullptr;
    // The array comes from the kernel's allocator and passes to the record, so it must outlive
    // this function and is not freed here.
    if (int err = pf::MemoryAlloc(sizeof(GM_boolean_match_t) * records.size(), &block)) return err;
    std::copy(records.begin(), records.end(), static_cast<GM_boolean_match_t*>(block));
    record->n_matches = static_cast<int>(records.size());
    record->matches = static_cast<GM_boolean_match_t*>(block);
    return GM_ERR_OK;
}

}  // namespace sweep
