// The one-integer mark attribute (feature utilities' int-mark definition):
// entities are marked with a value so that they can be found again after a
// kernel operation changed the body.
#pragma once

#include <entlist/taglist.h>

extern "C" {
int JMSetMarkAttribute(int entity, int value);
// 0 with the first mark's value; 3 when there is no mark or it does not hold
// exactly one int (value untouched); the kernel error when the query fails.
int JMGetMarkAttribute(int entity, int* value);
// Adds every mark value of the entity to the list (each once).
int JMCollectMarkAttributes(int entity, TAG_LIST* values);
// Deletes every mark attribute of the part; always 0.
int JMDeleteAllMarkAttributes(int part);
// Marks every face of the body with its own tag.
int JMMarkBodyFaces(int body);
}

// Empties the list, then adds for every edge of the face each other face of
// that edge (a neighbour sharing several edges is listed once per edge).
int CollectAdjacentFaces(int face, TAG_LIST* out);
