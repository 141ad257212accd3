// Lines and circles held as B-curves turned back into the kernel's exact
// curves (sg_wrap.h).
#include <stgutil/sg_wrap.h>

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Points checked in each span of a rational quadratic (a conic is fixed by
// five points, so six on one circle put the whole span on it).
constexpr int kSpanSamples = 6;
constexpr double kTwoPi = 6.283185307179586476925286766559;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, const V3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(const V3& a) { return std::sqrt(dot(a, a)); }
V3 of(const GM_vector_t& v) { return {v.coord[0], v.coord[1], v.coord[2]}; }
GM_vector_t gv(const V3& a) { return GM_vector_t{{a.x, a.y, a.z}}; }

// Frees the arrays of an asked B-curve on every path.
struct AskedBCurve {
    // Zeroed so that the destructor meets null pointers, not stray ones, when GM_BCURVE_ask fails
    // without writing.
    GM_BCURVE_sf_t sf{};
    ~AskedBCurve() {
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot);
        GM_MEMORY_free(sf.knot_mult);
    }
};

int pointAt(int curve, double t, V3* p) {
    GM_vector_t v{};
    if (int err = GM_CURVE_eval(curve, t, 0, &v)) return err;
    *p = of(v);
    return GM_ERR_OK;
}

// A curve that is not a straight line is no error: the result is GM_ERR_OK with *exact still 0.
// asCircle follows the same rule.
int asLine(int curve, const AskedBCurve& b, double t0, double t1, double tol, int* exact, GM_interval_t* out) {
    V3 a, e;
    if (int err = pointAt(curve, t0, &a)) return err;
    if (int err = pointAt(curve, t1, &e)) return err;
    const double length = norm(e - a);
    if (!(length > tol)) return GM_ERR_OK;
    const V3 d = (1 / length) * (e - a);
    // Every vertex on the line, in order along it.
    const int dim = b.sf.vertex_dim;
    double last = -HUGE_VAL;
    for (int i = 0; i < b.sf.n_vertices; ++i) {
        const double* p = b.sf.vertex + static_cast<std::ptrdiff_t>(i) * dim;
        // Rational vertices hold weighted coordinates, so (2, 4, 0) with weight 2 is the point (1,
        // 2, 0). With a weight of zero or less the curve may leave the hull of its vertices, so
        // checking them would prove nothing.
        const double w = b.sf.is_rational ? p[3] : 1.0;
        if (!(w > 0)) return GM_ERR_OK;
        const V3 q = V3{p[0] / w, p[1] / w, p[2] / w} - a;
        const double along = dot(q, d);
        // The first test is the distance from the line, the second stops the curve from doubling
        // back by more than tol.
        if (!(norm(q - along * d) <= tol) || !(along >= last - tol)) return GM_ERR_OK;
        last = along;
    }
    // The direction has unit length, so the line's parameter is distance from the start: a range
    // of 2 to 5 covering 0.4 metres becomes 0 to 0.4.
    const GM_LINE_sf_t sf{GM_axis1_t{gv(a), gv(d)}};
    if (int err = GM_LINE_create(&sf, exact)) return err;
    *out = GM_interval_t{{0, length}};
    return GM_ERR_OK;
}

int asCircle(int curve, const AskedBCurve& b, double t0, double t1, double tol, int* exact, GM_interval_t* out) {
    GM_vector_t start[2]{};
    if (int err = GM_CURVE_eval(curve, t0, 1, start)) return err;
    const V3 a = of(start[0]), ta = of(start[1]);
    V3 m1, m2;
    if (int err = pointAt(curve, t0 + (t1 - t0) / 3, &m1)) return err;
    if (int err = pointAt(curve, t0 + 2 * (t1 - t0) / 3, &m2)) return err;
    // The circle through the start and the thirds.
    const V3 u = m1 - a, v = m2 - a;
    const V3 w = cross(u, v);
    const double ww = dot(w, w);
    if (!(ww > 0)) return GM_ERR_OK;
    // The centre of the circle through three points. For (1,0,0), (0,1,0) and (-1,0,0), w is
    // (0,0,2), the bracketed sum is (-8,0,0), and dividing by 2 * ww = 8 lands on the origin.
    const V3 centre = a + (1 / (2 * ww)) * (dot(u, u) * cross(v, w) + dot(v, v) * cross(w, u));
    const double radius = norm(a - centre);
    if (!(radius > tol) || !std::isfinite(radius)) return GM_ERR_OK;
    // The axis the curve turns about at its start.
    V3 axis = cross(a - centre, ta);
    if (!(norm(axis) > 0)) return GM_ERR_OK;
    axis = (1 / norm(axis)) * axis;
    const V3 x = (1 / radius) * (a - centre);
    const V3 y = cross(axis, x);
    // Samples over each span met by the interval, in order; each on the
    // circle, the angle never going back.
    std::vector<double> params;
    for (int k = 0; k + 1 < b.sf.n_knots; ++k) {
        const double k0 = std::max(b.sf.knot[k], t0), k1 = std::min(b.sf.knot[k + 1], t1);
        if (!(k1 > k0)) continue;
        // The samples sit at 1/12, 3/12 and so on to 11/12 of the span, off the knots. t1 is added
        // separately, since its angle becomes the arc's end.
        for (int i = 0; i < kSpanSamples; ++i) params.push_back(k0 + (k1 - k0) * (i + 0.5) / kSpanSamples);
    }
    params.push_back(t1);
    double previous = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        V3 p;
        if (int err = pointAt(curve, params[i], &p)) return err;
        const V3 q = p - centre;
        if (!(std::fabs(norm(q) - radius) <= tol) || !(std::fabs(dot(q, axis)) <= tol)) return GM_ERR_OK;
        double angle = std::atan2(dot(q, y), dot(q, x));
        if (angle < 0) angle += kTwoPi;
        // Without this a full circle would end near angle 0 and seem to go back. Having passed pi
        // first tells it from a curve that barely left its start.
        const bool last = i + 1 == params.size();
        // Back at the start: a whole turn.
        if (last && norm(p - a) <= tol && previous > kTwoPi / 2) angle = kTwoPi;
        // Dividing by the radius turns the distance tolerance into an angle: 1e-10 at radius 0.01
        // allows 1e-8 radians.
        if (!(angle >= previous - tol / radius)) return GM_ERR_OK;
        previous = angle;
    }
    if (!(previous > tol / radius)) return GM_ERR_OK;
    const GM_CIRCLE_sf_t sf{GM_axis2_t{gv(centre), gv(axis), gv(x)}, radius};
    if (int err = GM_CIRCLE_create(&sf, exact)) return err;
    *out = GM_interval_t{{0, previous}};
    return GM_ERR_OK;
}

}  // namespace

// The caller owns the curve returned in *exact. The two interval pointers may be the same object,
// as t0 and t1 are read before anything is written.
extern "C" int SgExactCurveOfBCurve(int curve, const GM_interval_t* interval, double tolerance, int* exact,
                                    GM_interval_t* exactInterval) {
    if (!interval || !exact || !exactInterval || !std::isfinite(tolerance) || !(tolerance > 0))
        return GM_ERR_bad_argument;
    *exact = 0;
    const double t0 = interval->value[0], t1 = interval->value[1];
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) return GM_ERR_bad_argument;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(curve, &cls)) return err;
    if (cls != GM_CLASS_bcurve) return GM_ERR_OK;
    AskedBCurve b;
    if (int err = GM_BCURVE_ask(curve, &b.sf)) return err;
    if (b.sf.degree == 1 && b.sf.n_vertices >= 2) return asLine(curve, b, t0, t1, tolerance, exact, exactInterval);
    // A non-rational quadratic consists of parabolas or straight pieces and cannot be a circular
    // arc, so it is left as it is.
    if (b.sf.degree == 2 && b.sf.is_rational) return asCircle(curve, b, t0, t1, tolerance, exact, exactInterval);
    return GM_ERR_OK;
}
