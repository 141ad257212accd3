// Feature utilities of the loft code: the loft vertex attribute and the
// filling of a sheet's hole with a fitted sheet.
#pragma once

#include <gmkernel/gm_loft.h>

extern "C" {

// The loft vertex attribute definition: on vertices, one field of two ints
// {edge, code}; copies and split pieces of the vertex carry it. Returns 1
// when the definition is available (attdef set), 0 otherwise.
int FuAskLoftVertexAttdef(int* attdef);

// A new sheet through the sheet's edges (GM_BODY_fill_hole). status: 22080
// success, 22090 .. 22094 failures. reserved receives 0.
int FuBodyFillHole(int sheet, int n_edges, const int* edges, double tolerance, const GM_BODY_fill_hole_o_t* options,
                   GM_track_r_t* tracking, int* status, int* new_body, int* reserved);

// ---- the loft through profiles ----

// The loft through n profiles from their start vertices
// (GM_BODY_make_lofted_body), journalled under debug flag 17 with the
// caller's kernel-call label.
int FuBodyMakeLofted(int n, const int* profiles, const int* start_vertices, const GM_BODY_make_lofted_body_o_t* options,
                     GM_BODY_make_lofted_body_r_t* results);

// ---- the sweep of several profiles along a path ----

// The sweep of n profiles along the path through their path vertices
// (GM_BODY_make_swept_body_2), journalled under debug flag 17; the caller
// sets the kernel-call label ("_sweep2").
int FuBodyMakeSwept2(int n, const int* profiles, int path, const int* path_vertices, const GM_BODY_sweep_o6_t* options,
                     GM_BODY_make_swept_body_2_r_t* results);

}  // extern "C"

extern "C" {

// ---- sheets of faces ----

// Sheet bodies of copies of the faces, one per connected set
// (GM_FACE_make_sheet_bodies), journalled under debug flag 17 with the
// caller's kernel-call label. *bodies (kernel memory, GM_MEMORY_free) holds
// *n_bodies bodies; both are cleared first. Answers the kernel error.
int FuFaceMakeSheetBodies(const char* label, int n_faces, const int* faces, int* n_bodies, int** bodies);

}  // extern "C"
