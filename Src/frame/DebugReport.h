// Header of the text reports that diagnostics write for kernel calls.
#pragma once

extern "C" {
// Creates the report `name` in the process's private diagnostics directory
// (a new file only: an existing file or link of that name, or a name with a
// directory part, writes nothing) and writes the header lines: reference
// number, kernel version, body file name (empty) and feature name, each
// followed by an empty line. Callers append their own lines to the same name
// (JOpenDiagnosticFileAppend).
void WriteDebugFileHeader(const char* name, const char* featureName);
}
