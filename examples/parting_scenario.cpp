// Scenario of the example host: the parting split and the loft-based
// surface, drawn in metres, figures in millimetres. Three imported bodies
// (a sphere R 20, a torus R 30 r 10 and a cylinder r 10 x 40 lying along x)
// are split at the parting line of the xy plane's normal; the sphere's
// split is regenerated. Two circles, r 10 at z 0 and r 20 at z 30, are
// lofted into a loft-based surface. Parting surfaces run 10 out from a
// sphere's equator, a rounded plate's and a block's bottom outlines; a
// sphere made by a revolve is split, given its parting surface and
// regenerated at R 25; an elliptic parting line gets its strip 10 out
// along a fitted offset. Each feature's status, feature error, faces,
// parting edges and areas are printed with the figures expected.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <featsvc/fs_helpers.h>
#include <gmkernel/gm_silhouette.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Metres in one millimetre. Coordinates and sizes are multiplied by it on the way in (10 * kPartMm
// is 0.01 m); measured lengths are divided by it once and areas twice, so the printed figures are
// in mm and mm².
constexpr double kPartMm = 1e-3;
constexpr double kPartPi = 3.14159265358979323846;
constexpr int kPartLoftBasedType = 109;

using PartVertexProxyFn = HRESULT (*)(IUnknown*, int, int, IUnknown**);
using PartVertexMapFn = HRESULT (*)(IUnknown*, int, IUnknown**, IUnknown**, IUnknown**);

// The edges of the body that carry the no-merge mark.
std::vector<int> PartingEdges(int body) {
    GM_tag_t def = 0;
    std::vector<int> out;
    // With no definition under this name there is no mark to look for, so the result is empty.
    // ReportSplit then fails on the edge count when it expects parting edges.
    if (GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", &def) != GM_ERR_OK || !def) return out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_tag_t attrib = 0;
        if (GM_ENTITY_ask_first_attrib(e, def, &attrib) == GM_ERR_OK && attrib) out.push_back(e);
    }
    return out;
}

// Their lengths in millimetres, shortest first.
std::vector<double> PartingEdgeLengths(int body) {
    std::vector<double> out;
    // BodyVolume is used here as the general measure of an entity: for an edge it yields a length
    // in metres, for a face (further down) an area in square metres. Hence the single division
    // here and the division by kPartMm squared there.
    for (int e : PartingEdges(body)) out.push_back(BodyVolume(e) / kPartMm);
    std::sort(out.begin(), out.end());
    return out;
}

// Compares a split's result with the expected figures and prints both. The edges argument must be
// in ascending order, because the measured lengths come sorted and are compared index by index; a
// torus is given as 125.664, 251.327. A body of 0 counts as no faces and no edges.
bool ReportSplit(const char* name, const RecomputeResult& r, int body, int faces, const std::vector<double>& edges,
                 double ms) {
    const int n = body ? BodyFaceCount(body) : 0;
    const std::vector<double> lengths = body ? PartingEdgeLengths(body) : std::vector<double>{};
    bool ok = SUCCEEDED(r.status) && r.featureError == 0 && n == faces && lengths.size() == edges.size();
    // The sizes were compared just above, and a mismatch leaves ok false, so lengths[i] stays in
    // range. The 2e-3 mm margin leaves room for expected values rounded to three decimals: 2 pi 20
    // is 125.66371, given as 125.664.
    for (size_t i = 0; ok && i < edges.size(); ++i) ok = std::fabs(lengths[i] - edges[i]) < 2e-3;
    std::string got, want;
    char buf[32];
    // The comma expression first formats into buf and then yields buf, whose text is appended
    // before the next pass overwrites it.
    for (double l : lengths) got += (std::snprintf(buf, sizeof buf, " %.3f", l), buf);
    for (double l : edges) want += (std::snprintf(buf, sizeof buf, " %.3f", l), buf);
    std::printf("%-26s status 0x%08x, feature error %3d, %2d faces, parting edges%s (expected %d faces, edges%s), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, got.c_str(), faces, want.c_str(), ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// An imported body as the part's body, named by a "Body" feature, split
// at the parting line of the xy plane's normal.
bool SplitImported(const char* name, int (*make)(int*), int faces, const std::vector<double>& edges,
                   bool regenerate, const std::string& outDir, const char* file) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    // The document's partition is made current before make runs, so that the body is built there
    // and can be set as the part's body.
    GM_PARTITION_set_current(doc->Partition());
    const int body = make(nullptr);
    if (!body) return false;
    doc->Part()->SetBody(body);
    auto owner = doc->AddFeature("Body", 1, 1);
    // This body comes from the kernel and not from a recompute, so it has no names yet. They are
    // given by hand under the id of the "Body" feature, before the selection and the split that
    // refer to that feature. A negative return from the naming is a failure.
    int id = 0;
    if (FAILED(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id)) ||
        NmNameResultBody(doc->Domain(), body, id, 1, 1) < 0)
        return false;
    auto picked = doc->AddSelection({body});
    picked->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    auto split = doc->AddFeature("PartingSplit", 0, 1);
    // Slot 0 holds the feature itself, slot 1 the feature that owns the body, slot 2 the plane
    // whose normal is the parting direction and slot 3 the picked body. The owner in slot 1 is the
    // same one set on the selection.
    auto args = std::make_unique<ArgTable>(8);
    args->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJFeature*>(owner.Get()), IJFeature::iid);
    args->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    args->List(3, {{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0}});
    split->SetRecompute("JMPartingSplitAssocFunc", std::move(args));
    double ms = 0.0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(split.Get()); });
    bool ok = ReportSplit(name, r, doc->Part()->Body(), faces, edges, ms);
    if (regenerate) {
        // The regenerated split is held to the same face count and edge lengths as the first one,
        // so a second run that added or lost an edge would be reported.
        r = Timed(&ms, [&] { return doc->Regenerate(split.Get()); });
        ok &= ReportSplit("  regenerated", r, doc->Part()->Body(), faces, edges, ms);
    }
    // The &= does not short-circuit, so the body is still written out after a failed check and can
    // be looked at.
    ok &= SaveBody(outDir, file, doc->Part()->Body());
    return ok;
}

// The unnamed parameter is there only to fit the function pointer type that SplitImported takes;
// it passes nullptr. A return of 0 means the body could not be made.
int MakeSphere(int*) {
    GM_tag_t b = 0;
    return GM_TEST_make_sphere(20 * kPartMm, &b) == GM_ERR_OK ? b : 0;
}
int MakeTorus(int*) {
    GM_tag_t b = 0;
    return GM_TEST_make_torus(30 * kPartMm, 10 * kPartMm, &b) == GM_ERR_OK ? b : 0;
}
int MakeLyingCylinder(int*) {
    GM_tag_t b = 0, turn = 0;
    if (GM_TEST_make_cylinder(10 * kPartMm, 40 * kPartMm, &b) != GM_ERR_OK) return 0;
    // A quarter turn about the y axis through the origin carries the z direction onto x. Seen
    // along z, the cylinder then shows its side, so its parting lines are two straight lines as
    // long as the cylinder.
    if (GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, kPartPi / 2, &turn) != GM_ERR_OK ||
        GM_BODY_transform(b, turn, 1e-8, nullptr, nullptr) != GM_ERR_OK)
        return 0;
    return b;
}

// Two circles lofted into a loft-based surface.
bool LoftBased(const std::string& outDir) {
    // These helpers are looked up by name and cast to the signatures declared above, which nothing
    // checks at run time. If either is absent the loft counts as failed, unlike the exports tested
    // in RunPartingScenario, whose absence only skips work.
    auto vertexProxy = reinterpret_cast<PartVertexProxyFn>(ReFindExport("JMCreateProfileVertexProxyFromSidAndRef"));
    auto vertexMap = reinterpret_cast<PartVertexMapFn>(ReFindExport("JMCreateVertexMap"));
    if (!vertexProxy || !vertexMap) return false;
    const double m = kPartMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    std::vector<ComPtr<HostProfile>> circles;
    for (const auto& [z, r] : {std::pair{0.0, 10.0}, std::pair{30.0, 20.0}}) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z * m}, {0, 0, 1}, {1, 0, 0}));
        // Each circle is two half arcs, from +x round to -x and back. Both sections are drawn in
        // the same order from the same side, so asking for the start vertex with the same
        // arguments below gives corresponding places on the two circles.
        p->Arc({r * m, 0, z * m}, {-r * m, 0, z * m}, {0, 0, z * m});
        p->Arc({-r * m, 0, z * m}, {r * m, 0, z * m}, {0, 0, z * m});
        circles.push_back(p);
    }
    auto surface = doc->AddFeature("LoftBasedSurface", kPartLoftBasedType, 30);
    std::vector<IUnknown*> sections(2, nullptr), starts(2, nullptr);
    for (size_t i = 0; i < 2; ++i)
        if (FAILED(vertexProxy(static_cast<IJProfile*>(circles[i].Get()), 1, 29, &starts[i]))) return false;
    IUnknown* map = nullptr;
    const HRESULT made = vertexMap(static_cast<IJFeature*>(surface.Get()), 2, sections.data(), starts.data(), &map);
    // The start proxies are released before the result of vertexMap is tested, so they are given
    // back when making the map fails too.
    for (IUnknown* s : starts)
        if (s) s->Release();
    if (FAILED(made) || !map) return false;
    auto args = std::make_unique<ArgTable>(24);
    args->Set(0, static_cast<IJFeature*>(surface.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(circles[0].Get()), IJProfile::iid},
                   {static_cast<IJProfile*>(circles[1].Get()), IJProfile::iid}});
    args->List(3, {{map, IJLoftSweepData::iid}});
    // Gives up the local reference to the map once it is in the list; from here on the code relies
    // on the argument table to keep it alive until the recompute.
    map->Release();
    args->Value(4, 0).Value(5, 0).Value(6, 0).List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
    args->Value(12, 0).List(17, {}).List(19, {}).List(20, {}).List(22, {}).List(23, {});
    surface->SetRecompute("QXUnisurfAssocFunc", std::move(args));
    double ms = 0.0;
    const RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(surface.Get()); });
    // The loft is read from the feature's own result body, not from the part's body as in the
    // splits.
    const int body = surface->ResultBody();
    double area = 0.0;
    if (body)
        for (int f : AskTags(GM_BODY_ask_faces, body)) area += BodyVolume(f) / (kPartMm * kPartMm);
    // Side area of a cone frustum, pi (r1 + r2) times the slant height: the radii add up to 30 and
    // the slant is sqrt(10² + 30²) = sqrt(1000), which gives about 2980.376 mm².
    const double expected = 30 * kPartPi * std::sqrt(1000.0);
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(area - expected) < 1e-3;
    std::printf("%-26s status 0x%08x, feature error %3d, %2d faces, area %10.3f (expected %10.3f), %7.1f ms%s\n",
                "loft-based r 10 to r 20", static_cast<unsigned>(r.status), r.featureError,
                body ? BodyFaceCount(body) : 0, area, expected, ms, ok ? "" : "  <-- FAILED");
    return ok && SaveBody(outDir, "loft-based-surface", body);
}

// A parting surface of the picked edges out by length (side code 1: T x d
// along a chain from the start edge and vertex).
RecomputeResult PartingSurface(HostDocument* doc, HostFeature* owner, const std::vector<int>& edges, int startEdge,
                               int startVertex, double length, std::vector<ComPtr<IUnknown>>& keep) {
    // Wraps entities in a selection owned by the given feature. The returned Ref carries a plain
    // pointer, so the selection is also put into keep; otherwise the local handle would be the
    // only one held here, and it ends with the lambda.
    auto pick = [&](const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return ArgTable::Ref{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    };
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
    auto f = doc->AddFeature("PartingSurface", 0, 1);
    keep.push_back(ComPtr<IUnknown>(static_cast<IJFeature*>(f.Get())));
    auto args = std::make_unique<ArgTable>(13);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    std::vector<ArgTable::Ref> refs;
    // Each edge goes in as a selection of its own, whereas the start edge and its vertex below
    // share one selection.
    for (int e : edges) refs.push_back(pick({e}));
    args->List(2, refs);
    args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    args->Value(5, 1);
    std::vector<int> start{startEdge};
    // A start vertex of 0 means there is none to give, as for a closed edge such as the sphere's
    // equator; the start selection then holds the edge alone.
    if (startVertex) start.push_back(startVertex);
    const ArgTable::Ref s = pick(start);
    args->Set(6, s.object, s.iid);
    args->Value(7, length);
    f->SetRecompute("JMPartingSurfaceAssocFunc", std::move(args));
    // The feature is in keep as well, so it outlives this function and the caller can still
    // measure and save the result entity.
    return doc->Recompute(f.Get());
}

// Within tolerance mm² of the expected area (a fitted outer curve keeps
// within the fit tolerance, 0.001 mm, of the offset: its strip's area within
// 0.001 mm times the curve's length).
bool ReportSurface(const char* name, const RecomputeResult& r, int faces, double expected, double ms,
                   double tolerance = 1e-3) {
    // The parting surface is a body of its own, reached through the recompute's result entity; the
    // part's body is not looked at here.
    const int body = r.resultEntity;
    double area = 0.0;
    if (body)
        for (int f : AskTags(GM_BODY_ask_faces, body)) area += BodyVolume(f) / (kPartMm * kPartMm);
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok =
        SUCCEEDED(r.status) && r.featureError == 0 && n == faces && std::fabs(area - expected) < tolerance;
    std::printf("%-26s status 0x%08x, feature error %3d, %2d faces, area %10.3f (expected %10.3f, %d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, area, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The edges of the body in z = 0, the one running along y = 0 and its
// vertex at x = x0.
struct BottomOutline {
    std::vector<int> edges;
    // Both stay 0 when no matching edge or vertex is found.
    int startEdge = 0, startVertex = 0;
};
BottomOutline BottomOf(int body, double x0) {
    BottomOutline out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_box_t b = BodyBox(e);
        // The box holds the lowest x, y, z in coord[0..2] and the highest in coord[3..5]. Both z
        // values must be 0, so an upright edge from z 0 to 0.01 m is passed over, as is an edge of
        // the top face.
        if (std::fabs(b.coord[2]) > 1e-12 || std::fabs(b.coord[5]) > 1e-12) continue;
        out.edges.push_back(e);
        // The same test in y picks the straight edge along y = 0. The rounded plate's corner arcs
        // also touch y = 0 but reach up to 5 mm, so they do not match.
        if (std::fabs(b.coord[1]) < 1e-12 && std::fabs(b.coord[4]) < 1e-12) {
            out.startEdge = e;
            int v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            for (int k = 0; k < 2; ++k) {
                tagGPosition at{};
                // x0 is in metres and must be an end of that edge: 5 mm for the rounded plate,
                // whose straight edge starts after the corner arc, and 0 for the block.
                if (v[k] && FsAskVertexPosition(v[k], &at) == 0 && std::fabs(at.x - x0) < 1e-12) out.startVertex = v[k];
            }
        }
    }
    return out;
}

// Parting surfaces 10 out: the sphere's equator (imprinted by a parting
// split), a 60 x 40 plate with rounded vertical edges r 5, and a 60 x 40
// block; then the plate 70 wide and its surface regenerated.
bool PartingSurfaces(const std::string& outDir) {
    const double m = kPartMm;
    bool ok = true;
    double ms = 0.0;
    {
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_PARTITION_set_current(doc->Partition());
        const int body = MakeSphere(nullptr);
        doc->Part()->SetBody(body);
        auto owner = doc->AddFeature("Body", 1, 1);
        int id = 0;
        if (FAILED(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id)) ||
            NmNameResultBody(doc->Domain(), body, id, 1, 1) < 0)
            return false;
        int face = AskTags(GM_BODY_ask_faces, body).front(), n = 0;
        GM_tag_t* made = nullptr;
        // The equator is imprinted straight through the kernel here, without a split feature.
        // Exactly one new edge is required, since it serves as both the outline and the start
        // edge.
        if (GM_FACE_imprint_silhouette(1, &face, GM_vector_t{{0, 0, 1}}, 0.0, 1e-8, &n, &made) != GM_ERR_OK || n != 1)
            return false;
        // The tag is copied out before the array that holds it is freed.
        const int equator = made[0];
        GM_MEMORY_free(made);
        std::vector<ComPtr<IUnknown>> keep;
        const RecomputeResult r =
            Timed(&ms, [&] { return PartingSurface(doc.Get(), owner.Get(), {equator}, equator, 0, 10 * m, keep); });
        // A flat ring from radius 20 to 30: pi (30² - 20²) = 500 pi.
        ok &= ReportSurface("sphere equator 10 out", r, 1, 500 * kPartPi, ms);
        ok &= SaveBody(outDir, "parting-surface-sphere", r.resultEntity);
    }
    // the rounded plate, then 70 wide
    {
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Draws the outline for a width w in millimetres, at a fixed depth of 40. The last
        // argument of each call is the curve's id, 1 to 8 counter-clockwise from the bottom line,
        // odd for lines and even for arcs; Reshape below addresses the curves by these ids.
        auto draw = [&](double w) {
            p->Line({5 * m, 0, 0}, {(w - 5) * m, 0, 0}, 1).Arc({(w - 5) * m, 0, 0}, {w * m, 5 * m, 0}, {(w - 5) * m, 5 * m, 0}, 2);
            p->Line({w * m, 5 * m, 0}, {w * m, 35 * m, 0}, 3).Arc({w * m, 35 * m, 0}, {(w - 5) * m, 40 * m, 0}, {(w - 5) * m, 35 * m, 0}, 4);
            p->Line({(w - 5) * m, 40 * m, 0}, {5 * m, 40 * m, 0}, 5).Arc({5 * m, 40 * m, 0}, {0, 35 * m, 0}, {5 * m, 35 * m, 0}, 6);
            p->Line({0, 35 * m, 0}, {0, 5 * m, 0}, 7).Arc({0, 5 * m, 0}, {5 * m, 0, 0}, {5 * m, 5 * m, 0}, 8);
        };
        draw(60);
        auto plate = doc->AddFeature("Plate", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(plate.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10 * m);
        plate->SetRecompute("JMProtrusionFunction", std::move(args));
        if (FAILED(doc->Recompute(plate.Get()).status)) return false;
        std::vector<ComPtr<IUnknown>> keep;
        BottomOutline o = BottomOf(doc->Part()->Body(), 5 * m);
        RecomputeResult r = Timed(&ms, [&] {
            return PartingSurface(doc.Get(), plate.Get(), o.edges, o.startEdge, o.startVertex, 10 * m, keep);
        });
        // The straight edges measure 50 + 30 + 50 + 30 = 160, giving 1600 at 10 wide. Each corner
        // adds a quarter ring from radius 5 to 15, pi (225 - 25) / 4 = 50 pi, and four of them
        // make 200 pi. There is one face for each of the eight edges.
        ok &= ReportSurface("rounded plate 10 out", r, 8, 1600 + 200 * kPartPi, ms);
        // 70 wide: the plate regenerated, the outline picked again
        p->Reshape(1, {5 * m, 0, 0}, {65 * m, 0, 0});
        p->Reshape(2, {65 * m, 0, 0}, {70 * m, 5 * m, 0}, {65 * m, 5 * m, 0});
        p->Reshape(3, {70 * m, 5 * m, 0}, {70 * m, 35 * m, 0});
        p->Reshape(4, {70 * m, 35 * m, 0}, {65 * m, 40 * m, 0}, {65 * m, 35 * m, 0});
        // Curve 5 is the last to change: it still ends at x = 5, but starts from the moved corner.
        // Curves 6 to 8 lie on the side x = 0 and keep their shape, so the outline stays closed
        // without touching them.
        p->Reshape(5, {65 * m, 40 * m, 0}, {5 * m, 40 * m, 0});
        if (FAILED(doc->Regenerate(plate.Get()).status)) return false;
        // The edges are looked up again in the regenerated body, so that no tag from the 60 wide
        // plate is passed on.
        o = BottomOf(doc->Part()->Body(), 5 * m);
        r = Timed(&ms, [&] {
            return PartingSurface(doc.Get(), plate.Get(), o.edges, o.startEdge, o.startVertex, 10 * m, keep);
        });
        // Only the two long edges grow, from 50 to 60, so the straight part is 180 x 10 = 1800 and
        // the corners still add 200 pi.
        ok &= ReportSurface("  plate 70 wide, again", r, 8, 1800 + 200 * kPartPi, ms);
        ok &= SaveBody(outDir, "parting-surface-plate", r.resultEntity);
    }
    {
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Rectangle(60 * m, 40 * m);
        auto block = doc->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10 * m);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        if (FAILED(doc->Recompute(block.Get()).status)) return false;
        std::vector<ComPtr<IUnknown>> keep;
        const BottomOutline o = BottomOf(doc->Part()->Body(), 0);
        const RecomputeResult r = Timed(&ms, [&] {
            return PartingSurface(doc.Get(), block.Get(), o.edges, o.startEdge, o.startVertex, 10 * m, keep);
        });
        // The outer outline is 80 x 60, so the strip is 4800 - 2400 = 2400. This expects sharp
        // corners: 2000 along the edges plus four 10 x 10 squares. Rounded ones would give 2000 +
        // 100 pi, about 2314.
        ok &= ReportSurface("box outline 10 out", r, 4, 2400, ms);
        ok &= SaveBody(outDir, "parting-surface-box", r.resultEntity);
    }
    return ok;
}

// A sphere turned from a half disc R 20 by the revolved protrusion, split
// at its parting line, with the parting surface 10 out from the split's
// edge; then R 25: the sphere, the split and the surface regenerated.
bool SphereRegenerated(const std::string& outDir) {
    const double m = kPartMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    // With the normal along -y and the first axis along x, the plane's second axis points along
    // +z. Taken counter-clockwise about that normal, the arc from z = -20 to z = 20 bulges towards
    // +x, and the line closes the half disc along the axis of revolution.
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    profile->Arc({0, 0, -20 * m}, {0, 0, 20 * m}, {0, 0, 0}, 1).Line({0, 0, 20 * m}, {0, 0, -20 * m}, 2);
    auto sphere = doc->AddFeature("Sphere", 2, 5);
    auto args = std::make_unique<ArgTable>(20);
    args->Set(0, static_cast<IJFeature*>(sphere.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 17).Value(4, 2);
    auto axis = doc->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
    args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(7, 2 * kPartPi);
    sphere->SetRecompute("JMRevolvedProtrusionFunction", std::move(args));
    if (FAILED(doc->Recompute(sphere.Get()).status)) return false;
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    auto split = doc->AddFeature("PartingSplit", 0, 1);
    std::vector<ComPtr<IUnknown>> keep;
    // the host picks the sphere's body anew for each recompute
    auto pickBody = [&] {
        auto picked = doc->AddSelection({doc->Part()->Body()});
        picked->SetOwningFeature(static_cast<IJFeature*>(sphere.Get()));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(picked.Get())));
        return ArgTable::Ref{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0};
    };
    auto splitArgs = std::make_unique<ArgTable>(8);
    splitArgs->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
    splitArgs->Set(1, static_cast<IJFeature*>(sphere.Get()), IJFeature::iid);
    splitArgs->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    splitArgs->List(3, {pickBody()});
    split->SetRecompute("JMPartingSplitAssocFunc", std::move(splitArgs));
    bool ok = true;
    for (const double radius : {20.0, 25.0}) {
        // The first pass uses the sphere as already built. The second changes both profile curves
        // together, so the arc and the line still meet at z = -25 and 25, and then works down the
        // chain: sphere, split, surface.
        if (radius != 20.0) {
            profile->Reshape(1, {0, 0, -radius * m}, {0, 0, radius * m}, {0, 0, 0});
            profile->Reshape(2, {0, 0, radius * m}, {0, 0, -radius * m});
            if (FAILED(doc->Regenerate(sphere.Get()).status)) return false;
            // Slot 3 still holds the selection of the earlier body, so it is replaced after the
            // sphere is regenerated and before the split is recomputed.
            split->Inputs()->List(3, {pickBody()});
        }
        double ms = 0.0;
        RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(split.Get()); });
        const int body = doc->Part()->Body();
        const std::string name = radius == 20.0 ? "sphere R 20 by revolve" : "  R 25, regenerated";
        // The parting edge is the equator, 2 pi R: 125.664 mm at R 20 and 157.080 mm at R 25.
        ok &= ReportSplit(name.c_str(), r, body, 2, {2 * kPartPi * radius}, ms);
        // each half: 2 pi R^2
        const double half = 2 * kPartPi * radius * radius;
        std::string areas;
        bool halvesOk = true;
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            const double a = BodyVolume(f) / (m * m);
            char buf[32];
            areas += (std::snprintf(buf, sizeof buf, " %.3f", a), buf);
            halvesOk = halvesOk && std::fabs(a - half) < 1e-3;
        }
        std::printf("%-26s%s (expected %.3f each)%s\n", "  halves", areas.c_str(), half,
                    halvesOk ? "" : "  <-- FAILED");
        ok &= halvesOk;
        const std::vector<int> edges = PartingEdges(body);
        // The surface below starts from edges[0] and its expected area is that of one closed ring,
        // so anything but a single edge ends the scenario here.
        if (edges.size() != 1) return false;
        // The split is passed as the owner of the picked edge, since the edge came from the split
        // and not from the revolve.
        r = Timed(&ms, [&] { return PartingSurface(doc.Get(), split.Get(), edges, edges[0], 0, 10 * m, keep); });
        const double outer = radius + 10;
        // For R 20 the ring is pi (30² - 20²) = 500 pi, for R 25 it is pi (35² - 25²) = 600 pi.
        ok &= ReportSurface("  its surface 10 out", r, 1, kPartPi * (outer * outer - radius * radius), ms);
        if (radius != 20.0) ok &= SaveBody(outDir, "parting-surface-sphere-r25", r.resultEntity);
    }
    return ok;
}

// An elliptic tube from z = -10 to 10 mm swept in two steps along x = 30:
// the edge between them is the ellipse 30 x 20 mm in z = 0 (running
// counter-clockwise about +z), and its parting surface 10 out follows a
// fitted offset: 10 P + 100 pi, P the ellipse's perimeter.
bool EllipseSurface(const std::string& outDir) {
    const double m = kPartMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    GM_PARTITION_set_current(doc->Partition());
    GM_ELLIPSE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, -10 * m}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.R1 = 30 * m;
    sf.R2 = 20 * m;
    int curve = 0;
    GM_tag_t wire = 0, path = 0;
    // The path starts on the ellipse itself, at its point for parameter 0 (x = 30, y = 0), and its
    // middle point lies at z = 0. That point is what puts an edge in the plane z = 0.
    const GM_vector_t run[3] = {{{30 * m, 0, -10 * m}}, {{30 * m, 0, 0}}, {{30 * m, 0, 10 * m}}};
    GM_swept_body_r_t swept{};
    if (GM_ELLIPSE_create(&sf, &curve) != GM_ERR_OK ||
        GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 2 * kPartPi}}, &wire) != GM_ERR_OK ||
        GM_TEST_make_polyline(3, run, &path) != GM_ERR_OK ||
        GM_BODY_make_swept_body(wire, path, 0, nullptr, &swept) != GM_ERR_OK || !swept.body)
        return false;
    // The body's tag is taken before the call that frees the contents of the sweep's result
    // structure.
    const int body = swept.body;
    GM_swept_body_r_f(&swept);
    doc->Part()->SetBody(body);
    auto owner = doc->AddFeature("Body", 1, 1);
    int id = 0;
    if (FAILED(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id)) ||
        NmNameResultBody(doc->Domain(), body, id, 1, 1) < 0)
        return false;
    int edge = 0;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_box_t b = BodyBox(e);
        // The tube's end edges lie at z = -10 and 10 mm, so only the one between the two steps
        // passes. If none does, edge stays 0 and the scenario fails below.
        if (std::fabs(b.coord[2]) < 1e-12 && std::fabs(b.coord[5]) < 1e-12) edge = e;
    }
    if (!edge) return false;
    // the perimeter by quadrature
    double perimeter = 0;
    constexpr int kSteps = 200000;
    // Midpoint rule over the speed of (30 cos t, 20 sin t), which is hypot(30 sin t, 20 cos t).
    // For a smooth periodic function it converges very fast, so its error is far below the area
    // tolerance. The perimeter comes to about 158.65 mm.
    for (int i = 0; i < kSteps; ++i) {
        const double t = (i + 0.5) * 2 * kPartPi / kSteps;
        perimeter += std::hypot(30 * std::sin(t), 20 * std::cos(t)) * 2 * kPartPi / kSteps;
    }
    std::vector<ComPtr<IUnknown>> keep;
    double ms = 0.0;
    const RecomputeResult r =
        Timed(&ms, [&] { return PartingSurface(doc.Get(), owner.Get(), {edge}, edge, 0, 10 * m, keep); });
    // Offsetting a closed convex curve outward by d adds d P + pi d², here about 1586.5 + 314.2 =
    // 1900.7 mm². The outer curve is P + 2 pi d long, about 221.5 mm, so a fit within 0.001 mm
    // allows some 0.22 mm² of difference.
    bool ok = ReportSurface("ellipse 30 x 20 10 out", r, 1, 10 * perimeter + 100 * kPartPi, ms,
                            1e-3 * (perimeter + 2 * kPartPi * 10));
    ok &= SaveBody(outDir, "parting-surface-ellipse", r.resultEntity);
    return ok;
}

}  // namespace

// Returns 0 when the checks pass or when the library lacks the split or the loft, and 1 when a
// check fails. The library has to be loaded first, because the exports are looked up in it.
int RunPartingScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMPartingSplitAssocFunc") ||
        !ReFindExport("QXUnisurfAssocFunc")) {
        std::printf("the parting split and the loft-based surface are not in this build of the library\n");
        return 0;
    }
    bool ok = true;
    // The &= lets the later cases run after a failure, so one run reports on them too. The
    // sphere's parting line is its equator, 2 pi 20 = 125.664 mm, between two half faces.
    ok &= SplitImported("sphere R 20 split", MakeSphere, 2, {125.664}, true, outDir, "parting-sphere");
    // Seen along z the torus has an inner circle of radius 30 - 10 = 20 and an outer one of 30 +
    // 10 = 40, with lengths 125.664 and 251.327 mm, which part it into an upper and a lower face.
    ok &= SplitImported("torus R 30 r 10 split", MakeTorus, 2, {125.664, 251.327}, false, outDir, "parting-torus");
    // Two lines of 40 mm divide the round side into two faces; with the two flat ends that makes
    // four.
    ok &= SplitImported("cylinder r 10 x 40 split", MakeLyingCylinder, 4, {40.0, 40.0}, false, outDir,
                        "parting-cylinder");
    ok &= LoftBased(outDir);
    // The parting surface is optional: without this export its three scenarios are skipped and the
    // outcome rests on the splits and the loft.
    if (ReFindExport("JMPartingSurfaceAssocFunc")) {
        ok &= PartingSurfaces(outDir);
        ok &= SphereRegenerated(outDir);
        ok &= EllipseSurface(outDir);
    }
    return ok ? 0 : 1;
}
