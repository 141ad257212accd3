// The intersection point as a host drives it: the elliptic arc where a
// quarter circle's prism meets a tilted plane, cut by planes and an axis;
// points imprinted on the pieces earlier points split off, an end vertex
// reused, the keys of the points, and the errors.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "curve/IntersectPoint.h"
#include "curve/ProjectionFeatures.h"
#include "frame/TokenAttributes.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kIptMm = 1e-3;
constexpr int kIptInputs = 5;

std::vector<int> IptEdges(int body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    std::vector<int> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

std::vector<GM_vector_t> IptVertexPoints(int body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    GM_BODY_ask_vertices(body, &n, &v);
    std::vector<GM_vector_t> out;
    for (int i = 0; i < n; ++i) {
        GM_tag_t point = 0;
        GM_VERTEX_ask_point(v[i], &point);
        GM_POINT_sf_t sf{};
        GM_POINT_ask(point, &sf);
        out.push_back(sf.position);
    }
    GM_MEMORY_free(v);
    return out;
}

bool IptHasPoint(const std::vector<GM_vector_t>& points, double x, double y, double z) {
    return std::any_of(points.begin(), points.end(), [&](const GM_vector_t& p) {
        return std::fabs(p.coord[0] - x) < 1e-9 && std::fabs(p.coord[1] - y) < 1e-9 && std::fabs(p.coord[2] - z) < 1e-9;
    });
}

std::vector<double> IptSortedLengths(int body) {
    std::vector<double> out;
    for (int e : IptEdges(body)) out.push_back(TopolAmount(e));
    std::sort(out.begin(), out.end());
    return out;
}

class IptCurve : public ::testing::Test {
public:
    // The arc x = 40 cos t, y = 40 sin t, z = 10 + 20 cos t (mm), t in
    // [0, pi/2]: an ellipse in the plane z = 10 + x / 2.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        GM_ELLIPSE_sf_t sf{};
        const double s = std::sqrt(1.25);
        sf.basis_set.location = GM_vector_t{{0, 0, 10 * kIptMm}};
        sf.basis_set.axis = GM_vector_t{{-0.5 / s, 0, 1 / s}};
        sf.basis_set.ref_direction = GM_vector_t{{1 / s, 0, 0.5 / s}};
        sf.R1 = 40 * kIptMm * s;
        sf.R2 = 40 * kIptMm;
        GM_tag_t ellipse = 0;
        ASSERT_EQ(GM_ELLIPSE_create(&sf, &ellipse), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_make_wire_body(ellipse, GM_interval_t{{0, kPi / 2}}, &arc_), GM_ERR_OK);
        curveFeature_ = doc_->AddFeature("Curve", 1, 1);
        curveFeature_->SetResultBody(arc_);
        const unsigned char key[4] = {1, 0, 0, 0};
        ASSERT_EQ(NmCreateBoundName(doc_->Domain(), IptEdges(arc_).front(), "IptCurveEdge", GUID_NULL,
                                    curveFeature_->NamingId(), 4, key, 1, 0),
                  S_OK);
    }
    void TearDown() override {
        for (auto& f : features_) f->SetRecompute("", nullptr);
    }

    ArgTable::Ref Sel(const std::vector<int>& entities) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(curveFeature_.Get()));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref PlaneX(double x) {
        auto p = doc_->AddRefPlane(MakePlaneRecord({x * kIptMm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(p.Get())));
        planes_.push_back(p);
        return {static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid, 0};
    }
    ArgTable::Ref AxisAt(double x, double y) {
        auto a = doc_->AddRefAxis({x * kIptMm, y * kIptMm, 0}, {0, 0, 1});
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJRefAxis*>(a.Get())));
        return {static_cast<IJRefAxis*>(a.Get()), IJRefAxis::iid, 0};
    }

    RecomputeResult Run(const std::vector<ArgTable::Ref>& further, ComPtr<HostFeature>* out = nullptr,
                        const std::function<void(ArgTable&)>& patch = nullptr) {
        auto f = doc_->AddFeature("IntersectionPoint", 1, 3);
        auto a = std::make_unique<ArgTable>(kIptInputs);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        const ArgTable::Ref first = Sel(IptEdges(arc_));
        a->Set(2, first.object, first.iid);
        a->List(3, further);
        if (patch) patch(*a);
        f->SetRecompute("JMIntersectPointAssocFunc", std::move(a));
        features_.push_back(f);
        if (out) *out = f;
        return doc_->Recompute(f.Get());
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> curveFeature_;
    std::vector<ComPtr<HostRefPlane>> planes_;
    std::vector<ComPtr<IUnknown>> keep_;
    std::vector<ComPtr<HostFeature>> features_;
    int arc_ = 0;
};

TEST_F(IptCurve, ArcIsAsDrawn) {
    // 40 * integral of sqrt(1 + sin^2 / 4) over [0, pi/2]: 66.591672 mm
    EXPECT_NEAR(TopolAmount(IptEdges(arc_).front()), 66.591672 * kIptMm, 1e-9);
}

TEST_F(IptCurve, PlaneAndAxisPoints) {
    ComPtr<HostFeature> f;
    const RecomputeResult r = Run({PlaneX(20), AxisAt(0, 40)}, std::addressof(f));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int wire = f->ResultBody();
    ASSERT_NE(wire, 0);
    // the plane splits the arc; the axis meets its end vertex, reused
    const std::vector<double> lengths = IptSortedLengths(wire);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 23.211920 * kIptMm, 1e-9);
    EXPECT_NEAR(lengths[1], 43.379753 * kIptMm, 1e-9);
    const std::vector<GM_vector_t> points = IptVertexPoints(wire);
    EXPECT_EQ(points.size(), 3u);
    EXPECT_TRUE(IptHasPoint(points, 20 * kIptMm, std::sqrt(40.0 * 40 - 20 * 20) * kIptMm, 20 * kIptMm));
    EXPECT_TRUE(IptHasPoint(points, 0, 40 * kIptMm, 10 * kIptMm));
    // the arc the points were found on is unchanged
    EXPECT_EQ(IptEdges(arc_).size(), 1u);
}

TEST_F(IptCurve, LaterPointsFallOnEarlierPieces) {
    ComPtr<HostFeature> f;
    const RecomputeResult r = Run({PlaneX(10), PlaneX(20), PlaneX(30)}, std::addressof(f));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int wire = f->ResultBody();
    EXPECT_EQ(IptEdges(wire).size(), 4u);
    double total = 0;
    for (double l : IptSortedLengths(wire)) total += l;
    EXPECT_NEAR(total, 66.591672 * kIptMm, 1e-9);
    const std::vector<GM_vector_t> points = IptVertexPoints(wire);
    EXPECT_EQ(points.size(), 5u);
    for (double x : {10.0, 20.0, 30.0})
        EXPECT_TRUE(IptHasPoint(points, x * kIptMm, std::sqrt(1600 - x * x) * kIptMm, (10 + x / 2) * kIptMm)) << x;
}

TEST_F(IptCurve, Errors) {
    struct Case {
        const char* name;
        std::function<std::vector<ArgTable::Ref>(IptCurve&)> further;
        std::function<void(ArgTable&)> patch;
        int error;
    };
    const std::vector<Case> cases{
        {"no_feature", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [](ArgTable& a) { a.Absent(0); }, 14},
        {"no_first", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [](ArgTable& a) { a.Absent(2); }, 284},
        {"no_further", [](IptCurve&) { return std::vector<ArgTable::Ref>{}; }, nullptr, 284},
        {"further_of_another_kind",
         [](IptCurve& t) {
             ArgTable::Ref r = t.PlaneX(20);
             r.iid = IJPoint::iid;
             return std::vector<ArgTable::Ref>{r};
         },
         nullptr, 286},
        // a plane beyond the arc: no point at all
        {"plane_misses", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(60)}; }, nullptr, 35},
        {"first_selects_nothing", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [this](ArgTable& a) { a.Set(2, Sel({}).object, IJTopoProxy::iid); }, 285},
        {"first_of_no_feature", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [this](ArgTable& a) {
             auto s = doc_->AddSelection(IptEdges(arc_));
             keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
             a.Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
         },
         285},
        // an axis has no wire to put points on
        {"first_is_an_axis", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [this](ArgTable& a) {
             const ArgTable::Ref axis = AxisAt(0, 40);
             a.Set(2, axis.object, axis.iid);
         },
         35},
        {"first_of_vertices", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.PlaneX(20)}; },
         [this](ArgTable& a) {
             int n = 0;
             GM_tag_t* v = nullptr;
             GM_BODY_ask_vertices(arc_, &n, &v);
             std::vector<int> vertices(v, v + n);
             GM_MEMORY_free(v);
             a.Set(2, Sel(vertices).object, IJTopoProxy::iid);
         },
         288},
        {"further_selects_nothing", [](IptCurve& t) { return std::vector<ArgTable::Ref>{t.Sel({})}; }, nullptr,
         287},
        {"further_of_vertices",
         [](IptCurve& t) {
             int n = 0;
             GM_tag_t* v = nullptr;
             GM_BODY_ask_vertices(t.arc_, &n, &v);
             std::vector<int> vertices(v, v + n);
             GM_MEMORY_free(v);
             return std::vector<ArgTable::Ref>{t.Sel(vertices)};
         },
         nullptr, 289},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = Run(c.further(*this), nullptr, c.patch);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
        EXPECT_EQ(IptEdges(arc_).size(), 1u);
        int token = 0;
        EXPECT_NE(JMAttributeHasTokenAttribute(IptEdges(arc_).front(), &token, nullptr), 0);  // no token left
    }
}

// A stored path to the point at x = 20 finds the new point after the plane
// moves to x = 25: (25, 31.224990, 22.5).
TEST_F(IptCurve, PathToThePointFollowsThePlane) {
    ComPtr<HostFeature> f;
    ASSERT_EQ(Run({PlaneX(20), AxisAt(0, 40)}, std::addressof(f)).status, S_OK);
    int vertex = 0;
    {
        int n = 0;
        GM_tag_t* v = nullptr;
        GM_BODY_ask_vertices(f->ResultBody(), &n, &v);
        for (int i = 0; i < n; ++i) {
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            GM_VERTEX_ask_point(v[i], &point);
            GM_POINT_ask(point, &sf);
            if (std::fabs(sf.position.coord[0] - 20 * kIptMm) < 1e-9) vertex = v[i];
        }
        GM_MEMORY_free(v);
    }
    ASSERT_NE(vertex, 0);
    const std::vector<std::uint8_t> path = EntityPathBytes(vertex, f->ResultBody(), doc_->Domain());
    ASSERT_FALSE(path.empty());
    HostPlaneRecord moved = MakePlaneRecord({25 * kIptMm, 0, 0}, {1, 0, 0}, {0, 1, 0});
    planes_.front()->SetPlane(&moved);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const std::vector<int> found = ResolveStoredPath(path, f->ResultBody());
    ASSERT_EQ(found.size(), 1u);
    GM_tag_t point = 0;
    GM_POINT_sf_t sf{};
    ASSERT_EQ(GM_VERTEX_ask_point(found.front(), &point), GM_ERR_OK);
    ASSERT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
    EXPECT_NEAR(sf.position.coord[0], 25 * kIptMm, 1e-9);
    EXPECT_NEAR(sf.position.coord[1], std::sqrt(1600.0 - 625) * kIptMm, 1e-9);
    EXPECT_NEAR(sf.position.coord[2], 22.5 * kIptMm, 1e-9);
    const std::vector<double> lengths = IptSortedLengths(f->ResultBody());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 29.768921 * kIptMm, 1e-9);
    EXPECT_NEAR(lengths[1], 36.822752 * kIptMm, 1e-9);
}

TEST(IptKeys, KeyByteByByte) {
    const curve::IntersectPointKey named = curve::MakeIntersectPointKey(false, 0x11223344, 2, 77);
    const curve::IntersectPointKey expectedNamed{1, 0, 0x44, 0x33, 0x22, 0x11, 2, 77, 0, 0, 0};
    EXPECT_EQ(named, expectedNamed);
    const curve::IntersectPointKey token = curve::MakeIntersectPointKey(true, 5, 9, -1);
    const curve::IntersectPointKey expectedToken{1, 4, 5, 0, 0, 0, 9, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(token, expectedToken);
}

}  // namespace

// A profile without elements gives no wire: it is left out with the warning
// 293, and the point the plane before it found stays.
TEST_F(IptCurve, EmptyProfileIsLeftOutWithTheWarning) {
    auto empty = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    keep_.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(empty.Get())));
    ComPtr<HostFeature> f;
    const RecomputeResult r =
        Run({PlaneX(20), {static_cast<IJProfile*>(empty.Get()), IJProfile::iid, 0}}, std::addressof(f));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 293);
    EXPECT_EQ(r.postings, 1);
    const std::vector<double> lengths = IptSortedLengths(f->ResultBody());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 23.211920 * kIptMm, 1e-9);
    EXPECT_NEAR(lengths[1], 43.379753 * kIptMm, 1e-9);
    EXPECT_TRUE(IptHasPoint(IptVertexPoints(f->ResultBody()), 20 * kIptMm, std::sqrt(40.0 * 40 - 20 * 20) * kIptMm,
                            20 * kIptMm));
}

namespace {

// The first name id of an entity; 0 when it has none.
int IptNameId(int entity) {
    int ids[1] = {0};
    int count = 0;
    if (NmAskNameIds(entity, ids, 1, 1, nullptr, &count) < 0 || count < 1) return 0;
    return ids[0];
}

// The point's key ends with the kind of the operand met and its id.
std::vector<std::uint8_t> IptKeyTail(int kind, int other) {
    const auto u = static_cast<std::uint32_t>(other);
    return {std::uint8_t(kind), std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
}

bool IptPathHolds(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// Whether the path holds an intersection-point key (byte 0 is 1, byte 1 is 0
// or 4) whose kind byte is the kind.
bool IptPathHoldsKind(const std::vector<std::uint8_t>& bytes, int kind) {
    for (std::size_t i = 0; i + 6 < bytes.size(); ++i)
        if (bytes[i] == 1 && (bytes[i + 1] == 0 || bytes[i + 1] == 4) && bytes[i + 6] == kind) return true;
    return false;
}

// The vertex of the body at the point (within 1e-9 m), or 0.
int IptVertexAt(int body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* v = nullptr;
    GM_BODY_ask_vertices(body, &n, &v);
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        GM_VERTEX_ask_point(v[i], &point);
        GM_POINT_ask(point, &sf);
        if (std::fabs(sf.position.coord[0] - x) < 1e-9 && std::fabs(sf.position.coord[1] - y) < 1e-9 &&
            std::fabs(sf.position.coord[2] - z) < 1e-9)
            found = v[i];
    }
    GM_MEMORY_free(v);
    return found;
}

// The face of the body whose centre lies at the point (within 1e-9 m).
int IptFaceAt(int body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* f = nullptr;
    GM_BODY_ask_faces(body, &n, &f);
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_vector_t c{};
        TopolAmount(f[i], &c);
        if (std::fabs(c.coord[0] - x) < 1e-9 && std::fabs(c.coord[1] - y) < 1e-9 && std::fabs(c.coord[2] - z) < 1e-9)
            found = f[i];
    }
    GM_MEMORY_free(f);
    return found;
}

// The arc of IptCurve with the other operands a host can give: faces and the
// body of a block 20 x 50 (mm) standing at the origin, a line edge across the
// arc at x = 20, z = 20, and a profile holding the same line.
class IptRoutes : public IptCurve {
public:
    void SetUp() override {
        IptCurve::SetUp();
        if (HasFatalFailure()) return;
        GM_LINE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{20 * kIptMm, 0, 20 * kIptMm}};
        sf.basis_set.axis = GM_vector_t{{0, 1, 0}};
        GM_tag_t line = 0;
        ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, 50 * kIptMm}}, &lineWire_), GM_ERR_OK);
        lineFeature_ = doc_->AddFeature("Line", 1, 1);
        lineFeature_->SetResultBody(lineWire_);
        const unsigned char key[4] = {2, 0, 0, 0};
        ASSERT_EQ(NmCreateBoundName(doc_->Domain(), IptEdges(lineWire_).front(), "IptLineEdge", GUID_NULL,
                                    lineFeature_->NamingId(), 4, key, 1, 0),
                  S_OK);
    }
    // The block 20 x 50 x height (mm) as the part's body.
    int Block(double height) {
        block_ = AddBaseBlock(doc_.Get(), 20 * kIptMm, 50 * kIptMm, height * kIptMm);
        if (FAILED(doc_->Recompute(block_.Get()).status)) return 0;
        return doc_->Part()->Body();
    }
    ArgTable::Ref SelOf(const std::vector<int>& entities, HostFeature* owner) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref LineProfile() {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 20 * kIptMm}, {0, 0, 1}, {1, 0, 0}));
        p->Line({20 * kIptMm, 0, 20 * kIptMm}, {20 * kIptMm, 50 * kIptMm, 20 * kIptMm});
        keep_.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(p.Get())));
        return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0};
    }
    RecomputeResult RunAt(int version, const std::vector<ArgTable::Ref>& further, ComPtr<HostFeature>* out) {
        auto f = doc_->AddFeature("IntersectionPoint", 1, version);
        auto a = std::make_unique<ArgTable>(kIptInputs);
        a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        const ArgTable::Ref first = Sel(IptEdges(arc_));
        a->Set(2, first.object, first.iid);
        a->List(3, further);
        f->SetRecompute("JMIntersectPointAssocFunc", std::move(a));
        features_.push_back(f);
        *out = f;
        return doc_->Recompute(f.Get());
    }

    ComPtr<HostFeature> block_, lineFeature_;
    int lineWire_ = 0;
};

// The point (20, 34.641016, 20) where x = 20 crosses the arc, and its end
// vertex (0, 40, 10) on the face x = 0.
const double kIptCrossY = std::sqrt(40.0 * 40 - 20 * 20);

}  // namespace

// Each kind of further operand, at each version's routes (the wire of the
// edges by a general body up to version 2, the face's surface instead of
// the face up to version 1): the points to 1e-9 m, the pieces' lengths, the
// end vertex reused, and each point named with the kind of what it met and
// that entity's name id.
TEST_F(IptRoutes, EveryOperandKindAtEveryVersion) {
    const int block = Block(40);
    ASSERT_NE(block, 0);
    const int sideX20 = IptFaceAt(block, 20 * kIptMm, 25 * kIptMm, 20 * kIptMm);
    const int sideX0 = IptFaceAt(block, 0, 25 * kIptMm, 20 * kIptMm);
    ASSERT_NE(sideX20, 0);
    ASSERT_NE(sideX0, 0);
    const int lineEdge = IptEdges(lineWire_).front();
    enum Operand { kFace, kBody, kEdge, kProfile, kPlane };
    struct Case {
        const char* name;
        Operand operand;
        int version;
        bool endVertexToo;  // the block's face x = 0 meets the arc at its end
    };
    const std::vector<Case> cases{
        {"face_v3", kFace, 3, false},      {"face_v2", kFace, 2, false},  {"face_surface_v1", kFace, 1, false},
        {"body_v3", kBody, 3, true},       {"body_v1", kBody, 1, true},   {"edge_v3", kEdge, 3, false},
        {"edge_v1", kEdge, 1, false},      {"profile_v3", kProfile, 3, false}, {"profile_v2", kProfile, 2, false},
        {"plane_v2", kPlane, 2, false},    {"plane_v1", kPlane, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArgTable::Ref ref{};
        int kind = 0, other = 0;
        switch (c.operand) {
            case kFace:
                ref = SelOf({sideX20}, block_.Get());
                kind = 1, other = IptNameId(sideX20);
                break;
            case kBody:
                ref = SelOf({block}, block_.Get());
                kind = 1, other = IptNameId(sideX20);
                break;
            case kEdge:
                ref = SelOf({lineEdge}, lineFeature_.Get());
                kind = 4, other = IptNameId(lineEdge);
                break;
            case kProfile:
                ref = LineProfile();
                kind = 4;
                break;
            case kPlane:
                ref = PlaneX(20);
                kind = 2;
                break;
        }
        ComPtr<HostFeature> f;
        const RecomputeResult r = RunAt(c.version, {ref}, std::addressof(f));
        if (r.status != S_OK) {
            ADD_FAILURE() << "feature error " << r.featureError;
            continue;
        }
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        const int wire = f->ResultBody();
        const std::vector<double> lengths = IptSortedLengths(wire);
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_NEAR(lengths[0], 23.211920 * kIptMm, 1e-9);
        EXPECT_NEAR(lengths[1], 43.379753 * kIptMm, 1e-9);
        EXPECT_EQ(IptVertexPoints(wire).size(), 3u);
        const int point = IptVertexAt(wire, 20 * kIptMm, kIptCrossY * kIptMm, 20 * kIptMm);
        ASSERT_NE(point, 0);
        const std::vector<std::uint8_t> path = EntityPathBytes(point, wire, doc_->Domain());
        ASSERT_FALSE(path.empty());
        if (c.operand == kPlane) other = planes_.back()->NamingId();
        if (other) {
            EXPECT_TRUE(IptPathHolds(path, IptKeyTail(kind, other)));
        }
        EXPECT_TRUE(IptPathHoldsKind(path, kind));
        const int end = IptVertexAt(wire, 0, 40 * kIptMm, 10 * kIptMm);
        ASSERT_NE(end, 0);
        // the end vertex is a point only where the face x = 0 is met: named
        // after that face
        const std::vector<std::uint8_t> endPath = EntityPathBytes(end, wire, doc_->Domain());
        EXPECT_EQ(IptPathHolds(endPath, IptKeyTail(1, IptNameId(sideX0))), c.endVertexToo);
        EXPECT_TRUE(KernelBodyValid(wire));
        // the operands are as they were
        EXPECT_EQ(IptEdges(arc_).size(), 1u);
        EXPECT_EQ(IptEdges(lineWire_).size(), 1u);
    }
}

// A face that does not reach the arc while its surface does: from version 2
// the face is intersected and no point exists (the mapped 35, part
// unchanged); at version 1 its surface gives the point.
TEST_F(IptRoutes, FaceShortOfTheArcMeetsItOnlyThroughItsSurfaceAtVersion1) {
    const int block = Block(15);
    ASSERT_NE(block, 0);
    const int sideX20 = IptFaceAt(block, 20 * kIptMm, 25 * kIptMm, 7.5 * kIptMm);
    ASSERT_NE(sideX20, 0);
    const double volume = BodyVolume(block);
    const std::vector<int> before = PartitionBodies(doc_->Partition());
    ComPtr<HostFeature> f;
    const RecomputeResult missed = RunAt(3, {SelOf({sideX20}, block_.Get())}, std::addressof(f));
    EXPECT_EQ(missed.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(missed.featureError, 35);
    EXPECT_EQ(missed.postings, 1);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    EXPECT_NEAR(BodyVolume(block), volume, 1e-15);

    const RecomputeResult old = RunAt(1, {SelOf({sideX20}, block_.Get())}, std::addressof(f));
    ASSERT_EQ(old.status, S_OK) << "feature error " << old.featureError;
    EXPECT_NE(IptVertexAt(f->ResultBody(), 20 * kIptMm, kIptCrossY * kIptMm, 20 * kIptMm), 0);
    EXPECT_EQ(IptEdges(f->ResultBody()).size(), 2u);
}

// The arc crosses the block's edge where its top (z = 20) meets its side
// x = 20: both faces give the point, which is kept once (one new vertex
// splitting the arc in two) and named as a face point, in either order.
TEST_F(IptRoutes, PointOnTwoFacesIsNamedAfterTheFirst) {
    const int block = Block(20);
    ASSERT_NE(block, 0);
    const int top = IptFaceAt(block, 10 * kIptMm, 25 * kIptMm, 20 * kIptMm);
    const int side = IptFaceAt(block, 20 * kIptMm, 25 * kIptMm, 10 * kIptMm);
    ASSERT_NE(top, 0);
    ASSERT_NE(side, 0);
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst);
        ComPtr<HostFeature> f;
        const RecomputeResult r =
            RunAt(3, {SelOf(topFirst ? std::vector<int>{top, side} : std::vector<int>{side, top}, block_.Get())},
                  std::addressof(f));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        const int wire = f->ResultBody();
        EXPECT_EQ(IptEdges(wire).size(), 2u);
        EXPECT_EQ(IptVertexPoints(wire).size(), 3u);
        const int point = IptVertexAt(wire, 20 * kIptMm, kIptCrossY * kIptMm, 20 * kIptMm);
        ASSERT_NE(point, 0);
        const std::vector<std::uint8_t> path = EntityPathBytes(point, wire, doc_->Domain());
        // named once, as a face point
        EXPECT_TRUE(IptPathHoldsKind(path, 1));
    }
}
