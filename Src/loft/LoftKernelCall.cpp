// The lofted body's kernel call and its debug record.
#include "loft/LoftKernelCall.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSkinning.h"

namespace {

constexpr int kOwnFailure = 3;
constexpr int kSingleEdgeError = 109;
constexpr int kAlignmentSingleEdge = 21562;
constexpr int kSweepOk = 21580;

// Loft and sweep statuses and the feature errors they give.
struct StatusError {
    int status;
    int error;
    bool showMatches;
};
constexpr StatusError kStatusErrors[] = {
    {GM_LOFT_ok, 0, false},   {21551, 116, false}, {21581, 116, false}, {21552, 191, false}, {21553, 117, false},
    {21554, 118, false},      {21586, 118, false}, {21555, 57, true},   {21587, 57, true},   {21556, 176, true},
    {21588, 176, true},       {21557, 174, false}, {21589, 174, false}, {21558, 177, false}, {21559, 180, true},
    {21595, 180, true},       {21582, 106, false}, {21583, 107, false}, {21584, 120, false}, {21585, 121, false},
    {21590, 108, false},      {21591, 124, false}, {21592, 105, false}, {21593, 122, false}, {21594, 123, false},
    {22000, 181, false},      {22001, 186, false}, {22002, 119, false}, {22003, 182, false}, {22004, 194, false},
};

tagGPosition midpoint(const tagGPosition& a, const tagGPosition& b) {
    return tagGPosition{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// Every vertex pair of the matches, and a wire through each pair's ends.
void showVertexMatches(const GM_BODY_vertex_matches_t& matches, TAG_LIST* errors) {
    for (int i = 0; i < matches.n_matches && matches.matches; ++i) {
        const GM_BODY_vertex_match_t& m = matches.matches[i];
        for (int k = 0; k < m.n_pairs && m.pairs; ++k) {
            const int a = m.pairs[2 * k], b = m.pairs[2 * k + 1];
            errors->Add(a);
            errors->Add(b);
            tagGPosition pa{}, pb{};
            if (pf::VertexPosition(a, &pa) || pf::VertexPosition(b, &pb)) continue;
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
    std::vector<int> edges;
    std::vector<GM_logical_t> senses;  // the kernel's 1: the edge starts here
    if (int err = pf::VertexAskOrientedEdges(vertex, edges, senses)) return err;
    if (edges.size() == 1) {
        if (!senses[0])
            if (int err = pf::EdgeReverse(edges[0])) return err;
        return pf::EdgePropagateOrientation(edges[0]);
    }
    if (edges.size() >= 2) {
        if (!senses[0] && !senses[1]) return kOwnFailure;
        return pf::EdgePropagateOrientation(!senses[0] ? edges[1] : edges[0]);
    }
    return GM_ERR_OK;
}

}  // namespace

namespace loft {

void ApplyLoftVersionTokens(unsigned long version, GM_BODY_make_lofted_body_o_t* o) {
    o->version_token_1 = version < 7 ? kLoftVersionTokenOld : version < 17 ? kLoftVersionTokenMid : kLoftVersionTokenNew;
    o->version_token_2 = version < 13 ? kLoftSecondTokenOld : kLoftSecondTokenNew;
}

int LoftStatusFeatureError(int status, bool* showMatches) {
    if (showMatches) *showMatches = false;
    for (const StatusError& s : kStatusErrors)
        if (s.status == status) {
            if (showMatches) *showMatches = s.showMatches;
            return s.error;
        }
    return -1;
}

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
    GM_BODY_make_lofted_body_o_t local = *options;
    loft::ApplyLoftVersionTokens(version, &local);
    if (n == 1 && vertexLists && vertexLists[0]) {
        if (int err = orientSingleProfile(vertexLists[0][0])) {
            TB_KERNEL_REPORT(err, "the single profile could not be oriented", kFunction);
            return err;
        }
    }
    const bool sweep = type == 21 || type == 22 || type == 43 || (sweepRoute && *sweepRoute == 1);
    int code = GM_ERR_OK;
    if (!sweep) {
        tb::frame::KernelCallScope label("_loft");
        const int err = pf::BodyMakeLofted(n, profiles, startVertices, local, result);
        if ((err || result->status != GM_LOFT_ok) && errors) {
            if (result->failure_entity) errors->Add(result->failure_entity);
            if (result->body) addFacesAndEdges(result->body, errors);
        }
        code = result->status != GM_LOFT_ok ? result->status : err;
    } else {
        if (!sweepOptions || !vertexLists || !vertexLists[0]) {
            TB_KERNEL_REPORT(kOwnFailure, "the sweep route needs its options and path vertices", kFunction);
            return kOwnFailure;
        }
        if (options->vertex_matches.n_matches) {
            sweepOptions->n_vertex_matches = options->vertex_matches.n_matches;
            sweepOptions->vertex_matches = reinterpret_cast<const GM_tag_t*>(options->vertex_matches.matches);
        }
        if (pathVertices && n > 0) pathVertices->Remove(vertexLists[0][0]);
        int first = 0, count = 0;
        loft::SweepRouteGuides(options->n_guides, &first, &count);
        if (sweepOptions->alignment == kAlignmentSingleEdge) {
            for (int j = 0; j < std::max(count, 1) && options->guides; ++j) {
                const int guide = count ? options->guides[first + j] : options->guides[0];
                std::vector<int> edges;
                if (pf::BodyAskEdges(guide, edges) || edges.size() != 1) {
                    if (featureError) *featureError = kSingleEdgeError;
                    return kOwnFailure;
                }
            }
        }
        // The kernel's sweep of several profiles along a path is not part
        // of this kernel layer yet: the route fails as a kernel failure.
        code = kOwnFailure;
    }
    if (code) {
        bool show = false;
        const int error = loft::LoftStatusFeatureError(code, &show);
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
    std::FILE* f = pf::CreateDiagnosticFile("loft_inputs.txt");
    if (!f) return;
    std::fprintf(f, "loft %s\nsections %ld\n", name ? name->AnsiString() : "", set->GetCount());
    for (long i = 0; i < set->GetCount(); ++i) {
        JMLoftCrossSection* s = (*set)[i];
        const int start = s->GetWorkingOrigin();
        std::fprintf(f, "section %ld body %d start %d vertices", i, s->GetWorkingBody(), start);
        std::vector<int> vertices;
        if (pf::BodyAskVertices(s->GetWorkingBody(), vertices) == GM_ERR_OK && !vertices.empty()) {
            int v = start;
            for (size_t k = 0; v && k < vertices.size(); ++k) {
                std::fprintf(f, " %d", v);
                v = s->GetNextVertex(v, nullptr, nullptr);
                if (v == start) break;
            }
        }
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "periodic %d guides %d matches %d tolerance %.17g\n", options->periodic, options->n_guides,
                 options->vertex_matches.n_matches, options->tolerance);
    std::fclose(f);
}
