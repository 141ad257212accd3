// Records of the library's own skinning as its callers see them: the
// section and path curve records and the skin output with its face nodes.
#pragma once

#include <cstddef>

// One section or path: its curves (fins, edges or points, as kernel tags)
// and the sense in which they are taken. Position k of a section's
// traversal is entry k for sense +1 and entry count - 1 - k for sense -1.
struct QX_PROFILE_CVS {
    int count;        // number of curves
    int* curves;      // kernel tags; the array belongs to whoever filled the record
    int sense;        // +1, or -1 when taken backwards
    int reserved1;    // 0
    int reserved2;    // 0
    int reserved3;    // 0
};
static_assert(offsetof(QX_PROFILE_CVS, curves) == 8 && offsetof(QX_PROFILE_CVS, sense) == 16 &&
              sizeof(QX_PROFILE_CVS) == 32);

// One face of a skin with the section or path curves it was made from.
struct SkinFaceNode {
    int sheet;            // the sheet body holding the face
    int face;
    int kind;             // 1 start cap, 2 end cap, else a lateral face
    int reserved;         // 0
    int count;            // number of source entries
    int* profileSets;     // per entry: 1 the section profiles, 2 the path profiles
    int* profileIndices;  // per entry: the profile within its set
    int* curveIndices;    // per entry: the curve within that profile's curve array
    SkinFaceNode* next;
};
static_assert(offsetof(SkinFaceNode, profileSets) == 24 && sizeof(SkinFaceNode) == 56);

// The output of a skinning: the sheets (one per face column, in a kernel tag
// list, or one body) and the list of face nodes. Fields 1 to 11 are not
// interpreted by this library; field 7 is never written by it.
struct QX_SKIN_OUT {
    int unused1[6];       // fields 1-6
    int untouched7;       // field 7
    int unused8[4];       // fields 8-11
    int sheetCount;       // field 12: sheets in the list; 0 when the result is one body
    int sheetList;        // field 13: kernel tag list of the sheets, or 0
    SkinFaceNode* faces;  // field 14
    int body;             // field 15: the single result body, or 0
};
static_assert(offsetof(QX_SKIN_OUT, sheetCount) == 44 && offsetof(QX_SKIN_OUT, faces) == 56 &&
              offsetof(QX_SKIN_OUT, body) == 64);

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
