// Where a path meets a profile plane: vertices on the plane, the path vertex
// nearest to it and the crossings of path curves with it.
#pragma once

#include <gmkernel/gm.h>

#include "loft/LoftEdgeOps.h"

extern "C" {
// The path vertex nearest to the profile plane: a vertex on the plane
// nearest to its origin, else the end of a crossing edge nearer to the
// crossing nearest to the origin, else the vertex nearest to the plane.
// Kernel error (0 success); 3 when no vertex is found among several edges.
int JMGetPathVertexNearestProfile(int n, const int* edges, const SweepProfilePlane& plane, int* vertex);
}

// The vertex of the path at which the profile (a section) sits: a path vertex
// coinciding with a profile vertex, else a vertex imprinted where the profile
// touches the path (wire flag), where the profile's plane crosses the path
// nearest to the profile, or else the path vertex nearest to that plane
// (*ranged set). `plane` null: the least-squares plane of the profile. The
// vertex is written only when found; kernel error, or 3.
int JMGetSweepPathSectionCommonPoint(int path, int profile, const SweepProfilePlane* plane, int wireFlag,
                                     int* vertex, bool* imprinted, bool* ranged);

namespace loft {

// The least-squares plane through the body's edges (or through the edge
// alone when body is 0). 0, or 3 when no plane fits.
int CreateLeastSquarePlane(int body, int edge, SweepProfilePlane* plane);
bool IsVertexOnPlane(int vertex, const SweepProfilePlane& plane);
int FindPathVertexNearestPlane(const SweepProfilePlane& plane, int n, const int* edges, int* vertex);
// Every intersection point of the curve (within the interval) with the plane;
// the caller frees points with GM_MEMORY_free.
int IntersectPlaneWithCurve(int curve, const GM_interval_t& interval, int kernelPlane, int* count,
                            GM_vector_t** points);

// The path vertex where the plane (made from `plane` when given; the kernel
// plane handed out through *kernelPlane, the caller deletes it) crosses the
// path nearest to the profile; imprinted on the path when no vertex is there.
int GetStartVertexByFindingIntersections(int path, int profile, const SweepProfilePlane* plane, int* vertex,
                                         bool* imprinted, int* kernelPlane);

}  // namespace loft
