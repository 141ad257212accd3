// Raw OCCT counterparts of a hole cut into a plate, and a grid of round
// holes cut at once to make the plate, for benchmarks that set the feature
// library's cost beside OCCT's own.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Cuts n round holes of the radius, each from z = top down by depth, into
// the body in one OCCT subtraction; hole k is centred at (offset + (k %
// columns) * pitch, offset + (k / columns) * pitch). The body keeps its tag
// and its surviving topology theirs, as after GM_BODY_boolean.
int GM_TEST_cut_hole_grid(GM_tag_t body, int n, int columns, double pitch, double offset, double radius, double top,
                          double depth);

// A counterbore hole built and cut directly in OCCT, nothing in the entity
// table changing: at (x, y), down from z = top, a shaft of radius r and
// depth (to its shoulder), a counterbore of radius rBore and depth
// boreDepth, and under the shaft a vee of the full angle (degrees) to its
// tip: two cylinders and a cone (BRepPrimAPI) fused (BRepAlgoAPI_Fuse) and
// cut from the body's shape (BRepAlgoAPI_Cut). With check set, the result
// must pass BRepCheck_Analyzer (GM_ERR_bool_failed otherwise). n_faces: the
// faces of the result.
int GM_TEST_raw_counterbore_cut(GM_tag_t body, double x, double y, double top, double r, double depth, double rBore,
                                double boreDepth, double veeAngle, int check, int* n_faces);

// A round hole through to the next face done directly in OCCT, nothing in
// the entity table changing: the body's faces met by the line down from
// (x, y, top) (IntCurvesFace_ShapeIntersector over the whole shape), the
// nearest one below z = top ends a cylinder of radius r that is cut from
// the body's shape (BRepAlgoAPI_Cut). GM_ERR_bool_failed when the line
// meets no face below the top. depth: the cylinder's length; n_faces: the
// faces of the result.
int GM_TEST_raw_through_next_cut(GM_tag_t body, double x, double y, double top, double r, double* depth,
                                 int* n_faces);

}  // extern "C"
