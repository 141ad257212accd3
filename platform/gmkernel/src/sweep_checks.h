// Checks the path sweeps share before and after they build a tool. Private
// to platform/gmkernel/src.
#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

namespace gmk::ops {

// The smallest radius of curvature along the path (infinite for a path of
// straight edges).
double smallestBendRadius(const TopoDS_Wire& path);

// How far the profile reaches from a point of the path, measured square to
// the path's tangent there.
double reachAcross(const TopoDS_Shape& profile, const gp_Pnt& at, const gp_Dir& tangent);

// Whether a profile whose plane has this normal (any length; zero for a
// profile with no plane) lies in a plane that holds the path's tangent: it
// would sweep into no volume.
bool profileAlongTangent(const gp_Vec& normal, const gp_Dir& tangent);

// The unit tangent of the wire at its start (the wire's first edge, taken
// the way the wire runs); false when it has none.
bool startTangent(const TopoDS_Wire& path, gp_Pnt& at, gp_Dir& tangent);

}  // namespace gmk::ops
