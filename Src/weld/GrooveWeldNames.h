// Names and edge labels of a groove weld bead: the bound name of a bead face
// with its groove key, and the empty label on the bead edges that lie along
// given edges.
#pragma once

#include <com/com.h>

#include <vector>

namespace weld {

inline constexpr const char* kGrooveBindFunction = "JMGrooveWeldBindFunc";
// JMLabelGrooveWeldEdges without a label definition.
inline constexpr int kGrooveNoLabelDefinition = 3;

// The key of a groove bead name: the count of ints that follow the two kind
// bytes (3 when the third is nonzero, else 2 when the second is nonzero,
// else 1), the kind bytes, then the ints little-endian: 7, 11 or 15 bytes.
std::vector<unsigned char> GrooveWeldKey(int firstKind, int secondKind, int first, int second, int third);

// Binds the entity's name under "JMGrooveWeldBindFunc" with the groove key.
// The naming result, or E_FAIL when it is negative.
HRESULT JMNameGrooveWeldEntity(int entity, int namingId, int body, int firstKind, int secondKind, int first,
                               IUnknown* domain, int second, int third);

// Puts an empty label attribute on each body edge whose end vertices lie
// within 1e-5 of one of the given edges and whose curve keeps within 1e-5
// of it. 0, the first kernel error, or kGrooveNoLabelDefinition.
int JMLabelGrooveWeldEdges(int body, int count, const int* edges);

}  // namespace weld
