// Basic types the extrusion code shares with the platform libraries: COM-lite,
// the recompute input records, the shared codes and the math library's value
// types.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/records.h>
