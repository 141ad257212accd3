// The option records of skinning and lofting: the skin call's options with
// their initialiser, and the loft option record of sibling libraries
// (include/tarnbrook/loft_options.h).
#pragma once

#include <tarnbrook/loft_options.h>
#include <tarnbrook/loft_records.h>

// Options of the skin call. The first four fields (the path and section
// records) and the last four bytes are the caller's; the rest has the
// defaults JMInitSkinOptions writes, in this order.
struct SkinOptions {
    int pathCount;
    QX_PROFILE_CVS* paths;
    int sectionCount;  // including the repeated first record of a closed skin
    QX_PROFILE_CVS* sections;
    int i16;            // 1
    int i20;            // 0
    int i24;            // 1
    int i28;            // 1; 2 for the multi-section sweep and later swept surfaces
    int i32;            // 0
    int i36;            // 4
    int i40;            // 0
    int i44;            // 0
    double d48;         // 0.0
    double d56;         // 0.0
    double d64;         // 1.0
    int i72;            // 1
    int i76;            // 0
    int i80;            // 0
    int i84;            // 1
    double d88;         // 1.0
    double d96;         // 1.0
    double d104;        // 1.0
    double d112;        // 1e-5
    double d120;        // 0.0
    double d128;        // 1e-5
    double d136;        // 1e-8
    int i144;           // 1; cleared by some callers
    int i148;           // 1
    int i152;           // 0
    unsigned char callerTail[4];  // not written
};

// Writes the defaults of every field from i16 to i152 and returns options.
SkinOptions* JMInitSkinOptions(SkinOptions* options);
