// The point-table reader on arbitrary CSV bytes (users write these files).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "point_table_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    curve::PointTableRead read;
    const curve::TableReadStatus status =
        curve::ReadCsvPointTable(std::string_view(reinterpret_cast<const char*>(data), size), read);
    CheckPointTableRead(status, read);
    return 0;
}
