// The boundary route on faces of B-surfaces: the face's surface grown by
// the library's own extension, naturally or along its end tangents, areas
// against closed forms and the far edge where the growth puts it; a
// surface with a crease refused with the sheet as it was; the surface data
// written under its flag only inside the private diagnostics directory.
#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_bsurf_extend.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sstream>
#include <vector>

#include "body_checks.h"
#include "bsurf_fixtures.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendDiagnostics.h"
#include "surface/ExtendSurfaceFeature.h"
#include "test_numbers.h"

namespace {

int XbsFace(int body) {
    GM_tag_t face = 0;
    EXPECT_EQ(GM_BODY_ask_first_face(body, &face), GM_ERR_OK);
    return face;
}

std::vector<int> XbsEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    return edges;
}

int XbsEdgeNear(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int e : XbsEdges(body)) {
        GM_vector_t c{};
        TopolAmount(e, &c);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = e;
    }
    return best;
}

GM_axis2_t XbsZAxis() { return GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}; }

// A sheet of one face on the B-surface form of a surface over the box.
int XbsBsurfSheet(int surface, double u0, double v0, double u1, double v1) {
    GM_tag_t bsurf = 0;
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(surface, GM_uvbox_t{{u0, v0, u1, v1}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    GM_uvbox_t box{};
    EXPECT_EQ(GM_SURF_ask_uvbox(bsurf, &box), GM_ERR_OK);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_SURF_make_sheet_body(bsurf, box, &sheet), GM_ERR_OK);
    return sheet;
}

// 40 x 30 in z = 0 from the origin, on a B-surface.
int XbsPlaneSheet() {
    GM_PLANE_sf_t sf{XbsZAxis()};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return XbsBsurfSheet(plane, 0, 0, 40, 30);
}

// A quarter of the cylinder r 20 about z, 30 high, from the x axis round
// to the y axis, on a B-surface.
int XbsQuarterCylinderSheet() {
    GM_CYL_sf_t sf{XbsZAxis(), 20};
    GM_tag_t cyl = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &cyl), GM_ERR_OK);
    return XbsBsurfSheet(cyl, 0, 0, kPi / 2, 30);
}

// A sheet folded along x = 20: flat to there, then rising at 45 degrees,
// 30 wide in y.
int XbsCreasedSheet() {
    const GM_tag_t bsurf = FoldedBSurface(10);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_SURF_make_sheet_body(bsurf, GM_uvbox_t{{0, 0, 2, 1}}, &sheet), GM_ERR_OK);
    return sheet;
}

// The 40 x 30 B-surface sheet with its corner at (40, 30) cut off along the
// diagonal from (30, 30) to (40, 20): that edge is no iso line of the face's
// surface. 1150.
int XbsCutCornerSheet() {
    const int sheet = XbsPlaneSheet();
    GM_tag_t block = 0, turn = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(20, 20, 20, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, kPi / 4, &turn), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, turn, 1e-6, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{35, 25, -10}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(sheet, 1, &block, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return sheet;
}

double XbsDistanceFromZ(int edge) {
    GM_vector_t c{};
    TopolAmount(edge, &c);
    return std::hypot(c.coord[0], c.coord[1]);
}

int XbsSurfaceClass(int face) {
    GM_tag_t surface = 0;
    int cls = 0;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surface), GM_ERR_OK);
    EXPECT_EQ(GM_ENTITY_ask_class(surface, &cls), GM_ERR_OK);
    return cls;
}

}  // namespace

// Each B-surface face grown across one edge: the face and its edges keep
// their tags, the area is the closed form's and the grown edge lies where
// the growth puts it (a quarter cylinder's natural growth stays on the
// cylinder, its linear growth leaves along the tangent). A plane's
// B-surface goes back onto a plane.
TEST(ExtendBsurfRoute, FacesGrowNaturallyAndLinearly) {
    struct Row {
        const char* name;
        std::function<int()> sheet;
        std::function<int(int)> edge;
        int type;
        double areaBefore, areaAfter;
        double farFromAxis;  // the grown edge's distance from z (0: not checked)
        int classAfter;
        double distance = 10;
        double farAngle = 0;  // the grown straight edge's angle about z (0: not checked)
    };
    const double quarter = 300 * kPi;
    const Row rows[] = {
        {"plane natural", XbsPlaneSheet, [](int b) { return XbsEdgeNear(b, 40, 15, 0); },
         surface::kExtendTypeOlderNatural, 1200, 1500, 0, GM_CLASS_plane},
        {"plane linear", XbsPlaneSheet, [](int b) { return XbsEdgeNear(b, 40, 15, 0); },
         surface::kExtendTypeOlderLinear, 1200, 1500, 0, GM_CLASS_plane},
        {"plane across its short side", XbsPlaneSheet, [](int b) { return XbsEdgeNear(b, 20, 0, 0); },
         surface::kExtendTypeOlderNatural, 1200, 1600, 0, GM_CLASS_plane},
        // the straight edge at x = 20 turned on by the arc 10 (0.5 rad)
        {"quarter cylinder natural", XbsQuarterCylinderSheet, [](int b) { return XbsEdgeNear(b, 20, 0, 15); },
         surface::kExtendTypeOlderNatural, quarter, 20 * (kPi / 2 + 0.5) * 30, 20, GM_CLASS_bsurf, 10, -0.5},
        // the straight edge carried 10 along the tangent: a ruled strip 10 x 30
        {"quarter cylinder linear", XbsQuarterCylinderSheet, [](int b) { return XbsEdgeNear(b, 20, 0, 15); },
         surface::kExtendTypeOlderLinear, quarter, quarter + 300, std::sqrt(500.0), GM_CLASS_bsurf},
        // 2 rad further round: the new edge at 3 pi / 2 ... -2 rad from x
        {"quarter cylinder natural, far round", XbsQuarterCylinderSheet,
         [](int b) { return XbsEdgeNear(b, 20, 0, 15); }, surface::kExtendTypeOlderNatural, quarter,
         20 * (kPi / 2 + 2) * 30, 20, GM_CLASS_bsurf, 40, -2},
        {"quarter cylinder across its top arc", XbsQuarterCylinderSheet,
         [](int b) { return XbsEdgeNear(b, 40 / kPi, 40 / kPi, 30); }, surface::kExtendTypeOlderNatural, quarter,
         400 * kPi, 0, GM_CLASS_bsurf},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int sheet = row.sheet();
        ASSERT_NE(sheet, 0);
        const int face = XbsFace(sheet);
        EXPECT_NEAR(TopolAmount(face), row.areaBefore, 1e-6 * row.areaBefore);
        const std::vector<int> edges = XbsEdges(sheet);
        const int edge = row.edge(sheet);
        TAG_LIST list;
        list.Add(edge);
        int valid = 0, invalid = 0;
        ASSERT_EQ(ValidateExtendSurfaceInputEdgesForV12(nullptr, &list, &valid, &invalid), 0);
        EXPECT_EQ(valid, 1);
        int body = sheet, error = 0;
        bool passed = false;
        ASSERT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, row.distance, row.type, true, &passed),
                  S_OK);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(passed);
        // (the area integral on a far continued rational surface is good to
        // about 1e-5; the grown edge's place is checked exactly below)
        EXPECT_NEAR(TopolAmount(face), row.areaAfter, 5e-5 * row.areaAfter);
        EXPECT_EQ(XbsFace(sheet), face);
        EXPECT_EQ(XbsEdges(sheet), edges);
        EXPECT_EQ(XbsSurfaceClass(face), row.classAfter);
        if (row.farFromAxis > 0) {
            EXPECT_NEAR(XbsDistanceFromZ(edge), row.farFromAxis, 1e-5);
        }
        if (row.farAngle != 0) {
            GM_vector_t c{};
            TopolAmount(edge, &c);
            EXPECT_NEAR(std::atan2(c.coord[1], c.coord[0]), row.farAngle, 1e-7);
        }
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
}

// The linear growth of the quarter cylinder leaves it with its tangent: the
// normal does not turn across the old edge.
TEST(ExtendBsurfRoute, LinearGrowthIsTangentAcrossTheOldEdge) {
    const int sheet = XbsQuarterCylinderSheet();
    const int edge = XbsEdgeNear(sheet, 20, 0, 15);
    TAG_LIST list;
    list.Add(edge);
    int body = sheet, error = 0;
    bool passed = false;
    ASSERT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, 10, surface::kExtendTypeOlderLinear, false,
                                 &passed),
              S_OK);
    GM_tag_t surface = 0;
    ASSERT_EQ(GM_FACE_ask_surf(XbsFace(sheet), &surface), GM_ERR_OK);
    int nu = 0, nv = 0;
    double* us = nullptr;
    double* vs = nullptr;
    ASSERT_EQ(GM_BSURF_find_g1_discontinuity(surface, &nu, &us, &nv, &vs), GM_ERR_OK);
    EXPECT_EQ(nu, 0);
    EXPECT_EQ(nv, 0);
    GM_MEMORY_free(us);
    GM_MEMORY_free(vs);
}

// Refusals leave the sheet as it was, tags, area and edge lengths: a
// surface with a crease (feature error 2936), a B-surface face trimmed
// back, an unknown type, an edge that is no iso line of its surface.
TEST(ExtendBsurfRoute, RefusalsLeaveTheSheetAsItWas) {
    struct Row {
        const char* name;
        std::function<int()> sheet;
        std::function<int(int)> edge;
        double distance;
        int type;
        int featureError;
    };
    const Row rows[] = {
        {"creased surface", XbsCreasedSheet, [](int b) { return XbsEdgeNear(b, 40, 15, 20); }, 10,
         surface::kExtendTypeOlderNatural, surface::kExtendErrorNotSmooth},
        {"trimmed back", XbsPlaneSheet, [](int b) { return XbsEdgeNear(b, 40, 15, 0); }, -5,
         surface::kExtendTypeOlderNatural, 0},
        // the continued arc cannot reach round the rest of the circle
        {"past what the arc reaches", XbsQuarterCylinderSheet, [](int b) { return XbsEdgeNear(b, 20, 0, 15); },
         200, surface::kExtendTypeOlderNatural, 0},
        {"unknown type", XbsPlaneSheet, [](int b) { return XbsEdgeNear(b, 40, 15, 0); }, 10, 7, 0},
        {"diagonal edge", XbsCutCornerSheet, [](int b) { return XbsEdgeNear(b, 35, 25, 0); }, 10,
         surface::kExtendTypeOlderNatural, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int sheet = row.sheet();
        ASSERT_NE(sheet, 0);
        const int face = XbsFace(sheet);
        const double area = TopolAmount(face);
        const std::vector<int> edges = XbsEdges(sheet);
        const int edge = row.edge(sheet);
        const double length = TopolAmount(edge);
        TAG_LIST list;
        list.Add(edge);
        int body = sheet, error = 0;
        bool passed = true;
        GM_tag_t partition = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(sheet, &partition), GM_ERR_OK);
        const PartitionFacts facts = PartitionFacts::Of(partition);
        EXPECT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, row.distance, row.type, false, &passed),
                  E_FAIL);
        ExpectSamePartition(facts, PartitionFacts::Of(partition));
        EXPECT_EQ(error, row.featureError);
        EXPECT_NEAR(TopolAmount(face), area, 1e-9 * area);
        EXPECT_NEAR(TopolAmount(edge), length, 1e-9 * length);
        EXPECT_EQ(XbsEdges(sheet), edges);
        EXPECT_EQ(XbsSurfaceClass(face), GM_CLASS_bsurf);
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
}

// Under debug flag 5 the surface data of each growth step goes to
// "<name>_bspsurf_<side>.txt" in the private diagnostics directory, with the
// exact header lines; a name that tries to leave the directory is kept
// inside it; with the flag off nothing is written.
TEST(ExtendBsurfRoute, SurfaceDataOnlyUnderItsFlagAndInsideTheDirectory) {
    namespace fs = std::filesystem;
    const std::string& dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    const fs::path inside = fs::path(dir) / "___xbs_escape_bspsurf_2.txt";
    const fs::path outside = fs::path(dir).parent_path() / "xbs_escape_bspsurf_2.txt";
    fs::remove(inside);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flag on" : "flag off");
        const int sheet = XbsPlaneSheet();
        GM_tag_t surface = 0;
        ASSERT_EQ(GM_FACE_ask_surf(XbsFace(sheet), &surface), GM_ERR_OK);
        const double distances[4] = {0, 0, 10, 0};
        if (on) FuSetDebugFlag(5, 1);
        int grown = 0;
        bool passed = false;
        const int err = surface::QX_SURF_extend(surface, surface::kExtendTypeOlderNatural, distances, &grown,
                                                "../xbs_escape", false, &passed);
        if (on) FuResetDebugFlag(5);
        ASSERT_EQ(err, 0);
        GM_uvbox_t box{};
        ASSERT_EQ(GM_SURF_ask_uvbox(grown, &box), GM_ERR_OK);
        tagGPosition far{};
        ASSERT_EQ(pf::SurfEval(grown, box.param[2], box.param[1], &far), 0);
        EXPECT_NEAR(far.x, 50, 1e-9);
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_EQ(fs::exists(inside), on);
    }
    std::ifstream in(inside);
    std::stringstream text;
    text << in.rdbuf();
    const std::string head =
        "Distance : 10.0000000000000000\nAlong Min : 0\nAlong U : 1\nExtension Type : 1\n\n Surface Data : \n"
        "bsurface ";
    EXPECT_EQ(text.str().substr(0, head.size()), head);
    fs::remove(inside);
}

// The replacement record handed on carries the version token: 22730 for a
// feature of version 0, 22731 from version 1 (seen in the kernel-call
// calls under debug flag 17).
TEST(ExtendBsurfRoute, ReplacementRecordCarriesTheVersionToken) {
    namespace fs = std::filesystem;
    const fs::path journal = fs::path(JDiagnosticsDirectory()) / "kernel_calls.txt";
    for (const int version : {0, 1}) {
        SCOPED_TRACE(version);
        fs::remove(journal);
        const int sheet = XbsQuarterCylinderSheet();
        TAG_LIST list;
        list.Add(XbsEdgeNear(sheet, 20, 0, 15));
        int body = sheet, error = 0;
        bool passed = false;
        FuSetDebugFlag(17, 1);
        const HRESULT hr = QXModifyBoundaries(nullptr, &body, -1, version, &error, &list, 10,
                                              surface::kExtendTypeOlderNatural, false, &passed);
        FuResetDebugFlag(17);
        ASSERT_EQ(hr, S_OK);
        std::ifstream in(journal);
        std::string line, replace;
        while (std::getline(in, line))
            if (line.find("FuFaceReplaceSurfs3") != std::string::npos) replace = line;
        const std::string token = version == 0 ? " token_c=22730" : " token_c=22731";
        EXPECT_NE(replace.find(token), std::string::npos) << replace;
    }
    fs::remove(journal);
}

namespace {

// The 40 x 30 B-surface sheet with the corner [30, 40] x [20, 30] cut out:
// the notch's edges lie on interior iso lines of the face's surface (u =
// 30, v = 20). 1100.
int XbsNotchedSheet() {
    const int sheet = XbsPlaneSheet();
    GM_tag_t block = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(20, 20, 20, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{30, 20, -10}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(sheet, 1, &block, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return sheet;
}

}  // namespace

// An edge on an interior iso line of its face's surface: with enough surface
// beyond it the surface is not grown and the edge moves to the iso line the
// distance along the cross curve (the notch's side x = 30 out by 5: 1150);
// a distance past the face's far side would fold the face over itself and
// is refused with the sheet as it was. The side x = 40 beside the notch
// grows by 10 x 20 with the notch's floor y = 20 carried along: 1300.
TEST(ExtendBsurfRoute, InteriorIsoLineEdges) {
    struct Row {
        double at[2];  // the edge's middle
        double distance;
        HRESULT hr;
        double area, movedTo;
    };
    for (const Row row : {Row{{30, 25}, 5, S_OK, 1150, 35}, Row{{30, 25}, 15, E_FAIL, 1100, 0},
                          Row{{40, 10}, 10, S_OK, 1300, 50}}) {
        SCOPED_TRACE(row.distance);
        const int sheet = XbsNotchedSheet();
        const int face = XbsFace(sheet);
        ASSERT_NEAR(TopolAmount(face), 1100, 1e-6);
        ASSERT_EQ(XbsSurfaceClass(face), GM_CLASS_bsurf);
        const int edge = XbsEdgeNear(sheet, row.at[0], row.at[1], 0);
        std::vector<int> edges = XbsEdges(sheet);
        std::sort(edges.begin(), edges.end());
        TAG_LIST list;
        list.Add(edge);
        int valid = 0, invalid = 0;
        ASSERT_EQ(ValidateExtendSurfaceInputEdgesForV12(nullptr, &list, &valid, &invalid), 0);
        EXPECT_EQ(valid, 1);
        int body = sheet, error = 0;
        bool passed = false;
        EXPECT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, row.distance,
                                     surface::kExtendTypeOlderNatural, false, &passed),
                  row.hr);
        EXPECT_NEAR(TopolAmount(face), row.area, 1e-6 * row.area);
        std::vector<int> after = XbsEdges(sheet);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, edges);
        EXPECT_TRUE(KernelBodyValid(sheet));
        if (row.hr == S_OK) {
            GM_vector_t c{};
            TopolAmount(edge, &c);
            EXPECT_NEAR(c.coord[0], row.movedTo, 1e-6);
        }
    }
}

namespace {

std::set<std::string> XbsDiagnosticFiles() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(JDiagnosticsDirectory()))
        out.insert(e.path().filename().string());
    return out;
}

std::string XbsReadDiagnostic(const std::string& name) {
    std::ifstream in(std::filesystem::path(JDiagnosticsDirectory()) / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 40 x 30 in z = 0 as two B-surface faces meeting at x = 20.
int XbsTwoFaceSheet() {
    GM_PLANE_sf_t sf{XbsZAxis()};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    GM_tag_t halves[2] = {XbsBsurfSheet(plane, 0, 0, 20, 30), XbsBsurfSheet(plane, 20, 0, 40, 30)};
    GM_tag_t sewn = 0;
    int unsewn = 0;
    GM_tag_t* left = nullptr;
    EXPECT_EQ(GM_BODY_sew_bodies(2, halves, 1e-6, &sewn, &unsewn, &left), GM_ERR_OK);
    GM_MEMORY_free(left);
    return sewn;
}

}  // namespace

// Under debug flag 5, edges of two B-surface faces extended naturally make
// a case named "Natural<nnn>" whose comments name both faces "bsurf".
TEST(ExtendBsurfRoute, TestCaseOfTwoBSurfaceFacesIsNatural) {
    const int sheet = XbsTwoFaceSheet();
    ASSERT_NE(sheet, 0);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(sheet, faces), 0);
    ASSERT_EQ(faces.size(), 2u);
    TAG_LIST edges;
    edges.Add(XbsEdgeNear(sheet, 0, 15, 0));
    edges.Add(XbsEdgeNear(sheet, 40, 15, 0));
    const std::set<std::string> before = XbsDiagnosticFiles();
    FuSetDebugFlag(5, 1);
    surface::QXGenerateATPInfoForExtendSurface(&edges, 10, surface::kExtendTypeOlderNatural);
    FuResetDebugFlag(5);
    std::vector<std::string> cases;
    for (const std::string& f : XbsDiagnosticFiles())
        if (!before.count(f) && f.rfind("Natural", 0) == 0 && f.size() == 13 && f.substr(10) == ".in")
            cases.push_back(f);
    ASSERT_EQ(cases.size(), 1u);
    const std::string text = XbsReadDiagnostic(cases.front());
    EXPECT_NE(text.find("numberofedges: 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("extensiontype: 113\n"), std::string::npos) << text;
    const std::string comments = "[COMMENTS]\nbsurf\nbsurf\n";
    ASSERT_GE(text.size(), comments.size());
    EXPECT_EQ(text.substr(text.size() - comments.size()), comments);
    const std::string name = cases.front().substr(0, 10);
    std::filesystem::remove(std::filesystem::path(JDiagnosticsDirectory()) / cases.front());
    std::filesystem::remove(std::filesystem::path(JDiagnosticsDirectory()) / (name + ".kxt"));
}

// With every case number of the prefix taken, no test case, body file or
// catalogue line is written (not even under an empty name).
TEST(ExtendBsurfRoute, EveryCaseNumberTakenWritesNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = JDiagnosticsDirectory();
    std::vector<fs::path> made;
    for (int i = 1; i <= 999; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Natural%03d.in", i);
        const fs::path p = dir / name;
        if (fs::exists(p)) continue;
        std::ofstream(p).put('\n');
        made.push_back(p);
    }
    const int sheet = XbsPlaneSheet();
    TAG_LIST edges;
    edges.Add(XbsEdgeNear(sheet, 40, 15, 0));
    const std::set<std::string> before = XbsDiagnosticFiles();
    const std::string catalogue = XbsReadDiagnostic("extendsurfATPentry.txt");
    FuSetDebugFlag(5, 1);
    surface::QXGenerateATPInfoForExtendSurface(&edges, 10, surface::kExtendTypeOlderNatural);
    FuResetDebugFlag(5);
    EXPECT_EQ(XbsDiagnosticFiles(), before);
    EXPECT_EQ(XbsReadDiagnostic("extendsurfATPentry.txt"), catalogue);
    for (const fs::path& p : made) fs::remove(p);
    // a free number is taken again
    FuSetDebugFlag(5, 1);
    surface::QXGenerateATPInfoForExtendSurface(&edges, 10, surface::kExtendTypeOlderNatural);
    FuResetDebugFlag(5);
    std::vector<std::string> added;
    for (const std::string& f : XbsDiagnosticFiles())
        if (!before.count(f)) added.push_back(f);
    EXPECT_FALSE(added.empty());
    for (const std::string& f : added)
        if (f != "extendsurfATPentry.txt") fs::remove(dir / f);
}

// Under debug flag 3 the library's extension of a B-surface face saves the
// surface before and after ("original", "xtended") and its new iso-curves
// ("isoparamcurve_<n>"); a plane face saves its new edge curve
// ("tranfcurve"). With the flag off nothing is saved; the result is the same.
TEST(ExtendBsurfRoute, DebugBodiesOnlyUnderTheirFlag) {
    struct Case {
        const char* name;
        bool bsurf;
        std::vector<std::string> saved;
    };
    const Case cases[] = {{"B-surface", true, {"_original.kxt_txt", "_xtended.kxt_txt", "_isoparamcurve_"}},
                          {"plane", false, {"_tranfcurve.kxt_txt"}}};
    for (const Case& c : cases) {
        for (const bool on : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (on ? " flag on" : " flag off"));
            int sheet = 0;
            if (c.bsurf) {
                sheet = XbsPlaneSheet();
            } else {
                ASSERT_EQ(GM_TEST_make_sheet(40, 30, 0, &sheet), GM_ERR_OK);
            }
            ASSERT_NE(sheet, 0);
            GM_box_t box{};
            ASSERT_EQ(GM_TOPOL_find_box(sheet, &box), GM_ERR_OK);
            const int edge = XbsEdgeNear(sheet, box.coord[3], 0.5 * (box.coord[1] + box.coord[4]), 0);
            const double area = TopolAmount(XbsFace(sheet));
            TAG_LIST list;
            list.Add(edge);
            const std::set<std::string> before = XbsDiagnosticFiles();
            if (on) FuSetDebugFlag(3, 1);
            int body = sheet, error = 0;
            bool passed = false;
            const HRESULT hr = QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, 10,
                                                  surface::kExtendTypeOlderNatural, false, &passed);
            if (on) FuResetDebugFlag(3);
            ASSERT_EQ(hr, S_OK) << "error " << error;
            EXPECT_NEAR(TopolAmount(XbsFace(sheet)), area + 300, 1e-6);
            std::vector<std::string> added;
            for (const std::string& f : XbsDiagnosticFiles())
                if (!before.count(f)) added.push_back(f);
            if (!on) {
                EXPECT_EQ(added, std::vector<std::string>{});
                continue;
            }
            for (const std::string& want : c.saved) {
                const bool found = std::any_of(added.begin(), added.end(), [&](const std::string& f) {
                    return f.find(want) != std::string::npos;
                });
                EXPECT_TRUE(found) << want;
            }
            const std::filesystem::path dir = JDiagnosticsDirectory();
            for (const std::string& f : added) std::filesystem::remove(dir / f);
        }
    }
}

