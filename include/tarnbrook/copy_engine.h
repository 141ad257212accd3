// The relationship engine's copy engine as the feature library and the host
// see it: the map of originals to copies (the object copier), the objects
// that know how to be copied, the objects a copy can be moved with, and the
// collector that takes unwanted objects during a recompute.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

// Flags of a copier entry: the substitute stands as the copy of an object
// related to the document (or re-used from an earlier copy).
enum : unsigned {
    ReCopyMapPlain = 0,
    ReCopyMapSubstitute = 0x2080,
};

// The map of one copy run: original -> copy (the original itself when it is
// never copied, null when it is left out, another object when that object
// stands as the copy).
struct IJObjectCopier : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e420");
    // Sets the entry of an original before a run.
    virtual HRESULT MapObject(IUnknown* original, IUnknown* substitute, unsigned flags) = 0;  // 3
    // The copy of an original (a reference added): S_OK with the copy (which
    // may be the original or null for a left-out object), S_FALSE with null
    // when the original is not in the map.
    virtual HRESULT LookupCopy(IUnknown* original, IUnknown** copy) = 0;  // 4
    // The pairs in the order they were entered (references added); S_FALSE
    // with nulls after the last.
    virtual HRESULT First(IUnknown** original, IUnknown** copy, unsigned* flags) = 0;  // 5
    virtual HRESULT Next(IUnknown** original, IUnknown** copy, unsigned* flags) = 0;   // 6
    // The copy of an object as the map says; an object not in the map is
    // copied (IJCopyableObject) and entered, or, when it cannot be copied,
    // stands for itself. S_OK with the copy (a reference added; null for a
    // left-out object).
    virtual HRESULT CopyThrough(IUnknown* original, IUnknown** copy) = 0;  // 7
};

// An object the copy engine can copy: MakeCopy makes a bare object of the
// same class in the same document; TakeStateOf gives an object (a fresh copy
// or a substitute, which keeps its identity and naming id) the original's
// state, with every object the original refers to passed through the copier.
struct IJCopyableObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e421");
    virtual HRESULT MakeCopy(IUnknown** copy) = 0;                                      // 3
    virtual HRESULT TakeStateOf(IUnknown* original, IJObjectCopier* copier) = 0;        // 4
};

// Geometry that a placed copy moves with (planes, profiles, axes).
struct IJTransformable : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e422");
    virtual HRESULT Transform(const GTransform* transform) = 0;  // 3
};

// Takes objects a recompute no longer wants; the host deletes them after the
// recompute (an output interface answers it during regeneration).
struct IJObjectCollector : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e423");
    virtual HRESULT Collect(IUnknown* object) = 0;  // 3
};

// An object the engine can delete: it drops what it refers to and leaves the
// document's history.
struct IJDeletableObject : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e424");
    virtual HRESULT DeleteObject() = 0;  // 3
    virtual HRESULT IsDeleted(int* deleted) = 0;  // 4
};

// Class ids: the object copier and the occurrence group.
inline constexpr CLSID CLSID_ObjectCopier = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e430");
inline constexpr CLSID CLSID_OccurrenceGroup = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e431");
