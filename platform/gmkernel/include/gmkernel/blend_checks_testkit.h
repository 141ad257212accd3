// Test access to the checks of a blend's result (GM_BODY_fix_blends).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// How a blend's result is checked: mode 0 the whole body (OCCT's validity
// check of every face and the integrated volumes), 1 what the blend changed
// (the check of the faces it made and the shell around them when the body
// passed before; the volumes from the faces' closed-form figures where every
// face has them), 2 both, each answer compared (a difference is counted and
// said on the standard error); -1 leaves the mode as it is. previous: the
// mode before the call; checked: results checked through the change so far;
// closed_form: volume checks whose volumes had closed forms; compared /
// differ: answers compared and those that differed. Any output may be null.
int GM_TEST_blend_checks(int mode, int* previous, int* checked, int* closed_form, int* compared, int* differ);

}  // extern "C"
