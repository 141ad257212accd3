// Face deletion with healing and blend deletion, each under a kernel-call
// label (see fu_heavy.h). Results and statuses are the kernel's.
#pragma once

#include <gmkernel/gm_face_delete.h>

extern "C" {

// GM_FACE_delete: the faces deleted and the wound healed with the heal
// action (GM_delete_heal_*); local check 0/1; flag 1 merges what the heal
// made with same-surface neighbours. Bodies and local-check results are
// kernel arrays (GM_MEMORY_free); 525 (GM_ERR_cannot_heal) is a failed trial
// worth another heal action, the body unchanged.
int FuFaceDelete(int n, const int* faces, int heal, int localCheck, int flag, int* nBodies, int** bodies,
                 int** localResults);

// Deletes a set of faces of a body and heals in one call: grown first, then
// capped; all or nothing (the body unchanged on failure).
int FuDeleteFaceSet(int body, int n, const int* faces);

// GM_FACE_delete_blends: the blend faces removed and the body closed. The
// option record (version, tokens) is not interpreted by the kernel; tracking
// may be null; localResults is handed out null (no local check is made).
int FuFaceDeleteBlends(int n, const int* faces, double tolerance, const int* options, GM_track_r_t* tracking,
                       int** localResults);

}  // extern "C"
