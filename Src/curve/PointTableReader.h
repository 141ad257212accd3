// The read-only reader of a point table kept in a linked data file: rows 1,
// 2, ... of a CSV file, or of the first sheet of an XLSX workbook, columns A,
// B and C as x, y and z, until the first row whose A, B or C cell is empty,
// text or an error. Nothing in the file is evaluated or executed: formulas
// give the value stored with them, macros and external links are never
// opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace curve {

enum class TableCellKind { Empty, Number, Text, Error };
struct TableCell {
    TableCellKind kind = TableCellKind::Empty;
    double value = 0.0;
};

// The limits of a table: the file, each archive member inflated, the rows.
inline constexpr std::size_t kPointTableMaxBytes = std::size_t{64} << 20;
inline constexpr int kPointTableMaxRows = 100000;
// The members a workbook archive may announce: a workbook has a handful.
inline constexpr unsigned kPointTableMaxMembers = 4096;

enum class TableReadStatus {
    Ok,
    Missing,      // the file cannot be opened or is no regular file
    TooLarge,     // the file or a member beyond the limit, or a member outgrowing its header
    Malformed,    // bytes that are no CSV or no workbook
    Refused,      // a DOCTYPE, an external sheet
    BadNumber,    // a number that is not finite or beyond double (failedCell names it)
    TooManyRows,  // more rows than kPointTableMaxRows
};

struct PointTableRead {
    std::vector<double> points;  // x, y, z per row, as written in the file
    std::string failedCell;      // the reference of the cell at fault
};

// "A1" for column "A", row 1.
std::string MakeCellReference(const char* column, int row);
// Whether the cell ends the table as empty or an error cell.
bool IsEmptyOrErrorCell(const TableCell& cell);
// A cell's text as a number: the whole trimmed text, locale-free. Text that
// is no number is a text cell; a number that is not finite or beyond double
// is refused (false).
bool CellOfText(std::string_view text, TableCell* cell);

TableReadStatus ReadCsvPointTable(std::string_view bytes, PointTableRead& out);
TableReadStatus ReadXlsxPointTable(const void* bytes, std::size_t size, PointTableRead& out);
// The file (opened read-only without blocking, its kind and size checked on
// the open descriptor; anything but a regular file is Missing): an XLSX
// archive by its signature, else CSV.
TableReadStatus ReadPointTableFile(const std::string& path, PointTableRead& out);
const char* TableReadStatusText(TableReadStatus status);

}  // namespace curve
