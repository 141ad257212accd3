// A small host scene for the helical features: a spring's circle profile
// beside the z axis, a rod to thread, and the 22 inputs of a helix feature.
#pragma once

#include <gtest/gtest.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "body_checks.h"
#include "test_numbers.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

namespace helixkit {

using namespace tbhost;


// The inputs of one helix feature (an unset optional is absent).
struct HelixInputs {
    int startCode = 29;
    int extent = 13;
    double pitch = 5.0;
    double turns = 4.0;
    int direction = 2;  // 2 right-handed, 1 left-handed
    std::optional<double> taperAngle, taperSense, endPitch, ratio, startRadius, endRadius, accuracy;
    ComPtr<IUnknown> from, to;
    IID fromIid{}, toIid{};
    tagGPosition axisStart{0, 0, 0};
    tagGPosition axisEnd{0, 0, 20};
    ComPtr<HostBodyOwner> target;  // the part's own target owner when unset

    // From-to between two reference planes.
    void BetweenPlanes(IJRefPlane* fromPlane, IJRefPlane* toPlane) {
        extent = 15;
        from = ComPtr<IUnknown>(fromPlane);
        fromIid = IJRefPlane::iid;
        to = ComPtr<IUnknown>(toPlane);
        toIid = IJRefPlane::iid;
    }
};

class HelixScene : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A circle of radius a centred (rc, 0, z0) in the plane y = 0.
    ComPtr<HostProfile> Circle(double a, double rc, double z0 = 0.0) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Arc({rc + a, 0, z0}, {rc - a, 0, z0}, {rc, 0, z0});
        p->Arc({rc - a, 0, z0}, {rc + a, 0, z0}, {rc, 0, z0});
        return p;
    }
    // The same circle as one closed edge (an arc whose ends meet).
    ComPtr<HostProfile> WholeCircle(double a, double rc, double z0 = 0.0) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Arc({rc + a, 0, z0}, {rc + a, 0, z0}, {rc, 0, z0});
        return p;
    }
    // A closed polygon in the plane y = 0 through (x, z) points.
    ComPtr<HostProfile> Polygon(const std::vector<std::pair<double, double>>& xz) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        for (std::size_t i = 0; i < xz.size(); ++i) {
            const auto& a = xz[i];
            const auto& b = xz[(i + 1) % xz.size()];
            p->Line({a.first, 0, a.second}, {b.first, 0, b.second});
        }
        return p;
    }

    ComPtr<HostFeature> Helix(const char* function, bool withTarget, std::vector<ComPtr<HostProfile>> profiles,
                              const HelixInputs& in, int version = 5) {
        auto f = doc_->AddFeature(function, 60, version);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = in.target ? in.target : doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        auto axis = doc_->AddSegment(in.axisStart, in.axisEnd);
        args->Set(2, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        args->Value(3, in.startCode);
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(4, refs);
        args->Value(5, in.extent);
        args->Value(7, in.pitch).Value(8, in.turns).Value(9, in.direction);
        if (in.from) args->Set(10, in.from.Get(), in.fromIid);
        if (in.to) args->Set(11, in.to.Get(), in.toIid);
        auto opt = [&](int i, const std::optional<double>& v) {
            if (v) args->Value(i, *v);
        };
        opt(12, in.taperAngle);
        opt(13, in.taperSense);
        opt(14, in.endPitch);
        opt(15, in.ratio);
        opt(16, in.startRadius);
        opt(17, in.endRadius);
        opt(18, in.accuracy);
        f->SetRecompute(function, std::move(args));
        return f;
    }

    // A rod of radius R and height h about the z axis (a first feature).
    void Rod(double radius, double height) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc({radius, 0, 0}, {-radius, 0, 0}, {0, 0, 0});
        p->Arc({-radius, 0, 0}, {radius, 0, 0}, {0, 0, 0});
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, height);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(BodyVolume(Body()), kPi * radius * radius * height, 1e-6);
    }

    int Body() const { return doc_->Part()->Body(); }

    // The part as a failed recompute must leave it: the body, its volume,
    // its faces' names and the bodies of the partition.
    struct PartState {
        int body = 0;
        double volume = 0;
        std::vector<std::vector<int>> names;
        std::vector<int> bodies;
    };
    PartState State() const {
        const int body = Body();
        return {body, BodyVolume(body), SortedFaceNames(body), PartitionBodies(doc_->Partition())};
    }
    void ExpectUnchanged(const PartState& was) const {
        EXPECT_EQ(Body(), was.body);
        EXPECT_NEAR(BodyVolume(was.body), was.volume, 1e-9);
        EXPECT_EQ(SortedFaceNames(was.body), was.names);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), was.bodies);
    }
    // A spring boss on a rod 10 across and 40 high that must be refused:
    // the recompute fails with the feature error and leaves the rod as it
    // was, still valid.
    void ExpectSpringOnRodRefused(const HelixInputs& in, int featureError) {
        Rod(10, 40);
        const PartState was = State();
        auto f = Helix("JMHelixProtrusionFunction", true, {Circle(1, 10)}, in);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, featureError);
        ExpectUnchanged(was);
        EXPECT_TRUE(KernelBodyValid(was.body));
    }

    ComPtr<HostDocument> doc_;
};

}  // namespace helixkit
