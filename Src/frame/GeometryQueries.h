// Small geometric enquiries on kernel faces, edges, fins, curves and
// surfaces shared by the subsystems: normals, projections, tangents, the
// ends of a wire, edge overlap and matching, edge convexity, and the
// face-vertex tangency and edge coincidence tests. Results are kernel error
// codes (0 success) unless stated otherwise.
#pragma once

#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

extern "C" {
// The normal of the face at the projection of point onto its surface, with
// the face's orientation.
int JMFaceNormal(int face, const double* point, double* normal);
// The first derivative of the edge's curve at the point's parameter,
// reversed when the edge runs against its curve.
int JMEdgeTangent(int edge, const double* point, double* tangent);
// The edge's own curve and its class; 999 when the edge has no curve.
int QX_EDGE_ask_curve(int edge, int* curve, int* curveClass);
// position: a point inside the edge; first: the unit direction in the face,
// at right angles to the edge; second: unit(first x edge tangent). 999 when
// the face normal cannot be found.
int QXGetOffsetVector(int face, int edge, tagGPosition* position, double* first, double* second);
// The two ends of a wire; 3 when it has more than two ends.
int JMOpenWire(int wire, int* open, int* startVertex, int* endVertex);
// The first candidate that overlaps the edge (out 0 when none).
int JMGetMatchingEdge(int edge, int count, const int* candidates, int* match);
}

// The face's unit normal at the point, (0, 0, 0) after a reported failure.
tagGUnitVector* JMGetFaceNormal(tagGUnitVector* out, int face, const double* point);
tagGUnitVector* JMGetFaceNormal(tagGUnitVector* out, int face, const tagGPosition* point);
// Projection of a point onto a surface: foot point, unit normal (not
// oriented by any face), and optionally parameters and first derivatives.
// 3 when no nearest point is found.
int JMProjectToSurf(const double* point, int surface, double* foot, double* normal, double* uv, double* du,
                    double* dv);
int JMProjectToSurf(const tagGPosition& point, int surface, tagGPosition* foot, tagGUnitVector* normal, double* uv,
                    double* du, double* dv);
int JMParametrizeVector(int curve, const double* point, double* parameter);
int JMCurveDerivativeAtPoint(int curve, const double* point, double* derivative, double* parameter);
tagGPosition* JMCurvePointAtParameter(tagGPosition* out, int curve, double parameter);
// The direction of the curve's first derivative at the parameter.
tagGUnitVector* JMCurveDerivativeAtParameter(tagGUnitVector* out, int curve, double parameter);
int JMGetFinTangentAtPoint(int fin, const tagGPosition& position, tagGUnitVector* tangent);
int QXDoEdgeAAndEdgeBOverlap(int edgeA, int edgeB, bool* overlap);
// 1 or 2 for the two convexity classes of an edge between two faces, 3 when
// undecided.
int JMClassifyEdgeConvexity(int edge, int* convexity);
// The face's normal at the point and its normal curvature along direction,
// both with the face's orientation.
int FaceNormalAndCurvatureAlong(int face, const double* point, const tagGUnitVector& direction, double* normal,
                                double* curvature);

// Face-vertex tangency and edge coincidence.
int AreEdgesCoincident(int edgeA, int edgeB, int* endsAgree);
int CheckFaceVertexTangency(int faceA, int faceB);
int ProjectPointToSurface(const double* point, int surface, double* position, double* normal);
int ProjectPointToCurve(const double* point, int curve, double* position, tagGUnitVector* tangent);
int FaceNormalAtVertex(int face, int vertex, double* normal);
int EdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent, int fin);
int IsFinOnFace(int fin, int face);
