// The cool vent: an opening cut through a wall of the part along the normal
// of its boundary profile, optionally bridged by rib and spar bars. The
// routines below turn the vent's profile inputs into kernel geometry and
// find the part faces under the boundary.
#pragma once

#include <tarnbrook/records.h>

#include <memory>
#include <vector>

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

// Feature error codes of the cool vent.
inline constexpr int kVentErrorWholeShell = 3551;      // the boundary encloses a whole shell of the part
inline constexpr int kVentErrorNoBoundary = 3552;      // boundary list empty
inline constexpr int kVentErrorBoundaryEdges = 3553;   // the boundary proxy gives no edges
inline constexpr int kVentErrorNoRibChain = 3554;
inline constexpr int kVentErrorNoSparChain = 3555;
inline constexpr int kVentErrorNoRibCrossing = 3570;   // no rib edge runs over the region the boundary closes
inline constexpr int kVentErrorNoSparCrossing = 3571;  // no spar edge runs over the region the boundary closes
inline constexpr int kVentErrorRegionImprint = 3572;   // the boundary's projection made no closed imprint
inline constexpr int kVentErrorBoundaryCurve = 3573;   // the boundary is not one closed chain
inline constexpr int kVentErrorBoundaryClash = 3574;   // the boundary sheet reaches into the part's material
inline constexpr int kVentErrorDraftFailed = 3581;   // warning: the draft failed and was rolled back
inline constexpr int kVentErrorNoRound = 3582;       // warning: the round failed or made no blend
inline constexpr int kVentErrorUnresolved = 3583;      // warning: a member element resolved to nothing
inline constexpr int kVentErrorMemberTrim = 3584;      // a bar could not be fitted to the region or the boundary
inline constexpr int kVentErrorDraftPartly = 3585;  // warning: some tapers failed and were rolled back, others held
// The bind function of the names of a bar's flat end faces (key {1, end}).
inline constexpr const char kVentEndFaceBindFunction[] = "JMCoolVentEndFaceBindFunction";
// The region search's answer for a boundary around a whole shell.
inline constexpr HRESULT kVentWholeShell = static_cast<HRESULT>(0x807B0058);

// The edge chains of one rib or spar list: one list per connected chain,
// owned by the caller.
using VentChains = std::vector<std::unique_ptr<TAG_LIST>>;

// The elements' edges grouped into connected chains (appended to chains). An
// element that does not resolve is passed over with feature error 3583; the
// status is that of the last element's resolution. E_FAIL for an element
// that is not a topology proxy or a vertex query that fails.
HRESULT JMCoolVentCollectEdgeChains(const JIDREF* elements, int count, int* featureError, VentChains& chains);

// One chain of profile edges rebuilt as a body of new edges in the current
// partition, each named with its profile element's key in the naming
// context. keepAsBuilt leaves any face the edges closed (the boundary);
// otherwise the faces go and the wire is oriented along its first edge. *body
// holds the body as soon as it exists, also when a later step fails; an empty
// chain gives S_OK and no body.
HRESULT JMCoolVentMakeProfileWire(const TAG_LIST& edges, IUnknown* namingContext, int featureId, int keepAsBuilt,
                                  int* body);

// The part faces the boundary covers when projected along the vent direction
// (faces purged first) and the depth of the region along it (0 when it cannot
// be measured). E_FAIL with 3574 for a boundary reaching into the part's
// material, with 3572 for an imprint that fails, is empty or does not close;
// kVentWholeShell for a boundary around a whole shell; S_OK with the faces
// untouched when the imprint encloses no single face set.
HRESULT JMCoolVentFindRegionFaces(int partBody, int boundaryBody, const tagGUnitVector& direction, int* featureError,
                                  TAG_LIST& faces, double* depth);

// What the bars of one member family are built from.
struct VentMemberInputs {
    int boundaryBody = 0;                     // the boundary wire
    IUnknown* domain = nullptr;               // naming context
    int partBody = 0;                         // owner of the partition; context of the names
    const std::vector<int>* regionFaces = nullptr;  // the part faces under the boundary
    tagGUnitVector direction{};               // the vent direction (into the part)
    double sweepLength = 0.0;                 // how far past the boundary's plane the bars may reach
    double offset = 0.0;                      // the bar's top below the part's surface (negative: above)
    double depth = 0.0;                       // from the bar's top to its bottom
    double thickness = 0.0;                   // the bar's width
    double extension = 0.0;                   // how far the bar's ends reach past the boundary
    int featureId = 0;
    bool ribs = true;                         // ribs (3570) or spars (3571)
    // Above 0: each bar's sides are tapered by this angle (radians) about
    // their edges on its top caps, the caps near the part's surface (the
    // reference set), or on its top and then its bottom caps (cleared; a
    // side listed under two edges turns about the first). The taper's
    // direction is the vent direction, reversed when both selectors agree,
    // as for the opening's walls.
    double draftAngle = 0.0;
    bool draftReferenceSet = true;
    bool draftDirectionSet = true;
};

// One solid bar per member chain, appended to bars (the caller's to unite or
// delete). E_FAIL with 3570 / 3571 when no member edge runs over the region
// the boundary closes, with 3572 without region faces, with 3584 when a bar
// cannot be fitted; E_INVALIDARG for values that are not finite. A bar
// whose taper fails is rolled back to its fitted shape and sets
// *draftFailed (when given); the others stay tapered.
HRESULT JMCoolVentBuildMemberBodies(const VentChains& chains, const VentMemberInputs& in, int* featureError,
                                    TAG_LIST& bars, bool* draftFailed = nullptr);
