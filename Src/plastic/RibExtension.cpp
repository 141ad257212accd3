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
    if (!(stop > 0.0)) return 0;
    out->curve = curve;
    out->rising = rising;
    out->interval = rising ? GM_interval_t{{from, from + stop}} : GM_interval_t{{from - stop, from}};
    return 1;
}

// Whether the extension meets one of the edges (other than at the free
// point).
bool ArcExtensionMeetsEdges(const std::vector<int>& edges, const ArcExtension& x, const tagGPosition& free) {
    const double along[2] = {x.interval.value[0], x.interval.value[1]};
    for (const int edge : edges) {
        int curve = 0;
        GM_interval_t iv{};
        bool sense = true;
        if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) || !curve) return true;
        std::vector<pf::CurveCrossing> crossings;
        const double interval[2] = {iv.value[0], iv.value[1]};
        if (pf::CurveIntersectCurve(x.curve, along, curve, interval, crossings)) return true;
        for (const pf::CurveCrossing& c : crossings) {
            tagGPosition at{};
            if (pf::CurveEval(x.curve, c.t1, &at) || !PositionsEqual(at, free)) return true;
        }
    }
    return false;
}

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

int ExtendOpenProfileEnds(int partBody, int* profile, const double* /*length*/, const tagGVector& /*sweep*/,
                          int /*ribFlag*/, int /*version*/, int* closed) {
    *closed = 0;
    WireEnds ends{};
    if (!JMGetWireStartEndVertices(*profile, &ends, 0, 0)) return 0;
    struct End {
        int vertex, edge;
        tagGPosition point;
        tagGVector outward;
        tagGVector reach;
        bool arc;
        ArcExtension extension;
    };
    End e[2] = {};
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
    if (e[0].arc || e[1].arc) {
        // An arc's extension that runs into the profile or into the other
        // end's extension before it reaches the part would make the wall
        // cross itself: refused.
        int line = 0;
        std::vector<int> others = profileEdges;
        for (int k = 0; k < 2; ++k) {
            if (e[k].arc) continue;
            if (ExtensionMeetsProfile(profileEdges, e[k].point, e[k].outward, Length(e[k].reach))) return 0;
            if (pf::LineCreate(e[k].point, tagGUnitVector{e[k].outward.x, e[k].outward.y, e[k].outward.z}, &line) ||
                !line)
                return 0;
            const int added = pf::ImprintCurveOnBody(*profile, line, GM_interval_t{{0.0, Length(e[k].reach)}}, false);
            if (!added) {
                pf::DeleteIfAlive(line);
                return 0;
            }
            // Made into the wire the right way round below; measured here
            // against the arc's extension first.
            others.push_back(added);
            if (FAILED(pf::AddPtdAttribute(added, e[k].edge))) return 0;
            const bool beforeStart = k == 0;
            int v[2] = {0, 0};
            tagGPosition first{};
            if (pf::EdgeAskVertices(added, v) || !v[0] || pf::VertexPosition(v[0], &first)) return 0;
            if (PositionsEqual(first, e[k].point) == beforeStart && pf::EdgeReverse(added)) return 0;
        }
        for (int k = 0; k < 2; ++k) {
            if (!e[k].arc) continue;
            std::vector<int> against;
            for (const int o : others)
                if (o != e[k].edge) against.push_back(o);
            if (ArcExtensionMeetsEdges(against, e[k].extension, e[k].point)) return 0;
        }
        for (int k = 0; k < 2; ++k) {
            if (!e[k].arc) continue;
            const int added = AddArcExtension(*profile, e[k].extension, e[k].edge, e[k].point, k == 0);
            if (!added) return 0;
            others.push_back(added);
            if (k == 0 && e[1].arc && ArcExtensionMeetsEdges({added}, e[1].extension, e[1].point)) return 0;
        }
        bool open = true;
        if (pf::WireIsOpen(*profile, &open, nullptr, nullptr) || !open) return 0;
        pf::DebugCheckBodyUnused(*profile, "ext_wire");
        return 1;
    }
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
