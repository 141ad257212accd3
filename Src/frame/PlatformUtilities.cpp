// The feature utilities' calls.
#include "frame/PlatformUtilities.h"
#include "frame/PlatformFaceBoolean.h"

#include "frame/PlatformKernel.h"

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_hole.h>
#include <featutil/fu_journal.h>
#include <featutil/fu_loft.h>
#include <featutil/fu_construct.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_sheet_metal.h>
#include <featutil/fu_group.h>

namespace pf {

bool DebugFlag(int flag) { return FuAskDebugFlag(flag) != 0; }
int NamedOption(const char* name) { return FuAskNamedOption(name, 0, 0); }
// The utility answers 0 for success, the reverse of the flag queries that test for non-zero;
// AskEntityIntFlag reads its answer in the same way.
bool AskVersionPair(int* type, int* version) { return FuAskVersionPair(type, version) == 0; }

int GetAttdef(Attdef which) {
    // The lookups' own answers are ignored, so a missing definition shows as 0, which SetLabel
    // tests for. A new Attdef value needs its own case here, or it yields 0 as well.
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
        case Attdef::LoftVertex: FuAskLoftVertexAttdef(&def); break;
        case Attdef::Tag: FuAskTagAttdef(&def); break;
        case Attdef::OffsetSurfaceIndex: FuAskOffsetSurfaceAttdef(&def); break;
        case Attdef::Lip: FuAskLipAttdef(&def); break;
    }
    return def;
}
int SetLabel(int entity, int label) {
    int def = GetAttdef(Attdef::Label);
    // Without the label definition nothing is set and 99 is returned in place of the utility's
    // answer.
    return def ? FuSetLabel(def, label, entity) : 99;
}

int AskTopolOfClass(int entity, int cls, std::vector<int>& out) {
    // The answer is GM_ERR_OK whatever was found, so an empty out is the only sign that the entity
    // has no topology of that class.
    TAG_LIST list;
    FuAskTopolOfClass(entity, cls, &list);
    out = TagsOf(list);
    return GM_ERR_OK;
}
bool AskSheetMetalBodyData(int body, int* data) {
    FuSheetMetalBodyData d{};
    // Zeroed so that a query which writes nothing leaves isSheetMetalPart at 0, for which the
    // answer is true. False is left for one case: the query fails and the flag is non-zero.
    bool ok = FuAskSheetMetalBodyData(body, &d) != 0;
    *data = d.isSheetMetalPart;
    // A body that is not a sheet-metal part's answers with zeroed data.
    return ok || d.isSheetMetalPart == 0;
}
bool AskEntityIntFlag(int entity, int* value) { return FuAskEntityIntFlag(entity, value) == 0; }
int ApplyEntityFlag(int entity) { return FuApplyEntityFlag(entity); }

int BodyBoolean(int target, int toolCount, int* tools, const GM_boolean_o10_t& options, std::vector<int>& results) {
    int n = 0;
    KernelArray bodies;
    int err = FuBodyBoolean(target, toolCount, tools, &options, &n, bodies.As<int>());
    // GM_ERR_bool_accepted is a second form of success: the tools are cleared and the result
    // bodies taken just as for GM_ERR_OK.
    const bool done = err == GM_ERR_OK || err == GM_ERR_bool_accepted;
    if (done)
        for (int i = 0; i < toolCount; ++i) tools[i] = 0;
    // TagsOf is handed GM_ERR_OK for an accepted boolean, so that it does not take the code for a
    // failure and skip the bodies. The caller still gets the original code and must accept both
    // values.
    TagsOf(done ? GM_ERR_OK : err, n, bodies, results);
    return err;
}

int FaceBoolean(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                const GM_boolean_o14_t& options, std::vector<int>& results) {
    int n = 0;
    KernelArray entities;
    const int err = FuFaceBoolean(static_cast<int>(targetFaces.size()), targetFaces.data(),
                                  static_cast<int>(toolFaces.size()), toolFaces.data(), &options, &n,
                                  entities.As<int>());
    // The same mapping as in BodyBoolean, so an accepted result also fills results. The face lists
    // are const and, unlike the tools there, are not cleared.
    TagsOf(err == GM_ERR_OK || err == GM_ERR_bool_accepted ? GM_ERR_OK : err, n, entities, results);
    return err;
}

bool IsWarningStatus(int status) { return FuIsWarningStatus(status) != 0; }

// ---- loft sections ----
int ExtractEdgeChain(TAG_LIST* edges, TAG_LIST* chain, int flag, double tolerance) {
    return FuExtractEdgeChain(edges, chain, flag, tolerance);
}
int CheckBody(int body, int* faults) {
    int n = 0;
    GM_check_fault_t* f = nullptr;
    const int err = FuCheckBody(body, &n, &f);
    // Only the number of faults leaves this function, so the list itself is released here.
    if (f) GM_MEMORY_free(f);
    // The count is written on an error too, and is 0 if the check did not set it. Callers that
    // need only the status may pass null.
    if (faults) *faults = n;
    return err;
}
// ---- loft geometry: wires, sheets, chains, the hole fill ----
int EdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent) {
    return FuEdgeTangentAtVertex(edge, vertex, tangent);
}
int EdgeMakeWireBody(const std::vector<int>& edges, const GM_EDGE_make_wire_body_o_t& options, int* body,
                     GM_TOPOL_track_r_t* tracking) {
    return FuEdgeMakeWireBody(static_cast<int>(edges.size()), edges.data(), &options, body, tracking);
}
void JournalMakeWireInputs(const std::vector<int>& edges, const GM_EDGE_make_wire_body_o_t& options, const char* name) {
    FuJournalMakeWireInputs(static_cast<int>(edges.size()), edges.data(), &options, name);
}
int FaceMakeSheetBody(const std::vector<int>& faces, int* body) {
    return FuFaceMakeSheetBody(static_cast<int>(faces.size()), faces.data(), body);
}
int BodyFillHole(int sheet, const std::vector<int>& edges, double tolerance, const GM_BODY_fill_hole_o_t& options,
                 GM_track_r_t* tracking, int* status, int* newBody) {
    // Takes the utility's last output, which is not handed on to the caller.
    int reserved = 0;
    return FuBodyFillHole(sheet, static_cast<int>(edges.size()), edges.data(), tolerance, &options, tracking, status,
                          newBody, &reserved);
}
// ---- sheet-metal parts and thickening
int AskSideFaces(int side, int body, std::vector<int>& faces) {
    TAG_LIST list;
    FuAskSideFaces(side, body, &list);
    // Replaces the caller's list, unlike AskRelatedFaces, which adds to it.
    faces = TagsOf(list);
    return GM_ERR_OK;
}
double AskSheetThickness(int body) { return FuAskSheetThickness(body); }
int AskSheetSide(int face) { return FuAskSheetSide(face); }
int AskRelatedFaces(int face, int body, std::vector<int>& related) {
    TAG_LIST list;
    const int err = FuAskRelatedFaces(face, body, &list);
    // Appends without clearing, so a caller can gather the related faces of several faces in one
    // vector. Faces found twice are entered twice, and whatever is in the list is added even if
    // err is set.
    for (int f : TagsOf(list)) related.push_back(f);
    return err;
}
int SheetMetalFaceAttdef() {
    int attdef = 0;
    // Non-zero means success here, so the definition is returned only then and 0 stands for none.
    return FuAskSheetMetalAttdef(&attdef) ? attdef : 0;
}
int AskSheetMetalFaceData(int attrib, int* type, GTransform* first, GTransform* second) {
    // Null outputs are skipped, so a caller asks only for what it needs. The first failing query
    // ends the function; outputs filled before it keep their new values, so after an error they
    // may be a mix of old and new.
    if (type)
        if (int err = FuAskSheetMetalAttribType(attrib, type)) return err;
    if (first)
        if (int err = FuAskSheetMetalMatrix(attrib, first)) return err;
    if (second)
        if (int err = FuAskSheetMetalMatrix2(attrib, second)) return err;
    return GM_ERR_OK;
}
int SetSheetMetalSecondTransform(int attrib, const GTransform& t) { return FuSetSheetMetalTransform(attrib, &t, 1); }
int FaceOffsetTracked(const std::vector<int>& faces, const std::vector<double>& distances, double tolerance,
                      int* status, std::vector<TrackedChange>& changes) {
    changes.clear();
    // The utility receives a single count for both arrays, so faces[i] must have its distances[i].
    if (faces.size() != distances.size()) return GM_ERR_bad_argument;
    GM_track_r_t tracking{};
    const int err = FuFaceOffset2(static_cast<int>(faces.size()), faces.data(), distances.data(), tolerance, nullptr,
                                  &tracking, status);
    // Entries are read whatever err is. The zeroed record makes this loop run zero times if the
    // call filled nothing.
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        TrackedChange c;
        c.cls = e.cls;
        // A missing array leaves the vector empty, so a change can have originals without products
        // or the reverse.
        if (e.originals) c.originals.assign(e.originals, e.originals + e.n_originals);
        if (e.products) c.products.assign(e.products, e.products + e.n_products);
        changes.push_back(std::move(c));
    }
    // The entries point into this record, so it may be freed only after the loop has copied them
    // into changes.
    GM_track_r_f(&tracking);
    return err;
}
bool IsTaggableFace(int edge) { return FuIsTaggableFace(edge) != 0; }
// One attribute is enough, be it wall or bend. IsSheetMetalFace further down makes the same test,
// so a change to one belongs in both.
bool IsWallOrBendFace(int face) { return FuAskWallFaceAttrib(face) != 0 || FuAskBendFaceAttrib(face) != 0; }
int PrepareToolBody(int tool) { return FuPrepareToolBody(tool); }
int BodyThicken(int sheet, double front, double back, double tolerance, std::vector<int>& origins,
                std::vector<int>& faces) {
    int n = 0;
    KernelArray o, f;
    int err = FuBodyThicken(sheet, front, back, tolerance, nullptr, &n, o.As<int>(), f.As<int>());
    // Both arrays come under the one count n: entry i of origins goes with entry i of faces, and
    // neither list should be sorted or filtered alone. The same err is given to both calls, so
    // they are taken or refused together.
    TagsOf(err, n, o, origins);
    return TagsOf(err, n, f, faces);
}
void JournalThickenInputs(int sheet, double front, double back, double tolerance, const char* name) {
    // The journal receives the caller's name and, separately, the name of the kernel function.
    // JournalThickenResult takes a name too; pass the same one so that the two records can be
    // matched.
    FuJournalThickenInputs(sheet, front, back, tolerance, nullptr, name, "GM_BODY_thicken", nullptr);
}
void JournalThickenResult(int status, const char* name) { FuJournalThickenResult(status, name); }
// ---- blends and chamfers -----------------------------------------------------------

int AskEdgeConvexity(int edge, int* kind) { return FuAskEdgeConvexity(edge, kind); }
// The constructor opens the kernel-call bracket and the destructor closes it, so the bracket spans
// the object's lifetime and is closed on early returns as well. It must be a named local: an
// unnamed temporary would be destroyed at the end of its own statement, before the call it should
// cover.
KernelCallLabel::KernelCallLabel(const char* label) { FuBeginKernelCall(label); }
KernelCallLabel::~KernelCallLabel() { FuEndKernelCall(); }
int EdgeSetBlendChamfer(const std::vector<int>& edges, double range1, double range2,
                        const GM_EDGE_set_blend_chamfer_o_t& options, std::vector<int>& blended) {
    blended.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(FuEdgeSetBlendChamfer(static_cast<int>(edges.size()), edges.data(), range1, range2, nullptr,
                                        &options, &n, a.As<int>()),
                  n, a, blended);
}
int FaceMakeBlend(const std::vector<int>& left, const std::vector<int>& right, bool leftWall, bool rightWall,
                  const GM_FACE_make_blend_o_t& options, std::vector<int>& faces, int* status) {
    // Cleared first, so faces left from an earlier call cannot be mistaken for new ones. The left
    // and right lists go in with their own counts and need not be of equal length.
    faces.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(FuFaceMakeBlend(static_cast<int>(left.size()), left.data(), static_cast<int>(right.size()),
                                  right.data(), leftWall ? 1 : 0, rightWall ? 1 : 0, &options, &n, a.As<int>(), status),
                  n, a, faces);
}
int ValidateBody(int body, int* status) { return FuValidateBody(body, status); }
// ---- open profiles -------------------------------------------------------------------------
int MakeResultEntities(int profile, int* curve, const double interval[2], std::vector<int>& edges,
                       std::vector<int>* faces) {
    edges.clear();
    if (faces) faces->clear();
    int ne = 0, nf = 0;
    KernelArray e, f;
    // A curve that belongs to an edge stays with it; a free curve is consumed.
    int owners = 0;
    KernelArray ownerEdges;
    // Settled before the entities are made, because a consumed curve could no longer be asked for
    // its edges. If the enquiry fails, the curve counts as not free and the caller's tag is kept.
    const bool freeCurve =
        IsEntity(*curve) && GM_CURVE_ask_edges(*curve, &owners, ownerEdges.As<GM_tag_t>()) == GM_ERR_OK && owners == 0;
    // Without a faces vector both the face count and the face array go in as null, so the utility
    // is not asked for faces at all.
    const int err = FuMakeResultEntities(profile, *curve, interval, &ne, e.As<int>(), faces ? &nf : nullptr,
                                         faces ? f.As<int>() : nullptr);
    if (err) return err;
    // Reached only on success, so after an error the caller still has its curve tag. Zeroing the
    // tag stops the caller from using or deleting a curve that is gone.
    if (freeCurve) *curve = 0;
    // The pointer is tested along with the count, so a count without an array adds nothing. The
    // faces loop below also tests the optional vector first.
    for (int i = 0; i < ne && e.Get<int>(); ++i) edges.push_back(e.Get<int>()[i]);
    for (int i = 0; faces && i < nf && f.Get<int>(); ++i) faces->push_back(f.Get<int>()[i]);
    return GM_ERR_OK;
}
int FaceNormalAtPoint(int face, const tagGPosition& point, tagGUnitVector* normal) {
    return FuFaceNormalAtPoint(face, &point, normal);
}
bool IsPlanarFace(int face) { return FuIsPlanarFace(face) != 0; }
// ---- open-profile support face -------------------------------------------------------
int EdgeEndPositions(int edge, tagGPosition* start, tagGPosition* end) { return FuEdgeEndPositions(edge, start, end); }
bool IsLinearEdge(int edge) { return FuIsLinearEdge(edge) != 0; }
bool IsSheetMetalFace(int face) { return FuAskWallFaceAttrib(face) != 0 || FuAskBendFaceAttrib(face) != 0; }
// ---- from-to extrusions
BooleanOutcome BodyBoolean2Outcome(int target, int toolCount, int* tools, const GM_boolean_o10_t& options) {
    GM_track_r_t tracking{};
    GM_boolean_r_t report{};
    BooleanOutcome out;
    out.answer = FuBodyBoolean2(target, toolCount, tools, &options, &tracking, &report);
    out.status = report.status;
    // Both the count and the array are required, since reports[0] is read next.
    out.hasReport = report.n_reports > 0 && report.reports;
    if (out.hasReport) out.firstReport = report.reports[0].code;
    out.bodies = report.n_bodies;
    // A failure whose first report entry is 0 counts as done.
    const bool failed = out.status == GM_boolean_result_failed && !(out.hasReport && out.firstReport == 0);
    // Tools are cleared when their bodies have been used up. With answer GM_ERR_OK, status failed
    // and a first report code of 7, the tags stay with the caller; with a first code of 0 they are
    // zeroed. An accepted answer zeroes them whatever the status says.
    if (out.answer == GM_ERR_bool_accepted || (out.answer == GM_ERR_OK && !failed))
        for (int i = 0; i < toolCount; ++i) tools[i] = 0;
    // The outcome holds only plain values, with bodies being a count, so it stays valid after both
    // records are freed.
    GM_track_r_f(&tracking);
    GM_boolean_r_f(&report);
    return out;
}
int BodyBoolean2(int target, int toolCount, int* tools, const GM_boolean_o10_t& options) {
    const BooleanOutcome b = BodyBoolean2Outcome(target, toolCount, tools, options);
    // Folds the two levels of failure into one code: the call may answer GM_ERR_OK while its
    // report says the boolean failed. The first report code then becomes the result, or
    // GM_boolean_result_failed if there is no report. A first code of 0 comes back as 0, which
    // agrees with the tools having been cleared.
    if (b.answer == GM_ERR_OK && b.status == GM_boolean_result_failed)
        return b.hasReport ? b.firstReport : GM_boolean_result_failed;
    return b.answer;
}
int BodyBoolean2Tracked(int target, int toolCount, int* tools, const GM_boolean_o10_t& options,
                        std::multimap<int, int>& faceProducts) {
    faceProducts.clear();
    GM_track_r_t tracking{};
    GM_boolean_r_t report{};
    // Calls the utility itself instead of BodyBoolean2Outcome, because that function frees the
    // tracking record this one has to read.
    int err = FuBodyBoolean2(target, toolCount, tools, &options, &tracking, &report);
    // The same folding as in BodyBoolean2; the two must stay alike for callers to be able to
    // switch between them.
    if (err == GM_ERR_OK && report.status == GM_boolean_result_failed)
        err = report.n_reports > 0 && report.reports ? report.reports[0].code : GM_boolean_result_failed;
    // After the folding, err alone tells whether the boolean was done. On a failure the tools keep
    // their tags and faceProducts stays empty.
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
        for (int i = 0; i < toolCount; ++i) tools[i] = 0;
        for (int e = 0; e < tracking.n_entries; ++e) {
            const GM_track_entry_t& entry = tracking.entries[e];
            // Tracking also covers other classes of entity; only faces belong in the map.
            if (entry.cls != GM_CLASS_face) continue;
            // Every original is paired with every product of its entry, as the entry does not say
            // which came from which. One face split into three gives three pairs under one key;
            // two faces merged into one give one pair under each key. An entry without products
            // adds nothing, so a face that vanished has no key.
            for (int o = 0; o < entry.n_originals; ++o)
                for (int p = 0; p < entry.n_products; ++p)
                    faceProducts.emplace(entry.originals[o], entry.products[p]);
        }
    }
    // Runs on failure as well, since the records may have been filled before the boolean was
    // reported as failed.
    GM_track_r_f(&tracking);
    GM_boolean_r_f(&report);
    return err;
}
int AttachGroupAttribute(int entity, const void* data, int size, int partition) {
    return FuAttachGroupAttribute(entity, data, size, partition);
}
int RestoreBodyAttributes(int body, int partition, int* restored) {
    return FuRestoreBodyAttributes(body, partition, restored);
}
int AskGroupAttribute(int entity, std::vector<std::uint8_t>& data, int* partition) {
    return FuAskGroupAttribute(entity, &data, partition);
}
int AskLabelledEntities(int body, int label, std::vector<int>& entities) {
    entities.clear();
    TAG_LIST list;
    // The definition is looked up on every call and not checked here, unlike in SetLabel, so a
    // missing one reaches the utility as 0.
    int err = FuAskLabelledEntities(GetAttdef(Attdef::Label), body, label, &list);
    // On an error the caller gets the empty vector from above, never the labels of an earlier
    // query.
    if (err == GM_ERR_OK) entities = TagsOf(list);
    return err;
}
int AskLabelledEntity(int body, int label) { return FuAskLabelledEntity(GetAttdef(Attdef::Label), body, 1, &label); }

// ---- crown end treatment -----------------------------------------------------------
int ChainConnectedEdges(int edge, bool forward, TAG_LIST* candidates, TAG_LIST* chain) {
    return FuChainConnectedEdges(edge, forward ? 1 : 0, candidates, chain, 0, 0);
}
int ProjectPointOnEdge(int edge, const tagGPosition& point, double* parameter) {
    return FuProjectPointOnEdge(edge, &point, nullptr, parameter);
}
int MakeCrownSurface(const tagGPosition& start, const tagGUnitVector& crownNormal, const tagGUnitVector& direction,
                     const tagGPosition& end, double width, int sideCode, int secondCode, bool radiusKind,
                     double crownValue, bool takeoffKind, double secondValue, int* curve, GM_interval_t* interval) {
    FuCurveRecord record{};
    // Only a negative answer counts as a failure: *curve then becomes 0, while the interval is
    // copied either way from a record that started zeroed. Callers should test the sign, as
    // positive answers are passed on and come with a curve.
    const int r = FuMakeCrownSurface(&start, &crownNormal, &direction, &end, width, sideCode, secondCode,
                                     radiusKind ? 1 : 0, crownValue, takeoffKind ? 1 : 0, secondValue, &record);
    *curve = r < 0 ? 0 : record.curve;
    *interval = GM_interval_t{{record.interval[0], record.interval[1]}};
    return r;
}
int FaceReplaceSurfs3(const std::vector<int>& faces, const std::vector<int>& surfaces, const std::vector<char>& senses,
                      double tolerance, const GM_FACE_replace_surfs_o_t& options, GM_track_r_t* tracking,
                      GM_replace_r_t* results) {
    // The one count taken from faces covers all three arrays, so the caller must supply a surface
    // and a sense for each face. Nothing here compares the lengths, unlike in FaceOffsetTracked.
    return FuFaceReplaceSurfs3(static_cast<int>(faces.size()), faces.data(), surfaces.data(), senses.data(),
                               tolerance, &options, tracking, results);
}
// ---- sweeps (paths, helices, crown sheets) --------------------------------------------
int BodyMakeSwept(int profile, int path, int startVertex, const GM_swept_body_o_t& options, GM_swept_body_r_t* result) {
    return FuBodyMakeSwept(profile, path, startVertex, &options, result);
}
// Releases what BodyMakeSwept put into the result. The caller owns that record in between and must
// copy the tags it needs, and journal the result, before calling this.
int SweptBodyResultFree(GM_swept_body_r_t* result) { return GM_swept_body_r_f(result); }

// ---- sweep, helix and wire journals
void JournalWireInputs(const std::vector<int>& entities, const char* name) {
    FuJournalWireInputs(static_cast<int>(entities.size()), entities.data(), name);
}
void JournalLoftResult(int status, const GM_BODY_make_lofted_body_r_t* result, const char* name) {
    FuJournalLoftResult(status, result, name);
}
void JournalLoftInputs(const std::vector<int>& bodies, const std::vector<int>& starts, const void* options,
                       const char* name, const std::vector<int>& vertexCounts,
                       const std::vector<const int*>& vertices) {
    // The number of bodies is the only length passed, so starts, vertexCounts and vertices need
    // one entry per body. vertices holds raw pointers to the caller's arrays, and entry i must
    // offer at least vertexCounts[i] values for the duration of the call.
    FuJournalLoftInputs(static_cast<int>(bodies.size()), bodies.data(), starts.data(), options, name,
                        vertexCounts.data(), vertices.data());
}
void JournalSweepInputs(int profile, int path, int startVertex, int edge, const void* options, const char* name) {
    FuJournalSweepInputs(profile, path, startVertex, edge, options, name);
}
void JournalSweepResult(int status, const GM_swept_body_r_t* result, const char* name) {
    FuJournalSweepResult(status, result, name);
}
void JournalHelixInputs(int profile, const std::vector<int>& edges, const GM_axis1_t& axis, int hand,
                        const GM_interval_t& turns, double pitch, double spiral, double tolerance, const char* name) {
    FuJournalHelixInputs(&profile, static_cast<int>(edges.size()), edges.data(), &axis, hand, &turns, pitch, spiral,
                         tolerance, name);
}
void JournalHelixCurve(const std::vector<int>& bodies, double tolerance, const char* name) {
    FuJournalHelixCurve(static_cast<int>(bodies.size()), bodies.data(), tolerance, nullptr, name);
}
void JournalHelixSew(int status, const char* name) { FuJournalHelixSew(status, name); }

void JournalBooleanInputs(int target, const std::vector<int>& tools, const GM_boolean_o10_t& options,
                          const char* name) {
    FuJournalBooleanInputsN(&target, static_cast<int>(tools.size()), tools.data(), &options, name);
}

void JournalBooleanResult(int status, const char* name) { FuJournalBooleanResult(status, name); }

int MarkForNaming(int entity) { return FuMarkEntity(entity); }
// ---- holes and threads: attribute definitions ------------------------------------
int HoleAttdef() { return FuAskHoleAttdef(); }
int HoleAttdefAlt() { return FuAskHoleAttdefAlt(); }
int HoleAttdefOld1() { return FuAskHoleAttdefOld1(); }
int HoleAttdefOld2() { return FuAskHoleAttdefOld2(); }
// The definition comes back through the pointer and the returned int is the utility's own answer,
// whereas the hole lookups above return the definition itself. The two kinds must not be tested in
// the same way.
int ThreadAttdef(int* attdef) { return FuGetThreadAttdef(attdef, 0); }
int AskThreadTreatment(const std::vector<int>& attribs, char* has) {
    return FuAskThreadTreatment(static_cast<int>(attribs.size()), attribs.data(), has, 0);
}

int CopyLabel(int entity, int source) { return FuCopyLabel(entity, source); }
// Neither this nor CopyLabel passes an attribute definition, whereas SetLabel and the
// labelled-entity queries look up Attdef::Label first.
int AskCopyLabel(int entity, int* value) { return FuAskFaceLabel(entity, value); }
int ReleaseCopyLabels(int body) { return FuReleaseLabelData(body); }
int EdgeDirectionOnFace(int face, int edge, int vertex, tagGUnitVector* direction) {
    return FuEdgeDirectionOnFace(face, edge, vertex, direction);
}

}  // namespace pf
