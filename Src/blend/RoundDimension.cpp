// The radius dimension of a round: an arc across the round's section in a
// plane perpendicular to the rounded edge, from the frame of the edge
// between its two faces.

#include "blend/BlendMath.h"
#include "blend/Rounds.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

#include <featsvc/fs_helpers.h>

#include <cmath>

using namespace blendmath;

// Turns the inputs of an associative dimension into an arc and a plane on its output object.
// JMCreateRadiusAutoDimensionForRound reads the inputs and has a picker choose one edge and, for
// kinds other than 11, a point. GetBlendRadiusDimensionGeometry then solves the section there, and
// the entry point writes the arc and plane back. JMGetEdgeNormalTangentAtPos supplies B1 and B2,
// the directions across the edge in the two faces, and the section follows from the angle between
// them.
HRESULT JMGetEdgeNormalTangentAtPos(int edge, tagGPosition point, tagGUnitVector* T, int fin1, int fin2, int face1,
                                    int face2, tagGUnitVector* N1, tagGUnitVector* N2, tagGUnitVector* B1,
                                    tagGUnitVector* B2) {
    static const char* const kFn = "JMGetEdgeNormalTangentAtPos";
    if (!edge) return E_INVALIDARG;
    auto kernelFail = [&](int code) {
        pf::ReportKernelError(code, nullptr, "Roundfn", __LINE__, kFn);
        return E_FAIL;
    };
    int curve = 0;
    bool sense = true;
    GM_interval_t iv{};
    if (int err = pf::EdgeAskGeometry(edge, &curve, &iv, &sense)) return kernelFail(err);
    double t = 0;
    int err = pf::CurveParameterOf(curve, point, &t);
    if (err == GM_ERR_not_on_curve) {
        tagGPosition nearest{};
        err = pf::GeomNearestPoint(curve, point, &nearest);
        if (!err) err = pf::CurveParameterOf(curve, nearest, &t);
    }
    if (err) return kernelFail(err);
    tagGPosition p{};
    tagGVector tangent{};
    if ((err = pf::CurveEvalWithTangent(curve, t, &p, &tangent))) return kernelFail(err);
    // The curve can run against the edge, so sense turns the tangent to the edge's direction; the
    // fin signs below are relative to that.
    const V3 tan = unit(of(tangent)) * (sense ? 1.0 : -1.0);
    const int fins[2] = {fin1, fin2}, faces[2] = {face1, face2};
    V3 N[2], B[2];
    for (int i = 0; i < 2; ++i) {
        bool positive = true;
        if ((err = pf::FinIsPositive(fins[i], &positive))) return kernelFail(err);
        int surf = 0;
        bool same = true;
        if ((err = pf::FaceAskOrientedSurface(faces[i], &surf, &same))) return kernelFail(err);
        GM_uv_t uv{};
        // Both surfaces are asked at p, the evaluated curve point, not at the caller's point.
        // Where p lies off a surface, the nearest point on it stands in, as for the curve above.
        err = pf::SurfParameterOf(surf, p, &uv);
        if (err == GM_ERR_curve_not_on_surf || err == GM_ERR_not_on_curve) {
            tagGPosition nearest{};
            err = pf::GeomNearestPoint(surf, p, &nearest);
            if (!err) err = pf::SurfParameterOf(surf, nearest, &uv);
        }
        if (err) return kernelFail(err);
        tagGVector normal{};
        if ((err = pf::SurfEvalNormal(surf, uv, &normal))) return kernelFail(err);
        N[i] = unit(of(normal)) * (same ? 1.0 : -1.0);
        // The fin sign picks the side of the edge. With N = +z and tan = +x, a positive fin gives
        // B = +y and a negative one -y.
        B[i] = unit(cross(N[i], positive ? tan : tan * -1.0));
    }
    // The outputs are optional and written only once both faces have succeeded, so a failed call
    // leaves them untouched.
    if (T) *T = uvec(tan);
    if (N1) *N1 = uvec(N[0]);
    if (N2) *N2 = uvec(N[1]);
    if (B1) *B1 = uvec(B[0]);
    if (B2) *B2 = uvec(B[1]);
    return S_OK;
}

HRESULT GetBlendRadiusDimensionGeometry(int edge, const tagGPosition* point, double radius, int kind,
                                        HostArcRecord* arc, HostPlaneRecord* plane) {
    // Radius 0 is accepted and collapses the arc to the corner; NaN, infinite and negative values
    // fail. The two records are written only just before S_OK.
    if (!arc || !plane || !std::isfinite(radius) || radius < 0) return E_FAIL;
    pf::ReadOnlyBracket bracket;
    HRESULT result = bracket.Open(edge);
    if (SUCCEEDED(result)) {
        result = E_FAIL;
        FsEdgeDimensionData d{};
        if (SUCCEEDED(pf::AskEdgeDimensionData(edge, &d))) {
            V3 P = of(d.corner), B1 = of(d.inFace[0]), B2 = of(d.inFace[1]);
            bool ok = true;
            // Only these kinds use the point: the angle between the faces can change along the
            // edge, so the directions are evaluated again there. For other kinds the point is
            // ignored and the corner and directions in d are used.
            if (kind == 9 || kind == 10 || kind == 12) {
                if (point) {
                    P = of(*point);
                } else {
                    int v[2] = {0, 0};
                    tagGPosition vp{};
                    // Without a point the first vertex serves; an edge without vertices, such as a
                    // full circle, fails here.
                    ok = pf::EdgeAskVertices(edge, v) == GM_ERR_OK && v[0] && pf::VertexPosition(v[0], &vp) == 0;
                    P = of(vp);
                }
                tagGUnitVector b1{}, b2{};
                ok = ok && SUCCEEDED(JMGetEdgeNormalTangentAtPos(d.wallEdge, pos(P), nullptr, d.fins[0], d.fins[1],
                                                               d.faces[0], d.faces[1], nullptr, nullptr, &b1, &b2));
                B1 = of(b1);
                B2 = of(b2);
            }
            // The bisector W points from the corner to the arc's centre, and c is the cosine of
            // half the angle between B1 and B2.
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
                // d_ runs from the corner to the centre, h from the corner to each contact point.
                // For faces at right angles and radius 5, c = 0.7071, d_ = 5 / 0.7071 = 7.071 and
                // h = 5.
                const double d_ = radius == 0.0 ? 0.0 : radius / std::sin(std::acos(c));
                const double h = d_ * c;
                const V3 P1 = P + B1 * h, P2 = P + B2 * h, C = P + W * d_;
                V3 axis = unit(cross(P1 - C, P2 - C));
                // With radius 0 the points P1, P2 and C coincide and their cross product has no
                // direction, so the face directions give the axis. The arc parameters are then not
                // asked for and stay 0.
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
                if (radius == 0.0 || (pf::ArcParamOfPoint(a, pos(P1), &s) == GC_STATUS_OK &&
                                      pf::ArcParamOfPoint(a, pos(P2), &e) == GC_STATUS_OK)) {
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
    }
    return result;
}

// Kind 9 takes the chain end at the point, kind 10 the opposite end, and kind 12 the foot of the
// point on one of the edges. Kind 11 is not handled here; the caller uses another picker for it.
HRESULT PickRoundDimensionEdge(TAG_LIST* edges, const tagGPosition* point, int kind, int* edge, tagGPosition* out) {
    if (!edges || !edge || !out) return E_INVALIDARG;
    *edge = 0;
    if (kind == 9 || kind == 10) {
        if (!point) return E_FAIL;
        int ends[2] = {0, 0};
        if (HRESULT hr = GetChainEndVertices(edges, ends); FAILED(hr)) return hr;
        tagGPosition p0{}, p1{};
        const bool at0 = ends[0] && pf::VertexPosition(ends[0], &p0) == 0 && McPositionEquals(*point, p0);
        const bool at1 = ends[1] && pf::VertexPosition(ends[1], &p1) == 0 && McPositionEquals(*point, p1);
        if (!at0 && !at1) return E_FAIL;
        // at0 is looked at first, so when both ends match the point, kind 9 takes ends[0] and kind
        // 10 takes ends[1].
        const int vertex = kind == 9 ? (at0 ? ends[0] : ends[1]) : (at0 ? ends[1] : ends[0]);
        if (!vertex) return E_FAIL;
        std::vector<int> at;
        HRESULT hr = E_FAIL;
        if (pf::VertexAskOrientedEdges(vertex, at) == GM_ERR_OK)
            for (size_t i = 0; i < at.size() && FAILED(hr); ++i)
                if (edges->Contains(at[i])) {
                    *edge = at[i];
                    hr = pf::VertexPosition(vertex, out) == 0 ? S_OK : E_FAIL;
                }
        return hr;
    }
    if (kind == 12) {
        if (!point) return E_FAIL;
        VariableRadiusPoint record;
        const double zero = 0.0;
        // A positive code would read as success in an HRESULT, so it becomes E_FAIL; a negative
        // one passes unchanged.
        if (int err = PlaceVariableRadiusPoints(edges, 1, point, &zero, &record, 0)) return err > 0 ? E_FAIL : err;
        if (!record.edge) return E_FAIL;
        *edge = record.edge;
        *out = record.foot;
        return S_OK;
    }
    return E_INVALIDARG;
}

extern "C" HRESULT JMCreateRadiusAutoDimensionForRound(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                       IJAssocOutput* output, IUnknown** /*propertyCopy*/,
                                                       void* /*spare*/) {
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
    // With nothing forced or modified the existing arc stays as it is, and no output is recorded.
    if (!forced && !modified) return S_OK;

    // The arc object answers IJArc; the radius is a value.
    HRESULT hr = S_OK;
    {
        ComPtr<IJArc> arcObject;
        hr = pf::QueryAs(inputs[0].ref.object, arcObject.ReleaseAndGetAddressOf());
    }
    double radius = 0.0;
    if (SUCCEEDED(hr)) {
        ComPtr<IJValue> value;
        hr = pf::QueryAs(inputs[3].ref.object, value.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr) && FAILED(pf::ReadValue(inputs[3].ref.object, &radius))) hr = E_FAIL;
    }
    TAG_LIST edges;
    tagGPosition point{1e30, 1e30, 1e30};
    bool havePoint = false;
    if (SUCCEEDED(hr)) {
        std::vector<int> entities;
        bool anyNull = false;
        ComPtr<IJTopoProxy> proxy;
        hr = pf::QueryAs(inputs[1].ref.object, proxy.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr) && (FAILED(pf::AskSelectionEntities(inputs[1].ref.object, entities, &anyNull)) || anyNull))
            hr = E_FAIL;
        // A vertex in the selection sets the point, the last one winning; other entities are edge
        // candidates. A point from input 2 is read later and replaces it.
        for (size_t k = 0; SUCCEEDED(hr) && k < entities.size(); ++k) {
            const int e = entities[k];
            int cls = 0;
            if (pf::AskClass(e, &cls) == GM_ERR_OK && cls == GM_CLASS_vertex)
                havePoint = pf::VertexPosition(e, &point) == 0;
            else
                edges.Add(e);
        }
    }
    if (SUCCEEDED(hr) && inputs[2].ref.object) {
        hr = pf::AskFirstProxyPoint(inputs[2].ref.object, &point);
        if (SUCCEEDED(hr)) havePoint = true;
    }
    // The object slot of input 4 carries the kind as a bare integer, so it must never be queried
    // or released as an interface.
    int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(inputs[4].ref.object));
    int edge = 0;
    if (SUCCEEDED(hr)) {
        if (kind == 11) {
            hr = pf::PickDimensionEdge(pf::TagsOf(edges), &edge);
        } else {
            tagGPosition at{};
            hr = PickRoundDimensionEdge(&edges, havePoint ? &point : nullptr, kind, &edge, &at);
            if (SUCCEEDED(hr)) {
                point = at;
                havePoint = true;
            }
            // Kinds 10 and 12 matter only for picking. The chosen point is now final, and 9 makes
            // the geometry evaluate the directions there, while 11 keeps the corner of the edge's
            // dimension data.
            kind = 9;
        }
    }
    if (SUCCEEDED(hr)) {
        int cls = 0;
        HostArcRecord arc{};
        HostPlaneRecord plane{};
        if (pf::AskClass(edge, &cls) != GM_ERR_OK || cls != GM_CLASS_edge ||
            FAILED(GetBlendRadiusDimensionGeometry(edge, havePoint ? &point : nullptr, radius, kind, &arc, &plane)))
            hr = E_FAIL;
        if (SUCCEEDED(hr) && (FAILED(pf::WriteArc(inputs[0].ref.object, arc)) ||
                              FAILED(pf::WritePlane(inputs[0].ref.object, plane))))
            hr = E_FAIL;
        if (SUCCEEDED(hr) && FAILED(pf::RecordOutput(output, inputs[0].ref.object, inputs[0].ref.iid))) hr = E_FAIL;
    }
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}
