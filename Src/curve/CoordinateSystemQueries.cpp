// Queries of a coordinate system's pieces for the host's commands: whether
// a proxy is an axis, proxies of its axes, planes and origin, and the frame
// an axis proxy stands for.
#include <featutil/featutil.h>

#include <vector>

#include "curve/CoordinateSystems.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"
#include "frame/Vectors.h"

namespace curve {

namespace {

// Finds the labelled pieces of a coordinate system's body and hands them out as proxies, and reads
// a frame back from an axis proxy. The three proxy getters share one path: the owner's first body,
// an entity picked out by its attributes, then the proxy factory. Axes and planes are found by an
// integer label, while the origin is found by topology, as the vertex where labelled edges meet.
// The opposite direction resolves a proxy to its entities and leaves the axis test to
// JMIsEdgeCoordinateSystemAxis. No state is kept between calls.
constexpr const char* kAxisProxyQuery = "JMIsProxyCoordinateSystemAxis";
constexpr const char* kOriginProxyQuery = "JMGetCoordSysOriginProxy";
constexpr int kBodiesOfOwner = 1;
constexpr int kEdgesAtOrigin = 3;

// The coordinate system's body (the first of its owner's bodies).
HRESULT CsysBodyOf(IUnknown* coordinateSystem, int* body) {
    *body = 0;
    std::vector<int> bodies;
    const HRESULT hr = pf::AskOwnerBodies(coordinateSystem, kBodiesOfOwner, bodies);
    if (FAILED(hr)) return hr;
    // An owner without bodies counts as a failure here, so callers need no separate test for an
    // empty result.
    if (bodies.empty()) return E_FAIL;
    *body = bodies[0];
    return S_OK;
}

// The proxy of one entity through the coordinate system's proxy factory.
HRESULT ProxyOfEntity(IUnknown* coordinateSystem, int entity, IUnknown** proxy) {
    ComPtr<IJProxyFactory> factory;
    HRESULT hr = coordinateSystem->QueryInterface(IJProxyFactory::iid, factory.AsOut());
    if (FAILED(hr)) return hr;
    // A query may succeed and still hand back null, so both outcomes are tested before the factory
    // is used.
    if (!factory) return E_POINTER;
    TAG_LIST entities;
    entities.Add(entity);
    return factory->CreateProxy(&entities, 0, proxy, 0, 0, 0);
}

// The first entity whose single label under the definition is `label`.
HRESULT EntityWithLabel(const std::vector<int>& entities, int attdef, int label, int* found) {
    *found = 0;
    for (int e : entities) {
        std::vector<int> attribs;
        // A failed read ends the whole search, whereas an entity with no label, or with several,
        // is merely passed over by the next test.
        if (pf::EntityAskAttribs(e, attdef, attribs) != GM_ERR_OK) return E_FAIL;
        if (attribs.size() != 1) continue;
        std::vector<int> values;
        if (pf::AttribAskInts(attribs[0], 0, values) != GM_ERR_OK || values.empty()) return E_FAIL;
        if (values[0] == label) {
            *found = e;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Shared by the axis and plane getters. The result pointer is nulled before the coordinate system
// is tested, so a caller that ignores the code finds null after a failed search. Search failures
// all become E_FAIL; only the code from ProxyOfEntity passes through unchanged.
HRESULT LabelledProxy(IUnknown* coordinateSystem, int label, bool plane, IUnknown** proxy) {
    if (!proxy) return E_INVALIDARG;
    *proxy = nullptr;
    if (!coordinateSystem) return E_INVALIDARG;
    int body = 0;
    HRESULT hr = CsysBodyOf(coordinateSystem, &body);
    if (FAILED(hr)) return E_FAIL;
    std::vector<int> entities;
    // The same flag must pick both the definition and the kind of entity: plane labels are looked
    // up on faces, axis labels on edges.
    const int attdef = pf::GetCsysAttdef(plane ? pf::CsysAttdef::PlaneLabel : pf::CsysAttdef::AxisLabel);
    if (attdef == 0) return E_FAIL;
    // Faces arrive unfiltered, so EntityWithLabel has to skip the ones without a plane label; the
    // edges are already limited to those carrying the definition.
    const int err = plane ? pf::BodyAskFaces(body, entities)
                          : pf::TopolEntitiesWithAttdef(body, GM_CLASS_edge, attdef, entities);
    if (err != GM_ERR_OK) return E_FAIL;
    int entity = 0;
    if (FAILED(EntityWithLabel(entities, attdef, label, &entity))) return E_FAIL;
    return ProxyOfEntity(coordinateSystem, entity, proxy);
}

}  // namespace

}  // namespace curve

using namespace curve;

// Anything that is not a topology proxy, null included, answers S_FALSE rather than an error. The
// only failure returned is that of a proxy that cannot be resolved.
extern "C" HRESULT JMIsProxyCoordinateSystemAxis(IUnknown* proxy) {
    if (!proxy) return S_FALSE;
    ComPtr<IJTopoProxy> topo;
    if (FAILED(proxy->QueryInterface(IJTopoProxy::iid, topo.AsOut())) || !topo) return S_FALSE;
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    if (FAILED(hr)) return TB_REPORT(hr, "the proxy resolves to nothing", kAxisProxyQuery);
    if (entities.size() != 1 || entities[0] == 0) return S_FALSE;
    // A failed edge test is folded into S_FALSE, so callers cannot tell it from an edge that is no
    // axis.
    return JMIsEdgeCoordinateSystemAxis(entities[0], nullptr) == S_OK ? S_OK : S_FALSE;
}

extern "C" HRESULT JMGetCoordSysAxisProxy(IUnknown* coordinateSystem, int label, IUnknown** proxy) {
    // The range is tested first, so an out-of-range label leaves the caller's proxy pointer
    // unwritten.
    if (label < kCsysAxisX || label > kCsysAxisZ) return E_INVALIDARG;
    return LabelledProxy(coordinateSystem, label, false, proxy);
}

extern "C" HRESULT JMGetCoordSysPlaneProxy(IUnknown* coordinateSystem, int label, IUnknown** proxy) {
    if (label < kCsysPlaneX || label > kCsysPlaneZ) return E_INVALIDARG;
    return LabelledProxy(coordinateSystem, label, true, proxy);
}

extern "C" HRESULT JMGetCoordSysOriginProxy(IUnknown* coordinateSystem, IUnknown** proxy) {
    if (!proxy) return E_INVALIDARG;
    *proxy = nullptr;
    if (!coordinateSystem) return E_INVALIDARG;
    int body = 0;
    if (FAILED(CsysBodyOf(coordinateSystem, &body))) return TB_REPORT(E_FAIL, "no body", kOriginProxyQuery);
    const int axisDef = pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel);
    std::vector<int> vertices;
    if (axisDef == 0 || pf::AskTopolOfClass(body, GM_CLASS_vertex, vertices) != GM_ERR_OK)
        return TB_REPORT(E_FAIL, "no vertices", kOriginProxyQuery);
    for (int v : vertices) {
        std::vector<int> edges;
        if (pf::VertexAskOrientedEdges(v, edges) != GM_ERR_OK) return TB_REPORT(E_FAIL, nullptr, kOriginProxyQuery);
        // A cheap count comes before the attribute reads: a vertex with two or four edges is
        // dropped without looking at labels.
        if (edges.size() != kEdgesAtOrigin) continue;
        bool allAxes = true;
        for (int e : edges) {
            int attrib = 0;
            // A failed attribute read only disqualifies this vertex, and the search moves on to
            // the next one.
            if (pf::EntityAskFirstAttrib(e, axisDef, &attrib) != GM_ERR_OK || attrib == 0) allAxes = false;
        }
        if (!allAxes) continue;
        // The first vertex that qualifies settles the call, even if its proxy cannot be made.
        const HRESULT hr = ProxyOfEntity(coordinateSystem, v, proxy);
        if (FAILED(hr)) TB_REPORT(hr, "no proxy of the origin", kOriginProxyQuery);
        return hr;
    }
    return TB_REPORT(E_FAIL, "no origin vertex", kOriginProxyQuery);
}

// Outputs are written in stages, so they are only complete on S_OK. The context is filled from the
// body's placement before the axis test, which means S_FALSE for several entities or for a
// non-axis comes with the context already set.
extern "C" HRESULT JMGetRPNTCParametersFromProxy(IUnknown* proxy, tagGPosition* origin, tagGUnitVector* axis,
                                                 tagGUnitVector* second, tagGUnitVector* third, void* context) {
    if (!proxy || !origin || !axis || !second || !third || !context) return E_INVALIDARG;
    ComPtr<IJTopoProxy> topo;
    if (FAILED(proxy->QueryInterface(IJTopoProxy::iid, topo.AsOut())) || !topo) return S_FALSE;
    std::vector<int> entities;
    if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) return E_FAIL;
    const int body = pf::GetOwningBody(entities[0]);
    double matrix[kCsysPlacementSize];
    if (FAILED(ReadCsysPlacement(body, matrix))) return E_FAIL;
    if (FAILED(pf::SetCsysParameters(matrix, context))) return E_FAIL;
    if (entities.size() != 1) return S_FALSE;
    char own = 0;
    const HRESULT isAxis = JMIsEdgeCoordinateSystemAxis(entities[0], &own);
    if (FAILED(isAxis)) return E_FAIL;
    if (isAxis != S_OK) return S_FALSE;
    // The other two axes in order: for X, Y and Z; for Y, X and Z; for Z, X and Y.
    const char others[2] = {own == 'X' ? 'Y' : 'X', own == 'Z' ? 'Y' : 'Z'};
    *origin = {0, 0, 0};
    int count = 0;
    int* raw = nullptr;
    const int axisDef = pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel);
    if (axisDef == 0 || pf::TopolEntitiesWithAttdefArray(body, GM_CLASS_edge, axisDef, &count, &raw) != GM_ERR_OK)
        return E_FAIL;
    // Copying the array lets it be freed at once, so none of the returns in the loop below has to
    // release it.
    std::vector<int> edges(raw, raw + count);
    pf::MemoryFree(raw);
    bool wrote[3] = {false, false, false};
    for (int edge : edges) {
        char label = 0;
        // One edge that carries the definition but fails the axis test ends the call, as its label
        // could not be matched.
        if (JMIsEdgeCoordinateSystemAxis(edge, &label) != S_OK) return E_FAIL;
        tagGPosition start{};
        tagGUnitVector direction{};
        int curve = 0, curveClass = 0;
        GM_vector_t ends[2]{};
        GM_logical_t sense = 0;
        if (pf::EdgeAskGeometry(edge, false, &curve, &curveClass, ends, nullptr, &sense) != GM_ERR_OK) return E_FAIL;
        // The ends are swapped when the sense is 0. With ends (0,0,0) and (0,0,5) and sense 0, the
        // start is (0,0,5) and the difference (0,0,-5).
        const GM_vector_t& from = sense ? ends[0] : ends[1];
        const GM_vector_t& to = sense ? ends[1] : ends[0];
        start = {from.coord[0], from.coord[1], from.coord[2]};
        direction = McMakeUnitVector(to.coord[0] - from.coord[0], to.coord[1] - from.coord[1],
                                     to.coord[2] - from.coord[2]);
        if (label == own) {
            *origin = start;
            *axis = own == 'Y' ? tb::frame::NegateUnitVector(direction) : direction;
            wrote[0] = true;
        } else if (label == others[0]) {
            *second = direction;
            wrote[1] = true;
        } else if (label == others[1]) {
            *third = direction;
            wrote[2] = true;
        }
        // Stops as soon as all three directions are known; falling out of the loop means that an
        // axis was missing.
        if (wrote[0] && wrote[1] && wrote[2]) return S_OK;
    }
    return E_FAIL;
}
