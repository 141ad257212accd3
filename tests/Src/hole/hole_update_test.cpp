// The hole's dimension relation: the values of the edited dimensions copied
// into the hole data object, called through the relationship engine as the
// host calls it; the 2-D circle relation, the counterbore query and the
// retired extrude and revolve entries.
#include <gtest/gtest.h>

#include <coreutil/errors.h>
#include <host/hole_data.h>
#include <host/host.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hole/HoleFeature.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kDimInputs = 12;

class HoleDimUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        data_ = ComMake<HostHoleData>();
        data_->values.treatment = 2;
        data_->values.taperDimensionB = 4.0;
    }
    // Calls the relation with input 0 the hole data and the given values
    // (each marked modified).
    HRESULT Call(const std::vector<std::pair<int, double>>& values, int count = kDimInputs) {
        ArgTable args(count);
        args.Set(0, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
        for (const auto& [index, value] : values) args.Value(index, value, AssocArgModified);
        data_->calls.clear();
        auto out = ComMake<HostOutput>();
        return args.Call("JMDimToHoleDataUpdateFunc", out.Get());
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostHoleData> data_;
};

TEST_F(HoleDimUpdateTest, CountAndNothingModified) {
    for (int count : {11, 13}) {
        JLogCapture log;
        EXPECT_EQ(Call({}, count), E_INVALIDARG);
        bool reported = false;
        for (const auto& e : log.Entries())
            reported = reported || e.message == "Wrong number of inputs to JMDimToHoleDataUpdateFunc!";
        EXPECT_TRUE(reported) << count;
    }
    ArgTable args(kDimInputs);
    args.Set(0, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
    args.Value(9, 0.01);  // not modified
    auto out = ComMake<HostOutput>();
    EXPECT_EQ(args.Call("JMDimToHoleDataUpdateFunc", out.Get()), S_OK);
    EXPECT_TRUE(data_->calls.empty());
}

TEST_F(HoleDimUpdateTest, ValuesReachTheHoleDataInItsUnits) {
    // Angles in degrees, the thread length in table units.
    ASSERT_EQ(Call({{2, kPi / 2}, {7, kPi / 3}, {8, 0.01}, {9, 0.008}, {10, 0.013}, {1, 0.004}}), S_OK);
    const HostHoleData::Values& v = data_->values;
    EXPECT_NEAR(v.countersinkAngle, 90.0, 1e-12);
    EXPECT_NEAR(v.bottomAngle, 60.0, 1e-12);
    EXPECT_NEAR(v.thread.length, 10.0, 1e-12);
    EXPECT_EQ(v.holeDiameter, 0.008);
    EXPECT_EQ(v.counterboreDiameter, 0.013);
    EXPECT_EQ(v.countersinkDiameter, 0.013);
    EXPECT_EQ(v.counterboreDepth, 0.004);
    EXPECT_EQ(v.secondDepth, 0.004);
    data_->values.unitSystem = 0;
    ASSERT_EQ(Call({{8, 0.01}}), S_OK);
    EXPECT_NEAR(data_->values.thread.length, 0.3937007874015747, 1e-15);
    data_->values.thread.fullLength = 1;
    ASSERT_EQ(Call({{8, 0.05}}), S_OK);
    EXPECT_NEAR(data_->values.thread.length, 0.3937007874015747, 1e-15);
}

TEST_F(HoleDimUpdateTest, TaperByMethod) {
    struct Row {
        int method;
        std::vector<std::pair<int, double>> inputs;
        double taperValue, bottomAngle;
    };
    const std::vector<Row> rows = {
        {3, {{5, 1.0}, {6, 16.0}}, 0.0625, 0.0},
        {3, {{5, 1.0}, {6, 0.0}}, 0.0, 0.0},
        {1, {{3, 2.0 * kDeg}, {4, 0.05}}, 0.05, 0.0},  // input 4 is written last
        {0, {{4, 0.125}}, 0.125, 0.0},
        // A method with no taper inputs of its own still copies the rest.
        {2, {{4, 0.125}, {7, kPi / 2}}, 0.0, 90.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        SetUp();
        data_->values.taperMethod = r.method;
        ASSERT_EQ(Call(r.inputs), S_OK);
        EXPECT_NEAR(data_->values.taperValue, r.taperValue, 1e-15);
        EXPECT_NEAR(data_->values.bottomAngle, r.bottomAngle, 1e-12);
    }
}

TEST_F(HoleDimUpdateTest, DepthByItsDimensionKind) {
    data_->values.depthDimensionKind = 5;
    ArgTable args(kDimInputs);
    args.Set(0, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
    auto d = doc_->AddDirectedDistance(0.025, tagGUnitVector{0, 0, -1});
    args.Set(11, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid, AssocArgModified);
    auto out = ComMake<HostOutput>();
    ASSERT_EQ(args.Call("JMDimToHoleDataUpdateFunc", out.Get()), S_OK);
    EXPECT_EQ(data_->values.holeDepth, 0.025);
    data_->values.depthDimensionKind = 3;
    ASSERT_EQ(Call({{11, 0.03}}), S_OK);
    EXPECT_EQ(data_->values.holeDepth, 0.03);
    data_->values.depthDimensionKind = 7;  // another kind writes nothing
    ASSERT_EQ(Call({{11, 0.04}}), S_OK);
    EXPECT_EQ(data_->values.holeDepth, 0.03);
}

TEST_F(HoleDimUpdateTest, RetiredEntriesFail) {
    ArgTable args(4);
    auto out = ComMake<HostOutput>();
    EXPECT_EQ(args.Call("JMExtrudeFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(args.Call("JMRevolveFunction", out.Get()), JM_E_RECOMPUTE_FAILED);
}

// The hole's 2-D circle in its profile: the diameters the sketch shows,
// written only when they change.
class Hole2dUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        data_ = ComMake<HostHoleData>();
        circle_ = ComMake<HostProfileCircle>();
        for (int i = 0; i < 5; ++i) circle_->record[i] = 0.5 + i;
    }
    HRESULT Call2d(int count = 2, std::uint32_t flags = AssocArgModified) {
        ArgTable args(count);
        args.Set(0, static_cast<IJProfileCircle*>(circle_.Get()), IJProfileCircle::iid, flags);
        if (count > 1) args.Set(1, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
        out_ = ComMake<HostOutput>();
        return args.Call("JMHoleDataToHole2dUpdateFunc", out_.Get());
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostHoleData> data_;
    ComPtr<HostProfileCircle> circle_;
    ComPtr<HostOutput> out_;
};

TEST_F(Hole2dUpdateTest, PlainCounterboreAndThreadedCircles) {
    data_->values.holeDiameter = 0.010;
    ASSERT_EQ(Call2d(), S_OK);
    const double plain[5] = {0.5, 1.5, 0.010, -1.0, -1.0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(circle_->record[i], plain[i]) << i;
    EXPECT_EQ(out_->Records().size(), 1u);
    // The same values again: nothing written, no output recorded.
    ASSERT_EQ(Call2d(), S_OK);
    EXPECT_TRUE(out_->Records().empty());

    data_->values.holeType = 2;
    data_->values.counterboreDiameter = 0.011;
    ASSERT_EQ(Call2d(), S_OK);
    EXPECT_EQ(circle_->record[4], 0.011);

    // A tapped metric hole is drawn at its thread's value1 (millimetres in
    // the table), its own diameter kept beside it; an undetermined thread
    // is resolved first.
    data_->values.holeType = 1;
    data_->values.countersinkDiameter = 0.013;
    data_->values.treatment = 1;
    data_->values.thread.thread.value1 = 8.5;
    data_->values.thread.thread.valueSelector = 2;
    ASSERT_EQ(Call2d(), S_OK);
    EXPECT_NEAR(circle_->record[2], 0.0085, 1e-15);
    EXPECT_EQ(circle_->record[3], 0.010);
    EXPECT_EQ(circle_->record[4], 0.013);
    bool resolved = false;
    for (const auto& c : data_->calls) resolved = resolved || c == "ResolveThreadData";
    EXPECT_TRUE(resolved);
}

TEST_F(Hole2dUpdateTest, CountInputsAndNothingModified) {
    for (int count : {1, 3}) EXPECT_EQ(Call2d(count), E_INVALIDARG) << count;
    // Nothing modified: the circle stays as it was.
    data_->values.holeDiameter = 0.010;
    EXPECT_EQ(Call2d(2, 0), S_OK);
    EXPECT_EQ(circle_->record[2], 2.5);
    // The hole data in the circle's place is refused.
    ArgTable args(2);
    args.Set(0, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid, AssocArgModified);
    args.Set(1, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
    auto out = ComMake<HostOutput>();
    EXPECT_EQ(args.Call("JMHoleDataToHole2dUpdateFunc", out.Get()), JM_E_RECOMPUTE_FAILED);
}

// The counterbore query answers from the one hole data object among the
// feature's relation inputs.
TEST_F(Hole2dUpdateTest, CounterboreQueryReadsTheFeaturesHoleData) {
    auto feature = doc_->AddFeature("JMHoleFunction", 1, 8);
    auto args = std::make_unique<ArgTable>(4);
    args->Set(0, static_cast<IJBodyFeature*>(feature.Get()), IJBodyFeature::iid);
    args->Set(3, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
    feature->SetRecompute("JMHoleFunction", std::move(args));
    int id = 0;
    ASSERT_EQ(feature->GetNamingId(&id), S_OK);
    const struct {
        int type, expected;
    } rows[] = {{2, 0}, {0, 1}, {1, 1}, {3, 1}};
    for (const auto& r : rows) {
        data_->values.holeType = r.type;
        EXPECT_EQ(JMIsCounterBoreHole(id, doc_->Domain()), r.expected) << r.type;
    }
    data_->values.holeType = 2;
    EXPECT_EQ(JMIsCounterBoreHole(id + 1000, doc_->Domain()), 1);
    EXPECT_EQ(JMIsCounterBoreHole(id, nullptr), 1);
}

}  // namespace
