// Versions of a body's topology that only rollback marks hold are kept
// packed (their lists stored as runs shared between versions). A block is
// changed step by step with a mark before each step (a grid of pockets, a
// pocket breaking into an earlier rim, a cylinder boss, a hole through);
// every version the marks hold is packed once a later mark is made, and
// going back to each mark in turn gives the body exactly as it was: every
// list in kernel order, every attribute, the volume, and the topology the
// whole derivation of its shape. With packing off (mode 0) and with every
// pack checked (mode 2) the same.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "body_version.h"
#include "ops_fixture.h"
#include "partition_snapshot.h"
#include "test_numbers.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

std::vector<ToolStep> packSteps() {
    std::vector<ToolStep> steps;
    for (int k = 0; k < 12; ++k)
        steps.push_back({"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                         {{3.0 + (k % 4) * 10, 3.0 + (k / 4) * 10, 15}}, -80});
    // x 5..9, y 4..6 down to 17: half of it inside the first pocket
    steps.push_back({"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12});
    steps.push_back({"cylinder boss", GM_boolean_unite, true, {{3, 0, 4}}, {{50, 50, 20}}, kPi * 9 * 4});
    steps.push_back({"hole through", GM_boolean_subtract, true, {{2, 0, 30}}, {{50, 10, -5}}, -kPi * 4 * 20});
    steps.push_back({"pocket after the hole", GM_boolean_subtract, false, {{2, 2, 3}}, {{29, 49, 17}}, -12});
    return steps;
}

GM_logical_t packedAt(GM_tag_t body, GM_tag_t mark) {
    GM_logical_t packed = 0;
    EXPECT_EQ(GM_TEST_topology_is_packed(body, mark, &packed), GM_ERR_OK);
    return packed;
}

struct PackCounts {
    int packed = 0, unpacked = 0, mismatches = 0;
};

PackCounts packCounts() {
    PackCounts c;
    EXPECT_EQ(GM_TEST_topology_pack(-1, nullptr, &c.packed, &c.unpacked, &c.mismatches), GM_ERR_OK);
    return c;
}

class TopologyPack : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GM_TEST_local_boolean(1, &localBefore_, nullptr, nullptr);
        GM_TEST_topology_pack(GetParam(), &modeBefore_, nullptr, nullptr, nullptr);
        start_ = packCounts();
    }
    void TearDown() override {
        GM_TEST_topology_pack(modeBefore_, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(localBefore_, nullptr, nullptr, nullptr);
    }
    PackCounts since() const {
        const PackCounts now = packCounts();
        return {now.packed - start_.packed, now.unpacked - start_.unpacked, now.mismatches - start_.mismatches};
    }

private:
    int localBefore_ = 1, modeBefore_ = 1;
    PackCounts start_;
};

TEST_P(TopologyPack, EveryMarkGivesItsVersionBackExactly) {
    const bool packing = GetParam() != 0;
    const std::vector<ToolStep> steps = packSteps();
    MarkedSteps run = MarkedSteps::Run(steps);
    ASSERT_FALSE(HasFailure());
    const GM_tag_t body = run.body, partition = run.partition;
    std::vector<GM_tag_t>& marks = run.marks;
    const std::vector<BodyVersion>& versions = run.versions;
    GM_tag_t last = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &last), GM_ERR_OK);
    const BodyVersion end = BodyVersion::Of(body, partition);
    EXPECT_NEAR(end.volume, 60.0 * 60 * 20 - 12 * 80 - 2 * 12 + kPi * 36 - kPi * 80, 1e-6);
    EXPECT_EQ(end.lists[2].size(), 6u + 12u * 5u + 4u + 2u + 1u + 5u);
    // every version but the live one is packed, once a later mark is made
    for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(packedAt(body, marks[i]), packing ? 1 : 0) << steps[i].name;
    EXPECT_EQ(packedAt(body, last), 0);

    // back to each mark in turn, from the last: the body as it was
    for (size_t i = marks.size(); i-- > 0;) {
        ASSERT_EQ(GM_PMARK_goto(marks[i]), GM_ERR_OK) << steps[i].name;
        EXPECT_EQ(packedAt(body, marks[i]), 0) << steps[i].name;
        const BodyVersion now = BodyVersion::Of(body, partition);
        EXPECT_EQ(now.lists, versions[i].lists) << steps[i].name;
        EXPECT_EQ(now.volume, versions[i].volume) << steps[i].name;
        EXPECT_EQ(now.snapshot.bodies, versions[i].snapshot.bodies) << steps[i].name;
        ASSERT_EQ(now.snapshot.entities.size(), versions[i].snapshot.entities.size()) << steps[i].name;
        for (size_t e = 0; e < now.snapshot.entities.size(); ++e)
            EXPECT_TRUE(now.snapshot.entities[e] == versions[i].snapshot.entities[e]) << steps[i].name;
        GM_logical_t same = 0;
        ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        EXPECT_TRUE(same) << steps[i].name;
    }

    // A version brought back is live: the next mark leaves it unpacked. The
    // steps done again from the middle give the same body as the first time.
    const size_t middle = 12;  // before the pocket breaking into the first rim
    ASSERT_EQ(GM_PMARK_goto(marks[middle]), GM_ERR_OK);
    GM_tag_t again = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &again), GM_ERR_OK);
    EXPECT_EQ(packedAt(body, again), 0);
    EXPECT_EQ(BodyVersion::Of(body, partition).lists, versions[middle].lists);
    for (size_t i = middle; i < steps.size(); ++i) doToolStep(body, steps[i], steps[i].name);
    const BodyVersion redone = BodyVersion::Of(body, partition);
    EXPECT_EQ(redone.volume, end.volume);
    for (size_t k = 0; k < end.lists.size(); ++k) EXPECT_EQ(redone.lists[k].size(), end.lists[k].size()) << k;
    GM_logical_t same = 0;
    ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
    EXPECT_TRUE(same);
    // and the version the first run ended with comes back as it was
    ASSERT_EQ(GM_PMARK_goto(last), GM_ERR_OK);
    EXPECT_EQ(BodyVersion::Of(body, partition).lists, end.lists);

    const PackCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (packing) {
        EXPECT_GE(c.packed, (int)steps.size());
        EXPECT_GE(c.unpacked, (int)steps.size());
    } else {
        EXPECT_EQ(c.packed, 0);
    }
    for (GM_tag_t m : marks) GM_PMARK_delete(m);
    GM_PMARK_delete(last);
    GM_PMARK_delete(again);
    GM_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Modes, TopologyPack, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "Off" : i.param == 1 ? "Packed" : "Checked");
                         });

}  // namespace
