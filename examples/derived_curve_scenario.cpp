// Scenario of the example host: derived curves (drawn in metres at
// millimetre size, printed in millimetres).
//  - a stadium boss (sides of 20, ends of radius 5, 10 high): its four top
//    edges joined into a wire of 4 edges and merged into one closed edge,
//    both 40 + 10 pi = 71.416;
//  - the sides grown to 30 upstream: both regenerate to 91.416, the merged
//    edge keeps its name (its stored path finds it) and its direction.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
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

constexpr double kDcxMm = 1e-3;
constexpr double kDcxPi = 3.14159265358979323846;
constexpr int kDcxInputs = 10;

// Sums the edge lengths in metres by measuring each edge's curve over the edge's own interval. An
// edge for which one of the three calls fails adds nothing, so it shows up as a length that is too
// short.
double DcxLength(int body) {
    double total = 0;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_tag_t curve = 0;
        GM_interval_t iv{};
        double length = 0;
        if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &iv) == GM_ERR_OK &&
            GM_CURVE_find_length(curve, iv, &length) == GM_ERR_OK)
            total += length;
    }
    return total;
}

double DcxHeight(int vertex) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return sf.position.coord[2];
}

// Returns the byte form of the entity's persistent path within the body, or an empty vector on
// failure. The test is against S_OK, so other success codes count as failure too.
std::vector<std::uint8_t> DcxPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> out;
    if (NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1) != S_OK) return out;
    int length = 0;
    unsigned char* bytes = nullptr;
    // The bytes are copied into the vector first, because the service's buffer and the path are
    // both freed before the return.
    if (NmGetPathBytes(path, &length, &bytes) == S_OK) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

bool DcxReport(const char* what, const RecomputeResult& r, std::size_t edgesExpected, double lengthMm) {
    const std::size_t edges = AskTags(GM_BODY_ask_edges, r.resultEntity).size();
    const double length = DcxLength(r.resultEntity) / kDcxMm;
    std::printf("  %s: status 0x%08x, feature error %d, %zu edges, %.3f mm (expected %.3f)\n", what,
                static_cast<unsigned>(r.status), r.featureError, edges, length, lengthMm);
    // The tolerance is half a unit of the third decimal, the last one printed.
    return SUCCEEDED(r.status) && r.featureError == 0 && edges == edgesExpected &&
           std::fabs(length - lengthMm) < 5e-4;
}

}  // namespace

int RunDerivedCurveScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("QXDerivedCurveAssocFunction")) {
        std::printf("derived curves are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double mm = kDcxMm, r5 = 5 * mm;
    bool ok = true;
    std::printf("derived curves:\n");

    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Line({0, 0, 0}, {20 * mm, 0, 0});
    // The keys of the bottom line, right arc and top line are kept because these three are
    // reshaped later. The left arc stays where it is, so its key is not needed.
    const int bottom = profile->LastKey();
    profile->Arc({20 * mm, 0, 0}, {20 * mm, 2 * r5, 0}, {20 * mm, r5, 0});
    const int right = profile->LastKey();
    profile->Line({20 * mm, 2 * r5, 0}, {0, 2 * r5, 0});
    const int top = profile->LastKey();
    profile->Arc({0, 2 * r5, 0}, {0, 0, 0}, {0, r5, 0});
    auto boss = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10 * mm);
        boss->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    RecomputeResult r = doc->Recompute(boss.Get());
    if (FAILED(r.status)) return 1;
    const int part = doc->Part()->Body();
    // One picked element per top edge, each a stored path into the part.
    std::vector<ComPtr<HostSelection>> picks;
    // The references hold raw interface pointers; the smart pointers in picks keep the selections
    // alive while both curve features use them.
    std::vector<ArgTable::Ref> picked;
    for (int e : AskTags(GM_BODY_ask_edges, part)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        // Both ends must lie at z = 10 mm. Bottom edges fail at both ends and upright edges at
        // one, which leaves the four top edges.
        if (std::fabs(DcxHeight(v[0]) - 10 * mm) > 1e-9 || std::fabs(DcxHeight(v[1]) - 10 * mm) > 1e-9) continue;
        auto s = doc->AddSelection({});
        // The pick is stored as a path and not as an edge tag, so that it can be found again after
        // the boss has been regenerated.
        s->SetPath(DcxPath(doc.Get(), e, part));
        s->SetOwningFeature(static_cast<IJFeature*>(boss.Get()));
        picks.push_back(s);
        picked.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
    }
    std::vector<ComPtr<HostFeature>> features;
    // Mode 1 joins the picked edges and keeps all four; mode 2 merges them into one. Merging must
    // not change the length, so both expect the same value.
    for (double mode : {1.0, 2.0}) {
        auto f = doc->AddFeature("DerivedCurve", 1, 1);
        auto args = std::make_unique<ArgTable>(kDcxInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(3, picked);
        args->Value(4, mode);
        f->SetRecompute("QXDerivedCurveAssocFunction", std::move(args));
        // Slot 0 refers back to the feature that has just taken over the table. Dropping that hold
        // keeps the two from holding each other alive.
        f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
        r = doc->Recompute(f.Get());
        ok &= DcxReport(mode == 1 ? "stadium top edges joined" : "stadium top edges merged", r, mode == 1 ? 4 : 1,
                        40 + 10 * kDcxPi);
        features.push_back(f);
    }
    // Index 1 is the feature of mode 2, by the order of the loop above.
    HostFeature* merged = features[1].Get();
    const int mergedWire = merged->ResultBody();
    const std::vector<int> mergedEdges = AskTags(GM_BODY_ask_edges, mergedWire);
    // The path is taken before the sides grow, so that the old name can be tried on the new wire
    // later. Without an edge it stays empty, as front() needs at least one.
    const std::vector<std::uint8_t> edgePath =
        mergedEdges.empty() ? std::vector<std::uint8_t>{} : DcxPath(doc.Get(), mergedEdges.front(), mergedWire);
    std::vector<std::int32_t> records;
    // Copied out now for comparison with the values after the recompute.
    for (int i = 0; i < merged->PersistentPairs().count; ++i) records.push_back(merged->PersistentPairs().data[i].second);

    // The sides grown to 30: the boss regenerates, then both curves.
    const double s = 30 * mm;
    // The bottom line's end, both ends of the right arc and the top line's start move together to
    // x = 30 mm, so the loop stays closed and its left end does not move.
    ok &= profile->Reshape(bottom, {0, 0, 0}, {s, 0, 0});
    ok &= profile->Reshape(right, {s, 0, 0}, {s, 2 * r5, 0}, {s, r5, 0});
    ok &= profile->Reshape(top, {s, 2 * r5, 0}, {0, 2 * r5, 0});
    // The boss comes first, because the picks of both curves are resolved in its new edges.
    if (FAILED(doc->Regenerate(boss.Get()).status)) return 1;
    r = doc->Recompute(features[0].Get());
    // Only the straight sides grow, by 10 each; the round ends still add 10 pi.
    ok &= DcxReport("joined, sides grown to 30", r, 4, 60 + 10 * kDcxPi);
    r = doc->Recompute(merged);
    ok &= DcxReport("merged, sides grown to 30", r, 1, 60 + 10 * kDcxPi);
    NmPath* path = nullptr;
    TAG_LIST bodies, found;
    // The search is limited to the newly computed wire.
    bodies.Add(r.resultEntity);
    // If the path does not load, the found list stays empty and the check below fails.
    if (NmLoadPath(static_cast<int>(edgePath.size()), edgePath.data(), doc->Domain(), &path, 0, 0) == S_OK) {
        NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
    }
    // No match would mean a lost name, and several an ambiguous one.
    const bool resolved = found.Count() == 1;
    std::printf("    stored path of the merged edge resolves: %s\n", resolved ? "yes" : "no");
    ok &= resolved;
    std::vector<std::int32_t> after;
    for (int i = 0; i < merged->PersistentPairs().count; ++i) after.push_back(merged->PersistentPairs().data[i].second);
    // Two empty lists would compare equal, so at least one record is required. The order of the
    // records counts too.
    const bool kept = !records.empty() && after == records;
    std::printf("    direction kept against every picked edge: %s\n", kept ? "yes" : "no");
    ok &= kept;
    if (r.resultEntity) ok &= SaveBody(outDir, "derived-curve", r.resultEntity);
    ok &= SaveBody(outDir, "derived-curve-part", doc->Part()->Body());

    // Clearing the recompute lets go of the input tables. The boss had no Unhold, so its table
    // refers back to it until this point.
    for (auto& f : features) f->SetRecompute("", nullptr);
    boss->SetRecompute("", nullptr);
    return ok ? 0 : 1;
}
