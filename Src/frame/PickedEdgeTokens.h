// Picked part edges with the temporary token attributes of a feature's
// moniker table for one recompute.
#pragma once

#include <com/com.h>

#include <vector>

namespace tb::frame {

// Edges picked on the part for a section or path. For one recompute they
// carry the token attributes of the feature's moniker table, written in the
// name of the feature that owns them, so that the wires and sections made
// from them, and the faces made from those, are named after them. Every edge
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

}  // namespace tb::frame
