// The loft-based construction surface: sections, guides and end conditions
// handed to the lofted features' common body, which lofts, names and posts.
#pragma once

#include <tarnbrook/host_interfaces.h>

extern "C" HRESULT QXUnisurfAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* passThrough);
