// Shared helpers of the geometry functions of the kernel layer. Private to
// platform/gmkernel/src.
#pragma once

#include "gmkernel/gm_geom.h"
#include "kcore.h"

#include <Geom_Curve.hxx>
#include <Geom_Line.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>

#include <vector>

namespace gmk::geo {

// Hands out the tag of a newly created entity; 0 (creation failed) gives
// GM_ERR_general.
inline int created(int tag, int* out) {
    if (!tag) return GM_ERR_general;
    *out = tag;
    return GM_ERR_OK;
}

// A direction from a kernel vector; false for a null vector.
bool toDir(const GM_vector_t& v, gp_Dir& d);
// A right-handed frame from a kernel basis set (the reference direction is
// made perpendicular to the axis); false when the axis is null or the
// reference direction is parallel to it.
bool toAx2(const GM_axis2_t& b, gp_Ax2& ax);
GM_axis2_t fromAx2(const gp_Ax2& ax);

// The tolerance within which a point counts as lying on the entity: the
// layer's linear tolerance, or the OCCT tolerance of an edge or face.
double onTolerance(int tag);

// The parameter range of a curve or surface with unbounded ends clipped to
// the size box around the geometry's origin.
void curveRange(const Handle(Geom_Curve)& c, double& first, double& last);
void surfaceBox(const Handle(Geom_Surface)& s, double& u0, double& u1, double& v0, double& v1);
bool isInfinite(double t);

// The line a curve is (through its trimming), or nullptr.
const Geom_Line* lineOf(const Handle(Geom_Curve)& c);
// Whether an edge is a straight segment: not degenerated, its curve a line.
bool isStraightEdge(const TopoDS_Edge& e);
// Whether two curves are one: the same curve, or two lines through the same
// point the same way (a copy made of a line).
bool sameLine(const Handle(Geom_Curve)& a, const Handle(Geom_Curve)& b);

// The nearest point of a curve within [first, last]; false when none is found.
bool projectOnCurve(const Handle(Geom_Curve)& c, const gp_Pnt& p, double first, double last, double& t,
                    double& dist);
// The nearest point of a surface within the box; false when none is found.
bool projectOnSurface(const Handle(Geom_Surface)& s, const gp_Pnt& p, double u0, double u1, double v0,
                      double v1, double& u, double& v, double& dist);
// All local extrema of the distance from p to the curve or surface, nearest
// first (each with its parameters and distance).
struct Foot {
    double a = 0, b = 0, dist = 0;
    gp_Pnt p;
};
std::vector<Foot> curveFeet(const Handle(Geom_Curve)& c, const gp_Pnt& p, double first, double last);
std::vector<Foot> surfaceFeet(const Handle(Geom_Surface)& s, const gp_Pnt& p, double u0, double u1, double v0,
                              double v1);

// Puts a curve or surface value into range of a periodic parameter so that it
// lies in [first, first + period).
double intoPeriod(double t, double first, double period);

// A shape standing for any entity in distance queries: the shape of a body
// or of its topology; an edge for a curve over its clipped range; a face for
// a surface over its clipped box; a vertex for a point. Null for other classes.
int shapeForEntity(int tag, TopoDS_Shape& shape);

// The model tag of a sub-shape of a body's shape: its own tag, or for OCCT
// topology the model does not show (seam edges, the vertex of a ring edge)
// the first edge, else face, of `within` that carries it. 0 when none does.
int modelTagOf(int body, const TopoDS_Shape& within, const TopoDS_Shape& sub);

}  // namespace gmk::geo
