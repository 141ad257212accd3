// Walking the curves of a section or path record in traversal order.
#pragma once

#include "loft/LoftRecords.h"

namespace loft {

// The entity at traversal position k: entry k for sense +1, entry
// count - 1 - k for sense -1; 0 when k is out of range.
int ProfileEntityAt(const QX_PROFILE_CVS& profile, int k);
// The fin at position k (0 when the entity there is no fin).
int ProfileFinAt(const QX_PROFILE_CVS& profile, int k);
// The edge at position k: an edge, or the edge of a fin (0 for a point).
int ProfileEdgeAt(const QX_PROFILE_CVS& profile, int k);
// The fin of the edge in the loop, 0 when it has none there.
int EdgeFinInLoop(int edge, int loop);
// The loop of a fin (0 on failure).
int FinLoop(int fin);
// The kernel class of an entity (0 when it is gone).
int EntityClass(int entity);

}  // namespace loft
