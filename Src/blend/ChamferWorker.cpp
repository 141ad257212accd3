// The chamfer worker: for each edge the two kernel ranges from the setbacks
// and the local frame of its faces, one chamfer definition per smooth chain,
// then the round completion body by body (fix, checks, names). The report
// goes, under debug flag 5 only, to the private diagnostics directory.

#include "blend/BlendMath.h"
#include "blend/Chamfers.h"
#include "blend/Rounds.h"

#include "frame/DebugReport.h"
#include "frame/Platform.h"

#include <featsvc/fs_helpers.h>
#include <featutil/fu_geometry.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace blendmath;

namespace {

// Turns setbacks, or a setback and an angle, into the two ranges the kernel's chamfer call takes,
// and chamfers the listed edges body by body. For each edge ApplyChamferToEdges reads the local
// frame, puts the reference side first, computes the ranges, finds the smooth chain and sets one
// definition for the chain's requested edges. Once all edges of a body are defined,
// JMCompleteRound finishes that body. The caller's edge list is used up on the way, and the first
// failure ends all loops.
constexpr double kPi = 3.14159265358979323846;
// Travels in the same return value as kernel error codes, so callers need only test for non-zero.
constexpr int kNoSolution = 9999;
constexpr int kChamferKernelFailure = 330;
constexpr int kChamferFeatureType = 9;
constexpr int kWorkerFailed = 612;

// Expects unit vectors; the gap between their tips then stands for the angle, so 1e-8 is about
// 1e-8 radians.
bool sameDirection(V3 a, V3 b) { return len(a - b) <= 1e-8; }

// The chamfer report of one worker call: "Chamfer<n>.Rep".
BlendReportFile ChamferReport(const std::vector<int>& bodies) {
    // Shared by all calls in the process, and atomic so that calls running at once do not take the
    // same number.
    static std::atomic<int> counter{0};
    return BlendReportFile("Chamfer", "CHAMFER", "Chamfer", bodies, counter);
}

// The format must hold exactly one conversion, for a double here and for an int in the overload
// below. Text longer than the buffer is cut off.
std::string format(const char* fmt, double v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}
std::string format(const char* fmt, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The frame of an edge with its two sides exchangeable.
struct Frame {
    FsEdgeDimensionData d{};
    // Every per-side array must be swapped together, or a normal would be paired with the wrong
    // face. The corner belongs to both sides and stays.
    void Exchange() {
        std::swap(d.fins[0], d.fins[1]);
        std::swap(d.faces[0], d.faces[1]);
        std::swap(d.normals[0], d.normals[1]);
        std::swap(d.inFace[0], d.inFace[1]);
    }
};

// The reference face of an edge: the only one, or the first holding it.
int referenceFaceOf(TAG_LIST* faces, int edge) {
    // The list may hold zero slots, so the valid count decides and the loops skip empty entries. A
    // result of 0 means no reference face, and the frame keeps its own side order.
    if (!faces || faces->ValidCount() == 0) return 0;
    if (faces->ValidCount() == 1) {
        for (int i = 0; i < faces->Count(); ++i)
            if ((*faces)[i]) return (*faces)[i];
    }
    for (int i = 0; i < faces->Count(); ++i) {
        const int f = (*faces)[i];
        if (!f) continue;
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) continue;
        for (int e : edges)
            if (e == edge) return f;
    }
    return 0;
}

// Ranges of a setback-and-angle chamfer: the chamfer line from the setback
// point on face 1 at the angle to that face, met with face 2's surface.
int angleRanges(unsigned version, bool convex, const Frame& fr, double d1, double angle, double* other,
                double* first) {
    const V3 P = of(fr.d.corner), B1 = of(fr.d.inFace[0]), N1 = of(fr.d.normals[0]);
    const V3 Q1 = P + B1 * d1;
    const V3 n = convex ? N1 * -1.0 : N1;
    // R fixes the slope of the chamfer line. On a convex right-angled edge with d1 = 2 and an
    // angle of pi/6, R is 2 * tan(pi/6) = 1.155 from P, which is where the line meets a planar
    // second face.
    const V3 R = P + n * (d1 * std::tan(angle));
    const V3 dir = unit(R - Q1);
    pf::TempEntity line;
    if (int err = pf::LineCreate(pos(Q1), uvec(dir), line.Out())) return err;
    int surface = 0;
    bool sameSense = true;
    if (int err = pf::FaceAskOrientedSurface(fr.d.faces[1], &surface, &sameSense)) return err;
    std::vector<tagGPosition> hits;
    if (int err = pf::SurfIntersectCurve(surface, line.Tag(), hits)) return err;
    if (hits.empty()) return kNoSolution;
    V3 X = of(hits.front());
    double best = 1e300;
    // A curved surface can be hit several times. The hit nearest the edge point wins, provided it
    // lies ahead of P along the line; if none does, the first hit stays.
    for (const tagGPosition& h : hits) {
        const V3 x = of(h);
        if (dot(x - P, dir) > 1e-11 && len(x - P) < best) {
            best = len(x - P);
            X = x;
        }
    }
    tagGUnitVector n2{};
    if (int err = pf::SurfNormalAt(surface, pos(X), &n2)) return err;
    // The surface normal may run against the face, so it is turned to the face's own sense before
    // the two normals are combined.
    if (!sameSense) n2 = uvec(of(n2) * -1.0);
    return ChamferRangesFromSetbackPoints(version, convex, pos(Q1), pos(X), fr.d.normals[0], n2, other, first);
}

}  // namespace

// Finds the point X where the normals through the two setback points meet, and returns the
// distances from X to those points. The range named other is measured from Q1 and first from Q2.
// For a convex right-angled edge with Q1 = (-2, 0), D1 = (0, 1), Q2 = (0, -3) and D2 = (1, 0), s =
// -3 and t = -2 give X = (-2, -3), so other = 3 and first = 2: the second and the first setback.
int ChamferRangesFromSetbackPoints(unsigned int version, bool convex, const tagGPosition& q1,
                                   const tagGPosition& q2, const tagGUnitVector& d1, const tagGUnitVector& d2,
                                   double* otherRange, double* firstRange) {
    // Nearest points of the lines Q1 + s D1 and Q2 + t D2 in closed form.
    const V3 Q1 = of(q1), Q2 = of(q2), D1 = unit(of(d1)), D2 = unit(of(d2));
    const V3 w = Q1 - Q2;
    const double b = dot(D1, D2), d = dot(D1, w), e = dot(D2, w);
    // The squared sine of the angle between the normals. Below 1e-14, an angle of about 1e-7
    // radians, the divisions that follow would have no meaningful result.
    const double den = 1.0 - b * b;
    if (den < 1e-14) return kNoSolution;  // parallel lines: no nearest pair
    const double s = (b * e - d) / den, t = (e - b * d) / den;
    const V3 X1 = Q1 + D1 * s, X2 = Q2 + D2 * t;
    const bool meet = len(X1 - X2) <= 1e-8;
    // Skew lines have no common point, so the middle of their nearest points stands in and both
    // ranges stay unsigned.
    const V3 X = meet ? X1 : (X1 + X2) * 0.5;
    double other = len(Q1 - X), first = len(Q2 - X);
    // On a convex edge X normally lies behind both faces, so Q - X points along the normal. A
    // range whose point lies on the opposite side becomes negative; on a concave edge the test is
    // mirrored. Versions up to 3 keep plain lengths.
    if (meet && version > 3) {
        if (other > 0 && sameDirection(unit(Q1 - X), convex ? D1 * -1.0 : D1)) other = -other;
        if (first > 0 && sameDirection(unit(Q2 - X), convex ? D2 * -1.0 : D2)) first = -first;
    }
    *otherRange = other;
    *firstRange = first;
    return 0;
}

// Returns 1 when the options can be used and 0 when not, the reverse of the error codes returned
// by its neighbours.
int InitChamferOptions(int edge, double a, double b, ChamferOptions* options) {
    *options = ChamferOptions{};
    options->o_t_version = 1;
    options->reserved = 0;
    GM_blend_options_t& p = options->blend;
    p.propagate = GM_blend_propagate_no_c;
    p.vary = GM_blend_vary_linear_c;
    p.render_rib = GM_blend_render_rib_no_c;
    p.draw_fix = 1;
    p.ov_smooth = GM_blend_ov_smooth_diff_c;
    p.ov_cliff = GM_blend_ov_cliff_no_c;
    p.ov_cliff_end = GM_blend_ov_cliff_end_no_c;
    p.ov_notch = GM_blend_ov_notch_yes_c;
    p.tolerance = 1e-5;
    p.reserved = 0.0;

    int curve = 0;
    if (pf::EdgeAskCurve(edge, &curve) != GM_ERR_OK) return 0;
    double precision = 1e-8;
    if (!curve) {
        // A tolerant edge: its precision and its vertices' decide.
        if (pf::EdgeAskPrecision(edge, &precision) != GM_ERR_OK) return 0;
        int vertices[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, vertices) != GM_ERR_OK) return 0;
        for (int v : vertices) {
            if (!v) continue;
            double vp = 0;
            if (pf::VertexAskPrecision(v, &vp) != GM_ERR_OK || vp < precision) return 0;
            precision = std::max(precision, vp);
        }
    }
    // Refused only when both ranges are below twice the edge's precision; one small range alone is
    // accepted.
    if (a < 2 * precision && b < 2 * precision) return 0;
    const double t = 0.1 * std::min(a, b);
    // A tenth of the smaller range, held between 1e-8 and 1e-5: ranges of 2e-5 and 3e-5 give 2e-6,
    // while 1 and 2 give the upper limit.
    p.tolerance = std::min(1e-5, std::max(1e-8, t));
    return 1;
}

// Lets the kernel find the chain by setting a constant blend with propagation switched on, then
// reading which edges received it. The edges are appended to out, which is not cleared. The probe
// must be gone before the real chamfer is set on the same edges.
int FindSmoothChainEdges(int edge, double distance, TAG_LIST* out) {
    GM_EDGE_set_blend_constant_o_t probe{};
    probe.o_t_version = 1;
    probe.blend.propagate = GM_blend_propagate_yes_c;
    probe.blend.vary = GM_blend_vary_unset_c;
    probe.blend.render_rib = GM_blend_render_rib_no_c;
    probe.blend.draw_fix = 1;
    probe.blend.ov_smooth = GM_blend_ov_smooth_diff_c;
    probe.blend.ov_cliff = GM_blend_ov_cliff_unset_c;
    probe.blend.ov_cliff_end = GM_blend_ov_cliff_end_no_c;
    probe.blend.ov_notch = GM_blend_ov_notch_yes_c;
    probe.blend.tolerance = 1e-5;
    std::vector<int> chain;
    if (int err = pf::EdgeSetBlendConstant(edge, distance, probe, chain)) return err;
    // The probe's definitions go again: the edges are as they were.
    int result = 0;
    for (int e : chain) {
        out->Add(e);
        result = pf::EdgeRemoveBlend(e);
    }
    return result;
}

HRESULT ApplyChamferToEdges(IUnknown* domain, int type, int /*body*/, TAG_LIST* referenceFaces, TAG_LIST* edges,
                            double firstSetback, double secondValue, int featureId, int* featureError,
                            unsigned int version) {
    static const char* const kFn = "ApplyChamferToEdges";
    // Stays 0 until a step fails with a code. The end of the function translates it into the
    // feature error, so failing steps go through fail() and leave their loop.
    int kernelCode = 0;
    HRESULT hr = S_OK;
    auto fail = [&](int code) {
        kernelCode = code;
        hr = E_FAIL;
    };

    std::vector<int> bodies;
    for (int i = 0; i < edges->Count(); ++i) {
        const int e = (*edges)[i];
        if (!e) continue;
        const int b = pf::GetOwningBody(e);
        if (b && std::find(bodies.begin(), bodies.end(), b) == bodies.end()) bodies.push_back(b);
    }
    if (bodies.empty()) {
        if (featureError && *featureError == 0) *featureError = kWorkerFailed;
        return E_FAIL;
    }

    const BlendReportFile report = ChamferReport(bodies);
    RoundReportScope published(report.Name());
    bool convex = true;
    for (size_t k = 0; k < bodies.size() && SUCCEEDED(hr); ++k) {
        const int body = bodies[k];
        const std::string label = std::to_string(k);
        TAG_LIST chamfered;
        for (int i = 0; i < edges->Count() && SUCCEEDED(hr); ++i) {
            const int E = (*edges)[i];
            // Edges of other bodies wait for their own pass, because completion works on one body
            // at a time.
            if (!E || pf::GetOwningBody(E) != body) continue;
            // 1-4: frame, reference face, convexity, sides.
            Frame fr;
            if (FAILED(pf::AskEdgeDimensionData(E, &fr.d))) {
                hr = E_FAIL;
                break;
            }
            const int reference = referenceFaceOf(referenceFaces, E);
            int kind = 0;
            if (pf::AskEdgeConvexity(E, &kind) == GM_ERR_OK) convex = kind == FU_EDGE_convex;
            // Puts the reference face at index 0, since the first setback, and the angle if there
            // is one, are measured on that side.
            if (reference && reference != fr.d.faces[0]) fr.Exchange();

            // 5. Ranges.
            double first = 0, other = 0;
            if (type == kChamferEqualSetbacks) {
                // The setback serves as both ranges directly, whatever the angle between the
                // faces.
                first = other = firstSetback;
            } else if (type == kChamferTwoSetbacks) {
                const double between =
                    McAngleBetween(tagGVector{fr.d.normals[0].x, fr.d.normals[0].y, fr.d.normals[0].z},
                                   tagGVector{fr.d.normals[1].x, fr.d.normals[1].y, fr.d.normals[1].z});
                // With perpendicular normals the ranges equal the setbacks, so the construction is
                // skipped. At other angles the two differ and the ranges must come from the
                // setback points.
                if (std::abs(between - kPi / 2) <= 1e-5) {
                    first = firstSetback;
                    other = secondValue;
                } else {
                    const V3 P = of(fr.d.corner);
                    const tagGPosition Q1 = pos(P + of(fr.d.inFace[0]) * firstSetback);
                    const tagGPosition Q2 = pos(P + of(fr.d.inFace[1]) * secondValue);
                    if (int err = ChamferRangesFromSetbackPoints(version, convex, Q1, Q2, fr.d.normals[0],
                                                                 fr.d.normals[1], &other, &first)) {
                        fail(err);
                        break;
                    }
                }
            } else {
                if (int err = angleRanges(version, convex, fr, firstSetback, secondValue, &other, &first)) {
                    fail(err);
                    break;
                }
            }
            // 6. Ranges follow the fins: the first belongs to the positive fin's face.
            bool positive = true;
            if (int err = pf::FinIsPositive(fr.d.fins[0], &positive)) {
                fail(err);
                break;
            }
            // From here on, first and other follow the fins and no longer the reference face. A
            // reference face on the negative fin with ranges 2 and 3 is passed on as first 3,
            // other 2.
            if (!positive) std::swap(first, other);

            // 7-9. Options, the smooth chain, the group.
            ChamferOptions options{};
            if (!InitChamferOptions(E, other, first, &options)) {
                if (featureError) *featureError = kWorkerFailed;
                fail(kChamferKernelFailure);
                break;
            }
            TAG_LIST chain;
            // The probe needs a positive size, while a range can be zero or negative, so it takes
            // the magnitude of other, or of first when other is zero.
            if (int err = FindSmoothChainEdges(E, std::abs(other) > 0 ? std::abs(other) : std::abs(first), &chain)) {
                fail(err);
                break;
            }
            std::vector<int> group;
            // Propagation may reach edges nobody asked for, so only those still in the caller's
            // list are kept. E is put in if the chain lacks it, so the group is never empty. The
            // ranges measured on E serve the whole group.
            for (int c = 0; c < chain.Count(); ++c)
                if (chain[c] && edges->Contains(chain[c])) group.push_back(chain[c]);
            if (std::find(group.begin(), group.end(), E) == group.end()) group.insert(group.begin(), E);
            for (int g : group) edges->Remove(g);
            // The loop's increment makes this 0. Each restart follows the removal of at least E,
            // so the walk comes to an end and no edge is chamfered twice.
            i = -1;  // chamfered edges have left the list: walk it again

            // 10. Report.
            std::string text = format("Number of Edges : %d\n", static_cast<int>(group.size()));
            for (int g : group) {
                int id = -1;
                pf::AskIdentifier(g, &id);
                text += format("Edge Identifier : %d ", id);
            }
            text += '\n';
            text += format("Range on First Face : %.16f\n", first) +
                    format("Range on Other Face : %.16f\n", other) + "Faces of First Face : NULL\n" +
                    "ChamferOptions.properties.vary = GM_blend_vary_linear_c\n" +
                    "ChamferOptions.properties.ov_cliff = GM_blend_ov_cliff_no_c\n" +
                    "The remaining Options are default.\n\n\n";
            report.Append(text);

            // 11. The chamfer definition.
            std::vector<int> blended;
            int err = 0;
            {
                // The braces end the label's life right after this one kernel call.
                pf::KernelCallLabel call(label.c_str());
                err = pf::EdgeSetBlendChamfer(group, first, other, options, blended);
            }
            if (err) {
                report.Append(format("GM_EDGE_set_blend_chamfer failed with Error %d\n\n\n", err));
                report.Failed(err);
                pf::ReportKernelError(err, "FuEdgeSetBlendChamfer", "Jmchmfr", __LINE__, kFn);
                fail(err);
                break;
            }
            for (int b : blended) chamfered.Add(b);
        }
        // A failed edge skips completion for its body; bodies completed in earlier passes are not
        // undone here.
        if (FAILED(hr)) break;
        if (chamfered.IsEmpty()) continue;

        // 4. Completion: fix, checks and names.
        int scratch = 0;
        // Runs once per body, after all its definitions are set, on the edges the kernel reported
        // as blended.
        const int code = JMCompleteRound(domain, &chamfered, body, featureId, &scratch, RoundSetbacks{}, version,
                                         kChamferFeatureType, nullptr, nullptr, nullptr);
        if (code != 0) {
            report.Append(format("GM_BODY_fix_blends failed with Error %d\n", code));
            report.Failed(code);
            // Set directly, so the translation at the end finds a non-zero feature error and
            // leaves it alone.
            if (featureError) *featureError = kWorkerFailed;
            fail(code);
        }
    }

    // 5. End: a pending kernel code becomes the feature error.
    if (FAILED(hr) && kernelCode == 0) kernelCode = 1;
    if (kernelCode != 0) {
        if (featureError && *featureError == 0) *featureError = pf::FeatureErrorFromKernelError(kernelCode);
        hr = E_FAIL;
    }
    return hr;
}
