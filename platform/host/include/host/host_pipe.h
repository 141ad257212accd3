// Pipes of a piping application, as host stand-ins: an object of the
// document answering IJPipeFeature with its flags word.
#pragma once

#include <host/host.h>
#include <tarnbrook/host_pipe_interfaces.h>

namespace tbhost {

inline constexpr CLSID CLSID_HostPipe = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e20c");

class HostPipe final : public ComObject<HostPipe, IJPipeFeature>, public HostLink {
public:
    explicit HostPipe(int flags = 1) : flags_(flags) {}
    HRESULT GetFlags(int* flags) override {
        if (!flags) return E_POINTER;
        *flags = flags_;
        return S_OK;
    }

private:
    int flags_;
};

// A pipe registered with the document (it gets a persistent id).
inline ComPtr<HostPipe> AddPipe(HostDocument* document, int flags = 1) {
    ComPtr<HostPipe> pipe(new HostPipe(flags));
    document->Register(pipe->GetUnknown(), CLSID_HostPipe);
    pipe->Link(document, pipe->GetUnknown());
    return pipe;
}

}  // namespace tbhost
