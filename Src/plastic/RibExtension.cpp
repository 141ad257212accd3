// Extension of a rib's open profile up to the part: the free ends of a wire,
// a one-edge profile grown at both ends (a line to the walls, an arc to its
// full circle), the end edges of a longer profile continued to the part and
// joined to it. Every extension edge is linked to the profile edge it
// continues, so the faces swept from it are named after that edge.
#include "plastic/RibBuilder.h"
#include "plastic/WireEnds.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformProjection.h"
#include "frame/PlatformSurfaces.h"
#include "frame/Vectors.h"

namespace {

constexpr double kRibExtensionFactor = 100.0;

bool PositionsEqual(const tagGPosition& a, const tagGPosition& b) { return pf::AreVectorsEqual(a, b); }

tagGPosition Moved(const tagGPosition& p, const tagGVector& v) { return tagGPosition{p.x + v.x, p.y + v.y, p.z + v.z}; }

double Length(const tagGVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A closed edge's two points: its extremes along the first axis that
// separates them.
int ClosedEdgeExtremes(int edge, tagGPosition* first, tagGPosition* second) {
    const tagGVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const tagGVector& a : axes) {
        tagGPosition hi{}, lo{};
        if (pf::EdgeFindExtreme(edge, a, &hi) || pf::EdgeFindExtreme(edge, tagGVector{-a.x, -a.y, -a.z}, &lo))
            return 0;
        if (!PositionsEqual(hi, lo)) {
            *first = hi;
            if (second) *second = lo;
            return 1;
        }
    }
    return 0;
}

// A new line from the point along the unit direction over [0, length], made
// into the wire at the free end it meets and linked to the profile edge it
// continues; 0 when not added. The wire keeps one sense: an extension before
// the profile's start runs toward it (its free end its first vertex), one
// after the profile's end away from it.
int AddLineExtension(int wire, const tagGPosition& from, const tagGVector& direction, double length, int parentEdge,
                     bool beforeStart) {
    if (!(length > 0.0) || !std::isfinite(length)) return 0;
    int line = 0;
    const tagGPosition start = beforeStart ? Moved(from, tagGVector{direction.x * length, direction.y * length,
                                                                     direction.z * length})
                                           : from;
    const tagGUnitVector u = beforeStart ? tagGUnitVector{-direction.x, -direction.y, -direction.z}
                                         : tagGUnitVector{direction.x, direction.y, direction.z};
    if (pf::LineCreate(start, u, &line) || !line) return 0;
    const int edge = pf::ImprintCurveOnBody(wire, line, GM_interval_t{{0.0, length}}, false);
    if (!edge) {
        pf::DeleteIfAlive(line);
        return 0;
    }
    if (FAILED(pf::AddPtdAttribute(edge, parentEdge))) return 0;
    return edge;
}

// The unit vector from a to b (zero when they coincide).
tagGVector UnitFromTo(const tagGPosition& a, const tagGPosition& b) {
    tagGVector d{b.x - a.x, b.y - a.y, b.z - a.z};
    const double l = Length(d);
    if (!(l > 0.0)) return tagGVector{0, 0, 0};
    return tagGVector{d.x / l, d.y / l, d.z / l};
}

// The outward direction of a line end edge at its free vertex.
int LineOutward(int edge, int freeVertex, tagGVector* outward, tagGPosition* freePoint) {
    int curve = 0, cls = 0;
    if (pf::EdgeAskCurve(edge, &curve) || !curve || pf::AskClass(curve, &cls) || cls != GM_CLASS_line) return 0;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) || !v[0] || !v[1]) return 0;
    const int other = v[0] == freeVertex ? v[1] : v[0];
    tagGPosition p{}, q{};
    if (pf::VertexPosition(freeVertex, &p) || pf::VertexPosition(other, &q)) return 0;
    *outward = UnitFromTo(q, p);
    *freePoint = p;
    return Length(*outward) > 0.0 ? 1 : 0;
}

// Whether the line from the point along the unit direction meets one of the
// edges over (0, length], other than where it starts.
bool ExtensionMeetsProfile(const std::vector<int>& edges, const tagGPosition& from, const tagGVector& direction,
                           double length) {
    int line = 0;
    if (pf::LineCreate(from, tagGUnitVector{direction.x, direction.y, direction.z}, &line) || !line) return true;
    bool meets = false;
    const double along[2] = {0.0, length};
    for (int edge : edges) {
        int curve = 0;
        GM_interval_t iv{};
        bool sense = true;
        if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) || !curve) {
            meets = true;
            break;
        }
        std::vector<pf::CurveCrossing> crossings;
        const double interval[2] = {iv.value[0], iv.value[1]};
        if (pf::CurveIntersectCurve(line, along, curve, interval, crossings)) {
            meets = true;
            break;
        }
        for (const pf::CurveCrossing& c : crossings) {
            tagGPosition at{};
            if (pf::CurveEval(line, c.t1, &at) == 0 && !PositionsEqual(at, from) && c.t1 > 0.0) meets = true;
        }
        if (meets) break;
    }
    pf::DeleteIfAlive(line);
    return meets;
}

// An arc end's extension stops this far short of the arc's other end.
constexpr double kArcExtensionGap = 2e-6;

// The extension of an arc (circle or ellipse) end edge: the rest of its full
// curve from the free end, up to the middle of the first stretch of the
// part's material it runs through (the stretch it starts in when the free
// end lies in the material). An arc meets a wall at a slant: stopped in the
// wall's middle, the thick rib's end corners stay inside the wall rather than
// standing out of its far side. rising: the extension runs up its curve from
// the free end; interval: the extension on the curve.
struct ArcExtension {
    int curve = 0;
    GM_interval_t interval{};
    bool rising = true;
    bool reachesPart = true;
};

// The points of the periodic curve over [a, b] (shorter than its period)
// where it meets the body's faces, asked within one period at a time.
bool CurveHitsOnBody(int body, int curve, double a, double b, double period, std::vector<double>& ts) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) || faces.empty() || !(period > 0.0)) return false;
    const double base = std::floor(a / period) * period;
    const double lo = a - base, hi = b - base;
    const double pieces[2][3] = {{lo, std::min(hi, period), base}, {0.0, hi - period, base + period}};
    for (const auto& piece : pieces) {
        if (!(piece[1] > piece[0])) continue;
        for (const int f : faces) {
            std::vector<GM_intersection_t> hits;
            if (pf::FaceIntersectCurve(f, curve, GM_interval_t{{piece[0], piece[1]}}, hits)) return false;
            for (const GM_intersection_t& h : hits) ts.push_back(h.parameter[0] + piece[2]);
        }
    }
    return true;
}

int MakeArcExtension(int partBody, int edge, int freeVertex, ArcExtension* out) {
    int curve = 0, cls = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) || !curve || pf::AskClass(curve, &cls) ||
        (cls != GM_CLASS_circle && cls != GM_CLASS_ellipse))
        return 0;
    tagGPosition free{}, low{};
    if (pf::VertexPosition(freeVertex, &free) || pf::CurveEval(curve, iv.value[0], &low)) return 0;
    const double turn = 2.0 * std::numbers::pi;
    // The free end at the interval's low end: the extension runs down the
    // curve from it.
    const bool rising = !PositionsEqual(free, low);
    const double from = rising ? iv.value[1] : iv.value[0];
    const double reach = turn - (iv.value[1] - iv.value[0]) - kArcExtensionGap;
    if (!(reach > 0.0)) return 0;
    const double a = rising ? from : from - reach, b = rising ? from + reach : from;
    std::vector<double> ts;
    if (!CurveHitsOnBody(partBody, curve, a, b, turn, ts)) return 0;
    // Distances along the extension from the free end, in order.
    std::vector<double> along;
    for (const double t : ts) {
        const double d = rising ? t - from : from - t;
        if (d > kArcExtensionGap && d <= reach) along.push_back(d);
    }
    std::sort(along.begin(), along.end());
    double stop = 0.0, previous = 0.0;
    for (const double d : along) {
        if (!(d > previous + kArcExtensionGap)) continue;
        const double mid = 0.5 * (previous + d);
        tagGPosition p{};
        if (pf::CurveEval(curve, rising ? from + mid : from - mid, &p)) return 0;
        const double at[3] = {p.x, p.y, p.z};
        int where = GM_CLASSIFY_outside;
        if (pf::BodyContainsPoint(partBody, at, &where)) return 0;
        if (where == GM_CLASSIFY_inside) {
            stop = mid;
            break;
        }
        previous = d;
    }
    out->curve = curve;
    out->rising = rising;
    // A curve that never reaches the part: the whole rest of it, which may
    // still run into the other end's extension and close the profile.
    out->reachesPart = stop > 0.0;
    if (!out->reachesPart) stop = reach;
    out->interval = rising ? GM_interval_t{{from, from + stop}} : GM_interval_t{{from - stop, from}};
    return 1;
}

// One free end of an open profile and what continues it: a line end goes
// out along its line to where the ray leaves the first wall (reach), an arc
// end along its circle or ellipse (extension).
struct ProfileEnd {
    int vertex, edge;
    tagGPosition point;
    tagGVector outward;
    tagGVector reach;
    bool arc;
    ArcExtension extension;
};

// The extension made into the wire at its free end and linked to the
// profile edge it continues, in the wire's sense (see AddLineExtension).
int AddArcExtension(int wire, const ArcExtension& x, int parentEdge, const tagGPosition& free, bool beforeStart) {
    int copy = 0;
    if (pf::Copy(x.curve, &copy) || !copy) return 0;
    const int edge = pf::ImprintCurveOnBody(wire, copy, x.interval, false);
    if (!edge) {
        pf::DeleteIfAlive(copy);
        return 0;
    }
    int v[2] = {0, 0};
    tagGPosition first{};
    if (pf::EdgeAskVertices(edge, v) || !v[0] || pf::VertexPosition(v[0], &first)) return 0;
    // Before the start the free end is the edge's last point, after the end
    // its first.
    if (PositionsEqual(first, free) == beforeStart && pf::EdgeReverse(edge)) return 0;
    if (FAILED(pf::AddPtdAttribute(edge, parentEdge))) return 0;
    return edge;
}

}  // namespace

int JMGetWireStartEndVertices(int wire, WireEnds* ends, int useAttributes, int deleteAttributes) {
    if (!ends) return 0;
    *ends = WireEnds{0, 0};
    std::vector<int> edges;
    if (pf::BodyAskEdges(wire, edges) || edges.empty()) return 0;
    int startDef = 0, endDef = 0;
    if (useAttributes) {
        startDef = pf::GetAttdef(pf::Attdef::Start);
        if (!startDef) {
            pf::DebugOutput("Failed while getting START attribute definition");
            return 0;
        }
        endDef = pf::GetAttdef(pf::Attdef::End);
        if (!endDef) {
            pf::DebugOutput("Failed while getting END attribute definition");
            return 0;
        }
    }
    struct FreeEnd {
        int vertex;
        bool first;
    };
    std::vector<FreeEnd> found;
    for (int e : edges) {
        if (found.size() > 2) return 0;
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) || !v[0] || !v[1]) return 0;
        for (int k = 0; k < 2; ++k) {
            int type = 0;
            if (pf::VertexAskType(v[k], &type)) return 0;
            if (type == GM_VERTEX_type_wire_end) found.push_back(FreeEnd{v[k], k == 0});
        }
    }
    if (found.size() != 2) return 0;
    WireEnds out{0, 0};
    for (const FreeEnd& f : found) {
        if (useAttributes) {
            bool hasStart = false, hasEnd = false;
            if (pf::EntityHasAttribute(f.vertex, startDef, &hasStart) ||
                pf::EntityHasAttribute(f.vertex, endDef, &hasEnd))
                return 0;
            int* slot = hasStart ? &out.start : hasEnd ? &out.end : nullptr;
            if (!slot) continue;
            if (*slot) return 0;
            *slot = f.vertex;
            if (deleteAttributes) {
                int deleted = 0;
                if (pf::EntityDeleteAttribs(f.vertex, hasStart ? startDef : endDef, &deleted) || deleted != 1)
                    return 0;
            }
        } else {
            int* slot = f.first ? &out.start : &out.end;
            if (*slot) return 0;
            *slot = f.vertex;
        }
    }
    if (!out.start || !out.end) return 0;
    *ends = out;
    return 1;
}

int GetEdgeEndPoints(int edge, tagGPosition* first, tagGPosition* second) {
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v)) return 0;
    if (v[0] && v[1] && v[0] != v[1]) {
        tagGPosition a{}, b{};
        if (pf::VertexPosition(v[0], &a) || pf::VertexPosition(v[1], &b)) return 0;
        *first = a;
        if (second) *second = b;
        return PositionsEqual(a, b) ? 0 : 1;
    }
    return ClosedEdgeExtremes(edge, first, second);
}

int ExtendSingleEdgeProfile(int* closed, int partBody, int profile) {
    *closed = 0;
    int edge = 0;
    if (pf::BodyAskFirstEdge(profile, &edge) || !edge) return 0;
    int curve = 0, cls = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) || !curve || pf::AskClass(curve, &cls)) {
        pf::DebugOutput("Failed to get curve from edge");
        return 0;
    }
    if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) {
        // The rest of the full curve closes the profile.
        int copy = 0;
        if (pf::Copy(curve, &copy) || !copy) return 0;
        const GM_interval_t rest{{iv.value[1], iv.value[0] + 2.0 * std::numbers::pi}};
        const int added = pf::ImprintCurveOnBody(profile, copy, rest, true);
        if (!added) {
            pf::DeleteIfAlive(copy);
            return 0;
        }
        int type = 0;
        if (pf::BodyAskType(profile, &type) || type != GM_BODY_type_sheet) return 0;
        if (FAILED(pf::AddPtdAttribute(added, edge))) return 0;
        *closed = 1;
        return 1;
    }
    if (cls != GM_CLASS_line) return 1;
    int v[2] = {0, 0};
    if (pf::EdgeAskVertices(edge, v) || !v[0] || !v[1]) return 0;
    tagGPosition p0{}, p1{};
    if (pf::VertexPosition(v[0], &p0) || pf::VertexPosition(v[1], &p1)) return 0;
    const tagGVector d = UnitFromTo(p0, p1);
    if (!(Length(d) > 0.0)) return 0;
    const tagGVector back{-d.x, -d.y, -d.z};
    tagGVector toStart{}, toEnd{};
    if (!pf::SolveCurvePointEx(partBody, p0, tagGUnitVector{back.x, back.y, back.z}, kRibExtensionFactor, &toStart) ||
        !pf::SolveCurvePointEx(partBody, p1, tagGUnitVector{d.x, d.y, d.z}, kRibExtensionFactor, &toEnd))
        return 0;
    if (!AddLineExtension(profile, p0, back, Length(toStart), edge, true)) return 0;
    if (!AddLineExtension(profile, p1, d, Length(toEnd), edge, false)) return 0;
    return 1;
}

// ---- extensions as one-edge wire bodies ----------------------------------------------

namespace {

// Where the search along an extension starts: below every parameter when
// the profile end sits at the extension's parameter end (the largest wins),
// above every one otherwise (the smallest wins).
constexpr double kExtensionSearchLow = -9999.0;
constexpr double kExtensionSearchHigh = 9999.0;
// How far short of the part an extension's far end is cut back.
constexpr double kExtensionSphereTrimRadius = 5e-5;

// The extension's one edge, its curve and interval: 0 unless the body has
// exactly one edge and the edge runs along its curve.
int ExtensionEdge(int extension, int* edge, int* curve, GM_interval_t* interval) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(extension, edges) || edges.size() != 1) return 0;
    bool sense = true;
    if (pf::EdgeAskGeometry(edges[0], curve, interval, &sense) || !*curve || !sense) return 0;
    *edge = edges[0];
    return 1;
}

// [a, b] on the curve as pieces of at most one period each, with what to
// add to a piece's parameters to place them back on [a, b]; one piece for a
// curve that is not periodic.
struct CurvePiece {
    GM_interval_t interval;
    double offset;
};
std::vector<CurvePiece> PeriodPieces(int curve, double a, double b) {
    GM_CURVE_param_sf_t param{};
    if (pf::CurveAskParam(curve, &param) || param.periodic != GM_PARAM_periodic_yes)
        return {CurvePiece{GM_interval_t{{a, b}}, 0.0}};
    const double lo = param.range.value[0], turn = param.range.value[1] - param.range.value[0];
    if (!(turn > 0.0)) return {CurvePiece{GM_interval_t{{a, b}}, 0.0}};
    std::vector<CurvePiece> pieces;
    double k = std::floor((a - lo) / turn);
    double from = a;
    for (int n = 0; n < 4 && from < b; ++n, k += 1.0) {
        const double base = k * turn;
        const double to = std::min(b, lo + base + turn);
        if (to > from) pieces.push_back(CurvePiece{GM_interval_t{{from - base, to - base}}, base});
        from = to;
    }
    return pieces;
}

// Whether the rule that trims extensions further holds: a web from version
// 2, a rib from version 1.
bool ExtensionTrimVersion(int ribFlag, int version) {
    return (ribFlag == 0 && version > 1) || (ribFlag == 1 && version != 0);
}

}  // namespace

void NormalisePeriodicInterval(int curve, GM_interval_t* interval) {
    GM_CURVE_param_sf_t param{};
    if (pf::CurveAskParam(curve, &param) || param.periodic != GM_PARAM_periodic_yes) return;
    const double turn = param.range.value[1] - param.range.value[0];
    if (!(turn > 0.0) || !std::isfinite(interval->value[0]) || !std::isfinite(interval->value[1])) return;
    if (interval->value[1] <= interval->value[0])
        interval->value[1] += turn * (std::floor((interval->value[0] - interval->value[1]) / turn) + 1.0);
}

int IntersectExtensionWithBody(int target, int extension, int flag, int skipOwnEnd, int stopAtTouch, int* found,
                               int* touch, double* parameter) {
    *found = 0;
    *touch = 0;
    *parameter = flag ? kExtensionSearchLow : kExtensionSearchHigh;
    int edge = 0, curve = 0, type = 0;
    GM_interval_t iv{};
    if (!ExtensionEdge(extension, &edge, &curve, &iv) || pf::BodyAskType(target, &type)) return 0;
    if (type != GM_BODY_type_wire && type != GM_BODY_type_solid) return 0;
    tagGPosition profileEnd{};
    if (pf::CurveEval(curve, flag ? iv.value[1] : iv.value[0], &profileEnd)) return 0;
    std::vector<int> parts;
    if (type == GM_BODY_type_wire ? pf::BodyAskEdges(target, parts) : pf::BodyAskFaces(target, parts)) return 0;
    std::vector<GM_intersection_t> all;
    for (const CurvePiece& piece : PeriodPieces(curve, iv.value[0], iv.value[1])) {
        for (const int part : parts) {
            std::vector<GM_intersection_t> hits;
            if (type == GM_BODY_type_solid) {
                if (pf::FaceIntersectCurve(part, curve, piece.interval, hits)) return 0;
                for (GM_intersection_t h : hits) {
                    h.parameter[0] += piece.offset;
                    all.push_back(h);
                }
                continue;
            }
            int other = 0;
            GM_interval_t otherIv{};
            bool sense = true;
            if (pf::EdgeAskGeometry(part, &other, &otherIv, &sense) || !other) return 0;
            for (const CurvePiece& q : PeriodPieces(other, otherIv.value[0], otherIv.value[1])) {
                if (pf::CurveIntersectCurveHits(curve, piece.interval, other, q.interval, hits)) return 0;
                for (GM_intersection_t h : hits) {
                    h.parameter[0] += piece.offset;
                    all.push_back(h);
                }
            }
        }
    }
    // From the profile end outward.
    std::stable_sort(all.begin(), all.end(), [flag](const GM_intersection_t& a, const GM_intersection_t& b) {
        return flag ? a.parameter[0] > b.parameter[0] : a.parameter[0] < b.parameter[0];
    });
    for (const GM_intersection_t& h : all) {
        const tagGPosition at{h.vector.coord[0], h.vector.coord[1], h.vector.coord[2]};
        if (skipOwnEnd && PositionsEqual(at, profileEnd)) continue;
        if (stopAtTouch && (h.type == GM_INTERSECT_coi_start || h.type == GM_INTERSECT_coi_end)) {
            *touch = 1;
            return 1;
        }
        *parameter = flag ? std::max(*parameter, h.parameter[0]) : std::min(*parameter, h.parameter[0]);
        *found = 1;
    }
    return 1;
}

int TrimExtensionAt(int* extension, int flag, double parameter, int* newVertex) {
    int edge = 0, curve = 0;
    GM_interval_t iv{};
    if (!std::isfinite(parameter) || !ExtensionEdge(*extension, &edge, &curve, &iv)) return 0;
    GM_interval_t kept = flag ? GM_interval_t{{parameter, iv.value[1]}} : GM_interval_t{{iv.value[0], parameter}};
    NormalisePeriodicInterval(curve, &kept);
    if (!(kept.value[1] > kept.value[0])) return 0;
    int body = 0;
    if (pf::CurveMakeWireBody(curve, kept, &body) || !body) return 0;
    int vertex = 0;
    if (newVertex) {
        std::vector<int> edges;
        int v[2] = {0, 0};
        if (pf::BodyAskEdges(body, edges) || edges.size() != 1 || pf::EdgeAskVertices(edges[0], v)) {
            pf::DeleteIfAlive(body);
            return 0;
        }
        vertex = flag ? v[0] : v[1];
    }
    pf::DeleteIfAlive(*extension);
    *extension = body;
    if (newVertex) *newVertex = vertex;
    return 1;
}

int HalveCrossingExtensions(int* first, int firstFlag, int* second, int secondFlag) {
    int edge = 0, curve = 0, otherEdge = 0, other = 0;
    GM_interval_t iv{}, otherIv{};
    if (!ExtensionEdge(*first, &edge, &curve, &iv) || !ExtensionEdge(*second, &otherEdge, &other, &otherIv)) return 0;
    const double middle = 0.5 * (iv.value[0] + iv.value[1]);
    tagGPosition m{}, otherEnd{};
    if (pf::CurveEval(curve, middle, &m) ||
        pf::CurveEval(other, secondFlag ? otherIv.value[1] : otherIv.value[0], &otherEnd))
        return 0;
    // The second is remade between the middle and its profile end, on its
    // own curve.
    GM_interval_t kept{};
    if (pf::CurveFindVectorInterval(other, secondFlag ? m : otherEnd, secondFlag ? otherEnd : m, &kept)) return 0;
    NormalisePeriodicInterval(other, &kept);
    if (!(kept.value[1] > kept.value[0])) return 0;
    pf::TempEntity remade;
    if (pf::CurveMakeWireBody(other, kept, remade.Out()) || !remade.Tag()) return 0;
    if (!TrimExtensionAt(first, firstFlag, middle, nullptr)) return 0;
    pf::DeleteIfAlive(*second);
    *second = remade.Release();
    return 1;
}

int TrimExtensionBySphere(double radius, int* vertex, int* extension, int flag) {
    if (!(radius > 0.0) || !std::isfinite(radius)) return 0;
    int edge = 0, curve = 0;
    GM_interval_t iv{};
    if (!ExtensionEdge(*extension, &edge, &curve, &iv)) return 0;
    tagGPosition far{};
    if (pf::CurveEval(curve, flag ? iv.value[0] : iv.value[1], &far)) return 0;
    pf::TempEntity sphere;
    if (pf::SphereCreate(far, radius, sphere.Out()) || !sphere.Tag()) return 0;
    int found = 0, touch = 0;
    double t = 0.0;
    if (!IntersectExtensionWithBody(sphere.Tag(), *extension, flag, 0, 0, &found, &touch, &t) || !found) return 0;
    return TrimExtensionAt(extension, flag, t, vertex);
}

namespace {

// Offsets of a ribbon's faces are made to this tolerance.
constexpr double kRibbonOffsetTolerance = 1e-5;
// The first best parameter of an extension, beyond either end.
constexpr double kOffsetTrimSearchLow = -9999.0;
constexpr double kOffsetTrimSearchHigh = 9999.0;
// A foot this near the extension's profile end is where the offsets start.
constexpr double kOffsetOwnEndTolerance = 1e-7;

// Where the edges of one wire cross those of another.
int WireHits(int wire, int target, std::vector<tagGPosition>& hits) {
    std::vector<int> a, b;
    if (pf::BodyAskEdges(wire, a) || pf::BodyAskEdges(target, b)) return 0;
    for (const int ea : a) {
        int ca = 0;
        GM_interval_t ia{};
        bool sa = true;
        if (pf::EdgeAskGeometry(ea, &ca, &ia, &sa) || !ca) return 0;
        for (const int eb : b) {
            int cb = 0;
            GM_interval_t ib{};
            bool sb = true;
            if (pf::EdgeAskGeometry(eb, &cb, &ib, &sb) || !cb) return 0;
            for (const CurvePiece& p : PeriodPieces(ca, ia.value[0], ia.value[1]))
                for (const CurvePiece& q : PeriodPieces(cb, ib.value[0], ib.value[1])) {
                    std::vector<GM_intersection_t> h;
                    if (pf::CurveIntersectCurveHits(ca, p.interval, cb, q.interval, h)) return 0;
                    for (const GM_intersection_t& x : h)
                        hits.push_back(tagGPosition{x.vector.coord[0], x.vector.coord[1], x.vector.coord[2]});
                }
        }
    }
    return 1;
}

}  // namespace

int CollectAttributedSubEntities(int body, int attdef, std::vector<int>& edges) {
    edges.clear();
    std::vector<int> all;
    if (pf::BodyAskEdges(body, all)) {
        pf::DebugOutput("Failed while geting edges of body");
        return 0;
    }
    for (const int e : all) {
        bool has = false;
        if (pf::EntityHasAttribute(e, attdef, &has)) {
            pf::DebugOutput("Failed while getting attribute on entity");
            return 0;
        }
        if (has) edges.push_back(e);
    }
    return 1;
}

int ClampedParameterOnCurve(int curve, const GM_interval_t& interval, const tagGPosition& point, double* parameter) {
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    if (pf::GeomRangeVector(curve, pf::KernelVector(point), options, &result, &range) ||
        result != GM_RESULT_range_found)
        return 0;
    double t = range.end[0].parameters[0];
    if (!std::isfinite(t)) return 0;
    // On a periodic curve the foot is brought onto the edge's turn.
    GM_CURVE_param_sf_t param{};
    if (!pf::CurveAskParam(curve, &param) && param.periodic == GM_PARAM_periodic_yes) {
        const double turn = param.range.value[1] - param.range.value[0];
        if (turn > 0.0) {
            const double mid = 0.5 * (interval.value[0] + interval.value[1]);
            t += turn * std::round((mid - t) / turn);
        }
    }
    t = std::clamp(t, interval.value[0], interval.value[1]);
    *parameter = t;
    return 1;
}

int ExtractOffsetWire(const std::vector<int>& edges, bool closed, int* wire) {
    *wire = 0;
    if (edges.empty()) return 0;
    int curve = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edges.front(), &curve, &iv, &sense) || !curve) {
        pf::DebugOutput("Could not get geometry of edge");
        return 0;
    }
    pf::TempEntity point, body;
    if (pf::PointCreate(tagGPosition{0, 0, 0}, point.Out()) || !point.Tag()) {
        pf::DebugOutput("Could not create point");
        return 0;
    }
    if (pf::PointMakeMinimumBody(point.Tag(), body.Out()) || !body.Tag()) {
        pf::DebugOutput("Could not make minimum body");
        return 0;
    }
    point.Release();
    // The ribbon's edges come in no particular order: each pass adds those
    // that join what is there.
    std::vector<int> left = edges;
    while (!left.empty()) {
        std::vector<int> later;
        for (const int e : left) {
            const bool last = later.empty() && e == left.back();
            int made = 0;
            if (!pf::AddEdgeToWireBody(body.Tag(), e, true, closed && last, &made) || !made) {
                later.push_back(e);
                continue;
            }
            if (FAILED(pf::AddPtdAttribute(made, e))) {
                pf::DebugOutput("Could not add PTD attribute on edge");
                return 0;
            }
        }
        if (later.size() == left.size()) {
            pf::DebugOutput("Could not imprint edge");
            return 0;
        }
        left.swap(later);
    }
    pf::DebugCheckBodyUnused(body.Tag(), "wireimp");
    *wire = body.Release();
    return 1;
}

int MakeOffsetRibSheets(double length, int ribbon, std::vector<int>& left, std::vector<int>& right) {
    left.clear();
    right.clear();
    const RibBuilderState& s = RibState();
    double d1 = 0.0, d2 = length;
    if (s.mode == kRibModeWeb && s.side == kRibSideSymmetric) d1 = d2 = length / 2.0;
    if (s.mode == kRibModeRib && !s.finite) d2 = 0.0;
    pf::TempEntity oriented;
    if (pf::Copy(ribbon, oriented.Out()) || !oriented.Tag() || !OrientRibSheet(oriented.Tag())) return 0;
    // Each face is offset on its own: the offsets of faces meeting at a
    // corner part or overlap there, which the kernel's offset of the whole
    // ribbon refuses.
    std::vector<int> faces;
    if (pf::BodyAskFaces(oriented.Tag(), faces) || faces.empty()) return 0;
    std::vector<pf::TempEntity> made;
    for (const int face : faces) {
        pf::TempEntity l, r;
        if (pf::KernelFaceMakeSheetBody({face}, l.Out()) || !l.Tag() ||
            pf::KernelFaceMakeSheetBody({face}, r.Out()) || !r.Tag())
            return 0;
        int status = 0;
        if (d1 != 0.0 && (pf::BodyOffset(l.Tag(), d1, kRibbonOffsetTolerance, &status) || status != GM_replace_done)) {
            pf::DebugOutput("Could not offset body");
            return 0;
        }
        if (d2 != 0.0 && (pf::BodyOffset(r.Tag(), -d2, kRibbonOffsetTolerance, &status) || status != GM_replace_done)) {
            pf::DebugOutput("Could not offset body");
            return 0;
        }
        if (pf::BodyReverseOrientation(r.Tag())) {
            pf::DebugOutput("Could not reverse body");
            return 0;
        }
        pf::DebugCheckBodyUnused(l.Tag(), "lsheet");
        pf::DebugCheckBodyUnused(r.Tag(), "rsheet");
        left.push_back(l.Tag());
        right.push_back(r.Tag());
        made.push_back(std::move(l));
        made.push_back(std::move(r));
    }
    for (pf::TempEntity& m : made) m.Release();
    return 1;
}

int MakeOffsetProfileWires(int wire, const tagGVector& sweep, double length, bool closed, std::vector<int>& left,
                           std::vector<int>& right) {
    left.clear();
    right.clear();
    const int leftDef = pf::GetAttdef(pf::Attdef::Left);
    if (!leftDef) {
        pf::DebugOutput("Failed while getting LEFT attribute definition");
        return 0;
    }
    pf::TempEntity ribbon;
    if (pf::Copy(wire, ribbon.Out()) || !ribbon.Tag()) return 0;
    std::vector<int> edges;
    if (pf::BodyAskEdges(ribbon.Tag(), edges) || edges.empty()) return 0;
    for (const int e : edges) {
        int attrib = 0;
        if (pf::AttribCreateEmpty(e, leftDef, &attrib) || !attrib) {
            pf::DebugOutput("Could not create attributes on face");
            return 0;
        }
    }
    std::vector<int> faces, sources;
    if (closed ? pf::BodySweepWire(ribbon.Tag(), sweep, faces, sources)
               : pf::BodySweep(ribbon.Tag(), sweep, faces, sources))
        return 0;
    std::vector<int> sheets[2];
    if (!MakeOffsetRibSheets(length, ribbon.Tag(), sheets[0], sheets[1])) return 0;
    std::vector<pf::TempEntity> owned;
    for (const std::vector<int>& side : sheets)
        for (const int sheet : side) owned.emplace_back(sheet);
    std::vector<pf::TempEntity> wires[2];
    for (int k = 0; k < 2; ++k)
        for (const int sheet : sheets[k]) {
            std::vector<int> marked;
            pf::TempEntity w;
            if (!CollectAttributedSubEntities(sheet, leftDef, marked) || marked.empty() ||
                !ExtractOffsetWire(marked, false, w.Out()))
                return 0;
            pf::DebugCheckBodyUnused(w.Tag(), k == 0 ? "loffwire" : "roffwire");
            wires[k].push_back(std::move(w));
        }
    for (pf::TempEntity& w : wires[0]) left.push_back(w.Release());
    for (pf::TempEntity& w : wires[1]) right.push_back(w.Release());
    return 1;
}

namespace {

// Bodies deleted with the record.
struct OwnedBodies {
    std::vector<int> tags;
    OwnedBodies() = default;
    OwnedBodies(const OwnedBodies&) = delete;
    OwnedBodies& operator=(const OwnedBodies&) = delete;
    ~OwnedBodies() {
        for (const int t : tags) pf::DeleteIfAlive(t);
    }
};

}  // namespace

int TrimExtensionsAgainstOffsets(int profile, bool profileOpen, const double* length, const tagGVector& sweep,
                                 int ribFlag, int version, int* startExtension, int startFlag, int* endExtension,
                                 int endFlag) {
    const RibBuilderState& s = RibState();
    if (s.mode != kRibModeWeb && !s.finite) return 1;
    if (!length || !std::isfinite(*length) || !(*length > 0.0)) return 0;
    const bool bothSides = s.mode == kRibModeWeb && s.side == kRibSideSymmetric;
    // [0] left, [1] right.
    OwnedBodies profileOff[2], startOff[2], endOff[2];
    if (!MakeOffsetProfileWires(profile, sweep, *length, !profileOpen, profileOff[0].tags, profileOff[1].tags) ||
        !MakeOffsetProfileWires(*startExtension, sweep, *length, false, startOff[0].tags, startOff[1].tags) ||
        !MakeOffsetProfileWires(*endExtension, sweep, *length, false, endOff[0].tags, endOff[1].tags))
        return 0;
    if (profileOff[1].tags.empty() || startOff[1].tags.empty() || endOff[1].tags.empty()) return 0;
    const bool allTargets = ExtensionTrimVersion(ribFlag, version);
    struct Side {
        int* extension;
        int flag;
        OwnedBodies* offsets;
        double best;
        bool trim;
    } ends[2] = {{startExtension, startFlag, startOff, startFlag ? kOffsetTrimSearchLow : kOffsetTrimSearchHigh, false},
                 {endExtension, endFlag, endOff, endFlag ? kOffsetTrimSearchLow : kOffsetTrimSearchHigh, false}};
    const int sides[2] = {1, 0};
    for (int si = 0; si < (bothSides ? 2 : 1); ++si) {
        const int side = sides[si];
        std::vector<int> targets = {profile};
        for (int k = 0; k < 2; ++k)
            if (allTargets || k == side)
                targets.insert(targets.end(), profileOff[k].tags.begin(), profileOff[k].tags.end());
        for (Side& e : ends) {
            int edge = 0, curve = 0;
            GM_interval_t iv{};
            if (!ExtensionEdge(*e.extension, &edge, &curve, &iv)) return 0;
            auto fold = [&e](double t) { e.best = e.flag ? std::max(e.best, t) : std::min(e.best, t); };
            const double profileEnd = e.flag ? iv.value[1] : iv.value[0];
            for (const int offset : e.offsets[side].tags)
                for (const int target : targets) {
                    std::vector<tagGPosition> hits;
                    if (!WireHits(offset, target, hits)) return 0;
                    for (const tagGPosition& hit : hits) {
                        double u = 0.0;
                        if (!ClampedParameterOnCurve(curve, iv, hit, &u)) return 0;
                        // The offsets meet the profile's where the
                        // extension leaves the profile.
                        if (std::abs(u - profileEnd) <= kOffsetOwnEndTolerance) continue;
                        fold(u);
                        e.trim = true;
                    }
                }
            for (const int offset : profileOff[side].tags) {
                int found = 0, touch = 0;
                double t = 0.0;
                if (!IntersectExtensionWithBody(offset, *e.extension, e.flag, 1, 0, &found, &touch, &t)) return 0;
                if (found) fold(t);
            }
        }
    }
    for (Side& e : ends)
        if (e.trim && !TrimExtensionAt(e.extension, e.flag, e.best, nullptr)) return 0;
    return 1;
}

namespace {

// One end's extension as a one-edge wire body along the end edge's curve:
// flag 1 when the profile end sits at its parameter end. The body goes with
// the record unless it was joined.
struct EndExtension {
    int body = 0;
    int flag = 0;
    bool reachesPart = true;
    EndExtension() = default;
    EndExtension(const EndExtension&) = delete;
    EndExtension& operator=(const EndExtension&) = delete;
    ~EndExtension() { pf::DeleteIfAlive(body); }
};

int MakeEndExtension(const ProfileEnd& end, EndExtension* x) {
    if (end.arc) {
        x->flag = end.extension.rising ? 0 : 1;
        x->reachesPart = end.extension.reachesPart;
        return pf::CurveMakeWireBody(end.extension.curve, end.extension.interval, &x->body) || !x->body ? 0 : 1;
    }
    const double length = Length(end.reach);
    if (!(length > 0.0) || !std::isfinite(length)) return 0;
    pf::TempEntity line;
    if (pf::LineCreate(end.point, tagGUnitVector{end.outward.x, end.outward.y, end.outward.z}, line.Out()) ||
        !line.Tag())
        return 0;
    x->flag = 0;
    return pf::CurveMakeWireBody(line.Tag(), GM_interval_t{{0.0, length}}, &x->body) || !x->body ? 0 : 1;
}

// The point of the extension's curve at the parameter (not finite when it
// cannot be had).
tagGPosition ExtensionPoint(int extension, double t) {
    int edge = 0, curve = 0;
    GM_interval_t iv{};
    tagGPosition p{std::nan(""), 0, 0};
    if (!ExtensionEdge(extension, &edge, &curve, &iv) || pf::CurveEval(curve, t, &p)) return tagGPosition{std::nan(""), 0, 0};
    return p;
}

// The extension's edge made into the profile at its free end, in the
// profile's sense, and linked to the edge it continues.
int JoinExtension(int* profile, const EndExtension& x, const ProfileEnd& end, bool beforeStart) {
    int edge = 0, curve = 0;
    GM_interval_t iv{};
    if (!ExtensionEdge(x.body, &edge, &curve, &iv)) return 0;
    ArcExtension piece;
    piece.curve = curve;
    piece.interval = iv;
    return AddArcExtension(*profile, piece, end.edge, end.point, beforeStart) ? 1 : 0;
}

// The ends of a profile of which at least one is an arc, continued along
// their curves: each extension made as a wire body, the two cut where they
// cross or, when they run along each other from facing ends, each cut at
// the middle of the gap (the profile is then closed); otherwise trimmed back
// from the part. Then joined to the profile, each linked to the edge it
// continues.
int JoinExtensionsOfCurves(int* profile, const ProfileEnd (&e)[2], const double* length, const tagGVector& sweep,
                           int ribFlag, int version, int* closed) {
    EndExtension x[2];
    for (int k = 0; k < 2; ++k)
        if (!MakeEndExtension(e[k], &x[k])) return 0;
    // An extension that runs into the profile would make the wall cross
    // itself, unless it runs straight into the other free end, whose
    // extension comes back along it.
    bool facing[2] = {false, false};
    double cut[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        int found = 0, touch = 0;
        if (!IntersectExtensionWithBody(*profile, x[k].body, x[k].flag, 1, 0, &found, &touch, &cut[k])) return 0;
        if (!found) continue;
        // The rest of a curve that never reaches the part comes back to
        // its own arc at its far end: met nothing on its way.
        int edge = 0, curve = 0;
        GM_interval_t iv{};
        if (!ExtensionEdge(x[k].body, &edge, &curve, &iv)) return 0;
        const double far = x[k].flag ? iv.value[0] : iv.value[1];
        if (!x[k].reachesPart && std::abs(cut[k] - far) <= 2.0 * kArcExtensionGap) continue;
        if (!PositionsEqual(ExtensionPoint(x[k].body, cut[k]), e[1 - k].point)) {
            pf::DebugOutput("Extension runs into the profile");
            return 0;
        }
        facing[k] = true;
    }
    if (facing[0] != facing[1]) return 0;
    if (facing[0]) {
        for (int k = 0; k < 2; ++k)
            if (!TrimExtensionAt(&x[k].body, x[k].flag, cut[k], nullptr)) return 0;
        // Both now span the gap: they must lie on one another.
        int found = 0, touch = 0;
        double t = 0.0;
        if (!IntersectExtensionWithBody(x[1].body, x[0].body, x[0].flag, 1, 1, &found, &touch, &t) || !touch) return 0;
        if (!HalveCrossingExtensions(&x[0].body, x[0].flag, &x[1].body, x[1].flag)) return 0;
        *closed = 1;
    } else {
        // Extensions that cross before either reaches the part close the
        // profile where they cross; ones that run along each other from
        // ends that do not face make no wall.
        int found = 0, touch = 0, otherFound = 0, otherTouch = 0;
        double a = 0.0, b = 0.0;
        if (!IntersectExtensionWithBody(x[1].body, x[0].body, x[0].flag, 1, 1, &found, &touch, &a) || touch) return 0;
        if (found) {
            if (!IntersectExtensionWithBody(x[0].body, x[1].body, x[1].flag, 1, 1, &otherFound, &otherTouch, &b) ||
                !otherFound || otherTouch || !PositionsEqual(ExtensionPoint(x[0].body, a), ExtensionPoint(x[1].body, b)))
                return 0;
            if (!TrimExtensionAt(&x[0].body, x[0].flag, a, nullptr) || !TrimExtensionAt(&x[1].body, x[1].flag, b, nullptr))
                return 0;
            *closed = 1;
        }
    }
    if (!*closed) {
        // An arc whose curve never reaches the part cannot join the profile
        // to it.
        for (const EndExtension& k : x)
            if (!k.reachesPart) return 0;
        if (ExtensionTrimVersion(ribFlag, version)) {
            if (!TrimExtensionsAgainstOffsets(*profile, true, length, sweep, ribFlag, version, &x[0].body, x[0].flag,
                                              &x[1].body, x[1].flag)) {
                pf::DebugOutput("Failed to trim the extensions against the offsets");
                return 0;
            }
            for (EndExtension& k : x)
                if (!TrimExtensionBySphere(kExtensionSphereTrimRadius, nullptr, &k.body, k.flag)) return 0;
        }
    }
    pf::DebugCheckBodyUnused(x[0].body, "left_trim_ext");
    pf::DebugCheckBodyUnused(x[1].body, "right_trim_ext");
    if (!JoinExtension(profile, x[0], e[0], true) || !JoinExtension(profile, x[1], e[1], false)) return 0;
    bool open = true;
    if (pf::WireIsOpen(*profile, &open, nullptr, nullptr) || open == bool(*closed)) return 0;
    pf::DebugCheckBodyUnused(*profile, "ext_wire");
    return 1;
}

}  // namespace

int ExtendOpenProfileEnds(int partBody, int* profile, const double* length, const tagGVector& sweep,
                          int ribFlag, int version, int* closed) {
    *closed = 0;
    WireEnds ends{};
    if (!JMGetWireStartEndVertices(*profile, &ends, 0, 0)) return 0;
    ProfileEnd e[2] = {};
    for (int k = 0; k < 2; ++k) {
        e[k].vertex = k == 0 ? ends.start : ends.end;
        std::vector<int> edges;
        if (pf::VertexAskEdges(e[k].vertex, edges) || edges.size() != 1) return 0;
        e[k].edge = edges.front();
        // A line end is continued along its line, an arc end along its
        // circle or ellipse; any other end makes no extension and the
        // profile cannot be joined to the part.
        if (LineOutward(e[k].edge, e[k].vertex, &e[k].outward, &e[k].point)) {
            if (!pf::SolveCurvePoint(partBody, e[k].point,
                                     tagGUnitVector{e[k].outward.x, e[k].outward.y, e[k].outward.z},
                                     kRibExtensionFactor, &e[k].reach))
                return 0;
        } else {
            if (pf::VertexPosition(e[k].vertex, &e[k].point) ||
                !MakeArcExtension(partBody, e[k].edge, e[k].vertex, &e[k].extension))
                return 0;
            e[k].arc = true;
        }
    }
    std::vector<int> profileEdges;
    if (pf::BodyAskEdges(*profile, profileEdges)) return 0;
    if (e[0].arc || e[1].arc) return JoinExtensionsOfCurves(profile, e, length, sweep, ribFlag, version, closed);
    // Extensions that run into each other before either reaches the part
    // close the profile where they meet.
    const tagGVector& d0 = e[0].outward;
    const tagGVector& d1 = e[1].outward;
    const tagGVector w{e[1].point.x - e[0].point.x, e[1].point.y - e[0].point.y, e[1].point.z - e[0].point.z};
    const tagGVector n = tb::frame::CrossProduct(d0, d1);
    const double nn = tb::frame::DotProduct(n, n);
    double l0 = Length(e[0].reach), l1 = Length(e[1].reach);
    if (nn > 1e-18) {
        const double a = tb::frame::DotProduct(tb::frame::CrossProduct(w, d1), n) / nn;
        const double b = tb::frame::DotProduct(tb::frame::CrossProduct(w, d0), n) / nn;
        const tagGPosition m0 = Moved(e[0].point, tb::frame::ScalarTimesVector(a, d0));
        const tagGPosition m1 = Moved(e[1].point, tb::frame::ScalarTimesVector(b, d1));
        if (a > 0.0 && b > 0.0 && a < l0 && b < l1 && PositionsEqual(m0, m1)) {
            l0 = a;
            l1 = b;
            *closed = 1;
        }
    } else if (tb::frame::DotProduct(d0, d1) < 0.0) {
        // Facing ends on one line: each extension stops at the middle of the
        // gap between them.
        const double gap = tb::frame::DotProduct(w, d0);
        const tagGVector offLine = tb::frame::CrossProduct(w, d0);
        if (gap > 0.0 && Length(offLine) <= 1e-8 && gap < l0 + l1) {
            l0 = gap / 2.0;
            l1 = gap / 2.0;
            *closed = 1;
        }
    }
    // An extension that runs into the profile itself on its way would make
    // the wall cross itself: refused.
    if (ExtensionMeetsProfile(profileEdges, e[0].point, d0, l0) ||
        ExtensionMeetsProfile(profileEdges, e[1].point, d1, l1)) {
        pf::DebugOutput("Failed to extend single edge wire");
        return 0;
    }
    if (!AddLineExtension(*profile, e[0].point, d0, l0, e[0].edge, true)) return 0;
    if (!AddLineExtension(*profile, e[1].point, d1, l1, e[1].edge, false)) return 0;
    if (*closed) {
        bool open = true;
        if (pf::WireIsOpen(*profile, &open, nullptr, nullptr) || open) return 0;
    }
    pf::DebugCheckBodyUnused(*profile, "ext_wire");
    return 1;
}

int ExtendRibProfile(int* profile, int partBody, int* closed, const double* length, const tagGVector& sweep,
                     int ribFlag, int version) {
    *closed = 0;
    std::vector<int> edges;
    if (pf::BodyAskEdges(*profile, edges) || edges.empty()) {
        pf::DebugOutput("Failed to get edge count");
        return 0;
    }
    const int ok = edges.size() == 1 ? ExtendSingleEdgeProfile(closed, partBody, *profile)
                                     : ExtendOpenProfileEnds(partBody, profile, length, sweep, ribFlag, version,
                                                             closed);
    if (!ok) {
        pf::DebugOutput("Failed to extend single edge wire");
        return 0;
    }
    pf::DebugCheckBodyUnused(*profile, "extwire");
    return 1;
}
