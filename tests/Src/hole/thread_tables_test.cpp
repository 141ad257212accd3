// Thread tables: reading table files, the built-in tables, the default file,
// the preferences' paths, the deep copy, the lookup by designation and the
// loaded-flag protocol.
#include "thread_table_kit.h"

#include <prefsvc/prefsvc.h>

#include <cmath>
#include <cstring>

namespace {

// The two leading backslashes start a comment line. With no BeginMetric line at all, a load of
// this text has to fill the metric unit some other way, and the inch unit gets one entry per row,
// with one item each.
constexpr const char* kInchOnly =
    "\\\\ inch only\n"
    "BeginInch\n"
    "0.25;0.2;0.21;1/4-20 UNC\n"
    "0.5;0.4;0.42;1/2-13 UNC\n"
    "EndInch\n";

// ---- the edge cases of the reading rules, one fixture file each --------------------------

TEST_F(ThreadTableTest, AFileWithoutAMetricSectionGetsTheBuiltInMetricTable) {
    // The status starts at -1, a value that the bits expected below cannot equal, so the
    // comparison also proves that the load wrote it.
    int status = -1;
    ASSERT_EQ(Load(WriteFile("inch.txt", kInchOnly), &status), 0);
    EXPECT_EQ(status, kThreadStatusMetricBuiltIn);
    int inchCount = 0, metricCount = 0;
    const ThreadDiameterEntry* inch = Table(kThreadUnitInch, &inchCount);
    Table(kThreadUnitMetric, &metricCount);
    ASSERT_EQ(inchCount, 2);
    // 38 is the size of the built-in metric table. The file supplies no metric row, so the whole
    // count comes from that table.
    EXPECT_EQ(metricCount, 38);
    EXPECT_EQ(inch[0].nominalDiameter, 0.25);
    ASSERT_EQ(inch[0].count, 1);
    EXPECT_STREQ(inch[0].items[0].designation, "1/4-20 UNC");
    EXPECT_EQ(inch[0].items[0].threadClass, kThreadClassUNC);
    EXPECT_EQ(inch[0].items[0].kind, kThreadKindStandard);
    // Built-in rows are in no designation set.
    EXPECT_EQ(JMThreadDesignationCount(kThreadUnitMetric), 0u);
    // Only rows read from a file can be looked up by designation, so the inch unit has both of its
    // rows in the set while the metric unit, with 38 entries in its table, has none.
    EXPECT_EQ(JMThreadDesignationCount(kThreadUnitInch), 2u);
}

// Each row shows one outcome. A zero or negative number drops the row (0.3 and -1), while a row
// with too few fields for a thread still leaves its nominal diameter as an entry without items
// (0.4 and 0.45).
TEST_F(ThreadTableTest, RowsAreKeptDroppedOrReadAsSizesWithoutAThread) {
    ASSERT_EQ(Load(WriteFile("rows.txt",
                             "BeginInch\n"
                             "0.25;0.2;0.21;1/4-20 UNC\n"
                             "0.3;0.2;0;X\n"
                             "-1;1;1;Y\n"
                             "0.4;Z\n"
                             "0.45;20;0.2\n"
                             "EndInch\n")),
              0);
    const ThreadDiameterEntry* quarter = Entry(kThreadUnitInch, 0.25);
    ASSERT_NE(quarter, nullptr);
    ASSERT_EQ(quarter->count, 1);
    EXPECT_EQ(quarter->items[0].value1, 0.2);
    EXPECT_EQ(quarter->items[0].value2, 0.21);
    EXPECT_EQ(Entry(kThreadUnitInch, 0.3), nullptr);
    EXPECT_EQ(Entry(kThreadUnitInch, -1.0), nullptr);
    // "0.4;Z" has two fields and "0.45;20;0.2" has three, where a full row has four. Both become
    // bare sizes: the entry exists, its count is 0 and its items pointer is null, so code that
    // walks the table must test count before it touches items.
    for (double size : {0.4, 0.45}) {
        const ThreadDiameterEntry* e = Entry(kThreadUnitInch, size);
        ASSERT_NE(e, nullptr) << size;
        EXPECT_EQ(e->count, 0) << size;
        EXPECT_EQ(e->items, nullptr) << size;
    }
    // Only the quarter-inch row reaches the set. The Z of the two-field row is not taken as a
    // designation, even though its size is kept.
    EXPECT_EQ(JMThreadDesignationCount(kThreadUnitInch), 1u);
    EXPECT_EQ(Designated(kThreadUnitInch, "Z"), nullptr);
}

// The set and the table treat duplicates differently. The set ignores case and keeps the first
// row, so 6.8 wins over 7, while the table keeps both rows under the one nominal diameter 8.
TEST_F(ThreadTableTest, DesignationsDifferingInCaseKeepTheFirstRowAndAreFoundInEitherCase) {
    ASSERT_EQ(Load(WriteFile("case.txt",
                             "BeginMetric\n"
                             "8;6.8;6.8;M8 X 1\n"
                             "8;7;7;m8 x 1\n"
                             "EndMetric\n")),
              0);
    EXPECT_EQ(JMThreadDesignationCount(kThreadUnitMetric), 1u);
    for (const char* asked : {"M8 X 1", "m8 x 1"}) {
        const JMThreadInfo* row = Designated(kThreadUnitMetric, asked);
        ASSERT_NE(row, nullptr) << asked;
        EXPECT_EQ(row->value1, 6.8) << asked;
        // The row comes back with the spelling from the file, not the spelling that was asked for,
        // so callers can display it as written.
        EXPECT_EQ(row->designation.str(), "M8 X 1") << asked;
    }
    // Both rows stay in the table, classified as fine threads.
    const ThreadDiameterEntry* e = Entry(kThreadUnitMetric, 8.0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count, 2);
    EXPECT_EQ(e->items[0].threadClass, kThreadClassMetricFine);
    EXPECT_EQ(e->items[1].threadClass, kThreadClassMetricFine);
}

// A taper row has its own field order: nominal diameter, taperValueB, value1, taperValueA,
// taperValueC, designation, text. Spaces around the fields are trimmed, which is why the text
// compares equal to "taper 1:16" although the line has blanks on both sides of it.
TEST_F(ThreadTableTest, ATaperPipeRowMapsItsFiveNumbers) {
    ASSERT_EQ(Load(WriteFile("taper.txt",
                             "BeginInch\n"
                             "BeginTaperPipe\n"
                             "0.405; 27; 0.33; 0.0625; 0.75; 1/8-27 NPT ; taper 1:16 \n"
                             "EndTaperPipe\n"
                             "BeginStraightPipe\n"
                             "0.405;0.34;0.36;1/8-27 NPSM\n"
                             "EndStraightPipe\n"
                             "0.25;0.2;0.21;1/4-20 UNC\n"
                             "EndInch\n")),
              0);
    const JMThreadInfo* taper = Designated(kThreadUnitInch, "1/8-27 NPT");
    ASSERT_NE(taper, nullptr);
    EXPECT_EQ(taper->kind, kThreadKindTaperPipe);
    EXPECT_EQ(taper->nominalDiameter, 0.405);
    EXPECT_EQ(taper->value1, 0.33);
    // The row has no field for value2. It takes the nominal diameter, hence 0.405 again.
    EXPECT_EQ(taper->value2, 0.405);
    EXPECT_EQ(taper->taperValueA, 0.0625);
    EXPECT_EQ(taper->taperValueB, 27.0);
    EXPECT_EQ(taper->taperValueC, 0.75);
    EXPECT_EQ(taper->taperText.str(), "taper 1:16");
    // A straight pipe row uses the ordinary four fields. The surrounding subsection alone decides
    // its kind, and after EndStraightPipe the next row is a standard thread again.
    const JMThreadInfo* straight = Designated(kThreadUnitInch, "1/8-27 NPSM");
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->kind, kThreadKindStraightPipe);
    EXPECT_EQ(Designated(kThreadUnitInch, "1/4-20 UNC")->kind, kThreadKindStandard);
    // One entry for 0.405 with both rows, sorted by value1.
    const ThreadDiameterEntry* e = Entry(kThreadUnitInch, 0.405);
    // Pipe rows share the table with ordinary ones. 0.33 from the taper row sorts before 0.34 from
    // the straight row, so the taper item is at index 0.
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->count, 2);
    EXPECT_EQ(e->items[0].value1, 0.33);
    EXPECT_STREQ(e->items[0].taperText, "taper 1:16");
    EXPECT_EQ(e->items[0].threadClass, kThreadClassOtherInch);
}

// An open section is left only by its own end line. BeginMetric and EndMetric inside it change
// nothing, so the M10 row is filed as an inch thread with nominal diameter 10.
TEST_F(ThreadTableTest, BeginMetricInsideAnOpenInchSectionIsReadAsInchRows) {
    ASSERT_EQ(Load(WriteFile("nested.txt",
                             "BeginInch\n"
                             "0.25;0.2;0.21;1/4-20 UNC\n"
                             "BeginMetric\n"
                             "10;8.5;8.5;M10\n"
                             "EndMetric\n"
                             "EndInch\n")),
              0);
    EXPECT_NE(Designated(kThreadUnitInch, "M10"), nullptr);
    EXPECT_EQ(Designated(kThreadUnitMetric, "M10"), nullptr);
    int metricCount = 0;
    Table(kThreadUnitMetric, &metricCount);
    EXPECT_EQ(metricCount, 38);   // built in
    // The nested BeginMetric does not count as a metric section, so the unit is filled from the
    // built-in table and its bit is set, just as for a file that never mentions metric.
    EXPECT_EQ(JMThreadTableStatusBits(), kThreadStatusMetricBuiltIn);
}

// The file lists 12 before 10, and the larger value1 before the smaller within each size, so
// neither level of the expected order can come from the order of the lines.
TEST_F(ThreadTableTest, RowsAreSortedByNominalDiameterThenValue1) {
    ASSERT_EQ(Load(WriteFile("sort.txt",
                             "BeginMetric\n"
                             "12;10.8;10.8;M12 x 1.25\n"
                             "10;8.8;8.8;M10 x 1.25\n"
                             "12;10.2;10.2;M12\n"
                             "10;8.5;8.5;M10\n"
                             "EndMetric\n")),
              0);
    int count = 0;
    const ThreadDiameterEntry* t = Table(kThreadUnitMetric, &count);
    // Four rows make two entries because rows with equal nominal diameters are merged into one
    // entry.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(t[0].nominalDiameter, 10.0);
    EXPECT_STREQ(t[0].items[0].designation, "M10");
    EXPECT_STREQ(t[0].items[1].designation, "M10 x 1.25");
    EXPECT_STREQ(t[1].items[0].designation, "M12");
    // The M12 x 1.25 row comes first in the file but has value1 10.8 against 10.2 for M12, so it
    // ends up as the second item.
    EXPECT_EQ(t[1].items[1].threadClass, kThreadClassMetricFine);
}

// ---- numbers, lines ------------------------------------------------------------------------

TEST(ThreadNumbers, AreWrittenWithTheFewestDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // The leading zero goes as well as the trailing ones: 0.0625 is written ".0625", and a whole
    // number such as 27 has no decimal point.
    for (const Case& c : {Case{.35, ".35"}, Case{27, "27"}, Case{4.5, "4.5"}, Case{1.25, "1.25"}, Case{.3, ".3"},
                          Case{20, "20"}, Case{0.0625, ".0625"}})
        EXPECT_EQ(JMFormatThreadNumber(c.value), c.text) << c.value;
}

TEST(ThreadTableLinesTest, ALineOf601CharactersIsReadAsTwo) {
    // One character over the limit is the smallest input that forces a split. The second line ends
    // in blanks, a tab and a carriage return to show that trailing white space is cut.
    std::string longLine(kThreadLineLimit + 1, 'a');
    std::string text = longLine + "\nnext  \t\r\n";
    ThreadTableLines lines(text, "memory");
    std::string line;
    ASSERT_TRUE(lines.Next(&line));
    EXPECT_EQ(line.size(), kThreadLineLimit);
    ASSERT_TRUE(lines.Next(&line));
    EXPECT_EQ(line, "a");
    // The overflow piece belongs to the same physical line, so the number stays at 1 and later
    // messages still match what an editor shows. It moves to 2 only once the newline has been
    // passed.
    EXPECT_EQ(lines.LineNumber(), 1);
    ASSERT_TRUE(lines.Next(&line));
    EXPECT_EQ(line, "next");
    EXPECT_EQ(lines.LineNumber(), 2);
    EXPECT_FALSE(lines.Next(&line));
}

// Each bad row has one faulty field, and its designation names the fault. Hex, nan and inf are
// refused although strtod would accept them, 1e999 is too large for a double, and an empty field
// is no number.
TEST_F(ThreadTableTest, NumbersAreOneCompleteFiniteDecimalNumberOrTheRowIsDropped) {
    JLogCapture log;
    ASSERT_EQ(Load(WriteFile("numbers.txt",
                             "BeginInch\n"
                             "0.25;0.2;0.21;KEEP\n"
                             "0.3;0.2x;0.21;TRAILING\n"
                             "0.3;nan;0.21;NAN\n"
                             "0.3;0.2;inf;INF\n"
                             "0x1p-2;0.2;0.21;HEX\n"
                             "0.3;1e999;0.21;RANGE\n"
                             "0.3;;0.21;EMPTY\n"
                             "EndInch\n")),
              0);
    EXPECT_NE(Designated(kThreadUnitInch, "KEEP"), nullptr);
    for (const char* d : {"TRAILING", "NAN", "INF", "HEX", "RANGE", "EMPTY"})
        EXPECT_EQ(Designated(kThreadUnitInch, d), nullptr) << d;
    for (int line = 3; line <= 8; ++line)
        EXPECT_TRUE(log.Contains("line " + std::to_string(line) + " of " + dir_ + "/numbers.txt")) << line;
}

// ---- refusals and warnings -----------------------------------------------------------------

TEST_F(ThreadTableTest, ASectionWithoutAKeptRowIsRefusedAndEarlierSectionsStay) {
    JLogCapture log;
    std::string path = WriteFile("empty-metric.txt",
                                 "BeginInch\n0.25;0.2;0.21;1/4-20 UNC\nEndInch\n"
                                 "\\\\ metric\n\n"
                                 "BeginMetric\n10;0;0;M10\nEndMetric\n");
    EXPECT_EQ(Load(path), E_INVALIDARG);
    EXPECT_TRUE(log.Contains("no thread row in the BeginMetric section that starts at line 6 of " + path));
    // Sections are stored as they are completed. A failed load can therefore leave a unit filled,
    // and a caller must not take an error result to mean that nothing was loaded.
    EXPECT_NE(Designated(kThreadUnitInch, "1/4-20 UNC"), nullptr);
    char inch = 0, metric = 0;
    JMThreadTableState(0, &inch, &metric, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(inch, 1);
    EXPECT_EQ(metric, 0);   // no built-in table on account of a refused file
}

// These refusals are made before any section is stored. Both texts contain a complete, valid inch
// row, so a table that stays empty shows that the file was turned away as a whole and not at the
// point of the fault.
TEST_F(ThreadTableTest, FilesWithANulByteOrOverTheSizeLimitAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    std::string big = "BeginInch\n0.25;0.2;0.21;1/4-20 UNC\nEndInch\n";
    // The newlines alone reach the limit, so the section in front of them pushes the file over it
    // by its own length.
    big += std::string(kThreadTableFileLimit, '\n');
    // The length 45 is given explicitly because a string built from the bare literal would end at
    // the NUL: 35 characters up to the end of the row, 2 for the NUL and its newline, 8 for the
    // end line.
    const Case cases[] = {
        {"nul.txt", std::string("BeginInch\n0.25;0.2;0.21;1/4-20 UNC\n\0\nEndInch\n", 45), "holds a NUL byte"},
        {"big.txt", big, "is larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        // Loaded flags from the previous case would otherwise hide what this file did.
        UnloadThreadTables();
        JLogCapture log;
        std::string path = WriteFile(c.name, c.text);
        EXPECT_EQ(Load(path), E_INVALIDARG) << c.name;
        EXPECT_TRUE(log.Contains(path + " " + c.says)) << c.name;
        char inch = 0, metric = 0;
        int inchCount = -1;
        JMThreadTableState(0, &inch, &metric, nullptr, &inchCount, nullptr, nullptr);
        EXPECT_EQ(inch, 0) << c.name;
        EXPECT_EQ(metric, 0) << c.name;
        EXPECT_EQ(inchCount, 0) << c.name;
    }
}

TEST_F(ThreadTableTest, ASectionEndedByTheEndOfTheFileIsKeptWithAWarning) {
    JLogCapture log;
    int status = 0;
    std::string path = WriteFile("unended.txt", "BeginMetric\n10;8.5;8.5;M10\n");
    ASSERT_EQ(Load(path, &status), 0);
    // The bits are combined: one for the metric section that never met its end line, one for the
    // inch unit that the file does not mention. Neither makes the load fail, so the result is
    // still 0.
    EXPECT_EQ(status, kThreadStatusMetricSectionUnended | kThreadStatusInchBuiltIn);
    EXPECT_TRUE(log.Contains("the BeginMetric section that starts at line 1 ends at the end of the file"));
    EXPECT_TRUE(log.Contains(path + " has no BeginInch section"));
    EXPECT_NE(Designated(kThreadUnitMetric, "M10"), nullptr);
}

TEST_F(ThreadTableTest, AFileWithNeitherSectionGivesBothBuiltInTables) {
    int status = 0;
    ASSERT_EQ(Load(WriteFile("none.txt", "just text\n"), &status), 0);
    EXPECT_EQ(status, kThreadStatusInchBuiltIn | kThreadStatusMetricBuiltIn);
    int inchCount = 0, metricCount = 0;
    const ThreadDiameterEntry* inch = Table(kThreadUnitInch, &inchCount);
    Table(kThreadUnitMetric, &metricCount);
    EXPECT_EQ(inchCount, 44);
    EXPECT_EQ(metricCount, 38);
    // Rows that come from the built-in table carry their own kind, which tells them apart from the
    // same threads read out of a file.
    EXPECT_EQ(inch[0].items[0].kind, kThreadKindBuiltIn);
    // A built-in unit is found by no designation: the lookup reloads, and
    // with no readable file finds nothing.
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", dir_ + "/absent.txt");
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", std::nullopt);
    JMThreadInfo info;
    GUserText designation("1/4-20 UNC");
    double value = -1;
    // 1 means not found, as opposed to an error code. An absolute path that does not open is no
    // failure, so the reload itself does not turn this into an error.
    EXPECT_EQ(JMGetThreadInfoByDesignation(kThreadUnitInch, &designation, &info, &value), 1);
}

TEST_F(ThreadTableTest, WarningsStopAtTwentyAFileAndSayHowManyMore) {
    std::string text = "BeginInch\n0.25;0.2;0.21;KEEP\n";
    for (int i = 0; i < 25; ++i) text += "bad row\n";
    text += "EndInch\n";
    JLogCapture log;
    std::string path = WriteFile("many.txt", text);
    ASSERT_EQ(Load(path), 0);
    EXPECT_TRUE(log.Contains("line 22 of " + path));
    EXPECT_FALSE(log.Contains("line 23 of " + path));
    EXPECT_TRUE(log.Contains("5 more lines of " + path));
}

TEST_F(ThreadTableTest, AFileThatCannotBeReadIsAReadError) {
    // A directory opens but cannot be read.
    JLogCapture log;
    // A failed read is kept apart from a refused content: E_FAIL here, E_INVALIDARG for a file
    // that was read but not accepted.
    EXPECT_EQ(JMReadThreadDataFile(dir_.c_str()), E_FAIL);
    EXPECT_TRUE(log.Contains(dir_ + " could not be read"));
    // A path that does not open loads nothing and is no failure.
    int status = -1;
    EXPECT_EQ(Load(dir_ + "/absent.txt", &status), 0);
    EXPECT_EQ(status, 0);
    char inch = 1;
    JMThreadTableState(0, &inch, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A missing file does not bring in the built-in tables either. Those stand in only for a
    // section that is missing from a file that was read.
    EXPECT_EQ(inch, 0);
}

// ---- the default file and the preferences --------------------------------------------------

TEST_F(ThreadTableTest, TheDefaultFileHoldsTheBuiltInTables) {
    ASSERT_EQ(Load(WriteFile("none.txt", "\n")), 0);   // both built in
    // The built-in rows are taken as deep copies, because the tables have to be unloaded before
    // the default file can be read for the comparison.
    ThreadDiameterEntry* builtIn[2] = {nullptr, nullptr};
    int builtInCount[2] = {0, 0};
    for (int unit : {kThreadUnitInch, kThreadUnitMetric})
        ASSERT_EQ(JMGetThreadDiameterTable(unit, &builtIn[unit], &builtInCount[unit], nullptr), 0);
    UnloadThreadTables();

    const char* file = JPrefsDefaultHoleSizeFile();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    int status = -1;
    ASSERT_EQ(Load(file, &status), 0);
    // Status 0 shows that both units came from the file itself. With a built-in bit set, the
    // comparison below would compare the built-in table with itself.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(builtInCount[kThreadUnitInch], 44);
    EXPECT_EQ(builtInCount[kThreadUnitMetric], 38);
    for (int unit : {kThreadUnitInch, kThreadUnitMetric}) {
        int count = 0;
        const ThreadDiameterEntry* read = Table(unit, &count);
        // This has to stop the test on a mismatch, since the loop below indexes both arrays with
        // the same i.
        ASSERT_EQ(count, builtInCount[unit]) << unit;
        for (int i = 0; i < count; ++i) {
            const ThreadDiameterEntry& a = builtIn[unit][i];
            const ThreadDiameterEntry& b = read[i];
            EXPECT_EQ(a.nominalDiameter, b.nominalDiameter) << unit << " " << i;
            ASSERT_EQ(a.count, b.count) << unit << " " << i;
            for (int k = 0; k < a.count; ++k) {
                EXPECT_STREQ(a.items[k].designation, b.items[k].designation);
                EXPECT_EQ(a.items[k].value1, b.items[k].value1) << a.items[k].designation;
                EXPECT_EQ(a.items[k].value2, b.items[k].value2) << a.items[k].designation;
                EXPECT_EQ(a.items[k].threadClass, b.items[k].threadClass) << a.items[k].designation;
                // The kind is the one field expected to differ: the copies come from the built-in
                // table, while rows read from the file are standard threads and can also be found
                // by designation.
                EXPECT_EQ(b.items[k].kind, kThreadKindStandard) << a.items[k].designation;
                EXPECT_NE(Designated(unit, b.items[k].designation), nullptr) << b.items[k].designation;
            }
        }
        // The copies belong to the test, and unloading the tables does not release them.
        JMClearThreadDiameterTable(&builtIn[unit], &builtInCount[unit]);
    }
    EXPECT_EQ(Designated(kThreadUnitInch, "1/4-20 UNC")->value1, 0.1959);
    EXPECT_EQ(Designated(kThreadUnitMetric, "M8")->value1, 6.8);
    EXPECT_EQ(Designated(kThreadUnitMetric, "M10 x 1.25")->value1, 8.8);
    EXPECT_EQ(Designated(kThreadUnitMetric, "M.3")->nominalDiameter, 0.3);
}

TEST_F(ThreadTableTest, ThePreferencesNameTheFilesFromTheEnvironment) {
    std::string holeSizes = WriteFile("holes.txt", "BeginMetric\n10;8.5;8.5;M10 SPECIAL\nEndMetric\n");
    std::string pipes = WriteFile("pipes.txt",
                                  "BeginInch\nBeginTaperPipe\n0.405;27;0.33;0.0625;0.75;1/8-27 NPT;T\n"
                                  "EndTaperPipe\nEndInch\n");
    struct Case {
        const char* name;
        std::optional<std::string> holeVariable, pipeVariable;
        bool special, npt, defaultRows;
    };
    // An unset hole-size variable means the default file, while an unset pipe variable means no
    // pipe file. The third case shows that a pipe file adds its rows to those of the default file,
    // and the second that a named hole-size file replaces the default.
    const Case cases[] = {
        {"default file only", std::nullopt, std::nullopt, false, false, true},
        {"both from the environment", holeSizes, pipes, true, true, false},
        {"pipe file beside the default", std::nullopt, pipes, false, true, true},
    };
    for (const Case& c : cases) {
        ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", c.holeVariable);
        ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", c.pipeVariable);
        // Without this the second and third cases would find the tables loaded, and the unforced
        // read would answer 1 and ignore the changed variables.
        UnloadThreadTables();
        ASSERT_EQ(JMReadThreadDiametersFile(0, nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(Designated(kThreadUnitMetric, "M10 SPECIAL") != nullptr, c.special) << c.name;
        EXPECT_EQ(Designated(kThreadUnitInch, "1/8-27 NPT") != nullptr, c.npt) << c.name;
        EXPECT_EQ(Designated(kThreadUnitMetric, "M10 x 1.25") != nullptr, c.defaultRows) << c.name;
        // Loaded and not forced: 1.
        EXPECT_EQ(JMReadThreadDiametersFile(0, nullptr, nullptr), 1) << c.name;
    }
    // An explicit path reads only that file.
    UnloadThreadTables();
    // The variables are restored by now, and Load forces a read of the path it is given, so the
    // default file's M10 x 1.25 must be absent.
    ASSERT_EQ(Load(holeSizes), 0);
    EXPECT_NE(Designated(kThreadUnitMetric, "M10 SPECIAL"), nullptr);
    EXPECT_EQ(Designated(kThreadUnitMetric, "M10 x 1.25"), nullptr);
}

TEST_F(ThreadTableTest, ARelativePathIsRefusedAndTheFirstFailureOfTheTwoFilesReturned) {
    std::string pipes = WriteFile("pipes.txt", "BeginMetric\n10;8.5;8.5;M10 PIPE\nEndMetric\n");
    // The relative path is refused for its form, before any file is opened; no such file exists in
    // the test directory.
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::string("tables/holes.txt"));
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", pipes);
    JLogCapture log;
    EXPECT_EQ(JMReadThreadDiametersFile(0, nullptr, nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.Contains("TARNBROOK_HOLE_SIZE_FILE must hold an absolute path, not \"tables/holes.txt\""));
    // The pipe-thread file is still read.
    EXPECT_NE(Designated(kThreadUnitMetric, "M10 PIPE"), nullptr);
    UnloadThreadTables();
    // A refused hole-size file comes before the pipe file's own failure.
    std::string badPipes = WriteFile("bad-pipes.txt", "BeginMetric\nnothing\nEndMetric\n");
    // p2 and h2 set the same variables a second time. Destructors run in reverse order, so each
    // puts back the value of the earlier object, which then restores the one from before the test.
    ScopedEnvironment p2("TARNBROOK_PIPE_THREADS_FILE", badPipes);
    std::string nul = WriteFile("nul.txt", std::string("x\0", 2));
    ScopedEnvironment h2("TARNBROOK_HOLE_SIZE_FILE", nul);
    EXPECT_EQ(JMReadThreadDiametersFile(0, nullptr, nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.Contains(nul + " holds a NUL byte"));
    // Both messages are expected: a refused hole-size file decides the result but does not stop
    // the pipe file from being read and reported.
    EXPECT_TRUE(log.Contains("no thread row in the BeginMetric section that starts at line 1 of " + badPipes));
}

// ---- the deep copy, the lookup and the loaded flag -----------------------------------------

TEST_F(ThreadTableTest, TheDeepCopyIsTheCallersAndItsLoadIsUndoneByTheFlag) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", std::nullopt);
    char loaded = 0;
    ThreadDiameterEntry* copy = nullptr;
    int count = 0;
    ASSERT_EQ(JMGetThreadDiameterTable(kThreadUnitMetric, &copy, &count, &loaded), 0);
    // The flag tells the caller that this call did the loading, and handing it to
    // JMClearThreadDiametersInfo later undoes exactly that. A caller that found the tables loaded
    // gets 0 and leaves them for others.
    EXPECT_EQ(loaded, 1);
    ASSERT_EQ(count, 38);
    int tableCount = 0;
    const ThreadDiameterEntry* table = Table(kThreadUnitMetric, &tableCount);
    EXPECT_NE(copy, table);
    // A different entry array alone would not make a deep copy; the item arrays inside must be
    // separate too, or they would dangle after the unload. Entry 24 is the M10 size, with M10 x
    // 1.25 as its second item.
    EXPECT_NE(copy[24].items, table[24].items);
    EXPECT_STREQ(copy[24].items[1].designation, "M10 x 1.25");
    // A second ask loads nothing.
    char again = 0;
    ThreadDiameterEntry* copy2 = nullptr;
    int count2 = 0;
    ASSERT_EQ(JMGetThreadDiameterTable(kThreadUnitInch, &copy2, &count2, &again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(JMClearThreadDiameterTable(&copy2, &count2), 0);
    EXPECT_EQ(JMClearThreadDiametersInfo(&again), 0);   // flag 0: nothing unloaded
    EXPECT_NE(Table(kThreadUnitMetric, &tableCount), nullptr);
    JMClearThreadDiametersInfo(&loaded);
    // The flag is reset by the unload, so passing it again does nothing.
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(Table(kThreadUnitMetric, &tableCount), nullptr);
    EXPECT_EQ(JMThreadDesignationCount(kThreadUnitMetric), 0u);
    // The copy outlives the tables.
    EXPECT_EQ(copy[24].items[1].value1, 8.8);
    EXPECT_EQ(JMClearThreadDiameterTable(&copy, &count), 0);
    EXPECT_EQ(copy, nullptr);
    // Clearing an already cleared table answers 1, nothing to do, while a null table pointer is an
    // error.
    EXPECT_EQ(JMClearThreadDiameterTable(&copy, &count), 1);
    EXPECT_EQ(JMClearThreadDiameterTable(nullptr, &count), E_INVALIDARG);
    EXPECT_EQ(JMGetThreadDiameterTable(2, &copy, &count, nullptr), E_INVALIDARG);
    UnloadThreadTables();
}

TEST_F(ThreadTableTest, TheLookupByDesignationPicksItsValueAndUnloadsWhatItLoaded) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", std::nullopt);
    struct Case {
        int unit;
        const char* designation;
        int selector;
        int result;
        double metres;
    };
    // Undetermined and internal give the nominal diameter, external the smaller figure that
    // matches the row's value1. Results are in metres: M10 gives 10 mm = 0.010, and 1/4-20 UNC
    // gives 0.25 * 0.0254 = 0.00635 or 0.1959 * 0.0254. Selectors beyond the three known ones are
    // refused.
    const Case cases[] = {
        {kThreadUnitMetric, "M10", kThreadSideUndetermined, 0, 0.010},
        {kThreadUnitMetric, "m10 X 1.25", kThreadExternal, 0, 0.0088},
        {kThreadUnitInch, "1/4-20 unc", kThreadInternal, 0, 0.25 * 0.0254},
        {kThreadUnitInch, "1/4-20 UNC", kThreadExternal, 0, 0.1959 * 0.0254},
        {kThreadUnitMetric, "M10 x 9", kThreadInternal, 1, -1},
        {kThreadUnitMetric, "M10", 3, E_INVALIDARG, -1},
    };
    for (const Case& c : cases) {
        JMThreadInfo info;
        // The selector goes in through the same structure that receives the row, so it must be set
        // before the call.
        info.valueSelector = c.selector;
        info.designation = "unchanged";
        GUserText designation(c.designation);
        double value = -1;
        EXPECT_EQ(JMGetThreadInfoByDesignation(c.unit, &designation, &info, &value), c.result) << c.designation;
        // The tolerance allows for rounding in the unit conversion. In the failing cases the value
        // must still be the -1 set above.
        EXPECT_NEAR(value, c.metres, 1e-15) << c.designation;
        if (c.result == 0) {
            EXPECT_EQ(info.kind, kThreadKindStandard);
            EXPECT_GT(info.nominalDiameter, 0.0);
            EXPECT_NE(info.designation.str(), "unchanged");
        } else {
            // On failure the caller's structure is left as it was, not half filled.
            EXPECT_EQ(info.designation.str(), "unchanged") << c.designation;
            EXPECT_EQ(info.nominalDiameter, 0.0) << c.designation;
        }
        char inch = 1;
        JMThreadTableState(0, &inch, nullptr, nullptr, nullptr, nullptr, nullptr);
        // No tables were loaded before the call, so the lookup loaded them itself and must have
        // unloaded them again, whether or not it found the designation.
        EXPECT_EQ(inch, 0) << c.designation;
    }
    GUserText m10("M10");
    JMThreadInfo info;
    double value = 0;
    EXPECT_EQ(JMGetThreadInfoByDesignation(2, &m10, &info, &value), E_INVALIDARG);
}

TEST_F(ThreadTableTest, StateReadsAndWritesEverythingAtOnce) {
    // The first argument selects reading (0) or writing (1), and other values are refused. Null
    // pointers leave out the parts a caller does not need.
    EXPECT_EQ(JMThreadTableState(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    char in = 1, me = 1;
    // Only the flags are set here, with no table behind them, which is enough to make the loader
    // believe that both units are present.
    EXPECT_EQ(JMThreadTableState(1, &in, &me, nullptr, nullptr, nullptr, nullptr), 0);
    char inchLoaded = 0, metricLoaded = 0;
    JMThreadTableState(0, &inchLoaded, &metricLoaded, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(inchLoaded, 1);
    EXPECT_EQ(metricLoaded, 1);
    // Both flags set: a load without force answers 1 with the current bits.
    int status = -1;
    EXPECT_EQ(JMReadThreadDiametersFile(0, &status, nullptr), 1);
    // No file has been read since SetUp unloaded the tables, so the current bits are 0. They are
    // written even though the call loads nothing.
    EXPECT_EQ(status, 0);
}

}  // namespace
