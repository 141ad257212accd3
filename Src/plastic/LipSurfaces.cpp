// Hermite cubics and ruled B-surfaces of the lip tool.
#include "plastic/LipSurfaces.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {

// Turns sampled points or a pair of rails into kernel B-geometry. The Hermite builder writes each
// span as a cubic Bezier piece and joins the pieces into one clamped curve. The ruled builder
// first has the two rails matched, then interleaves their poles into one net that is linear
// across. Neither calls the other and they share no state; both set the output tag to 0 before
// looking at their inputs, so an early refusal leaves no stale tag.
int JMMakeHermiteBCurve(int count, const tagGPosition* positions, const tagGVector* derivatives,
                        const double* parameters, int* curve) {
    if (!curve) return kLipNullArgument;
    *curve = 0;
    if (count < 2 || !positions || !derivatives || !parameters) return kLipImpossible;
    // The negated comparison refuses NaN as well as equal or falling parameters; an equal pair
    // would make a span of zero length.
    for (int i = 0; i + 1 < count; ++i)
        if (!(parameters[i + 1] > parameters[i])) return kLipImpossible;
    std::vector<double> vertices;
    vertices.reserve((size_t)count * 6);
    const auto put = [&](const tagGPosition& p) { vertices.insert(vertices.end(), {p.x, p.y, p.z}); };
    const auto moved = [](const tagGPosition& p, double s, const tagGVector& d) {
        return tagGPosition{p.x + s * d.x, p.y + s * d.y, p.z + s * d.z};
    };
    // The ends and two inner vertices per span; with the interior knots
    // doubled the curve passes through each inner position (between the
    // two vertices beside it) with the given derivative.
    put(positions[0]);
    for (int i = 0; i + 1 < count; ++i) {
        // A cubic's end derivative is three times the first pole step over the span length, so
        // each inner vertex lies a third of the span along the derivative. Parameters 0 and 6 give
        // 2: derivative (1, 0, 0) at the origin puts the vertex at (2, 0, 0).
        const double third = (parameters[i + 1] - parameters[i]) / 3.0;
        put(moved(positions[i], third, derivatives[i]));
        put(moved(positions[i + 1], -third, derivatives[i + 1]));
    }
    put(positions[count - 1]);
    // The multiplicities must add up to vertices + degree + 1. Three points give 6 vertices and 4
    // + 2 + 4 = 10 knots, which is 6 + 3 + 1.
    std::vector<int> mult((size_t)count, 2);
    mult.front() = mult.back() = 4;
    std::vector<double> knots(parameters, parameters + count);
    GM_BCURVE_sf_t sf{};
    sf.degree = 3;
    sf.n_vertices = (int)(vertices.size() / 3);
    sf.vertex_dim = 3;
    sf.is_rational = 0;
    // The record only borrows these arrays, so the vectors must stay alive and unresized until the
    // create call.
    sf.vertex = vertices.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = count;
    sf.knot_mult = mult.data();
    sf.knot = knots.data();
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_false_c;
    const bool closed = McPositionEquals(positions[0], positions[count - 1]);
    sf.is_closed = closed ? 1 : 0;
    sf.is_periodic = 0;  // clamped at both ends, closed or not
    return pf::BCurveCreate(sf, curve);
}

int JMMakeRuledBSurface(int first, int second, int* surface) {
    if (!surface) return kLipNullArgument;
    *surface = 0;
    std::vector<int> matched;
    GM_BCURVE_make_matched_o_t options{1};
    if (int err = pf::BCurveMakeMatched({first, second}, options, matched)) return err;
    if (matched.size() != 2) return kLipImpossible;
    GM_BCURVE_sf_t a{}, b{};
    int err = pf::BCurveAsk(matched[0], &a);
    if (!err) err = pf::BCurveAsk(matched[1], &b);
    if (!err && (a.n_vertices != b.n_vertices || a.vertex_dim != b.vertex_dim)) err = kLipImpossible;
    if (!err) {
        // Vertex (i, j) at (i * 2 + j): pole i of the first rail, then pole i
        // of the second.
        const int dim = a.vertex_dim;
        // For i = 1 and dimension 3, the first rail's pole fills v[6..8] and the second's
        // v[9..11].
        std::vector<double> v((size_t)a.n_vertices * 2 * (size_t)dim);
        for (int i = 0; i < a.n_vertices; ++i)
            for (int c = 0; c < dim; ++c) {
                v[((size_t)i * 2) * dim + c] = a.vertex[(size_t)i * dim + c];
                v[((size_t)i * 2 + 1) * dim + c] = b.vertex[(size_t)i * dim + c];
            }
        int vMult[2] = {2, 2};
        double vKnots[2] = {0.0, 1.0};
        GM_BSURF_sf_t sf{};
        sf.u_degree = a.degree;
        sf.v_degree = 1;
        sf.n_u_vertices = a.n_vertices;
        sf.n_v_vertices = 2;
        sf.vertex_dim = dim;
        sf.is_rational = a.is_rational;
        sf.vertex = v.data();
        sf.form = GM_BSURF_form_unset_c;
        sf.n_u_knots = a.n_knots;
        sf.n_v_knots = 2;
        // Degree, knots and the closed and periodic flags come from the first rail alone, which
        // relies on the matching having given both rails one knot vector.
        sf.u_knot_mult = a.knot_mult;
        sf.v_knot_mult = vMult;
        sf.u_knot = a.knot;
        sf.v_knot = vKnots;
        sf.u_knot_type = GM_KNOT_unset_c;
        sf.v_knot_type = GM_KNOT_unset_c;
        sf.is_u_periodic = a.is_periodic;
        sf.is_u_closed = a.is_closed;
        sf.self_intersecting = GM_SELF_INT_false_c;
        sf.convexity = GM_CONVEXITY_unset_c;
        if (pf::BSurfCreate(sf, surface)) err = kLipImpossible;
    }
    // Reached on success and on failure after the ask. It must follow the surface creation, which
    // still reads the knot arrays of a.
    JMClearBCurveData(&a);
    JMClearBCurveData(&b);
    for (int c : matched) pf::Delete(c);
    return err;
}

}  // namespace plastic
