// Scenario of the example host: extruded and bounded construction surfaces
// drawn in metres, figures in millimetres. A 40 x 30 rectangle extruded 10
// into the open tube of its four sides, then regenerated 50 wide; a circle
// r 10 extruded 10 one way and 5 the other; a circle r 5 between the planes
// z = -5 and z = 12; the rectangle symmetric 10 drafted 5 degrees on both
// sides, narrowing and widening; the tube's top closed by a bounded surface, again after
// the tube grows to 15 high; a circle's rim filled flat; a half circle r 10
// extruded 25; a closed circle curve r 10 filled flat; the curves planes and
// a cylinder cut from a 40 x 30 x 10 block's faces; the top face of such a
// block with a hole copied as it is and as a one-face copy in both boundary
// modes. Each feature's status, feature error, faces and area (or each
// query's curves and their lengths) are printed with the figures expected;
// the patched tube is written as STEP and as a drawing.
#include "example_output.h"

#include <entlist/taglist.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kExtSurfMm = 1e-3;
constexpr double kExtSurfPi = 3.14159265358979323846;

bool ReportExtrudedSurface(const char* name, const RecomputeResult& r, double expected, int faces, double ms) {
    const int body = r.resultEntity;
    double area = 0.0;
    if (body)
        for (int f : AskTags(GM_BODY_ask_faces, body)) area += BodyVolume(f) * 1e6;
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(area - expected) < 1e-6 * (1.0 + expected) &&
                    n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, area %10.3f (expected %10.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, area, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The edges of the body lying in the plane z = height.
std::vector<int> ExtrudedSurfaceRim(int body, double height) {
    std::vector<int> out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_box_t b = BodyBox(e);
        if (std::fabs(b.coord[2] - height) < 1e-9 && std::fabs(b.coord[5] - height) < 1e-9) out.push_back(e);
    }
    return out;
}

// The curves a plane (tool face 0) or a tool face cuts from target faces,
// as geometry records, with room for 50.
using ExtSurfIntersectCurves = HRESULT (*)(int toolFace, const HostPlaneRecord* toolSurface, TAG_LIST* targets,
                                           int capacity, int* curveCount, GcGeometryHandle curves[]);
constexpr int kExtSurfCurveRoom = 50;

// One split query: its status, the number of curves and their lengths in
// millimetres (longest first) against the figures expected.
bool ReportSplitQuery(const char* name, ExtSurfIntersectCurves query, int toolFace, const HostPlaneRecord* plane,
                      const std::vector<int>& targets, const std::vector<double>& expected) {
    TAG_LIST list;
    for (int f : targets) list.Add(f);
    GcGeometryHandle curves[kExtSurfCurveRoom]{};
    int n = 0;
    double ms = 0.0;
    const HRESULT hr = Timed(&ms, [&] { return query(toolFace, plane, &list, kExtSurfCurveRoom, &n, curves); });
    std::vector<double> lengths;
    for (int i = 0; i < n; ++i) {
        double start = 0.0, length = 0.0;
        lengths.push_back(GcCurveLength(curves[i], &start, &length) == GC_STATUS_OK ? length / kExtSurfMm : -1.0);
        GcFreeObject(&curves[i]);
    }
    std::sort(lengths.rbegin(), lengths.rend());
    bool ok = SUCCEEDED(hr) && lengths.size() == expected.size();
    for (size_t i = 0; ok && i < lengths.size(); ++i)
        ok = std::fabs(lengths[i] - expected[i]) < 1e-6 * (1.0 + expected[i]);
    auto listOf = [](const std::vector<double>& v) {
        std::string out;
        char one[32];
        for (double x : v) {
            std::snprintf(one, sizeof(one), "%s%.3f", out.empty() ? "" : ", ", x);
            out += one;
        }
        return out.empty() ? std::string("none") : out;
    };
    std::printf("%-22s status 0x%08x, %2d curves (%s) (expected %2d: %s), %7.1f ms%s\n", name,
                static_cast<unsigned>(hr), n, listOf(lengths).c_str(), static_cast<int>(expected.size()),
                listOf(expected).c_str(), ms, ok ? "" : "  <-- FAILED");
    return ok;
}

// A 40 x 30 x 10 block on z = 0 made by a protrusion, with a through hole of
// radius 5 about (20, 15) when asked.
ComPtr<HostFeature> ExtSurfBlock(HostDocument* doc, bool hole, std::vector<ComPtr<HostProfile>>& profiles) {
    const double m = kExtSurfMm;
    const HostPlaneRecord ground = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    profiles.push_back(doc->AddProfile(ground));
    profiles.back()->Rectangle(40 * m, 30 * m);
    std::vector<ArgTable::Ref> refs{{static_cast<IJProfile*>(profiles.back().Get()), IJProfile::iid, 0}};
    if (hole) {
        profiles.push_back(doc->AddProfile(ground));
        profiles.back()
            ->Arc({25 * m, 15 * m, 0}, {15 * m, 15 * m, 0}, {20 * m, 15 * m, 0})
            .Arc({15 * m, 15 * m, 0}, {25 * m, 15 * m, 0}, {20 * m, 15 * m, 0});
        refs.push_back({static_cast<IJProfile*>(profiles.back().Get()), IJProfile::iid, 0});
    }
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, refs);
    args->Value(3, 13).Value(4, 2).Value(6, 10 * m);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    return block;
}

// The face of the body whose box is widest (over 39 mm in x) at the height z.
int ExtSurfWideFaceAt(int body, double z) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(b.coord[5] - z) < 1e-9 &&
            b.coord[3] - b.coord[0] > 39 * kExtSurfMm)
            return f;
    }
    return 0;
}

// The split queries on a 40 x 30 x 10 block: the plane x = 20 cuts its
// faces in four lines (30, 30, 10, 10), the plane x = 50 misses them, and
// the side of a cylinder r 10 about (20, 15) standing through the top cuts
// the top in one circle of 20 pi.
bool RunSplitQueries(ExtSurfIntersectCurves query) {
    const double m = kExtSurfMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    std::vector<ComPtr<HostProfile>> profiles;
    auto block = ExtSurfBlock(doc.Get(), false, profiles);
    double ms = 0.0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    const int body = doc->Part()->Body();
    if (FAILED(r.status) || !body) {
        std::printf("split queries: the block failed (status 0x%08x)  <-- FAILED\n", static_cast<unsigned>(r.status));
        return false;
    }
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body);
    bool ok = true;
    const HostPlaneRecord through = MakePlaneRecord({20 * m, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ok &= ReportSplitQuery("plane x = 20 on block", query, 0, &through, faces, {30, 30, 10, 10});
    const HostPlaneRecord beside = MakePlaneRecord({50 * m, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ok &= ReportSplitQuery("plane x = 50 on block", query, 0, &beside, faces, {});

    GM_tag_t cylinder = 0, move = 0;
    int wall = 0;
    if (GM_TEST_make_cylinder(10 * m, 20 * m, &cylinder) == GM_ERR_OK &&
        GM_TEST_make_translation(GM_vector_t{{20 * m, 15 * m, -5 * m}}, &move) == GM_ERR_OK &&
        GM_BODY_transform(cylinder, move, 1e-8, nullptr, nullptr) == GM_ERR_OK)
        for (int f : AskTags(GM_BODY_ask_faces, cylinder)) {
            const GM_box_t b = BodyBox(f);
            if (b.coord[5] - b.coord[2] > 10 * m) wall = f;
        }
    const int top = ExtSurfWideFaceAt(body, 10 * m);
    ok &= wall && top &&
          ReportSplitQuery("cylinder r 10 on top", query, wall, nullptr, {top}, {20 * kExtSurfPi});
    if (cylinder) GM_ENTITY_delete(1, &cylinder);
    if (move) GM_ENTITY_delete(1, &move);
    return ok;
}

// The top face of a 40 x 30 x 10 block with a through hole r 5 copied: as
// it is, 1200 - 25 pi; as a one-face copy over the face's whole box, the
// plain 40 x 30; as a one-face copy in the other boundary mode, holed again.
bool RunCopySurfaces() {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    std::vector<ComPtr<HostProfile>> profiles;
    auto block = ExtSurfBlock(doc.Get(), true, profiles);
    RecomputeResult r = doc->Recompute(block.Get());
    const int body = doc->Part()->Body();
    const int top = body ? ExtSurfWideFaceAt(body, 10 * kExtSurfMm) : 0;
    if (FAILED(r.status) || !top) {
        std::printf("copy surface: the holed block failed (status 0x%08x)  <-- FAILED\n",
                    static_cast<unsigned>(r.status));
        return false;
    }
    constexpr double kWholeBox = 167, kOneFace = 168;
    std::vector<ComPtr<HostSelection>> selections;
    std::vector<ComPtr<HostValue>> values;
    auto copy = [&](const char* name, double mode, double kind) {
        auto f = doc->AddFeature(name, 0, 1);
        auto s = doc->AddSelection({top});
        s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        selections.push_back(s);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0}});
        std::vector<ArgTable::Ref> refs;
        for (double v : {mode, kind}) {
            values.push_back(doc->AddValue(v));
            refs.push_back({static_cast<IJValue*>(values.back().Get()), IJValue::iid, 0});
        }
        args->List(3, refs);
        f->SetRecompute("JMCopySurfaceAssocFunc", std::move(args));
        double ms = 0.0;
        const RecomputeResult result = Timed(&ms, [&] { return doc->Recompute(f.Get()); });
        return std::make_pair(result, ms);
    };
    const double holed = 1200 - 25 * kExtSurfPi;
    bool ok = true;
    auto [asIs, ms1] = copy("CopyTop", 0, 0);
    ok &= ReportExtrudedSurface("copy of holed top", asIs, holed, 1, ms1);
    auto [whole, ms2] = copy("CopyTopWhole", kWholeBox, kOneFace);
    ok &= ReportExtrudedSurface("one-face copy 167", whole, 1200.0, 1, ms2);
    auto [kept, ms3] = copy("CopyTopHoled", 0, kOneFace);
    ok &= ReportExtrudedSurface("one-face copy, holed", kept, holed, 1, ms3);
    return ok;
}

}  // namespace

int RunExtrudedSurfaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMExtrudedSurfaceAssocFunc") ||
        !ReFindExport("JMSurfaceBoundaryAssocFunc")) {
        std::printf("the extruded and bounded surfaces are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double m = kExtSurfMm;
    bool ok = true;
    double ms = 0.0;

    // An extruded surface of one profile on z = 0, the open-profile option on.
    auto extrude = [&](const char* name, HostProfile* profile, auto&& set) {
        auto f = doc->AddFeature(name, 33, 5);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile), IJProfile::iid, 0}});
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(10, 170);
        set(*args);
        f->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
        return f;
    };
    const HostPlaneRecord ground = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

    auto rectangle = doc->AddProfile(ground);
    rectangle->Rectangle(40 * m, 30 * m);
    auto tube = extrude("Tube", rectangle.Get(), [&](ArgTable& a) { a.Value(5, 10 * m); });
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("rectangle tube 10", r, 1400.0, 4, ms);

    // The bounded surface over the tube's top edges, one input each.
    auto patch = doc->AddFeature("Cover", 0, 1);
    std::vector<ComPtr<HostSelection>> selections;
    auto cover = [&](int tubeBody, double height) {
        std::vector<ArgTable::Ref> boundary;
        for (int e : ExtrudedSurfaceRim(tubeBody, height)) {
            auto s = doc->AddSelection({e});
            s->SetOwningFeature(static_cast<IJFeature*>(tube.Get()));
            selections.push_back(s);
            boundary.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
        }
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(patch.Get()), IJFeature::iid);
        args->List(3, boundary);
        args->Value(5, 2.0);
        patch->SetRecompute("JMSurfaceBoundaryAssocFunc", std::move(args));
        return Timed(&ms, [&] { return doc->Recompute(patch.Get()); });
    };
    RecomputeResult p = cover(r.resultEntity, 10 * m);
    ok &= ReportExtrudedSurface("cover of the tube", p, 1200.0, 1, ms);

    // Regenerated 50 wide, then 15 high with its cover.
    rectangle->Reshape(1, {0, 0, 0}, {50 * m, 0, 0});
    rectangle->Reshape(2, {50 * m, 0, 0}, {50 * m, 30 * m, 0});
    rectangle->Reshape(3, {50 * m, 30 * m, 0}, {0, 30 * m, 0});
    r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("tube 50 wide", r, 1600.0, 4, ms);
    tube->Inputs()->Value(5, 15 * m);
    r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("tube 15 high", r, 2400.0, 4, ms);
    p = cover(r.resultEntity, 15 * m);
    ok &= ReportExtrudedSurface("cover at 15", p, 1500.0, 1, ms);
    const int patchedTube = r.resultEntity;

    auto circle = doc->AddProfile(ground);
    circle->Arc({10 * m, 0, 0}, {-10 * m, 0, 0}, {0, 0, 0}).Arc({-10 * m, 0, 0}, {10 * m, 0, 0}, {0, 0, 0});
    auto twoWays = extrude("TwoWays", circle.Get(), [&](ArgTable& a) {
        a.Value(5, 10 * m).Value(12, kExtentFinite).Value(13, kSideLeft).Value(14, 5 * m);
    });
    r = Timed(&ms, [&] { return doc->Recompute(twoWays.Get()); });
    ok &= ReportExtrudedSurface("circle 10 up, 5 down", r, 2 * kExtSurfPi * 10 * 15, 2, ms);

    auto small = doc->AddProfile(ground);
    small->Arc({5 * m, 0, 0}, {-5 * m, 0, 0}, {0, 0, 0}).Arc({-5 * m, 0, 0}, {5 * m, 0, 0}, {0, 0, 0});
    auto low = doc->AddRefPlane(MakePlaneRecord({0, 0, -5 * m}, {0, 0, 1}, {1, 0, 0}));
    auto high = doc->AddRefPlane(MakePlaneRecord({0, 0, 12 * m}, {0, 0, 1}, {1, 0, 0}));
    auto between = extrude("Between", small.Get(), [&](ArgTable& a) {
        a.Value(3, kExtentFromTo);
        a.Set(8, static_cast<IJRefPlane*>(low.Get()), IJRefPlane::iid);
        a.Set(9, static_cast<IJRefPlane*>(high.Get()), IJRefPlane::iid);
    });
    r = Timed(&ms, [&] { return doc->Recompute(between.Get()); });
    ok &= ReportExtrudedSurface("circle z -5 to 12", r, 2 * kExtSurfPi * 5 * 17, 2, ms);

    // The rectangle symmetric 10 with a 5 degree draft on both sides: two
    // mirrored halves (start and end angles of opposite signs) whose side
    // faces narrow (a positive start) or widen away from the profile plane,
    // each face a trapezoid of slant height 5 / cos 5 whose far edge moves
    // by 5 tan 5 at both ends.
    std::vector<ComPtr<HostValue>> draftValues;
    std::vector<ComPtr<HostProfile>> draftProfiles;
    auto drafted = [&](const char* name, double startDegrees, double endDegrees) {
        draftProfiles.push_back(doc->AddProfile(ground));
        draftProfiles.back()->Rectangle(40 * m, 30 * m);
        auto f = extrude(name, draftProfiles.back().Get(), [&](ArgTable& a) {
            a.Value(4, kSideSymmetric).Value(5, 10 * m);
            for (int index : {17, 18}) {
                std::vector<ArgTable::Ref> refs;
                const double degrees = index == 17 ? startDegrees : endDegrees;
                for (double v : {173.0, degrees * kExtSurfPi / 180, 5.0}) {
                    draftValues.push_back(doc->AddValue(v));
                    refs.push_back({static_cast<IJValue*>(draftValues.back().Get()), IJValue::iid, 0});
                }
                a.List(index, refs);
            }
        });
        return Timed(&ms, [&] { return doc->Recompute(f.Get()); });
    };
    const double moved = 5 * std::tan(5 * kExtSurfPi / 180), slant = 5 / std::cos(5 * kExtSurfPi / 180);
    r = drafted("DraftedIn", 5, -5);
    ok &= ReportExtrudedSurface("tube 5 deg narrowing", r, 2 * (140 - 4 * moved) * slant, 8, ms);
    r = drafted("DraftedOut", -5, 5);
    ok &= ReportExtrudedSurface("tube 5 deg widening", r, 2 * (140 + 4 * moved) * slant, 8, ms);

    // A half circle r 10, open, extruded 25: half the cylinder's side, 250 pi.
    auto halfCircle = doc->AddProfile(ground);
    halfCircle->Arc({10 * m, 0, 0}, {-10 * m, 0, 0}, {0, 0, 0});
    auto halfSheet = extrude("HalfCircle", halfCircle.Get(), [&](ArgTable& a) { a.Value(5, 25 * m); });
    r = Timed(&ms, [&] { return doc->Recompute(halfSheet.Get()); });
    ok &= ReportExtrudedSurface("half circle 25", r, kExtSurfPi * 10 * 25, 1, ms);

    // A boundary of a curve alone: the named wire of the circle r 10 filled
    // flat, the disc 100 pi.
    int wire = 0;
    if (FAILED(NmCreateNamedProfileWire(doc->Domain(), static_cast<IJProfile*>(circle.Get()),
                                        static_cast<IJFeature*>(twoWays.Get()), &wire, 1, 0, 0, 0)) ||
        !wire) {
        std::printf("the named wire of the circle failed  <-- FAILED\n");
        ok = false;
    } else {
        auto disc = doc->AddFeature("Disc", 0, 1);
        auto s = doc->AddSelection(AskTags(GM_BODY_ask_edges, wire));
        s->SetOwningFeature(static_cast<IJFeature*>(twoWays.Get()));
        selections.push_back(s);
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(disc.Get()), IJFeature::iid);
        args->List(3, {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0}});
        args->Value(5, 2.0);
        disc->SetRecompute("JMSurfaceBoundaryAssocFunc", std::move(args));
        r = Timed(&ms, [&] { return doc->Recompute(disc.Get()); });
        ok &= ReportExtrudedSurface("disc of circle curve", r, kExtSurfPi * 100, 1, ms);
    }

    if (auto query = reinterpret_cast<ExtSurfIntersectCurves>(ReFindExport("JMGetToolTargetIntersectCurve")))
        ok &= RunSplitQueries(query);
    if (ReFindExport("JMCopySurfaceAssocFunc")) ok &= RunCopySurfaces();

    ok &= SaveBody(outDir, "patched-tube", patchedTube);
    return ok ? 0 : 1;
}
