// Lengths, points, intersections and plane projections of geometry records.

#include <geomcore/gc_curves.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Serves for points and directions alike. Records come in through of() and results leave through
// pos() and unit(), so the arithmetic between them works on plain doubles.
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V3 a) { return std::sqrt(dot(a, a)); }
V3 of(const tagGPosition& p) { return {p.x, p.y, p.z}; }
V3 of(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }
tagGPosition pos(V3 a) { return McMakePosition(a.x, a.y, a.z); }
tagGUnitVector unit(V3 a) { return McMakeUnitVector(a.x, a.y, a.z); }
bool finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

constexpr double kTwoPi = 2.0 * M_PI;

// Gate for the helpers below: rangeOf() and eval() cast the record by its type and treat whatever
// is not a line, segment or arc as a B-curve, so a handle must pass here first. A cubic with 4
// poles, for instance, needs exactly 4 + 3 + 1 = 8 knots.
bool known(const GcGeometryHandle& c) {
    if (!c.record) return false;
    switch (c.type) {
    case GcRecordLine:
    case GcRecordSegment:
    case GcRecordArc:
        return true;
    case GcRecordBCurve: {
        const auto& b = *static_cast<const GcBCurveRecord*>(c.record);
        return b.degree >= 1 && b.nPoles >= b.degree + 1 && b.nKnots == b.nPoles + b.degree + 1 && b.poles &&
               b.knots;
    }
    default:
        return false;
    }
}

bool straight(const GcGeometryHandle& c) { return c.type == GcRecordLine || c.type == GcRecordSegment; }

// The parameter range of a known record.
void rangeOf(const GcGeometryHandle& c, double* lo, double* hi) {
    switch (c.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(c.record);
        *lo = l.start, *hi = l.end;
        return;
    }
    case GcRecordSegment:
        *lo = 0, *hi = 1;
        return;
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(c.record);
        *lo = a.startAngle, *hi = a.endAngle;
        return;
    }
    default: {
        const auto& b = *static_cast<const GcBCurveRecord*>(c.record);
        *lo = b.start, *hi = b.end;
        return;
    }
    }
}

// Point of a known record at t.
int eval(const GcGeometryHandle& c, double t, V3* p) {
    switch (c.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(c.record);
        *p = of(l.point) + t * of(l.direction);
        return GC_STATUS_OK;
    }
    case GcRecordSegment: {
        const auto& s = *static_cast<const GcSegmentRecord*>(c.record);
        *p = of(s.start) + t * (of(s.end) - of(s.start));
        return GC_STATUS_OK;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(c.record);
        // y completes a right-handed frame, so angles grow counter-clockwise about the normal:
        // normal (0,0,1) with x (1,0,0) gives y (0,1,0).
        const V3 x = of(a.xDirection), y = cross(of(a.normal), x);
        // A ratio of zero or less is read as a circle, and the other arc code in this file follows
        // the same rule.
        const double ratio = a.ratio > 0 ? a.ratio : 1.0;
        *p = of(a.center) + (a.radius * std::cos(t)) * x + (a.radius * ratio * std::sin(t)) * y;
        return GC_STATUS_OK;
    }
    default: {
        tagGPosition q{};
        // GcEvalBCurve clamps t to the knot domain, so a parameter slightly past an end gives the
        // end point instead of an error.
        if (int err = GcEvalBCurve(*static_cast<const GcBCurveRecord*>(c.record), t, &q)) return err;
        *p = of(q);
        return GC_STATUS_OK;
    }
    }
}

// Sample parameters over [lo, hi]: n steps per knot span of a B-curve (so
// that the knots are samples), n steps over the range otherwise.
std::vector<double> sampleParameters(const GcGeometryHandle& c, double lo, double hi, int n) {
    std::vector<double> breaks{lo};
    if (c.type == GcRecordBCurve) {
        const auto& b = *static_cast<const GcBCurveRecord*>(c.record);
        // The strict comparisons skip repeated knots and those outside (lo, hi). Knots
        // 0,0,0,0,0.5,1,1,1,1 over [0, 1] leave the breaks 0, 0.5, 1.
        for (int i = 0; i < b.nKnots; ++i)
            if (b.knots[i] > breaks.back() && b.knots[i] < hi) breaks.push_back(b.knots[i]);
    }
    breaks.push_back(hi);
    std::vector<double> out;
    // Each span emits its start and inner steps but not its end, which the next span emits as its
    // own start; hi is added once after the loop. Two spans with n = 48 give 97 parameters.
    for (size_t s = 0; s + 1 < breaks.size(); ++s)
        for (int k = 0; k < n; ++k) out.push_back(breaks[s] + (breaks[s + 1] - breaks[s]) * k / n);
    out.push_back(hi);
    return out;
}

// Sums the chords between neighbouring samples. *ok is cleared on an evaluation failure and never
// set to true here, so a caller can run several sums and test one flag at the end.
double polylineLength(const GcGeometryHandle& c, double lo, double hi, int n, bool* ok) {
    double total = 0;
    V3 prev{};
    bool first = true;
    for (double t : sampleParameters(c, lo, hi, n)) {
        V3 p{};
        if (eval(c, t, &p)) {
            *ok = false;
            return 0;
        }
        if (!first) total += norm(p - prev);
        prev = p;
        first = false;
    }
    return total;
}

// Normalises an angle into [lo, lo + 2 pi).
double angleFrom(double angle, double lo) {
    // fmod keeps the sign of its first argument, hence the correction below: -pi/2 with lo = 0
    // becomes 3 pi/2.
    double a = std::fmod(angle - lo, kTwoPi);
    if (a < 0) a += kTwoPi;
    return lo + a;
}

// Collects the hits of one call. Identity is decided by the distance between points, not by
// parameters, so the first hit at a place is kept and later ones within the tolerance are dropped.
// The solvers rely on this when roots or seeds coincide.
struct Found {
    std::vector<GcCurveIntersection> all;
    double tolerance;
    void add(double t1, double t2, V3 p) {
        for (const GcCurveIntersection& f : all)
            if (norm(of(f.point) - p) <= tolerance) return;
        all.push_back({t1, t2, pos(p)});
    }
};

// Whether t lies in [lo, hi] up to the parameter slack.
bool within(double t, double lo, double hi, double slack) { return t >= lo - slack && t <= hi + slack; }

// The unit direction of a straight record, its base point and the factor
// from its parameter to distance along the direction.
void straightFrame(const GcGeometryHandle& c, V3* base, V3* dir, double* speed) {
    if (c.type == GcRecordLine) {
        const auto& l = *static_cast<const GcLineRecord*>(c.record);
        *base = of(l.point);
        // The direction of a line record is not assumed to have unit length. A zero length gives a
        // null direction and speed 0, which callers must test before dividing by it. A segment of
        // length 5 has speed 5, so distance 2.5 along it is parameter 0.5.
        const double n = norm(of(l.direction));
        *dir = n > 0 ? (1.0 / n) * of(l.direction) : V3{};
        *speed = n;
    } else {
        const auto& s = *static_cast<const GcSegmentRecord*>(c.record);
        *base = of(s.start);
        const V3 d = of(s.end) - of(s.start);
        const double n = norm(d);
        *dir = n > 0 ? (1.0 / n) * d : V3{};
        *speed = n;
    }
}

// Two straight records: their closest points when the lines are not parallel.
void straightStraight(const GcGeometryHandle& a, const GcGeometryHandle& b, Found& found) {
    V3 pa, da, pb, db;
    double sa = 0, sb = 0;
    straightFrame(a, &pa, &da, &sa);
    straightFrame(b, &pb, &db, &sb);
    // Written as a negated comparison so that a NaN length is turned away together with a zero
    // one.
    if (!(sa > 0) || !(sb > 0)) return;
    const V3 w = pa - pb;
    // With unit directions den is the squared sine of the angle between the lines, so the limit
    // below corresponds to about 1e-7 radians.
    const double c = dot(da, db), den = 1 - c * c;
    if (den < 1e-14) return;  // parallel: an overlap is not a point
    // Solves for the two feet of the common perpendicular. The x axis from the origin against a
    // line along y through (2,-1,0) has w = (-2,1,0) and c = 0, giving u = 2, v = 1 and the point
    // (2,0,0) on both.
    const double u = (c * dot(db, w) - dot(da, w)) / den;  // distance along a
    const double v = (dot(db, w) - c * dot(da, w)) / den;  // distance along b
    const V3 qa = pa + u * da, qb = pb + v * db;
    // Skew lines also have closest points; they meet here only if those points lie within the
    // tolerance.
    if (norm(qa - qb) > found.tolerance) return;
    double alo, ahi, blo, bhi;
    rangeOf(a, &alo, &ahi);
    rangeOf(b, &blo, &bhi);
    const double ta = u / sa, tb = v / sb;
    // The ranges are ordered first because a line may run from a larger to a smaller parameter.
    // Dividing the tolerance by the speed turns a distance into a parameter slack, so a hit just
    // beyond an end still counts and keeps its unclamped parameter.
    if (!within(ta, std::min(alo, ahi), std::max(alo, ahi), found.tolerance / sa) ||
        !within(tb, std::min(blo, bhi), std::max(blo, bhi), found.tolerance / sb))
        return;
    found.add(ta, tb, qa);
}

// A straight record and an arc, in closed form.
void straightArc(const GcGeometryHandle& line, const GcGeometryHandle& arcHandle, bool lineFirst, Found& found) {
    const auto& arc = *static_cast<const GcArcRecord*>(arcHandle.record);
    V3 p, d;
    double speed = 0;
    straightFrame(line, &p, &d, &speed);
    // Both values are divisors further down, the speed for the line parameter and the radius for
    // the ellipse coordinates.
    if (!(speed > 0) || !(arc.radius > 0)) return;
    const V3 c = of(arc.center), n = of(arc.normal), x = of(arc.xDirection), y = cross(n, x);
    const double a = arc.radius, b = arc.radius * (arc.ratio > 0 ? arc.ratio : 1.0);
    const double tol = found.tolerance;
    double llo, lhi;
    rangeOf(line, &llo, &lhi);
    const double lmin = std::min(llo, lhi), lmax = std::max(llo, lhi);
    // Every candidate passes through this check, so the code after it may propose distances
    // freely, including ones off the arc or outside the line's range.
    auto accept = [&](double s) {  // s: distance along the line from its base
        const V3 q = p + s * d;
        const V3 r = q - c;
        // Dividing by the semi-axes gives the ellipse parameter, not the polar angle. With a = 2
        // and b = 1 the offset (1.414, 0.707) yields atan2(0.707, 0.707) = pi/4. Starting the
        // range at startAngle leaves just the end to compare.
        const double angle = angleFrom(std::atan2(dot(r, y) / b, dot(r, x) / a), arc.startAngle);
        V3 onArc{};
        eval(arcHandle, angle, &onArc);
        // Compares the arc's point at that angle with the line's point, which rejects a crossing
        // of the plane that misses the curve itself.
        if (norm(onArc - q) > tol) return;
        const double slack = tol / std::max(b, 1e-300);
        double t = angle;
        // A point slightly before the start has been wrapped to nearly a full turn after it. With
        // start 0 and slack 0.001, the angle -0.0005 arrives as 6.2827 and is brought back to
        // -0.0005; anything else past the end is dropped.
        if (t > arc.endAngle + slack) {
            if (t - kTwoPi >= arc.startAngle - slack) t -= kTwoPi;  // just before the start
            else return;
        }
        const double tl = s / speed;
        if (!within(tl, lmin, lmax, tol / speed)) return;
        // Parameters are stored in the order the caller gave the curves, and the stored point is
        // the one on the first curve in either case.
        if (lineFirst) found.add(tl, t, q);
        else found.add(t, tl, onArc);
    };
    // dn is the cosine between line and normal, off the height of the line's base over the arc's
    // plane. A base 6 above the plane with dn = -0.5 reaches it at distance -6 / -0.5 = 12.
    const double dn = dot(d, n), off = dot(p - c, n);
    if (std::fabs(dn) > 1e-9) {  // the line crosses the arc's plane at one point
        accept(-off / dn);
        return;
    }
    if (std::fabs(off) > tol) return;  // parallel to the plane, off it
    // in the plane: the quadratic in the ellipse's own coordinates
    const double px = dot(p - c, x) / a, py = dot(p - c, y) / b;
    const double dx = dot(d, x) / a, dy = dot(d, y) / b;
    // In coordinates divided by a and b the ellipse is the unit circle, so its crossings satisfy
    // qa s^2 + qb s + qc = 0. The unknown s is still a true distance along the line, as accept()
    // expects.
    const double qa = dx * dx + dy * dy, qb = 2 * (px * dx + py * dy), qc = px * px + py * py - 1;
    if (!(qa > 0)) return;
    const double disc = qb * qb - 4 * qa * qc;
    // a grazing line within the tolerance touches once
    const double s0 = -qb / (2 * qa);
    // No real root means the line passes outside the ellipse. The vertex s0 is offered anyway, and
    // the distance test in accept() decides whether it is close enough.
    if (disc < 0) {
        accept(s0);
        return;
    }
    const double root = std::sqrt(disc);
    // Giving root the sign of qb avoids subtracting two nearly equal numbers; the second root
    // follows from the product of the roots. For qa = 1, qb = -5, qc = 6, q is 3 and the roots are
    // 3 and 6 / 3 = 2, then swapped into order.
    const double q = -0.5 * (qb + std::copysign(root, qb));
    // q is zero when qb and the root both vanish, where the double root s0 stands in for the
    // quotient.
    double s1 = q / qa, s2 = q != 0 ? qc / q : s0;
    if (s1 > s2) std::swap(s1, s2);
    accept(s1);
    accept(s2);
}

// Any two records, numerically: seeds from the closest points of their
// sampled polylines, refined by Gauss-Newton on a(t1) - b(t2).
void general(const GcGeometryHandle& a, const GcGeometryHandle& b, Found& found) {
    double alo, ahi, blo, bhi;
    rangeOf(a, &alo, &ahi);
    rangeOf(b, &blo, &bhi);
    constexpr int kSteps = 48;
    auto polyline = [](const GcGeometryHandle& c, double lo, double hi, std::vector<double>& ts, std::vector<V3>& ps) {
        ts = sampleParameters(c, lo, hi, kSteps);
        ps.resize(ts.size());
        for (size_t i = 0; i < ts.size(); ++i)
            if (eval(c, ts[i], &ps[i]) || !finite(ps[i])) return false;
        return true;
    };
    std::vector<double> ta, tb;
    std::vector<V3> pa, pb;
    // b is sampled first because its points decide which stretch of a straight a is worth
    // sampling.
    if (!polyline(b, blo, bhi, tb, pb)) return;
    if (straight(a)) {
        // clip a long line to the stretch facing the other record
        V3 base, dir;
        double speed = 0;
        straightFrame(a, &base, &dir, &speed);
        if (!(speed > 0)) return;
        // The samples of b are projected onto the line, and that interval is widened by their
        // spread and the tolerance. Projections 3 to 5 with spread 4 and speed 2 give the
        // parameters -0.5 to 4.5, tolerance aside, before cutting to the line's own range.
        double lo = 1e300, hi = -1e300, spread = 0;
        for (size_t i = 0; i < pb.size(); ++i) {
            const double s = dot(pb[i] - base, dir);
            lo = std::min(lo, s), hi = std::max(hi, s);
            spread = std::max(spread, norm(pb[i] - pb[0]));
        }
        lo = std::max((lo - spread - found.tolerance) / speed, std::min(alo, ahi));
        hi = std::min((hi + spread + found.tolerance) / speed, std::max(alo, ahi));
        if (lo > hi) return;
        if (!polyline(a, lo, hi, ta, pa)) return;
    } else if (!polyline(a, alo, ahi, ta, pa)) {
        return;
    }
    auto refine = [&](double t1, double t2) {
        const double amin = std::min(alo, ahi), amax = std::max(alo, ahi);
        const double bmin = std::min(blo, bhi), bmax = std::max(blo, bhi);
        // difference steps from the sampled stretches (a line's range may be unbounded)
        const double ha = 1e-7 * std::max(1e-6, std::fabs(ta.back() - ta.front()));
        const double hb = 1e-7 * std::max(1e-6, std::fabs(tb.back() - tb.front()));
        // The iteration count is a bound, not a condition: a seed that has not settled after 60
        // rounds still goes to the distance test below.
        for (int it = 0; it < 60; ++it) {
            V3 A, B, A1, A0, B1, B0;
            if (eval(a, t1, &A) || eval(b, t2, &B) || eval(a, t1 + ha, &A1) || eval(a, t1 - ha, &A0) ||
                eval(b, t2 + hb, &B1) || eval(b, t2 - hb, &B0))
                return;
            const V3 r = A - B;
            // Central differences of the residual A - B. The minus sign in jb belongs to the
            // residual, which falls as B moves forward.
            const V3 ja = (0.5 / ha) * (A1 - A0), jb = (-0.5 / hb) * (B1 - B0);
            const double m11 = dot(ja, ja), m12 = dot(ja, jb), m22 = dot(jb, jb);
            const double g1 = dot(ja, r), g2 = dot(jb, r);
            const double det = m11 * m22 - m12 * m12;
            // A vanishing determinant means parallel tangents or a zero derivative, where no step
            // can be solved. Breaking out instead of returning keeps the current point as a
            // candidate, which matters for curves that touch.
            if (!(std::fabs(det) > 1e-300)) break;
            const double d1 = (m22 * g1 - m12 * g2) / det, d2 = (m11 * g2 - m12 * g1) / det;
            // Clamping keeps both parameters in their ranges, so a seed drawn towards a crossing
            // outside them ends at a boundary and is judged there.
            t1 = std::clamp(t1 - d1, amin, amax);
            t2 = std::clamp(t2 - d2, bmin, bmax);
            if (std::fabs(d1) <= 1e-15 * std::max(1.0, std::fabs(t1)) &&
                std::fabs(d2) <= 1e-15 * std::max(1.0, std::fabs(t2)))
                break;
        }
        V3 A, B;
        if (eval(a, t1, &A) || eval(b, t2, &B) || norm(A - B) > found.tolerance) return;
        // Brings equal angles of a closed arc to one value: on a range of 0 to 2 pi the end 2 pi
        // is reported as 0.
        if (a.type == GcRecordArc) t1 = angleFrom(t1, amin);
        if (b.type == GcRecordArc) t2 = angleFrom(t2, bmin);
        found.add(t1, t2, A);
    };
    for (size_t i = 0; i + 1 < pa.size(); ++i) {
        const V3 a0 = pa[i], a1 = pa[i + 1];
        const double ra = 0.5 * norm(a1 - a0);
        const V3 ca = 0.5 * (a0 + a1);
        // Each chord of a is tried against each chord of b. Neighbouring pairs often lead to the
        // same crossing, which Found::add then keeps once.
        for (size_t j = 0; j + 1 < pb.size(); ++j) {
            const V3 b0 = pb[j], b1 = pb[j + 1];
            const V3 cb = 0.5 * (b0 + b1);
            // coarse reach: the chords' spheres, widened for the curves' bulge
            if (norm(ca - cb) > 2.0 * (ra + 0.5 * norm(b1 - b0)) + found.tolerance) continue;
            // closest points of the two chords
            const V3 u = a1 - a0, v = b1 - b0, w = a0 - b0;
            const double uu = dot(u, u), uv = dot(u, v), vv = dot(v, v), uw = dot(u, w), vw = dot(v, w);
            const double den = uu * vv - uv * uv;
            // Parallel or zero-length chords have no unique closest pair, so s starts at 0. After
            // that t is found for the clamped s and s again for the clamped t, which keeps both
            // feet on their chords.
            double s = den > 1e-300 ? std::clamp((uv * vw - vv * uw) / den, 0.0, 1.0) : 0.0;
            double t = vv > 0 ? std::clamp((uv * s + vw) / vv, 0.0, 1.0) : 0.0;
            s = uu > 0 ? std::clamp((uv * t - uw) / uu, 0.0, 1.0) : 0.0;
            // The chord fractions become curve parameters by linear interpolation: s = 0.4 between
            // samples 0.25 and 0.5 starts the refinement at 0.35.
            refine(ta[i] + s * (ta[i + 1] - ta[i]), tb[j] + t * (tb[j + 1] - tb[j]));
        }
    }
}

// The copy comes from malloc because GcFreeObject releases records with std::free, and the caller
// owns it. If the allocation fails, *out is left as it was.
int freshCopy(const void* record, size_t bytes, unsigned char type, unsigned char subtype, GcGeometryHandle* out) {
    void* block = std::malloc(bytes);
    if (!block) return GC_STATUS_BAD_ARGUMENT;
    std::memcpy(block, record, bytes);
    *out = GcGeometryHandle{block, type, subtype};
    return GC_STATUS_OK;
}

}  // namespace

int GcCurveLength(const GcGeometryHandle& curve, double* start, double* length) {
    if (!start || !length || !known(curve)) return GC_STATUS_BAD_ARGUMENT;
    double lo, hi;
    rangeOf(curve, &lo, &hi);
    double total = 0;
    switch (curve.type) {
    case GcRecordLine:
        // Parameter span times direction length, since a line's parameter equals distance only for
        // a unit direction.
        total = std::fabs(hi - lo) * norm(of(static_cast<const GcLineRecord*>(curve.record)->direction));
        break;
    case GcRecordSegment: {
        const auto& s = *static_cast<const GcSegmentRecord*>(curve.record);
        total = norm(of(s.end) - of(s.start));
        break;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(curve.record);
        // A circle has an exact length. A true ellipse falls through to the numeric sum shared
        // with B-curves.
        if (a.ratio == 1.0 || a.ratio <= 0) {
            total = std::fabs(a.radius * (hi - lo));
            break;
        }
        [[fallthrough]];
    }
    default: {
        // chord sums at two densities, extrapolated (the chord error falls with the square of the step)
        bool ok = true;
        const double coarse = polylineLength(curve, lo, hi, 256, &ok);
        const double fine = polylineLength(curve, lo, hi, 512, &ok);
        if (!ok) return GC_STATUS_DEGENERATE;
        // Halving the step quarters the error, so this combination cancels its leading term. Sums
        // of 9.96 and 9.99 give (39.96 - 9.96) / 3 = 10.
        total = (4.0 * fine - coarse) / 3.0;
        break;
    }
    }
    // Catches an overflow or NaN from extreme records before either output is written.
    if (!std::isfinite(total)) return GC_STATUS_DEGENERATE;
    *start = lo;
    *length = total;
    return GC_STATUS_OK;
}

// t is not checked against the record's range: lines, segments and arcs continue past their ends,
// while a B-curve stops at the ends of its knot domain.
int GcCurvePointAt(const GcGeometryHandle& curve, double t, tagGPosition* point) {
    if (!point || !known(curve) || !std::isfinite(t)) return GC_STATUS_BAD_ARGUMENT;
    V3 p{};
    if (int err = eval(curve, t, &p)) return err;
    if (!finite(p)) return GC_STATUS_DEGENERATE;
    *point = pos(p);
    return GC_STATUS_OK;
}

// *count receives the number of hits found, even when it exceeds capacity. With 3 hits and
// capacity 2, two are written and the count is 3, so a call with capacity 0 can be used to learn
// the size.
int GcIntersectCurves(const GcGeometryHandle& a, const GcGeometryHandle& b, double tolerance, int capacity,
                      GcCurveIntersection* out, int* count) {
    if (!count || !known(a) || !known(b) || !(tolerance > 0) || !std::isfinite(tolerance) || capacity < 0 ||
        (capacity > 0 && !out))
        return GC_STATUS_BAD_ARGUMENT;
    Found found{{}, tolerance};
    // The closed forms are preferred where one exists. For an arc followed by a straight record
    // the arguments are swapped, and the false flag restores the caller's parameter order.
    if (straight(a) && straight(b)) straightStraight(a, b, found);
    else if (straight(a) && b.type == GcRecordArc) straightArc(a, b, true, found);
    else if (a.type == GcRecordArc && straight(b)) straightArc(b, a, false, found);
    else general(a, b, found);
    // The solvers add hits in no fixed order; sorting by t1 lists them along the first curve.
    std::sort(found.all.begin(), found.all.end(),
              [](const GcCurveIntersection& x, const GcCurveIntersection& y) { return x.t1 < y.t1; });
    *count = (int)found.all.size();
    for (int i = 0; i < capacity && i < *count; ++i) out[i] = found.all[(size_t)i];
    return GC_STATUS_OK;
}

int GcProjectCurveToPlane(const GcGeometryHandle& curve, const tagGPosition& origin, const tagGUnitVector& normal,
                          double tolerance, GcGeometryHandle* projected) {
    if (!projected) return GC_STATUS_BAD_ARGUMENT;
    *projected = GcGeometryHandle{nullptr, 0, 0};
    // The output handle has been cleared by now, so each failure from here on leaves the caller
    // with a null record.
    const V3 o = of(origin);
    const double nl = norm(of(normal));
    if (!known(curve) || !(nl > 0) || !(tolerance > 0) || !finite(o) || !std::isfinite(nl))
        return GC_STATUS_BAD_ARGUMENT;
    const V3 n = (1.0 / nl) * of(normal);
    // Subtracts the signed height over the plane. Directions need the second form, without the
    // origin, because they have no position.
    auto point = [&](V3 p) { return p - dot(p - o, n) * n; };  // onto the plane
    auto along = [&](V3 v) { return v - dot(v, n) * n; };       // a vector into the plane
    switch (curve.type) {
    case GcRecordLine: {
        GcLineRecord l = *static_cast<const GcLineRecord*>(curve.record);
        const V3 d = along(of(l.direction));
        const double s = norm(d);
        // A line square to the plane shrinks to a point, and so does one whose projected length is
        // within the tolerance.
        if (s * std::fabs(l.end - l.start) <= tolerance || !(s > 0)) return GC_STATUS_DEGENERATE;
        l.point = pos(point(of(l.point)));
        // Making the direction a unit vector again is balanced by scaling the range. If projection
        // shortens the direction to 0.5, the range 2 to 10 becomes 1 to 5 and the ends stay in
        // place.
        l.direction = unit((1.0 / s) * d);
        l.start *= s;  // the same points at the scaled parameters
        l.end *= s;
        return freshCopy(&l, sizeof l, GcRecordLine, curve.subtype, projected);
    }
    case GcRecordSegment: {
        GcSegmentRecord g = *static_cast<const GcSegmentRecord*>(curve.record);
        g.start = pos(point(of(g.start)));
        g.end = pos(point(of(g.end)));
        if (norm(of(g.end) - of(g.start)) <= tolerance) return GC_STATUS_DEGENERATE;
        return freshCopy(&g, sizeof g, GcRecordSegment, curve.subtype, projected);
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(curve.record);
        const V3 x = of(a.xDirection), y = cross(of(a.normal), x);
        const double ratio = a.ratio > 0 ? a.ratio : 1.0;
        // the projected conjugate semi-diameters, turned onto the principal axes
        const V3 u = along(a.radius * x), v = along(a.radius * ratio * y);
        // This angle makes major and minor perpendicular, with major the longer. For perpendicular
        // u of length 1 and v of length 2, atan2(0, -3) / 2 = pi/2 turns major onto v. A point at
        // angle t of the source lies at t - shift in the new axes.
        const double shift = 0.5 * std::atan2(2 * dot(u, v), dot(u, u) - dot(v, v));
        const V3 major = std::cos(shift) * u + std::sin(shift) * v;
        const V3 minor = -std::sin(shift) * u + std::cos(shift) * v;
        const double rMajor = norm(major), rMinor = norm(minor);
        if (rMajor <= tolerance) return GC_STATUS_DEGENERATE;
        const V3 c = point(of(a.center));
        if (rMinor <= tolerance) {
            // seen edge-on: the stretch of the major axis the arc covers
            double lo = 1e300, hi = -1e300;
            const double from = a.startAngle - shift, to = a.endAngle - shift;
            lo = std::min({std::cos(from), std::cos(to)});
            hi = std::max({std::cos(from), std::cos(to)});
            // A cosine reaches its extremes at the ends of the sweep or at multiples of pi within
            // it. From -0.5 to 2 the ends give 0.878 and -0.416, and k = 0 raises the maximum to
            // 1.
            for (double k = std::ceil(std::min(from, to) / M_PI); k * M_PI <= std::max(from, to); k += 1)
                lo = std::min(lo, std::cos(k * M_PI)), hi = std::max(hi, std::cos(k * M_PI));
            // The parameter is the distance from the projected centre along a unit direction, so
            // the range may be negative on one side.
            GcLineRecord l{pos(c), unit((1.0 / rMajor) * major), lo * rMajor, hi * rMajor};
            if ((hi - lo) * rMajor <= tolerance) return GC_STATUS_DEGENERATE;
            return freshCopy(&l, sizeof l, GcRecordLine, 0, projected);
        }
        GcArcRecord r{};
        r.center = pos(c);
        // Taking the normal from major x minor keeps the sweep direction: an arc seen from behind
        // gets a flipped normal and not reversed angles. The product of the radii is the length of
        // that cross product.
        r.normal = unit((1.0 / (rMajor * rMinor)) * cross(major, minor));
        r.xDirection = unit((1.0 / rMajor) * major);
        r.radius = rMajor;
        // Rounding could put the quotient a hair above 1 for a circle parallel to the plane.
        r.ratio = std::min(1.0, rMinor / rMajor);
        r.startAngle = a.startAngle - shift;
        r.endAngle = a.endAngle - shift;
        return freshCopy(&r, sizeof r, GcRecordArc, curve.subtype, projected);
    }
    default: {
        const auto& b = *static_cast<const GcBCurveRecord*>(curve.record);
        GcBCurveRecord* r = GcAllocBCurveRecord(b.degree, b.nPoles);
        if (!r) return GC_STATUS_BAD_ARGUMENT;
        r->rational = b.rational;
        r->start = b.start;
        r->end = b.end;
        // Projection onto a plane is affine, so projecting the poles projects the whole curve;
        // knots, weights and range carry over unchanged.
        std::copy(b.knots, b.knots + b.nKnots, r->knots);
        double spread = 0;
        V3 first{};
        for (int i = 0; i < b.nPoles; ++i) {
            const double* q = b.poles + 4 * i;
            const V3 p = point({q[0], q[1], q[2]});
            if (i == 0) first = p;
            // If all projected poles lie within the tolerance of the first one, the curve has
            // collapsed to a point.
            spread = std::max(spread, norm(p - first));
            r->poles[4 * i + 0] = p.x;
            r->poles[4 * i + 1] = p.y;
            r->poles[4 * i + 2] = p.z;
            r->poles[4 * i + 3] = q[3];
        }
        if (spread <= tolerance) {
            // A single free is enough because poles and knots live in the same block as the
            // record.
            std::free(r);
            return GC_STATUS_DEGENERATE;
        }
        *projected = GcGeometryHandle{r, GcRecordBCurve, curve.subtype};
        return GC_STATUS_OK;
    }
    }
}
