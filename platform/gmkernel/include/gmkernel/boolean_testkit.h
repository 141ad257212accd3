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
// The inside-out test of the boolean's solids: mode 1 run before the
// boolean with the targets' answers remembered, the boolean told to leave
// its own test out when no solid is inside out (the default), 0 the boolean
// tests its solids itself every time, 2 as 1 with every remembered answer
// tested again and compared; -1 changes nothing. previous receives the mode
// before; remembered, tested, inside_out and differed how many answers in
// this process were taken from a remembered solid, how many solids were
// tested, how many of those were found inside out, and how many remembered
// answers a new test contradicted.
int GM_TEST_inside_out(int mode, int* previous, long* remembered, long* tested, long* inside_out, long* differed);
}
