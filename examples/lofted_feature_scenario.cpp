// Scenario of the example host: lofted features on a 40 x 40 x 10 block. A
// lofted protrusion from the block's top loop (its edges picked on the body)
// to a square of side 20 at 30 above adds the frustum h/3 (a² + b² + ab) =
// 28000 (44000 in all); a lofted cutout between two squares through the
// block, side 30 on its bottom and side 10 at z = 10, removes 10/3 (900 +
// 100 + 300) = 4333.333 (39666.667 left). Each step prints status, feature
// error, faces and volume; the part is written as STEP and as a drawing.
// A guided loft on a second block: a rectangle (radii 20 to 30, 10 high) on
// the block's top turned a quarter about the z axis, steered by four arcs
// through its corners that reach past both ends and are trimmed to them,
// adds the quarter ring of Pappus's volume 10 x 10 x (pi / 2) x 25 =
// 3926.991 (19926.991 in all).
// Then a lofted protrusion from the same top loop to a circle of radius 10
// at 30 above (four quarter arcs; 42344.123, 10 faces) is referenced by
// stored paths to its four lateral faces; the circle grows to radius 14 and
// the part regenerates (48241.064, 10 faces): every path resolves to the
// face lofted from the same square edge, with the name it had.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// A block 40 x 40 x 10 made by an extrusion, as the part's first feature.
RecomputeResult makeBlock(HostDocument* doc, ComPtr<HostProfile>& base, ComPtr<HostFeature>& block) {
    base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    base->Rectangle(40 * kMm, 40 * kMm);
    block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    return doc->Recompute(block.Get());
}

void report(const char* what, const RecomputeResult& r, int body) {
    double volume = 0;
    GM_TEST_ask_mass(body, &volume);
    volume = ToMm3(volume);
    std::printf("%s: status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what, static_cast<unsigned>(r.status),
                r.featureError, AskTags(GM_BODY_ask_faces, body).size(), volume);
}

ComPtr<HostProfile> square(HostDocument* doc, double side, double x, double y, double z) {
    auto p = doc->AddProfile(MakePlaneRecord(MmPoint(x, y, z), {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(side * kMm, side * kMm);
    return p;
}

// A lofted feature over two sections with open ends and no conditions.
ComPtr<HostFeature> loft(HostDocument* doc, const char* function, int type, ArgTable::Ref a, ArgTable::Ref b) {
    auto f = doc->AddFeature("Loft", type, 30);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {a, b}).List(3, {});
    args->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
    args->List(17, {});
    f->SetRecompute(function, std::move(args));
    return f;
}

// The edges of the block's top loop (z = 10).
std::vector<int> topLoop(int body) {
    std::vector<int> top;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_tag_t v[2] = {0, 0};
        GM_POINT_sf_t a{}, b{};
        GM_tag_t pa = 0, pb = 0;
        GM_EDGE_ask_vertices(e, v);
        GM_VERTEX_ask_point(v[0], &pa);
        GM_VERTEX_ask_point(v[1], &pb);
        GM_POINT_ask(pa, &a);
        GM_POINT_ask(pb, &b);
        if (std::fabs(a.position.coord[2] - 10 * kMm) < 1e-9 && std::fabs(b.position.coord[2] - 10 * kMm) < 1e-9)
            top.push_back(e);
    }
    return top;
}

// A circle around (20, 20) at height z (millimetres) as four quarter arcs (keys 1 to 4)
// from the (-, -) diagonal, counter-clockwise; with keys given, reshaped.
void circleArcs(HostProfile* p, double radius, double z, bool reshape) {
    const double c = 20 * kMm, d = radius * kMm / std::sqrt(2.0);
    z *= kMm;
    const tagGPosition corner[4] = {{c - d, c - d, z}, {c + d, c - d, z}, {c + d, c + d, z}, {c - d, c + d, z}};
    for (int k = 0; k < 4; ++k) {
        if (reshape)
            p->Reshape(k + 1, corner[k], corner[(k + 1) % 4], {c, c, z});
        else
            p->Arc(corner[k], corner[(k + 1) % 4], {c, c, z}, k + 1);
    }
}

int firstNameId(int entity) {
    int id = NmNoNameId, n = 0;
    NmAskNameIds(entity, &id, 1, 1, nullptr, &n);
    return n > 0 ? id : NmNoNameId;
}

// The side of (20, 20) a face's middle lies on: 0 -y, 1 +x, 2 +y, 3 -x.
int sideOf(int face) {
    GM_uvbox_t box{};
    GM_FACE_find_uvbox(face, &box);
    GM_tag_t surf = 0;
    GM_FACE_ask_surf(face, &surf);
    GM_vector_t p{};
    GM_SURF_eval(surf, GM_uv_t{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}}, 0, 0, 0, &p);
    const double dx = p.coord[0] - 20 * kMm, dy = p.coord[1] - 20 * kMm;
    if (std::fabs(dy) >= std::fabs(dx)) return dy < 0 ? 0 : 2;
    return dx > 0 ? 1 : 3;
}

// The lateral faces of the protrusion (between z = 10 and 40), by side.
std::map<int, int> lateralFaces(int body) {
    std::map<int, int> bySide;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t box{};
        GM_TOPOL_find_box(f, &box);
        if (std::fabs(box.coord[2] - 10 * kMm) < 1e-6 && std::fabs(box.coord[5] - 40 * kMm) < 1e-6)
            bySide[sideOf(f)] = f;
    }
    return bySide;
}

int RunLoftedNamesScenario(const std::string& outDir) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    base->Rectangle(40 * kMm, 40 * kMm);
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(block.Get());
    if (FAILED(r.status)) return 1;
    auto loop = doc->AddSelection(topLoop(doc->Part()->Body()));
    loop->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
    auto circle = doc->AddProfile(MakePlaneRecord(MmPoint(20, 20, 40), {0, 0, 1}, {1, 0, 0}));
    circleArcs(circle.Get(), 10, 40, false);
    auto protrusion = loft(doc.Get(), "JMLoftedProtrusionFunction", 19,
                           {static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0},
                           {static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0});
    r = doc->Recompute(protrusion.Get());
    report("loft: lofted protrusion from the top loop to a circle of radius 10", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    // a stored path to each lateral face, and its name
    std::map<int, std::pair<ComPtr<HostSelection>, int>> paths;
    for (const auto& [side, face] : lateralFaces(doc->Part()->Body())) {
        NmPath* path = nullptr;
        int length = 0;
        unsigned char* bytes = nullptr;
        if (FAILED(NmCreateEntityPath(face, doc->Part()->Body(), doc->Domain(), &path, nullptr, 1)) ||
            FAILED(NmGetPathBytes(path, &length, &bytes)))
            return 1;
        auto selection = doc->AddSelection({});
        selection->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
        NmFreePathBytes(bytes);
        NmFreePath(path);
        paths[side] = {selection, firstNameId(face)};
    }
    circleArcs(circle.Get(), 14, 40, true);
    r = doc->Regenerate(protrusion.Get());
    report("loft: the circle's radius changed to 14, part regenerated", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    const std::map<int, int> after = lateralFaces(doc->Part()->Body());
    int resolved = 0;
    for (const auto& [side, entry] : paths) {
        TAG_LIST found;
        entry.first->GetEntities(&found, nullptr, 0);
        const auto it = after.find(side);
        if (found.Count() == 1 && it != after.end() && found[0] == it->second && firstNameId(it->second) == entry.second)
            ++resolved;
    }
    std::printf("loft: %d of %zu lateral face paths resolve to the face of the same square edge, names kept\n", resolved,
                paths.size());
    SaveBody(outDir, "lofted_names", doc->Part()->Body());
    return resolved == int(paths.size()) && !paths.empty() ? 0 : 1;
}

}  // namespace

int RunLoftedFeatureScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMLoftedProtrusionFunction")) {
        std::printf("JMLoftedProtrusionFunction is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    base->Rectangle(40 * kMm, 40 * kMm);
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(block.Get());
    report("loft: block", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;

    std::vector<int> top;
    for (int e : AskTags(GM_BODY_ask_edges, doc->Part()->Body())) {
        GM_tag_t v[2] = {0, 0};
        GM_POINT_sf_t a{}, b{};
        GM_tag_t pa = 0, pb = 0;
        GM_EDGE_ask_vertices(e, v);
        GM_VERTEX_ask_point(v[0], &pa);
        GM_VERTEX_ask_point(v[1], &pb);
        GM_POINT_ask(pa, &a);
        GM_POINT_ask(pb, &b);
        if (std::fabs(a.position.coord[2] - 10 * kMm) < 1e-9 && std::fabs(b.position.coord[2] - 10 * kMm) < 1e-9)
            top.push_back(e);
    }
    auto loop = doc->AddSelection(top);
    loop->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
    auto upper = square(doc.Get(), 20, 10, 10, 40);
    auto protrusion = loft(doc.Get(), "JMLoftedProtrusionFunction", 19,
                           {static_cast<IJTopoProxy*>(loop.Get()), IJTopoProxy::iid, 0},
                           {static_cast<IJProfile*>(upper.Get()), IJProfile::iid, 0});
    r = doc->Recompute(protrusion.Get());
    report("loft: lofted protrusion from the top loop", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;

    auto bottom = square(doc.Get(), 30, 5, 5, 0), inner = square(doc.Get(), 10, 15, 15, 10);
    auto cutout = loft(doc.Get(), "JMLoftedCutoutFunction", 20,
                       {static_cast<IJProfile*>(bottom.Get()), IJProfile::iid, 0},
                       {static_cast<IJProfile*>(inner.Get()), IJProfile::iid, 0});
    r = doc->Recompute(cutout.Get());
    report("loft: lofted cutout between two squares", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    SaveBody(outDir, "lofted_feature", doc->Part()->Body());

    // A picked corner as the lower section: a point, lofted to a square of
    // side 20 at 30 above as a body of its own (no target): a pyramid.
    ComPtr<HostDocument> cornerDoc = HostDocument::Create();
    ComPtr<HostProfile> cornerBase;
    ComPtr<HostFeature> cornerBlock;
    if (!cornerDoc || FAILED(makeBlock(cornerDoc.Get(), cornerBase, cornerBlock).status)) return 1;
    int corner = 0;
    for (int v : AskTags(GM_BODY_ask_vertices, cornerDoc->Part()->Body())) {
        GM_tag_t point = 0;
        GM_POINT_sf_t at{};
        GM_VERTEX_ask_point(v, &point);
        GM_POINT_ask(point, &at);
        if (std::fabs(at.position.coord[0]) + std::fabs(at.position.coord[1]) + std::fabs(at.position.coord[2] - 10 * kMm) <
            1e-9)
            corner = v;
    }
    auto apex = cornerDoc->AddSelection({corner});
    apex->SetOwningFeature(static_cast<IJFeature*>(cornerBlock.Get()));
    auto over = square(cornerDoc.Get(), 20, 10, 10, 40);
    auto pyramid = cornerDoc->AddFeature("Loft", 19, 30);
    auto pyramidArgs = std::make_unique<ArgTable>(21);
    pyramidArgs->Set(0, static_cast<IJFeature*>(pyramid.Get()), IJFeature::iid);
    pyramidArgs
        ->List(2, {{static_cast<IJTopoProxy*>(apex.Get()), IJTopoProxy::iid, 0},
                   {static_cast<IJProfile*>(over.Get()), IJProfile::iid, 0}})
        .List(3, {});
    pyramidArgs->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
    pyramidArgs->List(17, {});
    pyramid->SetRecompute("JMLoftedProtrusionFunction", std::move(pyramidArgs));
    r = cornerDoc->Recompute(pyramid.Get());
    report("loft: pyramid from a picked corner to a square", r, r.resultEntity);
    if (FAILED(r.status)) return 1;
    return RunLoftedNamesScenario(outDir);
}

int RunGuidedLoftScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMLoftedProtrusionFunction")) return 0;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ComPtr<HostProfile> base;
    ComPtr<HostFeature> block;
    RecomputeResult r = makeBlock(doc.Get(), base, block);
    report("guided loft: block", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    const double r1 = 20 * kMm, r2 = 30 * kMm, z0 = 10 * kMm, h = 10 * kMm;
    auto start = doc->AddProfile(MakePlaneRecord({r1, 0, z0}, {0, -1, 0}, {1, 0, 0}));
    start->Rectangle(r2 - r1, h);
    auto end = doc->AddProfile(MakePlaneRecord({0, r1, z0}, {1, 0, 0}, {0, 1, 0}));
    end->Rectangle(r2 - r1, h);
    std::vector<ComPtr<HostProfile>> arcs;
    std::vector<ArgTable::Ref> guides;
    const double from = -15 * M_PI / 180, to = 105 * M_PI / 180;
    for (double rr : {r1, r2})
        for (double z : {z0, z0 + h}) {
            auto arc = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
            arc->Arc({rr * std::cos(from), rr * std::sin(from), z}, {rr * std::cos(to), rr * std::sin(to), z}, {0, 0, z});
            guides.push_back({static_cast<IJProfile*>(arc.Get()), IJProfile::iid, 0});
            arcs.push_back(arc);
        }
    auto f = doc->AddFeature("Loft", 19, 30);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(start.Get()), IJProfile::iid, 0},
                   {static_cast<IJProfile*>(end.Get()), IJProfile::iid, 0}})
        .List(3, {});
    args->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
    args->List(17, guides);
    f->SetRecompute("JMLoftedProtrusionFunction", std::move(args));
    r = doc->Recompute(f.Get());
    report("guided loft: quarter turn along four trimmed arcs", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    SaveBody(outDir, "guided_loft", doc->Part()->Body());
    return 0;
}
