// Construction curves through points: the curve through keypoints picked on
// the model, and the spline wire every curve through points is made of.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

namespace curve {

// End-condition codes of the curves through points (character codes kept
// as numbers): a closed periodic curve, a free end, an end with a tangent.
enum CurveEndCode { kCurveEndClosed = 114, kCurveEndFree = 113, kCurveEndTangent = 50 };

// The kernel end conditions of a pair of codes: a code 114 at either end
// closes the curve at the start; the end's condition follows the end code.
void CurveEndConditions(int startCode, int endCode, int* startCondition, int* endCondition);

// Names the edges of a wire through points from the edge leaving the first
// point (keys {prefix..., k}) and, when the wire is open, its end vertices at
// the first and last point ({1, 2} and {1, 3}). Answers 0, a kernel error, a
// local 999 (an end vertex at neither point, no edge), 12 (a name refused),
// or 300 when the wire has more edges than one key byte counts.
struct PointCurveKeys {
    const char* bindFunction;
    std::vector<unsigned char> edgePrefix;  // the key bytes before k
    bool singleEdge = false;                // the one edge gets the prefix alone
};
int NamePointCurveWire(IUnknown* domain, int wire, int namingId, const tagGPosition& first,
                       const tagGPosition& last, const PointCurveKeys& keys);

}  // namespace curve

extern "C" {
// The keypoint curve feature's recompute (14 inputs).
HRESULT JMCurveViaPointsAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** copy, void* pass);
// A wire body of one spline through the points with the codes' end
// conditions; a tangent and its magnitude are read at an end of code 50.
// The kernel error (0 on success), 901 when the points cannot be held.
int QX_CURVE_create(int n, const tagGPosition* points, int startCode, int endCode, double startTangentX,
                    double startTangentY, double startTangentZ, double endTangentX, double endTangentY,
                    double endTangentZ, double startMagnitude, double endMagnitude, int* wireBody);
// 1 when the entity's own geometry gives the tangent at the keypoint (a
// sketch vertex picked as its own keypoint: the sketch's normal; a circle
// whose centre is the keypoint: its axis), written to *direction; else 0.
int UCheckArcCircleCenterSketchPointTangency(int entity, IUnknown* reference, IUnknown* keypoint,
                                             tagGPosition point, tagGUnitVector* direction);
}
