// The radius dimension of a round: an arc across the round's section in a
// plane perpendicular to the rounded edge, from the frame of the edge
// between its two faces.

#include "blend/Rounds.h"

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/RecomputeFrame.h"

#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <geomcore/gc_curves.h>
#include <geomcore/geomcore.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>

namespace {

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) {
    const double l = len(a);
    return l > 0 ? a * (1.0 / l) : a;
}
V3 of(const tagGPosition& p) { return {p.x, p.y, p.z}; }
V3 of(const tagGUnitVector& p) { return {p.x, p.y, p.z}; }
tagGPosition pos(V3 v) { return {v.x, v.y, v.z}; }
tagGUnitVector uvec(V3 v) { return {v.x, v.y, v.z}; }
GM_vector_t gm(V3 v) { return GM_vector_t{{v.x, v.y, v.z}}; }
V3 of(const GM_vector_t& g) { return {g.coord[0], g.coord[1], g.coord[2]}; }

}  // namespace

HRESULT JMGetEdgeNormalTangentAtPos(int edge, tagGPosition point, tagGUnitVector* T, int fin1, int fin2, int face1,
                                    int face2, tagGUnitVector* N1, tagGUnitVector* N2, tagGUnitVector* B1,
                                    tagGUnitVector* B2) {
    static const char* const kFn = "JMGetEdgeNormalTangentAtPos";
    if (!edge) return E_INVALIDARG;
    auto kernelFail = [&](int code) {
        GMerr(code, nullptr, "Roundfn", __LINE__, kFn);
        return E_FAIL;
    };
    GM_tag_t curve = 0;
    GM_logical_t sense = 1;
    GM_interval_t iv{};
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, &sense)) return kernelFail(err);
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    ro.tolerance = 1e-5;
    ro.bound_1 = GM_RANGE_bound_none;
    double t = 0;
    int err = GM_CURVE_parameterise_vector(curve, gm(of(point)), &t);
    if (err == GM_ERR_not_on_curve) {
        int result = 0;
        GM_range_t range{};
        err = GM_GEOM_range_vector(curve, gm(of(point)), &ro, &result, &range);
        if (!err) err = GM_CURVE_parameterise_vector(curve, range.end[0].vector, &t);
    }
    if (err) return kernelFail(err);
    GM_vector_t p{}, tangent{};
    if ((err = GM_CURVE_eval_with_tangent(curve, t, 0, &p, &tangent))) return kernelFail(err);
    const V3 tan = unit(of(tangent)) * (sense ? 1.0 : -1.0);
    const int fins[2] = {fin1, fin2}, faces[2] = {face1, face2};
    V3 N[2], B[2];
    for (int i = 0; i < 2; ++i) {
        GM_logical_t positive = 1;
        if ((err = GM_FIN_is_positive(fins[i], &positive))) return kernelFail(err);
        GM_tag_t surf = 0;
        GM_logical_t same = 1;
        if ((err = GM_FACE_ask_oriented_surf(faces[i], &surf, &same))) return kernelFail(err);
        GM_uv_t uv{};
        err = GM_SURF_parameterise_vector(surf, p, &uv);
        if (err == GM_ERR_curve_not_on_surf || err == GM_ERR_not_on_curve) {
            int result = 0;
            GM_range_t range{};
            err = GM_GEOM_range_vector(surf, p, &ro, &result, &range);
            if (!err) err = GM_SURF_parameterise_vector(surf, range.end[0].vector, &uv);
        }
        if (err) return kernelFail(err);
        GM_vector_t normal{}, d1{}, d2{};
        double k1 = 0, k2 = 0;
        if ((err = GM_SURF_eval_curvature(surf, uv, &normal, &d1, &d2, &k1, &k2))) return kernelFail(err);
        N[i] = unit(of(normal)) * (same ? 1.0 : -1.0);
        B[i] = unit(cross(N[i], positive ? tan : tan * -1.0));
    }
    if (T) *T = uvec(tan);
    if (N1) *N1 = uvec(N[0]);
    if (N2) *N2 = uvec(N[1]);
    if (B1) *B1 = uvec(B[0]);
    if (B2) *B2 = uvec(B[1]);
    return S_OK;
}

HRESULT GetBlendRadiusDimensionGeometry(int edge, const tagGPosition* point, double radius, int kind,
                                        HostArcRecord* arc, HostPlaneRecord* plane) {
    if (!arc || !plane || !std::isfinite(radius) || radius < 0) return E_FAIL;
    int previous = 0;
    const int partition = tb::frame::SwitchToEntityPartition(edge, &previous);
    int startMark = 0;
    HRESULT result = FsBeginPartitionEdit(partition, 0, &startMark);
    const bool open = SUCCEEDED(result);
    if (open) {
        result = E_FAIL;
        FsEdgeDimensionData d{};
        if (SUCCEEDED(FsAskEdgeDimensionData(edge, &d))) {
            V3 P = of(d.corner), B1 = of(d.inFace[0]), B2 = of(d.inFace[1]);
            bool ok = true;
            if (kind == 9 || kind == 10 || kind == 12) {
                if (point) {
                    P = of(*point);
                } else {
                    int v[2] = {0, 0};
                    tagGPosition vp{};
                    ok = GM_EDGE_ask_vertices(edge, v) == GM_ERR_OK && v[0] && FsAskVertexPosition(v[0], &vp) == 0;
                    P = of(vp);
                }
                tagGUnitVector b1{}, b2{};
                ok = ok && SUCCEEDED(JMGetEdgeNormalTangentAtPos(d.wallEdge, pos(P), nullptr, d.fins[0], d.fins[1],
                                                               d.faces[0], d.faces[1], nullptr, nullptr, &b1, &b2));
                B1 = of(b1);
                B2 = of(b2);
            }
            const V3 sum = B1 + B2;
            double c = 0.0;
            V3 W{};
            if (len(sum) > 1e-12) {
                W = unit(sum);
                c = dot(B1, W);
            }
            if (!(kind == 9 || kind == 10 || kind == 12) && c == 0.0) c = std::cos(M_PI / 4);
            // Faces turned back on themselves (B1 = -B2) or running on (c = 1)
            // have no round section to show.
            if (len(sum) <= 1e-12 || c >= 1.0 - 1e-12 || c <= 1e-12) ok = false;
            if (ok) {
                const double d_ = radius == 0.0 ? 0.0 : radius / std::sin(std::acos(c));
                const double h = d_ * c;
                const V3 P1 = P + B1 * h, P2 = P + B2 * h, C = P + W * d_;
                V3 axis = unit(cross(P1 - C, P2 - C));
                if (radius == 0.0) axis = unit(cross(B1, B2));
                const V3 ref = P1 - C;
                GcArcRecord a{};
                double s = 0, e = 0;
                if (radius != 0.0) {
                    a.center = pos(C);
                    a.normal = uvec(axis);
                    a.xDirection = uvec(unit(ref));
                    a.radius = len(ref);
                    a.ratio = 1.0;
                }
                if (radius == 0.0 || (GcArcParamOfPoint(a, pos(P1), &s) == GC_STATUS_OK &&
                                      GcArcParamOfPoint(a, pos(P2), &e) == GC_STATUS_OK)) {
                    if (e - s > M_PI) std::swap(s, e);
                    *arc = HostArcRecord{{C.x, C.y, C.z}, {axis.x, axis.y, axis.z}, {ref.x, ref.y, ref.z}, 1.0, s, e};
                    *plane = HostPlaneRecord{};
                    const double o[3] = {C.x, C.y, C.z}, n[3] = {axis.x, axis.y, axis.z}, x[3] = {-B1.x, -B1.y, -B1.z};
                    for (int i = 0; i < 3; ++i) {
                        plane->origin[i] = o[i];
                        plane->normal[i] = n[i];
                        plane->xDirection[i] = x[i];
                    }
                    plane->flag0 = 0;
                    result = S_OK;
                }
            }
        }
        int endMark = 0;
        FsEndPartitionEdit(partition, &endMark, 0, 1, startMark);
    }
    if (previous) GM_PARTITION_set_current(previous);
    return result;
}

HRESULT PickRoundDimensionEdge(TAG_LIST* edges, const tagGPosition* point, int kind, int* edge, tagGPosition* out) {
    if (!edges || !edge || !out) return E_INVALIDARG;
    *edge = 0;
    if (kind == 9 || kind == 10) {
        if (!point) return E_FAIL;
        int ends[2] = {0, 0};
        if (HRESULT hr = GetChainEndVertices(edges, ends); FAILED(hr)) return hr;
        tagGPosition p0{}, p1{};
        const bool at0 = ends[0] && FsAskVertexPosition(ends[0], &p0) == 0 && McPositionEquals(*point, p0);
        const bool at1 = ends[1] && FsAskVertexPosition(ends[1], &p1) == 0 && McPositionEquals(*point, p1);
        if (!at0 && !at1) return E_FAIL;
        const int vertex = kind == 9 ? (at0 ? ends[0] : ends[1]) : (at0 ? ends[1] : ends[0]);
        if (!vertex) return E_FAIL;
        int n = 0;
        GM_tag_t* at = nullptr;
        GM_logical_t* senses = nullptr;
        HRESULT hr = E_FAIL;
        if (GM_VERTEX_ask_oriented_edges(vertex, &n, &at, &senses) == GM_ERR_OK)
            for (int i = 0; i < n && FAILED(hr); ++i)
                if (edges->Contains(at[i])) {
                    *edge = at[i];
                    hr = FsAskVertexPosition(vertex, out) == 0 ? S_OK : E_FAIL;
                }
        GM_MEMORY_free(at);
        GM_MEMORY_free(senses);
        return hr;
    }
    if (kind == 12) {
        if (!point) return E_FAIL;
        VariableRadiusPoint record;
        const double zero = 0.0;
        if (int err = PlaceVariableRadiusPoints(edges, 1, point, &zero, &record, 0)) return err > 0 ? E_FAIL : err;
        if (!record.edge) return E_FAIL;
        *edge = record.edge;
        *out = record.foot;
        return S_OK;
    }
    return E_INVALIDARG;
}

extern "C" HRESULT JMCreateRadiusAutoDimensionForRound(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                       IUnknown* output, IUnknown** /*propertyCopy*/, void* /*spare*/) {
    static const char* const kFn = "JMCreateRadiusAutoDimensionForRound";
    if (count != 5) {
        TB_REPORT(E_INVALIDARG, "Wrong number of inputs to JMCreateRadiusAutoDimensionForRound!", kFn);
        return JM_E_RECOMPUTE_FAILED;
    }
    if (!inputs) return JM_E_RECOMPUTE_FAILED;
    for (int i = 1; i <= 3; ++i)
        if (inputs[i].ref.flags & AssocArgParentFailed) return JM_E_RECOMPUTE_FAILED;
    const bool forced = (inputs[0].ref.flags & AssocArgForceCompute) != 0;
    bool modified = false;
    for (int i = 1; i <= 3; ++i) modified = modified || (inputs[i].ref.flags & AssocArgModified) != 0;
    if (!forced && !modified) return S_OK;

    HRESULT hr = S_OK;
    ComPtr<IJArc> arcObject;
    if (!inputs[0].ref.object ||
        FAILED(inputs[0].ref.object->QueryInterface(IJArc::iid, arcObject.AsOut())) || !arcObject)
        hr = E_NOINTERFACE;
    double radius = 0.0;
    ComPtr<IJValue> value;
    if (SUCCEEDED(hr)) {
        if (!inputs[3].ref.object ||
            FAILED(inputs[3].ref.object->QueryInterface(IJValue::iid, value.AsOut())) || !value)
            hr = E_NOINTERFACE;
        else if (FAILED(value->GetValue(&radius)))
            hr = E_FAIL;
    }
    TAG_LIST edges;
    tagGPosition point{1e30, 1e30, 1e30};
    bool havePoint = false;
    if (SUCCEEDED(hr)) {
        ComPtr<IJTopoProxy> proxy;
        TAG_LIST entities;
        if (!inputs[1].ref.object ||
            FAILED(inputs[1].ref.object->QueryInterface(IJTopoProxy::iid, proxy.AsOut())) || !proxy)
            hr = E_NOINTERFACE;
        else if (FAILED(proxy->GetEntities(&entities, nullptr, 0)))
            hr = E_FAIL;
        for (int k = 0; SUCCEEDED(hr) && k < entities.Count(); ++k) {
            const int e = entities[k];
            int cls = 0;
            if (!e) {
                hr = E_FAIL;
            } else if (GM_ENTITY_ask_class(e, &cls) == GM_ERR_OK && cls == GM_CLASS_vertex) {
                havePoint = FsAskVertexPosition(e, &point) == 0;
            } else {
                edges.Add(e);
            }
        }
    }
    if (SUCCEEDED(hr) && inputs[2].ref.object) {
        ComPtr<IJPointProxy> points;
        if (FAILED(inputs[2].ref.object->QueryInterface(IJPointProxy::iid, points.AsOut())) || !points) {
            hr = E_NOINTERFACE;
        } else {
            points->Reset();
            IUnknown* first = nullptr;
            ULONG got = 0;
            hr = E_FAIL;
            if (points->Next(1, &first, &got) == S_OK && got == 1 && first) {
                ComPtr<IUnknown> holder;
                holder.Attach(first);
                ComPtr<IJProxyGeometry> g = ComQuery<IJProxyGeometry>(holder);
                int n = 0;
                HostGeometryObject* objects = nullptr;
                if (g && SUCCEEDED(g->GetGeometry(&n, &objects, 1, 0)) && n > 0 && objects &&
                    objects[0].type == HostGeometryPoint) {
                    point = tagGPosition{objects[0].position[0], objects[0].position[1], objects[0].position[2]};
                    havePoint = true;
                    hr = S_OK;
                }
                std::free(objects);
            }
        }
    }
    int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(inputs[4].ref.object));
    int edge = 0;
    if (SUCCEEDED(hr)) {
        if (kind == 11) {
            hr = FsPickDimensionEdge(edges.Count(), edges.Data(), &edge);
        } else {
            tagGPosition at{};
            hr = PickRoundDimensionEdge(&edges, havePoint ? &point : nullptr, kind, &edge, &at);
            if (SUCCEEDED(hr)) {
                point = at;
                havePoint = true;
            }
            kind = 9;
        }
    }
    if (SUCCEEDED(hr)) {
        int cls = 0;
        HostArcRecord arc{};
        HostPlaneRecord plane{};
        if (GM_ENTITY_ask_class(edge, &cls) != GM_ERR_OK || cls != GM_CLASS_edge ||
            FAILED(GetBlendRadiusDimensionGeometry(edge, havePoint ? &point : nullptr, radius, kind, &arc, &plane)))
            hr = E_FAIL;
        ComPtr<IJPlane> planeObject = SUCCEEDED(hr) ? ComQuery<IJPlane>(arcObject) : ComPtr<IJPlane>();
        if (SUCCEEDED(hr) && (FAILED(arcObject->SetArc(&arc)) || !planeObject || FAILED(planeObject->SetPlane(&plane))))
            hr = E_FAIL;
        ComPtr<IJAssocOutput> out = ComQuery<IJAssocOutput>(output);
        if (SUCCEEDED(hr) && (!out || FAILED(out->RecordOutput(inputs[0].ref.object, &inputs[0].ref.iid)))) hr = E_FAIL;
    }
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}
