// The topology references of a feature that property items (custom
// properties, styles) point at: a pattern pairs the property items of its
// parents with those of their old copies through them.
#pragma once

#include <tarnbrook/host_interfaces.h>

struct IJPropertyProxies : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0b9");
    // An enumerator of the feature's referenced topology proxies (each
    // answering IJTopoProxy and IJRelatedObjects).
    virtual HRESULT EnumerateProxies(IEnumUnknown** proxies) = 0;  // 3
};

// The property objects of n features: one growable array per feature.
struct PropertyObjectList {
    int count;
    int capacity;
    IUnknown** objects;  // count objects, each with a reference
};
