// The platform facade: every call the library makes of the platform goes
// through these headers (namespace pf).
#pragma once

#include "frame/PlatformGeometry.h"
#include "frame/PlatformServices.h"
