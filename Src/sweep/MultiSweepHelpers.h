// Helpers of the multi-section sweep: a named wire body built edge by edge
// from part edges, the open ends of a wire, path edges put in chain order
// from the section, a face-to-edge map resolved to the entities its edges
// were copied from, and the boolean's match records of the faces and edges
// a swept tool shares with the part body.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>

#include <vector>

#include "frame/FaceToEdgeMap.h"
#include "loft/LoftEdgeOps.h"

extern "C" {
// Builds *wire from the edges, which must come in chain order (each edge
// joins the wire at whichever open end it touches); every new edge takes
// its source edge's names. On success the list holds the source edges in
// the order of the wire's edges. E_FAIL on any failure (nothing is left
// behind).
HRESULT ImprintCurvesAndName(TAG_LIST* edges, IUnknown* domain, int featureId, int* wire);
}

namespace sweep {

// Appends a copy of the edge's geometry to the wire (an empty minimum body
// at first, the first edge turned to meet secondEdge); the new edge in
// *newEdge. A kernel error, or 3 when the edge meets neither open end.
int AddCurveToWire(int secondEdge, int* wire, int edge, int* newEdge);
// The two open ends of a wire (start: where its chain begins); both 0 for
// a closed wire. A kernel error, or 3 for one open end or more than two.
int FindOpenWireEnds(int* start, int wire, int* end);

// Reorders the path's edges (and the parallel list with them) into a chain
// that starts at the path vertex nearest the section plane and walks along
// the edges leaving each vertex; a closed path goes once round. The kernel
// error, or 3 when the walk does not cover the path.
int OrderPathEdgesFromProfile(int count, int* edges, TAG_LIST* parallel, const SweepProfilePlane* plane);

// A copy of the map (faces and edge counts) whose edges are the entities
// recorded in their token attributes (the part edges they were copied
// from), other edges as they are; the cap lists stay empty. The caller
// frees it with JMDeleteFaceToEdgeMap. 0, or E_OUTOFMEMORY.
int CopyFaceToEdgeMapWithTokens(const tagJMFaceToEdgeMap* map, tagJMFaceToEdgeMap** copy);

// The boolean's match records for the tool faces of the map that lie on
// faces of the target body: per touching face a face record (part-body
// face, tool face; 18250 when the tool face lies on that one face alone
// with all its edges matched, else 18252), then per coincident edge pair an
// edge record (tool edge, part-body edge; 18250 when they run the same way,
// else 18251). The records go into kernel memory that the record points to
// (the caller frees it with GM_MEMORY_free); the record's count and array
// stay untouched when none were found or on failure. The kernel error.
int BuildBooleanMatchRecords(const tagJMFaceToEdgeMap* copy, int target, GM_boolean_match_topol_t* record);

// Steps of BuildBooleanMatchRecords.
// Edge pairs found so far: tool edges, part-body edges and their types, at
// the same index.
struct MatchedEdges {
    std::vector<int> tool, part, types;
};
// The faces of the target that the tool face lies on, found through its
// source edges that belong to the target; the coincident edges of each pair
// of faces are added to the edge pairs. single: exactly one face found and
// every edge of the face lying on it matched. The kernel error.
int CollectTouchingFaces(int toolFace, int target, const int* edges, int edgeCount, std::vector<int>* faces,
                         bool* single, MatchedEdges* pairs);
// Appends the coincident edge pairs of the two faces (a's edges to the
// first list); false when some edge of a has no coincident edge on b.
bool MatchFaceEdges(int a, int b, std::vector<int>* aEdges, std::vector<int>* bEdges, std::vector<int>* types);
bool MatchCoincidentEdges(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>* aEdges,
                          std::vector<int>* bEdges, std::vector<int>* types);
// Whether the pair stands in the two lists at one index, in either order.
bool IsEdgePairListed(int a, int b, const std::vector<int>& first, const std::vector<int>& second);

}  // namespace sweep
