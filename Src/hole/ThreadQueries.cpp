// Lookups of thread rows by diameter, value and designation.
#include "hole/ThreadQueries.h"

#include "frame/Platform.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// Finds thread rows in the process-wide thread tables and answers with diameters, designations and
// entry positions. Apart from QXGetThreadDiameterFromParameters, which searches a copy of its own,
// the lookups go through startLookup for the shared array, scan entries and rows in table order
// and stop at the first match. Table values are inches or millimetres: the row queries compare
// them raw, while functions dealing in database units convert on the way in or out.
// JMGetPitchDiamInfo does the scanning for three wrappers, two of which also unload the tables if
// their call loaded them.
constexpr double kFixedTolerance = 1e-8;

// Besides rejecting bad input, this keeps an index in bounds: startLookup uses the unit itself, 0
// or 1, to pick from its two-element arrays.
bool validUnit(int unit) { return unit == kThreadUnitInch || unit == kThreadUnitMetric; }
int unitCodeOf(int unit) { return unit == kThreadUnitInch ? kUnitCodeInch : kUnitCodeMillimetre; }

// Copies at most 127 characters and adds the NUL, so a buffer of kThreadTextSize (128) bytes is
// enough. The strnlen bound also stops the read when the first 127 bytes hold no NUL. A null
// output is skipped.
void copyDesignation(char* out, const char* designation) {
    if (!out) return;
    std::size_t n = strnlen(designation, kThreadTextSize - 1);
    std::memcpy(out, designation, n);
    out[n] = '\0';
}

// Hands hr back so that a caller can report and return in one statement. The line and function
// come from the caller, because __LINE__ used here would point at this helper.
int report(int hr, const char* message, int line, const char* function) {
    pf::ReportError(hr, message, __FILE__, line, function);
    return hr;
}

// The common start of the lookups that hand the loaded flag back: loads the
// tables when either is not loaded and gives the unit's table.
int startLookup(int unit, char* loadedOut, const char* function, const ThreadDiameterEntry** table, int* count) {
    char loaded[2] = {0, 0};
    JMThreadTableState(0, &loaded[0], &loaded[1], nullptr, nullptr, nullptr, nullptr);
    if (!loaded[0] || !loaded[1]) {
        int r = JMReadThreadDiametersFile(0, nullptr, nullptr);
        if (r < 0) return report(r, "the thread tables could not be loaded", __LINE__, function);
        // The flag is raised only when this call did the reading (0), not when the tables turned
        // out to be loaded already (1), so only the caller that caused the load later unloads.
        // Nothing here clears the flag; callers start it at 0.
        if (r == 0 && loadedOut) *loadedOut = 1;
    }
    // Checked after the load, so an invalid unit can return E_INVALIDARG with the loaded flag
    // already raised. Callers have to act on the flag even after a failure.
    if (!validUnit(unit)) return report(E_INVALIDARG, "the unit must be 0 (inch) or 1 (metric)", __LINE__, function);
    ThreadDiameterEntry* tables[2] = {nullptr, nullptr};
    int counts[2] = {0, 0};
    // Read after the load, because pointers taken earlier would not show the new tables. They are
    // the shared arrays rather than copies: callers must not free them, nor use them once the
    // tables are unloaded.
    JMThreadTableState(0, nullptr, nullptr, &tables[0], &counts[0], &tables[1], &counts[1]);
    *table = tables[unit];
    *count = counts[unit];
    return S_OK;
}

// The math library's distance tolerance; E_FAIL when it is negative.
int distanceTolerance(double* tolerance, const char* function) {
    *tolerance = McGetDistanceTolerance();
    // With a negative tolerance no comparison could succeed and every lookup would answer "not
    // found", so this is reported as an error instead.
    if (*tolerance < 0.0) return report(E_FAIL, "the distance tolerance is negative", __LINE__, function);
    return S_OK;
}

bool classMatches(int itemClass, int classKey) { return classKey == kThreadClassAny || itemClass == classKey; }

}  // namespace

// Finds the row whose value1 (whichValue 0) or value2 (1) lies within tolerance of `value`, which
// must already be in the table's unit. Returns 0 with the entry's nominal diameter, the row's
// class and its designation, or 1 when nothing matches; then the outputs keep their presets of -1,
// kThreadClassAny and an empty text.
extern "C" int JMGetThreadDiamInfo(double value, int entryIndex, int whichValue, int unit, double* diameterOut,
                                   int* classOut, char* designationOut, char* loadedOut) {
    constexpr const char* kFunction = "JMGetThreadDiamInfo";
    if (!diameterOut || !classOut || !designationOut) return report(E_INVALIDARG, "null output", __LINE__, kFunction);
    *diameterOut = -1.0;
    *classOut = kThreadClassAny;
    designationOut[0] = '\0';
    const ThreadDiameterEntry* table = nullptr;
    int count = 0;
    int r = startLookup(unit, loadedOut, kFunction, &table, &count);
    if (r < 0) return r;
    double tolerance = 0.0;
    if ((r = distanceTolerance(&tolerance, kFunction)) < 0) return r;
    if (whichValue != 0 && whichValue != 1) return report(E_INVALIDARG, "which value must be 0 or 1", __LINE__, kFunction);
    // The range is half open. Index -1 searches the whole table, while entry index 3 gives first 3
    // and last 4, so only that entry is read. With an empty table any index but -1 is an error.
    int first = 0, last = count;
    if (entryIndex != -1) {
        if (entryIndex < 0 || entryIndex >= count)
            return report(E_INVALIDARG, "the entry index is outside the table", __LINE__, kFunction);
        first = entryIndex;
        last = entryIndex + 1;
    }
    for (int i = first; i < last; ++i) {
        for (int k = 0; k < table[i].count; ++k) {
            const ThreadTableItem& item = table[i].items[k];
            double candidate = whichValue == 0 ? item.value1 : item.value2;
            if (std::fabs(candidate - value) < tolerance) {
                *diameterOut = table[i].nominalDiameter;
                *classOut = item.threadClass;
                copyDesignation(designationOut, item.designation);
                return S_OK;
            }
        }
    }
    return 1;
}

// Takes `nominal` and `value` in database units but returns the row's diameters in table units. A
// `value` of 0 means that the target is to be worked out from `nominal`. The class serves only to
// work out that target; the final comparison accepts a row of any class.
extern "C" int JMGetThreadEntryInfo(double nominal, double value, int classKey, int whichValue, int unit,
                                    double* diameterOut, double* value1Out, double* value2Out,
                                    GUserText* designationOut, char* loadedOut) {
    constexpr const char* kFunction = "JMGetThreadEntryInfo";
    if (!diameterOut || !value1Out || !value2Out || !designationOut)
        return report(E_INVALIDARG, "null output", __LINE__, kFunction);
    *diameterOut = *value1Out = *value2Out = -1.0;
    designationOut->Empty();
    const ThreadDiameterEntry* table = nullptr;
    int count = 0;
    int r = startLookup(unit, loadedOut, kFunction, &table, &count);
    if (r < 0) return r;
    double tolerance = 0.0;
    if ((r = distanceTolerance(&tolerance, kFunction)) < 0) return r;
    int code = unitCodeOf(unit);
    double nominalUnits = 0.0, target = 0.0;
    // Both inputs are brought to the table's unit before the scan, since the rows hold inches or
    // millimetres and the tolerance is applied to those numbers.
    if (FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, nominal, &nominalUnits, &code)) ||
        FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, value, &target, &code)))
        return report(E_FAIL, "a diameter could not be converted", __LINE__, kFunction);
    for (int i = 0; i < count; ++i) {
        const ThreadDiameterEntry& e = table[i];
        for (int k = 0; k < e.count; ++k) {
            const ThreadTableItem& item = e.items[k];
            double candidate = 0.0;
            if (whichValue == 1) {
                candidate = item.value2;
                // Without a given value, value2 is searched for the nominal diameter itself:
                // nominal 10 mm and value 0 make the target 10, and the first row with value2
                // within tolerance of 10 is taken.
                if (target == 0.0) target = nominalUnits;
            } else if (whichValue == 0) {
                candidate = item.value1;
                // Without a given value, the first row of the wanted class under the nominal
                // diameter supplies the target. For nominal 10 and a row with value1 8.5, the
                // target becomes 8.5 and that same row is then compared with it. Until such a row
                // is met the target stays 0.
                if (target == 0.0 && classKey != kThreadClassAny && item.threadClass == classKey &&
                    std::fabs(e.nominalDiameter - nominalUnits) < tolerance)
                    target = item.value1;
            } else {
                return report(E_INVALIDARG, "which value must be 0 or 1", __LINE__, kFunction);
            }
            if (std::fabs(candidate - target) < tolerance) {
                *diameterOut = e.nominalDiameter;
                *value1Out = item.value1;
                *value2Out = item.value2;
                *designationOut = item.designation;
                return S_OK;
            }
        }
    }
    return 1;
}

// Mode 0 takes a nominal diameter and gives value1 of the first row under it that passes the class
// and kind filters; any other mode takes a value2 and gives the nominal diameter. Input and output
// are both in table units. The entry index is set before the filters run, so a return of 1 can
// still carry the index of the last entry whose diameter matched.
extern "C" int JMGetPitchDiamInfo(double value, int mode, int unit, int classKey, int kindMask, double* valueOut,
                                  char* designationOut, int* entryIndexOut, char* loadedOut) {
    constexpr const char* kFunction = "JMGetPitchDiamInfo";
    if (!valueOut || !designationOut || !entryIndexOut) return report(E_INVALIDARG, "null output", __LINE__, kFunction);
    *valueOut = -1.0;
    designationOut[0] = '\0';
    *entryIndexOut = -1;
    const ThreadDiameterEntry* table = nullptr;
    int count = 0;
    int r = startLookup(unit, loadedOut, kFunction, &table, &count);
    if (r < 0) return r;
    double tolerance = 0.0;
    if ((r = distanceTolerance(&tolerance, kFunction)) < 0) return r;
    for (int i = 0; i < count; ++i) {
        const ThreadDiameterEntry& e = table[i];
        if (mode == 0) {
            // Written as a negated "less than" so that a NaN difference is skipped as well.
            if (!(std::fabs(e.nominalDiameter - value) < tolerance)) continue;
            *entryIndexOut = i;
            for (int k = 0; k < e.count; ++k) {
                const ThreadTableItem& item = e.items[k];
                // kindMask is a set of ThreadKind bits, so one lookup can accept several kinds:
                // mask 3 takes standard (1) and straight pipe (2) rows and passes over taper pipe
                // (4) rows.
                if (classMatches(item.threadClass, classKey) && (item.kind & kindMask) != 0) {
                    *valueOut = item.value1;
                    copyDesignation(designationOut, item.designation);
                    return S_OK;
                }
            }
        } else {
            for (int k = 0; k < e.count; ++k) {
                const ThreadTableItem& item = e.items[k];
                if (!(std::fabs(item.value2 - value) < tolerance)) continue;
                *entryIndexOut = i;
                if (classMatches(item.threadClass, classKey) && (item.kind & kindMask) != 0) {
                    *valueOut = e.nominalDiameter;
                    copyDesignation(designationOut, item.designation);
                    return S_OK;
                }
            }
        }
    }
    return 1;
}

// `value` is in table units, as JMGetPitchDiamInfo expects, but the result is in database units.
// The tables stay loaded: the caller passes loadedOut on to JMClearThreadDiametersInfo.
extern "C" int JMGetDBPitchDiameter(double value, int mode, int unit, int classKey, double* valueOut, char* loadedOut) {
    constexpr const char* kFunction = "JMGetDBPitchDiameter";
    if (!valueOut) return report(E_INVALIDARG, "null output", __LINE__, kFunction);
    *valueOut = -1.0;
    double found = -1.0;
    char designation[kThreadTextSize];
    int entry = -1;
    int r = JMGetPitchDiamInfo(value, mode, unit, classKey, kThreadKindAny, &found, designation, &entry, loadedOut);
    if (r != 0 && r != 1) return r;
    // `found` keeps its -1 when no row matched, so this test turns the sentinel into "not found"
    // before it could be converted as if it were a length.
    if (found < 0.0) return 1;
    if (!validUnit(unit)) return E_INVALIDARG;
    int code = unitCodeOf(unit);
    if (FAILED(pf::ConvertUnitToDbu(kUnitTypeLength, found, valueOut, &code))) {
        *valueOut = -1.0;
        return report(E_FAIL, "the diameter could not be converted", __LINE__, kFunction);
    }
    return S_OK;
}

// Answers 1 or 0 only, so an invalid unit, a failed conversion and a failed lookup all read as
// "not a thread size". The entry index is written only on success.
extern "C" int JMValidThreadDiameter(double diameter, int unit, int kindMask, int* entryIndexOut) {
    if (!validUnit(unit)) return 0;
    int code = unitCodeOf(unit);
    double value = 0.0;
    if (FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, diameter, &value, &code))) return 0;
    char loaded = 0;
    double found = -1.0;
    char designation[kThreadTextSize];
    int entry = -1;
    int r = JMGetPitchDiamInfo(value, 0, unit, kThreadClassAny, kindMask, &found, designation, &entry, &loaded);
    int valid = 0;
    if (r == 0) {
        if (entryIndexOut) *entryIndexOut = entry;
        valid = 1;
    }
    // Runs after failed lookups too, since the tables may have been loaded before the failure. The
    // index and designation are local copies, so nothing used afterwards points into the unloaded
    // tables.
    JMClearThreadDiametersInfo(&loaded);
    return valid;
}

// The diameter comes in database units, while *valueOut is left in table units. Errors and "not
// found" both return 1; the designation is then empty, and *valueOut is untouched if the inputs
// were rejected before the lookup.
extern "C" int JMGetThreadType(int unit, const double* diameter, int classKey, int mode, double* valueOut,
                               GUserText* designationOut) {
    if (designationOut) designationOut->Empty();
    if (!diameter || !valueOut || !designationOut || !validUnit(unit)) return 1;
    int code = unitCodeOf(unit);
    double value = 0.0;
    if (FAILED(pf::ConvertDbuToUnit(kUnitTypeLength, *diameter, &value, &code))) return 1;
    char loaded = 0;
    char designation[kThreadTextSize];
    int entry = -1;
    int r = JMGetPitchDiamInfo(value, mode, unit, classKey, kThreadKindAny, valueOut, designation, &entry, &loaded);
    if (r == 0) *designationOut = designation;
    JMClearThreadDiametersInfo(&loaded);
    return r == 0 ? 0 : 1;
}

int QXGetThreadDiameterFromParameters(const double* diameter, const char* designation, int valueSelector, int unit,
                                      double* diameterOut, JMThreadInfo* info) {
    if ((!diameter && !designation) || !diameterOut) return E_INVALIDARG;
    char loaded = 0;
    ThreadDiameterEntry* table = nullptr;
    int count = 0;
    // This is a deep copy that belongs to this function, so it is freed separately from the
    // tables. An empty table gives 1, not a failure; the searches then run over a count of 0 and
    // the result stays 1.
    int r = JMGetThreadDiameterTable(unit, &table, &count, &loaded);
    if (r < 0) {
        JMClearThreadDiametersInfo(&loaded);
        return r;
    }
    int code = unitCodeOf(unit);
    const ThreadDiameterEntry* entry = nullptr;
    const ThreadTableItem* item = nullptr;
    if (diameter) {
        double value = 0.0;
        if (SUCCEEDED(pf::ConvertDbuToUnit(kUnitTypeLength, *diameter, &value, &code))) {
            // An entry of a size without a thread has no item: the search goes on.
            for (int i = 0; i < count && !item; ++i) {
                if (table[i].count > 0 && std::fabs(table[i].nominalDiameter - value) < kFixedTolerance) {
                    entry = &table[i];
                    item = &table[i].items[0];
                }
            }
        }
    }
    // Reached when no diameter was given, its conversion failed or no entry with rows matched, so
    // the designation serves as a fallback and never overrides a matching diameter.
    if (!item && designation) {
        for (int i = 0; i < count && !item; ++i) {
            for (int k = 0; k < table[i].count && !item; ++k) {
                // At most 127 characters are compared, the most a row's designation can hold, so a
                // longer name still matches a row that keeps its first 127.
                if (strncasecmp(table[i].items[k].designation, designation, kThreadTextSize - 1) == 0) {
                    entry = &table[i];
                    item = &table[i].items[k];
                }
            }
        }
    }
    int result = 1;
    if (item) {
        double picked = valueSelector == kThreadExternal ? item->value2 : item->value1;
        if (info) {
            // The test is written as "not above 0" so that a NaN is replaced too. Values the
            // caller has already set are kept, but `picked` comes from the row regardless of them.
            if (!(info->nominalDiameter > 0.0)) info->nominalDiameter = entry->nominalDiameter;
            if (!(info->value1 > 0.0)) info->value1 = item->value1;
            if (!(info->value2 > 0.0)) info->value2 = item->value2;
        }
        result = SUCCEEDED(pf::ConvertUnitToDbu(kUnitTypeLength, picked, diameterOut, &code)) ? S_OK : E_FAIL;
    }
    // `entry` and `item` point into the copy, so it can be freed only after the info is filled and
    // the value converted.
    JMClearThreadDiameterTable(&table, &count);
    JMClearThreadDiametersInfo(&loaded);
    return result;
}
