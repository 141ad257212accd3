// B-curve copies of edges, all over [0, 1] and running along their edges,
// and the operations on the kernel's B-curve standard record that go with
// them. Every function returns the kernel's error code (0 success; 3 for a
// failure of its own) unless stated otherwise.
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

namespace loft {

inline constexpr int kOwnFailure = 3;

// Releases the arrays of a record (kernel memory) and zeroes it; null ignored.
void FreeBCurveRecord(GM_BCURVE_sf_t* record);
void FreeBSurfaceRecord(GM_BSURF_sf_t* record);

// A new B-curve following the edge from its start vertex to its end vertex
// (the other way when reversed); exact tells whether the kernel's conversion
// was exact. Every copy runs over [0, 1] except an exact one without
// forceNormalise, which keeps the kernel's parametrisation.
int JMMakeEdgeBCurve(int edge, bool reversed, int* curve, unsigned char* exact, bool forceNormalise);

// The first or last vertex of the B-curve (dehomogenised); an unset
// position when the curve cannot be read.
tagGPosition BCurveStartPoint(int curve);
tagGPosition BCurveEndPoint(int curve);

// A new B-curve running the other way over [0, 1]; the input stays.
int ReverseBCurve(int curve, int* reversed);
// Clamps the B-curve's ends in place: the end knots of a non-periodic curve
// inserted up to multiplicity degree + 1; a periodic curve replaced (the old
// one deleted) by its clamped form from the spline library.
int ClampBCurveKnots(int* curve);
// Replaces the curve (deleting the old one) by a clamped, rational B-curve
// over [0, 1] with both end weights 1.
int NormalizeBCurve(int* curve);
// Sets the end weights of a rational curve over [0, 1] (a non-rational one
// is made rational): a fixed end gets the given weight; with both ends
// fixed the curve is reparametrised (Moebius) so its shape is kept. The
// resulting end weights come back in the weight arguments. The curve is
// replaced (the old one deleted) on success.
int SetBCurveEndWeights(int* curve, bool fixStart, double* startWeight, bool fixEnd, double* endWeight);
// Maps every knot u to u / (a + u (1 - a)) and scales the weights so the
// curve keeps its shape (the record becomes rational).
int MobiusReparametrize(GM_BCURVE_sf_t* record, double a);
// The same with the factor that takes parameter p to q.
int MobiusReparametrizeParameter(GM_BCURVE_sf_t* record, double p, double q);
// Moves the record's end vertices onto the positions and its second and
// second-last vertices along the unit tangents, keeping their distances.
int SnapBCurveEnds(GM_BCURVE_sf_t* record, const tagGPosition& start, const tagGUnitVector& startTangent,
                   const tagGPosition& end, const tagGUnitVector& endTangent);
// The derivative of the edge's curve at the position, along the edge.
int EdgeTangentAtPosition(int edge, const tagGPosition& position, tagGVector* tangent, double tolerance);
// The derivative of a curve at a position on it (nearest point within the
// tolerance when it is not on it exactly); 67 when it cannot be placed.
int CurveDerivativeAtPosition(int curve, const tagGPosition& position, tagGVector* derivative, double tolerance);
// A degenerate linear B-curve at the position.
int MakePointBCurve(const tagGPosition& position, int* curve);
// 1 when the edge's curve is a line, or a B-curve whose vertices all lie
// within 1e-5 of the line through its first two vertices; else 0.
int IsEdgeCurveStraight(int edge);
bool IsBCurveEntity(int entity);
// True when the edge's curve is none of line, circle, ellipse, B-curve.
bool IsOtherCurveEdge(int edge);
// Position (divided by the weight when rational) and weight of a vertex.
void DehomogenizeVertex(const double* vertex, bool rational, tagGPosition* position, double* weight);

}  // namespace loft
