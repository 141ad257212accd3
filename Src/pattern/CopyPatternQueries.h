// Queries of the host's automation layer on feature-copy and body patterns.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

// The in-plane offset of a profile among the occurrences of a user-defined
// pattern: its reference point (or the start of its first element) less the
// foot of the world origin on its plane's normal line, so that profiles in
// parallel planes differ only by their offsets in the plane. E_INVALIDARG
// for null arguments; E_FAIL when the profile cannot be read.
HRESULT GetUserDefinedOccurrenceOffset(IUnknown* profile, tagGVector* offset);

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

// The transforms of a pattern's occurrences from its occurrence table, put
// at each occurrence's number c = column + row x columns into the caller's
// VARIANT array (exactly VT_ARRAY | VT_VARIANT, holding at least n
// elements): occurrence 0 is the identity, an occurrence that does not
// exist (suppressed) VT_NULL. E_FAIL when n is not the pattern's occurrence
// count (the array untouched) or a step fails (elements put before stay).
// Rectangular: the translation by row x spacing 1 along the profile
// plane's X and column x spacing 2 along its Y.
HRESULT JMGetRectangularPatternTransforms(IUnknown* pattern, int n, VARIANT* transforms);
// Circular: the rotation by row x step about the circle's axis, the step
// 2 pi / count on a full circle, the sweep / (count - 1) on an arc.
HRESULT JMGetCircularPatternTransforms(IUnknown* pattern, int n, VARIANT* transforms);
// Mirror copy: n must be 2; element 1 is the reflection in the plane.
HRESULT JMGetMirrorPatternTransforms(IUnknown* pattern, int n, VARIANT* transforms);
// User-defined: the first existing occurrence is the reference (the
// identity); every other is the translation by its profile's offset less
// the reference's (GetUserDefinedOccurrenceOffset).
HRESULT JMGetUserDefinedPatternTransforms(IUnknown* pattern, int n, VARIANT* transforms);

// The occurrence number whose member parts hold the part: 0 for a member
// part of a parent (parents may be null: not looked at). S_FALSE with the
// index unchanged when no occurrence holds it. E_INVALIDARG for a null
// pattern, part or index; E_FAIL when a parent or occurrence has no member
// parts or the table cannot be read.
HRESULT JMGetMirrorAndUSDPatternOccurrenceIndex(IUnknown* pattern, IUnknown* part, IEnumUnknown* parents,
                                                int* index);
// As above for rectangular and circular patterns: a parent's part answers
// the number of the record of the pattern object's occurrence list that is
// the identity (0 for a parent-first table). Every argument is required;
// E_FAIL for a cell beyond the list.
HRESULT JMGetRectAndCircularPatternOccurrenceIndex(IUnknown* pattern, IUnknown* part, IEnumUnknown* parents,
                                                   IUnknown* patternObject, int* index);
// The member parts of occurrence `index` (0 with parents: the parents'
// member parts) as a new array, each with a reference, freed with
// JMFreeAllMParts. E_FAIL when no occurrence has that number.
HRESULT JMGetMirrorAndUSDPatternOccurrence(IUnknown* pattern, IEnumUnknown* parents, int index, IUnknown*** parts,
                                           unsigned* count);
// As above for rectangular and circular patterns; the identity record (or
// occurrence 0 of a parent-first table) stands for the parents. E_INVALIDARG
// for an index beyond the occurrence list or a null argument.
HRESULT JMGetRectAndCircularPatternOccurrence(IUnknown* pattern, IEnumUnknown* parents, IUnknown* patternObject,
                                              int index, IUnknown*** parts, unsigned* count);
}
