// The host objects an occurrence copy is placed with: the element order and
// region of a copied profile, the profile's elements, a feature's numbered
// parameters and the 2-D region records of the host's planar geometry.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include <cstdint>

// A 2-D region record: the data (count loops) and the count.
struct HostRegionLoop {
    std::int32_t id;
    std::uint8_t kind;  // the host's loop kind ('t', 's', ...)
    std::uint8_t reserved[3];
};
static_assert(sizeof(HostRegionLoop) == 8);
struct HostRegion2D {
    HostRegionLoop* data;
    std::int32_t count;
};
// The byte of a region's data that tells its kind.
inline constexpr int kRegionKindOffset = 4;

// The planar view of a profile: the order of its elements, its region and
// its cached state.
struct IJProfileGeometry : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e580");
    virtual HRESULT SetElementOrder(IUnknown* const* elements, int n) = 0;  // 3
    // A new region record (freed with GfFreeObject).
    virtual HRESULT GetRegion(HostRegion2D* region) = 0;        // 4
    virtual HRESULT SetRegion(const HostRegion2D* region) = 0;  // 5
    virtual HRESULT Invalidate(int code) = 0;                   // 6
};

// The elements of a profile in their order.
struct IJProfileElements : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e581");
    virtual HRESULT GetElementCount(int* n) = 0;                // 3
    // n elements, each with a reference added.
    virtual HRESULT GetElements(int n, IUnknown** elements) = 0;  // 4
};

// A feature's numbered parameters as value objects.
struct IJFeatureParameters : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e582");
    // The value object of a parameter (a reference added) and its value.
    virtual HRESULT GetParameter(int id, IUnknown** valueObject, double* value) = 0;  // 3
};

// The code a profile's cached state is invalidated with after a reversal.
inline constexpr int kProfileInvalidateCode = 0x12345678;
// The relation class of the relations that tie a placed plane or profile
// to its pattern.
inline constexpr CLSID CLSID_TieRelation = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e583");
