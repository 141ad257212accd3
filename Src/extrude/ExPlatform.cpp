// The extrusion road's own platform calls: the part services' profile
// sweeps and helpers, the extrusion builders' booleans and imprints.
#include "extrude/ExPlatform.h"
#include "frame/RecomputeFrame.h"

#include <cstring>
#include <set>

#include <coreutil/usertext.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm_sheet_near.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

namespace xp {

using pf::KernelArray;
using pf::TagsOf;

// ---- planes ---------------------------------------------------------------------

ExtentProfilePlane ProfilePlaneOf(const HostPlaneRecord& record) {
    // The record is copied byte by byte, so both types must keep the same layout. This check
    // catches a difference in size, but not fields that trade places.
    static_assert(sizeof(HostPlaneRecord) == sizeof(ExtentProfilePlane));
    ExtentProfilePlane plane;
    std::memcpy(&plane, &record, sizeof record);
    return plane;
}
ExtentProfilePlane ProfilePlaneOf(const pf::FacePlane& p) {
    ExtentProfilePlane plane;
    // Only three fields are set from the face's plane, so the rest must be cleared first or they
    // would hold stack contents.
    std::memset(&plane, 0, sizeof plane);
    plane.origin = p.origin;
    plane.normal = p.normal;
    plane.xDirection = p.xDirection;
    return plane;
}

// ---- part services of extrusions -----------------------------------------------------

int ExtrudeProfile(int profile, const tagGUnitVector* direction, double distance, IUnknown* domain, int featureId,
                   int target, int* capA, int* capB, std::vector<int>& sideFaces, int flag, int passIndex,
                   std::vector<int>* sideData) {
    // One count serves both arrays, so entry i of sideData belongs to entry i of sideFaces. The
    // second array is requested only when the caller wants it.
    int n = 0;
    KernelArray faces, data;
    int err = FsExtrudeProfile(profile, direction, distance, domain, featureId, target, capA, capB, &n,
                               faces.As<int>(), sideData ? data.As<int>() : nullptr, nullptr, flag, passIndex);
    if (sideData) TagsOf(err, n, data, *sideData);
    // The status returned is the one from reading the side faces; the result of reading the side
    // data is not passed on.
    return TagsOf(err, n, faces, sideFaces);
}
int RevolveProfile(int profile, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, double angle,
                   IUnknown* domain, int featureId, int target, int passIndex) {
    return FsRevolveProfile(profile, axisPoint, axisDirection, angle, domain, featureId, target, nullptr, 0,
                            nullptr, nullptr, nullptr, nullptr, passIndex);
}
// Each boolean of a tool with the part declares the box the result can reach:
// the part's box united with the tool's.
void DeclareBooleanReach(int tool, int target) {
    // Both bodies are declared before the boolean runs, while the two tags still name the separate
    // operands.
    tb::frame::DeclareReach(target);
    tb::frame::DeclareReach(tool);
}

// A null label reaches the service as a null text, which differs from an empty label. The text
// object is built in either case so that its address stays valid during the call.
int BooleanBodies(int* tool, int* target, int function, const std::string* label) {
    DeclareBooleanReach(*tool, *target);
    GUserText text(label ? label->c_str() : "");
    return FsBooleanBodies(tool, target, function, label ? &text : nullptr);
}
// Unlike BooleanBodies, this one passes a text every time, even for an empty label.
int BooleanBodiesGeneral(int* tool, int* target, int function, const std::string& label, IUnknown* domain,
                         int version) {
    DeclareBooleanReach(*tool, *target);
    GUserText text(label.c_str());
    return FsBooleanBodiesGeneral(tool, target, function, &text, domain, version);
}

int WireIsOpen(int body, int* isOpen, int* vertexA, int* vertexB) {
    *isOpen = 1;
    // The flag was preset to open, so a call that fails before writing it leaves the wire reported
    // as open.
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
HRESULT AskProfileFrame(const void* geometry, ExtentProfileFrame* frame) {
    return FsAskProfilePlaneEx(geometry, frame, nullptr, 0);
}

// The ids are gathered only when collectProfiles is set; otherwise the feature is updated with an
// empty set. A profile whose id cannot be read is left out without failing the report.
HRESULT ReportFeatureWithoutEffect(IUnknown* feature, IUnknown* domain, const std::vector<IUnknown*>& profiles,
                                   bool collectProfiles) {
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(domain, &doc);
    // A call that succeeds but gives no document still has to count as a failure, hence E_FAIL in
    // that case.
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_FAIL;
    std::set<int> ids;
    if (collectProfiles)
        for (IUnknown* p : profiles) {
            int id = 0;
            if (SUCCEEDED(doc->GetPersistentId(p, &id, 0))) {
                // Each id obtained is closed again at once, since only its number is needed. The
                // set keeps a profile that is listed twice from being reported twice.
                doc->ClosePersistentId(id, 0);
                ids.insert(id);
            }
        }
    hr = FsUpdateFeatureFaceData(feature, &ids, 0);
    doc->Release();
    return hr;
}
// The service answers with a status where 0 means acceptable, so the comparison turns it into a
// plain yes or no.
bool CanAcceptStatus(int facesBefore, const void* geometry) { return FsCanAcceptStatus(facesBefore, geometry) == 0; }
bool FaceFrameFound(int body, const void* geometry, const tagGUnitVector& normal) {
    return FsAskFaceFrame(body, geometry, &normal) != 0;
}
void NoteFeatureFallback(IUnknown* feature) { FsNoteFeatureFallback(feature); }

// ---- booleans and imprints of the extrusion builders ------------------------------------

int BodyBoolean(int target, int* tool, int function, bool firstFlag, std::vector<int>& results) {
    // The reach has to be declared while the tool tag is still the caller's, before the boolean
    // below can change it.
    DeclareBooleanReach(*tool, target);
    const GM_boolean_o10_t o = pf::BodyBooleanOptions(function, GM_boolean_keep_both, function == GM_boolean_subtract,
                                                      firstFlag, false);
    return pf::BodyBoolean(target, 1, tool, o, results);
}

namespace {
// Both imprint calls take their options from here, so the plain and the tracked imprint run under
// the same settings. The braces clear whatever is not set explicitly.
GM_imprint_o_t ImprintOptions() {
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    o.flag_a = 1;
    o.flag_b = 1;
    o.flag_c = 0;
    o.reserved = 0;
    o.tokens[0] = GM_option_token_a;
    o.tokens[1] = GM_option_token_b;
    o.tokens[2] = GM_option_token_a;
    o.tokens[3] = GM_option_token_b;
    return o;
}
// The entries are copied into vectors because the callers free the tracking record right
// afterwards. Order is kept, so entry i of a target list still matches entry i of the tool list.
void PairsFrom(const GM_track_r_t& t, TrackPairs* pairs) {
    pairs->targetEdges.assign(t.target_edges, t.target_edges + t.n_target_edges);
    pairs->toolEdges.assign(t.tool_edges, t.tool_edges + t.n_tool_edges);
    pairs->targetVertices.assign(t.target_vertices, t.target_vertices + t.n_target_vertices);
    pairs->toolVertices.assign(t.tool_vertices, t.tool_vertices + t.n_tool_vertices);
}
}  // namespace
int ImprintBodies(int a, int b, ImprintResult* result) {
    GM_imprint_o_t o = ImprintOptions();
    // The record starts zeroed, so when the call fills in nothing the lists below come out empty
    // instead of reading stray pointers.
    GM_track_r_t t{};
    int err = FuBodyImprintBody(a, b, &o, &t);
    result->first.assign(t.target_edges, t.target_edges + t.n_target_edges);
    result->second.assign(t.tool_edges, t.tool_edges + t.n_tool_edges);
    GM_track_r_f(&t);
    // The accepted status counts as success here, so the caller sees 0 for it.
    // ImprintBodiesTracked instead returns it unchanged.
    return err == GM_ERR_bool_accepted ? 0 : err;
}
// The kernel status comes back as it is, and accepted is set beside it. A caller that treats every
// nonzero status as a failure must look at accepted first.
int ImprintBodiesTracked(int target, int tool, TrackPairs* pairs, bool* accepted) {
    GM_imprint_o_t o = ImprintOptions();
    GM_track_r_t t{};
    int err = FuBodyImprintBody(target, tool, &o, &t);
    PairsFrom(t, pairs);
    GM_track_r_f(&t);
    *accepted = err == GM_ERR_bool_accepted;
    return err;
}
namespace {
// The previous contents are dropped first, and a null group array gives an empty list whatever the
// count says. The faces are copied, so the groups outlive the kernel's record.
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
    // Only the sizes of the target lists are passed, so each tool list must be at least as long as
    // its target list. Lists from ImprintBodiesTracked are taken from one tracking record in
    // matching order.
    int err = FuImprintToolEdges(target, tool, int(pairs.targetEdges.size()), pairs.targetEdges.data(),
                                 pairs.toolEdges.data(), int(pairs.targetVertices.size()),
                                 pairs.targetVertices.data(), pairs.toolVertices.data(), &o, &res);
    // On an error the results stay empty, as they were reset at the start, but the kernel record
    // is still freed below.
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
    // One token goes with each selected face, so this array must stay parallel to selectedFaces
    // and live until the boolean has run.
    std::vector<int> tokens(options.selectedFaces.size(), GM_boolean_region_token);
    GM_boolean_match_region_t region{};
    region.o_t_version = 3;
    region.selection = options.selection;
    region.n_faces = int(options.selectedFaces.size());
    // The record takes a non-const pointer, hence the cast. With no selected faces both pointers
    // stay null and the whole region record is left out further down.
    region.faces = region.n_faces ? const_cast<int*>(options.selectedFaces.data()) : nullptr;
    region.tokens = region.n_faces ? tokens.data() : nullptr;
    std::vector<GM_boolean_match_t> matches;
    if (options.matches)
        for (const auto& m : *options.matches)
            matches.push_back(GM_boolean_match_t{m.one, m.targetEntity, m.toolEntity, m.matchType, m.tolerance});
    GM_boolean_match_topol_t topology{};
    topology.o_t_version = 3;
    // The count comes from commonEdgePairs and not from the size of the list, so a caller must set
    // both and must not give a count larger than the number of matches.
    topology.n_matches = options.commonEdgePairs;
    topology.matches = matches.empty() ? nullptr : matches.data();
    topology.relax = options.relax ? GM_boolean_relax_on : GM_boolean_relax_off;
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = options.function;
    o.matched_region = region.n_faces ? &region : nullptr;
    // Whether the record is passed depends on the pointer and not on the contents: an empty match
    // list still passes a topology record, with a null array in it.
    o.topology_match = options.matches ? &topology : nullptr;
    o.flags[3] = options.notSheetMetal ? 1 : 0;
    o.side = GM_boolean_keep_both;
    o.check_result = 1;
    o.token_b = options.newRoute ? GM_boolean_token_b_tracked : GM_boolean_token_b;
    o.tolerance = 1e-5;
    const int tk[5] = {GM_option_token_a, GM_option_token_a, GM_option_token_c, GM_option_token_c,
                       GM_option_token_d};
    std::memcpy(o.tokens, tk, sizeof tk);
    o.token_c = GM_option_token_e;
    // The older route has no tracking or report record, so status stays 0 and the report codes
    // stay empty; only the resulting entities and the error come back.
    if (!options.newRoute) {
        int n = 0;
        KernelArray ents;
        int err = FuFaceBoolean(int(targetFaces.size()), targetFaces.data(), int(toolFaces.size()),
                                toolFaces.data(), &o, &n, ents.As<int>());
        return TagsOf(err, n, ents, results);
    }
    GM_track_r_t track{};
    GM_boolean_r_t report{};
    int err = FuFaceBoolean2(int(targetFaces.size()), targetFaces.data(), int(toolFaces.size()), toolFaces.data(),
                             &o, &track, &report);
    *status = report.status;
    // Status, codes and bodies are copied out whatever err says, so a caller can read the reports
    // of a failed boolean. Both records can be freed only after that.
    if (reports)
        for (int i = 0; i < report.n_reports && report.reports; ++i) reports->push_back(report.reports[i].code);
    if (report.bodies) results.assign(report.bodies, report.bodies + report.n_bodies);
    GM_track_r_f(&track);
    GM_boolean_r_f(&report);
    return err;
}

int FaceMakeSheetBodyNear(const std::vector<int>& faces, int reachBody, int* sheet, int* whole) {
    *sheet = 0;
    *whole = 0;
    // Both outputs were set to 0 beforehand, so a failed call leaves no stale tag for the caller
    // to delete.
    return GM_FACE_make_sheet_body_near(static_cast<int>(faces.size()), faces.data(), reachBody, sheet, whole);
}

bool SheetNearLoopsOn() {
    // The initial value and the OR make "on" the default: a failing query gives true whatever the
    // mode is, and only a successful query with mode 0 gives false.
    int mode = 1;
    return GM_FACE_ask_sheet_near_switch(&mode) != GM_ERR_OK || mode != 0;
}
}  // namespace xp
