// Skin output records and their release.
#include "loft/SkinOut.h"

#include "frame/Platform.h"

namespace loft {

void FreeSkinFaceNode(SkinFaceNode* node) {
    if (!node) return;
    // The arrays go first, as their pointers are read from the node.
    for (int* a : {node->profileSets, node->profileIndices, node->curveIndices})
        pf::MemoryFree(a);
    pf::MemoryFree(node);
}

}  // namespace loft

// Clearing the list tag and the face pointer leaves a second call nothing to release.
extern "C" void JMFreeSkinOut(QX_SKIN_OUT* record) {
    if (!record) return;
    for (int& f : record->unused1) f = 0;
    for (int& f : record->unused8) f = 0;
    record->sheetCount = 0;
    record->body = 0;
    if (record->sheetList) {
        pf::TagListDelete(record->sheetList);
        record->sheetList = 0;
    }
    for (SkinFaceNode* n = record->faces; n;) {
        // Read before the release, since the node is gone afterwards.
        SkinFaceNode* next = n->next;
        loft::FreeSkinFaceNode(n);
        n = next;
    }
    record->faces = nullptr;
}
