// What the hole and thread commands ask of a face proxy: its circular edges
// and on which side of the face the material lies.
#pragma once

#include <com/com.h>

// The circular edges of each face of a proxy. Filled by
// JMGetEdgesOfTopoProxy, emptied by JMClearTopoProxyEdges.
struct TopoProxyFaceEdges {
    int face;
    int edgeCount;
    int* edges;        // kernel allocation
};
struct TopoProxyEdges {
    int body;
    int faceCount;
    TopoProxyFaceEdges* faces;   // new[]
};

extern "C" HRESULT JMGetEdgesOfTopoProxy(IUnknown* proxy, TopoProxyEdges* out);
extern "C" int JMClearTopoProxyEdges(TopoProxyEdges* edges);
// *orientationOut = 1 when the proxy's first face runs with its surface
// (material inside, as on a shaft), 0 otherwise.
extern "C" HRESULT JMGetThreadLocationFromProxy(IUnknown* proxy, int* orientationOut);
