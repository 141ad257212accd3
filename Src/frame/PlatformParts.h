// The library's calls of the part services (Fs*) and of the core utility's
// reports and stopwatches. Each function names the operation it stands for
// and returns its status: an HRESULT for the services, a kernel error code
// for kernel-style calls.
#pragma once

#include <com/com.h>
#include <coreutil/stopwatch.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>
#include <relengine/relengine.h>
#include <tarnbrook/records.h>

struct FsEdgeDimensionData;

#include <mathcore/mathcore.h>
#include <cstdio>
#include <mathcore/mathcore.h>
#include <string>
#include <vector>

struct tagGPosition;
struct FsEdgeDimensionData;

namespace pf {

// ---- reports (core utility) -------------------------------------------------------
// HRerrEx: an HRESULT failure with message, source, line and function.
void ReportError(HRESULT hr, const char* message, const char* source, int line, const char* function);
// GMerr: a kernel error with the failed call, source, line and function.
void ReportKernelError(int error, const char* call, const char* source, int line, const char* function);

// JMBooleanFeatureStopWatch bound to a feature: tool phase, boolean phase.
class ToolBooleanStopWatch {
public:
    explicit ToolBooleanStopWatch(IUnknown* feature) { watch_.SetFeature(feature); }
    void StartTool() { watch_.StartToolTiming(); }
    void StopTool() { watch_.StopToolTiming(); }
    void StartBoolean() { watch_.StartBooleanTiming(); }
    void StopBoolean() { watch_.StopBooleanTiming(); }
    void LogTimes() { watch_.LogTimes(); }

private:
    JMBooleanFeatureStopWatch watch_;
};

// JMLocalFeatureStopWatch bound to a feature: the one local phase.
class LocalStopWatch {
public:
    explicit LocalStopWatch(IUnknown* feature) { watch_.SetFeature(feature); }
    void Start() { watch_.StartLocalTiming(); }
    void Stop() { watch_.StopLocalTiming(); }
    void LogTimes() { watch_.LogTimes(); }

private:
    JMLocalFeatureStopWatch watch_;
};

// ---- feature context ----------------------------------------------------------------
HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain);          // FsGetFeatureDomain(f, d, 1)
HRESULT GetFeatureVersion(IUnknown* feature, int* version);              // FsGetFeatureVersion(f, v, 0)
HRESULT GetFeatureType(IUnknown* feature, int* type);                    // FsGetFeatureType
HRESULT EnterFeatureContext(IUnknown* feature);                          // FsEnterFeatureContext
HRESULT PrepareBodyFeature(IUnknown* feature);                           // FsPrepareBodyFeature
// FsGetPartBodies: the bodies of a body feature (entities of another
// partition refused, as AskOwnerBodies does).
HRESULT GetPartBodies(IUnknown* feature, std::vector<int>& bodies);
HRESULT EnterObjectContext(IUnknown* object);                            // FsEnterObjectContext
std::string FeatureDebugName(IUnknown* domain, int featureId);           // FsGetFeatureDebugName(d, id, l, 1)
HRESULT AskDocumentVariable(IUnknown* object, const char* name, double* value);  // JMGetDocument, FsGetDocumentVariable

// ---- partitions and the change bracket ------------------------------------------------
// Makes the partition of an entity (or the partition itself) current:
// *partition receives it, *previous the one that was current (0 when it was
// already current). GM_ERR_bad_tag when the entity has no partition.
int SwitchToEntityPartition(int entity, int* partition, int* previous);
void RestorePartition(int previous);                                     // GM_PARTITION_set_current, when non-zero
HRESULT BeginPartitionEdit(int partition, int* startMark);               // FsBeginPartitionEdit(p, 1, m)
HRESULT TidyPartition(int partition);                                    // FsTidyPartition
HRESULT EndPartitionEdit(int partition, int* endMark, int startMark);    // FsEndPartitionEdit(p, e, 1, 0, s)

// The change bracket of a recompute: Open makes the partition of an entity
// current and begins the partition edit; Close (also on destruction) tidies
// and ends the edit when it was begun (endMark receives its end mark) and
// makes the previous partition current again when it was changed.
class ChangeBracket {
public:
    ChangeBracket() = default;
    ChangeBracket(const ChangeBracket&) = delete;
    ChangeBracket& operator=(const ChangeBracket&) = delete;
    ~ChangeBracket() { Close(); }
    // S_OK, or E_FAIL when the partition cannot be made current or edited.
    HRESULT Open(int entity);
    void Close();
    // Closes the bracket discarding every change since it was opened (the
    // partition back at the start mark, no end mark); then as Close.
    void Discard();
    bool IsOpen() const { return open_; }
    int Partition() const { return partition_; }
    int StartMark() const { return startMark_; }
    int* EndMark() { return &endMark_; }

private:
    int partition_ = 0, previous_ = 0, startMark_ = 0, endMark_ = 0;
    bool switched_ = false, open_ = false;
};

// ---- results ---------------------------------------------------------------------------
int FeatureErrorFromKernelError(int error);                              // FsFeatureErrorFromKernelError
void NoteFeatureFallback(IUnknown* feature);                             // FsNoteFeatureFallback (null: nothing)
// FsPostFeatureResult with the records as they stand.
void PostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count, FeatureResultBody* records,
                       int* endMark, int featureError, int flags);
// FsPostFeatureResult with one record (entity, kind, naming mode 1 with the
// naming value when namingMode is kNamingFeatureId).
HRESULT PostFeatureResult(HRESULT* status, IUnknown* target, IUnknown* feature, int entity, int kind,
                          int namingMode, int namingValue, int* endMark, int featureError);

// ---- checks and diagnostics --------------------------------------------------------------
bool DebugCheckBody(int body, const char* name);                         // FsDebugCheckBody
// FsDebugCheckBody where its answer is not used: only the save under debug
// flag 3 shows, so the check runs only then.
void DebugCheckBodyUnused(int body, const char* name);
// FsImprintCurveOnBody(body, curve, t0, t1, fill, 0): the new edge, or 0.
int ImprintCurveOnBody(int body, int curve, const GM_interval_t& interval, bool fill);
void DebugSaveEntityList(const std::vector<int>& entities, const char* name);  // FsDebugSaveEntityList
// Whether a selection takes part in the domain's feature (FsTestProxyForFeature).
bool TestProxyForFeature(IUnknown* domain, IUnknown* proxy);

// The moniker table of a feature: the domain's IJFeatureContext op 4 gives
// the feature's key, FsGetFeatureMonikerTable(feature, key, 1) the table.
// E_FAIL when the key is not set or the feature has no table.
HRESULT GetFeatureMonikerTable(IUnknown* domain, IUnknown* feature, IUnknown** table);
// IJFeatureContext op 4 of the domain: the feature's object key, which must
// be set (E_FAIL otherwise).
HRESULT AskFeatureObjectKey(IUnknown* domain, IUnknown* feature, ReObjectKey* key);

// A read-only bracket on the partition of an entity: the partition is made
// current, FsBeginPartitionEdit(partition, 0) opens the bracket, and closing
// discards every change (FsEndPartitionEdit(partition, no end mark, 0,
// discard, start mark)) and makes the previous partition current again.
class ReadOnlyBracket {
public:
    ReadOnlyBracket() = default;
    ReadOnlyBracket(const ReadOnlyBracket&) = delete;
    ReadOnlyBracket& operator=(const ReadOnlyBracket&) = delete;
    ~ReadOnlyBracket() { Close(); }
    HRESULT Open(int entity);
    void Close();

private:
    int partition_ = 0, previous_ = 0, startMark_ = 0;
    bool open_ = false;
};

// ---- blends: faults and the edge frame of dimensions -------------------------------------
// FsUpdateFeatureFaceData(feature, 0, entities): the entities at fault.
HRESULT UpdateFeatureFaceData(IUnknown* feature, const std::vector<int>& entities);
HRESULT AskEdgeDimensionData(int edge, FsEdgeDimensionData* data);       // FsAskEdgeDimensionData
HRESULT PickDimensionEdge(const std::vector<int>& edges, int* edge);     // FsPickDimensionEdge

// Files in the private diagnostics directory (core utility).
std::FILE* CreateDiagnosticFile(const char* name);                       // JCreateDiagnosticFile
std::FILE* AppendDiagnosticFile(const char* name);                       // JOpenDiagnosticFileAppend
std::FILE* RewriteDiagnosticFile(const char* name);                      // JRewriteDiagnosticFile
std::string DiagnosticsDirectory();                                      // JDiagnosticsDirectory
// GM_PART_transmit of a body (text format) as "<name>.kxt_txt" there.
int TransmitDiagnosticBody(int body, const std::string& name);

// ---- loft sections ----
// QX_WIRE_is_open: whether the wire body is open, with its two end vertices.
int WireIsOpen(int body, bool* open, int* end1, int* end2);
// ---- loft geometry: wires of edges, points, the parents of a curve selection ----
// FsAddEdgeToWireBody: true when a copy of the edge joined the wire.
bool AddEdgeToWireBody(int wire, int edge, bool joinAnyOrder, bool closing, int* newEdge);
int AskPointOfEntity(int entity, tagGPosition* position);                // FsAskPointOfEntity
// FsAreFacesTangent: whether the entity touches the vertex (is it or passes through it).
int EntityTouchesVertex(int entity, int vertex, bool* touches);
// FsQueryCrossSection: the features a curve selection was made from, each
// held here (S_FALSE with none).
HRESULT QueryCrossSection(IUnknown* curve, std::vector<ComPtr<IUnknown>>& parents);
// FsGetFeatureArgument, FsFreeFeatureArgument: the input object of the
// feature relation's argument with that id (null when absent).
HRESULT GetFeatureArgumentObject(IUnknown* feature, int argumentId, ComPtr<IUnknown>& object);
// ---- blend edges and dimensions --------------------------------------------------------
// FsAskFacePointAndNormal: a point of the face and its unit normal there.
int AskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal);
// FsCollectBlendEntities: the face, its edges and neighbouring faces (appended, once each).
HRESULT CollectBlendEntities(int face, std::vector<int>& entities);

// ---- open profiles -------------------------------------------------------------------------
// FsMakeLineCurve: a line through start along the unit direction,
// parameterised by distance from start, with the interval that bounds every
// intersection with it.
int MakeLineCurve(const tagGPosition& start, const tagGUnitVector& direction, int* curve, double interval[2]);
// FsExtendAndCloseByArc: how far beyond the centre a closing circle reaches round the target.
int ExtendAndCloseByArc(int target, int profile, const tagGPosition& centre, const tagGUnitVector& normal,
                        double* length);
// FsExtendAndCloseByLine: the closed profile rebuilt on the material side.
int ExtendAndCloseByLine(int target, int* profile, const tagGPosition& p1, const tagGPosition& p2,
                         const tagGUnitVector& normal, IUnknown* domain, int featureId);
int ReplaceFaceBySheet(int face, int featureId, IUnknown* domain);     // FsReplaceFaceBySheet
// FsExtrudeProfile with its source map: the caps, the side faces and for
// each side face the profile edge it was swept from.
int ExtrudeProfileWithSources(int profile, const tagGUnitVector& direction, double distance, IUnknown* domain,
                              int featureId, int target, int* capA, int* capB, std::vector<int>& sideFaces,
                              std::vector<int>& sourceEdges, int flag, int passIndex);
// FsRevolveProfile with its source map (as ExtrudeProfileWithSources).
int RevolveProfileWithSources(int profile, const tagGPosition& axisPoint, const tagGUnitVector& axisDirection,
                              double angle, IUnknown* domain, int featureId, int target, int flag,
                              std::vector<int>& sideFaces, std::vector<int>& sourceEdges, int passIndex);
// ---- from-to extrusions (part services) ---------------------------------------------
// FsExtrudeFromTo: the profile swept in place between two limits; the
// callback, when given, gets the tool and its side faces. frame: the
// profile's frame record; plane records: the extrusion's plane record.
typedef int (*ExtrudeCallback)(void* context, int body, int n, int* faces);
int ExtrudeFromTo(int* target, int* profile, const void* frame, int* fromLimit, int* toLimit,
                  const tagGUnitVector* normal, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                  int* featureError, int flag, ExtrudeCallback callback, void* context);
// FsMakeSheetCoveringBox(plane, box, 2.0, sheet)
int MakeSheetCoveringBox(const void* plane, const GM_box_t& box, int* sheet);
// FsAskThroughAllDistance with the box of profile and target
int AskThroughAllDistanceBox(int profile, int target, double* length, GM_box_t* box);
int MakeFromToTool(int gate, int toFace, const void* fromPlane, const tagGUnitVector* normal,
                   tagGUnitVector* direction, double* length);               // FsMakeFromToTool
// FsEntitiesCarryAttribute: the first entity carrying the attribute, or 0.
int EntitiesCarryAttribute(const std::vector<int>& entities, int attdef, int* entity);
// ---- open-profile from-to builders
// FsAttachExtentFaceData: the direction along which two limit faces are
// compared (normal turned to point from the from face to the to face).
int AttachExtentFaceData(int fromFace, int toFace, const tagGUnitVector& normal, tagGUnitVector* direction);
// FsAnyEntityHasAttribute: whether any of the entities carries an attribute of the definition.
int AnyEntityHasAttribute(const std::vector<int>& entities, int attdef, bool* found);

// ---- helical features ----------------------------------------------------------------
// JCheckRegDebugEntryDWORD(name): a registry debug entry (the environment).
unsigned RegDebugEntry(const char* name);
// OutputDebugStringA: a line of free text for the debugger.
void DebugOutput(const char* text);

// ---- crown end treatment -----------------------------------------------------------
bool AreVectorsParallel(const tagGUnitVector& a, const tagGUnitVector& b);  // FsAreVectorsParallel

// ---- sweeps along a path
int SheetFitGeometry(int body);                                          // QX_SHEET_fit_geometry

// ---- units (core utility) and file locations (preferences) -----------------------
// ConvertUnitToDbu / ConvertDbuToUnit (unit type, value, out, &unit code).
HRESULT ConvertUnitToDbu(int unitType, double value, double* dbu, int* unitCode);
HRESULT ConvertDbuToUnit(int unitType, double dbu, double* value, int* unitCode);
// JKelPrefsFileLocations::GetHoleSizeFile / GetPipeThreadsFile: the path,
// empty when there is none.
HRESULT HoleSizeFilePath(std::string* path);
HRESULT PipeThreadsFilePath(std::string* path);

}  // namespace pf
