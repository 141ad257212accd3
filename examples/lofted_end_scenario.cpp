// Scenario of the example host: a lofted protrusion with end conditions. On
// a 40 x 40 x 10 block, a loft from the block's top square to a square of
// side 20 at 30 above, with derivatives along the section normals at the
// start (20) and the plane normal at the end (144): the loft leaves the block
// flush with its walls and arrives upright at the upper square, so it holds
// more than the frustum's 28000. Prints status, feature error, faces and
// volume; the part is written as STEP and as a drawing.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cstdio>
#include <memory>

using namespace tbhost;

namespace {

void reportEnd(const char* what, const RecomputeResult& r, int body) {
    double volume = 0;
    GM_TEST_ask_mass(body, &volume);
    volume = ToMm3(volume);
    std::printf("%s: status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what, static_cast<unsigned>(r.status),
                r.featureError, AskTags(GM_BODY_ask_faces, body).size(), volume);
}

ComPtr<HostProfile> squareAt(HostDocument* doc, double side, double x, double y, double z) {
    auto p = doc->AddProfile(MakePlaneRecord(MmPoint(x, y, z), {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(side * kMm, side * kMm);
    return p;
}

}  // namespace

int RunLoftedEndScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMLoftedProtrusionFunction")) {
        std::printf("JMLoftedProtrusionFunction is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto base = squareAt(doc.Get(), 40, 0, 0, 0);
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(block.Get());
    reportEnd("loft ends: block", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;

    auto lower = squareAt(doc.Get(), 40, 0, 0, 10), upper = squareAt(doc.Get(), 20, 10, 10, 40);
    auto f = doc->AddFeature("Loft", 19, 30);
    auto in = std::make_unique<ArgTable>(21);
    in->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    in->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    in->List(2, {{static_cast<IJProfile*>(lower.Get()), IJProfile::iid, 0},
                 {static_cast<IJProfile*>(upper.Get()), IJProfile::iid, 0}});
    in->List(3, {});
    in->Value(5, 0).Value(8, 0).Value(11, 20).Value(14, 144);
    in->List(17, {});
    f->SetRecompute("JMLoftedProtrusionFunction", std::move(in));
    r = doc->Recompute(f.Get());
    reportEnd("loft ends: lofted protrusion, derivatives at the start, plane normal at the end", r,
              doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    SaveBody(outDir, "lofted_end_conditions", doc->Part()->Body());
    return 0;
}
