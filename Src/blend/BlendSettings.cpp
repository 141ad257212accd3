// Blend settings on edges: one constant radius on a list of edges; radii
// given at points, ordered into chains and interpolated by arc length at
// the chain vertices that have none; two radii at the ends of a chain.

#include "blend/Rounds.h"

#include "frame/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Puts constant or varying blend radii on edges through the kernel. The variable case first sorts
// the edges into chains with l_OrderNextEdgeChain, matches the given points to each edge, and
// fills the vertices that have no radius with l_InterpolateVertexRadius; a second pass then hands
// the finished radii to the kernel edge by edge. The two-radius case builds pairs of points and
// uses the variable case. One vector of edge records carries the state, with -1 for a radius not
// yet known, so the order in which vertices are filled matters.
int classOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// Longer text is cut at 255 characters instead of running past the buffer. Arguments that the
// format does not use are ignored.
std::string format(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}
std::string formatInt(const char* fmt, int v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The options must not be null. Kernel fields that are not copied here stay zero from the value
// initialisation.
GM_blend_options_t kernelOptions(const RoundOptions* o) {
    GM_blend_options_t k{};
    k.propagate = o->propagate;
    k.vary = o->vary;
    k.render_rib = o->render_rib;
    k.draw_fix = o->draw_fix;
    k.ov_smooth = o->ov_smooth;
    k.ov_cliff = o->ov_cliff;
    k.ov_cliff_end = o->ov_cliff_end;
    k.ov_notch = o->ov_notch;
    k.tolerance = o->tolerance;
    k.reserved = o->reserved;
    return k;
}

// A radius point on an edge. The value -1 means unknown; the code compares the radius with exactly
// -1.0, so a real radius must not take that value.
struct EdgeRadiusPoint {
    int vertex = 0;
    double parameter = -1.0;
    tagGPosition position{0, 0, 0};
    double radius = -1.0;
    double length = -1.0;
};

// One edge of a chain. Start and end follow the direction in which the chain runs, which can be
// against the edge's own direction.
struct VariableBlendEdge {
    int edge = 0;
    double length = -1.0;
    EdgeRadiusPoint start, end;
    std::vector<EdgeRadiusPoint> interior;
    // working data of the chain pass
    int curve = 0;
    GM_interval_t interval{};
    // True when either vertex is missing, as on a ring edge. Such an edge has no start to measure
    // from, so its points get no arc length.
    bool vertexLess = false;
};

bool l_IsPointAtVertex(int vertex, const tagGPosition& point, const tagGPosition& vertexPosition) {
    double precision = 0;
    if (pf::VertexAskPrecision(vertex, &precision) != GM_ERR_OK) return false;
    // A vertex with a precision of its own accepts points within that distance. Otherwise, or when
    // the point lies further off, the library's general position test decides.
    if (precision != 0.0) {
        const double dx = point.x - vertexPosition.x, dy = point.y - vertexPosition.y, dz = point.z - vertexPosition.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= precision) return true;
    }
    return McPositionEquals(point, vertexPosition);
}

// Whether the point lies on the edge; its parameter and its arc length
// from the start vertex.
bool l_FindPointOnEdge(const tagGPosition& point, VariableBlendEdge& r, double* parameter, double* length,
                       const char* newMethod) {
    *length = -1.0;
    // The vertices are tried before the search on the edge. At a vertex the length stays -1, as
    // the caller stores lengths for interior points only.
    if (!r.vertexLess) {
        if (r.start.vertex && l_IsPointAtVertex(r.start.vertex, point, r.start.position)) {
            *parameter = r.interval.value[0];
            return true;
        }
        if (r.end.vertex && l_IsPointAtVertex(r.end.vertex, point, r.end.position)) {
            *parameter = r.interval.value[1];
            return true;
        }
    }
    GM_range_local_o_t lo{};
    lo.o_t_version = 2;
    lo.tolerance = 1e-5;
    lo.report = GM_RANGE_topology_all;
    lo.find_all = 1;
    lo.bound = GM_RANGE_bound_none;
    std::vector<GM_range_t> ranges;
    if (pf::TopolRangeLocalVector(r.edge, point, lo, ranges) != GM_ERR_OK) return false;
    bool found = false;
    for (size_t i = 0; i < ranges.size() && !found; ++i)
        if (ranges[i].distance <= 1e-5 && (ranges[i].end[0].topology == r.edge || ranges[i].end[0].topology == 0)) {
            *parameter = ranges[i].end[0].parameters[0];
            found = true;
        }
    if (!found) return false;
    if (r.vertexLess || McPositionEquals(point, r.start.position) || McPositionEquals(point, r.end.position))
        return true;
    // The length is measured from where the chain enters the edge, so the parameter of the start
    // position is needed and not simply the lower end of the interval.
    double t0 = 0;
    int err = pf::CurveParameterOf(r.curve, r.start.position, &t0);
    // The start position may lie slightly off the curve. The retry from the nearest curve point
    // runs only when newMethod points to the number 1, not to the character.
    if (err == GM_ERR_not_on_curve && newMethod && *newMethod == 1) {
        tagGPosition nearest{};
        err = pf::GeomNearestPoint(r.curve, r.start.position, &nearest);
        if (!err) err = pf::CurveParameterOf(r.curve, nearest, &t0);
    }
    if (err) return false;
    double l = 0;
    if (pf::CurveFindLength(r.curve, t0, *parameter, &l) != GM_ERR_OK) return false;
    *length = l;
    return true;
}

// Picks the interior point nearest the end of the edge (greatest length) or nearest its start. A
// scan is needed because points are stored in the order they were given: lengths 2, 7, 4 give 7 or
// 2. With no points it returns -1 and leaves the length untouched.
double l_FindExtremeInteriorPoint(const std::vector<EdgeRadiusPoint>& interior, bool wantGreatest, double* length) {
    if (interior.empty()) return -1.0;
    size_t best = 0;
    for (size_t i = 1; i < interior.size(); ++i)
        if (wantGreatest ? interior[i].length > interior[best].length : interior[i].length < interior[best].length)
            best = i;
    *length = interior[best].length;
    return interior[best].radius;
}

// A linear radius between R1 at distance d1 before the vertex and R2 after
// it; coincident radius points give R1.
double between(double R1, double R2, double total, double d1) {
    if (total <= 0.0) return R1;
    // With radii 2 and 6, a total of 10 and a distance of 2.5 this gives 2 + 4 / 10 * 2.5 = 3.
    return R1 + (R2 - R1) / total * d1;
}

// Finds the radius for a vertex that has none, at the start or end of record k within the chain s
// to e. It relies on the caller's order: both chain ends first, then the records in ascending
// order, the start before the end.
int l_InterpolateVertexRadius(int k, bool atStart, bool closed, std::vector<VariableBlendEdge>& rec, int s, int e,
                              double* radius) {
    *radius = -1.0;
    double len = 0;
    if (k == s && atStart) {
        // The first vertex of a closed chain has neighbours on both sides, so the search goes
        // backwards from the last record and forwards from the first. Take two edges of length 10,
        // with radius 1 at length 6 on the last and radius 3 at length 4 on the first: d1 is 4,
        // the total is 8, and the vertex gets 2.
        if (closed) {
            double R1 = 0.0, d1 = 0.0, sum = 0.0;
            bool got = false;
            for (int j = e; j >= s && !got; --j) {
                if (!rec[j].interior.empty()) {
                    R1 = l_FindExtremeInteriorPoint(rec[j].interior, true, &len);
                    d1 = sum + rec[j].length - len;
                    got = true;
                } else if (rec[j].end.radius != -1.0) {
                    R1 = rec[j].end.radius;
                    d1 = sum;
                    got = true;
                } else {
                    sum += rec[j].length;
                }
            }
            if (!got) d1 = sum;
            double R2 = 0.0, total = d1;
            got = false;
            for (int j = s; j <= e && !got; ++j) {
                if (!rec[j].interior.empty()) {
                    R2 = l_FindExtremeInteriorPoint(rec[j].interior, false, &len);
                    total += len;
                    got = true;
                } else if (rec[j].start.radius != -1.0) {
                    R2 = rec[j].start.radius;
                    got = true;
                } else {
                    total += rec[j].length;
                }
            }
            *radius = between(R1, R2, total, d1);
            return 0;
        }
        // An open chain has nothing before its start, so the first radius found along it is
        // carried back unchanged.
        for (int j = s; j <= e; ++j) {
            if (!rec[j].interior.empty()) {
                *radius = l_FindExtremeInteriorPoint(rec[j].interior, false, &len);
                return 0;
            }
            if (rec[j].start.radius != -1.0) {
                *radius = rec[j].start.radius;
                return 0;
            }
        }
        return 0;
    }
    if (k == e && !atStart) {
        // The end of a closed chain is the same vertex as its start, so it copies that radius. The
        // start must therefore be filled first.
        if (closed) {
            *radius = rec[s].start.radius;
            return 0;
        }
        // The mirror of the open start: the search runs backwards and the radius found is carried
        // on to the end.
        for (int j = e; j >= s; --j) {
            if (!rec[j].interior.empty()) {
                *radius = l_FindExtremeInteriorPoint(rec[j].interior, true, &len);
                return 0;
            }
            if (rec[j].start.radius != -1.0) {
                *radius = rec[j].start.radius;
                return 0;
            }
        }
        return 0;
    }
    if (!atStart) {  // an inner vertex at the end of record k
        // The vertex is shared with the next record, so a radius known there is taken over as it
        // is.
        if (rec[k + 1].start.radius != -1.0) {
            *radius = rec[k + 1].start.radius;
            return 0;
        }
        double R1 = 0, d1 = 0;
        // The near side is the last interior point of this edge, or else its start, which the
        // caller has already filled.
        if (!rec[k].interior.empty()) {
            R1 = l_FindExtremeInteriorPoint(rec[k].interior, true, &len);
            d1 = rec[k].length - len;
        } else if (rec[k].start.radius != -1.0) {
            R1 = rec[k].start.radius;
            d1 = rec[k].length;
        } else {
            return 9999;
        }
        double R2 = 0, total = d1;
        // Looks ahead for the next known radius and adds up the lengths on the way. With radius 2
        // at the start of an edge of length 10 and radius 6 at the end of the next, of length 30,
        // the vertex gets 2 + 4 / 40 * 10 = 3.
        for (int j = k + 1; j <= e; ++j) {
            if (!rec[j].interior.empty()) {
                R2 = l_FindExtremeInteriorPoint(rec[j].interior, false, &len);
                total += len;
                break;
            }
            if (rec[j].end.radius != -1.0) {
                R2 = rec[j].end.radius;
                total += rec[j].length;
                break;
            }
            total += rec[j].length;
        }
        *radius = between(R1, R2, total, d1);
        return 0;
    }
    *radius = rec[k - 1].end.radius;  // atStart, k != s
    return 0;
}

// Edges already placed have been removed from W, so the walk cannot turn back on itself. A result
// of 0 means that the chain ends here.
int l_NextChainEdgeAtVertex(int vertex, TAG_LIST& W) {
    std::vector<int> edges;
    if (pf::VertexAskOrientedEdges(vertex, edges) == GM_ERR_OK)
        for (int e : edges)
            if (W.Contains(e)) return e;
    return 0;
}

// Moves one connected chain from W into the records, starting at index s, and sets e to the last
// one filled. Both become -1 when no edges are left, which ends the caller's loop.
int l_OrderNextEdgeChain(TAG_LIST& W, std::vector<VariableBlendEdge>& rec, int n, const VariableRadiusPoint* points,
                         int* s, int* e, bool* closed) {
    *closed = false;
    if (W.IsEmpty()) {
        *s = *e = -1;
        return 0;
    }
    int ends[2] = {0, 0};
    if (FAILED(GetChainEndVertices(&W, ends))) return 9999;
    int V = ends[0];
    if (!V) {
        // No end vertex and a single edge: a ring. Its record keeps both vertices at 0, so the
        // interpolation passes over it.
        if (W.ValidCount() == 1) {  // a ring edge
            W.Reset();
            rec[*s].edge = W.Next();
            W.Remove(rec[*s].edge);
            *e = *s;
            *closed = true;
            return 0;
        }
        // A loop of several edges can be entered at any vertex. One that carries a given radius is
        // preferred: the chain then starts and ends on a known value and is treated as open. Only
        // when no point lies on a vertex is the loop marked closed and started at the fallback.
        int fallback = 0;
        for (int k = 0; k < W.Count() && !V; ++k) {
            const int edge = W[k];
            if (!edge) continue;
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(edge, v) != GM_ERR_OK) return 9999;
            if (!fallback) fallback = v[0];
            tagGPosition p0{}, p1{};
            pf::VertexPosition(v[0], &p0);
            pf::VertexPosition(v[1], &p1);
            for (int i = 0; i < n && !V; ++i) {
                if (!points[i].valid) continue;
                if (McPositionEquals(points[i].foot, p0)) V = v[0];
                else if (McPositionEquals(points[i].foot, p1)) V = v[1];
            }
        }
        if (!V) {
            V = fallback;
            *closed = true;
        }
    }
    int k = *s;
    while (k < static_cast<int>(rec.size())) {
        const int E = l_NextChainEdgeAtVertex(V, W);
        if (!E) break;
        rec[k].edge = E;
        rec[k].start.vertex = V;
        W.Remove(E);
        int v[2] = {0, 0};
        pf::EdgeAskVertices(E, v);
        // Steps to the other vertex of the edge, whichever way round the edge stores its two.
        if (v[0] == V) V = v[1];
        else if (v[1] == V) V = v[0];
        rec[k].end.vertex = V;
        ++k;
    }
    *e = k > *s ? k - 1 : *s;
    return 0;
}

}  // namespace

int l_SetConstantBlendOnEdges(ConstantBlendArgs a) {
    AppendRoundReport("GM_EDGE_set_blend_constant called for the above edges.\n\n");
    std::vector<int> edges;
    // Zero entries and entities that are not edges are left out without an error.
    if (a.edges)
        for (int k = 0; k < a.edges->Count(); ++k)
            if ((*a.edges)[k] && classOf((*a.edges)[k]) == GM_CLASS_edge) edges.push_back((*a.edges)[k]);
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend = kernelOptions(a.options);
    std::vector<int> out;
    const int code = pf::EdgeSetBlendConstant(edges, a.radius, o, out);
    if (code) AppendRoundReport(formatInt("GM_EDGE_set_blend_constant Failed with error: %d\n", code));
    // What the kernel returned is passed on even when it reported an error, so the return code
    // must be checked too.
    if (a.blended)
        for (int e : out) a.blended->AddNoCheck(e);
    return code;
}

int l_SetVariableBlendOnEdges(VariableBlendArgs a) {
    if (!a.edges || a.n == 0 || !a.points) return 9999;
    TAG_LIST W;
    for (int k = 0; k < a.edges->Count(); ++k) {
        const int e = (*a.edges)[k];
        if (!e) continue;
        // A wrong entity refuses the whole call here, unlike the constant case, which leaves it
        // out.
        if (classOf(e) != GM_CLASS_edge) return -1;
        W.Add(e);
    }
    const int count = W.ValidCount();
    std::vector<VariableBlendEdge> rec(static_cast<size_t>(count));
    int s = 0, e = -1;
    bool closed = false;
    if (int err = l_OrderNextEdgeChain(W, rec, a.n, a.points, &s, &e, &closed)) return err;
    while (s != -1 && e != -1) {
        std::vector<int> matched;
        for (int k = s; k <= e; ++k) {
            VariableBlendEdge& r = rec[k];
            if (!r.edge) return 9999;
            int curve = 0;
            GM_interval_t iv{};
            // An edge without a curve of its own is measured on the curve of its first fin. That
            // interval may run backwards, so it is put in ascending order before use.
            if (pf::EdgeAskCurve(r.edge, &curve) != GM_ERR_OK || !curve) {
                int fin = 0;
                if (pf::EdgeAskFirstFin(r.edge, &fin) || pf::FinAskCurve(fin, &curve) || !curve ||
                    pf::FinFindInterval(fin, &iv))
                    return 9999;  // no curve to blend along: the group fails
                if (iv.value[0] > iv.value[1]) std::swap(iv.value[0], iv.value[1]);
            } else if (int err = pf::EdgeFindInterval(r.edge, &iv)) {
                return err;
            }
            r.curve = curve;
            r.interval = iv;
            if (int err = pf::CurveFindLength(curve, iv.value[0], iv.value[1], &r.length)) return err;
            int v[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(r.edge, v)) return err;
            r.vertexLess = !v[0] || !v[1];
            if (r.start.vertex) pf::VertexPosition(r.start.vertex, &r.start.position);
            if (r.end.vertex) pf::VertexPosition(r.end.vertex, &r.end.position);
            for (int i = 0; i < a.n; ++i) {
                const VariableRadiusPoint& p = a.points[i];
                if (!p.valid) continue;
                double t = 0, len = -1;
                if (!l_FindPointOnEdge(p.foot, r, &t, &len, a.newMethod)) continue;
                // Counts different points, not hits: a point on the vertex between two edges
                // matches both but is entered once.
                if (std::find(matched.begin(), matched.end(), i + 1) == matched.end()) matched.push_back(i + 1);
                if (r.start.vertex && l_IsPointAtVertex(r.start.vertex, p.foot, r.start.position)) {
                    r.start.parameter = t;
                    r.start.radius = p.radius;
                } else if (r.end.vertex && l_IsPointAtVertex(r.end.vertex, p.foot, r.end.position)) {
                    r.end.parameter = t;
                    r.end.radius = p.radius;
                } else {
                    EdgeRadiusPoint ip;
                    ip.parameter = t;
                    ip.position = p.foot;
                    ip.radius = p.radius;
                    ip.length = len;  // from the vertex where the chain enters the edge
                    r.interior.push_back(ip);
                }
            }
        }
        // Along a chain at least two different points are needed. With one point the call ends
        // with warning 577, before any edge has been given a radius.
        if (matched.size() < 2) {
            if (a.warning) *a.warning = 577;
            return 9999;
        }
        auto fill = [&](EdgeRadiusPoint& p, int k, bool atStart) -> int {
            // A vertex that is missing or already has a radius is left alone, so given values are
            // not replaced by interpolated ones.
            if (!p.vertex || p.radius != -1.0) return 0;
            double r = -1.0;
            if (int err = l_InterpolateVertexRadius(k, atStart, closed, rec, s, e, &r)) return err;
            p.radius = r;
            return 0;
        };
        // The two ends come before the inner vertices: a closed end copies the start, and the
        // search ahead from an inner vertex can then stop at the chain's end.
        if (int err = fill(rec[s].start, s, true)) return err;
        if (int err = fill(rec[e].end, e, false)) return err;
        for (int k = s; k <= e; ++k) {
            if (int err = fill(rec[k].start, k, true)) return err;
            if (int err = fill(rec[k].end, k, false)) return err;
        }
        // The next chain takes up the records right behind this one, so all chains share the one
        // vector.
        s = e + 1;
        e = -1;
        if (s >= count) break;
        if (int err = l_OrderNextEdgeChain(W, rec, a.n, a.points, &s, &e, &closed)) return err;
    }
    GM_EDGE_set_blend_variable_o_t o{};
    o.o_t_version = 2;
    o.blend = kernelOptions(a.options);
    o.token = GM_blend_variable_points_c;
    // The kernel is called only after the radii of all chains are worked out, so a fault in a
    // later chain leaves the earlier edges untouched.
    for (int k = 0; k < count; ++k) {
        VariableBlendEdge& r = rec[k];
        if (!r.edge) return 9999;
        std::vector<double> radii, zeros;
        std::vector<GM_vector_t> positions;
        auto add = [&](const EdgeRadiusPoint& p) {
            radii.push_back(p.radius);
            zeros.push_back(0.0);
            positions.push_back(pf::KernelVector(p.position));
        };
        // The three arrays grow together and must stay the same length. The order is start, end,
        // then interior points, not the order along the edge.
        if (r.start.vertex) add(r.start);
        if (r.end.vertex) add(r.end);
        for (const EdgeRadiusPoint& p : r.interior) add(p);
        // A ring edge has no vertex, so one is imprinted at its first radius point before the
        // blend is set.
        if (!r.start.vertex && !r.end.vertex && !r.interior.empty()) {
            int nv = 0, ne = 0;
            if (int err = pf::EdgeImprintPoint(r.edge, r.interior.front().position, &nv, &ne)) return err;
        }
        // An edge whose two radii are both practically zero needs no kernel blend, but still
        // counts as blended. Radii of 0 and 0 are skipped; 0 and 2 are not.
        if ((r.start.vertex || r.end.vertex) && radii.size() == 2 && radii[0] <= 1e-8 && radii[1] <= 1e-8) {
            if (a.blended) a.blended->AddNoCheck(r.edge);
            continue;
        }
        int id = -1;
        pf::AskIdentifier(r.edge, &id);
        AppendRoundReport(formatInt(
            "GM_EDGE_set_blend_variable called for the edge id : %d with the following variable radii info.\n", id));
        for (size_t i = 0; i < radii.size(); ++i)
            AppendRoundReport(format("Position : (%.16f, %.16f, %.16f), Radius : %.16f\n", positions[i].coord[0],
                                     positions[i].coord[1], positions[i].coord[2], radii[i]));
        std::vector<int> out;
        const int code = pf::EdgeSetBlendVariable(r.edge, radii, zeros, positions, o, out);
        if (code) {
            AppendRoundReport(formatInt("GM_EDGE_set_blend_variable Failed with error: %d\n", code));
            return code;
        }
        if (a.blended)
            for (int e : out) a.blended->Add(e);
    }
    return 0;
}

int l_SetTwoRadiusVariableBlend(TwoRadiusBlendArgs a) {
    VariableRadiusPoint pts[2];
    if (!a.edges || a.edges->IsEmpty() || !a.vertices || a.vertices->IsEmpty()) return 9999;
    // Makes a radius point that lies exactly on a vertex, so its foot and position are the same
    // and the distance is 0.
    auto point = [](double radius, int vertex) {
        VariableRadiusPoint p;
        p.valid = 1;
        p.radius = radius;
        pf::VertexPosition(vertex, &p.foot);
        p.position = p.foot;
        p.distance = 0.0;
        return p;
    };
    bool perEdge = a.vertices->ValidCount() > 1;
    if (!perEdge) {
        a.vertices->Reset();
        const int V = a.vertices->Next();
        // Counts the edges that meet at the single vertex. More than one means that the vertex is
        // a hub or lies inside the chain, so there is no single far end for the second radius and
        // each edge is set by itself.
        int at = 0;
        for (int k = 0; k < a.edges->Count(); ++k) {
            const int e = (*a.edges)[k];
            int v[2] = {0, 0};
            if (e && classOf(e) == GM_CLASS_edge && pf::EdgeAskVertices(e, v) == GM_ERR_OK && (v[0] == V || v[1] == V))
                ++at;
        }
        if (at > 1) {
            perEdge = true;
        } else {
            int ends[2] = {0, 0};
            if (FAILED(GetChainEndVertices(a.edges, ends))) return 9999;
            // For one chain the vertex must be one of its two ends. It gets the start radius and
            // the opposite end gets the end radius.
            if (V != ends[0] && V != ends[1]) return 9999;
            pts[0] = point(a.startRadius, V);
            pts[1] = point(a.endRadius, V == ends[0] ? ends[1] : ends[0]);
            return l_SetVariableBlendOnEdges(
                VariableBlendArgs{a.label, a.edges, 2, pts, a.blended, a.options, a.warning, nullptr});
        }
    }
    for (int k = 0; k < a.edges->Count(); ++k) {
        const int e = (*a.edges)[k];
        if (!e) continue;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(e, v)) return err;
        int V = 0;
        // Takes the first listed vertex that the edge touches; an edge that touches none of them
        // fails the call. When three edges meet at the vertex, each has the start radius there and
        // the end radius at its far end.
        for (int i = 0; i < a.vertices->Count() && !V; ++i)
            if ((*a.vertices)[i] && ((*a.vertices)[i] == v[0] || (*a.vertices)[i] == v[1])) V = (*a.vertices)[i];
        if (!V) return 9999;
        pts[0] = point(a.startRadius, V);
        pts[1] = point(a.endRadius, V == v[0] ? v[1] : v[0]);
        // A list of one edge makes it a chain of its own, so the radius runs over this edge alone
        // and not over its neighbours.
        TAG_LIST one;
        one.Add(e);
        if (int r = l_SetVariableBlendOnEdges(
                VariableBlendArgs{a.label, &one, 2, pts, a.blended, a.options, a.warning, nullptr}))
            return r;
    }
    return 0;
}
