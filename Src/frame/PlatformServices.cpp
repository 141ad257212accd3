/*
 * Gives the feature code its general access to entities, naming, diagnostics and host objects.
 * Kernel queries return an error code and fill vectors through TagsOut, which also frees the
 * kernel's array. Host objects are read and written by querying for the interface needed,
 * returning that query's error if it fails, and then making one call on it. ReadOnlyBracket is the
 * part with state: Open switches partition and begins an edit, and Close discards the edit and
 * switches back.
 */
#include "frame/PlatformServices.h"

#include <coreutil/diagnostics.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <featutil/featutil.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cstdlib>

#include "frame/KernelHelpers.h"

namespace pf {
namespace {

// Takes over the kernel's array and frees it on success and on error alike, so callers must not
// touch it afterwards. On an error, or with a null array, out is empty.
int TagsOut(int err, int n, GM_tag_t* a, std::vector<int>& out) {
    out.clear();
    if (!err && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return err;
}

}  // namespace

int AskClass(int entity, int* cls) { return GM_ENTITY_ask_class(entity, cls); }

bool IsEntity(int entity) {
    GM_logical_t is = 0;
    // Tag 0 is turned away before the kernel is asked, and an error from the query counts as no.
    return entity && GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}

bool IsOfClass(int entity, int cls) {
    int c = 0;
    return entity && GM_ENTITY_ask_class(entity, &c) == GM_ERR_OK && c == cls;
}

int Copy(int entity, int* copy) { return GM_ENTITY_copy(entity, copy); }
// Tag 0 is a successful no-op, but a dead tag still goes to the kernel; DeleteIfAlive asks first
// and ignores the outcome.
int Delete(int entity) { return entity ? GM_ENTITY_delete(1, &entity) : GM_ERR_OK; }

void DeleteIfAlive(int entity) {
    if (IsEntity(entity)) GM_ENTITY_delete(1, &entity);
}

int AskIdentifier(int entity, int* id) { return GM_ENTITY_ask_identifier(entity, id); }

int BodyAskFaces(int body, std::vector<int>& faces) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_BODY_ask_faces(body, &n, &a);
    return TagsOut(err, n, a, faces);
}

int FaceAskBody(int face, int* body) { return GM_FACE_ask_body(face, body); }

int FaceAskEdges(int face, std::vector<int>& edges) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_FACE_ask_edges(face, &n, &a);
    return TagsOut(err, n, a, edges);
}

int EdgeAskFaces(int edge, std::vector<int>& faces) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_EDGE_ask_faces(edge, &n, &a);
    return TagsOut(err, n, a, faces);
}

int EdgeMidPoint(int edge, double point[3]) {
    GM_tag_t curve = 0;
    GM_interval_t in{};
    int err = GM_EDGE_ask_curve(edge, &curve);
    if (!err) err = GM_EDGE_find_interval(edge, &in);
    GM_vector_t p{};
    // Evaluates at the middle of the parameter interval, e.g. at 4 for an interval from 2 to 6.
    // That need not be halfway along the edge's length. Each step runs only if the previous ones
    // succeeded, and point is left unwritten on an error.
    if (!err) err = GM_CURVE_eval(curve, (in.value[0] + in.value[1]) / 2, 0, &p);
    if (!err)
        for (int k = 0; k < 3; ++k) point[k] = p.coord[k];
    return err;
}

int TopolDeleteRedundant(int entity) { return GM_TOPOL_delete_redundant(entity); }

HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain) { return FsGetFeatureDomain(feature, domain, 1); }
int FeatureErrorFromKernelError(int error) { return FsFeatureErrorFromKernelError(error); }

HRESULT GetFeatureMonikerTable(IUnknown* domain, IUnknown* feature, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    ComPtr<IJFeatureContext> context;
    HRESULT hr = QueryAs(domain, context.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return E_FAIL;
    ReObjectKey key{};
    // A key counts as missing only when both ids are 0; a document id of 7 with an object id of 0
    // is still used. From the context query on, every failure is reported as E_FAIL, whatever the
    // service returned.
    if (FAILED(context->GetObjectKey(feature, &key)) || (key.documentId == 0 && key.objectId == 0)) return E_FAIL;
    hr = FsGetFeatureMonikerTable(feature, &key, 1, table);
    if (FAILED(hr) || !*table) return E_FAIL;
    return S_OK;
}

HRESULT ReadOnlyBracket::Open(int entity) {
    // Ends a bracket that is still open, as its marks and the partition to return to are about to
    // be overwritten.
    Close();
    partition_ = tb::frame::SwitchToEntityPartition(entity, &previous_);
    if (!partition_) return E_FAIL;
    if (FAILED(FsBeginPartitionEdit(partition_, 0, &startMark_))) {
        // The edit did not begin, so the switch is undone here. Clearing previous_ keeps a later
        // Close from setting the partition a second time.
        if (previous_) GM_PARTITION_set_current(previous_);
        previous_ = 0;
        return E_FAIL;
    }
    open_ = true;
    return S_OK;
}

void ReadOnlyBracket::Close() {
    // The 1 asks for the changes since startMark_ to be discarded, which is what makes the bracket
    // read-only. The edit is ended before the former partition is made current again.
    if (open_) FsEndPartitionEdit(partition_, nullptr, 0, 1, startMark_);
    open_ = false;
    if (previous_) GM_PARTITION_set_current(previous_);
    // With open_ and previous_ cleared, a second Close does nothing.
    previous_ = 0;
}

std::FILE* CreateDiagnosticFile(const char* name) { return JCreateDiagnosticFile(name); }
std::FILE* AppendDiagnosticFile(const char* name) { return JOpenDiagnosticFileAppend(name); }

int TransmitDiagnosticBody(int body, const std::string& name) {
    const std::string& dir = JDiagnosticsDirectory();
    // The name must be a bare file name: "rib1" is joined to the diagnostics directory, while
    // "a/rib1" is refused before anything is written. An empty directory setting is refused as
    // well.
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos) return GM_ERR_bad_argument;
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    const std::string path = dir + "/" + name;
    return GM_PART_transmit(1, &body, path.c_str(), &options);
}

bool DebugFlag(int flag) { return FuAskDebugFlag(flag) != 0; }

int GetOwningBody(int entity) { return NmGetOwningBody(entity); }
HRESULT NameResultBody(IUnknown* domain, int body, int featureId) {
    // Asks for both faces and edges to be named; NameResultBodyOf lets the caller choose the two
    // flags.
    return NmNameResultBody(domain, body, featureId, 1, 1);
}
HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body) {
    return NmNameModifiedFace(domain, face, source, featureId, flags, body);
}
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body) {
    return NmCreateBoundName(domain, entity, bindFunction, server, featureId, keyLength, key, flags, body);
}
bool IsNamed(int entity) { return NmIsNamed(entity) != 0; }

HRESULT ReadValue(IUnknown* object, double* value) {
    ComPtr<IJValue> v;
    HRESULT hr = QueryAs(object, v.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : v->GetValue(value);
}

HRESULT ReadValueInput(JIDREF* ref, double* value) {
    if (!ref || !ref->object) return E_POINTER;
    ComPtr<IUnknown> own;
    // The object is first asked for the interface the reference names, and the value is read from
    // that one. A query that succeeds but yields null is reported as E_POINTER.
    HRESULT hr = ref->object->QueryInterface(ref->iid, own.AsOut());
    if (FAILED(hr)) return hr;
    if (!own) return E_POINTER;
    return ReadValue(own.Get(), value);
}

HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities) {
    entities.clear();
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(object, p.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = p->GetEntities(&list, nullptr, 0);
    // Zero tags are skipped, so positions can shift against the list: 5, 0, 9 gives {5, 9}. The
    // loop runs whatever hr is, so a failing call may still come back with entities.
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) entities.push_back(list[i]);
    return hr;
}

HRESULT AskOwningFeature(IUnknown* proxy, IUnknown** feature) {
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(proxy, p.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : p->GetOwningFeature(feature);
}

HRESULT ReadRefPlane(IUnknown* object, HostPlaneRecord* plane) {
    ComPtr<IJRefPlane> r;
    HRESULT hr = QueryAs(object, r.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : r->GetPlane(plane, nullptr);
}

HRESULT ReadProfilePlane(IUnknown* profile, HostPlaneRecord* plane) {
    ComPtr<IJPlane> p;
    HRESULT hr = QueryAs(profile, p.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    HostPlaneRecord* rec = nullptr;
    hr = p->GetPlane(&rec);
    // A success without a record becomes E_FAIL, so the copy below never reads through null and
    // *plane is written only on success.
    if (SUCCEEDED(hr) && !rec) hr = E_FAIL;
    if (SUCCEEDED(hr)) *plane = *rec;
    // The record is ours to free once copied, and freeing null does nothing.
    std::free(rec);
    return hr;
}

HRESULT AskProfileGeometry(IUnknown* profile, HostProfileGeometry** geometry) {
    ComPtr<IJProfileObject> p;
    HRESULT hr = QueryAs(profile, p.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : p->GetGeometry(geometry);
}

// Releases with std::free, so it takes only memory from the matching allocator; null is allowed.
void FreeProfileGeometry(void* geometry) { std::free(geometry); }

HRESULT AskProfileStart(const HostProfileGeometry* geometry, tagGPosition* start, tagGUnitVector* tangent) {
    FsProfileFrame frame{};
    HRESULT hr = FsAskProfilePlaneEx(geometry, &frame, nullptr, 0);
    if (FAILED(hr)) return hr;
    // Either output may be null when the caller wants only the other, and neither is written if
    // the profile's frame cannot be read.
    if (start) *start = frame.start;
    if (tangent) *tangent = frame.tangent;
    return S_OK;
}

HRESULT WriteArc(IUnknown* object, const HostArcRecord& arc) {
    ComPtr<IJArc> a;
    HRESULT hr = QueryAs(object, a.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : a->SetArc(&arc);
}

HRESULT WritePlane(IUnknown* object, const HostPlaneRecord& plane) {
    ComPtr<IJPlane> p;
    HRESULT hr = QueryAs(object, p.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : p->SetPlane(&plane);
}

HRESULT TellFeatureErrorStatus(IUnknown* feature, int featureError, int flags) {
    ComPtr<IJFeatureErrorStatus> s;
    HRESULT hr = QueryAs(feature, s.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : s->SetErrorStatus(featureError, flags);
}

HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid) {
    ComPtr<IJAssocOutput> o;
    HRESULT hr = QueryAs(output, o.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : o->RecordOutput(object, &iid);
}

}  // namespace pf
