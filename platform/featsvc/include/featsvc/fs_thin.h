// Part services around thickening: the preparation of a thicken's input
// faces, which the part services may use to ready the owning body.
#pragma once

#include <com/com.h>

extern "C" {

// Called before a thicken with the domain of the feature that made the
// faces and the body that owns them. The stand-in only records the call.
HRESULT FsPrepareThickenInput(IUnknown* domain, int owningBody);

// What the stand-in recorded: how many calls so far and the body of the
// last one (tests read it).
int FsPreparedThickenInputCount();
int FsLastPreparedThickenBody();

}  // extern "C"
