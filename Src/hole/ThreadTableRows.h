// The loader's own steps: the sections and rows the file reader
// (ThreadTableFile.cpp) makes of a file's text, and the designation sets and
// table state the tables (ThreadTables.cpp) build from them. The reader calls
// nothing of the tables.
#pragma once

#include "hole/ThreadRecords.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// ASCII letters compared without case, whatever the process locale.
struct DesignationLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
// The rows read from files that carry a thread, by designation; the first row
// of a designation wins.
using ThreadDesignationSet = std::map<std::string, JMThreadInfo, DesignationLess>;

// One section of a table file as read: its unit, its begin word and the line
// that holds it, whether its end line came before the end of the text, and
// its rows.
struct ThreadTableSection {
    int unit;
    const char* beginWord;
    int startLine;
    bool ended;
    std::vector<JMThreadInfo> rows;
};
// Reads a table file's text into its sections in file order, reporting every
// dropped row and a section the text ends in; builds nothing (the tables are
// built from the sections by JMReadThreadDataText). E_INVALIDARG, reported,
// for a text larger than kThreadTableFileLimit or holding a NUL byte.
int JMParseThreadDataText(std::string_view text, const char* name, std::vector<ThreadTableSection>* sections);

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
