// Scenario of the example host: projected curves and points on a half-round
// bar, and intersection points on an elliptic arc (drawn in metres at
// millimetre size, printed in millimetres).
//  - the bar: a half disc of radius 30 mm in the plane x = 0, extruded
//    80 mm along +X; a circle of radius 10 mm about (40, 0, 50) mm in the
//    plane z = 50 mm is projected onto its curved face along -Z (mode 82,
//    side 1) and normal to it (mode 83); the point (40, 10, 50) mm the same
//    two ways. The bar's radius then goes to 35 mm and all four regenerate.
//  - the arc x = 40 cos t, y = 40 sin t, z = 10 + 20 cos t mm (the curve
//    where a quarter circle's prism meets the plane through the line
//    (0, 0, 10) - (50, 0, 35) mm) is cut by the plane x = 20 mm and the axis
//    x = 0, y = 40 mm; the plane then moves to x = 25 mm.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_topol.h>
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

// The kernel works in metres here, so a millimetre figure is multiplied by this on the way in and
// a length is divided by it for printing; a volume needs the cube, as 1 mm3 is 1e-9 m3.
constexpr double kPrjMm = 1e-3;
constexpr double kPrjScenarioPi = 3.14159265358979323846;
constexpr int kPrjScenarioInputs = 12;
constexpr int kIptScenarioInputs = 5;

// Measures the curve only over the interval the edge covers, not its whole extent. A failed query
// gives 0, so such an edge adds nothing to the total in PrjReport.
double PrjEdgeLength(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    double length = 0;
    if (GM_EDGE_ask_curve(edge, &curve) != GM_ERR_OK || GM_EDGE_find_interval(edge, &iv) != GM_ERR_OK ||
        GM_CURVE_find_length(curve, iv, &length) != GM_ERR_OK)
        return 0;
    return length;
}

// Status, error, edges, vertices and length of a curve or point feature.
void PrjReport(const char* what, const RecomputeResult& r, int body) {
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, body);
    const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, body);
    double length = 0;
    for (int e : edges) length += PrjEdgeLength(e);
    std::printf("  %s: status 0x%08x, feature error %d, %zu edges, %zu vertices, %.6f mm\n", what,
                static_cast<unsigned>(r.status), r.featureError, edges.size(), vertices.size(), length / kPrjMm);
    // With a single edge the total above already is its length, so separate lengths are printed
    // from two edges on.
    if (edges.size() > 1)
        for (int e : edges) std::printf("    edge %.6f mm\n", PrjEdgeLength(e) / kPrjMm);
    // Positions are printed just for a body without edges, the result of a point feature; the end
    // vertices of a curve are only counted.
    if (edges.empty())
        for (int v : vertices) {
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            if (GM_VERTEX_ask_point(v, &point) != GM_ERR_OK || GM_POINT_ask(point, &sf) != GM_ERR_OK) continue;
            std::printf("    point (%.6f, %.6f, %.6f) mm\n", sf.position.coord[0] / kPrjMm,
                        sf.position.coord[1] / kPrjMm, sf.position.coord[2] / kPrjMm);
        }
}

// The half disc: the line (key 1) and the arc over +Z (key 2).
void PrjBarProfile(HostProfile* profile, double radius) {
    // Creation order gives the keys, and the later Reshape calls rely on the line being 1 and the
    // arc 2. The arc starts where the line ends and returns to its start, which closes the loop.
    profile->Line({0, -radius, 0}, {0, radius, 0});
    profile->Arc({0, radius, 0}, {0, -radius, 0}, {0, 0, 0});
}

// The face of the bar whose box reaches its top.
int PrjCurvedFace(int bar) {
    for (int f : AskTags(GM_BODY_ask_faces, bar)) {
        GM_box_t box{};
        // The box holds the minima in 0 to 2 and the maxima in 3 to 5. At radius 30 mm the curved
        // face reaches z = 30 and spans 80 mm in x, so it passes both tests; the flat face stops
        // at z = 0, and the end faces reach z = 30 but have no extent in x.
        if (GM_TOPOL_find_box(f, &box) == GM_ERR_OK && box.coord[5] > 20 * kPrjMm && box.coord[3] - box.coord[0] > 70 * kPrjMm)
            return f;
    }
    return 0;
}

// Returns a copy of the path's bytes, taken before the naming service's buffer and the path are
// freed. The result is empty when the path or its bytes cannot be had.
std::vector<std::uint8_t> PrjPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> out;
    if (NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1) != S_OK) return out;
    int length = 0;
    unsigned char* bytes = nullptr;
    if (NmGetPathBytes(path, &length, &bytes) == S_OK) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

// A sketch's edges carry names of their own, as the host's do.
bool PrjNameWireEdges(HostDocument* doc, int wire, int featureId) {
    unsigned char index = 0;
    for (int e : AskTags(GM_BODY_ask_edges, wire)) {
        // The counter is raised before use, so the first edge gets key 1, 0, 0, 0 and the second
        // 2, 0, 0, 0. One byte keeps the keys distinct for up to 255 edges; the wires named here
        // have two and one.
        const unsigned char key[4] = {++index, 0, 0, 0};
        if (NmCreateBoundName(doc->Domain(), e, "ScenarioSketchEdge", GUID_NULL, featureId, 4, key, 1, 0) != S_OK)
            return false;
    }
    return true;
}

}  // namespace

int RunProjectionPointScenario(const char* libraryPath, const std::string& outDir) {
    // A library that does not load or lacks either export ends the run with 0, so a build without
    // these functions does not count as a failure; later steps that fail return 1.
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProjectCurveAssocFunc") ||
        !ReFindExport("JMIntersectPointAssocFunc")) {
        std::printf("projected curves are not in this build of the library\n");
        return 0;
    }
    const double mm = kPrjMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::printf("projected curves and points on a half-round bar (r 30 mm, 80 mm long):\n");
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    PrjBarProfile(profile.Get(), 30 * mm);
    ComPtr<HostFeature> bar = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(bar.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        // Slot 6 is the extrusion length. The bar must be recomputed before anything else, because
        // the target face is picked from its finished body.
        args->Value(3, 13).Value(4, 2).Value(6, 80 * mm);
        bar->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    RecomputeResult r = doc->Recompute(bar.Get());
    if (FAILED(r.status)) return 1;
    // By geometry the half disc gives pi * 30 * 30 / 2 * 80 = 113097.336 mm3, with four faces:
    // flat, curved and two ends.
    std::printf("  bar: %.3f mm3, %zu faces\n", BodyVolume(doc->Part()->Body()) / (mm * mm * mm),
                AskTags(GM_BODY_ask_faces, doc->Part()->Body()).size());
    const int curved = PrjCurvedFace(doc->Part()->Body());
    if (!curved) return 1;
    ComPtr<HostSelection> target = doc->AddSelection({});
    // The target is kept as a stored path, not as a face tag, and is set only once; the same
    // selection serves again after the bar is rebuilt with its new radius.
    target->SetPath(PrjPath(doc.Get(), curved, doc->Part()->Body()));
    target->SetOwningFeature(static_cast<IJFeature*>(bar.Get()));

    // The circle: a wire of two half arcs, owned by a sketch.
    std::vector<int> halves;
    // The first pass covers 0 to pi and the second pi to 2 pi. With the reference direction along
    // +X the halves meet at x = 50 mm and x = 30 mm.
    for (int i = 0; i < 2; ++i) {
        GM_CIRCLE_sf_t cs{};
        cs.basis_set.location = GM_vector_t{{40 * mm, 0, 50 * mm}};
        cs.basis_set.axis = GM_vector_t{{0, 0, 1}};
        cs.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
        cs.radius = 10 * mm;
        GM_tag_t c = 0, w = 0;
        if (GM_CIRCLE_create(&cs, &c) != GM_ERR_OK ||
            GM_CURVE_make_wire_body(c, GM_interval_t{{i * kPrjScenarioPi, (i + 1) * kPrjScenarioPi}}, &w) != GM_ERR_OK)
            return 1;
        halves.push_back(w);
    }
    std::vector<int> halfEdges{AskTags(GM_BODY_ask_edges, halves[0]).front(), AskTags(GM_BODY_ask_edges, halves[1]).front()};
    GM_EDGE_make_wire_body_o_t wireOptions{1, 0, 0, 0, 1e-8};
    GM_tag_t circle = 0;
    if (GM_EDGE_make_wire_body(2, halfEdges.data(), &wireOptions, &circle, nullptr) != GM_ERR_OK) return 1;
    // The half wires own the edges passed to the joining call, so they can go only after it has
    // succeeded.
    GM_ENTITY_delete(2, halves.data());
    ComPtr<HostFeature> sketch = doc->AddFeature("Sketch", 1, 1);
    sketch->SetResultBody(circle);
    // The names are bound to the sketch's naming id, so the sketch must exist first.
    if (!PrjNameWireEdges(doc.Get(), circle, sketch->NamingId())) return 1;
    ComPtr<HostSelection> element = doc->AddSelection(AskTags(GM_BODY_ask_edges, circle));
    element->SetOwningFeature(static_cast<IJFeature*>(sketch.Get()));
    ComPtr<HostRefPlane> top = doc->AddRefPlane(MakePlaneRecord({0, 0, 50 * mm}, {0, 0, 1}, {1, 0, 0}));

    // One case of the run. It keeps its feature so that the same four can be recomputed after the
    // bar changes and have their input tables dropped at the end.
    struct Projection {
        const char* name;
        int mode;
        bool point;
        ComPtr<HostFeature> feature;
    };
    std::vector<Projection> projections{{"circle along -Z", 82, false, {}},
                                        {"circle normal to the face", 83, false, {}},
                                        {"point along -Z", 82, true, {}},
                                        {"point normal to the face", 83, true, {}}};
    for (Projection& p : projections) {
        p.feature = doc->AddFeature("ProjectedCurve", 1, 3);
        auto args = std::make_unique<ArgTable>(kPrjScenarioInputs);
        args->Set(0, static_cast<IJFeature*>(p.feature.Get()), IJFeature::iid);
        // A point is given by its coordinates in slots 8 to 10 and a curve by the selection in
        // slot 2; each case fills one of the two and leaves the other unset.
        if (p.point) args->Value(8, 40 * mm).Value(9, 10 * mm).Value(10, 50 * mm);
        else args->Set(2, static_cast<IJTopoProxy*>(element.Get()), IJTopoProxy::iid);
        args->List(3, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
        args->Set(4, static_cast<IJRefPlane*>(top.Get()), IJRefPlane::iid);
        args->Value(5, 1).Value(6, p.mode);
        p.feature->SetRecompute("JMProjectCurveAssocFunc", std::move(args));
        // The table now belongs to the feature and names that same feature in slot 0, which is a
        // loop; this call deals with that entry and has to follow SetRecompute, which hands the
        // table over.
        p.feature->Inputs()->Unhold(static_cast<IJFeature*>(p.feature.Get()));
        r = doc->Recompute(p.feature.Get());
        // Reported before the status is tested, so a failed recompute still prints its codes. On
        // the 30 mm bar the point along -Z lands at z = sqrt(900 - 100) = 28.284271 mm, and the
        // normal one at y = 5.883484, z = 29.417420 mm.
        PrjReport(p.name, r, p.feature->ResultBody());
        if (FAILED(r.status)) return 1;
    }
    SaveBody(outDir, "projected_curve", projections.front().feature->ResultBody());

    std::printf(" the bar's radius goes to 35 mm:\n");
    // Both elements are edited in place and keep their keys. Drawing the profile anew would give
    // new ids, and the stored path to the curved face would then find nothing.
    profile->Reshape(1, {0, -35 * mm, 0}, {0, 35 * mm, 0});
    profile->Reshape(2, {0, 35 * mm, 0}, {0, -35 * mm, 0}, {0, 0, 0});
    // The bar comes before the projections, which take their target face from its rebuilt body.
    r = doc->Recompute(bar.Get());
    if (FAILED(r.status)) return 1;
    std::printf("  bar: %.3f mm3\n", BodyVolume(doc->Part()->Body()) / (mm * mm * mm));
    for (Projection& p : projections) {
        // No inputs are set again. At 35 mm the point along -Z moves up to z = sqrt(1225 - 100) =
        // 33.541020 mm.
        r = doc->Recompute(p.feature.Get());
        PrjReport(p.name, r, p.feature->ResultBody());
        if (FAILED(r.status)) return 1;
    }

    std::printf("intersection points on an elliptic arc (66.591672 mm):\n");
    GM_ELLIPSE_sf_t sf{};
    // The cutting plane rises 25 mm over 50 mm, a slope of 0.5, so s = sqrt(1 + 0.5 * 0.5) scales
    // the directions to unit length and stretches the major radius to 40 * s = 44.721360 mm.
    const double s = std::sqrt(1.25);
    sf.basis_set.location = GM_vector_t{{0, 0, 10 * mm}};
    sf.basis_set.axis = GM_vector_t{{-0.5 / s, 0, 1 / s}};
    sf.basis_set.ref_direction = GM_vector_t{{1 / s, 0, 0.5 / s}};
    sf.R1 = 40 * mm * s;
    sf.R2 = 40 * mm;
    GM_tag_t ellipse = 0, arc = 0;
    // A quarter turn, from (40, 0, 30) mm at 0 to (0, 40, 10) mm at pi / 2.
    if (GM_ELLIPSE_create(&sf, &ellipse) != GM_ERR_OK ||
        GM_CURVE_make_wire_body(ellipse, GM_interval_t{{0, kPrjScenarioPi / 2}}, &arc) != GM_ERR_OK)
        return 1;
    ComPtr<HostFeature> curveFeature = doc->AddFeature("Curve", 1, 1);
    curveFeature->SetResultBody(arc);
    if (!PrjNameWireEdges(doc.Get(), arc, curveFeature->NamingId())) return 1;
    ComPtr<HostSelection> arcSel = doc->AddSelection(AskTags(GM_BODY_ask_edges, arc));
    arcSel->SetOwningFeature(static_cast<IJFeature*>(curveFeature.Get()));
    ComPtr<HostRefPlane> cut = doc->AddRefPlane(MakePlaneRecord({20 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // Parallel to Z, this axis meets the arc exactly at its end point (0, 40, 10) mm.
    ComPtr<HostRefAxis> axis = doc->AddRefAxis({0, 40 * mm, 0}, {0, 0, 1});
    ComPtr<HostFeature> points = doc->AddFeature("IntersectionPoint", 1, 3);
    {
        auto args = std::make_unique<ArgTable>(kIptScenarioInputs);
        args->Set(0, static_cast<IJFeature*>(points.Get()), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(arcSel.Get()), IJTopoProxy::iid);
        // The list mixes a plane and an axis, so each entry carries its own interface id.
        args->List(3, {{static_cast<IJRefPlane*>(cut.Get()), IJRefPlane::iid, 0},
                       {static_cast<IJRefAxis*>(axis.Get()), IJRefAxis::iid, 0}});
        points->SetRecompute("JMIntersectPointAssocFunc", std::move(args));
        points->Inputs()->Unhold(static_cast<IJFeature*>(points.Get()));
    }
    r = doc->Recompute(points.Get());
    // At x = 20 mm cos t is 0.5, which puts the plane's point at (20, 34.641016, 20) mm.
    PrjReport("plane x = 20 mm and axis x = 0, y = 40 mm", r, points->ResultBody());
    if (FAILED(r.status)) return 1;
    HostPlaneRecord moved = MakePlaneRecord({25 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The plane object already in the input table is changed, so a plain recompute sees the move:
    // cos t = 0.625 gives (25, 31.224990, 22.5) mm.
    cut->SetPlane(&moved);
    r = doc->Recompute(points.Get());
    PrjReport("the plane moved to x = 25 mm", r, points->ResultBody());
    if (FAILED(r.status)) return 1;

    // The input tables refer to features, selections and planes, so they are replaced by null
    // while the local pointers to those objects still exist.
    for (Projection& p : projections) p.feature->SetRecompute("", nullptr);
    points->SetRecompute("", nullptr);
    bar->SetRecompute("", nullptr);
    return 0;
}
