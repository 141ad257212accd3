// The face-to-edge map of skinned and lofted bodies: built from a skin
// output, from the tracking of a kernel loft with a cross-section set, or
// with the section records of lofted surfaces; and its release.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/loft_records.h>

#include "frame/FaceToEdgeMap.h"
#include "loft/LoftSurfaceBody.h"

class JMLoftCrossSections;

extern "C" {
// Releases the map and nulls the caller's pointer; 0 always.
int JMDeleteFaceToEdgeMap(tagJMFaceToEdgeMap** map);
// The map of a kernel loft made from section records.
HRESULT QX_LOFT_build_surface_dependency_list(GM_BODY_make_lofted_body_r_t* result, int recordCount,
                                              LoftCSRecord* records, tagJMFaceToEdgeMap** map);
}

// The map of a skin output: 0, 3 for a missing output, no face node, a
// node naming an unknown profile set or an index out of range, or the
// kernel error of turning a fin into its edge.
int JMFaceToEdgeMapFromSkinOut(int sectionCount, QX_PROFILE_CVS* sections, int pathCount, QX_PROFILE_CVS* paths,
                               QX_SKIN_OUT* skin, tagJMFaceToEdgeMap** out, TAG_LIST* startCaps, TAG_LIST* endCaps);
// The map of a kernel loft made from a cross-section set (refilled when
// *map is given). On failure the map is deleted and *map is null.
HRESULT JMFaceToEdgeMapFromLoftTracking(GM_BODY_make_lofted_body_r_t* result, JMLoftCrossSections* sections,
                                        tagJMFaceToEdgeMap** map);
