// Names of test-case capture files: a caller's prefix and a serial number,
// reserved by creating the case's input file in the private diagnostics
// directory.
#pragma once

extern "C" {
// Chooses the base name "<prefix>NNN" (001 to 999) of a new test case: the
// first number whose "<base>.in" exists neither in the caller's test-input
// folder (may be null) nor in the diagnostics directory, where the file is
// then created (exclusively, never through a link) to hold the name. The
// prefix is 1 to 64 of [A-Za-z0-9_-]. Writes the base name into name (room
// for 260 characters) and returns 1; 0 when every number is taken, the
// prefix is refused or no file can be created (name untouched).
int QX_ATP_GetUniqueFilename(const char* folder, const char* prefix, char* name);
}

namespace loft {
// Whether a test-case prefix is acceptable.
bool IsTestCasePrefix(const char* prefix);
}  // namespace loft
