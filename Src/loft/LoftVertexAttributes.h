// The loft vertex attribute ({edge, code} on a vertex), the open-or-closed
// test of an edge set and the single-closed-edge test.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

extern "C" {
// 1 when some vertex of the edges belongs to only one listed edge (the first
// two such vertices come back in end1 and end2), 0 when the set is closed.
int JMIsEdgeListOpen(TAG_LIST* edges, int* end1, int* end2);
}

namespace loft {

// Codes of the loft vertex attribute.
enum { kLoftVertexLeaving = 4, kLoftVertexArriving = 5 };

HRESULT SetLoftVertexAttribute(int vertex, int edge, int code);
// Lists, up to *count (capacity in, number found out), the {edge, code}
// pairs whose edge is one of the vertex's edges; stale attributes (none
// naming one of its edges) are deleted.
HRESULT GetLoftVertexAttributes(int vertex, int* count, int* edges, int* codes);
// out 1 when the list is one closed edge.
HRESULT HasASinglePeriodicEdge(TAG_LIST* entities, bool* out);

}  // namespace loft
