// The loft's questions of one section body: whether it is one periodic
// curve, and its vertex at a point. The sections, their geometry, the
// section bodies and the candidate-section queries (LoftQueries) all ask
// them; they call nothing of those.
#include "loft/LoftBodyQueries.h"

#include <vector>

#include "frame/Platform.h"

extern "C" HRESULT JMIsCrossSectionPeriodic(int body) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges)) return E_FAIL;
    if (edges.empty()) return S_FALSE;
    int curve = 0;
    GM_CURVE_param_sf_t p{};
    if (pf::EdgeAskCurve(edges[0], &curve) || !curve || pf::CurveAskParam(curve, &p)) return E_FAIL;
    return p.low_bound == GM_PARAM_bound_finite && edges.size() == 1 &&
                   (p.periodic == GM_PARAM_periodic_yes || p.periodic == GM_PARAM_periodic_closed)
               ? S_OK
               : S_FALSE;
}

extern "C" int JMGetVertexOnBody(int body, const tagGPosition* point, int* vertex, double* tolerance) {
    if (vertex) *vertex = 0;
    if (!point || !vertex) return GM_ERR_bad_argument;
    const double tol = tolerance ? *tolerance : kLoftVertexOnBodyTolerance;
    std::vector<int> vertices;
    const int err = pf::BodyAskVertices(body, vertices);
    if (err) return err;
    for (int v : vertices) {
        tagGPosition p{};
        if (pf::VertexPosition(v, &p)) continue;
        if (McDistance(p, *point) <= tol) {
            *vertex = v;
            break;
        }
    }
    return GM_ERR_OK;
}
