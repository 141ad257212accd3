// The bounded surface regenerated through the host stand-ins: patches over
// the rims of extruded surfaces (areas by hand, names from the rim's edges),
// the tangency a patch cannot meet and the boundaries and inputs it refuses
// with the part left as it was.
#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "surface/SurfaceBounded.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kSbInputs = 7;
constexpr const char* kSbFunction = "JMSurfaceBoundaryAssocFunc";
constexpr const char* kSbTubeFunction = "JMExtrudedSurfaceAssocFunc";

double SbArea(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    double area = 0;
    for (int f : faces) area += BodyVolume(f);
    return area;
}

// The edges of the body lying in the plane z = height.
std::vector<int> SbEdgesAt(int body, double height) {
    std::vector<int> edges, out;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    for (int e : edges) {
        GM_box_t box{};
        GM_TOPOL_find_box(e, &box);
        if (std::fabs(box.coord[2] - height) < 1e-6 && std::fabs(box.coord[5] - height) < 1e-6) out.push_back(e);
    }
    return out;
}

// An extruded surface 10 high of a 40 x 30 rectangle or a circle r 10 on
// z = 0, and a bounded-surface feature over edges of its rim.
struct SbScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> tube, patch;
    ComPtr<HostProfile> profile;
    int tubeBody = 0;

    explicit SbScene(bool circle) {
        profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        if (circle)
            profile->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0}).Arc({-10, 0, 0}, {10, 0, 0}, {0, 0, 0});
        else
            profile->Rectangle(40, 30);
        tube = doc->AddFeature(kSbTubeFunction, 33, 5);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(tube.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
        tube->SetRecompute(kSbTubeFunction, std::move(args));
        const RecomputeResult r = doc->Recompute(tube.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        tubeBody = r.resultEntity;
        patch = doc->AddFeature(kSbFunction, 0, 1);
    }
    // A proxy of the entities owned by the tube feature, one per boundary input.
    ArgTable::Ref Proxy(const std::vector<int>& entities) {
        TAG_LIST list;
        for (int e : entities) list.Add(e);
        IUnknown* proxy = nullptr;
        EXPECT_EQ(doc->CreateSelectionProxy(&list, static_cast<IJFeature*>(tube.Get()), &proxy), S_OK);
        proxies.emplace_back();
        proxies.back().Attach(proxy);
        return {proxy, IJTopoProxy::iid, 0};
    }
    std::unique_ptr<ArgTable> Args(const std::vector<ArgTable::Ref>& boundary, double tangent) {
        auto args = std::make_unique<ArgTable>(kSbInputs);
        args->Set(0, static_cast<IJFeature*>(patch.Get()), IJFeature::iid);
        args->List(3, boundary);
        args->Value(5, tangent);
        return args;
    }
    RecomputeResult Run(std::unique_ptr<ArgTable> args) {
        patch->SetRecompute(kSbFunction, std::move(args));
        return doc->Recompute(patch.Get());
    }
    // The tube as it was made, with no token left on its edges.
    void ExpectTubeUntouched(double area, int patchBody = 0) const {
        std::vector<int> bodies{tubeBody};
        if (patchBody) bodies.push_back(patchBody);
        EXPECT_EQ(PartitionBodies(doc->Partition()), bodies);
        EXPECT_NEAR(SbArea(tubeBody), area, 1e-6);
        std::vector<int> edges;
        ASSERT_EQ(pf::BodyAskEdges(tubeBody, edges), 0);
        for (int e : edges) {
            int token = 0;
            EXPECT_NE(JMAttributeHasTokenAttribute(e, &token, nullptr), 0) << "token left on edge " << e;
        }
    }
    std::vector<ComPtr<IUnknown>> proxies;
};

}  // namespace

// The rectangle tube's four top edges, one input each, filled without
// tangency: the plane 40 x 30 at z = 10, one face whose four edges are each
// named after the tube edge it lies on. The circle tube's rim without
// tangency: the disc 314.159.
TEST(BoundedSurface, FlatPatchesOverTubeRims) {
    {
        SbScene scene(false);
        std::vector<ArgTable::Ref> boundary;
        for (int e : SbEdgesAt(scene.tubeBody, 10)) boundary.push_back(scene.Proxy({e}));
        ASSERT_EQ(boundary.size(), 4u);
        const RecomputeResult r = scene.Run(scene.Args(boundary, surface::kBoundaryNotTangent));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int patch = r.resultEntity;
        ASSERT_NE(patch, 0);
        EXPECT_TRUE(KernelBodyValid(patch));
        EXPECT_NEAR(SbArea(patch), 1200, 1e-6);
        std::vector<int> faces, edges;
        ASSERT_EQ(pf::BodyAskFaces(patch, faces), 0);
        EXPECT_EQ(faces.size(), 1u);
        ASSERT_EQ(pf::BodyAskEdges(patch, edges), 0);
        ASSERT_EQ(edges.size(), 4u);
        std::vector<std::vector<std::uint8_t>> paths;
        for (int e : edges) {
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(e, &kind), 0);
            EXPECT_EQ(kind, NmRoleBound);
            paths.push_back(EntityPathBytes(e, patch, scene.doc->Domain()));
            EXPECT_FALSE(paths.back().empty());
        }
        for (size_t i = 0; i < paths.size(); ++i)
            for (size_t k = i + 1; k < paths.size(); ++k) EXPECT_NE(paths[i], paths[k]) << i << " " << k;
        EXPECT_EQ(ResolveStoredPath(EntityPathBytes(faces[0], patch, scene.doc->Domain()), patch), faces);
        scene.ExpectTubeUntouched(1400, patch);
    }
    {
        SbScene scene(true);
        const std::vector<int> rim = SbEdgesAt(scene.tubeBody, 10);
        ASSERT_FALSE(rim.empty());
        const RecomputeResult r = scene.Run(scene.Args({scene.Proxy(rim)}, surface::kBoundaryNotTangent));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(SbArea(r.resultEntity), kPi * 100, 1e-6);
    }
}

// Boundaries no patch can fill and inputs it refuses: the circle tube's rim
// with tangency (a patch over the rim plane cannot meet the vertical wall:
// 22093), three of the rectangle's four top edges (22091), no boundary
// (178), a tangent state missing or NaN (383), a boundary element with no
// object (E_POINTER) or whose proxy gives no entity (E_INVALIDARG). Each
// fails with the tube as it was and no patch left.
TEST(BoundedSurface, FailuresLeaveThePartAsItWas) {
    struct Row {
        const char* name;
        bool circle;
        std::function<std::unique_ptr<ArgTable>(SbScene&)> args;
        int error;
    };
    const Row rows[] = {
        {"tangent to a vertical wall", true,
         [](SbScene& s) { return s.Args({s.Proxy(SbEdgesAt(s.tubeBody, 10))}, 0); }, 22093},
        {"three of four edges", false,
         [](SbScene& s) {
             std::vector<int> rim = SbEdgesAt(s.tubeBody, 10);
             rim.pop_back();
             return s.Args({s.Proxy(rim)}, surface::kBoundaryNotTangent);
         },
         22091},
        {"no boundary", false, [](SbScene& s) { return s.Args({}, surface::kBoundaryNotTangent); }, 178},
        {"no tangent state", false,
         [](SbScene& s) {
             auto a = s.Args({s.Proxy(SbEdgesAt(s.tubeBody, 10))}, 0);
             a->Absent(5);
             return a;
         },
         383},
        {"tangent state NaN", false, [](SbScene& s) { return s.Args({s.Proxy(SbEdgesAt(s.tubeBody, 10))}, kNaN); },
         383},
        {"boundary element with no object", false,
         [](SbScene& s) { return s.Args({{nullptr, IJTopoProxy::iid, 0}}, surface::kBoundaryNotTangent); }, 178},
        {"boundary proxy of nothing", false,
         [](SbScene& s) {
             ComPtr<HostSelection> none = s.doc->AddSelection({});
             s.proxies.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(none.Get())));
             return s.Args({{static_cast<IJTopoProxy*>(none.Get()), IJTopoProxy::iid, 0}},
                           surface::kBoundaryNotTangent);
         },
         178},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SbScene scene(row.circle);
        const RecomputeResult r = scene.Run(row.args(scene));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        scene.ExpectTubeUntouched(row.circle ? 2 * kPi * 10 * 10 : 1400);
    }
}

// A boundary made only of a curve: the named wire of the circle profile
// r 10 on z = 0, filled with and without tangency (a wire's edge has no
// face to be tangent to): the disc 314.159 both times; the wire is left as
// it was.
TEST(BoundedSurface, CurveOnlyBoundary) {
    for (const double tangent : {0.0, surface::kBoundaryNotTangent}) {
        SCOPED_TRACE(tangent);
        SbScene scene(true);
        int wire = 0;
        ASSERT_EQ(pf::CreateNamedProfileWire(scene.doc->Domain(), static_cast<IJProfile*>(scene.profile.Get()),
                                             static_cast<IJFeature*>(scene.tube.Get()), &wire),
                  S_OK);
        std::vector<int> edges;
        ASSERT_EQ(pf::BodyAskEdges(wire, edges), 0);
        const RecomputeResult r = scene.Run(scene.Args({scene.Proxy(edges)}, tangent));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(SbArea(r.resultEntity), kPi * 100, 1e-6);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        std::vector<int> after;
        ASSERT_EQ(pf::BodyAskEdges(wire, after), 0);
        EXPECT_EQ(after, edges);
    }
}

// Stored paths to the cover over the rectangle tube's top edges (its face
// and each edge) each find exactly one entity of the cover made again after
// the tube grows 10 -> 15 high, the edges each the one over the same tube
// edge (the same side of the rectangle).
TEST(BoundedSurface, StoredPathsFollowTheTubeItCovers) {
    SbScene scene(false);
    auto cover = [&](double height) {
        std::vector<ArgTable::Ref> boundary;
        for (int e : SbEdgesAt(scene.tubeBody, height)) boundary.push_back(scene.Proxy({e}));
        const RecomputeResult r = scene.Run(scene.Args(boundary, surface::kBoundaryNotTangent));
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        return r.resultEntity;
    };
    // The middle of an edge, to tell the rectangle's sides.
    auto middle = [](int edge) {
        GM_box_t b{};
        GM_TOPOL_find_box(edge, &b);
        return std::vector<double>{(b.coord[0] + b.coord[3]) / 2, (b.coord[1] + b.coord[4]) / 2};
    };
    const int first = cover(10);
    ASSERT_NE(first, 0);
    std::vector<int> entities;
    ASSERT_EQ(pf::BodyAskFaces(first, entities), 0);
    std::vector<int> edges;
    ASSERT_EQ(pf::BodyAskEdges(first, edges), 0);
    entities.insert(entities.end(), edges.begin(), edges.end());
    std::vector<std::vector<std::uint8_t>> paths;
    for (int e : entities) {
        paths.push_back(EntityPathBytes(e, first, scene.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
    }

    scene.tube->Inputs()->Value(5, 15);
    const RecomputeResult grown = scene.doc->Recompute(scene.tube.Get());
    ASSERT_EQ(grown.status, S_OK);
    scene.tubeBody = grown.resultEntity;
    const int second = cover(15);
    ASSERT_NE(second, 0);
    EXPECT_NEAR(SbArea(second), 1200, 1e-6);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<int> found = ResolveStoredPath(paths[i], second);
        ASSERT_EQ(found.size(), 1u);
        if (i == 0) continue;  // the face
        const std::vector<double> now = middle(found[0]), before = middle(entities[i]);
        EXPECT_NEAR(now[0], before[0], 1e-9);
        EXPECT_NEAR(now[1], before[1], 1e-9);
    }
}

namespace {

// The names of the files in the private diagnostics directory.
std::set<std::string> SbDiagnosticFiles() {
    std::set<std::string> names;
    const std::string& dir = JDiagnosticsDirectory();
    if (DIR* d = dir.empty() ? nullptr : opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

// Under debug flag 5 the patch's inputs are captured as a new test case in
// the private diagnostics directory (the tube written to GMK_SBB_nnn.kxt, a
// catalogue line, a timing line) and the tube's edges are left without
// MARK or KEEP attributes; with the flag off nothing is written.
TEST(BoundedSurface, DiagnosticsOnlyUnderTheirFlag) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flag on" : "flag off");
        SbScene scene(false);
        std::vector<ArgTable::Ref> boundary;
        for (int e : SbEdgesAt(scene.tubeBody, 10)) boundary.push_back(scene.Proxy({e}));
        const std::set<std::string> before = SbDiagnosticFiles();
        if (on) FuSetDebugFlag(5, 1);
        const RecomputeResult r = scene.Run(scene.Args(boundary, surface::kBoundaryNotTangent));
        if (on) FuResetDebugFlag(5);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        std::set<std::string> added;
        for (const std::string& f : SbDiagnosticFiles())
            if (!before.count(f)) added.insert(f);
        if (!on) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        std::string caseFile;
        for (const std::string& f : added)
            if (f.rfind("GMK_SBB_", 0) == 0) caseFile = f;
        ASSERT_FALSE(caseFile.empty());
        std::ifstream body(JDiagnosticsDirectory() + "/" + caseFile);
        EXPECT_TRUE(body.good() && body.peek() != std::ifstream::traits_type::eof()) << caseFile << " is empty";
        const std::set<std::string> all = SbDiagnosticFiles();
        EXPECT_TRUE(all.count("sbbATPentry.txt"));
        EXPECT_TRUE(all.count("sbb_times.txt"));
        std::vector<int> edges;
        ASSERT_EQ(pf::BodyAskEdges(scene.tubeBody, edges), 0);
        for (int e : edges)
            for (pf::Attdef def : {pf::Attdef::Mark, pf::Attdef::Keep}) {
                bool has = false;
                EXPECT_EQ(pf::EntityHasAttribute(e, pf::GetAttdef(def), &has), 0);
                EXPECT_FALSE(has) << "attribute left on edge " << e;
            }
    }
}
