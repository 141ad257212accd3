// A named wire body built edge by edge from part edges (ImprintCurvesAndName)
// and the open ends of a wire.
#include "sweep/MultiSweepHelpers.h"

#include <mathcore/mathcore.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "loft/BCurveOps.h"
#include "loft/LoftWires.h"

namespace sweep {
namespace {

constexpr int kFailure = 3;

bool isConic(int cls) {
    return cls == GM_CLASS_line || cls == GM_CLASS_circle || cls == GM_CLASS_ellipse || cls == GM_CLASS_bcurve;
}

tagGPosition positionOf(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }

// The positions of an edge's start and end vertices; false when one is missing.
bool endsOf(int edge, tagGPosition* start, tagGPosition* end) {
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) || !v[0] || !v[1]) return false;
    return pf::VertexPosition(v[0], start) == GM_ERR_OK && pf::VertexPosition(v[1], end) == GM_ERR_OK;
}

// Whether the edge is turned to run on from the wire: false keeps it, true
// reverses it; 3 when it does not join.
int orientation(int secondEdge, int wire, int edge, bool* reverse) {
    tagGPosition s{}, e{};
    if (!endsOf(edge, &s, &e)) return kFailure;
    std::vector<int> wireEdges;
    if (int err = pf::BodyAskEdges(wire, wireEdges)) return err;
    if (wireEdges.empty()) {
        *reverse = false;
        if (!secondEdge) return GM_ERR_OK;
        tagGPosition a{}, b{};
        if (!endsOf(secondEdge, &a, &b)) return kFailure;
        if (McPositionEquals(e, a) || McPositionEquals(e, b)) return GM_ERR_OK;
        if (McPositionEquals(s, a) || McPositionEquals(s, b)) {
            *reverse = true;
            return GM_ERR_OK;
        }
        return kFailure;
    }
    int ws = 0, we = 0;
    if (int err = FindOpenWireEnds(&ws, wire, &we)) return err;
    if (!ws || !we) return kFailure;
    tagGPosition wireStart{}, wireEnd{};
    if (pf::VertexPosition(ws, &wireStart) || pf::VertexPosition(we, &wireEnd)) return kFailure;
    if (McPositionEquals(s, wireEnd) || McPositionEquals(e, wireStart)) {
        *reverse = false;
        return GM_ERR_OK;
    }
    if (McPositionEquals(e, wireEnd) || McPositionEquals(s, wireStart)) {
        *reverse = true;
        return GM_ERR_OK;
    }
    return kFailure;
}

}  // namespace

int FindOpenWireEnds(int* start, int wire, int* end) {
    *start = *end = 0;
    std::vector<int> vertices;
    if (int err = pf::AskTopolOfClass(wire, GM_CLASS_vertex, vertices)) return err;
    int ends = 0;
    for (int v : vertices) {
        std::vector<int> edges;
        if (int err = pf::VertexAskEdges(v, edges)) return err;
        if (edges.size() != 1) continue;
        if (++ends > 2) return kFailure;
        int ev[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[0], ev)) return err;
        // the chain begins where its end edge starts
        int* slot = ev[0] == v ? start : end;
        if (*slot) slot = slot == start ? end : start;
        *slot = v;
    }
    return ends == 1 ? kFailure : GM_ERR_OK;
}

int AddCurveToWire(int secondEdge, int* wire, int edge, int* newEdge) {
    *newEdge = 0;
    bool reverse = false;
    if (int err = orientation(secondEdge, *wire, edge, &reverse)) return err;
    int curve = 0, cls = 0;
    GM_vector_t ends[2];
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, false, &curve, &cls, ends, nullptr, &sense)) return err;
    GM_vector_t from = ends[0], to = ends[1];
    if (reverse) std::swap(from, to);
    const bool closed = McPositionEquals(positionOf(ends[0]), positionOf(ends[1]));

    int copy = 0;
    GM_interval_t interval{{0.0, 1.0}};
    if (!isConic(cls) || closed) {
        // a B-curve copy running from the wire's side over [0, 1]
        unsigned char exact = 0;
        if (int err = loft::JMMakeEdgeBCurve(edge, reverse, &copy, &exact, true)) return err;
    } else {
        // the curve turned to run from the wire's side when the edge runs
        // against it or must be reversed (both together cancel)
        const bool turn = (sense == 0) != reverse;
        const int err = turn ? pf::CurveMakeReversed(curve, &copy) : pf::Copy(curve, &copy);
        if (err) return err;
        if (int e = pf::CurveFindVectorInterval(copy, from, to, &interval)) {
            pf::Delete(copy);
            return e;
        }
    }
    std::vector<int> made;
    if (int err = pf::BodyImprintCurve(*wire, copy, interval, made)) {
        pf::Delete(copy);
        return err;
    }
    int s = 0, e = 0;
    if (FindOpenWireEnds(&s, *wire, &e) || made.size() != 1) return kFailure;
    *newEdge = made.front();
    return GM_ERR_OK;
}

}  // namespace sweep

extern "C" HRESULT ImprintCurvesAndName(TAG_LIST* edges, IUnknown* domain, int featureId, int* wire) {
    static const char kFunction[] = "ImprintCurvesAndName";
    if (!edges || !wire || edges->Count() == 0) return E_FAIL;
    *wire = 0;
    std::vector<int> sources;
    for (int i = 0; i < edges->Count(); ++i) sources.push_back((*edges)[i]);
    const int secondEdge = sources.size() > 1 ? sources[1] : 0;
    int body = 0;
    if (pf::MinimumBodyCreate(&body) || !body) return TB_REPORT(E_FAIL, "no minimum body", kFunction);
    pf::TempEntity held(body);
    std::vector<int> made;
    for (int source : sources) {
        int edge = 0;
        if (int err = sweep::AddCurveToWire(secondEdge, &body, source, &edge)) {
            TB_KERNEL_REPORT(err, "an edge does not join the wire", kFunction);
            return E_FAIL;
        }
        made.push_back(edge);
        // every new edge must carry its source's names
        if (FAILED(loft::JMCopyEntityMoniker(source, edge, domain, featureId)))
            return TB_REPORT(E_FAIL, "an edge's names could not be copied", kFunction);
    }
    std::vector<int> wireEdges;
    if (pf::BodyAskEdges(body, wireEdges)) return E_FAIL;
    std::vector<int> ordered;
    for (int e : wireEdges) {
        const auto it = std::find(made.begin(), made.end(), e);
        if (it == made.end()) return E_FAIL;
        ordered.push_back(sources[static_cast<size_t>(it - made.begin())]);
    }
    edges->Clear();
    for (int e : ordered) edges->Add(e);
    *wire = held.Release();
    return S_OK;
}
