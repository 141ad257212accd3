// Advanced blends: the radius dimensions of advanced and surface blends.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

// The edges of face1 that are also edges of face2 (out emptied first).
// E_FAIL when either is not a face or has no edges.
HRESULT l_CollectCommonEdges(int face1, int face2, TAG_LIST* out);
// The arc across a blend of two faces that share no edge, from each face's
// point and normal.
HRESULT l_GetFaceFaceRadiusDimensionGeometry(TAG_LIST* faces, double radius, HostArcRecord* arc,
                                             HostPlaneRecord* plane);
// The arc and plane of the blend between two entities (faces or edges).
HRESULT l_GetBlendDimensionGeometryForPair(TAG_LIST* entities, double radius, int kind, HostArcRecord* arc,
                                           HostPlaneRecord* plane);
HRESULT JMCreateRadiusAutoDimensionForBlend(JIDREF* input0, JIDREF* input1, JIDREF* second, JIDREF* radiusInput,
                                            int kind, IUnknown* output);

// ---- face-face blend ------------------------------------------------------------------

// The kernel's face-face blend options from the radius, the cliff and
// tangent-hold edges (kept by pointer), the version and the option word.
GM_FACE_make_blend_o_t FaceFaceBlendOptions(double radius, int nCliff, const int* cliffEdges, int nHold,
                                            const int* holdEdges, unsigned version, unsigned options,
                                            double shapeValue);
// The status of a failed retry: the wall statuses only the attached second
// attempt gives hand back the first attempt's status.
int FaceFaceBlendRetryStatus(int firstStatus, int secondStatus);
// The place of an unnamed edge on a blend face's parameter box from its
// fin's box: 1 with v and max set, 0 when it lies on no side of the box.
int FaceFaceEdgeBoxName(const GM_uvbox_t& fin, const GM_uvbox_t& face, bool* v, bool* max);
// Gives the entities tokens and names the edge from them.
HRESULT l_TokenizeEdgesAndNameThisEdge(IUnknown* feature, IUnknown* monikerTable, TAG_LIST* entities, int edge,
                                       IUnknown* domain, int featureId, int fromSources);
// One face-face blend: made, retried with walls attached, checked and named.
// 0, a kernel error or blend status, a naming call's HRESULT, or 1.
int JMSetAndFixFaceFaceBlendAttributes(IUnknown* domain, IUnknown* feature, int nLeft, const int* leftFaces,
                                       int nRight, const int* rightFaces, double radius, int nCliff,
                                       const int* cliffEdges, int nHold, const int* holdEdges, int body,
                                       int featureId, int* warning, TAG_LIST* newFaces, TAG_LIST* resultBodies,
                                       int* rollbackMark, unsigned int version, unsigned int options,
                                       double shapeValue);

// ---- advanced blend ---------------------------------------------------------------------

// Option bit 12: tangent-hold edges lie on both sides.
inline constexpr unsigned kAdvBlendHoldBothSides = 0x1000;

// Blends the face pairs one after the other. 0 or a failure (featureError
// set when it was 0; warning 510 or 576).
HRESULT JMApiAdvBlend(IUnknown* domain, IUnknown* feature, int n, TAG_LIST* faceLists, const double* radii,
                      TAG_LIST* cliffLists, TAG_LIST* holdLists, int holdFlag, int body, int* featureError,
                      int* warning, int featureId, int* rollbackMark, unsigned int version, unsigned int options,
                      double shapeValue, TAG_LIST* resultBodies, TAG_LIST* bodies);

extern "C" {
HRESULT JMAdvBlendFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                           IUnknown** propertyCopy, void* spare);
HRESULT JMCreateRadiusAutoDimensionForAdvBlend(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* spare);
HRESULT JMCreateRadiusAutoDimensionForSurfaceBlend(int count, AssocArg* inputs, IUnknown* context,
                                                   IJAssocOutput* output, IUnknown** propertyCopy, void* spare);
}
