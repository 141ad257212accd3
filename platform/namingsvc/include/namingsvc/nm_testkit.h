// Test seams of the naming services.
#pragma once

#include <com/com.h>

extern "C" {

// The n-th next call (n >= 1) of NmNameResultBody answers E_FAIL and names
// nothing, so tests can reach their callers' naming failures; n = 0
// withdraws a failure not yet due.
HRESULT NmTestFailNextResultNaming(int n);
// The n-th next call (n >= 1) of NmValidateBodyNames hands back one more
// item, for its first body, with the resolved flag clear, so tests can reach
// their callers' name-check failures; n = 0 withdraws one not yet due.
HRESULT NmTestUnresolveNextCheck(int n);

}  // extern "C"
