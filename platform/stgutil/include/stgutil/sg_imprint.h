// The spline library's extension of imprint curves: a curve that ends
// inside the faces it is to be imprinted on is carried along itself to
// where it leaves them, so that its imprint splits the faces.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// Which ends of an imprint curve are open (may be carried to the faces'
// boundary).
enum {
    SG_EXTEND_none = 0,
    SG_EXTEND_both = 1,
    SG_EXTEND_start = 2,
    SG_EXTEND_end = 3,
};

// Status of an extension.
enum {
    SG_EXTEND_unchanged = 0,  // no open end reached further on the targets
    SG_EXTEND_extended = 1,   // *new_interval reaches further at an open end
};

// The curve over interval, its open ends (SG_EXTEND_*) carried along the
// curve as far as it keeps lying on the target faces without a break: an
// open end that lies on a target moves to where the curve's stretch on the
// targets ends. A line runs within the kernel's size box, a periodic curve
// at most one period; a bounded curve stops at its bounds. Ends never move
// inwards, and an end that does not lie on a target stays where it is.
// *new_curve: 0 (the interval applies to the given curve); reserved: 0.
// Kernel error; GM_ERR_bad_argument for a missing output, a reversed or
// non-finite interval or an unknown end code.
int SgImprintCurveRecords(int curve, const GM_interval_t* interval, int n_targets, const int* targets, int ends,
                          int reserved, int* status, GM_interval_t* new_interval, int* new_curve);

}  // extern "C"
