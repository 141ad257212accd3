// Groups: a set of faces, edges and vertices that can carry attributes of
// its own. A group of one body's topology belongs to that body: the body
// lists it (GM_PART_ask_groups), a copy of the body gets a copy of it
// (members and attributes), a member split by an operation stays in it with
// all its pieces, and a member that dies drops out. A group whose members
// lie in several bodies belongs to their partition alone. A group outlives
// its body (then it belongs to the partition) until it is deleted.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The class token of a group whose members are of several classes.
enum { GM_GROUP_class_mixed = 1000 };

// A new group (class GM_CLASS_group) of the entities, all faces, edges or
// vertices of bodies in one partition (the group lives there). Its class
// token is the members' class (GM_CLASS_face, _edge, _vertex) or
// GM_GROUP_class_mixed.
// GM_ERR_bad_argument for no entities or a null output; GM_ERR_bad_tag for
// a dead entity; GM_ERR_wrong_class for another class or entities of two
// partitions.
int GM_GROUP_create_from_entities(int n_entities, const GM_tag_t* entities, GM_tag_t* group);
// Merges entities into the group (those already in it are skipped); the
// class token becomes GM_GROUP_class_mixed when another class joins.
// GM_ERR_wrong_class for entities of another body than the group's (or of
// another partition).
int GM_GROUP_add_entities(GM_tag_t group, int n_entities, const GM_tag_t* entities);
// The group's members that are still alive, in the order given (an array
// for GM_MEMORY_free; null when there are none).
int GM_GROUP_ask_entities(GM_tag_t group, int* n_entities, GM_tag_t** entities);
// The class token recorded for the group's members.
int GM_GROUP_ask_class(GM_tag_t group, int* member_class);
// The body the group belongs to (0 when it belongs to the partition alone).
int GM_GROUP_ask_owner(GM_tag_t group, GM_tag_t* body);
// The groups of the body, in creation order.
int GM_PART_ask_groups(GM_tag_t part, int* n_groups, GM_tag_t** groups);
// The groups of the entity's body that hold it (none for other classes).
int GM_ENTITY_ask_groups(GM_tag_t entity, int* n_groups, GM_tag_t** groups);

}  // extern "C"
