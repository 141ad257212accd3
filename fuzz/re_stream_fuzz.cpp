// The relationship engine's loading stream on arbitrary bytes: stream
// conversion, then object keys read one after another until the bytes give
// out. A key either loads and saves back to the very bytes it came from, or
// is refused and left as it was.
#include <relengine/relengine.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReStream in;
    in.flags = ReStreamLoad;
    in.bytes.assign(data, data + size);
    const CLSID cls = MakeGuid("6b0f2d4e-0c1a-4c55-9a57-3e8d4f6a2b10");
    int from = 3, to = 4;
    if (ReStreamConvert(&in, cls, &from, &to) != S_OK || from != 3 || to != 4) std::abort();
    for (;;) {
        const std::size_t at = in.position;
        ReObjectKey key{-7, -9};
        if (FAILED(ReObjectKeyLoad(&key, &in, 0))) {
            if (key.documentId != -7 || key.objectId != -9 || in.position > size) std::abort();
            break;
        }
        if (in.position != at + 12) std::abort();
        ReStream out;
        out.flags = ReStreamSave;
        if (FAILED(ReObjectKeySave(&key, &out, 0))) std::abort();
        if (out.bytes.size() != 12 || std::memcmp(out.bytes.data(), data + at, 12) != 0) std::abort();
    }
    // whatever is left transfers in one piece or not at all
    const std::size_t at = in.position;
    std::uint8_t rest[16];
    const std::uint32_t want = static_cast<std::uint32_t>(size - at < sizeof rest ? size - at : sizeof rest);
    if (FAILED(ReStreamTransfer(&in, want, rest)) || in.position != at + want) std::abort();
    if (want && std::memcmp(rest, data + at, want) != 0) std::abort();
    if (SUCCEEDED(ReStreamTransfer(&in, static_cast<std::uint32_t>(size - in.position + 1), rest))) std::abort();
    return 0;
}
