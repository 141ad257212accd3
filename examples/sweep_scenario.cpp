// Scenario of the example host: the one-profile sweep along a path, called by
// exported name as a sibling library would. A disc of radius 2 is swept along
// a line of 50, a quarter arc of radius 30 and a line of 40 into a solid of
// 5 faces (three sides, two caps) holding pi 2^2 (90 + 15 pi) = 1723.150.
#include <dlfcn.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "example_output.h"

namespace {

// The profile plane the sweep takes: origin, then unit normal.
struct ProfilePlane {
    double origin[3];
    double normal[3];
};

using SweepAlongWire = int (*)(void*, int, int, int*, const ProfilePlane*, int, int, int, void*, unsigned char, int,
                               int*, void**, unsigned, int, int, int, int, const void*, const double*, const double*,
                               const int*, const int*);

constexpr int kTube = 47;
constexpr unsigned kTubeVersion = 17;
constexpr int kAlignNormal = 21560;

int Line(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    int l = 0;
    GM_LINE_create(&sf, &l);
    return l;
}

int Circle(GM_vector_t centre, GM_vector_t axis, GM_vector_t ref, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = centre;
    sf.basis_set.axis = axis;
    sf.basis_set.ref_direction = ref;
    sf.radius = r;
    int c = 0;
    GM_CIRCLE_create(&sf, &c);
    return c;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected.
int RunSweepScenario(const char* libraryPath, const std::string& outDir) {
    void* lib = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 1;
    auto sweep = reinterpret_cast<SweepAlongWire>(dlsym(lib, "JMSweepAlongWire"));
    if (!sweep) {
        std::printf("sweep: the library does not offer the sweep along a path yet\n");
        dlclose(lib);
        return 0;
    }
    std::printf("sweep: a disc of radius 2 along line 50, quarter arc R 30, line 40\n");
    const int curves[3] = {Line({{0, 0, 0}}, {{1, 0, 0}}),
                           Circle({{50 * kMm, 30 * kMm, 0}}, {{0, 0, 1}}, {{0, -1, 0}}, 30 * kMm),
                           Line({{80 * kMm, 30 * kMm, 0}}, {{0, 1, 0}})};
    const GM_interval_t intervals[3] = {{{0, 50 * kMm}}, {{0, M_PI / 2}}, {{0, 40 * kMm}}};
    GM_CURVE_make_wire_body_o_t wo{};
    wo.o_t_version = 1;
    wo.tolerance = 1e-6;
    int path = 0, profile = 0;
    GM_CURVE_make_wire_body_2(3, curves, intervals, &wo, &path, nullptr, nullptr, nullptr);
    GM_CURVE_make_wire_body(Circle({{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, 2 * kMm), GM_interval_t{{0, 2 * M_PI}}, &profile);
    GM_BODY_fill_planar_wire(profile);
    const ProfilePlane plane{{0, 0, 0}, {1, 0, 0}};
    int body = 0;
    const int status = sweep(nullptr, 0, 0, &profile, &plane, path, 0, 0, nullptr, 0, kAlignNormal, &body, nullptr,
                             kTubeVersion, kTube, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    int nFaces = 0;
    GM_tag_t* faces = nullptr;
    double volume = 0;
    if (body) {
        GM_BODY_ask_faces(body, &nFaces, &faces);
        GM_MEMORY_free(faces);
        GM_TEST_ask_mass(body, &volume);
        volume = ToMm3(volume);
    }
    const double expected = M_PI * 4 * (90 + 15 * M_PI);
    const bool ok = status == 0 && nFaces == 5 && std::fabs(volume - expected) < 1e-3;
    std::printf("  status %d, %d faces, volume %.3f (expected %.3f, 5 faces)%s\n", status, nFaces, volume, expected,
                ok ? "" : "  <-- FAILED");
    if (body) SaveBody(outDir, "swept_solid", body);
    dlclose(lib);
    return ok ? 0 : 1;
}
