// The host's coordinate-system objects: the stored placement, the definition
// a coordinate system is built from, and its display flag.
#pragma once

#include <com/bstr.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

// Slots of an interface this library never calls.
#define TB_CURVE_RESERVED_SLOT(n) \
    virtual HRESULT Reserved##n() { return E_NOTIMPL; }

// The stored placement of a coordinate system.
struct IJCoordinateSystem : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e400");
    TB_CURVE_RESERVED_SLOT(3)
    // The stored placement; fails until one is stored.
    virtual HRESULT GetTransform(GTransform* transform) = 0;  // 4
    virtual HRESULT SetTransform(const GTransform* transform) = 0;  // 5
};

// What a coordinate system is built from.
struct IJCoordinateSystemDefinition : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e401");
    TB_CURVE_RESERVED_SLOT(3)
    TB_CURVE_RESERVED_SLOT(4)
    // A new BSTR of the name; the caller frees it.
    virtual HRESULT GetName(BSTR* name) = 0;  // 5
    TB_CURVE_RESERVED_SLOT(6)
    TB_CURVE_RESERVED_SLOT(7)
    TB_CURVE_RESERVED_SLOT(8)
    TB_CURVE_RESERVED_SLOT(9)
    TB_CURVE_RESERVED_SLOT(10)
    // The key-point object (a reference added; null when none). The six
    // leading arguments are reserved (null).
    virtual HRESULT GetKeyPoint(void* r1, void* r2, void* r3, void* r4, void* r5, void* r6,
                                IUnknown** keyPoint) = 0;  // 11
    TB_CURVE_RESERVED_SLOT(12)
    TB_CURVE_RESERVED_SLOT(13)
    TB_CURVE_RESERVED_SLOT(14)
    // The creation type (0 to 4).
    virtual HRESULT GetCreationType(double* type) = 0;  // 15
    TB_CURVE_RESERVED_SLOT(16)
    // The origin d, e, f (metres) and the rotation angles a, b, c (radians).
    virtual HRESULT GetPlacementValues(double* d, double* e, double* f, double* a, double* b, double* c,
                                       int reserved) = 0;  // 17
    // The reference coordinate system (a reference added; null when none).
    virtual HRESULT GetReference(IUnknown** reference) = 0;  // 18
    virtual HRESULT GetOrientationMode(int* mode, int reserved) = 0;  // 19
};

// The display flag of a coordinate system.
struct IJCoordinateSystems : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e402");
    virtual HRESULT SetVisible(int visible) = 0;  // 3
    virtual HRESULT GetVisible(int* visible) = 0;  // 4
};

// The coordinate systems of a document, counted and fetched by a one-based
// index.
struct IJCoordinateSystemCollection : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e403");
    TB_CURVE_RESERVED_SLOT(3)
    TB_CURVE_RESERVED_SLOT(4)
    virtual HRESULT GetCount(int* count) = 0;  // 5
    TB_CURVE_RESERVED_SLOT(6)
    // The item at a one-based VT_I4 index (a reference added);
    // E_INVALIDARG for another type or an index out of range.
    virtual HRESULT Item(VARIANT index, IUnknown** item) = 0;  // 7
};

// Further geometry a picked object can hand out: an arc by its record (its
// centre, axis and zero direction), or a curve or surface of the kernel by
// its tag.
struct IJArcGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e440");
    TB_CURVE_RESERVED_SLOT(3)
    TB_CURVE_RESERVED_SLOT(4)
    virtual HRESULT GetArcGeometry(HostArcRecord* arc) = 0;  // 5
};
struct IJCurveGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e441");
    TB_CURVE_RESERVED_SLOT(3)
    TB_CURVE_RESERVED_SLOT(4)
    virtual HRESULT GetCurve(int* curve) = 0;  // 5
};
struct IJSurfaceGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e442");
    TB_CURVE_RESERVED_SLOT(3)
    TB_CURVE_RESERVED_SLOT(4)
    virtual HRESULT GetSurface(int* surface) = 0;  // 5
};

// The class of the host's point objects (IJPersist operation 3): a keypoint
// that is no topology proxy must be one of them.
inline constexpr CLSID CLSID_JMHostPointObject = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e2f4");

// The point store of a curve by table: points of three doubles in table
// order.
struct IJTablePoints : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e450");
    // Replaces the points with *count points (none allowed).
    virtual HRESULT SetPoints(const double* points, int* count) = 0;  // 3
    // Copies every point into the caller's array (3 doubles per point).
    virtual HRESULT GetPoints(double* points) = 0;  // 4
    virtual HRESULT GetCount(int* count) = 0;  // 5
    // Point i (3 doubles); E_INVALIDARG outside 0 .. count - 1.
    virtual HRESULT GetPoint(int index, double* point) = 0;  // 6
};

// A link to a data file kept with the part.
struct IJOleLink : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e452");
    TB_CURVE_RESERVED_SLOT(3)
    // Where the linked object is placed (a link that places nothing answers
    // E_NOTIMPL).
    virtual HRESULT GetLinkTransform(GTransform* /*transform*/) { return E_NOTIMPL; }  // 4
    TB_CURVE_RESERVED_SLOT(5)
    // The link's source under the interface id (a reference added).
    virtual HRESULT GetSource(REFIID iid, void** source) = 0;  // 6
};

// The source of a link: the file it names.
struct IJOleLinkSource : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e453");
    // The file's path (UTF-8): up to capacity bytes with the closing zero;
    // *length the path's length without it. E_OUTOFMEMORY (nothing copied)
    // when the path does not fit.
    virtual HRESULT GetSourcePath(int capacity, char* path, int* length) = 0;  // 3
};

#undef TB_CURVE_RESERVED_SLOT
