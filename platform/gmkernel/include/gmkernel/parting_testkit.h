// Raw OCCT work of the parting split, for comparison in benchmarks.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The parting lines of every non-planar face of the body for the direction
// imprinted by OCCT's splitter, the former seams off the line merged, and
// with check the result checked by BRepCheck_Analyzer; the body is left as
// it was. n_faces: the faces of the result.
int GM_TEST_raw_parting_split(GM_tag_t body, GM_vector_t direction, GM_logical_t check, int* n_faces);

// The strips of a parting surface of a regular polygon of n_sides about the
// origin in z = 0 (corners at radius), length out and mitred, made straight
// in OCCT: one ruled face per side (BRepFill::Face), sewn at 0.001, and with
// check the sheet checked by BRepCheck_Analyzer. area: the sheet's area.
int GM_TEST_raw_parting_strips(int n_sides, double radius, double length, GM_logical_t check, double* area);

}  // extern "C"
