// Topology found by its identifier (GM_ENTITY_ask_identifier) within a body.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The face (GM_CLASS_face), edge or vertex of the body whose identifier is
// `identifier`; *entity 0 when the body has none. Another class is
// GM_ERR_bad_argument, a tag that is no body GM_ERR_bad_tag.
int GM_PART_find_entity_by_ident(GM_tag_t part, int cls, int identifier, GM_tag_t* entity);

}  // extern "C"
