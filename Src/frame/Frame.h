// Everything the library frame offers the features, in one include.
#pragma once

#include "frame/ComServer.h"
#include "frame/DebugReport.h"
#include "frame/FaceReplace.h"
#include "frame/FaceToEdgeMap.h"
#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "frame/PropertyCopy.h"
#include "frame/RawVector.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "frame/Vectors.h"
