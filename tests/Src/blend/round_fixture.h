// A named 40 x 30 x 10 block made by the extruded protrusion, and round
// features built on it as a host builds them.
#pragma once

#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <featsvc/fs_helpers.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include "blend/Rounds.h"
#include "frame/ComServer.h"
#include "frame/MonikerTable.h"
#include "test_numbers.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace roundfx {

using namespace tbhost;


// Wraps the kernel queries that hand back a count and an allocated array. The array is copied into
// the vector before it is freed, so the caller has nothing to release. A failed query and an
// entity with nothing to list both come back as an empty vector.
inline std::vector<int> Ask(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// Evaluates the curve at the middle of the edge's parameter interval. On the block's straight
// edges that is the midpoint: the edge from (40, 0, 0) to (40, 0, 10) gives (40, 0, 5), the point
// the tests pass to EdgeAt.
inline GM_vector_t EdgeMiddle(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t t{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &t);
    GM_vector_t p{};
    GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
    return p;
}

// The edge whose middle is nearest the point.
inline int EdgeAt(int body, double x, double y, double z) {
    // There is no distance limit, so a body with edges gives its closest one even for a point far
    // off; 0 comes back only when no edge is listed. On a tie the edge listed first wins.
    int best = 0;
    double bestD = 1e300;
    for (int e : Ask(GM_BODY_ask_edges, body)) {
        const GM_vector_t p = EdgeMiddle(e);
        const double d = std::hypot(p.coord[0] - x, p.coord[1] - y, p.coord[2] - z);
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best;
}

// Unlike EdgeAt, this wants a match within 1e-6 and returns 0 when no vertex lies there.
inline int VertexAt(int body, double x, double y, double z) {
    for (int v : Ask(GM_BODY_ask_vertices, body)) {
        tagGPosition p{};
        FsAskVertexPosition(v, &p);
        if (std::hypot(p.x - x, p.y - y, p.z - z) < 1e-6) return v;
    }
    return 0;
}

inline ComPtr<IUnknown> NewMonikerTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, t.AsOut()), S_OK);
    return t;
}

struct RoundSet {
    // Lets a test write a set as {{edges}, kind, radius}. The tests use kind 1.0 for a constant
    // radius and 2.0 for a variable one, and expect 3.0 to be refused with error 504.
    RoundSet(std::vector<int> e, double k, double r) : entities(std::move(e)), kind(k), radius(r) {}
    std::vector<int> entities;
    std::vector<std::uint8_t> path;  // a stored path instead of the entities when not empty
    double kind = 1.0;
    double radius = 2.0;
    bool radiusAbsent = false;
};

struct RoundInputs {
    RoundInputs() = default;
    RoundInputs(std::vector<RoundSet> s) : sets(std::move(s)) {}
    std::vector<RoundSet> sets;
    std::vector<double> pointRadii;
    // Letters given as character codes, such as 65 for A.
    std::vector<double> options;
    std::vector<std::vector<int>> vertexLists;
    // One flat list, passed on unchanged. The tests give six numbers for one vertex list; stopping
    // after four is expected to fail with 503.
    std::vector<double> setbackValues;
    int version = 13;
    int kindCount = -1;  // -1: one per set
};

class RoundScenario : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to get a fresh document and block for each case.
    // Tags taken from the earlier block must then be looked up again; values_ and selections_ keep
    // growing, as nothing clears them.
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        base_ = Block(10.0);
        RecomputeResult r = doc_->Recompute(base_.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
    }

    ComPtr<HostFeature> Block(double height) {
        profile_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // The four lines join end to end into a closed 40 x 30 loop, which at height 10 gives the
        // volume of 12000 the tests measure against.
        profile_->Line({0, 0, 0}, {40, 0, 0});
        profile_->Line({40, 0, 0}, {40, 30, 0});
        profile_->Line({40, 30, 0}, {0, 30, 0});
        profile_->Line({0, 30, 0}, {0, 0, 0});
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile_.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, height);
        height_ = args->ValueAt(6);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        return f;
    }

    // Only sets the feature up; the part changes when the test passes the result to Recompute.
    // Lists 2, 3 and 4 run in parallel, one entry per set.
    ComPtr<HostFeature> Round(const RoundInputs& in) {
        auto f = doc_->AddFeature("Round", 10, in.version);
        table_ = NewMonikerTable();
        f->SetMonikerTable(table_.Get());
        auto args = std::make_unique<ArgTable>(13);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(base_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> sets, kinds, radii;
        for (const RoundSet& s : in.sets) {
            auto sel = doc_->AddSelection(s.entities);
            if (!s.path.empty()) sel->SetPath(s.path);
            selections_.push_back(sel);
            sets.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
            kinds.push_back(ValueRef(s.kind));
            // An absent radius still takes its place in the list, as a null reference, so the
            // later radii stay lined up with their sets.
            radii.push_back(s.radiusAbsent ? ArgTable::Ref{nullptr, IJValue::iid, 0} : ValueRef(s.radius));
        }
        // Makes the list of kinds disagree with the sets on purpose: a count of 2 with one set
        // adds a second kind of 1.0, and a smaller count cuts the list.
        if (in.kindCount >= 0) kinds.resize(static_cast<size_t>(in.kindCount), ValueRef(1.0));
        args->List(2, sets);
        args->List(3, kinds);
        args->List(4, radii);
        std::vector<ArgTable::Ref> pr, opts, lists, values;
        for (double v : in.pointRadii) pr.push_back(ValueRef(v));
        for (double v : in.options) opts.push_back(ValueRef(v));
        for (const auto& l : in.vertexLists) {
            auto sel = doc_->AddSelection(l);
            selections_.push_back(sel);
            lists.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
        }
        for (double v : in.setbackValues) values.push_back(ValueRef(v));
        args->List(5, {});
        args->List(6, pr);
        args->List(7, opts);
        args->List(8, lists);
        args->List(9, values);
        f->SetRecompute("JMRoundFunction", std::move(args));
        return f;
    }

    ArgTable::Ref ValueRef(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> profile_;
    ComPtr<HostFeature> base_;
    IJValue* height_ = nullptr;  // the block's height (owned by its inputs)
    ComPtr<IUnknown> table_;
    std::vector<ComPtr<HostSelection>> selections_;
    // Filled in the order ValueRef is called: kind then radius for each set, then the point radii,
    // options and setbacks. In a test's first round values_[1] is therefore the first set's
    // radius, which the regeneration test changes; an absent radius adds no entry.
    std::vector<ComPtr<HostValue>> values_;
};

}  // namespace roundfx
