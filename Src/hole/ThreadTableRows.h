// The loader's own steps: rows of a table section, the designation sets and
// the table state they are built into.
#pragma once

#include "hole/ThreadRecords.h"

#include <map>
#include <string>
#include <vector>

// ASCII letters compared without case, whatever the process locale.
struct DesignationLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// The rows read from files that carry a thread, by designation; the first row
// of a designation wins.
using ThreadDesignationSet = std::map<std::string, JMThreadInfo, DesignationLess>;

// Reads the rows of one section (unit 0 inch, 1 metric) after its begin line,
// sorted by nominal diameter and then value1: 0 at the section's end line, 1
// at the end of the text.
int JMReadThreadSection(int unit, ThreadTableLines& lines, std::vector<JMThreadInfo>* rows);
// Appends the sorted rows to the unit's table (one entry per nominal
// diameter), enters the rows with a thread in its designation set and
// classifies the table. E_INVALIDARG for no rows, E_OUTOFMEMORY.
int JMBuildThreadDiameterTable(int unit, const std::vector<JMThreadInfo>* rows);
// Builds the unit's built-in table and marks it loaded.
int JMBuildBuiltInThreadTable(int unit);
void JMMarkThreadTableLoaded(int unit);
bool JMThreadTableLoaded(int unit);
void JMSetThreadTableStatusBits(int bits);
ThreadDesignationSet& JMThreadDesignations(int unit);
