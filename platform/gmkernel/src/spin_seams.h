// The full turn of a surface profile: every profile edge stays an edge of
// the sheet it spins into.
#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

// Reshapes the full spin `spun` of `profile` so that each profile edge is an
// edge of the face it swept. A slanted or parallel edge already is (the seam
// of its cone, cylinder or surface of revolution). An edge square to the axis
// sweeps a plane disc or annulus that OCCT bounds by its circles alone: the
// edge goes into that face as a slit used both ways, from the outer circle
// to the inner one or to the centre (a disc's pole stays a vertex). Faces
// that meet only at a point on the axis (a profile crossing the axis) get
// their own degenerate edge there, each face-connected piece its own shell.
// `seams` receives the profile edges kept; `faceOf` maps a face of `spun` to
// its face in the result. False when an edge square to the axis lies in no
// plane face of the spin.
bool keepFullTurnProfileEdges(const TopoDS_Shape& spun, const TopoDS_Shape& profile, TopoDS_Shape& result,
                              std::vector<TopoDS_Shape>& seams,
                              std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& faceOf);

}  // namespace gmk::ops
