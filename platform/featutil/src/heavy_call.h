// The kernel-call bracket of the heavy wrappers.
#pragma once

extern "C" {
void FuBeginKernelCall(const char* label);
void FuEndKernelCall();
}

namespace fu {

// Opens a labelled kernel call for the lifetime of the object.
class KernelCall {
public:
    explicit KernelCall(const char* label) { FuBeginKernelCall(label); }
    ~KernelCall() { FuEndKernelCall(); }
    KernelCall(const KernelCall&) = delete;
    KernelCall& operator=(const KernelCall&) = delete;
};

}  // namespace fu
