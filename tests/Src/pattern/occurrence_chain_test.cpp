// The chain of occurrences: each takes the body of the one before it, the
// first the previous pattern's last occurrence or the start object.
#include <host/host_pattern.h>
#include <gtest/gtest.h>

#include <vector>

#include "pattern/OccurrenceChain.h"

using namespace tbhost;

namespace {

// Expected on an input that the chain code writes. The fixture itself never sets it, so finding it
// shows the record was rewritten.
constexpr std::uint32_t kChainInputFlags = 0x80000000u;
constexpr int kChainBodyInput = 1;

// The node also converts to IUnknown by way of IJFeatureContext, so the cast names one route.
// Pointers got by different routes may differ, and the tests therefore compare them through
// ComIdentity.
IUnknown* ChainUnknown(const ComPtr<HostCopyPatternNode>& f) { return static_cast<IJFeature*>(f.Get()); }

// The object an occurrence's body input names (null when none).
IUnknown* BodyInputOf(const ComPtr<HostCopyPatternNode>& f) {
    // A list too short to have a body slot and a slot holding no object both give null, so a null
    // result doesn't tell the two apart.
    if (f->inputs.size() <= static_cast<std::size_t>(kChainBodyInput)) return nullptr;
    IUnknown* object = f->inputs[kChainBodyInput].object.Get();
    return object ? ComIdentity(object) : nullptr;
}

struct OccurrenceChainTest : ::testing::Test {
    // Holds a reference to every node, so TearDown can reach them all even when an ASSERT leaves a
    // test early.
    std::vector<ComPtr<HostCopyPatternNode>> made;
    ComPtr<HostCopyPatternNode> Make(const char* name) {
        made.push_back(ComMake<HostCopyPatternNode>(name));
        return made.back();
    }
    // Inputs and followers refer to one another: let go of them.
    void TearDown() override {
        for (auto& f : made) {
            f->inputs.clear();
            f->follower.Reset();
            f->occurrences.clear();
            f->members.clear();
        }
    }
};

TEST_F(OccurrenceChainTest, ThreeOccurrencesChainAfterThePreviousPattern) {
    auto previous = Make("Previous");
    auto previousEnd = Make("Previous_1");
    // The only occurrence of the previous pattern is also its last, so the first new occurrence
    // must take this node and not the pattern node itself.
    previous->AddOccurrence(ChainUnknown(previousEnd), 1, 0, nullptr);
    auto group = Make("Pattern");
    std::vector<ComPtr<HostCopyPatternNode>> occurrences = {Make("Pattern_1"), Make("Pattern_2"), Make("Pattern_3")};
    // The order of adding is the order the chain is expected to follow.
    for (auto& o : occurrences) group->AddObject(ChainUnknown(o), 0);

    ASSERT_EQ(ReconnectOccurrenceChain(nullptr, ChainUnknown(previous), ChainUnknown(group), nullptr), S_OK);
    EXPECT_EQ(BodyInputOf(occurrences[0]), ComIdentity(ChainUnknown(previousEnd)));
    EXPECT_EQ(BodyInputOf(occurrences[1]), ComIdentity(ChainUnknown(occurrences[0])));
    EXPECT_EQ(BodyInputOf(occurrences[2]), ComIdentity(ChainUnknown(occurrences[1])));
    // each result knows the feature that follows it
    EXPECT_EQ(ComIdentity(previousEnd->follower.Get()), ComIdentity(ChainUnknown(occurrences[0])));
    EXPECT_EQ(ComIdentity(occurrences[1]->follower.Get()), ComIdentity(ChainUnknown(occurrences[2])));
    // The last occurrence has nothing after it, so its follower stays empty.
    EXPECT_FALSE(occurrences[2]->follower);
    // the record written: a single body-owner reference, no stray engine word
    const HostCopyPatternNode::Input& in = occurrences[1]->inputs[kChainBodyInput];
    EXPECT_EQ(in.iid, IJBodyOwner::iid);
    EXPECT_EQ(in.flags, kChainInputFlags);
    EXPECT_EQ(in.engineWords[0], 16);
    EXPECT_EQ(in.engineWords[1], 0);
}

TEST_F(OccurrenceChainTest, FirstOccurrenceTakesTheStartOrNothing) {
    auto start = Make("Base");
    auto stale = Make("Stale");
    struct Row {
        const char* what;
        bool group;
        bool withStart;
    };
    const Row rows[] = {{"single, start", false, true},
                        {"single, nothing", false, false},
                        {"group, start", true, true},
                        {"group, nothing", true, false}};
    for (const Row& row : rows) {
        auto target = Make("Target");
        // In the single rows the target is its own first occurrence; in the group rows a separate
        // node is added to it.
        auto first = row.group ? Make("Target_1") : target;
        if (row.group)
            target->AddObject(ChainUnknown(first), 0);
        else
            target->refused.push_back(IJFeature::iid);
        // Slot 1 must exist before it can be given the stale object. With that object in place,
        // the "nothing" rows prove that an old body is cleared and not merely left unset.
        first->inputs.resize(2, HostCopyPatternNode::Input{ComPtr<IUnknown>(), GUID_NULL, 0, {0, 0}});
        first->inputs[kChainBodyInput].object = ComPtr<IUnknown>(ChainUnknown(stale));
        IUnknown* targetUnknown = static_cast<IJFeatureContext*>(target.Get());
        ASSERT_EQ(ReconnectOccurrenceChain(row.withStart ? ChainUnknown(start) : nullptr, nullptr, targetUnknown,
                                           nullptr),
                  S_OK)
            << row.what;
        EXPECT_EQ(BodyInputOf(first), row.withStart ? ComIdentity(ChainUnknown(start)) : nullptr) << row.what;
        if (row.withStart) {
            EXPECT_EQ(ComIdentity(start->follower.Get()), ComIdentity(ChainUnknown(first))) << row.what;
        }
        // All rows share the start object. Without this reset, a link left by one row could
        // satisfy the follower check of the next.
        start->follower.Reset();
    }
}

TEST_F(OccurrenceChainTest, BrokenChainsFail) {
    auto previous = Make("Previous");  // no occurrence: no end object
    auto group = Make("Pattern");
    auto occurrence = Make("Pattern_1");
    group->AddObject(ChainUnknown(occurrence), 0);
    EXPECT_EQ(ReconnectOccurrenceChain(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReconnectOccurrenceChain(nullptr, ChainUnknown(previous), ChainUnknown(group), nullptr), E_FAIL);
    // The failure has to come before the occurrence is touched: no input was added to it.
    EXPECT_TRUE(occurrence->inputs.empty());

    // an occurrence whose relation cannot be reached
    occurrence->refused.push_back(IJFeatureArguments::iid);
    // A group with neither start nor previous pattern succeeds in the test above, so this failure
    // comes from the refused interface alone.
    EXPECT_EQ(ReconnectOccurrenceChain(nullptr, nullptr, ChainUnknown(group), nullptr), E_FAIL);
    // Null arguments give E_FAIL here, whereas the chain call answers a null target with
    // E_INVALIDARG.
    EXPECT_EQ(ConnectOccurrenceToPrevious(nullptr, nullptr), E_FAIL);
}

}  // namespace
