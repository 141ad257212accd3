// Records of the loft code: the callers' section, path and skin records
// (include/tarnbrook/loft_records.h) and the data read from an
// intersection-curve section.
#pragma once

#include <cstddef>

#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

#include <tarnbrook/loft_records.h>

enum { kSkinFaceStartCap = 1, kSkinFaceEndCap = 2 };

// A plane as read from a reference plane: origin and two directions.
struct LoftPlaneRecord {
    tagGPosition origin;
    double direction1[3];
    double direction2[3];
};

// The operands of an intersection curve.
struct IntersectionCurveData {
    int type = -1;             // the parent's feature type (-1 unset, 0 several parents)
    TAG_LIST operand1;         // faces of the first operand
    LoftPlaneRecord plane1{};  // plane of the first operand when it is a reference plane
    int plane1Valid = 0;
    TAG_LIST operand2;
    LoftPlaneRecord plane2{};
    int plane2Valid = 0;
};
