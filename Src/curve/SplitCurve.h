// The split curve: the edges of a construction curve body (the primaries)
// split where splitting elements (edges, faces, reference planes, reference
// lines, points) meet them; the new vertices and edges are named by the
// primaries' and splitters' tokens and by the order of the positions along
// each primary from its reference end.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace curve {

// Kinds of splitting elements and of the references of a split curve.
enum SplitKind : unsigned char {
    kSplitNone = 0,
    kSplitEdges = 1,
    kSplitFaces = 2,
    kSplitPlane = 3,
    kSplitLine = 4,
    kSplitPoint = 5,
    kSplitVertices = 6,
};

// One meeting of a splitter (or a primary's end) with a position: 24 bytes.
struct SplitOccurrence {
    int kind;          // SplitKind (1 for a primary's end)
    int entity;        // the primary edge (ends), the splitting edge or face, or the splitter's naming id
    int order;         // the position's rank along the primary from its reference end
    int unused;
    double parameter;  // the position's parameter on the primary edge
};
static_assert(sizeof(SplitOccurrence) == 24);

struct SplitPosition {
    int type = 0;     // 1 an end of a primary edge, 0 a split position
    int vertex = 0;   // the end vertex, or the vertex imprinted there (0 until then)
    tagGPosition position{};
    int origin = 0;   // 1 found by splitters, 0 an end
    int primary = 0;  // the primary edge (0 for ends)
    std::vector<SplitOccurrence> occurrences;
    // The occurrence whose entity is the edge (null when none).
    const SplitOccurrence* OccurrenceOf(int edge) const;
};
using SplitPositionArray = std::vector<std::unique_ptr<SplitPosition>>;

// A primary edge that is closed or lacks a vertex.
struct RingEdgeEntry {
    int edge = 0;
    IUnknown* proxy = nullptr;  // the primary record's proxy (held by the record)
    int vertex = 0;             // its only vertex when both ends are one vertex
    int split = 0;
    // Read from the proxy's curve object on first use: where the ring's curve
    // starts (its reference end) and its parameter there.
    HostGeometryObject object{};
    bool objectRead = false;
    tagGPosition reference{};
    double referenceParameter = 0;
};

// The room a growable array of `size` elements takes next: an eighth more,
// at least 4 and at most 1024 more.
std::size_t SplitArrayGrowth(std::size_t size);

// The kind of an entity list: 6 vertices, 1 edges (or fins), 2 faces; 0 for
// mixed or other classes, an empty list or a failed query.
int ClassifyEntityList(const std::vector<int>& entities);

// One selected or splitting element.
struct SplitCurveReference {
    unsigned char kind = kSplitNone;
    int body = 0;
    std::vector<int> entities;
    ComPtr<IUnknown> feature;
    ComPtr<IUnknown> domain;
    ComPtr<IJTopoProxy> proxy;
    HostPlaneRecord plane{};
    HostLineRecord line{};
    tagGPosition point{1e30, 1e30, 1e30};
    int namingId = 0;
};

}  // namespace curve

extern "C" {
// The split curve feature's recompute (11 inputs).
HRESULT JMSplitCurveAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                              IUnknown** copy, void* pass);
}
