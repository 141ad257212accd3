// The derived curve's edge sequences, the merge of each sequence into one
// curve, the naming of the wire after the picked edges and vertices, and the
// direction records that keep the wire's sense between regenerations.
#include "curve/DerivedCurve.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "frame/Platform.h"
#include "frame/PlatformCurveMerge.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformIntersections.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformUtilities.h"
#include "frame/TokenAttributes.h"
#include "frame/Vectors.h"

namespace curve {

namespace {

constexpr const char* kDrvSource = "DerivedCurvecomp";
constexpr const char* kDrvBindFunction = "DrvdCrvBndFunc";
constexpr unsigned char kDrvKeyHead = 1;
constexpr unsigned char kDrvKeyToken = 2;
constexpr int kNullPointer = 9999;
// The largest gap closed between consecutive pieces of a merged sequence.
constexpr double kDrvMergeGap = 0.01;
// Tangents whose dot product is below this run against each other.
constexpr double kDrvSenseLimit = 1e-8;
// The tolerance chains of picked edges are found with.
constexpr double kDrvChainTolerance = 1e-8;

double Distance(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// The edge's start and end as the wire runs it, and its tolerance.
struct EdgeEnds {
    GM_vector_t start{}, end{};
    double tolerance = 0;
};

int AskEnds(int edge, double tolerance, EdgeEnds* out) {
    GM_vector_t ends[2]{};
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, false, nullptr, nullptr, ends, nullptr, &sense)) return err;
    out->start = sense ? ends[0] : ends[1];
    out->end = sense ? ends[1] : ends[0];
    return GetEdgeVertexTolerance(edge, tolerance, &out->tolerance);
}

// The picked edges as chains (each in chain order), found as the wire maker
// would join them.
std::vector<std::vector<int>> PickedChains(const std::vector<int>& edges) {
    std::vector<std::vector<int>> chains;
    TAG_LIST work(static_cast<int>(edges.size()), edges.data());
    while (work.Count() > 0) {
        TAG_LIST chain;
        pf::ExtractEdgeChain(&work, &chain, 1, kDrvChainTolerance);
        std::vector<int> c;
        for (int i = 0; i < chain.Count(); ++i)
            if (chain[i]) c.push_back(chain[i]);
        TAG_LIST rest;
        for (int i = 0; i < work.Count(); ++i)
            if (work[i]) rest.AddNoCheck(work[i]);
        if (c.empty() && rest.Count() == work.Count()) break;  // nothing moved: never loop
        if (!c.empty()) chains.push_back(std::move(c));
        work = std::move(rest);
    }
    return chains;
}

int TokenOf(int entity, int* token) {
    int tagged = 0;
    return JMAttributeHasTokenAttribute(entity, token, &tagged);
}

// The token a name is made from. Every entity named after carries one (the
// picked ones from the recompute, the joined wire's edges a copy of theirs):
// one without is a fault, never named after a token read before.
HRESULT NamingToken(int entity, int* token, const char* what, int line, const char* fn) {
    const HRESULT got = TokenOf(entity, token);
    if (FAILED(got)) {
        pf::ReportError(got, what, kDrvSource, line, fn);
        return got;
    }
    if (got != S_OK) {
        pf::ReportError(kDerivedCurveNoToken, "an entity the wire is named after has no token", kDrvSource, line, fn);
        return kDerivedCurveNoToken;
    }
    return S_OK;
}

}  // namespace

int GetEdgeVertexTolerance(int edge, double tolerance, double* out) {
    if (!out) return kNullPointer;
    *out = tolerance;
    int v[2] = {0, 0};
    int err = pf::EdgeAskVertices(edge, v);
    if (err) return err;
    for (int vertex : v) {
        if (!vertex) continue;
        double precision = 0;
        err = pf::VertexAskPrecision(vertex, &precision);
        if (err == 0 && precision > *out) *out = precision;
    }
    return err;
}

const char* GetDerivedCurveAlgorithmName(unsigned index) {
    static const char* const kNames[] = {"Unknown Algorithm",       "Join Curves",
                                         "Approximate Merge",       "Interpolated Merge",
                                         "Least Squares Merge",     "Constrained Merge",
                                         "Knot Removal Merge",      "Curve Modification Merge"};
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : kNames[0];
}

HRESULT BuildEdgeSequencesForDerivedCurve(int wire, double tolerance, EdgeSequenceList& sequences, bool truncate,
                                          const char* message) {
    struct Dump {
        std::FILE* f;
        ~Dump() {
            if (f) std::fclose(f);
        }
    } dump{OpenDerivedCurveDump(truncate)};
    if (dump.f) {
        if (message) std::fprintf(dump.f, "%s\n", message);
        std::fprintf(dump.f, "Derived Curve Information - algorithm %u - %s\n", 7u, GetDerivedCurveAlgorithmName(7));
    }
    int number = 0;
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) != 0 || edges.empty()) return E_FAIL;
    std::sort(edges.begin(), edges.end());
    // The chain maker compares the edges' curve ends; ends that meet only
    // within a vertex's precision (wider than the tolerance) still belong to
    // one run, so chains are found with the widest vertex tolerance.
    double chainTolerance = tolerance;
    for (int edge : edges) {
        double t = tolerance;
        if (GetEdgeVertexTolerance(edge, tolerance, &t) != 0) return E_FAIL;
        chainTolerance = std::max(chainTolerance, t);
    }
    TAG_LIST work(static_cast<int>(edges.size()), edges.data());
    while (work.ValidCount() > 0) {
        TAG_LIST ordered;
        for (int i = 0; i < work.Count(); ++i)
            if (work[i]) ordered.AddNoCheck(work[i]);
        TAG_LIST chain;
        pf::ExtractEdgeChain(&ordered, &chain, 1, chainTolerance);
        if (chain.ValidCount() == 0) return E_FAIL;  // the chain maker moved nothing
        EdgeSequence sequence;
        EdgeEnds previous;
        for (int i = 0; i < chain.Count(); ++i) {
            const int k = chain[i];
            if (!k) continue;
            work.Remove(k);
            EdgeEnds ends;
            if (AskEnds(k, tolerance, &ends) != 0) return E_FAIL;
            if (!sequence.empty() && Distance(previous.end, ends.start) > ends.tolerance) {
                // Only the second edge may turn the first one round.
                if (sequence.size() == 1 && (Distance(previous.start, ends.start) <= ends.tolerance ||
                                             Distance(previous.start, ends.end) <= ends.tolerance)) {
                    if (pf::EdgeReverse(sequence.front()) != 0 || AskEnds(sequence.front(), tolerance, &previous) != 0)
                        return E_FAIL;
                }
                if (Distance(previous.end, ends.start) > ends.tolerance &&
                    Distance(previous.end, ends.end) <= ends.tolerance) {
                    if (pf::EdgeReverse(k) != 0 || AskEnds(k, tolerance, &ends) != 0) return E_FAIL;
                }
            }
            sequence.push_back(k);
            previous = ends;
        }
        DumpEdgeSequence(dump.f, ++number, sequence, tolerance);
        sequences.push_back(std::move(sequence));
        TAG_LIST rest;
        for (int i = 0; i < work.Count(); ++i)
            if (work[i]) rest.AddNoCheck(work[i]);
        work = std::move(rest);
    }
    return S_OK;
}

HRESULT MergeByModification(int wire, double tolerance, EdgeSequenceList& sequences, std::vector<int>& curves,
                            std::vector<GM_interval_t>& intervals) {
    static const char* const kFn = "MergeByModification";
    if (FAILED(BuildEdgeSequencesForDerivedCurve(wire, tolerance, sequences))) {
        pf::ReportError(E_FAIL, "the wire's edge sequences cannot be found", kDrvSource, __LINE__, kFn);
        return E_FAIL;
    }
    // The dump stays open over the whole merge (null when it is off).
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> dump(OpenDerivedCurveDump(false), &std::fclose);
    if (dump) std::fputs("BSP Curve information\n", dump.get());
    curves.assign(sequences.size(), 0);
    intervals.assign(sequences.size(), GM_interval_t{});
    const GM_CURVE_make_bcurve_o_t options{1, 0};
    auto fail = [&](const char* what, int line) {
        pf::ReportError(E_FAIL, what, kDrvSource, line, kFn);
        return E_FAIL;
    };
    for (std::size_t k = 0; k < sequences.size(); ++k) {
        const EdgeSequence& seq = sequences[k];
        if (seq.size() == 1) {
            int curve = 0, cls = 0;
            GM_interval_t t{};
            if (pf::EdgeAskGeometry(seq.front(), true, &curve, &cls, nullptr, &t, nullptr) != 0 || !curve)
                return fail("an edge has no curve", __LINE__);
            if (cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse || cls == GM_CLASS_bcurve) {
                curves[k] = curve;
                intervals[k] = t;
                continue;
            }
            int bcurve = 0;
            GM_logical_t exact = 0;
            if (pf::CurveMakeBCurve(curve, t, options, tolerance, &bcurve, &exact) != 0 ||
                pf::CurveAskInterval(bcurve, &intervals[k]) != 0)
                return fail("an edge's curve cannot be made a B-curve", __LINE__);
            curves[k] = bcurve;
            continue;
        }
        // Each edge's piece of its curve as a B-curve running with the wire,
        // its record cut to the part the edge uses, then the pieces merged
        // end to start into one record and made a kernel curve again.
        std::vector<SgCurveData> pieces;
        auto drop = [&pieces] {
            for (SgCurveData& p : pieces) pf::FreeCurveRecordArrays(&p);
        };
        for (std::size_t j = 0; j < seq.size(); ++j) {
            const int edge = seq[j];
            int curve = 0, cls = 0;
            GM_vector_t ends[2]{};
            GM_interval_t t{};
            GM_logical_t sense = 1;
            if (pf::EdgeAskGeometry(edge, true, &curve, &cls, ends, &t, &sense) != 0 || !curve) {
                drop();
                return fail("an edge has no curve", __LINE__);
            }
            int piece = 0;
            GM_logical_t exact = 0;
            if (pf::CurveMakeBCurve(curve, t, options, tolerance, &piece, &exact) != 0 || !piece) {
                drop();
                return fail("an edge's curve cannot be made a B-curve", __LINE__);
            }
            if (!sense) {
                int reversed = 0;
                const int err = pf::CurveMakeReversed(piece, &reversed);
                pf::DeleteIfAlive(piece);
                if (err != 0 || !reversed) {
                    drop();
                    return fail("a piece cannot be reversed", __LINE__);
                }
                piece = reversed;
            }
            GM_interval_t range{};
            SgCurveData whole{};
            int err = pf::CurveAskInterval(piece, &range);
            if (err == 0) err = pf::CurveRecordFromBCurve(piece, &whole);
            pf::DeleteIfAlive(piece);
            SgCurveData cut{};
            if (err == 0) err = pf::CutCurveRecord(whole, range.value[0], range.value[1], &cut);
            if (err != 0) {
                if (dump) {
                    std::fprintf(dump.get(), "\nCurve set %d curve %d - could not extract partial curve\n",
                                 static_cast<int>(k), static_cast<int>(j));
                    std::fprintf(dump.get(), "interval %18.12f %18.12f\n", range.value[0], range.value[1]);
                    pf::WriteCurveRecord(dump.get(), whole);
                }
                pf::FreeCurveRecordArrays(&whole);
                drop();
                return fail("a piece cannot be cut to its edge", __LINE__);
            }
            pf::FreeCurveRecordArrays(&whole);
            if (dump) {
                std::fprintf(dump.get(), "\nCurve set %d curve %d\n", static_cast<int>(k), static_cast<int>(j));
                pf::WriteCurveRecord(dump.get(), cut);
            }
            pieces.push_back(cut);
        }
        SgCurveData merged{};
        int err = pf::MergeCurveRecords(pieces, kDrvMergeGap, &merged);
        drop();
        if (err == 0 && dump) {
            std::fprintf(dump.get(), "\n\nCurve set %d merged curve\n", static_cast<int>(k));
            pf::WriteCurveRecord(dump.get(), merged);
            std::fputs("\n", dump.get());
        }
        if (err == 0) err = pf::MakeKernelCurve(merged, SG_CURVE_clamped_bspline, &curves[k], &intervals[k]);
        pf::FreeCurveRecordArrays(&merged);
        if (err != 0 || !curves[k]) return fail("the pieces of a sequence cannot be merged", __LINE__);
    }
    return S_OK;
}

int CleanNewBodyOfAttributes(int body) {
    for (int cls : {GM_CLASS_edge, GM_CLASS_vertex})
        if (HRESULT hr = pf::RemoveNamesOfClass(body, cls, 1); FAILED(hr)) {
            pf::ReportError(hr, "the names of the new wire cannot be removed", kDrvSource, __LINE__,
                            "CleanNewBodyOfAttributes");
            return static_cast<int>(hr);
        }
    return 0;
}

std::vector<unsigned char> DerivedCurveNameKey(const std::vector<int>& tokens) {
    std::vector<unsigned char> key{kDrvKeyHead};
    for (int token : tokens) {
        key.push_back(kDrvKeyToken);
        const auto u = static_cast<std::uint32_t>(token);
        for (int b = 0; b < 4; ++b) key.push_back(static_cast<unsigned char>((u >> (8 * b)) & 0xffu));
    }
    return key;
}

HRESULT JMCreateTokenBasedUnknownAttributeForDerivedCurve(IUnknown* domain, int entity, int namingId,
                                                          const std::vector<int>& tokens) {
    if (tokens.empty()) return S_OK;
    const std::vector<unsigned char> key = DerivedCurveNameKey(tokens);
    const HRESULT hr = pf::CreateBoundName(domain, entity, kDrvBindFunction, GUID_NULL, namingId,
                                           static_cast<int>(key.size()), key.data(), 0, 0);
    if (FAILED(hr))
        pf::ReportError(hr, "the name cannot be made", kDrvSource, __LINE__,
                        "JMCreateTokenBasedUnknownAttributeForDerivedCurve");
    return hr;
}

HRESULT ProcessTrackingInformationForDerivedCurve(const GM_TOPOL_track_r_t* tracking, IUnknown* domain,
                                                  int namingId, bool merge) {
    static const char* const kFn = "ProcessTrackingInformationForDerivedCurve";
    if (!tracking || !domain) {
        pf::ReportError(E_INVALIDARG, "no tracking or no part", kDrvSource, __LINE__, kFn);
        return E_INVALIDARG;
    }
    HRESULT status = S_OK;
    for (int r = 0; r < tracking->n_track_records; ++r) {
        const GM_TOPOL_track_t& rec = tracking->track_records[r];
        // The edge wire maker makes each wire edge from its picked edges and
        // reports nothing else; a record of any other kind names nothing and
        // is passed over (never a status a later name would overwrite).
        if (rec.track != GM_TRACK_created) continue;
        if (rec.n_product_topols != 1) {
            pf::ReportError(E_UNEXPECTED, "a wire edge made of several products", kDrvSource, __LINE__, kFn);
            return E_UNEXPECTED;
        }
        const int product = rec.product_topols[0];
        for (int s = 0; s < rec.n_original_topols; ++s) {
            const int source = rec.original_topols[s];
            int cls = 0;
            if (pf::AskClass(source, &cls) != 0 || cls != GM_CLASS_edge) continue;
            int token = 0;
            status = NamingToken(source, &token, "the token of a picked edge cannot be read", __LINE__, kFn);
            if (FAILED(status)) return status;
            if (merge && JMMonikerTableCopyAttributes(source, product) != 0) {
                pf::ReportError(E_FAIL, "the token cannot be copied", kDrvSource, __LINE__, kFn);
                return E_FAIL;
            }
            status = JMCreateTokenBasedUnknownAttributeForDerivedCurve(domain, product, namingId, {token});
            if (FAILED(status)) return status;
        }
    }
    return status;
}

HRESULT ProcessEdgeInformationForDerivedCurve(const EdgeSequenceList& sequences, const std::vector<int>& newEdges,
                                              const std::vector<int>& edgeIndex, IUnknown* domain, int namingId) {
    static const char* const kFn = "ProcessEdgeInformationForDerivedCurve";
    HRESULT status = S_OK;
    // A merged edge takes one name per edge of its sequence: their keys are
    // made in turn and handed to the naming service in one call, which reads
    // the edge's names once rather than once per name.
    std::vector<std::vector<unsigned char>> keys;
    auto name = [&](int entity) {
        if (keys.empty()) return S_OK;
        const HRESULT hr = pf::CreateBoundNames(domain, entity, kDrvBindFunction, GUID_NULL, namingId, keys, 0, 0);
        keys.clear();
        if (FAILED(hr))
            pf::ReportError(hr, "the name cannot be made", kDrvSource, __LINE__,
                            "JMCreateTokenBasedUnknownAttributeForDerivedCurve");
        return hr;
    };
    for (std::size_t i = 0; i < newEdges.size() && i < edgeIndex.size(); ++i) {
        const int k = edgeIndex[i];
        if (k < 0 || static_cast<std::size_t>(k) >= sequences.size()) return E_UNEXPECTED;
        for (int edge : sequences[static_cast<std::size_t>(k)]) {
            int token = 0;
            const HRESULT got = NamingToken(edge, &token, "the token of a wire edge cannot be read", __LINE__, kFn);
            if (FAILED(got)) {
                // The names of the sequence's edges before it are made, as
                // one name at a time would have left them.
                if (HRESULT hr = name(newEdges[i]); FAILED(hr)) return hr;
                return got;
            }
            keys.push_back(DerivedCurveNameKey({token}));
        }
        status = name(newEdges[i]);
        if (FAILED(status)) return status;
    }
    return status;
}

HRESULT ProcessVertexInformation(int wire, double tolerance, const std::vector<int>& pickedVertices,
                                 IUnknown* domain, int namingId) {
    static const char* const kFn = "ProcessVertexInformation";
    std::vector<int> vertices;
    if (pf::BodyAskVertices(wire, vertices) != 0) {
        pf::ReportError(E_FAIL, "the wire's vertices cannot be asked", kDrvSource, __LINE__, kFn);
        return E_FAIL;
    }
    // Each picked vertex's place and reach, asked once.
    struct Picked {
        int vertex;
        tagGPosition at;
        double reach;
    };
    std::vector<Picked> picked;
    picked.reserve(pickedVertices.size());
    for (int w : pickedVertices) {
        if (!w) continue;
        double precision = 0;
        tagGPosition q{};
        if (pf::VertexAskPrecision(w, &precision) != 0 || pf::VertexPosition(w, &q) != 0) {
            pf::ReportError(E_FAIL, "a picked vertex cannot be asked", kDrvSource, __LINE__, kFn);
            return E_FAIL;
        }
        picked.push_back(Picked{w, q, std::max(tolerance, precision)});
    }
    // The picked vertices in order of x, to find those within reach of a
    // wire vertex without measuring to every one; the candidates are then
    // taken in list order, so the names are made as by the whole scan (which
    // stays for positions or reaches that are not finite).
    double widest = 0;
    bool finite = true;
    for (const Picked& w : picked) {
        widest = std::max(widest, w.reach);
        finite = finite && std::isfinite(w.at.x) && std::isfinite(w.at.y) && std::isfinite(w.at.z) &&
                 std::isfinite(w.reach);
    }
    std::vector<std::size_t> byX(picked.size());
    for (std::size_t i = 0; i < byX.size(); ++i) byX[i] = i;
    std::sort(byX.begin(), byX.end(), [&picked](std::size_t a, std::size_t b) { return picked[a].at.x < picked[b].at.x; });
    std::vector<std::size_t> near;
    const auto within = [&](const tagGPosition& p) {
        near.clear();
        if (!finite || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            for (std::size_t i = 0; i < picked.size(); ++i) near.push_back(i);
            return;
        }
        auto it = std::lower_bound(byX.begin(), byX.end(), p.x - widest,
                                   [&picked](std::size_t i, double x) { return picked[i].at.x < x; });
        for (; it != byX.end() && picked[*it].at.x <= p.x + widest; ++it) near.push_back(*it);
        std::sort(near.begin(), near.end());
    };
    HRESULT status = S_OK;
    for (int v : vertices) {
        tagGPosition p{};
        if (pf::VertexPosition(v, &p) != 0) return E_FAIL;
        within(p);
        for (std::size_t i : near) {
            const Picked& w = picked[i];
            const double d = std::hypot(p.x - w.at.x, p.y - w.at.y, p.z - w.at.z);
            if (d > w.reach) continue;
            int token = 0;
            if (HRESULT got =
                    NamingToken(w.vertex, &token, "the token of a picked vertex cannot be read", __LINE__, kFn);
                FAILED(got))
                return got;
            status = JMCreateTokenBasedUnknownAttributeForDerivedCurve(domain, v, namingId, {token});
            if (FAILED(status)) return status;
        }
    }
    return status;
}

namespace {

// The wire edge nearest the point (the nearest of the wire's edges) and its
// tangent there.
int NearestWireTangent(int wire, const tagGPosition& m, int* nearest, tagGUnitVector* b) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) != 0 || edges.empty()) return GM_ERR_general;
    bool found = false;
    *nearest = 0;
    if (int err = pf::TopolRangeArrayVector(edges, m, &found, nearest)) return err;
    if (!found || !*nearest) return GM_ERR_general;
    int cls = 0;
    if (pf::AskClass(*nearest, &cls) != 0) return GM_ERR_general;
    if (cls == GM_CLASS_edge) return pf::EdgeTangentAtPoint(*nearest, m, b);
    return GM_ERR_general;
}

// The wire entity nearest the point, an edge or a vertex where the range
// meets one (the local range over the wire; the nearest of its edges when
// that names no entity).
int NearestWireEntity(int wire, const tagGPosition& m, int* nearest) {
    *nearest = 0;
    const GM_range_local_o_t local{2, 1, kDrvSenseLimit, GM_RANGE_topology_all, 0, GM_RANGE_bound_none};
    std::vector<GM_range_t> ranges;
    if (int err = pf::TopolRangeLocalVector(wire, m, local, ranges)) return err;
    if (!ranges.empty()) *nearest = ranges.front().end[0].topology;
    if (*nearest) return GM_ERR_OK;
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) != 0 || edges.empty()) return GM_ERR_general;
    bool found = false;
    if (int err = pf::TopolRangeArrayVector(edges, m, &found, nearest)) return err;
    return found && *nearest ? GM_ERR_OK : GM_ERR_general;
}

// The wire's tangent at m, the point of the picked edge's middle, from the
// entity the range met there. At a vertex: the tangent of its first edge
// whose two ends lie where the picked edge's ends lie (either way round).
int WireTangentAt(int entity, const tagGPosition& m, int picked, tagGUnitVector* b) {
    const int got = pf::EdgeTangentAtPoint(entity, m, b);
    if (got != pf::kTangentAtVertex) return got;
    int cls = 0;
    if (pf::AskClass(entity, &cls) != 0 || cls != GM_CLASS_vertex) return GM_ERR_general;
    std::vector<int> edges;
    if (pf::AskTopolOfClass(entity, GM_CLASS_edge, edges) != 0 || edges.empty()) return GM_ERR_general;
    // The positions of an edge's two vertices (a ring edge has none).
    const auto ends = [](int edge, tagGPosition out[2]) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, v) != 0 || !v[0] || !v[1]) return false;
        return pf::VertexPosition(v[0], &out[0]) == 0 && pf::VertexPosition(v[1], &out[1]) == 0;
    };
    tagGPosition p[2]{};
    if (!ends(picked, p)) return GM_ERR_general;
    for (int edge : edges) {
        tagGPosition q[2]{};
        if (!ends(edge, q)) continue;
        if ((tb::frame::IsSamePosition(p[0], q[0]) && tb::frame::IsSamePosition(p[1], q[1])) ||
            (tb::frame::IsSamePosition(p[0], q[1]) && tb::frame::IsSamePosition(p[1], q[0])))
            return pf::EdgeTangentAtPoint(edge, m, b);
    }
    return GM_ERR_general;
}

// The picked edge's middle and its tangent there.
int PickedMiddle(int edge, tagGPosition* m, tagGUnitVector* a) {
    if (int err = pf::EdgeMidPointOf(edge, m)) return err;
    return pf::EdgeTangentAtPoint(edge, *m, a);
}

double Dot(const tagGUnitVector& a, const tagGUnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

HRESULT RecordDerivedCurveDirections(const std::vector<int>& pickedEdges, PersistentPairList* list, int wire) {
    if (!list) return E_POINTER;
    list->Clear();
    HRESULT status = S_OK;
    for (const std::vector<int>& chain : PickedChains(pickedEdges)) {
        for (int e : chain) {
            int token = -1;
            status = TokenOf(e, &token);
            if (FAILED(status)) return status;
            if (status != 0) token = -1;
            tagGPosition m{};
            tagGUnitVector a{}, b{};
            int w = 0;
            if (PickedMiddle(e, &m, &a) != 0 || NearestWireEntity(wire, m, &w) != 0 ||
                WireTangentAt(w, m, e, &b) != 0)
                return E_FAIL;
            const std::int32_t flags =
                kDerivedCurveDirectionBase | (Dot(a, b) < kDrvSenseLimit ? kDerivedCurveAgainst : 0);
            if (!list->Append(PersistentIntPair{token, flags})) return E_OUTOFMEMORY;
        }
    }
    return status;
}

HRESULT MatchDerivedCurveDirections(const std::vector<int>& pickedEdges, PersistentPairList* list, int wire) {
    if (!list) return E_POINTER;
    // Every connected run of the wire follows its first edge.
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) != 0) return E_FAIL;
    for (const std::vector<int>& run : PickedChains(edges))
        if (pf::EdgePropagateOrientation(run.front()) != 0) return E_FAIL;
    for (const std::vector<int>& chain : PickedChains(pickedEdges)) {
        for (int e : chain) {
            int token = -1;
            const HRESULT got = TokenOf(e, &token);
            if (FAILED(got)) return got;
            if (got != 0) token = -1;
            const PersistentIntPair* record = nullptr;
            for (int i = 0; i < list->count; ++i)
                if (list->data[i].first == token) {
                    record = &list->data[i];
                    break;
                }
            if (!record) continue;
            tagGPosition m{};
            tagGUnitVector a{}, b{};
            int w = 0;
            if (PickedMiddle(e, &m, &a) != 0 || NearestWireTangent(wire, m, &w, &b) != 0) return E_FAIL;
            const double d = Dot(a, b);
            const bool against = (record->second & kDerivedCurveAgainst) != 0;
            if ((d < kDrvSenseLimit && !against) || (d > kDrvSenseLimit && against))
                if (pf::EdgeReverse(w) != 0 || pf::EdgePropagateOrientation(w) != 0) return E_FAIL;
            break;  // the first recorded edge decides for its chain
        }
    }
    return RecordDerivedCurveDirections(pickedEdges, list, wire);
}

}  // namespace curve
