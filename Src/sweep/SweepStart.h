// The vertex of a path at which a sweep starts and the path's orientation
// from it: searches by the profile's plane or faces, a vertex for a ring path
// of one edge, and the copy of an open path that starts on a section plane.
#pragma once

#include <com/com.h>

#include <vector>

#include "loft/LoftEdgeOps.h"

namespace sweep {

// Nothing found (no vertex found or made).
inline constexpr int kNothingFound = 9999;
// A path edge without curve.
inline constexpr int kEdgeWithoutCurve = 986;

// The start vertex from the profile plane. A: nearest crossing to the
// plane's origin (else nearest to the profile, moving the point onto the
// path); B: try where profile and path touch first; C: drop an on-plane
// candidate when several path vertices lie on the plane.
int JMGetSweepStartVertexWithPlane(int* path, int n, int profile, const int* edges, const SweepProfilePlane& plane,
                                   bool a, bool b, bool c, bool* imprinted, int* vertex);
// The start vertex where the path crosses the profile's faces (a wire
// profile: where it touches the path, for swept and loft-based surfaces).
int JMGetSweepStartVertexWithoutPlane(int* path, int profile, int* vertex, unsigned version, int featureType,
                                      bool* imprinted);
// The path vertex nearest to the body; 3 for a path without vertices.
int FindPathVertexNearestBody(int path, int body, int* vertex);
// Gives a path of one edge without vertices a vertex.
int EnsureVertexOnRingPath(int path, int n, const int* edges, int profile, const SweepProfilePlane* plane);
// A copy of the path that starts at its end on the plane (or nearest to it:
// *onPlane cleared), its edges running away from there. 0 or E_FAIL.
HRESULT JMStartPathAtProfile(const SweepProfilePlane& plane, int path, int* copy, int* onPlane, int, int);

// Orientation measures.
bool IsPathTangentContinuous(int body);
bool DoesEdgeCrossProfileFaces(int edge, int profile);
int GetProfileFirstEdgeStart(int profile, tagGPosition* position);
double EdgeTangentDotFaceNormal(const std::vector<int>& faces, const tagGPosition& profilePoint, int edge,
                                const tagGPosition& start);
double EdgeTangentDotPlaneNormal(const tagGPosition& start, int edge, const tagGUnitVector& normal);

// Turns the path so that its edges run away from the start vertex: one edge
// at the vertex is chosen (by the plane's normal or the profile's faces for
// a tangent-continuous path with two edges there), reversed when it ends
// there, and the orientation propagated. 3 for no edge or more than two.
int OrientPathFromVertex(int path, int start, int profile, const SweepProfilePlane* plane);

}  // namespace sweep
