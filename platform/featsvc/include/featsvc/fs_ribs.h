// Part services of ribs and webs: rays from a point to the part, the check of
// a profile wire before it is swept into a ribbon, and the comparison of two
// positions at the session precision.
#pragma once

struct tagGPosition;
struct tagGUnitVector;
struct tagGVector;

extern "C" {

// The vector from a point along a unit direction to where the ray leaves the
// first stretch of the body's material it enters (the far side of the first
// wall it crosses; when the point lies inside material, where the ray leaves
// that material). Runs along faces do not enter them. The ray is searched up
// to factor times the diagonal of the body's box. Answers 1 and writes the
// vector when found, 0 when the ray enters no material (the vector is then
// zeroed), also for a direction that is not a unit vector or a body without
// faces.
int FsSolveCurvePoint(int body, const tagGPosition* point, const tagGUnitVector* direction, double factor,
                      tagGVector* vector);
// The same search, for extensions of profile ends (the extension's length is
// the length of the vector).
int FsSolveCurvePointEx(int body, const tagGPosition* point, const tagGUnitVector* direction, double factor,
                        tagGVector* vector);

// Nonzero for a wire or sheet body that has edges and no degenerate edge
// (one shorter than the session precision).
int FsCheckRibSheet(int body);

// Nonzero when two positions lie within the session precision of each other.
int FsAreVectorsEqual(const tagGPosition* a, const tagGPosition* b);

}
