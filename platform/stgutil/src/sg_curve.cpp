// Curve records of the spline library and arc-length measures.
#include <stgutil/sg_curve.h>

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Moves B-spline curves between the geometry library's records, the spline library's records and
// kernel B-curves, and measures arc length along kernel curves. Both ways into a spline record
// store true poles with separate weights, and distinct knots with multiplicities;
// SgMakeKernelCurve multiplies the weights back in to create a kernel curve. A record owns its
// four arrays: GcFreeCurveData empties a record whose struct the caller holds, while GcFreeRecord
// also frees a struct from GfAlloc. Length queries rest on the kernel's own length measure, and
// the last function builds lines and circles from end points.
template <class T>
T* allocN(int n) {
    return n > 0 ? static_cast<T*>(std::calloc((size_t)n, sizeof(T))) : nullptr;
}

// Resets the struct after freeing it, because the periodic branch of SgCurveRecordFromBCurve may
// free it a second time on its error path.
void freeRecord(GM_BCURVE_sf_t& sf) {
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot_mult);
    GM_MEMORY_free(sf.knot);
    sf = GM_BCURVE_sf_t{};
}

// The speed |C'(t)| of the curve.
int speedAt(int curve, double t, double* speed) {
    // One derivative is asked for, so p[0] is the point and p[1] the derivative whose length is
    // the speed.
    GM_vector_t p[2];
    if (int err = GM_CURVE_eval(curve, t, 1, p)) return err;
    *speed = std::sqrt(p[1].coord[0] * p[1].coord[0] + p[1].coord[1] * p[1].coord[1] + p[1].coord[2] * p[1].coord[2]);
    return GM_ERR_OK;
}

bool finite2(const GM_interval_t* i) { return std::isfinite(i->value[0]) && std::isfinite(i->value[1]); }

}  // namespace

extern "C" {

// The zero filling matters: GcCurveRecordFromHandle counts n_knots up from it, and a half-built
// record can be freed because its unset arrays are null.
void* GfAlloc(size_t bytes) { return bytes ? std::calloc(1, bytes) : nullptr; }
void GfFree(void* block) { std::free(block); }

void GcFreeCurveData(SgCurveData* record) {
    if (!record) return;
    std::free(record->poles);
    std::free(record->weights);
    std::free(record->knots);
    std::free(record->mults);
    // Clearing the pointers makes a second call harmless.
    std::memset(record, 0, sizeof(*record));
}

int GcCurveRecordFromHandle(const GcGeometryHandle* handle, SgCurveData** record) {
    if (!record) return GC_STATUS_BAD_ARGUMENT;
    *record = nullptr;
    if (!handle || handle->type != GcRecordBCurve || !handle->record) return GC_STATUS_BAD_ARGUMENT;
    const GcBCurveRecord& b = *static_cast<const GcBCurveRecord*>(handle->record);
    // The knot count must fit the degree and poles: a cubic with 4 poles needs 4 + 3 + 1 = 8
    // knots. The copy loops below index by these counts.
    if (b.degree < 1 || b.nPoles < 2 || b.nKnots != b.nPoles + b.degree + 1 || !b.poles || !b.knots)
        return GC_STATUS_BAD_ARGUMENT;
    auto* r = static_cast<SgCurveData*>(GfAlloc(sizeof(SgCurveData)));
    if (!r) return GC_STATUS_BAD_ARGUMENT;
    r->type = SG_CURVE_bspline;
    r->degree = b.degree;
    r->n_poles = b.nPoles;
    r->rational = b.rational ? 1 : 0;
    r->poles = allocN<double>(3 * b.nPoles);
    r->weights = r->rational ? allocN<double>(b.nPoles) : nullptr;
    // Sized for the case that no knot repeats; n_knots counts how many entries are really in use.
    r->knots = allocN<double>(b.nKnots);
    r->mults = allocN<int>(b.nKnots);
    if (!r->poles || (r->rational && !r->weights) || !r->knots || !r->mults) {
        GcFreeRecord(r);
        return GC_STATUS_BAD_ARGUMENT;
    }
    for (int i = 0; i < b.nPoles; ++i) {
        // The handle's poles are already divided by their weights, so they are copied as they
        // stand, four numbers in and three out.
        for (int c = 0; c < 3; ++c) r->poles[3 * i + c] = b.poles[4 * i + c];
        if (r->rational) r->weights[i] = b.poles[4 * i + 3];
    }
    // distinct knots with their multiplicities
    for (int k = 0; k < b.nKnots; ++k) {
        // Knots that differ by rounding alone count as one. The limit grows with the knot's size:
        // 1e-15 up to 1, about 1e-12 near 1000. The list 0 0 0 0 1 1 1 1 becomes knots 0, 1 with
        // multiplicities 4, 4.
        if (r->n_knots > 0 && b.knots[k] - r->knots[r->n_knots - 1] <= 1e-15 * std::max(1.0, std::fabs(b.knots[k]))) {
            ++r->mults[r->n_knots - 1];
            continue;
        }
        r->knots[r->n_knots] = b.knots[k];
        r->mults[r->n_knots] = 1;
        ++r->n_knots;
    }
    r->interval[0] = b.start;
    r->interval[1] = b.end;
    *record = r;
    return GC_STATUS_OK;
}

// Changes the type label and nothing else: no knots are inserted. The clamped label is granted
// when both end knots already have multiplicity degree + 1 (4 for a cubic); on refusal the record
// keeps its type.
int GcCurveRecordConvert(SgCurveData* record, int type) {
    if (!record || record->n_knots < 2 || !record->mults) return GC_STATUS_BAD_ARGUMENT;
    if (type == SG_CURVE_bspline) {
        record->type = type;
        return GC_STATUS_OK;
    }
    if (type != SG_CURVE_clamped_bspline) return GC_STATUS_BAD_ARGUMENT;
    if (record->mults[0] != record->degree + 1 || record->mults[record->n_knots - 1] != record->degree + 1)
        return GC_STATUS_BAD_ARGUMENT;
    record->type = type;
    return GC_STATUS_OK;
}

int GcCurveFromData(const SgCurveData* record, tagGPosition* start) {
    if (!record || !start || record->n_poles < 1 || !record->poles || record->n_knots < 1 || !record->mults)
        return GC_STATUS_BAD_ARGUMENT;
    // a clamped curve starts at its first pole
    if (record->mults[0] != record->degree + 1) return GC_STATUS_BAD_ARGUMENT;
    *start = tagGPosition{record->poles[0], record->poles[1], record->poles[2]};
    return GC_STATUS_OK;
}

// For records whose struct came from GfAlloc, such as those of GcCurveRecordFromHandle. A record
// on the stack or inside another struct takes GcFreeCurveData instead.
void GcFreeRecord(SgCurveData* record) {
    if (!record) return;
    GcFreeCurveData(record);
    GfFree(record);
}

int SgCurveRecordFromBCurve(int bcurve, SgCurveData* record) {
    if (!record) return GM_ERR_bad_argument;
    std::memset(record, 0, sizeof(*record));
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(bcurve, &cls)) return err;
    if (cls != GM_CLASS_bcurve) return GM_ERR_wrong_class;
    GM_BCURVE_sf_t sf{};
    if (int err = GM_BCURVE_ask(bcurve, &sf)) return err;
    if (sf.is_periodic) {
        // Open the curve at its first knot: raise that knot's multiplicity to
        // the degree on a copy; the curve then starts at its first vertex, and
        // the clamped form repeats that vertex at the end.
        freeRecord(sf);
        int copy = 0;
        if (int err = GM_ENTITY_copy(bcurve, &copy)) return err;
        int err = GM_BCURVE_ask(copy, &sf);
        // Each pass inserts at the first knot and reads the curve afresh, since the insertion
        // makes the old arrays out of date. The knot value is saved first because freeRecord
        // clears sf. The work is done on a copy, so the caller's curve stays as it was.
        while (err == GM_ERR_OK && sf.knot_mult[0] < sf.degree) {
            const double k0 = sf.knot[0];
            freeRecord(sf);
            err = GM_BCURVE_add_knot(copy, k0);
            if (err == GM_ERR_OK) err = GM_BCURVE_ask(copy, &sf);
        }
        // The arrays in sf are separate from the entity, so the copy can go before they are read.
        GM_ENTITY_delete(1, &copy);
        if (err) {
            freeRecord(sf);
            return err;
        }
    }
    const int dim = sf.vertex_dim;
    // A periodic curve gets one pole more, which closes it: with 4 vertices the fifth pole has
    // index 4 % 4 = 0, the first vertex again.
    const int n = sf.n_vertices + (sf.is_periodic ? 1 : 0);
    record->type = SG_CURVE_clamped_bspline;
    record->degree = sf.degree;
    record->n_poles = n;
    record->rational = sf.is_rational ? 1 : 0;
    record->n_knots = sf.n_knots;
    record->poles = allocN<double>(3 * n);
    record->weights = record->rational ? allocN<double>(n) : nullptr;
    record->knots = allocN<double>(sf.n_knots);
    record->mults = allocN<int>(sf.n_knots);
    if (!record->poles || (record->rational && !record->weights) || !record->knots || !record->mults) {
        freeRecord(sf);
        GcFreeCurveData(record);
        return GM_ERR_general;
    }
    for (int i = 0; i < n; ++i) {
        const double* v = sf.vertex + (size_t)(i % sf.n_vertices) * (size_t)dim;
        // The kernel's vertices have the weight multiplied in; dividing it out gives the true pole
        // that the record stores.
        const double w = sf.is_rational ? v[3] : 1.0;
        for (int c = 0; c < 3; ++c) record->poles[3 * i + c] = v[c] / w;
        if (record->rational) record->weights[i] = w;
    }
    for (int i = 0; i < sf.n_knots; ++i) {
        record->knots[i] = sf.knot[i];
        record->mults[i] = sf.knot_mult[i];
    }
    // The opened curve has multiplicity degree at its ends, but the clamped form needs one more, 4
    // instead of 3 for a cubic. SgMakeKernelCurve and GcCurveFromData refuse anything else.
    if (sf.is_periodic) {
        record->mults[0] = sf.degree + 1;
        record->mults[sf.n_knots - 1] = sf.degree + 1;
    }
    record->interval[0] = sf.knot[0];
    record->interval[1] = sf.knot[sf.n_knots - 1];
    freeRecord(sf);
    return GM_ERR_OK;
}

// Both types are held to the same rule of clamped ends, so the type does not change how the curve
// is made. The new curve belongs to the caller.
int SgMakeKernelCurve(const SgCurveData* record, int type, int* curve, GM_interval_t* interval) {
    if (!record || !curve) return GM_ERR_bad_argument;
    *curve = 0;
    if (type != SG_CURVE_clamped_bspline && type != SG_CURVE_bspline) return GM_ERR_bad_argument;
    const int n = record->n_poles, deg = record->degree;
    if (deg < 1 || n < 2 || record->n_knots < 2 || !record->poles || !record->knots || !record->mults ||
        (record->rational && !record->weights))
        return GM_ERR_bad_argument;
    if (record->mults[0] != deg + 1 || record->mults[record->n_knots - 1] != deg + 1) return GM_ERR_bad_argument;
    const int dim = record->rational ? 4 : 3;
    std::vector<double> v((size_t)n * (size_t)dim);
    for (int i = 0; i < n; ++i) {
        const double w = record->rational ? record->weights[i] : 1.0;
        // The reverse of the division made on the way in: pole (1, 2, 3) with weight 2 becomes
        // vertex (2, 4, 6, 2).
        for (int c = 0; c < 3; ++c) v[(size_t)i * dim + c] = record->poles[3 * i + c] * w;
        if (record->rational) v[(size_t)i * dim + 3] = w;
    }
    GM_BCURVE_sf_t sf{};
    sf.degree = deg;
    sf.n_vertices = n;
    sf.vertex_dim = dim;
    sf.is_rational = record->rational ? 1 : 0;
    // Here sf merely borrows the local vector and the record's arrays, so it must not be given to
    // freeRecord.
    sf.vertex = v.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = record->n_knots;
    sf.knot_mult = record->mults;
    sf.knot = record->knots;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    if (int err = GM_BCURVE_create(&sf, curve)) return err;
    // Answers the whole knot range, which can be wider than the record's own interval.
    if (interval) {
        interval->value[0] = record->knots[0];
        interval->value[1] = record->knots[record->n_knots - 1];
    }
    return GM_ERR_OK;
}

int SgAskCurveLength(int curve, const GM_interval_t* interval, double* length) {
    if (!interval || !length || !finite2(interval)) return GM_ERR_bad_argument;
    GM_interval_t i = *interval;
    // A reversed interval is accepted and measures the same length.
    if (i.value[0] > i.value[1]) std::swap(i.value[0], i.value[1]);
    return GM_CURVE_find_length(curve, i, length);
}

int SgCurveParameterAtDistance(int curve, const GM_interval_t* interval, double distance, int forward, double* t) {
    if (!interval || !t || !finite2(interval) || !std::isfinite(distance) || distance < 0) return GM_ERR_bad_argument;
    // The bounds are sorted, so forward means from the lower parameter even when the interval is
    // given reversed.
    const double a = std::min(interval->value[0], interval->value[1]);
    const double b = std::max(interval->value[0], interval->value[1]);
    double total = 0;
    if (int err = GM_CURVE_find_length(curve, GM_interval_t{{a, b}}, &total)) return err;
    // Relative to the length, but at least 1e-10. A distance past the end by no more than this
    // lands on the end instead of failing.
    const double tol = 1e-10 * std::max(1.0, total);
    if (distance > total + tol) return GM_ERR_bad_argument;
    // Measured from the start: the length from a to t is the distance, or
    // the remaining length when measured from the end.
    const double target = forward ? distance : total - distance;
    // Catches a curve of zero length too, so the starting guess below does not divide by zero.
    if (target <= tol) {
        *t = a;
        return GM_ERR_OK;
    }
    if (target >= total - tol) {
        *t = b;
        return GM_ERR_OK;
    }
    // Newton steps on L(t) - target, kept inside a shrinking bracket.
    double lo = a, hi = b, x = a + (b - a) * target / total;
    // The guess is exact for a curve of constant speed. Length grows with the parameter, so the
    // sign of f tells which end of the bracket moves, and the speed is the slope for the Newton
    // step.
    for (int it = 0; it < 100; ++it) {
        double len = 0;
        if (int err = GM_CURVE_find_length(curve, GM_interval_t{{a, x}}, &len)) return err;
        const double f = len - target;
        if (std::fabs(f) <= 1e-12 * std::max(1.0, total)) break;
        if (f > 0)
            hi = x;
        else
            lo = x;
        double speed = 0;
        if (int err = speedAt(curve, x, &speed)) return err;
        double next = speed > 0 ? x - f / speed : 0.5 * (lo + hi);
        // A step that leaves the bracket, or is NaN, is replaced by halving the bracket, as is
        // done at points of zero speed.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        // Stops when the step is too small to matter at this parameter size, even if the length
        // test has not been met.
        if (std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(x))) {
            x = next;
            break;
        }
        x = next;
    }
    *t = x;
    return GM_ERR_OK;
}

int SgMakeKernelCurveOfElement(int type, const double* start, const double* end, const double* centre,
                               const double* normal, int* curve, GM_interval_t* interval) {
    if (!start || !end || !curve || !interval) return GM_ERR_bad_argument;
    *curve = 0;
    auto sub = [](const double* a, const double* b, double* out) {
        for (int c = 0; c < 3; ++c) out[c] = a[c] - b[c];
    };
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    constexpr double kTiny = 1e-9;
    if (type == SG_ELEMENT_line) {
        double d[3];
        sub(end, start, d);
        const double l = std::sqrt(dot(d, d));
        // The negated test also refuses NaN. The direction below is a unit vector, so the line's
        // parameter is the distance from the start and the interval is [0, l].
        if (!(l >= kTiny)) return GM_ERR_bad_argument;
        GM_LINE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{start[0], start[1], start[2]}};
        sf.basis_set.axis = GM_vector_t{{d[0] / l, d[1] / l, d[2] / l}};
        *interval = GM_interval_t{{0.0, l}};
        return GM_LINE_create(&sf, curve);
    }
    if (type != SG_ELEMENT_arc || !centre || !normal) return GM_ERR_bad_argument;
    double rs[3], re[3];
    sub(start, centre, rs);
    sub(end, centre, re);
    const double r = std::sqrt(dot(rs, rs)), nl = std::sqrt(dot(normal, normal));
    // The start sets the radius, and the end may miss it by a little: 2e-6 for radius 1, more for
    // larger arcs.
    if (!(r >= kTiny) || !(nl >= kTiny) || std::fabs(std::sqrt(dot(re, re)) - r) > 1e-6 * (1.0 + r))
        return GM_ERR_bad_argument;
    const double n[3] = {normal[0] / nl, normal[1] / nl, normal[2] / nl};
    const double x[3] = {rs[0] / r, rs[1] / r, rs[2] / r};
    // The x axis points at the start, so the arc begins at angle 0; y completes the frame so that
    // angles grow counterclockwise about the normal. Flipping the normal gives the other arc
    // between the same points.
    const double y[3] = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    double angle = std::atan2(dot(re, y), dot(re, x));
    // Brings the angle into a positive sweep. About z, from (1, 0, 0) to (0, -1, 0) atan2 gives
    // -pi/2, which becomes 3 pi/2. Equal start and end give 0, which becomes a full circle.
    if (angle <= kTiny) angle += 2.0 * M_PI;
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{centre[0], centre[1], centre[2]}};
    sf.basis_set.axis = GM_vector_t{{n[0], n[1], n[2]}};
    sf.basis_set.ref_direction = GM_vector_t{{x[0], x[1], x[2]}};
    sf.radius = r;
    *interval = GM_interval_t{{0.0, angle}};
    return GM_CIRCLE_create(&sf, curve);
}

}  // extern "C"
