// Vertex maps, proxies of profile vertices and the points of inputs.
#include "loft/LoftVertexMaps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"

namespace {

// Turns feature inputs into points, vertex proxies, vertex-map objects and point bodies. A profile
// vertex is found by geometry: the element key selects a curve, the selector one of its ends, and
// the wire vertex at that position receives the proxy. A vertex map ties parallel lists of section
// and vertex proxies together in a computed relation. Point bodies are made independently of that
// object, from plain positions and precisions.
constexpr double kMinimumTolerance = 1e-8;
// The one selector value that picks an element's start; every other value picks its end.
constexpr int kStartOfElement = 29;

}  // namespace

// The input must stand for exactly one point. The tolerance is optional and is written before the
// point is checked, so it can be set even when the call fails.
extern "C" HRESULT JMGetPointFromProxy(IUnknown* input, tagGPosition* point, double* tolerance) {
    if (!point) return E_POINTER;
    ComPtr<IJTopoProxy> proxy;
    HRESULT hr = pf::ReachTopoProxy(input, proxy.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        TB_REPORT(hr, "the input has no topology proxy", "JMGetPointFromProxy");
        return hr;
    }
    if (tolerance) {
        *tolerance = kMinimumTolerance;
        std::vector<int> entities;
        // The tolerance is the largest vertex precision, never below 1e-8: precisions 0 and 3e-6
        // give 3e-6. Entities or precisions that cannot be read are passed over and do not fail
        // the call.
        if (SUCCEEDED(pf::AskSelectionEntities(proxy.Get(), entities))) {
            for (int e : entities) {
                std::vector<int> vertices;
                if (pf::IsOfClass(e, GM_CLASS_vertex))
                    vertices.push_back(e);
                else
                    pf::AskTopolOfClass(e, GM_CLASS_vertex, vertices);
                for (int v : vertices) {
                    double precision = 0;
                    if (pf::VertexAskPrecision(v, &precision) == GM_ERR_OK)
                        *tolerance = std::max(*tolerance, precision);
                }
            }
        }
    }
    int count = 0;
    hr = pf::CountProxyPoints(proxy.Get(), &count);
    if (FAILED(hr) || count != 1) {
        TB_REPORT(E_FAIL, "the input is not one point", "JMGetPointFromProxy");
        return E_FAIL;
    }
    hr = pf::AskFirstProxyPoint(proxy.Get(), point);
    if (FAILED(hr)) TB_REPORT(hr, "the point of the input could not be read", "JMGetPointFromProxy");
    return FAILED(hr) ? E_FAIL : S_OK;
}

// The test is whether the object answers for IJProfile; the reference gained by asking is dropped
// on return.
int JMIsProfileProxy(IUnknown* proxy) {
    ComPtr<IJProfile> profile;
    return SUCCEEDED(pf::QueryAs(proxy, profile.ReleaseAndGetAddressOf())) ? 1 : 0;
}

// Keys and curves are parallel lists, so the position of the key selects the curve. With keys 4
// and 7, element 7 uses the second curve.
HRESULT JMGetProfileElementEndPoint(IJProfile* profile, int elementKey, int endSelector, tagGPosition* point) {
    if (!profile || !point) return E_POINTER;
    int count = 0;
    HRESULT hr = pf::ProfileCurveCount(profile, &count);
    if (FAILED(hr)) return hr;
    std::vector<int> keys;
    std::vector<HostCurveRecord> curves;
    if (FAILED(hr = pf::ProfileKeys(profile, count, keys)) || FAILED(hr = pf::ProfileCurves(profile, count, curves)))
        return hr;
    // Both sizes bound the loop, since the two lists are fetched separately and may differ in
    // length.
    for (size_t i = 0; i < keys.size() && i < curves.size(); ++i) {
        if (keys[i] != elementKey) continue;
        tagGPosition start{}, end{};
        if (pf::ProfileElementEndPoints(curves[i], &start, &end)) return E_FAIL;
        *point = endSelector == kStartOfElement ? start : end;
        return S_OK;
    }
    // no element has the key: a failure, not the last status
    return E_FAIL;
}

// Each step runs only if those before it succeeded, so hr keeps the first failure for the single
// report below. The proxy is nulled at the start and set only on success, when the caller receives
// a reference to release.
extern "C" HRESULT JMCreateProfileVertexProxyFromSidAndRef(IUnknown* input, int elementKey, int endSelector,
                                                           IUnknown** proxy) {
    static const char* const kWhere = "JMCreateProfileVertexProxyFromSidAndRef";
    if (!proxy) return E_POINTER;
    *proxy = nullptr;
    ComPtr<IJProfile> profile;
    HRESULT hr = pf::QueryAs(input, profile.ReleaseAndGetAddressOf());
    tagGPosition point{};
    if (SUCCEEDED(hr)) hr = JMGetProfileElementEndPoint(profile.Get(), elementKey, endSelector, &point);
    ComPtr<IJProxyFactory> factory;
    std::vector<int> bodies;
    if (SUCCEEDED(hr)) hr = pf::QueryAs(input, factory.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = pf::AskOwnerBodies(input, HostBodiesOwn, bodies);
    // Success with no bodies must become a failure here, because the first body is taken without a
    // further check.
    if (SUCCEEDED(hr) && bodies.empty()) hr = E_FAIL;
    if (FAILED(hr)) {
        TB_REPORT(hr, "the profile or its element could not be read", kWhere);
        return hr;
    }
    const int wire = bodies[0];
    pf::DebugCheckBody(wire, "ProfileWire");
    std::vector<int> vertices;
    if (pf::BodyAskVertices(wire, vertices)) {
        TB_REPORT(E_FAIL, "the vertices of the profile wire", kWhere);
        return E_FAIL;
    }
    for (int v : vertices) {
        tagGPosition at{};
        // The curve does not name a kernel vertex, so position is the only link between the two.
        // The first vertex that coincides wins, and one whose position cannot be read is skipped.
        if (pf::VertexPosition(v, &at) || !McPositionEquals(at, point)) continue;
        TAG_LIST list;
        list.Add(v);
        IUnknown* made = nullptr;
        hr = factory->CreateProxy(&list, wire, &made, 0, 0, 0);
        // Success without an object counts as a failure, and an object returned along with a
        // failure is released so that it does not leak.
        if (FAILED(hr) || !made) {
            if (made) made->Release();
            TB_REPORT(FAILED(hr) ? hr : E_FAIL, "the proxy of the vertex", kWhere);
            return FAILED(hr) ? hr : E_FAIL;
        }
        *proxy = made;
        return S_OK;
    }
    TB_REPORT(E_FAIL, "no vertex of the profile wire at the element's end", kWhere);
    return E_FAIL;
}

// The flags of every input entry of a vertex-map relation.
constexpr std::uint32_t kVertexMapEntryFlags = 0x80000000u;

// The proxy arrays run in parallel over n sections. A section proxy may be null, a vertex proxy
// may not. The map stays null on failure after the argument checks; on success the caller owns one
// reference.
extern "C" HRESULT JMCreateVertexMap(IUnknown* owner, int n, IUnknown** sectionProxies, IUnknown** vertexProxies,
                                     IUnknown** map) {
    static const char* const kWhere = "JMCreateVertexMap";
    if (!sectionProxies || !vertexProxies || n < 0) return E_INVALIDARG;
    if (!map) return E_POINTER;
    *map = nullptr;
    if (!owner) {
        TB_REPORT(E_FAIL, "a vertex map needs an owner", kWhere);
        return E_FAIL;
    }
    ComPtr<IUnknown> object;
    HRESULT hr = pf::CreateInstance(CLSID_JMVertexMap, object.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !object) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = pf::MakePersistent(object.Get(), owner, CLSID_JMVertexMap);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the vertex-map object could not be made", kWhere);
        return hr;
    }
    // the entries hold references until the relation is made
    std::vector<ComPtr<IUnknown>> held;
    std::vector<ReRelationRef> sections, vertices;
    for (int i = 0; i < n; ++i) {
        IUnknown* s = sectionProxies[i];
        if (s) {
            held.emplace_back(s);
            sections.push_back(ReRelationRef{s, &IJTopoProxy::iid, kVertexMapEntryFlags});
            continue;
        }
        // A value object takes the place of the missing proxy so that both lists keep the same
        // index: with the second of three sections null, the entries are proxy, value, proxy.
        ComPtr<IUnknown> zero;
        hr = pf::CreateVertexMapData(owner, zero.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !zero) {
            hr = FAILED(hr) ? hr : E_FAIL;
            TB_REPORT(hr, "the value standing for a section without a proxy", kWhere);
            return hr;
        }
        // The bare pointer must be taken before the move, which empties zero; the object itself
        // stays alive in held.
        sections.push_back(ReRelationRef{zero.Get(), &IJValue::iid, kVertexMapEntryFlags});
        held.push_back(std::move(zero));
    }
    for (int i = 0; i < n; ++i) {
        IUnknown* v = vertexProxies[i];
        if (!v) {
            TB_REPORT(E_FAIL, "every section of a vertex map needs a vertex", kWhere);
            return E_FAIL;
        }
        held.emplace_back(v);
        // The interface id has to match what the object supports, and a vertex entry may be a
        // profile instead of a topology proxy.
        vertices.push_back(
            ReRelationRef{v, JMIsProfileProxy(v) ? &IJProfile::iid : &IJTopoProxy::iid, kVertexMapEntryFlags});
    }
    hr = pf::NotifyModify(object.Get());
    if (SUCCEEDED(hr))
        hr = pf::CreateAndComputeRelation(object.Get(), CLSID_JMVertexMap, "JMVertexMapComputeFunc", object.Get(),
                                          IJLoftSweepData::iid, sections, vertices, 0);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the vertex-map relation", kWhere);
        return hr;
    }
    *map = object.Detach();
    return S_OK;
}

// Makes a one-vertex body for each flagged point and puts that vertex in the matching list. The
// bodies list also receives those made before a failure, so the caller can dispose of them in
// either case. With n of 0 or less nothing is checked or made.
HRESULT JMCreateVertexMapPointBodies(int n, const int* counts, tagGPosition** positions, int** flags, TAG_LIST** lists,
                                     TAG_LIST* bodies, double** precisions) {
    static const char* const kWhere = "JMCreateVertexMapPointBodies";
    if (n <= 0) return S_OK;
    if (!counts || !positions || !flags || !lists || !bodies || !precisions) return E_POINTER;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < counts[i]; ++k) {
            // An entry without a flag keeps its list as it is, and a section without flags may
            // have null arrays, since they are checked only when a flagged point needs them.
            if (!flags[i] || !flags[i][k]) continue;
            if (!positions[i] || !lists[i] || !precisions[i]) return E_POINTER;
            int point = 0, body = 0;
            if (int err = pf::PointCreate(positions[i][k], &point)) {
                TB_KERNEL_REPORT(err, "a point of a vertex map", kWhere);
                return E_FAIL;
            }
            if (int err = pf::PointMakeMinimumBody(point, &body)) {
                // The loose point is not in the bodies list, so nobody else could delete it after
                // this failure.
                pf::DeleteIfAlive(point);
                TB_KERNEL_REPORT(err, "a point body of a vertex map", kWhere);
                return E_FAIL;
            }
            // The body is listed before the remaining checks so that their failures still leave it
            // reachable for the caller.
            bodies->Add(body);
            std::vector<int> vertices;
            // A vertex count other than one fails even when the query itself succeeds; the general
            // error code then stands in for the report.
            if (int err = pf::BodyAskVertices(body, vertices); err || vertices.size() != 1) {
                TB_KERNEL_REPORT(err ? err : GM_ERR_general, "the vertex of a point body", kWhere);
                return E_FAIL;
            }
            if (int err = pf::VertexSetPrecision(vertices[0], precisions[i][k])) {
                TB_KERNEL_REPORT(err, "the precision of a vertex-map point", kWhere);
                return E_FAIL;
            }
            // Earlier contents are replaced, leaving the new vertex as the only entry.
            lists[i][k].Destroy();
            lists[i][k].Add(vertices[0]);
        }
    }
    return S_OK;
}
