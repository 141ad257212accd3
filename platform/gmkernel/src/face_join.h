// The union of two solids that meet on faces declared the same: the faces
// go and their edges become one, without intersecting anything. Private to
// platform/gmkernel/src.
#pragma once

#include <BRepTools_History.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

// One declared pair: an entity of the target's shape and one of the tool's.
struct JoinPair {
    TopoDS_Shape target;
    TopoDS_Shape tool;
};

// Each of target and tool one solid of one shell; faces: pairs of a
// target face and a tool face lying on each other, the tool on the far
// side; edges: a pair for every edge of each of those tool faces, with an
// edge of its partner (ends within the vertices' tolerances, middle
// within `tolerance`). The result is the solid bounded by every other face
// of both, each pair of edges made one edge (the target's vertices there become the
// tool's); the history maps every changed or removed sub-shape of both.
// The faces away from the join stay the very same shapes. False, with
// nothing made, when any of that does not hold or the faces next to the
// join fail the validity check.
bool joinOnSameFaces(const TopoDS_Shape& target, const TopoDS_Shape& tool, const std::vector<JoinPair>& faces,
                     const std::vector<JoinPair>& edges, double tolerance, TopoDS_Shape& result,
                     Handle(BRepTools_History)& history);

}  // namespace gmk::ops
