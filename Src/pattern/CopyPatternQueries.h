// Queries of the host's automation layer on feature-copy and body patterns.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

extern "C" {
// The objects of a body pattern's arguments 1 and 2 (each with a reference;
// first is null when argument 1 is absent). second may be null when it is
// not wanted; when wanted, an absent argument 2 is E_FAIL. E_INVALIDARG
// without a pattern or first; E_FAIL when the pattern's relation cannot be
// read or has fewer than three arguments.
HRESULT JMBodyPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IUnknown** second);

// The inputs of a mirror pattern's relation: argument 1 (null when absent),
// the mirror plane of argument 2 and a new array (freed with std::free; its
// elements each hold a reference) of the present elements of the parent list
// in argument 3 with their number. *value gets the pattern's mapping value.
// E_INVALIDARG for a null argument; E_FAIL when the relation cannot be read,
// has fewer than four arguments or no plane.
HRESULT JMMirrorPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IJPlane** plane, int* count,
                                          IUnknown*** parents, int* value);

// Every occurrence's transform (VT_NULL for a suppressed one) put into the
// caller's VARIANT array (VT_ARRAY | VT_VARIANT) at its occurrence number;
// with the host's parent-first value the identity occurrence comes first.
// E_FAIL for another output, a pattern without occurrences or an element
// out of the array's bounds (elements put before stay).
HRESULT JMGetPatternTransforms(IUnknown* pattern, int unused, VARIANT* transforms);
}
