// The revolved construction surface regenerated through the host stand-ins:
// the open profile (10,0,0)-(20,0,0)-(20,0,30) spun about z (a full turn is
// 1500 pi: an annulus of 300 pi and a cylinder of 1200 pi), every input
// check, and failures that leave the partition as it was.
#include <gtest/gtest.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kRvFullArea = 1500.0 * kPi;

// What a test sets of the feature's inputs; a negative value leaves the
// input absent.
struct RvInputs {
    int extent = 13;
    double angle = kPi / 2;
    int side = 2;
    int secondExtent = -1;
    int secondSide = -1;
    double secondAngle = -1;
    int profileFlag = 170;
};

double RvArea(int body) {
    double area = 0;
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) area += BodyVolume(faces[i]);
    GM_MEMORY_free(faces);
    return area;
}

class RvScene {
public:
    RvScene() : doc(HostDocument::Create()) {}

    ComPtr<HostProfile> OpenProfile() {
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        if (axialLine) {
            p->Line({5, 0, 0}, {5, 0, 10});
            return p;
        }
        p->Line({10, 0, 0}, {20, 0, 0});
        p->Line({20, 0, 0}, {20, 0, 30});
        return p;
    }
    // The profile is the line (5,0,0)-(5,0,10) beside the axis instead.
    bool axialLine = false;

    // The feature with the given inputs; edit lets a row change the table.
    ComPtr<HostFeature> Feature(const RvInputs& in, int version = 5, int count = 18,
                                const std::function<void(ArgTable&)>& edit = nullptr) {
        auto f = doc->AddFeature("JMRevolvedSurfaceAssocFunc", 0, version);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        profile = OpenProfile();
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        if (in.extent >= 0) args->Value(3, in.extent);
        if (in.angle >= 0) args->Value(4, in.angle);
        if (in.side >= 0) args->Value(5, in.side);
        axis = doc->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1});
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        if (in.profileFlag >= 0) args->Value(9, in.profileFlag);
        if (in.secondExtent >= 0) args->Value(11, in.secondExtent);
        if (in.secondSide >= 0) args->Value(12, in.secondSide);
        if (in.secondAngle >= 0) args->Value(13, in.secondAngle);
        if (edit) edit(*args);
        f->SetRecompute("JMRevolvedSurfaceAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostProfile> profile;
    ComPtr<HostLine> axis;
};

}  // namespace

// Spins by the finite extents: a quarter turn either way, symmetric 60
// degrees (doubled to 120) and both sides alike, a quarter turn one way and
// an eighth the other united into one sheet of 135 degrees.
TEST(RevolvedSurface, AreasOfEveryExtent) {
    const struct {
        const char* name;
        RvInputs in;
        double area;
        int faces;
    } rows[] = {
        {"quarter turn", {13, kPi / 2, 2}, kRvFullArea / 4, 2},
        {"quarter turn the other way", {13, kPi / 2, 1}, kRvFullArea / 4, 2},
        {"symmetric 60 doubled", {72, kPi / 3, 3}, kRvFullArea / 3, 2},
        {"both sides 60 doubled", {72, kPi / 3, 6}, kRvFullArea / 3, 2},
        {"two directions", {13, kPi / 2, 2, 13, 1, kPi / 4}, kRvFullArea * 3 / 8, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RvScene scene;
        auto f = scene.Feature(row.in);
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        if (!r.resultEntity) {
            ADD_FAILURE() << "no result";
            continue;
        }
        int type = 0;
        GM_BODY_ask_type(r.resultEntity, &type);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_NEAR(RvArea(r.resultEntity), row.area, 1e-6 * row.area);
        if (row.faces) {
            EXPECT_EQ(BodyFaceCount(r.resultEntity), row.faces);
        }
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        // The profile wires are gone; the sheet is the only new body.
        EXPECT_EQ(PartitionBodies(scene.doc->Partition()).size(), 1u);
    }
}

// Each input check posts its own feature error before any geometry and
// leaves the partition empty.
TEST(RevolvedSurface, InputChecksPostTheirCodes) {
    const auto none = [](ArgTable&) {};
    const struct {
        const char* name;
        RvInputs in;
        int version;
        std::function<void(ArgTable&)> edit;
        int featureError;
    } rows[] = {
        {"no feature", {}, 5, [](ArgTable& a) { a.Absent(0); }, 14},
        {"no profiles", {}, 5, [](ArgTable& a) { a.List(2, {}); }, 16},
        {"no extent", {-1}, 5, none, 19},
        {"extent 15", {15}, 5, none, 20},
        {"no angle", {13, -1}, 5, none, 35},
        {"zero angle", {13, 0.0}, 5, none, 36},
        {"angle past a full turn", {13, 7.0}, 5, none, 36},
        {"no side", {13, 1.0, -1}, 5, none, 21},
        {"side 4", {13, 1.0, 4}, 5, none, 22},
        {"no axis", {}, 5, [](ArgTable& a) { a.Absent(6); }, 33},
        {"second extent 15", {13, 1.0, 2, 15}, 5, none, 20},
        {"second side 3", {13, 1.0, 2, 13, 3, 1.0}, 5, none, 22},
        {"no second angle", {13, 1.0, 2, 13, 1}, 5, none, 35},
        {"two directions one way", {13, kPi / 2, 2, 13, 2, kPi / 4}, 5, none, 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RvScene scene;
        auto f = scene.Feature(row.in, row.version, 18, row.edit);
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_TRUE(PartitionBodies(scene.doc->Partition()).empty());
    }
    // A profile with no elements becomes no named wire: 13, nothing made.
    RvScene scene;
    auto empty = scene.doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    auto f = scene.Feature({}, 5, 18, [&](ArgTable& a) {
        a.List(2, {{static_cast<IJProfile*>(empty.Get()), IJProfile::iid, 0}});
    });
    const RecomputeResult r = scene.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorProfileWire);
    EXPECT_EQ(r.postings, 1);
    EXPECT_TRUE(PartitionBodies(scene.doc->Partition()).empty());
}

// Two profiles on either side of the axis, each a quarter turn on side 2.
// Up to version 3 both leave the profile plane towards the same side (y < 0),
// so they turn opposite ways round the axis and lie side by side; from
// version 4 the side of a profile lying across the axis from the first is
// swapped, so both turn the same way round it and lie in opposite quadrants
// (y from -20 to 20). The area is the same: two quarter turns of the open
// profile, 4 faces.
TEST(RevolvedSurface, SideSwappedAcrossTheAxisFromVersion4) {
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        RvScene scene;
        auto mirrored = scene.doc->AddProfile(
            MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        mirrored->Line({-10, 0, 0}, {-20, 0, 0});
        mirrored->Line({-20, 0, 0}, {-20, 0, 30});
        ComPtr<HostFeature> f;
        f = scene.Feature({13, kPi / 2, 2}, version, 18, [&](ArgTable& a) {
            a.List(2, {{static_cast<IJProfile*>(scene.profile.Get()), IJProfile::iid, 0},
                       {static_cast<IJProfile*>(mirrored.Get()), IJProfile::iid, 0}});
        });
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_NEAR(RvArea(r.resultEntity), kRvFullArea / 2, 1e-6 * kRvFullArea);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_EQ(BodyFaceCount(r.resultEntity), 4);
        const GM_box_t box = BodyBox(r.resultEntity);
        EXPECT_NEAR(box.coord[0], -20, 1e-6);
        EXPECT_NEAR(box.coord[3], 20, 1e-6);
        EXPECT_NEAR(box.coord[1], -20, 1e-6);
        EXPECT_NEAR(box.coord[4], version >= 4 ? 20 : 0, 1e-6);
    }
}

// The angle value that cannot be read (18), the axis whose line cannot be
// read (34) or that is no line (a plain failure), the angle 1e-11 that
// passes the check, and input 9 that versions from 4 on require.
TEST(RevolvedSurface, UnreadableInputsAndTheSmallestAngle) {
    {
        RvScene scene;
        auto line = scene.doc->AddLine(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0});
        auto f = scene.Feature({}, 5, 18, [&](ArgTable& a) { a.Set(4, static_cast<IJLine*>(line.Get()), IJLine::iid); });
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 18);
    }
    {
        RvScene scene;
        auto dimension = scene.doc->AddLineDimension();
        auto f = scene.Feature({}, 5, 18,
                               [&](ArgTable& a) { a.Set(6, static_cast<IJLine*>(dimension.Get()), IJLine::iid); });
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 34);
    }
    {
        RvScene scene;
        auto value = scene.doc->AddValue(1.0);
        auto f = scene.Feature({}, 5, 18,
                               [&](ArgTable& a) { a.Set(6, static_cast<IJValue*>(value.Get()), IJValue::iid); });
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 33);
        EXPECT_NE(r.featureError, 34);
    }
    {
        RvScene scene;
        auto f = scene.Feature({13, 1e-11, 2});
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        EXPECT_NE(r.featureError, 36);
    }
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        RvScene scene;
        RvInputs in;
        in.profileFlag = -1;
        auto f = scene.Feature(in, version);
        const RecomputeResult r = scene.doc->Recompute(f.Get());
        if (version == 3) {
            EXPECT_EQ(r.status, S_OK);
            EXPECT_NEAR(RvArea(r.resultEntity), kRvFullArea / 4, 1e-6 * kRvFullArea);
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_TRUE(PartitionBodies(scene.doc->Partition()).empty());
        }
    }
}

// A wrong input count posts one record without a body and the generic feature error (3).
TEST(RevolvedSurface, WrongCountPostsOnce) {
    RvScene scene;
    auto f = scene.Feature({}, 5, 17);
    const RecomputeResult r = scene.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

namespace {

// The edges of the body whose box lies within 1e-6 of the given one.
std::vector<int> RvEdgesInBox(int body, const GM_box_t& want) {
    std::vector<int> found;
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(body, &n, &edges);
    for (int i = 0; i < n; ++i) {
        const GM_box_t box = BodyBox(edges[i]);
        bool same = true;
        for (int k = 0; k < 6; ++k) same = same && std::fabs(box.coord[k] - want.coord[k]) < 1e-6;
        if (same) found.push_back(edges[i]);
    }
    GM_MEMORY_free(edges);
    return found;
}

}  // namespace

// A full turn keeps the profile's line as the seam of the cylinder it spins
// into: 314.159 [2 pi 5 10], 3 edges (the seam between two circles), each
// bound-named. A path stored to the seam finds the seam again after the
// line grows to 15 (471.239). The open profile, whose first element is
// square to the axis, spins a full turn into an annulus slit by that
// element and a cylinder: 1500 pi, 2 faces, 5 edges, every one bound-named.
TEST(RevolvedSurface, FullTurnKeepsItsSeamNamed) {
    RvScene scene;
    scene.axialLine = true;
    auto f = scene.Feature({17, -1, 2});
    RecomputeResult r = scene.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int first = r.resultEntity;
    EXPECT_NEAR(RvArea(first), 2 * kPi * 5 * 10, 1e-6);
    EXPECT_EQ(BodyFaceCount(first), 1);
    EXPECT_TRUE(KernelBodyValid(first));
    int nEdges = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(first, &nEdges, &edges), GM_ERR_OK);
    for (int i = 0; i < nEdges; ++i) {
        int kind = 0;
        EXPECT_EQ(pf::AskNameKind(edges[i], &kind), 0);
        EXPECT_EQ(kind, NmRoleBound);
    }
    GM_MEMORY_free(edges);
    EXPECT_EQ(nEdges, 3);
    const std::vector<int> seam = RvEdgesInBox(first, GM_box_t{{5, 0, 0, 5, 0, 10}});
    ASSERT_EQ(seam.size(), 1u);
    const std::vector<std::uint8_t> path = EntityPathBytes(seam[0], first, scene.doc->Domain());
    ASSERT_FALSE(path.empty());

    ASSERT_TRUE(scene.profile->Reshape(1, {5, 0, 0}, {5, 0, 15}));
    r = scene.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int second = r.resultEntity;
    EXPECT_NEAR(RvArea(second), 2 * kPi * 5 * 15, 1e-6);
    const std::vector<int> grown = RvEdgesInBox(second, GM_box_t{{5, 0, 0, 5, 0, 15}});
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(ResolveStoredPath(path, second), grown);

    RvScene radial;
    auto full = radial.Feature({17, -1, 2});
    const RecomputeResult turned = radial.doc->Recompute(full.Get());
    ASSERT_EQ(turned.status, S_OK) << "feature error " << turned.featureError;
    EXPECT_NEAR(RvArea(turned.resultEntity), kRvFullArea, 1e-6 * kRvFullArea);
    EXPECT_EQ(BodyFaceCount(turned.resultEntity), 2);
    EXPECT_TRUE(KernelBodyValid(turned.resultEntity));
    ASSERT_EQ(GM_BODY_ask_edges(turned.resultEntity, &nEdges, &edges), GM_ERR_OK);
    EXPECT_EQ(nEdges, 5);
    for (int i = 0; i < nEdges; ++i) {
        int kind = 0;
        EXPECT_EQ(pf::AskNameKind(edges[i], &kind), 0);
        EXPECT_EQ(kind, NmRoleBound);
    }
    GM_MEMORY_free(edges);
    EXPECT_EQ(RvEdgesInBox(turned.resultEntity, GM_box_t{{10, 0, 0, 20, 0, 0}}).size(), 1u);
}
