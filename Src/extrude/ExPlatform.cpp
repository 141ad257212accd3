// The extrusion code's platform calls, mapped onto the kernel layer, the
// part services, the feature utilities, the naming services and the host's
// interfaces.
#include "extrude/ExPlatform.h"
#include "frame/KernelHelpers.h"
#include "frame/Vectors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <coreutil/errors.h>
#include <coreutil/stopwatch.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <featutil/fu_heavy.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>



namespace xp {


namespace {


// Copies a kernel array into a vector and frees it.
// The array is read after the call that filled it (references, not copies).
int Take(int err, const int& n, int* const& arr, std::vector<int>& out) {
    out.clear();
    if (err == 0 && arr) out.assign(arr, arr + n);
    if (arr) GM_MEMORY_free(arr);
    return err;
}

std::vector<int> FromList(const TAG_LIST& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) out.push_back(list[i]);
    return out;
}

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

void PlaneFromHost(const HostPlaneRecord& h, ExtentProfilePlane* p) {
    static_assert(sizeof(HostPlaneRecord) == sizeof(ExtentProfilePlane));
    std::memcpy(p, &h, sizeof h);
}

}  // namespace

// ---- reports ----------------------------------------------------------------

void ReportError(HRESULT hr, const char* message, const char* source, int line, const char* function) {
    HRerrEx(hr, message, source, line, function);
}


// ---- kernel layer -----------------------------------------------------------

int MemoryAlloc(size_t bytes, void** block) { return GM_MEMORY_alloc(bytes, block); }

int AskClass(int entity, int* cls) { return GM_ENTITY_ask_class(entity, cls); }
bool IsEntity(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is(entity, &is) == 0 && is;
}
int Copy(int entity, int* copy) { return GM_ENTITY_copy(entity, copy); }
int Delete(int entity) { return entity ? GM_ENTITY_delete(1, &entity) : 0; }
int AskIdentifier(int entity, int* id) { return GM_ENTITY_ask_identifier(entity, id); }
int AskPartition(int entity, int* partition) { return GM_ENTITY_ask_partition(entity, partition); }
int BodyAskType(int body, int* type) { return GM_BODY_ask_type(body, type); }
int BodyAskFaces(int body, std::vector<int>& faces) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_BODY_ask_faces(body, &n, &a), n, a, faces);
}
int BodyAskEdges(int body, std::vector<int>& edges) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_BODY_ask_edges(body, &n, &a), n, a, edges);
}
int BodyAskRegions(int body, std::vector<int>& regions) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_BODY_ask_regions(body, &n, &a), n, a, regions);
}
int BodyFindLaminarEdges(int body, std::vector<int>& edges) {
    edges.clear();
    int n = 0;
    GM_edge_loop_t* loops = nullptr;
    int err = GM_BODY_find_laminar_edges(body, &n, &loops);
    if (err == 0 && loops)
        for (int i = 0; i < n; ++i) {
            edges.insert(edges.end(), loops[i].edges, loops[i].edges + loops[i].n_edges);
            GM_MEMORY_free(loops[i].edges);
        }
    if (loops) GM_MEMORY_free(loops);
    return err;
}
int RegionIsSolid(int region, bool* solid) {
    GM_logical_t s = 0;
    int err = GM_REGION_is_solid(region, &s);
    *solid = s != 0;
    return err;
}
int RegionAskFirstShellFirstFace(int region, int* face) {
    *face = 0;
    int n = 0;
    int* shells = nullptr;
    int err = GM_REGION_ask_shells(region, &n, &shells);
    int shell = (err == 0 && n > 0) ? shells[0] : 0;
    if (shells) GM_MEMORY_free(shells);
    if (err) return err;
    if (!shell) return GM_ERR_general;
    int nf = 0;
    int* faces = nullptr;
    GM_logical_t* senses = nullptr;
    err = GM_SHELL_ask_oriented_faces(shell, &nf, &faces, &senses);
    if (err == 0 && nf > 0) *face = faces[0];
    if (faces) GM_MEMORY_free(faces);
    if (senses) GM_MEMORY_free(senses);
    if (!err && !*face) err = GM_ERR_general;
    return err;
}
int RegionCombineBodies(int region, int body) { return GM_REGION_combine_bodies(region, 1, &body); }
int EdgeAskFaces(int edge, std::vector<int>& faces) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_EDGE_ask_faces(edge, &n, &a), n, a, faces);
}
int EdgeAskFins(int edge, std::vector<int>& fins) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_EDGE_ask_fins(edge, &n, &a), n, a, fins);
}
int FinAskLoopType(int fin, int* loopType) {
    int loop = 0;
    int err = GM_FIN_ask_loop(fin, &loop);
    if (err) return err;
    return GM_LOOP_ask_type(loop, loopType);
}
int FaceAskBody(int face, int* body) { return GM_FACE_ask_body(face, body); }
int FaceAskEdges(int face, std::vector<int>& edges) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_FACE_ask_edges(face, &n, &a), n, a, edges);
}
int FaceDeleteFromSheet(int face) { return GM_FACE_delete_from_sheet_body(1, &face); }
int FacesMakeSheetBodies(const std::vector<int>& faces, std::vector<int>& sheets) {
    sheets.clear();
    for (int f : faces) {
        int body = 0;
        int err = GM_FACE_make_sheet_body(1, &f, &body);
        if (err) return err;
        sheets.push_back(body);
    }
    return 0;
}
int BodySubtractBodies(int target, int* tool, std::vector<int>& results) {
    int n = 0;
    int* a = nullptr;
    int err = GM_BODY_subtract_bodies(target, 1, tool, &n, &a);
    if (err == 0 || err == GM_ERR_bool_accepted) *tool = 0;
    return Take(err, n, a, results);
}
int BodyMakeManifoldBodies(int body, std::vector<int>& pieces) {
    int n = 0;
    int* a = nullptr;
    return Take(GM_BODY_make_manifold_bodies(body, &n, &a), n, a, pieces);
}
int TopolDeleteRedundant(int entity) { return GM_TOPOL_delete_redundant(entity); }
int TopolClash(int a, int b, bool* clash, int* firstType) {
    GM_TOPOL_clash_o_t options{};
    options.o_t_version = 2;
    int n = 0;
    GM_TOPOL_clash_t* clashes = nullptr;
    int err = GM_TOPOL_clash(1, &a, nullptr, 1, &b, nullptr, &options, &n, &clashes);
    *clash = err == 0 && n > 0;
    if (*clash && firstType) *firstType = clashes[0].type;
    if (clashes) GM_MEMORY_free(clashes);
    return err;
}
int SetGeneralTopology(bool on) { return GM_SESSION_set_general_topology(on ? 1 : 0); }
int MakePmark(int partition, int* mark) { return GM_PARTITION_make_pmark(partition, mark); }
int DeletePmark(int mark) { return GM_PMARK_delete(mark); }
int AskAllAttribs(int body, int attdef, std::vector<int>& attribs) {
    // The attributes of the body and of every entity of it.
    attribs.clear();
    auto add = [&](int entity) {
        int n = 0;
        int* a = nullptr;
        if (GM_ENTITY_ask_attribs(entity, attdef, &n, &a) == 0 && a) attribs.insert(attribs.end(), a, a + n);
        if (a) GM_MEMORY_free(a);
    };
    add(body);
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        int n = 0;
        int* a = nullptr;
        if (ask(body, &n, &a) == 0 && a)
            for (int i = 0; i < n; ++i) add(a[i]);
        if (a) GM_MEMORY_free(a);
    }
    return 0;
}
int TransmitBody(int body, const std::string& path) {
    GM_PART_transmit_o_t options{};
    options.o_t_version = 2;
    options.transmit_format = GM_transmit_format_text;
    options.option1 = 1;
    return GM_PART_transmit(1, &body, path.c_str(), &options);
}

namespace {
GM_vector_t V(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t V(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t V(const tagGVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
}  // namespace
int EdgeMidPoint(int edge, double point[3]) {
    int curve = 0;
    int err = GM_EDGE_ask_curve(edge, &curve);
    if (err) return err;
    GM_interval_t iv{};
    err = GM_EDGE_find_interval(edge, &iv);
    if (err) return err;
    GM_vector_t p{};
    err = GM_CURVE_eval(curve, (iv.value[0] + iv.value[1]) * 0.5, 0, &p);
    if (!err) std::memcpy(point, p.coord, sizeof p.coord);
    return err;
}
int EdgeVertexPoints(int edge, std::vector<tagGPosition>& points) {
    points.clear();
    int vs[2] = {0, 0};
    int err = GM_EDGE_ask_vertices(edge, vs);
    if (err) return err;
    if (vs[0] && vs[1]) {
        for (int v : vs) {
            int pt = 0;
            GM_POINT_sf_t sf{};
            err = GM_VERTEX_ask_point(v, &pt);
            if (!err) err = GM_POINT_ask(pt, &sf);
            if (err) return err;
            points.push_back({sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]});
        }
        return 0;
    }
    int curve = 0;
    err = GM_EDGE_ask_curve(edge, &curve);
    GM_interval_t iv{};
    if (!err) err = GM_EDGE_find_interval(edge, &iv);
    for (int k = 0; !err && k < 2; ++k) {
        GM_vector_t p{};
        err = GM_CURVE_eval(curve, iv.value[k], 0, &p);
        if (!err) points.push_back({p.coord[0], p.coord[1], p.coord[2]});
    }
    return err;
}
int FaceMidPoint(int face, double point[3]) {
    GM_uvbox_t box{};
    int surf = 0;
    int err = GM_FACE_find_uvbox(face, &box);
    if (!err) err = GM_FACE_ask_surf(face, &surf);
    if (err) return err;
    GM_uv_t uv{{(box.param[0] + box.param[2]) * 0.5, (box.param[1] + box.param[3]) * 0.5}};
    GM_vector_t p{};
    err = GM_SURF_eval(surf, uv, 0, 0, 0, &p);
    if (err) return err;
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.have_tolerance = 0;
    options.tolerance = 1e-5;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    err = GM_TOPOL_range_vector(face, p, &options, &result, &range);
    if (err) return err;
    std::memcpy(point, range.end[0].vector.coord, sizeof(double) * 3);
    return 0;
}
int FaceAskPlane(int face, bool* planar, ExtentProfilePlane* plane, bool* reversed) {
    *planar = false;
    *reversed = false;
    int surf = 0;
    GM_logical_t sense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &sense);
    if (err) return err;
    int cls = 0;
    err = GM_ENTITY_ask_class(surf, &cls);
    if (err) return err;
    if (cls != GM_CLASS_plane) return 0;
    GM_PLANE_sf_t sf{};
    err = GM_PLANE_ask(surf, &sf);
    if (err) return err;
    *planar = true;
    *reversed = sense == 0;
    std::memset(plane, 0, sizeof *plane);
    const auto& b = sf.basis_set;
    plane->origin = {b.location.coord[0], b.location.coord[1], b.location.coord[2]};
    plane->normal = {b.axis.coord[0], b.axis.coord[1], b.axis.coord[2]};
    plane->xDirection = {b.ref_direction.coord[0], b.ref_direction.coord[1], b.ref_direction.coord[2]};
    return 0;
}
int BodyContainsPoint(int body, const double point[3], int* classification) {
    return GM_BODY_contains_vector(body, GM_vector_t{{point[0], point[1], point[2]}}, classification);
}
int BodyTranslate(int body, const tagGVector& v) {
    int t = 0;
    int err = GM_TRANSF_create_translation(V(v), &t);
    if (!err) err = GM_BODY_transform(body, t, 1e-8, nullptr, nullptr);
    if (t) GM_ENTITY_delete(1, &t);
    return err;
}
int BodyRotate(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle) {
    int t = 0;
    int err = GM_TRANSF_create_rotation(V(point), V(axis), angle, &t);
    if (!err) err = GM_BODY_transform(body, t, 1e-8, nullptr, nullptr);
    if (t) GM_ENTITY_delete(1, &t);
    return err;
}
int BodyImprintLine(int body, const tagGPosition& p1, const tagGPosition& p2) {
    const tagGVector d = tb::frame::VectorDifference(p2, p1);
    const double l = tb::frame::VectorLength(d);
    if (l <= 0.0) return GM_ERR_bad_argument;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = V(p1);
    sf.basis_set.axis = GM_vector_t{{d.x / l, d.y / l, d.z / l}};
    int line = 0;
    int err = GM_LINE_create(&sf, &line);
    if (err) return err;
    GM_interval_t iv{{0.0, l}};
    int n = 0;
    int* edges = nullptr;
    err = GM_BODY_imprint_curve(body, line, iv, &n, &edges);
    if (edges) GM_MEMORY_free(edges);
    return err;
}

int GotoPmark(int mark) { return FuGotoPmark(mark, 0); }

// ---- part services ----------------------------------------------------------

HRESULT GetFeatureDomain(IUnknown* feature, IUnknown** domain) { return FsGetFeatureDomain(feature, domain, 1); }
HRESULT GetFeatureType(IUnknown* feature, int* type) { return FsGetFeatureType(feature, type); }
HRESULT EnterFeatureContext(IUnknown* feature) { return FsEnterFeatureContext(feature); }

int SwitchToEntityPartition(int entity, int* partition, int* previous) {
    *previous = 0;
    *partition = tb::frame::SwitchToEntityPartition(entity, previous);
    return *partition ? 0 : GM_ERR_bad_tag;
}
void RestorePartition(int previous) {
    if (previous) GM_PARTITION_set_current(previous);
}

HRESULT BeginPartitionEdit(int partition, int* startMark) { return FsBeginPartitionEdit(partition, 1, startMark); }
HRESULT TidyPartition(int partition) { return FsTidyPartition(partition); }
HRESULT EndPartitionEdit(int partition, int* endMark, int startMark) {
    return FsEndPartitionEdit(partition, endMark, 1, 0, startMark);
}
int FeatureErrorFromKernelError(int error) { return FsFeatureErrorFromKernelError(error); }
bool DebugCheckBody(int body, const char* name) { return FsDebugCheckBody(body, name) != 0; }
void DebugSaveEntityList(const std::vector<int>& entities, const char* name) {
    TAG_LIST list(int(entities.size()), entities.data());
    FsDebugSaveEntityList(&list, name);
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

int ExtrudeProfile(int profile, const tagGUnitVector* direction, double distance, IUnknown* domain, int featureId,
                   int target, int* capA, int* capB, std::vector<int>& sideFaces, int flag, int passIndex) {
    int n = 0;
    int* faces = nullptr;
    int err = FsExtrudeProfile(profile, direction, distance, domain, featureId, target, capA, capB, &n, &faces,
                               nullptr, nullptr, flag, passIndex);
    return Take(err, n, faces, sideFaces);
}
int RevolveProfile(int profile, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, double angle,
                   IUnknown* domain, int featureId, int target, int passIndex) {
    return FsRevolveProfile(profile, axisPoint, axisDirection, angle, domain, featureId, target, nullptr, 0,
                            nullptr, nullptr, nullptr, nullptr, passIndex);
}
int BooleanBodies(int* tool, int* target, int function, const std::string* label) {
    GUserText text(label ? label->c_str() : "");
    return FsBooleanBodies(tool, target, function, label ? &text : nullptr);
}
int BooleanBodiesGeneral(int* tool, int* target, int function, const std::string& label, IUnknown* domain,
                         int version) {
    GUserText text(label.c_str());
    return FsBooleanBodiesGeneral(tool, target, function, &text, domain, version);
}

int WireIsOpen(int body, int* isOpen, int* vertexA, int* vertexB) {
    *isOpen = 1;
    return QX_WIRE_is_open(body, isOpen, vertexA, vertexB);
}
int SheetFitGeometry(int body) { return QX_SHEET_fit_geometry(body); }
int BodyPostProcess(int body) { return QX_BODY_post_process(body); }
int AskThroughAllDistance(int profile, int target, double* length) {
    return FsAskThroughAllDistance(profile, target, length, nullptr);
}
int ComputeExtentToTarget(int target, int* profile, int profileSide, ExtentProfileFrame* frame,
                          const tagGUnitVector* normal, const tagGUnitVector* direction, IUnknown* domain,
                          int featureId, int* sideFacesFlag) {
    return FsComputeExtentToTarget(target, profile, profileSide, frame, normal, direction, domain, featureId,
                                   sideFacesFlag);
}
int CheckProfileAgainstAxis(const tagGPosition* point, const tagGUnitVector* axis, int profile, tagGUnitVector* v) {
    return FsCheckProfileAgainstAxis(point, axis, profile, v);
}
int AskVertexPosition(int vertex, tagGPosition* p) { return FsAskVertexPosition(vertex, p); }
HRESULT AskProfileFrame(void* geometry, ExtentProfileFrame* frame) {
    return FsAskProfilePlaneEx(geometry, frame, nullptr, 0);
}

std::string FeatureDebugName(IUnknown* domain, int featureId) {
    GUserText name;
    FsGetFeatureDebugName(domain, featureId, &name, 1);
    return name.c_str();
}

HRESULT ReportFeatureWithoutEffect(IUnknown* feature, IUnknown* domain, const std::vector<IUnknown*>& profiles,
                                   bool collectProfiles) {
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(domain, &doc);
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_FAIL;
    std::set<int> ids;
    if (collectProfiles)
        for (IUnknown* p : profiles) {
            int id = 0;
            if (SUCCEEDED(doc->GetPersistentId(p, &id, 0))) {
                doc->ClosePersistentId(id, 0);
                ids.insert(id);
            }
        }
    hr = FsUpdateFeatureFaceData(feature, &ids, 0);
    doc->Release();
    return hr;
}
bool CanAcceptStatus(int facesBefore, void* geometry) { return FsCanAcceptStatus(facesBefore, geometry) == 0; }
bool FaceFrameFound(int body, void* geometry, const tagGUnitVector& normal) {
    return FsAskFaceFrame(body, geometry, &normal) != 0;
}
void NoteFeatureFallback(IUnknown* feature) { FsNoteFeatureFallback(feature); }

// ---- feature utilities --------------------------------------------------------

bool DebugFlag(int flag) { return FuAskDebugFlag(flag) != 0; }
int NamedOption(const char* name) { return FuAskNamedOption(name, 0, 0); }

int GetAttdef(Attdef which) {
    int def = 0;
    switch (which) {
        case Attdef::Mark: FuGetMarkAttdef(&def); break;
        case Attdef::Keep: FuGetKeepAttdef(&def); break;
        case Attdef::TempFace: FuGetTempFaceAttdef(&def); break;
        case Attdef::Left: FuGetLeftAttdef(&def); break;
        case Attdef::Right: FuGetRightAttdef(&def); break;
        case Attdef::Start: FuGetStartAttdef(&def); break;
        case Attdef::End: FuGetEndAttdef(&def); break;
        case Attdef::Imprint: FuGetImprintAttdef(&def); break;
        case Attdef::TempBody: FuGetTempBodyAttdef(&def); break;
        case Attdef::Label: FuGetLabelAttdef(&def); break;
        case Attdef::DraftEdgeMark: FuAskDraftEdgeMarkAttdef(&def); break;
    }
    return def;
}

int SetLabel(int entity, int label) {
    int def = GetAttdef(Attdef::Label);
    return def ? FuSetLabel(def, label, entity) : 99;
}

int MarkEntity(int entity, int attdef, int* attrib) {
    *attrib = 0;
    return GM_ATTRIB_create_empty(entity, attdef, attrib);
}
int EntityHasAttribute(int entity, int attdef, bool* has) {
    int at = 0;
    int err = GM_ENTITY_ask_first_attrib(entity, attdef, &at);
    *has = err == 0 && at != 0;
    return err;
}

int AskTopolOfClass(int entity, int cls, std::vector<int>& out) {
    TAG_LIST list;
    FuAskTopolOfClass(entity, cls, &list);
    out = FromList(list);
    return 0;
}
bool AskSheetMetalBodyData(int body, int* data) {
    FuSheetMetalBodyData d{};
    bool ok = FuAskSheetMetalBodyData(body, &d) != 0;
    *data = d.isSheetMetalPart;
    // A body that is not a sheet-metal part's answers with zeroed data.
    return ok || d.isSheetMetalPart == 0;
}
bool AskEntityIntFlag(int entity, int* value) { return FuAskEntityIntFlag(entity, value) == 0; }
int ApplyEntityFlag(int entity) { return FuApplyEntityFlag(entity); }

namespace {
GM_imprint_o_t ImprintOptions() {
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    o.flag_a = 1;
    o.flag_b = 1;
    o.flag_c = 0;
    o.reserved = 0;
    o.tokens[0] = 22780;
    o.tokens[1] = 22790;
    o.tokens[2] = 22780;
    o.tokens[3] = 22790;
    return o;
}
void PairsFrom(const GM_track_r_t& t, TrackPairs* pairs) {
    pairs->targetEdges.assign(t.target_edges, t.target_edges + t.n_target_edges);
    pairs->toolEdges.assign(t.tool_edges, t.tool_edges + t.n_tool_edges);
    pairs->targetVertices.assign(t.target_vertices, t.target_vertices + t.n_target_vertices);
    pairs->toolVertices.assign(t.tool_vertices, t.tool_vertices + t.n_tool_vertices);
}
}  // namespace
int ImprintBodies(int a, int b, ImprintResult* result) {
    GM_imprint_o_t o = ImprintOptions();
    GM_track_r_t t{};
    int err = FuBodyImprintBody(a, b, &o, &t);
    result->first.assign(t.target_edges, t.target_edges + t.n_target_edges);
    result->second.assign(t.tool_edges, t.tool_edges + t.n_tool_edges);
    GM_track_r_f(&t);
    return err == GM_ERR_bool_accepted ? 0 : err;
}
int ImprintBodiesTracked(int target, int tool, TrackPairs* pairs, bool* accepted) {
    GM_imprint_o_t o = ImprintOptions();
    GM_track_r_t t{};
    int err = FuBodyImprintBody(target, tool, &o, &t);
    PairsFrom(t, pairs);
    GM_track_r_f(&t);
    *accepted = err == GM_ERR_bool_accepted;
    return err;
}
int BodyBoolean(int target, int* tool, int function, bool firstFlag, std::vector<int>& results) {
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = function;
    o.check_result = firstFlag ? 1 : 0;
    o.side = 18212;
    o.selective = function == 15902 ? 1 : 0;
    o.token_b = 21801;
    o.tolerance = 1e-5;
    const int t[6] = {22780, 22780, 22832, 22832, 22922, 23160};
    std::memcpy(o.tokens, t, sizeof t);
    int n = 0;
    int* bodies = nullptr;
    int err = FuBodyBoolean(target, 1, tool, &o, &n, &bodies);
    if (err == 0 || err == GM_ERR_bool_accepted) *tool = 0;
    return Take(err, n, bodies, results);
}
namespace {
void Groups(int n, const GM_boolean_face_group_t* g, std::vector<FaceGroup>& out) {
    out.clear();
    for (int i = 0; g && i < n; ++i) out.push_back(FaceGroup{std::vector<int>(g[i].faces, g[i].faces + g[i].n_faces)});
}
}  // namespace
int ImprintToolEdges(int target, int tool, const TrackPairs& pairs, int function, BooleanResults* r) {
    *r = {};
    GM_boolean_o10_t o{};
    FsInitBooleanOptions(&o, function);
    GM_boolean_r_t res{};
    int err = FuImprintToolEdges(target, tool, int(pairs.targetEdges.size()), pairs.targetEdges.data(),
                                 pairs.toolEdges.data(), int(pairs.targetVertices.size()),
                                 pairs.targetVertices.data(), pairs.toolVertices.data(), &o, &res);
    if (err == 0) {
        Groups(res.n_groups_a, res.groups_a, r->first);
        Groups(res.n_groups_b, res.groups_b, r->second);
        Groups(res.n_groups_c, res.groups_c, r->third);
        if (res.entities) r->newEdges.assign(res.entities, res.entities + res.n_entities);
    }
    GM_boolean_r_f(&res);
    return err;
}
int FaceBoolean(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                const FaceBooleanOptions& options, int* status, std::vector<int>* reports, std::vector<int>& results) {
    *status = 0;
    if (reports) reports->clear();
    results.clear();
    std::vector<int> tokens(options.selectedFaces.size(), GM_boolean_region_token);
    GM_boolean_match_region_t region{};
    region.o_t_version = 3;
    region.selection = options.selection;
    region.n_faces = int(options.selectedFaces.size());
    region.faces = region.n_faces ? const_cast<int*>(options.selectedFaces.data()) : nullptr;
    region.tokens = region.n_faces ? tokens.data() : nullptr;
    std::vector<GM_boolean_match_t> matches;
    if (options.matches)
        for (const auto& m : *options.matches)
            matches.push_back(GM_boolean_match_t{m.one, m.targetEntity, m.toolEntity, m.matchType, m.tolerance});
    GM_boolean_match_topol_t topology{};
    topology.o_t_version = 3;
    topology.n_matches = options.commonEdgePairs;
    topology.matches = matches.empty() ? nullptr : matches.data();
    topology.relax = options.relax ? GM_boolean_relax_on : GM_boolean_relax_off;
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = options.function;
    o.matched_region = region.n_faces ? &region : nullptr;
    o.topology_match = options.matches ? &topology : nullptr;
    o.flags[3] = options.notSheetMetal ? 1 : 0;
    o.side = GM_boolean_keep_both;
    o.check_result = 1;
    o.token_b = options.newRoute ? 21800 : 21801;
    o.tolerance = 1e-5;
    const int tk[5] = {22780, 22780, 22832, 22832, 22922};
    std::memcpy(o.tokens, tk, sizeof tk);
    o.token_c = 23160;
    if (!options.newRoute) {
        int n = 0;
        int* ents = nullptr;
        int err = FuFaceBoolean(int(targetFaces.size()), targetFaces.data(), int(toolFaces.size()),
                                toolFaces.data(), &o, &n, &ents);
        return Take(err, n, ents, results);
    }
    GM_track_r_t track{};
    GM_boolean_r_t report{};
    int err = FuFaceBoolean2(int(targetFaces.size()), targetFaces.data(), int(toolFaces.size()), toolFaces.data(),
                             &o, &track, &report);
    *status = report.status;
    if (reports)
        for (int i = 0; i < report.n_reports && report.reports; ++i) reports->push_back(report.reports[i].code);
    if (report.bodies) results.assign(report.bodies, report.bodies + report.n_bodies);
    GM_track_r_f(&track);
    GM_boolean_r_f(&report);
    return err;
}
bool AskVersionPair(int* type, int* version) { return FuAskVersionPair(type, version) == 0; }

// ---- naming services -----------------------------------------------------------

HRESULT GetFeatureId(IUnknown* feature, int* id) { return NmGetFeatureId(feature, id); }
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire) {
    return NmCreateNamedProfileWire(domain, profile, feature, wire, 1, 0, 0, 0);
}
HRESULT NameResultBody(IUnknown* domain, int body, int featureId) {
    return NmNameResultBody(domain, body, featureId, 1, 1);
}
int GetOwningBody(int entity) { return NmGetOwningBody(entity); }
HRESULT AddPtdAttribute(int entity, int parent) { return NmAddPtdAttribute(entity, parent, 0) < 0 ? E_FAIL : S_OK; }
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces) {
    TAG_LIST list;
    HRESULT hr = NmAskFacesOfFeature(body, featureId, &list);
    faces = FromList(list);
    return hr;
}
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities) {
    TAG_LIST list;
    HRESULT hr = NmAskEntitiesOfFeature(body, featureId, &list);
    entities = FromList(list);
    return hr;
}
int AskFirstNameId(int entity, int* id) {
    int count = 0;
    *id = 0;
    return NmAskNameIds(entity, id, 1, 1, nullptr, &count);
}

// ---- host interfaces -----------------------------------------------------------

HRESULT AskFeatureVersion(IUnknown* feature, int* version) {
    IJFeatureVersion* fv = nullptr;
    HRESULT hr = QueryAs(feature, &fv);
    if (FAILED(hr)) return hr;
    hr = fv->GetVersion(version);
    fv->Release();
    return hr;
}
HRESULT ReadValue(IUnknown* object, double* value) {
    IJValue* v = nullptr;
    HRESULT hr = QueryAs(object, &v);
    if (FAILED(hr)) return hr;
    hr = v->GetValue(value);
    v->Release();
    return hr;
}
HRESULT WriteValue(IUnknown* object, double value) {
    IJValue* v = nullptr;
    HRESULT hr = QueryAs(object, &v);
    if (FAILED(hr)) return hr;
    hr = v->SetValue(value);
    v->Release();
    return hr;
}
HRESULT ReadDirectedDistance(IUnknown* object, double* distance, tagGUnitVector* direction) {
    IJDirectedDistance* d = nullptr;
    HRESULT hr = QueryAs(object, &d);
    if (FAILED(hr)) return hr;
    hr = d->GetDistance(distance, direction);
    d->Release();
    return hr;
}
bool IsTopoProxyIID(const IID& iid) { return iid == IJTopoProxy::iid; }
bool IsConstructionBodyIID(const IID& iid) { return iid == IJConstructionBody::iid; }
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities) {
    IJTopoProxy* p = nullptr;
    HRESULT hr = QueryAs(object, &p);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = p->GetEntities(&list, nullptr, 0);
    p->Release();
    entities = FromList(list);
    return hr;
}
HRESULT AskOwnerBodies(IUnknown* object, int kind, std::vector<int>& bodies) {
    IJBodyOwner* o = nullptr;
    HRESULT hr = QueryAs(object, &o);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = o->GetBodies(kind, &list);
    o->Release();
    bodies = FromList(list);
    return hr;
}
HRESULT ReadRefPlane(IUnknown* object, ExtentProfilePlane* plane) {
    IJRefPlane* r = nullptr;
    HRESULT hr = QueryAs(object, &r);
    if (FAILED(hr)) return hr;
    HostPlaneRecord rec{};
    hr = r->GetPlane(&rec, nullptr);
    r->Release();
    if (SUCCEEDED(hr)) PlaneFromHost(rec, plane);
    return hr;
}
HRESULT ReadProfilePlane(IUnknown* profile, ExtentProfilePlane* plane) {
    IJPlane* p = nullptr;
    HRESULT hr = QueryAs(profile, &p);
    if (FAILED(hr)) return hr;
    HostPlaneRecord* rec = nullptr;
    hr = p->GetPlane(&rec);
    p->Release();
    if (SUCCEEDED(hr) && !rec) hr = E_FAIL;
    if (SUCCEEDED(hr)) PlaneFromHost(*rec, plane);
    std::free(rec);
    return hr;
}
HRESULT AskProfileGeometry(IUnknown* profile, void** geometry) {
    *geometry = nullptr;
    IJProfileObject* p = nullptr;
    HRESULT hr = QueryAs(profile, &p);
    if (FAILED(hr)) return hr;
    HostProfileGeometry* g = nullptr;
    hr = p->GetGeometry(&g);
    p->Release();
    *geometry = g;
    return hr;
}
void FreeProfileGeometry(void* geometry) { std::free(geometry); }
bool ProfileKeptOutOfNesting(IUnknown* profile) {
    IJProfileObject* p = nullptr;
    if (FAILED(QueryAs(profile, &p))) return false;
    std::uint8_t exclude = 0;
    HRESULT hr = p->GetNestingExclusion(&exclude);
    p->Release();
    return SUCCEEDED(hr) && exclude == 1;
}
HRESULT CurveChainPlaneNormal(void* geometry, tagGUnitVector* normal) {
    if (!geometry) return E_POINTER;
    const auto* g = static_cast<const HostProfileGeometry*>(geometry);
    *normal = {g->plane.normal[0], g->plane.normal[1], g->plane.normal[2]};
    return S_OK;
}
HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid) {
    IJAssocOutput* o = nullptr;
    HRESULT hr = QueryAs(output, &o);
    if (FAILED(hr)) return hr;
    hr = o->RecordOutput(object, &iid);
    o->Release();
    return hr;
}
HRESULT AskPartPartitionEntity(IUnknown* domain, int* entity) {
    *entity = 0;
    IJPartBody* pb = nullptr;
    HRESULT hr = QueryAs(domain, &pb);
    if (FAILED(hr)) return hr;
    hr = pb->CheckReady();
    if (SUCCEEDED(hr)) hr = pb->GetBody(entity);
    pb->Release();
    return hr;
}
HRESULT AskDocumentVariable(IUnknown* object, const char* name, double* value) {
    IUnknown* doc = nullptr;
    HRESULT hr = JMGetDocument(object, IID_IUnknown, reinterpret_cast<void**>(&doc));
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_FAIL;
    hr = FsGetDocumentVariable(doc, name, value);
    doc->Release();
    return hr;
}

// ---- timing ----------------------------------------------------------------------

ToolBooleanStopWatch::ToolBooleanStopWatch(IUnknown* feature) {
    auto* w = new JMBooleanFeatureStopWatch();
    w->SetFeature(feature);
    impl_ = w;
}
ToolBooleanStopWatch::~ToolBooleanStopWatch() { delete static_cast<JMBooleanFeatureStopWatch*>(impl_); }
void ToolBooleanStopWatch::StartTool() { static_cast<JMBooleanFeatureStopWatch*>(impl_)->StartToolTiming(); }
void ToolBooleanStopWatch::StopTool() { static_cast<JMBooleanFeatureStopWatch*>(impl_)->StopToolTiming(); }
void ToolBooleanStopWatch::StartBoolean() { static_cast<JMBooleanFeatureStopWatch*>(impl_)->StartBooleanTiming(); }
void ToolBooleanStopWatch::StopBoolean() { static_cast<JMBooleanFeatureStopWatch*>(impl_)->StopBooleanTiming(); }
void ToolBooleanStopWatch::LogTimes() { static_cast<JMBooleanFeatureStopWatch*>(impl_)->LogTimes(); }

}  // namespace xp
