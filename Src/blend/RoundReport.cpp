// The round report: written only under debug flag 5, only in the private
// diagnostics directory, to files created new. The name of the running
// pipeline's report is held for the duration of the call.

#include "blend/Rounds.h"

#include "frame/Platform.h"

#include <cstdio>

namespace {
std::string g_reportName;
}

const std::string& RoundReportName() { return g_reportName; }

void AppendRoundReport(const std::string& text) {
    if (g_reportName.empty()) return;
    if (std::FILE* f = pf::AppendDiagnosticFile(g_reportName.c_str())) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

RoundReportScope::RoundReportScope(std::string name) { g_reportName = std::move(name); }
RoundReportScope::~RoundReportScope() { g_reportName.clear(); }

void WriteRoundFailedFile(int error) {
    if (g_reportName.empty()) return;
    const std::string name = g_reportName + "FAILED";
    if (std::FILE* f = pf::CreateDiagnosticFile(name.c_str())) {
        std::fprintf(f, "\nROUND FAILED with ERROR : %d\n", error);
        std::fclose(f);
    }
}
