// The option records of skinning and lofting: the skin call's options with
// their initialiser, and the loft option record of sibling libraries
// (include/tarnbrook/loft_options.h).
#pragma once

#include <tarnbrook/loft_options.h>
#include <tarnbrook/loft_records.h>

// SkinOptions, the options of the skin call, are in loft_records.h.

// Writes the defaults of every field from i16 to i152 and returns options.
SkinOptions* JMInitSkinOptions(SkinOptions* options);
