// The faces an edge loop encloses on a body, and sheets made from face lists.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include "loft/LoftRecords.h"

namespace loft {

// Result codes of the face search.
inline constexpr HRESULT kSideEnclosesNothing = (HRESULT)0x807B0057;
// Both sides of the loop have the same number of faces, so neither is preferred.
inline constexpr HRESULT kBothSidesEqual = (HRESULT)0x807B0058;
// The flood from one side reached the loop's other side.
inline constexpr HRESULT kLoopDoesNotSeparate = (HRESULT)0x807B0059;
// Not negative, so FAILED does not catch it; compare the result with S_OK.
inline constexpr HRESULT kOpenChain = 1;
// Shares the int result of JMCountSingleFaceEdges with the kernel's error codes.
inline constexpr int kEmptyEdgeList = 999;

// Clears faces first and floods even when the body has free edges.
HRESULT JMGetFacesInsideEdgeList(TAG_LIST* loopEdges, TAG_LIST* faces, bool* singleClosedEdge, int featureVersion,
                                 int featureType, bool reportAmbiguous);
// Appends to faces and treats a body with free edges by its boundary.
HRESULT JMGetFacesInsideEdgeLoop(TAG_LIST* loopEdges, TAG_LIST* faces, bool reportAmbiguous);
HRESULT JMSplitLoopIntoFinChains(TAG_LIST* edges, TAG_LIST* chainA, TAG_LIST* chainB);
HRESULT JMOrderFinsFromStart(TAG_LIST* edges, int startFin, TAG_LIST* fins, TAG_LIST* allowedFins);
HRESULT JMFloodFacesFromFins(TAG_LIST* ownFins, TAG_LIST* otherFins, TAG_LIST* faces);
HRESULT JMFloodFacesFromFace(int face, TAG_LIST* ownFins, TAG_LIST* otherFins, TAG_LIST* faces);
HRESULT JMRemoveConnectedFaces(int face, TAG_LIST* loopEdges, TAG_LIST* faces);
HRESULT JMCreateBodyFromFaceList(TAG_LIST* faces, bool removeNames, int* sheet);
HRESULT JMMakePlaneSheet(const LoftPlaneRecord* plane, TAG_LIST* faces, int* sheet);
int JMCountSingleFaceEdges(TAG_LIST* edges, int* edgeCount, int* singleFaceCount);

}  // namespace loft
