// The whole kernel layer.
#pragma once

#include "gmkernel/gm_types.h"
#include "gmkernel/gm_session.h"
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_topol.h"
#if __has_include("gmkernel/gm_geom.h")
#include "gmkernel/gm_geom.h"
#endif
#include "gmkernel/gm_loft.h"
#include "gmkernel/gm_trace.h"
