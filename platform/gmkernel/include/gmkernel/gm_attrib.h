// Attributes carried over from one owner to another.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// A copy of the attribute (its definition and field values) on another
// owner, which may lie in another partition; GM_ERR_wrong_class when the
// definition does not allow the owner's class or the owner is a session
// entity.
int GM_ATTRIB_copy(GM_tag_t attrib, GM_tag_t owner, GM_tag_t* copy);

}  // extern "C"
