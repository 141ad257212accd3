// The recompute functions of the projected curve and the intersection point.
#pragma once

#include <tarnbrook/host_interfaces.h>

extern "C" {
HRESULT JMProjectCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                IUnknown** propertyCopy, void* passThrough);
}

extern "C" {
HRESULT JMIntersectPointAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough);
}
