// Hollows and face offsets of the feature utilities (FuFaceHollow2,
// FuFaceHollow3, FuFaceOffset) and the debug flag the older hollow clears.
#pragma once

#include <featutil/fu_heavy.h>
#include <gmkernel/gm_hollow.h>

#include <vector>

namespace pf {

// The walls and the faces they lie over (sources[k] -> walls[k]).
struct HollowPairs {
    std::vector<int> sources, walls;
};

// FuFaceHollow2; the pairs it hands out.
int FaceHollow2(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                HollowPairs& pairs);
// FuFaceHollow3: the kernel's error; *local the local status, failedFaces
// the faces the local result lists, pairs from the tracking's created and
// merged records (entities still alive).
int FaceHollow3(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                const GM_FACE_hollow_o_t& options, int* local, std::vector<int>& failedFaces, HollowPairs& pairs);
// FuFaceOffset(count, faces, offsets, tolerance, 0): 0 when done.
int FaceOffset(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance);

// Clears a debug flag for its lifetime and sets it again afterwards when it
// was set.
class DebugFlagCleared {
public:
    explicit DebugFlagCleared(int flag);
    ~DebugFlagCleared();
    DebugFlagCleared(const DebugFlagCleared&) = delete;
    DebugFlagCleared& operator=(const DebugFlagCleared&) = delete;

private:
    int flag_;
    bool wasSet_;
};

}  // namespace pf
