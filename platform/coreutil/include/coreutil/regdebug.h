// Registry debug entries, read from the environment.
//
// Entry NAME is the environment variable TARNBROOK_<NAME>. Its value is a
// DWORD written in decimal or as 0x-prefixed hexadecimal, with nothing else
// around it; a missing variable, any other text or a value beyond 32 bits
// gives the default. Names are upper-case letters, digits and underscores;
// any other name gives the default.
//
// Entries in use:
//   TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST  non-zero: sweeps apply scale and twist
//   TARNBROOK_HELIX_VERSION_OVERRIDE      non-zero: helix features take this version
//   TARNBROOK_FEATURE_TIMING              non-zero: stopwatches log their times
//   TARNBROOK_LOG_STDERR                  non-zero: reports are echoed to stderr
//   TARNBROOK_DEBUG_BREAK                 non-zero: HRassert asks for HRDebugBreak
#pragma once

#include <com/types.h>

// The three trailing arguments stand for the registry location of the entry;
// they are accepted for the callers' sake and not used.
DWORD JCheckRegDebugEntryDWORD(const char* name, DWORD defaultValue = 0, int reserved1 = 0,
                               int reserved2 = 0, int reserved3 = 0);

// Parses a DWORD as described above; false (out untouched) when the text is
// not one.
bool JParseDWORD(const char* text, DWORD* out);
