// Helical geometry: the helix through a point about an axis, the surface
// a curve sweeps along such a helix, and the curve of a surface at a v.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The curve of the surface at the parameter v (u runs over the surface's u range).
int GM_SURF_make_curve_v_isoparam(int surf, double v, int* curve);

// The hand of a helix about its axis: right-handed turns anticlockwise seen
// from the axis' tip while it advances along the axis.
enum { GM_HELIX_hand_left = 32760, GM_HELIX_hand_right = 32761 };
// The helix through the point about the axis over the turn interval: turn t
// lies t * pitch along the axis from the point's foot and t * spiral
// farther from the axis (a spiral puts the helix on a cone). The curve's
// parameter is the turn; it lies within tolerance of the exact helix.
// GM_ERR_bad_argument for a point on the axis, a pitch that is not
// positive, or a radius that would shrink to nothing within the interval.
int GM_POINT_make_helical_curve(int point, const GM_axis1_t* axis, int hand, const GM_interval_t* turns, double pitch,
                                double spiral, double tolerance, int* curve);
// The surface the curve's piece over the interval sweeps when it is carried
// rigidly by the helical motion of these parameters: turn t turns it
// through 2 pi t about the axis (the hand's way), advances it t * pitch
// along the axis and moves it t * spiral outwards in the half plane of its
// first point off the axis (curves of one profile beside the axis are
// carried by one motion). u runs along the curve, v along the turns;
// the v-isoparametrics at the surface's two v ends are the curve at the
// start and at the end of the helix.
int GM_CURVE_make_helical_surf(int curve, GM_interval_t interval, const GM_axis1_t* axis, int hand,
                               const GM_interval_t* turns, double pitch, double spiral, double tolerance, int* surf);

// Whether the turns of the profile sheet (one face) overlap when it is
// carried by that helical motion over the turn interval: the face against
// its copies one and more whole turns on (moved by the pitch along the axis
// and the spiral outwards), their common part thicker than the tolerance.
// A profile whose plane does not hold that move is not tested (0).
int GM_BODY_ask_helical_turns_overlap(int profile, const GM_axis1_t* axis, const GM_interval_t* turns, double pitch,
                                      double spiral, double tolerance, int* overlap);

}  // extern "C"
