// The split at the parting line under a kernel-call label.
#include <gmkernel/gm.h>
#include <gmkernel/gm_silhouette.h>

#include "featutil/fu_parting.h"
#include "heavy_call.h"

extern "C" {

// Imprints the silhouette of faces for a direction and angle and hands out the resulting edges,
// after checking the options' version and clearing the outputs.
int FuFaceSplitAtParting(int nFaces, const int* faces, GM_vector_t direction, double angle, double tolerance,
                         const FuPartingSplitOptions* options, int* reserved1, int* reserved2, int* reserved3,
                         int* nEdges, int** edges) {
    // A refusal here comes before the bracket opens, so it leaves no journal line and the outputs
    // untouched.
    if (!nEdges || !edges || !options || options->version != 1) return GM_ERR_bad_argument;
    *nEdges = 0;
    *edges = nullptr;
    for (int* r : {reserved1, reserved2, reserved3})
        if (r) *r = 0;
    fu::KernelCall call("FuFaceSplitAtParting");
    if (nFaces > 0 && faces) call.note("faces", nFaces, faces);
    return call.done(GM_FACE_imprint_silhouette(nFaces, faces, direction, angle, tolerance, nEdges, edges));
}

}  // extern "C"
