// The point-table reader on arbitrary archive bytes: the workbook, its
// relationships and its first sheet are read from whatever the archive holds.
#include <cstddef>
#include <cstdint>

#include "point_table_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    curve::PointTableRead read;
    const curve::TableReadStatus status = curve::ReadXlsxPointTable(data, size, read);
    CheckPointTableRead(status, read);
    return 0;
}
