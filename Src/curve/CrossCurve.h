// The cross curve: the 3-D curve in which the sheets two sets of profiles
// sweep along their planes' normals meet.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <utility>
#include <vector>

namespace curve {

// One profile of a set: the profile object and its named wire body (deleted
// with the element).
struct CrossCurveProfile {
    CrossCurveProfile() = default;
    CrossCurveProfile(const CrossCurveProfile&) = delete;
    CrossCurveProfile& operator=(const CrossCurveProfile&) = delete;
    CrossCurveProfile(CrossCurveProfile&& other) noexcept
        : profile(std::move(other.profile)), wire(std::exchange(other.wire, 0)) {}
    CrossCurveProfile& operator=(CrossCurveProfile&&) = delete;
    ~CrossCurveProfile();

    ComPtr<IUnknown> profile;
    int wire = 0;
};

struct CrossCurveProfileSets {
    std::vector<CrossCurveProfile> set1;
    std::vector<CrossCurveProfile> set2;
};

// The worker: the swept sheets of both sets intersected face by face into
// one named wire. 0 (with *warning 387 and no body when the sheets do not
// meet), a kernel error, 901, 3 (a plane that cannot be read, a face of no
// map) or 12 (a name that cannot be given).
int JMMakeCrossCurve(CrossCurveProfileSets& sets, int featureId, IUnknown* part, int* body, int* warning,
                     TAG_LIST* excluded, int version);

}  // namespace curve

extern "C" {
// The cross curve feature's recompute (5 inputs).
HRESULT JMCrossCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                              IUnknown** copy, void* pass);
}
