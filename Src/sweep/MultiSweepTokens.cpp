/*
 * Chooses the boolean's owner token by asking for the feature's container; a null feature or
 * failed lookup counts as unowned.
 */
#include "sweep/MultiSweepTokens.h"

#include <gmkernel/gm_ops.h>

#include "frame/Platform.h"

namespace sweep {

int MultiSweepOwnerToken(IUnknown* feature) {
    ComPtr<IUnknown> owner;
    const bool owned = feature && pf::AskContainerFeature(feature, owner.ReleaseAndGetAddressOf()) == S_OK && owner;
    return owned ? GM_boolean_token_b_tracked : GM_boolean_token_b;
}

}  // namespace sweep
