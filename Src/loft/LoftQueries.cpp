// Questions about candidate loft sections and guides, and the vertices of a
// body at a point.
#include "loft/LoftQueries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "loft/LoftSurfaceBody.h"
#include "loft/LoftWires.h"

namespace {

// Answers whether picked edges, vertices or wires can serve as loft sections and guides, largely
// by building a temporary wire body and asking the kernel about it. The proxy forms first read the
// entities behind an input and then run the same kind of check on their tags. Two answer
// conventions meet here, S_OK for yes (which is 0) and 1 for yes, so a result has to be compared
// with the right one. Where a query switches the partition itself, its temporary bodies must be
// gone before the previous partition is restored.
constexpr double kTouchDistance = 1e-5;
constexpr double kDefaultVertexTolerance = kLoftVertexOnBodyTolerance;
// This code and the next share the int result of GetOrImprintVertexOnBody with the kernel's own
// error codes.
constexpr int kNoVertex = 3;
constexpr int kNoBody = 999;

// With this debug flag set, QXIsEdgeSetManifold journals its edges and options before it makes the
// wire.
constexpr int kJournalFlag = 5;

// One source for the options, so that what is journalled is what makeWire passes to the kernel.
// Disjoint and general bodies are refused, which turns a failed call into the answer "not one
// wire".
GM_EDGE_make_wire_body_o_t wireOptions(double tolerance) {
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.allow_disjoint = 0;
    o.allow_general = 0;
    o.option3 = 1;
    o.tolerance = tolerance;
    return o;
}

// A wire body of copies of the edges: one piece, no vertex with more than
// two edges. 0 when it cannot be made.
int makeWire(const std::vector<int>& edges, double tolerance) {
    const GM_EDGE_make_wire_body_o_t o = wireOptions(tolerance);
    int body = 0;
    if (pf::EdgeMakeWireBody(edges, o, &body) != GM_ERR_OK) {
        // Whatever body the failed call handed out is deleted, so the caller gets either a body it
        // must delete or 0.
        pf::DeleteIfAlive(body);
        return 0;
    }
    return body;
}

bool isClosedWire(int body) {
    // Starts as open, and a failed query also counts as not closed.
    bool open = true;
    return pf::WireIsOpen(body, &open, nullptr, nullptr) == GM_ERR_OK && !open;
}

}  // namespace

// The kernel does the judging: the edges are valid when a wire body can be made from copies of
// them in their own partition, and that body is closed if this is required.
extern "C" HRESULT JMIsEdgeSetValidCrossSection(int mustBeClosed, TAG_LIST* entities, unsigned char matchPrecision) {
    if (!entities || entities->Count() == 0) return S_FALSE;
    // A lone vertex passes before mustBeClosed is looked at. A vertex among several entities fails
    // the edge test below.
    if (entities->Count() == 1 && pf::IsOfClass((*entities)[0], GM_CLASS_vertex)) return S_OK;
    std::vector<int> edges;
    for (int i = 0; i < entities->Count(); ++i) {
        if (!pf::IsOfClass((*entities)[i], GM_CLASS_edge)) return S_FALSE;
        edges.push_back((*entities)[i]);
    }
    // With match-precision the copies meet where the source vertices'
    // precisions let them: two ends join within the sum of theirs.
    double tolerance = kTouchDistance;
    // With a largest vertex precision of 4e-5 the tolerance becomes 8e-5. With 3e-6 the doubled
    // value is 6e-6, and the usual 1e-5 stays.
    if (matchPrecision) {
        double largest = kDefaultVertexTolerance;
        for (int e : edges) {
            int ends[2] = {0, 0};
            if (pf::EdgeAskVertices(e, ends)) return S_FALSE;
            for (int v : ends) {
                double precision = kDefaultVertexTolerance;
                // A missing vertex, as on a ring edge, or an unreadable precision leaves the
                // default in force and is no reason to refuse the set.
                if (v && pf::VertexAskPrecision(v, &precision) == GM_ERR_OK) largest = std::max(largest, precision);
            }
        }
        tolerance = std::max(tolerance, 2 * largest);
    }
    // the temporary wire lives in the partition of the first edge
    int partition = 0, previous = 0;
    // Once this has succeeded, the partition must be restored on the way out, so the checks below
    // set hr and do not return early.
    if (pf::SwitchToEntityPartition(edges[0], &partition, &previous)) return S_FALSE;
    pf::TempEntity wire(makeWire(edges, tolerance));
    int type = 0;
    HRESULT hr = S_FALSE;
    if (wire.Tag() && pf::BodyAskType(wire.Tag(), &type) == GM_ERR_OK && type == GM_BODY_type_wire &&
        (!mustBeClosed || isClosedWire(wire.Tag())))
        hr = S_OK;
    // Deleted by hand, because the destructor would run only at the return, after the partition
    // has been changed back.
    wire.Reset();
    pf::RestorePartition(previous);
    return hr;
}

// The wire is made in whatever partition is current; nothing is switched here.
// JMIsEdgeProxyValidCrossSection therefore opens a bracket on the edges' partition before it calls
// this.
extern "C" int QXIsEdgeSetManifold(TAG_LIST* edges, int mustBeClosed, double* tolerance) {
    if (!edges) return 0;
    const std::vector<int> list = pf::TagsOf(*edges);
    if (list.empty()) return 0;
    const double joinTolerance = tolerance ? *tolerance : kTouchDistance;
    if (pf::DebugFlag(kJournalFlag)) pf::JournalMakeWireInputs(list, wireOptions(joinTolerance), "QXIsEdgeSetManifold");
    pf::TempEntity wire(makeWire(list, joinTolerance));
    // A wire the kernel refuses to make is the answer no, not an error; branching and separate
    // pieces end here.
    if (!wire.Tag()) return 0;
    pf::DebugCheckBody(wire.Tag(), "validationbody");
    if (mustBeClosed && !isClosedWire(wire.Tag())) return 0;
    return 1;
}

// Measures the shortest distance between guide and section and compares it with the touch
// distance. On the early returns *distance is not written, so a caller must not read it after a 0
// without having set it first.
extern "C" int JMDoesLoftGuideWireIntersectGivenCrossSectionWire(int guide, int section, int sectionIsPoint,
                                                                 tagGPosition* point, double* distance,
                                                                 bool keepPoint) {
    // The mark for "no point", written before the arguments are checked so that the early returns
    // leave it in place.
    const tagGPosition unset{1e30, 1e30, 1e30};
    if (point) *point = unset;
    if (!guide || !section) return 0;
    bool found = false;
    double d = 0;
    tagGPosition at{};
    // For a point section the distance runs from its first vertex to the guide, and the point
    // reported is that vertex, not the nearest point of the guide.
    if (sectionIsPoint) {
        std::vector<int> vertices;
        if (pf::BodyAskVertices(section, vertices) || vertices.empty() || pf::VertexPosition(vertices[0], &at))
            return 0;
        if (pf::TopolRangeVector(guide, at, &found, &d, nullptr) || !found) return 0;
    } else {
        if (pf::TopolRange(section, guide, &found, &d, &at, nullptr) || !found) return 0;
    }
    if (point) *point = at;
    if (distance) *distance = d;
    // A distance of 4e-6 touches. At 3e-5 the result is 0 and the distance is still reported, but
    // the point goes back to 1e30 unless keepPoint is set.
    const bool touches = d < kTouchDistance || d <= kDefaultVertexTolerance;
    if (!touches && !keepPoint && point) *point = unset;
    return touches ? 1 : 0;
}

// Collects the distinct end vertices of the edges, then counts at each how many listed edges meet
// there. Separate pieces pass, as does an empty list; whether the edges connect is left to the
// wire maker.
HRESULT JMEdgeSetIsSimpleChain(TAG_LIST* edges) {
    if (!edges) return S_FALSE;
    std::vector<int> vertices;
    for (int i = 0; i < edges->Count(); ++i) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices((*edges)[i], v)) return S_FALSE;
        for (int x : v)
            if (x && std::find(vertices.begin(), vertices.end(), x) == vertices.end()) vertices.push_back(x);
    }
    for (int v : vertices) {
        std::vector<int> own;
        if (pf::AskTopolOfClass(v, GM_CLASS_edge, own)) return S_FALSE;
        int listed = 0;
        // Unlisted edges do not count, since a vertex of a solid joins others too: with five edges
        // at a vertex, two listed ones pass and three fail.
        for (int e : own) listed += edges->Contains(e) ? 1 : 0;
        if (listed > 2) return S_FALSE;
    }
    return S_OK;
}

HRESULT JMIsEdgeListTangentContinuous(TAG_LIST* edges) {
    if (!edges || edges->Count() == 0) return E_FAIL;
    // The chain is taken out of a copy, so the caller's list keeps its edges. In the chain,
    // neighbours in the list are neighbours in space, which the vertex comparison below relies on.
    TAG_LIST all(*edges), chain;
    if (pf::ExtractEdgeChain(&all, &chain, 1, McGetDistanceTolerance()) < 1) return E_FAIL;
    for (int i = 0; i + 1 < chain.Count(); ++i) {
        int a[2] = {0, 0}, b[2] = {0, 0};
        if (pf::EdgeAskVertices(chain[i], a) || pf::EdgeAskVertices(chain[i + 1], b)) return S_FALSE;
        if (!a[0] && !a[1]) return S_OK;  // a ring edge
        int common = 0;
        for (int x : a)
            if (x && (x == b[0] || x == b[1])) common = x;
        // Without a shared vertex there is no point at which to compare the tangents.
        if (!common) return S_FALSE;
        tagGPosition p{};
        int ca = 0, cb = 0;
        tagGVector ta{}, tb{};
        if (pf::VertexPosition(common, &p) || pf::EdgeAskCurve(chain[i], &ca) || pf::EdgeAskCurve(chain[i + 1], &cb) ||
            pf::CurveTangentAt(ca, p, &ta) || pf::CurveTangentAt(cb, p, &tb))
            return S_FALSE;
        const double la = std::sqrt(ta.x * ta.x + ta.y * ta.y + ta.z * ta.z);
        const double lb = std::sqrt(tb.x * tb.x + tb.y * tb.y + tb.z * tb.z);
        // A zero tangent has no direction. Dividing by its length would give NaN, and the
        // comparison below is false for NaN, so the joint would pass as tangent.
        if (la == 0 || lb == 0) return S_FALSE;
        const double cosine = (ta.x * tb.x + ta.y * tb.y + ta.z * tb.z) / (la * lb);
        // The absolute value is taken because the two curves may run in opposite directions
        // through the joint. The limit is about 4.5e-6 radians: an angle of 1e-5 leaves 5e-11 and
        // fails, one of 1e-6 leaves 5e-13 and passes.
        if (std::fabs(std::fabs(cosine) - 1) > 1e-11) return S_FALSE;
    }
    return S_OK;
}

int JMCollectTouchingGuideVertices(int n, const int* wires, bool closed, TAG_LIST* vertices) {
    if (n < 2 || !wires || !vertices) return GM_ERR_OK;
    const int reference = closed ? wires[0] : wires[n - 1];
    int err = GM_ERR_OK;
    // The bounds leave out the reference wire itself. For four wires, a closed set compares wires
    // 1 to 3 with wire 0, an open set wires 0 to 2 with wire 3.
    for (int i = closed ? 1 : 0; i < (closed ? n : n - 1); ++i) {
        bool found = false;
        double d = 0;
        int topology = 0;
        // the range's second end lies on the other wire
        err = pf::TopolRange(reference, wires[i], &found, &d, nullptr, &topology);
        // A touch in the middle of an edge reports the edge as topology and adds nothing. A failed
        // range does not end the loop.
        if (!err && found && d < 1e-6 && topology && pf::IsOfClass(topology, GM_CLASS_vertex)) vertices->Add(topology);
    }
    return err;
}

// Works from the least change to the greatest: an existing vertex at the point, then an imprint at
// the point, then, with project set, the same two steps at the nearest point of the body.
int GetOrImprintVertexOnBody(int body, tagGPosition point, int* vertex, bool project, bool* found, double* tolerance) {
    if (vertex) *vertex = 0;
    if (!body) return kNoBody;
    if (!vertex) return GM_ERR_bad_argument;
    if (found) *found = true;
    // Success with *vertex still 0 means that no vertex lies there, so both the code and the tag
    // have to be tested.
    if (int err = JMGetVertexOnBody(body, &point, vertex, tolerance)) return err;
    if (*vertex) return GM_ERR_OK;
    if (found) *found = false;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(body, edges)) return err;
    // Tries the edges in turn and stops at the first that accepts the point and gives a vertex. An
    // edge that refuses is no error, as the point need not lie on it; when none accepts, the
    // result is 3.
    auto imprintAt = [&](const tagGPosition& at) {
        pf::TempEntity p;
        if (pf::PointCreate(at, p.Out())) return kNoVertex;
        int last = kNoVertex;
        for (int e : edges) {
            int v = 0, ne = 0;
            last = pf::EdgeImprintPoint(e, p.Tag(), &v, &ne);
            if (last == GM_ERR_OK && v) {
                *vertex = v;
                return (int)GM_ERR_OK;
            }
        }
        return kNoVertex;
    };
    int code = imprintAt(point);
    // Without projection this is the final answer, and whatever went wrong in the imprint is
    // returned as 3.
    if (code == GM_ERR_OK || !project) return code == GM_ERR_OK ? code : kNoVertex;
    bool met = false;
    tagGPosition nearest{};
    // The minimum is taken over the whole body, so the nearest point may lie inside a face, where
    // the imprint on the edges can still fail.
    if (int err = pf::TopolRangeVector(body, point, &met, nullptr, &nearest)) return err;
    // no minimum: no vertex either (a failure, not a success without one)
    if (!met) return kNoVertex;
    if (int err = JMGetVertexOnBody(body, &nearest, vertex, tolerance)) return err;
    if (*vertex) {
        // The vertex was there already, though at the projected point and not at the one given.
        if (found) *found = true;
        return GM_ERR_OK;
    }
    // *found stays false here, which tells the caller that the vertex is a new one.
    code = imprintAt(nearest);
    return code;
}

// ---- the proxy forms -------------------------------------------------------------------------

namespace {

// The entities of an input's topology proxy; empty when it cannot be read.
std::vector<int> proxyEntities(IUnknown* input) {
    std::vector<int> entities;
    ComPtr<IJTopoProxy> proxy;
    if (FAILED(pf::ReachTopoProxy(input, proxy.ReleaseAndGetAddressOf()))) return {};
    // Returns a fresh empty list, so that entities read before a failure do not pass for the whole
    // selection.
    if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return {};
    return entities;
}

TAG_LIST listOf(const std::vector<int>& tags) {
    TAG_LIST list;
    for (int t : tags) list.Add(t);
    return list;
}

// Runs the check on the entities inside a read-only bracket on the
// partition of the first one; 1 when the bracket cannot be opened.
template <class Check>
HRESULT checkInBracket(const std::vector<int>& entities, Check check) {
    // The entities must not be empty, as the first one is read; the callers test this. Temporaries
    // made by the check are destroyed when it returns, before the bracket closes.
    pf::ReadOnlyBracket bracket;
    if (FAILED(bracket.Open(entities[0]))) return S_FALSE;
    return check();
}

// 0 when the edges make an open wire body.
HRESULT isOpenWire(const std::vector<int>& edges) {
    for (int e : edges)
        if (!pf::IsOfClass(e, GM_CLASS_edge)) return S_FALSE;
    pf::TempEntity wire(makeWire(edges, kTouchDistance));
    int type = 0;
    // Starts as false, so only a query that succeeds and says open gives 0. A closed wire, a wrong
    // entity and a failed wire all give 1.
    bool open = false;
    if (!wire.Tag() || pf::BodyAskType(wire.Tag(), &type) || type != GM_BODY_type_wire ||
        pf::WireIsOpen(wire.Tag(), &open, nullptr, nullptr) || !open)
        return S_FALSE;
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMIsEdgeProxyValidCrossSection(int mustBeClosed, IUnknown* proxy) {
    if (!proxy) return S_FALSE;
    const std::vector<int> entities = proxyEntities(proxy);
    if (entities.empty()) return S_FALSE;
    return checkInBracket(entities, [&]() -> HRESULT {
        if (entities.size() == 1 && pf::IsOfClass(entities[0], GM_CLASS_vertex)) return S_OK;
        TAG_LIST edges = listOf(entities);
        double tolerance = kTouchDistance;
        // The two checks use different conventions, S_OK and 1, so each result is compared
        // explicitly. The vertex count comes first and rules out branching before a body is made.
        return JMEdgeSetIsSimpleChain(&edges) == S_OK && QXIsEdgeSetManifold(&edges, mustBeClosed, &tolerance) == 1
                   ? S_OK
                   : S_FALSE;
    });
}

// The answer reads against the name: S_OK means planar and S_FALSE non-planar. Each edge's curve
// is read into a record, and a plane is sought for the chain as a whole.
extern "C" HRESULT JMIsEdgeListNonPlanar(TAG_LIST* edges) {
    constexpr double kRecordTolerance = 0.001;
    constexpr double kPlanarTolerance = 1e-5;
    if (!edges || edges->Count() == 0) return E_FAIL;
    // The handles start empty so that freeAll can run at any stage. If the third of five edges
    // fails, the records already made are freed and the empty handles are skipped.
    std::vector<GcGeometryHandle> curves(static_cast<size_t>(edges->Count()), GcGeometryHandle{nullptr, 0, 0});
    auto freeAll = [&curves] {
        for (GcGeometryHandle& c : curves)
            if (c.record) pf::FreeCurveHandle(&c);
    };
    for (int i = 0; i < edges->Count(); ++i)
        if (pf::CurveRecordFromEdge((*edges)[i], kRecordTolerance, &curves[static_cast<size_t>(i)])) {
            freeAll();
            return E_FAIL;
        }
    // a straight chain lies in many planes: it counts as planar
    GcCurveChainAnalysis analysis{};
    const int status = pf::AnalyseCurveChain(curves, kPlanarTolerance, &analysis);
    // Freed before the status is looked at, so that success and failure both release the records.
    freeAll();
    if (status) return E_FAIL;
    return analysis.planar ? S_OK : S_FALSE;
}

extern "C" HRESULT JMIsEdgeProxyAnOpenWire(IUnknown* proxy) {
    if (!proxy) return S_FALSE;
    const std::vector<int> entities = proxyEntities(proxy);
    if (entities.empty()) return S_FALSE;
    return checkInBracket(entities, [&] { return isOpenWire(entities); });
}

// Gathers the edges of all the proxies into one list and tests them as a single closed section, so
// several inputs may each supply a part of the loop. Null entries are skipped, but one unreadable
// proxy makes the answer S_FALSE.
extern "C" HRESULT JMIsProxyArrayClosed(JMProxyArray proxies, IUnknown* feature, bool* wholeBody,
                                        unsigned char matchPrecision, bool contextEntered) {
    std::vector<int> edges;
    IUnknown* first = nullptr;
    for (int i = 0; i < proxies.count && proxies.items; ++i) {
        IUnknown* p = proxies.items[i];
        if (!p) continue;
        const std::vector<int> own = proxyEntities(p);
        if (own.empty()) return S_FALSE;
        if (!first) first = p;
        edges.insert(edges.end(), own.begin(), own.end());
    }
    // The feature's context is preferred, with the first proxy's as a substitute. A caller already
    // inside the context says so with contextEntered, and nothing is entered then.
    if (!contextEntered && (feature || first)) {
        const HRESULT hr = feature ? pf::EnterFeatureContext(feature) : pf::EnterObjectContext(first);
        if (FAILED(hr)) {
            TB_REPORT(hr, "the context of the sections could not be entered", "JMIsProxyArrayClosed");
            return S_FALSE;
        }
    }
    TAG_LIST list = listOf(edges);
    // Without edges there is no partition to open a bracket on. The section check answers S_FALSE
    // for the empty list, while *wholeBody is true.
    if (edges.empty()) {
        if (wholeBody) *wholeBody = true;
        return JMIsEdgeSetValidCrossSection(1, &list, matchPrecision);
    }
    pf::ReadOnlyBracket bracket;
    if (FAILED(bracket.Open(edges[0]))) return S_FALSE;
    if (wholeBody) {
        std::vector<int> all;
        // The edge counts are compared: 4 picked edges on a body of 12 give false, all 12 give
        // true.
        const int body = pf::GetOwningBody(edges.back());
        if (!body || pf::BodyAskEdges(body, all)) return E_FAIL;
        *wholeBody = all.size() == edges.size();
    }
    return JMIsEdgeSetValidCrossSection(1, &list, matchPrecision);
}

extern "C" HRESULT JMIsAnyCrossSectionCurveOpen(JMProxyArray sections, int* isOpen) {
    if (!isOpen) return E_POINTER;
    *isOpen = 0;
    // The first section that is not a point sets the reference, and later ones must agree with it.
    // Point sections alone leave *isOpen at 0.
    bool haveReference = false;
    int reference = 0;
    HRESULT last = S_OK;
    for (int i = 0; i < sections.count && sections.items; ++i) {
        IUnknown* s = sections.items[i];
        if (!s) return E_FAIL;
        int open = 0;
        ComPtr<IJProfile> profile;
        if (SUCCEEDED(pf::QueryAs(s, profile.ReleaseAndGetAddressOf()))) {
            int points = 0;
            if (FAILED(last = profile->GetClosure(&open)) || FAILED(last = profile->GetPointCount(&points)))
                return E_FAIL;
            // a point section goes with the sections around it
            if (points > 0) continue;
        } else {
            // Reached here only to tell an unreadable input from a wire that is not open, as
            // JMIsEdgeProxyAnOpenWire gives 1 for both.
            ComPtr<IJTopoProxy> proxy;
            if (FAILED(pf::ReachTopoProxy(s, proxy.ReleaseAndGetAddressOf()))) return E_FAIL;
            last = JMIsEdgeProxyAnOpenWire(s);
            open = last == S_OK ? 1 : 0;
        }
        if (!haveReference) {
            haveReference = true;
            reference = open;
            *isOpen = open;
        } else if (open != reference) {
            return E_FAIL;
        }
    }
    // A closed selection in last place makes this S_FALSE, so the answer must be read from *isOpen
    // and not from the return value.
    return last;
}

extern "C" HRESULT JMIsTangencySupportedForCrossSection(IUnknown* proxy) {
    ComPtr<IJTopoProxy> p;
    if (FAILED(pf::QueryAs(proxy, p.ReleaseAndGetAddressOf()))) return E_FAIL;
    std::vector<int> edges;
    const HRESULT hr = pf::AskSelectionEntities(p.Get(), edges);
    if (FAILED(hr)) return E_FAIL;
    // Only several edges have joints to test. A single edge passes as it is, and an empty
    // selection returns the status of the read.
    if (edges.size() > 1) {
        TAG_LIST list = listOf(edges);
        return JMIsEdgeListTangentContinuous(&list);
    }
    return edges.size() == 1 ? S_OK : hr;
}

namespace {

// A temporary wire of a guide or section input: a profile's wire from its
// curves, or a wire of a selection's edges; a selection of one vertex gives
// a point body (*isPoint set). 0 when none can be made.
int inputWire(IUnknown* input, bool* isPoint) {
    *isPoint = false;
    ComPtr<IJProfile> profile;
    if (SUCCEEDED(pf::QueryAs(input, profile.ReleaseAndGetAddressOf())))
        return JMCreateUnattributedWireBodyFromProfile(profile.Get(), true, isPoint);
    const std::vector<int> entities = proxyEntities(input);
    if (entities.empty()) return 0;
    if (entities.size() == 1 && pf::IsOfClass(entities[0], GM_CLASS_vertex)) {
        tagGPosition at{};
        int point = 0, body = 0;
        // The point needs deleting by hand only while no body has been made from it; after that
        // the caller has just the body to delete.
        if (pf::VertexPosition(entities[0], &at) || pf::PointCreate(at, &point)) return 0;
        if (pf::PointMakeMinimumBody(point, &body)) {
            pf::DeleteIfAlive(point);
            return 0;
        }
        *isPoint = true;
        return body;
    }
    TAG_LIST edges = listOf(entities);
    int body = 0;
    if (FAILED(QXMakeWireFromEdges(&edges, nullptr, 0, &body, false, false, false, nullptr, nullptr, false, false)))
        return 0;
    return body;
}

}  // namespace

extern "C" int JMDoesLoftGuideCurveIntersectGivenCrossSection(IUnknown* guide, IUnknown* section, int partition) {
    if (!guide || !section) return 0;
    int current = 0, previous = 0;
    if (pf::SwitchToEntityPartition(partition, &current, &previous)) return 0;
    int touches = 0;
    {
        // The inner block destroys both temporary bodies before the partition is restored below.
        // The section body is not even made when the guide gives none.
        bool guideIsPoint = false, sectionIsPoint = false;
        pf::TempEntity g(inputWire(guide, &guideIsPoint));
        pf::TempEntity s(g.Tag() ? inputWire(section, &sectionIsPoint) : 0);
        tagGPosition at{};
        if (g.Tag() && s.Tag())
            touches = JMDoesLoftGuideWireIntersectGivenCrossSectionWire(g.Tag(), s.Tag(), sectionIsPoint ? 1 : 0, &at,
                                                                         nullptr, false);
    }
    pf::RestorePartition(previous);
    return touches;
}

// ---- a section wire against its profile ------------------------------------------------

namespace {

// Feature types whose sections are checked against their profiles unless
// the caller forces the check.
constexpr int kCheckedSectionTypes[] = {42, 43, 109};

// Where the section's profile starts: its curve chain's first point, or the
// start of its edge chain. E_FAIL when there is none.
HRESULT profileStart(IUnknown* profileObject, TAG_LIST* profileEdges, tagGPosition* start, bool* ring) {
    *ring = false;
    // A profile object takes precedence and the edges are then not looked at, so *ring can become
    // true only without one.
    if (profileObject) {
        IJProfile* profile = nullptr;
        if (FAILED(pf::QueryAs(profileObject, &profile)) || !profile) return E_FAIL;
        int elements = 0;
        HRESULT hr = profile->GetCurveCount(&elements);
        if (SUCCEEDED(hr)) hr = loft::ProfileStartPosition(profile, elements, start);
        // Released before the status is examined, so that both outcomes give the reference back.
        profile->Release();
        return FAILED(hr) ? E_FAIL : S_OK;
    }
    double precision = 0;
    if (profileEdges && SUCCEEDED(loft::GetEdgeChainStartPoint(profileEdges, start, &precision))) return S_OK;
    // a single ring edge has no start to find, and needs none
    *ring = profileEdges && profileEdges->ValidCount() == 1 && JMIsRingEdge(pf::TagsOf(*profileEdges).front());
    // A ring edge ends here as well; the caller must read *ring to tell it from a real failure.
    return E_FAIL;
}

}  // namespace

HRESULT JMCheckSectionWireAgainstProfile(int featureType, IUnknown* profile, TAG_LIST* profileEdges, int sectionWire,
                                         const double* tolerance, int* featureError, bool force) {
    static const char kFn[] = "JMCheckSectionWireAgainstProfile";
    const bool checked = force || std::find(std::begin(kCheckedSectionTypes), std::end(kCheckedSectionTypes),
                                            featureType) != std::end(kCheckedSectionTypes);
    if (!checked) return S_OK;
    // *featureError is written on a refusal only. A pass leaves it as the caller set it.
    auto refuse = [&](const char* why) {
        if (featureError) *featureError = kSectionOffProfileError;
        return TB_REPORT(E_FAIL, why, kFn);
    };
    tagGPosition start{};
    bool ring = false;
    if (FAILED(profileStart(profile, profileEdges, &start, &ring)))
        return ring ? S_OK : refuse("the profile gives no start point");
    int startVertex = 0, endVertex = 0;
    const double tol = tolerance ? *tolerance : kDefaultVertexTolerance;
    // This both tests and marks: success means that the wire has a vertex at the start within the
    // tolerance, and that its vertices are now marked from there.
    if (SUCCEEDED(loft::MarkSectionWireVertices(sectionWire, start, tol, &startVertex, &endVertex))) return S_OK;
    // a wire without vertices (one ring edge) cannot be entered and need not be
    std::vector<int> vertices;
    if (!endVertex && pf::BodyAskVertices(sectionWire, vertices) == GM_ERR_OK && vertices.empty()) return S_OK;
    return refuse("the section wire has no vertex at the profile's start");
}
