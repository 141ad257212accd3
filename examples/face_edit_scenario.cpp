// Scenario of the example host: direct face edits on a 40 x 30 x 10 mm block
// (drawn in metres) with a through-all hole r = 3 at (20, 15): the top face
// offset up 5, the hole moved 5 along x, the hole wall offset 1 (radius 2),
// and the x = 40 face turned 10 deg about its bottom edge, each face picked
// by a stored path. The block is then regenerated 20 high and every feature
// recomputed: the edits follow their faces, which keep their name ids.
// Sizes and figures below are in millimetres.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Edit {
    const char* what;
    ComPtr<HostFeature> feature;
    double volume;       // mm³ expected with the block 10 high
    double regenerated;  // mm³ expected with the block 20 high
};

// The body's volume in mm³.
double Volume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

// The face of the body whose centre is nearest the point (in millimetres).
int FaceAt(int body, double x, double y, double z) {
    x *= kMm, y *= kMm, z *= kMm;
    int best = 0;
    double bestD = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        o.m_of_i = GM_MASS_m_of_i_no;
        double a = 0, m = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &f, 0.999, &o, &a, &m, &c, nullptr, nullptr);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

int FirstNameId(int entity) {
    int id[4] = {0};
    int n = 0;
    NmAskNameIds(entity, id, 4, 1, nullptr, &n);
    return id[0];
}

// A selection holding the stored path of one face.
ComPtr<HostSelection> StoredPath(HostDocument* doc, int face) {
    ComPtr<HostSelection> s = doc->AddSelection({});
    const int body = doc->Part()->Body();
    NmPath* compound = nullptr;
    NmCreateCompoundPath(&compound);
    NmPath* path = nullptr;
    if (FAILED(NmCreateEntityPath(face, body, doc->Domain(), &path, nullptr, 0))) {
        NmFreePath(compound);
        return ComPtr<HostSelection>();
    }
    NmAddToCompoundPath(compound, path);
    NmFreePath(path);
    unsigned char* bytes = nullptr;
    int length = 0;
    NmGetPathBytes(compound, &length, &bytes);
    s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(compound);
    return s;
}

// Recomputes the feature and reports the part body after it.
bool Report(const char* what, HostDocument* doc, HostFeature* feature, double expected) {
    const RecomputeResult r = doc->Recompute(feature);
    const int body = doc->Part()->Body();
    const double v = Volume(body);
    std::printf("  %-40s status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what,
                static_cast<unsigned>(r.status), r.featureError, AskTags(GM_BODY_ask_faces, body).size(), v);
    return SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3;
}

}  // namespace

int RunFaceEditScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("QXMoveFaceAssocFunction")) {
        std::printf("the face edits are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;

    // B: the block and its through-all hole.
    ComPtr<HostProfile> outline = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    outline->Line(MmPoint(0, 0, 0), MmPoint(40, 0, 0)).Line(MmPoint(40, 0, 0), MmPoint(40, 30, 0));
    outline->Line(MmPoint(40, 30, 0), MmPoint(0, 30, 0)).Line(MmPoint(0, 30, 0), MmPoint(0, 0, 0));
    ComPtr<HostFeature> block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, block->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJProfile*>(outline.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 10.0 * kMm);
    IJValue* height = blockArgs->ValueAt(6);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    ComPtr<HostProfile> circle = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
    circle->Arc(MmPoint(23, 15, 10), MmPoint(17, 15, 10), MmPoint(20, 15, 10))
        .Arc(MmPoint(17, 15, 10), MmPoint(23, 15, 10), MmPoint(20, 15, 10));
    ComPtr<HostFeature> hole = doc->AddFeature("Hole", 1, 13);
    auto target = doc->AddPartTarget();
    auto holeArgs = std::make_unique<ArgTable>(21);
    holeArgs->Set(0, hole->GetUnknown(), IJFeature::iid)
        .Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid)
        .List(2, {{static_cast<IJProfileObject*>(circle.Get()), IJProfileObject::iid}})
        .Value(3, 16)
        .Value(4, 1);
    hole->SetRecompute("JMCutoutFunction", std::move(holeArgs));
    std::printf("face edits on a block with a hole:\n");
    if (!Report("block 40 x 30 x 10", doc.Get(), block.Get(), 12000)) return 1;
    if (!Report("through-all hole r = 3", doc.Get(), hole.Get(), 12000 - 90 * kPi)) return 1;

    // the inputs' tables hold their objects
    std::vector<ComPtr<HostPoint>> points;
    auto point = [&](double x, double y, double z) {
        points.push_back(doc->AddPoint(MmPoint(x, y, z)));
        return static_cast<IJPoint*>(points.back().Get());
    };
    // Each edit picks its face by a stored path when it is first computed.
    std::vector<Edit> edits;
    auto run = [&](const char* what, const char* function, int count, double x, double y, double z,
                   const std::function<void(ArgTable&)>& inputs, double volume, double regenerated) {
        ComPtr<HostFeature> f = doc->AddFeature(what, 1, 1);
        auto sel = StoredPath(doc.Get(), FaceAt(doc->Part()->Body(), x, y, z));
        if (!sel) return false;
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, f->GetUnknown(), IJFeature::iid)
            .Set(1, block->GetUnknown(), IJFeature::iid)
            .Set(2, static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid);
        inputs(*args);
        f->SetRecompute(function, std::move(args));
        edits.push_back({what, f, volume, regenerated});
        return Report(what, doc.Get(), f.Get(), volume);
    };
    const double hole15 = 9 * kPi * 15, wall15 = 4 * kPi * 15;
    const double wedge15 = 0.5 * 15 * 15 * std::tan(10 * kPi / 180) * 30;
    const double wedge25 = 0.5 * 25 * 25 * std::tan(10 * kPi / 180) * 30;
    if (!run("top face offset +5", "QXFaceOffsetAssocFunction", 15, 20, 15, 10,
             [](ArgTable& a) { a.Value(4, 20).Value(5, 5.0 * kMm).Value(9, 0); }, 18000 - hole15,
             30000 - 9 * kPi * 25))
        return 1;
    if (!run("hole moved +5 in x", "QXMoveFaceAssocFunction", 20, 20, 15, 7.5,
             [&](ArgTable& a) {
                 a.Set(3, point(20, 15, 0), IJPoint::iid)
                     .Set(10, point(0, 0, 0), IJPoint::iid)
                     .Set(11, point(1, 0, 0), IJPoint::iid)
                     .Value(6, 5.0 * kMm)
                     .Value(7, 186)
                     .Value(8, 1)
                     .Value(9, 5)
                     .Value(12, 7);
             },
             18000 - hole15, 30000 - 9 * kPi * 25))
        return 1;
    if (!run("hole wall offset 1 (r = 2)", "QXFaceOffsetAssocFunction", 15, 25, 15, 7.5,
             [](ArgTable& a) { a.Value(4, 20).Value(5, 1.0 * kMm).Value(9, 0); }, 18000 - wall15,
             30000 - 4 * kPi * 25))
        return 1;
    if (!run("x = 40 face turned +10 deg", "QXFaceRotateAssocFunction", 15, 40, 15, 7.5,
             [&](ArgTable& a) {
                 a.Set(3, point(40, 0, 0), IJPoint::iid)
                     .Set(4, point(40, 30, 0), IJPoint::iid)
                     .Value(6, 10 * kPi / 180)
                     .Value(7, 186)
                     .Value(8, 1)
                     .Value(9, 5);
             },
             18000 - wall15 + wedge15, 30000 - 4 * kPi * 25 + wedge25))
        return 1;

    const int holeName = FirstNameId(FaceAt(doc->Part()->Body(), 25, 15, 7.5));
    // The block 20 high: every feature again, in order.
    std::printf("block height 20:\n");
    height->SetValue(20.0 * kMm);
    circle->Translate(tagGVector{0, 0, 10 * kMm});  // the hole's sketch lies on the top face
    if (FAILED(doc->Regenerate(block.Get()).status) || FAILED(doc->Recompute(hole.Get()).status)) return 1;
    for (const Edit& e : edits)
        if (!Report(e.what, doc.Get(), e.feature.Get(), e.regenerated)) return 1;
    const int movedHole = FaceAt(doc->Part()->Body(), 25, 15, 12.5);
    const bool kept = FirstNameId(movedHole) == holeName && holeName != 0;
    std::printf("  the moved hole face kept its name id: %s\n", kept ? "yes" : "no");
    if (!kept) return 1;
    return SaveBody(outDir, "face-edits", doc->Part()->Body()) ? 0 : 1;
}
