// Geometry library: point operations on planes and fitting. Every operation
// reports through an int status: 0 success, otherwise one of the GC_STATUS
// values, with the outputs left untouched.
#pragma once

#include <mathcore/mathcore.h>

enum : int {
    GC_STATUS_OK = 0,
    GC_STATUS_BAD_ARGUMENT = 1,  // null pointer, unknown mode, too few points
    GC_STATUS_DEGENERATE = 2,    // null direction, coincident or collinear points
};

// Projection modes of GcProjectPoint.
enum : int {
    GC_PROJECT_ONTO_PLANE = 1,  // orthogonally onto the plane through origin with normal direction
};

// Projects `point` as the mode says and writes the projection to *out.
// Returns the status (also written to *status when given).
int GcProjectPoint(int mode, const tagGPosition& point, const tagGPosition& origin,
                   const tagGUnitVector& direction, tagGPosition* out, int* status);

// Projects n points along a direction (not necessarily the plane's normal)
// onto the plane through origin with the given normal: out[i] = points[i] +
// t d with the plane reached. GC_STATUS_DEGENERATE when the direction or
// the normal is null or the direction lies in the plane (no projection);
// GC_STATUS_BAD_ARGUMENT for null arrays or a negative count. Returns the
// status (also written to *status when given).
int GcProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin,
                         const tagGUnitVector& normal, const tagGUnitVector& direction, tagGPosition* out,
                         int* status);

// The least-squares plane through `count` points: *origin is their centroid,
// *normal the unit normal of the plane (the direction of least spread; its
// sense makes the largest component positive). Three or more points not all
// on one line are needed. Returns the status (also written to *status).
int GcFitPlane(int count, const tagGPosition* points, tagGPosition* origin, tagGUnitVector* normal,
               int* status);

// Arc records and the angle of a point on an arc: geomcore/gc_curves.h.

// The unit normal of the plane of a profile's curves, computed from the
// curves themselves: `geometry` is a profile geometry record
// (HostProfileGeometry: elements in profile order, lines and arcs, arcs
// running counter-clockwise about the record's plane normal, which is all
// the record's plane gives). The plane is the one through the chain's
// points (element ends and points along the arcs); its normal points the way
// the chain runs round counter-clockwise (the right-hand rule over the
// chain, closed from its last end to its first start).
// GC_STATUS_DEGENERATE when the curves span no plane (a lone line) or their
// points are not finite; then *normal is untouched. Returns the status (also
// written to *status).
int GcCurveChainPlaneNormal(const void* geometry, tagGUnitVector* normal, int* status);
