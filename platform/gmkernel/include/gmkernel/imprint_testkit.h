// Test access to what the imprint of one body on another leaves for the face
// boolean after it. Not part of the GM_* interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// The imprint's reads: mode 1 the plane faces an imprint makes get their
// edges' curves in their planes stored and a point inside a solid is searched
// with one classifier loaded once (the default), 0 neither, 2 both with every
// inside point compared with the plain search's; -1 changes nothing. previous
// receives the mode before, compared and differed how many answers were
// compared in this process and how many of them differed.
int GM_TEST_imprint_reads(int mode, int* previous, int* compared, int* differed);
}
