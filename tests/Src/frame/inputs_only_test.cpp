// The inputs of a recompute function without a bracket: its own status on a
// count mismatch, flags of single and list inputs, the output record of
// input 0 and interfaces held until the end.
#include "frame/InputsOnly.h"

#include <coreutil/errors.h>
#include <host/host.h>
#include <gtest/gtest.h>

using namespace tb::frame;
using namespace tbhost;

namespace {

// The framework builds a new fixture for each test, so no flags or records carry over. Members
// initialise in declaration order, so doc must stay ahead of feature and value, which are made
// through it.
struct InputsOnlyTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("Relay", 1, 1);
    ComPtr<HostValue> value = doc->AddValue(2.5);
    ComPtr<HostOutput> output = ComMake<HostOutput>();
};

TEST_F(InputsOnlyTest, CountMismatchReportsAndGivesTheFunctionsOwnStatus) {
    ArgTable args(4);
    // Both passes have the same mismatch, 5 inputs expected against 4 supplied. Two different
    // codes are tried because a hard-wired return value in CheckCount could satisfy only one of
    // them.
    for (HRESULT own : {E_INVALIDARG, JM_E_RECOMPUTE_FAILED}) {
        InputsOnly in("JMRelayFunction", 5, args.Count(), args.Data(), nullptr);
        EXPECT_EQ(in.CheckCount(own), own);
    }
    InputsOnly in("JMRelayFunction", 4, args.Count(), args.Data(), nullptr);
    EXPECT_EQ(in.CheckCount(E_INVALIDARG), S_OK);
}

TEST_F(InputsOnlyTest, FlagsOfInputsAndListElements) {
    ArgTable args(5);
    args.Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid, AssocArgForceCompute);
    args.Set(1, static_cast<IJValue*>(value.Get()), IJValue::iid, AssocArgModified);
    auto a = doc->AddValue(1.0), b = doc->AddValue(2.0);
    args.List(2, {{static_cast<IJValue*>(a.Get()), IJValue::iid, 0},
                  {static_cast<IJValue*>(b.Get()), IJValue::iid, AssocArgModified | AssocArgForceCompute}});
    InputsOnly in("JMRelayFunction", 5, args.Count(), args.Data(), nullptr);
    EXPECT_TRUE(in.HasFlags(0, AssocArgForceCompute));
    // The mask names two flags and input 0 carries neither, so the answer is false whether one
    // match or all are required.
    EXPECT_FALSE(in.HasFlags(0, AssocArgModified | AssocArgPatternForce));
    EXPECT_TRUE(in.HasFlags(1, AssocArgModified));
    EXPECT_FALSE(in.HasFlags(3, AssocArgModified));  // absent
    EXPECT_FALSE(in.HasFlags(9, AssocArgModified));  // beyond the count
    // Element 0 has no flags and element 1 has two, so the search must pass over a and accept b,
    // though b also carries a flag that was not asked for.
    JIDREF* first = in.FirstElementWith(2, AssocArgModified);
    ASSERT_NE(first, nullptr);
    // Going through IJValue first picks the same base pointer that was stored in the list, so a
    // plain address comparison works.
    EXPECT_EQ(first->object, static_cast<IUnknown*>(static_cast<IJValue*>(b.Get())));
    EXPECT_EQ(in.FirstElementWith(2, AssocArgParentFailed), nullptr);
    EXPECT_EQ(in.FirstElementWith(3, AssocArgModified), nullptr);  // absent
}

TEST_F(InputsOnlyTest, RecordsInput0AndHoldsQueriedInterfaces) {
    ArgTable args(2);
    args.Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args.Set(1, static_cast<IJValue*>(value.Get()), IJValue::iid);
    {
        InputsOnly in("JMRelayFunction", 2, args.Count(), args.Data(), static_cast<IJAssocOutput*>(output.Get()));
        ASSERT_EQ(in.RecordInput0(), S_OK);
        ASSERT_EQ(output->Records().size(), 1u);
        EXPECT_EQ(output->Records()[0].object, static_cast<IUnknown*>(static_cast<IJFeature*>(feature.Get())));
        EXPECT_EQ(output->Records()[0].iid, IJFeature::iid);
        // The test never releases v: it is borrowed from in and used only inside this block, while
        // in is alive.
        IUnknown* v = nullptr;
        ASSERT_EQ(in.Query(1, &v), S_OK);
        double d = 0.0;
        EXPECT_EQ(static_cast<IJValue*>(v)->GetValue(&d), S_OK);
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(in.Query(0 + 5, &v), E_POINTER);
    }
    // Without an output, or without input 0, nothing is recorded.
    InputsOnly noOutput("JMRelayFunction", 2, args.Count(), args.Data(), nullptr);
    EXPECT_TRUE(FAILED(noOutput.RecordInput0()));
    ArgTable empty(2);
    InputsOnly noInput("JMRelayFunction", 2, empty.Count(), empty.Data(), static_cast<IJAssocOutput*>(output.Get()));
    // Here the output is present but slot 0 was never set, and the exact code E_FAIL is required,
    // where the case above accepts any failure.
    EXPECT_EQ(noInput.RecordInput0(), E_FAIL);
    // Final turns the general failure into the recompute status, but passes the
    // occurrences-changed status through unaltered.
    EXPECT_EQ(InputsOnly::Final(E_FAIL), JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(InputsOnly::Final(JM_S_OCCURRENCES_CHANGED), JM_S_OCCURRENCES_CHANGED);
}

}  // namespace
