// Scenario of the example host: coordinate systems of an L bracket (base
// 80 x 50 x 10 mm, wall 10 x 50 x 40 mm at x <= 10; one protrusion of an L
// profile, drawn in metres). CS1 from values (turned 30 degrees about Z,
// origin (80, 0, 10)); CS2 from picked geometry (key point the vertex
// (80, 50, 10) held by a stored path, X along the base's edge x = 80, Z
// square to it and the wall's inner face x = 10); CS3 relative to CS2 (a
// quarter turn about its X, 10 mm along it). Each prints its body and stored
// placement; then the bracket's physical properties (the host's record of
// them, from the kernel's mass properties) relative to CS1 and CS2. The base
// then grows to 100 mm, the part regenerates and everything is printed
// again; stored paths to CS2's Z axis and CS3's 'x' plane are resolved.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kCsysMm = 1e-3;
constexpr double kCsysMm5 = 1e-15;
constexpr double kCsysScenarioPi = 3.14159265358979323846;
constexpr int kCsysScenarioInputs = 19;
constexpr int kCsysLabelAxisZ = 90;
constexpr int kCsysLabelPlaneX = 120;

using FrameReader = HRESULT (*)(int, tagGUnitVector*, tagGUnitVector*, tagGUnitVector*, tagGPosition*);
using ProxyMaker = HRESULT (*)(IUnknown*, int, IUnknown**);
// The properties record: forty doubles.
struct ScenarioProperties {
    double values[40];
};
using PropertiesRelative = HRESULT (*)(void*, const ScenarioProperties*, ScenarioProperties*);

// Record positions the scenario fills and prints.
enum : int {
    kRecCentre = 5,
    kRecIxx = 9, kRecIxy = 10, kRecIxz = 11, kRecIyy = 13, kRecIyz = 14, kRecIzz = 17,
    kRecPrincipal = 18,
    kRecRadii = 31,
    kRecMass = 34,
};

struct CsysScenarioExports {
    FrameReader readFrame = nullptr;
    PropertiesRelative relative = nullptr;
    ProxyMaker axisProxy = nullptr;
    ProxyMaker planeProxy = nullptr;
};

double CsysScenarioArea(int body) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_no;
    o.m_of_i = GM_MASS_m_of_i_no;
    double amount = 0, mass = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &amount, &mass, &c, nullptr, nullptr);
    return amount;
}

// The host's record of a solid (density 1): mass, centre, and the moments
// and products of inertia about the part origin (∫(y²+z²)dm ..., ∫xy dm ...),
// from the kernel's central tensor (whose products are negated).
bool CsysPartRecord(int body, ScenarioProperties* r) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_yes;
    double amount = 0, m = 0, t[9] = {};
    GM_vector_t c{};
    if (GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &amount, &m, &c, t, nullptr) != GM_ERR_OK) return false;
    const double x = c.coord[0], y = c.coord[1], z = c.coord[2];
    *r = ScenarioProperties{};
    r->values[kRecMass] = m;
    r->values[kRecCentre] = x, r->values[kRecCentre + 1] = y, r->values[kRecCentre + 2] = z;
    r->values[kRecIxx] = t[0] + m * (y * y + z * z);
    r->values[kRecIyy] = t[4] + m * (x * x + z * z);
    r->values[kRecIzz] = t[8] + m * (x * x + y * y);
    r->values[kRecIxy] = -t[1] + m * x * y;
    r->values[kRecIxz] = -t[2] + m * x * z;
    r->values[kRecIyz] = -t[5] + m * y * z;
    return true;
}

// Prints a coordinate system's body, axes and stored matrix; true when the
// recompute succeeded with a body of 3 faces, 9 edges and 7 vertices.
bool ReportSystem(const char* what, const RecomputeResult& r, HostCoordinateSystem* cs, FrameReader readFrame,
                  double ms) {
    const int body = cs->Feature()->ResultBody();
    const size_t faces = AskTags(GM_BODY_ask_faces, body).size();
    const size_t edges = AskTags(GM_BODY_ask_edges, body).size();
    const size_t vertices = AskTags(GM_BODY_ask_vertices, body).size();
    std::printf("  %s: status 0x%08x, feature error %d, %zu faces, %zu edges, %zu vertices, %.3f mm2 (%.2f ms)\n",
                what, static_cast<unsigned>(r.status), r.featureError, faces, edges, vertices,
                CsysScenarioArea(body) / (kCsysMm * kCsysMm), ms);
    tagGUnitVector x{}, y{}, z{};
    tagGPosition o{};
    if (FAILED(readFrame(body, &x, &y, &z, &o))) return false;
    std::printf("    origin (%.6f, %.6f, %.6f) mm; X (%.6f, %.6f, %.6f), Y (%.6f, %.6f, %.6f), Z (%.6f, %.6f, %.6f)\n",
                o.x / kCsysMm, o.y / kCsysMm, o.z / kCsysMm, x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
    if (cs->HasTransform()) {
        const tagG4x4 g = McMatrixFromTransform(cs->StoredTransform());
        std::printf("    stored");
        for (double v : g.m) std::printf(" %.6f", std::fabs(v) < 5e-13 ? 0.0 : v);
        std::printf("\n");
    }
    return SUCCEEDED(r.status) && r.featureError == 0 && faces == 3 && edges == 9 && vertices == 7;
}

void ReportProperties(const char* what, const ScenarioProperties& p) {
    const double* v = p.values;
    std::printf("    %s: COM (%.6f, %.6f, %.6f) mm; Ixx %.3f, Iyy %.3f, Izz %.3f; products %.3f, %.3f, %.3f\n",
                what, v[kRecCentre] / kCsysMm, v[kRecCentre + 1] / kCsysMm, v[kRecCentre + 2] / kCsysMm,
                v[kRecIxx] / kCsysMm5, v[kRecIyy] / kCsysMm5, v[kRecIzz] / kCsysMm5, v[kRecIxy] / kCsysMm5,
                v[kRecIxz] / kCsysMm5, v[kRecIyz] / kCsysMm5);
}

void ReportPrincipal(const ScenarioProperties& p) {
    const double* v = p.values;
    std::printf("      principal %.3f, %.3f, %.3f; radii %.6f, %.6f, %.6f mm\n", v[kRecPrincipal] / kCsysMm5,
                v[kRecPrincipal + 1] / kCsysMm5, v[kRecPrincipal + 2] / kCsysMm5, v[kRecRadii] / kCsysMm,
                v[kRecRadii + 1] / kCsysMm, v[kRecRadii + 2] / kCsysMm);
}

// The stored path of an entity of a body.
std::vector<std::uint8_t> CsysScenarioPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> bytes;
    if (FAILED(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1)) || !path) return bytes;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return bytes;
}

// How many entities of the body a stored path finds.
int CsysScenarioResolved(HostDocument* doc, const std::vector<std::uint8_t>& bytes, int body) {
    NmPath* path = nullptr;
    if (bytes.empty() ||
        FAILED(NmLoadPath(static_cast<int>(bytes.size()), bytes.data(), doc->Domain(), &path, 0, 0)) || !path)
        return 0;
    TAG_LIST bodies, found;
    bodies.Add(body);
    NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    return found.Count();
}

// The single entity a proxy of a coordinate system stands for (0 when none).
int CsysScenarioProxyEntity(ProxyMaker make, IUnknown* cs, int label) {
    ComPtr<IUnknown> proxy;
    if (!make || make(cs, label, &proxy) != S_OK) return 0;
    ComPtr<IJTopoProxy> topo = ComQuery<IJTopoProxy>(proxy.Get());
    TAG_LIST entities;
    if (!topo || FAILED(topo->GetEntities(&entities, nullptr, 0)) || entities.Count() != 1) return 0;
    return entities.Index(0);
}

int CsysVertexAt(int body, double x, double y, double z) {
    for (int v : AskTags(GM_BODY_ask_vertices, body)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        if (GM_VERTEX_ask_point(v, &point) != GM_ERR_OK || GM_POINT_ask(point, &sf) != GM_ERR_OK) continue;
        if (std::fabs(sf.position.coord[0] - x) < 1e-9 && std::fabs(sf.position.coord[1] - y) < 1e-9 &&
            std::fabs(sf.position.coord[2] - z) < 1e-9)
            return v;
    }
    return 0;
}

// Recomputes the three systems in order and prints them, then the bracket's
// properties relative to CS1 and CS2 (the latter compared with its expected
// centre x).
bool CsysScenarioPass(HostDocument* doc, const CsysScenarioExports& ex, HostCoordinateSystem* const systems[3],
                      double cs2CentreY) {
    bool ok = true;
    const char* names[3] = {"CS1", "CS2", "CS3"};
    for (int i = 0; i < 3; ++i) {
        double ms = 0;
        const RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(systems[i]->Feature()); });
        ok = ReportSystem(names[i], r, systems[i], ex.readFrame, ms) && ok;
    }
    const int bracket = doc->Part()->Body();
    ScenarioProperties part{};
    if (!CsysPartRecord(bracket, &part)) return false;
    std::printf("  bracket: %.3f mm3, %zu faces\n", BodyVolume(bracket) / (kCsysMm * kCsysMm * kCsysMm),
                AskTags(GM_BODY_ask_faces, bracket).size());
    ReportProperties("about the part origin", part);
    ScenarioProperties out{};
    for (int i = 0; i < 2; ++i) {
        ok = SUCCEEDED(ex.relative(systems[i]->GetUnknown(), &part, &out)) && ok;
        const std::string what = std::string("relative to ") + names[i];
        ReportProperties(what.c_str(), out);
        ReportPrincipal(out);
    }
    return ok && std::fabs(out.values[kRecCentre + 1] / kCsysMm - cs2CentreY) < 1e-5;
}

}  // namespace

int RunCoordinateSystemScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMCoordinateSystemAssocFunction")) {
        std::printf("coordinate systems are not in this build of the library\n");
        return 0;
    }
    CsysScenarioExports ex;
    ex.readFrame = reinterpret_cast<FrameReader>(ReFindExport("JMGetCoordinateSystemDataFromVornakBody"));
    ex.relative = reinterpret_cast<PropertiesRelative>(ReFindExport("QXComputePhyPropsRelativeToCoordSys"));
    ex.axisProxy = reinterpret_cast<ProxyMaker>(ReFindExport("JMGetCoordSysAxisProxy"));
    ex.planeProxy = reinterpret_cast<ProxyMaker>(ReFindExport("JMGetCoordSysPlaneProxy"));
    if (!ex.readFrame || !ex.relative || !ex.axisProxy || !ex.planeProxy) return 1;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    doc->SetVariable("CoordinateSystemDisplaySize", 25 * kCsysMm);
    std::printf("coordinate systems of an L bracket (display size 25 mm):\n");

    // The bracket: an L in the plane y = 0, extruded 50 mm along +Y.
    const double mm = kCsysMm;
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    profile->Line({0, 0, 0}, {80 * mm, 0, 0});                   // 1: the base's bottom
    profile->Line({80 * mm, 0, 0}, {80 * mm, 0, 10 * mm});       // 2: its end
    profile->Line({80 * mm, 0, 10 * mm}, {10 * mm, 0, 10 * mm});  // 3: its top
    profile->Line({10 * mm, 0, 10 * mm}, {10 * mm, 0, 50 * mm});
    profile->Line({10 * mm, 0, 50 * mm}, {0, 0, 50 * mm});
    profile->Line({0, 0, 50 * mm}, {0, 0, 0});
    ComPtr<HostFeature> bracket = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(bracket.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 50 * mm);
        bracket->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    RecomputeResult r = doc->Recompute(bracket.Get());
    if (FAILED(r.status)) return 1;
    const int corner = CsysVertexAt(doc->Part()->Body(), 80 * mm, 50 * mm, 10 * mm);
    ComPtr<HostSelection> key = doc->AddSelection({});
    key->SetPath(CsysScenarioPath(doc.Get(), corner, doc->Part()->Body()));

    // CS1: turned 30 degrees about Z, origin (80, 0, 10).
    ComPtr<HostCoordinateSystem> cs1 = AddCoordinateSystem(doc.Get(), u"CS1");
    {
        auto in = std::make_unique<ArgTable>(kCsysScenarioInputs);
        in->Set(0, cs1->GetUnknown(), IJCoordinateSystem::iid);
        in->Unhold(cs1->GetUnknown());
        in->Value(2, 0).Value(3, 0).Value(4, 30 * kCsysScenarioPi / 180);
        in->Value(5, 80 * mm).Value(6, 0).Value(7, 10 * mm).Value(8, 0.0);
        cs1->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    }
    // CS2: key point the stored corner; X along the edge from (80, 0, 10) to
    // (80, 50, 10); Z from the plane x = 10 with sense 2.
    ComPtr<HostCoordinateSystem> cs2 = AddCoordinateSystem(doc.Get(), u"CS2");
    ComPtr<HostLine> edge = doc->AddSegment({80 * mm, 0, 10 * mm}, {80 * mm, 50 * mm, 10 * mm});
    ComPtr<HostRefPlane> wall = doc->AddRefPlane(MakePlaneRecord({10 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    {
        auto in = std::make_unique<ArgTable>(kCsysScenarioInputs);
        in->Set(0, cs2->GetUnknown(), IJCoordinateSystem::iid);
        in->Unhold(cs2->GetUnknown());
        in->Value(8, 3.0).Set(9, key->GetUnknown(), IJPoint::iid);
        in->Value(10, 0.0).Set(11, edge->GetUnknown(), IJLine::iid).Value(12, 1.0);
        in->Value(13, 2.0).Set(14, wall->GetUnknown(), IJPlane::iid).Value(15, 2.0);
        cs2->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    }
    // CS3: relative to CS2 on its moving axes, a = 90 degrees, origin
    // (10, 0, 0) in CS2's frame.
    ComPtr<HostCoordinateSystem> cs3 = AddCoordinateSystem(doc.Get(), u"CS3");
    cs3->Values().orientationMode = 1;
    {
        auto in = std::make_unique<ArgTable>(kCsysScenarioInputs);
        in->Set(0, cs3->GetUnknown(), IJCoordinateSystem::iid);
        in->Unhold(cs3->GetUnknown());
        in->Value(2, kCsysScenarioPi / 2).Value(3, 0).Value(4, 0);
        in->Value(5, 10 * mm).Value(6, 0).Value(7, 0).Value(8, 2.0);
        in->Set(16, cs2->GetUnknown(), IJBodyOwner::iid);
        cs3->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    }
    HostCoordinateSystem* const systems[3] = {cs1.Get(), cs2.Get(), cs3.Get()};
    bool ok = corner != 0 && CsysScenarioPass(doc.Get(), ex, systems, 51.666667);

    const std::vector<std::uint8_t> zPath =
        CsysScenarioPath(doc.Get(), CsysScenarioProxyEntity(ex.axisProxy, cs2->GetUnknown(), kCsysLabelAxisZ),
                         cs2->Feature()->ResultBody());
    const std::vector<std::uint8_t> xPlanePath =
        CsysScenarioPath(doc.Get(), CsysScenarioProxyEntity(ex.planeProxy, cs3->GetUnknown(), kCsysLabelPlaneX),
                         cs3->Feature()->ResultBody());

    // The base grows to 100 mm; the part regenerates.
    std::printf(" the base grows to 100 mm:\n");
    profile->Reshape(1, {0, 0, 0}, {100 * mm, 0, 0});
    profile->Reshape(2, {100 * mm, 0, 0}, {100 * mm, 0, 10 * mm});
    profile->Reshape(3, {100 * mm, 0, 10 * mm}, {10 * mm, 0, 10 * mm});
    r = doc->Regenerate(bracket.Get());
    ok = SUCCEEDED(r.status) && ok;
    ok = CsysScenarioPass(doc.Get(), ex, systems, 62.857143) && ok;
    const int zFound = CsysScenarioResolved(doc.Get(), zPath, cs2->Feature()->ResultBody());
    const int xFound = CsysScenarioResolved(doc.Get(), xPlanePath, cs3->Feature()->ResultBody());
    std::printf("  stored paths: CS2's Z axis finds %d edge(s), CS3's 'x' plane %d face(s)\n", zFound, xFound);
    ok = zFound == 1 && xFound == 1 && ok;

    ok = SaveBody(outDir, "coordinate-system-bracket", doc->Part()->Body()) && ok;
    ok = SaveBody(outDir, "coordinate-system-cs2", cs2->Feature()->ResultBody()) && ok;
    for (HostCoordinateSystem* cs : systems) cs->Feature()->SetRecompute("", nullptr);
    bracket->SetRecompute("", nullptr);
    return ok ? 0 : 1;
}
