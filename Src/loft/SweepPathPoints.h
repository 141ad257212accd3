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

namespace loft {

bool IsVertexOnPlane(int vertex, const SweepProfilePlane& plane);
int FindPathVertexNearestPlane(const SweepProfilePlane& plane, int n, const int* edges, int* vertex);
// Every intersection point of the curve (within the interval) with the plane;
// the caller frees points with GM_MEMORY_free.
int IntersectPlaneWithCurve(int curve, const GM_interval_t& interval, int kernelPlane, int* count,
                            GM_vector_t** points);

}  // namespace loft
