// The kernel-call bracket and its journal.

#include "heavy_call.h"

#include <coreutil/diagnostics.h>

#include <cstdio>

namespace fu {

// Holds the kernel-call label from construction to destruction and gathers a text line that done()
// appends to the diagnostics file. The debug flag is read once here, so switching it during a call
// neither starts nor stops that call's line. With the flag off, the notes add nothing and done()
// just hands the status back.
KernelCall::KernelCall(const char* label) : journal_(FuAskDebugFlag(17) != 0) {
    FuBeginKernelCall(label);
    if (journal_) {
        line_ = label;
        const char* scope = FuAskKernelCallScope();
        if (scope && *scope) line_ += std::string(" [") + scope + "]";
    }
}

KernelCall::~KernelCall() {
    FuEndKernelCall();
}

KernelCall& KernelCall::note(const char* name, int value) {
    if (journal_) line_ += std::string(" ") + name + "=" + std::to_string(value);
    return *this;
}

KernelCall& KernelCall::note(const char* name, int n, const int* values) {
    if (!journal_) return *this;
    line_ += std::string(" ") + name + "=[";
    // A null array is written as an empty list, whatever the count.
    for (int i = 0; i < n && values; ++i) {
        if (i) line_ += ' ';
        line_ += std::to_string(values[i]);
    }
    line_ += "]";
    return *this;
}

int KernelCall::done(int status) {
    if (journal_) {
        if (std::FILE* f = JOpenDiagnosticFileAppend("kernel_calls.txt")) {
            std::fprintf(f, "%s -> %d\n", line_.c_str(), status);
            std::fclose(f);
        }
        // Cleared so that a second done() writes no second line.
        journal_ = false;
    }
    return status;
}

}  // namespace fu
