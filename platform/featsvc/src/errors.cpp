// Kernel error → feature error.
//
// The table:
//   kernel error             feature error
//   0                        0 (no error)
//   negative                 3 (generic failure)
//   1 (GM_ERR_general)       3 (generic failure)
//   any other code           the same code
// The library's own kernel-level codes (3, 35, 51, 99, 948, 9999) therefore
// reach the host unchanged, and so does every specific kernel code, which
// the host shows as it stands.
#include <featsvc/featsvc.h>

#include <gmkernel/gm_types.h>

extern "C" int FsFeatureErrorFromKernelError(int kernelError) {
    if (kernelError == GM_ERR_OK) return 0;
    if (kernelError < 0 || kernelError == GM_ERR_general) return 3;
    return kernelError;
}
