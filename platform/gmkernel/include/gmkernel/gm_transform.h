// Scaling transforms and free geometry moved in place by a transform.
#pragma once

#include "gmkernel/gm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A scale by the factor (positive) about the point.
int GM_TRANSF_create_equal_scale(GM_vector_t position, double scale, int* transf);
// Moves a free curve or surface (one attached to no edge or face) by the
// transform, in place; the tolerance is accepted for the record and unused
// (the move is exact).
int GM_GEOM_transform(int geom, int transf, double tolerance);

#ifdef __cplusplus
}
#endif
