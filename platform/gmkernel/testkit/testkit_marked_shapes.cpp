// Test kit: the long lists of versions only marks hold, kept empty.
#include "gmkernel/testkit.h"
#include "face_memo.h"
#include "marked_shapes.h"

using namespace gmk;

// Mode -1 only reads, while 0 to 2 also set the mode. previous is filled before the new mode is
// stored, so a test can put the old one back. Any pointer may be null if its figure isn't wanted.
extern "C" int GM_TEST_marked_shapes(int mode, int* previous, int* emptied, int* refilled, int* mismatches,
                                     int* held) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = markedShapesMode();
    if (mode >= 0) markedShapesMode() = mode;
    const MarkedShapeCounts& c = markedShapeCounts();
    if (emptied) *emptied = c.emptied;
    if (refilled) *refilled = c.refilled;
    if (mismatches) *mismatches = c.mismatches;
    if (held) *held = emptiedShapesHeld();
    return GM_ERR_OK;
}

extern "C" int GM_TEST_forget_remembered_faces(void) {
    forgetRememberedFaces();
    return GM_ERR_OK;
}

extern "C" int GM_TEST_emptied_shapes(GM_tag_t body, GM_tag_t pmark, int* emptied) {
    if (!emptied) return GM_ERR_bad_argument;
    *emptied = 0;
    // The body is looked up in the state stored with the mark, not in the current one, so a tag
    // that the mark doesn't hold as a body gives GM_ERR_bad_tag.
    auto it = session().marks.find(pmark);
    if (it == session().marks.end()) return GM_ERR_bad_tag;
    const EntityPtr* then = it->second.state.entities.find(body);
    if (!then || !*then || (*then)->cls != GM_CLASS_body) return GM_ERR_bad_tag;
    *emptied = emptiedShapesOf(**then);
    return GM_ERR_OK;
}
