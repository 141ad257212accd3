// Platform calls of walls grown from a profile up to the part (ribs and webs,
// and the features built like them): rays from a point to the part, the
// check of a profile before it is swept into a ribbon, the comparison of two
// positions, the kind of a vertex, and the face kinds and edge segment ids of
// a build without a naming domain.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

namespace pf {

// FsSolveCurvePoint / FsSolveCurvePointEx (factor as given): true with the
// vector to where the ray leaves the first stretch of the body's material.
bool SolveCurvePoint(int body, const tagGPosition& point, const tagGUnitVector& direction, double factor,
                     tagGVector* vector);
bool SolveCurvePointEx(int body, const tagGPosition& point, const tagGUnitVector& direction, double factor,
                       tagGVector* vector);
bool CheckRibSheet(int body);                                           // FsCheckRibSheet
bool AreVectorsEqual(const tagGPosition& a, const tagGPosition& b);     // FsAreVectorsEqual
int VertexAskType(int vertex, int* type);                               // GM_VERTEX_ask_type
HRESULT SetFaceKind(int face, int kind);                                // NmSetFaceKind
HRESULT AskFaceKind(int face, int* kind);                               // NmAskFaceKind
HRESULT SetEdgeSegmentId(int edge, int id);                             // NmSetEdgeSegmentId
HRESULT AskEdgeSegmentId(int edge, int* id);                            // NmAskEdgeSegmentId

}  // namespace pf
