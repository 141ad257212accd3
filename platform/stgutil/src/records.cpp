// Geometry records of kernel entities.

#include <stgutil/stgutil.h>

#include <geomcore/gc_objects.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_topol.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

struct BCurveData {
    GM_BCURVE_sf_t sf{};
    ~BCurveData() {
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot_mult);
        GM_MEMORY_free(sf.knot);
    }
};

// The B-curve record (GcRecordBCurve) of a kernel B-curve.
int recordOfBCurve(int bcurve, GcGeometryHandle* record) {
    BCurveData data;
    if (int err = GM_BCURVE_ask(bcurve, &data.sf)) return err;
    const GM_BCURVE_sf_t& sf = data.sf;
    if (sf.is_periodic || (sf.vertex_dim != 3 && sf.vertex_dim != 4)) return GM_ERR_general;
    GcBCurveRecord* r = GcAllocBCurveRecord(sf.degree, sf.n_vertices);
    if (!r) return GM_ERR_general;
    int k = 0;
    for (int i = 0; i < sf.n_knots; ++i)
        for (int m = 0; m < sf.knot_mult[i] && k < r->nKnots; ++m) r->knots[k++] = sf.knot[i];
    if (k != r->nKnots) {
        std::free(r);
        return GM_ERR_general;
    }
    for (int i = 0; i < sf.n_vertices; ++i) {
        const double* v = sf.vertex + (std::ptrdiff_t)i * sf.vertex_dim;
        const double w = sf.vertex_dim == 4 ? v[3] : 1.0;
        if (w == 0) {
            std::free(r);
            return GM_ERR_general;
        }
        r->poles[4 * i + 0] = v[0] / w;
        r->poles[4 * i + 1] = v[1] / w;
        r->poles[4 * i + 2] = v[2] / w;
        r->poles[4 * i + 3] = w;
    }
    r->rational = sf.is_rational ? 1 : 0;
    r->start = r->knots[r->degree];
    r->end = r->knots[r->nPoles];
    *record = GcGeometryHandle{r, GcRecordBCurve, 0};
    return GM_ERR_OK;
}

// Kernel curves made for a chain, deleted on every exit.
struct Curves {
    std::vector<int> tags;
    ~Curves() {
        for (int& t : tags)
            if (t) GM_ENTITY_delete(1, &t);
    }
};

// One edge of a chain: its B-curve running the way the edge runs, and its
// two ends in that order.
struct ChainPiece {
    int bcurve = 0;
    GM_vector_t from{}, to{};
};

double Distance(const GM_vector_t& a, const GM_vector_t& b) {
    return std::sqrt((a.coord[0] - b.coord[0]) * (a.coord[0] - b.coord[0]) +
                     (a.coord[1] - b.coord[1]) * (a.coord[1] - b.coord[1]) +
                     (a.coord[2] - b.coord[2]) * (a.coord[2] - b.coord[2]));
}

int Reverse(ChainPiece* piece, Curves& made) {
    GM_tag_t reversed = 0;
    if (int err = GM_CURVE_make_curve_reversed(piece->bcurve, &reversed)) return err;
    made.tags.push_back(reversed);
    piece->bcurve = reversed;
    std::swap(piece->from, piece->to);
    return GM_ERR_OK;
}

int EdgePiece(int edge, double tolerance, Curves& made, ChainPiece* piece) {
    GM_tag_t curve = 0;
    GM_vector_t ends[2]{};
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, ends, &interval, &sense)) return err;
    if (!curve) return GM_ERR_general;
    GM_CURVE_make_bcurve_o_t opts{1, 0};
    GM_tag_t bcurve = 0;
    GM_logical_t exact = 0;
    if (int err = GM_CURVE_make_bcurve(curve, interval, &opts, tolerance, &bcurve, &exact)) return err;
    made.tags.push_back(bcurve);
    piece->bcurve = bcurve;
    piece->from = ends[0];
    piece->to = ends[1];
    if (!sense) return Reverse(piece, made);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

int SgCurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (!std::isfinite(tolerance) || tolerance <= 0) return GM_ERR_bad_argument;
    GM_tag_t curve = 0;
    int err = GM_EDGE_ask_curve(edge, &curve);
    if (err) return err;
    if (!curve) return GM_ERR_general;
    GM_interval_t interval{};
    if ((err = GM_EDGE_find_interval(edge, &interval))) return err;
    GM_CURVE_make_bcurve_o_t opts{1, 0};
    GM_tag_t bcurve = 0;
    GM_logical_t exact = 0;
    if ((err = GM_CURVE_make_bcurve(curve, interval, &opts, tolerance, &bcurve, &exact))) return err;
    err = recordOfBCurve(bcurve, record);
    GM_ENTITY_delete(1, &bcurve);
    return err;
}

int SgCurveRecordFromEdgeChain(int n_edges, const int* edges, double tolerance, GcGeometryHandle* record,
                               int* pieces) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (pieces) *pieces = 0;
    if (n_edges < 1 || !edges || !std::isfinite(tolerance) || tolerance <= 0) return GM_ERR_bad_argument;
    Curves made;
    std::vector<ChainPiece> all((size_t)n_edges);
    for (int i = 0; i < n_edges; ++i)
        if (int err = EdgePiece(edges[i], tolerance, made, &all[(size_t)i])) return err;
    // grow the first piece from the first edge at both ends; every edge left
    // over starts a piece of its own
    const double joint = std::max(tolerance, 1e-6);
    std::vector<bool> used((size_t)n_edges, false);
    std::deque<ChainPiece> first;
    int count = 0;
    for (int start = 0; start < n_edges; ++start) {
        if (used[(size_t)start]) continue;
        ++count;
        std::deque<ChainPiece> chain{all[(size_t)start]};
        used[(size_t)start] = true;
        for (bool grown = true; grown;) {
            grown = false;
            for (int i = 0; i < n_edges; ++i) {
                if (used[(size_t)i]) continue;
                ChainPiece p = all[(size_t)i];
                const bool closed = Distance(chain.back().to, chain.front().from) <= joint && chain.size() > 1;
                if (closed) break;
                if (Distance(p.from, chain.back().to) <= joint || Distance(p.to, chain.back().to) <= joint) {
                    if (Distance(p.from, chain.back().to) > joint)
                        if (int err = Reverse(&p, made)) return err;
                    chain.push_back(p);
                } else if (Distance(p.to, chain.front().from) <= joint || Distance(p.from, chain.front().from) <= joint) {
                    if (Distance(p.to, chain.front().from) > joint)
                        if (int err = Reverse(&p, made)) return err;
                    chain.push_front(p);
                } else {
                    continue;
                }
                used[(size_t)i] = true;
                grown = true;
            }
        }
        if (count == 1) first = chain;
    }
    if (pieces) *pieces = count;
    std::vector<int> curves;
    for (const ChainPiece& p : first) curves.push_back(p.bcurve);
    GM_tag_t joined = curves.front();
    if (curves.size() > 1) {
        if (int err = GM_BCURVE_combine((int)curves.size(), curves.data(), &joined)) return err;
        made.tags.push_back(joined);
    }
    return recordOfBCurve(joined, record);
}

int SgFreeGeometryRecord(GcGeometryHandle* record) { return GcFreeObject(record); }

}  // extern "C"

int SgCurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdge(edge, tolerance, record);
}
