// Guide helices of the skinning route of old helices: the largest profile
// radius, the helix point and derivative by turn angle, and the guide wires
// as cubic Hermite B-curves through points computed along the helix.
#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// Supplies the numbers and the curve for guide wires that follow a helix. The largest profile
// radius and the point count set size and density, the evaluator gives position and derivative at
// a turn angle, and the wire builder joins such samples into one cubic B-curve. The derivatives
// are taken by turn angle, so the parameters handed to the wire builder have to be those same
// angles.
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr double kInvEightPiSq = 0.012665147955292222;
// 1/(4 pi^2), twice the factor above, because differentiating the squared angle brings down a 2.
constexpr double kInvFourPiSq = 0.025330295910584444;

struct V {
    double x, y, z;
};
V Of(const tagGPosition& p) { return V{p.x, p.y, p.z}; }
V Of(const tagGUnitVector& p) { return V{p.x, p.y, p.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V Unit(V a) {
    const double n = std::sqrt(Dot(a, a));
    return n > 0 ? V{a.x / n, a.y / n, a.z / n} : a;
}

}  // namespace

// Measures distance from the axis line at the edges' end points. d has to be a unit vector, or the
// projection t comes out wrong.
int HelixProfileMaxRadius(int profile, double* radius, const tagGPosition* s, const tagGUnitVector* d) {
    *radius = 0.0;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(profile, edges)) return err;
    const V o = Of(*s), u = Of(*d);
    for (int e : edges) {
        int curve = 0, cls = 0;
        // An edge without a curve is skipped and does not fail the whole measurement.
        if (pf::EdgeAskGeometry(e, false, &curve, &cls) != GM_ERR_OK || !curve) continue;
        // the end vertices; a ring edge (a whole circle) has none and is
        // measured at the start of its curve
        std::vector<tagGPosition> ends;
        if (int err = pf::EdgeVertexPoints(e, ends)) return err;
        for (const tagGPosition& p : ends) {
            const V w{p.x - o.x, p.y - o.y, p.z - o.z};
            const double t = Dot(w, u);
            // Pythagoras: for w = (3, 4, 7) and an axis along z, 74 - 49 = 25 and r = 5. The clamp
            // at 0 guards the root against rounding for points on the axis.
            const double r = std::sqrt(std::max(0.0, Dot(w, w) - t * t));
            if (r > *radius) *radius = r;
        }
    }
    // A profile with no measurable edge, or lying wholly on the axis, has no radius to guide by.
    return *radius < 1e-8 ? kHelixGeneric : 0;
}

// u has to be perpendicular to the unit axis d. A hand of 1 turns from U towards D cross U,
// right-handed about the axis, and -1 turns the other way.
void EvaluateHelixPoint(const tagGPosition* s, const tagGUnitVector* d, double pitch, double increment,
                        const tagGUnitVector* u, double radius, double negatedTaper, double hand, double theta,
                        tagGPosition* point, tagGVector* derivative) {
    const V S = Of(*s), D = Of(*d), U = Of(*u);
    const V W = Unit(Cross(D, U));
    // With N = theta / 2 pi turns this is pitch N + increment N^2 / 2. Pitch 2, increment 0.5 and
    // two turns give 4 + 1 = 5.
    const double z = theta * (increment * theta * kInvEightPiSq + pitch * kInvTwoPi);
    const double dz = increment * theta * kInvFourPiSq + pitch * kInvTwoPi;
    const double k = std::tan(negatedTaper);
    // A positive negatedTaper narrows the helix along the axis: radius 10, tangent 0.1 and z = 5
    // give 9.5.
    const double rho = radius - k * z, drho = -k * dz;
    const double c = std::cos(theta), sn = std::sin(theta);
    const double a = rho * c, b = hand * rho * sn;
    *point = tagGPosition{S.x + a * U.x + b * W.x + z * D.x, S.y + a * U.y + b * W.y + z * D.y,
                          S.z + a * U.z + b * W.z + z * D.z};
    const double da = drho * c - rho * sn, db = hand * (drho * sn + rho * c);
    *derivative = tagGVector{da * U.x + db * W.x + dz * D.x, da * U.y + db * W.y + dz * D.y,
                             da * U.z + db * W.z + dz * D.z};
}

int MakeHelixGuideWire(const std::vector<tagGPosition>& points, const std::vector<tagGVector>& derivatives,
                       const std::vector<double>& parameters, int* wire) {
    *wire = 0;
    const std::size_t n = points.size();
    if (n < 2 || derivatives.size() != n || parameters.size() != n) return kHelixGeneric;
    std::vector<double> vertices;
    // n points give 2n control points, the two ends plus two for each of the n - 1 spans, with
    // three coordinates each.
    vertices.reserve(6 * n);
    auto put = [&](double x, double y, double z) {
        vertices.push_back(x);
        vertices.push_back(y);
        vertices.push_back(z);
    };
    // The first and last points, and for each span the two inner control
    // points of its cubic Hermite segment: a C1 cubic with double interior
    // knots passes through the points at equally spaced parameters.
    put(points[0].x, points[0].y, points[0].z);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // A Bezier segment's end derivative is three times the first leg divided by the span, so
        // the leg is a third of the span times the derivative. Span 0.3 and derivative 10 give a
        // leg of 1.
        const double h = (parameters[k + 1] - parameters[k]) * 0.3333333333333333;
        const tagGPosition& p = points[k];
        const tagGPosition& q = points[k + 1];
        const tagGVector& dp = derivatives[k];
        const tagGVector& dq = derivatives[k + 1];
        put(p.x + h * dp.x, p.y + h * dp.y, p.z + h * dp.z);
        put(q.x - h * dq.x, q.y - h * dq.y, q.z - h * dq.z);
    }
    put(points[n - 1].x, points[n - 1].y, points[n - 1].z);
    // The multiplicities must add up to control points + degree + 1. For n = 3 they are 4, 2, 4,
    // which is 10 = 6 + 3 + 1.
    std::vector<int> mult(n, 2);
    mult.front() = 4;
    mult.back() = 4;
    // The curve record points into these local vectors, so they must stay alive and unresized
    // until the curve is created.
    std::vector<double> knots(parameters);
    GM_BCURVE_sf_t sf{};
    sf.degree = 3;
    sf.n_vertices = static_cast<int>(vertices.size() / 3);
    sf.vertex_dim = 3;
    sf.is_rational = 0;
    sf.vertex = vertices.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = static_cast<int>(n);
    sf.knot_mult = mult.data();
    sf.knot = knots.data();
    sf.knot_type = GM_KNOT_unset_c;
    sf.is_periodic = 0;
    const tagGPosition& a = points.front();
    const tagGPosition& b = points.back();
    sf.is_closed = (a.x == b.x && a.y == b.y && a.z == b.z) ? 1 : 0;
    sf.self_intersecting = GM_SELF_INT_false_c;
    int curve = 0;
    if (int err = pf::BCurveCreate(sf, &curve)) return err;
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(curve, &interval)) {
        // The curve has no owner yet at this point and would be left behind.
        pf::Delete(curve);
        return err;
    }
    return pf::CurveMakeWireBody(curve, interval, wire);
}

int HelixGuidePointCount(double radius, double negatedTaper, double length, double totalAngle, double accuracy) {
    const int i = HelixPointsPerQuarterTurn(radius, negatedTaper, length);
    // Both products are cut to whole numbers in turn: i = 10 and an angle of 20 give 31.8, so 31,
    // and accuracy 1.5 gives 46.5, so 46.
    const double n = std::trunc(std::trunc(std::fabs(i * totalAngle * kInvTwoPi)) * accuracy);
    if (!std::isfinite(n) || n < 4.0) return 4;
    // The cap is applied before the cast, since converting a double beyond the int range is
    // undefined.
    return n > 1e7 ? 10000000 : static_cast<int>(n);
}

}  // namespace tb::helix
