// The intersection of a tool's faces with the target's faces (or with a
// plane) as one oriented kernel curve. The intersection curves come without
// a direction of their own; until the curve orienting of the split-face
// curves is in the library, the query refuses with a report instead of
// handing out a curve that may run the wrong way.
#include "thin/NormalToFace.h"

#include "frame/Platform.h"

extern "C" HRESULT JMGetToolTargetIntersection(TAG_LIST* toolFaces, const NtfPlaneRecord* plane,
                                               TAG_LIST* targetFaces, int* curve, GM_interval_t* interval) {
    if (!curve || !interval || !targetFaces || (!toolFaces && !NtfHasPlane(plane))) return E_INVALIDARG;
    *curve = 0;
    pf::ReportError(E_FAIL, "intersection curves cannot be oriented (JMAdjustCurveDirection)", "Ntfutil", __LINE__,
                    "JMGetToolTargetIntersection");
    return E_FAIL;
}
