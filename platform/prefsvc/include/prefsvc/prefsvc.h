// Preferences library: where the host keeps the files the library reads.
#pragma once

#include <com/hresult.h>

#include <string>

// The locations of the thread table files.
//
// GetHoleSizeFile: the absolute path in TARNBROOK_HOLE_SIZE_FILE, or, when
// that is unset or empty, the hole-size file installed with the package
// (share/tarnbrook/thread-tables/hole-sizes.txt beside the library's lib
// directory). GetPipeThreadsFile: the absolute path in
// TARNBROOK_PIPE_THREADS_FILE, or no file (S_OK with a null path).
//
// Each returns S_OK and a path allocated with new[] (the caller deletes it
// with delete[]) or a null path when there is no file; a relative path in the
// environment is refused with a report and E_INVALIDARG (null path); a null
// out pointer is E_POINTER. The environment is read on every call.
class JKelPrefsFileLocations {
public:
    JKelPrefsFileLocations();
    ~JKelPrefsFileLocations();
    HRESULT GetHoleSizeFile(char** path);
    HRESULT GetPipeThreadsFile(char** path);
};

// The installed default hole-size file (empty when the library's own path
// cannot be found).
const char* JPrefsDefaultHoleSizeFile();

// The part's properties the host keeps as preferences: the material of the
// part (its name, as the material bend tables know it).
class JKelPrefsPartProperties {
public:
    // S_OK with the material, S_FALSE with an empty name when none is set.
    HRESULT GetMaterialType(std::string* material) const;
    // The host sets the material of the part being edited.
    static void SetMaterialType(const std::string& material);
};

// The copy-face colour preference: whether faces copied into construction
// sheets take their sources' colours and other properties with them (on by
// default). The host sets it.
class JKelPrefsColorManager {
public:
    // S_OK with 1 (on) or 0; E_POINTER for a null out pointer.
    HRESULT GetCopyFaceColors(int* on) const;
    static void SetCopyFaceColors(int on);
};
