// Platform calls of the drafts beyond kernel geometry: kernel entities and
// topology, the part services (bracket, postings, diagnostics), the naming
// services and the host's interfaces. Part of the platform facade
// (frame/Platform.h); each function names the operation it stands for and
// returns its status.
#pragma once

#include <com/com.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace pf {

// ---- kernel entities and topology -----------------------------------------------------
int AskClass(int entity, int* cls);                          // GM_ENTITY_ask_class
bool IsEntity(int entity);                                   // GM_ENTITY_is (false for 0 and on error)
bool IsOfClass(int entity, int cls);                         // GM_ENTITY_ask_class gives cls
int Copy(int entity, int* copy);                             // GM_ENTITY_copy
int Delete(int entity);                                      // GM_ENTITY_delete of one entity (0: nothing)
void DeleteIfAlive(int entity);                              // GM_ENTITY_is, then GM_ENTITY_delete
int AskIdentifier(int entity, int* id);                      // GM_ENTITY_ask_identifier
int BodyAskFaces(int body, std::vector<int>& faces);         // GM_BODY_ask_faces
int FaceAskBody(int face, int* body);                        // GM_FACE_ask_body
int FaceAskEdges(int face, std::vector<int>& edges);         // GM_FACE_ask_edges
int EdgeAskFaces(int edge, std::vector<int>& faces);         // GM_EDGE_ask_faces
int EdgeMidPoint(int edge, double point[3]);                 // GM_EDGE_ask_curve, _find_interval, GM_CURVE_eval
int TopolDeleteRedundant(int entity);                        // GM_TOPOL_delete_redundant

// A kernel entity made for the length of a scope, deleted when the owner
// goes (if it still exists) unless it was released.
class TempEntity {
public:
    TempEntity() = default;
    explicit TempEntity(int tag) : tag_(tag) {}
    TempEntity(const TempEntity&) = delete;
    TempEntity& operator=(const TempEntity&) = delete;
    ~TempEntity() { Reset(); }
    int* Out() {
        Reset();
        return &tag_;
    }
    int Tag() const { return tag_; }
    int Release() { return std::exchange(tag_, 0); }
    void Reset() {
        if (tag_) DeleteIfAlive(tag_);
        tag_ = 0;
    }

private:
    int tag_ = 0;
};

// ---- part services ---------------------------------------------------------------------
HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain);          // FsGetFeatureDomain(f, d, 1)
int FeatureErrorFromKernelError(int error);                              // FsFeatureErrorFromKernelError
// The moniker table of a feature: the domain's IJFeatureContext op 4 gives
// the feature's key, FsGetFeatureMonikerTable(feature, key, 1) the table.
// E_FAIL when the key is not set or there is no table.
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

// Diagnostics (core utility): files in the private diagnostics directory.
std::FILE* CreateDiagnosticFile(const char* name);                       // JCreateDiagnosticFile
std::FILE* AppendDiagnosticFile(const char* name);                       // JOpenDiagnosticFileAppend
// GM_PART_transmit of a body (text format) as "<name>.kxt_txt" there.
int TransmitDiagnosticBody(int body, const std::string& name);

// ---- feature utilities -------------------------------------------------------------------
bool DebugFlag(int flag);                                                // FuAskDebugFlag

// ---- naming services ---------------------------------------------------------------------
int GetOwningBody(int entity);                                           // NmGetOwningBody
HRESULT NameResultBody(IUnknown* domain, int body, int featureId);       // NmNameResultBody(d, b, id, 1, 1)
HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body);
                                                                         // NmNameModifiedFace
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body);  // NmCreateBoundName
bool IsNamed(int entity);                                                // NmIsNamed

// ---- host interfaces ---------------------------------------------------------------------
template <class I>
HRESULT QueryAs(IUnknown* object, I** out) {
    *out = nullptr;
    if (!object) return E_POINTER;
    void* p = nullptr;
    HRESULT hr = object->QueryInterface(I::iid, &p);
    if (FAILED(hr)) return hr;
    if (!p) return E_NOINTERFACE;
    *out = static_cast<I*>(p);
    return S_OK;
}
HRESULT ReadValue(IUnknown* object, double* value);                      // IJValue op 4
// A value input: the reference queried under its own IID, then IJValue op 4.
HRESULT ReadValueInput(JIDREF* ref, double* value);
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities);   // IJTopoProxy op 34
HRESULT AskOwningFeature(IUnknown* proxy, IUnknown** feature);                // IJTopoProxy op 5
HRESULT ReadRefPlane(IUnknown* object, HostPlaneRecord* plane);               // IJRefPlane op 4
HRESULT ReadProfilePlane(IUnknown* profile, HostPlaneRecord* plane);          // IJPlane op 5 (record freed)
HRESULT AskProfileGeometry(IUnknown* profile, HostProfileGeometry** geometry);  // IJProfileObject op 5
void FreeProfileGeometry(void* geometry);                                     // the host's record, std::free
// FsAskProfilePlaneEx: the profile's start point and start tangent.
HRESULT AskProfileStart(const HostProfileGeometry* geometry, tagGPosition* start, tagGUnitVector* tangent);
HRESULT WriteArc(IUnknown* object, const HostArcRecord& arc);                 // IJArc op 6
HRESULT WritePlane(IUnknown* object, const HostPlaneRecord& plane);           // IJPlane op 6
HRESULT TellFeatureErrorStatus(IUnknown* feature, int featureError, int flags);  // IJFeatureErrorStatus op 6
// IJAssocOutput op 5 (the output queried for IJAssocOutput first).
HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid);

}  // namespace pf
