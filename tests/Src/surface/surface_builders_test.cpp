// Extruded and revolved surface bodies built from named profile wires: their
// sheets (areas by hand), the names of their faces and the keys of their
// edges' bound names.
#include <gtest/gtest.h>

#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "body_checks.h"
#include "extrude/ExPlatform.h"
#include "frame/Platform.h"
#include "surface/SurfaceBuilders.h"
#include "test_numbers.h"

using surface::SurfaceEdgeKey;
using tbhost::HostDocument;
using tbhost::HostFeature;
using tbhost::HostProfile;
using surface::SurfaceEdgeNameRecord;

namespace {

HostPlaneRecord BuilderPlane(tagGPosition origin, tagGUnitVector normal, tagGUnitVector x) {
    HostPlaneRecord p{};
    const double o[3] = {origin.x, origin.y, origin.z}, n[3] = {normal.x, normal.y, normal.z}, d[3] = {x.x, x.y, x.z};
    for (int k = 0; k < 3; ++k) {
        p.origin[k] = o[k];
        p.normal[k] = n[k];
        p.xDirection[k] = d[k];
    }
    return p;
}

// A document with one extruded-surface feature of the given version.
struct BuilderScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature;
    int featureId = 0;

    explicit BuilderScene(int version) {
        feature = doc->AddFeature("surface", 33, version);
        featureId = feature->NamingId();
    }
    IUnknown* Feature() const { return static_cast<IJFeature*>(feature.Get()); }
    int NamedWire(HostProfile* profile) {
        int wire = 0;
        EXPECT_TRUE(SUCCEEDED(pf::CreateNamedProfileWire(doc->Domain(), static_cast<IJProfile*>(profile), Feature(),
                                                         &wire)));
        return wire;
    }
};

std::vector<int> BuilderEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    return edges;
}

std::vector<int> BuilderFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

double BuilderArea(int body) {
    double area = 0;
    for (int f : BuilderFaces(body)) area += tbhost::BodyVolume(f);
    return area;
}

int BuilderType(int body) {
    int type = 0;
    EXPECT_EQ(pf::BodyAskType(body, &type), 0);
    return type;
}

void BuilderEnds(int edge, tagGPosition* a, tagGPosition* b) {
    int ends[2] = {0, 0};
    ASSERT_EQ(pf::EdgeAskVertices(edge, ends), 0);
    ASSERT_EQ(pf::VertexPosition(ends[0], a), 0);
    ASSERT_EQ(pf::VertexPosition(ends[1] ? ends[1] : ends[0], b), 0);
}

std::vector<std::uint8_t> SurfaceKeyBytes(const SurfaceEdgeNameRecord& r) {
    SurfaceEdgeKey key;
    EXPECT_EQ(surface::MakeSurfaceEdgeKey(r, &key), 0);
    return std::vector<std::uint8_t>(key.bytes, key.bytes + key.length);
}

bool SurfacePathHolds(const std::vector<std::uint8_t>& path, const std::vector<std::uint8_t>& key) {
    return std::search(path.begin(), path.end(), key.begin(), key.end()) != path.end();
}

// The rectangle's element at an edge of the tube lying in a plane z = const:
// 1 along y = 0, 2 along x = 40, 3 along y = 30, 4 along x = 0.
int TubeElementAt(const tagGPosition& a, const tagGPosition& b) {
    if (std::fabs(a.y) < 1e-9 && std::fabs(b.y) < 1e-9) return 1;
    if (std::fabs(a.x - 40) < 1e-9 && std::fabs(b.x - 40) < 1e-9) return 2;
    if (std::fabs(a.y - 30) < 1e-9 && std::fabs(b.y - 30) < 1e-9) return 3;
    return 4;
}

// The rectangle's elements at a corner: the one ending there, the one starting there.
std::pair<int, int> TubeCornerElements(const tagGPosition& p) {
    if (p.x < 1 && p.y < 1) return {4, 1};
    if (p.x > 39 && p.y < 1) return {1, 2};
    if (p.x > 39) return {2, 3};
    return {3, 4};
}

}  // namespace

// The key bytes stored with the bound names, little endian: a top edge of
// element 0x01020304, a bottom edge of element 7, side edges with one and two
// element ends, and a side edge that found no profile element (its 7 bytes
// 1, 3, 0, 0, 0, 0, 0). A kind outside 1 to 3 makes no key.
TEST(SurfaceEdgeKeys, BytesOfTopBottomAndSideKeys) {
    using B = std::vector<std::uint8_t>;
    const struct {
        const char* name;
        SurfaceEdgeNameRecord record;
        B bytes;
    } rows[] = {
        {"top", {11, 1, 0, 0x01020304, 0, 0}, B{1, 1, 4, 3, 2, 1}},
        {"bottom", {11, 2, 0, 7, 0, 0}, B{1, 2, 7, 0, 0, 0}},
        {"side, one end", {11, 3, 5, 2, 0, 9}, B{1, 3, 5, 2, 0, 0, 0}},
        {"side, two ends", {11, 3, 5, 1, 4, 258}, B{1, 3, 5, 1, 0, 0, 0, 4, 2, 1, 0, 0}},
        {"side, no element", {11, 3, 0, 0, 0, 0}, B{1, 3, 0, 0, 0, 0, 0}},
        {"negative id", {11, 1, 0, -2, 0, 0}, B{1, 1, 0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SurfaceKeyBytes(r.record), r.bytes);
    }
    SurfaceEdgeKey key;
    SurfaceEdgeNameRecord bad{11, 4, 0, 1, 0, 0};
    EXPECT_EQ(surface::MakeSurfaceEdgeKey(bad, &key), surface::kSurfaceBuildFailed);
    EXPECT_EQ(key.length, 0);
}

// A 40 x 30 rectangle wire extruded 10 by each side: the open tube of four
// laterals, 1400, 12 edges. The edges in the profile plane are top edges for
// side 1 (the tube ends there) and side 2 (it starts there); side 3 centres
// the tube on the plane. Every edge carries its key: top and bottom edges
// their element, side edges the two element ends at their corner; every
// lateral face has a path that finds it alone.
TEST(ExtrudedSurfaceBody, RectangleTubeNamesEveryEdgeByItsProfileElements) {
    const struct {
        int side;
        double zTop, zBottom;
    } rows[] = {{2, 0, 10}, {1, 0, -10}, {3, -5, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.side);
        BuilderScene scene(5);
        const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
        profile->Rectangle(40, 30);
        int body = scene.NamedWire(profile.Get());
        ASSERT_GT(body, 0);
        ExtentProfilePlane plane = xp::ProfilePlaneOf(planeRecord);
        ExtentProfileFrame frame{};
        const surface::SurfaceProfileList profiles{static_cast<IJProfile*>(profile.Get())};
        ASSERT_EQ(surface::JMBuildExtrudedSurfaceBody(&body, 10, &plane, &frame, row.side, profiles,
                                                      scene.doc->Domain(), scene.featureId, 5, 0, nullptr, nullptr),
                  0);
        EXPECT_EQ(BuilderType(body), GM_BODY_type_sheet);
        EXPECT_EQ(BuilderFaces(body).size(), 4u);
        EXPECT_NEAR(BuilderArea(body), 1400.0, 1e-9);
        EXPECT_TRUE(KernelBodyValid(body));
        const std::vector<int> edges = BuilderEdges(body);
        ASSERT_EQ(edges.size(), 12u);
        int tops = 0, bottoms = 0, sides = 0;
        for (int e : edges) {
            tagGPosition a{}, b{};
            BuilderEnds(e, &a, &b);
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(e, &kind), 0);
            EXPECT_EQ(kind, NmRoleBound);
            const std::vector<std::uint8_t> path = EntityPathBytes(e, body, scene.doc->Domain());
            if (std::fabs(a.z - b.z) < 1e-9) {
                const bool top = std::fabs(a.z - row.zTop) < 1e-9;
                EXPECT_TRUE(top || std::fabs(a.z - row.zBottom) < 1e-9);
                (top ? tops : bottoms)++;
                SurfaceEdgeNameRecord r{e, std::uint8_t(top ? 1 : 2), 0, TubeElementAt(a, b), 0, 0};
                EXPECT_TRUE(SurfacePathHolds(path, SurfaceKeyBytes(r))) << "edge at z " << a.z;
            } else {
                ++sides;
                const auto [ending, starting] = TubeCornerElements(a);
                const SurfaceEdgeNameRecord one{e, 3, 5, ending, 4, starting};
                const SurfaceEdgeNameRecord other{e, 3, 4, starting, 5, ending};
                EXPECT_TRUE(SurfacePathHolds(path, SurfaceKeyBytes(one)) || SurfacePathHolds(path, SurfaceKeyBytes(other)))
                    << "side edge at " << a.x << ", " << a.y;
            }
        }
        EXPECT_EQ(tops, 4);
        EXPECT_EQ(bottoms, 4);
        EXPECT_EQ(sides, 4);
        ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
    }
}

// A sheet profile sweeps into a solid whose caps are named by the version's
// rule: versions 0 and 1 keep the profile edges as bases and invert the
// sense (far cap on top), 2 and 3 take the far cap's edges and invert it
// (far cap at the bottom), from 4 on they take the far cap's edges and keep
// it (far cap on top).
TEST(ExtrudedSurfaceBody, SheetProfileCapsByVersion) {
    for (int version : {1, 3, 5}) {
        SCOPED_TRACE(version);
        const double topZ = version == 3 ? 0.0 : 10.0;
        BuilderScene scene(version);
        const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
        profile->Rectangle(40, 30);
        int body = scene.NamedWire(profile.Get());
        ASSERT_EQ(pf::BodyFillPlanarWire(body), 0);
        ExtentProfilePlane plane = xp::ProfilePlaneOf(planeRecord);
        ExtentProfileFrame frame{};
        const surface::SurfaceProfileList profiles{static_cast<IJProfile*>(profile.Get())};
        ASSERT_EQ(surface::JMBuildExtrudedSurfaceBody(&body, 10, &plane, &frame, 2, profiles, scene.doc->Domain(),
                                                      scene.featureId, version, 0, nullptr, nullptr),
                  0);
        EXPECT_EQ(BuilderType(body), GM_BODY_type_solid);
        EXPECT_NEAR(tbhost::BodyVolume(body), 12000.0, 1e-9);
        EXPECT_TRUE(KernelBodyValid(body));
        int topCaps = 0, bottomCaps = 0;
        for (int f : BuilderFaces(body)) {
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(f, &kind), 0);
            const GM_box_t box = tbhost::BodyBox(f);
            if (kind == NmRoleTopCap) {
                ++topCaps;
                EXPECT_NEAR(box.coord[2], topZ, 1e-6);
                EXPECT_NEAR(box.coord[5], topZ, 1e-6);
            } else if (kind == NmRoleBottomCap) {
                ++bottomCaps;
                EXPECT_NEAR(box.coord[2], 10.0 - topZ, 1e-6);
            }
        }
        EXPECT_EQ(topCaps, 1);
        EXPECT_EQ(bottomCaps, 1);
        ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
    }
}

// Refusals: no body, no profiles (the sweep is made, the naming refuses).
TEST(ExtrudedSurfaceBody, RefusesANullBodyAndAnEmptyProfileList) {
    BuilderScene scene(5);
    const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    ExtentProfilePlane plane = xp::ProfilePlaneOf(planeRecord);
    ExtentProfileFrame frame{};
    int none = 0;
    EXPECT_EQ(surface::JMBuildExtrudedSurfaceBody(&none, 10, &plane, &frame, 2, {}, scene.doc->Domain(),
                                                  scene.featureId, 5, 0, nullptr, nullptr),
              surface::kSurfaceBuildFailed);
    ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
    profile->Rectangle(40, 30);
    int body = scene.NamedWire(profile.Get());
    EXPECT_EQ(surface::JMBuildExtrudedSurfaceBody(&body, 10, &plane, &frame, 2, {}, scene.doc->Domain(),
                                                  scene.featureId, 5, 0, nullptr, nullptr),
              surface::kSurfaceBuildFailed);
}

// The segment (10,0,0)-(10,0,20) spun a quarter turn about z: 314.159
// wherever it lies (side 2 from the profile on, side 1 with -90 degrees
// turns the profile by -90 first and spins it back, side 3 is centred on
// the profile); a full turn is the whole cylinder, 1256.637, its seam (the
// segment) between the two circles; every edge is bound-named and the
// lateral's path finds it.
TEST(RevolvedSurfaceBody, SegmentSpunAboutTheAxis) {
    const struct {
        const char* name;
        double angle;
        int side;
        double area;
        size_t edges;
        double yLow, yHigh;  // the sheet's reach across the profile plane
    } rows[] = {
        {"quarter turn", kPi / 2, 2, 2 * kPi * 10 * 20 / 4, 4, 0, 10},
        {"quarter turn back, side 1", -kPi / 2, 1, 2 * kPi * 10 * 20 / 4, 4, -10, 0},
        {"symmetric quarter turn", kPi / 2, 3, 2 * kPi * 10 * 20 / 4, 4, -10 * std::sqrt(0.5), 10 * std::sqrt(0.5)},
        {"full turn", 2 * kPi, 2, 2 * kPi * 10 * 20, 3, -10, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BuilderScene scene(5);
        const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
        ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
        profile->Line({10, 0, 0}, {10, 0, 20});
        int body = scene.NamedWire(profile.Get());
        ASSERT_GT(body, 0);
        const surface::SurfaceAxis axis{{0, 0, 0}, {0, 0, 1}};
        const surface::SurfaceProfileList profiles{static_cast<IJProfile*>(profile.Get())};
        ASSERT_EQ(surface::JMBuildRevolvedSurfaceBody(&body, row.angle, tagGUnitVector{0, 0, 1}, row.side, axis,
                                                      profiles, scene.doc->Domain(), scene.featureId, 5, 0),
                  0);
        EXPECT_EQ(BuilderType(body), GM_BODY_type_sheet);
        EXPECT_EQ(BuilderFaces(body).size(), 1u);
        EXPECT_NEAR(BuilderArea(body), row.area, 1e-6);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_EQ(BuilderEdges(body).size(), row.edges);
        const GM_box_t box = tbhost::BodyBox(body);
        EXPECT_NEAR(box.coord[1], row.yLow, 0.05);
        EXPECT_NEAR(box.coord[4], row.yHigh, 0.05);
        for (int e : BuilderEdges(body)) {
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(e, &kind), 0);
            EXPECT_EQ(kind, NmRoleBound);
        }
        ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
    }
}

namespace {

// The entity of the list whose box matches (within 1e-6), 0 when none or several.
int BuilderEntityInBox(const std::vector<int>& entities, const GM_box_t& want) {
    int found = 0;
    for (int e : entities) {
        const GM_box_t box = tbhost::BodyBox(e);
        bool same = true;
        for (int k = 0; k < 6; ++k) same = same && std::fabs(box.coord[k] - want.coord[k]) < 1e-6;
        if (same) found = found ? -1 : e;
    }
    return found > 0 ? found : 0;
}

}  // namespace

// Stored paths to the tube's lateral of element 2, its top edge and the side
// edge between elements 1 and 2 find exactly those entities again after the
// rectangle goes from 40 to 50 wide and the tube is built anew (1600): the
// names follow the profile's elements, not the tags.
TEST(ExtrudedSurfaceBody, PathsFindTheirEntitiesAfterTheProfileWidens) {
    BuilderScene scene(5);
    const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
    profile->Rectangle(40, 30);
    ExtentProfilePlane plane = xp::ProfilePlaneOf(planeRecord);
    ExtentProfileFrame frame{};
    const surface::SurfaceProfileList profiles{static_cast<IJProfile*>(profile.Get())};
    auto build = [&]() {
        int body = scene.NamedWire(profile.Get());
        EXPECT_EQ(surface::JMBuildExtrudedSurfaceBody(&body, 10, &plane, &frame, 2, profiles, scene.doc->Domain(),
                                                      scene.featureId, 5, 0, nullptr, nullptr),
                  0);
        return body;
    };
    auto boxOf = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        return GM_box_t{{x0, y0, z0, x1, y1, z1}};
    };
    const int first = build();
    const int lateral = BuilderEntityInBox(BuilderFaces(first), boxOf(40, 0, 0, 40, 30, 10));
    const int topEdge = BuilderEntityInBox(BuilderEdges(first), boxOf(40, 0, 0, 40, 30, 0));
    const int sideEdge = BuilderEntityInBox(BuilderEdges(first), boxOf(40, 0, 0, 40, 0, 10));
    ASSERT_TRUE(lateral && topEdge && sideEdge);
    std::vector<std::vector<std::uint8_t>> paths;
    for (int e : {lateral, topEdge, sideEdge}) {
        paths.push_back(EntityPathBytes(e, first, scene.doc->Domain()));
        ASSERT_FALSE(paths.back().empty());
    }
    ASSERT_EQ(pf::Delete(first), 0);

    ASSERT_TRUE(profile->Reshape(1, {0, 0, 0}, {50, 0, 0}));
    ASSERT_TRUE(profile->Reshape(2, {50, 0, 0}, {50, 30, 0}));
    ASSERT_TRUE(profile->Reshape(3, {50, 30, 0}, {0, 30, 0}));
    const int second = build();
    EXPECT_NEAR(BuilderArea(second), 1600.0, 1e-9);
    const int wantLateral = BuilderEntityInBox(BuilderFaces(second), boxOf(50, 0, 0, 50, 30, 10));
    const int wantTop = BuilderEntityInBox(BuilderEdges(second), boxOf(50, 0, 0, 50, 30, 0));
    const int wantSide = BuilderEntityInBox(BuilderEdges(second), boxOf(50, 0, 0, 50, 0, 10));
    const int want[3] = {wantLateral, wantTop, wantSide};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(want[i], 0);
        EXPECT_EQ(ResolveStoredPath(paths[static_cast<size_t>(i)], second), std::vector<int>{want[i]});
    }
}


// Full turns of profiles with an element square to the axis or crossing
// it: the segment (0,0,0)-(10,0,0) spins into a disc, 100 pi, slit by the
// segment; (10,0,0)-(20,0,0)-(20,0,30) into an annulus and a cylinder,
// 1500 pi, 5 edges; a V with its vertex on the axis into two cones touching
// at the apex, 2 x pi 10 sqrt 200 (a general result, split and united).
// Every edge is bound-named and every face's path finds it.
TEST(RevolvedSurfaceBody, FullTurnsOfElementsSquareToOrCrossingTheAxis) {
    const struct {
        const char* name;
        std::vector<tagGPosition> points;
        double area;
        size_t faces;
        size_t edges;
    } rows[] = {
        {"disc", {{0, 0, 0}, {10, 0, 0}}, 100 * kPi, 1, 2},
        {"annulus and cylinder", {{10, 0, 0}, {20, 0, 0}, {20, 0, 30}}, 1500 * kPi, 2, 5},
        {"two cones", {{10, 0, 10}, {0, 0, 0}, {10, 0, -10}}, 2 * kPi * 10 * std::sqrt(200.0), 2, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BuilderScene scene(5);
        const HostPlaneRecord planeRecord = BuilderPlane({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
        ComPtr<HostProfile> profile = scene.doc->AddProfile(planeRecord);
        for (size_t i = 1; i < row.points.size(); ++i) profile->Line(row.points[i - 1], row.points[i]);
        int body = scene.NamedWire(profile.Get());
        ASSERT_GT(body, 0);
        const surface::SurfaceAxis axis{{0, 0, 0}, {0, 0, 1}};
        const surface::SurfaceProfileList profiles{static_cast<IJProfile*>(profile.Get())};
        ASSERT_EQ(surface::JMBuildRevolvedSurfaceBody(&body, 2 * kPi, tagGUnitVector{0, 0, 1}, 2, axis, profiles,
                                                      scene.doc->Domain(), scene.featureId, 5, 0),
                  0);
        EXPECT_EQ(BuilderFaces(body).size(), row.faces);
        EXPECT_NEAR(BuilderArea(body), row.area, 1e-6 * row.area);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_EQ(BuilderEdges(body).size(), row.edges);
        for (int e : BuilderEdges(body)) {
            int kind = 0;
            ASSERT_EQ(pf::AskNameKind(e, &kind), 0);
            EXPECT_EQ(kind, NmRoleBound);
        }
        ExpectEachPathFindsItsOwnFace(StoredFacePaths(body), body);
    }
}
