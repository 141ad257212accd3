// The draft worker. Each face set is grouped with its parting references
// (faces paired with the references they turn about; on a two-sided draft
// the faces behind the parting geometry in one group, the others in a
// second) and each group is tapered by one kernel taper: the first along the
// draw direction D by the set's angle, the second along -D by its second
// angle. Faces the taper changed are named as modified by the feature;
// faces it made at a reference edge carrying a persistent-name token get the
// draft bound name ("DraftBndFunc") keyed by that token.
//
// The worker runs in the caller's partition and change bracket. Under debug
// flag 5 it writes a report of every taper ("taper<N>.Rep", body dumps, and a
// "FAILED" file) into the private diagnostics directory.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "extrude/Draft.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/TokenAttributes.h"

namespace {

// Returned for failures found by the worker itself, such as a missing argument, a non-finite angle
// or a failed naming call. Kernel errors pass through under their own codes, so a caller can tell
// the two kinds apart only by the value.
constexpr int kOwnFailure = 9999;
constexpr int kDebugDraftReport = 5;
// In radians. An angle at or below this makes JMTaperDraftFaces return success without calling the
// kernel, so a set whose second angle is 0 leaves its second group untouched.
constexpr double kMinAngle = 1e-11;
// Passed to the kernel wherever a B-surface is made to stand in for a face or another kind of
// surface, both for parting copies and for per-face references.
constexpr double kSurfaceCopyTolerance = 1e-11;
const char* const kBindFunction = "DraftBndFunc";

// Diagnostic state: one report per worker call, numbered across the process.
struct DraftReport {
    // Never reset, so the reports of one process get distinct names: the first is taper0, the next
    // taper1.
    int counter = 0;
    std::string reportName;  // "taper<N>.Rep"
    std::string baseName;    // "taper<N>"
    std::string dumpName;    // the current body dump
    // Gates all report output in JMTaperDraftFaces. The struct outlives a worker call, so the flag
    // must be set afresh at the start of each one.
    bool on = false;
} gReport;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut to 511 characters, because vsnprintf stops at the buffer size. Longer report
// text is therefore built by appending several short pieces.
std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The file is opened and closed on each call, so text written before a taper has already left the
// stream's buffer if the kernel call then goes wrong. If the file can't be opened, the text is
// dropped without an error.
void Append(const std::string& name, const std::string& text) {
    if (std::FILE* f = pf::AppendDiagnosticFile(name.c_str())) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// The option record of the draft tapers (step-156 edges as normal edges).
GM_FACE_taper_o_t TaperOptions(const std::vector<int>& normalEdges) {
    GM_FACE_taper_o_t o{};
    o.o_t_version = 7;
    o.merge_face = 1;
    o.check_fa_fa = GM_check_fa_fa_yes_c;
    o.n_tapered_edges = 0;
    o.tapered_edges = nullptr;
    o.n_normal_edges = static_cast<int>(normalEdges.size());
    o.normal_edges = normalEdges.empty() ? nullptr : normalEdges.data();
    o.method = GM_taper_method_isocline_c;
    o.reserved_double = 0.0;
    o.reserved_int = 0;
    o.token_a = GM_taper_token_a;
    o.token_b = GM_taper_token_b;
    o.token_c = GM_taper_token_c;
    return o;
}

// For an unlisted method the returned pointer refers to the caller's string, so it is valid only
// while that string lives and stays unchanged. The other results are literals.
const char* MethodName(int method, std::string& unknown) {
    switch (method) {
    case GM_taper_method_curve_c: return "GM_taper_method_curve_c";
    case GM_taper_method_surface_c: return "GM_taper_method_surface_c";
    case GM_taper_method_isocline_c: return "GM_taper_method_isocline_c";
    default: unknown = Format("unknown - numeric value is %d", method); return unknown.c_str();
    }
}

// Gives -1 when the query fails, so a report line still shows a place for that entity.
int Identifier(int entity) {
    int id = -1;
    if (pf::AskIdentifier(entity, &id) != GM_ERR_OK) id = -1;
    return id;
}

// The report's opening, written before the tapers.
void BeginReport(int body, const ExtentProfilePlane& plane, TAG_LIST& references, int kind, int split, int step) {
    // Set before the file is created. If creation fails, the function returns early but the flag
    // stays on, and the later body dumps and appends are still attempted.
    gReport.on = true;
    const std::string counter = Format("%d", gReport.counter++);
    gReport.baseName = "taper" + counter;
    gReport.reportName = gReport.baseName + ".Rep";
    gReport.dumpName = gReport.baseName;
    pf::TransmitDiagnosticBody(body, gReport.baseName);
    std::FILE* f = pf::CreateDiagnosticFile(gReport.reportName.c_str());
    if (!f) return;
    int major = 0, minor = 0, revision = 0;
    pf::SessionKernelVersion(&major, &minor, &revision);
    std::string t = "QUARRIX REFERENCE NUMBER : TR\n\n";
    t += Format("VORNAK DLL VERSION : %s\n\n", Format("%d.%d.%d", major, minor, revision).c_str());
    t += Format("VORNAK BASE BODY FILE NAME : %s.(kxt or kxt_txt)\n\n", gReport.baseName.c_str());
    t += "FEATURE : ADD DRAFT/TAPER\n\n";
    t += "FUNCTION NAME : GM_FACE_taper\n\n";
    t += "Type of parting geometry : ";
    if (kind == kPartingPlane) t += "From reference plane (the plane definition follows)";
    if (kind == kPartingSurface) t += "From Surface (dump of surface body follows)";
    if (kind == kPartingEdges) t += "From Edges (edge ids follows)";
    if (kind == kPartingCurve) t += "From Curve (imprinted edge ids follows)";
    t += "\n\n";
    if (split == kDraftSplit) t += "Split Draft case\n\n";
    if (step == kDraftStep || step == kDraftStepNormalEdges) t += "Step Draft case\n\n";
    // A step draft turns its faces about the plane even when the parting geometry is edges or a
    // curve, so the plane data is printed for those kinds too, and the parting ids follow in the
    // next block.
    if (kind == kPartingPlane || step == kDraftStep || step == kDraftStepNormalEdges) {
        t += "Reference Entity is a PLANE constructed with the following data. And this\n";
        t += "PLANE is used for all the faces to be drafted.\n";
        t += "\n";
        t += Format("PlaneSf.basis_set.location      : %.16f %.16f %.16f\n", plane.origin.x, plane.origin.y,
                    plane.origin.z);
        t += Format("PlaneSf.basis_set.axis          : %.16f %.16f %.16f\n", plane.normal.x, plane.normal.y,
                    plane.normal.z);
        t += Format("PlaneSf.basis_set.ref_direction :  %.16f %.16f %.16f\n\n", plane.xDirection.x,
                    plane.xDirection.y, plane.xDirection.z);
    }
    if (kind != kPartingPlane) {
        t += "Here are the Parting geometry entities. If the surface entities are more than one, \n";
        t += "those will be intersected with the faces to be drafted. \n";
        t += "The intersected curves will be imprinted on the faces and\n";
        t += "those edges will be used as reference entities for the draft api. The edge entities\n";
        t += "will directly used as reference entities for the draft api.\n\n";
        if (kind == kPartingSurface) {
            t += "In case of parting from surface, the surface is dumped in to a file. Here are the details \n";
            t += "Parting geometry entity's body file dump : ";
            const std::string surfName = gReport.baseName + "_Surf";
            int firstBody = 0;
            if (references.ValidCount() > 0 && pf::FaceAskBody(references[0], &firstBody) == GM_ERR_OK)
                pf::TransmitDiagnosticBody(firstBody, surfName);
            t += Format(" %s.(kxt or kxt_txt)\n", surfName.c_str());
            for (int i = 0; i < references.Count(); ++i) {
                int surface = references[i];
                if (!surface) continue;
                // A face is replaced by its underlying surface, while an entity that is already a
                // surface goes straight on. A reference that can't be read or dumped is skipped,
                // since a gap in the diagnostics must not stop the draft.
                if (pf::IsOfClass(surface, GM_CLASS_face) && pf::FaceAskSurface(surface, &surface) != GM_ERR_OK)
                    continue;
                pf::TempEntity copy;
                GM_uvbox_t box{};
                pf::TempEntity sheet;
                if (pf::Copy(surface, copy.Out()) != GM_ERR_OK || pf::SurfAskUvbox(copy.Tag(), &box) != GM_ERR_OK ||
                    pf::SurfMakeSheetBody(copy.Tag(), box, sheet.Out()) != GM_ERR_OK)
                    continue;
                const std::string name = Format("%s_Surf_%d", gReport.baseName.c_str(), i);
                if (i == 0) t += "Parting geometry indivisual dump files : ";
                pf::TransmitDiagnosticBody(sheet.Tag(), name);
                t += Format(" %s.(kxt or kxt_txt)", name.c_str());
            }
        } else {
            t += "Parting geometry Ids : ";
            for (int i = 0; i < references.Count(); ++i)
                if (references[i]) t += Format(" %d", Identifier(references[i]));
        }
        t += "\n\n";
    }
    std::fputs(t.c_str(), f);
    std::fclose(f);
}

// Runs before the kernel call, so the inputs are on file whatever the outcome; JMTaperDraftFaces
// appends the result afterwards. Faces and references are printed in the same order, so the n-th
// face id belongs to the n-th reference id.
void ReportTaper(const std::vector<int>& faces, const std::vector<int>& references, const double d[3], double angle,
                 double tolerance, const GM_FACE_taper_o_t& o) {
    std::string t = Format("To be drafted body transmit file name: %s.(kxt or kxt_txt)\n", gReport.dumpName.c_str());
    t += "This file contains the modifications (such as imprinting the edge or split faces)\n";
    t += "done on the base body before calling vornak function by Add draft.\n";
    t += "The following ids are valid in the above transmit file. Some of the reference\n";
    t += "ids can be zero because of created reference plane or surface doesn't have the vornak identifier.\n";
    t += "In case of parting from surface, the surface body is dumped as described above.\n\n";
    t += "Faces to Drafted Ids : ";
    for (int f : faces) t += Format(" %d", Identifier(f));
    t += "\n";
    t += "Reference Ids : ";
    for (int r : references) t += Format(" %d", Identifier(r));
    t += "\n\n";
    t += Format("\nIsoincline Direction : %.16f %.16f %.16f\n\n", d[0], d[1], d[2]);
    t += Format("Draft Angle in Radians : %.10f\n", angle);
    // For example, 0.0872664626 radians prints as 5.0000000000 degrees.
    t += Format("Draft Angle in Degrees : %.10f\n", angle * 180.0 / M_PI);
    t += Format("Tolerance : %.16f\n", tolerance);
    t += "Taper Options : \n";
    t += Format("\tversion : %d\n", o.o_t_version);
    t += o.merge_face ? "\tmerge_face : GM_LOGICAL_true\n" : "\tmerge_face : GM_LOGICAL_false\n";
    t += o.check_fa_fa == GM_check_fa_fa_no_c ? "\tcheck_fa_fa : GM_check_fa_fa_no_c\n"
                                              : "\tcheck_fa_fa : GM_check_fa_fa_yes_c\n";
    t += Format("\tNumber of Tapered Edges : %d\n", o.n_tapered_edges);
    if (o.n_tapered_edges > 0) {
        t += "\tTapered Edges :";
        for (int i = 0; i < o.n_tapered_edges; ++i) t += Format(" %d", Identifier(o.tapered_edges[i]));
        t += "\n\n";
    }
    t += Format("\tNumber of Normal Edges : %d\n", o.n_normal_edges);
    if (o.n_normal_edges > 0) {
        t += "\tNormal Edges :";
        for (int i = 0; i < o.n_normal_edges; ++i) t += Format(" %d", Identifier(o.normal_edges[i]));
        t += "\n\n";
    }
    std::string unknown;
    t += "\tmethod : ";
    t += MethodName(o.method, unknown);
    t += "\n\n";
    Append(gReport.reportName, t);
}

// Faces sharing an edge with the face.
std::vector<int> AdjacentFaces(int face) {
    std::vector<int> out;
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != GM_ERR_OK) return out;
    for (int e : edges) {
        std::vector<int> faces;
        if (pf::EdgeAskFaces(e, faces) != GM_ERR_OK) continue;
        for (int f : faces)
            if (f != face) out.push_back(f);
    }
    return out;
}

// Faces that already carry the draft bound name are kept out, so that they are not named a second
// time as modified. With withNeighbours set, the faces across each edge are recorded under the
// same rule.
void AddModified(int face, bool withNeighbours, TAG_LIST* modified, TAG_LIST* boundNamed) {
    if (!boundNamed->Contains(face)) modified->Add(face);
    if (!withNeighbours) return;
    for (int n : AdjacentFaces(face))
        if (!boundNamed->Contains(n)) modified->Add(n);
}

// A B-surface over the face's uv box (a temporary entity).
int BsurfOfFace(int face, int* bsurf) {
    int surface = 0;
    GM_uvbox_t box{};
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::FaceFindUvbox(face, &box)) return err;
    return pf::SurfMakeBsurf(surface, box, kSurfaceCopyTolerance, bsurf);
}

}  // namespace

// Two fixed bytes, then the token with its lowest byte first. Token 0x01020304 gives 1, 2, 4, 3,
// 2, 1. The shifts work on an unsigned value, so a negative token is well defined too: -1 gives
// four bytes of 255. Changing the layout would change the key under which faces are bound.
void DraftBoundNameKey(int token, unsigned char key[6]) {
    const auto u = static_cast<unsigned int>(token);
    key[0] = 1;
    key[1] = 2;
    key[2] = static_cast<unsigned char>(u & 0xff);
    key[3] = static_cast<unsigned char>((u >> 8) & 0xff);
    key[4] = static_cast<unsigned char>((u >> 16) & 0xff);
    key[5] = static_cast<unsigned char>((u >> 24) & 0xff);
}

// Decides whether a reference may be paired with a face. An edge counts only if it bounds that
// face, compared by tag. Any other class counts for whichever face is asked about, and so does an
// entity whose class can't be read.
bool IsDraftReferenceOfFace(int reference, int face) {
    int cls = 0;
    if (pf::AskClass(reference, &cls) != GM_ERR_OK || cls != GM_CLASS_edge) return true;
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != GM_ERR_OK) return false;
    for (int e : edges)
        if (e == reference) return true;
    return false;
}

// Returns 1 and names nothing when the edge has no token or the query fails, E_FAIL when naming
// fails, and otherwise the result of the naming call. Callers must therefore test for a negative
// value, not for nonzero.
HRESULT JMAttributeDraftFace(IUnknown* domain, int featureId, int face, int referenceEdge) {
    int token = 0, tagged = 0;
    // 0: the edge carries a token (the query answers 0 yes, 1 no, negative on error)
    if (JMAttributeHasTokenAttribute(referenceEdge, &token, &tagged) != 0) return 1;
    unsigned char key[6];
    DraftBoundNameKey(token, key);
    const HRESULT hr = pf::CreateBoundName(domain, face, kBindFunction, GUID_NULL, featureId, 6, key, 1,
                                           pf::GetOwningBody(face));
    return hr < 0 ? E_FAIL : hr;
}

// Null entries are skipped, so the output can be shorter than the input and the two lists need not
// match by index. On an error the function returns at once, with the copies made so far already in
// the output list.
int MakePartingSurfaceCopies(TAG_LIST* partingFaces, TAG_LIST* surfaces, bool keepPlanes) {
    if (!partingFaces || !surfaces) return kOwnFailure;
    for (int i = 0; i < partingFaces->Count(); ++i) {
        const int face = (*partingFaces)[i];
        if (!face) continue;
        int surface = face;
        if (pf::IsOfClass(face, GM_CLASS_face))
            if (int err = pf::FaceAskSurface(face, &surface)) return err;
        int cls = 0;
        if (int err = pf::AskClass(surface, &cls)) return err;
        int result = 0;
        // B-surfaces are copied as they are, and planes too if keepPlanes is set. Anything else
        // becomes a B-surface, bounded by the face's uv box when the input is a face and by the
        // surface's own box when it is not.
        if (cls == GM_CLASS_bsurf || (cls == GM_CLASS_plane && keepPlanes)) {
            if (int err = pf::Copy(surface, &result)) return err;
        } else if (pf::IsOfClass(face, GM_CLASS_face)) {
            if (int err = BsurfOfFace(face, &result)) return err;
        } else {
            GM_uvbox_t box{};
            if (int err = pf::SurfAskUvbox(surface, &box)) return err;
            if (int err = pf::SurfMakeBsurf(surface, box, kSurfaceCopyTolerance, &result)) return err;
        }
        surfaces->AddNoCheck(result);
    }
    return GM_ERR_OK;
}

// Builds two pairs of parallel lists: entry i of a face list turns about entry i of its reference
// list. A face with several references appears once for each. The output lists are cleared first.
// Entities created here go to temporaries, including those made before an error, and the caller
// must delete them only after the tapers have used them.
int JMGroupDraftFacesAndReferences(TAG_LIST* faces, TAG_LIST* parting, const ExtentProfilePlane* plane,
                                   int partingKind, int splitCode, int stepCode, int twoSided, int useFaceReferences,
                                   bool sideTestMode, TAG_LIST* firstFaces, TAG_LIST* firstReferences,
                                   TAG_LIST* secondFaces, TAG_LIST* secondReferences, TAG_LIST* temporaries) {
    (void)splitCode;
    (void)stepCode;
    if (!faces || !parting || !plane || !firstFaces || !firstReferences || !secondFaces || !secondReferences ||
        !temporaries)
        return kOwnFailure;
    firstFaces->Clear();
    firstReferences->Clear();
    secondFaces->Clear();
    secondReferences->Clear();
    temporaries->Clear();
    // Source surface to its copy, one map for each group. Faces of one group that share a parting
    // surface also share its copy, while the two groups get separate copies and so never hand the
    // same surface to both tapers.
    std::map<int, int> firstCopies, secondCopies;
    int curveCopied = 0;
    int firstInputFace = 0;
    for (int i = 0; i < faces->Count(); ++i) {
        const int face = (*faces)[i];
        if (!face) continue;
        if (!firstInputFace) firstInputFace = face;
        TAG_LIST refs, used, split;
        if (int err = JMGetPartingGeomList(face, parting, partingKind, twoSided, &refs, &used, &split, &curveCopied))
            return err;
        // Set by the caller when there are several parting surfaces: the face is then paired with
        // its whole reference list instead of the narrower one. The side test below reads refs in
        // either case.
        if (useFaceReferences) used = refs;
        // the references of this face in each group
        std::vector<int> firstCopy, secondCopy;
        for (int k = 0; k < used.Count(); ++k) {
            int entity = used[k];
            if (!entity) continue;
            if (pf::IsOfClass(entity, GM_CLASS_face)) {
                int bsurf = 0;
                if (int err = BsurfOfFace(entity, &bsurf)) return err;
                temporaries->Add(bsurf);
                entity = bsurf;
            }
            if (pf::IsSurface(entity)) {
                auto copyIn = [&](std::map<int, int>& copies, std::vector<int>& out) -> int {
                    auto it = copies.find(entity);
                    if (it == copies.end()) {
                        int copy = 0;
                        if (int err = pf::Copy(entity, &copy)) return err;
                        temporaries->Add(copy);
                        it = copies.emplace(entity, copy).first;
                    }
                    out.push_back(it->second);
                    return GM_ERR_OK;
                };
                if (int err = copyIn(firstCopies, firstCopy)) return err;
                // A one-sided draft never fills the second group, so no second copy is made.
                if (twoSided)
                    if (int err = copyIn(secondCopies, secondCopy)) return err;
            } else {
                // Passed on uncopied. An edge is later matched to its face by tag in
                // IsDraftReferenceOfFace, and a copy would match no face.
                firstCopy.push_back(entity);
                secondCopy.push_back(entity);
            }
        }
        // With nothing to turn about, the face is left out of both groups, and its split pieces
        // with it.
        if (used.IsEmpty()) continue;
        // Adds one entry to both lists for each reference that fits, so their indices stay in
        // step. Given a surface copy and an edge that does not bound f, only the pair of f and the
        // surface is added. AddNoCheck matters here: dropping a repeated face or reference from
        // one list would shift all later pairs.
        auto pair = [](int f, const std::vector<int>& copies, TAG_LIST* groupFaces, TAG_LIST* groupRefs) {
            for (int c : copies)
                if (IsDraftReferenceOfFace(c, f)) {
                    groupFaces->AddNoCheck(f);
                    groupRefs->AddNoCheck(c);
                }
        };
        // A nonzero answer from the side test puts the face in the first group, which is tapered
        // along the draw direction. A one-sided draft skips the test and uses the first group
        // throughout.
        const bool first = !twoSided || IsFaceOnReverseSide(sideTestMode, face, &refs, plane) != 0;
        if (first)
            pair(face, firstCopy, firstFaces, firstReferences);
        else
            pair(face, secondCopy, secondFaces, secondReferences);
        // Each piece is tested for its own side, as the pieces of one split face can lie on
        // opposite sides of the parting geometry. They reuse the references collected for the
        // parent face.
        for (int k = 0; k < split.Count(); ++k) {
            const int piece = split[k];
            if (!piece) continue;
            if (twoSided && IsFaceOnReverseSide(sideTestMode, piece, &refs, plane) == 0)
                pair(piece, secondCopy, secondFaces, secondReferences);
            else
                pair(piece, firstCopy, firstFaces, firstReferences);
        }
    }
    if (curveCopied && firstInputFace) {
        int body = 0;
        if (pf::FaceAskBody(firstInputFace, &body) == GM_ERR_OK) pf::BodyShareGeom(body);
    }
    return GM_ERR_OK;
}

// Tapers one group with a single kernel call, then sorts the faces from the tracking record into
// modified and boundNamed. Both lists grow across calls: a face bound in an earlier group stays
// out of modified in later ones. Reference tokens must still be on the edges at this point, since
// the naming looks them up.
int JMTaperDraftFaces(TAG_LIST* faces, IUnknown* domain, int featureId, int stepCode, const double direction[3],
                      double angle, TAG_LIST* references, unsigned int draftLevel, TAG_LIST* modified,
                      TAG_LIST* boundNamed) {
    if (!faces || !references || !modified || !boundNamed || !direction) return kOwnFailure;
    // Levels 0 and 1 use 1e-5; level 2 and above use 1e-6.
    const double tolerance = draftLevel > 1 ? 1e-6 : 1e-5;
    // Written as a negated comparison so that NaN, zero and negative angles all end here. Nothing
    // to taper counts as success.
    if (faces->ValidCount() == 0 || !(angle > kMinAngle)) return GM_ERR_OK;
    const bool level0 = draftLevel == 0;
    // face i with reference i
    std::vector<int> faceArray, refArray, normalEdges;
    // Stops at the shorter list. A null on either side drops the whole pair, which keeps faceArray
    // and refArray aligned.
    for (int i = 0; i < faces->Count() && i < references->Count(); ++i) {
        const int f = (*faces)[i], r = (*references)[i];
        if (!f || !r) continue;
        // In this step mode an edge is not a turning reference but a normal edge in the taper
        // options, listed once however many faces share it. The face itself enters through its
        // pair with the parting plane. Pairs (f1,e1), (f1,p), (f2,e1), (f2,p) give faces f1, f2,
        // references p, p and the single normal edge e1.
        if (stepCode == kDraftStepNormalEdges && pf::IsOfClass(r, GM_CLASS_edge)) {
            bool seen = false;
            for (int e : normalEdges) seen = seen || e == r;
            if (!seen) normalEdges.push_back(r);
            continue;
        }
        // Only the first non-edge reference of a face is kept, so each face is tapered once in
        // this mode.
        if (stepCode == kDraftStepNormalEdges) {
            bool listed = false;
            for (int g : faceArray) listed = listed || g == f;
            if (listed) continue;
        }
        faceArray.push_back(f);
        refArray.push_back(r);
    }
    if (faceArray.empty()) return GM_ERR_OK;
    const GM_FACE_taper_o_t options = TaperOptions(normalEdges);
    if (gReport.on) {
        int body = 0;
        // Dumped just before the taper, so the file holds the body with its imprints and splits,
        // and the ids in the report refer to that state.
        if (pf::FaceAskBody(faceArray.front(), &body) == GM_ERR_OK) pf::TransmitDiagnosticBody(body, gReport.dumpName);
        ReportTaper(faceArray, refArray, direction, angle, tolerance, options);
    }
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    const tagGUnitVector d{direction[0], direction[1], direction[2]};
    int err = pf::FaceTaper(faceArray, refArray, d, angle, tolerance, options, &tracking, &report);
    if (gReport.on) {
        if (err == GM_ERR_OK && report.status == GM_replace_done) {
            Append(gReport.reportName, "Draft/Taper SUCCEESS\n\n");
        } else {
            Append(gReport.reportName,
                   Format("Draft/Taper FAILED with ERROR code : %d, GM_TOPOL_local_r_t.status : %d\n\n", err,
                          report.status));
            Append(gReport.reportName + "FAILED",
                   Format("Draft failed with Error : %d, GM_TOPOL_local_r_t.status : %d\n\n", err, report.status));
        }
    }
    // The call can return no error and still report a status other than done. That status then
    // becomes the error code, so callers need to test only one value.
    if (err == GM_ERR_OK && report.status != GM_replace_done) err = report.status;
    if (err != GM_ERR_OK) {
        pf::FreeTrack(&tracking);
        return err;
    }
    // Normal edges are included because a face created at one of them is named from its token just
    // like a face created at a turning reference.
    TAG_LIST referenceList;
    for (int r : refArray) referenceList.Add(r);
    for (int e : normalEdges) referenceList.Add(e);
    for (int i = 0; i < tracking.n_entries && err == GM_ERR_OK; ++i) {
        const GM_track_entry_t& t = tracking.entries[i];
        if (t.cls != GM_CLASS_face) continue;
        if (t.track == GM_track_modified || t.track == GM_track_split || t.track == GM_track_merged) {
            for (int k = 0; k < t.n_products; ++k)
                if (!boundNamed->Contains(t.products[k])) AddModified(t.products[k], level0, modified, boundNamed);
        } else if (t.track == GM_track_created) {
            for (int k = 0; k < t.n_products && err == GM_ERR_OK; ++k) {
                const int face = t.products[k];
                // A created face that already has a name keeps it and is only recorded as
                // modified; it gets no bound name.
                if (pf::IsNamed(face)) {
                    modified->Add(face);
                    continue;
                }
                if (boundNamed->Contains(face)) continue;
                // The first original that is both a reference of this taper and a token carrier
                // gives the face its name, and the rest are not looked at. The order of originals
                // in the tracking record therefore decides between several candidates.
                for (int o = 0; o < t.n_originals; ++o) {
                    const int origin = t.originals[o];
                    int token = 0, tagged = 0;
                    if (!referenceList.Contains(origin) || JMAttributeHasTokenAttribute(origin, &token, &tagged) != 0)
                        continue;
                    // Setting err also ends the two outer loops through their conditions, so
                    // control still reaches the FreeTrack call below.
                    if (JMAttributeDraftFace(domain, featureId, face, origin) < 0) {
                        err = kOwnFailure;
                        break;
                    }
                    boundNamed->Add(face);
                    if (level0)
                        for (int n : AdjacentFaces(face))
                            if (!boundNamed->Contains(n)) modified->Add(n);
                    break;
                }
            }
        }
    }
    pf::FreeTrack(&tracking);
    if (err != GM_ERR_OK) return err;
    // The input faces are recorded as well, so they count as modified even if the tracking record
    // doesn't mention them. At level 0 their neighbours follow.
    for (int f : faceArray) AddModified(f, level0, modified, boundNamed);
    return GM_ERR_OK;
}

// Checks the input, fixes the draw direction and the references, then groups and tapers set by
// set. Naming and cleanup wait until all sets have succeeded. On failure the faces already tapered
// stay as they are and nothing is added to modifiedOut, so undoing the geometry is up to the
// caller.
int JMApplyDraftToFaces(IUnknown* domain, int body, int setCount, DraftFaceSet* sets, const ExtentProfilePlane* plane,
                        int directionMode, TAG_LIST* parting, int partingKind, int splitCode, int stepCode,
                        int featureId, int reverse, unsigned int draftLevel, TAG_LIST* modifiedOut) {
    if (setCount <= 0 || !sets || !plane) return kOwnFailure;
    for (int i = 0; i < setCount; ++i)
        if (!std::isfinite(sets[i].angle) || !std::isfinite(sets[i].secondAngle)) return kOwnFailure;
    double d[3] = {plane->normal.x, plane->normal.y, plane->normal.z};
    // The two flips are independent and cancel out. With normal (0,0,1), mode 1 gives (0,0,1) and
    // any other mode gives (0,0,-1); a nonzero reverse turns either result round once more.
    if (directionMode != 1)
        for (double& c : d) c = -c;
    if (reverse)
        for (double& c : d) c = -c;
    const double minusD[3] = {-d[0], -d[1], -d[2]};
    bool twoSided = splitCode == kDraftSplit || stepCode == kDraftStep || stepCode == kDraftStepNormalEdges;
    bool useFaceReferences = false;
    TAG_LIST references;
    if (parting) references = *parting;
    references.Purge();
    TAG_LIST temporaries;  // every kernel entity the worker made
    pf::TempEntity partingPlane;
    // A step draft that parts at edges or a curve needs the plane as well as the edges, so the
    // plane is added to the list. With a parting plane the list is cleared first and the plane
    // stands alone.
    const bool stepWithEdges =
        (stepCode == kDraftStep || stepCode == kDraftStepNormalEdges) &&
        (partingKind == kPartingEdges || partingKind == kPartingCurve);
    if (partingKind == kPartingPlane || stepWithEdges) {
        if (int err = pf::PlaneCreate(plane->origin, plane->normal, plane->xDirection, partingPlane.Out())) return err;
        if (partingKind == kPartingPlane) references.Clear();
        references.AddNoCheck(partingPlane.Tag());
    }
    if (partingKind == kPartingSurface) {
        // A single surface is replaced by a private copy, which is released at the end of the
        // function. Level 4 and above keep a plane as a plane instead of turning it into a
        // B-surface.
        if (references.ValidCount() == 1) {
            TAG_LIST copies;
            if (int err = MakePartingSurfaceCopies(&references, &copies, draftLevel > 3)) return err;
            references = copies;
            temporaries.AddList(copies);
        }
        // Several parting surfaces force a two-sided draft, whatever the split and step codes say.
        // The second angle of each set then applies even if no split was asked for.
        if (references.ValidCount() > 1) {
            twoSided = true;
            useFaceReferences = true;
        }
    }
    // Cleared first because the state is global: after a reported call, a later one with the debug
    // flag off would otherwise go on writing under the old report's name.
    gReport.on = false;
    if (pf::DebugFlag(kDebugDraftReport)) BeginReport(body, *plane, references, partingKind, splitCode, stepCode);

    TAG_LIST modified, boundNamed;
    int err = GM_ERR_OK;
    for (int i = 0; i < setCount && err == GM_ERR_OK; ++i) {
        // Gives each taper its own dump: in report 3, set 0 writes taper3_0 for the first group
        // and taper3_0_1 for the second.
        if (gReport.on) gReport.dumpName = Format("%s_%d", gReport.baseName.c_str(), i);
        TAG_LIST firstFaces, firstRefs, secondFaces, secondRefs, setTemporaries;
        err = JMGroupDraftFacesAndReferences(&sets[i].faces, &references, plane, partingKind, splitCode, stepCode,
                                             twoSided ? 1 : 0, useFaceReferences ? 1 : 0, draftLevel > 2, &firstFaces,
                                             &firstRefs, &secondFaces, &secondRefs, &setTemporaries);
        if (err == GM_ERR_OK)
            err = JMTaperDraftFaces(&firstFaces, domain, featureId, stepCode, d, sets[i].angle, &firstRefs,
                                    draftLevel, &modified, &boundNamed);
        if (err == GM_ERR_OK && twoSided) {
            if (gReport.on) gReport.dumpName = Format("%s_%d_1", gReport.baseName.c_str(), i);
            err = JMTaperDraftFaces(&secondFaces, domain, featureId, stepCode, minusD, sets[i].secondAngle,
                                    &secondRefs, draftLevel, &modified, &boundNamed);
        }
        // Runs after a failure too, and only after both tapers, because their reference lists hold
        // these entities.
        for (int k = 0; k < setTemporaries.Count(); ++k) pf::DeleteIfAlive(setTemporaries[k]);
    }
    if (err == GM_ERR_OK) {
        // Naming waits for the last set because a later taper can delete a face recorded earlier
        // or give it a bound name. Both cases are filtered out here.
        for (int k = 0; k < modified.Count() && err == GM_ERR_OK; ++k) {
            const int face = modified[k];
            if (!face || boundNamed.Contains(face) || !pf::IsEntity(face)) continue;
            if (pf::NameModifiedFace(domain, face, face, featureId, 1, pf::GetOwningBody(face)) < 0) err = kOwnFailure;
        }
    }
    if (err == GM_ERR_OK) {
        // Done only when all tapers are over, since JMTaperDraftFaces reads tokens to name the
        // faces of each set.
        for (int k = 0; k < boundNamed.Count(); ++k)
            if (boundNamed[k]) JMDeleteTemporaryAttributeTokens(boundNamed[k]);
        // redundant edges of the modified faces go (the kernel cleans the
        // whole body of an edge, so once per body); errors are ignored
        TAG_LIST cleaned;
        for (int k = 0; k < modified.Count(); ++k) {
            const int face = modified[k];
            int owner = 0;
            // Cleaning one body can remove faces that come later in the list, so each tag is
            // checked again before its owner is asked for.
            if (!face || !pf::IsEntity(face) || pf::FaceAskBody(face, &owner) != GM_ERR_OK) continue;
            if (cleaned.Contains(owner)) continue;
            cleaned.Add(owner);
            pf::TopolDeleteRedundant(owner);
        }
        if (modifiedOut) modifiedOut->AddList(modified);
    }
    // Reached on success and on failure alike; the loops above end through err instead of
    // returning, so that this release is not skipped.
    for (int k = 0; k < temporaries.Count(); ++k) pf::DeleteIfAlive(temporaries[k]);
    return err;
}
