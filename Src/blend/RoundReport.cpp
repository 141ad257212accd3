// The round report: written only under debug flag 5, only in the private
// diagnostics directory, to files created new. The name of the running
// pipeline's report is held for the duration of the call.

#include "blend/Rounds.h"

#include "frame/DebugReport.h"
#include "frame/Platform.h"

#include <cstdio>
#include <filesystem>

namespace {
// Appends diagnostic text to report files under two separate holders of a name: one global name,
// set and cleared by RoundReportScope, and one kept inside each BlendReportFile. An empty name is
// the off switch for both, so callers can write without first asking whether a report is open.
// Writes open and close the file themselves, so no handle is kept between calls.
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
// Clears the name instead of restoring an earlier one, so scopes must not be nested.
RoundReportScope::~RoundReportScope() { g_reportName.clear(); }

void WriteRoundFailedFile(int error) {
    if (g_reportName.empty()) return;
    const std::string name = g_reportName + "FAILED";
    if (std::FILE* f = pf::CreateDiagnosticFile(name.c_str())) {
        std::fprintf(f, "\nROUND FAILED with ERROR : %d\n", error);
        std::fclose(f);
    }
}

BlendReportFile::BlendReportFile(const char* prefix, const char* featureName, const char* failedLabel,
                                 const std::vector<int>& bodies, std::atomic<int>& counter)
    : failedLabel_(failedLabel) {
    if (!pf::DebugFlag(5)) return;
    const std::string& dir = pf::DiagnosticsDirectory();
    if (dir.empty()) return;
    // The counter advances on every try, taken or not: if numbers 7 and 8 already have files, the
    // call settles on 9.
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string base = prefix + std::to_string(counter++);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(dir) / (base + ".Rep"), ec)) continue;
        for (size_t i = 0; i < bodies.size(); ++i)
            pf::TransmitDiagnosticBody(bodies[i], i == 0 ? base : base + "_" + std::to_string(i));
        WriteDebugFileHeader((base + ".Rep").c_str(), featureName);
        // The name is kept only once the header file is really there; otherwise Append and Failed
        // stay silent.
        if (std::filesystem::exists(std::filesystem::path(dir) / (base + ".Rep"), ec)) name_ = base + ".Rep";
        return;
    }
}

void BlendReportFile::Append(const std::string& text) const {
    if (name_.empty()) return;
    if (std::FILE* f = pf::AppendDiagnosticFile(name_.c_str())) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

void BlendReportFile::Failed(int error) const {
    if (name_.empty()) return;
    if (std::FILE* f = pf::CreateDiagnosticFile((name_ + "FAILED").c_str())) {
        std::fprintf(f, "%s FAILED with ERROR : %d\n", failedLabel_.c_str(), error);
        std::fclose(f);
    }
}
