/*
 * Turns a CSV file or an XLSX workbook into points, one per row from row 1, with the coordinates
 * in columns A to C. ReadPointTableFile loads the file under a byte limit and picks the format
 * from its leading bytes, not from its name. The CSV side splits records directly; the workbook
 * side follows a chain of zip members, each inflated by ReadMember and parsed by ParseXml with its
 * own handlers and context. Both sides hand CollectRows a function that gives a cell by row and
 * column, so the rules for where a table ends and which numbers fail exist once.
 */
#include "curve/PointTableReader.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace curve {

namespace {

constexpr int kTableColumns = 3;
constexpr const char* kColumnLetters[kTableColumns] = {"A", "B", "C"};
// Buffer size of one read, for files and zip members alike; it bounds no total.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
constexpr char kZipSignature[] = {'P', 'K', '\x03', '\x04'};
constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

// A cell as a source gives it: refused when its number is not acceptable.
struct SourceCell {
    TableCell cell;
    bool refused = false;
};

// Row by row from row 1 until a row with a cell that is not a number.
template <class GetCell>
TableReadStatus CollectRows(GetCell get, PointTableRead& out) {
    // Cleared at the start, but not on failure: after BadNumber or TooManyRows the points of the
    // earlier rows are still in out, so the status has to be checked before they are used.
    out.points.clear();
    out.failedCell.clear();
    for (int row = 1;; ++row) {
        double xyz[kTableColumns] = {0, 0, 0};
        for (int c = 0; c < kTableColumns; ++c) {
            const SourceCell s = get(row, c);
            // Cells are judged from left to right, and the first one that is not a plain number
            // decides. With text in A5 and an unacceptable number in B5 the table ends normally at
            // row 4; with a number in A5 the read fails and failedCell is "B5".
            if (s.refused) {
                out.failedCell = MakeCellReference(kColumnLetters[c], row);
                return TableReadStatus::BadNumber;
            }
            // This is the loop's normal way out. A source answers a default SourceCell beyond its
            // data, so the default kind of TableCell must not be Number, or missing rows would be
            // read as zeros.
            if (s.cell.kind != TableCellKind::Number) return TableReadStatus::Ok;
            xyz[c] = s.cell.value;
        }
        // Tested only once all three cells are numbers, so a table of exactly kPointTableMaxRows
        // rows followed by text or nothing is still Ok. Both sources therefore have to supply one
        // row more than the maximum, or an overlong table would be cut without notice.
        if (row > kPointTableMaxRows) return TableReadStatus::TooManyRows;
        out.points.insert(out.points.end(), xyz, xyz + kTableColumns);
    }
}

SourceCell SourceOfText(std::string_view text) {
    SourceCell s;
    s.refused = !CellOfText(text, &s.cell);
    return s;
}

// ---- CSV ------------------------------------------------------------------------------------

// The first three fields of each record, at most rows records.
TableReadStatus ParseCsv(std::string_view b, std::size_t rows, std::vector<std::vector<std::string>>& records) {
    std::size_t pos = 0;
    const std::size_t n = b.size();
    // A byte order mark left in place would become part of cell A1, which would then read as text
    // and end the table at row 1.
    if (n >= sizeof kUtf8Bom && std::memcmp(b.data(), kUtf8Bom, sizeof kUtf8Bom) == 0) pos = sizeof kUtf8Bom;
    while (pos < n && records.size() < rows) {
        std::vector<std::string> fields;
        for (std::size_t index = 0;; ++index) {
            std::string field;
            // A quote opens a quoted field only as the field's first character; further on in an
            // unquoted field it is kept as an ordinary character. Inside quotes, commas and line
            // ends belong to the field.
            if (pos < n && b[pos] == '"') {
                ++pos;
                bool closed = false;
                while (pos < n) {
                    if (b[pos] == '"') {
                        // A doubled quote stands for one quote character, so "a""b" gives a"b.
                        // This test must come before the closing case, or the first of the pair
                        // would end the field.
                        if (pos + 1 < n && b[pos + 1] == '"') {
                            field.push_back('"');
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        closed = true;
                        break;
                    }
                    field.push_back(b[pos++]);
                }
                if (!closed) return TableReadStatus::Malformed;
                // After the closing quote only a comma, a line end or the end of the data may
                // follow; "1"2 makes the whole file Malformed.
                if (pos < n && b[pos] != ',' && b[pos] != '\r' && b[pos] != '\n') return TableReadStatus::Malformed;
            } else {
                while (pos < n && b[pos] != ',' && b[pos] != '\r' && b[pos] != '\n') field.push_back(b[pos++]);
            }
            // Fields past the third are still scanned, since their quotes may hide commas and line
            // ends, but they are not stored.
            if (index < static_cast<std::size_t>(kTableColumns)) fields.push_back(std::move(field));
            // A comma promises another field even at the end of the data: "1,2," gives three
            // fields, the last one empty.
            if (pos < n && b[pos] == ',') {
                ++pos;
                continue;
            }
            // CR, LF and CRLF each end one record. A blank line gives a record with a single empty
            // field, which ends the table in CollectRows.
            if (pos < n && b[pos] == '\r') ++pos;
            if (pos < n && b[pos] == '\n') ++pos;
            break;
        }
        records.push_back(std::move(fields));
    }
    return TableReadStatus::Ok;
}

// ---- XLSX -----------------------------------------------------------------------------------

std::string_view LocalName(const XML_Char* name) {
    std::string_view s(name);
    const std::size_t colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// What every handler shares: the parser, and whether the document was refused.
struct XmlContext {
    XML_Parser parser = nullptr;
    bool refused = false;
};

// Stops the parse at the start of a DOCTYPE, before any entity it declares can be expanded. The
// flag is needed because a stopped parse otherwise looks like any XML error.
void XMLCALL RefuseDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* c = static_cast<XmlContext*>(user);
    c->refused = true;
    XML_StopParser(c->parser, XML_FALSE);
}

TableReadStatus ParseXml(const std::string& text, XmlContext* context, XML_StartElementHandler start,
                         XML_EndElementHandler end, XML_CharacterDataHandler chars) {
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) return TableReadStatus::Malformed;
    context->parser = p;
    // The pointer is stored as an XmlContext and cast back to the derived context in the handlers.
    // That works because XmlContext is the only base and lies at the start of each one; a second
    // base placed before it would shift the address.
    XML_SetUserData(p, context);
    XML_SetElementHandler(p, start, end);
    if (chars) XML_SetCharacterDataHandler(p, chars);
    XML_SetStartDoctypeDeclHandler(p, RefuseDoctype);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole document goes in as one final piece. Its length is passed as an int, so
    // kPointTableMaxBytes, which ReadMember enforces on the text, must stay within the range of
    // int.
    const XML_Status st = XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE);
    XML_ParserFree(p);
    context->parser = nullptr;
    // Looked at before the parser's status, since stopping the parser makes XML_Parse report an
    // error, which would turn Refused into Malformed.
    if (context->refused) return TableReadStatus::Refused;
    return st == XML_STATUS_OK ? TableReadStatus::Ok : TableReadStatus::Malformed;
}

// Expat gives the attributes as alternating names and values ended by a null pointer. The prefixed
// flag keeps apart names that differ only by prefix: with it set, "id" matches r:id but not a
// plain id. Null when nothing matches; the answer points into expat's memory and is valid only
// during the handler call.
const XML_Char* Attribute(const XML_Char** attrs, std::string_view local, bool prefixed = false) {
    for (int i = 0; attrs[i]; i += 2) {
        const std::string_view name(attrs[i]);
        if (LocalName(attrs[i]) != local) continue;
        if (prefixed != (name.find(':') != std::string_view::npos)) continue;
        return attrs[i + 1];
    }
    return nullptr;
}

struct WorkbookContext : XmlContext {
    std::string sheetId;
    bool found = false;
};
void XMLCALL WorkbookStart(void* user, const XML_Char* name, const XML_Char** attrs) {
    auto* c = static_cast<WorkbookContext*>(user);
    // Only the first sheet element counts. It is marked found even without an id; the empty
    // sheetId then makes ReadXlsxPointTable answer Malformed instead of moving on to the next
    // sheet.
    if (c->found || LocalName(name) != "sheet") return;
    if (const XML_Char* id = Attribute(attrs, "id", true)) c->sheetId = id;
    c->found = true;
}
void XMLCALL NoEnd(void*, const XML_Char*) {}

struct RelsContext : XmlContext {
    std::string id, target, mode;
    bool found = false;
};
void XMLCALL RelsStart(void* user, const XML_Char* name, const XML_Char** attrs) {
    auto* c = static_cast<RelsContext*>(user);
    if (c->found || LocalName(name) != "Relationship") return;
    const XML_Char* id = Attribute(attrs, "Id");
    // The id looked for is set by the caller before the parse; relationships with another id are
    // passed over until one matches.
    if (!id || c->id != id) return;
    const XML_Char* target = Attribute(attrs, "Target");
    const XML_Char* mode = Attribute(attrs, "TargetMode");
    c->target = target ? target : "";
    c->mode = mode ? mode : "";
    c->found = true;
}

// State of the walk through the sheet. The row and column fields hold the last position seen, from
// which elements without a reference count on; cellRow and cellColumn are the place of the open
// cell. Once bad is set it stays set, and the whole sheet is answered as Malformed after the
// parse.
struct SheetContext : XmlContext {
    std::map<std::pair<int, int>, SourceCell> cells;  // (row, column) of columns A to C
    int row = 0, column = -1;
    int cellRow = 0, cellColumn = 0;
    std::string type, value;
    bool inCell = false, inValue = false, hasValue = false, bad = false;
};

// "B3" as column 1, row 3; false for anything else.
bool ParseReference(std::string_view r, int* column, int* row) {
    std::size_t i = 0;
    int col = 0;
    while (i < r.size() && r[i] >= 'A' && r[i] <= 'Z' && i < 3) col = col * 26 + (r[i++] - 'A' + 1);
    if (i == 0 || i == r.size()) return false;
    int value = 0;
    const auto [p, ec] = std::from_chars(r.data() + i, r.data() + r.size(), value);
    // The digits must run to the end of the reference, fit an int and give at least 1, so "B3x",
    // "B0" and "B-1" are all rejected.
    if (ec != std::errc() || p != r.data() + r.size() || value < 1) return false;
    *column = col - 1;
    *row = value;
    return true;
}

void XMLCALL SheetStart(void* user, const XML_Char* name, const XML_Char** attrs) {
    auto* c = static_cast<SheetContext*>(user);
    const std::string_view local = LocalName(name);
    if (local == "row") {
        const XML_Char* r = Attribute(attrs, "r");
        // A row without its number follows the last one; past the last row
        // an int holds it stays there (such rows lie beyond the table anyway).
        int value = c->row < INT_MAX ? c->row + 1 : INT_MAX;
        if (r) {
            const std::string_view s(r);
            const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            if (ec != std::errc() || p != s.data() + s.size() || value < 1) c->bad = true;
        }
        c->row = value;
        // One before column A, so that a first cell without a reference lands in column 0.
        c->column = -1;
    } else if (local == "c") {
        c->inCell = true;
        c->hasValue = false;
        c->value.clear();
        const XML_Char* t = Attribute(attrs, "t");
        c->type = t ? t : "";
        const XML_Char* r = Attribute(attrs, "r");
        if (r) {
            if (!ParseReference(r, &c->cellColumn, &c->cellRow)) c->bad = true;
        } else {
            c->cellRow = c->row;
            c->cellColumn = c->column < INT_MAX ? c->column + 1 : INT_MAX;
        }
        // The next cell without a reference follows this one: after a cell "B2" it falls in column
        // C.
        c->column = c->cellColumn;
    } else if (local == "v" && c->inCell) {
        c->inValue = true;
        c->hasValue = true;
    }
}

void XMLCALL SheetEnd(void* user, const XML_Char* name) {
    auto* c = static_cast<SheetContext*>(user);
    const std::string_view local = LocalName(name);
    if (local == "v") {
        c->inValue = false;
    } else if (local == "c" && c->inCell) {
        c->inCell = false;
        // Only cells CollectRows can ask for are kept, including the one row past the maximum that
        // lets it see a table that is too long. This bounds the map however large the sheet is.
        if (c->cellColumn < 0 || c->cellColumn >= kTableColumns || c->cellRow < 1 ||
            c->cellRow > kPointTableMaxRows + 1)
            return;
        SourceCell s;
        if (c->type.empty() || c->type == "n") {
            // A cell without a value, such as one that only carries a format, stays the default
            // cell. A number that is refused is stored with its flag and matters only if
            // CollectRows reaches it.
            if (c->hasValue) s = SourceOfText(c->value);
        } else if (c->type == "e") {
            s.cell.kind = TableCellKind::Error;
        } else {
            s.cell.kind = TableCellKind::Text;  // shared and inline strings, formula text, booleans, dates
        }
        c->cells[{c->cellRow, c->cellColumn}] = s;
    }
}

// Expat may deliver one value in several pieces, so they are appended and not assigned; the text
// is converted only when the cell ends. Text outside a v element is ignored.
void XMLCALL SheetChars(void* user, const XML_Char* s, int len) {
    auto* c = static_cast<SheetContext*>(user);
    if (!c->inValue) return;
    if (c->value.size() + static_cast<std::size_t>(len) > kPointTableMaxBytes) {
        c->bad = true;
        XML_StopParser(c->parser, XML_FALSE);
        return;
    }
    c->value.append(s, static_cast<std::size_t>(len));
}

// The end of central directory record: its signature, its size, where it
// keeps the number of members, and the longest comment that may follow it.
constexpr unsigned char kZipEndSignature[] = {'P', 'K', 5, 6};
// The locator stands directly before the end record and gives the offset of the Zip64 end record,
// which holds the member count in 8 bytes instead of 2.
constexpr unsigned char kZip64LocatorSignature[] = {'P', 'K', 6, 7};
constexpr unsigned char kZip64EndSignature[] = {'P', 'K', 6, 6};
constexpr std::size_t kZipEndSize = 22;
constexpr std::size_t kZipEndEntriesAt = 10;
constexpr std::size_t kZipMaxComment = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64LocatorOffsetAt = 8;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64EndEntriesAt = 32;
constexpr std::uint64_t kZipEntriesInZip64 = 0xFFFF;

std::uint64_t LittleEndianAt(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    // Goes from the last byte to the first, so the bytes 34 12 (hex) give 0x1234. With n at most 8
    // nothing is shifted out.
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// The number of members the archive's directory announces, read from its
// end record before the directory itself is read; false when no end record
// is found (the archive reader then judges the bytes).
bool AnnouncedMembers(const unsigned char* b, std::size_t size, std::uint64_t* members) {
    if (size < kZipEndSize) return false;
    // The earliest place the end record can start, given the longest comment. For 100000 bytes the
    // last possible start is 99978 and the lowest 99978 - 65535 = 34443; a shorter archive is
    // searched down to 0.
    const std::size_t lowest = size - kZipEndSize > kZipMaxComment ? size - kZipEndSize - kZipMaxComment : 0;
    // Searches backwards, so the record nearest the end wins. Comparing before the decrement
    // includes the position lowest itself and ends the loop properly when lowest is 0, where an
    // unsigned index could not go below.
    for (std::size_t at = size - kZipEndSize + 1; at-- > lowest;) {
        if (std::memcmp(b + at, kZipEndSignature, sizeof kZipEndSignature) != 0) continue;
        *members = LittleEndianAt(b + at + kZipEndEntriesAt, 2);
        // The value 0xFFFF in the 2-byte count points to the Zip64 record. If its locator or
        // record is not found where expected, 65535 stays the answer.
        if (*members != kZipEntriesInZip64 || at < kZip64LocatorSize) return true;
        const unsigned char* locator = b + at - kZip64LocatorSize;
        if (std::memcmp(locator, kZip64LocatorSignature, sizeof kZip64LocatorSignature) != 0) return true;
        const std::uint64_t end = LittleEndianAt(locator + kZip64LocatorOffsetAt, 8);
        // The offset is compared with the size first, because size - end would wrap around for an
        // offset past the end.
        if (end > size || size - end < kZip64EndSize ||
            std::memcmp(b + end, kZip64EndSignature, sizeof kZip64EndSignature) != 0)
            return true;
        *members = LittleEndianAt(b + end + kZip64EndEntriesAt, 8);
        return true;
    }
    return false;
}

// Closes the archive on every return path. Discarding drops it without writing anything and also
// releases the source that the open archive owns.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive) zip_discard(archive);
    }
};

// A member inflated whole, counted while inflating.
TableReadStatus ReadMember(zip_t* za, const std::string& name, std::string& out) {
    out.clear();
    const zip_int64_t index = zip_name_locate(za, name.c_str(), 0);
    if (index < 0) return TableReadStatus::Malformed;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return TableReadStatus::Malformed;
    // The size stated in the directory is checked before anything is inflated; the loop below then
    // holds the data to that stated size, so a member that inflates to more than it states ends as
    // TooLarge.
    if (st.size > kPointTableMaxBytes) return TableReadStatus::TooLarge;
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!f) return TableReadStatus::Malformed;
    std::vector<char> chunk(kReadChunk);
    TableReadStatus status = TableReadStatus::Ok;
    for (;;) {
        const zip_int64_t got = zip_fread(f, chunk.data(), chunk.size());
        if (got < 0) {
            status = TableReadStatus::Malformed;
            break;
        }
        if (got == 0) break;
        if (out.size() + static_cast<std::size_t>(got) > st.size) {
            status = TableReadStatus::TooLarge;
            break;
        }
        out.append(chunk.data(), static_cast<std::size_t>(got));
    }
    zip_fclose(f);
    // No partial content is left for the caller on failure.
    if (status != TableReadStatus::Ok) out.clear();
    return status;
}

}  // namespace

// Column "B" and row 7 give "B7".
std::string MakeCellReference(const char* column, int row) { return std::string(column) + std::to_string(row); }

bool IsEmptyOrErrorCell(const TableCell& cell) {
    return cell.kind == TableCellKind::Empty || cell.kind == TableCellKind::Error;
}

// False means a number that cannot be accepted; the kind is then Number but the value is not set.
// Text that is no number is no failure: it answers true with kind Text. Empty or blank text
// answers true with the default cell.
bool CellOfText(std::string_view text, TableCell* cell) {
    auto space = [](char ch) { return ch == ' ' || ch == '\t'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    *cell = TableCell{};
    if (text.empty()) return true;
    std::string_view digits = text;
    // std::from_chars takes no leading plus sign, so it is removed here; a lone "+" is kept and
    // becomes Text.
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up all characters, so "12 mm" is Text. An out-of-range number also uses
    // them all and goes on to the check below.
    if (p != digits.data() + digits.size() || ec == std::errc::invalid_argument) {
        cell->kind = TableCellKind::Text;
        return true;
    }
    cell->kind = TableCellKind::Number;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as 0 (or the nearest subnormal); too
        // large is refused.
        long double wide = 0;
        // The wider type tells the two kinds of range error apart: where long double has the
        // larger range, 1e400 reads as a value above the double maximum and is refused, while
        // 1e-400 converts to 0.
        const auto [q, wideEc] = std::from_chars(digits.data(), digits.data() + digits.size(), wide);
        if (q != digits.data() + digits.size()) return false;
        if (wideEc == std::errc()) {
            if (!(std::fabs(wide) <= static_cast<long double>(std::numeric_limits<double>::max()))) return false;
            value = static_cast<double>(wide);
        } else {
            // Out of range even for long double, so the sign of the exponent decides: 1e-5000
            // becomes 0, -1e-5000 becomes -0.0, and 1e5000 is refused.
            const std::size_t e = digits.find_last_of("eE");
            if (e == std::string_view::npos || e + 1 >= digits.size() || digits[e + 1] != '-') return false;
            value = digits.front() == '-' ? -0.0 : 0.0;
        }
    }
    // std::from_chars also accepts words such as "inf" and "nan"; they arrive here as numbers and
    // are refused, not treated as text.
    if (!std::isfinite(value)) return false;
    cell->value = value;
    return true;
}

TableReadStatus ReadCsvPointTable(std::string_view bytes, PointTableRead& out) {
    std::vector<std::vector<std::string>> records;
    // One record more than the maximum, so that CollectRows can tell a full table from one that is
    // too long.
    if (TableReadStatus st = ParseCsv(bytes, static_cast<std::size_t>(kPointTableMaxRows) + 1, records);
        st != TableReadStatus::Ok)
        return st;
    return CollectRows(
        [&](int row, int column) {
            const std::size_t r = static_cast<std::size_t>(row) - 1;
            const std::size_t c = static_cast<std::size_t>(column);
            // Records may be shorter than three fields; a missing field is the default cell and
            // ends the table like an empty one.
            if (r >= records.size() || c >= records[r].size()) return SourceCell{};
            return SourceOfText(records[r][c]);
        },
        out);
}

TableReadStatus ReadXlsxPointTable(const void* bytes, std::size_t size, PointTableRead& out) {
    out.points.clear();
    out.failedCell.clear();
    if (!bytes || size > kPointTableMaxBytes) return size > kPointTableMaxBytes ? TableReadStatus::TooLarge
                                                                                 : TableReadStatus::Malformed;
    // A workbook has a handful of members; a directory announcing more is
    // refused before it is read.
    std::uint64_t members = 0;
    if (AnnouncedMembers(static_cast<const unsigned char*>(bytes), size, &members) &&
        members > kPointTableMaxMembers)
        return TableReadStatus::TooLarge;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller: libzip reads from them in place, so they must
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return TableReadStatus::Malformed;
    }
    ZipArchive za;
    za.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!za.archive) {
        // A failed open does not take over the source, so it is freed here; after a successful one
        // the archive owns it and freeing it again would be an error.
        zip_source_free(source);
        return TableReadStatus::Malformed;
    }
    std::string text;
    if (TableReadStatus st = ReadMember(za.archive, "xl/workbook.xml", text); st != TableReadStatus::Ok) return st;
    WorkbookContext workbook;
    if (TableReadStatus st = ParseXml(text, &workbook, WorkbookStart, NoEnd, nullptr); st != TableReadStatus::Ok)
        return st;
    if (!workbook.found || workbook.sheetId.empty()) return TableReadStatus::Malformed;
    if (TableReadStatus st = ReadMember(za.archive, "xl/_rels/workbook.xml.rels", text); st != TableReadStatus::Ok)
        return st;
    RelsContext rels;
    // The sheet's r:id from the workbook is the key to its relationship, whose target names the
    // member that holds the cells.
    rels.id = workbook.sheetId;
    if (TableReadStatus st = ParseXml(text, &rels, RelsStart, NoEnd, nullptr); st != TableReadStatus::Ok) return st;
    if (!rels.found || rels.target.empty()) return TableReadStatus::Malformed;
    if (rels.mode == "External") return TableReadStatus::Refused;
    // A target is relative to the xl folder unless it starts with a slash: "worksheets/sheet1.xml"
    // and "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml".
    std::string member = rels.target.front() == '/' ? rels.target.substr(1) : "xl/" + rels.target;
    if (member.find("..") != std::string::npos) return TableReadStatus::Refused;
    if (TableReadStatus st = ReadMember(za.archive, member, text); st != TableReadStatus::Ok) return st;
    SheetContext sheet;
    if (TableReadStatus st = ParseXml(text, &sheet, SheetStart, SheetEnd, SheetChars); st != TableReadStatus::Ok)
        return st;
    // Handlers record a bad reference without stopping the parse, so a well-formed document can
    // still fail here.
    if (sheet.bad) return TableReadStatus::Malformed;
    return CollectRows(
        [&](int row, int column) {
            // A sheet stores only the cells it has, so an absent one is answered as the default
            // cell and ends the table.
            const auto it = sheet.cells.find({row, column});
            return it == sheet.cells.end() ? SourceCell{} : it->second;
        },
        out);
}

TableReadStatus ReadPointTableFile(const std::string& path, PointTableRead& out) {
    out.points.clear();
    out.failedCell.clear();
    // Opened without blocking, so that a FIFO or a device named as the
    // table is refused below rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return TableReadStatus::Missing;
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    // Asked of the open descriptor, not of the path, so the answer is about the very file that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return TableReadStatus::Missing;
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > kPointTableMaxBytes) return TableReadStatus::TooLarge;
    std::string bytes;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) return TableReadStatus::Missing;
        if (got == 0) break;
        // Counted again while reading, because the file may grow after its size was taken.
        if (bytes.size() + static_cast<std::size_t>(got) > kPointTableMaxBytes) return TableReadStatus::TooLarge;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
    }
    // A file that starts with the zip signature is read as a workbook and everything else as CSV,
    // whatever its extension.
    if (bytes.size() >= sizeof kZipSignature && std::memcmp(bytes.data(), kZipSignature, sizeof kZipSignature) == 0)
        return ReadXlsxPointTable(bytes.data(), bytes.size(), out);
    return ReadCsvPointTable(bytes, out);
}

const char* TableReadStatusText(TableReadStatus status) {
    switch (status) {
        case TableReadStatus::Ok: return "read";
        case TableReadStatus::Missing: return "the linked file cannot be read";
        case TableReadStatus::TooLarge: return "the linked file or a part of it is too large";
        case TableReadStatus::Malformed: return "the linked file is no table";
        case TableReadStatus::Refused: return "the linked workbook holds what is never read (a DOCTYPE, an external sheet)";
        case TableReadStatus::BadNumber: return "a cell holds a number that is not finite or out of range";
        case TableReadStatus::TooManyRows: return "the table has more rows than are read";
    }
    // Reached only for a value outside the cases above; a status added to the enum needs its own
    // line there, or its text is empty.
    return "";
}

}  // namespace curve
