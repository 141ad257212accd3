// Scenario of the example host: coordinate systems of an L bracket (base
// 80 x 50 x 10 mm, wall 10 x 50 x 40 mm at x <= 10; positions in metres). CS1
// from values (turned 30 degrees about Z, origin (80, 0, 10)); CS2 from
// picked geometry (key point (80, 50, 10), X along the base's edge x = 80,
// Z square to it and the wall's inner face x = 10). Each prints its body and
// stored placement; then the bracket's physical properties (the host's
// record of them, about the part origin) relative to each.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kCsysMm = 1e-3;
constexpr double kCsysScenarioPi = 3.14159265358979323846;
constexpr int kCsysScenarioInputs = 19;

using FrameReader = HRESULT (*)(int, tagGUnitVector*, tagGUnitVector*, tagGUnitVector*, tagGPosition*);
// The properties record: forty doubles.
struct ScenarioProperties {
    double values[40];
};
using PropertiesRelative = HRESULT (*)(void*, const ScenarioProperties*, ScenarioProperties*);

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
        double m[16];
        const GTransform& t = cs->StoredTransform();
        const tagG4x4 g = McMatrixFromTransform(t);
        for (int i = 0; i < 16; ++i) m[i] = g.m[i];
        std::printf("    stored");
        for (double v : m) std::printf(" %.6f", std::fabs(v) < 5e-13 ? 0.0 : v);
        std::printf("\n");
    }
    return SUCCEEDED(r.status) && r.featureError == 0 && faces == 3 && edges == 9 && vertices == 7;
}

void ReportProperties(const char* what, const ScenarioProperties& p) {
    const double* v = p.values;
    const double mm5 = 1e-15;
    std::printf("    relative to %s: COM (%.6f, %.6f, %.6f) mm; Ixx %.3f, Iyy %.3f, Izz %.3f; products %.3f, %.3f, %.3f\n",
                what, v[5] / kCsysMm, v[6] / kCsysMm, v[7] / kCsysMm, v[9] / mm5, v[13] / mm5, v[17] / mm5,
                v[10] / mm5, v[11] / mm5, v[14] / mm5);
    std::printf("      principal %.3f, %.3f, %.3f; radii %.6f, %.6f, %.6f mm\n", v[18] / mm5, v[19] / mm5,
                v[20] / mm5, v[31] / kCsysMm, v[32] / kCsysMm, v[33] / kCsysMm);
}

}  // namespace

int RunCoordinateSystemScenario(const char* libraryPath, const std::string& outDir) {
    (void)outDir;
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMCoordinateSystemAssocFunction")) {
        std::printf("coordinate systems are not in this build of the library\n");
        return 0;
    }
    auto readFrame = reinterpret_cast<FrameReader>(ReFindExport("JMGetCoordinateSystemDataFromVornakBody"));
    auto relative = reinterpret_cast<PropertiesRelative>(ReFindExport("QXComputePhyPropsRelativeToCoordSys"));
    if (!readFrame || !relative) return 1;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    doc->SetVariable("CoordinateSystemDisplaySize", 25 * kCsysMm);
    std::printf("coordinate systems of an L bracket (display size 25 mm):\n");
    bool ok = true;

    // CS1: turned 30 degrees about Z, origin (80, 0, 10).
    ComPtr<HostCoordinateSystem> cs1 = AddCoordinateSystem(doc.Get(), u"CS1");
    {
        auto in = std::make_unique<ArgTable>(kCsysScenarioInputs);
        in->Set(0, cs1->GetUnknown(), IJCoordinateSystem::iid);
        in->Unhold(cs1->GetUnknown());
        in->Value(2, 0).Value(3, 0).Value(4, 30 * kCsysScenarioPi / 180);
        in->Value(5, 80 * kCsysMm).Value(6, 0).Value(7, 10 * kCsysMm).Value(8, 0.0);
        cs1->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    }
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(cs1->Feature()); });
    ok = ReportSystem("CS1", r, cs1.Get(), readFrame, ms) && ok;

    // CS2: key point (80, 50, 10); X along the edge from (80, 0, 10) to
    // (80, 50, 10); Z from the plane x = 10 with sense 2.
    ComPtr<HostCoordinateSystem> cs2 = AddCoordinateSystem(doc.Get(), u"CS2");
    ComPtr<HostPoint> key = doc->AddPoint({80 * kCsysMm, 50 * kCsysMm, 10 * kCsysMm});
    ComPtr<HostLine> edge = doc->AddSegment({80 * kCsysMm, 0, 10 * kCsysMm}, {80 * kCsysMm, 50 * kCsysMm, 10 * kCsysMm});
    ComPtr<HostRefPlane> wall = doc->AddRefPlane(MakePlaneRecord({10 * kCsysMm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    {
        auto in = std::make_unique<ArgTable>(kCsysScenarioInputs);
        in->Set(0, cs2->GetUnknown(), IJCoordinateSystem::iid);
        in->Unhold(cs2->GetUnknown());
        in->Value(8, 3.0).Set(9, key->GetUnknown(), IJPoint::iid);
        in->Value(10, 0.0).Set(11, edge->GetUnknown(), IJLine::iid).Value(12, 1.0);
        in->Value(13, 2.0).Set(14, wall->GetUnknown(), IJPlane::iid).Value(15, 2.0);
        cs2->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(in));
    }
    r = Timed(&ms, [&] { return doc->Recompute(cs2->Feature()); });
    ok = ReportSystem("CS2", r, cs2.Get(), readFrame, ms) && ok;

    // The bracket's record about the part origin (metres; density 1): mass
    // 60,000 mm3, centre (28.333333, 25, 13.333333) mm, moments and products
    // of inertia about the origin in mm5.
    ScenarioProperties part{};
    const double mm5 = 1e-15;
    part.values[34] = 60000 * 1e-9;
    part.values[5] = 85.0 / 3 * kCsysMm, part.values[6] = 25 * kCsysMm, part.values[7] = 40.0 / 3 * kCsysMm;
    part.values[9] = 72e6 * mm5, part.values[13] = 108e6 * mm5, part.values[17] = 136e6 * mm5;
    part.values[10] = 42.5e6 * mm5, part.values[11] = 11e6 * mm5, part.values[14] = 20e6 * mm5;
    std::printf("  bracket: 60000 mm3, COM (28.333333, 25, 13.333333) mm\n");
    ScenarioProperties out{};
    ok = SUCCEEDED(relative(cs1->GetUnknown(), &part, &out)) && ok;
    ReportProperties("CS1", out);
    const bool cs1Right = std::fabs(out.values[5] / kCsysMm + 32.244646) < 1e-5 &&
                          std::fabs(out.values[9] / mm5 - 166116968.793) < 1e-2;
    ok = SUCCEEDED(relative(cs2->GetUnknown(), &part, &out)) && ok;
    ReportProperties("CS2", out);
    cs1->Feature()->SetRecompute("", nullptr);
    cs2->Feature()->SetRecompute("", nullptr);
    return ok && cs1Right ? 0 : 1;
}
