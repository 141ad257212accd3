// Hollows, face offsets and the general thickening of the feature utilities
// (FuFaceHollow2, FuFaceHollow3, FuFaceOffset, FuBodyThicken3) and the debug
// flag the older hollow clears.
#pragma once

#include <com/com.h>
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

// One creation or merge record of a thickening: the sheet entities and the
// faces made from them (dead or alive: the caller asks).
struct ThickenRecord {
    std::vector<int> sources, products;
};
// FuBodyThicken3: the kernel's error; *local the local status; the records
// of kind created (21502) and merged (21504) in the tracking's order.
int BodyThicken3(int sheet, double front, double back, double tolerance, const GM_BODY_thicken_o_t& options,
                 int* local, std::vector<ThickenRecord>& records);

// FuJournalThickenInputs for the newer thickening, with its option record.
void JournalThicken3Inputs(int sheet, double front, double back, double tolerance,
                           const GM_BODY_thicken_o_t& options, const char* name);
// FsPrepareThickenInput(domain, owning body), before a thicken.
HRESULT PrepareThickenInput(IUnknown* domain, int owningBody);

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
