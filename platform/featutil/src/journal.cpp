// The kernel-call journal.
#include <featutil/featutil.h>
#include <featutil/fu_journal.h>

#include <coreutil/diagnostics.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
std::string g_path;

void write(const std::string& line) {
    if (!FuAskDebugFlag(17)) return;
    std::lock_guard<std::mutex> g(g_lock);
    std::FILE* f = JOpenDiagnosticFileAppend("kernel_calls.journal");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
    if (g_path.empty()) g_path = JDiagnosticsDirectory() + "/kernel_calls.journal";
}

std::string head(const char* entry, const char* name) {
    std::string s = entry;
    s += " label=\"";
    s += FuAskKernelCallLabel();
    s += "\" name=\"";
    s += name ? name : "";
    s += "\"";
    return s;
}

std::string tags(int n, const int* t) {
    std::string s = "[";
    for (int i = 0; t && i < n; ++i) {
        if (i) s += ",";
        s += std::to_string(t[i]);
    }
    return s + "]";
}

std::string record(const void* options) {
    if (!options) return " options=none";
    const int* o = static_cast<const int*>(options);
    return " options=v" + std::to_string(o[0]) + "/f" + std::to_string(o[1]);
}

}  // namespace

extern "C" {

void FuJournalBooleanInputs(const int* target, const int* tool, const void* options, const char* name) {
    FuJournalBooleanInputsN(target, tool ? 1 : 0, tool, options, name);
}

void FuJournalBooleanInputsN(const int* target, int toolCount, const int* tools, const void* options,
                             const char* name) {
    write(head("boolean", name) + " target=" + std::to_string(target ? *target : 0) +
          " tools=" + tags(toolCount, tools) + record(options));
}

void FuJournalBooleanResult(int status, const char* name) {
    write(head("boolean-result", name) + " status=" + std::to_string(status));
}

void FuJournalFaceBooleanInputs(int targetCount, const int* targets, int toolCount, const int* tools,
                                const void* options, const char* name) {
    write(head("face-boolean", name) + " targets=" + tags(targetCount, targets) + " tools=" +
          tags(toolCount, tools) + record(options));
}

void FuJournalFaceBooleanResult(int result, const char* name) {
    write(head("face-boolean-result", name) + " result=" + std::to_string(result));
}

void FuJournalImprintInputs(int target, int tool, const void* options) {
    write(head("imprint", nullptr) + " target=" + std::to_string(target) + " tool=" + std::to_string(tool) +
          record(options));
}

void FuJournalImprintResult(int result, int target, int tool) {
    write(head("imprint-result", nullptr) + " result=" + std::to_string(result) + " target=" +
          std::to_string(target) + " tool=" + std::to_string(tool));
}

const char* FuJournalPath() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_path.c_str();
}

}  // extern "C"
