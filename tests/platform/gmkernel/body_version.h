// A body as a rollback mark must give it back: every list of its topology in
// kernel order, its volume, and its partition entity by entity with
// attributes.
#pragma once

#include <gmkernel/gm.h>

#include <vector>

#include "ops_fixture.h"
#include "partition_snapshot.h"
#include "tool_steps.h"

namespace opsfx {

struct BodyVersion {
    std::vector<std::vector<GM_tag_t>> lists;
    double volume = 0;
    PartitionSnapshot snapshot;

    static BodyVersion Of(GM_tag_t body, GM_tag_t partition) {
        BodyVersion v;
        for (auto ask : {GM_BODY_ask_regions, GM_BODY_ask_shells, GM_BODY_ask_faces, GM_BODY_ask_loops,
                         GM_BODY_ask_fins, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
            int n = 0;
            GM_tag_t* t = nullptr;
            EXPECT_EQ(ask(body, &n, &t), GM_ERR_OK);
            v.lists.push_back(handed(n, t));
        }
        v.volume = amount(body);
        v.snapshot = PartitionSnapshot::Of(partition);
        return v;
    }
};

// A 60 x 60 x 20 block taken through `steps`, a mark made and the body's
// version read before each step.
struct MarkedSteps {
    GM_tag_t body = 0, partition = 0;
    std::vector<GM_tag_t> marks;
    std::vector<BodyVersion> versions;

    static MarkedSteps Run(const std::vector<ToolStep>& steps) {
        MarkedSteps r;
        EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &r.body), GM_ERR_OK);
        EXPECT_EQ(GM_SESSION_ask_curr_partition(&r.partition), GM_ERR_OK);
        for (const ToolStep& s : steps) {
            GM_tag_t mark = 0;
            EXPECT_EQ(GM_PARTITION_make_pmark(r.partition, &mark), GM_ERR_OK);
            r.marks.push_back(mark);
            r.versions.push_back(BodyVersion::Of(r.body, r.partition));
            doToolStep(r.body, s, s.name);
        }
        return r;
    }
};

}  // namespace opsfx
