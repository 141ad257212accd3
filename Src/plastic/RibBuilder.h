// The rib and web body builder: one wall of material made from a profile
// wire and united with the part body in place. Its stages (tool, extension
// of the profile, naming of the tool's faces, union) read the parameters of
// the build under way from one process-wide record (RibBuilderState); one
// build runs at a time.
#pragma once

#include <com/com.h>
#include <gmkernel/gm.h>
#include <coreutil/stopwatch.h>
#include <mathcore/mathcore.h>

#include <cstdint>
#include <vector>

#include "extrude/ExtrudeRecords.h"

// ---- builder state ----------------------------------------------------------------

// How the wall is made: a rib sweeps the profile across its plane by the
// thickness and grows the material inside the plane (to a depth or up to
// the part); a web sweeps the profile along the plane's normal (by the depth
// or up to the part) and thickens the ribbon by the thickness.
enum RibBuildMode : int { kRibModeRib = 1, kRibModeWeb = 2 };
// Where the thickness lies: left, right or centred on the profile.
enum RibThicknessSide : int { kRibSideSymmetric = 0, kRibSideLeft = 1, kRibSideRight = 2 };

// The stages of the union whose failure has its own feature error.
inline constexpr int kRibStageNoRegion = 17;    // no solid region, no face set chosen
inline constexpr int kRibStageNoFaceSet = 18;   // no face set identified
// The feature errors of a failed build.
inline constexpr int kRibErrorNoRegion = 321;
inline constexpr int kRibErrorNoFaceSet = 322;
inline constexpr int kRibErrorBuild = 311;

inline constexpr int kRibCaseLetters = 10;
inline constexpr int kRibCaseDigits = 6;

struct RibBuilderState {
    int mode;
    int extend;
    int side;
    int direction;
    int finite;
    int noNamingDomain;
    int featureError;
    int failureStage;
    int testCaseCounters[kRibCaseLetters * kRibCaseDigits];
};
static_assert(sizeof(RibBuilderState) == 8 * 4 + kRibCaseLetters * kRibCaseDigits * 4);

// The record of the process (its counters zeroed once, on first use).
RibBuilderState& RibState();
// Sets the state's parameters for a new build; the feature error and the
// failure stage go back to 0.
void ResetRibState(int mode, int extend, int side, int direction, bool finite, bool noNamingDomain);
// The feature error from the failure stage: 321 for 17, 322 for 18, else 311.
void SetRibFailureCode();

// ---- entries ----------------------------------------------------------------------

extern "C" {
// Builds a rib (or, with mode 2, a web) from the profile wire and unites it
// with the part body in place: 1 when built, 0 when it failed (the state's
// feature error then says why). depth null: up to the part.
int api_place_rib(IUnknown* domain, int namingId, int mode, int extend, int partBody, int profileWire, double nx,
                  double ny, double nz, int side, int direction, double thickness, JMBooleanFeatureStopWatch* watch,
                  int version, double* depth);
}
// One web of a web network (always symmetric, its end faces keyed by the
// profile's elements), drafted when the treatment is a draft.
int api_place_web(IUnknown* domain, int namingId, int extend, int partBody, int profileWire, double nx, double ny,
                  double nz, int direction, double thickness, double* depth, IUnknown* profile, int version,
                  TreatmentValues* treatment, ExtentProfilePlane* plane, JMBooleanFeatureStopWatch* watch);

int PlaceRibOrWeb(IUnknown* domain, int namingId, int mode, int extend, int partBody, int profileWire,
                  const tagGVector& normal, int side, int direction, double thickness, double* depth, int type14,
                  JMBooleanFeatureStopWatch* watch, int ribFlag, int version, IUnknown* profile, int webIdFlag,
                  TreatmentValues* treatment, ExtentProfilePlane* plane);
// 1 when the naming id resolves to a feature of type 14 of version 1 or more.
int JMFeatureIsType14WithVersion(IUnknown* domain, int namingId);

// The tool outputs of BuildRibTool.
struct RibTool {
    int topCap = 0;
    int bottomCap = 0;
    int sideSheet = 0;
    int body = 0;
};
int BuildRibTool(IUnknown* domain, int namingId, int mode, double* depth, double thickness, int partBody,
                 int profileWire, const tagGVector& normal, RibTool* tool, int type14, int ribFlag, int version,
                 IUnknown* profile, int webIdFlag, std::vector<int>* treatmentFaces);
// The vector the profile is swept along: the unit normal (negated for a rib
// with side 1 or a web with direction 0) times the length, or to the part.
int ComputeRibSweepVector(const double* length, int partBody, int profileCopy, const tagGVector& normal,
                          tagGVector* vector);
// A symmetric rib's profile moved half the thickness against the normal.
int CentreRibProfile(int profileCopy, const tagGVector& normal, double thickness);
// An empty MARK attribute on every edge of the profile.
int MarkRibProfileEdges(int profileCopy);
// The test case of a build under the test-case debug flag (0: not written).
int WriteRibTestCase(bool profileOpen, int profileWire, int partBody, int mode, int extend, const tagGVector& normal,
                     int side, int direction, double thickness, const double* depth);

// ---- profile extension --------------------------------------------------------------

// An edge's two end points; a closed edge's extremes along the axes.
int GetEdgeEndPoints(int edge, tagGPosition* first, tagGPosition* second);
int ExtendRibProfile(int* profile, int partBody, int* closed, const double* length, const tagGVector& sweep,
                     int ribFlag, int version);
int ExtendSingleEdgeProfile(int* closed, int partBody, int profile);
int ExtendOpenProfileEnds(int partBody, int* profile, const double* length, const tagGVector& sweep, int ribFlag,
                          int version, int* closed);
// An extension is a wire body of one edge running along its curve; its flag
// is 1 when the profile end sits at the edge's parameter end.
// The intersection of the extension with a wire (its edges) or a solid (its
// faces) nearest the extension's profile end: parameter on the extension's
// curve; skipOwnEnd passes over hits at the profile end, stopAtTouch ends
// the search (touch 1) at a stretch the two share. 1 when asked, 0 when the
// extension or the target cannot be read.
int IntersectExtensionWithBody(int target, int extension, int flag, int skipOwnEnd, int stopAtTouch, int* found,
                               int* touch, double* parameter);
// The extension remade from the parameter to its profile end; its new far
// vertex (may be null). The old body is deleted.
int TrimExtensionAt(int* extension, int flag, double parameter, int* newVertex);
// On a periodic curve, the interval's end raised by whole periods until it
// exceeds the start.
void NormalisePeriodicInterval(int curve, GM_interval_t* interval);
// Two extensions that run along each other: the first keeps the half of it
// next to its profile end, the second is remade from that middle to its own
// profile end.
int HalveCrossingExtensions(int* first, int firstFlag, int* second, int secondFlag);
// The extension cut back where a sphere of the radius about its far end
// meets it; its new far vertex (may be null).
int TrimExtensionBySphere(double radius, int* vertex, int* extension, int flag);

// The edges of the body that carry an attribute of the definition.
int CollectAttributedSubEntities(int body, int attdef, std::vector<int>& edges);
// The parameter of the curve nearest the point, on the edge's interval.
int ClampedParameterOnCurve(int curve, const GM_interval_t& interval, const tagGPosition& point, double* parameter);
// A new wire of copies of the edges, each linked to its source.
int ExtractOffsetWire(const std::vector<int>& edges, bool closed, int* wire);
// Each face of the ribbon offset to the two faces of the wall (oriented as
// the tool's sheet): the left by nothing or half the length, the right by
// the rest, turned over; one sheet a face on each side.
int MakeOffsetRibSheets(double length, int ribbon, std::vector<int>& left, std::vector<int>& right);
// The wire's two wall lines: the wire swept into a ribbon, its faces
// offset, and the edge each was swept from taken out of each offset, one
// wire an edge.
int MakeOffsetProfileWires(int wire, const tagGVector& sweep, double length, bool closed, std::vector<int>& left,
                           std::vector<int>& right);
// Each extension whose wall meets the profile's wall (or whose line meets
// it) stops where it first does, seen from its profile end. A rib up to the
// part is left as it is.
int TrimExtensionsAgainstOffsets(int profile, bool profileOpen, const double* length, const tagGVector& sweep,
                                 int ribFlag, int version, int* startExtension, int startFlag, int* endExtension,
                                 int endFlag);

// ---- tool construction and face naming -------------------------------------------------

// Face kinds of a build without a naming domain.
inline constexpr int kRibFaceTopCap = 1;
inline constexpr int kRibFaceBottomCap = 2;
inline constexpr int kRibFaceSide = 3;

// The end faces of a web are bound under this name with a 6-byte key.
inline constexpr char kWebEndFaceBindFunction[] = "JMWebNetworkEndFaceBindFunction";
inline constexpr int kWebEndFaceKeyLength = 6;
// The key: 1, the end flag, the element (or persistent) id little-endian.
void MakeWebEndFaceKey(int endFlag, std::int32_t id, unsigned char key[kWebEndFaceKeyLength]);

// Whether a swept sheet is turned over: (direction ? side != 1 : side == 1).
bool RibSheetReversed(int side, int direction);
int OrientRibSheet(int sheet);
// Front and back thickening distances from L: 0 and L; a symmetric web L/2
// each way.
void SplitRibThickness(double length, double* front, double* back);

struct RibNaming {
    IUnknown* domain = nullptr;
    int namingId = 0;
    int context = 0;     // the part body, the naming context
    int type14 = 0;
    IUnknown* profile = nullptr;  // a web's profile object
    int webIdFlag = 0;
    std::vector<int>* treatmentFaces = nullptr;
};
int SweepAndThickenRibProfile(const RibNaming& naming, int mode, int profileCopy, const tagGVector& sweep,
                              double length, int* tool);
int SweepRibProfileWire(const RibNaming& naming, int wire, const tagGVector& sweep, std::vector<int>& lateralFaces,
                        std::vector<int>& farEdges, std::vector<int>& nearEdges);
int ThickenRibSheet(const RibNaming& naming, int mode, int sheet, double front, double back,
                    const std::vector<int>& nearEdges, const std::vector<int>& farEdges,
                    const std::vector<int>& lateralFaces);
int NameRibToolFaces(const RibNaming& naming, int mode, int body, const std::vector<int>& faces,
                     const std::vector<int>& sources, const std::vector<int>& nearEdges,
                     const std::vector<int>& farEdges, const std::vector<int>& lateralFaces);
int BuildClosedRibTool(int* tool, int profileCopy, const RibNaming& naming, const tagGVector& normal,
                       const tagGVector& sweep);
// The box of two bodies grown by the percentage (half on each side).
int GrowBoxOfBodies(int a, double percentage, int b, GM_box_t* box);
// A rib up to the part from an open (or extension-closed) profile: the
// ribbon thickened through the whole part (1.1 times the diagonal of the
// grown box of the profile and the part); its far cap carries the
// temporary-face attribute, so that a region of it reaching beyond the part
// is never united.
int BuildRibThroughTool(const RibNaming& naming, int profileCopy, int partBody, const tagGVector& sweep, int* tool);
int OrientRibCapFace(int sheet, const tagGVector& v);
int NameRibSideFaces(const RibNaming& naming, const std::vector<int>& baseEdges, const std::vector<int>& laterals);
int EdgeHasMarkAttribute(bool* found, int entity);
int RemoveEdgeNames(int body);

// ---- union with the part (the union itself: RibUnion.h) -----------------------------------

// Deletes the builder's temporary attributes (KEEP, temporary face, MARK,
// START, END, LEFT, RIGHT) from the body: 1 done, 0 failed.
int DeleteRibTemporaryAttributes(int body);
int DeleteAllAttributesOfDefinition(int attdef, int body);
int CollectAttributeOwners(std::vector<int>& owners, int attdef, int body, bool deleteThem);
