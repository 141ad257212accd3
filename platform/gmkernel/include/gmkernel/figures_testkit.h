// Test access to the closed-form face figures behind the volume and area
// estimate (GM_BODY_estimate_volume_and_area).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// A face's closed-form figures as its body uses it: known is 1 when the
// face is of a kind they cover (a plane bounded by straight and circular
// edges, a cylinder bounded by lines of its parameters, a sphere bounded by
// meridians, parallels and its poles without a seam), else 0 with both
// figures 0; volume is the cone from the origin to the face along its
// outward normal (the faces' cones sum to the solid's volume), area its area.
int GM_TEST_closed_form_face_figures(GM_tag_t face, int* known, double* volume, double* area);

// How the estimate has its faces' figures: mode 0 worked out at every ask,
// 1 remembered per face and per plane face's loop, 2 as 1 and every
// remembered face's figures compared with fresh ones; -1 leaves the mode as
// it is. previous: the mode before the call; compared / mismatches: the
// face figures compared so far and those that differed; loops: the plane
// faces' loops whose parts were worked out (not found remembered) so far.
// Any output may be null.
int GM_TEST_face_figures(int mode, int* previous, int* compared, int* mismatches, int* loops);

// The plane faces of many loops whose loops' parts came from a list of them
// kept beside the face: reread, the face's own list read again; carried, a
// face's list made from the list of the face a local boolean made it of;
// loops, the loops' parts so carried. Any output may be null.
int GM_TEST_face_figure_lists(int* reread, int* carried, int* loops);
// How many faces so far in this process had their loops' parts summed
// walking the local boolean's record of the face's loops rather than the
// face itself (faces it made lately). faces may not be null.
int GM_TEST_face_figure_records(int* faces);

// How many faces this thread has asked the kernel's memos of face figures
// about so far (read: every whole-body volume, area or box that walks its
// faces reads each one) and how many of them had their figures made. Both
// outputs must be given.
int GM_TEST_face_reads(long* read, long* made);

}  // extern "C"
