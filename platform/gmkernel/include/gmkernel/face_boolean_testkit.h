// Test access to how the tracked face boolean (GM_FACE_boolean) makes its
// cells. Not part of the GM_* interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// The face boolean's cells near the tool: mode 0 the whole target and tool
// fused, 1 (the default) the tool split by the target's faces near it and
// the kept cells put together with the target's faces directly, 2 both,
// the whole answer kept and the near one compared with it as a set; -1
// changes nothing. previous receives the mode before; taken, declined,
// compared and differed how many face booleans in this process went near
// the tool, were asked to and went the whole way, were compared, and
// differed.
int GM_TEST_near_face_boolean(int mode, int* previous, int* taken, int* declined, int* compared, int* differed);
}
