// A profile as a named wire body.
#include <namingsvc/namingsvc.h>

#include "names.h"
#include "store.h"

#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

using namespace nm;

namespace {

struct V3 {
    double x, y, z;
};
V3 v3(const double* a) { return V3{a[0], a[1], a[2]}; }
V3 sub(V3 a, V3 b) { return V3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V3 a) { return std::sqrt(dot(a, a)); }
V3 scale(V3 a, double s) { return V3{a.x * s, a.y * s, a.z * s}; }
GM_vector_t gm(V3 a) { return GM_vector_t{{a.x, a.y, a.z}}; }

constexpr double kTiny = 1e-9;

// A kernel curve and interval for one profile element.
int makeCurve(const HostCurveRecord& c, V3 normal, int* curve, GM_interval_t* interval) {
    V3 s = v3(c.start), e = v3(c.end);
    if (c.type == HostCurveLine) {
        V3 d = sub(e, s);
        double l = len(d);
        if (l < kTiny) return GM_ERR_bad_argument;
        GM_LINE_sf_t sf{};
        sf.basis_set.location = gm(s);
        sf.basis_set.axis = gm(scale(d, 1.0 / l));
        *interval = GM_interval_t{{0.0, l}};
        return GM_LINE_create(&sf, curve);
    }
    if (c.type == HostCurveArc) {
        V3 ctr = v3(c.center);
        V3 rs = sub(s, ctr), re = sub(e, ctr);
        double r = len(rs);
        if (r < kTiny || std::fabs(len(re) - r) > 1e-6 * (1.0 + r)) return GM_ERR_bad_argument;
        double nl = len(normal);
        if (nl < kTiny) return GM_ERR_bad_argument;
        V3 n = scale(normal, 1.0 / nl);
        V3 x = scale(rs, 1.0 / r);
        V3 y = cross(n, x);
        double angle = std::atan2(dot(re, y), dot(re, x));
        if (angle <= kTiny) angle += 2.0 * M_PI;  // counter-clockwise about the normal; equal ends: a full circle
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = gm(ctr);
        sf.basis_set.axis = gm(n);
        sf.basis_set.ref_direction = gm(x);
        sf.radius = r;
        *interval = GM_interval_t{{0.0, angle}};
        return GM_CIRCLE_create(&sf, curve);
    }
    return GM_ERR_bad_argument;
}

// Whether every point of the elements (ends and arc centres) lies on the
// profile's plane: a profile is planar, or it makes no wire.
bool onPlane(const std::vector<HostCurveRecord>& curves, V3 origin, V3 normal) {
    const double nl = len(normal);
    if (!std::isfinite(nl) || nl < kTiny) return false;
    const V3 n = scale(normal, 1.0 / nl);
    double size = 0;
    for (const HostCurveRecord& c : curves)
        for (const double* p : {c.start, c.end}) size = std::max(size, len(sub(v3(p), origin)));
    const double tol = GM_LINEAR_TOLERANCE * (1.0 + size);
    for (const HostCurveRecord& c : curves) {
        std::vector<const double*> pts{c.start, c.end};
        if (c.type == HostCurveArc) pts.push_back(c.center);
        for (const double* p : pts) {
            const double d = dot(sub(v3(p), origin), n);
            if (!(std::fabs(d) <= tol)) return false;  // NaN too
        }
    }
    return true;
}

// The key and piece qualifier of each element's name (see names.h): an
// element split off another is named by the first element of its split
// chain and qualified by its own id, as is that first element while pieces
// of it are in the profile; every other element by its own id alone. A
// profile that keeps no parents names every element by its own id.
struct ElementName {
    int key = 0;
    int piece = 0;
};

HRESULT elementNames(IJProfile* profile, const std::vector<HostCurveRecord>& curves, std::vector<ElementName>* out) {
    const int count = static_cast<int>(curves.size());
    std::vector<int> parents(curves.size(), 0);
    int got = 0;
    if (FAILED(profile->GetParentKeys(count, parents.data(), &got)) || got != count)
        std::fill(parents.begin(), parents.end(), 0);
    std::map<int, int> parentOf;
    for (int i = 0; i < count; ++i) {
        const int parent = parents[static_cast<std::size_t>(i)];
        if (parent < 0 || parent > NmLastElementId) return E_INVALIDARG;
        if (parent != 0 && parent != curves[static_cast<std::size_t>(i)].key)
            parentOf[curves[static_cast<std::size_t>(i)].key] = parent;
    }
    // The first element of a chain (a chain that loops ends where it would
    // come back).
    auto rootOf = [&parentOf](int key) {
        std::set<int> seen{key};
        for (auto it = parentOf.find(key); it != parentOf.end() && seen.insert(it->second).second;
             it = parentOf.find(key))
            key = it->second;
        return key;
    };
    std::set<int> roots;
    for (const auto& [key, parent] : parentOf) roots.insert(rootOf(key));
    out->assign(curves.size(), ElementName{});
    for (int i = 0; i < count; ++i) {
        const int key = curves[static_cast<std::size_t>(i)].key;
        ElementName& n = (*out)[static_cast<std::size_t>(i)];
        n.key = parentOf.count(key) ? rootOf(key) : key;
        n.piece = (n.key != key || roots.count(key)) ? key : 0;
    }
    return S_OK;
}

}  // namespace

extern "C" HRESULT NmCreateNamedProfileWire(IUnknown*, IUnknown* profile, IUnknown* feature, int* wire, int flags,
                                            int, int, int) {
    if (!wire) return E_POINTER;
    *wire = 0;
    if (!profile) return E_POINTER;
    ComPtr<IJProfile> p = ComQuery<IJProfile>(profile);
    if (!p) return E_NOINTERFACE;
    int featureId = 0;
    if (feature && FAILED(NmGetFeatureId(feature, &featureId))) return E_FAIL;
    int count = 0;
    if (FAILED(p->GetCurveCount(&count)) || count <= 0) return E_FAIL;
    std::vector<HostCurveRecord> curves(static_cast<std::size_t>(count));
    int got = 0;
    if (FAILED(p->GetCurves(count, curves.data(), &got)) || got != count) return E_FAIL;
    // Element keys become name ids: they must lie in the element range.
    for (const HostCurveRecord& c : curves)
        if (c.key < 0 || c.key > NmLastElementId) return E_INVALIDARG;
    std::vector<ElementName> names;
    if (HRESULT hr = elementNames(p.Get(), curves, &names); FAILED(hr)) return hr;
    V3 normal{0, 0, 1};
    if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(profile)) {
        HostPlaneRecord* rec = nullptr;
        if (SUCCEEDED(plane->GetPlane(&rec)) && rec) {
            normal = v3(rec->normal);
            const bool planar = onPlane(curves, v3(rec->origin), normal);
            std::free(rec);
            if (!planar) return E_FAIL;
        } else {
            std::free(rec);
        }
    }
    std::vector<int> kcurves(curves.size());
    std::vector<GM_interval_t> intervals(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (makeCurve(curves[i], normal, &kcurves[i], &intervals[i]) != GM_ERR_OK) {
            GM_ENTITY_delete(static_cast<int>(i), kcurves.data());
            return E_FAIL;
        }
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.want_edges = 1;
    o.allow_disjoint = (flags & NmProfileWireDisjoint) ? 1 : 0;
    int body = 0, nEdges = 0;
    int* edges = nullptr;
    int* index = nullptr;
    int err = GM_CURVE_make_wire_body_2(count, kcurves.data(), intervals.data(), &o, &body, &nEdges, &edges, &index);
    if (err != GM_ERR_OK || body == 0) {
        GM_ENTITY_delete(count, kcurves.data());
        if (edges) GM_MEMORY_free(edges);
        if (index) GM_MEMORY_free(index);
        return E_FAIL;
    }
    for (int i = 0; i < nEdges && err == GM_ERR_OK; ++i) {
        int k = index ? index[i] : i;
        if (k < 0 || k >= count) continue;
        Name n;
        n.kind = KindGenerated;
        n.featureId = featureId;
        n.role = NmRoleProfileEdge;
        n.key = names[static_cast<std::size_t>(k)].key;
        n.subkey = names[static_cast<std::size_t>(k)].piece;
        err = addName(edges[i], n);
    }
    if (edges) GM_MEMORY_free(edges);
    if (index) GM_MEMORY_free(index);
    if (err != GM_ERR_OK) {
        GM_ENTITY_delete(1, &body);
        return E_FAIL;
    }
    *wire = body;
    return S_OK;
}
