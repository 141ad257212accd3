// Offset surfaces (class GM_CLASS_offset) by their standard form: the
// surface they are offset from and the signed distance along its normal.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

typedef struct GM_OFFSET_sf_s {
    int basis_surf;   // the surface offset from
    double distance;  // along its normal (signed)
} GM_OFFSET_sf_t;

// The form of an offset surface; basis_surf receives a new copy of the
// surface it is offset from (the offset itself is unchanged).
// GM_ERR_wrong_class for a surface of another class.
int GM_OFFSET_ask(int offset, GM_OFFSET_sf_t* sf);
// A new offset surface over a copy of the basis surface, kept an offset
// surface whatever the basis (GM_SURF_offset gives analytic answers for
// analytic surfaces). Refused with GM_ERR_bad_argument: a distance that is
// not finite, zero or beyond the model size, or one that brings a
// cylinder's, sphere's or torus's radius to zero or below.
int GM_OFFSET_create(const GM_OFFSET_sf_t* sf, int* offset);

}  // extern "C"
