// The host objects' plane answer: a copy of the plane record in memory the
// caller frees with free().
#pragma once

#include <host/host.h>

#include <cstdlib>

namespace tbhost {

inline HRESULT CopyPlaneOut(const HostPlaneRecord& from, HostPlaneRecord** plane) {
    *plane = static_cast<HostPlaneRecord*>(std::malloc(sizeof(HostPlaneRecord)));
    if (!*plane) return E_OUTOFMEMORY;
    **plane = from;
    return S_OK;
}

}  // namespace tbhost
