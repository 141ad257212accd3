// The parts of a document.
#include <featsvc/featsvc.h>

#include <tarnbrook/host_interfaces.h>

extern "C" HRESULT FsEnumDocumentParts(IUnknown* document, IEnumUnknown** parts) {
    if (!parts) return E_POINTER;
    *parts = nullptr;
    if (!document) return E_POINTER;
    ComPtr<IJDocument> d = ComQuery<IJDocument>(document);
    if (!d) return E_NOINTERFACE;
    HRESULT hr = d->EnumParts(parts);
    // Success without an enumerator becomes E_FAIL, so callers may use parts after any success
    // code; other codes pass through unchanged.
    if (SUCCEEDED(hr) && !*parts) return E_FAIL;
    return hr;
}
