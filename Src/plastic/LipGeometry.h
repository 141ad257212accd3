// The lip engine's geometry toolkit: queries on the edges, vertices and
// faces of a lip path, kernel B-curve record surgery, differential geometry
// of surfaces, section planes at path vertices and the split of a ring path
// edge. Every function returns the kernel's error code (0 success; 3 for a
// request that cannot be met) unless stated otherwise.
#pragma once

#include <com/com.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace plastic {

// Tolerances of the toolkit.
inline constexpr double kLipZeroLength = 1e-8;        // zero lengths, weights, extensions, tangency
inline constexpr double kLipPointMatch = 1e-5;        // end points agree, parallel tangents at a join
inline constexpr double kLipCurveTolerance = 1e-6;    // B-curve copies of edges, straight extensions
inline constexpr double kLipCurveToleranceUp = 1.0000000000000002e-6;  // the same, one unit in the last place up
inline constexpr double kLipKnotMatch = 1e-11;        // knot values taken as equal
inline constexpr double kLipSingular = 1e-22;         // determinant of a singular 2 x 2 system
inline constexpr int kLipImpossible = 3;              // a request that cannot be met
inline constexpr int kLipNullArgument = 900;          // a missing argument

// ---- records ----
// A vertex of a kernel B-curve record: position and weight (rational: the
// coordinates divided by the last one; polynomial: weight 1).
int JMBCurveVertexToPosition(const double* vertex, bool rational, int dimension, tagGPosition* position,
                             double* weight);
int JMPositionToBCurveVertex(const tagGPosition& position, double weight, bool rational, int dimension,
                             double* vertex);
// Free the record's arrays (kernel memory) and zero every field.
void JMClearBCurveData(GM_BCURVE_sf_t* record);
void JMClearBSurfData(GM_BSURF_sf_t* record);

// ---- edges and faces ----
int JMEdgeStartPosition(tagGPosition* position, int edge);
int JMEdgeEndPosition(tagGPosition* position, int edge);
int JMCurveEndPositions(int curve, const GM_interval_t& interval, tagGPosition ends[2]);
// At the edge's first (atStart) or second vertex: the other face of the
// first other edge there with exactly two faces one of which is face.
int JMGetAdjacentFaceAtEdgeEnd(int edge, bool atStart, int face, int* adjacent);
// The first edge at the vertex whose two faces are A and B; atEnd 0 when the
// vertex is the edge's first vertex, 1 when its second.
int JMGetEdgeOfFacesAtVertex(int faceA, int faceB, int vertex, int* edge, int* atEnd);
// The first edge with one face in A and one in B; E_FAIL when none.
HRESULT JMFindEdgeBetweenFaceSets(const std::vector<int>& edges, const std::vector<int>& facesA,
                               const std::vector<int>& facesB, int* edge, int* faceA, int* faceB);
int JMIsEdgeStraight(int edge);
int JMIsAnalyticGeomClass(int cls);
// 1 when the edge leaves the vertex (first when atStart) along the surface
// normal there; JMIsEdgeTangentToSurface: 1 when it leaves square to it.
int JMDoesEdgeLeaveAlongNormal(int surface, int edge, bool atStart);
int JMIsEdgeTangentToSurface(int surface, int edge, bool atStart);

// ---- curves ----
void JMExtendSegment(tagGPosition ends[2], double length);
// The B-curve replaced by its reverse (the old curve deleted).
int JMReverseBCurve(int* bcurve);
// The B-curve clamped at both ends with its end vertices moved to a and b
// (weights kept); the old curve is deleted.
int JMClampBCurveEnds(int* bcurve, const tagGPosition& a, const tagGPosition& b);

// New curves equal to the given circle or ellipse with the axis negated
// (so running the other way).
int JMReverseCircle(int circle, int* reversed);
int JMReverseEllipse(int ellipse, int* reversed);
// A B-curve of the curve over the interval with its ends pinned to the
// curve's end points (tolerance for circles and ellipses; 1e-5 otherwise).
int JMMakeBCurve(int curve, const GM_interval_t& interval, double tolerance, int* bcurve, bool* exact);
// A copy of the edge's curve running along the edge (against it when
// against), with the interval between the edge's end points on it.
int JMGetOrientedEdgeCurve(int edge, bool against, int* curve, GM_interval_t* interval);
// The same for a fin: against its edge when the fin is negative.
int JMGetFinCurve(int fin, int* curve, GM_interval_t* interval);
// The parameter at the arc length from the interval's start (sense 1) or
// end (sense 0); 3 when the curve is shorter.
int JMCurveParameterAtDistance(int curve, const GM_interval_t& interval, int sense, double distance, double* t);

// ---- rational B-curve surgery ----
// Knots on [0, 1]: t -> t / (a + (1 - a) t), the shape kept.
int JMReparametriseRationalBCurve(double a, GM_BCURVE_sf_t* record);
// The end weights set (the shape kept); the weights reached come back.
int JMSetBCurveEndWeights(int* bcurve, bool setStart, double* w0, bool setEnd, double* w1);

// ---- surfaces and planes ----
int JMSurfaceNormalAtPosition(int surface, const tagGPosition& position, tagGUnitVector* normal);
int JMVectorToSurfaceParameters(int surface, const tagGVector& v, const double uv[2], double* du, double* dv);
// The derivative of the unit normal at (u, v) along a Su + b Sv, on the side
// of the reference vector.
int JMSurfaceNormalDerivative(int surface, const double uv[2], double a, double b, const tagGVector& reference,
                              tagGVector* out);
// The derivative of unit(v) when v changes by w.
tagGVector JMUnitVectorDerivative(const tagGVector& v, const tagGVector& w);
// A plane through the edge's end vertex square to the edge, normal into it.
int JMPlaneNormalToEdgeAtEnd(int edge, bool atStart, int* plane);
// The plane through the common vertex of edges A and B whose normal halves
// their directions through the vertex.
int JMBisectorPlaneAtVertex(int edgeA, int edgeB, bool atStart, int* plane);

// ---- path splitting ----
// A single ring edge is split at its middle into two edges; otherwise the
// arrays are copied.
struct LipPathArrays {
    std::vector<int> edges, companions;
    std::vector<double> values1, values2;
};
int JMImprintLipPathPoints(const LipPathArrays& in, LipPathArrays* out);

}  // namespace plastic
