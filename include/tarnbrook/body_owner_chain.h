// The chain of body owners: each feature builds on the result of the owner
// before it (for an occurrence, the occurrence it was connected after).
#pragma once

#include <com/com.h>

struct IJBodyOwnerChain : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e1c0");
    // The owner this one builds on (a reference is added); S_FALSE with null
    // at the start of the chain.
    virtual HRESULT GetPreviousOwner(IUnknown** previous) = 0;  // 3
};
