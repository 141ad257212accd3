// The owner token of the multi-section sweep's boolean.
#pragma once

#include <com/com.h>

namespace sweep {

// The token of the boolean options that tells whether the feature belongs to
// another feature: GM_boolean_token_b_tracked (21800) when it has an owning
// feature, GM_boolean_token_b (21801) otherwise.
int MultiSweepOwnerToken(IUnknown* feature);

}  // namespace sweep
