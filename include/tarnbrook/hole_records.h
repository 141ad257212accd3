// A thread as the library and the host's hole data exchange it.
#pragma once

#include <coreutil/usertext.h>

// One thread (values in table units: inch or millimetre).
struct JMThreadInfo {
    int kind = 0;                 // 1 standard, 2 straight pipe, 4 taper pipe thread
    int valueSelector = 2;        // 0 internal, 1 external, 2 not yet determined
    double nominalDiameter = 0.0;
    double value1 = 0.0;
    double value2 = 0.0;
    GUserText designation;
    double taperValueA = 0.0;     // taper pipe rows only
    double taperValueB = 0.0;
    double taperValueC = 0.0;
    GUserText taperText;
};

// The thread parameters a hole-data object keeps.
struct HoleThreadData {
    int code = 0;                 // 5 for data read from the oldest thread attribute
    int fullLength = 0;           // nonzero: the thread runs along the whole face
    double length = 2.0;          // table units
    double startOffset = 0.0;     // table units
    double taperAngle = 0.0;
    JMThreadInfo thread;
};
