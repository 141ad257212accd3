// The facade's calls for body features: a body's flags and a feature's bodies.
#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <namingsvc/nm_body_feature.h>

#include "frame/InputGuards.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"

namespace pf {

static_assert(kBodyFlagConstruction == NmBodyFlagConstruction);

HRESULT AskBodyFlags(IUnknown* domain, int body, int* flags) { return NmAskBodyFlags(domain, body, flags); }

HRESULT GetPartBodies(IUnknown* feature, std::vector<int>& bodies) {
    TAG_LIST list;
    const HRESULT hr = FsGetPartBodies(feature, &list);
    bodies = TagsOf(list);
    return RefuseForeignEntities(bodies, hr, "FsGetPartBodies");
}

}  // namespace pf
