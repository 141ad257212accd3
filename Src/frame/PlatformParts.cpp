// The part services' calls and the core utility's reports.
#include "frame/PlatformParts.h"

#include "frame/KernelHelpers.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformUtilities.h"

#include <algorithm>

#include <coreutil/diagnostics.h>
#include <coreutil/regdebug.h>
#include <coreutil/errors.h>
#include <coreutil/usertext.h>
#include <prefsvc/prefsvc.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>
#include <featsvc/fs_topology.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_topology.h>
#include "frame/PlatformKernel.h"
#include <gmkernel/gm.h>

namespace pf {

// ---- reports (core utility) -------------------------------------------------------

void ReportError(HRESULT hr, const char* message, const char* source, int line, const char* function) {
    HRerrEx(hr, message, source, line, function);
}
void ReportKernelError(int error, const char* call, const char* source, int line, const char* function) {
    GMerr(error, call, source, line, function);
}

// ---- feature context ----------------------------------------------------------------

HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain) { return FsGetFeatureDomain(feature, domain, 1); }
HRESULT GetFeatureVersion(IUnknown* feature, int* version) { return FsGetFeatureVersion(feature, version, 0); }
HRESULT GetFeatureType(IUnknown* feature, int* type) { return FsGetFeatureType(feature, type); }
HRESULT EnterFeatureContext(IUnknown* feature) { return FsEnterFeatureContext(feature); }
HRESULT PrepareBodyFeature(IUnknown* feature) { return FsPrepareBodyFeature(feature); }
HRESULT EnterObjectContext(IUnknown* object) { return FsEnterObjectContext(object); }
// The status of the service call is not passed on, so the caller gets whatever text the buffer
// holds afterwards. The text is copied into a std::string because the buffer ends with this
// function.
std::string FeatureDebugName(IUnknown* domain, int featureId) {
    GUserText name;
    FsGetFeatureDebugName(domain, featureId, &name, 1);
    return name.c_str();
}
HRESULT AskDocumentVariable(IUnknown* object, const char* name, double* value) {
    IUnknown* doc = nullptr;
    HRESULT hr = JMGetDocument(object, IID_IUnknown, reinterpret_cast<void**>(&doc));
    // A success code that comes with no document counts as a failure too: S_OK with a null doc
    // becomes E_FAIL, while a failing hr goes back unchanged. Past this line doc is non-null and
    // has to be released once, whatever the variable query answers.
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_FAIL;
    hr = FsGetDocumentVariable(doc, name, value);
    doc->Release();
    return hr;
}

// ---- partitions and the change bracket ------------------------------------------------

int SwitchToEntityPartition(int entity, int* partition, int* previous) {
    *previous = 0;
    *partition = tb::frame::SwitchToEntityPartition(entity, previous);
    // A zero partition is the only sign of failure here, and it is turned into a kernel error code
    // so that callers can test the status alone. Both out pointers are written without a test and
    // must not be null.
    return *partition ? GM_ERR_OK : GM_ERR_bad_tag;
}
// Takes the value SwitchToEntityPartition stored in *previous. Zero means that no other partition
// was current before, so there is nothing to go back to.
void RestorePartition(int previous) {
    if (previous) GM_PARTITION_set_current(previous);
}
// The 1 asks for an edit whose changes can be kept; ReadOnlyBracket::Open passes 0 in the same
// place.
HRESULT BeginPartitionEdit(int partition, int* startMark) { return FsBeginPartitionEdit(partition, 1, startMark); }
HRESULT TidyPartition(int partition) { return FsTidyPartition(partition); }
// Ends the edit and keeps its changes: the fourth argument of the service call, 0 here, is the
// discard switch that ChangeBracket::Discard sets to 1. The start mark must be the one
// BeginPartitionEdit gave for the same partition.
HRESULT EndPartitionEdit(int partition, int* endMark, int startMark) {
    return FsEndPartitionEdit(partition, endMark, 1, 0, startMark);
}

// Works in two steps, each recorded in its own flag, so that Close undoes just what was reached.
// If the edit cannot begin, switched_ is already true and open_ still false: the entity's
// partition stays current until Close or the destructor puts the previous one back. Call it on a
// closed bracket, since it overwrites the stored partition and marks without closing first.
HRESULT ChangeBracket::Open(int entity) {
    if (SwitchToEntityPartition(entity, &partition_, &previous_) != GM_ERR_OK) return E_FAIL;
    switched_ = true;
    if (FAILED(BeginPartitionEdit(partition_, &startMark_))) return E_FAIL;
    open_ = true;
    return S_OK;
}
// Ends the edit first and only then restores the partition, so the tidying and the end mark are
// done while the edited partition is still current. Each flag is cleared once its step is undone,
// which makes a second call, or the destructor after an explicit Close, do nothing. partition_,
// startMark_ and endMark_ keep their values, so Partition(), StartMark() and EndMark() can still
// be read afterwards.
void ChangeBracket::Close() {
    if (open_) {
        TidyPartition(partition_);
        EndPartitionEdit(partition_, &endMark_, startMark_);
        open_ = false;
    }
    if (switched_) {
        RestorePartition(previous_);
        switched_ = false;
        previous_ = 0;
    }
}

// Ends the edit itself, with the discard argument set to 1, and clears open_ before calling Close.
// Close then skips its own tidy and end, which would keep the changes, and only restores the
// previous partition. On a bracket that is not open this is the same as Close.
void ChangeBracket::Discard() {
    if (open_) {
        TidyPartition(partition_);
        // Drops the end mark that an earlier use of this bracket may have left, so it cannot be
        // taken for the mark of the discarded edit.
        endMark_ = 0;
        FsEndPartitionEdit(partition_, &endMark_, 1, 1, startMark_);
        open_ = false;
    }
    Close();
}

// ---- results ---------------------------------------------------------------------------

void NoteFeatureFallback(IUnknown* feature) {
    if (feature) FsNoteFeatureFallback(feature);
}
int FeatureErrorFromKernelError(int error) { return FsFeatureErrorFromKernelError(error); }
void PostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count, FeatureResultBody* records,
                       int* endMark, int featureError, int flags) {
    // With a count of zero or less the records pointer is replaced by null, so a caller with no
    // results may pass any pointer.
    FsPostFeatureResult(status, input1, input0, count, count > 0 ? records : nullptr, endMark, featureError, flags);
}
// Builds the single record on the stack and posts it through the same service as the overload
// above, with flags 0. The return value is read back from *status, so status must not be null and
// should hold a defined value before the call.
HRESULT PostFeatureResult(HRESULT* status, IUnknown* target, IUnknown* feature, int entity, int kind,
                          int namingMode, int namingValue, int* endMark, int featureError) {
    FeatureResultBody record;
    record.resultEntity = entity;
    record.resultKind = kind;
    // For any other naming mode namingValue is ignored and the record keeps the naming its
    // constructor gave it.
    if (namingMode == kNamingFeatureId) record.SetNamingId(namingValue);
    FsPostFeatureResult(status, target, feature, 1, &record, endMark, featureError, 0);
    return *status;
}

// ---- checks and diagnostics --------------------------------------------------------------

bool DebugCheckBody(int body, const char* name) { return FsDebugCheckBody(body, name) != 0; }
void DebugCheckBodyUnused(int body, const char* name) {
    constexpr int kSaveBodiesFlag = 3;  // debug flag under which checked bodies are saved
    if (DebugFlag(kSaveBodiesFlag)) FsDebugCheckBody(body, name);
}
int ImprintCurveOnBody(int body, int curve, const GM_interval_t& interval, bool fill) {
    return FsImprintCurveOnBody(body, curve, interval.value[0], interval.value[1], fill ? 1 : 0, 0);
}
void DebugSaveEntityList(const std::vector<int>& entities, const char* name) {
    TAG_LIST list(int(entities.size()), entities.data());
    FsDebugSaveEntityList(&list, name);
}

// Fetches the feature's key from the domain and looks the table up with it. Every failure after
// the null test comes back as E_FAIL, and success is always S_OK with a non-null table, so callers
// need not tell other success codes apart.
HRESULT GetFeatureMonikerTable(IUnknown* domain, IUnknown* feature, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(domain);
    if (!context) return E_FAIL;
    ReObjectKey key{};
    // A key counts as unset only when both ids are zero. For example, documentId 0 with objectId 7
    // is accepted, while 0 and 0 is refused even if the call itself succeeded.
    if (FAILED(context->GetObjectKey(feature, &key)) || (key.documentId == 0 && key.objectId == 0)) return E_FAIL;
    const HRESULT hr = FsGetFeatureMonikerTable(feature, &key, 1, table);
    if (FAILED(hr) || !*table) return E_FAIL;
    return S_OK;
}

// Applies the same key test as GetFeatureMonikerTable, but hands the key to the caller. The key is
// zeroed before the domain is asked, so a domain without the IJFeatureContext interface leaves it
// at zero.
HRESULT AskFeatureObjectKey(IUnknown* domain, IUnknown* feature, ReObjectKey* key) {
    if (!key) return E_POINTER;
    *key = ReObjectKey{};
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(domain);
    if (!context) return E_FAIL;
    if (FAILED(context->GetObjectKey(feature, key)) || (key->documentId == 0 && key->objectId == 0)) return E_FAIL;
    return S_OK;
}

// Closes an earlier bracket first, so one object can be opened on several entities in turn without
// losing the partition that was current at the start.
HRESULT ReadOnlyBracket::Open(int entity) {
    Close();
    partition_ = tb::frame::SwitchToEntityPartition(entity, &previous_);
    if (!partition_) return E_FAIL;
    if (FAILED(FsBeginPartitionEdit(partition_, 0, &startMark_))) {
        // The switch has already happened when the edit fails to begin, so it is undone here at
        // once. Clearing previous_ keeps the later Close from restoring the partition a second
        // time.
        if (previous_) GM_PARTITION_set_current(previous_);
        previous_ = 0;
        return E_FAIL;
    }
    open_ = true;
    return S_OK;
}

// Passes no end mark and asks for a discard, so changes made inside the bracket do not outlast it.
// The edit ends before the previous partition is made current. Clearing open_ and previous_ makes
// repeated calls harmless, including the one from the destructor.
void ReadOnlyBracket::Close() {
    if (open_) FsEndPartitionEdit(partition_, nullptr, 0, 1, startMark_);
    open_ = false;
    if (previous_) GM_PARTITION_set_current(previous_);
    previous_ = 0;
}

// ---- blends: faults and the edge frame of dimensions -------------------------------------

HRESULT UpdateFeatureFaceData(IUnknown* feature, const std::vector<int>& entities) {
    TAG_LIST list;
    for (int e : entities) list.Add(e);
    return FsUpdateFeatureFaceData(feature, 0, &list);
}
HRESULT AskEdgeDimensionData(int edge, FsEdgeDimensionData* data) { return FsAskEdgeDimensionData(edge, data); }
HRESULT PickDimensionEdge(const std::vector<int>& edges, int* edge) {
    return FsPickDimensionEdge(static_cast<int>(edges.size()), edges.data(), edge);
}

std::FILE* CreateDiagnosticFile(const char* name) { return JCreateDiagnosticFile(name); }
std::string DiagnosticsDirectory() { return JDiagnosticsDirectory(); }
std::FILE* AppendDiagnosticFile(const char* name) { return JOpenDiagnosticFileAppend(name); }
std::FILE* RewriteDiagnosticFile(const char* name) { return JRewriteDiagnosticFile(name); }

int TransmitDiagnosticBody(int body, const std::string& name) {
    const std::string& dir = JDiagnosticsDirectory();
    // The name must be a bare file name: "b1" passes, "sub/b1" is refused, so the file is written
    // directly in the diagnostics directory. Without such a directory nothing is written and the
    // caller gets GM_ERR_bad_argument.
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos) return GM_ERR_bad_argument;
    // Value initialisation zeroes the option fields that are not set below.
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    const std::string path = dir + "/" + name;
    return GM_PART_transmit(1, &body, path.c_str(), &options);
}
bool TestProxyForFeature(IUnknown* domain, IUnknown* proxy) { return FsTestProxyForFeature(domain, proxy) != 0; }

// ---- loft sections ----
int WireIsOpen(int body, bool* open, int* end1, int* end2) {
    int isOpen = 0, a = 0, b = 0;
    const int err = QX_WIRE_is_open(body, &isOpen, &a, &b);
    if (open) *open = isOpen != 0;
    if (end1) *end1 = a;
    if (end2) *end2 = b;
    return err;
}
// ---- loft geometry: wires of edges, points, the parents of a curve selection ----
bool AddEdgeToWireBody(int wire, int edge, bool joinAnyOrder, bool closing, int* newEdge) {
    return FsAddEdgeToWireBody(wire, edge, joinAnyOrder ? 1 : 0, closing ? 1 : 0, newEdge) != 0;
}
int AskPointOfEntity(int entity, tagGPosition* position) { return FsAskPointOfEntity(entity, position); }
int EntityTouchesVertex(int entity, int vertex, bool* touches) {
    int t = 0;
    const int err = FsAreFacesTangent(entity, vertex, &t);
    *touches = !err && t != 0;
    return err;
}
// Replaces the contents of parents. The array is tested instead of hr, so whatever array the
// service hands out is freed even when it reports a failure. The entries are put into ComPtrs
// before the array is freed, because its elements must not be read after that.
HRESULT QueryCrossSection(IUnknown* curve, std::vector<ComPtr<IUnknown>>& parents) {
    parents.clear();
    int count = 0;
    IUnknown** array = nullptr;
    const HRESULT hr = FsQueryCrossSection(curve, &count, &array);
    if (array) {
        for (int i = 0; i < count; ++i) parents.emplace_back(array[i]);
        FsFreeTypedArray(array, count, 13);
    }
    return hr;
}
// The argument record starts zeroed and is freed on both paths, after its object has been taken
// out. A failure leaves object empty, because it was reset at the start.
HRESULT GetFeatureArgumentObject(IUnknown* feature, int argumentId, ComPtr<IUnknown>& object) {
    object.Reset();
    FsFeatureArgument argument{};
    const HRESULT hr = FsGetFeatureArgument(feature, argumentId, &argument);
    if (SUCCEEDED(hr)) object = ComPtr<IUnknown>(argument.object);
    FsFreeFeatureArgument(&argument);
    return hr;
}
// ---- blend edges and dimensions --------------------------------------------------------

int AskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal) {
    return FsAskFacePointAndNormal(face, point, normal);
}
HRESULT CollectBlendEntities(int face, std::vector<int>& entities) {
    TAG_LIST list;
    const HRESULT hr = FsCollectBlendEntities(face, &list);
    // Entries already in the caller's vector stay in front and only new tags are added: {5, 7}
    // with a list of 7, 9, 9 becomes {5, 7, 9}. This allows several faces to be collected into one
    // vector by repeated calls. The list is merged whatever hr says, and the linear search suits
    // short lists.
    for (int e : TagsOf(list))
        if (std::find(entities.begin(), entities.end(), e) == entities.end()) entities.push_back(e);
    return hr;
}
// ---- open profiles -------------------------------------------------------------------------
int MakeLineCurve(const tagGPosition& start, const tagGUnitVector& direction, int* curve, double interval[2]) {
    return FsMakeLineCurve(&start, &direction, curve, interval);
}
int ExtendAndCloseByArc(int target, int profile, const tagGPosition& centre, const tagGUnitVector& normal,
                        double* length) {
    return FsExtendAndCloseByArc(target, profile, &centre, &normal, length);
}
// Takes the profile by pointer, unlike ExtendAndCloseByArc, so the caller's tag can be replaced by
// that of the rebuilt profile. Read the variable again after the call instead of using an earlier
// copy of the tag.
int ExtendAndCloseByLine(int target, int* profile, const tagGPosition& p1, const tagGPosition& p2,
                         const tagGUnitVector& normal, IUnknown* domain, int featureId) {
    return FsExtendAndCloseByLine(target, profile, &p1, &p2, &normal, domain, featureId);
}
int ExtrudeProfileWithSources(int profile, const tagGUnitVector& direction, double distance, IUnknown* domain,
                              int featureId, int target, int* capA, int* capB, std::vector<int>& sideFaces,
                              std::vector<int>& sourceEdges, int flag, int passIndex) {
    int n = 0;
    KernelArray faces, sources;
    int err = FsExtrudeProfile(profile, &direction, distance, domain, featureId, target, capA, capB, &n,
                               faces.As<int>(), sources.As<int>(), nullptr, flag, passIndex);
    // Both arrays are read with the same count n, so sourceEdges[i] belongs to sideFaces[i];
    // sorting or filtering one vector alone breaks that pairing. The status returned to the caller
    // is the one from converting the faces.
    TagsOf(err, n, sources, sourceEdges);
    return TagsOf(err, n, faces, sideFaces);
}
int RevolveProfileWithSources(int profile, const tagGPosition& axisPoint, const tagGUnitVector& axisDirection,
                              double angle, IUnknown* domain, int featureId, int target, int flag,
                              std::vector<int>& sideFaces, std::vector<int>& sourceEdges, int passIndex) {
    int n = 0;
    KernelArray faces, sources;
    int err = FsRevolveProfile(profile, &axisPoint, &axisDirection, angle, domain, featureId, target, nullptr, flag,
                               &n, faces.As<int>(), sources.As<int>(), nullptr, passIndex);
    // The same pairing by index as in ExtrudeProfileWithSources holds here, again through one
    // shared n.
    TagsOf(err, n, sources, sourceEdges);
    return TagsOf(err, n, faces, sideFaces);
}
int ReplaceFaceBySheet(int face, int featureId, IUnknown* domain) {
    return FsReplaceFaceBySheet(face, featureId, domain);
}
// ---- from-to extrusions (part services)
int ExtrudeFromTo(int* target, int* profile, const void* frame, int* fromLimit, int* toLimit,
                  const tagGUnitVector* normal, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                  int* featureError, int flag, ExtrudeCallback callback, void* context) {
    // The frame arrives as an untyped pointer and is cast without a check, so the caller must pass
    // the address of an ExtentProfileFrame.
    return FsExtrudeFromTo(target, profile, static_cast<const ExtentProfileFrame*>(frame), fromLimit, toLimit,
                           normal, profileSide, isProtrusion, domain, featureId, featureError, flag, callback,
                           context);
}
int MakeSheetCoveringBox(const void* plane, const GM_box_t& box, int* sheet) {
    return FsMakeSheetCoveringBox(plane, box.coord, 2.0, sheet);
}
int AskThroughAllDistanceBox(int profile, int target, double* length, GM_box_t* box) {
    return FsAskThroughAllDistance(profile, target, length, box);
}
int MakeFromToTool(int gate, int toFace, const void* fromPlane, const tagGUnitVector* normal,
                   tagGUnitVector* direction, double* length) {
    return FsMakeFromToTool(gate, toFace, fromPlane, normal, direction, length);
}
int EntitiesCarryAttribute(const std::vector<int>& entities, int attdef, int* entity) {
    return FsEntitiesCarryAttribute(static_cast<int>(entities.size()), entities.data(), attdef, entity);
}
// ---- open-profile from-to builders
int AttachExtentFaceData(int fromFace, int toFace, const tagGUnitVector& normal, tagGUnitVector* direction) {
    return FsAttachExtentFaceData(fromFace, toFace, &normal, direction);
}
int AnyEntityHasAttribute(const std::vector<int>& entities, int attdef, bool* found) {
    int any = 0;
    // This service takes the array before the count, the reverse of FsEntitiesCarryAttribute
    // above. An error makes *found false, so false alone does not prove that the attribute is
    // absent.
    const int err = FsAnyEntityHasAttribute(entities.data(), static_cast<int>(entities.size()), attdef, &any);
    *found = err == 0 && any != 0;
    return err;
}

// ---- helical features ----------------------------------------------------------------
unsigned RegDebugEntry(const char* name) { return JCheckRegDebugEntryDWORD(name); }
void DebugOutput(const char* text) { OutputDebugStringA(text); }

// ---- crown end treatment -----------------------------------------------------------
bool AreVectorsParallel(const tagGUnitVector& a, const tagGUnitVector& b) { return FsAreVectorsParallel(&a, &b) != 0; }

// ---- sweeps along a path
int SheetFitGeometry(int body) { return QX_SHEET_fit_geometry(body); }

// ---- units and file locations ------------------------------------------------------
HRESULT ConvertUnitToDbu(int unitType, double value, double* dbu, int* unitCode) {
    // The leading :: is needed: without it the name would resolve to this function in pf, which
    // has the same parameters, and the call would recurse without end. The same holds for
    // ConvertDbuToUnit below.
    return ::ConvertUnitToDbu(unitType, value, dbu, unitCode);
}
HRESULT ConvertDbuToUnit(int unitType, double dbu, double* value, int* unitCode) {
    return ::ConvertDbuToUnit(unitType, dbu, value, unitCode);
}

namespace {
// Shared body of the two path getters below, which differ only in the member function they pass.
// path must not be null; it is cleared first, so it stays empty when the getter supplies no
// string. The status is returned apart from that, so a success code can come with an empty path.
HRESULT prefsPath(HRESULT (JKelPrefsFileLocations::*get)(char**), std::string* path) {
    path->clear();
    JKelPrefsFileLocations locations;
    char* raw = nullptr;
    HRESULT hr = (locations.*get)(&raw);
    if (raw) *path = raw;
    // The getter leaves the buffer to its caller, so it is released here once the text has been
    // copied; delete[] on a null pointer does nothing.
    delete[] raw;
    return hr;
}
}  // namespace

HRESULT HoleSizeFilePath(std::string* path) { return prefsPath(&JKelPrefsFileLocations::GetHoleSizeFile, path); }
HRESULT PipeThreadsFilePath(std::string* path) {
    return prefsPath(&JKelPrefsFileLocations::GetPipeThreadsFile, path);
}

}  // namespace pf
