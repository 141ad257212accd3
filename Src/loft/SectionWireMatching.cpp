// Section wire matching: between two consecutive vertex maps every section
// must have as many edges, so that each lateral face of the loft runs
// between corresponding edges. The spans between the maps are walked on all
// sections, split by the wire-compatibility services, and every vertex the
// splitting made becomes a new map.
#include <new>

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftSectionMaps.h"
#include "loft/WireCompat.h"

namespace {

// One span: the fins (or edges) between the two maps' vertices on a slot's
// section, as a record the wire-compatibility services read and rewrite.
struct Span {
    int slot = 0;
    int from = 0, to = 0;
    QX_PROFILE_CVS cvs{0, nullptr, 1, 0, 0, 0};
};

struct Spans {
    std::vector<Span> items;
    ~Spans() {
        for (Span& s : items) pf::MemoryFree(s.cvs.curves);
    }
};

}  // namespace

HRESULT JMLoftCrossSections::MatchWireSpans(int* startMap, int* endMap, bool full, bool newMethod,
                                            std::vector<LoftVertexMap>* out) {
    if (count == 1 && singleSection) return S_OK;
    if (!startMap || !endMap || count < 1) return E_FAIL;
    const int n = MapSlots();
    auto sectionOf = [&](int slot) -> JMLoftCrossSection& { return sections[slot < count ? slot : 0]; };
    Spans spans;
    for (int j = 0; j < n; ++j) {
        JMLoftCrossSection& s = sectionOf(j);
        if (s.singlePeriodicEdge || s.pointSection) continue;
        if (openToClosed && (j == 0 || j == n - 1) && !s.closed) continue;
        Span span;
        span.slot = j;
        span.from = startMap[j];
        span.to = endMap[j];
        if (!span.from || !span.to) return E_FAIL;
        if (full || span.from != span.to) {
            const std::vector<int> steps = loft::WalkSection(s, span.from, span.to, nullptr);
            if (!steps.empty()) {
                void* block = nullptr;
                if (pf::MemoryAlloc(sizeof(int) * steps.size(), &block) || !block) return E_OUTOFMEMORY;
                std::copy(steps.begin(), steps.end(), static_cast<int*>(block));
                span.cvs.curves = static_cast<int*>(block);
                span.cvs.count = (int)steps.size();
            }
        }
        spans.items.push_back(span);
    }
    // runs of consecutive spans that are not empty
    size_t i = 0;
    while (i < spans.items.size()) {
        if (spans.items[i].cvs.count == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < spans.items.size() && spans.items[end].cvs.count > 0) ++end;
        const size_t runLength = end - i;
        if (runLength >= 2) {
            std::vector<QX_PROFILE_CVS> records;
            for (size_t k = i; k < end; ++k) records.push_back(spans.items[k].cvs);
            const HRESULT hr = newMethod ? JMMakeWiresCompatibleBothWays((int)runLength, records.data(), closed)
                                         : JMMakeWiresCompatible((int)runLength, records.data());
            // the services may have replaced the arrays
            for (size_t k = i; k < end; ++k) spans.items[k].cvs = records[k - i];
            if (FAILED(hr)) return hr;
        }
        const int c = spans.items[i].cvs.count;
        if (c > 1) {
            std::vector<LoftVertexMap> made((size_t)c - 1, LoftVertexMap((size_t)n, 0));
            for (size_t k = i; k < end; ++k) {
                Span& span = spans.items[k];
                JMLoftCrossSection& s = sectionOf(span.slot);
                loft::RechainOrderedEdges(s, span.cvs);
                std::vector<int> met;
                loft::WalkSection(s, span.from, span.to, &met);
                if (met.size() > (size_t)c - 1) met.resize((size_t)c - 1);
                if ((int)met.size() != c - 1) return E_FAIL;
                for (int m = 0; m < c - 1; ++m) made[(size_t)m][(size_t)span.slot] = met[(size_t)m];
            }
            if (out) out->insert(out->end(), made.begin(), made.end());
        }
        i = end;
    }
    return S_OK;
}

HRESULT JMLoftCrossSections::MatchSectionWires(bool newMethod) {
    if (vertexMaps.empty() || vertexMaps.front().empty()) return E_FAIL;
    if (vertexMaps.size() == 1) {
        LoftVertexMap only = vertexMaps.front();
        std::vector<LoftVertexMap> made;
        const HRESULT hr = MatchWireSpans(only.data(), only.data(), true, newMethod, &made);
        vertexMaps.insert(vertexMaps.end(), made.begin(), made.end());
        return hr;
    }
    // each consecutive pair in list order, the new maps between them
    size_t p = 0;
    while (p + 1 < vertexMaps.size()) {
        LoftVertexMap a = vertexMaps[p], b = vertexMaps[p + 1];
        if (a.empty() || b.empty()) return E_FAIL;
        std::vector<LoftVertexMap> made;
        const HRESULT hr = MatchWireSpans(a.data(), b.data(), false, newMethod, &made);
        vertexMaps.insert(vertexMaps.begin() + (std::ptrdiff_t)p + 1, made.begin(), made.end());
        if (FAILED(hr)) return hr;
        p += made.size() + 1;
    }
    // and from the last back to the first
    LoftVertexMap last = vertexMaps.back(), first = vertexMaps.front();
    std::vector<LoftVertexMap> made;
    const HRESULT hr = MatchWireSpans(last.data(), first.data(), false, newMethod, &made);
    vertexMaps.insert(vertexMaps.end(), made.begin(), made.end());
    return hr;
}
