// What changed in the session since a moment: a change record keeps the
// entity tables as they were (their shared records, so it costs nothing when
// made and afterwards holds what changed since), and answers which entities
// of a body are new or changed since, attributes included, at a cost that
// follows the change, not the size of the body. Change records are no
// entities: making or deleting one changes nothing in the model.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Records the session as it is now; *record is a positive id.
int GM_CHANGES_begin(int* record);
// The topology of one class of the body (face, edge, vertex, loop, fin,
// shell or region; kernel order, each once) that is new since the record
// was made, whose own record changed since, or that gained, lost or changed
// an attribute since (going back to a mark counts as a change when it brings
// back another version). GM_ERR_bad_argument for an unknown record.
int GM_CHANGES_ask_changed(int record, GM_tag_t body, int entity_class, int* n_entities, GM_tag_t** entities);
// Frees a record (an unknown record is refused with GM_ERR_bad_argument).
int GM_CHANGES_end(int record);

}  // extern "C"
