// B-spline surface records and their extension (gc_surfaces.h).

#include <geomcore/gc_surfaces.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxDegree = 25;
constexpr long kMaxPoles = 1000000;
constexpr int kLengthSamples = 128;   // chords measuring a stretch of a cross curve (and twice as many)
constexpr int kGrowSteps = 40;        // doublings of the trial step
constexpr int kBisections = 60;       // the step to about 1e-18 of its bracket
constexpr double kTinyLength = 1e-12;

bool sizesInRange(int uDegree, int vDegree, int nU, int nV) {
    return uDegree >= 1 && uDegree <= kMaxDegree && vDegree >= 1 && vDegree <= kMaxDegree && nU > uDegree &&
           nV > vDegree && static_cast<long>(nU) * static_cast<long>(nV) <= kMaxPoles;
}

// A clamped knot vector of n poles of degree p.
bool validKnots(const double* knots, int n, int p) {
    // Reads n + p + 1 knots, so sizesInRange has to pass first. For p = 2 and n = 4,
    // {0,0,0,1,2,2,2} passes, while {0,0,0,0,2,2,2} fails because its first knot appears p + 2
    // times.
    const int m = n + p + 1;
    for (int i = 0; i < m; ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
    if (!(knots[m - 1] > knots[0])) return false;
    for (int i = 1; i <= p; ++i)
        if (knots[i] != knots[0] || knots[m - 1 - i] != knots[m - 1]) return false;
    // no interior knot repeated beyond the degree, and ends not repeated more
    if (knots[p + 1] == knots[0] || knots[m - 2 - p] == knots[m - 1]) return false;
    // appendSpan leaves p copies of the old end knot inside the vector, the most this test allows.
    // With p = 1 the interior knots must all differ.
    int run = 1;
    for (int i = p + 2; i < m - p - 1; ++i) {
        run = knots[i] == knots[i - 1] ? run + 1 : 1;
        if (run > p) return false;
    }
    return true;
}

// Curves of one direction of a surface: `rows` curves of n homogeneous
// poles (x w, y w, z w, w) of degree p over one knot vector; the other
// direction's degree and knots ride along for the cross curve in the middle.
struct Family {
    int p = 0, n = 0, rows = 0;
    std::vector<double> knots;
    std::vector<double> h;  // (row * n + i) * 4
    int otherDegree = 0;
    std::vector<double> otherKnots;
    double* at(int row, int i) { return &h[(static_cast<size_t>(row) * n + i) * 4]; }
    const double* at(int row, int i) const { return &h[(static_cast<size_t>(row) * n + i) * 4]; }
};

// Copies the record so that the chosen direction runs along a row, which lets the extension code
// treat u and v alike. recordOf has to map the indices the same way.
Family familyOf(const GcBSurfaceRecord& s, bool alongU) {
    Family f;
    f.p = alongU ? s.uDegree : s.vDegree;
    f.n = alongU ? s.nU : s.nV;
    f.rows = alongU ? s.nV : s.nU;
    const double* k = alongU ? s.uKnots : s.vKnots;
    f.knots.assign(k, k + f.n + f.p + 1);
    f.otherDegree = alongU ? s.vDegree : s.uDegree;
    const double* o = alongU ? s.vKnots : s.uKnots;
    f.otherKnots.assign(o, o + f.rows + f.otherDegree + 1);
    f.h.resize(static_cast<size_t>(f.rows) * f.n * 4);
    for (int r = 0; r < f.rows; ++r)
        for (int i = 0; i < f.n; ++i) {
            const int ui = alongU ? i : r, vj = alongU ? r : i;
            // In the record v runs fastest and the weight is kept apart from the coordinates. With
            // nV = 3, pole (2, 1) starts at double 4 * (2 * 3 + 1) = 28.
            const double* q = s.poles + 4 * (static_cast<size_t>(ui) * s.nV + vj);
            const double w = s.rational ? q[3] : 1.0;
            double* d = f.at(r, i);
            d[0] = q[0] * w, d[1] = q[1] * w, d[2] = q[2] * w, d[3] = w;
        }
    return f;
}

GcBSurfaceRecord* recordOf(const Family& f, bool alongU, int rational) {
    const int uDegree = alongU ? f.p : f.otherDegree, vDegree = alongU ? f.otherDegree : f.p;
    const int nU = alongU ? f.n : f.rows, nV = alongU ? f.rows : f.n;
    GcBSurfaceRecord* s = GcAllocBSurfaceRecord(uDegree, vDegree, nU, nV);
    if (!s) return nullptr;
    s->rational = rational;
    std::copy(f.knots.begin(), f.knots.end(), alongU ? s->uKnots : s->vKnots);
    std::copy(f.otherKnots.begin(), f.otherKnots.end(), alongU ? s->vKnots : s->uKnots);
    for (int r = 0; r < f.rows; ++r)
        for (int i = 0; i < f.n; ++i) {
            const int ui = alongU ? i : r, vj = alongU ? r : i;
            const double* d = f.at(r, i);
            double* q = s->poles + 4 * (static_cast<size_t>(ui) * nV + vj);
            // The division needs nonzero weights: the old ones were checked as positive before
            // familyOf, and extendAtEnd tests or copies the new ones. The caller owns the record
            // returned.
            q[0] = d[0] / d[3], q[1] = d[1] / d[3], q[2] = d[2] / d[3], q[3] = rational ? d[3] : 1.0;
        }
    return s;
}

// The parameter turned round: t -> -t, poles in reverse order.
void reverse(Family& f) {
    // Negating as well as reversing keeps the knots ascending: {0,0,1,3,3} becomes {-3,-3,-1,0,0}.
    // A second call restores the original direction and signs, which GcExtendSurface relies on.
    const int m = f.n + f.p + 1;
    std::vector<double> k(m);
    for (int i = 0; i < m; ++i) k[i] = -f.knots[m - 1 - i];
    f.knots = k;
    for (int r = 0; r < f.rows; ++r)
        for (int i = 0; i < f.n / 2; ++i) std::swap_ranges(f.at(r, i), f.at(r, i) + 4, f.at(r, f.n - 1 - i));
}

int findSpan(const double* knots, int n, int p, double t) {
    if (t >= knots[n]) return n - 1;
    if (t <= knots[p]) return p;
    // The search keeps knots[lo] <= t < knots[hi], so the span found is not empty. With p = 2, n =
    // 4 and {0,0,0,1,2,2,2}, t = 1 gives span 3, since a knot belongs to the span it starts; t = 2
    // is caught above and also gives 3.
    int lo = p, hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (t < knots[mid] ? hi : lo) = mid;
    }
    return lo;
}

// The p + 1 basis functions not zero on the span at t.
void basisFunctions(const double* knots, int span, int p, double t, double* out) {
    std::vector<double> left(p + 1), right(p + 1);
    // Raises the degree in place: pass j turns the j values of degree j - 1 into j + 1 values, and
    // saved carries the share each one hands to its right-hand neighbour. For p = 1 on the span
    // [0, 1], t = 0.25 gives {0.75, 0.25}.
    out[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denom = right[r + 1] + left[j - r];
            const double temp = denom != 0.0 ? out[r] / denom : 0.0;
            out[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        out[j] = saved;
    }
}

// A curve of n homogeneous poles over the family's knots.
using Curve = std::vector<double>;

// The blossom of the curve's last span at the arguments t[0..p-1]: with
// all of them t, the span's polynomial at t (also beyond the span).
void blossomLast(const Family& f, const Curve& c, const double* t, double out[4]) {
    // De Boor's scheme on the last p + 1 poles, with a separate argument at each level instead of
    // one t. Nothing clamps the arguments to the span: for p = 1 and knots {0,0,1,1}, t = 1.5
    // gives -0.5 times the first pole plus 1.5 times the second.
    const int p = f.p, k = f.n - 1;
    std::vector<double> d(static_cast<size_t>(p + 1) * 4);
    for (int j = 0; j <= p; ++j) std::copy(&c[4 * (k - p + j)], &c[4 * (k - p + j)] + 4, &d[4 * j]);
    // j runs downwards so that d[j - 1] still holds the previous level's value when it is read.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double denom = f.knots[i + p + 1 - r] - f.knots[i];
            const double a = denom != 0.0 ? (t[r - 1] - f.knots[i]) / denom : 0.0;
            for (int x = 0; x < 4; ++x) d[4 * j + x] = (1.0 - a) * d[4 * (j - 1) + x] + a * d[4 * j + x];
        }
    std::copy(&d[4 * p], &d[4 * p] + 4, out);
}

// The last span's polynomial at t, as a point; false where its weight is
// not positive.
bool pointOfLast(const Family& f, const Curve& c, double t, double out[3]) {
    std::vector<double> args(f.p, t);
    double h[4];
    blossomLast(f, c, args.data(), h);
    if (!(h[3] > 0.0) || !std::isfinite(h[3])) return false;
    out[0] = h[0] / h[3], out[1] = h[1] / h[3], out[2] = h[2] / h[3];
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// The cross curve in the middle of the other direction: the rows blended
// by the other direction's basis functions there.
Curve middleCurve(const Family& f) {
    const double mid = 0.5 * (f.otherKnots.front() + f.otherKnots.back());
    const int q = f.otherDegree;
    const int span = findSpan(f.otherKnots.data(), f.rows, q, mid);
    std::vector<double> basis(q + 1);
    basisFunctions(f.otherKnots.data(), span, q, mid, basis.data());
    Curve c(static_cast<size_t>(f.n) * 4, 0.0);
    for (int j = 0; j <= q; ++j)
        for (int i = 0; i < f.n; ++i)
            for (int x = 0; x < 4; ++x) c[4 * i + x] += basis[j] * f.at(span - q + j, i)[x];
    return c;
}

Curve rowCurve(const Family& f, int row) { return Curve(f.at(row, 0), f.at(row, 0) + 4 * f.n); }

// The length of the last span's polynomial continued from b to c: chord
// sums over n and 2n pieces, their error (of order 1/n^2) removed by
// Richardson's step; negative when it cannot be followed (a weight reaching
// zero).
double lengthBeyond(const Family& f, const Curve& curve, double b, double c) {
    double prev[3], next[3], coarse = 0.0, fine = 0.0;
    if (!pointOfLast(f, curve, b, prev)) return -1.0;
    double even[3];
    std::copy(prev, prev + 3, even);
    auto chord = [](const double* a, const double* z) {
        return std::sqrt((z[0] - a[0]) * (z[0] - a[0]) + (z[1] - a[1]) * (z[1] - a[1]) + (z[2] - a[2]) * (z[2] - a[2]));
    };
    for (int s = 1; s <= 2 * kLengthSamples; ++s) {
        if (!pointOfLast(f, curve, b + (c - b) * s / (2 * kLengthSamples), next)) return -1.0;
        fine += chord(prev, next);
        std::copy(next, next + 3, prev);
        if (s % 2 == 0) {
            coarse += chord(even, next);
            std::copy(next, next + 3, even);
        }
    }
    // Halving the pieces cuts the error to about a quarter, so this combination cancels its
    // leading part: coarse = 9.96 and fine = 9.99 give 10.
    return (4.0 * fine - coarse) / 3.0;
}

// The new end knot of the natural extension: the step beyond the end whose
// stretch of the middle cross curve is `distance` long.
int naturalEnd(const Family& f, double distance, double* end) {
    const Curve mid = middleCurve(f);
    const double b = f.knots.back();
    const double spanLength = b - f.knots[f.n - 1];
    double lo = 0.0, hi = spanLength;
    int grow = 0;
    // Doubles hi until the stretch is long enough, with lo trailing at the last step that was too
    // short. On a straight curve of unit speed with a last span of 1 and distance 5, hi goes 1, 2,
    // 4, 8, and the bisection narrows [4, 8] down to 5.
    for (;; ++grow) {
        const double l = lengthBeyond(f, mid, b, b + hi);
        // Gives up if the weight fails before the distance is reached, or if the curve stays too
        // short however far it is followed, as when its last poles coincide.
        if (l < 0.0 || grow == kGrowSteps) return GC_STATUS_DEGENERATE;
        if (l >= distance) break;
        lo = hi;
        hi *= 2.0;
    }
    for (int i = 0; i < kBisections; ++i) {
        const double m = 0.5 * (lo + hi);
        if (lengthBeyond(f, mid, b, b + m) < distance) lo = m;
        else hi = m;
    }
    *end = b + 0.5 * (lo + hi);
    return GC_STATUS_OK;
}

// The end point and unit end tangent of a curve given by homogeneous poles
// (the tangent from the last pole back to the nearest distinct one).
bool endTangent(const Family& f, const Curve& c, double point[3], double tangent[3]) {
    const double* e = &c[4 * (f.n - 1)];
    for (int x = 0; x < 3; ++x) point[x] = e[x] / e[3];
    // Poles repeated at the end give no direction, so the search goes back until one lies farther
    // away than kTinyLength. If all the poles coincide the result is false and tangent is left
    // unset.
    for (int i = f.n - 2; i >= 0; --i) {
        const double* q = &c[4 * i];
        double t[3], len = 0.0;
        for (int x = 0; x < 3; ++x) t[x] = point[x] - q[x] / q[3], len += t[x] * t[x];
        len = std::sqrt(len);
        if (len > kTinyLength) {
            for (int x = 0; x < 3; ++x) tangent[x] = t[x] / len;
            return true;
        }
    }
    return false;
}

// The speed of the curve at its end (first derivative, rational form).
double endSpeed(const Family& f, const Curve& c) {
    const int n = f.n, p = f.p;
    const double* e = &c[4 * (n - 1)];
    const double* q = &c[4 * (n - 2)];
    const double dt = f.knots[n + p - 1] - f.knots[n - 1];
    if (!(dt > 0.0)) return 0.0;
    double a[4];
    for (int x = 0; x < 4; ++x) a[x] = p * (e[x] - q[x]) / dt;
    double s = 0.0;
    for (int x = 0; x < 3; ++x) {
        // Quotient rule: a is the derivative of the homogeneous pole, and taking off a[3] times
        // the end point leaves the motion of the point itself. With p = 2, weights of 1, last
        // poles 3 apart and dt = 2, the speed is 2 * 3 / 2 = 3.
        const double v = (a[x] - a[3] * e[x] / e[3]) / e[3];
        s += v * v;
    }
    return std::sqrt(s);
}

// The family grown at its high end: the old end knot kept p times, the new
// end knot `end` p + 1 times, p new poles per row.
void appendSpan(Family& f, double end, const std::vector<double>& newPoles /* rows * p * 4 */) {
    // The old last pole of a row also serves as the first pole of the new span, so p more are
    // enough. With p = 2, {0,0,0,1,1,1} and end = 2 give {0,0,0,1,1,2,2,2}, and 3 poles become 5.
    const int p = f.p, n = f.n;
    std::vector<double> knots(f.knots.begin(), f.knots.begin() + n + p);  // the old end once fewer
    knots.insert(knots.end(), static_cast<size_t>(p + 1), end);
    std::vector<double> h(static_cast<size_t>(f.rows) * (n + p) * 4);
    for (int r = 0; r < f.rows; ++r) {
        std::copy(f.at(r, 0), f.at(r, 0) + 4 * n, &h[static_cast<size_t>(r) * (n + p) * 4]);
        std::copy(&newPoles[static_cast<size_t>(r) * p * 4], &newPoles[static_cast<size_t>(r + 1) * p * 4],
                  &h[(static_cast<size_t>(r) * (n + p) + n) * 4]);
    }
    // at() uses n as its stride, so h and n change only after the rows have been copied out.
    f.knots = std::move(knots);
    f.h = std::move(h);
    f.n = n + p;
}

int extendAtEnd(Family& f, double distance, int kind) {
    const int p = f.p;
    const double b = f.knots.back();
    std::vector<double> poles(static_cast<size_t>(f.rows) * p * 4);
    double end = 0.0;
    if (kind == GC_EXTEND_NATURAL) {
        // One end knot, measured on the middle cross curve, serves all the rows because they share
        // a knot vector; away from the middle the added length can differ from distance.
        if (int st = naturalEnd(f, distance, &end)) return st;
        // the new span's Bezier poles: the blossom at (b^(p-i), end^i)
        std::vector<double> args(p);
        for (int r = 0; r < f.rows; ++r) {
            const Curve row = rowCurve(f, r);
            for (int i = 1; i <= p; ++i) {
                // For p = 3 the arguments are (b, b, end), (b, end, end) and (end, end, end); (b,
                // b, b) would be the old last pole, which is already there. The new span continues
                // the same polynomial, so it joins without a kink.
                for (int a = 0; a < p; ++a) args[a] = a < p - i ? b : end;
                double* out = &poles[(static_cast<size_t>(r) * p + (i - 1)) * 4];
                blossomLast(f, row, args.data(), out);
                if (!(out[3] > 0.0) || !std::isfinite(out[3])) return GC_STATUS_DEGENERATE;
            }
        }
    } else {
        // The middle curve's speed turns the distance into a knot step, so that the parameter
        // keeps about the pace it had at the edge: speed 4 and distance 2 add 0.5 to the end knot.
        const double speed = endSpeed(f, middleCurve(f));
        if (!(speed > kTinyLength) || !std::isfinite(speed)) return GC_STATUS_DEGENERATE;
        end = b + distance / speed;
        for (int r = 0; r < f.rows; ++r) {
            double point[3], tangent[3];
            if (!endTangent(f, rowCurve(f, r), point, tangent)) return GC_STATUS_DEGENERATE;
            const double w = f.at(r, f.n - 1)[3];
            for (int i = 1; i <= p; ++i) {
                double* out = &poles[(static_cast<size_t>(r) * p + (i - 1)) * 4];
                // Evenly spaced poles of equal weight make the new piece of each row a straight
                // segment of length distance. With p = 3 and distance 6 the poles stand 2, 4 and 6
                // past the end.
                const double s = distance * i / p;
                for (int x = 0; x < 3; ++x) out[x] = w * (point[x] + s * tangent[x]);
                out[3] = w;
            }
        }
    }
    // A distance too small against b is lost in rounding and leaves end equal to b, which would
    // make an empty span.
    if (!(end > b) || !std::isfinite(end)) return GC_STATUS_DEGENERATE;
    appendSpan(f, end, poles);
    return GC_STATUS_OK;
}

}  // namespace

// One zeroed block holds the record, then the poles, the u knots and the v knots, so a single free
// releases it all and the inner pointers are not to be freed on their own. For degrees 1 and 1
// with 2 by 2 poles, 16 + 8 doubles follow the record. Returns null for sizes out of range or when
// memory runs out.
GcBSurfaceRecord* GcAllocBSurfaceRecord(int uDegree, int vDegree, int nU, int nV) {
    if (!sizesInRange(uDegree, vDegree, nU, nV)) return nullptr;
    const size_t poles = static_cast<size_t>(nU) * static_cast<size_t>(nV) * 4;
    const size_t knots = static_cast<size_t>(nU + uDegree + 1) + static_cast<size_t>(nV + vDegree + 1);
    void* block = std::calloc(1, sizeof(GcBSurfaceRecord) + sizeof(double) * (poles + knots));
    if (!block) return nullptr;
    auto* s = static_cast<GcBSurfaceRecord*>(block);
    s->uDegree = uDegree;
    s->vDegree = vDegree;
    s->nU = nU;
    s->nV = nV;
    s->poles = reinterpret_cast<double*>(s + 1);
    s->uKnots = s->poles + poles;
    s->vKnots = s->uKnots + (nU + uDegree + 1);
    return s;
}

// The sizes are tested first because the knot and pole loops index by them. The weight slot of a
// non-rational surface is not examined, since the calculations here take it as 1.
bool GcIsValidSplineSurface(const GcBSurfaceRecord& s) {
    if (!sizesInRange(s.uDegree, s.vDegree, s.nU, s.nV) || !s.poles || !s.uKnots || !s.vKnots) return false;
    if (!validKnots(s.uKnots, s.nU, s.uDegree) || !validKnots(s.vKnots, s.nV, s.vDegree)) return false;
    const size_t n = static_cast<size_t>(s.nU) * static_cast<size_t>(s.nV);
    for (size_t i = 0; i < n; ++i) {
        const double* q = s.poles + 4 * i;
        if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) return false;
        if (s.rational && (!std::isfinite(q[3]) || !(q[3] > 0.0))) return false;
    }
    return true;
}

// *copy is cleared before the other checks, so a failed call leaves null there; on success the
// caller owns the block and releases it with GcFreeSurfaceData. The arrays are copied one by one
// because the new record's pointers must keep pointing into its own block.
int GcCopySplineSurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy) {
    if (!copy) return GC_STATUS_BAD_ARGUMENT;
    *copy = nullptr;
    if (!surface || !GcIsValidSplineSurface(*surface)) return GC_STATUS_BAD_ARGUMENT;
    GcBSurfaceRecord* s = GcAllocBSurfaceRecord(surface->uDegree, surface->vDegree, surface->nU, surface->nV);
    if (!s) return GC_STATUS_BAD_ARGUMENT;
    s->rational = surface->rational;
    std::memcpy(s->poles, surface->poles, sizeof(double) * 4 * static_cast<size_t>(surface->nU) * surface->nV);
    std::memcpy(s->uKnots, surface->uKnots, sizeof(double) * static_cast<size_t>(surface->nU + surface->uDegree + 1));
    std::memcpy(s->vKnots, surface->vKnots, sizeof(double) * static_cast<size_t>(surface->nV + surface->vDegree + 1));
    *copy = s;
    return GC_STATUS_OK;
}

int GcCopySurface(const GcBSurfaceRecord* surface, GcBSurfaceRecord** copy) {
    return GcCopySplineSurface(surface, copy);
}

int S2WriteSpline(const GcBSurfaceRecord& surface, GcBSurfaceRecord** spline) {
    return GcCopySplineSurface(&surface, spline);
}

// Lengthens the surface past one edge by a natural extension: side 0 is low u, 1 high u, 2 low v
// and 3 high v. On success the old record is freed and replaced, so other pointers to it go stale;
// on failure *spline is left as it was.
int S3InsertKnots(GcBSurfaceRecord** spline, double length, int side) {
    if (!spline || !*spline || side < 0 || side > 3) return GC_STATUS_BAD_ARGUMENT;
    const int alongMin = side % 2 == 0 ? 1 : 0, alongU = side < 2 ? 1 : 0;
    GcBSurfaceRecord* grown = nullptr;
    const int status = GcExtendSurface(**spline, length, alongMin, alongU, GC_EXTEND_NATURAL, &grown);
    if (status != GC_STATUS_OK) return status;
    GcFreeSurfaceData(*spline);
    *spline = grown;
    return GC_STATUS_OK;
}

void GcFreeSurfaceData(GcBSurfaceRecord* surface) { std::free(surface); }

// An empty handle succeeds whatever its type, and record is cleared after the release, so a second
// call does nothing. A record of another type is refused and kept.
int GcFreeSurface(GcGeometryHandle* handle) {
    if (!handle) return GC_STATUS_BAD_ARGUMENT;
    if (!handle->record) return GC_STATUS_OK;
    if (handle->type != GcRecordBSurface) return GC_STATUS_BAD_ARGUMENT;
    GcFreeSurfaceData(static_cast<GcBSurfaceRecord*>(handle->record));
    handle->record = nullptr;
    return GC_STATUS_OK;
}

int GcEvalBSurface(const GcBSurfaceRecord& s, double u, double v, tagGPosition* point) {
    if (!point || !GcIsValidSplineSurface(s) || !std::isfinite(u) || !std::isfinite(v)) return GC_STATUS_BAD_ARGUMENT;
    // Parameters outside the knot range are moved to the nearest edge, not extrapolated.
    u = std::clamp(u, s.uKnots[0], s.uKnots[s.nU + s.uDegree]);
    v = std::clamp(v, s.vKnots[0], s.vKnots[s.nV + s.vDegree]);
    const int su = findSpan(s.uKnots, s.nU, s.uDegree, u), sv = findSpan(s.vKnots, s.nV, s.vDegree, v);
    std::vector<double> bu(s.uDegree + 1), bv(s.vDegree + 1);
    basisFunctions(s.uKnots, su, s.uDegree, u, bu.data());
    basisFunctions(s.vKnots, sv, s.vDegree, v, bv.data());
    double h[4] = {0, 0, 0, 0};
    for (int a = 0; a <= s.uDegree; ++a)
        for (int b = 0; b <= s.vDegree; ++b) {
            const double* q = s.poles + 4 * (static_cast<size_t>(su - s.uDegree + a) * s.nV + (sv - s.vDegree + b));
            const double w = (s.rational ? q[3] : 1.0) * bu[a] * bv[b];
            h[0] += w * q[0], h[1] += w * q[1], h[2] += w * q[2], h[3] += w;
        }
    if (!(h[3] > 0.0)) return GC_STATUS_DEGENERATE;
    *point = tagGPosition{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    return GC_STATUS_OK;
}

int GcExtendSurface(const GcBSurfaceRecord& surface, double distance, int alongMin, int alongU, int kind,
                    GcBSurfaceRecord** extended) {
    if (!extended) return GC_STATUS_BAD_ARGUMENT;
    *extended = nullptr;
    if (!GcIsValidSplineSurface(surface) || !std::isfinite(distance) || !(distance > 0.0) ||
        (kind != GC_EXTEND_NATURAL && kind != GC_EXTEND_LINEAR))
        return GC_STATUS_BAD_ARGUMENT;
    const bool u = alongU != 0;
    Family f = familyOf(surface, u);
    if (static_cast<long>(f.n + f.p) * f.rows > kMaxPoles) return GC_STATUS_BAD_ARGUMENT;
    // extendAtEnd grows only the high end, so a low end is turned round, grown and turned back. A
    // low knot of 0 extended by a knot step of 2 thus comes out as -2.
    if (alongMin) reverse(f);
    if (int st = extendAtEnd(f, distance, kind)) return st;
    if (alongMin) reverse(f);
    // a natural extension of a polynomial surface keeps its weights at 1
    GcBSurfaceRecord* out = recordOf(f, u, surface.rational);
    if (!out) return GC_STATUS_BAD_ARGUMENT;
    // Coordinates or knots that overflowed on the way show up here; the record is released and
    // *extended stays null.
    if (!GcIsValidSplineSurface(*out)) {
        GcFreeSurfaceData(out);
        return GC_STATUS_DEGENERATE;
    }
    *extended = out;
    return GC_STATUS_OK;
}

int GcWriteSurface(std::FILE* file, const GcBSurfaceRecord& s) {
    if (!file || !GcIsValidSplineSurface(s)) return GC_STATUS_BAD_ARGUMENT;
    // The first line gives the degrees and counts a reader needs to split up the rest. 17
    // significant digits are enough to read a double back unchanged. The poles follow one to a
    // line, v running fastest, with a weight of 1 written for a non-rational surface.
    std::fprintf(file, "bsurface %d %d %d %d %d\n", s.uDegree, s.vDegree, s.nU, s.nV, s.rational);
    std::fprintf(file, "uknots");
    for (int i = 0; i < s.nU + s.uDegree + 1; ++i) std::fprintf(file, " %.17g", s.uKnots[i]);
    std::fprintf(file, "\nvknots");
    for (int i = 0; i < s.nV + s.vDegree + 1; ++i) std::fprintf(file, " %.17g", s.vKnots[i]);
    std::fprintf(file, "\n");
    for (int i = 0; i < s.nU; ++i)
        for (int j = 0; j < s.nV; ++j) {
            const double* q = s.poles + 4 * (static_cast<size_t>(i) * s.nV + j);
            std::fprintf(file, "%d %d %.17g %.17g %.17g %.17g\n", i, j, q[0], q[1], q[2], s.rational ? q[3] : 1.0);
        }
    return GC_STATUS_OK;
}
