// Mass properties of faces and solids on surfaces of any kind, to a relative
// error of about 1e-9. Private to platform/gmkernel/src.
//
// OCCT's own surface and volume integration is off by up to percents on
// faces of swept and spline surfaces (its fixed-order form and its adaptive
// form alike: its error estimate misjudges them; its Gauss-Kronrod volume
// form is right, but many times slower once the centre and moments are
// asked), so the figures are integrated here: a face's area, centre and
// moments over its part of the surface, and a solid's volume, centre and
// moments as sums over its faces by the divergence theorem, each by Green's
// theorem along the face's boundary curves in its parameters, a nested
// adaptive Gauss-Kronrod integration split at the surface's and the
// curves' knots.
#pragma once

#include <GProp_GProps.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace gmk {

// The relative error the mass properties are integrated to.
constexpr double kMassRelativeError = 1e-9;

// What an integration is asked for: the amount alone (area or volume)
// converges sooner than the centre and moments.
enum class FaceMoments { AmountOnly, All };

// Adds the area, the centre and the moments of inertia (about the origin)
// of a face into props: the same figures for either orientation of the
// face. False, props untouched, when a boundary edge has no curve in the
// face's parameters.
bool addFaceSurfaceProps(const TopoDS_Face& face, GProp_GProps& props, FaceMoments what = FaceMoments::All);

// Adds the surface properties of every face of a shape into props: a plane
// face bounded by straight edges by OCCT's fixed-order integration (exact
// on it), every other face by addFaceSurfaceProps (OCCT's adaptive form on
// a face it cannot take).
void addShapeSurfaceProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what = FaceMoments::All);

// Adds the volume properties of a shape's faces into props (of a solid: its
// volume, and its centre and moments when asked): a shape of plane faces
// bounded by straight edges by OCCT's fixed-order integration (exact on
// them), any other as the sum of its faces' shares (a face without curves
// in its parameters: OCCT's Gauss-Kronrod integration of the whole shape).
// Faces inside or outside the shape add nothing.
void addShapeVolumeProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what = FaceMoments::All);

// Adds the length, centre and moments of every edge of a shape (each time
// the shape uses it; degenerate edges add nothing) into props: lines and
// circles by OCCT's fixed-order integration (exact on them), other curves
// by an adaptive Gauss-Kronrod integration along them (OCCT's misses spline
// edges by up to percents).
void addShapeLinearProps(const TopoDS_Shape& s, GProp_GProps& props);

// Whether every face of a shape is a plane and every edge straight.
bool planesWithStraightEdges(const TopoDS_Shape& s);

}  // namespace gmk
