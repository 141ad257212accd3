// Host COM interfaces of pipe layouts (operation n is virtual slot n, as in
// host_interfaces.h).
#pragma once

#include <tarnbrook/host_interfaces.h>

// A pipe feature laid out by a piping or frame application.
struct IJPipeFeature : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e054");
    // The pipe's flags word; the lowest bit is set on a pipe whose
    // penetrations may be cut (the other bits are the application's).
    virtual HRESULT GetFlags(int* flags) = 0;  // 3
};
