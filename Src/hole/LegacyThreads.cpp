// The legacy thread records and the lookup of a thread by its pitch diameter.
#include "hole/LegacyThreads.h"

#include "frame/Platform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// Recognises a thread by its nominal and pitch diameter and fills in its current data. Inch
// records are worked out from the designation text alone, metric ones from a stored nominal
// diameter and pitch. The lookup rebuilds both tables on each call, converts the given diameters
// to the table's unit and takes the first record that fits both. That record's designation is then
// sought in the current thread tables, which are read first if either is not loaded. The caller's
// thread is written only when a row there matches.
constexpr double kLegacyTolerance = 1e-8;
// Basic pitch diameter: nominal - 0.649519 x pitch.
constexpr double kPitchDiameterFactor = 0.649519;
// Computed pitch diameters are rounded to four decimals in inches and three in millimetres. The
// lookup compares against these rounded figures, so changing either number changes which threads
// are found.
constexpr double kInchDecimals = 10000.0;
constexpr double kMetricDecimals = 1000.0;
// Numbered inch sizes: 0.06 + 0.013 x number.
constexpr double kNumberedSizeBase = 0.06;
constexpr double kNumberedSizeStep = 0.013;

// The text is parsed, so its form matters: size, dash, threads per inch, space, class. A list
// shorter than kLegacyInchCount would still compile but leave null entries, from which the builder
// cannot make a string.
constexpr const char* kInchDesignations[kLegacyInchCount] = {
    "#0-80 UNF", "#1-64 UNC", "#1-72 UNF", "#2-56 UNC", "#2-64 UNF", "#3-48 UNC", "#3-56 UNF", "#4-40 UNC",
    "#4-48 UNF", "#5-40 UNC", "#5-44 UNF", "#6-32 UNC", "#6-40 UNF", "#8-32 UNC", "#8-36 UNF", "#10-24 UNC",
    "#10-32 UNF", "#12-24 UNC", "#12-28 UNF", "#12-32 UNEF", "1/4-20 UNC", "1/4-28 UNF", "1/4-32 UNEF",
    "5/16-18 UNC", "5/16-24 UNF", "5/16-32 UNEF", "3/8-16 UNC", "3/8-24 UNF", "3/8-32 UNEF", "7/16-14 UNC",
    "7/16-20 UNF", "7/16-28 UNEF", "1/2-13 UNC", "1/2-20 UNF", "1/2-28 UNEF", "9/16-12 UNC", "9/16-18 UNF",
    "9/16-24 UNEF", "5/8-11 UNC", "5/8-18 UNF", "5/8-24 UNEF", "11/16-24 UNEF", "3/4-10 UNC", "3/4-16 UNF",
    "3/4-20 UNEF", "13/16-20 UNEF", "7/8-9 UNC", "7/8-14 UNF", "7/8-20 UNEF", "15/16-20 UNEF", "1-8 UNC",
    "1-12 UNF", "1-20 UNEF", "1 1/16-18 UNEF", "1 1/8-7 UNC", "1 1/8-12 UNF", "1 1/8-18 UNEF", "1 3/16-18 UNEF",
    "1 1/4-7 UNC", "1 1/4-12 UNF", "1 1/4-18 UNEF", "1 5/16-18 UNEF", "1 3/8-6 UNC", "1 3/8-12 UNF",
    "1 3/8-18 UNEF", "1 7/16-18 UNEF", "1 1/2-6 UNC", "1 1/2-12 UNF", "1 1/2-18 UNEF", "1 9/16-18 UNEF",
    "1 5/8-18 UNEF", "1 11/16-18 UNEF", "1 3/4-5 UNC", "2-4.5 UNC", "2 1/4-4.5 UNC", "2 1/2-4 UNC",
    "2 3/4-4 UNC", "3-4 UNC", "3 1/4-4 UNC", "3 1/2-4 UNC", "3 3/4-4 UNC", "4-4 UNC",
};

// Pitch diameters stored as given rather than computed.
struct StoredPitch {
    const char* designation;
    double nominal;
    double pitch;
};
// These replace the computed figures. For 5/8-24 UNEF the formula gives 0.5979, which the lookup's
// tolerance would keep apart from the 0.5957 stored here.
constexpr StoredPitch kStoredInchPitches[] = {
    {"5/8-24 UNEF", 0.625, 0.5957},
    {"15/16-20 UNEF", 0.9375, 0.905},
};

struct MetricRecord {
    const char* designation;
    double nominal;
    double pitch;   // the fine pitch after "x", else the ISO coarse pitch
};
constexpr MetricRecord kMetricRecords[kLegacyMetricCount] = {
    {"M1.6", 1.6, 0.35},  {"M1.8", 1.8, 0.35},      {"M2", 2, 0.4},      {"M2.2", 2.2, 0.45},
    {"M2.5", 2.5, 0.45},  {"M3", 3, 0.5},           {"M3.5", 3.5, 0.6},  {"M4", 4, 0.7},
    {"M4.5", 4.5, 0.75},  {"M5", 5, 0.8},           {"M6", 6, 1},        {"M7", 7, 1},
    {"M8", 8, 1.25},      {"M8 x 1", 8, 1},         {"M10", 10, 1.5},    {"M10 x 1.25", 10, 1.25},
    {"M12", 12, 1.75},    {"M12 x 1.25", 12, 1.25}, {"M14", 14, 2},      {"M14 x 1.5", 14, 1.5},
    {"M16", 16, 2},       {"M16 x 1.5", 16, 1.5},   {"M18", 18, 2.5},    {"M18 x 1.5", 18, 1.5},
    {"M20", 20, 2.5},     {"M20 x 1.5", 20, 1.5},   {"M22", 22, 2.5},    {"M22 x 1.5", 22, 1.5},
    {"M24", 24, 3},       {"M24 x 2", 24, 2},       {"M27", 27, 3},      {"M27 x 2", 27, 2},
    {"M30", 30, 3.5},     {"M30 x 2", 30, 2},       {"M33", 33, 3.5},    {"M33 x 2", 33, 2},
    {"M36", 36, 4},       {"M36 x 3", 36, 3},       {"M39", 39, 4},      {"M39 x 3", 39, 3},
};

// The basic major diameter of an inch size name: "#n", "a/b", "w" or "w a/b".
double inchSizeNominal(const std::string& size) {
    // "#10" gives 0.06 + 0.013 x 10 = 0.19.
    if (!size.empty() && size[0] == '#') return kNumberedSizeBase + kNumberedSizeStep * std::atoi(size.c_str() + 1);
    double whole = 0.0;
    std::string fraction = size;
    std::size_t space = size.find(' ');
    if (space != std::string::npos) {
        whole = std::atof(size.substr(0, space).c_str());
        fraction = size.substr(space + 1);
    }
    std::size_t slash = fraction.find('/');
    // Without a slash the text is a whole number, as in "2".
    if (slash == std::string::npos) return whole + std::atof(fraction.c_str());
    // "1 1/8" has been split into 1 and "1/8", giving 1.125; "5/8" has no whole part and gives
    // 0.625.
    return whole + std::atof(fraction.substr(0, slash).c_str()) / std::atof(fraction.substr(slash + 1).c_str());
}

int inchClass(const char* designation) {
    // The leading space belongs to the class name being sought. " UNEF" contains neither " UNC"
    // nor " UNF", so it reaches the last return, as would any other text.
    if (std::strstr(designation, " UNC")) return kThreadClassUNC;
    if (std::strstr(designation, " UNF")) return kThreadClassUNF;
    return kThreadClassUNEF;
}

// The tolerance takes up floating-point noise, not rounding: for 1/4-20 UNC a pitch diameter of
// 0.2175 matches, while the unrounded 0.21752405 does not.
bool within(double a, double b) { return std::fabs(a - b) < kLegacyTolerance; }

}  // namespace

void JMBuildLegacyThreadTables(LegacyThreadRecord (&inch)[kLegacyInchCount],
                               LegacyThreadRecord (&metric)[kLegacyMetricCount]) {
    for (LegacyThreadRecord& r : inch) r = LegacyThreadRecord{};
    for (LegacyThreadRecord& r : metric) r = LegacyThreadRecord{};
    for (int i = 0; i < kLegacyInchCount; ++i) {
        std::string d = kInchDesignations[i];
        std::size_t dash = d.find('-');
        // The search starts at the dash because a size can hold a space itself: in "1 1/8-7 UNC"
        // the first space would cut the size in two.
        std::size_t space = d.find(' ', dash);
        double nominal = inchSizeNominal(d.substr(0, dash));
        double tpi = std::atof(d.substr(dash + 1, space - dash - 1).c_str());
        LegacyThreadRecord& r = inch[i];
        r.threadClass = inchClass(kInchDesignations[i]);
        r.nominalDiameter = nominal;
        // The pitch of an inch thread is 1 / threads per inch, hence the division. For 1/4-20 UNC
        // that is 0.25 - 0.649519 / 20, rounded to 0.2175.
        r.pitchDiameter = std::round((nominal - kPitchDiameterFactor / tpi) * kInchDecimals) / kInchDecimals;
        r.designation = kInchDesignations[i];
        for (const StoredPitch& s : kStoredInchPitches) {
            if (d == s.designation) {
                r.nominalDiameter = s.nominal;
                r.pitchDiameter = s.pitch;
            }
        }
    }
    for (int i = 0; i < kLegacyMetricCount; ++i) {
        const MetricRecord& m = kMetricRecords[i];
        LegacyThreadRecord& r = metric[i];
        r.threadClass = kThreadClassMetricCoarse;
        r.nominalDiameter = m.nominal;
        // M8 with pitch 1.25 comes to 7.188 and M8 x 1 to 7.35; this difference is what tells
        // threads of one nominal diameter apart.
        r.pitchDiameter = std::round((m.nominal - kPitchDiameterFactor * m.pitch) * kMetricDecimals) / kMetricDecimals;
        r.designation = m.designation;
    }
}

void GetHoleEntryFromPitchDiameter(double nominalDiameter, double pitchDiameter, int unit, HoleThreadData* thread) {
    LegacyThreadRecord inch[kLegacyInchCount];
    LegacyThreadRecord metric[kLegacyMetricCount];
    JMBuildLegacyThreadTables(inch, metric);
    // The unit is also the index into the two-entry arrays further down, so any other value has to
    // be turned away here.
    if (!thread || (unit != kThreadUnitInch && unit != kThreadUnitMetric)) return;
    int code = unit == kThreadUnitInch ? kUnitCodeInch : kUnitCodeMillimetre;
    double nominal = 0.0, pitch = 0.0;
    if (FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, nominalDiameter, &nominal, &code)) ||
        FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, pitchDiameter, &pitch, &code)))
        return;
    const LegacyThreadRecord* records = unit == kThreadUnitInch ? inch : metric;
    int count = unit == kThreadUnitInch ? kLegacyInchCount : kLegacyMetricCount;
    const LegacyThreadRecord* record = nullptr;
    // Both diameters must fit, since a nominal of 8 alone would suit M8 and M8 x 1. The search
    // ends at the first record that does.
    for (int i = 0; i < count && !record; ++i)
        if (within(records[i].nominalDiameter, nominal) && within(records[i].pitchDiameter, pitch)) record = &records[i];
    if (!record) return;

    char loaded[2] = {0, 0};
    ThreadDiameterEntry* tables[2] = {nullptr, nullptr};
    int counts[2] = {0, 0};
    JMThreadTableState(0, &loaded[0], &loaded[1], nullptr, nullptr, nullptr, nullptr);
    char loadedHere = 0;
    // One missing table is enough to have the file read.
    if (!loaded[0] || !loaded[1]) {
        int r = JMReadThreadDiametersFile(0, nullptr, nullptr);
        if (r < 0) {
            pf::ReportError(r, "the thread tables could not be loaded", __FILE__, __LINE__,
                            "GetHoleEntryFromPitchDiameter");
            return;
        }
        // Only a result of 0 counts as a load made by this call; a positive one goes on without
        // the mark. The mark is handed to the clearing call at the end.
        loadedHere = r == 0 ? 1 : 0;
    }
    // The table pointers and counts are asked for after the possible load, so that they describe
    // the tables as they are now.
    JMThreadTableState(0, nullptr, nullptr, &tables[0], &counts[0], &tables[1], &counts[1]);
    const ThreadDiameterEntry* table = tables[unit];
    // Neither loop stops at a hit, so a later match overwrites an earlier one.
    for (int i = 0; i < counts[unit]; ++i) {
        const ThreadDiameterEntry& e = table[i];
        if (!within(e.nominalDiameter, record->nominalDiameter)) continue;
        for (int k = 0; k < e.count; ++k) {
            if (record->designation.str() != e.items[k].designation) continue;
            thread->thread.nominalDiameter = e.nominalDiameter;
            thread->thread.value1 = e.items[k].value1;
            thread->thread.value2 = e.items[k].value2;
            thread->thread.designation = e.items[k].designation;
        }
    }
    // Runs whether or not a row matched, and after the last use of the table pointers. A new early
    // return above would skip it.
    JMClearThreadDiametersInfo(&loadedHere);
}
