// Scenario of the example host: a lofted surface between two open arcs.
// Two half circles of radius 10 at z = 0 and z = 20, picked at the start of
// each arc by one vertex map, make a half cylinder: one face of area
// pi x 10 x 20 = 628.319. The upper arc then grows to radius 15 about
// (-5, 0, 20), keeping its start (where the vertex map picks it), and the
// surface regenerates into half an oblique cone: the ruled surface joining
// the arcs' points of equal angle, of area 820.689 (its integral); its edges
// keep their names.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

using VertexProxyFn = HRESULT (*)(IUnknown*, int, int, IUnknown**);
using VertexMapFn = HRESULT (*)(IUnknown*, int, IUnknown**, IUnknown**, IUnknown**);

double SheetArea(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double area = 0;
    if (!body || GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &area, nullptr, nullptr, nullptr, nullptr)) return -1;
    return ToMm2(area);
}

int NamedEdges(int body) {
    int n = 0, named = 0;
    GM_tag_t* edges = nullptr;
    if (GM_BODY_ask_edges(body, &n, &edges)) return 0;
    for (int i = 0; i < n; ++i) named += NmIsNamed(edges[i]) ? 1 : 0;
    GM_MEMORY_free(edges);
    return named;
}

bool Report(const char* name, const RecomputeResult& r, int body, double expected) {
    const double area = SheetArea(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(area - expected) < 1e-3 * (1.0 + expected);
    std::printf("%-22s status 0x%08x, feature error %4d, %2d faces, area %10.3f (expected %10.3f), %d named edges%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), area, expected,
                NamedEdges(body), ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no lofted surface yet), 1 on a failure.
int RunLoftedSurfaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMLoftedSurfaceAssocFunc")) {
        std::printf("the lofted surface is not in this build of the library\n");
        return 0;
    }
    auto vertexProxy = reinterpret_cast<VertexProxyFn>(ReFindExport("JMCreateProfileVertexProxyFromSidAndRef"));
    auto vertexMap = reinterpret_cast<VertexMapFn>(ReFindExport("JMCreateVertexMap"));
    if (!vertexProxy || !vertexMap) return 1;

    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<HostProfile>> arcs;
    for (double z : {0.0, 20.0}) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z * kMm}, {0, 0, 1}, {1, 0, 0}));
        p->Arc(MmPoint(10, 0, z), MmPoint(-10, 0, z), MmPoint(0, 0, z));
        arcs.push_back(p);
    }
    auto surface = doc->AddFeature("LoftedSurface", 42, 28);
    std::vector<IUnknown*> sections(2, nullptr), starts(2, nullptr);
    for (int i = 0; i < 2; ++i)
        if (FAILED(vertexProxy(static_cast<IJProfile*>(arcs[(size_t)i].Get()), arcs[(size_t)i]->LastKey(), 29,
                               &starts[(size_t)i])))
            return 1;
    IUnknown* map = nullptr;
    const HRESULT made = vertexMap(static_cast<IJFeature*>(surface.Get()), 2, sections.data(), starts.data(), &map);
    for (IUnknown* s : starts)
        if (s) s->Release();
    if (FAILED(made) || !map) return 1;

    auto args = std::make_unique<ArgTable>(18);
    args->Set(0, static_cast<IJFeature*>(surface.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(arcs[0].Get()), IJProfile::iid},
                   {static_cast<IJProfile*>(arcs[1].Get()), IJProfile::iid}});
    args->List(3, {{map, IJLoftSweepData::iid}});
    map->Release();
    args->Value(4, 0).Value(5, 0).Value(6, 0).List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
    args->Value(12, 0).List(17, {});
    surface->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(args));

    bool ok = true;
    RecomputeResult r = doc->Recompute(surface.Get());
    ok &= Report("lofted surface r 10", r, surface->ResultBody(), kPi * 10 * 20);
    arcs[1]->Reshape(arcs[1]->LastKey(), MmPoint(10, 0, 20), MmPoint(-20, 0, 20), MmPoint(-5, 0, 20));
    r = doc->Regenerate(surface.Get());
    ok &= Report("lofted surface r 15", r, surface->ResultBody(), 820.688557);
    ok &= SaveBody(outDir, "lofted-surface", surface->ResultBody());
    return ok ? 0 : 1;
}
