// Surface checks shared by the geometry check and the crease enquiry.
#pragma once

#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>

#include <vector>

namespace gmk {

// The interior knots of one direction of a B-surface across which the
// normal turns by more than 1e-6 rad at a sample along the knot line.
std::vector<double> bsurfCreases(const Handle(Geom_BSplineSurface)& s, bool acrossU);
// Whether the surface has a point without a normal on a sample grid over
// its bounds (bounded surfaces only; false for unbounded ones).
bool surfaceDegenerate(const Handle(Geom_Surface)& s);

}  // namespace gmk
