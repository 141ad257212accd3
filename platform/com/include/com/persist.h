// Persistence interfaces and the class factory.
#pragma once

#include <com/stream.h>

struct IPersist : IUnknown {
    static constexpr IID iid = MakeGuid("0000010c-0000-0000-c000-000000000046");
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;  // slot 3
};
inline constexpr IID IID_IPersist = IPersist::iid;

struct IPersistStream : IPersist {
    static constexpr IID iid = MakeGuid("00000109-0000-0000-c000-000000000046");
    // Both answers are success codes, so SUCCEEDED cannot tell them apart; compare with S_OK.
    virtual HRESULT IsDirty() = 0;                                   // slot 4: S_OK dirty, S_FALSE clean
    virtual HRESULT Load(IStream* stream) = 0;                       // slot 5
    // A true clearDirty asks the object to count as unmodified after the save; pass false when
    // writing a copy elsewhere.
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;      // slot 6
    virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;                 // slot 7
};
inline constexpr IID IID_IPersistStream = IPersistStream::iid;

struct IClassFactory : IUnknown {
    static constexpr IID iid = MakeGuid("00000001-0000-0000-c000-000000000046");
    // A non-null outer asks for aggregation; a class that does not support it answers
    // CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;  // slot 3
    virtual HRESULT LockServer(BOOL lock) = 0;                                       // slot 4
};
inline constexpr IID IID_IClassFactory = IClassFactory::iid;
