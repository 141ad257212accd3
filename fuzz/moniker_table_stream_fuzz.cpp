// Feeds arbitrary bytes to the moniker-table stream reader. A load either
// fails cleanly or yields a table that saves back to the very same bytes.
#include "frame/MonikerTableStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tb::frame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MonikerMemoryChannel in(data, size);
    MonikerTableImage img;
    if (FAILED(LoadMonikerTable(in, img))) {
        if (img.key || !img.entries.empty()) std::abort();  // nothing half-loaded
        return 0;
    }
    std::vector<MonikerEntryView> views;
    for (const auto& e : img.entries)
        views.push_back({e.token, static_cast<std::int32_t>(e.bytes.size()), e.bytes.data(), e.domainId});
    MonikerMemoryChannel out;
    if (FAILED(SaveMonikerTable(out, img.version, img.nextToken, img.key, views))) std::abort();
    const auto& b = out.Bytes();
    std::size_t used = size - static_cast<std::size_t>(in.Remaining());
    if (b.size() != used || std::memcmp(b.data(), data, used) != 0) std::abort();
    in.FreeKey(img.key);
    return 0;
}
