/*
 * Turns 3D points into B-spline curve records. A caller can have a point list allocated, fill in
 * its coordinates and convert it to a degree 1 record through every point, or hand a plain
 * coordinate array to the kernel to be fitted or interpolated. Outputs are set to null first and
 * assigned after the whole object is built, so a failed call leaves the caller nothing to free.
 * Status pointers may be null.
 */
#include "stgutil/sg_table.h"

#include <geomcore/geomcore.h>
#include <gmkernel/gm.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kPolylineDegree = 1;

template <class T>
T* AllocN(int n) {
    // The count must not be negative: the cast to size_t would turn it into a huge size.
    return static_cast<T*>(GfAlloc(sizeof(T) * static_cast<std::size_t>(n)));
}

std::vector<GM_vector_t> KernelPoints(int n, const double* points) {
    std::vector<GM_vector_t> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = GM_vector_t{{points[3 * i], points[3 * i + 1], points[3 * i + 2]}};
    return out;
}

// Meant for nonzero errors: GM_ERR_OK would come out as GC_STATUS_DEGENERATE too, so callers test
// the error first.
int StatusOfKernelError(int err) { return err == GM_ERR_bad_argument ? GC_STATUS_BAD_ARGUMENT : GC_STATUS_DEGENERATE; }

}  // namespace

extern "C" {

// Sets the count and allocates room for 3 * n doubles, but writes no coordinates; the caller has
// to fill them before GcOp356 reads them.
void GcOp69(int n, SgPointList** list, int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (list) *list = nullptr;
    if (list && n >= 1) {
        auto* l = static_cast<SgPointList*>(GfAlloc(sizeof(SgPointList)));
        double* p = l ? AllocN<double>(3 * n) : nullptr;
        if (l && p) {
            l->n_points = n;
            l->points = p;
            *list = l;
            st = GC_STATUS_OK;
        } else {
            GfFree(p);
            GfFree(l);
        }
    }
    if (status) *status = st;
}

void GcFreeCurveByTable(SgPointList* list) {
    if (!list) return;
    GfFree(list->points);
    GfFree(list);
}

void GcOp356(const SgPointList* list, SgCurveData** record, int* status) {
    // Just stores the status, so the last line can use it for success as well.
    auto fail = [&](int st) {
        if (status) *status = st;
    };
    if (record) *record = nullptr;
    if (!list || !record || list->n_points < 2 || !list->points) return fail(GC_STATUS_BAD_ARGUMENT);
    const int n = list->n_points;
    for (int i = 0; i < 3 * n; ++i)
        if (!std::isfinite(list->points[i])) return fail(GC_STATUS_BAD_ARGUMENT);
    // The knots are running chord lengths: points (0,0,0), (3,4,0), (3,4,2) give 0, 5, 7.
    std::vector<double> knots(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i < n; ++i) {
        const double* a = list->points + 3 * (i - 1);
        const double* b = list->points + 3 * i;
        const double d = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                   (b[2] - a[2]) * (b[2] - a[2]));
        // Refusing neighbours closer than the session precision keeps the knots strictly
        // increasing. Equal points further apart in the list pass, so a polyline may close on
        // itself.
        if (!(d >= GM_SESSION_PRECISION)) return fail(GC_STATUS_DEGENERATE);
        knots[static_cast<std::size_t>(i)] = knots[static_cast<std::size_t>(i) - 1] + d;
    }
    auto* r = static_cast<SgCurveData*>(GfAlloc(sizeof(SgCurveData)));
    if (!r) return fail(GC_STATUS_BAD_ARGUMENT);
    r->type = SG_CURVE_clamped_bspline;
    r->degree = kPolylineDegree;
    r->n_poles = n;
    r->rational = 0;
    r->n_knots = n;
    r->poles = AllocN<double>(3 * n);
    r->knots = AllocN<double>(n);
    r->mults = AllocN<int>(n);
    if (!r->poles || !r->knots || !r->mults) {
        GcFreeRecord(r);
        return fail(GC_STATUS_BAD_ARGUMENT);
    }
    std::memcpy(r->poles, list->points, sizeof(double) * 3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        r->knots[i] = knots[static_cast<std::size_t>(i)];
        // Doubled end knots clamp the curve to its end points. Three points give 2, 1, 2, whose
        // sum 5 is poles + degree + 1.
        r->mults[i] = (i == 0 || i == n - 1) ? kPolylineDegree + 1 : kPolylineDegree;
    }
    r->interval[0] = 0.0;
    r->interval[1] = knots.back();
    *record = r;
    fail(GC_STATUS_OK);
}

void GcCurveThroughPoints(int n, const double* points, double fitValue, int mode, SgCurveData** record,
                          int* status) {
    auto done = [&](int st) {
        if (status) *status = st;
    };
    if (record) *record = nullptr;
    if (!record || !points || n < 2 || !std::isfinite(fitValue) ||
        (mode != GC_THROUGH_POINTS_fit && mode != GC_THROUGH_POINTS_periodic))
        return done(GC_STATUS_BAD_ARGUMENT);
    const std::vector<GM_vector_t> p = KernelPoints(n, points);
    int curve = 0, err = GM_ERR_OK;
    // A fit value at or below the session precision, zero and negatives included, falls through to
    // interpolation; periodic mode does not use the value.
    if (mode == GC_THROUGH_POINTS_fit && fitValue > GM_SESSION_PRECISION) {
        err = GM_BCURVE_create_fitted(n, p.data(), fitValue, &curve);
    } else {
        const int condition = mode == GC_THROUGH_POINTS_periodic ? GM_BCURVE_end_periodic : GM_BCURVE_end_free;
        GM_BCURVE_splinewise_o_t o{};
        o.o_t_version = 3;
        o.n_positions = n;
        o.positions = p.data();
        o.start_condition = condition;
        o.end_condition = condition;
        o.parameterisation = GM_BCURVE_param_chord_length;
        err = GM_BCURVE_create_splinewise(&o, &curve);
    }
    if (err) return done(StatusOfKernelError(err));
    auto* r = static_cast<SgCurveData*>(GfAlloc(sizeof(SgCurveData)));
    if (!r) {
        GM_ENTITY_delete(1, &curve);
        return done(GC_STATUS_BAD_ARGUMENT);
    }
    err = SgCurveRecordFromBCurve(curve, r);
    // The kernel curve was just a step towards the record, so it goes whether or not the
    // conversion worked.
    GM_ENTITY_delete(1, &curve);
    if (err) {
        GcFreeRecord(r);
        return done(StatusOfKernelError(err));
    }
    *record = r;
    done(GC_STATUS_OK);
}

}  // extern "C"
