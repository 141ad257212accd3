// Builders of extruded and revolved construction surfaces: a profile's wire
// or sheet body swept along its plane's normal or spun about an axis, with
// persistent names on every new face and edge. The laterals are named after
// the profile elements they come from, the caps after the side they lie on,
// and every edge gets a bound name whose key says which profile element
// (top and bottom edges) or which element ends (side edges) it belongs to.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <cstdint>
#include <vector>

#include "extrude/ExtrudeRecords.h"

namespace surface {

// Status of a failure of the builders' own (a kernel status otherwise).
inline constexpr int kSurfaceBuildFailed = 9999;
// The bind-function name of the edges' bound names.
inline constexpr const char* kSurfaceEdgeBindFunction = "ERSurfBndFunc";

enum SurfaceEdgeKind : std::uint8_t { kSurfaceEdgeTop = 1, kSurfaceEdgeBottom = 2, kSurfaceEdgeSide = 3 };
enum SurfaceVertexCode : std::uint8_t { kSurfaceVertexNone = 0, kSurfaceVertexStart = 4, kSurfaceVertexEnd = 5 };

// How one edge of a swept or spun body is named.
struct SurfaceEdgeNameRecord {
    int edge = 0;
    std::uint8_t kind = 0;        // SurfaceEdgeKind
    std::uint8_t firstCode = 0;   // SurfaceVertexCode of the first element (side edges)
    int firstId = 0;              // element id (top and bottom edges: the edge's own)
    std::uint8_t secondCode = 0;  // SurfaceVertexCode of the second element, 0 when none
    int secondId = 0;
};

// The key bytes stored with an edge's bound name (little-endian ints):
// top or bottom edge {1, kind, id} in 6 bytes; side edge {1, 3, first code,
// first id} in 7 bytes, with {second code, second id} after them (12 bytes)
// when the second code is not 0.
struct SurfaceEdgeKey {
    static constexpr int kMaxLength = 12;
    std::uint8_t bytes[kMaxLength] = {};
    int length = 0;
};
// 0, or kSurfaceBuildFailed for a kind outside 1 to 3.
int MakeSurfaceEdgeKey(const SurfaceEdgeNameRecord& record, SurfaceEdgeKey* key);

// The profiles a body was made from: the profile itself and, for newer
// features, its inner loops (each an IJProfile).
using SurfaceProfileList = std::vector<IUnknown*>;

// An axis of revolution: a point and a unit direction.
struct SurfaceAxis {
    tagGPosition position;
    tagGUnitVector direction;
};

// What a sweep or spin made: lateral i came from base edge i.
struct SurfaceSweepArrays {
    std::vector<int> laterals, bases;
};

// Sweeps the profile body (changed in place) along the normal of `plane` by
// `distance`, placed by side (1 ends at the profile plane, 3 is centred on
// it, 2 and others start at it), names it, applies the end treatments when
// both records are given and removes redundant topology. `swap` is 1 for
// the second direction of a two-direction extrusion. 0 or a kernel status,
// kSurfaceBuildFailed, or 3302 for a failed treatment.
int JMBuildExtrudedSurfaceBody(int* body, double distance, ExtentProfilePlane* plane, ExtentProfileFrame* frame,
                               int side, const SurfaceProfileList& profiles, IUnknown* domain, int featureId,
                               unsigned version, int swap, TreatmentValues* start, TreatmentValues* end);

// Spins the profile body about the axis by the angle (a full turn within
// 1e-11 of 2 pi), the sense taken from `reference`, placed by side (1 and 2
// one way, 3 symmetric), names it, joins a non-manifold result into one body
// and removes redundant topology. Linear wire edges lying on the axis are
// dropped first. A full turn keeps each profile edge as the seam of the face
// it spins into, named as a top edge; an element square to the axis spins
// into a plane face without a seam, and such a full turn fails.
int JMBuildRevolvedSurfaceBody(int* body, double angle, tagGUnitVector reference, int side, const SurfaceAxis& axis,
                               const SurfaceProfileList& profiles, IUnknown* domain, int featureId, unsigned version,
                               int swap);

// The kernel sweep and spin with the rules for sheet profiles by version (the
// sense flag inverted for older features; the bases replaced by the far
// cap's edges for newer ones), then the naming.
int JMSweepSurfaceProfiles(int body, const tagGUnitVector& direction, double distance,
                           const SurfaceProfileList& profiles, const GTransform& profileTransform, IUnknown* domain,
                           int featureId, int reverse, SurfaceSweepArrays* out, unsigned version, int swap);
int JMSpinSurfaceProfiles(int body, const SurfaceAxis& axis, double angle, const SurfaceProfileList& profiles,
                          const GTransform& profileTransform, IUnknown* domain, int featureId, int reverse,
                          SurfaceSweepArrays* out, unsigned version, int swap);

// Names the body: laterals after their bases, caps as top or bottom caps,
// and every edge with its SurfaceEdgeKey under kSurfaceEdgeBindFunction.
// `profileTransform` (may be null) is how the body was moved from the
// profile's place before the sweep.
int QX_BODY_CreateSurfaceMonikerAttributes(int body, int n, const int* laterals, const int* bases,
                                           const SurfaceProfileList& profiles, const GTransform* profileTransform,
                                           IUnknown* domain, int featureId, int reverse, int swap);

}  // namespace surface
