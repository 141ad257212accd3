// Session, partitions and rollback marks of the kernel layer.
//
// A partition holds bodies and free geometry; one partition is current and
// receives what is created. A rollback mark records a partition's complete
// state; going back to it restores the partition exactly: the same tags
// answer the same entities with the same attributes and geometry, and
// entities created after the mark answer GM_ERR_bad_tag. Tags are never
// reused within a session.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Software option numbers.
enum {
    GM_SOFTWARE_OPTION_keep_planar_faces = 4204,  // keep coplanar faces unmerged (0 off, 1 on): booleans
                                                  // leave the edges an imprint made between faces of
                                                  // one surface, and the removal of redundant
                                                  // topology keeps coplanar faces apart
};

int GM_SESSION_ask_curr_partition(GM_tag_t* partition);
int GM_SESSION_ask_general_topology(GM_logical_t* general_topology);
int GM_SESSION_set_general_topology(GM_logical_t general_topology);
int GM_SESSION_ask_kernel_version(int* major, int* minor, int* revision);
int GM_SESSION_ask_software_option(int option, int* value);
int GM_SESSION_set_software_option(int option, int value);
int GM_SESSION_ask_precision(double* precision);

// The session's checks of new B-geometry, both off until set on. With the
// continuity check on, GM_BCURVE_create and GM_BSURF_create refuse a curve
// or surface whose spans meet at a knot of full multiplicity (at least the
// degree) with directions turning there by more than
// GM_CONTINUITY_ANGLE radians (GM_ERR_bgeom_discontinuous). With the
// self-intersection check on, GM_BSURF_create refuses a surface whose face
// over its whole parameter box fails the validity check or whose boundary
// edges cross one another (GM_ERR_bsurf_self_intersecting).
enum {
    GM_ERR_bgeom_discontinuous = 1181,     // the spans turn at a knot of full multiplicity
    GM_ERR_bsurf_self_intersecting = 1182, // the surface's face fails its check
};
#define GM_CONTINUITY_ANGLE 1e-5
int GM_SESSION_ask_check_continuity(GM_logical_t* check);
int GM_SESSION_set_check_continuity(GM_logical_t check);
int GM_SESSION_ask_check_self_int(GM_logical_t* check);
int GM_SESSION_set_check_self_int(GM_logical_t check);

int GM_PARTITION_is(GM_tag_t entity, GM_logical_t* is_partition);
int GM_PARTITION_set_current(GM_tag_t partition);
int GM_PARTITION_create_empty(GM_tag_t* partition);
// Deletes the partition with everything in it and its marks. When it was
// current, no partition is current until one is set or needed.
int GM_PARTITION_delete(GM_tag_t partition);
// Bodies of a partition in creation order.
int GM_PARTITION_ask_bodies(GM_tag_t partition, int* n_bodies, GM_tag_t** bodies);
// Moves a body with all its topology, attached geometry, added geometry and
// attributes to another partition; every tag stays the same and the body
// becomes the last body of the new partition. Each partition's rollback
// marks keep restoring that partition exactly as it was when they were made.
int GM_BODY_change_partition(GM_tag_t body, GM_tag_t partition);

int GM_PARTITION_make_pmark(GM_tag_t partition, GM_tag_t* pmark);
// The partition's latest mark (made or gone to; 0 when none) and whether
// nothing changed in the partition since.
int GM_PARTITION_ask_pmark(GM_tag_t partition, GM_tag_t* pmark, GM_logical_t* is_at_pmark);
int GM_PMARK_goto(GM_tag_t pmark);
int GM_PMARK_ask_partition(GM_tag_t pmark, GM_tag_t* partition);
int GM_PMARK_delete(GM_tag_t pmark);
// Whether a body stands as it stood when the mark was made (*unchanged 1):
// the mark's partition held it then, with the same shape and the topology
// derived from that shape. Shapes never change in place, so a check that
// reads only the body's shape (validity, box, volume) answers now what it
// answered then. Attributes, groups and names may differ. A body made
// since the mark, moved in from another partition or given any new shape
// (even one equal in form) is changed.
int GM_BODY_is_unchanged_since(GM_tag_t body, GM_tag_t pmark, GM_logical_t* unchanged);

}  // extern "C"
