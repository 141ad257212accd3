// The loft vertex marks of the section wires, which the lofted surface and
// the lofted features both give their sections before the loft.
#pragma once

#include <com/com.h>

class JMLoftCrossSections;

namespace loft {

// Marks every vertex of the section wires with the edges it leaves and
// arrives by (the loft vertex attribute); 0 or E_FAIL.
HRESULT MarkLoftedSurfaceSectionVertices(JMLoftCrossSections& set);

}  // namespace loft
