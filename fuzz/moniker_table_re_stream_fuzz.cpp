// The moniker table loaded from the relationship engine's stream, as a part
// file's table is (conversion of the stream, then the load). A load either
// fails and leaves an empty table without a domain key, or yields a table
// that saves back to the very bytes it read.
#include "frame/MonikerTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JMonikerTable table(nullptr);
    ReStream in;
    in.flags = ReStreamLoad;
    in.bytes.assign(data, data + size);
    if (FAILED(table.Convert(&in))) {
        if (table.EntryCount() != 0 || table.DomainKey()) std::abort();
        return 0;
    }
    ReStream out;
    out.flags = ReStreamSave;
    if (FAILED(table.Serialize(&out))) std::abort();
    if (out.bytes.size() != in.position || std::memcmp(out.bytes.data(), data, in.position) != 0) std::abort();
    return 0;
}
