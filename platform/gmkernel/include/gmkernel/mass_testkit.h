// Bodies whose mass properties are known in closed form, on surfaces the
// kernel's figures must integrate (rational and polynomial splines, swept,
// revolved and offset surfaces, faces with holes, reversed faces), for the
// tests of those figures. Lengths in metres; every axis is z.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

enum {
    // The circular segment of radius 10 between angles 0 and 3 (its arc a
    // rational B-spline, closed by the chord) extruded 5 along z: a solid.
    GM_TEST_MASS_arc_segment_prism = 1,
    // The parabolic segment under the quadratic Bezier (0, 0), (10, 5),
    // (20, 0) as a B-spline with knots at its quarters, closed by the
    // chord, extruded 5 along z: a solid.
    GM_TEST_MASS_parabola_prism = 2,
    // A cylinder of radius 3 and height 7, a cone of radii 4 and 2 and
    // height 6, a sphere of radius 5 and a torus of radii 6 and 2, about
    // the origin, each converted to B-spline faces: solids.
    GM_TEST_MASS_spline_cylinder = 3,
    GM_TEST_MASS_spline_cone = 4,
    GM_TEST_MASS_spline_sphere = 5,
    GM_TEST_MASS_spline_torus = 6,
    // The parabolic segment between the chord x = 8 (z from 0 to 20) and the
    // quadratic Bezier (8, 0, 0), (13, 0, 10), (8, 0, 20), revolved a full
    // turn about z: a solid.
    GM_TEST_MASS_revolved_parabola = 7,
    // The plate 20 x 10 with a hole of radius 3 at its centre, converted to
    // a B-spline face: a sheet; the same with its face reversed.
    GM_TEST_MASS_spline_holed_sheet = 8,
    GM_TEST_MASS_reversed_holed_sheet = 9,
    // The surface 1 out from the half cylinder of radius 3 (angles 0 to pi,
    // height 7): a sheet of one face on an offset surface.
    GM_TEST_MASS_offset_half_cylinder = 10,
    // The side of the spline cylinder above alone: a sheet.
    GM_TEST_MASS_spline_cylinder_side = 11,
};

// Makes the body of the kind above.
int GM_TEST_make_mass_case(int kind, GM_tag_t* body);

// OCCT's own mass properties of a body, for the benchmarks that set the
// kernel's beside them: BRepGProp's volume of each solid and area of every
// face, in its fixed-order form, its adaptive form (relative error 1e-9) or,
// for the volume, its Gauss-Kronrod form (1e-9, the volume alone: with the
// centre and moments it takes about a minute on the arc segment prism; the
// area then adaptive).
enum {
    GM_TEST_MASS_occt_fixed = 0,
    GM_TEST_MASS_occt_adaptive = 1,
    GM_TEST_MASS_occt_kronrod = 2,
};
int GM_TEST_raw_mass_props(GM_tag_t body, int form, double* volume, double* area);

}  // extern "C"
