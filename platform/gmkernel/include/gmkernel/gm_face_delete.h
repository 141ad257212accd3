// Deleting faces from a body and closing the wound they leave, and deleting
// blends. Every call works on faces of one body and leaves the body exactly
// as it was when it fails.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// How a deletion closes the wound.
enum {
    // The faces around the wound grow (or shrink) until they meet again
    // (solids only).
    GM_delete_heal_grow = 18080,
    // Each loop of the wound is closed by a face of its own on the plane of
    // the loop (a loop on no plane: GM_ERR_cannot_heal). The faces left are
    // sewn together again where they meet (faces of two shells that lay
    // against the deleted faces), a solid falling into one body per closed
    // shell.
    GM_delete_heal_cap = 18081,
    // One face spans the whole wound; a wound of one loop is closed as a cap,
    // a wound of several loops only when they all lie on one plane.
    GM_delete_heal_patch = 18084,
    // The neighbours grow across the wound where they meet; when they cannot
    // close it, each loop of the wound is capped as GM_delete_heal_cap does.
    GM_delete_heal_grow_or_cap = 18083,
};

// The local check of a deletion (the first entry of the handed-out results).
enum {
    GM_delete_check_passed = 18100,   // the faces the heal made or changed are valid
    GM_delete_check_unchecked = 18101,
    GM_delete_check_failed = 18102,
};

// The heal given cannot close this wound; another heal action may.
enum { GM_ERR_cannot_heal = 525 };

// Merge flag of GM_FACE_delete: 1 merges the faces the heal made with the
// neighbours on the same surface (a cap of a hole becomes part of the face
// it lies in); 0 keeps them as made.
enum { GM_delete_keep_made = 0, GM_delete_merge_made = 1 };

// Deletes the faces (of one body, not all of its faces) and heals the wound
// with the heal action. Faces that survive keep their tags and attributes;
// the faces a heal merged with keep theirs. local_check 1 checks the faces
// the heal made or changed and reports GM_delete_check_passed or _failed in
// the first entry of *local_results (0: GM_delete_check_unchecked). The
// bodies are handed out (the body first; more than one: the deletion split
// it). The arrays are kernel memory (GM_MEMORY_free); the outputs may be
// null. GM_ERR_cannot_heal leaves the body as it was; so does every other
// failure. A sheet body is healed only by caps and patches.
int GM_FACE_delete(int n_faces, const GM_tag_t* faces, int heal, int local_check, int merge, int* n_bodies,
                   GM_tag_t** bodies, int* n_local, int** local_results);

// Deletes blend faces of one solid and closes it by growing their walls
// (tolerance: finite, not negative). A set that cannot be removed whole (one
// face of a chain, a face that is no blend) fails with GM_ERR_cannot_heal and
// the body as it was. tracking (may be null) lists the deleted faces and
// the faces that changed.
int GM_FACE_delete_blends(int n_faces, const GM_tag_t* faces, double tolerance, GM_track_r_t* tracking);

// Checks a pair of faces of one body as GM_FACE_check checks one (the
// options alike): each face's own faults, the first face's first, then,
// when the two cross or overlap anywhere but along the edges and vertices
// they share, one fault GM_check_self_intersecting on the first face. Up to
// max_faults faults (5 when not given) are handed out; none: a valid pair.
// GM_ERR_bad_argument for one face given twice or faces of two bodies.
int GM_FACE_check_pair(const GM_tag_t faces[2], const GM_FACE_check_o_t* options, int* n_faults,
                       GM_check_fault_t** faults);

}  // extern "C"
