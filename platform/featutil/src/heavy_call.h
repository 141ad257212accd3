// The kernel-call bracket of the heavy wrappers: a label for the duration
// of the call and, under debug flag 17, one line per call in the kernel-call
// journal ("kernel_calls.txt" in the diagnostics directory) with the label,
// the inputs and the kernel's answer.
#pragma once

#include <featutil/featutil.h>

#include <string>

namespace fu {

class KernelCall {
public:
    explicit KernelCall(const char* label);
    ~KernelCall();
    KernelCall(const KernelCall&) = delete;
    KernelCall& operator=(const KernelCall&) = delete;
    // Notes an input (entity tags, counts, tokens) for the journal.
    KernelCall& note(const char* name, int value);
    KernelCall& note(const char* name, int n, const int* values);
    // Notes the answer; returns it.
    int done(int status);

private:
    bool journal_;
    std::string line_;
};

}  // namespace fu
