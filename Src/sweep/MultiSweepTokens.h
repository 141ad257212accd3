// The multi-section sweep's picked edges with their temporary token
// attributes, and the owner token of its boolean.
#pragma once

#include <com/com.h>

#include <vector>

namespace sweep {

// The token of the boolean options that tells whether the feature belongs to
// another feature: GM_boolean_token_b_tracked (21800) when it has an owning
// feature, GM_boolean_token_b (21801) otherwise.
int MultiSweepOwnerToken(IUnknown* feature);

// Edges picked on the part for a path or a section. For one recompute they
// carry the token attributes of the sweep's moniker table, written in the
// name of the feature that owns them, so that the wires made from them and
// the faces swept from those wires are named after them. Every edge
// attributed here loses its token attributes again in Clear (and on
// destruction), whether the recompute succeeded or not.
class PickedEdgeTokens {
public:
    PickedEdgeTokens() = default;
    PickedEdgeTokens(const PickedEdgeTokens&) = delete;
    PickedEdgeTokens& operator=(const PickedEdgeTokens&) = delete;
    ~PickedEdgeTokens() { Clear(); }

    // JMMonikerTableUpdateAndAttributeEntities(table, owning feature, its
    // domain, edges); E_FAIL without a table or owning feature.
    HRESULT Attribute(IUnknown* table, IUnknown* owningFeature, IUnknown* owningDomain,
                      const std::vector<int>& edges);
    // The attributed edges that still exist lose their token attributes.
    void Clear();
    const std::vector<int>& Edges() const { return edges_; }

private:
    std::vector<int> edges_;
};

}  // namespace sweep
