// Thread lookups by diameter, value and designation, and the legacy records
// found by their pitch diameter.
#include "thread_table_kit.h"

#include "hole/LegacyThreads.h"
#include "hole/ThreadQueries.h"

#include <cmath>

namespace {

// Nominal sizes and values sit in the tables in inches or millimetres, while several lookups take
// metres. Cases stay in table units and are multiplied by these factors at the call.
constexpr double kInch = 0.0254;
constexpr double kMillimetre = 0.001;

// Rows read nominal;value1;value2;designation, and rows with the same nominal share one entry. So
// inch entry 0 is 0.25 with two items, entry 1 is 0.3 with no thread, entry 2 is the 0.405 pipe
// size, and metric entry 0 is 10 with two items. The tests below expect these indexes and this
// item order, so a row added in the middle shifts their results.
constexpr const char* kQueryTables =
    "BeginInch\n"
    "0.25;0.1959;0.2175;1/4-20 UNC\n"
    "0.25;0.2113;0.2268;1/4-28 UNF\n"
    "0.3;TAP ONLY\n"
    "BeginStraightPipe\n"
    "0.405;0.34;0.36;1/8-27 NPSM\n"
    "EndStraightPipe\n"
    "EndInch\n"
    "BeginMetric\n"
    "10;8.5;9.026;M10\n"
    "10;8.8;9.188;M10 x 1.25\n"
    "EndMetric\n";

class ThreadQueryTest : public ThreadTableTest {
protected:
    // The base set-up runs before a file is written or loaded. A failed ASSERT here is fatal, so
    // GoogleTest does not run the test body against tables that never loaded.
    void SetUp() override {
        ThreadTableTest::SetUp();
        ASSERT_EQ(Load(WriteFile("queries.txt", kQueryTables)), 0);
    }
};

TEST_F(ThreadQueryTest, ThreadDiamInfoFindsTheFirstItemOfAValue) {
    struct Case {
        double value;
        int index, which, unit;
        int result;
        double diameter;
        int threadClass;
        const char* designation;
    };
    // Index -1 searches the whole table and any other index looks at that one entry; which 0
    // compares value1 and which 1 compares value2. Result 0 is a hit, 1 a miss and E_INVALIDARG a
    // bad argument. For example 0.2268 is the value2 of the second item of entry 0, so -1 finds it
    // with diameter 0.25, while index 1 looks at 0.3 and misses.
    const Case cases[] = {
        {0.1959, -1, 0, kThreadUnitInch, 0, 0.25, kThreadClassUNC, "1/4-20 UNC"},
        {0.2268, -1, 1, kThreadUnitInch, 0, 0.25, kThreadClassUNF, "1/4-28 UNF"},
        {0.2268, 1, 1, kThreadUnitInch, 1, -1, kThreadClassAny, ""},       // entry 1 is 0.3
        {9.188, -1, 1, kThreadUnitMetric, 0, 10, kThreadClassMetricFine, "M10 x 1.25"},
        {0.2268, 3, 1, kThreadUnitInch, E_INVALIDARG, -1, kThreadClassAny, ""},   // index = count
        {0.2268, -1, 2, kThreadUnitInch, E_INVALIDARG, -1, kThreadClassAny, ""},
        {0.2268, -1, 0, 2, E_INVALIDARG, -1, kThreadClassAny, ""},
    };
    for (const Case& c : cases) {
        double diameter = 0;
        int cls = 0;
        // Starts non-empty so that the cases expecting "" prove that a miss or a refused argument
        // clears the buffer.
        char designation[kThreadTextSize] = "x";
        char loaded = 0;
        EXPECT_EQ(JMGetThreadDiamInfo(c.value, c.index, c.which, c.unit, &diameter, &cls, designation, &loaded),
                  c.result)
            << c.value << " " << c.index;
        // Exact comparison works because the diameter comes back in table units with no
        // conversion. A failed call must still write -1 over the initial 0.
        EXPECT_EQ(diameter, c.diameter);
        EXPECT_EQ(cls, c.threadClass);
        EXPECT_STREQ(designation, c.designation);
        EXPECT_EQ(loaded, 0);   // already loaded
    }
}

TEST_F(ThreadTableTest, ThreadDiamInfoOnAnEmptyTableFindsNothing) {
    ASSERT_EQ(Load(WriteFile("inch.txt", "BeginInch\n0.25;0.1959;0.2175;1/4-20 UNC\nEndInch\n")), 0);
    // The inch table emptied while both stay loaded.
    ThreadDiameterEntry* saved = nullptr;
    int savedCount = 0;
    // Operation 0 reads the state and operation 1 writes it; the null arguments are the parts this
    // test does not deal with. The inch array and its count are kept here so they can be put back
    // at the end.
    JMThreadTableState(0, nullptr, nullptr, &saved, &savedCount, nullptr, nullptr);
    ThreadDiameterEntry* empty = nullptr;
    int zero = 0;
    JMThreadTableState(1, nullptr, nullptr, &empty, &zero, nullptr, nullptr);
    double diameter = 0;
    int cls = 0;
    char designation[kThreadTextSize];
    // With a count of 0, a search of the whole table is an ordinary miss, but index 0 already
    // equals the count and is refused, just as index 3 is for a table of three entries.
    EXPECT_EQ(JMGetThreadDiamInfo(0.1959, -1, 0, kThreadUnitInch, &diameter, &cls, designation, nullptr), 1);
    EXPECT_EQ(JMGetThreadDiamInfo(0.1959, 0, 0, kThreadUnitInch, &diameter, &cls, designation, nullptr), E_INVALIDARG);
    // Puts the loaded array and count back together, since until this call the table state does
    // not refer to those entries.
    JMThreadTableState(1, nullptr, nullptr, &saved, &savedCount, nullptr, nullptr);
}

TEST_F(ThreadQueryTest, ThreadEntryInfoMatchesValue1OrValue2) {
    struct Case {
        double nominal, value;   // table units
        int classKey, which;
        int result;
        const char* designation;
    };
    // Both nominal and value go in as metres, so 0.2113 must still match its row after the trip
    // through the inch factor. Results come back in table units.
    const Case cases[] = {
        {0.25, 0.2113, kThreadClassAny, 0, 0, "1/4-28 UNF"},
        {0.25, 0.0, kThreadClassUNF, 0, 0, "1/4-28 UNF"},     // a zero value takes the class's value1
        {0.25, 0.0, kThreadClassAny, 0, 1, ""},                 // no item has value1 0
        {0.25, 0.2175, kThreadClassAny, 1, 0, "1/4-20 UNC"},
        {0.25, 0.0, kThreadClassAny, 1, 1, ""},                 // a zero value becomes the nominal: no value2 0.25
        {0.25, 0.2175, kThreadClassAny, 5, E_INVALIDARG, ""},
    };
    for (const Case& c : cases) {
        double d = 0, v1 = 0, v2 = 0;
        GUserText designation("x");
        EXPECT_EQ(JMGetThreadEntryInfo(c.nominal * kInch, c.value * kInch, c.classKey, c.which, kThreadUnitInch, &d,
                                       &v1, &v2, &designation, nullptr),
                  c.result)
            << c.value << " " << c.classKey << " " << c.which;
        EXPECT_EQ(designation.str(), c.designation);
        // The exact 0.25 shows that the diameter is in inches although the argument was in metres;
        // a miss or a bad which gives -1.
        EXPECT_EQ(d, c.result == 0 ? 0.25 : -1.0);
    }
}

TEST_F(ThreadQueryTest, PitchDiamInfoMatchesClassAndKind) {
    struct Case {
        double value;
        int mode, unit, classKey, kindMask;
        int result;
        double found;
        const char* designation;
        int entry;
    };
    // Mode 0 takes a nominal diameter and returns value1, so 0.25 gives 0.1959. Mode 1 takes a
    // value2 and returns the nominal, so 9.188 gives 10. Within the entry the first item that fits
    // both class and kind wins, which is why asking for UNF skips 1/4-20 and gives 0.2113.
    const Case cases[] = {
        {0.25, 0, kThreadUnitInch, kThreadClassAny, kThreadKindAny, 0, 0.1959, "1/4-20 UNC", 0},
        {0.25, 0, kThreadUnitInch, kThreadClassUNF, kThreadKindAny, 0, 0.2113, "1/4-28 UNF", 0},
        {0.25, 0, kThreadUnitInch, kThreadClassAny, kThreadKindStraightPipe, 1, -1, "", 0},
        {0.405, 0, kThreadUnitInch, kThreadClassAny, kThreadKindStraightPipe, 0, 0.34, "1/8-27 NPSM", 2},
        {0.3, 0, kThreadUnitInch, kThreadClassAny, kThreadKindAny, 1, -1, "", 1},   // a size without a thread
        {9.188, 1, kThreadUnitMetric, kThreadClassMetricFine, kThreadKindAny, 0, 10, "M10 x 1.25", 0},
        {9.188, 1, kThreadUnitMetric, kThreadClassMetricCoarse, kThreadKindAny, 1, -1, "", 0},
    };
    for (const Case& c : cases) {
        double found = 0;
        char designation[kThreadTextSize];
        // No case expects 7, so the check proves that the index is written even on a miss. With
        // 0.25 and the straight pipe kind, entry 0 is found by diameter though none of its items
        // fit.
        int entry = 7;
        EXPECT_EQ(JMGetPitchDiamInfo(c.value, c.mode, c.unit, c.classKey, c.kindMask, &found, designation, &entry,
                                     nullptr),
                  c.result)
            << c.value << " " << c.classKey;
        EXPECT_EQ(found, c.found) << c.value;
        EXPECT_STREQ(designation, c.designation);
        EXPECT_EQ(entry, c.entry) << c.value;
    }
}

TEST_F(ThreadTableTest, BuiltInRowsMatchNoKindMask) {
    // The file holds just a blank line, so the 0.25 entry found below at index 10 does not come
    // from it.
    ASSERT_EQ(Load(WriteFile("none.txt", "\n")), 0);
    double found = 0;
    char designation[kThreadTextSize];
    int entry = -1;
    EXPECT_EQ(JMGetPitchDiamInfo(0.25, 0, kThreadUnitInch, kThreadClassAny, kThreadKindAny, &found, designation,
                                 &entry, nullptr),
              1);
    EXPECT_EQ(entry, 10);   // the entry is found, no item of it matches
}

TEST_F(ThreadQueryTest, DatabaseLookupsConvertAndTellValidSizes) {
    double metres = 0;
    // The value goes in as table units but the answer comes out in metres: 9.188 mm leads to
    // nominal 10, returned as 0.01. A miss writes a plain -1.0, not a converted one.
    EXPECT_EQ(JMGetDBPitchDiameter(9.188, 1, kThreadUnitMetric, kThreadClassAny, &metres, nullptr), 0);
    EXPECT_DOUBLE_EQ(metres, 10 * kMillimetre);
    EXPECT_EQ(JMGetDBPitchDiameter(9.5, 1, kThreadUnitMetric, kThreadClassAny, &metres, nullptr), 1);
    EXPECT_EQ(metres, -1.0);
    EXPECT_EQ(JMGetDBPitchDiameter(9.5, 1, kThreadUnitMetric, kThreadClassAny, nullptr, nullptr), E_INVALIDARG);

    int entry = -1;
    // The return value is a yes or no here, 1 for a valid size, the reverse of the lookups where 0
    // means found. The kind has to fit too, so 10 mm is valid as a standard thread but not as
    // taper pipe, and 0.3 in is not valid for any kind because it carries no thread.
    EXPECT_EQ(JMValidThreadDiameter(10 * kMillimetre, kThreadUnitMetric, kThreadKindStandard, &entry), 1);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(JMValidThreadDiameter(10 * kMillimetre, kThreadUnitMetric, kThreadKindTaperPipe, &entry), 0);
    EXPECT_EQ(JMValidThreadDiameter(0.3 * kInch, kThreadUnitInch, kThreadKindAny, &entry), 0);

    GUserText designation;
    double value = 0;
    double diameter = 0.25 * kInch;
    EXPECT_EQ(JMGetThreadType(kThreadUnitInch, &diameter, kThreadClassUNF, 0, &value, &designation), 0);
    EXPECT_EQ(designation.str(), "1/4-28 UNF");
    EXPECT_EQ(value, 0.2113);
    // The designation still holds "1/4-28 UNF" from the call before, so the empty check shows that
    // a miss clears it.
    diameter = 0.26 * kInch;
    EXPECT_EQ(JMGetThreadType(kThreadUnitInch, &diameter, kThreadClassAny, 0, &value, &designation), 1);
    EXPECT_TRUE(designation.IsEmpty());
}

TEST_F(ThreadTableTest, LookupsThatLoadedTheTablesUnloadThemOrHandTheFlagBack) {
    // With both variables given no value for the length of the test, files named in the
    // surrounding environment should not decide which rows are found. Nothing is loaded
    // beforehand, so each lookup below starts from unloaded tables.
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", std::nullopt);
    auto loaded = [] {
        char inch = 0;
        JMThreadTableState(0, &inch, nullptr, nullptr, nullptr, nullptr, nullptr);
        return inch;
    };
    int entry = -1;
    // This lookup has no flag to hand back, so it must unload what it loaded before returning.
    EXPECT_EQ(JMValidThreadDiameter(10 * kMillimetre, kThreadUnitMetric, kThreadKindStandard, &entry), 1);
    EXPECT_EQ(loaded(), 0);
    double diameter = 0;
    int cls = 0;
    char designation[kThreadTextSize];
    char flag = 0;
    // Given a flag, the lookup leaves the tables loaded and sets it to 1; the caller then owes the
    // call to JMClearThreadDiametersInfo. Had the tables been loaded already, the flag would be 0,
    // as the first test checks.
    EXPECT_EQ(JMGetThreadDiamInfo(8.8, -1, 0, kThreadUnitMetric, &diameter, &cls, designation, &flag), 0);
    EXPECT_STREQ(designation, "M10 x 1.25");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(loaded(), 1);
    JMClearThreadDiametersInfo(&flag);
    EXPECT_EQ(loaded(), 0);
}

TEST_F(ThreadQueryTest, DiameterFromParametersTakesTheDiameterThenTheDesignation) {
    struct Case {
        const char* name;
        double diameterInches;   // < 0: no diameter
        const char* designation;
        int selector;
        int result;
        double inches;
        double nominal, value1, value2;   // the info's values afterwards (it starts at 0, 0, 0.5)
    };
    // Internal threads take value1 and external ones value2. The diameter is tried first and the
    // designation, compared without regard to case, is the fallback: 0.3 has no thread, so "1/4-28
    // unf" decides and gives 0.2113. "M10" misses because the inch table is searched.
    const Case cases[] = {
        {"by diameter, internal", 0.25, nullptr, kThreadInternal, 0, 0.1959, 0.25, 0.1959, 0.5},
        {"by diameter, external", 0.25, nullptr, kThreadExternal, 0, 0.2175, 0.25, 0.1959, 0.5},
        {"a size without a thread is passed over", 0.3, "1/4-28 unf", kThreadInternal, 0, 0.2113, 0.25, 0.2113, 0.5},
        {"by designation", -1, "1/8-27 NPSM", kThreadExternal, 0, 0.36, 0.405, 0.34, 0.5},
        {"nothing matches", 0.26, "M10", kThreadInternal, 1, -1, 0, 0, 0.5},
    };
    for (const Case& c : cases) {
        JMThreadInfo info;
        // No row has 0.5 as its value2, so finding it unchanged shows that the lookup fills
        // nominalDiameter and value1 but leaves value2 to the caller, even for an external thread.
        info.value2 = 0.5;
        double diameterMetres = c.diameterInches * kInch;
        double out = -1;
        EXPECT_EQ(QXGetThreadDiameterFromParameters(c.diameterInches < 0 ? nullptr : &diameterMetres, c.designation,
                                                    c.selector, kThreadUnitInch, &out, &info),
                  c.result)
            << c.name;
        if (c.result == 0) {
            // The result was converted to metres, so rounding is allowed for; the info fields
            // below stay in table units and are compared exactly.
            EXPECT_NEAR(out, c.inches * kInch, 1e-15) << c.name;
        }
        EXPECT_EQ(info.nominalDiameter, c.nominal) << c.name;
        EXPECT_EQ(info.value1, c.value1) << c.name;
        EXPECT_EQ(info.value2, c.value2) << c.name;
    }
    double out = 0;
    EXPECT_EQ(QXGetThreadDiameterFromParameters(nullptr, nullptr, 0, kThreadUnitInch, &out, nullptr), E_INVALIDARG);
}

// ---- the legacy records --------------------------------------------------------------------

TEST(LegacyThreads, RecordsHoldTheBasicPitchDiameters) {
    // The caller supplies both arrays, and their sizes must be the two count constants, since the
    // builder receives bare arrays without a length.
    LegacyThreadRecord inch[kLegacyInchCount];
    LegacyThreadRecord metric[kLegacyMetricCount];
    JMBuildLegacyThreadTables(inch, metric);
    struct Case {
        const LegacyThreadRecord* record;
        const char* designation;
        int threadClass;
        double nominal, pitch;
    };
    // The pitch diameter is normally nominal - 0.649519 / threads per inch, rounded: 0.25 - 0.0325
    // = 0.2175 for 1/4-20. The 5/8-24 UNEF record holds 0.5957 where that gives 0.5979, and
    // lookups go by the stored number. M10 x 1.25 has the coarse class here, while the thread
    // tables report it as fine.
    const Case cases[] = {
        {&inch[0], "#0-80 UNF", kThreadClassUNF, 0.06, 0.0519},
        {&inch[19], "#12-32 UNEF", kThreadClassUNEF, 0.216, 0.1957},
        {&inch[20], "1/4-20 UNC", kThreadClassUNC, 0.25, 0.2175},
        {&inch[26], "3/8-16 UNC", kThreadClassUNC, 0.375, 0.3344},
        {&inch[40], "5/8-24 UNEF", kThreadClassUNEF, 0.625, 0.5957},
        {&inch[49], "15/16-20 UNEF", kThreadClassUNEF, 0.9375, 0.905},
        {&inch[53], "1 1/16-18 UNEF", kThreadClassUNEF, 1.0625, 1.0264},
        {&inch[73], "2-4.5 UNC", kThreadClassUNC, 2.0, 1.8557},
        {&inch[81], "4-4 UNC", kThreadClassUNC, 4.0, 3.8376},
        {&metric[0], "M1.6", kThreadClassMetricCoarse, 1.6, 1.373},
        {&metric[14], "M10", kThreadClassMetricCoarse, 10, 9.026},
        {&metric[15], "M10 x 1.25", kThreadClassMetricCoarse, 10, 9.188},
        {&metric[39], "M39 x 3", kThreadClassMetricCoarse, 39, 37.051},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record->designation.str(), c.designation);
        EXPECT_EQ(c.record->threadClass, c.threadClass) << c.designation;
        EXPECT_DOUBLE_EQ(c.record->nominalDiameter, c.nominal) << c.designation;
        EXPECT_DOUBLE_EQ(c.record->pitchDiameter, c.pitch) << c.designation;
    }
}

TEST_F(ThreadTableTest, AThreadIsFoundByItsNominalAndPitchDiameters) {
    ScopedEnvironment h("TARNBROOK_HOLE_SIZE_FILE", std::nullopt);
    ScopedEnvironment p("TARNBROOK_PIPE_THREADS_FILE", std::nullopt);
    struct Case {
        const char* name;
        double nominal, pitch;   // metres
        int unit;
        const char* designation;   // "" : unchanged
        double value1;
    };
    // Both diameters are in metres: 0.0055245 / 0.0254 = 0.2175, the stored pitch of 1/4-20 UNC.
    // The match is tight enough that 1e-7 in, about 2.5e-9 m, already misses. The value1 expected
    // is the one in the thread tables, which the legacy record does not supply.
    const Case cases[] = {
        {"1/4-20 UNC", 0.00635, 0.0055245, kThreadUnitInch, "1/4-20 UNC", 0.1959},
        {"M10 x 1.25", 0.010, 0.009188, kThreadUnitMetric, "M10 x 1.25", 8.8},
        {"5/8-24 UNEF by its stored pitch", 0.625 * kInch, 0.5957 * kInch, kThreadUnitInch, "5/8-24 UNEF", 0.5799},
        {"5/8-24 UNEF by the formula", 0.625 * kInch, 0.5979 * kInch, kThreadUnitInch, "", 0},
        {"3/8-16 UNC", 0.375 * kInch, 0.3344 * kInch, kThreadUnitInch, "3/8-16 UNC", 0.3073},
        {"15/16-20 UNEF", 0.9375 * kInch, 0.905 * kInch, kThreadUnitInch, "15/16-20 UNEF", 0.8834},
        {"pitch 1e-7 in away", 0.25 * kInch, (0.2175 + 1e-7) * kInch, kThreadUnitInch, "", 0},
        {"unit 2", 0.00635, 0.0055245, 2, "", 0},
    };
    for (const Case& c : cases) {
        // A fresh object per case, because a miss leaves it untouched and the expected "" and 0
        // are its starting values.
        HoleThreadData thread;
        GetHoleEntryFromPitchDiameter(c.nominal, c.pitch, c.unit, &thread);
        EXPECT_EQ(thread.thread.designation.str(), c.designation) << c.name;
        EXPECT_EQ(thread.thread.value1, c.value1) << c.name;
        // Starts at 1 so that a 0 can only come from the state call.
        char inch = 1;
        JMThreadTableState(0, &inch, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(inch, 0) << c.name;   // what the lookup loaded is unloaded
    }
    GetHoleEntryFromPitchDiameter(0.00635, 0.0055245, kThreadUnitInch, nullptr);   // no thread: nothing
}

TEST_F(ThreadTableTest, ALegacyThreadTakesItsValuesFromTheCurrentTable) {
    // The last matching entry in table order decides.
    ASSERT_EQ(Load(WriteFile("two.txt",
                             "BeginInch\n0.25;0.19;0.2;1/4-20 UNC\nEndInch\n"
                             "BeginInch\n0.25;0.18;0.21;1/4-20 UNC\nEndInch\n")),
              0);
    HoleThreadData thread;
    // Pitch 0.2175 appears in neither loaded row. It identifies the legacy record, whose
    // designation then picks the row, so the result carries 0.18 and 0.21 from the second block
    // and not the pitch passed in.
    GetHoleEntryFromPitchDiameter(0.25 * kInch, 0.2175 * kInch, kThreadUnitInch, &thread);
    EXPECT_EQ(thread.thread.designation.str(), "1/4-20 UNC");
    EXPECT_EQ(thread.thread.value1, 0.18);
    EXPECT_EQ(thread.thread.value2, 0.21);
    EXPECT_EQ(thread.thread.nominalDiameter, 0.25);
    // The tables were loaded before: they stay.
    char inch = 0;
    JMThreadTableState(0, &inch, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(inch, 1);
}

}  // namespace
