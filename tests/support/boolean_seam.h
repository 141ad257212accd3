// A seam in front of the feature utilities' FuBodyBoolean for the test
// programs that link it in (their link adds
// --export-dynamic-symbol=FuBodyBoolean, so the library's calls land here
// first): the kernel-call label of every boolean is recorded, and a call
// whose label ends with a chosen suffix fails with the chosen kernel status
// before the kernel sees it.
#pragma once

#include <string>
#include <vector>

struct BooleanSeam {
    std::vector<std::string> labels;   // label of every boolean, in order
    std::vector<std::string> failing;  // label suffixes answered with failCode
    int failCode = 0;                  // 0: the kernel's "boolean failed"
    std::vector<int> matchCounts;      // per boolean: its match sub-record's count, -1 without one

    // Clears the record and the failures.
    void Reset() {
        labels.clear();
        failing.clear();
        matchCounts.clear();
        failCode = 0;
    }
};

BooleanSeam& Seam();
