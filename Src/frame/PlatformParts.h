// The library's calls of the part services (Fs*) and of the core utility's
// reports and stopwatches. Each function names the operation it stands for
// and returns its status: an HRESULT for the services, a kernel error code
// for kernel-style calls.
#pragma once

#include <com/com.h>
#include <coreutil/stopwatch.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/records.h>

#include <cstdio>
#include <string>
#include <vector>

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

// ---- feature context ----------------------------------------------------------------
HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain);          // FsGetFeatureDomain(f, d, 1)
HRESULT GetFeatureVersion(IUnknown* feature, int* version);              // FsGetFeatureVersion(f, v, 0)
HRESULT GetFeatureType(IUnknown* feature, int* type);                    // FsGetFeatureType
HRESULT EnterFeatureContext(IUnknown* feature);                          // FsEnterFeatureContext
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
// FsPostFeatureResult with the records as they stand.
void PostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count, FeatureResultBody* records,
                       int* endMark, int featureError, int flags);
// FsPostFeatureResult with one record (entity, kind, naming mode 1 with the
// naming value when namingMode is kNamingFeatureId).
HRESULT PostFeatureResult(HRESULT* status, IUnknown* target, IUnknown* feature, int entity, int kind,
                          int namingMode, int namingValue, int* endMark, int featureError);

// ---- checks and diagnostics --------------------------------------------------------------
bool DebugCheckBody(int body, const char* name);                         // FsDebugCheckBody
void DebugSaveEntityList(const std::vector<int>& entities, const char* name);  // FsDebugSaveEntityList
// Whether a selection takes part in the domain's feature (FsTestProxyForFeature).
bool TestProxyForFeature(IUnknown* domain, IUnknown* proxy);

// The moniker table of a feature: the domain's IJFeatureContext op 4 gives
// the feature's key, FsGetFeatureMonikerTable(feature, key, 1) the table.
// E_FAIL when the key is not set or the feature has no table.
HRESULT GetFeatureMonikerTable(IUnknown* domain, IUnknown* feature, IUnknown** table);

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

// Files in the private diagnostics directory (core utility).
std::FILE* CreateDiagnosticFile(const char* name);                       // JCreateDiagnosticFile
std::FILE* AppendDiagnosticFile(const char* name);                       // JOpenDiagnosticFileAppend
// GM_PART_transmit of a body (text format) as "<name>.kxt_txt" there.
int TransmitDiagnosticBody(int body, const std::string& name);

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
int AskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal);  // FsAskFacePointAndNormal
// FsEntitiesCarryAttribute: the first entity carrying the attribute, or 0.
int EntitiesCarryAttribute(const std::vector<int>& entities, int attdef, int* entity);

}  // namespace pf
