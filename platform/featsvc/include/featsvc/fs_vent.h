// Part services of cool vents: the versions a vent of non-zero version hands
// on to the cut of its opening and to the round of its edges.
#pragma once

#include <com/com.h>

struct CoolVentBoundaryCurve;

extern "C" {

// The settings' type codes: the cut's version (the extrusion's) and the
// round's.
enum : int { FsVentSettingCut = 3, FsVentSettingRound = 10 };

// The version the setting holds: by default the newest version of the
// extrusion drivers and of the round pipeline. E_POINTER for no value,
// E_INVALIDARG for another type code.
HRESULT FsQueryCoolVentSetting(int typeCode, int* value);
// Sets the setting (process-wide, as a host's options are); a negative value
// or another type code is refused with E_INVALIDARG and nothing changed.
HRESULT FsSetCoolVentSetting(int typeCode, int value);
// Both settings back to their defaults.
void FsResetCoolVentSettings();

// The boundary a cool vent's boundary selection outlines: the elements of
// the selection's profile whose edges the selection holds, as one chain of
// curve records (kind GcVentCurveClosed for one closed chain, Open for an
// open chain or several chains, None for no element). element is the
// selection (a topology proxy); the two ints are reserved (0). Free the
// answer with GcFreeObject. E_POINTER for no output, E_NOINTERFACE for an
// element that is no topology proxy or whose owner is no profile object, E_FAIL
// when the host's answers cannot be read (the output is then empty).
HRESULT FsQueryCoolVentValue(IUnknown* element, CoolVentBoundaryCurve* curve, int reserved1, int reserved2);

}  // extern "C"
