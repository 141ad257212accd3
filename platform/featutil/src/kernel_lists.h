// The entities a kernel list query hands out, as a vector: the kernel's
// array is freed, and a failed query gives an empty vector.
#pragma once

#include <gmkernel/gm.h>

#include <vector>

namespace fu {

inline std::vector<int> ask(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

}  // namespace fu
