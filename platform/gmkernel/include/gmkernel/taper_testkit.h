// Raw OCCT counterpart of the taper, for benchmarks that set the layer's
// overhead (references, tags, history, tracking, merging) beside OCCT's own
// draft.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// BRepOffsetAPI_DraftAngle on the body's shape: the faces drafted by angle
// about the horizontal plane z = neutral_z along +z. Nothing in the entity
// table changes. valid receives whether the result passes OCCT's check.
int GM_TEST_raw_taper(GM_tag_t body, int n_faces, const GM_tag_t* faces, double neutral_z, double angle,
                      GM_logical_t* valid);

}  // extern "C"
