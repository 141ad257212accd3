// The chamfer's dimensions: a setback as a line segment from the edge along
// a face, the angle as an arc centred at the setback point, both in the
// plane perpendicular to the chamfered edge.

#include "blend/BlendMath.h"
#include "blend/Chamfers.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <featsvc/fs_helpers.h>
#include <featutil/fu_geometry.h>
#include <geomcore/gc_curves.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace blendmath;

namespace {

// Works out where a chamfer's dimension is drawn and writes it into the dimension object. The
// callback checks its inputs, resolves the edge and the optional face from their proxies and
// passes them with the two values to GetChamferDimensionGeometry. That function fills either the
// line or the arc record, then the plane, and the callback writes them back before it records the
// output. The kind selects the record, so the interface queried, the record filled and the final
// write must agree on it.
constexpr double kPi = 3.14159265358979323846;

// The entities of a proxy input: the object as IJTopoProxy, or the proxy
// its holder gives.
HRESULT proxyEntities(JIDREF& ref, std::vector<int>& entities) {
    // Cleared first, so a caller that looks at the list after an early return finds it empty.
    entities.clear();
    if (!ref.object) return E_FAIL;
    ComPtr<IJTopoProxy> proxy;
    if (FAILED(pf::ReachTopoProxy(ref.object, proxy.ReleaseAndGetAddressOf())) || !proxy) return E_FAIL;
    return pf::AskSelectionEntities(proxy.Get(), entities);
}

}  // namespace

HRESULT GetChamferDimensionGeometry(int kind, int face, int edge, double distance, double angle, HostArcRecord* arc,
                                    HostLineRecord* line, HostPlaneRecord* plane) {
    if (!arc || !line || !plane) return E_POINTER;
    // No sound dimension from a distance or angle that is no number, nor
    // from a chamfer line that never meets the other face.
    if (!std::isfinite(distance) || !std::isfinite(angle)) return E_FAIL;
    // The angle kind takes tan(angle) below, which has no usable value at pi/2 and turns negative
    // just beyond it. The setback kinds ignore the angle, so it is not limited for them.
    if (kind == kChamferDimensionAngle && !(angle < kPi / 2)) return E_FAIL;
    pf::ReadOnlyBracket bracket;
    if (FAILED(bracket.Open(edge))) return E_FAIL;
    FsEdgeDimensionData fr{};
    if (FAILED(pf::AskEdgeDimensionData(edge, &fr))) return E_FAIL;
    int convexity = 0;
    // An edge whose convexity cannot be read counts as convex. This matters to the angle kind
    // alone, where it picks the sign of the face normal.
    const bool convex = pf::AskEdgeConvexity(edge, &convexity) != GM_ERR_OK || convexity == FU_EDGE_convex;
    // The side of the dimensioned face: 0 or 1; -1 for a face of neither side.
    const int side = face == fr.faces[0] ? 0 : face == fr.faces[1] ? 1 : -1;
    const V3 P = of(fr.corner), T = of(fr.tangent);
    V3 x;
    if (kind == kChamferDimensionSetback || kind == kChamferDimensionOtherSetback) {
        int i = 0;
        if (kind == kChamferDimensionSetback) {
            // Without a face the setback is shown on side 0; a face that borders neither side is
            // refused.
            if (face && side < 0) return E_FAIL;
            i = face ? side : 0;
        } else {
            // The other side is known only relative to a given one, so the face is mandatory here:
            // a face on side 0 gives i = 1.
            if (!face || side < 0) return E_FAIL;
            i = 1 - side;
        }
        // The segment runs from the edge point into the face, against the
        // plane's x axis: the orientation the dimension reads it in.
        const V3 dir = of(fr.inFace[i]);
        const V3 origin = P;
        *line = HostLineRecord{};
        put(line->origin, origin);
        put(line->direction, dir);
        line->start = 0.0;
        line->end = distance;
        x = dir * -1.0;
    } else if (kind == kChamferDimensionAngle) {
        if (!face || side < 0) return E_FAIL;  // no sound angle without one of the faces
        const V3 Bi = of(fr.inFace[side]), Ni = of(fr.normals[side]);
        const V3 Q = P + Bi * distance;
        const V3 n = convex ? Ni * -1.0 : Ni;
        // Q is the setback point and R lies off the edge point along the face normal, so the line
        // QR makes the chamfer angle with QP. With distance 2 and angle pi/4, R is 2 * tan(pi/4) =
        // 2 away from P.
        const V3 R = P + n * (distance * std::tan(angle));
        const V3 u = unit(R - Q);
        // S is one setback along the chamfer line, as far from Q as P is, so both ends lie on one
        // circle about Q.
        const V3 S = Q + u * distance;
        const V3 ref = P - Q;
        // A scratch arc that only turns P and S into parameters. Its x axis points at P, which
        // therefore sits at parameter 0.
        GcArcRecord a{};
        a.center = pos(Q);
        a.normal = uvec(unit(T));
        a.xDirection = uvec(unit(ref));
        a.radius = len(ref);
        a.ratio = 1.0;
        double s = 0, e = 0;
        if (pf::ArcParamOfPoint(a, pos(P), &s) || pf::ArcParamOfPoint(a, pos(S), &e)) return E_FAIL;
        // Keeps the short way round: S at 7pi/4 with P at 0 becomes an arc from 7pi/4 to 0, a
        // sweep of pi/4.
        if (e - s > kPi) std::swap(s, e);
        *arc = HostArcRecord{};
        put(arc->center, Q);
        put(arc->normal, unit(T));
        // Here the axis keeps its length, the setback, and the radius is 1.0; the scratch arc has
        // a unit axis and the length as radius. Change neither field without the other.
        put(arc->xDirection, ref);
        arc->radius = 1.0;
        arc->startAngle = s;
        arc->endAngle = e;
        x = u;
    } else {
        return E_INVALIDARG;
    }
    *plane = HostPlaneRecord{};
    put(plane->origin, P);
    put(plane->normal, T);
    put(plane->xDirection, x);
    plane->flag0 = 0;
    return S_OK;
}

// Input 0 is the dimension object to rewrite, 1 the optional face, 2 the edge, 3 the distance, 4
// the angle and 5 the kind. Every failure reaches the caller as JM_E_RECOMPUTE_FAILED.
extern "C" HRESULT JMCreateDistanceOrAngleAutoDimensionForChamfer(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                                  IJAssocOutput* output, IUnknown** /*propertyCopy*/,
                                                                  void* /*spare*/) {
    static const char* const kFn = "JMCreateDistanceOrAngleAutoDimensionForChamfer";
    if (count != 6) {
        pf::ReportError(E_INVALIDARG, "Wrong number of inputs to JMCreateDistanceOrAngleAutoDimensionForChamfer!",
                        "Jmchmass", __LINE__, kFn);
        return JM_E_RECOMPUTE_FAILED;
    }
    if (!inputs) return JM_E_RECOMPUTE_FAILED;
    for (int i = 1; i <= 4; ++i)
        if (inputs[i].ref.flags & AssocArgParentFailed) return JM_E_RECOMPUTE_FAILED;
    bool run = (inputs[0].ref.flags & AssocArgForceCompute) != 0;
    for (int i = 1; i <= 4; ++i) run = run || (inputs[i].ref.flags & AssocArgModified) != 0;
    // Neither forced nor modified: the object keeps its geometry and no output is recorded.
    if (!run) return S_OK;

    // The kind is carried in the pointer value itself, so this slot must not be queried or
    // dereferenced.
    const int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(inputs[5].ref.object));
    HRESULT hr = S_OK;
    ComPtr<IJArc> arcObject;
    ComPtr<IJLine> lineObject;
    if (kind == kChamferDimensionAngle) {
        if (FAILED(pf::QueryAs(inputs[0].ref.object, arcObject.ReleaseAndGetAddressOf()))) hr = E_NOINTERFACE;
    } else if (FAILED(pf::QueryAs(inputs[0].ref.object, lineObject.ReleaseAndGetAddressOf()))) {
        hr = E_NOINTERFACE;
    }
    double distance = 0.0, angle = 0.0;
    for (int i = 3; i <= 4 && SUCCEEDED(hr); ++i) {
        // An absent value is no error and stays 0.0.
        if (!inputs[i].ref.object) continue;
        ComPtr<IJValue> value;
        if (FAILED(pf::QueryAs(inputs[i].ref.object, value.ReleaseAndGetAddressOf())))
            hr = E_NOINTERFACE;
        else if (FAILED(value->GetValue(i == 3 ? &distance : &angle)))
            hr = E_FAIL;
    }
    int edge = 0, face = 0;
    if (SUCCEEDED(hr)) {
        std::vector<int> entities;
        if (FAILED(proxyEntities(inputs[2].ref, entities)) || FAILED(pf::PickDimensionEdge(entities, &edge)) ||
            !pf::IsOfClass(edge, GM_CLASS_edge))
            hr = E_FAIL;
    }
    if (SUCCEEDED(hr) && inputs[1].ref.object) {
        std::vector<int> faces;
        if (FAILED(proxyEntities(inputs[1].ref, faces))) hr = E_FAIL;
        // A single entity is taken as it is; among several, the first face that holds the edge
        // wins. If none does, face stays 0 and goes to the class test below.
        if (faces.size() < 2) {
            face = faces.empty() ? 0 : faces.front();
        } else {
            for (int f : faces) {
                std::vector<int> edges;
                if (pf::FaceAskEdges(f, edges) == GM_ERR_OK && std::find(edges.begin(), edges.end(), edge) != edges.end()) {
                    face = f;
                    break;
                }
            }
        }
        if (SUCCEEDED(hr) && !pf::IsOfClass(face, GM_CLASS_face)) hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        HostArcRecord arc{};
        HostLineRecord line{};
        HostPlaneRecord plane{};
        hr = GetChamferDimensionGeometry(kind, face, edge, distance, angle, &arc, &line, &plane);
        IUnknown* object = inputs[0].ref.object;
        if (SUCCEEDED(hr)) {
            if (kind == kChamferDimensionAngle ? FAILED(pf::WriteArc(object, arc)) : FAILED(pf::WriteLine(object, line)))
                hr = E_FAIL;
        }
        // Each step runs only if the one before succeeded, so the output is recorded only after
        // both writes.
        if (SUCCEEDED(hr) && FAILED(pf::WritePlane(object, plane))) hr = E_FAIL;
        if (SUCCEEDED(hr) && FAILED(pf::RecordOutput(output, object, inputs[0].ref.iid))) hr = E_FAIL;
        if (FAILED(hr)) hr = E_FAIL;
    }
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}
