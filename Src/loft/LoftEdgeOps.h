// Small edge, curve and value operations shared by the loft code.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

struct JIDREF;

// A profile plane: origin and unit normal.
struct SweepProfilePlane {
    tagGPosition origin;
    tagGUnitVector normal;
};

extern "C" {
// Moves the vertex of a closed edge to the point at the arc length from it.
HRESULT JMShuffleEdgeOrigin(int edge, double distance, int keepOldVertex, int* newVertex, int* newEdge, int* flag);
// Makes the second of a body's two regions solid; 103 unless it has exactly two.
int JMMakeToroidSheetBodySolid(int body);
}

namespace loft {

inline constexpr int kNotTwoRegions = 103;

HRESULT JMCurveLengthBetweenPoints(const tagGPosition* a, const tagGPosition* b, int curve, double* length);
int CurveTangentAtPosition(int curve, const tagGPosition* point, double* tangent, double tolerance);
int JMNearestCurvePlaneIntersection(int curve, const double* normal, const double* planePoint, tagGPosition* out,
                                    double* parameter);
int QXGetPositionAtADistanceOnTheEdge(int vertex, int edge, double distance, tagGPosition* out);
bool JMGetOpenWireEndTangent(int wire, const SweepProfilePlane& plane, tagGVector* out);
int JMFollowingFinInLoop(int fin, TAG_LIST* loopFins);
HRESULT JMOrderFinsByVertices(TAG_LIST* fins, TAG_LIST* ordered);

}  // namespace loft
