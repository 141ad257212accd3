// Loft vertex attributes and edge-set tests.
#include "loft/LoftVertexAttributes.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"

namespace loft {
// Stores {edge, code} pairs on vertices as attributes, reads them back, and tests edge lists for
// being open or one closed edge. The writer deletes an attribute whose integers cannot be set, so
// no empty one stays behind. The reader compares each pair with the edges the vertex has now,
// because a stored edge may no longer be there. The two list tests ask only the kernel's topology
// and do not use the attributes.
HRESULT SetLoftVertexAttribute(int vertex, int edge, int code) {
    const int attdef = pf::GetAttdef(pf::Attdef::LoftVertex);
    if (!attdef) return E_FAIL;
    int attrib = 0;
    if (pf::MarkEntity(vertex, attdef, &attrib) != GM_ERR_OK) return E_FAIL;
    if (pf::AttribSetInts(attrib, 0, {edge, code}) != GM_ERR_OK) {
        pf::Delete(attrib);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT GetLoftVertexAttributes(int vertex, int* count, int* edges, int* codes) {
    // A capacity of 0 allows null arrays; such a call lists nothing but still clears stale
    // attributes.
    if (!count || (*count > 0 && (!edges || !codes))) return E_FAIL;
    const int capacity = *count;
    *count = 0;
    const int attdef = pf::GetAttdef(pf::Attdef::LoftVertex);
    if (!attdef) return E_FAIL;
    std::vector<int> list;
    if (pf::EntityAskAttribs(vertex, attdef, list) != GM_ERR_OK) return E_FAIL;
    if (list.empty()) return S_OK;
    std::vector<int> own;
    if (pf::VertexAskEdges(vertex, own)) return E_FAIL;
    bool anyCurrent = false;
    for (int a : list) {
        std::vector<int> v;
        if (pf::AttribAskInts(a, 0, v) != GM_ERR_OK) return E_FAIL;
        const bool current = v.size() >= 2 && std::find(own.begin(), own.end(), v[0]) != own.end();
        if (current) {
            anyCurrent = true;
            // Pairs beyond the capacity are dropped without an error, yet they still count as
            // current and so protect the attributes from deletion.
            if (*count < capacity) {
                edges[*count] = v[0];
                codes[*count] = v[1];
                ++*count;
            }
        }
    }
    // One current pair keeps all attributes of the vertex, stale ones included.
    if (!anyCurrent) {
        int deleted = 0;
        if (pf::EntityDeleteAttribs(vertex, attdef, &deleted) != GM_ERR_OK) return E_FAIL;
    }
    return S_OK;
}

HRESULT HasASinglePeriodicEdge(TAG_LIST* entities, bool* out) {
    if (!out) return E_FAIL;
    *out = false;
    // A null list, another length or an entity that is not an edge is an answer of false, not a
    // failure.
    if (!entities || entities->Count() != 1) return S_OK;
    const int e = (*entities)[0];
    if (!pf::IsOfClass(e, GM_CLASS_edge)) return S_OK;
    GM_EDGE_type_t type{};
    if (int err = pf::EdgeAskType(e, &type)) {
        TB_KERNEL_REPORT(err, "the edge type could not be asked", "HasASinglePeriodicEdge");
        return E_FAIL;
    }
    *out = type.vertex_type != GM_EDGE_open;
    return S_OK;
}

}  // namespace loft

extern "C" int JMIsEdgeListOpen(TAG_LIST* edges, int* end1, int* end2) {
    if (end1) *end1 = 0;
    if (end2) *end2 = 0;
    if (!edges) return 0;
    // Each vertex is gathered once, so a corner shared by two listed edges is not tested twice.
    std::vector<int> vertices;
    for (int i = 0; i < edges->Count(); ++i) {
        const int e = (*edges)[i];
        if (!e) continue;
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != GM_ERR_OK) return 0;
        for (int x : v)
            if (x && std::find(vertices.begin(), vertices.end(), x) == vertices.end()) vertices.push_back(x);
    }
    int found = 0;
    for (int v : vertices) {
        std::vector<int> around;
        if (pf::VertexAskEdges(v, around) != GM_ERR_OK) continue;
        int inList = 0;
        for (int e : around)
            if (edges->Contains(e)) ++inList;
        // For edges AB and BC, A and C have one listed edge and B has two, so the ends are A and
        // C. A closed triangle has no such vertex and gives 0, as do a null list and a failed
        // query for an edge's ends.
        if (inList == 1) {
            if (found == 0 && end1) *end1 = v;
            if (found == 1 && end2) *end2 = v;
            if (++found == 2) break;
        }
    }
    return found > 0 ? 1 : 0;
}
