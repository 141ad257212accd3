// Kernel enquiries and changes used when a face on a B-surface is grown
// across its boundary: iso curves in u, the creases of a B-surface, and
// faces put back onto the analytic surfaces they lie on.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The curve of the surface at the parameter u (v runs over the surface's v
// range). GM_ERR_bad_argument for a null output or a u that is not finite
// or outside the surface's u range.
int GM_SURF_make_curve_u_isoparam(int surf, double u, int* curve);

// The interior knots of a B-surface across which its normal turns by more
// than 1e-6 rad at any of a set of sample points along the knot line (a
// crease). *n_u and *n_v receive the counts; the parameters are written to
// u_params and v_params (kernel memory, GM_MEMORY_free; null when none).
// GM_ERR_wrong_class for a surface that is not a B-surface.
int GM_BSURF_find_g1_discontinuity(int bsurf, int* n_u, double** u_params, int* n_v, double** v_params);

// The faces (all of one body) moved onto analytic surfaces where their
// surfaces are such a surface within the session's linear tolerance: a
// plane, a cylinder, a cone, a sphere or a torus. Each face keeps its tag,
// edges and sense; a face that does not simplify, or whose new form would
// not pass the check, is left as it was. *n_changed (when given) receives
// the number of faces moved.
int GM_FACE_simplify_geom(int n_faces, const int* faces, int* n_changed);

}  // extern "C"
