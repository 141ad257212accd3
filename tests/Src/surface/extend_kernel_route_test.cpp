// The kernel route of the extend surface on a wall made by the extruded
// surface (a line 40 long swept 30): areas by hand, the successor keeping
// its tag and names, the lateral edges named from their neighbours, the
// refusals that leave the wall as it was.
#include <gtest/gtest.h>

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <cmath>
#include <memory>
#include <vector>

#include "partition_facts.h"
#include "frame/Platform.h"
#include "surface/ExtendKernelRoute.h"

using namespace tbhost;

namespace {

constexpr int kExtRouteSweepInputs = 21;
constexpr const char* kExtRouteSweepFunction = "JMExtrudedSurfaceAssocFunc";

std::vector<int> ExtRouteFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

std::vector<int> ExtRouteEdges(int body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    std::vector<int> out(e, e + n);
    if (e) GM_MEMORY_free(e);
    return out;
}

double ExtRouteArea(int body) {
    double area = 0;
    for (int f : ExtRouteFaces(body)) area += BodyVolume(f);
    return area;
}

// The edge of the body whose middle is nearest the point.
int ExtRouteEdgeAt(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int e : ExtRouteEdges(body)) {
        GM_interval_t t{};
        GM_tag_t curve = 0;
        if (GM_EDGE_find_interval(e, &t) != GM_ERR_OK || GM_EDGE_ask_curve(e, &curve) != GM_ERR_OK) continue;
        GM_vector_t p{};
        if (GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p) != GM_ERR_OK) continue;
        const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
        if (d < bestD) bestD = d, best = e;
    }
    return best;
}

// A document whose extruded surface sweeps a profile 30 up, and the
// extend-surface feature the route names for.
struct ExtRouteScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sweep = doc->AddFeature(kExtRouteSweepFunction, 33, 5);
    ComPtr<HostFeature> extend = doc->AddFeature("QXExtendSurfaceAssocFunction", 34, 2);
    IUnknown* extendUnk = static_cast<IJFeature*>(extend.Get());
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    int body = 0;
    int featureId = 0;

    // The wall of the line (0,0,0)-(40,0,0), or the 40 x 30 rectangle's four walls.
    explicit ExtRouteScene(bool rectangle = false) {
        if (rectangle) profile->Rectangle(40, 30);
        else profile->Line({0, 0, 0}, {40, 0, 0});
        auto args = std::make_unique<ArgTable>(kExtRouteSweepInputs);
        args->Set(0, static_cast<IJFeature*>(sweep.Get()), IJFeature::iid);
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 30).Value(10, 170);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        sweep->SetRecompute(kExtRouteSweepFunction, std::move(args));
        const RecomputeResult r = doc->Recompute(sweep.Get());
        EXPECT_EQ(r.status, S_OK);
        body = r.resultEntity;
        EXPECT_EQ(NmGetFeatureId(extendUnk, &featureId), S_OK);
    }
    HRESULT Extend(int type, std::vector<int> edges, double distance, int* featureError) {
        TAG_LIST list;
        for (int e : edges) list.Add(e);
        *featureError = 0;
        return QXVornakExtend(type, doc->Domain(), extendUnk, &body, featureId, featureError, &list, distance);
    }
};

TEST(ExtendKernelRoute, WallGrowsAndItsNewEdgesAreNamed) {
    struct Case {
        const char* name;
        bool top, side;
        double distance, area;
        size_t edges;
    };
    const Case cases[] = {{"top", true, false, 10, 1600, 6},
                          {"side", false, true, 10, 1500, 6},
                          {"top and side", true, true, 10, 2000, 6},
                          {"top trimmed", true, false, -5, 1000, 4}};
    for (int type : {surface::kExtendTypeNatural, surface::kExtendTypeLinear, surface::kExtendTypeSoft}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " type " << type);
            ExtRouteScene s;
            ASSERT_NE(s.body, 0);
            ASSERT_NEAR(ExtRouteArea(s.body), 1200, 1e-6);
            const int face = ExtRouteFaces(s.body).front();
            const int top = ExtRouteEdgeAt(s.body, 20, 0, 30), side = ExtRouteEdgeAt(s.body, 40, 0, 15);
            std::vector<int> ids;
            ASSERT_GE(pf::AskFeatureIds(top, ids), 0);
            const std::vector<int> topIdsBefore = ids;
            std::vector<int> chosen;
            if (c.top) chosen.push_back(top);
            if (c.side) chosen.push_back(side);
            int fe = 0;
            ASSERT_EQ(s.Extend(type, chosen, c.distance, &fe), S_OK);
            EXPECT_EQ(fe, 0);
            EXPECT_NEAR(ExtRouteArea(s.body), c.area, 1e-6);
            EXPECT_EQ(ExtRouteFaces(s.body), std::vector<int>{face});
            EXPECT_EQ(ExtRouteEdges(s.body).size(), c.edges);
            EXPECT_TRUE(KernelBodyValid(s.body));
            // every edge carries a name; the successor keeps its old ones first
            for (int e : ExtRouteEdges(s.body)) EXPECT_TRUE(pf::IsNamed(e)) << "edge " << e;
            ASSERT_GE(pf::AskFeatureIds(top, ids), 0);
            ASSERT_GE(ids.size(), topIdsBefore.size());
            EXPECT_TRUE(std::equal(topIdsBefore.begin(), topIdsBefore.end(), ids.begin()));
            ASSERT_GE(pf::AskFeatureIds(face, ids), 0);
            EXPECT_NE(std::find(ids.begin(), ids.end(), s.featureId), ids.end());
        }
    }
}

TEST(ExtendKernelRoute, RefusalsLeaveTheWallAsItWas) {
    // an edge between two walls of the rectangle: 2931 before the kernel runs
    ExtRouteScene box(true);
    ASSERT_NE(box.body, 0);
    const double area = ExtRouteArea(box.body);
    const std::vector<int> edges = ExtRouteEdges(box.body);
    const int corner = ExtRouteEdgeAt(box.body, 40, 0, 15);
    int fe = 0;
    const PartitionFacts boxFacts = PartitionFacts::Of(box.doc->Partition());
    EXPECT_EQ(box.Extend(surface::kExtendTypeNatural, {corner}, 10, &fe), E_FAIL);
    EXPECT_EQ(fe, surface::kExtendEdgeNotLaminar);
    EXPECT_NEAR(ExtRouteArea(box.body), area, 1e-9);
    EXPECT_EQ(ExtRouteEdges(box.body), edges);
    ExpectSamePartition(boxFacts, PartitionFacts::Of(box.doc->Partition()));
    // a type of no shape
    ExtRouteScene wall;
    const int top = ExtRouteEdgeAt(wall.body, 20, 0, 30);
    const PartitionFacts wallFacts = PartitionFacts::Of(wall.doc->Partition());
    EXPECT_EQ(wall.Extend(186, {top}, 10, &fe), E_INVALIDARG);
    // a trim through the whole wall: the kernel's refusal as a feature error
    EXPECT_EQ(wall.Extend(surface::kExtendTypeNatural, {top}, -30, &fe), E_FAIL);
    EXPECT_NE(fe, 0);
    EXPECT_NEAR(ExtRouteArea(wall.body), 1200, 1e-9);
    ExpectSamePartition(wallFacts, PartitionFacts::Of(wall.doc->Partition()));
}

// An edge whose names carry more ids than one buffer holds keeps them all.
TEST(ExtendKernelRoute, ManyFeatureIdsSurvive) {
    ExtRouteScene s;
    const int top = ExtRouteEdgeAt(s.body, 20, 0, 30);
    constexpr int kManyIds = 33;
    for (int i = 0; i < kManyIds; ++i)
        ASSERT_TRUE(SUCCEEDED(NmNameModifiedFace(s.doc->Domain(), top, top, 500 + i, 1, s.body)));
    std::vector<int> before;
    ASSERT_GE(pf::AskFeatureIds(top, before), 0);
    ASSERT_GT(before.size(), size_t(kManyIds));
    int fe = 0;
    ASSERT_EQ(s.Extend(surface::kExtendTypeNatural, {top}, 10, &fe), S_OK);
    std::vector<int> after;
    ASSERT_GE(pf::AskFeatureIds(top, after), 0);
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}


// An edge between two walls is refused with 2931 before the kernel is
// asked: the kernel-call journal (debug flag 17) holds no extension.
TEST(ExtendKernelRoute, InteriorEdgeNeverReachesTheKernel) {
    namespace fs = std::filesystem;
    const fs::path journal = fs::path(pf::DiagnosticsDirectory()) / "kernel_calls.txt";
    auto extensions = [&] {
        std::ifstream in(journal);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.rfind("FuBodyExtend", 0) == 0 ? 1 : 0;
        return n;
    };
    fs::remove(journal);
    ExtRouteScene box(true);
    ASSERT_NE(box.body, 0);
    const int corner = ExtRouteEdgeAt(box.body, 40, 0, 15);
    int fe = 0;
    FuSetDebugFlag(17, 1);
    EXPECT_EQ(box.Extend(surface::kExtendTypeNatural, {corner}, 10, &fe), E_FAIL);
    EXPECT_EQ(fe, surface::kExtendEdgeNotLaminar);
    EXPECT_EQ(extensions(), 0);
    // a laminar edge does reach it
    ExtRouteScene wall;
    EXPECT_EQ(wall.Extend(surface::kExtendTypeNatural, {ExtRouteEdgeAt(wall.body, 20, 0, 30)}, 10, &fe), S_OK);
    FuResetDebugFlag(17);
    EXPECT_EQ(extensions(), 1);
    fs::remove(journal);
}

}  // namespace
