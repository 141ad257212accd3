// Part services: a feature's domain, version, type and context; the change
// bracket on a kernel partition; posting of results and feature errors; the
// mapping of kernel errors; body checks and diagnostic saves; feature names,
// moniker tables and document variables.
//
// Host objects answer the part services through the interfaces of
// <tarnbrook/host_interfaces.h> and <featsvc/fs_feature.h>.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>

#include <cstdint>
#include <string>
#include <vector>

struct FeatureResultBody;
struct ReObjectKey;
class TAG_LIST;
struct IEnumUnknown;

extern "C" {

// ---- feature context -----------------------------------------------------------------

// The domain that owns the feature's part body and partition (a reference is
// added). The flags argument is reserved (1).
HRESULT FsGetFeatureDomain(IUnknown* feature, IUnknown** domain, int flags);
// The feature's stored version, as IJFeatureVersion operation 4 answers it.
// The flags argument is reserved (0).
HRESULT FsGetFeatureVersion(IUnknown* feature, int* version, int flags);
// The feature's type code.
HRESULT FsGetFeatureType(IUnknown* feature, int* type);
// Makes the feature current: its type and version become the feature
// utilities' current pair (FuAskVersionPair). Must succeed before a bracket.
HRESULT FsEnterFeatureContext(IUnknown* feature);
// Readies a body feature (a feature with a solid of its own: tubes, wires)
// for the rebuild of its body: E_POINTER for no feature, E_NOINTERFACE when
// the feature is not a body feature with a result side.
HRESULT FsPrepareBodyFeature(IUnknown* feature);
// Makes an object's document context current when there is no feature
// (the current feature pair is cleared).
HRESULT FsEnterObjectContext(IUnknown* object);

// ---- change bracket ---------------------------------------------------------------------

// Opens a change bracket on a kernel partition: a rollback mark of the
// partition as it is now (the start mark, written to *startMark when given).
// recompute is 1 for a recompute and 0 for a read-only bracket.
HRESULT FsBeginPartitionEdit(int partition, int recompute, int* startMark = nullptr);
// Tidies the partition before the bracket closes: the partition must still
// exist. Kernel data of the part is kept as it is.
HRESULT FsTidyPartition(int partition);
// Closes the bracket opened with startMark (0: the partition's innermost
// open bracket). With discard set the partition goes back to the start mark,
// both marks are released and *endMark (optional) becomes 0. Otherwise the
// change is kept: *endMark (optional) gets a mark of the partition as it is
// now; a read-only bracket (recompute 0) without an end-mark pointer keeps
// the change without a mark. A non-zero end mark means the change was kept.
HRESULT FsEndPartitionEdit(int partition, int* endMark, int recompute, int discard, int startMark);
// Releases a mark given out by the bracket (start or end mark).
HRESULT FsReleasePartitionMark(int mark);
// The start mark of the bracket that gave the end mark (0 when unknown).
int FsAskBracketStartMark(int endMark);

// ---- posting ------------------------------------------------------------------------------

// Posts a recompute's result records and feature error. When *status is a
// failure and the bracket left an end mark, the partition goes back to the
// bracket's start mark, so a failed recompute leaves the part exactly as it
// was, and *endMark becomes 0. A failed rollback makes *status E_FAIL.
// Every call is recorded (FsGetPostings). input1 and input0 may be null;
// count 0 takes a null array.
void FsPostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count,
                         FeatureResultBody* records, int* endMark, int featureError, int flags);

// Kernel error → feature error (the table is in featsvc/src/errors.cpp):
// 0 → 0; every status of the kernel layer → the feature error of its row
// (the generic failure 3 unless a row says otherwise), so a raw kernel
// status never reaches a host; a negative code → 3; any other code is the
// library's own (3, 99, 948, 999, 9999) or a feature error already chosen
// and is posted as it stands.
int FsFeatureErrorFromKernelError(int kernelError);

// ---- checks and diagnostics ------------------------------------------------------------

// Non-zero when the body exists and passes the kernel's validity check.
// With debug flag 3 the body is also saved under the name in the private
// diagnostics directory.
int FsDebugCheckBody(int body, const char* name);
// Saves the entities (bodies) of a list under a name when diagnostics are on
// (debug flag 3). Returns 0, or a kernel error.
int FsDebugSaveEntityList(TAG_LIST* entities, const char* name);

// ---- names, tables, documents -------------------------------------------------------------

// "<feature name>_<naming id>" for journals and labels; with add set (1) the
// text is appended to *name, otherwise it replaces it.
HRESULT FsGetFeatureDebugName(IUnknown* domain, int featureId, GUserText* name, int add);
// The moniker table of the feature with the given key (a reference is added;
// null with S_FALSE when the feature has none yet). The flags are reserved (1).
HRESULT FsGetFeatureMonikerTable(IUnknown* feature, const ReObjectKey* key, int flags, IUnknown** table);
// A numeric document variable (S_FALSE and 0.0 when not defined).
HRESULT FsGetDocumentVariable(IUnknown* document, const char* name, double* value);
// The document's coordinate-system display size in metres (the document
// variable "CoordinateSystemDisplaySize"): S_OK with it, S_FALSE and 0 when the
// document has none; E_POINTER for a null argument.
HRESULT FsGetCsysDisplaySize(IUnknown* document, double* size);
// Forgets the coordinate-system feature's posted body before it is rebuilt
// (the rebuild posts a new one); S_OK, E_POINTER for a null feature.
HRESULT FsResetCsysFeature(IUnknown* feature);
// The coordinate-system collection of a part or assembly document, asked
// for by its interface id (a reference added); E_POINTER for a null argument,
// the document's answer otherwise.
HRESULT JMGetCoordinateSystemsFromPartOrAssemblyDocument(IUnknown* document, REFIID iid, void** collection);
// The variable table (IJVariableTable, a reference added) of the document
// that owns an expression object: the document's variables by name.
// E_POINTER for a null argument, the document's answer otherwise.
HRESULT ExGetVariableTable(IUnknown* expressionObject, IUnknown** table);
// The document's boolean-feature target value (0 when not set). Flags reserved.
HRESULT FsGetBooleanTargetData(IUnknown* document, int* value, int flags);
// The document of an object, queried for iid.
HRESULT JMGetDocument(IUnknown* object, REFIID iid, void** document);
// The document's style manager (a reference the caller releases): the
// document answers IJDocumentStyles.
HRESULT HGetStyleManager(IUnknown* document, struct IJStyleManager** manager);
// The container of an object (for a feature: its domain, which holds the
// property items), queried for iid.
HRESULT FsGetObjectContainer(IUnknown* object, REFIID iid, void** container);

// ---- typed arrays ----------------------------------------------------------------------------

// The elements of a one-dimensional SAFEARRAY as a new array (array new).
// Only element type 13 (IUnknown) is supported: each element gets a reference.
HRESULT FsSafeArrayToArray(SAFEARRAY* array, int elementType, int* count, void** elements);
// A new SAFEARRAY of the elements (element type 13; references added).
HRESULT FsArrayToSafeArray(int count, void* elements, int elementType, SAFEARRAY** array);
// Frees an array of FsSafeArrayToArray (releasing its references).
HRESULT FsFreeTypedArray(void* elements, int count, int elementType);
HRESULT FsDestroySafeArray(SAFEARRAY* array);

// ---- documents and parts -------------------------------------------------------------------

// The parts of a document (IJDocument) as a new enumerator (Reset, Next);
// E_POINTER for a null argument, E_NOINTERFACE for an object that is no
// document, the document's answer otherwise.
HRESULT FsEnumDocumentParts(IUnknown* document, IEnumUnknown** parts);
// The features of the domain (an IJFeatureContext that enumerates them: the
// part of a feature's domain) whose stored recompute inputs hold the object,
// in the domain's order, as a new enumerator. iid: null or IEnumUnknown's;
// the reserved arguments are 0. E_POINTER for a null argument,
// E_NOINTERFACE for another iid or a domain that is no feature context, the
// domain's failure otherwise.
HRESULT FsEnumRelatedObjects(IUnknown* object, IUnknown* domain, const IID* iid, IEnumUnknown** related,
                             int reserved1, int reserved2);

// Appends the bodies of a body feature (its IJBodyOwner bodies of kind 4,
// the part's bodies as the feature left them). E_POINTER for a null
// argument, E_NOINTERFACE for an object that owns no bodies, the feature's
// answer otherwise.
HRESULT FsGetPartBodies(IUnknown* feature, TAG_LIST* bodies);

}  // extern "C"

// ---- posting record ------------------------------------------------------------------------

// What one FsPostFeatureResult call posted.
struct FsPostedRecord {
    int entity;
    int kind;
    int namingMode;
    std::intptr_t namingValue;
    std::vector<std::int32_t> ints;  // the record's integer data (body name ids in body naming mode)
    // The identity text of a body-identity record (the library's records
    // hold it in a 100-byte buffer), read up to its end at posting time;
    // empty for other naming modes.
    std::string identityText;
};

struct FsPosting {
    HRESULT statusIn;       // *status as passed
    HRESULT statusOut;      // *status as left
    IUnknown* input0;       // identity pointers (no reference held)
    IUnknown* input1;
    std::vector<FsPostedRecord> records;
    int endMarkIn;
    int endMarkOut;
    int featureError;
    int flags;
    bool rolledBack;
};

// Every posting since the last clear, in order.
std::vector<FsPosting> FsGetPostings();
void FsClearPostings();
// The number of postings recorded, and a copy of the last one (false when
// there is none): what a host reads after each call without copying them all.
std::size_t FsPostingCount();
bool FsLastPosting(FsPosting* posting);
