// The facade's call for faces that share one bound name (kept apart from
// PlatformNaming.h, which nearly every source includes).
#pragma once

#include <com/com.h>

namespace pf {

HRESULT QualifySharedBoundNames(int body, int featureId);  // NmQualifySharedBoundNames

}  // namespace pf
