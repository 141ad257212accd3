// Part services of the intersection point: the attribute that marks the
// vertices a wire had before points were imprinted on it, the check of one
// sub-entity that sets it, and the coincidence test of two points.
#pragma once

extern "C" {

// The attribute definition (no fields) that copies of an entity carry and
// split pieces do not; 0 when it cannot be made.
int FsGetIntersectionMode();
// Checks one edge, vertex or face: 0 for a sound entity, else a kernel
// status. A vertex that passes carries an attribute of FsGetIntersectionMode.
int FsCheckSubEntity(int entity);
// Two points (point entities or vertices) coincide: *flag 1 when they lie
// within the larger of their precisions (at least GM_LINEAR_TOLERANCE).
int FsIsPointOnEntity(int point, int other, int* flag);

}  // extern "C"
