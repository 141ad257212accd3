// What the part services' profile sweep leaves on its tool (names from the
// profile, the tracked boolean's KEEP and temporary-face marks), the sheet
// region a closed profile wire is fitted into, and the plane-cut steps of
// the boolean feature.
#include <featsvc/fs_extrude.h>
#include <featsvc/fs_helpers.h>

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>
#include "test_numbers.h"

using namespace tbhost;

namespace {


std::vector<int> Faces(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &a), GM_ERR_OK);
    std::vector<int> v(a, a + n);
    if (a) GM_MEMORY_free(a);
    return v;
}

std::vector<int> Edges(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &a), GM_ERR_OK);
    std::vector<int> v(a, a + n);
    if (a) GM_MEMORY_free(a);
    return v;
}

bool Carries(int entity, int attdef) {
    GM_tag_t at = 0;
    return GM_ENTITY_ask_first_attrib(entity, attdef, &at) == GM_ERR_OK && at != 0;
}

// The first name id (NmNoNameId when unnamed).
int FirstNameId(int entity) {
    int id = 0, count = 0;
    EXPECT_EQ(NmAskNameIds(entity, &id, 1, 1, nullptr, &count), 0);
    return count ? id : NmNoNameId;
}

int NameKind(int entity) {
    int kind = 0;
    EXPECT_EQ(NmAskNameKind(entity, &kind), 0);
    return kind;
}

double Mass(int body) {
    double m = 0.0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &m), GM_ERR_OK);
    return m;
}

class SweepAndFit : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    ComPtr<HostProfile> Profile() { return doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0})); }
    // A square loop with corners (x0, y0) and (x0 + a, y0 + a), counter-clockwise.
    static void Square(HostProfile& p, double x0, double y0, double a) {
        p.Line({x0, y0, 0}, {x0 + a, y0, 0})
            .Line({x0 + a, y0, 0}, {x0 + a, y0 + a, 0})
            .Line({x0 + a, y0 + a, 0}, {x0, y0 + a, 0})
            .Line({x0, y0 + a, 0}, {x0, y0, 0});
    }
    ComPtr<HostDocument> doc_;
};

// One wire body of square loops (corner offset, side each), counter-clockwise
// about +z; the loops whose index is in `clockwise` run the other way.
int SquareLoops(const std::vector<std::pair<double, double>>& squares, const std::set<size_t>& clockwise = {}) {
    std::vector<int> edges;
    for (size_t i = 0; i < squares.size(); ++i) {
        const auto& [at, side] = squares[i];
        GM_vector_t c[5] = {{{at, at, 0}}, {{at + side, at, 0}}, {{at + side, at + side, 0}},
                            {{at, at + side, 0}}, {{at, at, 0}}};
        if (clockwise.count(i)) std::swap(c[1], c[3]);
        GM_tag_t loop = 0;
        EXPECT_EQ(GM_TEST_make_polyline(5, c, &loop), GM_ERR_OK);
        for (int e : Edges(loop)) edges.push_back(e);
    }
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.allow_disjoint = 1;
    o.tolerance = 1e-6;
    GM_tag_t wire = 0;
    EXPECT_EQ(GM_EDGE_make_wire_body(int(edges.size()), edges.data(), &o, &wire, nullptr), GM_ERR_OK);
    return wire;
}

constexpr int kFeatureId = 7;

// The sweep of the tracked boolean (flag 1): the start cap and the side
// faces are kept, the far cap is temporary; every face is named for the
// feature, each side face after its own profile edge.
TEST_F(SweepAndFit, TrackedSweepMarksAndNamesTheTool) {
    int keep = 0, temp = 0;
    ASSERT_TRUE(FuGetKeepAttdef(&keep));
    ASSERT_TRUE(FuGetTempFaceAttdef(&temp));
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        ComPtr<HostProfile> p = Profile();
        Square(*p, 0, 0, 2);
        const int wire = p->Wire();
        ASSERT_NE(wire, 0);
        const tagGUnitVector up{0, 0, 1};
        int capA = 0, capB = 0, n = 0;
        int* sides = nullptr;
        ASSERT_EQ(FsExtrudeProfile(wire, &up, 3.0, doc_->Domain(), kFeatureId, 0, &capA, &capB, &n, &sides, nullptr,
                                   nullptr, flag, 0),
                  GM_ERR_OK);
        const std::vector<int> side(sides, sides + n);
        GM_MEMORY_free(sides);
        ASSERT_EQ(n, 4);
        EXPECT_NEAR(Mass(wire), 12.0, 1e-9);
        tagGPosition pa{}, pb{};
        tagGUnitVector na{}, nb{};
        ASSERT_EQ(FsAskFacePointAndNormal(capA, &pa, &na), GM_ERR_OK);
        ASSERT_EQ(FsAskFacePointAndNormal(capB, &pb, &nb), GM_ERR_OK);
        EXPECT_NEAR(pa.z, 0.0, 1e-9);  // the start cap lies at the profile
        EXPECT_NEAR(pb.z, 3.0, 1e-9);

        for (int f : Faces(wire)) {
            EXPECT_EQ(Carries(f, keep), flag == 1 && f != capB) << f;
            EXPECT_EQ(Carries(f, temp), flag == 1 && f == capB) << f;
        }
        TAG_LIST named;
        ASSERT_EQ(NmAskFacesOfFeature(wire, kFeatureId, &named), S_OK);
        EXPECT_EQ(named.Count(), 6);
        // Each side face answers the id of the element it was swept from
        // (1 to 4 in drawing order), the caps the cap id.
        std::vector<int> ids;
        for (int f : side) ids.push_back(FirstNameId(f));
        EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(FirstNameId(capA), NmCapNameId);
        EXPECT_EQ(FirstNameId(capB), NmCapNameId);
        EXPECT_EQ(NameKind(capA), NmRoleBottomCap);
        EXPECT_EQ(NameKind(capB), NmRoleTopCap);
    }
}

// The revolved tool is named from its profile as the extruded one is: side
// faces after their elements, the caps of a partial turn as bottom and top.
// A full turn has no caps.
TEST_F(SweepAndFit, RevolvedToolIsNamedFromItsProfile) {
    for (double angle : {2 * kPi, kPi / 2}) {
        SCOPED_TRACE(angle);
        // A rectangle in the xz plane, x from 2 to 3 and z from 0 to 1, about z.
        ComPtr<HostProfile> p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
        p->Line({2, 0, 0}, {3, 0, 0}, 11).Line({3, 0, 0}, {3, 0, 1}, 12);
        p->Line({3, 0, 1}, {2, 0, 1}, 13).Line({2, 0, 1}, {2, 0, 0}, 14);
        const int wire = p->Wire();
        ASSERT_NE(wire, 0);
        const tagGPosition origin{0, 0, 0};
        const tagGUnitVector axis{0, 0, 1};
        int n = 0;
        int* sides = nullptr;
        int* sources = nullptr;
        FsSweepInfo info{};
        ASSERT_EQ(FsRevolveProfile(wire, &origin, &axis, angle, doc_->Domain(), kFeatureId, 0, &info, 0, &n, &sides,
                                   &sources, nullptr, 0),
                  GM_ERR_OK);
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            const int id = FirstNameId(sides[i]);
            ids.push_back(id);
            EXPECT_EQ(NameKind(sides[i]), NmRoleSideFace);
            // Elements 12 and 14 (x = 3 and x = 2) sweep cylinders of their
            // radius, 11 and 13 (z = 0 and z = 1) planes at their height.
            GM_tag_t surf = 0;
            int cls = 0;
            ASSERT_EQ(GM_FACE_ask_surf(sides[i], &surf), GM_ERR_OK);
            ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
            if (id == 12 || id == 14) {
                GM_CYL_sf_t cyl{};
                ASSERT_EQ(GM_CYL_ask(surf, &cyl), GM_ERR_OK) << id;
                EXPECT_NEAR(cyl.radius, id == 12 ? 3.0 : 2.0, 1e-9);
            } else {
                GM_PLANE_sf_t plane{};
                ASSERT_EQ(GM_PLANE_ask(surf, &plane), GM_ERR_OK) << id;
                EXPECT_NEAR(plane.basis_set.location.coord[2], id == 11 ? 0.0 : 1.0, 1e-9);
            }
        }
        GM_MEMORY_free(sides);
        GM_MEMORY_free(sources);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<int>{11, 12, 13, 14}));
        if (angle < 2 * kPi) {
            ASSERT_NE(info.startCap, 0);
            ASSERT_NE(info.endCap, 0);
            EXPECT_EQ(NameKind(info.startCap), NmRoleBottomCap);
            EXPECT_EQ(NameKind(info.endCap), NmRoleTopCap);
        }
        TAG_LIST named;
        ASSERT_EQ(NmAskFacesOfFeature(wire, kFeatureId, &named), S_OK);
        EXPECT_EQ(named.Count(), static_cast<int>(Faces(wire).size()));  // every face is the feature's
    }
}

// Side faces of edges without names stay unnamed (the result's naming sees
// to them); the caps are still named.
TEST_F(SweepAndFit, SidesOfUnnamedEdgesStayUnnamed) {
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
    const tagGUnitVector up{0, 0, 1};
    int capA = 0, capB = 0, n = 0;
    int* sides = nullptr;
    ASSERT_EQ(FsExtrudeProfile(wire, &up, 1.0, doc_->Domain(), kFeatureId, 0, &capA, &capB, &n, &sides, nullptr,
                               nullptr, 0, 0),
              GM_ERR_OK);
    for (int i = 0; i < n; ++i) EXPECT_EQ(FirstNameId(sides[i]), NmNoNameId);
    GM_MEMORY_free(sides);
    EXPECT_EQ(NameKind(capA), NmRoleBottomCap);
    EXPECT_EQ(NameKind(capB), NmRoleTopCap);
}

// A closed planar wire is fitted into the sheet its loops bound, in place:
// the body and its edges keep their tags, a loop inside another is a hole,
// a loop inside a hole an island.
TEST_F(SweepAndFit, FitFillsClosedLoopsIntoTheirRegion) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> squares;  // corner offset, side
        size_t faces;
        double area;
    };
    const Case cases[] = {
        {"one loop", {{0, 10}}, 1, 100.0},
        {"loop with a hole", {{0, 10}, {3, 4}}, 1, 100.0 - 16.0},
        {"island in the hole", {{0, 10}, {2, 6}, {4, 2}}, 2, 100.0 - 36.0 + 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int wire = SquareLoops(c.squares);
        ASSERT_NE(wire, 0);
        std::vector<int> before = Edges(wire);
        ASSERT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_OK);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(Faces(wire).size(), c.faces);
        EXPECT_NEAR(Mass(wire), c.area, 1e-6);
        std::vector<int> after = Edges(wire);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(wire, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
    // A circle: the disc.
    ComPtr<HostProfile> p = Profile();
    p->Arc({7, 5, 0}, {3, 5, 0}, {5, 5, 0}).Arc({3, 5, 0}, {7, 5, 0}, {5, 5, 0});
    const int wire = p->Wire();
    ASSERT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_OK);
    EXPECT_EQ(Faces(wire).size(), 1u);
    EXPECT_NEAR(Mass(wire), kPi * 4.0, 1e-6);
    // One closed edge without vertices.
    GM_tag_t ring = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(3.0, &ring), GM_ERR_OK);
    ASSERT_EQ(QX_SHEET_fit_geometry(ring), GM_ERR_OK);
    EXPECT_EQ(Faces(ring).size(), 1u);
    EXPECT_NEAR(Mass(ring), kPi * 9.0, 1e-6);
}

// However its loops run, the region's faces all face one way: an island
// drawn against its outer loop faces the way the outer face does, and the
// region reversed as a whole turns every face.
TEST_F(SweepAndFit, FittedRegionFacesOneWay) {
    for (const std::set<size_t>& clockwise : {std::set<size_t>{2}, std::set<size_t>{0, 1}, std::set<size_t>{1}}) {
        const int wire = SquareLoops({{0, 10}, {2, 6}, {4, 2}}, clockwise);
        ASSERT_NE(wire, 0);
        ASSERT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_OK);
        for (bool reversed : {false, true}) {
            if (reversed) {
                ASSERT_EQ(GM_BODY_reverse_orientation(wire), GM_ERR_OK);
            }
            const std::vector<int> faces = Faces(wire);
            ASSERT_EQ(faces.size(), 2u);
            tagGPosition p{};
            tagGUnitVector first{}, second{};
            ASSERT_EQ(FsAskFacePointAndNormal(faces[0], &p, &first), GM_ERR_OK);
            ASSERT_EQ(FsAskFacePointAndNormal(faces[1], &p, &second), GM_ERR_OK);
            EXPECT_NEAR(std::fabs(first.z), 1.0, 1e-12);
            EXPECT_NEAR(first.z, second.z, 1e-12);
        }
        EXPECT_NEAR(Mass(wire), 100.0 - 36.0 + 4.0, 1e-6);
    }
}

TEST_F(SweepAndFit, FitRejectsOpenAndNonPlanarWires) {
    const GM_vector_t open[3] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}};
    const GM_vector_t bent[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 1}}, {{0, 1, 0}}, {{0, 0, 0}}};
    for (const auto& [n, pts] : {std::pair{3, open}, std::pair{5, bent}}) {
        GM_tag_t wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(n, pts, &wire), GM_ERR_OK);
        EXPECT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_bad_argument);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_wire);  // left as it was
    }
    // Closed loops, each planar, that do not share one plane.
    const GM_vector_t low[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    const GM_vector_t high[5] = {{{0, 0, 5}}, {{1, 0, 5}}, {{1, 1, 5}}, {{0, 1, 5}}, {{0, 0, 5}}};
    const GM_vector_t upright[5] = {{{3, 0, 0}}, {{4, 0, 0}}, {{4, 0, 1}}, {{3, 0, 1}}, {{3, 0, 0}}};
    for (const GM_vector_t* other : {high, upright}) {
        std::vector<int> edges;
        for (const GM_vector_t* loop : {low, other}) {
            GM_tag_t body = 0;
            ASSERT_EQ(GM_TEST_make_polyline(5, loop, &body), GM_ERR_OK);
            for (int e : Edges(body)) edges.push_back(e);
        }
        GM_EDGE_make_wire_body_o_t o{};
        o.o_t_version = 1;
        o.allow_disjoint = 1;
        o.tolerance = 1e-6;
        GM_tag_t wire = 0;
        ASSERT_EQ(GM_EDGE_make_wire_body(int(edges.size()), edges.data(), &o, &wire, nullptr), GM_ERR_OK);
        EXPECT_EQ(QX_SHEET_fit_geometry(wire), GM_ERR_bad_argument);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_wire);
        EXPECT_EQ(Edges(wire).size(), 8u);
    }
}

TEST_F(SweepAndFit, PlaneCutStepsOfTheBooleanFeature) {
    ComPtr<HostRefPlane> plane = doc_->AddRefPlane(MakePlaneRecord({0, 0, 1}, {0, 0, 1}, {1, 0, 0}));
    ComPtr<HostProfile> profile = Profile();
    int a = -1, b = -1;
    EXPECT_EQ(FsBooleanPrepare(static_cast<IJRefPlane*>(plane.Get()), &a, &b), S_OK);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(FsBooleanPrepare(static_cast<IJProfile*>(profile.Get()), &a, &b), E_NOINTERFACE);
    EXPECT_EQ(FsBooleanPrepare(nullptr, &a, &b), E_POINTER);

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    EXPECT_EQ(FsBooleanFinish(block, doc_->Domain(), kFeatureId), S_OK);
    EXPECT_EQ(FsBooleanFinish(Faces(block)[0], doc_->Domain(), kFeatureId), E_FAIL);
    EXPECT_EQ(FsBooleanFinish(block, nullptr, kFeatureId), E_POINTER);
    GM_ENTITY_delete(1, &block);
    EXPECT_EQ(FsBooleanFinish(block, doc_->Domain(), kFeatureId), E_FAIL);  // no longer there
}

}  // namespace
