// Coordinate systems on real bodies: the labelled body and its stored
// placement, the recompute through the host stand-ins (values, picked
// geometry, input errors, failures that leave the part as it was), the
// orientation from picked directions and properties relative to a system.
#include <gtest/gtest.h>

#include <com/com.h>
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_csys.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "curve/CoordinateSystems.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kCsysTol = 1e-9;
constexpr double kTwoInches = 0.0508;

std::vector<int> CsysTopol(int body, int cls) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    int err = GM_ERR_OK;
    if (cls == GM_CLASS_face) err = GM_BODY_ask_faces(body, &n, &a);
    else if (cls == GM_CLASS_edge) err = GM_BODY_ask_edges(body, &n, &a);
    else err = GM_BODY_ask_vertices(body, &n, &a);
    if (err == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

tagGPosition CsysVertexPoint(int vertex) {
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &point);
    GM_POINT_ask(point, &sf);
    return {sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

bool CsysHasVertexAt(int body, double x, double y, double z) {
    for (int v : CsysTopol(body, GM_CLASS_vertex)) {
        const tagGPosition p = CsysVertexPoint(v);
        if (std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9) return true;
    }
    return false;
}

// The name-path bytes of an entity of the body.
std::vector<unsigned char> CsysPathBytes(int entity, int body, IUnknown* domain) {
    NmPath* path = nullptr;
    std::vector<unsigned char> out;
    if (FAILED(NmCreateEntityPath(entity, body, domain, &path, nullptr, 0)) || !path) return out;
    int length = 0;
    unsigned char* bytes = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &bytes))) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

bool CsysPathHasKey(const std::vector<unsigned char>& bytes, int label) {
    const unsigned char key[2] = {1, static_cast<unsigned char>(label)};
    return std::search(bytes.begin(), bytes.end(), key, key + 2) != bytes.end();
}

int CsysIdentityTransform() {
    GM_TRANSF_sf_t sf{};
    for (int i = 0; i < 4; ++i) sf.matrix[i][i] = 1.0;
    int t = 0;
    GM_TRANSF_create(&sf, &t);
    return t;
}

std::vector<double> CsysStoredValues(int body) {
    GM_tag_t def = FuAskCsysAttdef();
    int n = 0;
    GM_tag_t* attribs = nullptr;
    std::vector<double> out;
    if (GM_ENTITY_ask_attribs(body, def, &n, &attribs) == GM_ERR_OK && n == 1) {
        int count = 0;
        double* values = nullptr;
        if (GM_ATTRIB_ask_doubles(attribs[0], 0, &count, &values) == GM_ERR_OK) out.assign(values, values + count);
        GM_MEMORY_free(values);
    }
    GM_MEMORY_free(attribs);
    return out;
}

// The axis edge with the label, 0 when none.
int CsysAxisEdge(int body, char axis) {
    for (int e : CsysTopol(body, GM_CLASS_edge)) {
        char label = 0;
        if (JMIsEdgeCoordinateSystemAxis(e, &label) == S_OK && label == axis) return e;
    }
    return 0;
}

// ---- the body at the identity placement ------------------------------------------------

class CsysBody : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    int Build(int* status = nullptr) {
        int body = 0;
        const int t = CsysIdentityTransform();
        const int st = JMCreateCoordinateSystem(doc_->Domain(), 7, t, &body);
        GM_ENTITY_delete(1, &t);
        if (status) *status = st;
        return st == 0 ? body : 0;
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(CsysBody, IdentityBodyHasLabelledAxesPlanesAndCorners) {
    const int body = Build();
    ASSERT_NE(body, 0);
    const double s = kTwoInches;
    EXPECT_EQ(CsysTopol(body, GM_CLASS_face).size(), 3u);
    EXPECT_EQ(CsysTopol(body, GM_CLASS_edge).size(), 9u);
    EXPECT_EQ(CsysTopol(body, GM_CLASS_vertex).size(), 7u);
    EXPECT_NEAR(BodyVolume(body), 3 * s * s, 1e-12);  // area of the three squares
    for (auto p : std::vector<std::array<double, 3>>{
             {0, 0, 0}, {s, 0, 0}, {0, s, 0}, {0, 0, s}, {s, s, 0}, {0, s, s}, {s, 0, s}})
        EXPECT_TRUE(CsysHasVertexAt(body, p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];

    // Each axis edge starts at the origin and ends at its axis end.
    const std::array<std::array<double, 3>, 3> ends{{{s, 0, 0}, {0, s, 0}, {0, 0, s}}};
    for (int i = 0; i < 3; ++i) {
        const int edge = CsysAxisEdge(body, static_cast<char>('X' + i));
        ASSERT_NE(edge, 0);
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
        const tagGPosition a = CsysVertexPoint(v[0]), b = CsysVertexPoint(v[1]);
        EXPECT_NEAR(std::hypot(a.x, a.y, a.z), 0.0, 1e-12);
        EXPECT_NEAR(b.x, ends[i][0], 1e-12);
        EXPECT_NEAR(b.y, ends[i][1], 1e-12);
        EXPECT_NEAR(b.z, ends[i][2], 1e-12);
        // The origin and the axis end carry their bound names.
        EXPECT_TRUE(CsysPathHasKey(CsysPathBytes(v[0], body, doc_->Domain()), curve::kCsysOrigin));
        EXPECT_TRUE(CsysPathHasKey(CsysPathBytes(v[1], body, doc_->Domain()), curve::kCsysAxisEndX + i));
        EXPECT_TRUE(CsysPathHasKey(CsysPathBytes(edge, body, doc_->Domain()), curve::kCsysAxisX + i));
    }
    // Each face is labelled with the plane it lies in, and named so.
    int labelled = 0;
    for (int f : CsysTopol(body, GM_CLASS_face)) {
        char label = 0;
        ASSERT_EQ(JMIsFaceCoordinateSystemPlane(f, &label), S_OK);
        EXPECT_TRUE(CsysPathHasKey(CsysPathBytes(f, body, doc_->Domain()), label));
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        const int axis = label - 'x';  // the plane's normal axis has zero extent
        EXPECT_NEAR(b.coord[axis + 3] - b.coord[axis], 0.0, 1e-7) << label;
        ++labelled;
    }
    EXPECT_EQ(labelled, 3);

    // The stored placement of the identity, value by value.
    EXPECT_EQ(CsysStoredValues(body),
              (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    tagGUnitVector x{}, y{}, z{};
    tagGPosition o{1, 1, 1};
    ASSERT_EQ(JMGetCoordinateSystemDataFromVornakBody(body, &x, &y, &z, &o), S_OK);
    EXPECT_NEAR(x.x, 1, kCsysTol);
    EXPECT_NEAR(y.y, 1, kCsysTol);
    EXPECT_NEAR(z.z, 1, kCsysTol);
    EXPECT_NEAR(std::hypot(o.x, o.y, o.z), 0, kCsysTol);
}

TEST_F(CsysBody, DisplaySizeSetsTheSquares) {
    struct Case {
        bool set;
        double size;
        double expected;
    };
    for (const Case& c : {Case{false, 0, kTwoInches}, Case{true, 0.0, kTwoInches}, Case{true, -1.0, kTwoInches},
                          Case{true, kNaN, kTwoInches}, Case{true, 0.025, 0.025}}) {
        if (c.set) doc_->SetVariable("CoordinateSystemDisplaySize", c.size);
        const int body = Build();
        ASSERT_NE(body, 0) << c.size;
        EXPECT_NEAR(BodyVolume(body), 3 * c.expected * c.expected, 1e-12) << c.size;
        EXPECT_TRUE(CsysHasVertexAt(body, c.expected, c.expected, 0)) << c.size;
    }
}

TEST_F(CsysBody, DamagedLabelsAndPlacementsAreRefused) {
    const int body = Build();
    ASSERT_NE(body, 0);
    const int xEdge = CsysAxisEdge(body, 'X');
    ASSERT_NE(xEdge, 0);
    // A second axis label: not an axis any more.
    GM_tag_t attrib = 0;
    const int axisDef = FuAskCsysAxisAttdef();
    ASSERT_EQ(GM_ATTRIB_create_empty(xEdge, axisDef, &attrib), GM_ERR_OK);
    int y = 89;
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 1, &y), GM_ERR_OK);
    char label = 'q';
    EXPECT_EQ(JMIsEdgeCoordinateSystemAxis(xEdge, &label), S_FALSE);
    EXPECT_EQ(label, 0);
    // The X edge is no axis any more: the frame cannot be read.
    tagGUnitVector a{}, b{}, c{};
    tagGPosition o{};
    EXPECT_EQ(JMGetCoordinateSystemDataFromVornakBody(body, &a, &b, &c, &o), E_FAIL);
    EXPECT_EQ(JMGetCoordinateSystemDataFromVornakBody(0, &a, &b, &c, &o), E_INVALIDARG);
    EXPECT_EQ(JMIsEdgeCoordinateSystemAxis(0, nullptr), E_INVALIDARG);

    // An edge labelled 87: E_FAIL when its label is asked for, an axis otherwise.
    int plain = 0;
    for (int e : CsysTopol(body, GM_CLASS_edge)) {
        int n = 0;
        GM_tag_t* attribs = nullptr;
        GM_ENTITY_ask_attribs(e, axisDef, &n, &attribs);
        GM_MEMORY_free(attribs);
        if (n == 0) plain = e;
    }
    ASSERT_NE(plain, 0);
    ASSERT_EQ(GM_ATTRIB_create_empty(plain, axisDef, &attrib), GM_ERR_OK);
    int bad = 87;
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 1, &bad), GM_ERR_OK);
    EXPECT_EQ(JMIsEdgeCoordinateSystemAxis(plain, &label), E_FAIL);
    EXPECT_EQ(JMIsEdgeCoordinateSystemAxis(plain, nullptr), S_OK);

    // Two placements, or one of fifteen doubles, are refused.
    double m[16] = {};
    EXPECT_EQ(curve::ReadCsysPlacement(body, m), S_OK);
    GM_tag_t second = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(body, FuAskCsysAttdef(), &second), GM_ERR_OK);
    std::vector<double> fifteen(15, 0.0);
    ASSERT_EQ(GM_ATTRIB_set_doubles(second, 0, 15, fifteen.data()), GM_ERR_OK);
    EXPECT_EQ(curve::ReadCsysPlacement(body, m), E_FAIL);
    int n = 0;
    GM_tag_t* placements = nullptr;
    ASSERT_EQ(GM_ENTITY_ask_attribs(body, FuAskCsysAttdef(), &n, &placements), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    GM_tag_t original = placements[0] == second ? placements[1] : placements[0];
    GM_MEMORY_free(placements);
    ASSERT_EQ(GM_ENTITY_delete(1, &original), GM_ERR_OK);
    EXPECT_EQ(curve::ReadCsysPlacement(body, m), E_FAIL);  // one of fifteen doubles
}

TEST_F(CsysBody, OriginEdgePointingAtTheOriginIsTurned) {
    // Three squares sewn as the builder sews them, the X edge then turned to
    // run towards the origin before the axes are labelled.
    const double s = kTwoInches;
    const GM_axis2_t bases[3] = {{{{s / 2, s / 2, 0}}, {{0, 0, 1}}, {{1, 0, 0}}},
                                 {{{0, s / 2, s / 2}}, {{1, 0, 0}}, {{0, 1, 0}}},
                                 {{{s / 2, 0, s / 2}}, {{0, 1, 0}}, {{0, 0, 1}}}};
    int sheets[3] = {};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(GM_BODY_create_sheet_rectangle(s, s, bases[i], &sheets[i]), GM_ERR_OK);
    GM_tag_t sewn = 0;
    int nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    ASSERT_EQ(GM_BODY_sew_bodies(3, sheets, 1e-5, &sewn, &nUnsewn, &unsewn), GM_ERR_OK);
    GM_MEMORY_free(unsewn);
    ASSERT_EQ(nUnsewn, 0);
    int turned = 0;
    for (int e : CsysTopol(sewn, GM_CLASS_edge)) {
        GM_tag_t v[2];
        GM_EDGE_ask_vertices(e, v);
        const tagGPosition a = CsysVertexPoint(v[0]), b = CsysVertexPoint(v[1]);
        if (std::hypot(a.x, a.y, a.z) < 1e-12 && b.x > s / 2) {
            ASSERT_EQ(GM_EDGE_reverse(e), GM_ERR_OK);
            GM_EDGE_ask_vertices(e, v);
            const tagGPosition start = CsysVertexPoint(v[0]);
            EXPECT_NEAR(start.x, s, 1e-12);  // now it runs towards the origin
            turned = e;
        }
    }
    ASSERT_NE(turned, 0);
    ASSERT_EQ(curve::LabelCoordinateSystemAxes(doc_->Domain(), 3, sewn), 0);
    char label = 0;
    ASSERT_EQ(JMIsEdgeCoordinateSystemAxis(turned, &label), S_OK);
    EXPECT_EQ(label, 'X');
    tagGUnitVector x{}, y{}, z{};
    tagGPosition o{1, 1, 1};
    ASSERT_EQ(JMGetCoordinateSystemDataFromVornakBody(sewn, &x, &y, &z, &o), S_OK);
    EXPECT_NEAR(x.x, 1, kCsysTol);
    EXPECT_NEAR(y.y, 1, kCsysTol);
    EXPECT_NEAR(z.z, 1, kCsysTol);
    EXPECT_NEAR(std::hypot(o.x, o.y, o.z), 0, kCsysTol);
}

}  // namespace

namespace {

// ---- placements that are no rigid motion -----------------------------------------------

struct CsysPlacementCase {
    const char* what;
    double rows[3][3];
    bool rigid;
};

const CsysPlacementCase kCsysPlacements[] = {
    {"a quarter turn about z", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, true},
    {"mirrored in x", {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false},
    {"the axes swapped (a mirror)", {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, false},
    {"scaled by 2", {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, false},
};

}  // namespace

// A frame is placed by a rigid motion only: a mirrored or scaled transform
// (which the kernel makes) is refused and no body is made; a rotation builds
// the frame.
TEST_F(CsysBody, OnlyARigidPlacementMakesAFrame) {
    for (const CsysPlacementCase& c : kCsysPlacements) {
        SCOPED_TRACE(c.what);
        GM_TRANSF_sf_t sf{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) sf.matrix[r][k] = c.rows[r][k];
        sf.matrix[3][3] = 1.0;
        int t = 0;
        ASSERT_EQ(GM_TRANSF_create(&sf, &t), GM_ERR_OK);
        int body = -1;
        const int st = JMCreateCoordinateSystem(doc_->Domain(), 7, t, &body);
        GM_ENTITY_delete(1, &t);
        if (c.rigid) {
            EXPECT_EQ(st, 0);
            EXPECT_NE(body, 0);
            EXPECT_EQ(CsysTopol(body, GM_CLASS_edge).size(), 9u);
        } else {
            EXPECT_EQ(st, GM_ERR_bad_argument);
            EXPECT_EQ(body, 0);
        }
    }
}
