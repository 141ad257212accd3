// Geometry records of kernel entities.

#include <stgutil/stgutil.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_topol.h>

#include <cmath>
#include <cstdlib>

namespace {

struct BCurveData {
    GM_BCURVE_sf_t sf{};
    ~BCurveData() {
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot_mult);
        GM_MEMORY_free(sf.knot);
    }
};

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
    BCurveData data;
    err = GM_BCURVE_ask(bcurve, &data.sf);
    GM_ENTITY_delete(1, &bcurve);
    if (err) return err;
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

int SgFreeGeometryRecord(GcGeometryHandle* record) { return GcFreeGeometryHandle(record); }

}  // extern "C"

int SgCurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdge(edge, tolerance, record);
}
