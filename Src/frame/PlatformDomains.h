// The parent domain of a selection (part of the platform facade, see
// frame/Platform.h).
#pragma once

#include <com/com.h>

namespace pf {

// FsGetObjectDomain: the parent domain of a selection: a sketch's selection
// answers the sketch, model topology the domain of the feature owning it (a
// reference the caller releases).
HRESULT GetObjectDomain(IUnknown* object, IUnknown** domain);

}  // namespace pf
