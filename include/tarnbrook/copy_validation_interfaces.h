// The host objects a copy run brings along besides features, as the copy
// clean-up sees them: their class, what they are related to, their state
// word, their display and option values, the relations that compute them and
// the document-level collections they may have joined.
#pragma once

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdint>

// An enumerator of a relation's argument references. Each record's object
// comes with a reference added; the reader releases it.
struct IEnumArgumentRefs : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e500");
    // S_OK with one record per step (count 1); S_FALSE with *fetched 0 after the last.
    virtual HRESULT Next(ULONG count, JIDREF* refs, ULONG* fetched) = 0;  // 3
    virtual HRESULT Reset() = 0;                                          // 4
};

// The argument references of a relation: one per single argument or list
// element, in argument order, outputs included.
struct IJRelationReferences : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e501");
    virtual HRESULT EnumerateArguments(IEnumArgumentRefs** refs) = 0;  // 3
};

// The relation store's removal of one of its relations (the relation's
// references go with it).
struct IJRelationRemoval : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e502");
    virtual HRESULT RemoveRelation(IUnknown* relation) = 0;  // 3
};

// The objects an object is related to (the original of a copy among them
// when it relates to itself).
struct IJRelatedObjects : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e503");
    // E_NOTIMPL for an object that keeps no list.
    virtual HRESULT Enumerate(IEnumUnknown** related, int reserved) = 0;  // 3
};

// The state record of an object embedded in another.
struct HostEmbeddedState {
    std::uint32_t words[4];
};
static_assert(sizeof(HostEmbeddedState) == 16);
// Bit of the state record's third word that marks an object as a copy.
inline constexpr std::uint32_t kEmbeddedCopyBit = 0x10;
inline constexpr int kEmbeddedCopyWord = 2;

struct IJEmbeddedObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e504");
    virtual HRESULT GetState(HostEmbeddedState* state) = 0;        // 3
    virtual HRESULT SetState(const HostEmbeddedState* state) = 0;  // 4
};

// Interfaces tested for presence only.
struct IJPairedObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e505");
};
struct IJStyleData : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e506");
};
struct IJKeepOnDisconnect : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e507");
};
struct IJRefAxis : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e509");
};

// The result of a copied body feature, reset when the copy is cut loose.
struct IJResultReset : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50e");
    virtual HRESULT ResetResult() = 0;  // 3
};

// The option word of a coordinate system.
struct IJCsysOption : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50a");
    virtual HRESULT GetCsysOption(int* option) = 0;  // 3
    virtual HRESULT SetCsysOption(int option) = 0;   // 4
};

// The option pair of a value object.
struct IJValueOption : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50b");
    virtual HRESULT SetValueOption(int option, int value) = 0;  // 3
};

// Whether a style is in use (answered by style objects).
struct IJStyleUsage : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50c");
    virtual HRESULT IsUsed(int* used) = 0;  // 3
};

// The document-level collections a copied object may have joined: the four
// coordinate-system collections and the two document collections.
enum : int {
    HostCsysCollectionFirst = 0,   // first set, kind 1
    HostCsysCollectionSecond = 1,  // first set, kind 0
    HostCsysCollectionThird = 2,   // second set, kind 1
    HostCsysCollectionFourth = 3,  // second set, kind 0
    HostDocumentCollection = 4,
    HostDocumentCollection2 = 5,
    HostCollectionCount = 6,
};
struct IJDocumentCollections : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50d");
    // The collection (a feature context; a reference added), or S_FALSE
    // with null when the document has none of that kind.
    virtual HRESULT GetCollection(int which, IUnknown** collection) = 0;  // 3
};

// The interface id a tie relation's placeholder argument is referenced
// under; the clean-up of copies passes such references over.
inline constexpr IID IID_TieRelationPlaceholder = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e50f");

// Class ids of the objects a copy run may bring along.
// A style: kept while used, removed otherwise.
inline constexpr CLSID CLSID_HostStyle = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e540");
// Document-level objects that must never be copied.
inline constexpr CLSID CLSID_HostLineStyle = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e541");
inline constexpr CLSID CLSID_Host3DStyle = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e542");
inline constexpr CLSID CLSID_HostStyleManager = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e543");
inline constexpr CLSID CLSID_HostPartGraphicSupport = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e544");
inline constexpr CLSID CLSID_HostRefPlaneOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e545");
inline constexpr CLSID CLSID_HostLocalRefPlaneOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e546");
inline constexpr CLSID CLSID_HostGlobalRefPlaneOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e547");
inline constexpr CLSID CLSID_HostRefAxisOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e548");
inline constexpr CLSID CLSID_HostLocalRefAxisOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e549");
inline constexpr CLSID CLSID_HostGlobalRefAxisOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54a");
inline constexpr CLSID CLSID_HostPartDimensionsOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54b");
inline constexpr CLSID CLSID_HostPartExpressionsOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54c");
inline constexpr CLSID CLSID_HostSheetsOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54d");
inline constexpr CLSID CLSID_HostNameServer = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54e");
inline constexpr CLSID CLSID_HostNavigatorView = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e54f");
inline constexpr CLSID CLSID_HostNavigatorManager = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e550");
inline constexpr CLSID CLSID_HostPropertyTableOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e551");
inline constexpr CLSID CLSID_HostPropertyOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e552");
// Copies never removed for hanging off nothing: dimensions, annotations and
// variables of the copied features.
inline constexpr CLSID CLSID_HostDimension = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e560");
inline constexpr CLSID CLSID_HostAnnotation = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e561");
inline constexpr CLSID CLSID_HostVariable = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e562");
// Owners a reference plane may belong to (besides the local reference plane
// owner and the name server).
inline constexpr CLSID CLSID_HostSketchOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e570");
inline constexpr CLSID CLSID_HostCsysOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e571");
inline constexpr CLSID CLSID_HostLayoutOwner = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e572");
