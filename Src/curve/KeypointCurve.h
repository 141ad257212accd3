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

// A B-curve through the points with the codes' end conditions; at an end of
// code 50 the derivative is the magnitude times the unit tangent. The kernel
// error (0 on success), 901 when the points cannot be held.
int MakePointSpline(int n, const tagGPosition* points, int startCode, int endCode, const tagGVector& startTangent,
                    const tagGVector& endTangent, double startMagnitude, double endMagnitude, int* bcurve);

// The tangent of the edge at the point: the edge's end tangent when the
// point lies within the edge's precision of that end, else the first
// derivative of its curve at the point. 0, or a kernel error (a zero
// tangent, an entity that is no edge: GM_ERR_general, GM_ERR_wrong_class).
int EdgeTangentAtPoint(int edge, const tagGPosition& point, tagGVector* tangent);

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
// The contour curve feature's recompute (14 inputs).
HRESULT JMContourCurvesAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** copy, void* pass);
// The spline through the points with the codes' end conditions (as
// QX_CURVE_create's curve). The kernel error, or 901.
int QX_CONTOUR_BCURVE_create(int n, const tagGPosition* points, int startCode, int endCode, tagGVector startTangent,
                             tagGVector endTangent, double startMagnitude, double endMagnitude, int* curve);
// The spline imprinted on the sheet (lying on a face, or projected along
// its normals: points off the face give the spline's projection, which does
// not pass through them) and the new edges made a wire: 0, 901, 1018 (no
// edge imprinted), 141 (the wire's check found faults; the wire is the
// caller's), the kernel's wrong-body-type error for a body that is not a
// sheet (refused before anything changes) or the kernel error of the failing
// call. The curve is deleted on every path.
int QX_CONTOUR_CURVE_create(int* sheet, int n, const tagGPosition* points, int startCode, int endCode,
                            tagGVector startTangent, tagGVector endTangent, double startMagnitude,
                            double endMagnitude, int* wire);
// 1 when the entity's own geometry gives the tangent at the keypoint (a
// sketch vertex picked as its own keypoint: the sketch's normal; a circle
// whose centre is the keypoint: its axis), written to *direction; else 0.
int UCheckArcCircleCenterSketchPointTangency(int entity, IUnknown* reference, IUnknown* keypoint,
                                             tagGPosition point, tagGUnitVector* direction);
}
