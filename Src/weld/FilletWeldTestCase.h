// The fillet weld's test-case journal (debug flag 5): the member bodies as a
// transmit file, the two face sets by kernel identifier, the size kind and
// the legs, and the catalogue line that registers the case with the test
// driver, written into the private diagnostics directory.
#pragma once

#include "weld/WeldMembers.h"

namespace weld {

// The prefix of the journal names ("fweld001" ...).
inline constexpr const char* kFilletTestCasePrefix = "fweld";

// 1 when the journal was written; 0 when no name was free, the journal could
// not be opened or the transmit failed.
int JMWriteFilletWeldTestCase(int firstCount, const WeldFaceSetInput* first, int secondCount,
                              const WeldFaceSetInput* second, const WeldLegRecord& legs);

}  // namespace weld
