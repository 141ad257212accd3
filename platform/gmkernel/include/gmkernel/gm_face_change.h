// The face change of the kernel layer: faces of a solid moved, turned or
// offset in place, their neighbours meeting them again.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// ---- face change --------------------------------------------------------------------

// One change of the face change: offset (distance along the face's outward
// normal), transform (the face's surface carried by a transform entity) or
// blend (a blend re-fitted to its changed neighbours; not offered: such a
// change fails). 56 bytes on 64-bit platforms, zero-filled by the caller.
enum {
    GM_FACE_change_offset_c = 22061,
    GM_FACE_change_transform_c = 22063,
    GM_FACE_change_blend_c = 22065,
};
typedef struct GM_FACE_change_s {
    int kind;                 // GM_FACE_change_*_c
    int reserved0;
    union {
        double distance;      // offset
        GM_tag_t transf;      // transform
    } value;
    int reserved[8];
    const void* blend;        // blend parameters, or null
} GM_FACE_change_t;

// Puts each face on its changed surface (record_of_face[i] indexes records)
// and lets the neighbours meet it again, in one step on a solid. The faces
// keep their tags; faces listed twice take their first record. Before any
// change, a changed face meeting an unchanged face along a smooth edge
// fails (the neighbour cannot follow). The result must pass the check,
// every unchanged face keeps its surface, every changed face lies on its new
// surface and no new face lies on a surface a changed face left; otherwise
// report->status is 21452, the answer GM_ERR_replace_failed and the body is
// as it was. No faces: nothing changes (21450). options is not interpreted.
int GM_FACE_change(int n_faces, const GM_tag_t* faces, const int* record_of_face, int n_records,
                   const GM_FACE_change_t* records, double tolerance, const void* options,
                   GM_track_r_t* tracking, GM_TOPOL_local_r_t* report);

}  // extern "C"
