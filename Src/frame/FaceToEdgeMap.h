// The face-to-edge map of a swept, lofted or skinned body: for every lateral
// face the profile edges it was made from, and the cap faces at the first
// and at the last section.
#pragma once

#include <entlist/taglist.h>

struct tagJMFaceToEdgeMap {
    int count = 0;
    int* faces = nullptr;        // count entries (array new)
    int* edgeCounts = nullptr;   // per face: number of profile edges
    int** edges = nullptr;       // per face: array of edgeCounts profile edges
    TAG_LIST startCaps;
    TAG_LIST endCaps;

    tagJMFaceToEdgeMap() = default;
    tagJMFaceToEdgeMap(const tagJMFaceToEdgeMap&) = delete;
    tagJMFaceToEdgeMap& operator=(const tagJMFaceToEdgeMap&) = delete;
};
