// Wire bodies grown curve by curve, the statuses of intersections that
// find nothing, and geometry detached from a part again.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

enum {
    GM_ERR_no_intersection = 35,   // the operands do not meet
    GM_ERR_imprint_overlap = 942,  // the curve runs along an existing edge for a stretch
};

// Imprints a curve over an interval into the region of a wire or minimum
// body (or an empty one): the piece joins the body's edges at coinciding
// ends; with general topology on (GM_SESSION_set_general_topology) a
// crossing splits both the piece and the edge it crosses. The curve is
// consumed on success and new_edges (may be null) are the piece's edges.
// 942 (GM_ERR_imprint_overlap) when the piece runs along an existing edge
// for a stretch: the body is unchanged and the curve kept; 919 for a body
// with faces; 921 when the curve belongs to an edge.
int GM_REGION_imprint_curve(GM_tag_t region, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                            GM_tag_t** new_edges);

// Detaches geometry added with GM_PART_add_geoms: it becomes free geometry of
// the partition again, keeping its tag. Anything else listed (an edge's own
// curve, geometry of another part, a tag that names no geometry) is left as
// it is, without an error.
int GM_PART_remove_geoms(GM_tag_t part, int n_geoms, const GM_tag_t* geoms);

}  // extern "C"
