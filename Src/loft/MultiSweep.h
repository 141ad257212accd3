// The kernel multi-sweep route of the multi-section sweep: the kernel's
// sweep option record filled from the feature's alignment code, option
// values and direction line, handed with the feature's inputs to the common
// function of the lofted features.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/records.h>

// Alignment codes of the multi-section sweep and their kernel tokens.
enum {
    kAlignmentCode126 = 126,  // 21561
    kAlignmentCode127 = 127,  // 21560, also the default
    kAlignmentCode195 = 195,  // 21562: single-edge paths and guides
    kAlignmentCode196 = 196,  // 21563
};

extern "C" {
// Fills the sweep options and calls the lofted features' common function;
// until that function is part of the library the route answers E_NOTIMPL.
HRESULT JMVornakMultiSweep(JIDREF* input1, JIDREF* input2, int pathCount, JIDREF* paths, int sectionCount,
                           JIDREF* sections, int furtherCount, JIDREF* further, int alignmentCode, JIDREF* firstOption,
                           JIDREF* secondOption, JIDREF* directionLine, int booleanOperation, JIDREF* passThrough,
                           IUnknown* output);
}

namespace loft {

// The sweep option record (version 6) as the route fills it.
HRESULT FillMultiSweepOptions(int alignmentCode, JIDREF* firstOption, JIDREF* secondOption, JIDREF* directionLine,
                              GM_BODY_sweep_o6_t* options);
// The double value of a numeric input.
HRESULT QXGetDoubleValueFromLPJIDREF(JIDREF* input, double* value);

}  // namespace loft
