// Feature utilities of drafts: the taper under a kernel-call label, the
// intersection of a face with a parting face or surface, and the choice of
// a draft's pivot curve.
#pragma once

#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_taper.h>

extern "C" {

// GM_FACE_taper under the kernel-call label "FuFaceTaper".
int FuFaceTaper(int n, const int* faces, const int* references, GM_vector_t direction, double angle,
                double tolerance, const GM_FACE_taper_o_t* options, GM_track_r_t* tracking,
                GM_TOPOL_local_r_t* results);

// Option record of FuFaceIntersectFace: version 1, the rest zero.
typedef struct FuIntersectOptions {
    int o_t_version;
    int reserved[7];
} FuIntersectOptions;

// The intersection curves of a face with another face or with a surface
// (a plane, a surface copy), bounded to both: curve entities and their
// parameter bounds (GM_MEMORY_free both arrays). Against a face, where that
// face ends on this one the curve is the other face's edge curve (see
// GM_FACE_intersect_face); against a surface every curve is a new one. A surface is intersected
// through a sheet over its own parameter box (a plane: a square well beyond
// the face). No curves: *n_curves 0 and null arrays. options may be null.
int FuFaceIntersectFace(int face, int other, const FuIntersectOptions* options, int* n_curves, int** curves,
                        GM_interval_t** bounds);

// Whether a candidate pivot curve of a face is one: *accepted is 1 when the
// curve's points over its bounds (17 samples) lie on the face within 1e-5,
// else 0.
int FuFindDraftPivotCurves(int face, int curve, GM_interval_t bounds, int* accepted);

}  // extern "C"
