// Line and arc records (gc_curves.h).

#include <geomcore/gc_curves.h>
#include <geomcore/gc_planes.h>
#include <geomcore/gc_objects.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include <cmath>

namespace {

tagGVector vec(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

bool finite(const tagGPosition& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(const tagGUnitVector& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The component of v square to the unit vector n.
tagGVector across(const tagGVector& v, const tagGVector& n) {
    // n has to be of unit length, otherwise the subtracted part has the wrong size; callers pass
    // normals through unitOf() first or take them from an arc record.
    const double d = McDotProduct(v, n);
    return McMakeVector(v.x - d * n.x, v.y - d * n.y, v.z - d * n.z);
}

tagGUnitVector unitOf(const tagGVector& v) { return McMakeUnitVector(v.x, v.y, v.z); }

}  // namespace

// `from` fixes the radius and the zero angle, while `to` contributes its direction only, so its
// distance from the centre is not checked. The sweep runs counter-clockwise about the normal, and
// *arc is written on success alone.
int GcMakeArc(const tagGPosition& center, const tagGUnitVector& normal, const tagGPosition& from,
              const tagGPosition& to, GcArcRecord* arc) {
    if (!arc || !finite(center) || !finite(normal) || !finite(from) || !finite(to)) return GC_STATUS_BAD_ARGUMENT;
    const tagGUnitVector n = unitOf(vec(normal));
    if (McUnitVectorIsNull(n)) return GC_STATUS_DEGENERATE;
    const tagGVector d = McPositionDifference(center, from);
    // Splitting off the part along the normal allows a centre anywhere on the axis. Centre
    // (0,0,0), normal (0,0,1) and `from` (3,4,5) give r = (3,4,0), radius 5 and a centre moved to
    // (0,0,5).
    const tagGVector r = across(d, vec(n));
    const double radius = McVectorLength(r);
    if (radius <= McGetDistanceTolerance()) return GC_STATUS_DEGENERATE;
    GcArcRecord a{};
    // the centre in the plane of `from`
    a.center = McPositionPlusVector(center, McMakeVector(d.x - r.x, d.y - r.y, d.z - r.z));
    a.normal = n;
    a.xDirection = unitOf(r);
    a.radius = radius;
    a.ratio = 1.0;
    a.startAngle = 0.0;
    double end = 0.0;
    const tagGVector s = across(McPositionDifference(a.center, to), vec(n));
    // A `to` on the axis has no angle, so the end stays at 0 in that case and the call still
    // succeeds.
    if (McVectorLength(s) > McGetDistanceTolerance()) GcArcParamOfPoint(a, to, &end);
    a.endAngle = end;
    *arc = a;
    return GC_STATUS_OK;
}

// Builds an arc of given radius r about the centre, from the direction of p1 to the direction of
// q; their distances do not affect the radius. Unlike GcMakeArc, the centre stays where it was
// given. Errors are reported through *status, and a null arc or status returns without writing
// anything.
void GcMakeTubeProfile(const tagGPosition& p1, const tagGPosition& q, double r, const tagGUnitVector& axis,
                       const tagGPosition& center, GcArcRecord* arc, int* status) {
    int st = GC_STATUS_OK;
    if (!arc || !status) return;
    if (!finite(p1) || !finite(q) || !finite(axis) || !finite(center) || !std::isfinite(r) || !(r > 0.0)) {
        *status = GC_STATUS_BAD_ARGUMENT;
        return;
    }
    const tagGUnitVector n = unitOf(vec(axis));
    if (McUnitVectorIsNull(n)) {
        *status = GC_STATUS_DEGENERATE;
        return;
    }
    const tagGVector from = across(McPositionDifference(center, p1), vec(n));
    const tagGVector to = across(McPositionDifference(center, q), vec(n));
    // A point on the axis gives no direction, so neither the zero angle nor the end angle could be
    // set.
    if (McVectorLength(from) <= McGetDistanceTolerance() || McVectorLength(to) <= McGetDistanceTolerance()) {
        *status = GC_STATUS_DEGENERATE;
        return;
    }
    GcArcRecord a{};
    a.center = center;
    a.normal = n;
    a.xDirection = unitOf(from);
    a.radius = r;
    a.ratio = 1.0;
    a.startAngle = 0.0;
    const tagGUnitVector u = unitOf(to);
    double end = 0.0;
    // The end point is rebuilt at distance r along its direction, so the angle is taken from a
    // point on the arc itself. A radius within the distance tolerance is refused by this call.
    st = GcArcParamOfPoint(a, McPositionPlusVector(center, McMakeVector(r * u.x, r * u.y, r * u.z)), &end);
    a.endAngle = end;
    // On failure *arc keeps its former contents and the status alone tells the caller.
    if (st == GC_STATUS_OK) *arc = a;
    *status = st;
}

// Makes the full ellipse, from 0 to 2 pi. The radius lies along xDirection, and ratio scales it
// for the axis square to that; unlike the readers of arc records, this function refuses a ratio of
// zero or less.
int GcMakeArcFromConic(const tagGPosition& center, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                       double radius, double ratio, GcArcRecord* arc) {
    if (!arc || !finite(center) || !finite(normal) || !finite(xDirection) || !std::isfinite(radius) ||
        !std::isfinite(ratio))
        return GC_STATUS_BAD_ARGUMENT;
    const tagGUnitVector n = unitOf(vec(normal));
    // Removing the part along the normal keeps the axes perpendicular. An xDirection parallel to
    // the normal leaves nothing and is reported as degenerate.
    const tagGUnitVector x = unitOf(across(vec(xDirection), vec(n)));
    if (McUnitVectorIsNull(n) || McUnitVectorIsNull(x) || radius <= 0 || ratio <= 0) return GC_STATUS_DEGENERATE;
    *arc = GcArcRecord{center, n, x, radius, ratio, 0.0, 2.0 * M_PI};
    return GC_STATUS_OK;
}

// Inverse of evaluating an arc, with the result in [0, 2 pi). The point need not lie on the curve:
// its height over the plane is ignored, and startAngle and endAngle are not consulted.
int GcArcParamOfPoint(const GcArcRecord& arc, const tagGPosition& point, double* angle) {
    if (!angle || !finite(point)) return GC_STATUS_BAD_ARGUMENT;
    const tagGVector n = vec(arc.normal);
    const tagGVector x = vec(arc.xDirection);
    const tagGVector y = McCrossProduct(n, x);
    const tagGVector d = across(McPositionDifference(arc.center, point), n);
    if (McVectorLength(d) <= McGetDistanceTolerance()) return GC_STATUS_DEGENERATE;
    const double ratio = arc.ratio > 0 ? arc.ratio : 1.0;
    // Dividing by the ratio undoes the flattening of the second axis. With ratio 0.5, the offset
    // (1.414, 0.707) gives atan2(1.414, 1.414) = pi/4, the parameter rather than the polar angle.
    double a = std::atan2(McDotProduct(d, y) / ratio, McDotProduct(d, x));
    if (a < 0) a += 2.0 * M_PI;
    // Adding 2 pi to a tiny negative angle can round to 2 pi itself, which would break the
    // half-open range.
    if (a >= 2.0 * M_PI) a = 0.0;
    *angle = a;
    return GC_STATUS_OK;
}

// The record is changed in place, also when the result is reported as degenerate, so a caller that
// needs the old line must keep a copy.
int GcTransformCurve(const GTransform& transform, GcLineRecord* line) {
    if (!line) return GC_STATUS_BAD_ARGUMENT;
    line->point = McTransformPosition(transform, line->point);
    line->direction = McTransformUnitVector(transform, line->direction);
    // The direction is transformed as a unit vector, so the scale has to go into the range
    // instead. The sign is dropped to keep start and end in order: scale -2 turns 0..5 into 0..10.
    // A scale of 0 is taken as 1.
    const double s = transform.scale == 0 ? 1.0 : std::abs(transform.scale);
    line->start *= s;
    line->end *= s;
    return McUnitVectorIsNull(line->direction) ? GC_STATUS_DEGENERATE : GC_STATUS_OK;
}

// Returns the longest side of an axis-aligned box around the profile, so the value depends on how
// the profile is oriented.
int GcOp204(const HostProfileGeometry* profile, double* length) {
    if (!profile || !length || profile->count <= 0) return GC_STATUS_BAD_ARGUMENT;
    tagGBox box = McMakeEmptyBox();
    auto add = [&box](const double p[3]) {
        const tagGPosition q = McMakePosition(p[0], p[1], p[2]);
        box = McBoxExtend(box, tagGBox{q, q});
    };
    for (int i = 0; i < profile->count; ++i) {
        const HostCurveRecord& c = profile->elements[i];
        add(c.start);
        add(c.end);
        if (c.type == HostCurveArc) {
            // An arc is covered by the cube around its whole circle, whatever part it sweeps. A
            // short arc of radius 5 therefore makes the result at least 10, an upper bound rather
            // than a tight extent.
            const double r = std::hypot(c.start[0] - c.center[0], c.start[1] - c.center[1], c.start[2] - c.center[2]);
            const double lo[3] = {c.center[0] - r, c.center[1] - r, c.center[2] - r};
            const double hi[3] = {c.center[0] + r, c.center[1] + r, c.center[2] + r};
            add(lo);
            add(hi);
        }
    }
    *length = std::max({box.high.x - box.low.x, box.high.y - box.low.y, box.high.z - box.low.z});
    return GC_STATUS_OK;
}

// Record, poles and knots share one block, so one std::free releases all three. The pointers refer
// into that block, so a bytewise copy of the record would still use the original arrays. Null
// means arguments out of range or no memory.
GcBCurveRecord* GcAllocBCurveRecord(int degree, int nPoles) {
    if (degree < 1 || degree > 25 || nPoles < degree + 1 || nPoles > 1000000) return nullptr;
    const int nKnots = nPoles + degree + 1;
    // Four doubles per pole plus the knots: degree 3 with 4 poles takes 16 + 8 = 24. The cast
    // widens the product before it is multiplied.
    const std::size_t bytes = sizeof(GcBCurveRecord) + sizeof(double) * (4 * (std::size_t)nPoles + nKnots);
    // Zeroed memory leaves the range, the rational flag, the poles and the knots at 0 until the
    // caller fills them in.
    auto* r = static_cast<GcBCurveRecord*>(std::calloc(1, bytes));
    if (!r) return nullptr;
    r->degree = degree;
    r->nPoles = nPoles;
    r->nKnots = nKnots;
    r->poles = reinterpret_cast<double*>(r + 1);
    r->knots = r->poles + 4 * nPoles;
    return r;
}

int GcEvalBCurve(const GcBCurveRecord& c, double t, tagGPosition* point) {
    if (!point || !std::isfinite(t) || c.degree < 1 || c.nPoles < c.degree + 1 ||
        c.nKnots != c.nPoles + c.degree + 1 || !c.poles || !c.knots)
        return GC_STATUS_BAD_ARGUMENT;
    const int p = c.degree;
    // The curve is defined between knots[p] and knots[nPoles]; anything outside is moved to the
    // nearer end.
    t = std::clamp(t, c.knots[p], c.knots[c.nPoles]);
    // Finds the knot interval holding t and stops at nPoles - 1, so the end parameter uses the
    // last interval. With degree 2, 4 poles and knots 0,0,0,1,2,2,2, both t = 1 and t = 2 give
    // span 3.
    int span = p;
    while (span < c.nPoles - 1 && t >= c.knots[span + 1]) ++span;
    // de Boor in homogeneous coordinates
    std::vector<std::array<double, 4>> d(p + 1);
    for (int j = 0; j <= p; ++j) {
        const double* q = c.poles + 4 * (span - p + j);
        // Poles are stored as plain positions with the weight beside them, so the weight is
        // multiplied in here and divided out at the end. Without the rational flag the fourth
        // value is ignored.
        const double w = c.rational ? q[3] : 1.0;
        d[j] = {q[0] * w, q[1] * w, q[2] * w, w};
    }
    // j runs downwards because d is updated in place: d[j] needs d[j - 1] from the previous round.
    // After p rounds the result is in d[p].
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const int i = span - p + j;
            const double den = c.knots[i + p - r + 1] - c.knots[i];
            // Repeated knots can make the interval empty; a = 0 then takes d[j - 1] unchanged and
            // avoids a division by zero.
            const double a = den > 0 ? (t - c.knots[i]) / den : 0.0;
            for (int k = 0; k < 4; ++k) d[j][k] = (1 - a) * d[j - 1][k] + a * d[j][k];
        }
    // Weights that cancel at t leave no finite point to divide out.
    if (std::abs(d[p][3]) < 1e-300) return GC_STATUS_DEGENERATE;
    *point = McMakePosition(d[p][0] / d[p][3], d[p][1] / d[p][3], d[p][2] / d[p][3]);
    return GC_STATUS_OK;
}

// Gives the point at the middle of the parameter range. On an ellipse or a B-curve this need not
// be the middle of the length.
int GcOp213(const GcGeometryHandle& curve, tagGPosition* point) {
    if (!point || !curve.record) return GC_STATUS_BAD_ARGUMENT;
    switch (curve.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(curve.record);
        const double t = (l.start + l.end) / 2;
        *point = McPositionPlusVector(l.point, McMakeVector(l.direction.x * t, l.direction.y * t, l.direction.z * t));
        return GC_STATUS_OK;
    }
    case GcRecordSegment: {
        const auto& s = *static_cast<const GcSegmentRecord*>(curve.record);
        *point = McInterpolatePositions(s.start, s.end, 0.5);
        return GC_STATUS_OK;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(curve.record);
        const double t = (a.startAngle + a.endAngle) / 2;
        const tagGVector x = vec(a.xDirection);
        const tagGVector y = McCrossProduct(vec(a.normal), x);
        const double ca = a.radius * std::cos(t), sa = a.radius * (a.ratio > 0 ? a.ratio : 1.0) * std::sin(t);
        *point = McPositionPlusVector(a.center, McMakeVector(ca * x.x + sa * y.x, ca * x.y + sa * y.y,
                                                             ca * x.z + sa * y.z));
        return GC_STATUS_OK;
    }
    case GcRecordBCurve: {
        const auto& b = *static_cast<const GcBCurveRecord*>(curve.record);
        return GcEvalBCurve(b, (b.start + b.end) / 2, point);
    }
    default:
        return GC_STATUS_BAD_ARGUMENT;
    }
}

namespace {

// The point of a record at the fraction s (0..1) of its parameter range.
int pointAtFraction(const GcGeometryHandle& curve, double s, tagGPosition* point) {
    // The point pointer is not checked here, so callers have to pass a valid one.
    if (!curve.record) return GC_STATUS_BAD_ARGUMENT;
    switch (curve.type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(curve.record);
        const double t = l.start + s * (l.end - l.start);
        *point = McPositionPlusVector(l.point, McMakeVector(l.direction.x * t, l.direction.y * t, l.direction.z * t));
        return GC_STATUS_OK;
    }
    case GcRecordSegment: {
        const auto& g = *static_cast<const GcSegmentRecord*>(curve.record);
        *point = McInterpolatePositions(g.start, g.end, s);
        return GC_STATUS_OK;
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(curve.record);
        // The sweep follows the sign of the range, so an arc whose end is below its start is
        // walked backwards.
        const double t = a.startAngle + s * (a.endAngle - a.startAngle);
        const tagGVector x = vec(a.xDirection);
        const tagGVector y = McCrossProduct(vec(a.normal), x);
        const double ca = a.radius * std::cos(t), sa = a.radius * (a.ratio > 0 ? a.ratio : 1.0) * std::sin(t);
        *point = McPositionPlusVector(a.center, McMakeVector(ca * x.x + sa * y.x, ca * x.y + sa * y.y,
                                                             ca * x.z + sa * y.z));
        return GC_STATUS_OK;
    }
    case GcRecordBCurve: {
        const auto& b = *static_cast<const GcBCurveRecord*>(curve.record);
        return GcEvalBCurve(b, b.start + s * (b.end - b.start), point);
    }
    default:
        return GC_STATUS_BAD_ARGUMENT;
    }
}

}  // namespace

// Reduces the records to sample points and hands these to the point overload. origin, normal and
// fitClass are written on success alone, while status, if given, repeats the return value on each
// path.
int GcFitPlane(int count, const GcGeometryHandle* curves, double fitTolerance, double distanceTolerance,
               tagGPosition* origin, tagGUnitVector* normal, int* fitClass, int* status) {
    auto report = [status](int s) {
        if (status) *status = s;
        return s;
    };
    if (count <= 0 || !curves || !origin || !normal || !(fitTolerance >= 0) || !(distanceTolerance >= 0))
        return report(GC_STATUS_BAD_ARGUMENT);
    // Both ends are sampled, so each record adds 17 points and a shared end appears twice.
    constexpr int kSamples = 16;  // intervals per record
    std::vector<tagGPosition> points;
    points.reserve((size_t)count * (kSamples + 1));
    for (int i = 0; i < count; ++i)
        for (int k = 0; k <= kSamples; ++k) {
            tagGPosition p{};
            if (int err = pointAtFraction(curves[i], (double)k / kSamples, &p)) return report(err);
            if (!finite(p)) return report(GC_STATUS_DEGENERATE);
            points.push_back(p);
        }
    tagGPosition o{};
    tagGUnitVector n{};
    if (int err = GcFitPlane((int)points.size(), points.data(), &o, &n, nullptr)) return report(err);
    // the spread across the line of the points: a straight record spans no plane
    const tagGVector nv = vec(n);
    double across2 = 0, off = 0;
    const tagGPosition& p0 = points.front();
    // The farthest point from the first one sets the direction of the line used for the
    // straightness test; a longer base makes that direction less sensitive to noise.
    tagGVector far = McMakeVector(0, 0, 0);
    double farLen = 0;
    for (const tagGPosition& p : points) {
        const tagGVector d = McMakeVector(p.x - p0.x, p.y - p0.y, p.z - p0.z);
        const double len = std::sqrt(McDotProduct(d, d));
        if (len > farLen) farLen = len, far = d;
    }
    for (const tagGPosition& p : points) {
        const tagGVector d = McMakeVector(p.x - p0.x, p.y - p0.y, p.z - p0.z);
        if (farLen > 0) {
            // The cross product's length divided by farLen is the distance from that line. With
            // far = (10,0,0) and d = (4,3,0) it is 30 / 10 = 3.
            const tagGVector c = McCrossProduct(d, far);
            across2 = std::fmax(across2, std::sqrt(McDotProduct(c, c)) / farLen);
        }
        off = std::fmax(off, std::fabs(McDotProduct(McMakeVector(p.x - o.x, p.y - o.y, p.z - o.z), nv)));
    }
    // Points on one line fit infinitely many planes, so a normal would be arbitrary. This also
    // covers records that shrink to a point, where across2 stays 0.
    if (across2 <= fitTolerance) return report(GC_STATUS_DEGENERATE);
    *origin = o;
    *normal = n;
    // Class 1 means that the samples lie within distanceTolerance of the plane, class 2 that some
    // lie farther off. Both return OK, so a caller who needs a flat result has to read the class.
    if (fitClass) *fitClass = off <= distanceTolerance ? 1 : 2;
    return report(GC_STATUS_OK);
}

// Frees the record and clears the handle, so a second call does no harm. Lines, segments and arcs
// are single blocks, and a B-curve made by GcAllocBCurveRecord keeps its arrays in its own.
int GcFreeObject(GcGeometryHandle* handle) {
    if (!handle) return GC_STATUS_BAD_ARGUMENT;
    switch (handle->type) {
    case GcRecordLine:
    case GcRecordSegment:
    case GcRecordArc:
    case GcRecordBCurve:
        std::free(handle->record);
        *handle = GcGeometryHandle{nullptr, 0, 0};
        return GC_STATUS_OK;
    default:
        // A record of unknown type is left alone and reported, since nothing tells how it was
        // allocated; an empty handle counts as already freed.
        return handle->record ? GC_STATUS_BAD_ARGUMENT : GC_STATUS_OK;
    }
}

void GcFreeObject(HostProfileGeometry* geometry) { std::free(geometry); }

void GcFreePointObject(HostGeometryObject* objects) { std::free(objects); }

void GcFreeObject(CoolVentBoundaryCurve* curve) {
    if (!curve) return;
    // The records go first, because their handles are stored in the array freed next. The struct
    // itself stays with the caller and is reset to empty.
    for (int i = 0; curve->curves && i < curve->count; ++i) GcFreeObject(&curve->curves[i]);
    std::free(curve->curves);
    *curve = CoolVentBoundaryCurve{nullptr, 0, GcVentCurveNone};
}

// Either output may be null, but not both. Both ends are checked in any case, so a non-finite end
// fails the call even if just the start was asked for.
int GcCurveEndPoints(const HostCurveRecord& curve, tagGPosition* start, tagGPosition* end) {
    if ((!start && !end) || (curve.type != HostCurveLine && curve.type != HostCurveArc)) return GC_STATUS_BAD_ARGUMENT;
    const tagGPosition a = McMakePosition(curve.start[0], curve.start[1], curve.start[2]);
    const tagGPosition b = McMakePosition(curve.end[0], curve.end[1], curve.end[2]);
    if (!finite(a) || !finite(b)) return GC_STATUS_DEGENERATE;
    if (start) *start = a;
    if (end) *end = b;
    return GC_STATUS_OK;
}

// Classifies a chain as linear, planar or non-planar from samples and works out its mean point and
// whether it closes. The result is built in a local and copied at the end, so a failure leaves
// *analysis untouched.
int GcAnalyseCurveChain(int count, const GcGeometryHandle* curves, double tolerance, GcCurveChainAnalysis* analysis) {
    if (count <= 0 || !curves || !analysis || !std::isfinite(tolerance) || tolerance < 0)
        return GC_STATUS_BAD_ARGUMENT;
    constexpr int kSamples = 16;  // intervals per record
    // every record's points, its ends included; the mean takes the middles
    // of the intervals, so that a segment gives its midpoint and a whole
    // circle its centre
    std::vector<tagGPosition> points;
    points.reserve((size_t)count * (kSamples + 1));
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
        for (int k = 0; k <= kSamples; ++k) {
            tagGPosition p{};
            if (int err = pointAtFraction(curves[i], (double)k / kSamples, &p)) return err;
            if (!finite(p)) return GC_STATUS_DEGENERATE;
            points.push_back(p);
            // The last sample has no interval after it, so a record gives 17 points but 16
            // interval middles, which is why the mean is divided by count * 16.
            if (k == kSamples) break;
            if (int err = pointAtFraction(curves[i], (k + 0.5) / kSamples, &p)) return err;
            if (!finite(p)) return GC_STATUS_DEGENERATE;
            sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
        }
    GcCurveChainAnalysis out{};
    const double n = double(count) * kSamples;
    out.planePoint = McMakePosition(sum[0] / n, sum[1] / n, sum[2] / n);
    // Compares the first point of the first record with the last point of the last one, so the
    // records have to be passed in chain order and direction. Gaps between neighbours are not
    // examined.
    out.closed = McDistance(points.front(), points.back()) <= tolerance ? 1 : 0;
    // the line through the first point and the point farthest from it
    const tagGPosition& p0 = points.front();
    tagGVector axis = McMakeVector(0, 0, 0);
    double reach = 0;
    for (const tagGPosition& p : points) {
        const tagGVector d = McPositionDifference(p0, p);
        const double len = McVectorLength(d);
        if (len > reach) reach = len, axis = d;
    }
    bool linear = true;
    // Measures each point's distance from the line through the first and farthest points. A chain
    // that stays within the tolerance of its start skips the loop and counts as linear.
    for (size_t i = 0; linear && reach > tolerance && i < points.size(); ++i)
        linear = McVectorLength(McCrossProduct(axis, McPositionDifference(p0, points[i]))) / reach <= tolerance;
    if (linear) {
        out.chainClass = GcChainLinear;
    } else {
        tagGPosition origin{};
        tagGUnitVector normal{};
        // Stays in force if the fit fails or a single sample is farther from the plane than the
        // tolerance.
        out.chainClass = GcChainNonPlanar;
        if (GcFitPlane((int)points.size(), points.data(), &origin, &normal, nullptr) == GC_STATUS_OK) {
            bool onPlane = true;
            for (size_t i = 0; onPlane && i < points.size(); ++i)
                onPlane = std::fabs(McDotProduct(McPositionDifference(origin, points[i]), vec(normal))) <= tolerance;
            if (onPlane) {
                out.chainClass = GcChainPlanar;
                // The normal is set for planar chains alone; a linear one keeps the zero value,
                // since it lies in many planes.
                out.normal = normal;
            }
        }
    }
    // A linear chain also counts as planar, so this flag on its own does not promise a usable
    // normal.
    out.planar = out.chainClass != GcChainNonPlanar ? 1 : 0;
    *analysis = out;
    return GC_STATUS_OK;
}

// Copies order, count and poles, four doubles per pole; knots and parameter range are not carried
// over. The caller owns the result and releases it with S2FreeSpline. *spline is null after any
// failure that gets past the first check.
int GcCurveToSpline2(const GcGeometryHandle* curve, S2Spline** spline) {
    if (!spline) return GC_STATUS_BAD_ARGUMENT;
    *spline = nullptr;
    if (!curve || curve->type != GcRecordBCurve || !curve->record) return GC_STATUS_BAD_ARGUMENT;
    const auto* r = static_cast<const GcBCurveRecord*>(curve->record);
    if (r->degree < 1 || r->nPoles < 2 || r->nPoles > (1 << 24) || !r->poles) return GC_STATUS_BAD_ARGUMENT;
    const size_t n = size_t(r->nPoles) * 4;
    // Header and data share one block, with the data starting right behind the header.
    auto* s = static_cast<S2Spline*>(std::malloc(sizeof(S2Spline) + n * sizeof(double)));
    if (!s) return GC_STATUS_BAD_ARGUMENT;
    s->order = r->degree + 1;
    s->count = r->nPoles;
    s->data = reinterpret_cast<double*>(s + 1);
    std::copy(r->poles, r->poles + n, s->data);
    *spline = s;
    return GC_STATUS_OK;
}

// Returns 1 if the control points lie within the tolerance of the line through the first and last
// one. The data has four doubles per point, the fourth of which is not read. A 0 can mean "not
// straight" or "bad input", and *status tells them apart.
short S2Op116(int order, int count, const double* data, double tolerance, int* status) {
    if (status) *status = GC_STATUS_BAD_ARGUMENT;
    if (order < 2 || count < order || !data || !(tolerance > 0) || !std::isfinite(tolerance)) return 0;
    const double* a = data;
    const double* b = data + 4 * (size_t(count) - 1);
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (status) *status = GC_STATUS_OK;
    // Ends that coincide give no line to measure against, so a closed control polygon is answered
    // with 0 and status OK.
    if (!(len > tolerance)) return 0;
    const double ux = dx / len, uy = dy / len, uz = dz / len;
    for (int i = 1; i + 1 < count; ++i) {
        const double* p = data + 4 * size_t(i);
        const double px = p[0] - a[0], py = p[1] - a[1], pz = p[2] - a[2];
        const double cx = py * uz - pz * uy, cy = pz * ux - px * uz, cz = px * uy - py * ux;
        // As (ux, uy, uz) has unit length, the length of the cross product is the distance from
        // the line. The line is unbounded, so a point beyond either end still passes, while the
        // negated comparison turns a NaN away.
        if (!(std::sqrt(cx * cx + cy * cy + cz * cz) <= tolerance)) return 0;
    }
    return 1;
}

void S2FreeSpline(S2Spline* spline) { std::free(spline); }

// ---- segments ------------------------------------------------------------------------

int GcLineFromPoints(const tagGPosition& a, const tagGPosition& b, GcSegmentRecord* segment) {
    if (!segment) return GC_STATUS_BAD_ARGUMENT;
    // The points are stored before the length is judged, so the segment is filled in even when the
    // result is degenerate.
    segment->start = a;
    segment->end = b;
    return McDistance(a, b) > McGetDistanceTolerance() ? GC_STATUS_OK : GC_STATUS_DEGENERATE;
}

// Answers whether two segments come within the distance tolerance of each other. Parallel and
// overlapping segments count too, as does a segment of zero length.
int GcIntersectLines(const GcSegmentRecord& a, const GcSegmentRecord& b, int* intersect) {
    if (!intersect) return GC_STATUS_BAD_ARGUMENT;
    *intersect = 0;
    const double tol = McGetDistanceTolerance();
    const tagGVector u = McPositionDifference(a.start, a.end), v = McPositionDifference(b.start, b.end);
    const tagGVector w = McPositionDifference(b.start, a.start);
    const double uu = McDotProduct(u, u), vv = McDotProduct(v, v), uv = McDotProduct(u, v);
    const double uw = McDotProduct(u, w), vw = McDotProduct(v, w);
    const double den = uu * vv - uv * uv;
    // the parameters of the nearest points, each clamped to its segment
    auto clamp = [](double t) { return t < 0 ? 0.0 : (t > 1 ? 1.0 : t); };
    auto at = [](const tagGPosition& p, const tagGVector& d, double t) {
        return McMakePosition(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z);
    };
    double s = 0, t = 0;
    if (uu <= 0 && vv <= 0) {
        *intersect = McDistance(a.start, b.start) <= tol ? 1 : 0;
        return GC_STATUS_OK;
    }
    // The limit is relative to the lengths, so it tests the angle and not the size. For parallel
    // segments, or if one has no length, s stays at 0 and the steps below find a partner for it.
    if (den > 1e-14 * uu * vv) {
        s = clamp((uv * vw - vv * uw) / den);
    }
    // the nearest point of b to a(s), then of a to that point
    t = vv > 0 ? clamp(McDotProduct(v, McPositionDifference(b.start, at(a.start, u, s))) / vv) : 0.0;
    // Clamping one parameter moves the best place for the other, so each is projected again from
    // the latest value of its partner.
    s = uu > 0 ? clamp(McDotProduct(u, McPositionDifference(a.start, at(b.start, v, t))) / uu) : 0.0;
    t = vv > 0 ? clamp(McDotProduct(v, McPositionDifference(b.start, at(a.start, u, s))) / vv) : 0.0;
    // parallel segments: also try each end against the other segment
    double best = McDistance(at(a.start, u, s), at(b.start, v, t));
    const tagGPosition ends[4] = {a.start, a.end, b.start, b.end};
    for (int k = 0; k < 4; ++k) {
        // The first two ends belong to a and are measured against b, the last two belong to b and
        // are measured against a.
        const bool onA = k >= 2;
        const tagGPosition& p = ends[k];
        const tagGPosition& o = onA ? a.start : b.start;
        const tagGVector& d = onA ? u : v;
        const double dd = onA ? uu : vv;
        const double r = dd > 0 ? clamp(McDotProduct(d, McPositionDifference(o, p)) / dd) : 0.0;
        best = std::min(best, McDistance(p, at(o, d, r)));
    }
    *intersect = best <= tol ? 1 : 0;
    return GC_STATUS_OK;
}

// Intersects two planes given by origin and normal, whose normals need not have unit length. Once
// the pointers are accepted, a failure leaves a zeroed line with the unbounded range markers;
// success gives a finite range on both sides of the origin.
int GcIntersectionCurve(const HostPlaneRecord* plane1, const HostPlaneRecord* plane2, HostLineRecord* line,
                        int* status) {
    auto answer = [status](int st) {
        if (status) *status = st;
        return st;
    };
    if (!plane1 || !plane2 || !line) return answer(GC_STATUS_BAD_ARGUMENT);
    *line = HostLineRecord{};
    line->start = kGcUnboundedStart;
    line->end = kGcUnboundedEnd;
    const double* records[2][2] = {{plane1->origin, plane1->normal}, {plane2->origin, plane2->normal}};
    for (const auto& r : records)
        for (const double* v : r)
            for (int i = 0; i < 3; ++i)
                if (!std::isfinite(v[i])) return answer(GC_STATUS_DEGENERATE);
    tagGVector n1 = McMakeVector(plane1->normal[0], plane1->normal[1], plane1->normal[2]);
    tagGVector n2 = McMakeVector(plane2->normal[0], plane2->normal[1], plane2->normal[2]);
    const double l1 = std::sqrt(McDotProduct(n1, n1));
    const double l2 = std::sqrt(McDotProduct(n2, n2));
    // Both lengths are divisors below, and a normal this short has no dependable direction.
    if (!(l1 > McGetDistanceTolerance()) || !(l2 > McGetDistanceTolerance())) return answer(GC_STATUS_DEGENERATE);
    n1 = McMakeVector(n1.x / l1, n1.y / l1, n1.z / l1);
    n2 = McMakeVector(n2.x / l2, n2.y / l2, n2.z / l2);
    const tagGVector d = McMakeVector(n1.y * n2.z - n1.z * n2.y, n1.z * n2.x - n1.x * n2.z, n1.x * n2.y - n1.y * n2.x);
    const double sine = std::sqrt(McDotProduct(d, d));
    // The cross product of two unit normals has the sine of their angle as its length, so parallel
    // and coincident planes end here.
    if (!(sine > McGetAngularTolerance())) return answer(GC_STATUS_DEGENERATE);
    const tagGVector u = McMakeVector(d.x / sine, d.y / sine, d.z / sine);
    // A point on both planes: a combination of the two normals.
    const double h1 = n1.x * plane1->origin[0] + n1.y * plane1->origin[1] + n1.z * plane1->origin[2];
    const double h2 = n2.x * plane2->origin[0] + n2.y * plane2->origin[1] + n2.z * plane2->origin[2];
    // Seeks the point a n1 + b n2 lying on both planes. For z = 2 and x = 3 the heights are 2 and
    // 3 and c = 0, so a = 2, b = 3 and the point is (3,0,2). The sine test above keeps det away
    // from zero.
    const double c = McDotProduct(n1, n2);
    const double det = 1.0 - c * c;
    const double a = (h1 - h2 * c) / det;
    const double b = (h2 - h1 * c) / det;
    const double p[3] = {a * n1.x + b * n2.x, a * n1.y + b * n2.y, a * n1.z + b * n2.z};
    // Slid along the line to the point nearest the midpoint of the origins.
    double s = 0.0;
    const double ud[3] = {u.x, u.y, u.z};
    // Projects the offset from p to the midpoint onto the line. In the example above, origins
    // (5,4,2) and (3,8,1) have the midpoint (4,6,1.5), so s = 6 and the origin becomes (3,6,2).
    for (int i = 0; i < 3; ++i) s += (0.5 * (plane1->origin[i] + plane2->origin[i]) - p[i]) * ud[i];
    for (int i = 0; i < 3; ++i) {
        line->origin[i] = p[i] + s * ud[i];
        line->direction[i] = ud[i];
    }
    // Finite but huge inputs can still overflow in the products, so the result is checked and the
    // line put back to its failure state.
    if (!std::isfinite(line->origin[0]) || !std::isfinite(line->origin[1]) || !std::isfinite(line->origin[2])) {
        *line = HostLineRecord{};
        line->start = kGcUnboundedStart;
        line->end = kGcUnboundedEnd;
        return answer(GC_STATUS_DEGENERATE);
    }
    // The direction has unit length, so these are distances either side of the origin. Sliding the
    // origin close to the planes' own origins centres the finite stretch there.
    line->start = -kGcPlaneLineHalfLength;
    line->end = kGcPlaneLineHalfLength;
    return answer(GC_STATUS_OK);
}
