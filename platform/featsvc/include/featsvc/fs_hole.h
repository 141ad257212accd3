// Part services of the hole feature: the side point a profile keeps, and
// the limit a from-to hole's shaft runs to.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

// A from-to limit pair as the extrusion and hole code hand it over: the
// from kind, a pointer to the from limit's record, the to kind, a pointer
// to the to limit's record. Kind 1: a plane record (origin, then unit
// normal); kind 2: a face tag; any kind with the 4 bit: a construction
// limit, a face or body tag.
struct FsHoleLimitPair {
    int fromKind;
    void* fromLimit;
    int toKind;
    void* toLimit;
};

extern "C" {

// The side point the host keeps with a profile (IJProfile operation 6).
// E_POINTER for a null argument, E_NOINTERFACE for an object that is no
// profile, the host's failure, E_FAIL for a point that is not finite.
HRESULT FsAskProfileSide(IUnknown* profile, tagGPosition* point);

// Settles which limit of the pair a from-to hole's shaft runs to once its
// countersink or counterbore has been cut from the profile centre along the
// hole's axis: the one the axis line through the centre meets farther along
// the axis. When that is the from limit (the limits were given from the far
// end), the two limits of the pair change places; otherwise, and when the
// line meets neither limit, the pair is left as it is. *code is the offset
// side code of the limits; only 44 (no offset) is known here.
// S_OK; E_INVALIDARG for a missing or non-finite argument, an axis that is
// not a unit vector, another code, a kind not listed above or a limit
// without its record; E_FAIL when a kernel enquiry of a limit fails.
HRESULT FsHoleFromTo(const tagGPosition* centre, void* limits, const tagGUnitVector* axis, int* code);

}  // extern "C"
