// Part services of the copy clean-up: messages to the feature error log,
// style use, the document-level collections a copy may have joined, the
// validity of an object and the owner test of reference planes.
#pragma once

#include <com/com.h>

extern "C" {

// Reports a message under a title with a code to the feature error log (one
// log entry: the message, the title as its function, the code). The int the
// last argument points to is the caller's reply word; it is left as given.
// E_INVALIDARG for a null message or title.
HRESULT FsReportFeatureMessage(const char* message, const char* title, int code, int* reply);

// Whether a style object is in use (*used 1) or not (0). E_POINTER for null
// arguments; E_NOINTERFACE for an object that is no style.
HRESULT HIsStyleBeingUsed(IUnknown* style, int* used);

// The coordinate-system collections of the object's document: the first set
// (FsGetCsysCollection) or the second (FsGetCsysCollection2), kind 1 or 0,
// queried for iid. S_FALSE with null when the document has no such
// collection; E_FAIL when the object has no document.
HRESULT FsGetCsysCollection(int kind, IUnknown* object, REFIID iid, void** collection);
HRESULT FsGetCsysCollection2(int kind, IUnknown* object, REFIID iid, void** collection);
// The two document collections of the object's document, as above.
HRESULT FsGetDocumentCollection(IUnknown* object, REFIID iid, void** collection);
HRESULT FsGetDocumentCollection2(IUnknown* object, REFIID iid, void** collection);

// S_OK for an object that still stands (not deleted); E_POINTER for null,
// E_FAIL for a deleted object.
HRESULT FsValidateObject(IUnknown* object);

// *related := 1 when the plane's immediate container is of one of the n
// classes, else 0. E_POINTER for a null plane or result; E_INVALIDARG for
// n < 0 or a null class list with n > 0.
HRESULT FsCreateRelatedObject(IUnknown* plane, int reserved, int* related, const CLSID* classes, int n,
                              int reserved2, int reserved3, int reserved4);

// A feature's parameter `id`: its value object (a reference added) and its
// value. E_POINTER for null arguments; E_NOINTERFACE for an object without
// numbered parameters.
HRESULT FsGetFeatureParameter(IUnknown* feature, int id, IUnknown** valueObject, double* value);

}  // extern "C"
