// Wrapping planar curves onto developable surfaces (and B-surfaces), and the small enquiries
// the wrap of a sketch needs (periodic faces, the free edges of a shell).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Answers of GM_FACE_is_periodic.
enum {
    GM_FACE_periodic_no = 18020,   // the face's surface is periodic in neither direction
    GM_FACE_periodic_yes = 18021,  // periodic in u or v (a cylinder, cone, sphere, torus ...)
};
// Whether the surface of the face is periodic in u or in v.
int GM_FACE_is_periodic(GM_tag_t face, int* periodic);

// The wireframe edges of a shell: the edges of its body used by no face,
// for the shell that holds a body's loose edges (the shell of a wire body);
// none for a shell of faces. Kernel memory.
int GM_SHELL_ask_wireframe_edges(GM_tag_t shell, int* n_edges, GM_tag_t** edges);

// Statuses of GM_SURF_wrap_planar_curve (the function's answer is the
// kernel error; the status tells whether the wrap could be made).
enum {
    GM_WRAP_status_ok = 0,
    GM_WRAP_status_not_developed = 5,  // the surface cannot take the sketch plane
    GM_WRAP_status_outside = 14,       // the curve lies wholly beyond the surface
};
// Lays a curve of the sketch plane onto a surface as if the flat sheet of
// the sketch were rolled onto it, every length along the sheet kept:
// - a plane parallel to the sketch plane (else status 5): the curve moved
//   along the normal; the same curve class and interval;
// - a cylinder whose axis is parallel to the sketch plane (else 5): the sheet
//   touches it along the generator nearest the plane; a point at distance s
//   across the axis (along axis x normal, the normal turned away from the
//   axis) and t along it goes to the angle u0 + s / R and the height t. That
//   map of the surface's (u, v) plane is affine: the curve on the surface is
//   exact (a line stays a line, a circle becomes an ellipse), and the 3-D
//   curve is a line for a line along the axis, a circle for a line across
//   it, else a B-curve within the fit tolerance of the exact map;
// - a cone that the sketch plane touches along a generator (else 5): polar
//   coordinates (rho, psi) about the apex go to the slant rho and the angle
//   psi / sin(half angle); the curve on the surface is fitted to the exact
//   map within the fit tolerance (the samples doubled until the fit holds at
//   the samples between them), the 3-D curve within it too.
// - a B-surface the sketch plane is tangent to at the surface point nearest
//   the sketch origin (else 5): the point at (s, t) is reached from there by
//   arc length s along the iso-curve running most nearly along the sketch's
//   x direction, then arc length t along the other iso-curve through the
//   point reached; the curve on the surface is fitted to that map as on a
//   cone. Exact where the iso-curves are parallel geodesics at unit spacing
//   (a profile extruded square to its plane: lengths kept to the fit
//   tolerance); elsewhere only curves along the two iso-curves through the
//   touching point keep their lengths and others change by the surface's
//   departure from a developable one (on a bump 4 high over 40 x 40, a 45
//   degree line of 14.142 comes out 0.05 % long, a circle 0.02 % short). A
//   curve wholly beyond the surface's domain gives status 14, one partly
//   beyond it 5.
// Other surfaces give status 5. sketch_plane: the plane's origin, normal and
// x direction. The new curve and the interval of it that the wrapped
// interval covers (running the same way) are handed out on status 0.
int GM_SURF_wrap_planar_curve(GM_tag_t surf, const GM_axis2_t* sketch_plane, GM_tag_t curve, GM_interval_t interval,
                              double fit_tolerance, GM_tag_t* wrapped, GM_interval_t* wrapped_interval, int* status);

}  // extern "C"
