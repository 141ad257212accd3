// Topology proxies held by a naming path, and the classes an occurrence's
// copies may be of. A copied proxy still names what its original names
// until the occurrence's proxy fix-up points it at the copies' topology.
#pragma once

#include <tarnbrook/host_interfaces.h>

// A proxy that names its entities by a stored naming path.
struct IJProxyPath : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e4d1");
    // The path's bytes: *length receives the size; the bytes are written
    // when capacity allows (E_OUTOFMEMORY-free: S_FALSE when the buffer is
    // too small, nothing written). A proxy without a path answers length 0.
    virtual HRESULT GetPath(int capacity, unsigned char* bytes, int* length) = 0;  // 3
    // Replaces the stored path (length > 0).
    virtual HRESULT SetPath(int length, const unsigned char* bytes) = 0;  // 4
};

// The classes an occurrence's copies are accepted as: a part feature and an
// occurrence group.
inline constexpr CLSID CLSID_PartFeature = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e202");
