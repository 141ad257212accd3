// The revolved construction surface: profiles spun about an axis, one way,
// symmetrically, or in two directions with angles of their own.
#pragma once

#include <tarnbrook/host_interfaces.h>

extern "C" HRESULT JMRevolvedSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough);
