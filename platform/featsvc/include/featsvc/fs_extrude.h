// Part services: sweeping a profile body into a tool and combining tools
// with the part body (the kernel side of extrusions and revolutions).
//
// A profile is a wire body (closed: it is filled into a face and swept into
// a solid; open: swept into a sheet) or a sheet body. The profile body is
// swept in place: the tool has the profile's tag, and the profile's edges
// live on as the edges of the tool's start cap.
#pragma once

#include <gmkernel/gm_ops.h>

struct IUnknown;
struct tagGPosition;
struct tagGUnitVector;
class GUserText;

struct ExtentProfileFrame;

// The callback FsExtrudeFromTo calls with the finished tool and its side
// faces: (context, tool body, side face count, side faces) -> 0 or an error
// that FsExtrudeFromTo hands back.
typedef int (*FsExtrudeCallback)(void* context, int body, int n, int* faces);

// What a sweep made, for callers that pass an output record.
struct FsSweepInfo {
    int passIndex;        // the pass index handed to the sweep
    int startCap;         // face at the profile's place, or 0
    int endCap;           // face at the far end, or 0
    int sideFaceCount;
};

extern "C" {

// Sweeps the profile body along direction (a unit vector) by distance.
// capFaceA: the start cap (at the profile), capFaceB: the far cap; side
// faces in the order of the profile's edges, and for each the profile edge
// it was swept from (sourceMap). Each output may be null; arrays are freed
// with GM_MEMORY_free. out, when given, points at an FsSweepInfo.
// When the sweep left the side faces unnamed, the tool's faces are named
// for featureId from the profile: each side face after its profile edge
// (NmNameSideFace; a face whose edge has no name stays unnamed), the start
// cap as the bottom cap and the far cap as the top cap.
// flag 1 (the sweep of the tracked boolean) also marks the start cap and
// the side faces with an empty KEEP attribute (FuGetKeepAttdef) and the far
// cap with an empty temporary-face attribute (FuGetTempFaceAttdef).
// targetBody is accepted for the callers' sake.
int FsExtrudeProfile(int profileBody, const tagGUnitVector* direction, double distance, IUnknown* domain,
                     int featureId, int targetBody, int* capFaceA, int* capFaceB, int* sideFaceCount,
                     int** sideFaces, int** sourceMap, void* out, int flag, int passIndex);

// Spins the profile body about the axis by angle (radians; a full turn at
// 2 pi). The tool's faces are named from the profile as FsExtrudeProfile
// names them (a full turn has no caps). out and out2, when given, point at
// FsSweepInfo records.
int FsRevolveProfile(int profileBody, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection,
                     double angle, IUnknown* domain, int featureId, int targetBody, void* out, int flag,
                     int* sideFaceCount, int** sideFaces, int** sourceMap, void* out2, int passIndex);

// Sweeps the profile body in place along the profile normal into the tool
// bounded by the two limits (each a sheet body, a face, or a body whose
// faces bound). The tool reaches from the from limit to the to limit
// whichever side of them the profile lies. With a callback, it is called
// with the tool and its side faces before the sweep returns, and a non-zero
// answer is returned. When a limit does not cross the sweep, featureError
// receives 219 (from limit) or 220 (to limit), and 219 when the limits
// coincide across the sweep (they bound no length); the profile is then
// unchanged and the answer is 1010. With a domain, the tool's faces are named for
// featureId as FsExtrudeProfile names them (the side faces after their
// profile edges, when the sweep left them unnamed; the cap on the from limit
// as the bottom cap, the one on the to limit as the top cap). target, frame,
// profileSide, isProtrusion and flag are accepted for the callers' sake.
int FsExtrudeFromTo(int* targetBody, int* profileBody, const ExtentProfileFrame* frame, int* fromLimit, int* toLimit,
                    const tagGUnitVector* normal, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                    int* featureError, int flag, FsExtrudeCallback callback, void* context);

// The boolean of the tool with the target (function 15903 unite, 15902
// subtract, 15901 intersect): the target is changed in place and keeps its
// tag; the tool is consumed and *tool set to 0. A subtract that removes the
// whole target deletes it (*target keeps the dead tag, so the caller can
// tell). A tool that does not meet the target leaves it as it was and
// counts as success. label (the caller's debug name) is not used here.
int FsBooleanBodies(int* tool, int* target, int function, GUserText* label);

// The subtraction of finite cutouts: as FsBooleanBodies.
int FsBooleanBodiesGeneral(int* tool, int* target, int function, GUserText* label, IUnknown* domain, int version);

}  // extern "C"
