// The local route of a boolean of one small solid tool with a large solid:
// only the target's faces near the tool are intersected with it, and the
// result is put together from those pieces and the target's other faces.
#pragma once

#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <functional>
#include <memory>
#include <vector>

namespace gmk::ops {

// The subtraction (GM_boolean_subtract) or union (GM_boolean_unite) of the
// tool from/with the target through the faces of the target whose boxes
// meet the tool's, geometry closer than fuzzy counting as touching (OCCT's
// fuzzy value, 0 for none). True with the result (one solid) and its history (the
// images and removals of the target's and tool's faces, edges and vertices,
// and the target solid's image) when the local route applies and its result
// passes every check: the result is closed and valid, the faces the tool
// takes bound a closed region, and the volume changes by what that region
// gives. False otherwise, and nothing changed: the caller runs the boolean
// of the whole body. Both shapes must be solids known to be valid and not
// inverted.
bool localBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, int function, double fuzzy,
                  TopoDS_Shape& result, Handle(BRepTools_History)& history);

// Whether the local route is tried: from TARNBROOK_LOCAL_BOOLEAN (0 off, any
// other number on), read once; the default when it is not set.
bool localBooleanEnabled();

// The signed volume a solid's faces bound, as they lie in it (positive for a
// solid facing out), and its box (as BRepBndLib::Add gives it from the
// geometry). Plane faces bounded by straight edges are taken in closed form,
// other faces by OCCT's quadrature.
double signedVolume(const TopoDS_Shape& solid, Bnd_Box& box);

// The loops of a plane face the local boolean made or cut lately, each with
// its box (as the box of the loop alone that BRepBndLib::Add gives, as first
// read), in the face's order, given to fn; false (fn not called) when it
// keeps no record of the face's loops or every walk is made
// (TARNBROOK_LOCAL_ROUTE_WALKS at 0). The loops and boxes given lie in the
// record, which never changes and is handed to *holder when given: they
// stay where they are while the holder holds it.
bool eachRecordedLoop(const TopoDS_Shape& face, const std::function<void(const TopoDS_Shape&, const Bnd_Box&)>& fn,
                      std::shared_ptr<const void>* holder = nullptr);

// The faces of the target (in the order a walk of it gives them) whose boxes,
// as the local route reads them (remembered between calls), meet the tool's
// faces' box enlarged as the local route enlarges it: a face left out lies
// apart from every part of the tool by more than any tolerance, so no
// intersection of the two can reach it. nFaces receives the count of the
// target's faces walked, *gap (when given) how far the tool's box was
// enlarged. A face whose box may fall short of it (a surface OCCT bounds
// from sample points) is always taken. False when the tool has no face with
// a box or has a face whose box may fall short of it.
bool facesNearTool(const TopoDS_Shape& target, const TopoDS_Shape& tool, std::vector<TopoDS_Face>& near,
                   int& nFaces, double* gap = nullptr);

// The same for a tool that is one edge: the faces whose boxes meet the
// edge's box enlarged as above. False when the edge's box may fall short of
// its curve (a curve OCCT bounds from sample points) or it has none.
bool facesNearEdge(const TopoDS_Shape& target, const TopoDS_Edge& edge, std::vector<TopoDS_Face>& near, int& nFaces,
                   double* gap = nullptr);

// Whether a shape has exactly one child, of the given type (a solid of one
// shell, a shell of one face).
bool oneChildOf(const TopoDS_Shape& s, TopAbs_ShapeEnum type);

// The largest tolerance of an edge or vertex of a shape: a face's box holds
// its edges and vertices only up to theirs.
double loosestOf(const TopoDS_Shape& s);

}  // namespace gmk::ops
