// The core utility library.
#pragma once

#include <coreutil/classfactory.h>
#include <coreutil/collections.h>
#include <coreutil/diagnostics.h>
#include <coreutil/errors.h>
#include <coreutil/library.h>
#include <coreutil/regdebug.h>
#include <coreutil/stopwatch.h>
#include <coreutil/usertext.h>
