// The lofted body's kernel call and its debug record.
#include "loft/LoftKernelCall.h"

#include <gmkernel/gm_sweep.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSkinning.h"

namespace {

// Runs one loft request in the kernel and turns its outcome into a status and a feature error.
// QXCreateLoftedBody checks the input, orients a lone profile, then calls either the kernel loft
// or makeBySweep, which repacks the guides, path vertices and matches as sweep options and hands
// its answer back as a loft result. Both routes meet in one status code, which the table maps to a
// feature error. On failure the caller's error list collects the entities that explain it. The REP
// function stands apart and journals the inputs of a loft call.
constexpr int kOwnFailure = 3;
constexpr int kSingleEdgeError = 109;
constexpr int kTypeSweptSurface = 43;
// Negative so that makeBySweep's caller can tell it from kOwnFailure and leave alone the feature
// error already set.
constexpr int kSingleEdgeFailure = -1;  // own marker: the single-edge rule failed
// Largest distance between a product and a profile edge at which the edge still counts as its
// source.
constexpr double kTrackingGap = 1e-5;

// Loft and sweep statuses and the feature errors they give.
struct StatusError {
    int status;
    int error;
    // True when the vertex pairs of the matches help explain the error; they are then added to the
    // error list.
    bool showMatches;
};
// The first row holding a status decides, so a loft and a sweep status of equal value share one
// row and one error. A status without a row gives -1, and the caller then maps it as a kernel
// error.
constexpr StatusError kStatusErrors[] = {
    {GM_LOFT_ok, 0, false},
    {GM_LOFT_failed, 116, false},
    {GM_SWEEP2_failed, 116, false},
    {GM_LOFT_unsupported, 191, false},
    {GM_LOFT_bad_profile, 117, false},
    {GM_LOFT_invalid_result, 118, false},
    {GM_SWEEP2_invalid_result, 118, false},
    {GM_LOFT_bad_matches, 57, true},
    {GM_SWEEP2_bad_matches, 57, true},
    {GM_LOFT_match_counts, 176, true},
    {GM_LOFT_self_intersect, 176, true},  // GM_SWEEP2_self_intersect too
    {GM_LOFT_caps_failed, 174, false},
    {GM_SWEEP2_not_closed, 174, false},
    {GM_LOFT_unanswered_177, 177, false},
    {GM_LOFT_unanswered_180, 180, true},
    {GM_LOFT_unanswered_180_sweep, 180, true},
    {GM_SWEEP2_bad_profile, 106, false},
    {GM_SWEEP2_bad_path, 107, false},
    {GM_SWEEP2_bad_guide, 120, false},
    {GM_SWEEP2_too_many_guides, 121, false},
    {GM_SWEEP2_build_failed, 108, false},
    {GM_LOFT_unanswered_124, 124, false},
    {GM_SWEEP2_bad_options, 105, false},
    {GM_LOFT_unanswered_122, 122, false},
    {GM_LOFT_unanswered_123, 123, false},
    {GM_LOFT_unanswered_181, 181, false},
    {GM_LOFT_unanswered_186, 186, false},
    {GM_LOFT_unanswered_119, 119, false},
    {GM_LOFT_unanswered_182, 182, false},
    {GM_LOFT_unanswered_194, 194, false},
};

tagGPosition midpoint(const tagGPosition& a, const tagGPosition& b) {
    return tagGPosition{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// Every vertex pair of the matches, and a wire through each pair's ends.
void showVertexMatches(const GM_BODY_vertex_matches_t& matches, TAG_LIST* errors) {
    for (int i = 0; i < matches.n_matches && matches.matches; ++i) {
        const GM_BODY_vertex_match_t& m = matches.matches[i];
        for (int k = 0; k < m.n_pairs && m.pairs; ++k) {
            // The pairs lie flat in one array: pair 0 at indices 0 and 1, pair 1 at 2 and 3.
            const int a = m.pairs[2 * k], b = m.pairs[2 * k + 1];
            errors->Add(a);
            errors->Add(b);
            tagGPosition pa{}, pb{};
            // A vertex whose position can't be read stays in the list; the pair just goes without
            // its connecting wire.
            if (pf::VertexPosition(a, &pa) || pf::VertexPosition(b, &pb)) continue;
            // The midpoint makes three points, which takes the spline's cubic form; two would give
            // a line.
            const tagGPosition pts[3] = {pa, midpoint(pa, pb), pb};
            int curve = 0, wire = 0;
            if (JMCreateSplineThroughPoints(3, pts, nullptr, &curve) && pf::CurveMakeWholeWireBody(curve, &wire) == 0)
                errors->Add(wire);
        }
    }
}

// The faces and then the edges of a body, for the failure display.
void addFacesAndEdges(int body, TAG_LIST* errors) {
    std::vector<int> faces, edges;
    if (pf::BodyAskFaces(body, faces) == GM_ERR_OK)
        for (int f : faces) errors->Add(f);
    if (pf::BodyAskEdges(body, edges) == GM_ERR_OK)
        for (int e : edges) errors->Add(e);
}

// A single profile flows away from its first path vertex.
int orientSingleProfile(int vertex) {
    // Edges and senses run in parallel: senses[i] tells whether edges[i] starts at the vertex. A
    // vertex without edges falls through to success with nothing changed.
    std::vector<int> edges;
    std::vector<GM_logical_t> senses;  // the kernel's 1: the edge starts here
    if (int err = pf::VertexAskOrientedEdges(vertex, edges, senses)) return err;
    // At an end of the wire the one edge can be turned to start here; propagation then carries its
    // direction along the rest.
    if (edges.size() == 1) {
        if (!senses[0])
            if (int err = pf::EdgeReverse(edges[0])) return err;
        return pf::EdgePropagateOrientation(edges[0]);
    }
    if (edges.size() >= 2) {
        // Between two edges nothing is reversed: one that already leaves the vertex sets the
        // direction. Senses 0 and 1 pick edges[1], 1 and 0 pick edges[0], 1 and 1 also pick
        // edges[0]. When both arrive, no edge can lead away and the profile is refused.
        if (!senses[0] && !senses[1]) return kOwnFailure;
        return pf::EdgePropagateOrientation(!senses[0] ? edges[1] : edges[0]);
    }
    return GM_ERR_OK;
}


// The sweep route: the profiles swept along guide wire 0 through their path
// vertices (FuBodyMakeSwept2), the outcome delivered as a loft result.
// Answers the loft status (GM_LOFT_ok on success), an own failure, or
// kSingleEdgeFailure when the single-edge alignment finds a path or guide
// of several edges (the feature error is then set).
int makeBySweep(int n, int* profiles, const GM_BODY_make_lofted_body_o_t* options,
               GM_BODY_make_lofted_body_r_t* result, int type, int** vertexLists, TAG_LIST* pathVertices,
               GM_BODY_sweep_o6_t* sweepOptions, TAG_LIST* errors, int* featureError) {
    *result = GM_BODY_make_lofted_body_r_t{};
    // Preset so that a kernel error that comes without a sweep status of its own is still answered
    // as a failed loft.
    result->status = GM_LOFT_failed;
    // Guide 0 serves as the path, so the sweep can't start without at least one guide wire.
    if (options->n_guides < 1 || !options->guides) return kOwnFailure;
    // vertexLists[j][i] is the vertex of guide j on profile i, so list 0 holds the path's vertex
    // on each of the n profiles.
    const std::vector<int> profilePathVertices(vertexLists[0], vertexLists[0] + n);
    // The path vertex on the first profile is taken out before the rest are tested as interior
    // vertices.
    if (pathVertices) pathVertices->Remove(vertexLists[0][0]);
    // Without matches in the loft options, whatever matches the sweep options already carry stay
    // in force.
    if (options->vertex_matches.n_matches) {
        sweepOptions->n_vertex_matches = options->vertex_matches.n_matches;
        sweepOptions->vertex_matches = options->vertex_matches.matches;
    }
    sweepOptions->path_kind = GM_sweep_path_token_loft;
    // The default for the other feature types; type 43 sets it to 1 further down, so the order of
    // the two assignments matters.
    sweepOptions->open_ends = 0;
    const int path = options->guides[0];
    // interior path vertices: the listed vertices where path edges meet
    std::vector<int> interior;
    if (pathVertices && pathVertices->Count() > 0) {
        bool open = false;
        int end1 = 0, end2 = 0;
        // An open path's two ends are dropped. On a closed path, or when the query fails, the
        // vertices stay and the edge count below decides alone.
        if (pf::WireIsOpen(path, &open, &end1, &end2) == GM_ERR_OK && open) {
            pathVertices->Remove(end1);
            pathVertices->Remove(end2);
        }
        for (int k = 0; k < pathVertices->Count(); ++k) {
            const int v = (*pathVertices)[k];
            std::vector<int> edges;
            // A vertex counts as interior when at least two edges meet there; unset tags and
            // vertices whose edges can't be read are left out.
            if (v > 0 && pf::VertexAskEdges(v, edges) == GM_ERR_OK && edges.size() > 1) interior.push_back(v);
        }
    }
    // The kernel record borrows this vector's storage, so the vector must outlive the sweep call
    // and not grow after this point.
    if (!interior.empty()) {
        sweepOptions->n_path_vertices = (int)interior.size();
        sweepOptions->path_vertices = interior.data();
    }
    // the guides passed and their records (the vertex lists give each
    // guide's vertex on every profile)
    int first = 0, count = 0;
    loft::SweepRouteGuides(options->n_guides, &first, &count);
    // Sized once up front because the sweep options take a pointer to its data. Record j describes
    // guide first + j: with three guides, records 0 and 1 use vertex lists 1 and 2.
    std::vector<GM_BODY_sweep_guide_t> records((size_t)count);
    for (int j = 0; j < count; ++j) {
        if (!vertexLists[first + j]) return kOwnFailure;
        GM_BODY_sweep_guide_t& r = records[(size_t)j];
        r.vertices = vertexLists[first + j];
        r.n_vertices = n;
        r.token = GM_SWEEP_guide_token;
    }
    sweepOptions->n_guides = count;
    // Points into the caller's guide array at the same offset as the records, so guide j and
    // record j belong together. With no guides passed, both pointers are null.
    sweepOptions->guides = count ? options->guides + first : nullptr;
    sweepOptions->guide_records = count ? records.data() : nullptr;
    // Gathered before the sweep to recognise, in the tracking afterwards, which sources are
    // profile edges. A profile whose edges can't be read adds none, so its sources are left
    // untouched there.
    std::vector<int> profileEdges;
    for (int i = 0; i < n; ++i) {
        std::vector<int> edges;
        if (pf::BodyAskEdges(profiles[i], edges) == GM_ERR_OK) profileEdges.insert(profileEdges.end(), edges.begin(), edges.end());
    }
    // a swept surface stays a sheet open at its profiles
    if (type == kTypeSweptSurface) sweepOptions->open_ends = 1;
    // Single-edge alignment needs exactly one edge in the path and in each guide passed on. A body
    // whose edges can't be read is refused in the same way, before the kernel is called.
    if (sweepOptions->alignment == GM_sweep_align_single_edges) {
        std::vector<int> single{path};
        for (int j = 0; j < count; ++j) single.push_back(options->guides[first + j]);
        for (int body : single) {
            std::vector<int> edges;
            if (pf::BodyAskEdges(body, edges) || edges.size() != 1) {
                if (featureError) *featureError = kSingleEdgeError;
                return kSingleEdgeFailure;
            }
        }
    }
    GM_BODY_make_swept_body_2_r_t swept{};
    int err = GM_ERR_OK;
    {
        // The inner block ends the label's scope right after the kernel call.
        tb::frame::KernelCallScope label("_sweep2");
        err = pf::BodyMakeSwept2(n, profiles, path, profilePathVertices.data(), *sweepOptions, &swept);
    }
    // the record points at local arrays: leave none behind
    sweepOptions->n_path_vertices = 0;
    sweepOptions->path_vertices = nullptr;
    sweepOptions->guide_records = nullptr;
    // Success needs both a zero kernel error and the sweep's own ok status; either one alone goes
    // to the failure branch.
    if (!err && swept.status == GM_SWEEP2_ok) {
        result->status = GM_LOFT_ok;
        result->body = swept.body;
        result->n_tracks = swept.n_tracks;
        // The tracking array changes owner here. The sweep result is emptied of it below, so
        // freeing that result doesn't take away the array the loft result now points at.
        result->tracks = swept.tracks;
        std::copy(std::begin(swept.reserved), std::end(swept.reserved), std::begin(result->reserved));
        swept.n_tracks = 0;
        swept.tracks = nullptr;
        // a source edge farther from the product than the tolerance did
        // not make it: the record keeps a 0 in its place
        for (int t = 0; t < result->n_tracks; ++t) {
            // Sources are cleared in place and n_sources is kept, so readers of the tracking must
            // expect zeros. A distance of 2e-5 to one product clears the source for the whole
            // track; 5e-6 leaves it. Sources that aren't profile edges, such as guide edges, and
            // pairs whose distance can't be measured are kept.
            GM_BODY_tracking_t& track = result->tracks[t];
            for (int p = 0; p < track.n_products; ++p)
                for (int s = 0; s < track.n_sources; ++s) {
                    const int source = track.sources[s];
                    if (!source || std::find(profileEdges.begin(), profileEdges.end(), source) == profileEdges.end())
                        continue;
                    double d = 0;
                    if (pf::TopolRange(track.products[p], source, &d) == GM_ERR_OK && d > kTrackingGap)
                        track.sources[s] = 0;
                }
        }
        pf::SweptBody2ResultFree(&swept);
        return GM_ERR_OK;
    }
    // The sweep status replaces the preset one where it says something; 0 or ok beside a kernel
    // error leaves GM_LOFT_failed, which maps to error 116.
    if (swept.status != GM_SWEEP2_ok && swept.status != 0) result->status = swept.status;
    // The fault entities and the partial body are read before the result is freed, since the fault
    // array belongs to that result.
    if (errors) {
        for (int k = 0; k < swept.n_fault_entities; ++k) errors->Add(swept.fault_entities[k]);
        if (swept.body) addFacesAndEdges(swept.body, errors);
    }
    pf::SweptBody2ResultFree(&swept);
    return result->status;
}

}  // namespace

namespace loft {

// The two tokens change at different versions. Version 6 gets the old pair, 7 to 12 the middle
// first token with the old second, 13 to 16 the middle first with the new second, and 17 on the
// new pair.
void ApplyLoftVersionTokens(unsigned long version, GM_BODY_make_lofted_body_o_t* o) {
    o->version_token_1 = version < 7 ? kLoftVersionTokenOld : version < 17 ? kLoftVersionTokenMid : kLoftVersionTokenNew;
    o->version_token_2 = version < 13 ? kLoftSecondTokenOld : kLoftSecondTokenNew;
}

// Searches the table from the top. The flag is cleared first, so an unknown status answers -1 with
// no matches to show; showMatches may be null.
int LoftStatusFeatureError(int status, bool* showMatches) {
    if (showMatches) *showMatches = false;
    for (const StatusError& s : kStatusErrors)
        if (s.status == status) {
            if (showMatches) *showMatches = s.showMatches;
            return s.error;
        }
    return -1;
}

// Picks a contiguous range of the guide array. One guide or none gives count 0, two give first 0
// and count 2, three give first 1 and count 2, four give first 1 and count 3.
void SweepRouteGuides(int g, int* first, int* count) {
    // Two guide wires pass both, the path among them; three pass only the
    // second and third. Stored features were built this way.
    *first = 0;
    *count = 0;
    if (g == 2) {
        *count = 2;
    } else if (g > 2) {
        *first = 1;
        *count = g - 1;
    }
}

}  // namespace loft

extern "C" int QXCreateLoftedBody(const GUserText*, unsigned long version, int* featureError, int n, int* profiles,
                                  int* startVertices, const GM_BODY_make_lofted_body_o_t* options,
                                  GM_BODY_make_lofted_body_r_t* result, const unsigned char* sweepRoute, int type,
                                  int** vertexLists, TAG_LIST* pathVertices, GM_BODY_sweep_o6_t* sweepOptions,
                                  TAG_LIST* errors) {
    static const char* const kFunction = "QXCreateLoftedBody";
    if (!options || !result || n < 1 || !profiles) {
        TB_KERNEL_REPORT(kOwnFailure, "the loft has no options, result or profiles", kFunction);
        return kOwnFailure;
    }
    // A shallow copy: the version tokens change in it alone, while its arrays are still the
    // caller's.
    GM_BODY_make_lofted_body_o_t local = *options;
    loft::ApplyLoftVersionTokens(version, &local);
    // A single profile has no second section to give it a direction, so its edges are turned to
    // lead away from the path vertex. This changes the profile body itself and must come before
    // either kernel call.
    if (n == 1 && vertexLists && vertexLists[0]) {
        if (int err = orientSingleProfile(vertexLists[0][0])) {
            TB_KERNEL_REPORT(err, "the single profile could not be oriented", kFunction);
            return err;
        }
    }
    // Types 21, 22 and 43 always sweep; another type does so when the route flag is exactly 1.
    const bool sweep = type == 21 || type == 22 || type == 43 || (sweepRoute && *sweepRoute == 1);
    int code = GM_ERR_OK;
    if (!sweep) {
        tb::frame::KernelCallScope label("_loft");
        const int err = pf::BodyMakeLofted(n, profiles, startVertices, local, result);
        if ((err || result->status != GM_LOFT_ok) && errors) {
            if (result->failure_entity) errors->Add(result->failure_entity);
            if (result->body) addFacesAndEdges(result->body, errors);
        }
        // A failed status goes before the kernel error because it is the more specific of the two;
        // the error counts when the status is ok.
        code = result->status != GM_LOFT_ok ? result->status : err;
    } else {
        if (!sweepOptions || !vertexLists || !vertexLists[0]) {
            TB_KERNEL_REPORT(kOwnFailure, "the sweep route needs its options and path vertices", kFunction);
            return kOwnFailure;
        }
        // Takes the caller's options instead of the local copy: the sweep reads just the guides
        // and vertex matches from them, not the version tokens.
        const int st = makeBySweep(n, profiles, options, result, type, vertexLists, pathVertices, sweepOptions,
                                   errors, featureError);
        // Returns before the mapping below, which would overwrite the single-edge error 109.
        if (st == kSingleEdgeFailure) return kOwnFailure;
        code = st == GM_LOFT_ok ? GM_ERR_OK : st;
    }
    if (code) {
        bool show = false;
        const int error = loft::LoftStatusFeatureError(code, &show);
        // The table comes first; a code it doesn't know, such as a plain kernel error, is mapped
        // by the general kernel error function.
        if (featureError) *featureError = error >= 0 ? error : pf::FeatureErrorFromKernelError(code);
        if (show && errors) showVertexMatches(options->vertex_matches, errors);
        TB_KERNEL_REPORT(code, "the loft failed", kFunction);
        return code;
    }
    pf::DebugCheckBody(result->body, "loftnaked");
    return GM_ERR_OK;
}

extern "C" void GenerateREPFileFor_QX_GM_BODY_make_lofted_body(void*, JMLoftCrossSections* set,
                                                                const GM_BODY_make_lofted_body_o_t* options,
                                                                const GUserText* name) {
    if (!set || !options) return;
    const long n = set->GetCount();
    std::vector<int> bodies, starts, counts;
    // One vertex order per section, sized up front; the pointers handed to the journal refer to
    // these vectors, so they must live until that call returns.
    std::vector<std::vector<int>> orders((size_t)(n > 0 ? n : 0));
    for (long i = 0; i < n; ++i) {
        JMLoftCrossSection* s = (*set)[i];
        const int start = s->GetWorkingOrigin();
        bodies.push_back(s->GetWorkingBody());
        starts.push_back(start);
        // the vertices from the start one along the section, until none
        // follows or the start comes round again
        std::vector<int> vertices;
        std::vector<int>& order = orders[(size_t)i];
        // The walk stops at the body's vertex count, so a chain that loops without meeting the
        // start again still ends. A square started at A records A, B, C, D and stops when A comes
        // back; an open wire stops when no vertex follows. If the vertices can't be read, the
        // order stays empty.
        if (pf::BodyAskVertices(s->GetWorkingBody(), vertices) == GM_ERR_OK)
            for (int v = start; v && order.size() < vertices.size();) {
                order.push_back(v);
                v = s->GetNextVertex(v, nullptr, nullptr);
                if (v == start) break;
            }
        counts.push_back((int)order.size());
    }
    std::vector<const int*> arrays;
    // A section without an order is passed as a null pointer with count 0, keeping the arrays in
    // step with the bodies and starts.
    for (const std::vector<int>& order : orders) arrays.push_back(order.empty() ? nullptr : order.data());
    pf::JournalLoftInputs(bodies, starts, options, name ? name->AnsiString() : nullptr, counts, arrays);
}
