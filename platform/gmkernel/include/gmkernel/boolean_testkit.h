// Test entry points of the kernel layer's boolean: what it reads of whole
// shapes. Not part of the GM_* interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// What the boolean reads of whole shapes to learn whether its operands met
// and whether they hold solids only: mode 1 no more than decides the answer
// (the default), 0 the result's faces mapped and the shapes walked whole
// every time, 2 both with every answer compared; -1 changes nothing.
// previous receives the mode before, compared and differed how many answers
// were compared in this process and how many differed.
int GM_TEST_boolean_walks(int mode, int* previous, long* compared, long* differed);
}
