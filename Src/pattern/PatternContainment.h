// What the copy patterns' recompute functions (CopyPatternFunctions) and
// their occurrence drivers (OccurrenceDrivers) both use: a pattern feature's
// error status and the body owner it sits in.
#pragma once

#include <com/com.h>

extern "C" {
// Gives a pattern feature a feature error (0 at once for a null object).
HRESULT JMSetPatternErrorStatus(IUnknown* object, int code);
}

// The last body owner reached climbing the object's immediate containers
// (a reference is added). E_FAIL when the first container is no body owner.
HRESULT FindBodyOwnerContainer(IUnknown* object, IUnknown** container);
