// The checks of the edge wire maker's version 2: edges that collapse, run
// along each other or cross make no wire.
#pragma once

#include <TopoDS_Edge.hxx>

#include <vector>

namespace gmk {

// For edges none of which collapses (the caller asks edgeCollapses first,
// before it builds anything): GM_ERR_wire_overlap for two edges that run
// along each other over a stretch, GM_ERR_wire_crossing for two edges that
// meet anywhere but at a vertex they share (within the tolerance);
// GM_ERR_OK otherwise.
int checkWireEdges(const std::vector<TopoDS_Edge>& edges, double tolerance);
// Whether the edge is no longer than the tolerance.
bool edgeCollapses(const TopoDS_Edge& edge, double tolerance);

}  // namespace gmk
