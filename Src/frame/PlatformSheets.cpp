/*
 * Wraps sheet creation, clean-up, sewing and offsetting, returning the kernel error unchanged. The
 * calls that yield several bodies receive a kernel-allocated array, copy it into the caller's
 * vector and then free it.
 */
#include "frame/PlatformSheets.h"

#include <featsvc/fs_topology.h>
#include <featutil/fu_loft.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_types.h>

namespace pf {

int FaceMakeSheetBodies(const char* label, const std::vector<int>& faces, std::vector<int>& sheets) {
    sheets.clear();
    int n = 0;
    int* made = nullptr;
    const int err = FuFaceMakeSheetBodies(label, (int)faces.size(), faces.data(), &n, &made);
    // The tags are copied before the array is freed; on error the vector stays empty.
    if (err == GM_ERR_OK && made) sheets.assign(made, made + n);
    GM_MEMORY_free(made);
    return err;
}

int ProcessSheetBody(int sheet, bool* changed) {
    int flag = 0;
    const int err = FsProcessSheetBody(sheet, &flag);
    // A failed call reports no change, even if the flag was set.
    if (changed) *changed = err == GM_ERR_OK && flag != 0;
    return err;
}

namespace {
constexpr int kSewModeSheets = 1;
}

int SewSheets(const std::vector<int>& sheets, bool sewFlag, double tolerance, std::vector<int>& bodies) {
    bodies.clear();
    int n = 0;
    int* made = nullptr;
    // The incoming sheet tags must not be used afterwards, since sewing consumes them; continue
    // with the tags in bodies.
    const int err = FsSewSheets((int)sheets.size(), sheets.data(), sewFlag ? 1 : 0, kSewModeSheets, tolerance, &n,
                                &made, 0);
    if (err == GM_ERR_OK && made) bodies.assign(made, made + n);
    GM_MEMORY_free(made);
    return err;
}

int BodyOffsetChecked(int body, double distance, double tolerance) {
    return GM_BODY_offset(body, distance, tolerance, 1);
}

}  // namespace pf
