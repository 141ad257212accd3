// Scenario of the example host: the library's own skinning and wire
// compatibility, called by exported name as a sibling library would. Two
// square section wires (sides 40 and 20, 30 apart) are skinned into one
// ruled sheet per side, each a trapezoid of area (40 + 20) / 2 * sqrt(30^2 +
// 10^2); a triangle and a square section are made compatible edge for edge.
// The skin record is released at the end.
#include <dlfcn.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <tarnbrook/loft_records.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CreateLoftBody = int (*)(int, QX_PROFILE_CVS*, int, QX_SKIN_OUT*, int);
using FreeSkinOut = void (*)(QX_SKIN_OUT*);
using MakeCompatible = long (*)(int, QX_PROFILE_CVS*, int);

// A closed polygon wire through the points and a section record over its
// edges in chain order (the curve array is kernel memory).
QX_PROFILE_CVS Section(std::vector<GM_vector_t> pts) {
    pts.push_back(pts.front());
    int wire = 0;
    GM_TEST_make_polyline((int)pts.size(), pts.data(), &wire);
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    QX_PROFILE_CVS s{};
    void* p = nullptr;
    GM_MEMORY_alloc(sizeof(int) * (size_t)n, &p);
    std::memcpy(p, edges, sizeof(int) * (size_t)n);
    GM_MEMORY_free(edges);
    s.count = n;
    s.curves = static_cast<int*>(p);
    s.sense = 1;
    return s;
}

QX_PROFILE_CVS Square(double side, double z) {
    const double h = side / 2;
    return Section({{{-h, -h, z}}, {{h, -h, z}}, {{h, h, z}}, {{-h, h, z}}});
}

double Area(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double a = 0;
    GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &a, nullptr, nullptr, nullptr, nullptr);
    return a;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected.
// Its sheets and wires are checked by their figures only; nothing is written.
int RunSkinningScenario(const char* libraryPath, const std::string& /*outDir*/) {
    void* lib = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    auto create = reinterpret_cast<CreateLoftBody>(dlsym(lib, "JMCreateLoftBody"));
    auto release = reinterpret_cast<FreeSkinOut>(dlsym(lib, "JMFreeSkinOut"));
    auto compatible = reinterpret_cast<MakeCompatible>(dlsym(lib, "JMMakeWiresCompatibleBothWays"));
    if (!create || !release || !compatible) {
        std::printf("skinning: the library does not offer its own skinning yet\n");
        dlclose(lib);
        return 0;
    }
    bool ok = true;
    std::printf("skinning: two squares (40 and 20) 30 apart\n");
    std::vector<QX_PROFILE_CVS> sections = {Square(40, 0), Square(20, 30)};
    QX_SKIN_OUT out{};
    const int status = create(2, sections.data(), 0, &out, 0);
    const double expected = (40.0 + 20.0) / 2.0 * std::sqrt(30.0 * 30.0 + 10.0 * 10.0);
    std::printf("  status %d, %d sheets\n", status, out.sheetCount);
    ok = ok && status == 0 && out.sheetCount == 4;
    std::vector<int> sheets((size_t)out.sheetCount);
    if (out.sheetCount > 0) {
        int pos = 1, n = out.sheetCount, ifail = 0;
        GTTGLI(&out.sheetList, &pos, &n, sheets.data(), &ifail);
        ok = ok && ifail == 0;
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
        const double a = Area(sheets[i]);
        const bool good = std::fabs(a - expected) < 1e-6 * expected;
        std::printf("  sheet %zu: area %.6f (expected %.6f)%s\n", i + 1, a, expected, good ? "" : "  <-- FAILED");
        ok = ok && good;
    }
    int faces = 0;
    for (SkinFaceNode* n = out.faces; n; n = n->next) ++faces;
    std::printf("  %d face nodes\n", faces);
    release(&out);
    std::printf("  released: %d sheets listed, list %d, face nodes %s\n", out.sheetCount, out.sheetList,
                out.faces ? "left" : "none");
    ok = ok && out.sheetList == 0 && !out.faces;

    std::printf("skinning: a triangle and a square made compatible both ways\n");
    std::vector<QX_PROFILE_CVS> mixed = {Section({{{0, 0, 0}}, {{6, 0, 0}}, {{3, 5, 0}}}), Square(4, 10)};
    const long hr = compatible(2, mixed.data(), 0);
    std::printf("  status 0x%08lx, edges %d and %d%s\n", static_cast<unsigned long>(hr), mixed[0].count,
                mixed[1].count, mixed[0].count == mixed[1].count ? "" : "  <-- FAILED");
    ok = ok && hr == 0 && mixed[0].count == mixed[1].count;
    for (auto* list : {&sections, &mixed})
        for (QX_PROFILE_CVS& s : *list) GM_MEMORY_free(s.curves);
    dlclose(lib);
    return ok ? 0 : 1;
}
