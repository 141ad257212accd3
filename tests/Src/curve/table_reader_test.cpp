// The point-table reader: CSV files and XLSX workbooks the tests write (the
// workbooks with libzip), read into a point store through the link as a host
// does, with the end of the table, the unit, the change record, and the files
// it refuses.
#include <gtest/gtest.h>

#include <com/com.h>
#include <featsvc/fs_object_scope.h>
#include <host/host.h>
#include <host/host_table.h>
#include <tarnbrook/curve_interfaces.h>
#include <sys/stat.h>
#include <zip.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "curve/PointTableReader.h"
#include "curve/TableCurve.h"
#include "table_files.h"

using namespace tbhost;

namespace {

// Writes small table files into a private directory and reads them back in two ways. Read() goes
// through the registered function with a store, a link and a unit code, and reports the status,
// the change records and the store's point count; other tests call the curve:: parsing functions
// directly to see the precise status. The store lives for a whole test, so a read is judged
// against what the previous one left in it. Slots 0 (store), 2 (link) and 3 (unit) are the ones
// the tests fill.
constexpr int kTrInputs = 8;
constexpr double kTrMmCode = 61;

// An XLSX workbook whose first sheet holds the given <sheetData> rows.
struct XlsxParts {
    std::string sheetRows;
    // Names the sheet by the relationship id rId1, which rels below resolves to
    // worksheets/sheet1.xml. The ids in the two strings must agree, and the target must match the
    // member name that WriteXlsx uses.
    std::string workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Table\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // Text placed before the worksheet element, where a test can put a DOCTYPE.
    std::string sheetPrefix = "<?xml version=\"1.0\"?>";
};

// Builds the archive from three members: workbook, relationships and one sheet. It returns false
// if the archive cannot be opened, filled or written, so callers assert on it before reading the
// file.
bool WriteXlsx(const std::string& path, const XlsxParts& parts) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return false;
    const std::string sheet = parts.sheetPrefix +
                              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<sheetData>" +
                              parts.sheetRows + "</sheetData></worksheet>";
    const std::pair<const char*, const std::string*> members[] = {
        {"xl/workbook.xml", &parts.workbook}, {"xl/_rels/workbook.xml.rels", &parts.rels},
        {"xl/worksheets/sheet1.xml", &sheet}};
    for (const auto& [name, text] : members) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it as late as
        // zip_close. The strings must therefore outlive that call, which is why sheet is a named
        // local and not a temporary.
        zip_source_t* s = zip_source_buffer(za, text->data(), text->size(), 0);
        if (!s || zip_file_add(za, name, s, ZIP_FL_OVERWRITE) < 0) {
            // A source that was not added still belongs to the caller and has to be freed here;
            // after a successful add the archive owns it. Discarding the archive drops it without
            // writing a file.
            zip_source_free(s);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

// Each cell string continues an opening cell tag right after its reference attribute, so it can
// add a type attribute before it closes the tag. An empty string leaves that cell out of the row,
// and cells after the third are ignored.
std::string Row(int r, const std::vector<std::string>& cells) {
    std::string out = "<row r=\"" + std::to_string(r) + "\">";
    const char* columns[] = {"A", "B", "C"};
    for (std::size_t i = 0; i < cells.size() && i < 3; ++i)
        if (!cells[i].empty()) out += "<c r=\"" + std::string(columns[i]) + std::to_string(r) + "\"" + cells[i] + "</c>";
    return out + "</row>";
}
// Starts with the bracket that closes the cell tag, as Row expects. The number gets six decimals,
// so 1 is written as 1.000000 and smaller fractions would be lost.
std::string Num(double v) { return "><v>" + std::to_string(v) + "</v>"; }

const char* kFiveRows = "0,0,0\r\n10,5,0\r\n20,0,0\r\n30,5,0\r\n40,0,0\r\n";

class TableReader : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        store_ = AddTablePoints(doc_.Get(), {});
    }
    // points is the store's count after the call and not the number of rows in the file: after a
    // refused read it is still the old count.
    struct Outcome {
        HRESULT status;
        std::size_t records;
        int points;
    };
    // Makes a new link on each call but keeps the store, so consecutive reads show how a table
    // replaces the one before it. The output object exists even when it is not passed on, so that
    // its records can be counted either way.
    Outcome Read(const std::string& path, double unit = kTrMmCode, bool withOutput = true) {
        auto link = AddTableLink(doc_.Get(), path);
        ArgTable args(kTrInputs);
        args.Set(0, store_->GetUnknown(), IJTablePoints::iid);
        args.Set(2, link->GetUnknown(), IJOleLink::iid);
        args.Value(3, unit);
        ComPtr<HostOutput> out(new HostOutput());
        const HRESULT hr = args.Call("JMCurveByTableExcelAssocFunc", withOutput ? out.Get() : nullptr);
        int n = 0;
        store_->GetCount(&n);
        return {hr, out->Records().size(), n};
    }
    ComPtr<HostDocument> doc_;
    ComPtr<HostTablePoints> store_;
    TempDir dir_;
};

}  // namespace

TEST_F(TableReader, CsvAndXlsxTablesEndAtTheFirstCellThatIsNoNumber) {
    const std::string csv5 = dir_.File("five.csv");
    WriteText(csv5, std::string("\xEF\xBB\xBF") + kFiveRows + ",1,1\n7,7,7\n");
    const std::string csvText = dir_.File("text.csv");
    // Row 3 has a number in A3 but text in B3, so the whole row is dropped and row 4 is not
    // reached: 2 points. The quoted 5 in row 2 still counts as a number.
    WriteText(csvText, "1,2,3\n4,\"5\",6\n7,x,9\n10,11,12\n");
    const std::string csvQuoted = dir_.File("quoted.csv");
    // Blanks inside the quotes do not stop a number from being read. In the second line the quotes
    // hold a comma and a doubled quote, which makes one text cell and ends the table after 1
    // point.
    WriteText(csvQuoted, "\"1\",\" 2 \",3\n\"a,\"\"b\",5,6\n");
    XlsxParts five;
    for (int r = 1; r <= 5; ++r) five.sheetRows += Row(r, {Num(r), Num(2 * r), Num(0)});
    // Row 6 is absent from the sheet, so this row comes after a gap and must not be taken for the
    // sixth point.
    five.sheetRows += Row(7, {Num(1), Num(1), Num(1)});
    const std::string xlsx5 = dir_.File("five.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsx5, five));
    XlsxParts text;
    text.sheetRows = Row(1, {Num(1), Num(2), Num(3)}) + Row(2, {Num(4), Num(5), Num(6)}) +
                     Row(3, {Num(7), " t=\"s\"><v>0</v>", Num(9)});
    const std::string xlsxText = dir_.File("text.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsxText, text));
    XlsxParts formulas;
    // A formula counts by the value stored beside it: A1 reads as 2. A2 has a formula without a
    // stored value, so it is no number and the table ends after one point.
    formulas.sheetRows = Row(1, {"><f>1+1</f><v>2</v>", Num(0), Num(0)}) + Row(2, {"><f>2+2</f>", Num(0), Num(0)});
    const std::string xlsxFormula = dir_.File("formula.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsxFormula, formulas));
    XlsxParts errors;
    errors.sheetRows = Row(1, {Num(1), Num(1), Num(1)}) + Row(2, {" t=\"e\"><v>#DIV/0!</v>", Num(0), Num(0)});
    const std::string xlsxError = dir_.File("error.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsxError, errors));
    struct Case {
        const char* what;
        std::string path;
        int points;
    };
    const Case cases[] = {
        {"CSV: five rows, then an empty A6", csv5, 5},
        {"CSV: text in B3", csvText, 2},
        {"CSV: quoted numbers, then quoted text", csvQuoted, 1},
        {"XLSX: five rows, then an empty row 6", xlsx5, 5},
        {"XLSX: a shared string in B3", xlsxText, 2},
        {"XLSX: a formula with its value, then one without", xlsxFormula, 1},
        {"XLSX: an error cell", xlsxError, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = Read(c.path);
        EXPECT_EQ(o.status, S_OK);
        EXPECT_EQ(o.points, c.points);
    }
    // Unit code 61 (millimetres): 10 becomes 0.01.
    Read(csv5);
    // Five points of three coordinates. Index 3 is the x of the second point and index 4 its y, so
    // 10 and 5 in the file become 0.01 and 0.005 in the store.
    ASSERT_EQ(store_->Points().size(), 15u);
    EXPECT_DOUBLE_EQ(store_->Points()[3], 0.01);
    EXPECT_DOUBLE_EQ(store_->Points()[4], 0.005);
    // Reading must close the object scopes it opens; a count other than 0 would mean that one of
    // the reads left a scope behind.
    EXPECT_EQ(FsOpenObjectScopeCount(), 0);
}

TEST_F(TableReader, ChangesAreRecordedAndWritten) {
    const std::string five = dir_.File("five.csv");
    WriteText(five, kFiveRows);
    const std::string four = dir_.File("four.csv");
    WriteText(four, "0,0,0\n10,5,0\n20,0,0\n30,5,0\n");
    const std::string empty = dir_.File("empty.csv");
    // A single line break, so A1 is already empty. This is a valid table of no points and not an
    // error.
    WriteText(empty, "\n");

    Outcome o = Read(five);
    EXPECT_EQ(o.status, S_OK);
    EXPECT_EQ(o.records, 1u);  // new points
    // Counted relative to the first read, so the check does not depend on how often the store was
    // written before.
    const int writes = store_->Replacements();
    o = Read(five);
    EXPECT_EQ(o.status, S_OK);
    EXPECT_EQ(o.records, 0u);  // the same points: nothing recorded, written again
    EXPECT_EQ(store_->Replacements(), writes + 1);
    o = Read(four);
    EXPECT_EQ(o.records, 1u);
    EXPECT_EQ(o.points, 4);
    o = Read(five);
    EXPECT_EQ(o.records, 1u);
    EXPECT_EQ(o.points, 5);
    // Changed points without an output to record them are not written.
    o = Read(four, kTrMmCode, false);
    EXPECT_EQ(o.status, E_FAIL);
    EXPECT_EQ(o.points, 5);
    // A table emptied from A1 empties the store and records it.
    o = Read(empty);
    EXPECT_EQ(o.status, S_OK);
    EXPECT_EQ(o.records, 1u);
    EXPECT_EQ(o.points, 0);
}

// Most of the CSV files begin with a good row, so a reader that wrote points as it went along
// would change the store before it met the bad cell. The whole table has to be accepted before the
// store is touched.
TEST_F(TableReader, RefusedFilesLeaveTheStoreAlone) {
    const std::string nan = dir_.File("nan.csv");
    WriteText(nan, "1,2,3\n4,nan,6\n");
    const std::string inf = dir_.File("inf.csv");
    WriteText(inf, "1,2,3\ninf,5,6\n");
    const std::string huge = dir_.File("huge.csv");
    WriteText(huge, "1,2,3\n4,5,1e999\n");
    const std::string far = dir_.File("far.csv");
    WriteText(far, "1,2,3\n4,5,2000000\n");  // 2 km in millimetres
    const std::string rows = dir_.File("rows.csv");
    {
        std::string text;
        text.reserve(100001 * 6);
        // The loop includes its upper bound, so it writes 100,001 rows, one past 100,000. Each row
        // has 6 characters, which is what the reserve above counts with.
        for (int i = 0; i <= 100000; ++i) text += "1,2,3\n";
        WriteText(rows, text);
    }
    const std::string open = dir_.File("open.csv");
    // The quote opened in row 2 is never closed, so the cell runs on to the end of the file.
    WriteText(open, "1,2,3\n\"4,5,6\n");
    XlsxParts doctype;
    doctype.sheetPrefix = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY x \"1\">]>";
    doctype.sheetRows = Row(1, {Num(1), Num(2), Num(3)});
    const std::string xlsxDoctype = dir_.File("doctype.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsxDoctype, doctype));
    XlsxParts external;
    // The archive still holds its own sheet member, but the relationship for rId1 now points
    // outside the package and is marked External. The reader must refuse it and not follow the
    // target.
    external.rels =
        "<Relationships><Relationship Id=\"rId1\" Target=\"file:///etc/passwd\" TargetMode=\"External\"/>"
        "</Relationships>";
    const std::string xlsxExternal = dir_.File("external.xlsx");
    ASSERT_TRUE(WriteXlsx(xlsxExternal, external));
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"nan", nan},
        {"inf", inf},
        {"1e999", huge},
        {"outside the model box", far},
        {"100,001 rows", rows},
        {"an unclosed quote", open},
        {"a DOCTYPE", xlsxDoctype},
        {"an external sheet", xlsxExternal},
        {"a missing file", dir_.File("missing.csv")},
    };
    const std::vector<double> before = {0.001, 0.002, 0.003};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = 1;
        // Puts the same single point back before each case, so a store changed by one case cannot
        // hide or cause a failure in the next.
        store_->SetPoints(before.data(), &n);
        const Outcome o = Read(c.path);
        EXPECT_EQ(o.status, E_FAIL);
        EXPECT_EQ(o.records, 0u);
        EXPECT_EQ(store_->Points(), before);
    }
    EXPECT_EQ(FsOpenObjectScopeCount(), 0);
}

TEST_F(TableReader, AMemberInflatingPastItsHeaderIsRefused) {
    // A stored (uncompressed) member whose header claims fewer bytes than it holds.
    XlsxParts parts;
    parts.sheetRows = Row(1, {Num(1), Num(2), Num(3)});
    const std::string path = dir_.File("lying.xlsx");
    ASSERT_TRUE(WriteXlsx(path, parts));
    std::ifstream in(path, std::ios::binary);
    // The whole archive is held in memory, so its headers can be altered and then handed to the
    // parser without another file.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every uncompressed-size field of the sheet member (local header at
    // offset 22, central header at offset 24) is cut by 10.
    const std::string name = "xl/worksheets/sheet1.xml";
    // The member name stands both in the local header and in the central directory, and each copy
    // has to be changed. The name follows a fixed part of 30 or 46 bytes, so stepping back by that
    // much and comparing the signature tells which header it belongs to; any other match is
    // skipped.
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        const bool central = at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
        const bool local = at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
        const std::size_t field = central ? at - 46 + 24 : local ? at - 30 + 22 : std::string::npos;
        if (field == std::string::npos) continue;
        auto* p = reinterpret_cast<unsigned char*>(&bytes[field]);
        // ZIP stores its numbers with the low byte first. A size of 300 is held as 2C 01 00 00;
        // less 10 it is 290 and goes back as 22 01 00 00.
        std::uint32_t size = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        size -= 10;
        for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(size >> (8 * k));
    }
    curve::PointTableRead read;
    // Any status but Ok will do, since the test is about the refusal and not its exact kind. The
    // points must also be empty, so nothing parsed before the mismatch may remain.
    EXPECT_NE(curve::ReadXlsxPointTable(bytes.data(), bytes.size(), read), curve::TableReadStatus::Ok);
    EXPECT_TRUE(read.points.empty());
}

// A FIFO or a directory named as the table is no table: refused as missing
// at once, never waited on (a FIFO without a writer would block an open
// for reading for ever).
TEST_F(TableReader, AFifoOrADirectoryIsMissingAtOnce) {
    // Registered through File(), so TempDir removes the FIFO and the empty folder like ordinary
    // files before it removes its own directory.
    const std::string fifo = dir_.File("table.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_.File("folder.csv");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        curve::PointTableRead read;
        // Checked twice: the file function must say Missing, and the registered function must fail
        // and keep the store's point.
        EXPECT_EQ(curve::ReadPointTableFile(path, read), curve::TableReadStatus::Missing);
        EXPECT_TRUE(read.points.empty());
        const std::vector<double> before = {0.001, 0.002, 0.003};
        int n = 1;
        store_->SetPoints(before.data(), &n);
        EXPECT_TRUE(FAILED(Read(path).status));
        EXPECT_EQ(store_->Points(), before);
    }
}

// Numbers too small for a double read as 0; rows numbered at the int limit
// (and a row after it without a number) end the table without overflow.
TEST_F(TableReader, TinyNumbersAndRowsAtTheIntLimit) {
    curve::PointTableRead read;
    // 1e-400 lies below the smallest double, about 4.9e-324, so it becomes 0, and the row after it
    // is still read: 6 values. A negative zero would pass as well, since it compares equal to 0.0.
    ASSERT_EQ(curve::ReadCsvPointTable("1e-400,-1e-400,2\n3,4,5\n", read), curve::TableReadStatus::Ok);
    ASSERT_EQ(read.points.size(), 6u);
    EXPECT_EQ(read.points[0], 0.0);
    EXPECT_EQ(read.points[1], 0.0);
    EXPECT_EQ(read.points[2], 2.0);
    // Beyond double's range upwards stays refused.
    EXPECT_EQ(curve::ReadCsvPointTable("1,2,1e400\n", read), curve::TableReadStatus::BadNumber);
    // The failing cell is reported by column letter and row: the third value of the first row is
    // C1.
    EXPECT_EQ(read.failedCell, "C1");
    XlsxParts parts;
    // Row INT_MAX comes after a gap and ends the table. The last row has no number of its own, so
    // counting on from the row before it would go past the int range.
    parts.sheetRows = Row(1, {Num(1), Num(2), Num(3)}) + Row(INT_MAX, {Num(4), Num(5), Num(6)}) +
                      "<row><c><v>7</v></c><c><v>8</v></c><c><v>9</v></c></row>";
    const std::string path = dir_.File("limit.xlsx");
    ASSERT_TRUE(WriteXlsx(path, parts));
    ASSERT_EQ(curve::ReadPointTableFile(path, read), curve::TableReadStatus::Ok);
    // The values are as written in the file: the parser does not apply the unit, which happens on
    // the way into the store.
    EXPECT_EQ(read.points, (std::vector<double>{1, 2, 3}));
}

// An archive whose directory announces more members than a workbook has is
// refused from its end record, before the directory is read: plain and
// zip64 end records.
TEST_F(TableReader, AnArchiveAnnouncingThousandsOfMembersIsRefused) {
    // Appends the n lowest bytes of v, low byte first, as ZIP headers hold them: 5000 in two bytes
    // becomes 88 13.
    auto le = [](std::string& b, std::uint64_t v, int n) {
        for (int k = 0; k < n; ++k) b.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    // Makes an archive with a local header signature and end records but no directory entries, so
    // the announced count is all a reader can go by.
    auto archive = [&](std::uint64_t members, bool zip64) {
        std::string b("PK\x03\x04", 4);
        b.append(26, '\0');
        if (zip64) {
            // Remembered for the locator further down, which has to give the offset of this record
            // from the start of the archive.
            const std::size_t end64 = b.size();
            b.append("PK\x06\x06", 4);
            le(b, 44, 8);
            b.append(20, '\0');
            le(b, members, 8);
            le(b, members, 8);
            b.append(16, '\0');
            b.append("PK\x06\x07", 4);
            le(b, 0, 4);
            le(b, end64, 8);
            le(b, 1, 4);
        }
        b.append("PK\x05\x06", 4);
        b.append(4, '\0');
        // The plain end record has 16 bits for the count. 0xFFFF there says that the real number
        // stands in the zip64 record, which is how 600003 can be announced.
        const std::uint64_t shown = zip64 ? 0xFFFF : members;
        le(b, shown, 2);
        le(b, shown, 2);
        b.append(10, '\0');
        return b;
    };
    struct Case {
        std::uint64_t members;
        bool zip64;
    };
    // 65000 still fits below 0xFFFF and so tests a large count in the plain record alone.
    for (const Case c : {Case{600003, true}, Case{5000, false}, Case{65000, false}}) {
        SCOPED_TRACE(c.members);
        const std::string bytes = archive(c.members, c.zip64);
        curve::PointTableRead read;
        EXPECT_EQ(curve::ReadXlsxPointTable(bytes.data(), bytes.size(), read), curve::TableReadStatus::TooLarge);
    }
}

// Each block leaves out one thing, and the shared output shows at the end that none of these calls
// recorded a change.
TEST_F(TableReader, InputsAndCount) {
    const std::string five = dir_.File("five.csv");
    WriteText(five, kFiveRows);
    auto link = AddTableLink(doc_.Get(), five);
    ComPtr<HostOutput> out(new HostOutput());
    {
        ArgTable args(kTrInputs - 1);
        // The table is one slot short and also empty. The answer is E_INVALIDARG and not the
        // E_POINTER of a missing store, so the count is checked first.
        EXPECT_EQ(args.Call("JMCurveByTableExcelAssocFunc", out.Get()), E_INVALIDARG);
    }
    {
        ArgTable args(kTrInputs);
        args.Set(2, link->GetUnknown(), IJOleLink::iid).Value(3, kTrMmCode);
        EXPECT_EQ(args.Call("JMCurveByTableExcelAssocFunc", out.Get()), E_POINTER);
    }
    {
        ArgTable args(kTrInputs);
        args.Set(0, store_->GetUnknown(), IJTablePoints::iid).Value(3, kTrMmCode);
        EXPECT_EQ(args.Call("JMCurveByTableExcelAssocFunc", out.Get()), E_POINTER);
    }
    {
        ArgTable args(kTrInputs);
        args.Set(0, store_->GetUnknown(), IJTablePoints::iid).Set(2, link->GetUnknown(), IJOleLink::iid);
        // Store and link are both there but the unit is missing. That is a plain failure, E_FAIL,
        // unlike a missing object.
        EXPECT_EQ(args.Call("JMCurveByTableExcelAssocFunc", out.Get()), E_FAIL);
    }
    EXPECT_TRUE(out->Records().empty());
    EXPECT_EQ(curve::MakeCellReference("B", 12), "B12");
}
