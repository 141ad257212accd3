// Curves and surfaces of the lip tool's ends and sides: Hermite cubics
// through sampled points, and ruled B-surfaces between two rails.
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace plastic {

// A cubic B-curve through the positions with the given first derivatives at
// the given (increasing) parameters: one span per pair of neighbours.
int JMMakeHermiteBCurve(int count, const tagGPosition* positions, const tagGVector* derivatives,
                        const double* parameters, int* curve);
// The ruled B-surface between two B-curves (u along them, v from the first
// to the second, degree 1 over [0, 1]); 3 when it cannot be made.
int JMMakeRuledBSurface(int first, int second, int* surface);

// A B-curve along the edge ending at the vertex (one of the edge's ends; 3
// otherwise) and reaching back from it by the length. When the edge is
// shorter, tooShort is set: a line is prolonged, a circle or ellipse taken
// round its full turn, any other curve prolonged along its tangent.
int JMMakeCornerEdgeBCurve(int edge, int vertex, double length, GM_interval_t* interval, int* tooShort, int* curve);

// The surface closing a lip tool piece at the path edge's first (atStart)
// or second vertex between faces A and B: the surface of the face beside A
// there when A and B share no edge at the vertex (adjacentFace 1); a mitre
// plane when asked; the plane of a smooth straight corner edge; a ruled
// surface from the corner edge to the intersection of the two offset walls
// at a sharp corner when either is a B-surface or an offset surface; else a
// strip along the bisector of the faces' normals about the corner edge.
int JMMakeLipEndSurface(int faceA, int faceB, int pathEdge, bool atStart, bool mitre, int offsetThis, int offsetOther,
                        int unusedA, int unusedB, double width, double height, int* surface, int* tooShort,
                        int* adjacentFace);

// A neighbouring path edge of a side surface: its curve and interval (as
// seen from its own side face), that side face's surface and whether it
// faces the same way (0: its direction is taken negated).
struct LipSideNeighbour {
    int curve = 0;
    GM_interval_t interval{};
    int surface = 0;
    int sameSide = 1;
};
// The part's side surface carried on past the path curve by the signed
// height x: an analytic surface for planes, cylinders, cones, spheres, tori
// and blends along fitting curves; otherwise (or with forceGeneral set) a
// ruled strip whose rulings lie in the side's tangent planes square to the
// path, from 0.5 x before it to 1.5 x beyond, continued 2|x| onto the
// neighbours (or prolonged by 2|x| at a free end).
int JMMakeLipSideSurface(int side, int path, const GM_interval_t& interval, double x, const LipSideNeighbour* previous,
                         const LipSideNeighbour* next, const void* forceGeneral, int* surface);

}  // namespace plastic
