/*
 * Allocates node blocks with malloc, pushes each on the front of a chain and frees a chain from a
 * given block onward.
 */
#include <coreutil/collections.h>

#include <cstdlib>
#include <limits>

JPlex* JPlex::Create(JPlex*& head, std::size_t count, std::size_t elementSize) {
    if (count == 0 || elementSize == 0) return nullptr;
    // Dividing the limit avoids the overflow that multiplying first could cause.
    if (count > (std::numeric_limits<std::size_t>::max() - kHeader) / elementSize) return nullptr;
    void* mem = std::malloc(kHeader + count * elementSize);
    if (!mem) return nullptr;
    auto* p = static_cast<JPlex*>(mem);
    p->next = head;
    head = p;
    return p;
}

void JPlex::FreeDataChain() {
    JPlex* p = this;
    while (p) {
        JPlex* next = p->next;
        std::free(p);
        p = next;
    }
}
