// The label weld's feature errors and the class of a domain whose member
// values are not kept.
#pragma once

#include <com/com.h>

namespace weld {

inline constexpr int kLabelStartingError = 137;    // posted when no other code was set
inline constexpr int kLabelEdgeUnusable = 2702;    // an element of the edge list cannot be used
inline constexpr int kLabelNothingResolved = 2703; // no element resolved to an entity
inline constexpr int kLabelNotWeldLabelled = 2704; // an edge carries no weld label
inline constexpr int kLabelBodyRefused = 2705;     // the bead refused the weld labels
inline constexpr int kLabelWriteFailed = 1001;     // stamping, grouping or writing a record failed

// A feature whose domain is of this class stores its members with the value
// 0.0 and stamps the bead's names as a whole.
inline constexpr CLSID WeldLabelDomainClass = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e920");

}  // namespace weld
