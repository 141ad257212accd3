/*
 * Starts a diagnostic text report with the kernel version asked from the session, and closes the
 * file so that callers can append to it.
 */
#include "frame/DebugReport.h"

#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>

#include <cstdio>

extern "C" void WriteDebugFileHeader(const char* name, const char* featureName) {
    int major = 0, minor = 0, revision = 0;
    GM_SESSION_ask_kernel_version(&major, &minor, &revision);
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d", major, minor, revision);
    std::FILE* f = JCreateDiagnosticFile(name);
    // No report could be created, so there is nothing to close.
    if (!f) return;
    std::fprintf(f, "QUARRIX REFERENCE NUMBER : TR\n\n");
    std::fprintf(f, "VORNAK DLL VERSION : %s\n\n", version);
    std::fprintf(f, "VORNAK BODY FILE NAME : \n\n");
    std::fprintf(f, "FEATURE : %s\n\n", featureName ? featureName : "");
    std::fclose(f);
}
