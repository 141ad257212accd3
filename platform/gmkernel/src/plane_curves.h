// Curves of edges in the planes of their faces, stored once. Private to
// platform/gmkernel/src.
//
// OCCT keeps no curve of an edge in a plane face unless one is stored: it
// projects the edge's 3D curve into the plane each time one is asked for,
// and booleans, face classification and the validity check ask many times
// for every edge of every face they touch. Storing the projection once
// gives every later reader that same curve without projecting again.
#pragma once

#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace gmk::ops {

// Stores, for each edge of each plane face of a shape, its curve in that
// face's plane where the edge has none (the projection OCCT would make).
// The edges gain a representation in place, so only for edges that no
// other shape holds yet: faces and edges in `shared` (may be null), those
// of the operation's arguments, are left as they are.
void storePlaneCurves(const TopoDS_Shape& shape, const TopTools_MapOfShape* shared = nullptr);

// Stores an edge's curve in the plane of a face it lies on (the projection
// OCCT would make) where the face is on a plane and the edge has none.
void storePlaneCurve(const TopoDS_Edge& edge, const TopoDS_Face& face);

// Adds the faces and edges of a shape to a `shared` set.
void addFacesAndEdgesOf(const TopoDS_Shape& shape, TopTools_MapOfShape& held);

}  // namespace gmk::ops
