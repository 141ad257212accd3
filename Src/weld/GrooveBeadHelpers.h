// Query and walk helpers of the groove weld bead: conversions, incidence
// tests, distances, and walks of edge chains and face sets over kernel
// entities. Each returns the kernel error of the first failing kernel call
// (0 on success) unless it says otherwise.
#pragma once

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace weld {

// Codes of the helpers.
inline constexpr int kGrooveFaceNotOnEdge = 5093;   // the face is not one of the edge's faces
inline constexpr int kGrooveWalkFailed = 5076;      // a walk or flood met an edge it cannot cross
inline constexpr int kGrooveChainBroken = 5077;     // an edge chain breaks before its last edge
// A distance that could not be found.
inline constexpr double kGrooveFar = 1e5;

// count and a new kernel array (GM_MEMORY_free) of the list's entries in
// order; an empty list gives a null array. E_OUTOFMEMORY or 0.
int JMListToKernelArray(const TAG_LIST* list, int* count, int** array);

bool JMEdgeHasVertex(int edge, int vertex);
bool JMFaceHasVertex(int face, int vertex);
// True as well for an entity that is not an edge.
bool JMFaceHasEdge(int face, int entity);
// The edge's vertex that is not the given one (its first when the given one
// is not its first).
int JMOtherVertexOfEdge(int vertex, int edge, int* other);
// The other face of a two-face edge; kGrooveFaceNotOnEdge when the face is
// neither; *other untouched for an edge of another number of faces.
int JMOtherFaceOfEdge(int face, int edge, int* other);
bool JMFacesAreAdjacent(int a, int b);
// The face of the edge's first fin; the other face across the edge when
// that one is in the set.
int JMFaceAcrossEdgeOutsideSet(int edge, const std::vector<int>& faces, int* face);

double JMPointDistance(const tagGPosition& a, const tagGPosition& b);
double JMVertexDistance(int a, int b);
int JMVertexPosition(int vertex, tagGPosition* point);
// The least distance between two entities; kGrooveFar when it cannot be
// found.
double JMTopolDistance(int a, int b);
// The distance from the vertex's point to the entity, written only when one
// is found.
int JMVertexToTopolDistance(int entity, int vertex, double* distance);
// The edge's end points in its own direction.
int JMEdgeEndPoints(int edge, tagGPosition* start, tagGPosition* end);
// Half-way between the end points.
int JMEdgeChordMidPoint(int edge, tagGPosition* point);
// The curve's tangent at the vertex's end, pointing from the vertex into
// the edge.
int JMEdgeTangentIntoEdge(int edge, int vertex, tagGVector* tangent);
// A line through a towards b and its interval between them.
int JMLineBetweenVertices(int a, int b, int* line, GM_interval_t* interval);

// Edges whose curves keep within 1e-5 of each other (one sample) and whose
// end points agree, in either order.
int JMEdgesCoincide(int a, int b, bool* coincide);
// Both end points of the edge on the face's surface (within 1e-8).
bool JMEdgeLiesOnFace(int face, int edge);
// The face's normal at the start of its first edge; *planar (when asked)
// whether its surface is a plane.
int JMFaceNormalAtFirstEdge(int face, tagGUnitVector* normal, bool* planar);
// Both planar, every edge and vertex of a within 1e-8 of b.
int JMPlanarFaceLiesOnFace(int a, int b, bool* lies);
// Both planar, every edge of each on the other.
int JMPlanarFacesCoincide(int a, int b, bool* coincide);
// The flood from the first face across adjacent faces reaches them all.
bool JMFacesAreConnected(const std::vector<int>& faces);

// The ends of an open chain (0 for a closed one): per edge the score of
// other edges at its first vertex plus twice those at its second.
int JMChainEndVertices(const std::vector<int>& edges, int* first, int* second);
// The chain's edges at its ends, the one at the end nearer the vertex first
// (equal distances: the second end is the nearer).
int JMChainEndEdges(const std::vector<int>& edges, int vertex, int* nearEdge, int* farEdge);
// Orders the chain from the start vertex (a closed chain along the edge at
// the start whose tangent agrees better with the direction; the second on a
// tie). A chain that breaks before its last edge is kGrooveChainBroken,
// the edges as given.
int JMOrderEdgeChain(std::vector<int>& edges, int start, int end, const tagGVector& direction);
// Walks the set's boundary edges from the start vertex, away from the edge
// to avoid, up to a stop edge, an edge walked before, or a vertex where no
// boundary edge goes on.
int JMWalkFaceSetBoundary(const std::vector<int>& faces, int start, int avoid, const std::vector<int>& stops,
                          std::vector<int>& walked, int* endVertex);
// The shorter of the two walks along laminar edges from a to b (the second
// on a tie); kGrooveWalkFailed when fewer than two laminar edges meet at a.
int JMShorterLaminarPath(int sheet, int a, int b, std::vector<int>& edges);
// Floods faces from the face across the two-face edges not in the fence; any
// other edge not in the fence is kGrooveWalkFailed.
int JMFloodFacesAcrossInnerEdges(int face, const std::vector<int>& fence, std::vector<int>& visited);
// Floods across every edge not in the fence that has another face.
int JMFloodFacesInsideFence(int face, const std::vector<int>& fence, std::vector<int>& visited);
// The sheet's faces the flood from the face does not reach.
int JMFacesBeyondFence(int sheet, int face, const std::vector<int>& fence, std::vector<int>& beyond);

// The box of a face, edge or body, to pass over pairs that cannot touch: a
// pair whose boxes lie apart by more than the margin is neither coincident
// nor lying one on the other. An unknown box meets everything.
struct GrooveTopolBox {
    bool known = false;
    tagGPosition lo{}, hi{};
    bool Meets(const GrooveTopolBox& o, double margin) const;
};
GrooveTopolBox GrooveFindTopolBox(int topol);
// Far above the tolerances the pair checks use (1e-8): pairs this close are
// still asked.
constexpr double kGrooveBoxMargin = 1e-4;

}  // namespace weld
