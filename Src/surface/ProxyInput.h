// The record of one resolved topology-proxy input: the entities a proxy
// stands for, the body that owns the first of them, and the objects that own
// those entities. Features that take lists of proxies (boundaries, targets,
// tools, parting lines) make one record per list element, in arrays made with
// new[] and destroyed with delete[].
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

namespace surface {

struct ProxyInputRecord {
    // Owning body of the input's first entity; 0 until set.
    int body = 0;
    // The input's entities, in the proxy's order.
    TAG_LIST entities;
    // The two objects the proxy's owning-feature operation hands out: the
    // first is the feature that owns the entities.
    IUnknown* feature = nullptr;
    IUnknown* owner = nullptr;
    // The owning feature's domain.
    IUnknown* domain = nullptr;

    ProxyInputRecord() = default;
    ProxyInputRecord(const ProxyInputRecord&) = delete;
    ProxyInputRecord& operator=(const ProxyInputRecord&) = delete;
    ~ProxyInputRecord() {
        for (IUnknown* held : {feature, owner, domain})
            if (held) held->Release();
        entities.Destroy();
    }
};

}  // namespace surface
