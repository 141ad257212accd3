#include "sweep/MultiSweepTokens.h"

#include <gmkernel/gm_ops.h>

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"

namespace sweep {

int MultiSweepOwnerToken(IUnknown* feature) {
    ComPtr<IUnknown> owner;
    const bool owned = feature && pf::AskContainerFeature(feature, owner.ReleaseAndGetAddressOf()) == S_OK && owner;
    return owned ? GM_boolean_token_b_tracked : GM_boolean_token_b;
}

HRESULT PickedEdgeTokens::Attribute(IUnknown* table, IUnknown* owningFeature, IUnknown* owningDomain,
                                    const std::vector<int>& edges) {
    if (!table || !owningFeature) return E_FAIL;
    // remembered first: a failure part-way leaves no token behind
    edges_.insert(edges_.end(), edges.begin(), edges.end());
    TAG_LIST list;
    for (int e : edges) list.Add(e);
    const HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, owningFeature, owningDomain, &list);
    return FAILED(hr) ? E_FAIL : S_OK;
}

void PickedEdgeTokens::Clear() {
    for (int e : edges_)
        if (e && pf::IsEntity(e)) JMDeleteEdgeTokenAttributes(e);
    edges_.clear();
}

}  // namespace sweep
