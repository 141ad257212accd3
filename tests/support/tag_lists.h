// The entities a kernel list query hands out, as a vector (the kernel's
// array is freed; an empty vector when the query fails).
#pragma once

#include <gmkernel/gm.h>

#include <vector>

inline std::vector<int> AskTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(owner, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}
