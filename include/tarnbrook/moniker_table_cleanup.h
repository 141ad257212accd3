// Clean-up of a moniker table: the entries whose names belong to a feature
// that is gone (the old occurrences of a pattern rebuilt anew).
#pragma once

#include <com/com.h>

// Answered by the moniker table (CLSID_JMonikerTable) beside its table
// interface.
struct IJMonikerTableCleanup : IUnknown {
    static constexpr IID iid = MakeGuid("3c8e6a54-71d4-4f0b-9e27-d5a0b3c46f18");
    // Removes every entry whose moniker holds a name of the feature with the
    // naming id; *removed (optional) counts them. S_FALSE when none did.
    // The other entries keep their tokens.
    virtual HRESULT RemoveEntriesOfFeature(int featureId, int* removed) = 0;  // 3
};
