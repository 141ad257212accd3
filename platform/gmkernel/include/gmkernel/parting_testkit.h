// Raw OCCT work of the parting split, for comparison in benchmarks.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The parting lines of every non-planar face of the body for the direction
// imprinted by OCCT's splitter, the former seams off the line merged, and
// with check the result checked by BRepCheck_Analyzer; the body is left as
// it was. n_faces: the faces of the result.
int GM_TEST_raw_parting_split(GM_tag_t body, GM_vector_t direction, GM_logical_t check, int* n_faces);

}  // extern "C"
