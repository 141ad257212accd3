/*
 * Deletes faces from bodies and heals the gaps they leave, with each kernel call recorded through
 * a KernelCall. Two of the entry points pass their arguments on to the kernel, while the face-set
 * deletion adds its own checks, a second way of healing and a rollback. That rollback rests on a
 * partition mark, which has to be made before the first deletion.
 */
#include <featutil/fu_delete.h>

#include <gmkernel/gm.h>

#include "heavy_call.h"

extern "C" {

int FuFaceDelete(int n, const int* faces, int heal, int localCheck, int flag, int* nBodies, int** bodies,
                 int** localResults) {
    fu::KernelCall call("FuFaceDelete");
    call.note("faces", n, faces).note("heal", heal).note("check", localCheck).note("flag", flag);
    int nLocal = 0;
    return call.done(GM_FACE_delete(n, faces, heal, localCheck, flag, nBodies, bodies, &nLocal, localResults));
}

int FuDeleteFaceSet(int body, int n, const int* faces) {
    fu::KernelCall call("FuDeleteFaceSet");
    call.note("body", body).note("faces", n, faces);
    if (n <= 0 || !faces) return call.done(GM_ERR_bad_argument);
    // Every face has to belong to the body, because the mark below covers that body's partition.
    for (int i = 0; i < n; ++i) {
        int owner = 0;
        if (GM_FACE_ask_body(faces[i], &owner) != GM_ERR_OK || owner != body)
            return call.done(GM_ERR_bad_argument);
    }
    // a split body is rolled back to the mark made here
    int partition = 0, mark = 0;
    if (int e = GM_ENTITY_ask_partition(body, &partition)) return call.done(e);
    if (int e = GM_PARTITION_make_pmark(partition, &mark)) return call.done(e);
    int nBodies = 0;
    GM_tag_t* bodies = nullptr;
    int err = GM_FACE_delete(n, faces, GM_delete_heal_grow, 0, GM_delete_merge_made, &nBodies, &bodies, nullptr,
                             nullptr);
    // Growing the neighbouring faces is tried first. Capping the gap is the fallback for that one
    // error; other errors are returned as they are.
    if (err == GM_ERR_cannot_heal)
        err = GM_FACE_delete(n, faces, GM_delete_heal_cap, 0, GM_delete_merge_made, &nBodies, &bodies, nullptr,
                             nullptr);
    GM_MEMORY_free(bodies);
    // a set whose deletion split the body is no simplification of it
    if (err == GM_ERR_OK && nBodies != 1) {
        err = GM_ERR_cannot_heal;
        GM_PMARK_goto(mark);
    }
    // Reached on success and on failure alike, after any rollback, so the mark does not outlive
    // the call.
    GM_PMARK_delete(mark);
    return call.done(err);
}

int FuFaceDeleteBlends(int n, const int* faces, double tolerance, const int* /*options*/, GM_track_r_t* tracking,
                       int** localResults) {
    fu::KernelCall call("FuFaceDeleteBlends");
    call.note("faces", n, faces);
    if (localResults) *localResults = nullptr;
    return call.done(GM_FACE_delete_blends(n, faces, tolerance, tracking));
}

}  // extern "C"
