// Part services of cool vents: the versions a vent of non-zero version hands
// on to the cut of its opening and to the round of its edges.
#pragma once

#include <com/com.h>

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

}  // extern "C"
