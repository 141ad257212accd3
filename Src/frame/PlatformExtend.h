// The sheet extension of the feature utilities (FuBodyExtend) with its
// tracking read into vectors.
#pragma once

#include <featutil/fu_heavy.h>

#include <vector>

namespace pf {

// One tracking record of an extension: its kind (GM_track_*), the class of
// its products, its originals and products.
struct ExtendRecord {
    int kind = 0;
    int cls = 0;
    std::vector<int> originals, products;
};

// FuBodyExtend: the kernel's error; *local the results' status; the
// tracking's records in its order.
int BodyExtend(int sheet, const std::vector<int>& edges, const GM_BODY_extend_o_t& options, int* local,
               std::vector<ExtendRecord>& records);

}  // namespace pf
