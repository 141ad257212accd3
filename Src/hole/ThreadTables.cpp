// The process-wide thread tables: loading, the built-in tables, the deep copy
// handed to callers, the lookup by designation and the unloading.
#include "hole/ThreadRecords.h"
#include "hole/ThreadTableRows.h"

#include "frame/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <vector>

#include <strings.h>

namespace {

// State of one unit. The unit owns table, an array whose entries each own their items array, all
// made with new[] and released by freeTable. The designations map holds its own copies of file
// rows and does not point into table; the built-in tables add nothing to it.
struct UnitTable {
    char loaded = 0;
    ThreadDiameterEntry* table = nullptr;
    int count = 0;
    ThreadDesignationSet designations;
};

struct TableState {
    UnitTable units[2];
    // Status bits collected by OR during a load; a new load and an unload set them back to 0.
    int status = 0;
};

TableState& state() {
    static TableState s;
    return s;
}

bool validUnit(int unit) { return unit == kThreadUnitInch || unit == kThreadUnitMetric; }

int unitCodeOf(int unit) { return unit == kThreadUnitInch ? kUnitCodeInch : kUnitCodeMillimetre; }

int report(int hr, const std::string& message, int line, const char* function) {
    pf::ReportError(hr, message.c_str(), __FILE__, line, function);
    return hr;
}

// ---- built-in tables ---------------------------------------------------------------------

struct BuiltInInchSize {
    const char* name;
    double nominal;
    double tpi[3];   // UNC, UNF, UNEF threads per inch; 0 for none
};

constexpr BuiltInInchSize kBuiltInInch[] = {
    {"#0", 0.06, {0, 80, 0}},         {"#1", 0.073, {64, 72, 0}},      {"#2", 0.086, {56, 64, 0}},
    {"#3", 0.099, {48, 56, 0}},       {"#4", 0.112, {40, 48, 0}},      {"#5", 0.125, {40, 44, 0}},
    {"#6", 0.138, {32, 40, 0}},       {"#8", 0.164, {32, 36, 0}},      {"#10", 0.19, {24, 32, 0}},
    {"#12", 0.216, {24, 28, 32}},     {"1/4", 0.25, {20, 28, 32}},     {"5/16", 0.3125, {18, 24, 32}},
    {"3/8", 0.375, {16, 24, 32}},     {"7/16", 0.4375, {14, 20, 28}},  {"1/2", 0.5, {13, 20, 28}},
    {"9/16", 0.5625, {12, 18, 24}},   {"5/8", 0.625, {11, 18, 24}},    {"11/16", 0.6875, {0, 0, 24}},
    {"3/4", 0.75, {10, 16, 20}},      {"13/16", 0.8125, {0, 0, 20}},   {"7/8", 0.875, {9, 14, 20}},
    {"15/16", 0.9375, {0, 0, 20}},    {"1", 1.0, {8, 12, 20}},         {"1 1/16", 1.0625, {0, 0, 18}},
    {"1 1/8", 1.125, {7, 12, 18}},    {"1 3/16", 1.1875, {0, 0, 18}},  {"1 1/4", 1.25, {7, 12, 18}},
    {"1 5/16", 1.3125, {0, 0, 18}},   {"1 3/8", 1.375, {6, 12, 18}},   {"1 7/16", 1.4375, {0, 0, 18}},
    {"1 1/2", 1.5, {6, 12, 18}},      {"1 9/16", 1.5625, {0, 0, 18}},  {"1 5/8", 1.625, {0, 0, 18}},
    {"1 11/16", 1.6875, {0, 0, 18}},  {"1 3/4", 1.75, {5, 0, 0}},      {"2", 2.0, {4.5, 0, 0}},
    {"2 1/4", 2.25, {4.5, 0, 0}},     {"2 1/2", 2.5, {4, 0, 0}},       {"2 3/4", 2.75, {4, 0, 0}},
    {"3", 3.0, {4, 0, 0}},            {"3 1/4", 3.25, {4, 0, 0}},      {"3 1/2", 3.5, {4, 0, 0}},
    {"3 3/4", 3.75, {4, 0, 0}},       {"4", 4.0, {4, 0, 0}},
};
static_assert(std::size(kBuiltInInch) == 44);

// Runs parallel to BuiltInInchSize::tpi and to kInchSeriesClass. classifyTable later searches the
// finished designation for these words, so a spelling changed here must be changed there too.
constexpr const char* kInchSeries[3] = {"UNC", "UNF", "UNEF"};
constexpr int kInchSeriesClass[3] = {kThreadClassUNC, kThreadClassUNF, kThreadClassUNEF};
// Basic minor diameter of an internal Unified thread: nominal - 1.082532 / tpi.
constexpr double kUnifiedMinorFactor = 1.082532;
constexpr double kFourDecimals = 10000.0;

// coarse and fine are the values stored as value1 and value2 of an item, not pitches. For nominal
// 8 they are 6.8 and 7.0, and pitch 1 serves only the text "M8 x 1".
struct BuiltInMetricSize {
    double nominal;
    double coarse;
    double fine;    // 0 for none
    double pitch;   // of the fine item
};

constexpr BuiltInMetricSize kBuiltInMetric[] = {
    {0.3, 0.22, 0, 0},    {0.35, 0.26, 0, 0},   {0.4, 0.3, 0, 0},       {0.5, 0.375, 0, 0},
    {0.6, 0.45, 0, 0},    {0.7, 0.525, 0, 0},   {0.8, 0.6, 0, 0},       {0.9, 0.675, 0, 0},
    {1, 0.75, 0, 0},      {1.2, 0.95, 0, 0},    {1.4, 1.1, 0, 0},       {1.6, 1.25, 0, 0},
    {1.8, 1.45, 0, 0},    {2, 1.6, 0, 0},       {2.2, 1.75, 0, 0},      {2.5, 2.05, 0, 0},
    {3, 2.5, 0, 0},       {3.5, 2.9, 0, 0},     {4, 3.3, 0, 0},         {4.5, 3.7, 0, 0},
    {5, 4.2, 0, 0},       {6, 5.0, 0, 0},       {7, 6.0, 0, 0},         {8, 6.8, 7.0, 1},
    {10, 8.5, 8.8, 1.25}, {11, 9.5, 0, 0},      {12, 10.2, 10.8, 1.25}, {14, 12.0, 12.5, 1.5},
    {16, 14.0, 14.5, 1.5}, {18, 15.5, 16.5, 1.5}, {20, 17.5, 18.5, 1.5}, {22, 19.5, 20.5, 1.5},
    {24, 21.0, 22.0, 2},  {27, 24.0, 25.0, 2},  {30, 26.5, 27.0, 2},    {33, 29.5, 31.0, 2},
    {36, 32.0, 33.0, 3},  {39, 35.0, 36.0, 3},
};
static_assert(std::size(kBuiltInMetric) == 38);

// out must have room for kThreadTextSize chars. Longer text is cut to kThreadTextSize - 1, so the
// terminating zero always fits.
void copyText(char* out, const std::string& text) {
    std::size_t n = std::min(text.size(), kThreadTextSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// A built-in size has a single value, which goes into both value1 and value2. Fields not set here
// stay value-initialised.
ThreadTableItem builtInItem(int threadClass, double value, const std::string& designation) {
    ThreadTableItem item{};
    item.threadClass = threadClass;
    item.value1 = value;
    item.value2 = value;
    copyText(item.designation, designation);
    return item;
}

ThreadDiameterEntry* newEntries(std::size_t n) {
    return new (std::nothrow) ThreadDiameterEntry[n]();
}

// Builds a table from entries of items (appended to the unit's table).
int appendEntries(int unit, const std::vector<std::pair<double, std::vector<ThreadTableItem>>>& entries) {
    // The enlarged array is filled completely before it replaces the old one, so a failed
    // allocation leaves the unit's table as it was. New entries go behind the existing ones
    // without merging or sorting: with 2 entries present and 3 added, total is 5 and the new ones
    // take indices 2 to 4.
    UnitTable& u = state().units[unit];
    std::size_t total = static_cast<std::size_t>(u.count) + entries.size();
    ThreadDiameterEntry* grown = newEntries(total);
    if (!grown) return E_OUTOFMEMORY;
    // Copies the entries with their items pointers; the item arrays themselves are shared with the
    // old table until it is dropped below.
    for (int i = 0; i < u.count; ++i) grown[i] = u.table[i];
    std::size_t at = static_cast<std::size_t>(u.count);
    for (const auto& [nominal, items] : entries) {
        ThreadDiameterEntry& e = grown[at];
        e.nominalDiameter = nominal;
        e.count = 0;
        e.items = nullptr;
        if (!items.empty()) {
            e.items = new (std::nothrow) ThreadTableItem[items.size()]();
            if (!e.items) {
                // Only the item arrays made in this call are freed. Those below u.count still
                // belong to the old table, which stays in use, and grown[at].items is null.
                for (std::size_t k = static_cast<std::size_t>(u.count); k < at; ++k) delete[] grown[k].items;
                delete[] grown;
                return E_OUTOFMEMORY;
            }
            std::copy(items.begin(), items.end(), e.items);
            e.count = static_cast<std::int32_t>(items.size());
        }
        ++at;
    }
    // Frees the old entry array alone; its item arrays now belong to grown, so freeTable here
    // would leave dangling pointers.
    delete[] u.table;
    u.table = grown;
    u.count = static_cast<int>(total);
    return S_OK;
}

int buildBuiltInInch() {
    std::vector<std::pair<double, std::vector<ThreadTableItem>>> entries;
    for (const BuiltInInchSize& s : kBuiltInInch) {
        std::vector<ThreadTableItem> items;
        for (int k = 0; k < 3; ++k) {
            double tpi = s.tpi[k];
            if (!(tpi > 0.0)) continue;
            // For 1/4 with 20 threads per inch: 0.25 - 1.082532 / 20 = 0.1958734, rounded to
            // 0.1959, under the designation "1/4-20 UNC".
            double minor = std::round((s.nominal - kUnifiedMinorFactor / tpi) * kFourDecimals) / kFourDecimals;
            std::string designation = std::string(s.name) + "-" + JMFormatThreadNumber(tpi) + " " + kInchSeries[k];
            items.push_back(builtInItem(kInchSeriesClass[k], minor, designation));
        }
        entries.emplace_back(s.nominal, std::move(items));
    }
    return appendEntries(kThreadUnitInch, entries);
}

int buildBuiltInMetric() {
    std::vector<std::pair<double, std::vector<ThreadTableItem>>> entries;
    for (const BuiltInMetricSize& s : kBuiltInMetric) {
        std::vector<ThreadTableItem> items;
        std::string size = "M";
        size += JMFormatThreadNumber(s.nominal);
        // The coarse item goes first with the bare size as designation, "M8"; the fine one adds
        // the pitch, "M8 x 1". classifyTable tells the two apart by that " x ".
        if (s.coarse > 0.0) items.push_back(builtInItem(kThreadClassMetricCoarse, s.coarse, size));
        if (s.fine > 0.0)
            items.push_back(builtInItem(kThreadClassMetricFine, s.fine, size + " x " + JMFormatThreadNumber(s.pitch)));
        entries.emplace_back(s.nominal, std::move(items));
    }
    return appendEntries(kThreadUnitMetric, entries);
}

bool containsAny(const char* text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (std::strstr(text, w)) return true;
    return false;
}

// Derives the class from the designation text alone, so going over entries classified earlier
// gives the same result again.
void classifyTable(int unit) {
    UnitTable& u = state().units[unit];
    for (int i = 0; i < u.count; ++i) {
        for (int k = 0; k < u.table[i].count; ++k) {
            ThreadTableItem& item = u.table[i].items[k];
            if (unit == kThreadUnitInch) {
                // The leading space requires the series to start a word. " UNF" does not occur in
                // " UNEF", so a UNEF designation passes on to its own test.
                if (containsAny(item.designation, {" UNC", " unc"})) item.threadClass = kThreadClassUNC;
                else if (containsAny(item.designation, {" UNF", " unf"})) item.threadClass = kThreadClassUNF;
                else if (containsAny(item.designation, {" UNEF", " unef"})) item.threadClass = kThreadClassUNEF;
                else item.threadClass = kThreadClassOtherInch;
            } else {
                // The blanks belong to the match: "M8 x 1" is fine, while "M8x1" counts as coarse.
                item.threadClass = containsAny(item.designation, {" X ", " x "}) ? kThreadClassMetricFine
                                                                                   : kThreadClassMetricCoarse;
            }
        }
    }
}

// Reads the hole-size file and then the pipe-thread file of the preferences.
// The first failure of the two is returned (each is reported).
int readPreferenceFiles() {
    int first = S_OK;
    std::string holeSizes;
    HRESULT hr = JMGetPrefsTableFilePath(0, &holeSizes);
    if (FAILED(hr)) {
        first = report(hr, "the hole-size file's path could not be obtained", __LINE__, "JMReadThreadDiametersFile");
    } else if (!holeSizes.empty()) {
        int r = JMReadThreadDataFile(holeSizes.c_str());
        if (r < 0) first = r;
    }
    std::string pipeThreads;
    hr = JMGetPrefsTableFilePath(1, &pipeThreads);
    if (FAILED(hr)) {
        report(hr, "the pipe-thread file's path could not be obtained", __LINE__, "JMReadThreadDiametersFile");
        return first < 0 ? first : hr;
    }
    // Both preferences may name the same file. Reading it twice would append its rows twice, so
    // the paths are compared first, without regard to case.
    if (!pipeThreads.empty() && strcasecmp(pipeThreads.c_str(), holeSizes.c_str()) != 0) {
        int r = JMReadThreadDataFile(pipeThreads.c_str());
        if (r < 0 && first >= 0) first = r;
    }
    return first < 0 ? first : S_OK;
}

// count is the number of entries whose items are to be freed, which may be fewer than the array
// holds: JMGetThreadDiameterTable passes the index it had reached when a copy failed.
void freeTable(ThreadDiameterEntry* table, int count) {
    if (!table) return;
    for (int i = 0; i < count; ++i) delete[] table[i].items;
    delete[] table;
}

}  // namespace

// ---- state -------------------------------------------------------------------------------

int JMThreadTableState(int mode, char* inchLoaded, char* metricLoaded, ThreadDiameterEntry** inchTable,
                       int* inchCount, ThreadDiameterEntry** metricTable, int* metricCount) {
    TableState& s = state();
    UnitTable& in = s.units[kThreadUnitInch];
    UnitTable& me = s.units[kThreadUnitMetric];
    // Mode 0 reads and mode 1 writes; a null pointer leaves that value out. The table pointers
    // handed out are the live ones, not copies, so they end with the next append or unload.
    if (mode == 0) {
        if (inchLoaded) *inchLoaded = in.loaded;
        if (metricLoaded) *metricLoaded = me.loaded;
        if (inchTable) *inchTable = in.table;
        if (inchCount) *inchCount = in.count;
        if (metricTable) *metricTable = me.table;
        if (metricCount) *metricCount = me.count;
        return S_OK;
    }
    // Stores what it is given without freeing the table it replaces and without touching the
    // designations. A table and its count have to be set together, because the loops over the
    // table run to that count.
    if (mode == 1) {
        if (inchLoaded) in.loaded = *inchLoaded;
        if (metricLoaded) me.loaded = *metricLoaded;
        if (inchTable) in.table = *inchTable;
        if (inchCount) in.count = *inchCount;
        if (metricTable) me.table = *metricTable;
        if (metricCount) me.count = *metricCount;
        return S_OK;
    }
    return E_INVALIDARG;
}

int JMThreadTableStatusBits() { return state().status; }

void JMSetThreadTableStatusBits(int bits) { state().status |= bits; }

bool JMThreadTableLoaded(int unit) { return validUnit(unit) && state().units[unit].loaded != 0; }

ThreadDesignationSet& JMThreadDesignations(int unit) { return state().units[unit].designations; }

std::size_t JMThreadDesignationCount(int unit) {
    return validUnit(unit) ? state().units[unit].designations.size() : 0;
}

// True when each row of the designation set has an item with exactly the same text in the unit's
// table. An empty set therefore gives true as well; an invalid unit gives false.
bool JMThreadDesignationsInTable(int unit) {
    if (!validUnit(unit)) return false;
    const UnitTable& u = state().units[unit];
    for (const auto& [key, row] : u.designations) {
        bool found = false;
        for (int i = 0; i < u.count && !found; ++i)
            for (int k = 0; k < u.table[i].count && !found; ++k)
                found = row.designation.str() == u.table[i].items[k].designation;
        if (!found) return false;
    }
    return true;
}

// ---- formatting --------------------------------------------------------------------------

std::string JMFormatThreadNumber(double value) {
    // Looks for the fewest decimals at which value times a power of ten is whole. For 1.25 the
    // products are 1.25, 12.5 and 125, so two decimals are printed; 20 needs none. Each product
    // starts from value itself, so rounding does not build up.
    constexpr int kMostDecimals = 15;
    int decimals = 0;
    double scale = 1.0;
    for (; decimals <= kMostDecimals; ++decimals, scale *= 10.0) {
        double scaled = value * scale;
        if (std::floor(scaled) == scaled) break;
    }
    if (decimals > kMostDecimals) decimals = kMostDecimals;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    // rfind at position 0 is a test for the prefix: "0.3125" becomes ".3125", while "10.5" and a
    // plain "0" stay as they are.
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    return text;
}

// ---- building ----------------------------------------------------------------------------

int JMBuildThreadDiameterTable(int unit, const std::vector<JMThreadInfo>* rows) {
    // Groups neighbouring rows of equal diameter into one entry, so the rows must come sorted by
    // nominal diameter; unsorted ones would give several entries for one size. Marking the unit
    // loaded is left to the caller.
    if (!validUnit(unit) || !rows || rows->empty()) return E_INVALIDARG;
    std::vector<std::pair<double, std::vector<ThreadTableItem>>> entries;
    ThreadDesignationSet& designations = JMThreadDesignations(unit);
    for (std::size_t i = 0; i < rows->size();) {
        double nominal = (*rows)[i].nominalDiameter;
        std::vector<ThreadTableItem> items;
        for (; i < rows->size() && (*rows)[i].nominalDiameter == nominal; ++i) {
            const JMThreadInfo& row = (*rows)[i];
            // A row with neither value positive has no thread. It still makes its diameter appear
            // in the table, perhaps as an entry without items.
            if (!(row.value1 > 0.0) && !(row.value2 > 0.0)) continue;
            ThreadTableItem item{};
            item.threadClass = kThreadClassAny;
            item.value1 = row.value1;
            item.value2 = row.value2;
            copyText(item.designation, row.designation.str());
            item.kind = row.kind;
            item.taperValueA = row.taperValueA;
            item.taperValueB = row.taperValueB;
            item.taperValueC = row.taperValueC;
            copyText(item.taperText, row.taperText.str());
            items.push_back(item);
            // emplace leaves an existing key alone, so the first row of a designation wins even
            // across files, although the table receives an item for each row.
            designations.emplace(row.designation.str(), row);
        }
        entries.emplace_back(nominal, std::move(items));
    }
    int r = appendEntries(unit, entries);
    if (r < 0) return r;
    classifyTable(unit);
    return S_OK;
}

// Any unit other than inch builds the metric table, so the unit must be valid. It becomes loaded
// only once its table stands, so a failure leaves it open for the next load.
int JMBuildBuiltInThreadTable(int unit) {
    int r = unit == kThreadUnitInch ? buildBuiltInInch() : buildBuiltInMetric();
    if (r < 0) return r;
    classifyTable(unit);
    state().units[unit].loaded = 1;
    return S_OK;
}

void JMMarkThreadTableLoaded(int unit) { state().units[unit].loaded = 1; }

// ---- preferences -------------------------------------------------------------------------

HRESULT JMGetPrefsTableFilePath(int which, std::string* path) {
    path->clear();
    return which == 0 ? pf::HoleSizeFilePath(path) : pf::PipeThreadsFilePath(path);
}

// ---- loading -----------------------------------------------------------------------------

extern "C" int JMReadThreadDiametersFile(char force, int* statusOut, const char* path) {
    TableState& s = state();
    if (statusOut) *statusOut = 0;
    // Counts as loaded only when both units are. With one of them missing the files are read even
    // without force, and their rows are added to what is there.
    if (s.units[0].loaded && s.units[1].loaded) {
        if (!force) {
            if (statusOut) *statusOut = s.status;
            return 1;
        }
        char flag = 1;
        JMClearThreadDiametersInfo(&flag);
    }
    s.status = 0;
    int result = S_OK;
    if (path) {
        result = JMReadThreadDataFile(path);
    } else {
        result = readPreferenceFiles();
    }
    if (statusOut) *statusOut = s.status;
    return result;
}

int JMReadThreadDataText(std::string_view text, const char* name) {
    const std::string file = name ? name : "";
    std::vector<ThreadTableSection> sections;
    // The whole text is parsed before any table is touched, so a text that is refused changes
    // nothing.
    if (int r = JMParseThreadDataText(text, name, &sections); r < 0) return r;
    for (const ThreadTableSection& section : sections) {
        // A section cut off by the end of the text is still built from the rows it has; the status
        // bit records it.
        if (!section.ended)
            JMSetThreadTableStatusBits(section.unit == kThreadUnitInch ? kThreadStatusInchSectionUnended
                                                                       : kThreadStatusMetricSectionUnended);
        const int built = JMBuildThreadDiameterTable(section.unit, &section.rows);
        if (built < 0) {
            const std::string where = std::string(" section that starts at line ") +
                                      std::to_string(section.startLine) + " of " + file;
            return report(built,
                          built == E_INVALIDARG ? std::string("no thread row in the ") + section.beginWord + where
                                                : std::string("the ") + section.beginWord + where +
                                                      " could not be built",
                          __LINE__, "JMReadThreadDataFile");
        }
        JMMarkThreadTableLoaded(section.unit);
    }
    // A built-in table fills in only for a unit that no section, here or in an earlier file, has
    // loaded. A text with just an inch section thus gets the built-in metric table and
    // kThreadStatusMetricBuiltIn, and after success both units are loaded.
    if (!JMThreadTableLoaded(kThreadUnitInch)) {
        int b = JMBuildBuiltInThreadTable(kThreadUnitInch);
        if (b < 0) return b;
        JMSetThreadTableStatusBits(kThreadStatusInchBuiltIn);
        pf::DebugOutput((file + " has no BeginInch section; the built-in inch table is used").c_str());
    }
    if (!JMThreadTableLoaded(kThreadUnitMetric)) {
        int b = JMBuildBuiltInThreadTable(kThreadUnitMetric);
        if (b < 0) return b;
        JMSetThreadTableStatusBits(kThreadStatusMetricBuiltIn);
        pf::DebugOutput((file + " has no BeginMetric section; the built-in metric table is used").c_str());
    }
    return S_OK;
}

int JMReadThreadDataFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    // A file that cannot be opened is no failure: a debug message is written, S_OK is returned and
    // the tables stay as they are, without the built-in ones being made.
    if (!file) {
        std::string message = std::string("the thread table file ") + path + " could not be opened";
        pf::DebugOutput(message.c_str());
        return S_OK;
    }
    std::string text;
    char buffer[8192];
    bool tooLarge = false;
    for (;;) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        if (text.size() > kThreadTableFileLimit) {
            tooLarge = true;
            break;
        }
        if (n < sizeof buffer) break;
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge) {
        return report(E_INVALIDARG,
                      std::string("the thread table file ") + path + " is larger than 4 MiB; nothing read from it",
                      __LINE__, "JMReadThreadDataFile");
    }
    if (readError) {
        return report(E_FAIL, std::string("the thread table file ") + path + " could not be read", __LINE__,
                      "JMReadThreadDataFile");
    }
    return JMReadThreadDataText(text, path);
}

// Frees a table with its items, be it a unit's own or a copy from JMGetThreadDiameterTable, which
// is allocated in the same way. Returns 1 when there was nothing to free or the count was 0.
extern "C" int JMClearThreadDiameterTable(ThreadDiameterEntry** table, int* count) {
    if (!table || !count) return E_INVALIDARG;
    // The arguments may be the state's own pointer and count: take them first.
    ThreadDiameterEntry* entries = *table;
    const int n = *count;
    *table = nullptr;
    *count = 0;
    for (UnitTable& u : state().units) {
        // When the table is a unit's own, the unit must forget it as well, or its pointer would
        // dangle. A caller's copy matches no unit and leaves the state alone.
        if (entries && u.table == entries) {
            u.designations.clear();
            u.table = nullptr;
            u.count = 0;
        }
    }
    if (!entries || n == 0) {
        delete[] entries;
        return 1;
    }
    freeTable(entries, n);
    return S_OK;
}

extern "C" int JMClearThreadDiametersInfo(char* loadedFlag) {
    // A flag of 0 makes this a no-op, which lets a caller pass the flag of a load it may not have
    // done: whoever finds the tables already loaded leaves them in place.
    if (!loadedFlag || *loadedFlag != 1) return S_OK;
    TableState& s = state();
    for (UnitTable& u : s.units) {
        if (u.table) JMClearThreadDiameterTable(&u.table, &u.count);
        u.designations.clear();
        u.table = nullptr;
        u.count = 0;
        u.loaded = 0;
    }
    s.status = 0;
    *loadedFlag = 0;
    return S_OK;
}

// ---- the deep copy -----------------------------------------------------------------------

extern "C" int JMGetThreadDiameterTable(int unit, ThreadDiameterEntry** copyOut, int* countOut, char* loadedOut) {
    TableState& s = state();
    if (!s.units[0].loaded || !s.units[1].loaded) {
        s.status = 0;
        int r = readPreferenceFiles();
        if (r < 0) return r;
        // Written only when this call did the loading; the caller must set it to 0 beforehand and
        // can later pass it to JMClearThreadDiametersInfo.
        if (loadedOut) *loadedOut = 1;
    }
    if (!copyOut || !countOut || !validUnit(unit)) return E_INVALIDARG;
    *copyOut = nullptr;
    *countOut = 0;
    const UnitTable& u = s.units[unit];
    if (!u.table || u.count == 0) return 1;
    ThreadDiameterEntry* copy = newEntries(static_cast<std::size_t>(u.count));
    if (!copy) return E_OUTOFMEMORY;
    for (int i = 0; i < u.count; ++i) {
        // The struct copy also takes over the items pointer, which is cleared at once so that the
        // copy never shares or frees the unit's array.
        copy[i] = u.table[i];
        copy[i].items = nullptr;
        if (u.table[i].count > 0) {
            copy[i].items = new (std::nothrow) ThreadTableItem[static_cast<std::size_t>(u.table[i].count)]();
            if (!copy[i].items) {
                freeTable(copy, i);
                return E_OUTOFMEMORY;
            }
            std::copy(u.table[i].items, u.table[i].items + u.table[i].count, copy[i].items);
        }
    }
    *copyOut = copy;
    *countOut = u.count;
    return S_OK;
}

// ---- lookup by designation ---------------------------------------------------------------

extern "C" int JMGetThreadInfoByDesignation(int unit, GUserText* designation, JMThreadInfo* info, double* valueOut) {
    if (!validUnit(unit) || !designation || !info || !valueOut) return E_INVALIDARG;
    char loaded = 0;
    {
        const UnitTable& u = state().units[unit];
        // The set is also empty when the unit has just the built-in table, so the files are then
        // read again on each lookup. Force is needed because both units may already count as
        // loaded.
        if (!u.table || u.designations.empty()) {
            int r = JMReadThreadDiametersFile(1, nullptr, nullptr);
            if (r < 0) return report(r, "the thread tables could not be loaded", __LINE__,
                                     "JMGetThreadInfoByDesignation");
            loaded = 1;
        }
    }
    int result = 1;
    const UnitTable& u = state().units[unit];
    auto found = u.designations.find(designation->str());
    if (found != u.designations.end()) {
        const JMThreadInfo& row = found->second;
        int selector = info->valueSelector;
        if (selector != kThreadInternal && selector != kThreadExternal && selector != kThreadSideUndetermined) {
            result = E_INVALIDARG;
        } else {
            // An external thread yields value2, the other two selectors the nominal diameter. The
            // number is in the unit's own measure, hence the conversion with that unit's code.
            double value = selector == kThreadExternal ? row.value2 : row.nominalDiameter;
            int code = unitCodeOf(unit);
            double converted = 0.0;
            HRESULT hr = pf::ConvertUnitToDbu(kUnitTypeLength, value, &converted, &code);
            // A failed conversion leaves both info and valueOut unchanged.
            if (FAILED(hr)) {
                result = hr;
            } else {
                *valueOut = converted;
                info->nominalDiameter = row.nominalDiameter;
                info->value1 = row.value1;
                info->value2 = row.value2;
                info->designation = row.designation;
                info->kind = row.kind;
                info->taperValueA = row.taperValueA;
                info->taperValueB = row.taperValueB;
                info->taperValueC = row.taperValueC;
                info->taperText = row.taperText;
                result = S_OK;
            }
        }
    }
    // Unloads only what this call loaded. It has to come last, because row refers into the
    // designation set that is cleared here.
    JMClearThreadDiametersInfo(&loaded);
    return result;
}
