// The extend surface regenerated through the host stand-ins: walls made by
// the extruded surface grown across their edges (areas by hand), the input
// codes and refusals that leave the wall as it was, the count check, the
// auto-dimension's line and plane, and stored names through an upstream
// edit.
#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>
#include <coreutil/errors.h>
#include <featutil/featutil.h>
#include <featsvc/featsvc.h>
#include <gmkernel/extend_testkit.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstdint>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "bsurf_fixtures.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendKernelRoute.h"
#include "surface/ExtendSurfaceFeature.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr const char* kExfFunction = "QXExtendSurfaceAssocFunction";
constexpr const char* kExfDimensionFunction = "JMCreateAutoDimensionForExtendSurface";
constexpr const char* kExfSweepFunction = "JMExtrudedSurfaceAssocFunc";
constexpr int kExfInputs = 10;
constexpr int kExfDimensionInputs = 6;
constexpr int kExfSweepInputs = 21;
constexpr int kExfFeatureType = 34;

double ExfArea(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    double area = 0;
    for (int f : faces) area += BodyVolume(f);
    return area;
}

std::vector<int> ExfFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

std::vector<int> ExfEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    return edges;
}

// The edge (or face) of the body whose box spans exactly the given ranges.
int ExfEntityIn(int body, bool face, double x0, double x1, double y0, double y1, double z0, double z1) {
    std::vector<int> all = face ? ExfFaces(body) : ExfEdges(body);
    for (int e : all) {
        GM_box_t b{};
        GM_TOPOL_find_box(e, &b);
        const double want[6] = {x0, y0, z0, x1, y1, z1};
        bool same = true;
        for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - want[k]) < 1e-6;
        if (same) return e;
    }
    return 0;
}

// A wall swept 30 up from the line (0,0,0)-(40,0,0) (or the four walls of
// the 40 x 30 rectangle) and an extend-surface feature of a version.
struct ExfScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sweep = doc->AddFeature(kExfSweepFunction, 33, 5);
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    ComPtr<HostFeature> extend;
    std::vector<ComPtr<IUnknown>> proxies;
    int body = 0;

    // arc: the quarter circle r 20 about the z axis from (20, 0) to (0, 20)
    // legs: an open polyline (x, y) instead
    explicit ExfScene(int version = 2, bool rectangle = false, bool arc = false,
                      const std::vector<std::pair<double, double>>& legs = {}) {
        if (rectangle) profile->Rectangle(40, 30);
        else if (arc) profile->Arc({20, 0, 0}, {0, 20, 0}, {0, 0, 0});
        else if (legs.empty()) profile->Line({0, 0, 0}, {40, 0, 0});
        for (size_t i = 0; i + 1 < legs.size(); ++i)
            profile->Line({legs[i].first, legs[i].second, 0}, {legs[i + 1].first, legs[i + 1].second, 0});
        auto args = std::make_unique<ArgTable>(kExfSweepInputs);
        args->Set(0, static_cast<IJFeature*>(sweep.Get()), IJFeature::iid);
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 30).Value(10, 170);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        sweep->SetRecompute(kExfSweepFunction, std::move(args));
        const RecomputeResult r = doc->Recompute(sweep.Get());
        EXPECT_EQ(r.status, S_OK);
        body = r.resultEntity;
        extend = doc->AddFeature(kExfFunction, kExfFeatureType, version);
    }
    int Top() const { return ExfEntityIn(body, false, 0, 40, 0, 0, 30, 30); }
    int Side() const { return ExfEntityIn(body, false, 40, 40, 0, 0, 0, 30); }
    ArgTable::Ref Proxy(const std::vector<int>& entities) {
        TAG_LIST list;
        for (int e : entities) list.Add(e);
        IUnknown* proxy = nullptr;
        EXPECT_EQ(doc->CreateSelectionProxy(&list, static_cast<IJFeature*>(sweep.Get()), &proxy), S_OK);
        proxies.emplace_back();
        proxies.back().Attach(proxy);
        return {proxy, IJTopoProxy::iid, 0};
    }
    std::unique_ptr<ArgTable> Args(const std::vector<int>& edges, double distance, double type,
                                   int count = kExfInputs) {
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(extend.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(sweep.Get()), IJFeature::iid);
        if (!edges.empty()) args->List(3, {Proxy(edges)});
        args->Value(4, distance).Value(5, type);
        return args;
    }
    RecomputeResult Run(std::unique_ptr<ArgTable> args) {
        extend->SetRecompute(kExfFunction, std::move(args));
        return doc->Recompute(extend.Get());
    }
};

}  // namespace

// The feature on its kernel route: the wall 40 x 30 grown across its top,
// its side, both, or trimmed back from its top, each posted once as a
// construction sheet of one face; the type 183.9 reads as 183.
TEST(ExtendSurfaceFeature, WallGrowsAcrossItsEdges) {
    struct Case {
        const char* name;
        bool top, side;
        double distance, type, area;
    };
    const Case cases[] = {{"top natural, type 183.9", true, false, 10, 183.9, 1600},
                          {"side linear", false, true, 10, surface::kExtendTypeLinear, 1500},
                          {"top and side soft", true, true, 10, surface::kExtendTypeSoft, 2000},
                          {"top trimmed back", true, false, -5, surface::kExtendTypeNatural, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExfScene s;
        ASSERT_NE(s.body, 0);
        const int face = ExfFaces(s.body).front();
        std::vector<int> edges;
        if (c.top) edges.push_back(s.Top());
        if (c.side) edges.push_back(s.Side());
        const size_t before = FsGetPostings().size();
        const RecomputeResult r = s.Run(s.Args(edges, c.distance, c.type));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(r.resultEntity, s.body);
        const auto postings = FsGetPostings();
        ASSERT_EQ(postings.size(), before + 1);
        ASSERT_EQ(postings.back().records.size(), 1u);
        EXPECT_EQ(postings.back().records[0].kind, kResultKindConstruction);
        EXPECT_NEAR(ExfArea(s.body), c.area, 1e-6);
        EXPECT_EQ(ExfFaces(s.body), std::vector<int>{face});
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_EQ(PartitionBodies(s.doc->Partition()), std::vector<int>{s.body});
    }
}

// Every refusal a host can set up leaves the wall (or the rectangle's walls)
// as it was: its area, edges and bodies.
TEST(ExtendSurfaceFeature, RefusalsLeaveTheWallAsItWas) {
    struct Row {
        const char* name;
        int version;
        bool rectangle;
        std::function<std::unique_ptr<ArgTable>(ExfScene&)> args;
        int error;
    };
    const double natural = surface::kExtendTypeNatural, older = surface::kExtendTypeOlderNatural;
    const Row rows[] = {
        {"no edges", 2, false, [&](ExfScene& s) { return s.Args({}, 10, natural); }, surface::kExtendErrorNoEdges},
        {"distance 0", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, 0.0, natural); },
         surface::kExtendErrorDistance},
        {"distance NaN", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, kNaN, natural); },
         surface::kExtendErrorDistance},
        {"distance infinite", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, kInf, natural); },
         surface::kExtendErrorDistance},
        {"distance beyond the model", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, 1e7, natural); },
         surface::kExtendErrorDistance},
        {"distance absent", 2, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, natural);
             a->Set(4, nullptr, IJValue::iid);
             return a;
         },
         surface::kExtendErrorDistance},
        {"older type on a newer feature", 2, false,
         [&](ExfScene& s) { return s.Args({s.Top()}, 10, surface::kExtendTypeOlderLinear); },
         surface::kExtendErrorType},
        {"type 186", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, 10, 186); }, surface::kExtendErrorType},
        {"type NaN", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, 10, kNaN); }, surface::kExtendErrorType},
        {"type unreadable", 2, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, natural);
             a->Set(5, nullptr, IJValue::iid);
             return a;
         },
         surface::kExtendErrorType},
        {"edge proxy with no object", 2, false,
         [&](ExfScene& s) {
             auto a = s.Args({}, 10, natural);
             a->List(3, {{nullptr, IJTopoProxy::iid, 0}});
             return a;
         },
         surface::kExtendErrorNoEdges},
        {"interior edge", 2, true,
         [&](ExfScene& s) { return s.Args({ExfEntityIn(s.body, false, 40, 40, 0, 0, 0, 30)}, 10, natural); },
         surface::kExtendEdgeNotLaminar},
        {"distance below the precision", 2, false, [&](ExfScene& s) { return s.Args({s.Top()}, 1e-9, natural); },
         surface::kExtendErrorDistance},
        {"an edge deleted", 2, false,
         [&](ExfScene& s) {
             GM_tag_t gone = 0;
             EXPECT_EQ(GM_TEST_make_sheet(5, 5, 0, &gone), GM_ERR_OK);
             const int edge = ExfEdges(gone).front();
             EXPECT_EQ(GM_ENTITY_delete(1, &gone), GM_ERR_OK);
             return s.Args({s.Top(), edge}, 10, natural);
         },
         surface::kExtendEdgeNotLaminar},
        {"an edge of another sheet", 2, false,
         [&](ExfScene& s) {
             GM_tag_t other = 0;
             EXPECT_EQ(GM_TEST_make_sheet(5, 5, 0, &other), GM_ERR_OK);
             return s.Args({s.Top(), ExfEdges(other).front()}, 10, natural);
         },
         surface::kExtendEdgeNotLaminar},
        {"trimmed through the whole wall", 2, false,
         [&](ExfScene& s) { return s.Args({s.Top()}, -30, natural); }, -1},
        {"newer type on an older feature", 1, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, natural);
             a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
             return a;
         },
         surface::kExtendErrorType},
        {"older feature without a face", 1, false, [&](ExfScene& s) { return s.Args({s.Top()}, 10, older); },
         surface::kExtendErrorNoFace},
        {"older feature given two faces", 1, true,
         [&](ExfScene& s) {
             auto a = s.Args({ExfEntityIn(s.body, false, 0, 40, 0, 0, 30, 30)}, 10, older);
             std::vector<int> faces = ExfFaces(s.body);
             a->List(2, {s.Proxy({faces[0], faces[1]})});
             return a;
         },
         surface::kExtendErrorFaceCount},
        {"linear on a plane", 1, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, surface::kExtendTypeOlderLinear);
             a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
             return a;
         },
         surface::kExtendErrorLinearOnAnalytic},
        {"edge of another face", 1, true,
         [&](ExfScene& s) {
             const int front = ExfEntityIn(s.body, true, 0, 40, 0, 0, 0, 30);
             auto a = s.Args({ExfEntityIn(s.body, false, 0, 40, 30, 30, 30, 30)}, 10, older);
             a->List(2, {s.Proxy({front})});
             return a;
         },
         surface::kExtendErrorEdgeNotOfFace},
        // an edge between two walls cannot take a new boundary
        {"older feature, interior edge", 1, true,
         [&](ExfScene& s) {
             const int front = ExfEntityIn(s.body, true, 0, 40, 0, 0, 0, 30);
             auto a = s.Args({ExfEntityIn(s.body, false, 40, 40, 0, 0, 0, 30)}, 10, older);
             a->List(2, {s.Proxy({front})});
             return a;
         },
         surface::kExtendEdgeNotLaminar},
        // trimmed back through the whole wall: the replacement is refused
        {"no feature", 2, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, natural);
             a->Set(0, nullptr, IJFeature::iid);
             return a;
         },
         kFeatureErrorInput0},
        {"no input 1", 2, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, natural);
             a->Set(1, nullptr, IJFeature::iid);
             return a;
         },
         kFeatureErrorInput1},
        {"the bracket cannot be opened", 2, false,
         [&](ExfScene& s) {
             EXPECT_EQ(GM_TEST_fail_next("GM_PARTITION_make_pmark", 1, GM_ERR_general), GM_ERR_OK);
             return s.Args({s.Top()}, 10, natural);
         },
         kFeatureErrorBracket},
        {"older feature, the bracket cannot be opened", 1, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, 10, older);
             a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
             EXPECT_EQ(GM_TEST_fail_next("GM_PARTITION_make_pmark", 1, GM_ERR_general), GM_ERR_OK);
             return a;
         },
         kFeatureErrorBracket},
        {"older feature trimmed through the wall", 0, false,
         [&](ExfScene& s) {
             auto a = s.Args({s.Top()}, -30, older);
             a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
             return a;
         },
         kFeatureErrorGeneric},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExfScene s(row.version, row.rectangle);
        ASSERT_NE(s.body, 0);
        const double area = ExfArea(s.body);
        const std::vector<int> edges = ExfEdges(s.body), faces = ExfFaces(s.body);
        std::unique_ptr<ArgTable> args = row.args(s);
        const PartitionFacts partition = PartitionFacts::Of(s.doc->Partition());
        const std::vector<int> bodies = PartitionBodies(s.doc->Partition());
        const RecomputeResult r = s.Run(std::move(args));
        GM_TEST_fail_next("GM_PARTITION_make_pmark", 0, 0);
        ExpectSamePartition(partition, PartitionFacts::Of(s.doc->Partition()));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (row.error >= 0) EXPECT_EQ(r.featureError, row.error);
        else EXPECT_NE(r.featureError, 0);
        EXPECT_NEAR(ExfArea(s.body), area, 1e-9);
        EXPECT_EQ(ExfEdges(s.body), edges);
        EXPECT_EQ(ExfFaces(s.body), faces);
        EXPECT_EQ(PartitionBodies(s.doc->Partition()), bodies);
    }
}

// Eleven inputs: the count reported by name, one empty record posted.
TEST(ExtendSurfaceFeature, WrongInputCountPostsOneEmptyRecord) {
    ExfScene s;
    JLogCapture log;
    const size_t before = FsGetPostings().size();
    const RecomputeResult r = s.Run(s.Args({s.Top()}, 10, surface::kExtendTypeNatural, kExfInputs + 1));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    const auto postings = FsGetPostings();
    ASSERT_EQ(postings.size(), before + 1);
    ASSERT_EQ(postings.back().records.size(), 1u);
    EXPECT_EQ(postings.back().records[0].entity, 0);
    EXPECT_EQ(postings.back().featureError, kFeatureErrorGeneric);
    EXPECT_TRUE(log.Contains("Wrong number of inputs to QXExtendSurfaceAssocFunction!"));
    EXPECT_NEAR(ExfArea(s.body), 1200, 1e-9);
}

// A list element that does not answer its interface is E_POINTER, one that
// stands for nothing E_INVALIDARG; each posts the code of its list (2926 for
// the edges, 2933 for the face), and the wall stays as it was.
TEST(ExtendSurfaceFeature, ListElementsReportTheirOwnStatus) {
    struct Row {
        const char* name;
        int version;
        int input;     // the list the element is in
        bool answers;  // the element's object answers its interface
        HRESULT status;
    };
    const Row rows[] = {{"edge element not a proxy", 2, 3, false, E_POINTER},
                        {"edge proxy of nothing", 2, 3, true, E_INVALIDARG},
                        {"face element not a proxy", 1, 2, false, E_POINTER},
                        {"face proxy of nothing", 1, 2, true, E_INVALIDARG}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExfScene s(row.version);
        auto value = s.doc->AddValue(1.0);
        const double type = row.version >= 2 ? surface::kExtendTypeNatural : surface::kExtendTypeOlderNatural;
        auto a = s.Args({s.Top()}, 10, type);
        if (row.version < 2) a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
        const ArgTable::Ref bad = row.answers ? s.Proxy({}) : ArgTable::Ref{static_cast<IJValue*>(value.Get()), IJTopoProxy::iid, 0};
        a->List(row.input, {bad});
        const PartitionFacts partition = PartitionFacts::Of(s.doc->Partition());
        const RecomputeResult r = s.Run(std::move(a));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.input == 3 ? surface::kExtendErrorNoEdges : surface::kExtendErrorNoFace);
        const auto postings = FsGetPostings();
        ASSERT_FALSE(postings.empty());
        EXPECT_EQ(postings.back().statusIn, row.status);
        ExpectSamePartition(partition, PartitionFacts::Of(s.doc->Partition()));
    }
}

// The dimension runs from a point of the top edge straight up by d; its
// plane holds the wall's normal, with the line's direction as x axis.
TEST(ExtendSurfaceFeature, AutoDimensionLineAndPlane) {
    for (double d : {10.0, -10.0}) {
        SCOPED_TRACE(d);
        ExfScene s;
        auto dimension = s.doc->AddLineDimension();
        auto f = s.doc->AddFeature("extend dimension", kExfFeatureType, 2);
        auto a = std::make_unique<ArgTable>(kExfDimensionInputs);
        a->Set(0, static_cast<IJLine*>(dimension.Get()), IJLine::iid);
        a->List(1, {s.Proxy({s.Top()})});
        a->Value(2, d);
        a->AddFlags(0, AssocArgForceCompute);
        f->SetRecompute(kExfDimensionFunction, std::move(a));
        ASSERT_EQ(s.doc->Recompute(f.Get()).status, S_OK);
        ASSERT_TRUE(dimension->HasLine());
        ASSERT_TRUE(dimension->HasPlane());
        const HostLineRecord& line = dimension->Line();
        EXPECT_GT(line.origin[0], 0.0);
        EXPECT_LT(line.origin[0], 40.0);
        EXPECT_NEAR(line.origin[1], 0, 1e-9);
        EXPECT_NEAR(line.origin[2], 30, 1e-9);
        EXPECT_NEAR(line.direction[2], 1.0, 1e-9);
        EXPECT_EQ(line.start, 0.0);
        EXPECT_EQ(line.end, d);
        const HostPlaneRecord& plane = dimension->Plane();
        EXPECT_NEAR(std::fabs(plane.normal[1]), 1.0, 1e-9);
        EXPECT_NEAR(plane.xDirection[2], 1.0, 1e-9);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(plane.origin[i], line.origin[i], 1e-12);
    }
    // no line to set, no edges, the wrong count: nothing set
    ExfScene s;
    auto dimension = s.doc->AddLineDimension();
    auto value = s.doc->AddValue(10);
    auto f = s.doc->AddFeature("extend dimension", kExfFeatureType, 2);
    JLogCapture log;
    auto run = [&](std::unique_ptr<ArgTable> a) {
        f->SetRecompute(kExfDimensionFunction, std::move(a));
        return s.doc->Recompute(f.Get()).status;
    };
    auto noLine = std::make_unique<ArgTable>(kExfDimensionInputs);
    noLine->Set(0, static_cast<IJValue*>(value.Get()), IJValue::iid);
    noLine->List(1, {s.Proxy({s.Top()})});
    noLine->Value(2, 10);
    // the status each refusal reports: E_POINTER without a line, E_FAIL
    // without edges
    auto reported = [&](HRESULT hr) {
        for (const JLogEntry& e : log.Entries())
            if (e.kind == JLogKind::HResult && e.code == hr && e.function == kExfDimensionFunction) return true;
        return false;
    };
    EXPECT_EQ(run(std::move(noLine)), JM_E_RECOMPUTE_FAILED);
    EXPECT_TRUE(reported(E_POINTER));
    EXPECT_FALSE(reported(E_FAIL));
    auto noEdges = std::make_unique<ArgTable>(kExfDimensionInputs);
    noEdges->Set(0, static_cast<IJLine*>(dimension.Get()), IJLine::iid);
    noEdges->Value(2, 10);
    EXPECT_EQ(run(std::move(noEdges)), JM_E_RECOMPUTE_FAILED);
    EXPECT_TRUE(reported(E_FAIL));
    auto wrongCount = std::make_unique<ArgTable>(kExfDimensionInputs + 1);
    wrongCount->Set(0, static_cast<IJLine*>(dimension.Get()), IJLine::iid);
    wrongCount->List(1, {s.Proxy({s.Top()})});
    wrongCount->Value(2, 10);
    EXPECT_EQ(run(std::move(wrongCount)), JM_E_RECOMPUTE_FAILED);
    EXPECT_TRUE(log.Contains("Wrong number of inputs to JMCreateAutoDimensionForExtendSurface!"));
    EXPECT_FALSE(dimension->HasLine());
    EXPECT_FALSE(dimension->HasPlane());
}

// Stored paths to the extended wall and its top edge's successor find
// exactly those entities again after the profile line grows 40 -> 50 and
// both features regenerate (50 x 40 = 2000), on either route.
TEST(ExtendSurfaceFeature, StoredPathsFollowTheRegeneratedWall) {
    // the kernel route, and an older feature growing the face in place
    for (const int version : {2, 1}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        ExfScene s(version);
        const double type = version >= 2 ? surface::kExtendTypeNatural : surface::kExtendTypeOlderNatural;
        auto withFace = [&](std::unique_ptr<ArgTable> a) {
            if (version < 2) a->List(2, {s.Proxy({ExfFaces(s.body).front()})});
            return a;
        };
        RecomputeResult r = s.Run(withFace(s.Args({s.Top()}, 10, type)));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        int body = r.resultEntity;
        ASSERT_NEAR(ExfArea(body), 1600, 1e-6);
        auto picks = [](int b, double length) {
            return std::vector<int>{ExfEntityIn(b, true, 0, length, 0, 0, 0, 40),
                                    ExfEntityIn(b, false, 0, length, 0, 0, 40, 40)};
        };
        const std::vector<int> before = picks(body, 40);
        std::vector<std::vector<std::uint8_t>> paths;
        std::vector<std::vector<int>> names;
        for (int e : before) {
            ASSERT_NE(e, 0);
            paths.push_back(EntityPathBytes(e, body, s.doc->Domain()));
            ASSERT_FALSE(paths.back().empty());
            names.push_back(EntityNameInts(e));
            ASSERT_FALSE(names.back().empty());
        }
        ASSERT_TRUE(s.profile->Reshape(1, {0, 0, 0}, {50, 0, 0}));
        r = s.doc->Recompute(s.sweep.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        // the host's selection holds tags: the top edge is picked again on the
        // regenerated wall, as a host resolving its stored selection would
        s.body = r.resultEntity;
        ASSERT_NEAR(ExfArea(s.body), 1500, 1e-6);
        const int top = ExfEntityIn(s.body, false, 0, 50, 0, 0, 30, 30);
        s.extend->SetRecompute(kExfFunction, withFace(s.Args({top}, 10, type)));
        r = s.doc->Recompute(s.extend.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        body = r.resultEntity;
        EXPECT_NEAR(ExfArea(body), 2000, 1e-6);
        EXPECT_TRUE(KernelBodyValid(body));
        const std::vector<int> after = picks(body, 50);
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(after[i], 0);
            EXPECT_EQ(ResolveStoredPath(paths[i], body), std::vector<int>{after[i]});
            EXPECT_EQ(EntityNameInts(after[i]), names[i]);
        }
    }
}

// Older features take the boundary route: the wall's face keeps its tag and
// grows across its top or side (versions 0 and 1 alike), and the quarter-arc
// wall r 20 turns its straight edge 0.5 rad about the axis: 20 (pi/2 + 0.5)
// 30 = 1242.478.
TEST(ExtendSurfaceFeature, OlderFeaturesGrowTheFaceInPlace) {
    struct Case {
        const char* name;
        int version;
        bool arc, top;
        double distance, area;
    };
    const Case cases[] = {{"version 1, top", 1, false, true, 10, 1600},
                          {"version 0, side", 0, false, false, 10, 1500},
                          {"version 1, top trimmed back", 1, false, true, -5, 1000},
                          {"quarter arc, straight edge", 1, true, false, 10, 20 * (kPi / 2 + 0.5) * 30},
                          {"quarter arc, top arc", 0, true, true, 10, 20 * kPi / 2 * 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExfScene s(c.version, false, c.arc);
        ASSERT_NE(s.body, 0);
        const int face = ExfFaces(s.body).front();
        const std::vector<int> edges = ExfEdges(s.body);
        const int edge = !c.arc ? (c.top ? s.Top() : s.Side())
                                : (c.top ? ExfEntityIn(s.body, false, 0, 20, 0, 20, 30, 30)
                                         : ExfEntityIn(s.body, false, 20, 20, 0, 0, 0, 30));
        ASSERT_NE(edge, 0);
        auto a = s.Args({edge}, c.distance, surface::kExtendTypeOlderNatural);
        a->List(2, {s.Proxy({face})});
        const RecomputeResult r = s.Run(std::move(a));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.resultEntity, s.body);
        EXPECT_NEAR(ExfArea(s.body), c.area, 1e-6);
        EXPECT_EQ(ExfFaces(s.body), std::vector<int>{face});
        EXPECT_EQ(ExfEdges(s.body), edges);
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_EQ(PartitionBodies(s.doc->Partition()), std::vector<int>{s.body});
    }
}

namespace {

std::set<std::string> ExfDiagnosticFiles() {
    std::set<std::string> names;
    const std::string& dir = JDiagnosticsDirectory();
    if (DIR* d = dir.empty() ? nullptr : opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

std::string ExfReadDiagnostic(const std::string& name) {
    std::ifstream in(JDiagnosticsDirectory() + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Under debug flag 5 an older feature's inputs become a test case in the
// private diagnostics directory: "plane<nnn>.in" with the exact lines (two
// edges of the wall, their identifiers, the distance, the type, the face's
// class as comment), the body file and a catalogue line; with the flag off
// nothing is written, and the result is the same either way.
TEST(ExtendSurfaceFeature, TestCaseOnlyUnderItsFlag) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flag on" : "flag off");
        ExfScene s(1);
        const int face = ExfFaces(s.body).front();
        const int top = s.Top(), side = s.Side();
        int topId = 0, sideId = 0;
        ASSERT_EQ(GM_ENTITY_ask_identifier(top, &topId), GM_ERR_OK);
        ASSERT_EQ(GM_ENTITY_ask_identifier(side, &sideId), GM_ERR_OK);
        auto a = s.Args({top, side}, 10, surface::kExtendTypeOlderNatural);
        a->List(2, {s.Proxy({face})});
        const std::set<std::string> before = ExfDiagnosticFiles();
        const std::string catalogueBefore = ExfReadDiagnostic("extendsurfATPentry.txt");
        if (on) {
            FuSetDebugFlag(5, 1);
            FuSetDebugFlag(3, 1);
        }
        const RecomputeResult r = s.Run(std::move(a));
        if (on) {
            FuResetDebugFlag(5);
            FuResetDebugFlag(3);
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(ExfArea(s.body), 2000, 1e-6);
        std::vector<std::string> cases;
        bool body = false;
        for (const std::string& f : ExfDiagnosticFiles()) {
            if (before.count(f)) continue;
            if (f.rfind("plane", 0) == 0 && f.size() > 3 && f.compare(f.size() - 3, 3, ".in") == 0) cases.push_back(f);
            if (f.rfind("plane", 0) == 0 && f.size() > 4 && f.compare(f.size() - 4, 4, ".kxt") == 0) body = true;
        }
        if (!on) {
            EXPECT_TRUE(cases.empty());
            EXPECT_FALSE(body);
            EXPECT_EQ(ExfReadDiagnostic("extendsurfATPentry.txt"), catalogueBefore);
            continue;
        }
        ASSERT_EQ(cases.size(), 1u);
        EXPECT_TRUE(body);
        const std::string name = cases.front().substr(0, cases.front().size() - 3);
        const std::string expected = "base_body: bodies\\" + name + ".kxt\n" + "featureid: 101\n" +
                                     "numberofedges: 2\n" + "edgeids: " + std::to_string(topId) + " " +
                                     std::to_string(sideId) + " \n" + "extenddistance: 10.0000000000000000\n" +
                                     "extensiontype: 113\n" + "\n\n\n\n\n" + "[COMMENTS]\n" + "plane\n";
        EXPECT_EQ(ExfReadDiagnostic(cases.front()), expected);
        const std::string catalogue = ExfReadDiagnostic("extendsurfATPentry.txt");
        ASSERT_GT(catalogue.size(), catalogueBefore.size());
        EXPECT_EQ(catalogue.substr(catalogueBefore.size()),
                  "[ATP#],Active,,Part,Inproc,Other,GMK-Based,EXTENDSURFACE," + name +
                      ".in,FALVEK.DLL,AutoTestMain,Local,,\"Part\\files\\extendsurface\\input\\" + name +
                      ".in,Part\\files\\extendsurface\\knownres\\" + name +
                      ".rst,Part\\files\\extendsurface\\input\\bodies\\\",\"Part\\files\\extendsurface\\output\\" +
                      name + ".out,Part\\Tmp\\extendsurface.log\"\n");
    }
}

// The kernel route on the quarter-arc wall r 20, h 30 swept from an arc:
// across its straight edge by 10 the natural shape stays on the cylinder
// (20 (pi/2 + 0.5) 30 = 1242.478, the far edge 20 from the axis), the
// linear and soft shapes leave along the tangent (the far edge sqrt(500)
// from the axis, the area within 3 of the natural one); across its top arc
// all three give 20 pi/2 40 = 1256.637.
TEST(ExtendSurfaceFeature, QuarterArcWallByTheKernel) {
    struct Case {
        const char* name;
        int type;
        bool top;
        double area, areaTolerance, far;
    };
    const double natural = 20 * (kPi / 2 + 0.5) * 30;
    const Case cases[] = {{"natural, straight edge", surface::kExtendTypeNatural, false, natural, 1e-3, 20},
                          {"linear, straight edge", surface::kExtendTypeLinear, false, natural, 3, std::sqrt(500.0)},
                          {"soft, straight edge", surface::kExtendTypeSoft, false, natural, 3, std::sqrt(500.0)},
                          {"natural, top arc", surface::kExtendTypeNatural, true, 400 * kPi, 1e-3, 0},
                          {"linear, top arc", surface::kExtendTypeLinear, true, 400 * kPi, 1e-3, 0},
                          {"soft, top arc", surface::kExtendTypeSoft, true, 400 * kPi, 1e-3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExfScene s(2, false, true);
        ASSERT_NE(s.body, 0);
        const int edge = c.top ? ExfEntityIn(s.body, false, 0, 20, 0, 20, 30, 30)
                               : ExfEntityIn(s.body, false, 20, 20, 0, 0, 0, 30);
        ASSERT_NE(edge, 0);
        const RecomputeResult r = s.Run(s.Args({edge}, 10, c.type));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int body = r.resultEntity;
        EXPECT_NEAR(ExfArea(body), c.area, c.areaTolerance);
        ASSERT_EQ(ExfFaces(body).size(), 1u);
        EXPECT_TRUE(KernelBodyValid(body));
        GM_tag_t surf = 0;
        ASSERT_EQ(GM_FACE_ask_surf(ExfFaces(body).front(), &surf), GM_ERR_OK);
        if (c.type == surface::kExtendTypeNatural) {
            // continued as itself: still the cylinder r 20 about the z axis
            int cls = 0;
            ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
            ASSERT_EQ(cls, GM_CLASS_cyl);
            GM_CYL_sf_t cyl{};
            ASSERT_EQ(GM_CYL_ask(surf, &cyl), GM_ERR_OK);
            EXPECT_NEAR(cyl.radius, 20, 1e-9);
            EXPECT_NEAR(std::fabs(cyl.basis_set.axis.coord[2]), 1, 1e-12);
        }
        // tangent across the old edge: the normals just inside and just
        // beyond it agree to within the turn of the arc between them
        constexpr double kStep = 1e-4;
        const tagGPosition inside = c.top ? tagGPosition{20 * std::sqrt(0.5), 20 * std::sqrt(0.5), 30 - kStep}
                                          : tagGPosition{20 * std::cos(kStep / 20), 20 * std::sin(kStep / 20), 15};
        const tagGPosition beyond = c.top ? tagGPosition{20 * std::sqrt(0.5), 20 * std::sqrt(0.5), 30 + kStep}
                                          : tagGPosition{20, -kStep, 15};
        tagGUnitVector nIn{}, nOut{};
        ASSERT_EQ(pf::SurfNormalAt(surf, inside, &nIn), 0);
        ASSERT_EQ(pf::SurfNormalAt(surf, beyond, &nOut), 0);
        EXPECT_GT(std::fabs(nIn.x * nOut.x + nIn.y * nOut.y + nIn.z * nOut.z), std::cos(4 * kStep / 20));
        if (c.far > 0) {
            // the far straight edge: vertical, 30 long, off the old reach
            double far = 0;
            for (int e : ExfEdges(body)) {
                GM_box_t b{};
                ASSERT_EQ(GM_TOPOL_find_box(e, &b), GM_ERR_OK);
                if (std::fabs(b.coord[0] - b.coord[3]) < 1e-6 && std::fabs(b.coord[1] - b.coord[4]) < 1e-6 &&
                    std::fabs(b.coord[5] - b.coord[2] - 30) < 1e-6)
                    far = std::max(far, std::hypot(0.5 * (b.coord[0] + b.coord[3]), 0.5 * (b.coord[1] + b.coord[4])));
            }
            EXPECT_NEAR(far, c.far, 1e-5);
        }
    }
}

// The sheet of the open profile (0, 40)-(0, 0)-(40, 0)-(40, 30)-(10, 30)
// swept 30 (4200): its free end at x = 10 grown 5 stays clear of the sheet
// (4350); grown 20 it would run through the face x = 0 along x = 0, y = 30,
// and a quarter cylinder r 20 grown naturally by 1.5 pi r would close its
// turn onto its own edge: each refused, the sheet as it was.
TEST(ExtendSurfaceFeature, GrowthIntoTheSheetItselfIsRefused) {
    const std::vector<std::pair<double, double>> legs = {{0, 40}, {0, 0}, {40, 0}, {40, 30}, {10, 30}};
    struct Row {
        const char* name;
        bool arc;
        double distance;
        int type;
        double area;  // 0: refused
    };
    const Row rows[] = {{"end grown 5, natural", false, 5, surface::kExtendTypeNatural, 4350},
                        {"end grown 5, linear", false, 5, surface::kExtendTypeLinear, 4350},
                        {"end grown 20, natural", false, 20, surface::kExtendTypeNatural, 0},
                        {"end grown 20, linear", false, 20, surface::kExtendTypeLinear, 0},
                        {"quarter cylinder closing its turn", true, 1.5 * kPi * 20, surface::kExtendTypeNatural, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExfScene s(2, false, row.arc, row.arc ? std::vector<std::pair<double, double>>{} : legs);
        ASSERT_NE(s.body, 0);
        const int edge = row.arc ? ExfEntityIn(s.body, false, 20, 20, 0, 0, 0, 30)
                                 : ExfEntityIn(s.body, false, 10, 10, 30, 30, 0, 30);
        ASSERT_NE(edge, 0);
        const double area = ExfArea(s.body);
        if (!row.arc) ASSERT_NEAR(area, 4200, 1e-6);
        const std::vector<int> faces = ExfFaces(s.body), edges = ExfEdges(s.body);
        const RecomputeResult r = s.Run(s.Args({edge}, row.distance, row.type));
        if (row.area > 0) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(ExfArea(s.body), row.area, 1e-6);
            EXPECT_EQ(ExfFaces(s.body), faces);
            EXPECT_TRUE(KernelBodyValid(s.body));
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(ExfArea(s.body), area, 1e-9);
        EXPECT_EQ(ExfFaces(s.body), faces);
        EXPECT_EQ(ExfEdges(s.body), edges);
        EXPECT_TRUE(KernelBodyValid(s.body));
    }
}

namespace {

// A one-face sheet on a B-surface held by a feature of the part, and an
// older extend-surface feature on it.
struct ExfBsurfScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> source = doc->AddFeature("BsurfSheet", 33, 5);
    ComPtr<HostFeature> extend;
    std::vector<ComPtr<IUnknown>> proxies;
    int body = 0;

    ExfBsurfScene(int version, int surface, const GM_uvbox_t& box) {
        GM_PARTITION_set_current(doc->Partition());
        GM_tag_t bsurf = surface;
        int cls = 0;
        EXPECT_EQ(GM_ENTITY_ask_class(surface, &cls), GM_ERR_OK);
        GM_uvbox_t own = box;
        if (cls != GM_CLASS_bsurf) {
            GM_logical_t exact = 0;
            EXPECT_EQ(GM_SURF_make_bsurf(surface, box, 1e-6, &bsurf, &exact), GM_ERR_OK);
            EXPECT_EQ(GM_SURF_ask_uvbox(bsurf, &own), GM_ERR_OK);
        }
        GM_tag_t sheet = 0;
        EXPECT_EQ(GM_SURF_make_sheet_body(bsurf, own, &sheet), GM_ERR_OK);
        body = sheet;
        source->SetResultBody(body);
        extend = doc->AddFeature(kExfFunction, kExfFeatureType, version);
    }
    ArgTable::Ref Proxy(const std::vector<int>& entities) {
        TAG_LIST list;
        for (int e : entities) list.Add(e);
        IUnknown* proxy = nullptr;
        EXPECT_EQ(doc->CreateSelectionProxy(&list, static_cast<IJFeature*>(source.Get()), &proxy), S_OK);
        proxies.emplace_back();
        proxies.back().Attach(proxy);
        return {proxy, IJTopoProxy::iid, 0};
    }
    RecomputeResult Run(int edge, double distance, int type) {
        auto args = std::make_unique<ArgTable>(kExfInputs);
        args->Set(0, static_cast<IJFeature*>(extend.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(source.Get()), IJFeature::iid);
        args->List(2, {Proxy({ExfFaces(body).front()})});
        args->List(3, {Proxy({edge})});
        args->Value(4, distance).Value(5, type);
        extend->SetRecompute(kExfFunction, std::move(args));
        return doc->Recompute(extend.Get());
    }
};

int ExfCylinderSurface() {
    GM_CYL_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
    GM_tag_t cyl = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &cyl), GM_ERR_OK);
    return cyl;
}

int ExfPlaneSurface() {
    GM_PLANE_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return plane;
}

}  // namespace

// Older features on faces of B-surfaces: the quarter cylinder r 20, h 30
// grown 10 across its straight edge naturally (1242.478) or linearly (the
// same area, the far edge sqrt(500) from the axis), a 40 x 30 plane across
// its side at version 0 (1500); the face keeps its tag. A folded surface
// is refused with 2936 and the part is left as it was.
TEST(ExtendSurfaceFeature, OlderFeaturesOnBSurfaceFaces) {
    struct Case {
        const char* name;
        int version;
        std::function<int()> surface;
        GM_uvbox_t box;
        double edgeAt[3];
        int type;
        double area;
        int featureError;
    };
    const double natural = 20 * (kPi / 2 + 0.5) * 30;
    const Case cases[] = {
        {"quarter cylinder natural", 1, ExfCylinderSurface, {{0, 0, kPi / 2, 30}}, {20, 0, 15}, 113, natural, 0},
        {"quarter cylinder linear", 1, ExfCylinderSurface, {{0, 0, kPi / 2, 30}}, {20, 0, 15}, 31, natural, 0},
        {"plane at version 0", 0, ExfPlaneSurface, {{0, 0, 40, 30}}, {40, 15, 0}, 113, 1500, 0},
        {"folded surface", 1, []() -> int { return FoldedBSurface(10); }, {{0, 0, 2, 1}}, {40, 15, 20}, 113, 0,
         surface::kExtendErrorNotSmooth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExfBsurfScene s(c.version, c.surface(), c.box);
        ASSERT_NE(s.body, 0);
        const int face = ExfFaces(s.body).front();
        const std::vector<int> edges = ExfEdges(s.body);
        const double area = ExfArea(s.body);
        int edge = 0;
        double best = 1e300;
        for (int e : edges) {
            GM_vector_t centre{};
            TopolAmount(e, &centre);
            const double d = std::hypot(centre.coord[0] - c.edgeAt[0], centre.coord[1] - c.edgeAt[1],
                                        centre.coord[2] - c.edgeAt[2]);
            if (d < best) best = d, edge = e;
        }
        const PartitionFacts partition = PartitionFacts::Of(s.doc->Partition());
        const RecomputeResult r = s.Run(edge, 10, c.type);
        if (c.featureError) ExpectSamePartition(partition, PartitionFacts::Of(s.doc->Partition()));
        EXPECT_EQ(ExfFaces(s.body), std::vector<int>{face});
        EXPECT_EQ(ExfEdges(s.body), edges);
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_EQ(PartitionBodies(s.doc->Partition()), std::vector<int>{s.body});
        if (c.featureError) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, c.featureError);
            EXPECT_NEAR(ExfArea(s.body), area, 1e-9);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(ExfArea(s.body), c.area, 1e-5 * c.area);
        if (c.type == 31) {
            GM_vector_t centre{};
            TopolAmount(edge, &centre);
            EXPECT_NEAR(std::hypot(centre.coord[0], centre.coord[1]), std::sqrt(500.0), 1e-5);
        }
    }
}

// The two lateral edges the kernel route makes beside the grown top edge
// are named each from its own neighbours: a stored path to either finds
// exactly that edge, after the extension and again after the profile line
// goes 40 -> 50 and both features regenerate.
TEST(ExtendSurfaceFeature, LateralEdgesKeepTheirOwnPaths) {
    ExfScene s(2);
    RecomputeResult r = s.Run(s.Args({s.Top()}, 10, surface::kExtendTypeNatural));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    int body = r.resultEntity;
    auto laterals = [](int b, double length) {
        return std::vector<int>{ExfEntityIn(b, false, 0, 0, 0, 0, 30, 40),
                                ExfEntityIn(b, false, length, length, 0, 0, 30, 40)};
    };
    const std::vector<int> before = laterals(body, 40);
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<std::vector<int>> names;
    for (int e : before) {
        ASSERT_NE(e, 0);
        EXPECT_TRUE(pf::IsNamed(e));
        names.push_back(EntityNameInts(e));
        paths.push_back(EntityPathBytes(e, body, s.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
        EXPECT_EQ(ResolveStoredPath(paths.back(), body), std::vector<int>{e});
    }
    ASSERT_TRUE(s.profile->Reshape(1, {0, 0, 0}, {50, 0, 0}));
    r = s.doc->Recompute(s.sweep.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    s.body = r.resultEntity;
    const int top = ExfEntityIn(s.body, false, 0, 50, 0, 0, 30, 30);
    s.extend->SetRecompute(kExfFunction, s.Args({top}, 10, surface::kExtendTypeNatural));
    r = s.doc->Recompute(s.extend.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    body = r.resultEntity;
    EXPECT_NEAR(ExfArea(body), 2000, 1e-6);
    const std::vector<int> after = laterals(body, 50);
    // the two lateral edges are told apart by their names
    EXPECT_NE(names[0], names[1]);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(after[i], 0);
        EXPECT_EQ(ResolveStoredPath(paths[i], body), std::vector<int>{after[i]});
        EXPECT_EQ(EntityNameInts(after[i]), names[i]);
    }
}

// Under debug flag 5 an older feature growing a B-surface face writes the
// surface data of each growth step as "<debug name>_bspsurf_<side>.txt" in
// the private diagnostics directory; a feature whose name tries to leave it
// ("../") has its name kept inside ("___..."); with the flag off nothing is
// written. The result is the same either way (1500).
TEST(ExtendSurfaceFeature, SurfaceDataOfOlderFeaturesStayInside) {
    namespace fs = std::filesystem;
    const fs::path dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    auto dumps = [&](const fs::path& where) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(where)) {
            const std::string name = e.path().filename().string();
            if (name.find("exfescape") != std::string::npos && name.find("_bspsurf_") != std::string::npos)
                out.push_back(name);
        }
        return out;
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flag on" : "flag off");
        for (const std::string& f : dumps(dir)) fs::remove(dir / f);
        ExfBsurfScene s(1, ExfPlaneSurface(), GM_uvbox_t{{0, 0, 40, 30}});
        ASSERT_EQ(s.extend->SetName("../exfescape"), S_OK);
        int edge = 0;
        for (int e : ExfEdges(s.body)) {
            GM_vector_t c{};
            TopolAmount(e, &c);
            if (std::fabs(c.coord[0] - 40) < 1e-9) edge = e;
        }
        ASSERT_NE(edge, 0);
        if (on) FuSetDebugFlag(5, 1);
        const RecomputeResult r = s.Run(edge, 10, surface::kExtendTypeOlderNatural);
        if (on) FuResetDebugFlag(5);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(ExfArea(s.body), 1500, 1e-6);
        EXPECT_TRUE(dumps(dir.parent_path()).empty());
        const std::vector<std::string> written = dumps(dir);
        if (!on) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written.front().rfind("___exfescape_", 0), 0u) << written.front();
        EXPECT_EQ(written.front().substr(written.front().size() - 14), "_bspsurf_2.txt");
        const std::string text = ExfReadDiagnostic(written.front());
        EXPECT_EQ(text.rfind("Distance : 10.0000000000000000\nAlong Min : 0\nAlong U : 1\nExtension Type : 1\n", 0),
                  0u);
        fs::remove(dir / written.front());
    }
}

// A successor the kernel reports split (two products, through the kernel's
// test seam) cannot carry the edge's names: feature error 12, and the wall
// is left as it was.
TEST(ExtendSurfaceFeature, SplitSuccessorIsANamingFailure) {
    ExfScene s(2);
    ASSERT_NE(s.body, 0);
    const std::vector<int> edges = ExfEdges(s.body), faces = ExfFaces(s.body);
    ASSERT_EQ(GM_TEST_extend_split_successor_next(1), GM_ERR_OK);
    const RecomputeResult r = s.Run(s.Args({s.Top()}, 10, surface::kExtendTypeNatural));
    ASSERT_EQ(GM_TEST_extend_split_successor_next(0), GM_ERR_OK);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorNaming);
    EXPECT_NEAR(ExfArea(s.body), 1200, 1e-9);
    EXPECT_EQ(ExfEdges(s.body), edges);
    EXPECT_EQ(ExfFaces(s.body), faces);
    EXPECT_TRUE(KernelBodyValid(s.body));
    EXPECT_EQ(PartitionBodies(s.doc->Partition()), std::vector<int>{s.body});
}

// A seeded table of extensions of the wall 40 x 30 across its top (40 long)
// or its side (30 long) by random distances of each type: on a plane the
// area changes by the edge's length times the distance while the wall
// keeps some width; trimmed back to nothing or past it, the extension is
// refused and the wall is as it was.
TEST(ExtendSurfaceFeature, SeededDistancesOnAPlane) {
    unsigned state = 9110u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xffffu;
    };
    const int types[] = {surface::kExtendTypeNatural, surface::kExtendTypeLinear, surface::kExtendTypeSoft};
    int grown = 0;
    for (int row = 0; row < 45; ++row) {
        const bool top = next() % 2 == 0;
        const int type = types[next() % 3];
        const double length = top ? 40 : 30, across = top ? 30 : 40;
        const double d = -45 + 100 * next() / 65535.0;
        SCOPED_TRACE(testing::Message() << "row " << row << (top ? " top" : " side") << " type " << type << " by "
                                        << d);
        ExfScene s;
        ASSERT_NE(s.body, 0);
        const std::vector<int> faces = ExfFaces(s.body);
        const RecomputeResult r = s.Run(s.Args({top ? s.Top() : s.Side()}, d, type));
        if (d > -across + 1e-3) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(ExfArea(s.body), 1200 + length * d, 1e-6);
            EXPECT_EQ(ExfFaces(s.body), faces);
            EXPECT_TRUE(KernelBodyValid(s.body));
            ++grown;
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NEAR(ExfArea(s.body), 1200, 1e-9);
        EXPECT_EQ(ExfFaces(s.body), faces);
    }
    EXPECT_GT(grown, 20);
}
