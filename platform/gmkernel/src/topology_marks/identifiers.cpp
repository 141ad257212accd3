// Topology found by its identifier within a body.
#include <gmkernel/gm.h>
#include <gmkernel/gm_ident.h>

// Asks the body for its faces, edges or vertices and walks them in that order until one carries
// the identifier. When none does, the result is still GM_ERR_OK with the entity 0, so a caller
// must look at the entity too.
extern "C" int GM_PART_find_entity_by_ident(GM_tag_t part, int cls, int identifier, GM_tag_t* entity) {
    if (!entity) return GM_ERR_bad_argument;
    *entity = 0;
    int partClass = 0;
    if (int err = GM_ENTITY_ask_class(part, &partClass)) return err;
    if (partClass != GM_CLASS_body) return GM_ERR_bad_tag;
    int n = 0;
    GM_tag_t* tags = nullptr;
    int err = GM_ERR_OK;
    switch (cls) {
    case GM_CLASS_face: err = GM_BODY_ask_faces(part, &n, &tags); break;
    case GM_CLASS_edge: err = GM_BODY_ask_edges(part, &n, &tags); break;
    case GM_CLASS_vertex: err = GM_BODY_ask_vertices(part, &n, &tags); break;
    default: return GM_ERR_bad_argument;
    }
    if (err != GM_ERR_OK) return err;
    for (int i = 0; i < n; ++i) {
        int id = 0;
        // An entity whose identifier cannot be read is passed over and the search goes on.
        if (GM_ENTITY_ask_identifier(tags[i], &id) == GM_ERR_OK && id == identifier) {
            *entity = tags[i];
            break;
        }
    }
    GM_MEMORY_free(tags);
    return GM_ERR_OK;
}
