// The platform calls of the extrusion code, in one place: kernel layer, part
// services, feature utilities, naming services and the host's interfaces.
// Each function keeps the meaning of the platform operation it stands for
// (named beside it) and returns that operation's status: a kernel error code
// (0 success) for kernel-style calls, an HRESULT for host and service calls.
// Arrays come back as vectors; the caller owns nothing else.
#pragma once

#include <string>
#include <vector>

#include "extrude/ExtrudeRecords.h"

namespace xp {

// ---- reports ----------------------------------------------------------------
// HRerrEx: an HRESULT failure with message, source, line and function.
void ReportError(HRESULT hr, const char* message, const char* source, int line, const char* function);

// ---- kernel layer -----------------------------------------------------------
int MemoryAlloc(size_t bytes, void** block);                // GM_MEMORY_alloc; freed with GM_MEMORY_free
int AskClass(int entity, int* cls);                         // GM_ENTITY_ask_class
bool IsEntity(int entity);                                  // GM_ENTITY_is
int Copy(int entity, int* copy);                            // GM_ENTITY_copy
int Delete(int entity);                                     // GM_ENTITY_delete
int AskIdentifier(int entity, int* id);                     // GM_ENTITY_ask_identifier
int AskPartition(int entity, int* partition);               // GM_ENTITY_ask_partition
int BodyAskType(int body, int* type);                       // GM_BODY_ask_type
int BodyAskFaces(int body, std::vector<int>& faces);        // GM_BODY_ask_faces
int BodyAskEdges(int body, std::vector<int>& edges);        // GM_BODY_ask_edges
int BodyAskRegions(int body, std::vector<int>& regions);    // GM_BODY_ask_regions
int BodyFindLaminarEdges(int body, std::vector<int>& edges);// GM_BODY_find_laminar_edges
int RegionIsSolid(int region, bool* solid);                 // GM_REGION_is_solid
int RegionAskFirstShellFirstFace(int region, int* face);    // first oriented face of the first shell
int RegionCombineBodies(int region, int body);              // GM_REGION_combine_bodies
int EdgeAskFaces(int edge, std::vector<int>& faces);        // GM_EDGE_ask_faces
int EdgeAskFins(int edge, std::vector<int>& fins);          // GM_EDGE_ask_fins
int FinAskLoopType(int fin, int* loopType);                 // GM_FIN_ask_loop, GM_LOOP_ask_type
int EdgeMidPoint(int edge, double point[3]);                // GM_EDGE_ask_curve, _find_interval, GM_CURVE_eval
int EdgeVertexPoints(int edge, std::vector<tagGPosition>& points);  // vertex points, else curve ends
int FaceAskBody(int face, int* body);                       // GM_FACE_ask_body
int FaceAskEdges(int face, std::vector<int>& edges);        // GM_FACE_ask_edges
int FaceMidPoint(int face, double point[3]);                // middle of the uv box, nearest face point
int FaceAskPlane(int face, bool* planar, ExtentProfilePlane* plane, bool* reversed);  // oriented surf, GM_PLANE_ask
int FaceDeleteFromSheet(int face);                          // GM_FACE_delete_from_sheet_body
int FacesMakeSheetBodies(const std::vector<int>& faces, std::vector<int>& sheets);     // GM_FACE_make_sheet_bodies
int BodyContainsPoint(int body, const double point[3], int* classification);           // GM_BODY_contains_vector
int BodyTranslate(int body, const tagGVector& v);           // GM_TRANSF_create_translation, GM_BODY_transform
int BodyRotate(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle);  // _create_rotation
int BodyImprintLine(int body, const tagGPosition& p1, const tagGPosition& p2);  // GM_LINE_create, _imprint_curve
int BodySubtractBodies(int target, int* tool, std::vector<int>& results);       // GM_BODY_subtract_bodies
int BodyMakeManifoldBodies(int body, std::vector<int>& pieces);                 // GM_BODY_make_manifold_bodies
int TopolDeleteRedundant(int entity);                       // GM_TOPOL_delete_redundant
int TopolClash(int a, int b, bool* clash, int* firstType);  // GM_TOPOL_clash, option record version 2
int SetGeneralTopology(bool on);                            // GM_SESSION_set_general_topology
int MakePmark(int partition, int* mark);                    // GM_PARTITION_make_pmark
int DeletePmark(int mark);                                  // GM_PMARK_delete
int GotoPmark(int mark);                                    // FuGotoPmark(mark, 0)
int AskAllAttribs(int body, int attdef, std::vector<int>& attribs);  // GM_PART_ask_all_attribs
int TransmitBody(int body, const std::string& path);        // GM_PART_transmit, text format

// ---- part services ----------------------------------------------------------
HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain);          // FsGetFeatureDomain(f, d, 1)
HRESULT GetFeatureType(IUnknown* feature, int* type);                    // FsGetFeatureType
HRESULT EnterFeatureContext(IUnknown* feature);                          // FsEnterFeatureContext
int SwitchToEntityPartition(int entity, int* partition, int* previous);  // make current, keep previous (0: unchanged)
void RestorePartition(int previous);
HRESULT BeginPartitionEdit(int partition, int* startMark);               // FsBeginPartitionEdit(p, 1, m)
HRESULT TidyPartition(int partition);                                    // FsTidyPartition
HRESULT EndPartitionEdit(int partition, int* endMark, int startMark);    // FsEndPartitionEdit(p, e, 1, 0, s)
int FeatureErrorFromKernelError(int error);                              // FsFeatureErrorFromKernelError
bool DebugCheckBody(int body, const char* name);                         // FsDebugCheckBody
void DebugSaveEntityList(const std::vector<int>& entities, const char* name);  // FsDebugSaveEntityList
// FsPostFeatureResult with one record (entity, kind, naming flag, naming id).
HRESULT PostFeatureResult(HRESULT* status, IUnknown* target, IUnknown* feature, int entity, int kind,
                          int namingMode, int namingValue, int* endMark, int featureError);
int WireIsOpen(int body, int* isOpen, int* vertexA, int* vertexB);        // QX_WIRE_is_open
int SheetFitGeometry(int body);                                          // QX_SHEET_fit_geometry
int BodyPostProcess(int body);                                           // QX_BODY_post_process
int AskThroughAllDistance(int profile, int target, double* length);      // FsAskThroughAllDistance
int ComputeExtentToTarget(int target, int* profile, int profileSide, ExtentProfileFrame* frame,
                          const tagGUnitVector* normal, const tagGUnitVector* direction, IUnknown* domain,
                          int featureId, int* sideFacesFlag);           // FsComputeExtentToTarget
int CheckProfileAgainstAxis(const tagGPosition* point, const tagGUnitVector* axis, int profile,
                            tagGUnitVector* v);                          // FsCheckProfileAgainstAxis
int AskVertexPosition(int vertex, tagGPosition* p);                      // FsAskVertexPosition
// FsExtrudeProfile: the profile body becomes the swept tool, its faces named
// from the profile; flag 1 marks it for the tracked boolean (KEEP on the start
// cap and the side faces, temporary face on the far cap).
int ExtrudeProfile(int profile, const tagGUnitVector* direction, double distance, IUnknown* domain, int featureId,
                   int target, int* capA, int* capB, std::vector<int>& sideFaces, int flag, int passIndex);
// FsRevolveProfile
int RevolveProfile(int profile, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, double angle,
                   IUnknown* domain, int featureId, int target, int passIndex);
int BooleanBodies(int* tool, int* target, int function, const std::string* label);   // FsBooleanBodies
int BooleanBodiesGeneral(int* tool, int* target, int function, const std::string& label, IUnknown* domain,
                         int version);                                   // FsBooleanBodiesGeneral
std::string FeatureDebugName(IUnknown* domain, int featureId);           // FsGetFeatureDebugName(d, id, l, 1)
HRESULT AskProfileFrame(void* geometry, ExtentProfileFrame* frame);      // FsAskProfilePlaneEx(g, f, x, 0)
// The no-effect report to the host: profile ids collected through the
// document (operations 19, 20) and handed to FsUpdateFeatureFaceData.
HRESULT ReportFeatureWithoutEffect(IUnknown* feature, IUnknown* domain, const std::vector<IUnknown*>& profiles,
                                   bool collectProfiles);
// FsCanAcceptStatus(faces before, geometry) gives 0
bool CanAcceptStatus(int facesBefore, void* geometry);
// FsAskFaceFrame(body, geometry, normal) finds a face
bool FaceFrameFound(int body, void* geometry, const tagGUnitVector& normal);
void NoteFeatureFallback(IUnknown* feature);                             // FsNoteFeatureFallback

// ---- feature utilities --------------------------------------------------------
bool DebugFlag(int flag);                                                // FuAskDebugFlag
int NamedOption(const char* name);                                       // FuAskNamedOption(name, 0, 0)
enum class Attdef { Mark, Keep, TempFace, Left, Right, Start, End, Imprint, TempBody, Label, DraftEdgeMark };
int GetAttdef(Attdef which);                                             // Fu*Attdef; 0 when missing
int SetLabel(int entity, int label);                                     // FuSetLabel
int MarkEntity(int entity, int attdef, int* attrib);                     // empty attribute of a definition
int EntityHasAttribute(int entity, int attdef, bool* has);
int AskTopolOfClass(int entity, int cls, std::vector<int>& out);         // FuAskTopolOfClass
bool AskSheetMetalBodyData(int body, int* data);                         // FuAskSheetMetalBodyData
bool AskEntityIntFlag(int entity, int* value);                           // FuAskEntityIntFlag
int ApplyEntityFlag(int entity);                                         // FuApplyEntityFlag
// FuBodyImprintBody with the imprint option record {3, 1, 0/1, 0, 22780, 22790, 22780, 22790}.
struct ImprintResult {
    std::vector<int> first, second;  // imprinted entities of each body
};
int ImprintBodies(int a, int b, ImprintResult* result);
// Imprint with tracking: the common entities of target and tool.
struct TrackPairs {
    std::vector<int> targetEdges, toolEdges, targetVertices, toolVertices;
};
int ImprintBodiesTracked(int target, int tool, TrackPairs* pairs, bool* accepted5072);
// FuImprintToolEdges: the boolean results of the tracked extrusion boolean:
// the tool's face sets that change the target, the target's face sets inside
// the tool, the tool's other face sets, and the common target edges.
struct FaceGroup {
    std::vector<int> faces;
};
struct BooleanResults {
    std::vector<FaceGroup> first, second, third;
    std::vector<int> newEdges;
};
int ImprintToolEdges(int target, int tool, const TrackPairs& pairs, int function, BooleanResults* results);
// The face boolean of the extrusion builders (FuFaceBoolean, or on the new
// route FuFaceBoolean2) under the version-14 record with its matched-region
// and topology-match records; gives the kernel result, the status token and
// the report codes.
struct FaceBooleanOptions {
    int function = 15902;
    std::vector<int> selectedFaces;  // matched-region record; empty when cleared
    int selection = 15906;
    const std::vector<BooleanMatchRecord>* matches = nullptr;  // topology-match record
    int commonEdgePairs = 0;
    bool notSheetMetal = false;
    bool relax = false;
    bool newRoute = false;
};
int FaceBoolean(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                const FaceBooleanOptions& options, int* status, std::vector<int>* reports, std::vector<int>& results);
int BodyBoolean(int target, int* tool, int function, bool firstFlag, std::vector<int>& results);  // FuBodyBoolean
bool AskVersionPair(int* type, int* version);                            // FuAskVersionPair

// ---- naming services -----------------------------------------------------------
HRESULT GetFeatureId(IUnknown* feature, int* id);                        // NmGetFeatureId
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire);
HRESULT NameResultBody(IUnknown* domain, int body, int featureId);       // NmNameResultBody(d, b, id, 1, 1)
int GetOwningBody(int entity);                                           // NmGetOwningBody
HRESULT AddPtdAttribute(int entity, int parent);                         // NmAddPtdAttribute(e, p, 0)
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces);        // NmAskFacesOfFeature
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities);  // NmAskEntitiesOfFeature
int AskFirstNameId(int entity, int* id);                                 // NmAskNameIds(e, ids, 1, 1, 0, &n)

// ---- host interfaces -----------------------------------------------------------
HRESULT AskFeatureVersion(IUnknown* feature, int* version);              // IJFeatureVersion op 4
HRESULT ReadValue(IUnknown* object, double* value);                      // IJValue op 4
HRESULT WriteValue(IUnknown* object, double value);                      // IJValue op 3
HRESULT ReadDirectedDistance(IUnknown* object, double* distance, tagGUnitVector* direction);  // op 4
bool IsTopoProxyIID(const IID& iid);
bool IsConstructionBodyIID(const IID& iid);
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities);   // IJTopoProxy op 34
HRESULT AskOwnerBodies(IUnknown* object, int kind, std::vector<int>& bodies); // IJBodyOwner op 10
HRESULT ReadRefPlane(IUnknown* object, ExtentProfilePlane* plane);            // plane interface op 4
HRESULT ReadProfilePlane(IUnknown* profile, ExtentProfilePlane* plane);       // IJPlane op 5
HRESULT AskProfileGeometry(IUnknown* profile, void** geometry);               // profile op 5
void FreeProfileGeometry(void* geometry);                                     // GcFreeObject
bool ProfileKeptOutOfNesting(IUnknown* profile);                              // profile op 8 gives 1
HRESULT CurveChainPlaneNormal(void* geometry, tagGUnitVector* normal);        // GcCurveChainPlaneNormal
HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid);     // IJAssocOutput op 5
HRESULT AskPartPartitionEntity(IUnknown* domain, int* entity);                // IJPartBody op 11, op 10
HRESULT AskDocumentVariable(IUnknown* object, const char* name, double* value);  // JMGetDocument, FsGetDocumentVariable

// ---- timing ----------------------------------------------------------------------
// JMBooleanFeatureStopWatch bound to a feature: tool phase, boolean phase.
class ToolBooleanStopWatch {
public:
    explicit ToolBooleanStopWatch(IUnknown* feature);
    ~ToolBooleanStopWatch();
    void StartTool();
    void StopTool();
    void StartBoolean();
    void StopBoolean();
    void LogTimes();

private:
    void* impl_;
};

}  // namespace xp
