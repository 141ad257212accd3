// The radius dimensions of advanced and surface blends: an arc across the
// blend between the two entities it runs between: the round's arc at their
// common edge, or, for two faces that share none, an arc built from the
// faces' points and normals.

#include "blend/BlendMath.h"
#include "blend/AdvancedBlends.h"
#include "blend/Rounds.h"

#include "frame/Platform.h"

#include <geomcore/gc_curves.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace blendmath;

namespace {

// Works out the arc and plane of a blend's radius dimension and writes them to the host's arc
// object. The two exported functions unpack their arguments and meet in
// JMCreateRadiusAutoDimensionForBlend, which checks the input flags, gathers exactly two entities
// and asks for the geometry. The geometry comes from an edge where the pair offers one, and from
// the normals of the faces where they share none. Records are filled completely before anything is
// written to the output, and failures after the argument check end in one recompute error.
constexpr double kPi = 3.14159265358979323846;

// A failed query gives class 0, so callers can compare with the class they want and need no error
// path of their own.
int classOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// The entities of a proxy input (E_NOINTERFACE when it is no proxy).
HRESULT proxyEntities(IUnknown* object, std::vector<int>& entities) {
    ComPtr<IJTopoProxy> proxy;
    if (FAILED(pf::QueryAs(object, proxy.ReleaseAndGetAddressOf()))) return E_NOINTERFACE;
    return FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) ? E_FAIL : S_OK;
}

}  // namespace

HRESULT l_CollectCommonEdges(int face1, int face2, TAG_LIST* out) {
    if (!out) return E_POINTER;
    // Emptied before the faces are checked, so a failed call leaves no edges from an earlier use.
    out->Destroy();
    if (classOf(face1) != GM_CLASS_face || classOf(face2) != GM_CLASS_face) return E_FAIL;
    std::vector<int> a, b;
    if (pf::FaceAskEdges(face1, a) != GM_ERR_OK || pf::FaceAskEdges(face2, b) != GM_ERR_OK || a.empty() || b.empty())
        return E_FAIL;
    // The result keeps the order of face1's edges, and the pair function takes the first of them.
    // An empty list with S_OK means that the faces share no edge, which is a normal outcome and
    // not a failure.
    for (int e : a)
        if (std::find(b.begin(), b.end(), e) != b.end()) out->Add(e);
    return S_OK;
}

HRESULT l_GetFaceFaceRadiusDimensionGeometry(TAG_LIST* faces, double radius, HostArcRecord* arc,
                                             HostPlaneRecord* plane) {
    if (!faces || faces->Count() < 2) return E_FAIL;
    const int f1 = (*faces)[0], f2 = (*faces)[1];
    if (classOf(f1) != GM_CLASS_face || classOf(f2) != GM_CLASS_face) return E_FAIL;
    pf::ReadOnlyBracket bracket;
    if (FAILED(bracket.Open(f1))) return E_FAIL;
    tagGPosition p1{}, p2{};
    tagGUnitVector n1{}, n2{};
    // No point or normal of a face: no dimension (never zeroed records).
    if (pf::AskFacePointAndNormal(f1, &p1, &n1) != 0 || pf::AskFacePointAndNormal(f2, &p2, &n2) != 0) return E_FAIL;
    // The axis is perpendicular to both normals, so the plane of the arc contains both of them.
    const V3 A = unit(cross(of(n1), of(n2)));
    const V3 n = unit(of(n1));
    const V3 P1 = of(p1);
    // The centre lies one radius from the first face's point along that face's normal.
    const V3 C = P1 + n * radius;
    const V3 Q = P1 + cross(n, A) * radius;
    GcArcRecord a{};
    if (pf::MakeTubeProfile(pos(P1), pos(Q), radius, uvec(A), pos(C), &a) != 0) return E_FAIL;
    double s = a.startAngle, e = a.endAngle;
    // Keeps the shorter of the two arcs. With angles 0 and 4.71 the span is more than pi, so the
    // arc becomes 4.71 to 0, which runs on through the full turn and covers about 1.57.
    if (e - s > kPi) std::swap(s, e);
    *arc = HostArcRecord{};
    put(arc->center, of(a.center));
    put(arc->normal, of(a.normal));
    // The length of the x direction carries the size of the arc, and the radius field is therefore
    // 1. Setting the field to the real radius as well would count it twice.
    put(arc->xDirection, of(a.xDirection) * a.radius);
    arc->radius = 1.0;
    arc->startAngle = s;
    arc->endAngle = e;
    *plane = HostPlaneRecord{};
    // The plane passes through the first face's point, with the arc's axis as its normal and the
    // face normal as its x direction.
    put(plane->origin, P1);
    put(plane->normal, A);
    put(plane->xDirection, n);
    plane->flag0 = 0;
    return S_OK;
}

HRESULT l_GetBlendDimensionGeometryForPair(TAG_LIST* entities, double radius, int kind, HostArcRecord* arc,
                                           HostPlaneRecord* plane) {
    if (!entities || entities->Count() != 2) return E_FAIL;
    const int a = (*entities)[0], b = (*entities)[1];
    const int ca = classOf(a), cb = classOf(b);
    int edge = 0;
    if (ca == GM_CLASS_face && cb == GM_CLASS_face) {
        TAG_LIST common;
        if (FAILED(l_CollectCommonEdges(a, b, &common))) return E_FAIL;
        // Two faces without a common edge have no round edge to measure, so the arc is built from
        // the faces themselves.
        if (common.ValidCount() == 0)
            return FAILED(l_GetFaceFaceRadiusDimensionGeometry(entities, radius, arc, plane)) ? E_FAIL : S_OK;
        edge = common[0];
    } else if (ca == GM_CLASS_face && cb == GM_CLASS_edge) {
        edge = b;
    } else if (ca == GM_CLASS_edge && (cb == GM_CLASS_face || cb == GM_CLASS_edge)) {
        // With two edges the first one decides and the second is not used.
        edge = a;
    } else {
        return E_FAIL;  // no blend runs between such entities: no dimension
    }
    return FAILED(GetBlendRadiusDimensionGeometry(edge, nullptr, radius, kind, arc, plane)) ? E_FAIL : S_OK;
}

HRESULT JMCreateRadiusAutoDimensionForBlend(JIDREF* input0, JIDREF* input1, JIDREF* second, JIDREF* radiusInput,
                                            int kind, IUnknown* output) {
    const std::uint32_t f1 = input1 ? input1->flags : 0, f2 = second ? second->flags : 0,
                        fr = radiusInput ? radiusInput->flags : 0;
    // An absent input counts as flags 0, so it neither fails the dimension nor marks it as
    // changed. A failed parent is tested first and wins even over a forced compute.
    if ((f1 | f2 | fr) & AssocArgParentFailed) return JM_E_RECOMPUTE_FAILED;
    const bool forced = input0 && (input0->flags & AssocArgForceCompute);
    // Nothing changed and nothing forced: the dimension stays as it is, with success and no write
    // to the output.
    if (!forced && !((f1 | f2 | fr) & AssocArgModified)) return S_OK;

    HRESULT hr = S_OK;
    ComPtr<IJArc> arcObject;
    if (!input0 || FAILED(pf::QueryAs(input0->object, arcObject.ReleaseAndGetAddressOf()))) hr = E_NOINTERFACE;
    double radius = 0.0;
    if (SUCCEEDED(hr) && radiusInput && radiusInput->object) {
        ComPtr<IJValue> value;
        if (FAILED(pf::QueryAs(radiusInput->object, value.ReleaseAndGetAddressOf())))
            hr = E_NOINTERFACE;
        else if (FAILED(value->GetValue(&radius)))
            hr = E_FAIL;
    }
    TAG_LIST entities;
    const bool haveSecond = second && second->object;
    if (SUCCEEDED(hr) && input1 && input1->object) {
        std::vector<int> got;
        hr = proxyEntities(input1->object, got);
        if (SUCCEEDED(hr)) {
            // When a second input is given, each input supplies one entity, so further entities of
            // the first are cut off. Without a second input the first must supply both.
            if (haveSecond && !got.empty()) got.erase(got.begin() + 1, got.end());
            for (int e : got) {
                // A zero tag marks the whole input as failed; the loop runs on, but nothing in it
                // sets hr back to success.
                if (!e) hr = E_FAIL;
                entities.AddNoCheck(e);
            }
        }
    }
    if (SUCCEEDED(hr) && haveSecond) {
        std::vector<int> got;
        hr = proxyEntities(second->object, got);
        if (SUCCEEDED(hr) && !got.empty()) entities.AddNoCheck(got.front());
    }
    HostArcRecord arc{};
    HostPlaneRecord plane{};
    if (SUCCEEDED(hr) && entities.Count() != 2) hr = E_FAIL;
    if (SUCCEEDED(hr) && FAILED(l_GetBlendDimensionGeometryForPair(&entities, radius, kind, &arc, &plane))) hr = E_FAIL;
    // The order matters: the output is recorded only after both the arc and the plane were
    // written, since the chain stops at the first failure.
    if (SUCCEEDED(hr) && (FAILED(pf::WriteArc(input0->object, arc)) || FAILED(pf::WritePlane(input0->object, plane)) ||
                          FAILED(pf::RecordOutput(output, input0->object, input0->iid))))
        hr = E_FAIL;
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}

extern "C" HRESULT JMCreateRadiusAutoDimensionForAdvBlend(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                          IJAssocOutput* output, IUnknown** /*propertyCopy*/,
                                                          void* /*spare*/) {
    if (count != 4 || !inputs) return E_INVALIDARG;
    // The kind travels as a plain number in the object pointer of the last input. It must not be
    // used as an interface, and its flags are not looked at.
    const int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(inputs[3].ref.object));
    return JMCreateRadiusAutoDimensionForBlend(&inputs[0].ref, &inputs[1].ref, nullptr, &inputs[2].ref, kind, output);
}

extern "C" HRESULT JMCreateRadiusAutoDimensionForSurfaceBlend(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                              IJAssocOutput* output, IUnknown** /*propertyCopy*/,
                                                              void* /*spare*/) {
    // One input more than the advanced blend: the two entities arrive separately, which moves the
    // radius to index 3 and the kind to index 4.
    if (count != 5 || !inputs) return E_INVALIDARG;
    const int kind = static_cast<int>(reinterpret_cast<std::intptr_t>(inputs[4].ref.object));
    return JMCreateRadiusAutoDimensionForBlend(&inputs[0].ref, &inputs[1].ref, &inputs[2].ref, &inputs[3].ref, kind,
                                               output);
}
