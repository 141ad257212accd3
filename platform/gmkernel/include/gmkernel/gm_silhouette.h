// The parting line of a draw direction imprinted on faces: where the
// surface normal is square to the direction.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Splits every face of the list (all of one body) whose surface is not a
// plane along its parting line for the direction: the curves where the
// surface normal is square to it. One piece of each split face keeps the
// face's tag; every piece keeps its attributes. A seam of a periodic face
// that the split leaves between two pieces of one surface away from the
// parting line is merged away; a seam that lies on the parting line stays
// and bounds the two sides. The parting edges are handed out (kernel
// memory, GM_MEMORY_free): the imprinted edges and the former seams that
// now bound two faces. angle must be 0 (a draft angle is not offered);
// tolerance is the fit tolerance of curves the surface gives no closed form
// for. Nothing to split answers GM_ERR_OK with no edges; any failure leaves
// the body as it was.
int GM_FACE_imprint_silhouette(int n_faces, const GM_tag_t* faces, GM_vector_t direction, double angle,
                               double tolerance, int* n_edges, GM_tag_t** edges);

}  // extern "C"
