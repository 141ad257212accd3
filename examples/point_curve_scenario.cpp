// Scenario of the example host: curves through points (drawn in metres at
// millimetre size, printed in millimetres).
//  - a 40 x 30 x 10 block: the keypoint curve through three of its top
//    corners, free and closed;
//  - a cylinder of radius 10: the contour curve through three of its points;
//  - a CSV table of the points (0,0,0), (10,5,0), (20,0,0), (30,5,0),
//    (40,0,0) in millimetres (unit code 61), read into a point store through
//    the link, then the table curve as polyline, spline and fit (0.01 mm),
//    and the spline closed;
//  - a polyline of the table split by the planes x = 15 and x = 25, then the
//    second plane moved to x = 30 and the stored path of the second split
//    vertex resolved;
//  - the polyline in a coordinate system at (0, 0, 10) turned 90 degrees
//    about z; then a sixth row (50, 5, 0) added to the file, the reader and
//    the curve regenerated and the stored path of the last vertex resolved.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <host/host_table.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/curve_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// The kernel calls take and return metres, so millimetre figures are multiplied by this on the way
// in and measured lengths are divided by it before they are printed or compared.
constexpr double kPcMm = 1e-3;
constexpr double kPcPi = 3.14159265358979323846;
// These counts size the argument tables, so a slot index used with one of them has to stay below
// it. The contour curve shares the count of the keypoint curve, because both fill the same slots
// 0, 2, 3, 4, 7 and 8.
constexpr int kPcKeypointInputs = 14;
constexpr int kPcTableInputs = 13;
constexpr int kPcReaderInputs = 8;
constexpr int kPcCsysInputs = 19;
constexpr int kPcSplitInputs = 11;
constexpr double kPcMillimetreCode = 61;

// Adds up the edge lengths of a body in metres, each measured over the edge's own parameter
// interval rather than over the whole curve. An edge for which a query fails adds nothing, so such
// a failure shows up as a total that is too short.
double PcLength(int body) {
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

// The position is reached in two steps, from the vertex to its point tag and from there to the
// point's coordinates, which are in metres.
tagGPosition PcPoint(int vertex) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return tagGPosition{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// Returns the first vertex whose coordinates each lie within 1e-9 m (a millionth of a millimetre)
// of the given ones, also in metres. The result is 0 when none does, which callers also use as a
// plain "not found" test.
int PcVertexAt(int body, double x, double y, double z) {
    for (int v : AskTags(GM_BODY_ask_vertices, body)) {
        const tagGPosition p = PcPoint(v);
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9) return v;
    }
    return 0;
}

// Turns the naming path of an entity into bytes that outlive the current shape of the body, so the
// entity can be looked up again after a regeneration. An empty vector means that no path could be
// made.
std::vector<std::uint8_t> PcPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> out;
    if (NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1) != S_OK) return out;
    int length = 0;
    unsigned char* bytes = nullptr;
    // The bytes are copied into the vector before both the byte buffer and the path are freed, so
    // the caller has nothing to release.
    if (NmGetPathBytes(path, &length, &bytes) == S_OK) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

// Checks the body a recompute returned in resultEntity, not the part's body. The expected length
// is in millimetres, and the tolerance of 5e-4 is half a unit of the third decimal, the precision
// to which the expected figures are given.
bool PcReport(const char* what, const RecomputeResult& r, std::size_t edgesExpected, double lengthMm) {
    const int body = r.resultEntity;
    const std::size_t edges = AskTags(GM_BODY_ask_edges, body).size();
    const double length = PcLength(body) / kPcMm;
    std::printf("  %s: status 0x%08x, feature error %d, %zu edges, %.3f mm (expected %.3f)\n", what,
                static_cast<unsigned>(r.status), r.featureError, edges, length, lengthMm);
    return SUCCEEDED(r.status) && r.featureError == 0 && edges == edgesExpected &&
           std::fabs(length - lengthMm) < 5e-4;
}

// Writes the first `rows` lines of the list, which has six, so `rows` must not exceed 6.
// Truncating makes a second call replace the table instead of extending it, and binary mode keeps
// the "\r\n" endings from being translated.
bool PcWriteCsv(const std::string& path, int rows) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const char* lines[] = {"0,0,0", "10,5,0", "20,0,0", "30,5,0", "40,0,0", "50,5,0"};
    for (int i = 0; i < rows; ++i) out << lines[i] << "\r\n";
    return static_cast<bool>(out);
}

}  // namespace

// Returns 0 when the checks pass or when one of the five functions is absent from the library, and
// 1 otherwise. A failed check just clears `ok` so that later cases still run and print, while a
// failed step that later ones build on returns 1 at once.
int RunPointCurveScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMCurveViaPointsAssocFunc") ||
        !ReFindExport("JMCurveByTableFeatureAssocFunc") || !ReFindExport("JMCurveByTableExcelAssocFunc") ||
        !ReFindExport("JMContourCurvesAssocFunc") || !ReFindExport("JMSplitCurveAssocFunc")) {
        std::printf("curves through points are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double mm = kPcMm;
    bool ok = true;
    std::printf("curves through points:\n");

    // The block and the keypoint curve through three top corners.
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Each line starts where the one before it ended and the last returns to the origin, which
    // closes the 40 x 30 outline.
    profile->Line({0, 0, 0}, {40 * mm, 0, 0}).Line({40 * mm, 0, 0}, {40 * mm, 30 * mm, 0});
    profile->Line({40 * mm, 30 * mm, 0}, {0, 30 * mm, 0}).Line({0, 30 * mm, 0}, {0, 0, 0});
    auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10 * mm);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    RecomputeResult r = doc->Recompute(block.Get());
    if (FAILED(r.status)) return 1;
    const int part = doc->Part()->Body();
    std::vector<ComPtr<HostSelection>> corners;
    for (const tagGPosition& p : {tagGPosition{0, 0, 10 * mm}, tagGPosition{40 * mm, 0, 10 * mm},
                                  tagGPosition{40 * mm, 30 * mm, 10 * mm}}) {
        // The selection is created without tags and is given the stored path of the corner vertex
        // instead, so the curve's input has to be found through naming. The block is set as the
        // owner because it made that vertex.
        auto s = doc->AddSelection({});
        s->SetPath(PcPath(doc.Get(), PcVertexAt(part, p.x, p.y, p.z), part));
        s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        corners.push_back(s);
    }
    std::vector<ComPtr<HostFeature>> features;
    // Code 113 leaves the ends free and 114 closes the curve; the same code goes into slots 3 and
    // 4. The expected lengths can be set against the straight distances between the corners: 40 +
    // 30 = 70 for the open curve of 73.430, and 40 + 30 + 50 = 120 for the closed one of 144.551.
    for (double code : {113.0, 114.0}) {
        auto f = doc->AddFeature("KeypointCurve", 1, 2);
        auto args = std::make_unique<ArgTable>(kPcKeypointInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> points;
        for (auto& c : corners) points.push_back({static_cast<IJTopoProxy*>(c.Get()), IJTopoProxy::iid, 0});
        args->List(2, points);
        args->Value(3, code).Value(4, code).Value(7, 1.0).Value(8, 1.0);
        f->SetRecompute("JMCurveViaPointsAssocFunc", std::move(args));
        // The feature owns its argument table and slot 0 of that table refers back to the feature,
        // which makes a cycle. Unhold is called for that entry after SetRecompute, since the table
        // has by then been handed over and is reached through Inputs().
        f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
        r = doc->Recompute(f.Get());
        ok &= PcReport(code == 113 ? "keypoint curve, free ends" : "keypoint curve, closed", r, 1,
                       code == 113 ? 73.430 : 144.551);
        if (code == 113 && r.resultEntity) ok &= SaveBody(outDir, "keypoint-curve", r.resultEntity);
        features.push_back(f);
    }

    // A cylinder of radius 10, 20 high, and the contour through three of its
    // points (0, 45 and 90 degrees at heights 4, 10, 16).
    {
        // The cylinder gets a document of its own, so that it is the whole part there and the
        // block in `doc` stays as it is.
        ComPtr<HostDocument> cdoc = HostDocument::Create();
        if (!cdoc) return 1;
        auto circle = cdoc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Two half circles, out to (-10, 0) and back, make up the closed profile.
        circle->Arc({10 * mm, 0, 0}, {-10 * mm, 0, 0}, {0, 0, 0}).Arc({-10 * mm, 0, 0}, {10 * mm, 0, 0}, {0, 0, 0});
        auto cylinder = cdoc->AddFeature("JMProtrusionFunction", 1, 13);
        {
            auto args = std::make_unique<ArgTable>(21);
            args->Set(0, static_cast<IJFeature*>(cylinder.Get()), IJFeature::iid);
            args->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
            args->Value(3, 13).Value(4, 2).Value(6, 20 * mm);
            cylinder->SetRecompute("JMProtrusionFunction", std::move(args));
        }
        r = cdoc->Recompute(cylinder.Get());
        if (FAILED(r.status)) return 1;
        const int body = cdoc->Part()->Body();
        std::vector<int> wall;
        // The wall is picked by surface class, so it does not matter whether the two arcs give one
        // cylindrical face or two. The flat end faces drop out.
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            GM_tag_t surf = 0;
            int cls = 0;
            if (GM_FACE_ask_surf(f, &surf) == GM_ERR_OK && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
                cls == GM_CLASS_cyl)
                wall.push_back(f);
        }
        auto face = cdoc->AddSelection(wall);
        face->SetOwningFeature(static_cast<IJFeature*>(cylinder.Get()));
        // At 45 degrees both coordinates are 10 / sqrt(2) = 7.071 mm, which puts the middle point
        // on the cylinder like the other two.
        const double c45 = 10 * mm / std::sqrt(2.0);
        const tagGPosition at[3] = {{10 * mm, 0, 4 * mm}, {c45, c45, 10 * mm}, {0, 10 * mm, 16 * mm}};
        std::vector<ComPtr<HostPoint>> points;
        std::vector<ArgTable::Ref> list;
        for (const tagGPosition& p : at) {
            points.push_back(cdoc->AddPoint(p));
            list.push_back({static_cast<IJPoint*>(points.back().Get()), IJPoint::iid, 0});
        }
        // The face goes into the same list as the three points, after them. The interface id
        // stored with each entry tells the two kinds apart.
        list.push_back({static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid, 0});
        auto contour = cdoc->AddFeature("ContourCurve", 1, 1);
        auto args = std::make_unique<ArgTable>(kPcKeypointInputs);
        args->Set(0, static_cast<IJFeature*>(contour.Get()), IJFeature::iid);
        args->List(2, list);
        args->Value(3, 113).Value(4, 113).Value(7, 1.0).Value(8, 1.0);
        contour->SetRecompute("JMContourCurvesAssocFunc", std::move(args));
        contour->Inputs()->Unhold(static_cast<IJFeature*>(contour.Get()));
        r = cdoc->Recompute(contour.Get());
        // A helix on the cylinder between the end points is the shortest way along its surface: a
        // quarter turn of 15.708 and a rise of 12 give sqrt(15.708^2 + 12^2) = 19.767. The contour
        // at 19.783 is slightly longer.
        ok &= PcReport("contour on the cylinder r 10", r, 1, 19.783);
        if (r.resultEntity) ok &= SaveBody(outDir, "contour-curve", r.resultEntity);
        using CurveCreate = int (*)(int, const tagGPosition*, int, int, double, double, double, double, double, double,
                                    double, double, int*);
        // Builds the free spline through the same three points with the same end codes, to compare
        // it with the contour. It may leave the surface and cut through the cylinder, hence its
        // smaller length of 19.716. Unlike the exports tested at the start, a missing one here
        // counts as a failure.
        auto create = reinterpret_cast<CurveCreate>(ReFindExport("QX_CURVE_create"));
        int spline = 0;
        if (!create || create(3, at, 113, 113, 0, 0, 0, 0, 0, 0, 0, 0, &spline) != 0) return 1;
        const double splineLength = PcLength(spline) / mm;
        std::printf("    the spline before the imprint: %.3f mm (expected 19.716)\n", splineLength);
        ok &= std::fabs(splineLength - 19.716) < 5e-4;
        // The spline came straight from the library and is no feature's result, so it is deleted
        // here by hand.
        GM_ENTITY_delete(1, &spline);
        // Takes the argument tables away from both features, so that neither table still refers to
        // its own feature when `cdoc` goes out of scope.
        contour->SetRecompute("", nullptr);
        cylinder->SetRecompute("", nullptr);
    }

    // The table, read from a CSV file through the link.
    const std::string csv = outDir + "/point-table.csv";
    if (!PcWriteCsv(csv, 5)) return 1;
    // The store starts empty and is filled by readTable. The table curves below all take this one
    // store as their input, so a new read reaches each of them at its next recompute.
    auto store = AddTablePoints(doc.Get(), {});
    auto link = AddTableLink(doc.Get(), csv);
    // Calls the reader function directly, without a feature around it, and returns the number of
    // points the store holds afterwards, or -1 when the call fails. Because the whole store is
    // counted, a second read that appended instead of replacing would give 5 + 6 = 11 and fail the
    // check for 6.
    auto readTable = [&] {
        ArgTable args(kPcReaderInputs);
        args.Set(0, store->GetUnknown(), IJTablePoints::iid);
        args.Set(2, link->GetUnknown(), IJOleLink::iid);
        args.Value(3, kPcMillimetreCode);
        ComPtr<HostOutput> out(new HostOutput());
        const HRESULT hr = args.Call("JMCurveByTableExcelAssocFunc", out.Get());
        int n = 0;
        store->GetCount(&n);
        std::printf("  table read: status 0x%08x, %d points, %s\n", static_cast<unsigned>(hr), n,
                    out->Records().empty() ? "unchanged" : "changed");
        return SUCCEEDED(hr) ? n : -1;
    };
    ok &= readTable() == 5;
    struct TableCase {
        const char* what;
        // These go into slots 4, 6 and 7 of the table curve. Kind 0 is the polyline, 1 the spline
        // and 2 the fit; the closed case needs both closure 47 and end code 114.
        double kind, closure, end;
        double length;
    };
    // The points are joined by four segments of sqrt(10^2 + 5^2) = 11.180 mm, so the polyline
    // measures 4 x 11.180 = 44.721. The smooth curves through or near the same points come out
    // longer.
    const TableCase tables[] = {
        {"table polyline", 0, 0, 113, 44.721},
        {"table spline", 1, 0, 113, 47.413},
        {"table fit 0.01 mm", 2, 0, 113, 50.619},
        {"table spline closed", 1, 47, 114, 101.470},
    };
    ComPtr<HostFeature> polyline;
    for (const TableCase& t : tables) {
        auto f = doc->AddFeature("CurveByTable", 1, 1);
        auto args = std::make_unique<ArgTable>(kPcTableInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(2, store->GetUnknown(), IJTablePoints::iid);
        // The 0.01 mm tolerance in slot 5 is passed for all kinds, not just for the fit.
        args->Value(4, t.kind).Value(5, 0.01 * mm).Value(6, t.closure).Value(7, t.end);
        f->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
        f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
        r = doc->Recompute(f.Get());
        ok &= PcReport(t.what, r, 1, t.length);
        // Kept for the end of the scenario, where this curve is recomputed from the six-row table.
        if (t.kind == 0) polyline = f;
        features.push_back(f);
    }

    // A polyline of the table split by the planes x = 15 and x = 25; the
    // second plane then moves to x = 30 and the split regenerates.
    {
        // The split changes the body of the curve it is applied to, so it gets a polyline of its
        // own. The one kept above stays in one piece for the six-row step.
        auto target = doc->AddFeature("CurveByTable", 1, 1);
        {
            auto args = std::make_unique<ArgTable>(kPcTableInputs);
            args->Set(0, static_cast<IJFeature*>(target.Get()), IJFeature::iid);
            args->Set(2, store->GetUnknown(), IJTablePoints::iid);
            args->Value(4, 0).Value(5, 0.01 * mm).Value(6, 0).Value(7, 113);
            target->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
            target->Inputs()->Unhold(static_cast<IJFeature*>(target.Get()));
        }
        r = doc->Recompute(target.Get());
        if (FAILED(r.status)) return 1;
        features.push_back(target);
        // This tag is used for the whole block: the edges are counted and the vertices looked up
        // on it after the split and again after the plane has moved, so it relies on the body
        // keeping its tag.
        const int curveBody = target->ResultBody();
        auto primary = doc->AddSelection(AskTags(GM_BODY_ask_edges, curveBody));
        primary->SetOwningFeature(static_cast<IJFeature*>(target.Get()));
        auto x15 = doc->AddRefPlane(MakePlaneRecord({15 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        auto x25 = doc->AddRefPlane(MakePlaneRecord({25 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        auto split = doc->AddFeature("SplitCurve", 1, 1);
        {
            auto args = std::make_unique<ArgTable>(kPcSplitInputs);
            args->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
            args->Set(1, static_cast<IJFeature*>(target.Get()), IJFeature::iid);
            args->List(3, {{static_cast<IJTopoProxy*>(primary.Get()), IJTopoProxy::iid, 0}});
            args->List(4, {{nullptr, IJTopoProxy::iid, 0}}).List(5, {{nullptr, IJTopoProxy::iid, 0}});
            args->List(6, {{static_cast<IJRefPlane*>(x15.Get()), IJRefPlane::iid, 0},
                           {static_cast<IJRefPlane*>(x25.Get()), IJRefPlane::iid, 0}});
            split->SetRecompute("JMSplitCurveAssocFunc", std::move(args));
            split->Inputs()->Unhold(static_cast<IJFeature*>(split.Get()));
            split->SetArgumentId(319, 3);
            split->SetArgumentId(320, 4);
            split->SetArgumentId(321, 5);
        }
        features.push_back(split);
        // Prints and returns the edge lengths in millimetres, sorted so that the checks do not
        // depend on the order of the edges. It reads `r` by reference, so it has to be called
        // after the recompute it reports on. An edge that cannot be measured stays in the list as
        // 0 and so fails the check.
        auto pieces = [&](const char* what) {
            std::vector<double> lengths;
            for (int e : AskTags(GM_BODY_ask_edges, curveBody)) {
                GM_tag_t c = 0;
                GM_interval_t iv{};
                double l = 0;
                if (GM_EDGE_ask_curve(e, &c) == GM_ERR_OK && GM_EDGE_find_interval(e, &iv) == GM_ERR_OK)
                    GM_CURVE_find_length(c, iv, &l);
                lengths.push_back(l / mm);
            }
            std::sort(lengths.begin(), lengths.end());
            std::printf("  %s: status 0x%08x, feature error %d, %zu edges:", what, static_cast<unsigned>(r.status),
                        r.featureError, lengths.size());
            for (double l : lengths) std::printf(" %.3f", l);
            std::printf(" mm\n");
            return lengths;
        };
        r = doc->Recompute(split.Get());
        // One segment of the polyline, 11.180 mm. The planes at 15 and 25 halve the second and
        // third segments, so the pieces are 1.5, 1 and 1.5 segments long: 16.771, 11.180 and
        // 16.771.
        const double s = std::sqrt(125.0);
        std::vector<double> got = pieces("split by x = 15 and x = 25 (expected 11.180, 16.771, 16.771)");
        ok &= SUCCEEDED(r.status) && got.size() == 3 && std::fabs(got[0] - s) < 5e-4 &&
              std::fabs(got[1] - 1.5 * s) < 5e-4 && std::fabs(got[2] - 1.5 * s) < 5e-4;
        // The plane x = 25 meets the segment from (20, 0) to (30, 5) at its middle, hence y = 2.5.
        // The path has to be stored now, because this vertex is gone once the plane moves.
        const int second = PcVertexAt(curveBody, 25 * mm, 2.5 * mm, 0);
        const std::vector<std::uint8_t> secondPath = PcPath(doc.Get(), second, curveBody);
        HostPlaneRecord moved = MakePlaneRecord({30 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0});
        x25->SetPlane(&moved);
        r = doc->Regenerate(split.Get());
        got = pieces("the second plane at x = 30 (expected 11.180, 16.771, 16.771)");
        // With the plane at 30 the pieces are 1.5, 1.5 and 1 segments long, which gives the same
        // sorted lengths as before. They cannot show that the split has moved; the stored path
        // below does that.
        ok &= SUCCEEDED(r.status) && got.size() == 3 && std::fabs(got[0] - s) < 5e-4;
        NmPath* path = nullptr;
        TAG_LIST bodies, found;
        bodies.Add(curveBody);
        // The stored bytes become a path again, which is resolved against the curve body alone. If
        // loading fails, `found` stays empty and the check for exactly one hit fails as well.
        if (NmLoadPath(static_cast<int>(secondPath.size()), secondPath.data(), doc->Domain(), &path, 0, 0) == S_OK) {
            NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
            NmFreePath(path);
        }
        const bool atThirty = found.Count() == 1 && found[0] == PcVertexAt(curveBody, 30 * mm, 5 * mm, 0);
        std::printf("    stored path of the second split vertex resolves at (30, 5, 0): %s\n", atThirty ? "yes" : "no");
        ok &= atThirty;
        // The split curve is saved only when all checks up to here have passed.
        if (ok) ok &= SaveBody(outDir, "split-curve", curveBody);
    }

    // The polyline in a coordinate system at (0, 0, 10) turned 90 degrees about z.
    auto cs = AddCoordinateSystem(doc.Get(), u"Table");
    {
        auto args = std::make_unique<ArgTable>(kPcCsysInputs);
        args->Set(0, cs->GetUnknown(), IJCoordinateSystem::iid);
        // Here the entry is unheld on the table itself, before the table is handed to the
        // coordinate system's feature.
        args->Unhold(cs->GetUnknown());
        // Slot 4 is the turn about z in radians and slot 7 the shift along z in metres.
        args->Value(2, 0).Value(3, 0).Value(4, kPcPi / 2).Value(5, 0).Value(6, 0).Value(7, 10 * mm).Value(8, 0.0);
        cs->Feature()->SetRecompute("JMCoordinateSystemAssocFunction", std::move(args));
    }
    r = doc->Recompute(cs->Feature());
    ok &= SUCCEEDED(r.status);
    auto moved = doc->AddFeature("CurveByTable", 1, 1);
    {
        auto args = std::make_unique<ArgTable>(kPcTableInputs);
        args->Set(0, static_cast<IJFeature*>(moved.Get()), IJFeature::iid);
        args->Set(2, store->GetUnknown(), IJTablePoints::iid);
        // Slot 3 places the curve in the coordinate system; the other table curves leave it unset.
        // The points in the store are the same.
        args->Set(3, cs->GetUnknown(), IJCoordinateSystem::iid);
        args->Value(4, 0).Value(5, 0.01 * mm).Value(6, 0).Value(7, 113);
        moved->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
        moved->Inputs()->Unhold(static_cast<IJFeature*>(moved.Get()));
    }
    r = doc->Recompute(moved.Get());
    ok &= PcReport("table polyline in the coordinate system", r, 1, 44.721);
    // A turn and a shift leave the length at 44.721, so the position is checked through the ends.
    // The quarter turn takes (x, y) to (-y, x), so (40, 0, 0) lands on (0, 40, 10).
    const bool ends = PcVertexAt(r.resultEntity, 0, 0, 10 * mm) && PcVertexAt(r.resultEntity, 0, 40 * mm, 10 * mm);
    std::printf("    ends at (0, 0, 10) and (0, 40, 10): %s\n", ends ? "yes" : "no");
    ok &= ends;
    if (r.resultEntity) ok &= SaveBody(outDir, "table-curve", r.resultEntity);
    features.push_back(moved);

    // A sixth row: the reader and the polyline regenerate; the stored path of
    // the last vertex finds the new last point.
    const int wire = polyline->ResultBody();
    // The path of the end vertex at (40, 0, 0) has to be taken before the table grows, while that
    // point still is the end of the curve.
    const std::vector<std::uint8_t> lastPath = PcPath(doc.Get(), PcVertexAt(wire, 40 * mm, 0, 0), wire);
    if (!PcWriteCsv(csv, 6)) return 1;
    ok &= readTable() == 6;
    r = doc->Recompute(polyline.Get());
    // The sixth row adds one more segment of the same length: 5 x 11.180 = 55.902 mm.
    ok &= PcReport("table polyline, six rows", r, 1, 5 * std::sqrt(125.0));
    NmPath* path = nullptr;
    TAG_LIST bodies, found;
    bodies.Add(r.resultEntity);
    if (NmLoadPath(static_cast<int>(lastPath.size()), lastPath.data(), doc->Domain(), &path, 0, 0) == S_OK) {
        NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
    }
    // The path stands for the end of the curve and not for a place, so it has to follow to the new
    // last point. The old end at (40, 0, 0) is now a corner inside the single edge.
    const bool resolved = found.Count() == 1 && found[0] == PcVertexAt(r.resultEntity, 50 * mm, 5 * mm, 0);
    std::printf("    stored path of the last vertex resolves at (50, 5, 0): %s\n", resolved ? "yes" : "no");
    ok &= resolved;

    // Drops the argument tables, which refer to the features and their inputs, before the document
    // is released. The coordinate system's feature and the block are not in `features` and are
    // cleared separately.
    for (auto& f : features) f->SetRecompute("", nullptr);
    cs->Feature()->SetRecompute("", nullptr);
    block->SetRecompute("", nullptr);
    return ok ? 0 : 1;
}
