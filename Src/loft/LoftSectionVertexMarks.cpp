// The loft vertex marks of the section wires, which the lofted surface and
// the lofted features both give their sections before the loft.
#include "loft/LoftSectionVertexMarks.h"

#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftVertexAttributes.h"

namespace loft {
namespace {

int toggledCode(int code) { return code == kLoftVertexLeaving ? kLoftVertexArriving : kLoftVertexLeaving; }

// The edge of the vertex other than the given one, 0 when none.
int otherEdgeAt(int vertex, int edge) {
    std::vector<int> edges;
    if (pf::VertexAskEdges(vertex, edges)) return 0;
    for (int e : edges)
        if (e != edge) return e;
    return 0;
}

}  // namespace

// Every vertex of every section wire carries the edges it leaves (4) and
// arrives by (5), walking from the wire's start; vertices already marked
// keep their marks and steer the walk.
HRESULT MarkLoftedSurfaceSectionVertices(JMLoftCrossSections& set) {
    constexpr int kCapacity = 10;
    for (long i = 0; i < set.GetCount(); ++i) {
        JMLoftCrossSection* s = set[i];
        if (!s || s->pointSection) continue;
        const int body = s->GetWorkingBody();
        int open = 0, start = 0, end = 0;
        if (JMOpenWire(body, &open, &start, &end)) return E_FAIL;
        int firstEdge = 0;
        if (pf::BodyAskFirstEdge(body, &firstEdge) || !firstEdge) return E_FAIL;
        int edges[kCapacity], codes[kCapacity];
        // On a closed wire the first edge's two vertices serve as start and end, so the walk
        // leaves by the other edge and reaches end last. A loop of one edge has start equal to end
        // and is left alone once it is marked.
        if (!open) {
            int ends[2] = {0, 0};
            if (pf::EdgeAskVertices(firstEdge, ends)) return E_FAIL;
            start = ends[0];
            end = ends[1];
            int count = kCapacity;
            if (start == end && SUCCEEDED(GetLoftVertexAttributes(start, &count, edges, codes)) && count > 0)
                continue;
        }
        if (!start) return E_FAIL;
        // count goes in as the capacity of the arrays and comes back as the number of marks, so it
        // is set again before each call.
        int count = kCapacity;
        if (FAILED(GetLoftVertexAttributes(start, &count, edges, codes))) return E_FAIL;
        int edge = 0, code = 0;
        if (count > 0) {
            edge = edges[0];
            code = codes[0];
        } else {
            std::vector<int> at;
            // With more than two edges at the start the way onward would be ambiguous, so such a
            // wire fails.
            if (pf::VertexAskEdges(start, at) || at.empty() || at.size() > 2) return E_FAIL;
            int endCount = kCapacity;
            if (end && FAILED(GetLoftVertexAttributes(end, &endCount, edges, codes))) return E_FAIL;
            // A leaving mark already at the end means the wire runs from end to start: the start
            // then gets the arriving code, and the codes set along the walk swap with it.
            code = end && endCount > 0 && codes[0] == kLoftVertexLeaving ? kLoftVertexArriving : kLoftVertexLeaving;
            edge = at[0] == firstEdge && at.size() > 1 ? at[1] : at[0];
            if (FAILED(SetLoftVertexAttribute(start, edge, code))) return E_FAIL;
        }
        std::vector<int> all;
        if (pf::BodyAskEdges(body, all)) return E_FAIL;
        int current = start;
        // The step limit ends the walk when existing marks would lead it round in circles.
        for (size_t step = 0; step <= all.size(); ++step) {
            int ends[2] = {0, 0};
            if (pf::EdgeAskVertices(edge, ends)) return E_FAIL;
            const int other = ends[0] == current ? ends[1] : ends[0];
            if (!other) break;
            count = kCapacity;
            if (FAILED(GetLoftVertexAttributes(other, &count, edges, codes))) return E_FAIL;
            if (count > 0) {
                int k = 0;
                while (k < count && edges[k] == edge) ++k;
                // Existing marks are followed, not rewritten: the first marked edge other than the
                // one just walked leads on, and its code replaces the running one.
                if (k == count || other == end) break;
                edge = edges[k];
                code = codes[k];
            } else {
                // Leaving the last vertex with 4, the edge gets 5 here and the next edge 4 again;
                // a walk begun with 5 gives 4 and then 5.
                const int arriving = toggledCode(code);
                if (FAILED(SetLoftVertexAttribute(other, edge, arriving))) return E_FAIL;
                const int next = otherEdgeAt(other, edge);
                if (!next) break;
                code = toggledCode(arriving);
                if (FAILED(SetLoftVertexAttribute(other, next, code))) return E_FAIL;
                if (other == end) break;
                edge = next;
            }
            current = other;
        }
    }
    return S_OK;
}

}  // namespace loft
