// Groups: a named set of topological entities of one partition that can
// carry attributes of its own. A group does not own its members: members
// that die drop out of it.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// A new group (class GM_CLASS_group) of the entities, all faces, edges or
// vertices of bodies in one partition (the group lives there).
// GM_ERR_bad_argument for no entities or a null output; GM_ERR_bad_tag for
// a dead entity; GM_ERR_wrong_class for another class or entities of two
// partitions.
int GM_GROUP_create_from_entities(int n_entities, const GM_tag_t* entities, GM_tag_t* group);
// The group's members that are still alive, in the order given (an array
// for GM_MEMORY_free; null when there are none).
int GM_GROUP_ask_entities(GM_tag_t group, int* n_entities, GM_tag_t** entities);

}  // extern "C"
