// Profile traversal.
#include "loft/ProfileTraversal.h"

#include <gmkernel/gm.h>

#include <vector>

#include "frame/Platform.h"

namespace loft {

int EntityClass(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

int ProfileEntityAt(const QX_PROFILE_CVS& profile, int k) {
    if (k < 0 || k >= profile.count || !profile.curves) return 0;
    // With four entries and sense -1, position 0 reads entry 3 and position 3 reads entry 0.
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
    // Fins are resolved to their edge, so callers can walk a record of edges and one of fins
    // alike.
    case GM_CLASS_fin: {
        int edge = 0;
        return pf::FinAskEdge(e, &edge) == GM_ERR_OK ? edge : 0;
    }
    default:
        return 0;
    }
}

// The first matching fin wins when the edge lies in the loop twice. loop must be a real tag:
// FinLoop answers 0 on failure, which would match a loop of 0.
int EdgeFinInLoop(int edge, int loop) {
    std::vector<int> fins;
    if (pf::EdgeAskFins(edge, fins) != GM_ERR_OK) return 0;
    for (int fin : fins)
        if (FinLoop(fin) == loop) return fin;
    return 0;
}

int FinLoop(int fin) {
    int loop = 0;
    return pf::FinAskLoop(fin, &loop) == GM_ERR_OK ? loop : 0;
}

}  // namespace loft
