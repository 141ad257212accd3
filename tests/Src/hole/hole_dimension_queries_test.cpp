// The dimensions that drive a hole's data, found among the relations that
// compute it, and the size of the hole circle in a hole's profile.
#include "hole/HoleDimensionQueries.h"

#include <host/hole_data.h>
#include <host/host.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// One per output pointer of JMGetDimensionsFromHoleData. A whole dimension relation has one
// argument more, 12, because the hole data itself comes first.
constexpr int kDimensionCount = 11;

// A relation of the function over the hole data and `count - 1` values.
ComPtr<HostRelation> RelationOver(const std::string& function, IUnknown* data, int count,
                                  std::vector<ComPtr<HostValue>>* values) {
    // The hole data is argument 0 and the values follow. With count 12 and an empty vector,
    // values[i] holds the number i + 1 and is argument i + 1. The caller's vector keeps a
    // reference to each value, so a test can later compare returned pointers with it.
    std::vector<IUnknown*> arguments{data};
    for (int i = 1; i < count; ++i) {
        values->push_back(ComMake<HostValue>(double(i)));
        arguments.push_back(static_cast<IJValue*>(values->back().Get()));
    }
    return ComMake<HostRelation>(function, arguments);
}

// Collects the eleven outputs of one query and owns the references that come back. Call Ask once
// per object: a second call would overwrite the pointers without releasing them. A copy would
// release them twice.
struct DimensionOutputs {
    std::array<IUnknown*, kDimensionCount> out{};
    HRESULT Ask(IUnknown* data) {
        // The array's own address can be neither null nor a host object, so each slot shows
        // whether it was left alone, cleared or filled.
        out.fill(reinterpret_cast<IUnknown*>(&out));   // a marker: written or not
        return JMGetDimensionsFromHoleData(data, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                                           &out[7], &out[8], &out[9], &out[10]);
    }
    ~DimensionOutputs() {
        // The marker is not a COM object, so calling Release through it would be undefined. Only
        // real results are released.
        for (IUnknown* p : out)
            if (p && p != reinterpret_cast<IUnknown*>(&out)) p->Release();
    }
};

// The thread relation comes first and has the same 12 arguments with equal numbers, so neither
// position nor count picks out the right relation. Comparing pointers rather than numbers shows
// which relation the outputs came from.
TEST(HoleDimensionQueries, TheDimensionRelationGivesItsElevenDimensions) {
    auto data = ComMake<HostHoleData>();
    std::vector<ComPtr<HostValue>> otherValues, values;
    data->relations.push_back(ComPtr<IUnknown>(
        static_cast<IJRelationArguments*>(RelationOver("JMThreadParamsToHoleDataUpdateFunc", data->GetUnknown(), 12,
                                                        &otherValues).Get())));
    auto dims = RelationOver("JMDimToHoleDataUpdateFunc", data->GetUnknown(), 12, &values);
    data->relations.push_back(ComPtr<IUnknown>(static_cast<IJRelationArguments*>(dims.Get())));
    DimensionOutputs d;
    ASSERT_EQ(d.Ask(data->GetUnknown()), S_OK);
    for (int i = 0; i < kDimensionCount; ++i)
        EXPECT_EQ(d.out[i], static_cast<IJValue*>(values[i].Get())) << "dimension " << i + 1;
}

TEST(HoleDimensionQueries, WithoutAWholeDimensionRelationNothingIsFound) {
    struct RelationCase {
        const char* what;
        const char* function;
        int count;
    };
    // The count includes the hole data, so 5 means four values. The prefix case has the full 12
    // arguments, which leaves the name as the only reason to reject it.
    const std::vector<RelationCase> cases = {
        {"no relations", nullptr, 0},
        {"another relation", "JMThreadParamsToHoleDataUpdateFunc", 12},
        {"a prefix of the name", "JMDimToHoleData", 12},
        {"the dimension relation with 5 arguments", "JMDimToHoleDataUpdateFunc", 5},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = ComMake<HostHoleData>();
        std::vector<ComPtr<HostValue>> values;
        if (c.function)
            data->relations.push_back(ComPtr<IUnknown>(static_cast<IJRelationArguments*>(
                RelationOver(c.function, data->GetUnknown(), c.count, &values).Get())));
        DimensionOutputs d;
        EXPECT_EQ(d.Ask(data->GetUnknown()), S_FALSE);
        for (int i = 0; i < kDimensionCount; ++i) {
            // When nothing is found, outputs 0 to 5 are set to null while 6 to 10 keep what the
            // caller put there.
            if (i < 6) {
                EXPECT_EQ(d.out[i], nullptr) << i;
            } else {
                EXPECT_EQ(d.out[i], reinterpret_cast<IUnknown*>(&d.out)) << i;   // untouched
            }
        }
    }
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    auto data = ComMake<HostHoleData>();
    EXPECT_EQ(JMGetDimensionsFromHoleData(nullptr, &a, &b, &a, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr),
              E_INVALIDARG);
    // The data object is valid here, so the null third output alone causes the refusal.
    EXPECT_EQ(JMGetDimensionsFromHoleData(data->GetUnknown(), &a, &b, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    // Null outputs beyond the third are passed over.
    std::vector<ComPtr<HostValue>> values;
    data->relations.push_back(ComPtr<IUnknown>(static_cast<IJRelationArguments*>(
        RelationOver("JMDimToHoleDataUpdateFunc", data->GetUnknown(), 12, &values).Get())));
    IUnknown* c = nullptr;
    ASSERT_EQ(JMGetDimensionsFromHoleData(data->GetUnknown(), &a, &b, &c, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(c, static_cast<IJValue*>(values[2].Get()));
    // These pointers are not held by a DimensionOutputs, so the references are given back by hand.
    for (IUnknown* p : {a, b, c}) p->Release();
}

TEST(HoleDimensionQueries, TheProfileCircleGivesItsFirstOrSecondDiameter) {
    auto circle = ComMake<HostProfileCircle>();
    // The five numbers all differ, so reading a wrong slot would show. Selector 0 is expected to
    // give the third, 0.008, and selector 1 the fourth, 0.012.
    const double record[5] = {0.01, 0.02, 0.008, 0.012, 0.0};
    circle->SetCircleRecord(record);
    auto member = ComMake<HostContext>();
    auto other = ComMake<HostValue>(1.0);
    // A plain value sits ahead of the circle, so the search has to pass over members that are not
    // circles.
    member->members.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(other.Get())));
    member->members.push_back(ComPtr<IUnknown>(static_cast<IJProfileCircle*>(circle.Get())));
    auto profile = ComMake<HostContext>();
    profile->members.push_back(ComPtr<IUnknown>(static_cast<IJFeatureContext*>(member.Get())));
    IUnknown* p = static_cast<IJFeatureContext*>(profile.Get());
    double size = -1;
    EXPECT_EQ(JMGetHoleDiameterFromProfile(p, 0, &size), S_OK);
    EXPECT_EQ(size, 0.008);
    EXPECT_EQ(JMGetHoleDiameterFromProfile(p, 1, &size), S_OK);
    EXPECT_EQ(size, 0.012);
    // A member without a hole circle, a profile without members: 0.
    member->members.pop_back();
    // The size still holds 0.012 from the call before, so reading 0.0 proves that the output was
    // written.
    EXPECT_EQ(JMGetHoleDiameterFromProfile(p, 0, &size), S_OK);
    EXPECT_EQ(size, 0.0);
    auto empty = ComMake<HostContext>();
    // Reset, because the 0.0 left by the previous call would hide an output that was not written.
    size = -1;
    EXPECT_EQ(JMGetHoleDiameterFromProfile(static_cast<IJFeatureContext*>(empty.Get()), 0, &size), S_OK);
    EXPECT_EQ(size, 0.0);
    // Not a context: E_FAIL; no profile: E_INVALIDARG.
    EXPECT_EQ(JMGetHoleDiameterFromProfile(static_cast<IJValue*>(other.Get()), 0, &size), E_FAIL);
    EXPECT_EQ(JMGetHoleDiameterFromProfile(nullptr, 0, &size), E_INVALIDARG);
}

}  // namespace
