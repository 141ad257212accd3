// Load-time state of the library shared with the other subsystems.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>

namespace tb::frame {
// Whether sweeps apply scale and twist laws (registry debug entry
// SWEEP_WITH_SCALE_AND_TWIST, read once from the environment). The sweep
// along a path and the multi-section sweep read this one flag.
bool SweepWithScaleAndTwist();
// Load and unload work, run from the shared library's constructor and
// destructor; nothing here needs a kernel session.
void LibraryInit();
void LibraryFini();
}  // namespace tb::frame

extern "C" {
// 1 when the sweep entry is set, else 0; set at load.
extern unsigned char SWEEP_WITH_SCALE_AND_TWIST;
int JMGetResourceInstance(HINSTANCE* out);
HRESULT DynImport_JMGetDocument(IUnknown* object, REFIID iid, void** out);
}
