// One loft cross section: construction and release, the accessors, the
// ordered fins and vertices, reversal, the wire form and the body setter.
#include "loft/LoftCrossSection.h"

#include <algorithm>
#include <cstring>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/LoftEdgeOps.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftBodyQueries.h"

namespace {

// The oriented start and end of a fin: its edge's vertices, swapped for a
// negative fin. An edge of a wire (no fin) runs from its first vertex.
int finEnds(int fin, int* start, int* end) {
    int edge = 0;
    // GetOrderedFins puts an edge tag in the list where the first-fin enquiry gave 0, so the tag
    // is tested for being an edge before any fin enquiry is made on it.
    if (pf::IsOfClass(fin, GM_CLASS_edge)) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(fin, v)) return err;
        *start = v[0];
        *end = v[1];
        return GM_ERR_OK;
    }
    if (int err = pf::FinAskEdge(fin, &edge)) return err;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge, v)) return err;
    // A negative fin runs against its edge. For an edge from vertex 5 to vertex 9, a positive fin
    // gives start 5 and end 9, a negative one start 9 and end 5.
    bool positive = true;
    if (int err = pf::FinIsPositive(fin, &positive)) return err;
    *start = positive ? v[0] : v[1];
    *end = positive ? v[1] : v[0];
    return GM_ERR_OK;
}

// Chains fins (or wire edges) head to tail: each next one starts where the
// one before ends.
bool chainHeadToTail(const TAG_LIST& fins, TAG_LIST& chained) {
    // Works on a copy, so the caller's list keeps its order. The first entry stays first, so for
    // an open chain it must be the head: the search extends the chain from its end and does not
    // add before its start.
    std::vector<int> rest = pf::TagsOf(fins);
    if (rest.empty()) return false;
    chained.AddNoCheck(rest.front());
    rest.erase(rest.begin());
    int s = 0, e = 0;
    if (finEnds(chained[0], &s, &e)) return false;
    // Each pass moves one entry from rest to chained, or the function fails, so the loop ends.
    // With fins 1-2, 3-1 and 2-3, the end is 2 after the first entry; the next pass skips 3-1 and
    // takes 2-3, and the last takes 3-1.
    while (!rest.empty()) {
        bool found = false;
        for (size_t i = 0; i < rest.size() && !found; ++i) {
            int s2 = 0, e2 = 0;
            if (finEnds(rest[i], &s2, &e2)) return false;
            if (s2 == e) {
                chained.AddNoCheck(rest[i]);
                e = e2;
                // Erasing shifts the later entries down, which does no harm because found ends the
                // inner loop before another index is read.
                rest.erase(rest.begin() + (std::ptrdiff_t)i);
                found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

// ---- construction and release -------------------------------------------------------

JMLoftCrossSection::JMLoftCrossSection() = default;

JMLoftCrossSection::~JMLoftCrossSection() {
    // Clear leaves the token and loop fin lists alone, so they are destroyed separately below.
    Clear();
    faceTokens.Destroy();
    tokenFaces.Destroy();
    orderedEdges.Destroy();
    loopFins.Destroy();
}

int JMLoftCrossSection::Clear() {
    orderedEdges.Destroy();
    // This cache comes from the kernel's allocator in GetOrderedFins and must go back to it,
    // unlike the new[] arrays below.
    if (orderedFinCache) pf::MemoryFree(orderedFinCache);
    orderedFinCache = nullptr;
    delete[] vertexDirections;
    vertexDirections = nullptr;
    vertexDirectionCount = 0;
    if (tangentFaces) {
        // The section holds the tangent faces and not their sheets, so each owned sheet is found
        // through its face. This has to come before the face array is deleted.
        if (ownsTangentBodies) {
            for (int i = 0; i < tangentCount; ++i) {
                int body = 0;
                if (tangentFaces[i] && pf::FaceAskBody(tangentFaces[i], &body) == GM_ERR_OK && body) pf::Delete(body);
            }
        }
        delete[] tangentFaces;
        tangentFaces = nullptr;
    }
    delete[] tangentEdges;
    tangentEdges = nullptr;
    tangentCount = 0;
    if (workingBody) pf::DeleteIfAlive(workingBody);
    workingBody = 0;
    if (faceSheetBody) pf::DeleteIfAlive(faceSheetBody);
    faceSheetBody = 0;
    return 0;
}

// ---- accessors ---------------------------------------------------------------------------

int JMLoftCrossSection::GetWorkingBody() { return faceSheetBody && closed ? faceSheetBody : workingBody; }

// Uses the same test as GetWorkingBody, so that the vertex returned belongs to the body returned
// there. Change the two together.
int JMLoftCrossSection::GetWorkingOrigin() const {
    return faceSheetBody && closed ? faceBodyOriginVertex : originVertex;
}

int JMLoftCrossSection::GetEdges(TAG_LIST* out) const {
    if (faceSheetBody && orderedEdges.Count() > 0) {
        // This branch replaces what the caller's list held, while the working body branch adds to
        // it.
        out->Destroy();
        out->AddList(orderedEdges);
        return 1;
    }
    std::vector<int> edges;
    const int err = pf::AskTopolOfClass(workingBody, GM_CLASS_edge, edges);
    for (int e : edges) out->Add(e);
    return err;
}

int JMLoftCrossSection::ComputeStartPoint(tagGPosition* out) const {
    int edge = 0;
    // The point comes from the low end of the curve interval of the body's first edge. The result
    // is 1 for success and 0 for failure, the reverse of the kernel error convention.
    if (pf::BodyAskFirstEdge(workingBody, &edge) || !edge) return 0;
    int curve = 0;
    GM_interval_t iv{};
    if (pf::EdgeAskCurve(edge, &curve) || pf::EdgeFindInterval(edge, &iv)) return 0;
    return pf::CurveEval(curve, iv.value[0], out) == GM_ERR_OK ? 1 : 0;
}

int JMLoftCrossSection::ComputePlanePoint(tagGPosition* out) const {
    if (pointSection) {
        *out = startPoint;
        return 1;
    }
    std::vector<int> edges;
    // An empty edge list stops here, so the sample count is at least 16 when the sums are divided
    // by it.
    if (pf::AskTopolOfClass(workingBody, GM_CLASS_edge, edges) || edges.empty()) return 0;
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int e : edges) {
        int curve = 0;
        GM_interval_t iv{};
        if (pf::EdgeAskCurve(e, &curve) || pf::EdgeFindInterval(e, &iv)) return 0;
        // The high end of the interval is left out, so a vertex shared by consecutive edges
        // running the same way is sampled once. For an interval from 0 to 8 the samples lie at 0,
        // 0.5 and so on up to 7.5. Every edge gets 16 samples, so a short edge weighs as much as a
        // long one.
        for (int k = 0; k < 16; ++k) {
            tagGPosition p{};
            if (pf::CurveEval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * k / 16.0, &p)) return 0;
            sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
            ++n;
        }
    }
    *out = tagGPosition{sum[0] / n, sum[1] / n, sum[2] / n};
    return 1;
}

// ---- order along the section --------------------------------------------------------

int* JMLoftCrossSection::GetOrderedFins(bool makePositive) {
    const int m = orderedEdges.Count();
    // The order is worked out once and kept until Clear frees it. The makePositive flag acts on
    // the call that builds the cache; later calls just copy the cached tags.
    if (!orderedFinCache) {
        if (m < 1) return nullptr;
        void* block = nullptr;
        if (pf::MemoryAlloc(sizeof(int) * (size_t)m, &block) || !block) return nullptr;
        int* cache = static_cast<int*>(block);
        TAG_LIST fins, chained;
        bool ok = true;
        if (faceSheetBody && orderedEdges.Count() > 0) {
            // JMOrderFinsFromStart takes a pointer to a list it could change, so it is given a
            // copy of the ordered edges.
            TAG_LIST edges(orderedEdges);
            ok = loft::JMOrderFinsFromStart(&edges, startFin, &fins, nullptr) == S_OK;
        } else if (workingBody) {
            std::vector<int> edges;
            ok = pf::AskTopolOfClass(workingBody, GM_CLASS_edge, edges) == GM_ERR_OK;
            for (int e : edges) {
                int fin = 0;
                if (pf::EdgeAskFirstFin(e, &fin)) ok = false;
                fins.Add(fin ? fin : e);  // a wire's edge stands for its fin
            }
        }
        // The chain must hold exactly m entries, because the copy loop below indexes it modulo m.
        if (ok) ok = chainHeadToTail(fins, chained) && chained.Count() == m;
        // the first fin that starts at the start point begins the cache
        int first = -1;
        for (int i = 0; ok && i < chained.Count() && first < 0; ++i) {
            int s = 0, e = 0;
            tagGPosition p{};
            if (finEnds(chained[i], &s, &e) || pf::VertexPosition(s, &p)) ok = false;
            else if (McPositionEquals(p, startPoint)) first = i;
        }
        if (!ok || first < 0) {
            pf::MemoryFree(cache);
            return nullptr;
        }
        // Rotates the chain so that it begins at the start point. With m of 4 and first of 2, the
        // cache takes entries 2, 3, 0 and 1.
        for (int i = 0; i < m; ++i) cache[i] = chained[(first + i) % m];
        // A fin is made positive by reversing the edge under it, which alters the body itself and
        // not the order in the cache. Entries that are edge tags are passed over.
        if (makePositive) {
            for (int i = 0; i < m; ++i) {
                bool positive = true;
                int edge = 0;
                if (pf::IsOfClass(cache[i], GM_CLASS_fin) && pf::FinIsPositive(cache[i], &positive) == GM_ERR_OK && !positive &&
                    pf::FinAskEdge(cache[i], &edge) == GM_ERR_OK)
                    pf::EdgeReverse(edge);
            }
        }
        // Stored after every check has passed, so a failed call leaves the cache null and the next
        // call tries again.
        orderedFinCache = cache;
    }
    // The caller frees what it gets, so it is handed its own block and the cached one stays with
    // the section.
    void* copy = nullptr;
    if (pf::MemoryAlloc(sizeof(int) * (size_t)m, &copy) || !copy) return nullptr;
    std::memcpy(copy, orderedFinCache, sizeof(int) * (size_t)m);
    return static_cast<int*>(copy);
}

int JMLoftCrossSection::GetNextVertex(int vertex, int* outEdge, int* outFin) {
    const int body = GetWorkingBody();
    int type = 0;
    if (pf::BodyAskType(body, &type)) return 0;
    if (type == kLoftBodySheet) {
        TAG_LIST edges(orderedEdges), fins;
        // The fins are ordered afresh on each call, so a walk round a sheet repeats this work for
        // every vertex.
        if (loft::JMOrderFinsFromStart(&edges, startFin, &fins, nullptr) != S_OK) return 0;
        for (int i = 0; i < fins.Count(); ++i) {
            int s = 0, e = 0;
            if (finEnds(fins[i], &s, &e)) return 0;
            if (s == vertex) {
                if (outEdge) pf::FinAskEdge(fins[i], outEdge);
                if (outFin) *outFin = fins[i];
                return e;
            }
        }
        return 0;
    }
    // On a wire the next vertex is the far end of an edge that starts at this one. At the last
    // vertex of an open wire no edge starts, and the 0 returned ends the caller's walk.
    if (type == kLoftBodyWire) {
        std::vector<int> edges;
        std::vector<GM_logical_t> senses;  // the kernel's 1: the edge starts here
        if (pf::VertexAskOrientedEdges(vertex, edges, senses)) return 0;
        for (size_t k = 0; k < edges.size(); ++k) {
            if (!senses[k]) continue;  // the edge ends here
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(edges[k], v)) return 0;
            if (outEdge) *outEdge = edges[k];
            if (outFin) *outFin = 0;
            return v[1];
        }
        return 0;
    }
    // The single vertex follows itself, so the closed walk in GetOrderedVertices stops after
    // storing it once.
    if (type == kLoftBodyMinimum) return originVertex;
    return 0;
}

HRESULT JMLoftCrossSection::GetOrderedVertices(int* count, int** vertices) {
    if (!count || !vertices) return E_FAIL;
    // The incoming pointer must be null or a kernel block, since it is freed here. An
    // uninitialised pointer would be passed to the kernel's free.
    if (*vertices) pf::MemoryFree(*vertices);
    *vertices = nullptr;
    std::vector<int> all;
    if (pf::BodyAskVertices(GetWorkingBody(), all)) return E_FAIL;
    if (all.empty()) return S_OK;
    void* block = nullptr;
    if (pf::MemoryAlloc(sizeof(int) * all.size(), &block) || !block) return E_OUTOFMEMORY;
    int* out = static_cast<int*>(block);
    *vertices = out;
    // The limit keeps the walk inside the block, which has room for one entry per vertex, even if
    // following the edges does not lead back to the first vertex.
    const int limit = (int)all.size();
    int stored = 0;
    int v = 0;
    if (closed) {
        v = faceSheetBody ? faceBodyOriginVertex : originVertex;
        const int first = v;
        while (v && stored < limit) {
            out[stored++] = v;
            v = GetNextVertex(v, nullptr, nullptr);
            if (v == first) break;
        }
    } else {
        bool open = false;
        int a = 0, b = 0;
        if (pf::WireIsOpen(GetWorkingBody(), &open, &a, &b)) return E_FAIL;
        v = originVertex;
        // If no edge leaves the origin, the wire runs towards it and the walk must begin at the
        // other end. With ends 4 and 7, origin 7 and edges running from 4 to 7, the walk starts at
        // 4.
        if (!GetNextVertex(v, nullptr, nullptr)) v = v == a ? b : a;
        while (v && stored < limit) {
            out[stored++] = v;
            v = GetNextVertex(v, nullptr, nullptr);
        }
    }
    *count = stored;
    return S_OK;
}

// ---- orientation -------------------------------------------------------------------

int JMLoftCrossSection::Reverse() {
    planeNormal = tagGUnitVector{-planeNormal.x, -planeNormal.y, -planeNormal.z};
    reversed = 1;
    // A point has no curves to turn, so the negated normal is its whole reversal.
    if (pointSection) return 0;
    if (int err = loft::ReverseSectionBody(workingBody)) return err;
    return faceSheetBody ? loft::ReverseSectionBody(faceSheetBody) : 0;
}

int JMLoftCrossSection::MakeFlowOutOfOrigin() {
    const int body = GetWorkingBody();
    int type = 0;
    if (pf::BodyAskType(body, &type)) return 0;
    if (type != kLoftBodyWire) return 1;
    bool open = false;
    if (pf::WireIsOpen(body, &open, nullptr, nullptr)) return 0;
    std::vector<int> edges;
    std::vector<GM_logical_t> senses;  // the kernel's 1: the edge starts here
    if (pf::VertexAskOrientedEdges(GetWorkingOrigin(), edges, senses) || edges.empty()) return 0;
    // On a closed wire an edge that already starts at the origin is preferred as the pattern for
    // the rest. If the first edge ends there, the second is taken, so senses of 0 and 1 choose
    // edges[1].
    if (!open) {
        const int edge = !senses[0] && edges.size() > 1 ? edges[1] : edges[0];
        return pf::EdgePropagateOrientation(edge) == GM_ERR_OK ? 1 : 0;
    }
    // At the end of an open wire there is no second edge to choose, so an edge that runs into the
    // origin is reversed before its direction is propagated.
    if (!senses[0] && pf::EdgeReverse(edges[0])) return 0;
    return pf::EdgePropagateOrientation(edges[0]) == GM_ERR_OK ? 1 : 0;
}

// ---- sheet and wire forms --------------------------------------------------------------

HRESULT JMLoftCrossSection::MakeWireBody(bool* inside, int, unsigned long type) {
    int err = GM_ERR_OK;
    // The working body is converted first because the branch below may copy it, and that copy has
    // to be the wire.
    if (workingBody) err = loft::SheetBodyToWireBody(workingBody);
    if (faceSheetBody) {
        if (type == 109 && inside && *inside) {
            // The copy is made before the old face sheet is deleted, so a failed copy leaves
            // faceSheetBody as it was.
            int copy = 0;
            err = pf::Copy(workingBody, &copy);
            if (!err) {
                // the replaced face sheet body is the section's own: delete it
                pf::DeleteIfAlive(faceSheetBody);
                faceSheetBody = copy;
            }
        } else {
            err = loft::SheetBodyToWireBody(faceSheetBody);
        }
    }
    if (err) {
        TB_KERNEL_REPORT(err, "the section could not be made a wire", "JMLoftCrossSection::MakeWireBody");
        return E_FAIL;
    }
    return S_OK;
}

// ---- the body setter ---------------------------------------------------------------------

HRESULT JMLoftCrossSection::SetCrossSection(int body, int copy, unsigned long, unsigned long) {
    if (!body) return S_OK;
    // The body passed in must not be one the section already holds, because Clear deletes those
    // before the copy or the assignment.
    Clear();
    if (copy) {
        if (pf::Copy(body, &workingBody)) return E_FAIL;
    } else {
        // Without the copy flag the section takes the body over, and a later Clear or the
        // destructor deletes it.
        workingBody = body;
    }
    HRESULT hr = S_OK;
    int type = 0;
    if (pf::BodyAskType(workingBody, &type)) {
        hr = E_FAIL;
    } else if (type == kLoftBodyMinimum) {
        std::vector<int> vertices;
        if (pf::BodyAskVertices(workingBody, vertices) || vertices.size() != 1 ||
            pf::VertexPosition(vertices[0], &startPoint)) {
            hr = E_FAIL;
        } else {
            planePoint = startPoint;
            originVertex = vertices[0];
            pointSection = 1;
            singlePeriodicEdge = 1;
        }
    } else {
        int edge = 0;
        std::vector<int> edges;
        TAG_LIST scratch;
        bool open = false;
        int a = 0, b = 0;
        // The conditions run from left to right: a wire is oriented along its first edge before
        // its edges are collected and chained. On a failure the body stays in the section until
        // Clear.
        if (pf::BodyAskFirstEdge(workingBody, &edge) || !edge || pf::EdgeAskFirstFin(edge, &startFin) ||
            (type == kLoftBodyWire && pf::EdgePropagateOrientation(edge)) ||
            pf::AskTopolOfClass(workingBody, GM_CLASS_edge, edges)) {
            hr = E_FAIL;
        } else {
            for (int e : edges) scratch.Add(e);
            // Two result conventions meet here: the two Compute methods give 0 on failure and are
            // negated, while WireIsOpen gives a nonzero error.
            if (pf::ExtractEdgeChain(&scratch, &orderedEdges, 1, McGetDistanceTolerance()) < 1 ||
                !ComputeStartPoint(&startPoint) || !ComputePlanePoint(&planePoint) ||
                pf::WireIsOpen(workingBody, &open, &a, &b)) {
                hr = E_FAIL;
            } else {
                int v[2] = {0, 0};
                if (pf::EdgeAskVertices(edge, v) == GM_ERR_OK) originVertex = v[0];
                // Yes is S_OK and no is S_FALSE, and neither is negative, so a negative value
                // means failure and the yes has to be tested by comparing with S_OK.
                const HRESULT periodic = JMIsCrossSectionPeriodic(workingBody);
                if (periodic < 0) hr = E_FAIL;
                singlePeriodicEdge = periodic == S_OK ? 1 : 0;
                closed = open ? 0 : 1;
                if (open) singlePeriodicEdge = 0;
            }
        }
    }
    pf::DebugCheckBody(workingBody, "scs_wire.kxt");
    return hr;
}

// ---- free functions --------------------------------------------------------------------

namespace loft {

int ReverseSectionBody(int body) {
    int type = 0;
    if (int err = pf::BodyAskType(body, &type)) return err;
    if (type == kLoftBodyWire) {
        int edge = 0;
        if (int err = pf::BodyAskFirstEdge(body, &edge)) return err;
        // One edge is turned and the others follow by propagation. A wire running a to b to c
        // first has its edge turned to b to a, then the other becomes c to b.
        if (int err = pf::EdgeReverse(edge)) return err;
        return pf::EdgePropagateOrientation(edge);
    }
    if (type == kLoftBodySheet) return pf::BodyReverseOrientation(body);
    return GM_ERR_OK;
}

int SheetBodyToWireBody(int sheet) {
    std::vector<int> faces, edges;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    // A body without faces is taken to be a wire already, so a second call changes nothing.
    if (faces.empty()) return GM_ERR_OK;
    if (int err = pf::BodyAskEdges(sheet, edges)) return err;
    int boundary = 0;
    bool positive = true;
    for (int e : edges) {
        std::vector<int> fins;
        if (int err = pf::EdgeAskFins(e, fins)) return err;
        // An edge with a single fin borders one face and so lies on the boundary. Its sense is
        // read now because the fin goes when its face is deleted.
        if (fins.size() == 1) {
            boundary = e;
            if (int err = pf::FinIsPositive(fins[0], &positive)) return err;
            break;
        }
    }
    for (int f : faces)
        if (int err = pf::FaceDeleteFromSheet(f)) return err;
    if (!boundary) return GM_ERR_OK;
    // A negative fin means the loop ran against this edge, so the edge is reversed before its
    // direction is spread along the wire.
    if (!positive)
        if (int err = pf::EdgeReverse(boundary)) return err;
    return pf::EdgePropagateOrientation(boundary);
}

int AreEntitiesOnSeveralBodies(const TAG_LIST& entities) {
    std::vector<int> bodies;
    for (int i = 0; i < entities.Count(); ++i) {
        const int b = pf::GetOwningBody(entities[i]);
        // Each owning body is kept once, so entities on bodies 3, 3 and 8 leave two entries and
        // give 1. An empty list gives 0.
        if (std::find(bodies.begin(), bodies.end(), b) == bodies.end()) bodies.push_back(b);
    }
    return bodies.size() > 1 ? 1 : 0;
}

}  // namespace loft
