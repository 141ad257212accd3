// Token names of blend edges: bound names under "SurfEdgeBlendFunc" whose
// key says how the edge relates to the token of the entity it came from.
#pragma once

#include <com/com.h>

#include <vector>

// 01 00 p token: an edge along the fin of a rounded edge (p: fin positive).
HRESULT l_CreateTokenFinSenseAttribute(IUnknown* domain, int entity, int featureId, bool positive, int token);
// 01 01 f tokens...: an edge named from tokens (f: of source edges, else its own).
HRESULT l_CreateTokenBasedAttribute(IUnknown* domain, int entity, int featureId, bool fromSources,
                                    const std::vector<int>* tokens);
// 01 02 c token: an edge at the u/v minimum or maximum of a blend (names kept).
HRESULT l_CreateTokenUVMinMaxAttribute(IUnknown* domain, int entity, int featureId, bool v, bool max, int token);
