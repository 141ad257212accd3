// Raw OCCT counterparts of the heavy operations, for benchmarks that set
// the layer's overhead (tags, history, attributes) beside OCCT's own cost.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The subtraction of the tools from the target done directly in OCCT on the
// bodies' shapes (same algorithm and settings as GM_BODY_boolean); nothing
// in the entity table changes. n_faces receives the face count of the result.
int GM_TEST_raw_subtract(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces);

}  // extern "C"
