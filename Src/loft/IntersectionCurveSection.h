// Sections given by intersection curves: the operands read from the curve
// object, the curve imprinted on an operand sheet and the sheet trimmed to
// it, and the section body chosen from both operands (or a wire).
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include "loft/LoftRecords.h"

namespace loft {

// An operand side of the curve could not be used.
inline constexpr HRESULT kIntersectionOperandFailed = (HRESULT)0x807B0056;
// Answer of the imprint when the edge only lies on existing edges.
inline constexpr int kEdgeOnExistingEdges = 54;

HRESULT JMExtractIntersectionCurveData(IUnknown* curveObject, TAG_LIST* curveEdges, IntersectionCurveData* out);
HRESULT JMCreateBodyWithFacesFromIntersectionCurve(IntersectionCurveData* data, TAG_LIST* curveEdges, bool removeNames,
                                                   int* body, TAG_LIST* boundaryEdges, bool useOperandEntities,
                                                   unsigned featureVersion, int featureType, bool makeSheet,
                                                   bool fitGeometry);
HRESULT JMTrimBodyToCurve(TAG_LIST* curveEdges, int* body, int* edgeCount, int* singleFaceEdgeCount);
int JMImprintEdgeOnBody(int* body, int edge, int* newEdge);

}  // namespace loft
