// The staged thin feature: chosen faces of a part's solid become walls of
// chosen thicknesses, open faces leave the wall open and cap faces close the
// hollowed region. The feature builds the thin body (the solid to remove)
// and subtracts it from the part body.
//
// The stages mark the part's faces with the thin-feature attributes below
// (what a face stands for: thick face, neighbour of one, cap; its offset;
// the tag of the base-body face it descends from, its code), build the thin
// body through copies, offsets, heals and sews that carry the attributes
// along, name it after the codes and delete the attributes again.
//
// Every int function answers 0 or the kernel error / local status of the
// failing call. The first failure reason of a run is kept process-wide
// (one thin feature is regenerated at a time).
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

class TAG_LIST;
class JMBooleanFeatureStopWatch;

// ---- first-error reasons ------------------------------------------------------
constexpr unsigned kThinErrCopySheet = 0x807B006F;          // copying faces into a sheet: kernel error 547
constexpr unsigned kThinErrCapSheets = 0x807B006D;          // the cap sheets cannot be made
constexpr unsigned kThinErrSideEdges = 0x807B006E;          // side edges after the surface extension
constexpr unsigned kThinErrOrientCaps = 0x807B0071;         // the cap sheets cannot be oriented
constexpr unsigned kThinErrTraceOrSew = 0x807B002F;         // tracing boundaries or sewing the thin body
constexpr unsigned kThinErrOffsetThick = 0x807B0026;        // offsetting the thick faces
constexpr unsigned kThinErrOffsetCaps = 0x807B0072;         // offsetting the cap faces
constexpr unsigned kThinErrInnerLoops = 0x807B0070;         // deleting the inner loops of a copied sheet
constexpr unsigned kThinErrSideEdgeMissesCap = 0x807B0073;  // a side edge meets no cap face
constexpr unsigned kThinErrCapThicken = 0x807B0074;         // thickening or healing a cap sheet

// ---- local statuses -----------------------------------------------------------
constexpr int kThinStatusMalformed = 3;     // malformed or missing attribute, unlistable topology
constexpr int kThinStatusNoHit = 35;        // no ray distance to the caps
constexpr int kThinStatusManyBodies = 73;   // an operation gave more than one body
constexpr int kThinStatusFaceCount = 87;    // thick faces lost, or no closed wire
constexpr int kThinStatusCheckFaults = 546; // the hollowed solid fails its check
constexpr int kThinStatusCapCheck = 525;    // a healed cap fails its local check
constexpr int kThinStatusNoMemory = 901;
constexpr int kThinStatusWireVertex = 944;
constexpr int kThinStatusNoEdgeCurve = 986;
constexpr int kThinStatusSew = 1041;
constexpr int kThinStatusEdgeFaces = 1044;
constexpr int kThinStatusCapThicken = 1075;
constexpr int kThinStatusBadSolid = 5061;

// ---- records of the sheet route ------------------------------------------------

// One intersection of a side edge's curve with a cap face.
struct CapHit {
    int edge;
    int capFace;
    double position[3];
    double uv[2];
    double parameter;
    int kind;  // the intersection kind the kernel reports
    int set;   // 1
};

// A side edge of the offset sheet: an edge between two thick faces running
// into the sheet's boundary, with its curve and where the curve meets caps.
struct ThinSideEdge {
    int edge;
    int curve;          // the edge's curve; for a trimmed curve its basis
    int curveClass;
    unsigned char sense;
    double interval[2];
    int boundaryVertex; // the end on the boundary (0 when neither)
    std::vector<CapHit> hits;  // at most one after JMKeepNearestCapHit
};

// The wires where a boundary face's surface meets a cap face.
struct CapIntersectionWires {
    int thickFace;
    int capFace;
    int wireCount;
    int* wires;  // kernel memory; the wires and the array are freed by the sheet stage
};

// ---- attributes and first-error state --------------------------------------------
int JMSetThinOffset(int face, double offset);
int JMGetThinOffset(int entity, double* offset);
int JMSetThinCode(int entity, int code);
int JMGetThinCode(int entity, int* code);
int JMCollectThinCodes(int entity, TAG_LIST* codes);
int JMSetThinFaceFlag(int entity);
int JMSetThinNeighbourFlag(int entity);
int JMSetThinCapFlag(int entity);
int JMHasThinFaceFlag(int entity);
int JMHasThinNeighbourFlag(int entity);
int JMHasThinCapFlag(int entity);
// Owners of every attribute of the definition in the part, in the kernel's
// order; *owners (when asked) is kernel memory (GM_MEMORY_free).
int JMAskAttributeOwners(int attdef, int** owners, int* count, int part);
// The same, keeping owners that carry an offset, with that offset (kernel memory).
int JMAskAttributeOwnersWithOffsets(int part, int attdef, int* count, int** owners, double** offsets);
int JMAskThinFaces(int part, int* count, int** faces, double** offsets);
int JMAskThinCapFaces(int part, int* count, int** faces, double** offsets);
int JMAskThinNeighbourFaces(int part, int* count, int** owners);
int JMDeleteThinNeighbourFlags(int entity);
int JMAskOpenThinFaces(int body, int* count, int** faces);
int JMDeleteThinFaceAttributes(int entity);
int JMDeleteThinAttributes(int part);
int JMCopyThinAttributes(int destination, int source);
int JMReattachThinAttributes(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces);
int JMAreFacesCoincident(int face, int other);
int JMIsThinInteriorEdge(int edge);
int JMIsThinBoundaryEdge(int edge);

int JMSetThinMark(int entity);
int JMHasThinMark(int entity);
int JMSetThinHollowFlag(int entity);
int JMHasThinHollowFlag(int entity);
int JMDeleteThinHollowFlags(int body);
int JMAskThinOffsetOwners(int part, int* count, int** owners, double** offsets);
int JMAskHollowOffsetFaces(int body, int* count, int** faces, double** offsets);
int JMAskFlaggedOffsetFaces(int body, int* count, int** faces, double** offsets);
int JMCopyThinAttributesEx(int source, int destination);
int JMReattachThinAttributesEx(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces);

// Tests of JMCollectBodyFaces.
enum class ThinFaceTest { CapFlag, ThickNotInContext };
int JMCollectCommonEdges(const TAG_LIST& facesA, const TAG_LIST& facesB, TAG_LIST* edges);
int JMCollectBodyFaces(int face, ThinFaceTest test, const TAG_LIST* context, TAG_LIST* faces);
int JMFinOfEdgeOnFace(int edge, int face);
int JMCollectNeighbourFaces(const TAG_LIST& thickFaces, TAG_LIST* neighbours);
// flag 1: faces with the thick-face flag, 0: with the cap flag.
int JMDeleteThinSheetInnerLoops(int sheet, int flag, TAG_LIST* codes);

void JMResetThinFeatureFirstError();
void JMSetThinFeatureFirstError(int code);
int JMGetThinFeatureFirstError();

int JMNameThinFeatureTopology(IUnknown* domain, int featureId, int contextBody, int thinBody);

// ---- cap sheets --------------------------------------------------------------
int JMCreateCapSheets(const TAG_LIST& capList, const TAG_LIST& thickFaces, TAG_LIST* capSheets);

// ---- sheet stage and direct route ---------------------------------------------
int JMThinFeatureSheetStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                            const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                            const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                            IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch,
                            unsigned char firstAttempt);
int JMMakeThinSolidDirect(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces,
                          const TAG_LIST& capList, TAG_LIST* capCandidates, bool* done, int* result);
int JMCollectNeighbourCapCandidates(int body, TAG_LIST* candidates);
int JMDropSmoothNeighbourFaces(TAG_LIST* neighbourFaces);
int JMDeleteThinSheetGapFaces(int sheet);
bool JMHasSmoothThinBoundary(int body);

// ---- side edges and surface extension --------------------------------------------
int JMCollectThinBoundaryEdges(int body, TAG_LIST* edges);
int JMCollectThinSideEdges(int sheet, TAG_LIST* sideEdges, TAG_LIST* boundaryEdges, TAG_LIST* boundaryVertices);
int JMCollectBoundaryFaces(int sheet, TAG_LIST* faces);
int JMFillSideEdgeRecords(const TAG_LIST& sideEdges, const TAG_LIST& boundaryVertices, int count,
                          ThinSideEdge* records, bool force);
bool JMIsFreeFormSurface(int surface);
int JMDetachEdgeCurves(int edge);
int JMReverseEdgeCurve(int edge);
int JMAttachEdgeCurves(const int* edges, const int* curves, int count);
int JMExtendThinFaceSurfaces(const TAG_LIST& boundaryFaces, int count, ThinSideEdge* records,
                             const TAG_LIST& capFaces, bool* extended);
int JMExtendBoxAlongSideEdge(const ThinSideEdge& record, tagGVector* direction, const TAG_LIST& capFaces,
                             double* distance, tagGPosition* start);
int JMExtendBoxByFaceEdges(int face, const TAG_LIST& capFaces, double box[6]);
int JMRayDistanceToFaces(const tagGPosition& point, const tagGVector& direction, const TAG_LIST& faces,
                         double* distance);
int JMOutwardTangentAtVertex(tagGVector* direction, int edge, int vertex);
int JMFindSideEdgeCapHits(int count, ThinSideEdge* records, const TAG_LIST& capFaces);
int JMKeepNearestCapHit(int count, ThinSideEdge* records, const TAG_LIST& boundaryVertices);
int JMSideEdgeHitInterval(const ThinSideEdge& record, double interval[2]);

// ---- boundary tracing and sewing ---------------------------------------------------
int JMMakeCapIntersectionWires(const TAG_LIST& boundaryFaces, const TAG_LIST& capFaces,
                               std::vector<CapIntersectionWires>* records);
int JMIsEdgeReversedBetweenFaces(int thickFace, int capFace, int edge, bool* reversed);
int JMOrientCapSheets(int offsetSheet, int count, ThinSideEdge* records, const TAG_LIST& boundaryFaces,
                      const TAG_LIST& boundaryVertices, std::vector<CapIntersectionWires>* capIntersections,
                      const TAG_LIST& capSheets);
int JMCapSheetNeedsReversal(bool* reverse, int thickFace, int capFace, bool* valid);
int JMReverseCapIntersectionWires(std::vector<CapIntersectionWires>* capIntersections, int capSheet);
int JMImprintCapHitPoints(int count, ThinSideEdge* records, std::vector<CapIntersectionWires>* capIntersections);
int JMTraceThinFaceSheets(const TAG_LIST& boundaryFaces, const TAG_LIST& sideEdges, const TAG_LIST& boundaryVertices,
                          int count, ThinSideEdge* records, const std::vector<CapIntersectionWires>& capIntersections,
                          TAG_LIST* tracedSheets);
int JMTraceSideEdgeWire(int face, const ThinSideEdge& record, int* wire);
int JMMakeLoopRunWires(int face, TAG_LIST* edges, TAG_LIST* wires);
int JMTraceFaceBoundary(int face, const TAG_LIST& capIntersectionWires, const TAG_LIST& openOffsetWires,
                        const TAG_LIST& otherOffsetWires, int* sheet);
int JMTraceWire(TAG_LIST* capIntersectionEdges, TAG_LIST* openOffsetEdges, TAG_LIST* otherOffsetEdges, int* wire);
int JMAddEdgeToWire(int* wire, int edge, int* freeEnd);
int JMFindEdgeStartingAt(int vertex, const TAG_LIST& openOffsetEdges, const TAG_LIST& capIntersectionEdges,
                         const TAG_LIST& otherOffsetEdges, int* edge);
int JMCopyFinToWire(int* wire, int fin, int* edge, bool orient);
int JMCopyLoopToWire(int* wire, int loop, int* count, int** edges);
int JMReplaceLoopGeometry(int loop, int wire);
int JMMakeFaceFromKeptLoops(int sheet, int* body);
int JMCollectFaceEdges(TAG_LIST* edges, const TAG_LIST& bodiesOrFaces);
int JMSewThinBody(int offsetSheet, const TAG_LIST& boundaryFaces, const TAG_LIST& tracedSheets,
                  const TAG_LIST& capSheets, int* thinBody);
int JMImprintCapSheets(const TAG_LIST& capSheets, int sewnBody, TAG_LIST* keptSheets);
// One imprint's pairs of edges: the cap sheet's and the sewn body's.
struct CapImprintPairs {
    std::vector<int> capEdges, sewnEdges;
};
int JMSelectInnerCapRegions(const CapImprintPairs& imprint, TAG_LIST* keptSheets);
tagGUnitVector* JMFaceNormalAtPoint(tagGUnitVector* normal, int face, const tagGPosition& point);

// ---- hollow and section stages -------------------------------------------------------
int JMThinFeatureHollowStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                             const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                             const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                             IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch);
int JMThinFeatureSectionStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                              const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                              const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                              IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch);
int JMTrimThinBodyByCaps(int* body, int capCount, const double* capThicknesses, const int* capFacesPerGroup,
                         const TAG_LIST& capFaces, double rayLength);
bool JMCapDistanceAlongFaceNormal(int face, int bodyCount, const int* bodies, double rayLength, double* distance);
bool JMRayHitOnBody(int body, int line, const double interval[2], double* distance);
int JMSubtractSheetFromBody(int target, int tool);
int JMCollectTangentChain(int face, TAG_LIST* faces);
int JMSelectHollowExcludedFaces(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces,
                                TAG_LIST* excluded);
bool JMIsMultiLoopAnalyticFace(int face);
int JMCollectNeighbourEdgeRuns(int face, const TAG_LIST& neighbourFaces, int* runCount, std::vector<TAG_LIST>* runs);

// ---- recompute and staged builder ---------------------------------------------------
// The builder's inputs as the test-case writer takes them.
struct ThinFeatureTestCase {
    int body;
    int thickCount;
    const double* thicknesses;
    const int* facesPerGroup;
    const TAG_LIST* thickFaces;
    const TAG_LIST* openFaces;
    int capCount;
    const double* capThicknesses;
    const int* capFacesPerGroup;
    const TAG_LIST* capFaces;
    unsigned version;
};

bool ThinFeatureErrorFromFirstError(int* featureError, unsigned firstError);
bool WriteThinFeatureTestCase(const ThinFeatureTestCase& testCase);
bool MakeThinFeatureTestCaseName(const char* testInputFolder, const char* prefix, char* name, size_t size);
void MakeThinFeatureCatalogueLine(char* line, size_t size, const char* name);

extern "C" {
HRESULT JMThinFeatureAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                               IUnknown** propertyCopy, void* passThrough);
int JMThinFeature(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                  const TAG_LIST* thickFaces, const TAG_LIST* openFaces, int capCount, const double* capThicknesses,
                  const int* capFacesPerGroup, const TAG_LIST* capFaces, IUnknown* domain, unsigned featureId,
                  unsigned version, int* firstStageUsed, JMBooleanFeatureStopWatch* stopwatch);
}
