// The face change of the kernel layer: faces of a solid moved, turned or
// offset in place, their neighbours meeting them again.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// ---- face change --------------------------------------------------------------------

// One change of the face change: offset (distance along the face's outward
// normal), transform (the face's surface carried by a transform entity) or
// blend (a constant-radius blend made again between its two walls after
// they changed: at its own radius, or at the radius of its parameters).
// 56 bytes on 64-bit platforms, zero-filled by the caller.
enum {
    GM_FACE_change_offset_c = 22061,
    GM_FACE_change_transform_c = 22063,
    GM_FACE_change_blend_c = 22065,
};
// The new parameters of a blend: kind 2 (constant radius) and the radius.
enum { GM_FACE_change_blend_constant_c = 2 };
typedef struct GM_FACE_change_blend_s {
    int kind;
    int reserved;
    double radius;
} GM_FACE_change_blend_t;

typedef struct GM_FACE_change_s {
    int kind;                 // GM_FACE_change_*_c
    int reserved0;
    union {
        double distance;      // offset
        GM_tag_t transf;      // transform
    } value;
    int reserved[8];
    const void* blend;        // GM_FACE_change_blend_t, or null
} GM_FACE_change_t;

// Puts each face on its changed surface (record_of_face[i] indexes records)
// and lets the neighbours meet it again, in one step on a solid. The faces
// keep their tags; faces listed twice take their first record. Before any
// change, a changed face meeting an unchanged face along a smooth edge
// fails (the neighbour cannot follow). The result must pass the check,
// every unchanged face keeps its surface and outward side, every changed
// face lies on its new surface with its outward side carried along, no face
// the body had is consumed, no face is left without area, no new face lies
// on a surface a changed face left and every new face lies on a surface of
// the change or of an unchanged face (a change the neighbours cannot reach
// is no change); otherwise
// report->status is 21452, the answer GM_ERR_replace_failed and the body is
// as it was. No faces: nothing changes (21450). options is not interpreted.
// Blends are taken out before the other faces change and made again on the
// edges their walls then share; a blend's new face keeps its tag. A blend
// that is not on a cylinder or torus and has no new radius, that has not
// exactly two walls, or that cannot be taken out or made again fails the
// same way. A corner patch that meets only blends of the change (no new
// parameters) is taken out with them and is the face their new blends make
// at the corner, keeping its tag. The tracking lists the faces that were modified or deleted, and
// each edge of a face whose surface changed that is no longer the same
// edge: modified into the edges its two faces share afterwards, or deleted
// when they no longer meet.
int GM_FACE_change(int n_faces, const GM_tag_t* faces, const int* record_of_face, int n_records,
                   const GM_FACE_change_t* records, double tolerance, const void* options,
                   GM_track_r_t* tracking, GM_TOPOL_local_r_t* report);

// The blends that depend on faces of one solid: faces on a cylinder, cone,
// torus, sphere or B-spline surface that meet one of the faces smoothly and
// meet their neighbours smoothly along at least two edges, each followed by
// the blends joined to it smoothly (its chain), every blend once and none of
// the given faces. *blends is kernel memory (GM_MEMORY_free); null when
// there are none.
int GM_FACE_identify_dependent_blends(int n_faces, const GM_tag_t* faces, int* n_blends, GM_tag_t** blends);

}  // extern "C"
