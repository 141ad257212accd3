// Run-time linking of shared libraries.
#pragma once

#include <coreutil/usertext.h>

// Loads a shared library. Only absolute paths are accepted: a relative path
// or a bare name (which the loader would search for) is refused with null
// and an error report. The handle is released with JFreeLibrary.
HMODULE JLoadLibrary(const char* absolutePath);
// Releases a handle from JLoadLibrary or JGetModuleHandle, or the locale
// resource handle (which is not a loaded library and is ignored). Returns
// TRUE on success; null is FALSE.
BOOL JFreeLibrary(HMODULE module);
// A library that is already loaded, by absolute path or by its file name as
// loaded (its soname); never loads one. Release the handle with JFreeLibrary.
HMODULE JGetModuleHandle(const char* name);
// The address of an exported symbol, or null.
void* JGetProcAddress(HMODULE module, const char* symbol);
