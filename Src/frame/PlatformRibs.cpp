/*
 * Passes the rib and web builders' questions on to the feature, kernel and naming services.
 * Positions and directions go in by address, and the integer answers of the ray, sheet and
 * comparison calls become bool. The kernel and naming calls keep their own status.
 */
#include "frame/PlatformRibs.h"

#include <featsvc/fs_ribs.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

namespace pf {

bool SolveCurvePoint(int body, const tagGPosition& point, const tagGUnitVector& direction, double factor,
                     tagGVector* vector) {
    // Any nonzero answer counts as a hit, so the return value, not the contents of vector, tells
    // whether the ray found something.
    return FsSolveCurvePoint(body, &point, &direction, factor, vector) != 0;
}
bool SolveCurvePointEx(int body, const tagGPosition& point, const tagGUnitVector& direction, double factor,
                       tagGVector* vector) {
    return FsSolveCurvePointEx(body, &point, &direction, factor, vector) != 0;
}
bool CheckRibSheet(int body) { return FsCheckRibSheet(body) != 0; }
bool AreVectorsEqual(const tagGPosition& a, const tagGPosition& b) { return FsAreVectorsEqual(&a, &b) != 0; }
int VertexAskType(int vertex, int* type) { return GM_VERTEX_ask_type(vertex, type); }
HRESULT SetFaceKind(int face, int kind) { return NmSetFaceKind(face, kind); }
HRESULT AskFaceKind(int face, int* kind) { return NmAskFaceKind(face, kind); }
HRESULT SetEdgeSegmentId(int edge, int id) { return NmSetEdgeSegmentId(edge, id); }
HRESULT AskEdgeSegmentId(int edge, int* id) { return NmAskEdgeSegmentId(edge, id); }

}  // namespace pf
