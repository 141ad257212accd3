// Helpers shared by the frame's tests.
#pragma once

#include <gmkernel/gm.h>
#include <gtest/gtest.h>

#include <vector>

namespace frametest {

// The tags a kernel enquiry gives for an owner (the faces of a body, ...);
// the kernel's array is freed.
inline std::vector<int> Tags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(ask(owner, &n, &a), GM_ERR_OK);
    std::vector<int> v(a, a + n);
    if (a) GM_MEMORY_free(a);
    return v;
}

inline std::vector<int> Faces(int body) { return Tags(GM_BODY_ask_faces, body); }

}  // namespace frametest
