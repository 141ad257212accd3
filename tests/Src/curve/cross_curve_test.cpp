// The cross curve through the relationship engine and the host stand-ins: a
// quarter arc and a sloping line on two planes at right angles, sets that do
// not meet, empty sets.
#include <gtest/gtest.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "curve/CrossCurve.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kXcvMm = 1e-3;

std::vector<int> XcvEdges(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// 40 * integral over [0, pi/2] of sqrt(1 + sin^2 / 4), by Simpson's rule.
double XcvClosedFormLength() {
    const int n = 2000;
    const double h = (kPi / 2) / n;
    double s = 0;
    for (int i = 0; i <= n; ++i) {
        const double f = std::sqrt(1 + 0.25 * std::sin(i * h) * std::sin(i * h));
        s += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    return 40 * kXcvMm * s * h / 3;
}

class XcvFeature : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    // The quarter arc of radius 40 about the origin in z = 0.
    ComPtr<HostProfile> Arc() {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Arc({40 * kXcvMm, 0, 0}, {0, 40 * kXcvMm, 0}, {0, 0, 0});
        return p;
    }
    // A line in the plane y = y0 (a sketch on that plane).
    ComPtr<HostProfile> Line(tagGPosition a, tagGPosition b, double y0 = 0) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, y0, 0}, {0, 1, 0}, {1, 0, 0}));
        p->Line(a, b);
        return p;
    }
    ComPtr<HostFeature> Cross(const std::vector<HostProfile*>& set1, const std::vector<HostProfile*>& set2,
                              int version = 1) {
        auto f = doc_->AddFeature("JMCrossCurveAssocFunc", 1, version);
        auto args = std::make_unique<ArgTable>(5);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> a, b;
        for (HostProfile* p : set1) a.push_back({static_cast<IJProfile*>(p), IJProfile::iid, 0});
        for (HostProfile* p : set2) b.push_back({static_cast<IJProfile*>(p), IJProfile::iid, 0});
        args->List(2, a);
        args->List(3, b);
        f->SetRecompute("JMCrossCurveAssocFunc", std::move(args));
        return f;
    }
    ComPtr<HostDocument> doc_;
};

}  // namespace

TEST_F(XcvFeature, ArcAndSlopingLineGiveOneEdgeOfTheClosedFormLength) {
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        auto arc = Arc();
        auto line = Line({0, 0, 10 * kXcvMm}, {50 * kXcvMm, 0, 35 * kXcvMm});
        auto f = Cross({arc.Get()}, {line.Get()}, version);
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        ASSERT_NE(r.resultEntity, 0);
        const auto edges = XcvEdges(r.resultEntity);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_NEAR(TopolAmount(edges[0]), XcvClosedFormLength(), 1e-9);
        EXPECT_NEAR(TopolAmount(edges[0]), 66.591672 * kXcvMm, 1e-9);
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(edges[0], v);
        for (int vertex : v) EXPECT_TRUE(NmIsNamed(vertex));
        EXPECT_TRUE(NmIsNamed(edges[0]));
        // Nothing but the wire is left: the swept sheets and named wires are gone.
        auto after = PartitionBodies(doc_->Partition());
        EXPECT_EQ(after.size(), before.size() + 1);
    }
}

TEST_F(XcvFeature, SetsThatDoNotMeetOrAreEmptyFail) {
    auto arc = Arc();
    auto far = Line({100 * kXcvMm, 0, 0}, {200 * kXcvMm, 0, 0});
    // The same line drawn on a plane parallel to the arc's: both sweep along z.
    auto flat = doc_->AddProfile(MakePlaneRecord({0, 0, 0.01}, {0, 0, 1}, {1, 0, 0}));
    flat->Line({0.1, 0, 0.01}, {0.2, 0, 0.01});
    auto empty = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    struct Case {
        const char* what;
        std::vector<HostProfile*> a, b;
        int error;
    };
    const Case cases[] = {
        {"parallel sketch planes", {arc.Get()}, {flat.Get()}, 387},
        {"first set empty", {}, {far.Get()}, 385},
        {"second set empty", {arc.Get()}, {}, 386},
        {"a profile without elements", {empty.Get()}, {far.Get()}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = PartitionBodies(doc_->Partition());
        auto f = Cross(c.a, c.b);
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
    }
}

// Each set is swept 250 m to either side of its sketch plane: the arc drawn
// 240 m along the line's plane normal still meets the line's sheet (the
// whole quarter, the closed-form length); at 260 m it is beyond the sheet.
TEST_F(XcvFeature, ArcFarAlongTheOtherSetsNormalMeetsItsSheetUpTo250Metres) {
    for (const double away : {240.0, 260.0}) {
        SCOPED_TRACE(away);
        auto arc = doc_->AddProfile(MakePlaneRecord({0, away, 0}, {0, 0, 1}, {1, 0, 0}));
        arc->Arc({40 * kXcvMm, away, 0}, {0, away + 40 * kXcvMm, 0}, {0, away, 0});
        auto line = Line({0, 0, 10 * kXcvMm}, {50 * kXcvMm, 0, 35 * kXcvMm});
        const auto before = PartitionBodies(doc_->Partition());
        const RecomputeResult r = doc_->Recompute(Cross({arc.Get()}, {line.Get()}).Get());
        if (away < 250) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            const auto edges = XcvEdges(r.resultEntity);
            ASSERT_EQ(edges.size(), 1u);
            EXPECT_NEAR(TopolAmount(edges[0]), XcvClosedFormLength(), 1e-8);
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 387);
            EXPECT_EQ(PartitionBodies(doc_->Partition()), before);
        }
    }
}

namespace {

// 40 * integral over [0, pi/2] of sqrt(1 + k^2 sin^2), by Simpson's rule:
// the arc's prism cut by the sheet z = z0 + k x.
double XcvLengthForSlope(double k) {
    const int n = 2000;
    const double h = (kPi / 2) / n;
    double s = 0;
    for (int i = 0; i <= n; ++i) {
        const double f = std::sqrt(1 + k * k * std::sin(i * h) * std::sin(i * h));
        s += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
    }
    return 40 * kXcvMm * s * h / 3;
}

bool XcvHolds(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

}  // namespace

// Version 0 names the edge by the two lateral faces' ids only; from
// version 1 the 1-based index of the curve within its face pair comes
// first. The same two profiles give the same two ids at both versions.
TEST_F(XcvFeature, NamesCarryTheCurveIndexFromVersion1) {
    auto arc = Arc();
    auto line = Line({0, 0, 10 * kXcvMm}, {50 * kXcvMm, 0, 35 * kXcvMm});
    std::vector<std::vector<std::uint8_t>> paths;
    for (int version : {1, 0}) {
        const RecomputeResult r = doc_->Recompute(Cross({arc.Get()}, {line.Get()}, version).Get());
        ASSERT_EQ(r.status, S_OK);
        const auto edges = XcvEdges(r.resultEntity);
        ASSERT_EQ(edges.size(), 1u);
        paths.push_back(EntityPathBytes(edges[0], r.resultEntity, doc_->Domain()));
        ASSERT_FALSE(paths.back().empty());
    }
    // the index element (1) and the two id elements after it
    const std::vector<std::uint8_t> index{0x01, 1, 0, 0, 0};
    const auto at = std::search(paths[0].begin(), paths[0].end(), index.begin(), index.end());
    ASSERT_NE(at, paths[0].end());
    ASSERT_GE(paths[0].end() - at, 15);
    const std::vector<std::uint8_t> ids(at + 5, at + 15);
    EXPECT_EQ(ids[0], 0x01);
    EXPECT_EQ(ids[5], 0x01);
    std::vector<std::uint8_t> indexed = index;
    indexed.insert(indexed.end(), ids.begin(), ids.end());
    EXPECT_TRUE(XcvHolds(paths[1], ids));
    EXPECT_FALSE(XcvHolds(paths[1], indexed));
}

// A stored path to the cross curve finds its edge again after the line's
// end moves from (50, 0, 35) to (50, 0, 45): the sheet z = 10 + 0.7 x.
TEST_F(XcvFeature, PathToTheCurveFollowsTheLinesEnd) {
    auto arc = Arc();
    auto line = Line({0, 0, 10 * kXcvMm}, {50 * kXcvMm, 0, 35 * kXcvMm});
    auto f = Cross({arc.Get()}, {line.Get()});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const auto edges = XcvEdges(r.resultEntity);
    ASSERT_EQ(edges.size(), 1u);
    const std::vector<std::uint8_t> path = EntityPathBytes(edges[0], r.resultEntity, doc_->Domain());
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(line->Reshape(line->LastKey(), {0, 0, 10 * kXcvMm}, {50 * kXcvMm, 0, 45 * kXcvMm}));
    r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK);
    const std::vector<int> found = ResolveStoredPath(path, r.resultEntity);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(TopolAmount(found[0]), XcvLengthForSlope(0.7), 1e-9);
    EXPECT_NEAR(XcvLengthForSlope(0.5), XcvClosedFormLength(), 1e-12);
}
