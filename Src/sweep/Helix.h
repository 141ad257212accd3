// Helical protrusions and cutouts: the helix inputs, the helix body builder,
// the from-to limits and the coincident face pairs of the helix boolean.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/loft_records.h>
#include <tarnbrook/records.h>

#include <vector>

namespace tb::helix {

// Extent codes of the helix inputs.
enum : int { kHelixFinite = 13, kHelixFromTo = 15 };
// Axis start codes: the line's first point, its second, or the end that lies
// in the first profile's plane.
enum : int { kAxisFromFirst = 29, kAxisFromSecond = 30, kAxisInProfilePlane = 44 };
// Taper senses.
enum : int { kTaperInward = 4, kTaperOutward = 5, kTaperInwardAlt = 44 };

// Feature errors of the helix inputs.
enum : int {
    kFeHelixInputMissing = 19,
    kFeHelixInputValue = 20,
    kFeHelixFromMissing = 29,
    kFeHelixToMissing = 31,
    kFeHelixAxis = 33,
    kFeHelixSelfIntersects = 2301,
};

// What the helix inputs say of the helix (the outputs of JMGetHelixAxisData,
// initialised as the callers must).
struct HelixAxisData {
    tagGPosition axisStart{0, 0, 0};
    tagGPosition axisEnd{0, 0, 0};
    int extent = 0;
    double length = 0.0;
    double pitch = 0.0;
    double turns = 0.0;
    int rightHanded = 1;
    ComPtr<IUnknown> fromLimit;
    ComPtr<IUnknown> toLimit;
    double taper = 0.0;
    int taperSense = kTaperInward;
    double pitchIncrement = 0.0;
    int featureError = 0;
    double accuracy = 1.0;
};

// The references of the helix inputs that JMGetHelixAxisData reads, by input
// number (null: absent).
struct HelixInputRefs {
    JIDREF* axis = nullptr;          // 2
    JIDREF* axisStartCode = nullptr; // 3
    JIDREF* extent = nullptr;        // 5
    JIDREF* unused6 = nullptr;       // 6
    JIDREF* pitch = nullptr;         // 7
    JIDREF* turns = nullptr;         // 8
    JIDREF* direction = nullptr;     // 9
    JIDREF* from = nullptr;          // 10
    JIDREF* to = nullptr;            // 11
    JIDREF* taperAngle = nullptr;    // 12
    JIDREF* taperSense = nullptr;    // 13
    JIDREF* endPitch = nullptr;      // 14
    JIDREF* pitchRatio = nullptr;    // 15
    JIDREF* startRadius = nullptr;   // 16
    JIDREF* endRadius = nullptr;     // 17
    JIDREF* accuracy = nullptr;      // 18
};

// Reads the helix inputs and completes what the user left open (the pitch
// from the turns and the axis, the axis length from pitch and turns, or the
// turns from the pitch), with the pitch increment per turn; checks the
// result. firstProfile is the first element of the profile list (code 44).
HRESULT JMGetHelixAxisData(const HelixInputRefs& inputs, IUnknown* firstProfile, unsigned version,
                           HelixAxisData* out);

// Kernel statuses of the helix builder beside the kernel's own.
enum : int {
    kHelixGeneric = 3,
    kHelixSelfIntersectFailure = 141,
    kHelixValidation = 999,
};

// Builds the helix body of a profile sheet (one face) about the axis.
// Returns 0 with the body in *outBody, or a kernel-style status (3, 999,
// 141, the sweep's statuses 21587-21589, a kernel error). *outSelfIntersects
// is set when a turn of the profile touches the next.
int JMCreateHelixBody(IUnknown* domain, int featureId, unsigned version, int namingBody, int profile,
                      const tagGPosition* axisStart, const tagGPosition* axisEnd, double pitch, double pitchIncrement,
                      const tagGUnitVector* radialDirection, double unused, double taper, int rightHanded,
                      int* outBody, int* outSelfIntersects, double accuracy);

// Names the faces of a helical sweep after its tracking records: caps top
// (at the profile) and bottom, side faces after their profile edges.
// simple: the face count matched and every record has one product and two
// sources (else the pass ends; 999 for a record of no profile entity);
// otherwise every product of a record is named (the sweep split a face).
int NameHelixSweptFaces(IUnknown* domain, int featureId, int namingBody, const std::vector<int>& profileEdges,
                        const GM_track_r_t& tracking, bool simple);

// The kernel helical route ("VORNAK_HELIX"): the helix as a kernel helical
// curve swept by the kernel ("VORNAK_HELIX_SWEEP"), or each profile edge's
// helical surface sewn with the two caps. 0 with the body in *outBody, or a
// status; *tolerance receives the curve tolerance used and times the
// milliseconds of the curve and of the solid.
struct KernelHelixTimes {
    long long curve = 0, solid = 0;
};
int KernelHelixRoute(IUnknown* domain, int featureId, int namingBody, int profile, const tagGPosition& axisStart,
                     const tagGUnitVector& d, double length, double pitch, double pitchIncrement, double taper,
                     bool rightHanded, double accuracy, const char* name, int* outBody, double* tolerance,
                     KernelHelixTimes* times);
// A cap of the kernel helical route: a minimum body grown by the curves
// (which it consumes) into one planar face, its acorn vertex deleted, named
// top (top) or bottom cap. 0 with the body in *outBody, else a kernel error
// or 3 (no body).
int MakeHelixCapBody(int* outBody, IUnknown* domain, int featureId, int namingBody, const std::vector<int>& curves,
                     bool top);

// Spans per quarter turn (4 to 32) for which the estimated deviation of a
// cubic through the helix points, on the mean radius (the radius less half
// the taper's narrowing), stays below a thousandth of the radius.
int HelixPointsPerQuarterTurn(double radius, double negatedTaper, double length);
// The number of guide points of a helix (see the own route).
int HelixPointCount(double radius, double pitch, double pitchIncrement, double length, double negatedTaper,
                    double accuracy);
// 1 when the profile, moved by one pitch along the axis (and outwards by the
// taper), touches itself; 0 otherwise and after a failure.
int IsHelixSelfIntersecting(int profile, const tagGUnitVector* axis, double pitch, double taper, int tag);

// ---- guide helices of the skinning route (helices of version 0 and 1) ----

// The largest distance from the axis (through s along d) of the profile's
// edge ends; 3 when it is below 1e-8.
int HelixProfileMaxRadius(int profile, double* radius, const tagGPosition* s, const tagGUnitVector* d);
// The guide helix at turn angle theta: S + rho cos(theta) u + h rho sin(theta) w
// + z d, with z = p theta / 2 pi + a theta^2 / 8 pi^2, rho = R - tan(t) z and
// w = unit(d x u); and its derivative by theta.
void EvaluateHelixPoint(const tagGPosition* s, const tagGUnitVector* d, double pitch, double increment,
                        const tagGUnitVector* u, double radius, double negatedTaper, double hand, double theta,
                        tagGPosition* point, tagGVector* derivative);
// A wire of one cubic B-curve through the points with the derivatives at
// the parameters (Hermite spans, double interior knots).
int MakeHelixGuideWire(const std::vector<tagGPosition>& points, const std::vector<tagGVector>& derivatives,
                       const std::vector<double>& parameters, int* wire);
// The number of guide points over the total turn angle (at least 4).
int HelixGuidePointCount(double radius, double negatedTaper, double length, double totalAngle, double accuracy);

// The three guide wires of the skinning route: the helix at the radius
// (always made), at 1.1 times the radius (wire2), and at the radius with the
// start moved by a tenth of the pitch along the axis (wire3); null slots are
// not made. 0 or a kernel error.
int MakeHelixGuideWires(double length, const tagGPosition* s, const tagGUnitVector* d, double pitch,
                        double increment, const tagGUnitVector* u, double radius, double negatedTaper, double hand,
                        int* wire1, int* wire2, int* wire3, double accuracy);
// Names the skin's lateral faces after the section curves their nodes refer
// to, and its caps (start cap top, end cap bottom). 0, 3 without a skin or
// faces, or the naming service's error.
int NameHelixSkinFaces(const QX_SKIN_OUT* skin, IUnknown* domain, int featureId, int namingBody,
                       const QX_PROFILE_CVS& section);
// Sews the sheets of the kernel tag list into one body (*outBody); S_OK
// without writing a body when the list is empty; E_FAIL when the sew leaves
// more than one body.
HRESULT SewHelixSkinSheets(int sheetList, int* outBody);

// The skin of the skinning route: when the skinning answers 99 it is asked
// once more, relaxed (third integer option 2, the tolerance after the first
// 1e-5 set to 1e-5); a second 99 is the answer.
int SkinHelixWithRetry(SkinOptions* options, QX_SKIN_OUT* skin, int (*skinBody)(SkinOptions*, QX_SKIN_OUT*));

// What the skinning route takes from JMCreateHelixBody.
struct OwnHelixInputs {
    IUnknown* domain = nullptr;
    int featureId = 0;
    int namingBody = 0;
    int profile = 0;
    tagGPosition start{};
    tagGUnitVector d{};
    double length = 0.0;
    double pitch = 0.0;
    double increment = 0.0;
    tagGUnitVector radial{};
    double taper = 0.0;
    bool rightHanded = true;
    double accuracy = 1.0;
};
// Milliseconds of the route's parts for the timing line.
struct OwnHelixTimes {
    long long curve = 0, solid = 0, helix = 0;
};
// The skinning route: 0 with the sewn body, or a status (3, a kernel or
// skin error, the naming service's error).
int OwnHelixRoute(const OwnHelixInputs& in, int* outBody, int* outSelfIntersects, OwnHelixTimes* times);

// ---- from-to limits ----

enum FromToLimitKind : int { kLimitPlane = 1, kLimitTargetFace = 2, kLimitOtherBodyFace = 4 };

struct HelixFromToLimits {
    int fromKind = 0;
    const void* fromLimit = nullptr;  // plane record (kind 1) or the address of the face tag
    int toKind = 0;
    const void* toLimit = nullptr;
};

// Classifies a limit object: a reference plane (kind 1, the plane record
// filled), a face of the target (2) or a face of another body (4).
HRESULT JMGetRequiredInfoForFromTo(int target, IUnknown* limit, int* kind, int* face, HostPlaneRecord* plane,
                                   int* featureError);

// The parameter block of the helix tool wrapper.
struct HelixToolParameters {
    IUnknown* domain = nullptr;
    int featureId = 0;
    unsigned version = 0;
    int namingBody = 0;
    int profile = 0;
    tagGPosition axisStart{};
    tagGPosition axisEnd{};
    double pitch = 0.0;
    double pitchIncrement = 0.0;
    tagGUnitVector radialDirection{};
    double unused = 1.0;
    double taper = 0.0;
    int rightHanded = 1;
    int unread = 0;
    int* outBody = nullptr;
    int* featureError = nullptr;
    double accuracy = 1.0;
};

// JMCreateHelixBody with the block's members; sets the feature error (the
// mapped status, or 2301 when the turns touch).
int JMBuildHelixToolBody(HelixToolParameters p);

// Builds the helix over the whole axis and trims it to the two limits.
int JMCreateHelixFromToBody(const HelixToolParameters& p, const HelixFromToLimits* limits,
                            const tagGPosition* footPoint);

int MakeLimitPlaneSheet(const tagGPosition* origin, const tagGUnitVector* normal, const GM_box_t& box, int* sheet);
bool IntersectLineWithPlane(const tagGPosition& point, const tagGUnitVector& direction, const tagGPosition& planePoint,
                            const tagGUnitVector& normal, tagGPosition* out);

// ---- coincident face pairs ----

// Faces of the helix lying on cylinders of the target about the helix axis,
// as match records of the boolean (allocated with GM_MEMORY_alloc).
int JMGetHelixCoincidentFacePairs(int target, int helix, const tagGPosition* axisStart, const tagGPosition* axisEnd,
                                  double taper, int* count, GM_boolean_match_t** records);
int IsFaceCoaxialCylinder(int face, const tagGPosition* p1, const tagGPosition* p2);
bool IsEdgeOnFace(int edge, int face, double tolerance, double* maxDistance);

// The cutting profile of a thread whose outer edge lies on a coaxial cylinder
// of the target: that edge moved out by a tenth of the thread's depth and the
// two lines that leave it extended along themselves to meet it, the new edges
// carrying the names of the old (*wire is replaced). The wire is left as it
// is when the profile is not such a thread of lines, when a taper is given,
// or when the target has material just outside the cylinder. 0 or a kernel
// error.
int OutsetThreadProfile(int target, const tagGPosition& axisStart, const tagGPosition& axisEnd, double taper,
                        int* wire);
// A cutting tool that runs on past an end of the target along the axis is
// trimmed to the target's length and a little more (its part inside the
// target stays as it was; the boolean can miss a tool that runs on far past
// the target's end). 0 or a kernel error.
int TrimHelixToolToTarget(int target, const tagGPosition& axisStart, const tagGPosition& axisEnd, int tool);

}  // namespace tb::helix
