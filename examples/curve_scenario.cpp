// Scenario of the example host: construction curves on real-size parts,
// drawn in metres and printed in millimetres. A block 80 x 50 x 20 mm with a
// boss of diameter 30 and height 20 at (40, 25) is cut by the plane through
// (40, 25, 30) with normal (1, 0, 1)/sqrt 2 (an intersection curve of the
// body and a reference plane, version 3). A quarter arc of radius 40 about
// the origin in z = 0 and a line from (0, 0, 10) to (50, 0, 35) in y = 0
// give a cross curve. Each feature prints its status, feature error,
// edges, vertices and length.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Kernel values are in metres: a length divided by this, or a volume by its cube below, comes out
// in millimetres.
constexpr double kCurveMm = 1e-3;
constexpr double kCurveMm3 = 1e-9;

// Sums the edge lengths of a body, in metres. For an edge the "amount" of the mass properties is
// its length, so the centre of gravity and the inertia are switched off and their outputs are null
// or ignored.
double CurveScenarioLength(int body) {
    double total = 0;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_no;
        o.m_of_i = GM_MASS_m_of_i_no;
        double amount = 0, mass = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &e, 0.999, &o, &amount, &mass, &c, nullptr, nullptr);
        total += amount;
    }
    return total;
}

// Prints one curve feature; true when it succeeded with the expected edges
// and length (mm).
bool ReportCurve(const char* what, const RecomputeResult& r, size_t edgesExpected, double lengthMm, double ms) {
    // The feature's own result body is measured here, not the part. The vertex count is only
    // printed; the verdict rests on status, feature error, edge count and length.
    const int body = r.resultEntity;
    const size_t edges = AskTags(GM_BODY_ask_edges, body).size();
    const size_t vertices = AskTags(GM_BODY_ask_vertices, body).size();
    const double length = CurveScenarioLength(body) / kCurveMm;
    std::printf("  %s: status 0x%08x, feature error %d, %zu edges, %zu vertices, %.6f mm (%.2f ms)\n", what,
                static_cast<unsigned>(r.status), r.featureError, edges, vertices, length, ms);
    // The expected lengths carry six decimals, so their rounding (at most 5e-7 mm) stays well
    // inside the 1e-5 mm tolerance.
    return SUCCEEDED(r.status) && r.featureError == 0 && edges == edgesExpected && std::fabs(length - lengthMm) < 1e-5;
}

}  // namespace

// Returns 0 when the checks pass or the library lacks these features, and 1 otherwise. Block, boss
// and section must be recomputed in that order, as each works on the result before it; the cross
// curve needs none of them.
int RunCurveScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMIntersectionCurveAssocFunc") ||
        !ReFindExport("JMCrossCurveAssocFunc")) {
        std::printf("construction curves are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double mm = kCurveMm;
    // Results are gathered with &=, which does not short-circuit, so a failed step still lets the
    // later ones run and print.
    bool ok = true;
    double ms = 0;
    std::printf("construction curves:\n");

    // The block and its boss.
    auto blockProfile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Each line starts where the last one ended and the fourth returns to the origin, which closes
    // the profile.
    blockProfile->Line({0, 0, 0}, {80 * mm, 0, 0}).Line({80 * mm, 0, 0}, {80 * mm, 50 * mm, 0});
    blockProfile->Line({80 * mm, 50 * mm, 0}, {0, 50 * mm, 0}).Line({0, 50 * mm, 0}, {0, 0, 0});
    auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    // The cast makes the stored pointer match the interface id passed beside it. Slot 0 is the
    // feature itself.
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(blockProfile.Get()), IJProfile::iid, 0}});
    // Slot 6 is the extrusion height in metres; it gives the block its 20 mm.
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 20 * mm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = doc->Recompute(block.Get());
    ok &= SUCCEEDED(r.status);

    // The boss profile lies at z = 20 mm, on the block's top face, so the two solids meet without
    // a gap or an overlap.
    auto bossProfile = doc->AddProfile(MakePlaneRecord({0, 0, 20 * mm}, {0, 0, 1}, {1, 0, 0}));
    // The arguments are start, end and centre. A full circle would start and end at one point, so
    // it is drawn as two half arcs.
    bossProfile->Arc({55 * mm, 25 * mm, 20 * mm}, {25 * mm, 25 * mm, 20 * mm}, {40 * mm, 25 * mm, 20 * mm});
    bossProfile->Arc({25 * mm, 25 * mm, 20 * mm}, {55 * mm, 25 * mm, 20 * mm}, {40 * mm, 25 * mm, 20 * mm});
    auto boss = doc->AddFeature("Boss", 1, 13);
    auto target = doc->AddPartTarget();
    auto bossArgs = std::make_unique<ArgTable>(21);
    bossArgs->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
    // Slot 1 hands over the part as target, so the boss is added to the block already there. The
    // block's table leaves this slot unset, since the part was still empty.
    bossArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    bossArgs->List(2, {{static_cast<IJProfile*>(bossProfile.Get()), IJProfile::iid, 0}});
    bossArgs->Value(3, 13).Value(4, 2).Value(6, 20 * mm);
    boss->SetRecompute("JMProtrusionFunction", std::move(bossArgs));
    r = doc->Recompute(boss.Get());
    const int part = doc->Part()->Body();
    const size_t faces = AskTags(GM_BODY_ask_faces, part).size();
    std::printf("  block with boss: status 0x%08x, %zu faces, %.3f mm3\n", static_cast<unsigned>(r.status), faces,
                BodyVolume(part) / kCurveMm3);
    // The volume is 80 * 50 * 20 = 80000 plus pi * 15^2 * 20 = 14137.167. The eight faces are the
    // block's six, the boss's top and one cylinder, so the two half arcs must not leave two side
    // faces.
    ok &= SUCCEEDED(r.status) && faces == 8 && std::fabs(BodyVolume(part) / kCurveMm3 - 94137.167) < 1e-3;

    // The intersection curve of the body and the tilted plane.
    auto selection = doc->AddSelection({part});
    selection->SetOwningFeature(static_cast<IJFeature*>(boss.Get()));
    // The last vector is a direction within the plane: (1, 0, 1) . (1, 0, -1) = 0. In millimetres
    // the plane is x + z = 70.
    auto plane = doc->AddRefPlane(MakePlaneRecord({40 * mm, 25 * mm, 30 * mm}, {1, 0, 1}, {1, 0, -1}));
    auto section = doc->AddFeature("JMIntersectionCurveAssocFunc", 1, 3);
    auto sectionArgs = std::make_unique<ArgTable>(5);
    sectionArgs->Set(0, static_cast<IJFeature*>(section.Get()), IJFeature::iid);
    sectionArgs->Set(2, static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid);
    sectionArgs->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    section->SetRecompute("JMIntersectionCurveAssocFunc", std::move(sectionArgs));
    r = Timed(&ms, [&] { return doc->Recompute(section.Get()); });
    // The plane leaves the bottom at x = 70, crosses the block's top at x = 50 and the boss's top
    // at x = 30. That gives one bottom edge, two on the block's sides, two on its top beside the
    // boss, two elliptic arcs on the cylinder and one chord on the boss's top: eight.
    ok &= ReportCurve("intersection curve", r, 8, 215.925655, ms);
    if (r.resultEntity) ok &= SaveBody(outDir, "intersection-curve", r.resultEntity);

    // The cross curve.
    auto arc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    arc->Arc({40 * mm, 0, 0}, {0, 40 * mm, 0}, {0, 0, 0});
    auto line = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    // In millimetres the line is z = 10 + x / 2. It runs on to x = 50, past the arc's reach of 40,
    // so the arc alone bounds the result.
    line->Line({0, 0, 10 * mm}, {50 * mm, 0, 35 * mm});
    auto cross = doc->AddFeature("JMCrossCurveAssocFunc", 1, 1);
    auto crossArgs = std::make_unique<ArgTable>(5);
    crossArgs->Set(0, static_cast<IJFeature*>(cross.Get()), IJFeature::iid);
    crossArgs->List(2, {{static_cast<IJProfile*>(arc.Get()), IJProfile::iid, 0}});
    crossArgs->List(3, {{static_cast<IJProfile*>(line.Get()), IJProfile::iid, 0}});
    cross->SetRecompute("JMCrossCurveAssocFunc", std::move(crossArgs));
    r = Timed(&ms, [&] { return doc->Recompute(cross.Get()); });
    // The curve is (40 cos t, 40 sin t, 10 + 20 cos t) for t from 0 to pi / 2, from (40, 0, 30) to
    // (0, 40, 10). Its length is the integral of sqrt(1600 + 400 sin^2 t).
    ok &= ReportCurve("cross curve", r, 1, 66.591672, ms);
    if (r.resultEntity) ok &= SaveBody(outDir, "cross-curve", r.resultEntity);
    return ok ? 0 : 1;
}
