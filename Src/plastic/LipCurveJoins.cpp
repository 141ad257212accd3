// The lip toolkit's curve projection, B-curves at a distance, joins of
// B-curves with matched derivatives, tangential extensions of curves and the
// extension of B-surfaces across a side of their parameter box.
#include <geomcore/gc_surfaces.h>

#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformBsurfExtend.h"
#include "frame/PlatformTimers.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {
namespace {

// Holds curve data that pf::BCurveAsk fills in, and clears it at scope end, so the early returns
// below need no cleanup of their own. Code that keeps or edits the arrays takes them into an
// OwnedRecord first.
struct CurveRecord {
    GM_BCURVE_sf_t sf{};
    ~CurveRecord() { JMClearBCurveData(&sf); }
};

// Kernel entities deleted when the scope ends unless released.
struct Temporaries {
    // A 0 entry stands for a released or never created entity and is skipped on deletion.
    std::vector<int> tags;
    ~Temporaries() {
        for (int t : tags)
            if (t) pf::Delete(t);
    }
    int Add(int t) {
        tags.push_back(t);
        return t;
    }
    // Gives up ownership of the tag wherever it is listed. Call it before a tag is handed to the
    // caller or to a function that may delete the entity and return another.
    void Release(int t) {
        for (int& x : tags)
            if (x == t) x = 0;
    }
};

tagGVector VectorOf(const GM_vector_t& v) { return tagGVector{v.coord[0], v.coord[1], v.coord[2]}; }

// Length of the knot vector with repeated knots written out; multiplicities {4, 3, 4} give 11.
int MultiplicitySum(const GM_BCURVE_sf_t& s) {
    int sum = 0;
    for (int i = 0; i < s.n_knots; ++i) sum += s.knot_mult[i];
    return sum;
}

// A record whose arrays are its own vectors (never freed by the kernel).
struct OwnedRecord {
    // The pointers in sf refer to the vectors below, so they hold only until a vector reallocates
    // or is swapped; Point() sets them again.
    GM_BCURVE_sf_t sf{};
    std::vector<double> vertex, knot;
    std::vector<int> mult;
    // Copies the arrays, so s can be cleared afterwards. Degree, form and the other plain fields
    // come over with the structure itself.
    void Take(const GM_BCURVE_sf_t& s) {
        sf = s;
        vertex.assign(s.vertex, s.vertex + (size_t)s.n_vertices * (size_t)s.vertex_dim);
        knot.assign(s.knot, s.knot + s.n_knots);
        mult.assign(s.knot_mult, s.knot_mult + s.n_knots);
        Point();
    }
    // Updates the knot count as well, but not n_vertices, which whoever adds or drops vertices
    // must set.
    void Point() {
        sf.vertex = vertex.data();
        sf.knot = knot.data();
        sf.knot_mult = mult.data();
        sf.n_knots = (int)knot.size();
    }
    // Every vertex given weight 1 (dimension 4).
    void MakeRational() {
        // Weight 1 leaves the coordinates as they are: (2, 3, 5) becomes (2, 3, 5, 1). A missing
        // third coordinate is filled with 0. The old vertex_dim is the stride while reading, so it
        // may change to 4 only after the loop.
        if (sf.is_rational) return;
        std::vector<double> v;
        v.reserve((size_t)sf.n_vertices * 4);
        for (int i = 0; i < sf.n_vertices; ++i) {
            for (int c = 0; c < 3; ++c) v.push_back(c < sf.vertex_dim ? vertex[(size_t)i * sf.vertex_dim + c] : 0.0);
            v.push_back(1.0);
        }
        vertex.swap(v);
        sf.vertex_dim = 4;
        sf.is_rational = 1;
        Point();
    }
};

bool Finite(const tagGPosition& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// ---- curves ----

int JMProjectToCurve(const tagGPosition& position, int curve, tagGPosition* foot, tagGUnitVector* tangent,
                     double* derivatives) {
    // Only derivatives may be null. The outputs are written after the last check, so an error
    // leaves them untouched.
    if (!foot || !tangent) return kLipNullArgument;
    if (!Finite(position)) return kLipImpossible;
    pf::TimerSection timer("JMProjectToCurve", "JMProjectToCurve");
    double t = 0;
    // Passes the position as an array of three doubles, which relies on x, y and z lying next to
    // each other in that order.
    if (int err = JMParametrizeVector(curve, &position.x, &t)) return err;
    GM_vector_t p[3] = {};
    if (int err = pf::CurveEvalDerivatives(curve, t, derivatives ? 2 : 1, p)) return err;
    const tagGVector d1 = VectorOf(p[1]);
    // Written as a negated comparison so that a NaN length is refused too. Without a usable first
    // derivative there is no tangent to normalise.
    if (!(VectorLength(d1) > kLipZeroLength)) return kLipImpossible;
    *foot = pf::PositionOf(p[0]);
    *tangent = UnitVectorFromVector(d1);
    // The caller's array needs at least 12 entries; those between the listed ones are not written.
    if (derivatives) {
        // The first derivative in 0..2, the second in 3, 7 and 11.
        derivatives[0] = d1.x;
        derivatives[1] = d1.y;
        derivatives[2] = d1.z;
        derivatives[3] = p[2].coord[0];
        derivatives[7] = p[2].coord[1];
        derivatives[11] = p[2].coord[2];
    }
    return GM_ERR_OK;
}

int JMMakeBCurveAtDistance(const GM_interval_t* intervals, int count, const int* curves, const tagGPosition& position,
                           double distance, int* bcurve) {
    if (!bcurve) return kLipNullArgument;
    *bcurve = 0;
    // The choice by distance applies only when there are several curves. A single curve is
    // converted without being measured against the position.
    if (count <= 0 || !intervals || !curves) return kLipImpossible;
    if (!std::isfinite(distance) || !Finite(position)) return kLipImpossible;
    int chosen = 0;
    if (count > 1) {
        // The curve whose distance from the position differs least from the
        // given one, and by less than that distance.
        double best = 0;
        chosen = -1;
        for (int i = 0; i < count; ++i) {
            tagGPosition foot{};
            tagGUnitVector t{};
            // A curve that cannot be projected to drops out as a candidate and does not fail the
            // call.
            if (JMProjectToCurve(position, curves[i], &foot, &t, nullptr)) continue;
            const double off = std::fabs(VectorLength(VectorDifference(foot, position)) - distance);
            // With distance 5 the foot must lie more than 0 and less than 10 from the position. A
            // distance of 0 or below therefore accepts no candidate.
            if (!(off < distance)) continue;
            // For distance 5 and feet 4 and 5.5 away the differences are 1 and 0.5, so the second
            // curve wins. On a tie the earlier one stays.
            if (chosen < 0 || off < best) {
                chosen = i;
                best = off;
            }
        }
        if (chosen < 0) return kLipImpossible;
    }
    GM_CURVE_make_bcurve_o_t options{1, 0};
    GM_logical_t exact = 0;
    return pf::CurveMakeBCurve(curves[chosen], intervals[chosen], options, kLipZeroLength, bcurve, &exact);
}

// ---- rational B-curve surgery ----

int JMMatchBCurvesForJoin(int first, int second, int which, int* outFirst, int* outSecond) {
    // The given curves stay as they are: the work is done on copies, and the caller receives two
    // new curves to own. When which is 1 the first curve is reparametrized, otherwise the second.
    // On failure both outputs are 0.
    if (!outFirst || !outSecond) return kLipNullArgument;
    *outFirst = *outSecond = 0;
    Temporaries temp;
    int copies[2] = {0, 0};
    const int given[2] = {first, second};
    OwnedRecord rec[2];
    for (int k = 0; k < 2; ++k) {
        if (int err = pf::Copy(given[k], &copies[k])) return err;
        temp.Add(copies[k]);
        CurveRecord r;
        if (int err = pf::BCurveAsk(copies[k], &r.sf)) return err;
        if (r.sf.is_rational) {
            double w0 = 1.0, w1 = 1.0;
            if (int err = JMSetBCurveEndWeights(&copies[k], true, &w0, true, &w1)) return err;
            temp.Add(copies[k]);
            // The next ask overwrites the pointers in r.sf, so the arrays from the first ask are
            // cleared beforehand.
            JMClearBCurveData(&r.sf);
            if (int err = pf::BCurveAsk(copies[k], &r.sf)) return err;
        }
        rec[k].Take(r.sf);
    }
    // The derivatives where the curves meet: the first's at its last knot,
    // the second's at its first.
    tagGPosition p{};
    tagGVector d1{}, d2{};
    // Only the derivatives matter here and p is overwritten by the second call. Whether the ends
    // meet in space is tested later by JMJoinBCurves.
    if (int err = pf::CurveEvalDerivative(copies[0], rec[0].knot.back(), &p, &d1)) return err;
    if (int err = pf::CurveEvalDerivative(copies[1], rec[1].knot.front(), &p, &d2)) return err;
    const double l1 = VectorLength(d1), l2 = VectorLength(d2);
    if (!(l1 > kLipZeroLength) || !(l2 > kLipZeroLength)) return kLipImpossible;
    const tagGVector u1 = ScalarTimesVector(1.0 / l1, d1), u2 = ScalarTimesVector(1.0 / l2, d2);
    // Tangents at an angle, or running against each other (a cusp), cannot
    // be joined smoothly.
    if (VectorLength(CrossProduct(u1, u2)) > kLipPointMatch || DotProduct(u1, u2) <= 0) return kLipImpossible;
    // Stretching the parameter range by s divides the derivative by s. With l1 = 6 and l2 = 2, s
    // is 3: knots 0 and 1 become to - 3 and to, and the end speed drops from 6 to 2. The shape is
    // unaffected, as no vertex moves.
    if (which == 1) {
        std::vector<double>& k = rec[0].knot;
        const double end = k.back(), to = rec[1].knot.front(), s = l1 / l2;
        for (double& x : k) x = (x - end) * s + to;
        k.back() = to;
    } else {
        // The mirror case, fixed at the second curve's start. With l1 = 6 and l2 = 2, s is 1/3, so
        // a range of length 3 shrinks to 1 and the start speed rises from 2 to 6.
        std::vector<double>& k = rec[1].knot;
        const double start = k.front(), to = rec[0].knot.back(), s = l2 / l1;
        for (double& x : k) x = (x - start) * s + to;
        k.front() = to;
    }
    // JMJoinBCurves refuses a rational curve paired with a non-rational one, or differing vertex
    // dimensions. MakeRational does nothing to the one that is rational already.
    if (rec[0].sf.is_rational != rec[1].sf.is_rational) {
        rec[0].MakeRational();
        rec[1].MakeRational();
    }
    int made[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        rec[k].Point();
        if (int err = pf::BCurveCreate(rec[k].sf, &made[k])) {
            // If the second creation fails, the first new curve is deleted, since its tag has not
            // reached the caller.
            if (made[0]) pf::Delete(made[0]);
            return err;
        }
    }
    *outFirst = made[0];
    *outSecond = made[1];
    return GM_ERR_OK;
}

int JMJoinBCurves(int first, int second, int* joined) {
    // Builds a third curve and leaves both inputs alive. It does not reparametrize anything, so
    // curves usually come through JMMatchBCurvesForJoin first.
    if (!joined) return kLipNullArgument;
    *joined = 0;
    CurveRecord a, b;
    if (int err = pf::BCurveAsk(first, &a.sf)) return err;
    if (int err = pf::BCurveAsk(second, &b.sf)) return err;
    const GM_BCURVE_sf_t &s = a.sf, &t = b.sf;
    const int deg = s.degree, dim = s.vertex_dim;
    if (t.degree != deg || t.vertex_dim != dim || t.is_rational != s.is_rational) return kLipImpossible;
    // Multiplicity degree + 1 makes a curve end exactly on its end vertex, which is what lets the
    // two share one vertex at the join.
    if (s.knot_mult[s.n_knots - 1] != deg + 1 || t.knot_mult[0] != deg + 1) return kLipImpossible;
    // The curves must meet, in parameter and in space.
    const double k1 = s.knot[s.n_knots - 1], k2 = t.knot[0];
    // The tolerance is absolute for parameters up to 1 in size and grows in proportion beyond
    // that.
    if (std::fabs(k1 - k2) > kLipZeroLength * std::fmax(1.0, std::fabs(k1))) return kLipImpossible;
    tagGPosition e1{}, s2{};
    double w = 1;
    JMBCurveVertexToPosition(s.vertex + (size_t)(s.n_vertices - 1) * dim, s.is_rational != 0, dim, &e1, &w);
    JMBCurveVertexToPosition(t.vertex, t.is_rational != 0, dim, &s2, &w);
    if (VectorLength(VectorDifference(e1, s2)) > kLipPointMatch) return kLipImpossible;
    OwnedRecord r;
    r.Take(s);
    // The second curve's first vertex coincides with the first curve's last, so it is left out;
    // its first knot is left out below for the same reason.
    r.vertex.insert(r.vertex.end(), t.vertex + dim, t.vertex + (size_t)t.n_vertices * dim);
    // Two cubic pieces of 4 vertices with multiplicities {4, 4} give 7 vertices and {4, 3, 4}. The
    // sum 11 equals 7 + 3 + 1, as a B-curve requires.
    r.mult.back() = deg;
    r.knot.insert(r.knot.end(), t.knot + 1, t.knot + t.n_knots);
    r.mult.insert(r.mult.end(), t.knot_mult + 1, t.knot_mult + t.n_knots);
    r.sf.n_vertices = s.n_vertices + t.n_vertices - 1;
    r.Point();
    return pf::BCurveCreate(r.sf, joined);
}

int JMRemoveBCurveJoinKnot(int* bcurve, const double* parameter) {
    // Lowers the multiplicity at the given parameter, or at every interior knot of multiplicity
    // degree when parameter is null. The shape is kept only if the derivatives of the vertices,
    // weights included, agree across the knot, which makes the dropped vertex redundant. The
    // caller must ensure this.
    if (!bcurve) return kLipNullArgument;
    if (parameter && !std::isfinite(*parameter)) return kLipImpossible;
    CurveRecord r;
    if (int err = pf::BCurveAsk(*bcurve, &r.sf)) return err;
    const GM_BCURVE_sf_t& s = r.sf;
    // The indexing below counts vertices by summing multiplicities, which needs the full knot
    // vector of a non-periodic curve.
    if (MultiplicitySum(s) != s.n_vertices + s.degree + 1) return kLipImpossible;
    // An interior knot of multiplicity degree: the curve passes through the
    // vertex just before that knot's run of values; it goes with one of the
    // knot's multiplicities.
    std::vector<bool> drop((size_t)s.n_vertices, false);
    OwnedRecord out;
    out.Take(s);
    // Sum of the multiplicities of the knots before knot i. For a cubic with {4, 3, 4} it is 4 at
    // the interior knot, so vertex 3, the junction, is dropped, leaving 6 vertices and {4, 2, 4}.
    int before = s.knot_mult[0];
    bool any = false;
    for (int i = 1; i + 1 < s.n_knots; ++i) {
        const bool at = !parameter || std::fabs(s.knot[i] - *parameter) <= kLipKnotMatch;
        if (s.knot_mult[i] == s.degree && at && before >= 1) {
            drop[(size_t)before - 1] = true;
            out.mult[(size_t)i] -= 1;
            any = true;
        }
        before += s.knot_mult[i];
    }
    // Finding no matching knot counts as success, and the curve keeps its tag.
    if (!any) return GM_ERR_OK;
    std::vector<double> v;
    const int dim = s.vertex_dim;
    for (int i = 0; i < s.n_vertices; ++i)
        if (!drop[(size_t)i]) v.insert(v.end(), s.vertex + (size_t)i * dim, s.vertex + (size_t)(i + 1) * dim);
    out.vertex.swap(v);
    out.sf.n_vertices = (int)(out.vertex.size() / (size_t)dim);
    // A knot of a degree-1 curve goes altogether.
    for (size_t i = out.mult.size(); i-- > 0;)
        if (out.mult[i] == 0) {
            out.mult.erase(out.mult.begin() + (std::ptrdiff_t)i);
            out.knot.erase(out.knot.begin() + (std::ptrdiff_t)i);
        }
    out.Point();
    int made = 0;
    if (int err = pf::BCurveCreate(out.sf, &made)) return err;
    // The old curve is deleted only once its replacement exists, so a failed creation leaves the
    // caller's curve valid.
    pf::Delete(*bcurve);
    *bcurve = made;
    return GM_ERR_OK;
}

int JMExtendCurveTangentially(int* curve, GM_interval_t* interval, bool atStart, double length) {
    // Prepends a straight piece to a B-curve copy that has been turned so the extended end comes
    // first; an extension at the end is turned back afterwards. On success the caller's curve is
    // deleted and replaced, and the interval becomes the new curve's whole range. On failure both
    // stay as given.
    if (!curve || !interval) return kLipNullArgument;
    if (!std::isfinite(length) || length < 0 || !std::isfinite(interval->value[0]) ||
        !std::isfinite(interval->value[1]))
        return kLipImpossible;
    // Too short to build a piece from; success with nothing changed.
    if (length <= kLipZeroLength) return GM_ERR_OK;
    Temporaries temp;
    int q = 0;
    GM_CURVE_make_bcurve_o_t options{1, 0};
    GM_logical_t exact = 0;
    if (int err = pf::CurveMakeBCurve(*curve, *interval, options, kLipZeroLength, &q, &exact)) return err;
    temp.Add(q);
    tagGPosition start{}, qStart{};
    GM_interval_t qr{};
    if (int err = pf::CurveEval(*curve, interval->value[0], &start)) return err;
    if (int err = pf::CurveAskInterval(q, &qr)) return err;
    if (int err = pf::CurveEval(q, qr.value[0], &qStart)) return err;
    // q runs from the extended end: reversed when it runs the other way
    // from the caller's curve, and for an extension at the end.
    const bool reverse = (!McPositionEquals(qStart, start)) != !atStart;
    // If q starts at the caller's start, it is reversed only for an extension at the end. If it
    // starts at the other end, it is reversed only for one at the start.
    if (reverse) {
        temp.Release(q);
        if (int err = JMReverseBCurve(&q)) return err;
        temp.Add(q);
        if (int err = pf::CurveAskInterval(q, &qr)) return err;
    }
    tagGPosition p{};
    tagGVector d{};
    if (int err = pf::CurveEvalDerivative(q, qr.value[0], &p, &d)) return err;
    if (!(VectorLength(d) > kLipZeroLength)) return kLipImpossible;
    // Points away from the curve, against its direction of travel at p.
    const tagGVector out = NegateVector(ScalarTimesVector(1.0 / VectorLength(d), d));
    // The straight piece from p + length * out to p, of q's degree so the two
    // can be joined: a Bezier with its vertices evenly along it, over
    // [-length, 0].
    CurveRecord qrec;
    if (int err = pf::BCurveAsk(q, &qrec.sf)) return err;
    const int deg = qrec.sf.degree;
    std::vector<double> vertices;
    for (int i = 0; i <= deg; ++i) {
        // For degree 3 and length 6 the offsets are 6, 4, 2 and 0. Even spacing over a parameter
        // range equal to the length gives the piece unit speed.
        const double f = length * (1.0 - (double)i / deg);
        vertices.insert(vertices.end(), {p.x + f * out.x, p.y + f * out.y, p.z + f * out.z});
    }
    std::vector<double> knots = {-length, 0.0};
    std::vector<int> mult = {deg + 1, deg + 1};
    GM_BCURVE_sf_t seg{};
    seg.degree = deg;
    seg.n_vertices = deg + 1;
    seg.vertex_dim = 3;
    seg.vertex = vertices.data();
    seg.form = GM_BCURVE_form_unset_c;
    seg.n_knots = 2;
    seg.knot_mult = mult.data();
    seg.knot = knots.data();
    seg.knot_type = GM_KNOT_unset_c;
    seg.self_intersecting = GM_SELF_INT_unset_c;
    int segment = 0;
    if (int err = pf::BCurveCreate(seg, &segment)) return err;
    temp.Add(segment);
    int a = 0, b = 0, joined = 0;
    // Passing 1 rescales the straight piece and leaves q's knots alone. If q starts with speed 2,
    // a piece of length 10 ends up spanning 5 parameter units.
    if (int err = JMMatchBCurvesForJoin(segment, q, 1, &a, &b)) return err;
    temp.Add(a);
    temp.Add(b);
    GM_interval_t ar{};
    if (int err = pf::CurveAskInterval(a, &ar)) return err;
    if (int err = JMJoinBCurves(a, b, &joined)) return err;
    temp.Add(joined);
    // The rescaled piece ends where q begins, so its upper bound is the parameter of the join
    // knot.
    const double junction = ar.value[1];
    // The knot removal may delete this curve and store another tag, so it is released first.
    // Adding it again before err is examined covers the failure path with whichever tag is
    // current.
    temp.Release(joined);
    int err = JMRemoveBCurveJoinKnot(&joined, &junction);
    temp.Add(joined);
    if (err) return err;
    if (!atStart) {
        temp.Release(joined);
        err = JMReverseBCurve(&joined);
        temp.Add(joined);
        if (err) return err;
    }
    GM_interval_t made{};
    if (int e = pf::CurveAskInterval(joined, &made)) return e;
    // Released only after its interval was read, so that an error there still deletes it. From
    // here on the caller owns the curve.
    temp.Release(joined);
    pf::Delete(*curve);
    *curve = joined;
    *interval = made;
    return GM_ERR_OK;
}

// ---- surfaces ----

int JMExtendBSurface(int* surface, const double lengths[4]) {
    // The lengths come in the order u low, v low, u high, v high. The extension is made on a
    // copied record, and the kernel surface is exchanged at the very end.
    if (!surface || !lengths) return kLipNullArgument;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(lengths[i])) return kLipImpossible;
    // Only B-surfaces are grown; any other surface stays as it is.
    if (!pf::IsOfClass(*surface, GM_CLASS_bsurf)) return kLipImpossible;
    GM_uvbox_t box{};
    if (int err = pf::SurfAskUvbox(*surface, &box)) return err;
    GcGeometryHandle record{};
    if (int err = pf::SurfaceRecordFromKernel(*surface, box.param, McGetFitTolerance(), &record)) return err;
    // From here on errors are carried in status instead of returned, so that each path reaches the
    // frees below.
    int status = record.type == GcRecordBSurface && record.record ? GM_ERR_OK : kLipImpossible;
    GcBSurfaceRecord *copy = nullptr, *work = nullptr;
    if (!status) status = pf::CopySurface(static_cast<const GcBSurfaceRecord*>(record.record), &copy);
    if (!status) status = pf::WriteSpline(*copy, &work);
    // Sides 0 to 3 (u low, u high, v low, v high) with the lengths of a uv
    // box's order (u low, v low, u high, v high).
    static const int kLengthOfSide[4] = {0, 2, 1, 3};
    for (int side = 0; side < 4 && !status; ++side) {
        // Lengths {1, 2, 3, 4} give side 0 the 1, side 1 the 3, side 2 the 2 and side 3 the 4.
        const double length = lengths[kLengthOfSide[side]];
        // Negligible lengths skip their side, while negative ones are passed on. Each side works
        // on the result of the sides before it, and the first failure ends the loop.
        if (std::fabs(length) > kLipZeroLength) status = pf::InsertKnots(&work, length, side);
    }
    int made = 0;
    if (!status) {
        GcGeometryHandle out{work, GcRecordBSurface, 0};
        status = pf::MakeKernelSurface(out, &made);
    }
    pf::FreeSurfaceData(work);
    pf::FreeSurfaceData(copy);
    pf::FreeSurface(&record);
    // Checked only after the frees. The original surface is deleted just below, once the new one
    // has been made, so an error leaves it in place.
    if (status) return status;
    pf::Delete(*surface);
    *surface = made;
    return GM_ERR_OK;
}

}  // namespace plastic
