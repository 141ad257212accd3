// The hole feature: the profile circle, the tool bodies of the four hole
// types, the marks that find the hole's faces after the cut, the extent
// workers and the recompute and update functions.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_geom.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include "extrude/ExtrudeRecords.h"

#include <string>
#include <vector>

// The marks the tool builders leave on the faces they make, found again
// after the cut to write the hole attribute on them (in this order).
enum HoleFaceMark : int {
    kHoleMarkWall = 0,
    kHoleMarkCounterbore = 1,
    kHoleMarkCountersink = 2,
    kHoleMarkBottomCone = 3,
    kHoleMarkCount = 4,
};

// The role codes of the names of a hole's faces.
enum HoleFaceRole : int {
    kHoleRoleWall = 1,
    kHoleRoleCountersink = 2,
    kHoleRoleCounterbore = 3,
    kHoleRoleCounterboreFloor = 4,  // keeps the floor's name apart from the shaft's bottom cap
    kHoleRoleTaperPipeThread = 5,
};

namespace tb::hole {

// Hole types, treatments and extents as the hole data gives them.
inline constexpr int kHoleSimple = 0;
inline constexpr int kHoleCountersink = 1;
inline constexpr int kHoleCounterbore = 2;
inline constexpr int kHoleCounterdrill = 3;
inline constexpr int kTreatmentThreaded = 1;
inline constexpr int kTreatmentTapered = 2;
inline constexpr int kHoleExtentFinite = 13;
inline constexpr int kHoleExtentThroughNext = 14;
inline constexpr int kHoleExtentFromTo = 15;
inline constexpr int kHoleExtentThroughAll = 16;
inline constexpr int kHoleExtentFiniteByDirection = 72;
inline constexpr int kBottomToTip = 2;        // bottom-depth reference: the depth runs to the vee's tip
inline constexpr int kTaperAtBottom = 2;      // taper reference end: the profile diameter is the bottom's
inline constexpr int kCounterboreInDepth = 1; // counterbore-depth reference: the depth contains the counterbore
inline constexpr int kCounterboreFloorAtProfile = 2;

// Feature errors of the hole.
inline constexpr int kFeHoleBadDimension = 774801;
inline constexpr int kFeHoleProfileNotCircle = 774802;
inline constexpr int kFeHoleShaftTooShort = 774807;
inline constexpr int kFeHoleUnknownExtent = 774503;
inline constexpr int kFeHoleThroughAllMissing = 774603;
inline constexpr int kFeHoleThroughAllType = 774606;
inline constexpr int kFeHoleFiniteType = 774822;

// The hole's profile circle in model units.
struct HoleCircle {
    GM_vector_t centre{};
    GM_vector_t normal{};     // the circle's axis
    GM_vector_t reference{};  // its reference direction
    double radius = 0.0;
};

// What the builders name and mark the faces with.
struct HoleNaming {
    IUnknown* domain = nullptr;
    int featureId = 0;
    int target = 0;
    std::string label;  // the feature's debug name, labelling the booleans
};

// The profile's circle: a sheet or wire body of one closed circular edge.
// 0; 774802 when it is not one; E_FAIL for a radius below 1e-6 (outputs
// written); a mapped kernel error.
int GetHoleProfileCircle(int wire, HoleCircle* circle, double* diameter);

// The length of the swept part of a shaft (see the vee-bottom rule).
double ComputeHoleShaftDepth(int extent, int bottomReference, int taperEnd, double radius, double depth,
                             double taperAngle, double bottomAngle);

// A cylinder (or, with a taper semi-angle, a cone) swept from the circle by
// the vector: negative taper narrows away from the circle. Out the body, its
// start cap (through the circle's centre), end cap (the conical face when
// the cone closes in its apex) and wall (0 then).
int MakeHoleSweep(const HoleCircle& circle, const GM_vector_t& sweep, double taperAngle, int* body, int* startCap,
                  int* endCap, int* wall);
// A cone from the circle to its apex in the direction, of the full angle.
int MakeHoleFrustum(const HoleCircle& circle, const GM_vector_t& direction, double fullAngle, int* body,
                    int* base, int* cone);

// The tool builders: 0, 774807, E_FAIL or a mapped kernel error. The tool
// is deleted on failure.
struct HoleToolSpec {
    HoleCircle circle;           // the profile circle
    GM_vector_t axis{};          // the unit direction the hole runs in
    double depth = 0.0;
    double taper = 0.0;          // shaft semi-angle (simple holes)
    double bottomAngle = 0.0;    // full angle of the vee (0 flat)
    bool symmetric = false;
    int extent = kHoleExtentFinite;
    int bottomReference = 0, taperEnd = 0, counterboreReference = 0;
    double coneDiameter = 0.0, coneHalfAngle = 0.0, coneHeight = 0.0;  // countersink or drill point
    double counterboreDiameter = 0.0, counterboreDepth = 0.0;
};
int MakeSimpleHoleTool(const HoleNaming& naming, const HoleToolSpec& spec, int* tool);
int MakeCountersinkHoleTool(const HoleNaming& naming, const HoleToolSpec& spec, int* tool);
int MakeCounterboreHoleTool(const HoleNaming& naming, const HoleToolSpec& spec, int* tool);
int MakeCounterdrillHoleTool(const HoleNaming& naming, const HoleToolSpec& spec, int* tool);

// The parts of a hole's tool that a driver does not cut, united into
// *parts (made when 0): the countersink (or drill point) cone from the
// large circle down to the profile radius over the height, its cone named
// and marked; the counterbore cylinder from the circle over the
// counterbore depth, its wall named and marked, its floor named apart.
int MakeCountersinkPart(const HoleNaming& naming, const HoleToolSpec& spec, const HoleCircle& large, double height,
                        int* parts);
int MakeCounterborePart(const HoleNaming& naming, const HoleToolSpec& spec, const HoleCircle& start, int* parts);

// The marks: the face given the mark's (empty) attribute unless it has one.
int MarkEntityWithAttribute(int entity, int attdef, int* attribute = nullptr);
int MarkHoleWallFace(int face, int* attribute = nullptr);
int MarkCounterboreFace(int face, int* attribute = nullptr);
int MarkCountersinkFace(int face, int* attribute = nullptr);
int MarkBottomConeFace(int face, int* attribute = nullptr);
// The owners of the definition's attributes in the body (each once).
int CollectAttributeOwners(int body, int attdef, std::vector<int>* owners);
// The faces of the four marks, in mark order; the first failure.
int CollectHoleFaceLists(int body, std::vector<int> lists[kHoleMarkCount]);
// Removes the four marks from the body; the first failure.
int DeleteHoleFaceMarks(int body);

// The end of a threaded wall that the thread starts from: the reference
// direction of the wall's cylinder, and the end flag (1: the end at the
// cylinder's basis location is the one nearer the profile). 0, 3 or a
// kernel error.
int LocateThreadReferenceEnd(tagGVector* reference, int face, const tagGPosition& profileOrigin, int* endFlag,
                             int version);

// The subtraction every whole-tool worker ends with: 0 or a mapped kernel
// error; 137 into the feature error when the target's solid regions lie
// differently against the tool, 216 when the cut left no target.
int SubtractHoleTool(const HoleNaming& naming, int* tool, int* target, int* featureError);

// The walls a driver swept from the profile, named by the role the tool
// builders give the same wall (their names from the driver give way) and
// marked: one name for a wall whatever the extent. 0, E_FAIL or the mark's
// error.
int NameHoleWalls(const HoleNaming& naming, int body, const std::vector<int>& walls, int role,
                  int (*mark)(int, int*));

// The side of the profile's line the point lies on: 2 when
// ((D x N) . (P - O)) > 0, else 1.
int ProfileSideFromPlane(const tagGPosition& point, const ExtentProfileFrame& frame, const tagGUnitVector& normal);
// The faces the feature named whose first name id is id; 0 or the failing
// name enquiry's status.
int QXFindFaces(int body, int id, int featureId, std::vector<int>* faces);

// A from-to limit as the hole hands it to the drivers: its kind and what
// the kind's record points at (the plane record, or the face or body tag).
inline constexpr int kHoleLimitPlane = 1;
inline constexpr int kHoleLimitFace = 2;
inline constexpr int kHoleLimitConstruction = 4;
struct HoleLimit {
    int kind = 0;
    int entity = 0;
    ExtentProfilePlane plane{};
    void* Record() { return kind == kHoleLimitPlane ? static_cast<void*>(&plane) : static_cast<void*>(&entity); }
};
// Reads a limit input: a reference plane, a selection of a face or a body,
// or a construction body. S_OK or E_FAIL.
int ReadHoleLimit(JIDREF* ref, HoleLimit* limit);
// Extrudes the profile between the pair's limits with the driver their
// kinds choose; no driver for kinds it does not know (0, nothing cut). A
// feature error of 219 left by the driver is put back as it was.
int HoleFromToDriverDispatch(int* target, int* profile, ExtentProfileFrame* frame, FromToLimits* limits,
                             ExtentProfilePlane* plane, int side, IUnknown* feature, IUnknown* domain, int featureId,
                             int featureType, int version, int* featureError);

// The refusals of the parts of a hole type cut to a face (symmetric side,
// taper, diameters, cone angle and height, counterbore depth); the parts'
// dimensions are written into the tool record.
int CheckThroughNextParts(int type, int side, double taper, double r, const double* slot, const double* boreDepth,
                          const double* coneAngle, const int* boreReference, HoleToolSpec* spec);

// The counterbore of a through-next hole whose profile plane is the
// counterbore floor: the circle scaled to the counterbore's diameter and
// cut from the profile plane against the hole's direction up to the next
// face; its walls marked, its other faces named caps (the floor the bottom
// cap). *metNothing when the cut found no face.
struct CounterboreBackCut {
    int wire = 0;
    HoleCircle circle;
    double boreDiameter = 0.0;
    ExtentProfilePlane plane{};
    ExtentProfileFrame frame{};
    int driverSide = 0, profileSide = 0;
    IUnknown* feature = nullptr;
    int version = 0;
    int* featureError = nullptr;
    // Set: the counterbore is cut between these limits instead (from-to
    // holes), with the feature type the drivers take.
    FromToLimits* limits = nullptr;
    int featureType = 0;
};
int CutCounterboreBackToNextFace(const HoleNaming& naming, const CounterboreBackCut& cut, int* body, bool* metNothing);

// The hole's parameters as the recompute function holds them.
struct HoleParameters {
    int type = 0, treatment = 0, side = 0;
    double slotDiameter = 0.0, counterboreDepth = 0.0, coneAngle = 0.0, taperRatio = 0.0;
    double depth = 0.0, bottomAngle = 0.0;
    int bottomReference = 0, taperEnd = 0, counterboreReference = 0;
};

}  // namespace tb::hole

extern "C" {
// The extent workers: 0 or a feature error (E_FAIL and mapped kernel
// errors included).
int JMApiHoleFinite(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                    tagGUnitVector* normal, int* holeType, int* treatment, int* side, double* slotDiameter,
                    double* counterboreDepth, double* coneAngle, double* taperRatio, double* depth,
                    double* bottomAngle, int* bottomReference, int* taperEnd, int* counterboreReference,
                    tagGUnitVector* holeAxis, int* featureError);
int JMApiHoleThroughAll(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target,
                        int* wire, tagGUnitVector* normal, int* holeType, int* treatment, int* side,
                        double* slotDiameter, double* counterboreDepth, double* coneAngle, double* taperRatio,
                        int* bottomReference, int* taperEnd, int* counterboreReference, tagGUnitVector* holeAxis,
                        int* featureError);
int JMHoleThroughAll(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                     tagGUnitVector* normal, int* holeType, int* treatment, int* side, double* slotDiameter,
                     double* counterboreDepth, double* coneAngle, double* taperRatio, int* bottomReference,
                     int* taperEnd, int* counterboreReference, tagGUnitVector* holeAxis, int* featureError);
int JMApiHoleThroughNext(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target,
                         int* wire, ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType,
                         int* treatment, int* side, double* slotDiameter, double* counterboreDepth, double* coneAngle,
                         double* taperRatio, int* counterboreReference, int* nextFace, tagGUnitVector* holeAxis,
                         int* featureError);
int JMApiHoleFromTo(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                    ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType, int* treatment,
                    double* slotDiameter, double* counterboreDepth, double* coneAngle, double* taperRatio,
                    FromToLimits* limits, int* counterboreReference, tagGUnitVector* holeAxis, int* featureError,
                    int featureType, int version);
int JMHoleFromTo(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                 ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType, double* slotDiameter,
                 double* counterboreDepth, double* coneAngle, FromToLimits* limits, int* counterboreReference,
                 tagGUnitVector* holeAxis, int* featureError, int featureType, int version);
HRESULT JMHoleFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                       void* reserved);
}

extern "C" {
HRESULT JMDimToHoleDataUpdateFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* reserved);
HRESULT JMHoleDataToHole2dUpdateFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* reserved);
// 0 when the feature of the identifier is a counterbore hole, else 1.
int JMIsCounterBoreHole(int identifier, IUnknown* object);
// The side of its start line the profile's side point lies on (*side 1 or
// 2, as ProfileSideFromPlane). E_INVALIDARG for a null argument; a failing
// query's status, *side unwritten.
HRESULT DetermineProfileSide(IUnknown* profile, int* side);
HRESULT JMExtrudeFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                          IUnknown** propertyCopy, void* reserved);
HRESULT JMRevolveFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                          IUnknown** propertyCopy, void* reserved);
}
