// Parameters, derivatives, reversal, boxes and chains of geometry records,
// and the plane test of a surface record.

#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace gc_chain_ops {

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec scale(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dotOf(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec crossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double lengthOf(Vec a) { return std::sqrt(dotOf(a, a)); }
Vec vecOf(const tagGPosition& p) { return {p.x, p.y, p.z}; }
Vec vecOf(const tagGUnitVector& u) { return {u.x, u.y, u.z}; }
tagGPosition positionOf(Vec a) { return McMakePosition(a.x, a.y, a.z); }

// Samples over a range for speeds, nearest points and the like.
constexpr int kRangeSamples = 64;
// Relative step of the B-curve difference quotients.
constexpr double kDifferenceStep = 1e-6;
// How closely the directions of a plane record must be unit and square.
constexpr double kPlaneRecordTolerance = 1e-9;

// Callers run this before casting the record by its type. Only a B-curve has its sizes checked:
// degree 3 with 4 poles needs exactly 8 knots. The order of the knots and the values in the other
// records are not looked at.
bool validRecord(const GcGeometryHandle& c) {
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

// Expects a record that passed validRecord, so the default case is the segment, which stores no
// interval and runs from 0 to 1.
void recordRange(const GcGeometryHandle& c, double* lo, double* hi) {
    switch (c.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(c.record);
        *lo = l.start, *hi = l.end;
        return;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(c.record);
        *lo = a.startAngle, *hi = a.endAngle;
        return;
    }
    case GcRecordBCurve: {
        const auto& b = *static_cast<const GcBCurveRecord*>(c.record);
        *lo = b.start, *hi = b.end;
        return;
    }
    default:
        *lo = 0, *hi = 1;
        return;
    }
}

// The arc's second axis (normal x xDirection).
Vec arcYAxis(const GcArcRecord& a) { return crossOf(vecOf(a.normal), vecOf(a.xDirection)); }

// Lines, segments and arcs are evaluated in closed form, B-curves by difference quotients. Both
// outputs must be non-null. When a B-curve evaluation fails, *p may already be written, so callers
// pass locals and check the status.
int pointAndDerivative(const GcGeometryHandle& c, double t, Vec* p, Vec* d) {
    switch (c.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(c.record);
        *p = add(vecOf(l.point), scale(t, vecOf(l.direction)));
        *d = vecOf(l.direction);
        return GC_STATUS_OK;
    }
    case GcRecordSegment: {
        const auto& s = *static_cast<const GcSegmentRecord*>(c.record);
        *d = sub(vecOf(s.end), vecOf(s.start));
        *p = add(vecOf(s.start), scale(t, *d));
        return GC_STATUS_OK;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(c.record);
        const Vec x = vecOf(a.xDirection), y = arcYAxis(a);
        // The second radius is radius times ratio: radius 4 with ratio 0.5 gives half axes 4 and
        // 2, and ratio 1 a circle.
        const double rx = a.radius, ry = a.radius * a.ratio;
        *p = add(vecOf(a.center), add(scale(rx * std::cos(t), x), scale(ry * std::sin(t), y)));
        *d = add(scale(-rx * std::sin(t), x), scale(ry * std::cos(t), y));
        return GC_STATUS_OK;
    }
    default: {
        double lo = 0, hi = 0;
        recordRange(c, &lo, &hi);
        tagGPosition q{};
        if (int err = GcCurvePointAt(c, t, &q)) return err;
        *p = vecOf(q);
        // The step scales with the range: a range of length 2 gives h = 2e-6.
        const double h = std::max(std::fabs(hi - lo), 1e-12) * kDifferenceStep;
        // Both sample parameters are held inside the range, so at an end the quotient becomes
        // one-sided; dividing by b - a instead of 2h keeps it right there.
        double a = std::max(lo, t - h), b = std::min(hi, t + h);
        // A parameter well outside the range leaves no interval after the clamping; the quotient
        // is then taken on both sides of t regardless of the range.
        if (!(b > a)) a = t - h, b = t + h;
        tagGPosition qa{}, qb{};
        if (int err = GcCurvePointAt(c, a, &qa)) return err;
        if (int err = GcCurvePointAt(c, b, &qb)) return err;
        *d = scale(1.0 / (b - a), sub(vecOf(qb), vecOf(qa)));
        return GC_STATUS_OK;
    }
    }
}

// Clears *ok on failure and never sets it, so the caller starts with true and one flag can cover
// several calls. The 0 returned on failure is no distance and must not be compared as one.
double distanceAt(const GcGeometryHandle& c, double t, Vec target, bool* ok) {
    tagGPosition q{};
    if (GcCurvePointAt(c, t, &q)) {
        *ok = false;
        return 0;
    }
    return lengthOf(sub(vecOf(q), target));
}

void boxAdd(tagGBox& box, Vec p) {
    box = McBoxExtend(box, tagGBox{positionOf(p), positionOf(p)});
}

std::size_t bcurveBytes(const GcBCurveRecord& b) {
    return sizeof(GcBCurveRecord) + sizeof(double) * (4 * (std::size_t)b.nPoles + (std::size_t)b.nKnots);
}

// Sizes of the records that can be copied as one flat block. A B-curve gives 0 because its size
// depends on its pole and knot counts.
std::size_t plainRecordBytes(unsigned char type) {
    switch (type) {
    case GcRecordLine: return sizeof(GcLineRecord);
    case GcRecordSegment: return sizeof(GcSegmentRecord);
    case GcRecordArc: return sizeof(GcArcRecord);
    default: return 0;
    }
}

// A chain piece while chains grow: the record's index and its ends in the
// order it runs along the chain.
struct ChainPiece {
    int index = 0;
    // 1 when the curve runs along the chain as stored, 0 when it runs backwards; from and to are
    // already swapped in that case.
    int sense = 1;
    Vec from, to;
};

}  // namespace gc_chain_ops

using namespace gc_chain_ops;

int GcCurveRange(const GcGeometryHandle& curve, double* start, double* end) {
    if (!validRecord(curve) || !start || !end) return GC_STATUS_BAD_ARGUMENT;
    recordRange(curve, start, end);
    return GC_STATUS_OK;
}

// Gives a parameter, not a point, and measures the fraction in parameter, not length. The fraction
// is not clamped: on a range of 2 to 6, 0.25 gives 3 and 1.5 gives 8.
int GcCurvePointAtFraction(const GcGeometryHandle& curve, double fraction, double* t) {
    if (!validRecord(curve) || !t || !std::isfinite(fraction)) return GC_STATUS_BAD_ARGUMENT;
    double lo = 0, hi = 0;
    recordRange(curve, &lo, &hi);
    *t = lo + fraction * (hi - lo);
    return GC_STATUS_OK;
}

// Either output may be null, and both are written only once the evaluation has succeeded. t has to
// be finite but is not held to the curve's range here.
int GcCurveEvaluate(const GcGeometryHandle& curve, double t, tagGPosition* point, tagGVector* derivative) {
    if (!validRecord(curve) || !std::isfinite(t)) return GC_STATUS_BAD_ARGUMENT;
    Vec p, d;
    if (int err = pointAndDerivative(curve, t, &p, &d)) return err;
    if (point) *point = positionOf(p);
    if (derivative) *derivative = McMakeVector(d.x, d.y, d.z);
    return GC_STATUS_OK;
}

// Finds the parameter of the nearest point in two stages: 65 even samples pick the neighbourhood,
// then a golden-section search narrows it. The sampling comes first because the search follows a
// single minimum only. A point off the curve still gets a parameter, and the remaining distance is
// not reported.
int GcCurveParamOfPointOn(const GcGeometryHandle& curve, const tagGPosition& point, double* t) {
    if (!validRecord(curve) || !t) return GC_STATUS_BAD_ARGUMENT;
    const Vec target = vecOf(point);
    double lo = 0, hi = 0;
    recordRange(curve, &lo, &hi);
    bool ok = true;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kRangeSamples; ++i) {
        const double d = distanceAt(curve, lo + (hi - lo) * i / kRangeSamples, target, &ok);
        // Checked before the comparison, since the 0 of a failed evaluation would otherwise win as
        // the nearest sample.
        if (!ok) return GC_STATUS_BAD_ARGUMENT;
        // The strict comparison keeps the earlier of two equally near samples.
        if (d < bestDistance) bestDistance = d, best = i;
    }
    // golden-section search in the samples either side of the nearest one
    double a = lo + (hi - lo) * std::max(best - 1, 0) / kRangeSamples;
    // Over a range of 0 to 64 with sample 10 nearest, the bracket is 9 to 11; with sample 0
    // nearest it is 0 to 1, so the search stays within the range.
    double b = lo + (hi - lo) * std::min(best + 1, kRangeSamples) / kRangeSamples;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    // Each pass keeps about 0.618 of the bracket. The width limit is relative for parameters above
    // 1 in size and absolute below, and the pass count bounds the loop if rounding stops the
    // shrinking.
    for (int i = 0; i < 100 && std::fabs(b - a) > 1e-15 * std::max(1.0, std::fabs(a)); ++i) {
        const double c = b - ratio * (b - a), d = a + ratio * (b - a);
        if (distanceAt(curve, c, target, &ok) < distanceAt(curve, d, target, &ok))
            b = d;
        else
            a = c;
        if (!ok) return GC_STATUS_BAD_ARGUMENT;
    }
    *t = (a + b) / 2;
    return GC_STATUS_OK;
}

// One output may be null, but not both. Both ends are evaluated before either is written, so a
// failure leaves the outputs untouched.
int GcCurveEndPoints(const GcGeometryHandle& curve, tagGPosition* start, tagGPosition* end) {
    if (!validRecord(curve) || (!start && !end)) return GC_STATUS_BAD_ARGUMENT;
    double lo = 0, hi = 0;
    recordRange(curve, &lo, &hi);
    tagGPosition a{}, b{};
    if (int err = GcCurvePointAt(curve, lo, &a)) return err;
    if (int err = GcCurvePointAt(curve, hi, &b)) return err;
    if (start) *start = a;
    if (end) *end = b;
    return GC_STATUS_OK;
}

// The copy is a new record that the caller owns. *copy is written only on success, and a failed
// allocation is reported as GC_STATUS_BAD_ARGUMENT.
int GcCopyCurve(const GcGeometryHandle& curve, GcGeometryHandle* copy) {
    if (!validRecord(curve) || !copy) return GC_STATUS_BAD_ARGUMENT;
    if (curve.type == GcRecordBCurve) {
        const auto& b = *static_cast<const GcBCurveRecord*>(curve.record);
        // A B-curve record points at its arrays, so the values are copied into the new record's
        // own arrays; copying the struct whole would leave both records sharing poles and knots.
        GcBCurveRecord* r = GcAllocBCurveRecord(b.degree, b.nPoles);
        if (!r) return GC_STATUS_BAD_ARGUMENT;
        std::memcpy(r->poles, b.poles, sizeof(double) * 4 * (std::size_t)b.nPoles);
        std::memcpy(r->knots, b.knots, sizeof(double) * (std::size_t)b.nKnots);
        r->rational = b.rational;
        r->start = b.start;
        r->end = b.end;
        *copy = GcGeometryHandle{r, curve.type, curve.subtype};
        return GC_STATUS_OK;
    }
    const std::size_t bytes = plainRecordBytes(curve.type);
    void* r = std::malloc(bytes);
    if (!r) return GC_STATUS_BAD_ARGUMENT;
    std::memcpy(r, curve.record, bytes);
    *copy = GcGeometryHandle{r, curve.type, curve.subtype};
    return GC_STATUS_OK;
}

// Works in place and keeps the curve's points, changing only the direction in which the parameter
// runs over them.
int GcReverseCurveRecord(GcGeometryHandle* curve) {
    if (!curve || !validRecord(*curve)) return GC_STATUS_BAD_ARGUMENT;
    switch (curve->type) {
    case GcRecordLine: {
        auto& l = *static_cast<GcLineRecord*>(curve->record);
        l.direction = McMakeUnitVector(-l.direction.x, -l.direction.y, -l.direction.z);
        const double s = l.start;
        // With the direction negated, the point at t moves to -t. A range of 2 to 5 becomes -5 to
        // -2, so the new start is the old end.
        l.start = -l.end;
        l.end = -s;
        return GC_STATUS_OK;
    }
    case GcRecordSegment: {
        auto& s = *static_cast<GcSegmentRecord*>(curve->record);
        std::swap(s.start, s.end);
        return GC_STATUS_OK;
    }
    case GcRecordArc: {
        // the point at angle a about n is the point at -a about -n
        auto& a = *static_cast<GcArcRecord*>(curve->record);
        a.normal = McMakeUnitVector(-a.normal.x, -a.normal.y, -a.normal.z);
        const double s = a.startAngle;
        // xDirection stays and the second axis flips with the normal. A range of 0 to pi/2 becomes
        // -pi/2 to 0, starting at the old end point.
        a.startAngle = -a.endAngle;
        a.endAngle = -s;
        return GC_STATUS_OK;
    }
    default: {
        auto& b = *static_cast<GcBCurveRecord*>(curve->record);
        // All four values of a pole move together; the middle pole of an odd count stays in place.
        for (int i = 0, j = b.nPoles - 1; i < j; ++i, --j)
            for (int k = 0; k < 4; ++k) std::swap(b.poles[4 * i + k], b.poles[4 * j + k]);
        // Each knot k becomes sum - k, read from the back so the order stays ascending: 0 0 0 1 3
        // 3 3 becomes 0 0 0 2 3 3 3.
        const double sum = b.knots[0] + b.knots[b.nKnots - 1];
        // The mirrored knots go to a separate array because each one is read from the opposite
        // end, which writing in place would already have overwritten.
        std::vector<double> mirrored((std::size_t)b.nKnots);
        for (int i = 0; i < b.nKnots; ++i) mirrored[(std::size_t)i] = sum - b.knots[b.nKnots - 1 - i];
        std::copy(mirrored.begin(), mirrored.end(), b.knots);
        const double s = b.start;
        // The trimmed range is mirrored with the same sum: with sum 3, 1 to 3 becomes 0 to 2.
        b.start = sum - b.end;
        b.end = sum - s;
        return GC_STATUS_OK;
    }
    }
}

// Reverses a copy, so the input stays as it was and the caller owns the new record.
int GcReverseCurve(const GcGeometryHandle& curve, GcGeometryHandle* reversed) {
    if (int err = GcCopyCurve(curve, reversed)) return err;
    return GcReverseCurveRecord(reversed);
}

// Arcs are boxed from their ends and turning points, straight curves from their ends alone. A
// B-curve gets the box of its poles, which can be larger than that of the curve.
int GcCurveBox(const GcGeometryHandle& curve, tagGBox* box) {
    if (!validRecord(curve) || !box) return GC_STATUS_BAD_ARGUMENT;
    tagGBox out = McMakeEmptyBox();
    double lo = 0, hi = 0;
    recordRange(curve, &lo, &hi);
    switch (curve.type) {
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(curve.record);
        Vec p, d;
        pointAndDerivative(curve, lo, &p, &d);
        boxAdd(out, p);
        pointAndDerivative(curve, hi, &p, &d);
        boxAdd(out, p);
        // each coordinate is c + u cos t + v sin t: extreme where tan t = v / u
        const Vec x = scale(a.radius, vecOf(a.xDirection)), y = scale(a.radius * a.ratio, arcYAxis(a));
        const double us[3] = {x.x, x.y, x.z}, vs[3] = {y.x, y.y, y.z};
        // A stored range may run downwards, so its ends are sorted before candidates are tested
        // against it.
        const double a0 = std::min(lo, hi), a1 = std::max(lo, hi);
        // The ends alone are not enough: a unit half circle from 0 to pi has both ends at y = 0,
        // and only the candidate at pi/2 brings in y = 1.
        for (int k = 0; k < 3; ++k) {
            const double base = std::atan2(vs[k], us[k]);
            // Extremes repeat every pi. As atan2 lies within -pi to pi, these nine candidates
            // cover at least -3pi to 3pi, which includes the negative ranges a reversed arc has.
            for (int turn = -4; turn <= 4; ++turn) {
                const double t = base + turn * M_PI;
                if (t < a0 || t > a1) continue;
                pointAndDerivative(curve, t, &p, &d);
                boxAdd(out, p);
            }
        }
        break;
    }
    case GcRecordBCurve: {
        const auto& b = *static_cast<const GcBCurveRecord*>(curve.record);
        for (int i = 0; i < b.nPoles; ++i) boxAdd(out, Vec{b.poles[4 * i], b.poles[4 * i + 1], b.poles[4 * i + 2]});
        break;
    }
    default: {
        Vec p, d;
        pointAndDerivative(curve, lo, &p, &d);
        boxAdd(out, p);
        pointAndDerivative(curve, hi, &p, &d);
        boxAdd(out, p);
        break;
    }
    }
    *box = out;
    return GC_STATUS_OK;
}

// Turns a distance into a parameter step by dividing it by the least speed found at 65 samples. An
// arc of radius 5 has speed 5 throughout, so 0.01 gives 0.002.
int GcCurveParameterTolerance(const GcGeometryHandle& curve, double fitTolerance, double* tolerance) {
    if (!validRecord(curve) || !tolerance || !std::isfinite(fitTolerance) || fitTolerance <= 0)
        return GC_STATUS_BAD_ARGUMENT;
    double lo = 0, hi = 0;
    recordRange(curve, &lo, &hi);
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kRangeSamples; ++i) {
        Vec p, d;
        if (int err = pointAndDerivative(curve, lo + (hi - lo) * i / kRangeSamples, &p, &d)) return err;
        least = std::min(least, lengthOf(d));
    }
    // A segment of zero length has speed 0 and ends here. std::min passes over a NaN speed, so if
    // every speed is NaN, least is still infinity and is caught too.
    if (!(least > 0) || !std::isfinite(least)) return GC_STATUS_DEGENERATE;
    *tolerance = fitTolerance / least;
    return GC_STATUS_OK;
}

// Grows chains greedily: the first unused curve starts one, and unused curves are joined to either
// end until it closes or nothing fits. Members refer to the curves by index; no curve is copied.
// *nChains counts every chain, even those beyond capacity, so a call with capacity 0 and null
// chains just counts. The chains written are the caller's to release with GcFreeChains.
int GcChainCurves(int count, const GcGeometryHandle* curves, double tolerance, int capacity, GcChainRecord* chains,
                  int* nChains) {
    if (count <= 0 || !curves || !nChains || capacity < 0 || (capacity > 0 && !chains) ||
        !std::isfinite(tolerance) || tolerance <= 0)
        return GC_STATUS_BAD_ARGUMENT;
    std::vector<ChainPiece> pieces((std::size_t)count);
    for (int i = 0; i < count; ++i) {
        if (!validRecord(curves[i])) return GC_STATUS_BAD_ARGUMENT;
        tagGPosition a{}, b{};
        if (int err = GcCurveEndPoints(curves[i], &a, &b)) return err;
        pieces[(std::size_t)i] = ChainPiece{i, 1, vecOf(a), vecOf(b)};
    }
    const auto near = [tolerance](Vec a, Vec b) { return lengthOf(sub(a, b)) <= tolerance; };
    std::vector<bool> used((std::size_t)count, false);
    int made = 0;
    for (int first = 0; first < count; ++first) {
        if (used[(std::size_t)first]) continue;
        std::deque<ChainPiece> chain{pieces[(std::size_t)first]};
        used[(std::size_t)first] = true;
        // Evaluated afresh on each call, as the ends move while the chain grows. A single curve
        // whose ends meet within tolerance is closed at once and takes no others.
        const auto closed = [&] { return near(chain.back().to, chain.front().from); };
        // Passes repeat because a curve skipped early may fit later. With curves AB, CD, BC, the
        // first pass skips CD and adds BC; the second adds CD.
        for (bool grown = true; grown && !closed();) {
            grown = false;
            for (int i = 0; i < count && !closed(); ++i) {
                if (used[(std::size_t)i]) continue;
                ChainPiece p = pieces[(std::size_t)i];
                const ChainPiece flipped{p.index, 0, p.to, p.from};
                // The order of the tests decides ties: the back of the chain comes before the
                // front, and there the stored direction before the flipped one. The starting curve
                // is never flipped, so it sets the chain's direction.
                if (near(p.from, chain.back().to))
                    chain.push_back(p);
                else if (near(p.to, chain.back().to))
                    chain.push_back(flipped);
                else if (near(p.to, chain.front().from))
                    chain.push_front(p);
                else if (near(p.from, chain.front().from))
                    chain.push_front(flipped);
                else
                    continue;
                used[(std::size_t)i] = true;
                grown = true;
            }
        }
        if (made < capacity) {
            // GcChainData already has room for one member, hence size - 1; a chain holds at least
            // its starting curve, so this cannot wrap.
            const std::size_t bytes = sizeof(GcChainData) + sizeof(GcChainMember) * (chain.size() - 1);
            auto* data = static_cast<GcChainData*>(std::calloc(1, bytes));
            if (!data) {
                // Frees the chains written so far, so a failed call leaves the caller nothing to
                // release; *nChains is not written.
                GcFreeChains(made, chains);
                return GC_STATUS_BAD_ARGUMENT;
            }
            data->start = positionOf(chain.front().from);
            data->end = positionOf(chain.back().to);
            data->count = (int)chain.size();
            for (std::size_t k = 0; k < chain.size(); ++k) data->members[k] = GcChainMember{chain[k].index, chain[k].sense};
            chains[made].chain = GcGeometryHandle{data, chain.size() == 1 ? GcChainSingleCurve : GcChainOfCurves, 0};
            // A closed chain's stored start and end may still differ by up to the tolerance.
            chains[made].closure = closed() ? GcChainClosed : GcChainOpen;
        }
        ++made;
    }
    *nChains = made;
    return GC_STATUS_OK;
}

// Reads the ends stored when the chain was built, without touching its curves. The type is checked
// before the cast, and either output may be null.
int GcChainEndPoints(const GcChainRecord& chain, tagGPosition* start, tagGPosition* end) {
    if (!chain.chain.record || (chain.chain.type != GcChainSingleCurve && chain.chain.type != GcChainOfCurves))
        return GC_STATUS_BAD_ARGUMENT;
    const auto& data = *static_cast<const GcChainData*>(chain.chain.record);
    if (start) *start = data.start;
    if (end) *end = data.end;
    return GC_STATUS_OK;
}

// Each chain is one block, members included. Entries are cleared, so a repeated call passes null
// to free, which does nothing. The count must cover only filled entries: if GcChainCurves found
// more chains than its capacity, pass the capacity.
void GcFreeChains(int count, GcChainRecord* chains) {
    if (!chains) return;
    for (int i = 0; i < count; ++i) {
        std::free(chains[i].chain.record);
        chains[i] = GcChainRecord{GcGeometryHandle{nullptr, 0, 0}, 0};
    }
}

// Tests the values rather than a type: the record must have at least nine readable doubles, of
// which the second and third triples must be unit and perpendicular within 1e-9. The first triple
// only has to be finite. Finite values that fail the test give 0 with GC_STATUS_OK.
int GcSurfaceIsPlane(const void* record, int* isPlane) {
    if (!record || !isPlane) return GC_STATUS_BAD_ARGUMENT;
    double v[9];
    std::memcpy(v, record, sizeof(v));
    for (double x : v)
        if (!std::isfinite(x)) return GC_STATUS_BAD_ARGUMENT;
    const Vec n{v[3], v[4], v[5]}, x{v[6], v[7], v[8]};
    *isPlane = std::fabs(lengthOf(n) - 1) <= kPlaneRecordTolerance && std::fabs(lengthOf(x) - 1) <= kPlaneRecordTolerance &&
               std::fabs(dotOf(n, x)) <= kPlaneRecordTolerance;
    return GC_STATUS_OK;
}
