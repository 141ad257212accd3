// Small helpers for the kernel layer's tests.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <vector>

namespace gmtest {

// Copies a kernel array into a vector and frees it.
template <class T>
std::vector<T> take(int n, T* a) {
    std::vector<T> v(a, a + (a ? n : 0));
    GM_MEMORY_free(a);
    return v;
}

using AskList = int (*)(GM_tag_t, int*, GM_tag_t**);

inline std::vector<GM_tag_t> list(AskList f, GM_tag_t tag, int* status = nullptr) {
    int n = 0;
    GM_tag_t* a = nullptr;
    int st = f(tag, &n, &a);
    if (status) *status = st;
    return take(n, a);
}

inline int cls(GM_tag_t tag) {
    int c = 0;
    return GM_ENTITY_ask_class(tag, &c) == GM_ERR_OK ? c : -GM_ENTITY_ask_class(tag, &c);
}

}  // namespace gmtest
