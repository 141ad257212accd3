/*
 * Tags picked edges with a moniker table's tokens and later strips them. Successive Attribute
 * calls add to one list, which Clear walks and empties, so a repeated Clear does nothing.
 */
#include "frame/PickedEdgeTokens.h"

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"

namespace tb::frame {

HRESULT PickedEdgeTokens::Attribute(IUnknown* table, IUnknown* owningFeature, IUnknown* owningDomain,
                                    const std::vector<int>& edges) {
    if (!table || !owningFeature) return E_FAIL;
    // remembered first: a failure part-way leaves no token behind
    edges_.insert(edges_.end(), edges.begin(), edges.end());
    TAG_LIST list;
    for (int e : edges) list.Add(e);
    const HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, owningFeature, owningDomain, &list);
    // Callers see only E_FAIL or S_OK; other result codes are folded into these two.
    return FAILED(hr) ? E_FAIL : S_OK;
}

void PickedEdgeTokens::Clear() {
    for (int e : edges_)
        if (e && pf::IsEntity(e)) JMDeleteEdgeTokenAttributes(e);
    edges_.clear();
}

}  // namespace tb::frame
