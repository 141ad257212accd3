// The entities a kernel list query hands out, as a vector (the kernel's
// array is freed; an empty vector when the query fails).
#pragma once

#include <gmkernel/gm.h>

#include <vector>

inline std::vector<int> AskTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(owner, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// A body's edges (cls GM_CLASS_edge) or else its vertices.
inline std::vector<int> EdgesOrVertices(int body, int cls) {
    return AskTags(cls == GM_CLASS_edge ? GM_BODY_ask_edges : GM_BODY_ask_vertices, body);
}
