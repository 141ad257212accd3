// Projections of curves onto sheets under a kernel-call label.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// Curves projected along a direction onto a sheet and imprinted on it
// (GM_BODY_project_curve_dir over each curve's own interval): only the
// pieces ahead of each curve along the direction. The new sheet edges are
// handed out (GM_MEMORY_free); none when the projection misses. The faces
// keep their tags.
int FuCurveProject(int sheet, int nCurves, const int* curves, double tolerance, GM_vector_t direction, int* nEdges,
                   int** edges);
// Curves imprinted on a sheet: as they lie on a face, else projected along
// its normals first (GM_BODY_imprint_curves_normal); the new edges are
// handed out (GM_MEMORY_free).
int FuBodyImprintCurves(int sheet, int nCurves, const int* curves, double tolerance, int* nEdges, int** edges);

}  // extern "C"
