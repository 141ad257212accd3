// The split of faces at the parting line of a draw direction under a
// kernel-call label.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// Options of the split at the parting line (version 1; the logical values
// are carried for the caller and not interpreted).
typedef struct FuPartingSplitOptions {
    int version;  // 1
    char flag_a, flag_b, flag_c, flag_d, flag_e;
} FuPartingSplitOptions;

// Every face of the list whose surface is not a plane split along its
// parting line for the direction (GM_FACE_imprint_silhouette): the parting
// edges are handed out (kernel memory, GM_MEMORY_free). angle must be 0.0;
// the three reserved outputs are cleared when given. Failure leaves the
// body unchanged.
int FuFaceSplitAtParting(int nFaces, const int* faces, GM_vector_t direction, double angle, double tolerance,
                         const FuPartingSplitOptions* options, int* reserved1, int* reserved2, int* reserved3,
                         int* nEdges, int** edges);

}  // extern "C"
