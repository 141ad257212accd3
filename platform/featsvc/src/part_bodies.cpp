// The bodies of a body feature.
#include <featsvc/featsvc.h>

#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

namespace {

// The bodies a feature left in the part.
constexpr int kPartBodiesKind = 4;

}  // namespace

extern "C" HRESULT FsGetPartBodies(IUnknown* feature, TAG_LIST* bodies) {
    if (!feature || !bodies) return E_POINTER;
    ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(feature);
    if (!owner) return E_NOINTERFACE;
    return owner->GetBodies(kPartBodiesKind, bodies);
}
