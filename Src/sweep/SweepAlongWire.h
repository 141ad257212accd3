// The one sweep of a single profile along a path wire through which tubes,
// wires, one-section multi-section sweeps, swept surfaces and weld beads
// make their bodies.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_sweep.h>
#include <mathcore/mathcore.h>

#include "frame/FaceToEdgeMap.h"
#include "loft/LoftEdgeOps.h"

extern "C" {
// Sweeps *profile along path. *profile is in and out: when the profile is
// refitted the replacement comes back there (the caller deletes what it
// gets back). 0 with the body (and the face map when outFaceMap is given;
// freed otherwise); a kernel error; 3; or the kernel's sweep status 21582,
// 21583, 21587 to 21590 or 21592 as it is.
int JMSweepAlongWire(IUnknown* domain, int featureId, int namingContext, int* profile,
                     const SweepProfilePlane* profilePlane, int path, int reserved7, int reserved8,
                     IUnknown* feature, unsigned char nameResult, int alignment, int* outBody,
                     tagJMFaceToEdgeMap** outFaceMap, unsigned version, int featureType, int reserved16,
                     int reserved17, int reserved18, const tagGUnitVector* direction, const double* endScale,
                     const double* endTwist, const int* sweepToken3, const int* sweepToken4);
}

namespace sweep {

// The face map of a sweep's tracking: each face swept from profile edges
// with those edges; the faces made from the profile face split into start
// caps (lying on the profile face) and end caps. E_FAIL for a record
// without sources or with sources neither edges nor faces (map freed).
HRESULT BuildSweepFaceMap(const GM_track_r_t& tracking, int profileFace, tagJMFaceToEdgeMap** map, int splitCaps);
// The same from the tracked sweep's records (lateral faces from profile
// edges, caps from the profile face; lateral edges are not in the map).
HRESULT BuildSweepFaceMap(int nTracks, const GM_BODY_tracking_t* tracking, int profileFace, tagJMFaceToEdgeMap** map,
                          int splitCaps);
// Points the map's faces that redundant-topology removal merged away (or
// rebuilt under a new tag) at the face that now carries their marks.
HRESULT RemapFaceMapAfterMerge(int body, tagJMFaceToEdgeMap* map);

// What the sweep fills in the kernel's option record for a feature's
// version and type (exposed for the version-gate tests).
struct SweepSettings {
    bool tracked = false;     // the tracked-sweep route
    bool refit = false;       // the profile is refitted (else fitted in place)
    double refitTolerance = 1e-8;
    int mode = GM_sweep_mode_plain;
    double tolerance = 1e-5;
    bool flag1 = false;
    bool flag2 = false;
};
SweepSettings SweepSettingsFor(unsigned version, int featureType);

}  // namespace sweep
