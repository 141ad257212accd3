// Holds on bodies' shapes known valid (gmkernel/gm_known_valid.h).
#include "gmkernel/gm_known_valid.h"

#include <TopoDS_Shape.hxx>

#include "kcore.h"
#include "ops_common.h"

using namespace gmk;

int GM_BODY_hold_known_valid(GM_tag_t body, int* hold) {
    if (!hold) return GM_ERR_bad_argument;
    *hold = 0;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    // The shape is fetched before the hold is taken, so a body without one leaves the hold at 0.
    if (int err = ops::bodyShape(body, shape)) return err;
    *hold = ops::holdKnownValid(shape);
    return GM_ERR_OK;
    GM_GUARD_END
}

// Only a negative number is refused here; 0 is passed on like any other.
int GM_BODY_release_known_valid(int hold) {
    if (hold < 0) return GM_ERR_bad_argument;
    ops::releaseKnownValid(hold);
    return GM_ERR_OK;
}
