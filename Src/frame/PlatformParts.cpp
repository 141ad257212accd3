// The part services' calls and the core utility's reports.
#include "frame/PlatformParts.h"

#include "frame/KernelHelpers.h"

#include <coreutil/diagnostics.h>
#include <coreutil/errors.h>
#include <coreutil/usertext.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>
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
std::string FeatureDebugName(IUnknown* domain, int featureId) {
    GUserText name;
    FsGetFeatureDebugName(domain, featureId, &name, 1);
    return name.c_str();
}
HRESULT AskDocumentVariable(IUnknown* object, const char* name, double* value) {
    IUnknown* doc = nullptr;
    HRESULT hr = JMGetDocument(object, IID_IUnknown, reinterpret_cast<void**>(&doc));
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_FAIL;
    hr = FsGetDocumentVariable(doc, name, value);
    doc->Release();
    return hr;
}

// ---- partitions and the change bracket ------------------------------------------------

int SwitchToEntityPartition(int entity, int* partition, int* previous) {
    *previous = 0;
    *partition = tb::frame::SwitchToEntityPartition(entity, previous);
    return *partition ? GM_ERR_OK : GM_ERR_bad_tag;
}
void RestorePartition(int previous) {
    if (previous) GM_PARTITION_set_current(previous);
}
HRESULT BeginPartitionEdit(int partition, int* startMark) { return FsBeginPartitionEdit(partition, 1, startMark); }
HRESULT TidyPartition(int partition) { return FsTidyPartition(partition); }
HRESULT EndPartitionEdit(int partition, int* endMark, int startMark) {
    return FsEndPartitionEdit(partition, endMark, 1, 0, startMark);
}

HRESULT ChangeBracket::Open(int entity) {
    if (SwitchToEntityPartition(entity, &partition_, &previous_) != GM_ERR_OK) return E_FAIL;
    switched_ = true;
    if (FAILED(BeginPartitionEdit(partition_, &startMark_))) return E_FAIL;
    open_ = true;
    return S_OK;
}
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

// ---- results ---------------------------------------------------------------------------

int FeatureErrorFromKernelError(int error) { return FsFeatureErrorFromKernelError(error); }
void PostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count, FeatureResultBody* records,
                       int* endMark, int featureError, int flags) {
    FsPostFeatureResult(status, input1, input0, count, count > 0 ? records : nullptr, endMark, featureError, flags);
}
HRESULT PostFeatureResult(HRESULT* status, IUnknown* target, IUnknown* feature, int entity, int kind,
                          int namingMode, int namingValue, int* endMark, int featureError) {
    FeatureResultBody record;
    record.resultEntity = entity;
    record.resultKind = kind;
    if (namingMode == kNamingFeatureId) record.SetNamingId(namingValue);
    FsPostFeatureResult(status, target, feature, 1, &record, endMark, featureError, 0);
    return *status;
}

// ---- checks and diagnostics --------------------------------------------------------------

bool DebugCheckBody(int body, const char* name) { return FsDebugCheckBody(body, name) != 0; }
void DebugSaveEntityList(const std::vector<int>& entities, const char* name) {
    TAG_LIST list(int(entities.size()), entities.data());
    FsDebugSaveEntityList(&list, name);
}

HRESULT GetFeatureMonikerTable(IUnknown* domain, IUnknown* feature, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(domain);
    if (!context) return E_FAIL;
    ReObjectKey key{};
    if (FAILED(context->GetObjectKey(feature, &key)) || (key.documentId == 0 && key.objectId == 0)) return E_FAIL;
    const HRESULT hr = FsGetFeatureMonikerTable(feature, &key, 1, table);
    if (FAILED(hr) || !*table) return E_FAIL;
    return S_OK;
}

HRESULT ReadOnlyBracket::Open(int entity) {
    Close();
    partition_ = tb::frame::SwitchToEntityPartition(entity, &previous_);
    if (!partition_) return E_FAIL;
    if (FAILED(FsBeginPartitionEdit(partition_, 0, &startMark_))) {
        if (previous_) GM_PARTITION_set_current(previous_);
        previous_ = 0;
        return E_FAIL;
    }
    open_ = true;
    return S_OK;
}

void ReadOnlyBracket::Close() {
    if (open_) FsEndPartitionEdit(partition_, nullptr, 0, 1, startMark_);
    open_ = false;
    if (previous_) GM_PARTITION_set_current(previous_);
    previous_ = 0;
}

std::FILE* CreateDiagnosticFile(const char* name) { return JCreateDiagnosticFile(name); }
std::FILE* AppendDiagnosticFile(const char* name) { return JOpenDiagnosticFileAppend(name); }

int TransmitDiagnosticBody(int body, const std::string& name) {
    const std::string& dir = JDiagnosticsDirectory();
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos) return GM_ERR_bad_argument;
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    const std::string path = dir + "/" + name;
    return GM_PART_transmit(1, &body, path.c_str(), &options);
}
bool TestProxyForFeature(IUnknown* domain, IUnknown* proxy) { return FsTestProxyForFeature(domain, proxy) != 0; }

// ---- from-to extrusions (part services)
int ExtrudeFromTo(int* target, int* profile, const void* frame, int* fromLimit, int* toLimit,
                  const tagGUnitVector* normal, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                  int* featureError, int flag, ExtrudeCallback callback, void* context) {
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
int AskFacePointAndNormal(int face, tagGPosition* point, tagGUnitVector* normal) {
    return FsAskFacePointAndNormal(face, point, normal);
}
int EntitiesCarryAttribute(const std::vector<int>& entities, int attdef, int* entity) {
    return FsEntitiesCarryAttribute(static_cast<int>(entities.size()), entities.data(), attdef, entity);
}

}  // namespace pf
