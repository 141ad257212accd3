// Sheets of a body's faces made for work near another body.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// GM_FACE_make_sheet_body for work near the body reach_body: a plane face's
// inner loops whose boxes lie clear of reach_body's box are left out of its
// copy (those loops and their edges and vertices have no copies; what is
// copied carries its attributes). The switch TARNBROOK_SHEET_NEAR_LOOPS: 0
// copies every loop, 1 leaves the far ones out (the default), 2 as 1 and
// whole (when not null) receives the sheet of every loop too, for the
// caller to compare what it makes of both; whole is 0 otherwise.
int GM_FACE_make_sheet_body_near(int n_faces, const GM_tag_t* faces, GM_tag_t reach_body, GM_tag_t* body,
                                 GM_tag_t* whole);

// The setting of that switch (0, 1 or 2), for callers that leave out other
// work for far loops along with the loops themselves.
int GM_FACE_ask_sheet_near_switch(int* mode);

}
