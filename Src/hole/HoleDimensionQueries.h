// What the hole commands ask of a hole's host objects: the dimensions that
// drive its hole data, and the size of the hole circle of its profile.
#pragma once

#include <com/com.h>

// The 11 dimension objects of the relation "JMDimToHoleDataUpdateFunc" that
// computes the hole data (arguments 1 to 11, references added). The first
// three outputs are required; a null output beyond them is skipped. 1 when
// no such relation (with all its 12 arguments) computes the hole data.
extern "C" HRESULT JMGetDimensionsFromHoleData(IUnknown* holeData, IUnknown** dimension1, IUnknown** dimension2,
                                               IUnknown** dimension3, IUnknown** dimension4, IUnknown** dimension5,
                                               IUnknown** dimension6, IUnknown** dimension7, IUnknown** dimension8,
                                               IUnknown** dimension9, IUnknown** dimension10, IUnknown** dimension11);
// The first hole circle of the profile's first member: its second diameter
// for which 1, its first otherwise (0 when the profile has none).
extern "C" HRESULT JMGetHoleDiameterFromProfile(IUnknown* profile, int which, double* sizeOut);
