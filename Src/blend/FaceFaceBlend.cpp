// One face-face blend of the advanced blend: the kernel's blend options from
// the radius, constraint edges, option word and version; a first attempt
// with the walls free and, when that fails, a second with both walls
// attached; then checks, names and tidying of the new faces and persistent
// names for their edges. The report goes, under debug flag 5 only, to the
// private diagnostics directory.

#include "blend/AdvancedBlends.h"
#include "blend/BlendNaming.h"
#include "blend/Rounds.h"

#include "frame/DebugReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Passed to pf::ReportError as the file name with each failure that goes through reported().
constexpr const char* kFile = "Advblend";

// Flags are addressed by bit number, lowest first, so n must stay below 32: for the word 9, bits 0
// and 3 are set.
bool bit(unsigned word, int n) { return (word >> n) & 1u; }

// The overload is picked by the argument's type, so the format must hold exactly one conversion of
// that type: a floating one here, an integer one in the overload below. Text that does not fit the
// buffer is cut off, not overrun.
std::string formatted(const char* fmt, double v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}
std::string formatted(const char* fmt, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The face-face blend report of one call: "FFBlend<n>.Rep".
BlendReportFile FaceFaceReport(int body) {
    // One counter serves the whole process, and it is atomic because blends on several threads may
    // draw from it at once.
    static std::atomic<int> counter{0};
    return BlendReportFile("FFBlend", "FACE FACE BLEND", "Face-Face Blend", {body}, counter);
}

// Lists the identifiers of n tags, separated by spaces. A tag whose identifier cannot be read
// still takes its place as -1, so the length and order of the printed list match the input.
std::string identifiers(int n, const int* tags) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        int id = -1;
        if (pf::AskIdentifier(tags[i], &id) != GM_ERR_OK) id = -1;
        s += formatted("%d ", id);
    }
    return s;
}

// Hands hr back unchanged, so a caller can report and return in one expression. Success codes pass
// through without a report, which is why it can also wrap a final result.
HRESULT reported(HRESULT hr, const char* fn, int line) {
    if (FAILED(hr)) pf::ReportError(hr, nullptr, kFile, line, fn);
    return hr;
}

// The tolerance is absolute, in parameter units, and does not scale with the size of the face's
// box.
bool near(double a, double b) { return std::abs(a - b) <= 1e-8; }

}  // namespace

// Translates the option word and version into kernel options without calling the kernel. The edge
// arrays are referenced, not copied, so they must outlive the returned structure. The layers are
// order dependent: defaults first, then the cross-section case, which may move the radius and drop
// the constraints, then the constraint lists.
GM_FACE_make_blend_o_t FaceFaceBlendOptions(double radius, int nCliff, const int* cliffEdges, int nHold,
                                            const int* holdEdges, unsigned version, unsigned options,
                                            double shapeValue) {
    GM_FACE_make_blend_o_t o{};
    o.o_t_version = 13;
    // Bits 3 and 4 count only when bit 0 is set; without it the blend is trimmed to the walls and
    // attached to them. With bit 0, the word 1 gives trim to faces with detached walls, 9 gives
    // trim to faces with attached walls, and 17 gives trim to walls with detached walls.
    o.trim = bit(options, 0) ? (bit(options, 4) ? GM_blend_trim_to_walls_c : GM_blend_trim_to_faces_c)
                             : GM_blend_trim_to_walls_c;
    o.walls = bit(options, 0) ? (bit(options, 3) ? GM_blend_walls_attach_c : GM_blend_walls_detach_c)
                              : GM_blend_walls_attach_c;
    o.token_12 = GM_blend_face_token_12_c;
    o.radius = radius;
    for (GM_blend_xsection_t& s : o.sub) {
        s = GM_blend_xsection_t{};
        s.word_2 = 1;
        s.token = GM_blend_xsection_token_c;
    }
    o.shape_1 = 0.0;
    o.shape_2 = 1.0;
    o.cross_section = GM_blend_xsection_circular_c;
    o.shape_3 = 1.0;
    o.token_variable = GM_blend_variable_points_c;
    // Cross-section bits 5, 7, 6, 9 and 11 in that order: the first set one applies.
    int which = -1;
    // The list order is the precedence, not the bit order. With bits 5 and 7 both set (word 160)
    // the loop stops at 5, so the section is conic and the chamfer case is never reached. With
    // none set, which stays -1 and the circular section remains.
    for (int b : {5, 7, 6, 9, 11})
        if (bit(options, b)) {
            which = b;
            break;
        }
    bool constrained = true;
    // For sections described by shape values alone, the radius moves to shape_1 and the radius
    // field is cleared. Radius 5 with shapeValue 0.5 becomes radius 0, shape_1 5, shape_2 0.5.
    // Clearing constrained also keeps the cliff and hold edges out of the options.
    auto shapeOnly = [&] {
        o.radius = 0.0;
        o.shape_1 = radius;
        o.shape_2 = shapeValue;
        constrained = false;
    };
    switch (which) {
        case 5: o.cross_section = GM_blend_xsection_conic_c; shapeOnly(); break;
        // The chamfer section keeps the radius and the edge constraints; shapeValue replaces only
        // the default 1.0 in shape_3.
        case 7: o.cross_section = GM_blend_xsection_chamfer_c; o.shape_3 = shapeValue; break;
        case 6: o.cross_section = GM_blend_xsection_curvature_c; break;
        // Same section as bit 6, but here the radius becomes a shape value and the edge
        // constraints are dropped.
        case 9: o.cross_section = GM_blend_xsection_curvature_c; shapeOnly(); break;
        // The section stays circular; only the radius, the shape values and the constraints
        // change.
        case 11: shapeOnly(); break;
        default: break;
    }
    // When this is skipped, the counts stay zero and the pointers null from the initialisation of
    // o.
    if (constrained) {
        o.n_cliff_edges = nCliff;
        o.cliff_edges = nCliff > 0 ? cliffEdges : nullptr;
        // Hold edges go into one of two lists, never both. The second needs version 5 or later as
        // well as bit 12; an older version ignores the bit and uses the first list.
        if (version >= 5 && bit(options, 12)) {
            o.n_tangent_edges_2 = nHold;
            o.tangent_edges_2 = nHold > 0 ? holdEdges : nullptr;
        } else {
            o.n_tangent_edges = nHold;
            o.tangent_edges = nHold > 0 ? holdEdges : nullptr;
        }
    }
    o.token_a = GM_blend_face_token_a_c;
    o.token_b = GM_blend_face_token_b_c;
    o.tolerance = 1e-5;
    o.have_help_point = 0;
    o.multiple = 1;
    o.propagate = GM_blend_propagate_yes_c;
    o.notch = 1;
    o.local_check = 0;
    o.token_c = GM_blend_shared_token_1_c;
    o.token_d = GM_blend_shared_token_2_c;
    o.token_e = GM_blend_shared_token_3_c;
    // The versions fall into bands: up to 1, 2 to 3, 4 to 8, and 9 onwards. The update token
    // switches at 4, so version 3 gets the version 3 token with the old update token, while
    // version 4 gets the version 8 token with the newer one. Moving a limit changes how existing
    // features of that version are blended.
    o.token_version = version <= 1   ? GM_blend_face_version_1_c
                      : version <= 3 ? GM_blend_face_version_3_c
                      : version <= 8 ? GM_blend_face_version_8_c
                                     : GM_blend_face_version_9_c;
    o.token_update = version < 4 ? GM_blend_update_token_old_c : GM_blend_update_token_c;
    o.token_f = GM_blend_face_token_f_c;
    o.token_g = GM_blend_token_g_old_c;
    return o;
}

// Meant for two failed attempts. A wall status from the second one concerns the attached walls
// that only the retry forced, so the first status is returned instead; any other second status
// replaces the first.
int FaceFaceBlendRetryStatus(int firstStatus, int secondStatus) {
    if (secondStatus == GM_blend_status_wall_left_c || secondStatus == GM_blend_status_wall_right_c ||
        secondStatus == GM_blend_status_wall_both_c)
        return firstStatus;
    return secondStatus;
}

// Names one edge from the tokens of other entities. The moniker table update has to come first,
// because the loop then expects a token on every nonzero entity and gives up at the first one
// without. Tokens are gathered in list order and handed over together.
HRESULT l_TokenizeEdgesAndNameThisEdge(IUnknown* feature, IUnknown* monikerTable, TAG_LIST* entities, int edge,
                                       IUnknown* domain, int featureId, int fromSources) {
    static const char* const kFn = "l_TokenizeEdgesAndNameThisEdge";
    HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(monikerTable, feature, domain, entities);
    if (FAILED(hr)) return reported(hr, kFn, __LINE__);
    std::vector<int> tokens;
    for (int i = 0; i < entities->Count(); ++i) {
        const int e = (*entities)[i];
        if (!e) continue;
        int token = 0;
        const int st = JMAttributeHasTokenAttribute(e, &token, nullptr);
        // Status 1 is turned into E_FAIL because, read as an HRESULT, 1 is a success code: the
        // caller would take the edge as named and reported() would stay silent.
        if (st != 0) return reported(st == 1 ? E_FAIL : st, kFn, __LINE__);
        tokens.push_back(token);
    }
    hr = l_CreateTokenBasedAttribute(domain, edge, featureId, fromSources != 0, &tokens);
    return reported(hr, kFn, __LINE__);
}

// Finds which side of the face's parameter box a fin runs along. Returns 1 with *v telling whether
// the constant parameter is v and *max whether it lies at the upper end; on 0 the outputs must not
// be used. For a face box of u 0 to 2 and v 0 to 1, a fin box of u 2 to 2 and v 0 to 1 gives v
// false and max true; at u 1 it matches neither end and gives 0.
int FaceFaceEdgeBoxName(const GM_uvbox_t& fin, const GM_uvbox_t& face, bool* v, bool* max) {
    const double bu0 = fin.param[0], bv0 = fin.param[1], bu1 = fin.param[2], bv1 = fin.param[3];
    const double gu0 = face.param[0], gv0 = face.param[1], gu1 = face.param[2], gv1 = face.param[3];
    // Constant u is tested first, so a box that shrinks to a point in both directions is judged by
    // its u value alone.
    if (near(bu0, bu1)) {
        *v = false;
        if (near(bu1, gu1)) *max = true;
        else if (near(bu1, gu0)) *max = false;
        else return 0;
        return 1;
    }
    if (!near(bv1, bv0)) return 0;
    *v = true;
    if (near(bv0, gv1)) *max = true;
    else if (near(bv0, gv0)) *max = false;
    else return 0;
    return 1;
}

// Returns 0 on success; otherwise the number may be a kernel error, a blend status or an HRESULT,
// so callers should test it against 0 and not with FAILED. *rollbackMark is set only once step 5
// is reached; earlier returns leave it untouched.
int JMSetAndFixFaceFaceBlendAttributes(IUnknown* domain, IUnknown* feature, int nLeft, const int* leftFaces,
                                       int nRight, const int* rightFaces, double radius, int nCliff,
                                       const int* cliffEdges, int nHold, const int* holdEdges, int body,
                                       int featureId, int* warning, TAG_LIST* newFaces, TAG_LIST* resultBodies,
                                       int* rollbackMark, unsigned int version, unsigned int options,
                                       double shapeValue) {
    static const char* const kFn = "JMSetAndFixFaceFaceBlendAttributes";
    // 1. Naming mode: the entities the new edges may lie on, the moniker table.
    const bool naming = pf::BodyNamingMode(domain, body);
    // Filled only in naming mode, and before the blend, while the input faces are still as the
    // caller passed them.
    std::vector<int> collected;
    ComPtr<IUnknown> table;
    if (naming) {
        for (int i = 0; i < nLeft; ++i) pf::CollectBlendEntities(leftFaces[i], collected);
        for (int i = 0; i < nRight; ++i) pf::CollectBlendEntities(rightFaces[i], collected);
        HRESULT hr = QX_GetMonikerTableForTheGivenFeature(domain, feature, table.ReleaseAndGetAddressOf());
        // A success code without a table counts as a failure, because the naming steps at the end
        // rely on the table.
        if (SUCCEEDED(hr) && !table) hr = E_POINTER;
        if (FAILED(hr)) return reported(hr, kFn, __LINE__);
    }

    // 2. Body naming mode: the copied bodies are named; walls from the word.
    const bool bodyNaming = bit(options, 0);
    bool leftWall = false, rightWall = false;
    if (bodyNaming) {
        // The first face stands for its whole side. Copies are named only when both sides have a
        // body and the two differ.
        const int bl = nLeft > 0 ? pf::GetOwningBody(leftFaces[0]) : 0;
        const int br = nRight > 0 ? pf::GetOwningBody(rightFaces[0]) : 0;
        if (bl && br && bl != br)
            for (int b : {bl, br})
                if (HRESULT hr = pf::NameCopiedBody(b, domain, featureId); FAILED(hr)) return reported(hr, kFn, __LINE__);
        // Bits 1 and 2 matter only together with bit 0; otherwise both walls stay free for the
        // first attempt.
        leftWall = bit(options, 1);
        rightWall = bit(options, 2);
    }

    // 3. Options.
    const GM_FACE_make_blend_o_t o =
        FaceFaceBlendOptions(radius, nCliff, cliffEdges, nHold, holdEdges, version, options, shapeValue);

    // 4. Report.
    const BlendReportFile report = FaceFaceReport(body);
    {
        std::string t = "Left Face Ids  : " + identifiers(nLeft, leftFaces) + "\nRight Face Ids : " +
                        identifiers(nRight, rightFaces) + "\n";
        t += "Left Wall Flag  : FALSE\nRight Wall Flag : FALSE\nBlendOptions : \n";
        t += "    pkBlendOptions.trim = GM_blend_trim_to_walls_c\n    pkBlendOptions.walls = GM_blend_walls_attach_c\n";
        t += formatted("    pkBlendOptions.shape.radius = %.16f\n", radius);
        t += formatted("    pkBlendOptions.tolerance = %.16f\n", 1e-5);
        t += formatted("    pkBlendOptions.constraints.cliff_edges : length = %d\n", nCliff);
        if (nCliff > 0) t += "    pkBlendOptions.constraints.cliff_edges : " + identifiers(nCliff, cliffEdges) + "\n";
        t += formatted("    pkBlendOptions.constraints.tangent_edges : length = %d\n", nHold);
        if (nHold > 0) t += "    pkBlendOptions.constraints.tangent_edges : " + identifiers(nHold, holdEdges) + "\n";
        t += "    pkBlendOptions.have_help_point = GM_LOGICAL_false\n    pkBlendOptions.multiple = GM_LOGICAL_true\n";
        t += "    pkBlendOptions.propagate = GM_blend_propagate_yes_c\n    pkBlendOptions.notch = GM_LOGICAL_true\n";
        t += "    pkBlendOptions.local_check = GM_LOGICAL_false\n";
        if (nCliff > 0) t += "Constraints Cliff Edges Info : \n" + identifiers(nCliff, cliffEdges);
        if (nHold > 0) t += "Constraints Tangent Edges Info : \n" + identifiers(nHold, holdEdges);
        report.Append(t);
    }

    // 5. The mark the blend starts from (handed out: the caller rolls back).
    int partition = 0;
    if (int err = pf::AskPartition(body, &partition)) return err;
    if (!partition) return GM_ERR_bad_tag;  // nothing to blend in
    // The mark must be made before the first attempt, since both the retry below and the caller's
    // rollback return to it.
    if (int err = pf::MakePmark(partition, rollbackMark)) return err;

    // 6, 7. First attempt; a failure is retried with both walls attached.
    const std::vector<int> left(leftFaces, leftFaces + nLeft), right(rightFaces, rightFaces + nRight);
    std::vector<int> made;
    // Folds two results into one number: a kernel error wins, otherwise any blend status other
    // than done is returned as the failure, and 0 means the blend was made.
    auto attempt = [&](const char* label, bool lw, bool rw) {
        pf::KernelCallLabel call(label);
        int status = 0;
        const int err = pf::FaceMakeBlend(left, right, lw, rw, o, made, &status);
        if (err) return err;
        return status == GM_blend_status_done_c ? 0 : status;
    };
    int result = attempt("_1st_Time", leftWall, rightWall);
    // With bit 0 set, the wall flags were chosen explicitly in the option word, so a failure is
    // final and no retry overrides them.
    if (result != 0 && !bodyNaming) {
        const int first = result;
        // The second attempt has to start from the state before the first, not from whatever the
        // failed one left behind. If the rollback itself fails, its error is returned and nothing
        // more is tried.
        if (int err = pf::GotoPmark(*rollbackMark)) return err;
        report.Append(formatted("\nBlend failed with error %d with both wall flags set to FALSE.\n", first) +
                      "\n\nTrying Face-Face blend with the wall flags as TRUE.\nLeft Wall Flag  : TRUE\n"
                      "Right Wall Flag : TRUE\n");
        const int second = attempt("_2nd_Time", true, true);
        result = second == 0 ? 0 : FaceFaceBlendRetryStatus(first, second);
    }
    // 8. Outcome.
    if (result != 0) {
        // The model is not rolled back here; the caller does that with the mark.
        report.Append(formatted("Face-Face Blend FAILED with ERROR %d.\n", result));
        report.Failed(result);
        return result;
    }
    report.Append("Face-Face Blend Succeeded\n");

    // 9-11. Checks, face names, tidying.
    for (int f : made) {
        int surf = 0, cls = 0, faults = 0;
        // A face whose surface or class cannot be read is passed over. Faults found in a B-spline
        // or blend surface only raise the warning: the blend stands and the function goes on.
        if (pf::FaceAskSurface(f, &surf) || pf::AskClass(surf, &cls)) continue;
        if ((cls == GM_CLASS_bsurf || cls == GM_CLASS_blendsf) && pf::FaceCheckBlend(f, &faults) == GM_ERR_OK &&
            faults > 0 && warning)
            *warning = 576;
    }
    for (int f : made) {
        // The owner is asked after the blend, so the result list names the bodies the new faces
        // really ended up in. Both output lists may be null.
        const int owner = pf::GetOwningBody(f);
        pf::NameBlendFace(domain, f, featureId, owner);
        if (newFaces) newFaces->Add(f);
        if (resultBodies && owner) resultBodies->Add(owner);
    }
    // Tidying comes before edge naming so that names go to edges that survive it; step 12 asks the
    // faces for their edges afresh. The edges are also asked face by face here, so a later face
    // does not work from a list taken before earlier deletions.
    for (int f : made) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges) == GM_ERR_OK)
            for (int e : edges) pf::TopolDeleteRedundant(e);
    }
    // Outside naming mode neither the collected entities nor the moniker table were prepared, so
    // the work ends here.
    if (!naming) return 0;

    // 12. Edges on a collected entity are named from it.
    const bool attached = o.walls == GM_blend_walls_attach_c;
    auto isCollected = [&](int e) { return std::find(collected.begin(), collected.end(), e) != collected.end(); };
    std::vector<int> named, unnamed;
    bool hrFailed = false;
    for (int F : made) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(F, edges) != GM_ERR_OK) continue;
        for (int E : edges) {
            bool done = false;
            const int owner = pf::GetOwningBody(E);
            if (!attached) {
                // With detached walls, the faces beside an edge are not used to find its origin.
                // The edge's midpoint is measured against the collected entities instead, and the
                // first one closer than 1e-8 gives the name, so the order of collection decides
                // between ties.
                double mid[3] = {0, 0, 0};
                pf::EdgeMidPoint(E, mid);
                for (int c : collected) {
                    bool found = false;
                    double d = 0;
                    if (pf::TopolRangeVector(c, tagGPosition{mid[0], mid[1], mid[2]}, &found, &d) == GM_ERR_OK &&
                        found && d < 1e-8) {
                        if (HRESULT hr = pf::NameFromEntity(domain, c, E, featureId, owner); FAILED(hr)) return hr;
                        done = true;
                        break;
                    }
                }
            } else {
                // With attached walls, topology answers the question: a collected face on the
                // other side of the edge gives the name. F itself is skipped because it is the
                // blend face being walked.
                std::vector<int> faces;
                pf::EdgeAskFaces(E, faces);
                for (int g : faces) {
                    if (g == F || !isCollected(g)) continue;
                    if (HRESULT hr = pf::NameFromEntity(domain, g, E, featureId, owner); FAILED(hr)) return hr;
                    done = true;
                }
            }
            // An edge between two blend faces is met once from each, so unnamed is kept free of
            // duplicates. An edge that already carries a name is left out of it as well.
            if (done) named.push_back(E);
            else if (!pf::IsNamed(E) && std::find(unnamed.begin(), unnamed.end(), E) == unnamed.end())
                unnamed.push_back(E);
        }
    }

    // 13. Edges still unnamed: from the entities around them, else from their
    // place on a blend face's parameter box.
    if (!unnamed.empty() && attached) {
        // Sources are the edges of the collected entities that do not also lie on a blend face,
        // which leaves edges that can serve as outside references for a name.
        std::vector<int> blendEdges, sources;
        for (int f : made) pf::AskTopolOfClass(f, GM_CLASS_edge, blendEdges);
        for (int c : collected) {
            // These tags were taken before the blend, so each is checked to be still alive before
            // it is queried.
            if (!pf::IsEntity(c)) continue;
            std::vector<int> es;
            pf::AskTopolOfClass(c, GM_CLASS_edge, es);
            for (int e : es)
                if (std::find(blendEdges.begin(), blendEdges.end(), e) == blendEdges.end()) sources.push_back(e);
        }
        std::vector<int> still;
        for (int U : unnamed) {
            std::vector<int> L;
            pf::AskTopolOfClass(U, GM_CLASS_edge, L);
            TAG_LIST candidates;
            // Candidates are tried in order of preference: source edges first, then, when trimming
            // to walls, edges named in step 12, and last all the edges found for U.
            for (int e : L)
                if (std::find(sources.begin(), sources.end(), e) != sources.end()) candidates.Add(e);
            bool fromSources = true;
            if (candidates.IsEmpty() && o.trim == GM_blend_trim_to_walls_c)
                for (int e : L)
                    if (std::find(named.begin(), named.end(), e) != named.end()) candidates.Add(e);
            if (candidates.IsEmpty()) {
                // This needs trim to faces with attached walls, as with the option word 9. Such
                // edges wait for the parameter box naming below; with trim to walls the list ends
                // up empty and that step is skipped.
                if (o.trim == GM_blend_trim_to_faces_c) {
                    still.push_back(U);
                    continue;
                }
                for (int e : L) candidates.Add(e);
                // Only the last resort clears the flag; names built from already named edges still
                // count as made from sources.
                fromSources = false;
            }
            HRESULT hr = l_TokenizeEdgesAndNameThisEdge(feature, table.Get(), &candidates, U, domain, featureId,
                                                        fromSources ? 1 : 0);
            if (FAILED(hr)) return hr;
        }
        unnamed = still;
    }
    if (!unnamed.empty()) {
        // The blend faces must have tokens before the loop below, since a box name is built from
        // the face's token and a missing one ends the call with E_FAIL.
        TAG_LIST faces;
        for (int f : made) faces.Add(f);
        if (HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table.Get(), feature, domain, &faces); FAILED(hr))
            return reported(hr, kFn, __LINE__);
        // Only blend faces whose box could be found are entered, so the lookup below also filters
        // out fins on other faces.
        std::map<int, GM_uvbox_t> boxes;
        for (int f : made) {
            GM_uvbox_t b{};
            if (pf::FaceFindUvbox(f, &b) == GM_ERR_OK) boxes[f] = b;
        }
        std::vector<int> fallback;
        for (int U : unnamed) {
            std::vector<int> fins;
            pf::EdgeAskFins(U, fins);
            bool toFallback = false;
            // An edge may lie on two blend faces, and each such fin gives its own name from that
            // face's token, direction and end. One fin that does not run along a side of its box
            // sends the whole edge to the fallback.
            for (int fin : fins) {
                int G = 0;
                if (pf::FinAskFace(fin, &G) != GM_ERR_OK || !boxes.count(G)) continue;
                int token = 0;
                if (JMAttributeHasTokenAttribute(G, &token, nullptr) != 0) return reported(E_FAIL, kFn, __LINE__);
                GM_uvbox_t b{};
                bool v = false, max = false;
                if (pf::FinFindUvbox(fin, &b) != GM_ERR_OK || !FaceFaceEdgeBoxName(b, boxes[G], &v, &max)) {
                    toFallback = true;
                    break;
                }
                if (HRESULT hr = l_CreateTokenUVMinMaxAttribute(domain, U, featureId, v, max, token); FAILED(hr)) {
                    hrFailed = true;
                    return reported(hr, kFn, __LINE__);
                }
            }
            if (toFallback) fallback.push_back(U);
        }
        // These edges have no usable place on a box, so they are named from the tokens of the
        // edges found for them. A failure reaches the caller as E_FAIL whatever the helper
        // returned.
        for (int U : fallback) {
            std::vector<int> L;
            pf::AskTopolOfClass(U, GM_CLASS_edge, L);
            TAG_LIST list;
            for (int e : L) list.Add(e);
            if (FAILED(l_TokenizeEdgesAndNameThisEdge(feature, table.Get(), &list, U, domain, featureId, 1)))
                return reported(E_FAIL, kFn, __LINE__);
        }
    }
    return hrFailed ? 1 : 0;
}
