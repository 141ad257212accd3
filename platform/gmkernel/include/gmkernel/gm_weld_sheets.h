// Sheets of the weld beads: offsets of the faces of a sheet, and planar
// sheets bounded by a polygon (the cross sections of a bead).
#pragma once

#include "gmkernel/gm_ops.h"
#include "gmkernel/gm_types.h"

extern "C" {

// One planar face bounded by the closed polygon through the n points, its
// normal the basis's axis (the basis's location lies on the plane). Refuses
// fewer than 3 points, coincident, collinear or non-planar points (beyond
// the session precision), a polygon whose plane is not square to the axis
// and non-finite numbers (GM_ERR_bad_argument). options: reserved (null).
int GM_BODY_create_sheet_planar(int n_points, const GM_vector_t* points, GM_axis1_t basis, const void* options,
                                GM_tag_t* body);

// Offsets faces of one sheet body along their normals by their distances,
// neighbours joined by intersection (faces extended or trimmed to meet; no
// new face at a convex edge); the faces and their edges keep their tags and
// attributes. The faces must be every face of one sheet and the distances
// one value (the offsets this kernel joins); anything else is refused
// (GM_ERR_bad_argument) with nothing changed. options: reserved.
// report->status 21450 done; on a failure the sheet is unchanged.
int GM_FACE_offset_2(int n_faces, const GM_tag_t* faces, const double* distances, double tolerance,
                     const void* options, GM_track_r_t* tracking, GM_TOPOL_local_r_t* report);

}  // extern "C"
