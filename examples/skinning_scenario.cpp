// Scenario of the example host: the library's own skinning and wire
// compatibility, called by exported name as a sibling library would. Two
// square section wires (sides 40 and 20, 30 apart) are skinned into one
// ruled sheet per side, each a trapezoid of area (40 + 20) / 2 * sqrt(30^2 +
// 10^2); a triangle and a square section are made compatible edge for edge.
// The skin record is released at the end. Last, the same two squares as
// sheet sections of a section set (the exported JMLoftCrossSections, its
// members reached by their linkage names) are skinned again and sewn with
// caps of the sections by CreateBodyAndAttributeSet: a frustum of 6 faces
// and volume h/3 (a^2 + b^2 + ab) = 28000, all 6 faces mapped.
#include "example_output.h"

#include <dlfcn.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <tarnbrook/loft_records.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "loft/LoftCrossSection.h"  // the layout of the exported section classes

namespace {

using CreateLoftBody = int (*)(int, QX_PROFILE_CVS*, int, QX_SKIN_OUT*, int);
using FreeSkinOut = void (*)(QX_SKIN_OUT*);
using MakeCompatible = HRESULT (*)(int, QX_PROFILE_CVS*, int);

// A closed polygon wire through the points (millimetres) and a section
// record over its edges in chain order (the curve array is kernel memory).
QX_PROFILE_CVS Section(std::vector<GM_vector_t> pts) {
    for (GM_vector_t& p : pts)
        for (double& c : p.coord) c *= kMm;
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

// A square sheet body (its face bounded by the polygon wire), in
// millimetres.
int SquareSheet(double side, double z) {
    const double h = side / 2 * kMm;
    z *= kMm;
    const GM_vector_t pts[5] = {{{-h, -h, z}}, {{h, -h, z}}, {{h, h, z}}, {{-h, h, z}}, {{-h, -h, z}}};
    int wire = 0;
    GM_TEST_make_polyline(5, pts, &wire);
    int n = 0, nf = 0;
    GM_tag_t* edges = nullptr;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    if (n > 0) GM_EDGE_make_faces_from_wire(edges[0], 1, 0, &nf, &faces);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(faces);
    return wire;
}

// Members of the section classes, called through their linkage names with
// the object first.
using SetsInit = int (*)(JMLoftCrossSections*, long);
using SetsAt = JMLoftCrossSection* (*)(JMLoftCrossSections*, long);
using SetsDestroy = void (*)(JMLoftCrossSections*);
using SectionFromBody = HRESULT (*)(JMLoftCrossSection*, int, int, unsigned long, unsigned long);
using SectionFins = int* (*)(JMLoftCrossSection*, bool);
using SewWithCaps = HRESULT (*)(JMLoftCrossSections*, QX_SKIN_OUT*, int, QX_PROFILE_CVS*, int, QX_PROFILE_CVS*,
                                tagJMFaceToEdgeMap**, TAG_LIST*, TAG_LIST*, int&, int);
using DeleteMap = int (*)(tagJMFaceToEdgeMap**);

template <typename F>
F Member(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}

// The two squares skinned as sheet sections and sewn with their caps.
bool SewnWithCaps(void* lib, CreateLoftBody create, FreeSkinOut release) {
    auto init = Member<SetsInit>(lib, "_ZN19JMLoftCrossSections4InitEl");
    auto at = Member<SetsAt>(lib, "_ZN19JMLoftCrossSectionsixEl");
    auto destroy = Member<SetsDestroy>(lib, "_ZN19JMLoftCrossSectionsD1Ev");
    auto setFrom = Member<SectionFromBody>(lib, "_ZN18JMLoftCrossSection15SetCrossSectionEiimm");
    auto fins = Member<SectionFins>(lib, "_ZN18JMLoftCrossSection14GetOrderedFinsEb");
    auto sew = Member<SewWithCaps>(lib,
                                   "_ZN19JMLoftCrossSections25CreateBodyAndAttributeSetEP11QX_SKIN_OUTiP14QX_PROFILE_"
                                   "CVSiS3_PP18tagJMFaceToEdgeMapP8TAG_LISTS8_Rii");
    auto deleteMap = Member<DeleteMap>(lib, "JMDeleteFaceToEdgeMap");
    if (!init || !at || !destroy || !setFrom || !fins || !sew || !deleteMap) {
        std::printf("  the section set's members are not exported  <-- FAILED\n");
        return false;
    }
    std::printf("skinning: the two squares as sheet sections, sewn with their caps\n");
    alignas(JMLoftCrossSections) unsigned char storage[sizeof(JMLoftCrossSections)];
    JMLoftCrossSections* set = new (storage) JMLoftCrossSections;
    bool ok = init(set, 2) == 1;
    std::vector<QX_PROFILE_CVS> sections;
    const int sheets[2] = {SquareSheet(40, 0), SquareSheet(20, 30)};
    const unsigned long kSweptSurface = 43, kAnyVersion = ~0ul;
    for (int i = 0; ok && i < 2; ++i) {
        JMLoftCrossSection* section = at(set, i);
        ok = section && setFrom(section, sheets[i], 0, kAnyVersion, kSweptSurface) == 0;
        int* ordered = ok ? fins(section, false) : nullptr;
        ok = ok && ordered;
        if (!ok) break;
        // the skin's section record: the section's edges in loop order
        QX_PROFILE_CVS record{};
        void* curves = nullptr;
        GM_MEMORY_alloc(sizeof(int) * 4, &curves);
        record.count = 4;
        record.curves = static_cast<int*>(curves);
        record.sense = 1;
        for (int k = 0; k < 4; ++k) GM_FIN_ask_edge(ordered[k], &record.curves[k]);
        GM_MEMORY_free(ordered);
        sections.push_back(record);
    }
    QX_SKIN_OUT out{};
    ok = ok && create(2, sections.data(), 0, &out, 0) == 0;
    tagJMFaceToEdgeMap* map = nullptr;
    int body = 0;
    ok = ok && sew(set, &out, 2, sections.data(), 0, nullptr, &map, nullptr, nullptr, body, 1) == 0;
    double volume = 0;
    if (ok) GM_TEST_ask_mass(body, &volume);
    volume = ToMm3(volume);
    int faces = 0;
    GM_tag_t* f = nullptr;
    if (body) GM_BODY_ask_faces(body, &faces, &f);
    GM_MEMORY_free(f);
    const int mapped = map ? map->count : 0;
    const double expected = 30.0 / 3 * (40.0 * 40 + 20.0 * 20 + 40.0 * 20);
    const bool good = ok && faces == 6 && mapped == 6 && std::fabs(volume - expected) < 1e-6 * expected;
    std::printf("  %d faces, %d mapped, volume %.6f (expected 6 faces, 6 mapped, %.6f)%s\n", faces, mapped, volume,
                expected, good ? "" : "  <-- FAILED");
    deleteMap(&map);
    release(&out);
    for (QX_PROFILE_CVS& r : sections) GM_MEMORY_free(r.curves);
    destroy(set);
    return good;
}

double Area(int body) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    double a = 0;
    GM_TOPOL_eval_mass_props(1, &body, 0.0, &o, &a, nullptr, nullptr, nullptr, nullptr);
    return ToMm2(a);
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
    ok = SewnWithCaps(lib, create, release) && ok;
    dlclose(lib);
    return ok ? 0 : 1;
}
