// Topology helpers.
#include <featutil/featutil.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include "kernel_lists.h"

#include <algorithm>
#include <vector>

namespace {

using fu::ask;

// Empty slots are dropped, so an edge without vertices gives an empty list, as does a failed call.
// Should both slots hold one vertex, it comes back twice and FuAskTopolOfClass drops the repeat.
std::vector<int> edgeVertices(int edge) {
    GM_tag_t v[2] = {0, 0};
    std::vector<int> out;
    if (GM_EDGE_ask_vertices(edge, v) != GM_ERR_OK) return out;
    for (int t : v)
        if (t) out.push_back(t);
    return out;
}

// Picks the kernel query by the entity's own class first and the wanted class second. A pair
// without a case gives an empty list, just like an entity whose class can't be read, so callers
// can't tell the two apart.
std::vector<int> related(int entity, int cls) {
    int own = 0;
    if (GM_ENTITY_ask_class(entity, &own) != GM_ERR_OK) return {};
    switch (own) {
        case GM_CLASS_body:
            switch (cls) {
                case GM_CLASS_face: return ask(GM_BODY_ask_faces, entity);
                case GM_CLASS_edge: return ask(GM_BODY_ask_edges, entity);
                case GM_CLASS_vertex: return ask(GM_BODY_ask_vertices, entity);
                case GM_CLASS_loop: return ask(GM_BODY_ask_loops, entity);
                case GM_CLASS_shell: return ask(GM_BODY_ask_shells, entity);
                case GM_CLASS_region: return ask(GM_BODY_ask_regions, entity);
                case GM_CLASS_fin: return ask(GM_BODY_ask_fins, entity);
            }
            break;
        case GM_CLASS_face:
            switch (cls) {
                case GM_CLASS_edge: return ask(GM_FACE_ask_edges, entity);
                case GM_CLASS_vertex: return ask(GM_FACE_ask_vertices, entity);
                case GM_CLASS_loop: return ask(GM_FACE_ask_loops, entity);
                case GM_CLASS_face: {
                    // The neighbours: faces sharing an edge with the face.
                    std::vector<int> out;
                    // Neighbours come in the order they are first met, each once. If face A shares
                    // two edges with B and one between them with C, the result is B, C; A itself
                    // is left out.
                    for (int e : ask(GM_FACE_ask_edges, entity))
                        for (int f : ask(GM_EDGE_ask_faces, e))
                            if (f != entity && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
                    return out;
                }
            }
            break;
        case GM_CLASS_edge:
            switch (cls) {
                case GM_CLASS_face: return ask(GM_EDGE_ask_faces, entity);
                case GM_CLASS_vertex: return edgeVertices(entity);
                case GM_CLASS_fin: return ask(GM_EDGE_ask_fins, entity);
                // An edge asked for edges answers with itself, so mixed input can be gathered into
                // one edge list.
                case GM_CLASS_edge: return {entity};
            }
            break;
        case GM_CLASS_vertex:
            switch (cls) {
                case GM_CLASS_edge: return ask(GM_VERTEX_ask_edges, entity);
                case GM_CLASS_face: return ask(GM_VERTEX_ask_faces, entity);
            }
            break;
        case GM_CLASS_loop:
            switch (cls) {
                case GM_CLASS_edge: return ask(GM_LOOP_ask_edges, entity);
                case GM_CLASS_fin: return ask(GM_LOOP_ask_fins, entity);
            }
            break;
        case GM_CLASS_shell:
            if (cls == GM_CLASS_face) return ask(GM_SHELL_ask_faces, entity);
            break;
    }
    return {};
}

}  // namespace

// Appends to what the list already holds and returns the number of new entries. If the query gives
// 5, 7, 5 and the list holds 7, only the first 5 goes in and the result is 1, provided the list
// accepts it.
extern "C" int FuAskTopolOfClass(int entity, int cls, TAG_LIST* list) {
    if (!list || entity == 0) return 0;
    int added = 0;
    for (int t : related(entity, cls))
        if (list->Find(t) < 0 && list->Add(t) >= 0) ++added;
    return added;
}

// With check set, zero tags and tags already listed are skipped; without it every tag is handed
// over as it stands. For 4, 0, 4 and an empty list the result is 1 with the check and 3 without.
extern "C" int FuAddTagsToList(int count, const int* tags, TAG_LIST* list, int check) {
    if (!list || !tags || count <= 0) return 0;
    int added = 0;
    for (int i = 0; i < count; ++i) {
        if (check) {
            if (tags[i] == 0 || list->Find(tags[i]) >= 0) continue;
            list->Add(tags[i]);
        } else {
            list->AddNoCheck(tags[i]);
        }
        ++added;
    }
    return added;
}
