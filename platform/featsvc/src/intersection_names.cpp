// Names of the edges of an intersection wire (FsComputeIntersectionInput).
#include <featsvc/fs_intersection.h>

#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace {

constexpr int kSourceFace = 1;
constexpr int kSourcePlane = 2;
constexpr int kStartVertexRole = -2;
constexpr int kEndVertexRole = -3;
// The key holds four little-endian ints: two source ids, the index and the
// role (0 for the edge).
constexpr int kIntersectionKeyInts = 4;

// The id a source contributes to the key; false for a face without a name.
bool IntersectionSourceId(int kind, int source, int* id) {
    if (kind == kSourcePlane) {
        *id = source;
        return true;
    }
    if (kind != kSourceFace) return false;
    int ids[1] = {NmNoNameId};
    int count = 0;
    NmAskNameIds(source, ids, 1, 1, nullptr, &count);
    if (count < 1 || ids[0] == NmNoNameId) return false;
    *id = ids[0];
    return true;
}

HRESULT NameIntersectionEntity(IUnknown* part, int entity, int featureId,
                                const std::int32_t (&ints)[kIntersectionKeyInts]) {
    unsigned char key[4 * kIntersectionKeyInts];
    for (int w = 0; w < kIntersectionKeyInts; ++w)
        for (int b = 0; b < 4; ++b)
            key[4 * w + b] = static_cast<unsigned char>(static_cast<std::uint32_t>(ints[w]) >> (8 * b));
    const GUID none{};
    // An edge takes only this name; a vertex shared by two edges keeps both.
    if (ints[kIntersectionKeyInts - 1] == 0) NmRemoveNames(entity, 1);
    return NmCreateBoundName(part, entity, FS_INTERSECTION_BIND_FUNCTION, none, featureId, sizeof key, key, 1, 0);
}

}  // namespace

extern "C" HRESULT FsComputeIntersectionInput(int count, const FsIntersectionEdgeInput* edges, IUnknown* part,
                                              int featureId, IUnknown* /*feature*/) {
    if (count < 0 || (count > 0 && !edges)) return E_INVALIDARG;
    std::map<std::tuple<int, int, int, int>, int> perPair;
    for (int i = 0; i < count; ++i) {
        const FsIntersectionEdgeInput& e = edges[i];
        if (!e.edge) continue;
        int id1 = 0, id2 = 0;
        if (!IntersectionSourceId(e.kind1, e.source1, &id1) || !IntersectionSourceId(e.kind2, e.source2, &id2))
            return E_FAIL;
        const int counted = ++perPair[{e.kind1, e.source1, e.kind2, e.source2}];
        const int index = e.index > 0 ? e.index : counted;
        HRESULT hr = NameIntersectionEntity(part, e.edge, featureId, {id1, id2, index, 0});
        if (FAILED(hr)) return hr;
        int vertices[2] = {0, 0};
        if (GM_EDGE_ask_vertices(e.edge, vertices) != GM_ERR_OK || !vertices[0] || !vertices[1]) continue;
        hr = NameIntersectionEntity(part, vertices[0], featureId, {id1, id2, index, kStartVertexRole});
        if (SUCCEEDED(hr)) hr = NameIntersectionEntity(part, vertices[1], featureId, {id1, id2, index, kEndVertexRole});
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
