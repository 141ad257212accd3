// Chains of tangent-continuous edges: the direction in which each edge
// leaves a shared vertex, compared across the vertex.

#include <cmath>
#include <cstring>
#include <vector>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_topol.h"
#include "gmkernel/gm_wire.h"

namespace {

// Grows a set of edges outward from one starting edge, using the result list itself as the work
// queue. Each queued edge is compared at both its vertices with the other edges there, and those
// that continue it smoothly join the queue. The angle is judged joint by joint, so small turns may
// add up along the chain, and several edges at one vertex may all qualify.
struct Leaving {
    bool ok = false;
    double d[3] = {0, 0, 0};
};

// The unit direction in which the edge leaves its start (its start tangent)
// or its end (the reversed end tangent).
Leaving leavingDirection(int edge, bool fromStart) {
    GM_vector_t s{}, st{}, e{}, et{};
    Leaving out;
    if (GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et) != GM_ERR_OK) return out;
    const GM_vector_t& t = fromStart ? st : et;
    const double sign = fromStart ? 1.0 : -1.0;
    const double len = std::sqrt(t.coord[0] * t.coord[0] + t.coord[1] * t.coord[1] + t.coord[2] * t.coord[2]);
    // Written as a negated comparison so that a NaN length is turned away along with a near-zero
    // one, before the division.
    if (!(len > 1e-12)) return out;
    for (int k = 0; k < 3; ++k) out.d[k] = sign * t.coord[k] / len;
    out.ok = true;
    return out;
}

// The ends of the edge at which it meets the vertex: start, end or both.
void endsAt(int edge, int vertex, bool* atStart, bool* atEnd) {
    GM_tag_t v[2] = {0, 0};
    *atStart = *atEnd = false;
    if (GM_EDGE_ask_vertices(edge, v) != GM_ERR_OK) return;
    *atStart = v[0] == vertex;
    *atEnd = v[1] == vertex;
}

}  // namespace

extern "C" int GM_EDGE_find_g1_edges(GM_tag_t edge, double angular_tolerance, int* n_edges, GM_tag_t** edges) {
    if (!n_edges || !edges) return GM_ERR_bad_argument;
    *n_edges = 0;
    *edges = nullptr;
    // Between 0 and pi the cosine only falls, so comparing cosines below is the same as comparing
    // angles.
    if (!std::isfinite(angular_tolerance) || angular_tolerance < 0 || angular_tolerance > M_PI)
        return GM_ERR_bad_argument;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(edge, &cls)) return err;
    if (cls != GM_CLASS_edge) return GM_ERR_wrong_class;
    const double cosLimit = std::cos(angular_tolerance);
    std::vector<int> chain{edge};
    // Indexed because the body appends to chain, which may reallocate and would invalidate
    // iterators.
    for (size_t next = 0; next < chain.size(); ++next) {
        const int current = chain[next];
        GM_tag_t ends[2] = {0, 0};
        if (int err = GM_EDGE_ask_vertices(current, ends)) return err;
        for (int side = 0; side < 2; ++side) {
            const int vertex = ends[side];
            if (!vertex) continue;  // a ring edge has no neighbours
            const Leaving own = leavingDirection(current, side == 0);
            if (!own.ok) continue;
            int n = 0;
            GM_tag_t* around = nullptr;
            if (int err = GM_VERTEX_ask_edges(vertex, &n, &around)) return err;
            for (int k = 0; k < n; ++k) {
                const int other = around[k];
                if (other == current) continue;
                bool known = false;
                // Admitting an edge only once is what ends the loop when the chain closes on
                // itself.
                for (int c : chain) known = known || c == other;
                if (known) continue;
                bool atStart = false, atEnd = false;
                endsAt(other, vertex, &atStart, &atEnd);
                // A closed edge can meet the vertex at both ends, so either may match; the break
                // keeps it from being added twice.
                for (int end = 0; end < 2; ++end) {
                    if (!(end == 0 ? atStart : atEnd)) continue;
                    const Leaving l = leavingDirection(other, end == 0);
                    if (!l.ok) continue;
                    // Both directions point away from the vertex, so a straight continuation gives
                    // opposite vectors: (-1,0,0) and (1,0,0) yield c = 1. The 1e-15 slack absorbs
                    // rounding when the tolerance is 0 and cosLimit is 1.
                    const double c = -(own.d[0] * l.d[0] + own.d[1] * l.d[1] + own.d[2] * l.d[2]);
                    if (c >= cosLimit - 1e-15) {
                        chain.push_back(other);
                        break;
                    }
                }
            }
            GM_MEMORY_free(around);
        }
    }
    // The chain holds at least the starting edge, so the size is never zero. The outputs stay 0
    // and null until the copy is complete.
    void* block = nullptr;
    if (int err = GM_MEMORY_alloc(sizeof(GM_tag_t) * chain.size(), &block)) return err;
    std::memcpy(block, chain.data(), sizeof(GM_tag_t) * chain.size());
    *n_edges = (int)chain.size();
    *edges = static_cast<GM_tag_t*>(block);
    return GM_ERR_OK;
}
