// Feature utilities of the loft code.
#include <featutil/fu_loft.h>

extern "C" {

int FuBodyFillHole(int sheet, int n_edges, const int* edges, double tolerance, const GM_BODY_fill_hole_o_t* options,
                   GM_track_r_t* tracking, int* status, int* new_body, int* reserved) {
    if (reserved) *reserved = 0;
    return GM_BODY_fill_hole(sheet, n_edges, edges, tolerance, options, tracking, status, new_body);
}

}  // extern "C"
