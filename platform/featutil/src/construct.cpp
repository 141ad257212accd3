// Result entities added to profile wires, and crown profiles.
#include <featutil/fu_construct.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_wire.h>

#include <cmath>

namespace {

// Ends of a new piece within this distance of a free end of the profile
// share its vertex.
constexpr double kJoinTolerance = 1e-6;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(V3 a) { return std::sqrt(dot(a, a)); }

struct Pole {
    V3 at;
    double weight;
};

// A B-curve over [0, 1] of one Bezier segment with the given poles.
int makeBezier(const Pole* poles, int n, bool rational, int* curve) {
    double vertex[16];
    for (int i = 0; i < n; ++i) {
        const double w = rational ? poles[i].weight : 1.0;
        double* v = vertex + i * (rational ? 4 : 3);
        v[0] = poles[i].at.x * w;
        v[1] = poles[i].at.y * w;
        v[2] = poles[i].at.z * w;
        if (rational) v[3] = w;
    }
    int mult[2] = {n, n};
    double knot[2] = {0.0, 1.0};
    GM_BCURVE_sf_t sf{};
    sf.degree = n - 1;
    sf.n_vertices = n;
    sf.vertex_dim = rational ? 4 : 3;
    sf.is_rational = rational ? 1 : 0;
    sf.vertex = vertex;
    sf.form = rational ? GM_BCURVE_form_circular_c : GM_BCURVE_form_arbitrary_c;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knot;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_false_c;
    return GM_BCURVE_create(&sf, curve);
}

}  // namespace

extern "C" int FuMakeResultEntities(int profileBody, int curve, const double interval[2], int* count, int** edges,
                                    int* faceCount, int** faces) {
    if (count) *count = 0;
    if (edges) *edges = nullptr;
    if (faceCount) *faceCount = 0;
    if (faces) *faces = nullptr;
    if (!interval || !count || !edges) return GM_ERR_bad_argument;
    const GM_interval_t iv{{interval[0], interval[1]}};
    return GM_BODY_add_curve_to_wire(profileBody, curve, iv, kJoinTolerance, 1, count, edges, faceCount, faces);
}

// The crown profile. With u the side direction and v the crown normal made
// orthogonal to it, every crown lies in the plane through P spanned by u and
// v, runs from P to R and is symmetric about the middle of the span w:
//
// - a circular crown of height h (sagitta) has the half arc angle
//   a = 2 atan(2h / w) and the radius w / (2 sin a); a circular crown of
//   radius r has sin a = w / (2 r). Either is one rational quadratic
//   segment: poles P, M + (w/2) tan(a) s v (M the middle of the span) and R,
//   the middle pole with weight cos a, which is exact for a < pi/2 (hence
//   h < w/2 and r > w/2);
// - a takeoff crown of height h and angle t is the cubic with poles P,
//   P + k u + k tan(t) s v, R - k u + k tan(t) s v and R, whose end tangents
//   make the angle t with the side and whose middle point lies at
//   3/4 k tan(t) = h, so k = 4h / (3 tan t); k <= w/2 keeps the inner poles
//   in order along the side.
//
// s is the sign of the crown value.
extern "C" int FuMakeCrownSurface(const tagGPosition* start, const tagGUnitVector* crownNormal,
                                  const tagGUnitVector* direction, const tagGPosition* end, double width, int,
                                  int, int radiusKind, double crownValue, int takeoffKind, double secondValue,
                                  FuCurveRecord* record) {
    if (!record) return -1;
    *record = FuCurveRecord{0, 0, {0.0, 0.0}};
    if (!start || !crownNormal || !direction || !end) return -1;
    const V3 p{start->x, start->y, start->z};
    const V3 r{end->x, end->y, end->z};
    V3 u{direction->x, direction->y, direction->z};
    const double lu = norm(u);
    if (!(lu > 1e-12)) return -1;
    u = (1.0 / lu) * u;
    V3 n{crownNormal->x, crownNormal->y, crownNormal->z};
    V3 v = n - dot(n, u) * u;
    const double lv = norm(v);
    if (!(norm(n) > 1e-12) || !(lv > 1e-8 * norm(n))) return -1;
    v = (1.0 / lv) * v;

    const V3 chord = r - p;
    const double w = dot(chord, u);
    const double scale = std::fmax(1.0, std::fabs(w));
    if (!(w > 1e-8)) return -1;
    if (norm(chord - w * u) > 1e-6 * scale) return -1;
    if (!(std::fabs(width - w) <= 1e-6 * scale)) return -1;

    if (!std::isfinite(crownValue) || std::fabs(crownValue) <= 1e-8) return -2;
    const double s = crownValue > 0 ? 1.0 : -1.0;
    const double mag = std::fabs(crownValue);
    const V3 side = s * v;

    int curve = 0;
    int err = GM_ERR_OK;
    if (radiusKind || !takeoffKind) {
        double half = 0.0;  // half the arc angle
        if (radiusKind) {
            if (!(mag > 0.5 * w * (1.0 + 1e-12))) return -2;
            half = std::asin(0.5 * w / mag);
        } else {
            if (!(mag < 0.5 * w * (1.0 - 1e-12))) return -2;
            half = 2.0 * std::atan(2.0 * mag / w);
        }
        const V3 mid = p + (0.5 * w) * u;
        const Pole poles[3] = {{p, 1.0}, {mid + (0.5 * w * std::tan(half)) * side, std::cos(half)}, {r, 1.0}};
        err = makeBezier(poles, 3, true, &curve);
    } else {
        const double t = secondValue;
        if (!std::isfinite(t) || !(t > 1e-8) || !(t < M_PI / 2 - 1e-8)) return -2;
        const double k = 4.0 * mag / (3.0 * std::tan(t));
        if (!(k <= 0.5 * w * (1.0 + 1e-12))) return -2;
        const V3 rise = (k * std::tan(t)) * side;
        const Pole poles[4] = {{p, 1.0}, {p + k * u + rise, 1.0}, {r - k * u + rise, 1.0}, {r, 1.0}};
        err = makeBezier(poles, 4, false, &curve);
    }
    if (err != GM_ERR_OK || !curve) return -3;
    *record = FuCurveRecord{FuCurveRecordBCurve, curve, {0.0, 1.0}};
    return 0;
}
