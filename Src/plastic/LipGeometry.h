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
// The point of the curve at the position's parameter and the unit tangent
// there; with derivatives (12 doubles) the first derivative goes to 0..2 and
// the second to 3, 7 and 11.
int JMProjectToCurve(const tagGPosition& position, int curve, tagGPosition* foot, tagGUnitVector* tangent,
                     double* derivatives);
// The B-curve (exact form, tolerance 1e-8) of one curve over its interval:
// the only one, or of several the one whose distance from the position
// differs least from the distance, by less than the distance itself.
int JMMakeBCurveAtDistance(const GM_interval_t* intervals, int count, const int* curves, const tagGPosition& position,
                           double distance, int* bcurve);

// ---- rational B-curve surgery ----
// Knots on [0, 1]: t -> t / (a + (1 - a) t), the shape kept.
int JMReparametriseRationalBCurve(double a, GM_BCURVE_sf_t* record);
// The end weights set (the shape kept); the weights reached come back.
int JMSetBCurveEndWeights(int* bcurve, bool setStart, double* w0, bool setEnd, double* w1);
// New copies of two B-curves that meet with equal first derivatives: the
// first's knots moved and scaled to end at the second's first knot (which
// 1), or the second's to start at the first's last knot (which 0); rational
// copies get end weights 1 and both the same rationality. 3 when the
// tangents where they meet are not parallel and alike in direction.
int JMMatchBCurvesForJoin(int first, int second, int which, int* outFirst, int* outSecond);
// One B-curve of two that meet (same degree and rationality, clamped where
// they meet): the junction knot of multiplicity degree.
int JMJoinBCurves(int first, int second, int* joined);
// Every interior knot of multiplicity degree (only the one at the parameter
// when given) loses one multiplicity and the vertex the curve passes
// through there; the curve is replaced when one did.
int JMRemoveBCurveJoinKnot(int* bcurve, const double* parameter);
// The curve prolonged along its tangent by the length at its start or end;
// the new curve replaces the caller's (deleted) with its interval.
int JMExtendCurveTangentially(int* curve, GM_interval_t* interval, bool atStart, double length);

// ---- surfaces and planes ----
int JMSurfaceNormalAtPosition(int surface, const tagGPosition& position, tagGUnitVector* normal);
int JMVectorToSurfaceParameters(int surface, const tagGVector& v, const double uv[2], double* du, double* dv);
// The derivative of the unit normal at (u, v) along a Su + b Sv, on the side
// of the reference vector.
int JMSurfaceNormalDerivative(int surface, const double uv[2], double a, double b, const tagGVector& reference,
                              tagGVector* out);
// The derivative of unit(v) when v changes by w.
tagGVector JMUnitVectorDerivative(const tagGVector& v, const tagGVector& w);
// The reference direction of a plane with normal n: unit((0, 1, 0) x n), or
// unit((1, 0, 0) x n) when the first is shorter than a half.
tagGUnitVector JMPlaneReferenceDirection(const tagGUnitVector& n);
// A plane through the edge's end vertex square to the edge, normal into it.
int JMPlaneNormalToEdgeAtEnd(int edge, bool atStart, int* plane);
// The plane through the common vertex of edges A and B whose normal halves
// their directions through the vertex.
int JMBisectorPlaneAtVertex(int edgeA, int edgeB, bool atStart, int* plane);
// The B-surface grown across the sides of its parameter box by the lengths
// {u low, v low, u high, v high} (lengths within 1e-8 of 0 skipped), along
// the cross curves, unchanged inside its old box; the new surface replaces
// the caller's. A surface that is not a B-surface, or a failed step, leaves
// the caller's surface as it was with a non-zero status.
int JMExtendBSurface(int* surface, const double lengths[4]);
// The offset of the surface by the signed distance d (along its normal for
// sense 1, against it for 0), checked to lie on that side: the mid point of
// its parameter box moved by the distance must lie on the offset (by
// projection, or by parameterisation). made tells whether the kernel made an
// offset at all, so that only an offset on the wrong side is tried the
// other way.
int JMOffsetSurfaceOnSide(int surface, double d, int sense, bool checkByProjection, int* offset, bool* made);

// ---- path splitting ----
// A single ring edge is split at its middle into two edges; otherwise the
// arrays are copied.
struct LipPathArrays {
    std::vector<int> edges, companions;
    std::vector<double> values1, values2;
};
int JMImprintLipPathPoints(const LipPathArrays& in, LipPathArrays* out);

}  // namespace plastic
