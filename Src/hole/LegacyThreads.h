// The fixed table of Unified inch and ISO metric threads that hole data of
// old files is identified by: a nominal and a basic pitch diameter give the
// designation, whose values then come from the current thread tables.
#pragma once

#include "hole/ThreadRecords.h"

struct LegacyThreadRecord {
    int threadClass = kThreadClassAny;
    double nominalDiameter = 0.0;
    double pitchDiameter = 0.0;
    GUserText designation;
};

constexpr int kLegacyInchCount = 82;
constexpr int kLegacyMetricCount = 40;

// Fills the inch (inches) and metric (millimetres) records.
void JMBuildLegacyThreadTables(LegacyThreadRecord (&inch)[kLegacyInchCount],
                               LegacyThreadRecord (&metric)[kLegacyMetricCount]);
// Finds the thread of a nominal and a pitch diameter (database units) in the
// legacy records of the unit (0 inch, 1 metric) and fills the thread's
// nominal diameter, values and designation from the current table's row of
// that designation (the last matching entry decides). Changes nothing when
// the thread is not found.
void GetHoleEntryFromPitchDiameter(double nominalDiameter, double pitchDiameter, int unit, HoleThreadData* thread);
