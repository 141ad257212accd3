// The cool vent's profile inputs as kernel geometry: member edges grouped into
// chains, and a chain of profile edges rebuilt as a named wire body.
#include <gmkernel/gm.h>

#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformWrap.h"
#include "plastic/CoolVent.h"

namespace {

// The vertex of the edge at the other end from `vertex` (0 for a ring edge).
int OtherVertex(const int vertices[2], int vertex) { return vertices[0] == vertex ? vertices[1] : vertices[0]; }

// Walks from `edge` through `vertex` along the wire as long as each vertex
// joins exactly two edges, moving the collected edges met on the way from
// `remaining` into `chain`; stops at `stop`. The last vertex reached.
HRESULT WalkChain(int edge, int vertex, int stop, TAG_LIST& remaining, TAG_LIST& chain, int* reached) {
    int current = edge;
    *reached = vertex;
    // A ring edge has no vertex, so a start of 0 leaves the walk at once with reached at 0.
    while (vertex) {
        std::vector<int> edges;
        if (pf::VertexAskOrientedEdges(vertex, edges) != GM_ERR_OK) return E_FAIL;
        // One edge at the vertex means the wire ends there, three or more mean it branches. Either
        // way the walk stops, and reached already names that vertex.
        if (edges.size() != 2) break;
        const int next = edges[0] == current ? edges[1] : edges[0];
        if (next == current) break;  // a closed single-edge loop
        int vertices[2] = {0, 0};
        if (pf::EdgeAskVertices(next, vertices) != GM_ERR_OK) return E_FAIL;
        current = next;
        vertex = OtherVertex(vertices, vertex);
        *reached = vertex;
        // An edge of the wire that was not collected is still walked across, only not added. With
        // edges 1 and 3 collected and 2 lying between them, 1 and 3 land in the same chain.
        if (remaining.Contains(current)) {
            remaining.Remove(current);
            chain.Add(current);
        }
        if (vertex == stop) break;
    }
    return S_OK;
}

}  // namespace

// Pools the edges of all selected elements first and only then groups them, so edges picked
// through different elements can share a chain. An element that yields no edges sets featureError
// and is passed over, and the others are still grouped. New chains are appended to whatever the
// caller's list already holds.
HRESULT JMCoolVentCollectEdgeChains(const JIDREF* elements, int count, int* featureError, VentChains& chains) {
    if (count == 0) return S_OK;
    if (!elements || count < 0) return E_INVALIDARG;
    HRESULT status = S_OK;
    TAG_LIST remaining;
    for (int i = 0; i < count; ++i) {
        ComPtr<IJTopoProxy> proxy;
        if (!elements[i].object || FAILED(pf::QueryAs(elements[i].object, proxy.ReleaseAndGetAddressOf())) || !proxy)
            return E_FAIL;
        std::vector<int> edges;
        status = pf::AskSelectionEntities(proxy.Get(), edges);
        if (FAILED(status) || edges.empty()) {
            if (featureError) *featureError = kVentErrorUnresolved;
            continue;
        }
        for (const int e : edges) remaining.Add(e);
    }
    remaining.Purge();
    // Each pass takes at least its first edge out of the pool, which is what ends the loop.
    while (remaining.ValidCount() > 0) {
        remaining.Reset();
        const int first = remaining.Next();
        remaining.Remove(first);
        TAG_LIST chain;
        chain.Add(first);
        int vertices[2] = {0, 0};
        if (pf::EdgeAskVertices(first, vertices) != GM_ERR_OK) return E_FAIL;
        // The first walk leaves through vertex 0 and aims for vertex 1. Arriving there means the
        // wire closed on itself and the chain is complete.
        int stop = vertices[1];
        int reached = 0;
        if (vertices[0]) {
            if (HRESULT hr = WalkChain(first, vertices[0], stop, remaining, chain, &reached); FAILED(hr)) return hr;
            // An open wire still has its other side to walk. Those edges are appended after the
            // first side's: starting at c in a-b-c-d-e with vertex 0 towards b, the chain reads c,
            // b, a, d, e, so its order is not end to end.
            if (reached != stop) {
                stop = reached;
                if (vertices[1])
                    if (HRESULT hr = WalkChain(first, vertices[1], stop, remaining, chain, &reached); FAILED(hr))
                        return hr;
            }
        }
        auto list = std::make_unique<TAG_LIST>();
        list->AddList(chain);
        chains.push_back(std::move(list));
        remaining.Purge();
    }
    return status;
}

// Imprints copies of the chain's curves on a minimum body, names the new edges, then strips the
// faces so that only the wire is left. A chain that comes out empty returns S_OK without writing
// body, so the caller must set it to 0 beforehand.
HRESULT JMCoolVentMakeProfileWire(const TAG_LIST& edges, IUnknown* namingContext, int featureId, int keepAsBuilt,
                                  int* body) {
    if (!namingContext || !body || edges.ValidCount() == 0) return E_INVALIDARG;
    // The chain is extracted from a copy because the caller's list is const and the extraction
    // takes a list it may change.
    TAG_LIST pool(edges);
    TAG_LIST chain;
    pf::ExtractEdgeChain(&pool, &chain, 1, McGetDistanceTolerance());
    if (chain.ValidCount() == 0) return S_OK;
    int acorn = 0;
    if (pf::MinimumBodyCreate(body) != GM_ERR_OK || !*body) return E_FAIL;
    {
        std::vector<int> vertices;
        if (pf::BodyAskVertices(*body, vertices) != GM_ERR_OK || vertices.size() != 1) return E_FAIL;
        acorn = vertices.front();
    }
    // The acorn vertex the minimum body started with goes on every exit.
    struct AcornGuard {
        int vertex;
        ~AcornGuard() {
            if (vertex) pf::VertexDeleteAcorn(vertex);
        }
    } guard{acorn};
    chain.Reset();
    for (int entity = chain.Next(); entity; entity = chain.Next()) {
        if (!tb::frame::IsEntityOfClass(entity, GM_CLASS_edge)) continue;
        int key = 0;
        // The key is read from the source edge and given to every edge its imprint makes, so an
        // edge that arrives in several pieces keeps one origin.
        if (pf::EdgeCurveInfo(entity, &key) != GM_ERR_OK) return E_FAIL;
        int curve = 0, copy = 0;
        GM_interval_t interval{};
        if (pf::EdgeAskCurve(entity, &curve) != GM_ERR_OK || !curve ||
            pf::EdgeFindInterval(entity, &interval) != GM_ERR_OK || pf::Copy(curve, &copy) != GM_ERR_OK || !copy)
            return E_FAIL;
        std::vector<int> made;
        if (pf::BodyImprintCurve(*body, copy, interval, made) != GM_ERR_OK) {
            // A copy that was not imprinted belongs to nobody else, so it is deleted here.
            pf::Delete(copy);
            return E_FAIL;
        }
        for (const int e : made)
            if (FAILED(pf::NameProfileEdge(namingContext, e, key, featureId))) return E_FAIL;
    }
    // A body kept as built leaves with its faces in place and its edges not yet oriented alike.
    if (keepAsBuilt) return S_OK;
    std::vector<int> faces;
    if (pf::BodyAskFaces(*body, faces) != GM_ERR_OK) return E_FAIL;
    for (const int f : faces)
        if (pf::FaceDeleteFromSheet(f) != GM_ERR_OK) return E_FAIL;
    std::vector<int> wireEdges;
    if (pf::BodyAskEdges(*body, wireEdges) != GM_ERR_OK) return E_FAIL;
    // The first edge sets the direction for the others; a single edge has nothing to agree with.
    if (wireEdges.size() > 1 && pf::EdgePropagateOrientation(wireEdges.front()) != GM_ERR_OK) return E_FAIL;
    return S_OK;
}
