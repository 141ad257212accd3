// Extension of a rib's open profile up to the part: the free ends of a wire,
// a one-edge profile grown at both ends (a line to the walls, an arc to its
// full circle), the end edges of a longer profile continued to the part and
// joined to it. Every extension edge is linked to the profile edge it
// continues, so the faces swept from it are named after that edge.
#include "plastic/RibBuilder.h"
#include "plastic/WireEnds.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"

namespace {

constexpr double kRibExtensionFactor = 100.0;
// A closed edge's two points: its extremes along these axes.
constexpr int kClosedEdgeSamples = 72;

bool PositionsEqual(const tagGPosition& a, const tagGPosition& b) { return pf::AreVectorsEqual(a, b); }

tagGPosition Moved(const tagGPosition& p, const tagGVector& v) { return tagGPosition{p.x + v.x, p.y + v.y, p.z + v.z}; }

double Length(const tagGVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The point of the closed edge farthest along (or against, with sign -1)
// the first axis that separates two of its points.
int ClosedEdgeExtremes(int edge, tagGPosition* first, tagGPosition* second) {
    int curve = 0;
    GM_interval_t iv{};
    bool sense = true;
    if (pf::EdgeAskGeometry(edge, &curve, &iv, &sense) || !curve) return 0;
    std::vector<tagGPosition> points;
    for (int i = 0; i < kClosedEdgeSamples; ++i) {
        const double t = iv.value[0] + (iv.value[1] - iv.value[0]) * i / kClosedEdgeSamples;
        tagGPosition p{};
        if (pf::CurveEval(curve, t, &p)) return 0;
        points.push_back(p);
    }
    const tagGVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const tagGVector& a : axes) {
        size_t hi = 0, lo = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            const double d = points[i].x * a.x + points[i].y * a.y + points[i].z * a.z;
            if (d > points[hi].x * a.x + points[hi].y * a.y + points[hi].z * a.z) hi = i;
            if (d < points[lo].x * a.x + points[lo].y * a.y + points[lo].z * a.z) lo = i;
        }
        if (!PositionsEqual(points[hi], points[lo])) {
            *first = points[hi];
            if (second) *second = points[lo];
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
    };
    End e[2] = {};
    for (int k = 0; k < 2; ++k) {
        e[k].vertex = k == 0 ? ends.start : ends.end;
        std::vector<int> edges;
        if (pf::VertexAskEdges(e[k].vertex, edges) || edges.size() != 1) return 0;
        e[k].edge = edges.front();
        // Only a line end is continued here; any other end makes no
        // extension and the profile cannot be joined to the part.
        if (!LineOutward(e[k].edge, e[k].vertex, &e[k].outward, &e[k].point)) return 0;
        if (!pf::SolveCurvePoint(partBody, e[k].point,
                                 tagGUnitVector{e[k].outward.x, e[k].outward.y, e[k].outward.z},
                                 kRibExtensionFactor, &e[k].reach))
            return 0;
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
    std::vector<int> profileEdges;
    if (pf::BodyAskEdges(*profile, profileEdges)) return 0;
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
