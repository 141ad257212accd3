// The mid surface of a sheet-metal part: the faces of one side of the
// sheet-metal solid copied into a sheet and offset into the sheet by a
// fraction of its thickness.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include <vector>

// From the body owner back through the objects before it, the first whose
// body is a sheet-metal solid; the owner's bodies are left in the list (an
// empty list when the owner has none). A failure of the owner is returned.
HRESULT JMFindSheetMetalSolidBody(IUnknown* bodyOwner, std::vector<int>& bodies);

extern "C" HRESULT JMMidSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
