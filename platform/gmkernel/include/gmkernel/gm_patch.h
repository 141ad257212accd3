// A patch through a closed boundary of edges of any bodies, meeting the
// faces along its boundary tangent where asked.
#pragma once

#include "gmkernel/gm_loft.h"

extern "C" {

// The largest angle by which a tangent patch may miss a support face along
// the boundary, in radians.
#define GM_PATCH_tangency_tolerance 1e-2

// A new sheet body of one face filling the single closed loop the boundary
// edges make. The edges may belong to any bodies (a sheet's free edges, a
// solid's edges, a wire's) and in any order; those bodies stay as they are
// and the patch has edges of its own. Along a boundary edge that a support
// face holds, or that is itself a support (its one face, or the support face
// among its two), the patch meets that face tangent; support edges off the
// boundary are curves the patch passes through; support faces that hold no
// boundary edge are not used. A planar loop with no such constraint gives
// an exact plane face. status: GM_FILL_HOLE_ok, GM_FILL_HOLE_not_closed (no
// single closed loop), GM_FILL_HOLE_bad_edges (a boundary entity that is no
// edge, a support that is neither edge nor face), GM_FILL_HOLE_no_surface (no
// surface, or a tangency missed by more than GM_PATCH_tangency_tolerance),
// GM_FILL_HOLE_bad_result (the patch fails the validity check). new_body: 0
// unless the status is GM_FILL_HOLE_ok. tangency_error (may be null): the
// largest angle measured between the patch and a tangent support.
int GM_BODY_fill_boundary(int n_edges, const GM_tag_t* edges, int n_supports, const GM_tag_t* supports,
                          double tolerance, int* status, GM_tag_t* new_body, double* tangency_error);

}  // extern "C"
