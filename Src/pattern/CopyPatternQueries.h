// Queries of the host's automation layer on feature-copy and body patterns.
#pragma once

#include <com/com.h>

extern "C" {
// The objects of a body pattern's arguments 1 and 2 (each with a reference;
// first is null when argument 1 is absent). second may be null when it is
// not wanted; when wanted, an absent argument 2 is E_FAIL. E_INVALIDARG
// without a pattern or first; E_FAIL when the pattern's relation cannot be
// read or has fewer than three arguments.
HRESULT JMBodyPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IUnknown** second);
}
