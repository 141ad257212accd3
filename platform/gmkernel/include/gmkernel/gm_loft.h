// Kernel-layer operations of the loft code: faces made from closed wires and
// surfaces fitted to them, sheets filled through a sheet's edges, and the
// kernel's older tag-list interface.
#pragma once

#include "gmkernel/gm_ops.h"
#include "gmkernel/gm_types.h"

extern "C" {

// ---- faces from wires and fitted surfaces ------------------------------------------

// Makes the faces that the closed wire of the edge's wire body bounds; the
// body becomes a sheet in place (its edges and vertices keep their tags).
// sense: the face runs round the wire with the edge (1) or against it (0).
// shared_loop: the faces share one loop of the wire (only one face is made
// here either way). A planar wire gets a plane face; any other wire gets a
// face on a provisional surface that the kernel does not hand out: the face
// answers "no surface" (GM_FACE_ask_surf gives 0) until one is attached (any
// later change of the body attaches the provisional surface).
int GM_EDGE_make_faces_from_wire(GM_tag_t edge, GM_logical_t sense, GM_logical_t shared_loop, int* n_faces,
                                 GM_tag_t** faces);

// Fits a surface to a face without one from its boundary and attaches it
// (a plane when the boundary is planar). A face that has a surface is left
// as it is.
int GM_FACE_attach_surf_fitting(GM_tag_t face);

// Statuses and tracking of the hole fill.
enum {
    GM_FILL_HOLE_ok = 22080,           // the new sheet was made
    GM_FILL_HOLE_failed = 22090,       // the fill failed for another reason
    GM_FILL_HOLE_not_closed = 22091,   // the edges do not form one closed loop
    GM_FILL_HOLE_bad_edges = 22092,    // an edge is not a free edge of the sheet
    GM_FILL_HOLE_no_surface = 22093,   // no surface could be fitted through the edges
    GM_FILL_HOLE_bad_result = 22094,   // the new sheet fails the validity check
    GM_track_fill_face = 21502,        // tracking kind: a face of the new sheet
};

// The tokens the hole fill's options carry (the only values it takes).
enum {
    GM_FILL_HOLE_fill_token = 22102,      // fill_kind
    GM_FILL_HOLE_surface_token = 18341,   // surface_kind
    GM_FILL_HOLE_tangency_token = 22370,  // tangency
    GM_FILL_HOLE_repair_token = 22613,    // repair
    GM_FILL_HOLE_report_token = 22740,    // report: a new sheet
    GM_FILL_HOLE_in_place_token = 22741,  // report: the hole closed in the sheet itself
};

// Options of the hole fill, in the kernel's field order.
typedef struct GM_BODY_fill_hole_o_s {
    int o_t_version;         // 4
    int fill_kind;           // GM_FILL_HOLE_fill_token
    int n_holes;             // 0
    int surface_kind;        // GM_FILL_HOLE_surface_token
    int n_hole_edges;        // 0
    const GM_tag_t* edges;   // the sheet's edges
    int n_reserved;          // 0
    int tangency;            // GM_FILL_HOLE_tangency_token
    int repair;              // GM_FILL_HOLE_repair_token
    int report;              // GM_FILL_HOLE_report_token
} GM_BODY_fill_hole_o_t;

// A new sheet body through the sheet's edges (they must be free edges of the
// sheet and form one closed loop), its surface fitted to them within the
// tolerance (a plane when they are planar). The sheet stays as it is. status:
// GM_FILL_HOLE_ok or one of the failures above; tracking gets one entry of
// kind GM_track_fill_face whose products are the new faces (originals: the
// edges). new_body: the new sheet body (0 on failure).
// With report GM_FILL_HOLE_in_place_token the face is sewn into the sheet
// along the loop instead: the sheet keeps its tag and the tags and
// attributes of its faces, edges and vertices, new_body is the sheet, and
// when the sewn sheet fails the check (a loop edge left free, an invalid
// shell) the status is GM_FILL_HOLE_bad_result with the sheet as it was.
// The status of a
// due test failure (GM_TEST_fail_next) comes back as the status, nothing made.
int GM_BODY_fill_hole(GM_tag_t sheet, int n_edges, const GM_tag_t* edges, double tolerance,
                      const GM_BODY_fill_hole_o_t* options, GM_track_r_t* tracking, int* status,
                      GM_tag_t* new_body);

// ---- the older tag-list interface ------------------------------------------------------

enum {
    GM_CLASS_list = 6007,
    GM_LIST_type_tag = 10003,   // a list of tags
};

// A new empty list of the type (GM_LIST_type_tag).
void CRLIST(const int* list_type, int* list, int* ifail);
// The number of entries.
void COLIST(const int* list, int* length, int* ifail);
// n entries from the 1-based position into tags.
void GTTGLI(const int* list, const int* position, const int* n, int* tags, int* ifail);
// Puts n tags into the list before the 1-based position; position 0 appends.
void PTTGLI(const int* list, const int* position, const int* n, const int* tags, int* ifail);
// Deletes the list (the entities it names stay).
void DELIST(const int* list, int* ifail);

// A new minimum body in the current partition: one region, no edges and a
// lone (acorn) vertex at the origin. Edges added to it (GM_BODY_add_edge)
// replace the acorn vertex.
void CRMINO(int* body, int* ifail);

// A new solid sphere in the current partition about the centre (x, y, z)
// with the radius: one region, one spherical face.
void CRSPSO(const double* centre, const double* radius, int* body, int* ifail);

}  // extern "C"
