// Part services for patterns: the layout object of a pattern, one
// occurrence matrix of the host's array, the member parts of a pattern's
// parent features, the preparation of member arrays, the end of a pattern's
// update, the occurrence test of a compute context and the relation that
// computes an object.
#pragma once

#include <com/com.h>

extern "C" {

// The layout object of a pattern feature (answering IJPatternParameters or
// IJPatternTransforms; a reference added) and the host's kind value.
HRESULT FsGetPatternParameters(IUnknown* patternFeature, IUnknown** parameters, int* kind);
// The 16 values of one element of a pattern's occurrence matrices (an
// array of 16 finite doubles); E_INVALIDARG for anything else.
HRESULT FsGetPatternInfo(const VARIANT* element, double values[16]);

// The member parts of a feature: the members of a group (a feature whose
// context enumerates members), else the feature itself. *parts receives a
// new array (freed with JMFreeAllMParts) of *count objects, each with a
// reference. E_POINTER for null arguments; E_FAIL for a group without members.
HRESULT JMGetAllMParts(IUnknown* feature, IUnknown*** parts, int* count);
// Releases the parts and frees the array; nothing for a null array.
void JMFreeAllMParts(IUnknown** parts, int count);

// Checks the members handed to a pattern: the count, or -1 for a null array,
// a non-positive count or a null member.
int FsPrepareObjectArray(IUnknown** objects, int count);

// Closes the update of a pattern's occurrences (its PrepareUpdate (0)).
HRESULT FsFinishPatternUpdate(IUnknown* pattern);

// Nonzero when the reference is an occurrence of a pattern that the compute
// context is regenerating; 0 otherwise (also for a null or foreign context).
int FsTestPatternMember(IUnknown* reference, IUnknown* context, int reserved);

// The first relation that computes the object (a reference is added), from
// its relation store. E_POINTER for null arguments; E_FAIL when the object
// keeps no relation.
HRESULT FsGetComputingRelation(IUnknown* object, IUnknown** relation, int reserved);

// The relation that computes a pattern feature (a reference is added) and
// the pattern's mapping value (0: the relation's arguments in their stored
// order). Fails as FsGetComputingRelation does.
HRESULT FsMapPatternParentsToInputs(IUnknown* pattern, IUnknown** relation, int* value);

}  // extern "C"
