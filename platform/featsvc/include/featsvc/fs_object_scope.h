// A bracket of the part services round a read of an object's data: the
// object is held while the scope is open.
#pragma once

#include <com/com.h>

extern "C" {
// Opens a scope on the object (a reference is held); the cookies identify
// it to FsEndObjectScope. E_POINTER for a null object or cookie.
HRESULT FsBeginObjectScope(IUnknown* object, int* cookie1, int* cookie2);
// Closes the scope the cookies name and releases the object; E_INVALIDARG
// for cookies of no open scope of the object.
HRESULT FsEndObjectScope(IUnknown* object, int* cookie1, int* cookie2);
// The number of scopes open in the process (for tests).
int FsOpenObjectScopeCount();
}
