// The pending edits of loop replacement (gm_trace.h): curves and points
// detached from a body's edges and vertices and attached again, kept on the
// body's record until every slot is filled. Private to platform/gmkernel/src.
#pragma once

#include <map>

#include "kcore.h"
#include "topology.h"

namespace gmk {

struct LoopEdit {
    std::map<int, int> curves;  // edge -> attached free curve entity (0: slot empty)
    std::map<int, int> points;  // vertex -> attached free point entity (0: slot empty)
};

// Whether the edge waits for its curve; curve gets the attached one (0 when
// its slot is empty).
bool edgeIsPending(int edge, int* curve);
// Whether the vertex waits for its point; point gets the attached one.
bool vertexIsPending(int vertex, int* point);
// Whether the curve attached to a pending edge runs from its end vertex to
// its start vertex.
bool pendingCurveRunsAgainst(int edge);
// The interval of a pending edge on its attached curve, from the points of
// its vertices (the curve's bounds where a point is missing).
bool pendingInterval(int edge, double* first, double* last);

// GM_EDGE_attach_curves on edges waiting for their curves: fills the slots
// (a curve may run against its edge: GM_EDGE_check tells) and makes the body
// again once it is complete. handled is false when no edge is pending.
int attachPendingCurves(int n_edges, const int* edges, const int* curves, bool* handled);

// Notes a failure in the last failure record (GM_ERROR_ask_last); gives code.
int recordFailure(const char* function, int code, int kind, int entity);
// Whether an edge's B-curve was made by intersecting its two faces'
// surfaces: two faces, and on neither free-form face an iso-parameter line.
bool madeByIntersection(const BodyTopology& t, const TNode& edge);
// Gives a face the surface in place of its own, curves on it made again by
// projection; tags stay.
int replaceFaceSurface(int face, const Handle(Geom_Surface)& surf);
// GM_EDGE_imprint_point; ringOnPlanesStaysOne false cuts a ring on faces in
// two like any edge, where the entry keeps a ring on plane faces one edge
// with its vertex moved to the point.
int imprintPointOnEdge(int edge, int point, int* new_vertex, int* new_edge, bool ringOnPlanesStaysOne);

}  // namespace gmk
