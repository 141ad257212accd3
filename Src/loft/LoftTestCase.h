// Names of test-case capture files: a caller's prefix and a serial number,
// reserved by creating the case's input file in the private diagnostics
// directory.
#pragma once

#include <cstdio>

struct LoftCSRecord;

extern "C" {
// Chooses the base name "<prefix>NNN" (001 to 999) of a new test case: the
// first number whose "<base>.in" exists neither in the caller's test-input
// folder (may be null) nor in the diagnostics directory, where the file is
// then created (exclusively, never through a link) to hold the name. The
// prefix is 1 to 64 of [A-Za-z0-9_-]. Writes the base name into name (room
// for 260 characters) and returns 1; 0 when every number is taken, the
// prefix is refused or no file can be created (name untouched).
int QX_ATP_GetUniqueFilename(const char* folder, const char* prefix, char* name);

// Appends a loft section record to an open test-case file: kind, origin
// reference, the file its wire body is dumped to, the ordered edges' kernel
// identifiers, the sense, the start position and the direction. Under the
// test-case debug flag the wire body is written as "<prefix>W<index>.KXT" into
// the private diagnostics directory (created exclusively) and that path is
// the one printed; otherwise no body is written. 1 when printed (and dumped),
// also when printing stops at an edge without an identifier; 0 on a refused
// prefix, a kernel failure or a failed dump.
int PrintLoftSurfData(std::FILE* file, LoftCSRecord* record, int index, const char* prefix, const char* folder);
}

namespace loft {
// Whether a test-case prefix is acceptable.
bool IsTestCasePrefix(const char* prefix);
}  // namespace loft
