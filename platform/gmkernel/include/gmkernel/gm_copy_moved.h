// A copy of a body placed by a transform in one operation.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// What GM_ENTITY_copy of the body followed by GM_BODY_transform of the copy
// gives (the same shape, topology order, attributes, groups, identifiers
// and known validity), with nothing left behind on failure: for a rigid
// motion the copy is made at its place at once, with one topology
// derivation; a mirror or a scale takes the two steps. Errors as theirs:
// GM_ERR_bad_argument for a bad tolerance or a copy that would leave the
// model box, GM_ERR_wrong_class when body is no body.
int GM_BODY_copy_transformed(GM_tag_t body, GM_tag_t transf, double tolerance, GM_tag_t* copy);

}  // extern "C"
