// Point classification against solids, with the classifier's set-up (the
// solid's face intersectors and bounding boxes) kept for the last few
// shapes asked about. Shapes are never changed in place, so a shape's
// set-up stays good as long as the shape is held; the answers are those of
// a classifier made afresh for each point.
#pragma once

#include <Bnd_Box.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace gmk {

// The state of a point against a solid (or any shape the solid classifier
// takes), as BRepClass3d_SolidClassifier(shape, p, tol) answers it.
TopAbs_State classifyPoint(const TopoDS_Shape& shape, const gp_Pnt& p, double tol);

// The state of a point against one solid as GM_BODY_contains_vector places
// points: by the rays the boolean's check casts (their set-up kept per face
// and shared by a body's versions, so a new version of a large solid costs
// its new faces and an index, not a classifier over every face), with the
// classifier where they cannot tell; the classifier alone when the point
// rays are off (TARNBROOK_POINT_RAYS=0), both compared when it is 2.
TopAbs_State solidStateOfPoint(const TopoDS_Shape& solid, const gp_Pnt& p, double tol);

// The bounding box of a shape (BRepBndLib::Add from its geometry, never a
// mesh, so it holds the whole shape; tolerances included), kept
// alongside the classifier's set-up.
const Bnd_Box& shapeBox(const TopoDS_Shape& shape);

// Whether a point lies within `tol` of a shape (BRepExtrema's least distance
// from the point's vertex), measured only to the shape's parts near it: its
// faces, its edges outside faces and its vertices outside edges whose boxes,
// enlarged by `tol` and `margin`, hold the point. Every vertex and edge lies
// in one of those parts and inside its box, so a part whose box misses the
// point by more than `tol` is farther than `tol` and cannot change the
// answer. The parts' boxes are kept alongside the classifier's set-up.
bool withinDistanceOfNearParts(const TopoDS_Shape& shape, const gp_Pnt& p, double tol, double margin);

}  // namespace gmk
