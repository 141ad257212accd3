// Test entry points of the kernel layer's check of a patch (the local
// boolean's check of its result). Not part of the GM_* interface.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {
// The check of a patch (the local boolean's check of its result: the faces
// put in, and the shell where the change touched it) on the body's shape
// with the n faces given replaced as `how` says (GM_TEST_patch_*); patch
// receives its answer (1 passed, 0 failed, -1 a patch it cannot judge) and
// whole OCCT's check of the whole result (1 valid, 0 not). The body's shape
// must pass the check itself.
enum {
    GM_TEST_patch_remade = 0,     // each face made again with the same surface and loops (valid)
    GM_TEST_patch_turned = 1,     // each face turned over in its shell
    GM_TEST_patch_dropped = 2,    // the faces taken away, nothing put in (the shell open)
    GM_TEST_patch_twice = 3,      // each face made again and put in twice
    GM_TEST_patch_lifted = 4,     // each plane face made again on its plane moved along its normal by 1
    GM_TEST_patch_loop_lost = 5,  // each face made again without its last loop
};
int GM_TEST_patch_check_faces(GM_tag_t body, int n, const GM_tag_t* faces, int how, int* patch, int* whole);
// The counts of the patch checks of the local boolean's results in this
// process: compare 1 has each answer checked against OCCT's check of the
// whole result as well (0 not, -1 leaves it); previous receives the setting
// before, disagreed how many answers that check contradicted.
int GM_TEST_patch_check_counts(int compare, int* previous, int* passed, int* failed, int* not_applicable,
                               int* disagreed);
// What the local boolean and the check of its patch read of a large plane
// face: mode 1 each wire's figures (parameter bounds, plane box, whether it
// is a simple loop, its last pass as an old loop of a face that passed)
// remembered between calls (the default), 0 every wire
// read again, 2 both with every answer compared; -1 changes nothing.
// previous receives the mode before, compared and differed how many answers
// were compared in this process and how many of them differed.
int GM_TEST_local_patch_reads(int mode, int* previous, int* compared, int* differed);
// The boxes of a body's plane faces of many loops made from their loops'
// remembered parts, against OCCT's measures of each whole face (the
// enclosing box and the exact box): n_faces receives how many faces were
// measured both ways, n_differ how many of them differ in a bit. With gain
// set, between the two each edge of such a face without a curve stored in
// its plane gains the one a look-up makes, in place (n_gained how many).
int GM_TEST_plane_face_boxes(GM_tag_t body, int gain, int* n_faces, int* n_gained, int* n_differ);
// How many loops a face of a body holds (n_loops) and how many of them the
// check of the changed faces would hand to OCCT's check of it now
// (n_checked; all of them when the face has to be checked whole).
int GM_TEST_face_loops_to_check(GM_tag_t face, int* n_loops, int* n_checked);
// Raises in place, as an operation changing the body's own shapes would,
// the precision of the first edge of a face's loop number `loop` (from 0, in
// the face's order; what 0) or of that edge's first vertex (what 1) to
// `precision`, if that is higher.
enum { GM_TEST_raise_edge = 0, GM_TEST_raise_vertex = 1 };
// (what 2: instead, that edge gains in place a curve on another surface, a
// copy of the face's own plane, the edge's precision left as it is.)
enum { GM_TEST_raise_curve = 2 };
int GM_TEST_raise_loop_precision(GM_tag_t face, int loop, int what, double precision);
// How many boxes of plane faces of many loops (enclosing, exact, and the
// local boolean's own box of a face of its target) were counted from the
// face the last local boolean made them of, with the loops that went and
// came counted out and in, in this process.
int GM_TEST_plane_face_boxes_counted(int* enclosing, int* exact, int* route);
// How many patch checks of this process found the wires the faces put in
// share with the faces taken away by their places in the faces, without
// looking every wire up (n_by_place).
int GM_TEST_patch_wires_by_place(int* n_by_place);
// A plane face of a body that passed the check, made again with its outer
// loop changed and its other loops kept: how GM_TEST_outer_corner_cut cuts
// off the corner nearest (x, y) by size along both its straight edges (each
// made again on its own line; a segment across), GM_TEST_outer_rectangle
// puts in a new rectangle from (x, y), size across, on the face's plane of
// constant z. n_loops receives the new face's loops, n_checked how many the
// check of the changed faces hands to OCCT's check, part_valid that check's
// answer on them and whole_valid OCCT's check of the whole new face.
enum {
    GM_TEST_outer_corner_cut = 0,
    GM_TEST_outer_rectangle = 1,
};
int GM_TEST_face_outer_loop_changed(GM_tag_t face, int how, double x, double y, double size, int* n_loops,
                                    int* n_checked, int* part_valid, int* whole_valid);
// A plane face of a body that passed the check, made again with the straight
// edge whose middle lies nearest (x, y, z) split into three pieces, as `how`
// says (GM_TEST_split_*); answer receives the check of the changed faces' answer
// on a face whose edges were only split (1 passed, 0 failed, -1 not such a
// face or that check off) and whole_valid OCCT's check of the whole new face.
enum {
    GM_TEST_split_sound = 0,        // at a third and two thirds, on the edge's own curves
    GM_TEST_split_point_off = 1,    // the second split point off the line
    GM_TEST_split_short_piece = 2,  // the middle piece two tolerances long
    GM_TEST_split_gap = 3,          // the last piece short of the edge's end (the loop open)
    GM_TEST_split_line_copied = 4,  // the pieces on a copy of the line, without curves on surfaces
};
int GM_TEST_face_edge_split(GM_tag_t face, int how, double x, double y, double z, int* answer, int* whole_valid);
}
