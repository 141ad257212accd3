// Bodies kept known valid while a caller works on them.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Keeps the body's shape, as it is now, known valid until the hold is let go,
// however many other shapes pass the check meanwhile: a boolean with it then
// treats it as checked (GM_BODY_check answers for it without checking again).
// Nothing is checked here: *hold receives the hold's number when the shape
// passed the check lately (GM_BODY_check, or an operation's own check of its
// result), 0 when it did not or 16 holds are out. The hold belongs to the
// shape, so it stays right after going back to a mark.
int GM_BODY_hold_known_valid(GM_tag_t body, int* hold);

// Lets a hold go (0 or a hold let go already: nothing happens).
int GM_BODY_release_known_valid(int hold);

}
