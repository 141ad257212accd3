// Test entry points of the kernel layer's local boolean: what its route
// walks of the target and of the loops it puts back. Not part of the GM_*
// interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// What the local boolean walks: mode 1 the faces of the solid it made last
// remembered with that solid and a far loop put in the one piece whose box
// meets the loop's (the default), 0 every face of the target walked and
// every far loop's point classified, 2 both with every answer compared; -1
// changes nothing. previous receives the mode before, compared and differed
// how many answers were compared in this process and how many differed.
int GM_TEST_local_route_walks(int mode, int* previous, int* compared, int* differed);
// How many cuts in this process read a face's loops from the record the
// local boolean keeps of the faces it made (read), how many such records it
// made from the record of the face a new face came from (derived), and how
// many times the check of a result against its set operation read a face's
// loops from such a record (lent).
int GM_TEST_face_loop_records(int* read, int* derived, int* lent);
}
