// Imprinting the curves of each curve set on the working body along the
// normals of its faces. Every imprinted edge carries the tag of the curve
// edge it came from and the persistent-name token of that edge, and an
// imprint attribute holding its set index, so the set's edges can be found
// again after later imprints split them.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <set>

#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/PlatformSheetBuild.h"
#include "frame/TokenAttributes.h"
#include "thin/NtfNaming.h"
#include "thin/TagAttributes.h"

namespace {

constexpr const char* kNtfImprintSource = "Ntfutil";
// A failed library step.
constexpr int kNtfImprintFailed = 3;
// Nothing was imprinted.
constexpr int kNtfNothingImprinted = 999;
// Open ends of a curve to carry to the faces' boundary.
constexpr int kNtfEndNone = 0;
constexpr int kNtfEndBoth = 1;
constexpr int kNtfEndStart = 2;
constexpr int kNtfEndEnd = 3;

GM_imprint_normal_o_t NtfImprintOptions() {
    GM_imprint_normal_o_t o{};
    o.o_t_version = 4;
    o.tokens[0] = 22780;
    o.tokens[1] = GM_imprint_normal_token_b;
    o.tokens[2] = GM_imprint_normal_token_c;
    return o;
}

double NtfDistance(const tagGPosition& a, const tagGPosition& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The source edge's vertex nearer to the position (0 when it has none).
int NtfNearestSourceVertex(int sourceEdge, int vertex) {
    int v[2] = {0, 0};
    tagGPosition p{};
    if (pf::EdgeAskVertices(sourceEdge, v) || pf::VertexPosition(vertex, &p)) return 0;
    int best = 0;
    double bestDistance = 0.0;
    for (int s : v) {
        tagGPosition q{};
        if (!s || pf::VertexPosition(s, &q)) continue;
        const double d = NtfDistance(p, q);
        if (!best || d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

// The imprinted edge takes the source edge as its tag; unless the source is
// a ring, each untagged vertex of it takes the source vertex it lies at.
int JMTagImprintedEdge(int sourceEdge, int imprintedEdge) {
    if (int err = JMDetachTag(imprintedEdge)) return err;
    if (int err = pf::AttribCreateInt(imprintedEdge, pf::GetAttdef(pf::Attdef::Tag), sourceEdge)) return err;
    if (JMIsRingEdge(sourceEdge)) return 0;
    int v[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(imprintedEdge, v)) return err;
    for (int vertex : v) {
        int value = 0;
        if (!vertex || JMAskTagValue(vertex, &value) == 0) continue;
        const int source = NtfNearestSourceVertex(sourceEdge, vertex);
        if (source)
            if (int err = pf::AttribCreateInt(vertex, pf::GetAttdef(pf::Attdef::Tag), source)) return err;
    }
    return 0;
}

// The tokens of the curve edge and of its vertices move to the imprinted
// edge and to the imprinted vertices at the same place.
void NtfMoveTokens(int sourceEdge, int imprintedEdge) {
    int token = 0, tagged = 0;
    if (JMAttributeHasTokenAttribute(sourceEdge, &token, &tagged) == 0)
        JMMonikerTableCopyAttributes(sourceEdge, imprintedEdge);
    if (JMIsRingEdge(sourceEdge)) return;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(imprintedEdge, v)) return;
    for (int vertex : v) {
        if (!vertex) continue;
        const int source = NtfNearestSourceVertex(sourceEdge, vertex);
        if (source && JMAttributeHasTokenAttribute(source, &token, &tagged) == 0) {
            JMMonikerTableCopyAttributes(source, vertex);
            JMDeleteTokenAttributes(source);
        }
    }
}

// 1 when the edge runs along the curve at its middle.
int JMIsEdgeAlongCurves(int edge, int curve) {
    tagGPosition mid{};
    if (pf::EdgeMidPoint(edge, &mid.x)) return 1;
    int edgeCurve = 0;
    GM_interval_t interval{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edge, &edgeCurve, &interval, &sense)) return 1;
    tagGVector a{}, b{};
    if (pf::CurveTangentAt(edgeCurve, mid, &a) || pf::CurveTangentAt(curve, mid, &b)) return 1;
    if (!sense) a = tagGVector{-a.x, -a.y, -a.z};
    return a.x * b.x + a.y * b.y + a.z * b.z < 0.0 ? 0 : 1;
}

// The gap between two boxes (0 when they meet): no point of the one lies
// nearer to the other.
double NtfBoxGap(const tagGPosition& lowA, const tagGPosition& highA, const tagGPosition& lowB,
                 const tagGPosition& highB) {
    auto axis = [](double la, double ha, double lb, double hb) { return std::max({0.0, lb - ha, la - hb}); };
    const double dx = axis(lowA.x, highA.x, lowB.x, highB.x), dy = axis(lowA.y, highA.y, lowB.y, highB.y),
                 dz = axis(lowA.z, highA.z, lowB.z, highB.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The faces of the body nearest to the curve edge: those within the
// tolerance of the smallest distance. Faces are measured in the order of
// their boxes' gaps to the edge's box, and those whose box lies farther than
// the nearest face found so far are not measured at all.
int NtfNearestFaces(int body, int edge, double tolerance, std::vector<int>& nearest) {
    nearest.clear();
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    tagGPosition lowE{}, highE{};
    if (int err = pf::TopolFindBox(edge, &lowE, &highE)) return err;
    std::vector<std::pair<double, int>> byGap;
    byGap.reserve(faces.size());
    for (int f : faces) {
        tagGPosition low{}, high{};
        if (int err = pf::TopolFindBox(f, &low, &high)) return err;
        byGap.emplace_back(NtfBoxGap(lowE, highE, low, high), f);
    }
    std::stable_sort(byGap.begin(), byGap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, int>> measured;
    double smallest = -1.0;
    for (const auto& [gap, f] : byGap) {
        if (smallest >= 0.0 && gap > smallest + tolerance) break;
        double d = 0.0;
        if (int err = pf::TopolRange(edge, f, &d)) return err;
        measured.emplace_back(d, f);
        if (smallest < 0.0 || d < smallest) smallest = d;
    }
    // In the body's order, as before.
    for (int f : faces)
        for (const auto& [d, g] : measured)
            if (g == f && d <= smallest + tolerance) nearest.push_back(f);
    return 0;
}

// The open ends of a set of curve edges chained end to end: none when the
// chain closes or falls into several pieces; a single edge is open at both
// ends; otherwise the edge whose start is a free end of the chain is open
// there (2) and the one whose end is the other free end (3). A closed edge
// has none.
std::vector<int> NtfChainEndFlags(TAG_LIST* curves) {
    const int n = curves->Count();
    std::vector<int> flags(static_cast<size_t>(n), kNtfEndNone);
    // A closed edge has no open end.
    if (n == 1 && JMIsRingEdge((*curves)[0])) return flags;
    const double fit = McGetFitTolerance();
    std::vector<std::array<tagGPosition, 2>> ends(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices((*curves)[i], v) || !v[0] || !v[1] || pf::VertexPosition(v[0], &ends[i][0]) ||
            pf::VertexPosition(v[1], &ends[i][1]))
            return std::vector<int>(static_cast<size_t>(n), kNtfEndNone);
    }
    // An end is free when no other edge's end lies at it.
    std::vector<std::pair<int, int>> free;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            bool joined = false;
            for (int j = 0; j < n && !joined; ++j)
                for (int m = 0; m < 2 && !joined; ++m)
                    joined = j != i && NtfDistance(ends[i][k], ends[j][m]) <= fit;
            if (!joined) free.emplace_back(i, k);
        }
    if (n == 1 && free.empty()) return flags;
    if (free.size() != 2) return flags;
    for (const auto& [i, k] : free) flags[static_cast<size_t>(i)] = flags[static_cast<size_t>(i)] == kNtfEndNone
                                                                         ? (k == 0 ? kNtfEndStart : kNtfEndEnd)
                                                                         : kNtfEndBoth;
    return flags;
}

// The faces of the body that the curve's ends or middle lie on.
int NtfFacesUnderCurve(int body, int curve, const GM_interval_t& interval, double tolerance, std::vector<int>& under) {
    under.clear();
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    std::array<tagGPosition, 3> samples{};
    const double at[3] = {interval.value[0], 0.5 * (interval.value[0] + interval.value[1]), interval.value[1]};
    for (int k = 0; k < 3; ++k)
        if (int err = pf::CurveEval(curve, at[k], &samples[static_cast<size_t>(k)])) return err;
    for (int f : faces)
        for (const tagGPosition& p : samples) {
            bool found = false;
            double d = 0.0;
            tagGPosition nearest{};
            if (int err = pf::TopolRangeVector(f, p, &found, &d, &nearest)) return err;
            if (found && d <= tolerance) {
                under.push_back(f);
                break;
            }
        }
    return 0;
}

// An intersection curve that runs straight comes as a bounded curve, which
// cannot be carried past its ends: it is replaced by the unbounded line
// through them, the interval following (the old curve deleted).
int NtfStraightAsLine(int* curve, GM_interval_t* interval) {
    constexpr int kSamples = 8;
    tagGPosition a{}, b{};
    const double t0 = interval->value[0], t1 = interval->value[1];
    if (int err = pf::CurveEval(*curve, t0, &a)) return err;
    if (int err = pf::CurveEval(*curve, t1, &b)) return err;
    const double length = NtfDistance(a, b);
    if (!(length > McGetFitTolerance())) return 0;
    const tagGUnitVector direction{(b.x - a.x) / length, (b.y - a.y) / length, (b.z - a.z) / length};
    // Every sample within the fit tolerance of the line through the ends.
    for (int k = 1; k < kSamples; ++k) {
        tagGPosition p{};
        if (int err = pf::CurveEval(*curve, t0 + (t1 - t0) * k / kSamples, &p)) return err;
        const double dx = p.x - a.x, dy = p.y - a.y, dz = p.z - a.z;
        const double cx = dy * direction.z - dz * direction.y, cy = dz * direction.x - dx * direction.z,
                     cz = dx * direction.y - dy * direction.x;
        if (std::sqrt(cx * cx + cy * cy + cz * cz) > McGetFitTolerance()) return 0;
    }
    int line = 0;
    if (int err = pf::LineCreate(a, direction, &line)) return err;
    pf::Delete(*curve);
    *curve = line;
    *interval = GM_interval_t{{0.0, length}};
    return 0;
}

// Curves where tool faces or a plane cut the body's faces, imprinted on the
// faces they lie on. The token of a tool face moves to the edges its curves
// made.
int NtfImprintFaceCurves(TAG_LIST* curves, const NtfPlaneRecord* plane, double tolerance, int body,
                         TAG_LIST* imprinted, int endFlagOption, ImprintInfo* info) {
    constexpr const char* kFunction = "JMImprintCrvsNrmToFaces";
    const bool withPlane = NtfHasPlane(plane);
    TAG_LIST tools;
    if (!withPlane) {
        for (int i = 0; i < curves->Count(); ++i) {
            if (!pf::IsOfClass((*curves)[i], GM_CLASS_face)) {
                pf::ReportError(E_INVALIDARG, "curves mix edges with other entities", kNtfImprintSource, __LINE__,
                                "JMSetXCurveInfo");
                return kNtfImprintFailed;
            }
            tools.Add((*curves)[i]);
        }
    }
    std::vector<int> targets;
    if (int err = pf::BodyAskFaces(body, targets)) return err;
    std::vector<NtfFaceCurve> entries;
    if (FAILED(NtfSetFaceCurves(withPlane ? nullptr : &tools, plane, targets, endFlagOption != 0, entries, nullptr)))
        return kNtfImprintFailed;
    struct EntriesOwner {
        std::vector<NtfFaceCurve>& e;
        ~EntriesOwner() { NtfFreeFaceCurves(e); }
    } owner{entries};
    const GM_imprint_normal_o_t options = NtfImprintOptions();
    const double near = std::max(tolerance, 10.0 * McGetFitTolerance());
    int made = 0;
    for (const NtfFaceCurve& entry : entries) {
        int curve = 0;
        GM_interval_t interval{};
        if (int err = pf::KernelCurveFromRecord(entry.record, &curve, &interval)) {
            pf::ReportKernelError(err, "SgMakeKernelCurve", kNtfImprintSource, __LINE__, "JMGetImprintCurves");
            return kNtfImprintFailed;
        }
        // The faces the curve lies on: its target face, or the pieces an
        // earlier curve split it into.
        std::vector<int> faces;
        int err = NtfFacesUnderCurve(body, curve, interval, near, faces);
        if (!err && entry.endFlag != kNtfEndNone && !faces.empty()) {
            bool extended = false;
            if (int e = NtfStraightAsLine(&curve, &interval))
                pf::ReportKernelError(e, "GM_LINE_create", kNtfImprintSource, __LINE__, "JMGetImprintCurves");
            int e = pf::ExtendImprintCurve(curve, &interval.value[0], &interval.value[1], faces, entry.endFlag,
                                           &extended);
            if (e)
                pf::ReportKernelError(e, "SgImprintCurveRecords", kNtfImprintSource, __LINE__, "JMGetImprintCurves");
        }
        std::vector<std::vector<int>> products;
        if (!err && !faces.empty()) {
            pf::KernelCallLabel label("FuBodyImprintCurves2");
            err = pf::FacesImprintCurvesAlongNormals(faces, {curve}, {interval}, tolerance, options, products);
        }
        if (err) {
            pf::Delete(curve);
            pf::ReportKernelError(err, "FuBodyImprintCurves2", kNtfImprintSource, __LINE__, kFunction);
            return err;
        }
        int token = 0, tagged = 0;
        const bool sourceToken = entry.source && JMAttributeHasTokenAttribute(entry.source, &token, &tagged) == 0;
        for (const std::vector<int>& p : products)
            for (int edge : p) {
                if (!pf::IsOfClass(edge, GM_CLASS_edge)) continue;
                imprinted->Add(edge);
                ++made;
                if (sourceToken) JMMonikerTableCopyAttributes(entry.source, edge);
                if (info && !info->firstEdge) {
                    info->firstEdge = edge;
                    info->directionFlag = JMIsEdgeAlongCurves(edge, curve);
                }
            }
        pf::Delete(curve);
    }
    for (int i = 0; i < tools.Count(); ++i) JMDeleteTokenAttributes(tools[i]);
    return made ? 0 : kNtfNothingImprinted;
}

}  // namespace

extern "C" int JMImprintCrvsNrmToFaces(TAG_LIST* curves, const NtfPlaneRecord* plane, double tolerance, int body,
                                       TAG_LIST* imprinted, int endFlagOption, int tagging, int* unchangedFaceCount,
                                       ImprintInfo* info) {
    if (!pf::EntryCheck("JMImprintCrvsNrmToFaces").List(curves).Entities({body})) return GM_ERR_bad_argument;
    if (!curves || curves->Count() < 1 || !imprinted || !std::isfinite(tolerance) || tolerance <= 0.0)
        return kNtfImprintFailed;
    pf::DebugCheckBodyUnused(body, "before_imprint");
    const int facesBefore = pf::BodyFaceCount(body);
    if (facesBefore < 0) return kNtfImprintFailed;
    // Curves where faces or a plane cut the body's faces.
    if (NtfHasPlane(plane) || !pf::IsOfClass((*curves)[0], GM_CLASS_edge)) {
        const int status = NtfImprintFaceCurves(curves, plane, tolerance, body, imprinted, endFlagOption, info);
        pf::DebugCheckBodyUnused(body, "after_imprint");
        if (unchangedFaceCount) *unchangedFaceCount = pf::BodyFaceCount(body) == facesBefore ? 1 : 0;
        return status;
    }
    const GM_imprint_normal_o_t options = NtfImprintOptions();
    const std::vector<int> endFlags =
        endFlagOption ? NtfChainEndFlags(curves) : std::vector<int>(static_cast<size_t>(curves->Count()), kNtfEndNone);
    // Each curve edge's curve and interval, carried to the faces' boundary
    // at its open ends, and the faces it goes onto.
    struct EdgeCurve {
        int source = 0;
        int curve = 0;
        GM_interval_t interval{};
        std::vector<int> faces;
    };
    auto prepare = [&](int i, EdgeCurve& c) -> int {
        c.source = (*curves)[i];
        if (!pf::IsOfClass(c.source, GM_CLASS_edge)) return kNtfImprintFailed;
        bool sense = true;
        if (int err = pf::EdgeAskGeometry(c.source, &c.curve, &c.interval, &sense)) {
            pf::ReportKernelError(err, "GM_EDGE_ask_geometry", kNtfImprintSource, __LINE__, "JMGetImprintCurves");
            return kNtfImprintFailed;
        }
        // The curve goes onto the faces nearest to it, not onto every face
        // its normals reach (the far side of the part).
        if (int err = NtfNearestFaces(body, c.source, tolerance, c.faces)) return err;
        // An open end that stops inside the faces is carried along the curve
        // to where it leaves them, so that the imprint splits the face. The
        // flags are the edge's; an edge running against its curve has its
        // start at the curve's end.
        if (int flag = endFlags[static_cast<size_t>(i)]; flag != kNtfEndNone && !c.faces.empty()) {
            if (!sense && flag != kNtfEndBoth) flag = flag == kNtfEndStart ? kNtfEndEnd : kNtfEndStart;
            bool extended = false;
            if (int err = pf::ExtendImprintCurve(c.curve, &c.interval.value[0], &c.interval.value[1], c.faces, flag,
                                                 &extended))
                pf::ReportKernelError(err, "SgImprintCurveRecords", kNtfImprintSource, __LINE__, "JMGetImprintCurves");
        }
        return 0;
    };
    int made = 0;
    const int count = curves->Count();
    bool carried = false;
    EdgeCurve carry;
    for (int i = 0; i < count;) {
        // Curves in a row that go onto the same one face are imprinted
        // together (one split of the body).
        std::vector<EdgeCurve> group(1);
        if (carried) group[0] = carry;
        else if (int err = prepare(i, group[0])) return err;
        carried = false;
        int next = i + 1;
        while (group[0].faces.size() == 1 && next < count) {
            EdgeCurve c;
            if (int err = prepare(next, c)) return err;
            if (c.faces != group[0].faces) {
                carry = c;
                carried = true;
                break;
            }
            group.push_back(c);
            ++next;
        }
        std::vector<int> groupCurves;
        std::vector<GM_interval_t> intervals;
        for (const EdgeCurve& c : group) {
            groupCurves.push_back(c.curve);
            intervals.push_back(c.interval);
        }
        std::vector<std::vector<int>> products;
        if (!group[0].faces.empty()) {
            pf::KernelCallLabel label("FuBodyImprintCurves2");
            if (int err = pf::FacesImprintCurvesAlongNormals(group[0].faces, groupCurves, intervals, tolerance,
                                                             options, products))
                return err;
        }
        for (size_t k = 0; k < group.size(); ++k) {
            const int source = group[k].source;
            if (k < products.size())
                for (int edge : products[k]) {
                    if (!pf::IsOfClass(edge, GM_CLASS_edge)) continue;
                    imprinted->Add(edge);
                    ++made;
                    if (tagging)
                        if (int err = JMTagImprintedEdge(source, edge)) return err;
                    NtfMoveTokens(source, edge);
                    if (info && !info->firstEdge && !JMIsRingEdge(source)) {
                        info->firstEdge = edge;
                        info->directionFlag = JMIsEdgeAlongCurves(edge, group[k].curve);
                    }
                }
            JMDeleteTokenAttributes(source);
        }
        i = next;
    }
    pf::DebugCheckBodyUnused(body, "after_imprint");
    if (unchangedFaceCount) *unchangedFaceCount = pf::BodyFaceCount(body) == facesBefore ? 1 : 0;
    return made ? 0 : kNtfNothingImprinted;
}

extern "C" int JMImprintAndAttributeResultingEdges(int body, const NtfPlaneRecord* plane, double tolerance,
                                                   TAG_LIST* curves, int imprintAttdef, int setIndex,
                                                   ImprintInfo* info, int* endFlagOption) {
    if (!pf::EntryCheck("JMImprintAndAttributeResultingEdges").Entities({body}).List(curves)) return kNtfImprintFailed;
    TAG_LIST edges;
    const int status = JMImprintCrvsNrmToFaces(curves, plane, tolerance, body, &edges, endFlagOption ? *endFlagOption : 0,
                                               1, nullptr, info);
    if (status) return status;
    for (int i = 0; i < edges.Count(); ++i)
        if (int err = pf::AttribCreateInt(edges[i], imprintAttdef, setIndex)) return err;
    if (info) {
        pf::MemoryFree(info->sources);
        info->sources = nullptr;
        info->sourceCount = 0;
        void* block = nullptr;
        if (pf::MemoryAlloc(sizeof(int) * static_cast<size_t>(curves->Count()), &block)) return kNtfImprintFailed;
        info->sources = static_cast<int*>(block);
        for (int i = 0; i < curves->Count(); ++i) info->sources[i] = (*curves)[i];
        info->sourceCount = curves->Count();
    }
    return 0;
}

extern "C" int JMPopulateImprintedEdgesField(int body, int imprintAttdef, NtfIndexArray* indices, ImprintInfo* info) {
    if (!pf::EntryCheck("JMPopulateImprintedEdgesField").Entities({body})) return kNtfImprintFailed;
    if (!indices || !info) return kNtfImprintFailed;
    std::vector<int> attribs;
    if (pf::PartAskAllAttribs(body, imprintAttdef, attribs)) return kNtfImprintFailed;
    const int sets = GetNumSets(indices);
    std::vector<std::vector<int>> edges(static_cast<size_t>(sets));
    // Set indices run 0, 1, ... in list order; map each to its run.
    std::vector<int> runIndex;
    for (int i = 0; i < indices->count; ++i)
        if (i == 0 || indices->data[i] != indices->data[i - 1]) runIndex.push_back(indices->data[i]);
    for (int a : attribs) {
        int owner = 0, value = 0;
        if (pf::AttribAskOwner(a, &owner) || pf::AttribAskFirstInt(a, &value)) continue;
        if (!pf::IsOfClass(owner, GM_CLASS_edge)) continue;
        for (size_t r = 0; r < runIndex.size(); ++r)
            if (runIndex[r] == value) {
                if (std::find(edges[r].begin(), edges[r].end(), owner) == edges[r].end()) edges[r].push_back(owner);
                break;
            }
    }
    auto freeAll = [&] {
        for (int s = 0; s < sets; ++s) {
            pf::MemoryFree(info[s].edges);
            info[s].edges = nullptr;
            info[s].edgeCount = 0;
        }
    };
    for (int s = 0; s < sets; ++s) {
        if (edges[(size_t)s].empty()) {
            freeAll();
            return kNtfImprintFailed;
        }
        void* block = nullptr;
        if (pf::MemoryAlloc(sizeof(int) * edges[(size_t)s].size(), &block)) {
            freeAll();
            return kNtfImprintFailed;
        }
        pf::MemoryFree(info[s].edges);
        info[s].edges = static_cast<int*>(block);
        info[s].edgeCount = static_cast<int>(edges[(size_t)s].size());
        for (size_t k = 0; k < edges[(size_t)s].size(); ++k) info[s].edges[k] = edges[(size_t)s][k];
    }
    return 0;
}

extern "C" HRESULT JMGenerateImprintInfo(IUnknown* feature, int body, double tolerance, const NtfPlaneRecord* plane,
                                         CurveParent* parents, NtfIndexArray* indices, ImprintInfo** info,
                                         int* endFlagOption) {
    bool nothing = false;
    return NtfGenerateImprintInfo(feature, body, tolerance, plane, parents, indices, info, endFlagOption, &nothing);
}

HRESULT NtfGenerateImprintInfo(IUnknown* feature, int body, double tolerance, const NtfPlaneRecord* plane,
                               CurveParent* parents, NtfIndexArray* indices, ImprintInfo** info, int* endFlagOption,
                               bool* nothingImprinted) {
    *nothingImprinted = false;
    if (!parents || !indices || !info) return E_INVALIDARG;
    *info = nullptr;
    ComPtr<IUnknown> domain, table;
    if (feature) {
        if (FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) || !domain) return E_FAIL;
        if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain.Get(), feature, table.ReleaseAndGetAddressOf())))
            table.Reset();
    }
    const int sets = GetNumSets(indices);
    if (sets < 1) return E_FAIL;
    if (FAILED(JMAllocateMemoryForImprintInfo(sets, info))) return E_FAIL;
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    auto fail = [&] {
        JMDeallocateMemoryForImprintInfo(sets, info);
        return E_FAIL;
    };
    if (!attdef) return fail();
    const int parentCount = NtfCurveParentCount(parents);
    int start = 0, set = 0;
    while (start < indices->count && start < parentCount) {
        int end = start + 1;
        while (end < indices->count && end < parentCount && indices->data[end] == indices->data[start]) ++end;
        TAG_LIST curves;
        for (int p = start; p < end; ++p) {
            CurveParent& cp = parents[p];
            if (table && cp.feature && !NtfHasPlane(plane)) {
                // The curve edges get tokens of the moniker table, and so do
                // their vertices where the names allow a path to them.
                if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table.Get(), cp.feature, cp.domain, &cp.entities)))
                    return fail();
                for (int k = 0; k < cp.entities.Count(); ++k) {
                    int v[2] = {0, 0};
                    if (!pf::IsOfClass(cp.entities[k], GM_CLASS_edge) || pf::EdgeAskVertices(cp.entities[k], v))
                        continue;
                    for (int vertex : v) {
                        TAG_LIST one;
                        one.Add(vertex);
                        JMMonikerTableUpdateAndAttributeEntities(table.Get(), cp.feature, cp.domain, &one);
                    }
                }
            }
            curves.AddList(cp.entities);
        }
        const int status = JMImprintAndAttributeResultingEdges(body, plane, tolerance, &curves, attdef,
                                                               indices->data[start], &(*info)[set], endFlagOption);
        if (status) {
            *nothingImprinted = status == kNtfNothingImprinted;
            return fail();
        }
        start = end;
        ++set;
    }
    pf::DebugCheckBodyUnused(body, "imprints");
    if (JMPopulateImprintedEdgesField(body, attdef, indices, *info)) {
        *nothingImprinted = true;
        return fail();
    }
    return S_OK;
}

extern "C" int JMDoCurvesOverlap(TAG_LIST* edges) {
    if (!edges) return 0;
    for (int i = 0; i < edges->Count(); ++i) {
        const int edge = (*edges)[i];
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, v)) continue;
        std::set<int> related;
        for (int vertex : v) {
            if (!vertex) continue;
            std::vector<int> at;
            if (pf::AskTopolOfClass(vertex, GM_CLASS_edge, at)) continue;
            for (int e : at)
                if (e != edge && edges->Contains(e)) related.insert(e);
        }
        if (related.size() > 2) return 1;
    }
    return 0;
}

namespace {
constexpr double kNtfQueryTolerance = 1e-5;
constexpr double kNtfTightPrecision = 5e-6;
constexpr double kNtfPrecisionFloor = 2e-6;
constexpr int kNtfDeviationSamples = 7;
constexpr double kNtfDeviationFactor = 4.0;
constexpr double kNtfShortCurveFactor = 5.0;

double NtfEdgePrecision(int edge) {
    double p = 0.0;
    return pf::EdgeAskPrecision(edge, &p) ? 0.0 : p;
}
}  // namespace

extern "C" int JMIsTheCurveOnTheFace(TAG_LIST* curves, int sheet, TAG_LIST* edges) {
    if (!curves || !edges) return 0;
    const double fit = McGetFitTolerance();
    for (int i = 0; i < curves->Count(); ++i) {
        const int curve = (*curves)[i];
        TAG_LIST one, made;
        one.Add(curve);
        const int status = JMImprintCrvsNrmToFaces(&one, nullptr, kNtfQueryTolerance, sheet, &made, 0, 0, nullptr,
                                                   nullptr);
        if (status) {
            double length = 0.0;
            if (JMComputeEdgeLength(curve, &length) || length > kNtfShortCurveFactor * fit) return 0;
            continue;
        }
        for (int k = 0; k < made.Count(); ++k) {
            double tolerance = std::max(NtfEdgePrecision(made[k]), NtfEdgePrecision(curve));
            if (tolerance < kNtfTightPrecision) tolerance = kNtfPrecisionFloor;
            std::vector<double> deviations;
            if (pf::EdgeFindDeviation(made[k], curve, kNtfDeviationSamples, deviations)) return 0;
            for (double d : deviations)
                if (d > kNtfDeviationFactor * tolerance) return 0;
        }
        edges->AddList(made);
    }
    return 1;
}

extern "C" int JMIsAValidRingEdgeForNormalToFaceFeature(int ringEdge, int body) {
    TAG_LIST one, made;
    one.Add(ringEdge);
    if (JMImprintCrvsNrmToFaces(&one, nullptr, kNtfQueryTolerance, body, &made, 1, 0, nullptr, nullptr)) return 0;
    auto clean = [&] {
        for (int i = 0; i < made.Count(); ++i)
            if (pf::IsEntity(made[i])) pf::TopolDeleteRedundant(made[i]);
    };
    if (made.Count() != 1) {
        clean();
        return 0;
    }
    std::vector<int> fins;
    if (pf::EdgeAskFins(made[0], fins)) return 0;
    if (fins.empty()) return 0;
    if (fins.size() > 2) {
        clean();
        return 0;
    }
    for (int fin : fins) {
        int type = 0;
        if (pf::FinAskLoopType(fin, &type)) return 0;
        if (type == GM_LOOP_type_inner || type == GM_LOOP_type_inner_singular) return 1;
    }
    clean();
    return 0;
}
