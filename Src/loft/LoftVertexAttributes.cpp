// Loft vertex attributes and edge-set tests.
#include "loft/LoftVertexAttributes.h"

#include <featutil/fu_loft.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"


namespace loft {
namespace {

std::vector<int> vertexEdges(int vertex, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = GM_VERTEX_ask_edges(vertex, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

}  // namespace

HRESULT SetLoftVertexAttribute(int vertex, int edge, int code) {
    int attdef = 0;
    if (!FuAskLoftVertexAttdef(&attdef) || !attdef) return E_FAIL;
    GM_tag_t attrib = 0;
    if (GM_ATTRIB_create_empty(vertex, attdef, &attrib) != GM_ERR_OK) return E_FAIL;
    const int values[2] = {edge, code};
    if (GM_ATTRIB_set_ints(attrib, 0, 2, values) != GM_ERR_OK) {
        GM_ENTITY_delete(1, &attrib);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT GetLoftVertexAttributes(int vertex, int* count, int* edges, int* codes) {
    if (!count || (*count > 0 && (!edges || !codes))) return E_FAIL;
    const int capacity = *count;
    *count = 0;
    int attdef = 0;
    if (!FuAskLoftVertexAttdef(&attdef) || !attdef) return E_FAIL;
    int n = 0;
    GM_tag_t* attribs = nullptr;
    if (GM_ENTITY_ask_attribs(vertex, attdef, &n, &attribs) != GM_ERR_OK) return E_FAIL;
    std::vector<int> list(attribs, attribs + (attribs ? n : 0));
    if (attribs) GM_MEMORY_free(attribs);
    if (list.empty()) return S_OK;
    int err = GM_ERR_OK;
    const std::vector<int> own = vertexEdges(vertex, &err);
    if (err) return E_FAIL;
    bool anyCurrent = false;
    for (int a : list) {
        int m = 0;
        int* v = nullptr;
        if (GM_ATTRIB_ask_ints(a, 0, &m, &v) != GM_ERR_OK) return E_FAIL;
        const bool current = m >= 2 && std::find(own.begin(), own.end(), v[0]) != own.end();
        if (current) {
            anyCurrent = true;
            if (*count < capacity) {
                edges[*count] = v[0];
                codes[*count] = v[1];
                ++*count;
            }
        }
        if (v) GM_MEMORY_free(v);
    }
    if (!anyCurrent) {
        int deleted = 0;
        if (GM_ENTITY_delete_attribs(vertex, attdef, &deleted) != GM_ERR_OK) return E_FAIL;
    }
    return S_OK;
}

HRESULT HasASinglePeriodicEdge(TAG_LIST* entities, bool* out) {
    if (!out) return E_FAIL;
    *out = false;
    if (!entities || entities->Count() != 1) return S_OK;
    const int e = (*entities)[0];
    int cls = 0;
    if (GM_ENTITY_ask_class(e, &cls) != GM_ERR_OK || cls != GM_CLASS_edge) return S_OK;
    GM_EDGE_type_t type{};
    if (int err = GM_EDGE_ask_type(e, &type)) {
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
    std::vector<int> vertices;
    for (int i = 0; i < edges->Count(); ++i) {
        const int e = (*edges)[i];
        if (!e) continue;
        GM_tag_t v[2] = {0, 0};
        if (GM_EDGE_ask_vertices(e, v) != GM_ERR_OK) return 0;
        for (int x : v)
            if (x && std::find(vertices.begin(), vertices.end(), x) == vertices.end()) vertices.push_back(x);
    }
    int found = 0;
    for (int v : vertices) {
        int n = 0;
        GM_tag_t* a = nullptr;
        if (GM_VERTEX_ask_edges(v, &n, &a) != GM_ERR_OK) continue;
        int inList = 0;
        for (int i = 0; i < n; ++i)
            if (edges->Contains(a[i])) ++inList;
        if (a) GM_MEMORY_free(a);
        if (inList == 1) {
            if (found == 0 && end1) *end1 = v;
            if (found == 1 && end2) *end2 = v;
            if (++found == 2) break;
        }
    }
    return found > 0 ? 1 : 0;
}
