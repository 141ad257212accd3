// A body as a rollback mark must give it back: every list of its topology in
// kernel order, its volume, and its partition entity by entity with
// attributes.
#pragma once

#include <gmkernel/gm.h>

#include <vector>

#include "ops_fixture.h"
#include "partition_snapshot.h"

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

}  // namespace opsfx
