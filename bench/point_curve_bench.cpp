// Curves through points beside raw OCCT in one run: the split curve by N
// planes beside OCCT's curve/plane intersections and pieces; the spline wire of the
// curves through points (QX_CURVE_create) beside GeomAPI_Interpolate made an
// edge and a wire, and the whole recomputes of the keypoint curve (point
// objects as keypoints) and of the table curve (a point store), through the
// relationship engine, on N points of a wave z = 5 sin(x / 7) along x.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/spline_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_table.h>
#include <mathcore/mathcore.h>
#include <relengine/relengine.h>
#include <tarnbrook/curve_interfaces.h>

#include <cmath>
#include <dlfcn.h>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// Times making, splitting and projecting curves through points, with the library's routes set
// beside raw kernel helpers on the same input. The engine benchmarks share one pattern: load the
// library, fill a fresh document with input objects, put these in an argument table, bind the
// table to a feature with SetRecompute, then run Regenerate in the timed loop. The raw ones
// prepare plain arrays first and time a single helper call. Wave, PlaneXs and kContourPoints feed
// both sides, so a change to one of them moves both figures. kStep is one millimetre in metres and
// scales these inputs.
constexpr double kStep = 1e-3;

// Points lie 1 mm apart in x and swing 5 mm either way in z. For i = 7 the sine's argument is 1,
// so the point is x = 0.007, z = 0.005 * 0.8415 = 0.0042. With n = 0 the result is empty.
std::vector<tagGPosition> Wave(int n) {
    std::vector<tagGPosition> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = tagGPosition{i * kStep, 0, 5 * kStep * std::sin(i / 7.0)};
    return p;
}

using CurveCreate = int (*)(int, const tagGPosition*, int, int, double, double, double, double, double, double,
                            double, double, int*);

void BM_CurveCreate(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    // The export is looked up by name and cast without a check of its type, so CurveCreate has to
    // match the exported function's parameters exactly.
    auto create = reinterpret_cast<CurveCreate>(ReFindExport("QX_CURVE_create"));
    if (!create) return state.SkipWithError("QX_CURVE_create not exported");
    const std::vector<tagGPosition> points = Wave(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int wire = 0;
        if (create(static_cast<int>(points.size()), points.data(), 113, 113, 0, 0, 0, 0, 0, 0, 0, 0, &wire) != 0)
            state.SkipWithError("QX_CURVE_create failed");
        // Deleting the wire here keeps results from piling up over the iterations, but its cost
        // counts in the measured time.
        GM_ENTITY_delete(1, &wire);
    }
}
BENCHMARK(BM_CurveCreate)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawInterpolate(benchmark::State& state) {
    const std::vector<tagGPosition> wave = Wave(static_cast<int>(state.range(0)));
    // The points are copied into the kernel's vector type before the loop, so the conversion stays
    // out of the timing.
    std::vector<GM_vector_t> points;
    for (const tagGPosition& p : wave) points.push_back(GM_vector_t{{p.x, p.y, p.z}});
    for (auto _ : state) {
        const int status = GM_TEST_raw_interpolate(static_cast<int>(points.size()), points.data(), 0, nullptr);
        if (status != GM_ERR_OK) state.SkipWithError("raw interpolation failed");
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_RawInterpolate)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole keypoint-curve recompute through the engine: N point objects.
void BM_KeypointCurveRecompute(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    ComPtr<HostDocument> doc = HostDocument::Create();
    // The refs below carry plain interface pointers; these ComPtrs keep the point objects alive
    // until the function ends. Growth of the vector moves the ComPtrs, not the objects, so
    // pointers already stored stay valid.
    std::vector<ComPtr<HostPoint>> points;
    std::vector<ArgTable::Ref> refs;
    for (const tagGPosition& p : Wave(static_cast<int>(state.range(0)))) {
        points.push_back(doc->AddPoint(p));
        refs.push_back({static_cast<IJPoint*>(points.back().Get()), IJPoint::iid, 0});
    }
    auto f = doc->AddFeature("KeypointCurve", 1, 2);
    auto args = std::make_unique<ArgTable>(14);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->List(2, refs);
    args->Value(3, 113).Value(4, 113).Value(7, 1.0).Value(8, 1.0);
    f->SetRecompute("JMCurveViaPointsAssocFunc", std::move(args));
    // The feature stands in slot 0 of its own argument table, so the two refer to each other.
    // Unhold gets the same IJFeature pointer that was set there. It has to follow SetRecompute,
    // which hands the table to the feature and leaves args empty.
    f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
    for (auto _ : state) {
        const RecomputeResult r = doc->Regenerate(f.Get());
        if (FAILED(r.status)) state.SkipWithError("keypoint curve failed");
    }
    // Takes the function name and the argument table off the feature before the document and the
    // point objects go out of scope.
    f->SetRecompute("", nullptr);
}
BENCHMARK(BM_KeypointCurveRecompute)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The whole table-curve recompute (kind 1, a spline) on a point store.
void BM_TableCurveRecompute(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<double> xyz;
    // The store takes flat coordinates, three doubles per point in the order x, y, z, so 10 points
    // give 30 values.
    for (const tagGPosition& p : Wave(static_cast<int>(state.range(0)))) xyz.insert(xyz.end(), {p.x, p.y, p.z});
    auto store = AddTablePoints(doc.Get(), xyz);
    auto f = doc->AddFeature("CurveByTable", 1, 1);
    auto args = std::make_unique<ArgTable>(13);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(2, store->GetUnknown(), IJTablePoints::iid);
    args->Value(4, 1).Value(5, 1e-5).Value(6, 0).Value(7, 113);
    f->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
    f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
    for (auto _ : state) {
        const RecomputeResult r = doc->Regenerate(f.Get());
        if (FAILED(r.status)) state.SkipWithError("table curve failed");
    }
    f->SetRecompute("", nullptr);
}
BENCHMARK(BM_TableCurveRecompute)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The split curve through the engine: a spline of 101 points (the wave)
// split by N planes across it, regenerated each time; beside OCCT's
// intersection of the same spline with the planes and its pieces made edges.
std::vector<double> PlaneXs(int planes) {
    std::vector<double> xs;
    // Each plane sits in the middle of one of equal slices of the wave's 0.1 m length, so none
    // falls on an end of the curve. For 10 planes the positions are 0.005, 0.015 and so on to
    // 0.095; for one plane it is 0.05.
    for (int k = 0; k < planes; ++k) xs.push_back((k + 0.5) * 100 * kStep / planes);
    return xs;
}

// Two features are chained: the table curve is recomputed once as setup, and its result edges
// become the curve to split. The loop regenerates the split feature alone, so the cost of making
// the spline is not in the figure.
void BM_SplitCurveRecompute(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<double> xyz;
    for (const tagGPosition& p : Wave(101)) xyz.insert(xyz.end(), {p.x, p.y, p.z});
    auto store = AddTablePoints(doc.Get(), xyz);
    auto table = doc->AddFeature("CurveByTable", 1, 1);
    {
        auto args = std::make_unique<ArgTable>(13);
        args->Set(0, static_cast<IJFeature*>(table.Get()), IJFeature::iid);
        args->Set(2, store->GetUnknown(), IJTablePoints::iid);
        args->Value(4, 1).Value(5, 1e-5).Value(6, 0).Value(7, 113);
        table->SetRecompute("JMCurveByTableFeatureAssocFunc", std::move(args));
        table->Inputs()->Unhold(static_cast<IJFeature*>(table.Get()));
    }
    // This must run before the edges are asked for, since the selection is built from the table
    // feature's result body.
    if (FAILED(doc->Recompute(table.Get()).status)) return state.SkipWithError("table curve failed");
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(table->ResultBody(), &n, &edges);
    // The tags are copied into a vector of their own, so the kernel's array can be freed straight
    // after.
    auto primary = doc->AddSelection(std::vector<int>(edges, edges + n));
    GM_MEMORY_free(edges);
    // Ties the selected edges to the feature that made them; the same table feature also goes into
    // slot 1 of the split's arguments.
    primary->SetOwningFeature(static_cast<IJFeature*>(table.Get()));
    std::vector<ComPtr<HostRefPlane>> planes;
    std::vector<ArgTable::Ref> splitters;
    for (double x : PlaneXs(static_cast<int>(state.range(0)))) {
        // The plane's normal is the x axis, so it cuts across the wave at the given x. The planes
        // vector keeps the object alive while splitters holds a plain pointer to it.
        planes.push_back(doc->AddRefPlane(MakePlaneRecord({x, 0, 0}, {1, 0, 0}, {0, 1, 0})));
        splitters.push_back({static_cast<IJRefPlane*>(planes.back().Get()), IJRefPlane::iid, 0});
    }
    auto split = doc->AddFeature("SplitCurve", 1, 1);
    auto args = std::make_unique<ArgTable>(11);
    args->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJFeature*>(table.Get()), IJFeature::iid);
    args->List(3, {{static_cast<IJTopoProxy*>(primary.Get()), IJTopoProxy::iid, 0}});
    // Slots 4 and 5 each get a list of one null entry, not an empty list; the planes go in slot 6.
    args->List(4, {{nullptr, IJTopoProxy::iid, 0}}).List(5, {{nullptr, IJTopoProxy::iid, 0}}).List(6, splitters);
    split->SetRecompute("JMSplitCurveAssocFunc", std::move(args));
    split->Inputs()->Unhold(static_cast<IJFeature*>(split.Get()));
    for (auto _ : state) {
        const RecomputeResult r = doc->Regenerate(split.Get());
        if (FAILED(r.status)) state.SkipWithError("split curve failed");
    }
    // Both features are detached, the split first because its arguments refer to the table
    // feature.
    split->SetRecompute("", nullptr);
    table->SetRecompute("", nullptr);
}
BENCHMARK(BM_SplitCurveRecompute)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The helper is handed the 101 points and not a finished curve, while the engine's benchmark makes
// its curve before the loop. Keep that in mind when comparing the two figures.
void BM_RawSplitByPlanes(benchmark::State& state) {
    std::vector<GM_vector_t> points;
    for (const tagGPosition& p : Wave(101)) points.push_back(GM_vector_t{{p.x, p.y, p.z}});
    const std::vector<double> xs = PlaneXs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int pieces = 0;
        if (GM_TEST_raw_split_by_planes(static_cast<int>(points.size()), points.data(), static_cast<int>(xs.size()),
                                        xs.data(), &pieces) != GM_ERR_OK)
            state.SkipWithError("raw split failed");
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_RawSplitByPlanes)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The contour through three points of a cylinder r 10 mm, 20 high (0, 45
// and 90 degrees at heights 4, 10, 16), through the engine; beside the
// spline projected along the face normals and split into a sheet copy in OCCT.
const tagGPosition kContourPoints[3] = {{10 * kStep, 0, 4 * kStep},
                                        {7.0710678118654755 * kStep, 7.0710678118654755 * kStep, 10 * kStep},
                                        {0, 10 * kStep, 16 * kStep}};

void BM_ContourCurveRecompute(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    ComPtr<HostDocument> doc = HostDocument::Create();
    int cylinder = 0;
    if (GM_TEST_make_cylinder(10 * kStep, 20 * kStep, &cylinder) != GM_ERR_OK)
        return state.SkipWithError("no cylinder");
    // The cylinder becomes the part's body, so the face selected below belongs to the model the
    // feature works on.
    doc->Part()->SetBody(cylinder);
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(cylinder, &n, &faces);
    std::vector<int> side;
    for (int i = 0; i < n; ++i) {
        GM_tag_t surf = 0;
        int cls = 0;
        // Picks the side by the class of its surface, which leaves out the flat ends whatever
        // order the kernel lists the faces in. The class is asked for after the surface was found,
        // as the && stops at the first failure.
        if (GM_FACE_ask_surf(faces[i], &surf) == GM_ERR_OK && GM_ENTITY_ask_class(surf, &cls) == GM_ERR_OK &&
            cls == GM_CLASS_cyl)
            side.push_back(faces[i]);
    }
    GM_MEMORY_free(faces);
    auto face = doc->AddSelection(side);
    std::vector<ComPtr<HostPoint>> points;
    std::vector<ArgTable::Ref> list;
    for (const tagGPosition& p : kContourPoints) {
        points.push_back(doc->AddPoint(p));
        list.push_back({static_cast<IJPoint*>(points.back().Get()), IJPoint::iid, 0});
    }
    // The face goes last in the same list as the points, so slot 2 holds three points followed by
    // one face selection.
    list.push_back({static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid, 0});
    auto f = doc->AddFeature("ContourCurve", 1, 1);
    auto args = std::make_unique<ArgTable>(14);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->List(2, list);
    args->Value(3, 113).Value(4, 113).Value(7, 1.0).Value(8, 1.0);
    f->SetRecompute("JMContourCurvesAssocFunc", std::move(args));
    f->Inputs()->Unhold(static_cast<IJFeature*>(f.Get()));
    for (auto _ : state) {
        const RecomputeResult r = doc->Regenerate(f.Get());
        if (FAILED(r.status)) state.SkipWithError("contour failed");
    }
    f->SetRecompute("", nullptr);
}
BENCHMARK(BM_ContourCurveRecompute)->Unit(benchmark::kMillisecond);

void BM_RawContourOnCylinder(benchmark::State& state) {
    std::vector<GM_vector_t> points;
    for (const tagGPosition& p : kContourPoints) points.push_back(GM_vector_t{{p.x, p.y, p.z}});
    for (auto _ : state) {
        double length = 0;
        // The count 3 is the size of kContourPoints, and the radius and height repeat those of the
        // engine's cylinder. Change them together, or the two benchmarks no longer measure the
        // same shape.
        if (GM_TEST_raw_contour_on_cylinder(3, points.data(), 10 * kStep, 20 * kStep, &length) != GM_ERR_OK)
            state.SkipWithError("raw contour failed");
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_RawContourOnCylinder)->Unit(benchmark::kMillisecond);

}  // namespace
