// One entity asked of a persistent path, without resolving the whole path.
#pragma once

#include <namingsvc/namingsvc.h>

extern "C" {

// Whether NmResolvePath(path, bodies, ...) would name the entity, asked of
// the entity alone rather than of every member of the bodies: S_OK when it
// would, S_FALSE when not (also without bodies), E_NOTIMPL when only the
// whole resolution can tell (a placed member).
HRESULT NmPathNamesEntity(const NmPath* path, TAG_LIST* bodies, int entity);

}  // extern "C"
