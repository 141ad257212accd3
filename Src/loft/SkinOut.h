// Release of the skin output record and its face nodes.
#pragma once

#include "loft/LoftRecords.h"

extern "C" {
// Releases what the library's own skinning put into the record and leaves it
// empty (field 7 keeps its value; the sheet bodies stay in the partition).
void JMFreeSkinOut(QX_SKIN_OUT* record);
}

namespace loft {
// Releases one node and its three arrays; null is ignored.
void FreeSkinFaceNode(SkinFaceNode* node);
}  // namespace loft
