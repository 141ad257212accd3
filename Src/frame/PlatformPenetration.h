// The platform calls of the pipe penetration cache beyond those of
// frame/PlatformPipe.h: the change bracket of one penetration cut and the
// persistent id of an object in its document. Part of the platform facade
// (frame/Platform.h conventions).
#pragma once

#include <com/com.h>

namespace pf {

// The change bracket of one penetration cut in the process partition:
// FsBeginPartitionEdit(p, 0, m), and FsEndPartitionEdit(p, e, 0, discard, m)
// (discard drops the cut's changes).
HRESULT BeginPenetrationEdit(int partition, int* startMark);
HRESULT EndPenetrationEdit(int partition, int* endMark, bool discard, int startMark);
// The persistent id of an object in the document that owns it
// (ReGetOwningDocument; IJDocumentManager GetPersistentId, then
// ClosePersistentId): E_POINTER when it has no document.
HRESULT OwningDocumentPersistentId(IUnknown* object, int* id);

}  // namespace pf
