/*
 * Deletes faces and checks faces after healing through the feature utilities and the kernel.
 * Arrays and tracking handed out by the deletions are copied or dropped here and then freed, so
 * callers receive plain vectors and integers.
 */
#include "frame/PlatformDelete.h"

#include <gmkernel/gm.h>

#include "frame/PlatformKernel.h"

namespace pf {

int FaceDelete(const std::vector<int>& faces, int heal, int localCheck, int flag, std::vector<int>& bodies,
               int* localResult) {
    bodies.clear();
    if (localResult) *localResult = 0;
    int n = 0;
    int* handed = nullptr;
    int* local = nullptr;
    const int err = FuFaceDelete(static_cast<int>(faces.size()), faces.data(), heal, localCheck, flag, &n, &handed,
                                 &local);
    // Copied before the array is freed, and whatever err says, so bodies can be filled beside an
    // error.
    if (handed) bodies.assign(handed, handed + n);
    if (local && localResult) *localResult = local[0];
    MemoryFree(handed);
    MemoryFree(local);
    return err;
}

int DeleteFaceSet(int body, const std::vector<int>& faces) {
    return FuDeleteFaceSet(body, static_cast<int>(faces.size()), faces.data());
}

int FaceDeleteBlends(const std::vector<int>& faces, double tolerance, const int options[3]) {
    GM_track_r_t track{};
    int* local = nullptr;
    const int err = FuFaceDeleteBlends(static_cast<int>(faces.size()), faces.data(), tolerance, options, &track,
                                       &local);
    // The tracking is not passed on, but what the call put in it still has to be freed.
    FreeTrack(&track);
    MemoryFree(local);
    return err;
}

int FaceCheckHealed(int face, int* faults) {
    GM_FACE_check_o_t o{1, 1, {18284, 18291, 18303, 18310, 18321, 18331}};
    int n = 0;
    KernelArray a;
    const int err = GM_FACE_check(face, &o, &n, a.As<GM_check_fault_t>());
    // n is ignored after a kernel error, so 0 faults means a passed check only when the returned
    // code is 0 too.
    if (faults) *faults = err ? 0 : n;
    return err;
}

int FaceCheckHealedPair(int first, int second, int* faults) {
    GM_FACE_check_o_t o{1, 1, {}};
    const GM_tag_t pair[2] = {first, second};
    int n = 0;
    KernelArray a;
    const int err = GM_FACE_check_pair(pair, &o, &n, a.As<GM_check_fault_t>());
    if (faults) *faults = err ? 0 : n;
    return err;
}

}  // namespace pf
