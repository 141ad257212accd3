// Queries of labelled edge chains and skip paths the host asks while a
// stitch weld is defined: whether edges form one unbranched chain, the weld
// labelled edges of a bead, whether a path is closed or has vertices, where
// a picked vertex lies, and the faces of a bead around a face. None of them
// changes anything.
#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformPattern.h"
#include "frame/PlatformWeld.h"
#include "loft/LoftQueries.h"
#include "weld/SkipPath.h"

namespace weld {

namespace {

// The depth-first walk of a recursive visit, on an explicit stack: an
// entity is visited, then each of its neighbours not yet visited in the
// order given, each to the end before the next.
template <class Neighbours, class Visit, class Seen>
void DepthFirst(int first, Neighbours neighbours, Visit visit, Seen seen) {
    struct Frame {
        std::vector<int> next;
        std::size_t at = 0;
    };
    visit(first);
    std::vector<Frame> stack;
    stack.push_back({neighbours(first), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.at >= top.next.size()) {
            stack.pop_back();
            continue;
        }
        const int n = top.next[top.at++];
        if (seen(n)) continue;
        visit(n);
        stack.push_back({neighbours(n), 0});
    }
}

// The edges sharing a vertex with the edge (the edge's own class query
// answers the edge itself).
std::vector<int> EdgesAtEdge(int edge) {
    std::vector<int> out;
    int ends[2] = {0, 0};
    pf::EdgeAskVertices(edge, ends);
    for (int v : ends) {
        if (!v) continue;
        std::vector<int> at;
        pf::AskTopolOfClass(v, GM_CLASS_edge, at);
        for (int e : at)
            if (e != edge && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    return out;
}

}  // namespace

// Collects the list edges connected to the edge through shared vertices.
void JMCollectConnectedListEdges(int edge, const TAG_LIST& candidates, TAG_LIST* collected) {
    DepthFirst(
        edge, [&](int e) {
            std::vector<int> out;
            for (int n : EdgesAtEdge(e))
                if (candidates.Contains(n)) out.push_back(n);
            return out;
        },
        [&](int e) {
            if (!collected->Contains(e)) collected->Add(e);
        },
        [&](int e) { return collected->Contains(e); });
}

}  // namespace weld

using weld::JMCollectConnectedListEdges;

extern "C" {

HRESULT JMGetAllConnectedRegionFaces(int face, TAG_LIST* faces) {
    if (!faces || !pf::IsEntity(face)) return E_FAIL;
    weld::DepthFirst(
        face, [](int f) {
            std::vector<int> out;
            pf::AskTopolOfClass(f, GM_CLASS_face, out);
            return out;
        },
        [&](int f) { faces->Add(f); }, [&](int f) { return faces->Contains(f); });
    return S_OK;
}

HRESULT JMValidateLabeledEdgeChain(TAG_LIST* edges, int* valid) {
    if (!edges || !valid) return E_POINTER;
    *valid = 1;
    for (int i = 0; i < edges->Count(); ++i) {
        int ends[2] = {0, 0};
        pf::EdgeAskVertices((*edges)[i], ends);
        for (int v : ends) {
            if (!v) continue;
            std::vector<int> at;
            pf::AskTopolOfClass(v, GM_CLASS_edge, at);
            int inList = 0;
            for (int e : at)
                if (edges->Contains(e)) ++inList;
            if (inList > 2) {
                *valid = 0;
                return S_OK;
            }
        }
    }
    if (edges->Count() == 0) return S_OK;
    TAG_LIST rest = *edges;
    TAG_LIST collected;
    JMCollectConnectedListEdges((*edges)[0], *edges, &collected);
    for (int i = 0; i < collected.Count(); ++i) rest.Remove(collected[i]);
    if (rest.ValidCount() > 0) *valid = 0;
    return S_OK;
}

HRESULT JMGetVertexPosition(IUnknown* proxy, tagGPosition* position) {
    if (!proxy || !position) return E_FAIL;
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    if (FAILED(hr) || entities.size() != 1 || !entities[0]) return E_FAIL;  // none or several: no position
    if (pf::VertexPosition(entities[0], position) != 0) return E_FAIL;
    return hr;
}

int JMDoesSkipPathHaveVertices(IUnknown* path) {
    if (!path) return 1;
    std::vector<int> entities;
    if (FAILED(pf::AskSelectionEntities(path, entities)) || entities.size() != 1 || !entities[0]) return 1;
    int ends[2] = {0, 0};
    if (pf::EdgeAskVertices(entities[0], ends) != 0) return 1;
    return ends[0] && ends[1] ? 1 : 0;
}

HRESULT JMGetAllLabeledEdges(TAG_LIST* edges, IUnknown* proxy, int face) {
    if (!edges) return E_POINTER;
    int defs[3] = {0, 0, 0};
    pf::WeldLabelAttdefs(&defs[0], &defs[1], &defs[2]);
    HRESULT status = S_OK;
    if (proxy) {
        std::vector<int> entities;
        status = pf::AskSelectionEntities(proxy, entities);
        if (FAILED(status)) return status;
        if (entities.empty() || !entities[0]) return E_FAIL;
        face = entities[0];
    }
    // the edges of the region (the connected faces) holding the face
    TAG_LIST regionFaces;
    if (FAILED(JMGetAllConnectedRegionFaces(face, &regionFaces))) return E_FAIL;
    std::vector<int> regionEdges;
    for (int i = 0; i < regionFaces.Count(); ++i) {
        std::vector<int> e;
        pf::FaceAskEdges(regionFaces[i], e);
        for (int x : e)
            if (std::find(regionEdges.begin(), regionEdges.end(), x) == regionEdges.end()) regionEdges.push_back(x);
    }
    edges->Destroy();
    for (int e : regionEdges) {
        std::vector<int> groups;
        if (pf::EntityAskGroups(e, groups) != 0) return E_FAIL;
        for (int g : groups) {
            bool found = false;
            for (int d : defs) {
                if (!d) continue;
                bool has = false;
                if (pf::EntityCarries(g, d, &has) != 0) return E_FAIL;
                if (has) {
                    found = true;
                    break;
                }
            }
            if (found && !edges->Contains(e)) edges->Add(e);
        }
    }
    return status;
}

int JMIsSkipPathClosed(IUnknown* path, IUnknown* feature) {
    if (!path) return 0;
    IUnknown* items[1] = {path};
    JMProxyArray proxies{items, 1};
    return JMIsProxyArrayClosed(proxies, feature, nullptr, 0, false) == 0 ? 1 : 0;
}

}  // extern "C"
