// The curves of one profile with the element ids its named wire carries, as
// the builders of swept and spun surfaces match body edges to profile
// elements.
#pragma once

#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <memory>
#include <vector>

namespace loft {

struct ProfileCurveChain {
    static constexpr int kInlineIds = 32;

    ProfileCurveChain() = default;
    ProfileCurveChain(const ProfileCurveChain&) = delete;
    ProfileCurveChain& operator=(const ProfileCurveChain&) = delete;

    // Number of profile elements.
    int count = 0;
    // One curve per element, in element order.
    std::vector<HostCurveRecord> curves;
    // The element ids: inline for up to kInlineIds elements, in an array of
    // the chain's own beyond.
    int inlineIds[kInlineIds] = {};
    std::unique_ptr<int[]> ownIds;
    int* ids = inlineIds;
};

// Reads the profile's elements and their ids. E_POINTER for a null argument,
// E_FAIL when the profile's curves or ids cannot be read or do not agree.
HRESULT LoadProfileCurveChain(IJProfile* profile, ProfileCurveChain* chain);
// A profile element moved by a transform: line ends, arc ends and centre.
void TransformCurveRecord(const GTransform& t, HostCurveRecord* curve);
void TransformProfileCurveChain(const GTransform& t, ProfileCurveChain* chain);

}  // namespace loft
