// Facts about kernel bodies that the feature tests compare before and after a
// recompute: the bodies of a partition, the kernel's validity check and the
// persistent names of a body's faces.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <vector>

inline std::vector<int> PartitionBodies(int partition) {
    int n = 0;
    int* bodies = nullptr;
    GM_PARTITION_ask_bodies(partition, &n, &bodies);
    std::vector<int> out(bodies, bodies + n);
    GM_MEMORY_free(bodies);
    return out;
}

inline bool KernelBodyValid(int body) {
    GM_logical_t ok = 0;
    return GM_TEST_check_body(body, &ok) == GM_ERR_OK && ok;
}

// The name ints of the body's faces, sorted, so that two bodies compare
// whatever the kernel's order of faces.
inline std::vector<std::vector<int>> SortedFaceNames(int body) {
    std::vector<std::vector<int>> out;
    int n = 0;
    int* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        int count = 0;
        int* ints = nullptr;
        EXPECT_EQ(NmAskEntityNameInts(faces[i], &count, &ints), S_OK);
        out.emplace_back(ints, ints + count);
        NmFreeNameInts(ints);
    }
    GM_MEMORY_free(faces);
    std::sort(out.begin(), out.end());
    return out;
}
