// Owner of an array the kernel layer hands out: the block is given back with
// GM_MEMORY_free at the end of the scope. Pass As<T>() where the kernel
// writes the array pointer; read or fill it through Get<T>().
#pragma once

#include <gmkernel/gm.h>

namespace tb::frame {

struct KernelArray {
    void* p = nullptr;
    KernelArray() = default;
    KernelArray(const KernelArray&) = delete;
    KernelArray& operator=(const KernelArray&) = delete;
    ~KernelArray() { if (p) GM_MEMORY_free(p); }
    template <class T>
    T** As() { return reinterpret_cast<T**>(&p); }
    template <class T>
    T* Get() const { return static_cast<T*>(p); }
};

}  // namespace tb::frame
