/*
 * Folds a non-zero kernel result into a feature's status as E_FAIL, keeping any feature error
 * already recorded.
 */
#include "featsvc/fs_fold.h"

#include "featsvc/featsvc.h"

extern "C" void FsFoldKernelError(HRESULT* status, int* featureError, int result) {
    if (result == 0 || !status || !featureError) return;
    *status = E_FAIL;
    if (*featureError == 0) *featureError = FsFeatureErrorFromKernelError(result);
}
