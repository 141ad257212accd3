// Scenario of the example host: a pipe penetration. A branch tube (bore 4,
// outside 6, 60 long) ends on the axis of a run tube (bore 8, outside 10,
// 100 long) at right angles. The penetration cut lofts a sheet between the
// meeting curves of the bores and of the outsides and cuts both tubes with
// it: the branch stops at the run and the run is opened for it. Together
// they are the tee, (outsides united) less (bores united):
// pi 10^2 100 + pi 6^2 60 - V(6, 10) - (pi 8^2 100 + pi 4^2 60 - V(4, 8)) = 14391.29
// from 15079.64, with V(r, R) half the common volume of two crossing
// cylinders, 4 * integral over [0, r] of sqrt(r^2 - y^2) sqrt(R^2 - y^2) dy.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

using PipeCut = HRESULT (*)(int, IUnknown*, unsigned long, int, IUnknown*, unsigned long, const tagGPosition&,
                            const tagGVector&, const tagGVector&);

int Move(int body, int transform) { return GM_BODY_transform(body, transform, GM_SESSION_PRECISION, nullptr, nullptr); }

// A tube of bore a and outside b along z from 0 to length, turned onto the
// x axis when asked and moved by `by` (all in millimetres).
int Tube(double a, double b, double length, bool alongX, GM_vector_t by) {
    a *= kMm, b *= kMm, length *= kMm;
    for (double& c : by.coord) c *= kMm;
    int outer = 0, inner = 0, n = 0, transform = 0;
    GM_tag_t* results = nullptr;
    if (GM_TEST_make_cylinder(b, length, &outer) || GM_TEST_make_cylinder(a, length + 2 * kMm, &inner)) return 0;
    if (GM_TEST_make_translation(GM_vector_t{{0, 0, -1 * kMm}}, &transform) || Move(inner, transform))
        return 0;
    if (GM_BODY_subtract_bodies(outer, 1, &inner, &n, &results)) return 0;
    GM_MEMORY_free(results);
    if (alongX) {
        if (GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, kPi / 2, &transform) ||
            Move(outer, transform))
            return 0;
    }
    if (GM_TEST_make_translation(by, &transform) || Move(outer, transform)) return 0;
    return outer;
}

double HalfBicylinder(double r, double R) {
    const int n = 2000;
    const double h = (kPi / 2) / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        sum += r * r * std::cos(t) * std::cos(t) * std::sqrt(R * R - r * r * std::sin(t) * std::sin(t)) *
               ((i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2));
    }
    return 4 * sum * h / 3;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no pipe penetration yet), 1 on a failure.
int RunPipePenetrationScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMCreatePipePenetrationCut")) {
        std::printf("the pipe penetration is not in this build of the library\n");
        return 0;
    }
    const auto cut = reinterpret_cast<PipeCut>(ReFindExport("JMCreatePipePenetrationCut"));
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const int branch = Tube(4, 6, 60, false, GM_vector_t{{0, 0, 0}});
    const int run = Tube(8, 10, 100, true, GM_vector_t{{-50, 0, 0}});
    if (!branch || !run) return 1;
    const double before = ToMm3(BodyVolume(branch) + BodyVolume(run));
    const double tee = kPi * 100 * 100 + kPi * 36 * 60 - HalfBicylinder(6, 10) -
                       (kPi * 64 * 100 + kPi * 16 * 60 - HalfBicylinder(4, 8));
    // The pipes' features; each one's naming id is its persistent id, so the
    // document finds the feature (and its caps) from the id.
    int ids[2] = {0, 0};
    ComPtr<HostFeature> features[2];
    for (int i = 0; i < 2; ++i) {
        features[i] = doc->AddFeature(i == 0 ? "Branch" : "Run", 1, 1);
        doc->GetPersistentId(static_cast<IJFeature*>(features[i].Get()), &ids[i], 0);
        doc->ClosePersistentId(ids[i], 0);
        features[i]->SetNamingId(ids[i]);
    }
    std::printf("pipe penetration: branch bore 4, outside 6, length 60 into run bore 8, outside 10, length 100\n");
    const HRESULT hr = cut(branch, doc->Domain(), static_cast<unsigned long>(ids[0]), run, doc->Domain(),
                           static_cast<unsigned long>(ids[1]), tagGPosition{0, 0, 0}, tagGVector{0, 0, 1},
                           tagGVector{1, 0, 0});
    const double after = ToMm3(BodyVolume(branch) + BodyVolume(run));
    const bool ok = SUCCEEDED(hr) && BodyFaceCount(branch) == 5 && BodyFaceCount(run) == 6 &&
                    std::fabs(after - tee) < 1e-3 * tee;
    std::printf("  %-14s status 0x%08x, faces %d + %d, volume %10.2f -> %10.2f (expected %10.2f, 5 + 6 faces)%s\n",
                "tee", static_cast<unsigned>(hr), BodyFaceCount(branch), BodyFaceCount(run), before, after, tee,
                ok ? "" : "  <-- FAILED");
    SaveBody(outDir, "pipe_branch", branch);
    SaveBody(outDir, "pipe_run", run);
    return ok ? 0 : 1;
}
