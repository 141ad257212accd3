// Profile traversal.
#include "loft/ProfileTraversal.h"

#include <gmkernel/gm.h>

namespace loft {

int EntityClass(int entity) {
    int cls = 0;
    return GM_ENTITY_ask_class(entity, &cls) == GM_ERR_OK ? cls : 0;
}

int ProfileEntityAt(const QX_PROFILE_CVS& profile, int k) {
    if (k < 0 || k >= profile.count || !profile.curves) return 0;
    return profile.curves[profile.sense < 0 ? profile.count - 1 - k : k];
}

int ProfileFinAt(const QX_PROFILE_CVS& profile, int k) {
    const int e = ProfileEntityAt(profile, k);
    return EntityClass(e) == GM_CLASS_fin ? e : 0;
}

int ProfileEdgeAt(const QX_PROFILE_CVS& profile, int k) {
    const int e = ProfileEntityAt(profile, k);
    switch (EntityClass(e)) {
    case GM_CLASS_edge:
        return e;
    case GM_CLASS_fin: {
        GM_tag_t edge = 0;
        return GM_FIN_ask_edge(e, &edge) == GM_ERR_OK ? edge : 0;
    }
    default:
        return 0;
    }
}

int EdgeFinInLoop(int edge, int loop) {
    int n = 0;
    GM_tag_t* fins = nullptr;
    if (GM_EDGE_ask_fins(edge, &n, &fins) != GM_ERR_OK) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i)
        if (FinLoop(fins[i]) == loop) found = fins[i];
    if (fins) GM_MEMORY_free(fins);
    return found;
}

int FinLoop(int fin) {
    GM_tag_t loop = 0;
    return GM_FIN_ask_loop(fin, &loop) == GM_ERR_OK ? loop : 0;
}

}  // namespace loft
