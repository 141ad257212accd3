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

#include "body_checks.h"
#include "curve/IntersectPoint.h"
#include "curve/ProjectionFeatures.h"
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
