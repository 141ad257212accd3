// Test access to what the imprint of one body on another leaves for the face
// boolean after it, and how that boolean reads its cells. Not part of the
// GM_* interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// The imprint and face boolean's reads: mode 1 (the default) the plane faces
// an imprint makes get their edges' curves in their planes stored, the face
// boolean reads which body each cell lies in from its General Fuse's images,
// and a point inside a solid is searched with one classifier loaded once
// (also: a point outside a body's solids is measured to the body's parts
// near it, the clean-up asked of an edge whose two faces cannot merge
// reads the edge alone, and its quick merge test is remembered for the
// last body it found nothing to merge in); 0
// none of these; 2 as 1 with every cell's bodies and inside point compared
// with the plain way's; -1 changes nothing. previous receives the mode
// before, compared and differed how many answers were compared in this
// process and how many of them differed.
int GM_TEST_imprint_reads(int mode, int* previous, int* compared, int* differed);
// How many merges of imprinted faces after a boolean this process made on
// the faces near the change, and how many on the whole result.
int GM_TEST_imprint_merges(int* near, int* whole);
// The imprint of a solid on a solid through the faces of the target near
// the tool: mode 0 the whole target sectioned and split, 1 (the default)
// its faces near the tool, 2 both, the whole answer kept and the near one
// compared with it; -1 changes nothing. previous receives the mode before;
// taken, declined, compared and differed how many imprints in this process
// went near the tool, were asked to and went the whole way, were compared,
// and differed.
int GM_TEST_near_imprint(int mode, int* previous, int* taken, int* declined, int* compared, int* differed);
// The same for a curve imprinted on a sheet body (one shell): mode 0 the
// whole sheet split by the curve, 1 (the default) its faces near the curve,
// the pieces put back where the whole split puts them, 2 both compared.
int GM_TEST_near_curve_imprint(int mode, int* previous, int* taken, int* declined, int* compared, int* differed);
// How many splits of a body by an imprint's section or curves this process
// made without the splitter's own inside-out test of the body's solids (the
// body known valid and facing out; GM_TEST_inside_out's mode 0 keeps the
// test).
int GM_TEST_imprint_inside_out(long* untested);
}
