// The facade's part for patterns of faces: the face pattern of the feature
// utilities and the naming data of the faces it copies.
#pragma once

#include <com/com.h>

#include <vector>

namespace pf {

// FuBodyPattern's outcome: the overall status and, per transform, the
// entry status and the faces made from the seeds (in seed order).
struct FacePatternEntry {
    int status = 0;
    std::vector<int> copies;
};
struct FacePatternResult {
    int overall = 0;
    std::vector<FacePatternEntry> entries;
};
// FuBodyPattern (the result record freed here): a kernel error, and the
// outcome in result.
int BodyPattern(const std::vector<int>& seeds, const std::vector<int>& transforms, const int options[6],
                FacePatternResult& result);

// NmNamePatternInstance into the caller's arrays of `capacity` entries;
// *n above capacity asks for room (call again).
HRESULT NamePatternInstance(int face, IUnknown* domain, int capacity, int* b, int* a, int* n);

}  // namespace pf
