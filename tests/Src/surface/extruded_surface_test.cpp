// The extruded construction surface regenerated through the host stand-ins:
// sheets of profiles swept finitely or between limits (areas by hand), the
// side written back for a directed distance, the inputs it refuses and the
// part left as it was after a failure.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kSxInputs = 21;
constexpr const char* kSxFunction = "JMExtrudedSurfaceAssocFunc";

std::vector<int> SxFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

double SxArea(int body) {
    double area = 0;
    for (int f : SxFaces(body)) area += BodyVolume(f);
    return area;
}

int SxType(int body) {
    int type = 0;
    EXPECT_EQ(pf::BodyAskType(body, &type), 0);
    return type;
}

GM_box_t SxBox(int body) {
    GM_box_t box{};
    EXPECT_EQ(GM_TOPOL_find_box(body, &box), GM_ERR_OK);
    return box;
}

// A document with profiles on z = 0 and one extruded-surface feature whose
// inputs a case sets: by default a 40 x 30 rectangle swept 10 by side 2
// with the open-profile option on.
struct SxScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature;
    std::unique_ptr<ArgTable> args;
    std::vector<ComPtr<HostProfile>> profiles;

    explicit SxScene(int version = 5) {
        feature = doc->AddFeature(kSxFunction, 33, version);
        args = std::make_unique<ArgTable>(kSxInputs);
        args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
    }
    HostProfile* AddProfile() {
        profiles.push_back(doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0})));
        return profiles.back().Get();
    }
    HostProfile* Rectangle() {
        HostProfile* p = AddProfile();
        p->Rectangle(40, 30);
        return p;
    }
    HostProfile* Circle(double cx, double cy, double r) {
        HostProfile* p = AddProfile();
        p->Arc({cx + r, cy, 0}, {cx - r, cy, 0}, {cx, cy, 0}).Arc({cx - r, cy, 0}, {cx + r, cy, 0}, {cx, cy, 0});
        return p;
    }
    void ListProfiles() {
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
    }
    // A value list input of the given numbers.
    void ValueList(int index, const std::vector<double>& values) {
        std::vector<ArgTable::Ref> refs;
        for (double v : values) {
            keep.push_back(doc->AddValue(v));
            refs.push_back({static_cast<IJValue*>(keep.back().Get()), IJValue::iid, 0});
        }
        args->List(index, refs);
    }
    void RefPlane(int index, double z) {
        auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        args->Set(index, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    }
    RecomputeResult Run() {
        if (profiles.size() && !args->IsList(2)) ListProfiles();
        feature->SetRecompute(kSxFunction, std::move(args));
        return doc->Recompute(feature.Get());
    }
    std::vector<ComPtr<HostValue>> keep;
};

}  // namespace

// Finite extrusions of the rectangle, the half circle and the circle: the
// sheet's area by hand, its faces and where it lies along z.
TEST(ExtrudedSurface, FiniteExtentsGiveTheSheetsOfTheirSides) {
    struct Row {
        const char* name;
        std::function<void(SxScene&)> set;
        double area;
        size_t faces;
        double zLow, zHigh;
    };
    const double half = kPi * 10 * 25;
    const Row rows[] = {
        {"rectangle side 2", [](SxScene& s) { s.Rectangle(); }, 1400, 4, 0, 10},
        {"rectangle side 1", [](SxScene& s) { s.Rectangle(); s.args->Value(4, kSideLeft); }, 1400, 4, -10, 0},
        {"rectangle side 3", [](SxScene& s) { s.Rectangle(); s.args->Value(4, kSideSymmetric); }, 1400, 4, -5, 5},
        {"rectangle, 10 up and 5 down",
         [](SxScene& s) {
             s.Rectangle();
             s.args->Value(12, kExtentFinite).Value(13, kSideLeft).Value(14, 5);
         },
         2100, 8, -5, 10},
        {"second distance 0 adds nothing",
         [](SxScene& s) {
             s.Rectangle();
             s.args->Value(12, kExtentFinite).Value(13, kSideLeft).Value(14, 0);
         },
         1400, 4, 0, 10},
        {"directed distance, side 6 doubles it",
         [](SxScene& s) {
             s.Rectangle();
             auto d = s.doc->AddDirectedDistance(10, {0, 0, 1});
             s.args->Value(3, kExtentFiniteDirected).Value(4, kSideBoth);
             s.args->Set(5, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
         },
         2800, 4, 0, 20},
        {"open half circle",
         [](SxScene& s) {
             s.AddProfile()->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0});
             s.args->Value(5, 25);
         },
         half, 1, 0, 25},
        {"circle 10 up and 5 down",
         [](SxScene& s) {
             s.Circle(0, 0, 10);
             s.args->Value(12, kExtentFinite).Value(13, kSideLeft).Value(14, 5);
         },
         2 * kPi * 10 * 15, 2, -5, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SxScene scene;
        row.set(scene);
        const RecomputeResult r = scene.Run();
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.postings, 1);
        const int body = r.resultEntity;
        ASSERT_NE(body, 0);
        EXPECT_EQ(SxType(body), GM_BODY_type_sheet);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_NEAR(SxArea(body), row.area, 1e-6);
        EXPECT_EQ(SxFaces(body).size(), row.faces);
        const GM_box_t box = SxBox(body);
        EXPECT_NEAR(box.coord[2], row.zLow, 1e-6);
        EXPECT_NEAR(box.coord[5], row.zHigh, 1e-6);
        // Only the sheet is left in the partition: no profile wire or copy.
        EXPECT_EQ(PartitionBodies(scene.doc->Partition()), std::vector<int>{body});
    }
}

// A directed distance on side 1 or 2 takes its side from the direction: along
// the profile plane's normal the sheet starts at the plane (side 2), against
// it the sheet ends there (side 1); the side input is updated.
TEST(ExtrudedSurface, DirectedDistanceWritesItsSideBack) {
    struct Row {
        double side;
        tagGUnitVector direction;
        double written, zLow, zHigh;
    };
    const Row rows[] = {{kSideLeft, {0, 0, 1}, kSideRight, 0, 10}, {kSideRight, {0, 0, -1}, kSideLeft, -10, 0},
                        {kSideRight, {0, 0, 1}, kSideRight, 0, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "side " << row.side << " direction z " << row.direction.z);
        SxScene scene;
        scene.Rectangle();
        auto side = scene.doc->AddValue(row.side);
        auto d = scene.doc->AddDirectedDistance(10, row.direction);
        scene.args->Value(3, kExtentFiniteDirected);
        scene.args->Set(4, static_cast<IJValue*>(side.Get()), IJValue::iid);
        scene.args->Set(5, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
        const RecomputeResult r = scene.Run();
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        double written = 0;
        ASSERT_EQ(side->GetValue(&written), S_OK);
        EXPECT_EQ(written, row.written);
        EXPECT_NEAR(SxArea(r.resultEntity), 1400, 1e-6);
        const GM_box_t box = SxBox(r.resultEntity);
        EXPECT_NEAR(box.coord[2], row.zLow, 1e-6);
        EXPECT_NEAR(box.coord[5], row.zHigh, 1e-6);
    }
}

// Every input check with the feature error it posts; the recompute fails,
// and the partition holds no body afterwards.
TEST(ExtrudedSurface, InputChecksPostTheirFeatureErrors) {
    struct Row {
        const char* name;
        std::function<void(SxScene&)> set;
        int error;
    };
    const auto notAValue = [](SxScene& s, int index) {
        s.args->Set(index, static_cast<IJProfile*>(s.profiles[0].Get()), IJValue::iid);
    };
    const Row rows[] = {
        {"no feature", [](SxScene& s) { s.args->Absent(0); }, 14},
        {"no profiles",
         [](SxScene& s) {
             s.profiles.clear();
             s.args->List(2, {});
         },
         16},
        {"a profile list element that is no profile",
         [](SxScene& s) {
             auto v = s.doc->AddValue(1);
             s.args->List(2, {{static_cast<IJValue*>(v.Get()), IJProfile::iid, 0}});
         },
         16},
        {"no extent", [](SxScene& s) { s.args->Absent(3); }, 19},
        {"extent unreadable", [&](SxScene& s) { notAValue(s, 3); }, 19},
        {"extent 14", [](SxScene& s) { s.args->Value(3, 14); }, 20},
        {"extent NaN", [](SxScene& s) { s.args->Value(3, kNaN); }, 20},
        {"second extent unreadable", [&](SxScene& s) { notAValue(s, 12); }, 19},
        {"second extent 16 after a from-to first", [](SxScene& s) {
             s.args->Value(3, kExtentFromTo).Value(12, 16);
         }, 20},
        {"side unreadable", [&](SxScene& s) { notAValue(s, 4); }, 21},
        {"side 5", [](SxScene& s) { s.args->Value(4, 5); }, 22},
        {"second side 3", [](SxScene& s) { s.args->Value(13, 3); }, 22},
        {"second side unreadable", [&](SxScene& s) { notAValue(s, 13); }, 21},
        {"no distance", [](SxScene& s) { s.args->Absent(5); }, 17},
        {"distance unreadable", [&](SxScene& s) { notAValue(s, 5); }, 18},
        {"distance 1e-9", [](SxScene& s) { s.args->Value(5, 1e-9); }, 18},
        {"distance NaN", [](SxScene& s) { s.args->Value(5, kNaN); }, 18},
        {"distance infinite", [](SxScene& s) { s.args->Value(5, kInf); }, 18},
        {"distance -10", [](SxScene& s) { s.args->Value(5, -10); }, 18},
        {"directed distance of no direction",
         [](SxScene& s) {
             auto d = s.doc->AddDirectedDistance(10, {0, 0, 0});
             s.args->Value(3, kExtentFiniteDirected);
             s.args->Set(5, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
         },
         18},
        {"second distance missing", [](SxScene& s) { s.args->Value(12, kExtentFinite); }, 17},
        {"second distance negative", [](SxScene& s) { s.args->Value(12, kExtentFinite).Value(14, -1); }, 18},
        {"from limit of no kind",
         [](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             auto v = s.doc->AddValue(1);
             s.args->Set(6, static_cast<IJValue*>(v.Get()), IJValue::iid);
         },
         25},
        {"to limit of no kind",
         [](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.RefPlane(8, -5);
             auto v = s.doc->AddValue(1);
             s.args->Set(7, static_cast<IJValue*>(v.Get()), IJValue::iid);
         },
         27},
        {"from plane unreadable",
         [&](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.args->Set(8, static_cast<IJProfile*>(s.profiles[0].Get()), IJRefPlane::iid);
         },
         29},
        {"from plane of NaN",
         [](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.RefPlane(8, kNaN);
         },
         30},
        {"to plane unreadable",
         [&](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.RefPlane(8, -5);
             s.args->Set(9, static_cast<IJProfile*>(s.profiles[0].Get()), IJRefPlane::iid);
         },
         31},
        {"from offset unreadable",
         [&](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.RefPlane(8, -5);
             s.RefPlane(9, 5);
             s.args->List(15, {{static_cast<IJProfile*>(s.profiles[0].Get()), IJValue::iid, 0}});
         },
         3301},
        {"to offset infinite",
         [](SxScene& s) {
             s.args->Value(3, kExtentFromTo);
             s.RefPlane(8, -5);
             s.RefPlane(9, 5);
             s.ValueList(16, {kInf, 44});
         },
         3301},
        {"start treatment unreadable",
         [&](SxScene& s) {
             s.args->List(17, {{static_cast<IJProfile*>(s.profiles[0].Get()), IJValue::iid, 0}});
         },
         3300},
        {"open-profile option unreadable", [&](SxScene& s) { notAValue(s, 10); }, 21},
        {"no open-profile option at version 4", [](SxScene& s) { s.args->Absent(10); }, 21},
        {"open profile with the option off",
         [](SxScene& s) {
             s.profiles.clear();
             s.AddProfile()->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0});
             s.ListProfiles();
             s.args->Value(10, 0);
         },
         13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SxScene scene(4);
        scene.Rectangle();
        scene.ListProfiles();
        row.set(scene);
        const RecomputeResult r = scene.Run();
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_TRUE(PartitionBodies(scene.doc->Partition()).empty());
    }
}

// Below version 4 a missing open-profile option turns it on: the half
// circle is swept. A wrong input count posts once and fails.
TEST(ExtrudedSurface, OlderOptionDefaultAndWrongCount) {
    SxScene old(3);
    old.AddProfile()->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0});
    old.args->Absent(10);
    const RecomputeResult r = old.Run();
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(SxArea(r.resultEntity), kPi * 10 * 10, 1e-6);

    SxScene scene;
    scene.Rectangle();
    scene.ListProfiles();
    auto shortArgs = std::make_unique<ArgTable>(kSxInputs - 1);
    shortArgs->Set(0, static_cast<IJFeature*>(scene.feature.Get()), IJFeature::iid);
    scene.feature->SetRecompute(kSxFunction, std::move(shortArgs));
    const RecomputeResult wrong = scene.doc->Recompute(scene.feature.Get());
    EXPECT_EQ(wrong.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(wrong.postings, 1);
    EXPECT_EQ(wrong.resultEntity, 0);
}

// Between two reference planes: a circle r 5 from z = -5 to z = 12 gives the
// cylinder wall 2 pi 5 17, in one direction or in two meeting at the
// profile plane.
TEST(ExtrudedSurface, FromToBetweenReferencePlanes) {
    for (const bool twoWays : {false, true}) {
        SCOPED_TRACE(twoWays ? "two directions" : "one direction");
        SxScene scene;
        scene.Circle(0, 0, 5);
        scene.args->Value(3, kExtentFromTo);
        if (twoWays) scene.args->Value(12, kExtentFromTo);
        scene.RefPlane(8, -5);
        scene.RefPlane(9, 12);
        const RecomputeResult r = scene.Run();
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int body = r.resultEntity;
        ASSERT_NE(body, 0);
        EXPECT_EQ(SxType(body), GM_BODY_type_sheet);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_NEAR(SxArea(body), 2 * kPi * 5 * 17, 1e-6);
        const GM_box_t box = SxBox(body);
        EXPECT_NEAR(box.coord[2], -5, 1e-6);
        EXPECT_NEAR(box.coord[5], 12, 1e-6);
        EXPECT_EQ(PartitionBodies(scene.doc->Partition()), std::vector<int>{body});
    }
}

namespace {

// The entity of the body (face or edge) whose box spans exactly the given
// ranges (within 1e-6).
int SxEntityIn(int body, bool face, double x0, double x1, double y0, double y1, double z0, double z1) {
    std::vector<int> all;
    EXPECT_EQ(face ? pf::BodyAskFaces(body, all) : pf::BodyAskEdges(body, all), 0);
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

}  // namespace

// Stored paths to the lateral of element 2 (x = 40), its top edge and the
// side edge between elements 1 and 2 find exactly their entities again after
// the rectangle grows 40 -> 50 wide and the surface 10 -> 15 high.
TEST(ExtrudedSurface, StoredPathsFollowTheRegeneratedTube) {
    SxScene scene;
    HostProfile* profile = scene.Rectangle();
    ComPtr<HostFeature> feature = scene.feature;
    RecomputeResult r = scene.Run();
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int first = r.resultEntity;
    const int before[3] = {SxEntityIn(first, true, 40, 40, 0, 30, 0, 10), SxEntityIn(first, false, 40, 40, 0, 30, 10, 10),
                           SxEntityIn(first, false, 40, 40, 0, 0, 0, 10)};
    std::vector<std::vector<std::uint8_t>> paths;
    for (int e : before) {
        ASSERT_NE(e, 0);
        paths.push_back(EntityPathBytes(e, first, scene.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
    }

    ASSERT_TRUE(profile->Reshape(1, {0, 0, 0}, {50, 0, 0}));
    ASSERT_TRUE(profile->Reshape(2, {50, 0, 0}, {50, 30, 0}));
    ASSERT_TRUE(profile->Reshape(3, {50, 30, 0}, {0, 30, 0}));
    feature->Inputs()->Value(5, 15);
    r = scene.doc->Recompute(feature.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int second = r.resultEntity;
    EXPECT_NEAR(SxArea(second), 160 * 15, 1e-6);
    const int after[3] = {SxEntityIn(second, true, 50, 50, 0, 30, 0, 15),
                          SxEntityIn(second, false, 50, 50, 0, 30, 15, 15),
                          SxEntityIn(second, false, 50, 50, 0, 0, 0, 15)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(after[i], 0);
        EXPECT_EQ(ResolveStoredPath(paths[static_cast<size_t>(i)], second), std::vector<int>{after[i]});
    }
}

// Failures after work began leave the partition empty: a draft that would
// close the 30 wide tube before its far end (10 tan 60 > 15: 3302), and a
// second direction up to a plane square to the profile plane, which it never
// reaches, after the first direction was built.
TEST(ExtrudedSurface, FailuresAfterTheFirstSheetLeaveNothing) {
    struct Row {
        const char* name;
        std::function<void(SxScene&)> set;
        int error;
    };
    const Row rows[] = {
        {"draft closing the tube", [](SxScene& s) {
             s.ValueList(17, {173, 60 * kDeg, 5});
             s.ValueList(18, {173, 60 * kDeg, 5});
         }, 3302},
        {"second direction to an unreachable plane",
         [](SxScene& s) {
             s.args->Value(12, kExtentFromTo);
             auto plane = s.doc->AddRefPlane(MakePlaneRecord({100, 0, 0}, {1, 0, 0}, {0, 1, 0}));
             s.args->Set(9, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
         },
         -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SxScene scene;
        scene.Rectangle();
        row.set(scene);
        const RecomputeResult r = scene.Run();
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (row.error >= 0) {
            EXPECT_EQ(r.featureError, row.error);
        }
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_TRUE(PartitionBodies(scene.doc->Partition()).empty());
    }
}

// Version 5 merges an inner loop into its outer profile: one piece swept
// from the rectangle with the circle's hole.
TEST(ExtrudedSurface, InnerLoopJoinsItsOuterProfile) {
    SxScene scene(5);
    scene.Rectangle();
    scene.Circle(20, 15, 5);
    const RecomputeResult r = scene.Run();
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = r.resultEntity;
    ASSERT_NE(body, 0);
    EXPECT_TRUE(KernelBodyValid(body));
    // The merged region is a sheet with a hole: swept, it closes into one
    // piece of 4 outer laterals, the hole's lateral and the two caps.
    EXPECT_EQ(SxType(body), GM_BODY_type_solid);
    EXPECT_EQ(SxFaces(body).size(), 7u);
    const double region = 1200 - kPi * 25;
    EXPECT_NEAR(BodyVolume(body), region * 10, 1e-6);
    EXPECT_NEAR(SxArea(body), 1400 + 2 * kPi * 5 * 10 + 2 * region, 1e-6);
    EXPECT_EQ(PartitionBodies(scene.doc->Partition()), std::vector<int>{body});
}

// Drafted sheets: each side face turns about the profile plane, its far
// edge moving in or out by t = h tan a over the slant height h / cos a; an
// open profile's ends stay square to their faces. A sheet on side 2 takes
// the start treatment (a positive angle narrows it); the rectangle
// symmetric 10 is split into mirrored halves when start and end have
// opposite angles: 8 faces, each half (280 -+ 8 t) / 2 x 5 / cos 5 (1387.783
// narrowing, 1422.912 widening). The corner (0,0)-(40,0)-(40,30) 10 up with
// 10 degrees: (140 -+ 2 t) / 2 x 10 / cos 10; the line (0,0)-(40,0): the
// rectangle 40 x 10 / cos 10 either way. Every face keeps a name and the
// sheet is valid.
TEST(ExtrudedSurface, DraftedSheetsTurnAboutTheProfilePlane) {
    const double t5 = 5 * std::tan(5 * kDeg), t10 = 10 * std::tan(10 * kDeg);
    const double s5 = 5 / std::cos(5 * kDeg), s10 = 10 / std::cos(10 * kDeg);
    const auto corner = [](SxScene& s) {
        s.AddProfile()->Line({0, 0, 0}, {40, 0, 0}, 1).Line({40, 0, 0}, {40, 30, 0}, 2);
    };
    const auto line = [](SxScene& s) { s.AddProfile()->Line({0, 0, 0}, {40, 0, 0}, 1); };
    const auto rectangle = [](SxScene& s) {
        s.Rectangle();
        s.args->Value(4, kSideSymmetric);
    };
    struct Row {
        const char* name;
        std::function<void(SxScene&)> profile;
        double startDegrees, endDegrees;
        double area;
        size_t faces;
    };
    const Row rows[] = {
        {"rectangle narrowing", rectangle, 5, -5, 2 * (280 - 8 * t5) / 2 * s5, 8},
        {"rectangle widening", rectangle, -5, 5, 2 * (280 + 8 * t5) / 2 * s5, 8},
        {"corner narrowing", corner, 10, 10, (140 - 2 * t10) / 2 * s10, 2},
        {"corner widening", corner, -10, -10, (140 + 2 * t10) / 2 * s10, 2},
        {"line", line, 10, 10, 40 * s10, 1},
        {"line the other way", line, -10, -10, 40 * s10, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SxScene scene;
        row.profile(scene);
        scene.ValueList(17, {173, row.startDegrees * kDeg, 5});
        scene.ValueList(18, {173, row.endDegrees * kDeg, 5});
        const RecomputeResult r = scene.Run();
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int body = r.resultEntity;
        if (!body) {
            ADD_FAILURE() << "no sheet";
            continue;
        }
        EXPECT_EQ(SxType(body), GM_BODY_type_sheet);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_NEAR(SxArea(body), row.area, 1e-6);
        EXPECT_EQ(SxFaces(body).size(), row.faces);
        for (int f : SxFaces(body)) {
            int kind = 0;
            EXPECT_EQ(pf::AskNameKind(f, &kind), 0);
        }
        EXPECT_EQ(PartitionBodies(scene.doc->Partition()), std::vector<int>{body});
    }
}
