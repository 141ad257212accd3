// Geometry library: B-spline surface records and their extension across a
// side of their parameter box. Pure data, no kernel. Statuses as in
// geomcore.h.
#pragma once

#include <cstdio>

#include <geomcore/gc_curves.h>

// The type of a B-spline surface record in a GcGeometryHandle.
enum : unsigned char { GcRecordBSurface = 24 };

// Extension kinds of GcExtendSurface.
enum : int {
    GC_EXTEND_NATURAL = 1,  // the end span's own polynomial continued
    GC_EXTEND_LINEAR = 2,   // each cross curve continued along its end tangent
};

// A clamped B-spline surface: poles (x, y, z, weight) with pole (i, j) at
// 4 * (i * nV + j), i running along u, the full knot vectors (nU + uDegree
// + 1 and nV + vDegree + 1 values). The arrays live in the same malloc block
// as the record.
struct GcBSurfaceRecord {
    int uDegree;
    int vDegree;
    int nU;
    int nV;
    int rational;
    int reserved;
    double* poles;
    double* uKnots;
    double* vKnots;
};
static_assert(sizeof(GcBSurfaceRecord) == 48);

// A new record (one malloc block) with room for its arrays; null when the
// sizes are out of range (degrees 1..25, at least degree + 1 poles each
// way, at most 1e6 poles).
GcBSurfaceRecord* GcAllocBSurfaceRecord(int uDegree, int vDegree, int nU, int nV);
// A copy of the record in a new block (*copy null on failure).
// BAD_ARGUMENT for a null record or output, or a record that is not a valid
// clamped B-spline surface.
int GcCopySplineSurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy);
// Frees a record of GcAllocBSurfaceRecord (null is ignored).
void GcFreeSurfaceData(GcBSurfaceRecord* surface);
// Frees the surface record a handle holds and clears the handle. A handle
// without a record is left as it is; BAD_ARGUMENT for a null handle or a
// record of another type (left alone).
int GcFreeSurface(GcGeometryHandle* handle);
// Whether the record is a well-formed clamped B-spline surface: sizes in
// range, knots finite and non-decreasing with both ends of multiplicity
// degree + 1 and no interior knot beyond it, poles finite, weights positive.
bool GcIsValidSplineSurface(const GcBSurfaceRecord& surface);
// The point of the surface at (u, v), each clamped to its knots.
int GcEvalBSurface(const GcBSurfaceRecord& surface, double u, double v, tagGPosition* point);

// The surface grown across one side of its parameter box by `distance`
// measured along the surface's cross curves (the curves running across that
// side), as a new record in *extended: alongMin non-zero the low end, else
// the high end; alongU non-zero the u direction, else v. The surface is
// unchanged over its old box; the extension is one new span at that end.
// - GC_EXTEND_NATURAL: the end span's polynomial continued in homogeneous
//   coordinates (a rational arc stays on its circle), its parameter step
//   found by bisection so that the cross curve in the middle of the other
//   direction grows by the distance;
// - GC_EXTEND_LINEAR: each row of poles continued along its end tangent by
//   the distance (the cross curves at clamped boundaries exactly).
// BAD_ARGUMENT for an invalid record, a null output, an unknown kind or a
// distance that is not finite and positive; DEGENERATE when the extension
// cannot be made (an end tangent of zero length, weights reaching zero, or
// the distance not reached).
int GcExtendSurface(const GcBSurfaceRecord& surface, double distance, int alongMin, int alongU, int kind,
                    GcBSurfaceRecord** extended);

// The same copy as GcCopySplineSurface, under the name the surface
// operations of the lip tools call it by.
int GcCopySurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy);
// Working splines of the spline library for surface growth. S2WriteSpline:
// the record's data taken into a new working spline (*spline null on
// failure). S3InsertKnots: the working spline grown at side 0 (u low), 1
// (u high), 2 (v low) or 3 (v high) by the length along its cross curves,
// the end span continued (GcExtendSurface, GC_EXTEND_NATURAL); on failure
// the spline is left as it was and the status given.
int S2WriteSpline(const GcBSurfaceRecord& surface, GcBSurfaceRecord** spline);
int S3InsertKnots(GcBSurfaceRecord** spline, double length, int side);

// The record as text: a header line with the degrees, pole counts and the
// rational flag, the u and v knot lines, then one line per pole
// "i j x y z w", numbers written with 17 significant digits. BAD_ARGUMENT
// for a null file or an invalid record.
int GcWriteSurface(std::FILE* file, const GcBSurfaceRecord& surface);
