// Recompute functions of the patterns that copy whole features, and the
// small functions beside them.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include "pattern/PatternContainment.h"

extern "C" {
HRESULT JMSmartPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                               IUnknown** propertyCopy, void* spare);
HRESULT JMMirrorCopyFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                             IUnknown** propertyCopy, void* spare);
HRESULT JMUserDefinedPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* spare);
HRESULT JMGroupDummyFastPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* spare);
HRESULT JMDummyComputeFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                               IUnknown** propertyCopy, void* spare);
HRESULT JMRectPatternFunctionEx(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                IUnknown** propertyCopy, void* spare);
HRESULT JMRectPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                              IUnknown** propertyCopy, void* spare);
HRESULT JMCircPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                              IUnknown** propertyCopy, void* spare);
}

// ReNotifyModify on the object and, for a feature with a context, on every
// member below it.
HRESULT NotifyModifyTree(IUnknown* object);
// A mirror copy placed after a fast pattern: its anchor is computed by the
// fast pattern's function, or it has no anchor.
bool IsMirrorOfFastPattern(IUnknown* object);
