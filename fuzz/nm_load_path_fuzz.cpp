// NmLoadPath on arbitrary bytes: it either refuses them or loads a path
// whose byte form is exactly the input.
#include <namingsvc/namingsvc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    NmPath* path = nullptr;
    HRESULT hr = NmLoadPath(static_cast<int>(size), data, nullptr, &path, 0, 0);
    if (FAILED(hr)) {
        if (path) std::abort();
        return 0;
    }
    int length = 0;
    unsigned char* bytes = nullptr;
    if (FAILED(NmGetPathBytes(path, &length, &bytes))) std::abort();
    if (static_cast<std::size_t>(length) != size || std::memcmp(bytes, data, size) != 0) std::abort();
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return 0;
}
