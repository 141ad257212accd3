// Byte streams and the in-memory stream.
#pragma once

#include <com/unknown.h>

#include <vector>

enum STREAM_SEEK : DWORD {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

struct IStream : IUnknown {
    static constexpr IID iid = MakeGuid("0000000c-0000-0000-c000-000000000046");
    // Reads up to cb bytes; *pcbRead (optional) gets the count read. Reading
    // at or past the end reads 0 bytes and succeeds (S_FALSE when short).
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;                            // slot 3
    // Writes cb bytes at the position, growing the stream as needed.
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;                  // slot 4
    // Moves the position; a negative resulting position is E_INVALIDARG (STG
    // semantics: seeking past the end is allowed, the gap reads as zeros once
    // written over).
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;           // slot 5
    virtual HRESULT SetSize(ULONGLONG newSize) = 0;                                          // slot 6
};
inline constexpr IID IID_IStream = IStream::iid;

// Creates a growable stream in memory, positioned at 0, holding a copy of
// `initial`.
ComPtr<IStream> CreateMemoryStream(const std::vector<BYTE>& initial = {});
// The whole contents of a stream made by CreateMemoryStream (empty for any
// other stream).
std::vector<BYTE> MemoryStreamContents(IStream* stream);
