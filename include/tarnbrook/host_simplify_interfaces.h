// Host COM interfaces of simplified bodies (operation n is virtual slot n,
// as in host_interfaces.h).
#pragma once

#include <tarnbrook/host_interfaces.h>

// A part that keeps simplified bodies beside its own body.
struct IJSimplifiedBodies : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a0");
    // The simplified-body object at the index (a reference is added); S_FALSE
    // with null when the part has none there.
    virtual HRESULT GetSimplifiedBody(int index, IUnknown** object) = 0;  // 3
    // Appends the naming ids of the part's features whose results are of the
    // kind (a result kind, e.g. 0x10000 for solids), in feature order.
    virtual HRESULT GetFeatureIdList(int kind, TAG_LIST* ids) = 0;  // 4
};

// GetBodyList's code for the simplified bodies of a simplified-body object.
enum : int { kSimplifiedBodyListCode = 20 };

// The bodies a simplified-body object lists (besides its IJBodyOwner
// bodies): code 20 with six zeros asks for the simplified bodies it holds.
struct IJSimplifiedBodyList : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a1");
    virtual HRESULT GetBodyList(int code, int a, int b, int c, int d, int e, int f, TAG_LIST* bodies) = 0;  // 3
};

// What a feature is told of the recompute arguments it reads: the
// simplified base tells its feature (1, 297), it reads its parent object
// through recompute argument 297.
enum : int { kArgumentUseRead = 1, kParentObjectArgument = 297 };
struct IJFeatureArgumentUse : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a2");
    virtual HRESULT UseArgument(int use, int argumentId) = 0;  // 3
};

// The parent object of what a proxy factory makes proxies of (a reference
// is added; S_FALSE with null when it has none): the simplified base asks
// its base-body holder's factory.
struct IJProxyParent : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e0a3");
    virtual HRESULT GetParentObject(IUnknown** parent) = 0;  // 3
};
