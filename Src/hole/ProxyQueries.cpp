// Circular edges and the thread side of a face proxy.
#include "hole/ProxyQueries.h"

#include "hole/HoleAttribute.h"

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Goes from a selection proxy to its kernel faces, then either lists the circular edges of each
// face or reads the first face's orientation. The edge listing uses two allocators, new[] for the
// face records and the kernel's for each edge list, so JMClearTopoProxyEdges has to release it. A
// failure part way leaves what was gathered in the output, which then needs clearing too.
constexpr const char* kSource = __FILE__;

HRESULT report(HRESULT hr, const char* message, int line, const char* function) {
    pf::ReportError(hr, message, kSource, line, function);
    return hr;
}

}  // namespace

extern "C" HRESULT JMGetEdgesOfTopoProxy(IUnknown* proxy, TopoProxyEdges* out) {
    constexpr const char* kFunction = "JMGetEdgesOfTopoProxy";
    if (!proxy || !out) return report(E_INVALIDARG, "null proxy or output", __LINE__, kFunction);
    *out = TopoProxyEdges{0, 0, nullptr};
    std::vector<int> entities;
    HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    if (FAILED(hr)) return report(hr, "the proxy's entities could not be asked", __LINE__, kFunction);
    if (entities.empty()) return S_OK;
    pf::EntityAskOwningBody(entities[0], &out->body);
    // The trailing () zeroes the records, so faces not reached before a failure hold a zero count
    // and a null list.
    out->faces = new (std::nothrow) TopoProxyFaceEdges[entities.size()]();
    if (!out->faces) return report(E_OUTOFMEMORY, "no memory for the face records", __LINE__, kFunction);
    // Set before the loop, so that clearing after a failure still visits each record already
    // filled.
    out->faceCount = static_cast<int>(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
        TopoProxyFaceEdges& record = out->faces[i];
        record.face = entities[i];
        std::vector<int> edges;
        if (pf::FaceAskEdges(entities[i], edges) != 0)
            return report(E_FAIL, "the face's edges could not be asked", __LINE__, kFunction);
        std::vector<int> circles;
        for (int edge : edges) {
            int curve = 0, curveClass = 0;
            if (QX_EDGE_ask_curve(edge, &curve, &curveClass) != 0)
                return report(E_FAIL, "an edge's curve could not be asked", __LINE__, kFunction);
            if (curveClass == GM_CLASS_circle) circles.push_back(edge);
        }
        // A face without circles keeps its empty record, so record i still belongs to entity i.
        if (circles.empty()) continue;
        void* block = nullptr;
        if (pf::MemoryAlloc(circles.size() * sizeof(int), &block) != 0 || !block)
            return report(E_OUTOFMEMORY, "no memory for the edges", __LINE__, kFunction);
        record.edges = static_cast<int*>(block);
        std::copy(circles.begin(), circles.end(), record.edges);
        record.edgeCount = static_cast<int>(circles.size());
    }
    return S_OK;
}

extern "C" int JMClearTopoProxyEdges(TopoProxyEdges* edges) {
    if (!edges) return report(E_INVALIDARG, "null record", __LINE__, "JMClearTopoProxyEdges");
    // The edge lists go first, because the array deleted next holds the only pointers to them.
    for (int i = 0; i < edges->faceCount && edges->faces; ++i) pf::MemoryFree(edges->faces[i].edges);
    // The reset that follows lets a second call on the same record find nothing to release.
    delete[] edges->faces;
    *edges = TopoProxyEdges{0, 0, nullptr};
    return 0;
}

extern "C" HRESULT JMGetThreadLocationFromProxy(IUnknown* proxy, int* orientationOut) {
    if (!orientationOut) return E_INVALIDARG;
    std::vector<int> entities;
    HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    int face = entities.empty() ? 0 : entities[0];
    int reversed = 0;
    // The output is written only once the flag has been read; a failure leaves it untouched.
    if (QXAskFaceReversedFlag(face, &reversed) != 0) return E_FAIL;
    *orientationOut = reversed ? 0 : 1;
    return hr;
}
