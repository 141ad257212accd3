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
// How NmNameResultBody finds the body's unnamed faces: mode 0 reads every
// face, 1 only the faces changed since it last named the body (the default),
// 2 as 1 and compared with every face; -1 leaves it. previous: the mode
// before; fromChanges: the reads from the changes so far; mismatches:
// compared reads that differed. Any output may be null.
HRESULT NmTestUnnamedFacesRoute(int mode, int* previous, int* fromChanges, int* mismatches);

}  // extern "C"
