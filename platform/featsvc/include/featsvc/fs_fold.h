// Folding a kernel result into a recompute's status and feature error.
#pragma once

#include <com/com.h>

extern "C" {

// A non-zero result makes *status E_FAIL; when no feature error is set yet,
// *featureError becomes FsFeatureErrorFromKernelError(result). A zero result
// leaves both alone.
void FsFoldKernelError(HRESULT* status, int* featureError, int result);

}  // extern "C"
