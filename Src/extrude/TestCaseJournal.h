// Test-case journal of extrusion and revolution passes, and the private
// directory all extrusion diagnostics are written to.
#pragma once

#include <cstdio>
#include <string>

#include "extrude/ExtrudeRecords.h"

namespace tbx {

// The process's private diagnostics directory (mode 0700, made once under the
// temporary directory); empty when it cannot be made.
const std::string& DiagnosticsDirectory();
// Creates a new file in that directory exclusively (no following of links);
// null when the name exists or the file cannot be made.
std::FILE* OpenDiagnosticFile(const std::string& name);

// Names of the journal and body files for a kind, category and number.
std::string ATPJournalName(ATPSweepKind kind, int category, int number);
std::string ATPBodyName(ATPSweepKind kind, int category, int number, char letter);

}  // namespace tbx
