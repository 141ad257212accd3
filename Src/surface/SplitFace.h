// The split face: faces of a body split along the curves of tools (faces,
// edges and vertices of other bodies, or reference planes), the new edges
// named and kept from being merged away.
#pragma once

#include <tarnbrook/host_interfaces.h>

extern "C" HRESULT JMSplitFaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* passThrough);
