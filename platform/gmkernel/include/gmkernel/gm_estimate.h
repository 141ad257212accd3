// Quick estimates for checks that ask only whether a measure is there, not
// its exact figure.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The volume and the bounding area of the solids of a body, for checks
// that ask whether a solid encloses anything (negative for a solid turned
// inside out). A solid whose every face is a plane bounded by straight and
// circular edges or a cylinder bounded by lines of its parameters (circles,
// seams, axis-parallel lines) is summed from its faces' figures in closed
// form, exact to rounding; any other is integrated as
// GM_TOPOL_eval_mass_props integrates it (to about 1e-9 relative), its
// volume and area alone. A body without solids answers 0 for both.
int GM_BODY_estimate_volume_and_area(int body, double* volume, double* area);

}  // extern "C"

extern "C" {

// A box that holds every face of the entity (enlarged by the faces'
// tolerances), from the analytic forms of plane, cylinder, cone, sphere and
// torus faces and the control points of spline faces: never smaller than
// the box of GM_TOPOL_find_box, often a little larger, and much cheaper on
// curved faces. For checks that a body stays inside limits: a loose box
// inside them answers for the exact one. Entities with loose edges or
// vertices, and faces of other surfaces, are measured exactly.
int GM_TOPOL_find_enclosing_box(int topol, GM_box_t* box);

}  // extern "C"

extern "C" {

// The loosest precision of a body's edges and vertices: the largest figure
// GM_EDGE_ask_precision or GM_VERTEX_ask_precision gives for any of them, in
// one pass (0 for a body without edges and vertices).
int GM_BODY_ask_loosest_precision(int body, double* precision);

}  // extern "C"
