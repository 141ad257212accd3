// The replace surface regenerated through the host stand-ins: the top face
// of a 40 x 30 x 10 block moved onto reference planes (volumes by hand), the
// first version's face-by-face engine with a plane facing the other way,
// and the input codes and refusals that leave the block as it was.
#include <gtest/gtest.h>

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <functional>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "surface/ReplaceSurface.h"

using namespace tbhost;

namespace {

constexpr const char* kRplFunction = "JMReplaceSurfaceAssocFunction";
constexpr int kRplInputs = 6;
constexpr int kRplFeatureType = 35;

// The face of the body lying in the plane z = height.
int RplFaceAt(int body, double height) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    for (int f : faces) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[2] - height) < 1e-6 && std::fabs(b.coord[5] - height) < 1e-6) return f;
    }
    return 0;
}

size_t RplFaceCount(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces.size();
}

// A one-face wall x = at (or a two-face wall bent at x = at, y = 15 up to
// x = at + 10) made by the extruded surface, 10 high.
ComPtr<HostFeature> RplWall(HostDocument* doc, double at, bool bent, int* body) {
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    if (bent) {
        profile->Line({at, 30, 0}, {at, 15, 0});
        profile->Line({at, 15, 0}, {at + 10, 0, 0});
    } else {
        profile->Line({at, 30, 0}, {at, 0, 0});
    }
    auto wall = doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
    auto wallArgs = std::make_unique<ArgTable>(21);
    wallArgs->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
    wallArgs->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
    wallArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(wallArgs));
    const RecomputeResult w = doc->Recompute(wall.Get());
    EXPECT_EQ(w.status, S_OK);
    *body = w.resultEntity;
    return wall;
}

// A tag the kernel has not given yet: tags only grow, so every entity made
// after this call has a larger one.
int RplNextTag() {
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_point_body(GM_vector_t{{0, 0, 0}}, &body), GM_ERR_OK);
    GM_ENTITY_delete(1, &body);
    return body;
}

// Surfaces made from tag `from` on that no face carries: planes and copies a
// recompute left behind.
std::vector<int> RplLooseSurfaces(int from) {
    std::vector<int> loose;
    const int to = RplNextTag();
    for (int t = from; t < to; ++t) {
        GM_logical_t is = 0, surf = 0;
        if (GM_ENTITY_is(t, &is) != GM_ERR_OK || !is) continue;
        if (GM_ENTITY_is_surf(t, &surf) != GM_ERR_OK || !surf) continue;
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_SURF_ask_faces(t, &n, &faces);
        GM_MEMORY_free(faces);
        if (n == 0) loose.push_back(t);
    }
    return loose;
}

// A block 40 x 30 x 10 and a replace-surface feature of a version.
struct RplScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block = AddBaseBlock(doc.Get(), 40, 30, 10);
    ComPtr<HostFeature> replace;
    std::vector<ComPtr<IUnknown>> held;
    std::vector<ComPtr<HostFeature>> walls;
    int body = 0;

    explicit RplScene(int version) {
        EXPECT_EQ(doc->Recompute(block.Get()).status, S_OK);
        body = doc->Part()->Body();
        replace = doc->AddFeature(kRplFunction, kRplFeatureType, version);
    }
    int Top() const { return RplFaceAt(body, 10); }
    ArgTable::Ref Selection(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        held.emplace_back(static_cast<IJTopoProxy*>(s.Get()));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // The plane through (0, 0, z0) with the normal (nx, 0, nz).
    ArgTable::Ref Plane(double z0, double nx, double nz) {
        const double len = std::hypot(nx, nz);
        auto p = doc->AddRefPlane(MakePlaneRecord({0, 0, z0}, {nx / len, 0, nz / len}, {nz / len, 0, -nx / len}));
        held.emplace_back(static_cast<IJRefPlane*>(p.Get()));
        return {static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid, 0};
    }
    std::unique_ptr<ArgTable> Args(const std::vector<int>& faces, ArgTable::Ref replacing, int count = kRplInputs) {
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(replace.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        if (!faces.empty()) {
            const ArgTable::Ref f = Selection(faces);
            args->Set(2, f.object, f.iid);
        }
        if (replacing.object) args->Set(3, replacing.object, replacing.iid);
        return args;
    }
    RecomputeResult Run(std::unique_ptr<ArgTable> args) {
        replace->SetRecompute(kRplFunction, std::move(args));
        return doc->Recompute(replace.Get());
    }
};

}  // namespace

// The top face onto z = 15 (18000), onto z = 10 + 0.1x (30 (400 + 80) =
// 14400), through each engine; the first version's plane facing down is
// turned to the face's side (18000).
TEST(ReplaceSurfaceFeature, BlockTopOntoPlanes) {
    struct Case {
        const char* name;
        int version;
        double z0, nx, nz, volume;
    };
    const Case cases[] = {{"z = 15", 1, 15, 0, 1, 18000},
                          {"z = 15, version 7", 7, 15, 0, 1, 18000},
                          {"z = 10 + 0.1x", 1, 10, -0.1, 1, 14400},
                          {"z = 15 face by face", 0, 15, 0, 1, 18000},
                          {"z = 15 face by face, plane facing down", 0, 15, 0, -1, 18000},
                          {"z = 10 + 0.1x face by face", 0, 10, -0.1, 1, 14400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RplScene s(c.version);
        ASSERT_NE(s.body, 0);
        const int top = s.Top();
        ASSERT_NE(top, 0);
        const size_t before = FsGetPostings().size();
        auto args = s.Args({top}, s.Plane(c.z0, c.nx, c.nz));
        const int firstTag = RplNextTag();
        const RecomputeResult r = s.Run(std::move(args));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        const auto postings = FsGetPostings();
        ASSERT_EQ(postings.size(), before + 1);
        ASSERT_EQ(postings.back().records.size(), 1u);
        EXPECT_EQ(postings.back().records[0].entity, s.body);
        EXPECT_EQ(postings.back().records[0].kind, kResultKindUnset);
        EXPECT_NEAR(BodyVolume(s.body), c.volume, 1e-6);
        EXPECT_EQ(RplFaceCount(s.body), 6u);
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_TRUE(pf::IsEntity(top));
        EXPECT_EQ(PartitionBodies(s.doc->Partition()), std::vector<int>{s.body});
        // neither the plane nor a reversed copy of it stays behind
        EXPECT_EQ(RplLooseSurfaces(firstTag), std::vector<int>{});
    }
}

// The face-by-face engine keeps the faces it could replace: the top goes
// onto z = 15 (18000), the bottom cannot follow it there; 139 with the
// block 15 high.
TEST(ReplaceSurfaceFeature, FaceByFaceKeepsTheFacesItReplaced) {
    RplScene s(0);
    const int bottom = RplFaceAt(s.body, 0);
    ASSERT_NE(bottom, 0);
    auto args = s.Args({s.Top(), bottom}, s.Plane(15, 0, 1));
    const int firstTag = RplNextTag();
    const RecomputeResult r = s.Run(std::move(args));
    EXPECT_EQ(r.featureError, surface::kReplaceErrorSomeNotReplaced);
    EXPECT_NEAR(BodyVolume(s.body), 18000, 1e-6);
    EXPECT_EQ(RplFaceCount(s.body), 6u);
    EXPECT_TRUE(KernelBodyValid(s.body));
    EXPECT_NE(RplFaceAt(s.body, 15), 0);
    EXPECT_EQ(RplLooseSurfaces(firstTag), std::vector<int>{});
}

// The top and the side x = 40 both onto the plane x + z = 50 become one
// slanted face of a prism 30 (50 x 50 / 2) = 37500 with five faces; from
// version 7 the feature checks its named faces, and the merged face is one.
TEST(ReplaceSurfaceFeature, MergedFacesAreCheckedFromVersion7) {
    for (int version : {1, 7}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        RplScene s(version);
        int side = 0;
        std::vector<int> faces;
        ASSERT_EQ(pf::BodyAskFaces(s.body, faces), 0);
        for (int f : faces) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            if (std::fabs(b.coord[0] - 40) < 1e-6 && std::fabs(b.coord[3] - 40) < 1e-6) side = f;
        }
        ASSERT_NE(side, 0);
        const RecomputeResult r = s.Run(s.Args({s.Top(), side}, s.Plane(50, 1, 1)));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        // the slanted face carries the feature's name: no 137
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(s.body), 37500, 1e-6);
        EXPECT_EQ(RplFaceCount(s.body), 5u);
        EXPECT_TRUE(KernelBodyValid(s.body));
    }
}

// Refusals leave the block as it was: volume, faces and the top face's tag.
TEST(ReplaceSurfaceFeature, RefusalsLeaveTheBlockAsItWas) {
    struct Row {
        const char* name;
        int version;
        std::function<std::unique_ptr<ArgTable>(RplScene&)> args;
        int error;  // kAnyKernelError: any mapped kernel error; kInvalidArgument: E_INVALIDARG, bad input (120)
    };
    constexpr int kAnyKernelError = -1, kInvalidArgument = -2;
    // the engine's refusal of its input, mapped as any kernel error is
    const int kReplaceBadInputError = pf::FeatureErrorFromKernelError(surface::kReplaceBadInput);
    const Row rows[] = {
        {"no faces", 1, [](RplScene& s) { return s.Args({}, s.Plane(15, 0, 1)); }, surface::kReplaceErrorNoFaces},
        {"an edge among the faces", 1,
         [](RplScene& s) {
             std::vector<int> edges;
             EXPECT_EQ(pf::BodyAskEdges(s.body, edges), 0);
             return s.Args({s.Top(), edges.front()}, s.Plane(15, 0, 1));
         },
         surface::kReplaceErrorBadFaces},
        {"no replacing entity", 1, [](RplScene& s) { return s.Args({s.Top()}, {nullptr, IJRefPlane::iid, 0}); },
         surface::kReplaceErrorNoReplacing},
        {"a value as replacing entity", 1,
         [](RplScene& s) {
             auto v = s.doc->AddValue(1.0);
             s.held.emplace_back(static_cast<IJValue*>(v.Get()));
             return s.Args({s.Top()}, {static_cast<IJValue*>(v.Get()), IJValue::iid, 0});
         },
         surface::kReplaceErrorBadReplacing},
        {"a selection named as a plane", 1,
         [](RplScene& s) {
             const ArgTable::Ref sel = s.Selection({s.Top()});
             return s.Args({s.Top()}, {sel.object, IJRefPlane::iid, 0});
         },
         surface::kReplaceErrorBadReplacing},
        {"plane below the bottom", 1, [](RplScene& s) { return s.Args({s.Top()}, s.Plane(-5, 0, 1)); }, -1},
        {"plane below the bottom, face by face", 0, [](RplScene& s) { return s.Args({s.Top()}, s.Plane(-5, 0, 1)); },
         -1},
        {"no feature", 1,
         [](RplScene& s) {
             auto a = s.Args({s.Top()}, s.Plane(15, 0, 1));
             a->Set(0, nullptr, IJFeature::iid);
             return a;
         },
         kFeatureErrorInput0},
        {"no part", 1,
         [](RplScene& s) {
             auto a = s.Args({s.Top()}, s.Plane(15, 0, 1));
             a->Set(1, nullptr, IJBodyOwner::iid);
             return a;
         },
         kFeatureErrorInput1},
        // the face-by-face engine takes exactly one surface
        {"two replacing faces, face by face", 0,
         [](RplScene& s) {
             int near = 0, far = 0;
             s.walls.push_back(RplWall(s.doc.Get(), 50, false, &near));
             s.walls.push_back(RplWall(s.doc.Get(), 60, false, &far));
             std::vector<int> a, b;
             EXPECT_EQ(pf::BodyAskFaces(near, a), 0);
             EXPECT_EQ(pf::BodyAskFaces(far, b), 0);
             return s.Args({s.Top()}, s.Selection({a.front(), b.front()}));
         },
         kReplaceBadInputError},
        // a sheet of several faces must be the one replacing entity
        {"two sheets of several faces", 1,
         [](RplScene& s) {
             int near = 0, far = 0;
             s.walls.push_back(RplWall(s.doc.Get(), 50, true, &near));
             s.walls.push_back(RplWall(s.doc.Get(), 60, true, &far));
             return s.Args({s.Top()}, s.Selection({near, far}));
         },
         kInvalidArgument},
        {"the faces cannot be named, face by face", 0,
         [](RplScene& s) {
             EXPECT_EQ(GM_TEST_fail_every("GM_ATTRIB_create_empty", GM_ERR_general), GM_ERR_OK);
             return s.Args({s.Top()}, s.Plane(15, 0, 1));
         },
         kFeatureErrorNaming},
        {"the bracket cannot be opened", 1,
         [](RplScene& s) {
             EXPECT_EQ(GM_TEST_fail_next("GM_PARTITION_make_pmark", 1, GM_ERR_general), GM_ERR_OK);
             return s.Args({s.Top()}, s.Plane(15, 0, 1));
         },
         kFeatureErrorBracket},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RplScene s(row.version);
        const int top = s.Top();
        std::vector<int> facesBefore;
        ASSERT_EQ(pf::BodyAskFaces(s.body, facesBefore), 0);
        std::unique_ptr<ArgTable> args = row.args(s);
        const PartitionFacts partition = PartitionFacts::Of(s.doc->Partition());
        const int firstTag = RplNextTag();
        const RecomputeResult r = s.Run(std::move(args));
        GM_TEST_fail_next("GM_PARTITION_make_pmark", 0, 0);
        GM_TEST_fail_next("GM_ATTRIB_create_empty", 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (row.error >= 0) {
            EXPECT_EQ(r.featureError, row.error);
        } else if (row.error == kAnyKernelError) {
            EXPECT_NE(r.featureError, 0);
        } else {
            EXPECT_EQ(r.featureError, kReplaceBadInputError);
            ASSERT_FALSE(FsGetPostings().empty());
            EXPECT_EQ(FsGetPostings().back().statusIn, E_INVALIDARG);
        }
        ExpectSamePartition(partition, PartitionFacts::Of(s.doc->Partition()));
        EXPECT_EQ(RplLooseSurfaces(firstTag), std::vector<int>{});
        EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-6);
        std::vector<int> facesAfter;
        ASSERT_EQ(pf::BodyAskFaces(s.body, facesAfter), 0);
        EXPECT_EQ(facesAfter, facesBefore);
        EXPECT_EQ(s.Top(), top);
        EXPECT_TRUE(KernelBodyValid(s.body));
    }
}

TEST(ReplaceSurfaceFeature, WrongInputCountIsReported) {
    RplScene s(1);
    JLogCapture log;
    const RecomputeResult r = s.Run(s.Args({s.Top()}, s.Plane(15, 0, 1), kRplInputs - 1));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_TRUE(log.Contains("Wrong number of inputs to JMReplaceSurfaceAssocFunction!"));
    EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-6);
}

// The face-by-face engine takes faces and exactly one surface (120 else),
// changing nothing when refused.
TEST(ReplaceSurfaceFeature, FaceByFaceEngineRefusesBadInput) {
    RplScene s(0);
    TAG_LIST faces, surfaces;
    int all = 1;
    EXPECT_EQ(ReplaceFacesBySingleSurface(s.doc->Domain(), s.body, 1, &faces, &surfaces, &all),
              surface::kReplaceBadInput);
    faces.Add(s.Top());
    EXPECT_EQ(ReplaceFacesBySingleSurface(s.doc->Domain(), s.body, 1, &faces, &surfaces, &all),
              surface::kReplaceBadInput);
    EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-6);
}

// The block's face x = 40 onto a wall x = 50 made by the extruded surface
// (50 x 30 x 10 = 15000), given as the wall's face or as its one-face sheet
// body, through either engine: the first reverses the wall's surface when
// it faces against the block's face and leaves no copy behind.
TEST(ReplaceSurfaceFeature, BlockSideOntoAWallFace) {
    for (int version : {0, 1}) {
        for (bool asBody : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (asBody ? " sheet body" : " face"));
            RplScene s(version);
            auto profile = s.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
            profile->Line({50, 30, 0}, {50, 0, 0});
            auto wall = s.doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
            auto wallArgs = std::make_unique<ArgTable>(21);
            wallArgs->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
            wallArgs->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
            wallArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
            wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(wallArgs));
            const RecomputeResult w = s.doc->Recompute(wall.Get());
            ASSERT_EQ(w.status, S_OK);
            std::vector<int> wallFaces;
            ASSERT_EQ(pf::BodyAskFaces(w.resultEntity, wallFaces), 0);
            ASSERT_EQ(wallFaces.size(), 1u);
            int side = 0;
            std::vector<int> faces;
            ASSERT_EQ(pf::BodyAskFaces(s.body, faces), 0);
            for (int f : faces) {
                GM_box_t b{};
                GM_TOPOL_find_box(f, &b);
                if (std::fabs(b.coord[0] - 40) < 1e-6 && std::fabs(b.coord[3] - 40) < 1e-6) side = f;
            }
            ASSERT_NE(side, 0);
            const RecomputeResult r =
                s.Run(s.Args({side}, s.Selection({asBody ? w.resultEntity : wallFaces.front()})));
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(s.body), 15000, 1e-6);
            EXPECT_EQ(RplFaceCount(s.body), 6u);
            EXPECT_TRUE(KernelBodyValid(s.body));
            // the wall stays as it was, and no sheet copy is left
            EXPECT_NEAR(BodyVolume(wallFaces.front()), 300, 1e-6);
            EXPECT_EQ(PartitionBodies(s.doc->Partition()).size(), 2u);
        }
    }
}

// The block's top onto the cylinder R 50 whose axis runs along y through
// (20, 0, -35), given as the face of a wall swept from an arc of it: the
// block under the cylinder, 30 (2 (10 sqrt 2100 + 1250 asin 0.4) - 1400) =
// 16359.218, still six faces.
TEST(ReplaceSurfaceFeature, BlockTopOntoACylinderFace) {
    for (int version : {0, 1, 7}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        RplScene s(version);
        auto profile = s.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
        profile->Arc({50, 0, 5}, {-10, 0, 5}, {20, 0, -35});
        auto wall = s.doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
        auto wallArgs = std::make_unique<ArgTable>(21);
        wallArgs->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        wallArgs->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
        wallArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(wallArgs));
        const RecomputeResult w = s.doc->Recompute(wall.Get());
        ASSERT_EQ(w.status, S_OK);
        std::vector<int> wallFaces;
        ASSERT_EQ(pf::BodyAskFaces(w.resultEntity, wallFaces), 0);
        ASSERT_EQ(wallFaces.size(), 1u);
        // the short arc over the block: 50 (2 asin 0.6) 10
        ASSERT_NEAR(BodyVolume(wallFaces.front()), 500 * 2 * std::asin(0.6), 1e-6);
        const int top = s.Top();
        const RecomputeResult r = s.Run(s.Args({top}, s.Selection({wallFaces.front()})));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(s.body), 30 * (2 * (10 * std::sqrt(2100.0) + 1250 * std::asin(0.4)) - 1400), 1e-6);
        EXPECT_EQ(RplFaceCount(s.body), 6u);
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_EQ(PartitionBodies(s.doc->Partition()).size(), 2u);
    }
}

// Stored paths to the top face and its four edges after the top went onto
// z = 15 find exactly those entities again after the block regenerates 12
// high and the replacement with it (18000 both times).
TEST(ReplaceSurfaceFeature, PathsToTheNewTopSurviveARegeneration) {
    RplScene s(7);
    ASSERT_NE(s.body, 0);
    auto plane = s.Plane(15, 0, 1);
    auto run = [&](int top) { return s.Run(s.Args({top}, plane)); };
    RecomputeResult r = run(s.Top());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NEAR(BodyVolume(s.body), 18000, 1e-6);
    auto picks = [](int body) {
        std::vector<int> out{RplFaceAt(body, 15)};
        std::vector<int> edges;
        EXPECT_EQ(pf::AskTopolOfClass(out.front(), GM_CLASS_edge, edges), 0);
        std::sort(edges.begin(), edges.end(), [](int a, int b) {
            GM_vector_t ca{}, cb{};
            TopolAmount(a, &ca);
            TopolAmount(b, &cb);
            return std::tie(ca.coord[0], ca.coord[1]) < std::tie(cb.coord[0], cb.coord[1]);
        });
        out.insert(out.end(), edges.begin(), edges.end());
        return out;
    };
    const std::vector<int> before = picks(s.body);
    ASSERT_EQ(before.size(), 5u);
    std::vector<std::vector<unsigned char>> paths;
    std::vector<std::vector<int>> names;
    for (int e : before) {
        names.push_back(EntityNameInts(e));
        paths.push_back(EntityPathBytes(e, s.body, s.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
        EXPECT_EQ(ResolveStoredPath(paths.back(), s.body), std::vector<int>{e});
    }
    // the top face carries names; its edges are found through the faces
    EXPECT_FALSE(names.front().empty());
    s.block->Inputs()->Value(6, 12);
    ASSERT_EQ(s.doc->Recompute(s.block.Get()).status, S_OK);
    s.body = s.doc->Part()->Body();
    r = run(RplFaceAt(s.body, 12));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(s.body), 18000, 1e-6);
    const std::vector<int> after = picks(s.body);
    ASSERT_EQ(after.size(), 5u);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ResolveStoredPath(paths[i], s.body), std::vector<int>{after[i]});
        EXPECT_EQ(EntityNameInts(after[i]), names[i]);
    }
}

namespace {

// A sheet swept symmetric 100 along y from a polyline in the plane y = 0
// (points given as (x, z)); one face per leg.
ComPtr<HostFeature> RplSheetThrough(HostDocument* doc, const std::vector<std::pair<double, double>>& xz, int* body) {
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    for (size_t i = 0; i + 1 < xz.size(); ++i)
        profile->Line({xz[i].first, 0, xz[i].second}, {xz[i + 1].first, 0, xz[i + 1].second});
    auto sheet = doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(sheet.Get()), IJFeature::iid);
    args->Value(3, kExtentFinite).Value(4, kSideSymmetric).Value(5, 100).Value(10, 170);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    sheet->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
    const RecomputeResult r = doc->Recompute(sheet.Get());
    EXPECT_EQ(r.status, S_OK);
    *body = r.resultEntity;
    return sheet;
}

}  // namespace

// Surfaces that cannot take the top's place: the plane x = 20, square to it
// (it would keep no outward side), and a sheet of two faces on two planes,
// (-5, 12)-(10, 12)-(45, 19), drawn either way (one surface is asked for;
// by hand the sheet as a whole would give 30 (120 + 360 + 90) = 17100, its
// first face alone 14400). Each is refused in every version and the block
// stays as it was. A sheet of two faces on one plane, (-5, 12)-(10, 12)-
// (45, 12), does replace it (14400), its faces named by the feature.
TEST(ReplaceSurfaceFeature, SurfacesThatCannotTakeTheFacesPlace) {
    using Leg = std::vector<std::pair<double, double>>;
    const Leg bent = {{-5, 12}, {10, 12}, {45, 19}};
    const Leg bentBack = {{45, 19}, {10, 12}, {-5, 12}};
    for (int version : {0, 1, 7}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        {
            SCOPED_TRACE("the plane x = 20");
            RplScene s(version);
            const int top = s.Top();
            auto p = s.doc->AddRefPlane(MakePlaneRecord({20, 0, 0}, {1, 0, 0}, {0, 0, -1}));
            s.held.emplace_back(static_cast<IJRefPlane*>(p.Get()));
            const RecomputeResult r = s.Run(s.Args({top}, {static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid, 0}));
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-9);
            EXPECT_EQ(RplFaceCount(s.body), 6u);
            EXPECT_TRUE(pf::IsEntity(top));
            EXPECT_EQ(RplFaceAt(s.body, 10), top);
            EXPECT_TRUE(KernelBodyValid(s.body));
        }
        for (const Leg* legs : {&bent, &bentBack}) {
            SCOPED_TRACE(legs == &bent ? "a bent sheet" : "a bent sheet drawn the other way");
            RplScene s(version);
            const int top = s.Top();
            int sheet = 0;
            s.walls.push_back(RplSheetThrough(s.doc.Get(), *legs, &sheet));
            ASSERT_NE(sheet, 0);
            std::vector<int> sheetFaces;
            ASSERT_EQ(pf::BodyAskFaces(sheet, sheetFaces), 0);
            ASSERT_EQ(sheetFaces.size(), 2u);
            const RecomputeResult r = s.Run(s.Args({top}, s.Selection({sheet})));
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-9);
            EXPECT_EQ(RplFaceCount(s.body), 6u);
            EXPECT_EQ(RplFaceAt(s.body, 10), top);
            EXPECT_TRUE(KernelBodyValid(s.body));
        }
    }
    RplScene s(7);
    int sheet = 0;
    s.walls.push_back(RplSheetThrough(s.doc.Get(), {{-5, 12}, {10, 12}, {45, 12}}, &sheet));
    const RecomputeResult r = s.Run(s.Args({s.Top()}, s.Selection({sheet})));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(s.body), 14400, 1e-6);
    EXPECT_EQ(RplFaceCount(s.body), 6u);
    EXPECT_TRUE(KernelBodyValid(s.body));
}

// A seeded table of planes z = z0 + sx x + sy y for the top: a plane above
// the bottom over the whole block gives 1200 (z0 + 20 sx + 15 sy) with six
// faces, the top keeping its tag; a plane reaching the bottom somewhere is
// refused with the block as it was, or cuts it to a valid body no larger
// than the plane's reach allows.
TEST(ReplaceSurfaceFeature, SeededPlanesForTheTop) {
    unsigned state = 9113u;
    auto uniform = [&state](double lo, double hi) {
        state = state * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<double>((state >> 8) & 0xffffu) / 65535.0;
    };
    int exact = 0;
    for (int row = 0; row < 60; ++row) {
        const int version = row % 2 ? 7 : 1;
        const double z0 = uniform(-5, 30), sx = uniform(-0.6, 0.6), sy = uniform(-0.6, 0.6);
        SCOPED_TRACE(testing::Message() << "row " << row << " version " << version << ": z = " << z0 << " + " << sx
                                        << " x + " << sy << " y");
        RplScene s(version);
        const int top = s.Top();
        const double len = std::sqrt(1 + sx * sx + sy * sy);
        auto p = s.doc->AddRefPlane(
            MakePlaneRecord({0, 0, z0}, {-sx / len, -sy / len, 1 / len}, {1 / std::hypot(1, sx), 0, sx / std::hypot(1, sx)}));
        s.held.emplace_back(static_cast<IJRefPlane*>(p.Get()));
        const RecomputeResult r = s.Run(s.Args({top}, {static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid, 0}));
        double lowest = 1e300, highest = -1e300;
        for (double x : {0.0, 40.0})
            for (double y : {0.0, 30.0}) {
                lowest = std::min(lowest, z0 + sx * x + sy * y);
                highest = std::max(highest, z0 + sx * x + sy * y);
            }
        if (lowest > 0.5) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(s.body), 1200 * (z0 + 20 * sx + 15 * sy), 1e-6 * 1200 * highest);
            EXPECT_EQ(RplFaceCount(s.body), 6u);
            EXPECT_TRUE(pf::IsEntity(top));
            EXPECT_TRUE(KernelBodyValid(s.body));
            ++exact;
            continue;
        }
        if (FAILED(r.status)) {
            EXPECT_NEAR(BodyVolume(s.body), 12000, 1e-9);
            EXPECT_EQ(RplFaceCount(s.body), 6u);
            EXPECT_EQ(RplFaceAt(s.body, 10), top);
            continue;
        }
        EXPECT_TRUE(KernelBodyValid(s.body));
        EXPECT_GT(BodyVolume(s.body), 0);
        EXPECT_LE(BodyVolume(s.body), 1200 * std::max(highest, 0.0) + 1e-6);
    }
    EXPECT_GT(exact, 20);
}
