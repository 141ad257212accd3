/*
 * Brackets the changes of a penetration cut in a partition and finds an object's persistent id in
 * its owning document. The start mark from BeginPenetrationEdit has to be kept and given to
 * EndPenetrationEdit.
 */
#include "frame/PlatformPenetration.h"

#include <featsvc/featsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

namespace pf {

HRESULT BeginPenetrationEdit(int partition, int* startMark) { return FsBeginPartitionEdit(partition, 0, startMark); }

HRESULT EndPenetrationEdit(int partition, int* endMark, bool discard, int startMark) {
    return FsEndPartitionEdit(partition, endMark, 0, discard ? 1 : 0, startMark);
}

HRESULT OwningDocumentPersistentId(IUnknown* object, int* id) {
    *id = 0;
    IJDocumentManager* manager = nullptr;
    HRESULT hr = ReGetOwningDocument(object, &manager);
    if (FAILED(hr)) return hr;
    if (!manager) return E_POINTER;
    int value = 0;
    hr = manager->GetPersistentId(object, &value, 0);
    // The id is closed as soon as it is read, and reaches the caller only if both calls succeed;
    // otherwise *id stays 0.
    if (SUCCEEDED(hr)) hr = manager->ClosePersistentId(value, 0);
    manager->Release();
    if (SUCCEEDED(hr)) *id = value;
    return hr;
}

}  // namespace pf
