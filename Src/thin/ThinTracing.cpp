// Tracing the new boundaries of the thick faces that meet a cap: wires of
// the side edges cut off at their hits, of the cap intersections and of runs
// of the faces' other interior edges are joined end to end into closed
// wires, and each closed wire replaces the geometry of a boundary loop of a
// copy of the face (edges split or merged until the counts agree, curves
// and points detached and the wire's attached).
#include <entlist/taglist.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "thin/ThinFeature.h"

namespace {

// Also the answer for a distance that cannot be measured, so that such a pair loses against any
// measured one.
constexpr double kFar = std::numeric_limits<double>::max();
constexpr double kChainTolerance = 1e-5;  // ends of a traced wire's edges meet within this
constexpr const char* kTracingScope = "thin face tracing";

// A which of 0 asks for the start and 1 for the end. Ring edges have no vertices and give an
// error, which the callers take as having no end to compare, not as a failure.
int VertexPositionOf(int edge, int which, tagGPosition* p) {
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    if (!v[which]) return kThinStatusMalformed;
    return pf::VertexPosition(v[which], p);
}

// Turns the new edge round unless it runs with the fin of the edge it
// stands for: for a positive fin its start lies at the edge's start or its
// end at the edge's end; for a negative fin the other way round.
int OrientAgainstFin(int newEdge, int edge, bool positive) {
    tagGPosition ns{}, ne{}, es{}, ee{};
    if (VertexPositionOf(newEdge, 0, &ns) || VertexPositionOf(newEdge, 1, &ne) || VertexPositionOf(edge, 0, &es) ||
        VertexPositionOf(edge, 1, &ee))
        return GM_ERR_OK;  // a ring edge has no ends to compare
    using tb::frame::IsSamePosition;
    // One matching end is enough, because the other has usually moved to the cap. A side edge from
    // z = 0 to z = 10 with its wire from 0 to 12 keeps its direction for a positive fin. For a
    // negative fin neither cross pair matches, so the wire is turned to run from 12 to 0, the way
    // the loop passes it.
    const bool keep = positive ? (IsSamePosition(ns, es) || IsSamePosition(ne, ee))
                               : (IsSamePosition(ne, es) || IsSamePosition(ns, ee));
    return keep ? GM_ERR_OK : pf::EdgeReverse(newEdge);
}

// Entries of 0 are empty places in the list; 0 as the result says that nothing is left.
int FirstValid(const TAG_LIST& l) {
    for (int i = 0; i < l.Count(); ++i)
        if (l[i]) return l[i];
    return 0;
}

// A fin that is its own successor around the edge is the only one there, so the edge borders a
// single face. If the query fails the fin counts as not laminar.
bool IsLaminarFin(int fin) {
    int next = 0;
    return pf::FinAskNextOfEdge(fin, &next) == GM_ERR_OK && next == fin;
}

int EdgeTypeOf(int edge) {
    GM_EDGE_type_t t{};
    return pf::EdgeAskType(edge, &t) ? 0 : t.vertex_type;
}

// The two vectors run side by side in the loop's order: edges[i] is the edge of fins[i]. Splitting
// and merging change both, so callers fetch them again after each such step.
int LoopEdges(int loop, std::vector<int>& fins, std::vector<int>& edges) {
    fins.clear();
    edges.clear();
    if (int err = pf::LoopAskFins(loop, fins)) return err;
    for (int fin : fins) {
        int edge = 0;
        if (int err = pf::FinAskEdge(fin, &edge)) return err;
        edges.push_back(edge);
    }
    return GM_ERR_OK;
}

// The marked loops of the sheet's faces, in the kernel's order.
int LoopsWith(int sheet, bool keep, std::vector<int>& loops) {
    loops.clear();
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    // Two attributes tell the loops of a traced copy apart: Mark for one whose geometry is still
    // to be replaced, Keep for one that already has its new geometry. A loop whose attribute
    // cannot be asked is left out.
    const int attdef = pf::GetAttdef(keep ? pf::Attdef::Keep : pf::Attdef::Mark);
    for (int face : faces) {
        std::vector<int> faceLoops;
        if (int err = pf::FaceAskLoops(face, faceLoops)) return err;
        for (int loop : faceLoops) {
            bool has = false;
            if (pf::EntityHasAttribute(loop, attdef, &has) == GM_ERR_OK && has) loops.push_back(loop);
        }
    }
    return GM_ERR_OK;
}

double WireToLoopDistance(int wire, int loop) {
    std::vector<int> fins, edges;
    if (LoopEdges(loop, fins, edges) || edges.empty()) return kFar;
    bool found = false;
    double d = kFar;
    if (pf::TopolRangeArray(edges, wire, &found, &d) || !found) return kFar;
    return d;
}

}  // namespace

int JMTraceThinFaceSheets(const TAG_LIST& boundaryFaces, const TAG_LIST& sideEdges, const TAG_LIST& boundaryVertices,
                          int count, ThinSideEdge* records, const std::vector<CapIntersectionWires>& capIntersections,
                          TAG_LIST* tracedSheets) {
    (void)sideEdges;
    (void)boundaryVertices;
    tb::frame::KernelCallScope scope(kTracingScope);
    TAG_LIST openWires, otherWires;
    // These two lists hold wires made here for one face at a time. The cap intersection wires come
    // from the caller and are not deleted.
    auto dropWires = [&]() {
        for (int i = 0; i < openWires.Count(); ++i) pf::DeleteIfAlive(openWires[i]);
        for (int i = 0; i < otherWires.Count(); ++i) pf::DeleteIfAlive(otherWires[i]);
        openWires.Clear();
        otherWires.Clear();
    };
    int status = GM_ERR_OK;
    // For each face the side edges become wires up to their hits, the remaining interior edges
    // become run wires, and these are traced together with the face's cap wires into a new sheet.
    // The first error stops everything, and the sheets already finished stay in tracedSheets for
    // the caller.
    for (int f = 0; f < boundaryFaces.Count() && !status; ++f) {
        const int face = boundaryFaces[f];
        if (!face) continue;
        std::vector<int> edges;
        if (pf::FaceAskEdges(face, edges)) {
            status = kThinStatusMalformed;
            break;
        }
        TAG_LIST interior;
        for (int e : edges)
            if (JMIsThinInteriorEdge(e)) interior.Add(e);
        std::vector<const ThinSideEdge*> matched;
        // One record per edge is enough; a second record of the same edge would put the same wire
        // into the trace twice.
        for (int i = 0; i < count; ++i)
            if (interior.Contains(records[i].edge) &&
                std::none_of(matched.begin(), matched.end(),
                             [&](const ThinSideEdge* r) { return r->edge == records[i].edge; }))
                matched.push_back(&records[i]);
        TAG_LIST capWires;
        for (const CapIntersectionWires& c : capIntersections)
            if (c.thickFace == face)
                for (int w = 0; w < c.wireCount; ++w) capWires.Add(c.wires[w]);
        dropWires();
        for (const ThinSideEdge* r : matched) {
            int wire = 0;
            if ((status = JMTraceSideEdgeWire(face, *r, &wire))) break;
            openWires.Add(wire);
            // What is left in the list after this loop are the interior edges that are not side
            // edges, and JMMakeLoopRunWires works on just those.
            interior.Remove(r->edge);
        }
        if (status) break;
        if ((status = JMMakeLoopRunWires(face, &interior, &otherWires))) break;
        // A face that meets no cap gives no sheet. This is known only after its side edges were
        // traced, so a side edge without a hit fails such a face as well. The wires made for it go
        // with the next face's clean-up or the one after the loop.
        if (capWires.IsEmpty()) continue;
        int sheet = 0;
        if ((status = JMTraceFaceBoundary(face, capWires, openWires, otherWires, &sheet))) break;
        tracedSheets->Add(sheet);
    }
    dropWires();
    return status;
}

int JMTraceSideEdgeWire(int face, const ThinSideEdge& record, int* wire) {
    *wire = 0;
    // Here a side edge that meets no cap becomes a failure with its own reason, since without a
    // hit there is no end to cut the wire at.
    if (record.hits.empty()) {
        JMSetThinFeatureFirstError((int)kThinErrSideEdgeMissesCap);
        return kThinStatusMalformed;
    }
    double interval[2];
    if (int err = JMSideEdgeHitInterval(record, interval)) return err;
    if (int err = pf::CurveMakeWireBody(record.curve, GM_interval_t{{interval[0], interval[1]}}, wire)) return err;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(*wire, edges)) return err;
    const int fin = JMFinOfEdgeOnFace(record.edge, face);
    // Stays true when the edge has no fin on the face, so the wire then has to run as the edge
    // does.
    bool positive = true;
    if (fin && pf::FinIsPositive(fin, &positive)) return kThinStatusMalformed;
    return edges.empty() ? kThinStatusMalformed : OrientAgainstFin(edges.front(), record.edge, positive);
}

// Groups the edges into runs that follow each other in a loop of the face and makes one wire of
// each. The edge list is used up: every edge is removed when it joins a run or turns out to have
// no fin on the face.
int JMMakeLoopRunWires(int face, TAG_LIST* edges, TAG_LIST* wires) {
    for (int start = FirstValid(*edges); start; start = FirstValid(*edges)) {
        edges->Remove(start);
        const int fin = JMFinOfEdgeOnFace(start, face);
        if (!fin) continue;
        std::vector<int> run{fin};
        auto edgeOf = [](int f) {
            int e = 0;
            return pf::FinAskEdge(f, &e) ? 0 : e;
        };
        // Grows the run forward from the start edge, then backward below, as long as the
        // neighbour's edge is still in the list. In a loop of edges 1 to 6 with 2, 3 and 4 listed
        // and 3 as the start, 4 is added, 5 stops it, and going back adds 2. The fins end up in
        // loop order.
        for (int f = 0; pf::FinAskNextInLoop(run.back(), &f) == GM_ERR_OK && f != fin && edges->Contains(edgeOf(f));) {
            edges->Remove(edgeOf(f));
            run.push_back(f);
        }
        for (int f = 0;
             pf::FinAskPreviousInLoop(run.front(), &f) == GM_ERR_OK && f != run.back() && edges->Contains(edgeOf(f));) {
            edges->Remove(edgeOf(f));
            run.insert(run.begin(), f);
        }
        int loop = 0;
        std::vector<int> loopFins;
        if (int err = pf::FinAskLoop(fin, &loop)) return err;
        if (int err = pf::LoopAskFins(loop, loopFins)) return err;
        if (run.size() == loopFins.size()) continue;  // the whole loop stays as it is
        int wire = 0;
        // The first copy creates the wire body and the later ones add to it, so a run becomes a
        // single body that can be deleted as a whole on an error.
        for (int f : run) {
            int edge = 0;
            if (int err = JMCopyFinToWire(&wire, f, &edge, true)) {
                pf::DeleteIfAlive(wire);
                return err;
            }
        }
        wires->Add(wire);
    }
    return GM_ERR_OK;
}

// Marks the loops to replace, copies the face with its marks, traces closed wires, gives the
// marked loops their geometry, and builds a fresh face if some marked loop got no wire. The
// caller's face only carries marks for a short time and keeps its geometry. *sheet is set only
// when everything succeeded; otherwise it is 0.
int JMTraceFaceBoundary(int face, const TAG_LIST& capIntersectionWires, const TAG_LIST& openOffsetWires,
                        const TAG_LIST& otherOffsetWires, int* sheet) {
    *sheet = 0;
    TAG_LIST capEdges, openEdges, otherEdges;
    if (int err = JMCollectFaceEdges(&capEdges, capIntersectionWires)) return err;
    if (int err = JMCollectFaceEdges(&openEdges, openOffsetWires)) return err;
    if (int err = JMCollectFaceEdges(&otherEdges, otherOffsetWires)) return err;
    if (pf::DebugFlag(3)) {
        pf::DebugSaveEntityList(pf::TagsOf(capEdges), "CapFaceIntWires");
        pf::DebugSaveEntityList(pf::TagsOf(openEdges), "OpenOffsetWires");
        pf::DebugSaveEntityList(pf::TagsOf(otherEdges), "OtherOffsetWires");
    }
    // the loops that end at the sheet's boundary are the ones to replace
    std::vector<int> loops;
    if (int err = pf::FaceAskLoops(face, loops)) return err;
    for (int loop : loops) {
        std::vector<int> fins;
        if (int err = pf::LoopAskFins(loop, fins)) return err;
        // One edge without a neighbouring face is enough to mark the whole loop. Marking must
        // precede the copy, because the copy's loops are found again only through the attribute.
        if (std::any_of(fins.begin(), fins.end(), IsLaminarFin))
            if (int err = JMSetThinMark(loop)) return err;
    }
    int copy = 0;
    const int copied = pf::FaceMakeSheetBody({face}, &copy);
    // the copy carries the marks; the face itself keeps none
    for (int loop : loops) pf::DeleteAttribs(loop, pf::GetAttdef(pf::Attdef::Mark));
    if (copied) return copied;
    std::vector<int> closed;
    auto dropClosed = [&]() {
        for (int w : closed) pf::DeleteIfAlive(w);
    };
    // Each round takes its edges out of the three lists, and a round that finds none left gives no
    // wire and ends the loop.
    for (;;) {
        int wire = 0;
        if (int err = JMTraceWire(&capEdges, &openEdges, &otherEdges, &wire)) {
            pf::DeleteIfAlive(wire);
            dropClosed();
            pf::DeleteIfAlive(copy);
            return err;
        }
        if (!wire) break;
        // Starts as true so that a wire whose state cannot be asked is dropped like an open one.
        // Only closed wires can stand for a loop.
        bool open = true;
        int a = 0, b = 0;
        if (pf::WireIsOpen(wire, &open, &a, &b) == GM_ERR_OK && !open)
            closed.push_back(wire);
        else
            pf::DeleteIfAlive(wire);
    }
    if (closed.empty()) {
        JMSetThinFeatureFirstError((int)kThinErrTraceOrSew);
        pf::DeleteIfAlive(copy);
        return kThinStatusFaceCount;
    }
    std::vector<int> marked;
    if (int err = LoopsWith(copy, false, marked)) return err;
    // pairs of a marked loop and a closed wire: in order when the counts
    // agree, else each of the fewer with the nearest of the others
    std::vector<std::pair<int, int>> pairs;
    if (marked.size() == closed.size()) {
        for (size_t i = 0; i < marked.size(); ++i) pairs.emplace_back(marked[i], closed[i]);
    } else if (marked.size() < closed.size()) {
        // With one marked loop and two closed wires, the loop takes the nearer wire and the other
        // is deleted unused after the replacements. A wire once given away leaves the list, so it
        // is not used twice.
        std::vector<int> free = closed;
        for (int loop : marked) {
            auto best = std::min_element(free.begin(), free.end(), [&](int x, int y) {
                return WireToLoopDistance(x, loop) < WireToLoopDistance(y, loop);
            });
            pairs.emplace_back(loop, *best);
            free.erase(best);
        }
    } else {
        // With three marked loops and one wire, the nearest loop gets the wire. The two others
        // keep their Mark, which makes the sheet be rebuilt below without them.
        std::vector<int> free = marked;
        for (int wire : closed) {
            auto best = std::min_element(free.begin(), free.end(), [&](int x, int y) {
                return WireToLoopDistance(wire, x) < WireToLoopDistance(wire, y);
            });
            pairs.emplace_back(*best, wire);
            free.erase(best);
        }
    }
    const int markDef = pf::GetAttdef(pf::Attdef::Mark), keepDef = pf::GetAttdef(pf::Attdef::Keep);
    for (auto& [loop, wire] : pairs) {
        pf::DebugCheckBodyUnused(wire, "tracedwire");
        const int err = JMReplaceLoopGeometry(loop, wire);
        pf::DeleteIfAlive(wire);
        // The wire has just been deleted and must leave the list, or dropClosed would go over it
        // again.
        closed.erase(std::find(closed.begin(), closed.end(), wire));
        if (err) {
            dropClosed();
            pf::DeleteIfAlive(copy);
            return err;
        }
        pf::DebugCheckBodyUnused(copy, "postreplace");
        // Changing Mark to Keep records that this loop is done, so the loops still marked after
        // all pairs are the ones without a wire.
        pf::DeleteAttribs(loop, markDef);
        int attrib = 0;
        if (int e = pf::MarkEntity(loop, keepDef, &attrib)) return e;
    }
    dropClosed();
    std::vector<int> left;
    if (int err = LoopsWith(copy, false, left)) return err;
    int result = copy;
    // Loops left over still have the old boundary. They are got rid of by making a new sheet from
    // the Keep loops alone; the copy is deleted in either case, as the new body takes over as the
    // result.
    if (!left.empty()) {
        if (int err = JMMakeFaceFromKeptLoops(copy, &result)) {
            pf::DeleteIfAlive(copy);
            return err;
        }
        pf::DeleteIfAlive(copy);
    }
    int faults = 0;
    pf::CheckBody(result, &faults);
    if (faults) {
        // a traced sheet the kernel finds faults in is a tracing failure:
        // its reason, not a bare E_FAIL that would post the generic code
        JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
        pf::DeleteIfAlive(result);
        return kThinStatusBadSolid;
    }
    pf::DebugCheckBodyUnused(result, "tracesheet");
    // the marks of tracing stay on no loop
    std::vector<int> kept;
    if (LoopsWith(result, true, kept) == GM_ERR_OK)
        for (int loop : kept) pf::DeleteAttribs(loop, keepDef);
    *sheet = result;
    return GM_ERR_OK;
}

// Follows edges from end to start until the wire closes or nothing continues it. A side edge is
// the preferred start, then a cap intersection, then a run. *wire must be 0 on entry and stays 0
// when all lists are empty. On an error it may hold a partly built wire, which the caller deletes.
int JMTraceWire(TAG_LIST* capIntersectionEdges, TAG_LIST* openOffsetEdges, TAG_LIST* otherOffsetEdges, int* wire) {
    int edge = FirstValid(*openOffsetEdges);
    TAG_LIST* from = openOffsetEdges;
    if (!edge) {
        edge = FirstValid(*capIntersectionEdges);
        from = capIntersectionEdges;
    }
    if (!edge) {
        edge = FirstValid(*otherOffsetEdges);
        from = otherOffsetEdges;
    }
    if (!edge) return GM_ERR_OK;
    from->Remove(edge);
    int freeEnd = 0;
    if (int err = JMAddEdgeToWire(wire, edge, &freeEnd)) return err;
    while (freeEnd) {
        int next = 0;
        if (int err = JMFindEdgeStartingAt(freeEnd, *openOffsetEdges, *capIntersectionEdges, *otherOffsetEdges, &next))
            return err;
        if (!next) break;
        // The edge may have come from any of the three lists. Taking it out of them all also makes
        // the loop end, since each round leaves fewer edges to find.
        openOffsetEdges->Remove(next);
        capIntersectionEdges->Remove(next);
        otherOffsetEdges->Remove(next);
        if (int err = JMAddEdgeToWire(wire, next, &freeEnd)) return err;
    }
    // An open wire is not an error here; the caller asks for that and drops it. Its edges are used
    // up all the same.
    return GM_ERR_OK;
}

int JMAddEdgeToWire(int* wire, int edge, int* freeEnd) {
    *freeEnd = 0;
    if (!*wire)
        if (int err = pf::MinimumBodyCreate(wire)) return err;
    int added = 0;
    if (!pf::AddEdgeToWireBody(*wire, edge, true, false, &added)) return kThinStatusMalformed;
    if (!added) return GM_ERR_OK;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(added, v) || !v[1]) return GM_ERR_OK;
    // The number of edges at the new edge's end tells how the trace stands: 1 means a loose end to
    // go on from, 2 that it ran into an existing vertex. For a square the first three edges each
    // give 1 and the fourth gives 2, so freeEnd stays 0 and the trace is finished. Any other count
    // means a branching wire and is refused.
    const int n = pf::VertexEdgeCount(v[1]);
    if (n == 1) {
        *freeEnd = v[1];
        return GM_ERR_OK;
    }
    return n == 2 ? GM_ERR_OK : kThinStatusWireVertex;
}

// Looks only at the start of each edge, so an edge that merely ends at the vertex is not found.
// This relies on the wires having been oriented along the loop before. The order of the lists
// decides between several matches, side edges first. Finding none is a success with *edge = 0.
int JMFindEdgeStartingAt(int vertex, const TAG_LIST& openOffsetEdges, const TAG_LIST& capIntersectionEdges,
                         const TAG_LIST& otherOffsetEdges, int* edge) {
    *edge = 0;
    tagGPosition at{};
    if (int err = pf::VertexPosition(vertex, &at)) return err;
    for (const TAG_LIST* list : {&openOffsetEdges, &capIntersectionEdges, &otherOffsetEdges})
        for (int i = 0; i < list->Count(); ++i) {
            const int e = (*list)[i];
            tagGPosition start{};
            if (!e || VertexPositionOf(e, 0, &start)) continue;
            if (tb::frame::IsSamePosition(start, at)) {
                *edge = e;
                return GM_ERR_OK;
            }
        }
    return GM_ERR_OK;
}

// Adds the part of the fin's curve that belongs to its edge to the wire, creating the body if
// *wire is 0. On an error the body may already exist and is left to the caller, who also has to
// delete it when an earlier fin was added before.
int JMCopyFinToWire(int* wire, int fin, int* edge, bool orient) {
    *edge = 0;
    if (!*wire)
        if (int err = pf::MinimumBodyCreate(wire)) return err;
    int curve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (int err = pf::FinAskGeometry(fin, &curve, &interval, &sense)) return err;
    // the wire takes a curve of its own
    int copy = 0;
    if (int err = pf::Copy(curve, &copy)) return err;
    *edge = pf::ImprintCurveOnBody(*wire, copy, interval, false);
    pf::DeleteIfAlive(copy);
    if (!*edge) return kThinStatusMalformed;
    if (!orient) return GM_ERR_OK;
    int finEdge = 0;
    bool positive = true;
    if (int err = pf::FinAskEdge(fin, &finEdge)) return err;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    return OrientAgainstFin(*edge, finEdge, positive);
}

// Adds the whole loop to the wire, one edge per fin and in the loop's order. Both count and edges
// may be null. The edge array is allocated by the platform layer, so the caller must release it
// with pf::MemoryFree; for a loop without fins it is null.
int JMCopyLoopToWire(int* wire, int loop, int* count, int** edges) {
    std::vector<int> fins;
    if (int err = pf::LoopAskFins(loop, fins)) return err;
    std::vector<int> made;
    for (int fin : fins) {
        int e = 0;
        if (int err = JMCopyFinToWire(wire, fin, &e, true)) return err;
        made.push_back(e);
    }
    if (count) *count = (int)made.size();
    if (edges) {
        *edges = nullptr;
        if (!made.empty()) {
            void* block = nullptr;
            if (int err = pf::MemoryAlloc(made.size() * sizeof(int), &block)) return err;
            std::copy(made.begin(), made.end(), static_cast<int*>(block));
            *edges = static_cast<int*>(block);
        }
    }
    return GM_ERR_OK;
}

// Brings the loop to the wire's number of edges, strips it of curves and points, and gives it
// those of the wire, so the loop entity itself lives on. The wire is only read and copied from. An
// error can leave the loop half stripped, and JMTraceFaceBoundary then deletes the whole copy.
int JMReplaceLoopGeometry(int loop, int wire) {
    std::vector<int> fins, edges;
    if (int err = LoopEdges(loop, fins, edges)) return err;
    pf::EdgeResetPrecisions(edges);
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(wire, wireEdges)) return err;
    const int nw = (int)wireEdges.size();
    const int nl = (int)fins.size();
    const int wireType = nw == 1 ? EdgeTypeOf(wireEdges.front()) : 0;
    if (nw < nl) {
        // Each merge at a vertex turns two edges into one, so five edges against three in the wire
        // take two merges. The vertex is the start of the first fin, which is the edge's second
        // vertex when the fin is negative.
        for (int i = 0; i < nl - nw; ++i) {
            if (int err = LoopEdges(loop, fins, edges)) return err;
            bool positive = true;
            int v[2] = {0, 0};
            if (int err = pf::FinIsPositive(fins.front(), &positive)) return err;
            if (int err = pf::EdgeAskVertices(edges.front(), v)) return err;
            int kept = 0;
            if (int err = pf::VertexEulerMergeEdges(positive ? v[0] : v[1], &kept)) return err;
        }
        if (int err = LoopEdges(loop, fins, edges)) return err;
        // The loop is down to one edge but may still have a vertex that the wire's ring does not
        // have; merging at that vertex removes it.
        if (wireType == GM_EDGE_ring_degenerate && EdgeTypeOf(edges.front()) != GM_EDGE_ring_degenerate) {
            int v[2] = {0, 0}, kept = 0;
            if (int err = pf::EdgeAskVertices(edges.front(), v)) return err;
            if (int err = pf::VertexEulerMergeEdges(v[0], &kept)) return err;
        }
    } else if (nw > nl) {
        // The first split of a ring gives it a vertex and may leave it a single edge, so it is
        // done ahead of the counted splits.
        if (nl == 1 && EdgeTypeOf(edges.front()) == GM_EDGE_ring_degenerate &&
            EdgeTypeOf(wireEdges.front()) != GM_EDGE_ring_degenerate) {
            int vertex = 0, piece = 0;
            if (int err = pf::EdgeEulerSplit(edges.front(), &vertex, &piece)) return err;
        }
        // split until the loop has as many edges as the wire: a ring on a
        // plane face takes its first split as its one vertex, not a second edge
        for (int i = 0; i < 2 * nw + 2; ++i) {
            if (int err = LoopEdges(loop, fins, edges)) return err;
            if ((int)edges.size() >= nw) break;
            int vertex = 0, piece = 0;
            if (int err = pf::EdgeEulerSplit(edges[i % edges.size()], &vertex, &piece)) return err;
        }
    }
    // every edge of the loop runs with the loop and loses its curve; each
    // vertex (the first of one edge) loses its point
    if (int err = LoopEdges(loop, fins, edges)) return err;
    std::vector<int> vertices;
    for (size_t i = 0; i < fins.size(); ++i) {
        if (int err = JMDetachEdgeCurves(edges[i])) return err;
        bool positive = true;
        if (int err = pf::FinIsPositive(fins[i], &positive)) return err;
        // Once all edges run with the loop, the first vertex of each edge is its start in loop
        // order. The start points taken from the wire below can then be matched to the vertices by
        // index alone.
        if (!positive)
            if (int err = pf::EdgeReverse(edges[i])) return err;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[i], v)) return err;
        if (v[0]) vertices.push_back(v[0]);
    }
    if (!vertices.empty())
        if (int err = pf::VertexDetachPoints(vertices)) return err;
    // the wire's edges in chain order: their oriented curves and start points
    TAG_LIST waiting, chain;
    for (int e : wireEdges) waiting.Add(e);
    pf::ExtractEdgeChain(&waiting, &chain, 1, kChainTolerance);
    const std::vector<int> ordered = pf::TagsOf(chain);
    // Curves and points are paired by position, so every wire edge must have found its place in
    // the chain and the counts must be equal.
    if (ordered.size() != edges.size()) return kThinStatusFaceCount;
    std::vector<int> curves, points;
    for (size_t i = 0; i < ordered.size(); ++i) {
        int curve = 0, copy = 0;
        GM_logical_t sense = 1;
        if (int err = pf::EdgeAskOrientedCurve(ordered[i], &curve, &sense)) return err;
        // Copies are attached because the wire is deleted by the caller afterwards. A curve that
        // runs against its wire edge is reversed, so that the new curves all follow the chain as
        // the loop's edges do.
        if (int err = sense ? pf::Copy(curve, &copy) : pf::CurveMakeReversed(curve, &copy)) return err;
        curves.push_back(copy);
        // Takes only as many points as there are vertices. For a ring without a vertex the list
        // stays empty and nothing is attached below.
        if (points.size() < vertices.size()) {
            tagGPosition start{};
            int point = 0;
            if (int err = VertexPositionOf(ordered[i], 0, &start)) return err;
            if (int err = pf::PointCreate(start, &point)) return err;
            points.push_back(point);
        }
    }
    if (!vertices.empty())
        if (int err = pf::VertexAttachPoints(vertices, points)) return err;
    for (int e : edges)
        if (int err = JMDetachEdgeCurves(e)) return err;
    // Besides attaching, this checks the direction on each edge and reverses a curve where needed.
    return JMAttachEdgeCurves(edges.data(), curves.data(), (int)edges.size());
}

int JMMakeFaceFromKeptLoops(int sheet, int* body) {
    *body = 0;
    std::vector<int> kept, faces;
    // Loops still marked with Mark are not taken over, and so they are missing from the new face.
    if (int err = LoopsWith(sheet, true, kept)) return err;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    if (kept.empty() || faces.empty()) return kThinStatusMalformed;
    int wire = 0;
    std::vector<int> firstEdges;
    for (int loop : kept) {
        int n = 0;
        int* made = nullptr;
        // All loops go into the same wire body, the first creating it, because the face is made
        // over that one body and holes have to belong to it.
        if (int err = JMCopyLoopToWire(&wire, loop, &n, &made)) {
            pf::DeleteIfAlive(wire);
            return err;
        }
        if (n > 0) firstEdges.push_back(made[0]);
        pf::MemoryFree(made);
    }
    std::vector<int> made;
    if (firstEdges.empty()) return kThinStatusMalformed;
    // One edge is enough to name the wire. The wire body itself becomes the sheet, which is why it
    // is handed out as *body at the end.
    if (int err = pf::EdgeMakeFacesFromWire(firstEdges.front(), true, false, made)) {
        pf::DeleteIfAlive(wire);
        return err;
    }
    if (made.empty()) return kThinStatusMalformed;
    // the new face lies on a copy of the sheet's own surface
    int surface = 0;
    bool same = true;
    if (int err = pf::FaceAskOrientedSurface(faces.front(), &surface, &same)) return err;
    // The new face may already have been given a surface. It has to be taken off before the
    // sheet's surface can be put on, and it can be deleted only once nothing uses it.
    int has = 0;
    pf::FaceAskSurface(made.front(), &has);
    if (has)
        if (int err = pf::TopolDetachGeom(made.front())) return err;
    if (has) pf::DeleteIfAlive(has);
    if (int err = pf::FaceAttachSurfs({made.front()}, {surface})) return err;
    // The new face takes over the thin attributes of the sheet's first face, which the old sheet
    // would otherwise take with it when the caller deletes it.
    if (int err = JMCopyThinAttributes(made.front(), faces.front())) return err;
    *body = wire;
    return GM_ERR_OK;
}

// The list may mix faces and bodies, and each entry's class decides which query is used. Edges are
// added to what the list already holds, and entries of 0 are skipped.
int JMCollectFaceEdges(TAG_LIST* edges, const TAG_LIST& bodiesOrFaces) {
    for (int i = 0; i < bodiesOrFaces.Count(); ++i) {
        const int entity = bodiesOrFaces[i];
        if (!entity) continue;
        std::vector<int> found;
        int cls = 0;
        if (int err = pf::AskClass(entity, &cls)) return err;
        if (int err = cls == GM_CLASS_face ? pf::FaceAskEdges(entity, found) : pf::BodyAskEdges(entity, found))
            return err;
        for (int e : found) edges->Add(e);
    }
    return GM_ERR_OK;
}
