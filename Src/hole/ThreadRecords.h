// Threads as the hole and thread features carry them, and the process-wide
// thread tables they are looked up in.
//
// Two tables, one of inch threads (values in inches) and one of metric
// threads (millimetres), are read from the hole-size file and the pipe-thread
// file the preferences name; a section no file supplies is built in. Each
// table is an array of entries, one per nominal diameter, each with the
// thread rows of that diameter. Rows read from a file that carry a thread are
// also kept in a designation set per table, ordered by designation without
// regard to letter case (the first row of a designation wins).
//
// Table file format (plain text, one row a line):
//   \\ comment                         first token starting with two backslashes
//   BeginInch ... EndInch              the inch section (inches)
//   BeginMetric ... EndMetric          the metric section (millimetres)
//   nominal; value1; value2; designation            a standard thread row
//   nominal[; designation]                          a size without a thread
//   BeginStraightPipe ... EndStraightPipe           straight pipe rows (as standard rows)
//   BeginTaperPipe ... EndTaperPipe                 taper pipe rows:
//   n1; n2; n3; n4; n5; designation; text             nominal n1, value1 n3, value2 n1,
//                                                     taper values A n4, B n2, C n5
// Numbers are plain decimal numbers read the same in every locale; a row
// whose numbers are not all greater than 0 is dropped.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>
#include <tarnbrook/hole_records.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Which rows a thread comes from (bit values: lookups take masks of them).
enum ThreadKind : int {
    kThreadKindBuiltIn = 0,       // a built-in row
    kThreadKindStandard = 1,
    kThreadKindStraightPipe = 2,
    kThreadKindTaperPipe = 4,
};
constexpr int kThreadKindAny = kThreadKindStandard | kThreadKindStraightPipe | kThreadKindTaperPipe;

enum ThreadClass : int {
    kThreadClassUNC = 0,
    kThreadClassUNF = 1,
    kThreadClassUNEF = 2,
    kThreadClassMetricCoarse = 3,
    kThreadClassMetricFine = 4,
    kThreadClassOtherInch = 5,
    kThreadClassAny = 6,          // any class in lookups; a row not yet classified
};

// Status bits of the last load.
enum ThreadTableStatus : int {
    kThreadStatusInchBuiltIn = 2,
    kThreadStatusMetricBuiltIn = 4,
    kThreadStatusInchSectionUnended = 8,
    kThreadStatusMetricSectionUnended = 16,
};

constexpr int kThreadUnitInch = 0;
constexpr int kThreadUnitMetric = 1;
// Unit codes of the table units (core utility's length units).
constexpr int kUnitCodeInch = 64;
constexpr int kUnitCodeMillimetre = 61;
constexpr int kUnitTypeLength = 1;

// Which side of its face a thread is on.
constexpr int kThreadInternal = 0;
constexpr int kThreadExternal = 1;
constexpr int kThreadSideUndetermined = 2;

constexpr std::size_t kThreadTextSize = 128;   // designation and taper text, NUL included

// One thread row, handed to callers in contiguous arrays.
struct ThreadTableItem {
    std::int32_t threadClass;
    double value1;
    double value2;
    char designation[kThreadTextSize];
    std::int32_t kind;
    double taperValueA;
    double taperValueB;
    double taperValueC;
    char taperText[kThreadTextSize];
};
static_assert(sizeof(ThreadTableItem) == 312, "ThreadTableItem is a stored layout");

// One nominal diameter of a table and its rows (items null when count is 0).
struct ThreadDiameterEntry {
    double nominalDiameter;
    std::int32_t count;
    ThreadTableItem* items;
};

// ---- exported table functions ------------------------------------------------------
// Loads both tables (force: reload when loaded). Without a path the hole-size
// file and then the pipe-thread file of the preferences are read. Returns 0
// after reading (also when no file opened), 1 when already loaded and not
// forced, or a failing HRESULT; *statusOut gets the ThreadTableStatus bits.
extern "C" int JMReadThreadDiametersFile(char force, int* statusOut, const char* path);
// A deep copy of one table (unit 0 inch, 1 metric), freed by the caller with
// JMClearThreadDiameterTable. 0 copied, 1 empty, or a failing HRESULT;
// *loadedOut is set to 1 when this call loaded the tables.
extern "C" int JMGetThreadDiameterTable(int unit, ThreadDiameterEntry** copyOut, int* countOut, char* loadedOut);
// The row of a designation (case-insensitive). info->valueSelector picks the
// value converted to database units into *valueOut: 0 or 2 the nominal
// diameter, 1 value2. 0 found, 1 not found, or a failing HRESULT.
extern "C" int JMGetThreadInfoByDesignation(int unit, GUserText* designation, JMThreadInfo* info, double* valueOut);
extern "C" int JMClearThreadDiameterTable(ThreadDiameterEntry** table, int* count);
// Unloads both tables when *loadedFlag is 1, then resets the flag.
extern "C" int JMClearThreadDiametersInfo(char* loadedFlag);

// ---- the loader's steps ------------------------------------------------------------
// Reads one table file: the path's bytes through JMReadThreadDataText. E_FAIL
// when the file cannot be read; a file holding a NUL byte or larger than
// kThreadTableFileLimit is refused whole with E_INVALIDARG.
int JMReadThreadDataFile(const char* path);
constexpr std::size_t kThreadTableFileLimit = std::size_t{4} << 20;
// Reads one table file's text; `name` names it in reports.
int JMReadThreadDataText(std::string_view text, const char* name);

// Lines of a table file (at most kThreadLineLimit characters each; a longer
// line is read as several), trailing white space removed.
constexpr std::size_t kThreadLineLimit = 600;
class ThreadTableLines {
public:
    ThreadTableLines(std::string_view text, const char* name) : text_(text), name_(name ? name : "") {}
    // The next physical line: false at the end of the text.
    bool Next(std::string* line);
    int LineNumber() const { return lineNumber_; }
    const std::string& Name() const { return name_; }
    // A dropped or suspicious line, reported with the file and line (at most
    // kThreadWarningLimit a file, then FinishWarnings says how many more).
    void Warn(const std::string& what);
    void FinishWarnings();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0;
    bool continuing_ = false;
    std::string name_;
    int warnings_ = 0;
};
constexpr int kThreadWarningLimit = 20;

// The next line that is neither blank nor a comment: 0 with the line, 1 at
// the end of the text.
int JMReadThreadTableLine(ThreadTableLines& lines, std::string* line);
// Formats a thread number with the fewest decimals that show it exactly; a
// leading "0." loses its "0" (0.3 gives ".3").
std::string JMFormatThreadNumber(double value);
// The preferences' hole-size (which 0) or pipe-thread (1) file path; empty
// when there is none. Returns the preferences' HRESULT.
HRESULT JMGetPrefsTableFilePath(int which, std::string* path);
// Reads (mode 0) or writes (mode 1) both loaded flags, table pointers and
// counts at once; null pointers are skipped. Other modes E_INVALIDARG.
int JMThreadTableState(int mode, char* inchLoaded, char* metricLoaded, ThreadDiameterEntry** inchTable,
                       int* inchCount, ThreadDiameterEntry** metricTable, int* metricCount);
// The status bits of the last load.
int JMThreadTableStatusBits();
// The number of rows in a unit's designation set (tests and consistency checks).
std::size_t JMThreadDesignationCount(int unit);
// True when every row of the unit's designation set is an item of its table.
bool JMThreadDesignationsInTable(int unit);
