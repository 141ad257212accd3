// Blend settings on edges: one constant radius on a list of edges; radii
// given at points, ordered into chains and interpolated by arc length at
// the chain vertices that have none; two radii at the ends of a chain.

#include "blend/Rounds.h"

#include <featsvc/fs_helpers.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int classOf(int entity) {
    int cls = 0;
    return GM_ENTITY_ask_class(entity, &cls) == GM_ERR_OK ? cls : 0;
}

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

struct EdgeRadiusPoint {
    int vertex = 0;
    double parameter = -1.0;
    tagGPosition position{0, 0, 0};
    double radius = -1.0;
    double length = -1.0;
};

struct VariableBlendEdge {
    int edge = 0;
    double length = -1.0;
    EdgeRadiusPoint start, end;
    std::vector<EdgeRadiusPoint> interior;
    // working data of the chain pass
    int curve = 0;
    GM_interval_t interval{};
    bool vertexLess = false;
};

bool l_IsPointAtVertex(int vertex, const tagGPosition& point, const tagGPosition& vertexPosition) {
    double precision = 0;
    if (GM_VERTEX_ask_precision(vertex, &precision) != GM_ERR_OK) return false;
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
    lo.report = 22820;
    lo.find_all = 1;
    lo.bound = GM_RANGE_bound_none;
    int n = 0;
    GM_range_t* ranges = nullptr;
    if (GM_TOPOL_range_local_vector(r.edge, GM_vector_t{{point.x, point.y, point.z}}, &lo, &n, &ranges) != GM_ERR_OK)
        return false;
    bool found = false;
    for (int i = 0; i < n && !found; ++i)
        if (ranges[i].distance <= 1e-5 && (ranges[i].end[0].topology == r.edge || ranges[i].end[0].topology == 0)) {
            *parameter = ranges[i].end[0].parameters[0];
            found = true;
        }
    GM_MEMORY_free(ranges);
    if (!found) return false;
    if (r.vertexLess || McPositionEquals(point, r.start.position) || McPositionEquals(point, r.end.position))
        return true;
    double t0 = 0;
    int err = GM_CURVE_parameterise_vector(r.curve, GM_vector_t{{r.start.position.x, r.start.position.y, r.start.position.z}}, &t0);
    if (err == GM_ERR_not_on_curve && newMethod && *newMethod == 1) {
        GM_range_o_t ro{};
        ro.o_t_version = 1;
        ro.tolerance = 1e-5;
        ro.bound_1 = GM_RANGE_bound_none;
        int result = 0;
        GM_range_t range{};
        err = GM_GEOM_range_vector(r.curve, GM_vector_t{{r.start.position.x, r.start.position.y, r.start.position.z}},
                                   &ro, &result, &range);
        if (!err) err = GM_CURVE_parameterise_vector(r.curve, range.end[0].vector, &t0);
    }
    if (err) return false;
    GM_interval_t iv{{std::min(t0, *parameter), std::max(t0, *parameter)}};
    double l = 0;
    if (GM_CURVE_find_length(r.curve, iv, &l) != GM_ERR_OK) return false;
    *length = l;
    return true;
}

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
    return R1 + (R2 - R1) / total * d1;
}

int l_InterpolateVertexRadius(int k, bool atStart, bool closed, std::vector<VariableBlendEdge>& rec, int s, int e,
                              double* radius) {
    *radius = -1.0;
    double len = 0;
    if (k == s && atStart) {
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
        if (closed) {
            *radius = rec[s].start.radius;
            return 0;
        }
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
        if (rec[k + 1].start.radius != -1.0) {
            *radius = rec[k + 1].start.radius;
            return 0;
        }
        double R1 = 0, d1 = 0;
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

int l_NextChainEdgeAtVertex(int vertex, TAG_LIST& W) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_logical_t* senses = nullptr;
    int found = 0;
    if (GM_VERTEX_ask_oriented_edges(vertex, &n, &edges, &senses) == GM_ERR_OK)
        for (int i = 0; i < n && !found; ++i)
            if (W.Contains(edges[i])) found = edges[i];
    GM_MEMORY_free(edges);
    GM_MEMORY_free(senses);
    return found;
}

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
        if (W.ValidCount() == 1) {  // a ring edge
            W.Reset();
            rec[*s].edge = W.Next();
            W.Remove(rec[*s].edge);
            *e = *s;
            *closed = true;
            return 0;
        }
        int fallback = 0;
        for (int k = 0; k < W.Count() && !V; ++k) {
            const int edge = W[k];
            if (!edge) continue;
            int v[2] = {0, 0};
            if (GM_EDGE_ask_vertices(edge, v) != GM_ERR_OK) return 9999;
            if (!fallback) fallback = v[0];
            tagGPosition p0{}, p1{};
            FsAskVertexPosition(v[0], &p0);
            FsAskVertexPosition(v[1], &p1);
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
        GM_EDGE_ask_vertices(E, v);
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
    if (a.edges)
        for (int k = 0; k < a.edges->Count(); ++k)
            if ((*a.edges)[k] && classOf((*a.edges)[k]) == GM_CLASS_edge) edges.push_back((*a.edges)[k]);
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend = kernelOptions(a.options);
    int n = 0;
    int* out = nullptr;
    const int code = FuEdgeSetBlendConstant(static_cast<int>(edges.size()), edges.data(), a.radius, &o, &n, &out);
    if (code) AppendRoundReport(formatInt("GM_EDGE_set_blend_constant Failed with error: %d\n", code));
    for (int i = 0; i < n && a.blended; ++i) a.blended->AddNoCheck(out[i]);
    GM_MEMORY_free(out);
    return code;
}

int l_SetVariableBlendOnEdges(VariableBlendArgs a) {
    if (!a.edges || a.n == 0 || !a.points) return 9999;
    TAG_LIST W;
    for (int k = 0; k < a.edges->Count(); ++k) {
        const int e = (*a.edges)[k];
        if (!e) continue;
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
            if (GM_EDGE_ask_curve(r.edge, &curve) != GM_ERR_OK || !curve) {
                int fin = 0;
                if (GM_EDGE_ask_first_fin(r.edge, &fin) || GM_FIN_ask_curve(fin, &curve) || !curve ||
                    GM_FIN_find_interval(fin, &iv))
                    return 9999;  // no curve to blend along: the group fails
                if (iv.value[0] > iv.value[1]) std::swap(iv.value[0], iv.value[1]);
            } else if (int err = GM_EDGE_find_interval(r.edge, &iv)) {
                return err;
            }
            r.curve = curve;
            r.interval = iv;
            if (int err = GM_CURVE_find_length(curve, iv, &r.length)) return err;
            int v[2] = {0, 0};
            if (int err = GM_EDGE_ask_vertices(r.edge, v)) return err;
            r.vertexLess = !v[0] || !v[1];
            if (r.start.vertex) FsAskVertexPosition(r.start.vertex, &r.start.position);
            if (r.end.vertex) FsAskVertexPosition(r.end.vertex, &r.end.position);
            for (int i = 0; i < a.n; ++i) {
                const VariableRadiusPoint& p = a.points[i];
                if (!p.valid) continue;
                double t = 0, len = -1;
                if (!l_FindPointOnEdge(p.foot, r, &t, &len, a.newMethod)) continue;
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
        if (matched.size() < 2) {
            if (a.warning) *a.warning = 577;
            return 9999;
        }
        auto fill = [&](EdgeRadiusPoint& p, int k, bool atStart) -> int {
            if (!p.vertex || p.radius != -1.0) return 0;
            double r = -1.0;
            if (int err = l_InterpolateVertexRadius(k, atStart, closed, rec, s, e, &r)) return err;
            p.radius = r;
            return 0;
        };
        if (int err = fill(rec[s].start, s, true)) return err;
        if (int err = fill(rec[e].end, e, false)) return err;
        for (int k = s; k <= e; ++k) {
            if (int err = fill(rec[k].start, k, true)) return err;
            if (int err = fill(rec[k].end, k, false)) return err;
        }
        s = e + 1;
        e = -1;
        if (s >= count) break;
        if (int err = l_OrderNextEdgeChain(W, rec, a.n, a.points, &s, &e, &closed)) return err;
    }
    GM_EDGE_set_blend_variable_o_t o{};
    o.o_t_version = 2;
    o.blend = kernelOptions(a.options);
    o.token = GM_blend_variable_points_c;
    for (int k = 0; k < count; ++k) {
        VariableBlendEdge& r = rec[k];
        if (!r.edge) return 9999;
        std::vector<double> radii, zeros;
        std::vector<GM_vector_t> positions;
        auto add = [&](const EdgeRadiusPoint& p) {
            radii.push_back(p.radius);
            zeros.push_back(0.0);
            positions.push_back(FsBuildGMPosition(&p.position));
        };
        if (r.start.vertex) add(r.start);
        if (r.end.vertex) add(r.end);
        for (const EdgeRadiusPoint& p : r.interior) add(p);
        if (!r.start.vertex && !r.end.vertex && !r.interior.empty()) {
            GM_POINT_sf_t sf{FsBuildGMPosition(&r.interior.front().position)};
            int point = 0, nv = 0, ne = 0;
            if (int err = GM_POINT_create(&sf, &point)) return err;
            if (int err = GM_EDGE_imprint_point(r.edge, point, &nv, &ne)) return err;
        }
        if ((r.start.vertex || r.end.vertex) && radii.size() == 2 && radii[0] <= 1e-8 && radii[1] <= 1e-8) {
            if (a.blended) a.blended->AddNoCheck(r.edge);
            continue;
        }
        int id = -1;
        GM_ENTITY_ask_identifier(r.edge, &id);
        AppendRoundReport(formatInt(
            "GM_EDGE_set_blend_variable called for the edge id : %d with the following variable radii info.\n", id));
        for (size_t i = 0; i < radii.size(); ++i)
            AppendRoundReport(format("Position : (%.16f, %.16f, %.16f), Radius : %.16f\n", positions[i].coord[0],
                                     positions[i].coord[1], positions[i].coord[2], radii[i]));
        int n = 0;
        int* out = nullptr;
        const int code = FuEdgeSetBlendVariable(r.edge, static_cast<int>(radii.size()), radii.data(), radii.data(),
                                                zeros.data(), positions.data(), &o, &n, &out);
        if (code) {
            AppendRoundReport(formatInt("GM_EDGE_set_blend_variable Failed with error: %d\n", code));
            GM_MEMORY_free(out);
            return code;
        }
        for (int i = 0; i < n && a.blended; ++i) a.blended->Add(out[i]);
        GM_MEMORY_free(out);
    }
    return 0;
}

int l_SetTwoRadiusVariableBlend(TwoRadiusBlendArgs a) {
    VariableRadiusPoint pts[2];
    if (!a.edges || a.edges->IsEmpty() || !a.vertices || a.vertices->IsEmpty()) return 9999;
    auto point = [](double radius, int vertex) {
        VariableRadiusPoint p;
        p.valid = 1;
        p.radius = radius;
        FsAskVertexPosition(vertex, &p.foot);
        p.position = p.foot;
        p.distance = 0.0;
        return p;
    };
    bool perEdge = a.vertices->ValidCount() > 1;
    if (!perEdge) {
        a.vertices->Reset();
        const int V = a.vertices->Next();
        int at = 0;
        for (int k = 0; k < a.edges->Count(); ++k) {
            const int e = (*a.edges)[k];
            int v[2] = {0, 0};
            if (e && classOf(e) == GM_CLASS_edge && GM_EDGE_ask_vertices(e, v) == GM_ERR_OK && (v[0] == V || v[1] == V))
                ++at;
        }
        if (at > 1) {
            perEdge = true;
        } else {
            int ends[2] = {0, 0};
            if (FAILED(GetChainEndVertices(a.edges, ends))) return 9999;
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
        if (int err = GM_EDGE_ask_vertices(e, v)) return err;
        int V = 0;
        for (int i = 0; i < a.vertices->Count() && !V; ++i)
            if ((*a.vertices)[i] && ((*a.vertices)[i] == v[0] || (*a.vertices)[i] == v[1])) V = (*a.vertices)[i];
        if (!V) return 9999;
        pts[0] = point(a.startRadius, V);
        pts[1] = point(a.endRadius, V == v[0] ? v[1] : v[0]);
        TAG_LIST one;
        one.Add(e);
        if (int r = l_SetVariableBlendOnEdges(
                VariableBlendArgs{a.label, &one, 2, pts, a.blended, a.options, a.warning, nullptr}))
            return r;
    }
    return 0;
}
